/*
 * Gives callers one handle on a chart, whether the workbook stores it as a binary record tree or
 * as an Open XML part. GetChart resolves an object to its shape and then to its chart, and the
 * TChartAccess it returns remembers which of the two it holds. Most edits try the Open XML space
 * first and then the binary definition, where a successful change ends in Edited so that the
 * summary and legend follow it. The readers from Series down to LegendEntries walk the binary tree
 * alone. CopyXlsxChartsInRange keeps chart parts in step with copied drawing frames.
 */
#include "workbook/XlsChartAccess.h"

#include <algorithm>
#include <map>

#include "core/ParameterNames.h"
#include "core/ZuraVezException.h"
#include "drawing/officeart/EscherRecord.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/ObjRecord.h"
#include "drawing/sheetdrawing/SheetObjects.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "drawingmodel/chart/ChartTree.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaParser.h"
#include "formulas/ParsedTokenList.h"
#include "formulas/TokenArranger.h"
#include "openxml/XlsxChartSpace.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsFile.h"

namespace zv {

namespace {

// The OBJ record of a shape's own client data; nil without one.
const TObjRecord* ShapeObj(const TEscherSpContainerRecord& shape)
{
    // The first client data record that holds raw data decides, and its Obj() may itself be null,
    // so callers test the result before they use it.
    for (const auto& child : shape.Children)
        if (const auto* client = dynamic_cast<const TEscherClientDataRecord*>(child.get()))
            if (const auto* data = dynamic_cast<const TRawClientData*>(client->ClientData.get()))
                return data->Obj();
    return nullptr;
}

// The charts of an Open XML sheet, in drawing order.
std::vector<const TXlsxChartRecord*> XlsxCharts(const TSheet& sheet)
{
    std::vector<const TXlsxChartRecord*> charts;
    // The null test sits in the loop condition: a sheet without ChartDef gives an empty list,
    // which GetChart takes as the sign to look for binary charts.
    for (int32_t i = 0; sheet.ChartDef && i < sheet.ChartDef->Count(); ++i)
        if (const auto* chart = dynamic_cast<const TXlsxChartRecord*>(sheet.ChartDef->GetItem(i)))
            charts.push_back(chart);
    return charts;
}

// Fills in what both kinds of chart share. The access keeps plain pointers to the file and the
// cells, so it must not be used after either is gone. Cells is set only for a sheet of kind 0 that
// is no chart sheet.
std::shared_ptr<TChartAccess> Access(TXlsFile& xls, TSheet& sheet)
{
    auto access = std::make_shared<TChartAccess>();
    access->File = &xls;
    access->Sheet = xls.GetActiveSheetIndex();
    if (!sheet.IsChart() && sheet.SheetKind() == 0)
        access->Cells = sheet.Cells.get();
    return access;
}

std::shared_ptr<TChartAccess> BinaryChart(TXlsFile& xls, TSheet& sheet, TWorkbookChartPtr chart)
{
    auto access = Access(xls, sheet);
    access->Flavour = TChartAccess::TFlavour::Binary;
    access->Binary = std::move(chart);
    return access;
}

// The part stays owned by the sheet's ChartDef; the access only points to it, whereas BinaryChart
// takes over its chart pointer.
std::shared_ptr<TChartAccess> OpenXmlChart(TXlsFile& xls, TSheet& sheet, const TXlsxChartRecord* chart)
{
    auto access = Access(xls, sheet);
    access->Flavour = TChartAccess::TFlavour::OpenXml;
    access->OpenXml = chart;
    return access;
}

} // namespace

// Returns null when the object exists but is no chart, or when no chart can be paired with it.
// Open XML charts are paired by their position in the drawing, binary ones by object id.
std::shared_ptr<TChartAccess> GetChart(TXlsFile& xls, int32_t objectIndex, std::u16string_view objectPath)
{
    TSheet& sheet = xls.ActiveSheet();
    const int32_t sheetIndex = xls.GetActiveSheetIndex();
    const std::vector<const TXlsxChartRecord*> parts = XlsxCharts(sheet);
    // Without a path, a chart sheet answers with its own chart and objectIndex is not looked at.
    // With a path, the lookup goes through the drawing objects as on any other sheet.
    if (objectPath.empty() && sheet.IsChart()) {
        // A chart sheet's part has no cell anchor; its binary chart comes first.
        for (const TXlsxChartRecord* chart : parts)
            if (chart->Row1 < 0)
                return OpenXmlChart(xls, sheet, chart);
        // ListXlsCharts takes a 0-based sheet index, the active sheet index is 1-based. Only the
        // first chart listed is considered, and an embedded one there does not count as the
        // sheet's own.
        std::vector<TWorkbookChartPtr> charts = ListXlsCharts(xls, sheetIndex - 1);
        if (!charts.empty() && !charts.front()->Embedded)
            return BinaryChart(xls, sheet, std::move(charts.front()));
        return nullptr;
    }
    const TSheetObjects& objects = xls.Drawings().Objects(xls.Workbook(), sheet);
    TExcelFile::CheckRangeUnlessReference(objectPath, objectIndex, 1, objects.Count(), TParameterKind::ObjectIndex);
    // Objects are numbered from 1 for the caller and from 0 here: object 3 is looked up as 2.
    const TEscherSpContainerRecord* shape = objects.FindShape(objectIndex - 1, objectPath);
    const TObjRecord* obj = shape ? ShapeObj(*shape) : nullptr;
    if (!obj || obj->GetObjType() != TObjRecord::OtChart)
        return nullptr;
    if (!parts.empty()) {
        // The frames of an Open XML drawing name their parts in drawing order.
        const TEscherContainerRecord* root = xls.Drawings().Tree(xls.Workbook(), sheet).Root();
        // Starting found at parts.size() makes "not met in the walk" fail the same test as an
        // ordinal beyond the parts.
        size_t ordinal = 0, found = parts.size();
        if (root)
            ForEachEscherRecord(*root, [&](const TEscherRecord& r, int) {
                const auto* frame = dynamic_cast<const TEscherSpContainerRecord*>(&r);
                const TObjRecord* o = frame ? ShapeObj(*frame) : nullptr;
                if (!o || o->GetObjType() != TObjRecord::OtChart)
                    return;
                // The ordinal counts chart frames only. With frames picture, chart A, chart B, the
                // shape of B is met at ordinal 1 and gets parts[1]; counting the picture too would
                // shift every later pairing.
                if (frame == shape)
                    found = ordinal;
                ++ordinal;
            });
        return found < parts.size() ? OpenXmlChart(xls, sheet, parts[found]) : nullptr;
    }
    // Object ids are compared for embedded charts only, so a chart sheet's own chart is never
    // returned for a drawing object.
    for (TWorkbookChartPtr& chart : ListXlsCharts(xls, sheetIndex - 1))
        if (chart->Embedded && chart->ObjectId == obj->GetObjId())
            return BinaryChart(xls, sheet, std::move(chart));
    return nullptr;
}

// Null for an Open XML chart, and for a binary one without a definition. The editing methods rely
// on this to refuse a change by returning false.
TChartDef* TChartAccess::EditableDef() const
{
    return Flavour == TFlavour::Binary && Binary ? Binary->Def.get() : nullptr;
}

TXlsxChartSpace* TChartAccess::EditableSpace() const
{
    return Flavour == TFlavour::OpenXml && OpenXml ? OpenXml->Space.get() : nullptr;
}

// Describes the chart again from its changed records. It uses Binary and File unchecked: the
// editing methods here call it only after EditableDef gave a definition, which proves that Binary
// is set.
void TChartAccess::Edited()
{
    Binary->Describe(&File->FormulaReferences());
}

TChartSummary TChartAccess::Summary() const
{
    if (const TXlsxChartSpace* space = EditableSpace())
        return SummarizeXlsxChart(*space, File ? File->TableHeaderCells() : nullptr);
    if (!Binary)
        return {};
    // The stored summary may lag behind the workbook, so it is refreshed before it is copied out.
    // An Open XML chart keeps none here and is summarized afresh on each call.
    File->Charts().DescribeIfStale(*Binary, File->FormulaReferences());
    return Binary->Summary;
}

std::optional<TChartLegendInfo> TChartAccess::Legend() const
{
    if (const TXlsxChartSpace* space = EditableSpace())
        return GetXlsxChartLegend(*space);
    if (!Binary)
        return std::nullopt;
    // The legend is part of the same stored description as the summary, hence the same refresh
    // before reading it.
    File->Charts().DescribeIfStale(*Binary, File->FormulaReferences());
    return Binary->Legend;
}

// Returns false and changes no counts when there is nothing to edit or the series is not added.
// For a binary chart the links are parsed through ParseChartLink, then the new series record is
// completed from the cells the links point to.
bool TChartAccess::AddSeries(std::u16string_view name, std::u16string_view values, std::u16string_view categories,
                             uint16_t chartGroup)
{
    if (TXlsxChartSpace* space = EditableSpace())
        return AddXlsxChartSeries(*space, Sheet, File->GetActiveSheetName(), name, values, categories, chartGroup);
    TChartDef* def = EditableDef();
    const auto parse = [this](std::u16string_view text) { return File->ParseChartLink(text); };
    if (!def || !AddChartSeries(*def, name, values, categories, chartGroup, parse))
        return false;
    // The new series is the last: its kinds and counts from its cells.
    const std::vector<TChartSeriesRecord*>& all = def->Cache().SeriesRecords;
    const int32_t last = static_cast<int32_t>(all.size()) - 1;
    TChartRecord* series = all.empty() ? nullptr : all.back();
    // These reads go through the links of the new series, so they have to follow AddChartSeries;
    // last is its 0-based index.
    const TChartLinkValues categoryValues = GetSeriesValues(last, TChartAIRecord::LinkCategories);
    const TChartLinkValues valueValues = GetSeriesValues(last, TChartAIRecord::LinkValues);
    // Dates count as numbers. One text or blank among the categories makes this false, while an
    // empty category list makes it true.
    const bool numbers = std::all_of(categoryValues.Values.begin(), categoryValues.Values.end(),
                                     [](const TChartLinkValue& v) { return v.Value.IsNumber() || v.Value.IsDateTime(); });
    // Writes a 16-bit value low byte first and caps it instead of letting it wrap: 300 is stored
    // as 2C 01, and 70000 as FF FF.
    const auto put = [series](size_t at, size_t value) {
        const auto v = static_cast<uint16_t>(std::min<size_t>(value, 0xFFFF));
        series->Data[at] = static_cast<uint8_t>(v);
        series->Data[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    // The writes below reach byte 7, so a shorter record is left as it is.
    if (series && series->Data.size() >= 8) {
        put(0, numbers ? 1 : 3);
        put(4, categoryValues.Values.size());
        put(6, valueValues.Values.size());
    }
    // Comes after the counts are written, so that the new description is made from the finished
    // record.
    Edited();
    return true;
}

bool TChartAccess::DeleteSeries(int32_t n)
{
    if (TXlsxChartSpace* space = EditableSpace())
        return DeleteXlsxChartSeries(*space, n);
    TChartDef* def = EditableDef();
    if (!def || !DeleteChartSeries(*def, n))
        return false;
    Edited();
    return true;
}

bool TChartAccess::DeleteLegend()
{
    if (TXlsxChartSpace* space = EditableSpace())
        return DeleteXlsxChartLegend(*space);
    TChartDef* def = EditableDef();
    if (!def || !DeleteChartLegend(*def))
        return false;
    Edited();
    return true;
}

// An Open XML chart takes only the link's text; linked and numberFormat apply to the binary chart.
// There the text is parsed by ParseChartLink, and a refused change returns false without a new
// description.
bool TChartAccess::SetSeriesLink(int32_t n, uint8_t linkId, std::u16string_view text, bool linked,
                                 uint16_t numberFormat)
{
    if (TXlsxChartSpace* space = EditableSpace())
        return SetXlsxChartSeriesLink(*space, Sheet, File->GetActiveSheetName(), n, linkId, text);
    TChartDef* def = EditableDef();
    const auto parse = [this](std::u16string_view formula) { return File->ParseChartLink(formula); };
    if (!def || !SetChartSeriesLink(*def, n, linkId, text, linked, numberFormat, parse))
        return false;
    Edited();
    return true;
}

// Works on binary charts only; for an Open XML chart EditableDef is null and the answer is false.
bool TChartAccess::SetSeriesChartGroup(int32_t n, uint16_t chartGroup)
{
    TChartDef* def = EditableDef();
    if (!def || !SetChartSeriesGroup(*def, n, chartGroup))
        return false;
    Edited();
    return true;
}

std::vector<TChartSeriesInfo> TChartAccess::Series() const
{
    if (!Binary || !Binary->Def)
        return {};
    // GetChartSeries calls this back for data point formats. The lambda supplies the file, which
    // the options need and the chart definition does not carry.
    const TChartPointReader readPoint = [this](const TChartDataFormatRecord& format) {
        TChartSeriesOptions o = GetChartSeriesOptions(format, File);
        return TChartPointFormat{o.PointIndex, o.Line, o.Fill, std::move(o.Marker), o.Explosion, o.Smoothed};
    };
    return GetChartSeries(*Binary->Def, &File->FormulaReferences(), readPoint);
}

// Axes lie two levels below the chart record, inside its axis parents. The result has one entry
// per axis in record order, so charts with several axis parents give their walls one after the
// other.
std::vector<TChartFrameOptions> TChartAccess::AxisWalls() const
{
    std::vector<TChartFrameOptions> walls;
    const TChartRecord* top = Binary && Binary->Def ? Binary->Def->ChartRecord() : nullptr;
    for (size_t p = 0; top && p < top->Children.size(); ++p)
        if (top->Children[p]->Id == chartid::AxisParent)
            for (const auto& c : top->Children[p]->Children)
                if (const auto* axis = dynamic_cast<const TChartAxisRecord*>(c.get()))
                    walls.push_back(GetChartAxisWall(*axis, File));
    return walls;
}

std::optional<TChartTextOptions> TChartAccess::LegendText() const
{
    const TChartLegendRecord* legend = Binary && Binary->Def ? FindChartLegend(*Binary->Def) : nullptr;
    // Only direct children of the legend are searched and the first text record wins; a missing
    // legend ends the loop at once and gives nullopt.
    for (size_t i = 0; legend && i < legend->Children.size(); ++i)
        if (const auto* text = dynamic_cast<const TChartTextRecord*>(legend->Children[i].get()))
            return GetTextOptionsWithFont(*text, File->Workbook().Globals->Fonts);
    return std::nullopt;
}

std::optional<TChartFrameOptions> TChartAccess::ChartArea() const
{
    const TChartRecord* top = Binary && Binary->Def ? Binary->Def->ChartRecord() : nullptr;
    // Takes the frame directly under the chart record; the frames inside axis parents belong to
    // PlotArea.
    const auto* frame = top ? dynamic_cast<const TChartFrameRecord*>(top->FindChild(chartid::Frame)) : nullptr;
    if (!frame)
        return std::nullopt;
    return GetFrameOptions(*frame, File);
}

std::optional<TChartFrameOptions> TChartAccess::PlotArea() const
{
    const TChartRecord* top = Binary && Binary->Def ? Binary->Def->ChartRecord() : nullptr;
    // An axis parent without a plot area is passed over, so the first one that yields options
    // decides.
    for (size_t i = 0; top && i < top->Children.size(); ++i)
        if (top->Children[i]->Id == chartid::AxisParent)
            if (std::optional<TChartFrameOptions> plot = GetChartPlotArea(*top->Children[i], File))
                return plot;
    return std::nullopt;
}

// n is the 0-based position among the series records. A negative or too large n gives an empty
// list, the same as a series without legend entries.
std::vector<TChartLegendEntry> TChartAccess::LegendEntries(int32_t n) const
{
    std::vector<TChartLegendEntry> entries;
    // The negative test has to come before the cast to size_t below, which would turn -1 into a
    // huge index.
    if (!Binary || !Binary->Def || n < 0)
        return entries;
    const std::vector<TChartSeriesRecord*>& series = Binary->Def->Cache().SeriesRecords;
    if (static_cast<size_t>(n) >= series.size())
        return entries;
    for (const auto& c : series[static_cast<size_t>(n)]->Children)
        if (const auto* entry = dynamic_cast<const TChartLegendXnRecord*>(c.get()))
            entries.push_back(GetEntryOptions(*entry, File->Workbook().Globals->Fonts));
    return entries;
}

// Runs after the frames have been copied in the drawing, and adds one chart part for each copied
// chart frame. Each pair in copies is a source record and its copy; the offsets are the distance
// in rows and columns between them.
void CopyXlsxChartsInRange(TXlsFile& xls, TSheet& sheet,
                           const std::vector<std::pair<const TEscherRecord*, TEscherRecord*>>& copies,
                           int32_t rowOffset, int32_t colOffset)
{
    // A snapshot taken before the loop adds records, so parts.size() keeps the old count and
    // ordinals keep pointing at source charts.
    const std::vector<const TXlsxChartRecord*> parts = XlsxCharts(sheet);
    const TEscherContainerRecord* root = xls.Drawings().Tree(xls.Workbook(), sheet).Root();
    if (parts.empty() || copies.empty() || !root)
        return;
    std::map<const TEscherRecord*, const TEscherRecord*> sourceOf;
    // Keyed by the copy, because the loop below starts from a copied frame and asks where it came
    // from.
    for (const auto& [source, copy] : copies)
        sourceOf.emplace(copy, source);
    std::vector<const TEscherRecord*> frames;
    size_t copied = 0;
    ForEachEscherRecord(*root, [&](const TEscherRecord& r, int) {
        const auto* frame = dynamic_cast<const TEscherSpContainerRecord*>(&r);
        const TObjRecord* o = frame ? ShapeObj(*frame) : nullptr;
        if (!o || o->GetObjType() != TObjRecord::OtChart)
            return;
        frames.push_back(frame);
        copied += sourceOf.count(frame);
    });
    // The copies are drawn after every frame that was there, whose parts
    // they follow in the same order; a drawing whose frames and parts do
    // not pair up is left as it is.
    if (copied == 0 || frames.size() - copied != parts.size())
        return;
    // With two parts and a copy of the first frame, frames holds three entries: 3 - 1 equals 2,
    // the loop starts at 2, and the source is found at 0, so parts[0] is cloned.
    for (size_t i = parts.size(); i < frames.size(); ++i) {
        const auto found = sourceOf.find(frames[i]);
        const auto at = found == sourceOf.end() ? frames.end() : std::find(frames.begin(), frames.end(), found->second);
        const size_t ordinal = static_cast<size_t>(at - frames.begin());
        // Covers both a frame that is no copy, where at is the end of the list, and a source that
        // has no part of its own; the copying ends there.
        if (ordinal >= parts.size())
            return;
        TRecordPtr<TBaseRecord> record = parts[ordinal]->Clone();
        auto& chart = static_cast<TXlsxChartRecord&>(*record);
        // A negative Row1 marks a chart without a cell anchor, which has no position to move.
        if (chart.Row1 >= 0) {
            chart.Row1 += rowOffset;
            chart.Row2 += rowOffset;
            chart.Col1 += colOffset;
            chart.Col2 += colOffset;
        }
        if (chart.Space)
            for (TXlsxChartFormula& f : chart.Space->Formulas)
                if (f.Tokens) {
                    // The list is cloned before it is shifted, so that the offset cannot reach
                    // tokens the source chart may still hold.
                    f.Tokens = f.Tokens->Clone();
                    OffsetRelativeReferences(*f.Tokens, rowOffset, colOffset);
                }
        // Adding in frame order keeps parts and frames paired by position, which GetChart depends
        // on.
        sheet.ChartDef->Add(std::move(record));
    }
}

// Takes the link without a leading equals sign, as in "Sheet1!A1:A3", and puts one in front
// because the parser is given a whole formula. The caller owns the tokens returned.
std::unique_ptr<TParsedTokenList> TXlsFile::ParseChartLink(std::u16string_view text)
{
    auto parser = TFormulaConvertTextToInternal::CreateForSheetName(
        &EditableFormulaBook(), -1, u"=" + std::u16string(text), true, false, true, GetActiveSheetName(), 1, true);
    parser->Parse();
    return parser->ExtractTokens();
}

const IFormulaGlobals& TXlsFile::FormulaReferences() const
{
    // Must come first, since workbook_ is dereferenced on the next line.
    CheckOpen();
    return formulaText_.References(*workbook_->Globals);
}

std::shared_ptr<TChartAccess> TXlsFile::GetChart(int32_t objectIndex, std::u16string_view objectPath)
{
    // The zv:: is needed: inside the class the plain name finds this member, which hides the free
    // function.
    return zv::GetChart(*this, objectIndex, objectPath);
}

} // namespace zv
