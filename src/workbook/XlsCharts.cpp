#include "workbook/XlsCharts.h"

#include "core/ZuraVezException.h"
#include "platform/Exception.h"
#include "drawing/officeart/EscherRecord.h"
#include "drawing/officeart/ShapeRecords.h"
#include "biff/RecordIds.h"
#include "core/ByteReader.h"
#include "drawing/sheetdrawing/Biff5Pictures.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/ObjRecord.h"
#include "drawingmodel/chart/ChartTree.h"
#include "formulas/FormulaWorkbookReferences.h"
#include "formulas/FunctionCache.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsFile.h"

namespace zv {

TWorkbookChart::TWorkbookChart() = default;
TWorkbookChart::~TWorkbookChart() = default;
TWorkbookChart::TWorkbookChart(TWorkbookChart&&) noexcept = default;
TWorkbookChart& TWorkbookChart::operator=(TWorkbookChart&&) noexcept = default;

namespace {

// A kept record and its CONTINUE bodies as raw chart records.
void AppendRaw(const TBaseRecord* record, std::vector<TChartRawRecord>& out)
{
    const auto* x = dynamic_cast<const TxBaseRecord*>(record);
    if (!x)
        return;
    bool first = true;
    for (TByteSpan piece : x->GetPieces()) {
        out.push_back({first ? x->GetId() : chartid::Continue, piece});
        first = false;
    }
}

void BuildChart(TWorkbookChart& chart, const std::vector<TChartRawRecord>& raw, TFormulaWorkbookReferences& refs)
{
    chart.Functions = std::make_shared<TFunctionCache>();
    auto def = std::make_unique<TChartDef>();
    try {
        def->LoadChartRecords(raw, TChartReadContext{chart.Functions.get(), &refs});
        chart.Summary = SummarizeChart(*def, &refs);
        chart.Axes = GetChartAxes(*def, &refs);
        chart.Legend = GetChartLegend(*def);
        chart.Title = GetChartTitle(*def, &refs);
        chart.Def = std::move(def);
    } catch (const Exception& e) {
        chart.Error = e.Message();
    }
}

// The charts of a BIFF3-5 sheet: a chart OBJ kept among the sheet's other
// records, its substream (BOF to EOF) right after it.
void AppendOldObjCharts(const TSheet& sheet, TFormulaWorkbookReferences& refs, std::vector<TWorkbookChart>& charts)
{
    const TMiscRecordList* records = sheet.OtherRecords.get();
    for (int32_t i = 0; records && i + 1 < records->Count(); ++i) {
        const auto* obj = dynamic_cast<const TxBaseRecord*>((*records)[i]);
        const auto* bof = dynamic_cast<const TxBaseRecord*>((*records)[i + 1]);
        if (!obj || !bof || obj->GetId() != biff::IdObj || bof->GetId() != biff::IdBof ||
            obj->Data.size() < TBiff5Picture::ObjCommonSize || TByteReader::Load16(obj->Data.data() + 4) != TObjRecord::OtChart)
            continue;
        std::vector<TChartRawRecord> raw;
        int32_t depth = 0;
        for (int32_t k = i + 1; k < records->Count(); ++k) {
            AppendRaw((*records)[k], raw);
            const int32_t id = (*records)[k]->GetId();
            depth += id == biff::IdBof ? 1 : id == biff::IdEof ? -1 : 0;
            if (depth == 0)
                break;
        }
        TWorkbookChart chart;
        chart.Embedded = true;
        chart.ObjectId = TByteReader::Load16(obj->Data.data() + 6);
        try {
            chart.Anchor = Biff5ObjAnchor(TByteSpan(obj->Data.data(), obj->Data.size()));
        } catch (const Exception&) {
            // cells outside the sheet: the chart is listed without them
        }
        BuildChart(chart, raw, refs);
        charts.push_back(std::move(chart));
    }
}

bool HoldsChart(const std::vector<TChartRawRecord>& raw)
{
    for (const TChartRawRecord& r : raw)
        if (r.Id == chartid::Chart)
            return true;
    return false;
}

} // namespace

std::vector<TWorkbookChart> ListXlsCharts(TXlsFile& file, int32_t sheetIndex)
{
    std::vector<TWorkbookChart> charts;
    TWorkbook& book = file.Workbook();
    const TSheet* sheet = book.Sheets->GetSheet(sheetIndex);
    TFormulaWorkbookReferences refs(*book.Globals);
    if (const auto* chartSheet = dynamic_cast<const TZvChart*>(sheet)) {
        std::vector<TChartRawRecord> raw;
        for (int32_t i = 0; i < chartSheet->ChartRecords.Count(); ++i)
            AppendRaw(chartSheet->ChartRecords.GetItem(i), raw);
        if (HoldsChart(raw)) {
            charts.emplace_back();
            BuildChart(charts.back(), raw, refs);
        }
    }
    AppendOldObjCharts(*sheet, refs, charts);
    const bool chartsFromParts = sheet->ChartDef && sheet->ChartDef->Count() > 0;
    const TEscherContainerRecord* root = file.Drawings().Tree(book, *sheet).Root();
    if (!root)
        return charts;
    ForEachEscherRecord(*root, [&](const TEscherRecord& r, int) {
        const auto* client = dynamic_cast<const TEscherClientDataRecord*>(&r);
        const auto* data = client ? dynamic_cast<const TRawClientData*>(client->ClientData.get()) : nullptr;
        if (!data || !data->Obj() || data->Obj()->GetObjType() != TObjRecord::OtChart)
            return;
        std::vector<TChartRawRecord> raw;
        for (size_t i = 1; i < data->Records().size(); ++i)
            AppendRaw(data->Records()[i].get(), raw);
        TWorkbookChart chart;
        chart.Embedded = true;
        chart.ObjectId = data->Obj()->GetObjId();
        const auto* shape = dynamic_cast<const TEscherSpContainerRecord*>(client->Parent);
        if (shape)
            if (const auto* anchor = dynamic_cast<const TEscherImageAnchorRecord*>(shape->ClientAnchor))
                chart.Anchor = anchor->GetAnchor();
        if (HoldsChart(raw))
            BuildChart(chart, raw, refs);
        else if (chartsFromParts)
            return;  // a frame of an Open XML drawing: its chart is listed from its part
        else
            chart.Error = u"The object holds no chart.";
        charts.push_back(std::move(chart));
    });
    return charts;
}

} // namespace zv
