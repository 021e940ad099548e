#pragma once
// Two-level storage of records addressed by row and column (cells, notes,
// chart data cells): a list of rows indexed by the 0-based row number, each
// row a column-sorted array of packed entries.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <span>

#include "model/PodList.h"
#include "model/RowColRecords.h"

namespace zv {

// A rectangle of cells inside the model: 0-based, inclusive.
struct TCellRect {
    int32_t Top = 0;
    int32_t Left = 0;
    int32_t Bottom = 0;
    int32_t Right = 0;

    int32_t RowCount() const { return Bottom - Top + 1; }
    int32_t ColCount() const { return Right - Left + 1; }
    bool HasCol(int32_t col) const { return col >= Left && col <= Right; }
    bool HasCell(int32_t row, int32_t col) const { return row >= Top && row <= Bottom && HasCol(col); }
    bool SpansAllColumns() const;
    bool SpansAllRows() const;
};

// Copy modes of InsertAndCopyRange (the workbook object's copy modes):
// 1 and 3 copy only records that refer to cells (formulas, notes); 2 copies
// no ROW records; 5 turns entries without a record object into blanks with
// their XF; others copy everything.
enum : int32_t {
    CopyModeReferencesOnly = 1,
    CopyModeNoRowRecords = 2,
    CopyModeReferencesOnlyToo = 3,
    CopyModeBlanksForValues = 5,
};

// The entries of one row, strictly increasing by column. Each entry owns its
// record (the shared blank record and compact entries excepted).
class TBaseRowColRecordList {
public:
    explicit TBaseRowColRecordList(int32_t capacity = 0);
    // Releases every record, without notifications.
    virtual ~TBaseRowColRecordList();
    TBaseRowColRecordList(const TBaseRowColRecordList&) = delete;
    TBaseRowColRecordList& operator=(const TBaseRowColRecordList&) = delete;

    // Drops every entry without releasing records.
    virtual void Clear() { items_.Clear(); }
    virtual int64_t TotalSize() const;
    // Hooks of descendants (the cell rows register formula cells here).
    virtual void AfterInsert(const TCell& /*entry*/, int32_t /*index*/) {}
    virtual void BeforeDelete(const TCell& /*entry*/, int32_t /*index*/) {}
    // Size of the entries whose column lies in firstCol..lastCol.
    virtual int64_t TotalRangeSize(int32_t firstCol, int32_t lastCol) const;
    // Row records of descendants that keep one.
    virtual void CopyRowRecordFrom(const TBaseRowColRecordList* /*other*/, TSheetInfo* /*info*/, bool /*take*/) {}
    virtual void MoveRowRecordFrom(TBaseRowColRecordList* /*other*/) {}
    virtual bool HasRecords() const { return Count() > 0; }
    // Whether the row may hold formula cells (unknown: it may).
    virtual bool MayHoldFormulas() const { return true; }
    // Appends deep copies of the other list's entries (AfterInsert for each).
    // nil does nothing; the list itself: XlsErr 0.
    virtual void CopyFrom(const TBaseRowColRecordList* other, TSheetInfo* info);

    // Column lookup starting at index = column: dense rows answer at once.
    // Absent: false, index is where the column would go.
    bool Find(int32_t col, int32_t& index) const;

    // The list takes the entry over; when it cannot store it (bad index) the
    // entry's record is released before the error is raised.
    void AddOrReplace(const TCell& entry);
    // Entries sorted by column, each column once, all given after every
    // entry of the row: the row ends as AddOrReplace of each in turn would
    // leave it, in one pass over the row. The list takes them over; when it
    // cannot grow, they are released before the error.
    void MergeLater(std::span<const TCell> entries);
    void Insert(int32_t index, const TCell& entry);  // 0..Count
    void Replace(int32_t index, const TCell& entry);
    void Delete(int32_t index);
    // Removes the entry without releasing its record (the caller takes it).
    TCell Extract(int32_t index);
    // Deletes every entry whose column lies in first..last, as Delete of
    // each from the last did, with the others closing up in one pass.
    void DeleteColumns(int64_t first, int64_t last);
    void ClearAll();
    void ReleaseAll();

    // Outside 0..Count-1: "Index out of bounds". SetCell neither releases
    // nor notifies.
    const TCell& GetCell(int32_t index) const { return items_.Get(index); }
    void SetCell(int32_t index, const TCell& entry) { items_.Set(index, entry); }
    void SetXF(int32_t index, int32_t xf) { items_.Set(index, items_.Get(index).WithXF(xf)); }
    void SetCol(int32_t index, int32_t col) { items_.Set(index, items_.Get(index).WithCol(col)); }
    void DecCol(int32_t index) { items_.Set(index, items_.Get(index).OffsetCol(-1)); }

    // Appends without notification.
    int32_t Add(const TCell& entry) { return items_.Add(entry); }

    int32_t Count() const { return items_.Count(); }
    int32_t Capacity() const { return items_.Capacity(); }
    void SetCapacity(int32_t n) { items_.SetCapacity(n); }
    void Pack() { items_.Pack(); }
    int64_t TotalSizeNoHeaders() const;
    int64_t AllocatedBytes() const { return items_.AllocatedBytes(); }

    // Moves the entries from firstCol on by delta columns. A column outside
    // 0..MaxColumn: XlsErr 50 with the new column + 1 and MaxColumn + 1.
    void ShiftColumnsForInsert(int32_t firstCol, int32_t delta);

    const TCell* begin() const { return items_.begin(); }
    const TCell* end() const { return items_.end(); }

protected:
    // A row never holds more than 16384 entries: 16-bit count and capacity
    // keep the row header small.
    [[no_unique_address]] TPodList<TCell, uint16_t> items_;
};

// The row lists by row: each slot owns its list, or is nil for a row with
// nothing. A list is freed when its slot is overwritten, removed or cleared,
// and with the slots; Take hands one out. Raw pointers read from the slots
// only observe.
class TRowSlots {
public:
    explicit TRowSlots(int32_t capacity) : slots_(capacity) {}
    ~TRowSlots() { Clear(); }
    TRowSlots(const TRowSlots&) = delete;
    TRowSlots& operator=(const TRowSlots&) = delete;

    int32_t Count() const { return slots_.Count(); }
    int32_t Capacity() const { return slots_.Capacity(); }
    void SetCapacity(int32_t n) { slots_.SetCapacity(n); }
    int64_t AllocatedBytes() const { return slots_.AllocatedBytes(); }

    TBaseRowColRecordList* operator[](int32_t index) const { return slots_[index]; }
    // Outside 0..Count-1: "Index out of bounds".
    TBaseRowColRecordList* Get(int32_t index) const { return slots_.Get(index); }

    // The slot takes the list only once it has room for it: a failure
    // leaves the list with the caller's pointer, which frees it.
    void Add(std::unique_ptr<TBaseRowColRecordList> row);
    void Insert(int32_t index, std::unique_ptr<TBaseRowColRecordList> row);
    // The list that was there is freed.
    void Put(int32_t index, std::unique_ptr<TBaseRowColRecordList> row);
    // Out of its slot, leaving nil.
    std::unique_ptr<TBaseRowColRecordList> Take(int32_t index);
    // Frees the slot's list and removes the slot (later rows move up).
    void Delete(int32_t index);
    // Opens count nil slots at index, later rows moving down in one move.
    void InsertNil(int32_t index, int32_t count)
    {
        NoteMoveAt(index);
        slots_.InsertZeroed(index, count);
    }
    // Frees the lists of count slots from index (the last first) and
    // removes the slots, later rows moving up in one move.
    void DeleteRange(int32_t index, int32_t count);
    // More slots, nil; never fewer.
    void Grow(int32_t count);
    void Clear();

    TBaseRowColRecordList* const* begin() const { return slots_.begin(); }
    TBaseRowColRecordList* const* end() const { return slots_.end(); }

    // The first slot whose list may have moved (or been freed) since
    // ForgetMoves; -1 once a list that may hold formulas came in anywhere,
    // or before the first ForgetMoves. What is kept about the formulas of
    // the rows above it stands.
    int32_t FirstMovedSlot() const { return firstMoved_; }
    void ForgetMoves() const { firstMoved_ = INT32_MAX; }

private:
    void NoteMoveAt(int32_t index) { firstMoved_ = std::min(firstMoved_, std::max(index, -1)); }
    void NoteArrival(const TBaseRowColRecordList* row, int32_t index)
    {
        NoteMoveAt(row && row->MayHoldFormulas() ? -1 : index);
    }

    TPodList<TBaseRowColRecordList*> slots_;
    mutable int32_t firstMoved_ = -1;
};

// The rows: slot r holds the entry list of row r, or nil for a row with
// nothing (rows are created when something is stored in them).
class TBaseRowColList {
public:
    TBaseRowColList();
    virtual ~TBaseRowColList();
    TBaseRowColList(const TBaseRowColList&) = delete;
    TBaseRowColList& operator=(const TBaseRowColList&) = delete;

    virtual std::unique_ptr<TBaseRowColRecordList> CreateRowList(int32_t capacity) const = 0;
    // Frees every row list and so every owned record.
    virtual void Clear();
    virtual int64_t TotalSize() const;
    // Size of the entries of rows Top..Bottom whose column lies in the range.
    virtual int64_t TotalRangeSize(const TCellRect& range) const;
    // Inserts rowCopies x the range's rows at destRow (whole rows, or only
    // the range's columns when it does not span them all) and colCopies x
    // its columns at destCol, filled with copies of the range.
    virtual void InsertAndCopyRange(const TCellRect& range, int32_t destRow, int32_t destCol, int32_t rowCopies,
                                    int32_t colCopies, int32_t copyMode, TSheetInfo* info);
    // Deletes rowCount x the range's rows from its top and colCount x its
    // columns from its left; what lies below or right moves up or left.
    virtual void DeleteRange(const TCellRect& range, int32_t rowCount, TSheetInfo* info, int32_t colCount);
    // Called before whole rows go (descendants adjust what refers to them).
    virtual void BeforeDeleteRows(int32_t /*firstRow*/, int32_t /*count*/) {}
    // Moves the range's entries so that its top-left cell lands on
    // (destRow, destCol); entries there are replaced. Without arrange the
    // moved records that refer to cells are adapted to the move.
    virtual void MoveRange(const TCellRect& range, int32_t destRow, int32_t destCol, bool arrange);
    // Hook after a move with arrange (descendants move what refers to cells).
    virtual void ArrangeMoveRange(const TCellRect& /*range*/, int32_t /*destRow*/, int32_t /*destCol*/) {}
    // Shifts the entries at and right of range.Left, in the range's rows, by
    // colCount x the range's columns (negative: deleted columns). Rows are
    // inserted and removed by the callers.
    virtual void ArrangeInsertRange(const TCellRect& range, int32_t rowCount, TSheetInfo* info, int32_t colCount);

    // Deletes every entry inside the range.
    void ClearRange(const TCellRect& range);
    // Every entry inside the range that is not blank becomes a blank with its XF.
    void ClearRangeValues(const TCellRect& range);
    // Blank entries inside the range go; cell entries take XF 0.
    void ClearRangeFormats(const TCellRect& range);
    // TotalSize for the whole sheet (nil range), else TotalRangeSize.
    int64_t TotalSizeOrRange(const TCellRect* range) const { return range ? TotalRangeSize(*range) : TotalSize(); }

    // Highest stored row + 1.
    int32_t Count() const { return rows_.Count(); }
    // Outside 0..Count-1: "Index out of bounds"; nil for a row with nothing.
    TBaseRowColRecordList* GetRow(int32_t index) const { return rows_.Get(index); }
    // The row slots, for what is kept about the rows between edits.
    const TRowSlots& RowSlots() const { return rows_; }
    void AddRowList(std::unique_ptr<TBaseRowColRecordList> row);
    // Inserts at the index (later rows move down); more than MaxRow + 1 rows:
    // XlsErr 49, nothing changed.
    void InsertRowList(int32_t index, std::unique_ptr<TBaseRowColRecordList> row);
    // Takes a row list out, leaving nil.
    std::unique_ptr<TBaseRowColRecordList> ExtractRowList(int32_t index);
    // Stores a row list at a row, growing the list as needed; a list already
    // there is freed.
    void PutRowList(std::unique_ptr<TBaseRowColRecordList> row, int32_t index);
    // Announces every entry of the row (last to first), then removes the slot.
    void DeleteRow(int32_t row);
    // Capacity for a new row: the entry count of the row before it.
    int32_t RowCapacityHint(int32_t row) const;
    // Entries of a row; 0 outside the list.
    int32_t RowCellCount(int32_t row) const;
    // Appends deep copies of every row of another list; the list itself: XlsErr 0.
    void CopyFrom(const TBaseRowColList* other, TSheetInfo* info);
    // Takes every row list of the other list over (leaving nil there) and appends it.
    void MoveAllRowsFrom(TBaseRowColList* other);
    int64_t TotalSizeNoHeaders() const;

protected:
    // Room for at least n rows. The row index grows by half its size: a
    // sheet of a million rows must not be copied a thousand times while it
    // loads.
    void ReserveRows(int32_t n);
    // The row list at a row, made (with the capacity hint) when missing.
    TBaseRowColRecordList* EnsureRow(int32_t row);
    // Removes nil and empty row lists from the end of the list.
    void TrimEmptyRows();

    TRowSlots rows_;
};

} // namespace zv
