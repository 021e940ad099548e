/*
 * Turns stored row heights and column widths into screen pixels and derives row heights and column
 * factors from fonts. The column display factors depend on the digit width of the default font,
 * which is taken as 7 for two usual fonts and otherwise measured. Measured widths are kept in the
 * cache of the IRowColSize passed in, so merely asking for a width can write to that object. Row
 * pixels need no font: they follow from twips by a constant.
 */
#include "core/ExcelMetrics.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/NumberConversions.h"
#include "core/SheetLimits.h"
#include "core/StrUtils.h"
#include "core/FontMetrics.h"

namespace zv {

namespace ExcelMetrics {

namespace {

// What the Windows font engine draws a font at: 96 dpi at 100 %.
int32_t ScaledDpi(int32_t screenScaling)
{
    // A scaling of 100 gives 96 dpi, 125 gives 120 and 150 gives 144.
    return static_cast<int32_t>(TruncDouble(RoundDouble(screenScaling * 0.96)));
}

bool IsStandardDefaultFont(const TZvFont& font)
{
    if (!font.Style.IsEmpty())
        return false;
    return (font.Size == 200 && StrEquals(font.Name, u"ARIAL", scOrdinalIgnoreCase)) ||
           (font.Size == 220 && StrEquals(font.Name, u"CALIBRI", scOrdinalIgnoreCase));
}

// The cached widths of the default font, measured when the cache holds
// another font or scaling.
TCachedFontWidth FontWidths(IRowColSize& sizes, const TZvFont& font)
{
    const int32_t scaling = sizes.GetScreenScaling();
    TCachedFontWidth cache = sizes.GetCachedFontWidth();
    if (cache.Matches(font, scaling))
        return cache;
    const int32_t dpi = ScaledDpi(scaling);
    // The 96 dpi width and the scaled one are stored together, so one cache entry serves both
    // kinds of request.
    const double width96 = RoundDouble(MeasureDigitWidth(font, 96));
    const double widthScaled = dpi == 96 ? width96 : RoundDouble(MeasureDigitWidth(font, dpi));
    cache = TCachedFontWidth::Create(font, scaling, width96, widthScaled, MeasureSpaceWidth(font, dpi));
    sizes.SetCachedFontWidth(cache);
    return cache;
}

int32_t SaturateToInt(double value)
{
    // NaN passes through std::clamp unchanged, and casting it to an integer is undefined.
    if (std::isnan(value))
        return 0;
    return static_cast<int32_t>(std::clamp<double>(value, INT32_MIN, INT32_MAX));
}

} // namespace

double RowHeightInTwips(IRowColSize& sizes, int32_t row)
{
    // Rows count from 1, so the last valid one is MaxRow() + 1. The range is tested first to keep
    // rows outside the sheet away from IsRowUndefined.
    if (row >= 1 && row <= MaxRow() + 1 && !sizes.IsRowUndefined(row))
        return sizes.GetRowHeight(row, true);
    return sizes.GetDefaultRowHeight(false);
}

double RowHeightInPixels(IRowColSize& sizes, int32_t row) { return RowHeightInTwips(sizes, row) / TwipsPerPixel; }

double ColWidthInPixels(IRowColSize& sizes, int32_t col)
{
    const double width =
        col >= 1 && col <= MaxColumn() + 1 ? sizes.GetColWidth(col, true) : sizes.GetDefaultColWidth();
    // With 7 pixel digits the factor is 256 / 7 = 36.57, so a width of 2340 gives about 64 pixels.
    // Showing formulas halves the factor and so doubles the pixels.
    return width / ColumnWidthDisplayFactor(sizes);
}

double ShowFormulasScale(IRowColSize& sizes) { return sizes.GetShowFormulas() ? 0.5 : 1.0; }

double DefaultCharWidth(IRowColSize& sizes) { return DefaultCharWidthAt(sizes, false); }

double DefaultCharWidthAt(IRowColSize& sizes, bool scaled)
{
    const double scale = scaled ? sizes.GetScreenScaling() / 100.0 : 1.0;
    const TZvFont font = sizes.GetDefaultFont();
    // Font sizes are in twips, 20 to the point. This shortcut neither measures nor touches the
    // cache.
    if (scale == 1.0 && IsStandardDefaultFont(font))
        return 7;
    const TCachedFontWidth widths = FontWidths(sizes, font);
    // A font of no size measures nothing; a column must still have a width.
    return std::max(1.0, scaled ? widths.CharWidthScaled : widths.CharWidth96);
}

double DefaultSpaceWidth(IRowColSize& sizes) { return FontWidths(sizes, sizes.GetDefaultFont()).SpaceWidthScaled; }

double RowHeightDisplayFactor(IRowColSize& sizes) { return sizes.GetHeightCorrection() * 14.83; }

double ColumnWidthDisplayFactor(IRowColSize& sizes) { return 256.0 * ShowFormulasScale(sizes) / DefaultCharWidth(sizes); }

double ColumnAutofitFactor(IRowColSize& sizes)
{
    return ShowFormulasScale(sizes) * 33.358 * 7.0 / DefaultCharWidth(sizes) * sizes.GetWidthCorrection();
}

int32_t RowHeightForFont(const TZvFont& font)
{
    static constexpr int32_t kSmallFonts[] = {105, 105, 105, 120, 135, 165, 165, 180, 180};
    if (font.Size < 160) {
        // Sizes below 0 (an undefined font has -1) take the smallest entry.
        const int32_t index = std::clamp(RoundToInt(font.Size / 20.0), 0, 8);
        // The index is the size in whole points: 100 twips give 5 and a height of 165, while 155
        // twips round up to 8 and give 180.
        return kSmallFonts[index];
    }
    if (font.Size == 200 && font.Style.IsEmpty() &&
        (StrEquals(font.Name, u"ARIAL", scOrdinalIgnoreCase) ||
         StrEquals(font.Name, u"TIMES NEW ROMAN", scOrdinalIgnoreCase)))
        return 255;
    // Calibri at 220 twips measures 13.99 pixels at 75 dpi; times 20.87 plus 5 that is 296.9, cut
    // to 296.
    return SaturateToInt(TruncDouble(MeasureFontHeight(font, 75) * 20.87 + 5));
}

int32_t ColWidthFromChars(int32_t chars)
{
    if (chars == 8)
        return 2340;
    if (chars == 10)
        return 2925;
    // 9 characters give 9.43 x 279.04 = 2631. For 8 the formula would give 2352, not the fixed
    // 2340.
    return SaturateToInt(RoundDouble((chars + 0.43) * 256 * 1.09));
}

int32_t CharsFromColWidth(int32_t width)
{
    if (width == 2340)
        return 8;
    if (width == 2925)
        return 10;
    return RoundToInt(width / 256.0 / 1.09 - 0.43);
}

} // namespace ExcelMetrics
} // namespace zv
