#pragma once
// Rectangles of a sheet (merged cells, hyperlinks, validations, conditional
// formats, comments, page breaks) following a range edit of the sheet, as
// the references of formulas follow it.
#include <cstdint>
#include <vector>

#include "model/ExcelRange.h"
#include "model/RangeEdit.h"

namespace zv {

// The span [first, last] of lines after n lines were inserted at `at`
// (n > 0) or deleted from `at` on (n < 0): a span after the place moves, a
// span across it grows or shrinks. False when every line of it is deleted.
bool ShiftSpan(int64_t& first, int64_t& last, int64_t at, int64_t n);

// A rectangle (0-based) after the edit. Rows inserted or deleted move it
// when its columns lie within the edit's columns, columns when its rows lie
// within the edit's rows; a move takes it along when it lies inside the
// moved range. False, the rectangle unchanged, when the edit deletes it,
// overwrites it (it lies inside a move's destination) or pushes it off the
// sheet; a rectangle that only reaches past the sheet is cut at its end.
bool ArrangeRect(TExcelRange& rect, const TRangeEdit& edit);

// Areas (0-based, reaching past the sheet both ways) that every rectangle
// ArrangeRect may change or take for the edit meets: a move's source and
// destination, an insertion's band from its place on, and what lies off
// the sheet. A rectangle meeting none of them stays as it is; reversed
// rectangles are not answered for.
std::vector<TExcelRange> EditReach(const TRangeEdit& edit);

} // namespace zv
