/*
 * Writes the charts of one sheet as tab-separated dump lines, for Open XML and binary charts
 * alike. ChartsOf gathers both kinds into TDumpedChart records, and DumpCharts numbers them from 1
 * and prints them. That number is repeated on the series, axis, format and other lines, which is
 * how a reader joins them to their chart line. Summary, axes, title and legend take the same path
 * for both kinds, while pictures and user shapes need Space, and the format and label lines need
 * Binary with its Def. The helpers append to the caller's string, and an engine exception caught
 * on the way becomes a line that carries its message.
 */
#include "app/WorkbookDumpCharts.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "app/WorkbookDump.h"
#include "core/ZuraVezException.h"
#include "drawing/chart/ChartFormatOptions.h"
#include "drawingmodel/chart/ChartSummary.h"
#include "drawingmodel/chart/ChartTree.h"
#include "model/FontRecord.h"
#include "model/WorkbookGlobals.h"
#include "platform/Utf.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "openxml/XlsxChartSpace.h"
#include "workbook/XlsChartAccess.h"
#include "workbook/XlsCharts.h"
#include "workbook/XlsFile.h"

namespace vf {

namespace {

// One chart in a form that hides which reader it came from. ChartsOf sets at most one of Space and
// Binary, and DumpCharts tests them to choose the extra sections. Both are shared pointers, so the
// chart data stays alive while the lines are written.
struct TDumpedChart {
    bool Embedded = false;
    std::u16string Anchor;
    std::u16string Error;
    zv::TChartSummary Summary;
    std::vector<zv::TChartAxisInfo> Axes;
    std::optional<zv::TChartLegendInfo> Legend;
    std::optional<std::u16string> Title;
    // Open XML charts: the chart part, which holds the pictures and user shapes.
    std::shared_ptr<const zv::TXlsxChartSpace> Space;
    // Binary charts: the tree, which holds the texts and frames.
    std::shared_ptr<const zv::TWorkbookChart> Binary;
};

// Declared ahead because LineText needs it before its definition further down.
std::string NumberText(const std::optional<double>& v);

// The mask drops everything above the low 24 bits, so 0xFF1A2B3C gives "1A2B3C". It also bounds
// the output to six digits and the terminator, which fit the buffer.
std::string Hex6(uint32_t rgb)
{
    char text[8];
    std::snprintf(text, sizeof text, "%06X", rgb & 0xFFFFFF);
    return text;
}

// Colour, width, pattern and "auto" or "set", joined by slashes into one field: colour 0x0000FF,
// width 2, pattern 0, not automatic gives "0000FF/2/0/set". A missing line gives an empty field,
// which keeps it apart from a line whose values are all zero.
std::string LineText(const std::optional<zv::TChartLineOptions>& line)
{
    if (!line)
        return {};
    return Hex6(line->Color) + "/" + NumberText(line->Width) + "/" + std::to_string(line->Pattern) + "/" +
           (line->Automatic ? "auto" : "set");
}

// Built like LineText, but with foreground and background colour and no width. An empty field
// again means that the record is absent.
std::string FillText(const std::optional<zv::TChartFillOptions>& fill)
{
    if (!fill)
        return {};
    return Hex6(fill->ForeColor) + "/" + Hex6(fill->BackColor) + "/" + std::to_string(fill->Pattern) + "/" +
           (fill->Automatic ? "auto" : "set");
}

// The texts and frames of a binary chart's tree in record order: what the
// chart object interface gives for each TEXT (with its font) and FRAME.
struct TFormatLines {
    // Each inner vector holds one line's fields after the chart number and the running index.
    // Collecting them first lets all texts be written before all frames, although the tree mixes
    // them.
    std::vector<std::vector<std::u16string>> Texts, Frames;
};

// Walks the tree depth first and adds a record before its children, so the position in Texts or
// Frames is the record order. Only children are tested, never the parent passed in; DumpFormats
// relies on this walk for the numbers it prints.
void CollectFormats(const zv::TChartRecord& parent, const zv::TFontRecordList& fonts, TFormatLines& out)
{
    // Id of the sibling just before the current child. It is local to the call, so each list of
    // children starts afresh and a nested record can't disturb the level above.
    int32_t previous = -1;
    for (const auto& child : parent.Children) {
        if (const auto* text = dynamic_cast<const zv::TChartTextRecord*>(child.get())) {
            const zv::TChartTextOptions o = zv::GetTextOptionsWithFont(*text, fonts);
            const zv::TChartLabelFlags f = zv::GetLabelFlags(*text);
            const zv::TChartLabel label = zv::DescribeLabel(*text, fonts, nullptr);
            std::string shown;
            // The first entry names std::pair so that the list's element type can be deduced; the
            // braced entries then convert to it. With ShowValue and ShowPercentage set, shown
            // becomes "value,percentage".
            for (const auto& [on, word] : {std::pair{f.ShowValue, "value"}, {f.ShowCategoryName, "category"},
                                           {f.ShowPercentage, "percentage"}, {f.ShowBubbleSize, "bubble"},
                                           {f.ShowLegendKey, "key"}, {f.Deleted, "deleted"}})
                if (on)
                    shown += (shown.empty() ? "" : ",") + std::string(word);
            // The order of the pushes is the column order of charttext. A field without a value is
            // pushed empty, not left out, or the later columns would shift.
            std::vector<std::u16string> fields;
            for (const int64_t n : {int64_t{label.LinkedObject}, int64_t{label.SeriesIndex}, int64_t{label.PointIndex},
                                    int64_t{o.HorizontalAlignment}, int64_t{o.VerticalAlignment},
                                    int64_t{o.BackgroundMode}})
                fields.push_back(zv::Utf8ToUtf16(std::to_string(n)));
            fields.push_back(zv::Utf8ToUtf16(Hex6(o.Color)));
            for (const int64_t n : {int64_t{o.X}, int64_t{o.Y}, int64_t{o.Width}, int64_t{o.Height}, int64_t{o.Rotation}})
                fields.push_back(zv::Utf8ToUtf16(std::to_string(n)));
            // A text may have no font; name and size are then two empty fields.
            fields.push_back(o.Font ? o.Font->Name : u"");
            fields.push_back(o.Font ? zv::Utf8ToUtf16(std::to_string(o.Font->Size)) : u"");
            fields.push_back(zv::Utf8ToUtf16(shown));
            out.Texts.push_back(std::move(fields));
        } else if (const auto* frame = dynamic_cast<const zv::TChartFrameRecord*>(child.get())) {
            // A frame is taken as the plot area's only if it directly follows a PlotArea record
            // among its siblings. Its options are then read through the parent, since
            // GetChartPlotArea takes the enclosing record, and defaults stand in if that finds
            // nothing. Other frames are labelled with the parent's Id in at least four hex digits,
            // so an Id of 0x1002 gives "1002".
            const bool plotArea = previous == zv::chartid::PlotArea;
            char owner[8];
            std::snprintf(owner, sizeof owner, "%04X", static_cast<unsigned>(parent.Id));
            const zv::TChartFrameOptions o = plotArea ? zv::GetChartPlotArea(parent).value_or(zv::TChartFrameOptions{})
                                                      : zv::GetFrameOptions(*frame);
            out.Frames.push_back({zv::Utf8ToUtf16(plotArea ? "plotarea" : owner), zv::Utf8ToUtf16(LineText(o.Line)),
                                  zv::Utf8ToUtf16(FillText(o.Fill)),
                                  o.GelFrame ? zv::Utf8ToUtf16(std::to_string(o.GelFrame->Count())) : u""});
        }
        // Set for every child, whatever its type, so a record between PlotArea and a frame makes
        // that frame an ordinary one.
        previous = child->Id;
        CollectFormats(*child, fonts, out);
    }
}

void DumpFormats(const zv::TChartDef& chart, const zv::TFontRecordList& fonts, int64_t number,
                 std::u16string_view name, std::string& out)
{
    TFormatLines lines;
    // Nothing has been written yet when the walk throws, so a failure gives a single chartframe
    // line and no half list. That line has the six fields of a frame line, with the message last.
    try {
        for (const auto& top : chart.Records())
            CollectFormats(*top, fonts, lines);
    } catch (const zv::EZuraVezException& e) {
        TDumpLine(out, "chartframe", name) << number << "" << "" << "" << "" << e.Message();
        return;
    }
    for (size_t i = 0; i < lines.Texts.size(); ++i) {
        TDumpLine line(out, "charttext", name);
        line << number << static_cast<int64_t>(i + 1);
        for (const std::u16string& field : lines.Texts[i])
            line << field;
    }
    for (size_t i = 0; i < lines.Frames.size(); ++i) {
        TDumpLine line(out, "chartframe", name);
        line << number << static_cast<int64_t>(i + 1);
        for (const std::u16string& field : lines.Frames[i])
            line << field;
    }
}

// The texts of a binary chart's labels whose text is their own, numbered as
// charttext numbers them, each with its runs.
void DumpLabels(const zv::TXlsFile& xls, int32_t sheet, const zv::TChartDef& chart, int64_t number,
                std::u16string_view name, std::string& out)
{
    // The index counts each label, including one with no text of its own that prints nothing;
    // skipping such labels in the count would break the match with charttext. A label with several
    // texts gives several lines under one number.
    std::vector<zv::TChartLabel> labels;
    try {
        labels = zv::DescribeChartLabels(xls, sheet, chart);
    } catch (const zv::EZuraVezException& e) {
        // The message is a fifth field, one past the four of an ordinary chartlabel line.
        TDumpLine(out, "chartlabel", name) << number << "" << "" << "" << e.Message();
        return;
    }
    for (size_t i = 0; i < labels.size(); ++i)
        for (const zv::TRichString& text : labels[i].Texts) {
            // Runs are joined as first character, font name and size: two runs at 0 and 5 give
            // "0:Arial/200,5:Arial/240". Text without runs leaves the field empty.
            std::string runs;
            for (const zv::TRTFRun& run : text.Runs())
                runs += (runs.empty() ? "" : ",") + std::to_string(run.FirstChar) + ":" + zv::Utf16ToUtf8(run.Font.Name) +
                        "/" + std::to_string(run.Font.Size);
            TDumpLine(out, "chartlabel", name) << number << static_cast<int64_t>(i + 1) << text.Value()
                                               << zv::Utf8ToUtf16(runs);
        }
}

// The pictures and user shapes of an Open XML chart.
void DumpPicturesAndShapes(const zv::TXlsxChartSpace& space, int64_t number, std::u16string_view name,
                           std::string& out)
{
    // Only the byte count of a picture is written, so two dumps can agree although the image data
    // differs.
    for (size_t p = 0; p < space.Pictures.size(); ++p) {
        const zv::TXlsxChartPicture& picture = space.Pictures[p];
        TDumpLine(out, "chartpicture", name) << number << static_cast<int64_t>(p + 1) << picture.PartName
                                             << static_cast<int64_t>(picture.Bytes.size()) << picture.Error;
    }
    for (size_t i = 0; i < space.UserShapes.size(); ++i) {
        const zv::TXlsxChartUserShape& shape = space.UserShapes[i];
        // The picture index is written plus one, so -1 comes out as 0.
        TDumpLine(out, "chartshape", name) << number << static_cast<int64_t>(i + 1) << shape.Kind << shape.Name
                                           << (shape.Relative ? "relative" : "absolute") << NumberText(shape.FromX)
                                           << NumberText(shape.FromY) << NumberText(shape.ToX)
                                           << NumberText(shape.ToY) << shape.Text
                                           << static_cast<int64_t>(shape.Picture + 1);
    }
    // The empty index field tells this line from one for a real shape. Shapes that were read are
    // still listed before it.
    if (!space.UserShapesError.empty())
        TDumpLine(out, "chartshape", name) << number << "" << "" << "" << "" << "" << "" << "" << ""
                                           << space.UserShapesError;
}

// Fifteen significant digits hide binary rounding noise, so 0.1 prints as "0.1" and not
// "0.10000000000000001". A missing value gives an empty field, distinct from "0". The longest
// result, with sign, point and exponent, fits the buffer.
std::string NumberText(const std::optional<double>& v)
{
    if (!v)
        return {};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15g", *v);
    return buffer;
}

// Used for both kinds of chart, so it reads only the fields that ChartsOf fills for either. Title,
// legend and layout lines appear only when there is something to show; a negative AutoLayoutType
// suppresses the chartlayout line alone.
void DumpAxesAndLegend(const TDumpedChart& c, int64_t number, std::u16string_view name, std::string& out)
{
    for (size_t a = 0; a < c.Axes.size(); ++a) {
        const zv::TChartAxisInfo& axis = c.Axes[a];
        TDumpLine(out, "chartaxis", name) << number << static_cast<int64_t>(a + 1) << axis.Kind
                                          << static_cast<int64_t>(axis.Group) << (axis.Reversed ? "1" : "0")
                                          << NumberText(axis.Minimum) << NumberText(axis.Maximum)
                                          << NumberText(axis.MajorUnit) << (axis.MajorGridlines ? "1" : "0")
                                          << (axis.MinorGridlines ? "1" : "0") << axis.MajorTickMark
                                          << axis.MinorTickMark << axis.TickLabelPosition << axis.Title;
    }
    if (c.Title)
        TDumpLine(out, "charttitle", name) << number << *c.Title;
    if (c.Legend)
        TDumpLine(out, "chartlegend", name) << number << c.Legend->Position << (c.Legend->Overlay ? "1" : "0");
    if (c.Legend && c.Legend->AutoLayoutType >= 0)
        TDumpLine(out, "chartlayout", name) << number << "legend" << static_cast<int64_t>(c.Legend->AutoLayoutType);
}

// The colours come foreground first, but the two closing flags come background first. A marker of
// type 1 and size 100 with only NoForeground set ends in "/set/0/1".
std::string MarkerText(const std::optional<zv::TChartMarkerOptions>& m)
{
    if (!m)
        return {};
    return std::to_string(m->Type) + "/" + std::to_string(m->Size) + "/" + Hex6(m->ForeColor) + "/" +
           Hex6(m->BackColor) + "/" + (m->Automatic ? "auto" : "set") + "/" + Flag(m->NoBackground) + "/" +
           Flag(m->NoForeground);
}

// Eight plain numbers joined by slashes, Flags last. An axis without date settings gives an empty
// field, not eight zeros.
std::string DatesText(const std::optional<zv::TChartAxisInfo::TDates>& d)
{
    if (!d)
        return {};
    std::string text;
    for (const uint16_t v : {d->Minimum, d->Maximum, d->MajorValue, d->MajorUnit, d->MinorValue, d->MinorUnit,
                             d->BaseUnit, d->Flags})
        text += (text.empty() ? "" : "/") + std::to_string(v);
    return text;
}

std::string FontText(const zv::TZvFont& font) { return zv::Utf16ToUtf8(font.Name) + "/" + std::to_string(font.Size); }

// What a binary chart's axes hold beyond the chartaxis line: their lines,
// wall fill, labels, crossing, date settings and their group's rectangle.
void DumpAxisFormats(const TDumpedChart& c, int64_t number, std::u16string_view name, std::string& out)
{
    for (size_t a = 0; a < c.Axes.size(); ++a) {
        const zv::TChartAxisInfo& x = c.Axes[a];
        // The index equals that of the chartaxis line, as both loops run over c.Axes. In the last
        // field + binds tighter than <<, so the group's X, Y, width and height reach the line as
        // one slash-joined field.
        TDumpLine(out, "chartaxisformat", name)
            << number << static_cast<int64_t>(a + 1) << LineText(x.AxisLine) << LineText(x.MajorGridLine)
            << LineText(x.MinorGridLine) << LineText(x.WallBorder) << FillText(x.WallFill) << Hex6(x.LabelColor)
            << int64_t{x.LabelRotation} << (x.LabelFontIndex ? std::to_string(*x.LabelFontIndex) : std::string())
            << (x.NumberFormat ? std::to_string(*x.NumberFormat) : std::string()) << int64_t{x.Crossing}
            << Flag(x.BetweenCategories) << Flag(x.CrossesAtMaximum) << NumberText(x.MinorUnit)
            << NumberText(x.CrossAt) << DatesText(x.Dates)
            << std::to_string(x.GroupX) + "/" + std::to_string(x.GroupY) + "/" + std::to_string(x.GroupWidth) + "/" +
                   std::to_string(x.GroupHeight);
    }
}

// Serves both whole series and single points; a PointIndex of -1 marks the line for the series
// itself.
void DumpPointFormat(const zv::TChartPointFormat& f, int64_t number, int64_t series, std::u16string_view name,
                     std::string& out)
{
    TDumpLine(out, "chartpointformat", name) << number << series << int64_t{f.PointIndex} << LineText(f.Line)
                                             << FillText(f.Fill) << MarkerText(f.Marker) << int64_t{f.Explosion}
                                             << Flag(f.Smoothed);
}

// A binary chart's series formats, legend entries and error bars, series
// by series, their formats as the records give them (without the shape
// properties TChartAccess::Series reads too).
void DumpSeriesDetails(const zv::TXlsFile& xls, const zv::TChartDef& def, int64_t number, std::u16string_view name,
                       std::string& out)
{
    const std::vector<zv::TChartSeriesInfo> all = zv::GetChartSeries(def, &xls.FormulaReferences());
    for (size_t s = 0; s < all.size(); ++s) {
        const zv::TChartSeriesInfo& info = all[s];
        const auto series = static_cast<int64_t>(s + 1);
        // A series with none of these set gets no line of its own, though its points still may.
        // Zero explosion counts as not set.
        if (info.Line || info.Fill || info.Marker || info.Explosion || info.Smoothed)
            DumpPointFormat({-1, info.Line, info.Fill, info.Marker, info.Explosion, info.Smoothed}, number, series,
                            name, out);
        for (const zv::TChartPointFormat& f : info.PointFormats)
            DumpPointFormat(f, number, series, name, out);
        for (const zv::TChartLegendEntryInfo& e : info.LegendEntries)
            TDumpLine(out, "chartlegendentry", name) << number << series << int64_t{e.Index} << Flag(e.Deleted)
                                                     << Flag(e.OwnText);
        for (size_t b = 0; b < info.ErrorBars.size(); ++b) {
            const zv::TChartErrorBar& e = info.ErrorBars[b];
            TDumpLine(out, "charterrorbar", name)
                << number << series << static_cast<int64_t>(b + 1) << (e.Horizontal ? "x" : "y")
                << int64_t{e.Direction} << int64_t{e.ValueSource} << NumberText(e.FixedValue) << Flag(e.TShaped)
                << e.PlusValues << e.MinusValues << LineText(e.Line);
        }
    }
}

// The legend's rectangle, the size its POS gives, and its text's look.
void DumpLegendText(const TDumpedChart& c, const zv::TFontRecordList& fonts, int64_t number,
                    std::u16string_view name, std::string& out)
{
    // The caller must have checked that Binary and its Def are set, since both are dereferenced
    // below without a test.
    if (!c.Legend)
        return;
    const zv::TChartLegendInfo& l = *c.Legend;
    // A named object, not a temporary, because the text's fields are added later. The line ends
    // when the function returns, so a legend without a text record still gives its position and
    // size, just with fewer fields.
    TDumpLine line(out, "chartlegendtext", name);
    line << number << int64_t{l.X} << int64_t{l.Y} << int64_t{l.Width} << int64_t{l.Height} << int64_t{l.PosX2}
         << int64_t{l.PosY2};
    const zv::TChartLegendRecord* legend = zv::FindChartLegend(*c.Binary->Def);
    // Only the first text record directly under the legend counts; the return stops a second one
    // from adding more columns.
    for (size_t i = 0; legend && i < legend->Children.size(); ++i)
        if (const auto* text = dynamic_cast<const zv::TChartTextRecord*>(legend->Children[i].get())) {
            const zv::TChartTextOptions o = zv::GetTextOptionsWithFont(*text, fonts);
            line << int64_t{o.HorizontalAlignment} << int64_t{o.VerticalAlignment} << Hex6(o.Color)
                 << (o.Font ? FontText(*o.Font) : std::string());
            return;
        }
}

// The sheet number is 1-based here and 0-based in the engine's lists, hence sheet - 1. Open XML
// charts come first, then binary ones, and this order fixes the chart numbers in the dump.
std::vector<TDumpedChart> ChartsOf(zv::TXlsFile& xls, int32_t sheet)
{
    std::vector<TDumpedChart> out;
    const zv::TSheet* model = xls.Workbook().Sheets->GetSheet(sheet - 1);
    for (int32_t i = 0; model->ChartDef && i < model->ChartDef->Count(); ++i) {
        // Other kinds of record are passed over without using up a chart number.
        const auto* record = dynamic_cast<const zv::TXlsxChartRecord*>(model->ChartDef->GetItem(i));
        if (!record)
            continue;
        TDumpedChart d;
        d.Embedded = !model->IsChart();
        // Negative rows or columns mean no anchor. Stored positions are 0-based: Row1 1, Col1 0,
        // Row2 9, Col2 4 gives "A2:E10", and without a second corner just "A2".
        if (record->Row1 >= 0 && record->Col1 >= 0)
            d.Anchor = record->Row2 >= 0 && record->Col2 >= 0
                           ? RangeText(record->Row1 + 1, record->Col1 + 1, record->Row2 + 1, record->Col2 + 1)
                           : RangeText(record->Row1 + 1, record->Col1 + 1, record->Row1 + 1, record->Col1 + 1);
        d.Error = record->Error;
        // Without a Space the chart is still listed, with its anchor and error but an empty
        // summary.
        if (record->Space) {
            d.Summary = zv::SummarizeXlsxChart(*record->Space, xls.TableHeaderCells());
            d.Axes = zv::GetXlsxChartAxes(*record->Space);
            d.Legend = zv::GetXlsxChartLegend(*record->Space);
            d.Title = zv::GetXlsxChartTitle(*record->Space);
            d.Space = record->Space;
        }
        out.push_back(std::move(d));
    }
    for (const zv::TWorkbookChartPtr& chart : zv::ListXlsCharts(xls, sheet - 1)) {
        TDumpedChart d;
        d.Embedded = chart->Embedded;
        const zv::TClientAnchor& a = chart->Anchor;
        // A binary chart that isn't embedded keeps an empty anchor.
        if (chart->Embedded && a.Row1 >= 0)
            d.Anchor = RangeText(a.Row1 + 1, a.Col1 + 1, a.Row2 + 1, a.Col2 + 1);
        d.Error = chart->Error;
        d.Summary = chart->Summary;
        d.Axes = chart->Axes;
        d.Legend = chart->Legend;
        d.Title = chart->Title;
        d.Binary = chart;
        out.push_back(std::move(d));
    }
    return out;
}

} // namespace

void DumpCharts(zv::TExcelFile& wb, int32_t sheet, std::string& out)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&wb);
    if (!xls)
        return;
    // The name is that of the active sheet while the charts are looked up by number, so the caller
    // must have made this sheet active.
    const std::u16string name = wb.GetActiveSheetName();
    std::vector<TDumpedChart> charts;
    try {
        charts = ChartsOf(*xls, sheet);
    } catch (const zv::EZuraVezException& e) {
        // All charts are gathered before any is printed, so a failure here leaves just this line,
        // with an empty number and the message in the error column.
        TDumpLine(out, "chart", name) << "" << "" << "" << "" << "" << e.Message();
        return;
    }
    for (size_t i = 0; i < charts.size(); ++i) {
        const TDumpedChart& c = charts[i];
        const int64_t number = static_cast<int64_t>(i + 1);
        TDumpLine(out, "chart", name) << number << (c.Embedded ? "embedded" : "sheet") << c.Anchor << c.Summary.Kind
                                      << static_cast<int64_t>(c.Summary.Series.size()) << c.Error;
        for (size_t s = 0; s < c.Summary.Series.size(); ++s) {
            const zv::TChartSeriesSummary& series = c.Summary.Series[s];
            TDumpLine(out, "chartseries", name) << number << static_cast<int64_t>(s + 1) << series.Name
                                                << series.Categories << series.Values << series.Bubbles;
        }
        DumpAxesAndLegend(c, number, name, out);
        if (c.Space)
            DumpPicturesAndShapes(*c.Space, number, name, out);
        // A binary chart may have no Def, for which only the shared lines are written. The helpers
        // below dereference Def, so they must stay behind this test.
        if (c.Binary && c.Binary->Def) {
            DumpFormats(*c.Binary->Def, xls->Workbook().Globals->Fonts, number, name, out);
            DumpLabels(*xls, sheet, *c.Binary->Def, number, name, out);
            DumpAxisFormats(c, number, name, out);
            DumpSeriesDetails(*xls, *c.Binary->Def, number, name, out);
            DumpLegendText(c, xls->Workbook().Globals->Fonts, number, name, out);
        }
    }
}

} // namespace vf
