// Blip store entries made from picture bytes, read back through the store's
// own reader; and the conversions of GIF, TIFF and 32-bit BMP pictures.
#include <gtest/gtest.h>

#include "core/ZuraVezException.h"
#include "drawing/officeart/BlipFromBytes.h"
#include "drawing/officeart/PictureToPng.h"

using namespace zv;

namespace {

uint32_t U32(const TBytes& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24; }

// The entry body (after its 8-byte header) read back as the store does.
TXlsImgType ReadBack(const TBytes& entry, TBytes& out)
{
    const TByteSpan body(entry.data() + 8, entry.size() - 8);
    return SaveBlipBytes(body, 36, &out);
}

void Put32(TBytes& b, size_t at, uint32_t v)
{
    for (size_t i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

TEST(BlipFromBytes, HeaderUidAndBitmapBodies)
{
    const TBytes abc{'a', 'b', 'c'};
    const TBytes entry = NewBSEFromPicture(abc, TXlsImgType::Png);
    // Instance 6 (PNG), version 2; the UID is the MD5 of the bytes.
    EXPECT_EQ(entry[0], 0x62);
    EXPECT_EQ(entry[2], 0x07);
    EXPECT_EQ(entry[3], 0xF0);
    EXPECT_EQ(U32(entry, 4), entry.size() - 8);
    const uint8_t md5[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                             0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    EXPECT_TRUE(std::equal(md5, md5 + 16, entry.begin() + 10));
    EXPECT_EQ(U32(entry, 8 + 24), 0u);  // no reference yet
    EXPECT_EQ(entry, NewBSEFromPicture(abc, TXlsImgType::Png));
    TBytes out;
    EXPECT_EQ(ReadBack(entry, out), TXlsImgType::Png);
    EXPECT_EQ(out, abc);

    // A BMP file loses its 14-byte file header in the store.
    TBytes bmp(1078, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    Put32(bmp, 14, 40);
    const TBytes bmpEntry = NewBSEFromPicture(bmp, TXlsImgType::Bmp);
    EXPECT_EQ(U32(bmpEntry, 8 + 36 + 4), 16u + 1 + 1064);
    // A DIB without the file header is stored whole.
    const TBytes dib(bmp.begin() + 14, bmp.end());
    EXPECT_EQ(U32(NewBSEFromPicture(dib, TXlsImgType::Bmp), 8 + 36 + 4), 16u + 1 + 1064);

    EXPECT_THROW(NewBSEFromPicture(TBytes(), TXlsImgType::Png), EZuraVezException);
}

TEST(BlipFromBytes, MetafilesAreDeflatedBehindTheirHeader)
{
    TBytes emf(200, 0x11);
    Put32(emf, 0, 1);
    for (size_t at : {8, 12, 16, 20, 24, 28})
        Put32(emf, at, 0);
    Put32(emf, 32, 2540);  // frame right, 0.01 mm
    Put32(emf, 36, 1270);
    const TBytes entry = NewBSEFromPicture(emf, TXlsImgType::Emf);
    const size_t header = 8 + 36 + 8 + 16;
    EXPECT_EQ(U32(entry, header), 200u);
    EXPECT_EQ(U32(entry, header + 20), 914400u);
    EXPECT_EQ(U32(entry, header + 24), 457200u);
    EXPECT_EQ(entry[header + 32], 0);  // deflate
    TBytes out;
    EXPECT_EQ(ReadBack(entry, out), TXlsImgType::Emf);
    EXPECT_EQ(out, emf);

    TBytes wmf(60, 0);
    Put32(wmf, 0, 0x9AC6CDD7);
    wmf[10] = 0xE8;  // right 1000
    wmf[11] = 0x03;
    wmf[12] = 0xF4;  // bottom 500
    wmf[13] = 0x01;
    const TBytes wmfEntry = NewBSEFromPicture(wmf, TXlsImgType::Wmf);
    EXPECT_EQ(U32(wmfEntry, header), 60u);
    EXPECT_EQ(U32(wmfEntry, header + 12), 1000u);
    EXPECT_EQ(U32(wmfEntry, header + 16), 500u);
    EXPECT_EQ(U32(wmfEntry, header + 20), 16773144u);
    EXPECT_EQ(U32(wmfEntry, header + 24), 16773144u);
    // The placeable header is left out of the deflated data and made again
    // when the picture is read back.
    out.clear();
    EXPECT_EQ(ReadBack(wmfEntry, out), TXlsImgType::Wmf);
    EXPECT_EQ(out.size(), wmf.size());
    EXPECT_TRUE(std::equal(wmf.begin() + 22, wmf.end(), out.begin() + 22));
}

TEST(BlipFromBytes, ShortMetafilesAndPictPicturesAreKeptAsTheyAre)
{
    struct TCase {
        TXlsImgType Kind;
        size_t Size;
    };
    for (const TCase& c : {TCase{TXlsImgType::Emf, 39}, TCase{TXlsImgType::Wmf, 13}, TCase{TXlsImgType::Pict, 600}}) {
        SCOPED_TRACE(static_cast<int>(c.Kind));
        TBytes picture(c.Size);
        for (size_t i = 0; i < picture.size(); ++i)
            picture[i] = static_cast<uint8_t>(i * 7);
        const TBytes entry = NewBSEFromPicture(picture, c.Kind);
        EXPECT_EQ(entry[8 + 36 + 8 + 16 + 32], 0xFE);  // stored, not deflated
        TBytes out;
        const TXlsImgType kind = ReadBack(entry, out);
        EXPECT_EQ(kind, c.Kind);
        // A WMF gets a placeable header in front when read back.
        const size_t skip = c.Kind == TXlsImgType::Wmf ? 22 : 0;
        ASSERT_EQ(out.size(), picture.size() + skip);
        EXPECT_TRUE(std::equal(picture.begin(), picture.end(), out.begin() + static_cast<ptrdiff_t>(skip)));
    }
}

TEST(PictureToPng, Bmp32KeepsAlphaAndDamagedPicturesFail)
{
    // A 2 x 1 top-down BMP of 32 bits, one pixel half transparent.
    TBytes bmp(14 + 40 + 8, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    Put32(bmp, 10, 54);
    Put32(bmp, 14, 40);
    Put32(bmp, 18, 2);
    Put32(bmp, 22, static_cast<uint32_t>(-1));
    bmp[26] = 1;
    bmp[28] = 32;
    Put32(bmp, 54, 0x80FF0000);
    Put32(bmp, 58, 0xFF00FF00);
    ASSERT_TRUE(IsBmp32(bmp));
    TBytes png;
    ASSERT_TRUE(Bmp32ToPng(bmp, png));
    EXPECT_EQ(GetImageType(png), TXlsImgType::Png);

    // Pixels claimed beyond the bytes, and garbage.
    Put32(bmp, 22, 1000);
    EXPECT_FALSE(Bmp32ToPng(bmp, png));
    const TBytes junk{'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0};
    EXPECT_FALSE(GifToPng(junk, png));
    const TBytes tiff{'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0};
    EXPECT_FALSE(TiffToPng(tiff, png));
}
