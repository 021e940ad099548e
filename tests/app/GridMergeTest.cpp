#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "app/CellGrid.h"

using zv::TCellGrid;
using zv::TGridMerge;

namespace {

bool Overlaps(const TGridMerge& a, const TGridMerge& b)
{
    return a.Col < b.Col + b.ColSpan && b.Col < a.Col + a.ColSpan && a.Row < b.Row + b.RowSpan &&
           b.Row < a.Row + a.RowSpan;
}

bool Same(const TGridMerge& a, const TGridMerge& b)
{
    return a.Col == b.Col && a.Row == b.Row && a.ColSpan == b.ColSpan && a.RowSpan == b.RowSpan;
}

// The grid's merge by its definition: a new block drops every block it
// overlaps and is kept unless it is one cell.
struct TPlainMerges {
    std::vector<TGridMerge> blocks;
    void Merge(const TGridMerge& m)
    {
        std::erase_if(blocks, [&m](const TGridMerge& b) { return Overlaps(b, m); });
        if (m.ColSpan > 1 || m.RowSpan > 1)
            blocks.push_back(m);
    }
    TGridMerge Span(int32_t col, int32_t row) const
    {
        for (const TGridMerge& b : blocks)
            if (Overlaps(b, TGridMerge{col, row, 1, 1}))
                return b;
        return TGridMerge{col, row, 1, 1};
    }
};

void ExpectSameBlocks(const TCellGrid& grid, const TPlainMerges& plain)
{
    const std::vector<TGridMerge>& got = grid.Merges();
    ASSERT_EQ(got.size(), plain.blocks.size());
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_TRUE(Same(got[i], plain.blocks[i])) << "block " << i;
    for (int32_t row = 0; row < grid.RowCount(); ++row)
        for (int32_t col = 0; col < grid.ColCount(); ++col)
            ASSERT_TRUE(Same(grid.CellSpan(col, row), plain.Span(col, row))) << col << "," << row;
}

} // namespace

// Random blocks of every shape, small and large, overlapping one another:
// the indexed merge keeps the same blocks in the same order as the plain one,
// and every cell finds the same block; cutting the grid cuts the blocks.
TEST(GridMerge, AgreesWithThePlainMergeOnRandomBlocks)
{
    std::mt19937 random(20);
    TCellGrid grid(48, 40);
    TPlainMerges plain;
    for (int i = 0; i < 3000; ++i) {
        const int32_t col = static_cast<int32_t>(random() % 48);
        const int32_t row = static_cast<int32_t>(random() % 40);
        // Mostly small blocks, now and then a tall, wide or large one.
        const int32_t shape = static_cast<int32_t>(random() % 16);
        const int32_t colSpan = 1 + static_cast<int32_t>(random() % (shape == 0 || shape == 2 ? 40 : 3));
        const int32_t rowSpan = 1 + static_cast<int32_t>(random() % (shape == 1 || shape == 2 ? 40 : 3));
        grid.MergeCells(col, row, colSpan, rowSpan);
        plain.Merge(TGridMerge{col, row, std::min(colSpan, 48 - col), std::min(rowSpan, 40 - row)});
        if (i % 500 == 499)
            ExpectSameBlocks(grid, plain);
    }
    ExpectSameBlocks(grid, plain);

    grid.SetColCount(30);
    grid.SetRowCount(25);
    std::erase_if(plain.blocks, [](const TGridMerge& b) { return b.Col >= 30 || b.Row >= 25; });
    for (TGridMerge& b : plain.blocks) {
        b.ColSpan = std::min(b.ColSpan, 30 - b.Col);
        b.RowSpan = std::min(b.RowSpan, 25 - b.Row);
    }
    ExpectSameBlocks(grid, plain);
    grid.Clear();
    EXPECT_TRUE(grid.Merges().empty());
    EXPECT_EQ(grid.CellSpan(3, 3).ColSpan, 1);
}

// A sheet of 100,000 merged ranges, besides one tall and one wide block: each
// merge looks at a few blocks near it, not at all the blocks before it.
TEST(GridMerge, ManyMergedRangesCostFewLooksEach)
{
    TCellGrid grid(16384, 1100);
    grid.MergeCells(0, 0, 1, 1100);    // a column of its own
    grid.MergeCells(1, 1050, 16000, 2);  // a wide band below the others
    int64_t merges = 2;
    for (int32_t row = 0; row < 1000; ++row)
        for (int32_t col = 1; col + 2 <= 201; col += 2, ++merges)
            grid.MergeCells(col, row, 2, 1);
    ASSERT_EQ(grid.Merges().size(), 100002u);
    EXPECT_LE(grid.MergeProbes(), 4 * merges);
    EXPECT_EQ(grid.CellSpan(200, 999).Col, 199);
    EXPECT_EQ(grid.CellSpan(0, 600).RowSpan, 1100);
    EXPECT_EQ(grid.CellSpan(9000, 1051).ColSpan, 16000);

    // A block over all of them replaces them in one merge.
    grid.MergeCells(0, 0, 300, 1100);
    ASSERT_EQ(grid.Merges().size(), 1u);
    EXPECT_EQ(grid.CellSpan(150, 500).ColSpan, 300);
}
