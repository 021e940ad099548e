// Form controls through the workbook object: every control of the corpus
// workbooks against the independent reading of tests/data/controls
// (controls.tsv: the VML shapes and control properties parts of .xlsx
// files, the OBJ records and drawing anchors of .xls files), and the states
// read through linked cells.
//
// Differences from the independent reading: none in the compared fields.
// Not compared: the names of binary controls (the script reads no shape
// properties), the macros of binary buttons (it reads no formulas) and the
// states of binary controls (the corpus .xls files hold only buttons and
// drop-down arrows).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "TestData.h"
#include "core/ZuraVezException.h"
#include "platform/DateTime.h"
#include "platform/Utf.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsFormControls.h"

namespace zv {
namespace {

std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    if (!line.empty() && line.back() == '\t')
        fields.emplace_back();
    return fields;
}

std::string A1(const TClientAnchor& a)
{
    if (!a.IsSet())
        return {};
    auto cell = [](int32_t row, int32_t col) {
        return Utf16ToUtf8(TCellAddress::EncodeColumn(col)) + std::to_string(row);
    };
    const std::string first = cell(a.Row1, a.Col1), last = cell(a.Row2, a.Col2);
    return first == last ? first : first + ":" + last;
}

std::string Stored(const TSheetControl& c)
{
    switch (c.Data.Kind()) {
    case TFormControlKind::CheckBox: {
        static const char* const names[] = {"unchecked", "checked", "mixed"};
        return names[c.Data.CheckState];
    }
    case TFormControlKind::OptionButton: return c.Data.CheckState == 1 ? "on" : "off";
    case TFormControlKind::ListBox:
    case TFormControlKind::DropDown: return c.Data.ManagedDropDown ? "" : std::to_string(c.Data.Selected);
    case TFormControlKind::Spinner:
    case TFormControlKind::ScrollBar: return std::to_string(c.Data.Spin.Value);
    default: return {};
    }
}

std::string Folder(const std::string& file)
{
    if (file == "controls.xlsx")
        return "controls/";
    return file.size() > 4 && file.substr(file.size() - 4) == ".xls" ? "biff8/" : "xlsx/";
}

TEST(FormControls, CorpusControlsMatchTheIndependentReading)
{
    std::ifstream in(zvtest::TestData("controls/controls.tsv"));
    std::map<std::string, std::vector<std::string>> expected;
    std::vector<std::string> order;
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> f = Split(line);
        ASSERT_EQ(f.size(), 8u) << line;
        if (!expected.count(f[0]))
            order.push_back(f[0]);
        std::string row = f[1];
        for (size_t i = 2; i < f.size(); ++i)
            row += "|" + f[i];
        expected[f[0]].push_back(row);
    }
    ASSERT_GE(order.size(), 7u);
    for (const std::string& file : order) {
        SCOPED_TRACE(file);
        TXlsFile xls;
        xls.Open(Utf8ToUtf16(zvtest::TestData(Folder(file) + file)));
        const bool binary = Folder(file) == "biff8/";
        std::vector<std::string> got;
        for (int32_t sheet = 1; sheet <= xls.GetSheetCount(); ++sheet) {
            xls.SetActiveSheetIndex(sheet);
            for (const TSheetControl& c : GetSheetControls(xls))
                got.push_back(Utf16ToUtf8(xls.GetActiveSheetName()) + "|" + Utf16ToUtf8(c.KindName()) + "|" +
                              (binary ? "" : Utf16ToUtf8(c.Name)) + "|" + A1(c.Anchor) + "|" +
                              (binary ? "" : Utf16ToUtf8(c.LinkedCell)) + "|" +
                              (binary ? "" : Utf16ToUtf8(c.InputRange)) + "|" + (binary ? "" : Stored(c)));
        }
        EXPECT_EQ(got, expected[file]);
    }
}

class ControlFile : public ::testing::Test {
protected:
    void SetUp() override { xls.Open(Utf8ToUtf16(zvtest::TestData("controls/controls.xlsx"))); }
    // The object index of the control with the name.
    int32_t Index(std::u16string_view name)
    {
        for (const TSheetControl& c : GetSheetControls(xls))
            if (c.Name == name)
                return c.ObjectIndex;
        ADD_FAILURE() << "no control " << Utf16ToUtf8(name);
        return 0;
    }
    TXlsFile xls;
};

TEST_F(ControlFile, CheckBoxesReportTheirLinkedCells)
{
    // A1 holds TRUE over a stored "unchecked"; A2 holds #N/A over "checked".
    EXPECT_EQ(GetCheckboxState(xls, Index(u"Check Box 1")), 1);
    EXPECT_EQ(GetCheckboxState(xls, Index(u"Check Box 2")), 2);
    // Without a link: the stored state.
    EXPECT_EQ(GetCheckboxState(xls, Index(u"Check Box 3")), 2);
    // Emptied, the cell unchecks; FALSE unchecks; a number is its truth.
    xls.SetCellValue(1, 1, TCellValue(), -1);
    EXPECT_EQ(GetCheckboxState(xls, Index(u"Check Box 1")), 0);
    xls.SetCellValue(1, 1, TCellValue::FromNumber(5), -1);
    EXPECT_EQ(GetCheckboxState(xls, Index(u"Check Box 1")), 1);
    xls.SetCellValue(1, 1, TCellValue::FromBoolean(false), -1);
    EXPECT_EQ(GetCheckboxState(xls, Index(u"Check Box 1")), 0);
    // A text that is no boolean leaves the stored state.
    xls.SetCellValue(1, 1, TCellValue::FromString(u"maybe"), -1);
    EXPECT_EQ(GetCheckboxState(xls, Index(u"Check Box 1")), 0);
}

TEST_F(ControlFile, OptionButtonsShareTheirGroupsLink)
{
    const int32_t first = Index(u"Option Button 5"), second = Index(u"Option Button 6"),
                  third = Index(u"Option Button 7");
    // A3 holds 2: only the second button of the group is on.
    EXPECT_FALSE(GetRadioButtonState(xls, first));
    EXPECT_TRUE(GetRadioButtonState(xls, second));
    EXPECT_FALSE(GetRadioButtonState(xls, third));
    // Every button reads the group's link, stored on its first button.
    const TCellAddress link = GetControlLinkedCell(xls, third);
    EXPECT_EQ(link.Row(), 3);
    EXPECT_EQ(link.Col(), 1);
    xls.SetCellValue(3, 1, TCellValue::FromNumber(3.7), -1);
    EXPECT_TRUE(GetRadioButtonState(xls, third));
    xls.SetCellValue(3, 1, TCellValue::FromNumber(2147483647.0), -1);
    EXPECT_FALSE(GetRadioButtonState(xls, third));
    xls.SetCellValue(3, 1, TCellValue::FromError(TZvFormulaErrorValue::ErrNA), -1);
    EXPECT_FALSE(GetRadioButtonState(xls, first));
}

// The group's link, kept as text beside the drawing, goes on to the next
// first button as each first button is deleted, the list of controls kept
// from one deletion to the next.
TEST_F(ControlFile, DeletedFirstButtonsHandTheGroupsLinkOn)
{
    SetRadioButtonState(xls, Index(u"Option Button 7"), true);
    EXPECT_EQ(xls.GetCellValue(3, 1).AsNumber(), 3);
    for (const char16_t* gone : {u"Option Button 5", u"Option Button 6"}) {
        SCOPED_TRACE(Utf16ToUtf8(gone));
        DeleteObject(xls, Index(gone));
        const int32_t last = Index(u"Option Button 7");
        const TCellAddress link = GetControlLinkedCell(xls, last);
        EXPECT_EQ(link.Row(), 3);
        EXPECT_EQ(link.Col(), 1);
        SetRadioButtonState(xls, last, true);
        EXPECT_EQ(xls.GetCellValue(3, 1).AsNumber(), GetSheetControl(xls, last).GroupPosition);
        EXPECT_TRUE(GetRadioButtonState(xls, last));
    }
    EXPECT_EQ(GetSheetControl(xls, Index(u"Option Button 7")).GroupPosition, 1);
    EXPECT_EQ(GetSheetControl(xls, Index(u"Option Button 7")).LinkedCell, u"$A$3");
}

TEST_F(ControlFile, LinkedTextsAndDatesConvertToNumbers)
{
    const int32_t buttons[] = {Index(u"Option Button 5"), Index(u"Option Button 6"), Index(u"Option Button 7")};
    auto selected = [&] {
        int32_t on = 0;
        for (int32_t i = 0; i < 3; ++i)
            if (GetRadioButtonState(xls, buttons[i]))
                on = on * 10 + i + 1;
        return on;
    };
    // The stored states: the first button on.
    SetRadioButtonState(xls, buttons[0], true);
    int32_t stored = 0;
    for (int32_t i = 0; i < 3; ++i)
        if (GetSheetControl(xls, buttons[i]).Data.CheckState == 1)
            stored = stored * 10 + i + 1;
    struct TCase {
        bool Dates1904;
        TCellValue Value;
        int32_t Button;  // -1: the stored states
    };
    const TCase cases[] = {
        {false, TCellValue::FromString(u"2"), 2},
        {false, TCellValue::FromString(u" 3 "), 3},
        {false, TCellValue::FromString(u"100%"), 1},
        {false, TCellValue::FromString(u"1/2/1900"), 2},
        {false, TCellValue::FromDateTime(EncodeDate(1900, 1, 3)), 3},
        {true, TCellValue::FromString(u"1/3/1904"), 2},
        {true, TCellValue::FromDateTime(EncodeDate(1904, 1, 4)), 3},
        {true, TCellValue::FromString(u"12/31/1903"), 0},  // serial -1
        {false, TCellValue::FromString(u"0"), 0},
        {false, TCellValue::FromString(u"two"), -1},
        {false, TCellValue::FromError(TZvFormulaErrorValue::ErrDiv0), -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.Value.ToPlainString()) + (c.Dates1904 ? " 1904" : ""));
        xls.SetDates1904(c.Dates1904);
        xls.SetCellValue(3, 1, c.Value, -1);
        EXPECT_EQ(selected(), c.Button < 0 ? stored : c.Button);
    }
    EXPECT_EQ(stored, 1);
    // Lists and spinners read their cells the same way.
    xls.SetDates1904(true);
    xls.SetCellValue(4, 1, TCellValue::FromString(u"1/4/1904"), -1);
    EXPECT_EQ(GetListSelection(xls, Index(u"List Box 8")), 3);
    const TCellAddress spin = GetControlLinkedCell(xls, Index(u"Spinner 10"));
    xls.SetCellValue(spin.Row(), spin.Col(), TCellValue::FromString(u"1,000"), -1);
    EXPECT_EQ(GetControlSpinProperties(xls, Index(u"Spinner 10")).Value, 1000);
}

TEST_F(ControlFile, ListsAndSpinnersReadTheirCells)
{
    EXPECT_EQ(GetListSelection(xls, Index(u"List Box 8")), 3);     // A4 holds 3
    EXPECT_EQ(GetListSelection(xls, Index(u"Drop Down 9")), 2);    // no link: stored
    EXPECT_EQ(GetControlSpinProperties(xls, Index(u"Spinner 10")).Value, 42);
    const TSpinProperties bar = GetControlSpinProperties(xls, Index(u"Scroll Bar 11"));
    EXPECT_EQ(bar.Value, 30);
    EXPECT_EQ(bar.Min, 10);
    EXPECT_TRUE(bar.Horizontal);
    xls.SetCellValue(4, 1, TCellValue::FromNumber(-1), -1);
    EXPECT_EQ(GetListSelection(xls, Index(u"List Box 8")), 0);
    // Objects without scroll settings have none, nor their linked cell's value.
    for (const char16_t* name : {u"Check Box 1", u"Option Button 6"})
        EXPECT_EQ(GetControlSpinProperties(xls, Index(name)), TSpinProperties::Empty()) << Utf16ToUtf8(name);
}

TEST_F(ControlFile, AnUnreadableLinkIsKeptAsText)
{
    // The load went on past "Sheet1!!$$A"; the control keeps the text and
    // its stored state.
    const TSheetControl c = GetSheetControl(xls, Index(u"Check Box 14"));
    EXPECT_TRUE(c.LinkUnreadable);
    EXPECT_EQ(c.LinkedCell, u"Sheet1!!$$A");
    EXPECT_TRUE(GetControlLinkedCell(xls, c.ObjectIndex).IsNull());
    EXPECT_EQ(GetCheckboxState(xls, c.ObjectIndex), 1);
}

TEST_F(ControlFile, MultiSelectionIsCappedAndActiveXIsKept)
{
    // "2,70000,x": the number past the cap and the text are dropped.
    EXPECT_EQ(GetSheetControl(xls, Index(u"List Box 15")).Data.MultiSelection, (std::vector<bool>{false, true}));
    const TSheetControl ax = GetSheetControl(xls, Index(u"CommandButton1"));
    EXPECT_TRUE(ax.IsActiveX);
    EXPECT_EQ(ax.PartName, u"/xl/activeX/activeX1.xml");
}

TEST_F(ControlFile, ObjectIndexesAreChecked)
{
    const int32_t count = static_cast<int32_t>(GetSheetControls(xls).size());
    for (int32_t bad : {0, -1, count + 1}) {
        try {
            GetCheckboxState(xls, bad);
            ADD_FAILURE() << bad;
        } catch (const EZuraVezCoreException& e) {
            EXPECT_EQ(e.ErrorCode(), ZvErr::ParameterOutOfRange) << bad;
        }
    }
    // An object that is no check box: the neutral state.
    EXPECT_EQ(GetCheckboxState(xls, Index(u"Label 13")), 2);
}

TEST_F(ControlFile, SettersStoreTheStateAndWriteTheLinkedCell)
{
    const int32_t box = Index(u"Check Box 1");
    SetCheckboxState(xls, box, 2);
    EXPECT_TRUE(xls.GetCellValue(1, 1).IsError());
    EXPECT_EQ(GetSheetControl(xls, box).Data.CheckState, 2);
    SetCheckboxState(xls, box, 0);
    EXPECT_FALSE(xls.GetCellValue(1, 1).AsBoolean());
    EXPECT_EQ(GetCheckboxState(xls, box), 0);
    // Without a link only the stored state changes.
    SetCheckboxState(xls, Index(u"Check Box 3"), 1);
    EXPECT_EQ(GetCheckboxState(xls, Index(u"Check Box 3")), 1);

    // Checking the third button unchecks the second and writes 3 to A3.
    SetRadioButtonState(xls, Index(u"Option Button 7"), true);
    EXPECT_EQ(xls.GetCellValue(3, 1).AsNumber(), 3);
    EXPECT_EQ(GetSheetControl(xls, Index(u"Option Button 6")).Data.CheckState, 0);
    EXPECT_EQ(GetSheetControl(xls, Index(u"Option Button 7")).Data.CheckState, 1);
    EXPECT_TRUE(GetRadioButtonState(xls, Index(u"Option Button 7")));

    SetListSelection(xls, Index(u"List Box 8"), 5);
    EXPECT_EQ(xls.GetCellValue(4, 1).AsNumber(), 5);
    SetListSelection(xls, Index(u"Drop Down 9"), 4);
    EXPECT_EQ(GetListSelection(xls, Index(u"Drop Down 9")), 4);

    TSpinProperties spin = GetControlSpinProperties(xls, Index(u"Spinner 10"));
    spin.Value = 12;
    spin.Max = 20;
    SetControlSpinProperties(xls, Index(u"Spinner 10"), spin);
    EXPECT_EQ(xls.GetCellValue(5, 1).AsNumber(), 12);
    EXPECT_EQ(GetSheetControl(xls, Index(u"Spinner 10")).Data.Spin.Max, 20);
    // A setter of another kind leaves the object alone.
    SetCheckboxState(xls, Index(u"Spinner 10"), 1);
    EXPECT_EQ(xls.GetCellValue(5, 1).AsNumber(), 12);
    // Empty properties change nothing.
    SetControlSpinProperties(xls, Index(u"Spinner 10"), TSpinProperties::Empty());
    EXPECT_EQ(GetSheetControl(xls, Index(u"Spinner 10")).Data.Spin.Max, 20);
    EXPECT_EQ(xls.GetCellValue(5, 1).AsNumber(), 12);

    // A list takes the steps, but its range is that of its items.
    const int32_t list = Index(u"List Box 8");
    const TSpinProperties before = GetSheetControl(xls, list).Data.Spin;
    TSpinProperties steps = before;
    steps.Min = 3;
    steps.Max = 999;
    steps.Increment = 2;
    steps.Page = 7;
    SetControlSpinProperties(xls, list, steps);
    const TSpinProperties after = GetSheetControl(xls, list).Data.Spin;
    EXPECT_EQ(after.Min, before.Min);
    EXPECT_EQ(after.Max, before.Max);
    EXPECT_EQ(after.Increment, 2);
    EXPECT_EQ(after.Page, 7);
}

TEST_F(ControlFile, LinksAreSetFromReferenceText)
{
    const int32_t box = Index(u"Check Box 3"), list = Index(u"List Box 8");
    SetControlLinkedCell(xls, box, u"=$B$7");
    EXPECT_EQ(GetSheetControl(xls, box).LinkedCell, u"$B$7");
    xls.SetCellValue(7, 2, TCellValue::FromBoolean(true), -1);
    EXPECT_EQ(GetCheckboxState(xls, box), 1);
    SetControlInputRange(xls, list, u"Sheet1!D1:D3");
    EXPECT_EQ(GetSheetControl(xls, list).InputRange, u"Sheet1!D1:D3");
    // A group's link is set on its first button, whichever button is given.
    SetControlLinkedCell(xls, Index(u"Option Button 7"), u"C9");
    EXPECT_EQ(GetSheetControl(xls, Index(u"Option Button 5")).LinkedCell, u"C9");
    EXPECT_EQ(GetControlLinkedCell(xls, Index(u"Option Button 6")).Row(), 9);
    // A readable link replaces the unreadable one.
    SetControlLinkedCell(xls, Index(u"Check Box 14"), u"$A$1");
    EXPECT_FALSE(GetSheetControl(xls, Index(u"Check Box 14")).LinkUnreadable);
    EXPECT_EQ(GetCheckboxState(xls, Index(u"Check Box 14")), 1);  // A1 holds TRUE
    // Empty removes the link; objects without such a link stay as they are.
    SetControlLinkedCell(xls, box, u"");
    EXPECT_TRUE(GetControlLinkedCell(xls, box).IsNull());
    SetControlInputRange(xls, Index(u"Check Box 1"), u"$D$1:$D$3");
    EXPECT_EQ(GetSheetControl(xls, Index(u"Check Box 1")).InputRange, u"");
    SetControlLinkedCell(xls, Index(u"Button 12"), u"$D$1");
    EXPECT_EQ(GetSheetControl(xls, Index(u"Button 12")).LinkedCell, u"");
}

TEST_F(ControlFile, UnreadableLinkTextsAreRefused)
{
    struct TCase {
        bool InputRange;
        const char16_t* Text;
        ZvErr Code;
    };
    const TCase cases[] = {
        {false, u"A1:B2", ZvErr::InvalidCell},   // a linked cell is one cell
        {false, u"$$A", ZvErr::InvalidCell},
        {false, u"SUM(A1)", ZvErr::InvalidCell},
        {true, u"C1:", ZvErr::InvalidRange},
        {true, u"A1:Sheet1!B2", ZvErr::InvalidRange},
        {false, u"Nowhere!A1", ZvErr::SheetDoesNotExist},
    };
    const int32_t list = Index(u"List Box 8");
    for (const TCase& c : cases) {
        try {
            c.InputRange ? SetControlInputRange(xls, list, c.Text) : SetControlLinkedCell(xls, list, c.Text);
            ADD_FAILURE() << Utf16ToUtf8(c.Text);
        } catch (const EZuraVezCoreException& e) {
            EXPECT_EQ(e.ErrorCode(), c.Code) << Utf16ToUtf8(c.Text);
        }
        const TSheetControl after = GetSheetControl(xls, list);
        EXPECT_EQ(after.LinkedCell, u"$A$4") << Utf16ToUtf8(c.Text);
        EXPECT_EQ(after.InputRange, u"$C$1:$C$5") << Utf16ToUtf8(c.Text);
    }
}

// The states of the whole list, read in one pass, are those each object's
// query gives, whatever its linked cell holds.
TEST_F(ControlFile, StatesOfTheListAreThoseOfEachObject)
{
    auto each = [&](const TSheetControl& c) {
        switch (c.Data.Kind()) {
        case TFormControlKind::CheckBox: return GetCheckboxState(xls, c.ObjectIndex);
        case TFormControlKind::OptionButton: return GetRadioButtonState(xls, c.ObjectIndex) ? 1 : 0;
        case TFormControlKind::ListBox:
        case TFormControlKind::DropDown: return GetListSelection(xls, c.ObjectIndex);
        case TFormControlKind::Spinner:
        case TFormControlKind::ScrollBar: return GetControlSpinProperties(xls, c.ObjectIndex).Value;
        default: return 0;
        }
    };
    // A1 a check box's link, A3 the option group's, A4 a list's, A5 a spinner's.
    const std::vector<std::pair<int32_t, TCellValue>> edits = {
        {0, TCellValue()},
        {1, TCellValue::FromBoolean(false)},
        {3, TCellValue::FromNumber(3)},
        {3, TCellValue::FromString(u"1")},
        {4, TCellValue::FromError(TZvFormulaErrorValue::ErrNA)},
        {5, TCellValue::FromString(u"1,000")},
        {1, TCellValue::FromError(TZvFormulaErrorValue::ErrNA)},
        {3, TCellValue()},
    };
    int32_t compared = 0;
    for (const auto& [row, value] : edits) {
        if (row > 0)
            xls.SetCellValue(row, 1, value, -1);
        SCOPED_TRACE("after A" + std::to_string(row));
        const std::vector<TSheetControl> controls = GetSheetControls(xls);
        const std::vector<int32_t> states = GetControlStates(xls, controls);
        ASSERT_EQ(states.size(), controls.size());
        for (size_t i = 0; i < controls.size(); ++i) {
            const TSheetControl& c = controls[i];
            if (c.ObjectIndex <= 0 || c.IsOle || c.IsActiveX)
                continue;
            EXPECT_EQ(states[i], each(c)) << Utf16ToUtf8(c.Name);
            ++compared;
        }
    }
    EXPECT_GE(compared, 8 * 12);
    // The second and third buttons read the link their group keeps on the first.
    xls.SetCellValue(3, 1, TCellValue::FromNumber(3), -1);
    const std::vector<TSheetControl> controls = GetSheetControls(xls);
    const std::vector<int32_t> states = GetControlStates(xls, controls);
    for (size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].Name == u"Option Button 7") {
            EXPECT_EQ(states[i], 1);
        }
    }
}

// The links of each sheet's controls, listed sheet after sheet: a link to
// a cell of another sheet names that sheet on the sheet and on its copies;
// one to a cell of its own sheet names none.
TEST(FormControls, EachSheetsLinksReadTheSheetsTheyName)
{
    // checkbox.xls: a check box (object 1) without a link, and a sheet Param.
    TXlsFile xls;
    xls.Open(Utf8ToUtf16(zvtest::TestData("controls/checkbox.xls")));
    const int32_t own = xls.GetActiveSheetIndex();
    SetControlLinkedCell(xls, 1, u"param!$B$2");
    xls.InsertAndCopySheets(own, xls.GetSheetCount() + 1, 2);
    const int32_t copies = xls.GetSheetCount() - 1;
    xls.SetActiveSheetIndex(copies + 1);
    SetControlLinkedCell(xls, 1, u"$C$4");
    const std::pair<int32_t, const char16_t*> expected[] = {{own, u"Param!$B$2"}, {copies, u"Param!$B$2"},
                                                            {copies + 1, u"$C$4"}};
    for (const auto& [sheet, link] : expected) {
        xls.SetActiveSheetIndex(sheet);
        const std::vector<TSheetControl> controls = GetSheetControls(xls);
        ASSERT_FALSE(controls.empty()) << "sheet " << sheet;
        EXPECT_EQ(controls[0].LinkedCell, link) << "sheet " << sheet;
    }
}

} // namespace
} // namespace zv
