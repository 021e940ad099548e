// Background and BIFF5 object pictures: the picture bytes of BITMAP and
// IMDATA records, and bitmaps converted to PNG (read back with libpng).
#include <gtest/gtest.h>
#include <png.h>

#include "EscherTestSupport.h"
#include "drawing/officeart/DibPicture.h"
#include "drawing/sheetdrawing/ImageDataRecord.h"

namespace zv {
namespace {

using test::ByteVec;
using test::Put16;
using test::Put32;

// A bottom-up 24-bit DIB with a 12-byte header: rows of blue-green-red
// pixels, each row padded to 4 bytes.
ByteVec CoreDib(uint16_t width, uint16_t height, const std::vector<uint32_t>& rgbTopDown)
{
    ByteVec b;
    Put32(b, 12);
    Put16(b, width);
    Put16(b, height);
    Put16(b, 1);
    Put16(b, 24);
    for (int y = height - 1; y >= 0; --y) {
        size_t row = 0;
        for (int x = 0; x < width; ++x, row += 3) {
            const uint32_t c = rgbTopDown[static_cast<size_t>(y * width + x)];
            b.insert(b.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16)});
        }
        for (; row % 4; ++row)
            b.push_back(0);
    }
    return b;
}

// The pixels of a PNG file as 0xRRGGBB, top row first.
std::vector<uint32_t> ReadPng(const ByteVec& png, uint32_t& width, uint32_t& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        return {};
    image.format = PNG_FORMAT_RGB;
    const size_t size = PNG_IMAGE_SIZE(image);
    if (size == 0 || size > 4096)
        return {};
    std::vector<uint8_t> rgb(4096);
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        return {};
    width = image.width;
    height = image.height;
    std::vector<uint32_t> out;
    for (size_t i = 0; i + 2 < size; i += 3)
        out.push_back(uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]);
    return out;
}

TEST(DibPicture, BitmapsBecomePngFiles)
{
    // 3 x 2: odd row length, so rows carry padding; stored bottom-up.
    const std::vector<uint32_t> pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0x102030, 0xFFFFFF, 0x000000};
    ByteVec png;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(DibToPng(CoreDib(3, 2, pixels), png, w, h));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    uint32_t pw = 0, ph = 0;
    EXPECT_EQ(ReadPng(png, pw, ph), pixels);

    // An 8-bit palette bitmap with a 40-byte header, top-down.
    ByteVec dib;
    Put32(dib, 40);
    Put32(dib, 2);
    Put32(dib, static_cast<uint32_t>(-1));
    Put16(dib, 1);
    Put16(dib, 8);
    Put32(dib, 0);
    Put32(dib, 0);
    Put32(dib, 0);
    Put32(dib, 0);
    Put32(dib, 2);  // two colours
    Put32(dib, 0);
    dib.insert(dib.end(), {0x00, 0x00, 0xFF, 0, 0xFF, 0x00, 0x00, 0});  // red, blue
    dib.insert(dib.end(), {1, 0, 0, 0});
    ASSERT_TRUE(DibToPng(dib, png, w, h));
    EXPECT_EQ(ReadPng(png, pw, ph), (std::vector<uint32_t>{0x0000FF, 0xFF0000}));
}

TEST(DibPicture, DamagedBitmapsAreRefused)
{
    ByteVec png;
    int32_t w = 0, h = 0;
    ByteVec short_ = CoreDib(3, 2, {0, 0, 0, 0, 0, 0});
    short_.pop_back();
    // Rows missing, a huge size with no pixels, 16 bits, too short a header.
    const ByteVec huge = {12, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 24, 0};
    ByteVec sixteen = CoreDib(1, 1, {0});
    sixteen[10] = 16;
    for (const ByteVec& dib : {short_, huge, sixteen, ByteVec{12, 0, 0}}) {
        EXPECT_FALSE(DibToPng(dib, png, w, h));
        EXPECT_TRUE(png.empty());
    }
}

TEST(ImageData, BytesAreThoseTheRecordsHoldUpToTheCount)
{
    auto header = [](uint32_t count) {
        ByteVec b;
        Put16(b, 9);
        Put16(b, 1);
        Put32(b, count);
        return b;
    };
    // The data goes on in CONTINUE records; the count ends it.
    ByteVec first = header(5);
    first.insert(first.end(), {1, 2, 3});
    TImageData image;
    ASSERT_TRUE(TImageData::Read(*test::Carrier(0x00E9, first, {{4, 5, 6}}), image));
    EXPECT_EQ(image.Format, 9);
    EXPECT_EQ(image.Bytes, (ByteVec{1, 2, 3, 4, 5}));
    // A count far beyond the bytes present: only what is there.
    ByteVec big = header(0xFFFFFFF0);
    big.push_back(7);
    ASSERT_TRUE(TImageData::Read(*test::Carrier(0x00E9, big), image));
    EXPECT_EQ(image.Bytes, ByteVec{7});
    EXPECT_FALSE(TImageData::Read(*test::Carrier(0x00E9, {9, 0, 1}), image));
    // Only bitmaps convert.
    image.Format = 2;
    ByteVec png;
    int32_t w, h;
    EXPECT_FALSE(image.ToPng(png, w, h));
}

} // namespace
} // namespace zv
