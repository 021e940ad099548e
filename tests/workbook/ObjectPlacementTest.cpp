// Pictures over row and column size changes: one anchored to move and size
// with its cells keeps its cell anchor, one anchored to move but not size
// keeps its first corner and its size in pixels, one anchored neither to
// move nor to size keeps its place and size in pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <functional>
#include <vector>

#include "TestData.h"
#include "drawingmodel/anchors/ImageProperties.h"
#include "platform/Utf.h"
#include "workbook/XlsDrawings.h"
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

// Where a comment's box lies from its cell's top-left corner, in pixels.
struct TBoxPlace {
    TPlace Box;
    double Top = 0, Left = 0;  // of the cell
};

std::vector<TBoxPlace> CommentBoxes(TXlsFile& f)
{
    std::vector<TBoxPlace> boxes;
    for (int32_t r = 1; r <= f.GetCommentRowCount(); ++r)
        for (int32_t i = 1; i <= f.GetRowCommentCount(r); ++i) {
            const int32_t c = f.GetRowCommentCol(r, i);
            TBoxPlace p;
            f.GetCommentPropertiesAt(r, i)->Anchor.CalcPositionAndSize(f.RowColSize(), p.Box.Top, p.Box.Left,
                                                                       p.Box.Height, p.Box.Width);
            double height = 0, width = 0;
            TClientAnchor::Create(TZvAnchorType::MoveAndResize, r, 0, c, 0, r, 0, c, 0)
                .CalcPositionAndSize(f.RowColSize(), p.Top, p.Left, height, width);
            boxes.push_back(p);
        }
    return boxes;
}

// Comment boxes of corpus workbooks keep their offset from their cell and
// their size when the heights of rows or the widths of columns around them
// change, whatever their anchors' flags say.
TEST(CommentBoxPlacement, BoxesStayBesideTheirCells)
{
    const std::vector<std::pair<const char*, std::function<void(TXlsFile&, int32_t, int32_t)>>> changes = {
        {"the cell's row taller", [](TXlsFile& f, int32_t r, int32_t) { f.SetRowHeight(r, 1500); }},
        {"the row below shorter", [](TXlsFile& f, int32_t r, int32_t) { f.SetRowHeight(r + 1, 60); }},
        {"the cell's column wider", [](TXlsFile& f, int32_t, int32_t c) { f.SetColWidth(c, 9000); }},
        {"the column after narrower", [](TXlsFile& f, int32_t, int32_t c) { f.SetColWidth(c + 1, 400); }},
        {"rows above hidden", [](TXlsFile& f, int32_t r, int32_t) { f.SetRowHidden(std::max(1, r - 1), true); }},
    };
    for (const char* name : {"biff8/sheetjs__comments_stress_test.xls", "xlsx/sheetjs__comments_stress_test.xlsx",
                             "biff8/poi__15228.xls"})
        for (const auto& [what, change] : changes) {
            SCOPED_TRACE(std::string(name) + ": " + what);
            TXlsFile f;
            f.Open(Utf8ToUtf16(zvtest::TestData(name)));
            int32_t checked = 0;
            for (int32_t sheet = 1; sheet <= f.GetSheetCount(); ++sheet) {
                f.SetActiveSheetIndex(sheet);
                if (f.GetCommentRowCount() == 0)
                    continue;
                const int32_t row = f.GetCommentRowCount();
                const std::vector<TBoxPlace> before = CommentBoxes(f);
                change(f, row, f.GetRowCommentCol(row, 1));
                // The comments as the workbook answers them, then as read
                // again from the changed drawing.
                for (int pass = 0; pass < 2; ++pass) {
                    if (pass == 1)
                        f.Drawings().EditTree(f.Workbook(), f.ActiveSheet());
                    const std::vector<TBoxPlace> after = CommentBoxes(f);
                    ASSERT_EQ(after.size(), before.size());
                    for (size_t i = 0; i < after.size(); ++i) {
                        SCOPED_TRACE(std::to_string(pass) + " " + std::to_string(i));
                        EXPECT_NEAR(after[i].Box.Top - after[i].Top, before[i].Box.Top - before[i].Top, 1.0);
                        EXPECT_NEAR(after[i].Box.Left - after[i].Left, before[i].Box.Left - before[i].Left, 1.0);
                        EXPECT_NEAR(after[i].Box.Height, before[i].Box.Height, 1.0);
                        EXPECT_NEAR(after[i].Box.Width, before[i].Box.Width, 1.0);
                    }
                }
                checked += static_cast<int32_t>(before.size());
            }
            EXPECT_GT(checked, 0);
        }
}

} // namespace
} // namespace zv
