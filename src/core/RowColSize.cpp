/*
 * Builds and checks the record of a font's measured widths: Create stores widths the caller has
 * measured beside the font details and scaling they belong to, and Matches compares those details
 * to tell whether the widths still apply.
 */
#include "core/RowColSize.h"

#include "core/StrUtils.h"

namespace zv {

TCachedFontWidth TCachedFontWidth::Create(const TZvFont& font, int32_t screenScaling, double charWidth96,
                                          double charWidthScaled, double spaceWidthScaled)
{
    TCachedFontWidth c;
    c.CharWidth96 = charWidth96;
    c.CharWidthScaled = charWidthScaled;
    c.SpaceWidthScaled = spaceWidthScaled;
    c.FontName = font.Name;
    c.FontSize = font.Size;
    c.FontStyle = font.Style.Bits();
    c.ScreenScaling = screenScaling;
    return c;
}

bool TCachedFontWidth::Matches(const TZvFont& font, int32_t screenScaling) const
{
    // Testing for an empty name first keeps a cleared record from matching even a font that has no
    // name.
    return !FontName.empty() && StrEquals(FontName, font.Name, scOrdinalIgnoreCase) && FontSize == font.Size &&
           FontStyle == font.Style.Bits() && ScreenScaling == screenScaling;
}

} // namespace zv
