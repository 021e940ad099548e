#pragma once
// The charts of a loaded binary workbook, built from the records the loader
// kept: a chart sheet's substream, and each embedded chart's substream after
// the OBJ record of its drawing object, anchored by that object's shape.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drawingmodel/anchors/ClientAnchor.h"
#include "drawingmodel/chart/ChartObjects.h"
#include "drawingmodel/chart/ChartSummary.h"

namespace zv {

class TChartDef;
class TFunctionCache;
class TXlsFile;

struct TWorkbookChart {
    TWorkbookChart();
    ~TWorkbookChart();
    TWorkbookChart(TWorkbookChart&&) noexcept;
    TWorkbookChart& operator=(TWorkbookChart&&) noexcept;

    bool Embedded = false;
    // The drawing object's cells; unset (rows -1) for a chart sheet.
    TClientAnchor Anchor = TClientAnchor::CreateUnset();
    // The object id of the embedded chart's OBJ record.
    int32_t ObjectId = 0;
    // The tree; nil when the substream did not read (Error says why).
    std::unique_ptr<TChartDef> Def;
    std::u16string Error;
    TChartSummary Summary;
    std::vector<TChartAxisInfo> Axes;
    std::optional<TChartLegendInfo> Legend;
    std::optional<std::u16string> Title;
    // The AI formulas' functions live here.
    std::shared_ptr<TFunctionCache> Functions;
};

// The charts of the sheet (0-based) in file order: a chart sheet's own chart
// first, then those of its drawing. A chart that does not read keeps its
// place with its error; the sheet's drawing failing to read raises its own
// coded error.
std::vector<TWorkbookChart> ListXlsCharts(TXlsFile& file, int32_t sheet);

} // namespace zv
