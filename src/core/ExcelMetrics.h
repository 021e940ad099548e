#pragma once
// Conversions between the units a workbook stores sizes in (row heights in
// twips, column widths in 1/256 of the default font's digit width) and screen
// pixels at 96 per inch, and the sizes that follow from a font.
#include <cstdint>

#include "core/ZvFont.h"
#include "core/RowColSize.h"

namespace zv::ExcelMetrics {

// Sizes of one row or column in pixels (twips for RowHeightInTwips). A hidden
// row or column measures 0; a row without ROW record, and a row or column
// outside the sheet, has the default size.
double RowHeightInPixels(IRowColSize& sizes, int32_t row);
double RowHeightInTwips(IRowColSize& sizes, int32_t row);
double ColWidthInPixels(IRowColSize& sizes, int32_t col);

// 0.5 while the sheet shows formulas, else 1.
double ShowFormulasScale(IRowColSize& sizes);
// Width of "0" of the default font in whole pixels at 96 dpi, or at the
// screen's dpi when scaled. Arial 10 and Calibri 11, the two usual defaults,
// are 7 pixels at 100 %; other fonts are measured once and cached in the
// workbook. Never below 1, so that the factors below stay finite.
double DefaultCharWidth(IRowColSize& sizes);
double DefaultCharWidthAt(IRowColSize& sizes, bool scaled);
// Width of a space of the default font at the screen's dpi.
double DefaultSpaceWidth(IRowColSize& sizes);

// Twips per pixel for the grid import: the height correction x 14.83.
double RowHeightDisplayFactor(IRowColSize& sizes);
// Width units (1/256 character) per pixel.
double ColumnWidthDisplayFactor(IRowColSize& sizes);
double ColumnAutofitFactor(IRowColSize& sizes);

// The row height in twips that a font needs.
int32_t RowHeightForFont(const TZvFont& font);
// Column widths in characters and in 1/256 character; 8 <-> 2340 and
// 10 <-> 2925 are fixed pairs.
int32_t ColWidthFromChars(int32_t chars);
int32_t CharsFromColWidth(int32_t width);

} // namespace zv::ExcelMetrics
