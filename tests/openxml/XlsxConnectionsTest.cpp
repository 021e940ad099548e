// The connections part read into the value tree: attributes and their
// published defaults, every kind of part, web tables and text fields in order.
#include <gtest/gtest.h>

#include "core/ZuraVezException.h"
#include "openxml/XlsxConnections.h"

using namespace zv;

// The four connections cover the database, web, text and OLAP parts. Many attributes are left out
// on purpose, so that their defaults can be checked beside the values given.
TEST(XlsxConnections, PartsAttributesAndDefaults)
{
    const std::u16string xml =
        u"<connections xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        u"<connection id=\"1\" name=\"Sales\" type=\"1\" refreshedVersion=\"6\" credentials=\"stored\" "
        u"refreshOnLoad=\"1\"><dbPr connection=\"DSN=Sales\" command=\"SELECT 1\"/>"
        u"<parameters count=\"2\"><parameter name=\"Region\" parameterType=\"cell\" cell=\"A1\"/>"
        u"<parameter name=\"Limit\" parameterType=\"value\" integer=\"10\" double=\"2.5\"/></parameters>"
        u"<extLst><ext uri=\"{X}\"/></extLst></connection>"
        u"<connection id=\"2\" name=\"Web\" type=\"4\"><webPr url=\"http://e.org\" htmlFormat=\"rtf\">"
        u"<tables><x v=\"3\"/><s v=\"Prices\"/><m/></tables></webPr></connection>"
        u"<connection id=\"3\" name=\"Text\" type=\"6\"><textPr fileType=\"lin\" delimited=\"0\" qualifier=\"none\">"
        u"<textFields><textField/><textField type=\"skip\" position=\"4\"/></textFields></textPr></connection>"
        u"<connection id=\"4\" name=\"Cube\"><olapPr rowDrillCount=\"500\" serverFont=\"0\"/></connection>"
        u"</connections>";
    IDataConnections c = ReadDataConnections(xml);
    ASSERT_EQ(c->Count(), 4);

    // The references and pointers taken below lead into the tree that c holds, so c has to stay
    // alive while they are used.
    const TDataConnection& db = c->GetItem(0);
    EXPECT_EQ(db.Id, 1);
    EXPECT_EQ(db.Name, u"Sales");
    EXPECT_EQ(db.RefreshedVersion, 6);
    EXPECT_EQ(db.Credentials, TConnectionCredentials::Stored);
    EXPECT_TRUE(db.RefreshOnLoad);
    // Not in the XML: the reconnection method defaults to 1, as the command type below defaults to
    // 2.
    EXPECT_EQ(db.ReconnectionMethod, 1);
    ASSERT_NE(db.DbProperties(), nullptr);
    EXPECT_EQ(db.DbProperties()->Command, u"SELECT 1");
    EXPECT_EQ(db.DbProperties()->CommandType, 2);
    ASSERT_NE(db.Parameters(), nullptr);
    ASSERT_EQ(db.Parameters()->Count(), 2);
    // The word "cell" reads as 2.
    EXPECT_EQ(db.Parameters()->GetItem(0).ParameterType, 2);
    EXPECT_EQ(db.Parameters()->GetItem(0).Cell, u"A1");
    // An integer that is left out stays empty, which keeps it apart from a given 0. The second
    // parameter gives both an integer and a double, and both are kept.
    EXPECT_FALSE(db.Parameters()->GetItem(0).Integer.has_value());
    EXPECT_EQ(db.Parameters()->GetItem(1).Integer.value(), 10);
    EXPECT_DOUBLE_EQ(db.Parameters()->GetItem(1).Double.value(), 2.5);
    // The getter for a part that the connection does not have returns null, so callers must check
    // before use.
    EXPECT_EQ(db.WebQueryProperties(), nullptr);

    const TDataConnectionWebQueryProperties* web = c->GetItem(1).WebQueryProperties();
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->HtmlFormat, THtmlFormat::Rtf);
    // The x, s and m entries stay in one list in document order: x gives an index, s a name, and m
    // no index.
    ASSERT_EQ(web->Tables.Count(), 3);
    EXPECT_EQ(web->Tables.GetItem(0).GetIndex().value(), 3);
    EXPECT_EQ(web->Tables.GetItem(1).Name, u"Prices");
    EXPECT_FALSE(web->Tables.GetItem(2).GetIndex().has_value());

    const TDataConnectionTextImportProperties* text = c->GetItem(2).TextImportProperties();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->FileType, TTextFileType::Lin);
    EXPECT_FALSE(text->Delimited);
    EXPECT_TRUE(text->Tab);  // the part's default
    EXPECT_EQ(text->Decimal, u".");
    EXPECT_EQ(text->FirstRow, 1);
    EXPECT_EQ(text->Qualifier, TTextQualifier::None);
    ASSERT_EQ(text->TextFields.Count(), 2);
    // The type "skip" reads as 8. The empty field before it still takes its place in the list, so
    // this one is at index 1.
    EXPECT_EQ(text->TextFields.GetItem(1).Type, 8);
    EXPECT_EQ(text->TextFields.GetItem(1).Position, 4);

    const TDataConnectionOlapProperties* olap = c->GetItem(3).OlapProperties();
    ASSERT_NE(olap, nullptr);
    EXPECT_EQ(olap->RowDrillCount, 500);
    EXPECT_FALSE(olap->ServerFont);
    // Left out, so the default of true holds, while serverFont was switched off explicitly.
    EXPECT_TRUE(olap->ServerFill);

    // Read twice, the trees are equal; an empty text gives no connections.
    EXPECT_TRUE(ReadDataConnections(xml)->Equals(*c));
    EXPECT_EQ(ReadDataConnections(u"")->Count(), 0);
}

TEST(XlsxConnections, DamagedXmlIsACodedError)
{
    // The dbPr element is never closed, so the XML itself is broken and the whole read fails.
    EXPECT_THROW(ReadDataConnections(u"<connections><connection id=\"1\"><dbPr></connection>"), EZuraVezException);
    // A number that is no number takes the attribute's default and is reported; the part still reads.
    EXPECT_NO_THROW(ReadDataConnections(u"<connections><connection id=\"x1\"/></connections>"));
}
