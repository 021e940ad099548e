/*
 * Fills and copies the cached cells behind a chart's series. LoadCells takes cell records from the
 * loader and passes each to AddCell, which creates the row on demand; GetCell reads them back.
 * TSeriesData keeps the SIINDEX records in order, adds missing kinds in EnsureRequired and copies
 * range and records together in Clone.
 */
#include "biff/ChartSeries.h"

#include "biff/BiffLimits.h"
#include "biff/RecordIds.h"
#include "model/RecordLoader.h"
#include "core/ByteReader.h"
#include "core/ZuraVezException.h"
#include "model/CellRecords.h"

namespace zv {

std::unique_ptr<TBaseRowColRecordList> TChartCellList::CreateRowList(int32_t capacity) const
{
    return std::make_unique<TChartCellRecordList>(capacity);
}

void TChartCellList::AddCell(const TCell& cell, int32_t row)
{
    {
        // The claim covers the steps that can throw, the row check and the creation of the row;
        // Taken() ends it just before the cell is handed on.
        TCellClaim claim(cell);
        // The error gets the row counted from 1: row 65536 is passed as 65537.
        if (row < 0 || row > Biff8MaxRow)
            RaiseXlsAdapterError(XlsErr::InvalidRow, {row + 1});
        if (row >= Count() || !GetRow(row))
            PutRowList(CreateRowList(0), row);
        claim.Taken();  // AddOrReplace takes it from here
    }
    GetRow(row)->AddOrReplace(cell);
}

TCell TChartCellList::GetCell(int32_t row, int32_t col) const
{
    if (row < 0 || row >= Count() || !GetRow(row))
        return TCell{};
    int32_t index;
    const TBaseRowColRecordList* list = GetRow(row);
    return list->Find(col, index) ? list->GetCell(index) : TCell{};
}

// ---------------------------------------------------------------------------

TChartSIIndexRecord::TChartSIIndexRecord(int32_t index) : Index(index), Cells(std::make_unique<TChartCellList>()) {}

TRecordPtr<TChartSIIndexRecord> TChartSIIndexRecord::CreateFromData(std::span<const uint8_t> body)
{
    return MakeRecord<TChartSIIndexRecord>(TByteReader(body).U16At(0));
}

TRecordPtr<TBaseRecord> TChartSIIndexRecord::DoCopyTo(TSheetInfo* info) const
{
    TRecordPtr<TChartSIIndexRecord> copy = MakeRecord<TChartSIIndexRecord>(Index);
    copy->Cells->CopyFrom(Cells.get(), info);
    return copy;
}

TRecordPtr<TBaseRecord> TChartSIIndexRecord::Clone() const { return DoCopyTo(nullptr); }

void TChartSIIndexRecord::LoadCells(TBaseRecordLoader& loader, TRCX& rcx)
{
    while (biff::IsSeriesCellId(loader.GetRecordId())) {
        TRecordPtr<TCellRecord> cell = loader.LoadCellRecord(rcx);
        // A null cell is passed over; the loop then relies on LoadCellRecord having moved the
        // loader to the next record.
        if (!cell)
            continue;
        Cells->AddCell(TCell::Create(rcx.Col, rcx.XF, std::move(cell)), rcx.Row);
    }
}

// ---------------------------------------------------------------------------

void TSeriesData::EnsureRequired()
{
    if (!Range.Set)
        Range = TXlsCellRange::CreateZero();
    // Counts records, not kinds: with 1, 1, 2 held nothing is added, while a lone record of kind 2
    // gains 1 and then 3.
    if (SIIndexes.Count() >= 3)
        return;
    for (int32_t kind : {TChartSIIndexRecord::Values, TChartSIIndexRecord::Categories,
                         TChartSIIndexRecord::BubbleSizes}) {
        bool held = false;
        for (const auto& r : SIIndexes)
            held = held || (r && r->Index == kind);
        if (!held)
            SIIndexes.Add(MakeRecord<TChartSIIndexRecord>(kind));
    }
}

std::unique_ptr<TSeriesData> TSeriesData::Clone(TSheetInfo* info) const
{
    auto copy = std::make_unique<TSeriesData>(Range.Set ? Range : TXlsCellRange::CreateZero());
    copy->SIIndexes.CopyFrom(&SIIndexes, info);
    return copy;
}

} // namespace zv
