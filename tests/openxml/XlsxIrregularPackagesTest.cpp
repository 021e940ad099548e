// Packages that other readers open although a part is missing or a value
// is irregular: each opens, its cells read as written and the repairs reach
// the error event.
#include <gtest/gtest.h>

#include <string>

#include "PackageFixture.h"
#include "ReportCollector.h"
#include "core/CellValue.h"
#include "core/ZvFont.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

using namespace zv;
using namespace zv::test;

namespace {

// The smallest sheet body, with the number 5 in A1. Tests put it beside the irregular markup, so
// reading 5 at Value(0, 0) shows that the cells survived. Value takes a zero-based row and column:
// B1 is Value(0, 1).
const std::string OneCell = "<sheetData><row r=\"1\"><c r=\"A1\"><v>5</v></c></row></sheetData>";

// Wraps the given cells in row 1, so their references have to lie in that row and tests read them
// back at row index 0.
std::string Row(const std::string& cells) { return "<sheetData><row r=\"1\">" + cells + "</row></sheetData>"; }

} // namespace

TEST(XlsxIrregularPackages, MissingOptionalPartsAreReportedAndTheCellsRead)
{
    // Theme, styles, shared strings and connections named by the workbook,
    // the document properties by the package, the printer settings by a
    // dangling id, and a theme target that climbs out of the package.
    TPackageBuilder b;
    // No relationship with the id rId9 is added here. Having no target to name, the report is
    // expected to give the sheet part and the id, joined by "#".
    b.Workbook(OneCell + "<pageSetup r:id=\"rId9\"/>");
    // From /xl/ the first ".." reaches the package root and the second steps above it, so the
    // check below looks for "theme/theme1.xml" without a leading "/xl/".
    b.Rel("/xl/workbook.xml", {"rId10", RelBase + "theme", "../../theme/theme1.xml"});
    b.Rel("/xl/workbook.xml", {"rId11", RelBase + "styles", "styles.xml"});
    b.Rel("/xl/workbook.xml", {"rId12", RelBase + "sharedStrings", "sharedStrings.xml"});
    b.Rel("/xl/workbook.xml", {"rId13", RelBase + "connections", "connections.xml"});
    b.Rel("", {"rId1", RelBase + "officeDocument", "xl/workbook.xml"});
    b.Rel("", {"rId2", "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
               "docProps/core.xml"});
    b.Rel("", {"rId3", RelBase + "extended-properties", "docProps/app.xml"});
    // The collector has to exist before the load, because the reports are raised while the package
    // is being read. It is not tied to one file and counts across loads in its lifetime.
    TReportCollector reports;
    TLoaded l(b);
    EXPECT_EQ(l.Value(0, 0).AsNumber(), 5);
    for (const char16_t* name : {u"/xl/styles.xml", u"/xl/sharedStrings.xml", u"/xl/connections.xml",
                                 u"/docProps/core.xml", u"/docProps/app.xml", u"theme/theme1.xml",
                                 u"/xl/worksheets/sheet1.xml#rId9"}) {
        SCOPED_TRACE(Utf16ToUtf8(name));
        EXPECT_TRUE(reports.Mentions(name));
    }
    // One report for each of the seven names above. The lower bound leaves room for further
    // missing-part reports.
    EXPECT_GE(reports.Count(ZuraVezError::XlsxMissingPart), 7);
}

TEST(XlsxIrregularPackages, AMissingSheetPartIsXlsErr88)
{
    // The cells cannot be read without the sheet part: its absence, or an id
    // the workbook's relationships lack, is the missing-part error.
    auto missingPart = [] {
        // Names a worksheet relationship but adds no sheet part. A new builder is returned on each
        // call, so the three loads that use it share no state.
        TPackageBuilder b;
        b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                       "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
        b.Rel("/xl/workbook.xml", {"rId1", RelBase + "worksheet", "worksheets/sheet1.xml"});
        return b;
    };
    EXPECT_EQ(XlsErrOf([&] { TLoaded l(missingPart()); }), 88);
    TPackageBuilder dangling;
    dangling.Workbook(OneCell);
    // The reverse case: Workbook() supplies the sheet, but the workbook XML set here refers to it
    // by rId7, an id this test never adds.
    dangling.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                          "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId7\"/></sheets></workbook>");
    EXPECT_EQ(XlsErrOf([&] { TLoaded l(dangling); }), 88);

    // Without the raising error action the sheet opens empty, reported.
    TReportCollector reports;
    TMemoryStream stream(missingPart().Build());
    TXlsFile file;
    // The flags act during the load, so they are cleared before OpenStream.
    file.ErrorActions = 0;
    file.OpenStream(stream, 0);
    EXPECT_EQ(file.GetSheetCount(), 1);
    // The two loads that raised error 88 ran before this collector was created, so only this open
    // is counted.
    EXPECT_EQ(reports.Count(ZuraVezError::XlsxMissingPart), 1);

    // Recovery mode overrides the raising error action the same way.
    TMemoryStream again(missingPart().Build());
    TXlsFile recovering;
    // ErrorActions keeps its default here, which makes RecoveryMode alone responsible for the
    // sheet opening instead of raising.
    recovering.RecoveryMode = 1;
    recovering.OpenStream(again, 0);
    EXPECT_EQ(recovering.GetSheetCount(), 1);
    // The same collector is still listening, so the count is cumulative: one report from each of
    // the two opens.
    EXPECT_EQ(reports.Count(ZuraVezError::XlsxMissingPart), 2);
}

TEST(XlsxIrregularValues, NonNumericAttributesTakeTheirDefaults)
{
    TPackageBuilder b;
    // Three of the five bad values are here: "high", "wide" and "string". The workbook part below
    // adds lastEdited "x" and rupBuild "0.568", which is a number but not a whole one.
    b.Workbook("<sheetFormatPr defaultRowHeight=\"high\"/><cols><col min=\"1\" max=\"1\" width=\"wide\"/></cols>"
               "<sheetData><row r=\"1\" ht=\"string\" customHeight=\"1\"><c r=\"A1\"><v>5</v></c></row></sheetData>");
    b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                   "\"><fileVersion appName=\"xl\" lastEdited=\"x\" rupBuild=\"0.568\"/>"
                                   "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    TReportCollector reports;
    TLoaded l(b);
    EXPECT_EQ(l.Value(0, 0).AsNumber(), 5);
    // An exact count: each of the five bad attributes is reported once, and the valid ones beside
    // them, such as min and max, add nothing.
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 5);
    // The quotation marks are part of the searched text, so the message has to quote the
    // attribute's name.
    EXPECT_TRUE(reports.Mentions(u"\"rupBuild\""));
    EXPECT_TRUE(reports.Mentions(u"\"ht\""));
}

TEST(XlsxIrregularValues, DateCellsHoldingDurationsOrText)
{
    TReportCollector reports;
    TLoaded l(TPackageBuilder().Workbook(Row(
        "<c r=\"A1\" t=\"d\"><v>PT24H0M0.000S</v></c><c r=\"B1\" t=\"d\"><v>P1DT12H</v></c>"
        "<c r=\"C1\" t=\"d\"><v>-PT6H</v></c><c r=\"D1\" t=\"d\"><v>P2W</v></c>"
        "<c r=\"E1\" t=\"d\"><v>P1Y</v></c><c r=\"F1\" t=\"d\"><v>no date</v></c>"
        "<c r=\"G1\" t=\"d\"><v>2020-01-01</v></c><c r=\"H1\" t=\"d\"><f>A1/2</f><v>PT12H</v></c>"
        "<c r=\"I1\" t=\"d\"><f>F1</f><v>no date</v></c>"
        // A time alone is a fraction of a day; a date with its time keeps both.
        "<c r=\"J1\" t=\"d\"><v>12:00:00</v></c><c r=\"K1\" t=\"d\"><v>2001-01-01T06:00:00</v></c>")));
    // Durations become days: 24 hours / 24 = 1. The next three follow suit: 1 + 12/24 = 1.5, -6/24
    // = -0.25 and 2 weeks * 7 = 14.
    EXPECT_EQ(l.Value(0, 0).AsNumber(), 1);
    EXPECT_EQ(l.Value(0, 1).AsNumber(), 1.5);
    EXPECT_EQ(l.Value(0, 2).AsNumber(), -0.25);
    EXPECT_EQ(l.Value(0, 3).AsNumber(), 14);
    // Years and months have no fixed length in days: kept as text.
    EXPECT_EQ(l.Value(0, 4).ToStringValue(), u"P1Y");
    EXPECT_EQ(l.Value(0, 5).ToStringValue(), u"no date");
    // The day serial of 2020-01-01 in the 1900 date system.
    EXPECT_EQ(l.Value(0, 6).AsNumber(), 43831);
    // For a formula cell the converted value is the formula's result, not the cell's own value:
    // PT12H gives 12/24 = 0.5, which agrees with A1/2.
    EXPECT_EQ(l.Value(0, 7).AsFormula().Result().AsNumber(), 0.5);
    EXPECT_EQ(l.Value(0, 8).AsFormula().Result().AsString(), u"no date");
    EXPECT_EQ(l.Value(0, 9).AsNumber(), 0.5);
    // 2001-01-01 is day 36892, and 06:00 adds 6/24 = 0.25.
    EXPECT_EQ(l.Value(0, 10).AsNumber(), 36892.25);
    // The texts kept: E1, F1 and I1's result.
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 3);
}

TEST(XlsxIrregularValues, FormulaResultsAsSharedOrInlineStrings)
{
    TReportCollector reports;
    // The last argument holds two shared strings, indexed from zero: A1's 1 selects "hello", while
    // D1's 9 is past the end. B1 and C1 are both inline strings, but C1 carries its text in v
    // instead of is.
    TLoaded l(TPackageBuilder().Workbook(
        Row("<c r=\"A1\" t=\"s\"><f>\"hel\"&amp;\"lo\"</f><v>1</v></c>"
            "<c r=\"B1\" t=\"inlineStr\"><f>\"in\"</f><is><t>inline</t></is></c>"
            "<c r=\"C1\" t=\"inlineStr\"><f>\"plain\"</f><v>plain</v></c>"
            "<c r=\"D1\" t=\"s\"><f>1</f><v>9</v></c>"),
        "", "<si><t>first</t></si><si><t>hello</t></si>"));
    EXPECT_EQ(l.Value(0, 0).AsFormula().Result().AsString(), u"hello");
    EXPECT_EQ(l.Value(0, 1).AsFormula().Result().AsString(), u"inline");
    EXPECT_EQ(l.Value(0, 2).AsFormula().Result().AsString(), u"plain");
    // A string the table lacks leaves the result empty, reported.
    EXPECT_TRUE(l.Value(0, 3).IsFormula());
    // Only the cached result is lost; the cell stays a formula.
    EXPECT_TRUE(l.Value(0, 3).AsFormula().Result().IsEmpty());
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 1);
}

TEST(XlsxIrregularValues, OutOfRangeFontSizesAreClamped)
{
    TReportCollector reports;
    TLoaded l(TPackageBuilder().Workbook(
        OneCell,
        "<fonts><font><sz val=\"11\"/><name val=\"Calibri\"/></font><font><sz val=\"1E10\"/></font>"
        "<font><sz val=\"2147483647\"/></font><font><sz val=\"-3\"/></font></fonts>"
        "<cellXfs><xf fontId=\"0\"/><xf fontId=\"1\"/><xf fontId=\"2\"/><xf fontId=\"3\"/></cellXfs>"));
    EXPECT_EQ(l.Value(0, 0).AsNumber(), 5);
    // Sizes are held in twentieths of a point: 11 * 20 = 220. The upper limit is 409 points, or
    // 8180, and the lower is 1 point, so -3 gives 20. Clamping has to come before scaling, since
    // 2147483647 * 20 does not fit in 32 bits.
    EXPECT_EQ(l.File.GetFont(0).Size, 220);
    EXPECT_EQ(l.File.GetFont(1).Size, 409 * 20);
    EXPECT_EQ(l.File.GetFont(2).Size, 409 * 20);
    EXPECT_EQ(l.File.GetFont(3).Size, 20);
    // One report for each clamped font; the valid size 11 adds none.
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 3);
}

TEST(XlsxIrregularValues, MessagesQuoteAtMostAHundredCharactersOfTheInput)
{
    // 70000 letters followed by a row number cannot be a cell reference, and are long enough to
    // show whether the message repeats its input whole.
    const std::string reference(70000, 'A');
    TReportCollector reports;
    TLoaded l(TPackageBuilder().Workbook(Row("<c r=\"" + reference + "1\"><v>1</v></c>")));
    // ASSERT rather than EXPECT, because the next line indexes the first report and must not run
    // on an empty list.
    ASSERT_EQ(reports.Reports.size(), 1u);
    // Bounds the whole message: up to 100 quoted characters plus the wording around them.
    EXPECT_LT(reports.Reports[0].second.size(), 200u);
    // The cut is made in the middle, keeping both the start and the end of the input.
    EXPECT_TRUE(reports.Mentions(u"AAA...AAA"));
}

namespace {

// A validation in the Office 2010 extension form.
std::string ExtValidation(const std::string& formula, const std::string& sqref)
{
    // Here the range is the text of an element, not an attribute as in ListValidation. Both
    // arguments go into the XML unescaped, so callers must pass text without markup characters.
    return "<extLst><ext uri=\"{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}\" "
           "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" "
           "xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\"><x14:dataValidations>"
           "<x14:dataValidation type=\"list\"><x14:formula1><xm:f>" +
           formula + "</xm:f></x14:formula1><xm:sqref>" + sqref +
           "</xm:sqref></x14:dataValidation></x14:dataValidations></ext></extLst>";
}

std::string ListValidation(size_t length)
{
    // Builds exactly length characters of one-letter items by putting a comma at each odd index: 5
    // gives "x,x,x". An even length ends in a comma. The quotes around the list are added outside
    // this count.
    std::string list(length, 'x');
    for (size_t i = 1; i < length; i += 2)
        list[i] = ',';
    return "<dataValidations count=\"1\"><dataValidation type=\"list\" sqref=\"B1\"><formula1>\"" + list +
           "\"</formula1></dataValidation></dataValidations>";
}

} // namespace

TEST(XlsxIrregularValues, ValidationsOnDeletedRangesAndLongLists)
{
    {
        // Each block has its own scope, so a collector starts from zero and sees only its own
        // load. With #REF! as the sole range nothing is left to hold the rule, so it is dropped
        // with one report.
        TReportCollector reports;
        TLoaded l(TPackageBuilder().Workbook(OneCell + ExtValidation("Sheet1!$D$1:$D$4", "#REF!")));
        EXPECT_EQ(l.Value(0, 0).AsNumber(), 5);
        EXPECT_EQ(l.File.GetDataValidationCount(), 0);
        EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 1);
    }
    {
        // A #REF! beside a real range: the range keeps the rule.
        TLoaded l(TPackageBuilder().Workbook(OneCell + ExtValidation("Sheet1!$D$1:$D$4", "#REF! C3")));
        EXPECT_EQ(l.File.GetDataValidationCount(), 1);
    }
    {
        // 255 characters of list fit, whatever its quotes and "=" add.
        TLoaded l(TPackageBuilder().Workbook(OneCell + ListValidation(255)));
        EXPECT_EQ(l.File.GetDataValidationCount(), 1);
    }
    {
        // One character over the limit: the whole validation is dropped, not shortened, and the
        // cells still read.
        TReportCollector reports;
        TLoaded l(TPackageBuilder().Workbook(OneCell + ListValidation(256)));
        EXPECT_EQ(l.Value(0, 0).AsNumber(), 5);
        EXPECT_EQ(l.File.GetDataValidationCount(), 0);
        EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 1);
    }
}

TEST(XlsxIrregularPackages, QueryTablesWithTheirParts)
{
    // Two shapes of the same part: one with its refresh settings and field list, and one with
    // attributes only. Both have to load alike.
    const std::string queryTables[] = {
        "<queryTable xmlns=\"" + MainNs + "\" name=\"Query\" connectionId=\"1\" autoFormatId=\"16\" "
        "applyNumberFormats=\"0\"><queryTableRefresh nextId=\"2\"><queryTableFields count=\"1\">"
        "<queryTableField id=\"1\" name=\"Name\" tableColumnId=\"1\"/></queryTableFields>"
        "</queryTableRefresh></queryTable>",
        "<queryTable xmlns=\"" + MainNs + "\" name=\"Query\" connectionId=\"1\"/>"};
    for (const std::string& queryTable : queryTables) {
        TPackageBuilder b;
        b.Workbook("<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Name</t></is></c></row>"
                   "<row r=\"2\"><c r=\"A2\"><v>5</v></c></row></sheetData><tableParts count=\"1\">"
                   "<tablePart r:id=\"rId1\"/></tableParts>");
        b.Part("/xl/tables/table1.xml",
               "<table xmlns=\"" + MainNs + "\" id=\"1\" name=\"Query\" displayName=\"Query\" ref=\"A1:A2\" "
               "tableType=\"queryTable\" totalsRowShown=\"0\"><autoFilter ref=\"A1:A2\"/><tableColumns count=\"1\">"
               "<tableColumn id=\"1\" uniqueName=\"1\" name=\"Name\" queryTableFieldId=\"1\"/></tableColumns>"
               "<tableStyleInfo name=\"TableStyleMedium2\" showRowStripes=\"1\"/></table>");
        // The parts form a chain: sheet to table to query table. Relationship ids are local to
        // their source part, so rId1 can serve both links, and each target is resolved from its
        // source's folder.
        b.Rel("/xl/worksheets/sheet1.xml", {"rId1", RelBase + "table", "../tables/table1.xml"});
        b.Part("/xl/queryTables/queryTable1.xml", queryTable);
        b.Rel("/xl/tables/table1.xml", {"rId1", RelBase + "queryTable", "../queryTables/queryTable1.xml"});
        TLoaded l(b);
        EXPECT_EQ(l.Value(0, 0).ToStringValue(), u"Name");
        EXPECT_EQ(l.Value(1, 0).AsNumber(), 5);
        // The table has to be kept as a table, not merely have its cells read.
        EXPECT_EQ(l.File.Workbook().Sheets->GetSheet(0)->XlsxTableList.Count(), 1);
    }
}
