// Deleting sheets of a workbook object: formulas of the sheets left keep
// pointing at the same sheets, references to deleted sheets read #REF!, and
// names follow their sheets.
#include "formulas/StructRefToken.h"
#include "workbook/XlsFile.h"
#include "model/ModelTestUtil.h"
#include "platform/Utf.h"
#include "TestData.h"

#include <algorithm>
#include <map>
#include <string>

#include <gtest/gtest.h>

using namespace zv;

namespace {

std::u16string FormulaAt(TXlsFile& file, int32_t sheet, int32_t row, int32_t col)
{
    int32_t xf = -1;
    const TCellValue value = file.GetSheetCellValueWithXF(sheet, row, col, xf);
    return value.IsFormula() ? value.AsFormula().Text() : u"(no formula)";
}

} // namespace

TEST(DeleteSheets, FormulasAndNamesOfAnEditedWorkbook)
{
    TXlsFile file;
    file.NewFile(5, 0);
    file.SetActiveSheetIndex(5);
    file.SetCellFormula(1, 1, u"=Sheet2!A1", -1);
    file.SetCellFormula(2, 1, u"=Sheet4!B2", -1);
    file.SetCellFormula(3, 1, u"=SUM(Sheet1:Sheet3!C3)", -1);
    file.SetCellFormula(4, 1, u"=SUM(Sheet2:Sheet3!C3)", -1);
    file.SetCellFormula(5, 1, u"=SUM(Sheet3:Sheet4!C3)", -1);
    file.AddNamedRange({u"Total", 0, 0, u"", u"Sheet4!$A$1"});
    file.AddNamedRange({u"Total", 2, 0, u"", u"Sheet2!$A$1"});
    file.AddNamedRange({u"Later", 4, 0, u"", u"Sheet4!$A$1"});
    file.AddNamedRange({u"Unused", 3, 0, u"", u"Sheet3!$A$1"});
    file.SetCellFormula(6, 1, u"=Sheet2!Total", -1);

    file.SetActiveSheetIndex(2);
    file.DeleteSheets(2);  // Sheet2 and Sheet3
    ASSERT_EQ(file.GetSheetCount(), 3);
    EXPECT_EQ(file.GetSheetName(3), u"Sheet5");

    EXPECT_EQ(FormulaAt(file, 3, 1, 1), u"=#REF!A1");
    EXPECT_EQ(FormulaAt(file, 3, 2, 1), u"=Sheet4!B2");
    EXPECT_EQ(FormulaAt(file, 3, 3, 1), u"=SUM(Sheet1!C3)");
    EXPECT_EQ(FormulaAt(file, 3, 4, 1), u"=SUM(#REF!C3)");
    EXPECT_EQ(FormulaAt(file, 3, 5, 1), u"=SUM(Sheet4!C3)");

    // The name local to the deleted Sheet2, which a formula left uses, is a
    // workbook name now, renamed beside the workbook's own Total; the one of
    // Sheet4 moved with it; the unused one of Sheet3 went.
    EXPECT_EQ(file.FindNamedRange(u"Total", 0), 1);
    EXPECT_EQ(file.GetNamedRange(1).Formula, u"Sheet4!$A$1");
    EXPECT_EQ(file.FindNamedRange(u"ref?0_Total", 0), 2);
    EXPECT_EQ(file.FindNamedRange(u"Later", 2), 3);
    EXPECT_EQ(file.GetNamedRange(3).Formula, u"Sheet4!$A$1");
    EXPECT_EQ(file.GetNamedRangeCount(), 3);
    EXPECT_EQ(FormulaAt(file, 3, 6, 1), u"=ref?0_Total");
}

TEST(DeleteSheets, TablesGoWithTheirSheet)
{
    // The workbook's table index named the tables of a deleted or cleared
    // sheet after the sheet was freed.
    for (bool clear : {false, true}) {
        SCOPED_TRACE(clear ? "cleared" : "deleted");
        TXlsFile file;
        file.Open(Utf8ToUtf16(zvtest::TestData("xlsx/phpss__double_attr_drawing.xlsx")));
        std::u16string name;
        int32_t sheet = 0;
        for (int32_t s = 1; s <= file.GetSheetCount() && name.empty(); ++s) {
            file.SetActiveSheetIndex(s);
            if (file.GetSheetTableCount() > 0) {
                name = file.GetSheetTable(1).Name;
                sheet = s;
            }
        }
        ASSERT_FALSE(name.empty());
        ASSERT_EQ(file.GetTableSheet(name), sheet);
        if (clear)
            file.ClearSheet();
        else
            file.DeleteSheets(1);
        EXPECT_FALSE(file.HasTable(name));
        EXPECT_FALSE(file.GetTable(name).has_value());
        test::ExpectZvErr([&] { file.GetTableSheet(name); }, 16);
    }
}

namespace {

// Every formula text of the workbook by sheet name and cell.
std::map<std::string, std::u16string> AllFormulas(TXlsFile& file)
{
    std::map<std::string, std::u16string> texts;
    for (int32_t s = 1; s <= file.GetSheetCount(); ++s) {
        const std::string sheet = Utf16ToUtf8(file.GetSheetName(s));
        for (int32_t row = 1; row <= file.GetSheetRowCount(s); ++row)
            for (int32_t i = 1; i <= file.ColCountInRow(s, row); ++i) {
                int32_t xf = -1;
                const TCellValue value = file.GetCellValueIndexed(s, row, i, xf);
                if (value.IsFormula())
                    texts[sheet + "!" + std::to_string(row) + "," + std::to_string(file.ColFromIndex(s, row, i))] =
                        value.AsFormula().Text();
            }
    }
    return texts;
}

} // namespace

TEST(DeleteSheets, FormulasOfTheSheetsLeftInCorpusWorkbooks)
{
    // Workbooks whose formulas refer to other sheets; the sheet deleted is one
    // they refer to or one before such a sheet. A formula that names no
    // deleted sheet reads as before; one that does names #REF! instead.
    const std::pair<const char*, int32_t> cases[] = {
        {"biff8/poi__34775.xls", 4},
        {"biff8/sheetjs__formula_stress_test.xls", 1},
        {"biff8/xlrd__namesdemo.xls", 2},
        {"xlsx/sheetjs__formula_stress_test.xlsx", 1},
    };
    for (const auto& [path, deleted] : cases) {
        SCOPED_TRACE(path);
        TXlsFile file;
        file.Open(Utf8ToUtf16(zvtest::TestData(path)));
        const std::u16string gone = file.GetSheetName(deleted);
        const std::map<std::string, std::u16string> before = AllFormulas(file);
        file.SetActiveSheetIndex(deleted);
        file.DeleteSheets(1);
        const std::map<std::string, std::u16string> after = AllFormulas(file);
        int32_t same = 0;
        for (const auto& [cell, text] : before) {
            if (cell.starts_with(Utf16ToUtf8(gone) + "!"))
                continue;
            ASSERT_TRUE(after.contains(cell)) << cell;
            if (text.find(gone + u"!") == std::u16string::npos && text.find(u"'" + gone) == std::u16string::npos) {
                EXPECT_EQ(after.at(cell), text) << cell;
                ++same;
            } else {
                EXPECT_NE(after.at(cell).find(u"#REF!"), std::u16string::npos) << cell;
            }
        }
        EXPECT_GT(same, 0);
        EXPECT_EQ(after.size(), before.size() - std::count_if(before.begin(), before.end(), [&](const auto& e) {
                                    return e.first.starts_with(Utf16ToUtf8(gone) + "!");
                                }));
    }
}
