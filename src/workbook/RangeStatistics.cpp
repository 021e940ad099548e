/*
 * Walks the stored cells of the given ranges once and folds them into figures or into a list of
 * repeated values. ForEachCell hands each cell to the caller's lambda, and NumberOf decides
 * whether it takes part in the arithmetic, looking at a formula through Effective. Nothing is
 * recalculated, and no state outlives a call.
 */
#include "workbook/RangeStatistics.h"

#include <algorithm>
#include <unordered_map>

#include "model/CellList.h"
#include "model/CellValueComparer.h"
#include "model/Sheet.h"
#include "workbook/CellEntryValue.h"

namespace zv {

namespace {

// Calls visit(row, col, value) for every stored cell of the ranges (1-based),
// row by row; empty rows and columns cost nothing.
template <typename F>
void ForEachCell(const TSheet& sheet, const TWorkbookGlobals& globals, const std::vector<TXlsCellRange>& ranges,
                 F visit)
{
    const TCellList* cells = sheet.Cells.get();
    if (!cells)
        return;
    for (const TXlsCellRange& r : ranges) {
        // Ranges count from 1 and the row lists from 0. A range that reaches past the last stored
        // row is cut there, and a Top below 1 starts at row 0.
        const int32_t lastRow = std::min(r.Bottom - 1, cells->Count() - 1);
        for (int32_t row = std::max(r.Top - 1, 0); row <= lastRow; ++row) {
            const TCellAndRowRecordList* list = cells->GetRowList(row);
            if (!list)
                continue;
            for (int32_t i = 0; i < list->Count(); ++i) {
                const TCell& entry = list->GetCell(i);
                const int32_t col = entry.GetCol();
                if (col < r.Left - 1 || col > r.Right - 1)
                    continue;
                visit(row + 1, col + 1, CellEntryValue(entry, globals));
            }
        }
    }
}

// The value a cell counts with: a formula's stored result.
TCellValue Effective(const TCellValue& value)
{
    return value.IsFormula() ? TCellValue::FromSingleFormulaValue(value.AsFormula().Result()) : value;
}

// Leaves number untouched when the answer is false, so callers read it only after true.
bool NumberOf(const TCellValue& value, double& number)
{
    const TCellValue v = Effective(value);
    if (!v.IsNumber())
        return false;
    number = v.AsNumber();
    return true;
}

} // namespace

TRangeStatistics GetRangeStatistics(const TSheet& sheet, const TWorkbookGlobals& globals,
                                    const std::vector<TXlsCellRange>& ranges)
{
    TRangeStatistics s;
    ForEachCell(sheet, globals, ranges, [&](int32_t, int32_t, const TCellValue& value) {
        double n = 0;
        if (!NumberOf(value, n))
            return;
        // The first number sets both extremes: for 3 and 5, starting from the default 0 would give
        // a minimum of 0. Without numbers all figures stay 0, and Count tells that case apart.
        s.Min = s.Count == 0 ? n : std::min(s.Min, n);
        s.Max = s.Count == 0 ? n : std::max(s.Max, n);
        s.Sum += n;
        ++s.Count;
    });
    return s;
}

double SumRanges(const TSheet& sheet, const TWorkbookGlobals& globals, const std::vector<TXlsCellRange>& ranges,
                 std::vector<double>* numbers, std::vector<TStatisticsCell>* duplicates)
{
    double sum = 0;
    // The first cell of each value, and whether it was reported already.
    std::unordered_map<TCellValue, std::pair<TStatisticsCell, bool>, TObjectCaseInsensitiveComparer,
                       TObjectCaseInsensitiveComparer>
        firstOf;
    ForEachCell(sheet, globals, ranges, [&](int32_t row, int32_t col, const TCellValue& value) {
        double n = 0;
        if (NumberOf(value, n)) {
            sum += n;
            if (numbers)
                numbers->push_back(n);
        }
        // Cells that are not numbers get here too, as texts can repeat as well.
        if (!duplicates)
            return;
        const TCellValue key = Effective(value);
        if (key.IsEmpty())
            return;
        auto [at, inserted] = firstOf.try_emplace(key, TStatisticsCell{row, col}, false);
        if (inserted)
            return;
        // With the same value in A1, A2 and A3, A2 reports A1 and A2, then A3 reports only itself;
        // the flag keeps A1 from being listed twice.
        if (!at->second.second) {
            duplicates->push_back(at->second.first);
            at->second.second = true;
        }
        duplicates->push_back({row, col});
    });
    return sum;
}

} // namespace zv
