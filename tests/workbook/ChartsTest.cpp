// Binary charts read from the records the loader kept: a chart sheet's
// substream with its series links; a chart the stream ends inside of is an
// invalid file, a chart block left open before the sheet's end loads and
// reports its chart as damaged.
#include <gtest/gtest.h>

#include <algorithm>

#include "WorkbookFixtures.h"
#include "core/ZuraVezException.h"
#include "platform/Stream.h"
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

TEST(Charts, AChartTheStreamEndsInsideIsAnInvalidFile)
{
    TXlsFile file;
    try {
        OpenWithChartSheet(file, {Chart, Begin, Series, Begin, Values}, false);
        FAIL() << "opened";
    } catch (const EZuraVezXlsAdapterException& e) {
        EXPECT_EQ(e.ErrorCode(), XlsErr::InvalidFile);
    }
}

TEST(Charts, AChartBlockLeftOpenBeforeTheSheetEndLoadsAndReportsItsError)
{
    TXlsFile file;
    ASSERT_NO_THROW(OpenWithChartSheet(file, {Chart, Begin, Series, Begin, Values}, true));
    std::vector<TWorkbookChartPtr> charts = ListXlsCharts(file, 1);
    ASSERT_EQ(charts.size(), 1u);
    EXPECT_FALSE(charts[0]->Def);
    EXPECT_EQ(charts[0]->Error, u"Error reading Excel records. File invalid");
}

TEST(Charts, ADamagedBlockReportsTheChartAsInvalid)
{
    TXlsFile file;
    // BEGIN right after an AI record.
    OpenWithChartSheet(file, {Chart, Begin, Series, Begin, Values, Begin, End, End, End}, true);
    std::vector<TWorkbookChartPtr> charts = ListXlsCharts(file, 1);
    ASSERT_EQ(charts.size(), 1u);
    EXPECT_FALSE(charts[0]->Def);
    EXPECT_EQ(charts[0]->Error.rfind(u"The file contains a chart that is invalid.", 0), 0u);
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
    ASSERT_TRUE(file.GetChart(0, u"")->AddSeries(u"Costs", u"=Sheet1!$C$2:$C$5", u""));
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

} // namespace
