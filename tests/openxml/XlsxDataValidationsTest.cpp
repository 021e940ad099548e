// dataValidations elements of a worksheet part.
#include <gtest/gtest.h>

#include <algorithm>

#include "PackageFixture.h"
#include "ReportCollector.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "openxml/XlsxDataValidations.h"
#include "workbook/XlsFile.h"

using namespace zv;
using namespace zv::test;

namespace {

struct TValidationsBook : TLoaded {
    using TLoaded::TLoaded;
    // Reads the sheet's list directly, for the header values and for HasDval. It dereferences
    // without a check, so the sheet must have a list, even one without rules.
    const TDataValidationList& List() const { return *Sheet().DataValidations; }
};

// Wraps one validation as worksheet content. Both arguments go into the XML as they are, so
// callers must escape them, as in B2&gt;0.
std::string Dv(const std::string& attributes, const std::string& children = "")
{
    return "<sheetData/><dataValidations count=\"1\"><dataValidation " + attributes + ">" + children +
           "</dataValidation></dataValidations>";
}

TEST(XlsxDataValidations, ListsTablesAndFlags)
{
    TValidationsBook explicitList(Dv("type=\"list\" sqref=\"A1\" showDropDown=\"1\" errorStyle=\"information\" "
                            "imeMode=\"fullKatakana\" errorTitle=\"E\" prompt=\"P\"",
                            "<formula1>\"Yes,No\"</formula1>"));
    const TDataValidationInfo info = explicitList.File.GetDataValidationInfo(1);
    EXPECT_TRUE(info.ExplicitList);
    // The commas of a quoted list come back as null characters, with the quotes kept. The expected
    // text is joined from pieces because a literal with a null inside would end there when made
    // into a string.
    EXPECT_EQ(info.FirstFormula, std::u16string(u"\"Yes") + u'\0' + u"No\"");
    // The attribute works in reverse: showDropDown="1" hides the arrow. Without it, as in
    // rangeList below, ShowDropDown is true.
    EXPECT_FALSE(info.ShowDropDown);
    EXPECT_EQ(info.ErrorStyle, 2);
    EXPECT_EQ(info.ImeMode, 5);
    EXPECT_EQ(info.ErrorTitle, u"E");
    EXPECT_EQ(info.InputMessage, u"P");

    // Two ranges separated by a space give one rule with two ranges, and the unknown child element
    // is passed over.
    TValidationsBook rangeList(Dv("type=\"list\" sqref=\"B2:B5 D2\" operator=\"lessThanOrEqual\"",
                         "<formula1>$A$1:$A$5</formula1><other/>"));
    ASSERT_EQ(rangeList.File.GetDataValidationCount(), 1);
    const TDataValidationInfo ranged = rangeList.File.GetDataValidationInfo(1);
    // Only a quoted text makes an explicit list; a range reference as source does not.
    EXPECT_FALSE(ranged.ExplicitList);
    EXPECT_TRUE(ranged.ShowDropDown);
    EXPECT_EQ(ranged.Operator, 7);
    EXPECT_EQ(ranged.FirstFormula, u"$A$1:$A$5");
    EXPECT_EQ(rangeList.File.GetDataValidationRanges(1).size(), 2u);

    // An unknown type or operator reads as 0 and the rule itself stays readable.
    TValidationsBook unknown(Dv("type=\"nonsense\" operator=\"nearly\" sqref=\"C3\""));
    EXPECT_EQ(unknown.File.GetDataValidationInfo(1).Kind, 0);
    EXPECT_EQ(unknown.File.GetDataValidationInfo(1).Operator, 0);
}

TEST(XlsxDataValidations, FormulasAreRelativeToTheStartCell)
{
    int32_t row = -1, col = -1;
    // The start cell is the corner of one of the ranges. Here it is the second range's (4, 1):
    // neither the first range's (1, 3) nor the smallest row and column taken separately, which
    // would be (1, 1).
    ASSERT_TRUE(DvStartAddress({TXlsCellRange::Create(1, 3, 2, 3), TXlsCellRange::Create(4, 1, 4, 1)}, row, col));
    EXPECT_EQ(row, 4);
    EXPECT_EQ(col, 1);
    // Without ranges there is no start cell, which the return value tells; row and col are not
    // examined after it.
    EXPECT_FALSE(DvStartAddress({}, row, col));

    // Custom rule over C2:C4 refers to the cell on its left.
    TValidationsBook custom(Dv("type=\"custom\" sqref=\"C2:C4\"", "<formula1>B2&gt;0</formula1>"));
    // The text comes back as seen from the rule's first cell, C2, so the reference one column to
    // the left reads B2 again.
    EXPECT_EQ(custom.File.GetDataValidationInfo(1).FirstFormula, u"B2>0");
}

TEST(XlsxDataValidations, HeaderAttributesAndErrors)
{
    TValidationsBook header("<sheetData/><dataValidations disablePrompts=\"1\" xWindow=\"30\" yWindow=\"40\">"
                   "<dataValidation sqref=\"A1\"/></dataValidations>");
    // disablePrompts is read as the input box being closed, xWindow as its left and yWindow as its
    // top.
    EXPECT_TRUE(header.List().GetInputBoxClosed());
    EXPECT_EQ(header.List().GetWindowLeft(), 30);
    EXPECT_EQ(header.List().GetWindowTop(), 40);

    TValidationsBook empty("<sheetData/><dataValidations disablePrompts=\"1\" xWindow=\"30\"/>");
    // Header attributes alone do not count as validations.
    EXPECT_FALSE(empty.List().HasDval());

    // 255 characters, 256 with the "=": too long. The rule is dropped, the
    // sheet loads.
    TValidationsBook longFirst(Dv("type=\"whole\" sqref=\"A1\"", "<formula1>" + std::string(255, '1') + "</formula1>"));
    EXPECT_EQ(longFirst.File.GetDataValidationCount(), 0);
    TValidationsBook longSecond(Dv("type=\"whole\" sqref=\"A1\"",
                          "<formula1>1</formula1><formula2>" + std::string(300, '1') + "</formula2>"));
    // A second formula that is too long drops the whole rule, though its first formula is fine.
    EXPECT_EQ(longSecond.File.GetDataValidationCount(), 0);
}

// The Office 2010 extension: formulas and ranges are child elements.
std::string ExtDv(const std::string& validations)
{
    // The main rule on A1 always comes first, so counts in the tests below include it unless
    // another rule takes A1. The given validations go into the second ext; the first one holds
    // content that is no validation.
    return "<sheetData/><dataValidations count=\"1\"><dataValidation type=\"whole\" operator=\"equal\" "
           "sqref=\"A1\"><formula1>5</formula1></dataValidation></dataValidations>"
           "<extLst><ext uri=\"{00000000-0000-0000-0000-000000000000}\"><keep/></ext>"
           "<ext uri=\"{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}\" "
           "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" "
           "xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\">" +
           validations + "</ext></extLst>";
}

// An extension list validation over the given ranges.
std::string ExtDvOver(const std::string& sqref)
{
    return ExtDv("<x14:dataValidations count=\"1\"><x14:dataValidation type=\"list\">"
                 "<x14:formula1><xm:f>Sheet1!$D$1:$D$4</xm:f></x14:formula1><xm:sqref>" +
                 sqref + "</xm:sqref></x14:dataValidation></x14:dataValidations>");
}

// A later validation takes its cells from the ones before it: the earlier
// ranges are cut around it, and a rule left without cells goes.
TEST(XlsxDataValidations, ALaterValidationTakesItsCellsFromTheEarlierOnes)
{
    // The third rule takes A5 out of the middle of the first rule's A1:A10 and covers E1:E2, the
    // second rule's only cells.
    TValidationsBook book("<sheetData/><dataValidations>"
                          "<dataValidation type=\"whole\" operator=\"greaterThan\" sqref=\"A1:A10 C1\"><formula1>5</formula1></dataValidation>"
                          "<dataValidation type=\"textLength\" sqref=\"E1:E2\"><formula1>3</formula1></dataValidation>"
                          "<dataValidation type=\"decimal\" operator=\"lessThan\" sqref=\"A5 E1:F3\"><formula1>2</formula1></dataValidation>"
                          "</dataValidations>");
    const TXlsFile& f = book.File;
    ASSERT_EQ(f.GetDataValidationCount(), 2);  // the text-length rule lost all its cells
    TXlsCellRange range;
    // The arguments are row and column from 1, so this is A5. The kinds seen in these tests are 1
    // for whole, 2 for decimal, 3 for list and 4 for date.
    EXPECT_EQ(f.GetDataValidation(5, 1, range).Kind, 2);
    EXPECT_EQ(f.GetDataValidation(2, 5, range).Kind, 2);
    // Rows 4 and 6 lie on either side of the cut at A5, row 10 at the far end, and C1 is a range
    // the cut does not touch.
    EXPECT_EQ(f.GetDataValidation(4, 1, range).Kind, 1);
    EXPECT_EQ(f.GetDataValidation(6, 1, range).Kind, 1);
    EXPECT_EQ(f.GetDataValidation(10, 1, range).Kind, 1);
    EXPECT_EQ(f.GetDataValidation(1, 3, range).Kind, 1);
    // A1:A4, A6:A10 and C1 stay with the first rule.
    std::vector<std::string> ranges;
    for (const TXlsCellRange& r : f.GetDataValidationRanges(1))
        ranges.push_back(std::to_string(r.Top) + ":" + std::to_string(r.Left) + "-" + std::to_string(r.Bottom) + ":" +
                         std::to_string(r.Right));
    // Sorted as text, so the test does not depend on the order in which the cut leaves the pieces.
    std::sort(ranges.begin(), ranges.end());
    EXPECT_EQ(ranges, (std::vector<std::string>{"1:1-4:1", "1:3-1:3", "6:1-10:1"}));

    // An extension validation over a main one's cells takes them too.
    TValidationsBook ext(ExtDvOver("A1"));
    // The main rule had only A1, so it goes and the extension's list is the one rule left.
    ASSERT_EQ(ext.File.GetDataValidationCount(), 1);
    EXPECT_EQ(ext.File.GetDataValidation(1, 1, range).Kind, 3);
}

// Rules of later dataValidations elements, and of the extension, take their
// cells from the rules of every element before, as one element's rules do.
TEST(XlsxDataValidations, RulesOfLaterElementsCutTheEarlierOnes)
{
    // The helper's text begins with the sheetData element, which is replaced by itself followed by
    // three more dataValidations elements. The helper's own element on A1 thus becomes the fourth,
    // with the extension after it.
    TValidationsBook book(ExtDvOver("A1").replace(
        0, std::string("<sheetData/>").size(),
        "<sheetData/><dataValidations>"
        "<dataValidation type=\"whole\" operator=\"greaterThan\" sqref=\"A2:A10\"><formula1>5</formula1></dataValidation>"
        "<dataValidation type=\"textLength\" sqref=\"E1:E2\"><formula1>3</formula1></dataValidation>"
        "</dataValidations><dataValidations>"
        "<dataValidation type=\"decimal\" operator=\"lessThan\" sqref=\"A5 E1:F3\"><formula1>2</formula1></dataValidation>"
        "</dataValidations><dataValidations>"
        "<dataValidation type=\"date\" operator=\"lessThan\" sqref=\"A8:B8\"><formula1>2</formula1></dataValidation>"
        "</dataValidations>"));
    const TXlsFile& f = book.File;
    // The text-length rule lost its cells to the decimal one, the helper's
    // rule on A1 (a fourth element) its cell to the extension's list.
    ASSERT_EQ(f.GetDataValidationCount(), 4);
    std::vector<int32_t> kinds;
    for (int32_t i = 1; i <= 4; ++i)
        kinds.push_back(f.GetDataValidationInfo(i).Kind);
    // Of six rules two lose their cells; the others keep the order of the file: whole, decimal,
    // date, list.
    EXPECT_EQ(kinds, (std::vector<int32_t>{1, 2, 4, 3}));
    std::vector<std::string> ranges;
    for (const TXlsCellRange& r : f.GetDataValidationRanges(1))
        ranges.push_back(std::to_string(r.Top) + ":" + std::to_string(r.Left) + "-" + std::to_string(r.Bottom) + ":" +
                         std::to_string(r.Right));
    std::sort(ranges.begin(), ranges.end());
    // A2:A10 is cut twice, at A5 by the decimal rule of the second element and at A8 by the date
    // rule of the third. That leaves A2:A4, A6:A7 and A9:A10.
    EXPECT_EQ(ranges, (std::vector<std::string>{"2:1-4:1", "6:1-7:1", "9:1-10:1"}));
    TXlsCellRange range;
    EXPECT_EQ(f.GetDataValidation(1, 1, range).Kind, 3);
    EXPECT_EQ(f.GetDataValidation(5, 1, range).Kind, 2);
    // B8 was never in an earlier rule: the date rule covers its whole range, not just the cells it
    // took.
    EXPECT_EQ(f.GetDataValidation(8, 2, range).Kind, 4);
    EXPECT_EQ(f.GetDataValidation(2, 5, range).Kind, 2);
}

TEST(XlsxDataValidations, ExtensionValidationsJoinTheList)
{
    TValidationsBook both(ExtDv("<x14:dataValidations count=\"2\" xWindow=\"12\">"
                       "<x14:dataValidation type=\"list\" allowBlank=\"1\" showErrorMessage=\"1\" error=\"Bad\">"
                       "<x14:formula1><xm:f>Sheet1!$D$1:$D$4</xm:f></x14:formula1>"
                       "<xm:sqref>B2:B5 D7</xm:sqref></x14:dataValidation>"
                       "<x14:dataValidation type=\"decimal\" operator=\"between\">"
                       "<x14:formula1><xm:f>Sheet1!C3</xm:f></x14:formula1>"
                       "<x14:formula2><xm:f>Sheet1!$E$1*2</xm:f></x14:formula2>"
                       "<xm:sqref>C2:C3</xm:sqref></x14:dataValidation>"
                       "</x14:dataValidations>"));
    ASSERT_EQ(both.File.GetDataValidationCount(), 3);
    // Rules of the main element come before those of the extension, so the extension's rules are
    // numbered 2 and 3.
    EXPECT_EQ(both.File.GetDataValidationInfo(1).FirstFormula, u"5");
    const TDataValidationInfo list = both.File.GetDataValidationInfo(2);
    EXPECT_EQ(list.Kind, 3);
    EXPECT_FALSE(list.ExplicitList);
    EXPECT_TRUE(list.AllowBlank);
    EXPECT_EQ(list.ErrorMessage, u"Bad");
    EXPECT_EQ(list.FirstFormula, u"Sheet1!$D$1:$D$4");
    const std::vector<TXlsCellRange> ranges = both.File.GetDataValidationRanges(2);
    // The ranges keep the order of the sqref text, so the second one is D7: row 7, column 4.
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[1].Top, 7);
    EXPECT_EQ(ranges[1].Left, 4);
    // A relative reference moves with the cell, from the rule's top-left.
    const TDataValidationInfo between = both.File.GetDataValidationInfo(3);
    EXPECT_EQ(between.FirstFormula, u"Sheet1!C3");
    EXPECT_EQ(between.SecondFormula, u"Sheet1!$E$1*2");
    // The window position stands on the extension's element here and lands in the same list as the
    // main element's would.
    EXPECT_EQ(both.List().GetWindowLeft(), 12);
    // The unknown ext is kept, not taken for a validation.
    EXPECT_EQ(both.File.Workbook().Sheets->GetSheet(0)->OtherRecords->Count(), 1);

    // Without ranges, or with ranges that are no ranges, a rule covers nothing.
    for (const std::string sqref : {"", "<xm:sqref/>", "<xm:sqref>   </xm:sqref>"}) {
        SCOPED_TRACE(sqref);
        // Two rules that cover nothing: one with the sqref under test, one with no content at all.
        // Only the main rule on A1 is counted.
        TValidationsBook none(ExtDv("<x14:dataValidations><x14:dataValidation type=\"list\"><x14:formula1/>" + sqref +
                           "</x14:dataValidation><x14:dataValidation/></x14:dataValidations>"));
        EXPECT_EQ(none.File.GetDataValidationCount(), 1);
    }
    TValidationsBook emptyExt(ExtDv(""));
    EXPECT_EQ(emptyExt.File.GetDataValidationCount(), 1);
    // Ranges that are none cost only their rule, reported, in either form.
    for (const std::string sqref : {"nonsense", "A1 B2:"}) {
        SCOPED_TRACE(sqref);
        // One collector listens to both loads below, so the two reports expected at the end are
        // one for each form.
        TReportCollector reports;
        TValidationsBook ext(ExtDv("<x14:dataValidations><x14:dataValidation><xm:sqref>" + sqref +
                                   "</xm:sqref></x14:dataValidation></x14:dataValidations>"));
        EXPECT_EQ(ext.File.GetDataValidationCount(), 1);
        TValidationsBook plain(Dv("sqref=\"" + sqref + "\""));
        // One unreadable range costs the whole rule: for "A1 B2:" the readable A1 is not kept
        // either.
        EXPECT_EQ(plain.File.GetDataValidationCount(), 0);
        EXPECT_EQ(reports.Reports.size(), 2u);
    }
}

} // namespace
