// Pictures of the active sheet through the workbook object: bytes, kinds
// and properties of a corpus workbook (kinds and anchors are checked
// against Apache POI by the workbook dump's tests), and the index checks.
#include <gtest/gtest.h>

#include <functional>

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

} // namespace
} // namespace zv
