#include "workbook/XlsSheetRangeEditor.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <iterator>
#include <memory>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

#include "biff/NoteRecords.h"
#include "core/SheetLimits.h"
#include "core/StrUtils.h"
#include "core/ZuraVezException.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/DrawingEditing.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/DrawingObjects.h"
#include "formulas/DvFormulas.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaRecord.h"
#include "formulas/ParsedTokenList.h"
#include "formulas/TokenArranger.h"
#include "formulas/ParsedTokens.h"
#include "model/CellList.h"
#include "model/ConditionalFormatDXF.h"
#include "model/MergedCellIndex.h"
#include "model/RangeEditRects.h"
#include "model/RangeValuesList.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/SheetView.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "model/XlsxTables.h"
#include "openxml/XlsxTables.h"
#include "platform/Utf.h"
#include "workbook/ConditionalFormulaTexts.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsCharts.h"
#include "workbook/XlsSheetCopy.h"
#include "workbook/XlsCommentBoxes.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsFormControls.h"
#include "workbook/XlsFormulaRangeEdits.h"

namespace zv {

namespace {

// The charts of the sheet (1-based) the copies of a range edit may copy;
// a sheet that holds none is not listed at each copy.
std::vector<TWorkbookChartPtr> ChartsBeforeRangeCopies(TXlsFile& xls, const TSheet& sheet, int32_t sheetIndex)
{
    if (!MayHoldXlsCharts(xls, sheet))
        return {};
    return ListXlsCharts(xls, sheetIndex - 1);
}

// The copies join the drawing's summary of what its objects name.
void NoteShapesCopied(TXlsFile& xls, const TSheet& sheet,
                      const std::vector<std::pair<const TEscherRecord*, TEscherRecord*>>& copies)
{
    // Every record copied is listed: the shapes are those whose container
    // was not copied with them.
    std::unordered_set<const TEscherRecord*> all;
    for (const auto& pair : copies)
        all.insert(pair.second);
    std::vector<const TEscherRecord*> made;
    for (const auto& pair : copies)
        if (pair.second && !all.contains(pair.second->Parent))
            made.push_back(pair.second);
    xls.Drawings().ShapesCopied(sheet, made);
}

TXlsCellRange ZeroBasedRange(const TCellRect& r) { return TXlsCellRange::Create(r.Top, r.Left, r.Bottom, r.Right); }
TXlsCellRange OneBasedRange(const TCellRect& r) { return TXlsCellRange::Create(r.Top + 1, r.Left + 1, r.Bottom + 1, r.Right + 1); }
TExcelRange ExcelRangeOf(const TCellRect& r) { return TExcelRange(r.Top, r.Bottom, r.Left, r.Right); }
TExcelRange ExcelRangeOf(const TXlsCellRange& r) { return TExcelRange(r.Top, r.Bottom, r.Left, r.Right); }
TXlsCellRange CellRangeOf(const TExcelRange& r) { return TXlsCellRange::Create(r.FirstRow, r.FirstCol, r.LastRow, r.LastCol); }

TCellRect Offset(const TCellRect& r, int32_t destRow, int32_t destCol)
{
    return TCellRect{destRow, destCol, destRow + r.RowCount() - 1, destCol + r.ColCount() - 1};
}

// The rectangle the copies of the sources at the places cover together.
TCellRect SpanOfPlaces(const std::vector<TCellRect>& sources, const std::vector<TSheetRangeEditor::TCopyPlace>& places)
{
    TCellRect span = Offset(sources[places.front().Source], places.front().Row, places.front().Col);
    for (const TSheetRangeEditor::TCopyPlace& place : places) {
        const TCellRect dest = Offset(sources[place.Source], place.Row, place.Col);
        span = TCellRect{std::min(span.Top, dest.Top), std::min(span.Left, dest.Left), std::max(span.Bottom, dest.Bottom),
                         std::max(span.Right, dest.Right)};
    }
    return span;
}

// The part of a rectangle inside an area, moved by the offsets; false when
// they do not meet.
bool ClippedPiece(const TExcelRange& rect, const TCellRect& area, int32_t rows, int32_t cols, TExcelRange& piece)
{
    if (!rect.Intersects(area.Top, area.Left, area.Bottom, area.Right))
        return false;
    piece = TExcelRange(std::max(rect.FirstRow, area.Top) + rows, std::min(rect.LastRow, area.Bottom) + rows,
                        std::max(rect.FirstCol, area.Left) + cols, std::min(rect.LastCol, area.Right) + cols);
    return true;
}

void ArrangeLinks(THLinkList& links, const TRangeEdit& edit)
{
    // The links that go leave together: one at a time each would move the rest.
    // Only the links the edit may reach: the others stay as they are.
    std::vector<int32_t> gone;
    for (const int32_t i : links.Meeting(EditReach(edit))) {
        const THLinkRecord& link = links.GetItem(i);
        TExcelRange r(link.FirstRow, link.LastRow, link.FirstCol, link.LastCol);
        if (!ArrangeRect(r, edit))
            gone.push_back(i);
        else if (!r.SameBounds(link))
            links.SetHyperlinkRange(i, r);
    }
    links.DeleteIndexes(gone);
}

// A cell (0-based) of the entry that the edit keeps, and where it goes:
// the base cell its formulas are written for when it stays, else a corner
// of a range. False when the edit takes every cell of the entry.
bool KeptCell(const TDataValidation& entry, const TRangeEdit& edit, int32_t& row, int32_t& col, TExcelRange& moved)
{
    std::vector<std::pair<int32_t, int32_t>> cells;
    if (entry.Ranges.GetTopLeft(row, col))
        cells.emplace_back(row, col);
    for (int32_t i = 0; i < entry.Ranges.Count(); ++i) {
        const TExcelRange& r = entry.Ranges.GetItem(i);
        for (const int32_t cellRow : {r.FirstRow, r.LastRow})
            for (const int32_t cellCol : {r.FirstCol, r.LastCol})
                cells.emplace_back(cellRow, cellCol);
    }
    for (const auto& [cellRow, cellCol] : cells) {
        moved = TExcelRange(cellRow, cellRow, cellCol, cellCol);
        if (ArrangeRect(moved, edit)) {
            row = cellRow;
            col = cellCol;
            return true;
        }
    }
    return false;
}

std::atomic<int64_t> rangeEditValidationFormulaReadings{0};

// What an entry's formulas reach on the edited sheet, read at its base cell.
TDataValidationList::TFormulaReach ValidationFormulaReach(const TDataValidation& entry, const TArrangeScope& scope)
{
    TDataValidationList::TFormulaReach reach;
    int32_t row = 0, col = 0;
    entry.Ranges.GetTopLeft(row, col);
    for (const TDvFormula* formula : {entry.Formula1.get(), entry.Formula2.get()})
        if (const auto* tokens = dynamic_cast<const TDvTokenFormula*>(formula)) {
            rangeEditValidationFormulaReadings.fetch_add(1, std::memory_order_relaxed);
            if (!tokens->AddEditReach(row, col, scope, reach.Area))
                reach.Unbounded = true;
        }
    return reach;
}

// The validations' formulas follow the edit as a cell formula at a kept
// cell of each entry would. On another sheet than the edited one only
// their 3D references to it move. On the edited sheet, given what the
// reaches are read against, only the entries whose ranges or formulas'
// reach the edit may meet are looked at.
void ArrangeValidationFormulas(TDataValidationList& list, const TRangeEdit& edit, const TArrangeScope& scope,
                               const TDataValidationList::TFormulaReachContext* context = nullptr)
{
    // On another sheet only references through the extern-sheet list move.
    if (!scope.OnEditedSheet && !list.MayNameExternSheets())
        return;
    // An entry whose formulas hold no reference keeps them whatever moves.
    const std::vector<int32_t> reached =
        context
            ? list.EntriesFormulasMayMeet(EditReach(edit), *context,
                                          [&scope](const TDataValidation& entry) { return ValidationFormulaReach(entry, scope); })
            : list.EntriesWithReferences();
    for (const int32_t i : reached) {
        // Read as it stands: only changed formulas go back, and the list
        // keeps its indexes of places.
        const TDataValidation& entry = std::as_const(list).GetItem(i);
        int32_t baseRow = 0, baseCol = 0;
        entry.Ranges.GetTopLeft(baseRow, baseCol);
        int32_t row = baseRow, col = baseCol;
        TExcelRange moved(baseRow, baseRow, baseCol, baseCol);
        if (scope.OnEditedSheet && !KeptCell(entry, edit, row, col, moved))
            continue;
        std::shared_ptr<const TDvFormula> formulas[] = {entry.Formula1, entry.Formula2};
        for (std::shared_ptr<const TDvFormula>& formula : formulas) {
            const auto* tokens = dynamic_cast<const TDvTokenFormula*>(formula.get());
            if (!tokens)
                continue;
            rangeEditValidationFormulaReadings.fetch_add(1, std::memory_order_relaxed);
            try {
                if (auto arranged = tokens->Arranged(baseRow, baseCol, row, col, moved.FirstRow, moved.FirstCol, &edit, scope))
                    formula = std::move(arranged);
            } catch (const ETokenException&) {
                // A rule whose references this system cannot read stays as it is.
            }
        }
        list.SetFormulas(i, std::move(formulas[0]), std::move(formulas[1]));
    }
}

// The entry's formulas hold offsets from each cell for their relative
// references, not references written for its base cell.
void MakeFormulasRelative(TDataValidationList& list, int32_t index)
{
    const TDataValidation& entry = std::as_const(list).GetItem(index);
    int32_t row = 0, col = 0;
    entry.Ranges.GetTopLeft(row, col);
    const TArrangeScope every{true, [](int32_t) { return true; }};
    std::shared_ptr<const TDvFormula> formulas[] = {entry.Formula1, entry.Formula2};
    // One already holding offsets stays, and keeps what is known of its reach.
    for (std::shared_ptr<const TDvFormula>& formula : formulas)
        if (const auto* tokens = dynamic_cast<const TDvTokenFormula*>(formula.get()); tokens && !tokens->IsRelativeForm())
            if (auto relative = tokens->Arranged(row, col, row, col, row, col, nullptr, every))
                formula = std::move(relative);
    list.SetFormulas(index, std::move(formulas[0]), std::move(formulas[1]));
}

// The format with new ranges; without any it goes.
// A format left without ranges goes: its index joins gone (the caller
// drops them all at once).
void SetFormatRanges(TConditionalFormatDXFList& list, int32_t index, std::vector<TXlsCellRange> ranges,
                     std::vector<int32_t>& gone)
{
    // Read as it stands: a format whose ranges stay is not handed out.
    const TConditionalFormatDXF& format = std::as_const(list).GetItem(index);
    if (ranges.empty())
        gone.push_back(index);
    else if (ranges != format.Ranges())
        list.SetRanges(index, std::move(ranges));
    list.Changed = true;
}

// Drops the formats at the indexes (each once, in any order) in one pass:
// one Delete each would move the rest of the list every time.
void DeleteFormats(TConditionalFormatDXFList& list, std::vector<int32_t> gone)
{
    if (gone.empty())
        return;
    if (gone.size() == 1) {
        list.Delete(gone.front());
        return;
    }
    std::sort(gone.begin(), gone.end());
    TConditionalFormatDXFList kept;
    size_t next = 0;
    for (int32_t i = 0; i < list.Count(); ++i) {
        if (next < gone.size() && gone[next] == i) {
            ++next;
            continue;
        }
        kept.Add(std::make_unique<TConditionalFormatDXF>(std::move(list.GetItem(i))));
    }
    list = std::move(kept);
    list.Changed = true;
}

void ArrangeConditionalFormats(TConditionalFormatDXFList& list, const TRangeEdit& edit)
{
    if (list.Count() == 0)
        return;
    // Only the formats the edit may reach; the list counts as changed all
    // the same.
    list.Changed = true;
    std::vector<int32_t> gone;
    const std::vector<int32_t> reached = list.FormatsMeeting(EditReach(edit));
    for (auto at = reached.rbegin(); at != reached.rend(); ++at) {
        const int32_t i = *at;
        std::vector<TXlsCellRange> kept;
        for (const TXlsCellRange& r : std::as_const(list).GetItem(i).Ranges())
            if (TExcelRange e = ExcelRangeOf(r); ArrangeRect(e, edit))
                kept.push_back(CellRangeOf(e));
        SetFormatRanges(list, i, std::move(kept), gone);
    }
    DeleteFormats(list, std::move(gone));
}

// The format's ranges without the area, plus the pieces.
void CutAndAddFormatRanges(TConditionalFormatDXFList& list, int32_t index, const TCellRect& area,
                           const std::vector<TExcelRange>& pieces, std::vector<int32_t>& gone)
{
    TRangeValuesList ranges;
    for (const TXlsCellRange& r : std::as_const(list).GetItem(index).Ranges())
        ranges.Add(ExcelRangeOf(r));
    ranges.RemoveArea(ExcelRangeOf(area));
    for (const TExcelRange& p : pieces)
        ranges.Add(p);
    SetFormatRanges(list, index, ranges.ToCellRanges(false), gone);
}

// Formats keep their formulas as text: each sheet's follow the edit of the
// edited sheet (0-based), before the formats' ranges move. Of the other
// sheets only those whose texts may spell the edited sheet's name (spelling,
// ascending) are read.
void FollowConditionalFormulas(const TWorkbook& workbook, int32_t edited, const std::vector<int32_t>& spelling,
                               TSheetReferenceHolders& holders, const TRangeEdit& edit)
{
    const TWorkbookGlobals& globals = *workbook.Globals;
    const TSheetList& sheets = *workbook.Sheets;
    std::vector<int32_t> read = spelling;
    if (!std::binary_search(read.begin(), read.end(), edited))
        read.insert(std::upper_bound(read.begin(), read.end(), edited), edited);
    for (const int32_t i : read) {
        TConditionalFormatDXFList* list = i >= 0 && i < sheets.Count() ? sheets.GetSheet(i)->ConditionalFormats.get() : nullptr;
        if (!list || list->Count() == 0)
            continue;
        // Made once while the sheet names stand, not at every edit.
        if (!holders.RuleSheetNames) {
            holders.RuleSheetNames = std::make_shared<TFormulaBook>();
            holders.RuleSheetNames->SetKeepSpellings(true);
            for (int32_t s = 0; s < globals.SheetCount(); ++s)
                holders.RuleSheetNames->AddSheet(globals.GetSheetName(s));
        }
        ArrangeConditionalFormulas(*list, *holders.RuleSheetNames, i, edited, edit);
    }
}

std::atomic<int64_t> rangeEditPageBreakVisits{0};

void ArrangeBreaks(TPageBreakList& breaks, int64_t at, int64_t lines)
{
    // By key: lines inserted or deleted after the last break leave them all.
    if (const std::vector<TPageBreak>& all = breaks.Breaks(); all.empty() || all.back().Key < at)
        return;
    rangeEditPageBreakVisits.fetch_add(static_cast<int64_t>(breaks.Breaks().size()), std::memory_order_relaxed);
    std::vector<TPageBreak> kept;
    kept.reserve(breaks.Breaks().size());
    const int64_t limit = breaks.IsHorizontal() ? MaxRow() : MaxColumn();
    for (TPageBreak b : breaks.Breaks()) {
        int64_t first = b.Key, last = b.Key;
        if (!ShiftSpan(first, last, at, lines) || first > limit)
            continue;
        b.Key = static_cast<int32_t>(first);
        kept.push_back(b);
    }
    breaks.Clear();
    breaks.AddBreaks(kept);
}

// Columns of the table for columns inserted at its column index `at`:
// each named as a new column of a spreadsheet program names it, apart from
// the names the table has.
void InsertTableColumns(TXlsxTable& table, int32_t at, int32_t count)
{
    std::vector<std::unique_ptr<TXlsxTableColumn>> columns = table.TakeColumns();
    int32_t nextId = 0;
    std::set<std::u16string> names;
    for (const auto& c : columns) {
        nextId = std::max(nextId, c->Id);
        names.insert(StrToUpperInvariant(c->Name));
    }
    std::vector<std::unique_ptr<TXlsxTableColumn>> added;
    for (int32_t k = 1; static_cast<int32_t>(added.size()) < count; ++k) {
        std::u16string name = u"Column" + Utf8ToUtf16(std::to_string(k));
        if (names.contains(StrToUpperInvariant(name)))
            continue;
        auto column = std::make_unique<TXlsxTableColumn>();
        column->Id = ++nextId;
        column->Name = std::move(name);
        added.push_back(std::move(column));
    }
    const auto place = columns.begin() + std::clamp<std::ptrdiff_t>(at, 0, static_cast<std::ptrdiff_t>(columns.size()));
    columns.insert(place, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    for (auto& c : columns)
        table.AddColumn(std::move(c));
}

// The columns of the table from its column index `first` to `last` go.
void DeleteTableColumns(TXlsxTable& table, int32_t first, int32_t last)
{
    std::vector<std::unique_ptr<TXlsxTableColumn>> columns = table.TakeColumns();
    for (size_t i = 0; i < columns.size(); ++i)
        if (static_cast<int64_t>(i) < first || static_cast<int64_t>(i) > last)
            table.AddColumn(std::move(columns[i]));
}

// Frozen rows (columns) keep the same lines frozen when whole rows
// (columns) are inserted or deleted among them; the first line scrolled
// below (right of) the split moves with its line.
void FollowFrozenPanes(TWindow& window, const TRangeEdit& edit)
{
    TSheetViewRecords view(window);
    int32_t rows = 0, cols = 0;
    view.GetFrozenPanes(rows, cols);
    if (edit.Kind != TRangeEdit::Insert || (rows <= 0 && cols <= 0) || !window.Pane)
        return;
    const TXlsCellRange& r = edit.Range;
    const bool wholeRows = edit.RowCount != 0 && r.Left == 0 && r.Right >= MaxColumn();
    const bool wholeCols = edit.ColCount != 0 && r.Top == 0 && r.Bottom >= MaxRow();
    if (!wholeRows && !wholeCols)
        return;
    // A span of lines after the edit; none left gives 0 lines.
    const auto lines = [](int32_t count, int64_t at, int64_t n) {
        int64_t first = 0, last = int64_t{count} - 1;
        return count > 0 && ShiftSpan(first, last, at, n) ? static_cast<int32_t>(last - first + 1) : 0;
    };
    const auto line = [](int32_t value, int64_t at, int64_t n, int32_t max) {
        int64_t first = value, last = value;
        if (!ShiftSpan(first, last, at, n))
            first = at;
        return static_cast<int32_t>(std::clamp<int64_t>(first, 0, max));
    };
    TPaneRecord& pane = *window.Pane;
    int32_t nowRows = rows, nowCols = cols;
    if (wholeRows) {
        pane.SetTopRow(line(pane.GetTopRow(), r.Top, edit.RowCount, MaxRow()));
        nowRows = std::min(lines(rows, r.Top, edit.RowCount), MaxRow());
    }
    if (wholeCols) {
        pane.SetLeftCol(line(pane.GetLeftCol(), r.Left, edit.ColCount, MaxColumn()));
        nowCols = std::min(lines(cols, r.Left, edit.ColCount), MaxColumn());
    }
    if (nowRows != rows || nowCols != cols)
        view.FreezePanes(nowRows, nowCols);
}

bool InsideArea(const TSheetComment& c, const TCellRect& area) { return area.HasCell(c.Row - 1, c.Col - 1); }

void SortComments(std::vector<TSheetComment>& all)
{
    // Most edits keep the order: a look costs less than a sort.
    if (std::is_sorted(all.begin(), all.end(), [](const TSheetComment& a, const TSheetComment& b) {
            return a.Row != b.Row ? a.Row < b.Row : a.Col < b.Col;
        }))
        return;
    std::stable_sort(all.begin(), all.end(), [](const TSheetComment& a, const TSheetComment& b) {
        return a.Row != b.Row ? a.Row < b.Row : a.Col < b.Col;
    });
}

// A cell (1-based) after the edit; false when it goes.
bool ArrangeCell(int32_t& row, int32_t& col, const TRangeEdit& edit)
{
    TExcelRange r(row - 1, row - 1, col - 1, col - 1);
    if (!ArrangeRect(r, edit))
        return false;
    row = r.FirstRow + 1;
    col = r.FirstCol + 1;
    return true;
}

// Whether the edit may move or take a cell (0-based) of the sheet: one at
// or after an insertion's place within its band, or inside a move's source
// or destination.
bool EditMayReachCell(const TRangeEdit& edit, int32_t row, int32_t col)
{
    const TXlsCellRange& r = edit.Range;
    if (edit.Kind == TRangeEdit::Move) {
        const int64_t destRow = edit.DestRow, destCol = edit.DestCol;
        return (row >= r.Top && row <= r.Bottom && col >= r.Left && col <= r.Right) ||
               (row >= destRow && row <= destRow + r.Bottom - r.Top && col >= destCol && col <= destCol + r.Right - r.Left);
    }
    return (edit.RowCount != 0 && col >= r.Left && col <= r.Right && row >= r.Top) ||
           (edit.ColCount != 0 && row >= r.Top && row <= r.Bottom && col >= r.Left);
}

std::atomic<int64_t> rangeEditCommentVisits{0};

// The 0-based row of a comment's cell.
int64_t CommentRow(const TSheetComment& c) { return int64_t{c.Row} - 1; }

// The place of the first comment of a list by row at or after the row
// (0-based).
size_t FirstCommentFrom(const std::vector<TSheetComment>& all, int64_t row)
{
    return static_cast<size_t>(
        std::partition_point(all.begin(), all.end(), [row](const TSheetComment& c) { return CommentRow(c) < row; }) -
        all.begin());
}

// The comments of a list by row between the places go, those the test
// takes; the later ones close up.
template <class Goes>
void EraseCommentsBetween(std::vector<TSheetComment>& all, size_t first, size_t last, Goes goes)
{
    const auto begin = all.begin() + static_cast<std::ptrdiff_t>(first);
    const auto end = all.begin() + static_cast<std::ptrdiff_t>(last);
    all.erase(std::remove_if(begin, end, goes), end);
}

// The comments follow the edit; the boxes of those that go join gone. Only
// those the edit reaches are looked at, in the rows it reaches of a list by
// row, and sorted again there when one moved. A list that may hold cells
// off the sheet is looked at whole: such a cell goes at any edit.
// The rows (0-based, first and last, apart and in order) whose cells on
// the sheet the edit may move or take.
std::vector<std::pair<int64_t, int64_t>> RowsEditMayReach(const TRangeEdit& edit)
{
    const TXlsCellRange& r = edit.Range;
    if (edit.Kind != TRangeEdit::Move) {
        if (edit.RowCount != 0)
            return {{r.Top, MaxRow()}};
        if (edit.ColCount != 0)
            return {{r.Top, r.Bottom}};
        return {};
    }
    const int64_t height = int64_t{r.Bottom} - r.Top;
    std::vector<std::pair<int64_t, int64_t>> rows{{r.Top, r.Bottom}, {edit.DestRow, edit.DestRow + height}};
    if (rows[1].first < rows[0].first)
        std::swap(rows[0], rows[1]);
    if (rows[1].first <= rows[0].second + 1) {
        rows[0].second = std::max(rows[0].second, rows[1].second);
        rows.pop_back();
    }
    return rows;
}

void ArrangeComments(std::vector<TSheetComment>& all, const TRangeEdit& edit, std::vector<int32_t>& gone,
                     bool offSheet)
{
    bool moved = false;
    const int32_t lastRow = MaxRow(), lastCol = MaxColumn();
    const auto goes = [&](TSheetComment& c) {
        const int32_t row = c.Row - 1, col = c.Col - 1;
        if (row >= 0 && col >= 0 && row <= lastRow && col <= lastCol && !EditMayReachCell(edit, row, col))
            return false;
        if (ArrangeCell(c.Row, c.Col, edit)) {
            moved = moved || c.Row != row + 1 || c.Col != col + 1;
            return false;
        }
        gone.push_back(c.BoxObjId);
        return true;
    };
    const TXlsCellRange& r = edit.Range;
    if (offSheet) {
        std::erase_if(all, goes);
        if (moved)
            SortComments(all);
        return;
    }
    const auto byCell = [](const TSheetComment& a, const TSheetComment& b) {
        return a.Row != b.Row ? a.Row < b.Row : a.Col < b.Col;
    };
    if (edit.Kind != TRangeEdit::Move) {
        // Rows inserted or deleted: what lies at or after the place stays
        // there. Columns: the rows stay, and the order within each.
        if (edit.RowCount == 0 && edit.ColCount == 0)
            return;
        const size_t first = FirstCommentFrom(all, r.Top);
        const size_t last = edit.RowCount != 0 ? all.size() : FirstCommentFrom(all, int64_t{r.Bottom} + 1);
        const size_t before = all.size();
        EraseCommentsBetween(all, first, last, goes);
        const auto begin = all.begin() + static_cast<std::ptrdiff_t>(first);
        const auto end = all.begin() + static_cast<std::ptrdiff_t>(last - (before - all.size()));
        if (moved && !std::is_sorted(begin, end, byCell))
            std::stable_sort(begin, end, byCell);
        return;
    }
    // A move: the comments of the source's rows and the destination's that
    // it reaches come out, those moved join again in order. What lay in
    // the destination and not in the source goes, so none of those moved
    // meets one that stays on its cell.
    const std::vector<std::pair<int64_t, int64_t>> rows = RowsEditMayReach(edit);
    // The places first: arranging a comment changes its row.
    std::vector<std::pair<size_t, size_t>> places;
    for (const auto& [top, bottom] : rows)
        places.emplace_back(FirstCommentFrom(all, top), FirstCommentFrom(all, bottom + 1));
    std::vector<size_t> out;
    std::vector<TSheetComment> moving;
    for (const auto& [first, last] : places)
        for (size_t i = first; i < last; ++i) {
            TSheetComment& c = all[i];
            const int32_t row = c.Row, col = c.Col;
            if (goes(c)) {
                out.push_back(i);
            } else if (c.Row != row || c.Col != col) {
                out.push_back(i);
                moving.push_back(std::move(c));
            }
        }
    if (out.empty())
        return;
    // Only the comments of the rows reached (and of those between) change
    // places: those out leave them, those moved join them in order; the
    // later ones move only when the count changes.
    const size_t low = places.front().first, high = places.back().second;
    std::vector<TSheetComment> reached;
    reached.reserve(high - low - out.size() + moving.size());
    for (size_t i = low, k = 0; i < high; ++i) {
        if (k < out.size() && out[k] == i) {
            ++k;
            continue;
        }
        reached.push_back(std::move(all[i]));
    }
    std::stable_sort(moving.begin(), moving.end(), byCell);
    const auto stay = static_cast<std::ptrdiff_t>(reached.size());
    reached.insert(reached.end(), std::make_move_iterator(moving.begin()), std::make_move_iterator(moving.end()));
    std::inplace_merge(reached.begin(), reached.begin() + stay, reached.end(), byCell);
    const auto first = all.begin() + static_cast<std::ptrdiff_t>(low);
    if (reached.size() == high - low) {
        std::move(reached.begin(), reached.end(), first);
        return;
    }
    all.erase(first, all.begin() + static_cast<std::ptrdiff_t>(high));
    all.insert(all.begin() + static_cast<std::ptrdiff_t>(low), std::make_move_iterator(reached.begin()),
               std::make_move_iterator(reached.end()));
}

// The comments of the cells inside the area go; their boxes join gone.
// Only the area's rows of the list by row are looked at.
void EraseCommentsInside(std::vector<TSheetComment>& all, const TCellRect& area, std::vector<int32_t>& gone)
{
    EraseCommentsBetween(all, FirstCommentFrom(all, area.Top), FirstCommentFrom(all, int64_t{area.Bottom} + 1),
                         [&area, &gone](const TSheetComment& c) {
                             if (!InsideArea(c, area))
                                 return false;
                             gone.push_back(c.BoxObjId);
                             return true;
                         });
}

// The NOTE records follow too, so that comments read from them again sit
// where the edit put them. A NOTE whose cell goes keeps its place: removing
// it would make the sheet's drawing be read again from its records.
// Only the notes of the rows the edit may reach are looked at; all of them
// when a note lies off the sheet.
void ArrangeNotes(TNoteList* notes, const TRangeEdit& edit)
{
    int32_t minRow = 0, maxRow = 0, minCol = 0, maxCol = 0;
    if (!notes || !notes->CellBounds(minRow, maxRow, minCol, maxCol))
        return;
    std::vector<TCellNote*> near;
    if (minRow < 1 || minCol < 1 || maxRow > MaxRow() + 1 || maxCol > MaxColumn() + 1) {
        near = notes->NotesInRows(INT32_MIN, INT32_MAX);
    } else {
        for (const auto& [top, bottom] : RowsEditMayReach(edit)) {
            std::vector<TCellNote*> rows = notes->NotesInRows(top + 1, bottom + 1);
            near.insert(near.end(), rows.begin(), rows.end());
        }
    }
    std::vector<TNoteList::TMovedNote> moved;
    for (TCellNote* cell : near)
        if (auto* note = dynamic_cast<TNoteRecord*>(cell)) {
            int32_t row = note->Row, col = note->Col;
            if (ArrangeCell(row, col, edit) && (row != note->Row || col != note->Col)) {
                moved.push_back({note, note->Row, note->Col});
                note->Row = row;
                note->Col = col;
            }
        }
    if (!moved.empty())
        notes->Moved(moved);
}

// The comments of a list by row in some rows, taken before steps that
// change no comment of other rows (rows 0-based, apart and in order).
struct TCommentsAside {
    std::vector<std::pair<int64_t, int64_t>> Rows;
    std::vector<TSheetComment> Comments;
};

template <class Steps>
TCommentsAside KeepCommentsAside(const std::vector<TSheetComment>& all, const Steps& steps, bool everyRow)
{
    TCommentsAside aside;
    if (everyRow) {
        aside.Rows.emplace_back(INT64_MIN, INT64_MAX);
    } else {
        for (const auto& step : steps)
            aside.Rows.insert(aside.Rows.end(), step.Rows.begin(), step.Rows.end());
        std::sort(aside.Rows.begin(), aside.Rows.end());
        size_t kept = 0;
        for (const auto& rows : aside.Rows) {
            if (kept > 0 && rows.first <= aside.Rows[kept - 1].second + 1)
                aside.Rows[kept - 1].second = std::max(aside.Rows[kept - 1].second, rows.second);
            else
                aside.Rows[kept++] = rows;
        }
        aside.Rows.resize(kept);
    }
    for (const auto& [top, bottom] : aside.Rows) {
        const size_t first = FirstCommentFrom(all, top);
        const size_t last = bottom == INT64_MAX ? all.size() : FirstCommentFrom(all, bottom + 1);
        aside.Comments.insert(aside.Comments.end(), all.begin() + static_cast<std::ptrdiff_t>(first),
                              all.begin() + static_cast<std::ptrdiff_t>(last));
    }
    rangeEditCommentVisits.fetch_add(static_cast<int64_t>(aside.Comments.size()));
    return aside;
}

// The list as it was before the steps: their rows hold what was kept aside.
void PutCommentsBack(std::vector<TSheetComment>& all, TCommentsAside aside)
{
    const auto reached = [&aside](const TSheetComment& c) {
        const int64_t row = CommentRow(c);
        const auto after = std::upper_bound(aside.Rows.begin(), aside.Rows.end(), row,
                                            [](int64_t r, const std::pair<int64_t, int64_t>& rows) { return r < rows.first; });
        return after != aside.Rows.begin() && row <= std::prev(after)->second;
    };
    std::erase_if(all, reached);
    all.insert(all.end(), std::make_move_iterator(aside.Comments.begin()), std::make_move_iterator(aside.Comments.end()));
    std::stable_sort(all.begin(), all.end(), [](const TSheetComment& a, const TSheetComment& b) {
        return a.Row != b.Row ? a.Row < b.Row : a.Col < b.Col;
    });
}

// The boxes of gone that a comment of the list holds stay out of it;
// whether no two comments hold the same box.
bool KeepBoxesHeldByOthers(const std::vector<TSheetComment>& all, std::set<int32_t>& gone)
{
    rangeEditCommentVisits.fetch_add(static_cast<int64_t>(all.size()));
    std::unordered_set<int32_t> held;
    held.reserve(all.size());
    bool apart = true;
    for (const TSheetComment& c : all)
        if (c.BoxObjId > 0) {
            gone.erase(c.BoxObjId);
            apart = held.insert(c.BoxObjId).second && apart;
        }
    return apart;
}

// A comment whose box is placed beside its cell after an edit.
bool HasPlacedBox(const TSheetComment& c)
{
    return c.BoxObjId > 0 && c.Properties && c.Properties->Anchor.IsSet() && !c.Properties->Anchor.InChartSheet;
}

// The corner (0-based line, offset in parts) lies where measuring and
// placing it again puts it: an offset short of the line's end on a line of
// some size. Such a corner stays as it is when nothing about it changed.
bool CornerStaysPlaced(const TSheet& sheet, bool rows, int32_t line, int32_t offset)
{
    const int32_t parts = rows ? TClientAnchor::MaxDy : TClientAnchor::MaxDx;
    if (offset < 0 || offset >= parts || line < 0 || line > (rows ? MaxRow() : MaxColumn()))
        return false;
    return (rows ? sheet.GetRowHeight(line, true) : sheet.GetColWidth(line, true)) > 0;
}

// The box (1-based anchor) needs no placing when nothing moved it.
bool BoxStaysPlaced(const TSheet& sheet, const TClientAnchor& a)
{
    return CornerStaysPlaced(sheet, true, a.Row1 - 1, a.Dy1) && CornerStaysPlaced(sheet, true, a.Row2 - 1, a.Dy2) &&
           CornerStaysPlaced(sheet, false, a.Col1 - 1, a.Dx1) && CornerStaysPlaced(sheet, false, a.Col2 - 1, a.Dx2);
}

// What an insertion or deletion at the band reaches (0-based): every line
// at and after its place, across the sheet, as the rows (columns) may take
// their sizes along.
TCellRect ReachOfShift(const TCellRect& band, bool down)
{
    return down ? TCellRect{band.Top, 0, MaxRow(), MaxColumn()} : TCellRect{0, band.Left, MaxRow(), MaxColumn()};
}

} // namespace

int64_t RangeEditCommentVisits() { return rangeEditCommentVisits.load(); }

TPlacedCommentsFollow::TPlacedCommentsFollow(TXlsFile& xls) : xls_(xls), errors_(std::uncaught_exceptions())
{
    try {
        placed_ = xls_.Drawings().CommentBoxesStandPlaced(xls_.Workbook(), xls_.ActiveSheet());
    } catch (const EZuraVezException&) {
        placed_.reset();
    }
}

TPlacedCommentsFollow::~TPlacedCommentsFollow()
{
    if (!placed_ || std::uncaught_exceptions() > errors_)
        return;
    try {
        xls_.Drawings().NoteCommentBoxesPlaced(xls_.Workbook(), xls_.ActiveSheet(), *placed_);
    } catch (...) {
        // Unknown then: the next range edit looks at every comment.
    }
}

void TPlacedCommentsFollow::BoxAdded(int32_t row, int32_t col, const TCommentProperties& box, int32_t objId)
{
    const TClientAnchor& a = box.Anchor;
    if (!placed_ || objId <= 0 || a.IsUnset() || a.InChartSheet)
        return;
    // Corners in order, each where placing it again leaves it.
    const bool ordered = std::pair(a.Row1, a.Dy1) <= std::pair(a.Row2, a.Dy2) &&
                         std::pair(a.Col1, a.Dx1) <= std::pair(a.Col2, a.Dx2);
    if (!ordered || row < 1 || col < 1 || !BoxStaysPlaced(xls_.ActiveSheet(), a)) {
        placed_.reset();
        return;
    }
    placed_->BoxRowReach =
        std::max({placed_->BoxRowReach, std::abs(int64_t{a.Row1} - row), std::abs(int64_t{a.Row2} - row)});
}

int64_t RangeEditPageBreakVisits() { return rangeEditPageBreakVisits.load(); }

int64_t RangeEditValidationFormulaReadings() { return rangeEditValidationFormulaReadings.load(); }

TSheetRangeEditor::TObjectLinksHold::TObjectLinksHold(TXlsDrawings& drawings) : Drawings(drawings)
{
    Drawings.HoldObjectLinksForRangeEdit();
}

TSheetRangeEditor::TObjectLinksHold::~TObjectLinksHold() { Drawings.EndObjectLinksHold(); }

TSheetRangeEditor::TSheetRangeEditor(TXlsFile& xls)
    : xls_(xls), linksHold_(xls.Drawings()), sheet_(xls.ActiveSheet()), sheetIndex_(xls.GetActiveSheetIndex())
{
    // Asked before anything changes: the boxes still stand where the last
    // range edit placed them, beside their cells in the list and the drawing.
    try {
        placed_ = xls_.Drawings().CommentBoxesStandPlaced(xls_.Workbook(), sheet_);
    } catch (const EZuraVezException&) {
        placed_.reset();
    }
    // A cell off the sheet goes at the first step: every comment is looked
    // at then, and measured now.
    if (placed_ && placed_->OffSheet)
        placed_.reset();
    // The sheet's kept controls last through the edit's changes of cells
    // and names; the drawing steps make them follow the objects.
    try {
        xls_.Drawings().HoldKeptControlsForRangeEdit(xls_.Workbook(), sheet_);
    } catch (const EZuraVezException&) {
        // A drawing that does not read keeps no controls.
    }
    // The names in their editable form before anything changes (reading
    // them may fail), and before the extern sheets are looked at: the
    // editable form may add the ones the names use.
    if (xls_.GetNamedRangeCount() > 0)
        names_ = &xls_.EditableFormulaBook();
    ownExternSheet_ = ExternSheetTest(xls_, sheetIndex_);
    SheetReferenceHolders(xls_, names_);
    holders_ = xls_.Workbook().Globals->SheetReferenceHolders;
    const auto edited = static_cast<size_t>(sheetIndex_ - 1);
    namedElsewhere_ = edited < holders_->Named.size() && holders_->Named[edited];
    if (namedElsewhere_) {
        // Those naming the sheet, and those no edit passes by.
        const std::vector<int32_t>& naming = holders_->CellSheets[edited];
        const std::vector<int32_t>& unreadable = holders_->UnreadableCellSheets;
        std::set_union(naming.begin(), naming.end(), unreadable.begin(), unreadable.end(), std::back_inserter(cellSheets_));
        std::erase(cellSheets_, sheetIndex_ - 1);
        validationSheets_ = holders_->ValidationSheets[edited];
        reachingNames_ = holders_->Names[edited];
    }
    if (edited < holders_->RuleSheets.size())
        ruleSheets_ = holders_->RuleSheets[edited];
    if (edited < holders_->ObjectLinkSheets.size())
        objectSheets_ = holders_->ObjectLinkSheets[edited];
    if (edited < holders_->ChartLinkSheets.size()) {
        // The edited sheet's own charts follow it too, when a link may
        // reach it without naming it (those naming it are listed already).
        chartSheets_ = holders_->ChartLinkSheets[edited];
        if (std::binary_search(holders_->OwnChartSheets.begin(), holders_->OwnChartSheets.end(), sheetIndex_ - 1) &&
            !std::binary_search(chartSheets_.begin(), chartSheets_.end(), sheetIndex_ - 1)) {
            chartSheets_.push_back(sheetIndex_ - 1);
            std::sort(chartSheets_.begin(), chartSheets_.end());
        }
    }
    if (sheet_.Cells)
        sheet_.Cells->SetOwnExternSheetTest(ownExternSheet_);
    // A drawing that cannot be read has no objects or comments to move.
    try {
        hasObjects_ = GetObjectCount(xls_) > 0;
    } catch (const EZuraVezException&) {
        hasObjects_ = false;
    }
    try {
        // The list goes back whole when the edit finishes: the drawing's
        // steps need not note the boxes they move.
        comments_ = xls_.Drawings().TakeComments(xls_.Workbook(), sheet_);
        hasComments_ = true;
    } catch (const EZuraVezException&) {
        hasComments_ = false;
    }
    // The boxes are measured by the steps, each before it changes anything;
    // all of them now when some may not lie where their comments say.
    measured_.assign(comments_.size(), false);
    if (!placed_) {
        const auto byCell = [](const TSheetComment& a, const TSheetComment& b) {
            return a.Row != b.Row ? a.Row < b.Row : a.Col < b.Col;
        };
        if (!std::is_sorted(comments_.begin(), comments_.end(), byCell))
            std::stable_sort(comments_.begin(), comments_.end(), byCell);
        commentsOffSheet_ = std::any_of(comments_.begin(), comments_.end(), [](const TSheetComment& c) {
            return c.Row < 1 || c.Col < 1 || c.Row - 1 > MaxRow() || c.Col - 1 > MaxColumn();
        });
        MeasureBoxesMeeting(TCellRect{0, 0, MaxRow(), MaxColumn()});
    }
}

bool TSheetRangeEditor::VisitsAllComments() const { return !placed_; }

void TSheetRangeEditor::MeasureBoxesMeeting(const TCellRect& area)
{
    size_t first = 0, last = comments_.size();
    if (!VisitsAllComments()) {
        // Only boxes within the reach of rows of their cells can meet it.
        const int64_t top = area.Top - placed_->BoxRowReach, bottom = area.Bottom + placed_->BoxRowReach;
        first = FirstCommentFrom(comments_, top);
        last = FirstCommentFrom(comments_, bottom + 1);
        stepRows_.emplace_back(top, bottom);
    }
    rangeEditCommentVisits.fetch_add(static_cast<int64_t>(last - first));
    for (size_t i = first; i < last; ++i) {
        const TSheetComment& c = comments_[i];
        if (measured_[i] || !HasPlacedBox(c))
            continue;
        const TClientAnchor& a = c.Properties->Anchor;
        // 1-based rows and columns of the cell and of both corners.
        const int32_t top = std::min({c.Row, a.Row1, a.Row2}) - 1, bottom = std::max({c.Row, a.Row1, a.Row2}) - 1;
        const int32_t left = std::min({c.Col, a.Col1, a.Col2}) - 1, right = std::max({c.Col, a.Col1, a.Col2}) - 1;
        if (bottom < area.Top || top > area.Bottom || right < area.Left || left > area.Right)
            continue;
        measured_[i] = true;
        boxPlaces_[c.BoxObjId] = AbsoluteRectOf(a.DecRowCol(), xls_.RowColSize(), c.Row - 1, c.Col - 1);
    }
}

TSheetRangeEditor::~TSheetRangeEditor()
{
    if (holders_ && holders_ == xls_.Workbook().Globals->SheetReferenceHolders)
        holders_->KeepAfterRangeEdit(xls_, names_);
    if (hasComments_)
        try {
            xls_.Drawings().ReleaseComments(xls_.Workbook(), sheet_, std::move(comments_));
        } catch (const EZuraVezException&) {
            // A drawing that no longer reads holds nothing.
        }
    if (sheet_.Cells)
        sheet_.Cells->SetOwnExternSheetTest({});
    try {
        xls_.Drawings().KeptControlsOutlastRangeEdit(xls_.Workbook(), sheet_);
    } catch (const EZuraVezException&) {
        // A drawing that no longer reads keeps no controls.
    }
}

int32_t TSheetRangeEditor::LastUsedLine(const TCellRect& band, bool down) const
{
    int32_t last = -1;
    if (const TCellList* cells = sheet_.Cells.get()) {
        // Rows go in whole in the list, also for a band of columns: every
        // stored row below the place counts, a ROW record alone too.
        if (down && cells->Count() - 1 >= band.Top)
            last = cells->Count() - 1;
        for (int32_t r = std::max(band.Top, 0); !down && r <= std::min(band.Bottom, cells->Count() - 1); ++r) {
            const TCellAndRowRecordList* row = cells->GetRowList(r);
            if (row && row->Count() > 0 && row->GetCell(row->Count() - 1).GetCol() >= band.Left)
                last = std::max(last, row->GetCell(row->Count() - 1).GetCol());
        }
    }
    if (sheet_.MergedCells)
        last = std::max(last, sheet_.MergedCells->LastLineInBand(band, down));
    // Links and notes would be cut short or lost at the sheet's edge: they
    // count as cells do. A link the band crosses stretches with it.
    const auto take = [&](int32_t firstRow, int32_t lastRow, int32_t firstCol, int32_t lastCol) {
        if (down && lastCol >= band.Left && firstCol <= band.Right && lastRow >= band.Top)
            last = std::max(last, lastRow);
        else if (!down && lastRow >= band.Top && firstRow <= band.Bottom && lastCol >= band.Left)
            last = std::max(last, lastCol);
    };
    // Only links reaching into the band from its place on can count.
    if (THLinkList* links = sheet_.HyperLinks.get())
        for (const int32_t i : links->Meeting({down ? TExcelRange(band.Top, INT32_MAX, band.Left, band.Right)
                                                    : TExcelRange(band.Top, band.Bottom, band.Left, INT32_MAX)})) {
            const THLinkRecord& link = links->GetItem(i);
            take(link.FirstRow, link.LastRow, link.FirstCol, link.LastCol);
        }
    // The comments by row: from the last up to the band's top, or those of
    // its rows.
    if (down) {
        for (size_t i = comments_.size(); i-- > 0 && CommentRow(comments_[i]) >= band.Top;)
            if (const TSheetComment& c = comments_[i]; c.Col - 1 >= band.Left && c.Col - 1 <= band.Right) {
                take(c.Row - 1, c.Row - 1, c.Col - 1, c.Col - 1);
                break;
            }
    } else {
        for (size_t i = FirstCommentFrom(comments_, band.Top);
             i < comments_.size() && CommentRow(comments_[i]) <= band.Bottom; ++i)
            take(comments_[i].Row - 1, comments_[i].Row - 1, comments_[i].Col - 1, comments_[i].Col - 1);
    }
    if (const TNoteList* notes = sheet_.Notes.get())
        for (int32_t i = 0; i < notes->Count(); ++i)
            if (const auto* note = dynamic_cast<const TCellNote*>((*notes)[i]))
                take(note->Row - 1, note->Row - 1, note->Col - 1, note->Col - 1);
    return last;
}

void TSheetRangeEditor::CheckFormulasFollow(const TRangeEdit& edit) const
{
    const TSheetList& sheets = *xls_.Workbook().Sheets;
    // As the edit arranges them: the sheet's own, and the 3D references of
    // the others that may reach it, in the order of the sheets.
    std::vector<int32_t> checked = cellSheets_;
    checked.insert(std::upper_bound(checked.begin(), checked.end(), sheetIndex_ - 1), sheetIndex_ - 1);
    for (const int32_t i : checked) {
        const TCellList* cells = i >= 0 && i < sheets.Count() ? sheets.GetSheet(i)->Cells.get() : nullptr;
        if (!cells)
            continue;
        const TArrangeScope scope{i == sheetIndex_ - 1, ownExternSheet_};
        if (cells->FormulaCache().EditPassesBelow(edit, scope))
            continue;
        cells->FormulaCache().ForEach([&](int32_t row, int32_t col, TBaseRowColRecord& record) {
            if (auto* formula = dynamic_cast<TFormulaRecord*>(&record))
                formula->CheckRangeEdit(row, col, edit, scope);
        });
    }
    CheckChartLinksFollow(xls_, edit, &chartSheets_, &chartTrees_);
}

// --- The steps -----------------------------------------------------------------

void TSheetRangeEditor::InsertSpace(const TCellRect& band, bool down, int32_t lines)
{
    if (lines <= 0)
        return;
    const TCellRect space = down ? TCellRect{band.Top, band.Left, band.Top + lines - 1, band.Right}
                                 : TCellRect{band.Top, band.Left, band.Bottom, band.Left + lines - 1};
    MeasureBoxesMeeting(ReachOfShift(band, down));
    if (TCellList* cells = sheet_.Cells.get()) {
        // The list inserts only with copies: copies of the empty kind are
        // made and cleared again. Formulas follow inside the list.
        cells->InsertAndCopyRange(space, band.Top, band.Left, down ? 1 : 0, down ? 0 : 1, CopyModeNoRowRecords, nullptr);
        cells->ClearRange(space);
    }
    if (sheet_.MergedCells)
        sheet_.MergedCells->ArrangeInsertRange(space, down ? 1 : 0, down ? 0 : 1);
    if (!down && band.SpansAllRows() && sheet_.ColInfo)
        sheet_.ColInfo->InsertColumns(band.Left, lines);
    if (hasObjects_)
        InsertRangeInDrawing(xls_, OneBasedRange(band), down ? lines : 0, down ? 0 : lines);
    Follow(TRangeEdit{TRangeEdit::Insert, ZeroBasedRange(band), down ? lines : 0, down ? 0 : lines, 0, 0});
}

void TSheetRangeEditor::DeleteSpace(const TCellRect& area, bool down)
{
    const int32_t rows = down ? area.RowCount() : 0, cols = down ? 0 : area.ColCount();
    MeasureBoxesMeeting(ReachOfShift(area, down));
    if (TCellList* cells = sheet_.Cells.get())
        cells->DeleteRange(area, down ? 1 : 0, nullptr, down ? 0 : 1);
    if (sheet_.MergedCells)
        sheet_.MergedCells->ArrangeDeleteRange(area, down ? 1 : 0, down ? 0 : 1);
    if (!down && area.SpansAllRows() && sheet_.ColInfo)
        sheet_.ColInfo->DeleteColumns(area.Left, cols);
    if (hasObjects_)
        DeleteRangeInDrawing(xls_, OneBasedRange(area), rows, cols);
    Follow(TRangeEdit{TRangeEdit::Insert, ZeroBasedRange(area), -rows, -cols, 0, 0});
}

void TSheetRangeEditor::MoveOnto(const TCellRect& source, int32_t destRow, int32_t destCol)
{
    if (destRow == source.Top && destCol == source.Left)
        return;
    const TCellRect dest = Offset(source, destRow, destCol);
    MeasureBoxesMeeting(source);
    MeasureBoxesMeeting(dest);
    if (TCellList* cells = sheet_.Cells.get())
        cells->MoveRange(source, destRow, destCol, true);
    if (TMergedCellList* merged = sheet_.MergedCells.get()) {
        // 1-based, in list order.
        const std::vector<TXlsCellRange> moving = merged->RangesInside(source);
        merged->UnmergeAllInRange(source.Top, source.Left, true, source.Bottom, source.Right);
        merged->UnmergeAllInRange(dest.Top, dest.Left, true, dest.Bottom, dest.Right);
        for (const TXlsCellRange& m : moving)
            merged->MergeCells(m.Top - 1 + destRow - source.Top, m.Left - 1 + destCol - source.Left,
                               m.Bottom - 1 + destRow - source.Top, m.Right - 1 + destCol - source.Left, false);
    }
    if (source.SpansAllRows() && destRow == source.Top && sheet_.ColInfo)
        sheet_.ColInfo->MoveColumns(source.Left, source.Right, destCol);
    if (hasObjects_)
        MoveRangeInDrawing(xls_, OneBasedRange(source), destRow + 1, destCol + 1);
    Follow(TRangeEdit{TRangeEdit::Move, ZeroBasedRange(source), 0, 0, destRow, destCol});
}

void TSheetRangeEditor::CopyOnto(const TCellRect& source, int32_t destRow, int32_t destCol, TRangeCopyMode mode)
{
    if (mode == TRangeCopyMode::None)
        return;
    MeasureBoxesMeeting(source);
    MeasureBoxesMeeting(Offset(source, destRow, destCol));
    CopyCells(source, destRow, destCol, mode);
    if (mode != TRangeCopyMode::All)
        return;
    CopyRects(source, destRow, destCol);
    if (source.SpansAllRows() && sheet_.ColInfo)
        sheet_.ColInfo->CopyColumns(source.Left, source.Right, destCol);
    CopyObjectsOnto(source, destRow, destCol);
    CopyCommentsOntoEach({source}, {{0, destRow, destCol}});
}

void TSheetRangeEditor::CopyOntoEach(const std::vector<TCellRect>& sources, const std::vector<TCopyPlace>& places,
                                     TRangeCopyMode mode)
{
    if (mode == TRangeCopyMode::None || places.empty())
        return;
    for (const TCellRect& source : sources)
        MeasureBoxesMeeting(source);
    MeasureBoxesMeeting(SpanOfPlaces(sources, places));
    for (const TCopyPlace& place : places)
        CopyCells(sources[place.Source], place.Row, place.Col, mode);
    if (mode != TRangeCopyMode::All)
        return;
    const TCellRect span = SpanOfPlaces(sources, places);
    CopyRectsOntoEach(sources, places, span);
    if (sheet_.ColInfo)
        for (const TCopyPlace& place : places)
            if (const TCellRect& source = sources[place.Source]; source.SpansAllRows())
                sheet_.ColInfo->CopyColumns(source.Left, source.Right, place.Col);
    if (hasObjects_) {
        std::vector<TRangeCopyPlace> offsets;
        for (const TCopyPlace& place : places)
            offsets.push_back({place.Source, place.Row - sources[place.Source].Top, place.Col - sources[place.Source].Left});
        CopyObjectsByEach(sources, offsets);
    }
    CopyCommentsOntoEach(sources, places);
}

void TSheetRangeEditor::CopyObjectsOnto(const TCellRect& source, int32_t destRow, int32_t destCol)
{
    if (hasObjects_)
        CopyObjectsByEach({source}, {{0, destRow - source.Top, destCol - source.Left}});
}

void TSheetRangeEditor::CopyObjectsByEach(const std::vector<TCellRect>& sources,
                                          const std::vector<TRangeCopyPlace>& offsets)
{
    std::vector<TXlsCellRange> ranges;
    for (const TCellRect& source : sources)
        ranges.push_back(ZeroBasedRange(source));
    // The objects to copy, as the drawing's index by anchors (following the
    // edit) answers: sources that hold none leave the drawing unwalked and
    // unmeasured, and a copy reads only the objects it copies.
    std::vector<std::vector<const TEscherRecord*>> objects;
    const TEscherContainerRecord* found = nullptr;
    try {
        const TObjectAnchorIndex* index = xls_.Drawings().AnchorIndex(xls_.Workbook(), sheet_);
        TEscherContainerRecord* root = xls_.Drawings().Tree(xls_.Workbook(), sheet_).Root();
        if (!index || !root)
            return;
        if (ObjectsToCopyInRanges(root, *index, ranges, objects)) {
            if (std::all_of(objects.begin(), objects.end(),
                            [](const std::vector<const TEscherRecord*>& tops) { return tops.empty(); }))
                return;
            found = root;
        }
    } catch (const EZuraVezException&) {
        // Copied below, which raises the drawing's error.
    }
    chartTrees_.Forget();
    // The copied charts take their sources' trees, edits included (when
    // the edit finishes).
    if (!chartsListed_) {
        chartsBefore_ = ChartsBeforeRangeCopies(xls_, sheet_, sheetIndex_);
        chartsListed_ = true;
    }
    std::vector<std::vector<std::pair<const TEscherRecord*, TEscherRecord*>>> copies;
    {
        // The copies are appended, the other objects stay: the index by
        // anchors takes them in rather than being read again.
        const TXlsDrawings::TAnchorsFollow anchors(xls_.Drawings(), xls_.Workbook(), sheet_);
        TEscherContainerRecord* root = xls_.Drawings().EditTree(xls_.Workbook(), sheet_).Root();
        copies = found && found == root ? zv::CopyObjectsByEach(root, objects, offsets, &xls_.RowColSize())
                                        : CopyObjectsInRangesByEach(root, ranges, offsets, &xls_.RowColSize());
    }
    for (size_t k = 0; k < offsets.size() && k < copies.size(); ++k) {
        const int32_t rows = offsets[k].RowOffset, cols = offsets[k].ColOffset;
        if (!chartsBefore_.empty())
            chartCopyOffsets_.emplace_back(rows, cols);
        CopyXlsxChartsInRange(xls_, sheet_, copies[k], rows, cols);
        FollowObjectsCopiedInSheet(sheet_, copies[k], rows, cols);
        NoteShapesCopied(xls_, sheet_, copies[k]);
    }
}

void TSheetRangeEditor::CopyCommentsOntoEach(const std::vector<TCellRect>& sources, const std::vector<TCopyPlace>& places)
{
    if (places.empty())
        return;
    commentsCopied_ = true;
    const TCellRect span = SpanOfPlaces(sources, places);
    std::vector<std::pair<int64_t, int64_t>> rows{{span.Top, span.Bottom}};
    for (const TCellRect& source : sources)
        rows.emplace_back(source.Top, source.Bottom);
    commentSteps_.push_back({[this, sources, places, span](std::vector<TSheetComment>& all) {
        // The comments inside each source (the first that holds them) and
        // the boxes they have to copy: only the sources' rows are looked at.
        std::vector<std::vector<size_t>> inside(sources.size());
        std::vector<std::vector<int32_t>> boxes(sources.size());
        for (size_t s = 0; s < sources.size(); ++s) {
            const size_t first = FirstCommentFrom(all, sources[s].Top);
            const size_t last = FirstCommentFrom(all, int64_t{sources[s].Bottom} + 1);
            rangeEditCommentVisits.fetch_add(static_cast<int64_t>(last - first));
            for (size_t i = first; i < last; ++i) {
                const auto holds = [&all, i](const TCellRect& source) { return InsideArea(all[i], source); };
                if (!holds(sources[s]) || std::any_of(sources.begin(), sources.begin() + static_cast<std::ptrdiff_t>(s), holds))
                    continue;
                inside[s].push_back(i);
                if (all[i].Properties)
                    boxes[s].push_back(all[i].BoxObjId);
            }
        }
        // Boxes copied together when every comment has one to copy (the
        // same boxes, in the same order, as one copy after another makes);
        // else each copy's boxes, then its comments, in turn.
        const bool boxed = std::all_of(inside.begin(), inside.end(), [&all](const std::vector<size_t>& in) {
            return std::all_of(in.begin(), in.end(), [&all](size_t i) { return all[i].Properties && all[i].BoxObjId > 0; });
        });
        std::vector<std::map<int32_t, int32_t>> boxCopies;
        if (boxed) {
            std::vector<TCommentBoxes::TBoxCopy> each;
            for (const TCopyPlace& place : places)
                each.push_back({place.Source, place.Row - sources[place.Source].Top, place.Col - sources[place.Source].Left});
            boxCopies = TCommentBoxes(xls_).CopyByEach(boxes, each);
        }
        std::vector<TSheetComment> copies;
        for (size_t k = 0; k < places.size(); ++k) {
            const size_t s = places[k].Source;
            const int32_t rows = places[k].Row - sources[s].Top, cols = places[k].Col - sources[s].Left;
            const std::map<int32_t, int32_t> own = boxed ? std::map<int32_t, int32_t>()
                                                         : TCommentBoxes(xls_).Copy(boxes[s], rows, cols);
            const std::map<int32_t, int32_t>& boxesOfCopy = boxed ? boxCopies[k] : own;
            for (const size_t i : inside[s]) {
                copies.push_back(CopiedComment(all[i], rows, cols, boxesOfCopy));
                copiedBoxes_.insert(copies.back().Properties.get());
                madeBoxes_.insert(copies.back().BoxObjId);
                // A copied box lies beside its cell as its source does when
                // the edit finishes: an earlier step of the edit may have
                // moved the source's cell away from its box.
                const auto place = boxPlaces_.find(all[i].BoxObjId);
                const auto copied = boxesOfCopy.find(all[i].BoxObjId);
                if (place != boxPlaces_.end() && copied != boxesOfCopy.end() && copied->second == copies.back().BoxObjId)
                    boxPlaces_.insert_or_assign(copied->second, place->second);
            }
        }
        // The copies tile one rectangle: what lay there goes, and they join
        // the comments of its rows in order.
        EraseCommentsInside(all, span, goneBoxes_);
        if (copies.empty())
            return;
        const auto byCell = [](const TSheetComment& a, const TSheetComment& b) {
            return a.Row != b.Row ? a.Row < b.Row : a.Col < b.Col;
        };
        std::stable_sort(copies.begin(), copies.end(), byCell);
        const auto first = static_cast<std::ptrdiff_t>(FirstCommentFrom(all, span.Top));
        const auto middle = static_cast<std::ptrdiff_t>(FirstCommentFrom(all, int64_t{span.Bottom} + 1));
        all.insert(all.begin() + middle, std::make_move_iterator(copies.begin()), std::make_move_iterator(copies.end()));
        std::inplace_merge(all.begin() + first, all.begin() + middle,
                           all.begin() + middle + static_cast<std::ptrdiff_t>(copies.size()), byCell);
    },
                             std::move(rows)});
}

TSheetComment TSheetRangeEditor::CopiedComment(const TSheetComment& source, int32_t rows, int32_t cols,
                                               const std::map<int32_t, int32_t>& boxCopies)
{
    const int32_t row = source.Row + rows, col = source.Col + cols;
    if (const auto copied = boxCopies.find(source.BoxObjId); copied != boxCopies.end() && source.Properties) {
        // The copy looks as its source does, beside its own cell.
        ICommentProperties box = source.Properties->CloneComment();
        if (box->Anchor.IsSet()) {
            box->Anchor.Row1 = std::clamp(box->Anchor.Row1 + rows, 1, MaxRow() + 1);
            box->Anchor.Row2 = std::clamp(box->Anchor.Row2 + rows, 1, MaxRow() + 1);
            box->Anchor.Col1 = std::clamp(box->Anchor.Col1 + cols, 1, MaxColumn() + 1);
            box->Anchor.Col2 = std::clamp(box->Anchor.Col2 + cols, 1, MaxColumn() + 1);
        }
        return {row, col, source.Author, source.Text, std::move(box), copied->second};
    }
    ICommentProperties box = xls_.GetStandardCommentProperties(row, col);
    const int32_t objId = TCommentBoxes(xls_).Add(*box, source.Text);
    return {row, col, source.Author, source.Text, std::move(box), objId};
}

void TSheetRangeEditor::Clear(const TCellRect& area)
{
    MeasureBoxesMeeting(area);
    if (TCellList* cells = sheet_.Cells.get())
        cells->ClearRange(area);
    if (sheet_.MergedCells)
        sheet_.MergedCells->UnmergeAllInRange(area.Top, area.Left, true, area.Bottom, area.Right);
    if (sheet_.HyperLinks)
        sheet_.HyperLinks->ClearRange(ExcelRangeOf(area));
    if (sheet_.DataValidations)
        sheet_.DataValidations->ClearRange(ExcelRangeOf(area), false);
    if (sheet_.ConditionalFormats) {
        // A format with no range meeting the area keeps its ranges as they are.
        TConditionalFormatDXFList& formats = *sheet_.ConditionalFormats;
        if (formats.Count() > 0)
            formats.Changed = true;
        std::vector<int32_t> gone;
        const std::vector<int32_t> meeting = formats.FormatsMeeting({ExcelRangeOf(area)});
        for (auto at = meeting.rbegin(); at != meeting.rend(); ++at)
            CutAndAddFormatRanges(formats, *at, area, {}, gone);
        DeleteFormats(formats, std::move(gone));
    }
    // The objects lying inside go with the cells, as when the cells close up.
    if (hasObjects_)
        DeleteRangeInDrawing(xls_, OneBasedRange(area), 0, 0);
    commentSteps_.push_back({[this, area](std::vector<TSheetComment>& all) { EraseCommentsInside(all, area, goneBoxes_); },
                             {{area.Top, area.Bottom}}});
}

void TSheetRangeEditor::Finish()
{
    CopyChartsInRange(xls_, sheetIndex_, chartsBefore_, chartCopyOffsets_);
    chartCopyOffsets_.clear();
    if (commentSteps_.empty() || !hasComments_)
        return;
    // The steps change the list taken; a copy's boxes may fail to be made,
    // and the list then goes back as it was: the comments of the rows the
    // steps reach are kept aside for that, those of the other rows stay.
    std::optional<TCommentsAside> before;
    if (commentsCopied_)
        before = KeepCommentsAside(comments_, commentSteps_, commentsOffSheet_);
    try {
        for (const TCommentStep& step : commentSteps_)
            step.Run(comments_);
    } catch (...) {
        if (before)
            PutCommentsBack(comments_, std::move(*before));
        throw;
    }
    before.reset();
    commentSteps_.clear();
    std::vector<TSheetComment>& all = comments_;
    TXlsDrawings::TPlacedComments now;
    bool settled = true;
    const bool placed = PlaceBoxes(all, now, settled);
    // The comments that went take their boxes along: those they had before
    // the edit, unless a comment left holds the same box. Boxes known held
    // once each need no look at the list: the copies got boxes of their own.
    std::set<int32_t> boxes;
    for (const int32_t id : goneBoxes_)
        if (id > 0 && !madeBoxes_.contains(id))
            boxes.insert(id);
    goneBoxes_.clear();
    now.BoxesApart = placed_ && placed_->BoxesApart;
    if (VisitsAllComments() || (!now.BoxesApart && !boxes.empty()))
        now.BoxesApart = KeepBoxesHeldByOthers(all, boxes);
    now.OffSheet = commentsOffSheet_;
    // Handed back whole: nothing of the list is read again.
    xls_.Drawings().SetComments(xls_.Workbook(), sheet_, std::move(all));
    TCommentBoxes(xls_).Remove(boxes);
    // A box that placing again would change is looked at by the next edit
    // with all the others.
    if (placed && settled)
        xls_.Drawings().NoteCommentBoxesPlaced(xls_.Workbook(), sheet_, now);
}

bool TSheetRangeEditor::PlaceBoxes(std::vector<TSheetComment>& all, TXlsDrawings::TPlacedComments& placed,
                                   bool& settled)
{
    // The comments the steps looked at: the rows they reached (boxes'
    // reach included); every other comment's cell and box stay as the last
    // edit left them, placed.
    std::vector<std::pair<size_t, size_t>> spans;
    placed.BoxRowReach = placed_ ? placed_->BoxRowReach : 0;
    if (VisitsAllComments()) {
        spans.emplace_back(0, all.size());
    } else {
        std::sort(stepRows_.begin(), stepRows_.end());
        for (const auto& [top, bottom] : stepRows_) {
            const size_t first = FirstCommentFrom(all, top), last = FirstCommentFrom(all, bottom + 1);
            if (!spans.empty() && first <= spans.back().second)
                spans.back().second = std::max(spans.back().second, last);
            else if (first < last)
                spans.emplace_back(first, last);
        }
    }
    bool readable = true, treeRead = false;
    for (const auto& [first, last] : spans) {
        rangeEditCommentVisits.fetch_add(static_cast<int64_t>(last - first));
        for (size_t i = first; i < last; ++i) {
            PlaceBox(all[i], readable, treeRead);
            const TSheetComment& c = all[i];
            if (!HasPlacedBox(c))
                continue;
            const TClientAnchor& a = c.Properties->Anchor;
            placed.BoxRowReach = std::max({placed.BoxRowReach, std::abs(int64_t{a.Row1} - c.Row),
                                           std::abs(int64_t{a.Row2} - c.Row)});
            settled = settled && BoxStaysPlaced(sheet_, a);
        }
    }
    return readable;
}

void TSheetRangeEditor::PlaceBox(TSheetComment& c, bool& readable, bool& treeRead)
{
    // Only anchors change: the drawing's kept id index finds the boxes, and
    // serves the removal of the boxes of comments gone after this.
    TXlsDrawings& drawings = xls_.Drawings();
    IRowColSize& sizes = xls_.RowColSize();
    {
        auto place = boxPlaces_.find(c.BoxObjId);
        if (place == boxPlaces_.end()) {
            // Nothing moved the box, nor changed the size of a line it
            // spans: it stays unless placing it again would change it. A
            // copy's box is placed only where its source's was measured.
            if (!HasPlacedBox(c) || copiedBoxes_.contains(c.Properties.get()) ||
                BoxStaysPlaced(sheet_, c.Properties->Anchor))
                return;
            place = boxPlaces_
                        .emplace(c.BoxObjId, AbsoluteRectOf(c.Properties->Anchor.DecRowCol(), sizes, c.Row - 1, c.Col - 1))
                        .first;
        }
        if (!c.Properties || !c.Properties->Anchor.IsSet())
            return;
        if (!treeRead) {
            treeRead = true;
            try {
                readable = drawings.EditBoxAnchors(xls_.Workbook(), sheet_).Root() != nullptr;
            } catch (const EZuraVezException&) {
                // A drawing that does not read has no boxes to place.
                readable = false;
            }
        }
        TClientAnchor anchor = c.Properties->Anchor.DecRowCol();
        PlaceFromAbsoluteRect(anchor, place->second, sizes, c.Row - 1, c.Col - 1);
        if (const TClientAnchor placed = anchor.IncRowCol(); !placed.Equals(c.Properties->Anchor)) {
            // A box held by this list alone (taken from the drawings, and
            // handed back right after) changes in place; anyone else
            // holding a box keeps it as it was.
            if (c.Properties.use_count() != 1 || copiedBoxes_.contains(c.Properties.get()))
                c.Properties = c.Properties->CloneComment();
            c.Properties->Anchor = placed;
        }
        const TEscherClientDataRecord* data =
            readable && c.BoxObjId > 0 ? drawings.FindObjectById(xls_.Workbook(), sheet_, c.BoxObjId) : nullptr;
        const auto* shape = data ? dynamic_cast<const TEscherSpContainerRecord*>(data->GetTopShape()) : nullptr;
        // The tree is this editor's to change; the id index only finds in
        // it, the index by anchors follows the box.
        if (auto* record = shape ? dynamic_cast<TEscherImageAnchorRecord*>(shape->ClientAnchor) : nullptr)
            drawings.SetBoxAnchor(xls_.Workbook(), sheet_, *shape, *record, anchor);
    }
}

// --- What follows each step ------------------------------------------------------

void TSheetRangeEditor::Follow(const TRangeEdit& edit)
{
    FollowConditionalFormulas(xls_.Workbook(), sheetIndex_ - 1, ruleSheets_, *holders_, edit);
    FollowRects(edit);
    FollowPageBreaks(edit);
    FollowTables(edit);
    FollowNames(edit);
    if (namedElsewhere_)
        ArrangeOtherSheetsFormulas(xls_, sheetIndex_, cellSheets_, edit);
    ArrangeOtherSheetsObjectLinks(xls_, edit, &objectSheets_);
    ArrangeChartLinks(xls_, sheetIndex_, edit, &chartSheets_, &chartTrees_);
    const TSheetList& sheets = *xls_.Workbook().Sheets;
    if (namedElsewhere_)
        for (const int32_t i : validationSheets_)
            if (TDataValidationList* list = i < sheets.Count() ? sheets.GetSheet(i)->DataValidations.get() : nullptr;
                list && i != sheetIndex_ - 1) {
                const TDataValidationList::TFormulaReachContext context = ValidationReachContext(false);
                ArrangeValidationFormulas(*list, edit, TArrangeScope{false, ownExternSheet_},
                                          holders_->EveryHolder ? nullptr : &context);
            }
    TNoteList* notes = sheet_.Notes.get();
    commentSteps_.push_back({[this, edit, notes](std::vector<TSheetComment>& all) {
                                 ArrangeComments(all, edit, goneBoxes_, commentsOffSheet_);
                                 commentsOffSheet_ = false;
                                 ArrangeNotes(notes, edit);
                             },
                             RowsEditMayReach(edit)});
}

void TSheetRangeEditor::FollowRects(const TRangeEdit& edit)
{
    if (sheet_.HyperLinks)
        ArrangeLinks(*sheet_.HyperLinks, edit);
    if (sheet_.DataValidations) {
        // The walk over every holder looks at every entry.
        const TDataValidationList::TFormulaReachContext context = ValidationReachContext(true);
        ArrangeValidationFormulas(*sheet_.DataValidations, edit, TArrangeScope{true, ownExternSheet_},
                                  holders_ && holders_->EveryHolder ? nullptr : &context);
        sheet_.DataValidations->FollowRangeEdit(edit);
    }
    if (sheet_.ConditionalFormats)
        ArrangeConditionalFormats(*sheet_.ConditionalFormats, edit);
    sheet_.ProtectedRanges.FollowRangeEdit(edit);
    if (sheet_.Window) {
        FollowFrozenPanes(*sheet_.Window, edit);
        sheet_.Window->Selection.FollowRangeEdit(edit);
    }
}

TDataValidationList::TFormulaReachContext TSheetRangeEditor::ValidationReachContext(bool ownSheet) const
{
    const TSheetList& sheets = *xls_.Workbook().Sheets;
    return {&sheets, sheets.Changes(), xls_.GetExternSheetCount(), sheetIndex_ - 1, ownSheet};
}

void TSheetRangeEditor::FollowPageBreaks(const TRangeEdit& edit)
{
    if (edit.Kind != TRangeEdit::Insert || !sheet_.SheetGlobals)
        return;
    const TXlsCellRange& r = edit.Range;
    if (edit.RowCount != 0 && r.Left == 0 && r.Right >= MaxColumn())
        ArrangeBreaks(sheet_.SheetGlobals->HPageBreaks, r.Top, edit.RowCount);
    if (edit.ColCount != 0 && r.Top == 0 && r.Bottom >= MaxRow())
        ArrangeBreaks(sheet_.SheetGlobals->VPageBreaks, r.Left, edit.ColCount);
}

void TSheetRangeEditor::FollowTables(const TRangeEdit& edit)
{
    TXlsxTableList& tables = sheet_.XlsxTableList;
    if (tables.Count() == 0)
        return;
    const std::vector<TExcelRange> reach = EditReach(edit);
    std::vector<const TXlsxTable*> gone;
    std::vector<int32_t> changed;
    for (const int32_t i : tables.Meeting(reach)) {
        const TXlsxTable& t = tables.GetItem(i);
        TExcelRange r(t.FirstRow, t.LastRow, t.FirstCol, t.LastCol);
        if (!ArrangeRect(r, edit)) {
            gone.push_back(&t);
            continue;
        }
        if (r.SameBounds(t))
            continue;
        TXlsxTable& table = tables.EditItem(i);
        // Columns inserted or deleted across the table's rows, inside it.
        const TXlsCellRange& e = edit.Range;
        if (edit.Kind == TRangeEdit::Insert && edit.ColCount != 0 && table.FirstRow >= e.Top && table.LastRow <= e.Bottom) {
            if (edit.ColCount > 0 && e.Left > table.FirstCol && e.Left <= table.LastCol)
                InsertTableColumns(table, e.Left - table.FirstCol,
                                   std::min(edit.ColCount, MaxColumn() - table.LastCol));
            else if (edit.ColCount < 0 && int64_t{e.Left} - edit.ColCount - 1 >= table.FirstCol && e.Left <= table.LastCol)
                DeleteTableColumns(table, std::max(e.Left, table.FirstCol) - table.FirstCol,
                                   static_cast<int32_t>(std::min<int64_t>(int64_t{e.Left} - edit.ColCount - 1,
                                                                          table.LastCol) - table.FirstCol));
        }
        table.SetRange(TXlsCellRange::Create(r.FirstRow, r.FirstCol, r.LastRow, r.LastCol));
        // The filter covers the header and data rows.
        if (table.AutoFilter)
            table.AutoFilter->Range = TXlsCellRange::Create(table.FirstRow, table.FirstCol,
                                                            std::max(table.FirstRow, table.LastRow - table.TotalsRowsInUse()),
                                                            table.LastCol);
        changed.push_back(i);
    }
    if (changed.empty() && gone.empty())
        return;
    TWorkbookGlobals& globals = *xls_.Workbook().Globals;
    TFormulaBook& book = xls_.EditableFormulaBook();
    for (const int32_t i : changed) {
        const TXlsxTable& table = tables.GetItem(i);
        book.ReplaceTable(table.DisplayName, ToTableDefinition(table));
    }
    for (const TXlsxTable* table : gone) {
        const std::u16string name = table->DisplayName;
        globals.TableCache.Remove(*table);
        book.RemoveTable(name);
        tables.Remove(*table);
    }
}

// --- What names reach ----------------------------------------------------------------

namespace {

std::atomic<int64_t> rangeEditNameReadings{0};

const TParsedTokenList* NameFormulaOf(const TFormulaBook& book, int32_t position)
{
    return position >= 0 && static_cast<size_t>(position) < book.Names().size()
               ? book.Names()[static_cast<size_t>(position)].Formula.get()
               : nullptr;
}

// The rows and columns of the references to the edited sheet that an edit
// moves: plain ones, and those kept as offsets whose every part is absolute
// (made plain before an edit moves them). False for a token this system
// cannot read.
bool AddNameReach(const TParsedTokenList& tokens, const TArrangeScope& scope, TExcelRange& area)
{
    constexpr int32_t NameExtendedPtg = 0x18;
    const auto add = [&area](int32_t row, int32_t col) { WidenToCell(area, row, col); };
    for (int32_t i = 0; i < tokens.Count(); ++i) {
        const TBaseParsedToken* token = tokens.GetToken(i);
        if (const auto* u = dynamic_cast<const TUnsupportedToken*>(token); u && BaseTokenId(u->Id) == NameExtendedPtg)
            return false;
        const auto* ref = dynamic_cast<const TBaseRefToken*>(token);
        if (!ref || ref->IsRefError())
            continue;
        const int32_t externSheet = ref->GetExternSheet();
        if (externSheet < 0 ? !scope.OnEditedSheet : !(scope.IsEditedExternSheet && scope.IsEditedExternSheet(externSheet)))
            continue;
        if (const auto* a = dynamic_cast<const TAreaToken*>(ref)) {
            if (!ref->IsNToken() || (a->Row1Abs && a->Col1Abs && a->Row2Abs && a->Col2Abs)) {
                add(a->Row1, a->Col1);
                add(a->Row2, a->Col2);
            }
        } else if (const auto* r = dynamic_cast<const TRefToken*>(ref)) {
            if (!ref->IsNToken() || (r->RowAbs && r->ColAbs))
                add(r->Row, r->Col);
        }
    }
    return true;
}

} // namespace

// What the names listed for a sheet reach on it: for each, by its place in
// the list, the area its references to the sheet span. A name whose
// references do not read is met by every edit.
struct TSheetNameReach {
    TSheetNameReach(size_t places, uint64_t readings)
        : Readings(readings), Areas(places, TExcelRange(0, -1, 0, -1)), Unbounded(places, false)
    {
    }
    size_t Places() const { return Areas.size(); }

    // The name at the place read (again).
    void Read(size_t place, const TParsedTokenList* formula, const TArrangeScope& scope)
    {
        TExcelRange area(0, -1, 0, -1);
        const bool bounded = !formula || AddNameReach(*formula, scope, area);
        if (!bounded) {
            if (!Unbounded[place])
                Always.push_back(place);
            Unbounded[place] = true;
            return;
        }
        Unbounded[place] = false;
        const bool moved = !area.SameBounds(Areas[place]);
        Areas[place] = area;
        if (!ByArea || !moved || area.IsEmpty())
            return;
        ByArea->Insert({area.FirstRow, area.FirstCol, area.LastRow, area.LastCol, static_cast<int32_t>(place)});
        // Areas filed before stay filed: too many of them, and the index is
        // made again.
        if (++Filed > 2 * Places() + 16)
            ByArea.reset();
    }

    // The places (ascending) of the names whose areas meet one of the areas.
    std::vector<size_t> Meeting(const std::vector<TExcelRange>& areas)
    {
        if (!ByArea) {
            std::vector<TMergedCellIndex::TItem> items;
            for (size_t p = 0; p < Areas.size(); ++p)
                if (const TExcelRange& a = Areas[p]; !a.IsEmpty())
                    items.push_back({a.FirstRow, a.FirstCol, a.LastRow, a.LastCol, static_cast<int32_t>(p)});
            ByArea = std::make_unique<TMergedCellIndex>();
            ByArea->Build(items);
            Filed = items.size();
        }
        std::erase_if(Always, [this](size_t p) { return !Unbounded[p]; });
        std::vector<size_t> found(Always.begin(), Always.end());
        for (const TExcelRange& a : areas)
            ByArea->VisitIntersecting(a.FirstRow, a.FirstCol, a.LastRow, a.LastCol,
                                      [&found](int32_t p) { found.push_back(static_cast<size_t>(p)); });
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        // Areas filed before the name was read again are not its own.
        std::erase_if(found, [&](size_t p) {
            const TExcelRange& r = Areas[p];
            return !Unbounded[p] && (r.IsEmpty() || std::none_of(areas.begin(), areas.end(), [&r](const TExcelRange& a) {
                                         return a.Intersects(r.FirstRow, r.FirstCol, r.LastRow, r.LastCol);
                                     }));
        });
        return found;
    }

    uint64_t Readings;
    std::vector<TExcelRange> Areas;
    std::vector<bool> Unbounded;
    // The places of the names met by every edit (some read since as bounded).
    std::vector<size_t> Always;
    std::unique_ptr<TMergedCellIndex> ByArea;
    size_t Filed = 0;
};

int64_t RangeEditNameReadings() { return rangeEditNameReadings.load(); }

void TSheetRangeEditor::FollowNames(const TRangeEdit& edit)
{
    if (!names_ || reachingNames_.empty())
        return;
    TFormulaBook& book = *names_;
    const TArrangeScope scope{false, ownExternSheet_};
    const auto follow = [&](int32_t i) {
        if (static_cast<size_t>(i) >= book.Names().size())
            return;
        rangeEditNameReadings.fetch_add(1, std::memory_order_relaxed);
        const std::shared_ptr<TParsedTokenList>& formula = book.NameAt(i).Formula;
        if (!formula)
            return;
        MakeAbsolute3dReferencesPlain(*formula);
        try {
            ArrangeTokens(*formula, edit, scope);
        } catch (const ETokenException&) {
            // A name whose references this system cannot read stays as it is.
        }
    };
    // The walk over every holder follows every name naming the sheet.
    if (holders_->EveryHolder) {
        for (const int32_t i : reachingNames_)
            follow(i);
        return;
    }
    // Only the names whose formulas name the sheet through an extern sheet,
    // of those only the ones whose references there the edit may meet.
    TSheetNameReach& reach = NameReachOf(book, scope);
    const std::vector<TExcelRange> areas = EditReach(edit);
    for (const size_t place : reach.Meeting(areas)) {
        follow(reachingNames_[place]);
        reach.Read(place, NameFormulaOf(book, reachingNames_[place]), scope);
    }
}

TSheetNameReach& TSheetRangeEditor::NameReachOf(const TFormulaBook& book, const TArrangeScope& scope)
{
    const auto edited = static_cast<size_t>(sheetIndex_ - 1);
    std::vector<std::shared_ptr<TSheetNameReach>>& all = holders_->NameReaches;
    if (all.size() <= edited)
        all.resize(edited + 1);
    std::shared_ptr<TSheetNameReach>& kept = all[edited];
    // Made for the lists as they stand: lists read again since are not
    // those the reach was made of.
    if (!kept || kept->Readings != SheetReferenceHolderReadings() || kept->Places() != reachingNames_.size()) {
        kept = std::make_shared<TSheetNameReach>(reachingNames_.size(), SheetReferenceHolderReadings());
        rangeEditNameReadings.fetch_add(static_cast<int64_t>(reachingNames_.size()), std::memory_order_relaxed);
        for (size_t place = 0; place < reachingNames_.size(); ++place)
            kept->Read(place, NameFormulaOf(book, reachingNames_[place]), scope);
    }
    return *kept;
}

// --- Copies ------------------------------------------------------------------------

void TSheetRangeEditor::CopyRectsOntoEach(const std::vector<TCellRect>& sources, const std::vector<TCopyPlace>& places,
                                          const TCellRect& span)
{
    // A piece inside a source moved to a place of a copy of it.
    const auto moved = [&sources](const TExcelRange& p, const TCopyPlace& place) {
        const TCellRect& source = sources[place.Source];
        return TExcelRange(p.FirstRow + place.Row - source.Top, p.LastRow + place.Row - source.Top,
                           p.FirstCol + place.Col - source.Left, p.LastCol + place.Col - source.Left);
    };
    if (TMergedCellList* merged = sheet_.MergedCells.get())
        for (const TCopyPlace& place : places) {
            const TCellRect& source = sources[place.Source];
            const TCellRect dest = Offset(source, place.Row, place.Col);
            merged->UnmergeAllInRange(dest.Top, dest.Left, true, dest.Bottom, dest.Right);
            merged->MergeRange(*merged, source, place.Row, place.Col);
        }
    if (THLinkList* links = sheet_.HyperLinks.get()) {
        std::vector<std::vector<const THLinkRecord*>> inside(sources.size());
        for (size_t s = 0; s < sources.size(); ++s)
            links->ForEachInRange(ExcelRangeOf(sources[s]), true,
                                  [&inside, s](THLinkRecord& link) { inside[s].push_back(&link); });
        std::vector<std::unique_ptr<THLinkRecord>> copies;
        for (const TCopyPlace& place : places)
            for (const THLinkRecord* link : inside[place.Source]) {
                copies.push_back(std::make_unique<THLinkRecord>(*link));
                copies.back()->Offset(place.Row - sources[place.Source].Top, place.Col - sources[place.Source].Left);
            }
        links->ClearRange(ExcelRangeOf(span));
        for (std::unique_ptr<THLinkRecord>& copy : copies)
            links->Add(std::move(copy));
    }
    // Only the entries and formats with a range meeting a source or the
    // span change.
    std::vector<TExcelRange> reach{ExcelRangeOf(span)};
    for (const TCellRect& source : sources)
        reach.push_back(ExcelRangeOf(source));
    if (TDataValidationList* list = sheet_.DataValidations.get()) {
        for (const int32_t i : list->EntriesWithReferences())
            MakeFormulasRelative(*list, i);
        const std::vector<int32_t> near = list->EntriesMeeting(reach);
        // Each entry's pieces inside each source, for every copy in turn.
        std::vector<std::vector<std::vector<TExcelRange>>> pieces(near.size(),
                                                                  std::vector<std::vector<TExcelRange>>(sources.size()));
        for (size_t k = 0; k < near.size(); ++k) {
            const TRangeValuesList& ranges = std::as_const(*list).GetItem(near[k]).Ranges;
            for (int32_t j = 0; j < ranges.Count(); ++j)
                for (size_t s = 0; s < sources.size(); ++s)
                    if (TExcelRange p; ClippedPiece(ranges.GetItem(j), sources[s], 0, 0, p))
                        pieces[k][s].push_back(p);
        }
        for (size_t k = 0; k < near.size(); ++k) {
            std::vector<TExcelRange> added;
            for (const TCopyPlace& place : places)
                for (const TExcelRange& p : pieces[k][place.Source])
                    added.push_back(moved(p, place));
            list->CutAndAddRanges(near[k], ExcelRangeOf(span), added);
        }
        list->RemoveEmptyAt(near);
    }
    if (TConditionalFormatDXFList* formats = sheet_.ConditionalFormats.get()) {
        if (formats->Count() > 0)
            formats->Changed = true;
        std::vector<int32_t> gone;
        const std::vector<int32_t> near = formats->FormatsMeeting(reach);
        for (auto at = near.rbegin(); at != near.rend(); ++at) {
            const int32_t i = *at;
            std::vector<std::vector<TExcelRange>> inside(sources.size());
            for (const TXlsCellRange& r : std::as_const(*formats).GetItem(i).Ranges())
                for (size_t s = 0; s < sources.size(); ++s)
                    if (TExcelRange p; ClippedPiece(ExcelRangeOf(r), sources[s], 0, 0, p))
                        inside[s].push_back(p);
            std::vector<TExcelRange> pieces;
            for (const TCopyPlace& place : places)
                for (const TExcelRange& p : inside[place.Source])
                    pieces.push_back(moved(p, place));
            CutAndAddFormatRanges(*formats, i, span, pieces, gone);
        }
        DeleteFormats(*formats, std::move(gone));
    }
}

void TSheetRangeEditor::CopyCells(const TCellRect& source, int32_t destRow, int32_t destCol, TRangeCopyMode mode)
{
    TCellList* cells = sheet_.Cells.get();
    if (!cells)
        return;
    const int32_t rows = destRow - source.Top, cols = destCol - source.Left;
    // Copied first: the destination may overlap the source.
    std::vector<std::pair<int32_t, TCell>> copies;
    for (int32_t r = std::max(source.Top, 0); r <= source.Bottom && r < cells->Count(); ++r) {
        const TCellAndRowRecordList* row = cells->GetRowList(r);
        for (int32_t i = 0; row && i < row->Count(); ++i) {
            const TCell& entry = row->GetCell(i);
            if (!source.HasCol(entry.GetCol()) || (mode == TRangeCopyMode::OnlyFormulas && !entry.NeedsArrangeOnCopy()))
                continue;
            TCell copy = entry.CopyToCol(nullptr, entry.GetCol() + cols);
            copies.emplace_back(r + rows, copy);
            if (TBaseRowColRecord* record = copy.GetRecord())
                record->ArrangeCopy(rows, cols);
        }
    }
    // Whole rows bring their heights and formats, as whole columns bring
    // their widths.
    std::vector<std::pair<int32_t, TRecordPtr<TRowRecord>>> rowRecords;
    if (mode == TRangeCopyMode::All && source.SpansAllColumns())
        for (int32_t r = std::max(source.Top, 0); r <= source.Bottom && r < cells->Count(); ++r)
            if (const TCellAndRowRecordList* row = cells->GetRowList(r); row && row->GetRowRecord())
                rowRecords.emplace_back(r + rows, StaticRecordCast<TRowRecord>(row->GetRowRecord()->DoCopyTo(nullptr)));
    if (mode == TRangeCopyMode::All)
        cells->ClearRange(Offset(source, destRow, destCol));
    for (size_t i = 0; i < copies.size(); ++i) {
        cells->AddCell(copies[i].second, copies[i].first);
        cells->EnsureRowRecord(copies[i].first);
    }
    for (auto& [row, record] : rowRecords) {
        cells->EnsureRowRecord(row);
        cells->GetRowList(row)->SetRowRecord(std::move(record));
    }
}

void TSheetRangeEditor::CopyRects(const TCellRect& source, int32_t destRow, int32_t destCol)
{
    const int32_t rows = destRow - source.Top, cols = destCol - source.Left;
    const TCellRect dest = Offset(source, destRow, destCol);
    if (TMergedCellList* merged = sheet_.MergedCells.get()) {
        merged->UnmergeAllInRange(dest.Top, dest.Left, true, dest.Bottom, dest.Right);
        merged->MergeRange(*merged, source, destRow, destCol);
    }
    if (THLinkList* links = sheet_.HyperLinks.get()) {
        std::vector<std::unique_ptr<THLinkRecord>> copies;
        links->ForEachInRange(ExcelRangeOf(source), true, [&copies, rows, cols](THLinkRecord& link) {
            copies.push_back(std::make_unique<THLinkRecord>(link));
            copies.back()->Offset(rows, cols);
        });
        links->ClearRange(ExcelRangeOf(dest));
        for (std::unique_ptr<THLinkRecord>& copy : copies)
            links->Add(std::move(copy));
    }
    // Only the entries and formats with a range meeting the source or the
    // destination change.
    const std::vector<TExcelRange> reach{ExcelRangeOf(source), ExcelRangeOf(dest)};
    if (TDataValidationList* list = sheet_.DataValidations.get()) {
        // Copied pieces join their entry: its formulas read as offsets from
        // each cell first, as a copied cell formula's relative references do.
        for (const int32_t i : list->EntriesWithReferences())
            MakeFormulasRelative(*list, i);
        const std::vector<int32_t> near = list->EntriesMeeting(reach);
        std::vector<std::vector<TExcelRange>> pieces(near.size());
        for (size_t k = 0; k < near.size(); ++k) {
            const TRangeValuesList& ranges = std::as_const(*list).GetItem(near[k]).Ranges;
            for (int32_t j = 0; j < ranges.Count(); ++j)
                if (TExcelRange p; ClippedPiece(ranges.GetItem(j), source, rows, cols, p))
                    pieces[k].push_back(p);
        }
        // Cleared without dropping emptied entries: the pieces go back in.
        for (size_t k = 0; k < near.size(); ++k)
            list->CutAndAddRanges(near[k], ExcelRangeOf(dest), pieces[k]);
        list->RemoveEmptyAt(near);
    }
    if (TConditionalFormatDXFList* formats = sheet_.ConditionalFormats.get()) {
        if (formats->Count() > 0)
            formats->Changed = true;
        std::vector<int32_t> gone;
        const std::vector<int32_t> near = formats->FormatsMeeting(reach);
        for (auto at = near.rbegin(); at != near.rend(); ++at) {
            const int32_t i = *at;
            std::vector<TExcelRange> pieces;
            for (const TXlsCellRange& r : std::as_const(*formats).GetItem(i).Ranges())
                if (TExcelRange p; ClippedPiece(ExcelRangeOf(r), source, rows, cols, p))
                    pieces.push_back(p);
            CutAndAddFormatRanges(*formats, i, dest, pieces, gone);
        }
        DeleteFormats(*formats, std::move(gone));
    }
}

} // namespace zv
