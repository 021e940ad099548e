// Pictures given back from blip store entries, picture kinds from bytes,
// EXIF orientation and the shape-id clusters of the drawing-group header.
#include <gtest/gtest.h>

#include "core/ZuraVezException.h"
#include "drawing/EscherTestSupport.h"
#include "drawing/officeart/BlipStore.h"
#include "drawing/officeart/EscherCaches.h"

namespace zv {
namespace {

using namespace test;

// An entry body: Windows type, Mac type, UID, tag, sizes, ref count, name
// length 0, then the blip record.
ByteVec EntryBody(uint8_t winType, uint16_t blipPre, uint16_t blipId, const ByteVec& blipBody)
{
    // The fields add up to 2 + 16 + 2 + 4 + 4 + 4 + 4 = 36 bytes, so the blip record starts at
    // offset 36, the offset that Save passes on.
    ByteVec b{winType, winType};
    b.insert(b.end(), 16, 0xAB);
    Put16(b, 0xFF);
    // The stored size covers the blip record with its own 8-byte header.
    Put32(b, static_cast<uint32_t>(blipBody.size() + 8));
    Put32(b, 1);
    Put32(b, 0);
    b.insert(b.end(), {0, 0, 0, 0});
    return Cat({b, Atom(blipPre, blipId, blipBody)});
}

// Each UID takes 16 bytes. The filler value is the same throughout, so a reader that skips too few
// bytes would return 0x11 in the picture.
ByteVec Uids(int n) { return ByteVec(16 * static_cast<size_t>(n), 0x11); }

// The 34-byte metafile header: size, bounds, EMU size, stored size,
// compression, filter.
ByteVec MetafileHeader(uint32_t size, int32_t l, int32_t t, int32_t r, int32_t b, uint8_t compression,
                     uint32_t stored)
{
    // The fields take 4 + 16 + 8 + 4 + 1 + 1 = 34 bytes. The EMU size stays 0 in these tests; the
    // bounds are what a WMF needs to get its placeable header back.
    ByteVec h;
    Put32(h, size);
    for (int32_t v : {l, t, r, b})
        Put32(h, static_cast<uint32_t>(v));
    Put32(h, 0);
    Put32(h, 0);
    Put32(h, stored);
    h.push_back(compression);
    h.push_back(0xFE);
    return h;
}

TXlsImgType Save(const ByteVec& body, ByteVec& out)
{
    return SaveBlipBytes(body, 36, &out);
}

TEST(BlipStore, BitmapsStartAfterTheirUidsAndTag)
{
    const ByteVec jpeg{0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3};
    // The first word of the blip header tells how many UIDs come first: instance 0x46A has one,
    // while 0x46B and 0x6E3 have two. The last row sets the low four bits, the record version,
    // which must not affect the count. With one UID the picture starts at 36 + 8 + 16 + 1 = 61 in
    // the body, with two at 77.
    struct Case {
        uint16_t pre;
        int uids;
    } cases[] = {{0x46A0, 1}, {0x46B0, 2}, {0x6E30, 2}, {0x46B0 + 1, 2}};
    for (const Case& c : cases) {
        ByteVec out;
        const ByteVec body = EntryBody(5, c.pre, 0xF01D, Cat({Uids(c.uids), ByteVec{0xFF}, jpeg}));
        EXPECT_EQ(Save(body, out), TXlsImgType::Jpeg);
        EXPECT_EQ(out, jpeg) << std::hex << c.pre;
    }
    // A blip that ends before its picture starts gives nothing.
    ByteVec out;
    EXPECT_EQ(Save(EntryBody(6, 0x6E00, 0xF01E, Uids(1)), out), TXlsImgType::Unknown);
    EXPECT_TRUE(out.empty());
    // This body ends exactly where the blip record should start, and the next one ends long
    // before. Both must give Unknown instead of reading past the end.
    EXPECT_EQ(Save(ByteVec(36, 0), out), TXlsImgType::Unknown);
    EXPECT_EQ(SaveBlipBytes(ByteVec{6}, 36, &out), TXlsImgType::Unknown);
}

TEST(BlipStore, DibsGetABmpFileHeader)
{
    // Builds a 2 x 2 bitmap with the number of used colours at offset 32. No real colour table or
    // masks follow, only 16 bytes of filler, because the pixel offset is worked out from the
    // header fields.
    auto dib = [](uint32_t headerSize, uint16_t bits, uint32_t compression, uint32_t used) {
        ByteVec d;
        Put32(d, headerSize);
        Put32(d, 2);
        Put32(d, 2);
        Put16(d, 1);
        Put16(d, bits);
        Put32(d, compression);
        d.resize(32, 0);
        Put32(d, used);
        d.resize(headerSize + 16, 0x55);
        return d;
    };
    // The pixel offset is the 14-byte file header, the info header and whatever lies before the
    // pixels. With 8 bits and no count given that is 256 entries of 4 bytes, 1024; with 3 colours
    // used it is 12. Compression 3 adds three 4-byte masks after a 40-byte header, but a 124-byte
    // header already contains them, so nothing is added.
    struct Case {
        ByteVec dib;
        uint32_t pixelOffset;
    } cases[] = {
        {dib(40, 8, 0, 0), 14 + 40 + 1024},
        {dib(40, 24, 0, 0), 54},
        {dib(40, 4, 0, 3), 14 + 40 + 12},
        {dib(40, 32, 3, 0), 14 + 40 + 12},
        {dib(124, 32, 3, 0), 14 + 124},
    };
    for (const Case& c : cases) {
        ByteVec out;
        EXPECT_EQ(Save(EntryBody(7, 0x7A80, 0xF01F, Cat({Uids(1), ByteVec{0xFF}, c.dib})), out), TXlsImgType::Bmp);
        ASSERT_EQ(out.size(), 14 + c.dib.size());
        EXPECT_EQ(out[0], 'B');
        EXPECT_EQ(out[1], 'M');
        // In a BMP file header offset 2 holds the size of the whole file and offset 10 the start
        // of the pixels.
        EXPECT_EQ(BytesToUInt32(out, 2), out.size());
        EXPECT_EQ(BytesToUInt32(out, 10), c.pixelOffset);
        EXPECT_EQ(ByteVec(out.begin() + 14, out.end()), c.dib);
    }
    // A core header of 12 bytes: 3-byte colour entries.
    ByteVec core;
    // One bit per pixel means two colours, so the table takes 2 * 3 = 6 bytes and the pixels start
    // at 14 + 12 + 6 = 32.
    Put32(core, 12);
    Put16(core, 2);
    Put16(core, 2);
    Put16(core, 1);
    Put16(core, 1);
    ByteVec header;
    ASSERT_TRUE(MakeBmpFileHeader(core, header));
    EXPECT_EQ(BytesToUInt32(header, 10), 14u + 12 + 6);
    // Too short for the fields it announces: given as stored, kind unknown.
    ByteVec out;
    // Twenty bytes end before the used-colours field at offset 32, so no file header can be worked
    // out.
    const ByteVec stub = dib(40, 8, 0, 0);
    EXPECT_EQ(Save(EntryBody(7, 0x7A80, 0xF01F, Cat({Uids(1), ByteVec{0xFF}, Slice(stub, 0, 20)})), out),
              TXlsImgType::Unknown);
    EXPECT_EQ(out, Slice(stub, 0, 20));
}

TEST(BlipStore, MetafilesAreInflatedToTheEndOfTheirStream)
{
    ByteVec wmf(3000);
    for (size_t i = 0; i < wmf.size(); ++i)
        wmf[i] = static_cast<uint8_t>(i % 7);
    const ByteVec packed = DeflateZlib(wmf);
    ByteVec out;
    ByteVec body = EntryBody(3, 0x2160, 0xF01B,
                           Cat({Uids(1), MetafileHeader(3000, 0, 0, 2000, 1000, 0, uint32_t(packed.size())), packed}));
    ASSERT_EQ(Save(body, out), TXlsImgType::Wmf);
    ASSERT_EQ(out.size(), 22 + wmf.size());
    // The store keeps no placeable header. It is made again from the bounds in the metafile
    // header, which is why the output is 22 bytes longer than the inflated data.
    EXPECT_EQ(ByteVec(out.begin(), out.begin() + 22), MakeWmfPlaceableHeader(0, 0, 2000, 1000));
    EXPECT_EQ(BytesToUInt32(out, 0), 0x9AC6CDD7u);
    EXPECT_EQ(BytesToUInt16(out, 10), 2000);
    EXPECT_EQ(BytesToUInt16(out, 12), 1000);
    EXPECT_EQ(BytesToUInt16(out, 14), 96);
    // The checksum at offset 20 is the XOR of the ten 16-bit words before it.
    uint16_t sum = 0;
    for (size_t i = 0; i < 20; i += 2)
        sum ^= BytesToUInt16(out, i);
    EXPECT_EQ(BytesToUInt16(out, 20), sum);
    EXPECT_EQ(ByteVec(out.begin() + 22, out.end()), wmf);

    // An EMF with two UIDs, and headers that understate the size or give
    // none: the whole stream all the same.
    for (const uint32_t stated : {100u, 0u}) {
        out.clear();
        // An EMF gets nothing put in front, so the output equals the inflated data. The stated 100
        // or 0 bytes must not cut it short of its 3000.
        body = EntryBody(2, 0x3D50, 0xF01A, Cat({Uids(2), MetafileHeader(stated, 0, 0, 1, 1, 0, 0), packed}));
        ASSERT_EQ(Save(body, out), TXlsImgType::Emf);
        EXPECT_EQ(out, wmf) << stated;
    }
    // A WMF stating 0 bytes still gives its picture after the placeable header.
    out.clear();
    body = EntryBody(3, 0x2160, 0xF01B, Cat({Uids(1), MetafileHeader(0, 0, 0, 2000, 1000, 0, 0), packed}));
    ASSERT_EQ(Save(body, out), TXlsImgType::Wmf);
    EXPECT_EQ(out.size(), 22 + wmf.size());

    // Compression 0xFE: stored as it is.
    out.clear();
    // The four bytes are no deflate stream, so an attempt to inflate them would fail; the
    // compression byte alone decides.
    body = EntryBody(2, 0x3D40, 0xF01A, Cat({Uids(1), MetafileHeader(4, 0, 0, 1, 1, 0xFE, 4), ByteVec{1, 2, 3, 4}}));
    ASSERT_EQ(Save(body, out), TXlsImgType::Emf);
    EXPECT_EQ(out, (ByteVec{1, 2, 3, 4}));
}

TEST(BlipStore, DamagedMetafilesRaiseACodedError)
{
    const ByteVec packed = DeflateZlib(ByteVec(500, 9));
    // Block type 3 does not exist.
    const ByteVec damaged{0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    // The first body has only 20 of the 34 metafile header bytes. The other two have a complete
    // header, so the failure comes from inflating. All three must surface as the same coded error,
    // not as a partial picture.
    const ByteVec cases[] = {
        // The metafile header runs past the body.
        EntryBody(2, 0x3D40, 0xF01A, Cat({Uids(1), ByteVec(20, 0)})),
        // A damaged and a truncated deflate stream.
        EntryBody(2, 0x3D40, 0xF01A, Cat({Uids(1), MetafileHeader(500, 0, 0, 1, 1, 0, 0), damaged})),
        EntryBody(2, 0x3D40, 0xF01A, Cat({Uids(1), MetafileHeader(500, 0, 0, 1, 1, 0, 0), Slice(packed, 0, 8)})),
    };
    for (const ByteVec& body : cases) {
        ByteVec out;
        try {
            // Returning normally is a failure here. An exception of another type is not caught and
            // fails the test as well.
            Save(body, out);
            ADD_FAILURE() << "no error for " << body.size();
        } catch (const EZuraVezXlsAdapterException& e) {
            EXPECT_EQ(static_cast<int>(e.ErrorCode()), 20);
        }
    }
}

TEST(BlipStore, KindsFromSignatures)
{
    ByteVec emf(48, 0);
    emf[40] = 0x20;
    emf[41] = 'E';
    emf[42] = 'M';
    emf[43] = 'F';
    emf[0] = 0x89;  // the EMF test runs first
    // Several rows mark the shortest accepted length. The 8 signature bytes of a PNG are not
    // enough without one more, and a JPEG needs 4 bytes, not 3. TIFF is recognised in both byte
    // orders.
    struct Case {
        ByteVec bytes;
        TXlsImgType kind;
    } cases[] = {
        {emf, TXlsImgType::Emf},
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0}, TXlsImgType::Png},
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, TXlsImgType::Unknown},
        {{0xFF, 0xD8, 0xFF, 0xE0}, TXlsImgType::Jpeg},
        {{0xFF, 0xD8, 0xFF}, TXlsImgType::Unknown},
        {{0xD7, 0xCD, 0xC6, 0x9A, 0}, TXlsImgType::Wmf},
        {{'B', 'M', 0}, TXlsImgType::Bmp},
        {{'M', 'M', 0, 0x2A, 0}, TXlsImgType::Tiff},
        {{'I', 'I', 0x2A, 0, 0}, TXlsImgType::Tiff},
        {{'G', 'I', 'F', '8'}, TXlsImgType::Gif},
        {{}, TXlsImgType::Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetImageType(c.bytes), c.kind) << c.bytes.size();
    EXPECT_EQ(GetImageTypeAt(ByteVec{0, 0, 'B', 'M', 0}, 2), TXlsImgType::Bmp);
    // An offset past the end gives Unknown and reads nothing.
    EXPECT_EQ(GetImageTypeAt(ByteVec{0, 0}, 99), TXlsImgType::Unknown);
}

// Builds a tiny JPEG: start marker, a short APP0 segment, an APP1 segment with the Exif data, end
// marker. The caller's tag is the second directory entry and the Exif segment is the second
// segment, so the reader has to step over something at both levels.
ByteVec ExifJpeg(bool bigEndian, uint16_t tag, uint16_t type, uint32_t count, uint16_t value)
{
    auto w16 = [&](ByteVec& b, uint16_t v) {
        if (bigEndian) {
            b.push_back(static_cast<uint8_t>(v >> 8));
            b.push_back(static_cast<uint8_t>(v));
        } else {
            Put16(b, v);
        }
    };
    auto w32 = [&](ByteVec& b, uint32_t v) {
        w16(b, static_cast<uint16_t>(bigEndian ? v >> 16 : v));
        w16(b, static_cast<uint16_t>(bigEndian ? v : v >> 16));
    };
    ByteVec tiff;
    tiff.push_back(bigEndian ? 'M' : 'I');
    tiff.push_back(bigEndian ? 'M' : 'I');
    w16(tiff, 42);
    // The first directory follows directly on the 8-byte TIFF header.
    w32(tiff, 8);
    w16(tiff, 2);
    w16(tiff, 271);  // another tag first
    w16(tiff, 2);
    w32(tiff, 1);
    w32(tiff, 0);
    w16(tiff, tag);
    w16(tiff, type);
    w32(tiff, count);
    // A 16-bit value sits in the first two bytes of the 4-byte value field in either byte order,
    // with padding after it. Writing it as 32 bits would put it in the wrong half for big-endian
    // data.
    w16(tiff, value);
    w16(tiff, 0);
    w32(tiff, 0);
    ByteVec app1{0xFF, 0xE1};
    // A segment length counts its own 2 bytes and the 6-byte Exif mark but not the marker in
    // front: 2 + 6 + 38 = 46. It is big-endian whatever the byte order of the TIFF part.
    const size_t len = 2 + 6 + tiff.size();
    app1.push_back(static_cast<uint8_t>(len >> 8));
    app1.push_back(static_cast<uint8_t>(len));
    app1.insert(app1.end(), {'E', 'x', 'i', 'f', 0, 0});
    return Cat({ByteVec{0xFF, 0xD8}, ByteVec{0xFF, 0xE0, 0, 4, 0, 0}, app1, tiff, ByteVec{0xFF, 0xD9}});
}

TEST(BlipStore, ExifOrientation)
{
    // The result is the stored orientation less one, so 6 gives 5 and 8 gives 7. Zero stands both
    // for the normal orientation 1 and for none found.
    EXPECT_EQ(GetJpegExifOrientation(ExifJpeg(false, 274, 3, 1, 6)), 5);
    EXPECT_EQ(GetJpegExifOrientation(ExifJpeg(true, 274, 3, 1, 8)), 7);
    EXPECT_EQ(GetJpegExifOrientation(ExifJpeg(true, 274, 3, 1, 1)), 0);
    EXPECT_EQ(GetJpegExifOrientation(ExifJpeg(false, 274, 4, 1, 6)), 0);  // wrong type
    EXPECT_EQ(GetJpegExifOrientation(ExifJpeg(false, 275, 3, 1, 6)), 0);  // no orientation tag
    EXPECT_EQ(GetJpegExifOrientation(ByteVec{0xFF, 0xD8, 0xFF, 0xDB, 0, 4, 0, 0}), 0);
    EXPECT_EQ(GetJpegExifOrientation(ByteVec{0x89, 'P', 'N', 'G'}), 0);
    // Cut anywhere, the walk stays inside the bytes.
    const ByteVec full = ExifJpeg(false, 274, 3, 1, 6);
    // Depending on where the cut falls, the tag is either still readable (5) or not (0), so only
    // the upper bound is checked.
    for (size_t n = 0; n < full.size() - 2; ++n)
        EXPECT_LE(GetJpegExifOrientation(Slice(full, 0, n)), 5);
    // A segment length that points far past the end.
    EXPECT_EQ(GetJpegExifOrientation(ByteVec{0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xFF, 0, 0}), 0);
}

TEST(BlipStore, ShapeIdClusters)
{
    TEscherDwgGroupCache cache;
    // Creating the group header enters it in the cache, and destroying it takes it out again, as
    // the end of the test checks.
    auto dgg = TEscherDggRecord::CreateDefault(&cache);
    EXPECT_EQ(cache.Dgg, dgg.get());
    uint32_t drawing, first;
    dgg->NewDrawing(drawing, first);
    EXPECT_EQ(drawing, 1u);
    EXPECT_EQ(first, 1024u);
    EXPECT_EQ(dgg->SavedDrawings(), 1u);
    uint32_t last = first;
    // The first call returns 1024 itself, since NewDrawing only names the first id without using
    // it up. The 1024th call therefore returns 2047, the last id of the cluster.
    for (int i = 0; i < 1024; ++i)
        last = dgg->NewShapeId(drawing, last);
    EXPECT_EQ(last, 1024u + 1023);
    // The cluster is full: a new one opens.
    last = dgg->NewShapeId(drawing, last);
    EXPECT_EQ(last, 2048u);
    EXPECT_EQ(dgg->ClusterCount(), 2);
    // The maximum is one past the highest id handed out, 2048 + 1. The shapes counted are the 1024
    // of the full cluster and one more.
    EXPECT_EQ(dgg->MaxShapeId(), 2049u);
    EXPECT_EQ(dgg->SavedShapes(), 1025u);
    uint32_t drawing2, first2;
    // The cluster at 2048 has room left but belongs to the first drawing, so the second drawing
    // gets its own, starting at 3072.
    dgg->NewDrawing(drawing2, first2);
    EXPECT_EQ(drawing2, 2u);
    EXPECT_EQ(first2, 3072u);
    // A drawing's header counts its shapes and takes its ids from the group.
    TEscherDwgCache dwg;
    auto dg = TEscherDgRecord::CreateNew(drawing2, 0, first2, nullptr, &dwg, &cache);
    EXPECT_EQ(dwg.Dg, dg.get());
    EXPECT_EQ(dg->DrawingId(), 2u);
    EXPECT_EQ(dg->NewShapeId(), 3072u);
    EXPECT_EQ(dg->NewShapeId(), 3073u);
    EXPECT_EQ(dg->ShapeCount(), 2u);
    // Removing a shape lowers the count of the drawing and of the group: 1025 + 2 - 1 = 1026. Its
    // id is not the concern here, only the totals.
    dg->ShapeRemoved();
    EXPECT_EQ(dg->ShapeCount(), 1u);
    EXPECT_EQ(dgg->SavedShapes(), 1026u);
    // Removing a drawing releases its clusters: owner 0 marks the first one as free.
    dgg->RemoveDrawing(drawing);
    EXPECT_EQ(dgg->ClusterDrawing(0), 0u);
    EXPECT_EQ(dgg->SavedDrawings(), 1u);
    // A second header in the same group.
    try {
        // A cache holds one group header at a time, so a second one is refused while the first is
        // alive.
        TEscherDggRecord::CreateDefault(&cache);
        ADD_FAILURE();
    } catch (const EZuraVezXlsAdapterException& e) {
        EXPECT_EQ(static_cast<int>(e.ErrorCode()), 23);
    }
    dgg.reset();
    EXPECT_EQ(cache.Dgg, nullptr);
}

} // namespace
} // namespace zv

namespace zv {
namespace {

using namespace test;

TEST(BlipStore, BitmapHelpers)
{
    // An 8-bit info-header bitmap with a two-colour table.
    ByteVec info;
    Put32(info, 40);
    Put32(info, 3);
    Put32(info, 2);
    Put16(info, 1);
    Put16(info, 8);
    info.resize(32, 0);
    Put32(info, 2);  // colours used
    info.resize(40, 0);
    const ByteVec table{1, 2, 3, 0, 4, 5, 6, 0};
    // Rows are padded to 4 bytes, so 3 pixels of 8 bits take 4 bytes and two rows take 8.
    const ByteVec pixels(8, 0x77);
    const ByteVec dib = Cat({info, table, pixels});
    ByteVec bmp;
    // The two bytes in front are skipped through the start offset, 2. Two used colours put the
    // pixels at 14 + 40 + 2 * 4 = 62.
    ASSERT_TRUE(DibToBmp(Cat({ByteVec{9, 9}, dib}), 2, bmp));
    EXPECT_EQ(BytesToUInt32(bmp, 10), 14u + 40 + 8);
    EXPECT_EQ(ByteVec(bmp.begin() + 14, bmp.end()), dib);
    EXPECT_FALSE(DibToBmp(dib, dib.size() - 2, bmp));

    ByteVec core;
    ASSERT_TRUE(BmpToCoreDib(bmp, core));
    EXPECT_EQ(BytesToUInt32(core, 0), 12u);
    EXPECT_EQ(BytesToUInt16(core, 4), 3);
    EXPECT_EQ(BytesToUInt16(core, 6), 2);
    EXPECT_EQ(BytesToUInt16(core, 10), 8);
    // The table becomes 3-byte entries, the colours left out black.
    EXPECT_EQ(Slice(core, 12, 18), (ByteVec{1, 2, 3, 4, 5, 6}));
    // The core header has no field for used colours, so the table is filled up to the full 256
    // entries: 12 + 768 + 8 = 788 bytes.
    EXPECT_EQ(core.size(), 12u + 3 * 256 + pixels.size());
    ByteVec wide = bmp;
    // The width starts at offset 18 of the file, so this sets the sign bit in its highest byte.
    wide[18 + 3] = 0x80;  // negative width
    EXPECT_FALSE(BmpToCoreDib(wide, core));
    EXPECT_FALSE(BmpToCoreDib(Slice(bmp, 0, 20), core));

    EXPECT_FALSE(BmpHasMoreThan24Bits(bmp));
    ByteVec deep = dib;
    // Offset 14 is the bit count of a DIB without a file header, so the check accepts bare DIBs as
    // well as BMP files.
    deep[14] = 32;
    EXPECT_TRUE(BmpHasMoreThan24Bits(deep));
    EXPECT_FALSE(BmpHasMoreThan24Bits(ByteVec{'B', 'M'}));

    // A placeable WMF loses its 22-byte header when compressed; an EMF keeps
    // everything.
    const ByteVec wmf = Cat({MakeWmfPlaceableHeader(0, 0, 10, 10), ByteVec(100, 5)});
    ByteVec inflated;
    // The flag says whether the data is an EMF. With true the same bytes are packed whole, even
    // though they begin with a placeable header.
    InflateZlib(CompressMetafile(wmf, false), inflated, 1000);
    EXPECT_EQ(inflated, ByteVec(100, 5));
    inflated.clear();
    InflateZlib(CompressMetafile(wmf, true), inflated, 1000);
    EXPECT_EQ(inflated, wmf);
}

TEST(BlipStore, PropertyValuesReadAsAnotherKind)
{
    const auto number = TEscherSubRecordValue::CreateNumber(7);
    EXPECT_EQ(number.GetNumber(), 7u);
    try {
        // Reading a value as the wrong kind throws and names both kinds. Error code and text are
        // both pinned, so rewording the message breaks this test.
        number.GetBSE();
        ADD_FAILURE();
    } catch (const EZuraVezCoreException& e) {
        EXPECT_EQ(static_cast<int>(e.ErrorCode()), 191);
        EXPECT_EQ(e.Message(), u"Incompatible Types: Value is of type Number and should be of type BSE.");
    }
    const auto blip = TEscherSubRecordValue::CreateComplex(true, {1, 2});
    EXPECT_TRUE(blip.GetIsBlip());
    EXPECT_EQ(blip.GetBytes(), (ByteVec{1, 2}));
    EXPECT_TRUE(TEscherSubRecordValue::CreateEmpty(true).IsEmptyBlip());
    // An empty value is not a number either: reading it throws instead of giving 0.
    EXPECT_THROW(TEscherSubRecordValue::CreateEmpty().GetNumber(), EZuraVezCoreException);
}

TEST(BlipStore, EntriesDifferingOnlyInTheirNamesAreEqual)
{
    // The name length is at offset 33 and the name starts at 36, with the picture right behind it.
    // The first UID byte is at offset 2, which the order check below reads.
    auto entry = [](uint8_t uid, const ByteVec& name, const ByteVec& picture) {
        ByteVec b{6, 6};
        b.insert(b.end(), 16, uid);
        b.resize(33, 0);
        b.push_back(static_cast<uint8_t>(name.size()));
        b.insert(b.end(), {0, 0});
        b.insert(b.end(), name.begin(), name.end());
        b.insert(b.end(), picture.begin(), picture.end());
        return std::make_unique<TEscherBSERecord>(TEscherRecordHeader{0x62, 0xF007, 0}, b, nullptr, nullptr, nullptr);
    };
    TEscherBStoreRecord store({0x2F, 0xF001, 0}, nullptr, nullptr, nullptr);
    // Added with UID 2 before UID 1, against sorted order, so the search has to work on an
    // unsorted list.
    store.Children.Add(entry(2, {'a', 'b'}, {9, 9, 9}));
    store.Children.Add(entry(1, {'c', 'd'}, {9, 9, 9}));
    store.Renumber();
    int32_t index;
    // Same length, UID and picture, another name: found, and the store
    // keeps its order.
    EXPECT_TRUE(store.Children.Find(*entry(1, {'x', 'y'}, {9, 9, 9}), index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(store.Children.Find(*entry(1, {'x', 'y'}, {9, 9, 8}), index));
    EXPECT_EQ(static_cast<TEscherBSERecord*>(store.Children[0])->Data[2], 2);
    // Entries are numbered from 1 after Renumber, so 0 and 3 both lie outside a store of two.
    EXPECT_EQ(store.GetEntry(2)->BlipIndex, 2);
    EXPECT_EQ(store.GetEntry(3), nullptr);
    EXPECT_EQ(store.GetEntry(0), nullptr);
    // Sorted explicitly, the search is binary.
    store.Children.Sort();
    EXPECT_TRUE(store.Children.Find(*entry(2, {}, {9, 9, 9}), index) == false);  // other length
    EXPECT_TRUE(store.Children.Find(*entry(2, {'q', 'r'}, {9, 9, 9}), index));
    EXPECT_EQ(index, 1);
}

} // namespace
} // namespace zv
