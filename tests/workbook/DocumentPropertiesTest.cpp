// Document properties at the workbook interface: the Open XML property parts,
// the property sets of binary workbooks, and changes made through the
// interface.
#include "TestData.h"
#include <gtest/gtest.h>

#include "model/FileProps.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

constexpr int32_t Title = 2, Author = 4, Keywords = 5, LastSavedBy = 8, Created = 12, Company = 65550;

void OpenData(TXlsFile& file, const char* name) { file.Open(Utf8ToUtf16(zvtest::TestData(name))); }

TEST(DocumentProperties, PackageParts)
{
    TXlsFile file;
    OpenData(file, "props/custom_properties.xlsx");
    EXPECT_EQ(file.GetDocumentProperty(Title), u"Loadings");
    // Dates stay as the file writes them, time zone included.
    EXPECT_EQ(file.GetDocumentProperty(Created), u"2024-01-31T12:00:00+01:00");
    EXPECT_EQ(file.GetDocumentProperty(Company), u"");
    EXPECT_EQ(file.GetDocumentPropertyIds(false), (std::vector<int32_t>{Author, Title, Created}));

    // Listed by id whatever the order of the part; a type the reader does not
    // name is kept with its element name.
    EXPECT_EQ(file.GetCustomPropertyNames(), (std::vector<std::u16string>{u"Owner", u"Count", u"Due", u"Linked"}));
    const TDocumentCustomProperty owner = file.GetCustomProperty(u"OWNER");
    EXPECT_EQ(owner.Value, u"Ana & Bo");
    EXPECT_EQ(owner.Kind, TCustomPropertyKind::Text);
    EXPECT_EQ(owner.FmtId, UserDefinedPropertiesFmtId);
    EXPECT_EQ(file.GetCustomProperty(u"Count").Kind, TCustomPropertyKind::Integer);
    const TDocumentCustomProperty due = file.GetCustomProperty(u"Due");
    EXPECT_EQ(due.Kind, TCustomPropertyKind::Other);
    EXPECT_EQ(due.TypeName, u"date");
    EXPECT_EQ(file.GetCustomProperty(u"Linked").LinkTarget, u"Total");
    EXPECT_EQ(file.GetCustomProperty(u"Missing").Kind, TCustomPropertyKind::Other);

    // A package without property parts has empty holders, not those of the
    // file before.
    OpenData(file, "xlsx/calamine__inlineStr_cdata.xlsx");
    EXPECT_EQ(file.GetDocumentProperty(Title), u"");
    EXPECT_TRUE(file.GetCustomPropertyNames().empty());
}

TEST(DocumentProperties, PropertySetsOfABinaryWorkbook)
{
    TXlsFile file;
    OpenData(file, "biff8/poi__29982.xls");
    EXPECT_EQ(file.GetDocumentProperty(Author), u"Vladimir Michels");
    EXPECT_EQ(file.GetDocumentProperty(Company), u"Tech Solutions");
    EXPECT_EQ(file.GetOlePropertyText(1), u"1252");  // the summary set's code page
    const std::vector<int32_t> settable = file.GetDocumentPropertyIds(true);
    EXPECT_NE(std::find(settable.begin(), settable.end(), Company), settable.end());
    EXPECT_EQ(std::find(settable.begin(), settable.end(), 65536), settable.end());

    // The user-defined section: names from its dictionary, typed values.
    const std::vector<std::u16string> names = file.GetCustomPropertyNames();
    ASSERT_EQ(names.size(), 17u);
    EXPECT_EQ(names.front(), u"_AdHocReviewCycleID");
    EXPECT_EQ(file.GetCustomProperty(u"Webdesk.Active").Kind, TCustomPropertyKind::Boolean);
    EXPECT_EQ(file.GetCustomProperty(u"Webdesk.ExpiresOn").Value, u"2006-09-28T03:00:00Z");

    // An Excel 5 workbook keeps its properties too; without a document
    // summary stream the company is empty and there are no custom ones.
    OpenData(file, "biff5/sheetjs__CRLFX5_5.XLS");
    EXPECT_EQ(file.GetDocumentProperty(18), u"Microsoft Excel");
    EXPECT_EQ(file.GetDocumentProperty(Company), u"");
    EXPECT_TRUE(file.GetCustomPropertyNames().empty());
}

TEST(DocumentProperties, ChangesThroughTheInterface)
{
    TXlsFile file;
    OpenData(file, "biff8/poi__29982.xls");
    file.SetDocumentProperty(99, u"ignored");
    EXPECT_EQ(file.FileProps().Core, nullptr);
    file.SetDocumentProperty(Keywords, u"factor;loadings");
    // The holders are made from the property sets first.
    ASSERT_NE(file.FileProps().Core, nullptr);
    EXPECT_EQ(file.GetDocumentProperty(Author), u"Vladimir Michels");
    EXPECT_EQ(file.GetDocumentProperty(Keywords), u"factor;loadings");
    EXPECT_FALSE(file.FileProps().Core->LastSavedBySet);
    file.SetDocumentProperty(LastSavedBy, u"me");
    EXPECT_TRUE(file.FileProps().Core->LastSavedBySet);

    ASSERT_EQ(file.GetCustomPropertyNames().size(), 17u);  // loads them
    file.SetCustomProperty(u"Extra", TCustomPropertyKind::Text, 40, u"x");
    EXPECT_EQ(file.GetCustomPropertyNames().back(), u"Extra");
    // An empty value removes the name, whatever its case.
    file.SetCustomProperty(u"WEBDESK.ACTIVE", TCustomPropertyKind::Text, 0, u"");
    EXPECT_EQ(file.GetCustomProperty(u"Webdesk.Active").Kind, TCustomPropertyKind::Other);
    EXPECT_EQ(file.GetCustomPropertyNames().size(), 17u);

    file.ClearDocumentProperties();
    EXPECT_EQ(file.FileProps().Core, nullptr);
    EXPECT_EQ(file.GetDocumentProperty(Author), u"");
    EXPECT_TRUE(file.GetCustomPropertyNames().empty());
    EXPECT_TRUE(file.GetDocumentPropertyIds(false).empty());
    // The kept compound file lost its property streams: a copy, which reads
    // them from there, finds none either.
    const std::unique_ptr<TExcelFile> copy = file.Clone();
    auto& copied = dynamic_cast<TXlsFile&>(*copy);
    EXPECT_EQ(copied.GetDocumentProperty(Author), u"");
    EXPECT_TRUE(copied.GetCustomPropertyNames().empty());
    EXPECT_TRUE(file.GetCustomPropertyNames().empty());
    EXPECT_EQ(file.GetOlePropertyText(1), u"");
    // A new load forgets what was set.
    file.SetDocumentProperty(Title, u"changed");
    OpenData(file, "biff8/poi__29982.xls");
    EXPECT_EQ(file.GetDocumentProperty(Title), u"");
}

// A name stands for one property and a property for one name: a new value
// under another id replaces the property of that name, and a property
// replaced under its id no longer answers by its old name.
TEST(DocumentProperties, CustomPropertiesKeepOneEntryPerNameAndId)
{
    TCustomFileProps props;
    props.AddProperty(u"Owner", {}, u"Ana", TCustomPropertyKind::Text, {}, 2);
    props.AddProperty(u"Count", {}, u"3", TCustomPropertyKind::Integer, {}, 3);
    props.SetProperty(u"OWNER", TCustomPropertyKind::Text, 7, u"Bo");
    EXPECT_EQ(props.GetNames(), (std::vector<std::u16string>{u"Count", u"OWNER"}));
    EXPECT_EQ(props.GetProperty(u"owner").Value, u"Bo");
    EXPECT_EQ(props.GetProperty(u"owner").PropertyId, 7);

    props.AddProperty(u"Total", {}, u"9", TCustomPropertyKind::Integer, {}, 3);
    EXPECT_EQ(props.GetNames(), (std::vector<std::u16string>{u"Total", u"OWNER"}));
    EXPECT_EQ(props.GetProperty(u"Count").Kind, TCustomPropertyKind::Other);
    EXPECT_EQ(props.GetProperty(u"Total").Value, u"9");
    // The same name and id again is a new value in place.
    props.AddProperty(u"total", {}, u"10", TCustomPropertyKind::Integer, {}, 3);
    EXPECT_EQ(props.GetNames(), (std::vector<std::u16string>{u"total", u"OWNER"}));
    EXPECT_EQ(props.GetProperty(u"TOTAL").Value, u"10");

    TXlsFile file;
    OpenData(file, "props/custom_properties.xlsx");
    file.SetCustomProperty(u"owner", TCustomPropertyKind::Text, 40, u"Cy");
    EXPECT_EQ(file.GetCustomPropertyNames(), (std::vector<std::u16string>{u"Count", u"Due", u"Linked", u"owner"}));
    EXPECT_EQ(file.GetCustomProperty(u"Owner").Value, u"Cy");
}

} // namespace
} // namespace zv
