#include <gtest/gtest.h>

#include <random>

#include "core/SheetLimits.h"
#include "model/ColInfoList.h"
#include "model/ModelTestUtil.h"

namespace zv {
namespace {

using test::ExpectXlsErr;

struct ColRun {
    int32_t First, Last, Width, XF, Options;
};

bool operator==(const ColRun& a, const ColRun& b)
{
    return a.First == b.First && a.Last == b.Last && a.Width == b.Width && a.XF == b.XF && a.Options == b.Options;
}

void PrintTo(const ColRun& r, std::ostream* os)
{
    *os << "{" << r.First << ".." << r.Last << " w" << r.Width << " xf" << r.XF << " o0x" << std::hex << r.Options
        << std::dec << "}";
}

std::vector<ColRun> Runs(const TColInfoList& list)
{
    std::vector<ColRun> out;
    for (const TColInfo& r : list)
        out.push_back({r.First, r.Last, r.Width, r.XF, r.Options});
    return out;
}

TEST(ColInfoList, ColinfoRecordsBecomeRuns)
{
    TColInfoList list(nullptr, true);
    list.AddColInfoRecord(0, 255, 3000, 15, 0);  // a BIFF8 run to the sheet's end
    EXPECT_EQ(Runs(list), (std::vector<ColRun>{{0, MaxColumn() + 1, 3000, 15, 0}}));
    EXPECT_EQ(list.FindColumn(MaxColumn())->Width, 3000);

    TColInfoList ignored(nullptr, true);
    ignored.AddColInfoRecord(5, 4, 3000, 0, 0);   // last before first
    ignored.AddColInfoRecord(-1, 4, 3000, 0, 0);  // negative first
    EXPECT_EQ(ignored.Count(), 0);

    // Later records over earlier ones cut them; equal neighbours join.
    TColInfoList cut(nullptr, true);
    cut.AddColInfoRecord(0, 9, 1000, 0, 0);
    cut.AddColInfoRecord(3, 4, 2000, 0, 1);
    cut.AddColInfoRecord(10, 12, 1000, 0, 0);
    EXPECT_EQ(Runs(cut), (std::vector<ColRun>{{0, 2, 1000, 0, 0}, {3, 4, 2000, 0, 1}, {5, 12, 1000, 0, 0}}));
    EXPECT_EQ(cut.FindColumn(13), nullptr);
    EXPECT_EQ(cut.FindColumn(-1), nullptr);
}

TEST(ColInfoList, RunsStayConsistentUnderManyOverlappingRecords)
{
    // However a file piles its records, the list holds at most one run per
    // column and answers every column as the last record over it says.
    TColInfoList list(nullptr, true);
    std::vector<int32_t> widthOf(MaxColumn() + 2, -1);
    std::mt19937 rng(3);
    for (int i = 0; i < 20000; ++i) {
        // Last columns up to 254: past it a record reaches to the sheet end.
        int32_t first = rng() % 220, last = first + static_cast<int32_t>(rng() % 35);
        int32_t width = 100 * static_cast<int32_t>(rng() % 4);
        list.AddColInfoRecord(first, last, width, 0, 0);
        for (int32_t c = first; c <= last; ++c)
            widthOf[c] = width;
    }
    ASSERT_LE(list.Count(), MaxColumn() + 2);
    for (int32_t c = 0; c < 300; ++c) {
        const TColInfo* run = list.FindColumn(c);
        EXPECT_EQ(run ? run->Width : -1, widthOf[c]) << c;
    }
    int32_t prevLast = -1;
    const TColInfo* prev = nullptr;
    for (const TColInfo& r : list) {
        EXPECT_GT(r.First, prevLast);
        EXPECT_LE(r.First, r.Last);
        if (prev && prev->Last + 1 == r.First) {
            EXPECT_FALSE(prev->SameValues(r)) << "equal neighbours at " << r.First;
        }
        prevLast = r.Last;
        prev = &r;
    }
}

TEST(ColInfoList, DefaultColumnWidth)
{
    TColInfoList list(nullptr, true);
    EXPECT_EQ(list.GetDefColWidth(), 2340);  // 8 characters
    list.StandardWidth = 2500;
    EXPECT_TRUE(list.UsesStandardWidth());
    EXPECT_EQ(list.GetDefColWidth(), 2500);
    list.DefColChars = 10;
    EXPECT_EQ(list.GetDefColWidth(), 2925);
    list.DefColChars = 9;
    EXPECT_EQ(list.GetDefColWidth(), 2631);
    list.Clear();  // both not set
    EXPECT_EQ(list.GetDefColWidth(), 2340);

    TColInfoList other(nullptr, false);  // not a worksheet: no standard width
    other.StandardWidth = 2500;
    EXPECT_EQ(other.GetDefColWidth(), 2340);
    other.IsDialog = true;
    EXPECT_EQ(other.GetDefColWidth(), 256);
}

TEST(ColInfoList, SettingTheDefaultWidthMovesOrKeepsAutomaticRuns)
{
    TColInfoList standard(nullptr, true);
    standard.StandardWidth = 2500;
    standard.AddRun(TColInfo{0, 1, 2500, 0, 0});  // automatic
    standard.AddRun(TColInfo{2, 3, 4000, 0, TColInfo::OptCustomWidth});
    standard.SetDefColWidth(3000);
    EXPECT_EQ(standard.GetDefColWidth(), 3000);
    EXPECT_EQ(Runs(standard), (std::vector<ColRun>{{0, 1, 3000, 0, 0}, {2, 3, 4000, 0, 2}}));

    // Without a standard width in use automatic runs keep their width, now set.
    TColInfoList chars(nullptr, true);
    chars.DefColChars = 10;
    chars.AddRun(TColInfo{0, 1, 2925, 0, 0});
    chars.SetDefColWidth(3000);
    EXPECT_EQ(Runs(chars), (std::vector<ColRun>{{0, 1, 2925, 0, 2}}));
    EXPECT_EQ(chars.GetDefColWidth(), 3000);

    TColInfoList sheetless(nullptr, false);
    sheetless.SetDefColWidth(2925);
    EXPECT_EQ(sheetless.DefColChars, 10);
    EXPECT_EQ(sheetless.StandardWidth, -1);
    sheetless.SetDefColWidth(2340);
    EXPECT_EQ(sheetless.DefColChars, 8);
    sheetless.SetDefColWidth(2630);  // 2630 / 256 / 1.09 - 0.43 = 8.995
    EXPECT_EQ(sheetless.DefColChars, 9);
}

TEST(ColInfoList, ChangesOverRangesOfColumns)
{
    TColInfoList list(nullptr, true);
    list.SetColWidth(0, 3, 2340);  // the default width: no run for the gap
    EXPECT_EQ(list.Count(), 0);
    list.SetColHidden(2, 2, true);  // a gap becomes a hidden run of the default width
    EXPECT_EQ(Runs(list), (std::vector<ColRun>{{2, 2, 2340, 0, 3}}));
    list.SetColWidth(1, 3, 4000);
    EXPECT_EQ(Runs(list), (std::vector<ColRun>{{1, 1, 4000, 0, 2}, {2, 2, 4000, 0, 3}, {3, 3, 4000, 0, 2}}));
    list.SetColFormat(3, 5, -1);  // negative: existing runs take 0, gaps stay
    EXPECT_EQ(Runs(list), (std::vector<ColRun>{{1, 1, 4000, 0, 2}, {2, 2, 4000, 0, 3}, {3, 3, 4000, 0, 2}}));
    list.SetColFormat(3, 4, 7);
    EXPECT_EQ(Runs(list),
              (std::vector<ColRun>{{1, 1, 4000, 0, 2}, {2, 2, 4000, 0, 3}, {3, 3, 4000, 7, 2}, {4, 4, 2340, 7, 0}}));
    list.SetColOutlineLevel(0, 1, 0);  // level 0: no run for the gap
    list.SetColOutlineLevel(4, 5, 10); // only the low three bits: level 2
    EXPECT_EQ(list.GetColOptions(4), 0x200);
    EXPECT_EQ(list.GetColOptions(5), 0x200);
    EXPECT_EQ(list.GetColOptions(0), 0);
    list.SetColOptions(6, 0);
    EXPECT_FALSE(list.HasColInfo(6));
    list.SetColOptions(6, 0x1001);
    EXPECT_EQ(list.GetColOptions(6), 0x1001);

    // Showing a hidden run of width 0 gives it the default width, automatic.
    TColInfoList zero(nullptr, true);
    zero.AddRun(TColInfo{0, 0, 0, 0, 3});
    zero.SetColHidden(0, 1, false);  // column 1 has no run: nothing
    EXPECT_EQ(Runs(zero), (std::vector<ColRun>{{0, 0, 2340, 0, 0}}));
    EXPECT_EQ(zero.GetColXF(0), 0);
    int32_t xf = 42;
    EXPECT_FALSE(zero.GetColXF(5, xf));
    EXPECT_EQ(xf, 42);
}

TEST(ColInfoList, ExtentOfTheRuns)
{
    TColInfoList list(nullptr, true);
    EXPECT_EQ(list.LastFormattedColumn(), 0);
    EXPECT_EQ(list.LastColumnWithInfo(), -1);
    EXPECT_EQ(list.FirstUsedColumn(), 0);
    EXPECT_EQ(list.LastUsedColumn(), 0);
    list.AddRun(TColInfo{2, 3, 3000, 5, 0});
    EXPECT_EQ(list.LastFormattedColumn(), 4);
    EXPECT_EQ(list.LastColumnWithInfo(), 3);
    EXPECT_EQ(list.FirstUsedColumn(), 2);
    EXPECT_EQ(list.LastUsedColumn(), 4);
    // A last run to the sheet's end counts by the run before it.
    list.AddRun(TColInfo{6, MaxColumn() + 1, 3000, 9, 0});
    EXPECT_EQ(list.LastFormattedColumn(), 4);
    EXPECT_EQ(list.LastColumnWithInfo(), MaxColumn() + 1);
    EXPECT_EQ(list.FirstUsedColumn(), 0);  // columns 0-1 have XF 0, not the trailing 9
    EXPECT_EQ(list.LastUsedColumn(), 6);

    const std::vector<TColumnBlock> blocks = list.GetColumnBlocks(3, 7);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0], TColumnBlock::Create(4, 4, 3000, 0, 5));
    EXPECT_EQ(blocks[1], TColumnBlock::Create(7, 8, 3000, 0, 9));
}

TEST(ColInfoList, InsertingDeletingAndCopyingColumns)
{
    TColInfoList list(nullptr, true);
    list.AddRun(TColInfo{1, 3, 3000, 1, 0});
    list.AddRun(TColInfo{5, 5, 4000, 2, 0});
    list.KeepColsTogether(5, 5, 2, true);
    list.InsertColumns(2, 2);  // inside the first run: a gap opens in it
    EXPECT_EQ(Runs(list), (std::vector<ColRun>{{1, 1, 3000, 1, 0}, {4, 5, 3000, 1, 0}, {7, 7, 4000, 2, 0}}));
    EXPECT_EQ(list.GetKeepTogetherLevel(7), 2);
    list.DeleteColumns(0, 5);
    EXPECT_EQ(Runs(list), (std::vector<ColRun>{{0, 0, 3000, 1, 0}, {2, 2, 4000, 2, 0}}));
    list.CopyColumns(0, 2, 10, 2);
    EXPECT_EQ(Runs(list), (std::vector<ColRun>{
                              {0, 0, 3000, 1, 0}, {2, 2, 4000, 2, 0}, {10, 10, 3000, 1, 0},
                              {12, 12, 4000, 2, 0}, {13, 13, 3000, 1, 0}, {15, 15, 4000, 2, 0}}));
    list.MoveColumns(10, 15, 20);
    EXPECT_EQ(list.LastColumnWithInfo(), 25);
    EXPECT_FALSE(list.HasColInfo(10));

    // Runs to the sheet's end keep reaching it; bounded runs may not be pushed off.
    TColInfoList end(nullptr, true);
    end.AddRun(TColInfo{0, MaxColumn() + 1, 3000, 0, 0});
    end.InsertColumns(0, 3);
    EXPECT_EQ(Runs(end), (std::vector<ColRun>{{3, MaxColumn() + 1, 3000, 0, 0}}));
    TColInfoList full(nullptr, true);
    full.AddRun(TColInfo{MaxColumn() - 1, MaxColumn() - 1, 3000, 0, 0});
    ExpectXlsErr([&] { full.InsertColumns(0, 5); }, 50);
}

TEST(ColInfoList, CopiesFromAnotherSheetMapTheFormats)
{
    TColInfoList source(nullptr, true);
    source.AddRun(TColInfo{0, 1, 3000, 3, 2});
    source.AddRun(TColInfo{3, 3, 1000, 4, 0});
    TColInfoList dest(nullptr, true);
    dest.AddRun(TColInfo{10, 14, 500, 0, 0});
    dest.CopyColumnsFrom(source, 0, 3, 11, [](int32_t xf) { return xf * 10; });
    EXPECT_EQ(Runs(dest), (std::vector<ColRun>{
                              {10, 10, 500, 0, 0}, {11, 12, 3000, 30, 2}, {14, 14, 1000, 40, 0}}));
    ExpectXlsErr([&] { dest.CopyFrom(dest, nullptr); }, 0);
}

TEST(ColInfoList, KeepTogetherAndAutofitSettings)
{
    TColInfoList list(nullptr, true);
    EXPECT_FALSE(list.HasKeepTogether());
    list.KeepColsTogether(0, 4, 2, true);
    list.KeepColsTogether(3, 6, 1, false);  // existing columns keep the higher level; gaps get 1
    EXPECT_EQ(list.GetKeepTogetherLevel(3), 2);
    EXPECT_EQ(list.GetKeepTogetherLevel(6), 1);
    list.KeepColsTogether(8, 9, 0, false);
    EXPECT_EQ(list.GetKeepTogetherLevel(8), 0);
    EXPECT_TRUE(list.HasKeepTogether());

    EXPECT_EQ(list.GetAutofitMode(2), 1);
    TColAutofitInfo info;
    info.First = 2;
    info.Last = 3;
    info.Level = 1;
    info.Scale = 1.5;
    info.Mode = 6;
    list.AddAutofitInfo(info);
    EXPECT_EQ(list.GetAutofitMode(3), 6);
    EXPECT_DOUBLE_EQ(list.GetAutofitInfo(2)->Scale, 1.5);
    EXPECT_FALSE(list.HasAutofitInfo(4));
}

} // namespace
} // namespace zv
