// The BIFF8 chart substream reader: the input is a run of records (id and
// length words, then the body), built into a chart record tree with its AI
// formulas (and each record made in the class the loaders keep it in),
// summarised as the dumps do, its axes, legend, shape properties
// and gel frames read, the text, frame, series and legend-entry options
// decoded, then a series added, moved to another group and one removed
// with the legend.
#include "FuzzSupport.h"

#include <vector>

#include "biff/MiscRecords.h"
#include "drawing/chart/ChartFormatOptions.h"
#include "drawing/chart/ChartGelFrame.h"
#include "drawingmodel/chart/ChartObjects.h"
#include "drawingmodel/chart/ChartShapeProps.h"
#include "drawingmodel/chart/ChartSummary.h"
#include "drawingmodel/chart/ChartTree.h"
#include "formulas/FunctionCache.h"
#include "model/FontRecord.h"

namespace {

// Every SHAPEPROPSSTREAM and GELFRAME of the tree, decoded.
void DecodeFormats(const std::vector<zv::TChartRecordPtr>& list)
{
    for (size_t i = 0; i < list.size(); ++i) {
        const zv::TChartRecord& r = *list[i];
        try {
            if (const auto* props = dynamic_cast<const zv::TChartShapePropsStreamRecord*>(&r))
                zv::ReadChartShapeProps(*props);
            else if (r.Id == zv::chartid::GelFrame)
                zv::ReadChartGelFrame(list, i);
            static const zv::TFontRecordList fonts;
            if (const auto* text = dynamic_cast<const zv::TChartTextRecord*>(&r))
                zv::DescribeLabel(*text, fonts, nullptr);
            else if (const auto* frame = dynamic_cast<const zv::TChartFrameRecord*>(&r))
                zv::GetFrameOptions(*frame);
            else if (const auto* format = dynamic_cast<const zv::TChartDataFormatRecord*>(&r))
                zv::GetChartSeriesOptions(*format);
            else if (const auto* entry = dynamic_cast<const zv::TChartLegendXnRecord*>(&r))
                zv::GetEntryOptions(*entry, fonts);
            else if (r.Id == zv::chartid::AxisParent)
                zv::GetChartPlotArea(r);
        } catch (const zvfuzz::ECoded&) {
        }
        DecodeFormats(r.Children);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<zv::TChartRawRecord> records;
    // A CHART record first, so that most inputs reach the tree.
    static const uint8_t chartBody[16] = {};
    records.push_back({zv::chartid::Chart, zv::TByteSpan(chartBody, sizeof chartBody)});
    size_t pos = 0;
    while (pos + 4 <= size) {
        const int32_t id = data[pos] | (data[pos + 1] << 8);
        size_t length = data[pos + 2] | (data[pos + 3] << 8);
        pos += 4;
        if (length > size - pos)
            length = size - pos;
        records.push_back({id, zv::TByteSpan(data + pos, length)});
        pos += length;
    }
    // The records as the loaders keep them, in their chart classes.
    for (const zv::TChartRawRecord& r : records) {
        std::vector<uint8_t> body(r.Data.begin(), r.Data.end());
        zv::TRecordPtr<zv::TContinueRecord> none;
        const zv::TRecordPtr<zv::TxBaseRecord> kept = zv::CreateChartKeptRecord(r.Id, body, none);
        if (const auto* layout = dynamic_cast<const zv::TCrtLayout12Record*>(kept.get()))
            layout->GetAutoLayoutType();
        if (const auto* ml = dynamic_cast<const zv::TCrtMlFrtRecord*>(kept.get()))
            ml->GetTokenValue(ml->GetWord12() + ml->GetWord18());
    }
    zv::TFunctionCache functions;
    try {
        zv::TChartDef chart;
        chart.LoadChartRecords(records, zv::TChartReadContext{&functions, nullptr});
        zv::SummarizeChart(chart, nullptr);
        zv::GetChartAxes(chart, nullptr);
        zv::GetChartLegend(chart);
        zv::GetChartSeries(chart, nullptr);
        // As the workbook's chart reads them: with each DATAFORMAT's shape
        // properties; a GELFRAME or stream that does not read gives its code.
        try {
            zv::GetChartSeries(chart, nullptr, [](const zv::TChartDataFormatRecord& format) {
                const zv::TChartSeriesOptions o = zv::GetChartSeriesOptions(format);
                zv::TChartPointFormat point;
                point.PointIndex = o.PointIndex;
                point.Line = o.Line;
                point.Marker = o.Marker;
                return point;
            });
        } catch (const zvfuzz::ECoded&) {
        }
        DecodeFormats(chart.Records());
        zv::AddChartSeries(chart, u"added", u"", u"", 0, nullptr);
        zv::SetChartSeriesGroup(chart, static_cast<int32_t>(size % 2), static_cast<uint16_t>(size % 3));
        zv::GetChartSeries(*chart.Clone(), nullptr);
        // The edits keep the caches: a second summary walks them.
        zv::DeleteChartSeries(chart, size % 3);
        zv::DeleteChartLegend(chart);
        zv::SummarizeChart(chart, nullptr);
    } catch (const zvfuzz::ECoded&) {
    }
    return 0;
}
