#pragma once
// Figures over ranges of a sheet, as a status line shows them: count, sum,
// minimum and maximum of the numbers, and the cells whose values repeat
// (texts ignoring case, formulas by their stored result).
#include <cstdint>
#include <vector>

#include "core/XlsCellRange.h"

namespace zv {

class TSheet;
class TWorkbookGlobals;

struct TRangeStatistics {
    int64_t Count = 0;
    double Sum = 0;
    double Min = 0;
    double Max = 0;
};

// A cell by 1-based row and column.
struct TStatisticsCell {
    int32_t Row = 0;
    int32_t Col = 0;
    bool operator==(const TStatisticsCell&) const = default;
};

// Over the ranges (1-based, inclusive; overlapping cells count once per
// range), numeric cells only: numbers and formulas whose result is a number.
TRangeStatistics GetRangeStatistics(const TSheet& sheet, const TWorkbookGlobals& globals,
                                    const std::vector<TXlsCellRange>& ranges);

// The sum of the numeric cells; the numbers, in range, row and column order,
// when asked. With duplicates, every cell whose value an earlier cell had:
// the first time a value repeats, the earlier cell and the repeating one,
// later repeats only the repeating cell.
double SumRanges(const TSheet& sheet, const TWorkbookGlobals& globals, const std::vector<TXlsCellRange>& ranges,
                 std::vector<double>* numbers, std::vector<TStatisticsCell>* duplicates);

} // namespace zv
