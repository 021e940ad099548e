/*
 * Checks the event arguments used while cells are read one by one. SetCell refills a single object
 * for each cell, and its last argument is the zero-based index of the sheet's name in the list
 * from SetSheetNames. The name is cached until that index changes. The start event chooses the
 * first sheet in advance.
 */
#include "core/VirtualReadEvents.h"

#include <gtest/gtest.h>

using namespace zv;

TEST(VirtualReadEvents, SheetNameFollowsTheSheetBeingRead)
{
    TVirtualCellReadEventArgs args;
    args.SetSheetNames({u"Loadings", u"Correlations"});
    // Set beforehand to show that SetCell clears a stop left over from the cell before.
    args.Stop = true;
    args.SetCell(1, 3, 4, 15, TCellValue::FromNumber(0.5), 0);
    EXPECT_FALSE(args.Stop);
    EXPECT_EQ(args.SheetName(), u"Loadings");
    EXPECT_EQ(args.Cell().Row, 3);
    EXPECT_EQ(args.Cell().Col, 4);
    EXPECT_EQ(args.Cell().XF, 15);
    EXPECT_EQ(args.Cell().Value.AsNumber(), 0.5);

    // Same sheet: the name is not looked up again, even when the list changed.
    args.SetSheetNames({u"Renamed", u"Correlations"});
    args.SetCell(1, 4, 1, 0, TCellValue::FromString(u"x"), 0);
    EXPECT_EQ(args.SheetName(), u"Loadings");

    args.SetCell(2, 1, 1, 0, TCellValue(), 1);
    EXPECT_EQ(args.SheetName(), u"Correlations");
    // A sheet beyond the names, or a nonsense position, has no name.
    args.SetCell(3, 1, 1, 0, TCellValue(), 2);
    EXPECT_EQ(args.SheetName(), u"");
    args.SetCell(0, 1, 1, 0, TCellValue(), -5);
    EXPECT_EQ(args.SheetName(), u"");

    const TVirtualCellReadEventArgs filled(TVirtualCellValue::Create(2, 7, 8, TCellValue::FromBoolean(true), 3),
                                           {u"A", u"B"}, u"B");
    EXPECT_EQ(filled.SheetName(), u"B");
    EXPECT_EQ(filled.Cell().Sheet, 2);
    EXPECT_TRUE(filled.Cell().Value.AsBoolean());
}

TEST(VirtualReadEvents, StartReadingPicksTheFirstSheet)
{
    // Without sheets the choice stays empty, as there is no first name to take.
    const TVirtualCellStartReadingEventArgs none({});
    EXPECT_TRUE(none.SheetNames().empty());
    EXPECT_EQ(none.SheetToRead, u"");
    const TVirtualCellStartReadingEventArgs two({u"Sheet1", u"Sheet2"});
    EXPECT_EQ(two.SheetToRead, u"Sheet1");
    EXPECT_EQ(two.SheetNames().size(), 2u);
}
