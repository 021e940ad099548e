// The BIFF8 chart record tree: blocks, the AI and series caches, the
// record classes' checked accessors and load-time adjustments.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "core/ZuraVezException.h"
#include "drawingmodel/chart/ChartSummary.h"
#include "drawingmodel/chart/ChartTree.h"
#include "drawingmodel/ChartTestRecords.h"
#include "formulas/FormulaToText.h"
#include "formulas/FunctionCache.h"
#include "formulas/ParsedTokenList.h"
#include "formulas/ParsedTokens.h"
#include "model/RangeEdit.h"

namespace {

using namespace zv;

using TRecords = zvtest::TChartTestRecords;
using zvtest::TLoadedChart;

// Stands in for the workbook when link tokens are turned into text. The answers ignore their
// arguments, so whichever sheet index a link carries, its text begins with Sheet1!.
class TOneSheet final : public IFormulaGlobals {
public:
    std::u16string GetSheetPrefix(int32_t, bool) const override { return u"Sheet1!"; }
    bool IsDeletedExternSheet(int32_t) const override { return false; }
    std::u16string GetNameText(int32_t, bool) const override { return u"name"; }
    std::u16string GetNameXText(int32_t, int32_t, bool) const override { return u"namex"; }
};

// AI with a link id, reference type 2 and one tArea3d Sheet1!$B$2:$B$5.
TBytes AreaLink(uint8_t linkId)
{
    // The first 8 bytes are the header: link id, type, flags, number format, then the token length
    // 11. The token is 0x3B, a sheet index, rows 1 to 4 and columns 1 to 1, that is 1 + 2 + 4 + 4
    // = 11 bytes. Rows and columns count from 0, so this is B2:B5.
    return {linkId, 2, 0, 0, 0, 0, 11, 0, 0x3B, 0, 0, 1, 0, 4, 0, 1, 0, 1, 0};
}

// BEGIN and END are kept as children themselves, so a block of two records has four children, and
// the first real record of a block is at index 1.
TEST(ChartTree, BlocksHangUnderTheRecordBeforeTheirBegin)
{
    TRecords r;
    r.Add(0x1001, {0, 0}).Add(chartid::Chart, TBytes(16));
    r.Add(chartid::Begin).Add(chartid::Series, TBytes(12)).Add(chartid::Begin);
    r.Add(chartid::AI, AreaLink(1)).Add(chartid::End);
    r.Add(chartid::AxisParent, TBytes(18)).Add(chartid::Begin).Add(chartid::Axis, TBytes(18)).Add(chartid::Begin);
    r.Add(chartid::End).Add(chartid::End);
    r.Add(chartid::End).Add(0x000A);  // EOF after the chart is not read
    TLoadedChart loaded(r);
    const TChartRecord* chart = loaded.Chart.ChartRecord();
    ASSERT_NE(chart, nullptr);
    // Neither the 0x1001 before the chart nor the EOF after it adds a record at the top.
    ASSERT_EQ(loaded.Chart.Records().size(), 1u);
    ASSERT_EQ(chart->Children.size(), 4u);  // BEGIN SERIES AXISPARENT END
    EXPECT_EQ(chart->Children[0]->Id, chartid::Begin);
    EXPECT_EQ(chart->Children[3]->Id, chartid::End);
    const TChartRecord& series = *chart->Children[1];
    ASSERT_EQ(series.Children.size(), 3u);
    EXPECT_EQ(series.Children[1]->Id, chartid::AI);
    const TChartRecord& axis = *chart->Children[2]->Children[1];
    EXPECT_EQ(axis.Id, chartid::Axis);
    // An empty block still leaves its BEGIN and END.
    EXPECT_EQ(axis.Children.size(), 2u);
    EXPECT_EQ(loaded.Chart.Cache().AIRecords.size(), 1u);
    EXPECT_EQ(loaded.Chart.Cache().SeriesRecords.size(), 1u);
    // The repairs are a set of bits; 0 means the records were read without reading around
    // anything.
    EXPECT_EQ(loaded.Chart.Repairs(), 0u);
}

// The first BEGIN becomes an owner in its turn: the inner BEGIN and its END are its two children,
// while the outer END goes to the chart.
TEST(ChartTree, BeginAfterBeginOpensABlockUnderTheFirstBegin)
{
    TRecords r;
    r.Add(chartid::Chart).Add(chartid::Begin).Add(chartid::Begin).Add(chartid::End).Add(chartid::End);
    TLoadedChart loaded(r);
    const TChartRecord& begin = *loaded.Chart.ChartRecord()->Children[0];
    ASSERT_EQ(begin.Id, chartid::Begin);
    ASSERT_EQ(begin.Children.size(), 2u);
    EXPECT_EQ(begin.Children[1]->Id, chartid::End);
}

// The later-version chart records below 0x1001 are chart records: a block
// after one hangs under it.
TEST(ChartTree, LaterVersionChartRecordsOwnTheBlockAfterThem)
{
    for (const int32_t id : {chartid::StartBlock, chartid::EndBlock, chartid::DataLabExtContents,
                             chartid::CrtLayout12, chartid::ShapePropsStream, chartid::CrtLayout12A}) {
        // The tested record sits in the chart's block with a block of its own. If it could not own
        // one, the inner block would be skipped and the series lost, and the counts below would
        // show it.
        TRecords r;
        r.Add(chartid::Chart).Add(chartid::Begin).Add(id, TBytes(24)).Add(chartid::Begin);
        r.Add(chartid::Series, TBytes(12)).Add(chartid::End).Add(chartid::End);
        TLoadedChart loaded(r);
        const auto& children = loaded.Chart.ChartRecord()->Children;
        // BEGIN, the tested record and END: the series must not turn up at this level.
        ASSERT_EQ(children.size(), 3u) << id;
        ASSERT_EQ(children[1]->Id, id);
        ASSERT_EQ(children[1]->Children.size(), 3u) << id;
        EXPECT_EQ(children[1]->Children[1]->Id, chartid::Series);
        // The series cache is filled from nested blocks too, not just from the chart's direct
        // children.
        EXPECT_EQ(loaded.Chart.Cache().SeriesRecords.size(), 1u);
    }
}

// Every block hangs as BEGIN, its records, END, no deeper than the cap (a
// link's literal is no block); the depth of the deepest block.
int32_t CheckedBlockDepth(const TChartRecord& record, int32_t depth = 0)
{
    // An AI can have its literal text as a child, which has no BEGIN or END around it, so it
    // counts as a leaf. Returning on no children also makes front() and back() below valid.
    if (record.Children.empty() || record.Id == chartid::AI)
        return depth;
    EXPECT_EQ(record.Children.front()->Id, chartid::Begin) << record.Id;
    EXPECT_EQ(record.Children.back()->Id, chartid::End) << record.Id;
    // A block adds one level even when it holds nothing but BEGIN and END; a chart with one series
    // that has a block gives 2.
    int32_t deepest = depth + 1;
    for (const auto& child : record.Children)
        deepest = std::max(deepest, CheckedBlockDepth(*child, depth + 1));
    return deepest;
}

// A damaged block structure is read around: the chart keeps every record
// that still has a place, says what it read around, and its blocks stay
// well formed (each closed by an END of its own).
TEST(ChartTree, DamagedStructuresAreReadAround)
{
    // One damaged record list and what must come of it. Repairs is compared as a whole, so an
    // extra repair bit fails as surely as a missing one. ChartChildren holds the ids directly
    // under the chart, in order, while Series and Links are cache sizes and also count nested
    // records.
    struct TCase {
        const char* Damage;
        TRecords Records;
        uint32_t Repairs;
        std::vector<int32_t> ChartChildren;
        size_t Series;
        size_t Links;
        std::vector<int32_t> FirstSeriesChildren = {};  // when given
    };
    const int32_t begin = chartid::Begin, end = chartid::End, series = chartid::Series, ai = chartid::AI;
    const TBytes seriesBody(12);
    // A case takes over its records by move. The bodies sit behind unique_ptr, so their bytes stay
    // at the same address when the vector grows.
    std::vector<TCase> cases;
    // A BEGIN after a record that owns no block: the block goes, up to its END.
    for (const auto& [damage, owner] : std::initializer_list<std::pair<const char*, int32_t>>{
             {"a BEGIN after an AI (its bytes are a formula)", chartid::AI},
             {"a BEGIN after an id below 0x1001", 0x0870},
             {"a BEGIN after a later version's XML fragment", chartid::CrtMlFrt},
             {"a BEGIN after a DEFAULTTEXT (its TEXT lost)", chartid::DefaultText}}) {
        // The block to skip holds a series with an empty block of its own. Nested pairs have to be
        // counted: stopping at the first END would leave the second one to close the chart too
        // early. Of the two series only the last remains.
        TRecords r;
        r.Add(chartid::Chart).Add(begin).Add(owner, TBytes(12)).Add(begin).Add(series, seriesBody).Add(begin);
        r.Add(end).Add(end).Add(series, seriesBody).Add(end);
        cases.push_back({damage, std::move(r), TChartDef::OrphanBlockSkipped, {begin, owner, series, end}, 1,
                         owner == ai ? 1u : 0u});
    }
    {
        TRecords r;  // a literal belongs to its link, and opens no block
        // The literal does not show among the chart's children, as it hangs under the link; the
        // BEGIN after it has no owner, and its series goes with it.
        r.Add(chartid::Chart).Add(begin).Add(ai, TBytes(8)).Add(chartid::SeriesText, {0, 0, 1, 0, 'A'});
        r.Add(begin).Add(series, seriesBody).Add(end).Add(series, seriesBody).Add(end);
        cases.push_back({"a BEGIN after a link's literal", std::move(r), TChartDef::OrphanBlockSkipped,
                         {begin, ai, series, end}, 1, 1});
    }
    {
        TRecords r;
        // There is no open block for this END to close. It is dropped, and the BEGIN after it
        // still opens the chart's block as usual.
        r.Add(chartid::Chart).Add(end).Add(begin).Add(series, seriesBody).Add(end);
        cases.push_back({"an END before the chart's block", std::move(r), TChartDef::StrayEndDropped,
                         {begin, series, end}, 1, 0});
    }
    {
        TRecords r;  // the END closes the chart's block with its records still to come
        // The second END in a row would close the chart, yet another series follows. Dropping that
        // END keeps both series in the chart, and the last END closes it before the EOF.
        r.Add(chartid::Chart).Add(begin).Add(series, seriesBody).Add(begin).Add(ai, TBytes(8)).Add(end).Add(end);
        r.Add(series, seriesBody).Add(end).Add(0x000A);
        cases.push_back({"an END too many", std::move(r), TChartDef::StrayEndDropped, {begin, series, series, end},
                         2, 1});
    }
    {
        TRecords r;  // a series is the chart's block's own: the blocks open before it close
        // The first series never gets its END. The second series closes that block, after which
        // the two ENDs at the close match the second series and the chart, so each series keeps
        // its own link.
        r.Add(chartid::Chart).Add(begin).Add(series, seriesBody).Add(begin).Add(ai, TBytes(8));
        r.Add(series, seriesBody).Add(begin).Add(ai, TBytes(8)).Add(end).Add(end);
        cases.push_back({"an END lost before a series", std::move(r), TChartDef::OpenBlocksClosed,
                         {begin, series, series, end}, 2, 2});
    }
    {
        TRecords r;  // no block holds a record of its owner's kind
        // The second DATAFORMAT arrives inside the first one's block. It closes that block only,
        // not the series, so the two end up side by side under the same series, as the last list
        // of the case checks.
        r.Add(chartid::Chart).Add(begin).Add(series, seriesBody).Add(begin).Add(chartid::DataFormat, TBytes(8));
        r.Add(begin).Add(chartid::LineFormat, TBytes(12)).Add(chartid::DataFormat, TBytes(8)).Add(begin);
        r.Add(chartid::LineFormat, TBytes(12)).Add(end).Add(end).Add(end);
        cases.push_back({"an END lost before a data format of the same series", std::move(r),
                         TChartDef::OpenBlocksClosed, {begin, series, end}, 1, 0,
                         {begin, chartid::DataFormat, chartid::DataFormat, end}});
    }
    {
        TRecords r;  // a data format lost between two blocks: the second joins the first's owner
        // The second BEGIN follows an END, with no new record to own it. Its block is merged with
        // that of the DATAFORMAT before, so the series shows one DATAFORMAT and no second BEGIN.
        r.Add(chartid::Chart).Add(begin).Add(series, seriesBody).Add(begin).Add(chartid::DataFormat, TBytes(8));
        r.Add(begin).Add(chartid::LineFormat, TBytes(12)).Add(end).Add(begin).Add(chartid::LineFormat, TBytes(12));
        r.Add(end).Add(end).Add(end);
        cases.push_back({"a data format lost after another's block", std::move(r), TChartDef::SecondBlockJoined,
                         {begin, series, end}, 1, 0, {begin, chartid::DataFormat, end}});
    }
    {
        TRecords r;  // a link is not: it stays in the block still open
        // Three blocks are opened and two ENDs follow. The link does not close the data format's
        // block, so those ENDs serve the data format and the series, and the chart's block is
        // closed when the records run out.
        r.Add(chartid::Chart).Add(begin).Add(series, seriesBody).Add(begin).Add(chartid::DataFormat, TBytes(8));
        r.Add(begin).Add(chartid::LineFormat, TBytes(12)).Add(ai, TBytes(8)).Add(end).Add(end);
        cases.push_back({"an END lost before a link", std::move(r), TChartDef::OpenBlocksClosed,
                         {begin, series, end}, 1, 1});
    }
    {
        TRecords r;  // the chart's own END lost: the substream's EOF ends it
        // The series after the EOF must not be read, which is why the case expects one series and
        // not two.
        r.Add(chartid::Chart).Add(begin).Add(series, seriesBody).Add(begin).Add(ai, TBytes(8)).Add(end);
        r.Add(0x000A).Add(series, seriesBody).Add(end);
        cases.push_back({"the chart's END lost", std::move(r), TChartDef::OpenBlocksClosed, {begin, series, end}, 1, 1});
    }
    {
        TRecords r;
        // Both the series and the chart are still open when the list ends; each is given an END,
        // and the link read so far is kept.
        r.Add(chartid::Chart).Add(begin).Add(series, seriesBody).Add(begin).Add(ai, TBytes(8));
        cases.push_back({"the records ending inside blocks", std::move(r), TChartDef::OpenBlocksClosed,
                         {begin, series, end}, 1, 1});
    }
    {
        TRecords r;
        // With no BEGIN after the chart, a block is opened for it before the series. The last END
        // then finds that block to close, so no second repair bit is set.
        r.Add(chartid::Chart).Add(series, seriesBody).Add(begin).Add(ai, TBytes(8)).Add(end).Add(end);
        cases.push_back({"the chart's BEGIN lost", std::move(r), TChartDef::ChartBlockOpened, {begin, series, end}, 1,
                         1});
    }
    {
        TRecords r;  // blocks past the cap go, those above it stay
        // The link sits in the innermost of 100 blocks, past the cap, so it goes with its block
        // and the link count is 0. The ENDs of skipped blocks have to be matched as well: were
        // they taken for ENDs of kept blocks, a stray END would be reported too.
        r.Add(chartid::Chart);
        for (int i = 0; i < 100; ++i)
            r.Add(begin);
        r.Add(ai, TBytes(8));
        for (int i = 0; i < 100; ++i)
            r.Add(end);
        cases.push_back({"blocks nested past the cap", std::move(r), TChartDef::DeepBlockSkipped, {begin, end}, 0, 0});
    }
    {
        TRecords r;
        // Here no END comes at all, so two bits are expected: the blocks past the cap are skipped,
        // and those kept above it are closed at the end of the records.
        r.Add(chartid::Chart);
        for (int i = 0; i < 10000; ++i)
            r.Add(begin);
        cases.push_back({"blocks nested past the cap, never closed", std::move(r),
                         TChartDef::DeepBlockSkipped | TChartDef::OpenBlocksClosed, {begin, end}, 0, 0});
    }
    // The cases run through the same checks; the trace adds the damage text to a failure, which
    // would otherwise not tell which case it came from.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Damage);
        TLoadedChart loaded(c.Records);
        EXPECT_EQ(loaded.Chart.Repairs(), c.Repairs);
        const TChartRecord* chart = loaded.Chart.ChartRecord();
        ASSERT_NE(chart, nullptr);
        std::vector<int32_t> ids;
        for (const auto& child : chart->Children)
            ids.push_back(child->Id);
        EXPECT_EQ(ids, c.ChartChildren);
        EXPECT_EQ(loaded.Chart.Cache().SeriesRecords.size(), c.Series);
        EXPECT_EQ(loaded.Chart.Cache().AIRecords.size(), c.Links);
        // Most cases leave this list empty, which means the series' children are not compared, not
        // that there must be none.
        if (!c.FirstSeriesChildren.empty()) {
            ASSERT_FALSE(loaded.Chart.Cache().SeriesRecords.empty());
            ids.clear();
            for (const auto& child : loaded.Chart.Cache().SeriesRecords[0]->Children)
                ids.push_back(child->Id);
            EXPECT_EQ(ids, c.FirstSeriesChildren);
        }
        // Besides giving the depth, the walk checks that each block it meets starts with BEGIN and
        // ends with END.
        EXPECT_LE(CheckedBlockDepth(*chart), TChartDef::MaxDepth);
    }
    // Without a CHART record nothing is built: the load does not throw, and the chart pointer is
    // null.
    TRecords noChart;
    noChart.Add(chartid::Begin).Add(chartid::End);
    TLoadedChart none(noChart);
    EXPECT_EQ(none.Chart.ChartRecord(), nullptr);
}

TEST(ChartTree, UnknownRecordsAreKeptInTheirBlock)
{
    // One unknown id lies above 0x1001 and one below. Both keep their place in the block, but the
    // one below cannot own a block.
    TRecords r;
    r.Add(chartid::Chart).Add(chartid::Begin).Add(0x1070, {1, 2, 3}).Add(0x0870, {4}).Add(chartid::End);
    TLoadedChart loaded(r);
    const auto& children = loaded.Chart.ChartRecord()->Children;
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[1]->Id, 0x1070);
    EXPECT_EQ(children[1]->Data, (TBytes{1, 2, 3}));
    EXPECT_FALSE(children[2]->CanOwnBlock());
}

TEST(ChartTree, ContinueRecordsJoinTheRecordBefore)
{
    // The 19 bytes are cut at 12: the 8-byte header and 4 of the 11 token bytes stay, and 7 go to
    // the CONTINUE. The tail has to be copied before the resize discards it.
    TBytes ai = AreaLink(1);
    TBytes tail(ai.begin() + 12, ai.end());
    ai.resize(12);
    TRecords r;
    r.Add(chartid::Chart).Add(chartid::Begin).Add(chartid::AI, ai).Add(chartid::Continue, tail).Add(chartid::End);
    TLoadedChart loaded(r);
    ASSERT_EQ(loaded.Chart.Cache().AIRecords.size(), 1u);
    TOneSheet sheet;
    // The whole range appears only if the pieces are joined before the tokens are read; the first
    // piece alone falls 7 bytes short of its announced length.
    EXPECT_EQ(ChartLinkText(loaded.Chart.Cache().AIRecords[0], &sheet), u"Sheet1!$B$2:$B$5");
}

TEST(ChartTree, SerParentHangsTrendLinesUnderTheirSeries)
{
    // Series 1, series 2 (a trend line of 1), series 3 naming series 0 and
    // series 4 naming series 9: both stay at the top; so does series 5,
    // which names itself (it would become its own child).
    TRecords r;
    // The parent number counts from 1, so {1, 0} names the first series and 0 names none.
    r.Add(chartid::Chart).Add(chartid::Begin);
    r.Add(chartid::Series, TBytes(12));
    r.Add(chartid::Series, TBytes(12)).Add(chartid::Begin).Add(chartid::SerParent, {1, 0}).Add(chartid::End);
    r.Add(chartid::Series, TBytes(12)).Add(chartid::Begin).Add(chartid::SerParent, {0, 0}).Add(chartid::End);
    r.Add(chartid::Series, TBytes(12)).Add(chartid::Begin).Add(chartid::SerParent, {9, 0}).Add(chartid::End);
    r.Add(chartid::Series, TBytes(12)).Add(chartid::Begin).Add(chartid::SerParent, {5, 0}).Add(chartid::End);
    r.Add(chartid::End);
    TLoadedChart loaded(r);
    const auto& series = loaded.Chart.Cache().SeriesRecords;
    // Five series are written and only the second is taken out of the list, so from index 1 on the
    // list runs one behind: series[3] is the fifth.
    ASSERT_EQ(series.size(), 4u);
    EXPECT_TRUE(series[3]->ChildSeries.empty());
    ASSERT_EQ(series[0]->ChildSeries.size(), 1u);
    // The stored number 1 tells that the child is the second series, the one that names the first.
    EXPECT_EQ(series[0]->ChildSeries[0]->FindChild(chartid::SerParent)->U16(0), 1);
    EXPECT_EQ(series[1]->FindChild(chartid::SerParent)->U16(0), 0);
    EXPECT_EQ(series[2]->FindChild(chartid::SerParent)->U16(0), 9);
}

// Parents named in any order, also forward and past the end: the series
// that stay and the children of each are those of the plain walk from the
// last series, which takes each child out of the list as it goes.
TEST(ChartTree, SerParentLinksAgreeWithAWalkThatErasesAsItGoes)
{
    // A fixed seed, used without the library's distributions, gives the same 300 rounds on every
    // run, so a failing round can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        const int count = 1 + static_cast<int>(random() % 24);
        std::vector<int> parents;  // 1-based as stored, 0 for none
        TRecords r;
        r.Add(chartid::Chart).Add(chartid::Begin);
        for (int i = 0; i < count; ++i) {
            // The numbers run from 0 to count + 2, so some name a series past the end. With at
            // most 24 series the largest is 26, which fits the single byte written below.
            parents.push_back(random() % 3 == 0 ? 0 : static_cast<int>(random() % (count + 3)));
            r.Add(chartid::Series, TBytes(12)).Add(chartid::Begin);
            if (parents.back() > 0)
                r.Add(chartid::SerParent, {static_cast<uint8_t>(parents.back()), 0});
            r.Add(chartid::End);
        }
        r.Add(chartid::End);
        // The list holds the original indexes of the series not yet taken out, while children is
        // indexed by original index and never shrinks.
        std::vector<int> list(static_cast<size_t>(count));
        std::iota(list.begin(), list.end(), 0);
        std::vector<std::vector<int>> children(static_cast<size_t>(count));
        // Going from the last to the first, erasing entry i moves only entries already visited, so
        // the index stays right for those still to come.
        for (size_t i = list.size(); i-- > 0;) {
            const int number = parents[static_cast<size_t>(list[i])] - 1;
            // The number is a place in the list as it now stands, not in the file. With three
            // series where the third names the first, the third is taken out; if the second then
            // names 3, its index 2 is no longer below the size 2, and it stays.
            if (parents[static_cast<size_t>(list[i])] == 0 || number >= static_cast<int>(list.size()) ||
                number == static_cast<int>(i))
                continue;
            // After an erase a number can reach a later series: with the third of four gone, 3
            // means the fourth. Children are added in walk order, so the later ones come first,
            // and the comparison below holds the reader to that order.
            children[static_cast<size_t>(list[static_cast<size_t>(number)])].push_back(list[i]);
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        }

        TLoadedChart loaded(r);
        // A series linked to a parent stays in the chart's own block as well, so this list has all
        // of them in file order and turns a pointer back into its original index.
        std::vector<const TChartRecord*> read;
        for (const auto& c : loaded.Chart.ChartRecord()->Children)
            if (c->Id == chartid::Series)
                read.push_back(c.get());
        const auto placeOf = [&read](const TChartRecord* s) {
            return static_cast<int>(std::find(read.begin(), read.end(), s) - read.begin());
        };
        std::vector<int> listed;
        std::vector<std::vector<int>> linked(static_cast<size_t>(count));
        for (const TChartSeriesRecord* s : loaded.Chart.Cache().SeriesRecords)
            listed.push_back(placeOf(s));
        // The walk covers the linked series too, since a series that is a child can have children
        // of its own. The cast is sound because read holds only records with the series id.
        for (const TChartRecord* s : read)
            for (const TChartSeriesRecord* child : static_cast<const TChartSeriesRecord*>(s)->ChildSeries)
                linked[static_cast<size_t>(placeOf(s))].push_back(placeOf(child));
        ASSERT_EQ(listed, list) << "round " << round;
        ASSERT_EQ(linked, children) << "round " << round;
    }
}

TEST(ChartRecords, LineFormatColourFlagAndIndexAgreeWhereTheBodyHoldsThem)
{
    const TChartReadContext none;
    // The flag byte is at offset 8 and the colour index at offsets 10 and 11. When the two
    // disagree, whichever says automatic wins and the other is brought into line with it.
    struct {
        TBytes Body;
        TBytes Expected;
    } cases[] = {
        // automatic bit set, colour index 5: the index becomes 77
        {{0, 0, 0, 0, 0, 0, 0, 0, 0x08, 0, 5, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0x08, 0, 77, 0}},
        // index 77, bit clear: the bit is set
        {{0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 77, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0x09, 0, 77, 0}},
        // 9 to 11 bytes: no colour index to rewrite, and none is written
        {{0, 0, 0, 0, 0, 0, 0, 0, 0x08}, {0, 0, 0, 0, 0, 0, 0, 0, 0x08}},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0x08, 0, 5}, {0, 0, 0, 0, 0, 0, 0, 0, 0x08, 0, 5}},
        {{1, 2}, {1, 2}},
    };
    for (const auto& c : cases) {
        auto record = CreateChartRecord(chartid::LineFormat, c.Body, none);
        EXPECT_EQ(record->Data, c.Expected);
    }
    // Two bytes end before the width and the colour index. The accessors then answer with 1.0 and
    // 0 instead of reading past the body.
    auto shortLine = CreateChartRecord(chartid::LineFormat, {1, 2}, none);
    const auto& line = dynamic_cast<const TChartLineFormatRecord&>(*shortLine);
    EXPECT_EQ(line.ColorIndex(), 0);
    EXPECT_EQ(line.Width(), 1.0);
}

TEST(ChartRecords, ChartFormatClearsReservedBytesAndKeepsVariedColours)
{
    // With all bits set on the way in, whatever is still set afterwards is what the record keeps:
    // bit 0 of byte 16, and bytes 18 and 19.
    TBytes body(20, 0xFF);
    auto record = CreateChartRecord(chartid::ChartFormat, body, {});
    TBytes expected(20, 0);
    expected[16] = 0x01;
    expected[18] = expected[19] = 0xFF;
    EXPECT_EQ(record->Data, expected);
    EXPECT_TRUE(dynamic_cast<const TChartChartFormatRecord&>(*record).VariedColors());
    // A short one keeps its length.
    EXPECT_EQ(CreateChartRecord(chartid::ChartFormat, TBytes(5, 7), {})->Data, TBytes(5, 0));
}

TEST(ChartRecords, AIHeaderOrFormulaCutShortCostsOnlyTheLink)
{
    // The context holds a pointer to this cache, so the cache is declared first and outlives both
    // the context and the records made with it.
    TFunctionCache functions;
    const TChartReadContext context{&functions, nullptr};
    // Cut short, a link costs only itself: the header reads as 0 past the
    // cut, a formula cut short is lost with a message.
    auto cut = CreateChartRecord(chartid::AI, {1, 2}, context);
    const auto& cutLink = dynamic_cast<const TChartAIRecord&>(*cut);
    EXPECT_EQ(cutLink.LinkId, 1);
    EXPECT_EQ(cutLink.ReferenceType, TChartAIRecord::RefFormula);
    EXPECT_EQ(cutLink.NumberFormat, 0);
    EXPECT_EQ(cutLink.Tokens->Count(), 0);
    // No token length is there to read, so it counts as 0: an empty formula and not a damaged one.
    // The body is not padded either and keeps its 2 bytes.
    EXPECT_TRUE(cutLink.FormulaError.empty());
    EXPECT_EQ(cut->Data.size(), 2u);
    // 20 token bytes announced, 3 there.
    auto shortFormula = CreateChartRecord(chartid::AI, {1, 2, 0, 0, 0, 0, 20, 0, 1, 2, 3}, context);
    EXPECT_EQ(dynamic_cast<const TChartAIRecord&>(*shortFormula).Tokens->Count(), 0);
    // Only the 8 characters of the prefix are compared, which leaves the wording of the message
    // free.
    EXPECT_EQ(ChartLinkText(dynamic_cast<const TChartAIRecord*>(shortFormula.get()), nullptr).substr(0, 8), u"#ERROR: ");
    // Flags and number format are two-byte fields at offsets 2 and 4, here 1 and 9, and the token
    // length 0 at offset 6 makes an empty formula.
    auto empty = CreateChartRecord(chartid::AI, {0, 1, 1, 0, 9, 0, 0, 0}, context);
    const auto& ai = dynamic_cast<const TChartAIRecord&>(*empty);
    EXPECT_EQ(ai.LinkId, 0);
    EXPECT_EQ(ai.ReferenceType, TChartAIRecord::RefText);
    EXPECT_EQ(ai.Flags, 1);
    EXPECT_EQ(ai.NumberFormat, 9);
    EXPECT_EQ(ai.Tokens->Count(), 0);
    // An unknown ptg loses the formula, not the chart.
    auto bad = CreateChartRecord(chartid::AI, {1, 2, 0, 0, 0, 0, 1, 0, 0xFF}, context);
    EXPECT_FALSE(dynamic_cast<const TChartAIRecord&>(*bad).FormulaError.empty());
    EXPECT_EQ(ChartLinkText(dynamic_cast<const TChartAIRecord*>(bad.get()), nullptr).substr(0, 8), u"#ERROR: ");
    // An operator without operands reads as tokens but makes no formula text.
    auto lone = CreateChartRecord(chartid::AI, {1, 2, 0, 0, 0, 0, 1, 0, 0x03}, context);
    EXPECT_EQ(ChartLinkText(dynamic_cast<const TChartAIRecord*>(lone.get()), nullptr).substr(0, 8), u"#ERROR: ");
}

// A link holding a reference this system does not read cannot follow a
// range edit: XlsErr 28 with the token id, the link left as it was.
TEST(ChartRecords, ALinkThatCannotFollowAnEditRaisesTheChartFormulaError)
{
    TChartAIRecord link(TChartAIRecord::LinkValues);
    link.ReferenceType = TChartAIRecord::RefFormula;
    TParsedTokenListBuilder tokens;
    // The token is built by hand with the id 0x18, which must turn up again in the error message.
    tokens.Add(MakeToken<TUnsupportedToken>(0, 0x18));
    link.Tokens = tokens.ToTokenList();
    TRangeEdit edit;
    edit.Kind = TRangeEdit::Move;
    edit.Range = TXlsCellRange::Create(0, 0, 1, 1);
    edit.DestRow = 5;
    // A plain try is used because the code and the message are both checked. If nothing is thrown,
    // the ADD_FAILURE keeps the test from passing silently.
    try {
        link.ArrangeRangeEdit(edit, TArrangeScope{});
        ADD_FAILURE() << "no error";
    } catch (const EZuraVezXlsAdapterException& e) {
        EXPECT_EQ(static_cast<int>(e.ErrorCode()), 28);
        EXPECT_NE(e.Message().find(u"0x18"), std::u16string::npos);
    }
    // The token is still there after the failed edit, so the error did not leave the link emptied.
    EXPECT_EQ(link.Tokens->Count(), 1);
}

TEST(ChartRecords, FieldAccessors)
{
    const TChartReadContext none;
    // The point index is 0xFFFF, read as a signed value: -1 and not 65535.
    auto whole = CreateChartRecord(chartid::DataFormat, {0xFF, 0xFF, 2, 0, 3, 0, 0, 0}, none);
    EXPECT_EQ(dynamic_cast<const TChartDataFormatRecord&>(*whole).PointIndex(), -1);
    EXPECT_EQ(dynamic_cast<const TChartDataFormatRecord&>(*whole).SeriesIndex(), 2);
    // The length at offset 14 reads as 0x1F1F, but the body ends right after it, so the separator
    // is empty.
    auto ext = CreateChartRecord(chartid::DataLabExtContents, TBytes(16, 0x1F), none);
    EXPECT_EQ(dynamic_cast<const TChartDataLabExtContentsRecord&>(*ext).Separator(), u"");
    // Up to the separator there are 17 bytes, with the flags at 12, the length at 14 and the
    // characters from 17 on; two characters make 19.
    TBytes withSeparator(19, 0);
    // 0x05 sets bits 0 and 2, which turns on series name and value and leaves the category name
    // off.
    withSeparator[12] = 0x05;
    withSeparator[14] = 2;
    withSeparator[17] = ';';
    withSeparator[18] = ' ';
    auto sep = CreateChartRecord(chartid::DataLabExtContents, withSeparator, none);
    const auto& labels = dynamic_cast<const TChartDataLabExtContentsRecord&>(*sep);
    EXPECT_EQ(labels.Separator(), u"; ");
    EXPECT_TRUE(labels.ShowSeriesName());
    EXPECT_TRUE(labels.ShowValue());
    EXPECT_FALSE(labels.ShowCategoryName());
    TBytes text(32, 0);
    text[0] = 4;
    // The bytes 88 13 are 0x1388 = 5000. Positions are held between 0 and 4000, so X() gives 4000
    // and the negative y gives 0.
    text[8] = 0x88;  // x = 5000
    text[9] = 0x13;
    text[12] = 0xFF;  // y negative
    text[13] = 0xFF;
    text[14] = 0xFF;
    text[15] = 0xFF;
    text[25] = 0x08;  // label flags bit 11
    auto t = CreateChartRecord(chartid::Text, text, none);
    const auto& label = dynamic_cast<const TChartTextRecord&>(*t);
    EXPECT_EQ(label.X(), 4000);
    EXPECT_EQ(label.Y(), 0);
    EXPECT_TRUE(label.ShowCategoryName());
    // The length 3 decides, not the size of the body: the fourth letter is left out.
    auto series = CreateChartRecord(chartid::SeriesText, {0, 0, 3, 0, 'A', 'b', 'c', 'd'}, none);
    EXPECT_EQ(dynamic_cast<const TChartSeriesTextRecord&>(*series).Text(), u"Abc");
    // 200 two-byte characters are announced and only 2 bytes follow, which make the one character
    // A.
    auto cut = CreateChartRecord(chartid::SeriesText, {0, 0, 200, 1, 'A', 0}, none);
    EXPECT_EQ(dynamic_cast<const TChartSeriesTextRecord&>(*cut).Text(), u"A");
}

TEST(ChartSummary, KindAndSeriesLinks)
{
    TRecords r;
    r.Add(chartid::Chart).Add(chartid::Begin);
    r.Add(chartid::Series, TBytes(12)).Add(chartid::Begin);
    r.Add(chartid::AI, {0, 1, 0, 0, 0, 0, 0, 0}).Add(chartid::SeriesText, {0, 0, 2, 0, 'N', 'o'});
    r.Add(chartid::AI, AreaLink(1)).Add(chartid::AI, {2, 0, 0, 0, 0, 0, 0, 0}).Add(chartid::End);
    r.Add(chartid::AxisParent, TBytes(18)).Add(chartid::Begin);
    // The 3D record shares the block with the bar and turns its kind into column3d. The second
    // chart format adds its own kind after a plus sign, in record order.
    r.Add(chartid::ChartFormat, TBytes(20)).Add(chartid::Begin).Add(chartid::Bar, {0, 0, 0, 0, 0, 0});
    r.Add(chartid::Chart3D, TBytes(14)).Add(chartid::End);
    r.Add(chartid::ChartFormat, TBytes(20)).Add(chartid::Begin).Add(chartid::Line, {0, 0}).Add(chartid::End);
    r.Add(chartid::End).Add(chartid::End);
    TLoadedChart loaded(r);
    TOneSheet sheet;
    const TChartSummary summary = SummarizeChart(loaded.Chart, &sheet);
    EXPECT_EQ(summary.Kind, u"column3d+line");
    ASSERT_EQ(summary.Series.size(), 1u);
    // A name from literal text comes out in quotes, which sets it apart from a reference such as
    // the values below; LiteralText() gives it without them.
    EXPECT_EQ(summary.Series[0].Name, u"\"No\"");
    // The literal is read into the link it follows.
    const TChartSeriesRecord& series = *loaded.Chart.Cache().SeriesRecords[0];
    EXPECT_EQ(series.FindChild(chartid::SeriesText), nullptr);
    ASSERT_NE(series.Link(TChartAIRecord::LinkName)->Literal(), nullptr);
    EXPECT_EQ(series.Link(TChartAIRecord::LinkName)->LiteralText(), u"No");
    EXPECT_EQ(summary.Series[0].Values, u"Sheet1!$B$2:$B$5");
    // The categories link is there but has no tokens, so its text is empty and not an error.
    EXPECT_EQ(summary.Series[0].Categories, u"");
}

} // namespace
