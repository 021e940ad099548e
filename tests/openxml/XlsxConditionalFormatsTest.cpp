// Conditional formats of packages built in the test: the start cell of the
// rules, text rules, data bars and icon sets with their extension partners,
// formulas that do not parse and thresholds of unknown type.
#include <gtest/gtest.h>

#include "PackageFixture.h"
#include "ReportCollector.h"
#include "core/ZuraVezErrorInfo.h"
#include "model/Sheet.h"
#include "model/DXFRecord.h"
#include "model/Workbook.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxRecordLoader.h"
#include "platform/Exception.h"
#include "workbook/XlsFile.h"

using namespace zv;
using namespace zv::test;

namespace {

// The tests' extension rules use two namespaces: the rules, bars and icon sets are in x14, while
// their formulas and cell ranges (f and sqref) are in xm.
const std::string X14Ns = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
const std::string XmNs = "http://schemas.microsoft.com/office/excel/2006/main";

// Takes over the constructors of TLoaded, so a test passes the worksheet's XML and has the formats
// loaded once the object exists. List() gives a reference into the loaded sheet, so the book has
// to outlive what is taken from it.
struct TFormatsBook : TLoaded {
    using TLoaded::TLoaded;
    const TConditionalFormatDXFList& List() const { return *Sheet().ConditionalFormats; }
};

// Puts the given x14 formats into the worksheet's extension list, to be appended after the
// conditionalFormatting elements. Only x14 is declared here, so formats that use xm:f or xm:sqref
// must declare xm themselves.
std::string Extension(const std::string& formats)
{
    return "<extLst><ext uri=\"{78C0D931-6437-407d-A8EE-F0AAD7539E65}\" xmlns:x14=\"" + X14Ns +
           "\"><x14:conditionalFormattings>" + formats + "</x14:conditionalFormattings></ext></extLst>";
}

// A data bar rule that names its extension partner through an x14:id in its own extension list. An
// icon set rule in these tests carries its id as a plain attribute instead.
std::string MainDataBar(const std::string& id)
{
    return "<cfRule type=\"dataBar\" priority=\"1\"><dataBar><cfvo type=\"min\"/><cfvo type=\"max\"/>"
           "<color rgb=\"FF638EC6\"/></dataBar><extLst><ext uri=\"{B025F937-C7B1-47D3-B67F-A62EFF666E3E}\" "
           "xmlns:x14=\"" + X14Ns + "\"><x14:id>" + id + "</x14:id></ext></extLst></cfRule>";
}

} // namespace

TEST(XlsxConditionalFormats, RulesOfTheMainPart)
{
    TFormatsBook l("<conditionalFormatting sqref=\"C3:D4 B5\">"
              "<cfRule type=\"cellIs\" dxfId=\"0\" priority=\"2\" operator=\"between\"><formula>B5</formula>"
              "<formula>$A$1</formula></cfRule>"
              "<cfRule type=\"containsText\" priority=\"3\" text=\"a&quot;b\"><formula>NOT(ISERROR(SEARCH(\"a\"\"b\",B3)))"
              "</formula></cfRule>"
              "<cfRule type=\"iconSet\" priority=\"4\"><iconSet><cfvo type=\"percent\" val=\"0\"/>"
              "<cfvo type=\"percent\" val=\"50\"/><cfvo type=\"formula\" val=\"Other!A1\"/></iconSet></cfRule>"
              "<cfRule type=\"noSuchType\" priority=\"5\"><formula>1</formula></cfRule>"
              "</conditionalFormatting>"
              "<conditionalFormatting sqref=\"A1\"/>");
    // The second conditionalFormatting has no rules and adds no format, so one remains. Of the
    // four rules in the first, noSuchType is dropped, which leaves three.
    ASSERT_EQ(l.List().Count(), 1);
    const TConditionalFormatDXF& f = l.List().GetItem(0);
    // The bounds are zero-based and span both ranges: C3:D4 starts at row 3 and B5 in column B, so
    // the start cell is B3 (top 2, left 1), although B3 itself lies in neither range. The SEARCH
    // formula of the text rule is written for that cell.
    EXPECT_EQ(f.Bounds().Top, 2);
    EXPECT_EQ(f.Bounds().Left, 1);
    ASSERT_EQ(f.Rules.size(), 3u);
    // The operator "between" reads as 1 and is the case here that needs the second formula.
    EXPECT_EQ(f.Rules[0].Operator, 1);
    EXPECT_EQ(f.Rules[0].Formula2, u"$A$1");
    EXPECT_FALSE(f.Rules[0].RefersToOtherSheets);
    EXPECT_EQ(f.Rules[1].Kind, CfContainsText);
    // The rule holds the sought text as a string literal, not the SEARCH formula around it: a"b
    // gets quotes at both ends and its inner quote doubled.
    EXPECT_EQ(f.Rules[1].Formula1, u"\"a\"\"b\"");
    ASSERT_TRUE(f.Rules[2].IconSet);
    EXPECT_EQ(f.Rules[2].IconSet->IconSet, 4);  // no iconSet attribute: 3TrafficLights1
    // A threshold's value is kept as formula text, also where it is a plain number.
    EXPECT_EQ(f.Rules[2].IconSet->Values.GetItem(1).Formula, u"50");
    // The flag is set for each threshold on its own: Other!A1 names a sheet, as B5 and $A$1 of the
    // first rule do not.
    EXPECT_TRUE(f.Rules[2].IconSet->Values.GetItem(2).RefersToOtherSheets);
}

TEST(XlsxConditionalFormats, ExtensionRulesMergeIntoTheirPartners)
{
    // The bar's ids are {X} in the main part and {x} in the extension, so the pairing must ignore
    // case. The icon sets share {I}, and {Z} has no partner in the main part.
    TFormatsBook l("<conditionalFormatting sqref=\"A1:A10\">" + MainDataBar("{X}") +
              "<cfRule type=\"iconSet\" priority=\"2\" id=\"{I}\"><iconSet iconSet=\"3Arrows\">"
              "<cfvo type=\"percent\" val=\"0\"/><cfvo type=\"percent\" val=\"33\"/><cfvo type=\"percent\" val=\"67\"/>"
              "</iconSet></cfRule></conditionalFormatting>" +
              Extension("<x14:conditionalFormatting xmlns:xm=\"" + XmNs +
                        "\"><x14:cfRule type=\"dataBar\" id=\"{x}\"><x14:dataBar minLength=\"0\" maxLength=\"100\" "
                        "border=\"1\"><x14:cfvo type=\"autoMin\"/><x14:cfvo type=\"autoMax\"/>"
                        "<x14:fillColor rgb=\"FF000000\"/><x14:borderColor rgb=\"FF638EC6\"/>"
                        "<x14:negativeFillColor rgb=\"FFFF0000\"/><x14:axisColor rgb=\"FF000000\"/>"
                        "</x14:dataBar></x14:cfRule>"
                        "<x14:cfRule type=\"iconSet\" id=\"{I}\"><x14:iconSet iconSet=\"3Stars\" custom=\"1\">"
                        "<x14:cfvo type=\"percent\"><xm:f>0</xm:f></x14:cfvo><x14:cfIcon iconSet=\"3Flags\" iconId=\"2\"/>"
                        "</x14:iconSet></x14:cfRule>"
                        "<x14:cfRule type=\"expression\" priority=\"3\" id=\"{Z}\"><xm:f>Sheet1!$B$1&gt;1</xm:f>"
                        "</x14:cfRule><xm:sqref>C1:C4</xm:sqref></x14:conditionalFormatting>"));
    // One format is A1:A10 with both merged rules, the other the unpaired {Z} rule over C1:C4. An
    // extension rule that failed to merge would show up here or in the rule indexes below.
    ASSERT_EQ(l.List().Count(), 2);
    const TConditionalFormatRuleDXF& bar = l.List().GetItem(0).Rules.at(0);
    ASSERT_TRUE(bar.DataBar);
    // The lengths and the border stand only in the extension, so they prove that the merge took
    // place.
    EXPECT_EQ(bar.DataBar->MinLength, 0);
    EXPECT_EQ(bar.DataBar->MaxLength, 100);
    EXPECT_TRUE(bar.DataBar->Border);
    // Neither part gives an axis position, so this is the value without one.
    EXPECT_EQ(bar.DataBar->AxisPosition, 0);
    // The extension's thresholds replace the main part's: autoMin stands where the main bar says
    // min.
    EXPECT_EQ(bar.DataBar->Values.GetItem(0).Kind, CfvoAutoMin);
    // The fill colour stays the main part's.
    EXPECT_EQ(bar.DataBar->Colors.FillColor.GetRgb() & 0xFFFFFF, 0x638EC6);
    // The mask leaves out the alpha byte. The main bar gives no negative colour, so this one comes
    // from the extension.
    EXPECT_EQ(bar.DataBar->Colors.NegativeFillColor.GetRgb() & 0xFFFFFF, 0xFF0000);
    const TConditionalFormatRuleDXF& icons = l.List().GetItem(0).Rules.at(1);
    // The extension's 3Stars (19) replaces the main part's 3Arrows.
    EXPECT_EQ(icons.IconSet->IconSet, 19);
    ASSERT_EQ(icons.IconSet->CustomIcons.size(), 1u);
    EXPECT_EQ(icons.IconSet->CustomIcons[0].IconIndex, 2);
    // The extension lists a single threshold, and taking it over would leave 1 here instead of the
    // main part's 0, 33 and 67.
    EXPECT_EQ(icons.IconSet->Values.Count(), 3);  // thresholds stay
    // The rule without a partner is a format of its own, over the
    // extension's ranges.
    const TConditionalFormatDXF& own = l.List().GetItem(1);
    ASSERT_EQ(own.Rules.size(), 1u);
    // Zero-based, so 2 is column C of the extension's C1:C4.
    EXPECT_EQ(own.Ranges().at(0).Left, 2);
    EXPECT_EQ(own.Rules[0].Formula1, u"Sheet1!$B$1>1");
    EXPECT_TRUE(own.Rules[0].RefersToOtherSheets);
}

// A data bar whose extension id, or its main rule's, is damaged: the
// extension still merges into the main bar of the same cells, reported, and
// the bar is not doubled. An extension bar over other cells stays its own.
TEST(XlsxConditionalFormats, ADataBarWithABrokenExtensionIdIsOneBar)
{
    // An extension bar with the id and cells given. Its border and its lengths of 0 and 100 are
    // missing from the main bar, so they show whether the two were merged.
    const auto extensionBar = [](const std::string& id, const std::string& sqref) {
        return Extension("<x14:conditionalFormatting xmlns:xm=\"" + XmNs + "\"><x14:cfRule type=\"dataBar\" id=\"" +
                         id + "\"><x14:dataBar minLength=\"0\" maxLength=\"100\" border=\"1\"><x14:cfvo "
                         "type=\"autoMin\"/><x14:cfvo type=\"autoMax\"/><x14:borderColor rgb=\"FF638EC6\"/>"
                         "</x14:dataBar></x14:cfRule><xm:sqref>" + sqref + "</xm:sqref></x14:conditionalFormatting>");
    };
    // A main bar without an extension list, so it has no id to pair by.
    const std::string plainBar = "<cfRule type=\"dataBar\" priority=\"1\"><dataBar><cfvo type=\"min\"/>"
                                 "<cfvo type=\"max\"/><color rgb=\"FF638EC6\"/></dataBar></cfRule>";
    // Each row breaks the pairing by id in another way, on the main side or the extension's, while
    // the cells stay the same. Only the match by cells can then bring the two bars together.
    const struct {
        const char* Damage;
        std::string MainRule, ExtensionId;
    } cases[] = {
        {"the main rule's id", MainDataBar("{DAMAGED}"), "{X}"},
        {"the extension's id", MainDataBar("{X}"), "abc"},
        {"no extension id", MainDataBar("{X}"), ""},
        {"the main rule's extension lost", plainBar, "{X}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Damage);
        // The collector must exist before the book, as the load runs in the book's constructor. A
        // new one for each case keeps the count at one report per load.
        TReportCollector reports;
        TFormatsBook l("<conditionalFormatting sqref=\"A1:A10\">" + c.MainRule + "</conditionalFormatting>" +
                       extensionBar(c.ExtensionId, "A1:A10"));
        // Two formats, or two rules in one, would mean that the extension bar was added beside the
        // main bar.
        ASSERT_EQ(l.List().Count(), 1);
        ASSERT_EQ(l.List().GetItem(0).Rules.size(), 1u);
        const TConditionalFormatRuleDXF& bar = l.List().GetItem(0).Rules[0];
        ASSERT_TRUE(bar.DataBar);
        EXPECT_TRUE(bar.DataBar->Border);
        EXPECT_EQ(bar.DataBar->MinLength, 0);
        EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 1);
    }
    TReportCollector reports;
    // Here both the ids and the cells differ, so neither way of pairing applies. The main bar
    // stays without a border, the extension bar becomes a second format from column C on, and
    // nothing is reported.
    TFormatsBook own("<conditionalFormatting sqref=\"A1:A10\">" + MainDataBar("{X}") + "</conditionalFormatting>" +
                     extensionBar("{Y}", "C1:C4"));
    ASSERT_EQ(own.List().Count(), 2);
    EXPECT_FALSE(own.List().GetItem(0).Rules.at(0).DataBar->Border);
    EXPECT_EQ(own.List().GetItem(1).Ranges().at(0).Left, 2);
    EXPECT_TRUE(reports.Reports.empty());
}

TEST(XlsxConditionalFormats, AFormulaThatDoesNotParseIsReportedAndKept)
{
    TReportCollector reports;
    TFormatsBook l("<conditionalFormatting sqref=\"A1\"><cfRule type=\"expression\" priority=\"1\">"
              "<formula>SUM(((</formula></cfRule></conditionalFormatting>");
    ASSERT_EQ(l.List().Count(), 1);
    // The text is kept exactly as written, so the rule is not lost along with its formula.
    EXPECT_EQ(l.List().GetItem(0).Rules.at(0).Formula1, u"SUM(((");
    // Checking the total as well as the code shows that the one bad formula is not reported twice
    // or under a second code.
    ASSERT_EQ(reports.Reports.size(), 1u);
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidFormulaTokens), 1);
    EXPECT_TRUE(reports.Mentions(u"The file has an invalid formula."));
}

// As rules of unknown type: the rule goes, with a report, and the rest stays.
TEST(XlsxConditionalFormats, AThresholdOfUnknownTypeDropsItsRule)
{
    TReportCollector reports;
    TFormatsBook l("<conditionalFormatting sqref=\"A1\"><cfRule type=\"colorScale\" priority=\"1\">"
                   "<colorScale><cfvo type=\"min\"/><cfvo type=\"bogus\"/><color rgb=\"FF000000\"/>"
                   "<color rgb=\"FFFFFFFF\"/></colorScale></cfRule>"
                   "<cfRule type=\"expression\" priority=\"2\"><formula>A1&gt;1</formula></cfRule>"
                   "</conditionalFormatting>");
    ASSERT_EQ(l.List().Count(), 1);
    // The valid min threshold does not save the colour scale: the whole rule goes, and the
    // expression of priority 2 moves to index 0.
    ASSERT_EQ(l.List().GetItem(0).Rules.size(), 1u);
    EXPECT_EQ(l.List().GetItem(0).Rules[0].Formula1, u"A1>1");
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 1);
}

// The gradient's second stop lies at 2, outside 0..1. The load must go on, and the rule must still
// point to differential format 0.
TEST(XlsxConditionalFormats, AGradientStopOutsideTheFillIsReportedAndTheRuleKept)
{
    TReportCollector reports;
    TMemoryStream stream(TPackageBuilder()
                             .Workbook("<conditionalFormatting sqref=\"A1\"><cfRule type=\"expression\" dxfId=\"0\" "
                                       "priority=\"1\"><formula>TRUE</formula></cfRule></conditionalFormatting>",
                                       "<dxfs count=\"1\"><dxf><fill><gradientFill degree=\"90\">"
                                       "<stop position=\"0\"><color rgb=\"FF0000FF\"/></stop>"
                                       "<stop position=\"2\"><color rgb=\"FFFF0000\"/></stop>"
                                       "</gradientFill></fill></dxf></dxfs>")
                             .Build());
    TXlsFile file;
    ASSERT_NO_THROW(file.OpenStream(stream, 0));
    const TConditionalFormatDXFList& list = *file.Workbook().Sheets->GetSheet(0)->ConditionalFormats;
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetItem(0).Rules.at(0).DxfIndex, 0);
    // A value that does not read, not a number format.
    ASSERT_EQ(reports.Reports.size(), 1u);
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 1);
}

namespace {

// A differential format's fill element read alone.
void ReadDxfFill(const std::string& xml, TZvFillPattern& fill, TDxfFillOptions& given)
{
    TMemoryStream stream(std::vector<uint8_t>(xml.begin(), xml.end()));
    auto reader = TOpenXmlReader::CreateFromXmlStream(stream, false);
    // Moves the reader onto the fill element, where ReadFill is called.
    ASSERT_TRUE(reader->NextTag());
    TXlsxRecordLoader::ReadFill(*reader, fill, &given);
}

} // namespace

// A gradient without stops gives the fill but attaches no gradient, whether
// the element is empty or has an end tag; one with stops attaches it, but
// not with a box edge outside 0..1.
TEST(XlsxDxfFill, AGradientWithoutStopsAttachesNone)
{
    struct TCase {
        const char* Xml;
        bool Gradient;
        // Zero unless given, so only the box edge cases name a count.
        int Reports = 0;
    };
    // In the third case the gradient has a child, but not a stop, which counts as having no stops.
    for (const TCase& c : {TCase{"<fill><gradientFill/></fill>", false},
                           TCase{"<fill><gradientFill degree=\"90\"></gradientFill></fill>", false},
                           TCase{"<fill><gradientFill type=\"path\"><other/></gradientFill></fill>", false},
                           TCase{"<fill><gradientFill><stop position=\"0\"><color rgb=\"FF0000FF\"/></stop>"
                                 "</gradientFill></fill>",
                                 true},
                           // A box edge outside 0..1 attaches none, with a report.
                           TCase{"<fill><gradientFill type=\"path\" top=\"1.5\"><stop position=\"0\"/>"
                                 "</gradientFill></fill>",
                                 false, 1},
                           TCase{"<fill><gradientFill type=\"path\" left=\"-0.1\"><stop position=\"0\"/>"
                                 "</gradientFill></fill>",
                                 false, 1},
                           TCase{"<fill><gradientFill type=\"path\" right=\"2\"><stop position=\"0\"/>"
                                 "</gradientFill></fill>",
                                 false, 1}}) {
        SCOPED_TRACE(c.Xml);
        TReportCollector reports;
        TZvFillPattern fill;
        TDxfFillOptions given;
        ReadDxfFill(c.Xml, fill, given);
        EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), c.Reports);
        // The pattern counts as given even where the gradient is dropped.
        EXPECT_TRUE(given.Pattern);
        EXPECT_FALSE(given.Foreground);
        // The gradient object and the gradient pattern must come together: a fill without the one
        // must not claim the other.
        EXPECT_EQ(fill.GetGradient() != nullptr, c.Gradient);
        EXPECT_EQ(fill.Pattern == TZvFillPattern::PatternGradient, c.Gradient);
    }
}
