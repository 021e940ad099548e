#pragma once
// The formula cells of one sheet. Every row of the cell list counts the
// formula cells it holds: a formula entry counts itself in when the row
// takes it and out before the row lets it go, whatever the way (a load, a
// copy, a range edit, clearing). What walks the formulas of a sheet (range
// edits, forgetting results) goes through here and reads only the rows that
// hold formulas, instead of every cell of the sheet.
#include <cstdint>
#include <functional>
#include <span>

#include "model/RangeEdit.h"

namespace zv {

class TBaseRowColRecord;
class TCellList;
struct TCellRect;

class TFormulaCache {
public:
    using TVisit = std::function<void(int32_t row, int32_t col, TBaseRowColRecord& formula)>;

    explicit TFormulaCache(const TCellList& cells) : cells_(cells) {}
    TFormulaCache(const TFormulaCache&) = delete;
    TFormulaCache& operator=(const TFormulaCache&) = delete;

    // Formula cells of the sheet.
    int64_t Count() const;
    // Every formula cell, by row and then column (0-based). The visitor may
    // change the formula, not the cells of the list.
    void ForEach(const TVisit& visit) const;
    // The same walk for reading only: no change of the formulas is noted.
    using TRead = std::function<void(int32_t row, int32_t col, const TBaseRowColRecord& formula)>;
    void ForEachToRead(const TRead& read) const;
    // Every formula forgets the result the file stored for it.
    void ClearResults() const;
    // Every formula follows a range edit whose cells have moved already;
    // formulas inside `skip` are left alone.
    void ArrangeRangeEdit(const TRangeEdit& edit, const TArrangeScope& scope,
                          std::span<const TCellRect> skip = {}) const;
    // True when the edit certainly changes no formula of the sheet: it lies
    // on this sheet, wholly below every row its formulas sit on or reach, as
    // the last walk found them and nothing has changed a formula or moved a
    // row of them since. False whenever that is not known.
    bool EditPassesBelow(const TRangeEdit& edit, const TArrangeScope& scope) const;
    // Drops what is kept of the reach: the next edit walks every formula.
    void ForgetReach() const { reachKept_ = false; }
    // Walks of the formulas of a sheet that edits passed by in this process:
    // what edits cost, whatever the clock says.
    static int64_t PassedWalks();

private:
    const TCellList& cells_;
    // The last row the formulas sit on or reach, as the last full walk of
    // ForEach found it, and the count of formula changes it stands for.
    mutable int32_t rowReach_ = 0;
    mutable uint64_t reachAt_ = 0;
    mutable bool reachKept_ = false;
};

} // namespace zv
