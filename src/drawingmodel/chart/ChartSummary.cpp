#include "drawingmodel/chart/ChartSummary.h"

#include <algorithm>

#include "core/ZuraVezException.h"
#include "platform/Exception.h"
#include "drawingmodel/chart/ChartTree.h"
#include "formulas/FormulaToText.h"

namespace zv {

namespace {

// The kind of one CHARTFORMAT block: its chart-group type record, with
// "3d" when the group is drawn in 3-D.
std::u16string GroupKind(const TChartRecord& format)
{
    std::u16string kind;
    bool is3d = false;
    for (const auto& c : format.Children) {
        if (const auto* type = dynamic_cast<const TChartFormatBaseRecord*>(c.get()); type && kind.empty())
            kind = type->KindName();
        is3d = is3d || c->Id == chartid::Chart3D;
    }
    return kind.empty() || !is3d ? kind : kind + u"3d";
}

// Series are drawn chart group by chart group (SERTOCRT), each group's in
// the order of their whole-series DATAFORMAT.
int64_t PlotOrder(const TChartSeriesRecord& series)
{
    int64_t group = 0, order = 0x10000;
    for (const auto& c : series.Children) {
        if (c->Id == chartid::SerToCrt)
            group = c->U16(0);
        else if (const auto* format = dynamic_cast<const TChartDataFormatRecord*>(c.get()); format && format->PointIndex() < 0)
            order = format->SeriesOrder();
    }
    return group << 17 | order;
}

} // namespace

std::u16string ChartLinkText(const TChartAIRecord* link, const IFormulaGlobals* globals)
{
    if (!link)
        return {};
    if (!link->FormulaError.empty())
        return u"#ERROR: " + link->FormulaError;
    if (link->ReferenceType == TChartAIRecord::RefText)
        return link->Literal() ? u"\"" + link->LiteralText() + u"\"" : std::u16string();
    if (link->ReferenceType != TChartAIRecord::RefFormula || !link->Tokens || link->Tokens->Count() == 0)
        return {};
    TFormulaTextOptions options;
    options.StorageForm = true;
    try {
        return TFormulaConvertInternalToText::AsStringEx(*link->Tokens, -1, -1, nullptr, globals, options,
                                                         DefaultFormulaDisplaySettings());
    } catch (const Exception& e) {
        // Tokens that do not make a formula (an operator without operands).
        return u"#ERROR: " + e.Message();
    }
}

TChartSummary SummarizeChart(const TChartDef& chart, const IFormulaGlobals* globals)
{
    TChartSummary summary;
    if (const TChartRecord* top = chart.ChartRecord()) {
        for (const auto& parent : top->Children) {
            if (parent->Id != chartid::AxisParent)
                continue;
            for (const auto& format : parent->Children) {
                if (format->Id != chartid::ChartFormat)
                    continue;
                const std::u16string kind = GroupKind(*format);
                if (kind.empty())
                    continue;
                if (!summary.Kind.empty())
                    summary.Kind += u'+';
                summary.Kind += kind;
            }
        }
    }
    // Series in plot order, file order among equals. The keys walk each series'
    // children, so they are worked out once, not per comparison.
    std::vector<std::pair<int64_t, const TChartSeriesRecord*>> ordered;
    ordered.reserve(chart.Cache().SeriesRecords.size());
    for (const TChartSeriesRecord* series : chart.Cache().SeriesRecords)
        ordered.emplace_back(PlotOrder(*series), series);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : ordered) {
        const TChartSeriesRecord* series = entry.second;
        TChartSeriesSummary s;
        s.Name = ChartLinkText(series->Link(TChartAIRecord::LinkName), globals);
        s.Values = ChartLinkText(series->Link(TChartAIRecord::LinkValues), globals);
        s.Categories = ChartLinkText(series->Link(TChartAIRecord::LinkCategories), globals);
        s.Bubbles = ChartLinkText(series->Link(TChartAIRecord::LinkBubbles), globals);
        s.ChildSeries = static_cast<int32_t>(series->ChildSeries.size());
        summary.Series.push_back(std::move(s));
    }
    return summary;
}

} // namespace zv
