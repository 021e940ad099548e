// One control asked or set by its object index answers as the sheet's whole
// control list does: the control read from its object alone, the state and
// link stored into its own OBJ record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestData.h"
#include "workbook/EditTestSupport.h"
#include "platform/Utf.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsFormControls.h"

namespace zv {
namespace {

using zv::test::Cell;

TClientAnchor ControlRowsAt(int32_t row)
{
    return TClientAnchor::Create(TZvAnchorType::MoveAndResize, row, 0, 2, 0, row + 1, 0, 3, 0);
}

// Everything a caller reads of a control.
std::string DescribedControl(const TSheetControl& c)
{
    const TClientAnchor& a = c.Anchor;
    return std::to_string(c.ObjectIndex) + " " + std::to_string(c.ObjId) + " " + Utf16ToUtf8(c.KindName()) + " " +
           Utf16ToUtf8(c.Name) + " [" + Utf16ToUtf8(c.LinkedCell) + "] [" + Utf16ToUtf8(c.InputRange) + "] [" +
           Utf16ToUtf8(c.Macro) + "] state " + std::to_string(c.Data.CheckState) + " sel " +
           std::to_string(c.Data.Selected) + " group " + std::to_string(c.GroupPosition) + "/" +
           std::to_string(c.GroupFirst) + " flags " + std::to_string(c.ObjectFlags) + " at " +
           (a.IsSet() ? std::to_string(a.Row1) + "," + std::to_string(a.Col1) + ":" + std::to_string(a.Row2) + "," +
                            std::to_string(a.Col2)
                      : std::string("-")) +
           (c.IsOle ? " ole" : "") + (c.IsActiveX ? " activex" : "") + " " + Utf16ToUtf8(c.ProgId);
}

// For each object of the active sheet, GetSheetControl and the checked
// addressing agree with the first control the whole list gives it.
void ExpectEachObjectAsListed(const TXlsFile& xls)
{
    const std::vector<TSheetControl> all = GetSheetControls(xls);
    for (int32_t index = 1; index <= xls.GetObjectCount(); ++index) {
        SCOPED_TRACE(index);
        std::string listed = "none";
        for (const TSheetControl& c : all)
            if (c.ObjectIndex == index) {
                listed = DescribedControl(c);
                break;
            }
        const TSheetControl alone = GetSheetControl(xls, index);
        EXPECT_EQ(alone.ObjId == 0 ? "none" : DescribedControl(alone), listed);
    }
}

TEST(ControlQueries, EachObjectOfTheCorpusAnswersAsTheWholeList)
{
    for (const char* file : {"controls/controls.xlsx", "biff8/poi__15228.xls", "biff8/poi__29982.xls",
                             "biff8/poi__44593.xls", "biff8/poi__47847.xls", "xlsx/poi__ExcelWithAttachments.xlsm",
                             "xlsx/sheetjs__BlankSheetTypes.xlsm"}) {
        SCOPED_TRACE(file);
        TXlsFile xls;
        xls.Open(Utf8ToUtf16(zvtest::TestData(std::string(file))));
        for (int32_t sheet = 1; sheet <= xls.GetSheetCount(); ++sheet) {
            SCOPED_TRACE(sheet);
            xls.SetActiveSheetIndex(sheet);
            ExpectEachObjectAsListed(xls);
        }
    }
}

// The records an Open XML sheet keeps beside its controls are looked up
// by object id between reads: a range of controls copied, objects deleted from the front, the middle
// and the end, a box added and a state set between the reads, each object
// still answers as the whole list, and the records of deleted objects are
// not read.
TEST(ControlQueries, KeptRecordsFollowEditsBetweenReads)
{
    TXlsFile xls;
    xls.Open(Utf8ToUtf16(zvtest::TestData("controls/controls.xlsx")));
    for (int32_t sheet = 1; sheet <= xls.GetSheetCount(); ++sheet) {
        SCOPED_TRACE(sheet);
        xls.SetActiveSheetIndex(sheet);
        ExpectEachObjectAsListed(xls);
        // The copies' records join the sheet's.
        const int32_t before = xls.GetObjectCount();
        xls.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 60, 30), 100, 1, 1, TFlxInsertMode::NoneDown);
        EXPECT_EQ(xls.GetObjectCount(), 2 * before);
        ExpectEachObjectAsListed(xls);
        for (int32_t step = 0; xls.GetObjectCount() > 0 && step < 4; ++step) {
            SCOPED_TRACE(step);
            const int32_t count = xls.GetObjectCount();
            DeleteObject(xls, step % 2 == 0 ? 1 : (step == 1 ? (count + 1) / 2 : count));
            ExpectEachObjectAsListed(xls);
        }
        AddCheckbox(xls, ControlRowsAt(40), u"Added", 1, Cell(50, 2), u"");
        ExpectEachObjectAsListed(xls);
        SetCheckboxState(xls, xls.GetObjectCount(), 0);
        ExpectEachObjectAsListed(xls);
        EXPECT_EQ(GetCheckboxState(xls, xls.GetObjectCount()), 0);
    }
}

// Controls of an Open XML sheet linked one by one, their links kept as
// text beside the drawing: each takes its own link, the others keep theirs,
// and every object answers as the whole list.
TEST(ControlQueries, LinksSetOneByOneOnAnOpenXmlSheetKeepTheirOwn)
{
    TXlsFile xls;
    xls.Open(Utf8ToUtf16(zvtest::TestData("controls/controls.xlsx")));
    std::vector<int32_t> linked;
    for (int32_t index = 1; index <= xls.GetObjectCount(); ++index) {
        const TFormControlKind kind = GetSheetControl(xls, index).Data.Kind();
        if (kind != TFormControlKind::CheckBox && kind != TFormControlKind::Spinner &&
            kind != TFormControlKind::ListBox)
            continue;
        SetObjectLinkedCell(xls, index, Cell(100 + index, 2));
        linked.push_back(index);
        EXPECT_EQ(GetObjectLinkedCell(xls, index).Row(), 100 + index) << index;
    }
    ASSERT_GE(linked.size(), 6u);
    for (const int32_t index : linked)
        EXPECT_EQ(GetObjectLinkedCell(xls, index).Row(), 100 + index) << index;
    ExpectEachObjectAsListed(xls);
}

// Check boxes linked to cells among option buttons in a group box, a
// label and a list: each box set by its index changes its own state and
// cell only; the buttons keep their group.
TEST(ControlQueries, ControlsSetOneByOneChangeOnlyTheirOwn)
{
    TXlsFile xls;
    xls.NewFile(1);
    std::vector<int32_t> boxes;
    for (int32_t i = 0; i < 4; ++i)
        boxes.push_back(AddCheckbox(xls, ControlRowsAt(1 + 3 * i), u"Tick", 1, Cell(1 + i, 1), u""));
    AddGroupBox(xls, TClientAnchor::Create(TZvAnchorType::MoveAndResize, 20, 0, 1, 0, 30, 0, 6, 0), u"Box", u"");
    const int32_t first = AddRadioButton(xls, ControlRowsAt(22), u"One", u"");
    const int32_t second = AddRadioButton(xls, ControlRowsAt(25), u"Two", u"");
    SetObjectLinkedCell(xls, second, Cell(10, 1));
    AddLabel(xls, ControlRowsAt(40), u"Label", u"");
    const int32_t list = AddListBox(xls, ControlRowsAt(43), u"List", Cell(11, 1), TCellAddressRange::Create(Cell(1, 8), Cell(4, 8)), 0, 2);
    ExpectEachObjectAsListed(xls);

    SetCheckboxState(xls, boxes[1], 0);
    SetCheckboxState(xls, boxes[3], 2);
    SetObjectLinkedCell(xls, boxes[2], Cell(7, 1));
    SetCheckboxState(xls, boxes[2], 0);
    // Not a check box: nothing changes.
    SetCheckboxState(xls, list, 0);
    SetCheckboxState(xls, first, 0);
    const int32_t states[] = {1, 0, 0, 2};
    for (size_t i = 0; i < boxes.size(); ++i)
        EXPECT_EQ(GetCheckboxState(xls, boxes[i]), states[i]) << i;
    EXPECT_TRUE(xls.GetCellValue(1, 1).AsBoolean());
    EXPECT_FALSE(xls.GetCellValue(2, 1).AsBoolean());
    // The third box left its first cell for row 7.
    EXPECT_TRUE(xls.GetCellValue(3, 1).AsBoolean());
    EXPECT_FALSE(xls.GetCellValue(7, 1).AsBoolean());
    EXPECT_TRUE(xls.GetCellValue(4, 1).IsError());
    EXPECT_EQ(GetListBoxSelection(xls, list), 2);
    EXPECT_EQ(GetObjectLinkedCell(xls, boxes[2]).Row(), 7);
    // The group's link stays on its first button.
    EXPECT_EQ(GetSheetControl(xls, first).LinkedCell, u"$A$10");
    EXPECT_EQ(GetSheetControl(xls, second).GroupPosition, 2);
    ExpectEachObjectAsListed(xls);
    EXPECT_THROW(GetSheetControl(xls, xls.GetObjectCount() + 1), EZuraVezException);
    EXPECT_THROW(SetCheckboxState(xls, 0, 1), EZuraVezException);
}

} // namespace
} // namespace zv
