#pragma once
// The font of a cell format, of rich-text runs and of the workbook's font table.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/ExcelColor.h"

namespace zv {

// Bit numbers of the font style set (those of the legacy font record).
enum class TFontStyle : uint8_t {
    Bold, Italic, StrikeOut, Superscript, Subscript, Outline, Shadow, Condense, Extend,
};

class TFontStyleSet {
public:
    static constexpr uint16_t AllBits = 0x1FF;

    constexpr TFontStyleSet() = default;
    // Bits 9..15 never hold a style and are dropped.
    static constexpr TFontStyleSet FromBits(uint16_t bits)
    {
        TFontStyleSet s;
        s.bits_ = bits & AllBits;
        return s;
    }
    constexpr uint16_t Bits() const { return bits_; }
    constexpr bool Has(TFontStyle style) const { return (bits_ & Mask(style)) != 0; }
    constexpr bool IsEmpty() const { return bits_ == 0; }
    constexpr TFontStyleSet& Include(TFontStyle style) { bits_ |= Mask(style); return *this; }
    constexpr TFontStyleSet& Exclude(TFontStyle style) { bits_ &= ~Mask(style); return *this; }
    friend constexpr bool operator==(TFontStyleSet a, TFontStyleSet b) { return a.bits_ == b.bits_; }

private:
    static constexpr uint16_t Mask(TFontStyle style) { return static_cast<uint16_t>(1u << static_cast<unsigned>(style)); }
    uint16_t bits_ = 0;
};

enum class TUnderlineKind : int32_t { None, Single, Double, SingleAccounting, DoubleAccounting };
enum class TFontSchemeKind : int32_t { None, Minor, Major };

struct TZvFont {
    std::u16string Name;  // empty: undefined font
    int32_t Size = 0;     // twips; 200 is 10 points
    TExcelColor Color;
    TFontStyleSet Style;
    TUnderlineKind Underline = TUnderlineKind::None;
    uint8_t Family = 0;
    uint8_t CharSet = 0;
    TFontSchemeKind Scheme = TFontSchemeKind::None;

    // "Arial", 200 twips, the font automatic colour.
    static TZvFont CreateDefault();
    static TZvFont Create(std::u16string name, int32_t size, const TExcelColor& color, TFontStyleSet style,
                          TUnderlineKind underline, uint8_t family, uint8_t charSet, TFontSchemeKind scheme);
    // No font: empty name, size -1.
    static TZvFont CreateUndefined();

    // Only the name decides.
    bool IsUndefined() const { return Name.empty(); }
    bool IsDefined() const { return !Name.empty(); }

    void CopyTo(TZvFont& destination) const { destination = *this; }
    // Names compare case-sensitively; colours by full colour equality.
    bool Equal(const TZvFont& other) const;
    bool NotEqual(const TZvFont& other) const { return !Equal(other); }
    friend bool operator==(const TZvFont& a, const TZvFont& b) { return a.Equal(b); }
    size_t GetHashCode() const;
    void Clear() { *this = TZvFont(); }
};

} // namespace zv
