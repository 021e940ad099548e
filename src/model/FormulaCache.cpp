#include "model/FormulaCache.h"

#include <algorithm>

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
    struct TNoteAfter {
        ~TNoteAfter() { NoteCellFormulaChange(); }
    } noteAfter;
    WalkCellFormulas(cells_, visit);
}

void TFormulaCache::ForEachToRead(const TRead& read) const { WalkCellFormulas(cells_, read); }

void TFormulaCache::ClearResults() const
{
    const TSingleFormulaValue empty = TSingleFormulaValue::CreateEmpty();
    ForEach([&empty](int32_t, int32_t, TBaseRowColRecord& formula) { formula.TakeStoredResult(empty); });
}

void TFormulaCache::ArrangeRangeEdit(const TRangeEdit& edit, const TArrangeScope& scope,
                                     std::span<const TCellRect> skip) const
{
    ForEach([&edit, &scope, skip](int32_t row, int32_t col, TBaseRowColRecord& formula) {
        if (std::none_of(skip.begin(), skip.end(), [row, col](const TCellRect& s) { return s.HasCell(row, col); }))
            formula.ArrangeRangeEdit(row, col, edit, scope);
    });
}

} // namespace zv
