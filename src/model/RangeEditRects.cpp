/*
 * Works out where a rectangle of a sheet ends up when cells are inserted, deleted or moved.
 * ArrangeRect shifts 64-bit copies of the bounds, through ShiftSpan for inserts and deletes, and
 * writes the rectangle back only once its new place is known to start on the sheet. EditReach
 * names the areas where ArrangeRect can have an effect, so a change to the cases of one has to be
 * matched in the other.
 */
#include "model/RangeEditRects.h"

#include <algorithm>
#include <climits>

#include "core/SheetLimits.h"

namespace zv {

bool ShiftSpan(int64_t& first, int64_t& last, int64_t at, int64_t n)
{
    if (n > 0) {
        if (first >= at) {
            first += n;
            last += n;
        } else if (last >= at) {
            last += n;  // inserted inside: the span grows
        }
        return true;
    }
    const int64_t d = -n;
    const int64_t end = at + d - 1;  // last deleted line
    if (last < at)
        return true;
    if (first > end) {
        first -= d;
        last -= d;
        return true;
    }
    const int64_t before = std::max<int64_t>(0, at - first);
    const int64_t after = std::max<int64_t>(0, last - end);
    if (before + after == 0)
        return false;
    first = std::min(first, at);
    last = first + before + after - 1;
    return true;
}

namespace {

bool Inside(const TExcelRange& rect, const TXlsCellRange& r) { return rect.IsInside(r.Top, r.Left, r.Bottom, r.Right); }

} // namespace

bool ArrangeRect(TExcelRange& rect, const TRangeEdit& edit)
{
    const TXlsCellRange& r = edit.Range;
    int64_t top = rect.FirstRow, bottom = rect.LastRow, left = rect.FirstCol, right = rect.LastCol;
    if (edit.Kind == TRangeEdit::Move) {
        const int64_t rows = int64_t{edit.DestRow} - r.Top, cols = int64_t{edit.DestCol} - r.Left;
        const TXlsCellRange dest = TXlsCellRange::Create(edit.DestRow, edit.DestCol, static_cast<int32_t>(r.Bottom + rows),
                                                         static_cast<int32_t>(r.Right + cols));
        // The source is tested before the destination, so a rectangle lying in both, where the two
        // overlap, moves along instead of being dropped.
        if (Inside(rect, r)) {
            top += rows;
            bottom += rows;
            left += cols;
            right += cols;
        } else if (Inside(rect, dest)) {
            return false;
        }
    } else {
        // Both tests look at the rectangle as it was before the edit, so a shift of its rows has
        // no say in whether its columns shift.
        const bool inColumns = rect.FirstCol >= r.Left && rect.LastCol <= r.Right;
        const bool inRows = rect.FirstRow >= r.Top && rect.LastRow <= r.Bottom;
        if (edit.RowCount != 0 && inColumns && !ShiftSpan(top, bottom, r.Top, edit.RowCount))
            return false;
        if (edit.ColCount != 0 && inRows && !ShiftSpan(left, right, r.Left, edit.ColCount))
            return false;
    }
    // Reached even when the edit shifted nothing, so a rectangle that already starts off the sheet
    // is refused too.
    if (top < 0 || left < 0 || top > MaxRow() || left > MaxColumn())
        return false;
    rect.FirstRow = static_cast<int32_t>(top);
    rect.LastRow = static_cast<int32_t>(std::min<int64_t>(bottom, MaxRow()));
    rect.FirstCol = static_cast<int32_t>(left);
    rect.LastCol = static_cast<int32_t>(std::min<int64_t>(right, MaxColumn()));
    return true;
}

std::vector<TExcelRange> EditReach(const TRangeEdit& edit)
{
    const TXlsCellRange& r = edit.Range;
    std::vector<TExcelRange> reach;
    if (edit.Kind == TRangeEdit::Move) {
        reach.emplace_back(r.Top, r.Bottom, r.Left, r.Right);
        const int64_t bottom = int64_t{edit.DestRow} + r.Bottom - r.Top, right = int64_t{edit.DestCol} + r.Right - r.Left;
        reach.emplace_back(edit.DestRow, static_cast<int32_t>(std::min<int64_t>(bottom, INT32_MAX)), edit.DestCol,
                           static_cast<int32_t>(std::min<int64_t>(right, INT32_MAX)));
    } else {
        // The band runs on without end because a shift moves everything behind the place, not just
        // the edited cells.
        if (edit.RowCount != 0)
            reach.emplace_back(r.Top, INT32_MAX, r.Left, r.Right);
        if (edit.ColCount != 0)
            reach.emplace_back(r.Top, r.Bottom, r.Left, INT32_MAX);
    }
    // Whatever lies off the sheet is cut or goes at any edit.
    reach.emplace_back(INT32_MIN, -1, INT32_MIN, INT32_MAX);
    reach.emplace_back(INT32_MIN, INT32_MAX, INT32_MIN, -1);
    reach.emplace_back(MaxRow() + 1, INT32_MAX, INT32_MIN, INT32_MAX);
    reach.emplace_back(INT32_MIN, INT32_MAX, MaxColumn() + 1, INT32_MAX);
    return reach;
}

} // namespace zv
