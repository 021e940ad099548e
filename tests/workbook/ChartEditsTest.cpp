// Binary charts copied inside one workbook (a sheet copy, a range copy
// holding the chart object) take their source's tree as it is now, edits
// included; the chart store forgets deleted sheets; link values of tables
// and links that need a calculator.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../ErrorCodes.h"
#include "ChartDataTable.h"
#include "TestData.h"
#include "WorkbookFixtures.h"
#include "core/SheetLimits.h"
#include "core/ZuraVezException.h"
#include "drawingmodel/chart/ChartTree.h"
#include "drawingmodel/shapes/ObjectProperties.h"
#include "formulas/ParsedTokens.h"
#include "formulas/StructRefToken.h"
#include "model/FontRecord.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/RangeEditModes.h"
#include "workbook/XlsChartAccess.h"
#include "workbook/XlsCharts.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsFile.h"

using namespace zv;

namespace {

constexpr const char* ThreeCharts = "biff8/poi__WithThreeCharts.xls";

// The chart's series links, name/categories/values per series.
std::vector<std::u16string> SeriesLinks(const TWorkbookChart& chart)
{
    std::vector<std::u16string> links;
    for (const TChartSeriesSummary& s : chart.Summary.Series)
        links.push_back(s.Name + u" | " + s.Categories + u" | " + s.Values);
    return links;
}

std::vector<TWorkbookChartPtr> ChartsOf(const TXlsFile& file, int32_t sheet)
{
    return ListXlsCharts(file, sheet - 1);
}

struct TEdit {
    const char* Name;
    std::function<void(TXlsFile&)> Apply;
};

// Each edit kind, made on the first chart of the chart sheet (2) or its data.
const std::vector<TEdit>& Edits()
{
    using M = TFlxInsertMode;
    const auto onData = [](std::function<void(TXlsFile&)> edit) {
        return [edit](TXlsFile& f) {
            f.SetActiveSheetIndex(1);
            edit(f);
            f.SetActiveSheetIndex(2);
        };
    };
    static const std::vector<TEdit> edits = {
        {"rows inserted above the data",
         onData([](TXlsFile& f) { f.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 3, 1), M::ShiftRowDown); })},
        {"rows of the data deleted",
         onData([](TXlsFile& f) { f.DeleteRange(TXlsCellRange::Create(2, 1, 3, 5), M::ShiftRowDown); })},
        {"the data moved",
         onData([](TXlsFile& f) { f.MoveRange(TXlsCellRange::Create(1, 1, 6, 5), 11, 3, M::NoneDown); })},
        {"a series added",
         [](TXlsFile& f) { ASSERT_TRUE(f.GetChart(1, u"")->AddSeries(u"Extra", u"=Sheet1!$E$2:$E$6", u"")); }},
        {"a series deleted", [](TXlsFile& f) { ASSERT_TRUE(f.GetChart(1, u"")->DeleteSeries(0)); }},
        {"a series link set",
         [](TXlsFile& f) { ASSERT_TRUE(f.GetChart(1, u"")->SetSeriesLink(0, 1, u"=Sheet1!$D$2:$D$6")); }},
        {"a table renamed",
         [](TXlsFile& f) {
             AddDataTable(f);
             f.SetActiveSheetIndex(2);
             ASSERT_TRUE(f.GetChart(1, u"")->SetSeriesLink(0, 1, u"=Data[H2]"));
             ASSERT_EQ(f.RenameTable(u"Data", u"Figures"), u"Figures");
         }},
    };
    return edits;
}

// The corpus workbook with the edit made; the charts' sheet active.
void OpenEdited(TXlsFile& file, const TEdit& edit)
{
    file.Open(Utf8ToUtf16(zvtest::TestData(ThreeCharts)));
    file.SetActiveSheetIndex(2);
    edit.Apply(file);
}

TEST(ChartCopies, ASheetCopyKeepsTheChartsEditsSinceLoading)
{
    for (const TEdit& edit : Edits()) {
        SCOPED_TRACE(edit.Name);
        TXlsFile file;
        OpenEdited(file, edit);
        const std::vector<TWorkbookChartPtr> source = ChartsOf(file, 2);
        ASSERT_EQ(source.size(), 2u);
        const std::vector<std::u16string> edited = SeriesLinks(*source[0]);

        file.InsertAndCopySheets(2, 4, 1);
        const std::vector<TWorkbookChartPtr> copy = ChartsOf(file, 4);
        ASSERT_EQ(copy.size(), 2u);
        // The data lies on another sheet: the copy's links read as the source's.
        EXPECT_EQ(SeriesLinks(*copy[0]), edited);
        EXPECT_EQ(SeriesLinks(*copy[1]), SeriesLinks(*source[1]));
        // The copy is a tree of its own: an edit of it leaves the source alone.
        file.SetActiveSheetIndex(4);
        ASSERT_TRUE(file.GetChart(1, u"")->DeleteSeries(0));
        EXPECT_EQ(SeriesLinks(*ChartsOf(file, 2)[0]), edited);
    }
}

TEST(ChartCopies, ARangeCopyHoldingAChartKeepsItsEditsSinceLoading)
{
    for (const TEdit& edit : Edits()) {
        SCOPED_TRACE(edit.Name);
        TXlsFile file;
        OpenEdited(file, edit);
        const TWorkbookChartPtr first = ChartsOf(file, 2)[0];
        const std::vector<std::u16string> edited = SeriesLinks(*first);
        const TClientAnchor at = first->Anchor;
        ASSERT_GE(at.Row1, 0);

        // The range of the first chart's cells, copied below every chart.
        const int32_t below = 200;
        file.InsertAndCopyRange(TXlsCellRange::Create(at.Row1 + 1, at.Col1 + 1, at.Row2 + 1, at.Col2 + 1), below,
                                at.Col1 + 1, 1, TFlxInsertMode::NoneDown);
        const std::vector<TWorkbookChartPtr> charts = ChartsOf(file, 2);
        ASSERT_EQ(charts.size(), 3u);
        EXPECT_EQ(charts[2]->Anchor.Row1, below - 1);
        EXPECT_EQ(SeriesLinks(*charts[2]), edited);
        EXPECT_EQ(SeriesLinks(*charts[0]), edited);

        // Three copies at once, rows made for them: each copy its own chart
        // with the edits.
        const int32_t height = at.Row2 - at.Row1 + 1;
        file.InsertAndCopyRange(TXlsCellRange::Create(at.Row1 + 1, 1, at.Row2 + 1, MaxColumn() + 1), 400, 1, 3,
                                TFlxInsertMode::ShiftRowDown);
        const std::vector<TWorkbookChartPtr> more = ChartsOf(file, 2);
        ASSERT_EQ(more.size(), 6u);
        for (size_t i = 3; i < 6; ++i) {
            EXPECT_EQ(more[i]->Anchor.Row1, 399 + static_cast<int32_t>(i - 3) * height) << i;
            EXPECT_EQ(SeriesLinks(*more[i]), edited) << i;
        }
    }
}

// A range copy lists the sheet's charts to copy them; a sheet whose objects
// hold no chart is not listed, and one holding charts still is.
TEST(ChartCopies, ARangeCopyListsTheChartsOnlyOfASheetThatMayHoldThem)
{
    TXlsFile shapes;
    shapes.NewFile(1);
    TObjectProperties p;
    p.Anchor = TClientAnchor::Create(TZvAnchorType::MoveAndResize, 2, 0, 1, 0, 3, 0, 3, 0);
    AddAutoShape(shapes, p, 1);
    uint64_t before = shapes.Charts().Listings();
    shapes.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 4, 5), 10, 1, 2, TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(shapes.Charts().Listings(), before);
    EXPECT_EQ(GetObjectCount(shapes), 3);

    TXlsFile charts;
    charts.Open(Utf8ToUtf16(zvtest::TestData(ThreeCharts)));
    charts.SetActiveSheetIndex(2);
    const size_t held = ChartsOf(charts, 2).size();
    const TClientAnchor at = ChartsOf(charts, 2)[0]->Anchor;
    before = charts.Charts().Listings();
    charts.InsertAndCopyRange(TXlsCellRange::Create(at.Row1 + 1, 1, at.Row2 + 1, at.Col2 + 1), at.Row2 + 2, 1, 1,
                              TFlxInsertMode::ShiftRowDown);
    EXPECT_GT(charts.Charts().Listings(), before);
    EXPECT_GT(ChartsOf(charts, 2).size(), held);
}

// A deleted or cleared sheet's charts go with it: sheets made later (at whatever
// address) list their own charts, never the deleted ones' trees.
TEST(ChartCopies, ChartsOfDeletedSheetsAreNotHandedToNewSheets)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData(ThreeCharts)));
    const int32_t sheets = file.GetSheetCount();
    file.SetActiveSheetIndex(2);
    ASSERT_TRUE(file.GetChart(1, u"")->AddSeries(u"Extra", u"=Sheet1!$E$2:$E$6", u""));
    for (int32_t round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        // Copies whose first chart loses its series, then go.
        file.InsertAndCopySheets(2, 3, 2);
        for (int32_t copy = 3; copy <= 4; ++copy) {
            ASSERT_EQ(ChartsOf(file, copy).size(), 2u);
            file.SetActiveSheetIndex(copy);
            while (file.GetChart(1, u"")->DeleteSeries(0)) {
            }
            EXPECT_TRUE(ChartsOf(file, copy)[0]->Summary.Series.empty());
        }
        // A cleared copy loses its charts; the other copy and the source
        // keep theirs, edits included.
        file.SetActiveSheetIndex(4);
        file.ClearSheet();
        EXPECT_TRUE(ChartsOf(file, 4).empty());
        ASSERT_EQ(ChartsOf(file, 3).size(), 2u);
        EXPECT_TRUE(ChartsOf(file, 3)[0]->Summary.Series.empty());
        EXPECT_EQ(ChartsOf(file, 2)[0]->Summary.Series.size(), 3u);
        file.SetActiveSheetIndex(3);
        file.DeleteSheets(2);
        // Empty sheets in their place have no charts; new copies have the
        // source's series.
        file.InsertAndCopySheets(0, 3, 2);
        EXPECT_TRUE(ChartsOf(file, 3).empty());
        EXPECT_TRUE(ChartsOf(file, 4).empty());
        file.InsertAndCopySheets(2, 5, 1);
        ASSERT_EQ(ChartsOf(file, 5).size(), 2u);
        EXPECT_EQ(ChartsOf(file, 5)[0]->Summary.Series.size(), 3u);
        file.SetActiveSheetIndex(3);
        file.DeleteSheets(3);
        ASSERT_EQ(file.GetSheetCount(), sheets);
    }
    EXPECT_EQ(ChartsOf(file, 2)[0]->Summary.Series.size(), 3u);
}

// Link values against the cells: a two-dimensional category range gives
// its levels, a table column its cells, and a link that needs a calculator
// or names nothing says so.
TEST(ChartLinkValues, LevelsTablesAndUnreadableLinks)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData(ThreeCharts)));
    AddDataTable(file);
    file.SetActiveSheetIndex(2);
    // A formula cell's value is its stored result.
    const auto cell = [&file](int32_t row, int32_t col) {
        int32_t xf = -1;
        const TCellValue value = file.GetSheetCellValueWithXF(1, row, col, xf);
        return value.IsFormula() ? TCellValue::FromSingleFormulaValue(value.AsFormula().Result()) : value;
    };
    const auto shown = [&](int32_t row, int32_t col) {
        int32_t xf = -1;
        TUIColor color;
        return Utf16ToUtf8(file.GetCellTextAndColor(1, row, col, xf, color).Value());
    };
    const std::shared_ptr<TChartAccess> chart = file.GetChart(1, u"");
    ASSERT_TRUE(chart->SetSeriesLink(0, 2, u"=Sheet1!$A$2:$B$4"));

    // By columns (the default): two entries of three levels.
    const TChartLinkValues columns = chart->GetSeriesValues(0, 2);
    EXPECT_TRUE(columns.MultiLevel);
    EXPECT_FALSE(columns.ByRows);
    ASSERT_EQ(columns.Values.size(), 2u);
    for (int32_t c = 0; c < 2; ++c) {
        const TChartLinkValue& entry = columns.Values[static_cast<size_t>(c)];
        ASSERT_EQ(entry.Levels.size(), 3u);
        for (int32_t r = 0; r < 3; ++r) {
            EXPECT_EQ(entry.Levels[static_cast<size_t>(r)], cell(2 + r, 1 + c));
        }
        EXPECT_EQ(Utf16ToUtf8(entry.Value.ToStringValue()),
                  shown(4, 1 + c) + "\n\n" + shown(3, 1 + c) + "\n\n" + shown(2, 1 + c));
    }
    // By rows: three entries of two levels.
    const TChartLinkValues rows = chart->GetSeriesValues(0, 2, TLinkOrientation::ByRows);
    EXPECT_TRUE(rows.ByRows);
    ASSERT_EQ(rows.Values.size(), 3u);
    EXPECT_EQ(Utf16ToUtf8(rows.Values[1].Value.ToStringValue()), shown(3, 2) + "\n\n" + shown(3, 1));
    // Flat: every cell, row by row.
    EXPECT_EQ(chart->GetSeriesValues(0, 2, TLinkOrientation::Flat).Values.size(), 6u);

    // A table's column: its data cells.
    ASSERT_TRUE(chart->SetSeriesLink(0, 1, u"=Data[H2]"));
    const TChartLinkValues column = chart->GetSeriesValues(0, 1);
    EXPECT_FALSE(column.Error);
    ASSERT_EQ(column.Values.size(), 5u);
    for (int32_t r = 0; r < 5; ++r) {
        EXPECT_EQ(column.Values[static_cast<size_t>(r)].Value, cell(2 + r, 2));
    }

    // What needs a calculator or names nothing is flagged, not an empty list.
    TXlsFile::TNamedRangeText total;
    total.Name = u"Total";
    total.Formula = u"SUM(Sheet1!$B$2:$B$4)";
    file.AddNamedRange(total);
    for (const char16_t* text : {u"=SUM(Sheet1!$B$2:$B$4)", u"=Sheet1!$B$2:$B$4*2", u"=Total", u"=#REF!"}) {
        SCOPED_TRACE(Utf16ToUtf8(text));
        ASSERT_TRUE(chart->SetSeriesLink(0, 1, text));
        const TChartLinkValues values = chart->GetSeriesValues(0, 1);
        EXPECT_TRUE(values.Error);
        EXPECT_TRUE(values.Values.empty());
    }
    ASSERT_TRUE(chart->SetSeriesLink(0, 1, u"=(Sheet1!$B$2,Sheet1!$C$3)"));
    const TChartLinkValues joined = chart->GetSeriesValues(0, 1);
    EXPECT_FALSE(joined.Error);
    ASSERT_EQ(joined.Values.size(), 2u);
    EXPECT_EQ(joined.Values[1].Value, cell(3, 3));
}

} // namespace

namespace {

// A title's own text: its literal, then, linked to a cell, the cell as
// it shows.
TEST(ChartLabels, ATitleShowsItsLiteralOrItsLinkedCell)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData(ThreeCharts)));
    file.SetActiveSheetIndex(1);
    file.SetCellValue(3, 4, TCellValue::FromNumber(2.5), -1);
    file.SetActiveSheetIndex(2);
    const std::shared_ptr<TChartAccess> pie = file.GetChart(2, u"");
    const auto titles = [&pie] {
        std::vector<std::u16string> texts;
        for (const TChartLabel& label : pie->Labels())
            for (const TRichString& text : label.Texts)
                texts.push_back(text.Value());
        return texts;
    };
    EXPECT_EQ(titles(), std::vector<std::u16string>{u"Pie Chart Title Thingy"});

    // The title's link: the one holding a literal.
    TChartAIRecord* title = nullptr;
    const std::function<void(TChartRecord&)> find = [&](TChartRecord& r) {
        for (auto& c : r.Children)
            if (auto* link = dynamic_cast<TChartAIRecord*>(c.get()); link && link->Literal())
                title = link;
            else
                find(*c);
    };
    for (const auto& r : pie->Binary->Def->Records())
        find(*r);
    ASSERT_NE(title, nullptr);
    title->SetDefinition(u"=Sheet1!$D$3", true, 0, [&file](std::u16string_view text) { return file.ParseChartLink(text); });
    EXPECT_EQ(titles(), std::vector<std::u16string>{u"2.5"});
    // A format of its own (flags bit 0) is named by its text.
    title->Flags |= 1;
    title->NumberFormat = 10;  // built-in "0.00%"
    bool formatted = false;
    for (const TChartLabel& label : pie->Labels())
        if (!label.Texts.empty()) {
            EXPECT_EQ(label.NumberFormatText, u"0.00%");
            formatted = true;
        }
    EXPECT_TRUE(formatted);
}

} // namespace

namespace {

// A link's bounds are cached by the first insertion that passes it by; a
// change of its tokens in place (as a table rename makes) must drop them,
// or a later insertion would pass by the link's new cells.
TEST(ChartLinks, BoundsGoWhenTokensChangeInPlace)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData(ThreeCharts)));
    file.SetActiveSheetIndex(2);
    ASSERT_TRUE(file.GetChart(1, u"")->SetSeriesLink(0, 1, u"=Sheet1!$B$2:$B$6"));
    file.SetActiveSheetIndex(1);
    file.InsertAndCopyRange(TXlsCellRange::Create(50, 1, 50, 5), TFlxInsertMode::ShiftRowDown);
    const TWorkbookChartPtr chart = ChartsOf(file, 2)[0];
    EXPECT_EQ(chart->Summary.Series[0].Values, u"Sheet1!$B$2:$B$6");

    TChartAIRecord* values = nullptr;
    for (TChartAIRecord* link : chart->Def->MutableCache().AIRecords)
        if (!values && link->LinkId == TChartAIRecord::LinkValues)
            values = link;
    ASSERT_NE(values, nullptr);
    auto* area = dynamic_cast<TAreaToken*>(values->Tokens->GetToken(values->Tokens->Count() - 1));
    ASSERT_NE(area, nullptr);
    area->Row1 = 60;
    area->Row2 = 64;
    ClearChartFormulaBounds(file);

    file.InsertAndCopyRange(TXlsCellRange::Create(55, 1, 56, 5), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(ChartsOf(file, 2)[0]->Summary.Series[0].Values, u"Sheet1!$B$63:$B$67");
}

// A row edit of a sheet the links do not name leaves every link's tokens
// as they are (not copied, not read again), while one of the sheet they
// name moves them and the summary shows it.
TEST(ChartLinks, AnEditOfASheetNoLinkNamesLeavesTheLinks)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData(ThreeCharts)));
    const auto tokensOf = [&file] {
        std::vector<const TParsedTokenList*> tokens;
        for (const TWorkbookChartPtr& chart : ChartsOf(file, 2))
            for (const TChartAIRecord* link : chart->Def->Cache().AIRecords)
                tokens.push_back(link->Tokens.get());
        return tokens;
    };
    const auto linksOf = [&file] {
        std::vector<std::u16string> links;
        for (const TWorkbookChartPtr& chart : ChartsOf(file, 2))
            for (const std::u16string& link : SeriesLinks(*chart))
                links.push_back(link);
        return links;
    };
    // Copies of the charts' rows bring copies of the charts, whose links
    // name Sheet1 alike.
    file.SetActiveSheetIndex(2);
    file.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 31, 9), 32, 1, 2, TFlxInsertMode::ShiftRowDown);
    const std::vector<const TParsedTokenList*> before = tokensOf();
    const std::vector<std::u16string> links = linksOf();
    ASSERT_GT(ChartsOf(file, 2).size(), 2u);
    for (const int32_t sheet : {2, 3}) {
        file.SetActiveSheetIndex(sheet);
        file.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
        file.DeleteRange(TXlsCellRange::Create(1, 1, 2, 3), TFlxInsertMode::ShiftRowDown);
        file.MoveRange(TXlsCellRange::Create(1, 1, 1, 1), 3, 3, TFlxInsertMode::NoneDown);
        EXPECT_EQ(tokensOf(), before) << sheet;
        EXPECT_EQ(linksOf(), links) << sheet;
    }
    file.SetActiveSheetIndex(1);
    file.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_NE(tokensOf(), before);
    EXPECT_EQ(ChartsOf(file, 2)[0]->Summary.Series[0].Values, u"Sheet1!$A$2:$A$7");
}

} // namespace

namespace {

std::vector<int32_t> FbiFonts(const TWorkbookChart& chart)
{
    std::vector<int32_t> fonts;
    const std::function<void(const TChartRecord&)> walk = [&](const TChartRecord& r) {
        if (const auto* fbi = dynamic_cast<const TChartFBIRecord*>(&r))
            fonts.push_back(fbi->FontIndex());
        for (const auto& c : r.Children)
            walk(*c);
    };
    for (const auto& r : chart.Def->Records())
        walk(*r);
    return fonts;
}

// Row edits moving every link of many charts describe none of them; the
// next listing describes each moved chart once, as a listing after every
// edit would have shown it.
TEST(ChartLinks, RowEditsDescribeAMovedChartOnceAtItsNextListing)
{
    TXlsFile lazy, eager;
    for (TXlsFile* file : {&lazy, &eager}) {
        file->Open(Utf8ToUtf16(zvtest::TestData(ThreeCharts)));
        file->SetActiveSheetIndex(2);
        file->InsertAndCopyRange(TXlsCellRange::Create(1, 1, 31, 9), 32, 1, 2, TFlxInsertMode::ShiftRowDown);
        file->SetActiveSheetIndex(1);
    }
    const size_t charts = ChartsOf(lazy, 2).size();
    ASSERT_GT(charts, 3u);
    // A chart object kept across the edits answers as they left it.
    lazy.SetActiveSheetIndex(2);
    const std::shared_ptr<TChartAccess> held = lazy.GetChart(1, u"");
    ASSERT_NE(held, nullptr);
    lazy.SetActiveSheetIndex(1);
    const int64_t before = TWorkbookChart::Descriptions();
    for (int32_t i = 0; i < 5; ++i)
        lazy.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(TWorkbookChart::Descriptions(), before);
    for (int32_t i = 0; i < 5; ++i) {
        eager.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
        ChartsOf(eager, 2);
    }
    const int64_t edited = TWorkbookChart::Descriptions();
    EXPECT_EQ(held->Summary().Series.at(0).Values, u"Sheet1!$A$6:$A$11");
    const std::vector<TWorkbookChartPtr> listed = ChartsOf(lazy, 2);
    EXPECT_EQ(TWorkbookChart::Descriptions() - edited, static_cast<int64_t>(charts));
    ChartsOf(lazy, 2);
    EXPECT_EQ(TWorkbookChart::Descriptions() - edited, static_cast<int64_t>(charts));
    EXPECT_EQ(listed[0]->Summary.Series[0].Values, u"Sheet1!$A$6:$A$11");
    const std::vector<TWorkbookChartPtr> shown = ChartsOf(eager, 2);
    ASSERT_EQ(shown.size(), charts);
    for (size_t c = 0; c < charts; ++c) {
        EXPECT_EQ(SeriesLinks(*listed[c]), SeriesLinks(*shown[c])) << c;
        EXPECT_EQ(listed[c]->Title, shown[c]->Title) << c;
        EXPECT_EQ(listed[c]->Axes.size(), shown[c]->Axes.size()) << c;
    }
}

// The fonts FBI records name are the charts' own: not shared with later
// cell fonts once read, and copied apart when the sheet is copied.
TEST(ChartCopies, FbiFontsStayTheChartsOwnInASheetCopy)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData("biff8/poi__34775.xls")));
    const TFontRecordList& fonts = file.Workbook().Globals->Fonts;
    const std::vector<int32_t> source = FbiFonts(*ChartsOf(file, 1)[0]);
    ASSERT_FALSE(source.empty());
    for (const int32_t index : source) {
        if (index != 0) {
            EXPECT_FALSE(fonts.GetFontRecord(index)->Reusable) << index;
        }
    }

    file.InsertAndCopySheets(1, 2, 1);
    const std::vector<int32_t> copy = FbiFonts(*ChartsOf(file, 2)[0]);
    ASSERT_EQ(copy.size(), source.size());
    for (size_t i = 0; i < copy.size(); ++i) {
        EXPECT_NE(copy[i], source[i]);
        EXPECT_FALSE(fonts.GetFontRecord(copy[i])->Reusable);
        EXPECT_TRUE(fonts.GetFont(copy[i]).Equal(fonts.GetFont(source[i])));
    }
    EXPECT_EQ(FbiFonts(*ChartsOf(file, 1)[0]), source);
}

// A sheet copy inside the workbook keeps the number format its chart's
// link names; in another workbook a format the source does not define
// becomes General. Neither copy adds a format of no text.
TEST(ChartCopies, ALinksNumberFormatNamesWhatTheSourceShows)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData(ThreeCharts)));
    file.SetActiveSheetIndex(2);
    // 200: no format of the workbook.
    ASSERT_TRUE(file.GetChart(1, u"")->SetSeriesLink(0, 1, u"=Sheet1!$A$1:$A$6", false, 200));
    const auto format = [](const TXlsFile& f, int32_t sheet) {
        return ChartsOf(f, sheet)[0]->Def->Cache().SeriesRecords[0]->Link(1)->NumberFormat;
    };
    ASSERT_EQ(format(file, 2), 200);
    const int32_t formats = file.Workbook().Globals->Formats.Count();
    file.InsertAndCopySheets(2, 4, 1);
    EXPECT_EQ(format(file, 4), 200);
    EXPECT_EQ(file.Workbook().Globals->Formats.Count(), formats);

    TXlsFile other;
    other.NewFile(1);
    other.SetActiveSheetName(u"Other");
    const int32_t otherFormats = other.Workbook().Globals->Formats.Count();
    other.CopySheetsFromFile({1, 2}, 1, &file);
    EXPECT_EQ(format(other, 2), 0);
    EXPECT_EQ(other.Workbook().Globals->Formats.Count(), otherFormats);
}

} // namespace

namespace {

// A chart object deleted with its rows and made again by a new copy (the
// same object id, perhaps the same address) is the new copy's chart, never
// the deleted one's edited tree.
TEST(ChartCopies, ADeletedObjectsChartIsNotHandedToItsSuccessor)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData(ThreeCharts)));
    file.SetActiveSheetIndex(2);
    const TClientAnchor at = ChartsOf(file, 2)[0]->Anchor;
    const TXlsCellRange first = TXlsCellRange::Create(at.Row1 + 1, at.Col1 + 1, at.Row2 + 1, at.Col2 + 1);
    const size_t series = ChartsOf(file, 2)[0]->Summary.Series.size();
    for (int32_t round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        file.InsertAndCopyRange(first, 200, at.Col1 + 1, 1, TFlxInsertMode::NoneDown);
        std::vector<TWorkbookChartPtr> charts = ChartsOf(file, 2);
        ASSERT_EQ(charts.size(), 3u);
        EXPECT_EQ(charts[2]->Summary.Series.size(), series);
        ASSERT_TRUE(file.GetChart(3, u"")->AddSeries(u"Extra", u"=Sheet1!$E$2:$E$6", u""));
        EXPECT_EQ(ChartsOf(file, 2)[2]->Summary.Series.size(), series + 1);
        file.DeleteRange(TXlsCellRange::Create(200, 1, 200 + at.Row2 - at.Row1, 20), TFlxInsertMode::ShiftRowDown);
        ASSERT_EQ(ChartsOf(file, 2).size(), 2u);
    }
}

} // namespace

namespace {

// A series renamed to a literal shows the new name through every reader:
// the summary, the series list, the link's values, and the copies of its
// sheet, within the workbook and in another one.
TEST(ChartEdits, ARenamedSeriesShowsItsNameEverywhere)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData(ThreeCharts)));
    file.SetActiveSheetIndex(2);
    ASSERT_EQ(ChartsOf(file, 2)[0]->Summary.Series[0].Name, u"\"1st Column\"");
    ASSERT_TRUE(file.GetChart(1, u"")->SetSeriesLink(0, 0, u"My name"));

    const auto names = [](const TXlsFile& f, int32_t sheet) {
        const TWorkbookChart& chart = *ChartsOf(f, sheet)[0];
        std::vector<std::u16string> shown{chart.Summary.Series[0].Name,
                                          GetChartSeries(*chart.Def, &f.FormulaReferences())[0].Name};
        return shown;
    };
    const std::vector<std::u16string> renamed{u"\"My name\"", u"\"My name\""};
    EXPECT_EQ(names(file, 2), renamed);
    const TChartLinkValues values = file.GetChart(1, u"")->GetSeriesValues(0, 0);
    ASSERT_EQ(values.Values.size(), 1u);
    EXPECT_EQ(values.Values[0].Value.ToStringValue(), u"My name");
    EXPECT_EQ(file.GetChart(1, u"")->GetSeriesName(0), u"My name");
    // A rename to cells, then back to a literal: the literal is the new one.
    file.SetActiveSheetIndex(1);
    file.SetCellValue(1, 8, TCellValue::FromString(u"North"), -1);
    file.SetCellValue(1, 9, TCellValue::FromNumber(2.5), -1);
    file.SetActiveSheetIndex(2);
    ASSERT_TRUE(file.GetChart(1, u"")->SetSeriesLink(0, 0, u"=Sheet1!$H$1:$I$1"));
    EXPECT_EQ(names(file, 2)[0], u"Sheet1!$H$1:$I$1");
    EXPECT_EQ(file.GetChart(1, u"")->GetSeriesName(0), u"North 2.5");
    ASSERT_TRUE(file.GetChart(1, u"")->SetSeriesLink(0, 0, u""));
    EXPECT_EQ(file.GetChart(1, u"")->GetSeriesName(0), u"");
    ASSERT_TRUE(file.GetChart(1, u"")->SetSeriesLink(0, 0, u"My name"));

    file.InsertAndCopySheets(2, 4, 1);
    EXPECT_EQ(names(file, 4), renamed);
    TXlsFile other;
    other.NewFile(1);
    other.SetActiveSheetName(u"Other");
    other.CopySheetsFromFile({1, 2}, 1, &file);
    EXPECT_EQ(names(other, 2), renamed);
}

// A view shares its owner's charts: one tree, whatever either object edits,
// before or after the view was made, and either may go first.
TEST(ChartEdits, AViewSharesItsOwnersCharts)
{
    auto owner = std::make_unique<TXlsFile>();
    owner->Open(Utf8ToUtf16(zvtest::TestData(ThreeCharts)));
    owner->SetActiveSheetIndex(2);
    const std::u16string values = ChartsOf(*owner, 2)[0]->Summary.Series[0].Values;
    ASSERT_EQ(values, u"Sheet1!$A$1:$A$6");
    const size_t series = ChartsOf(*owner, 2)[0]->Summary.Series.size();
    std::unique_ptr<TXlsFile> before = owner->CloneAsView();

    owner->SetActiveSheetIndex(1);
    owner->InsertAndCopyRange(TXlsCellRange::Create(1, 1, 3, 1), TFlxInsertMode::ShiftRowDown);
    owner->SetActiveSheetIndex(2);
    ASSERT_TRUE(owner->GetChart(1, u"")->AddSeries(u"Extra", u"=Sheet1!$E$2:$E$6", u""));
    std::unique_ptr<TXlsFile> after = owner->CloneAsView();
    for (TXlsFile* file : {owner.get(), before.get(), after.get()}) {
        const TChartSummary& summary = ChartsOf(*file, 2)[0]->Summary;
        ASSERT_EQ(summary.Series.size(), series + 1);
        EXPECT_EQ(summary.Series[0].Values, u"Sheet1!$A$4:$A$9");
    }
    // An edit through a view is the owner's too.
    before->SetActiveSheetIndex(2);
    ASSERT_TRUE(before->GetChart(1, u"")->DeleteSeries(0));
    EXPECT_EQ(ChartsOf(*owner, 2)[0]->Summary.Series.size(), series);

    owner.reset();
    EXPECT_EQ(ChartsOf(*after, 2)[0]->Summary.Series.size(), series);
    after->SetActiveSheetIndex(2);
    EXPECT_TRUE(after->GetChart(1, u"")->SetSeriesLink(0, 0, u"Kept"));
    // A view that loads a file of its own leaves the others their charts.
    before->Open(Utf8ToUtf16(zvtest::TestData(ThreeCharts)));
    EXPECT_EQ(ChartsOf(*before, 2)[0]->Summary.Series.size(), series);
    EXPECT_EQ(ChartsOf(*after, 2)[0]->Summary.Series[0].Name, u"\"Kept\"");
}

// The font an FBI record names is the chart's own from the load on: a font
// added before any chart was asked for gets a record of its own, and a
// change of that font leaves the chart's alone.
TEST(ChartEdits, AFontAddedBeforeAnyChartQueryIsNotTheCharts)
{
    const char* name = "biff8/poi__34775.xls";
    TXlsFile reference;
    reference.Open(Utf8ToUtf16(zvtest::TestData(name)));
    const std::vector<int32_t> indexes = FbiFonts(*ChartsOf(reference, 1)[0]);
    ASSERT_FALSE(indexes.empty());
    const TFontRecordList& referenceFonts = reference.Workbook().Globals->Fonts;

    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData(name)));
    TZvFont changed = TZvFont::CreateDefault();
    changed.Name = u"Courier New";
    changed.Size = 500;
    for (const int32_t index : indexes) {
        if (index == 0)
            continue;
        const int32_t added = file.AddFont(referenceFonts.GetFont(index));
        EXPECT_NE(added, index);
        file.SetFont(added, changed);
    }
    const TFontRecordList& fonts = file.Workbook().Globals->Fonts;
    ASSERT_EQ(FbiFonts(*ChartsOf(file, 1)[0]), indexes);
    for (const int32_t index : indexes)
        EXPECT_TRUE(fonts.GetFont(index).Equal(referenceFonts.GetFont(index))) << index;
}

} // namespace

namespace {

// Through the workbook object: the series give the formats their shape
// properties add, a series moves to another chart group of its chart, and
// the legend gives its text options with its font.
TEST(ChartEdits, ASeriesChangesGroupAndTheLegendGivesItsText)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData(ThreeCharts)));
    file.SetActiveSheetIndex(2);
    const std::shared_ptr<TChartAccess> chart = file.GetChart(1, u"");
    const std::vector<TChartSeriesInfo> before = GetChartSeries(*chart->Binary->Def, nullptr);
    ASSERT_FALSE(before.empty());
    // This chart's marker streams are bare headers, which the records
    // alone do not show; its line stays as its LINEFORMAT draws it.
    const std::vector<TChartSeriesInfo> series = chart->Series();
    ASSERT_EQ(series.size(), before.size());
    ASSERT_TRUE(series[0].Marker && before[0].Marker && series[0].Line && before[0].Line);
    EXPECT_TRUE(series[0].Marker->ExactSize);
    EXPECT_FALSE(before[0].Marker->ExactSize);
    EXPECT_EQ(series[0].Line->Pattern, before[0].Line->Pattern);
    EXPECT_EQ(series[0].Name, before[0].Name);
    EXPECT_FALSE(chart->SetSeriesChartGroup(0, 5));
    EXPECT_FALSE(chart->SetSeriesChartGroup(static_cast<int32_t>(before.size()), 0));
    ASSERT_TRUE(chart->SetSeriesChartGroup(0, 0));
    EXPECT_EQ(GetChartSeries(*ChartsOf(file, 2)[0]->Def, nullptr)[0].ChartGroup, 0);

    EXPECT_EQ(chart->AxisWalls().size(), chart->Binary->Axes.size());
    const std::optional<TChartTextOptions> text = chart->LegendText();
    ASSERT_TRUE(text.has_value());
    ASSERT_TRUE(text->Font.has_value());
    EXPECT_FALSE(text->Font->Name.empty());
    ASSERT_TRUE(chart->DeleteLegend());
    EXPECT_FALSE(chart->LegendText().has_value());
}

// The chart's frames and a series' legend entries through the workbook
// object; the entry is put into the kept tree, as no corpus chart has one.
TEST(ChartEdits, FramesAndLegendEntriesOfTheWorkbooksChart)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData(ThreeCharts)));
    file.SetActiveSheetIndex(2);
    const std::shared_ptr<TChartAccess> chart = file.GetChart(1, u"");
    const std::optional<TChartFrameOptions> area = chart->ChartArea();
    ASSERT_TRUE(area && area->Line && area->Fill);
    EXPECT_EQ(area->Line->Color, 0x808080u);
    EXPECT_EQ(area->Fill->ForeColor, 0xFFFFFFu);
    const std::optional<TChartFrameOptions> plot = chart->PlotArea();
    ASSERT_TRUE(plot && plot->Line);
    EXPECT_EQ(plot->Line->Pattern, 5);  // no border
    EXPECT_TRUE(chart->LegendEntries(0).empty());
    EXPECT_TRUE(chart->LegendEntries(-1).empty());
    EXPECT_TRUE(chart->LegendEntries(99).empty());

    // Entry 1, with a text of its own: centred, in font 0.
    TChartRecord& series = *chart->Binary->Def->MutableCache().SeriesRecords.at(0);
    TBytes text(32, 0);
    text[0] = 2;
    TChartRecordPtr entry = CreateChartRecord(chartid::LegendException, {1, 0, 2, 0}, {});
    TChartRecordPtr label = CreateChartRecord(chartid::Text, text, {});
    label->Children.push_back(CreateChartRecord(chartid::Begin, {}, {}));
    label->Children.push_back(CreateChartRecord(chartid::FontX, {0, 0}, {}));
    label->Children.push_back(CreateChartRecord(chartid::End, {}, {}));
    entry->Children.push_back(CreateChartRecord(chartid::Begin, {}, {}));
    entry->Children.push_back(std::move(label));
    entry->Children.push_back(CreateChartRecord(chartid::End, {}, {}));
    series.Children.insert(series.Children.end() - 1, std::move(entry));
    const std::vector<TChartLegendEntry> entries = chart->LegendEntries(0);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Index, 1);
    EXPECT_FALSE(entries[0].Deleted);
    ASSERT_TRUE(entries[0].Text && entries[0].Text->Font);
    EXPECT_EQ(entries[0].Text->HorizontalAlignment, 2);
    EXPECT_EQ(entries[0].Text->Font->Name, file.GetFont(0).Name);
}

} // namespace

namespace {

// A chart sheet whose page setup leaves the print size out prints the chart
// scaled to the page (3); a stored print size stays, and a worksheet keeps
// none. The sheet's chart is its own, asked for without an object index.
TEST(ChartEdits, AChartSheetWithoutPrintSizeFitsThePage)
{
    struct Case {
        bool StoresPrintSize;
        int32_t Expected;
    };
    for (const Case c : {Case{false, 3}, Case{true, 1}}) {
        test::TBiff8Book book = test::SimpleBook({"Sheet1", "Chart1"});
        std::vector<test::TRec> chart{test::Bof(0x20)};
        if (c.StoresPrintSize)
            chart.push_back(test::Word(0x0033, 1));
        chart.insert(chart.end(), {{0x1002, std::vector<uint8_t>(16, 0)}, {0x1033, {}}, {0x1034, {}}, test::Eof()});
        book.Sheets[1] = chart;
        TMemoryStream stream(test::CompoundFile({{u"Workbook", book.Build()}}));
        TXlsFile file;
        file.OpenFromStream(stream);
        SCOPED_TRACE(c.StoresPrintSize);
        const TSheet& sheet = *file.Workbook().Sheets->GetSheet(1);
        ASSERT_TRUE(sheet.IsChart() && sheet.PageSetup);
        EXPECT_EQ(sheet.PageSetup->PrintSize, c.Expected);
        const TSheet& worksheet = *file.Workbook().Sheets->GetSheet(0);
        ASSERT_TRUE(worksheet.PageSetup);
        EXPECT_EQ(worksheet.PageSetup->PrintSize, -1);
        // The chart sheet's own chart needs no object index.
        file.SetActiveSheetIndex(2);
        const std::shared_ptr<TChartAccess> own = file.GetChart(0, u"");
        ASSERT_TRUE(own && own->Binary && own->Binary->Def);
        EXPECT_FALSE(own->Binary->Embedded);
    }
}

} // namespace

namespace {

// A worksheet's chart is asked for by its object's place, 1 to the object
// count (ZvErr 5 naming ObjectIndex outside).
TEST(ChartEdits, AChartIsAskedForByAnObjectIndexInRange)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData(ThreeCharts)));
    file.SetActiveSheetIndex(2);
    const int32_t objects = file.GetObjectCount();
    ASSERT_GT(objects, 0);
    for (const int32_t index : {0, objects + 1}) {
        std::u16string message;
        EXPECT_EQ(zvtest::CodeOf([&] { file.GetChart(index, u""); }, &message), zvtest::ZvCodeBase + 5) << index;
        EXPECT_NE(message.find(u"ObjectIndex"), std::u16string::npos) << index;
    }
    EXPECT_TRUE(file.GetChart(1, u""));
}

} // namespace
