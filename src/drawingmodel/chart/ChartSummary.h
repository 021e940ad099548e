#pragma once
// What a chart shows in words: its kind and, per series, the texts of its
// links (name, categories, values, bubble sizes), for the dumps and the
// workbook's chart queries.
#include <string>
#include <vector>

namespace zv {

class IFormulaGlobals;
class TChartAIRecord;
class TChartDef;

struct TChartSeriesSummary {
    std::u16string Name;
    std::u16string Categories;
    std::u16string Values;
    std::u16string Bubbles;
    // Trend lines and error bars of the series.
    int32_t ChildSeries = 0;
};

struct TChartSummary {
    // The chart groups' kinds joined with "+" ("column", "line+column",
    // "pie3d"); empty when the chart names none.
    std::u16string Kind;
    // In plot order.
    std::vector<TChartSeriesSummary> Series;
};

// A link's text: a formula as Open XML stores it (no "="), a literal text
// in double quotes, nothing for an automatic link; a formula that did not
// read gives "#ERROR: " and the reason.
std::u16string ChartLinkText(const TChartAIRecord* link, const IFormulaGlobals* globals);

TChartSummary SummarizeChart(const TChartDef& chart, const IFormulaGlobals* globals);

} // namespace zv
