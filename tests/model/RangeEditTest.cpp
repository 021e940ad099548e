/*
 * Edits small sheets in memory by inserting copies of ranges and by deleting, moving and clearing
 * them, then checks where each cell went. Fill gives a cell a number that names its starting
 * place, and Grid reads the sheet back as a map, so comparing maps shows both the new position and
 * the origin. TReferenceRecord plays the part of a formula and adds up the offsets it is told
 * about. Rows and columns count from 0, and a range is given as top, left, bottom, right.
 */
#include "model/CellList.h"
#include "model/RkNumber.h"
#include "model/SheetLimits.h"
#include "ModelTestUtil.h"

#include <map>

#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;

namespace {

using TGrid = std::map<std::pair<int, int>, int>;

// A sheet whose cells hold their own origin: row * 100 + column.
void Fill(TCellList& cells, const std::vector<std::pair<int, int>>& at)
{
    // Cell (1, 3) holds 103. Origins stay distinct while columns are below 100; the 300-column
    // test goes beyond that but uses row 0 alone.
    for (auto [row, col] : at) {
        uint32_t rk;
        EncodeRk(row * 100 + col, rk);
        cells.AddCell(TCell::CreateCompact(col, 0, rk), row);
    }
}

// Rows without a list are passed over and formats are not recorded, so tests that care about
// heights, formats or blanks check them separately.
TGrid Grid(const TCellList& cells)
{
    TGrid g;
    for (int32_t r = 0; r < cells.Count(); ++r)
        if (const TCellAndRowRecordList* row = cells.GetRowList(r))
            for (const TCell& c : *row)
                g[{r, c.GetCol()}] = static_cast<int>(c.GetNumericValue().Value);
    return g;
}

// A record that refers to cells and remembers how it was moved.
class TReferenceRecord final : public TCellRecord {
public:
    // The copy takes over the offsets gathered so far, so a later ArrangeCopy adds to them.
    TRecordPtr<TBaseRecord> Clone() const override
    {
        auto r = MakeRecord<TReferenceRecord>();
        r->rows = rows;
        r->cols = cols;
        return r;
    }
    int32_t GetId() const override { return 0x0006; }
    bool NeedsArrangeOnCopy() const override { return true; }
    // This kind is what the test of the long row expects FormulaCount to count.
    int32_t RecordKind() const override { return RecordKindFormula; }
    TNumericValue GetNumericValue() const override { return {1, 255, -1}; }
    // Adds instead of assigning, so a record arranged twice would show a doubled offset.
    void ArrangeCopy(int32_t rowOffset, int32_t colOffset) override
    {
        rows += rowOffset;
        cols += colOffset;
    }
    int rows = 0;
    int cols = 0;
};

// A range from column 0 to this one covers whole rows, and then the ROW records move with the
// cells; a narrower range leaves them in place.
constexpr int kLastCol = 16383;

} // namespace

TEST(RangeEdit, InsertCopiesOfWholeRows)
{
    TCellList cells;
    Fill(cells, {{0, 0}, {1, 0}, {1, 3}, {2, 1}, {3, 2}});
    cells.AddRow(1, TRowRecord::CreateWithHeight(400));
    // Two copies of two rows go in at row 1. The copies and the source fill rows 1 to 6 in three
    // equal pairs, and old row 3 lands on 3 + 2 * 2 = 7.
    cells.InsertAndCopyRange(TCellRect{1, 0, 2, kLastCol}, 1, 0, 2, 0, 0, nullptr);
    TGrid expected = {{{0, 0}, 0},   {{1, 0}, 100}, {{1, 3}, 103}, {{2, 1}, 201}, {{3, 0}, 100}, {{3, 3}, 103},
                      {{4, 1}, 201}, {{5, 0}, 100}, {{5, 3}, 103}, {{6, 1}, 201}, {{7, 2}, 302}};
    EXPECT_EQ(Grid(cells), expected);
    // The ROW record travels with whole rows; rows with cells all get one.
    EXPECT_EQ(cells.GetRowHeight(1, false), 400);
    EXPECT_EQ(cells.GetRowHeight(3, false), 400);
    EXPECT_EQ(cells.GetRowHeight(5, false), 400);
    EXPECT_EQ(cells.GetRowHeight(7, false), 255);
}

TEST(RangeEdit, InsertCopiesOfABandMovesOnlyTheBand)
{
    TCellList cells;
    Fill(cells, {{0, 1}, {1, 0}, {1, 1}, {1, 2}, {2, 1}, {2, 5}});
    cells.AddRow(2, TRowRecord::CreateWithHeight(500));
    // One copy of B2:C2 inserted at B2: B and C cells from row 2 move down by one.
    cells.InsertAndCopyRange(TCellRect{1, 1, 1, 2}, 1, 1, 1, 0, 0, nullptr);
    // 201 lies in the band and moves to row 3, while 205 in column 5 of the same row is outside it
    // and stays.
    TGrid expected = {{{0, 1}, 1},   {{1, 0}, 100}, {{1, 1}, 101}, {{1, 2}, 102},
                      {{2, 1}, 101}, {{2, 2}, 102}, {{2, 5}, 205}, {{3, 1}, 201}};
    EXPECT_EQ(Grid(cells), expected);
    EXPECT_EQ(cells.GetRowHeight(2, false), 500);  // ROW records stay with their rows
}

TEST(RangeEdit, InsertCopiesOfColumns)
{
    TCellList cells;
    Fill(cells, {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {5, 1}});
    // Two copies of B1:B2 inserted at B: rows 0-1 shift right by two.
    cells.InsertAndCopyRange(TCellRect{0, 1, 1, 1}, 0, 1, 0, 2, 0, nullptr);
    // Columns 1 to 3 now hold the copies and the source, and the 2 moves from column 2 to 4. Row 5
    // is below the range and does not shift.
    TGrid expected = {{{0, 0}, 0},   {{0, 1}, 1},   {{0, 2}, 1},   {{0, 3}, 1}, {{0, 4}, 2},
                      {{1, 1}, 101}, {{1, 2}, 101}, {{1, 3}, 101}, {{5, 1}, 501}};
    EXPECT_EQ(Grid(cells), expected);
}

TEST(RangeEdit, CopyModesAndAdaptedReferences)
{
    TCellList cells;
    Fill(cells, {{0, 0}});
    cells.AddCell(TCell::Create(1, 4, MakeRecord<TReferenceRecord>()), 0);
    // The range starts at (0, 0) and goes to (3, 5), so the reference from column 1 lands in
    // column 6 with offsets 3 and 5, and it brings its format 4 along.
    cells.InsertAndCopyRange(TCellRect{0, 0, 0, 1}, 3, 5, 1, 0, CopyModeReferencesOnly, nullptr);
    EXPECT_EQ(cells.RowCellCount(3), 1);  // the plain number was not copied
    auto* copy = dynamic_cast<TReferenceRecord*>(cells.GetCell(3, 6).GetRecord());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->rows, 3);
    EXPECT_EQ(copy->cols, 5);
    EXPECT_EQ(cells.GetXF(3, 6), 4);

    // In this mode the number leaves a blank cell behind in the copy, while the reference is still
    // copied as a record.
    cells.InsertAndCopyRange(TCellRect{0, 0, 0, 1}, 6, 0, 1, 0, CopyModeBlanksForValues, nullptr);
    EXPECT_TRUE(cells.GetCell(6, 0).IsBlank());
    EXPECT_NE(dynamic_cast<TReferenceRecord*>(cells.GetCell(6, 1).GetRecord()), nullptr);
}

TEST(RangeEdit, DeleteRowsColumnsAndBands)
{
    {
        TCellList cells;
        Fill(cells, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 4}});
        // The count repeats the height of the range: one row taken twice removes rows 1 and 2, and
        // row 3 becomes row 1.
        cells.DeleteRange(TCellRect{1, 0, 1, kLastCol}, 2, nullptr, 0);
        EXPECT_EQ(Grid(cells), (TGrid{{{0, 0}, 0}, {{1, 0}, 300}, {{1, 4}, 304}}));
        EXPECT_TRUE(cells.HasRowRecord(1));
    }
    {
        TCellList cells;
        Fill(cells, {{0, 1}, {1, 1}, {1, 3}, {2, 1}, {3, 1}, {3, 3}});
        // Rows 1-2 of column B go: the rest of column B moves up, D stays.
        cells.DeleteRange(TCellRect{1, 1, 2, 1}, 1, nullptr, 0);
        // 301 moves up two rows to row 1, while 103 and 303 in column 3 keep their rows.
        EXPECT_EQ(Grid(cells), (TGrid{{{0, 1}, 1}, {{1, 1}, 301}, {{1, 3}, 103}, {{3, 3}, 303}}));
    }
    {
        TCellList cells;
        Fill(cells, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 2}, {4, 2}});
        // Columns B:C of rows 0-1 go; what lies right of them moves left.
        cells.DeleteRange(TCellRect{0, 1, 1, 2}, 0, nullptr, 1);
        // The 3 moves from column 3 to 1, row 1 loses its single cell, and row 4 is outside the
        // range.
        EXPECT_EQ(Grid(cells), (TGrid{{{0, 0}, 0}, {{0, 1}, 3}, {{4, 2}, 402}}));
    }
}

// Columns deleted from a long row in one pass: what stays keeps its order
// and moves left, and the row's count of formula cells loses the deleted
// ones (the freed records under the sanitizers).
TEST(RangeEdit, DeletingManyColumnsOfALongRow)
{
    TCellList cells;
    for (int col = 0; col < 300; ++col) {
        if (col % 3 == 0)
            cells.AddCell(TCell::Create(col, 0, MakeRecord<TReferenceRecord>()), 0);
        else
            Fill(cells, {{0, col}});
    }
    // Columns 0, 3, .., 297 hold formulas.
    ASSERT_EQ(cells.GetRowList(0)->FormulaCount(), 100);
    // Columns 10..209 go: 200 columns, 66 of them formulas (12, 15, .., 207).
    cells.DeleteRange(TCellRect{0, 10, 0, 209}, 0, nullptr, 1);
    const TCellAndRowRecordList& row = *cells.GetRowList(0);
    ASSERT_EQ(row.Count(), 100);
    EXPECT_EQ(row.FormulaCount(), 100 - 66);
    for (int32_t i = 0; i < row.Count(); ++i) {
        // Past the first ten cells, what is now in column i came from i + 200: column 10 holds the
        // formula of column 210.
        const int origin = i < 10 ? i : i + 200;
        EXPECT_EQ(row.GetCell(i).GetCol(), i);
        if (origin % 3 == 0)
            EXPECT_NE(dynamic_cast<TReferenceRecord*>(row.GetCell(i).GetRecord()), nullptr) << i;
        else
            EXPECT_EQ(static_cast<int>(row.GetCell(i).GetNumericValue().Value), origin) << i;
    }
}

TEST(RangeEdit, MovesOverlappingTheirSource)
{
    {
        TCellList cells;
        Fill(cells, {{0, 0}, {1, 0}, {2, 0}, {2, 1}});
        // Row 1 is both source and target, so its 100 has to be taken before the 0 is written
        // there. The 200 in the target is replaced, and 201 in the next column stays.
        cells.MoveRange(TCellRect{0, 0, 1, 0}, 1, 0, false);  // A1:A2 down by one
        EXPECT_EQ(Grid(cells), (TGrid{{{1, 0}, 0}, {{2, 0}, 100}, {{2, 1}, 201}}));
    }
    {
        TCellList cells;
        Fill(cells, {{0, 0}, {0, 1}, {0, 2}, {0, 5}});
        // The same overlap sideways: the 1 must leave column 1 before the 0 arrives, and the 2 is
        // overwritten.
        cells.MoveRange(TCellRect{0, 0, 0, 1}, 0, 1, false);  // A1:B1 right by one
        EXPECT_EQ(Grid(cells), (TGrid{{{0, 1}, 0}, {{0, 2}, 1}, {{0, 5}, 5}}));
    }
    {
        TCellList cells;
        Fill(cells, {{0, 0}, {1, 3}, {4, 4}});
        cells.AddRow(1, TRowRecord::CreateWithHeight(700));
        // The target rows are replaced whole: the 404 in row 4 goes although no moved cell lands
        // on its column.
        cells.MoveRange(TCellRect{0, 0, 1, kLastCol}, 3, 0, false);  // whole rows up to rows 3-4
        EXPECT_EQ(Grid(cells), (TGrid{{{3, 0}, 0}, {{4, 3}, 103}}));
        EXPECT_EQ(cells.GetRowHeight(4, false), 700);
    }
    {
        TCellList cells;
        cells.AddCell(TCell::Create(0, 0, MakeRecord<TReferenceRecord>()), 0);
        cells.MoveRange(TCellRect{0, 0, 0, 0}, 2, 3, false);
        auto* moved = dynamic_cast<TReferenceRecord*>(cells.GetCell(2, 3).GetRecord());
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(moved->rows, 2);
        EXPECT_EQ(moved->cols, 3);
        // A range two rows tall cannot start at the last row, nor, on the next line, one two
        // columns wide at the last column; each direction has its own code.
        ExpectXlsErr([&] { cells.MoveRange(TCellRect{2, 3, 3, 3}, MaxRow(), 3, false); }, 49);
        ExpectXlsErr([&] { cells.MoveRange(TCellRect{2, 2, 2, 3}, 0, MaxColumn(), false); }, 50);
    }
}

TEST(RangeEdit, ClearingValuesAndFormats)
{
    TCellList cells;
    Fill(cells, {{0, 0}, {0, 1}, {0, 2}, {1, 1}});
    cells.SetCellXF(0, 1, 7);
    cells.AddCell(TCell::CreateBlank(3, 9), 1);

    TCellList copy;
    // Copied before the clearing, so both kinds of clearing start from the same cells. The checks
    // on the copy also show that clearing the source did not reach it.
    copy.CopyFrom(&cells, nullptr);

    // Clearing values leaves blanks that keep their format, as the 7 shows.
    cells.ClearRangeValues(TCellRect{0, 1, 1, 3});
    EXPECT_TRUE(cells.GetCell(0, 1).IsBlank());
    EXPECT_EQ(cells.GetXF(0, 1), 7);
    EXPECT_TRUE(cells.GetCell(0, 2).IsBlank());
    EXPECT_FALSE(cells.GetCell(0, 0).IsBlank());

    copy.ClearRangeFormats(TCellRect{0, 0, 1, 3});
    EXPECT_EQ(copy.GetXF(0, 1), 0);
    EXPECT_EQ(copy.GetCell(0, 1).GetNumericValue().Value, 1);
    // A blank cell is nothing but its format, so once that is cleared the cell is removed, and -1
    // is the answer for no cell. The number at (0, 1) only falls back to format 0.
    EXPECT_EQ(copy.GetXF(1, 3), -1);  // the blank went

    // Takes the cells out altogether, leaving no blanks.
    copy.ClearRange(TCellRect{0, 0, 0, 1});
    EXPECT_EQ(Grid(copy), (TGrid{{{0, 2}, 2}, {{1, 1}, 101}}));
    EXPECT_EQ(copy.TotalRangeSize(TCellRect{0, 0, 5, 5}), 14 * 2 + 18);
}

TEST(RangeEdit, DeletingRowsLowersTheKeepTogetherLevelAbove)
{
    TCellList cells;
    for (int r = 0; r < 4; ++r)
        cells.AddRow(r, TRowRecord::CreateWithHeight(255));
    // The levels are 3, 2, 5 and 0 from the top. Deleting rows 1 and 2 brings row 0 down to 2, the
    // lower of the two deleted levels.
    cells.GetRowList(0)->GetRowRecord()->SetKeepTogether(3);
    cells.GetRowList(1)->GetRowRecord()->SetKeepTogether(2);
    cells.GetRowList(2)->GetRowRecord()->SetKeepTogether(5);
    cells.DeleteRange(TCellRect{1, 0, 2, kLastCol}, 1, nullptr, 0);
    EXPECT_EQ(cells.GetRowList(0)->GetRowRecord()->GetKeepTogether(), 2);
    EXPECT_EQ(cells.Count(), 2);
}
