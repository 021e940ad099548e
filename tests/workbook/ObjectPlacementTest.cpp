// Pictures over row and column size changes: one anchored to move and size
// with its cells keeps its cell anchor, one anchored to move but not size
// keeps its first corner and its size in pixels, one anchored neither to
// move nor to size keeps its place and size in pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "TestData.h"
#include "drawingmodel/anchors/ImageProperties.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

struct TPlace {
    double Top = 0, Left = 0, Height = 0, Width = 0;
};

class ObjectPlacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TXlsFile source;
        source.Open(Utf8ToUtf16(zvtest::TestData("biff8/calamine__picture.xls")));
        std::vector<uint8_t> bytes;
        const TXlsImgType type = source.GetImage(1, bytes);
        file.NewFile(1);
        // The three pictures span rows 5..8 and columns 2..3.
        for (TZvAnchorType kind : {TZvAnchorType::MoveAndResize, TZvAnchorType::MoveDontResize,
                                   TZvAnchorType::DontMoveAndDontResize}) {
            TImageProperties p;
            p.Anchor = TClientAnchor::Create(kind, 5, 100, 2, 300, 8, 50, 3, 700);
            file.AddImage(bytes, type, p);
        }
        for (int32_t i = 1; i <= 3; ++i) {
            before[i - 1] = file.GetObjectAnchor(i);
            placeBefore[i - 1] = Place(i);
        }
    }

    TPlace Place(int32_t index)
    {
        TPlace p;
        file.GetObjectAnchor(index).CalcPositionAndSize(file.RowColSize(), p.Top, p.Left, p.Height, p.Width);
        return p;
    }

    TXlsFile file;
    TClientAnchor before[3];
    TPlace placeBefore[3];
};

void ExpectNear(const TPlace& a, const TPlace& b, bool place)
{
    if (place) {
        EXPECT_NEAR(a.Top, b.Top, 1.0);
        EXPECT_NEAR(a.Left, b.Left, 1.0);
    }
    EXPECT_NEAR(a.Height, b.Height, 1.0);
    EXPECT_NEAR(a.Width, b.Width, 1.0);
}

TEST_F(ObjectPlacementTest, SizeChangesKeepThePlacesTheAnchorsAskFor)
{
    const std::vector<std::pair<const char*, std::function<void(TXlsFile&)>>> changes = {
        {"taller row above", [](TXlsFile& f) { f.SetRowHeight(2, 1200); }},
        {"taller row inside", [](TXlsFile& f) { f.SetRowHeight(6, 1500); }},
        {"shorter first row", [](TXlsFile& f) { f.SetRowHeight(5, 100); }},
        {"hidden row inside", [](TXlsFile& f) { f.SetRowHidden(7, true); }},
        {"wider column before", [](TXlsFile& f) { f.SetColWidth(1, 9000); }},
        {"narrower column inside", [](TXlsFile& f) { f.SetColWidth(3, 600); }},
        {"columns across", [](TXlsFile& f) { f.SetColRangeWidth(1, 4, 5000); }},
        {"hidden column inside", [](TXlsFile& f) { f.SetColHidden(2, true); }},
        {"hidden columns before", [](TXlsFile& f) { f.SetColRangeHidden(1, 1, true); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        SetUp();
        change(file);
        // Moves and sizes with its cells: the anchor stays.
        EXPECT_TRUE(file.GetObjectAnchor(1).Equals(before[0]));
        // Moves but does not size: the first corner stays, the size too.
        const TClientAnchor moved = file.GetObjectAnchor(2);
        EXPECT_EQ(moved.AnchorType, TZvAnchorType::MoveDontResize);
        EXPECT_EQ(moved.Row1, before[1].Row1);
        EXPECT_EQ(moved.Dy1, before[1].Dy1);
        EXPECT_EQ(moved.Col1, before[1].Col1);
        EXPECT_EQ(moved.Dx1, before[1].Dx1);
        ExpectNear(Place(2), placeBefore[1], false);
        // Neither moves nor sizes: place and size stay.
        EXPECT_EQ(file.GetObjectAnchor(3).AnchorType, TZvAnchorType::DontMoveAndDontResize);
        ExpectNear(Place(3), placeBefore[2], true);
    }
}

TEST_F(ObjectPlacementTest, ChangesAfterAnObjectLeaveItsAnchor)
{
    file.SetRowHeight(20, 2000);
    file.SetColWidth(10, 9000);
    file.SetRowHidden(9, true);
    for (int32_t i = 1; i <= 3; ++i)
        EXPECT_TRUE(file.GetObjectAnchor(i).Equals(before[i - 1])) << i;
    // A change before the object that only moves with its cells: its anchor
    // stays as well; the one that does not move gets new cells.
    file.SetRowHeight(1, 2000);
    EXPECT_TRUE(file.GetObjectAnchor(2).Equals(before[1]));
    EXPECT_LT(file.GetObjectAnchor(3).Row1, before[2].Row1);
}

TEST_F(ObjectPlacementTest, WidthsSetWithoutChecksLeaveTheObjects)
{
    // The caller of the unchecked setter updates the drawing itself.
    file.SetColWidthUnchecked(3, 600);
    EXPECT_TRUE(file.GetObjectAnchor(2).Equals(before[1]));
    EXPECT_TRUE(file.GetObjectAnchor(3).Equals(before[2]));
}

} // namespace
} // namespace zv
