/*
 * Walks the formula cells of one sheet and remembers the last row they sit on or reach, so that an
 * edit wholly below that row can skip the walk. ForEach serves the walks that may change formulas
 * and renews the remembered reach; ArrangeRangeEdit asks EditPassesBelow before it starts one. The
 * reach counts as known while the formula change count still equals reachAt_ and no row up to the
 * reach has moved.
 */
#include "model/FormulaCache.h"

#include <algorithm>
#include <atomic>

#include "core/SingleFormulaValue.h"
#include "model/CellFormulaChanges.h"
#include "model/CellList.h"

namespace zv {

int64_t TFormulaCache::Count() const
{
    int64_t count = 0;
    for (int32_t r = 0; r < cells_.Count(); ++r)
        if (const TCellAndRowRecordList* list = cells_.GetRowList(r))
            count += list->FormulaCount();
    return count;
}

namespace {

// Every formula cell of the list, by row and then column.
template <class F>
void WalkCellFormulas(const TCellList& cells, F&& visit)
{
    for (int32_t r = 0; r < cells.Count(); ++r) {
        const TCellAndRowRecordList* list = cells.GetRowList(r);
        const int32_t formulas = list ? list->FormulaCount() : 0;
        // The scan ends at the row's last formula: with formulas at entries 0 and 3 of 500, four
        // entries are read.
        for (int32_t i = 0, seen = 0; seen < formulas && i < list->Count(); ++i) {
            const TCell entry = list->GetCell(i);
            if (!entry.IsFormula())
                continue;
            ++seen;
            visit(r, entry.GetCol(), *entry.GetRecord());
        }
    }
}

} // namespace

void TFormulaCache::ForEach(const TVisit& visit) const
{
    // The visitor may change formulas: noted before and after the walk, so
    // nothing read while it ran is kept.
    NoteCellFormulaChange();
    reachKept_ = false;
    // What the formulas reach once the visitor is done with each of them.
    int32_t reach = -1;
    try {
        WalkCellFormulas(cells_, [&visit, &reach](int32_t row, int32_t col, TBaseRowColRecord& formula) {
            visit(row, col, formula);
            // Measured after the visit, because the visitor may have changed what the formula
            // refers to.
            reach = std::max(reach, formula.LastRowReached(row, col));
        });
    } catch (...) {
        // reachKept_ is still false here, so the next edit walks again.
        NoteCellFormulaChange();
        throw;
    }
    NoteCellFormulaChange();
    rowReach_ = reach;
    // Read after the second note; an earlier value would already be out of date and the reach
    // would not be used.
    reachAt_ = CellFormulaChanges();
    cells_.RowSlots().ForgetMoves();
    reachKept_ = true;
}

namespace {
std::atomic<int64_t> passedFormulaWalks{0};
} // namespace

int64_t TFormulaCache::PassedWalks() { return passedFormulaWalks.load(); }

bool TFormulaCache::EditPassesBelow(const TRangeEdit& edit, const TArrangeScope& scope) const
{
    // 3D references of other sheets are not in the reach.
    if (!scope.OnEditedSheet || !reachKept_ || reachAt_ != CellFormulaChanges() ||
        rowReach_ == TBaseRowColRecord::UnboundedRowReach || cells_.RowSlots().FirstMovedSlot() <= rowReach_)
        return false;
    // With a reach of 9, an insert at row 10 passes, but a move from row 20 to row 5 does not.
    const bool below = edit.Range.Top > rowReach_ && (edit.Kind != TRangeEdit::Move || edit.DestRow > rowReach_);
    if (below)
        passedFormulaWalks.fetch_add(1, std::memory_order_relaxed);
    return below;
}

void TFormulaCache::ForEachToRead(const TRead& read) const { WalkCellFormulas(cells_, read); }

void TFormulaCache::ClearResults() const
{
    const TSingleFormulaValue empty = TSingleFormulaValue::CreateEmpty();
    // Going through ForEach makes this count as a formula change.
    ForEach([&empty](int32_t, int32_t, TBaseRowColRecord& formula) { formula.TakeStoredResult(empty); });
}

void TFormulaCache::ArrangeRangeEdit(const TRangeEdit& edit, const TArrangeScope& scope,
                                     std::span<const TCellRect> skip) const
{
    if (EditPassesBelow(edit, scope))
        return;
    ForEach([&edit, &scope, skip](int32_t row, int32_t col, TBaseRowColRecord& formula) {
        // With an empty `skip`, none_of is true and every formula is arranged.
        if (std::none_of(skip.begin(), skip.end(), [row, col](const TCellRect& s) { return s.HasCell(row, col); }))
            formula.ArrangeRangeEdit(row, col, edit, scope);
    });
}

} // namespace zv
