#include "workbook/XlsCharts.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>
#include <optional>

#include "core/NumberConversions.h"
#include "core/ZuraVezErrorInfo.h"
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
#include "model/WorkbookGlobals.h"
#include "workbook/LazyWorkbookReferences.h"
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

void ReportUnreadChart(std::u16string message)
{
    if (IsZuraVezTraceActive())
        TZuraVezErrorInfo::NotifyAndFree(std::make_unique<TRecoveryInvalidDrawing>(std::move(message), std::u16string()));
}

// How the reports name a chart: the sheet's own, or an embedded one by its
// object id.
std::u16string ChartPlace(const TWorkbookChart& chart, const std::u16string& sheetName)
{
    return (chart.Embedded ? u"The embedded chart " + IntToStr(chart.ObjectId) + u" of sheet \"" : u"The chart of sheet \"") +
           sheetName + u"\"";
}

void ReportDamagedChartObj(const TWorkbookChart& chart, const std::u16string& sheetName)
{
    ReportUnreadChart(ChartPlace(chart, sheetName) + u" has an OBJ record that does not read as a chart's; the chart is kept.");
}

TWorkbookChartPtr BuildChart(TWorkbookChartPtr chart, const std::vector<TChartRawRecord>& raw,
                             const IFormulaNameList& refs, const IFormulaGlobals& texts,
                             const std::u16string& sheetName)
{
    chart->Functions = std::make_shared<TFunctionCache>();
    auto def = std::make_unique<TChartDef>();
    try {
        def->LoadChartRecords(raw, TChartReadContext{chart->Functions.get(), &refs});
        chart->Def = std::move(def);
        chart->Describe(&texts);
        // What the tree reads past without a word: the chart's own record
        // cut short; and how it read around a damaged block structure, each
        // kind said once.
        constexpr size_t ChartSize = 16;
        if (std::any_of(raw.begin(), raw.end(),
                        [](const TChartRawRecord& r) { return r.Id == chartid::Chart && r.Data.size() < ChartSize; }))
            ReportUnreadChart(ChartPlace(*chart, sheetName) +
                              u" has a CHART record cut short; its place and size read as 0.");
        static constexpr std::pair<uint32_t, const char16_t*> repairs[] = {
            {TChartDef::ChartBlockOpened,
             u" has no BEGIN record after its CHART record; the records after it are read as the chart's."},
            {TChartDef::OrphanBlockSkipped,
             u" has a BEGIN record after a record that owns no block; the block is skipped."},
            {TChartDef::DeepBlockSkipped, u" has blocks nested too deep; the deeper blocks are skipped."},
            {TChartDef::StrayEndDropped, u" has an END record that closes no block of the chart; it is dropped."},
            {TChartDef::OpenBlocksClosed,
             u" has blocks without their END record; they are closed where the chart's records end."},
            {TChartDef::SecondBlockJoined,
             u" has a block after a record whose block was already read; the record that owned it is lost, and "
             u"what it held joins the earlier block."},
        };
        for (const auto& [repair, text] : repairs)
            if (chart->Def->Repairs() & repair)
                ReportUnreadChart(ChartPlace(*chart, sheetName) + text);
    } catch (const Exception& e) {
        chart->Def.reset();
        chart->Error = e.Message();
        ReportUnreadChart(ChartPlace(*chart, sheetName) + u" does not read (" + chart->Error +
                          u"); it is listed without its contents.");
    }
    return chart;
}

// A chart of the sheet as found in its records: where it lies, the record
// that starts it, and how to read it when the store does not hold it yet:
// Build, or for a drawing object its client data (a listing of many charts
// the store holds then makes no builder for each).
struct TFoundChart {
    int32_t Kind = 0;
    int32_t ObjectId = 0;
    const TBaseRecord* Source = nullptr;
    // A drawing object's client data serial, which no later object reuses.
    uint64_t Serial = 0;
    std::function<TWorkbookChartPtr()> Build;
    const TRawClientData* Data = nullptr;
    bool ChartObj = false;
    // Where the drawing places the object now.
    std::optional<TClientAnchor> Anchor;
};

// The records a drawing object's client data keeps after its OBJ.
std::vector<TChartRawRecord> RawOfClientData(const TRawClientData& data)
{
    std::vector<TChartRawRecord> raw;
    for (size_t i = 1; i < data.Records().size(); ++i)
        AppendRaw(data.Records()[i].get(), raw);
    return raw;
}

// Whether the records after the OBJ hold a CHART record, as HoldsChart of
// RawOfClientData says, without gathering them: listed at each range edit.
bool ClientDataHoldsChart(const TRawClientData& data)
{
    for (size_t i = 1; i < data.Records().size(); ++i)
        if (const auto* x = dynamic_cast<const TxBaseRecord*>(data.Records()[i].get());
            x && x->GetId() == chartid::Chart && !x->GetPieces().empty())
            return true;
    return false;
}

using TChartBuilder = std::function<TWorkbookChartPtr(std::vector<TChartRawRecord>, TWorkbookChartPtr)>;

enum : int32_t { OwnChart = 0, DrawingChart = 1, OldObjChart = 2 };

// The substream starting at the record holds a CHART record.
bool SubstreamHoldsChart(const TMiscRecordList& records, int32_t bof)
{
    int32_t depth = 0;
    for (int32_t k = bof; k < records.Count(); ++k) {
        const int32_t id = records[k]->GetId();
        if (id == chartid::Chart)
            return true;
        depth += id == biff::IdBof ? 1 : id == biff::IdEof ? -1 : 0;
        if (depth == 0)
            return false;
    }
    return false;
}

bool HoldsChart(const std::vector<TChartRawRecord>& raw)
{
    for (const TChartRawRecord& r : raw)
        if (r.Id == chartid::Chart)
            return true;
    return false;
}

// The charts of a BIFF3-5 sheet: a chart OBJ kept among the sheet's other
// records, its substream (BOF to EOF) right after it.
void FindOldObjCharts(const TSheet& sheet, const std::u16string& sheetName, const TChartBuilder& build,
                      std::vector<TFoundChart>& found)
{
    const TMiscRecordList* records = sheet.OtherRecords.get();
    for (int32_t i = 0; records && i + 1 < records->Count(); ++i) {
        const auto* obj = dynamic_cast<const TxBaseRecord*>((*records)[i]);
        const auto* bof = dynamic_cast<const TxBaseRecord*>((*records)[i + 1]);
        if (!obj || !bof || obj->GetId() != biff::IdObj || bof->GetId() != biff::IdBof)
            continue;
        // Only a chart's OBJ has a substream after it: one whose OBJ does
        // not read as a chart's still lists the chart its substream holds.
        const bool chartObj = obj->Data.size() >= TBiff5Picture::ObjCommonSize &&
                              TByteReader::Load16(obj->Data.data() + 4) == TObjRecord::OtChart;
        if (!chartObj && !SubstreamHoldsChart(*records, i + 1))
            continue;
        const int32_t objectId = obj->Data.size() >= 8 ? TByteReader::Load16(obj->Data.data() + 6) : 0;
        found.push_back({OldObjChart, objectId, obj, 0, [records, i, obj, objectId, chartObj, &build, &sheetName] {
                             std::vector<TChartRawRecord> raw;
                             int32_t depth = 0;
                             for (int32_t k = i + 1; k < records->Count(); ++k) {
                                 AppendRaw((*records)[k], raw);
                                 const int32_t id = (*records)[k]->GetId();
                                 depth += id == biff::IdBof ? 1 : id == biff::IdEof ? -1 : 0;
                                 if (depth == 0)
                                     break;
                             }
                             auto chart = std::make_shared<TWorkbookChart>();
                             chart->Embedded = true;
                             chart->ObjectId = objectId;
                             try {
                                 chart->Anchor = Biff5ObjAnchor(TByteSpan(obj->Data.data(), obj->Data.size()));
                             } catch (const Exception&) {
                                 // cells outside the sheet: the chart is listed without them
                             }
                             if (!HoldsChart(raw)) {
                                 chart->Error = u"The object holds no chart.";
                                 ReportUnreadChart(ChartPlace(*chart, sheetName) +
                                                   u" holds no chart; it is listed without its contents.");
                                 return chart;
                             }
                             if (!chartObj)
                                 ReportDamagedChartObj(*chart, sheetName);
                             return build(std::move(raw), std::move(chart));
                         },
                         nullptr, false, std::nullopt});
    }
}

} // namespace

namespace {
std::atomic<int64_t> chartDescriptions{0};
} // namespace

int64_t TWorkbookChart::Descriptions() { return chartDescriptions.load(); }

void TWorkbookChart::Describe(const IFormulaGlobals* globals)
{
    stale_ = false;
    if (!Def)
        return;
    chartDescriptions.fetch_add(1, std::memory_order_relaxed);
    Summary = SummarizeChart(*Def, globals);
    Axes = GetChartAxes(*Def, globals);
    Legend = GetChartLegend(*Def);
    Title = GetChartTitle(*Def, globals);
}

TXlsChartStore::TXlsChartStore() = default;
TXlsChartStore::~TXlsChartStore() = default;

void TXlsChartStore::DescribeIfStale(TWorkbookChart& chart, const IFormulaGlobals& globals)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    chart.DescribeIfStale(&globals);
}

void TXlsChartStore::Clear()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    charts_.clear();
}

void TXlsChartStore::ForgetDeletedSheets(const TWorkbook& book)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const std::set<const TSheet*> live = LiveSheets(book);
    std::erase_if(charts_, [&live](const auto& item) { return !live.contains(std::get<0>(item.first)); });
}

void TXlsChartStore::ForgetSheets(const std::vector<const TSheet*>& freed)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (const TSheet* sheet : freed)
        charts_.erase(charts_.lower_bound(TKey{sheet, INT32_MIN, INT32_MIN}),
                      charts_.upper_bound(TKey{sheet, INT32_MAX, INT32_MAX}));
}

std::vector<TWorkbookChartPtr> TXlsChartStore::Charts(const TXlsFile& file, int32_t sheetIndex, bool describe)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    TWorkbook& book = file.Workbook();
    const TSheet* sheet = book.Sheets->GetSheet(sheetIndex);
    // Chart formulas ask the names only for a future function called
    // through its "_xlfn." name: read at that question, not per listing.
    const TLazyWorkbookReferences names(*book.Globals);
    const IFormulaGlobals& texts = file.FormulaReferences();
    const std::u16string sheetName =
        sheetIndex >= 0 && sheetIndex < book.Globals->SheetCount() ? book.Globals->GetSheetName(sheetIndex) : u"";
    const TChartBuilder build = [&names, &texts, &sheetName](std::vector<TChartRawRecord> raw,
                                                             TWorkbookChartPtr chart) {
        return BuildChart(std::move(chart), raw, names, texts, sheetName);
    };
    std::vector<TFoundChart> found;
    if (const auto* chartSheet = dynamic_cast<const TZvChart*>(sheet); chartSheet && chartSheet->ChartRecords.Count() > 0) {
        std::vector<TChartRawRecord> raw;
        for (int32_t i = 0; i < chartSheet->ChartRecords.Count(); ++i)
            AppendRaw(chartSheet->ChartRecords.GetItem(i), raw);
        if (HoldsChart(raw))
            found.push_back({OwnChart, 0, chartSheet->ChartRecords.GetItem(0), 0, [raw, &build] {
                                 return build(raw, std::make_shared<TWorkbookChart>());
                             },
                             nullptr, false, std::nullopt});
    }
    if (file.Drawings().KeptRecordsOpenSubstream(book, *sheet))
        FindOldObjCharts(*sheet, sheetName, build, found);
    const bool chartsFromParts = sheet->ChartDef && sheet->ChartDef->Count() > 0;
    if (const TEscherContainerRecord* root = file.Drawings().Tree(book, *sheet).Root())
        ForEachClientRecord(*root, [&](const TEscherClientDataRecord& record) {
            const TEscherClientDataRecord* client = &record;
            const auto* data = dynamic_cast<const TRawClientData*>(client->ClientData.get());
            if (!data || !data->Obj())
                return;
            // Only a chart's OBJ has a substream after it: one whose OBJ does
            // not read as a chart's still lists the chart its substream holds.
            const bool chartObj = data->Obj()->GetObjType() == TObjRecord::OtChart;
            // The records are gathered only for a chart the store lacks: a
            // range copied many times lists the sheet's charts at each copy.
            if (!chartObj && !ClientDataHoldsChart(*data))
                return;
            // A frame of an Open XML drawing: its chart is listed from its part.
            if (chartsFromParts && !ClientDataHoldsChart(*data))
                return;
            const int32_t objectId = data->Obj()->GetObjId();
            // Where the drawing places the object now, as the store's chart keeps it.
            TClientAnchor at = TClientAnchor::CreateUnset();
            if (const auto* shape = dynamic_cast<const TEscherSpContainerRecord*>(client->Parent))
                if (const auto* anchor = dynamic_cast<const TEscherImageAnchorRecord*>(shape->ClientAnchor))
                    at = anchor->GetAnchor();
            const TBaseRecord* source = data->Records().size() > 1 ? data->Records()[1].get() : data->Records()[0].get();
            TFoundChart& f = found.emplace_back();
            f.Kind = DrawingChart;
            f.ObjectId = objectId;
            f.Source = source;
            f.Serial = data->Serial();
            f.Data = data;
            f.ChartObj = chartObj;
            f.Anchor = at;
        });
    const auto buildFound = [&build, &sheetName](const TFoundChart& f) {
        if (!f.Data)
            return f.Build();
        auto chart = std::make_shared<TWorkbookChart>();
        chart->Embedded = true;
        chart->ObjectId = f.ObjectId;
        std::vector<TChartRawRecord> raw = RawOfClientData(*f.Data);
        if (!HoldsChart(raw)) {
            chart->Error = u"The object holds no chart.";
            ReportUnreadChart(ChartPlace(*chart, sheetName) + u" holds no chart; it is listed without its contents.");
            return chart;
        }
        if (!f.ChartObj)
            ReportDamagedChartObj(*chart, sheetName);
        return build(raw, chart);
    };
    // Each chart as the store held it before this listing (the last of a key
    // found twice is kept); the store's entries change in place, so that a
    // listing of charts it holds allocates nothing for each.
    std::vector<TWorkbookChartPtr> charts;
    std::vector<TEntry> entries;
    entries.reserve(found.size());
    for (const TFoundChart& f : found) {
        const auto it = charts_.find(TKey{sheet, f.Kind, f.ObjectId});
        const bool keptThere = it != charts_.end() && it->second.Source == f.Source && it->second.Serial == f.Serial;
        TEntry& entry = entries.emplace_back(keptThere ? it->second : TEntry{f.Source, f.Serial, buildFound(f)});
        if (f.Anchor)
            entry.Chart->Anchor = *f.Anchor;
        if (describe)
            entry.Chart->DescribeIfStale(&texts);
        charts.push_back(entry.Chart);
    }
    const uint64_t listing = ++listings_;
    for (size_t i = 0; i < found.size(); ++i) {
        TEntry& entry = charts_[TKey{sheet, found[i].Kind, found[i].ObjectId}];
        entry = std::move(entries[i]);
        entry.Listing = listing;
    }
    // Charts of objects gone from the sheet go from the store too.
    for (auto it = charts_.lower_bound(TKey{sheet, INT32_MIN, INT32_MIN});
         it != charts_.end() && std::get<0>(it->first) == sheet;)
        it = it->second.Listing == listing ? std::next(it) : charts_.erase(it);
    return charts;
}

void ForgetFreedSheets(const TXlsFile& file)
{
    file.Drawings().ForgetDeletedSheets(file.Workbook());
    file.Charts().ForgetDeletedSheets(file.Workbook());
}

void ForgetFreedSheets(const TXlsFile& file, const std::vector<const TSheet*>& freed)
{
    file.Drawings().ForgetSheets(file.Workbook(), freed);
    file.Charts().ForgetSheets(freed);
}

std::vector<TWorkbookChartPtr> ListXlsCharts(const TXlsFile& file, int32_t sheet)
{
    return file.Charts().Charts(file, sheet);
}

bool MayHoldXlsCharts(const TXlsFile& file, const TSheet& sheet)
{
    // A chart sheet of an Open XML book keeps no records: its chart is a part.
    if (const auto* chartSheet = dynamic_cast<const TZvChart*>(&sheet); chartSheet && chartSheet->ChartRecords.Count() > 0)
        return true;
    try {
        if (file.Drawings().KeptRecordsOpenSubstream(file.Workbook(), sheet))
            return true;
        const TObjectLinkSummary& links = file.Drawings().ObjectLinks(file.Workbook(), sheet);
        // The frames of charts kept as parts are listed from the parts:
        // only records kept after an OBJ make a binary chart there.
        const bool chartsFromParts = sheet.ChartDef && sheet.ChartDef->Count() > 0;
        return chartsFromParts ? links.KeepsRecordsAfterObj : links.MayHoldCharts;
    } catch (const EZuraVezException&) {
        // The listing raises the drawing's own error.
        return true;
    }
}

std::vector<TWorkbookChartPtr> ListXlsChartTrees(const TXlsFile& file, int32_t sheet)
{
    return file.Charts().Charts(file, sheet, false);
}

} // namespace zv
