#pragma once
// The complete format of a cell or a cell style, resolved from its XF record.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/FillPattern.h"
#include "core/ZvBorders.h"
#include "core/ZvFont.h"

namespace zv {

class IWorkbookColors;

// Which groups a cell format takes from its parent style (true: linked to the
// style). These are links, not "apply" flags.
struct TZvApplyFormat {
    bool Automatic = false;  // recompute the six links against the style when stored
    bool NumberFormat = false;
    bool Font = false;
    bool Alignment = false;  // alignments, wrap, justify-last, rotation, indent, shrink, direction
    bool Border = false;
    bool Fill = false;
    bool Protection = false;  // locked, hidden

    void SetAll();
    void Clear() { *this = TZvApplyFormat(); }
    // The six group links, leaving the destination's Automatic flag alone.
    void CopyLinks(TZvApplyFormat& destination) const;
    bool EqualLinks(const TZvApplyFormat& other) const;
    bool Equal(const TZvApplyFormat& other) const { return Automatic == other.Automatic && EqualLinks(other); }
    friend bool operator==(const TZvApplyFormat& a, const TZvApplyFormat& b) { return a.Equal(b); }
    size_t GetHashCode() const;
};

struct TZvFormat {
    TZvFillPattern Fill;
    bool IsStyle = false;  // a cell style, which has no parent
    TZvFont Font;
    TZvBorders Borders;
    std::u16string Format;  // number format text; empty for the general format
    // 0 general, 1 left, 2 centre, 3 right, 4 fill, 5 justify,
    // 6 centre across selection, 7 distributed
    int32_t HAlignment = 0;
    // 0 top, 1 centre, 2 bottom, 3 justify, 4 distributed
    int32_t VAlignment = 0;
    bool Locked = false;
    bool Hidden = false;  // formula hidden on a protected sheet
    bool WrapText = false;
    bool ShrinkToFit = false;
    // 0..90 counter-clockwise, 91..180 clockwise (90 minus the value), 255 stacked
    uint8_t Rotation = 0;
    uint8_t Indent = 0;
    bool Lotus123Prefix = false;  // the legacy text-prefix attribute
    std::u16string Parent;        // parent style name; empty means "Normal"
    TZvApplyFormat LinkedStyle;
    int32_t ReadingOrder = 0;  // 0 by context, 1 left to right, 2 right to left

    // Zero-filled, set, all links on.
    static TZvFormat CreateBasic();
    // The default style of a new workbook: Calibri 11 in theme colour 1.
    static TZvFormat CreateStandard();
    // The absence of format information: IsNone, with an undefined font.
    void Reset();
    void Clear() { *this = TZvFormat(); }

    bool IsNone() const { return !initialised_; }
    bool IsSet() const { return initialised_; }

    TZvFormat Clone() const { return *this; }
    void CopyTo(TZvFormat& destination) const { destination = *this; }
    std::u16string ParentStyleName() const;
    // Palette colours whose entries differ in the destination become RGB.
    void AdaptToPalette(const IWorkbookColors* source, const IWorkbookColors* destination);

    // Every member by its own equality (fills and borders ignore what they
    // don't show); an empty parent equals "Normal".
    bool Equal(const TZvFormat& other) const;
    bool NotEqual(const TZvFormat& other) const { return !Equal(other); }
    friend bool operator==(const TZvFormat& a, const TZvFormat& b) { return a.Equal(b); }
    size_t GetHashCode() const;

private:
    bool initialised_ = false;
};

} // namespace zv
