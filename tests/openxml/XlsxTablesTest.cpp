// Tables, table styles and pivot tables of packages built in the test, and
// the table cache, style-element choice and preset styles on their own.
#include <gtest/gtest.h>

#include "PackageFixture.h"
#include "ReportCollector.h"
#include "core/CellValue.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaRecord.h"
#include "formulas/StructRefToken.h"
#include "model/CellList.h"
#include "model/CustomTableStyle.h"
#include "model/DataValidation.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "model/XlsxTableFormat.h"
#include "openxml/FutureStorage.h"
#include "openxml/XlsxTableStyles.h"
#include "openxml/XlsxTables.h"
#include "model/RecordList.h"
#include "workbook/XlsFile.h"

using namespace zv;
using namespace zv::test;

namespace {

// Adds formula access to the loaded package. Both helpers take indexes counted from zero:
// FormulaText goes through the workbook object and sees the printed text, FirstStructRef reads the
// cell's record and sees the bound token, so a test can check the two independently.
struct TTablesBook : TLoaded {
    using TLoaded::TLoaded;
    std::u16string FormulaText(int32_t sheet, int32_t row, int32_t col)
    {
        // The workbook object counts sheets from one. The active sheet stays changed after the
        // call, so a test that goes on to use File must set the sheet it wants.
        File.SetActiveSheetIndex(sheet + 1);
        const TCellValue v = Value(row, col);
        // A cell without a formula gives a fixed text that cannot equal an expected formula, so
        // the comparison fails with a readable message.
        return v.IsFormula() ? v.AsFormula().Text() : u"(no formula)";
    }
    const TStructRefToken* FirstStructRef(int32_t sheet, int32_t row, int32_t col) const
    {
        // The cast gives null for a cell whose record is not a formula, and the helper then
        // returns null; callers assert on the pointer before they use it.
        const auto* f = dynamic_cast<const TFormulaRecord*>(Sheet(sheet).Cells->GetCell(row, col).GetRecord());
        if (!f)
            return nullptr;
        // Tokens are searched in stored order and the first structured reference is returned, so a
        // formula with several would need a different helper to reach the later ones.
        for (int32_t i = 0; i < f->GetTokens().Count(); ++i)
            if (const auto* t = dynamic_cast<const TStructRefToken*>(f->GetTokens().GetToken(i)))
                return t;
        return nullptr;
    }
};

// Both arguments are pasted into the XML as they are, so a caller has to escape text itself, as
// the &amp; in a column formula does.
std::string TablePart(const std::string& attributes, const std::string& children)
{
    return "<table xmlns=\"" + MainNs + "\" " + attributes + ">" + children + "</table>";
}

// The ids 3 and 7 differ on purpose from the column positions 0 and 1. A token bound to 7
// therefore proves that the reference holds the id of Amount and not its index.
const std::string SalesColumns = "<tableColumns count=\"2\"><tableColumn id=\"3\" name=\"Item\"/>"
                                 "<tableColumn id=\"7\" name=\"Amount\"/></tableColumns>";

// Two sheets: the first with cells, the second holding the tables given
// (each a table part of its own).
TPackageBuilder BookWithTables(const std::string& cells, const std::vector<std::string>& tables,
                               const std::string& styles = "<cellXfs><xf/></cellXfs>",
                               const std::string& tableSheetCells = "")
{
    // The tables sit on the second sheet so that formulas on the first are read before the table
    // they name. The sheet relationship ids rId1 and rId2 are also relied on by tests that write
    // the workbook part again.
    TPackageBuilder b;
    b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                   "\"><sheets><sheet name=\"Report\" sheetId=\"1\" r:id=\"rId1\"/>"
                                   "<sheet name=\"Data\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>");
    b.Rel("/xl/workbook.xml", {"rId1", RelBase + "worksheet", "worksheets/sheet1.xml"});
    b.Rel("/xl/workbook.xml", {"rId2", RelBase + "worksheet", "worksheets/sheet2.xml"});
    b.Part("/xl/styles.xml", "<styleSheet xmlns=\"" + MainNs + "\">" + styles + "</styleSheet>");
    b.Rel("/xl/workbook.xml", {"rId3", RelBase + "styles", "styles.xml"});
    b.Part("/xl/worksheets/sheet1.xml",
           "<worksheet xmlns=\"" + MainNs + "\"><sheetData>" + cells + "</sheetData></worksheet>");
    std::string parts;
    for (size_t i = 0; i < tables.size(); ++i) {
        // These ids repeat those used by the workbook part without a clash, because relationship
        // ids are scoped to the part that owns them.
        const std::string id = "rId" + std::to_string(i + 1);
        const std::string name = "table" + std::to_string(i + 1) + ".xml";
        parts += "<tablePart r:id=\"" + id + "\"/>";
        b.Part("/xl/tables/" + name, tables[i]);
        b.Rel("/xl/worksheets/sheet2.xml", {id, RelBase + "table", "../tables/" + name});
    }
    // The sheet part is written after the loop because it needs the tablePart elements gathered
    // there. With no tables it gets a tableParts element with count 0.
    b.Part("/xl/worksheets/sheet2.xml", "<worksheet xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                            "\"><sheetData>" + tableSheetCells + "</sheetData><tableParts count=\"" + std::to_string(tables.size()) +
                                            "\">" + parts + "</tableParts></worksheet>");
    return b;
}

} // namespace

TEST(XlsxTables, ReadsTheTableWithColumnsFormulasFilterAndStyle)
{
    // The reference C5:D9 becomes rows 4 to 8 and columns 2 to 3 counted from zero. The filter
    // covers C5:D8 and so ends one row earlier, at row 7, which tells the two ranges apart.
    TTablesBook l(BookWithTables(
        "", {TablePart("id=\"4\" name=\"Sales\" displayName=\"Sales\" ref=\"C5:D9\" totalsRowCount=\"1\" "
                       "totalsRowShown=\"0\" tableType=\"queryTable\" headerRowDxfId=\"2\"",
                       "<autoFilter ref=\"C5:D8\"><filterColumn colId=\"0\"/></autoFilter>"
                       "<tableColumns count=\"2\"><tableColumn id=\"3\" name=\"Item\" totalsRowLabel=\"Total\"/>"
                       "<tableColumn id=\"7\" name=\"Amount\" totalsRowFunction=\"countNums\">"
                       "<calculatedColumnFormula>Sales[[#This Row],[Item]]&amp;\"x\"</calculatedColumnFormula>"
                       "<totalsRowFormula/></tableColumn></tableColumns>"
                       "<tableStyleInfo name=\"TableStyleMedium9\" showRowStripes=\"1\"/><extLst><ext/></extLst>")}));
    const TXlsxTableList& tables = l.Sheet(1).XlsxTableList;
    ASSERT_EQ(tables.Count(), 1);
    const TXlsxTable& t = tables.GetItem(0);
    EXPECT_EQ(t.Name, u"Sales");
    EXPECT_EQ(t.FirstRow, 4);
    EXPECT_EQ(t.FirstCol, 2);
    EXPECT_EQ(t.LastRow, 8);
    EXPECT_EQ(t.LastCol, 3);
    EXPECT_EQ(t.TotalsRowCount, 1);
    // The count of totals rows and the shown flag are kept separately: the table has a count of 1
    // and still has no totals row at row 8, because the flag is off.
    EXPECT_FALSE(t.TotalsRowShown);
    EXPECT_FALSE(t.IsTotalsRow(8));  // not shown: the last row holds data
    EXPECT_EQ(t.TableType, TTableType::QueryTable);
    EXPECT_EQ(t.HeaderRowDxfId, 2);
    // An absent format id reads as -1, since 0 is a valid index into the differential formats.
    EXPECT_EQ(t.DataDxfId, -1);
    ASSERT_TRUE(t.AutoFilter);
    EXPECT_EQ(t.AutoFilter->Range.Bottom, 7);
    ASSERT_TRUE(t.StyleInfo);
    EXPECT_EQ(t.StyleInfo->Name, u"TableStyleMedium9");
    EXPECT_TRUE(t.StyleInfo->ShowRowStripes);
    EXPECT_FALSE(t.StyleInfo->ShowFirstColumn);
    EXPECT_EQ(t.KeptXml.size(), 1u);
    ASSERT_EQ(t.ColumnCount(), 2);
    EXPECT_EQ(t.Column(0).TotalsRowLabel, u"Total");
    EXPECT_EQ(t.Column(1).TotalsRowFunction, TTotalsRowFunction::CountNums);
    ASSERT_TRUE(t.Column(1).CalculatedColumnFormula);
    // The formula names the very table being read, so non-null tokens show that it could be parsed
    // although the table was still loading.
    EXPECT_TRUE(t.Column(1).CalculatedColumnFormula->Tokens);
    EXPECT_FALSE(t.Column(1).TotalsRowFormula);  // empty element: no formula
    // The table is found both in its sheet's list and in the cache of the workbook, which is the
    // one that names are looked up in.
    EXPECT_EQ(l.Globals().TableCache.Count(), 1);
}

TEST(XlsxTables, AutoFilterWithoutRefAndTableWithoutName)
{
    // Three fallbacks are checked at once: a missing name takes the display name, an autoFilter
    // without a ref leaves no filter, and an unknown table type becomes Worksheet.
    TTablesBook l(BookWithTables("", {TablePart("id=\"1\" displayName=\"Only\" ref=\"A1:B3\" tableType=\"other\"",
                                            "<autoFilter/>" + SalesColumns)}));
    const TXlsxTable& t = l.Sheet(1).XlsxTableList.GetItem(0);
    EXPECT_EQ(t.Name, u"Only");
    EXPECT_FALSE(t.AutoFilter);
    EXPECT_EQ(t.TableType, TTableType::Worksheet);
    EXPECT_EQ(t.ColumnCount(), 2);
}

TEST(XlsxTables, StructuredReferencesReachATableOnALaterSheet)
{
    // Sheet 1 holds the formulas and sheet 2 the table, so the references cannot be bound when the
    // cells are read; the column ids checked below exist in the tokens because binding happened
    // later.
    TTablesBook l(BookWithTables("<row r=\"1\"><c r=\"A1\"><f>SUM(Sales[Amount])</f><v>0</v></c>"
                             "<c r=\"B1\"><f>Sales[[#Headers],[Item]:[Amount]]</f><v>0</v></c></row>",
                             {TablePart("id=\"1\" name=\"Sales\" displayName=\"Sales\" ref=\"A1:B4\"", SalesColumns)}));
    EXPECT_EQ(l.FormulaText(0, 0, 0), u"=SUM(Sales[Amount])");
    EXPECT_EQ(l.FormulaText(0, 0, 1), u"=Sales[[#Headers],[Item]:[Amount]]");
    const TStructRefToken* a = l.FirstStructRef(0, 0, 0);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Args.FirstColumnId, 7);  // bound to the table's column
    const TStructRefToken* b = l.FirstStructRef(0, 0, 1);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Args.FirstColumnId, 3);
    // A column span is bound at both ends: Item gives the first id 3 and Amount the last id 7.
    EXPECT_EQ(b->Args.LastColumnId, 7);
}

// A defined name is read before any table: its structured reference is
// bound to the table's column once the table is read, as a cell's is.
TEST(XlsxTables, DefinedNamesReachTablesReadAfterThem)
{
    TPackageBuilder b =
        BookWithTables("", {TablePart("id=\"1\" name=\"Sales\" displayName=\"Sales\" ref=\"A1:B4\"", SalesColumns)});
    // The workbook part is written a second time to add definedNames. It must repeat the sheets
    // with the same relationship ids, because those relationships come from the helper and are not
    // added again here.
    b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                   "\"><sheets><sheet name=\"Report\" sheetId=\"1\" r:id=\"rId1\"/>"
                                   "<sheet name=\"Data\" sheetId=\"2\" r:id=\"rId2\"/></sheets><definedNames>"
                                   "<definedName name=\"Amounts\">Sales[Amount]</definedName></definedNames></workbook>");
    TTablesBook l(b);
    // The formula of a name prints without a leading equals sign, unlike the formula of a cell.
    EXPECT_EQ(l.File.GetNamedRange(u"Amounts", 0).Formula, u"Sales[Amount]");
    auto& book = dynamic_cast<TFormulaBook&>(*l.Globals().TextFormulaGlobals);
    const TStructRefToken* ref = nullptr;
    const std::shared_ptr<TParsedTokenList>& tokens = book.NameAt(0).Formula;
    ASSERT_TRUE(tokens);
    // The loop ends as soon as a reference is found, so the pointer holds the first one, or null
    // if the name's formula was stored without any.
    for (int32_t i = 0; i < tokens->Count() && !ref; ++i)
        ref = dynamic_cast<const TStructRefToken*>(tokens->GetToken(i));
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->Args.FirstColumnId, 7);
}

TEST(XlsxTables, ThisRowWithoutTableNameTakesTheTableOfItsCell)
{
    // The cell lies inside the table of its own sheet, read after the cells.
    TPackageBuilder b = TPackageBuilder().Workbook(
        "<sheetData><row r=\"2\"><c r=\"B2\"><f>[@Item]</f><v>0</v></c></row></sheetData>"
        "<tableParts count=\"1\"><tablePart r:id=\"rId5\"/></tableParts>");
    // The table covers A1:B4 and the formula sits in B2, so the cell is inside the table; that
    // position is all there is to tell which table [@Item] means.
    b.Part("/xl/tables/table1.xml", TablePart("id=\"1\" name=\"Sales\" displayName=\"Sales\" ref=\"A1:B4\"", SalesColumns));
    b.Rel("/xl/worksheets/sheet1.xml", {"rId5", RelBase + "table", "../tables/table1.xml"});
    TTablesBook l(b);
    const TStructRefToken* t = l.FirstStructRef(0, 1, 1);
    ASSERT_TRUE(t);
    // The token carries the table name although the formula left it out, while the printed text
    // below still omits it. Both are needed: the name for the binding, the omission for the way
    // the formula reads.
    EXPECT_EQ(t->TableName, u"Sales");
    EXPECT_EQ(t->Args.FirstColumnId, 3);
    EXPECT_EQ(l.FormulaText(0, 1, 1), u"=[@[Item]]");  // without the name, as the file wrote it
}

TEST(XlsxTables, AReferenceToAColumnTheTableLacksKeepsItsNameAndIsReported)
{
    // The collector is created before the book, because the reference is bound and the report
    // raised while the package loads.
    TReportCollector reports;
    TTablesBook l(BookWithTables("<row r=\"1\"><c r=\"A1\"><f>SUM(Sales[Missing])</f><v>0</v></c></row>",
                             {TablePart("id=\"1\" name=\"Sales\" displayName=\"Sales\" ref=\"A1:B4\"", SalesColumns)}));
    EXPECT_EQ(l.FormulaText(0, 0, 0), u"=SUM(Sales[Missing])");
    // One bad reference must give one report, even though the formula is read first and bound
    // later.
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 1);
    // The message counts row, column and sheet from one, although the cell is at 0, 0 of sheet 0
    // for the helpers here.
    EXPECT_TRUE(reports.Mentions(u"row 1, column 1 of sheet 1"));
}

TEST(XlsxTables, ColumnsAreNamedByTheTextTheirHeaderCellsShow)
{
    // The header of the second column was edited to "Total" after the file
    // stored the name Amount; the third's header is a number shown through
    // its format; the fourth's header cell is empty. Formulas name the
    // columns as stored and print them as the headers show.
    const std::string columns = "<tableColumns count=\"4\"><tableColumn id=\"3\" name=\"Item\"/>"
                                "<tableColumn id=\"7\" name=\"Amount\"/><tableColumn id=\"8\" name=\"Year\"/>"
                                "<tableColumn id=\"9\" name=\"Note\"/></tableColumns>";
    // The first header differs from the stored name only in case, so printing "item" shows that
    // the cell's text is used even then. D1 is left out, which makes the fourth column fall back
    // to its stored name.
    const std::string headers = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>item</t></is></c>"
                                "<c r=\"B1\" t=\"inlineStr\"><is><t>Total</t></is></c>"
                                "<c r=\"C1\" s=\"1\"><v>2024</v></c></row>";
    const std::string styles = "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.0\"/></numFmts>"
                               "<cellXfs count=\"2\"><xf/><xf numFmtId=\"164\" applyNumberFormat=\"1\"/></cellXfs>";
    // Builds the same workbook with extra table attributes, so the case without a header row
    // differs from the first one in that attribute alone.
    auto book = [&](const std::string& tableAttributes) {
        return BookWithTables(
            "<row r=\"1\"><c r=\"A1\"><f>SUM(Sales[Amount])</f><v>0</v></c>"
            "<c r=\"B1\"><f>Sales[[#Headers],[Item]:[Amount]]</f><v>0</v></c>"
            "<c r=\"C1\"><f>Sales[@Year]</f><v>0</v></c><c r=\"D1\"><f>Sales[[Note]:[Note]]</f><v>0</v></c></row>",
            {TablePart("id=\"1\" name=\"Sales\" displayName=\"Sales\" ref=\"A1:D4\" " + tableAttributes, columns)},
            styles, headers);
    };
    TTablesBook l(book(""));
    EXPECT_EQ(l.FormulaText(0, 0, 0), u"=SUM(Sales[Total])");
    EXPECT_EQ(l.FormulaText(0, 0, 1), u"=Sales[[#Headers],[item]:[Total]]");
    // The stored name Year leads to the header cell C1, which holds 2024 and uses cell format 1
    // with the pattern 0.0, so the column is printed as 2024.0.
    EXPECT_EQ(l.FormulaText(0, 0, 2), u"=Sales[@[2024.0]]");
    EXPECT_EQ(l.FormulaText(0, 0, 3), u"=Sales[[Note]:[Note]]");

    // A formula entered now names the columns as their headers show them.
    l.File.SetActiveSheetIndex(1);
    // Entered text is matched against the shown headers ignoring case: TOTAL finds Total, and the
    // formula then prints in the spelling of the header.
    l.File.SetCellFormula(6, 1, u"=SUM(Sales[TOTAL])", 0);
    EXPECT_EQ(l.File.GetCellValue(6, 1).AsFormula().Text(), u"=SUM(Sales[Total])");
    // The stored name is accepted when a file is read but not when a formula is entered: Amount is
    // no longer what its header shows, so the call fails with 198.
    EXPECT_EQ(ZvErrOf([&] { l.File.SetCellFormula(6, 2, u"=SUM(Sales[Amount])", 0); }), 198);
    // So does one that names the workbook itself as its book.
    l.File.SetCellFormula(6, 3, u"=SUM([0]!Sales[TOTAL])", 0);
    // The [0]! prefix names the workbook itself and is dropped, so the formula prints just like
    // the one entered without it.
    EXPECT_EQ(l.File.GetCellValue(6, 3).AsFormula().Text(), u"=SUM(Sales[Total])");
    EXPECT_EQ(ZvErrOf([&] { l.File.SetCellFormula(6, 2, u"=SUM([0]!Sales[Amount])", 0); }), 198);
    // An unknown table gives a different error from an unknown column: 15 here against 198 for
    // Amount above.
    EXPECT_EQ(ZvErrOf([&] { l.File.SetCellFormula(6, 2, u"=SUM([0]!NoSuchTable[x])", 0); }), 15);

    // Without a header row the cells above the data are no headers.
    TTablesBook headless(book("headerRowCount=\"0\""));
    EXPECT_EQ(headless.FormulaText(0, 0, 0), u"=SUM(Sales[Amount])");
}

// Validation rules name table columns as cell formulas do: as their header
// cells show them, when entered and when printed.
TEST(XlsxTables, ValidationRulesNameColumnsAsTheirHeaderCellsShow)
{
    // Only B1 has a header cell, so Amount is shown as Total, while Item has no cell and would
    // fall back to its stored name.
    TTablesBook l(BookWithTables("", {TablePart("id=\"1\" name=\"Sales\" displayName=\"Sales\" ref=\"A1:B4\"",
                                               SalesColumns)},
                                 "<cellXfs><xf/></cellXfs>",
                                 "<row r=\"1\"><c r=\"B1\" t=\"inlineStr\"><is><t>Total</t></is></c></row>"));
    l.File.SetActiveSheetIndex(1);
    TDataValidationInfo rule;
    rule.Kind = 7;
    // The rule is entered with an equals sign and in capitals; it is returned without the sign and
    // with the name spelled as the header shows it.
    rule.FirstFormula = u"=SUM(Sales[TOTAL])>0";
    l.File.AddDataValidation(TXlsCellRange::Create(2, 1, 2, 1), rule);
    EXPECT_EQ(l.File.GetDataValidationInfo(1).FirstFormula, u"SUM(Sales[Total])>0");
    rule.FirstFormula = u"=SUM(Sales[Amount])>0";
    // The stored name is refused with the same code that a cell formula gives, so both kinds of
    // input follow one rule for column names.
    EXPECT_EQ(ZvErrOf([&] { l.File.AddDataValidation(TXlsCellRange::Create(3, 1, 3, 1), rule); }), 198);
}

// Guards against endless recursion: printing the header's formula needs the column's name, and
// finding that name needs the header's text.
TEST(XlsxTables, AHeaderCellWhoseFormulaNamesItsOwnColumnShowsItsResult)
{
    // The header's formula asks for the column's name, which is the
    // header's text: the inner request gets the stored name instead of
    // asking again, and the header shows its cached result, Sum.
    TTablesBook l(BookWithTables(
        "<row r=\"1\"><c r=\"A1\"><f>SUM(Sales[Amount])</f><v>0</v></c></row>",
        {TablePart("id=\"1\" name=\"Sales\" displayName=\"Sales\" ref=\"A1:B4\"", SalesColumns)},
        "<cellXfs><xf/></cellXfs>",
        "<row r=\"1\"><c r=\"B1\" t=\"str\"><f>Sales[[#Headers],[Amount]]</f><v>Sum</v></c></row>"));
    // The outside formula takes the name from the cached result Sum. The header's own formula is
    // checked next and prints the same name for the column it refers to.
    EXPECT_EQ(l.FormulaText(0, 0, 0), u"=SUM(Sales[Sum])");
    EXPECT_EQ(l.FormulaText(1, 0, 1), u"=Sales[[#Headers],[Sum]]");
}

// Both display names are equal ignoring case, and names must be unique in the workbook, so the
// second table is renamed while loading instead of being dropped.
TEST(XlsxTables, NamesEqualIgnoringCaseGetTheNextNumberOfTheirFamily)
{
    TTablesBook l(BookWithTables(
        "", {TablePart("id=\"1\" name=\"Table1\" displayName=\"Table1\" ref=\"A1:B3\"", SalesColumns),
             TablePart("id=\"9\" name=\"x\" displayName=\"TABLE1\" ref=\"D1:E3\"", SalesColumns)}));
    const TXlsxTableList& tables = l.Sheet(1).XlsxTableList;
    ASSERT_EQ(tables.Count(), 2);
    // The number goes up but the spelling of the second table is kept: TABLE1 becomes TABLE2. Its
    // plain name follows the new display name, so the x from the file is gone.
    EXPECT_EQ(tables.GetItem(1).DisplayName, u"TABLE2");
    EXPECT_EQ(tables.GetItem(1).Name, u"TABLE2");
    const TXlsxTable* found = nullptr;
    ASSERT_TRUE(l.Globals().TableCache.TryGetTable(u"table1", found));
    // The cache points to the table held by the sheet's list and not to a copy. The first table
    // keeps the disputed name, which a search in another case still finds.
    EXPECT_EQ(found, &tables.GetItem(0));
    // The highest id comes from the file, 9 for the second table, and not from the number of
    // tables.
    EXPECT_EQ(l.Globals().TableCache.MaxTableId(), 9);
}

TEST(XlsxTableCache, UniqueNamesWalkTheFamilyAndNeverRepeatAName)
{
    // Held lists the names already in the cache in the order they are added; Expected is the free
    // name that a further table called Name should get.
    struct TCase {
        std::vector<std::u16string> Held;
        std::u16string Name, Expected;
    };
    // A name without a number counts as number 1, so a second Sales becomes Sales2. Otherwise the
    // walk goes up until a number is free: with Table1 to Table3 held, table1 becomes table4 and
    // keeps the case of the request.
    const TCase cases[] = {
        {{u"Table1"}, u"Table1", u"Table2"},
        {{u"Table1", u"Table2", u"Table3"}, u"table1", u"table4"},
        {{u"Sales"}, u"Sales", u"Sales2"},
        {{u"Sales1", u"SALES2"}, u"sales1", u"sales3"},
        {{u"Other"}, u"New", u"New"},
        // Table1x sorts between Table1 and Table2: the walk stops at it and
        // would offer Table2, which is held.
        {{u"Table1", u"Table1x", u"Table2"}, u"Table1", u"Table3"},
    };
    for (const TCase& c : cases) {
        // The cache refers to the tables it is given, so they must outlive it. They are declared
        // before it, and each is allocated on its own so that a growing vector does not move it.
        std::vector<std::unique_ptr<TXlsxTable>> owned;
        TXlsxTableCache cache;
        for (const auto& name : c.Held) {
            owned.push_back(std::make_unique<TXlsxTable>());
            owned.back()->DisplayName = name;
            cache.Add(*owned.back());
        }
        // Asking for a unique name does not reserve it: the Add that follows is given the same
        // starting name and arrives at the same result.
        EXPECT_EQ(cache.MakeUniqueName(c.Name), c.Expected);
        TXlsxTable extra;
        extra.DisplayName = c.Name;
        // Adding a duplicate renames the table passed in instead of throwing, so the caller's
        // object changes and its empty Name is filled in too.
        EXPECT_NO_THROW(cache.Add(extra));
        EXPECT_EQ(extra.Name, c.Expected);
    }
}

TEST(XlsxTableCache, SplitsTrailingDigitsAndRefusesUnknownNames)
{
    EXPECT_EQ(TXlsxTableCache::SplitTrailingNumber(u"Table12"), (std::pair<std::u16string, int64_t>(u"Table", 12)));
    EXPECT_EQ(TXlsxTableCache::SplitTrailingNumber(u"Table"), (std::pair<std::u16string, int64_t>(u"Table", 1)));
    // An empty name splits into an empty base and 0, whereas a name that merely lacks digits gets
    // 1.
    EXPECT_EQ(TXlsxTableCache::SplitTrailingNumber(u""), (std::pair<std::u16string, int64_t>(u"", 0)));
    // U+0663 is the Arabic-Indic digit three. It counts as a trailing digit like an ASCII 3, so
    // the split follows Unicode decimal digits.
    EXPECT_EQ(TXlsxTableCache::SplitTrailingNumber(u"T\u0663"), (std::pair<std::u16string, int64_t>(u"T", 3)));
    TXlsxTableCache cache;
    EXPECT_EQ(ZvErrOf([&] { cache.GetTableSheetGuid(u"None"); }), 16);
    // A number past 64 bits makes the whole name the family's base.
    TXlsxTable big;
    // Twenty nines exceed the largest signed 64-bit value, about 9.2 times ten to the eighteenth,
    // so the digits cannot be split off as a number. The whole name then counts as number 1 of its
    // family, and the duplicate gets a 2 appended.
    big.DisplayName = u"T99999999999999999999";
    cache.Add(big);
    TXlsxTable again;
    again.DisplayName = big.DisplayName;
    EXPECT_NO_THROW(cache.Add(again));
    EXPECT_EQ(again.Name, u"T999999999999999999992");
}

// --- Table styles ----------------------------------------------------------------------

TEST(XlsxTableStyles, AllPresetStylesLoadWithTheirOwnOffsets)
{
    EXPECT_EQ(BuiltinTableStyleNames().size(), 144u);
    EXPECT_EQ(BuiltinTableStyleNames().front(), u"TableStyleMedium28");
    // The lookup ignores case, and the style it returns carries the preset's own spelling.
    const TBuiltinTableStyle* medium9 = FindBuiltinTableStyle(u"tablestylemedium9");
    ASSERT_TRUE(medium9);
    EXPECT_EQ(medium9->Style().Name, u"TableStyleMedium9");
    for (const std::u16string& name : BuiltinTableStyleNames()) {
        const TBuiltinTableStyle* s = FindBuiltinTableStyle(name);
        ASSERT_TRUE(s);
        for (int32_t slot = 0; slot < TXlsxTableStyleRecord::SlotCount(); ++slot) {
            if (const TXlsxTableStyleElement* e = s->Style().GetElement(slot)) {
                // An element's index points into the formats of its own preset, so it must stay
                // below their count; an index past the end would ask for a format that the preset
                // does not have.
                EXPECT_LT(e->DxfIndex, s->Dxfs.Count()) << std::string(name.begin(), name.end());
            }
        }
    }
    // dxfId 7 of a table style is its seventh format; dxfId 0 of a pivot
    // style is its first and is kept.
    const TBuiltinTableStyle* medium28 = FindBuiltinTableStyle(u"TableStyleMedium28");
    ASSERT_TRUE(medium28 && medium28->Style().GetElement(TseWholeTable));
    // The preset data counts table formats from one while the record counts from zero, so 7
    // becomes 6.
    EXPECT_EQ(medium28->Style().GetElement(TseWholeTable)->DxfIndex, 6);
    const TBuiltinTableStyle* pivot = FindBuiltinTableStyle(u"PivotStyleLight1");
    ASSERT_TRUE(pivot);
    const TXlsxTableStyleElement* values = pivot->Style().GetElement(27);
    ASSERT_TRUE(values);
    // Pivot presets are not shifted in the same way: 0 stays 0, where subtracting one would give
    // -1.
    EXPECT_EQ(values->DxfIndex, 0);
    EXPECT_EQ(pivot->Style().GetElement(TseWholeTable)->DxfIndex, 10);
    EXPECT_FALSE(FindBuiltinTableStyle(u"NoSuchStyle"));
}

TEST(XlsxTableStyles, WorkbookStylesKeepTheFirstElementOfAType)
{
    // The first style mixes usable and unusable elements: a repeated wholeTable, a headerRow
    // without a format, and an unknown type. The third style repeats the first one's name in
    // capitals and is kept as an entry of its own.
    TTablesBook l(BookWithTables(
        "", {}, "<cellXfs><xf/></cellXfs><dxfs count=\"2\"><dxf/><dxf/></dxfs>"
                "<tableStyles count=\"3\" defaultTableStyle=\"Mine\" defaultPivotStyle=\"PivotStyleLight16\">"
                "<tableStyle name=\"Mine\" pivot=\"0\"><tableStyleElement type=\"wholeTable\" dxfId=\"1\"/>"
                "<tableStyleElement type=\"wholeTable\" dxfId=\"0\"/>"
                "<tableStyleElement type=\"headerRow\"/>"
                "<tableStyleElement type=\"firstRowStripe\" size=\"2\" dxfId=\"0\"/>"
                "<tableStyleElement type=\"nonsense\" dxfId=\"0\"/></tableStyle>"
                "<tableStyle name=\"Empty\"/><tableStyle name=\"MINE\"/></tableStyles>"));
    const TXlsxTableStyleRecordList& styles = l.Globals().XlsxTableStyleList;
    ASSERT_EQ(styles.Count(), 3);
    EXPECT_EQ(styles.DefaultTableStyle, u"Mine");
    EXPECT_EQ(styles.DefaultPivotStyle, u"PivotStyleLight16");
    const TXlsxTableStyleRecord& mine = styles.GetItem(0);
    EXPECT_FALSE(mine.Pivot);
    // The file leaves out the table attribute, so the style applies to tables by default.
    EXPECT_TRUE(mine.Table);
    // Of five elements two remain, wholeTable and firstRowStripe. The second wholeTable, the
    // headerRow without dxfId and the unknown type are left out.
    EXPECT_EQ(mine.ElementCount(), 2);
    // The first wholeTable had dxfId 1 and the repeated one 0, so a value of 1 shows that the
    // later element did not replace the earlier.
    EXPECT_EQ(mine.GetElement(TseWholeTable)->DxfIndex, 1);
    EXPECT_FALSE(mine.GetElement(TseHeaderRow));
    EXPECT_EQ(mine.GetElement(TseFirstRowStripe)->Size, 2);
    EXPECT_EQ(styles.GetItem(1).ElementCount(), 0);
    EXPECT_EQ(styles.Find(u"mine"), &styles.GetItem(2));  // the later of two equal names
}

namespace {

// Makes a table of ten rows and four columns with both kinds of stripes on. Its style name stays
// unset, because the tests pass the style record to the function directly.
std::unique_ptr<TXlsxTable> StyledTable(int32_t totals, bool shown)
{
    auto t = std::make_unique<TXlsxTable>();
    t->SetRange(TXlsCellRange::Create(0, 0, 9, 3));  // rows 0-9, columns 0-3
    t->TotalsRowCount = totals;
    t->TotalsRowShown = shown;
    t->StyleInfo = std::make_unique<TTableStyleInfo>();
    t->StyleInfo->ShowRowStripes = true;
    t->StyleInfo->ShowColumnStripes = true;
    return t;
}

// Tells whether a slot is among the hits and, if asked, copies its edges. Without a match the
// edges stay as they were, so callers assert the result before reading them.
bool Has(const std::vector<TTableStyleHit>& hits, int32_t slot, TCellEdges* edges = nullptr)
{
    for (const auto& h : hits)
        if (h.Slot == slot) {
            if (edges)
                *edges = h.Edges;
            return true;
        }
    return false;
}

} // namespace

// Row 0 is the header, so the stripes start at row 1. Sizes 2 and 1 repeat every three rows: rows
// 1 and 2 take the first stripe, row 3 the second, and row 4 the first again.
TEST(XlsxTableFormat, RowStripesOfSizesTwoAndOne)
{
    auto table = StyledTable(0, true);
    TXlsxTableStyleRecord style(u"S", true, true);
    style.SetElement(TseWholeTable, 1, 0);
    style.SetElement(TseHeaderRow, 1, 0);
    style.SetElement(TseFirstRowStripe, 2, 0);
    style.SetElement(TseSecondRowStripe, 1, 0);
    EXPECT_TRUE(Has(TableStyleElementsForCell(*table, style, 0, 1), TseHeaderRow));
    TCellEdges e;
    ASSERT_TRUE(Has(TableStyleElementsForCell(*table, style, 1, 1), TseFirstRowStripe, &e));
    // Row 1 opens a stripe two rows high, so it has the top edge but not the bottom one. Row 2
    // closes the stripe and has the reverse; this keeps a border from being drawn through the
    // middle.
    EXPECT_TRUE(e.Top);
    EXPECT_FALSE(e.Bottom);
    ASSERT_TRUE(Has(TableStyleElementsForCell(*table, style, 2, 1), TseFirstRowStripe, &e));
    EXPECT_FALSE(e.Top);
    EXPECT_TRUE(e.Bottom);
    EXPECT_TRUE(Has(TableStyleElementsForCell(*table, style, 3, 1), TseSecondRowStripe));
    EXPECT_TRUE(Has(TableStyleElementsForCell(*table, style, 4, 1), TseFirstRowStripe));
    // The table ends at row 9, so row 10 is the first one below it and gets no elements.
    EXPECT_TRUE(TableStyleElementsForCell(*table, style, 10, 1).empty());  // outside the table
    // The header row comes after the whole table: it wins.
    const auto header = TableStyleElementsForCell(*table, style, 0, 0);
    // Two hits mean that the header row gets no stripe, even though stripes are on. Their order
    // carries the priority, with later elements applied over earlier ones.
    ASSERT_EQ(header.size(), 2u);
    EXPECT_EQ(header.back().Slot, TseHeaderRow);
}

TEST(XlsxTableFormat, TotalsRowAndStripeSizesBelowOne)
{
    auto table = StyledTable(1, true);
    TXlsxTableStyleRecord style(u"S", true, true);
    style.SetElement(TseTotalRow, 1, 0);
    // Sizes 0 and -1 would sum to -1 and 0 would divide by zero.
    style.SetElement(TseFirstRowStripe, 0, 0);
    // A size below one has to count as one. Row 1 then takes the first stripe and row 2 the
    // second, and likewise column 1 takes the second column stripe.
    style.SetElement(TseSecondRowStripe, -1, 0);
    style.SetElement(TseFirstColumnStripe, 0, 0);
    style.SetElement(TseSecondColumnStripe, 0, 0);
    TCellEdges e;
    ASSERT_TRUE(Has(TableStyleElementsForCell(*table, style, 9, 2), TseTotalRow, &e));
    // The totals element is one row high at row 9, so that row is both its top and its bottom.
    EXPECT_TRUE(e.Top && e.Bottom);
    EXPECT_TRUE(Has(TableStyleElementsForCell(*table, style, 1, 0), TseFirstRowStripe));
    EXPECT_TRUE(Has(TableStyleElementsForCell(*table, style, 2, 0), TseSecondRowStripe));
    EXPECT_TRUE(Has(TableStyleElementsForCell(*table, style, 1, 1), TseSecondColumnStripe));
    auto hidden = StyledTable(1, false);
    // The count alone does not make a totals row: with the shown flag off, row 9 is treated as an
    // ordinary row.
    EXPECT_FALSE(Has(TableStyleElementsForCell(*hidden, style, 9, 2), TseTotalRow));
    // Each edge takes one byte, with the first field in the lowest: the values 1, 0, 1 and 1 give
    // 01, 00, 01 and 01 from low to high, which reads 0x01010001.
    EXPECT_EQ(PackCellEdges({true, false, true, true}), 0x01010001u);
}

// --- Pivot tables ------------------------------------------------------------------------

TEST(XlsxPivots, CachesAndTablesKeepTheirSourceLocationAndCache)
{
    TPackageBuilder b = TPackageBuilder().Workbook("<sheetData/>");
    // Replaces the workbook part made by the builder in order to list the pivot caches. The sheet
    // keeps rId1, because its relationship was set up by the Workbook call and is not added here.
    b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                   "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                                   "<pivotCaches><pivotCache cacheId=\"3\" r:id=\"rId7\"/>"
                                   "<pivotCache cacheId=\"7\" r:id=\"rId8\"/></pivotCaches></workbook>");
    b.Rel("/xl/workbook.xml", {"rId7", RelBase + "pivotCacheDefinition", "pivotCache/def1.xml"});
    b.Rel("/xl/workbook.xml", {"rId8", RelBase + "pivotCacheDefinition", "pivotCache/def2.xml"});
    b.Part("/xl/pivotCache/def1.xml",
           "<pivotCacheDefinition xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
               "\" r:id=\"rId1\" refreshOnLoad=\"1\" recordCount=\"6\"><cacheSource type=\"worksheet\" "
               "connectionId=\"3\"><worksheetSource ref=\"A1:C10\" sheet=\"Data\"/></cacheSource>"
               "<cacheFields count=\"0\"/></pivotCacheDefinition>");
    // The first range set gives i1 alone and names a sheet range, the second gives i1 and i2 and a
    // defined name, so absent items can be told from an item with the value 0.
    b.Part("/xl/pivotCache/def2.xml",
           "<pivotCacheDefinition xmlns=\"" + MainNs + "\"><cacheSource type=\"consolidation\"><consolidation>"
           "<rangeSets><rangeSet i1=\"0\" ref=\"A1:B2\" sheet=\"S\"/><rangeSet i1=\"1\" i2=\"2\" name=\"N\"/>"
           "</rangeSets></consolidation></cacheSource></pivotCacheDefinition>");
    b.Rel("/xl/worksheets/sheet1.xml", {"rId1", RelBase + "pivotTable", "../pivotTables/p1.xml"});
    b.Part("/xl/pivotTables/p1.xml", "<pivotTableDefinition xmlns=\"" + MainNs +
                                         "\" name=\"PT\" cacheId=\"7\"><location ref=\"E3:G8\" firstHeaderRow=\"1\" "
                                         "firstDataRow=\"2\"/><pivotFields count=\"0\"/></pivotTableDefinition>");
    TTablesBook l(b);
    const TXlsxPivotCacheList& caches = l.Globals().PivotCaches;
    ASSERT_EQ(caches.Count(), 2);
    const TXlsxPivotCache& first = caches.GetItem(0);
    EXPECT_TRUE(first.Listed);
    ASSERT_GE(first.Attributes.size(), 2u);
    // The kept cache is marked invalid ahead of the attributes from the file. The loop below
    // checks that refreshOnLoad and the relationship id are dropped; that id would point to the
    // records part, which is not read.
    EXPECT_EQ(first.Attributes[0].LocalName, u"invalid");
    EXPECT_EQ(first.Attributes[0].Value, u"true");
    for (const auto& a : first.Attributes)
        EXPECT_TRUE(a.LocalName != u"refreshOnLoad" && a.LocalName != u"id");
    const TCacheSource* source = first.Source();
    ASSERT_TRUE(source && source->Worksheet);
    EXPECT_EQ(source->ConnectionId, 3);
    // The range A1:C10 ends at row 9 and column 2 counted from zero.
    EXPECT_EQ(source->Worksheet->Range.Bottom, 9);
    EXPECT_EQ(source->Worksheet->Range.Right, 2);
    EXPECT_EQ(source->Worksheet->Sheet, u"Data");
    EXPECT_TRUE(source->Worksheet->Name.empty());
    const TCacheSource* consolidation = caches.GetItem(1).Source();
    ASSERT_TRUE(consolidation && consolidation->Consolidation);
    ASSERT_EQ(consolidation->Consolidation->RangeSets.size(), 2u);
    EXPECT_EQ(consolidation->Consolidation->RangeSets[0].Items[0], 0);
    // A missing item index reads as -1, because 0 is a valid item.
    EXPECT_EQ(consolidation->Consolidation->RangeSets[0].Items[1], -1);

    const TXlsxPivotTableList& pivots = l.Sheet(0).XlsxPivotTableList;
    ASSERT_EQ(pivots.Count(), 1);
    const TXlsxPivotTable& p = pivots.GetItem(0);
    EXPECT_EQ(p.GetCacheId(), 7);
    // The table names cache id 7, which is the second cache in the list. The pointer must be found
    // by id and not by position.
    EXPECT_EQ(p.Cache, &caches.GetItem(1));
    EXPECT_EQ(p.Attribute(u"name"), u"PT");
    const TPivotLocation* loc = p.Location();
    ASSERT_TRUE(loc);
    EXPECT_EQ(loc->Range.Top, 2);
    // The location's range is converted to count from zero, so E3 starts at row 2, but
    // firstDataRow keeps the number written in the file. The absent firstDataCol reads as 0.
    EXPECT_EQ(loc->FirstDataRow, 2);
    EXPECT_EQ(loc->FirstDataCol, 0);
    // The two records correspond to the two child elements of the part, location and pivotFields.
    EXPECT_EQ(p.Records.size(), 2u);
}

// The records part is not read (a kept cache declares itself invalid, to be
// rebuilt): its damage costs nothing and needs no report. Damage to the
// definition and table parts: XlsxDamagedInput.
TEST(XlsxPivots, ADamagedRecordsPartCostsNothing)
{
    // An intact records part for two rows. Its x values index the two shared items a and b of the
    // cache definition.
    const std::string records = "<pivotCacheRecords xmlns=\"" + MainNs + "\" count=\"2\"><r><x v=\"0\"/><n v=\"4\"/></r>"
                                "<r><x v=\"1\"/><n v=\"5\"/></r></pivotCacheRecords>";
    // Three kinds of damage: text cut off halfway, a count far above the two records present, and
    // an item index of 99 where two items exist. The lengths 9 and 10 are those of the texts
    // searched for and must change with them.
    for (const std::string& damaged :
         {records.substr(0, records.size() / 2), std::string(records).replace(records.find("count=\"2\""), 9, "count=\"999\""),
          std::string(records).replace(records.find("<x v=\"1\"/>"), 10, "<x v=\"99\"/>")}) {
        SCOPED_TRACE(damaged);
        TPackageBuilder b = TPackageBuilder().Workbook("<sheetData/>");
        b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                       "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                                       "<pivotCaches><pivotCache cacheId=\"3\" r:id=\"rId7\"/></pivotCaches></workbook>");
        b.Rel("/xl/workbook.xml", {"rId7", RelBase + "pivotCacheDefinition", "pivotCache/def1.xml"});
        b.Part("/xl/pivotCache/def1.xml",
               "<pivotCacheDefinition xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                   "\" r:id=\"rId1\" recordCount=\"2\"><cacheSource type=\"worksheet\"><worksheetSource ref=\"A1:B3\" "
                   "sheet=\"Sheet1\"/></cacheSource><cacheFields count=\"1\"><cacheField name=\"K\"><sharedItems "
                   "count=\"2\"><s v=\"a\"/><s v=\"b\"/></sharedItems></cacheField></cacheFields></pivotCacheDefinition>");
        // The records relationship belongs to the cache definition part, and its id is the one
        // that the definition's root names.
        b.Rel("/xl/pivotCache/def1.xml", {"rId1", RelBase + "pivotCacheRecords", "rec1.xml"});
        b.Part("/xl/pivotCache/rec1.xml", damaged);
        TReportCollector reports;
        TTablesBook l(b);
        // Loading must stay silent, and the source read from the undamaged definition must still
        // be complete.
        EXPECT_TRUE(reports.Reports.empty());
        ASSERT_EQ(l.Globals().PivotCaches.Count(), 1);
        const TCacheSource* source = l.Globals().PivotCaches.GetItem(0).Source();
        ASSERT_TRUE(source && source->Worksheet);
        EXPECT_EQ(source->Worksheet->Range.Bottom, 2);
    }
}

TEST(XlsxPivots, ExternalSourcesStayWholeAndARepeatedCacheIdFindsTheLaterCache)
{
    // Id 5 is given to both caches and id 9 to neither, so the two passes cover an ambiguous cache
    // and an absent one.
    for (const std::string tableCacheId : {"5", "9"}) {
        TPackageBuilder b = TPackageBuilder().Workbook("<sheetData/>");
        b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                       "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                                       "<pivotCaches><pivotCache cacheId=\"5\" r:id=\"rId7\"/>"
                                       "<pivotCache cacheId=\"5\" r:id=\"rId8\"/></pivotCaches></workbook>");
        b.Rel("/xl/workbook.xml", {"rId7", RelBase + "pivotCacheDefinition", "pivotCache/def1.xml"});
        b.Rel("/xl/workbook.xml", {"rId8", RelBase + "pivotCacheDefinition", "pivotCache/def2.xml"});
        // The two definitions differ in their connectionId alone, which keeps them distinct parts
        // behind one repeated cache id.
        for (const char* n : {"1", "2"})
            b.Part(std::string("/xl/pivotCache/def") + n + ".xml",
                   "<pivotCacheDefinition xmlns=\"" + MainNs + "\"><cacheSource type=\"external\" connectionId=\"" +
                       n + "\"/></pivotCacheDefinition>");
        b.Rel("/xl/worksheets/sheet1.xml", {"rId1", RelBase + "pivotTable", "../pivotTables/p1.xml"});
        b.Part("/xl/pivotTables/p1.xml", "<pivotTableDefinition xmlns=\"" + MainNs + "\" name=\"PT\" cacheId=\"" +
                                             tableCacheId + "\"/>");
        TTablesBook l(b);
        const TXlsxPivotCacheList& caches = l.Globals().PivotCaches;
        ASSERT_EQ(caches.Count(), 2);
        // An external source is kept as its XML, not read into fields.
        const TXlsxPivotCache& first = caches.GetItem(0);
        EXPECT_EQ(first.Source(), nullptr);
        ASSERT_EQ(first.Records.size(), 1u);
        EXPECT_NE(first.Records[0].Xml.find(u"external"), std::u16string::npos);
        const TXlsxPivotTable& p = l.Sheet(0).XlsxPivotTableList.GetItem(0);
        if (tableCacheId == "5") {
            // Of two caches with the same id the later one wins, so the pivot table is tied to the
            // second entry of the list.
            EXPECT_EQ(p.Cache, &caches.GetItem(1));
        } else {
            EXPECT_EQ(p.Cache, nullptr);
            // The id is answered from the cache found, so without one it is -1 and not the 9 that
            // the file wrote.
            EXPECT_EQ(p.GetCacheId(), -1);
        }
    }
}

TEST(XlsxPivots, CachesOfTheWorkbooksExtensionsJoinTheirLists)
{
    const std::string x14 = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
    const std::string x15 = "http://schemas.microsoft.com/office/spreadsheetml/2010/11/main";
    TPackageBuilder b = TPackageBuilder().Workbook("<sheetData/>");
    // Four lists name just two definition parts: rId7 serves the main list and the timeline, rId8
    // the x14 and x15 lists. Reading a part for one list must therefore not use it up for another.
    b.Part("/xl/workbook.xml",
           "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
               "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
               "<pivotCaches><pivotCache cacheId=\"1\" r:id=\"rId7\"/></pivotCaches><extLst>"
               "<ext uri=\"{876F7934-8845-4945-9796-88D515C7AA90}\" xmlns:x14=\"" + x14 +
               "\"><x14:pivotCaches><pivotCache cacheId=\"2\" r:id=\"rId8\"/></x14:pivotCaches></ext>"
               "<ext uri=\"{841E416B-1EF1-43b6-AB56-02D37102CBD5}\" xmlns:x15=\"" + x15 +
               "\"><x15:pivotCaches><pivotCache cacheId=\"3\" r:id=\"rId8\"/></x15:pivotCaches></ext>"
               "<ext uri=\"{D0CA8CA8-9F24-4464-BF8E-62219DCF47F9}\" xmlns:x15=\"" + x15 +
               "\"><x15:timelineCachePivotCaches><pivotCache cacheId=\"4\" r:id=\"rId7\"/>"
               "</x15:timelineCachePivotCaches></ext><ext uri=\"{other}\"><other/></ext></extLst></workbook>");
    b.Rel("/xl/workbook.xml", {"rId7", RelBase + "pivotCacheDefinition", "pivotCache/def1.xml"});
    b.Rel("/xl/workbook.xml", {"rId8", RelBase + "pivotCacheDefinition", "pivotCache/def2.xml"});
    b.Part("/xl/pivotCache/def1.xml", "<pivotCacheDefinition xmlns=\"" + MainNs +
                                          "\"><cacheSource type=\"worksheet\"><worksheetSource ref=\"A1:B4\" "
                                          "sheet=\"One\"/></cacheSource></pivotCacheDefinition>");
    b.Part("/xl/pivotCache/def2.xml", "<pivotCacheDefinition xmlns=\"" + MainNs +
                                          "\"><cacheSource type=\"worksheet\"><worksheetSource name=\"Sales\"/>"
                                          "</cacheSource></pivotCacheDefinition>");
    TTablesBook l(b);
    const TWorkbookGlobals& g = l.Globals();
    // The timeline cache joins the main list beside the workbook's own, while the x14 and x15
    // caches get lists of their own; that makes two entries here and not four.
    ASSERT_EQ(g.PivotCaches.Count(), 2);
    EXPECT_TRUE(g.PivotCaches.GetItem(0).Listed);
    const TXlsxPivotCache& timeline = g.PivotCaches.GetItem(1);
    EXPECT_EQ(timeline.CacheId, 4);
    EXPECT_TRUE(timeline.Timeline);
    // The timeline cache sits in the main list but must stay distinguishable from the caches that
    // pivotCaches names, which is what the two flags are for.
    EXPECT_FALSE(timeline.Listed);
    ASSERT_TRUE(timeline.Source() && timeline.Source()->Worksheet);
    EXPECT_EQ(timeline.Source()->Worksheet->Sheet, u"One");
    // Both lists are tested for null before use, since they are held through pointers.
    ASSERT_TRUE(g.PivotCachesX14 && g.PivotCachesX15);
    ASSERT_EQ(g.PivotCachesX14->Count(), 1);
    const TXlsxPivotCache* x14Cache = g.PivotCachesX14->FindById(2);
    ASSERT_TRUE(x14Cache && x14Cache->Source() && x14Cache->Source()->Worksheet);
    EXPECT_TRUE(x14Cache->Listed);
    EXPECT_EQ(x14Cache->Source()->Worksheet->Name, u"Sales");
    EXPECT_TRUE(g.PivotCachesX15->FindById(3));
    EXPECT_FALSE(g.PivotCaches.FindById(2));  // the main list keeps its own
    // The extension list itself is still kept whole.
    bool kept = false;
    // The extension that nobody interprets serves as the marker: finding {other} in a stored
    // record shows that the list was kept beyond the parts that were read into caches.
    for (int32_t i = 0; i < g.OtherRecords.Count(); ++i)
        if (const auto* r = dynamic_cast<const TFutureStorageRecord*>(g.OtherRecords.GetItem(i)))
            kept = kept || r->Xml.find(u"{other}") != std::u16string::npos;
    EXPECT_TRUE(kept);
}

// The slicer caches (of pivot tables and of tables) and the timeline caches
// that the workbook's extensions name keep their parts' roots as text; an id
// naming a target outside the package keeps nothing.
TEST(XlsxPivots, SlicerAndTimelineCachesOfTheWorkbooksExtensionsAreKept)
{
    const std::string x14 = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
    const std::string x15 = "http://schemas.microsoft.com/office/spreadsheetml/2010/11/main";
    TPackageBuilder b = TPackageBuilder().Workbook("<sheetData/>");
    // The first extension names one slicer cache inside the package and one outside it. The x15
    // slicer list holds x14 elements, so that extension has to declare both namespaces.
    b.Part("/xl/workbook.xml",
           "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
               "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets><extLst>"
               "<ext uri=\"{BBE1A952-AA13-448e-AADC-164F8A28A991}\" xmlns:x14=\"" + x14 +
               "\"><x14:slicerCaches><x14:slicerCache r:id=\"rS1\"/><x14:slicerCache r:id=\"rOut\"/>"
               "</x14:slicerCaches></ext>"
               "<ext uri=\"{46BE6895-7355-4a93-B00E-2C351335B9C9}\" xmlns:x15=\"" + x15 + "\" xmlns:x14=\"" + x14 +
               "\"><x15:slicerCaches><x14:slicerCache r:id=\"rS2\"/></x15:slicerCaches></ext>"
               "<ext uri=\"{D0CA8CA8-9F24-4464-BF8E-62219DCF47F9}\" xmlns:x15=\"" + x15 +
               "\"><x15:timelineCacheRefs><x15:timelineCacheRef r:id=\"rT1\"/></x15:timelineCacheRefs></ext>"
               "</extLst></workbook>");
    const std::string slicerRel = "http://schemas.microsoft.com/office/2007/relationships/slicerCache";
    b.Rel("/xl/workbook.xml", {"rS1", slicerRel, "slicerCaches/slicerCache1.xml"});
    b.Rel("/xl/workbook.xml", {"rS2", slicerRel, "slicerCaches/slicerCache2.xml"});
    // The last field marks the relationship as external, so its target is an address and not a
    // part of the package.
    b.Rel("/xl/workbook.xml", {"rOut", slicerRel, "http://example.com/cache.xml", true});
    b.Rel("/xl/workbook.xml",
          {"rT1", "http://schemas.microsoft.com/office/2011/relationships/timelineCache", "timelineCaches/t1.xml"});
    b.Part("/xl/slicerCaches/slicerCache1.xml", "<slicerCacheDefinition xmlns=\"" + x14 + "\" name=\"Slicer_Region\"/>");
    b.Part("/xl/slicerCaches/slicerCache2.xml", "<slicerCacheDefinition xmlns=\"" + x14 + "\" name=\"Slicer_Kind\"/>");
    b.Part("/xl/timelineCaches/t1.xml", "<timelineCacheDefinition xmlns=\"" + x15 + "\" name=\"NativeTimeline_Date\"/>");
    TTablesBook l(b);
    const TWorkbookGlobals& g = l.Globals();
    // The x14 extension names two slicer caches, and the one with the external target leaves no
    // entry, not even an empty one.
    ASSERT_EQ(g.SlicerCaches.size(), 1u);
    EXPECT_NE(g.SlicerCaches[0].find(u"Slicer_Region"), std::u16string::npos);
    ASSERT_EQ(g.SlicerCachesX15.size(), 1u);
    EXPECT_NE(g.SlicerCachesX15[0].find(u"Slicer_Kind"), std::u16string::npos);
    ASSERT_EQ(g.TimelineCaches.size(), 1u);
    EXPECT_NE(g.TimelineCaches[0].find(u"NativeTimeline_Date"), std::u16string::npos);
    // The workbook has no pivot caches at all, so slicer and timeline caches alone are enough for
    // this to be true.
    EXPECT_TRUE(g.HasPivotOrSlicerContent());
}

// --- Cell formats from table styles, through the workbook object ------------------------

namespace {

// A styles part with a red-filled cell format 1 and two differential
// formats of the workbook's own style "Mine": bold and a green fill.
const std::string StylesWithMine =
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
    "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/>"
    "</fill><fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFF0000\"/></patternFill></fill></fills>"
    "<borders count=\"1\"><border/></borders>"
    "<cellXfs count=\"2\"><xf/><xf fillId=\"2\" applyFill=\"1\"/></cellXfs>"
    "<dxfs count=\"2\"><dxf><font><b/></font></dxf><dxf><fill><patternFill><bgColor rgb=\"FF00FF00\"/>"
    "</patternFill></fill></dxf></dxfs>"
    "<tableStyles count=\"1\"><tableStyle name=\"Mine\" pivot=\"0\" count=\"2\">"
    "<tableStyleElement type=\"headerRow\" dxfId=\"0\"/><tableStyleElement type=\"wholeTable\" dxfId=\"1\"/>"
    "</tableStyle></tableStyles>";

// Builds a table with the two sales columns and a named style. The style name is passed on as
// written, which lets tests refer to a style in another case or to one that does not exist.
std::string StyledTablePart(const std::string& id, const std::string& name, const std::string& ref,
                            const std::string& style)
{
    return TablePart("id=\"" + id + "\" name=\"" + name + "\" displayName=\"" + name + "\" ref=\"" + ref + "\"",
                     SalesColumns + "<tableStyleInfo name=\"" + style + "\" showRowStripes=\"1\"/>");
}

} // namespace

TEST(XlsxTables, TheWorkbookObjectAnswersForTablesAndTheirCellFormats)
{
    // The first two tables spell their style names in lower case, so finding the formats later
    // also proves that styles are matched ignoring case.
    TTablesBook l(BookWithTables("", {StyledTablePart("1", "Own", "A1:B4", "mine"),
                                  StyledTablePart("2", "Preset", "D1:E4", "tablestylemedium9"),
                                  StyledTablePart("3", "Unknown", "G1:H4", "NoSuchStyle")},
                             StylesWithMine));
    // Calls without a sheet argument, such as GetSheetTableCount and GetSheetTable, work on the
    // active sheet, and the tables are on sheet 2.
    l.File.SetActiveSheetIndex(2);
    EXPECT_EQ(l.File.GetTableStyleCount(), 1);
    EXPECT_TRUE(l.File.HasTableStyle(u"MINE"));
    EXPECT_FALSE(l.File.HasTableStyle(u"TableStyleMedium9"));  // a preset, not the workbook's own
    std::shared_ptr<TCustomTableStyle> mine = l.File.GetTableStyle(u"mine");
    ASSERT_TRUE(mine);
    EXPECT_FALSE(mine->GetIsPivot());
    ASSERT_TRUE(mine->GetSection(TseHeaderRow));
    EXPECT_TRUE(mine->GetSection(TseHeaderRow)->Format.BoldGiven);
    EXPECT_TRUE(mine->GetSection(TseWholeTable)->Format.BackgroundGiven);
    EXPECT_FALSE(l.File.GetTableStyle(u"TableStyleMedium9"));
    EXPECT_EQ(l.File.GetTableStyleByIndex(1)->GetName(), u"Mine");
    // Style indexes count from one, so with one style the index 2 is already out of range and
    // throws.
    EXPECT_THROW(l.File.GetTableStyleByIndex(2), EZuraVezException);
    EXPECT_TRUE(l.File.HasTable(u"preset"));
    EXPECT_EQ(l.File.GetTableSheet(u"Preset"), 2);
    EXPECT_EQ(ZvErrOf([&] { l.File.GetTableSheet(u"Nothing"); }), 16);
    // An unknown name gives an empty result here, whereas GetTableSheet throws with 16, as it has
    // no sheet number to return.
    EXPECT_FALSE(l.File.GetTable(u"Nothing"));
    ASSERT_TRUE(l.File.GetTable(u"own"));
    EXPECT_EQ(l.File.GetTable(u"own")->Range, TXlsCellRange::Create(1, 1, 4, 2));
    EXPECT_EQ(l.File.GetSheetTableCount(), 3);
    EXPECT_EQ(l.File.GetSheetTable(3).Name, u"Unknown");
    EXPECT_THROW(l.File.GetSheetTable(4), EZuraVezException);
    // The arguments are sheet, row and column, counted from one. Column 5 is E, inside D1:E4;
    // column 3 is C, the gap between the first two tables, and gives an empty name.
    EXPECT_EQ(l.File.GetTableNameAt(2, 2, 5), u"Preset");
    EXPECT_EQ(l.File.GetTableNameAt(2, 2, 3), u"");
    EXPECT_FALSE(l.File.GetTableAt(2, 9, 1));
    EXPECT_EQ(l.File.GetPivotTableCount(), 0);

    // The workbook's own style, with the workbook's formats: the header is
    // bold over the whole table's green fill.
    const TZvFormat header = l.File.GetCellTableFormat(2, 1, 1);
    ASSERT_TRUE(header.IsSet());
    EXPECT_TRUE(header.Font.Style.Has(TFontStyle::Bold));
    // The differential format gives just a bgColor and no pattern type. It is returned as a solid
    // fill with that colour in the foreground, so callers can treat it like an ordinary cell fill.
    EXPECT_EQ(header.Fill.Pattern, TZvFillPattern::PatternSolid);
    EXPECT_EQ(header.Fill.FgColor, TExcelColor::FromArgb(0xFF00FF00));
    // The preset style: its own formats (TableStyleMedium9's header is bold on theme colour 4).
    const TZvFormat preset = l.File.GetCellTableFormat(2, 1, 4);
    ASSERT_TRUE(preset.IsSet());
    EXPECT_TRUE(preset.Font.Style.Has(TFontStyle::Bold));
    EXPECT_EQ(preset.Fill.FgColor, TExcelColor::FromTheme(4));
    EXPECT_TRUE(l.File.GetCellTableFormat(2, 1, 7).IsNone());   // a style nobody knows
    EXPECT_TRUE(l.File.GetCellTableFormat(2, 6, 1).IsNone());   // outside every table
    // A sheet that does not exist is an error, unlike a cell without a table or with an unknown
    // style, which gives an empty format.
    EXPECT_THROW(l.File.GetCellTableFormat(9, 1, 1), EZuraVezException);
}

TEST(XlsxTables, AWorkbookStyleNamedAsAPresetOneIsTheWorkbooksOwn)
{
    std::string styles = StylesWithMine;
    // Gives the workbook's style the name of a preset. The length 11 is that of the text being
    // replaced, quotes included.
    styles.replace(styles.find("name=\"Mine\""), 11, "name=\"TableStyleMedium9\"");
    TTablesBook l(BookWithTables("", {StyledTablePart("1", "Own", "A1:B4", "TableStyleMedium9")}, styles));
    // A2 is a data row, so the bold format of the style's header must not reach it; the green fill
    // of the whole table must.
    const TZvFormat data = l.File.GetCellTableFormat(2, 2, 1);
    ASSERT_TRUE(data.IsSet());
    EXPECT_EQ(data.Fill.FgColor, TExcelColor::FromArgb(0xFF00FF00));  // the workbook's green, not theme 4
    EXPECT_FALSE(data.Font.Style.Has(TFontStyle::Bold));
}

TEST(XlsxTables, TableStylesAreSetRenamedAndDeletedThroughTheWorkbookObject)
{
    TTablesBook l(BookWithTables("", {StyledTablePart("1", "Own", "A1:B4", "Mine")}, StylesWithMine));
    // The changes are made on a clone and reach the workbook through SetTableStyle.
    std::shared_ptr<TCustomTableStyle> copy = l.File.GetTableStyle(u"Mine")->Clone();
    copy->SetName(u"Second");
    copy->NewSection(TseTotalRow).Format.BoldGiven = true;
    l.File.SetTableStyle(*copy);
    ASSERT_EQ(l.File.GetTableStyleCount(), 2);
    // The style comes back from the workbook's records, so equality means that its formats
    // survived being stored and read again, including the new totals section.
    EXPECT_TRUE(l.File.GetTableStyle(u"second")->Equals(*copy));  // its formats found again
    copy->RemoveSection(TseTotalRow);
    copy->SetName(u"SECOND");
    // Setting a style under a name already present replaces it at its old index, so the count
    // stays at 2, and the section removed from the copy is gone there too.
    l.File.SetTableStyle(*copy);  // the same name ignoring case: replaced in place
    ASSERT_EQ(l.File.GetTableStyleCount(), 2);
    EXPECT_FALSE(l.File.GetTableStyleByIndex(2)->GetSection(TseTotalRow));

    // Turns the outcome into a number: the error code if the call throws, or -1 if it does not, so
    // a missing exception fails the comparison instead of passing unnoticed.
    auto code = [](auto&& f) {
        try {
            f();
        } catch (const EZuraVezCoreException& e) {
            return static_cast<int>(e.ErrorCode());
        }
        return -1;
    };
    // Each kind of refusal has its own code: 201 for a name in use ignoring case, 200 for an
    // unknown style, 199 for an empty new name and 155 for one of 256 characters. The failed calls
    // must leave Mine in place for the rename below.
    EXPECT_EQ(code([&] { l.File.RenameTableStyle(u"Mine", u"second"); }), 201);
    EXPECT_EQ(code([&] { l.File.RenameTableStyle(u"Nothing", u"Other"); }), 200);
    EXPECT_EQ(code([&] { l.File.RenameTableStyle(u"Mine", u""); }), 199);
    EXPECT_EQ(code([&] { l.File.RenameTableStyle(u"Mine", std::u16string(256, u'x')); }), 155);
    EXPECT_EQ(code([&] { l.File.DeleteTableStyle(u"Nothing"); }), 200);
    l.File.RenameTableStyle(u"mine", u"Renamed");
    EXPECT_TRUE(l.File.HasTableStyle(u"renamed"));
    EXPECT_FALSE(l.File.HasTableStyle(u"Mine"));
    l.File.DeleteTableStyle(u"RENAMED");
    // Deleting the first style moves the other up to index 1. Its name is in capitals because the
    // replacement above took over the new spelling too.
    EXPECT_EQ(l.File.GetTableStyleByIndex(1)->GetName(), u"SECOND");
    l.File.DeleteTableStyleByIndex(1);
    EXPECT_EQ(l.File.GetTableStyleCount(), 0);
    // The list is empty by now, so a style is put back to give ClearTableStyles something to
    // remove.
    l.File.SetTableStyle(*copy);
    l.File.ClearTableStyles();
    EXPECT_EQ(l.File.GetTableStyleCount(), 0);
}

// The sheet part's own query tables (external data ranges outside a table)
// are kept whole, in relationship order.
TEST(XlsxTables, QueryTablesOfTheSheetPartAreKeptWhole)
{
    TPackageBuilder b;
    b.Workbook("<sheetData/>");
    const std::string type = RelBase + "queryTable";
    // The relationships start at the worksheet part and not at a table part, which is what makes
    // these query tables the sheet's own.
    b.Rel("/xl/worksheets/sheet1.xml", {"rIdQ1", type, "../queryTables/queryTable1.xml"});
    b.Rel("/xl/worksheets/sheet1.xml", {"rIdQ2", type, "../queryTables/queryTable2.xml"});
    for (const char* n : {"1", "2"})
        b.Part(std::string("/xl/queryTables/queryTable") + n + ".xml",
               "<queryTable xmlns=\"" + MainNs + "\" name=\"Query" + n + "\" connectionId=\"" + n +
                   "\"><queryTableRefresh nextId=\"2\"/></queryTable>",
               "application/vnd.openxmlformats-officedocument.spreadsheetml.queryTable+xml");
    TTablesBook wb(b);
    const TMiscRecordList& tables = *wb.Sheet(0).XlsxQueryTables;
    ASSERT_EQ(tables.Count(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        const auto* t = dynamic_cast<const TXlsxQueryTableRecord*>(tables[i]);
        ASSERT_NE(t, nullptr);
        // The digit is formed by adding the index to the character 1, which works for up to nine
        // parts. Matching the part name by position also checks the order of the relationships.
        EXPECT_EQ(t->PartName, u"/xl/queryTables/queryTable" + std::u16string(1, char16_t(u'1' + i)) + u".xml");
        EXPECT_NE(t->Xml.find(u"Query" + std::u16string(1, char16_t(u'1' + i))), std::u16string::npos);
        // Finding the child element shows that the whole part was kept and not just its root.
        EXPECT_NE(t->Xml.find(u"queryTableRefresh"), std::u16string::npos);
    }
}

TEST(XlsxTables, ATableKeepsItsQueryTableOnlyWhenItsPartRelatesExactlyOne)
{
    const std::string type = RelBase + "queryTable";
    // One related query table is the normal case; with two there is no telling which belongs to
    // the table, so neither is kept.
    for (const int count : {1, 2}) {
        TPackageBuilder b = BookWithTables(
            "", {TablePart("id=\"1\" name=\"Q\" displayName=\"Q\" ref=\"A1:B3\" tableType=\"queryTable\"",
                           SalesColumns)});
        for (int i = 1; i <= count; ++i) {
            const std::string n = std::to_string(i);
            // Here the relationship starts at the table part, the helper's table1.xml, in contrast
            // to the query tables of a sheet.
            b.Rel("/xl/tables/table1.xml", {"rIdQ" + n, type, "../queryTables/queryTable" + n + ".xml"});
            b.Part("/xl/queryTables/queryTable" + n + ".xml",
                   "<queryTable xmlns=\"" + MainNs + "\" name=\"Query" + n + "\" connectionId=\"" + n + "\"/>",
                   "application/vnd.openxmlformats-officedocument.spreadsheetml.queryTable+xml");
        }
        TTablesBook l(b);
        const TXlsxTable& t = l.Sheet(1).XlsxTableList.GetItem(0);
        // With two relationships the text must be empty, so taking the first or the last of them
        // would be wrong as well.
        if (count == 1)
            EXPECT_NE(t.QueryTableXml.find(u"Query1"), std::u16string::npos);
        else
            EXPECT_TRUE(t.QueryTableXml.empty());
        // The table's columns and the sheet after the part still load.
        EXPECT_EQ(t.ColumnCount(), 2) << count;
    }
}
