// The chart object interface over a binary chart's record tree: axes and
// legend as values, removing a series or the legend in memory with the
// caches kept, and the definitions of links.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/ZuraVezException.h"
#include "drawingmodel/chart/ChartObjects.h"
#include "drawingmodel/chart/ChartSummary.h"
#include "drawingmodel/chart/ChartTree.h"
#include "drawingmodel/ChartTestRecords.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaParser.h"
#include "formulas/FunctionCache.h"

namespace {

using namespace zv;

using TRecords = zvtest::TChartTestRecords;
using zvtest::TLoadedChart;

TBytes Le16(std::initializer_list<uint16_t> words)
{
    TBytes b;
    for (uint16_t w : words) {
        b.push_back(static_cast<uint8_t>(w));
        b.push_back(static_cast<uint8_t>(w >> 8));
    }
    return b;
}

TBytes ValueRange(double min, double max, uint16_t flags)
{
    TBytes b(42, 0);
    std::memcpy(b.data(), &min, 8);
    std::memcpy(b.data() + 8, &max, 8);
    b[40] = static_cast<uint8_t>(flags);
    return b;
}

// A series block: an AI of values, then its whole-series DATAFORMAT
// (series index and order).
void AddSeries(TRecords& r, uint16_t index)
{
    r.Add(chartid::Series, TBytes(12)).Add(chartid::Begin);
    r.Add(chartid::AI, {1, 0, 0, 0, 0, 0, 0, 0});
    r.Add(chartid::DataFormat, Le16({0xFFFF, index, index, 0})).Add(chartid::End);
}

// CHART with two series, a data label of series 1, one axis group with a
// category axis (reversed, major gridlines, ticks in/none/low), a value
// axis (set minimum, automatic maximum, title "Amount") and a bar group
// whose legend sits at the top inside a future-record block.
TRecords TwoSeriesChart()
{
    TRecords r;
    r.Add(chartid::Chart, TBytes(16)).Add(chartid::Begin);
    AddSeries(r, 0);
    AddSeries(r, 1);
    r.Add(chartid::Text, TBytes(32)).Add(chartid::Begin).Add(chartid::ObjectLink, Le16({4, 1, 0})).Add(chartid::End);
    r.Add(chartid::AxisParent, TBytes(18)).Add(chartid::Begin);
    r.Add(chartid::Axis, TBytes(18)).Add(chartid::Begin);
    r.Add(chartid::CatSerRange, Le16({1, 1, 1, 4}));
    r.Add(chartid::Tick, {1, 0, 1, 0}).Add(chartid::AxisLineFormat, Le16({1})).Add(chartid::End);
    r.Add(chartid::Axis, Le16({1, 0, 0, 0, 0, 0, 0, 0, 0})).Add(chartid::Begin);
    r.Add(chartid::ValueRange, ValueRange(5, 99, 0x0002 | 0x0004 | 0x0008)).Add(chartid::End);
    r.Add(chartid::Text, TBytes(32)).Add(chartid::Begin);
    r.Add(chartid::AI, {0, 1, 0, 0, 0, 0, 0, 0}).Add(chartid::SeriesText, {0, 0, 6, 0, 'A', 'm', 'o', 'u', 'n', 't'});
    r.Add(chartid::ObjectLink, Le16({2, 0, 0})).Add(chartid::End);
    r.Add(chartid::ChartFormat, TBytes(20)).Add(chartid::Begin).Add(chartid::Bar, TBytes(6));
    r.Add(chartid::Legend, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0});
    r.Add(chartid::Begin).Add(chartid::Pos, Le16({2, 2, 0, 0, 0, 0, 300, 0, 0xFFFE, 0}));
    r.Add(chartid::StartBlock, Le16({0, 0, 13})).Add(chartid::End);
    r.Add(chartid::EndBlock, Le16({0, 0, 13})).Add(chartid::EndBlock, Le16({0, 0, 9}));
    r.Add(chartid::End).Add(chartid::End).Add(chartid::End);
    return r;
}

TEST(ChartObjects, AxesGiveKindsRangesGridlinesTicksAndTitles)
{
    TLoadedChart loaded(TwoSeriesChart());
    const std::vector<TChartAxisInfo> axes = GetChartAxes(loaded.Chart, nullptr);
    ASSERT_EQ(axes.size(), 2u);
    EXPECT_EQ(axes[0].Kind, u"catAx");
    EXPECT_EQ(axes[0].Group, 1);
    EXPECT_TRUE(axes[0].Reversed);
    EXPECT_TRUE(axes[0].MajorGridlines);
    EXPECT_FALSE(axes[0].MinorGridlines);
    EXPECT_EQ(axes[0].MajorTickMark, u"in");
    EXPECT_EQ(axes[0].MinorTickMark, u"none");
    EXPECT_EQ(axes[0].TickLabelPosition, u"low");
    EXPECT_EQ(axes[0].Title, u"");
    EXPECT_EQ(axes[1].Kind, u"valAx");
    EXPECT_EQ(axes[1].Minimum, 5.0);
    EXPECT_FALSE(axes[1].Maximum.has_value());
    EXPECT_FALSE(axes[1].MajorUnit.has_value());
    // Without a TICK record: as LibreOffice shows such an axis.
    EXPECT_EQ(axes[1].MajorTickMark, u"cross");
    EXPECT_EQ(axes[1].Title, u"\"Amount\"");
}

// An axis of type 0 is a category axis when it has date settings, else a
// value axis when it has a value range (a scatter chart's x axis).
TEST(ChartObjects, AxisKindFollowsTheAxisBlock)
{
    const TBytes dates = Le16({0, 0, 1, 0, 1, 0, 0, 0, 0});
    const struct {
        bool CatSer, ValueRange, AxcExt;
        const char16_t* Kind;
    } cases[] = {
        {true, false, true, u"catAx"},  {false, true, false, u"valAx"}, {true, true, false, u"valAx"},
        {false, true, true, u"catAx"},  {false, false, false, u"catAx"},
    };
    for (const auto& c : cases) {
        TRecords r;
        r.Add(chartid::Chart, TBytes(16)).Add(chartid::Begin);
        r.Add(chartid::AxisParent, TBytes(18)).Add(chartid::Begin);
        r.Add(chartid::Axis, TBytes(18)).Add(chartid::Begin);
        if (c.CatSer)
            r.Add(chartid::CatSerRange, Le16({1, 1, 1, 1}));
        if (c.ValueRange)
            r.Add(chartid::ValueRange, ValueRange(0, 10, 0x1F));
        if (c.AxcExt)
            r.Add(chartid::AxcExt, dates);
        r.Add(chartid::End).Add(chartid::End).Add(chartid::End);
        TLoadedChart loaded(r);
        const std::vector<TChartAxisInfo> axes = GetChartAxes(loaded.Chart, nullptr);
        ASSERT_EQ(axes.size(), 1u);
        EXPECT_EQ(axes[0].Kind, c.Kind) << c.CatSer << c.ValueRange << c.AxcExt;
    }
}

TEST(ChartObjects, TitleIsTheTextLinkedToTheChartUnlessDeleted)
{
    // A TEXT with label flags (16 bits at 24), an AI and its SERIESTEXT, and
    // the OBJECTLINK of the chart title.
    auto chartWithTitle = [](uint16_t flags) {
        TBytes text(32, 0);
        text[24] = static_cast<uint8_t>(flags);
        TRecords r;
        r.Add(chartid::Chart, TBytes(16)).Add(chartid::Begin).Add(chartid::Text, text).Add(chartid::Begin);
        r.Add(chartid::AI, {0, 1, 0, 0, 0, 0, 0, 0}).Add(chartid::SeriesText, {0, 0, 5, 0, 'S', 'a', 'l', 'e', 's'});
        r.Add(chartid::ObjectLink, Le16({1, 0, 0})).Add(chartid::End).Add(chartid::End);
        return r;
    };
    TLoadedChart shown(chartWithTitle(0x0001));
    EXPECT_EQ(GetChartTitle(shown.Chart, nullptr), u"\"Sales\"");
    TLoadedChart deleted(chartWithTitle(0x0041));
    EXPECT_FALSE(GetChartTitle(deleted.Chart, nullptr).has_value());
    TLoadedChart none(TwoSeriesChart());
    EXPECT_FALSE(GetChartTitle(none.Chart, nullptr).has_value());
}

// An axis takes the first title of its kind that reads as text: its
// group's own, else the chart's; titles of other kinds and deleted ones pass.
TEST(ChartObjects, AxisTitlesComeFromTheGroupFirstThenFromTheChart)
{
    const auto title = [](TRecords& r, uint16_t link, const std::string& text, uint16_t flags = 0) {
        TBytes body(32, 0);
        body[24] = static_cast<uint8_t>(flags);
        r.Add(chartid::Text, body).Add(chartid::Begin);
        if (!text.empty()) {
            TBytes chars{0, 0, static_cast<uint8_t>(text.size()), 0};
            chars.insert(chars.end(), text.begin(), text.end());
            r.Add(chartid::AI, {0, 1, 0, 0, 0, 0, 0, 0}).Add(chartid::SeriesText, chars);
        }
        r.Add(chartid::ObjectLink, Le16({link, 0, 0})).Add(chartid::End);
    };
    // Two groups of a category and a value axis; the second group titles
    // its value axis itself.
    TRecords r;
    r.Add(chartid::Chart, TBytes(16)).Add(chartid::Begin);
    for (int group = 0; group < 2; ++group) {
        r.Add(chartid::AxisParent, TBytes(18)).Add(chartid::Begin);
        r.Add(chartid::Axis, TBytes(18)).Add(chartid::Begin).Add(chartid::End);
        r.Add(chartid::Axis, Le16({1, 0, 0, 0, 0, 0, 0, 0, 0})).Add(chartid::Begin).Add(chartid::End);
        if (group == 1)
            title(r, 2, "Own");
        r.Add(chartid::End);
    }
    title(r, 3, "");                    // a category title without text
    title(r, 3, "Deleted", 0x0040);     // deleted
    title(r, 3, "Month");
    title(r, 3, "Later");
    title(r, 2, "Amount");
    r.Add(chartid::End);
    TLoadedChart loaded(r);
    std::vector<std::u16string> titles;
    for (const TChartAxisInfo& axis : GetChartAxes(loaded.Chart, nullptr))
        titles.push_back(axis.Title);
    EXPECT_EQ(titles, (std::vector<std::u16string>{u"\"Month\"", u"\"Amount\"", u"\"Month\"", u"\"Own\""}));
}

TEST(ChartObjects, LegendPositionFromItsByte)
{
    TLoadedChart loaded(TwoSeriesChart());
    std::optional<TChartLegendInfo> legend = GetChartLegend(loaded.Chart);
    ASSERT_TRUE(legend.has_value());
    EXPECT_EQ(legend->Position, u"t");
    // The POS in its block gives the two bottom-right values.
    EXPECT_EQ(legend->PosX2, 300);
    EXPECT_EQ(legend->PosY2, -2);
    EXPECT_FALSE(legend->Overlay);
}

TEST(ChartObjects, DeletingTheLegendTakesTheBlockEndItOpened)
{
    TLoadedChart loaded(TwoSeriesChart());
    ASSERT_TRUE(DeleteChartLegend(loaded.Chart));
    EXPECT_FALSE(GetChartLegend(loaded.Chart).has_value());
    const TChartRecord* format =
        loaded.Chart.ChartRecord()->FindChild(chartid::AxisParent)->FindChild(chartid::ChartFormat);
    // The ENDBLOCK that closed the block the legend opened went with it;
    // one of another kind stays.
    std::vector<int32_t> ids;
    for (const auto& c : format->Children)
        ids.push_back(c->Id);
    EXPECT_EQ(ids, (std::vector<int32_t>{chartid::Begin, chartid::Bar, chartid::EndBlock, chartid::End}));
    EXPECT_FALSE(DeleteChartLegend(loaded.Chart));
}

TEST(ChartObjects, DeletingASeriesRenumbersTheRestAndDropsItsLabels)
{
    {
        TLoadedChart loaded(TwoSeriesChart());
        ASSERT_EQ(loaded.Chart.Cache().AIRecords.size(), 3u);
        ASSERT_TRUE(DeleteChartSeries(loaded.Chart, 0));
        const auto& series = loaded.Chart.Cache().SeriesRecords;
        ASSERT_EQ(series.size(), 1u);
        const auto* format = dynamic_cast<const TChartDataFormatRecord*>(series[0]->FindChild(chartid::DataFormat));
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(format->SeriesIndex(), 0);
        // The series' AI left the cache with it.
        EXPECT_EQ(loaded.Chart.Cache().AIRecords.size(), 2u);
        // The data label of the other series stays.
        EXPECT_NE(loaded.Chart.ChartRecord()->FindChild(chartid::Text), nullptr);
    }
    {
        TLoadedChart loaded(TwoSeriesChart());
        ASSERT_TRUE(DeleteChartSeries(loaded.Chart, 1));
        EXPECT_EQ(loaded.Chart.Cache().SeriesRecords.size(), 1u);
        EXPECT_EQ(loaded.Chart.ChartRecord()->FindChild(chartid::Text), nullptr);
        EXPECT_FALSE(DeleteChartSeries(loaded.Chart, 1));
        EXPECT_FALSE(DeleteChartSeries(loaded.Chart, -1));
    }
}

// Series A with an error bar, series B with a trend line, each labelled:
// four SERIES records, two series as GetChartSeries numbers them.
TRecords SeriesWithChildren()
{
    TRecords r;
    r.Add(chartid::Chart, TBytes(16)).Add(chartid::Begin);
    const auto series = [&r](uint16_t place, uint16_t parent) {
        r.Add(chartid::Series, TBytes(12)).Add(chartid::Begin).Add(chartid::AI, {1, 0, 0, 0, 0, 0, 0, 0});
        r.Add(chartid::DataFormat, Le16({0xFFFF, place, place, 0}));
        if (parent > 0)
            r.Add(chartid::SerParent, Le16({parent}));
        r.Add(chartid::End);
    };
    series(0, 0);
    series(1, 1);
    series(2, 0);
    series(3, 3);
    for (uint16_t labelled : {0, 2})
        r.Add(chartid::Text, TBytes(32)).Add(chartid::Begin).Add(chartid::ObjectLink, Le16({4, labelled, 0})).Add(chartid::End);
    r.Add(chartid::End);
    return r;
}

// What stays of the chart: per SERIES in file order its DATAFORMAT number
// and SERPARENT number (0 without), then the series numbers the labels link.
std::vector<int32_t> SeriesNumbers(const TChartDef& chart)
{
    std::vector<int32_t> out;
    for (const auto& c : chart.ChartRecord()->Children) {
        if (c->Id == chartid::Series) {
            out.push_back(dynamic_cast<const TChartDataFormatRecord&>(*c->FindChild(chartid::DataFormat)).SeriesIndex());
            const auto* parent = dynamic_cast<const TChartSerParentRecord*>(c->FindChild(chartid::SerParent));
            out.push_back(parent ? parent->ParentNumber() : 0);
        }
    }
    for (const auto& c : chart.ChartRecord()->Children)
        if (c->Id == chartid::Text)
            out.push_back(1000 + dynamic_cast<const TChartObjectLinkRecord&>(*c->FindChild(chartid::ObjectLink)).SeriesIndex());
    return out;
}

// A series is counted as GetChartSeries counts it, and goes with its error
// bars and trend lines; what follows is renumbered so that the tree reads
// back the same.
TEST(ChartObjects, DeletingASeriesTakesItsChildSeriesAndCountsOnlyTopLevelSeries)
{
    const struct {
        int32_t Deleted;
        std::vector<int32_t> Numbers;  // as SeriesNumbers gives them
    } cases[] = {
        {1, {0, 0, 1, 1, 1000}},
        {0, {0, 0, 1, 1, 1000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Deleted);
        TLoadedChart loaded(SeriesWithChildren());
        ASSERT_EQ(GetChartSeries(loaded.Chart, nullptr).size(), 2u);
        const TChartRecord* kept = loaded.Chart.Cache().SeriesRecords[static_cast<size_t>(1 - c.Deleted)];
        ASSERT_TRUE(DeleteChartSeries(loaded.Chart, c.Deleted));
        EXPECT_EQ(SeriesNumbers(loaded.Chart), c.Numbers);
        ASSERT_EQ(loaded.Chart.Cache().SeriesRecords.size(), 1u);
        EXPECT_EQ(loaded.Chart.Cache().SeriesRecords[0], kept);
        EXPECT_EQ(loaded.Chart.Cache().SeriesRecords[0]->ChildSeries.size(), 1u);
        EXPECT_EQ(loaded.Chart.Cache().AIRecords.size(), 2u);
        // Read again from its records, the child still hangs under it.
        const std::unique_ptr<TChartDef> copy = loaded.Chart.Clone();
        ASSERT_EQ(copy->Cache().SeriesRecords.size(), 1u);
        EXPECT_EQ(copy->Cache().SeriesRecords[0]->ChildSeries.size(), 1u);
        EXPECT_FALSE(DeleteChartSeries(loaded.Chart, 1));
    }
}

TEST(ChartObjects, SeriesGiveTheirPlaceFormatAndErrorBars)
{
    TRecords r;
    r.Add(chartid::Chart, TBytes(16)).Add(chartid::Begin);
    // Series 0: red 2-point line, a formatted point 3, a SERTOCRT of group 1.
    r.Add(chartid::Series, TBytes(12)).Add(chartid::Begin);
    r.Add(chartid::DataFormat, Le16({0xFFFF, 0, 1, 0})).Add(chartid::Begin);
    r.Add(chartid::LineFormat, {0xFF, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}).Add(chartid::End);
    // Point 3 filled blue; entry 2 of the legend deleted.
    r.Add(chartid::DataFormat, Le16({3, 0, 1, 0})).Add(chartid::Begin);
    r.Add(chartid::AreaFormat, {0, 0, 0xFF, 0, 0, 0, 0, 0, 1, 0, 0, 0}).Add(chartid::End);
    r.Add(chartid::LegendException, Le16({2, 1}));
    r.Add(chartid::SerToCrt, Le16({1})).Add(chartid::End);
    // Its plus and minus vertical error bars (types 3 and 4), custom values
    // of the plus bar from $B$2:$B$5, a green line.
    for (uint8_t type : {3, 4}) {
        r.Add(chartid::Series, TBytes(12)).Add(chartid::Begin).Add(chartid::SerParent, Le16({1}));
        if (type == 3)
            r.Add(chartid::AI, {1, 2, 0, 0, 0, 0, 9, 0, 0x25, 1, 0, 4, 0, 1, 0, 1, 0});
        r.Add(chartid::DataFormat, Le16({0xFFFF, 1, 1, 0})).Add(chartid::Begin);
        r.Add(chartid::LineFormat, {0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).Add(chartid::End);
        r.Add(chartid::SerAuxErrBar, {type, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}).Add(chartid::End);
    }
    r.Add(chartid::End);
    TLoadedChart loaded(r);
    const std::vector<TChartSeriesInfo> series = GetChartSeries(loaded.Chart, nullptr);
    ASSERT_EQ(series.size(), 1u);
    const TChartSeriesInfo& s = series[0];
    EXPECT_EQ(s.Order, 1);
    EXPECT_EQ(s.ChartGroup, 1);
    ASSERT_TRUE(s.Line.has_value());
    EXPECT_EQ(s.Line->Color, 0xFF0000u);
    EXPECT_DOUBLE_EQ(s.Line->Width, 2.0);
    EXPECT_EQ(s.FormattedPoints, std::vector<int32_t>{3});
    ASSERT_EQ(s.PointFormats.size(), 1u);
    EXPECT_EQ(s.PointFormats[0].PointIndex, 3);
    ASSERT_TRUE(s.PointFormats[0].Fill.has_value());
    EXPECT_EQ(s.PointFormats[0].Fill->ForeColor, 0x0000FFu);
    EXPECT_FALSE(s.PointFormats[0].Line.has_value());
    ASSERT_EQ(s.LegendEntries.size(), 1u);
    EXPECT_EQ(s.LegendEntries[0].Index, 2);
    EXPECT_TRUE(s.LegendEntries[0].Deleted);
    EXPECT_FALSE(s.LegendEntries[0].OwnText);
    EXPECT_EQ(s.ChildSeries, 2);
    ASSERT_EQ(s.ErrorBars.size(), 1u);
    const TChartErrorBar& bar = s.ErrorBars[0];
    EXPECT_FALSE(bar.Horizontal);
    EXPECT_EQ(bar.Direction, 1);
    EXPECT_TRUE(bar.TShaped);
    EXPECT_EQ(bar.PlusValues, u"$B$2:$B$5");
    EXPECT_EQ(bar.MinusValues, u"");
    ASSERT_TRUE(bar.Line.has_value());
    EXPECT_EQ(bar.Line->Color, 0x00FF00u);

    // A reader the caller gives reads every DATAFORMAT, the error bars' too.
    const TChartPointReader dashed = [](const TChartDataFormatRecord& format) {
        TChartPointFormat point;
        point.PointIndex = format.PointIndex();
        point.Line = TChartLineOptions{0x123456, false, 3, 1};
        return point;
    };
    const TChartSeriesInfo read = GetChartSeries(loaded.Chart, nullptr, dashed).at(0);
    ASSERT_TRUE(read.Line && read.PointFormats.at(0).Line && read.ErrorBars.at(0).Line);
    EXPECT_EQ(read.Line->Color, 0x123456u);
    EXPECT_EQ(read.PointFormats[0].Line->Pattern, 1);
    EXPECT_EQ(read.ErrorBars[0].Line->Color, 0x123456u);
}

// A series moves to a chart group the chart has: its SERTOCRT names it, or
// one is made for it.
TEST(ChartObjects, ASeriesMovesToAnotherChartGroup)
{
    TRecords r;
    r.Add(chartid::Chart, TBytes(16)).Add(chartid::Begin);
    AddSeries(r, 0);
    r.Add(chartid::AxisParent, TBytes(18)).Add(chartid::Begin);
    r.Add(chartid::ChartFormat, TBytes(20)).Add(chartid::Begin).Add(chartid::Bar, TBytes(6)).Add(chartid::End);
    r.Add(chartid::ChartFormat, TBytes(20)).Add(chartid::Begin).Add(chartid::Line, TBytes(2)).Add(chartid::End);
    r.Add(chartid::End).Add(chartid::End);
    TLoadedChart loaded(r);
    const auto group = [&loaded] { return GetChartSeries(loaded.Chart, nullptr).at(0).ChartGroup; };
    EXPECT_TRUE(SetChartSeriesGroup(loaded.Chart, 0, 1));
    EXPECT_EQ(group(), 1);
    EXPECT_TRUE(SetChartSeriesGroup(loaded.Chart, 0, 0));
    EXPECT_EQ(group(), 0);
    EXPECT_FALSE(SetChartSeriesGroup(loaded.Chart, 0, 2));  // no third group
    EXPECT_FALSE(SetChartSeriesGroup(loaded.Chart, 1, 0));  // no second series
    EXPECT_EQ(group(), 0);
    // The SERTOCRT made lies inside the series' block, before its END.
    const TChartRecord& series = *loaded.Chart.Cache().SeriesRecords.at(0);
    ASSERT_GE(series.Children.size(), 2u);
    EXPECT_EQ(series.Children[series.Children.size() - 2]->Id, chartid::SerToCrt);
    EXPECT_EQ(series.Children.back()->Id, chartid::End);
}

// An axis block's lines (each LINEFORMAT the one of the AXISLINEFORMAT
// before it), wall fill, label colour, rotation, font and format, crossing
// and date settings, and its group's rectangle.
TEST(ChartObjects, AxesGiveTheirLinesFillLabelsAndDates)
{
    TRecords r;
    r.Add(chartid::Chart, TBytes(16)).Add(chartid::Begin);
    TBytes parent(18, 0);
    parent[2] = 10;
    parent[10] = 200;
    r.Add(chartid::AxisParent, parent).Add(chartid::Begin);
    r.Add(chartid::Axis, TBytes(18)).Add(chartid::Begin);
    r.Add(chartid::CatSerRange, Le16({3, 1, 1, 0x0002}));
    r.Add(chartid::AxcExt, Le16({1, 9, 2, 1, 1, 0, 1, 0, 0x0010}));
    TBytes tick(30, 0);
    tick[0] = 2;
    tick[4] = 0x11;  // red byte of the label colour
    tick[28] = 45;
    r.Add(chartid::Tick, tick).Add(chartid::FontX, Le16({6})).Add(chartid::IFmt, Le16({14}));
    r.Add(chartid::AxisLineFormat, Le16({0})).Add(chartid::LineFormat, {0xFF, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0});
    r.Add(chartid::AxisLineFormat, Le16({1})).Add(chartid::LineFormat, {0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    r.Add(chartid::AxisLineFormat, Le16({3})).Add(chartid::LineFormat, {0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    r.Add(chartid::AreaFormat, {0x80, 0x80, 0x80, 0, 0, 0, 0, 0, 1, 0, 0, 0});
    r.Add(chartid::End);
    r.Add(chartid::Axis, Le16({1, 0, 0, 0, 0, 0, 0, 0, 0})).Add(chartid::Begin);
    TBytes range = ValueRange(0, 0, 0x0001 | 0x0002 | 0x0004);
    const double minor = 0.5, cross = 7;
    std::memcpy(range.data() + 24, &minor, 8);
    std::memcpy(range.data() + 32, &cross, 8);
    r.Add(chartid::ValueRange, range).Add(chartid::LineFormat, TBytes(12)).Add(chartid::End);
    r.Add(chartid::End).Add(chartid::End);
    TLoadedChart loaded(r);
    const std::vector<TChartAxisInfo> axes = GetChartAxes(loaded.Chart, nullptr);
    ASSERT_EQ(axes.size(), 2u);
    const TChartAxisInfo& dates = axes[0];
    EXPECT_EQ(dates.Kind, u"dateAx");
    EXPECT_EQ(dates.Crossing, 3);
    EXPECT_FALSE(dates.BetweenCategories);
    EXPECT_TRUE(dates.CrossesAtMaximum);
    ASSERT_TRUE(dates.Dates.has_value());
    EXPECT_EQ(dates.Dates->Minimum, 1);
    EXPECT_EQ(dates.Dates->Maximum, 9);
    EXPECT_EQ(dates.Dates->MajorValue, 2);
    EXPECT_EQ(dates.Dates->MajorUnit, 1);
    EXPECT_EQ(dates.Dates->BaseUnit, 1);
    EXPECT_EQ(dates.MajorTickMark, u"out");
    EXPECT_EQ(dates.LabelColor, 0x110000u);
    EXPECT_EQ(dates.LabelRotation, 45);
    EXPECT_EQ(dates.LabelFontIndex, std::optional<uint16_t>(6));
    EXPECT_EQ(dates.NumberFormat, std::optional<uint16_t>(14));
    ASSERT_TRUE(dates.AxisLine && dates.MajorGridLine && dates.WallBorder);
    EXPECT_EQ(dates.AxisLine->Color, 0xFF0000u);
    EXPECT_DOUBLE_EQ(dates.AxisLine->Width, 2.0);
    EXPECT_EQ(dates.MajorGridLine->Color, 0x0000FFu);
    EXPECT_EQ(dates.WallBorder->Color, 0x00FF00u);
    EXPECT_FALSE(dates.MinorGridLine.has_value());
    ASSERT_TRUE(dates.WallFill.has_value());
    EXPECT_EQ(dates.WallFill->ForeColor, 0x808080u);
    EXPECT_EQ(dates.GroupX, 10);
    EXPECT_EQ(dates.GroupWidth, 200);

    const TChartAxisInfo& values = axes[1];
    EXPECT_EQ(values.Kind, u"valAx");
    EXPECT_EQ(values.MinorUnit, std::optional<double>(0.5));
    EXPECT_EQ(values.CrossAt, std::optional<double>(7));
    EXPECT_FALSE(values.Dates.has_value());
    // A LINEFORMAT after no AXISLINEFORMAT is no line of the axis.
    EXPECT_FALSE(values.AxisLine.has_value());
}

// The engine's own parser over a one-sheet book, as a workbook gives it.
std::unique_ptr<TParsedTokenList> ParseLink(std::u16string_view text)
{
    TFormulaBook book;
    book.AddSheet(u"Sheet1");
    auto parser = TFormulaConvertTextToInternal::CreateForSheetName(&book, 1, u"=" + std::u16string(text), false,
                                                                    false, false, u"", 1, false);
    parser->Parse();
    return parser->ExtractTokens();
}

TEST(ChartObjects, LinkDefinitionsGiveFormulaLiteralOrAutomatic)
{
    TChartAIRecord link(TChartAIRecord::LinkValues);
    link.SetDefinition(u"=$B$2:$B$5", true, 0, ParseLink);
    EXPECT_EQ(link.ReferenceType, TChartAIRecord::RefFormula);
    EXPECT_EQ(ChartLinkText(&link, nullptr), u"$B$2:$B$5");
    EXPECT_EQ(link.Flags & 1, 0);

    link.SetDefinition(u"Sales", false, 14, ParseLink);
    EXPECT_EQ(link.ReferenceType, TChartAIRecord::RefText);
    EXPECT_EQ(link.Tokens->Count(), 0);
    EXPECT_EQ(link.NumberFormat, 14);
    EXPECT_EQ(link.Flags & 1, 1);
    ASSERT_EQ(link.Children.size(), 1u);
    EXPECT_EQ(ChartLinkText(&link, nullptr), u"\"Sales\"");

    // A second literal replaces the first; too long a text leaves the link.
    link.SetDefinition(u"Costs", true, 0, ParseLink);
    ASSERT_EQ(link.Children.size(), 1u);
    EXPECT_EQ(ChartLinkText(&link, nullptr), u"\"Costs\"");
    EXPECT_THROW(link.SetDefinition(std::u16string(256, u'x'), true, 0, ParseLink), EZuraVezXlsAdapterException);
    EXPECT_EQ(ChartLinkText(&link, nullptr), u"\"Costs\"");

    link.SetDefinition(u"", true, 0, ParseLink);
    EXPECT_EQ(link.ReferenceType, TChartAIRecord::RefAuto);
    EXPECT_TRUE(link.Children.empty());
    EXPECT_EQ(ChartLinkText(&link, nullptr), u"");
}

TEST(ChartObjects, AddedSeriesJoinsTheTreeAndTheCaches)
{
    TLoadedChart loaded(TwoSeriesChart());
    ASSERT_TRUE(AddChartSeries(loaded.Chart, u"Third", u"=$C$2:$C$5", u"", 0, ParseLink));
    const std::vector<TChartSeriesInfo> series = GetChartSeries(loaded.Chart, nullptr);
    ASSERT_EQ(series.size(), 3u);
    EXPECT_EQ(series[2].Name, u"\"Third\"");
    EXPECT_EQ(series[2].Values, u"$C$2:$C$5");
    EXPECT_EQ(series[2].Categories, u"");
    EXPECT_EQ(series[2].Index, 2);
    EXPECT_EQ(loaded.Chart.Cache().AIRecords.size(), 6u);
    // Right after the last series, before the data label.
    const auto& top = loaded.Chart.ChartRecord()->Children;
    EXPECT_EQ(top[3]->Id, chartid::Series);
    EXPECT_EQ(top[4]->Id, chartid::Text);
    // It can go again, its links with it.
    ASSERT_TRUE(DeleteChartSeries(loaded.Chart, 2));
    EXPECT_EQ(loaded.Chart.Cache().AIRecords.size(), 3u);
    // A link that does not parse adds nothing.
    EXPECT_ANY_THROW(AddChartSeries(loaded.Chart, u"", u"=)(", u"", 0, ParseLink));
    EXPECT_EQ(GetChartSeries(loaded.Chart, nullptr).size(), 2u);
}

TEST(ChartObjects, SeriesTextHoldsUpTo255Characters)
{
    const std::u16string longest(255, u'\u00e9');
    EXPECT_EQ(TChartSeriesTextRecord::CreateFromText(longest)->Text(), longest);
    try {
        TChartSeriesTextRecord::CreateFromText(std::u16string(256, u'a'));
        ADD_FAILURE() << "no error";
    } catch (const EZuraVezXlsAdapterException& e) {
        EXPECT_EQ(e.ErrorCode(), XlsErr::InvalidString);
    }
}

// An edit of series n reaches the series GetChartSeries lists as n, not
// the error bar before it in the file.
TEST(ChartObjects, SeriesEditsCountOnlyTopLevelSeries)
{
    TLoadedChart loaded(SeriesWithChildren());
    ASSERT_TRUE(SetChartSeriesLink(loaded.Chart, 1, TChartAIRecord::LinkValues, u"=$D$1:$D$3", true, 0, ParseLink));
    const std::vector<TChartSeriesInfo> series = GetChartSeries(loaded.Chart, nullptr);
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[1].Values, u"$D$1:$D$3");
    EXPECT_EQ(series[0].Values, u"");
    EXPECT_FALSE(SetChartSeriesLink(loaded.Chart, 2, TChartAIRecord::LinkValues, u"=$D$1", true, 0, ParseLink));
}

} // namespace
