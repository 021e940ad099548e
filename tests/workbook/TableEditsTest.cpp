// Tables added, changed, renamed and deleted through the workbook object:
// the sheet's list, the workbook's index by name and the formulas that name
// a table stay in step.
#include <gtest/gtest.h>

#include "workbook/EditTestSupport.h"
#include "TestData.h"
#include "core/CellValue.h"
#include "core/ZuraVezException.h"
#include "formulas/StructRefToken.h"
#include "platform/Exception.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

using zv::test::ZvCode;

TTableDefinition Definition(std::u16string name, int32_t top, int32_t left, int32_t bottom, int32_t right)
{
    TTableDefinition d;
    d.Name = std::move(name);
    d.Range = TXlsCellRange::Create(top, left, bottom, right);
    return d;
}

TEST(TableEdits, AddedTableIsFiledFoundByFormulasAndNumberedOnWhenItsNameIsTaken)
{
    TXlsFile xls;
    xls.NewFile(2, 0);
    xls.SetActiveSheetIndex(2);
    xls.SetCellFromText(1, 1, u"Name", -1);
    xls.SetCellFromText(1, 2, u"Value", -1);
    EXPECT_EQ(xls.AddTable(Definition(u"Loadings", 1, 1, 4, 2)), u"Loadings");
    EXPECT_EQ(xls.GetTableSheet(u"loadings"), 2);
    const TTableDefinition t = *xls.GetTable(u"Loadings");
    ASSERT_EQ(t.GetColumnCount(), 2);
    EXPECT_EQ(t.GetColumn(0).Name, u"Column1");
    EXPECT_EQ(t.Range, TXlsCellRange::Create(1, 1, 4, 2));
    EXPECT_EQ(xls.GetTableNameAt(2, 3, 2), u"Loadings");

    // The parser finds it, its columns named as their header cells show them.
    xls.SetActiveSheetIndex(1);
    xls.SetCellFromText(1, 1, u"=SUM(Loadings[value])", -1);
    EXPECT_EQ(xls.GetCellValue(1, 1).AsFormula().Text(), u"=SUM(Loadings[Value])");

    // Another table, and a workbook name, hold names: the next number.
    EXPECT_EQ(xls.AddTable(Definition(u"loadings", 6, 1, 8, 1)), u"loadings2");
    xls.AddNamedRange({u"Factors", 0, 0, u"", u"Sheet1!$A$1"});
    EXPECT_EQ(xls.AddTable(Definition(u"Factors", 10, 1, 12, 1)), u"Factors1");
    EXPECT_EQ(xls.GetSheetTableCount(), 2);

    EXPECT_EQ(ZvCode([&] { xls.AddTable(TTableDefinition{}); }), 168);
    EXPECT_EQ(ZvCode([&] { xls.AddTable(Definition(u"Far", 1, 1, 1, 100000)); }), 4);

    // A name local to a sheet holds its text as well; a renamed table too.
    xls.AddNamedRange({u"Sales", 2, 0, u"", u"Sheet2!$A$1"});
    EXPECT_EQ(xls.AddTable(Definition(u"Sales", 14, 1, 16, 1)), u"Sales1");
    EXPECT_NE(xls.RenameTable(u"loadings2", u"sales"), u"sales");
}

// Sheets inserted after a table's sheet leave the table where it is; those
// inserted before move it: its columns still read their header cells.
TEST(TableEdits, InsertedSheetsMoveTablesOnlyWhenBeforeThem)
{
    TXlsFile xls;
    xls.NewFile(1, 0);
    xls.SetCellFromText(1, 1, u"Name", -1);
    xls.SetCellFromText(1, 2, u"Value", -1);
    xls.AddTable(Definition(u"Loadings", 1, 1, 4, 2));
    xls.SetCellFromText(6, 1, u"=SUM(Loadings[value])", -1);
    int32_t xf = -1;
    xls.InsertAndCopySheets(0, 2, 1);
    EXPECT_EQ(xls.GetTableSheet(u"Loadings"), 1);
    EXPECT_EQ(xls.GetSheetCellValueWithXF(1, 6, 1, xf).AsFormula().Text(), u"=SUM(Loadings[Value])");
    xls.SetActiveSheetIndex(2);
    xls.SetCellFromText(1, 1, u"=Loadings[[#Headers],[Value]]", -1);
    EXPECT_EQ(xls.GetCellValue(1, 1).AsFormula().Text(), u"=Loadings[[#Headers],[Value]]");
    xls.InsertAndCopySheets(0, 1, 2);
    EXPECT_EQ(xls.GetTableSheet(u"Loadings"), 3);
    EXPECT_EQ(xls.GetSheetCellValueWithXF(3, 6, 1, xf).AsFormula().Text(), u"=SUM(Loadings[Value])");
    EXPECT_EQ(xls.GetSheetCellValueWithXF(4, 1, 1, xf).AsFormula().Text(), u"=Loadings[[#Headers],[Value]]");
}

// A cleared sheet's tables leave the formulas' tables too: a table made
// again under the same name is the one formulas find.
TEST(TableEdits, ClearedSheetsTakeTheirTablesAlong)
{
    TXlsFile xls;
    xls.NewFile(2, 0);
    xls.SetCellFromText(1, 1, u"Name", -1);
    xls.SetCellFromText(1, 2, u"Value", -1);
    xls.AddTable(Definition(u"Loadings", 1, 1, 4, 2));
    xls.ClearSheet();
    EXPECT_FALSE(xls.HasTable(u"Loadings"));
    xls.SetCellFromText(5, 1, u"Factor", -1);
    xls.SetCellFromText(5, 2, u"Weight", -1);
    EXPECT_EQ(xls.AddTable(Definition(u"Loadings", 5, 1, 7, 2)), u"Loadings");
    xls.SetActiveSheetIndex(2);
    xls.SetCellFromText(1, 1, u"=SUM(Loadings[weight])", -1);
    EXPECT_EQ(xls.GetCellValue(1, 1).AsFormula().Text(), u"=SUM(Loadings[Weight])");
}

TEST(TableEdits, SetTableChangesTheTableAndRefusesAMissingOne)
{
    TXlsFile xls;
    xls.NewFile(1, 0);
    xls.AddTable(Definition(u"Data", 1, 1, 5, 3));
    TTableDefinition d = Definition(u"DATA", 2, 2, 9, 3);
    d.AddColumn({u"Left", 1});
    d.AddColumn({u"Right", 7});
    d.HasTotalsRow = true;
    d.HasAutoFilter = true;
    d.Style.Name = u"TableStyleMedium2";
    xls.SetTable(d);
    const TTableDefinition got = *xls.GetTable(u"Data");
    EXPECT_EQ(got.Range, TXlsCellRange::Create(2, 2, 9, 3));
    EXPECT_EQ(got.GetColumn(1).Name, u"Right");
    EXPECT_EQ(got.GetColumn(1).Id, 7);
    EXPECT_TRUE(got.HasTotalsRow);
    EXPECT_TRUE(got.HasAutoFilter);
    EXPECT_EQ(got.Style.Name, u"TableStyleMedium2");
    EXPECT_EQ(xls.GetTableNameAt(1, 2, 1), u"");
    EXPECT_EQ(ZvCode([&] { xls.SetTable(Definition(u"Nothing", 1, 1, 2, 2)); }), 16);
}

TEST(TableEdits, RenameTableMakesTheFormulasThatNameItFollow)
{
    TXlsFile xls;
    xls.Open(Utf8ToUtf16(zvtest::TestData("xlsx/phpss__double_attr_drawing.xlsx")));
    xls.SetActiveSheetIndex(xls.GetTableSheet(u"ProductPriceList"));
    const std::u16string before = xls.GetCellValue(7, 9).AsFormula().Text();
    ASSERT_TRUE(before.starts_with(u"=ProductPriceList[")) << Utf16ToUtf8(before);

    // The same name: answered as it is, nothing changes.
    EXPECT_EQ(xls.RenameTable(u"ProductPriceList", u"ProductPriceList"), u"ProductPriceList");
    EXPECT_EQ(ZvCode([&] { xls.RenameTable(u"Missing", u"Other"); }), 16);

    EXPECT_EQ(xls.RenameTable(u"productpricelist", u"Prices"), u"Prices");
    EXPECT_FALSE(xls.HasTable(u"ProductPriceList"));
    EXPECT_EQ(xls.GetTableSheet(u"Prices"), xls.GetActiveSheetIndex());
    std::u16string after = before;
    for (size_t at = after.find(u"ProductPriceList"); at != std::u16string::npos;
         at = after.find(u"ProductPriceList"))
        after.replace(at, 16, u"Prices");
    EXPECT_EQ(xls.GetCellValue(7, 9).AsFormula().Text(), after);
    EXPECT_EQ(xls.GetTable(u"Prices")->Name, u"Prices");
}

TEST(TableEdits, DeleteTableAndCacheSheetTableNames)
{
    TXlsFile xls;
    xls.NewFile(1, 0);
    xls.AddTable(Definition(u"One", 1, 1, 3, 2));
    xls.AddTable(Definition(u"Two", 5, 1, 7, 2));
    xls.DeleteTable(u"one");
    EXPECT_FALSE(xls.HasTable(u"One"));
    EXPECT_EQ(xls.GetSheetTableCount(), 1);
    EXPECT_EQ(xls.GetTableNameAt(1, 2, 1), u"");
    EXPECT_EQ(ZvCode([&] { xls.DeleteTable(u"One"); }), 16);
    // Filing the sheet's tables again changes nothing.
    xls.CacheSheetTableNames();
    EXPECT_TRUE(xls.HasTable(u"Two"));
    EXPECT_EQ(xls.GetSheetTable(1).Name, u"Two");
}

} // namespace
} // namespace zv
