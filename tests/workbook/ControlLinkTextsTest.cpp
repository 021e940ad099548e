// The link texts of controls across sheets: an Open XML sheet's links
// (kept as text) and a binary control's (tokens through the workbook's
// extern sheets) read as the cell formulas of the same sheets do after
// sheet renames, copies and deletions.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "EditTestSupport.h"
#include "core/SheetLimits.h"
#include "core/StringComparer.h"
#include "drawing/sheetdrawing/ControlLinks.h"
#include "openxml/PackageFixture.h"
#include "platform/Utf.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsFormControls.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

using namespace zv::test;

// The workbook part of a package of two sheets, S and Param.
void AddSheetsSAndParam(TPackageBuilder& b)
{
    b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                   "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Param\" "
                                   "sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>");
    b.Rel("/xl/workbook.xml", {"rId1", RelBase + "worksheet", "worksheets/sheet1.xml"});
    b.Rel("/xl/workbook.xml", {"rId2", RelBase + "worksheet", "worksheets/sheet2.xml"});
}

// Sheet S holds two list boxes: the first lists Param!$C$1:$C$5 into
// S!$A$2, the second lists S!$C$1:$C$5 into $A$3. A1 of S holds
// =Param!$C$7+S!$A$2, to show how a cell formula reads the same sheets.
TPackageBuilder ListBoxBook()
{
    TPackageBuilder b;
    AddSheetsSAndParam(b);
    b.Part("/xl/worksheets/sheet1.xml",
           "<worksheet xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
               "\"><sheetData><row r=\"1\"><c r=\"A1\"><f>Param!$C$7+S!$A$2</f><v>0</v></c></row></sheetData>"
               "<legacyDrawing r:id=\"rVml\"/></worksheet>");
    b.Rel("/xl/worksheets/sheet1.xml", {"rVml", RelBase + "vmlDrawing", "../drawings/vmlDrawing1.vml"});
    const auto list = [](int number, int row, const std::string& range, const std::string& link) {
        return "<v:shape id=\"_x0000_s" + std::to_string(number) +
               "\" type=\"#_x0000_t201\"><x:ClientData ObjectType=\"List\"><x:Anchor>1, 0, " + std::to_string(row) +
               ", 0, 2, 0, " + std::to_string(row + 2) + ", 0</x:Anchor><x:FmlaRange>" + range +
               "</x:FmlaRange><x:FmlaLink>" + link + "</x:FmlaLink></x:ClientData></v:shape>";
    };
    b.Part("/xl/drawings/vmlDrawing1.vml",
           "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
           "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">" +
               list(1025, 1, "Param!$C$1:$C$5", "S!$A$2") + list(1026, 5, "S!$C$1:$C$5", "$A$3") + "</xml>",
           "application/vnd.openxmlformats-officedocument.vmlDrawing");
    b.Part("/xl/worksheets/sheet2.xml", "<worksheet xmlns=\"" + MainNs + "\"><sheetData/></worksheet>");
    return b;
}

// "A1 formula | first box's range, link | second box's range, link" of a sheet.
std::string Links(TXlsFile& file, int32_t sheet)
{
    const int32_t active = file.GetActiveSheetIndex();
    file.SetActiveSheetIndex(sheet);
    std::string line = Utf16ToUtf8(file.GetCellValue(1, 1).AsFormula().Text());
    for (const TSheetControl& c : GetSheetControls(file))
        line += " | " + Utf16ToUtf8(c.InputRange) + ", " + Utf16ToUtf8(c.LinkedCell);
    file.SetActiveSheetIndex(active);
    return line;
}

// Renaming either sheet renames the sheet in the links, as in the formula;
// a copy's links name the copy; a deleted sheet's read #REF!, and a new
// sheet under the old name does not take them back.
TEST(KeptControlLinks, FollowSheetRenamesCopiesAndDeletions)
{
    TLoaded book(ListBoxBook());
    TXlsFile& file = book.File;
    ASSERT_EQ(Links(file, 1), "=Param!$C$7+S!$A$2 | Param!$C$1:$C$5, S!$A$2 | S!$C$1:$C$5, $A$3");

    file.SetActiveSheetIndex(2);
    file.SetActiveSheetName(u"My Data");
    EXPECT_EQ(Links(file, 1),
              "='My Data'!$C$7+S!$A$2 | 'My Data'!$C$1:$C$5, S!$A$2 | S!$C$1:$C$5, $A$3");
    file.SetActiveSheetIndex(1);
    file.SetActiveSheetName(u"Main");
    EXPECT_EQ(Links(file, 1),
              "='My Data'!$C$7+Main!$A$2 | 'My Data'!$C$1:$C$5, Main!$A$2 | Main!$C$1:$C$5, $A$3");
    const TCellAddress linked = GetControlLinkedCell(file, GetSheetControls(file)[0].ObjectIndex);
    EXPECT_TRUE(GetOrdinalIgnoreCaseComparer().Equals(linked.Sheet(), u"Main"));
    EXPECT_EQ(linked.Row(), 2);

    // Two copies of the renamed sheet before it: each names itself.
    file.InsertAndCopySheets(1, 1, 2);
    for (int32_t copy = 1; copy <= 2; ++copy) {
        const std::string name = Utf16ToUtf8(file.GetSheetName(copy));
        EXPECT_EQ(Links(file, copy), "='My Data'!$C$7+" + name + "!$A$2 | 'My Data'!$C$1:$C$5, " + name +
                                         "!$A$2 | " + name + "!$C$1:$C$5, $A$3");
    }
    // The copies' links follow their own renames.
    file.SetActiveSheetIndex(1);
    file.SetActiveSheetName(u"First copy");
    EXPECT_EQ(Links(file, 1), "='My Data'!$C$7+'First copy'!$A$2 | 'My Data'!$C$1:$C$5, 'First copy'!$A$2 | "
                              "'First copy'!$C$1:$C$5, $A$3");
    ASSERT_EQ(file.GetSheetName(4), u"My Data");
    file.SetActiveSheetIndex(4);
    file.DeleteSheets(1);
    const std::string afterDeletion = "=#REF!$C$7+Main!$A$2 | #REF!$C$1:$C$5, Main!$A$2 | Main!$C$1:$C$5, $A$3";
    EXPECT_EQ(Links(file, 3), afterDeletion);
    file.InsertAndCopySheets(0, 4, 1);
    file.SetActiveSheetIndex(4);
    file.SetActiveSheetName(u"My Data");
    EXPECT_EQ(Links(file, 3), afterDeletion);
    // An empty sheet in front (the links read before it stand): a rename
    // still reaches them.
    file.InsertAndCopySheets(0, 1, 1);
    ASSERT_EQ(file.GetSheetName(4), u"Main");
    file.SetActiveSheetIndex(4);
    file.SetActiveSheetName(u"Last");
    EXPECT_EQ(Links(file, 4), "=#REF!$C$7+Last!$A$2 | #REF!$C$1:$C$5, Last!$A$2 | Last!$C$1:$C$5, $A$3");
    // The second copy, holding links of its own, deleted: the links of the
    // sheets left still follow renames.
    file.SetActiveSheetIndex(3);
    file.DeleteSheets(1);
    file.SetActiveSheetIndex(3);
    file.SetActiveSheetName(u"Final");
    EXPECT_EQ(Links(file, 3), "=#REF!$C$7+Final!$A$2 | #REF!$C$1:$C$5, Final!$A$2 | Final!$C$1:$C$5, $A$3");
    file.SetActiveSheetIndex(2);
    file.SetActiveSheetName(u"Copy");
    EXPECT_EQ(Links(file, 2), "=#REF!$C$7+Copy!$A$2 | #REF!$C$1:$C$5, Copy!$A$2 | Copy!$C$1:$C$5, $A$3");
}

// A binary control linked to a sheet no formula names yet: the link adds the
// workbook's extern-sheet entry for it (once), reads back, follows the
// sheet through a rename, an insertion before it and rows inserted on it,
// and another workbook object over the same model lists it alike.
TEST(BinaryControlLinks, ALinkToAnotherSheetAddsItsEntry)
{
    TXlsFile file;
    file.NewFile(3);
    file.SetActiveSheetIndex(1);
    const int32_t entries = file.GetExternSheetCount();
    const int32_t box = AddCheckbox(file, At(2, 2, 4, 4), u"Tick", 0, TCellAddress::CreateWithSheet(u"Sheet2", 4, 2, true, true), u"Box");
    const int32_t list = AddListBox(file, At(6, 2, 9, 4), u"List", TCellAddress(), TCellAddressRange(), 0, 0);
    SetObjectInputRange(file, list, TCellAddressRange::Create(TCellAddress::CreateWithSheet(u"Sheet3", 1, 3, true, true),
                                                        TCellAddress::CreateWithSheet(u"Sheet3", 5, 3, true, true)));
    SetControlLinkedCell(file, list, u"Sheet2!$B$5");
    EXPECT_EQ(file.GetExternSheetCount(), entries + 2);
    EXPECT_EQ(GetSheetControl(file, box).LinkedCell, u"Sheet2!$B$4");
    EXPECT_EQ(GetSheetControl(file, list).LinkedCell, u"Sheet2!$B$5");
    EXPECT_EQ(GetSheetControl(file, list).InputRange, u"Sheet3!$C$1:$C$5");
    const TCellAddress linked = GetObjectLinkedCell(file, box);
    EXPECT_TRUE(GetOrdinalIgnoreCaseComparer().Equals(linked.Sheet(), u"Sheet2"));
    EXPECT_EQ(linked.Row(), 4);
    EXPECT_EQ(linked.Col(), 2);
    // The box shows what its cell on that sheet holds.
    file.SetSheetCellValue(2, 4, 2, TCellValue::FromBoolean(true), -1);
    EXPECT_EQ(GetCheckboxState(file, box), 1);

    file.SetActiveSheetIndex(2);
    file.SetActiveSheetName(u"Inputs");
    file.InsertAndCopySheets(0, 2, 1);
    file.SetActiveSheetIndex(1);
    EXPECT_EQ(GetSheetControl(file, box).LinkedCell, u"Inputs!$B$4");
    EXPECT_EQ(GetSheetControl(file, list).InputRange, u"Sheet3!$C$1:$C$5");
    EXPECT_EQ(GetCheckboxState(file, box), 1);
    // Rows inserted on that sheet move the links (the drawing, made after
    // the load, lives in its tree alone), as they move a formula there.
    file.SetCellFromText(1, 1, u"=Inputs!B4", -1);
    file.SetActiveSheetIndex(3);
    file.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, 5), TFlxInsertMode::ShiftRowDown);
    file.SetActiveSheetIndex(1);
    EXPECT_EQ(file.GetCellValue(1, 1).AsFormula().Text(), u"=Inputs!B5");
    EXPECT_EQ(GetSheetControl(file, box).LinkedCell, u"Inputs!$B$5");
    EXPECT_EQ(GetCheckboxState(file, box), 1);
    std::unique_ptr<TExcelFile> other = file.Clone();
    auto& view = static_cast<TXlsFile&>(*other);
    view.SetActiveSheetIndex(1);
    const std::vector<TSheetControl> listed = GetSheetControls(view);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].LinkedCell + u" " + listed[1].LinkedCell, u"Inputs!$B$5 Inputs!$B$6");
}


// Sheets S and T of an Open XML book, each with a check box linked to
// C$5 and a list box filling from $C$5:$C$8 into $C$6 (T's naming S's
// cells), and cell formulas in Z40:Z42 naming the same cells.
TPackageBuilder LinkedControlsBook()
{
    TPackageBuilder b;
    b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                   "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"T\" "
                                   "sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>");
    for (const int sheet : {1, 2}) {
        const std::string n = std::to_string(sheet);
        const std::string on = sheet == 1 ? "" : "S!";
        b.Rel("/xl/workbook.xml", {"rId" + n, RelBase + "worksheet", "worksheets/sheet" + n + ".xml"});
        b.Part("/xl/worksheets/sheet" + n + ".xml",
               "<worksheet xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs + "\"><sheetData>"
               "<row r=\"40\"><c r=\"Z40\"><f>" + on + "C$5</f><v>0</v></c></row>"
               "<row r=\"41\"><c r=\"Z41\"><f>SUM(" + on + "$C$5:$C$8)</f><v>0</v></c></row>"
               "<row r=\"42\"><c r=\"Z42\"><f>" + on + "$C$6</f><v>0</v></c></row>"
               "</sheetData><legacyDrawing r:id=\"rVml\"/></worksheet>");
        b.Rel("/xl/worksheets/sheet" + n + ".xml",
              {"rVml", RelBase + "vmlDrawing", "../drawings/vmlDrawing" + n + ".xml"});
        b.Part("/xl/drawings/vmlDrawing" + n + ".xml",
               "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
               "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">"
               "<v:shape id=\"_x0000_s1025\" type=\"#_x0000_t201\"><x:ClientData ObjectType=\"Checkbox\">"
               "<x:Anchor>10, 0, 20, 0, 11, 0, 21, 0</x:Anchor><x:FmlaLink>" + on + "C$5</x:FmlaLink>"
               "</x:ClientData></v:shape>"
               "<v:shape id=\"_x0000_s1026\" type=\"#_x0000_t201\"><x:ClientData ObjectType=\"List\">"
               "<x:Anchor>10, 0, 24, 0, 11, 0, 26, 0</x:Anchor><x:FmlaRange>" + on + "$C$5:$C$8</x:FmlaRange>"
               "<x:FmlaLink>" + on + "$C$6</x:FmlaLink></x:ClientData></v:shape></xml>",
               "application/vnd.openxmlformats-officedocument.vmlDrawing");
    }
    return b;
}

// The same book made in the binary format: the links as tokens.
void MakeLinkedControlsBook(TXlsFile& file)
{
    file.NewFile(2);
    file.SetActiveSheetIndex(1);
    file.SetActiveSheetName(u"S");
    file.SetActiveSheetIndex(2);
    file.SetActiveSheetName(u"T");
    for (const int32_t sheet : {1, 2}) {
        file.SetActiveSheetIndex(sheet);
        const std::u16string on = sheet == 1 ? u"" : u"S!";
        file.SetCellFromText(40, 26, u"=" + on + u"C$5", -1);
        file.SetCellFromText(41, 26, u"=SUM(" + on + u"$C$5:$C$8)", -1);
        file.SetCellFromText(42, 26, u"=" + on + u"$C$6", -1);
        const int32_t box = AddCheckbox(file, At(21, 11, 22, 12), u"Tick", 0, TCellAddress(), u"Box");
        SetControlLinkedCell(file, box, on + u"C$5");
        const int32_t list = AddListBox(file, At(25, 11, 27, 12), u"List", TCellAddress(), TCellAddressRange(), 0, 0);
        SetControlInputRange(file, list, on + u"$C$5:$C$8");
        SetControlLinkedCell(file, list, on + u"$C$6");
    }
    file.SetActiveSheetIndex(1);
}

// "link | range | link" of the controls of a sheet and the same from its
// cell formulas, which must read alike.
std::pair<std::string, std::string> ControlAndCellLinks(TXlsFile& file, int32_t sheet)
{
    const int32_t active = file.GetActiveSheetIndex();
    file.SetActiveSheetIndex(sheet);
    std::string controls;
    for (const TSheetControl& c : GetSheetControls(file))
        controls += Utf16ToUtf8(c.LinkedCell) + (c.InputRange.empty() ? "" : " | " + Utf16ToUtf8(c.InputRange)) + " | ";
    // The three formulas, wherever the edit took them, in row order.
    std::vector<std::string> formulas;
    for (int32_t row = 30; row <= 45; ++row)
        for (int32_t col = 20; col <= 30; ++col)
            if (const TCellValue v = file.GetCellValue(row, col); v.IsFormula())
                formulas.push_back(Utf16ToUtf8(v.AsFormula().Text()));
    std::string cells;
    if (formulas.size() == 3)
        cells = formulas[0].substr(1) + " | " + formulas[2].substr(1) + " | " +
                formulas[1].substr(5, formulas[1].size() - 6) + " | ";
    file.SetActiveSheetIndex(active);
    return {controls, cells};
}

// Range edits of sheet S, column-limited or whole lines, move the links of
// the controls on S and on T exactly as they move the cell formulas naming
// the same cells: a deletion of A3:A4 leaves links to column C alone.
TEST(ControlLinkEdits, LinksFollowRangeEditsAsCellFormulasDo)
{
    using TEdit = std::function<void(TXlsFile&)>;
    const struct {
        const char* Name;
        TEdit Edit;
        // The check box's link on S afterwards.
        const char* BoxLink;
    } edits[] = {
        {"A3:A4 deleted, cells up",
         [](TXlsFile& f) { f.DeleteRange(R(3, 1, 4, 1), TFlxInsertMode::ShiftRangeDown); }, "C$5"},
        {"A3:A4 inserted, cells down",
         [](TXlsFile& f) { f.InsertAndCopyRange(R(3, 1, 4, 1), TFlxInsertMode::ShiftRangeDown); }, "C$5"},
        {"C3:C4 deleted, cells up",
         [](TXlsFile& f) { f.DeleteRange(R(3, 3, 4, 3), TFlxInsertMode::ShiftRangeDown); }, "C$3"},
        {"B3:D4 inserted, cells down",
         [](TXlsFile& f) { f.InsertAndCopyRange(R(3, 2, 4, 4), TFlxInsertMode::ShiftRangeDown); }, "C$7"},
        {"rows 3:4 deleted",
         [](TXlsFile& f) { f.DeleteRange(R(3, 1, 4, 1), TFlxInsertMode::ShiftRowDown); }, "C$3"},
        {"A5:A6 deleted, cells left",
         [](TXlsFile& f) { f.DeleteRange(R(5, 1, 6, 1), TFlxInsertMode::ShiftRangeRight); }, "B$5"},
        {"A1:B1 deleted, cells left",
         [](TXlsFile& f) { f.DeleteRange(R(1, 1, 1, 2), TFlxInsertMode::ShiftRangeRight); }, "C$5"},
        {"A5:A5 inserted, cells right",
         [](TXlsFile& f) { f.InsertAndCopyRange(R(5, 1, 5, 1), TFlxInsertMode::ShiftRangeRight); }, "D$5"},
        {"column A deleted",
         [](TXlsFile& f) { f.DeleteRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftColRight); }, "B$5"},
        {"A3:A4 moved to A10",
         [](TXlsFile& f) { f.MoveRange(R(3, 1, 4, 1), 10, 1, TFlxInsertMode::NoneDown); }, "C$5"},
        {"C5:C6 moved to E5",
         [](TXlsFile& f) { f.MoveRange(R(5, 3, 6, 3), 5, 5, TFlxInsertMode::NoneDown); }, "E$5"},
        {"C5:C8 moved to C1",
         [](TXlsFile& f) { f.MoveRange(R(5, 3, 8, 3), 1, 3, TFlxInsertMode::NoneDown); }, "C$1"},
    };
    for (const bool binary : {true, false}) {
        for (const auto& edit : edits) {
            SCOPED_TRACE(std::string(binary ? "xls: " : "xlsx: ") + edit.Name);
            TLoaded book(LinkedControlsBook());
            TXlsFile& file = book.File;
            if (binary)
                MakeLinkedControlsBook(file);
            ASSERT_EQ(ControlAndCellLinks(file, 1).first, "C$5 | $C$6 | $C$5:$C$8 | ");
            ASSERT_EQ(ControlAndCellLinks(file, 2).first, "S!C$5 | S!$C$6 | S!$C$5:$C$8 | ");
            // The controls are asked first on both sheets: a kept list must follow too.
            file.SetActiveSheetIndex(1);
            edit.Edit(file);
            const auto own = ControlAndCellLinks(file, 1), other = ControlAndCellLinks(file, 2);
            EXPECT_EQ(own.first, own.second);
            EXPECT_EQ(other.first, other.second);
            EXPECT_TRUE(own.first.starts_with(std::string(edit.BoxLink) + " | ")) << own.first;
        }
    }
}


// n check boxes on rows 1, 3, 5.. of a new book, each linked to its own
// row, in column D, or D and E in turn.
std::vector<int32_t> BoxesLinkedBesideThem(TXlsFile& file, int32_t n, int32_t linkColumns)
{
    file.NewFile(1);
    std::vector<int32_t> boxes;
    for (int32_t i = 0; i < n; ++i)
        boxes.push_back(AddCheckbox(file, At(1 + 2 * i, 1, 2 + 2 * i, 2), u"box", 1,
                                    TCellAddress::CreateAbsolute(1 + 2 * i, 4 + i % linkColumns, true, true), u""));
    return boxes;
}

// Check boxes linked to D1, D3, D5..: edits wholly past every linked cell
// look at no OBJ formula, while one that reaches them moves every link, and
// the edits after it still know where the links lie. A copy of a box with a
// relative link, made under a range edit, is followed by the next edit.
TEST(ControlLinkEdits, EditsPastEveryLinkLookAtNoObjectFormula)
{
    constexpr int32_t n = 12;
    TXlsFile file;
    const std::vector<int32_t> boxes = BoxesLinkedBesideThem(file, n, 1);
    const auto linksAreAt = [&](int32_t firstRow, int32_t lastBoxRow) {
        for (int32_t i = 0; i < n; ++i) {
            const int32_t row = i == n - 1 ? lastBoxRow : firstRow + 2 * i;
            EXPECT_EQ(GetSheetControl(file, boxes[i]).LinkedCell, u"$D$" + Utf8ToUtf16(std::to_string(row)))
                << "box " << i;
        }
    };
    using TEdit = std::function<void(TXlsFile&)>;
    const struct {
        const char* Name;
        TEdit Edit;
    } past[] = {
        {"row below deleted", [](TXlsFile& f) { f.DeleteRange(R(4 * n, 1, 4 * n, 1), TFlxInsertMode::ShiftRowDown); }},
        {"rows below inserted",
         [](TXlsFile& f) { f.InsertAndCopyRange(R(2 * n + 1, 1, 2 * n + 3, 1), TFlxInsertMode::ShiftRowDown); }},
        {"column right deleted", [](TXlsFile& f) { f.DeleteRange(R(1, 5, 1, 5), TFlxInsertMode::ShiftColRight); }},
        {"cells right inserted",
         [](TXlsFile& f) { f.InsertAndCopyRange(R(1, 6, 3, 6), TFlxInsertMode::ShiftRangeRight); }},
        {"cells below moved further down",
         [](TXlsFile& f) { f.MoveRange(R(3 * n, 1, 3 * n + 2, 3), 5 * n, 1, TFlxInsertMode::NoneDown); }},
    };
    const auto expectNoVisits = [&](const char* when) {
        for (const auto& edit : past) {
            SCOPED_TRACE(std::string(when) + ": " + edit.Name);
            const int64_t before = ControlLinkFormulaVisits();
            edit.Edit(file);
            EXPECT_EQ(ControlLinkFormulaVisits() - before, 0);
        }
    };
    expectNoVisits("as added");
    linksAreAt(1, 2 * n - 1);

    // A row at the top: every link moves, each looked at once.
    int64_t before = ControlLinkFormulaVisits();
    file.InsertAndCopyRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(ControlLinkFormulaVisits() - before, n);
    linksAreAt(2, 2 * n);
    expectNoVisits("after a row at the top");
    linksAreAt(2, 2 * n);

    // A row right below the last link passes it; one at the last link moves
    // it: the bounds followed the move at the top.
    before = ControlLinkFormulaVisits();
    file.DeleteRange(R(2 * n + 1, 1, 2 * n + 1, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(ControlLinkFormulaVisits() - before, 0);
    file.InsertAndCopyRange(R(2 * n, 1, 2 * n, 1), TFlxInsertMode::ShiftRowDown);
    linksAreAt(2, 2 * n + 1);

    // The first box linked relatively, its rows copied far below: the copy
    // links past every row the others name, and follows a row inserted
    // above it.
    SetControlLinkedCell(file, boxes[0], u"D2");
    file.InsertAndCopyRange(R(2, 1, 3, 256), 10 * n, 1, 1, TFlxInsertMode::ShiftRowDown);
    const std::vector<TSheetControl> controls = GetSheetControls(file);
    ASSERT_EQ(controls.size(), static_cast<size_t>(n + 1));
    const int32_t copy = controls.back().ObjectIndex;
    ASSERT_EQ(GetSheetControl(file, copy).LinkedCell, u"D" + Utf8ToUtf16(std::to_string(10 * n)));
    file.InsertAndCopyRange(R(10 * n - 1, 1, 10 * n - 1, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(GetSheetControl(file, copy).LinkedCell, u"D" + Utf8ToUtf16(std::to_string(10 * n + 1)));
}

// An edit among the links looks only at the formulas whose cells it may
// move: rows inserted or deleted halfway down reach the lower half, cells
// moved the one link among them, a column inserted the links at and right
// of it; every link ends where the edit puts it.
TEST(ControlLinkEdits, EditsAmongTheLinksLookOnlyAtThoseTheyReach)
{
    constexpr int32_t n = 12;
    TXlsFile file;
    const std::vector<int32_t> boxes = BoxesLinkedBesideThem(file, n, 2);
    std::vector<std::u16string> links;
    for (int32_t i = 0; i < n; ++i)
        links.push_back(GetSheetControl(file, boxes[i]).LinkedCell);
    const auto linkAt = [](int32_t row, int32_t col) {
        return u"$" + std::u16string(1, static_cast<char16_t>(u'A' + col - 1)) + u"$" + Utf8ToUtf16(std::to_string(row));
    };
    // Rows 1 + 2i, columns D and E in turn.
    const struct {
        const char* Name;
        std::function<void(TXlsFile&)> Edit;
        int64_t Reached;
        std::function<std::u16string(int32_t)> Expected;
    } edits[] = {
        {"row inserted halfway", [](TXlsFile& f) { f.InsertAndCopyRange(R(n + 1, 1, n + 1, 1), TFlxInsertMode::ShiftRowDown); },
         n / 2, [&](int32_t i) { return linkAt(1 + 2 * i + (2 * i >= n ? 1 : 0), 4 + i % 2); }},
        {"row deleted halfway", [](TXlsFile& f) { f.DeleteRange(R(n + 1, 1, n + 1, 1), TFlxInsertMode::ShiftRowDown); },
         n / 2, [&](int32_t i) { return linkAt(1 + 2 * i, 4 + i % 2); }},
        {"cells of column E moved down", [](TXlsFile& f) { f.MoveRange(R(2 * n - 2, 5, 2 * n, 5), 3 * n, 5, TFlxInsertMode::NoneDown); },
         1, [&](int32_t i) { return linkAt(i == n - 1 ? 3 * n + 1 : 1 + 2 * i, 4 + i % 2); }},
        {"column inserted at E", [](TXlsFile& f) { f.InsertAndCopyRange(R(1, 5, 1, 5), TFlxInsertMode::ShiftColRight); },
         n / 2, [&](int32_t i) { return linkAt(i == n - 1 ? 3 * n + 1 : 1 + 2 * i, 4 + 2 * (i % 2)); }},
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.Name);
        const int64_t before = ControlLinkFormulaVisits();
        edit.Edit(file);
        EXPECT_EQ(ControlLinkFormulaVisits() - before, edit.Reached);
        for (int32_t i = 0; i < n; ++i)
            EXPECT_EQ(GetSheetControl(file, boxes[i]).LinkedCell, edit.Expected(i)) << "box " << i;
    }
}

// The kept links of a loaded sheet follow range edits while its kept records
// change between them: a box deleted takes its record along, the rows of a
// box copied give the copy a record of its own, and each edit after moves
// the links of the records that stand then, on S and on Param alike.
TEST(KeptControlLinks, FollowRangeEditsWhileTheKeptRecordsChange)
{
    TLoaded book(ListBoxBook());
    TXlsFile& file = book.File;
    const auto links = [&file] {
        const int32_t active = file.GetActiveSheetIndex();
        file.SetActiveSheetIndex(1);
        std::string line;
        for (const TSheetControl& c : GetSheetControls(file))
            line += Utf16ToUtf8(c.InputRange) + ", " + Utf16ToUtf8(c.LinkedCell) + " | ";
        file.SetActiveSheetIndex(active);
        return line;
    };
    file.SetActiveSheetIndex(1);
    file.InsertAndCopyRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(links(), "Param!$C$1:$C$5, S!$A$3 | S!$C$2:$C$6, $A$4 | ");
    // The rows of the second box (rows 6 to 8 now) copied below it.
    file.InsertAndCopyRange(R(6, 1, 9, 256), 20, 1, 1, TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(links(), "Param!$C$1:$C$5, S!$A$3 | S!$C$2:$C$6, $A$4 | S!$C$2:$C$6, $A$4 | ");
    file.InsertAndCopyRange(R(2, 1, 2, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(links(), "Param!$C$1:$C$5, S!$A$4 | S!$C$3:$C$7, $A$5 | S!$C$3:$C$7, $A$5 | ");
    DeleteObject(file, 2);
    file.DeleteRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(links(), "Param!$C$1:$C$5, S!$A$3 | S!$C$2:$C$6, $A$4 | ");
    // Rows of Param move the links that name it; the others stay.
    file.SetActiveSheetIndex(2);
    file.InsertAndCopyRange(R(1, 1, 2, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(links(), "Param!$C$3:$C$7, S!$A$3 | S!$C$2:$C$6, $A$4 | ");
}

// Sheet S of check boxes in column I, two rows each, linked through the
// given texts as an Open XML sheet keeps them; an empty second sheet.
void AddCheckboxesLinkedThrough(TPackageBuilder& b, const std::vector<std::string>& links)
{
    b.Part("/xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                            "\"><sheetData/><legacyDrawing r:id=\"rVml\"/></worksheet>");
    b.Rel("/xl/worksheets/sheet1.xml", {"rVml", RelBase + "vmlDrawing", "../drawings/vmlDrawing1.vml"});
    std::string shapes;
    for (size_t i = 0; i < links.size(); ++i)
        shapes += "<v:shape id=\"_x0000_s" + std::to_string(1025 + i) +
                  "\" type=\"#_x0000_t201\"><x:ClientData ObjectType=\"Checkbox\"><x:Anchor>8, 0, " +
                  std::to_string(2 * i) + ", 0, 9, 0, " + std::to_string(2 * i + 1) + ", 0</x:Anchor><x:FmlaLink>" +
                  links[i] + "</x:FmlaLink></x:ClientData></v:shape>";
    b.Part("/xl/drawings/vmlDrawing1.vml",
           "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
           "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">" + shapes + "</xml>",
           "application/vnd.openxmlformats-officedocument.vmlDrawing");
    b.Part("/xl/worksheets/sheet2.xml", "<worksheet xmlns=\"" + MainNs + "\"><sheetData/></worksheet>");
}

// Kept link texts of every spelling follow edits that pass them and edits
// that reach them exactly as the link text arrangement alone gives: a text
// written as this system writes links stays as it is when the edit passes
// it, others come out as the arrangement spells them.
TEST(KeptControlLinks, EverySpellingFollowsAsTheArrangementAloneGives)
{
    const std::vector<std::string> spellings = {"$A$3",   "$a$3",     "A3",      "$A$03",   "S!$A$3", "s!a3",
                                                "$B$2:$C$9", "C9:B2",  "$A$3:$A$3", "Param!$A$3", "$XFD$5", "Name"};
    TPackageBuilder b;
    AddSheetsSAndParam(b);
    AddCheckboxesLinkedThrough(b, spellings);
    TLoaded book(b);
    TXlsFile& file = book.File;
    file.SetActiveSheetIndex(1);
    const auto links = [&file] {
        std::vector<std::u16string> out;
        for (const TSheetControl& c : GetSheetControls(file))
            out.push_back(c.LinkedCell);
        return out;
    };
    std::vector<std::u16string> expected = links();
    ASSERT_EQ(expected.size(), spellings.size());
    const struct {
        const char* Name;
        TLinkEdit Edit;
        std::function<void()> Apply;
    } edits[] = {
        {"a row far below inserted", {TLinkEdit::Insert, TXlsCellRange::Create(99, 0, 99, MaxColumn()), 1, 0, 0, 0},
         [&] { file.InsertAndCopyRange(R(100, 1, 100, 1), TFlxInsertMode::ShiftRowDown); }},
        {"a row among the links inserted", {TLinkEdit::Insert, TXlsCellRange::Create(2, 0, 2, MaxColumn()), 1, 0, 0, 0},
         [&] { file.InsertAndCopyRange(R(3, 1, 3, 1), TFlxInsertMode::ShiftRowDown); }},
        {"a column far right deleted", {TLinkEdit::Insert, TXlsCellRange::Create(0, 40, MaxRow(), 40), 0, -1, 0, 0},
         [&] { file.DeleteRange(R(1, 41, 1, 41), TFlxInsertMode::ShiftColRight); }},
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.Name);
        for (std::u16string& text : expected)
            if (!text.empty())
                text = ArrangeLinkText(text, edit.Edit, u"S");
        edit.Apply();
        EXPECT_EQ(links(), expected);
    }
}

// Range edits among many kept links look only at the records whose links
// they may reach (and at a text that may name anything), also after a link
// moved past the others, and after a link was set between edits; every
// text comes out as the link text arrangement alone gives.
TEST(KeptControlLinks, EditsLookOnlyAtTheKeptLinksTheyMayReach)
{
    constexpr int32_t n = 10;
    TPackageBuilder b;
    AddSheetsSAndParam(b);
    std::vector<std::string> texts;
    for (int32_t i = 0; i <= n; ++i)
        texts.push_back(i == n ? std::string("$b$95") : "$B$" + std::to_string(10 * i + 1));
    AddCheckboxesLinkedThrough(b, texts);
    TLoaded book(b);
    TXlsFile& file = book.File;
    file.SetActiveSheetIndex(1);
    const auto links = [&file] {
        std::vector<std::u16string> out;
        for (const TSheetControl& c : GetSheetControls(file))
            out.push_back(c.LinkedCell);
        return out;
    };
    std::vector<std::u16string> expected = links();
    ASSERT_EQ(expected.size(), static_cast<size_t>(n + 1));
    const auto rowInsert = [](int32_t row) {
        return TLinkEdit{TLinkEdit::Insert, TXlsCellRange::Create(row - 1, 0, row - 1, MaxColumn()), 1, 0, 0, 0};
    };
    // Links at B1, B11, .. B91; a text not spelled as links are written
    // (B95) is looked at by every edit.
    const struct {
        const char* Name;
        TLinkEdit Edit;
        std::function<void()> Apply;
        int64_t Visits;
    } edits[] = {
        {"a row below every link", rowInsert(200), [&] { file.InsertAndCopyRange(R(200, 1, 200, 1), TFlxInsertMode::ShiftRowDown); }, 1},
        {"a row among the links", rowInsert(60), [&] { file.InsertAndCopyRange(R(60, 1, 60, 1), TFlxInsertMode::ShiftRowDown); }, 5},
        {"the first link's cell moved below them all", {TLinkEdit::Move, TXlsCellRange::Create(0, 1, 0, 1), 0, 0, 499, 1},
         [&] { file.MoveRange(R(1, 2, 1, 2), 500, 2, TFlxInsertMode::NoneDown); }, 11},
        {"a row above that link alone", rowInsert(300), [&] { file.InsertAndCopyRange(R(300, 1, 300, 1), TFlxInsertMode::ShiftRowDown); }, 2},
        {"a row deleted above it", {TLinkEdit::Insert, TXlsCellRange::Create(299, 0, 299, MaxColumn()), -1, 0, 0, 0},
         [&] { file.DeleteRange(R(300, 1, 300, 1), TFlxInsertMode::ShiftRowDown); }, 2},
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.Name);
        for (std::u16string& text : expected)
            text = ArrangeLinkText(text, edit.Edit, u"S");
        const int64_t before = KeptLinkHolderVisits();
        edit.Apply();
        EXPECT_EQ(KeptLinkHolderVisits() - before, edit.Visits);
        EXPECT_EQ(links(), expected);
    }
    // A link set between edits is followed by the next edit that reaches it.
    SetObjectLinkedCell(file, 2, Cell(900, 3));
    expected = links();
    EXPECT_EQ(expected[1], u"$C$900");
    file.InsertAndCopyRange(R(800, 1, 800, 1), TFlxInsertMode::ShiftRowDown);
    for (std::u16string& text : expected)
        text = ArrangeLinkText(text, rowInsert(800), u"S");
    EXPECT_EQ(expected[1], u"$C$901");
    EXPECT_EQ(links(), expected);
}

} // namespace
} // namespace zv
