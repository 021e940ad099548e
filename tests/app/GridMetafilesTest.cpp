// Metafile pictures for the grid: EMF and WMF drawn at their size and
// stretched, damaged and hostile ones refused with ZvErr 47. Drawn into
// anchored cells: GridAppearanceTest.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MetafileFixtures.h"
#include "app/GridAppearance.h"
#include "app/GridGraphics.h"
#include "app/GridMetafiles.h"
#include "core/Base64.h"
#include "core/ZuraVezException.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"
#include "TestData.h"

namespace {

using zv::test::Bytes;

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kRedPixel = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;

uint32_t Pixel(const zv::TGridBitmap& bitmap, int32_t x, int32_t y)
{
    return bitmap.Pixels[static_cast<size_t>(y) * static_cast<size_t>(bitmap.Width) + static_cast<size_t>(x)];
}

zv::TGridBitmap Drawn(const vf::TGridGraphic& graphic, int32_t width, int32_t height)
{
    zv::TGridBitmap bitmap;
    vf::SetBitmapSize(bitmap, width, height);
    graphic.StretchDraw(bitmap);
    return bitmap;
}

// Each fixture is a filled square over the left half of a 40 x 20 frame:
// drawn at its size and stretched to twice that, the quarters show the fill
// on the left and white on the right.
TEST(GridMetafiles, EmfAndWmfDrawnAtTheirSizeAndStretched)
{
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
        int32_t Type;
        uint32_t Fill;
    };
    const TCase cases[] = {
        {"EMF", zv::test::RedSquareEmf(), vf::GraphicEmf, kRedPixel},
        {"placeable WMF", zv::test::BlueSquareWmf(true), vf::GraphicWmf, kBlue},
    };
    for (const TCase& c : cases) {
        bool ok = false;
        const auto graphic = vf::CreateGraphicForType(c.Bytes, c.Type, ok);
        ASSERT_TRUE(ok) << c.Name;
        EXPECT_EQ(graphic->Width(), 40) << c.Name;
        EXPECT_EQ(graphic->Height(), 20) << c.Name;
        for (int32_t scale : {1, 2}) {
            const zv::TGridBitmap bitmap = Drawn(*graphic, 40 * scale, 20 * scale);
            EXPECT_EQ(Pixel(bitmap, 8 * scale, 10 * scale), c.Fill) << c.Name << " x" << scale;
            EXPECT_EQ(Pixel(bitmap, 16 * scale, 4 * scale), c.Fill) << c.Name << " x" << scale;
            EXPECT_EQ(Pixel(bitmap, 30 * scale, 10 * scale), kWhite) << c.Name << " x" << scale;
            EXPECT_EQ(Pixel(bitmap, 39 * scale, 19 * scale), kWhite) << c.Name << " x" << scale;
        }
    }
}

// A WMF without a placeable header takes its size from the window the
// records set, a logical unit a point.
TEST(GridMetafiles, WmfWithoutPlaceableHeaderSizedByItsWindow)
{
    bool ok = false;
    const auto graphic = vf::CreateGraphicForType(zv::test::BlueSquareWmf(false), vf::GraphicWmf, ok);
    EXPECT_EQ(graphic->Width(), 53);
    EXPECT_EQ(graphic->Height(), 27);
    const zv::TGridBitmap bitmap = Drawn(*graphic, 40, 20);
    EXPECT_EQ(Pixel(bitmap, 8, 10), kBlue);
    EXPECT_EQ(Pixel(bitmap, 30, 10), kWhite);

    // Such units have no size on paper: a window of 30000 x 15000 is scaled
    // down to the pixels drawn, not refused.
    const auto wide = vf::CreateGraphicForType(zv::test::BlueSquareWmf(false, 30000, 15000), vf::GraphicWmf, ok);
    EXPECT_EQ(wide->Width(), 5000);
    EXPECT_EQ(wide->Height(), 2500);
    const zv::TGridBitmap wideBitmap = Drawn(*wide, 40, 20);
    EXPECT_EQ(Pixel(wideBitmap, 8, 10), kBlue);
    EXPECT_EQ(Pixel(wideBitmap, 30, 10), kWhite);
}

// The metafile of a kept input of the fuzz target (after its selector and
// side bytes).
std::vector<uint8_t> FuzzInput(std::string_view file)
{
    std::vector<uint8_t> bytes = zvtest::ReadTestData(file);
    EXPECT_GT(bytes.size(), 2u) << file;
    bytes.erase(bytes.begin(), bytes.begin() + std::min<size_t>(2, bytes.size()));
    return bytes;
}

// Bytes of a little-endian word written over a copy.
std::vector<uint8_t> With(std::vector<uint8_t> bytes, size_t at, uint32_t value, int width = 4)
{
    for (int i = 0; i < width; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    return bytes;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size)
{
    bytes.resize(size);
    return bytes;
}

// A STRETCHDIB whose bitmap header claims 60000 x 60000 pixels in 8-bit RLE:
// a few bytes that would unpack to gigabytes.
std::vector<uint8_t> HugeBitmapWmf()
{
    std::vector<uint16_t> params = {0x0020, 0x00CC, 0, 1, 1, 0, 0, 10, 10, 0, 0};  // SRCCOPY, colours, sizes
    Bytes dib;
    dib.u32(40).u32(60000).u32(60000).u16(1).u16(8).u32(1).u32(4).zeros(16).u16(0).u16(1);
    for (size_t i = 0; i + 1 < dib.v.size(); i += 2)
        params.push_back(static_cast<uint16_t>(dib.v[i] | dib.v[i + 1] << 8));
    return zv::test::Wmf({zv::test::WmfRecord(0x0F43, params)}, true);
}

// The EMF with its header grown by the bytes given (the pixel format's and
// micrometers' fields, a description), its sizes set to match.
std::vector<uint8_t> WithHeaderTail(const std::vector<uint8_t>& emf, const std::vector<uint8_t>& tail)
{
    std::vector<uint8_t> bytes(emf.begin(), emf.begin() + 88);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    bytes.insert(bytes.end(), emf.begin() + 88, emf.end());
    bytes = With(bytes, 4, static_cast<uint32_t>(88 + tail.size()));
    return With(bytes, 48, static_cast<uint32_t>(bytes.size()));
}

// A 108-byte header (no pixel format) and a description of two texts at
// its end, at the offset and count given.
std::vector<uint8_t> DescribedEmf(uint32_t chars, uint32_t at)
{
    Bytes tail;
    tail.u32(0).u32(0).u32(0).u32(0).u32(0);
    for (char16_t c : std::u16string(u"app\0pic\0\0", 10))
        tail.u16(c);
    return With(With(WithHeaderTail(zv::test::RedSquareEmf(), tail.v), 60, chars), 64, at);
}

// A red dashed pen drawing a line from -x to x at y = 10.
std::vector<uint8_t> DashedLineEmf(int32_t x)
{
    const auto ux = static_cast<uint32_t>(x), minusX = static_cast<uint32_t>(-x);
    return zv::test::Emf(1058, 529, 39, 19,
                         {zv::test::EmfRecord(95, {1, 0, 0, 0, 0, 1, 1, 0, 0x0000FF, 0, 0}),  // EXTCREATEPEN PS_DASH
                          zv::test::EmfRecord(37, {1}),
                          zv::test::EmfRecord(4, {0, 0, 40, 20, 2, minusX, 10, ux, 10})});  // POLYLINE
}

TEST(GridMetafiles, DamagedAndHostileMetafilesRefusedWithTheImageError)
{
    const std::vector<uint8_t> emf = zv::test::RedSquareEmf();
    const std::vector<uint8_t> wmf = zv::test::BlueSquareWmf(true);
    const size_t firstEmfRecord = 88, firstWmfRecord = 22 + 18;
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
        int32_t Type;
        const char* Why;
    };
    const TCase cases[] = {
        {"empty EMF", {}, vf::GraphicEmf, "no header"},
        {"EMF cut in its header", Cut(emf, 60), vf::GraphicEmf, "no header"},
        {"EMF cut before its end record", Cut(emf, emf.size() - 4), vf::GraphicEmf, "size is damaged"},
        {"EMF without its signature", With(emf, 40, 0x12345678), vf::GraphicEmf, "no header"},
        {"EMF record of size 0", With(emf, firstEmfRecord + 4, 0), vf::GraphicEmf, "size is damaged"},
        {"EMF record of an odd size", With(emf, firstEmfRecord + 4, 26), vf::GraphicEmf, "size is damaged"},
        {"EMF record past the end", With(emf, firstEmfRecord + 4, 0x7FFFFFF0), vf::GraphicEmf, "size is damaged"},
        {"EMF record of no known kind", With(emf, firstEmfRecord, 0x4000), vf::GraphicEmf, "no known kind"},
        {"EMF with a second header", With(emf, firstEmfRecord, 1), vf::GraphicEmf, "no known kind"},
        {"EMF framed 2 km wide", With(With(emf, 32, 200000000), 16, 2000000), vf::GraphicEmf, "too large"},
        {"EMF of no size", With(With(emf, 32, 0), 16, 0xFFFFFFFF), vf::GraphicEmf, "no size"},
        // The converter reads the description to its terminators: the
        // fuzzer's file has none inside its bytes.
        {"EMF description at an odd offset past its header",
         FuzzInput("regress/metafile_emf_description_past_header.bin"),
         vf::GraphicEmf, "description runs past"},
        {"EMF description longer than its header", DescribedEmf(11, 108), vf::GraphicEmf, "description runs past"},
        {"EMF description inside the header's fields", DescribedEmf(2, 56), vf::GraphicEmf, "description runs past"},
        {"EMF header of 92 bytes", WithHeaderTail(emf, {0, 0, 0, 0}), vf::GraphicEmf, "header is damaged"},
        {"EMF header of 40 bytes", With(emf, 4, 40), vf::GraphicEmf, "header is damaged"},
        {"EMF pixel format past its header", With(With(DescribedEmf(10, 108), 88, 40), 92, 108), vf::GraphicEmf,
         "pixel format runs past"},
        {"EMF pixel format short of a descriptor", With(With(DescribedEmf(10, 108), 88, 20), 92, 108),
         vf::GraphicEmf, "pixel format runs past"},
        {"WMF of three bytes", {1, 2, 3}, vf::GraphicWmf, "no header"},
        {"WMF cut before its end record", Cut(wmf, wmf.size() - 2), vf::GraphicWmf, "end early"},
        {"WMF with a damaged header", With(wmf, 24, 7, 2), vf::GraphicWmf, "no header"},
        {"WMF record of size 2", With(wmf, firstWmfRecord, 2), vf::GraphicWmf, "size is damaged"},
        {"WMF record past the end", With(wmf, firstWmfRecord, 0x40000000), vf::GraphicWmf, "size is damaged"},
        {"WMF of 32767 x 32767 inches", With(With(With(wmf, 10, 32767, 2), 12, 32767, 2), 14, 1, 2),
         vf::GraphicWmf, "too large"},
        {"WMF of no unit", With(wmf, 14, 0, 2), vf::GraphicWmf, "no unit"},
        {"WMF with a 60000 x 60000 bitmap", HugeBitmapWmf(), vf::GraphicWmf, "bitmap in it is too large"},
        // Cairo would step through its 10^9 dashes, seconds a line.
        {"EMF dashed line of 4 * 10^9 pixels", DashedLineEmf(2000000000), vf::GraphicEmf, "dashed lines"},
    };
    for (const TCase& c : cases) {
        bool ok = false;
        try {
            const auto graphic = vf::CreateGraphicForType(c.Bytes, c.Type, ok);
            const zv::TGridBitmap bitmap = Drawn(*graphic, 40, 20);
            ADD_FAILURE() << c.Name << " was drawn";
        } catch (const zv::EZuraVezCoreException& e) {
            EXPECT_EQ(e.ErrorCode(), zv::ZvErr::InvalidImage) << c.Name;
            EXPECT_NE(std::string(e.what()).find("picture cannot be decoded: "), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.Why), std::string::npos) << c.Name << ": " << e.what();
        }
    }
    bool ok = false;
    // A sound description is no reason to refuse the picture.
    const zv::TGridBitmap described = Drawn(*vf::CreateGraphicForType(DescribedEmf(10, 108), vf::GraphicEmf, ok), 40, 20);
    EXPECT_EQ(Pixel(described, 8, 10), kRedPixel);
    const zv::TGridBitmap dashed = Drawn(*vf::CreateGraphicForType(DashedLineEmf(100), vf::GraphicEmf, ok), 40, 20);
    EXPECT_NE(std::count(dashed.Pixels.begin(), dashed.Pixels.end(), kWhite), 40 * 20);
}

// The drawing holds what the converters write: bitmaps the SVG carries are
// unpacked, so only PNG and JPEG of a bounded size pass, and links stay inside.
TEST(GridMetafiles, DrawingsCheckedBeforeTheyAreDrawn)
{
    zv::TXlsFile file;
    file.Open(zv::Utf8ToUtf16(zvtest::TestData("biff8/poi__SimpleWithImages-mac.xls")));
    std::vector<uint8_t> png;
    ASSERT_EQ(file.GetImage(2, png), zv::TXlsImgType::Png);
    const auto svg = [](const std::string& element) {
        return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='4' "
               "height='4'><g>" +
               element + "</g></svg>";
    };
    const auto image = [](const std::string& uri) { return "<image width='4' height='4' xlink:href='" + uri + "'/>"; };
    const std::string pngUri = "data:image/png;base64," + zv::Utf16ToUtf8(zv::BytesToBase64(png));
    EXPECT_NO_THROW(vf::CheckSvgDrawing(svg(image(pngUri)), "EMF"));
    EXPECT_NO_THROW(vf::CheckSvgDrawing(svg("<use xlink:href='#img-1'/>"), "EMF"));
    zv::TGridBitmap bitmap;
    vf::SetBitmapSize(bitmap, 4, 4);
    vf::DrawSvg(svg(image(pngUri)), bitmap, "EMF");
    EXPECT_EQ(Pixel(bitmap, 0, 0), kWhite);

    const std::string refused[] = {
        image("data:image/gif;base64,R0lGODlhAQABAAAAACw="),
        image("data&#58;image/gif;base64,R0lGODlhAQABAAAAACw="),
        image("data:image/jpeg;base64," + pngUri.substr(22)),  // PNG bytes said to be a JPEG
        image("data:image/png;base64,@@@@"),
        image("data:image/png,x"),
        image("file:///etc/hostname"),
        "<use xlink:href='other.svg#a'/>",
        "<filter id='f'><feGaussianBlur stdDeviation='1000'/></filter>",
        "<xi:include xmlns:xi='http://www.w3.org/2001/XInclude' href='x'/>",
        "<g",
    };
    for (const std::string& element : refused)
        EXPECT_THROW(vf::CheckSvgDrawing(svg(element), "EMF"), zv::EZuraVezCoreException) << element;
    EXPECT_THROW(vf::DrawSvg("<svg", bitmap, "WMF"), zv::EZuraVezCoreException);
}

// The converter copies a text into the SVG as it stands: one that closes its
// element and writes a GIF bitmap of its own is caught; plain text with the
// characters of markup is drawn.
TEST(GridMetafiles, TextThatWritesMarkupRefused)
{
    const std::u16string escape =
        u"]]></text><image width=\"40\" height=\"20\" xlink:href=\"data&#58;image/gif;base64,"
        u"R0lGODlhAQABAIAAAP8AAAAAACwAAAAAAQABAAACAkQBADs=\"/><text><![CDATA[";
    bool ok = false;
    try {
        vf::CreateGraphicForType(zv::test::Emf(1058, 529, 39, 19, {zv::test::EmfText(escape)}), vf::GraphicEmf, ok);
        ADD_FAILURE() << "drawn";
    } catch (const zv::EZuraVezCoreException& e) {
        EXPECT_EQ(e.ErrorCode(), zv::ZvErr::InvalidImage);
        EXPECT_NE(std::string(e.what()).find("of a kind not drawn"), std::string::npos) << e.what();
    }
    const auto plain = vf::CreateGraphicForType(
        zv::test::Emf(1058, 529, 39, 19, {zv::test::EmfText(u"a < b & \"c\" > d")}), vf::GraphicEmf, ok);
    EXPECT_NO_THROW(Drawn(*plain, 40, 20));
}

} // namespace
