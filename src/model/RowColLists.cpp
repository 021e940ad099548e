#include "model/RowColLists.h"

#include <algorithm>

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
    if (other == this)
        RaiseXlsAdapterError(XlsErr{0});
    items_.SetCapacity(Count() + other->Count());
    for (const TCell& c : other->items_) {
        TCell copy = c.CopyTo(info);
        int32_t index = items_.Add(copy);
        AfterInsert(copy, index);
    }
}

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

void TBaseRowColRecordList::Insert(int32_t index, const TCell& entry)
{
    if (index < 0 || index > items_.Count()) {
        entry.FreeRecord();
        RaiseIndexOutOfBounds();
    }
    try {
        items_.Insert(index, entry);
    } catch (...) {
        entry.FreeRecord();
        throw;
    }
    AfterInsert(entry, index);
}

void TBaseRowColRecordList::Replace(int32_t index, const TCell& entry)
{
    if (index < 0 || index >= items_.Count()) {
        entry.FreeRecord();
        RaiseIndexOutOfBounds();
    }
    TCell old = items_[index];
    BeforeDelete(old, index);
    items_[index] = entry;
    // Released after the new entry is in place: the two may share a record.
    old.FreeRecord();
    AfterInsert(entry, index);
}

void TBaseRowColRecordList::Delete(int32_t index)
{
    TCell old = items_.Get(index);
    BeforeDelete(old, index);
    items_.Delete(index);
    old.FreeRecord();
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
    for (int32_t i = items_.Count() - 1; i >= 0 && items_[i].GetCol() >= firstCol; --i) {
        int64_t col = static_cast<int64_t>(items_[i].GetCol()) + delta;
        if (col < 0 || col > MaxColumn())
            RaiseXlsAdapterError(XlsErr{50}, {col + 1, static_cast<int64_t>(MaxColumn()) + 1});
        items_[i] = items_[i].WithCol(static_cast<int32_t>(col));
    }
}

// ---------------------------------------------------------------------------

TBaseRowColList::TBaseRowColList() : rows_(4) {}

TBaseRowColList::~TBaseRowColList()
{
    for (TBaseRowColRecordList* r : rows_)
        delete r;
}

void TBaseRowColList::Clear()
{
    for (TBaseRowColRecordList*& r : rows_) {
        delete r;
        r = nullptr;
    }
    rows_.Clear();
}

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
    int64_t grown = static_cast<int64_t>(rows_.Capacity()) + rows_.Capacity() / 2;
    rows_.SetCapacity(static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(n, grown), INT32_MAX)));
}

void TBaseRowColList::AddRowList(std::unique_ptr<TBaseRowColRecordList> row)
{
    ReserveRows(rows_.Count() + 1);
    rows_.Add(row.get());
    row.release();
}

void TBaseRowColList::InsertRowList(int32_t index, std::unique_ptr<TBaseRowColRecordList> row)
{
    if (index < 0 || index > rows_.Count())
        RaiseIndexOutOfBounds();
    ReserveRows(rows_.Count() + 1);
    rows_.Insert(index, row.get());
    row.release();
    if (rows_.Count() > MaxRow() + 1)
        RaiseXlsAdapterError(XlsErr{49}, {rows_.Count(), MaxRow() + 1});
}

std::unique_ptr<TBaseRowColRecordList> TBaseRowColList::ExtractRowList(int32_t index)
{
    std::unique_ptr<TBaseRowColRecordList> row(rows_.Get(index));
    rows_[index] = nullptr;
    return row;
}

void TBaseRowColList::PutRowList(std::unique_ptr<TBaseRowColRecordList> row, int32_t index)
{
    if (index < 0)
        RaiseIndexOutOfBounds();
    if (index >= rows_.Count()) {
        ReserveRows(index + 1);
        rows_.SetCount(index + 1);  // rows in between stay nil
    }
    delete rows_[index];
    rows_[index] = row.release();
}

void TBaseRowColList::DeleteRow(int32_t row)
{
    TBaseRowColRecordList* r = rows_.Get(row);
    if (r)
        for (int32_t i = r->Count() - 1; i >= 0; --i)
            r->BeforeDelete(r->GetCell(i), i);
    rows_.Delete(row);
    delete r;
}

int32_t TBaseRowColList::RowCapacityHint(int32_t row) const
{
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
        RaiseXlsAdapterError(XlsErr{0});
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
    for (int32_t i = 0; i < other->rows_.Count(); ++i) {
        rows_.Add(other->rows_[i]);
        other->rows_[i] = nullptr;
    }
}

} // namespace zv
