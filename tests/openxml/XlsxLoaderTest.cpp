// Packages built in the test, loaded through the workbook object: the
// workbook part, styles, shared strings, sheet data and the sheet's views,
// columns, merged cells and hyperlinks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>

#include "PackageFixture.h"
#include "ReportCollector.h"
#include "containers/XmlException.h"
#include "core/CellValue.h"
#include "core/ExcelGradient.h"
#include "core/ZvFormulaErrorValue.h"
#include "drawingmodel/theme/Theme.h"
#include "model/CellList.h"
#include "model/ConditionalFormatDXF.h"
#include "model/DXFRecord.h"
#include "model/FileProps.h"
#include "model/MergedCellList.h"
#include "model/PageSetup.h"
#include "model/SST.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "model/XlsxPivots.h"
#include "model/XlsxTables.h"
#include "openxml/XlsxChartSpace.h"
#include "openxml/XlsxRecordLoader.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

using namespace zv;
using namespace zv::test;

namespace {

// A workbook object over the package.
struct TBook : TLoaded {
    using TLoaded::TLoaded;
    // 0-based.
    TCell Entry(int32_t row, int32_t col) const { return Sheet().Cells->GetCell(row, col); }
};

// Loads a package of one worksheet, with an optional style sheet and shared strings, and turns the
// outcome into the error code XlsErrOf reads from the exception. The tests below treat -2 as the
// code of a load that raised nothing, so a test that wants some failure compares against -2, and
// one that wants a certain failure names its number.
int LoadError(const std::string& sheetXml, const std::string& styles = "", const std::string& sst = "")
{
    // The book is built and destroyed inside the lambda, so nothing of it outlives the call. The
    // lambda may hold the parameters by reference because XlsErrOf runs it before LoadError
    // returns.
    return XlsErrOf([&] { TBook loaded(TPackageBuilder().Workbook(sheetXml, styles, sst)); });
}

// Holds six empty formats, indexes 0 to 5. BlanksKeepTheirFormat needs that number: s="5" names
// the last entry and s="9" lies past the list.
const std::string TwoXfs = "<cellXfs><xf/><xf/><xf/><xf/><xf/><xf/></cellXfs>";

// A sheet drawing of one chart frame whose c:chart carries the attributes.
std::string ChartFrameDrawing(const std::string& chartAttributes)
{
    // The chart namespace goes into the drawing twice, as the declaration of the c prefix and as
    // the uri of graphicData, so both come from one constant.
    const std::string cNs = "http://schemas.openxmlformats.org/drawingml/2006/chart";
    // The r prefix is declared on the root so that the attributes passed in may hold an r:id. An
    // empty argument gives a c:chart that names no chart part, which
    // APartOrAttributeCostsOnlyWhatItHolds uses as one of its cases.
    return "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" xmlns:c=\"" + cNs +
           "\" xmlns:r=\"" + RelNs + "\"><xdr:absoluteAnchor><xdr:pos x=\"0\" y=\"0\"/>"
           "<xdr:ext cx=\"952500\" cy=\"952500\"/><xdr:graphicFrame><xdr:nvGraphicFramePr>"
           "<xdr:cNvPr id=\"2\" name=\"Sales\"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr>"
           "<a:graphic><a:graphicData uri=\"" + cNs + "\"><c:chart " + chartAttributes +
           "/></a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/></xdr:absoluteAnchor></xdr:wsDr>";
}

} // namespace

// Mixes rows and cells with and without r to fix how a position is found. A row or cell without r
// goes one past the one before it, starting at the first. For a cell with r the column is taken
// from its letters, with dollar signs and lower case accepted, while the row number in it does not
// move the cell.
TEST(XlsxSheetData, RowsAndCellsWithAndWithoutReferences)
{
    // Traced through: the first row has no r and is row 1. The second is row 7, so its cells
    // marked $B$3 and c3 land in B7 and C7 and the unmarked one after them in D7. The last row has
    // no r and follows 7 as row 8, where its cell C5 lands in C8.
    TBook l(TPackageBuilder().Workbook(
        "<sheetData>"
        "<row><c><v>1</v></c><c><v>2</v></c></row>"
        "<row r=\"7\"><c r=\"$B$3\"><v>3</v></c><c r=\"c3\"><v>4</v></c><c><v>5</v></c></row>"
        "<row><c r=\"C5\"><v>6</v></c></row>"
        "</sheetData>"));
    // Value takes 0-based positions, so sheet row 1 is index 0 here, row 7 is index 6 and row 8 is
    // index 7.
    EXPECT_EQ(l.Value(0, 0).AsNumber(), 1);
    EXPECT_EQ(l.Value(0, 1).AsNumber(), 2);
    // The row comes from the row element, the column from r.
    EXPECT_EQ(l.Value(6, 1).AsNumber(), 3);
    // The reference was written c3 in lower case and still names the third column.
    EXPECT_EQ(l.Value(6, 2).AsNumber(), 4);
    // This cell has no r, so it takes the column after the C of the cell before it, which is index
    // 3.
    EXPECT_EQ(l.Value(6, 3).AsNumber(), 5);
    // The row element has no r. It counts on from row 7, not from the number of row elements read
    // so far, so its index is 7 and not 2.
    EXPECT_EQ(l.Value(7, 2).AsNumber(), 6);
}

// Puts every variant of a cell into one row, so the column index of a check is the position of the
// variant in the XML: A1 is column 0 and N1 is column 13. When a variant is added, append it at
// the end, or the indexes of the checks after it shift.
TEST(XlsxSheetData, EveryCellType)
{
    // B1 is the cell that needs the shared strings given as the third argument; its index 1 names
    // the second item. The second argument is empty, so no style texts are supplied and no cell
    // here names a format.
    TBook l(TPackageBuilder().Workbook(
        "<sheetData><row r=\"1\">"
        "<c r=\"A1\" t=\"n\"><v>1E3</v></c>"
        "<c r=\"B1\" t=\"s\"><v>1</v></c>"
        "<c r=\"C1\" t=\"str\"><v> kept </v></c>"
        "<c r=\"D1\" t=\"inlineStr\"><is><t>in</t><r><rPr><b/></rPr><t>line</t></r></is></c>"
        "<c r=\"E1\" t=\"b\"><v>true</v></c>"
        "<c r=\"F1\" t=\"e\"><v>#N/A</v></c>"
        "<c r=\"G1\" t=\"d\"><v>2020-01-01T00:00:00</v></c>"
        "<c r=\"H1\" t=\"d\"><v>12:00:00</v></c>"
        "<c r=\"I1\" t=\"inlineStr\"/>"
        "<c r=\"J1\" t=\"inlineStr\"><v>x</v></c>"
        "<c r=\"K1\" t=\"b\"><v>0</v></c>"
        "<c r=\"L1\"><f>A1*2</f><v>2000</v></c>"
        "<c r=\"M1\" t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c>"
        "<c r=\"N1\" t=\"e\"><v>#GETTING_DATA</v></c>"
        "</row></sheetData>",
        "", "<si><t>zero</t></si><si><t>one</t></si>"));
    // The number is read with its exponent: 1E3 is 1000.
    EXPECT_EQ(l.Value(0, 0).AsNumber(), 1000);
    EXPECT_EQ(l.Value(0, 1).ToStringValue(), u"one");
    // The blanks around the text survive although the v element carries no xml:space attribute.
    EXPECT_EQ(l.Value(0, 2).ToStringValue(), u" kept ");
    // The inline string is one plain piece, "in", and one bold piece, "line". They join to
    // "inline", and because the plain start needs no run of its own, the list holds one run,
    // beginning at character 2.
    const TCellValue inlineValue = l.Value(0, 3);
    EXPECT_EQ(inlineValue.ToStringValue(), u"inline");
    // The check of the count is an ASSERT because the next two lines index the first run, which
    // must not happen on an empty list.
    ASSERT_EQ(inlineValue.AsRichString().RunCount(), 1);
    EXPECT_EQ(inlineValue.AsRichString().Runs()[0].FirstChar, 2);
    EXPECT_TRUE(inlineValue.AsRichString().Runs()[0].Font.Style.Has(TFontStyle::Bold));
    EXPECT_TRUE(l.Value(0, 4).AsBoolean());
    EXPECT_EQ(l.Value(0, 5).AsError(), TZvFormulaErrorValue::ErrNA);
    // A date cell is stored as a serial number: 2020-01-01 is day 43831 of the 1900 date system.
    // The time of day in the next cell becomes a fraction, 12:00 being 0.5.
    EXPECT_EQ(l.Value(0, 6).AsNumber(), 43831);
    EXPECT_EQ(l.Value(0, 7).AsNumber(), 0.5);
    // An empty element is a blank whatever its type; inlineStr with
    // content but without is: an empty string, not a blank.
    EXPECT_EQ(l.Value(0, 8).Kind(), TCellValueKind::Empty);
    // J1 has a v element but no is element, so its "x" is not taken as the text. It differs from
    // I1, which has no content at all and stays blank.
    EXPECT_EQ(l.Value(0, 9).Kind(), TCellValueKind::StringValue);
    EXPECT_EQ(l.Value(0, 9).ToStringValue(), u"");
    // The two spellings of a truth value are covered by E1, which says true, and by this cell,
    // which says 0.
    EXPECT_FALSE(l.Value(0, 10).AsBoolean());
    // Formula cells hold their formula and the stored result.
    ASSERT_TRUE(l.Value(0, 11).IsFormula());
    // The result comes from the v element beside the formula: 2000 is what the file stores for
    // A1*2 with A1 at 1000.
    EXPECT_EQ(l.Value(0, 11).AsFormula().Result().AsNumber(), 2000);
    EXPECT_EQ(l.Value(0, 12).AsFormula().Result().AsString(), u"ab");
    // The error is compared by its number, since this cell checks the code that #GETTING_DATA is
    // stored under: 43.
    EXPECT_EQ(static_cast<int32_t>(l.Value(0, 13).AsError()), 43);
}

// A cell that carries a format but no value must stay in the cell list, or its format would be
// lost. Four ways of writing such a cell are tried: a self-closed element, an open and close pair,
// an empty v, and an empty cell with a string type.
TEST(XlsxSheetData, BlanksKeepTheirFormat)
{
    // Only column E has a value, and its s="9" is past the six formats of the list, so this cell
    // tests the fallback while columns A to D test the blanks.
    TBook l(TPackageBuilder().Workbook("<sheetData><row r=\"2\">"
                                         "<c r=\"A2\" s=\"5\"/><c r=\"B2\" s=\"5\"></c>"
                                         "<c r=\"C2\" s=\"5\"><v></v></c><c r=\"D2\" t=\"str\" s=\"5\"/>"
                                         "<c r=\"E2\" s=\"9\"><v>1</v></c>"
                                         "</row></sheetData>",
                                         TwoXfs));
    for (int32_t col = 0; col < 4; ++col) {
        const TCell cell = l.Entry(1, col);
        // The entry exists in the cell list, while the value read from it below is of kind Empty.
        // Both must hold: an entry without a value is what keeps the format.
        EXPECT_FALSE(cell.IsEmptyEntry()) << col;
        EXPECT_EQ(cell.GetXF(), 5) << col;
        EXPECT_EQ(l.Value(1, col).Kind(), TCellValueKind::Empty) << col;
    }
    // An XF past the list is the default one, not the XF whose index its
    // low 16 bits name.
    EXPECT_EQ(l.Entry(1, 4).GetXF(), 0);
}

// A value that is no value of its type costs only its cell: the cell keeps
// the text, a formula the text as its result, and the error event hears of
// it with the cell's place (more in XlsxDamagedInput).
TEST(XlsxSheetData, ValuesThatDoNotConvertAreKeptAsText)
{
    // One damaged cell per case. Row2 is inserted between the sound cells B2 and E2, and Row3
    // fills the third row, which only the shared formula case needs since its follower sits in C3.
    const struct {
        std::string Row2, Row3;
        // Counted from 0, so C2 is 1, 2 and the follower in C3 is 2, 2.
        int32_t Row, Col;  // of the damaged cell
        // The text of the v element after entities are resolved: the file's a&amp;b is expected as
        // a&b.
        const char16_t* Text;
        // A piece of the report and not the whole message, so wording around it may change. It
        // includes the cell's name, which proves that the report carries the right place.
        const char16_t* Report;
    } cases[] = {
        {"<c r=\"C2\" t=\"e\"><v>#n/a</v></c>", "", 1, 2, u"#n/a", u"The value \"#n/a\" of the cell C2 is no error value"},
        {"<c r=\"C2\" t=\"b\"><v>TRUE</v></c>", "", 1, 2, u"TRUE", u"\"TRUE\" of the cell C2 is no truth value"},
        {"<c r=\"C2\"><v>1,5</v></c>", "", 1, 2, u"1,5", u"\"1,5\" of the cell C2 is no number"},
        {"<c r=\"C2\" t=\"n\"><v>nan</v></c>", "", 1, 2, u"nan", u"\"nan\" of the cell C2 is no number"},
        {"<c r=\"C2\"><v>-Infinity</v></c>", "", 1, 2, u"-Infinity", u"of the cell C2 is no number"},
        {"<c r=\"C2\"><v>1e999</v></c>", "", 1, 2, u"1e999", u"of the cell C2 is no number"},
        {"<c r=\"C2\" t=\"d\"><v>soon</v></c>", "", 1, 2, u"soon", u"\"soon\" of the cell C2 is no date"},
        // Read the long way (an escape in the text).
        {"<c r=\"C2\" t=\"b\"><v>a&amp;b</v></c>", "", 1, 2, u"a&b", u"\"a&b\" of the cell C2 is no truth value"},
        // Formula results, also of a shared formula's follower and of a
        // cell inside an array.
        {"<c r=\"C2\" t=\"b\"><f>1=1</f><v>maybe</v></c>", "", 1, 2, u"maybe",
         u"The result \"maybe\" of the formula in C2 is no truth value"},
        {"<c r=\"C2\" t=\"e\"><f>1/0</f><v>#DIV/0</v></c>", "", 1, 2, u"#DIV/0", u"of the formula in C2 is no error value"},
        {"<c r=\"C2\"><f>1+1</f><v>two</v></c>", "", 1, 2, u"two", u"\"two\" of the formula in C2 is no number"},
        {"<c r=\"C2\"><f t=\"shared\" si=\"0\" ref=\"C2:C3\">B2*2</f><v>8</v></c>",
         "<c r=\"C3\"><f t=\"shared\" si=\"0\"/><v>x</v></c>", 2, 2, u"x", u"\"x\" of the formula in C3 is no number"},
        {"<c r=\"C2\"><f t=\"array\" ref=\"C2:D2\">{1,2}</f><v>1</v></c><c r=\"D2\"><v>2,0</v></c>", "", 1, 3,
         u"2,0", u"\"2,0\" of the formula in D2 is no number"},
    };
    // The same checks run for plain cells and for formulas. A formula cell must remain a formula
    // with the unread text as its result, while a plain cell turns into a string.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Row2 + c.Row3);
        // The collector is made before the book, since the reports come while the book's
        // constructor loads the package. It is made anew in each pass, so the count below belongs
        // to one case.
        TReportCollector reports;
        TBook l(TPackageBuilder().Workbook("<sheetData><row r=\"2\"><c r=\"B2\"><v>4</v></c>" + c.Row2 +
                                           "<c r=\"E2\"><v>5</v></c></row><row r=\"3\">" + c.Row3 +
                                           "</row></sheetData>"));
        // B2 and E2 stand on either side of the damaged cell. Reading both shows that the cells
        // before and after it are untouched.
        EXPECT_EQ(l.Value(1, 1).AsNumber(), 4);
        EXPECT_EQ(l.Value(1, 4).AsNumber(), 5);
        const TCellValue v = l.Value(c.Row, c.Col);
        if (v.IsFormula()) {
            EXPECT_EQ(v.AsFormula().Result().AsString(), c.Text);
        } else {
            EXPECT_EQ(v.Kind(), TCellValueKind::StringValue);
            EXPECT_EQ(v.ToStringValue(), c.Text);
        }
        // Exactly one report is wanted. For the shared formula and the array this also shows that
        // the leading cell, whose result is sound, reports nothing.
        EXPECT_EQ(reports.Reports.size(), 1u);
        EXPECT_TRUE(reports.Mentions(c.Report));
    }
    // An empty truth or error value is none, as an empty cell is blank.
    TReportCollector reports;
    // Both cells are formulas whose v is empty, once as a pair of tags and once self-closed. An
    // empty result is no damage, so the list of reports must stay empty.
    TBook l(TPackageBuilder().Workbook("<sheetData><row r=\"1\"><c r=\"A1\" t=\"e\"><f>1/0</f><v></v></c>"
                                       "<c r=\"B1\" t=\"b\"><f>1=1</f><v/></c></row></sheetData>"));
    EXPECT_TRUE(l.Value(0, 0).IsFormula());
    EXPECT_TRUE(l.Value(0, 1).IsFormula());
    EXPECT_TRUE(reports.Reports.empty());
}

// Rows and cells whose place does not read, or lies outside the sheet, take
// the place after the previous one, or are left out when none is left; each
// is reported (more in XlsxDamagedInput).
TEST(XlsxSheetData, RowsAndColumnsOutsideTheSheet)
{
    // Each case holds one cell with the value 2 whose own place, or whose row's place, cannot be
    // used, and names where it must land, counted from 0.
    const struct {
        const char* SheetData;
        int32_t Row, Col;  // where the value 2 lands
    } placed[] = {
        {"<row r=\"0\"><c><v>2</v></c></row>", 0, 0},
        {"<row r=\"5\"/><row r=\"1048577\"><c><v>2</v></c></row>", 5, 0},
        {"<row r=\"1\"><c r=\"B1\"><v>1</v></c><c r=\"1A\"><v>2</v></c></row>", 0, 2},
    };
    // Traced: row 0 has no row before it and becomes the first. Row 1048577 follows row 5 and
    // becomes row 6, index 5. The cell 1A follows B1 and becomes C1, column index 2.
    for (const auto& c : placed) {
        SCOPED_TRACE(c.SheetData);
        TReportCollector reports;
        TBook l(TPackageBuilder().Workbook(std::string("<sheetData>") + c.SheetData + "</sheetData>"));
        EXPECT_EQ(reports.Reports.size(), 1u);
        EXPECT_EQ(l.Value(c.Row, c.Col).AsNumber(), 2);
    }
    // Both inputs fill the last place first and then ask for the next one: a row after row
    // 1048576, and a cell after column XFD, the last of 16384 columns. There is nowhere to move
    // the value 2, so it is dropped.
    for (const char* leftOut : {"<row r=\"1048576\"><c><v>1</v></c></row><row><c><v>2</v></c></row>",
                                "<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c><c><v>2</v></c></row>"}) {
        SCOPED_TRACE(leftOut);
        TReportCollector reports;
        TBook l(TPackageBuilder().Workbook(std::string("<sheetData>") + leftOut + "</sheetData>"));
        EXPECT_EQ(reports.Reports.size(), 1u);
        // One cell in the last row shows that the value 2 was neither added beside the 1 nor put
        // over it as a second entry. The row count on the next line shows that no row was added
        // past the end.
        EXPECT_EQ(l.File.ColCountInRow(1048576), 1);
        EXPECT_EQ(l.File.GetSheetRowCount(1), 1048576);
    }
    // An unclosed cell.
    EXPECT_NE(LoadError("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v>"), -2);
}

// Two row elements with the same number fill one row. The cells of both are kept, while the height
// stays the one the first element gave. The unknown child inside the first row does not stop the
// reading of what follows.
TEST(XlsxSheetData, ARepeatedRowAddsToTheFirst)
{
    TBook l(TPackageBuilder().Workbook("<sheetData><row r=\"3\" ht=\"30\" customHeight=\"1\"><c r=\"A3\"><v>1</v></c>"
                                         "<extra/></row>"
                                         "<row r=\"3\" ht=\"45\" customHeight=\"1\"><c r=\"B3\"><v>2</v></c></row>"
                                         "</sheetData>"));
    EXPECT_EQ(l.Value(2, 0).AsNumber(), 1);
    EXPECT_EQ(l.Value(2, 1).AsNumber(), 2);
    // Heights are held in twentieths of a point: 30 points are 600. If the second element's 45
    // points had won, this would read 900.
    EXPECT_EQ(l.Sheet().GetRowHeight(2, false), 600);
}

// Writes the workbook part by hand to cover what it decides for the sheets: their order and ids,
// the hidden state, the active tab and the date system. The kind of a sheet comes from the root
// element of its part, so every sheet part here has a different root.
TEST(XlsxWorkbookPart, SheetsKindsAndIds)
{
    TPackageBuilder b;
    // The five sheets are indexes 0 to 4 in the order written. Their sheetId values start at 3 and
    // leave gaps, so that an id could not be mistaken for a position. Sheet B has a blank r:id and
    // no relationship, and is also the hidden one.
    b.Part("/xl/workbook.xml",
           "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs + "\"><workbookPr date1904=\"1\"/>"
           "<bookViews><workbookView activeTab=\"2\"/></bookViews><sheets>"
           "<sheet name=\"A\" sheetId=\"3\" r:id=\"rId1\"/><sheet name=\"B\" sheetId=\"7\" r:id=\" \" state=\"hidden\"/>"
           "<sheet name=\"M\" sheetId=\"8\" r:id=\"rId2\"/><sheet name=\"U\" sheetId=\"9\" r:id=\"rId3\"/>"
           "<sheet name=\"X\" sheetId=\"10\" r:id=\"rId4\"/>"
           "</sheets><definedNames><definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">A!$A$1:$B$2"
           "</definedName></definedNames></workbook>")
        .Rel("/xl/workbook.xml", {"rId1", RelBase + "worksheet", "s1.xml"})
        .Rel("/xl/workbook.xml", {"rId2", RelBase + "worksheet", "s2.xml"})
        .Rel("/xl/workbook.xml", {"rId3", RelBase + "worksheet", "s3.xml"})
        .Rel("/xl/workbook.xml", {"rId4", RelBase + "worksheet", "s4.xml"})
        .Part("/xl/s1.xml", "<worksheet xmlns=\"" + MainNs + "\"><sheetData><row><c><v>1</v></c></row></sheetData>"
                            "<futureElement a=\"1\"/></worksheet>")
        .Part("/xl/s2.xml", "<xm:macrosheet xmlns:xm=\"urn:any\"/>")
        .Part("/xl/s3.xml", "<other xmlns=\"urn:unknown\"><x/></other>")
        .Part("/xl/s4.xml", "<any xmlns=\"http://schemas.microsoft.com/office/excel/2006/main\"/>");
    TBook l(b);
    const TWorkbook& book = l.File.Workbook();
    // An ASSERT, because the checks below index sheets up to 4 and would run past a shorter list.
    ASSERT_EQ(book.Sheets->Count(), 5);
    // The ids are the file's own numbers in sheet order and are not renumbered to 1 to 5. The
    // highest of them, 10, is tracked as well.
    EXPECT_EQ(book.Globals->BoundSheets.SheetIds(), (std::vector<uint32_t>{3, 7, 8, 9, 10}));
    EXPECT_EQ(book.Globals->BoundSheets.HighestSheetId(), 10u);
    // Index 1 is sheet B with state="hidden", for which the stored value is 0.
    EXPECT_EQ(book.Globals->GetSheetVisible(1), 0);
    EXPECT_EQ(book.SheetKind(0), SheetKindWorksheet);
    // The root is called macrosheet in a namespace nobody knows, urn:any. The kind follows from
    // the local name here, while for index 4 it follows from the namespace although the root is
    // called any.
    EXPECT_EQ(book.SheetKind(2), SheetKindMacroSheet);
    // A root of no known kind is kept whole in a sheet of its own kind.
    EXPECT_EQ(book.SheetKind(3), SheetKindUnsupported);
    // Any root in the macro namespace is a macro sheet.
    EXPECT_EQ(book.SheetKind(4), SheetKindMacroSheet);
    EXPECT_TRUE(book.Globals->Date1904);
    // activeTab counts from 0, so 2 is the third sheet, M.
    EXPECT_EQ(book.ActiveSheet(), 2);
    // The blank relationship Id is an empty worksheet in its place.
    EXPECT_EQ(book.Sheets->GetSheet(1)->Cells->ColCount(), 0);
    // An element the reader does not know is kept with its sheet.
    ASSERT_GT(book.Sheets->GetSheet(0)->OtherRecords->Count(), 0);
    // Sheet 3 is the one whose root is unknown. Its content must be found in the sheet's other
    // records, since no other list holds it.
    ASSERT_GT(book.Sheets->GetSheet(3)->OtherRecords->Count(), 0);
}

// Unknown children of workbook are read over and dropped: the engine writes
// no workbooks, so a kept copy would have no reader. What follows them loads.
TEST(XlsxWorkbookPart, UnknownChildrenAreDropped)
{
    // Loads a workbook with the given elements placed in front of the sheets element and returns
    // how many other records its globals hold. The sheet count is checked inside, so a reader that
    // stopped at an unknown element would fail there.
    const auto globalsRecords = [](const std::string& before) {
        TPackageBuilder b;
        b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs + "\">" + before +
                                       "<sheets><sheet name=\"A\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                                       "<definedNames><definedName name=\"x\">A!$A$1</definedName></definedNames>"
                                       "</workbook>")
            .Rel("/xl/workbook.xml", {"rId1", RelBase + "worksheet", "s1.xml"})
            .Part("/xl/s1.xml", "<worksheet xmlns=\"" + MainNs + "\"/>");
        TBook l(b);
        EXPECT_EQ(l.File.Workbook().Sheets->Count(), 1);
        return l.File.Workbook().Globals->OtherRecords.Count();
    };
    // The count is compared with that of the same workbook without the extra elements and not with
    // zero. The test then stays right if the loader puts records of its own into that list.
    EXPECT_EQ(globalsRecords("<fileRecoveryPr repairLoad=\"1\"/><futureThing><x>1</x></futureThing>"
                             "<smartTagPr/>"),
              globalsRecords(""));
}

// A sheet filter defines the hidden filter database name of its sheet
// unless the sheet has one: a name of another sheet, a global one or one of
// a scope past the sheets does not count.
TEST(XlsxWorkbookPart, FiltersDefineTheirNameOnlyOnSheetsWithoutOne)
{
    // Four sheets all use the same part, s.xml, which has an autofilter on A1:B5. Any difference
    // between the sheets in the result can therefore come only from the defined names of the
    // workbook.
    TPackageBuilder b;
    std::string sheets;
    // Sheet names, sheet ids and relationship ids all run from 1 to 4, while localSheetId, used
    // below, counts from 0.
    for (int i = 1; i <= 4; ++i) {
        const std::string k = std::to_string(i);
        sheets += "<sheet name=\"S" + k + "\" sheetId=\"" + k + "\" r:id=\"rId" + k + "\"/>";
        b.Rel("/xl/workbook.xml", {"rId" + k, RelBase + "worksheet", "s.xml"});
    }
    // The scope text must end in a blank, since hidden follows it directly in the tag. An empty
    // scope makes the name a global one.
    const auto name = [](const std::string& scope, const std::string& formula) {
        return "<definedName name=\"_xlnm._FilterDatabase\" " + scope + "hidden=\"1\">" + formula + "</definedName>";
    };
    // Three filter names are given. localSheetId 1 is the second sheet, S2, and covers rows 1 to
    // 9, so it can be told from the filter's own 1 to 5. The second is global and the third has
    // scope 9, past the four sheets; both refer to S1 but must not count as its name.
    b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs + "\"><sheets>" + sheets +
                                   "</sheets><definedNames>" + name("localSheetId=\"1\" ", "S2!$A$1:$B$9") +
                                   name("", "S1!$A$1") + name("localSheetId=\"9\" ", "S1!$A$2") +
                                   "</definedNames></workbook>")
        .Part("/xl/s.xml", "<worksheet xmlns=\"" + MainNs + "\"><sheetData/><autoFilter ref=\"A1:B5\"/></worksheet>");
    TBook l(b);
    std::vector<std::string> filterNames;
    // Named ranges are numbered from 1, hence the inclusive upper bound.
    for (int32_t i = 1; i <= l.File.GetNamedRangeCount(); ++i) {
        const TXlsFile::TNamedRangeText n = l.File.GetNamedRange(i);
        // Only names bound to a sheet are collected: a global one has no sheet index above 0. The
        // name is compared without the _xlnm. prefix that the file writes.
        if (n.Name == u"_FilterDatabase" && n.SheetIndex > 0)
            filterNames.push_back(std::to_string(n.SheetIndex) + " " + Utf16ToUtf8(n.Formula));
    }
    // The order in which file names and added names are listed is not under test, so the texts are
    // sorted. Each begins with its sheet number, which puts them in sheet order: S2 keeps its own
    // range to row 9, and the other three get the filter's range to row 5.
    std::sort(filterNames.begin(), filterNames.end());
    // (Sheet names that read as cells are quoted.)
    EXPECT_EQ(filterNames, (std::vector<std::string>{"1 'S1'!$A$1:$B$5", "2 'S2'!$A$1:$B$9", "3 'S3'!$A$1:$B$5",
                                                     "4 'S4'!$A$1:$B$5"}));
}

// A part cut short is a damaged file: XlsErr 4, whichever part it is.
TEST(XlsxSheet, APartThatEndsInsideItsRootFailsTheLoad)
{
    // Each text leaves the worksheet element open, at a different depth: after an element read in
    // full, after one that is unknown, inside the views, and inside the rows.
    for (const char* children : {"<dimension ref=\"A1\"/>", "<sheetData/>", "<futureElement a=\"1\"/>",
                                 "<sheetViews><sheetView/>", "<sheetData><row r=\"1\"><c r=\"A1\"><v>5</v></c>"}) {
        SCOPED_TRACE(children);
        TPackageBuilder b;
        b.Workbook("");
        // Workbook has already made a complete package. Giving the part again under the same name
        // puts the cut text in place of the sound sheet and leaves the rest of the package as it
        // was.
        b.Part("/xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + MainNs + "\">" + std::string(children));
        EXPECT_EQ(XlsErrOf([&] { TBook l(b); }), 4);
    }
    TPackageBuilder styles;
    // The style sheet is first given whole, so that the package is complete, and its text is then
    // replaced by the cut one. The shared strings below are handled the same way.
    styles.Workbook("<sheetData/>", "<cellXfs><xf/></cellXfs>");
    styles.Part("/xl/styles.xml", "<styleSheet xmlns=\"" + MainNs + "\"><cellXfs><xf/>");
    EXPECT_EQ(XlsErrOf([&] { TBook l(styles); }), 4);
    TPackageBuilder strings;
    strings.Workbook("<sheetData/>", "", "<si><t>a</t></si>");
    strings.Part("/xl/sharedStrings.xml", "<sst xmlns=\"" + MainNs + "\"><si><t>a</t>");
    EXPECT_EQ(XlsErrOf([&] { TBook l(strings); }), 4);
}

// Cut inside a tag, a name, a value or a text, a part fails the load as one
// cut between tags does; an end tag that closes another element than the
// one open is the XML error of a malformed part.
TEST(XlsxSheet, APartCutAnywhereIsXlsErr4AndAMismatchedEndTagIsMalformed)
{
    // The head is sound XML up to an open row, so in every case the cut lies within the cell
    // markup added to it.
    const std::string sheetHead = "<worksheet xmlns=\"" + MainNs + "\"><sheetData><row r=\"1\">";
    // The cuts end inside an attribute value, an attribute name, a text, an end tag, an entity, an
    // end tag's name, and right after an opening bracket. All must give error 4, so running out of
    // input is told apart from markup that is wrong.
    for (const std::string cut : {"<c r=\"A1", "<c r=\"A1\" t", "<c r=\"A1\"><v>5", "<c r=\"A1\"><v>5</v", "<c r=\"A1\">"
                                  "<v>&am", "<c r=\"A1\"></c", "<"}) {
        SCOPED_TRACE(cut);
        TPackageBuilder b;
        b.Workbook("");
        b.Part("/xl/worksheets/sheet1.xml", sheetHead + cut);
        EXPECT_EQ(XlsErrOf([&] { TBook l(b); }), 4);
    }
    // One cut in an attribute value deep in the part and one in the name of the very root, where
    // no element has been opened yet.
    for (const std::string& styles : {"<styleSheet xmlns=\"" + MainNs + "\"><cellXfs><xf numFmtId=\"1", std::string("<sty")}) {
        TPackageBuilder b;
        b.Workbook("<sheetData/>", "<cellXfs><xf/></cellXfs>");
        b.Part("/xl/styles.xml", styles);
        EXPECT_EQ(XlsErrOf([&] { TBook l(b); }), 4);
    }
    TPackageBuilder strings;
    strings.Workbook("<sheetData/>", "", "<si><t>a</t></si>");
    // The first item is complete and the cut comes in the name of an attribute of the second, so
    // items already read do not turn the damage into a shorter list.
    strings.Part("/xl/sharedStrings.xml", "<sst xmlns=\"" + MainNs + "\"><si><t>a</t></si><si><r><t xml:sp");
    EXPECT_EQ(XlsErrOf([&] { TBook l(strings); }), 4);

    // Three ways for an end tag not to fit: a name that was never opened, two elements closed in
    // the wrong order, and a second end tag for an element already closed. Nothing is cut short
    // here, so the error must be the XML one and not number 4.
    for (const std::string data : {"<sheetData><row r=\"1\"><c r=\"A1\"><v>5</w></c></row></sheetData>",
                                   "<sheetData><row r=\"1\"><c r=\"A1\"><v>5</v></row></c></sheetData>",
                                   "<sheetData/></sheetData>"}) {
        SCOPED_TRACE(data);
        try {
            TBook l(data);
            // Reached only when the load raised nothing, which would otherwise let the test pass
            // without a check.
            ADD_FAILURE() << "loaded";
        } catch (const EZuraVezXmlException& e) {
            EXPECT_EQ(e.ErrorCode(), XmlErr::InvalidXmlFile);
        }
    }
}

TEST(XlsxWorkbookPart, TheMainPartsContentTypeGivesMacroAndTemplateFlags)
{
    // The common start of the two types without macros. The macro types have a different prefix
    // and are written out in full.
    const std::string base = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
    // The four combinations of macros and template. The file format records only whether macros
    // are possible; being a template is a separate flag and does not change the format.
    const struct {
        std::string Type;
        int32_t Format;
        bool Template;
    } cases[] = {
        {base + "sheet.main+xml", FileFormatXlsx, false},
        {base + "template.main+xml", FileFormatXlsx, true},
        {"application/vnd.ms-excel.sheet.macroEnabled.main+xml", FileFormatXlsm, false},
        {"application/vnd.ms-excel.template.macroEnabled.main+xml", FileFormatXlsm, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        TPackageBuilder b;
        b.Workbook("");
        // The workbook part is given again with the case's type as its last argument. The XML
        // stays the same in all four cases, so the results can depend on the content type alone.
        b.Part("/xl/workbook.xml",
               "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                   "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>",
               c.Type);
        TBook l(b);
        EXPECT_EQ(l.File.GetKeptFileFormat(), c.Format);
        EXPECT_EQ(l.File.GetIsTemplate(), c.Template);
    }
}

// Follows relationships from three places: the package root, the workbook part, and parts reached
// through these. What each leads to must end up in the field meant for it, and the list of other
// parts must stay empty, so that no part is held twice.
TEST(XlsxPackageParts, CustomDataRibbonAndTaskPanesAreKept)
{
    const std::string ms = "http://schemas.microsoft.com/office/";
    TPackageBuilder b;
    b.Workbook("");
    // The workbook is typed as macro-enabled but no VBA project is added. The last checks need
    // this pair: the format says Xlsm while the book has no macros.
    b.Part("/xl/workbook.xml",
           "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
               "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>",
           "application/vnd.ms-excel.sheet.macroEnabled.main+xml");
    // An empty source name stands for the package itself. The tests here that add a relationship
    // to the package also list the one to the workbook part beside it. Targets are written
    // relative to the source, so itemProps1.xml reaches item1.bin by its bare name.
    b.Rel("", {"rId1", RelBase + "officeDocument", "xl/workbook.xml"})
        .Rel("", {"rId2", ms + "2006/relationships/ui/userCustomization", "userCustomization/customUI.xml"})
        .Rel("", {"rId3", ms + "2011/relationships/webextensiontaskpanes", "xl/webextensions/taskpanes.xml"})
        .Part("/userCustomization/customUI.xml", "<customUI/>")
        .Part("/xl/webextensions/taskpanes.xml", "<taskpanes/>")
        .Rel("/xl/webextensions/taskpanes.xml", {"rId1", ms + "2011/relationships/webextension", "webextension1.xml"})
        .Part("/xl/webextensions/webextension1.xml", "<webextension/>")
        .Rel("/xl/workbook.xml", {"rId7", ms + "2007/relationships/customDataProps", "customData/itemProps1.xml"})
        .Part("/xl/customData/itemProps1.xml", "<props/>")
        .Rel("/xl/customData/itemProps1.xml", {"rId1", ms + "2007/relationships/customData", "item1.bin"})
        .Part("/xl/customData/item1.bin", "abc");
    TBook l(b);
    const TWorkbookGlobals& g = l.Globals();
    const TPackageExtras& extras = g.Package;
    // Only the props part counts as an entry of this list. Its data part item1.bin hangs below it
    // in Properties and is not a second entry.
    ASSERT_EQ(extras.CustomDataProps.size(), 1u);
    const TCustomDataStorage& item = extras.CustomDataProps[0];
    EXPECT_EQ(item.PartName, u"/xl/customData/itemProps1.xml");
    // The bytes are compared with the part's text exactly, which shows that the part is kept as it
    // is and not parsed and written again.
    EXPECT_EQ(std::string(item.Bytes.begin(), item.Bytes.end()), "<props/>");
    ASSERT_EQ(item.Properties.size(), 1u);
    EXPECT_EQ(item.Properties[0].PartName, u"/xl/customData/item1.bin");
    EXPECT_EQ(std::string(item.Properties[0].Bytes.begin(), item.Properties[0].Bytes.end()), "abc");
    // The data part was added without a type, and its .bin extension gives it the general binary
    // one.
    EXPECT_EQ(item.Properties[0].ContentType, u"application/octet-stream");
    EXPECT_EQ(std::string(g.UserCustomization.begin(), g.UserCustomization.end()), "<customUI/>");
    // The task panes with the part they point to; neither is another part.
    ASSERT_EQ(extras.TaskPanes.size(), 1u);
    // Checked with ASSERT before the pointer to the children is used in the next line. The one
    // child is the web extension part that the task panes part points to.
    ASSERT_TRUE(extras.TaskPanes[0]->Children);
    EXPECT_EQ(extras.TaskPanes[0]->Children->size(), 1u);
    EXPECT_TRUE(extras.OtherParts.empty());
    // Macro-enabled, but without a project: no macros.
    EXPECT_EQ(l.File.GetKeptFileFormat(), FileFormatXlsm);
    EXPECT_TRUE(extras.VbaProject.empty());
    EXPECT_FALSE(g.HasMacros());
}

// Two workbooks whose sheet list is unusable: an empty one, which gives error 4, and one with two
// sheets of the same name.
TEST(XlsxWorkbookPart, WithoutSheetsTheFileIsInvalid)
{
    TPackageBuilder b;
    b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\"><sheets/></workbook>");
    EXPECT_EQ(XlsErrOf([&] { TBook l(b); }), 4);
    TPackageBuilder dup;
    // The names differ only in case, Data and DATA. They count as the same name, and the load
    // fails with error 35. The blank relationship ids do not matter to that.
    dup.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                     "\"><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"\"/>"
                                     "<sheet name=\"DATA\" sheetId=\"2\" r:id=\"\"/></sheets></workbook>");
    EXPECT_EQ(XlsErrOf([&] { TBook l(dup); }), 35);
}

// Loads one style sheet that has an entry in every table and follows three cells through it. The
// checks look at the stored records as well as at the format put together for a cell, so a wrong
// index in either shows up.
TEST(XlsxStyles, FormatsFontsAndXfs)
{
    // Cell format 1 redefines the built-in number format 14, format 2 names font 4 and fill 2, and
    // format 3 has the largest possible number format id. The fonts are told apart by name, the
    // fifth being called Five, so that a shift by one is noticed.
    const std::string styles =
        "<numFmts count=\"3\"><numFmt numFmtId=\"14\" formatCode=\"yyyy-mm-dd\"/>"
        "<numFmt numFmtId=\"200\" formatCode=\"0.000\"/><numFmt numFmtId=\"2147483647\" formatCode=\"0.0\"/></numFmts>"
        "<fonts><font><sz val=\"11\"/><name val=\"Calibri\"/></font><font><b/><sz val=\"10.5\"/><name val=\"A\"/></font>"
        "<font><i/><name val=\"B\"/></font><font><u/><name val=\"C\"/></font>"
        "<font><vertAlign val=\"superscript\"/><color rgb=\"FFFF0000\"/><name val=\"Five\"/></font></fonts>"
        "<fills><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
        "<fill><patternFill patternType=\"solid\"><fgColor theme=\"4\" tint=\"0.5\"/></patternFill></fill></fills>"
        "<borders><border diagonalUp=\"1\" diagonalDown=\"1\"><left style=\"thin\"><color indexed=\"10\"/></left>"
        "</border></borders>"
        "<cellStyleXfs><xf numFmtId=\"0\" fontId=\"0\"/></cellStyleXfs>"
        "<cellXfs><xf/><xf numFmtId=\"14\" applyNumberFormat=\"1\"/><xf numFmtId=\"200\" fontId=\"4\" fillId=\"2\" "
        "borderId=\"0\"><alignment horizontal=\"center\" vertical=\"top\" wrapText=\"1\"/>"
        "<protection locked=\"0\"/></xf><xf numFmtId=\"2147483647\" fontId=\"3\"/></cellXfs>"
        "<cellStyles><cellStyle name=\"Mine\" xfId=\"0\" builtinId=\"0\"/></cellStyles>";
    TBook l(TPackageBuilder().Workbook("<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>43831</v></c>"
                                         "<c r=\"B1\" s=\"2\"><v>1.5</v></c><c r=\"C1\" s=\"3\"><v>2</v></c>"
                                         "</row></sheetData>",
                                         styles));
    // Cell texts depend on the regional settings, such as the decimal point, so these are fixed to
    // US English until the end of the test.
    TScopedFormatSettings settings(TFormatSettings::EnUS());
    // A custom format at a built-in id wins; ids from the file are stored
    // sparsely, however large.
    EXPECT_EQ(l.File.GetCellText(1, 1).Value(), u"2020-01-01");
    // 1.5 in the format 0.000 gives three decimals. Cell positions of the File methods count from
    // 1, so this is B1.
    EXPECT_EQ(l.File.GetCellText(1, 2).Value(), u"1.500");
    EXPECT_EQ(l.File.GetCellText(1, 3).Value(), u"2.0");
    const TWorkbookGlobals& g = *l.File.Workbook().Globals;
    // The three ids are 14, 200 and 2147483647. The bound of 3 records would be broken by a table
    // that is filled up to the highest id.
    EXPECT_LE(g.Formats.RecordCount(), 3);
    const TXFRecord& xf1 = *g.CellXFs.GetXF(1);
    // Cell XFs: an apply flag given clears the link to the style; absent ones leave it.
    EXPECT_FALSE(xf1.LinkedStyle.NumberFormat);
    EXPECT_TRUE(xf1.LinkedStyle.Font);
    // The style format gives no apply flags, and its link for the font reads as set.
    EXPECT_TRUE(g.StyleXFs.GetXF(0)->LinkedStyle.Font);
    const TXFRecord& xf2 = *g.CellXFs.GetXF(2);
    // The file's fontId 4 is stored as 5: font index 4 is left unused in the binary format's
    // numbering, so fonts from the fifth on move up by one. Format 3, with fontId 3, lies below
    // the gap and keeps its number.
    EXPECT_EQ(xf2.FontIndex, 5);
    EXPECT_EQ(g.CellXFs.GetXF(3)->FontIndex, 3);
    // Alignments are held as the binary codes: 2 is centred horizontally, and 0 is top vertically.
    EXPECT_EQ(xf2.HAlignment, 2);
    EXPECT_EQ(xf2.VAlignment, 0);
    EXPECT_TRUE(xf2.WrapText);
    EXPECT_FALSE(xf2.Locked);
    // Reads the same cell B1 through the workbook object, which resolves the indexes into a font
    // and a fill. This shows that the stored 5 leads back to the font called Five.
    const TZvFormat format = l.File.GetCellFormatRecord(1, 2);
    EXPECT_EQ(format.Font.Name, u"Five");
    EXPECT_TRUE(format.Font.Style.Has(TFontStyle::Superscript));
    EXPECT_EQ(format.Font.Color, TExcelColor::FromArgb(0xFFFF0000));
    EXPECT_EQ(format.Fill.Pattern, TZvFillPattern::PatternSolid);
    EXPECT_EQ(format.Fill.FgColor, TExcelColor::FromThemeTint(4, 0.5));
    // Sizes are in twentieths of a point, so 10.5 points are 210.
    EXPECT_EQ(g.Fonts.GetFont(1).Size, 210);
    EXPECT_EQ(g.Fonts.GetFont(3).Underline, TUnderlineKind::Single);
    // Cell A1 gives no borderId and so uses the first entry of the borders table, which is the
    // only one.
    const TZvBorders borders = l.File.GetCellFormatRecord(1, 1).Borders;
    // Both diagonal flags are set although no diagonal line is given; the direction is read from
    // the attributes of the border element alone.
    EXPECT_EQ(borders.DiagonalStyle, TDiagonalStyle::Both);
    EXPECT_EQ(borders.Left.Style, 1);
    // File index 10 is the third colour of the palette, because the palette begins at file index
    // 8: 10 - 8 + 1 = 3. FormatErrorsAndPalette shows the same start.
    EXPECT_EQ(borders.Left.Color, TExcelColor::FromIndex(3));
    // builtinId 0 is "Normal", whatever the name says.
    EXPECT_GE(g.Styles.Count(), 1);
}

// A rotation from 0 to 180 or the special value 255 is kept, and a reading order from 0 to 2.
// Anything else reads as 0, and each of the two is judged on its own attribute.
TEST(XlsxStyles, TextTurnsAndReadingOrdersOutOfRangeReadAsNone)
{
    // The strings are what the file says and the numbers what must be stored. 180 and 181 mark the
    // two sides of the upper limit, -5 lies below the range, and 3 is the first reading order past
    // it.
    struct Case {
        const char* Rotation;
        const char* ReadingOrder;
        int WantRotation;
        int WantReadingOrder;
    } cases[] = {
        {"45", "1", 45, 1}, {"180", "2", 180, 2}, {"255", "0", 255, 0},
        {"300", "7", 0, 0}, {"-5", "-1", 0, 0}, {"181", "3", 0, 0},
    };
    // Format 0 is the default one and takes no case, so case i becomes format i + 1, as the loop
    // below reads it.
    std::string xfs = "<xf/>";
    for (const Case& c : cases)
        xfs += std::string("<xf><alignment textRotation=\"") + c.Rotation + "\" readingOrder=\"" + c.ReadingOrder +
               "\"/></xf>";
    TBook l(TPackageBuilder().Workbook("<sheetData/>", "<cellXfs>" + xfs + "</cellXfs>"));
    const TWorkbookGlobals& g = *l.File.Workbook().Globals;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TXFRecord& xf = *g.CellXFs.GetXF(static_cast<int32_t>(i + 1));
        EXPECT_EQ(xf.Rotation, cases[i].WantRotation) << cases[i].Rotation;
        EXPECT_EQ(xf.ReadingOrder, cases[i].WantReadingOrder) << cases[i].ReadingOrder;
    }
}

// The format names fill 9 and border 3, while the style sheet has neither table. The load must not
// fail, and reading the cell's format must not index past the tables.
TEST(XlsxStyles, CellFormatsNamingBordersOrFillsTheFileLacksReadAsDefaults)
{
    // No borders element at all, and a fill past the list.
    TBook l(TPackageBuilder().Workbook("<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c></row>"
                                         "</sheetData>",
                                         "<cellXfs><xf/><xf fillId=\"9\" borderId=\"3\"/></cellXfs>"));
    const TZvFormat format = l.File.GetCellFormatRecord(1, 1);
    EXPECT_EQ(format.Borders.Left.Style, 0);
    EXPECT_EQ(format.Fill.Pattern, TZvFillPattern::PatternNone);
    // B2 does not exist in the sheet, so it has the default format. That one finds no borders
    // table either, and reads as having no lines.
    EXPECT_EQ(l.File.GetCellFormatRecord(2, 2).Borders.Top.Style, 0);
}

// Uses the ends of the 32-bit range and small negative numbers for every kind of index, where an
// added offset or a conversion to another type could turn the number into one that looks valid.
TEST(XlsxStyles, IndexesOutsideTheirTablesLoadAndReadAsDefaults)
{
    TBook l(TPackageBuilder().Workbook(
        "<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c><c r=\"B1\" s=\"2\"><v>2</v></c></row>"
        "</sheetData>",
        "<cellStyleXfs><xf fontId=\"-7\" numFmtId=\"-1\"/></cellStyleXfs>"
        "<cellXfs><xf/><xf fontId=\"2147483647\" numFmtId=\"2147483647\" fillId=\"-3\" borderId=\"2147483647\" "
        "xfId=\"2147483647\"/><xf fontId=\"-2147483648\" xfId=\"-1\"/></cellXfs>"
        "<cellStyles><cellStyle name=\"Mine\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"));
    // Column 1 uses the format with indexes that are too high and column 2 the one with negative
    // ones. Both must come back with no fill, no border and some named font.
    for (const int32_t col : {1, 2}) {
        const TZvFormat format = l.File.GetCellFormatRecord(1, col);
        EXPECT_EQ(format.Fill.Pattern, TZvFillPattern::PatternNone) << col;
        EXPECT_EQ(format.Borders.Left.Style, 0) << col;
        EXPECT_FALSE(format.Font.Name.empty()) << col;
    }
    // The number format id 2147483647 is not defined in the file, so the 1 is shown as it would be
    // without a format.
    EXPECT_EQ(l.File.GetCellText(1, 1).Value(), u"1");
    // builtinId 0 is the built-in "Normal", whatever the name says.
    const TWorkbookGlobals& g = *l.File.Workbook().Globals;
    // Checked by name: the list has Normal and not Mine, so the built-in id decides what the style
    // is called.
    EXPECT_TRUE(g.Styles.Contains(u"Normal"));
    EXPECT_FALSE(g.Styles.Contains(u"Mine"));
}

// Two separate matters: a number format code of 256 characters, which ends the load with error 81
// outside recovery mode, and the colours of a palette given in the file. The next test loads a
// longer code in recovery mode.
TEST(XlsxStyles, FormatErrorsAndPalette)
{
    // A format without an id is left out, reported (XlsxDamagedInput).
    EXPECT_EQ(LoadError("", "<numFmts><numFmt numFmtId=\"170\" formatCode=\"" + std::string(256, '0') +
                                "\"/></numFmts>"),
              81);
    // Writes 64 colours that are all black but for the one at index 8, so a single read shows
    // which entry the palette starts from.
    std::string colors = "<colors><indexedColors>";
    for (int i = 0; i < 64; ++i)
        colors += "<rgbColor rgb=\"00" + std::string(i == 8 ? "123456" : "000000") + "\"/>";
    colors += "</indexedColors></colors>";
    TBook l(TPackageBuilder().Workbook("", colors));
    // Palette entry 0 is the file's index 8: the first eight entries are not part of the palette.
    // The file gives the alpha byte as 00 and the colour still reads as fully opaque, FF.
    EXPECT_EQ(l.File.Workbook().Globals->GetColorPalette(0).ToArgbUnsigned(), 0xFF123456u);
}

// The counterpart of the failing load in FormatErrorsAndPalette. With RecoveryMode set the format
// is kept at its full length, and one report takes the place of the error.
TEST(XlsxStyles, ALongFormatIsKeptAndReportedInRecoveryMode)
{
    const std::string code = std::string(300, '0');
    // The package is built into bytes and opened through TXlsFile itself, because the mode must be
    // set on the file object before it loads and TBook loads in its constructor.
    const std::vector<uint8_t> bytes =
        TPackageBuilder()
            .Workbook("<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c></row></sheetData>",
                      "<numFmts><numFmt numFmtId=\"170\" formatCode=\"" + code +
                          "\"/></numFmts><cellXfs><xf/><xf numFmtId=\"170\"/></cellXfs>")
            .Build();
    TReportCollector reports;
    TMemoryStream stream(bytes);
    TXlsFile file;
    file.RecoveryMode = 1;
    file.OpenStream(stream, 0);
    // Counted by kind, so that another report would not disturb the check and a second one of the
    // same kind would.
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidFormat), 1);
    EXPECT_TRUE(reports.Mentions(u"The file has an invalid format."));
    // All 300 characters are kept; a code shortened to the permitted length would show here.
    EXPECT_EQ(file.Workbook().Globals->Formats.GetFormatString(170).size(), code.size());
}

// The style sheet has nothing but an empty numFmts element. Code that reads cells relies on there
// being at least one format, one font and the Normal style, so the load must supply them.
TEST(XlsxStyles, AnEmptyStyleSheetGetsTheDefaultFormats)
{
    TBook l(TPackageBuilder().Workbook("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>",
                                         "<numFmts/>"));
    const TWorkbookGlobals& g = l.Globals();
    EXPECT_GE(g.CellXFs.Count(), 1);
    EXPECT_GE(g.Fonts.Count(), 1);
    EXPECT_TRUE(g.Styles.Contains(u"Normal"));
    EXPECT_FALSE(l.File.GetCellFormatRecord(1, 1).Font.Name.empty());
}

// The six cells have no r and take columns 0 to 5, each showing the string item of the same
// number. The extLst between the last two items must not be counted, or the sixth cell would name
// an item that does not exist.
TEST(XlsxSharedStrings, RunsPhoneticsAndRepeats)
{
    // What each item is for: blanks and phonetic text, rich text, the same rich text again, a last
    // run without text, an escaped control character, and phonetic text alone.
    TBook l(TPackageBuilder().Workbook(
        "<sheetData><row r=\"1\"><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c><c t=\"s\"><v>2</v></c>"
        "<c t=\"s\"><v>3</v></c><c t=\"s\"><v>4</v></c><c t=\"s\"><v>5</v></c></row></sheetData>",
        "",
        "<si><t xml:space=\"preserve\"> x </t><rPh sb=\"0\" eb=\"1\"><t>ph</t></rPh></si>"
        "<si><r><t>ab</t></r><r><rPr><b/></rPr><t>cd</t></r></si>"
        "<si><r><t>ab</t></r><r><rPr><b/></rPr><t>cd</t></r></si>"
        "<si><r><rPr><i/></rPr><t>x</t></r><r><rPr><b/></rPr><t></t></r></si>"
        "<si><t>a_x000D_b</t></si><extLst/><si><rPh sb=\"0\" eb=\"0\"><t>ph</t></rPh></si>"));
    EXPECT_EQ(l.Value(0, 0).ToStringValue(), u" x ");
    const TRichString rich = l.Value(0, 1).AsRichString();
    EXPECT_EQ(rich.Value(), u"abcd");
    // The first piece has no properties and gives no run. The second starts at character 2, after
    // "ab", and gives only bold, so its name and size come from the default font: Arial at 200
    // twentieths, which is 10 points.
    ASSERT_EQ(rich.RunCount(), 1);
    EXPECT_EQ(rich.Runs()[0].FirstChar, 2);
    EXPECT_EQ(rich.Runs()[0].Font.Name, u"Arial");
    EXPECT_EQ(rich.Runs()[0].Font.Size, 200);
    // Equal items share one entry.
    EXPECT_EQ(l.Entry(0, 1).GetRecord(), l.Entry(0, 2).GetRecord());
    // A last run on no text is dropped.
    EXPECT_EQ(l.Value(0, 3).AsRichString().RunCount(), 1);
    // _x000D_ is the Open XML way of writing a carriage return in a string, and it is decoded to
    // that one character.
    EXPECT_EQ(l.Value(0, 4).ToStringValue(), u"a\rb");
    // Only phonetic text: an empty string; other children take no position.
    EXPECT_EQ(l.Value(0, 5).ToStringValue(), u"");
}

// Rows and columns of an Open XML view go past the binary record's 16-bit
// words: they are kept whole.
TEST(XlsxSheet, ViewPositionsPastTheBinaryRowsStayWhole)
{
    // Row numbers above 65535 in three places: the view's first cell, the height of the frozen
    // part, and the first cell of the pane below. Each must come back whole through the File
    // methods.
    TBook l(TPackageBuilder().Workbook(
        "<sheetViews><sheetView topLeftCell=\"C200001\">"
        "<pane ySplit=\"100000\" xSplit=\"3\" topLeftCell=\"A150001\" activePane=\"bottomLeft\" state=\"frozen\"/>"
        "</sheetView></sheetViews><sheetData/>"));
    // 100000 rows and 3 columns are frozen, so the first cell that scrolls is row 100001, column
    // 4.
    EXPECT_EQ(l.File.GetFrozenCell(), TCellAddress::Create(100001, 4));
    EXPECT_EQ(l.File.GetScrollPosition(3), TCellAddress::Create(200001, 3));
    // The lower left pane takes its row from the pane's first cell, A150001, and its column from
    // the view's first cell, C200001. Two elements meet in one position here.
    EXPECT_EQ(l.File.GetScrollPosition(2), TCellAddress::Create(150001, 3));
    // The record's words hold what fits.
    EXPECT_EQ(l.Sheet().Window->Pane->GetWord(2), 0xFFFF);
}

// Reads one view and a set of columns into the window and column records and checks these word by
// word. The positions in the records count from 0 and in bytes, so GetWord(2) is the second word.
TEST(XlsxSheet, ViewsColumnsAndDefaults)
{
    // Several values are chosen to need treatment: xSplit 2.9 is no whole number, outlineLevel 9
    // is above the highest level of 7, the sqref has two blanks between its ranges, the column at
    // min 0 is outside the sheet, and one has a custom flag without a width.
    TBook l(TPackageBuilder().Workbook(
        "<sheetViews><sheetView tabSelected=\"1\" showGridLines=\"0\" zoomScale=\"85\" topLeftCell=\"B3\">"
        "<pane xSplit=\"2.9\" ySplit=\"1\" topLeftCell=\"C2\" activePane=\"bottomRight\" state=\"frozen\"/>"
        "<selection pane=\"bottomRight\" activeCell=\"D4\" sqref=\"D4  E5:F6\"/></sheetView></sheetViews>"
        "<sheetFormatPr defaultRowHeight=\"15\" baseColWidth=\"10\"/>"
        "<cols><col min=\"2\" max=\"4\" width=\"12.5\" customWidth=\"1\" hidden=\"1\" outlineLevel=\"9\"/>"
        "<col min=\"6\" max=\"6\" customWidth=\"1\"/><col min=\"0\" max=\"3\" width=\"50\"/>"
        "<col min=\"7\" max=\"7\" width=\"10.001953125\"/></cols>"
        "<sheetData/>"));
    const TSheet& sheet = l.Sheet();
    ASSERT_TRUE(sheet.Window && sheet.Window->Window2);
    const int32_t options = sheet.Window->GetOptions();
    EXPECT_EQ(options & 0x0002, 0);       // no gridlines
    EXPECT_EQ(options & 0x0108, 0x0108);  // frozen
    EXPECT_NE(options & 0x0200, 0);       // selected
    // The view's first cell B3 is stored counted from 0: row 2 here and column 1 in the word at
    // byte 4.
    EXPECT_EQ(sheet.Window->Window2->GetWord(2), 2);
    EXPECT_EQ(sheet.Window->Window2->GetWord(4), 1);
    ASSERT_TRUE(sheet.Window->Pane);
    // The pane holds, in order, the columns and rows frozen, the first row and column of the
    // scrolling part, and the active pane. 2.9 is cut to 2, C2 becomes row 1 and column 2, and the
    // lower right pane has the number 0.
    EXPECT_EQ(sheet.Window->Pane->GetWord(0), 2);
    EXPECT_EQ(sheet.Window->Pane->GetWord(2), 1);
    EXPECT_EQ(sheet.Window->Pane->GetWord(4), 1);
    EXPECT_EQ(sheet.Window->Pane->GetWord(6), 2);
    EXPECT_EQ(sheet.Window->Pane->GetWord(8), 0);
    ASSERT_TRUE(sheet.Window->Scl);
    EXPECT_EQ(sheet.Window->Scl->GetWord(0), 85);
    // One pane has a selection, the lower right one, which the selection element names. The two
    // blanks in its sqref do not stop it from being read.
    ASSERT_EQ(sheet.Window->Selection.PanesWithSelection(), 1);
    EXPECT_FALSE(sheet.Window->ZoomToFit);
    // 15 points in twentieths are 300.
    EXPECT_EQ(sheet.GetDefRowHeight(), 300);
    // Default width from baseColWidth 10 and the default font.
    EXPECT_EQ(sheet.ColInfo->GetDefColWidth(), 2925);
    // Columns 2 to 4 of the file are the run from 1 to 3 here, so asking for index 2 must find the
    // run that covers it. 12.5 characters times 256 give the width 3200.
    const TColInfo* run = sheet.ColInfo->FindColumn(2);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->First, 1);
    EXPECT_EQ(run->Last, 3);
    EXPECT_EQ(run->Width, 3200);
    // The mask takes the hidden bit, the custom width bit and the lowest bit of the outline level.
    // It shows that a level above 7 still leaves a level set, without fixing which one.
    EXPECT_EQ(run->Options & 0x0103, 0x0103);
    // Column F says customWidth but gives no width. It gets a standard width, and the custom bit
    // is cleared, since there is no width of its own to protect.
    const TColInfo* noWidth = sheet.ColInfo->FindColumn(5);
    ASSERT_TRUE(noWidth);
    EXPECT_EQ(noWidth->Width, 2158);
    EXPECT_EQ(noWidth->Options & 0x0002, 0);
    // The run with min 0 is left out whole and not trimmed to start at column 1, so the first
    // column has no record. Column B also keeps its 12.5 from the earlier run.
    EXPECT_FALSE(sheet.ColInfo->FindColumn(0));
    // 10.001953125 times 256 is 2560.5, which is cut down to 2560.
    EXPECT_EQ(sheet.ColInfo->FindColumn(6)->Width, 2560);
}

// Uses the slow way as the yardstick: the same runs given one list each are added one after the
// other, and the result of reading them from a single list must match it run for run.
TEST(XlsxSheet, ColumnRunsInAnyOrderReadAsAddedOneByOne)
{
    // The same col elements in one cols list and each in a cols list of its
    // own (added one at a time, in the file's order) give the same runs:
    // later runs win where they overlap, equal neighbours join.
    const std::vector<std::vector<std::string>> cases = {
        {"5 5 10", "4 4 10", "3 3 12", "2 2 10", "1 1 10"},          // last first, joins
        {"1 20 10", "5 5 12", "3 8 14", "7 7 10", "2 30 16", "4 4 12"}, // overlapping
        {"1 16384 10", "16384 16384 12", "1 1 12", "2 3 10"},         // whole sheet, then inside it
        {"9 12 10", "1 4 12", "20 20 10", "9 12 14", "1 4 12", "5 8 12"},
    };
    // The generator has a fixed seed, and the standard fixes the numbers this engine gives, so
    // every run of the test uses the same columns.
    std::mt19937 rng(11);
    std::vector<std::vector<std::string>> all = cases;
    // Rounds 0 to 2 make runs of one column, which mostly tests joining and replacing. The later
    // rounds make runs of up to 12 columns, which adds partial overlaps.
    for (int round = 0; round < 6; ++round) {
        std::vector<std::string> random;
        for (int i = 0; i < 40; ++i) {
            // Starts lie in 1 to 60, so forty runs are sure to be dense enough to touch. The first
            // column is drawn before the length, since declarators are evaluated from left to
            // right; the order of the calls matters for repeating the same data.
            const int first = 1 + static_cast<int>(rng() % 60), last = first + static_cast<int>(rng() % (round < 3 ? 1 : 12));
            // Only three widths are used, 10 to 12, so that neighbours often have equal values and
            // have to be joined.
            random.push_back(std::to_string(first) + " " + std::to_string(last) + " " + std::to_string(10 + rng() % 3));
        }
        all.push_back(random);
    }
    for (size_t c = 0; c < all.size(); ++c) {
        // The two texts hold the same col elements in the same order. The difference is only in
        // the cols elements around them: one for all, or one for each.
        std::string together = "<cols>", apart;
        for (const std::string& run : all[c]) {
            std::istringstream in(run);
            std::string first, last, width;
            in >> first >> last >> width;
            const std::string col = "<col min=\"" + first + "\" max=\"" + last + "\" width=\"" + width + "\" customWidth=\"1\"/>";
            together += col;
            apart += "<cols>" + col + "</cols>";
        }
        TBook a(TPackageBuilder().Workbook(together + "</cols><sheetData/>"));
        TBook b(TPackageBuilder().Workbook(apart + "<sheetData/>"));
        const TColInfoList& got = *a.Sheet().ColInfo;
        const TColInfoList& want = *b.Sheet().ColInfo;
        // Two empty lists would agree in everything below, so the yardstick must have at least one
        // run. The equal counts checked next also keep the index loop within both lists.
        ASSERT_GT(want.Count(), 0) << c;
        ASSERT_EQ(got.Count(), want.Count()) << c;
        for (int32_t i = 0; i < want.Count(); ++i) {
            EXPECT_EQ(got.GetItem(i).First, want.GetItem(i).First) << c << " run " << i;
            EXPECT_EQ(got.GetItem(i).Last, want.GetItem(i).Last) << c << " run " << i;
            // The columns of the runs are compared above and everything else they carry here, so
            // runs with the right bounds but the wrong width are caught.
            EXPECT_TRUE(got.GetItem(i).SameValues(want.GetItem(i))) << c << " run " << i;
        }
    }
}

// Three selections in one view, each lacking something different. Panes are asked for by number: 3
// is the upper left, which a selection without a pane attribute belongs to, 1 the upper right and
// 2 the lower left.
TEST(XlsxSheet, SelectionsWithoutActiveCellOrRangesAndZoomToFit)
{
    // Top left: ranges only, the first one's corner is active; top right:
    // an active cell only, which is the selection; bottom left: neither, A1.
    TBook l(TPackageBuilder().Workbook(
        "<sheetViews><sheetView zoomToFit=\"1\"><selection sqref=\"C3:D4 F6\" activeCellId=\"1\"/>"
        "<selection pane=\"topRight\" activeCell=\"E7\"/><selection pane=\"bottomLeft\"/>"
        "</sheetView></sheetViews><sheetData/>"));
    const TWindow& window = *l.Sheet().Window;
    EXPECT_TRUE(window.ZoomToFit);
    using TCell = std::optional<std::pair<int32_t, int32_t>>;
    // C3 is the upper left corner of the first range, C3:D4, and is given as row, column counted
    // from 1.
    EXPECT_EQ(window.Selection.GetActiveCell(3), TCell({3, 3}));
    EXPECT_EQ(window.Selection.GetSelection(3).size(), 2u);
    // activeCellId counts the ranges from 0, so 1 is the second one, F6. It is kept as given
    // although the active cell was taken from the first range.
    EXPECT_EQ(window.Selection.GetActiveRangeIndex(3), 1);
    // E7 is row 7, column 5: the row comes first in these pairs. The selection is then a range of
    // that single cell.
    EXPECT_EQ(window.Selection.GetActiveCell(1), TCell({7, 5}));
    EXPECT_EQ(window.Selection.GetSelection(1), std::vector<TXlsCellRange>{TXlsCellRange::Create(7, 5, 7, 5)});
    EXPECT_EQ(window.Selection.GetActiveCell(2), TCell({1, 1}));
    EXPECT_EQ(window.Selection.GetSelection(2), std::vector<TXlsCellRange>{TXlsCellRange::Create(1, 1, 1, 1)});
    // The flag goes with a copy of the sheet.
    EXPECT_TRUE(window.CopyTo(nullptr)->ZoomToFit);

    // A cell the views or properties name that is no A1 text is reported
    // and read as absent (more in XlsxDamagedInput).
    for (const char* xml : {"<sheetViews><sheetView><selection activeCell=\"1A\"/></sheetView></sheetViews>",
                            "<sheetViews><sheetView topLeftCell=\"B\"/></sheetViews>",
                            "<sheetViews><sheetView><pane topLeftCell=\"XFE1\"/></sheetView></sheetViews>",
                            "<sheetPr syncRef=\"$\"/>"}) {
        SCOPED_TRACE(xml);
        // Made anew for each text, so that the one report counted below belongs to the element
        // just loaded.
        TReportCollector reports;
        TBook loaded(TPackageBuilder().Workbook(std::string(xml) + "<sheetData><row r=\"2\"><c r=\"B2\"><v>4</v></c></row></sheetData>"));
        // The cell follows the damaged element in the part. Its value shows that reading went on
        // after it.
        EXPECT_EQ(loaded.Value(1, 1).AsNumber(), 4);
        EXPECT_EQ(reports.Reports.size(), 1u);
    }
}

TEST(XlsxSheet, DefaultsTheSheetPartLeavesOut)
{
    // Without defaultRowHeight the default font gives the height: Calibri
    // 11 needs 296 twips, Arial 10 255.
    for (const auto& [font, height] : {std::pair{"<sz val=\"11\"/><name val=\"Calibri\"/>", 296},
                                       std::pair{"<sz val=\"10\"/><name val=\"Arial\"/>", 255}}) {
        // baseColWidth is given, so the sheetFormatPr element is there and only the height is
        // missing. The style format names font 0, the one font of the table, which makes it the
        // default font.
        TBook l(TPackageBuilder().Workbook("<sheetFormatPr baseColWidth=\"10\"/><sheetData/>",
                                           std::string("<fonts><font>") + font +
                                               "</font></fonts><cellStyleXfs><xf fontId=\"0\"/></cellStyleXfs><cellXfs><xf/></cellXfs>"));
        EXPECT_EQ(l.Sheet().GetDefRowHeight(), height) << font;
    }

    // A dialog sheet's columns are of one fixed width.
    TPackageBuilder dialog;
    dialog.Workbook("");
    // The dialog sheet takes the place of the worksheet in the same part. Its root makes it a
    // dialog sheet, whatever the package calls it.
    dialog.Part("/xl/worksheets/sheet1.xml", "<dialogsheet xmlns=\"" + MainNs +
                                                 "\"><sheetFormatPr defaultColWidth=\"20\"/>"
                                                 "<cols><col min=\"2\" max=\"3\" width=\"5\"/></cols></dialogsheet>");
    TBook d(dialog);
    // The defaultColWidth of 20 in the part is not used. 256 is the width of one character, and
    // the next line reads the same number through the File object.
    EXPECT_EQ(d.Sheet().ColInfo->GetDefColWidth(), 256);
    EXPECT_EQ(d.File.GetDefaultColWidth(), 256);
    // A new default width leaves its column ranges alone, as from a binary file.
    const int32_t width = d.File.GetColWidthAt(2);
    d.File.SetDefaultColWidth(4000);
    EXPECT_EQ(d.File.GetColWidthAt(2), width);
}

// The version number is an attribute of the workbook part but is found on the theme object. The
// package has no version in the second case, where 0 is expected.
TEST(XlsxWorkbookPart, DefaultThemeVersionIsTheThemes)
{
    for (const auto& [attribute, version] : {std::pair{" defaultThemeVersion=\"153222\"", 153222}, std::pair{"", 0}}) {
        TPackageBuilder b;
        b.Workbook("<sheetData/>");
        // The attribute text begins with a blank so that it can follow the element name directly;
        // an empty text leaves a bare workbookPr.
        b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs + "\"><workbookPr" +
                                       attribute +
                                       "/><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                                       "</workbook>");
        TBook l(b);
        EXPECT_EQ(l.File.GetTheme()->GetThemeVersion(), version) << attribute;
    }
}

// fileVersion's code name is the file's own; workbookPr's is the CODENAME
// the workbook's macros know it by.
TEST(XlsxWorkbookPart, TheTwoCodeNamesKeepTheirPlaces)
{
    TPackageBuilder b;
    b.Workbook("<sheetData/>");
    // Both elements have an attribute called codeName, with different values here, so that one
    // read into the place of the other would be seen.
    b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                   "\"><fileVersion appName=\"xl\" lastEdited=\"7\" codeName=\"{37A3F9D1-0000-4E11}\"/>"
                                   "<workbookPr codeName=\"ThisWorkbook\"/><sheets>"
                                   "<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    TBook l(b);
    EXPECT_EQ(l.Globals().XlsxCodeName, u"{37A3F9D1-0000-4E11}");
    EXPECT_EQ(l.Globals().GetCodeName(), u"ThisWorkbook");
}

// Both results are whole 256ths of a character: 9.140625 times 256 is 2340 and 11.42578125 times
// 256 is 2925, the default width ViewsColumnsAndDefaults finds for a base of 10. The second
// argument is 7 in both calls.
TEST(XlsxSheet, DefaultColumnWidthFromBase)
{
    EXPECT_DOUBLE_EQ(TXlsxRecordLoader::DefaultColumnWidthFromBase(8, 7), 9.140625);
    EXPECT_DOUBLE_EQ(TXlsxRecordLoader::DefaultColumnWidthFromBase(10, 7), 11.42578125);
    EXPECT_EQ(TXlsxRecordLoader::ColumnWidthToInternal(10.001953125), 2560);
    // A width that goes past 32 bits once multiplied by 256 stops at the largest or smallest
    // number that fits. Converting such a value directly would be undefined.
    EXPECT_EQ(TXlsxRecordLoader::ColumnWidthToInternal(1e10), INT32_MAX);
    EXPECT_EQ(TXlsxRecordLoader::ColumnWidthToInternal(-1e10), INT32_MIN);
}

// Merged ranges and links are read from one sheet. The links each use another form of target,
// because the type of a link is worked out from the text of its target and not from an attribute.
TEST(XlsxSheet, MergedCellsAndHyperlinks)
{
    TPackageBuilder b;
    // Seven links have a ref, A1 to A7, and lead in this order to a place in the workbook, a web
    // address, two spellings of mailto, a relative path, a file address, and a target with an
    // empty scheme. The eighth has no ref.
    b.Workbook("<sheetData/><mergeCells><mergeCell ref=\"A1:B2\"/><mergeCell ref=\"C3\"/><mergeCell ref=\"D4:D4\"/>"
               "<mergeCell/><mergeCell ref=\"B1:C3\"/></mergeCells>"
               "<hyperlinks><hyperlink ref=\"A1\" location=\"Sheet2!A1\" display=\"go\"/>"
               "<hyperlink ref=\"A2\" r:id=\"rU\" tooltip=\"tip\"/><hyperlink ref=\"A3\" r:id=\"rM\"/>"
               "<hyperlink ref=\"A4\" r:id=\"rMU\"/><hyperlink ref=\"A5\" r:id=\"rP\"/>"
               "<hyperlink ref=\"A6\" r:id=\"rF\"/><hyperlink ref=\"A7\" r:id=\"rO\"/><hyperlink r:id=\"rU\"/>"
               "</hyperlinks>")
        .Rel("/xl/worksheets/sheet1.xml", {"rU", RelBase + "hyperlink", "http://example.invalid/a", true})
        .Rel("/xl/worksheets/sheet1.xml", {"rM", RelBase + "hyperlink", "mailto:a@example.invalid", true})
        .Rel("/xl/worksheets/sheet1.xml", {"rMU", RelBase + "hyperlink", "MAILTO:a@example.invalid", true})
        .Rel("/xl/worksheets/sheet1.xml", {"rP", RelBase + "hyperlink", "docs\\a.xlsx", true})
        .Rel("/xl/worksheets/sheet1.xml", {"rF", RelBase + "hyperlink", "FILE:///C:/x.xlsx", true})
        .Rel("/xl/worksheets/sheet1.xml", {"rO", RelBase + "hyperlink", "://odd", true});
    TBook l(b);
    // Single cells and merge cells without ref are not merged; overlapping
    // ranges are kept as read.
    ASSERT_EQ(l.File.GetMergedRangeCount(), 2);
    // B2 lies in both ranges that were kept, A1:B2 and B1:C3. Asking for it gives the one that was
    // read first.
    EXPECT_EQ(l.File.GetMergedRange(2, 2), TXlsCellRange::Create(1, 1, 2, 2));
    using K = THyperLinkType;
    const THLinkList& links = *l.Sheet().HyperLinks;
    // The link without ref is dropped, not placed at row -1.
    ASSERT_EQ(links.Count(), 7);
    auto link = [&](int i) { return links.GetItem(i).GetHyperLink(); };
    // A link with a location and no relationship points into the workbook itself. Its display text
    // becomes the description.
    EXPECT_EQ(link(0).LinkType, K::CurrentWorkbook);
    EXPECT_EQ(link(0).TextMark, u"Sheet2!A1");
    EXPECT_EQ(link(0).Description, u"go");
    EXPECT_EQ(link(1).LinkType, K::URL);
    EXPECT_EQ(link(1).Hint, u"tip");
    EXPECT_EQ(link(2).LinkType, K::URL);
    // The target is MAILTO in capitals. Unlike the lower-case spelling just above it, it is not
    // taken as a web or mail address and is stored as a local file.
    EXPECT_EQ(link(3).LinkType, K::LocalFile);
    EXPECT_EQ(link(4).LinkType, K::LocalFile);
    // The file scheme is recognised in capitals too. The link gets the UNC type, and the scheme
    // with its slashes is taken off the text.
    EXPECT_EQ(link(5).LinkType, K::UNC);
    EXPECT_EQ(link(5).Text, u"C:/x.xlsx");
    EXPECT_EQ(link(6).LinkType, K::LocalFile);
    // The seventh link is on A7, and rows of the link list count from 0.
    EXPECT_EQ(links.GetItem(6).FirstRow, 6);
}

TEST(XlsxSheet, AHyperlinkWithoutTargetFailsTheLoadOnlyUnderItsErrorActionOutsideRecovery)
{
    // The link's location is B2, without a sheet name, and it has no relationship. The same bytes
    // are opened three times, so the results can differ only by the two settings.
    const std::vector<uint8_t> bytes =
        TPackageBuilder()
            .Workbook("<sheetData/><hyperlinks><hyperlink ref=\"A1\" location=\"B2\"/></hyperlinks>")
            .Build();
    // Actions is the set of error action bits, Recovery the recovery mode, and Code what XlsErrOf
    // must return, -2 being a load that goes through.
    struct TCase {
        uint8_t Actions;
        uint8_t Recovery;
        int Code;
    };
    // With the bit 0x40 set and recovery off the load fails. Turning recovery on with the same
    // bit, or leaving the bit off, lets it through, so both conditions are needed for the error.
    for (const TCase c : {TCase{0x40, 0, static_cast<int>(XlsErr::InvalidHyperlink)}, TCase{0x40, 1, -2},
                          TCase{0, 0, -2}}) {
        TMemoryStream stream(bytes);
        TXlsFile file;
        // Both settings must be on the file object before OpenStream, since they are consulted
        // while the file is read.
        file.ErrorActions = c.Actions;
        file.RecoveryMode = c.Recovery;
        // The bytes are turned into int for the message because a uint8_t is printed as a
        // character.
        EXPECT_EQ(XlsErrOf([&] { file.OpenStream(stream, 0); }), c.Code) << int(c.Actions) << int(c.Recovery);
    }
}

// A differential format holds only what it changes, so for each property a flag says whether it
// was given. The first record gives a part of everything, the second has two pattern elements, and
// the third is empty.
TEST(XlsxStyles, DifferentialFormats)
{
    TBook l(TPackageBuilder().Workbook(
        "", "<dxfs count=\"3\">"
            "<dxf><font><b/><color rgb=\"FF9C0006\"/></font><numFmt numFmtId=\"170\" formatCode=\"0.0%\"/>"
            "<fill><patternFill><bgColor rgb=\"FFFFC7CE\"/></patternFill></fill>"
            "<alignment horizontal=\"center\"/><border><left style=\"thin\"/><horizontal style=\"dashed\"/></border>"
            "<protection hidden=\"1\"/><extLst><ext uri=\"{X}\"/></extLst></dxf>"
            "<dxf><fill><patternFill patternType=\"none\"/><patternFill><fgColor theme=\"4\"/></patternFill></fill></dxf>"
            "<dxf/></dxfs>"));
    const TDXFRecordList& dxfs = l.File.Workbook().Globals->DXFs;
    ASSERT_EQ(dxfs.Count(), 3);
    // The reference stays valid through the test, as the list belongs to the book declared above.
    const TDXFRecord& d = *dxfs.GetDXF(0);
    EXPECT_TRUE(d.FontOptions.Present);
    // The mask has one bit set, for bold; the other font styles are not given. In the same way the
    // colour is flagged and the font's name is not.
    EXPECT_EQ(d.FontOptions.StyleMask, 1);
    EXPECT_TRUE(d.FontOptions.Color);
    EXPECT_FALSE(d.FontOptions.Name);
    ASSERT_TRUE(d.NumberFormat);
    EXPECT_EQ(d.NumberFormat->Text, u"0.0%");
    // A dxf pattern is solid unless it says otherwise, and not flagged.
    EXPECT_EQ(d.Fill.Pattern, TZvFillPattern::PatternSolid);
    // The third flag stands for the background colour, the only thing the pattern element gives.
    // In the second record the second flag is the one set, for the foreground colour.
    EXPECT_EQ(d.FillOptions, (TDxfFillOptions{false, false, true}));
    EXPECT_EQ(d.Alignment.HAlignment, 2);
    EXPECT_TRUE(d.AlignmentGiven.HAlignment);
    // The alignment element gives only horizontal, so vertical must not count as given even though
    // the record has a value for it.
    EXPECT_FALSE(d.AlignmentGiven.VAlignment);
    EXPECT_TRUE(d.BorderOptions.Left);
    EXPECT_FALSE(d.BorderOptions.Top);
    // Lines between the cells of a range are held in a separate object, which is there when one
    // was given. It is checked before it is used.
    ASSERT_TRUE(d.OutsideBorders);
    EXPECT_TRUE(d.OutsideBorders->HorizontalGiven);
    // The dashed style has the number 3.
    EXPECT_EQ(d.OutsideBorders->Horizontal.Style, 3);
    // Hidden is both set and marked as given. The locked attribute is absent, and that must remain
    // visible, since absent is not the same as off.
    EXPECT_TRUE(d.Hidden && d.HiddenGiven && !d.LockedGiven);
    // The one extLst child has no field of its own and is kept as XML.
    EXPECT_EQ(d.KeptXml.size(), 1u);
    // The second patternFill replaces the flags of the first.
    const TDXFRecord& second = *dxfs.GetDXF(1);
    EXPECT_EQ(second.FillOptions, (TDxfFillOptions{false, true, false}));
    // An empty dxf still takes its place in the list, so that later indexes stay right, and has no
    // flags set.
    EXPECT_TRUE(dxfs.GetDXF(2)->FillOptions.IsEmpty());
}

// Nine fills and three borders are read by position, then a differential format that repeats some
// of them. The same XML means different things in the two places: a pattern fill without a type
// has no pattern in the fills table and is solid in a dxf.
TEST(XlsxStyles, FillAndBorderElements)
{
    // Made before the book so that it hears of the dropped gradient stop, which is reported while
    // the styles load.
    TReportCollector reports;
    TBook l(TPackageBuilder().Workbook(
        "",
        "<fills><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
        "<fill><patternFill><fgColor rgb=\"FF112233\"/></patternFill></fill>"
        "<fill><gradientFill type=\"path\" left=\"0.25\" right=\"0.75\" top=\"0.5\">"
        "<stop position=\"0\"><color rgb=\"FFFF0000\"/></stop><stop position=\"1.5\"><color theme=\"1\"/></stop>"
        "<stop position=\"1\"><color theme=\"4\"/></stop></gradientFill></fill>"
        "<fill><gradientFill degree=\"90\"><stop position=\"0.5\"/></gradientFill></fill>"
        "<fill><gradientFill/></fill>"
        "<fill><patternFill patternType=\"solid\"><fgColor auto=\"1\"/><bgColor/></patternFill></fill>"
        "<fill><patternFill patternType=\"lightUp\"><fgColor auto=\"1\"/><bgColor/></patternFill></fill>"
        "<fill><patternFill patternType=\"noSuchPattern\"/></fill></fills>"
        "<borders><border/><border diagonalDown=\"1\"><left style=\"thin\"><color auto=\"1\"/></left>"
        "<right style=\"medium\"/><vertical style=\"thin\"/>"
        "<start style=\"thick\"/></border><border diagonalUp=\"1\"><top style=\"dashDot\"><color rgb=\"FF0000FF\"/>"
        "</top><bottom style=\"noSuchStyle\"/></border></borders>"
        "<dxfs><dxf><fill><patternFill><fgColor rgb=\"FF112233\"/></patternFill></fill>"
        "<border diagonalDown=\"0\"><vertical style=\"thin\"/></border></dxf></dxfs>"));
    const TWorkbookGlobals& g = *l.File.Workbook().Globals;
    // All nine fills must be there, those that cannot be used included, because cell formats name
    // them by position.
    ASSERT_EQ(g.Patterns.Count(), 9);
    // A table fill without patternType stays without a pattern and keeps its colour.
    const TZvFillPattern plain = g.Patterns.GetPattern(2);
    EXPECT_EQ(plain.Pattern, TZvFillPattern::PatternNone);
    EXPECT_EQ(plain.FgColor, TExcelColor::FromArgb(0xFF112233));
    // A path gradient with its stops in order; the stop outside 0..1 is dropped and reported.
    const TZvFillPattern path = g.Patterns.GetPattern(3);
    EXPECT_EQ(path.Pattern, TZvFillPattern::PatternGradient);
    // The gradient is a pointer that is absent for plain patterns, so it is checked before it is
    // followed.
    ASSERT_NE(path.GetGradient(), nullptr);
    ASSERT_EQ(path.GetGradient()->GetGradientType(), TGradientType::Rectangular);
    // The cast relies on the type checked in the line above, and goes to the class that has the
    // four sides.
    const auto& rect = static_cast<const TExcelRectangularGradient&>(*path.GetGradient());
    EXPECT_EQ(rect.GetLeft(), 0.25);
    EXPECT_EQ(rect.GetRight(), 0.75);
    EXPECT_EQ(rect.GetTop(), 0.5);
    // The gradient gives left, right and top only. The missing side is 0.
    EXPECT_EQ(rect.GetBottom(), 0);
    // Of the three stops at 0, 1.5 and 1 the middle one is outside the range. The second entry is
    // therefore the one at position 1 with theme colour 4.
    ASSERT_EQ(rect.GetStops().size(), 2u);
    EXPECT_EQ(rect.GetStops()[0].GetColor(), TExcelColor::FromArgb(0xFFFF0000));
    EXPECT_EQ(rect.GetStops()[1].GetPosition(), 1);
    EXPECT_EQ(rect.GetStops()[1].GetColor(), TExcelColor::FromTheme(4));
    EXPECT_TRUE(reports.Mentions(u"1.5"));
    const TZvFillPattern linear = g.Patterns.GetPattern(4);
    ASSERT_NE(linear.GetGradient(), nullptr);
    ASSERT_EQ(linear.GetGradient()->GetGradientType(), TGradientType::Linear);
    // The same kind of cast as for the path gradient, after the type has been checked: degree 90
    // is stored as the angle.
    EXPECT_EQ(static_cast<const TExcelLinearGradient&>(*linear.GetGradient()).GetRotationAngle(), 90);
    EXPECT_EQ(linear.GetGradient()->GetStops().at(0).GetPosition(), 0.5);
    // An empty gradient attaches nothing.
    EXPECT_EQ(g.Patterns.GetPattern(5).Pattern, TZvFillPattern::PatternNone);
    // Fill 5 is a gradient element without stops, so no gradient object is made for it.
    EXPECT_EQ(g.Patterns.GetPattern(5).GetGradient(), nullptr);
    // Automatic colours stand for the background behind a solid fill's
    // foreground, for the foreground otherwise.
    EXPECT_EQ(g.Patterns.GetPattern(6).FgColor, TExcelColor::FromAutomatic(TExcelColor::AutoDefaultBackground));
    EXPECT_EQ(g.Patterns.GetPattern(6).BgColor, TExcelColor::FromAutomatic(TExcelColor::AutoDefaultForeground));
    // The lightUp pattern has the number 15. It is the counterpart of the solid fill before it:
    // its colours are written the same way, and the two automatic colours come out the other way
    // round.
    EXPECT_EQ(g.Patterns.GetPattern(7).Pattern, 15);
    EXPECT_EQ(g.Patterns.GetPattern(7).FgColor, TExcelColor::FromAutomatic(TExcelColor::AutoDefaultForeground));
    EXPECT_EQ(g.Patterns.GetPattern(7).BgColor, TExcelColor::FromAutomatic(TExcelColor::AutoDefaultBackground));
    // A pattern name nobody knows reads as no pattern, and the entry still takes its place.
    EXPECT_EQ(g.Patterns.GetPattern(8).Pattern, TZvFillPattern::PatternNone);

    ASSERT_EQ(g.Borders.Count(), 3);
    const TZvBorders down = g.Borders.GetBorder(1);
    EXPECT_EQ(down.DiagonalStyle, TDiagonalStyle::Down);
    // The medium style has the number 2. This side has no colour element, which the next check
    // needs.
    EXPECT_EQ(down.Right.Style, 2);
    // Without a colour a side keeps the default one; an automatic colour is the foreground.
    EXPECT_EQ(down.Right.Color, TZvBorders::CreateDefault().Right.Color);
    EXPECT_EQ(down.Left.Color, TExcelColor::FromAutomatic(TExcelColor::AutoDefaultForeground));
    // Lines between cells and start/end sides are not a cell format's.
    EXPECT_TRUE(down.Top.Style == 0 && down.Bottom.Style == 0);
    const TZvBorders up = g.Borders.GetBorder(2);
    EXPECT_EQ(up.DiagonalStyle, TDiagonalStyle::Up);
    // The dashDot style has the number 9.
    EXPECT_EQ(up.Top.Style, 9);
    EXPECT_EQ(up.Top.Color, TExcelColor::FromArgb(0xFF0000FF));
    // A style name nobody knows reads as no line.
    EXPECT_EQ(up.Bottom.Style, 0);

    // In a differential format: the pattern is solid, only the colour given;
    // a diagonal attribute gives the direction even when it is off.
    const TDXFRecord& dxf = *g.DXFs.GetDXF(0);
    EXPECT_EQ(dxf.Fill.Pattern, TZvFillPattern::PatternSolid);
    EXPECT_EQ(dxf.FillOptions, (TDxfFillOptions{false, true, false}));
    // diagonalDown is given as 0: the direction is none, and the flag in the next line says that
    // this was stated. Without the flag it would look like a format that leaves the diagonals
    // alone.
    EXPECT_EQ(dxf.Borders.DiagonalStyle, TDiagonalStyle::None);
    EXPECT_TRUE(dxf.BorderOptions.DiagonalStyle);
    EXPECT_FALSE(dxf.BorderOptions.Left);
    ASSERT_TRUE(dxf.OutsideBorders);
    // The vertical line between cells is kept for a differential format, while the same element in
    // the borders table above is passed over.
    EXPECT_TRUE(dxf.OutsideBorders->VerticalGiven);
    EXPECT_EQ(dxf.OutsideBorders->Vertical.Style, 1);
}

// Each check loads a small workbook with another calcPr element. The settings end up in different
// places: the workbook, its globals, and records that are held in their binary form.
TEST(XlsxWorkbookPart, CalculationSettings)
{
    // Returns the book by pointer, so the temporary one lives to the end of the statement that
    // asks it for a single setting.
    auto load = [](const std::string& calcPr) {
        TPackageBuilder b;
        b.Workbook("");
        b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs + "\">" + calcPr +
                                       "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
        return std::make_unique<TBook>(b);
    };
    // A1 is the style when refMode says so and when it is left out; R1C1 must be named.
    EXPECT_FALSE(load("<calcPr refMode=\"A1\"/>")->File.Workbook().GetR1C1());
    EXPECT_FALSE(load("<calcPr/>")->File.Workbook().GetR1C1());
    EXPECT_TRUE(load("<calcPr refMode=\"R1C1\"/>")->File.Workbook().GetR1C1());
    // concurrentCalc switched on gives -1 and switched off gives 0 as the thread count; the
    // element names no number of threads here.
    EXPECT_EQ(load("<calcPr concurrentCalc=\"1\"/>")->File.Workbook().Globals->GetCalcThreadCount(), -1);
    EXPECT_EQ(load("<calcPr concurrentCalc=\"0\"/>")->File.Workbook().Globals->GetCalcThreadCount(), 0);
    // Held in a variable, unlike the loads above, because the reference taken next points into
    // this book and is used by several checks.
    auto full = load("<calcPr calcId=\"191029\" calcMode=\"manual\" fullCalcOnLoad=\"1\" fullPrecision=\"0\"/>");
    const TWorkbookGlobals& g = *full->File.Workbook().Globals;
    EXPECT_TRUE(g.FullCalcOnLoad);
    // The flag is the opposite of the attribute: fullPrecision="0" means that calculation uses the
    // displayed values.
    EXPECT_TRUE(g.PrecisionAsDisplayed);
    ASSERT_TRUE(g.RecalcId);
    // The calculation engine's id is a 32-bit number at byte 4 of its record.
    EXPECT_EQ(g.RecalcId->GetCardinal(4), 191029u);
    ASSERT_TRUE(g.CalcOptions.CalcMode);
    // Manual calculation is stored as 0.
    EXPECT_EQ(g.CalcOptions.CalcMode->GetWord(0), 0);
}

// A sheet whose relationship id is blank names no part: it is read empty,
// and the error event hears of it.
TEST(XlsxDamagedInput, ASheetNamingNoPartIsReadEmptyWithAReport)
{
    TPackageBuilder b;
    b.Workbook("<sheetData><row r=\"2\"><c r=\"B2\"><v>4</v></c></row></sheetData>");
    // Replaces the workbook part so that a second sheet, Lost, is listed with a blank r:id. The
    // first keeps its relationship to the sheet part that Workbook made.
    b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                   "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>"
                                   "<sheet name=\"Lost\" sheetId=\"2\" r:id=\" \"/></sheets></workbook>");
    TReportCollector reports;
    TBook loaded(b);
    EXPECT_EQ(loaded.File.GetSheetCount(), 2);
    EXPECT_EQ(loaded.Value(1, 1).AsNumber(), 4);
    // Lost still counts as a sheet, with no rows. The report names it by its sheet name, since
    // there is no part name to give.
    EXPECT_EQ(loaded.File.GetSheetRowCount(2), 0);
    EXPECT_TRUE(reports.Mentions(u"The sheet \"Lost\" names no part"));
}

// A damaged content types table leaves XML parts without a type: each is
// read as the relationship that names it says, with a report; one whose
// relationship is of no known type either is left out, reported.
TEST(XlsxDamagedInput, AnUntypedPartIsReadAsItsRelationshipSays)
{
    const std::string cNs = "http://schemas.openxmlformats.org/drawingml/2006/chart";
    // A sheet with a shared string, a number format, a note, a table and a
    // chart; a custom XML item; a package part of a type nobody reads.
    const auto book = [&] {
        TPackageBuilder b;
        // B2 uses the number format 0.000 and C2 the shared string, so one look at each cell shows
        // whether the styles and strings parts were read. The drawing and the table are named by
        // the sheet, and their relationships are added below.
        b.Workbook("<sheetData><row r=\"2\"><c r=\"B2\" s=\"1\"><v>4</v></c><c r=\"C2\" t=\"s\"><v>0</v></c></row>"
                   "</sheetData><drawing r:id=\"rIdD\"/><tableParts count=\"1\"><tablePart r:id=\"rIdT\"/></tableParts>",
                   "<numFmts><numFmt numFmtId=\"170\" formatCode=\"0.000\"/></numFmts><cellXfs><xf/>"
                   "<xf numFmtId=\"170\" applyNumberFormat=\"1\"/></cellXfs>",
                   "<si><t>kept</t></si>");
        // The sheet XML does not mention the comments part. It is reached through this
        // relationship alone.
        b.Rel("/xl/worksheets/sheet1.xml", {"rIdC", RelBase + "comments", "../comments1.xml"});
        b.Part("/xl/comments1.xml", "<comments xmlns=\"" + MainNs + "\"><authors><author>A</author></authors>"
                                    "<commentList><comment ref=\"C3\" authorId=\"0\"><text><t>note</t></text></comment>"
                                    "</commentList></comments>");
        b.Rel("/xl/worksheets/sheet1.xml", {"rIdT", RelBase + "table", "../tables/table1.xml"});
        b.Part("/xl/tables/table1.xml", "<table xmlns=\"" + MainNs + "\" id=\"1\" name=\"T1\" displayName=\"T1\" "
                                        "ref=\"E3:F5\"><tableColumns count=\"2\"><tableColumn id=\"1\" name=\"a\"/>"
                                        "<tableColumn id=\"2\" name=\"b\"/></tableColumns></table>");
        b.Rel("/xl/worksheets/sheet1.xml", {"rIdD", RelBase + "drawing", "../drawings/drawing1.xml"});
        b.Part("/xl/drawings/drawing1.xml", ChartFrameDrawing("r:id=\"rId7\""));
        b.Rel("/xl/drawings/drawing1.xml", {"rId7", RelBase + "chart", "../charts/chart1.xml"});
        b.Part("/xl/charts/chart1.xml", "<c:chartSpace xmlns:c=\"" + cNs + "\"><c:chart><c:plotArea/></c:chart>"
                                        "</c:chartSpace>");
        b.Rel("/xl/workbook.xml", {"rIdX", RelBase + "customXml", "../customXml/item1.xml"});
        b.Part("/customXml/item1.xml", "<data>kept</data>");
        b.Rel("", {"rId1", RelBase + "officeDocument", "xl/workbook.xml"});
        // The type of this relationship is one the loader does not know. As long as the part has a
        // content type it is kept; without one nothing says what it is.
        b.Rel("", {"rId2", "http://example.com/relationships/own", "own/part.xml"});
        b.Part("/own/part.xml", "<own/>");
        return b;
    };
    // The eight parts that lose their type when the default for xml is gone and whose
    // relationships still say what they are. The workbook part is not among them; the cases that
    // damage its own type add it.
    const std::vector<std::string> allRead = {"/xl/worksheets/sheet1.xml", "/xl/styles.xml", "/xl/sharedStrings.xml",
                                              "/xl/comments1.xml", "/xl/tables/table1.xml",
                                              "/xl/drawings/drawing1.xml", "/xl/charts/chart1.xml",
                                              "/customXml/item1.xml"};
    // Read and LeftOut are both expectations: every name in them must have its own report, and the
    // total is checked against their sizes.
    struct TCase {
        const char* Damage;
        TPackageBuilder Package;
        // The parts read without a type, and those left out.
        std::vector<std::string> Read, LeftOut;
        int32_t FileFormat = FileFormatXlsx;
        // A report on the table as a whole.
        const char16_t* TableReport = nullptr;
    };
    std::vector<TCase> cases;
    // Each case is put into the list first and its package damaged through cases.back(), which
    // must happen before the next case is added.
    cases.push_back({"the default for xml lost", book(), allRead, {"/own/part.xml"}});
    cases.back().Package.Default("xml", "");
    cases.push_back({"the default for xml blank", book(), allRead, {"/own/part.xml"}});
    cases.back().Package.Default("xml", " ");
    cases.push_back({"the default for xml misspelt", book(), allRead, {"/own/part.xml"}});
    // The extension is written xlm, so the table has an entry, but none that fits the parts.
    cases.back().Package.Default("xml", "").Default("xlm", "application/xml");
    // Without the whole table there is one report for it instead of one for each part, so Read is
    // empty. The part with the unknown relationship is still left out and reported by name.
    cases.push_back({"no content types at all", book(), {}, {"/own/part.xml"}, FileFormatXlsx,
                     u"The package has no [Content_Types].xml"});
    cases.back().Package.WithoutContentTypes();
    // The workbook opens as its relationship says: with macros when it
    // holds a VBA project.
    for (const bool macros : {false, true}) {
        TPackageBuilder b = book();
        b.Default("xml", "");
        // The workbook part's own type is blanked as well, so it has to be recognised by the
        // package's relationship to it. It is then listed among the parts read without a type.
        b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                       "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                                       "</workbook>",
               " ");
        if (macros) {
            b.Rel("/xl/workbook.xml", {"rIdV", "http://schemas.microsoft.com/office/2006/relationships/vbaProject",
                                       "vbaProject.bin"});
            b.Part("/xl/vbaProject.bin", "VBA");
        }
        // A copy, so that adding the workbook part does not change the list the other cases use.
        std::vector<std::string> read = allRead;
        read.push_back("/xl/workbook.xml");
        cases.push_back({macros ? "the workbook's type lost, with a VBA project" : "the workbook's type lost", b, read,
                         {"/own/part.xml"}, macros ? FileFormatXlsm : FileFormatXlsx});
    }
    // A content type that contradicts the relationship: the part is read
    // as the relationship says, as a part typed application/xml is.
    cases.push_back({"a worksheet typed as a chart", book(), {}, {}});
    cases.back().Package.Part("/xl/worksheets/sheet1.xml",
                              "<worksheet xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs + "\"><sheetData><row r=\"2\">"
                              "<c r=\"B2\" s=\"1\"><v>4</v></c><c r=\"C2\" t=\"s\"><v>0</v></c></row></sheetData>"
                              "<drawing r:id=\"rIdD\"/><tableParts count=\"1\"><tablePart r:id=\"rIdT\"/></tableParts>"
                              "</worksheet>",
                              "application/vnd.openxmlformats-officedocument.drawingml.chart+xml");
    // Every case is checked for the same content, one item for each kind of part. A part that was
    // reported as read but not used would be found here.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Damage);
        TReportCollector reports;
        try {
            TBook loaded(c.Package);
            // Value counts from 0 and the File methods from 1, so both this line and the format in
            // the next concern B2.
            EXPECT_EQ(loaded.Value(1, 1).AsNumber(), 4);
            EXPECT_EQ(loaded.File.GetCellFormatRecord(2, 2).Format, u"0.000");
            EXPECT_EQ(loaded.Value(1, 2).ToStringValue(), u"kept");
            EXPECT_EQ(loaded.File.GetCommentText(3, 3).ToString(), u"note");
            EXPECT_EQ(loaded.Sheet().XlsxTableList.Count(), 1);
            // A failed ASSERT leaves the whole test and not just this pass, so the cases after it
            // would not run. It is used where the next line would follow a missing pointer or
            // index an empty list.
            ASSERT_TRUE(loaded.Sheet().ChartDef);
            ASSERT_EQ(loaded.Sheet().ChartDef->Count(), 1);
            // The list holds drawing records of a common base type; the cast gives null if the
            // object is not a chart. The chart's content, checked after it, comes from the
            // separate chart part.
            const auto* chart = dynamic_cast<const TXlsxChartRecord*>(loaded.Sheet().ChartDef->GetItem(0));
            ASSERT_NE(chart, nullptr);
            EXPECT_NE(chart->Space, nullptr);
            ASSERT_EQ(loaded.File.GetCustomDataCount(), 1);
            EXPECT_EQ(loaded.File.GetCustomXml(1).Xml, u"<data>kept</data>");
            // The part of the unknown relationship is the only one without a field of its own. It
            // is kept in the cases that do not list it as left out and is gone in the others.
            EXPECT_EQ(loaded.File.HasKeptPackageParts(), c.LeftOut.empty());
            EXPECT_EQ(loaded.File.GetKeptFileFormat(), c.FileFormat);
        } catch (const Exception& e) {
            // An exception counts as a failure of this case, and the loop goes on to the next one.
            ADD_FAILURE() << e.what();
        }
        // For the first case this is 8 parts read and 1 left out, so 9 reports. Without any
        // content types it is 0 + 1 + 1 = 2.
        EXPECT_EQ(reports.Reports.size(), c.Read.size() + c.LeftOut.size() + (c.TableReport ? 1 : 0));
        if (c.TableReport) {
            EXPECT_TRUE(reports.Mentions(c.TableReport));
        }
        // The names are searched with their quotation marks around them, so a part cannot be found
        // through another whose name contains its own.
        for (const std::string& name : c.Read)
            EXPECT_TRUE(reports.Mentions(u"\"" + Utf8ToUtf16(name) + u"\" has no content type; it is read")) << name;
        for (const std::string& name : c.LeftOut)
            EXPECT_TRUE(reports.Mentions(u"\"" + Utf8ToUtf16(name) + u"\" has no content type and its relationship"))
                << name;
    }
}

// A sheet whose part has no type and whose relationship is of no known
// type is left out: the sheet stays, empty, and the rest loads.
TEST(XlsxDamagedInput, AnUntypedPartOfAnUnknownRelationshipIsLeftOut)
{
    TPackageBuilder b;
    b.Workbook("<sheetData><row r=\"2\"><c r=\"B2\"><v>4</v></c></row></sheetData>", "", "<si><t>kept</t></si>");
    b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                   "\"><sheets><sheet name=\"Lost\" sheetId=\"1\" r:id=\"rId5\"/>"
                                   "<sheet name=\"Kept\" sheetId=\"2\" r:id=\"rId4\"/></sheets></workbook>");
    // The type worksheetX is no known one. Together with the missing content type nothing is left
    // to tell what the part is, although the workbook lists it as a sheet.
    b.Rel("/xl/workbook.xml", {"rId5", RelBase + "worksheetX", "worksheets/sheet1.xml"});
    b.Rel("/xl/workbook.xml", {"rId4", RelBase + "worksheet", "worksheets/sheet2.xml"});
    // The second sheet's part has a content type of its own, so it does not depend on the default
    // for xml that is removed below and gives no report.
    b.Part("/xl/worksheets/sheet2.xml", "<worksheet xmlns=\"" + MainNs + "\"><sheetData><row r=\"1\"><c r=\"A1\" "
                                        "t=\"s\"><v>0</v></c></row></sheetData></worksheet>",
           "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
    // Taking the default away leaves two parts without a type: sheet1.xml, which is left out, and
    // the shared strings, which are read by their relationship. These are the two reports counted
    // at the end.
    b.Default("xml", "");
    TReportCollector reports;
    TBook loaded(b);
    ASSERT_EQ(loaded.File.GetSheetCount(), 2);
    EXPECT_EQ(loaded.File.GetSheetRowCount(1), 0);
    // GetCellValue reads from the active sheet, so the second one is made active first. Its cell
    // is a shared string, which shows that the strings part was read as well.
    loaded.File.SetActiveSheetIndex(2);
    EXPECT_EQ(loaded.File.GetCellValue(1, 1).ToStringValue(), u"kept");
    EXPECT_TRUE(reports.Mentions(u"\"/xl/worksheets/sheet1.xml\" has no content type and its relationship's type"));
    EXPECT_TRUE(reports.Mentions(u"\"/xl/sharedStrings.xml\" has no content type; it is read"));
    EXPECT_EQ(reports.Reports.size(), 2u);
}

// A part or an attribute that does not read costs only what it holds: the
// workbook loads with the rest of its sheet, and the error event hears of
// the damage.
TEST(XlsxDamagedInput, APartOrAttributeCostsOnlyWhatItHolds)
{
    // The row that every case must bring through: the loop at the end reads the 4 in B2 whatever
    // else the package holds.
    const std::string kept = "<row r=\"2\"><c r=\"B2\"><v>4</v></c></row>";
    // Builds a sheet from what stands before the rows and what stands after them, as the schema
    // orders the elements. A case that damages the rows passes its own sheetData, which must
    // contain B2 with the value 4 as well.
    const auto sheet = [&](const std::string& before, const std::string& after,
                           const std::string& data = "") {
        TPackageBuilder b;
        b.Workbook(before + (data.empty() ? "<sheetData>" + kept + "</sheetData>" : data) + after);
        return b;
    };
    // One kind of damage, with the package that has it. Kept is optional; without it only B2 and
    // the number of reports are checked.
    struct TCase {
        const char* Damage;
        TPackageBuilder Package;
        // What else the load keeps, beyond B2.
        std::function<void(TBook&)> Kept = {};
        // One report, unless the damage costs two things.
        size_t Reports = 1;
    };
    // The entries at 3 and 5, the core properties and the font colour, are unfinished here and are
    // completed further down through cases[3] and cases[5]. Anything added to the list must
    // therefore come after these six.
    std::vector<TCase> cases = {
        {"a row flag that is no boolean",
         sheet("", "", "<sheetData><row r=\"1\" customHeight=\"NaN\" ht=\"30\"/>" + kept + "</sheetData>")},
        {"a print flag that is no boolean", sheet("", "<printOptions gridLines=\"-1\"/>")},
        {"a column flag that is no boolean", sheet("<cols><col min=\"1\" max=\"2\" width=\"9\" customWidth=\"abc\"/></cols>", "")},
        {"the core properties cut short", sheet("", "")},
        {"a table whose relationship the sheet lacks",
         sheet("", "<tableParts count=\"1\"><tablePart r:id=\"rId9\"/></tableParts>")},
        {"a font colour that is no hex number", TPackageBuilder()},
    };
    // A sheet drawing of one chart frame (its c:chart with the attributes
    // given) and the chart part of rId7.
    const std::string cNs = "http://schemas.openxmlformats.org/drawingml/2006/chart";
    // The sheet names the drawing, the drawing names the chart as rId7, and the chart is a part of
    // its own. A case can damage the frame's attributes or the chart part without touching the
    // other.
    const auto chart = [&](const std::string& chartAttributes, const std::string& chartPart) {
        TPackageBuilder b = sheet("", "<drawing r:id=\"rId5\"/>");
        b.Rel("/xl/worksheets/sheet1.xml", {"rId5", RelBase + "drawing", "../drawings/drawing1.xml"});
        b.Part("/xl/drawings/drawing1.xml", ChartFrameDrawing(chartAttributes));
        b.Rel("/xl/drawings/drawing1.xml", {"rId7", RelBase + "chart", "../charts/chart1.xml"});
        b.Part("/xl/charts/chart1.xml", chartPart);
        return b;
    };
    const std::string chartPart = "<c:chartSpace xmlns:c=\"" + cNs + "\"><c:chart><c:plotArea/></c:chart></c:chartSpace>";
    // Half of the text ends in the middle of the part with its elements still open.
    cases.push_back({"a chart part cut short", chart("r:id=\"rId7\"", chartPart.substr(0, chartPart.size() / 2))});
    cases.push_back({"a chart frame that names no chart part", chart("", chartPart)});
    {
        std::string mismatched = chartPart;
        // The 10 is the length of the end tag searched for. The search includes the closing
        // bracket, so it does not stop at the end tag of chartSpace.
        mismatched.replace(mismatched.find("</c:chart>"), 10, "</c:chartX>");
        cases.push_back({"a chart part whose end tag closes another element", chart("r:id=\"rId7\"", mismatched)});
    }
    // A drawing object whose anchor row does not read is anchored at the
    // first row; a comment box whose row does not read loses its look.
    cases.push_back({"a drawing anchor row that does not read", sheet("", "<drawing r:id=\"rId5\"/>"),
                     [](TBook& loaded) { EXPECT_EQ(loaded.File.GetObjectCount(), 1); }});
    // The drawing and its relationship are added to the case just put into the list. cases.back()
    // must be used before the next push_back, which changes what it refers to.
    cases.back().Package.Rel("/xl/worksheets/sheet1.xml", {"rId5", RelBase + "drawing", "../drawings/drawing1.xml"});
    cases.back().Package.Part(
        "/xl/drawings/drawing1.xml",
        "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><xdr:twoCellAnchor><xdr:from><xdr:col>1"
        "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>abc</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to>"
        "<xdr:col>3</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>4</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>"
        "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"2\" name=\"Box\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr>"
        "<a:prstGeom prst=\"rect\"/></xdr:spPr></xdr:sp><xdr:clientData/></xdr:twoCellAnchor></xdr:wsDr>");
    // A drawing object whose anchor lacks its row or its end, or a picture
    // without its image: the object stays, reported.
    const auto drawingOf = [&](const std::string& anchor) {
        // The same sheet and relationship for every drawing case; only the anchor inside the
        // drawing differs.
        TPackageBuilder b = sheet("", "<drawing r:id=\"rId5\"/>");
        b.Rel("/xl/worksheets/sheet1.xml", {"rId5", RelBase + "drawing", "../drawings/drawing1.xml"});
        b.Part("/xl/drawings/drawing1.xml",
               "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
               "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">" + anchor + "</xdr:wsDr>");
        return b;
    };
    // An anchor's start and end are kept apart so that a case can leave out either of them, or a
    // piece of one. Rows and columns count from 0 in a drawing.
    const std::string from = "<xdr:from><xdr:col>1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row>"
                             "<xdr:rowOff>0</xdr:rowOff></xdr:from>";
    const std::string to = "<xdr:to><xdr:col>3</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>4</xdr:row>"
                           "<xdr:rowOff>0</xdr:rowOff></xdr:to>";
    const std::string box = "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"2\" name=\"Box\"/><xdr:cNvSpPr/></xdr:nvSpPr>"
                            "<xdr:spPr><a:prstGeom prst=\"rect\"/></xdr:spPr></xdr:sp><xdr:clientData/>";
    const auto oneObject = [](TBook& loaded) { EXPECT_EQ(loaded.File.GetObjectCount(), 1); };
    {
        std::string noRow = from;
        // Cuts out the whole row element, tags and value. The length is taken from the same text
        // that is in the start above, so the two must be changed together.
        noRow.erase(noRow.find("<xdr:row>"), std::strlen("<xdr:row>1</xdr:row>"));
        cases.push_back({"a drawing anchor without its row",
                         drawingOf("<xdr:twoCellAnchor>" + noRow + to + box + "</xdr:twoCellAnchor>"), oneObject});
    }
    // Here only the single report and the sheet's content are checked, not how many objects there
    // are.
    cases.push_back({"a drawing anchor without its end", drawingOf("<xdr:twoCellAnchor>" + from + box +
                                                                   "</xdr:twoCellAnchor>")});
    // The picture has both ends of its anchor and a shape, but no blipFill, and so names no image.
    cases.push_back({"a picture without its image",
                     drawingOf("<xdr:twoCellAnchor>" + from + to + "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"2\" "
                               "name=\"Pic\"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:spPr><a:prstGeom prst=\"rect\"/>"
                               "</xdr:spPr></xdr:pic><xdr:clientData/></xdr:twoCellAnchor>"),
                     oneObject});
    // A note on C3 with a VML drawing of those shapes.
    auto noteWithVml = [&](auto& package, const std::string& shapes) {
        package.Rel("/xl/worksheets/sheet1.xml", {"rIdC", RelBase + "comments", "../comments1.xml"});
        package.Part("/xl/comments1.xml", "<comments xmlns=\"" + MainNs +
                                              "\"><authors><author>A</author></authors><commentList>"
                                              "<comment ref=\"C3\" authorId=\"0\"><text><t>kept</t></text>"
                                              "</comment></commentList></comments>");
        package.Rel("/xl/worksheets/sheet1.xml", {"rIdV", RelBase + "vmlDrawing", "../drawings/vmlDrawing1.vml"});
        package.Part("/xl/drawings/vmlDrawing1.vml",
                     "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:x=\"urn:schemas-microsoft-com:office:excel\">" +
                         shapes + "</xml>",
                     "application/vnd.openxmlformats-officedocument.vmlDrawing");
    };
    cases.push_back({"a comment box whose row does not read", sheet("", "<legacyDrawing r:id=\"rIdV\"/>"),
                     [](TBook& loaded) { EXPECT_EQ(loaded.File.GetCommentText(3, 3).ToString(), u"kept"); }});
    // The shape's Row reads abc, so the box cannot be matched to the note on C3 by its cell. The
    // note's text comes from the comments part and is not affected. Column 2, counted from 0, is
    // C.
    noteWithVml(cases.back().Package,
                "<v:shape id=\"_x0000_s1025\" type=\"#_x0000_t202\" fillcolor=\"#123456\"><v:textbox/>"
                "<x:ClientData ObjectType=\"Note\"><x:Anchor>2, 15, 2, 10, 4, 15, 6, 4</x:Anchor><x:Row>abc</x:Row>"
                "<x:Column>2</x:Column></x:ClientData></v:shape>");
    // A conditional format's range or rule that does not read costs only
    // itself.
    for (const std::string format :
         {"<conditionalFormatting sqref=\"abc C3:D4\"><cfRule type=\"expression\" priority=\"1\"><formula>TRUE"
          "</formula></cfRule></conditionalFormatting>",
          "<conditionalFormatting><cfRule type=\"expression\" priority=\"1\"><formula>TRUE</formula></cfRule>"
          "</conditionalFormatting><conditionalFormatting sqref=\"C3:D4\"><cfRule type=\"expression\" "
          "priority=\"2\"><formula>TRUE</formula></cfRule></conditionalFormatting>",
          "<conditionalFormatting sqref=\"abc\"><cfRule type=\"expression\" priority=\"1\"><formula>TRUE</formula>"
          "</cfRule></conditionalFormatting><conditionalFormatting sqref=\"C3:D4\"><cfRule type=\"expression\" "
          "priority=\"2\"><formula>TRUE</formula></cfRule></conditionalFormatting>",
          "<conditionalFormatting sqref=\"C3:D4\"><cfRule type=\"NaN\" priority=\"1\"/><cfRule type=\"expression\" "
          "priority=\"2\"><formula>TRUE</formula></cfRule></conditionalFormatting>",
          "<conditionalFormatting sqref=\"C3:D4\"><cfRule type=\"cellIs\" operator=\"bogus\" priority=\"1\">"
          "<formula>1</formula></cfRule><cfRule type=\"expression\" priority=\"2\"><formula>TRUE</formula></cfRule>"
          "</conditionalFormatting>"})
        cases.push_back({"a conditional format range or rule that does not read", sheet("", format),
                         [](TBook& loaded) {
                             // In every one of the five texts just one format with one rule on
                             // C3:D4 is sound, so the same check fits all of them. Row 3 is 2 when
                             // counted from 0.
                             ASSERT_EQ(loaded.Sheet().ConditionalFormats->Count(), 1);
                             const TConditionalFormatDXF& f = loaded.Sheet().ConditionalFormats->GetItem(0);
                             EXPECT_EQ(f.Bounds().Top, 2);
                             EXPECT_EQ(f.Rules.size(), 1u);
                         }});
    // A VML comment box of a kind VML lacks: the note stays, with the
    // standard box.
    cases.push_back({"a VML shape of no known kind", sheet("", "<legacyDrawing r:id=\"rIdV\"/>"),
                     [](TBook& loaded) { EXPECT_EQ(loaded.File.GetCommentText(3, 3).ToString(), u"kept"); }});
    // Two shapes: the first is the note's box with the unknown kind, the second a form control of
    // a kind called Edit. The case allows one report in all.
    noteWithVml(cases.back().Package,
                "<v:shape id=\"_x0000_s1025\" type=\"#_x0000_t202\"><v:textbox/><x:ClientData ObjectType=\"abc\">"
                "<x:Anchor>2, 15, 2, 10, 4, 15, 6, 4</x:Anchor><x:Row>2</x:Row><x:Column>2</x:Column></x:ClientData>"
                "</v:shape><v:shape id=\"_x0000_s1026\" type=\"#_x0000_t202\"><x:ClientData ObjectType=\"Edit\">"
                "<x:Anchor>2, 15, 2, 10, 4, 15, 6, 4</x:Anchor></x:ClientData></v:shape>");
    // Two tables; damage to the first costs only the table, or its filter.
    const std::string tableXml = "<table xmlns=\"" + MainNs +
                                 "\" id=\"1\" name=\"T1\" displayName=\"T1\" ref=\"C3:D5\"><autoFilter ref=\"C3:D5\"/>"
                                 "<tableColumns count=\"2\"><tableColumn id=\"1\" name=\"a\"/>"
                                 "<tableColumn id=\"2\" name=\"b\"/></tableColumns></table>";
    // The first table is the one a case damages and the second is sound. Whatever happens to the
    // first, T2 must remain.
    const auto withTables = [&](const std::string& first) {
        TPackageBuilder b = sheet("", "<tableParts count=\"2\"><tablePart r:id=\"rIdT1\"/><tablePart r:id=\"rIdT2\"/>"
                                      "</tableParts>");
        b.Rel("/xl/worksheets/sheet1.xml", {"rIdT1", RelBase + "table", "../tables/table1.xml"});
        b.Rel("/xl/worksheets/sheet1.xml", {"rIdT2", RelBase + "table", "../tables/table2.xml"});
        b.Part("/xl/tables/table1.xml", first);
        std::string second = tableXml;
        // Each entry replaces the first place still holding it. T1 and the range stand twice in
        // the list because each occurs twice in the text: the name and the display name, the
        // table's range and the filter's. For the id the first occurrence is the table's own and
        // not a column's.
        for (const char* from : {"id=\"1\"", "T1", "T1", "C3:D5", "C3:D5"}) {
            const std::string to = std::string(from) == "T1" ? "T2" : std::string(from) == "C3:D5" ? "F3:G5" : "id=\"2\"";
            second.replace(second.find(from), std::strlen(from), to);
        }
        b.Part("/xl/tables/table2.xml", second);
        return b;
    };
    // Makes the check for a case from the number of tables that must be left and whether the
    // damaged one keeps its filter. The last table is T2 in either case. The filter is looked at
    // only when both tables stayed.
    const auto tablesKept = [](int32_t count, bool filter) {
        return [count, filter](TBook& loaded) {
            const TXlsxTableList& tables = loaded.Sheet().XlsxTableList;
            ASSERT_EQ(tables.Count(), count);
            EXPECT_EQ(tables.GetItem(count - 1).DisplayName, u"T2");
            if (count == 2) {
                EXPECT_EQ(tables.GetItem(0).AutoFilter != nullptr, filter);
            }
        };
    };
    // Cut in half, the part gives no table at all, so one is left.
    cases.push_back({"a table part cut short", withTables(tableXml.substr(0, tableXml.size() / 2)), tablesKept(1, false)});
    {
        std::string mismatched = tableXml;
        // The 15 characters are the length of the end tag that is replaced by one for another
        // element.
        mismatched.replace(mismatched.find("</tableColumns>"), 15, "</tableColumn>");
        cases.push_back({"a table part whose end tag closes another element", withTables(mismatched), tablesKept(1, false)});
    }
    {
        std::string badRange = tableXml;
        // The first occurrence is the table's own range. Without it the table has no place and is
        // dropped, while the filter's range, changed below, costs only the filter.
        badRange.replace(badRange.find("C3:D5"), 5, "abc");
        cases.push_back({"a table range that does not read", withTables(badRange), tablesKept(1, false)});
        std::string badFilter = tableXml;
        // Searched from the end, so it is the filter's range that changes.
        badFilter.replace(badFilter.rfind("C3:D5"), 5, "-1");
        cases.push_back({"a table filter range that does not read", withTables(badFilter), tablesKept(2, false)});
    }
    {
        // Takes the text by value, so tableXml stays whole for the cases after it.
        const auto remove = [](std::string xml, const std::string& what) {
            xml.erase(xml.find(what), what.size());
            return xml;
        };
        cases.push_back({"a table without cells", withTables(remove(tableXml, " ref=\"C3:D5\"")), tablesKept(1, false)});
        // The display name is missing but the name attribute is still T1, and it is used in its
        // place. The table stays.
        cases.push_back({"a table without a display name", withTables(remove(tableXml, " displayName=\"T1\"")),
                         [](TBook& loaded) {
                             ASSERT_EQ(loaded.Sheet().XlsxTableList.Count(), 2);
                             EXPECT_EQ(loaded.Sheet().XlsxTableList.GetItem(0).DisplayName, u"T1");
                         }});
        // First the whole filter element is taken out, then one without a range is put in at the
        // same place. The position found in the full text is right for the shortened one too,
        // since everything before the filter is unchanged.
        cases.push_back({"a table filter without cells", withTables(remove(tableXml, "<autoFilter ref=\"C3:D5\"/>")
                                                                        .insert(tableXml.find("<autoFilter"), "<autoFilter/>")),
                         tablesKept(2, false)});
        // The first column loses its name and gets Column1, by its position. A table's columns
        // need names, since formulas refer to them.
        cases.push_back({"a table column without a name", withTables(remove(tableXml, " name=\"a\"")),
                         [](TBook& loaded) {
                             ASSERT_EQ(loaded.Sheet().XlsxTableList.Count(), 2);
                             EXPECT_EQ(loaded.Sheet().XlsxTableList.GetItem(0).Column(0).Name, u"Column1");
                         }});
    }
    // There is no r:id and no part either, so the element itself is the damage.
    cases.push_back({"a legacy drawing that names no relationship", sheet("", "<legacyDrawing/>")});
    cases.push_back({"a comment that names no cell", sheet("", "")});
    cases.back().Package.Part("/xl/comments1.xml", "<comments xmlns=\"" + MainNs +
                                                       "\"><authors><author>A</author></authors><commentList>"
                                                       "<comment authorId=\"0\"><text><t>lost</t></text></comment>"
                                                       "</commentList></comments>");
    cases.back().Package.Rel("/xl/worksheets/sheet1.xml", {"rId6", RelBase + "comments", "../comments1.xml"});
    cases.push_back({"a comments part whose end tag closes another element", sheet("", "")});
    cases.back().Package.Part("/xl/comments1.xml", "<comments xmlns=\"" + MainNs +
                                                       "\"><authors><author>A</author></authors><commentList>"
                                                       "<comment ref=\"C3\" authorId=\"0\"><text><t>lost</text></t>"
                                                       "</comment></commentList></comments>");
    cases.back().Package.Rel("/xl/worksheets/sheet1.xml", {"rId6", RelBase + "comments", "../comments1.xml"});
    // The note stays, only without its author.
    for (const char* authorId : {"abc", "1", "-1"}) {
        // There is one author, with index 0. The ids tried are no number, one past the list and a
        // negative one; all three leave the author's name empty and keep the text.
        cases.push_back({"a comment whose author does not read", sheet("", ""), [](TBook& loaded) {
                             EXPECT_EQ(loaded.File.GetCommentText(3, 3).ToString(), u"kept");
                             EXPECT_EQ(loaded.File.GetRowCommentAuthor(3, 1), u"");
                         }});
        cases.back().Package.Part("/xl/comments1.xml",
                                  "<comments xmlns=\"" + MainNs + "\"><authors><author>A</author></authors>"
                                  "<commentList><comment ref=\"C3\" authorId=\"" + authorId +
                                      "\"><text><t>kept</t></text></comment></commentList></comments>");
        cases.back().Package.Rel("/xl/worksheets/sheet1.xml", {"rId6", RelBase + "comments", "../comments1.xml"});
    }
    cases.push_back({"an external book whose relationship its part lacks", sheet("", "")});
    cases.back().Package.Part("/xl/workbook.xml",
                              "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                  "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                                  "<externalReferences><externalReference r:id=\"rId5\"/></externalReferences>"
                                  "</workbook>");
    cases.back().Package.Rel("/xl/workbook.xml", {"rId5", RelBase + "externalLink", "externalLinks/externalLink1.xml"});
    // The external book names rId9, but no relationship is added for the part, so the file that it
    // stands for is unknown.
    cases.back().Package.Part("/xl/externalLinks/externalLink1.xml",
                              "<externalLink xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                  "\"><externalBook r:id=\"rId9\"><sheetNames><sheetName val=\"One\"/>"
                                  "</sheetNames></externalBook></externalLink>");
    cases.push_back({"a sheet without a name", sheet("", "")});
    cases.back().Package.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                                      "\"><sheets><sheet sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    // The package is copied from the external book case, two places back in the list at this
    // point. The case of the sheet without a name lies between them. Moving or adding a case here
    // would change which package is copied.
    cases.push_back({"an external book without its relationship id", cases[cases.size() - 2].Package});
    cases.back().Package.Part("/xl/externalLinks/externalLink1.xml",
                              "<externalLink xmlns=\"" + MainNs + "\"><externalBook><sheetNames>"
                              "<sheetName val=\"One\"/></sheetNames></externalBook></externalLink>");
    // The same package again, now three places back because the case before this one has been
    // added.
    cases.push_back({"an external book's cached cell that names no cell", cases[cases.size() - 3].Package});
    // This time the relationship to the other file is there, so the book is sound and the damage
    // is down to one cached cell.
    cases.back().Package.Rel("/xl/externalLinks/externalLink1.xml",
                             {"rId9", RelBase + "externalLinkPath", "file:///C:/B.xlsx", true});
    cases.back().Package.Part("/xl/externalLinks/externalLink1.xml",
                              "<externalLink xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                  "\"><externalBook r:id=\"rId9\"><sheetNames><sheetName val=\"One\"/></sheetNames>"
                                  "<sheetDataSet><sheetData sheetId=\"0\"><row r=\"1\"><cell r=\"12\"><v>1</v></cell>"
                                  "<cell r=\"B1\"><v>2</v></cell></row></sheetData></sheetDataSet></externalBook>"
                                  "</externalLink>");
    // The arguments are book, sheet, row and column, counted from 1: this is B1 on the first
    // sheet. The cell before it, with the reference 12, has no column letters and is left out.
    cases.back().Kept = [](TBook& loaded) {
        EXPECT_EQ(loaded.File.GetExternalCellValue(1, 1, 1, 2).AsNumber(), 2);
    };
    // Skipped: a relationship goes by its Id.
    cases.push_back({"a relationship without an Id", sheet("", "")});
    // The styles part exists, and the only relationship to it has an empty Id.
    cases.back().Package.Part("/xl/styles.xml", "<styleSheet xmlns=\"" + MainNs + "\"><cellXfs><xf/></cellXfs></styleSheet>");
    cases.back().Package.Rel("/xl/workbook.xml", {"", RelBase + "styles", "styles.xml"});
    // Completes the sixth case, which was listed with an empty builder. The colour FFZZ0000 has
    // the right length but is no hex number.
    cases[5].Package.Workbook("<sheetData>" + kept + "</sheetData>",
                              "<fonts count=\"1\"><font><sz val=\"11\"/><color rgb=\"FFZZ0000\"/><name val=\"Arial\"/>"
                              "</font></fonts><cellXfs><xf/></cellXfs>");
    // Completes the fourth case: the text ends inside the end tag of the title.
    cases[3].Package.Part("/docProps/core.xml",
                          "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/"
                          "core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>T</dc:ti");
    cases[3].Package.Rel("", {"rId1", RelBase + "officeDocument", "xl/workbook.xml"});
    cases[3].Package.Rel("", {"rId2", "http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
                                      "core-properties",
                              "docProps/core.xml"});
    // A cell whose r does not read takes the place after the previous cell
    // of its row; so does a row whose r does not read.
    for (const char* r : {"abc", "A0", "XFE2", "A1048577", "B2:C2", "$"}) {
        // B2 comes first, so the cell with the unreadable reference goes to C2, index 2, and the
        // one without a reference to D2. The references tried include row 0, a column past XFD, a
        // row past the last one and a range.
        cases.push_back({"a cell reference that does not read",
                         sheet("", "", "<sheetData><row r=\"2\"><c r=\"B2\"><v>4</v></c><c r=\"" + std::string(r) +
                                           "\" t=\"str\"><v>moved</v></c><c><v>5</v></c></row></sheetData>"),
                         [](TBook& loaded) {
                             EXPECT_EQ(loaded.Value(1, 2).ToStringValue(), u"moved");
                             EXPECT_EQ(loaded.Value(1, 3).AsNumber(), 5);
                         }});
        // Row 2 precedes the damaged row, which therefore becomes row 3, index 2. A0 is replaced
        // by 0 here, the same kind of damage as a row number.
        cases.push_back({"a row number that does not read",
                         sheet("", "", "<sheetData>" + kept + "<row r=\"" + std::string(r == std::string("A0") ? "0" : r) +
                                           "\"><c r=\"B3\"><v>6</v></c></row></sheetData>"),
                         [](TBook& loaded) { EXPECT_EQ(loaded.Value(2, 1).AsNumber(), 6); }});
    }
    // One past the last row, a negative number, and one that does not fit into 32 bits: all are
    // put after row 2, like the row numbers that do not read.
    for (const char* r : {"1048577", "-1", "99999999999"})
        cases.push_back({"a row number past the sheet",
                         sheet("", "", "<sheetData>" + kept + "<row r=\"" + std::string(r) +
                                           "\"><c r=\"B3\"><v>6</v></c></row></sheetData>"),
                         [](TBook& loaded) { EXPECT_EQ(loaded.Value(2, 1).AsNumber(), 6); }});
    // Past the last column there is no place left: the cell is left out.
    for (const char* r : {"", "abc"})
        cases.push_back({"a cell after the last column",
                         sheet("", "", "<sheetData>" + kept + "<row r=\"3\"><c r=\"XFD3\"><v>8</v></c><c r=\"" +
                                           std::string(r) + "\"><v>9</v></c><c r=\"A3\"><v>1</v></c></row></sheetData>"),
                         [](TBook& loaded) {
                             // XFD is column 16384, index 16383. The cell after it is dropped, but
                             // the next one, which names A3, is still read and placed, so the row
                             // does not end at the dropped cell.
                             EXPECT_EQ(loaded.Value(2, 16383).AsNumber(), 8);
                             EXPECT_EQ(loaded.Value(2, 0).AsNumber(), 1);
                         }});
    // A shared string the workbook lacks leaves the cell empty, with its
    // format; the package without a shared-strings part too.
    for (const std::string index : {"0", "3", "-1", "abc"}) {
        // Index 0 is tried against a workbook without strings, where even the first index names
        // nothing. The other indexes are tried against a list of one string.
        const bool noStrings = index == "0";
        TPackageBuilder b;
        // D2 is a sound use of the string list. Without strings its v is left empty, so that it
        // does not add a second report to the case.
        b.Workbook("<sheetData><row r=\"2\"><c r=\"B2\"><v>4</v></c><c r=\"C2\" s=\"1\" t=\"s\"><v>" + index +
                       "</v></c><c r=\"D2\" t=\"s\"><v>" + (noStrings ? "" : "0") + "</v></c></row></sheetData>",
                   "<cellXfs count=\"2\"><xf/><xf numFmtId=\"10\"/></cellXfs>",
                   noStrings ? "" : "<si><t>first</t></si>");
        cases.push_back({"a shared string the workbook lacks", b, [noStrings](TBook& loaded) {
                             EXPECT_TRUE(loaded.Value(1, 2).IsEmpty());
                             // The cell is empty but still in the list with the format s="1" gave
                             // it.
                             EXPECT_EQ(loaded.Entry(1, 2).GetXF(), 1);
                             if (!noStrings) {
                                 EXPECT_EQ(loaded.Value(1, 3).ToStringValue(), u"first");
                             }
                         }});
    }
    // A view, selection, merge or link whose cells do not read: the rest of
    // the view, and of the sheet, stays.
    const std::string view = "<sheetViews><sheetView workbookViewId=\"0\" zoomScale=\"150\"%s>%s</sheetView></sheetViews>";
    const auto withView = [&](const std::string& attributes, const std::string& children) {
        // Works on a copy. The first mark found is the one for attributes, and once it is replaced
        // the second search finds the one for children.
        std::string v = view;
        v.replace(v.find("%s"), 2, attributes);
        v.replace(v.find("%s"), 2, children);
        return sheet(v, "");
    };
    const auto zoomKept = [](TBook& loaded) { EXPECT_EQ(loaded.File.GetSheetZoom(), 150); };
    cases.push_back({"a view's first cell that does not read", withView(" topLeftCell=\"abc\"", ""), zoomKept});
    cases.push_back({"a pane's first cell that does not read",
                     withView("", "<pane ySplit=\"1\" topLeftCell=\"A0\" state=\"frozen\"/>"), zoomKept});
    cases.push_back({"a selection's active cell that does not read",
                     withView("", "<selection activeCell=\"-1\" sqref=\"B2\"/>"), zoomKept});
    cases.push_back({"a selection's ranges that do not read",
                     withView("", "<selection activeCell=\"B2\" sqref=\"B2 NaN\"/>"), zoomKept});
    cases.push_back({"a merged range that does not read",
                     sheet("", "<mergeCells><mergeCell ref=\"abc\"/><mergeCell ref=\"C3:D4\"/></mergeCells>"),
                     [](TBook& loaded) { EXPECT_EQ(loaded.Sheet().MergedCells->Count(), 1); }});
    // One link has a range that does not read and the other a relationship the sheet lacks. The
    // sound link on C3 is the one that must be left.
    for (const std::string link : {"ref=\"99999999999\" location=\"A1\"", "ref=\"A1\" r:id=\"rId9\""})
        cases.push_back({"a hyperlink whose cells or relationship do not read",
                         sheet("", "<hyperlinks><hyperlink " + link + "/><hyperlink ref=\"C3\" location=\"A1\"/></hyperlinks>"),
                         [](TBook& loaded) { EXPECT_EQ(loaded.File.GetHyperlinkCount(), 1); }});
    cases.push_back({"a merged range without its cells",
                     sheet("", "<mergeCells><mergeCell/><mergeCell ref=\"C3:D4\"/></mergeCells>"),
                     [](TBook& loaded) { EXPECT_EQ(loaded.Sheet().MergedCells->Count(), 1); }});
    // The split is far more than the sheet has rows. The check accepts no frozen cell at all or
    // one in the first row, so it demands only that no rows are frozen.
    cases.push_back({"frozen panes split off the sheet",
                     withView("", "<pane ySplit=\"99999999999\" topLeftCell=\"A3\" state=\"frozen\"/>"),
                     [](TBook& loaded) {
                         EXPECT_EQ(loaded.File.GetSheetZoom(), 150);
                         EXPECT_TRUE(loaded.File.GetFrozenCell().IsNull() || loaded.File.GetFrozenCell().Row() <= 1);
                     }});
    for (const char* attribute : {"scale=\"-1\"", "fitToWidth=\"99999999999\"", "copies=\"70000\""})
        cases.push_back({"a page setup number past its word",
                         sheet("", std::string("<pageSetup orientation=\"landscape\" ") + attribute + "/>"),
                         [](TBook& loaded) {
                             // The orientation stands beside the damaged attribute and must still
                             // be read. Scale and pages wide have their defaults, 100 and 1, since
                             // a number that does not fit counts as not given.
                             const TSetupRecord& setup = *loaded.Sheet().PageSetup->Setup;
                             EXPECT_TRUE(setup.GetLandscape(false));
                             EXPECT_EQ(setup.GetPrintScale(), 100);
                             EXPECT_EQ(setup.GetPagesWide(), 1);
                         }});
    // A number format without a usable id: cells naming it read General.
    for (const char* id : {"-1", "abc", ""}) {
        TPackageBuilder b;
        // An empty id leaves the numFmtId attribute out altogether, so the loop covers a missing
        // id as well as an unreadable one. The sound format 170 after it must still be stored
        // under its own id.
        b.Workbook("<sheetData>" + kept + "</sheetData>",
                   std::string("<numFmts><numFmt ") + (*id ? std::string("numFmtId=\"") + id + "\" " : "") +
                       "formatCode=\"0.0\"/><numFmt numFmtId=\"170\" formatCode=\"0.000\"/></numFmts>"
                       "<cellXfs><xf/><xf numFmtId=\"170\" applyNumberFormat=\"1\"/></cellXfs>"
                       "<dxfs><dxf><numFmt numFmtId=\"171\" formatCode=\"0%\"/></dxf></dxfs>");
        cases.push_back({"a number format without a usable id", b, [](TBook& loaded) {
                             EXPECT_EQ(loaded.File.Workbook().Globals->Formats.GetFormatRecord(170)->Text, u"0.000");
                         }});
    }
    {
        TPackageBuilder b;
        // The dxf's number format has no usable id and is dropped. The font in the same dxf must
        // remain, so the damage stays within one property.
        b.Workbook("<sheetData>" + kept + "</sheetData>",
                   "<cellXfs><xf/></cellXfs><dxfs><dxf><numFmt numFmtId=\"NaN\" formatCode=\"0%\"/><font><b/></font>"
                   "</dxf></dxfs>");
        cases.push_back({"a differential number format without a usable id", b, [](TBook& loaded) {
                             const TDXFRecord& dxf = *loaded.File.Workbook().Globals->DXFs.GetDXF(0);
                             EXPECT_FALSE(dxf.NumberFormat);
                             EXPECT_TRUE(dxf.FontOptions.Present);
                         }});
    }
    // The id is tried as no number, as a negative one, as too large for 32 bits and as missing.
    // The sheet is found by its relationship, so it can stay under its name.
    for (const char* id : {"abc", "-1", "99999999999", ""}) {
        cases.push_back({"a sheet id that does not read", sheet("", "")});
        cases.back().Package.Part("/xl/workbook.xml",
                                  "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs + "\"><sheets><sheet name=\"Sheet1\" " +
                                      (*id ? std::string("sheetId=\"") + id + "\" " : "") +
                                      "r:id=\"rId1\"/></sheets></workbook>");
        cases.back().Kept = [](TBook& loaded) { EXPECT_EQ(loaded.File.GetSheetName(1), u"Sheet1"); };
    }
    // Parts of the workbook's own, cut short: the workbook keeps the rest.
    const struct {
        const char* Damage;
        const char* Type;
        const char* Target;
        std::string Xml;
    } ownParts[] = {
        {"a theme part cut short", "theme", "theme/theme1.xml",
         "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"T\"><a:themeElements>"
         "<a:clrScheme name=\"C\"><a:dk1><a:sysClr val=\"windowText\""},
        {"a connections part cut short", "connections", "connections.xml",
         "<connections xmlns=\"" + MainNs + "\"><connection id=\"1\" name=\"Q\" type=\"5\"><dbPr connection=\"x\""},
        {"an XML maps part cut short", "xmlMaps", "xmlMaps.xml",
         "<MapInfo xmlns=\"" + MainNs + "\" SelectionNamespaces=\"\"><Schema ID=\"Schema1\"><xsd:schema"},
    };
    // Type and Target are put together into the relationship, and the target is relative to the xl
    // folder, which is why the part's name is made by adding it to /xl/.
    for (const auto& part : ownParts) {
        cases.push_back({part.Damage, sheet("", "")});
        cases.back().Package.Rel("/xl/workbook.xml", {"rId5", RelBase + part.Type, part.Target});
        cases.back().Package.Part(std::string("/xl/") + part.Target, part.Xml);
    }
    // A package relationship to a document properties part whose Type is
    // damaged: the part whose content type is theirs is read.
    const struct {
        const char* Type;
        const char* ContentType;
        std::string Xml;
        std::function<void(TBook&)> Kept;
    } propertyParts[] = {
        {"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-propertiesX",
         "application/vnd.openxmlformats-package.core-properties+xml",
         "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Kept</dc:title></cp:coreProperties>",
         [](TBook& loaded) { EXPECT_EQ(loaded.File.FileProps().Core->Title, u"Kept"); }},
        {"extended-properties-damaged", "application/vnd.openxmlformats-officedocument.extended-properties+xml",
         "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
         "<Company>Kept</Company></Properties>",
         [](TBook& loaded) { EXPECT_EQ(loaded.File.FileProps().Extended->Company, u"Kept"); }},
        {"", "application/vnd.openxmlformats-officedocument.custom-properties+xml",
         "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\" "
         "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\"><property "
         "fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"2\" name=\"Kept\"><vt:lpwstr>yes</vt:lpwstr></property>"
         "</Properties>",
         [](TBook& loaded) { EXPECT_EQ(loaded.File.FileProps().Custom->GetNames(), std::vector<std::u16string>{u"Kept"}); }},
    };
    for (const auto& part : propertyParts) {
        cases.push_back({"a document properties relationship of a damaged type", sheet("", ""), part.Kept});
        // Listed in full, the workbook's relationship included, and then the damaged one with the
        // next id.
        cases.back().Package.Rel("", {"rId1", RelBase + "officeDocument", "xl/workbook.xml"});
        cases.back().Package.Rel("", {"rId2", part.Type, "docProps/props.xml"});
        cases.back().Package.Part("/docProps/props.xml", part.Xml, part.ContentType);
    }
    // The workbook's relationship to its shared strings, styles or theme of
    // a damaged Type: the part whose content type is one is read.
    {
        // C2 uses string 0, so the value can be read only if the strings part was found in spite
        // of its relationship.
        TPackageBuilder b = sheet("", "", "<sheetData><row r=\"2\"><c r=\"B2\"><v>4</v></c><c r=\"C2\" t=\"s\">"
                                          "<v>0</v></c></row></sheetData>");
        b.Rel("/xl/workbook.xml", {"rId3", RelBase + "sharedStringsX", "sharedStrings.xml"});
        b.Part("/xl/sharedStrings.xml", "<sst xmlns=\"" + MainNs + "\"><si><t>kept</t></si></sst>",
               "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml");
        cases.push_back({"a shared strings relationship of a damaged type", b,
                         [](TBook& loaded) { EXPECT_EQ(loaded.Value(1, 2).ToStringValue(), u"kept"); }});
    }
    {
        // The sheet itself uses no style here. Whether the styles were read is seen from the
        // number format 170 in the table.
        TPackageBuilder b = sheet("", "");
        b.Rel("/xl/workbook.xml", {"rId2", "", "styles.xml"});
        b.Part("/xl/styles.xml", "<styleSheet xmlns=\"" + MainNs + "\"><numFmts><numFmt numFmtId=\"170\" "
                                 "formatCode=\"0.000\"/></numFmts><cellXfs><xf/></cellXfs></styleSheet>",
               "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");
        cases.push_back({"a styles relationship of a damaged type", b, [](TBook& loaded) {
                             const auto* format = loaded.File.Workbook().Globals->Formats.GetFormatRecord(170);
                             ASSERT_NE(format, nullptr);
                             EXPECT_EQ(format->Text, u"0.000");
                         }});
    }
    {
        TPackageBuilder b = sheet("", "");
        // The relationship's type is just abc. The colour scheme's name Mine shows that the theme
        // comes from this part and is not the built-in one.
        b.Rel("/xl/workbook.xml", {"rId4", "abc", "theme/theme1.xml"});
        b.Part("/xl/theme/theme1.xml",
               "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"Kept\"><a:themeElements>"
               "<a:clrScheme name=\"Mine\"><a:dk1><a:srgbClr val=\"123456\"/></a:dk1></a:clrScheme></a:themeElements>"
               "</a:theme>",
               "application/vnd.openxmlformats-officedocument.theme+xml");
        cases.push_back({"a theme relationship of a damaged type", b, [](TBook& loaded) {
                             EXPECT_EQ(loaded.File.GetTheme()->GetElements()->GetColorScheme()->GetName(), u"Mine");
                         }});
    }
    // A page setup value of no known kind is read as absent: the printer's
    // orientation, no comments printed.
    cases.push_back({"a page orientation of no known kind", sheet("", "<pageSetup orientation=\"NaN\"/>"),
                     [](TBook& loaded) { EXPECT_FALSE(loaded.Sheet().PageSetup->Setup->GetLandscape(false)); }});
    // The two bits of the mask, 0x0020 and 0x0200, are the ones that deal with printing comments,
    // and both must be off.
    cases.push_back({"a comments printing of no known kind", sheet("", "<pageSetup cellComments=\"abc\"/>"),
                     [](TBook& loaded) { EXPECT_EQ(loaded.Sheet().PageSetup->Setup->GetOptions() & 0x0220, 0); }});
    // A note whose box colour does not read keeps the box without it.
    cases.push_back({"a comment box colour that does not read", sheet("", "<legacyDrawing r:id=\"rIdV\"/>"),
                     [](TBook& loaded) { EXPECT_EQ(loaded.File.GetCommentText(3, 3).ToString(), u"kept"); }});
    noteWithVml(cases.back().Package,
                "<v:shape id=\"_x0000_s1025\" type=\"#_x0000_t202\" fillcolor=\"-1\"><v:textbox/>"
                "<x:ClientData ObjectType=\"Note\"><x:Anchor>2, 15, 2, 10, 4, 15, 6, 4</x:Anchor><x:Row>2</x:Row>"
                "<x:Column>2</x:Column></x:ClientData></v:shape>");
    // A relationship without a Target names nothing: skipped, as one
    // without an Id is; the hyperlink on it goes, reported too.
    cases.push_back({"a relationship without a Target", sheet("", "<hyperlinks><hyperlink ref=\"C3\" r:id=\"rId4\"/>"
                                                                  "</hyperlinks>"),
                     [](TBook& loaded) { EXPECT_EQ(loaded.File.GetHyperlinkCount(), 0); }, 2});
    // The relationships part is written as XML, since an entry that lacks its Target altogether is
    // needed.
    cases.back().Package.Part("/xl/worksheets/_rels/sheet1.xml.rels",
                              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                              "<Relationship Id=\"rId4\" Type=\"" + RelBase + "hyperlink\" TargetMode=\"External\"/>"
                              "</Relationships>");
    // A hyperlink, autofilter or defined name without what places it is
    // left out; the others stay.
    cases.push_back({"a hyperlink without cells",
                     sheet("", "<hyperlinks><hyperlink r:id=\"rId4\"/><hyperlink ref=\"D4\" location=\"Sheet1!A1\"/>"
                               "</hyperlinks>"),
                     [](TBook& loaded) { EXPECT_EQ(loaded.File.GetHyperlinkCount(), 1); }});
    cases.back().Package.Rel("/xl/worksheets/sheet1.xml", {"rId4", RelBase + "hyperlink", "http://example.com/", true});
    cases.push_back({"an autofilter without cells", sheet("", "<autoFilter/>")});
    // One of two names is kept. It moves to number 1, as the nameless one leaves no gap.
    cases.push_back({"a defined name without a name", sheet("", ""), [](TBook& loaded) {
                         ASSERT_EQ(loaded.File.GetNamedRangeCount(), 1);
                         EXPECT_EQ(loaded.File.GetNamedRange(1).Name, u"Kept");
                     }});
    cases.back().Package.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                                      "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>"
                                                      "</sheets><definedNames><definedName>Sheet1!$A$1</definedName>"
                                                      "<definedName name=\"Kept\">Sheet1!$B$2</definedName>"
                                                      "</definedNames></workbook>");
    // A view's sheet or range index past what it indexes reads as the first.
    for (const char* view : {"activeTab=\"-1\"", "firstSheet=\"70000\""}) {
        // The check reads the first visible sheet tab, which is 1 when counted from 1, for both a
        // negative active tab and a first sheet of 70000.
        cases.push_back({"a workbook view's sheet index out of range", sheet("", ""),
                         [](TBook& loaded) { EXPECT_EQ(loaded.File.GetFirstSheetVisible(), 1); }});
        cases.back().Package.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                                          "\"><bookViews><workbookView " + view + "/></bookViews>"
                                                          "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>"
                                                          "</sheets></workbook>");
    }
    // The selection has two ranges, so 0 and 1 are valid; -1 and 2 are the nearest numbers on
    // either side.
    for (const char* id : {"-1", "2"})
        cases.push_back({"a selection's active range past its ranges",
                         sheet(std::string("<sheetViews><sheetView workbookViewId=\"0\"><selection activeCell=\"C3\" "
                                           "activeCellId=\"") + id + "\" sqref=\"C3 E5\"/></sheetView></sheetViews>", "")});
    // A workbook part typed as no workbook is read as one: its VBA project
    // makes it one with macros.
    cases.push_back({"a workbook part typed as no workbook", sheet("", ""),
                     [](TBook& loaded) { EXPECT_EQ(loaded.File.GetKeptFileFormat(), FileFormatXlsm); }});
    // The type application/xml says nothing about a workbook. The part is known by the package's
    // relationship, and the VBA project added below then decides the format.
    cases.back().Package.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                                      "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>"
                                                      "</sheets></workbook>",
                              "application/xml");
    cases.back().Package.Rel("/xl/workbook.xml", {"rIdV", "http://schemas.microsoft.com/office/2006/relationships/"
                                                          "vbaProject", "vbaProject.bin"});
    cases.back().Package.Part("/xl/vbaProject.bin", "VBA");
    // The printer settings of a page setup in a part the content types do
    // not type: the settings go, the page setup stays.
    cases.push_back({"a part without a content type",
                     sheet("", "<pageSetup orientation=\"landscape\" r:id=\"rId4\"/>"), [](TBook& loaded) {
                         EXPECT_TRUE(loaded.Sheet().PageSetup->Setup->GetLandscape(false));
                     }});
    // The extension prn is one for which no content type was set up, so this part is untyped while
    // all others in the package are sound.
    cases.back().Package.Rel("/xl/worksheets/sheet1.xml",
                             {"rId4", RelBase + "printerSettings", "../printerSettings/printerSettings1.prn"});
    cases.back().Package.Part("/xl/printerSettings/printerSettings1.prn", "settings");
    // An external link part cut short: the link keeps its book and sheets,
    // so the formula that names it stays.
    {
        TPackageBuilder b = sheet("", "", "<sheetData><row r=\"2\"><c r=\"B2\"><v>4</v></c><c r=\"C2\">"
                                          "<f>[1]Rates!A1</f><v>5</v></c></row></sheetData>");
        b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                       "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                                       "<externalReferences><externalReference r:id=\"rId9\"/></externalReferences>"
                                       "</workbook>");
        b.Rel("/xl/workbook.xml", {"rId9", RelBase + "externalLink", "externalLinks/externalLink1.xml"});
        // The cut comes in the cached value, after the list of sheet names is complete. That list
        // is what the formula needs: [1] is the first external reference and Rates its second
        // sheet.
        b.Part("/xl/externalLinks/externalLink1.xml",
               "<externalLink xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                   "\"><externalBook r:id=\"rId1\"><sheetNames><sheetName val=\"Sheet1\"/><sheetName val=\"Rates\"/>"
                   "</sheetNames><sheetDataSet><sheetData sheetId=\"1\"><row r=\"1\"><cell r=\"A1\"><v>5");
        // Names the file that the book stands for. The formula's text is then expected to say
        // Other.xlsx where the file said [1].
        b.Rel("/xl/externalLinks/externalLink1.xml",
              {"rId1", RelBase + "externalLinkPath", "file:///C:/Other.xlsx", true});
        cases.push_back({"an external link part cut short", b, [](TBook& loaded) {
                             const TCellValue v = loaded.Value(1, 2);
                             ASSERT_TRUE(v.IsFormula());
                             EXPECT_NE(v.AsFormula().Text().find(u"[Other.xlsx]Rates'!A1"), std::u16string::npos)
                                 << Utf16ToUtf8(v.AsFormula().Text());
                         }});
    }
    // A data validation whose range or formula does not read costs only
    // itself; a name of no kind known is read as the default.
    {
        // Puts the case's validation before a sound one on E5, so the count is 2 when the first
        // stays and 1 when it is dropped.
        const auto validations = [&](const std::string& first) {
            return sheet("", "<dataValidations count=\"2\">" + first + "<dataValidation type=\"whole\" sqref=\"E5\">"
                             "<formula1>2</formula1></dataValidation></dataValidations>");
        };
        // Returns the check for a number of validations. The number is captured by value, as the
        // check runs long after this block has ended.
        const auto count = [](int32_t n) {
            return [n](TBook& loaded) { EXPECT_EQ(loaded.File.GetDataValidationCount(), n); };
        };
        cases.push_back({"a data validation range that does not read",
                         validations("<dataValidation type=\"whole\" sqref=\"abc\"><formula1>1</formula1></dataValidation>"),
                         count(1)});
        for (const char* formula : {"abc(", "#BOGUS!"})
            cases.push_back({"a data validation formula that does not read",
                             validations(std::string("<dataValidation type=\"whole\" sqref=\"C3\"><formula1>") + formula +
                                         "</formula1></dataValidation>"),
                             count(1)});
        // Unlike a range or a formula, an unknown name does not cost the validation: the attribute
        // reads as its default, and both validations stay.
        for (const char* attribute : {"type=\"abc\"", "operator=\"-1\"", "errorStyle=\"NaN\"", "imeMode=\"x\""})
            cases.push_back({"a data validation name of no known kind",
                             validations(std::string("<dataValidation ") + attribute + " sqref=\"C3\"><formula1>1"
                                         "</formula1></dataValidation>"),
                             count(2)});
    }
    // An external book's sheet without a name keeps its place; a cached
    // cell of no known type is dropped.
    {
        // Wraps the given content in an external book whose relationship and target are sound, so
        // the damage is limited to what the case passes in.
        const auto externalBook = [&](const std::string& book) {
            TPackageBuilder b = sheet("", "");
            b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                           "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                                           "<externalReferences><externalReference r:id=\"rId9\"/></externalReferences>"
                                           "</workbook>");
            b.Rel("/xl/workbook.xml", {"rId9", RelBase + "externalLink", "externalLinks/externalLink1.xml"});
            b.Part("/xl/externalLinks/externalLink1.xml", "<externalLink xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                                              "\"><externalBook r:id=\"rId1\">" + book +
                                                              "</externalBook></externalLink>");
            b.Rel("/xl/externalLinks/externalLink1.xml",
                  {"rId1", RelBase + "externalLinkPath", "file:///C:/Other.xlsx", true});
            return b;
        };
        // The nameless sheet is the first and the cached value belongs to the second, sheetId 1
        // counted from 0. Were the first one dropped, the value would be found under sheet 1 and
        // not 2.
        cases.push_back({"an external book sheet without a name",
                         externalBook("<sheetNames><sheetName/><sheetName val=\"Two\"/></sheetNames><sheetDataSet>"
                                      "<sheetData sheetId=\"1\"><row r=\"1\"><cell r=\"A1\"><v>3</v></cell></row>"
                                      "</sheetData></sheetDataSet>"),
                         [](TBook& loaded) { EXPECT_EQ(loaded.File.GetExternalCellValue(1, 2, 1, 1).AsNumber(), 3); }});
        // A1 has a type that nobody knows and reads as empty; B1 in the same row keeps its 2.
        cases.push_back({"an external book's cached cell of no known type",
                         externalBook("<sheetNames><sheetName val=\"One\"/></sheetNames><sheetDataSet><sheetData "
                                      "sheetId=\"0\"><row r=\"1\"><cell r=\"A1\" t=\"abc\"><v>1</v></cell>"
                                      "<cell r=\"B1\"><v>2</v></cell></row></sheetData></sheetDataSet>"),
                         [](TBook& loaded) {
                             EXPECT_EQ(loaded.File.GetExternalCellValue(1, 1, 1, 2).AsNumber(), 2);
                             EXPECT_TRUE(loaded.File.GetExternalCellValue(1, 1, 1, 1).IsEmpty());
                         }});
    }
    // A sheet's relationships cut short after the first: the link the
    // first names is kept (what the lost ones led to would be reported as
    // missing).
    {
        cases.push_back({"a sheet's relationships cut short",
                         sheet("", "<hyperlinks><hyperlink ref=\"C3\" r:id=\"rId4\"/></hyperlinks>")});
        // The reference is used to the end of this block only. It would not survive another
        // push_back, which may move the elements.
        TPackageBuilder& b = cases.back().Package;
        // The first relationship is complete, the second is cut in its Type. The list read so far
        // is used, so the hyperlink on rId4 finds its target.
        b.Part("/xl/worksheets/_rels/sheet1.xml.rels",
               "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
               "Id=\"rId4\" Type=\"" + RelBase + "hyperlink\" Target=\"http://example.com/\" TargetMode=\"External\"/>"
               "<Relationship Id=\"rId5\" Type=\"" + RelBase + "ta");
        cases.back().Kept = [](TBook& loaded) { EXPECT_EQ(loaded.File.GetHyperlinkCount(), 1); };
    }
    // A negative start, a missing start, and a start after the end. Each run stands before a sound
    // one for column 4.
    for (const char* run : {"min=\"-1\" max=\"2\"", "max=\"2\"", "min=\"3\" max=\"2\""})
        cases.push_back({"a column run naming no columns",
                         sheet(std::string("<cols><col ") + run + " width=\"20\" customWidth=\"1\"/><col min=\"4\" max=\"4\" "
                               "width=\"30\" customWidth=\"1\"/></cols>", ""),
                         [](TBook& loaded) { EXPECT_NE(loaded.File.GetColWidthAt(4), loaded.File.GetColWidthAt(1)); }});
    // The package's relationship to the workbook part lost: the part whose
    // content type is a workbook's is read.
    cases.push_back({"a package naming no workbook part", sheet("", "")});
    // The Id is the one the workbook's relationship has, but its type is now abc, so nothing in
    // the package says any more which part is the workbook.
    cases.back().Package.Rel("", {"rId1", RelBase + "abc", "xl/workbook.xml"});
    // ... or naming a part the package lacks.
    cases.push_back({"a package relationship naming a workbook part the package lacks", sheet("", "")});
    cases.back().Package.Rel("", {"rId1", RelBase + "officeDocument", "xl/gone.xml"});
    // Two pivot caches, each with a pivot table on the sheet; damage to the
    // first cache or its table costs only those.
    const auto pivot = [&](const std::string& cacheAttributes, const std::string& source,
                           const std::string& table) {
        // Makes a book with two caches and two pivot tables. The first of each comes from the
        // arguments and can be damaged; the second cache, id 4 from rId8, and the table called
        // Kept are sound and the same in all cases.
        TPackageBuilder b = sheet("", "");
        b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                       "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                                       "<pivotCaches><pivotCache " + cacheAttributes +
                                       "/><pivotCache cacheId=\"4\" r:id=\"rId8\"/></pivotCaches></workbook>");
        // Both definitions get their relationships, rId7 and rId8, even when a case names another
        // id for its cache.
        for (const char* n : {"7", "8"})
            b.Rel("/xl/workbook.xml", {std::string("rId") + n, RelBase + "pivotCacheDefinition",
                                       std::string("pivotCache/def") + n + ".xml"});
        const std::string definition = "<pivotCacheDefinition xmlns=\"" + MainNs + "\">";
        b.Part("/xl/pivotCache/def7.xml", definition + source + "</pivotCacheDefinition>");
        b.Part("/xl/pivotCache/def8.xml", definition + "<cacheSource type=\"worksheet\"><worksheetSource "
                                                       "ref=\"A1:B4\" sheet=\"Sheet1\"/></cacheSource></pivotCacheDefinition>");
        // The pivot tables are not mentioned in the sheet's XML; the sheet finds them through
        // these relationships.
        for (const char* n : {"1", "2"})
            b.Rel("/xl/worksheets/sheet1.xml", {std::string("rIdP") + n, RelBase + "pivotTable",
                                                std::string("../pivotTables/p") + n + ".xml"});
        b.Part("/xl/pivotTables/p1.xml", table);
        b.Part("/xl/pivotTables/p2.xml", "<pivotTableDefinition xmlns=\"" + MainNs +
                                             "\" name=\"Kept\" cacheId=\"4\"><location ref=\"E3:G8\"/></pivotTableDefinition>");
        return b;
    };
    // The check for every pivot case: the second cache and its table are complete and joined to
    // each other. What became of the damaged first pair is left to the number of reports.
    const auto keptPivot = [](TBook& loaded) {
        const TXlsxPivotCache* cache = loaded.File.Workbook().Globals->PivotCaches.FindById(4);
        ASSERT_NE(cache, nullptr);
        ASSERT_NE(cache->Source(), nullptr);
        ASSERT_NE(cache->Source()->Worksheet, nullptr);
        // The source A1:B4 ends in row 4, which is 3 counted from 0.
        EXPECT_EQ(cache->Source()->Worksheet->Range.Bottom, 3);
        const TXlsxPivotTableList& tables = loaded.Sheet().XlsxPivotTableList;
        const TXlsxPivotTable* kept = nullptr;
        // Searched by name, because the damaged table may or may not be in the list, so the
        // position of the sound one is not fixed.
        for (int32_t i = 0; i < tables.Count(); ++i)
            if (tables.GetItem(i).Attribute(u"name") == u"Kept")
                kept = &tables.GetItem(i);
        ASSERT_NE(kept, nullptr);
        // The table must point to the very cache found by its id, not to a copy of it. The pointer
        // is compared for that reason.
        EXPECT_EQ(kept->Cache, cache);
        ASSERT_NE(kept->Location(), nullptr);
        EXPECT_EQ(kept->Location()->Range.Top, 2);
    };
    const std::string goodSource = "<cacheSource type=\"worksheet\"><worksheetSource ref=\"A1:C10\" sheet=\"Sheet1\"/>"
                                   "</cacheSource>";
    const std::string goodTable = "<pivotTableDefinition xmlns=\"" + MainNs +
                                  "\" name=\"Damaged\" cacheId=\"3\"><location ref=\"A20:C30\"/></pivotTableDefinition>";
    // Makes a damaged table by replacing one piece of the sound one. The piece must occur in it,
    // as the position found is used unchecked.
    const auto withTable = [&](const std::string& from, const std::string& to) {
        std::string t = goodTable;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    // Each case passes three texts: the attributes of the first cache's entry in the workbook, the
    // source inside its definition, and the first pivot table's part. Usually one of them is
    // damaged and the other two are sound.
    const struct {
        const char* Damage;
        std::string CacheAttributes, Source, Table;
    } pivots[] = {
        {"a pivot cache naming no relationship", "cacheId=\"3\" r:id=\"rId9\"", goodSource, goodTable},
        {"a pivot cache without a relationship id", "cacheId=\"3\"", goodSource, goodTable},
        // (Its table, drawing on it by id, would be reported too.)
        {"a pivot cache id that is no number", "cacheId=\"abc\" r:id=\"rId7\"", goodSource,
         withTable("cacheId=\"3\"", "cacheId=\"4\"")},
        {"a pivot table naming no cache", "cacheId=\"3\" r:id=\"rId7\"", goodSource, withTable(" cacheId=\"3\"", "")},
        {"a pivot table location naming no cells", "cacheId=\"3\" r:id=\"rId7\"", goodSource,
         withTable(" ref=\"A20:C30\"", "")},
        {"a pivot cache definition cut short", "cacheId=\"3\" r:id=\"rId7\"", goodSource.substr(0, 40), goodTable},
        {"a pivot cache source range that does not read", "cacheId=\"3\" r:id=\"rId7\"",
         "<cacheSource type=\"worksheet\"><worksheetSource ref=\"abc\" sheet=\"Sheet1\"/></cacheSource>", goodTable},
        {"a pivot cache connection that is no number", "cacheId=\"3\" r:id=\"rId7\"",
         "<cacheSource type=\"worksheet\" connectionId=\"NaN\"/>", goodTable},
        {"a pivot range set index that is no number", "cacheId=\"3\" r:id=\"rId7\"",
         "<cacheSource type=\"consolidation\"><consolidation><rangeSets><rangeSet i1=\"abc\" ref=\"A1:B2\"/>"
         "</rangeSets></consolidation></cacheSource>", goodTable},
        {"a pivot table part cut short", "cacheId=\"3\" r:id=\"rId7\"", goodSource, goodTable.substr(0, 60)},
        {"a pivot table location that does not read", "cacheId=\"3\" r:id=\"rId7\"", goodSource,
         withTable("A20:C30", "abc")},
        {"a pivot table header row that is no number", "cacheId=\"3\" r:id=\"rId7\"", goodSource,
         withTable("<location ", "<location firstHeaderRow=\"abc\" ")},
        {"a pivot table cache id that is no number", "cacheId=\"3\" r:id=\"rId7\"", goodSource,
         withTable("cacheId=\"3\"", "cacheId=\"abc\"")},
        {"a pivot table naming a cache the workbook lacks", "cacheId=\"3\" r:id=\"rId7\"", goodSource,
         withTable("cacheId=\"3\"", "cacheId=\"99\"")},
    };
    // The texts are copied into the package at once, so the case does not depend on this list
    // later.
    for (const auto& p : pivots)
        cases.push_back({p.Damage, pivot(p.CacheAttributes, p.Source, p.Table), keptPivot});
    {
        // The cache names rId6, whose relationship is sound but leads to a part that was never
        // added. That differs from the case above, where the relationship itself is missing.
        TPackageBuilder missing = pivot("cacheId=\"3\" r:id=\"rId6\"", goodSource, goodTable);
        missing.Rel("/xl/workbook.xml", {"rId6", RelBase + "pivotCacheDefinition", "pivotCache/missing.xml"});
        cases.push_back({"a pivot cache definition part that is missing", missing, keptPivot});
        TPackageBuilder missingTable = pivot("cacheId=\"3\" r:id=\"rId7\"", goodSource, goodTable);
        // A third pivot table relationship leads to no part. The other two tables are sound in
        // this case, so the one report is for the missing part.
        missingTable.Rel("/xl/worksheets/sheet1.xml", {"rIdP3", RelBase + "pivotTable", "../pivotTables/missing.xml"});
        cases.push_back({"a pivot table part that is missing", missingTable, keptPivot});
    }
    // A value that is no value of its type: the cell keeps the text.
    for (const std::string damaged :
         {"t=\"b\"><v>maybe", "t=\"e\"><v>#BOGUS", "><v>1,5", "t=\"n\"><v>abc", "><v>nan", "><v>inf",
          "t=\"b\"><f>1=1</f><v>maybe", "t=\"e\"><f>1/0</f><v>#n/a", "><f>1+1</f><v>abc"})
        cases.push_back({"a cell value that does not convert",
                         sheet("", "", "<sheetData><row r=\"2\"><c r=\"B2\"><v>4</v></c><c r=\"C2\" " + damaged +
                                           "</v></c><c r=\"D2\" t=\"b\"><v>1</v></c></row></sheetData>"),
                         [damaged](TBook& loaded) {
                             // The value is what follows the last closing bracket of the damaged
                             // text, which holds for plain cells and for those with a formula
                             // before the value.
                             const std::u16string text = Utf8ToUtf16(damaged.substr(damaged.rfind('>') + 1));
                             const TCellValue v = loaded.Value(1, 2);
                             EXPECT_EQ(v.IsFormula() ? v.AsFormula().Result().AsString() : v.ToStringValue(), text);
                             EXPECT_TRUE(loaded.Value(1, 3).AsBoolean());
                         }});
    // The cases are only collected above; here each is loaded. One pass needs the load to succeed,
    // B2 to hold 4, the case's own check to pass and the number of reports to match.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Damage);
        TReportCollector reports;
        try {
            TBook loaded(c.Package);
            EXPECT_EQ(loaded.Value(1, 1).AsNumber(), 4);
            if (c.Kept)
                c.Kept(loaded);
        } catch (const Exception& e) {
            // The exception is caught inside the loop, so one package that fails to load is
            // recorded under its name and the others are still tried.
            ADD_FAILURE() << e.what();
        }
        // Checked after a failed load too, so the output then shows how many reports came before
        // it stopped.
        EXPECT_EQ(reports.Reports.size(), c.Reports);
    }
}
