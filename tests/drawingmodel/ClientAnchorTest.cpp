/*
 * Tests for the cell anchor of a drawing object: two corners, each a row and column plus an offset
 * into that cell. Row offsets are held in 1/255 of the row height and column offsets in 1/1024 of
 * the column width, while pixel sizes come from a FakeRowColSize that each sizing test sets up
 * itself. The tests go from range checks and clamping through shifting, equality and containment
 * to conversions between anchors and pixels. In the factory calls, every row or column is followed
 * directly by its own offset, so the vertical value comes first in each pair.
 */
#include <gtest/gtest.h>

#include "core/SheetLimits.h"
#include "core/ZuraVezException.h"
#include "drawingmodel/FakeRowColSize.h"
#include "drawingmodel/anchors/ClientAnchor.h"

namespace zv {
namespace {

using test::FakeRowColSize;

constexpr TZvAnchorType kMove = TZvAnchorType::MoveAndResize;

// Passes zero offsets, so only the rows and columns can make Create throw. Comparing the whole
// message, formatted with the one value, also proves which corner was rejected, since several
// calls share a code. An exception of another type isn't caught here and fails the test by itself.
void ExpectCoreError(int code, int32_t value, TZvAnchorType type, int32_t r1, int32_t c1, int32_t r2, int32_t c2)
{
    try {
        TClientAnchor::Create(type, r1, 0, c1, 0, r2, 0, c2, 0);
        ADD_FAILURE() << "expected ZvErr " << code;
    } catch (const EZuraVezCoreException& e) {
        EXPECT_EQ(static_cast<int>(e.ErrorCode()), code);
        const TFormatArg arg(value);
        EXPECT_EQ(e.Message(), GetZuraVezMessage(ZvErr{code}, TFormatArgs(&arg, 1)));
    }
}

TEST(ClientAnchor, CornersAreCheckedAgainstTheSheet)
{
    // The last accepted index is the maximum plus one, and 0 is accepted as well: with a first row
    // of 0 and a second of -1, it is -1 that gets reported. Code 3 stands for a row and code 4 for
    // a column.
    const int32_t lastRow = MaxRow() + 1, lastCol = MaxColumn() + 1;
    TClientAnchor a = TClientAnchor::Create(kMove, lastRow, 0, lastCol, 0, lastRow, 0, lastCol, 0);
    EXPECT_EQ(a.Row2, lastRow);
    ExpectCoreError(3, lastRow + 1, kMove, lastRow + 1, 0, 0, 0);
    ExpectCoreError(3, -1, kMove, 0, 0, -1, 0);
    ExpectCoreError(4, lastCol + 1, kMove, 0, lastCol + 1, 0, 0);
    ExpectCoreError(3, -1, kMove, -1, -1, 0, 0);  // rows are checked first
    // A chart sheet's anchor holds chart coordinates.
    TClientAnchor chart = TClientAnchor::CreateFull(true, kMove, -5, 0, 4000000, 0, lastRow + 9, 0, -2, 0);
    EXPECT_TRUE(chart.InChartSheet);
    EXPECT_EQ(chart.Col1, 4000000);
}

TEST(ClientAnchor, OffsetsAreHeldInsideTheirCells)
{
    // Each offset is cut to its own range, 0 to 255 down and 0 to 1024 across, instead of being
    // rejected as a bad row or column is.
    TClientAnchor a = TClientAnchor::Create(kMove, 1, 300, 1, 1500, 2, -3, 2, -1);
    EXPECT_EQ(a.Dx1, 1024);
    EXPECT_EQ(a.Dy1, 255);
    EXPECT_EQ(a.Dy2, 0);
    EXPECT_EQ(a.Dx2, 0);
    a.SetDy2(300);
    EXPECT_EQ(a.Dy2, 255);
    a.SetDy1(-3);
    EXPECT_EQ(a.GetDy1(), 0);
    a.Dx2 = 5000;  // stored from elsewhere: still read clamped
    EXPECT_EQ(a.GetDx2(), 1024);
}

TEST(ClientAnchor, SetAndUnsetAnchors)
{
    TClientAnchor a;
    EXPECT_TRUE(a.IsUnset());
    TClientAnchor::Initialize(a);
    EXPECT_TRUE(a.IsSet());
    EXPECT_EQ(a.CellAnchorKind, TCellAnchorType::TwoCell);
    TClientAnchor::Clear(a);
    EXPECT_FALSE(a.IsSet());
    TClientAnchor u = TClientAnchor::CreateUnset();
    EXPECT_TRUE(u.IsUnset());
    EXPECT_EQ(u.Row1, -1);
    EXPECT_EQ(u.Col2, -1);
}

TEST(ClientAnchor, IncAndDecShiftOnlyTheCells)
{
    TClientAnchor a = TClientAnchor::Create(TZvAnchorType::MoveDontResize, 0, 128, 0, 512, 3, 10, 4, 20);
    a.ChildAnchor = TChildAnchor::Create(0.1, 0.2, 0.3, 0.4);
    TClientAnchor b = a.IncRowCol();
    EXPECT_EQ(b.Row1, 1);
    EXPECT_EQ(b.Col1, 1);
    EXPECT_EQ(b.Row2, 4);
    EXPECT_EQ(b.Col2, 5);
    EXPECT_EQ(b.Dx1, 512);
    EXPECT_EQ(b.Dy1, 128);
    EXPECT_TRUE(b.ChildAnchor.Equals(a.ChildAnchor));
    EXPECT_TRUE(b.DecRowCol().Equals(a));
    TClientAnchor far = a;
    // The shift must stop at INT32_MAX, because adding one there would be signed overflow.
    far.Row2 = INT32_MAX;
    EXPECT_EQ(far.IncRowCol().Row2, INT32_MAX);
}

TEST(ClientAnchor, EqualityIgnoresTheAnchorKindOnly)
{
    TClientAnchor a = TClientAnchor::Create(kMove, 1, 2, 3, 4, 5, 6, 7, 8);
    TClientAnchor b = a;
    b.CellAnchorKind = TCellAnchorType::OneCell;
    EXPECT_TRUE(a.Equals(b));
    b.AnchorType = TZvAnchorType::DontMoveAndDontResize;
    EXPECT_FALSE(a.Equals(b));
    b = a;
    b.ChildAnchor = TChildAnchor::Create(0, 0, 1, 1);
    EXPECT_FALSE(a.Equals(b));
    b = a;
    b.Dy2 = 7;
    EXPECT_FALSE(a.Equals(b));
}

TEST(ClientAnchor, ContainsComparesCornersThenOffsets)
{
    // An offset counts only when the row or column equals the outer one. A start at row 2, offset
    // 99 fails against 2, 100, whereas row 1 fails even with offset 255. Touching edges count as
    // inside.
    TClientAnchor outer = TClientAnchor::Create(kMove, 2, 100, 2, 100, 6, 100, 6, 100);
    struct Case {
        int32_t r1, dy1, c1, dx1, r2, dy2, c2, dx2;
        bool inside;
    };
    const Case cases[] = {
        {3, 0, 3, 0, 5, 0, 5, 0, true},
        {2, 100, 2, 100, 6, 100, 6, 100, true},   // the same area
        {2, 99, 3, 0, 5, 0, 5, 0, false},         // starts above on the shared row
        {3, 0, 2, 99, 5, 0, 5, 0, false},         // starts left on the shared column
        {3, 0, 3, 0, 6, 101, 5, 0, false},        // ends below on the shared row
        {3, 0, 3, 0, 5, 0, 6, 101, false},
        {1, 255, 3, 0, 5, 0, 5, 0, false},        // starts a row above
        {3, 0, 3, 0, 7, 0, 5, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outer.Contains(TClientAnchor::Create(kMove, c.r1, c.dy1, c.c1, c.dx1, c.r2, c.dy2, c.c2, c.dx2)),
                  c.inside)
            << c.r1 << "," << c.dy1 << "," << c.c1 << "," << c.dx1;
}

TEST(ClientAnchor, SizesInPixels)
{
    FakeRowColSize sizes;  // rows 17 px, columns 64 px (2340 at 7 px per character)
    sizes.Rows[3] = {300};          // 20 px
    sizes.Rows[4] = {450, true};    // hidden
    sizes.Cols[2] = {1024};         // 28 px
    double h, w;

    // The end offsets 255 and 1024 cover the whole cell, so the size is exactly one row by one
    // column.
    TClientAnchor oneCell = TClientAnchor::Create(kMove, 3, 0, 2, 0, 3, 255, 2, 1024);
    oneCell.CalcSize(sizes, h, w);
    EXPECT_DOUBLE_EQ(h, 20);
    EXPECT_DOUBLE_EQ(w, 28);

    // Half of row 3, hidden row 4, row 5 and a fifth of row 6; a quarter of
    // column 2, column 3 and half of column 4.
    TClientAnchor span = TClientAnchor::Create(kMove, 3, 127, 2, 768, 6, 51, 4, 512);
    // Height is 10.04 + 0 + 17 + 3.4, about 30.44 px; width is 7 + 63.98 + 31.99, about 102.98 px.
    span.CalcSize(sizes, h, w);
    EXPECT_NEAR(h, 20 * 128 / 255.0 + 0 + 17 + 17 * 51 / 255.0, 1e-9);
    EXPECT_NEAR(w, 28 * 256 / 1024.0 + 2340.0 * 7 / 256 + 2340.0 * 7 / 256 / 2, 1e-9);
    EXPECT_NEAR(span.CalcHeightInTwips(sizes), 300 * 128 / 255.0 + 255 + 255 * 51 / 255.0, 1e-9);

    double top, left;
    // The position counts from row 1 and column 1, so the top is rows 1 and 2 plus 9.96 px of row
    // 3. The whole-pixel getters round to nearest: 9.96 gives 10 and 31.99 gives 32.
    span.CalcPositionAndSize(sizes, top, left, h, w);
    EXPECT_NEAR(top, 17 + 17 + 20 * 127 / 255.0, 1e-9);
    EXPECT_NEAR(left, 2340.0 * 7 / 256 + 28 * 768 / 1024.0, 1e-9);
    EXPECT_EQ(span.Dy1Pixels(sizes), 10);
    EXPECT_EQ(span.Dx1Pixels(sizes), 21);
    EXPECT_EQ(span.Dx2Pixels(sizes), 32);

    // An end before its start gives a zero size, not a negative one.
    TClientAnchor reversed = TClientAnchor::Create(kMove, 5, 0, 5, 0, 4, 0, 4, 0);
    reversed.CalcSize(sizes, h, w);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(w, 0);
}

TEST(ClientAnchor, SizesOfCornersFarOffTheSheetAreComputedNotWalked)
{
    FakeRowColSize sizes;
    // Built as a chart sheet anchor to get past the range check. The row span exceeds int32_t,
    // hence the double in the expected value, and the tolerance of 1000 px is less than 59 rows.
    TClientAnchor a = TClientAnchor::CreateFull(true, kMove, -1000, 0, 1, 0, INT32_MAX, 0, 1, 0);
    double h, w;
    a.CalcSize(sizes, h, w);
    EXPECT_NEAR(h, (static_cast<double>(INT32_MAX) + 1000) * 17, 1e3);
}

TEST(ClientAnchor, CreateFromSizeRoundTripsThroughCalcSize)
{
    FakeRowColSize sizes;
    sizes.Rows[5] = {600};  // 40 px
    sizes.Cols[3] = {5000};
    // Height comes before width. The 100 px use 12 px of row 4, 40 of row 5, 34 of rows 6 and 7,
    // and end 14 px into row 8. Offsets are stored as whole fractions of a cell, so the size
    // returns only approximately.
    TClientAnchor a = TClientAnchor::CreateFromSize(kMove, 4, 5, 2, 10, 100, 150, &sizes);
    EXPECT_EQ(a.Row1, 4);
    EXPECT_EQ(a.Dy1, 75);  // 5 of 17 pixels
    EXPECT_EQ(a.Col1, 2);
    EXPECT_EQ(a.Dx1, 160);  // 10 of 64 pixels
    double h, w;
    a.CalcSize(sizes, h, w);
    EXPECT_NEAR(h, 100, 0.5);
    EXPECT_NEAR(w, 150, 0.5);

    // Offsets beyond the first cell move the start on.
    TClientAnchor b = TClientAnchor::CreateFromSize(kMove, 1, 40, 1, 100, 10, 10, &sizes);
    // 40 px pass two 17 px rows and end 6 px into row 3; 100 px pass one 64 px column and end 36
    // px into column 2.
    EXPECT_EQ(b.Row1, 3);
    EXPECT_EQ(b.Col1, 2);
    EXPECT_THROW(TClientAnchor::CreateFromSize(kMove, 1, 0, 1, 0, 10, 10, nullptr), EZuraVezCoreException);
}

TEST(ClientAnchor, CreateFromSizeAtTheSheetsEndMovesTheObjectUp)
{
    FakeRowColSize sizes;
    sizes.DefaultRowHeight = 300;  // 20 px rows
    TClientAnchor a = TClientAnchor::CreateFromSize(kMove, MaxRow() + 1, 0, 1, 0, 30, 20, &sizes);
    // Only 20 of the 30 px fit in the last row, so the start moves 10 px up into the row before:
    // 10 of 20 px is 127.5, stored as 128. The end stops at 254, one short of the full cell.
    EXPECT_EQ(a.Row1, MaxRow());
    EXPECT_EQ(a.Dy1, 128);
    EXPECT_EQ(a.Row2, MaxRow() + 1);
    EXPECT_EQ(a.Dy2, 254);

    TClientAnchor b = TClientAnchor::CreateFromSize(kMove, 1, 0, MaxColumn() + 1, 0, 10, 100, &sizes);
    EXPECT_EQ(b.Col2, MaxColumn() + 1);
    EXPECT_EQ(b.Dx2, 1023);
    EXPECT_EQ(b.Col1, MaxColumn());  // 100 px: the last column and 36 px of the one before
    // The start lies 28 px into a 64 px column, and 28 / 64 * 1024 is 448.
    EXPECT_EQ(b.Dx1, 448);
}

TEST(ClientAnchor, CreateFromAbsoluteNormalizesOrCutsOffsets)
{
    FakeRowColSize sizes;  // columns 64 px
    TClientAnchor on = TClientAnchor::CreateFromAbsolute(kMove, 1, 0, 1, 100, 2, 0, 3, 0, &sizes, true);
    EXPECT_EQ(on.Col1, 2);
    EXPECT_EQ(on.Dx1, 576);  // 36 of 64 pixels
    TClientAnchor off = TClientAnchor::CreateFromAbsolute(kMove, 1, 0, 1, 100, 2, 0, 3, 0, &sizes, false);
    EXPECT_EQ(off.Col1, 1);
    EXPECT_EQ(off.Dx1, 1024);

    // A negative offset goes back over earlier cells when normalizing.
    TClientAnchor back = TClientAnchor::CreateFromAbsolute(kMove, 5, -20, 3, 0, 6, 0, 3, 0, &sizes, true);
    // Going back 20 px uses the 17 px of row 4 and 3 px of row 3, leaving 14 px: 14 / 17 * 255 is
    // 210.
    EXPECT_EQ(back.Row1, 3);
    EXPECT_EQ(back.Dy1, 210);  // 14 of 17 pixels

    // Corners past the sheet end on its last cell.
    TClientAnchor end = TClientAnchor::CreateFromAbsolute(kMove, 1, 0, 1, 0, MaxRow() + 5, 0, MaxColumn() + 5, 0,
                                                          &sizes, false);
    EXPECT_EQ(end.Row2, MaxRow() + 1);
    EXPECT_EQ(end.Dy2, 254);
    EXPECT_EQ(end.Col2, MaxColumn() + 1);
    EXPECT_EQ(end.Dx2, 1023);

    // Absurd corners from a damaged drawing end quickly on the sheet's edges.
    TClientAnchor wild = TClientAnchor::CreateFromAbsolute(kMove, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN,
                                                           INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX, &sizes, true);
    // Even INT32_MAX pixels span only about 126 million rows of 17 px, far too few to bring a
    // corner at either int32_t limit back onto the sheet, so the rows end at its first and last.
    EXPECT_EQ(wild.Row1, 1);
    EXPECT_EQ(wild.Row2, MaxRow() + 1);
    EXPECT_GE(wild.Col1, 1);
    EXPECT_EQ(wild.Col2, 1);
}

} // namespace
} // namespace zv
