#pragma once
// The chart object interface over a binary chart's record tree: its axes
// and legend as values, and the edits a user makes in memory (removing a
// series or the legend). The values use the words of Open XML charts, so
// that binary and Open XML charts answer alike.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zv {

class IFormulaGlobals;
class TChartDef;

struct TChartAxisInfo {
    // "catAx", "valAx", "dateAx" or "serAx".
    std::u16string Kind;
    // 1 for the primary axis group, 2 for the secondary one.
    int32_t Group = 1;
    bool Reversed = false;
    // Set bounds of a value axis; unset when automatic.
    std::optional<double> Minimum;
    std::optional<double> Maximum;
    std::optional<double> MajorUnit;
    bool MajorGridlines = false;
    bool MinorGridlines = false;
    // "none", "in", "out" or "cross"; a binary axis without TICK record
    // has them as LibreOffice shows it: cross and none.
    std::u16string MajorTickMark = u"cross";
    std::u16string MinorTickMark = u"none";
    // "none", "low", "high" or "nextTo".
    std::u16string TickLabelPosition = u"nextTo";
    // The title's link text (ChartLinkText); empty without a title.
    std::u16string Title;
};

struct TChartLegendInfo {
    // "b", "tr", "t", "r", "l"; "manual" for a legend placed by hand (not
    // docked, or an Open XML legend with a manual layout).
    std::u16string Position;
    bool Overlay = false;
    // The LEGEND's rectangle in the chart's units.
    uint32_t X = 0, Y = 0, Width = 0, Height = 0;
};

// The axes of every axis group, group by group in file order.
std::vector<TChartAxisInfo> GetChartAxes(const TChartDef& chart, const IFormulaGlobals* globals);

// The first legend of the chart's groups; none when the chart shows none.
std::optional<TChartLegendInfo> GetChartLegend(const TChartDef& chart);

// Removes every chart group's legend, with the future-record block ends that
// close blocks opened inside it. False when the chart had none.
bool DeleteChartLegend(TChartDef& chart);

// Removes the n-th SERIES (0-based, file order) with its subtree; the other
// series' DATAFORMAT series numbers above it move down by one and data
// labels linked to it go too. False when there is no such series.
bool DeleteChartSeries(TChartDef& chart, int32_t n);

} // namespace zv
