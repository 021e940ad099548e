#pragma once
// The view records of a sheet as the loader places them (WINDOW2, SCL, PLV,
// PANE, SELECTION) and the selection they describe, joined per pane.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/ByteArray.h"
#include "core/XlsCellRange.h"
#include "model/RecordList.h"

namespace zv {

class TSheet;
class TWindow;

// One pane's selected ranges and active cell (0-based as stored).
struct TPaneSelection {
    int32_t ActiveRow = 0;
    int32_t ActiveCol = 0;
    int32_t ActiveRangeIndex = 0;
    std::vector<TXlsCellRange> Ranges;  // 1-based, inclusive
};

// The selections of the four panes (0 bottom right .. 3 top left).
class TSheetSelection {
public:
    static constexpr int32_t PaneCount = 4;

    // A SELECTION body: pane, active cell, active range index and the
    // ranges. A pane above 3 is ignored; ranges of a pane split over several
    // records are joined. A count that runs past the body: XlsErr 4.
    void AddSelectionRecord(TByteSpan body);
    // The joined selection of the SELECTION records kept by a sheet window.
    static TSheetSelection FromRecords(const TMiscRecordList& records);

    const TPaneSelection* GetPane(int32_t pane) const;
    // A pane's ranges; empty when the pane has none.
    std::vector<TXlsCellRange> GetSelection(int32_t pane) const;
    // A pane's active cell, 1-based; nothing when the pane has no selection.
    std::optional<std::pair<int32_t, int32_t>> GetActiveCell(int32_t pane) const;
    // 0 when the pane has no selection.
    int32_t GetActiveRangeIndex(int32_t pane) const;
    // Replaces a pane's selection (a pane outside 0..3 is ignored; an empty
    // list changes nothing). A negative active row or column takes the
    // first range's top row or left column; all 0-based.
    void SetSelection(int32_t pane, const std::vector<TXlsCellRange>& ranges, int32_t activeRow, int32_t activeCol,
                      int32_t activeRangeIndex);

private:
    std::array<std::optional<TPaneSelection>, PaneCount> panes_;
};

// Placing while loading. The record goes into the sheet's window, created
// when missing; a later WINDOW2 or PANE replaces the earlier one.
// WINDOW2 of another length than 10 or 18 bytes, SCL shorter than 4 and
// PANE shorter than 10 bytes: XlsErr 4.
void PlaceWindow2(TSheet& sheet, TRecordPtr<TxBaseRecord> record);
void PlaceScl(TSheet& sheet, TRecordPtr<TxBaseRecord> record);
void PlacePlv(TSheet& sheet, TRecordPtr<TxBaseRecord> record);
void PlacePane(TSheet& sheet, TRecordPtr<TxBaseRecord> record);
// The body is checked as a selection before the record is kept.
void PlaceSelection(TSheet& sheet, TRecordPtr<TxBaseRecord> record);

} // namespace zv
