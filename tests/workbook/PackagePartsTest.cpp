// The package parts an Open XML load keeps beside the workbook: custom XML
// items with their GUIDs and schema references, XML maps, the connections
// part, the VBA project and other package-level parts.
#include "TestData.h"
#include <gtest/gtest.h>

#include "core/Guid.h"
#include "model/PackageParts.h"
#include "model/Workbook.h"
#include "model/XmlMapHash.h"
#include "openxml/XlsxPackageParts.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

TEST(PackageParts, KeptPartsOfAPackage)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData("props/package_parts.xlsm")));
    const TWorkbookGlobals& globals = *file.Workbook().Globals;
    const TPackageExtras& extras = globals.Package;

    ASSERT_EQ(extras.CustomXml.size(), 1u);
    const TCustomDataStorage& item = extras.CustomXml[0];
    EXPECT_EQ(item.PartName, u"/customXml/item1.xml");
    ASSERT_EQ(item.Properties.size(), 1u);
    EXPECT_EQ(item.Properties[0].PartName, u"/customXml/itemProps1.xml");
    const TCustomXmlPart part = CustomXmlPartOf(item);
    EXPECT_EQ(GuidToBracedText(part.ItemId), u"{6a3b1f2e-0c4d-4e5f-8a9b-0123456789ab}");
    EXPECT_EQ(part.SchemaUris, (std::vector<std::u16string>{u"urn:one", u"urn:two"}));
    // The item declares windows-1252.
    EXPECT_NE(part.Xml.find(u"<root>caf\u00e9</root>"), std::u16string::npos);

    ASSERT_EQ(extras.XmlMap.Schemas.size(), 1u);
    EXPECT_EQ(extras.XmlMap.SelectionNamespaces, u"xmlns:ns1='urn:x'");
    EXPECT_EQ(extras.XmlMap.Schemas[0].Namespace, u"urn:x");
    EXPECT_NE(extras.XmlMap.Schemas[0].Xml.find(u"schema"), std::u16string::npos);
    ASSERT_EQ(extras.XmlMap.Maps.size(), 1u);
    const TXmlMapMap& map = extras.XmlMap.Maps[0];
    EXPECT_EQ(map.Id, 7);
    EXPECT_TRUE(map.AutoFit && map.PreserveFormat && !map.Append);
    EXPECT_EQ(map.DataBinding.ConnectionId, 3);
    EXPECT_EQ(map.DataBinding.LoadMode, 2);
    EXPECT_NE(map.DataBinding.Xml.find(u"x"), std::u16string::npos);
    // Equal maps hash alike; each field that equality compares, and the
    // order of the schemas, changes the hash.
    TXmlMap other = extras.XmlMap;
    EXPECT_EQ(other, extras.XmlMap);
    EXPECT_EQ(GetHashCode(other), GetHashCode(extras.XmlMap));
    other.Maps[0].DataBinding.LoadMode = 1;
    EXPECT_NE(other, extras.XmlMap);
    EXPECT_NE(GetHashCode(other), GetHashCode(extras.XmlMap));
    other = extras.XmlMap;
    other.Maps[0].Append = true;
    EXPECT_NE(GetHashCode(other), GetHashCode(extras.XmlMap));
    other = extras.XmlMap;
    other.SelectionNamespaces.clear();
    EXPECT_NE(GetHashCode(other), GetHashCode(extras.XmlMap));
    TXmlMapSchema a, b;
    a.Id = u"A";
    b.Id = u"B";
    TXmlMap ab, ba;
    ab.Schemas = {a, b};
    ba.Schemas = {b, a};
    EXPECT_NE(GetHashCode(ab), GetHashCode(ba));

    EXPECT_NE(globals.ConnectionsXml.find(u"SELECT 1"), std::u16string::npos);
    EXPECT_EQ(extras.VbaProject.size(), 16u);
    EXPECT_TRUE(globals.HasMacros());
    // The signature origin is kept; the thumbnail is not.
    ASSERT_EQ(extras.OtherParts.size(), 1u);
    EXPECT_EQ(extras.OtherParts[0]->Relationship.Target, u"_xmlsignatures/origin.sigs");

    // A package without these parts leaves them empty.
    file.Open(Utf8ToUtf16(zvtest::TestData("xlsx/calamine__inlineStr_cdata.xlsx")));
    const TPackageExtras& plain = file.Workbook().Globals->Package;
    EXPECT_TRUE(plain.CustomXml.empty());
    EXPECT_TRUE(plain.XmlMap.IsEmpty());
    EXPECT_TRUE(plain.VbaProject.empty());
    EXPECT_FALSE(file.Workbook().Globals->HasMacros());
}

TEST(PackageParts, EncodingOfXmlBytes)
{
    struct TCase {
        std::vector<uint8_t> Bytes;
        std::u16string Text;
    } cases[] = {
        {{'<', 'a', '>', 0xC3, 0xA9, '<'}, u"<a>\u00e9<"},
        {{0xFF, 0xFE, '<', 0, 'a', 0, '/', 0, '>', 0}, u"\uFEFF<a/>"},
        {{0, '<', 0, 'a', 0, '/', 0, '>'}, u"<a/>"},
        {{'<', 0, 0, 0, 'a', 0, 0, 0}, u"<a"},
        {{'<', '?', 'x', 'm', 'l', ' ', 'e', 'n', 'c', 'o', 'd', 'i', 'n', 'g', '=', '\'', 'w', 'i', 'n', 'd', 'o', 'w',
          's', '-', '1', '2', '5', '1', '\'', '?', '>', 0xE9},
         u"<?xml encoding='windows-1251'?>\u0439"},
        // An unterminated declaration value keeps UTF-8.
        {{'<', '?', 'x', 'm', 'l', ' ', 'e', 'n', 'c', 'o', 'd', 'i', 'n', 'g', '=', '"', 'x', '?', '>'},
         u"<?xml encoding=\"x?>"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(DecodeXmlBytes(TByteSpan(c.Bytes.data(), c.Bytes.size())), c.Text);

    // A signature followed by zero bytes is no UTF-16 one: the bytes read as
    // UTF-8, so the zeros and letters come through one by one.
    const std::vector<std::vector<uint8_t>> notUtf16 = {{0xFF, 0xFE, 0, '<', 0, 'a'}, {0xFE, 0xFF, 0, 0, '<', 'a'}};
    for (const std::vector<uint8_t>& bytes : notUtf16) {
        const std::u16string text = DecodeXmlBytes(TByteSpan(bytes.data(), bytes.size()));
        const std::u16string tail(bytes.begin() + 2, bytes.end());
        ASSERT_GE(text.size(), tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    }
}

} // namespace
} // namespace zv
