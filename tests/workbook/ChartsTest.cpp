// Binary charts read from the records the loader kept: a chart sheet's
// substream with its series links; a chart whose blocks do not pair keeps
// what it holds and is reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>

#include "ChartDataTable.h"
#include "ReportCollector.h"
#include "TestData.h"
#include "WorkbookFixtures.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "openxml/XlsxChartSpace.h"
#include "platform/Utf.h"
#include "workbook/RangeEditModes.h"
#include "core/ZuraVezException.h"
#include "platform/Stream.h"
#include "core/ZvFormat.h"
#include "drawing/chart/ChartFormatOptions.h"
#include "drawingmodel/chart/ChartTree.h"
#include "formulas/FunctionCache.h"
#include "formulas/FunctionData.h"
#include "formulas/StructRefToken.h"
#include "model/FontRecord.h"
#include "model/WorkbookGlobals.h"
#include "workbook/XlsChartAccess.h"
#include "workbook/XlsCharts.h"
#include "workbook/XlsFile.h"

using namespace zv;

namespace {

// A workbook with a worksheet and a chart sheet holding the records given.
void OpenWithChartSheet(TXlsFile& file, const std::vector<test::TRec>& chart, bool withEof)
{
    test::TBiff8Book book;
    book.Globals = {test::Bof(5), test::Window1(0), test::BoundSheet("Sheet1"), test::BoundSheet("Chart1", 0x0200),
                    test::Eof()};
    book.Sheets.push_back({test::Bof(0x10), test::Eof()});
    book.Sheets.push_back({test::Bof(0x20)});
    book.Sheets[1].insert(book.Sheets[1].end(), chart.begin(), chart.end());
    if (withEof)
        book.Sheets[1].push_back(test::Eof());
    TMemoryStream stream(test::CompoundFile({{u"Workbook", book.Build()}}));
    file.OpenFromStream(stream);
}

const test::TRec Chart{0x1002, std::vector<uint8_t>(16, 0)};
const test::TRec Begin{0x1033, {}};
const test::TRec End{0x1034, {}};
const test::TRec Series{0x1003, std::vector<uint8_t>(12, 0)};
// Values: $B$2:$B$5 (tArea); name: the literal text "Sales".
const test::TRec Values{0x1051, {1, 2, 0, 0, 0, 0, 9, 0, 0x25, 1, 0, 4, 0, 1, 0, 1, 0}};
const test::TRec Name{0x1051, {0, 1, 0, 0, 0, 0, 0, 0}};
const test::TRec NameText{0x100D, {0, 0, 5, 0, 'S', 'a', 'l', 'e', 's'}};

TEST(Charts, AChartSheetListsItsSeriesLinks)
{
    TXlsFile file;
    OpenWithChartSheet(file, {{0x1001, {0, 0}}, Chart, Begin, Series, Begin, Name, NameText, Values, End, End}, true);
    EXPECT_TRUE(ListXlsCharts(file, 0).empty());
    std::vector<TWorkbookChartPtr> charts = ListXlsCharts(file, 1);
    ASSERT_EQ(charts.size(), 1u);
    const TWorkbookChart& chart = *charts[0];
    EXPECT_FALSE(chart.Embedded);
    EXPECT_LT(chart.Anchor.Row1, 0);
    ASSERT_TRUE(chart.Def) << std::string(chart.Error.begin(), chart.Error.end());
    ASSERT_EQ(chart.Summary.Series.size(), 1u);
    EXPECT_EQ(chart.Summary.Series[0].Name, u"\"Sales\"");
    EXPECT_EQ(chart.Summary.Series[0].Values, u"$B$2:$B$5");
}

// A stream that ends inside a chart is read up to its end, as any sheet
// stream without its EOF: the end stands in for it.
TEST(Charts, AChartTheStreamEndsInsideLoadsWhatItHolds)
{
    TXlsFile file;
    EXPECT_NO_THROW(OpenWithChartSheet(file, {Chart, Begin, Series, Begin, Values}, false));
}

// Blocks that do not pair cost only what cannot be placed: the chart keeps
// its series, and the listing says what it read around.
TEST(Charts, AChartWhoseBlocksDoNotPairKeepsItsSeriesAndIsReported)
{
    const struct {
        const char* Damage;
        std::vector<test::TRec> Records;
        const char16_t* Report;
    } cases[] = {
        {"blocks left open before the sheet's end", {Chart, Begin, Series, Begin, Values},
         u"has blocks without their END record"},
        {"a BEGIN right after an AI record", {Chart, Begin, Series, Begin, Values, Begin, End, End, End},
         u"has a BEGIN record after a record that owns no block"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Damage);
        TXlsFile file;
        ASSERT_NO_THROW(OpenWithChartSheet(file, c.Records, true));
        test::TReportCollector reports;
        std::vector<TWorkbookChartPtr> charts = ListXlsCharts(file, 1);
        ASSERT_EQ(charts.size(), 1u);
        ASSERT_TRUE(charts[0]->Def);
        EXPECT_TRUE(charts[0]->Error.empty());
        ASSERT_EQ(charts[0]->Summary.Series.size(), 1u);
        EXPECT_EQ(charts[0]->Summary.Series[0].Values, u"$B$2:$B$5");
        EXPECT_EQ(reports.Reports.size(), 1u);
        EXPECT_TRUE(reports.Mentions(c.Report));
    }
}

// Series name "A", values $B$2:$B$5 of Sheet1 (tArea3d, extern sheet 0).
const test::TRec Values3d{0x1051, {1, 2, 0, 0, 0, 0, 11, 0, 0x3B, 0, 0, 1, 0, 4, 0, 1, 0, 1, 0}};
const test::TRec SupBook{0x01AE, {1, 0, 1, 4}};
const test::TRec ExternSheet{0x0017, {1, 0, 0, 0, 0, 0, 0, 0}};
const test::TRec Legend{0x1015, std::vector<uint8_t>(20, 0)};
const test::TRec AxisParent{0x1041, std::vector<uint8_t>(18, 0)};
const test::TRec ChartFormat{0x1014, std::vector<uint8_t>(20, 0)};

void OpenWithLinkedChartSheet(TXlsFile& file)
{
    test::TBiff8Book book;
    book.Globals = {test::Bof(5), test::Window1(0), test::BoundSheet("Sheet1"), test::BoundSheet("Chart1", 0x0200),
                    SupBook, ExternSheet, test::Eof()};
    book.Sheets.push_back({test::Bof(0x10), test::Eof()});
    book.Sheets.push_back({test::Bof(0x20), Chart, Begin, Series, Begin, Name, NameText, Values3d, End, AxisParent,
                           Begin, ChartFormat, Begin, Legend, Begin, End, End, End, End, test::Eof()});
    TMemoryStream stream(test::CompoundFile({{u"Workbook", book.Build()}}));
    file.OpenFromStream(stream);
}

TEST(Charts, EditsThroughTheWorkbookObjectLastForLaterQueries)
{
    TXlsFile file;
    OpenWithLinkedChartSheet(file);
    file.SetActiveSheetIndex(2);
    const auto series = [&file] {
        std::vector<std::u16string> out;
        for (const TChartSeriesSummary& s : file.GetChart(0, u"")->Binary->Summary.Series)
            out.push_back(s.Name + u"|" + s.Values);
        std::sort(out.begin(), out.end());
        return out;
    };
    ASSERT_EQ(series(), std::vector<std::u16string>{u"\"Sales\"|Sheet1!$B$2:$B$5"});
    // Links typed relative are made absolute.
    ASSERT_TRUE(file.GetChart(0, u"")->AddSeries(u"Costs", u"=Sheet1!C2:C5", u""));
    ASSERT_TRUE(file.GetChart(0, u"")->SetSeriesLink(0, 1, u"=Sheet1!$D$2:$D$9"));
    EXPECT_EQ(series(), (std::vector<std::u16string>{u"\"Costs\"|Sheet1!$C$2:$C$5", u"\"Sales\"|Sheet1!$D$2:$D$9"}));
    // The chart lists see the same tree.
    EXPECT_EQ(ListXlsCharts(file, 1).front()->Summary.Series.size(), 2u);

    ASSERT_TRUE(file.GetChart(0, u"")->DeleteSeries(0));
    EXPECT_EQ(series(), std::vector<std::u16string>{u"\"Costs\"|Sheet1!$C$2:$C$5"});
    // A link the series lacks is made: bubble sizes.
    ASSERT_TRUE(file.GetChart(0, u"")->SetSeriesLink(0, 3, u"=Sheet1!$E$2:$E$5"));
    EXPECT_EQ(file.GetChart(0, u"")->Binary->Summary.Series[0].Bubbles, u"Sheet1!$E$2:$E$5");
    EXPECT_FALSE(file.GetChart(0, u"")->DeleteSeries(1));
    EXPECT_FALSE(file.GetChart(0, u"")->SetSeriesLink(0, 4, u"x"));

    ASSERT_TRUE(file.GetChart(0, u"")->Binary->Legend);
    ASSERT_TRUE(file.GetChart(0, u"")->DeleteLegend());
    EXPECT_FALSE(file.GetChart(0, u"")->Binary->Legend);
    EXPECT_FALSE(file.GetChart(0, u"")->DeleteLegend());
}

// A BIFF8 NAME record of the workbook: 8-bit text, the formula's bytes.
test::TRec NameRecord(unsigned options, const std::string& text, const std::vector<uint8_t>& formula)
{
    test::Bytes b;
    b.u16(options).u8(0).u8(static_cast<unsigned>(text.size())).u16(static_cast<unsigned>(formula.size()));
    b.u16(0).u16(0).u8(0).u8(0).u8(0).u8(0).u8(0).chars8(text).append(formula);
    return {0x0018, b.v};
}

// A series whose values are the formula given.
std::vector<test::TRec> ChartSheetWithValues(const std::vector<uint8_t>& formula)
{
    test::Bytes values;
    values.u8(1).u8(2).u16(0).u16(0).u16(static_cast<unsigned>(formula.size())).append(formula);
    return {test::Bof(0x20), Chart, Begin, Series, Begin, Name, NameText, {0x1051, values.v}, End, End, test::Eof()};
}

// The names a chart formula reads are the workbook's: a link to a name, a
// future function stored as a call through its "_xlfn." name, on chart
// sheets listed one by one.
TEST(Charts, SeriesOfChartSheetsReadTheNamesTheyLinkTo)
{
    const std::vector<uint8_t> area3d{0x3B, 0, 0, 1, 0, 4, 0, 1, 0, 1, 0};  // Sheet1!$B$2:$B$5
    std::vector<uint8_t> aggregate{0x23, 2, 0, 0, 0, 0x1E, 9, 0, 0x1E, 0, 0};
    aggregate.insert(aggregate.end(), area3d.begin(), area3d.end());
    aggregate.insert(aggregate.end(), {0x42, 4, 0xFF, 0});  // tFuncVarV, 4 arguments, the add-in call
    const struct {
        const char* Link;
        std::vector<uint8_t> Formula;
        const char16_t* Values;
    } charts[] = {
        {"a name", {0x23, 1, 0, 0, 0}, u"Sales"},
        {"AGGREGATE through its _xlfn. name", aggregate, u"_xlfn.AGGREGATE(9,0,Sheet1!$B$2:$B$5)"},
        {"a range", area3d, u"Sheet1!$B$2:$B$5"},
    };
    test::TBiff8Book book;
    book.Globals = {test::Bof(5), test::Window1(0), test::BoundSheet("Sheet1")};
    book.Sheets.push_back({test::Bof(0x10), test::Eof()});
    for (size_t i = 0; i < std::size(charts); ++i) {
        book.Globals.push_back(test::BoundSheet("Chart" + std::to_string(i + 1), 0x0200));
        book.Sheets.push_back(ChartSheetWithValues(charts[i].Formula));
    }
    book.Globals.insert(book.Globals.end(), {SupBook, ExternSheet, NameRecord(0, "Sales", area3d),
                                             NameRecord(0x000E, "_xlfn.AGGREGATE", {}), test::Eof()});
    TXlsFile file;
    TMemoryStream stream(test::CompoundFile({{u"Workbook", book.Build()}}));
    file.OpenFromStream(stream);

    for (size_t i = 0; i < std::size(charts); ++i) {
        SCOPED_TRACE(charts[i].Link);
        const std::vector<TWorkbookChartPtr> listed = ListXlsCharts(file, static_cast<int32_t>(i + 1));
        ASSERT_EQ(listed.size(), 1u);
        ASSERT_TRUE(listed[0]->Def);
        ASSERT_EQ(listed[0]->Summary.Series.size(), 1u);
        EXPECT_EQ(listed[0]->Summary.Series[0].Values, charts[i].Values);
    }
    // The add-in call reads as the function itself, its name argument gone.
    const TChartDef& def = *ListXlsCharts(file, 2).at(0)->Def;
    const TChartAIRecord* values = nullptr;
    for (const TChartAIRecord* link : def.Cache().AIRecords)
        if (link->Tokens && link->Tokens->Count() > 0)
            values = link;
    ASSERT_NE(values, nullptr);
    const auto* call =
        dynamic_cast<const TBaseFunctionToken*>(values->Tokens->GetToken(values->Tokens->Count() - 1));
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->GetFunctionData().Id, AggregateFunctionId);
    EXPECT_EQ(call->ArgCount, 3);
}

TEST(Charts, LinkValuesAreTheLinkedCellsWithTheirFormats)
{
    TXlsFile file;
    OpenWithLinkedChartSheet(file);
    file.SetActiveSheetIndex(1);
    TZvFormat percent = file.GetDefaultFormatRecord();
    percent.Format = u"0%";
    const int32_t xf = file.AddFormat(percent);
    file.SetCellValue(2, 2, TCellValue::FromNumber(0.5), xf);
    file.SetCellValue(3, 2, TCellValue::FromNumber(2), -1);
    file.SetCellFormula(4, 2, u"=B3*2", -1);
    file.SetCellValue(2, 3, TCellValue::FromNumber(1), -1);
    file.SetCellValue(3, 3, TCellValue::FromString(u"two"), -1);
    file.SetActiveSheetIndex(2);
    const std::shared_ptr<TChartAccess> chart = file.GetChart(0, u"");

    const TChartLinkValues values = chart->GetSeriesValues(0, 1);
    EXPECT_FALSE(values.Error);
    ASSERT_EQ(values.Values.size(), 4u);  // B5, past the sheet's cells, reads empty
    EXPECT_EQ(values.Values[0].Value.AsNumber(), 0.5);
    EXPECT_EQ(values.Values[0].NumberFormat, u"0%");
    EXPECT_EQ(values.Values[1].Value.AsNumber(), 2);
    EXPECT_FALSE(values.Values[2].Value.IsFormula());  // its stored result
    EXPECT_TRUE(values.Values[3].Value.IsEmpty());
    const TChartLinkValues name = chart->GetSeriesValues(0, 0);
    ASSERT_EQ(name.Values.size(), 1u);
    EXPECT_EQ(name.Values[0].Value.ToStringValue(), u"Sales");
    EXPECT_TRUE(chart->GetSeriesValues(0, 2).Values.empty());
    EXPECT_TRUE(chart->GetSeriesValues(5, 1).Values.empty());

    // A new series' kinds and counts come from its cells: text among the
    // categories makes them texts (3), numbers only numbers (1).
    const auto seriesBytes = [&file](int32_t n) {
        const TChartRecord* top = file.GetChart(0, u"")->Binary->Def->ChartRecord();
        int32_t seen = 0;
        for (const auto& c : top->Children)
            if (c->Id == chartid::Series && seen++ == n)
                return std::vector<uint16_t>{c->U16(0), c->U16(4), c->U16(6)};
        return std::vector<uint16_t>{};
    };
    ASSERT_TRUE(chart->AddSeries(u"", u"=Sheet1!$B$2:$B$3", u"=Sheet1!$C$2:$C$3"));
    EXPECT_EQ(seriesBytes(1), (std::vector<uint16_t>{3, 2, 2}));
    ASSERT_TRUE(chart->AddSeries(u"", u"=Sheet1!$B$2:$B$4", u"=Sheet1!$B$2:$B$3"));
    EXPECT_EQ(seriesBytes(2), (std::vector<uint16_t>{1, 2, 3}));
    // A reference made #REF! by a deleted row reads as an error.
    file.SetActiveSheetIndex(1);
    file.DeleteRange(TXlsCellRange::Create(1, 1, 10, 1), TFlxInsertMode::ShiftRowDown);
    file.SetActiveSheetIndex(2);
    EXPECT_TRUE(file.GetChart(0, u"")->GetSeriesValues(0, 1).Error);
}

// A link gives every cell it names, past the sheet's last cell too; only
// whole columns and rows stop at what the sheet holds.
TEST(Charts, LinkValuesCoverTheWholeLinkedRange)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData("biff8/poi__WithThreeCharts.xls")));
    ASSERT_LT(file.GetSheetRowCount(1), 30);
    // The first chart with a series, its values linked to more rows than
    // the sheet holds.
    std::shared_ptr<TChartAccess> chart;
    for (int32_t sheet = 1; sheet <= file.GetSheetCount() && !chart; ++sheet) {
        file.SetActiveSheetIndex(sheet);
        for (int32_t i = file.GetIsChartSheet() ? 0 : 1; i <= file.GetObjectCount() && !chart; ++i)
            if (std::shared_ptr<TChartAccess> c = file.GetChart(i, u""); c && !c->Summary().Series.empty())
                chart = c;
    }
    ASSERT_TRUE(chart);
    const int32_t series = 0;
    ASSERT_TRUE(chart->SetSeriesLink(series, 1, u"=Sheet1!$B$2:$B$30"));
    TChartLinkValues values = chart->GetSeriesValues(series, 1);
    ASSERT_EQ(values.Values.size(), 29u);
    EXPECT_TRUE(values.Values.back().Value.IsEmpty());
    int32_t xf = -1;
    EXPECT_EQ(values.Values[0].Value.AsNumber(), file.GetSheetCellValueWithXF(1, 2, 2, xf).AsNumber());
    // A cell further down the sheet changes nothing.
    file.SetSheetCellValue(1, 40, 5, TCellValue::FromNumber(1), -1);
    EXPECT_EQ(chart->GetSeriesValues(series, 1).Values.size(), 29u);

    // Whole columns stop at the sheet's last row.
    ASSERT_TRUE(chart->SetSeriesLink(series, 1, u"=Sheet1!$B:$B"));
    EXPECT_EQ(chart->GetSeriesValues(series, 1).Values.size(), static_cast<size_t>(file.GetSheetRowCount(1)));
    ASSERT_TRUE(chart->SetSeriesLink(series, 1, u"=Sheet1!$2:$2"));
    EXPECT_EQ(chart->GetSeriesValues(series, 1).Values.size(),
              static_cast<size_t>(file.GetUsedColCount(1, false)));
}

// The font indexes of a chart sheet's FBI records, in order.
std::vector<int32_t> FontBases(const TXlsFile& file, int32_t sheet)
{
    std::vector<int32_t> fonts;
    const auto* chart = dynamic_cast<const TZvChart*>(file.Workbook().Sheets->GetSheet(sheet));
    for (int32_t i = 0; chart && i < chart->ChartRecords.Count(); ++i)
        if (const auto* r = dynamic_cast<const TxBaseRecord*>(chart->ChartRecords[i]); r && r->GetId() == 0x1060)
            fonts.push_back(r->GetWord(8));
    return fonts;
}

// A chart sheet keeps its font bases, as an embedded chart does: their
// fonts are the chart's, and a copy of the sheet takes them along.
TEST(Charts, AChartSheetKeepsItsFontBases)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData("biff8/poi__12843-1.xls")));
    int32_t sheet = -1;
    for (int32_t i = 0; i < file.Workbook().Sheets->Count() && sheet < 0; ++i)
        if (!FontBases(file, i).empty())
            sheet = i;
    ASSERT_GE(sheet, 0);
    const std::vector<int32_t> fonts = FontBases(file, sheet);
    for (const int32_t font : {fonts.front(), fonts.back()})
        EXPECT_NE(file.AddFont(file.GetFont(font)), font) << font;
    file.InsertAndCopySheets(sheet + 1, sheet + 2, 1);
    EXPECT_EQ(FontBases(file, sheet + 1).size(), fonts.size());
}

// Every formula link of the workbook's charts, binary and Open XML, in a
// stable order.
std::vector<std::u16string> FormulaLinks(TXlsFile& file)
{
    std::vector<std::u16string> links;
    for (int32_t s = 0; s < file.GetSheetCount(); ++s) {
        for (const TWorkbookChartPtr& chart : ListXlsCharts(file, s))
            for (const TChartSeriesSummary& series : chart->Summary.Series)
                for (const std::u16string& text : {series.Name, series.Categories, series.Values, series.Bubbles})
                    if (!text.empty() && text[0] != u'"')
                        links.push_back(text);
        const TSheet& sheet = *file.Workbook().Sheets->GetSheet(s);
        for (int32_t i = 0; sheet.ChartDef && i < sheet.ChartDef->Count(); ++i)
            if (const auto* record = dynamic_cast<const TXlsxChartRecord*>(sheet.ChartDef->GetItem(i));
                record && record->Space)
                for (const TXlsxChartFormula& f : record->Space->Formulas)
                    links.push_back(ChartFormulaText(*record->Space, f));
    }
    return links;
}

// The links after each range edit of the data sheet move as cell formulas
// with the same references move on the same edit.
TEST(Charts, LinksFollowRangeEditsAsCellFormulasDo)
{
    using M = TFlxInsertMode;
    struct TEdit {
        const char* Name;
        std::function<void(TXlsFile&)> Apply;
    };
    const TEdit edits[] = {
        {"rows above the data", [](TXlsFile& f) { f.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 3, 1), M::ShiftRowDown); }},
        {"columns before the data", [](TXlsFile& f) { f.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, 2), M::ShiftColRight); }},
        {"rows inside the data deleted", [](TXlsFile& f) { f.DeleteRange(TXlsCellRange::Create(2, 1, 3, 1), M::ShiftRowDown); }},
        {"rows past the data", [](TXlsFile& f) { f.InsertAndCopyRange(TXlsCellRange::Create(40, 1, 40, 1), M::ShiftRowDown); }},
        {"the data moved", [](TXlsFile& f) { f.MoveRange(TXlsCellRange::Create(1, 1, 6, 5), 11, 3, M::NoneDown); }},
    };
    for (const char* name : {"biff8/poi__WithThreeCharts.xls", "storage/poi__WithThreeCharts-libreoffice.xlsx"})
        for (const TEdit& edit : edits)
            for (const bool copied : {false, true}) {
            SCOPED_TRACE(std::string(name) + ": " + edit.Name + (copied ? ", charts' sheet copied" : ""));
            TXlsFile file;
            file.Open(Utf8ToUtf16(zvtest::TestData(name)));
            // A copy's charts are its own: each follows the edit once.
            if (copied)
                file.InsertAndCopySheets(2, 4, 1);
            const std::vector<std::u16string> before = FormulaLinks(file);
            ASSERT_GE(before.size(), 5u);
            // Cell formulas on another sheet with the same references.
            for (size_t i = 0; i < before.size(); ++i)
                file.SetSheetCellFormula(3, 100 + static_cast<int32_t>(i), 1, u"=" + before[i], -1);
            file.SetActiveSheetIndex(1);
            edit.Apply(file);
            std::vector<std::u16string> moved;
            for (size_t i = 0; i < before.size(); ++i) {
                int32_t xf = -1;
                moved.push_back(file.GetSheetCellValueWithXF(3, 100 + static_cast<int32_t>(i), 1, xf).AsFormula().Text().substr(1));
            }
            EXPECT_EQ(FormulaLinks(file), moved);
            if (std::string(edit.Name) != "rows past the data") {
                EXPECT_NE(moved, before);
            }
        }
}

// A range edit of a sheet no Open XML chart formula names leaves their
// tokens as they are (not copied), while one of the sheet they name moves
// them as a fresh reading of the moved book would show.
TEST(Charts, AnEditOfASheetNoOpenXmlFormulaNamesLeavesTheFormulas)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData("storage/poi__WithThreeCharts-libreoffice.xlsx")));
    const auto tokensOf = [&file] {
        std::vector<const TParsedTokenList*> tokens;
        for (int32_t s = 0; s < file.GetSheetCount(); ++s) {
            const TSheet& sheet = *file.Workbook().Sheets->GetSheet(s);
            for (int32_t i = 0; sheet.ChartDef && i < sheet.ChartDef->Count(); ++i)
                if (const auto* record = dynamic_cast<const TXlsxChartRecord*>(sheet.ChartDef->GetItem(i));
                    record && record->Space)
                    for (const TXlsxChartFormula& f : record->Space->Formulas)
                        tokens.push_back(f.Tokens.get());
        }
        return tokens;
    };
    file.InsertAndCopySheets(2, 4, 1);
    const std::vector<const TParsedTokenList*> before = tokensOf();
    const std::vector<std::u16string> links = FormulaLinks(file);
    ASSERT_GE(before.size(), 10u);
    for (const int32_t sheet : {2, 3, 4}) {
        file.SetActiveSheetIndex(sheet);
        file.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
        file.DeleteRange(TXlsCellRange::Create(1, 1, 2, 3), TFlxInsertMode::ShiftRowDown);
        file.MoveRange(TXlsCellRange::Create(1, 1, 1, 1), 3, 3, TFlxInsertMode::NoneDown);
        EXPECT_EQ(tokensOf(), before) << sheet;
        EXPECT_EQ(FormulaLinks(file), links) << sheet;
    }
    file.SetActiveSheetIndex(1);
    file.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    const std::vector<std::u16string> moved = FormulaLinks(file);
    ASSERT_EQ(moved.size(), links.size());
    for (size_t i = 0; i < links.size(); ++i)
        if (links[i][0] != u'"') {
            EXPECT_NE(moved[i], links[i]) << i;
        }
}

// The font of every font reference of the sheet's binary charts (FONTX of
// texts and axes, ALRUNS runs, FBI), by name, size and style, in record order.
std::vector<std::u16string> ChartFonts(const TXlsFile& file, int32_t sheet)
{
    std::vector<std::u16string> fonts;
    const TFontRecordList& list = file.Workbook().Globals->Fonts;
    const auto add = [&](const char* kind, int32_t index) {
        const TZvFont font = list.GetFont(index);
        fonts.push_back(Utf8ToUtf16(kind) + u" " + font.Name + u" " + Utf8ToUtf16(std::to_string(font.Size)) + u" " +
                        Utf8ToUtf16(std::to_string(static_cast<int>(font.Style.Bits()))));
    };
    const std::function<void(const TChartRecord&)> walk = [&](const TChartRecord& r) {
        if (const auto* fontx = dynamic_cast<const TChartFontXRecord*>(&r))
            add("fontx", fontx->FontIndex());
        else if (const auto* fbi = dynamic_cast<const TChartFBIRecord*>(&r))
            add("fbi", fbi->FontIndex());
        else if (const auto* runs = dynamic_cast<const TChartALRunsRecord*>(&r))
            for (uint16_t i = 0; i < runs->RunCount(); ++i)
                add("run", runs->RunFont(i));
        for (const auto& c : r.Children)
            walk(*c);
    };
    for (const TWorkbookChartPtr& chart : ListXlsCharts(file, sheet - 1))
        if (chart->Def)
            for (const auto& r : chart->Def->Records())
                walk(*r);
    return fonts;
}

// Every sheet with binary charts of the corpus copied into a new workbook:
// each font reference names a font of the same name, size and style.
TEST(Charts, ACopyIntoAnotherWorkbookKeepsItsFonts)
{
    size_t sheetsSeen = 0, fontsSeen = 0, runsSeen = 0;
    for (const char* name : {"biff8/poi__34775.xls", "biff8/poi__WithThreeCharts.xls", "biff8/xlrd__Formate.xls",
                             "biff8/poi__12843-1.xls", "biff8/edr__Test_git_issue321.xls",
                             "edge/edr__Test_git_issue_467_empty_continue_leftoverbytes.xls",
                             "biff8/calamine__OOM_alloc.xls"}) {
        TXlsFile source;
        source.Open(Utf8ToUtf16(zvtest::TestData(name)));
        for (int32_t sheet = 1; sheet <= source.GetSheetCount(); ++sheet) {
            const std::vector<std::u16string> before = ChartFonts(source, sheet);
            if (before.empty())
                continue;
            SCOPED_TRACE(std::string(name) + " sheet " + std::to_string(sheet));
            ++sheetsSeen;
            fontsSeen += before.size();
            runsSeen += static_cast<size_t>(std::count_if(before.begin(), before.end(), [](const std::u16string& f) {
                return f.rfind(u"run ", 0) == 0;
            }));
            TXlsFile dest;
            dest.NewFile(1);
            dest.SetActiveSheetName(u"Other");
            dest.CopySheetsFromFile({sheet}, 1, &source);
            EXPECT_EQ(ChartFonts(dest, 1), before);
            EXPECT_EQ(ChartFonts(source, sheet), before);
            EXPECT_EQ(ListXlsCharts(dest, 0).size(), ListXlsCharts(source, sheet - 1).size());
            // A chart sheet stays a chart sheet.
            dest.SetActiveSheetIndex(1);
            source.SetActiveSheetIndex(sheet);
            EXPECT_EQ(dest.GetSheetType(), source.GetSheetType());
        }
    }
    EXPECT_GE(sheetsSeen, 7u);
    EXPECT_GE(fontsSeen, 50u);
    EXPECT_GT(runsSeen, 0u);
}

// The source's edits come along; an FBI font is copied apart (not merged with
// an equal font), the source's FBI keeps its own.
TEST(Charts, ACopyTakesTheSourcesEditsAndCopiesFbiFontsApart)
{
    TXlsFile source;
    source.Open(Utf8ToUtf16(zvtest::TestData("biff8/poi__34775.xls")));
    source.SetActiveSheetIndex(1);
    ASSERT_TRUE(source.GetChart(1, u"")->DeleteLegend());
    const auto fbiIndexes = [](const TXlsFile& file, int32_t sheet) {
        std::vector<int32_t> indexes;
        const std::function<void(const TChartRecord&)> walk = [&](const TChartRecord& r) {
            if (const auto* fbi = dynamic_cast<const TChartFBIRecord*>(&r))
                indexes.push_back(fbi->FontIndex());
            for (const auto& c : r.Children)
                walk(*c);
        };
        for (const TWorkbookChartPtr& chart : ListXlsCharts(file, sheet))
            for (const auto& r : chart->Def->Records())
                walk(*r);
        return indexes;
    };
    const std::vector<int32_t> sourceFbi = fbiIndexes(source, 0);
    ASSERT_FALSE(sourceFbi.empty());

    TXlsFile dest;
    dest.NewFile(1);
    dest.SetActiveSheetName(u"Other");
    const int32_t fontsBefore = dest.Workbook().Globals->Fonts.Count();
    dest.CopySheetsFromFile({1}, 1, &source);
    const std::vector<int32_t> destFbi = fbiIndexes(dest, 0);
    ASSERT_EQ(destFbi.size(), sourceFbi.size());
    const TFontRecordList& fonts = dest.Workbook().Globals->Fonts;
    for (const int32_t index : destFbi) {
        EXPECT_FALSE(fonts.GetFontRecord(index)->Reusable);
        // A later font equal to it is not given the chart's copy.
        EXPECT_NE(dest.AddFont(fonts.GetFont(index)), index);
    }
    EXPECT_GE(fonts.Count(), fontsBefore + static_cast<int32_t>(destFbi.size()));
    EXPECT_EQ(fbiIndexes(source, 0), sourceFbi);

    const std::vector<TWorkbookChartPtr> copied = ListXlsCharts(dest, 0);
    ASSERT_EQ(copied.size(), ListXlsCharts(source, 0).size());
    EXPECT_FALSE(copied[0]->Legend);
    EXPECT_EQ(copied[0]->Summary.Series.size(), ListXlsCharts(source, 0)[0]->Summary.Series.size());
}

} // namespace

namespace {

std::vector<std::u16string> SeriesTexts(const TChartSummary& summary)
{
    std::vector<std::u16string> out;
    for (const TChartSeriesSummary& s : summary.Series)
        out.push_back(s.Name + u"|" + s.Categories + u"|" + s.Values);
    return out;
}

std::vector<std::u16string> FormulaTexts(const TXlsxChartSpace& space)
{
    std::vector<std::u16string> out;
    for (const TXlsxChartFormula& f : space.Formulas)
        out.push_back(ChartFormulaText(space, f));
    return out;
}

} // namespace

// The edits of an Open XML chart change its element tree and formulas:
// every later GetChart sees them, and the new links follow range edits.
TEST(Charts, EditsOfAnOpenXmlChartLastForLaterQueries)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData("storage/poi__WithThreeCharts-libreoffice.xlsx")));
    file.SetActiveSheetIndex(2);
    const auto chart = [&file] { return file.GetChart(1, u""); };
    ASSERT_EQ(chart()->Flavour, TChartAccess::TFlavour::OpenXml);
    const auto space = [&] { return chart()->OpenXml->Space; };
    ASSERT_EQ(SeriesTexts(chart()->Summary()), (std::vector<std::u16string>{u"\"1st Column\"||Sheet1!$A$1:$A$6",
                                                                            u"\"2nd Column\"||Sheet1!$B$1:$B$6"}));
    const std::vector<std::u16string> formulasBefore = FormulaTexts(*space());

    ASSERT_TRUE(chart()->AddSeries(u"=Sheet1!$C$1", u"=Sheet1!$C$2:$C$6", u"=Sheet1!$A$2:$A$6"));
    ASSERT_TRUE(chart()->AddSeries(u"Literal", u"=$D$2:$D$6", u""));
    EXPECT_EQ(SeriesTexts(chart()->Summary()),
              (std::vector<std::u16string>{u"\"1st Column\"||Sheet1!$A$1:$A$6", u"\"2nd Column\"||Sheet1!$B$1:$B$6",
                                           u"Sheet1!$C$1|Sheet1!$A$2:$A$6|Sheet1!$C$2:$C$6",
                                           u"\"Literal\"||Sheet2!$D$2:$D$6"}));
    // New formulas join the chart's in document order, and read their cells.
    std::vector<std::u16string> formulas = formulasBefore;
    formulas.insert(formulas.end(), {u"Sheet1!$C$1", u"Sheet1!$A$2:$A$6", u"Sheet1!$C$2:$C$6", u"Sheet2!$D$2:$D$6"});
    EXPECT_EQ(FormulaTexts(*space()), formulas);
    EXPECT_EQ(chart()->GetFormulaValues(formulas.size() - 2).Values.size(), 5u);
    // Series numbers are new: idx and order after every other series'.
    const TXlsxChartElement* plot = space()->Chart->Child(u"plotArea");
    std::vector<std::u16string> numbers;
    for (const auto& group : plot->Children)
        for (const auto& ser : group->Children)
            if (ser->LocalName == u"ser")
                numbers.push_back(std::u16string(ser->Child(u"idx")->Attribute(u"val")) + u"/" +
                                  std::u16string(ser->Child(u"order")->Attribute(u"val")));
    EXPECT_EQ(numbers, (std::vector<std::u16string>{u"0/0", u"1/1", u"2/2", u"3/3"}));

    // The new links follow range edits as the others do.
    file.SetActiveSheetIndex(1);
    file.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 2, 1), TFlxInsertMode::ShiftRowDown);
    file.SetActiveSheetIndex(2);
    EXPECT_EQ(SeriesTexts(chart()->Summary())[2], u"Sheet1!$C$3|Sheet1!$A$4:$A$8|Sheet1!$C$4:$C$8");

    // A link replaced, made, removed; literals stand only for names.
    ASSERT_TRUE(chart()->SetSeriesLink(0, 0, u"Renamed"));
    ASSERT_TRUE(chart()->SetSeriesLink(0, 2, u"=Sheet1!$A$3:$A$8"));
    ASSERT_TRUE(chart()->SetSeriesLink(3, 0, u""));
    EXPECT_FALSE(chart()->SetSeriesLink(0, 1, u"text"));
    EXPECT_FALSE(chart()->SetSeriesLink(0, 3, u"=Sheet1!$A$3"));  // no bubbles in a line chart
    EXPECT_FALSE(chart()->SetSeriesLink(4, 0, u"x"));
    EXPECT_FALSE(chart()->AddSeries(u"", u"1;2;3", u""));
    EXPECT_FALSE(chart()->AddSeries(u"", u"=Sheet1!$A$1", u"", 1));  // one chart group only
    const std::vector<std::u16string> edited = SeriesTexts(chart()->Summary());
    EXPECT_EQ(edited[0], u"\"Renamed\"|Sheet1!$A$3:$A$8|Sheet1!$A$3:$A$8");
    EXPECT_EQ(edited[3], u"||Sheet2!$D$2:$D$6");  // another sheet's cells stay
    // A formula that does not read fails before anything changes.
    EXPECT_THROW(chart()->AddSeries(u"", u"=Sheet1!$A$1:", u""), EZuraVezException);
    EXPECT_EQ(SeriesTexts(chart()->Summary()), edited);

    // Deleting a series takes its formulas with it.
    const size_t formulaCount = space()->Formulas.size();
    ASSERT_TRUE(chart()->DeleteSeries(2));
    EXPECT_EQ(SeriesTexts(chart()->Summary()),
              (std::vector<std::u16string>{edited[0], edited[1], edited[3]}));
    EXPECT_EQ(space()->Formulas.size(), formulaCount - 3);
    EXPECT_FALSE(chart()->DeleteSeries(3));

    ASSERT_TRUE(chart()->Legend());
    ASSERT_TRUE(chart()->DeleteLegend());
    EXPECT_FALSE(chart()->Legend());
    EXPECT_FALSE(chart()->DeleteLegend());
    // The other chart of the sheet is untouched.
    EXPECT_TRUE(file.GetChart(2, u"")->Legend());
}

// An Open XML chart copied into another workbook reads its formulas through
// that workbook's book: its links name the sheets of that name there (the
// copied sheet its copy, a sheet missing there #REF!), names are looked up
// there, and the links follow that workbook's edits only.
TEST(Charts, AnOpenXmlChartCopiedIntoAnotherWorkbookNamesItsSheets)
{
    TXlsFile source;
    source.Open(Utf8ToUtf16(zvtest::TestData("storage/poi__WithThreeCharts-libreoffice.xlsx")));
    source.AddNamedRange({u"Squares", 0, 0, u"", u"Sheet1!$E$1:$E$6"});
    source.SetActiveSheetIndex(2);
    ASSERT_TRUE(source.GetChart(1, u"")->SetSeriesLink(1, 1, u"=Squares"));
    ASSERT_TRUE(source.GetChart(1, u"")->SetSeriesLink(1, 2, u"=Sheet2!$A$1:$A$6"));
    const std::vector<std::u16string> sourceSeries = SeriesTexts(source.GetChart(1, u"")->Summary());
    ASSERT_EQ(sourceSeries, (std::vector<std::u16string>{u"\"1st Column\"||Sheet1!$A$1:$A$6",
                                                         u"\"2nd Column\"|Sheet2!$A$1:$A$6|Squares"}));

    // A workbook with a Sheet1, a Sheet2 and its own name Squares (not
    // first).
    TXlsFile dest;
    dest.NewFile(2);
    dest.AddNamedRange({u"Other", 0, 0, u"", u"Sheet1!$A$1"});
    dest.AddNamedRange({u"Squares", 0, 0, u"", u"Sheet1!$B$1:$B$3"});
    for (int32_t row = 1; row <= 3; ++row)
        dest.SetCellValue(row, 2, TCellValue::FromNumber(row * 10), -1);
    dest.InsertAndCopySheets(2, 2, 1, &source);  // the copy takes a name of its own
    dest.SetActiveSheetIndex(2);
    const std::u16string copyName = dest.GetActiveSheetName();
    ASSERT_NE(copyName, u"Sheet2");
    const std::shared_ptr<TChartAccess> copied = dest.GetChart(1, u"");
    ASSERT_TRUE(copied);
    ASSERT_EQ(copied->Flavour, TChartAccess::TFlavour::OpenXml);
    EXPECT_EQ(SeriesTexts(copied->Summary()),
              (std::vector<std::u16string>{u"\"1st Column\"||Sheet1!$A$1:$A$6",
                                           u"\"2nd Column\"|" + copyName + u"!$A$1:$A$6|Squares"}));
    // The name read is this workbook's: its cells.
    const TXlsxChartSpace& space = *copied->OpenXml->Space;
    for (size_t i = 0; i < space.Formulas.size(); ++i)
        if (ChartFormulaText(space, space.Formulas[i]) == u"Squares") {
            const TChartLinkValues values = copied->GetFormulaValues(i);
            ASSERT_EQ(values.Values.size(), 3u);
            EXPECT_EQ(values.Values[2].Value.AsNumber(), 30);
        }
    // This workbook's edits move the links; the source's do not.
    dest.SetActiveSheetIndex(1);
    dest.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 2, 1), TFlxInsertMode::ShiftRowDown);
    source.SetActiveSheetIndex(1);
    source.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 5, 1), TFlxInsertMode::ShiftRowDown);
    dest.SetActiveSheetIndex(2);
    EXPECT_EQ(SeriesTexts(dest.GetChart(1, u"")->Summary())[0], u"\"1st Column\"||Sheet1!$A$3:$A$8");
    // The source's chart moved with its own edit, and only with it.
    source.SetActiveSheetIndex(2);
    EXPECT_EQ(SeriesTexts(source.GetChart(1, u"")->Summary())[0], u"\"1st Column\"||Sheet1!$A$6:$A$11");

    // Sheets the destination lacks read #REF!; a copy by CopySheetsFromFile
    // keeps the sheet's name.
    TXlsFile other;
    other.NewFile(1);
    other.SetActiveSheetName(u"Other");
    other.CopySheetsFromFile({3}, 2, &source);
    other.SetActiveSheetIndex(2);
    const std::vector<std::u16string> lacking = SeriesTexts(other.GetChart(1, u"")->Summary());
    ASSERT_EQ(lacking.size(), 2u);
    EXPECT_EQ(lacking[0], u"\"Base Numbers\"||#REF!$D$6:$D$11");
    EXPECT_TRUE(other.GetChart(1, u"")->GetFormulaValues(1).Error);
}

// A link naming a table by a structured reference follows the table's new
// name, in binary and Open XML charts alike.
TEST(Charts, LinksFollowARenamedTable)
{
    for (const char* name : {"biff8/poi__WithThreeCharts.xls", "storage/poi__WithThreeCharts-libreoffice.xlsx"}) {
        SCOPED_TRACE(name);
        TXlsFile file;
        file.Open(Utf8ToUtf16(zvtest::TestData(name)));
        AddDataTable(file);
        file.SetActiveSheetIndex(2);
        ASSERT_TRUE(file.GetChart(1, u"")->SetSeriesLink(0, 1, u"=Data[H2]"));
        ASSERT_TRUE(file.GetChart(1, u"")->SetSeriesLink(1, 2, u"=Data[[#Data],[H1]]"));
        const TChartSummary before = file.GetChart(1, u"")->Summary();
        EXPECT_EQ(before.Series[0].Values, u"Data[H2]");
        EXPECT_EQ(before.Series[1].Categories, u"Data[[#Data],[H1]]");

        ASSERT_EQ(file.RenameTable(u"Data", u"Figures"), u"Figures");
        const TChartSummary after = file.GetChart(1, u"")->Summary();
        EXPECT_EQ(after.Series[0].Values, u"Figures[H2]");
        EXPECT_EQ(after.Series[1].Categories, u"Figures[[#Data],[H1]]");
    }
}

// A binary chart's link naming a defined name, copied into another
// workbook, names that workbook's name of the same text.
TEST(Charts, ABinaryChartCopiedIntoAnotherWorkbookReadsItsNamesThere)
{
    TXlsFile source;
    source.Open(Utf8ToUtf16(zvtest::TestData("biff8/poi__WithThreeCharts.xls")));
    source.AddNamedRange({u"Squares", 0, 0, u"", u"Sheet1!$E$1:$E$6"});
    source.SetActiveSheetIndex(2);
    ASSERT_TRUE(source.GetChart(1, u"")->SetSeriesLink(1, 1, u"=Squares"));
    ASSERT_EQ(source.GetChart(1, u"")->GetSeriesValues(1, 1).Values.size(), 6u);

    TXlsFile dest;
    dest.NewFile(1);
    dest.AddNamedRange({u"Other", 0, 0, u"", u"Sheet1!$A$1"});
    dest.AddNamedRange({u"Squares", 0, 0, u"", u"Sheet1!$B$1:$B$3"});
    for (int32_t row = 1; row <= 3; ++row)
        dest.SetCellValue(row, 2, TCellValue::FromNumber(row * 10), -1);
    dest.CopySheetsFromFile({2}, 2, &source);
    dest.SetActiveSheetIndex(2);
    const std::shared_ptr<TChartAccess> copied = dest.GetChart(1, u"");
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->Summary().Series[1].Values, u"Squares");
    const TChartLinkValues values = copied->GetSeriesValues(1, 1);
    ASSERT_EQ(values.Values.size(), 3u);
    EXPECT_EQ(values.Values[2].Value.AsNumber(), 30);
    EXPECT_EQ(copied->Summary().Series[0].Values, u"Sheet1!$A$1:$A$6");
}

// An Open XML chart sheet copied into another workbook is a chart sheet
// there, with its chart.
TEST(Charts, AnOpenXmlChartSheetCopiedIntoAnotherWorkbookKeepsItsChart)
{
    TXlsFile source;
    source.Open(Utf8ToUtf16(zvtest::TestData("xlsx/poi__57181.xlsm")));
    source.SetActiveSheetIndex(5);
    const std::shared_ptr<TChartAccess> original = source.GetChart(0, u"");
    ASSERT_TRUE(original);
    TXlsFile dest;
    dest.NewFile(1);
    dest.CopySheetsFromFile({5}, 2, &source);
    dest.SetActiveSheetIndex(2);
    EXPECT_EQ(dest.GetSheetType(), source.GetSheetType());
    const std::shared_ptr<TChartAccess> copied = dest.GetChart(0, u"");
    ASSERT_TRUE(copied);
    ASSERT_EQ(copied->Flavour, TChartAccess::TFlavour::OpenXml);
    const TChartSummary a = original->Summary(), b = copied->Summary();
    EXPECT_EQ(b.Kind, a.Kind);
    ASSERT_EQ(b.Series.size(), a.Series.size());
    // The data sheets are not in this workbook: the links read #REF!.
    for (const TChartSeriesSummary& s : b.Series)
        EXPECT_NE(s.Values.find(u"#REF!"), std::u16string::npos);
}

namespace zv {
namespace {

// A table of two columns (headers given) at columns col..col+1 of rows 1..6
// of the first sheet.
void AddTwoColumnTable(TXlsFile& file, const std::u16string& name, int32_t col, const std::u16string& header)
{
    file.SetActiveSheetIndex(1);
    TTableDefinition table;
    table.Name = name;
    table.Range = TXlsCellRange::Create(1, col, 6, col + 1);
    for (int32_t c = 0; c < 2; ++c) {
        const std::u16string text = header + Utf8ToUtf16(std::to_string(c + 1));
        file.SetCellValue(1, col + c, TCellValue::FromString(text), -1);
        table.AddColumn({text, c + 1});
    }
    ASSERT_EQ(file.AddTable(table), name);
}

// Cell formulas of the third sheet, one per chart link, with the link's text.
void MirrorLinks(TXlsFile& file, std::vector<std::u16string>& links)
{
    links = FormulaLinks(file);
    for (size_t i = 0; i < links.size(); ++i)
        file.SetSheetCellFormula(3, 100 + static_cast<int32_t>(i), 1, u"=" + links[i], -1);
}

std::vector<std::u16string> MirroredLinks(TXlsFile& file, size_t count)
{
    std::vector<std::u16string> texts;
    for (size_t i = 0; i < count; ++i) {
        int32_t xf = -1;
        texts.push_back(file.GetSheetCellValueWithXF(3, 100 + static_cast<int32_t>(i), 1, xf).AsFormula().Text().substr(1));
    }
    return texts;
}

// A rename reaches only the chart links kept as naming the table. Through
// random renames (case variants, names given back, tables no chart names),
// links set again and the charts' sheet copied (new charts, new trees),
// every link names what a cell formula of the same text names.
TEST(Charts, LinksFollowRandomTableRenamesAsCellFormulasDo)
{
    for (const char* name : {"biff8/poi__WithThreeCharts.xls", "storage/poi__WithThreeCharts-libreoffice.xlsx"}) {
        SCOPED_TRACE(name);
        TXlsFile file;
        file.Open(Utf8ToUtf16(zvtest::TestData(name)));
        AddDataTable(file);
        AddTwoColumnTable(file, u"Second", 20, u"X");
        AddTwoColumnTable(file, u"Third", 23, u"Y");
        AddTwoColumnTable(file, u"Unnamed", 26, u"Z");
        std::vector<std::u16string> tables = {u"Data", u"Second", u"Third", u"Unnamed"};
        const std::u16string columns[] = {u"[H2]", u"[[#Data],[X1]]", u"[Y2]"};
        std::mt19937 random(7);
        const auto linkAnyTable = [&](int32_t sheet) {
            file.SetActiveSheetIndex(sheet);
            const int32_t t = static_cast<int32_t>(random() % 3);
            ASSERT_TRUE(file.GetChart(1, u"")->SetSeriesLink(static_cast<int32_t>(random() % 2),
                                                             static_cast<int32_t>(random() % 2) + 1,
                                                             u"=" + tables[static_cast<size_t>(t)] + columns[t]));
        };
        std::vector<int32_t> chartSheets = {2};
        for (int32_t i = 0; i < 4; ++i)
            linkAnyTable(2);
        std::vector<std::u16string> links;
        MirrorLinks(file, links);
        const std::vector<std::u16string> initial = links;
        int32_t fresh = 0;
        for (int32_t step = 0; step < 40; ++step) {
            SCOPED_TRACE(step);
            const uint32_t kind = random() % 6;
            if (kind == 0) {
                linkAnyTable(chartSheets[random() % chartSheets.size()]);
                MirrorLinks(file, links);
            } else if (kind == 1 && chartSheets.size() < 3) {
                file.InsertAndCopySheets(2, 3, 1);
                for (int32_t& s : chartSheets)
                    if (s >= 3)
                        ++s;
                chartSheets.push_back(3);
                linkAnyTable(3);
                MirrorLinks(file, links);
            } else {
                std::u16string& table = tables[random() % tables.size()];
                std::u16string renamed = random() % 3 == 0 ? table : u"Sales_" + Utf8ToUtf16(std::to_string(++fresh));
                if (renamed == table)  // the same name in other case
                    for (char16_t& c : renamed)
                        c = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
                table = file.RenameTable(table, renamed);
            }
            ASSERT_EQ(FormulaLinks(file), MirroredLinks(file, links.size()));
        }
        // The renames reached the links.
        EXPECT_NE(FormulaLinks(file), initial);
    }
}

// What a listing knows of a sheet's kept records follows their changes: a
// BIFF5 chart's OBJ and substream taken out and put back.
TEST(Charts, AnOldChartTakenOutOfTheKeptRecordsAndPutBackIsListedAsItStands)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData("biff5/sheetjs__pivot_table_test.xls")));
    int32_t sheet = -1;
    for (int32_t s = 0; sheet < 0 && s < file.GetSheetCount(); ++s)
        if (ListXlsCharts(file, s).size() == 1)
            sheet = s;
    ASSERT_GE(sheet, 0);
    const TSheet& data = *file.Workbook().Sheets->GetSheet(sheet);
    EXPECT_TRUE(MayHoldXlsCharts(file, data));
    TMiscRecordList& records = *data.OtherRecords;
    int32_t first = -1, last = -1, depth = 0;
    for (int32_t i = 0; last < 0 && i < records.Count(); ++i) {
        const int32_t id = records[i]->GetId();
        if (first < 0 && id == 0x0809)
            first = i - 1;
        if (first >= 0)
            depth += id == 0x0809 ? 1 : id == 0x000A ? -1 : 0;
        if (first >= 0 && depth == 0)
            last = i;
    }
    ASSERT_GE(first, 0);
    ASSERT_GT(last, first);
    ASSERT_EQ(records[first]->GetId(), 0x005D);
    std::vector<TRecordPtr<TBaseRecord>> taken;
    for (int32_t i = last; i >= first; --i)
        taken.push_back(records.Extract(i));
    EXPECT_TRUE(ListXlsCharts(file, sheet).empty());
    EXPECT_FALSE(MayHoldXlsCharts(file, data));
    for (size_t k = taken.size(); k-- > 0;)
        records.Insert(first + static_cast<int32_t>(taken.size() - 1 - k), std::move(taken[k]));
    EXPECT_EQ(ListXlsCharts(file, sheet).size(), 1u);
    EXPECT_TRUE(MayHoldXlsCharts(file, data));
}

} // namespace
} // namespace zv
