#pragma once
// The selection of a sheet window: per pane the selected ranges and the
// active cell, as SELECTION records and sheetView/selection elements give it.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/ByteArray.h"
#include "core/XlsCellRange.h"
#include "model/ExcelRange.h"
#include "model/RangeEdit.h"

namespace zv {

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

    // The selection of pane `from` becomes that of pane `to`; the other
    // panes lose theirs (panes frozen or unfrozen).
    void MovePane(int32_t from, int32_t to);
    bool IsEmpty() const { return PanesWithSelection() == 0; }
    int32_t PanesWithSelection() const;

    // The selected cells follow a range edit of the sheet (0-based) as the
    // cells do. Cells the edit takes away (deleted, overwritten) leave their
    // selection where it was, as the sheet's cursor stays on the rows that
    // close up; the active cell keeps inside its range. Ranges reversed or
    // off the sheet stay as read. A pane whose cells lie apart from all the
    // edit reaches is not walked.
    void FollowRangeEdit(const TRangeEdit& edit);

private:
    std::array<std::optional<TPaneSelection>, PaneCount> panes_;
    // The rectangle (0-based) around each pane's selected cells, known
    // until the pane changes.
    mutable std::array<std::optional<TExcelRange>, PaneCount> bounds_;
};

} // namespace zv
