// Ranges of cells inserted (with copies), deleted and moved at the workbook
// object: the cells, the formulas of every sheet, the names, and the
// merged cells, links, validations, formats, comments and pictures of the
// sheet follow.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <regex>
#include <string>
#include <vector>

#include "workbook/EditTestSupport.h"
#include "core/SheetLimits.h"
#include "model/ConditionalFormat.h"
#include "model/ModelTestUtil.h"
#include "TestData.h"
#include "platform/FormatSettings.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsFormControls.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsSheetRangeEditor.h"

#include "WorkbookFixtures.h"

namespace zv {
namespace {

using zv::test::Png;
using zv::test::R;

using TCells = std::map<std::string, std::string>;

// A cell as "A1"-style text, its value or its formula text ("" empty).
std::string Shown(const TXlsFile& file, const std::string& ref)
{
    // The address is read on the active sheet, so callers select the sheet beforehand. A number
    // loses its fraction in the cast to a whole number (12.7 would show as 12), which suits the
    // whole numbers these tests store. A formula comes back as its text with the leading "=", not
    // as its result.
    const TCellAddress a = TCellAddress::CreateFromText(Utf8ToUtf16(ref));
    const TCellValue v = file.GetCellValue(a.Row(), a.Col());
    switch (v.Kind()) {
    case TCellValueKind::Empty:
        return "";
    case TCellValueKind::Number:
        return std::to_string(static_cast<int64_t>(v.AsNumber()));
    case TCellValueKind::Formula:
        return Utf16ToUtf8(v.AsFormula().Text());
    default:
        return Utf16ToUtf8(v.ToString().Value());
    }
}

// Each test starts with two sheets: the first is active and holds A1:C3, with numbers that tell
// where they came from (22 was in B2), and the second is empty and serves for references across
// sheets. The helpers keep one rule: sheet 1 is active again when they return, because the range
// edits work on the active sheet.
class RangeEdits : public ::testing::Test {
protected:
    // Also called by hand between the cases of a table test, so it has to build the whole starting
    // state itself and not rely on a new fixture object.
    void SetUp() override
    {
        file.NewFile(2);
        file.SetActiveSheetIndex(1);
        // Row r, column c holds r * 10 + c in A1:C3.
        for (int32_t r = 1; r <= 3; ++r)
            for (int32_t c = 1; c <= 3; ++c)
                file.SetCellValueNumber(r, c, r * 10 + c, -1);
    }
    // Writes a formula into the given sheet and goes back to sheet 1, so a test can set up
    // formulas on several sheets and then edit without selecting a sheet again.
    void Formula(int32_t sheet, int32_t row, int32_t col, const std::u16string& text)
    {
        file.SetActiveSheetIndex(sheet);
        file.SetCellFormula(row, col, text, -1);
        file.SetActiveSheetIndex(1);
    }
    // Checks with EXPECT and not ASSERT: a failed cell does not end the function early, so the
    // loop goes through the other cells and the last line still makes sheet 1 active.
    void Expect(const TCells& cells, int32_t sheet = 1)
    {
        file.SetActiveSheetIndex(sheet);
        for (const auto& [ref, text] : cells)
            EXPECT_EQ(Shown(file, ref), text) << "sheet " << sheet << " " << ref;
        file.SetActiveSheetIndex(1);
    }

    // Declared before the workbook, so it is constructed first and destroyed last: the workbook
    // lives wholly under the en-US settings, and formula texts compare the same on a machine with
    // another locale.
    TScopedFormatSettings settings{TFormatSettings::EnUS()};
    TXlsFile file;
};

// The row and column modes take whole lines even when the range names a few cells: inserting at
// B2:B3 with ShiftRowDown empties A2 and A3 too and sends 21 from A2 to A4. For a deletion the
// same mode closes the gap the other way, so ShiftRangeDown pulls the cells below up and
// ShiftRangeRight pulls those on the right to the left.
TEST_F(RangeEdits, CellsMoveAsEachModeSays)
{
    using M = TFlxInsertMode;
    struct TCase {
        const char* Name;
        std::function<void(TXlsFile&)> Edit;
        TCells Cells;
    };
    // For the moves that shift, the destination is counted before the source's gap closes. Row 1
    // moved to row 4 lets rows 2 and 3 go up to 1 and 2, so the moved row ends at 3 and A4 is
    // empty. In the same way A1 moved to column 4 ends in C1, after 12 and 13 have gone one cell
    // left.
    const TCase cases[] = {
        {"insert cells down", [](TXlsFile& f) { f.InsertAndCopyRange(R(2, 2, 2, 2), M::ShiftRangeDown); },
         {{"A2", "21"}, {"B2", ""}, {"B3", "22"}, {"B4", "32"}, {"C2", "23"}, {"C3", "33"}}},
        {"insert cells right", [](TXlsFile& f) { f.InsertAndCopyRange(R(2, 2, 2, 2), M::ShiftRangeRight); },
         {{"B2", ""}, {"C2", "22"}, {"D2", "23"}, {"B1", "12"}, {"C3", "33"}}},
        {"insert rows", [](TXlsFile& f) { f.InsertAndCopyRange(R(2, 2, 3, 2), M::ShiftRowDown); },
         {{"A2", ""}, {"A3", ""}, {"A4", "21"}, {"C5", "33"}, {"A1", "11"}}},
        {"insert columns", [](TXlsFile& f) { f.InsertAndCopyRange(R(2, 2, 2, 2), M::ShiftColRight); },
         {{"B1", ""}, {"C1", "12"}, {"D3", "33"}, {"A3", "31"}}},
        {"delete cells up", [](TXlsFile& f) { f.DeleteRange(R(2, 2, 2, 2), M::ShiftRangeDown); },
         {{"B2", "32"}, {"B3", ""}, {"A3", "31"}, {"C2", "23"}}},
        {"delete cells left", [](TXlsFile& f) { f.DeleteRange(R(2, 2, 2, 2), M::ShiftRangeRight); },
         {{"B2", "23"}, {"C2", ""}, {"B1", "12"}}},
        {"delete rows", [](TXlsFile& f) { f.DeleteRange(R(2, 3, 2, 3), M::ShiftRowDown); },
         {{"A2", "31"}, {"C2", "33"}, {"A3", ""}}},
        {"delete columns", [](TXlsFile& f) { f.DeleteRange(R(1, 1, 1, 1), M::ShiftColRight); },
         {{"A1", "12"}, {"B3", "33"}, {"C3", ""}}},
        {"clear", [](TXlsFile& f) { f.DeleteRange(R(2, 2, 2, 3), M::NoneDown); },
         {{"B2", ""}, {"C2", ""}, {"B3", "32"}, {"A2", "21"}}},
        {"copies over cells", [](TXlsFile& f) { f.InsertAndCopyRange(R(1, 1, 2, 1), 2, 3, 2, M::NoneDown); },
         {{"C2", "11"}, {"C3", "21"}, {"C4", "11"}, {"C5", "21"}, {"C1", "13"}, {"C6", ""}}},
        {"copies side by side", [](TXlsFile& f) { f.InsertAndCopyRange(R(1, 1, 1, 1), 5, 1, 3, M::NoneRight); },
         {{"A5", "11"}, {"B5", "11"}, {"C5", "11"}, {"D5", ""}}},
        {"copies inserted", [](TXlsFile& f) { f.InsertAndCopyRange(R(1, 1, 1, 2), 2, 1, 1, M::ShiftRangeDown); },
         {{"A2", "11"}, {"B2", "12"}, {"A3", "21"}, {"B4", "32"}, {"C2", "23"}, {"C3", "33"}}},
        // The source is cut by the rows it is copied into: each part is
        // taken from where it went.
        {"copies inserted inside the source",
         [](TXlsFile& f) { f.InsertAndCopyRange(R(1, 1, 3, 1), 2, 1, 1, M::ShiftRowDown); },
         {{"A1", "11"}, {"A2", "11"}, {"A3", "21"}, {"A4", "31"}, {"A5", "21"}, {"A6", "31"}, {"B5", "22"}}},
        {"formulas only", [](TXlsFile& f) {
             // D1 is the sole formula of the source row. Copying only formulas therefore leaves
             // the 21 already in A2 and writes D2 alone, with its relative reference moved one row
             // down, from A1 to A2.
             f.SetCellFormula(1, 4, u"=A1+1", -1);
             f.InsertAndCopyRange(R(1, 1, 1, 4), 2, 1, 1, M::NoneDown, TRangeCopyMode::OnlyFormulas);
         },
         {{"A2", "21"}, {"D2", "=A2+1"}}},
        {"move over cells", [](TXlsFile& f) { f.MoveRange(R(1, 1, 2, 1), 2, 3, M::NoneDown); },
         {{"A1", ""}, {"A2", ""}, {"C2", "11"}, {"C3", "21"}, {"C1", "13"}}},
        {"move rows down", [](TXlsFile& f) { f.MoveRange(R(1, 1, 1, MaxColumn() + 1), 4, 1, M::ShiftRowDown); },
         {{"A1", "21"}, {"A2", "31"}, {"C3", "13"}, {"A4", ""}}},
        {"move cells right", [](TXlsFile& f) { f.MoveRange(R(1, 1, 1, 1), 1, 4, M::ShiftRangeRight); },
         {{"A1", "12"}, {"B1", "13"}, {"C1", "11"}, {"D1", ""}, {"A2", "21"}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The fixture has run this once before the test body; running it again for every case
        // discards the edit of the case before, so the cases can stand in any order.
        SetUp();
        c.Edit(file);
        Expect(c.Cells);
    }
}

TEST_F(RangeEdits, FormulasOfEverySheetAndNamesFollow)
{
    // The formulas stand below the data in rows 5 to 8, so the row edits move the cells holding
    // them as well as the cells they name. The one in A3 of sheet 2 names its own sheet and must
    // stay "=A2" through edits of sheet 1.
    Formula(1, 5, 1, u"=A2");
    Formula(1, 6, 1, u"=$A$3*2");
    Formula(1, 7, 1, u"=SUM(A1:A3)");
    Formula(1, 8, 1, u"=Sheet1!A2");  // a 3D reference to its own sheet
    Formula(2, 1, 1, u"=Sheet1!A2");
    Formula(2, 2, 1, u"=SUM(Sheet1!$A$1:$A$3)");
    Formula(2, 3, 1, u"=A2");  // the other sheet's own cell
    file.AddNamedRange({u"Block", 0, 0, u"", u"Sheet1!$A$2:$B$3"});

    // Two rows go in above row 2. A single reference to row 2 becomes row 4, while a range that
    // starts above the insert and ends below it grows: A1:A3 becomes A1:A5. The name lies wholly
    // below and moves as a block, from rows 2:3 to 4:5.
    file.InsertAndCopyRange(R(2, 1, 3, 1), TFlxInsertMode::ShiftRowDown);
    Expect({{"A7", "=A4"}, {"A8", "=$A$5*2"}, {"A9", "=SUM(A1:A5)"}, {"A10", "=Sheet1!A4"}});
    Expect({{"A1", "=Sheet1!A4"}, {"A2", "=SUM(Sheet1!$A$1:$A$5)"}, {"A3", "=A2"}}, 2);
    EXPECT_EQ(file.GetNamedRange(1).Formula, u"Sheet1!$A$4:$B$5");

    // Deleting row 4 turns single references to it into #REF!, with the sheet prefix kept in the
    // 3D ones. Ranges shrink instead: A1:A5 becomes A1:A4, and the name's rows 4:5 lose their
    // upper row and close to row 4 alone.
    file.DeleteRange(R(4, 1, 4, 1), TFlxInsertMode::ShiftRowDown);
    Expect({{"A6", "=#REF!"}, {"A7", "=$A$4*2"}, {"A8", "=SUM(A1:A4)"}, {"A9", "=Sheet1!#REF!"}});
    Expect({{"A1", "=Sheet1!#REF!"}, {"A2", "=SUM(Sheet1!$A$1:$A$4)"}}, 2);
    EXPECT_EQ(file.GetNamedRange(1).Formula, u"Sheet1!$A$4:$B$4");

    // References wholly inside the moved block A4:B4 go with it, so $A$4 becomes $C$20 and the
    // name becomes C20:D20. SUM(A1:A4) reaches beyond the block and keeps its text, although its
    // last cell has moved away.
    file.MoveRange(R(4, 1, 4, 2), 20, 3, TFlxInsertMode::NoneDown);
    Expect({{"A7", "=$C$20*2"}, {"A8", "=SUM(A1:A4)"}});
    EXPECT_EQ(file.GetNamedRange(1).Formula, u"Sheet1!$C$20:$D$20");
}

// A book read from records: 3D references through its stored extern sheets
// and through one added since follow the edits of the sheets they name, also
// once sheets were inserted before and after them and one was deleted.
TEST(RangeEditsLoaded, ReferencesThroughStoredAndAddedExternSheetsFollow)
{
    TScopedFormatSettings settings{TFormatSettings::EnUS()};
    test::TBiff8Book book = test::SimpleBook({"Data", "Other"});
    // Both records go in before the last one of the globals, which has to stay at the end. The
    // second insert lands after the first, as it is also placed just before that last record.
    book.Globals.insert(book.Globals.end() - 1, {0x01AE, test::Bytes().u16(2).u16(0x0401).v});
    book.Globals.insert(book.Globals.end() - 1,
                        {0x0017, test::Bytes().u16(2).u16(0).u16(0).u16(0).u16(0).u16(1).u16(1).v});
    // Other!A1: =Data!A2 (extern sheet 0); Data!A1: =Other!A3 (extern sheet 1).
    const auto reference3d = [](unsigned externSheet, unsigned row) {
        // The row is counted from zero here, so row 1 reads back as A2 and row 2 as A3. The length
        // written ahead of the tokens is taken from the token bytes themselves, so the two stay in
        // step if the tokens change.
        const std::vector<uint8_t> tokens = test::Bytes().u8(0x3A).u16(externSheet).u16(row).u16(0xC000).v;
        return test::TRec{0x0006, test::Bytes().u16(0).u16(0).u16(15).f64(0).u16(0).u32(0)
                                      .u16(static_cast<unsigned>(tokens.size())).append(tokens).v};
    };
    test::AddToSheet(book, 1, reference3d(0, 1));
    test::AddToSheet(book, 0, reference3d(1, 2));
    TMemoryStream stream(test::CompoundFile({{u"Workbook", book.Build()}}));
    TXlsFile file;
    file.OpenFromStream(stream);
    // Unlike the fixture's helper, this leaves the checked sheet active. Every edit that follows
    // has to select its own sheet first, as insertRows does and as the plain deletions do by hand.
    const auto expect = [&file](int32_t sheet, const TCells& cells) {
        file.SetActiveSheetIndex(sheet);
        for (const auto& [ref, text] : cells)
            EXPECT_EQ(Shown(file, ref), text) << "sheet " << sheet << " " << ref;
    };
    const auto insertRows = [&file](int32_t sheet, int32_t rows) {
        file.SetActiveSheetIndex(sheet);
        file.InsertAndCopyRange(R(1, 1, rows, 1), TFlxInsertMode::ShiftRowDown);
    };

    // As read: the stored entries alone.
    insertRows(1, 1);
    expect(2, {{"A1", "=Data!A3"}});
    file.SetActiveSheetIndex(1);
    // Takes back the insert: the reference to Data returns from A3 to A2, and the formula cell of
    // Data itself, pushed down to A2, stands in A1 again with its text unchanged.
    file.DeleteRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    expect(2, {{"A1", "=Data!A2"}});
    expect(1, {{"A1", "=Other!A3"}});

    // New sheets before and after: Data is the second, Other the third.
    file.InsertAndCopySheets(0, 1, 1);
    // Position 4 is one past the three sheets there are by now, so this sheet goes to the end.
    // Data and Other stand between two new sheets, and their positions no longer match those the
    // stored entries were read with.
    file.InsertAndCopySheets(0, 4, 1);
    const std::u16string added = file.GetSheetName(4);
    file.SetActiveSheetIndex(3);
    // Names a sheet that the stored entries do not cover, so from here the references of one sheet
    // go through both kinds of entry, and each edit below must move just those of the sheet it
    // changes.
    file.SetCellFormula(1, 2, u"=" + added + u"!C3", -1);

    // Rows put into one sheet change the row numbers in references to it and the places of its own
    // formula cells, not the references those cells hold to other sheets. Two rows in Data make
    // "=Data!A2" read A4 and push Data's formula from A1 to A3, where it still says "=Other!A3".
    insertRows(2, 2);
    expect(3, {{"A1", "=Data!A4"}, {"B1", "=" + Utf16ToUtf8(added) + "!C3"}});
    expect(2, {{"A3", "=Other!A3"}});
    insertRows(4, 1);
    expect(3, {{"A1", "=Data!A4"}, {"B1", "=" + Utf16ToUtf8(added) + "!C4"}});
    insertRows(3, 1);
    expect(2, {{"A3", "=Other!A4"}});
    expect(3, {{"A2", "=Data!A4"}, {"B2", "=" + Utf16ToUtf8(added) + "!C4"}});

    // The first sheet deleted: Data is the first.
    file.SetActiveSheetIndex(1);
    // Every remaining sheet moves one position to the front. The deletion of a row in Data
    // afterwards shows that references still find their sheet: "=Data!A4" becomes A3, while the
    // reference to the added sheet keeps C4.
    file.DeleteSheets(1);
    file.SetActiveSheetIndex(1);
    file.DeleteRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    expect(2, {{"A2", "=Data!A3"}, {"B2", "=" + Utf16ToUtf8(added) + "!C4"}});
    expect(1, {{"A2", "=Other!A4"}});
}

// A source nothing moves is copied whole: over its own rows without an
// insert, its second row is copied as it was, not as the first copy left it;
// beside cells inserted under part of it, a merge across that part stays
// whole in the copy.
TEST_F(RangeEdits, ASourceNothingMovesIsCopiedWhole)
{
    // The copy lands on row 2, which is also the second source row. A3 must show 21, the old A2;
    // reading row 2 after it was overwritten would put 11 there.
    file.InsertAndCopyRange(R(1, 1, 2, 1), 2, 1, 1, TFlxInsertMode::NoneDown);
    Expect({{"A1", "11"}, {"A2", "11"}, {"A3", "21"}, {"A4", ""}});

    file.MergeCells(1, 1, 1, 2);
    // The copy is three columns wide and starts in column B, so cells B5:D6 are inserted. The
    // source ends in row 2, above them, and nothing of it moves. The merge A1:B1 arrives as B5:C5,
    // and D5 takes 13 from C1.
    file.InsertAndCopyRange(R(1, 1, 2, 3), 5, 2, 1, TFlxInsertMode::ShiftRangeDown);
    EXPECT_EQ(file.GetMergedRange(5, 2), R(5, 2, 5, 3));
    Expect({{"B5", "11"}, {"D5", "13"}, {"B6", "11"}});
}

TEST_F(RangeEdits, CopiedFormulasKeepTheirRelativeReferences)
{
    Formula(1, 1, 4, u"=A1+$B$1");
    // Two rows of cells open at row 3 in A:D, which takes the old 31 from A3 to A5. The relative
    // reference moves by each copy's distance from the source, two rows and three rows, while $B$1
    // stays. The source formula lies above the insert and keeps its text.
    file.InsertAndCopyRange(R(1, 1, 1, 4), 3, 1, 2, TFlxInsertMode::ShiftRangeDown);
    Expect({{"D3", "=A3+$B$1"}, {"D4", "=A4+$B$1"}, {"D1", "=A1+$B$1"}, {"A5", "31"}});
}

TEST_F(RangeEdits, SheetLayersFollowTheCells)
{
    // One item of each layer starts in row 5, side by side: a merge in A:B, a link in C, a
    // validation in D, a conditional format in E, a comment in F and a picture over G:H. Because
    // they share their top row, a single row number describes where everything should be after an
    // edit.
    file.MergeCells(5, 1, 6, 2);
    THyperLink link;
    link.Text = u"https://example.org/";
    file.AddHyperlink(R(5, 3, 5, 3), link);
    TDataValidationInfo rule;
    rule.Kind = 1;
    rule.FirstFormula = u"=1";
    rule.SecondFormula = u"=9";
    file.AddDataValidation(R(5, 4, 6, 4), rule);
    file.AddConditionalFormat(
        TConditionalFormat::Create({R(5, 5, 6, 5)}, {std::make_shared<TConditionalContainsBlanksRule>(1, false)}, false));
    file.SetCommentText(5, 6, u"note");
    TImageProperties picture;
    picture.Anchor = TClientAnchor::Create(TZvAnchorType::MoveAndResize, 5, 0, 7, 0, 6, 0, 8, 0);
    file.AddImage(Png(), TXlsImgType::Png, picture);

    // Taken from the workbook after the picture is added, so the check compares only the distance
    // moved: at row 8 the anchor must be three rows further than it was at row 5.
    const int32_t pictureRow = file.GetImageProperties(1).Anchor.Row1;
    // The counts are asserted before item 1 is read, so a lost item ends this check instead of
    // asking for an index that is not there. ASSERT leaves only the lambda; the edits after the
    // call still run.
    auto expectAt = [this, pictureRow](int32_t row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(file.GetMergedRange(row, 1), R(row, 1, row + 1, 2));
        ASSERT_EQ(file.GetHyperlinkCount(), 1);
        EXPECT_EQ(file.GetHyperlinkRange(1), R(row, 3, row, 3));
        ASSERT_EQ(file.GetDataValidationCount(), 1);
        EXPECT_EQ(file.GetDataValidationRanges(1), std::vector<TXlsCellRange>{R(row, 4, row + 1, 4)});
        ASSERT_EQ(file.GetConditionalFormatCount(), 1);
        EXPECT_EQ(file.GetConditionalFormat(1).Ranges, std::vector<TXlsCellRange>{R(row, 5, row + 1, 5)});
        EXPECT_EQ(file.GetCommentText(row, 6).Value(), u"note");
        ASSERT_EQ(file.GetImageCount(), 1);
        EXPECT_EQ(file.GetImageProperties(1).Anchor.Row1, pictureRow + row - 5);
    };
    // Three edits carry the group along: three rows inserted above take it from 5 to 8, a move of
    // A8:H9 without shifting takes it to 12, and deleting three rows above brings it to 9. The
    // comment read at row 8 after the move shows that nothing stays behind.
    file.InsertAndCopyRange(R(2, 1, 4, 1), TFlxInsertMode::ShiftRowDown);
    expectAt(8);
    file.MoveRange(R(8, 1, 9, 8), 12, 1, TFlxInsertMode::NoneDown);
    expectAt(12);
    EXPECT_EQ(file.GetCommentText(8, 6).Value(), u"");
    file.DeleteRange(R(1, 1, 3, 1), TFlxInsertMode::ShiftRowDown);
    expectAt(9);

    // Copies take their own merged cells, links, rules and pictures.
    file.InsertAndCopyRange(R(9, 1, 10, 8), 20, 1, 1, TFlxInsertMode::NoneDown);
    EXPECT_EQ(file.GetMergedRange(20, 1), R(20, 1, 21, 2));
    EXPECT_EQ(file.GetHyperlinkCount(), 2);
    EXPECT_EQ(file.GetDataValidationRanges(1).size(), 2u);
    EXPECT_EQ(file.GetConditionalFormat(1).Ranges.size(), 2u);
    EXPECT_EQ(file.GetCommentText(20, 6).Value(), u"note");
    EXPECT_EQ(file.GetImageCount(), 2);

    // Deleted with their cells.
    file.DeleteRange(R(9, 1, 10, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(file.GetMergedRange(18, 1), R(18, 1, 19, 2));
    EXPECT_EQ(file.GetMergedRangeCount(), 1);
    EXPECT_EQ(file.GetHyperlinkCount(), 1);
    EXPECT_EQ(file.GetDataValidationRanges(1), std::vector<TXlsCellRange>{R(18, 4, 19, 4)});
    EXPECT_EQ(file.GetConditionalFormat(1).Ranges, std::vector<TXlsCellRange>{R(18, 5, 19, 5)});
    EXPECT_EQ(file.GetCommentText(9, 6).Value(), u"");
    EXPECT_EQ(file.GetCommentText(18, 6).Value(), u"note");
    EXPECT_EQ(file.GetImageCount(), 1);
}

// Many copies made by one InsertAndCopyRange answer as the same copies made
// one after another: cells, merged cells, links, rules (one of them over a
// column the insert runs through), comments and their boxes, pictures and
// controls. Into the rows it inserts; from a source the insert cuts in two
// (rows) or three (cells under part of it); over the source itself, without
// inserting.
TEST(RangeEditsCopies, ManyCopiesInOneCallAnswerAsOneCopyAfterAnother)
{
    TScopedFormatSettings settings{TFormatSettings::EnUS()};
    constexpr int32_t copies = 6;
    using TEdit = std::function<void(TXlsFile&)>;
    // Copies once without shifting anything. The step-by-step side of each case opens the room
    // itself and then builds on this, so it does not depend on how one call handles several
    // copies.
    const auto copy = [](TXlsFile& file, const TXlsCellRange& source, int32_t row, int32_t col) {
        file.InsertAndCopyRange(source, row, col, 1, TFlxInsertMode::NoneDown);
    };
    // Two ways to the same sheet: Batch makes all copies in one call, OneByOne makes them in
    // separate calls whose row numbers are worked out by hand. Both run on workbooks filled alike.
    struct TCase {
        const char* Name;
        TEdit Batch, OneByOne;
    };
    const TCase cases[] = {
        {"into inserted rows",
         [](TXlsFile& file) { file.InsertAndCopyRange(R(5, 1, 6, 10), 7, 1, copies, TFlxInsertMode::ShiftRowDown); },
         [&copy](TXlsFile& file) {
             // Six copies of two rows need 12 rows, 7 to 18. Copy k then starts at 7 + 2k, so the
             // last one takes rows 17 and 18.
             file.InsertAndCopyRange(R(7, 1, 6 + 2 * copies, 10), TFlxInsertMode::ShiftRowDown);
             for (int32_t k = 0; k < copies; ++k)
                 copy(file, R(5, 1, 6, 10), 7 + 2 * k, 1);
         }},
        {"rows inserted inside the source",
         [](TXlsFile& file) { file.InsertAndCopyRange(R(5, 1, 6, 10), 6, 1, copies, TFlxInsertMode::ShiftRowDown); },
         [&copy](TXlsFile& file) {
             // Room for the copies opens between the two source rows: row 5 stays and row 6 goes
             // down by 12 to row 18. Each copy is therefore put together from two places, its
             // upper row from row 5 and its lower one from row 18.
             file.InsertAndCopyRange(R(6, 1, 5 + 2 * copies, 10), TFlxInsertMode::ShiftRowDown);
             for (int32_t k = 0; k < copies; ++k) {
                 copy(file, R(5, 1, 5, 10), 6 + 2 * k, 1);
                 copy(file, R(6 + 2 * copies, 1, 6 + 2 * copies, 10), 7 + 2 * k, 1);
             }
         }},
        {"cells inserted under part of the source",
         [](TXlsFile& file) { file.InsertAndCopyRange(R(5, 1, 6, 10), 6, 3, copies, TFlxInsertMode::ShiftRangeDown); },
         [&copy](TXlsFile& file) {
             // The source is ten columns wide and goes to column 3, so cells are inserted in
             // columns 3 to 12. Source columns 1 and 2 stay in both rows; columns 3 to 10 keep row
             // 5 but find their row 6 at row 18. That gives three pieces per copy, each landing
             // two columns right of where it was in the source.
             file.InsertAndCopyRange(R(6, 3, 5 + 2 * copies, 12), TFlxInsertMode::ShiftRangeDown);
             for (int32_t k = 0; k < copies; ++k) {
                 copy(file, R(5, 1, 6, 2), 6 + 2 * k, 3);
                 copy(file, R(5, 3, 5, 10), 6 + 2 * k, 5);
                 copy(file, R(6 + 2 * copies, 3, 6 + 2 * copies, 10), 7 + 2 * k, 5);
             }
         }},
        {"over the source",
         [](TXlsFile& file) { file.InsertAndCopyRange(R(5, 1, 6, 10), 6, 1, copies, TFlxInsertMode::NoneDown); },
         [&copy](TXlsFile& file) {
             // The first copy writes over row 6, itself a source row. From the second copy on,
             // both source rows hold what came from row 5: A7 gets 6 from the first copy, but A9
             // gets 5. The single call has to give this same result.
             for (int32_t k = 0; k < copies; ++k)
                 copy(file, R(5, 1, 6, 10), 6 + 2 * k, 1);
         }},
    };

    // Writes down everything to be compared as lines of text, so a failed comparison shows which
    // items differ. Cells, merges, links, rules, formats, comments and pictures stand in the order
    // the workbook lists them; objects are sorted by their text.
    const auto answers = [](TXlsFile& file) {
        std::vector<std::string> out;
        const auto range = [](const TXlsCellRange& r) {
            return std::to_string(r.Top) + "," + std::to_string(r.Left) + ":" + std::to_string(r.Bottom) + "," +
                   std::to_string(r.Right);
        };
        // Sixty rows and twelve columns hold all that the cases write: the numbers start in rows 1
        // to 8 and move down by at most 12, and the copies placed furthest right end in column 12.
        // Empty cells are left out of the text.
        for (int32_t r = 1; r <= 60; ++r)
            for (int32_t c = 1; c <= 12; ++c)
                if (std::string shown = Shown(file, Utf16ToUtf8(TCellAddress::Create(r, c).GetCellRef())); !shown.empty())
                    out.push_back(std::to_string(r) + "," + std::to_string(c) + " " + shown);
        for (int32_t i = 1; i <= file.GetMergedRangeCount(); ++i)
            out.push_back("merged " + range(file.GetMergedRangeByIndex(i)));
        for (int32_t i = 1; i <= file.GetHyperlinkCount(); ++i)
            out.push_back("link " + range(file.GetHyperlinkRange(i)) + " " + Utf16ToUtf8(file.GetHyperlinkAt(i).Text));
        for (int32_t i = 1; i <= file.GetDataValidationCount(); ++i) {
            // Rules are compared by the cells they cover, since the two ways may cut the same area
            // into different ranges. A cell listed twice in one rule is reported at once, because
            // the set would otherwise hide it.
            std::set<std::pair<int32_t, int32_t>> cells;
            for (const TXlsCellRange& r : file.GetDataValidationRanges(i))
                for (int32_t row = r.Top; row <= r.Bottom; ++row)
                    for (int32_t col = r.Left; col <= r.Right; ++col)
                        EXPECT_TRUE(cells.insert({row, col}).second) << "a cell twice in rule " << i;
            std::string text = "rule " + Utf16ToUtf8(file.GetDataValidationInfo(i).FirstFormula);
            for (const auto& [row, col] : cells)
                text += " " + std::to_string(row) + "," + std::to_string(col);
            out.push_back(text);
        }
        for (int32_t i = 1; i <= file.GetConditionalFormatCount(); ++i) {
            // The covered cells are gathered in a set here too, so the cutting and order of the
            // ranges do not count. Unlike for validations, ranges of a format that overlap are
            // accepted.
            std::set<std::pair<int32_t, int32_t>> cells;
            for (const TXlsCellRange& r : file.GetConditionalFormat(i).Ranges)
                for (int32_t row = r.Top; row <= r.Bottom; ++row)
                    for (int32_t col = r.Left; col <= r.Right; ++col)
                        cells.insert({row, col});
            std::string text = "format";
            for (const auto& [row, col] : cells)
                text += " " + std::to_string(row) + "," + std::to_string(col);
            out.push_back(text);
        }
        // Comments are listed per row by index, and the column is asked for separately. The row of
        // the box is written next to the text, so a comment that moved without its box shows up as
        // a difference; a comment without properties gives "none".
        for (int32_t row = 1; row <= file.GetCommentRowCount(); ++row)
            for (int32_t i = 1; i <= file.GetRowCommentCount(row); ++i) {
                const int32_t col = file.GetRowCommentCol(row, i);
                const ICommentProperties box = file.GetCommentProperties(row, col);
                out.push_back("comment " + std::to_string(row) + "," + std::to_string(col) + " " +
                              Utf16ToUtf8(file.GetCommentText(row, col).Value()) + " box row " +
                              (box ? std::to_string(box->Anchor.Row1) : "none"));
            }
        for (int32_t i = 1; i <= file.GetImageCount(); ++i)
            out.push_back("picture row " + std::to_string(file.GetImageProperties(i).Anchor.Row1));
        // Separate calls finish each copy's comment boxes in turn, one call
        // all of them after the other objects: the drawing's order differs.
        std::multiset<std::string> objects;
        for (int32_t i = 1; i <= file.GetObjectCount(); ++i) {
            const TObjectPropertiesNode node = GetObjectProperties(file, i);
            objects.insert("object row " + std::to_string(node.Anchor.Row1) + " col " +
                           std::to_string(node.Anchor.Col1) + " " + Utf16ToUtf8(node.Text));
        }
        out.insert(out.end(), objects.begin(), objects.end());
        return out;
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TXlsFile batch;
        TXlsFile oneByOne;
        // Both workbooks get the same content in rows 5 and 6, one or more items of each layer.
        // The formula has a relative and an absolute part, and the first validation's formula is
        // relative, so a wrong offset in any copy changes the text compared.
        for (TXlsFile* file : {&batch, &oneByOne}) {
            file->NewFile(1);
            for (int32_t r = 1; r <= 8; ++r)
                file->SetCellValueNumber(r, 1, r, -1);
            file->SetCellFormula(5, 2, u"=A5*2+$A$1", -1);
            file->MergeCells(5, 3, 6, 4);
            THyperLink link;
            link.Text = u"https://example.org/";
            file->AddHyperlink(R(6, 5, 6, 5), link);
            TDataValidationInfo rule;
            rule.Kind = 1;
            rule.FirstFormula = u"=A5";
            rule.SecondFormula = u"=9";
            file->AddDataValidation(R(5, 6, 6, 6), rule);
            rule.FirstFormula = u"=0";
            // The same rule object is used again with a new first formula. Its range G1:G40 runs
            // through the insert and past the copies on both sides, so the cells it already covers
            // meet the ranges the copies bring.
            file->AddDataValidation(R(1, 7, 40, 7), rule);
            file->AddConditionalFormat(TConditionalFormat::Create(
                {R(5, 8, 5, 8), R(1, 9, 30, 9)}, {std::make_shared<TConditionalContainsBlanksRule>(1, false)}, false));
            file->SetCommentText(5, 1, u"note");
            file->SetCommentText(6, 2, u"other");
            TImageProperties picture;
            picture.Anchor = TClientAnchor::Create(TZvAnchorType::MoveAndResize, 5, 0, 3, 0, 6, 0, 4, 0);
            file->AddImage(zv::test::Png(), TXlsImgType::Png, picture);
            AddCheckbox(*file, TClientAnchor::Create(TZvAnchorType::MoveAndResize, 5, 0, 9, 0, 5, 100, 10, 0), u"box", 1,
                        TCellAddress::Create(5, 1), u"");
        }
        c.Batch(batch);
        c.OneByOne(oneByOne);
        EXPECT_EQ(answers(batch), answers(oneByOne));
        // The counts below hold for copies that land in fresh rows with the source left whole. The
        // other cases cut the source or write over it, and for them only the comparison of the two
        // ways is made.
        if (&c != &cases[0])
            continue;
        // The copies are there: six more of each.
        EXPECT_EQ(batch.GetHyperlinkCount(), 1 + copies);
        EXPECT_EQ(batch.GetMergedRangeCount(), 1 + copies);
        EXPECT_EQ(batch.GetImageCount(), 1 + copies);
        // A set of the source has four objects: two comment boxes, the picture and the checkbox.
        // The source and its six copies make 28.
        EXPECT_EQ(batch.GetObjectCount(), 4 * (1 + copies));
        // The last copy starts at 7 + 2 * 5 = 17, so the comment from its second source row stands
        // in row 18.
        EXPECT_EQ(batch.GetCommentText(7 + 2 * (copies - 1) + 1, 2).Value(), u"other");
    }
}

TEST_F(RangeEdits, ControlsAndTheirLinkedCellsFollow)
{
    // The box covers rows 5 and 6 in columns B and C, and its linked cell is A5. The returned
    // index is kept and must go on naming the same object through the insert and the move.
    const int32_t box = AddCheckbox(file, TClientAnchor::Create(TZvAnchorType::MoveAndResize, 5, 0, 2, 0, 6, 0, 3, 0),
                                    u"Tick", 1, TCellAddress::CreateAbsolute(5, 1, true, true), u"Box");
    file.InsertAndCopyRange(R(2, 1, 3, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(GetControlLinkedCell(file, box).GetCellRef(), u"$A$7");
    EXPECT_EQ(GetObjectsInRange(file, R(7, 2, 8, 3)), std::vector<int32_t>{box});
    // The block holds both the box and its linked cell, so both move by 13 rows and 3 columns: A7
    // to D20 and B7:C8 to E20:F21. The absolute signs of the linked cell do not keep it in place.
    file.MoveRange(R(7, 1, 8, 3), 20, 4, TFlxInsertMode::NoneDown);
    EXPECT_EQ(GetControlLinkedCell(file, box).GetCellRef(), u"$D$20");
    EXPECT_EQ(GetObjectsInRange(file, R(20, 5, 21, 6)), std::vector<int32_t>{box});
    file.DeleteRange(R(20, 1, 21, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(GetObjectCount(file), 0);
}

TEST_F(RangeEdits, ColumnWidthsAndPageBreaksGoWithWholeLines)
{
    file.SetColWidth(2, 5000);
    // The width goes with its column: one column inserted in front takes it from 2 to 3, and the
    // new column 2 must not keep a copy. Deleting columns 1 and 2 then brings it to 1.
    file.InsertAndCopyRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftColRight);
    EXPECT_EQ(file.GetColWidthAt(3), 5000);
    EXPECT_NE(file.GetColWidthAt(2), 5000);
    file.DeleteRange(R(1, 1, 1, 2), TFlxInsertMode::ShiftColRight);
    EXPECT_EQ(file.GetColWidthAt(1), 5000);

    file.InsertHPageBreak(5, false);
    file.InsertVPageBreak(5, false);
    // Two rows inserted above take the horizontal break from 5 to 7, three rows deleted later
    // bring it to 4, and three columns take the vertical one from 5 to 8. The checks at the old
    // row and of the count show that a break is moved and not doubled.
    file.InsertAndCopyRange(R(2, 2, 3, 2), TFlxInsertMode::ShiftRowDown);
    EXPECT_TRUE(file.HasHPageBreak(7));
    EXPECT_FALSE(file.HasHPageBreak(5));
    // Cells inserted in a band of columns leave the breaks alone.
    file.InsertAndCopyRange(R(1, 2, 1, 2), TFlxInsertMode::ShiftRangeDown);
    EXPECT_TRUE(file.HasHPageBreak(7));
    file.DeleteRange(R(1, 1, 3, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_TRUE(file.HasHPageBreak(4));
    file.InsertAndCopyRange(R(1, 1, 1, 3), TFlxInsertMode::ShiftColRight);
    EXPECT_TRUE(file.HasVPageBreak(8));
    EXPECT_EQ(file.GetVPageBreakCount(), 1);
}

// Rows inserted or deleted below every page break look at none of them;
// rows inserted among them move those after.
TEST_F(RangeEdits, RowsBelowEveryPageBreakLeaveThemUnread)
{
    for (int32_t row = 2; row <= 100; row += 2)
        file.InsertHPageBreak(row, false);
    // The counter is read before the edits and compared afterwards, so the test depends only on
    // what these edits add to it. All of them lie at row 150 or below, past the last break at 100.
    const int64_t visits = RangeEditPageBreakVisits();
    for (int32_t i = 0; i < 5; ++i) {
        file.InsertAndCopyRange(R(200, 1, 201, 1), TFlxInsertMode::ShiftRowDown);
        file.DeleteRange(R(150, 1, 150, 1), TFlxInsertMode::ShiftRowDown);
    }
    EXPECT_EQ(RangeEditPageBreakVisits(), visits);
    // Row 52 holds a break, and a row inserted there pushes it to 53, and so on up to 100, which
    // goes to 101. The break at 50 stays, and the total is still 50.
    file.InsertAndCopyRange(R(52, 1, 52, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_GT(RangeEditPageBreakVisits(), visits);
    EXPECT_EQ(file.GetHPageBreakCount(), 50);
    EXPECT_TRUE(file.HasHPageBreak(2));
    EXPECT_TRUE(file.HasHPageBreak(50));
    EXPECT_TRUE(file.HasHPageBreak(53));
    EXPECT_FALSE(file.HasHPageBreak(52));
    EXPECT_TRUE(file.HasHPageBreak(101));
    EXPECT_FALSE(file.HasHPageBreak(100));
}

// Copies of whole rows take their heights along, as copies of whole columns
// take their widths; a copy of part of a row leaves the heights alone.
TEST_F(RangeEdits, CopiedWholeRowsKeepTheirHeights)
{
    // Two different heights tell the copied rows apart: with two copies at row 8, rows 8 and 10
    // must have the first and rows 9 and 11 the second. The height of an untouched row is read
    // before the edit as the one to expect where no height is copied.
    file.SetRowHeight(3, 600);
    file.SetRowHeight(4, 330);
    file.SetCellValueNumber(3, 1, 1, -1);
    const int32_t plain = file.GetRowHeightAt(10);
    file.InsertAndCopyRange(R(3, 1, 4, MaxColumn() + 1), 8, 1, 2, TFlxInsertMode::ShiftRowDown);
    for (const int32_t row : {8, 10})
        EXPECT_EQ(file.GetRowHeightAt(row), 600) << row;
    for (const int32_t row : {9, 11})
        EXPECT_EQ(file.GetRowHeightAt(row), 330) << row;
    EXPECT_EQ(file.GetCellValue(10, 1).AsNumber(), 1);
    // Whole rows are inserted here, but the source covers only columns 1 to 5, so the new row 20
    // gets the cells without the height of row 3.
    file.InsertAndCopyRange(R(3, 1, 3, 5), 20, 1, 1, TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(file.GetRowHeightAt(20), plain);
    // Onto rows already there, without shifting.
    file.InsertAndCopyRange(R(3, 1, 3, MaxColumn() + 1), 30, 1, 1, TFlxInsertMode::NoneDown);
    EXPECT_EQ(file.GetRowHeightAt(30), 600);
}

TEST_F(RangeEdits, BlocksOfWholeRowsCarryEveryLayer)
{
    // Sixty rows: A holds the row's number, every fifth row a formula, every
    // fourth a merged C:D, every third a link, every seventh a conditional
    // format. rows[r - 1] names the first row now standing at r.
    file.NewFile(1);
    // A model of the sheet kept beside it: after each edit of the file the same change is made to
    // this vector by hand. Since the layers depend only on the first row number, the vector is
    // enough to tell what every row should hold.
    std::vector<int32_t> rows;
    for (int32_t r = 1; r <= 60; ++r) {
        rows.push_back(r);
        file.SetCellValueNumber(r, 1, r, -1);
        // The formula names its own row, so after any move or copy its text must follow the row
        // where it now stands, while the number in column A still tells the row it came from.
        if (r % 5 == 0)
            file.SetCellFormula(r, 2, u"=A" + Utf8ToUtf16(std::to_string(r)) + u"*2", -1);
        if (r % 4 == 0)
            file.MergeCells(r, 3, r, 4);
        if (r % 7 == 0)
            file.AddConditionalFormat(TConditionalFormat::Create(
                {R(r, 6, r, 6)}, {std::make_shared<TConditionalContainsBlanksRule>(1, false)}, false));
        if (r % 3 == 0) {
            THyperLink link;
            link.Text = u"https://example.org/" + Utf8ToUtf16(std::to_string(r));
            file.AddHyperlink(R(r, 5, r, 5), link);
        }
    }
    for (int32_t row : {8, 15, 45, 55})
        file.InsertHPageBreak(row, false);

    // Walks the model and works out from each row's origin which layers it should have. Totals are
    // compared as well, so an item left behind or doubled outside the expected rows is noticed.
    // The breaks are given by the caller, as the model does not hold them.
    auto expectRows = [&](const std::vector<int32_t>& breaks) {
        std::set<std::pair<int32_t, int32_t>> links, linksWanted;
        std::vector<TXlsCellRange> formatsWanted;
        int32_t merged = 0;
        for (int32_t at = 1; at <= static_cast<int32_t>(rows.size()); ++at) {
            const int32_t r = rows[static_cast<size_t>(at - 1)];
            SCOPED_TRACE(testing::Message() << "row " << at << " from " << r);
            EXPECT_EQ(file.GetCellValue(at, 1).AsNumber(), r);
            if (r % 5 == 0)
                EXPECT_EQ(Shown(file, "B" + std::to_string(at)), "=A" + std::to_string(at) + "*2");
            else
                EXPECT_EQ(Shown(file, "B" + std::to_string(at)), "");
            if (r % 4 == 0) {
                EXPECT_EQ(file.GetMergedRange(at, 3), R(at, 3, at, 4));
                ++merged;
            }
            if (r % 3 == 0)
                linksWanted.insert({at, r});
            if (r % 7 == 0)
                formatsWanted.push_back(R(at, 6, at, 6));
        }
        // The formats left keep their order.
        std::vector<TXlsCellRange> formats;
        // The ranges are expected in row order. That holds although rows are copied, because the
        // copied rows come from 3, 4, 59 and 60, none of them a multiple of seven, so no copy
        // brings a format.
        for (int32_t i = 1; i <= file.GetConditionalFormatCount(); ++i)
            for (const TXlsCellRange& range : file.GetConditionalFormat(i).Ranges)
                formats.push_back(range);
        EXPECT_EQ(formats, formatsWanted);
        EXPECT_EQ(file.GetCellValue(static_cast<int32_t>(rows.size()) + 1, 1).Kind(), TCellValueKind::Empty);
        EXPECT_EQ(file.GetMergedRangeCount(), merged);
        for (int32_t i = 1; i <= file.GetHyperlinkCount(); ++i) {
            const int32_t at = file.GetHyperlinkRange(i).Top;
            // A link outside the model's rows gets -1 as its origin, which no wanted pair has; the
            // comparison then fails without reading past the vector.
            links.insert({at, at >= 1 && at <= static_cast<int32_t>(rows.size()) ? rows[static_cast<size_t>(at - 1)] : -1});
        }
        EXPECT_EQ(links, linksWanted);
        EXPECT_EQ(file.GetHPageBreakCount(), static_cast<int32_t>(breaks.size()));
        for (int32_t row : breaks)
            EXPECT_TRUE(file.HasHPageBreak(row)) << row;
    };
    expectRows({8, 15, 45, 55});

    // Twenty rows go at once; a merge, a link and a break inside go too.
    file.DeleteRange(R(11, 1, 30, 1), TFlxInsertMode::ShiftRowDown);
    // Indexes 10 to 29 stand for rows 11 to 30. The break at 15 lies among them and goes; those at
    // 45 and 55 come up by 20, to 25 and 35.
    rows.erase(rows.begin() + 10, rows.begin() + 30);
    expectRows({8, 25, 35});

    // Rows 3 and 4 copied three times at row 5, inside the used rows.
    file.InsertAndCopyRange(R(3, 1, 4, 8), 5, 1, 3, TFlxInsertMode::ShiftRowDown);
    // Three copies of two rows add six rows before the old row 5, at index 4 of the model. All
    // three breaks lie below that place and go down by six.
    rows.insert(rows.begin() + 4, {3, 4, 3, 4, 3, 4});
    expectRows({8 + 6, 25 + 6, 35 + 6});

    // The last rows copied past the used ones, then the first ten deleted.
    file.InsertAndCopyRange(R(45, 1, 46, 8), 47, 1, 2, TFlxInsertMode::ShiftRowDown);
    // The model has 46 rows by now, so its last two are at indexes 44 and 45. The braced list
    // copies their values before the vector grows, which makes it possible to append from the
    // vector itself. The copies land below every break and move none.
    rows.insert(rows.end(), {rows[44], rows[45], rows[44], rows[45]});
    // Ten rows off the top bring the breaks from 14, 31 and 41 to 4, 21 and 31.
    file.DeleteRange(R(1, 1, 10, 1), TFlxInsertMode::ShiftRowDown);
    rows.erase(rows.begin(), rows.begin() + 10);
    expectRows({4, 21, 31});
}

// A large sheet: its cells go down as a whole and keep their values.
TEST(RangeEditsCorpus, RowsInsertedIntoALargeSheet)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData("biff8/edr__Test10x10000.xls")));
    const int32_t rows = file.GetUsedRowCount();
    // Asserted before the edits, because the test is meant for a sheet of this size. The first and
    // last values of column A are then kept to be found again 100 rows lower, and the last one
    // back in its row after the deletion.
    ASSERT_GE(rows, 10000);
    const TCellValue last = file.GetCellValue(rows, 1);
    const TCellValue first = file.GetCellValue(1, 1);
    file.InsertAndCopyRange(R(1, 1, 100, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(file.GetUsedRowCount(), rows + 100);
    EXPECT_EQ(file.GetCellValue(rows + 100, 1), last);
    EXPECT_EQ(file.GetCellValue(101, 1), first);
    EXPECT_EQ(file.GetCellValue(1, 1).Kind(), TCellValueKind::Empty);
    file.DeleteRange(R(1, 1, 100, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(file.GetCellValue(rows, 1), last);
}

TEST_F(RangeEdits, BadArgumentsAreCodedErrorsAndChangeNothing)
{
    using M = TFlxInsertMode;
    // MaxRow() and MaxColumn() count from zero, so adding one gives the last line. The two values
    // in the last row and the last column make any shift down or right through them push a cell
    // off the sheet.
    file.SetCellValueNumber(MaxRow() + 1, 1, 7, -1);
    file.SetCellValueNumber(1, MaxColumn() + 1, 8, -1);
    // Two rows times half the sheet's rows plus one is two rows more than the sheet has. The next
    // calls test a negative count, too many columns, and two copies starting in the last row,
    // where the second has no place even without shifting.
    test::ExpectXlsErr([&] { file.InsertAndCopyRange(R(1, 1, 2, 1), 1, 1, (MaxRow() + 1) / 2 + 1, M::ShiftRowDown); }, 43);
    test::ExpectXlsErr([&] { file.InsertAndCopyRange(R(1, 1, 1, 1), 1, 1, -1, M::NoneDown); }, 43);
    test::ExpectXlsErr([&] { file.InsertAndCopyRange(R(1, 1, 1, 2), 1, 1, MaxColumn(), M::ShiftColRight); }, 44);
    test::ExpectXlsErr([&] { file.InsertAndCopyRange(R(1, 1, 1, 1), MaxRow() + 1, 1, 2, M::NoneDown); }, 43);
    // Cells would be pushed off the sheet.
    test::ExpectXlsErr([&] { file.InsertAndCopyRange(R(5, 1, 5, 1), M::ShiftRowDown); }, 49);
    test::ExpectXlsErr([&] { file.InsertAndCopyRange(R(1, 2, 1, 2), M::ShiftRangeRight); }, 50);
    // A destination cutting through the range.
    test::ExpectXlsErr([&] { file.MoveRange(R(1, 1, 3, 1), 2, 1, M::ShiftRangeDown); }, 45);
    // Positions off the sheet give another kind of error than edits that do not fit: 3 for rows
    // and 4 for columns. In the last move the start row is valid, but the second of its two rows
    // would lie past the end.
    test::ExpectZvErr([&] { file.DeleteRange(R(0, 1, 1, 1), M::ShiftRowDown); }, 3);
    test::ExpectZvErr([&] { file.MoveRange(R(1, 1, 1, 1), 1, MaxColumn() + 2, M::NoneDown); }, 4);
    test::ExpectZvErr([&] { file.MoveRange(R(1, 1, 2, 1), MaxRow() + 1, 1, M::NoneDown); }, 3);
    // Earlier calls were refused in several ways; the data and the value in the last row must
    // still be where they were, so no refusal may leave half an edit.
    Expect({{"A1", "11"}, {"B2", "22"}, {"C3", "33"}});
    EXPECT_EQ(file.GetCellValue(MaxRow() + 1, 1).AsNumber(), 7);

    // Neither created nor opened, so there is no sheet to work on and the call has to fail with
    // its own code.
    TXlsFile closed;
    test::ExpectZvErr([&] { closed.DeleteRange(R(1, 1, 1, 1), M::ShiftRowDown); }, 2);
}

TEST_F(RangeEdits, RangesGivenBackwardsAreTurnedRound)
{
    // Bottom and right are given before top and left. Read the right way round the range is A1:C2,
    // so rows 1 and 2 both go and 31 comes up from row 3.
    file.DeleteRange(R(2, 3, 1, 1), TFlxInsertMode::ShiftRowDown);
    Expect({{"A1", "31"}, {"A2", ""}});
}

// Every A1 reference of a formula text with its row moved by n, as rows
// inserted above everything move them. Texts in quotes are left alone.
std::string ShiftRows(const std::string& formula, int n)
{
    // The character before a reference is matched too, so letters inside a longer name or after
    // "!" do not count. The lookahead turns away function names such as LOG10( and, by refusing a
    // further digit, keeps the match from stopping early at LOG1. With n = 2, SUM($A$1:B2) becomes
    // SUM($A$3:B4).
    static const std::regex ref(R"((^|[^A-Za-z0-9_.!"])(\$?[A-Z]{1,3}\$?)([0-9]+)(?![0-9(A-Za-z_]))");
    std::string out;
    bool quoted = false;
    std::string part;
    // Adds the piece gathered so far to the result: as it is when it was in quotes, otherwise with
    // every match rewritten and the text between matches copied over. It has to run before the
    // quoted flag changes, as the flag says what kind of piece this is.
    auto flush = [&] {
        if (quoted) {
            out += part;
        } else {
            std::string shifted;
            auto it = std::sregex_iterator(part.begin(), part.end(), ref);
            size_t at = 0;
            for (; it != std::sregex_iterator(); ++it) {
                const std::smatch& m = *it;
                shifted += part.substr(at, static_cast<size_t>(m.position(0)) - at) + m[1].str() + m[2].str() +
                           std::to_string(std::stoi(m[3].str()) + n);
                at = static_cast<size_t>(m.position(0) + m.length(0));
            }
            out += shifted + part.substr(at);
        }
        part.clear();
    };
    for (const char c : formula) {
        // An opening quote first sends off the plain text before it and then starts the quoted
        // piece; a closing quote is added to its piece before that is sent. So A1&"B2" moved by 2
        // gives A3&"B2". A doubled quote inside a text closes and opens again with nothing
        // between, and comes out unchanged.
        if (c == '"') {
            if (!quoted)
                flush();
            part += c;
            if (quoted)
                flush();
            quoted = !quoted;
            continue;
        }
        part += c;
    }
    flush();
    return out;
}

// The edits of tests/data/rangeedit/expected.tsv made here, on the first
// sheet of input.xlsx.
void MakeEdit(TXlsFile& file, const std::string& name)
{
    using M = TFlxInsertMode;
    const std::map<std::string, std::function<void(TXlsFile&)>> edits{
        {"insert-rows", [](TXlsFile& f) { f.InsertAndCopyRange(R(2, 1, 3, 1), M::ShiftRowDown); }},
        {"insert-cells-down", [](TXlsFile& f) { f.InsertAndCopyRange(R(2, 1, 2, 2), M::ShiftRangeDown); }},
        {"insert-columns", [](TXlsFile& f) { f.InsertAndCopyRange(R(1, 2, 1, 2), M::ShiftColRight); }},
        {"insert-cells-right", [](TXlsFile& f) { f.InsertAndCopyRange(R(3, 1, 4, 1), M::ShiftRangeRight); }},
        {"delete-rows", [](TXlsFile& f) { f.DeleteRange(R(2, 1, 2, 1), M::ShiftRowDown); }},
        {"delete-cells-up", [](TXlsFile& f) { f.DeleteRange(R(2, 1, 3, 1), M::ShiftRangeDown); }},
        {"delete-columns", [](TXlsFile& f) { f.DeleteRange(R(1, 2, 1, 2), M::ShiftColRight); }},
        {"delete-cells-left", [](TXlsFile& f) { f.DeleteRange(R(1, 1, 2, 1), M::ShiftRangeRight); }},
        {"move", [](TXlsFile& f) { f.MoveRange(R(1, 1, 2, 2), 10, 5, M::NoneDown); }},
    };
    // An unknown name throws here, so an edit listed in the expected data but not in this table
    // cannot pass as a file left unedited.
    edits.at(name)(file);
}

// Edit, sheet, cell: every formula of the workbook and the names' texts.
std::map<std::string, std::string> FormulasAfter(const std::string& edit)
{
    // The workbook is opened again for each edit, so the edits do not add up. The result is keyed
    // by sheet and cell with a tab between, and names stand under "name", the same form the
    // expected table is read into.
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData("rangeedit/input.xlsx")));
    file.SetActiveSheetIndex(1);
    MakeEdit(file, edit);
    std::map<std::string, std::string> found;
    for (int32_t sheet = 1; sheet <= file.GetSheetCount(); ++sheet) {
        file.SetActiveSheetIndex(sheet);
        // Goes through the cells each row has, by index, and asks for the column of that index to
        // build the key. Only formulas are kept, so a value that moved does not appear in the
        // comparison.
        for (int32_t row = 1; row <= file.GetUsedRowCount(); ++row)
            for (int32_t i = 1; i <= file.ColCountInRow(row); ++i) {
                int32_t xf;
                const TCellValue v = file.GetCellValueIndexed(row, i, xf);
                if (v.Kind() == TCellValueKind::Formula)
                    found[Utf16ToUtf8(file.GetSheetName(sheet)) + "\t" +
                          Utf16ToUtf8(TCellAddress::Create(row, file.ColFromIndex(row, i)).GetCellRef())] =
                        Utf16ToUtf8(v.AsFormula().Text());
            }
    }
    for (int32_t i = 1; i <= file.GetNamedRangeCount(); ++i)
        found["name\t" + Utf16ToUtf8(file.GetNamedRange(i).Name)] = Utf16ToUtf8(file.GetNamedRange(i).Formula);
    return found;
}

// Where LibreOffice writes a formula otherwise: edit, sheet, cell, the
// engine's text, why.
struct TDifference {
    const char* Edit;
    // The key within the edit's formulas: sheet name, tab, cell. It has to match the expected
    // table letter for letter.
    const char* Place;
    const char* Ours;
    const char* Reason;
};

const TDifference Differences[] = {
    {"delete-rows", "Other\tA1", "=Data!#REF!", "a deleted 3D reference keeps its sheet; Calc drops it"},
    {"delete-cells-up", "Other\tA1", "=Data!#REF!", "a deleted 3D reference keeps its sheet; Calc drops it"},
    {"delete-cells-left", "Other\tA1", "=Data!#REF!", "a deleted 3D reference keeps its sheet; Calc drops it"},
    {"delete-columns", "Other\tA3", "=Data!#REF!*2", "a deleted 3D reference keeps its sheet; Calc drops it"},
};

TEST(RangeEditsLibreOffice, FormulasAndNamesAsCalcLeavesThem)
{
    TScopedFormatSettings settings(TFormatSettings::EnUS());
    std::ifstream in(zvtest::TestData("rangeedit/expected.tsv"));
    std::map<std::string, std::map<std::string, std::string>> expected;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string edit, sheet, cell, formula;
        // The first three fields end at a tab; the formula takes the rest of the line, so a tab
        // within it would not cut it short.
        std::getline(fields, edit, '\t');
        std::getline(fields, sheet, '\t');
        std::getline(fields, cell, '\t');
        std::getline(fields, formula);
        expected[edit][sheet + "\t" + cell] = formula;
    }
    // Nine edits are expected, as many as MakeEdit knows. A file that could not be read leaves the
    // map empty and stops the test here, where the loop below would have passed with nothing to
    // compare.
    ASSERT_EQ(expected.size(), 9u);
    // Replaces the listed texts with the engine's own. Both lookups throw if the edit or the place
    // is not in the table, so an entry that no longer matches the data cannot go unnoticed.
    for (const TDifference& d : Differences)
        expected.at(d.Edit).at(d.Place) = d.Ours;
    for (const auto& [edit, formulas] : expected) {
        SCOPED_TRACE(edit);
        // Whole maps are compared, so a formula that is missing or one too many fails as well as
        // one with a wrong text.
        EXPECT_EQ(FormulasAfter(edit), formulas);
    }
}

// A corpus workbook: rows inserted at the top of its first sheet move every
// formula two rows down, and every reference of those formulas (all on the
// same sheet) with them. The expectation is the stored text with its row
// numbers counted up, not the engine's arranger.
TEST(RangeEditsCorpus, RowsInsertedAboveEveryFormulaMoveTheirReferences)
{
    TScopedFormatSettings settings(TFormatSettings::EnUS());
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData("biff8/sheetjs__formula_stress_test.xls")));
    int32_t checked = 0, moved = 0;
    for (int32_t sheet = 1; sheet <= file.GetSheetCount(); ++sheet) {
        SCOPED_TRACE(sheet);
        file.SetActiveSheetIndex(sheet);
        std::vector<std::tuple<int32_t, int32_t, std::string>> formulas;
        for (int32_t row = 1; row <= file.GetUsedRowCount(); ++row)
            for (int32_t i = 1; i <= file.ColCountInRow(row); ++i) {
                int32_t xf;
                const TCellValue v = file.GetCellValueIndexed(row, i, xf);
                const std::string text = v.Kind() == TCellValueKind::Formula ? Utf16ToUtf8(v.AsFormula().Text()) : "";
                // Formulas with a sheet prefix are left out, because ShiftRows does not move
                // references behind "!". The texts are gathered before the insert, as they are
                // what the expectation is made from.
                if (!text.empty() && text.find('!') == std::string::npos)
                    formulas.emplace_back(row, file.ColFromIndex(row, i), text);
            }
        file.InsertAndCopyRange(R(1, 1, 2, 1), TFlxInsertMode::ShiftRowDown);
        for (const auto& [row, col, text] : formulas) {
            const TCellValue v = file.GetCellValue(row + 2, col);
            ASSERT_EQ(v.Kind(), TCellValueKind::Formula) << row << "," << col;
            EXPECT_EQ(Utf16ToUtf8(v.AsFormula().Text()), ShiftRows(text, 2)) << row << "," << col;
            // Counts the formulas whose text the shift really changes; one without references
            // stays the same and adds nothing.
            moved += ShiftRows(text, 2) != text;
            ++checked;
        }
    }
    // Lower limits on both counts keep the test from passing on a workbook where few formulas were
    // found or few had references to move.
    EXPECT_GT(checked, 200);
    EXPECT_GT(moved, 150);
}

} // namespace
} // namespace zv
