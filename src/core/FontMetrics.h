#pragma once
// Text measuring for the sizes of rows and columns, without a graphics
// library: a fixed table of the typefaces that workbooks use as their
// default font.
//
// The table holds, per typeface, the design metrics that the measures need
// (units per em, advance of the digit "0" and of a space, line spacing =
// ascent + descent + line gap of the horizontal header). Measures follow what
// the Windows font engine reports:
// - a font of p points at d dpi is rendered at round(p x d / 72) pixels per em;
// - the width of "0" is its advance at that size rounded to whole pixels,
//   except where the typeface's hinting gives another width (Calibri at 15
//   pixels per em, that is 11 points at 96 dpi, draws "0" 7 pixels wide);
// - the width of a space and the font height are not rounded (the height is
//   the line spacing at the size in pixels, as a graphics library gives it).
// At 96 dpi this gives "0" widths of 6, 7, 7, 8, 9, 11, 12 pixels for Arial at
// 8, 9, 10, 11, 12, 14, 16 points and 6, 6, 7, 7, 8, 10, 11 for Calibri.
// Typefaces outside the table are measured as Arial, the face Windows puts in
// for a missing one. Bold and italic faces of these typefaces keep the digit
// and space advances of the regular face.
#include <cstdint>

#include "core/ZvFont.h"

namespace zv {

// Width of "0" in whole pixels at the dpi; 0 for a font without a size.
double MeasureDigitWidth(const TZvFont& font, int32_t dpi);
// Width of a space in pixels at the dpi, not rounded.
double MeasureSpaceWidth(const TZvFont& font, int32_t dpi);
// Line height of the font in pixels at the dpi, not rounded.
double MeasureFontHeight(const TZvFont& font, int32_t dpi);

} // namespace zv
