// The workbook object's operations on merged cells, row and column formats,
// row heights and column widths, and outlines: checks, then 1-based to
// 0-based, then the sheet.
#include <algorithm>

#include "core/SheetLimits.h"
#include "model/Sheet.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsRowColSize.h"

namespace zv {

namespace {

// Puts the two ends of a range in ascending order in place, so callers may give corners in either
// direction: (5, 2) becomes (2, 5), equal ends stay as they are. Rows and columns are ordered
// separately, so any two opposite corners describe the same block.
void Order(int32_t& first, int32_t& last)
{
    if (last < first)
        std::swap(first, last);
}

} // namespace

// --- Merged cells ------------------------------------------------------------------

TXlsCellRange TXlsFile::GetMergedRange(int32_t row, int32_t col) const
{
    const TSheet& sheet = ActiveSheet();
    CheckRow(row);
    CheckCol(col);
    // A cell outside every merged range, or a sheet without a merged list, answers a range of just
    // that cell, never a null one. Bounds are 0-based here and go back to 1-based on return.
    const TCellRect r =
        sheet.MergedCells ? sheet.MergedCells->CellMergedBounds(row - 1, col - 1) : TCellRect{row - 1, col - 1, row - 1, col - 1};
    return TXlsCellRange::Create(r.Top + 1, r.Left + 1, r.Bottom + 1, r.Right + 1);
}

void TXlsFile::MergeCells(int32_t row1, int32_t col1, int32_t row2, int32_t col2)
{
    TSheet& sheet = ActiveSheet();
    CheckRow(row1);
    CheckCol(col1);
    CheckRow(row2);
    CheckCol(col2);
    // The corners are swapped only after all four numbers have passed their checks.
    Order(row1, row2);
    Order(col1, col2);
    sheet.MergedCells->MergeCells(row1 - 1, col1 - 1, row2 - 1, col2 - 1, true);
}

void TXlsFile::UnmergeCells(int32_t row1, int32_t col1, int32_t row2, int32_t col2)
{
    TSheet& sheet = ActiveSheet();
    CheckRow(row1);
    CheckCol(col1);
    CheckRow(row2);
    CheckCol(col2);
    sheet.MergedCells->UnmergeCells(row1 - 1, col1 - 1, row2 - 1, col2 - 1);
}

void TXlsFile::UnmergeAllInRange(int32_t row1, int32_t col1, int32_t row2, int32_t col2, bool insideOnly)
{
    TSheet& sheet = ActiveSheet();
    CheckRow(row1);
    CheckCol(col1);
    CheckRow(row2);
    CheckCol(col2);
    Order(row1, row2);
    Order(col1, col2);
    // The list takes insideOnly between the two corners, not last as this method does.
    sheet.MergedCells->UnmergeAllInRange(row1 - 1, col1 - 1, insideOnly, row2 - 1, col2 - 1);
}

int32_t TXlsFile::GetMergedRangeCount() const
{
    const TSheet& sheet = ActiveSheet();
    return sheet.MergedCells ? sheet.MergedCells->Count() : 0;
}

TXlsCellRange TXlsFile::GetMergedRangeByIndex(int32_t index) const
{
    const TSheet& sheet = ActiveSheet();
    // With no merged ranges the allowed span is 1 to 0, so no index fits. That also covers a
    // missing list, since its count is 0 and the next line uses the list without a test.
    CheckRange(index, 1, GetMergedRangeCount(), TParameterKind::CellMergedIndex);
    return sheet.MergedCells->GetMergedRange(index - 1);
}

TXlsCellRange TXlsFile::NextMergedRange(int32_t& position) const
{
    // The position is 0-based, unlike the index of GetMergedRangeByIndex. Outside the list the
    // answer is a null range and the caller's position is left as it was, which ends a loop over
    // the ranges.
    if (position < 0 || position >= GetMergedRangeCount())
        return TXlsCellRange::CreateNull();
    return ActiveSheet().MergedCells->NextMergedRange(position);
}

// --- Extent, row and column formats ---------------------------------------------------

int32_t TXlsFile::GetSheetRowCount(int32_t sheet) const
{
    const TSheet& s = SheetAt(sheet);
    return s.Cells ? s.Cells->Count() : 0;
}

int32_t TXlsFile::GetUsedColCount(int32_t sheet, bool includeColInfo) const
{
    const TSheet& s = SheetAt(sheet);
    int32_t count = s.Cells ? s.Cells->ColCount() : 0;
    // The wider of the two extents wins: with cells counting 4 columns and formats reaching 7 the
    // answer is 7, or 4 when includeColInfo is false.
    if (includeColInfo && s.ColInfo)
        count = std::max(count, s.ColInfo->LastFormattedColumn());
    return count;
}

bool TXlsFile::IsEmptyRow(int32_t row) const
{
    const TSheet& sheet = ActiveSheet();
    CheckRow(row);
    // What counts is the row record, not the cells: a row that has a record but no cells is not
    // empty.
    return !sheet.Cells || !sheet.Cells->HasRowRecord(row - 1);
}

bool TXlsFile::IsEmptyColumn(int32_t col) const
{
    const TSheet& sheet = ActiveSheet();
    CheckCol(col);
    // Only column info is consulted here. Cells in the column play no part in the answer.
    return !sheet.HasColInfo(col - 1);
}

void TXlsFile::SetRowXF(int32_t row, int32_t xf, bool resetCells)
{
    TSheet& sheet = ActiveSheet();
    CheckRow(row);
    sheet.SetRowFormat(row - 1, xf, resetCells);
}

void TXlsFile::SetColXF(int32_t col, int32_t xf, bool resetCells)
{
    TSheet& sheet = ActiveSheet();
    CheckCol(col);
    sheet.SetColFormat(col - 1, xf, resetCells);
}

void TXlsFile::SetColRangeXF(int32_t firstCol, int32_t lastCol, int32_t xf, bool resetCells)
{
    TSheet& sheet = ActiveSheet();
    CheckCol(firstCol);
    CheckCol(lastCol);
    // The sheet's range call takes resetCells before xf, the reverse of this method's order. An
    // int and a bool convert to each other silently, so a swap would still compile.
    sheet.SetColFormatRange(firstCol - 1, lastCol - 1, resetCells, xf);
}

int32_t TXlsFile::GetRowOptions(int32_t row) const
{
    const TSheet& sheet = ActiveSheet();
    CheckRow(row);
    return sheet.GetRowOptions(row - 1);
}

void TXlsFile::SetRowOptions(int32_t row, int32_t options)
{
    TSheet& sheet = ActiveSheet();
    CheckRow(row);
    sheet.SetRowOptions(row - 1, options);
}

int32_t TXlsFile::GetColOptions(int32_t col) const
{
    const TSheet& sheet = ActiveSheet();
    CheckCol(col);
    return sheet.GetColOptions(col - 1);
}

void TXlsFile::SetColOptions(int32_t col, int32_t options)
{
    TSheet& sheet = ActiveSheet();
    CheckCol(col);
    sheet.SetColOptions(col - 1, options);
}

// --- Heights and widths ---------------------------------------------------------------

int32_t TXlsFile::GetRowHeightAt(int32_t row) const
{
    const TSheet& sheet = ActiveSheet();
    CheckRow(row);
    // Passing false asks for the height of a hidden row as well, instead of zero.
    return sheet.GetRowHeight(row - 1, false);
}

int32_t TXlsFile::GetSheetRowHeight(int32_t sheet, int32_t row, bool hiddenAsZero) const
{
    // The overloads that name a sheet don't go through ActiveSheet, so they check that a workbook
    // is open themselves before looking the sheet up.
    CheckOpen();
    CheckRow(row);
    return SheetAt(sheet).GetRowHeight(row - 1, hiddenAsZero);
}

void TXlsFile::SetRowHeight(int32_t row, int32_t height)
{
    TSheet& sheet = ActiveSheet();
    CheckRow(row);
    // The change is handed over as a callback, so ResizeKeepingObjects decides when it runs. Its
    // first argument is true for rows and false for columns. It takes 1-based lines, while the
    // callback subtracts one for the sheet.
    ResizeKeepingObjects(true, row, row, [&] { sheet.SetRowHeight(row - 1, height); });
}

int32_t TXlsFile::GetColWidthAt(int32_t col) const { return GetColWidthHiddenZero(col, false); }

int32_t TXlsFile::GetColWidthHiddenZero(int32_t col, bool hiddenAsZero) const
{
    const TSheet& sheet = ActiveSheet();
    CheckCol(col);
    return sheet.GetColWidth(col - 1, hiddenAsZero);
}

int32_t TXlsFile::GetSheetColWidth(int32_t sheet, int32_t col, bool hiddenAsZero) const
{
    CheckOpen();
    CheckCol(col);
    return SheetAt(sheet).GetColWidth(col - 1, hiddenAsZero);
}

void TXlsFile::SetColWidth(int32_t col, int32_t width)
{
    // Called for its effect alone: any failure to reach the active sheet comes before the column
    // check, as in the sibling methods.
    ActiveSheet();
    CheckCol(col);
    ResizeKeepingObjects(false, col, col, [&] { SetColWidthUnchecked(col, width); });
}

void TXlsFile::SetColRangeWidth(int32_t firstCol, int32_t lastCol, int32_t width)
{
    TSheet& sheet = ActiveSheet();
    CheckCol(firstCol);
    CheckCol(lastCol);
    // The whole range is one resize with one callback, rather than one for each column.
    ResizeKeepingObjects(false, firstCol, lastCol, [&] { sheet.SetColWidthRange(firstCol - 1, lastCol - 1, width); });
}

// Does no check of its own and still expects a 1-based column, so callers must run CheckCol first,
// as SetColWidth does.
void TXlsFile::SetColWidthUnchecked(int32_t col, int32_t width) { ActiveSheet().SetColWidth(col - 1, width); }

int32_t TXlsFile::GetDefaultRowHeightFor(bool useFont) const { return ActiveSheet().GetDefaultRowHeight(useFont); }

bool TXlsFile::IsRowHidden(int32_t row) const
{
    const TSheet& sheet = ActiveSheet();
    CheckRow(row);
    return sheet.IsRowHidden(row - 1);
}

bool TXlsFile::IsRowHidden(int32_t sheet, int32_t row) const
{
    CheckOpen();
    CheckRow(row);
    return SheetAt(sheet).IsRowHidden(row - 1);
}

void TXlsFile::SetRowHidden(int32_t row, bool hidden)
{
    TSheet& sheet = ActiveSheet();
    CheckRow(row);
    ResizeKeepingObjects(true, row, row, [&] { sheet.SetRowHidden(row - 1, hidden); });
}

bool TXlsFile::IsColHidden(int32_t col) const
{
    const TSheet& sheet = ActiveSheet();
    CheckCol(col);
    return sheet.IsColHidden(col - 1);
}

void TXlsFile::SetColHidden(int32_t col, bool hidden)
{
    TSheet& sheet = ActiveSheet();
    CheckCol(col);
    // A column already in the wanted state is left alone, which spares the resize work around the
    // objects.
    if (sheet.IsColHidden(col - 1) != hidden)
        ResizeKeepingObjects(false, col, col, [&] { sheet.SetColHidden(col - 1, hidden); });
}

void TXlsFile::SetColRangeHidden(int32_t firstCol, int32_t lastCol, bool hidden)
{
    TSheet& sheet = ActiveSheet();
    CheckCol(firstCol);
    CheckCol(lastCol);
    ResizeKeepingObjects(false, firstCol, lastCol,
                         [&] { sheet.SetColHiddenRange(firstCol - 1, lastCol - 1, hidden); });
}

bool TXlsFile::IsRowAutoHeight(int32_t row) const
{
    const TSheet& sheet = ActiveSheet();
    CheckRow(row);
    // Without a cell store no row can have a fixed height, so the answer is automatic.
    return !sheet.Cells || sheet.Cells->IsAutoRowHeight(row - 1);
}

void TXlsFile::SetRowAutoHeight(int32_t row, bool automatic)
{
    TSheet& sheet = ActiveSheet();
    CheckRow(row);
    sheet.Cells->SetAutoRowHeight(row - 1, automatic);
}

void TXlsFile::SetColAutofitInfo(int32_t col, int32_t level, bool replace, double scale, int32_t offset,
                                 int32_t minWidth, int32_t maxWidth)
{
    TSheet& sheet = ActiveSheet();
    CheckCol(col);
    TColAutofitInfo info;
    // The info record describes a span of columns; here both ends are the same 0-based column.
    info.First = info.Last = col - 1;
    info.Level = level;
    info.Replace = replace;
    info.Scale = scale;
    info.Offset = offset;
    info.MinWidth = minWidth;
    info.MaxWidth = maxWidth;
    sheet.ColInfo->AddAutofitInfo(info);
}

int32_t TXlsFile::GetColAutofitLevel(int32_t col) const
{
    const TSheet& sheet = ActiveSheet();
    CheckCol(col);
    const TColAutofitInfo* info = sheet.ColInfo ? sheet.ColInfo->GetAutofitInfo(col - 1) : nullptr;
    // Zero stands both for a column without autofit info and for one whose stored level is 0.
    return info ? info->Level : 0;
}

// --- Cells of a row -------------------------------------------------------------------

namespace {

// Answers null in three cases: the sheet has no cell store, the row has no list, or the list has
// no row record. Callers need only one null test.
const TCellAndRowRecordList* RowWithRecord(const TSheet& sheet, int32_t row)
{
    const TCellAndRowRecordList* list = sheet.Cells ? sheet.Cells->GetRowList(row - 1) : nullptr;
    return list && list->GetRowRecord() ? list : nullptr;
}

int32_t CellsInRow(const TSheet& sheet, int32_t row)
{
    // Counts the cells of the list whether or not it has a row record, so this does not go through
    // RowWithRecord.
    const TCellAndRowRecordList* list = sheet.Cells ? sheet.Cells->GetRowList(row - 1) : nullptr;
    return list ? list->Count() : 0;
}

int32_t ColumnAt(const TSheet& sheet, int32_t row, int32_t index)
{
    const TCellAndRowRecordList* list = RowWithRecord(sheet, row);
    // Zero can mean "no such cell" because real columns start at 1. In a row with cells in columns
    // 2 and 4, index 2 reads entry 1, whose 0-based column 3 is answered as 4; index 3 is past the
    // count and gives 0.
    if (!list || index <= 0 || index > list->Count())
        return 0;
    return list->GetCell(index - 1).GetCol() + 1;
}

int32_t IndexOf(const TSheet& sheet, int32_t row, int32_t col)
{
    const TCellAndRowRecordList* list = RowWithRecord(sheet, row);
    if (!list)
        return 0;
    int32_t index;
    // The result of Find is not looked at. The answer is the index it leaves, plus one, whether or
    // not the row has a cell in that column.
    list->Find(col - 1, index);
    return index + 1;
}

} // namespace

int32_t TXlsFile::ColCountInRow(int32_t row) const
{
    const TSheet& sheet = ActiveSheet();
    CheckRow(row);
    return CellsInRow(sheet, row);
}

int32_t TXlsFile::ColCountInRow(int32_t sheet, int32_t row) const
{
    CheckOpen();
    CheckRow(row);
    return CellsInRow(SheetAt(sheet), row);
}

int32_t TXlsFile::ColFromIndex(int32_t row, int32_t index) const
{
    const TSheet& sheet = ActiveSheet();
    CheckRow(row);
    return ColumnAt(sheet, row, index);
}

int32_t TXlsFile::ColFromIndex(int32_t sheet, int32_t row, int32_t index) const
{
    CheckOpen();
    CheckRow(row);
    return ColumnAt(SheetAt(sheet), row, index);
}

int32_t TXlsFile::ColToIndex(int32_t row, int32_t col) const
{
    const TSheet& sheet = ActiveSheet();
    CheckRow(row);
    CheckCol(col);
    return IndexOf(sheet, row, col);
}

int32_t TXlsFile::ColToIndex(int32_t sheet, int32_t row, int32_t col) const
{
    CheckOpen();
    CheckRow(row);
    CheckCol(col);
    return IndexOf(SheetAt(sheet), row, col);
}

std::vector<TColumnBlock> TXlsFile::GetColumnBlocks(int32_t sheet, int32_t firstCol, int32_t lastCol) const
{
    CheckOpen();
    CheckCol(firstCol);
    CheckCol(lastCol);
    const TSheet& s = SheetAt(sheet);
    // A sheet without column info has no blocks to describe, so the list is empty.
    if (!s.ColInfo)
        return {};
    // MaxColumn is 0-based, so adding one makes it comparable with lastCol; the final subtraction
    // then turns the smaller of the two 0-based.
    return s.ColInfo->GetColumnBlocks(firstCol - 1, std::min(lastCol, MaxColumn() + 1) - 1);
}

// --- Outlines ---------------------------------------------------------------------------
//
// Rows and columns share the outline rules; an axis says how to read and
// change one line of either (1-based), and in which direction the detail
// lines of a group lie from its summary line.

namespace {

// Holds a reference to the sheet, so it must not outlive it. The used count is taken once at
// construction and does not follow later changes, which is why the callers build a new axis for
// each operation.
class TOutlineAxis {
public:
    TOutlineAxis(TSheet& sheet, bool rows, int32_t usedCount) : sheet_(sheet), rows_(rows), used_(usedCount)
    {
        // Without sheet globals the summaries are taken to come after their details.
        const TSheetGlobals* g = sheet.SheetGlobals.get();
        summaryAfter_ = !g || (rows ? g->WsBool.RowSumsBelow : g->WsBool.ColSumsRight);
    }

    int32_t Level(int64_t i) const
    {
        // Lines off the sheet have level 0, so IsSummary may ask about the neighbour of the last
        // line. The 64-bit parameter keeps that "plus one" from overflowing.
        if (i < 1 || i > Last())
            return 0;
        const int32_t z = static_cast<int32_t>(i - 1);
        return rows_ ? sheet_.GetRowOutlineLevel(z) : sheet_.GetColOutlineLevel(z);
    }
    bool Hidden(int32_t i) const { return rows_ ? sheet_.IsRowHidden(i - 1) : sheet_.IsColHidden(i - 1); }
    bool Collapsed(int32_t i) const
    {
        // Rows and columns keep the mark in different option bits, so each side needs its own
        // mask.
        return rows_ ? (sheet_.GetRowOptions(i - 1) & TRowRecord::OptCollapsed) != 0
                     : (sheet_.GetColOptions(i - 1) & TColInfo::OptCollapsed) != 0;
    }
    // The collapse step: hidden at or above target, shown below it, with the
    // collapsed flag as the sheet's rules set it.
    void CollapseStep(int32_t i, int32_t target, bool summary, int32_t mode)
    {
        if (rows_)
            sheet_.CollapseRows(i - 1, target, summary, mode);
        else
            sheet_.CollapseCol(i - 1, target, summary, mode);
    }
    void Show(int32_t i, bool clearCollapsed)
    {
        if (rows_) {
            // A row without a record has no hidden or collapsed mark to clear, so it is skipped
            // and its list is not touched.
            if (!sheet_.Cells->HasRowRecord(i - 1))
                return;
            TRowRecord& r = *sheet_.Cells->GetRowList(i - 1)->GetRowRecord();
            r.SetHidden(false);
            if (clearCollapsed)
                r.SetCollapsed(false);
            return;
        }
        if (!sheet_.HasColInfo(i - 1))
            return;
        // The flags are cleared in a copy of the options and written back once. All other bits
        // survive, and so does the collapsed mark unless clearCollapsed is set.
        int32_t options = sheet_.GetColOptions(i - 1) & ~TColInfo::OptHidden;
        if (clearCollapsed)
            options &= ~TColInfo::OptCollapsed;
        sheet_.SetColOptions(i - 1, options);
    }

    // Summary lines after their details (rows below, columns right): line i
    // from 3 on whose level is below the one before; before their details:
    // line i from 2 on whose next line is deeper.
    bool IsSummary(int32_t i) const
    {
        if (summaryAfter_)
            return i >= 3 && Level(i) < Level(i - 1);
        return i >= 2 && Level(int64_t{i} + 1) > Level(i);
    }
    // Walks go from the summary towards its details: backwards when the summary comes after them,
    // forwards when it comes before.
    int32_t DetailStep() const { return summaryAfter_ ? -1 : 1; }
    // Bounds the walks over a group at both ends. A backward walk ends at 0, a forward one past
    // the last used line.
    bool InUse(int64_t i) const { return i >= 1 && i <= used_; }
    int32_t Used() const { return used_; }

private:
    // MaxRow and MaxColumn are 0-based, so one is added to get the last 1-based line.
    int64_t Last() const { return rows_ ? int64_t{MaxRow()} + 1 : int64_t{MaxColumn()} + 1; }

    TSheet& sheet_;
    bool rows_;
    int32_t used_;
    bool summaryAfter_ = true;
};

void CollapseOutline(TOutlineAxis& axis, int32_t level, int32_t mode, int32_t first, int32_t last)
{
    // Levels run from 0 to 7, so a target of 8 hides nothing and opens the whole outline, while 1
    // hides each line that has a level. A level of 0 or less acts as 1, and one above 8 acts as 8.
    const int32_t target = std::clamp(level, 1, 8);
    // Lines past the used extent are not visited, so a call for the whole sheet costs no more than
    // the used part.
    last = std::min(last, axis.Used());
    for (int32_t i = first; i <= last; ++i)
        if (axis.Level(i) > 0)
            axis.CollapseStep(i, target, axis.IsSummary(i), mode);
}

bool IsGroupCollapsed(const TOutlineAxis& axis, int32_t summary)
{
    if (!axis.IsSummary(summary))
        return false;
    const int32_t level = axis.Level(summary);
    // Judged by what is hidden, not by the collapsed mark: one visible line anywhere in the group,
    // nested groups included, makes it not collapsed. The walk ends at the first line that is no
    // deeper than the summary.
    for (int64_t i = int64_t{summary} + axis.DetailStep(); axis.InUse(i) && axis.Level(i) > level;
         i += axis.DetailStep())
        if (!axis.Hidden(static_cast<int32_t>(i)))
            return false;
    return true;
}

// Shows the detail lines of the group whose summary line is `summary`, at
// `level`. Nested groups whose summary line is marked collapsed stay
// collapsed, their summary line keeping its mark. Answers where the group ends.
int64_t ExpandGroup(TOutlineAxis& axis, int64_t summary, int32_t level)
{
    int64_t i = summary + axis.DetailStep();
    // The last line seen exactly one level down, which is the possible summary of any deeper lines
    // that follow it; -1 until there is one.
    int64_t nested = -1;
    bool nestedCollapsed = false;
    while (axis.InUse(i)) {
        const int32_t l = axis.Level(i);
        // A line at the summary's own level or above it ends the group and is left untouched for
        // the caller.
        if (l <= level)
            break;
        const int32_t line = static_cast<int32_t>(i);
        if (l == level + 1) {
            const bool isSummary = axis.IsSummary(line);
            nested = i;
            nestedCollapsed = isSummary && axis.Collapsed(line);
            axis.Show(line, !isSummary);
            i += axis.DetailStep();
        } else if (nested >= 0 && nestedCollapsed) {
            // Steps over the whole collapsed group, deeper nesting included, without showing a
            // line.
            while (axis.InUse(i) && axis.Level(i) > level + 1)
                i += axis.DetailStep();
        } else if (nested >= 0) {
            // The recursion starts again from the nested summary, whose next line is i, and
            // answers the first line past that group. Each call goes one level deeper, so the
            // level limit bounds the depth.
            i = ExpandGroup(axis, nested, level + 1);
        } else {
            axis.Show(line, true);  // deeper lines without a summary of their own
            i += axis.DetailStep();
        }
    }
    return i;
}

int32_t SetGroupCollapsed(TOutlineAxis& axis, int32_t summary, bool collapsed)
{
    // Answers 0 and changes nothing when the line is no summary, otherwise 1, even if the group
    // was already in the wanted state.
    if (!axis.IsSummary(summary))
        return 0;
    const int32_t level = axis.Level(summary);
    if (collapsed) {
        // The walk begins on the summary itself so that it gets a collapse step too. With a
        // summary at level 1 the target is 2: lines at 2 or deeper are hidden, the summary stays
        // visible.
        for (int64_t i = summary; axis.InUse(i); i += axis.DetailStep()) {
            const int32_t line = static_cast<int32_t>(i);
            // The summary is exempt from this test because its own level would end the walk at
            // once.
            if (i != summary && axis.Level(line) <= level)
                break;
            axis.CollapseStep(line, level + 1, axis.IsSummary(line), 0);
        }
        return 1;
    }
    // The summary loses its collapsed mark here, since ExpandGroup starts on the line after it.
    axis.Show(summary, true);
    ExpandGroup(axis, summary, level);
    return 1;
}

} // namespace

int32_t TXlsFile::GetRowOutlineLevel(int32_t row) const
{
    const TSheet& sheet = ActiveSheet();
    CheckRow(row);
    return sheet.GetRowOutlineLevel(row - 1);
}

void TXlsFile::SetRowOutlineLevel(int32_t firstRow, int32_t lastRow, int32_t level)
{
    TSheet& sheet = ActiveSheet();
    CheckRow(firstRow);
    CheckRow(lastRow);
    CheckRange(level, 0, 7, TParameterKind::OutlineLevel);
    // A reversed range runs no pass and changes nothing.
    for (int32_t r = firstRow; r <= lastRow; ++r)
        sheet.SetRowOutlineLevel(r - 1, level);
}

int32_t TXlsFile::GetColOutlineLevel(int32_t col) const
{
    const TSheet& sheet = ActiveSheet();
    CheckCol(col);
    return sheet.GetColOutlineLevel(col - 1);
}

void TXlsFile::SetColOutlineLevel(int32_t firstCol, int32_t lastCol, int32_t level)
{
    TSheet& sheet = ActiveSheet();
    CheckCol(firstCol);
    CheckCol(lastCol);
    CheckRange(level, 0, 7, TParameterKind::OutlineLevel);
    // The columns go to the sheet as one block, so a reversed range has to be stopped here to be
    // ignored as it is for rows.
    if (lastCol >= firstCol)
        sheet.SetColOutlineLevel(firstCol - 1, lastCol - 1, level);
}

void TXlsFile::CollapseRowOutline(int32_t level, int32_t collapseMode, int32_t firstRow, int32_t lastRow)
{
    TSheet& sheet = ActiveSheet();
    CheckRow(firstRow);
    CheckRow(lastRow);
    TOutlineAxis axis(sheet, true, GetUsedRowCount());
    CollapseOutline(axis, level, collapseMode, firstRow, lastRow);
}

void TXlsFile::CollapseColOutline(int32_t level, int32_t collapseMode, int32_t firstCol, int32_t lastCol)
{
    TSheet& sheet = ActiveSheet();
    CheckCol(firstCol);
    CheckCol(lastCol);
    // Column info is counted as well, because a column can have an outline level without holding a
    // cell.
    TOutlineAxis axis(sheet, false, GetUsedColCount(GetActiveSheetIndex(), true));
    CollapseOutline(axis, level, collapseMode, firstCol, lastCol);
}

bool TXlsFile::IsSummaryRow(int32_t row) const
{
    // The axis takes a modifiable sheet even for queries like this one, though IsSummary only
    // reads.
    TSheet& sheet = ActiveSheet();
    CheckRow(row);
    return TOutlineAxis(sheet, true, GetUsedRowCount()).IsSummary(row);
}

bool TXlsFile::IsSummaryCol(int32_t col) const
{
    TSheet& sheet = ActiveSheet();
    CheckCol(col);
    return TOutlineAxis(sheet, false, GetUsedColCount(GetActiveSheetIndex(), true)).IsSummary(col);
}

bool TXlsFile::IsRowGroupCollapsed(int32_t row) const
{
    TSheet& sheet = ActiveSheet();
    CheckRow(row);
    return IsGroupCollapsed(TOutlineAxis(sheet, true, GetUsedRowCount()), row);
}

bool TXlsFile::IsColGroupCollapsed(int32_t col) const
{
    TSheet& sheet = ActiveSheet();
    CheckCol(col);
    return IsGroupCollapsed(TOutlineAxis(sheet, false, GetUsedColCount(GetActiveSheetIndex(), true)), col);
}

int32_t TXlsFile::SetRowGroupCollapsed(int32_t row, bool collapsed)
{
    TSheet& sheet = ActiveSheet();
    CheckRow(row);
    TOutlineAxis axis(sheet, true, GetUsedRowCount());
    return SetGroupCollapsed(axis, row, collapsed);
}

void TXlsFile::SetColGroupCollapsed(int32_t col, bool collapsed)
{
    TSheet& sheet = ActiveSheet();
    CheckCol(col);
    TOutlineAxis axis(sheet, false, GetUsedColCount(GetActiveSheetIndex(), true));
    // The 0 or 1 that the row version answers is dropped here, so a column that is no summary is
    // ignored silently.
    SetGroupCollapsed(axis, col, collapsed);
}

std::u16string TExcelFile::GetSubtotalFunctionName(int32_t function)
{
    // The remainder folds the 101 to 111 codes, which leave out hidden rows, onto 1 to 11: 104
    // gives 4 and so "Max". Sum, 9 or 109, has no case and gets "Total", as does any unknown code.
    switch (function % 100) {
    case 1: return u"Average";
    case 2:
    case 3: return u"Count";
    case 4: return u"Max";
    case 5: return u"Min";
    case 6: return u"Product";
    case 7: return u"StdDev";
    case 8: return u"StdDevp";
    case 10: return u"Var";
    case 11: return u"Varp";
    default: return u"Total";
    }
}

// --- Metrics ----------------------------------------------------------------------------

IRowColSize& TXlsFile::RowColSize()
{
    // Built on first use and kept, so later calls answer the same object. The workbook owns it,
    // and the reference is good only as long as the workbook lives.
    if (!rowColSize_)
        rowColSize_ = std::make_unique<TXlsRowColSize>(*this);
    return *rowColSize_;
}

} // namespace zv
