// The chart part reader: the chart space's settings, the kept element tree
// and its formulas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/XmlReader.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "formulas/FormulaBook.h"
#include "model/PageSetup.h"
#include "openxml/XlsxChartSpace.h"

namespace {

using namespace zv;

// Opens the root and leaves it open. Read() adds the end tag, while the truncated document in
// DamagedPartsGiveCodedErrors uses it without one.
const std::string Head =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">";

// Wraps the body in a chart space and reads it against a book with two sheets. Both are added
// before reading because the formulas of these tests name them, "My Data" being the name that
// needs quotes. The stream and the reader are gone on return, so the space may not lean on them.
std::unique_ptr<TXlsxChartSpace> Read(const std::string& body)
{
    std::string xml = Head + body + "</c:chartSpace>";
    TMemoryStream stream(std::vector<uint8_t>(xml.begin(), xml.end()));
    TXmlReader reader(stream);
    auto book = std::make_shared<TFormulaBook>();
    book->AddSheet(u"Sheet1");
    book->AddSheet(u"My Data");
    return ReadXlsxChartSpace(reader, TXlsxChartLoadContext{book, 1, u"test.xlsx"});
}

// Gives two formulas per series, the name first and then the values, which is the order the tests
// index them in. The arguments go into the XML unescaped, so they must not hold & or <.
std::string Series(const std::string& name, const std::string& values)
{
    return "<c:ser><c:idx val=\"0\"/><c:tx><c:strRef><c:f>" + name +
           "</c:f><c:strCache><c:ptCount val=\"1\"/></c:strCache></c:strRef></c:tx>"
           "<c:val><c:numRef><c:f>" + values + "</c:f></c:numRef></c:val></c:ser>";
}

TEST(XlsxChartSpace, SettingsAndTheirDefaults)
{
    auto space = Read("<c:roundedCorners val=\"1\"/><c:lang val=\"en-US\"/>"
                      "<c:clrMapOvr bg1=\"lt1\" tx1=\"dk1\" bg2=\"accent3\" folHlink=\"none\"/>"
                      "<c:protection><c:chartObject/><c:data val=\"0\"/></c:protection>"
                      "<c:pivotSource><c:name>[b.xlsx]P!Pivot</c:name><c:fmtId val=\"4\"/>"
                      "<c:extLst><c:ext uri=\"{P}\"/></c:extLst></c:pivotSource>"
                      "<c:spPr><a:noFill/></c:spPr><c:extLst><c:ext uri=\"{X}\"/><c:ext uri=\"{Y}\"><a:b/></c:ext>"
                      "</c:extLst><c:style val=\"9\"/>");
    EXPECT_TRUE(space->RoundedCorners);
    EXPECT_EQ(space->Lang, u"en-US");
    // The slots hold theme colour indexes in the order bg1, tx1, bg2, tx2 and so on, up to
    // folHlink at 11. Here lt1 is 0, dk1 is 1 and accent3 is 6.
    EXPECT_EQ(space->ColorMapOverride[0], 0);
    EXPECT_EQ(space->ColorMapOverride[1], 1);
    EXPECT_EQ(space->ColorMapOverride[2], 6);
    // The attribute tx2 is absent and gives -1. The unknown name "none" for folHlink gives the
    // same value, so the two cases cannot be told apart afterwards.
    EXPECT_EQ(space->ColorMapOverride[3], -1);
    EXPECT_EQ(space->ColorMapOverride[11], -1);
    EXPECT_TRUE(space->Protection[0]);   // no val: true
    EXPECT_FALSE(space->Protection[1]);
    EXPECT_FALSE(space->Protection[2]);  // absent
    EXPECT_EQ(space->PivotSourceName, u"[b.xlsx]P!Pivot");
    EXPECT_EQ(space->PivotSourceFormatId, 4);
    EXPECT_NE(space->ShapePropertiesXml.find(u"noFill"), std::u16string::npos);
    // Each extension with its uri; the reader goes on after the list.
    ASSERT_EQ(space->Extensions.size(), 2u);
    EXPECT_EQ(space->Extensions[0].Uri, u"{X}");
    EXPECT_EQ(space->Extensions[1].Uri, u"{Y}");
    EXPECT_NE(space->Extensions[1].Xml.find(u"a:b"), std::u16string::npos);
    EXPECT_NE(space->PivotSourceExtensions.find(u"{P}"), std::u16string::npos);
    EXPECT_EQ(space->Style, 9);
    // Without a c:style element the style is 2.
    EXPECT_EQ(Read("<c:lang val=\"de\"/>")->Style, 2);
    auto plain = Read("<c:roundedCorners/><c:clrMapOvr bg1=\"dk2\"><c:extLst><c:ext uri=\"{C}\"/></c:extLst>"
                      "</c:clrMapOvr><c:style val=\"7\"/>");
    EXPECT_EQ(plain->ColorMapOverride[0], 3);
    // Extensions inside c:clrMapOvr have a field of their own, apart from the chart space's
    // Extensions list.
    EXPECT_NE(plain->ColorMapOverrideExtensions.find(u"{C}"), std::u16string::npos);
    // The element is there but has no val, and the setting stays false. That differs from
    // c:chartObject above, where a missing val reads as true.
    EXPECT_FALSE(plain->RoundedCorners);
    EXPECT_EQ(plain->Style, 7);
}

TEST(XlsxChartSpace, FormulasOfEverySeriesInDocumentOrder)
{
    auto space = Read("<c:chart><c:plotArea><c:barChart><c:barDir val=\"col\"/>" +
                      Series("Sheet1!$B$1", "Sheet1!$B$2:$B$5") + Series("'My Data'!$C$1", "'My Data'!$C$2:$C$5") +
                      "</c:barChart></c:plotArea></c:chart>");
    ASSERT_TRUE(space->Chart);
    // Two series with a name and a values formula each. Index 3 is thus the values of the second
    // series.
    ASSERT_EQ(space->Formulas.size(), 4u);
    EXPECT_EQ(space->Formulas[0].Text, u"Sheet1!$B$1");
    EXPECT_EQ(space->Formulas[3].Text, u"'My Data'!$C$2:$C$5");
    for (const auto& f : space->Formulas) {
        ASSERT_TRUE(f.Tokens) << std::string(f.Text.begin(), f.Text.end());
        // Prints the parsed tokens back to text, so the quoted sheet name and the absolute
        // references must survive the round trip.
        EXPECT_EQ(ChartFormulaText(*space, f), f.Text);
    }
    // The tree keeps the elements; a reference keeps its formula, not its cache.
    const TXlsxChartElement* bar = space->Chart->Child(u"plotArea")->Child(u"barChart");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Child(u"barDir")->Attribute(u"val"), u"col");
    // With two series in the chart, Child returns the first of that name, as the formula checked
    // next shows.
    const TXlsxChartElement* tx = bar->Child(u"ser")->Child(u"tx")->Child(u"strRef");
    EXPECT_EQ(tx->Child(u"f")->Text, u"Sheet1!$B$1");
    EXPECT_EQ(tx->Child(u"f")->NamespaceUri, u"http://schemas.openxmlformats.org/drawingml/2006/chart");
    // The c:strCache that Series() writes beside the formula is left out of the tree.
    EXPECT_EQ(tx->Child(u"strCache"), nullptr);
}

TEST(XlsxChartSpace, AReferencesCacheIsDroppedAndWhatFollowsKept)
{
    auto space = Read("<c:chart><c:plotArea><c:lineChart><c:ser><c:val><c:numRef><c:f>Sheet1!$A$1:$A$2</c:f>"
                      "<c:numCache><c:formatCode>General</c:formatCode><c:ptCount val=\"2\"/>"
                      "<c:pt idx=\"0\"><c:v>1</c:v></c:pt></c:numCache><c:extLst><c:ext uri=\"{R}\"/></c:extLst>"
                      "</c:numRef></c:val><c:cat><c:numLit><c:ptCount val=\"1\"/></c:numLit></c:cat>"
                      "<c:extLst><c:numCache/></c:extLst></c:ser></c:lineChart></c:plotArea></c:chart>");
    const TXlsxChartElement* ser = space->Chart->Child(u"plotArea")->Child(u"lineChart")->Child(u"ser");
    ASSERT_NE(ser, nullptr);
    const TXlsxChartElement* ref = ser->Child(u"val")->Child(u"numRef");
    // The numRef had three children; the c:numCache between the other two is gone, and reading
    // resumed at the c:extLst after it.
    ASSERT_EQ(ref->Children.size(), 2u);
    EXPECT_EQ(ref->Children[0]->LocalName, u"f");
    EXPECT_EQ(ref->Children[1]->LocalName, u"extLst");
    // The categories are a literal c:numLit, which has no c:f and so adds no formula.
    ASSERT_EQ(space->Formulas.size(), 1u);
    // Literals and caches outside a reference stay as read.
    EXPECT_NE(ser->Child(u"cat")->Child(u"numLit")->Child(u"ptCount"), nullptr);
    // What counts is the parent: the same element name is dropped under c:numRef but kept under an
    // extension list.
    EXPECT_NE(ser->Child(u"extLst")->Child(u"numCache"), nullptr);
}

TEST(XlsxChartSpace, ACopyHasItsOwnTreeWithItsFormulasAndPictures)
{
    auto space = Read("<c:chart><c:plotArea><c:barChart>" + Series("Sheet1!$B$1", "Sheet1!$B$2:$B$5") +
                      "</c:barChart><c:spPr><a:blipFill><a:blip r:embed=\"rId1\" "
                      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"/>"
                      "</a:blipFill></c:spPr></c:plotArea></c:chart>");
    const TXlsxChartElement* blip =
        space->Chart->Child(u"plotArea")->Child(u"spPr")->Child(u"blipFill")->Child(u"blip");
    ASSERT_NE(blip, nullptr);
    // Read() has no package to load pictures from, so the entry is made by hand. Its first field
    // points into the tree, and that is the pointer Clone has to translate.
    space->Pictures.push_back({blip, u"rId1", u"/xl/media/image1.png", TBytes{1, 2, 3}, u""});

    auto copy = space->Clone();
    ASSERT_TRUE(copy->Chart);
    ASSERT_EQ(copy->Formulas.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_NE(copy->Formulas[i].Element, nullptr);
        // Each formula points at an element of the tree. The copy must point into its own tree, so
        // the addresses have to differ while the text, checked next, is equal.
        EXPECT_NE(copy->Formulas[i].Element, space->Formulas[i].Element);
        EXPECT_EQ(copy->Formulas[i].Element->Text, space->Formulas[i].Text);
        ASSERT_TRUE(copy->Formulas[i].Tokens);
    }
    ASSERT_EQ(copy->Pictures.size(), 1u);
    // Walks the copy's tree by the same path and expects the very same node, not just one that
    // looks alike.
    EXPECT_EQ(copy->Pictures[0].Element,
              copy->Chart->Child(u"plotArea")->Child(u"spPr")->Child(u"blipFill")->Child(u"blip"));
    EXPECT_EQ(copy->Pictures[0].Bytes, (TBytes{1, 2, 3}));
    // The copy outlives its source.
    space.reset();
    // The source tree is destroyed by now, so an element pointer still aimed at it would dangle
    // here.
    EXPECT_EQ(copy->Formulas[1].Element->Text, u"Sheet1!$B$2:$B$5");
}

TEST(XlsxChartSpace, AFormulaThatDoesNotParseIsReportedAndKept)
{
    int reports = 0;
    ZuraVezTrace::SetOnError([&](const TZuraVezErrorInfo& info) {
        // Adds 1 for a report that has both the expected kind and the expected text, and 0 for any
        // other, so unrelated reports do not count.
        reports += info.ErrorKind == ZuraVezError::RecoveryInvalidFormulaTokens &&
                   info.Message == u"The file has an invalid formula.";
    });
    auto space = Read("<c:chart><c:plotArea><c:lineChart>" + Series("((Sheet1!$A$1", "Sheet1!$A$1:$A$(") +
                      "</c:lineChart></c:plotArea></c:chart>");
    // The handler refers to the local counter and has to be cleared before the function ends.
    ZuraVezTrace::SetOnError({});
    ASSERT_EQ(space->Formulas.size(), 2u);
    for (const auto& f : space->Formulas) {
        EXPECT_FALSE(f.Tokens);
        EXPECT_FALSE(f.Error.empty());
        // Without tokens there is nothing to print from, and the text comes back as it stood in
        // the file.
        EXPECT_EQ(ChartFormulaText(*space, f), f.Text);
    }
    EXPECT_EQ(reports, 2);
}

TEST(XlsxChartSpace, DamagedPartsGiveCodedErrors)
{
    // Builds 500 nested elements that are all properly closed. The XML is well-formed, so the
    // error comes from the nesting depth and not from the syntax.
    std::string deep = "<c:chart>";
    for (int i = 0; i < 500; ++i)
        deep += "<c:x>";
    for (int i = 0; i < 500; ++i)
        deep += "</c:x>";
    deep += "</c:chart>";
    // Written as try and catch because the error code is checked too, which EXPECT_THROW cannot
    // do.
    try {
        Read(deep);
        FAIL() << "no error";
    } catch (const EZuraVezXlsAdapterException& e) {
        EXPECT_EQ(static_cast<int>(e.ErrorCode()), 68);
    }
    std::string cut = Head + "<c:chart><c:plotArea>";
    TMemoryStream stream(std::vector<uint8_t>(cut.begin(), cut.end()));
    TXmlReader reader(stream);
    // The input ends inside c:plotArea before any formula, so an empty context is enough here.
    EXPECT_THROW(ReadXlsxChartSpace(reader, {}), EZuraVezException);
}

TEST(XlsxChartSpace, ThemeColourNames)
{
    // Light comes before dark in each pair: lt1 is 0, dk1 is 1, lt2 is 2 and dk2 is 3. The accents
    // follow as 4 to 9.
    EXPECT_EQ(ThemeColorIndexFromName(u"lt2"), 2);
    EXPECT_EQ(ThemeColorIndexFromName(u"dk2"), 3);
    EXPECT_EQ(ThemeColorIndexFromName(u"accent6"), 9);
    EXPECT_EQ(ThemeColorIndexFromName(u"hlink"), 10);
    // Names are matched with their case, and an unknown name gives -1.
    EXPECT_EQ(ThemeColorIndexFromName(u"Accent1"), -1);
}

// Links made in a series go where the schema places them, whatever kinds
// of children the series holds; scatter series take xVal and yVal.
TEST(XlsxChartSpace, LinksGoInTheSchemasPlaces)
{
    auto space = Read("<c:chart><c:plotArea><c:lineChart><c:grouping val=\"standard\"/>"
                      "<c:ser><c:idx val=\"4\"/><c:order val=\"0\"/><c:marker/><c:val><c:numRef>"
                      "<c:f>Sheet1!$A$1:$A$3</c:f></c:numRef></c:val><c:smooth val=\"0\"/></c:ser>"
                      "<c:marker val=\"1\"/></c:lineChart><c:scatterChart><c:scatterStyle val=\"lineMarker\"/>"
                      "<c:axId val=\"1\"/></c:scatterChart></c:plotArea></c:chart>");
    // Joins the child names, each followed by a space, so one string comparison checks both the
    // set of children and their order.
    const auto names = [](const TXlsxChartElement& e) {
        std::u16string out;
        for (const auto& c : e.Children)
            out += c->LocalName + u" ";
        return out;
    };
    // "Total" has no leading equals sign and is stored as literal text. It makes a c:tx element
    // but adds nothing to the formula list compared at the end.
    ASSERT_TRUE(SetXlsxChartSeriesLink(*space, 1, u"Sheet1", 0, 0, u"Total"));
    ASSERT_TRUE(SetXlsxChartSeriesLink(*space, 1, u"Sheet1", 0, 2, u"=B1:B3"));
    const TXlsxChartElement& line = *space->Chart->Child(u"plotArea")->Child(u"lineChart");
    // The new elements are not appended: tx goes between order and marker, and cat goes before
    // val, although both were added after the series was read.
    EXPECT_EQ(names(*line.Child(u"ser")), u"idx order tx marker cat val smooth ");
    ASSERT_TRUE(AddXlsxChartSeries(*space, 1, u"Sheet1", u"=C1", u"=C2:C3", u"=D2:D3", 1));
    const TXlsxChartElement& scatter = *space->Chart->Child(u"plotArea")->Child(u"scatterChart");
    EXPECT_EQ(names(scatter), u"scatterStyle ser axId ");
    const TXlsxChartElement& added = *scatter.Child(u"ser");
    EXPECT_EQ(names(added), u"idx order tx xVal yVal ");
    // The new idx is one above the highest in use across the plot area: the line series has 4, so
    // this one gets 5, even though it is the first series of its own chart.
    EXPECT_EQ(added.Child(u"idx")->Attribute(u"val"), u"5");
    std::vector<std::u16string> formulas;
    for (const TXlsxChartFormula& f : space->Formulas)
        formulas.push_back(ChartFormulaText(*space, f));
    // The list follows the tree and not the order of the calls, so the category link added later
    // stands before the values read from the file. Short references such as B1:B3 come out
    // absolute and with their sheet.
    EXPECT_EQ(formulas, (std::vector<std::u16string>{u"Sheet1!$B$1:$B$3", u"Sheet1!$A$1:$A$3", u"Sheet1!$C$1",
                                                     u"Sheet1!$D$2:$D$3", u"Sheet1!$C$2:$C$3"}));
}

} // namespace
