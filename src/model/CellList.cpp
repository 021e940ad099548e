/*
 * Stores the cells of a sheet as one list per row, sorted by column, each row optionally with its
 * ROW record. Loading goes through AddCell, or through TRowCellsInOrder, which collects cells that
 * arrive out of column order and merges them in one go; a virtual reader, when set, can take the
 * cells instead of the rows. Editing goes through the setters, which end in StoreRecord, where
 * format defaults and ROW records are settled. Range operations let the base class move the cells
 * first, then rewrite the formulas' references through ArrangeFormulas, and then give filled rows
 * their ROW records. Entries do not free their own records, so code holding one keeps a claim on
 * it until a list takes over.
 */
#include "model/CellList.h"
#include "model/RecordLoader.h"

#include <algorithm>

#include "core/SingleFormulaValue.h"
#include "core/ZuraVezException.h"
#include "core/ZvFormulaErrorValue.h"
#include "model/CellFormulaChanges.h"
#include "model/RkNumber.h"
#include "model/SST.h"
#include "model/SlotPool.h"
#include "model/SheetLimits.h"

namespace zv {

namespace {

constexpr size_t kRowHeaderBytes = 32;
// A new member in the class can trip this check; the slot size must then grow with it, because the
// pool is built for slots of this one size.
static_assert(sizeof(TCellAndRowRecordList) <= kRowHeaderBytes, "a row header fits its pool slot");

// The pool is made on first use and never destroyed, so a row list freed late in the process,
// during static destruction, can still hand back its slot.
TSlotPool& RowHeaders()
{
    static TSlotPool* pool = new TSlotPool(kRowHeaderBytes);  // lives as long as its blocks
    return *pool;
}

} // namespace

// The ROW record is held as a bare handle, which frees nothing by itself, so it has to be released
// here.
TCellAndRowRecordList::~TCellAndRowRecordList() { SetRowRecord(nullptr); }

void* TCellAndRowRecordList::operator new(size_t bytes) { return RowHeaders().Allocate(bytes); }

void TCellAndRowRecordList::operator delete(void* slot) noexcept { RowHeaders().Free(slot); }

// Keeps formulas_ in step with the row's cells and moves the process-wide change count. Because of
// formulas_, Clear can tell whether formulas went without walking the cells.
void TCellAndRowRecordList::AfterInsert(const TCell& entry, int32_t /*index*/)
{
    if (entry.IsFormula()) {
        ++formulas_;
        NoteCellFormulaChange();
    }
}

void TCellAndRowRecordList::BeforeDelete(const TCell& entry, int32_t /*index*/)
{
    if (entry.IsFormula()) {
        NoteCellFormulaChange();
        if (formulas_ > 0)
            --formulas_;
    }
}

// One note covers however many formulas are still counted, since readers only compare the change
// count with the one they kept.
void TCellAndRowRecordList::Clear()
{
    TBaseRowColRecordList::Clear();
    if (formulas_ > 0)
        NoteCellFormulaChange();
    formulas_ = 0;
}

void TCellAndRowRecordList::SetRowRecord(TRecordPtr<TRowRecord> record)
{
    // Wraps the present record in an owning pointer, so it is released on return, when the handle
    // already names the new one. A handle of 0 means the row has no ROW record.
    TRecordPtr<TRowRecord> old(GetRowRecord());
    rowHandle_ = record ? record->CellHandle() : 0;
    record.release();  // the list owns it through its handle
}

int64_t TCellAndRowRecordList::TotalSize() const
{
    TRowRecord* row = GetRowRecord();
    return TBaseRowColRecordList::TotalSize() + (row ? row->TotalSize() : 0);
}

// The ROW record counts in full however few columns the range covers.
int64_t TCellAndRowRecordList::TotalRangeSize(int32_t firstCol, int32_t lastCol) const
{
    TRowRecord* row = GetRowRecord();
    return TBaseRowColRecordList::TotalRangeSize(firstCol, lastCol) + (row ? row->TotalSize() : 0);
}

// Replaces the ROW record in every case: when take is false, or the other row has none, this row
// ends up without one.
void TCellAndRowRecordList::CopyRowRecordFrom(const TBaseRowColRecordList* other, TSheetInfo* info, bool take)
{
    auto* o = dynamic_cast<const TCellAndRowRecordList*>(other);
    TRecordPtr<TRowRecord> copy;
    if (take && o && o->GetRowRecord())
        copy = StaticRecordCast<TRowRecord>(o->GetRowRecord()->DoCopyTo(info));
    SetRowRecord(std::move(copy));
}

// Hands over the handle without copying the record. The source's handle is zeroed so that only one
// list frees it, and the check against itself keeps SetRowRecord(nullptr) from freeing the very
// record that is to be moved.
void TCellAndRowRecordList::MoveRowRecordFrom(TBaseRowColRecordList* other)
{
    auto* o = dynamic_cast<TCellAndRowRecordList*>(other);
    if (!o || o == this)
        return;
    SetRowRecord(nullptr);
    rowHandle_ = o->rowHandle_;
    o->rowHandle_ = 0;
}

void TCellAndRowRecordList::CopyFrom(const TBaseRowColRecordList* other, TSheetInfo* info)
{
    TBaseRowColRecordList::CopyFrom(other, info);
    CopyRowRecordFrom(other, info, true);
}

// ---------------------------------------------------------------------------

namespace {

void CheckRow(int32_t row)
{
    if (row < 0 || row > MaxRow())
        RaiseXlsAdapterError(XlsErr::InvalidRow, {row});
}

void CheckCol(int32_t col)
{
    if (col < 0 || col > MaxColumn())
        RaiseXlsAdapterError(XlsErr::InvalidColumn, {col});
}

} // namespace

// The host may be null: the default row height is then 255, columns give no format, and storing a
// non-empty text raises InternalError.
TCellList::TCellList(const ICellListHost* host, bool isMacroSheet) : host_(host), isMacroSheet_(isMacroSheet) {}

std::unique_ptr<TBaseRowColRecordList> TCellList::CreateRowList(int32_t capacity) const
{
    return std::make_unique<TCellAndRowRecordList>(capacity);
}

// Answers nil both for a row outside the list and for one that has no row list yet, so callers may
// pass something like firstRow - 1 unchecked.
TCellAndRowRecordList* TCellList::GetRowList(int32_t row) const
{
    if (row < 0 || row >= Count())
        return nullptr;
    // Every row list of this list is made by CreateRowList.
    return static_cast<TCellAndRowRecordList*>(rows_[row]);
}

// Does not check the row against the sheet limits; callers run CheckRow first. The pointer
// answered is not owning, as the list of rows keeps the row.
TCellAndRowRecordList* TCellList::EnsureRowList(int32_t row)
{
    if (TCellAndRowRecordList* r = GetRowList(row))
        return r;
    auto created = std::make_unique<TCellAndRowRecordList>(RowCapacityHint(row));
    TCellAndRowRecordList* r = created.get();
    PutRowList(std::move(created), row);
    return r;
}

// Takes over the entry's record. The claim covers the steps that can fail before the row list is
// responsible, so a bad row number does not leak the record. The column is not checked here,
// unlike in StoreRecord.
void TCellList::AddCell(const TCell& entry, int32_t row)
{
    if (virtualReader_ && virtualReader_->TakeCell(row, entry))
        return;
    TCellAndRowRecordList* list;
    {
        TCellClaim claim(entry);
        CheckRow(row);
        list = EnsureRowList(row);
        // A row made by its ROW record before the rows above had cells (a
        // block's ROW records come first) got no size: it takes the size of
        // the row filled last, instead of growing cell by cell.
        if (row != lastAddedRow_ && list->Count() == 0 && list->Capacity() == 0)
            if (const TCellAndRowRecordList* last = GetRowList(lastAddedRow_))
                list->SetCapacity(last->Count());
        claim.Taken();  // AddOrReplace takes it from here
    }
    list->AddOrReplace(entry);
    if (row != lastAddedRow_) {
        // Loaders go row by row: the row just left keeps no spare room.
        if (TCellAndRowRecordList* last = GetRowList(lastAddedRow_))
            last->Pack();
        lastAddedRow_ = row;
    }
}

// Merges a batch into one row. Flush passes it sorted by column with one cell per column, and any
// other caller should do the same. The virtual reader is not asked here, so the batch goes
// straight to the row list.
void TCellList::AddLaterCells(std::span<const TCell> entries, int32_t row)
{
    if (entries.empty())
        return;
    TCellAndRowRecordList* list;
    {
        TCellsClaim claim(entries);
        CheckRow(row);
        list = EnsureRowList(row);
        claim.Taken();  // MergeLater takes them from here
    }
    list->MergeLater(entries);
    if (row != lastAddedRow_) {
        if (TCellAndRowRecordList* last = GetRowList(lastAddedRow_))
            last->Pack();
        lastAddedRow_ = row;
    }
}

// No exception may leave a destructor, so a failure in this last Flush goes unreported.
TRowCellsInOrder::~TRowCellsInOrder()
{
    try {
        Flush();
    } catch (...) {
        // Flush released what it could not store.
    }
}

// Stores a cell at once when it belongs at either end of its row, and otherwise keeps it in
// waiting_ until the row changes, so that scattered columns do not cost one insertion in the
// middle each.
void TRowCellsInOrder::Add(const TCell& entry, int32_t row)
{
    {
        TCellClaim claim(entry);
        // Waiting cells belong to row_ only, so they must be stored before it changes. With a
        // virtual reader nothing waits, and each cell goes straight to AddCell.
        if (row != row_ || cells_.GetVirtualReader()) {
            Flush();
            row_ = row;
        }
        if (!waiting_.empty() || cells_.GetVirtualReader() == nullptr) {
            // After the row's last column, or before its first (the list
            // keeps room there), the cell goes straight in.
            const TCellAndRowRecordList* list = cells_.GetRowList(row);
            // Once one cell waits, the rest of the row waits too, which keeps the order of
            // arrival. With columns 3 and 5 stored, column 4 waits; a following column 9 also
            // waits although it lies past the end, and both are merged at the next Flush.
            const bool atAnEnd = waiting_.empty() && (!list || list->Count() == 0 ||
                                                      entry.GetCol() >= list->GetCell(list->Count() - 1).GetCol() ||
                                                      entry.GetCol() <= list->GetCell(0).GetCol());
            if (!atAnEnd) {
                // The claim is let go only after push_back, which can throw when the vector has to
                // grow.
                waiting_.push_back(entry);
                claim.Taken();
                return;
            }
        }
        claim.Taken();  // AddCell takes it from here
    }
    cells_.AddCell(entry, row);
}

void TRowCellsInOrder::Flush()
{
    if (waiting_.empty())
        return;
    std::vector<TCell> cells;
    // Emptying waiting_ first means that a failure further on cannot leave cells there for the
    // destructor's Flush to store or free a second time.
    cells.swap(waiting_);
    {
        TCellsClaim claim(cells);
        // By column; of a column given twice, the later cell stays.
        std::stable_sort(cells.begin(), cells.end(),
                         [](const TCell& a, const TCell& b) { return a.GetCol() < b.GetCol(); });
        claim.Taken();  // nothing fails from here until AddLaterCells takes them
    }
    // Closes the gaps in place while dropping duplicates. Columns 4, 2, 4 are sorted to 2, 4, 4;
    // the first 4 is freed because its neighbour has the same column, the second moves to slot 1,
    // and two cells remain. This relies on the stable sort keeping equal columns in order of
    // arrival.
    size_t kept = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i + 1 < cells.size() && cells[i + 1].GetCol() == cells[i].GetCol()) {
            cells[i].FreeRecord();
            continue;
        }
        cells[kept++] = cells[i];
    }
    cells.resize(kept);
    cells_.AddLaterCells(cells, row_);
}

namespace {

// What a value cell gives a formula as its stored result.
TSingleFormulaValue StoredResultOf(const TCell& entry)
{
    // A compact cell has no record to look at: its number sits in Value in RK form, so this case
    // comes before the casts.
    if (entry.IsCompact())
        return TSingleFormulaValue::FromNumber(DecodeRk(entry.Value));
    const TBaseRowColRecord* record = entry.GetRecord();
    // The text is copied, because the callers free the entry once the formula has taken the
    // result.
    if (const auto* sst = dynamic_cast<const TSSTEntry*>(record))
        return TSingleFormulaValue::FromString(std::u16string(sst->Text()));
    if (const auto* number = dynamic_cast<const TNumberRecord*>(record))
        return TSingleFormulaValue::FromNumber(number->Value);
    if (const auto* boolErr = dynamic_cast<const TBoolErrRecord*>(record)) {
        if (!boolErr->IsError())
            return TSingleFormulaValue::FromBoolean(boolErr->AsBoolean());
        // A code that IsErrorCode does not accept is replaced by 42, so the cast to the enum never
        // gets an arbitrary number from the record.
        const int32_t code = IsErrorCode(boolErr->ErrorCode()) ? boolErr->ErrorCode() : 42;
        return TSingleFormulaValue::FromError(static_cast<TZvFormulaErrorValue>(code));
    }
    // Catches the other cell records that can give a number; whatever is left yields an empty
    // result.
    if (const auto* cell = dynamic_cast<const TCellRecord*>(record); cell && cell->GetNumericValue().Kind == 1)
        return TSingleFormulaValue::FromNumber(cell->GetNumericValue().Value);
    return TSingleFormulaValue::CreateEmpty();
}

} // namespace

// With keep set, a value landing on a formula becomes that formula's stored result instead of
// overwriting it. If there is no formula at the cell, or it refuses the result, the value is added
// as an ordinary cell. An entry without content always takes the ordinary way.
void TCellList::AddCellKeepFormula(const TCell& entry, int32_t row, bool keep)
{
    if (keep && entry.HasContent() && (virtualReader_ ? TakeIntoPendingFormula(entry, row) : TakeIntoFormula(entry, row)))
        return;
    AddCell(entry, row);
}

// True means the entry was used up and its record freed. On false nothing was freed, and the
// caller must still store the entry, as AddCellKeepFormula does.
bool TCellList::TakeIntoFormula(const TCell& entry, int32_t row)
{
    TCellAndRowRecordList* list = GetRowList(row);
    int32_t at;
    if (!list || !list->Find(entry.GetCol(), at))
        return false;
    TBaseRowColRecord* formula = list->GetCell(at).GetRecord();
    if (!formula || !formula->TakeStoredResult(StoredResultOf(entry)))
        return false;
    // The formula takes the format of the incoming value as well as its result.
    if (list->GetCell(at).GetXF() != entry.GetXF())
        list->SetXF(at, entry.GetXF());
    entry.FreeRecord();
    return true;
}

bool TCellList::TakeIntoPendingFormula(const TCell& entry, int32_t row)
{
    // In virtual mode the formula still waits in the reader, which hands it
    // over with the result taken here; the value's own cell is never seen.
    TBaseRowColRecord* formula = virtualReader_->PendingCell(row, entry.GetCol()).GetRecord();
    if (!formula || !formula->TakeStoredResult(StoredResultOf(entry)))
        return false;
    entry.FreeRecord();
    return true;
}

// Unpacks the record one cell at a time, so a virtual reader that asks to stop ends the work
// before the remaining cells are made.
void TCellList::AddMultipleCells(TRecordPtr<TMultipleValueRecord> record, int32_t row)
{
    if (!record)
        return;
    while (!record->Eof() && !(virtualReader_ && virtualReader_->StopRequested()))
        AddCell(record->NextCell(), row);
}

// The first ROW record given for a row wins. The row gets its list here even if no cell ever
// follows.
void TCellList::AddRow(int32_t row, TRecordPtr<TRowRecord> record)
{
    // A virtual read keeps no rows: their cells went to the events.
    if (virtualReader_)
        return;
    CheckRow(row);
    TCellAndRowRecordList* list = EnsureRowList(row);
    if (!list->GetRowRecord())
        list->SetRowRecord(std::move(record));
    // A second ROW record for the row is dropped with `record`.
}

// An absent cell comes back as an empty entry. A found one shares its record with the list, so the
// caller must not free it.
TCell TCellList::GetCell(int32_t row, int32_t col) const
{
    TCellAndRowRecordList* list = GetRowList(row);
    int32_t index;
    if (!list || !list->Find(col, index))
        return TCell{};
    return list->GetCell(index);
}

// Works in two ways. With index >= 0 it reads that position in the row's list, and col serves only
// for the error text; a position past the end raises instead of answering false. With a negative
// index it searches by column. In a row with cells in columns 2 and 7, index 1 gives the cell of
// column 7 whatever col says.
bool TCellList::TryGetEntry(int32_t row, int32_t col, int32_t index, TCell& entry) const
{
    entry = TCell{};
    CheckRow(row);
    TCellAndRowRecordList* list = GetRowList(row);
    if (index >= 0) {
        if (!list || index >= list->Count())
            RaiseXlsAdapterError(XlsErr::InvalidColumn, {col});
        entry = list->GetCell(index);
        return true;
    }
    CheckCol(col);
    if (!list)
        return false;
    int32_t at;
    if (!list->Find(col, at))
        return false;
    entry = list->GetCell(at);
    return true;
}

// -1 tells an absent cell from one that has format 0.
int32_t TCellList::GetXF(int32_t row, int32_t col, int32_t index) const
{
    TCell entry;
    return TryGetEntry(row, col, index, entry) ? entry.GetXF() : -1;
}

// The last cell of a row has its highest column, so one look per row is enough. Rows ending at
// columns 3 and 9 give 10; without cells the answer is 0.
int32_t TCellList::ColCount() const
{
    int32_t count = 0;
    for (const TBaseRowColRecordList* r : rows_)
        if (r && r->Count() > 0)
            count = std::max(count, r->GetCell(r->Count() - 1).GetCol() + 1);
    return count;
}

bool TCellList::HasRowRecord(int32_t row) const
{
    TCellAndRowRecordList* list = GetRowList(row);
    return list && list->GetRowRecord();
}

// ---------------------------------------------------------------------------

int32_t TCellList::DefaultRowHeight() const { return host_ ? host_->GetDefaultRowHeight() : 255; }

TRecordPtr<TRowRecord> TCellList::NewRowRecord() const { return TRowRecord::CreateWithHeight(DefaultRowHeight()); }

// With no virtual reader set, the row has both a list and a ROW record afterwards, which is why
// the setters below use them without a check.
void TCellList::EnsureRowRecord(int32_t row)
{
    if (!HasRowRecord(row))
        AddRow(row, NewRowRecord());
}

// -1 means the row has no ROW record and so no height of its own. A hidden row reports its stored
// height unless hiddenIsZero asks for 0.
int32_t TCellList::GetRowHeight(int32_t row, bool hiddenIsZero) const
{
    TCellAndRowRecordList* list = GetRowList(row);
    TRowRecord* r = list ? list->GetRowRecord() : nullptr;
    if (!r)
        return -1;
    if (hiddenIsZero && r->IsHidden())
        return 0;
    return r->GetHeight();
}

// Setting a height by hand also turns the automatic height off.
void TCellList::SetRowHeight(int32_t row, int32_t height)
{
    EnsureRowRecord(row);
    TRowRecord* r = GetRowList(row)->GetRowRecord();
    r->SetHeight(height);
    r->SetAutoHeight(false);
}

// Switching it on does nothing for a row without a ROW record, since IsAutoRowHeight answers true
// for such a row anyway. Switching it off needs a record to hold the flag.
void TCellList::SetAutoRowHeight(int32_t row, bool automatic)
{
    if (automatic) {
        if (HasRowRecord(row))
            GetRowList(row)->GetRowRecord()->SetAutoHeight(true);
        return;
    }
    EnsureRowRecord(row);
    GetRowList(row)->GetRowRecord()->SetAutoHeight(false);
}

bool TCellList::IsAutoRowHeight(int32_t row) const
{
    return !HasRowRecord(row) || GetRowList(row)->GetRowRecord()->IsAutoHeight();
}

int32_t TCellList::GetRowOptions(int32_t row) const
{
    return HasRowRecord(row) ? GetRowList(row)->GetRowRecord()->GetOptions() : 0;
}

void TCellList::SetRowOptions(int32_t row, int32_t options)
{
    EnsureRowRecord(row);
    GetRowList(row)->GetRowRecord()->SetOptions(options);
}

void TCellList::SetRowOutlineLevel(int32_t row, int32_t level)
{
    EnsureRowRecord(row);
    GetRowList(row)->GetRowRecord()->SetOutlineLevel(level);
}

// ---------------------------------------------------------------------------

int32_t TCellList::DefaultXF(int32_t row, int32_t col) const
{
    TCellAndRowRecordList* list = GetRowList(row);
    TRowRecord* r = list ? list->GetRowRecord() : nullptr;
    // The row's format goes before the column's, and 0 is the last resort. With a row formatted as
    // 12 and a column as 7 the answer is 12; if the row record is not marked as formatted, its XF
    // is ignored and the answer is 7.
    if (r && r->IsFormatted())
        return r->GetXF();
    int32_t colXF = host_ ? host_->GetColumnXF(col) : -1;
    return colXF >= 0 ? colXF : 0;
}

// The common end of the value setters. It takes over the entry, checks the position and makes sure
// of the ROW record, even if the cell ends up empty. A negative xf keeps the format of an existing
// cell, or takes the default for a new one.
void TCellList::StoreRecord(int32_t row, int32_t col, int32_t xf, TCell entry, bool blankIfFormatted)
{
    TCellClaim claim(entry);
    CheckRow(row);
    CheckCol(col);
    EnsureRowRecord(row);
    int32_t defaultXF = DefaultXF(row, col);
    TCellAndRowRecordList* list = GetRowList(row);
    int32_t index;
    // When the column is absent, Find leaves in index the position where the cell belongs, which
    // Insert uses below.
    bool found = list->Find(col, index);
    if (xf < 0)
        xf = found ? list->GetCell(index).GetXF() : defaultXF;
    // An emptied cell stays as a blank only if its format would otherwise be lost. With default
    // format 0, emptying a cell of format 5 leaves a blank with 5, while emptying one of format 0
    // removes the cell.
    if (blankIfFormatted && xf != defaultXF) {
        claim.Free();
        entry = TCell::CreateBlank(col, xf);
    }
    if (entry.HasContent()) {
        // The setters create their entries with placeholder column and format 0; the real ones are
        // put in here.
        TCell stored = entry.WithCol(col).WithXF(xf);
        if (found)
            list->Replace(index, stored);
        else
            list->Insert(index, stored);
        claim.Taken();
    } else if (found) {
        list->Delete(index);
    }
}

// A number with an exact RK form is kept inside the entry and needs no record. One without, such
// as 1/3, gets a TNumberRecord with the full double.
void TCellList::SetNumberValue(int32_t row, int32_t col, int32_t xf, double value)
{
    uint32_t rk;
    if (EncodeRk(value, rk))
        StoreRecord(row, col, xf, TCell::CreateCompact(col, 0, rk), false);
    else
        StoreRecord(row, col, xf, TCell::Create(col, 0, MakeRecord<TNumberRecord>(value)), false);
}

void TCellList::SetBooleanValue(int32_t row, int32_t col, int32_t xf, bool value)
{
    StoreRecord(row, col, xf, TCell::Create(col, 0, TBoolErrRecord::CreateFromBoolean(value)), false);
}

void TCellList::SetErrorValue(int32_t row, int32_t col, int32_t xf, int32_t code)
{
    StoreRecord(row, col, xf, TCell::Create(col, 0, TBoolErrRecord::CreateFromError(code)), false);
}

void TCellList::SetText(int32_t row, int32_t col, int32_t xf, std::u16string_view text)
{
    if (text.empty() && !(host_ && host_->KeepsEmptyTexts())) {
        SetEmptyValue(row, col, xf);
        return;
    }
    // Checked here as well as in StoreRecord, so that a bad position raises before the text enters
    // the shared string table.
    CheckRow(row);
    CheckCol(col);
    TSST* sst = host_ ? host_->GetSST() : nullptr;
    if (!sst)
        RaiseZuraVezError(ZvErr::InternalError);
    StoreRecord(row, col, xf, TCell::Create(col, 0, sst->AddString(text)), false);
}

// A null record removes the cell without leaving a blank, even if it was formatted; SetEmptyValue
// is the way that keeps the format.
void TCellList::SetCellRecord(int32_t row, int32_t col, int32_t xf, TRecordPtr<TBaseRowColRecord> record)
{
    StoreRecord(row, col, xf, record ? TCell::Create(col, 0, std::move(record)) : TCell{}, false);
}

void TCellList::SetEmptyValue(int32_t row, int32_t col, int32_t xf) { StoreRecord(row, col, xf, TCell{}, true); }

// On an existing cell a negative xf resets the format to 0, whereas in StoreRecord it means keep.
// On an absent cell a negative xf does nothing, and any other leaves a blank only where it differs
// from the default format.
void TCellList::SetCellXF(int32_t row, int32_t col, int32_t xf)
{
    CheckRow(row);
    CheckCol(col);
    TCellAndRowRecordList* list = GetRowList(row);
    int32_t index;
    if (list && list->Find(col, index)) {
        // The cell keeps its value whether or not its row has a ROW record.
        list->SetXF(index, xf < 0 ? 0 : xf);
        return;
    }
    if (xf >= 0)
        SetEmptyValue(row, col, xf);
}

// Leaves no blank behind and keeps the ROW record. A position without a cell is ignored, even one
// outside the sheet.
void TCellList::DeleteCell(int32_t row, int32_t col)
{
    TCellAndRowRecordList* list = GetRowList(row);
    int32_t index;
    if (list && list->Find(col, index))
        list->Delete(index);
}

void TCellList::CopyCellFormat(const TCellList& source, int32_t sourceRow, int32_t sourceCol, int32_t row,
                               int32_t col, const std::function<int32_t(int32_t)>& mapXF)
{
    CheckRow(row);
    CheckCol(col);
    const TCell from = source.GetCell(sourceRow, sourceCol);
    // An absent source cell counts as format 0, and 0 is never passed to mapXF. Without mapXF the
    // index is used as it stands, which suits lists that share their formats.
    const int32_t xf = from.IsEmptyEntry() || from.GetXF() == 0 ? 0 : mapXF ? mapXF(from.GetXF()) : from.GetXF();
    TCellAndRowRecordList* list = GetRowList(row);
    int32_t index;
    if (list && list->Find(col, index)) {
        if (list->GetCell(index).GetXF() != xf)
            list->SetXF(index, xf);
        return;
    }
    // An unformatted source leaves an absent cell absent.
    if (xf == 0)
        return;
    EnsureRowRecord(row);
    GetRowList(row)->AddOrReplace(TCell::CreateBlank(col, xf));
}

// Only rows that hold cells get a record, at the default height; rows that have one keep it.
void TCellList::EnsureRowRecordsFrom(int32_t firstRow)
{
    for (int32_t r = std::max(firstRow, 0); r < Count(); ++r) {
        TCellAndRowRecordList* list = GetRowList(r);
        if (list && list->Count() > 0 && !list->GetRowRecord())
            list->SetRowRecord(NewRowRecord());
    }
}

void TCellList::InsertAndCopyRange(const TCellRect& range, int32_t destRow, int32_t destCol, int32_t rowCopies,
                                   int32_t colCopies, int32_t copyMode, TSheetInfo* info)
{
    TBaseRowColList::InsertAndCopyRange(range, destRow, destCol, rowCopies, colCopies, copyMode, info);
    const int32_t rows = range.RowCount(), cols = range.ColCount();
    if (rows > 0 && cols > 0 && rowCopies >= 0 && colCopies >= 0) {
        // The copies took their references from their sources already; the
        // cells that were there before follow the inserted cells.
        if (colCopies > 0) {
            // Multiplied in 64 bits and capped at the sheet's width, as the product of two large
            // counts could overflow 32 bits.
            const int32_t width = static_cast<int32_t>(std::min<int64_t>(int64_t{colCopies} * cols, MaxColumn() + 1));
            // The rectangle of the new copies, whose formulas must not be shifted a second time.
            // With 4 columns, 3 copies and destCol 5, the width is 12 and the copies fill columns
            // 5 to 16.
            const TCellRect copies{range.Top, destCol, range.Bottom, destCol + width - 1};
            ArrangeFormulas(TRangeEdit{TRangeEdit::Insert,
                                       TXlsCellRange::Create(range.Top, destCol, range.Bottom, destCol + cols - 1), 0,
                                       width, 0, 0},
                            OwnScope(), std::span<const TCellRect>(&copies, 1));
        }
        if (rowCopies > 0) {
            const int32_t height = static_cast<int32_t>(std::min<int64_t>(int64_t{rowCopies} * rows, MaxRow() + 1));
            const TCellRect copies{destRow, range.Left, destRow + height - 1, range.Right};
            ArrangeFormulas(TRangeEdit{TRangeEdit::Insert,
                                       TXlsCellRange::Create(destRow, range.Left, destRow + rows - 1, range.Right),
                                       height, 0, 0, 0},
                            OwnScope(), std::span<const TCellRect>(&copies, 1));
        }
    }
    // Inserted rows push everything from destRow down, so the check starts there; otherwise it
    // starts at the top of the range.
    EnsureRowRecordsFrom(rowCopies > 0 ? destRow : range.Top);
}

void TCellList::DeleteRange(const TCellRect& range, int32_t rowCount, TSheetInfo* info, int32_t colCount)
{
    TBaseRowColList::DeleteRange(range, rowCount, info, colCount);
    const int32_t rows = range.RowCount(), cols = range.ColCount();
    if (rows > 0 && cols > 0 && (rowCount > 0 || colCount > 0)) {
        // A deletion is passed on as an insertion with negative shifts. Rows 4 to 6 with a
        // rowCount of 2 give a height of 6 and a shift of -6; a negative count is treated as 0.
        const auto height = static_cast<int32_t>(std::min<int64_t>(int64_t{std::max(rowCount, 0)} * rows, MaxRow() + 1));
        const auto width = static_cast<int32_t>(std::min<int64_t>(int64_t{std::max(colCount, 0)} * cols, MaxColumn() + 1));
        ArrangeFormulas(TRangeEdit{TRangeEdit::Insert, TXlsCellRange::Create(range.Top, range.Left, range.Bottom,
                                                                             range.Right),
                                   -height, -width, 0, 0},
                        OwnScope());
    }
    if (rowCount > 0)
        EnsureRowRecordsFrom(range.Top);
}

void TCellList::MoveRange(const TCellRect& range, int32_t destRow, int32_t destCol, bool arrange)
{
    TBaseRowColList::MoveRange(range, destRow, destCol, arrange);
    // The moved cells may have landed in rows that had no ROW record.
    EnsureRowRecordsFrom(destRow);
}

// A move gives the target's top left corner and no shifts, the opposite of the insert edits above.
void TCellList::ArrangeMoveRange(const TCellRect& range, int32_t destRow, int32_t destCol)
{
    ArrangeFormulas(TRangeEdit{TRangeEdit::Move,
                               TXlsCellRange::Create(range.Top, range.Left, range.Bottom, range.Right), 0, 0, destRow,
                               destCol},
                    OwnScope());
}

void TCellList::ArrangeFormulas(const TRangeEdit& edit, const TArrangeScope& scope, std::span<const TCellRect> skip)
{
    formulaCache_.ArrangeRangeEdit(edit, scope, skip);
}

// Has to run while the rows to be deleted are still there. The row above will border on whatever
// follows the block, so its level falls to the lowest in the chain: level 3 above deleted rows of
// 2 and 4 becomes 2. A deleted row without a ROW record breaks the chain and gives 0.
void TCellList::BeforeDeleteRows(int32_t firstRow, int32_t count)
{
    TRowRecord* above = GetRowList(firstRow - 1) ? GetRowList(firstRow - 1)->GetRowRecord() : nullptr;
    if (!above || above->GetKeepTogether() <= 0)
        return;
    int32_t level = above->GetKeepTogether();
    for (int32_t r = firstRow; r < firstRow + count && level > 0; ++r) {
        TCellAndRowRecordList* list = GetRowList(r);
        TRowRecord* row = list ? list->GetRowRecord() : nullptr;
        level = row ? std::min(level, row->GetKeepTogether()) : 0;
    }
    above->SetKeepTogether(level);
}

// Row headers are counted by the size of the class, not by the larger slot they may occupy in the
// pool.
int64_t TCellList::AllocatedBytes() const
{
    int64_t bytes = rows_.AllocatedBytes();
    for (const TBaseRowColRecordList* r : rows_)
        if (r)
            bytes += static_cast<int64_t>(sizeof(TCellAndRowRecordList)) + r->AllocatedBytes();
    return bytes;
}

} // namespace zv
