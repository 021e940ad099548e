// Form controls inside a group, reached through the workbook object by an
// object path ("\1\2", "@name", "|shape id"): each member keeps its own
// state, links and properties. The links of embedded (ActiveX) controls.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "workbook/EditTestSupport.h"
#include "BuiltDrawings.h"
#include "containers/PackagePartsAndRelationships.h"
#include "core/ZuraVezException.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/SheetDrawingBuilder.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "platform/Utf.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsFormControls.h"

namespace zv {
namespace {

using zv::test::Cell;

TBuiltShape Member(int32_t objType, const char16_t* name, std::array<int32_t, 4> rect)
{
    TBuiltShape shape;
    shape.ObjType = static_cast<TBuiltObjType>(objType);
    shape.ShapeType = 201;
    shape.Name = name;
    shape.HasChildRect = true;
    shape.ChildRect = rect;
    shape.Control = std::make_shared<TFormControlData>();
    shape.Control->ObjType = objType;
    shape.Control->HasCheck = objType == 11;
    shape.Control->HasList = objType == 20;
    return shape;
}

// Object 1: a group "G" of a label "L", the check boxes "A" and "B" and the
// drop-down "D"; object 2: a check box "Alone".
void GroupedControls(TXlsFile& xls)
{
    TBuiltShape alone = Member(11, u"Alone", {0, 0, 0, 0});
    alone.HasChildRect = false;
    test::PutGroupAndObject(xls,
                            {Member(14, u"L", {0, 0, 1000, 500}), Member(11, u"A", {1000, 0, 2000, 500}),
                             Member(11, u"B", {2000, 0, 3000, 500}), Member(20, u"D", {3000, 0, 4000, 500})},
                            alone);
}

// Controls inside a shape group keep no list: a question about an option
// button reads them all, and notes that no list can be kept, so that the
// next question does not try again; an edit of the drawing ends the note.
TEST(ControlPaths, ControlsOfAGroupAreNotedAsNotKept)
{
    TXlsFile xls;
    GroupedControls(xls);
    TXlsDrawings& drawings = xls.Drawings();
    EXPECT_FALSE(drawings.ControlsCannotBeKept(xls.Workbook(), xls.ActiveSheet()));
    EXPECT_FALSE(GetRadioButtonState(xls, 1));
    EXPECT_EQ(GetObjectLinkedCell(xls, 2), TCellAddress::CreateNull());
    EXPECT_TRUE(drawings.ControlsCannotBeKept(xls.Workbook(), xls.ActiveSheet()));
    EXPECT_EQ(drawings.KeptControls(xls.Workbook(), xls.ActiveSheet()), nullptr);
    EXPECT_EQ(GetCheckboxState(xls, 1, u"@A"), 0);
    SetObjectAnchor(xls, 2, TClientAnchor::Create(TZvAnchorType::MoveAndResize, 5, 0, 1, 0, 6, 0, 2, 0));
    EXPECT_FALSE(drawings.ControlsCannotBeKept(xls.Workbook(), xls.ActiveSheet()));
}

// The path addresses one member: its state and link are its own, the other
// members' stay. A check box's state is that of the first check box of what
// is addressed (the group: "A"; the label: none, 2).
TEST(ControlPaths, MembersOfAGroupKeepTheirOwnStateAndLinks)
{
    TXlsFile xls;
    GroupedControls(xls);
    ASSERT_EQ(GetObjectCount(xls), 2);
    const std::u16string idOfB = u"|" + Utf8ToUtf16(std::to_string(GetObjectProperties(xls, 1).Children[2].ShapeId));
    EXPECT_EQ(GetCheckboxState(xls, 1, u"@L"), 2);
    EXPECT_EQ(GetCheckboxState(xls, 1, u"\\1\\2"), 0);

    SetCheckboxState(xls, 1, u"@b", 1);
    EXPECT_EQ(GetCheckboxState(xls, 1, u"\\1\\3"), 1);
    EXPECT_EQ(GetCheckboxState(xls, 1, idOfB), 1);
    EXPECT_EQ(GetCheckboxState(xls, 1, u"@A"), 0);
    EXPECT_EQ(GetCheckboxState(xls, 2), 0);
    SetCheckboxState(xls, 1, 2);
    EXPECT_EQ(GetCheckboxState(xls, 1, u"@A"), 2);
    EXPECT_EQ(GetCheckboxState(xls, 1), 2);
    SetCheckboxState(xls, 1, u"@A", 0);

    // Relative to the object index, and a name that skips the index test.
    SetObjectLinkedCell(xls, 1, u"2", Cell(1, 6));
    EXPECT_EQ(GetObjectLinkedCell(xls, 1, u"@A").GetCellRef(), u"$F$1");
    EXPECT_TRUE(GetObjectLinkedCell(xls, 1, u"@B").IsNull());
    EXPECT_EQ(GetObjectLinkedCell(xls, 99, u"@A").GetCellRef(), u"$F$1");
    SetCheckboxState(xls, 1, u"@A", 1);
    EXPECT_TRUE(xls.GetCellValue(1, 6).AsBoolean());
    xls.SetCellValue(1, 6, TCellValue::FromBoolean(false), -1);
    EXPECT_EQ(GetCheckboxState(xls, 1, u"@A"), 0);
    EXPECT_EQ(GetCheckboxState(xls, 1, u"@B"), 1);

    SetObjectLinkedCell(xls, 1, u"@D", Cell(2, 6));
    SetObjectInputRange(xls, 1, u"@D", TCellAddressRange::Create(Cell(1, 8), Cell(4, 8)));
    SetComboBoxSelection(xls, 1, u"@D", 3);
    EXPECT_EQ(xls.GetCellValue(2, 6).AsNumber(), 3);
    EXPECT_EQ(GetComboBoxSelection(xls, 1, u"@D"), 3);
    for (const TSheetControl& c : GetSheetControls(xls))
        EXPECT_EQ(c.InputRange, c.Name == u"D" ? u"$H$1:$H$4" : u"") << Utf16ToUtf8(c.Name);

    SetObjectMacro(xls, 1, u"@A", u"Macro1");
    EXPECT_EQ(GetObjectMacro(xls, 1, u"@A"), u"Macro1");
    EXPECT_EQ(GetObjectMacro(xls, 1, u"@B"), u"");
    SetObjectMacro(xls, 1, u"@A", u"");
    EXPECT_EQ(GetObjectMacro(xls, 1, u"@A"), u"");

    const TObjectPropertiesNode b = GetObjectProperties(xls, 1, u"@B");
    EXPECT_EQ(b.Name, u"B");
    EXPECT_EQ(b.Path, u"\\1\\3");
    EXPECT_EQ(b.ObjType, 11);
    const IShapeProperties tree = GetObjectShapePropertiesAt(xls, 1, u"\\1\\3");
    EXPECT_EQ(tree->GetShapeName(), u"B");
    EXPECT_EQ(tree->GetObjectPath(), u"\\1\\3");
    EXPECT_EQ(GetObjectShapePropertiesAt(xls, 1, {})->GetObjectPath(), u"\\1");

    // By shape id both readers answer the member itself, and the group whole.
    const TObjectPropertiesNode group = GetObjectProperties(xls, 1);
    const int64_t idB = group.Children[2].ShapeId;
    EXPECT_EQ(GetObjectPropertiesByShapeId(xls, idB)->Path, u"\\1\\3");
    EXPECT_EQ(xls.GetObjectShapePropertiesByShapeId(idB)->GetObjectPath(), u"\\1\\3");
    EXPECT_EQ(xls.GetObjectShapePropertiesByShapeId(idB)->GetShapeName(), u"B");
    EXPECT_EQ(GetObjectPropertiesByShapeId(xls, group.ShapeId)->Children.size(), 4u);
    EXPECT_EQ(xls.GetObjectShapePropertiesByShapeId(group.ShapeId)->GetObjectPath(), u"\\1");
}

// A path that addresses nothing raises XlsErr 58, for readers and setters
// alike, and changes nothing.
TEST(ControlPaths, APathToNothingIsRefused)
{
    TXlsFile xls;
    GroupedControls(xls);
    const std::vector<std::function<void(const std::u16string&)>> uses = {
        [&](const std::u16string& p) { GetCheckboxState(xls, 1, p); },
        [&](const std::u16string& p) { SetCheckboxState(xls, 1, p, 1); },
        [&](const std::u16string& p) { SetObjectLinkedCell(xls, 1, p, Cell(1, 1)); },
        [&](const std::u16string& p) { GetObjectSpinProperties(xls, 1, p); },
        [&](const std::u16string& p) { SetObjectMacro(xls, 1, p, u"Go"); },
        [&](const std::u16string& p) { GetObjectMacro(xls, 1, p); },
        [&](const std::u16string& p) { GetObjectFormulaText(xls, 1, p); },
        [&](const std::u16string& p) { GetObjectProperties(xls, 1, p); },
        [&](const std::u16string& p) { GetObjectShapePropertiesAt(xls, 1, p); },
    };
    for (const std::u16string path : {u"@None", u"\\1\\9", u"|999999", u"\\3", u"7"}) {
        for (size_t i = 0; i < uses.size(); ++i) {
            SCOPED_TRACE(Utf16ToUtf8(path) + " use " + std::to_string(i));
            try {
                uses[i](path);
                ADD_FAILURE() << "no error";
            } catch (const EZuraVezXlsAdapterException& e) {
                EXPECT_EQ(e.ErrorCode(), XlsErr::ObjectPathNotFound);
            }
        }
    }
    EXPECT_EQ(GetCheckboxState(xls, 1, u"@A"), 0);
    EXPECT_TRUE(GetObjectLinkedCell(xls, 1, u"@A").IsNull());
}

// An embedded control keeps its linked cell and list range in its picture
// formula: both are set and removed there, as for a form control.
TEST(ControlPaths, EmbeddedControlsTakeNewLinks)
{
    TXlsFile xls;
    xls.NewFile(1);
    TImageProperties picture;
    picture.Anchor = TClientAnchor::Create(TZvAnchorType::MoveAndResize, 2, 0, 2, 0, 4, 0, 4, 0);
    picture.ShapeName = u"Cmd";
    const int32_t index = AddEmbeddedControl(xls, {}, TXlsImgType::Bmp, picture, u"Forms.ListBox.1",
                                             std::make_shared<TPartsAndRelationships>(), u"$A$1", u"$B$1:$B$4");
    SetObjectLinkedCell(xls, index, Cell(3, 3));
    SetObjectInputRange(xls, index, TCellAddressRange::Create(Cell(1, 4), Cell(6, 4)));
    TSheetControl c = GetSheetControl(xls, index);
    EXPECT_EQ(c.LinkedCell, u"$C$3");
    EXPECT_EQ(c.InputRange, u"$D$1:$D$6");
    EXPECT_EQ(GetObjectLinkedCell(xls, index).GetCellRef(), u"$C$3");

    SetObjectLinkedCell(xls, index, TCellAddress::CreateNull());
    SetObjectInputRange(xls, index, TCellAddressRange());
    c = GetSheetControl(xls, index);
    EXPECT_EQ(c.LinkedCell, u"");
    EXPECT_EQ(c.InputRange, u"");
    EXPECT_EQ(c.KindName(), u"activex");
}

} // namespace
} // namespace zv
