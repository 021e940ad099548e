// The sheet's operations on the sizes, visibility, formats and outline
// levels of its rows and columns: the cell list's ROW records, the column
// runs and the sheet globals' default row height together.
#include <algorithm>

#include "model/Sheet.h"
#include "model/WorkbookGlobals.h"

namespace zv {

namespace {

// Null stands for three cases alike: no cell list, no list for the row, or a list without a ROW
// record. Callers test one pointer and fall back to their default.
const TRowRecord* RowRecordOf(const TCellList* cells, int32_t row)
{
    const TCellAndRowRecordList* list = cells ? cells->GetRowList(row) : nullptr;
    return list ? list->GetRowRecord() : nullptr;
}

// EnsureRowRecord has to run first, because both pointers on the next line are followed without a
// test. The record stays with the cell list; the caller only borrows it.
TRowRecord& EnsureRowRecordOf(TCellList& cells, int32_t row)
{
    cells.EnsureRowRecord(row);
    return *cells.GetRowList(row)->GetRowRecord();
}

} // namespace

// --- Rows ------------------------------------------------------------------------

int32_t TSheet::GetDefaultRowHeight(bool useFont) const
{
    if (!SheetGlobals)
        return TSheetGlobals::DefaultRowHeightWhenAbsent;
    return SheetGlobals->GetDefaultRowHeight(Globals, useFont);
}

// Unlike GetDefaultRowHeight, this reads only the stored default height record and never passes
// the workbook globals or a font choice along.
int32_t TSheet::GetDefRowHeight() const
{
    const TDefaultRowHeightRecord* r = SheetGlobals ? SheetGlobals->DefaultRowHeight.get() : nullptr;
    return r ? r->GetHeight() : TSheetGlobals::DefaultRowHeightWhenAbsent;
}

// The globals and the record are made on demand, so the first height set on a bare sheet is kept.
// An existing record keeps its options, as only the height is written.
void TSheet::SetDefRowHeight(int32_t height)
{
    if (!SheetGlobals)
        SheetGlobals = std::make_unique<TSheetGlobals>();
    if (!SheetGlobals->DefaultRowHeight)
        SheetGlobals->DefaultRowHeight = TDefaultRowHeightRecord::CreateDefault();
    SheetGlobals->DefaultRowHeight->SetHeight(height);
}

int32_t TSheet::GetDefRowHeightFlags() const { return SheetGlobals ? SheetGlobals->GetDefaultRowHeightFlags() : 0; }

void TSheet::SetDefRowHeightFlags(int32_t flags)
{
    if (!SheetGlobals)
        SheetGlobals = std::make_unique<TSheetGlobals>();
    if (!SheetGlobals->DefaultRowHeight)
        SheetGlobals->DefaultRowHeight = TDefaultRowHeightRecord::CreateDefault();
    SheetGlobals->DefaultRowHeight->SetOptions(flags);
}

// A row without a ROW record cannot be hidden, so it has the default height whatever hiddenAsZero
// says.
int32_t TSheet::GetRowHeight(int32_t row, bool hiddenAsZero) const
{
    const TRowRecord* r = RowRecordOf(Cells.get(), row);
    if (!r)
        return GetDefaultRowHeight(false);
    return hiddenAsZero && r->IsHidden() ? 0 : r->GetHeight();
}

// Sums rows first up to but not including last, hidden rows as 0, and multiplies the total by 255.
// A reversed range gives the same sum negated. With first 2, last 5 and 4 stored rows, lo is 2 and
// hi is 3: rows 2 and 3 are walked, and the remaining 5 - 2 - 2 = 1 row counts at the default
// height.
int64_t TSheet::GetRowsHeight255(int32_t first, int32_t last) const
{
    if (first > last)
        return -GetRowsHeight255(last, first);
    // Rows past the last stored one have the default height: counted, not walked.
    const int64_t stored = Cells ? Cells->Count() : 0;
    const int64_t lo = std::max<int64_t>(first, 0);
    const int64_t hi = std::min<int64_t>(int64_t{last} - 1, stored - 1);
    int64_t sum = 0;
    for (int64_t r = lo; r <= hi; ++r)
        sum += GetRowHeight(static_cast<int32_t>(r), true);
    // When the range lies wholly past the stored rows, hi is below lo; walked must then be 0, not
    // negative, or the default rows would be overcounted.
    const int64_t walked = hi >= lo ? hi - lo + 1 : 0;
    sum += (int64_t{last} - first - walked) * GetDefaultRowHeight(false);
    return sum * 255;
}

void TSheet::SetRowHeight(int32_t row, int32_t height)
{
    if (Cells)
        Cells->SetRowHeight(row, height);
}

int32_t TSheet::GetRowOptions(int32_t row) const
{
    const TRowRecord* r = RowRecordOf(Cells.get(), row);
    return r ? r->GetOptionsWord() : 0;
}

void TSheet::SetRowOptions(int32_t row, int32_t flags)
{
    if (Cells)
        Cells->SetRowOptions(row, flags);
}

bool TSheet::IsRowHidden(int32_t row) const
{
    const TRowRecord* r = RowRecordOf(Cells.get(), row);
    return r && r->IsHidden();
}

// The ROW record is made even when hidden is false, so showing a plain row still leaves it with a
// record.
void TSheet::SetRowHidden(int32_t row, bool hidden)
{
    if (Cells)
        EnsureRowRecordOf(*Cells, row).SetHidden(hidden);
}

int32_t TSheet::GetRowFormat(int32_t row) const
{
    const TRowRecord* r = RowRecordOf(Cells.get(), row);
    return r ? r->GetXF() : 0;
}

// A negative xf takes the row's format away: a row without a record has nothing to lose and is
// left alone, cells included, while any other row goes back to XF 0.
void TSheet::SetRowFormat(int32_t row, int32_t xf, bool applyToCells)
{
    if (!Cells)
        return;
    if (xf < 0) {
        if (!RowRecordOf(Cells.get(), row))
            return;
        xf = 0;
    }
    EnsureRowRecordOf(*Cells, row).SetXF(xf);
    if (!applyToCells)
        return;
    // The list cannot be null here, because EnsureRowRecordOf has just made the row's record.
    TCellAndRowRecordList* list = Cells->GetRowList(row);
    // One pass: the cells kept move up over the blanks that go, which are
    // freed where they are met, and the slots left at the end are taken off
    // from the last, so that no removal moves the rest of the row.
    const int32_t count = list->Count();
    // The write position never passes the read position, so no unread cell is overwritten. With
    // five cells of which 1 and 3 are dropped, cells 0, 2 and 4 land in slots 0, 1 and 2, kept
    // ends at 3, and slots 4 and 3 are taken off below.
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        const TCell cell = list->GetCell(i);
        // A blank that only repeats its column's format is not needed.
        if (cell.IsBlank() && GetColFormat(cell.GetCol()) == xf) {
            // BeforeDelete is given the cell while its record still exists, so it has to come
            // before FreeRecord.
            list->BeforeDelete(cell, i);
            cell.FreeRecord();
            continue;
        }
        list->SetCell(kept++, cell.WithXF(xf));
    }
    for (int32_t i = count - 1; i >= kept; --i) {
        // The slot holds a cell moved up or freed: emptied, it is taken off
        // without freeing or uncounting anything.
        list->SetCell(i, TCell{});
        list->Extract(i);
    }
}

int32_t TSheet::GetRowOutlineLevel(int32_t row) const
{
    const TRowRecord* r = RowRecordOf(Cells.get(), row);
    return r ? r->GetOutlineLevel() : 0;
}

// Taking the level off a row that has no record is a no-op; going on would create a record just to
// hold 0. Otherwise the outline gutters are ensured in the globals before the level is stored.
void TSheet::SetRowOutlineLevel(int32_t row, int32_t level)
{
    if (!Cells || (level <= 0 && !RowRecordOf(Cells.get(), row)))
        return;
    if (!SheetGlobals)
        SheetGlobals = std::make_unique<TSheetGlobals>();
    SheetGlobals->EnsureGutsForOutline();
    Cells->SetRowOutlineLevel(row, level);
}

// Applied to one row: level 0 rows are outside the outline and stay as they are, rows below the
// given level are shown, and the rest are hidden. With level 2 and setFlags, a row at level 1 is
// shown and marked collapsed, and rows at levels 2 and 3 are hidden.
void TSheet::CollapseRows(int32_t row, int32_t level, bool setFlags, int32_t mode)
{
    const int32_t current = GetRowOutlineLevel(row);
    if (current == 0)
        return;
    // A level other than 0 can only have come from a ROW record, so Cells is not null here.
    TRowRecord& r = EnsureRowRecordOf(*Cells, row);
    if (current < level) {
        r.SetHidden(false);
        r.SetCollapsed(setFlags && level == current + 1);
        return;
    }
    // For a hidden row, mode 1 sets the collapsed mark and mode 2 clears it; with another mode, or
    // without setFlags, the mark stays as it was.
    if (setFlags && mode == 1)
        r.SetCollapsed(true);
    else if (setFlags && mode == 2)
        r.SetCollapsed(false);
    r.SetHidden(true);
}

// --- Columns ---------------------------------------------------------------------

namespace {

constexpr int32_t kStandardAutoWidth = 2340;

} // namespace

int32_t TSheet::GetColWidth(int32_t col, bool hiddenAsZero) const
{
    const TColInfo* run = ColInfo ? ColInfo->FindColumn(col) : nullptr;
    const int32_t def = ColInfo ? ColInfo->GetDefColWidth() : kStandardAutoWidth;
    if (!run)
        return def;
    if (hiddenAsZero && run->IsHidden())
        return 0;
    // An automatic run of the standard 8 characters follows the sheet's default.
    if (!(run->Options & TColInfo::OptCustomWidth) && run->Width == kStandardAutoWidth)
        return def;
    // A hidden run may store width 0. When the caller did not ask for hidden as zero, that 0 is no
    // usable width, so the default is returned; a visible run of width 0 does return 0.
    if (run->Width != 0 || !run->IsHidden())
        return run->Width;
    return def;
}

void TSheet::SetColWidth(int32_t col, int32_t width)
{
    if (!ColInfo)
        return;
    const TColInfo* run = ColInfo->FindColumn(col);
    if (run && run->Width == width)
        return;
    // The old run's format and options go into the new one-column run, so that changing the width
    // does not lose them.
    const int32_t xf = run ? run->XF : 0;
    const int32_t options = run ? run->Options : 0;
    ColInfo->AddRun(TColInfo::Create(col, col, width, xf, options, false));
}

void TSheet::SetColWidthRange(int32_t first, int32_t last, int32_t width)
{
    if (ColInfo)
        ColInfo->SetColWidth(first, last, width);
}

bool TSheet::IsColHidden(int32_t col) const
{
    const TColInfo* run = ColInfo ? ColInfo->FindColumn(col) : nullptr;
    return run && run->IsHidden();
}

void TSheet::SetColHidden(int32_t col, bool hidden) { SetColHiddenRange(col, col, hidden); }

void TSheet::SetColHiddenRange(int32_t first, int32_t last, bool hidden)
{
    if (ColInfo)
        ColInfo->SetColHidden(first, last, hidden);
}

// A column without a run gives -1, where GetRowFormat gives 0. SetRowFormat relies on this: its xf
// is at least 0 by then, so a blank in a column without a run is kept.
int32_t TSheet::GetColFormat(int32_t col) const
{
    const TColInfo* run = ColInfo ? ColInfo->FindColumn(col) : nullptr;
    return run ? run->XF : -1;
}

// The range version takes applyToCells before xf. Both convert to each other silently, so swapped
// arguments would still compile.
void TSheet::SetColFormat(int32_t col, int32_t xf, bool applyToCells) { SetColFormatRange(col, col, applyToCells, xf); }

void TSheet::SetColFormatRange(int32_t first, int32_t last, bool applyToCells, int32_t xf)
{
    if (!ColInfo)
        return;
    ColInfo->SetColFormat(first, last, xf);
    if (!applyToCells || !Cells)
        return;
    // The column runs receive a negative xf as it is, but the cells get XF 0 in its place.
    const int32_t cellXF = std::max(xf, 0);
    for (int32_t r = 0; r < Cells->Count(); ++r) {
        TCellAndRowRecordList* list = Cells->GetRowList(r);
        if (!list)
            continue;
        int32_t i;
        // The loop needs i to be the place where column first stands or would stand, whether or
        // not a cell is there, and the cells to be in column order, since it stops at the first
        // one past last.
        list->Find(first, i);
        for (; i < list->Count() && list->GetCell(i).GetCol() <= last; ++i)
            list->SetXF(i, cellXF);
    }
}

int32_t TSheet::GetColOptions(int32_t col) const { return ColInfo ? ColInfo->GetColOptions(col) : 0; }

void TSheet::SetColOptions(int32_t col, int32_t options)
{
    if (ColInfo)
        ColInfo->SetColOptions(col, options);
}

bool TSheet::HasColInfo(int32_t col) const { return ColInfo && ColInfo->HasColInfo(col); }

// The level is kept from bit 8 up: 0x0300 in the options word comes back as level 3.
int32_t TSheet::GetColOutlineLevel(int32_t col) const
{
    return (GetColOptions(col) & TColInfo::OptOutlineMask) >> 8;
}

void TSheet::SetColOutlineLevel(int32_t first, int32_t last, int32_t level)
{
    if (!ColInfo)
        return;
    if (!SheetGlobals)
        SheetGlobals = std::make_unique<TSheetGlobals>();
    SheetGlobals->EnsureGutsForOutline();
    ColInfo->SetColOutlineLevel(first, last, level);
}

// Follows the same rules as CollapseRows, but on the column's options word. With level 2 and
// setFlags, a column at level 1 loses the hidden bit and gains the collapsed one, and a column at
// level 2 becomes hidden.
void TSheet::CollapseCol(int32_t col, int32_t level, bool setFlags, int32_t mode)
{
    const int32_t current = GetColOutlineLevel(col);
    if (current == 0)
        return;
    const int32_t before = GetColOptions(col);
    int32_t options = before;
    if (current < level) {
        options &= ~(TColInfo::OptHidden | TColInfo::OptCollapsed);
        if (setFlags && level == current + 1)
            options |= TColInfo::OptCollapsed;
    } else {
        if (setFlags && mode == 1)
            options |= TColInfo::OptCollapsed;
        else if (setFlags && mode == 2)
            options &= ~TColInfo::OptCollapsed;
        options |= TColInfo::OptHidden;
    }
    // The word is written only when a bit changed, so a column already in the wanted state keeps
    // its run untouched.
    if (options != before)
        SetColOptions(col, options);
}

} // namespace zv
