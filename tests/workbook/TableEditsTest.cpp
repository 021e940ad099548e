// Tables added, changed, renamed and deleted through the workbook object:
// the sheet's list, the workbook's index by name and the formulas that name
// a table stay in step.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "workbook/EditTestSupport.h"
#include "TestData.h"
#include "core/CellValue.h"
#include "core/ZuraVezException.h"
#include "formulas/ParsedTokenList.h"
#include "formulas/StructRefToken.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "model/XlsxTables.h"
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

// Renames mixed with formula edits: every formula of a cell or a name that
// names a table reads its current name, as a rewrite of all of them gives,
// whether or not another rename or edit came between.
TEST(TableEdits, RenamesAmongFormulaEditsLeaveEveryFormulaNamingTheCurrentName)
{
    constexpr int32_t tableCount = 6, cellCount = 8, nameCount = 4;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        TXlsFile xls;
        xls.NewFile(2, 0);
        std::vector<std::u16string> tables;
        for (int32_t t = 0; t < tableCount; ++t) {
            xls.SetCellFromText(4 * t + 1, 1, u"Name", -1);
            xls.SetCellFromText(4 * t + 1, 2, u"Value", -1);
            TTableDefinition d = Definition(u"Data" + Utf8ToUtf16(std::to_string(t)), 4 * t + 1, 1, 4 * t + 3, 2);
            d.AddColumn({u"Name", 1});
            d.AddColumn({u"Value", 2});
            tables.push_back(xls.AddTable(d));
        }
        // What each cell (row of sheet 2) and each name names: a table, or
        // none (-1) for a formula without a table.
        std::vector<int32_t> cells(cellCount, -1), names(nameCount, -1);
        const auto cellText = [&](int32_t t) { return t < 0 ? std::u16string(u"=1+2") : u"=SUM(" + tables[t] + u"[Value])"; };
        const auto nameText = [&](int32_t t) { return t < 0 ? std::u16string(u"Sheet1!$A$1") : tables[t] + u"[Value]"; };
        xls.SetActiveSheetIndex(2);
        for (int32_t n = 0; n < nameCount; ++n)
            xls.AddNamedRange({u"Named" + Utf8ToUtf16(std::to_string(n)), 0, 0, u"", nameText(-1)});
        for (int32_t r = 0; r < cellCount; ++r)
            xls.SetCellFromText(r + 1, 1, cellText(-1), -1);
        for (int32_t step = 0; step < 120; ++step) {
            const uint32_t what = rng() % 4;
            const auto t = static_cast<int32_t>(rng() % (tableCount + 1)) - 1;
            if (what == 0 && t >= 0) {
                // Another table's name, a case variant, a new one or a defined name's.
                static const std::u16string targets[] = {u"Data", u"DATA1", u"Sales", u"sales2", u"Named0", u"Renamed"};
                tables[t] = xls.RenameTable(tables[t], targets[rng() % std::size(targets)]);
            } else if (what == 1) {
                const auto r = static_cast<int32_t>(rng() % cellCount);
                cells[r] = t;
                xls.SetCellFromText(r + 1, 1, cellText(t), -1);
            } else if (what == 2) {
                const auto n = static_cast<int32_t>(rng() % nameCount);
                names[n] = t;
                TXlsFile::TNamedRangeText name = xls.GetNamedRange(n + 1);
                name.Formula = nameText(t);
                xls.ModifyNamedRange(n + 1, name);
            }
            for (int32_t r = 0; r < cellCount; ++r)
                ASSERT_EQ(xls.GetCellValue(r + 1, 1).AsFormula().Text(), cellText(cells[r]))
                    << "seed " << seed << " step " << step << " row " << r + 1;
            for (int32_t n = 0; n < nameCount; ++n)
                ASSERT_EQ(xls.GetNamedRange(n + 1).Formula, nameText(names[n]))
                    << "seed " << seed << " step " << step << " name " << n;
        }
    }
}

// A table that only its own calculated columns name: the columns follow.
TEST(TableEdits, RenameTableReachesAColumnFormulaWhenNoCellNamesTheTable)
{
    TXlsFile xls;
    xls.Open(Utf8ToUtf16(zvtest::TestData("xlsx/phpss__double_attr_drawing.xlsx")));
    for (int32_t s = 1; s <= xls.GetSheetCount(); ++s) {
        xls.SetActiveSheetIndex(s);
        for (int32_t r = 1; r <= xls.GetUsedRowCount(); ++r)
            for (int32_t c = 1; c <= xls.GetUsedColCountOfCells(); ++c)
                if (xls.GetCellValue(r, c).IsFormula())
                    xls.SetCellValue(r, c, TCellValue(), -1);
    }
    ASSERT_EQ(xls.RenameTable(u"ProductPriceList", u"Prices"), u"Prices");
    const TSheet& sheet = *xls.Workbook().Sheets->GetSheet(xls.GetTableSheet(u"Prices") - 1);
    const TXlsxTable& table = sheet.XlsxTableList.GetItem(0);
    int32_t references = 0;
    for (int32_t c = 0; c < table.ColumnCount(); ++c) {
        const TXlsxTableFormula* formula = table.Column(c).CalculatedColumnFormula.get();
        for (int32_t i = 0; formula && formula->Tokens && i < formula->Tokens->Count(); ++i)
            if (const auto* token = dynamic_cast<const TStructRefToken*>(formula->Tokens->GetToken(i))) {
                EXPECT_EQ(token->TableName, u"Prices");
                ++references;
            }
    }
    EXPECT_GT(references, 0);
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
