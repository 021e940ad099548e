#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>

#include "core/SheetLimits.h"
#include "model/MergedCellIndex.h"
#include "model/MergedCellList.h"
#include "model/ModelTestUtil.h"

namespace zv {
namespace {

using test::ExpectIndexOutOfBounds;
using test::ExpectXlsErr;

// 0-based corners.
struct Rect {
    int32_t Top, Left, Bottom, Right;
};

void ExpectRect(const TCellRect& got, Rect want)
{
    EXPECT_EQ(got.Top, want.Top);
    EXPECT_EQ(got.Left, want.Left);
    EXPECT_EQ(got.Bottom, want.Bottom);
    EXPECT_EQ(got.Right, want.Right);
}

void Add(TMergedCellList& list, Rect r) { list.Add(std::make_unique<TMergedCell>(r.Top, r.Bottom, r.Left, r.Right)); }

std::vector<Rect> Contents(const TMergedCellList& list)
{
    std::vector<Rect> out;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TMergedCell& m = list.GetItem(i);
        out.push_back({m.FirstRow, m.FirstCol, m.LastRow, m.LastCol});
    }
    return out;
}

bool operator==(const Rect& a, const Rect& b)
{
    return a.Top == b.Top && a.Left == b.Left && a.Bottom == b.Bottom && a.Right == b.Right;
}

void PrintTo(const Rect& r, std::ostream* os) { *os << "{" << r.Top << "," << r.Left << "," << r.Bottom << "," << r.Right << "}"; }

TEST(MergedCellList, UnmergedCellsAnswerTheirOwnCell)
{
    TMergedCellList list;
    ExpectRect(list.CellMergedBounds(4, 7), {4, 7, 4, 7});
    Add(list, {1, 1, 3, 3});  // B2:D4
    ExpectRect(list.CellMergedBounds(0, 0), {0, 0, 0, 0});
    ExpectRect(list.CellMergedBounds(4, 2), {4, 2, 4, 2});
    ExpectRect(list.CellMergedBounds(2, 4), {2, 4, 2, 4});
    for (int32_t r = 1; r <= 3; ++r)
        for (int32_t c = 1; c <= 3; ++c)
            ExpectRect(list.CellMergedBounds(r, c), {1, 1, 3, 3});
}

TEST(MergedCellList, LookupsAgreeWithAScanOverManyDisjointRanges)
{
    // A grid of blocks of varied sizes, with gaps, across the midlines the
    // index cuts at; every cell of the area is checked against a plain scan.
    TMergedCellList list;
    std::mt19937 rng(7);
    std::vector<Rect> blocks;
    for (int32_t top = 0; top < 300; top += 6)
        for (int32_t left = 0; left < 60; left += 5) {
            if (rng() % 4 == 0)
                continue;
            Rect b{top, left, top + static_cast<int32_t>(rng() % 5), left + static_cast<int32_t>(rng() % 4)};
            if (b.Top == b.Bottom && b.Left == b.Right)
                b.Right++;
            blocks.push_back(b);
            Add(list, b);
        }
    for (int32_t r = 0; r < 310; ++r)
        for (int32_t c = 0; c < 66; ++c) {
            Rect want{r, c, r, c};
            for (const Rect& b : blocks)
                if (r >= b.Top && r <= b.Bottom && c >= b.Left && c <= b.Right)
                    want = b;
            ExpectRect(list.CellMergedBounds(r, c), want);
        }
}

// Ranges added one at a time between lookups (a copy from another book
// adds them so) are found at once; the ranges inside an area come in list
// order, those crossing its edge and removed ones left out.
TEST(MergedCellList, RangesAddedBetweenLookupsAreFound)
{
    TMergedCellList list;
    list.AddRange(40, 0, 40, 1);
    for (int32_t r = 0; r < 30; ++r) {
        ExpectRect(list.CellMergedBounds(r, 1), {r, 1, r, 1});
        list.AddRange(r, 1, r, 2);
        ExpectRect(list.CellMergedBounds(r, 2), {r, 1, r, 2});
    }
    list.AddRange(5, 5, 5, 5);  // one cell: no range
    EXPECT_EQ(list.Count(), 31);
    ExpectRect(list.CellMergedBounds(40, 1), {40, 0, 40, 1});
    list.AddRange(3, 0, 4, 3);  // over two of them
    list.UnmergeCells(4, 1, 4, 2);
    EXPECT_EQ(list.RangesInside(TCellRect{2, 0, 4, 2}),
              (std::vector<TXlsCellRange>{TXlsCellRange::Create(3, 2, 3, 3), TXlsCellRange::Create(4, 2, 4, 3)}));
    EXPECT_EQ(list.RangesInside(TCellRect{0, 0, 50, 5}).size(), 31u);
    EXPECT_TRUE(list.RangesInside(TCellRect{3, 2, 40, 2}).empty());
}

TEST(MergedCellList, OverlappingRangesAnswerOneThatHoldsTheCell)
{
    // A damaged file may repeat and overlap ranges: any answer must hold the cell.
    TMergedCellList list;
    std::mt19937 rng(11);
    std::vector<Rect> all;
    for (int i = 0; i < 400; ++i) {
        int32_t t = rng() % 100, l = rng() % 40;
        Rect r{t, l, t + static_cast<int32_t>(rng() % 30), l + static_cast<int32_t>(rng() % 10)};
        all.push_back(r);
        Add(list, r);
    }
    Add(list, {50, 50, 40, 60});  // reversed: holds no cell
    for (int32_t r = 0; r < 135; ++r)
        for (int32_t c = 0; c < 55; ++c) {
            bool any = false;
            for (const Rect& b : all)
                any |= r >= b.Top && r <= b.Bottom && c >= b.Left && c <= b.Right;
            TCellRect got = list.CellMergedBounds(r, c);
            if (!any) {
                ExpectRect(got, {r, c, r, c});
                continue;
            }
            EXPECT_TRUE(r >= got.Top && r <= got.Bottom && c >= got.Left && c <= got.Right) << r << "," << c;
            EXPECT_NE(std::find(all.begin(), all.end(), Rect{got.Top, got.Left, got.Bottom, got.Right}), all.end());
        }
}

TEST(MergedCellList, ThousandsOfRangesOverOneCellStayQuickToQuery)
{
    // Every range crosses the same rows: a scan per cell would take minutes.
    TMergedCellList list;
    const int32_t n = 60000;
    for (int32_t i = 0; i < n; ++i)
        Add(list, {i, i % 7, n + i, 8 + i % 5});
    for (int32_t r = 0; r < 2 * n; ++r) {
        const int32_t c = r % 14;
        TCellRect got = list.CellMergedBounds(r, c);
        ASSERT_TRUE(r >= got.Top && r <= got.Bottom && c >= got.Left && c <= got.Right);
    }
    // Column 13 lies right of every range.
    ExpectRect(list.CellMergedBounds(n, 13), {n, 13, n, 13});
    // Column 0 is held only by ranges with i % 7 == 0.
    TCellRect got = list.CellMergedBounds(n / 2, 0);
    EXPECT_EQ(got.Left, 0);
    EXPECT_EQ(got.Bottom - got.Top, n);
}

TEST(MergedCellList, LoadsTheRangesOfABinaryRecord)
{
    TMergedCellList list;
    list.LoadFromBiff8(test::Bytes().u16(2).u16(1).u16(3).u16(1).u16(3).u16(0).u16(0).u16(5).u16(6).v);
    EXPECT_EQ(Contents(list), (std::vector<Rect>{{1, 1, 3, 3}, {0, 5, 0, 6}}));
    list.LoadFromBiff8(test::Bytes().u16(0).v);
    EXPECT_EQ(list.Count(), 2);
    // A count beyond the body: the ranges read are kept, then the record error.
    ExpectXlsErr([&] { list.LoadFromBiff8(test::Bytes().u16(60000).u16(7).u16(8).u16(0).u16(1).u16(9).v); }, 14);
    EXPECT_EQ(list.Count(), 3);
    ExpectXlsErr([&] { list.LoadFromBiff8(test::Bytes().u8(1).v); }, 14);

    // Reversed ranges and columns past the sheet are dropped; overlaps stay.
    TMergedCellList hostile;
    hostile.LoadFromBiff8(test::Bytes()
                              .u16(5)
                              .u16(5).u16(2).u16(0).u16(1)        // rows reversed
                              .u16(0).u16(1).u16(3).u16(1)        // columns reversed
                              .u16(0).u16(1).u16(0).u16(60000)    // past the last column
                              .u16(0).u16(2).u16(0).u16(2)
                              .u16(1).u16(3).u16(1).u16(3)
                              .v);
    EXPECT_EQ(Contents(hostile), (std::vector<Rect>{{0, 0, 2, 2}, {1, 1, 3, 3}}));
}

TEST(MergedCellList, AddRangeDropsInvalidAndSingleCellRanges)
{
    struct Case {
        Rect r;
        bool added;
    };
    const Case cases[] = {
        {{2, 2, 2, 2}, false},                       // one cell
        {{5, 1, 4, 3}, false},                       // bottom above top
        {{1, 3, 2, 2}, false},                       // right left of left
        {{-1, 0, 2, 2}, false},                      // negative top
        {{0, -1, 2, 2}, false},                      // negative left
        {{0, 0, 2, MaxColumn() + 1}, false},         // beyond the last column
        {{0, 0, MaxRow() + 1, 2}, false},            // beyond the last row
        {{0, 0, MaxRow(), MaxColumn()}, true},       // the whole sheet
        {{3, 3, 3, 4}, true},
    };
    for (const Case& c : cases) {
        TMergedCellList list;
        list.AddRange(c.r.Top, c.r.Left, c.r.Bottom, c.r.Right);
        EXPECT_EQ(list.Count(), c.added ? 1 : 0) << c.r.Top << "," << c.r.Left << "," << c.r.Bottom << "," << c.r.Right;
    }
}

TEST(MergedCellList, MergeWithExpandSwallowsWhatItMeets)
{
    TMergedCellList list;
    Add(list, {0, 8, 0, 9});  // untouched
    Add(list, {2, 1, 3, 3});  // B3:D4
    list.MergeCells(1, 1, 2, 2, true);  // B2:C3
    EXPECT_EQ(Contents(list), (std::vector<Rect>{{0, 8, 0, 9}, {1, 1, 3, 3}}));

    // Growing meets further ranges: the merge is repeated until it is stable.
    TMergedCellList chain;
    Add(chain, {0, 2, 1, 3});   // C1:D2
    Add(chain, {1, 3, 6, 5});   // D2:F7
    Add(chain, {6, 0, 7, 1});   // A7:B8
    Add(chain, {20, 0, 21, 1}); // far away
    chain.MergeCells(0, 0, 0, 2, true);
    EXPECT_EQ(Contents(chain), (std::vector<Rect>{{20, 0, 21, 1}, {0, 0, 7, 5}}));
    ExpectRect(chain.CellMergedBounds(7, 0), {0, 0, 7, 5});
    ExpectRect(chain.CellMergedBounds(20, 1), {20, 0, 21, 1});
}

TEST(MergedCellList, MergesAddedOneByOneAreFoundBetweenQueries)
{
    // Merges that take nothing in join the index as they come; one that
    // swallows others has it built again. Queries between the merges must
    // find every range, whichever way it got in.
    TMergedCellList list;
    std::vector<Rect> want;
    auto check = [&] {
        EXPECT_EQ(Contents(list), want);
        for (const Rect& b : want) {
            ExpectRect(list.CellMergedBounds(b.Top, b.Left), {b.Top, b.Left, b.Bottom, b.Right});
            ExpectRect(list.CellMergedBounds(b.Bottom, b.Right), {b.Top, b.Left, b.Bottom, b.Right});
        }
    };
    for (int32_t i = 0; i < 70; ++i) {
        const Rect r{3 * i, i % 4, 3 * i + 1, i % 4 + 2};
        list.MergeCells(r.Top, r.Left, r.Bottom, r.Right, i % 2 == 0);
        want.push_back(r);
        ExpectRect(list.CellMergedBounds(r.Bottom, r.Left + 1), {r.Top, r.Left, r.Bottom, r.Right});
        ExpectRect(list.CellMergedBounds(r.Bottom + 1, r.Left), {r.Bottom + 1, r.Left, r.Bottom + 1, r.Left});
        if (i % 9 == 8)
            check();
    }
    // Ranges 10 (rows 30-31) and 11 (rows 33-34) are taken in.
    list.MergeCells(31, 0, 34, 5, true);
    want.erase(want.begin() + 10, want.begin() + 12);
    want.push_back({30, 0, 34, 5});
    check();
    list.MergeCells(200, 10, 201, 10, true);
    want.push_back({200, 10, 201, 10});
    check();
    list.UnmergeAllInRange(0, 0, false, 5, 10);
    want.erase(want.begin(), want.begin() + 2);
    check();
}

TEST(MergedCellList, MergeWithoutExpandKeepsOverlaps)
{
    TMergedCellList list;
    Add(list, {2, 1, 3, 3});
    list.MergeCells(1, 1, 2, 2, false);
    EXPECT_EQ(Contents(list), (std::vector<Rect>{{2, 1, 3, 3}, {1, 1, 2, 2}}));
    EXPECT_EQ(list.GetItem(1).Index, 1);
}

TEST(MergedCellList, UnmergeByBoundsAndByArea)
{
    TMergedCellList list;
    Add(list, {0, 0, 1, 1});
    Add(list, {4, 4, 6, 6});
    Add(list, {0, 0, 1, 1});
    Add(list, {10, 0, 12, 3});
    list.UnmergeCells(0, 0, 1, 2);  // no range has these bounds
    EXPECT_EQ(list.Count(), 4);
    list.UnmergeCells(0, 0, 1, 1);  // both copies go
    EXPECT_EQ(Contents(list), (std::vector<Rect>{{4, 4, 6, 6}, {10, 0, 12, 3}}));

    TMergedCellList area;
    Add(area, {0, 0, 1, 1});
    Add(area, {1, 1, 5, 5});
    Add(area, {8, 8, 9, 9});
    area.UnmergeAllInRange(0, 0, true, 3, 3);  // only ranges entirely inside
    EXPECT_EQ(Contents(area), (std::vector<Rect>{{1, 1, 5, 5}, {8, 8, 9, 9}}));
    area.UnmergeAllInRange(0, 0, false, 3, 3);  // every range it meets
    EXPECT_EQ(Contents(area), (std::vector<Rect>{{8, 8, 9, 9}}));
    ExpectRect(area.CellMergedBounds(2, 2), {2, 2, 2, 2});
}

TEST(MergedCellList, EditsInAnyMixKeepTheOrderAndAnswersOfAPlainList)
{
    // Unmerged and swallowed ranges leave gaps that the index skips until
    // the list closes them: queries, merges (some overlapping, as a loader
    // adds them) and unmerges mixed at random must answer as a plain list
    // does, and keep its order.
    std::mt19937 rng(23);
    auto pick = [&](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
    auto meets = [](const Rect& a, const Rect& b) {
        return a.Top <= b.Bottom && a.Bottom >= b.Top && a.Left <= b.Right && a.Right >= b.Left;
    };
    TMergedCellList list;
    std::vector<Rect> want;
    for (int32_t step = 0; step < 3000; ++step) {
        const int32_t op = pick(11);
        if (op == 10) {
            const int32_t t = pick(60), l = pick(20);
            const Rect r{t, l, t + pick(4), l + 1 + pick(3)};
            list.MergeCells(r.Top, r.Left, r.Bottom, r.Right, false);
            want.push_back(r);
        } else if (op < 4 || want.empty()) {
            const int32_t t = pick(60), l = pick(20);
            Rect r{t, l, t + pick(3), l + 1 + pick(2)};
            list.MergeCells(r.Top, r.Left, r.Bottom, r.Right, true);
            for (bool grown = true; grown;) {
                grown = false;
                for (const Rect& m : want)
                    if (meets(m, r)) {
                        const Rect g{std::min(r.Top, m.Top), std::min(r.Left, m.Left), std::max(r.Bottom, m.Bottom),
                                     std::max(r.Right, m.Right)};
                        grown |= !(g == r);
                        r = g;
                    }
            }
            std::erase_if(want, [&](const Rect& m) { return meets(m, r); });
            want.push_back(r);
        } else if (op < 7) {
            const Rect r = want[static_cast<size_t>(pick(static_cast<int32_t>(want.size())))];
            list.UnmergeCells(r.Top, r.Left, r.Bottom, r.Right);
            std::erase(want, r);
        } else if (op == 7) {
            const int32_t t = pick(60), l = pick(20);
            const Rect area{t, l, t + pick(6), l + pick(6)};
            const bool inside = pick(2) == 0;
            list.UnmergeAllInRange(area.Top, area.Left, inside, area.Bottom, area.Right);
            std::erase_if(want, [&](const Rect& m) {
                return inside ? m.Top >= area.Top && m.Bottom <= area.Bottom && m.Left >= area.Left &&
                                    m.Right <= area.Right
                              : meets(m, area);
            });
        } else {
            for (int32_t k = 0; k < 20; ++k) {
                const int32_t row = pick(70), col = pick(26);
                std::vector<Rect> holding;
                for (const Rect& m : want)
                    if (meets(m, Rect{row, col, row, col}))
                        holding.push_back(m);
                const TCellRect got = list.CellMergedBounds(row, col);
                const Rect answer{got.Top, got.Left, got.Bottom, got.Right};
                if (holding.empty()) {
                    ASSERT_EQ(answer, (Rect{row, col, row, col})) << step;
                } else {  // overlapping ranges: any one that holds the cell
                    ASSERT_NE(std::find(holding.begin(), holding.end(), answer), holding.end()) << step;
                }
            }
        }
        ASSERT_EQ(list.Count(), static_cast<int32_t>(want.size())) << step;
        if (step % 97 == 0) {
            ASSERT_EQ(Contents(list), want) << step;
        }
    }
    EXPECT_EQ(Contents(list), want);
}

TEST(MergedCellList, NextMergedRangeWalksTheListThenAnswersNull)
{
    TMergedCellList list;
    Add(list, {1, 1, 3, 3});
    Add(list, {0, 5, 0, 6});
    int32_t pos = 0;
    EXPECT_EQ(list.NextMergedRange(pos), TXlsCellRange::Create(2, 2, 4, 4));
    EXPECT_EQ(list.NextMergedRange(pos), TXlsCellRange::Create(1, 6, 1, 7));
    EXPECT_EQ(pos, 2);
    TXlsCellRange end = list.NextMergedRange(pos);
    EXPECT_TRUE(end.IsNull());
    EXPECT_EQ(end.Left, -1);
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(list.GetMergedRange(0), TXlsCellRange::Create(2, 2, 4, 4));
    ExpectIndexOutOfBounds([&] { list.GetMergedRange(2); });
    ExpectIndexOutOfBounds([&] { list.GetMergedRange(-1); });
}

TEST(MergedCellList, CopiesAndClears)
{
    TMergedCellList a, b;
    Add(a, {1, 1, 2, 2});
    b.CopyFrom(a);
    b.CopyFrom(a);
    EXPECT_EQ(b.Count(), 2);
    ExpectXlsErr([&] { b.CopyFrom(b); }, 0);
    b.Clear();
    EXPECT_TRUE(b.IsEmpty());
    ExpectRect(b.CellMergedBounds(1, 1), {1, 1, 1, 1});
    ExpectRect(a.CellMergedBounds(2, 2), {1, 1, 2, 2});
}

TEST(MergedCellList, MergeRangeCopiesClippedMergesToTheDestination)
{
    TMergedCellList src;
    Add(src, {0, 0, 1, 1});  // inside the source area
    Add(src, {3, 2, 6, 2});  // cut by the area's bottom (rows 3-4 stay)
    Add(src, {4, 5, 5, 5});  // cut to one cell (row 4, column 5): dropped
    TMergedCellList dest;
    dest.MergeRange(src, TCellRect{0, 0, 4, 5}, 10, 20);
    EXPECT_EQ(Contents(dest), (std::vector<Rect>{{10, 20, 11, 21}, {13, 22, 14, 22}}));

    // Onto itself: the copies join the list.
    src.MergeRange(src, TCellRect{0, 0, 1, 1}, 30, 0);
    EXPECT_EQ(src.Count(), 4);
    ExpectRect(src.CellMergedBounds(31, 1), {30, 0, 31, 1});
}

TEST(MergedCellList, InsertedAndDeletedRowsMoveGrowAndShrinkRanges)
{
    TMergedCellList list;
    Add(list, {5, 0, 6, 1});    // below the insertion: moves
    Add(list, {1, 0, 3, 1});    // across it: grows
    Add(list, {0, 0, 0, 1});    // above: stays
    Add(list, {5, 10, 6, 11});  // outside the band of columns: stays
    list.ArrangeInsertRange(TCellRect{2, 0, 2, 5}, 2, 0);  // 2 x 1 row at row 2, columns 0-5
    EXPECT_EQ(Contents(list), (std::vector<Rect>{{7, 0, 8, 1}, {1, 0, 5, 1}, {0, 0, 0, 1}, {5, 10, 6, 11}}));

    list.ArrangeDeleteRange(TCellRect{2, 0, 4, 5}, 1, 0);  // rows 2-4 go
    EXPECT_EQ(Contents(list), (std::vector<Rect>{{4, 0, 5, 1}, {1, 0, 2, 1}, {0, 0, 0, 1}, {5, 10, 6, 11}}));

    // A range left with one cell, or deleted entirely, goes; a range that
    // meets the band only in part moves as a whole.
    list.ArrangeDeleteRange(TCellRect{4, 0, 4, 5}, 1, 0);
    EXPECT_EQ(Contents(list), (std::vector<Rect>{{4, 0, 4, 1}, {1, 0, 2, 1}, {0, 0, 0, 1}, {5, 10, 6, 11}}));
    list.ArrangeDeleteRange(TCellRect{0, 1, 5, 1}, 0, 1);  // column 1 in rows 0-5
    EXPECT_EQ(Contents(list), (std::vector<Rect>{{1, 0, 2, 0}, {5, 9, 6, 10}}));
    list.ArrangeDeleteRange(TCellRect{1, 0, 2, 5}, 1, 0);
    EXPECT_EQ(Contents(list), (std::vector<Rect>{{5, 9, 6, 10}}));
    ExpectRect(list.CellMergedBounds(6, 10), {5, 9, 6, 10});
}

TEST(MergedCellList, InsertedColumnsPushRangesOffTheSheet)
{
    TMergedCellList list;
    Add(list, {0, MaxColumn() - 1, 1, MaxColumn()});
    Add(list, {3, MaxColumn() - 3, 3, MaxColumn() - 1});
    list.ArrangeInsertRange(TCellRect{0, 0, 5, 0}, 0, 2);  // two columns at A in rows 0-5
    EXPECT_EQ(Contents(list), (std::vector<Rect>{{3, MaxColumn() - 1, 3, MaxColumn()}}));
}

// An edit looks only at the ranges it may reach; ranges as a damaged file
// has them (one cell, reversed, past the sheet's end) go, stay or are cut
// at any edit as before.
TEST(MergedCellList, EditsFarAwayLeaveRangesAsTheyAreAndMendOddOnes)
{
    TMergedCellList list;
    for (int32_t i = 0; i < 40; ++i)
        Add(list, {2 * i, 0, 2 * i, 1});
    list.UnmergeCells(10, 0, 10, 1);  // an empty slot inside the list
    std::vector<Rect> want = Contents(list);
    list.ArrangeInsertRange(TCellRect{500, 0, 500, 3}, 1, 0);  // below them all
    list.ArrangeInsertRange(TCellRect{0, 5, 100, 5}, 0, 1);    // right of them all
    EXPECT_EQ(Contents(list), want);
    EXPECT_EQ(list.LastLineInBand(TCellRect{0, 0, 0, 1}, true), 78);
    EXPECT_EQ(list.LastLineInBand(TCellRect{70, 0, 0, 0}, true), -1);  // columns 0-1 not inside the band
    EXPECT_EQ(list.LastLineInBand(TCellRect{3, 1, 9, 1}, false), 1);

    list.ArrangeInsertRange(TCellRect{60, 0, 60, 3}, 1, 0);  // the ranges from row 60 on move
    for (Rect& r : want)
        if (r.Top >= 60)
            ++r.Top, ++r.Bottom;
    EXPECT_EQ(Contents(list), want);

    Add(list, {200, 3, 200, 3});                       // one cell
    Add(list, {300, 5, 299, 4});                       // reversed
    Add(list, {MaxRow() - 1, 7, MaxRow() + 5, 8});     // past the last row
    list.ArrangeInsertRange(TCellRect{900, 0, 900, 3}, 1, 0);
    want.push_back({300, 5, 299, 4});
    want.push_back({MaxRow() - 1, 7, MaxRow(), 8});
    EXPECT_EQ(Contents(list), want);
}

TEST(MergedCellList, InsertAndCopyRangeCopiesMergesIntoEachCopy)
{
    TMergedCellList list;
    Add(list, {2, 0, 3, 1});  // A3:B4 in the source rows 2-3
    // Two copies of rows 2-3 inserted as whole rows at row 2: the source moves
    // to rows 6-7 and each copy carries its merge.
    list.InsertAndCopyRange(TCellRect{2, 0, 3, MaxColumn()}, 2, 0, 2, 0, 2, 0);
    EXPECT_EQ(Contents(list), (std::vector<Rect>{{6, 0, 7, 1}, {2, 0, 3, 1}, {4, 0, 5, 1}}));

    TMergedCellList noCopy;
    Add(noCopy, {2, 0, 3, 1});
    noCopy.InsertAndCopyRange(TCellRect{2, 0, 3, MaxColumn()}, 2, 0, 2, 2, 1, 0);  // copy mode 2: no merges
    EXPECT_EQ(Contents(noCopy), (std::vector<Rect>{{4, 0, 5, 1}}));
}

TEST(MergedCellList, DimensionsAndSizes)
{
    TMergedCellList list;
    EXPECT_EQ(list.TotalSize(), 0);
    Add(list, {3, 2, 9, 4});
    int32_t firstRow = 5, lastRow = 6, firstCol = 3, lastCol = 4;
    list.ExtendDimensions(firstRow, lastRow, firstCol, lastCol);
    EXPECT_EQ(firstRow, 3);
    EXPECT_EQ(lastRow, 9);
    EXPECT_EQ(firstCol, 2);
    EXPECT_EQ(lastCol, 5);

    list.Clear();
    for (int32_t i = 0; i < 514; ++i)
        Add(list, {2 * i, 0, 2 * i + 1, 0});
    // Two records of 513 and 1 ranges: header, count and 8 bytes per range.
    EXPECT_EQ(list.TotalSize(), 2 * (4 + 2) + 514 * 8);
    EXPECT_EQ(list.CountRangeRecords(TCellRect{0, 0, 9, 0}), 1);
    EXPECT_EQ(list.TotalRangeSize(TCellRect{0, 0, 9, 0}), 6 + 5 * 8);
    EXPECT_EQ(list.CountRangeRecords(TCellRect{0, 0, MaxRow(), 0}), 2);
}

// Ranges down two columns, some built at once and some inserted after:
// every visit answers as a scan of the ranges does, and a band of columns
// across all the rows beside them (what lies off the sheet, which every
// range edit asks about) looks at a few nodes, not one per range.
TEST(MergedCellIndex, VisitsAnswerAsAScanAndPassBandsBesideTheRangesBy)
{
    std::vector<TMergedCellIndex::TItem> items;
    for (int32_t i = 0; i < 3000; ++i)
        items.push_back({2 * i + 1, 1, 2 * i + 1, 1 + i % 3, i});
    TMergedCellIndex index;
    index.Build(items);
    for (int32_t i = 0; i < 500; ++i) {
        items.push_back({2 * i, 6, 2 * i + 2, 7, 3000 + i});
        index.Insert(items.back());
    }
    const struct {
        int32_t Top, Left, Bottom, Right;
        bool Few;  // a few nodes looked at
    } queries[] = {
        {INT32_MIN, INT32_MIN, INT32_MAX, -1, true},
        {INT32_MIN, MaxColumn() + 1, INT32_MAX, INT32_MAX, true},
        {INT32_MIN, INT32_MIN, -1, INT32_MAX, true},
        {MaxRow() + 1, INT32_MIN, INT32_MAX, INT32_MAX, true},
        {INT32_MIN, 8, INT32_MAX, 20, true},
        {100, 2, 140, 6, false},
        {0, 0, 7000, 0, false},
        {0, 3, 2000, 3, false},
        {5, 1, 5, 1, false},
        {0, 0, MaxRow(), MaxColumn(), false},
    };
    for (const auto& q : queries) {
        SCOPED_TRACE(::testing::Message() << q.Top << "," << q.Left << ":" << q.Bottom << "," << q.Right);
        std::vector<int32_t> meeting, inside, wantMeeting, wantInside;
        for (const TMergedCellIndex::TItem& it : items) {
            if (it.Top <= q.Bottom && it.Bottom >= q.Top && it.Left <= q.Right && it.Right >= q.Left)
                wantMeeting.push_back(it.Index);
            if (it.Top >= q.Top && it.Bottom <= q.Bottom && it.Left >= q.Left && it.Right <= q.Right)
                wantInside.push_back(it.Index);
        }
        const uint64_t before = index.NodesLooked();
        index.VisitIntersecting(q.Top, q.Left, q.Bottom, q.Right, [&meeting](int32_t i) { meeting.push_back(i); });
        index.VisitInside(q.Top, q.Left, q.Bottom, q.Right, [&inside](int32_t i) { inside.push_back(i); });
        const uint64_t looked = index.NodesLooked() - before;
        std::sort(meeting.begin(), meeting.end());
        std::sort(inside.begin(), inside.end());
        EXPECT_EQ(meeting, wantMeeting);
        EXPECT_EQ(inside, wantInside);
        if (q.Few) {
            EXPECT_LT(looked, 100u);
        }
    }
}

} // namespace
} // namespace zv
