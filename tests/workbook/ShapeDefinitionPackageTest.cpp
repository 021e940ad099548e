// A binary shape whose records lack its name, alternative text and text
// object answers them from the DrawingML package that its Open XML shape
// record keeps, as Excel writes it (a shapeXml part under an xdr:anchor).
#include <gtest/gtest.h>

#include "WorkbookFixtures.h"
#include "drawing/EscherFixture.h"
#include "drawingmodel/shapes/ShapeProperties.h"
#include "platform/Stream.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

using test::Bytes;

// A shape in the shapeXml part, or a picture in the pictureXml part.
std::vector<uint8_t> ShapePackage(bool picture)
{
    const std::string types =
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Override PartName=\"/drs/shapexml.xml\" ContentType=\"application/vnd.ms-office.DrsShape+xml\"/></Types>";
    // The name, description and two paragraphs are what the first test expects back. The upright
    // attribute is the source of its false answer for rotating the text with the shape.
    const std::string shape =
        "<xdr:anchor xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><xdr:twoCellAnchor>"
        "<xdr:from><xdr:col>1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row><xdr:rowOff>0</xdr:rowOff>"
        "</xdr:from><xdr:to><xdr:col>3</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>5</xdr:row><xdr:rowOff>0"
        "</xdr:rowOff></xdr:to><xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr>"
        "<xdr:cNvPr id=\"1025\" name=\"Packaged Box\" descr=\"Alt from the package\" title=\"Pkg\"/>"
        "<xdr:cNvSpPr txBox=\"1\"/></xdr:nvSpPr><xdr:spPr><a:prstGeom prst=\"ellipse\"><a:avLst/></a:prstGeom>"
        "</xdr:spPr><xdr:txBody><a:bodyPr upright=\"1\"/><a:lstStyle/><a:p><a:r><a:t>Hello</a:t></a:r></a:p>"
        "<a:p><a:r><a:rPr b=\"1\"/><a:t>World</a:t></a:r></a:p></xdr:txBody></xdr:sp><xdr:clientData/>"
        "</xdr:twoCellAnchor></xdr:anchor>";
    const std::string pic =
        "<xdr:anchor xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\"><xdr:pic>"
        "<xdr:nvPicPr><xdr:cNvPr id=\"1025\" name=\"Picture 1\" title=\"Pic Title\"/><xdr:cNvPicPr/>"
        "</xdr:nvPicPr></xdr:pic></xdr:anchor>";
    // Shape and picture use the same part name; the relationship type alone tells which kind the
    // part holds.
    return test::ZipArchive(
        {{"[Content_Types].xml", types},
         {"_rels/.rels", test::PackageRels(picture ? "http://schemas.microsoft.com/office/2006/relationships/pictureXml"
                                                   : "http://schemas.microsoft.com/office/2006/relationships/shapeXml",
                                           "drs/shapexml.xml")},
         {"drs/shapexml.xml", picture ? pic : shape}});
}

// The Open XML shape record: an array property (its length from its own
// header, not the table's value), then the package.
std::vector<uint8_t> XlsxShapeRecord(const std::vector<uint8_t>& package)
{
    Bytes body;
    // The table of two properties comes first, then their data in the same order. The array really
    // takes 14 bytes, a 6-byte header and 2 * 4 bytes of points; a reader that trusted the 4 given
    // here would look for the package 10 bytes too early.
    body.u16(0xC145).u32(4).u16(0xC3A9).u32(static_cast<uint32_t>(package.size()));
    body.u16(2).u16(2).u16(4).u32(0x00010001).u32(0x00020002);  // two 4-byte points
    body.append(package);
    // The low four bits of 0x23 are the record version, 3, and the bits above count the
    // properties, 2. The tests' own option records follow the same pattern: 0x03 holds none and
    // 0x13 one.
    return test::EscherRecord(0x23, 0xF122, body.v);
}

// Answers the caller's own object so that calls can be chained; the book and its stream are local
// and end with this function.
TXlsFile& OpenWithOptions(TXlsFile& xls, const std::vector<uint8_t>& opt, bool picture = false)
{
    Bytes anchor, sp, obj;
    // After a leading flag word, column, offset, row and offset of both corners: from (1, 1) to
    // (3, 5), the same anchor as in the package.
    for (unsigned w : {0u, 1u, 0u, 1u, 0u, 3u, 0u, 5u, 0u})
        anchor.u16(w);
    sp.u32(1025).u32(0xA00);
    // The shape's own options and the package travel in separate records of one container, which
    // lets a test vary the first and keep the second.
    const auto shape = test::EscherBox(
        0xF004, {test::EscherRecord(0xCA2, 0xF00A, sp.v), opt, test::EscherRecord(0, 0xF010, anchor.v),
                 XlsxShapeRecord(ShapePackage(picture)), test::EscherRecord(0, 0xF011, {})});
    // The length 0x12 covers 18 bytes: type, object id and 14 zeros. The closing four zero bytes
    // are the end record.
    obj.u16(0x15).u16(0x12).u16(picture ? 0x08 : 0x06).u16(1).zeros(14).u32(0);
    const test::TBiff8Book book =
        test::DrawingBook(test::EscherBox(0xF002, {test::EscherBox(0xF003, {shape})}), {{0x005D, obj.v}});
    TMemoryStream stream(test::CompoundFile({{u"Workbook", book.Build()}}));
    xls.OpenFromStream(stream);
    return xls;
}

TEST(ShapeDefinitionPackage, RecordsLackingTextsTakeThemFromThePackage)
{
    TXlsFile xls;
    // The option record is empty, so each text checked below can come only from the package.
    const IShapeProperties shape = OpenWithOptions(xls, test::EscherRecord(0x03, 0xF00B, {})).GetObjectShapeProperties(1);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->GetShapeName(), u"Packaged Box");
    EXPECT_EQ(shape->GetDescription(), u"Alt from the package");
    // Paragraphs are joined by a line feed, and the bold run leaves no trace in the plain text.
    EXPECT_EQ(shape->GetText().GetText(), u"Hello\nWorld");
    EXPECT_FALSE(shape->GetRotateTextWithShape());
}

TEST(ShapeDefinitionPackage, TheRecordsOwnTextsWin)
{
    Bytes opt;
    const std::u16string name = u"Own";
    // The size is in bytes and includes the terminating zero: 3 * 2 + 2 = 8.
    opt.u16(0xC380).u32(static_cast<uint32_t>(name.size() * 2 + 2));
    for (char16_t c : name)
        opt.u16(c);
    opt.u16(0);
    TXlsFile xls;
    const IShapeProperties shape = OpenWithOptions(xls, test::EscherRecord(0x13, 0xF00B, opt.v)).GetObjectShapeProperties(1);
    ASSERT_TRUE(shape);
    // The package still offers "Packaged Box", so this shows the order of precedence and not just
    // a lookup.
    EXPECT_EQ(shape->GetShapeName(), u"Own");
}

TEST(ShapeDefinitionPackage, APictureAnswersThePackagesTitle)
{
    Bytes pib;
    pib.u16(0x4104).u32(1);
    TXlsFile xls;
    OpenWithOptions(xls, test::EscherRecord(0x13, 0xF00B, pib.v), true);
    // Must hold before the properties of image 1 are read, so a failure stops the test here.
    ASSERT_EQ(xls.GetImageCount(), 1);
    EXPECT_EQ(xls.GetImageProperties(1).Title, u"Pic Title");
}

} // namespace
} // namespace zv
