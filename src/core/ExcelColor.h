#pragma once
// The colour of a cell format as the workbook states it: automatic, RGB,
// theme or palette index, with a tint. It resolves to a TUIColor against the
// workbook whose palette and theme give it meaning.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/UIColor.h"

namespace zv {

class IWorkbookColors;
struct TColorIndexCache;

enum class TColorType : int32_t { Automatic, RGB, Theme, Indexed };

class TExcelColor {
public:
    // Automatic kinds and the file indexes that stand for them.
    static constexpr int32_t AutoPlain = 0;              // written as 32767
    static constexpr int32_t AutoFont = 1;               // 32767
    static constexpr int32_t AutoDefaultForeground = 2;  // 64
    static constexpr int32_t AutoDefaultBackground = 3;  // 65
    static constexpr int32_t AutoChartForeground = 4;    // 77
    static constexpr int32_t AutoChartBackground = 5;    // 78
    static constexpr int32_t AutoChartNeutral = 6;       // 79
    static constexpr int32_t AutoTooltipText = 7;        // 81
    static constexpr int32_t AutoWindowBackground = 8;   // 127

    // Written when a colour cannot be placed in a palette (no workbook).
    static constexpr int32_t NoPaletteIndex = 16777215;

    // A zero-filled record: kind Automatic with every field 0.
    TExcelColor() = default;

    // Tint clamped to -1..1; a Theme outside 0..11 raises core error 164.
    // Unless keepIndex is set, an Indexed colour outside 1..56 turns into the
    // automatic colour of file index (index + 7).
    static TExcelColor Create(TColorType kind, int32_t automaticKind, int32_t theme, double tint,
                              int32_t storedIndex, int64_t rgb, bool keepIndex);
    static TExcelColor FromArgb(uint32_t argb) { return FromArgbTint(argb, 0); }
    static TExcelColor FromArgbTint(uint32_t argb, double tint);
    static TExcelColor FromRgbTint(int r, int g, int b, double tint);
    static TExcelColor FromIndex(int32_t index) { return FromIndexTint(index, 0); }
    static TExcelColor FromIndexTint(int32_t index, double tint);
    static TExcelColor FromTheme(int32_t theme) { return FromThemeTint(theme, 0); }
    static TExcelColor FromThemeTint(int32_t theme, double tint);
    static TExcelColor FromAutomatic(int32_t automaticKind);
    static TExcelColor CreateAutomatic() { return FromAutomatic(AutoPlain); }
    static TExcelColor FromUIColor(TUIColor color) { return FromArgb(color.ToArgbUnsigned()); }
    // Low 15 bits of a file colour index: below 64 a palette entry, from 64 on
    // a system or automatic colour.
    static TExcelColor FromBiffIndex(int32_t value);
    static int32_t AutomaticKindOfBiffIndex(int32_t fileIndex);
    static int32_t BiffIndexOfAutomatic(int32_t automaticKind);

    // A colour in record bytes. A negative type is read as 16 bits at
    // typePos; the tint is a 16-bit fraction of 32767 or a double. Type 1 is a
    // file index byte at valuePos, 2 three RGB bytes at rgbPos, 3 a theme
    // byte at valuePos, anything else automatic. Bytes outside the data raise
    // file error 14.
    static TExcelColor ReadFromBiff(std::span<const uint8_t> data, int64_t typePos, int64_t tintPos, int32_t type,
                                    bool tint16, int64_t valuePos, int64_t rgbPos);
    // Type at 0, 16-bit tint at 2, value and RGB at 4.
    static TExcelColor ReadFromBiffShort(std::span<const uint8_t> data);

    TColorType GetColorType() const { return kind_; }
    double GetTint() const { return tint_; }
    bool IsAutomatic() const { return kind_ == TColorType::Automatic; }
    // Each raises core error 162 on a colour of another kind.
    int64_t GetRgb() const;
    int32_t GetAutomaticKind() const;
    int32_t GetIndex() const;  // palette entry; file indexes 0..7 read as 1..8
    int32_t GetTheme() const;
    void CheckColorType(const char16_t* property, TColorType expected) const;
    void Clear() { *this = TExcelColor(); }

    // Automatic colours take the given automatic colour when it is not empty.
    TUIColor ToColorWithAutomatic(const IWorkbookColors* workbook, TUIColor automaticColor) const;
    TUIColor ToColor(const IWorkbookColors* workbook) const;
    // Luminance moved by the tint; alpha becomes opaque. Tint 0 changes nothing.
    static TUIColor ApplyTint(TUIColor color, double tint);

    int32_t GetBiffIndex(const IWorkbookColors* workbook, int32_t defaultAutomaticKind) const;
    int32_t GetBiffIndexCached(const IWorkbookColors* workbook, int32_t defaultAutomaticKind,
                               TColorIndexCache& cache) const;
    uint8_t GetPaletteIndex(const IWorkbookColors* workbook) const;
    // An indexed colour whose entry differs in the destination becomes the
    // RGB colour it had in the source (tint kept).
    TExcelColor AdaptToPalette(const IWorkbookColors* source, const IWorkbookColors* destination) const;

    int CompareTo(const TExcelColor& other) const;
    bool Equal(const TExcelColor& other) const { return CompareTo(other) == 0; }
    bool NotEqual(const TExcelColor& other) const { return !Equal(other); }
    friend bool operator==(const TExcelColor& a, const TExcelColor& b) { return a.Equal(b); }
    size_t GetHashCode() const;
    // Border sides: every automatic colour counts as the same.
    bool SameColor(const TExcelColor& other) const;
    size_t SameColorHash() const;

private:
    TColorType kind_ = TColorType::Automatic;
    int32_t automaticKind_ = 0;
    int64_t rgb_ = 0;
    int32_t storedIndex_ = 0;  // file index - 7
    int32_t theme_ = 0;
    double tint_ = 0;
};

} // namespace zv
