// The active sheet's drawing changed in memory through the workbook object:
// drawing order, deletion, the objects that go along with deleted, inserted
// and moved rows, and the properties tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>

#include "BuiltDrawings.h"
#include "TestData.h"
#include "core/SheetLimits.h"
#include "core/ZuraVezException.h"
#include "drawingmodel/shapes/ObjectProperties.h"
#include "drawing/sheetdrawing/DrawingEditing.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/DrawingObjects.h"
#include "drawing/sheetdrawing/SheetDrawingBuilder.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "platform/Utf.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsFile.h"
#include "workbook/EditTestSupport.h"
#include "workbook/XlsFormControls.h"

namespace zv {
namespace {

std::vector<std::u16string> Names(const TXlsFile& xls)
{
    std::vector<std::u16string> names;
    for (int32_t i = 1; i <= GetObjectCount(xls); ++i)
        names.push_back(GetObjectProperties(xls, i).Name);
    return names;
}

// The 1-based anchor of the object with the name, as "row1,col1,row2,col2".
std::string AnchorOf(const TXlsFile& xls, std::u16string_view name)
{
    for (int32_t i = 1; i <= GetObjectCount(xls); ++i) {
        const TObjectPropertiesNode node = GetObjectProperties(xls, i);
        if (node.Name == name)
            return std::to_string(node.Anchor.Row1) + "," + std::to_string(node.Anchor.Col1) + "," +
                   std::to_string(node.Anchor.Row2) + "," + std::to_string(node.Anchor.Col2);
    }
    return "none";
}

// Each object's name and whole anchor (cells and offsets), in drawing order.
std::vector<std::string> NamesAndWholeAnchors(const TXlsFile& xls)
{
    std::vector<std::string> out;
    for (int32_t i = 1; i <= GetObjectCount(xls); ++i) {
        const TObjectPropertiesNode n = GetObjectProperties(xls, i);
        const TClientAnchor& a = n.Anchor;
        out.push_back(Utf16ToUtf8(n.Name) + ":" + std::to_string(a.Row1) + "." + std::to_string(a.Dy1) + "," +
                      std::to_string(a.Col1) + "." + std::to_string(a.Dx1) + "," + std::to_string(a.Row2) + "." +
                      std::to_string(a.Dy2) + "," + std::to_string(a.Col2) + "." + std::to_string(a.Dx2));
    }
    return out;
}

// The 1-based objects inside the 1-based range, as a walk of the drawing finds them.
std::vector<int32_t> ObjectsInRangeByTheWalk(const TXlsFile& xls, const TXlsCellRange& r)
{
    const TDrawingEditor editor(xls.Drawings().Tree(xls.Workbook(), xls.ActiveSheet()).Root());
    std::vector<int32_t> found =
        editor.FindObjectsInRange(TXlsCellRange::Create(r.Top - 1, r.Left - 1, r.Bottom - 1, r.Right - 1));
    for (int32_t& i : found)
        ++i;
    return found;
}

// Whole rows first..last, 1-based.
TXlsCellRange Rows(int32_t first, int32_t last) { return TXlsCellRange::Create(first, 1, last, MaxColumn() + 1); }

class EditedControls : public ::testing::Test {
protected:
    void SetUp() override { xls.Open(Utf8ToUtf16(zvtest::TestData("controls/controls.xlsx"))); }
    TXlsFile xls;
};

TEST_F(EditedControls, DrawingOrderMoves)
{
    const std::vector<std::u16string> before = Names(xls);
    ASSERT_EQ(before.size(), 16u);
    // The last object brought forward, the first sent backward: no change.
    BringObjectForward(xls, 16);
    SendObjectBackward(xls, 1);
    EXPECT_EQ(Names(xls), before);

    SendObjectToBack(xls, 3);
    std::vector<std::u16string> names = Names(xls);
    EXPECT_EQ(names[0], u"Check Box 3");
    EXPECT_EQ(names[1], u"Check Box 1");
    EXPECT_EQ(names[2], u"Check Box 2");
    BringObjectToFront(xls, 1);
    EXPECT_EQ(Names(xls).back(), u"Check Box 3");
    BringObjectForward(xls, 1);
    names = Names(xls);
    EXPECT_EQ(names[0], u"Check Box 2");
    EXPECT_EQ(names[1], u"Check Box 1");
    // The controls list follows the drawing: same objects, new order.
    EXPECT_EQ(GetSheetControls(xls).back().Name, u"Check Box 3");
    EXPECT_EQ(GetSheetControls(xls).front().ObjectIndex, 1);
}

TEST_F(EditedControls, DeletedRowsTakeTheObjectsInsideThem)
{
    // Rows 1-2: Check Box 1 (E1:G2) lies inside and goes; Check Box 2
    // (E2:G3) overlaps and shrinks to row 1; objects below move up.
    DeleteRangeInDrawing(xls, Rows(1, 2), 2, 0);
    EXPECT_EQ(GetObjectCount(xls), 15);
    EXPECT_EQ(AnchorOf(xls, u"Check Box 1"), "none");
    EXPECT_EQ(AnchorOf(xls, u"Check Box 2"), "1,5,1,7");
    EXPECT_EQ(AnchorOf(xls, u"Check Box 3"), "1,5,2,7");
    EXPECT_EQ(AnchorOf(xls, u"Label 13"), "10,17,11,19");
}

// Cells deleted without shifting others take the objects lying inside them;
// the objects that only overlap stay where they are.
TEST_F(EditedControls, ClearedCellsTakeTheObjectsInsideThem)
{
    xls.DeleteRange(TXlsCellRange::Create(1, 5, 2, 7), TFlxInsertMode::NoneDown);
    EXPECT_EQ(GetObjectCount(xls), 15);
    EXPECT_EQ(AnchorOf(xls, u"Check Box 1"), "none");
    EXPECT_EQ(AnchorOf(xls, u"Check Box 2"), "2,5,3,7");
    EXPECT_EQ(AnchorOf(xls, u"Label 13"), "12,17,13,19");
}

TEST_F(EditedControls, InsertedRowsMoveAndStretchObjects)
{
    InsertRangeInDrawing(xls, Rows(3, 3), 2, 0);
    EXPECT_EQ(AnchorOf(xls, u"Check Box 1"), "1,5,2,7");   // above: stays
    EXPECT_EQ(AnchorOf(xls, u"Check Box 3"), "5,5,6,7");   // at and below: moves
    EXPECT_EQ(AnchorOf(xls, u"Group Box 4"), "1,8,9,11");  // spans: grows
    // Columns inserted left of column F move what starts there.
    InsertRangeInDrawing(xls, TXlsCellRange::Create(1, 6, MaxRow() + 1, 6), 0, 3);
    EXPECT_EQ(AnchorOf(xls, u"Check Box 1"), "1,5,2,10");
    EXPECT_EQ(AnchorOf(xls, u"Group Box 4"), "1,11,9,14");
}

TEST_F(EditedControls, MovedRangesCarryTheirObjectsAndClearTheDestination)
{
    EXPECT_EQ(GetObjectsInRange(xls, TXlsCellRange::Create(9, 17, 13, 19)), (std::vector<int32_t>{12, 13}));
    // The button and the label (Q9:S13) move to E1; the check boxes there go.
    MoveRangeInDrawing(xls, TXlsCellRange::Create(9, 17, 13, 19), 1, 5);
    EXPECT_EQ(AnchorOf(xls, u"Button 12"), "1,5,3,7");
    EXPECT_EQ(AnchorOf(xls, u"Label 13"), "4,5,5,7");
    EXPECT_EQ(AnchorOf(xls, u"Check Box 1"), "none");
    EXPECT_EQ(AnchorOf(xls, u"Check Box 3"), "none");
    EXPECT_EQ(GetObjectCount(xls), 13);
}

// The links of the controls, by name: "linked cell|input range".
std::string LinksOf(const TXlsFile& xls, std::u16string_view name)
{
    for (const TSheetControl& c : GetSheetControls(xls))
        if (c.Name == name)
            return Utf16ToUtf8(c.LinkedCell) + "|" + Utf16ToUtf8(c.InputRange);
    return "none";
}

TEST_F(EditedControls, LinksFollowInsertedDeletedAndMovedCells)
{
    // Check Box 1 links $A$1, Check Box 2 $A$2, List Box 8 $A$4 with
    // $C$1:$C$5; Check Box 14's unreadable link stays as written.
    InsertRangeInDrawing(xls, Rows(2, 2), 1, 0);
    EXPECT_EQ(LinksOf(xls, u"Check Box 1"), "$A$1|");
    EXPECT_EQ(LinksOf(xls, u"Check Box 2"), "$A$3|");
    EXPECT_EQ(LinksOf(xls, u"List Box 8"), "$A$5|$C$1:$C$6");
    EXPECT_EQ(LinksOf(xls, u"Check Box 14"), "Sheet1!!$$A|");
    // The state is read from the moved link (Check Box 2 now at E3:G4).
    xls.SetCellValue(3, 1, TCellValue::FromBoolean(true), -1);
    EXPECT_EQ(GetCheckboxState(xls, GetObjectsInRange(xls, TXlsCellRange::Create(3, 5, 4, 7)).front()), 1);

    DeleteRangeInDrawing(xls, Rows(3, 3), 1, 0);
    EXPECT_EQ(LinksOf(xls, u"Check Box 2"), "#REF!|");
    EXPECT_EQ(LinksOf(xls, u"List Box 8"), "$A$4|$C$1:$C$5");
    EXPECT_TRUE(GetControlLinkedCell(xls, GetObjectsInRange(xls, TXlsCellRange::Create(2, 5, 3, 7)).front()).IsNull());

    // A1:A4 moved to column B: the links in it go along; C1:C5 stays.
    MoveRangeInDrawing(xls, TXlsCellRange::Create(1, 1, 4, 1), 1, 2);
    EXPECT_EQ(LinksOf(xls, u"Check Box 1"), "$B$1|");
    EXPECT_EQ(LinksOf(xls, u"List Box 8"), "$B$4|$C$1:$C$5");
    // Moved onto the list's input range: it becomes #REF!.
    MoveRangeInDrawing(xls, TXlsCellRange::Create(1, 2, 5, 2), 1, 3);
    EXPECT_EQ(LinksOf(xls, u"List Box 8"), "$C$4|#REF!");
}

TEST_F(EditedControls, PropertiesTreeAndAnchorSetter)
{
    const TObjectPropertiesNode node = GetObjectProperties(xls, 2);
    EXPECT_EQ(node.Path, u"\\2");
    EXPECT_EQ(node.Name, u"Check Box 2");
    EXPECT_EQ(node.ObjType, 11);
    EXPECT_EQ(node.ShapeType, 201);
    EXPECT_FALSE(node.IsComment);
    EXPECT_TRUE(node.Children.empty());
    TClientAnchor anchor = node.Anchor;
    anchor.Row1 = 30;
    anchor.Row2 = 31;
    SetObjectAnchor(xls, 2, anchor);
    EXPECT_EQ(AnchorOf(xls, u"Check Box 2"), "30,5,31,7");
}

// Every query and change by object index checks it against the count.
TEST_F(EditedControls, IndexesAreChecked)
{
    const std::pair<const char*, std::function<void(int32_t)>> calls[] = {
        {"DeleteObject", [this](int32_t i) { DeleteObject(xls, i); }},
        {"GetObjectName", [this](int32_t i) { xls.GetObjectName(i); }},
        {"GetObjectShapeId", [this](int32_t i) { xls.GetObjectShapeId(i); }},
        {"GetObjectAnchor", [this](int32_t i) { xls.GetObjectAnchor(i); }},
        {"GetObjectAbsoluteAnchor", [this](int32_t i) { GetObjectAbsoluteAnchor(xls, i); }},
        {"IsLegacyControl", [this](int32_t i) { IsLegacyControl(xls, i); }},
        {"ImageIndexOfObject", [this](int32_t i) { xls.ImageIndexOfObject(i); }},
    };
    for (const auto& [name, call] : calls)
        for (int32_t bad : {0, 17}) {
            try {
                call(bad);
                ADD_FAILURE() << name << " " << bad;
            } catch (const EZuraVezCoreException& e) {
                EXPECT_EQ(e.ErrorCode(), ZvErr::ParameterOutOfRange) << name;
                EXPECT_NE(e.Message().find(u"ObjectIndex"), std::u16string::npos) << name;
            }
        }
    DeleteObject(xls, 16);
    EXPECT_EQ(GetObjectCount(xls), 15);
}

TEST(DrawingEditing, BinaryControlLinksAreSetAndFollowTheEdits)
{
    // checkbox.xls: a check box at AI1 (object 1) without a link; the link
    // goes into its OBJ record as tokens.
    TXlsFile xls;
    xls.Open(Utf8ToUtf16(zvtest::TestData("controls/checkbox.xls")));
    SetControlLinkedCell(xls, 1, u"$A$5");
    EXPECT_EQ(GetSheetControl(xls, 1).LinkedCell, u"$A$5");
    xls.SetCellValue(5, 1, TCellValue::FromBoolean(true), -1);
    EXPECT_EQ(GetCheckboxState(xls, 1), 1);
    InsertRangeInDrawing(xls, Rows(3, 3), 2, 0);
    EXPECT_EQ(GetSheetControl(xls, 1).LinkedCell, u"$A$7");
    MoveRangeInDrawing(xls, TXlsCellRange::Create(7, 1, 7, 1), 9, 4);
    EXPECT_EQ(GetSheetControl(xls, 1).LinkedCell, u"$D$9");
    DeleteRangeInDrawing(xls, Rows(9, 9), 1, 0);
    EXPECT_EQ(GetSheetControl(xls, 1).LinkedCell, u"#REF!");
    EXPECT_TRUE(GetControlLinkedCell(xls, 1).IsNull());
    // Buttons take no link; a text that is no cell changes nothing.
    SetControlLinkedCell(xls, 2, u"$A$1");
    EXPECT_EQ(GetSheetControl(xls, 2).LinkedCell, u"");
    EXPECT_THROW(SetControlLinkedCell(xls, 1, u"A1:"), EZuraVezCoreException);
    EXPECT_EQ(GetSheetControl(xls, 1).LinkedCell, u"#REF!");
    SetControlLinkedCell(xls, 1, u"");
    EXPECT_EQ(GetSheetControl(xls, 1).LinkedCell, u"");
    // Another sheet through the extern-sheet entry the workbook has for it;
    // it stays put when this sheet's rows move. A sheet without an entry
    // gets one.
    SetControlLinkedCell(xls, 1, u"param!$B$2");
    EXPECT_EQ(GetSheetControl(xls, 1).LinkedCell, u"Param!$B$2");
    InsertRangeInDrawing(xls, Rows(1, 1), 1, 0);
    EXPECT_EQ(GetSheetControl(xls, 1).LinkedCell, u"Param!$B$2");
    // Rows inserted on that sheet move it.
    const int32_t own = xls.GetActiveSheetIndex();
    xls.SetActiveSheetIndex(xls.FindSheetIndex(u"Param", false));
    xls.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    xls.SetActiveSheetIndex(own);
    EXPECT_EQ(GetSheetControl(xls, 1).LinkedCell, u"Param!$B$3");
    SetControlLinkedCell(xls, 1, u"'SQL init'!A1");
    EXPECT_EQ(GetSheetControl(xls, 1).LinkedCell, u"'SQL init'!A1");
}

TEST(DrawingEditing, PicturesFollowTheEditsAndGroupsHaveChildren)
{
    TXlsFile pictures;
    pictures.Open(Utf8ToUtf16(zvtest::TestData("biff8/poi__SimpleWithImages-mac.xls")));
    ASSERT_EQ(pictures.GetImageCount(), 5);
    DeleteObject(pictures, 1);
    EXPECT_EQ(pictures.GetImageCount(), 4);

    // A sheet without a drawing has no objects to move.
    TXlsFile empty;
    empty.NewFile(1);
    EXPECT_EQ(GetObjectCount(empty), 0);
    try {
        InsertRangeInDrawing(empty, Rows(1, 1), 1, 0);
        ADD_FAILURE();
    } catch (const EZuraVezXlsAdapterException& e) {
        EXPECT_EQ(e.ErrorCode(), XlsErr::EscherLoadError);
    }

    TXlsFile groups;
    groups.Open(Utf8ToUtf16(zvtest::TestData("xlsx/edr__Test_LotsOfSheets.xlsx")));
    bool found = false;
    for (int32_t sheet = 1; sheet <= groups.GetSheetCount() && !found; ++sheet) {
        groups.SetActiveSheetIndex(sheet);
        for (int32_t i = 1; i <= GetObjectCount(groups) && !found; ++i) {
            const TObjectPropertiesNode node = GetObjectProperties(groups, i);
            if (node.Children.empty())
                continue;
            found = true;
            EXPECT_EQ(node.ObjType, 0);
            EXPECT_EQ(node.Children[0].Path.rfind(node.Path + u"\\", 0), 0u);
        }
    }
    EXPECT_TRUE(found);
}

// A sheet whose drawing holds a group "G" of the shapes "In1" and "In2", and
// a shape "Alone" after it.
void GroupedShapes(TXlsFile& xls)
{
    TBuiltShape in1, in2, alone;
    in1.HasChildRect = in2.HasChildRect = true;
    in1.Name = u"In1";
    in1.ChildRect = {0, 0, 2000, 500};
    in2.Name = u"In2";
    in2.ChildRect = {2000, 500, 4000, 1000};
    alone.Name = u"Alone";
    test::PutGroupAndObject(xls, {in1, in2}, alone);
}

std::vector<std::u16string> MemberNames(const TXlsFile& xls)
{
    std::vector<std::u16string> names;
    for (const TObjectPropertiesNode& child : GetObjectProperties(xls, 1).Children)
        names.push_back(child.Name);
    return names;
}

// A shape inside a group goes by its path, its name or its shape id; a
// group's own shape takes the group along; a top-level path deletes the
// object; a path to nothing is XlsErr 58 and deletes nothing.
TEST(DrawingEditing, ObjectsDeletedByPath)
{
    using TNames = std::vector<std::u16string>;
    const TNames both{u"In1", u"In2"};
    struct TCase {
        const char* Name;
        std::function<std::u16string(const TXlsFile&)> Path;
        int32_t Index;
        TNames Objects, Members;
    };
    const std::vector<TCase> cases = {
        {"member by position", [](const TXlsFile&) { return u"\\1\\2"; }, 1, {u"G", u"Alone"}, {u"In1"}},
        {"member by name", [](const TXlsFile&) { return u"@in1"; }, 0, {u"G", u"Alone"}, {u"In2"}},
        {"member by shape id",
         [](const TXlsFile& x) { return u"|" + Utf8ToUtf16(std::to_string(GetObjectProperties(x, 1).Children[1].ShapeId)); },
         0, {u"G", u"Alone"}, {u"In1"}},
        {"the group's own shape", [](const TXlsFile&) { return u"\\1\\0"; }, 1, {u"Alone"}, {}},
        {"a top-level object", [](const TXlsFile&) { return u"@Alone"; }, 0, {u"G"}, both},
        {"the object of the index", [](const TXlsFile&) { return u""; }, 2, {u"G"}, both},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TXlsFile xls;
        GroupedShapes(xls);
        ASSERT_EQ(MemberNames(xls), both);
        DeleteObjectByPath(xls, c.Index, c.Path(xls));
        EXPECT_EQ(Names(xls), c.Objects);
        if (!c.Members.empty() || c.Objects.front() == u"G") {
            EXPECT_EQ(MemberNames(xls), c.Members);
        }
    }
    TXlsFile xls;
    GroupedShapes(xls);
    for (const std::u16string path : {u"@None", u"\\1\\9", u"|999999", u"\\3"}) {
        try {
            DeleteObjectByPath(xls, 1, path);
            ADD_FAILURE() << Utf16ToUtf8(path);
        } catch (const EZuraVezXlsAdapterException& e) {
            EXPECT_EQ(e.ErrorCode(), XlsErr::ObjectPathNotFound);
        }
    }
    EXPECT_EQ(Names(xls), (TNames{u"G", u"Alone"}));
    EXPECT_EQ(MemberNames(xls), both);
}


// Objects renamed and deleted one after another: the names, shape ids and
// indexes answer after each change as they would read from the drawing.
TEST(DrawingEditing, NamesIdsAndIndexesFollowEachRenameAndDeletion)
{
    TXlsFile xls;
    xls.NewFile(1);
    for (int32_t i = 0; i < 5; ++i) {
        TObjectProperties p;
        p.Anchor = TClientAnchor::Create(TZvAnchorType::MoveAndResize, 1 + 2 * i, 0, 1, 0, 2 + 2 * i, 0, 2, 0);
        const int32_t object = AddAutoShape(xls, p, 1);
        SetObjectName(xls, object, u"", u"S" + Utf8ToUtf16(std::to_string(i)));
    }
    const int64_t lastId = xls.GetObjectShapeId(5);
    SetObjectName(xls, 2, u"", u"Renamed");
    EXPECT_EQ(xls.GetObjectPathByName(u"S1"), u"");
    EXPECT_EQ(xls.GetObjectPathByName(u"renamed"), u"@renamed");
    DeleteObjectByPath(xls, 1, u"@S0");
    DeleteObjectByPath(xls, 1, u"@Renamed");
    EXPECT_EQ(Names(xls), (std::vector<std::u16string>{u"S2", u"S3", u"S4"}));
    EXPECT_EQ(xls.FindObjectByShapeId(lastId), 3);
    EXPECT_EQ(xls.GetObjectPathByName(u"Renamed"), u"");
    SetObjectName(xls, 1, u"", u"S0");
    DeleteObject(xls, 2);
    EXPECT_EQ(Names(xls), (std::vector<std::u16string>{u"S0", u"S4"}));
    EXPECT_EQ(xls.FindObjectByShapeId(lastId), 2);
    EXPECT_EQ(xls.GetObjectPathByName(u"S2"), u"");
    try {
        DeleteObjectByPath(xls, 1, u"@S3");
        ADD_FAILURE();
    } catch (const EZuraVezXlsAdapterException& e) {
        EXPECT_EQ(e.ErrorCode(), XlsErr::ObjectPathNotFound);
    }
    DeleteObjectByPath(xls, 1, u"@S4");
    EXPECT_EQ(Names(xls), (std::vector<std::u16string>{u"S0"}));
}

// A range copied onto rows of other heights: the copy of an object that
// moves but does not size with its cells keeps its height in pixels (its
// second corner placed anew), one that sizes with them spans the same
// number of rows; both start in the destination's first row.
TEST(DrawingEditing, CopiesThatDoNotSizeWithCellsKeepTheirSize)
{
    TXlsFile xls;
    xls.NewFile(1);
    for (int32_t row = 2; row <= 4; ++row)
        xls.SetRowHeight(row, 900);  // 45 points; rows 20-22 keep the default
    const auto add = [&xls](TZvAnchorType type, int32_t col, const char16_t* name) {
        TObjectProperties box;
        box.Anchor = TClientAnchor::Create(type, 2, 0, col, 0, 4, 128, col + 1, 0);
        box.ShapeName = name;
        AddAutoShape(xls, box, 1);
    };
    add(TZvAnchorType::MoveDontResize, 2, u"Moves");
    add(TZvAnchorType::MoveAndResize, 5, u"Sizes");
    xls.InsertAndCopyRange(TXlsCellRange::Create(2, 1, 4, 8), 20, 1, 1, TFlxInsertMode::NoneDown);
    ASSERT_EQ(GetObjectCount(xls), 4);
    const auto height = [&xls](int32_t index) {
        double h = 0, w = 0;
        GetObjectProperties(xls, index).Anchor.CalcSize(xls.RowColSize(), h, w);
        return h;
    };
    const TClientAnchor moves = GetObjectProperties(xls, 3).Anchor, sizes = GetObjectProperties(xls, 4).Anchor;
    EXPECT_EQ(GetObjectProperties(xls, 3).Name, u"Moves");
    EXPECT_EQ(moves.Row1, 20);
    EXPECT_EQ(moves.Dy1, 0);
    EXPECT_GT(moves.Row2, 22);
    EXPECT_NEAR(height(3), height(1), 1.0);
    EXPECT_EQ(sizes.Row1, 20);
    EXPECT_EQ(sizes.Row2, 22);
    EXPECT_EQ(sizes.Dy2, 128);
    EXPECT_LT(height(4), height(2));
}

// Range copies reach only the objects inside their sources, through the
// index by anchors: a source holding none leaves the drawing alone, one
// holding some reads those, and the copies join the index, which no later
// edit reads again.
TEST(DrawingEditing, RangeCopiesReadOnlyTheObjectsTheyCopy)
{
    TXlsFile xls;
    xls.NewFile(1);
    constexpr int32_t count = 150;
    for (int32_t i = 0; i < count; ++i) {
        TObjectProperties p;
        p.Anchor = test::At(1 + 2 * i, 1, 2 + 2 * i, 2);
        p.ShapeName = u"S" + Utf8ToUtf16(std::to_string(i));
        AddAutoShape(xls, p, 1);
    }
    // The first edit reads the index.
    xls.InsertAndCopyRange(Rows(1000, 1000), TFlxInsertMode::ShiftRowDown);
    const uint64_t read = AnchorIndexReadings();
    const auto visits = [](const std::function<void()>& edit) {
        const uint64_t before = AnchorIndexVisits();
        edit();
        return AnchorIndexVisits() - before;
    };
    // A cell below them all, copied one and four times.
    for (const int32_t times : {1, 4})
        EXPECT_LE(visits([&] {
                      xls.InsertAndCopyRange(TXlsCellRange::Create(900, 3, 900, 3), 901, 3, times,
                                             TFlxInsertMode::ShiftRowDown);
                  }),
                  2u)
            << times;
    EXPECT_EQ(GetObjectCount(xls), count);
    // The rows of the last shape, copied three times below it, then once
    // over cells of its own rows' next column.
    const int32_t top = 2 * count - 1;
    EXPECT_LE(visits([&] {
                  xls.InsertAndCopyRange(TXlsCellRange::Create(top, 1, top + 1, 4), top + 2, 1, 3,
                                         TFlxInsertMode::ShiftRowDown);
              }),
              4u);
    EXPECT_LE(visits([&] { xls.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 2, 2), 1, 3, 1, TFlxInsertMode::NoneDown); }),
              4u);
    ASSERT_EQ(GetObjectCount(xls), count + 4);
    const std::string last = "S" + std::to_string(count - 1);
    for (int32_t k = 0; k < 3; ++k) {
        const TObjectPropertiesNode copy = GetObjectProperties(xls, count + 1 + k);
        EXPECT_EQ(std::vector<int32_t>({copy.Anchor.Row1, copy.Anchor.Col1, copy.Anchor.Row2, copy.Anchor.Col2}),
                  std::vector<int32_t>({top + 2 + 2 * k, 1, top + 3 + 2 * k, 2}))
            << k;
    }
    const TClientAnchor over = GetObjectProperties(xls, count + 4).Anchor;
    EXPECT_EQ(std::vector<int32_t>({over.Row1, over.Col1, over.Row2, over.Col2}), std::vector<int32_t>({1, 3, 2, 4}));
    // The copies move with the rows as the others do, through the kept index.
    xls.InsertAndCopyRange(Rows(top, top), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(GetObjectProperties(xls, count + 3).Anchor.Row1, top + 7);
    EXPECT_EQ(GetObjectsInRange(xls, Rows(top + 7, top + 8)), std::vector<int32_t>{count + 3});
    EXPECT_EQ(AnchorIndexReadings(), read);
}

// The objects the index finds to copy, and their copies, are those the
// walk of every object finds and makes: over random anchors (fixed, moving
// only, comment boxes) and random sources copied to random places.
TEST(DrawingEditing, CopiesOfTheObjectsTheIndexFindsAnswerAsTheWalk)
{
    std::mt19937 random(29);
    const auto pick = [&random](int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(random);
    };
    TXlsFile walked;
    TXlsFile indexed;
    for (TXlsFile* xls : {&walked, &indexed})
        xls->NewFile(1);
    for (int32_t i = 0; i < 60; ++i) {
        const int32_t row1 = pick(1, 40);
        const int32_t col1 = pick(1, 8);
        const int32_t rows = pick(0, 4);
        const int32_t cols = pick(0, 2);
        const TZvAnchorType type = std::array{TZvAnchorType::MoveAndResize, TZvAnchorType::MoveDontResize,
                                              TZvAnchorType::DontMoveAndDontResize}[pick(0, 2)];
        int32_t dy1 = pick(0, 200);
        int32_t dx1 = pick(0, 900);
        int32_t dy2 = pick(0, 200);
        int32_t dx2 = pick(0, 900);
        // Stored as read: corners on one line in order of their offsets.
        if (rows == 0 && dy2 < dy1)
            std::swap(dy1, dy2);
        if (cols == 0 && dx2 < dx1)
            std::swap(dx1, dx2);
        const bool note = i % 9 == 0;
        for (TXlsFile* xls : {&walked, &indexed}) {
            if (note) {
                xls->SetCommentText(row1, col1, u"note");
                continue;
            }
            TObjectProperties p;
            p.Anchor = TClientAnchor::Create(type, row1, dy1, col1, dx1, row1 + rows, dy2, col1 + cols, dx2);
            p.ShapeName = u"S" + Utf8ToUtf16(std::to_string(i));
            AddAutoShape(*xls, p, 1);
        }
    }
    const auto state = NamesAndWholeAnchors;
    size_t copied = 0;
    for (int32_t round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        std::vector<TXlsCellRange> ranges;
        const int32_t sources = pick(1, 3);
        for (int32_t s = 0; s < sources; ++s) {
            const int32_t top = pick(0, 40);
            const int32_t left = pick(0, 8);
            const int32_t bottom = top + pick(0, 8);
            ranges.push_back(TXlsCellRange::Create(top, left, bottom, left + pick(0, 4)));
        }
        std::vector<TRangeCopyPlace> places;
        const int32_t copies = pick(1, 4);
        for (int32_t k = 0; k < copies; ++k) {
            const size_t range = static_cast<size_t>(pick(0, sources - 1));
            const int32_t rows = pick(-50, 60);
            places.push_back({range, rows, pick(-3, 12)});
        }
        const size_t before = static_cast<size_t>(GetObjectCount(walked));
        TEscherContainerRecord* walkRoot = walked.Drawings().EditTree(walked.Workbook(), walked.ActiveSheet()).Root();
        CopyObjectsInRangesByEach(walkRoot, ranges, places);
        TEscherContainerRecord* root = indexed.Drawings().EditTree(indexed.Workbook(), indexed.ActiveSheet()).Root();
        const TObjectAnchorIndex index(root);
        std::vector<std::vector<const TEscherRecord*>> objects;
        ASSERT_TRUE(ObjectsToCopyInRanges(root, index, ranges, objects));
        zv::CopyObjectsByEach(root, objects, places);
        const std::vector<std::string> now = state(indexed);
        ASSERT_EQ(now, state(walked));
        copied += now.size() - before;
        // The drawing's lengths are those a measure of the whole gives.
        const int32_t length = TDrawingEditor(root).PatriarchOf().Length;
        RefreshEscherLengths(TDrawingEditor(root).PatriarchOf());
        EXPECT_EQ(TDrawingEditor(root).PatriarchOf().Length, length);
    }
    EXPECT_GT(copied, 20u);
    // An anchor stored end before start: the index cannot tell, the walk does.
    TObjectProperties odd;
    odd.Anchor = TClientAnchor::Create(TZvAnchorType::MoveAndResize, 5, 0, 1, 0, 3, 0, 2, 0);
    AddAutoShape(indexed, odd, 1);
    TEscherContainerRecord* root = indexed.Drawings().EditTree(indexed.Workbook(), indexed.ActiveSheet()).Root();
    const TObjectAnchorIndex index(root);
    std::vector<std::vector<const TEscherRecord*>> objects;
    EXPECT_FALSE(ObjectsToCopyInRanges(root, index, {TXlsCellRange::Create(0, 0, 10, 10)}, objects));
}

// Questions asked of each object read the drawing as it is: an edit between
// them shows in the next answer, and a sheet without a drawing still raises.
TEST(DrawingEditing, QuestionsOfEachObjectFollowTheEditsBetweenThem)
{
    TXlsFile xls;
    xls.NewFile(1);
    try {
        GetObjectProperties(xls, 1);
        ADD_FAILURE();
    } catch (const EZuraVezXlsAdapterException& e) {
        EXPECT_EQ(e.ErrorCode(), XlsErr::EscherLoadError);
    }
    for (int32_t i = 0; i < 12; ++i) {
        TObjectProperties p;
        p.Anchor = TClientAnchor::Create(TZvAnchorType::MoveAndResize, 1 + 2 * i, 0, 1, 0, 2 + 2 * i, 0, 2, 0);
        AddAutoShape(xls, p, 1);
    }
    for (int32_t i = 1; i <= 12; ++i) {
        EXPECT_EQ(GetObjectProperties(xls, i).Anchor.Row1, 2 * i - 1);
        EXPECT_EQ(GetObjectsInRange(xls, TXlsCellRange::Create(2 * i - 1, 1, 2 * i, 3)),
                  (std::vector<int32_t>{i}));
    }
    SetObjectAnchor(xls, 5, TClientAnchor::Create(TZvAnchorType::MoveAndResize, 40, 0, 1, 0, 41, 0, 2, 0));
    EXPECT_EQ(GetObjectProperties(xls, 5).Anchor.Row1, 40);
    EXPECT_EQ(GetObjectsInRange(xls, TXlsCellRange::Create(40, 1, 41, 3)), (std::vector<int32_t>{5}));
    EXPECT_TRUE(GetObjectsInRange(xls, TXlsCellRange::Create(9, 1, 10, 3)).empty());
    DeleteObject(xls, 1);
    EXPECT_EQ(GetObjectProperties(xls, 1).Anchor.Row1, 3);
    EXPECT_EQ(GetObjectsInRange(xls, TXlsCellRange::Create(40, 1, 41, 3)), (std::vector<int32_t>{4}));
}

// Texts set object by object keep the object list: each answer between the
// edits is that of a copy whose lists are read again.
TEST(DrawingEditing, TextsSetOneByOneAnswerAsAFreshRead)
{
    TXlsFile kept;
    TXlsFile fresh;
    for (TXlsFile* xls : {&kept, &fresh}) {
        xls->NewFile(1);
        for (int32_t i = 0; i < 8; ++i) {
            TObjectProperties p;
            p.Anchor = TClientAnchor::Create(TZvAnchorType::MoveAndResize, 1 + 2 * i, 0, 1, 0, 2 + 2 * i, 0, 2, 0);
            p.ShapeName = u"Box" + Utf8ToUtf16(std::to_string(i));
            if (i % 3 == 0)
                p.ShapeText = TDrawingRichString::CreateFromString(u"was");
            AddAutoShape(*xls, p, i % 2 ? 1 : 202);
        }
    }
    const auto answers = [](TXlsFile& xls) {
        std::vector<std::string> out;
        for (int32_t i = 1; i <= xls.GetObjectCount(); ++i) {
            const TObjectPropertiesNode p = GetObjectProperties(xls, i);
            out.push_back(Utf16ToUtf8(xls.GetObjectName(i)) + "|" + Utf16ToUtf8(p.Text) + "|" +
                          std::to_string(p.Anchor.Row1) + "|" + std::to_string(xls.FindObjectByShapeId(xls.GetObjectShapeId(i))));
        }
        return out;
    };
    for (int32_t i = 1; i <= 8; ++i) {
        // Every third object loses its text: its text box goes.
        const std::u16string text = i % 3 == 1 ? u"" : u"text " + Utf8ToUtf16(std::to_string(i));
        SetObjectText(kept, i, u"", text);
        SetObjectText(fresh, i, u"", text);
        fresh.Drawings().EditTree(fresh.Workbook(), fresh.ActiveSheet());
        EXPECT_EQ(answers(kept), answers(fresh)) << "after object " << i;
        EXPECT_EQ(Utf16ToUtf8(GetObjectProperties(kept, i).Text), Utf16ToUtf8(text));
    }
    SetObjectTextLink(kept, 2, u"", u"A1");
    SetObjectTextLink(fresh, 2, u"", u"A1");
    fresh.Drawings().EditTree(fresh.Workbook(), fresh.ActiveSheet());
    EXPECT_EQ(answers(kept), answers(fresh));
}

// The objects in a range come from an index by anchor rows once the same
// drawing is asked twice: over random anchors (some given end before start),
// random ranges (some of one row, some upside down) and the edits between the
// questions, every answer is that of the walk over all the objects.
TEST(DrawingEditing, ObjectsInRangeAnswerAsTheWalkOverRandomAnchors)
{
    TXlsFile xls;
    xls.NewFile(1);
    std::mt19937 random(7);
    const auto pick = [&random](int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(random);
    };
    const auto anyAnchor = [&] {
        int32_t row1 = pick(1, 40), col1 = pick(1, 6);
        int32_t row2 = row1 + pick(0, 4), col2 = col1 + pick(0, 2);
        if (pick(0, 9) == 0)
            std::swap(row1, row2);
        if (pick(0, 9) == 0)
            std::swap(col1, col2);
        return TClientAnchor::Create(TZvAnchorType::MoveAndResize, row1, 0, col1, 0, row2, 0, col2, 0);
    };
    const auto add = [&] {
        TObjectProperties p;
        p.Anchor = anyAnchor();
        AddAutoShape(xls, p, 1);
    };
    for (int32_t i = 0; i < 60; ++i)
        add();
    const auto walk = [&xls](const TXlsCellRange& r) {
        const TDrawingEditor editor(xls.Drawings().Tree(xls.Workbook(), xls.ActiveSheet()).Root());
        std::vector<int32_t> found =
            editor.FindObjectsInRange(TXlsCellRange::Create(r.Top - 1, r.Left - 1, r.Bottom - 1, r.Right - 1));
        for (int32_t& i : found)
            ++i;
        return found;
    };
    size_t answers = 0;
    for (int32_t round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const int32_t count = GetObjectCount(xls);
        switch (pick(0, 5)) {
        case 0:
            SetObjectAnchor(xls, pick(1, count), anyAnchor());
            break;
        case 4:  // the workbook object's own setter, which keeps the object list
            xls.SetObjectAnchor(pick(1, count), u"", anyAnchor());
            break;
        case 1:
            DeleteObject(xls, pick(1, count));
            break;
        case 2:
            add();
            break;
        case 3:
            SendObjectToBack(xls, pick(1, count));
            break;
        default:
            break;
        }
        for (int32_t q = 0; q < 25; ++q) {
            int32_t top = pick(1, 44), left = pick(1, 8);
            int32_t bottom = top + pick(-1, 8), right = left + pick(-1, 3);
            if (q == 0) {
                top = left = 1;
                bottom = right = 60;
            }
            const TXlsCellRange range = TXlsCellRange::Create(top, left, std::max(bottom, 1), std::max(right, 1));
            const std::vector<int32_t> expected = walk(range);
            EXPECT_EQ(GetObjectsInRange(xls, range), expected) << top << "," << left << "," << bottom << "," << right;
            answers += expected.size();
        }
    }
    // The ranges found objects, not only empty answers.
    EXPECT_GT(answers, 200u);
}

// Range edits read only the objects they can change through the drawing's
// anchor index: an edit after the last object reads none, deleting the rows
// of the last objects one by one reads those objects alone, and an insert
// above all of them reads each object that moves.
TEST(DrawingEditing, RangeEditsReadOnlyTheObjectsTheyCanChange)
{
    TXlsFile xls;
    xls.NewFile(1);
    constexpr int32_t count = 120;
    int32_t movers = 0;
    for (int32_t i = 0; i < count; ++i) {
        // Every fourth object stays where it is, but not the last ones.
        const bool fixed = i % 4 == 1 && i < count - 12;
        movers += fixed ? 0 : 1;
        TObjectProperties p;
        p.Anchor = TClientAnchor::Create(fixed ? TZvAnchorType::DontMoveAndDontResize : TZvAnchorType::MoveAndResize,
                                         1 + 2 * i, 0, 1, 0, 2 + 2 * i, 0, 2, 0);
        AddAutoShape(xls, p, 1);
    }
    // The first edit reads the index.
    xls.InsertAndCopyRange(Rows(1000, 1000), TFlxInsertMode::ShiftRowDown);
    uint64_t before = AnchorIndexVisits();
    xls.InsertAndCopyRange(Rows(500, 501), TFlxInsertMode::ShiftRowDown);
    xls.DeleteRange(Rows(400, 402), TFlxInsertMode::ShiftRowDown);
    xls.InsertAndCopyRange(TXlsCellRange::Create(1, 5, 300, 5), TFlxInsertMode::ShiftColRight);
    xls.MoveRange(TXlsCellRange::Create(300, 1, 300, 2), 301, 1, TFlxInsertMode::NoneDown);
    EXPECT_EQ(AnchorIndexVisits(), before);
    EXPECT_EQ(GetObjectCount(xls), count);

    for (int32_t i = count - 1; i >= count - 10; --i) {
        before = AnchorIndexVisits();
        xls.DeleteRange(Rows(1 + 2 * i, 2 + 2 * i), TFlxInsertMode::ShiftRowDown);
        // The question for the objects inside and the deletion itself.
        EXPECT_LE(AnchorIndexVisits() - before, 2u) << i;
        EXPECT_EQ(GetObjectCount(xls), i);
    }
    movers -= 10;
    before = AnchorIndexVisits();
    xls.InsertAndCopyRange(Rows(1, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(AnchorIndexVisits() - before, static_cast<uint64_t>(movers));
    EXPECT_EQ(GetObjectProperties(xls, 1).Anchor.Row1, 2);
    EXPECT_EQ(GetObjectProperties(xls, 2).Anchor.Row1, 3);  // fixed
    EXPECT_EQ(GetObjectProperties(xls, count - 10).Anchor.Row1, 2 * (count - 10));
}

// Objects of every kind added one by one between row inserts: the index
// by anchors read at the first insert takes each object added in, and the
// inserts move the new objects with the old.
TEST(DrawingEditing, ObjectsAddedBetweenRangeEditsJoinTheKeptIndex)
{
    TXlsFile xls;
    xls.NewFile(1);
    for (int32_t i = 0; i < 20; ++i) {
        TObjectProperties p;
        p.Anchor = test::At(1 + 2 * i, 1, 2 + 2 * i, 2);
        AddAutoShape(xls, p, 1);
    }
    xls.InsertAndCopyRange(Rows(1, 1), TFlxInsertMode::ShiftRowDown);
    const uint64_t read = AnchorIndexReadings();
    TImageProperties picture;
    picture.Anchor = test::At(60, 1, 61, 2);
    // Ten rows apart: each insert moves them all.
    const std::vector<std::pair<const char*, std::function<int32_t()>>> adds = {
        {"picture",
         [&] {
             xls.AddImage(test::Png(), TXlsImgType::Png, picture);
             return GetObjectCount(xls);
         }},
        {"shape",
         [&] {
             TObjectProperties p;
             p.Anchor = test::At(70, 1, 70, 2);
             return AddAutoShape(xls, p, 1);
         }},
        {"linked check box", [&] { return AddCheckbox(xls, test::At(80, 1, 80, 2), u"b", 1, test::Cell(1, 5), u""); }},
        {"option button", [&] { return AddRadioButton(xls, test::At(90, 1, 90, 2), u"r", u""); }},
        {"button with a macro", [&] { return AddButton(xls, test::At(100, 1, 100, 2), u"Go", u"", u"Run"); }},
        {"list box", [&] { return AddListBox(xls, test::At(110, 1, 111, 2), u"", test::Cell(2, 5), {}, 0, 1); }},
    };
    for (const auto& [name, add] : adds) {
        SCOPED_TRACE(name);
        const int32_t index = add();
        const int32_t row = GetObjectProperties(xls, index).Anchor.Row1;
        xls.InsertAndCopyRange(Rows(1, 2), TFlxInsertMode::ShiftRowDown);
        EXPECT_EQ(GetObjectProperties(xls, index).Anchor.Row1, row + 2);
        EXPECT_EQ(GetObjectsInRange(xls, Rows(row + 2, row + 3)), std::vector<int32_t>{index});
        EXPECT_EQ(AnchorIndexReadings(), read);
    }
    // The first shape moved with every insert.
    EXPECT_EQ(GetObjectProperties(xls, 1).Anchor.Row1, 2 + 2 * 6);
}

// Range edits made through the index the drawing keeps leave every object
// as the same edits made with an index read afresh before each: over random
// anchors (fixed, moving only, some stored end before start, comment boxes)
// and random inserts, deletions and moves of rows, columns and cells.
TEST(DrawingEditing, RangeEditsThroughTheKeptIndexAnswerAsAFreshReading)
{
    TXlsFile kept;
    TXlsFile fresh;
    std::mt19937 random(11);
    const auto pick = [&random](int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(random);
    };
    std::vector<TClientAnchor> anchors;
    for (int32_t i = 0; i < 50; ++i) {
        int32_t row1 = pick(1, 40), col1 = pick(1, 8);
        int32_t row2 = row1 + pick(0, 4), col2 = col1 + pick(0, 2);
        if (pick(0, 9) == 0)
            std::swap(row1, row2);
        if (pick(0, 9) == 0)
            std::swap(col1, col2);
        const TZvAnchorType type = std::array{TZvAnchorType::MoveAndResize, TZvAnchorType::MoveDontResize,
                                              TZvAnchorType::DontMoveAndDontResize}[pick(0, 2)];
        anchors.push_back(TClientAnchor::Create(type, row1, pick(0, 200), col1, pick(0, 900), row2, pick(0, 200), col2,
                                                pick(0, 900)));
    }
    for (TXlsFile* xls : {&kept, &fresh}) {
        xls->NewFile(1);
        for (size_t i = 0; i < anchors.size(); ++i) {
            TObjectProperties p;
            p.Anchor = anchors[i];
            p.ShapeName = u"S" + Utf8ToUtf16(std::to_string(i));
            AddAutoShape(*xls, p, 1);
            if (i % 10 == 0)
                xls->SetCommentText(anchors[i].Row1, 12, u"note");
        }
    }
    const auto state = NamesAndWholeAnchors;
    size_t changed = 0;
    for (int32_t round = 0; round < 80; ++round) {
        SCOPED_TRACE(round);
        const int32_t top = pick(1, 44), left = pick(1, 10);
        const TXlsCellRange cells = TXlsCellRange::Create(top, left, top + pick(0, 5), left + pick(0, 3));
        const std::vector<std::string> was = state(kept);
        // The fresh copy's index goes before each edit.
        fresh.Drawings().EditTree(fresh.Workbook(), fresh.ActiveSheet());
        const int32_t kind = pick(0, 7);
        const TClientAnchor added = TClientAnchor::Create(TZvAnchorType::MoveAndResize, top, 0, left, 0, top + pick(0, 3),
                                                          0, left + pick(0, 2), 0);
        const TFlxInsertMode down = pick(0, 1) ? TFlxInsertMode::ShiftRangeDown : TFlxInsertMode::ShiftRangeRight;
        const int32_t destRow = pick(1, 40), destCol = pick(1, 10);
        for (TXlsFile* xls : {&kept, &fresh}) {
            switch (kind) {
            case 0:
                xls->InsertAndCopyRange(Rows(cells.Top, cells.Bottom), TFlxInsertMode::ShiftRowDown);
                break;
            case 1:
                xls->DeleteRange(Rows(cells.Top, cells.Bottom), TFlxInsertMode::ShiftRowDown);
                break;
            case 2:
                xls->InsertAndCopyRange(cells, down);
                break;
            case 3:
                xls->DeleteRange(cells, down == TFlxInsertMode::ShiftRangeDown ? down : TFlxInsertMode::ShiftColRight);
                break;
            case 4:
                xls->DeleteRange(cells, TFlxInsertMode::NoneDown);
                break;
            case 7:  // an object added: a picture, a shape or a check box in turn
                if (round % 3 == 0) {
                    TImageProperties p;
                    p.Anchor = added;
                    p.ShapeName = u"P" + Utf8ToUtf16(std::to_string(round));
                    xls->AddImage(test::Png(), TXlsImgType::Png, p);
                } else if (round % 3 == 1) {
                    TObjectProperties p;
                    p.Anchor = added;
                    p.ShapeName = u"A" + Utf8ToUtf16(std::to_string(round));
                    AddAutoShape(*xls, p, 1);
                } else {
                    AddCheckbox(*xls, added, u"box", 0, TCellAddress(), u"C" + Utf8ToUtf16(std::to_string(round)));
                }
                break;
            default:
                xls->MoveRange(cells, destRow, destCol, TFlxInsertMode::NoneDown);
                break;
            }
        }
        const std::vector<std::string> now = state(kept);
        ASSERT_EQ(now, state(fresh)) << "edit " << kind;
        changed += now != was;
        for (int32_t q = 0; q < 5; ++q) {
            const int32_t r = pick(1, 44), c = pick(1, 10);
            const TXlsCellRange range = TXlsCellRange::Create(r, c, r + pick(0, 8), c + pick(0, 3));
            EXPECT_EQ(GetObjectsInRange(kept, range), GetObjectsInRange(fresh, range));
        }
    }
    EXPECT_GT(changed, 20u);
}

// Objects moved in drawing order by each of the four reorders, between row
// inserts and questions by range, keep the index by anchors and the one by
// object ids: over random anchors (many sharing their top row, some fixed,
// some stored end before start, after a deletion that left gaps in the
// index) every edit leaves the objects as a fresh reading of the same edits
// has them, every question answers as the walk, each id finds the record of
// its object, and neither index is read again.
TEST(DrawingEditing, ReordersKeepTheAnchorAndIdIndexes)
{
    TXlsFile kept;
    TXlsFile fresh;
    std::mt19937 random(23);
    const auto pick = [&random](int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(random);
    };
    std::vector<TClientAnchor> anchors;
    for (int32_t i = 0; i < 40; ++i) {
        int32_t row1 = pick(1, 12);
        int32_t col1 = pick(1, 6);
        int32_t row2 = row1 + pick(0, 3);
        const int32_t col2 = col1 + pick(0, 2);
        if (pick(0, 9) == 0)
            std::swap(row1, row2);
        const TZvAnchorType type = pick(0, 3) == 0 ? TZvAnchorType::DontMoveAndDontResize : TZvAnchorType::MoveAndResize;
        anchors.push_back(TClientAnchor::Create(type, row1, 0, col1, 0, row2, 0, col2, 0));
    }
    for (TXlsFile* xls : {&kept, &fresh}) {
        xls->NewFile(1);
        for (size_t i = 0; i < anchors.size(); ++i) {
            TObjectProperties p;
            p.Anchor = anchors[i];
            p.ShapeName = u"S" + Utf8ToUtf16(std::to_string(i));
            AddAutoShape(*xls, p, 1);
        }
        // A few objects go with their row, leaving gaps in the kept index.
        xls->DeleteRange(Rows(5, 5), TFlxInsertMode::ShiftRowDown);
    }
    const auto state = [](const TXlsFile& xls) {
        std::vector<std::string> out;
        for (int32_t i = 1; i <= GetObjectCount(xls); ++i) {
            const TObjectPropertiesNode n = GetObjectProperties(xls, i);
            out.push_back(Utf16ToUtf8(n.Name) + ":" + std::to_string(n.Anchor.Row1) + "," +
                          std::to_string(n.Anchor.Col1) + "," + std::to_string(n.Anchor.Row2));
        }
        return out;
    };
    const auto walk = ObjectsInRangeByTheWalk;
    // Each object's OBJ id finds the client record inside that object.
    const auto idsFindTheirObjects = [](TXlsFile& xls) {
        const TDrawingEditor editor(xls.Drawings().Tree(xls.Workbook(), xls.ActiveSheet()).Root());
        const TEscherSpgrContainerRecord& patriarch = editor.PatriarchOf();
        int32_t found = 0;
        for (int32_t i = 1; i < patriarch.Children.Count(); ++i) {
            const auto* object = dynamic_cast<const TEscherContainerRecord*>(patriarch.Children[i]);
            for (int32_t c = 0; object && c < object->Children.Count(); ++c)
                if (const auto* data = dynamic_cast<const TEscherClientDataRecord*>(object->Children[c]))
                    found += xls.Drawings().FindObjectById(xls.Workbook(), xls.ActiveSheet(), data->GetObjId()) == data;
        }
        return found;
    };
    const int32_t count = GetObjectCount(kept);
    ASSERT_LT(count, static_cast<int32_t>(anchors.size()));
    ASSERT_EQ(idsFindTheirObjects(kept), count);
    // Reorders whose objects hold equal keys in the index come up.
    const uint64_t anchorsRead = AnchorIndexReadings();
    const uint64_t idsRead = ObjectIdIndexReadings();
    uint64_t freshReadings = 0;
    size_t found = 0;
    for (int32_t round = 0; round < 80; ++round) {
        SCOPED_TRACE(round);
        const int32_t kind = pick(0, 4);
        const int32_t object = pick(1, count);
        const int32_t row = pick(1, 14);
        for (TXlsFile* xls : {&kept, &fresh}) {
            const uint64_t before = AnchorIndexReadings() + ObjectIdIndexReadings();
            switch (kind) {
            case 0: SendObjectToBack(*xls, object); break;
            case 1: BringObjectToFront(*xls, object); break;
            case 2: SendObjectBackward(*xls, object); break;
            case 3: BringObjectForward(*xls, object); break;
            default: xls->InsertAndCopyRange(Rows(row, row), TFlxInsertMode::ShiftRowDown); break;
            }
            if (xls == &fresh)
                freshReadings += AnchorIndexReadings() + ObjectIdIndexReadings() - before;
        }
        const std::vector<std::string> now = state(kept);
        fresh.Drawings().EditTree(fresh.Workbook(), fresh.ActiveSheet());
        ASSERT_EQ(now, state(fresh)) << "edit " << kind;
        for (int32_t q = 0; q < 4; ++q) {
            const int32_t top = pick(1, 16);
            const int32_t left = pick(1, 6);
            const int32_t bottom = top + pick(0, 6);
            const int32_t right = left + pick(0, 3);
            const TXlsCellRange range = TXlsCellRange::Create(top, left, bottom, right);
            const std::vector<int32_t> expected = walk(kept, range);
            ASSERT_EQ(GetObjectsInRange(kept, range), expected) << top << "," << left << "," << bottom << "," << right;
            found += expected.size();
        }
        ASSERT_EQ(idsFindTheirObjects(kept), count);
    }
    EXPECT_GT(found, 60u);
    EXPECT_EQ(AnchorIndexReadings() - anchorsRead + ObjectIdIndexReadings() - idsRead, freshReadings);
}

// Objects sent to the back or the front between range edits that remove
// objects (leaving gaps in the index by anchors), move them and shift them:
// the index follows the slots the reorders turn, so every edit leaves the
// objects as a fresh reading of the same edits has them, and every
// question by range answers as the walk.
TEST(DrawingEditing, ReordersAmongRemovingRangeEditsAnswerAsTheWalk)
{
    TXlsFile kept;
    TXlsFile fresh;
    std::mt19937 random(37);
    const auto pick = [&random](int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(random);
    };
    for (TXlsFile* xls : {&kept, &fresh})
        xls->NewFile(1);
    for (int32_t i = 0; i < 60; ++i) {
        const int32_t row1 = pick(1, 30);
        const int32_t col1 = pick(1, 6);
        const int32_t rows = pick(0, 2);
        const int32_t cols = pick(0, 2);
        const bool fixed = pick(0, 4) == 0;
        TObjectProperties p;
        p.Anchor = TClientAnchor::Create(fixed ? TZvAnchorType::DontMoveAndDontResize : TZvAnchorType::MoveAndResize,
                                         row1, 0, col1, 0, row1 + rows, 0, col1 + cols, 0);
        p.ShapeName = u"S" + Utf8ToUtf16(std::to_string(i));
        for (TXlsFile* xls : {&kept, &fresh})
            AddAutoShape(*xls, p, 1);
    }
    const auto state = [](const TXlsFile& xls) {
        std::string out;
        for (int32_t i = 1; i <= GetObjectCount(xls); ++i) {
            const TObjectPropertiesNode n = GetObjectProperties(xls, i);
            out += Utf16ToUtf8(n.Name) + ":" + std::to_string(n.Anchor.Row1) + "," + std::to_string(n.Anchor.Col1) +
                   "," + std::to_string(n.Anchor.Row2) + ";";
        }
        return out;
    };
    const auto walk = ObjectsInRangeByTheWalk;
    size_t found = 0;
    for (int32_t round = 0; round < 90 && GetObjectCount(kept) > 1; ++round) {
        SCOPED_TRACE(round);
        const int32_t count = GetObjectCount(kept);
        const int32_t kind = pick(0, 5);
        const int32_t object = pick(1, count);
        const int32_t row = pick(1, 30);
        const int32_t col = pick(1, 6);
        const int32_t destRow = pick(1, 30);
        for (TXlsFile* xls : {&kept, &fresh}) {
            switch (kind) {
            case 0: SendObjectToBack(*xls, object); break;
            case 1: BringObjectToFront(*xls, object); break;
            case 2: (round % 2 == 0 ? SendObjectBackward : BringObjectForward)(*xls, object); break;
            case 3:
                // A band of rows, so that most objects go before the end.
                xls->DeleteRange(TXlsCellRange::Create(row, 1, row + 5, 9), TFlxInsertMode::NoneDown);
                break;
            case 4:
                xls->MoveRange(TXlsCellRange::Create(row, col, row + 1, col + 1), destRow, col, TFlxInsertMode::NoneDown);
                break;
            default: xls->InsertAndCopyRange(Rows(row, row), TFlxInsertMode::ShiftRowDown); break;
            }
        }
        const std::string now = state(kept);
        fresh.Drawings().EditTree(fresh.Workbook(), fresh.ActiveSheet());
        ASSERT_EQ(now, state(fresh)) << "edit " << kind;
        for (int32_t q = 0; q < 4; ++q) {
            const int32_t top = pick(1, 32);
            const int32_t left = pick(1, 6);
            const int32_t bottom = top + pick(0, 6);
            const int32_t right = left + pick(0, 3);
            const TXlsCellRange range = TXlsCellRange::Create(top, left, bottom, right);
            const std::vector<int32_t> expected = walk(kept, range);
            ASSERT_EQ(GetObjectsInRange(kept, range), expected) << top << "," << left << "," << bottom << "," << right;
            found += expected.size();
        }
    }
    EXPECT_GT(found, 40u);
}

} // namespace
} // namespace zv
