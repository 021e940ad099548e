// Validation formulas follow range edits, sheet copies and deleted names
// as cell formulas do: each case puts a cell formula with the rule's text
// at the validation's first cell, edits, and compares the two texts.
#include <gtest/gtest.h>

#include <string>

#include "workbook/EditTestSupport.h"
#include "TestData.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

using zv::test::R;

std::u16string WithoutSign(std::u16string text)
{
    if (text.starts_with(u'='))
        text.erase(0, 1);
    return text;
}

TDataValidationInfo Custom(std::u16string formula)
{
    TDataValidationInfo info;
    info.Kind = 7;
    info.FirstFormula = std::move(formula);
    return info;
}

// The active sheet's validation index: its formula text and the text of the
// cell formula at its first cell (top-left of its first range).
void ExpectSameAsCell(const TXlsFile& file, int32_t index)
{
    const std::vector<TXlsCellRange> ranges = file.GetDataValidationRanges(index);
    ASSERT_FALSE(ranges.empty());
    const TCellValue cell = file.GetCellValue(ranges[0].Top, ranges[0].Left);
    ASSERT_TRUE(cell.IsFormula()) << "no formula at the validation's first cell";
    EXPECT_EQ(Utf16ToUtf8(file.GetDataValidationInfo(index).FirstFormula),
              Utf16ToUtf8(WithoutSign(cell.AsFormula().Text())));
}

struct TEditCase {
    const char* What;
    void (*Edit)(TXlsFile&);
    const char16_t* Expected;  // the rule of Sheet1 afterwards
};

// Sheet1 holds the rule on D5:D6 and the same formula at D5; Sheet2 a rule
// on B2 reading Sheet1, and the same formula at B2.
void Build(TXlsFile& file)
{
    file.NewFile(2);
    const std::u16string rule = u"=AND($B$2>0,C5<Sheet2!A1,B4<>E9)";
    file.AddDataValidation(R(5, 4, 6, 4), Custom(rule));
    file.SetCellFormula(5, 4, rule, -1);
    file.SetActiveSheetIndex(2);
    const std::u16string other = u"=Sheet1!C5+Sheet1!$B$2";
    file.AddDataValidation(R(2, 2, 2, 2), Custom(other));
    file.SetCellFormula(2, 2, other, -1);
    file.SetActiveSheetIndex(1);
}

TEST(ValidationFormulaEdits, RangeEditsMoveRulesAsCellFormulas)
{
    const TEditCase cases[] = {
        {"rows inserted above", [](TXlsFile& f) { f.InsertAndCopyRange(R(3, 1, 4, 1), TFlxInsertMode::ShiftRowDown); },
         u"AND($B$2>0,C7<Sheet2!A1,B6<>E11)"},
        {"a column inserted", [](TXlsFile& f) { f.InsertAndCopyRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftColRight); },
         u"AND($C$2>0,D5<Sheet2!A1,C4<>F9)"},
        {"a row deleted above", [](TXlsFile& f) { f.DeleteRange(R(3, 1, 3, 1), TFlxInsertMode::ShiftRowDown); },
         u"AND($B$2>0,C4<Sheet2!A1,B3<>E8)"},
        {"the referenced row deleted", [](TXlsFile& f) { f.DeleteRange(R(4, 1, 4, 1), TFlxInsertMode::ShiftRowDown); },
         u"AND($B$2>0,C4<Sheet2!A1,#REF!<>E8)"},
        {"rows inserted between", [](TXlsFile& f) { f.InsertAndCopyRange(R(7, 1, 7, 1), TFlxInsertMode::ShiftRowDown); },
         u"AND($B$2>0,C5<Sheet2!A1,B4<>E10)"},
        {"cells below shifted in one column", [](TXlsFile& f) { f.InsertAndCopyRange(R(1, 3, 1, 3), TFlxInsertMode::ShiftRangeDown); },
         u"AND($B$2>0,C6<Sheet2!A1,B4<>E9)"},
        {"moved with the cell it reads", [](TXlsFile& f) { f.MoveRange(R(5, 3, 6, 4), 10, 3, TFlxInsertMode::NoneDown); },
         u"AND($B$2>0,C10<Sheet2!A1,B4<>E9)"},
        {"moved alone", [](TXlsFile& f) { f.MoveRange(R(5, 4, 6, 4), 5, 8, TFlxInsertMode::NoneDown); },
         u"AND($B$2>0,C5<Sheet2!A1,B4<>E9)"},
        {"a cell it reads overwritten", [](TXlsFile& f) { f.MoveRange(R(1, 10, 1, 10), 9, 5, TFlxInsertMode::NoneDown); },
         u"AND($B$2>0,C5<Sheet2!A1,B4<>#REF!)"},
    };
    for (const TEditCase& c : cases) {
        SCOPED_TRACE(c.What);
        TXlsFile file;
        Build(file);
        c.Edit(file);
        ASSERT_EQ(file.GetDataValidationCount(), 1);
        EXPECT_EQ(Utf16ToUtf8(file.GetDataValidationInfo(1).FirstFormula), Utf16ToUtf8(c.Expected));
        ExpectSameAsCell(file, 1);
        // The other sheet's rule follows its 3D references to this sheet.
        file.SetActiveSheetIndex(2);
        ExpectSameAsCell(file, 1);
    }
}

TEST(ValidationFormulaEdits, ReferencesToAnEditedSheetFollowFromOtherSheets)
{
    TXlsFile file;
    Build(file);
    file.SetActiveSheetIndex(2);
    file.DeleteRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    file.SetActiveSheetIndex(1);
    EXPECT_EQ(file.GetDataValidationInfo(1).FirstFormula, u"AND($B$2>0,C5<Sheet2!#REF!,B4<>E9)");
    ExpectSameAsCell(file, 1);
}

// A sheet whose rules read no other sheet is passed over by edits of
// other sheets; a rule that reads one, added or changed since, follows them.
TEST(ValidationFormulaEdits, RulesReadingAnEditedSheetFollowWhenAddedAfterEditsPassedOver)
{
    TXlsFile file;
    file.NewFile(2);
    file.SetActiveSheetIndex(2);
    file.AddDataValidation(R(1, 1, 1, 1), Custom(u"=A1>0"));
    file.SetActiveSheetIndex(1);
    file.InsertAndCopyRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    file.SetActiveSheetIndex(2);
    const std::u16string reading = u"=Sheet1!C5+Sheet1!$B$2>0";
    file.AddDataValidation(R(3, 2, 3, 2), Custom(reading));
    file.SetCellFormula(3, 2, reading, -1);
    file.SetActiveSheetIndex(1);
    file.InsertAndCopyRange(R(1, 1, 2, 1), TFlxInsertMode::ShiftRowDown);
    file.SetActiveSheetIndex(2);
    ASSERT_EQ(file.GetDataValidationCount(), 2);
    EXPECT_EQ(Utf16ToUtf8(file.GetDataValidationInfo(2).FirstFormula), "Sheet1!C7+Sheet1!$B$4>0");
    ExpectSameAsCell(file, 2);
    // The rule taking its place by a new rule on the same cell follows too.
    file.AddDataValidation(R(3, 2, 3, 2), Custom(u"=Sheet1!D1>0"));
    file.SetActiveSheetIndex(1);
    file.DeleteRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    file.SetActiveSheetIndex(2);
    EXPECT_EQ(file.GetDataValidationInfo(2).FirstFormula, u"Sheet1!#REF!>0");
    EXPECT_EQ(Utf16ToUtf8(file.GetDataValidationInfo(1).FirstFormula), "A1>0");
}

TEST(ValidationFormulaEdits, CopiedRulesReadFromTheirOwnCells)
{
    // D5:D6 at most the value beside it; the copy at D20 reads C20.
    TXlsFile file;
    file.NewFile(1);
    TDataValidationInfo atMost;
    atMost.Kind = 2;
    atMost.Operator = 7;
    atMost.FirstFormula = u"=C5";
    file.AddDataValidation(R(5, 4, 6, 4), atMost);
    file.SetCellValue(5, 3, TCellValue::FromNumber(10), -1);
    file.InsertAndCopyRange(R(5, 3, 6, 4), 20, 3, 1, TFlxInsertMode::NoneDown);
    file.SetCellValue(20, 3, TCellValue::FromNumber(1), -1);
    ASSERT_EQ(file.GetDataValidationRanges(1).size(), 2u);
    EXPECT_EQ(file.CheckDataValidation(5, 4, TCellValue::FromNumber(5), false), -1);
    EXPECT_EQ(file.CheckDataValidation(20, 4, TCellValue::FromNumber(5), false), 1);
    EXPECT_EQ(file.GetDataValidationInfo(1).FirstFormula, u"C5");
}

TEST(ValidationFormulaEdits, SheetCopiesDeletedSheetsAndDeletedNames)
{
    TXlsFile file;
    file.NewFile(3);
    file.AddNamedRange({u"Limit", 0, 0, u"", u"Sheet3!$A$1"});
    for (const auto& [row, rule] : {std::pair<int32_t, std::u16string>{3, u"=Sheet1!$A$1>C1"},
                                    std::pair<int32_t, std::u16string>{6, u"=AND(Sheet3!B1>0,Limit>0)"}}) {
        file.AddDataValidation(R(row, 3, row + 1, 3), Custom(rule));
        file.SetCellFormula(row, 3, rule, -1);
    }
    // The copy's rule names the copy where it named the sheet copied.
    file.InsertAndCopySheets(1, 2, 1);
    file.SetActiveSheetIndex(2);
    ASSERT_EQ(file.GetDataValidationCount(), 2);
    EXPECT_NE(file.GetDataValidationInfo(1).FirstFormula, u"Sheet1!$A$1>C1");
    ExpectSameAsCell(file, 1);
    ExpectSameAsCell(file, 2);
    file.SetActiveSheetIndex(1);
    EXPECT_EQ(file.GetDataValidationInfo(1).FirstFormula, u"Sheet1!$A$1>C1");

    // The sheet a rule reads goes: the rule reads #REF! as the cell does.
    file.SetActiveSheetIndex(4);
    file.DeleteSheets(1);
    file.SetActiveSheetIndex(1);
    ExpectSameAsCell(file, 2);
    EXPECT_NE(file.GetDataValidationInfo(2).FirstFormula.find(u"#REF!"), std::u16string::npos);

    // The name is deleted while rules use it: it stays without definition
    // and the rules keep naming it.
    file.DeleteNamedRange(1);
    EXPECT_EQ(file.GetNamedRange(1).Name, u"Limit");
    EXPECT_EQ(file.GetNamedRange(1).Formula, u"");
    for (int32_t sheet : {1, 2}) {
        file.SetActiveSheetIndex(sheet);
        EXPECT_TRUE(file.GetDataValidationInfo(2).FirstFormula.ends_with(u",Limit>0)"))
            << Utf16ToUtf8(file.GetDataValidationInfo(2).FirstFormula);
    }
}

} // namespace
} // namespace zv
