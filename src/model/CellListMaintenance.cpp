/*
 * Works on the ROW records and cells that a sheet's TCellList already holds, and keeps no state
 * between calls. The keep-together functions reach a row's level through RowRecordOf, and only
 * SetKeepRowsTogether changes the list. CalcDimensions and RowBlocks just read it: one gathers the
 * used range and clamps it at the end, the other cuts the row count into equal spans.
 */
#include "model/CellListMaintenance.h"

#include <algorithm>
#include <climits>

#include "model/CellList.h"
#include "model/CellNote.h"
#include "model/ColInfoList.h"
#include "model/MergedCellList.h"
#include "model/Sheet.h"

namespace zv {

namespace {

constexpr int32_t RowsPerBlock = 32;
constexpr int64_t Biff8RowsPlus1 = 65536;
constexpr int32_t Biff8ColsPlus1 = 256;

TRowRecord* RowRecordOf(const TCellList& cells, int32_t row)
{
    TCellAndRowRecordList* list = cells.GetRowList(row);
    return list ? list->GetRowRecord() : nullptr;
}

} // namespace

void SetKeepRowsTogether(TCellList& cells, int32_t first, int32_t afterLast, int32_t level, bool replace)
{
    // Level 0 is also what a row without a record reports, so rows past the list's end need no
    // reset.
    if (level == 0)
        afterLast = std::min(afterLast, cells.Count());
    for (int32_t row = std::max(first, 0); row < afterLast; ++row) {
        TRowRecord* record = RowRecordOf(cells, row);
        if (!record) {
            if (level == 0)
                continue;
            // EnsureRowRecord makes the record inside the list, so the pointer has to be fetched
            // again.
            cells.EnsureRowRecord(row);
            record = RowRecordOf(cells, row);
        }
        // Without replace the higher level stays: a row at 2 ignores level 1 but takes level 3.
        if (replace || level > record->GetKeepTogether())
            record->SetKeepTogether(level);
    }
}

int32_t GetKeepRowsTogether(const TCellList& cells, int32_t row)
{
    const TRowRecord* record = RowRecordOf(cells, row);
    return record ? record->GetKeepTogether() : 0;
}

bool HasKeepRowsTogether(const TCellList& cells)
{
    for (int32_t row = 0; row < cells.Count(); ++row)
        if (GetKeepRowsTogether(cells, row) != 0)
            return true;
    return false;
}

TSaveDimensions CalcDimensions(const TSheet& sheet)
{
    int32_t firstRow = INT32_MAX, lastRow = -1, firstCol = INT32_MAX, lastColPlus1 = 0;
    if (const TCellList* cells = sheet.Cells.get()) {
        for (int32_t row = 0; row < cells->Count(); ++row) {
            const TCellAndRowRecordList* list = cells->GetRowList(row);
            if (!list)
                continue;
            if (list->GetRowRecord() && firstRow == INT32_MAX)
                firstRow = row;
            if (list->Count() > 0) {
                // Entries lie in column order, so the first and last one bound the row.
                firstCol = std::min(firstCol, list->GetCell(0).GetCol());
                lastColPlus1 = std::max(lastColPlus1, list->GetCell(list->Count() - 1).GetCol() + 1);
            }
        }
        lastRow = cells->Count() - 1;
    }
    // A note's cell is used even when it holds nothing.
    for (int32_t i = 0; sheet.Notes && i < sheet.Notes->Count(); ++i)
        if (const auto* note = dynamic_cast<const TCellNote*>(sheet.Notes->GetItem(i))) {
            // Note columns count from 1: Col 3 is column 2 here, and 3 is already the exclusive
            // end.
            firstCol = std::min(firstCol, note->Col - 1);
            lastColPlus1 = std::max(lastColPlus1, note->Col);
        }
    if (sheet.MergedCells)
        sheet.MergedCells->ExtendDimensions(firstRow, lastRow, firstCol, lastColPlus1);
    if (sheet.ColInfo && sheet.ColInfo->Count() > 0) {
        firstCol = std::min(firstCol, sheet.ColInfo->GetItem(0).First);
        lastColPlus1 = std::max(lastColPlus1, sheet.ColInfo->GetItem(sheet.ColInfo->Count() - 1).Last + 1);
    }
    TSaveDimensions d;
    // The unset marker is tested before clamping, which would otherwise turn INT32_MAX into row
    // 65535.
    d.FirstRow = firstRow == INT32_MAX ? 0 : std::clamp<int64_t>(firstRow, 0, Biff8RowsPlus1 - 1);
    d.LastRowPlus1 = std::clamp<int64_t>(int64_t{lastRow} + 1, 0, Biff8RowsPlus1);
    d.FirstCol = firstCol == INT32_MAX ? 0 : std::clamp(firstCol, 0, Biff8ColsPlus1 - 1);
    d.LastColPlus1 = std::clamp(lastColPlus1, 0, Biff8ColsPlus1);
    return d;
}

std::vector<TRowBlock> RowBlocks(const TCellList& cells)
{
    std::vector<TRowBlock> blocks;
    // 70 rows give 0-31, 32-63 and 64-69; an empty list gives no blocks.
    for (int32_t first = 0; first < cells.Count(); first += RowsPerBlock)
        blocks.push_back({first, std::min(first + RowsPerBlock, cells.Count()) - 1});
    return blocks;
}

} // namespace zv
