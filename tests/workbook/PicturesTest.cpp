// Pictures of the active sheet through the workbook object: bytes, kinds
// and properties of a corpus workbook (kinds and anchors are checked
// against Apache POI by the workbook dump's tests), and the index checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "TestData.h"
#include "WorkbookFixtures.h"
#include "platform/Stream.h"
#include "core/ZuraVezException.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

int CoreCode(const std::function<void()>& call)
{
    try {
        call();
    } catch (const EZuraVezCoreException& e) {
        return static_cast<int>(e.ErrorCode());
    }
    return -1;
}

TEST(Pictures, BytesKindsAndPropertiesOfACorpusSheet)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData("biff8/poi__SimpleWithImages-mac.xls")));
    ASSERT_EQ(file.GetImageCount(), 5);
    std::vector<uint8_t> bytes;
    EXPECT_EQ(file.GetImage(1, bytes), TXlsImgType::Jpeg);
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    EXPECT_EQ(file.GetImage(2, bytes), TXlsImgType::Png);
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes[1], 'P');
    EXPECT_EQ(file.GetImage(3, bytes), TXlsImgType::Pict);

    const TImageProperties p = file.GetImageProperties(2);
    EXPECT_EQ(p.ObjType, 8);
    EXPECT_GT(p.ObjId, 0);
    EXPECT_EQ(p.Anchor.Row1, 1);
    EXPECT_EQ(p.Anchor.Col1, 4);
    EXPECT_TRUE(p.Print);

    EXPECT_EQ(CoreCode([&] { file.GetImage(6, bytes); }), static_cast<int>(ZvErr::ParameterOutOfRange));
    EXPECT_EQ(CoreCode([&] { file.GetImageProperties(0); }), static_cast<int>(ZvErr::ParameterOutOfRange));
}

// Objects are the anchored shapes; each picture is one of them, with the
// same name and the anchor the picture reports, 1-based.
TEST(Pictures, ObjectsOfACorpusSheetAndTheirPictures)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData("biff8/poi__SimpleWithImages-mac.xls")));
    const int32_t count = file.GetObjectCount();
    ASSERT_GE(count, file.GetImageCount());
    for (int32_t image = 1; image <= file.GetImageCount(); ++image) {
        const int32_t object = file.ObjectIndexOfImage(image);
        ASSERT_GE(object, 1);
        EXPECT_EQ(file.ImageIndexOfObject(object), image);
        EXPECT_EQ(file.GetObjectName(object), file.GetImageName(image));
        const TClientAnchor a = file.GetObjectAnchor(object);
        EXPECT_EQ(a.Row1, file.GetImageProperties(image).Anchor.Row1 + 1);
        EXPECT_EQ(a.Col2, file.GetImageProperties(image).Anchor.Col2 + 1);
        EXPECT_EQ(file.FindObjectByShapeId(file.GetObjectShapeId(object)), object);
    }
    EXPECT_EQ(file.FindObjectByShapeId(999999), 0);
    EXPECT_EQ(CoreCode([&] { file.GetObjectName(0); }), static_cast<int>(ZvErr::ParameterOutOfRange));
    EXPECT_EQ(CoreCode([&] { file.GetObjectAnchor(count + 1); }), static_cast<int>(ZvErr::ParameterOutOfRange));
    try {
        file.GetObjectAnchor(0, u"\\99");
        ADD_FAILURE() << "no error";
    } catch (const EZuraVezXlsAdapterException& e) {
        EXPECT_EQ(e.ErrorCode(), XlsErr::ObjectPathNotFound);
    }
    // Comment boxes are objects too.
    TXlsFile notes;
    notes.Open(Utf8ToUtf16(zvtest::TestData("biff8/poi__StringContinueRecords.xls")));
    EXPECT_EQ(notes.GetImageCount(), 0);
    EXPECT_GT(notes.GetObjectCount(), 0);
    EXPECT_EQ(notes.ImageIndexOfObject(1), 0);
    // A sheet without drawing.
    TXlsFile empty;
    TMemoryStream stream(test::CompoundFile({{u"Workbook", test::SimpleBook({"Sheet1"}).Build()}}));
    empty.OpenFromStream(stream);
    EXPECT_EQ(empty.GetObjectCount(), 0);
    EXPECT_EQ(empty.FindObjectByShapeId(1025), -1);  // no object list to search
    EXPECT_EQ(CoreCode([&] { empty.GetObjectName(1); }), static_cast<int>(ZvErr::ParameterEmptyList));

    const std::u16string name = file.GetObjectName(1);
    if (!name.empty() && file.GetObjectPathByName(name) == u"@" + name) {
        EXPECT_EQ(file.GetObjectAnchor(0, u"@" + name).Row1, file.GetObjectAnchor(1).Row1);
    }
}

TEST(Pictures, ASheetWithoutDrawing)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData("biff8/poi__StringContinueRecords.xls")));
    std::vector<uint8_t> bytes;
    for (int32_t sheet = 1; sheet <= file.GetSheetCount(); ++sheet) {
        file.SetActiveSheetIndex(sheet);
        if (file.GetImageCount() == 0) {
            EXPECT_EQ(CoreCode([&] { file.GetImage(1, bytes); }), static_cast<int>(ZvErr::ParameterEmptyList));
            return;
        }
    }
    FAIL() << "no sheet without pictures";
}

// A sheet background: BITMAP with a 2 x 1 24-bit bitmap whose pixel row
// goes on in a CONTINUE record; the count says more than is there.
TEST(Pictures, SheetBackgroundAsPng)
{
    test::Bytes dib;
    dib.u32(12).u16(2).u16(1).u16(1).u16(24).u8(0).u8(0).u8(0xFF);
    test::Bytes first;
    first.u16(9).u16(1).u32(100).append(dib.v);
    test::TBiff8Book book = test::SimpleBook({"Sheet1"});
    test::AddToSheet(book, 0, {0x00E9, first.v});
    test::AddToSheet(book, 0, {0x003C, {0xFF, 0xFF, 0xFF, 0, 0}});
    TMemoryStream stream(test::CompoundFile({{u"Workbook", book.Build()}}));
    TXlsFile file;
    file.OpenFromStream(stream);
    std::vector<uint8_t> png;
    int32_t width = 0, height = 0;
    ASSERT_EQ(file.GetSheetBackground(png, width, height), TXlsImgType::Png);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 1);
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
}

// A later BITMAP replaces the sheet's background: the 3 x 1 picture shows.
TEST(Pictures, ALaterSheetBackgroundReplacesTheFirst)
{
    test::TBiff8Book book = test::SimpleBook({"Sheet1"});
    for (unsigned width : {2u, 3u}) {
        test::Bytes dib;
        dib.u32(12).u16(width).u16(1).u16(1).u16(24);
        for (unsigned i = 0; i < 4 * width; ++i)
            dib.u8(0x80);
        test::Bytes body;
        body.u16(9).u16(1).u32(static_cast<uint32_t>(dib.v.size())).append(dib.v);
        test::AddToSheet(book, 0, {0x00E9, body.v});
    }
    TMemoryStream stream(test::CompoundFile({{u"Workbook", book.Build()}}));
    TXlsFile file;
    file.OpenFromStream(stream);
    std::vector<uint8_t> png;
    int32_t width = 0, height = 0;
    ASSERT_EQ(file.GetSheetBackground(png, width, height), TXlsImgType::Png);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 1);
}

// A BIFF5 workbook with one sheet holding the records given.
void OpenBiff5(TXlsFile& file, const std::vector<test::TRec>& records)
{
    test::TBiff8Book book;
    book.Globals = {test::Bof(5, 0x0500), {0x0085, test::Bytes().u32(0).u16(0).u8(6).chars("Sheet1").v},
                    test::Eof()};
    book.Sheets.push_back({test::Bof(0x10, 0x0500)});
    book.Sheets[0].insert(book.Sheets[0].end(), records.begin(), records.end());
    book.Sheets[0].push_back(test::Eof());
    TMemoryStream stream(test::CompoundFile({{u"Book", book.Build()}}));
    file.OpenFromStream(stream);
}

// A BIFF5 OBJ: object count, type, id, options, the anchor (left column,
// offset, top row, offset, right column, offset, bottom row, offset), then
// the rest of the common fields.
test::TRec Obj5(unsigned type, unsigned id, unsigned options, std::vector<unsigned> anchor)
{
    test::Bytes b;
    b.u32(1).u16(type).u16(id).u16(options);
    for (unsigned v : anchor)
        b.u16(v);
    for (int i = 0; i < 8; ++i)
        b.u8(0);
    return {0x005D, b.v};
}

test::TRec ImData(unsigned format, unsigned environment, uint32_t count, const std::vector<uint8_t>& bytes)
{
    test::Bytes b;
    b.u16(format).u16(environment).u32(count).append(bytes);
    return {0x007F, b.v};
}

// Pictures of a BIFF5 sheet: a bitmap whose pixels go on in a CONTINUE
// record and a Windows metafile, each after its picture OBJ. An IMDATA
// without its OBJ right before it, after another kind of object, or of a
// format no user can view, is no picture.
TEST(Pictures, Biff5ObjectsWithTheirImageData)
{
    test::Bytes dib;
    dib.u32(12).u16(2).u16(1).u16(1).u16(24).u8(0).u8(0);
    const std::vector<uint8_t> wmf = {1, 0, 9, 0, 0, 3, 0x42, 0x42};
    test::Bytes metafile;
    metafile.u16(8).u16(100).u16(50).u16(0).append(wmf);
    TXlsFile file;
    OpenBiff5(file, {
        Obj5(8, 3, 0x06, {1, 512, 2, 128, 3, 0, 5, 64}),
        ImData(9, 1, 12 + 8, dib.v),
        {0x003C, {0xFF, 0xFF, 0xFF, 0, 0, 0x77}},
        Obj5(8, 4, 0x00, {0, 0, 0, 0, 2, 0, 1, 0}),
        ImData(2, 1, static_cast<uint32_t>(metafile.v.size()), metafile.v),
        Obj5(8, 5, 0x04, {0, 0, 0, 0, 1, 0, 1, 0}),
        test::Number(0, 0, 0, 1),
        ImData(2, 1, 16, metafile.v),
        Obj5(7, 6, 0x04, {0, 0, 0, 0, 1, 0, 1, 0}),
        ImData(2, 1, 16, metafile.v),
        Obj5(8, 7, 0x04, {0, 0, 0, 0, 1, 0, 1, 0}),
        ImData(0x0E, 1, 16, metafile.v),
        ImData(9, 1, 18, dib.v),
    });
    ASSERT_EQ(file.GetImageCount(), 2);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(file.GetImage(1, bytes), TXlsImgType::Png);
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes[1], 'P');
    ASSERT_EQ(file.GetImage(2, bytes), TXlsImgType::Wmf);
    // The drawing's store gives a metafile back with its placeable header.
    ASSERT_EQ(bytes.size(), 22 + wmf.size());
    EXPECT_TRUE(std::equal(wmf.begin(), wmf.end(), bytes.begin() + 22));

    const TImageProperties p = file.GetImageProperties(1);
    EXPECT_EQ(p.ObjType, 8);
    EXPECT_EQ(p.ObjId, 3);
    EXPECT_EQ(p.Anchor.AnchorType, TZvAnchorType::MoveAndResize);
    EXPECT_EQ(p.Anchor.Col1, 1);
    EXPECT_EQ(p.Anchor.Dx1, 512);
    EXPECT_EQ(p.Anchor.Row1, 2);
    EXPECT_EQ(p.Anchor.Dy1, 128);
    EXPECT_EQ(p.Anchor.Col2, 3);
    EXPECT_EQ(p.Anchor.Row2, 5);
    EXPECT_EQ(p.Anchor.Dy2, 64);
    EXPECT_EQ(file.GetImageProperties(2).Anchor.AnchorType, TZvAnchorType::DontMoveAndDontResize);
    EXPECT_EQ(CoreCode([&] { file.GetImage(3, bytes); }), static_cast<int>(ZvErr::ParameterOutOfRange));
}

// A change to the pictures of a BIFF5 sheet first makes them pictures of
// the sheet's drawing, in their order: a picture added comes after them,
// and one deleted takes its records along.
TEST(Pictures, Biff5PicturesChangedInMemory)
{
    test::Bytes dib;
    dib.u32(12).u16(2).u16(1).u16(1).u16(24).u8(0).u8(0);
    const std::vector<uint8_t> wmf = {1, 0, 9, 0, 0, 3, 0x42, 0x42};
    test::Bytes metafile;
    metafile.u16(8).u16(100).u16(50).u16(0).append(wmf);
    const std::vector<test::TRec> records = {
        Obj5(8, 3, 0x06, {1, 512, 2, 128, 3, 0, 5, 64}),
        ImData(9, 1, 12 + 8, dib.v),
        {0x003C, {0xFF, 0xFF, 0xFF, 0, 0, 0x77}},
        Obj5(8, 4, 0x00, {0, 0, 0, 0, 2, 0, 1, 0}),
        ImData(2, 1, static_cast<uint32_t>(metafile.v.size()), metafile.v),
    };
    TXlsFile file;
    OpenBiff5(file, records);
    std::vector<uint8_t> png, bytes;
    file.GetImage(1, png);
    TImageProperties added;
    added.Anchor = TClientAnchor::Create(TZvAnchorType::MoveAndResize, 9, 0, 1, 0, 10, 0, 2, 0);
    file.AddImage(wmf, TXlsImgType::Wmf, added);
    ASSERT_EQ(file.GetImageCount(), 3);
    EXPECT_EQ(file.GetImage(1, bytes), TXlsImgType::Png);
    EXPECT_EQ(bytes, png);
    EXPECT_EQ(file.GetImageProperties(1).Anchor.Row2, 5);
    EXPECT_EQ(file.GetImage(2, bytes), TXlsImgType::Wmf);
    EXPECT_EQ(file.GetImageProperties(2).Anchor.AnchorType, TZvAnchorType::DontMoveAndDontResize);
    EXPECT_EQ(file.GetImageProperties(3).Anchor.Row1, 8);
    EXPECT_EQ(file.GetObjectCount(), 3);

    TXlsFile other;
    OpenBiff5(other, records);
    other.DeleteImage(1);
    ASSERT_EQ(other.GetImageCount(), 1);
    EXPECT_EQ(other.GetImage(1, bytes), TXlsImgType::Wmf);
    // The store gives a metafile back with its placeable header.
    ASSERT_EQ(bytes.size(), 22 + wmf.size());
    EXPECT_TRUE(std::equal(wmf.begin(), wmf.end(), bytes.begin() + 22));
}

// The pictures of a BIFF5 sheet are objects of its drawing from the first
// question on: object indexes, names and anchors answer for them.
TEST(Pictures, Biff5PicturesAreObjectsOfTheDrawing)
{
    const std::vector<uint8_t> wmf = {1, 0, 9, 0, 0, 3, 0x42, 0x42};
    test::Bytes metafile;
    metafile.u16(8).u16(100).u16(50).u16(0).append(wmf);
    TXlsFile file;
    OpenBiff5(file, {
        Obj5(8, 3, 0x06, {1, 512, 2, 128, 3, 0, 5, 64}),
        ImData(2, 1, static_cast<uint32_t>(metafile.v.size()), metafile.v),
        Obj5(8, 4, 0x00, {0, 0, 7, 0, 2, 0, 9, 0}),
        ImData(2, 1, static_cast<uint32_t>(metafile.v.size()), metafile.v),
    });
    ASSERT_EQ(file.GetObjectCount(), 2);
    ASSERT_EQ(file.GetImageCount(), 2);
    for (int32_t image = 1; image <= 2; ++image) {
        SCOPED_TRACE(image);
        EXPECT_EQ(file.ObjectIndexOfImage(image), image);
        EXPECT_EQ(file.ImageIndexOfObject(image), image);
        EXPECT_EQ(file.GetObjectName(image), file.GetImageName(image));
        const TClientAnchor object = file.GetObjectAnchor(image);
        const TClientAnchor picture = file.GetImageProperties(image).Anchor;
        EXPECT_EQ(object.Row1, picture.Row1 + 1);
        EXPECT_EQ(object.Col2, picture.Col2 + 1);
        EXPECT_EQ(file.GetImageProperties(image).ObjId, image + 2);
    }
    EXPECT_EQ(file.GetObjectAnchor(2).Row1, 8);
}

// Damaged BIFF5 pictures: an OBJ too short for its anchor, a count far
// beyond the bytes there, a Mac picture, a bitmap that does not decode, a
// metafile without bytes and an anchor outside the sheet. Only a Windows
// metafile or a bitmap that decodes, with bytes, becomes a picture; the
// records of the others are dropped.
TEST(Pictures, DamagedBiff5Pictures)
{
    const std::vector<uint8_t> pict = {0, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0x11};
    const std::vector<uint8_t> wmf = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    TXlsFile file;
    OpenBiff5(file, {
        {0x005D, test::Bytes().u32(1).u16(8).u16(1).u16(0).v},
        ImData(2, 1, 4, {1, 2, 3, 4}),
        Obj5(8, 2, 0x04, {0, 0, 0, 0, 1, 0, 1, 0}),
        ImData(2, 2, 0xFFFFFFFFu, pict),
        Obj5(8, 3, 0x04, {0, 0, 0, 0, 1, 0, 1, 0}),
        ImData(9, 1, 4, {0xFF, 0xFF, 0xFF, 0xFF}),
        Obj5(8, 4, 0x04, {0, 0, 0, 0, 1, 0, 1, 0}),
        ImData(2, 1, 0, {}),
        Obj5(8, 5, 0x04, {0xFFFF, 0, 0, 0, 0xFFFF, 0, 1, 0}),
        ImData(2, 1, static_cast<uint32_t>(wmf.size()), wmf),
    });
    ASSERT_EQ(file.GetImageCount(), 1);
    std::vector<uint8_t> bytes;
    EXPECT_EQ(file.GetImage(1, bytes), TXlsImgType::Wmf);
    EXPECT_EQ(bytes, std::vector<uint8_t>(wmf.begin() + 8, wmf.end()));
    EXPECT_NE(CoreCode([&] { file.GetImageProperties(1); }), -1);
}

// Pictures the drawing cannot place (anchored past the last column) stay
// with their BIFF5 records, after those it placed; deleted one by one in
// any order, with other records between them, each index goes on naming
// the picture a plain list would.
TEST(Pictures, Biff5PicturesKeptAsRecordsDeletedInAnyOrder)
{
    std::vector<test::TRec> records;
    // Payloads, in image order: the placed pictures first.
    std::vector<std::vector<uint8_t>> placed, kept;
    for (unsigned i = 0; i < 40; ++i) {
        test::Bytes metafile;
        metafile.u16(8).u16(100).u16(50).u16(0).u8(1).u8(0).u8(9).u8(0).u32(i);
        const std::vector<uint8_t> payload(metafile.v.begin() + 8, metafile.v.end());
        const bool pastLastColumn = i % 5 != 0;
        const unsigned col = pastLastColumn ? 0xFFF0 : 1;
        records.push_back(Obj5(8, i + 1, 0x04, {col, 0, i, 0, col + 1, 0, i + 1, 0}));
        records.push_back(ImData(2, 1, static_cast<uint32_t>(metafile.v.size()), metafile.v));
        if (i % 3 == 0)
            records.push_back(test::Number(i, 0, 0, 1));
        (pastLastColumn ? kept : placed).push_back(payload);
    }
    TXlsFile file;
    OpenBiff5(file, records);
    std::vector<std::vector<uint8_t>> expected = placed;
    expected.insert(expected.end(), kept.begin(), kept.end());
    std::mt19937 random(5);
    std::vector<uint8_t> bytes;
    while (!expected.empty()) {
        ASSERT_EQ(file.GetImageCount(), static_cast<int32_t>(expected.size()));
        for (size_t k = 0; k < expected.size(); ++k) {
            SCOPED_TRACE(k);
            ASSERT_EQ(file.GetImage(static_cast<int32_t>(k) + 1, bytes), TXlsImgType::Wmf);
            // A placed picture comes back from the store with a placeable header.
            const size_t header = k < placed.size() ? 22 : 0;
            ASSERT_EQ(bytes.size(), header + expected[k].size());
            EXPECT_TRUE(std::equal(expected[k].begin(), expected[k].end(), bytes.begin() + header));
        }
        const auto at = static_cast<size_t>(random() % expected.size());
        file.DeleteImage(static_cast<int32_t>(at) + 1);
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
        if (at < placed.size())
            placed.erase(placed.begin() + static_cast<std::ptrdiff_t>(at));
    }
    EXPECT_EQ(file.GetImageCount(), 0);
}

} // namespace
} // namespace zv
