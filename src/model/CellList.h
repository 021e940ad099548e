#pragma once
// The cells of one sheet: rows of packed cell entries, each row with its ROW
// record. Loaders fill it row by row; the workbook queries and edits it.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "model/CellRecords.h"
#include "model/FormulaCache.h"
#include "model/RangeEdit.h"
#include "model/RowColLists.h"

namespace zv {

class IVirtualReader;
class TSST;

// What the cell storage asks of the sheet that owns it.
class ICellListHost {
public:
    // Height of rows without a ROW record, in twips.
    virtual int32_t GetDefaultRowHeight() const = 0;
    // The XF of a column's entry in the column information; -1 without one.
    virtual int32_t GetColumnXF(int32_t col) const = 0;
    // The workbook's shared string table (for strings set through the list).
    virtual TSST* GetSST() const = 0;
    // An empty text set through the list stays an empty string.
    virtual bool KeepsEmptyTexts() const { return false; }

protected:
    ~ICellListHost() = default;
};

// One row of cells and the row's ROW record (none when the file gave none).
class TCellAndRowRecordList final : public TBaseRowColRecordList {
public:
    explicit TCellAndRowRecordList(int32_t capacity = 0) : TBaseRowColRecordList(capacity) {}
    ~TCellAndRowRecordList() override;
    // Row headers come from a pool of equal slots: a sheet has as many as
    // rows, and the heap would add its own header to each.
    static void* operator new(size_t bytes);
    static void operator delete(void* slot) noexcept;

    // Formula entries count themselves in and out (the sheet's formula cache).
    void AfterInsert(const TCell& entry, int32_t index) override;
    void BeforeDelete(const TCell& entry, int32_t index) override;
    void Clear() override;
    // Formula cells of the row.
    int32_t FormulaCount() const { return formulas_; }

    int64_t TotalSize() const override;
    int64_t TotalRangeSize(int32_t firstCol, int32_t lastCol) const override;
    // Frees the own ROW record and, with take, keeps a copy of the other's.
    void CopyRowRecordFrom(const TBaseRowColRecordList* other, TSheetInfo* info, bool take) override;
    // Takes the other's ROW record over (the other is left without one).
    void MoveRowRecordFrom(TBaseRowColRecordList* other) override;
    bool HasRecords() const override { return Count() > 0 || rowHandle_ != 0; }
    bool MayHoldFormulas() const override { return formulas_ > 0; }
    // Copies the cells and the ROW record.
    void CopyFrom(const TBaseRowColRecordList* other, TSheetInfo* info) override;

    TRowRecord* GetRowRecord() const
    {
        return rowHandle_ ? static_cast<TRowRecord*>(detail::RecordOfHandle(rowHandle_)) : nullptr;
    }
    // Replaces (and frees) the ROW record held; nil is allowed.
    void SetRowRecord(TRecordPtr<TRowRecord> record);

private:
    // The ROW record by its handle: a row header of 32 bytes in all.
    uint32_t rowHandle_ = 0;
    uint16_t formulas_ = 0;
};

class TCellList final : public TBaseRowColList {
public:
    explicit TCellList(const ICellListHost* host = nullptr, bool isMacroSheet = false);

    std::unique_ptr<TBaseRowColRecordList> CreateRowList(int32_t capacity) const override;
    // The rows plus one DIMENSIONS record.
    int64_t TotalSize() const override { return TBaseRowColList::TotalSize() + 18; }
    int64_t TotalRangeSize(const TCellRect& range) const override { return TBaseRowColList::TotalRangeSize(range) + 18; }
    // The structural edits of the rows, then a ROW record for every row with
    // cells from the first changed row on.
    void InsertAndCopyRange(const TCellRect& range, int32_t destRow, int32_t destCol, int32_t rowCopies,
                            int32_t colCopies, int32_t copyMode, TSheetInfo* info) override;
    void DeleteRange(const TCellRect& range, int32_t rowCount, TSheetInfo* info, int32_t colCount) override;
    void MoveRange(const TCellRect& range, int32_t destRow, int32_t destCol, bool arrange) override;
    // After a move with arrange: what refers into the moved range follows it.
    void ArrangeMoveRange(const TCellRect& range, int32_t destRow, int32_t destCol) override;
    // The row above deleted rows keeps its rows together only down to the
    // smallest level among them (0 when one has no ROW record).
    void BeforeDeleteRows(int32_t firstRow, int32_t count) override;

    bool IsMacroSheet() const { return isMacroSheet_; }
    // Row list of a row; nil for a row outside the list or with nothing.
    TCellAndRowRecordList* GetRowList(int32_t row) const;

    // --- Loading ---------------------------------------------------------

    // Stores a cell at a row, replacing (and releasing) one at the same
    // column. Rows are pre-sized from the row above and trimmed when the
    // next row starts. A row outside 0..MaxRow: XlsErr 37, the entry's
    // record released.
    void AddCell(const TCell& entry, int32_t row);
    // AddCell, except that with keep set a cell with content that lands on a
    // formula cell becomes that formula's stored result (the formula takes
    // the cell's XF; the cell's record is released). In virtual mode the
    // formula read last and not yet handed over takes it (keeping its XF:
    // the reader holds the formula's entry).
    void AddCellKeepFormula(const TCell& entry, int32_t row, bool keep);
    // Entries of a row sorted by column, each column once, all read after
    // the row's cells: stored as AddCell of each in turn would, in one pass
    // over the row (TRowCellsInOrder gathers them).
    void AddLaterCells(std::span<const TCell> entries, int32_t row);
    // Adds every cell of a MULRK or MULBLANK record at a row, then frees it.
    void AddMultipleCells(TRecordPtr<TMultipleValueRecord> record, int32_t row);
    // While set, every cell added goes to the reader first (virtual mode);
    // a MULRK or MULBLANK stops being split when the reader stops.
    void SetVirtualReader(IVirtualReader* reader) { virtualReader_ = reader; }
    IVirtualReader* GetVirtualReader() const { return virtualReader_; }
    // Stores the ROW record of a row; the first ROW record of a row wins.
    void AddRow(int32_t row, TRecordPtr<TRowRecord> record);

    // --- Queries (0-based) -------------------------------------------------

    // The cell at a row and column, the empty entry when absent.
    TCell GetCell(int32_t row, int32_t col) const;
    // With index < 0 the column is looked up; with index >= 0 the index-th
    // entry of the row is read (the column is then only for the message).
    // Row outside 0..MaxRow: XlsErr 37; column outside 0..MaxColumn or index
    // past the row's entries: XlsErr 38. Absent: false, entry empty.
    bool TryGetEntry(int32_t row, int32_t col, int32_t index, TCell& entry) const;
    // XF of a cell, -1 when absent (same checks as TryGetEntry).
    int32_t GetXF(int32_t row, int32_t col, int32_t index = -1) const;
    // 1 + the largest column holding an entry; 0 for an empty sheet.
    int32_t ColCount() const;
    bool HasRowRecord(int32_t row) const;

    // --- Rows --------------------------------------------------------------

    int32_t DefaultRowHeight() const;
    TRecordPtr<TRowRecord> NewRowRecord() const;
    void EnsureRowRecord(int32_t row);
    // -1 for a row without ROW record; 0 for a hidden row when asked.
    int32_t GetRowHeight(int32_t row, bool hiddenIsZero) const;
    void SetRowHeight(int32_t row, int32_t height);
    void SetAutoRowHeight(int32_t row, bool automatic);
    bool IsAutoRowHeight(int32_t row) const;
    int32_t GetRowOptions(int32_t row) const;
    void SetRowOptions(int32_t row, int32_t options);
    void SetRowOutlineLevel(int32_t row, int32_t level);

    // --- Editing (0-based; row and column checked: XlsErr 37 / 38) ---------

    // A number as a compact RK entry when it has an RK form, else a NUMBER
    // record. A negative XF keeps the cell's XF, or takes the row's or the
    // column's format for a new cell.
    void SetNumberValue(int32_t row, int32_t col, int32_t xf, double value);
    // Boolean and error cells.
    void SetBooleanValue(int32_t row, int32_t col, int32_t xf, bool value);
    void SetErrorValue(int32_t row, int32_t col, int32_t xf, int32_t code);
    // A text through the workbook's shared strings; an empty text is an
    // empty value.
    void SetText(int32_t row, int32_t col, int32_t xf, std::u16string_view text);
    // An empty value: a blank when the XF differs from the default XF of the
    // cell, else the cell goes.
    void SetEmptyValue(int32_t row, int32_t col, int32_t xf);
    // Any cell record (a formula among them) stored as the cell, replacing
    // what was there; the XF as for SetNumberValue.
    void SetCellRecord(int32_t row, int32_t col, int32_t xf, TRecordPtr<TBaseRowColRecord> record);
    // Changes only the XF of an existing cell (its value stays, with or
    // without a ROW record); a missing cell gets an empty value with the XF.
    void SetCellXF(int32_t row, int32_t col, int32_t xf);
    void DeleteCell(int32_t row, int32_t col);
    // The format of a cell of another list (or this one) given to a cell of
    // this list: a present cell takes the XF (0 for an absent or unformatted
    // source), an absent one becomes a blank with it unless that XF is 0.
    // mapXF turns an XF of the source's workbook into one of this list's
    // (none: the same numbers).
    void CopyCellFormat(const TCellList& source, int32_t sourceRow, int32_t sourceCol, int32_t row, int32_t col,
                        const std::function<int32_t(int32_t)>& mapXF = {});

    // --- Formulas ----------------------------------------------------------

    // Every record that refers to cells (formulas) follows a range edit
    // whose cells have already moved; cells inside `skip` (copies placed by
    // the edit, already placed for their new cells) are left alone. The
    // structural edits above call it for their own sheet; a workbook calls
    // it for the other sheets with their scope (3D references only).
    void ArrangeFormulas(const TRangeEdit& edit, const TArrangeScope& scope,
                         std::span<const TCellRect> skip = {});
    // The formula cells of the sheet.
    const TFormulaCache& FormulaCache() const { return formulaCache_; }
    // Tells the 3D references that name this sheet by their extern sheet.
    void SetOwnExternSheetTest(std::function<bool(int32_t)> test) { ownExternSheet_ = std::move(test); }

    // Bytes held by rows and entries (not the records), for size reports.
    int64_t AllocatedBytes() const;

private:
    TCellAndRowRecordList* EnsureRowList(int32_t row);
    void EnsureRowRecordsFrom(int32_t firstRow);
    // AddCellKeepFormula's two ways of giving a formula its result; false
    // when no formula takes it.
    bool TakeIntoFormula(const TCell& entry, int32_t row);
    bool TakeIntoPendingFormula(const TCell& entry, int32_t row);
    int32_t DefaultXF(int32_t row, int32_t col) const;
    // Stores the entry's record with the column and XF (no record: removes
    // the cell) after the checks of editing; the entry is freed if not stored.
    void StoreRecord(int32_t row, int32_t col, int32_t xf, TCell entry, bool blankIfFormatted);

    const ICellListHost* host_;
    bool isMacroSheet_;
    int32_t lastAddedRow_ = -1;
    IVirtualReader* virtualReader_ = nullptr;
    std::function<bool(int32_t)> ownExternSheet_;
    TFormulaCache formulaCache_{*this};

    TArrangeScope OwnScope() const { return TArrangeScope{true, ownExternSheet_}; }
};

// The cells a loader reads into a row. Those that land at either end of the
// row go straight into the list; from the first that falls inside the row
// on, they wait, and join the row in one sorted merge at Flush (a later cell of
// a column winning, as in AddCell): a row written in random column order
// would otherwise move a quarter of the row at each cell. Until Flush the
// list does not show the waiting cells, so the loader flushes before it asks
// the list about the row or stores into it another way. A cell of another
// row, or one while a virtual reader takes the cells, flushes first. Going,
// it stores what still waits (or releases it when that fails).
class TRowCellsInOrder {
public:
    explicit TRowCellsInOrder(TCellList& cells) : cells_(cells) {}
    ~TRowCellsInOrder();
    TRowCellsInOrder(const TRowCellsInOrder&) = delete;
    TRowCellsInOrder& operator=(const TRowCellsInOrder&) = delete;

    // The list takes the entry over, as in AddCell.
    void Add(const TCell& entry, int32_t row);
    void Flush();

private:
    TCellList& cells_;
    int32_t row_ = -1;
    std::vector<TCell> waiting_;
};

// While it lives, the cells added to the list go to a virtual reader (none:
// nothing changes); the list forgets the reader also when a load fails.
class TVirtualCellsScope {
public:
    TVirtualCellsScope(TCellList* cells, IVirtualReader* reader) : cells_(reader ? cells : nullptr)
    {
        if (cells_)
            cells_->SetVirtualReader(reader);
    }
    ~TVirtualCellsScope()
    {
        if (cells_)
            cells_->SetVirtualReader(nullptr);
    }
    TVirtualCellsScope(const TVirtualCellsScope&) = delete;
    TVirtualCellsScope& operator=(const TVirtualCellsScope&) = delete;

private:
    TCellList* cells_;
};

} // namespace zv
