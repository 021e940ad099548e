/*
 * Keeps records by row and column in two levels: a row list holds entries sorted by column and
 * owns their records, slots own the row lists, and the sheet-level class copies, deletes and moves
 * ranges of cells across them. Entries that change rows are extracted from one list and stored in
 * another, so ownership of a record goes with its entry. Descendants follow changes through
 * BeforeDelete and AfterInsert; freeing a row list calls neither, so code that drops rows
 * announces their entries beforehand where that matters. The slots also note the lowest index an
 * edit touched, which bounds what may still be kept about the rows above it.
 */
#include "model/RowColLists.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/ZuraVezException.h"
#include "model/SheetLimits.h"

namespace zv {

TBaseRowColRecordList::TBaseRowColRecordList(int32_t capacity)
{
    if (capacity > 0)
        items_.SetCapacity(capacity);
}

TBaseRowColRecordList::~TBaseRowColRecordList()
{
    // BeforeDelete is not called here: in a base destructor a virtual call reaches the base
    // version, because the descendant's part is already gone. Whoever needs the announcements must
    // make them before freeing the list.
    for (const TCell& c : items_)
        c.FreeRecord();
}

int64_t TBaseRowColRecordList::TotalSize() const
{
    int64_t size = 0;
    for (const TCell& c : items_)
        size += c.TotalSize();
    return size;
}

int64_t TBaseRowColRecordList::TotalSizeNoHeaders() const
{
    int64_t size = 0;
    for (const TCell& c : items_)
        size += c.TotalSizeNoHeaders();
    return size;
}

int64_t TBaseRowColRecordList::TotalRangeSize(int32_t firstCol, int32_t lastCol) const
{
    int64_t size = 0;
    for (const TCell& c : items_)
        if (c.GetCol() >= firstCol && c.GetCol() <= lastCol)
            size += c.TotalSize();
    return size;
}

void TBaseRowColRecordList::CopyFrom(const TBaseRowColRecordList* other, TSheetInfo* info)
{
    if (!other)
        return;
    // Appending to the list while walking it would change the very entries being walked, so a copy
    // onto itself is refused.
    if (other == this)
        RaiseXlsAdapterError(XlsErr::InternalError);
    items_.SetCapacity(Count() + other->Count());
    // Copies go to the end without a search. The row stays sorted only if it was empty or the
    // other list's columns all lie right of its own.
    for (const TCell& c : other->items_) {
        TCell copy = c.CopyTo(info);
        int32_t index = items_.Add(copy);
        AfterInsert(copy, index);
    }
}

// Columns are unique and start at 0, so an entry's index never exceeds its column and the probe
// can start there. With columns 0, 10, 20 and col 10, the probe is clamped to index 2 and reads
// 20; hi becomes 1 and pos becomes 2 - 10 = -8, clamped to 0. That reads 0, lo becomes 1, and pos
// 10 is clamped to 1, a hit.
bool TBaseRowColRecordList::Find(int32_t col, int32_t& index) const
{
    const TCell* items = items_.Data();
    int64_t pos = col;
    int64_t lo = 0;
    int64_t hi = items_.Count() - 1;
    for (;;) {
        if (pos > hi)
            pos = hi;
        if (pos < lo)
            pos = lo;
        // When the window is empty lo is hi + 1, and the two clamps above leave pos at lo. That is
        // the insertion index: 0 for an empty row, Count for a column past the last one.
        if (lo > hi) {
            index = static_cast<int32_t>(pos);
            return false;
        }
        int32_t c = items[pos].GetCol();
        if (c == col) {
            index = static_cast<int32_t>(pos);
            return true;
        }
        // Jump by the difference of columns: in a sparse row each probe
        // lands near the column, and the window shrinks every time.
        if (col < c)
            hi = pos - 1;
        else
            lo = pos + 1;
        pos += static_cast<int64_t>(col) - c;
    }
}

void TBaseRowColRecordList::AddOrReplace(const TCell& entry)
{
    int32_t index;
    if (Find(entry.GetCol(), index))
        Replace(index, entry);
    else
        Insert(index, entry);
}

// The first pass counts the columns new to the row, so that it grows once; the second fills from
// the back. With columns 2, 5, 9 and entries 5, 7, one column is new and the count goes from 3 to
// 4: 9 moves to index 3, 7 lands at 2, the new 5 takes index 1, and 2 stays where it is.
void TBaseRowColRecordList::MergeLater(std::span<const TCell> entries)
{
    const auto count = static_cast<int32_t>(entries.size());
    if (count == 0)
        return;
    const int32_t had = items_.Count();
    std::vector<std::pair<TCell, int32_t>> replaced;  // with its index before the merge
    std::vector<int32_t> placed;
    {
        // Room first: a failure leaves the row as it was.
        TCellsClaim claim(entries);
        int32_t added = 0, at = 0;
        for (const TCell& e : entries) {
            while (at < had && items_[at].GetCol() < e.GetCol())
                ++at;
            if (at < had && items_[at].GetCol() == e.GetCol())
                ++at;
            else
                ++added;
        }
        // Columns are unique on both sides, so the row stays within the
        // sheet's columns.
        replaced.reserve(static_cast<size_t>(count - added));
        placed.resize(entries.size());
        items_.SetCount(had + added);
        // The row owns the entries from here on. Both vectors already have their room, so the fill
        // below cannot stop halfway on an allocation.
        claim.Taken();
    }
    // From the back: each entry moves once.
    int32_t from = had - 1, to = items_.Count() - 1;
    for (int32_t next = count - 1; next >= 0; --next) {
        const TCell& e = entries[static_cast<size_t>(next)];
        // The distance from `from` to `to` is the number of new columns still to be placed, so a
        // write at `to` cannot hit an entry that has yet to move. This relies on both sides being
        // sorted with unique columns.
        while (from >= 0 && items_[from].GetCol() > e.GetCol())
            items_[to--] = items_[from--];
        if (from >= 0 && items_[from].GetCol() == e.GetCol()) {
            replaced.emplace_back(items_[from], from);
            --from;
        }
        placed[static_cast<size_t>(next)] = to;
        items_[to--] = e;
    }
    // Released once every entry is in place: an entry may share a record
    // with the one it replaced.
    struct TFree {
        const std::vector<std::pair<TCell, int32_t>>& Cells;
        ~TFree()
        {
            for (const auto& c : Cells)
                c.first.FreeRecord();
        }
    } freeReplaced{replaced};
    // The hooks run once the merged row is complete: the replaced entries first, with their
    // indexes from before the merge, then the new ones with their final indexes. A hook should go
    // by the entry it is given, since the old index may now hold another one.
    for (const auto& [old, index] : replaced)
        BeforeDelete(old, index);
    for (int32_t i = 0; i < count; ++i)
        AfterInsert(entries[static_cast<size_t>(i)], placed[static_cast<size_t>(i)]);
}

void TBaseRowColRecordList::Insert(int32_t index, const TCell& entry)
{
    // Until Taken is called the claim releases the entry's record on an error. Taken has to follow
    // the successful insertion and precede the hook, or an error raised in the hook would free a
    // record the row already holds.
    TCellClaim claim(entry);
    if (index < 0 || index > items_.Count())
        RaiseIndexOutOfBounds();
    items_.Insert(index, entry);
    claim.Taken();
    AfterInsert(entry, index);
}

void TBaseRowColRecordList::Replace(int32_t index, const TCell& entry)
{
    TCellClaim claim(entry);
    if (index < 0 || index >= items_.Count())
        RaiseIndexOutOfBounds();
    claim.Taken();
    TCell old = items_[index];
    BeforeDelete(old, index);
    items_[index] = entry;
    // Released after the new entry is in place: the two may share a record.
    old.FreeRecord();
    AfterInsert(entry, index);
}

void TBaseRowColRecordList::Delete(int32_t index)
{
    // Get checks the index before anything changes. The hook then sees the entry still in its
    // place with a live record, which is released last.
    TCell old = items_.Get(index);
    BeforeDelete(old, index);
    items_.Delete(index);
    old.FreeRecord();
}

void TBaseRowColRecordList::DeleteColumns(int64_t first, int64_t last)
{
    if (first > last)
        return;
    // The entries are sorted by column: the deleted ones are one run, found
    // by search, and the shorter side closes it.
    const auto below = [](const TCell& c, int64_t col) { return c.GetCol() < col; };
    // Searching for last + 1 makes `to` one past the run: columns 1, 4, 6, 9 with first 4 and last
    // 6 give from 1 and to 3, so two entries go. The 64-bit bounds let callers pass a last far
    // beyond the sheet.
    const int32_t from = static_cast<int32_t>(std::lower_bound(items_.begin(), items_.end(), first, below) - items_.begin());
    const int32_t to = static_cast<int32_t>(std::lower_bound(items_.begin() + from, items_.end(), last + 1, below) -
                                            items_.begin());
    if (from == to)
        return;
    // Announced last first, as one Delete after the other did.
    for (int32_t j = to - 1; j >= from; --j)
        BeforeDelete(items_[j], j);
    for (int32_t j = from; j < to; ++j)
        items_[j].FreeRecord();
    items_.DeleteRange(from, to - from);
}

TCell TBaseRowColRecordList::Extract(int32_t index)
{
    TCell old = items_.Get(index);
    BeforeDelete(old, index);
    items_.Delete(index);
    return old;
}

void TBaseRowColRecordList::ClearAll()
{
    // All entries are announced before any record is released, so a hook can still read the
    // others. ReleaseAll leaves entries with freed records behind; Clear must follow, or the
    // destructor would free them a second time.
    for (int32_t i = items_.Count() - 1; i >= 0; --i)
        BeforeDelete(items_[i], i);
    ReleaseAll();
    Clear();
}

void TBaseRowColRecordList::ReleaseAll()
{
    for (int32_t i = items_.Count() - 1; i >= 0; --i)
        items_[i].FreeRecord();
}

void TBaseRowColRecordList::ShiftColumnsForInsert(int32_t firstCol, int32_t delta)
{
    // Columns rise with the index, so the walk can stop at the first entry left of firstCol. With
    // a positive delta the last entry gets the highest column, so a row that does not fit raises
    // before any of its entries changes. With a negative delta the columns being closed must have
    // been emptied first, or two entries could end up with the same column.
    for (int32_t i = items_.Count() - 1; i >= 0 && items_[i].GetCol() >= firstCol; --i) {
        int64_t col = static_cast<int64_t>(items_[i].GetCol()) + delta;
        if (col < 0 || col > MaxColumn())
            RaiseXlsAdapterError(XlsErr::TooManyColumns, {col + 1, static_cast<int64_t>(MaxColumn()) + 1});
        items_[i] = items_[i].WithCol(static_cast<int32_t>(col));
    }
}

// ---------------------------------------------------------------------------

void TRowSlots::Add(std::unique_ptr<TBaseRowColRecordList> row)
{
    // The mark is lowered before the slots change. If growing them then fails, the mark is merely
    // lower than needed and no move goes unnoticed.
    NoteArrival(row.get(), slots_.Count());
    slots_.Add(row.get());
    row.release();
}

void TRowSlots::Insert(int32_t index, std::unique_ptr<TBaseRowColRecordList> row)
{
    NoteMoveAt(index);
    NoteArrival(row.get(), index);
    slots_.Insert(index, row.get());
    row.release();
}

void TRowSlots::Put(int32_t index, std::unique_ptr<TBaseRowColRecordList> row)
{
    // `old` owns the present list as soon as Get has checked the index, and frees it on return,
    // when the slot already holds the new one. The old entries are not announced here.
    std::unique_ptr<TBaseRowColRecordList> old(slots_.Get(index));
    NoteMoveAt(index);
    NoteArrival(row.get(), index);
    slots_[index] = row.release();
}

std::unique_ptr<TBaseRowColRecordList> TRowSlots::Take(int32_t index)
{
    std::unique_ptr<TBaseRowColRecordList> row(slots_.Get(index));
    NoteMoveAt(index);
    slots_[index] = nullptr;
    return row;
}

void TRowSlots::Delete(int32_t index)
{
    std::unique_ptr<TBaseRowColRecordList> old(slots_.Get(index));
    NoteMoveAt(index);
    slots_.Delete(index);
}

void TRowSlots::DeleteRange(int32_t index, int32_t count)
{
    if (count <= 0)
        return;
    // With index known not to be negative, Count - index cannot overflow, while index + count
    // could for a large count.
    if (index < 0 || count > slots_.Count() - index)
        RaiseIndexOutOfBounds();
    NoteMoveAt(index);
    // Put sets each slot to nil as its list goes, so no slot points to a freed list while the
    // remaining ones are destroyed.
    for (int32_t i = index + count - 1; i >= index; --i)
        Put(i, nullptr);
    slots_.DeleteRange(index, count);
}

void TRowSlots::Grow(int32_t count)
{
    if (count > slots_.Count())
        slots_.SetCount(count);
}

void TRowSlots::Clear()
{
    NoteMoveAt(-1);
    for (int32_t i = slots_.Count() - 1; i >= 0; --i)
        Put(i, nullptr);
    slots_.Clear();
}

// ---------------------------------------------------------------------------

TBaseRowColList::TBaseRowColList() : rows_(4) {}

TBaseRowColList::~TBaseRowColList() = default;

void TBaseRowColList::Clear() { rows_.Clear(); }

int64_t TBaseRowColList::TotalSize() const
{
    int64_t size = 0;
    for (const TBaseRowColRecordList* r : rows_)
        if (r)
            size += r->TotalSize();
    return size;
}

int64_t TBaseRowColList::TotalSizeNoHeaders() const
{
    int64_t size = 0;
    for (const TBaseRowColRecordList* r : rows_)
        if (r)
            size += r->TotalSizeNoHeaders();
    return size;
}

void TBaseRowColList::ReserveRows(int32_t n)
{
    if (n <= rows_.Capacity())
        return;
    // From the initial capacity of 4, asking for 5 rows gives max(5, 4 + 2) = 6, and asking for 7
    // then gives max(7, 6 + 3) = 9. The sum is 64-bit, so a very large capacity is capped instead
    // of wrapping.
    int64_t grown = static_cast<int64_t>(rows_.Capacity()) + rows_.Capacity() / 2;
    rows_.SetCapacity(static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(n, grown), INT32_MAX)));
}

void TBaseRowColList::AddRowList(std::unique_ptr<TBaseRowColRecordList> row)
{
    ReserveRows(rows_.Count() + 1);
    rows_.Add(std::move(row));
}

void TBaseRowColList::InsertRowList(int32_t index, std::unique_ptr<TBaseRowColRecordList> row)
{
    if (index < 0 || index > rows_.Count())
        RaiseIndexOutOfBounds();
    // Checked first: a refused insert leaves the rows as they were.
    if (rows_.Count() > MaxRow())
        RaiseXlsAdapterError(XlsErr::TooManyRows, {static_cast<int64_t>(rows_.Count()) + 1, MaxRow() + 1});
    ReserveRows(rows_.Count() + 1);
    rows_.Insert(index, std::move(row));
}

std::unique_ptr<TBaseRowColRecordList> TBaseRowColList::ExtractRowList(int32_t index)
{
    return rows_.Take(index);
}

void TBaseRowColList::PutRowList(std::unique_ptr<TBaseRowColRecordList> row, int32_t index)
{
    if (index < 0)
        RaiseIndexOutOfBounds();
    // Storing row 7 in a list of 3 grows it to 8 slots, with 3 to 6 left nil.
    if (index >= rows_.Count()) {
        ReserveRows(index + 1);
        rows_.Grow(index + 1);  // rows in between stay nil
    }
    rows_.Put(index, std::move(row));
}

void TBaseRowColList::DeleteRow(int32_t row)
{
    // The entries are announced here because removing the slot frees the list through its
    // destructor, which stays silent. A nil row has nothing to announce, but its slot still goes.
    TBaseRowColRecordList* r = rows_.Get(row);
    if (r)
        for (int32_t i = r->Count() - 1; i >= 0; --i)
            r->BeforeDelete(r->GetCell(i), i);
    rows_.Delete(row);
}

int32_t TBaseRowColList::RowCapacityHint(int32_t row) const
{
    // A row equal to Count is accepted, as when appending, since just the slot above it is read.
    if (row < 1 || row > rows_.Count())
        return 0;
    const TBaseRowColRecordList* above = rows_[row - 1];
    return above ? above->Count() : 0;
}

int32_t TBaseRowColList::RowCellCount(int32_t row) const
{
    if (row < 0 || row >= rows_.Count() || !rows_[row])
        return 0;
    return rows_[row]->Count();
}

void TBaseRowColList::CopyFrom(const TBaseRowColList* other, TSheetInfo* info)
{
    if (!other)
        return;
    if (other == this)
        RaiseXlsAdapterError(XlsErr::InternalError);
    // Row r of the other list lands at this list's old Count + r, so row numbers are kept only
    // when this list was empty. Nil rows are appended too; otherwise the rows after them would
    // move up.
    for (const TBaseRowColRecordList* r : other->rows_) {
        if (!r) {
            rows_.Add(nullptr);
            continue;
        }
        std::unique_ptr<TBaseRowColRecordList> copy = CreateRowList(r->Capacity());
        copy->CopyFrom(r, info);
        AddRowList(std::move(copy));
    }
}

void TBaseRowColList::MoveAllRowsFrom(TBaseRowColList* other)
{
    if (!other || other == this)
        return;
    ReserveRows(rows_.Count() + other->rows_.Count());
    // Taking a list leaves its slot nil, so the other list keeps its Count and has nothing left to
    // free.
    for (int32_t i = 0; i < other->rows_.Count(); ++i)
        rows_.Add(other->rows_.Take(i));
}

} // namespace zv

// ---------------------------------------------------------------------------
// Structural edits.

namespace zv {

bool TCellRect::SpansAllColumns() const { return Left <= 0 && Right >= MaxColumn(); }
bool TCellRect::SpansAllRows() const { return Top <= 0 && Bottom >= MaxRow(); }

namespace {

// The copy of an entry for a new place, unless the copy mode skips it.
bool CopyEntry(const TCell& source, int32_t copyMode, TSheetInfo* info, int32_t newCol, int32_t rowOffset,
               int32_t colOffset, TCell& copy)
{
    // On false `copy` is left untouched, so callers store it only after true.
    if ((copyMode == CopyModeReferencesOnly || copyMode == CopyModeReferencesOnlyToo) && !source.NeedsArrangeOnCopy())
        return false;
    if (copyMode == CopyModeBlanksForValues && !source.GetRecord()) {
        copy = TCell::CreateBlank(newCol, source.GetXF());
        return true;
    }
    copy = source.CopyToCol(info, newCol);
    if (TBaseRowColRecord* r = copy.GetRecord())
        r->ArrangeCopy(rowOffset, colOffset);
    return true;
}

void CheckColumn(int64_t col)
{
    if (col < 0 || col > MaxColumn())
        RaiseXlsAdapterError(XlsErr::TooManyColumns, {col + 1, static_cast<int64_t>(MaxColumn()) + 1});
}

void CheckRowIndex(int64_t row)
{
    if (row < 0 || row > MaxRow())
        RaiseXlsAdapterError(XlsErr::TooManyRows, {row + 1, static_cast<int64_t>(MaxRow()) + 1});
}

// Deletes the entries of a row whose column lies in first..last.
void DeleteColumns(TBaseRowColRecordList* row, int64_t first, int64_t last)
{
    if (row)
        row->DeleteColumns(first, last);
}

// Moves the entries of `from` whose column lies in first..last into `to`,
// shifted by colOffset. An entry whose place in `to` is taken is deleted.
void MoveEntries(TBaseRowColRecordList* from, TBaseRowColRecordList* to, int32_t first, int32_t last,
                 int32_t colOffset, bool inside, bool adapt, int32_t rowOffset)
{
    // `inside` chooses the side: true moves the entries within first..last, false those outside
    // it. Walking from the end keeps the indexes still to be visited valid while Extract closes
    // gaps. Each entry is announced as removed by Extract and as added by Insert, so hooks see the
    // change of row.
    for (int32_t j = from->Count() - 1; j >= 0; --j) {
        int32_t col = from->GetCell(j).GetCol();
        if ((col >= first && col <= last) != inside)
            continue;
        TCell moved = from->Extract(j);
        int32_t newCol = col + colOffset;
        int32_t at;
        if (to->Find(newCol, at)) {
            moved.FreeRecord();
            continue;
        }
        moved = moved.WithCol(newCol);
        to->Insert(at, moved);
        if (adapt && moved.NeedsArrangeOnCopy())
            moved.GetRecord()->ArrangeCopy(rowOffset, colOffset);
    }
}

} // namespace

TBaseRowColRecordList* TBaseRowColList::EnsureRow(int32_t row)
{
    // The returned pointer only observes; the slot owns the list. It has to be read from `created`
    // before the move, which empties it.
    if (row < rows_.Count() && rows_[row])
        return rows_[row];
    std::unique_ptr<TBaseRowColRecordList> created = CreateRowList(RowCapacityHint(row));
    TBaseRowColRecordList* r = created.get();
    PutRowList(std::move(created), row);
    return r;
}

void TBaseRowColList::TrimEmptyRows()
{
    // HasRecords is virtual, so a descendant can keep a row that has no entries. Empty rows
    // between used ones stay, as removing them would renumber the rows below.
    while (rows_.Count() > 0) {
        int32_t last = rows_.Count() - 1;
        if (rows_[last] && rows_[last]->HasRecords())
            break;
        rows_.Delete(last);
    }
}

int64_t TBaseRowColList::TotalRangeSize(const TCellRect& range) const
{
    int64_t size = 0;
    for (int32_t r = std::max(range.Top, 0); r <= range.Bottom && r < rows_.Count(); ++r)
        if (rows_[r])
            size += rows_[r]->TotalRangeSize(range.Left, range.Right);
    return size;
}

void TBaseRowColList::ArrangeInsertRange(const TCellRect& range, int32_t /*rowCount*/, TSheetInfo* /*info*/,
                                         int32_t colCount)
{
    if (colCount == 0)
        return;
    int64_t delta = static_cast<int64_t>(colCount) * range.ColCount();
    // For a Left within the sheet, a shift wider than the sheet puts Left + delta outside it, so
    // CheckColumn raises. This also guarantees that the cast to 32 bits below loses nothing.
    if (delta > MaxColumn() + 1 || delta < -(MaxColumn() + 1))
        CheckColumn(range.Left + delta);
    for (int32_t r = std::max(range.Top, 0); r <= range.Bottom && r < rows_.Count(); ++r)
        if (rows_[r])
            rows_[r]->ShiftColumnsForInsert(range.Left, static_cast<int32_t>(delta));
}

void TBaseRowColList::InsertAndCopyRange(const TCellRect& range, int32_t destRow, int32_t destCol, int32_t rowCopies,
                                         int32_t colCopies, int32_t copyMode, TSheetInfo* info)
{
    const int32_t rows = range.RowCount();
    const int32_t cols = range.ColCount();
    if (rows <= 0 || cols <= 0 || rowCopies < 0 || colCopies < 0)
        return;
    CheckRowIndex(destRow);
    CheckColumn(destCol);
    // Opens the gap in the range's own rows. Columns 2..3 copied twice to column 5 shift by 4: the
    // entry at 5 goes to 9, and 5 to 8 are free for the copies.
    if (colCopies > 0)
        ArrangeInsertRange(TCellRect{range.Top, destCol, range.Bottom, destCol + cols - 1}, 0, info, colCopies);

    if (rowCopies > 0) {
        const int64_t inserted = static_cast<int64_t>(rowCopies) * rows;
        CheckRowIndex(destRow + inserted - 1);
        // The copies are made first: inserting rows moves the source rows.
        std::vector<std::unique_ptr<TBaseRowColRecordList>> copies;
        copies.reserve(static_cast<size_t>(inserted));
        for (int32_t k = 0; k < rowCopies; ++k) {
            for (int32_t r = range.Top; r <= range.Bottom; ++r) {
                const TBaseRowColRecordList* src = r >= 0 && r < rows_.Count() ? rows_[r] : nullptr;
                std::unique_ptr<TBaseRowColRecordList> copy = CreateRowList(src ? src->Count() : 0);
                if (src && copyMode != CopyModeNoRowRecords)
                    copy->CopyRowRecordFrom(src, info, range.SpansAllColumns());
                // With source rows 2..3 and destRow 10, the second copy (k = 1) of row 3 goes to
                // 10 + 2 + 1 = 13. Its records are then arranged by a row offset of 13 - 3 = 10.
                int32_t target = destRow + k * rows + (r - range.Top);
                if (src) {
                    for (const TCell& e : *src) {
                        if (!range.HasCol(e.GetCol()))
                            continue;
                        int32_t newCol = e.GetCol() + destCol - range.Left;
                        CheckColumn(newCol);
                        TCell c;
                        if (CopyEntry(e, copyMode, info, newCol, target - r, destCol - range.Left, c)) {
                            // Source entries come in column order and all shift by the same
                            // amount, so appending keeps the copy sorted without a search. Add
                            // does not notify, hence the explicit AfterInsert.
                            int32_t index = copy->Add(c);
                            copy->AfterInsert(c, index);
                        }
                    }
                }
                copies.push_back(std::move(copy));
            }
        }
        if (destRow < rows_.Count()) {
            // Inside the list every copy goes in as a new row: one move
            // opens them all. Checked first: a refused insert changes nothing.
            if (rows_.Count() + inserted - 1 > MaxRow())
                RaiseXlsAdapterError(XlsErr::TooManyRows, {int64_t{MaxRow()} + 2, MaxRow() + 1});
            ReserveRows(static_cast<int32_t>(rows_.Count() + inserted));
            rows_.InsertNil(destRow, static_cast<int32_t>(inserted));
            for (size_t i = 0; i < copies.size(); ++i)
                rows_.Put(destRow + static_cast<int32_t>(i), std::move(copies[i]));
            copies.clear();
        }
        for (size_t i = 0; i < copies.size(); ++i) {
            int32_t target = destRow + static_cast<int32_t>(i);
            // This loop has work only when destRow is at or past the end of the list. Empty copies
            // there are dropped, and a later one that holds something first grows the list up to
            // its row. With 3 rows and destRow 5, an empty first copy is skipped and the second
            // grows the list to 6 slots and goes in at 6.
            if (target >= rows_.Count()) {
                if (!copies[i]->HasRecords())
                    continue;  // nothing to keep beyond the list
                ReserveRows(target);
                rows_.Grow(target);
            }
            InsertRowList(target, std::move(copies[i]));
        }
        // Copies of a band went in as whole rows: what lies outside the
        // band, and the ROW records, go back to their rows.
        if (!range.SpansAllColumns()) {
            // With destRow 5 and 2 rows inserted, old row 5 now sits at 7 and gives its outside
            // cells back to 5, 8 gives to 6, and 9 to 7. Going downwards matters: row 7 has handed
            // over its own outside cells before those of 9 arrive, so none collide.
            const int32_t first = static_cast<int32_t>(destRow + inserted);
            const int32_t shift = static_cast<int32_t>(inserted);
            for (int32_t r = first; r < rows_.Count(); ++r) {
                TBaseRowColRecordList* src = rows_[r];
                if (!src)
                    continue;
                TBaseRowColRecordList* dst = EnsureRow(r - shift);
                dst->MoveRowRecordFrom(src);
                MoveEntries(src, dst, destCol, destCol + cols - 1, 0, false, false, 0);
            }
            TrimEmptyRows();
        }
    }

    // Copying columns 2..3 once to column 3 first moved everything from 3 on by 2. Column 2 is
    // then read in place and copied to 3, while the original column 3 is read at 5 and copied to
    // 4.
    for (int32_t k = 0; k < colCopies; ++k) {
        for (int32_t c = range.Left; c <= range.Right; ++c) {
            // Columns at and right of the insertion point moved in the first step.
            int64_t srcCol = c >= destCol ? c + static_cast<int64_t>(colCopies) * cols : c;
            int64_t newCol = static_cast<int64_t>(destCol) + static_cast<int64_t>(k) * cols + (c - range.Left);
            CheckColumn(newCol);
            for (int32_t r = std::max(range.Top, 0); r <= range.Bottom && r < rows_.Count(); ++r) {
                TBaseRowColRecordList* row = rows_[r];
                int32_t at;
                if (!row || srcCol > MaxColumn() || !row->Find(static_cast<int32_t>(srcCol), at))
                    continue;
                TCell copy;
                if (CopyEntry(row->GetCell(at), copyMode, info, static_cast<int32_t>(newCol), 0,
                              static_cast<int32_t>(newCol - c), copy))
                    row->AddOrReplace(copy);
            }
        }
    }
}

void TBaseRowColList::DeleteRange(const TCellRect& range, int32_t rowCount, TSheetInfo* info, int32_t colCount)
{
    const int32_t rows = range.RowCount();
    const int32_t cols = range.ColCount();
    if (rows <= 0 || cols <= 0)
        return;
    int64_t height = 0;
    if (rowCount > 0) {
        height = static_cast<int64_t>(rowCount) * rows;
        // The band may reach past the stored rows, so it is cut at the last one. A bottom above
        // range.Top means there is nothing stored to delete.
        int64_t bottom = std::min<int64_t>(range.Top + height - 1, rows_.Count() - 1);
        if (range.SpansAllColumns()) {
            if (bottom >= range.Top) {
                const int32_t count = static_cast<int32_t>(bottom - range.Top + 1);
                BeforeDeleteRows(range.Top, count);
                // Each row's entries are announced from the last row up, as
                // DeleteRow does; the slots then go in one move.
                for (int64_t r = bottom; r >= range.Top; --r)
                    if (TBaseRowColRecordList* row = rows_[static_cast<int32_t>(r)])
                        for (int32_t i = row->Count() - 1; i >= 0; --i)
                            row->BeforeDelete(row->GetCell(i), i);
                rows_.DeleteRange(range.Top, count);
            }
        } else {
            for (int64_t r = range.Top; r <= bottom; ++r)
                DeleteColumns(rows_[static_cast<int32_t>(r)], range.Left, range.Right);
        }
    }
    if (colCount > 0) {
        // Columns 2..3 with colCount 2 delete 2 to 2 + 4 - 1 = 5. The shift below then brings
        // column 6 to 2, so this deletion must come first to leave room.
        int64_t last = range.Left + static_cast<int64_t>(colCount) * cols - 1;
        for (int32_t r = std::max(range.Top, 0); r <= range.Bottom && r < rows_.Count(); ++r)
            DeleteColumns(rows_[r], range.Left, last);
    }
    ArrangeInsertRange(range, -rowCount, info, -colCount);

    // A band of rows went: the cells below it inside the band move up.
    if (height > 0 && !range.SpansAllColumns()) {
        // With a band at row 2 and height 2, row 4 moves to 2, 5 to 3 and 6 to 4. Going downwards,
        // each destination has been emptied by the deletion or by its own move, so MoveEntries
        // finds its place free.
        for (int64_t r = range.Top + height; r < rows_.Count(); ++r) {
            TBaseRowColRecordList* src = rows_[static_cast<int32_t>(r)];
            if (!src)
                continue;
            TBaseRowColRecordList* dst = EnsureRow(static_cast<int32_t>(r - height));
            MoveEntries(src, dst, range.Left, range.Right, 0, true, false, 0);
        }
        TrimEmptyRows();
    }
}

void TBaseRowColList::MoveRange(const TCellRect& range, int32_t destRow, int32_t destCol, bool arrange)
{
    const int32_t rows = range.RowCount();
    const int32_t cols = range.ColCount();
    if (rows <= 0 || cols <= 0)
        return;
    CheckRowIndex(destRow);
    CheckRowIndex(static_cast<int64_t>(destRow) + rows - 1);
    CheckColumn(destCol);
    CheckColumn(static_cast<int64_t>(destCol) + cols - 1);
    const int32_t dRow = destRow - range.Top;
    const int32_t dCol = destCol - range.Left;
    if (dRow == 0 && dCol == 0)
        return;
    // Whole rows can travel as lists, without touching single entries. A change of column rules
    // this out, because each entry then needs a new column.
    const bool wholeRows = range.SpansAllColumns() && dCol == 0;
    // Rows go from the end nearest the destination, so nothing is
    // overwritten before it has moved.
    const int32_t step = dRow > 0 ? -1 : 1;
    const int32_t from = dRow > 0 ? range.Bottom : range.Top;
    const int32_t to = dRow > 0 ? range.Top - 1 : range.Bottom + 1;
    for (int32_t r = from; r != to; r += step) {
        const int32_t t = r + dRow;
        TBaseRowColRecordList* src = r >= 0 && r < rows_.Count() ? rows_[r] : nullptr;
        if (wholeRows) {
            std::unique_ptr<TBaseRowColRecordList> moved = src ? ExtractRowList(r) : nullptr;
            // Entries at the destination are announced and released here, since Put would free the
            // list silently. Rows of the range that lay there have already left, thanks to the
            // order of the loop.
            if (t < rows_.Count() && rows_[t])
                rows_[t]->ClearAll();
            if (moved) {
                if (!arrange)
                    for (const TCell& e : *moved)
                        if (e.NeedsArrangeOnCopy())
                            e.GetRecord()->ArrangeCopy(dRow, 0);
                PutRowList(std::move(moved), t);
            } else if (t < rows_.Count()) {
                rows_.Put(t, nullptr);
            }
            continue;
        }
        TBaseRowColRecordList* dst = t < rows_.Count() ? rows_[t] : nullptr;
        if (dst) {
            // What the destination holds goes, unless it is itself about to move.
            for (int32_t j = dst->Count() - 1; j >= 0; --j) {
                int32_t col = dst->GetCell(j).GetCol();
                if (col >= destCol && col < destCol + cols && !range.HasCell(t, col))
                    dst->Delete(j);
            }
        }
        if (!src)
            continue;
        if (!dst)
            dst = EnsureRow(t);
        // All entries are taken out before any is placed, as source and destination may be the
        // same row. Moving columns 2..4 to 1..3 one at a time from the end would put 4 onto 3
        // before 3 had moved.
        std::vector<TCell> moving;
        for (int32_t j = src->Count() - 1; j >= 0; --j)
            if (range.HasCol(src->GetCell(j).GetCol()))
                moving.push_back(src->Extract(j));
        for (TCell& e : moving) {
            TCell placed = e.WithCol(e.GetCol() + dCol);
            dst->AddOrReplace(placed);
            if (!arrange && placed.NeedsArrangeOnCopy())
                placed.GetRecord()->ArrangeCopy(dRow, dCol);
        }
    }
    TrimEmptyRows();
    // With arrange, references are left to this hook, which runs once all entries are in place;
    // otherwise the loop above adapted the moved records one by one.
    if (arrange)
        ArrangeMoveRange(range, destRow, destCol);
}

void TBaseRowColList::ClearRange(const TCellRect& range)
{
    for (int32_t r = std::max(range.Top, 0); r <= range.Bottom && r < rows_.Count(); ++r)
        DeleteColumns(rows_[r], range.Left, range.Right);
}

void TBaseRowColList::ClearRangeValues(const TCellRect& range)
{
    for (int32_t r = std::max(range.Top, 0); r <= range.Bottom && r < rows_.Count(); ++r) {
        TBaseRowColRecordList* row = rows_[r];
        if (!row)
            continue;
        // Replace keeps the number of entries and their columns, so a forward walk is enough. It
        // also announces the old entry and the new blank to the hooks.
        for (int32_t j = 0; j < row->Count(); ++j) {
            const TCell& e = row->GetCell(j);
            if (range.HasCol(e.GetCol()) && !e.IsBlank())
                row->Replace(j, TCell::CreateBlank(e.GetCol(), e.GetXF()));
        }
    }
}

void TBaseRowColList::ClearRangeFormats(const TCellRect& range)
{
    for (int32_t r = std::max(range.Top, 0); r <= range.Bottom && r < rows_.Count(); ++r) {
        TBaseRowColRecordList* row = rows_[r];
        if (!row)
            continue;
        // Deleting a blank moves the later entries down, so the walk runs from the end. Entries
        // that are neither blank nor cell records are left alone.
        for (int32_t j = row->Count() - 1; j >= 0; --j) {
            TCell e = row->GetCell(j);
            if (!range.HasCol(e.GetCol()))
                continue;
            if (e.IsBlank())
                row->Delete(j);
            else if (e.IsCellRecord())
                row->SetXF(j, 0);
        }
    }
}

} // namespace zv
