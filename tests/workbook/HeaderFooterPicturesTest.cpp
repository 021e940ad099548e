// Header and footer pictures: those of a binary sheet's HFPicture drawing
// join the sheet's picture list as an Open XML sheet's do, and are asked
// for, set, replaced and removed at the workbook object by section and page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReportCollector.h"
#include "WorkbookFixtures.h"
#include "app/WorkbookDump.h"
#include "drawing/EscherFixture.h"
#include "openxml/PackageFixture.h"
#include "core/ZuraVezException.h"
#include "drawing/officeart/PictureToPng.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "platform/Stream.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

using Vec = std::vector<uint8_t>;

// The low four bits of pre are the record's version and the upper twelve its instance; callers put
// counts into the instance, as in count << 4 | 3.
Vec Escher(uint16_t pre, uint16_t id, const Vec& body) { return test::EscherRecord(pre, id, body); }
Vec Join(std::initializer_list<Vec> parts) { return test::JoinBytes(parts); }
Vec Box(uint16_t id, std::initializer_list<Vec> children) { return test::EscherBox(id, children); }
// Here flags 2 goes with the drawing group in the globals, 1 with the first piece of a sheet's
// drawing and 5, which is 1 plus 4, with the piece that continues it.
Vec HFPicture(uint8_t flags, const Vec& data) { return Join({test::HeaderFooterPrefix(flags), data}); }

// Builds an opaque picture one pixel high. Tests vary the red value and the width so that two
// pictures differ in their bytes and can be told apart when read back. A failed encoding is noted
// by EXPECT_TRUE, but the function still returns.
Vec SmallPng(uint8_t red, uint32_t width = 2)
{
    Vec rgba;
    for (uint32_t i = 0; i < width; ++i)
        rgba.insert(rgba.end(), {red, 0x20, 0x30, 0xFF});
    Vec png;
    EXPECT_TRUE(RgbaToPng(rgba, width, 1, png));
    return png;
}

// A store entry holding a PNG.
Vec PngEntry(const Vec& png)
{
    // Sixteen bytes of identifier and one tag byte come before the PNG data in the record's body.
    const Vec blip = Escher(0x6E00, 0xF01E, Join({Vec(16, 0x22), Vec{0xFF}, png}));
    test::Bytes bse;
    // The length field takes the size of the whole blip record, its header included, so the blip
    // has to be built first.
    bse.u8(6).u8(6).zeros(16).u16(0xFF).u32(static_cast<uint32_t>(blip.size())).u32(1).u32(0).u32(0);
    return Escher(0x62, 0xF007, Join({bse.v, blip}));
}

// The closing zero is part of the result, so the size in bytes that callers write counts it: "LH"
// gives 6. An empty text still gives 2 bytes, which is why PictureShape tests the text itself for
// emptiness and not this result.
Vec Utf16z(const std::u16string& text)
{
    test::Bytes b;
    for (char16_t c : text)
        b.u16(c);
    b.u16(0);
    return b.v;
}

// One picture shape to write. Name selects the place, such as LH or CFFIRST. Blip counts from 1 in
// the list of PNGs given to OpenWithPictures, so 1 is the first.
struct TPlacedPicture {
    std::u16string Name;
    uint32_t Blip;
    uint32_t Width, Height;
    // More simple options of its table (id, value), and its picture name.
    std::vector<std::pair<uint16_t, uint32_t>> Options = {};
    std::u16string PictureName = {};
};

// A picture shape named for a header/footer place, with its size in pixels.
Vec PictureShape(uint32_t shapeId, const TPlacedPicture& p)
{
    const Vec name = Utf16z(p.Name), pictureName = Utf16z(p.PictureName);
    test::Bytes opt;
    opt.u16(0x4104).u32(p.Blip);
    for (const auto& [id, value] : p.Options)
        opt.u16(id).u32(value);
    // Starts at 2 for the two options that are written in each case, the blip and the shape name.
    // The count must match the entries, because it goes into the record header and tells a reader
    // where the table ends and the texts begin.
    size_t count = 2 + p.Options.size();
    if (!p.PictureName.empty()) {
        // For a text option the table holds only the length in bytes; the text itself comes after
        // the whole table.
        opt.u16(0x8105).u32(static_cast<uint32_t>(pictureName.size()));
        ++count;
    }
    opt.u16(0x8380).u32(static_cast<uint32_t>(name.size()));
    // The texts have no ids of their own, so they must follow in the order of their table entries:
    // the picture name first, then the shape name. Swapping them would give each option the
    // other's bytes.
    if (!p.PictureName.empty())
        opt.append(pictureName);
    opt.append(name);
    test::Bytes sp;
    sp.u32(shapeId).u32(0xA00);
    test::Bytes size;
    size.u32(p.Width).u32(p.Height);
    // The option count sits above the four version bits: two options give 2 << 4 | 3 = 0x23.
    return Box(0xF004, {Escher(0x4B2, 0xF00A, sp.v), Escher(static_cast<uint16_t>(count << 4 | 3), 0xF00B, opt.v),
                        Escher(0, 0xF010, size.v)});
}

// One sheet whose header/footer drawing holds the pictures, cut over two
// HFPicture records; the group's store holds the PNGs.
void OpenWithPictures(TXlsFile& file, const std::vector<Vec>& pngs, const std::vector<TPlacedPicture>& pictures)
{
    // Entries are stored in the order of pngs, which is what makes Blip 1 mean pngs[0]. A Blip
    // beyond the list points at no entry.
    Vec store;
    for (const Vec& png : pngs)
        store = Join({store, PngEntry(png)});
    // The store's instance is its number of entries: two PNGs give 0xF | 2 << 4 = 0x2F.
    const Vec group = Box(0xF000, {Escher(0, 0xF006, Vec(16, 0)), Escher(static_cast<uint16_t>(0xF | pngs.size() << 4), 0xF001, store)});
    Vec shapes;
    // Each shape takes the next id. After two pictures, 1025 and 1026, this is 1027, and that
    // value goes into the drawing's own record, so the shapes have to be built before the drawing.
    uint32_t id = 1025;
    for (const TPlacedPicture& p : pictures)
        shapes = Join({shapes, PictureShape(id++, p)});
    const Vec drawing = Box(0xF002, {Escher(0x10, 0xF008, test::Bytes().u32(2).u32(id).v),
                                     Escher(0xF, 0xF003, shapes)});
    test::TBiff8Book book = test::SimpleBook({"Sheet1"});
    book.Globals.insert(book.Globals.end() - 1, {0x0866, HFPicture(2, group)});
    // Half of the bytes falls without regard to record borders, so the pictures can be read only
    // when the two pieces are joined in order.
    const size_t cut = drawing.size() / 2;
    test::AddToSheet(book, 0, {0x0866, HFPicture(1, Vec(drawing.begin(), drawing.begin() + cut))});
    test::AddToSheet(book, 0, {0x0866, HFPicture(5, Vec(drawing.begin() + cut, drawing.end()))});
    TMemoryStream stream(test::CompoundFile({{u"Workbook", book.Build()}}));
    file.OpenFromStream(stream);
}

std::vector<std::string> HfLines(TXlsFile& file)
{
    std::vector<std::string> lines;
    std::string dump = vf::DumpWorkbook(file, {});
    // Each round finds the next line end and the step moves just past it. The 10 is the length of
    // "hfpicture" plus its tab. Text after the last line break is not looked at.
    for (size_t at = 0, end; (end = dump.find('\n', at)) != std::string::npos; at = end + 1)
        if (dump.compare(at, 10, "hfpicture\t") == 0)
            lines.push_back(dump.substr(at, end - at));
    return lines;
}

using enum THeaderAndFooterPos;
using enum THeaderAndFooterKind;

TEST(HeaderFooterPictures, ABinarySheetListsThePicturesOfItsDrawing)
{
    const Vec red = SmallPng(0xF0), wide = SmallPng(0x10, 5);
    TXlsFile file;
    // Five shapes leave two pictures: lh takes the place of LH, and two others are left out as
    // noted beside them. CFFIRST has the size 0 by 0, so its line in the dump has an empty size
    // field.
    OpenWithPictures(file, {red, wide},
                     {{u"LH", 1, 120, 40},
                      {u"CFFIRST", 2, 0, 0},
                      {u"Picture 3", 1, 9, 9},  // no place's name
                      {u"RFEVEN", 7, 5, 5},     // an entry the store lacks
                      {u"lh", 2, 30, 20}});     // the later one for the same place, any case
    ASSERT_EQ(file.GetHeaderFooterImageCount(), 2);
    TXlsImgType kind = TXlsImgType::Unknown;
    std::vector<uint8_t> bytes;
    file.GetHeaderFooterImage(HeaderLeft, Default, kind, bytes);
    EXPECT_EQ(kind, TXlsImgType::Png);
    EXPECT_EQ(bytes, wide);
    EXPECT_EQ(file.GetHeaderFooterImageProperties(HeaderLeft, Default)->Anchor, THeaderOrFooterAnchor::Create(30, 20));
    // A page kind past the three is the default one.
    EXPECT_NE(file.GetHeaderFooterImageProperties(HeaderLeft, static_cast<THeaderAndFooterKind>(9)), nullptr);
    file.GetHeaderFooterImage(FooterCenter, FirstPage, kind, bytes);
    EXPECT_EQ(bytes, wide);
    // Nothing where there is no picture; the arguments stay as they were.
    bytes = {1};
    file.GetHeaderFooterImage(FooterRight, EvenPages, kind, bytes);
    EXPECT_EQ(bytes, Vec{1});
    EXPECT_EQ(file.GetHeaderFooterImageProperties(FooterRight, EvenPages), nullptr);
    // A position past the last place raises, whereas a page kind out of range falls back to the
    // default one.
    EXPECT_THROW(file.GetHeaderFooterImageProperties(static_cast<THeaderAndFooterPos>(6), Default),
                 EZuraVezCoreException);
    // The dump lists them with their sizes against the record walk above.
    EXPECT_EQ(HfLines(file), (std::vector<std::string>{
                                 "hfpicture\tSheet1\theaderleft\tall\tpng\t30 x 20 px\t" + std::to_string(wide.size()),
                                 "hfpicture\tSheet1\tfootercenter\tfirst\tpng\t\t" + std::to_string(wide.size())}));
}

TEST(HeaderFooterPictures, SetReplaceAndDelete)
{
    const Vec red = SmallPng(0xF0), green = SmallPng(0x20, 3);
    TXlsFile file;
    OpenWithPictures(file, {red}, {{u"CH", 1, 64, 32}});
    const TSheet& sheet = *file.Workbook().Sheets->GetSheet(0);
    // Makes sure the sheet starts with kept records; otherwise the check for none after the change
    // would prove nothing.
    ASSERT_GT(sheet.HeaderImages->Count(), 0);

    // Replaced without properties: the size stays.
    file.SetHeaderFooterImage(HeaderCenter, Default, green, TXlsImgType::Unknown, nullptr);
    TXlsImgType kind = TXlsImgType::Unknown;
    std::vector<uint8_t> bytes;
    file.GetHeaderFooterImage(HeaderCenter, Default, kind, bytes);
    EXPECT_EQ(bytes, green);
    // The picture was set with the kind Unknown, so Png here was recognised from its bytes.
    EXPECT_EQ(kind, TXlsImgType::Png);
    EXPECT_EQ(file.GetHeaderFooterImageProperties(HeaderCenter, Default)->Anchor, THeaderOrFooterAnchor::Create(64, 32));
    // The file's records no longer tell the pictures.
    EXPECT_EQ(sheet.HeaderImages->Count(), 0);

    THeaderOrFooterImageProperties settings;
    settings.Anchor = THeaderOrFooterAnchor::Create(10, 12);
    settings.FileName = u"logo";
    file.SetHeaderFooterImage(FooterRight, EvenPages, red, TXlsImgType::Png, &settings);
    // Read back after the set and compared by SameAs with the caller's settings, so both the
    // anchor and the file name have to arrive.
    const IHeaderOrFooterImageProperties read = file.GetHeaderFooterImageProperties(FooterRight, EvenPages);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->SameAs(&settings));
    EXPECT_EQ(file.GetHeaderFooterImageCount(), 2);

    // Empty bytes remove, as Delete does; bytes that are no picture raise.
    file.SetHeaderFooterImage(FooterRight, EvenPages, {}, TXlsImgType::Png, nullptr);
    file.DeleteHeaderFooterImage(HeaderCenter, Default);
    // Deleting at a place that is already empty does nothing and does not raise.
    file.DeleteHeaderFooterImage(HeaderCenter, Default);
    EXPECT_EQ(file.GetHeaderFooterImageCount(), 0);
    // With the kind Unknown these bytes have to be recognised, and they match no picture format.
    // The count after the failed call shows that no half-made entry is left behind.
    const Vec text{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'};
    EXPECT_THROW(file.SetHeaderFooterImage(HeaderLeft, Default, text, TXlsImgType::Unknown, nullptr),
                 EZuraVezCoreException);
    EXPECT_EQ(file.GetHeaderFooterImageCount(), 0);
}

TEST(HeaderFooterPictures, ADamagedDrawingIsReportedAndTheSheetLoads)
{
    test::TBiff8Book book = test::SimpleBook({"Sheet1"});
    // The group in the globals is well formed and has no store, so the one report expected below
    // comes from the sheet's own drawing.
    book.Globals.insert(book.Globals.end() - 1, {0x0866, HFPicture(2, Box(0xF000, {Escher(0, 0xF006, Vec(16, 0))}))});
    // A container that claims more than the records hold.
    test::AddToSheet(book, 0, {0x0866, HFPicture(1, Escher(0xF, 0xF002, Vec(8, 0xFF)))});
    TMemoryStream stream(test::CompoundFile({{u"Workbook", book.Build()}}));
    // Made before the workbook is opened, because it has to be in place when the load reports.
    test::TReportCollector reports;
    TXlsFile file;
    file.OpenFromStream(stream);
    EXPECT_EQ(file.GetHeaderFooterImageCount(), 0);
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidDrawing), 1);
    EXPECT_EQ(file.GetActiveSheetName(), u"Sheet1");
}

TEST(HeaderFooterPictures, SectionHtmlTakesTheWorkbooksValues)
{
    TXlsFile file;
    THeaderFooterHtmlOptions options;
    // No workbook is open yet, so there is no sheet to take the name for &A from, and the call
    // raises.
    EXPECT_THROW(file.GetHeaderFooterHtml(u"&A", options), EZuraVezCoreException);
    OpenWithPictures(file, {SmallPng(1)}, {{u"CH", 1, 8, 8}});
    // Only the name is changed. &F then gives its last part and &Z the folder with the closing
    // slash.
    file.SetFileName(u"/data/spss/Loadings.xls");
    EXPECT_EQ(file.GetHeaderFooterHtml(u"&A: &F in &Z", options), u"Sheet1: Loadings.xls in /data/spss/");
    EXPECT_EQ(file.GetHeaderFooterHtml(u"", options), u"");
    // Given values stand; the date and time fields are never empty.
    options.SheetName = u"Given";
    EXPECT_EQ(file.GetHeaderFooterHtml(u"&A", options), u"Given");
    EXPECT_FALSE(file.GetHeaderFooterHtml(u"&D", options).empty());
    EXPECT_FALSE(file.GetHeaderFooterHtml(u"&T", options).empty());
}

// Each picture adjustment of a header/footer VML shape answers as the same
// setting of a binary workbook's header/footer picture does.
TEST(HeaderFooterPictures, VmlAdjustmentsAnswerAsTheBinaryPicturesOptions)
{
    const Vec png = SmallPng(0x40);
    struct TCase {
        const char* Attributes;
        std::vector<std::pair<uint16_t, uint32_t>> Options;
        std::u16string PictureName;
    };
    // Fractions are stored in 65536ths: 0.25 is 16384 and 0.5 is 32768, while the f suffix gives
    // the stored number directly. The two switches share option 319, each with one bit in the low
    // half and the same bit in the high half. The colour #102030 is stored with its bytes
    // reversed, 0x302010. The last row has no options, so an empty gain and the word no must read
    // as not set.
    const TCase cases[] = {
        {"blacklevel=\"0.25\"", {{265, 16384}}, u""},
        {"gain=\"131072f\"", {{264, 131072}}, u""},
        {"gamma=\"0.5\"", {{266, 32768}}, u""},
        {"grayscale=\"t\"", {{319, 0x00040004}}, u""},
        {"bilevel=\"True\"", {{319, 0x00020002}}, u""},
        {"chromakey=\"#102030\"", {{263, 0x302010}}, u""},
        {"o:title=\"logo\"", {}, u"logo"},
        {"gain=\"\" bilevel=\"no\"", {}, u""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Attributes);
        test::TPackageBuilder b;
        b.Workbook("<sheetData/><headerFooter><oddHeader>&amp;C&amp;G</oddHeader></headerFooter>"
                   "<legacyDrawingHF r:id=\"rIdH\"/>");
        // The picture is reached by a chain: the sheet's rIdH leads to the VML part, and that
        // part's rId1 to the image. The ids must match those in the markup, or no picture is
        // found.
        b.Rel("/xl/worksheets/sheet1.xml", {"rIdH", test::RelBase + "vmlDrawing", "../drawings/vmlDrawingHF1.vml"});
        b.Part("/xl/drawings/vmlDrawingHF1.vml",
               std::string("<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" "
                           "xmlns:o=\"urn:schemas-microsoft-com:office:office\"><v:shape id=\"CH\" "
                           "style=\"width:8px;height:8px\"><v:imagedata o:relid=\"rId1\" ") +
                   c.Attributes + "/></v:shape></xml>",
               "application/vnd.openxmlformats-officedocument.vmlDrawing");
        b.Part("/xl/media/image1.png", std::string(png.begin(), png.end()), "image/png");
        b.Rel("/xl/drawings/vmlDrawingHF1.vml", {"rId1", test::RelBase + "image", "../media/image1.png"});
        const test::TLoaded ours(b);
        TXlsFile twin;
        // The twin has the same PNG, place and size, so a difference found below comes from how
        // the adjustment was read.
        OpenWithPictures(twin, {png}, {{u"CH", 1, 8, 8, c.Options, c.PictureName}});
        const IHeaderOrFooterImageProperties a = ours.File.GetHeaderFooterImageProperties(HeaderCenter, Default);
        const IHeaderOrFooterImageProperties t = twin.GetHeaderFooterImageProperties(HeaderCenter, Default);
        // Both pointers are used right after this, so the test has to stop here if either picture
        // is missing.
        ASSERT_TRUE(a && t);
        EXPECT_EQ(a->FileName, t->FileName);
        EXPECT_EQ(a->TransparentColor, t->TransparentColor);
        EXPECT_EQ(a->Contrast, t->Contrast);
        EXPECT_EQ(a->Brightness, t->Brightness);
        EXPECT_EQ(a->Gamma, t->Gamma);
        EXPECT_EQ(a->Grayscale, t->Grayscale);
        EXPECT_EQ(a->BiLevel, t->BiLevel);
    }
}

} // namespace
} // namespace zv
