/*
 * Keeps the selected ranges and the active cell of each pane of a sheet and moves them along when
 * cells are edited. Records read from a file add their ranges to a pane, while SetSelection
 * replaces the pane as a whole. Ranges are 1-based and the active cell is 0-based, so the methods
 * convert between the two. bounds_ caches a rectangle round all that a pane selects; whatever
 * changes a pane must reset it, since FollowRangeEdit relies on it to pass over panes out of an
 * edit's reach.
 */
#include "model/Selection.h"

#include <algorithm>

#include "core/ByteReader.h"
#include "core/SheetLimits.h"
#include "core/ZuraVezException.h"
#include "model/RangeEditRects.h"

namespace zv {

namespace {

// Two 16-bit rows and two 8-bit columns, as the loop in AddSelectionRecord reads them.
constexpr size_t SelectionRangeSize = 6;

} // namespace

void TSheetSelection::AddSelectionRecord(TByteSpan body)
{
    TByteReader r(body, XlsErr::InvalidFile);
    const uint8_t pane = r.ReadU8();
    const uint16_t activeRow = r.ReadU16();
    const uint16_t activeCol = r.ReadU16();
    const uint16_t activeIndex = r.ReadU16();
    const uint16_t count = r.ReadU16();
    // The ranges must fit the body whatever the pane: the record is kept.
    r.CheckCount(count, SelectionRangeSize);
    if (pane >= PaneCount)
        return;
    bounds_[pane].reset();
    // A pane already filled is kept, so several records for one pane join their ranges, and the
    // active cell comes from the last of them.
    std::optional<TPaneSelection>& slot = panes_[pane];
    if (!slot)
        slot.emplace();
    slot->ActiveRow = activeRow;
    slot->ActiveCol = activeCol;
    slot->ActiveRangeIndex = activeIndex;
    // Grown by half at least: a sheet may hold thousands of these records.
    if (const size_t needed = slot->Ranges.size() + count; needed > slot->Ranges.capacity())
        slot->Ranges.reserve(std::max(needed, slot->Ranges.capacity() + slot->Ranges.capacity() / 2));
    for (uint16_t i = 0; i < count; ++i) {
        // Stored as first row, last row, first column, last column, 0-based, while Create takes
        // top, left, bottom, right. Stored 4, 9, 1, 3 becomes Create(5, 2, 10, 4).
        const int32_t top = r.ReadU16();
        const int32_t bottom = r.ReadU16();
        const int32_t left = r.ReadU8();
        const int32_t right = r.ReadU8();
        slot->Ranges.push_back(TXlsCellRange::Create(top + 1, left + 1, bottom + 1, right + 1));
    }
}

// The pointer leads into panes_, so it must not be used once that pane is replaced, moved or
// reset.
const TPaneSelection* TSheetSelection::GetPane(int32_t pane) const
{
    if (pane < 0 || pane >= PaneCount || !panes_[pane])
        return nullptr;
    return &*panes_[pane];
}

std::vector<TXlsCellRange> TSheetSelection::GetSelection(int32_t pane) const
{
    const TPaneSelection* p = GetPane(pane);
    return p ? p->Ranges : std::vector<TXlsCellRange>();
}

std::optional<std::pair<int32_t, int32_t>> TSheetSelection::GetActiveCell(int32_t pane) const
{
    const TPaneSelection* p = GetPane(pane);
    if (!p)
        return std::nullopt;
    return std::make_pair(p->ActiveRow + 1, p->ActiveCol + 1);
}

int32_t TSheetSelection::GetActiveRangeIndex(int32_t pane) const
{
    const TPaneSelection* p = GetPane(pane);
    return p ? p->ActiveRangeIndex : 0;
}

void TSheetSelection::SetSelection(int32_t pane, const std::vector<TXlsCellRange>& ranges, int32_t activeRow,
                                   int32_t activeCol, int32_t activeRangeIndex)
{
    // An empty list does not clear the pane; the selection it had stays.
    if (pane < 0 || pane >= PaneCount || ranges.empty())
        return;
    bounds_[static_cast<size_t>(pane)].reset();
    // Destroys the pane's former ranges before the new ones are copied, so the argument must not
    // be the vector held by this same pane.
    TPaneSelection& slot = panes_[static_cast<size_t>(pane)].emplace();
    // Ranges are 1-based, the active cell 0-based as stored.
    slot.ActiveRow = activeRow < 0 ? ranges.front().Top - 1 : activeRow;
    // Row and column fall back separately: with a first range at Top 5 and Left 2, passing -1 for
    // both gives row 4 and column 1.
    slot.ActiveCol = activeCol < 0 ? ranges.front().Left - 1 : activeCol;
    slot.ActiveRangeIndex = activeRangeIndex;
    slot.Ranges = ranges;
}

// Leaves at most the target pane filled. If the source has no selection, the target loses its own
// too.
void TSheetSelection::MovePane(int32_t from, int32_t to)
{
    if (from < 0 || from >= PaneCount || to < 0 || to >= PaneCount)
        return;
    bounds_ = {};
    if (from != to)
        panes_[static_cast<size_t>(to)] = std::move(panes_[static_cast<size_t>(from)]);
    // A moved-from optional still counts as filled, so the source has to be reset explicitly.
    for (int32_t pane = 0; pane < PaneCount; ++pane)
        if (pane != to)
            panes_[static_cast<size_t>(pane)].reset();
}

int32_t TSheetSelection::PanesWithSelection() const
{
    int32_t count = 0;
    for (const auto& pane : panes_)
        count += pane ? 1 : 0;
    return count;
}

namespace {

// A selected range (1-based) as the cells it holds, 0-based.
TExcelRange SelectedCells(const TXlsCellRange& r) { return TExcelRange(r.Top - 1, r.Bottom - 1, r.Left - 1, r.Right - 1); }

// Rectangles that fail this test are not handed to ArrangeRect and keep their place.
bool SelectionOnSheet(const TExcelRange& r)
{
    return !r.IsEmpty() && r.FirstRow >= 0 && r.FirstCol >= 0 && r.LastRow <= MaxRow() && r.LastCol <= MaxColumn();
}

} // namespace

void TSheetSelection::FollowRangeEdit(const TRangeEdit& edit)
{
    const std::vector<TExcelRange> reach = EditReach(edit);
    for (size_t pane = 0; pane < panes_.size(); ++pane) {
        if (!panes_[pane])
            continue;
        TPaneSelection& p = *panes_[pane];
        if (!bounds_[pane]) {
            // Starts from the active cell because it may lie outside the ranges. An active cell at
            // row 0, column 0 with a range over rows 4 to 9 and columns 1 to 3 gives rows 0 to 9
            // and columns 0 to 3.
            TExcelRange b(p.ActiveRow, p.ActiveRow, p.ActiveCol, p.ActiveCol);
            for (const TXlsCellRange& r : p.Ranges) {
                const TExcelRange cells = SelectedCells(r);
                if (cells.IsEmpty())
                    continue;
                b = TExcelRange(std::min(b.FirstRow, cells.FirstRow), std::max(b.LastRow, cells.LastRow),
                                std::min(b.FirstCol, cells.FirstCol), std::max(b.LastCol, cells.LastCol));
            }
            bounds_[pane] = b;
        }
        const TExcelRange& b = *bounds_[pane];
        // The rectangle may also cover unselected cells, so a hit only means that the ranges have
        // to be looked at one by one.
        if (std::none_of(reach.begin(), reach.end(), [&b](const TExcelRange& area) {
                return b.Intersects(area.FirstRow, area.FirstCol, area.LastRow, area.LastCol);
            }))
            continue;
        // This ends the life of what b refers to, so b must not be used from here on. The next
        // edit works the bounds out again.
        bounds_[pane].reset();
        // The active cell stays inside its range when it lay there.
        const bool hasActiveRange = p.ActiveRangeIndex >= 0 && static_cast<size_t>(p.ActiveRangeIndex) < p.Ranges.size();
        // Must be worked out before the loop below, which overwrites the ranges with their new
        // places.
        const bool activeInside =
            hasActiveRange &&
            SelectedCells(p.Ranges[static_cast<size_t>(p.ActiveRangeIndex)]).HasCell(p.ActiveRow, p.ActiveCol);
        for (TXlsCellRange& r : p.Ranges) {
            TExcelRange cells = SelectedCells(r);
            if (SelectionOnSheet(cells) && ArrangeRect(cells, edit))
                r = cells.ToCellRange();
        }
        TExcelRange active(p.ActiveRow, p.ActiveRow, p.ActiveCol, p.ActiveCol);
        const bool activeMoves = SelectionOnSheet(active) && ArrangeRect(active, edit);
        if (activeInside) {
            // Where the cell went, else where it stood, else the nearest
            // cell of its range.
            const TExcelRange cells = SelectedCells(p.Ranges[static_cast<size_t>(p.ActiveRangeIndex)]);
            // Clamping picks the nearest cell: if the active row was 9 and the range now covers
            // rows 2 to 5, the row becomes 5. A row already within 2 to 5 stays as it is.
            if (!activeMoves || !cells.HasCell(active.FirstRow, active.FirstCol))
                active = TExcelRange(std::clamp(p.ActiveRow, cells.FirstRow, cells.LastRow),
                                     std::clamp(p.ActiveRow, cells.FirstRow, cells.LastRow),
                                     std::clamp(p.ActiveCol, cells.FirstCol, cells.LastCol),
                                     std::clamp(p.ActiveCol, cells.FirstCol, cells.LastCol));
            p.ActiveRow = active.FirstRow;
            p.ActiveCol = active.FirstCol;
        } else if (activeMoves) {
            // An active cell outside its range follows the edit on its own, with no tie to where
            // the ranges went.
            p.ActiveRow = active.FirstRow;
            p.ActiveCol = active.FirstCol;
        }
    }
}

} // namespace zv
