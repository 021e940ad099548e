// How the active sheet is shown: options, zoom and view kind, frozen and
// split panes, scroll positions and the selection, read from and written
// into the sheet's view records.
#include "workbook/XlsFile.h"

#include <algorithm>

#include "biff/WindowRecords.h"
#include "core/SheetLimits.h"
#include "core/ZuraVezException.h"
#include "model/Sheet.h"
#include "model/SheetRecords.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"

namespace zv {

namespace {


// The window is made on first use, so even the const getters below can add view records to a sheet
// that had none. The sheet owns it; callers hold the reference only for the length of one call.
TWindow& WindowOf(TSheet& sheet)
{
    if (!sheet.Window) {
        sheet.Window = std::make_unique<TWindow>();
        // The records a window must have depend on the kind of sheet, so they are filled in before
        // the new window is handed out.
        sheet.Window->EnsureRequiredRecords(sheet.SheetKind());
    }
    return *sheet.Window;
}

} // namespace

TSheetView TXlsFile::GetSheetView() const { return TSheetViewRecords(WindowOf(ActiveSheet())).GetSheetView(); }

void TXlsFile::SetSheetView(const TSheetView& view) { TSheetViewRecords(WindowOf(ActiveSheet())).SetSheetView(view); }

void TXlsFile::SetSheetZoom(int32_t zoom) { TSheetViewRecords(WindowOf(ActiveSheet())).SetZoom(zoom); }

int32_t TXlsFile::GetSheetOptions() const
{
    // Bits outside SheetOptionsMask are dropped here, so a caller cannot see them and
    // SetSheetOptions must keep them itself.
    return TSheetViewRecords(WindowOf(ActiveSheet())).GetOptions() & SheetOptionsMask;
}

void TXlsFile::SetSheetOptions(int32_t options)
{
    TSheetViewRecords v(WindowOf(ActiveSheet()));
    // Bits outside the mask stay as stored and bits inside it come from the caller. If the mask
    // were 0x0F, stored 0x35 and given 0x1A would make 0x30 | 0x0A = 0x3A.
    v.SetOptions((v.GetOptions() & ~SheetOptionsMask) | (options & SheetOptionsMask));
}

int32_t TXlsFile::GetWorkbookWindowOptions() const
{
    CheckLoaded();
    return Workbook().Globals->GetWindowOptions();
}

void TXlsFile::SetWorkbookWindowOptions(int32_t options)
{
    CheckLoaded();
    Workbook().Globals->SetWindowOptions(options);
}

bool TXlsFile::GetShowGridLines() const { return TSheetViewRecords(WindowOf(ActiveSheet())).HasOption(W2ShowGridLines); }
void TXlsFile::SetShowGridLines(bool value) { TSheetViewRecords(WindowOf(ActiveSheet())).SetOption(W2ShowGridLines, value); }
bool TXlsFile::GetShowRowColHeaders() const { return TSheetViewRecords(WindowOf(ActiveSheet())).HasOption(W2ShowHeadings); }
void TXlsFile::SetShowRowColHeaders(bool value) { TSheetViewRecords(WindowOf(ActiveSheet())).SetOption(W2ShowHeadings, value); }
bool TXlsFile::GetShowFormulaText() const { return TSheetViewRecords(WindowOf(ActiveSheet())).HasOption(W2ShowFormulas); }
void TXlsFile::SetShowFormulaText(bool value) { TSheetViewRecords(WindowOf(ActiveSheet())).SetOption(W2ShowFormulas, value); }
bool TXlsFile::GetRightToLeft() const { return (GetSheetOptions() & W2RightToLeft) != 0; }

void TXlsFile::SetRightToLeft(bool value)
{
    const int32_t options = GetSheetOptions();
    // Starts from the current options because SetSheetOptions replaces every bit under the mask;
    // passing the one flag alone would clear the others.
    SetSheetOptions(value ? options | W2RightToLeft : options & ~W2RightToLeft);
}

TExcelColor TXlsFile::GetGridLinesColor() const
{
    const TWindow& window = WindowOf(ActiveSheet());
    if (!window.Window2)
        return TExcelColor::FromBiffIndex(TWindow2Record::AutomaticGridColor);
    return window.Window2->GetGridLinesColor();
}

void TXlsFile::SetGridLinesColor(const TExcelColor& color)
{
    TWindow& window = WindowOf(ActiveSheet());
    // This must come before the colour is set, as the next line uses Window2 without testing it.
    TSheetViewRecords(window).SetOption(W2DefaultGridColor, false);  // makes the WINDOW2 when missing
    window.Window2->SetGridLinesColorIndex(color.GetBiffIndex(this, TExcelColor::AutoDefaultForeground));
}

TExcelColor TXlsFile::GetSheetTabColor() const
{
    const TSheet& sheet = ActiveSheet();
    // A sheet with no such record reports the default colour, the same value that makes
    // SetSheetTabColor remove the record.
    return sheet.SheetExt ? sheet.SheetExt->GetTabColor() : TExcelColor();
}

void TXlsFile::SetSheetTabColor(const TExcelColor& color)
{
    TSheet& sheet = ActiveSheet();
    // The default colour stands for no tab colour and drops the whole record. Any other colour
    // changes the existing record in place, and a new one is made only when there is none.
    if (color == TExcelColor())
        sheet.SheetExt.reset();
    else if (sheet.SheetExt)
        sheet.SheetExt->SetTabColor(color);
    else
        sheet.SheetExt = TSheetExtRecord::CreateFromTabColor(color);
}

bool TXlsFile::GetIsTemplate() const
{
    CheckLoaded();
    return Workbook().GetIsTemplate();
}

void TXlsFile::SetIsTemplate(bool value)
{
    CheckLoaded();
    Workbook().SetIsTemplate(value);
}

bool TXlsFile::GetHideZeroValues() const
{
    // Answers false when there is no active sheet, before ActiveSheet is asked for one.
    if (!HasActiveSheet())
        return false;
    // The stored flag says that zeros are shown, so it is negated here and again in the setter.
    return !TSheetViewRecords(WindowOf(ActiveSheet())).HasOption(W2ShowZeros);
}

void TXlsFile::SetHideZeroValues(bool hide) { TSheetViewRecords(WindowOf(ActiveSheet())).SetOption(W2ShowZeros, !hide); }

int32_t TXlsFile::GetSheetType() const { return ActiveSheet().SheetKind(); }

void TXlsFile::FreezePanes(const TCellAddress& cell)
{
    TSheetViewRecords v(WindowOf(ActiveSheet()));
    // A null address unfreezes the panes and returns before the row and column checks, which are
    // meant for real cells.
    if (cell.IsNull()) {
        v.FreezePanes(0, 0);
        return;
    }
    CheckRow(cell.Row());
    CheckCol(cell.Col());
    // The cell is the first one that still scrolls: row 3, column 2 freezes 2 rows and 1 column,
    // and A1 freezes nothing, like a null address.
    v.FreezePanes(cell.Row() - 1, cell.Col() - 1);
}

TCellAddress TXlsFile::GetFrozenCell() const
{
    int32_t rows, cols;
    TSheetViewRecords(WindowOf(ActiveSheet())).GetFrozenPanes(rows, cols);
    // Turns the counts back into the cell FreezePanes takes: 2 rows and 1 column give row 3,
    // column 2, and zero counts give A1.
    return TCellAddress::Create(rows + 1, cols + 1);
}

void TXlsFile::SplitWindow(int32_t horizontal, int32_t vertical)
{
    TSheetViewRecords(WindowOf(ActiveSheet())).SplitWindow(horizontal, vertical);
}

std::pair<int32_t, int32_t> TXlsFile::GetSplitWindow() const
{
    int32_t horizontal, vertical;
    TSheetViewRecords(WindowOf(ActiveSheet())).GetSplitWindow(horizontal, vertical);
    return {horizontal, vertical};
}

std::vector<TXlsCellRange> TXlsFile::GetSelection() const
{
    TWindow& window = WindowOf(ActiveSheet());
    const int32_t pane = TSheetViewRecords(window).CurrentPane();
    // The selection is kept for each pane, and the current pane's is read. When it is empty, A1 is
    // returned, so callers get at least one range.
    std::vector<TXlsCellRange> ranges = window.Selection.GetSelection(pane);
    if (ranges.empty())
        ranges.push_back(TXlsCellRange::Create(1, 1, 1, 1));
    for (const TXlsCellRange& r : ranges)
        if (!r.Set)
            RaiseZuraVezError(ZvErr::InvalidRange, {u""});
    return ranges;
}

void TXlsFile::SetSelection(const std::vector<TXlsCellRange>& given)
{
    TWindow& window = WindowOf(ActiveSheet());
    std::vector<TXlsCellRange> ranges = given;
    if (ranges.empty())
        ranges.push_back(TXlsCellRange::Create(1, 1, 1, 1));
    // Every range is checked before anything is stored, so a bad one late in the list leaves the
    // old selection as it was.
    for (const TXlsCellRange& r : ranges) {
        if (!r.Set)
            RaiseZuraVezError(ZvErr::InvalidRange, {u""});
        CheckRow(r.Top);
        CheckCol(r.Left);
        CheckRow(r.Bottom);
        CheckCol(r.Right);
    }
    const int32_t pane = TSheetViewRecords(window).CurrentPane();
    window.Selection.SetSelection(pane, ranges, -1, -1, 0);
}

TCellAddress TXlsFile::GetScrollPosition(int32_t pane) const
{
    int32_t row, col;
    // The record counts from 0 and the result from 1, so a stored row 0 comes back as 1.
    TSheetViewRecords(WindowOf(ActiveSheet())).GetScrollPosition(pane, row, col);
    // A file may name a first cell past the sheet's edge: the view stops at
    // the edge.
    return TCellAddress::Create(std::clamp(row, 0, MaxRow()) + 1, std::clamp(col, 0, MaxColumn()) + 1);
}

void TXlsFile::SetScrollPosition(int32_t pane, int32_t row, int32_t col)
{
    TWindow& window = WindowOf(ActiveSheet());
    CheckRow(row);
    CheckCol(col);
    // Stored from 0, so row 1, column 1 becomes 0, 0; GetScrollPosition adds the 1 back.
    TSheetViewRecords(window).SetScrollPosition(pane, row - 1, col - 1);
}

} // namespace zv
