// Cell formulas, defined names and external links of packages built in the
// test, read back through the workbook object.
#include <gtest/gtest.h>

#include "PackageFixture.h"
#include "ReportCollector.h"
#include "core/CellValue.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZvFormulaErrorValue.h"
#include "formulas/FormulaCells.h"
#include "formulas/FormulaRecord.h"
#include "formulas/FormulaSideRecords.h"
#include "model/CellList.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

using namespace zv;
using namespace zv::test;

namespace {

struct TFormulaSheet : TLoaded {
    using TLoaded::TLoaded;
    std::u16string Text(int32_t row, int32_t col)
    {
        const TCellValue v = Value(row, col);
        return v.IsFormula() ? v.AsFormula().Text() : u"(no formula)";
    }
    int32_t XF(int32_t row, int32_t col) { return File.GetCellXF(1, row + 1, col + 1); }
};

TPackageBuilder Sheet(const std::string& rows)
{
    return TPackageBuilder().Workbook("<sheetData>" + rows + "</sheetData>",
                                      "<cellXfs><xf/><xf/><xf/><xf/><xf/><xf/></cellXfs>");
}

// A workbook of two sheets with defined names and an external link part.
TPackageBuilder NamedBook(const std::string& names, const std::string& cells = "")
{
    TPackageBuilder b;
    b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                   "\"><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/>"
                                   "<sheet name=\"Two words\" sheetId=\"2\" r:id=\"rId2\"/></sheets>"
                                   "<externalReferences><externalReference r:id=\"rId9\"/></externalReferences>"
                                   "<definedNames>" + names + "</definedNames></workbook>");
    b.Rel("/xl/workbook.xml", {"rId1", RelBase + "worksheet", "worksheets/sheet1.xml"});
    b.Rel("/xl/workbook.xml", {"rId2", RelBase + "worksheet", "worksheets/sheet2.xml"});
    b.Rel("/xl/workbook.xml", {"rId9", RelBase + "externalLink", "externalLinks/externalLink1.xml"});
    b.Part("/xl/worksheets/sheet1.xml",
           "<worksheet xmlns=\"" + MainNs + "\"><sheetData>" + cells + "</sheetData></worksheet>");
    b.Part("/xl/worksheets/sheet2.xml", "<worksheet xmlns=\"" + MainNs + "\"><sheetData/></worksheet>");
    b.Part("/xl/externalLinks/externalLink1.xml",
           "<externalLink xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
               "\"><externalBook r:id=\"rId1\"><sheetNames><sheetName val=\"Sheet1\"/><sheetName val=\"Rates\"/>"
               "</sheetNames><definedNames><definedName name=\"Tax\" refersTo=\"=Sheet1!$A$1\"/></definedNames>"
               "<sheetDataSet><sheetData sheetId=\"0\"><row r=\"1\"><cell r=\"A1\"><v>5</v></cell></row>"
               "</sheetData></sheetDataSet></externalBook></externalLink>");
    b.Rel("/xl/externalLinks/externalLink1.xml",
          {"rId1", RelBase + "externalLinkPath", "file:///C:/My%20Data/Other.xlsx", true});
    return b;
}

} // namespace

TEST(XlsxCellFormulas, NormalFormulasGiveTheirTextAndCachedResult)
{
    TFormulaSheet l(Sheet("<row r=\"1\">"
                    "<c r=\"A1\"><f>SUM(B1:C1)*2</f><v>6</v></c>"
                    "<c r=\"B1\"><f>=1+2</f></c>"
                    "<c r=\"C1\" t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c>"
                    "<c r=\"D1\" t=\"b\"><f>TRUE()</f><v>1</v></c>"
                    "<c r=\"E1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>"
                    "<c r=\"F1\"><f>A1</f><v></v></c>"
                    "<c r=\"G1\"><f></f><v>7</v></c>"
                    "<c r=\"H1\" s=\"3\"><f ca=\"1\">_xlfn.CONCAT(\"x\",\"y\")</f><v>0</v></c>"
                    "<c r=\"I1\" t=\"d\"><f>DATE(2020,1,2)</f><v>2020-01-02T00:00:00</v></c>"
                    "</row>"));
    EXPECT_EQ(l.Text(0, 0), u"=SUM(B1:C1)*2");
    EXPECT_EQ(l.Value(0, 0).AsFormula().Result().AsNumber(), 6);
    EXPECT_EQ(l.Text(0, 1), u"=1+2");  // a leading "=" of the file is not doubled
    EXPECT_EQ(l.Value(0, 2).AsFormula().Result().AsString(), u"ab");
    EXPECT_TRUE(l.Value(0, 3).AsFormula().Result().AsBoolean());
    EXPECT_EQ(l.Value(0, 4).AsFormula().Result().AsError(), TZvFormulaErrorValue::ErrDiv0);
    EXPECT_EQ(l.Value(0, 5).AsFormula().Result().AsNumber(), 0);  // an empty v is the number 0
    // An f without text gives no formula: the cell keeps its value.
    EXPECT_EQ(l.Value(0, 6).AsNumber(), 7);
    EXPECT_EQ(l.Text(0, 7), u"=CONCAT(\"x\",\"y\")");
    EXPECT_EQ(l.XF(0, 7), 3);
    // A date result is its serial number, not a date.
    EXPECT_EQ(l.Value(0, 8).AsFormula().Result().AsNumber(), 43832);
    // No v: the result stays empty.
    EXPECT_TRUE(l.Value(0, 1).AsFormula().Result().IsEmpty());
}

TEST(XlsxCellFormulas, SharedFollowersGetTheFirstCellsFormulaMoved)
{
    TFormulaSheet l(Sheet("<row r=\"2\">"
                    "<c r=\"B2\"><f t=\"shared\" ref=\"B2:D3\" si=\"0\">A2+$A$1+A$1+Data!A2</f><v>1</v></c>"
                    "<c r=\"C2\"><f t=\"shared\" si=\"0\"/><v>2</v></c>"
                    // A follower's own text is not read.
                    "<c r=\"D2\"><f t=\"shared\" si=\"0\">ZZZ(</f><v>3</v></c></row>"
                    "<row r=\"3\"><c r=\"B3\"><f t=\"shared\" si=\"0\"/></c>"
                    "<c r=\"C3\"><f t=\"shared\" si=\"1\">B3*2</f></c>"
                    "<c r=\"D3\"><f t=\"shared\" si=\"1\"></f></c></row>"));
    EXPECT_EQ(l.Text(1, 1), u"=A2+$A$1+A$1+Data!A2");
    EXPECT_EQ(l.Text(1, 2), u"=B2+$A$1+B$1+Data!B2");
    EXPECT_EQ(l.Text(1, 3), u"=C2+$A$1+C$1+Data!C2");
    EXPECT_EQ(l.Value(1, 3).AsFormula().Result().AsNumber(), 3);
    EXPECT_EQ(l.Text(2, 1), u"=A3+$A$1+A$1+Data!A3");
    // A second shared formula of the sheet is its own.
    EXPECT_EQ(l.Text(2, 2), u"=B3*2");
    EXPECT_EQ(l.Text(2, 3), u"=C3*2");
}

TEST(XlsxCellFormulas, ArrayFormulasSpreadOverTheirRange)
{
    TFormulaSheet l(Sheet("<row r=\"1\">"
                    "<c r=\"A1\" s=\"2\"><f t=\"array\" ref=\"A1:B2\">{1,2;3,4}*1</f><v>1</v></c>"
                    "<c r=\"B1\" s=\"4\"><v>2</v></c></row>"
                    "<row r=\"2\"><c r=\"B2\"/></row>"));
    const TCellValue master = l.Value(0, 0);
    ASSERT_TRUE(master.IsFormula());
    EXPECT_EQ(master.AsFormula().Text(), u"{={1,2;3,4}*1}");
    // B1 keeps the array formula and takes its own value and format; A2
    // gets A1's format; the empty element at B2 replaces its follower.
    EXPECT_EQ(l.Text(0, 1), master.AsFormula().Text());
    EXPECT_EQ(l.Value(0, 1).AsFormula().Result().AsNumber(), 2);
    EXPECT_EQ(l.XF(0, 1), 4);
    EXPECT_EQ(l.Text(1, 0), master.AsFormula().Text());
    EXPECT_EQ(l.XF(1, 0), 2);
    EXPECT_FALSE(l.Value(1, 1).IsFormula());
}

TEST(XlsxCellFormulas, AnArrayWithoutTextIsAValueCell)
{
    // It once left its range set and failed the load with an internal error.
    TFormulaSheet l(Sheet("<row r=\"1\"><c r=\"A1\"><f t=\"array\" ref=\"A1:B1\"/><v>4</v></c><c r=\"B1\"><v>5</v></c></row>"));
    EXPECT_EQ(l.Value(0, 0).AsNumber(), 4);
    EXPECT_EQ(l.Value(0, 1).AsNumber(), 5);
}

TEST(XlsxCellFormulas, DataTablesPointToTheirFirstCell)
{
    TFormulaSheet l(Sheet("<row r=\"2\"><c r=\"B2\"><f t=\"dataTable\" ref=\"B2:C3\" dt2D=\"1\" dtr=\"1\" r1=\"A1\" "
                    "r2=\"A2\">ignored</f><v>10</v></c></row>"
                    "<row r=\"5\"><c r=\"B5\"><f t=\"dataTable\" ref=\"B5:B6\" ca=\"1\" bx=\"1\" del1=\"1\" r1=\"D4\" "
                    "r2=\"E4\"/></c></row>"));
    EXPECT_EQ(l.Text(1, 1), u"{=TABLE(A1,A2)}");
    EXPECT_EQ(l.Value(1, 1).AsFormula().Result().AsNumber(), 10);
    EXPECT_EQ(l.Text(2, 2), l.Text(1, 1));
    const TCellList& cells = *l.Sheet().Cells;
    const TDataTableInfo both = GetDataTableInfo(cells, 1, 1);
    EXPECT_EQ(both.Range, TXlsCellRange::Create(2, 2, 3, 3));
    EXPECT_EQ(both.RowInput, TCellAddress::Create(1, 1));
    EXPECT_EQ(both.ColInput, TCellAddress::Create(2, 1));

    // ca sets the option word and the table's flag, bx is kept; a deleted
    // input answers no cell whatever r1 says, and the follower takes both.
    for (const int32_t row : {4, 5}) {
        SCOPED_TRACE(row);
        const auto* f = dynamic_cast<const TFormulaRecord*>(cells.GetCell(row, 1).GetRecord());
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->Options, 0x0001);
        EXPECT_TRUE(f->GetAssignToName());
    }
    const auto* first = dynamic_cast<const TFormulaRecord*>(cells.GetCell(4, 1).GetRecord());
    ASSERT_TRUE(first->Table);
    EXPECT_EQ(first->Table->Flags, 0x01 | TTableRecord::FlagFirstDeleted);
    EXPECT_TRUE(first->Table->IsFirstInputDeleted());
    EXPECT_TRUE(GetDataTableInfo(cells, 4, 1).ColInput.IsNull());
}

TEST(XlsxCellFormulas, DamagedFormulasAreCodedErrors)
{
    // XlsErr codes, ZvErr codes as 1000 + code, 0 for any engine error, -1 when it loads.
    struct TCase {
        const char* Cell;
        int Code;
    };
    const TCase cases[] = {
        {"<c r=\"A1\"><f t=\"array\" ref=\"Sheet1!A1:B2\">1</f></c>", 4},
        {"<c r=\"A1\"><f t=\"array\" ref=\"A1:\">1</f></c>", 1026},
        {"<c r=\"A1\"><f t=\"dataTable\" ref=\"A1:B2\" r1=\"$$\"/></c>", 1026},
        // a cached shared-string result the table lacks is left empty and
        // reported, an unknown error kept as text and reported: the cell loads
        {"<c r=\"A1\" t=\"s\"><f>1</f><v>0</v></c>", -1},
        {"<c r=\"A1\" t=\"e\"><f>1</f><v>#BAD</v></c>", -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Cell);
        int code = -1;
        try {
            TFormulaSheet l(Sheet(std::string("<row r=\"1\">") + c.Cell + "</row>"));
        } catch (const EZuraVezXlsAdapterException& e) {
            code = c.Code == 0 ? 0 : static_cast<int>(e.ErrorCode());
        } catch (const EZuraVezCoreException& e) {
            code = c.Code == 0 ? 0 : 1000 + static_cast<int>(e.ErrorCode());
        } catch (const EZuraVezException&) {
            code = 0;
        }
        EXPECT_EQ(code, c.Code);
    }
}

TEST(XlsxCellFormulas, AFormulaThatDoesNotParseKeepsTheStoredResultAndIsReported)
{
    std::vector<TRecoveryInvalidFormulaTokens> reports;
    ZuraVezTrace::SetOnError([&](const TZuraVezErrorInfo& e) {
        if (const auto* r = dynamic_cast<const TRecoveryInvalidFormulaTokens*>(&e))
            reports.push_back(*r);
    });
    TFormulaSheet l(Sheet("<row r=\"1\"><c r=\"A1\"><f>SUM(</f><v>3</v></c><c r=\"B1\"><f>1+1</f><v>2</v></c></row>"
                    "<row r=\"2\"><c r=\"A2\"><f t=\"shared\" ref=\"A2:A3\" si=\"0\">NOSUCH(((</f><v>4</v></c></row>"
                    "<row r=\"3\"><c r=\"A3\"><f t=\"shared\" si=\"0\"/><v>5</v></c></row>"));
    ZuraVezTrace::SetOnError({});
    EXPECT_EQ(l.Value(0, 0).AsNumber(), 3);
    EXPECT_EQ(l.Text(0, 1), u"=1+1");
    // The shared formula's followers keep their own results too.
    EXPECT_EQ(l.Value(1, 0).AsNumber(), 4);
    EXPECT_EQ(l.Value(2, 0).AsNumber(), 5);
    ASSERT_EQ(reports.size(), 2u);
    for (const TRecoveryInvalidFormulaTokens& r : reports)
        EXPECT_EQ(r.Message, u"The file has an invalid formula.");
    EXPECT_EQ(reports[0].Cell, u"A1");
    EXPECT_EQ(reports[0].Formula, u"SUM(");
    EXPECT_EQ(reports[1].Cell, u"A2");
    EXPECT_EQ(reports[1].Formula, u"NOSUCH(((");
}

TEST(XlsxCellFormulas, AHugeArrayRefMakesNoMillionsOfCellsAndIsReported)
{
    std::vector<std::u16string> reports;
    ZuraVezTrace::SetOnError([&](const TZuraVezErrorInfo& e) { reports.push_back(e.Message); });
    TFormulaSheet l(Sheet("<row r=\"1\"><c r=\"A1\"><f t=\"array\" ref=\"A1:XFD1048576\">1</f><v>1</v></c></row>"));
    ZuraVezTrace::SetOnError({});
    EXPECT_TRUE(l.Value(0, 0).IsFormula());
    EXPECT_LE(l.File.Workbook().Sheets->GetSheet(0)->Cells->Count(), 1 << 18);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find(u"A1 spans XFD1048576"), std::u16string::npos) << Utf16ToUtf8(reports[0]);
}

TEST(XlsxCellFormulas, ALongStringConstantFailsTheLoadOnlyUnderItsErrorAction)
{
    const std::vector<uint8_t> bytes =
        Sheet("<row r=\"1\"><c r=\"A1\" t=\"str\"><f>\"" + std::string(256, 'x') + "\"</f><v>x</v></c></row>").Build();
    for (const uint32_t actions : {0x02u, 0u}) {
        TMemoryStream stream(bytes);
        TXlsFile file;
        file.ErrorActions = static_cast<uint8_t>(actions);
        const int code = ZvErrOf([&] { file.OpenStream(stream, 0); });
        EXPECT_EQ(code, actions ? 165 : -2) << actions;
    }
}

TEST(XlsxDefinedNames, NamesKeepScopeOptionsAndFormulas)
{
    TFormulaSheet l(NamedBook("<definedName name=\"Rate\">Data!$B$2</definedName>"
                        "<definedName name=\"Rate\" localSheetId=\"1\" hidden=\"1\">'Two words'!$C$1:$C$9</definedName>"
                        "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">Data!$A$1:$D$20</definedName>"
                        "<definedName name=\"Linked\" comment=\"from the other book\">[1]Rates!$A$1</definedName>"
                        "<definedName name=\"Calc\" xlm=\"1\" shortcutKey=\"K\" customMenu=\"Menu\" "
                        "description=\"Doubles\" help=\"calc.hlp\" statusBar=\"Working\">Rate*2</definedName>",
                        "<row r=\"1\"><c r=\"A1\"><f>Rate+Linked+[1]Sheet1!A1</f><v>1</v></c></row>"));
    ASSERT_EQ(l.File.GetNamedRangeCount(), 5);
    const TXlsFile::TNamedRangeText first = l.File.GetNamedRange(1);
    EXPECT_EQ(first.Name, u"Rate");
    EXPECT_EQ(first.SheetIndex, 0);
    EXPECT_EQ(first.Formula, u"Data!$B$2");
    const TXlsFile::TNamedRangeText local = l.File.GetNamedRange(2);
    EXPECT_EQ(local.SheetIndex, 2);
    EXPECT_EQ(local.Options & 1u, 1u);
    EXPECT_EQ(local.Formula, u"'Two words'!$C$1:$C$9");
    const TXlsFile::TNamedRangeText print = l.File.GetNamedRange(3);
    EXPECT_EQ(print.Name, u"Print_Area");
    EXPECT_EQ(print.Options & 0x20u, 0x20u);
    EXPECT_EQ(print.SheetIndex, 1);
    EXPECT_EQ(l.File.GetNamedRange(4).Comment, u"from the other book");
    EXPECT_EQ(l.File.GetNamedRange(4).Formula, u"'C:/My Data/[Other.xlsx]Rates'!$A$1");
    EXPECT_EQ(l.File.GetNamedRange(5).Formula, u"Rate*2");
    // A macro name's shortcut and its four texts; other names have none.
    const IWorkbookNames& names = l.File.GetNamesInterface();
    EXPECT_EQ(names.DefinedNameAt(4).Texts, (TNameExtraTexts{u"K", u"Menu", u"Doubles", u"calc.hlp", u"Working"}));
    EXPECT_EQ(names.DefinedNameAt(0).Texts, TNameExtraTexts{});
    // On sheet 1 the workbook's Rate is meant (the local one is sheet 2's).
    EXPECT_EQ(l.Text(0, 0), u"=Rate+Linked+'C:/My Data/[Other.xlsx]Sheet1'!A1");
}

TEST(XlsxDefinedNames, WordsThatNameNothingDoNotLoseTheFormula)
{
    // The parser adds a name for each unknown word, growing the list while
    // the name being read is stored in it; it once wrote to freed memory.
    std::string words;
    for (int i = 0; i < 40; ++i)
        words += (i ? "+Undefined" : "Undefined") + std::to_string(i);
    TFormulaSheet l(NamedBook("<definedName name=\"Total\">" + words + "</definedName>"
                        "<definedName name=\"Rate\">Data!$B$2</definedName>"));
    ASSERT_EQ(l.File.GetNamedRangeCount(), 2);
    EXPECT_EQ(l.File.GetNamedRange(1).Formula, Utf8ToUtf16(words));
    EXPECT_EQ(l.File.GetNamedRange(2).Formula, u"Data!$B$2");
}

TEST(XlsxDefinedNames, UnreadableNamesAreRepairedAndReported)
{
    std::vector<std::u16string> reports;
    ZuraVezTrace::SetOnError([&](const TZuraVezErrorInfo& e) { reports.push_back(e.Message); });
    TFormulaSheet l(NamedBook("<definedName name=\"Bad\">SUM(</definedName>"
                        "<definedName name=\"Far\" localSheetId=\"7\">Data!$A$1</definedName>"
                        "<definedName name=\"Good\">Data!$A$1</definedName>"
                        "<definedName name=\"Lost\">Missing!$A$1</definedName>",
                        "<row r=\"1\"><c r=\"A1\"><f>Missing!A1</f><v>1</v></c></row>"));
    ZuraVezTrace::SetOnError({});
    ASSERT_EQ(l.File.GetNamedRangeCount(), 4);
    EXPECT_EQ(l.File.GetNamedRange(1).Formula, u"#REF!");
    // A scope past the sheets is no sheet's: the name stands for #REF!.
    EXPECT_EQ(l.File.GetNamedRange(2).Formula, u"#REF!");
    EXPECT_EQ(l.File.GetNamedRange(2).SheetIndex, 0);
    EXPECT_EQ(l.File.GetNamedRange(3).Formula, u"Data!$A$1");
    // A name on a sheet the workbook lacks is repaired; a cell keeps the text.
    EXPECT_EQ(l.File.GetNamedRange(4).Formula, u"#REF!");
    EXPECT_EQ(l.Text(0, 0), u"=Missing!A1");
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0], u"Error in Worksheet name: \"Bad\". Token Id: 0x00");
    EXPECT_EQ(reports[2], u"Error in Worksheet name: \"Lost\". Token Id: 0x00");

    // Under error action 0x08 it fails the load with the parser's error.
    const std::vector<uint8_t> bytes = NamedBook("<definedName name=\"Lost\">Missing!$A$1</definedName>").Build();
    TMemoryStream stream(bytes);
    TXlsFile file;
    file.ErrorActions = 0x08;
    EXPECT_EQ(ZvErrOf([&] { file.OpenStream(stream, 0); }), 9);
}

// A name of a sheet the workbook lacks, repaired at workbook level, would
// hide a workbook name of its text: it is left out, with a report, before or
// after that name; without such a name it stays.
TEST(XlsxDefinedNames, ARepairedScopeDoesNotHideAWorkbookName)
{
    TReportCollector reports;
    TFormulaSheet l(NamedBook("<definedName name=\"Loc\" localSheetId=\"7\">Data!$A$1</definedName>"
                              "<definedName name=\"LOC\">Data!$B$1</definedName>"
                              "<definedName name=\"loc\" localSheetId=\"9\">Data!$A$1</definedName>"
                              "<definedName name=\"Far\" localSheetId=\"8\">Data!$A$1</definedName>"
                              "<definedName name=\"Far\" localSheetId=\"-5\">Data!$A$2</definedName>",
                              "<row r=\"1\"><c r=\"A1\"><f>Loc*2</f><v>42</v></c><c r=\"B1\"><v>21</v></c></row>"));
    ASSERT_EQ(l.File.GetNamedRangeCount(), 2);
    const int32_t loc = l.File.FindNamedRange(u"Loc", 0);
    ASSERT_GE(loc, 1);
    EXPECT_EQ(l.File.GetNamedRange(loc).Formula, u"Data!$B$1");
    EXPECT_EQ(l.File.EvaluateNamedRange(loc, 1).AsNumber(), 21);
    EXPECT_EQ(l.Text(0, 0), u"=LOC*2");
    // The first stray Far is repaired in place; the second is left out.
    const int32_t far = l.File.FindNamedRange(u"Far", 0);
    ASSERT_GE(far, 1);
    EXPECT_EQ(l.File.GetNamedRange(far).Formula, u"#REF!");
    EXPECT_EQ(reports.Count(ZuraVezError::XlsxInvalidName), 4);
}

TEST(XlsxExternalLinks, CachedCellsOfTheLinkedBookAreKept)
{
    TPackageBuilder b = NamedBook("");
    b.Part("/xl/externalLinks/externalLink1.xml",
           "<externalLink xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
               "\"><externalBook r:id=\"rId1\"><sheetNames><sheetName val=\"Sheet1\"/><sheetName val=\"Rates\"/>"
               "</sheetNames><sheetDataSet>"
               "<sheetData sheetId=\"0\"><row r=\"1\"><cell r=\"A1\"><v>5</v></cell>"
               "<cell r=\"$C$1\" t=\"str\"><v>text</v></cell><cell r=\"D1\" t=\"b\"><v>1</v></cell>"
               "<cell r=\"E1\" t=\"e\"><v>#N/A</v></cell>"
               // No value: nothing, though F1 counts for the cell without r
               // after it (G1). No number (H1): nothing.
               "<cell r=\"F1\"/><cell><v>1</v></cell><cell r=\"H1\"><v>many</v></cell></row>"
               // The row element gives the row, whatever r says; a shared
               // string keeps nothing.
               "<row r=\"3\"><cell r=\"B99\"><v>7</v></cell><cell t=\"s\"><v>0</v></cell>"
               "<cell r=\"D3\" t=\"inlineStr\"><v>x</v></cell><cell r=\"E3\" t=\"n\"><v>2</v></cell>"
               "<cell r=\"F3\" t=\"b\"><v>on</v></cell><cell r=\"G3\" t=\"b\"><v>yes</v></cell>"
               // No finite number in the invariant form; no known error.
               "<cell r=\"H3\"><v>nan</v></cell><cell r=\"I3\" t=\"n\"><v>inf</v></cell>"
               "<cell r=\"J3\"><v>-Infinity</v></cell><cell r=\"K3\"><v>1e999</v></cell>"
               "<cell r=\"L3\" t=\"e\"><v>#BOGUS</v></cell></row>"
               "</sheetData>"
               "<sheetData sheetId=\"1\"><row r=\"7\"><cell r=\"B7\"><v>-2.5</v></cell></row></sheetData>"
               // A sheet past the names the link gives is kept; one without
               // an id or past the set's last is not.
               "<sheetData sheetId=\"9\"><row r=\"1\"><cell r=\"A1\"><v>1</v></cell></row></sheetData>"
               "<sheetData><row r=\"1\"><cell r=\"A1\"><v>1</v></cell></row></sheetData>"
               "<sheetData sheetId=\"65531\"><row r=\"1\"><cell r=\"A1\"><v>1</v></cell></row></sheetData>"
               "</sheetDataSet></externalBook></externalLink>");
    TReportCollector reports;
    TFormulaSheet l(b);
    ASSERT_EQ(l.File.GetLinkCount(), 1);
    EXPECT_EQ(l.File.GetExternalCellValue(1, 1, 1, 1).AsNumber(), 5);
    EXPECT_EQ(l.File.GetExternalCellValue(1, 1, 1, 3).ToPlainString(), u"text");
    EXPECT_TRUE(l.File.GetExternalCellValue(1, 1, 1, 4).AsBoolean());
    EXPECT_EQ(l.File.GetExternalCellValue(1, 1, 1, 5).AsError(), TZvFormulaErrorValue::ErrNA);
    EXPECT_EQ(l.File.GetExternalCellValue(1, 1, 1, 7).AsNumber(), 1);
    EXPECT_EQ(l.File.GetExternalCellValue(1, 1, 3, 2).AsNumber(), 7);
    EXPECT_EQ(l.File.GetExternalCellValue(1, 1, 3, 5).AsNumber(), 2);
    // "on" is an XML boolean; a text that is none keeps nothing.
    EXPECT_TRUE(l.File.GetExternalCellValue(1, 1, 3, 6).AsBoolean());
    EXPECT_TRUE(l.File.GetExternalCellValue(1, 1, 3, 7).IsEmpty());
    for (int32_t col = 8; col <= 11; ++col)
        EXPECT_TRUE(l.File.GetExternalCellValue(1, 1, 3, col).IsEmpty()) << col;
    EXPECT_EQ(l.File.GetExternalCellValue(1, 1, 3, 12).AsError(), TZvFormulaErrorValue::ErrNA);
    // Each value dropped or changed is reported: many, yes, nan, inf,
    // -Infinity, 1e999, #BOGUS; so are the sheets left out.
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 9);
    EXPECT_TRUE(reports.Mentions(u"The sheet id \"65531\" of a cached sheet"));
    EXPECT_TRUE(reports.Mentions(u"\"#BOGUS\" of the external cell L3"));
    EXPECT_EQ(l.File.GetExternalCellValue(1, 2, 7, 2).AsNumber(), -2.5);
    const TExternalLinkView link = l.File.GetExternalLink(1);
    const TExternalCells& cells = link.Cells;
    EXPECT_EQ(cells.GetValue(9, 0, 0).AsNumber(), 1);
    EXPECT_EQ(cells.CellCount(), 11u);
    EXPECT_EQ(cells.Count(), 10);  // sheets 0 to 9
    EXPECT_TRUE(l.File.GetExternalCellValue(1, 2, 1, 1).IsEmpty());
    EXPECT_THROW(l.File.GetExternalCellValue(2, 1, 1, 1), EZuraVezException);
}

TEST(XlsxExternalLinks, LinksAreNumberedInTheirOrderFromOne)
{
    TPackageBuilder b = NamedBook("", "<row r=\"1\"><c r=\"A1\"><f>[2]S!A1+[1]Sheet1!A1</f><v>1</v></c></row>");
    b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                   "\"><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/>"
                                   "<sheet name=\"Two words\" sheetId=\"2\" r:id=\"rId2\"/></sheets>"
                                   "<externalReferences><externalReference r:id=\"rId9\"/>"
                                   "<externalReference r:id=\"rId10\"/></externalReferences></workbook>");
    b.Rel("/xl/workbook.xml", {"rId10", RelBase + "externalLink", "externalLinks/externalLink2.xml"});
    b.Part("/xl/externalLinks/externalLink2.xml",
           "<externalLink xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
               "\"><externalBook r:id=\"rId1\"><sheetNames><sheetName val=\"S\"/></sheetNames></externalBook>"
               "</externalLink>");
    b.Rel("/xl/externalLinks/externalLink2.xml", {"rId1", RelBase + "externalLinkPath", "file:///C:/B.xlsx", true});
    TFormulaSheet l(b);
    ASSERT_EQ(l.File.GetLinkCount(), 2);
    EXPECT_EQ(l.Text(0, 0), u"='C:/[B.xlsx]S'!A1+'C:/My Data/[Other.xlsx]Sheet1'!A1");
}

// A link number is a place in the file's list of links: one past it is a
// link the file does not have, read as a reference of no sheet (#REF!A1,
// its cached result kept), or
// the end of the load under error action 0x08. Listed links keep their
// numbers, in cells and in names.
TEST(XlsxExternalLinks, ALinkNumberPastTheListIsNoLink)
{
    TPackageBuilder none = Sheet("<row r=\"1\"><c r=\"A1\"><f>[5]Sheet1!A1+[5]Sheet1!B2:C3</f><v>1</v></c></row>");
    {
        TFormulaSheet l(none);
        EXPECT_EQ(l.File.GetLinkCount(), 0);
        EXPECT_EQ(l.Text(0, 0), u"=#REF!A1+#REF!B2:C3");
        EXPECT_EQ(TCellValue::FromSingleFormulaValue(l.Value(0, 0).AsFormula().Result()).AsNumber(), 1);
    }
    TPackageBuilder one = NamedBook("<definedName name=\"Near\">[1]Sheet1!$A$1</definedName>"
                                    "<definedName name=\"Far\">[2]Sheet1!$A$1</definedName>",
                                    "<row r=\"1\"><c r=\"A1\"><f>[1]Sheet1!A1+[2]Rates!A1</f><v>1</v></c></row>");
    {
        TFormulaSheet l(one);
        EXPECT_EQ(l.File.GetLinkCount(), 1);
        EXPECT_EQ(l.Text(0, 0), u"='C:/My Data/[Other.xlsx]Sheet1'!A1+#REF!A1");
        EXPECT_EQ(l.File.GetNamedRange(u"Near", 0).Formula, u"'C:/My Data/[Other.xlsx]Sheet1'!$A$1");
        EXPECT_EQ(l.File.GetNamedRange(u"Far", 0).Formula, u"#REF!$A$1");
    }
    for (TPackageBuilder* b : {&none, &one}) {
        const std::vector<uint8_t> bytes = b->Build();
        for (const uint8_t actions : {uint8_t{0x08}, uint8_t{0}}) {
            TMemoryStream stream(bytes);
            TXlsFile file;
            file.ErrorActions = actions;
            EXPECT_EQ(XlsErrOf([&] { file.OpenStream(stream, 0); }), actions ? 4 : -2) << int{actions};
        }
    }
}

// A cached cell, row or sheet whose place does not read costs only its
// values, reported; the link and its other cached cells stay.
TEST(XlsxExternalLinks, ACachedCellOrRowWhosePlaceDoesNotReadIsLeftOut)
{
    for (const std::string damaged : {"<cell r=\"12\"><v>1</v></cell>", "<cell r=\"XFE1\"><v>1</v></cell>",
                                      "</row><row r=\"abc\"><cell r=\"A2\"><v>1</v></cell>",
                                      "</row><row><cell r=\"A2\"><v>1</v></cell>",
                                      "</row><row r=\"1048577\"><cell r=\"A2\"><v>1</v></cell>",
                                      "</row></sheetData><sheetData sheetId=\"-1\"><row r=\"1\"><cell><v>1</v></cell>"}) {
        SCOPED_TRACE(damaged);
        TPackageBuilder b = NamedBook("");
        b.Part("/xl/externalLinks/externalLink1.xml",
               "<externalLink xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                   "\"><externalBook r:id=\"rId1\"><sheetDataSet><sheetData sheetId=\"0\"><row r=\"1\">"
                   "<cell r=\"C1\"><v>3</v></cell>" + damaged + "</row></sheetData><sheetData sheetId=\"1\"><row r=\"4\">"
                   "<cell r=\"D4\"><v>4</v></cell></row></sheetData></sheetDataSet></externalBook></externalLink>");
        TReportCollector reports;
        TFormulaSheet l(b);
        ASSERT_EQ(l.File.GetLinkCount(), 1);
        const TExternalCells& cells = l.File.GetExternalLink(1).Cells;
        EXPECT_EQ(cells.CellCount(), 2u);
        EXPECT_EQ(cells.GetValue(0, 0, 2).AsNumber(), 3);
        EXPECT_EQ(cells.GetValue(1, 3, 3).AsNumber(), 4);
        EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 1);
    }
}

TEST(XlsxExternalLinks, CachedDatesAreSerialNumbersOfTheWorkbooksDateSystem)
{
    for (const bool date1904 : {false, true}) {
        TPackageBuilder b = NamedBook("");
        if (date1904)
            b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                           "\"><workbookPr date1904=\"1\"/><sheets>"
                                           "<sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                                           "<externalReferences><externalReference r:id=\"rId9\"/>"
                                           "</externalReferences></workbook>");
        b.Part("/xl/externalLinks/externalLink1.xml",
               "<externalLink xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                   "\"><externalBook r:id=\"rId1\"><sheetNames><sheetName val=\"Sheet1\"/></sheetNames>"
                   "<sheetDataSet><sheetData sheetId=\"0\"><row r=\"1\">"
                   "<cell r=\"A1\" t=\"d\"><v>2020-01-01</v></cell>"
                   "<cell r=\"B1\" t=\"d\"><v>2020-01-01T18:00:00Z</v></cell>"
                   // Left out: no date.
                   "<cell r=\"C1\" t=\"d\"><v>soon</v></cell><cell r=\"D1\" t=\"d\"><v>43831</v></cell>"
                   "</row></sheetData></sheetDataSet></externalBook></externalLink>");
        TFormulaSheet l(b);
        const double offset = date1904 ? 1462 : 0;
        const TCellValue a1 = l.File.GetExternalCellValue(1, 1, 1, 1);
        ASSERT_TRUE(a1.IsNumber()) << date1904;
        EXPECT_EQ(a1.AsNumber(), 43831 - offset);
        EXPECT_EQ(l.File.GetExternalCellValue(1, 1, 1, 2).AsNumber(), 43831.75 - offset);
        EXPECT_EQ(l.File.GetExternalLink(1).Cells.CellCount(), 2u);
    }
}

TEST(XlsxExternalLinks, LinkPartsGiveTargetSheetsAndNames)
{
    TFormulaSheet l(NamedBook(""));
    ASSERT_EQ(l.File.GetLinkCount(), 1);
    const TExternalLinkView link = l.File.GetExternalLink(1);
    EXPECT_EQ(link.Target, u"C:/My Data/Other.xlsx");
    EXPECT_EQ(link.SheetNames, (std::vector<std::u16string>{u"Sheet1", u"Rates"}));
    EXPECT_EQ(link.Names, (std::vector<std::u16string>{u"Tax"}));
    EXPECT_EQ(l.File.GetLink(1), u"C:/My Data/Other.xlsx");
}

TEST(XlsxDefinedNames, AddedModifiedAndDeletedAtTheWorkbookObject)
{
    TFormulaSheet l(NamedBook("<definedName name=\"Rate\">Data!$B$2</definedName>"
                        "<definedName name=\"Calc\">Rate*2</definedName>",
                        "<row r=\"1\"><c r=\"A1\"><f>Rate+Calc+Unknown</f><v>1</v></c></row>"));
    TXlsFile& f = l.File;
    // The word that names nothing is no defined name.
    ASSERT_EQ(f.GetNamedRangeCount(), 2);
    TXlsFile::TNamedRangeText total;
    total.Name = u"Total";
    total.Formula = u"SUM(Data!$A$1:$A$9)";
    total.Comment = u"all of it";
    EXPECT_EQ(f.AddNamedRange(total), 3);
    EXPECT_EQ(f.GetNamedRange(3).Formula, u"SUM(Data!$A$1:$A$9)");
    EXPECT_EQ(f.GetNamedRange(3).Comment, u"all of it");
    TXlsFile::TNamedRangeText local;
    local.Name = u"total";
    local.SheetIndex = 2;
    local.Formula = u"'Two words'!$C$3";
    EXPECT_EQ(f.AddNamedRange(local), 4);
    // The same text and scope: replaced in its place.
    local.Formula = u"'Two words'!$D$4";
    EXPECT_EQ(f.AddNamedRange(local), 4);
    ASSERT_EQ(f.GetNamedRangeCount(), 4);
    EXPECT_EQ(f.GetNamedRange(4).Formula, u"'Two words'!$D$4");
    EXPECT_EQ(f.GetNamedRangeInScope(u"TOTAL", 0, 2).Formula, u"'Two words'!$D$4");
    TXlsFile::TNamedRangeText print;
    print.Name = u"Print_Area";
    print.SheetIndex = 1;
    print.Formula = u"Data!$A$1:$B$2";
    EXPECT_EQ(f.AddNamedRange(print), 5);
    EXPECT_EQ(f.GetNamedRange(5).Options & 0x20u, 0x20u);
    EXPECT_EQ(f.GetNamedRange(5).Name, u"Print_Area");

    // Formulas name a name by its place: a renamed name shows its new text.
    TXlsFile::TNamedRangeText calc = f.GetNamedRange(2);
    calc.Name = u"Doubled";
    f.ModifyNamedRange(2, calc);
    EXPECT_EQ(l.Text(0, 0), u"=Rate+Doubled+Unknown");
    calc.Name = u"Rate";
    try {
        f.ModifyNamedRange(2, calc);
        ADD_FAILURE() << "two names Rate";
    } catch (const EZuraVezXlsAdapterException& e) {
        EXPECT_EQ(e.Message(), u"The name \"Rate\" already exists in the file at index \"1\" and you are trying to "
                               u"define it again at index \"2\".");
    }
    calc.Name = u"A1";
    EXPECT_THROW(f.ModifyNamedRange(2, calc), EZuraVezXlsAdapterException);
    calc.Name = u"Fine";
    calc.SheetIndex = 3;
    EXPECT_THROW(f.AddNamedRange(calc), EZuraVezXlsAdapterException);
    calc.SheetIndex = 0;
    calc.Formula = u"SUM(";
    EXPECT_THROW(f.AddNamedRange(calc), EZuraVezException);
    EXPECT_EQ(f.GetNamedRangeCount(), 5);

    // A deleted name that formulas use keeps its place without definition;
    // the formulas keep its text.
    f.DeleteNamedRange(1);
    ASSERT_EQ(f.GetNamedRangeCount(), 5);
    EXPECT_EQ(f.GetNamedRange(1).Name, u"Rate");
    EXPECT_EQ(f.GetNamedRange(1).Formula, u"");
    EXPECT_EQ(f.FindNamedRange(u"Rate", 0), 1);
    EXPECT_EQ(l.Text(0, 0), u"=Rate+Doubled+Unknown");
    // An index outside the names: XlsErr 31.
    EXPECT_THROW(f.DeleteNamedRange(6), EZuraVezXlsAdapterException);
}
