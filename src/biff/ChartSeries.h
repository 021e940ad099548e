#pragma once
// The cached cells of a chart's data series: each SIINDEX record of a chart
// sheet is followed by the cell records of one kind of series data (values,
// categories or bubble sizes), kept per row and column like a sheet's cells.
#include <cstdint>
#include <memory>

#include "biff/RecordIds.h"
#include "core/XlsCellRange.h"
#include "core/ZuraVezObject.h"
#include "model/RecordList.h"
#include "model/RowColLists.h"

namespace zv {

class TBaseRecordLoader;
struct TRCX;

// One row of a chart's cached cells.
class TChartCellRecordList final : public TBaseRowColRecordList {
public:
    using TBaseRowColRecordList::TBaseRowColRecordList;
};

class TChartCellList final : public TBaseRowColList {
public:
    std::unique_ptr<TBaseRowColRecordList> CreateRowList(int32_t capacity) const override;
    // Creates the row when missing and stores the cell by its column,
    // replacing one at the same column. A row outside 0..65535: XlsErr 37.
    void AddCell(const TCell& cell, int32_t row);
    // The cell at a row and column; empty when absent.
    TCell GetCell(int32_t row, int32_t col) const;
};

// SIINDEX (0x1065): the kind of series data the cells after it hold.
class TChartSIIndexRecord final : public TBaseRecord {
public:
    static constexpr int32_t RecordId = biff::IdSIIndex;
    enum : int32_t { Values = 1, Categories = 2, BubbleSizes = 3 };

    explicit TChartSIIndexRecord(int32_t index);
    // Index from the 16-bit value at offset 0; a shorter body: XlsErr 14.
    static TRecordPtr<TChartSIIndexRecord> CreateFromData(std::span<const uint8_t> body);

    TRecordPtr<TBaseRecord> DoCopyTo(TSheetInfo* info) const override;
    TRecordPtr<TBaseRecord> Clone() const override;
    int32_t GetId() const override { return RecordId; }
    int64_t TotalSize() const override { return Cells->TotalSize() + 6; }
    int64_t TotalSizeNoHeaders() const override { return Cells->TotalSize() + 2; }

    // Reads the BLANK, NUMBER, LABEL and BOOLERR records that follow in the
    // stream into Cells, at the row and column each gives; stops at the
    // first record of another kind, which is left for the normal loop.
    void LoadCells(TBaseRecordLoader& loader, TRCX& rcx);

    int32_t Index;
    std::unique_ptr<TChartCellList> Cells;

private:
    ~TChartSIIndexRecord() override = default;
};

// The series data of a chart sheet: its SIINDEX records in file order and
// the range the data came from.
class TSeriesData : public TZuraVezObject {
public:
    explicit TSeriesData(const TXlsCellRange& range = TXlsCellRange::CreateNull()) : Range(range) {}
    void Add(TRecordPtr<TChartSIIndexRecord> record) { SIIndexes.Add(std::move(record)); }
    // An unset range becomes the all-zero range. A chart has data of kinds
    // 1, 2 and 3: while fewer than three records are held, each kind that
    // none has gets an empty record, in that order.
    void EnsureRequired();
    // A copy of the range (the all-zero range when unset) and of every record.
    std::unique_ptr<TSeriesData> Clone(TSheetInfo* info) const;

    TBaseRecordList<TChartSIIndexRecord> SIIndexes;
    TXlsCellRange Range;
};

} // namespace zv
