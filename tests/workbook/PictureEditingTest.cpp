// Pictures of the active sheet changed in memory through the workbook
// object: added to sheets with and without a drawing, deleted, anchored,
// read back by index and by object path, the index checks, linked pictures
// and the sheet background.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "workbook/EditTestSupport.h"
#include "TestData.h"
#include "WorkbookFixtures.h"
#include "core/ZuraVezException.h"
#include "drawing/officeart/OptRecord.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/DrawingImages.h"
#include "drawing/sheetdrawing/ObjRecord.h"
#include "drawingmodel/shapes/Blip.h"
#include "drawingmodel/shapes/ObjectProperties.h"
#include "drawingmodel/shapes/ShapeFillLine.h"
#include "drawingmodel/shapes/ShapeProperties.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "openxml/PackageFixture.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsFormControls.h"

namespace zv {
namespace {

using zv::test::Png;

struct TCoreError {
    int Code = -1;
    std::u16string Message;
};

TCoreError CoreError(const std::function<void()>& call)
{
    try {
        call();
    } catch (const EZuraVezCoreException& e) {
        return {static_cast<int>(e.ErrorCode()), e.Message()};
    }
    return {};
}

// A JPEG whose EXIF block gives the orientation (1 as stored, 2-8 turned
// or mirrored).
TBytes Jpeg(unsigned orientation)
{
    test::Bytes b;
    b.u8(0xFF).u8(0xD8).u8(0xFF).u8(0xE1).u8(0).u8(34).chars("Exif").u8(0).u8(0);
    b.chars("II").u16(42).u32(8).u16(1).u16(274).u16(3).u32(1).u16(orientation).u16(0).u32(0);
    b.u8(0xFF).u8(0xD9);
    return b.v;
}

TImageProperties PictureAt(int32_t row1, int32_t col1, int32_t row2, int32_t col2)
{
    TImageProperties p;
    p.Anchor = TClientAnchor::Create(TZvAnchorType::MoveAndResize, row1, 0, col1, 0, row2, 0, col2, 0);
    return p;
}

void OpenEmptyBook(TXlsFile& file)
{
    TMemoryStream stream(test::CompoundFile({{u"Workbook", test::SimpleBook({"Sheet1", "Sheet2"}).Build()}}));
    file.OpenFromStream(stream);
}

void OpenCorpusPictures(TXlsFile& file)
{
    file.Open(Utf8ToUtf16(zvtest::TestData("biff8/poi__SimpleWithImages-mac.xls")));
}

std::vector<uint8_t> ImageBytes(const TXlsFile& file, int32_t index)
{
    std::vector<uint8_t> bytes;
    TXlsImgType type = TXlsImgType::Unknown;
    file.GetImageData(index, u"", type, bytes);
    return bytes;
}

TEST(PictureEditing, IndexChecksNameTheImageIndex)
{
    TXlsFile file;
    OpenCorpusPictures(file);
    const int32_t count = file.GetImageCount();
    std::vector<uint8_t> bytes;
    TXlsImgType type = TXlsImgType::Unknown;
    const std::vector<std::pair<const char*, std::function<void(int32_t)>>> operations = {
        {"GetImageData", [&](int32_t i) { file.GetImageData(i, u"", type, bytes); }},
        {"GetImageAnchor", [&](int32_t i) { file.GetImageAnchor(i); }},
        {"DeleteImage", [&](int32_t i) { file.DeleteImage(i); }},
        {"ClearImageData", [&](int32_t i) { file.ClearImageData(i); }},
        {"SetImageData", [&](int32_t i) { file.SetImageData(i, Png(), TXlsImgType::Png); }},
        {"SetImageProperties", [&](int32_t i) { file.SetImageProperties(i, nullptr); }},
        {"ObjectIndexOfImage", [&](int32_t i) { file.ObjectIndexOfImage(i); }},
    };
    for (const auto& operation : operations)
        for (int32_t index : {0, count + 1}) {
            const TCoreError e = CoreError([&] { operation.second(index); });
            EXPECT_EQ(e.Code, static_cast<int>(ZvErr::ParameterOutOfRange)) << operation.first << " " << index;
            EXPECT_NE(e.Message.find(u"ImageIndex"), std::u16string::npos) << operation.first;
        }
    EXPECT_EQ(file.GetImageCount(), count);

    TXlsFile empty;
    OpenEmptyBook(empty);
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { empty.GetImageData(1, u"", type, bytes); }, [&] { empty.GetImageAnchor(1); },
             [&] { empty.DeleteImage(1); }, [&] { empty.ClearImageData(1); }}) {
        EXPECT_EQ(CoreError(call).Code, static_cast<int>(ZvErr::ParameterEmptyList));
    }
    // Without an open file.
    TXlsFile closed;
    EXPECT_EQ(CoreError([&] { closed.AddImage(Png(), TXlsImgType::Png, PictureAt(1, 1, 2, 2)); }).Code,
              static_cast<int>(ZvErr::NoOpenFile));
    EXPECT_EQ(CoreError([&] { closed.GetBackgroundImage(type, bytes); }).Code, static_cast<int>(ZvErr::NoOpenFile));
}

// The first picture of a sheet makes its drawing; each picture is an
// object with a shape id of the drawing's cluster, found again by it.
TEST(PictureEditing, AddToASheetWithoutDrawing)
{
    TXlsFile file;
    OpenEmptyBook(file);
    file.SetActiveSheetIndex(2);
    file.AddImage(Png(), TXlsImgType::Png, PictureAt(2, 3, 6, 5));
    file.AddImage(Jpeg(1), TXlsImgType::Jpeg, PictureAt(10, 1, 12, 2));
    ASSERT_EQ(file.GetImageCount(), 2);
    ASSERT_EQ(file.GetObjectCount(), 2);
    std::vector<uint8_t> bytes;
    TXlsImgType type = TXlsImgType::Unknown;
    file.GetImageData(1, u"", type, bytes);
    EXPECT_EQ(type, TXlsImgType::Png);
    EXPECT_EQ(bytes, Png());
    file.GetImageData(2, u"", type, bytes);
    EXPECT_EQ(type, TXlsImgType::Jpeg);
    EXPECT_EQ(bytes, Jpeg(1));

    const TClientAnchor a = file.GetImageAnchor(1).Anchor;
    EXPECT_EQ(std::vector<int32_t>({a.Row1, a.Col1, a.Row2, a.Col2}), std::vector<int32_t>({2, 3, 6, 5}));
    EXPECT_EQ(file.GetImageProperties(1).ObjType, 8);
    EXPECT_EQ(file.GetObjectAnchor(2).Row1, 10);
    for (int32_t i = 1; i <= 2; ++i) {
        EXPECT_EQ(file.ObjectIndexOfImage(i), i);
        EXPECT_EQ(file.ImageIndexOfObject(i), i);
        const int64_t id = file.GetObjectShapeId(i);
        EXPECT_GT(id, 1024) << "the patriarch holds the cluster's first id";
        EXPECT_LT(id, 2048);
        EXPECT_EQ(file.FindObjectByShapeId(id), i);
    }
    EXPECT_NE(file.GetImageProperties(1).ObjId, file.GetImageProperties(2).ObjId);
    // The other sheet stays without pictures; a drawing there takes a new
    // cluster.
    file.SetActiveSheetIndex(1);
    EXPECT_EQ(file.GetImageCount(), 0);
    file.AddImage(Png(), TXlsImgType::Png, PictureAt(1, 1, 2, 2));
    EXPECT_GE(file.GetObjectShapeId(1), 2048);
    // Equal pictures share one blip store entry.
    EXPECT_EQ(file.Drawings().Group(file.Workbook()).GetBStore()->GetCount(), 2);
}

TEST(PictureEditing, AddToASheetWithADrawing)
{
    TXlsFile file;
    OpenCorpusPictures(file);
    const int32_t pictures = file.GetImageCount();
    const int32_t objects = file.GetObjectCount();
    std::vector<int64_t> ids;
    for (int32_t i = 1; i <= objects; ++i)
        ids.push_back(file.GetObjectShapeId(i));
    const std::vector<uint8_t> first = ImageBytes(file, 1);

    file.AddImage(Png(), TXlsImgType::Png, PictureAt(20, 2, 24, 4));
    ASSERT_EQ(file.GetImageCount(), pictures + 1);
    ASSERT_EQ(file.GetObjectCount(), objects + 1);
    EXPECT_EQ(ImageBytes(file, pictures + 1), Png());
    EXPECT_EQ(ImageBytes(file, 1), first);
    EXPECT_EQ(file.ObjectIndexOfImage(pictures + 1), objects + 1);
    const int64_t id = file.GetObjectShapeId(objects + 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 0);
    EXPECT_EQ(file.FindObjectByShapeId(id), objects + 1);
    EXPECT_EQ(file.GetImageAnchor(pictures + 1).Anchor.Row2, 24);
}

// An Open XML sheet's pictures are built into the same drawing records.
TEST(PictureEditing, AddToAnOpenXmlSheet)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData("xlsx/phpss__double_attr_drawing.xlsx")));
    const int32_t n = file.GetImageCount();
    ASSERT_GE(n, 4);
    const std::vector<uint8_t> last = ImageBytes(file, n);
    file.AddImage(Jpeg(1), TXlsImgType::Jpeg, PictureAt(10, 1, 12, 2));
    ASSERT_EQ(file.GetImageCount(), n + 1);
    EXPECT_EQ(ImageBytes(file, n + 1), Jpeg(1));
    EXPECT_EQ(ImageBytes(file, n), last);
    file.DeleteImage(n);
    EXPECT_EQ(ImageBytes(file, n), Jpeg(1));
    EXPECT_EQ(file.FindObjectByShapeId(file.GetObjectShapeId(file.GetObjectCount())), file.GetObjectCount());
}

TEST(PictureEditing, DeleteMovesTheNextPictureUp)
{
    TXlsFile file;
    OpenCorpusPictures(file);
    const int32_t count = file.GetImageCount();
    const int32_t objects = file.GetObjectCount();
    const std::vector<uint8_t> second = ImageBytes(file, 2);
    const TClientAnchor anchor = file.GetImageAnchor(2).Anchor;
    file.DeleteImage(1);
    ASSERT_EQ(file.GetImageCount(), count - 1);
    EXPECT_EQ(file.GetObjectCount(), objects - 1);
    EXPECT_EQ(ImageBytes(file, 1), second);
    EXPECT_EQ(file.GetImageAnchor(1).Anchor.Row1, anchor.Row1);
    while (file.GetImageCount() > 0)
        file.DeleteImage(file.GetImageCount());
    EXPECT_EQ(CoreError([&] { file.DeleteImage(1); }).Code, static_cast<int>(ZvErr::ParameterEmptyList));

    // A picture added and deleted again leaves no object behind.
    TXlsFile added;
    OpenEmptyBook(added);
    added.AddImage(Png(), TXlsImgType::Png, PictureAt(1, 1, 2, 2));
    added.DeleteImage(1);
    EXPECT_EQ(added.GetImageCount(), 0);
    EXPECT_EQ(added.GetObjectCount(), 0);
}

int32_t StoredPictureCount(TXlsFile& file)
{
    const TEscherBStoreRecord* store = file.Drawings().Group(file.Workbook()).GetBStore();
    return store ? store->GetCount() : 0;
}

// A picture's blip store entry goes with the last picture that shows it, on
// any sheet; the pictures naming later entries still show their own bytes.
TEST(PictureEditing, TheLastPictureOfAnEntryReleasesIt)
{
    TXlsFile file;
    OpenEmptyBook(file);
    file.AddImage(Png(), TXlsImgType::Png, PictureAt(1, 1, 2, 2));
    file.AddImage(Jpeg(1), TXlsImgType::Jpeg, PictureAt(3, 1, 4, 2));
    file.AddImage(Jpeg(2), TXlsImgType::Jpeg, PictureAt(5, 1, 6, 2));
    file.SetActiveSheetIndex(2);
    file.AddImage(Png(), TXlsImgType::Png, PictureAt(1, 1, 2, 2));
    file.AddImage(Jpeg(2), TXlsImgType::Jpeg, PictureAt(3, 1, 4, 2));
    file.SetActiveSheetIndex(1);
    ASSERT_EQ(StoredPictureCount(file), 3);

    file.DeleteImage(1);  // the PNG stays for Sheet2
    EXPECT_EQ(StoredPictureCount(file), 3);
    file.DeleteImage(1);  // the first JPEG goes: the second moves down
    EXPECT_EQ(StoredPictureCount(file), 2);
    EXPECT_EQ(ImageBytes(file, 1), Jpeg(2));
    // New bytes release the old ones too.
    file.SetActiveSheetIndex(2);
    file.SetImageData(1, Jpeg(3), TXlsImgType::Jpeg);
    EXPECT_EQ(StoredPictureCount(file), 2);
    EXPECT_EQ(ImageBytes(file, 1), Jpeg(3));
    EXPECT_EQ(ImageBytes(file, 2), Jpeg(2));
    file.SetActiveSheetIndex(1);
    EXPECT_EQ(ImageBytes(file, 1), Jpeg(2));
    file.DeleteImage(1);
    EXPECT_EQ(StoredPictureCount(file), 2);

    // A corpus file: deleting every picture empties its store.
    TXlsFile corpus;
    OpenCorpusPictures(corpus);
    ASSERT_GT(StoredPictureCount(corpus), 0);
    while (corpus.GetImageCount() > 0) {
        const std::vector<uint8_t> last = ImageBytes(corpus, corpus.GetImageCount());
        corpus.DeleteImage(1);
        if (corpus.GetImageCount() > 0) {
            EXPECT_EQ(ImageBytes(corpus, corpus.GetImageCount()), last);
        }
    }
    EXPECT_EQ(StoredPictureCount(corpus), 0);
}

// Pictures deleted one after another with questions between: every answer
// is that of a book holding only what is left. The store keeps one entry per
// picture still shown on any sheet, and a shape filled with a picture keeps
// its fill through the renumbering.
TEST(PictureEditing, ManyDeletesAnswerAsTheBookLeft)
{
    const auto png = [](uint32_t n) {
        TBytes b = Png();
        for (size_t i = 0; i < 4; ++i)
            b[b.size() - 1 - i] = static_cast<uint8_t>(n >> (8 * i));
        return b;
    };
    const auto stored = [](const TXlsFile& f, int32_t index) {
        std::vector<uint8_t> bytes;
        f.GetImage(index, bytes);
        return bytes;
    };
    TXlsFile file;
    OpenEmptyBook(file);
    file.SetActiveSheetIndex(2);
    file.AddImage(png(0), TXlsImgType::Png, PictureAt(1, 1, 2, 2));
    file.AddImage(png(5), TXlsImgType::Png, PictureAt(3, 1, 4, 2));
    const std::vector<std::vector<uint8_t>> other = {stored(file, 1), stored(file, 2)};
    file.SetActiveSheetIndex(1);
    TObjectProperties filled;
    filled.Anchor = PictureAt(1, 4, 3, 6).Anchor;
    filled.Fill = NewShapeFill(true, std::make_shared<TBlipFill>(
                                         0, true, NewBlip(TBlipCompression::None, png(3), u"", u"image/png"),
                                         Nullable<TDrawingRelativeRect>(), TBlipFillStretch{}));
    const int32_t shape = AddAutoShape(file, filled, 1);
    std::vector<std::vector<uint8_t>> shown = {stored(file, 1)};
    for (uint32_t i = 0; i < 40; ++i) {
        file.AddImage(png(i % 13), TXlsImgType::Png, PictureAt(4 + 2 * static_cast<int32_t>(i), 1, 5 + 2 * static_cast<int32_t>(i), 2));
        shown.push_back(stored(file, file.GetImageCount()));
    }
    const auto distinct = [&] {
        std::vector<std::vector<uint8_t>> all = shown;
        all.insert(all.end(), other.begin(), other.end());
        std::sort(all.begin(), all.end());
        return static_cast<int32_t>(std::unique(all.begin(), all.end()) - all.begin());
    };
    for (int32_t step = 0; shown.size() > 1; ++step) {
        const auto index = static_cast<int32_t>(2 + (step * 7) % (shown.size() - 1));
        file.DeleteImage(index);
        shown.erase(shown.begin() + index - 1);
        ASSERT_EQ(file.GetImageCount(), static_cast<int32_t>(shown.size()));
        const auto probe = static_cast<int32_t>(1 + (step * 5) % shown.size());
        ASSERT_EQ(stored(file, probe), shown[static_cast<size_t>(probe - 1)]) << "step " << step;
        if (step % 4 == 1) {
            EXPECT_EQ(StoredPictureCount(file), distinct()) << "step " << step;
            const std::optional<TShapeFillImage> fill = file.GetShapeFillImage(*file.GetObjectShapeProperties(shape));
            ASSERT_TRUE(fill.has_value());
            EXPECT_EQ(fill->Bytes, png(3));
        }
        if (step % 6 == 2) {
            EXPECT_EQ(ImageBytes(file, probe), shown[static_cast<size_t>(probe - 1)]);
        }
    }
    for (int32_t i = 1; i <= file.GetImageCount(); ++i)
        EXPECT_EQ(stored(file, i), shown[static_cast<size_t>(i - 1)]);
    EXPECT_EQ(StoredPictureCount(file), distinct());

    // Pictures deleted on both sheets in turn, then bytes equal to an entry
    // that went stored again: a new entry, at the end of the store.
    for (uint32_t i = 0; i < 6; ++i) {
        file.AddImage(png(20 + i), TXlsImgType::Png, PictureAt(90 + 2 * static_cast<int32_t>(i), 1, 91 + 2 * static_cast<int32_t>(i), 2));
        shown.push_back(stored(file, file.GetImageCount()));
    }
    const std::vector<uint8_t> gone = shown[2];
    file.DeleteImage(3);
    shown.erase(shown.begin() + 2);
    file.SetActiveSheetIndex(2);
    file.DeleteImage(1);  // the entry of png(0) goes with it
    file.SetActiveSheetIndex(1);
    file.DeleteImage(2);
    shown.erase(shown.begin() + 1);
    EXPECT_EQ(stored(file, 2), shown[1]);
    file.SetImageData(2, png(21), TXlsImgType::Png);
    shown[1] = stored(file, 2);
    file.AddImage(png(21), TXlsImgType::Png, PictureAt(120, 1, 121, 2));
    shown.push_back(stored(file, file.GetImageCount()));
    EXPECT_EQ(shown.back(), gone);
    ASSERT_EQ(file.GetImageCount(), static_cast<int32_t>(shown.size()));
    for (int32_t i = 1; i <= file.GetImageCount(); ++i)
        EXPECT_EQ(stored(file, i), shown[static_cast<size_t>(i - 1)]);
    std::vector<std::vector<uint8_t>> all = shown;
    all.push_back(other[1]);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(StoredPictureCount(file), static_cast<int32_t>(std::unique(all.begin(), all.end()) - all.begin()));
    // The picture stored last names the store's last entry.
    const TEscherBStoreRecord* store = file.Drawings().Group(file.Workbook()).GetBStore();
    ASSERT_NE(store, nullptr);
    std::vector<uint8_t> last;
    StoredPicture(file.Drawings().Group(file.Workbook()), store->GetCount(), last);
    EXPECT_EQ(last, gone);
    file.SetActiveSheetIndex(2);
    ASSERT_EQ(file.GetImageCount(), 1);
    EXPECT_EQ(stored(file, 1), other[1]);
}

// Pictures added, deleted one by one from anywhere (the first, the last,
// runs at one place, through their object) and read between in every way
// answer as a plain list of what was added.
TEST(PictureEditing, DeletionsInAnyMixAnswerAsAPlainList)
{
    struct TShown {
        uint32_t Seed;
        std::u16string Name;
        int32_t Row;  // the anchor's first row as read back when added
    };
    const auto png = [](uint32_t n) {
        TBytes b = Png();
        for (size_t i = 0; i < 4; ++i)
            b[b.size() - 1 - i] = static_cast<uint8_t>(n >> (8 * i));
        return b;
    };
    TXlsFile file;
    OpenEmptyBook(file);
    std::vector<TShown> shown;
    uint32_t next = 0;
    const auto add = [&] {
        const auto row = static_cast<int32_t>(1 + 2 * next);
        TImageProperties p = PictureAt(row, 1, row + 1, 2);
        p.ShapeName = u"Pic" + Utf8ToUtf16(std::to_string(next));
        file.AddImage(png(next), TXlsImgType::Png, p);
        shown.push_back({next, p.ShapeName, file.GetImageProperties(file.GetImageCount()).Anchor.Row1});
        ++next;
    };
    // The object reads list the objects, which takes the deleted pictures
    // out of the list: they come after the reads by index.
    const auto check = [&](size_t i, int32_t step, bool objects) {
        const auto index = static_cast<int32_t>(i + 1);
        std::vector<uint8_t> bytes;
        file.GetImage(index, bytes);
        ASSERT_EQ(bytes, png(shown[i].Seed)) << "step " << step << " picture " << index;
        EXPECT_EQ(file.GetImageName(index), shown[i].Name) << "step " << step;
        EXPECT_EQ(file.GetImageProperties(index).Anchor.Row1, shown[i].Row) << "step " << step;
        if (!objects)
            return;
        const int32_t object = file.ObjectIndexOfImage(index);
        ASSERT_GE(object, 1) << "step " << step;
        EXPECT_EQ(file.GetObjectName(object), shown[i].Name) << "step " << step;
        EXPECT_EQ(file.ImageIndexOfObject(object), index) << "step " << step;
    };
    for (int i = 0; i < 60; ++i)
        add();
    std::mt19937 random(11);
    const auto below = [&](size_t n) { return static_cast<size_t>(random() % n); };
    for (int32_t step = 0; step < 500; ++step) {
        const size_t kind = below(10);
        if (kind < 2 || shown.empty()) {
            add();
        } else if (kind < 7) {
            // The first, the last, anywhere, or a run at one place.
            const size_t where = below(4);
            size_t at = where == 0 ? 0 : where == 1 ? shown.size() - 1 : below(shown.size());
            const size_t run = where == 3 ? 1 + below(5) : 1;
            for (size_t k = 0; k < run && at < shown.size(); ++k) {
                file.DeleteImage(static_cast<int32_t>(at + 1));
                shown.erase(shown.begin() + static_cast<std::ptrdiff_t>(at));
            }
        } else if (kind == 7) {
            const size_t at = below(shown.size());
            DeleteObject(file, file.ObjectIndexOfImage(static_cast<int32_t>(at + 1)));
            shown.erase(shown.begin() + static_cast<std::ptrdiff_t>(at));
        } else {
            for (int k = 0; k < 3 && !shown.empty(); ++k)
                check(below(shown.size()), step, k == 2);
        }
        ASSERT_EQ(file.GetImageCount(), static_cast<int32_t>(shown.size())) << "step " << step;
        if (!shown.empty()) {
            check(shown.size() - 1, step, false);
            check(below(shown.size()), step, false);
        }
        if (step % 50 == 49)
            for (size_t i = 0; i < shown.size(); ++i)
                check(i, step, i % 2 == 1);
        if (HasFailure())
            return;
    }
}

// A sheet deleted or cleared gives its drawing's clusters back; when no sheet
// draws any more the drawing group is emptied, and the next picture builds
// it again.
TEST(PictureEditing, TheGroupEmptiesWithTheLastDrawingSheet)
{
    TXlsFile file;
    OpenEmptyBook(file);
    file.AddImage(Png(), TXlsImgType::Png, PictureAt(1, 1, 2, 2));
    file.SetActiveSheetIndex(2);
    file.AddImage(Jpeg(1), TXlsImgType::Jpeg, PictureAt(1, 1, 2, 2));
    const TDrawingGroup& group = file.Drawings().Group(file.Workbook());
    ASSERT_NE(group.GetDgg(), nullptr);
    EXPECT_EQ(group.GetDgg()->SavedDrawings(), 2u);

    // One sheet left that draws: the group stays whole for it.
    file.ClearSheet();
    EXPECT_EQ(group.GetDgg()->SavedDrawings(), 1u);
    file.SetActiveSheetIndex(1);
    EXPECT_EQ(ImageBytes(file, 1), Png());

    file.DeleteSheets(1);
    EXPECT_EQ(group.Root(), nullptr);
    EXPECT_EQ(StoredPictureCount(file), 0);
    file.AddImage(Jpeg(2), TXlsImgType::Jpeg, PictureAt(1, 1, 2, 2));
    EXPECT_EQ(ImageBytes(file, 1), Jpeg(2));
    EXPECT_EQ(StoredPictureCount(file), 1);
    EXPECT_EQ(group.GetDgg()->SavedDrawings(), 1u);

    // A loaded sheet's drawing not read yet keeps the group.
    TXlsFile corpus;
    OpenCorpusPictures(corpus);
    const int32_t stored = StoredPictureCount(corpus);
    ASSERT_GT(stored, 0);
    corpus.InsertAndCopySheets(0, 1, 1);
    corpus.SetActiveSheetIndex(1);
    corpus.DeleteSheets(1);
    EXPECT_EQ(StoredPictureCount(corpus), stored);
    ASSERT_GT(corpus.GetImageCount(), 0);
    EXPECT_FALSE(ImageBytes(corpus, 1).empty());
}

// Pictures taken away as objects, with the cells under them or by cells
// moved over them release their entries as a picture deleted does.
TEST(PictureEditing, ObjectAndRangeDeletionsReleaseTheirEntries)
{
    TXlsFile file;
    OpenEmptyBook(file);
    file.AddImage(Png(), TXlsImgType::Png, PictureAt(1, 1, 2, 2));
    file.AddImage(Jpeg(1), TXlsImgType::Jpeg, PictureAt(5, 1, 6, 2));
    file.AddImage(Jpeg(2), TXlsImgType::Jpeg, PictureAt(10, 1, 11, 2));
    file.AddImage(Jpeg(3), TXlsImgType::Jpeg, PictureAt(20, 1, 21, 2));
    ASSERT_EQ(StoredPictureCount(file), 4);

    DeleteObject(file, 1);
    EXPECT_EQ(StoredPictureCount(file), 3);
    EXPECT_EQ(ImageBytes(file, 1), Jpeg(1));

    DeleteRangeInDrawing(file, TXlsCellRange::Create(4, 1, 7, 3), 4, 0);
    EXPECT_EQ(StoredPictureCount(file), 2);
    EXPECT_EQ(ImageBytes(file, 1), Jpeg(2));

    // Rows 6-7 moved onto row 16: the picture there goes.
    MoveRangeInDrawing(file, TXlsCellRange::Create(6, 1, 7, 3), 16, 1);
    EXPECT_EQ(StoredPictureCount(file), 1);
    ASSERT_EQ(file.GetImageCount(), 1);
    EXPECT_EQ(ImageBytes(file, 1), Jpeg(2));
}

// New bytes for a picture: shared with an equal picture in the store, read
// back at the same index; no bytes and a cleared picture give the white
// 1 x 1 bitmap, still counted.
TEST(PictureEditing, ReplaceAndClearThePictureBytes)
{
    TXlsFile file;
    OpenCorpusPictures(file);
    const int32_t count = file.GetImageCount();
    const std::vector<uint8_t> third = ImageBytes(file, 3);
    file.SetImageData(1, Png(), TXlsImgType::Png);
    EXPECT_EQ(ImageBytes(file, 1), Png());
    EXPECT_EQ(ImageBytes(file, 3), third);
    // By path: the object's picture.
    const std::u16string path = u"\\" + Utf8ToUtf16(std::to_string(file.ObjectIndexOfImage(2)));
    file.SetImageData(0, Jpeg(1), TXlsImgType::Jpeg, true, path);
    EXPECT_EQ(ImageBytes(file, 2), Jpeg(1));
    file.ClearImageData(3);
    std::vector<uint8_t> bytes;
    TXlsImgType type = TXlsImgType::Unknown;
    file.GetImageData(3, u"", type, bytes);
    EXPECT_EQ(type, TXlsImgType::Bmp);
    ASSERT_GE(bytes.size(), 14u + 40u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(file.GetImageCount(), count);
    file.SetImageData(4, {}, TXlsImgType::Png);
    file.GetImageData(4, u"", type, bytes);
    EXPECT_EQ(type, TXlsImgType::Bmp);
}

// Names, crop, transparency and colour settings go into the shape's
// property table and come back as the picture's properties; the anchor
// moves the picture.
TEST(PictureEditing, PropertiesGivenAndReadBack)
{
    TXlsFile file;
    OpenEmptyBook(file);
    TImageProperties given = PictureAt(2, 2, 5, 4);
    given.ShapeName = u"Logo";
    given.FileName = u"logo.png";
    given.AltText = u"The logo";
    given.CropArea = {100, 200, 300, 400};
    given.TransparentColor = 0x00FF00;
    given.Contrast = 70000;
    given.Brightness = 5;
    given.Grayscale = true;
    file.AddImage(Png(), TXlsImgType::Png, given);
    TImageProperties p = file.GetImageAnchor(1);
    EXPECT_EQ(p.ShapeName, u"Logo");
    EXPECT_EQ(p.FileName, u"logo.png");
    EXPECT_EQ(p.AltText, u"The logo");
    EXPECT_EQ(p.CropArea, given.CropArea);
    EXPECT_EQ(p.TransparentColor, 0x00FF00);
    EXPECT_EQ(p.Contrast, 70000);
    EXPECT_EQ(p.Brightness, 5);
    EXPECT_TRUE(p.Grayscale);
    EXPECT_FALSE(p.BiLevel);
    EXPECT_EQ(file.GetImageName(1), u"Logo");
    EXPECT_EQ(file.GetObjectPathByName(u"Logo"), u"@Logo");
    std::vector<uint8_t> bytes;
    TXlsImgType type = TXlsImgType::Unknown;
    file.GetImageData(0, u"@Logo", type, bytes, true);
    EXPECT_EQ(bytes, Png());

    TImageProperties changed = p;
    changed.ShapeName = u"Mark";
    changed.AltText = changed.FileName;  // no text of its own
    changed.CropArea = {};
    changed.TransparentColor = -1;
    changed.Anchor = PictureAt(8, 1, 9, 2).Anchor;
    file.SetImageProperties(1, &changed);
    file.SetImageProperties(1, nullptr);
    p = file.GetImageAnchor(1);
    EXPECT_EQ(p.ShapeName, u"Mark");
    EXPECT_EQ(p.AltText, u"logo.png");
    EXPECT_EQ(p.CropArea, TCropArea());
    EXPECT_EQ(p.TransparentColor, -1);
    EXPECT_EQ(p.Anchor.Row1, 8);
    EXPECT_EQ(file.GetObjectAnchor(1).Row2, 9);
    EXPECT_EQ(file.GetObjectPathByName(u"Logo"), u"");
}

// EXIF orientations 2-8 turn or mirror the picture's shape.
TEST(PictureEditing, JpegOrientationFlipsTheShape)
{
    struct TCase {
        unsigned Orientation;
        bool FlipH;
        bool FlipV;
        double Rotation;
    };
    const TCase cases[] = {{1, false, false, 0},  {2, true, false, 0}, {3, false, false, 180}, {4, false, true, 0},
                           {5, false, true, 270}, {6, false, false, 90}, {7, false, true, 90}, {8, false, false, 270}};
    TXlsFile file;
    OpenEmptyBook(file);
    for (const TCase& c : cases) {
        file.AddImage(Jpeg(c.Orientation), TXlsImgType::Jpeg, PictureAt(1, 1, 3, 3));
        const TObjectPropertiesNode node = GetObjectProperties(file, file.GetObjectCount());
        EXPECT_EQ(node.FlipH, c.FlipH) << c.Orientation;
        EXPECT_EQ(node.FlipV, c.FlipV) << c.Orientation;
        const TDrawingPicture& picture = file.Drawings().Pictures(file.Workbook(), file.ActiveSheet()).back();
        EXPECT_EQ(OptRecordOf(picture.Shape)->GetRotation(), c.Rotation) << c.Orientation;
    }
}

// A new picture takes what its properties say beyond the picture: the
// object's flags, title and macro, and the shape's own options, turn and
// mirroring; a JPEG's EXIF mirroring goes on top of the mirroring given.
TEST(PictureEditing, AddedPicturesTakeTheirObjectAndShapeProperties)
{
    TXlsFile file;
    OpenEmptyBook(file);
    TImageProperties given = PictureAt(2, 2, 5, 4);
    given.Locked = false;
    given.Print = false;
    given.Published = true;
    given.Disabled = true;
    given.DefaultSize = true;
    given.Title = u"Sales";
    given.Macro = u"Macro1";
    given.ShapeProperties = NewShapeProperties();
    given.ShapeProperties->SetFlipH(true);
    given.ShapeProperties->SetFlipV(true);
    given.ShapeProperties->GetShapeOptions()->SetFixed(4, 0, 30.0);      // rotation
    given.ShapeProperties->GetShapeOptions()->SetInt64(0x01C0, 0, 0x123456);  // lineColor
    file.AddImage(Jpeg(2), TXlsImgType::Jpeg, given);  // EXIF 2: mirrored across

    const TImageProperties read = file.GetImageAnchor(1);
    EXPECT_FALSE(read.Locked);
    EXPECT_FALSE(read.Print);
    EXPECT_TRUE(read.Published);
    EXPECT_TRUE(read.Disabled);
    EXPECT_TRUE(read.DefaultSize);
    EXPECT_EQ(read.Title, u"Sales");
    EXPECT_EQ(GetSheetControl(file, 1).Macro, u"Macro1");
    const TObjectPropertiesNode node = GetObjectProperties(file, 1);
    EXPECT_FALSE(node.FlipH);
    EXPECT_TRUE(node.FlipV);
    const IShapeProperties shape = file.GetObjectShapeProperties(1);
    EXPECT_DOUBLE_EQ(shape->GetShapeOptions()->GetFixed(4, 0), 30.0);
    EXPECT_EQ(shape->GetShapeOptions()->GetInt(0x01C0, 0), 0x123456);

    // Set again, the same settings change as they were given.
    TImageProperties changed = read;
    changed.Locked = true;
    changed.Print = true;
    changed.Disabled = false;
    changed.Title = u"Costs";
    file.SetImageProperties(1, &changed);
    const TImageProperties reread = file.GetImageAnchor(1);
    EXPECT_TRUE(reread.Locked);
    EXPECT_TRUE(reread.Print);
    EXPECT_FALSE(reread.Disabled);
    EXPECT_TRUE(reread.Published);
    EXPECT_EQ(reread.Title, u"Costs");

    // Without properties of its own a picture stays locked and printed.
    file.AddImage(Png(), TXlsImgType::Png, PictureAt(1, 1, 2, 2));
    EXPECT_TRUE(file.GetImageAnchor(2).Locked);
    EXPECT_TRUE(file.GetImageAnchor(2).Print);
    EXPECT_EQ(GetSheetControl(file, 2).Macro, u"");

    // The properties read from one picture give another its settings, not
    // the first one's picture.
    file.AddImage(Png(), TXlsImgType::Png, file.GetImageAnchor(1));
    ASSERT_EQ(file.GetObjectCount(), 3);
    ASSERT_EQ(file.GetImageCount(), 3);
    std::vector<uint8_t> bytes;
    TXlsImgType type = TXlsImgType::Unknown;
    file.GetImageData(3, u"", type, bytes);
    EXPECT_EQ(type, TXlsImgType::Png);
    EXPECT_EQ(file.GetImageAnchor(3).Title, u"Costs");
}

TEST(PictureEditing, AddRefusesWhatIsNoPicture)
{
    TXlsFile file;
    OpenEmptyBook(file);
    const TBytes text = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(CoreError([&] { file.AddImage(text, TXlsImgType::Unknown, PictureAt(1, 1, 2, 2)); }).Code, 47);
    const TCoreError noAnchor = CoreError([&] { file.AddImage(Png(), TXlsImgType::Png, TImageProperties()); });
    EXPECT_EQ(noAnchor.Code, static_cast<int>(ZvErr::NullParameter));
    EXPECT_NE(noAnchor.Message.find(u"anchor"), std::u16string::npos);
    EXPECT_EQ(file.GetImageCount(), 0);
    // No bytes: a white 1 x 1 bitmap; a kind not given is told from them.
    file.AddImage({}, TXlsImgType::Png, PictureAt(1, 1, 2, 2));
    file.AddImage(Png(), TXlsImgType::Unknown, PictureAt(1, 1, 2, 2));
    std::vector<uint8_t> bytes;
    TXlsImgType type = TXlsImgType::Unknown;
    file.GetImageData(1, u"", type, bytes);
    EXPECT_EQ(type, TXlsImgType::Bmp);
    file.GetImageData(2, u"", type, bytes);
    EXPECT_EQ(type, TXlsImgType::Png);
}

TEST(PictureEditing, ByObjectPath)
{
    TXlsFile file;
    OpenEmptyBook(file);
    file.AddImage(Png(), TXlsImgType::Png, PictureAt(1, 1, 2, 2));
    file.AddImage(Jpeg(1), TXlsImgType::Jpeg, PictureAt(4, 1, 6, 2));
    std::vector<uint8_t> bytes;
    TXlsImgType type = TXlsImgType::Unknown;
    // The path carries the index; the index argument is not checked then.
    file.GetImageData(0, u"\\2", type, bytes, true);
    EXPECT_EQ(type, TXlsImgType::Jpeg);
    file.GetImageData(1, u"", type, bytes, true);
    EXPECT_EQ(type, TXlsImgType::Png);
    file.GetImageData(0, u"|" + Utf8ToUtf16(std::to_string(file.GetObjectShapeId(2))), type, bytes, true);
    EXPECT_EQ(type, TXlsImgType::Jpeg);
    EXPECT_EQ(CoreError([&] { file.GetImageData(3, u"", type, bytes, true); }).Code,
              static_cast<int>(ZvErr::ParameterOutOfRange));
    try {
        file.GetImageData(0, u"\\7", type, bytes, true);
        ADD_FAILURE() << "no error";
    } catch (const EZuraVezXlsAdapterException& e) {
        EXPECT_EQ(e.ErrorCode(), XlsErr::ObjectPathNotFound);
    }

    TClientAnchor moved = TClientAnchor::Create(TZvAnchorType::MoveAndResize, 30, 0, 7, 0, 33, 0, 9, 0);
    file.SetObjectAnchor(0, u"\\2", moved);
    const TClientAnchor a = file.GetImageAnchor(2).Anchor;
    EXPECT_EQ(std::vector<int32_t>({a.Row1, a.Col1, a.Row2, a.Col2}), std::vector<int32_t>({30, 7, 33, 9}));
    file.SetObjectAnchor(1, u"", moved);
    EXPECT_EQ(file.GetObjectAnchor(1).Row2, 33);
    EXPECT_EQ(CoreError([&] { file.SetObjectAnchor(3, u"", moved); }).Code,
              static_cast<int>(ZvErr::ParameterOutOfRange));
}

// A picture linked to cells (OBJ picture formula with one reference) is
// drawn from them when they lie apart from it, which needs the render
// engine; overlapping, or with a range outside the sheet, it gives its
// stored bytes.
TEST(PictureEditing, PicturesLinkedToCells)
{
    struct TCase {
        unsigned Row1, Col1, Row2, Col2;  // 0-based, as the tokens hold them
        bool Area;
        bool NeedsRendering;
    };
    const TCase cases[] = {
        {0, 0, 0, 0, false, false},      // A1 under the picture at A1:C3
        {1, 1, 5, 5, true, false},       // B2:F6 overlaps
        {9, 0, 12, 2, true, true},       // A10:C13 below
        {0, 7, 2, 8, true, true},        // H1:I3 to the right
        {3, 3, 3, 3, false, true},       // D4
        {5, 5, 2, 2, true, false},       // reversed: no valid range
    };
    for (const TCase& c : cases) {
        TXlsFile file;
        OpenEmptyBook(file);
        file.AddImage(Png(), TXlsImgType::Png, PictureAt(1, 1, 3, 3));
        TEscherDrawingTree& tree = file.Drawings().EditTree(file.Workbook(), file.ActiveSheet());
        TEscherClientDataRecord* data = nullptr;
        ForEachEscherRecord(*tree.Root(), [&](const TEscherRecord& r, int) {
            if (const auto* d = dynamic_cast<const TEscherClientDataRecord*>(&r))
                data = const_cast<TEscherClientDataRecord*>(d);
        });
        ASSERT_NE(data, nullptr);
        TObjRecord* obj = static_cast<TRawClientData*>(data->ClientData.get())->EditObj();
        TObjSubrecord formula;
        formula.Ft = TObjRecord::FtPictureFormula;
        formula.Kind = TObjSubrecordKind::PictureFormula;
        test::Bytes tokens;
        if (c.Area)
            tokens.u8(0x25).u16(c.Row1).u16(c.Row2).u16(c.Col1 | 0xC000).u16(c.Col2 | 0xC000);
        else
            tokens.u8(0x44).u16(c.Row1).u16(c.Col1 | 0xC000);
        formula.Formula.Tokens = tokens.v;
        ASSERT_TRUE(obj->Add(formula));

        std::vector<uint8_t> bytes;
        TXlsImgType type = TXlsImgType::Unknown;
        bool rendered = false;
        try {
            file.GetImageData(1, u"", type, bytes);
        } catch (const EZuraVezException&) {
            ADD_FAILURE() << "coded error";
        } catch (const Exception& e) {
            rendered = std::u16string(e.Message()).find(u"render engine") != std::u16string::npos;
        }
        EXPECT_EQ(rendered, c.NeedsRendering) << c.Row1 << "," << c.Col1;
        if (!c.NeedsRendering) {
            EXPECT_EQ(bytes, Png());
        }
    }
}

TEST(PictureEditing, BackgroundImage)
{
    TXlsFile file;
    OpenEmptyBook(file);
    std::vector<uint8_t> bytes = {1, 2, 3};
    TXlsImgType type = TXlsImgType::Png;
    file.GetBackgroundImage(type, bytes);
    EXPECT_EQ(type, TXlsImgType::Unknown);
    EXPECT_TRUE(bytes.empty());

    file.SetBackgroundImage(Png());
    file.GetBackgroundImage(type, bytes);
    EXPECT_EQ(type, TXlsImgType::Png);
    EXPECT_EQ(bytes, Png());
    int32_t width = 0, height = 0;
    EXPECT_EQ(file.GetSheetBackground(bytes, width, height), TXlsImgType::Png);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);

    // A BMP file comes back as a PNG, as a stored bitmap does.
    test::Bytes bmp;
    bmp.chars("BM").u32(14 + 12 + 8).u32(0).u32(26);
    bmp.u32(12).u16(2).u16(1).u16(1).u16(24).u8(0).u8(0).u8(0xFF).u8(0xFF).u8(0xFF).u8(0xFF).u8(0).u8(0);
    file.SetBackgroundImage(bmp.v);
    file.GetBackgroundImage(type, bytes);
    EXPECT_EQ(type, TXlsImgType::Png);
    EXPECT_EQ(file.GetSheetBackground(bytes, width, height), TXlsImgType::Png);
    EXPECT_EQ(width, 2);

    file.SetBackgroundImage({});
    file.GetBackgroundImage(type, bytes);
    EXPECT_EQ(type, TXlsImgType::Unknown);
    EXPECT_TRUE(bytes.empty());
    // Only the active sheet had one.
    file.SetBackgroundImage(Jpeg(1));
    file.SetActiveSheetIndex(2);
    file.GetBackgroundImage(type, bytes);
    EXPECT_EQ(type, TXlsImgType::Unknown);
    file.SetActiveSheetIndex(1);
    file.GetBackgroundImage(type, bytes);
    EXPECT_EQ(type, TXlsImgType::Jpeg);
}

// Properties set picture by picture keep the object and picture lists
// (no picture comes or goes), and each answer between the edits is that of
// a copy whose lists are read again: names (a new one, one in another
// letter case, none), anchors, and the ways between objects and pictures.
TEST(PictureEditing, PropertiesSetOneByOneAnswerAsAFreshRead)
{
    TXlsFile kept;
    TXlsFile fresh;
    for (TXlsFile* xls : {&kept, &fresh}) {
        OpenEmptyBook(*xls);
        for (int32_t i = 0; i < 6; ++i) {
            TImageProperties p = PictureAt(1 + 3 * i, 1, 2 + 3 * i, 2);
            p.ShapeName = u"Pic" + Utf8ToUtf16(std::to_string(i));
            xls->AddImage(Png(), TXlsImgType::Png, p);
            if (i % 2 == 1) {
                TObjectProperties shape;
                shape.Anchor = TClientAnchor::Create(TZvAnchorType::MoveAndResize, 40, 0, 1, 0, 41, 0, 2, 0);
                AddAutoShape(*xls, shape, 1);
            }
        }
    }
    const auto answers = [](TXlsFile& xls) {
        std::vector<std::string> out;
        for (int32_t i = 1; i <= xls.GetImageCount(); ++i) {
            const TImageProperties p = xls.GetImageAnchor(i);
            const int32_t object = xls.ObjectIndexOfImage(i);
            out.push_back(Utf16ToUtf8(xls.GetImageName(i)) + "|" + std::to_string(p.Anchor.Row1) + "|" +
                          std::to_string(object) + "|" + std::to_string(xls.ImageIndexOfObject(object)) + "|" +
                          Utf16ToUtf8(xls.GetObjectPathByName(u"pic" + Utf8ToUtf16(std::to_string(i - 1)))) + "|" +
                          Utf16ToUtf8(xls.GetObjectPathByName(u"Renamed" + Utf8ToUtf16(std::to_string(i)))) + "|" +
                          std::to_string(xls.FindObjectByShapeId(xls.GetObjectShapeId(object))));
        }
        return out;
    };
    const TSheetObjects* objects = &kept.Drawings().Objects(kept.Workbook(), kept.ActiveSheet());
    for (int32_t i = 1; i <= 6; ++i) {
        for (TXlsFile* xls : {&kept, &fresh}) {
            TImageProperties p = xls->GetImageProperties(i);
            // A new name, the same in capitals, or none.
            p.ShapeName = i % 3 == 0 ? u"Renamed" + Utf8ToUtf16(std::to_string(i))
                          : i % 3 == 1 ? u"PIC" + Utf8ToUtf16(std::to_string(i - 1))
                                       : u"";
            p.Anchor = PictureAt(30 + i, 1, 31 + i, 2).Anchor;
            xls->SetImageProperties(i, &p);
        }
        fresh.Drawings().EditTree(fresh.Workbook(), fresh.ActiveSheet());
        EXPECT_EQ(answers(kept), answers(fresh)) << "after picture " << i;
        EXPECT_EQ(&kept.Drawings().Objects(kept.Workbook(), kept.ActiveSheet()), objects) << "after picture " << i;
    }
    EXPECT_NE(kept.GetObjectPathByName(u"renamed3"), u"");
    EXPECT_EQ(kept.GetObjectPathByName(u"Pic1"), u"");
    EXPECT_EQ(kept.GetImageAnchor(4).Anchor.Row1, 34);
}

// Pictures, shapes and controls added one by one, with states and links,
// questions asked between: the object and picture lists read before take
// each object added instead of being read again, and answer as a reading
// of the drawing after each step.
TEST(PictureEditing, ObjectsAddedOneByOneJoinTheListsRead)
{
    TXlsFile kept;
    TXlsFile fresh;
    for (TXlsFile* xls : {&kept, &fresh}) {
        OpenEmptyBook(*xls);
        for (int32_t i = 0; i < 2; ++i) {
            TImageProperties p = PictureAt(1 + 3 * i, 1, 2 + 3 * i, 2);
            p.ShapeName = u"Pic" + Utf8ToUtf16(std::to_string(i));
            xls->AddImage(Png(), TXlsImgType::Png, p);
        }
    }
    const auto answers = [](TXlsFile& xls) {
        std::string out = std::to_string(GetObjectCount(xls)) + "/" + std::to_string(xls.GetImageCount()) + ":";
        for (int32_t i = 1; i <= GetObjectCount(xls); ++i) {
            const std::u16string name = xls.GetObjectName(i);
            out += Utf16ToUtf8(name) + "|" + std::to_string(xls.ImageIndexOfObject(i)) + "|" +
                   std::to_string(xls.FindObjectByShapeId(xls.GetObjectShapeId(i))) + "|" +
                   Utf16ToUtf8(xls.GetObjectPathByName(name)) + ";";
        }
        for (int32_t i = 1; i <= xls.GetImageCount(); ++i)
            out += Utf16ToUtf8(xls.GetImageName(i)) + "|" + std::to_string(xls.GetImageAnchor(i).Anchor.Row1) + "|" +
                   std::to_string(xls.ObjectIndexOfImage(i)) + ";";
        return out;
    };
    const auto at = [](int32_t row) { return PictureAt(row, 1, row + 1, 2).Anchor; };
    const std::vector<std::pair<const char*, std::function<void(TXlsFile&)>>> steps = {
        {"picture",
         [&](TXlsFile& x) {
             TImageProperties p = PictureAt(10, 1, 11, 2);
             p.ShapeName = u"Late";
             x.AddImage(Png(), TXlsImgType::Png, p);
         }},
        {"shape", [&](TXlsFile& x) { AddAutoShape(x, *NewObjectPropertiesForAnchor(at(13), u"Rect"), 1); }},
        {"check box", [&](TXlsFile& x) { AddCheckbox(x, at(16), u"Tick", 1, TCellAddress::Create(1, 8), u"Box"); }},
        {"list box",
         [&](TXlsFile& x) {
             AddListBox(x, at(19), u"List", TCellAddress::Create(2, 8),
                        TCellAddressRange::Create(TCellAddress::Create(1, 9), TCellAddress::Create(4, 9)), 0, 2);
         }},
        {"another picture", [&](TXlsFile& x) { x.AddImage(Png(), TXlsImgType::Png, PictureAt(22, 1, 23, 2)); }},
        {"a link set", [](TXlsFile& x) { SetObjectLinkedCell(x, 5, TCellAddress::Create(3, 8)); }},
        {"a state set", [](TXlsFile& x) { SetCheckboxState(x, 5, 0); }},
        {"an object moved", [&](TXlsFile& x) { SetObjectAnchor(x, 3, at(30)); }},
        {"a comment", [](TXlsFile& x) { x.SetCommentText(40, 3, u"note"); }},
        {"a last shape", [&](TXlsFile& x) { AddAutoShape(x, *NewObjectPropertiesForAnchor(at(25), u"Last"), 1); }},
        {"the last shape deleted", [](TXlsFile& x) { DeleteObject(x, GetObjectCount(x)); }},
        {"a macro set", [](TXlsFile& x) { SetObjectMacro(x, 3, u"Run"); }},
        {"a macro set on a linked control", [](TXlsFile& x) { SetObjectMacro(x, 5, u"Go"); }},
        {"a picture of cells",
         [&](TXlsFile& x) { AddLinkedPictureControl(x, Png(), TXlsImgType::Png, PictureAt(34, 1, 35, 2), u"$A$1:$B$2"); }},
        {"the cells it shows", [](TXlsFile& x) { SetObjectFormulaText(x, GetObjectCount(x), u"$C$3"); }},
    };
    answers(kept);
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        const uint64_t read = kept.Drawings().ObjectListReadings();
        step(kept);
        step(fresh);
        const std::string now = answers(kept);
        EXPECT_EQ(kept.Drawings().ObjectListReadings(), read);
        fresh.Drawings().EditTree(fresh.Workbook(), fresh.ActiveSheet());
        EXPECT_EQ(now, answers(fresh));
    }
    // Four pictures and the picture of cells.
    EXPECT_EQ(kept.GetImageCount(), 5);
    EXPECT_EQ(GetObjectFormulaText(kept, GetObjectCount(kept)), u"$C$3");
    EXPECT_EQ(GetObjectMacro(kept, 5), u"Go");
    EXPECT_EQ(kept.GetObjectPathByName(u"late"), u"@late");
}

// Shapes deleted one by one from anywhere among pictures, enough for the
// list to close up its gaps, questions asked between: the object list
// follows each deletion of a shape without being read again, and answers
// as a reading of the drawing after it.
TEST(PictureEditing, ObjectsDeletedFromAnywhereLeaveTheListRead)
{
    TXlsFile kept;
    TXlsFile fresh;
    for (TXlsFile* xls : {&kept, &fresh}) {
        OpenEmptyBook(*xls);
        for (int32_t i = 0; i < 60; ++i) {
            if (i % 10 == 4) {
                TImageProperties p = PictureAt(1 + 2 * i, 1, 2 + 2 * i, 2);
                p.ShapeName = u"Pic" + Utf8ToUtf16(std::to_string(i));
                xls->AddImage(Png(), TXlsImgType::Png, p);
            } else {
                TObjectProperties p;
                p.Anchor = PictureAt(1 + 2 * i, 1, 2 + 2 * i, 2).Anchor;
                p.ShapeName = u"S" + Utf8ToUtf16(std::to_string(i));
                AddAutoShape(*xls, p, 1);
            }
        }
    }
    const auto answers = [](TXlsFile& xls) {
        std::string out = std::to_string(GetObjectCount(xls)) + ":";
        for (int32_t i = 1; i <= GetObjectCount(xls); ++i) {
            const std::u16string name = xls.GetObjectName(i);
            out += Utf16ToUtf8(name) + "|" + std::to_string(xls.ImageIndexOfObject(i)) + "|" +
                   std::to_string(xls.FindObjectByShapeId(xls.GetObjectShapeId(i))) + "|" +
                   Utf16ToUtf8(xls.GetObjectPathByName(name)) + "|" +
                   std::to_string(GetObjectProperties(xls, i).Anchor.Row1) + ";";
        }
        for (int32_t i = 1; i <= xls.GetImageCount(); ++i)
            out += std::to_string(xls.ObjectIndexOfImage(i)) + ";";
        return out;
    };
    std::mt19937 random(5);
    answers(kept);
    const uint64_t read = kept.Drawings().ObjectListReadings();
    for (int32_t round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        // The shape at or after a place drawn, or the last shape.
        const int32_t count = GetObjectCount(kept);
        int32_t at = std::uniform_int_distribution<int32_t>(1, count)(random);
        while (at <= count && kept.ImageIndexOfObject(at) > 0)
            ++at;
        while (at > count || kept.ImageIndexOfObject(at) > 0)
            --at;
        for (TXlsFile* xls : {&kept, &fresh})
            DeleteObject(*xls, at);
        const std::string now = answers(kept);
        fresh.Drawings().EditTree(fresh.Workbook(), fresh.ActiveSheet());
        ASSERT_EQ(now, answers(fresh));
    }
    EXPECT_EQ(kept.Drawings().ObjectListReadings(), read);
    EXPECT_EQ(GetObjectCount(kept), 20);
    EXPECT_EQ(kept.GetImageCount(), 6);
}

// Entries leaving the store renumber the pictures after them on every sheet:
// the lists of the other sheets follow the numbers instead of being read
// again, and answer as a fresh reading through image sets, clears and
// deletions.
TEST(PictureEditing, OtherSheetsFollowTheStoreRenumbered)
{
    TXlsFile kept;
    TXlsFile fresh;
    for (TXlsFile* xls : {&kept, &fresh}) {
        OpenEmptyBook(*xls);
        for (int32_t i = 0; i < 12; ++i)
            xls->AddImage(Jpeg(static_cast<uint8_t>(i)), TXlsImgType::Jpeg, PictureAt(1 + 2 * i, 1, 2 + 2 * i, 2));
        xls->SetActiveSheetIndex(2);
        for (int32_t i = 0; i < 8; ++i) {
            TImageProperties p = PictureAt(1 + 2 * i, 1, 2 + 2 * i, 2);
            p.ShapeName = u"Other" + Utf8ToUtf16(std::to_string(i));
            // Some share an entry with the first sheet, some have their own.
            xls->AddImage(Jpeg(static_cast<uint8_t>(i % 2 == 0 ? i : 40 + i)), TXlsImgType::Jpeg, p);
        }
        xls->SetActiveSheetIndex(1);
    }
    const auto otherSheet = [](TXlsFile& xls) {
        xls.SetActiveSheetIndex(2);
        std::string out = std::to_string(xls.GetImageCount()) + ":";
        for (int32_t i = 1; i <= xls.GetImageCount(); ++i) {
            for (uint8_t b : ImageBytes(xls, i))
                out += std::to_string(b) + ",";
            out += Utf16ToUtf8(xls.GetObjectName(xls.ObjectIndexOfImage(i))) + ";";
        }
        xls.SetActiveSheetIndex(1);
        return out;
    };
    std::mt19937 random(11);
    otherSheet(kept);
    for (int32_t round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        const int32_t count = kept.GetImageCount();
        ASSERT_GT(count, 0);
        const int32_t at = std::uniform_int_distribution<int32_t>(1, count)(random);
        const int32_t step = std::uniform_int_distribution<int32_t>(0, 2)(random);
        for (TXlsFile* xls : {&kept, &fresh}) {
            if (step == 0)
                xls->SetImageData(at, Jpeg(static_cast<uint8_t>(100 + round)), TXlsImgType::Jpeg);
            else if (step == 1 && round % 3 == 0)
                xls->ClearImageData(at);
            else
                xls->DeleteImage(at);
        }
        if (kept.GetImageCount() == 0)
            for (TXlsFile* xls : {&kept, &fresh})
                xls->AddImage(Jpeg(static_cast<uint8_t>(200 + round)), TXlsImgType::Jpeg, PictureAt(1, 1, 2, 2));
        const uint64_t read = kept.Drawings().ObjectListReadings();
        const std::string now = otherSheet(kept);
        EXPECT_EQ(kept.Drawings().ObjectListReadings(), read);
        fresh.SetActiveSheetIndex(2);
        fresh.Drawings().EditTree(fresh.Workbook(), fresh.ActiveSheet());
        fresh.SetActiveSheetIndex(1);
        ASSERT_EQ(now, otherSheet(fresh));
        ASSERT_EQ(StoredPictureCount(kept), StoredPictureCount(fresh));
    }
}

// Pictures' bytes replaced or cleared one by one keep the object and picture
// lists (only the replaced picture's number changes), and a picture shape
// still answers as a fresh reading: its bytes, its place among the pictures
// and the objects, and the store's entries.
TEST(PictureEditing, ReplacedBytesKeepTheListsRead)
{
    TXlsFile kept;
    TXlsFile fresh;
    for (TXlsFile* xls : {&kept, &fresh}) {
        OpenEmptyBook(*xls);
        for (int32_t i = 0; i < 6; ++i)
            xls->AddImage(Jpeg(static_cast<uint8_t>(i)), TXlsImgType::Jpeg, PictureAt(1 + 2 * i, 1, 2 + 2 * i, 2));
    }
    const auto answers = [](TXlsFile& xls) {
        std::string out = std::to_string(xls.GetImageCount()) + "/" + std::to_string(GetObjectCount(xls)) + ":";
        for (int32_t i = 1; i <= xls.GetImageCount(); ++i) {
            for (uint8_t b : ImageBytes(xls, i))
                out += std::to_string(b) + ",";
            out += Utf16ToUtf8(xls.GetObjectName(xls.ObjectIndexOfImage(i))) + "@" +
                   std::to_string(xls.GetImageProperties(i).Anchor.Row1) + ";";
        }
        return out + std::to_string(StoredPictureCount(xls));
    };
    answers(kept);
    const uint64_t read = kept.Drawings().ObjectListReadings();
    for (int32_t i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        for (TXlsFile* xls : {&kept, &fresh}) {
            if (i % 2 == 0)
                xls->ClearImageData(i);
            else
                xls->SetImageData(i, Jpeg(static_cast<uint8_t>(i % 3 == 0 ? 1 : 60 + i)), TXlsImgType::Jpeg);
        }
        fresh.Drawings().EditTree(fresh.Workbook(), fresh.ActiveSheet());
        ASSERT_EQ(answers(kept), answers(fresh));
    }
    EXPECT_EQ(kept.Drawings().ObjectListReadings(), read);
}

// Objects moved in drawing order one by one, pictures and a deleted
// object among them, keep the object and picture lists read: they answer
// as a fresh reading (names, object and picture indexes, shape ids, paths).
TEST(PictureEditing, ReordersKeepTheListsRead)
{
    TXlsFile kept;
    TXlsFile fresh;
    for (TXlsFile* xls : {&kept, &fresh}) {
        OpenEmptyBook(*xls);
        for (int32_t i = 0; i < 24; ++i) {
            if (i % 4 == 1) {
                TImageProperties p = PictureAt(1 + 2 * i, 1, 2 + 2 * i, 2);
                p.ShapeName = u"Pic" + Utf8ToUtf16(std::to_string(i));
                xls->AddImage(Jpeg(static_cast<uint8_t>(i)), TXlsImgType::Jpeg, p);
            } else {
                TObjectProperties p;
                p.Anchor = PictureAt(1 + 2 * i, 1, 2 + 2 * i, 2).Anchor;
                p.ShapeName = u"S" + Utf8ToUtf16(std::to_string(i));
                AddAutoShape(*xls, p, 1);
            }
        }
        // A deletion leaves a marked slot in the kept lists.
        DeleteObject(*xls, 4);
    }
    const auto answers = [](TXlsFile& xls) {
        std::string out = std::to_string(GetObjectCount(xls)) + ":";
        for (int32_t i = 1; i <= GetObjectCount(xls); ++i) {
            const std::u16string name = xls.GetObjectName(i);
            out += Utf16ToUtf8(name) + "|" + std::to_string(xls.ImageIndexOfObject(i)) + "|" +
                   std::to_string(xls.FindObjectByShapeId(xls.GetObjectShapeId(i))) + "|" +
                   Utf16ToUtf8(xls.GetObjectPathByName(name)) + ";";
        }
        for (int32_t i = 1; i <= xls.GetImageCount(); ++i) {
            out += std::to_string(xls.ObjectIndexOfImage(i)) + "=";
            for (uint8_t b : ImageBytes(xls, i))
                out += std::to_string(b) + ",";
            out += std::to_string(xls.GetImageProperties(i).Anchor.Row1) + ";";
        }
        return out;
    };
    answers(kept);
    const uint64_t read = kept.Drawings().ObjectListReadings();
    std::mt19937 random(17);
    for (int32_t round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const int32_t at = std::uniform_int_distribution<int32_t>(1, GetObjectCount(kept))(random);
        for (TXlsFile* xls : {&kept, &fresh}) {
            switch (round % 4) {
            case 0: SendObjectToBack(*xls, at); break;
            case 1: BringObjectToFront(*xls, at); break;
            case 2: SendObjectBackward(*xls, at); break;
            default: BringObjectForward(*xls, at); break;
            }
        }
        const std::string now = answers(kept);
        fresh.Drawings().EditTree(fresh.Workbook(), fresh.ActiveSheet());
        ASSERT_EQ(now, answers(fresh));
    }
    EXPECT_EQ(kept.Drawings().ObjectListReadings(), read);
    // An object index outside the objects is refused as before.
    EXPECT_THROW(SendObjectToBack(kept, GetObjectCount(kept) + 1), EZuraVezException);
}

// The blip numbers every drawing holds, in drawing order, with the store's
// entries (their bytes and stored use counts) in store order.
std::string StoreAndReferences(TXlsFile& xls)
{
    std::string out;
    for (int32_t sheet = 1; sheet <= xls.GetSheetCount(); ++sheet) {
        const TEscherDrawingTree& tree = xls.Drawings().Tree(xls.Workbook(), *xls.Workbook().Sheets->GetSheet(sheet - 1));
        out += "|";
        if (tree.Root())
            for (int32_t use : BlipUses(*tree.Root()))
                out += std::to_string(use) + ",";
    }
    const TDrawingGroup& group = xls.Drawings().Group(xls.Workbook());
    const TEscherBStoreRecord* store = group.GetBStore();
    for (int32_t i = 1; store && i <= store->GetCount(); ++i) {
        TBytes bytes;
        StoredPicture(group, i, bytes);
        out += "#" + std::to_string(bytes.size()) + ":" + std::to_string(bytes.empty() ? 0 : bytes[bytes.size() / 2]) +
               "x" + std::to_string(store->GetEntry(i)->GetRefCount());
    }
    return out;
}

// Random picture sets, clears, deletions, additions and reorders across two
// sheets whose pictures share store entries: after each step the lists kept
// through the edits, the numbers the drawings hold and the store answer as
// a fresh reading of the same edits.
TEST(PictureEditing, RandomPictureEditsOnTwoSheetsAnswerAsAFreshReading)
{
    TXlsFile kept;
    TXlsFile fresh;
    for (TXlsFile* xls : {&kept, &fresh}) {
        OpenEmptyBook(*xls);
        for (int32_t sheet = 2; sheet >= 1; --sheet) {
            xls->SetActiveSheetIndex(sheet);
            for (int32_t i = 0; i < 6; ++i)
                xls->AddImage(Jpeg(static_cast<uint8_t>(i + 3 * sheet)), TXlsImgType::Jpeg,
                              PictureAt(1 + 2 * i, 1, 2 + 2 * i, 2));
        }
    }
    const auto sheetAnswers = [](TXlsFile& xls) {
        std::string out = std::to_string(xls.GetImageCount()) + "/" + std::to_string(GetObjectCount(xls)) + ":";
        const TPictureList& pictures = xls.Drawings().Pictures(xls.Workbook(), xls.ActiveSheet());
        for (int32_t i = 1; i <= xls.GetImageCount(); ++i) {
            out += std::to_string(pictures[static_cast<size_t>(i - 1)].BlipIndex) + "=";
            for (uint8_t b : ImageBytes(xls, i))
                out += std::to_string(b) + ",";
            out += Utf16ToUtf8(xls.GetObjectName(xls.ObjectIndexOfImage(i))) + "@" +
                   std::to_string(xls.GetImageProperties(i).Anchor.Row1) + ";";
        }
        return out;
    };
    const auto answers = [&sheetAnswers](TXlsFile& xls) {
        const int32_t active = xls.GetActiveSheetIndex();
        std::string out;
        for (int32_t sheet = 1; sheet <= 2; ++sheet) {
            xls.SetActiveSheetIndex(sheet);
            out += sheetAnswers(xls) + "\n";
        }
        xls.SetActiveSheetIndex(active);
        return out + StoreAndReferences(xls);
    };
    std::mt19937 random(29);
    const auto pick = [&random](int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(random);
    };
    for (int32_t round = 0; round < 80; ++round) {
        SCOPED_TRACE(round);
        const int32_t count = kept.GetImageCount();
        const int32_t objects = GetObjectCount(kept);
        const int32_t step = count == 0 ? 3 : pick(0, 7);
        const int32_t at = count == 0 ? 0 : pick(1, count);
        const int32_t object = objects == 0 ? 0 : pick(1, objects);
        // A few bytes only: pictures come to share entries, on both sheets.
        const auto bytes = Jpeg(static_cast<uint8_t>(pick(0, 9)));
        for (TXlsFile* xls : {&kept, &fresh}) {
            switch (step) {
            case 0:
            case 1:
                xls->SetImageData(at, bytes, TXlsImgType::Jpeg);
                break;
            case 2:
                xls->ClearImageData(at);
                break;
            case 3:
                xls->AddImage(bytes, TXlsImgType::Jpeg, PictureAt(1 + round, 3, 2 + round, 4));
                break;
            case 4:
                xls->DeleteImage(at);
                break;
            case 5:
                if (object > 0)
                    (round % 2 == 0 ? SendObjectToBack : BringObjectToFront)(*xls, object);
                break;
            case 6:
                if (object > 0)
                    (round % 2 == 0 ? SendObjectBackward : BringObjectForward)(*xls, object);
                break;
            default:
                xls->SetActiveSheetIndex(3 - xls->GetActiveSheetIndex());
                break;
            }
        }
        const std::string now = answers(kept);
        for (int32_t sheet = 1; sheet <= 2; ++sheet)
            fresh.Drawings().EditTree(fresh.Workbook(), *fresh.Workbook().Sheets->GetSheet(sheet - 1));
        ASSERT_EQ(now, answers(fresh));
    }
}

// The books the store tests start from, each opened twice: pictures on two
// sheets built in memory that share entries, a loaded BIFF5 sheet of
// pictures, and a loaded .xlsx sheet whose pictures share three images.
void OpenPictureBook(TXlsFile& xls, int kind)
{
    if (kind == 0) {
        OpenEmptyBook(xls);
        for (int32_t sheet = 2; sheet >= 1; --sheet) {
            xls.SetActiveSheetIndex(sheet);
            for (int32_t i = 0; i < 12; ++i)
                xls.AddImage(Jpeg(static_cast<uint8_t>((i + 5 * sheet) % 9)), TXlsImgType::Jpeg,
                             PictureAt(1 + 2 * i, 1, 2 + 2 * i, 2));
        }
        return;
    }
    if (kind == 1) {
        test::TBiff8Book book;
        book.Globals = {test::Bof(5, 0x0500), {0x0085, test::Bytes().u32(0).u16(0).u8(6).chars("Sheet1").v},
                        test::Eof()};
        book.Sheets.push_back({test::Bof(0x10, 0x0500)});
        for (uint32_t i = 0; i < 12; ++i) {
            const auto row = static_cast<unsigned>(3 * i);
            test::Bytes obj;
            obj.u32(1).u16(8).u16(i + 1).u16(0x06);
            for (unsigned v : {1u, 0u, row, 0u, 3u, 0u, row + 2, 0u})
                obj.u16(v);
            obj.zeros(8);
            book.Sheets[0].push_back({0x005D, obj.v});
            // Pictures 0 and 6, 1 and 7, ... show equal bytes.
            test::Bytes wmf;
            wmf.u16(8).u16(100).u16(50).u16(0).u16(1).u16(9).u16(0).u16(3).u32(i % 6).zeros(64);
            test::Bytes imdata;
            imdata.u16(2).u16(1).u32(static_cast<uint32_t>(wmf.v.size())).append(wmf.v);
            book.Sheets[0].push_back({0x007F, imdata.v});
        }
        book.Sheets[0].push_back(test::Eof());
        TMemoryStream stream(test::CompoundFile({{u"Book", book.Build()}}));
        xls.OpenFromStream(stream);
        return;
    }
    std::string anchors;
    for (int32_t i = 0; i < 12; ++i) {
        const auto corner = [](const char* name, int32_t row) {
            return std::string("<xdr:") + name + "><xdr:col>1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" +
                   std::to_string(row) + "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:" + name + ">";
        };
        anchors += "<xdr:twoCellAnchor>" + corner("from", 2 * i) + corner("to", 2 * i + 1) +
                   "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" + std::to_string(i + 2) + "\" name=\"P" +
                   std::to_string(i) + "\"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill><a:blip r:embed=\"rI" +
                   std::to_string(i % 3) + "\"/></xdr:blipFill><xdr:spPr><a:prstGeom prst=\"rect\"><a:avLst/>"
                   "</a:prstGeom></xdr:spPr></xdr:pic><xdr:clientData/></xdr:twoCellAnchor>";
    }
    test::TPackageBuilder b;
    b.Workbook("<sheetData/><drawing r:id=\"rD\"/>");
    b.Rel("/xl/worksheets/sheet1.xml", {"rD", test::RelBase + "drawing", "../drawings/drawing1.xml"});
    b.Part("/xl/drawings/drawing1.xml",
           "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" xmlns:r=\"" +
               test::RelNs + "\">" + anchors + "</xdr:wsDr>",
           "application/vnd.openxmlformats-officedocument.drawing+xml");
    for (int32_t k = 0; k < 3; ++k) {
        const TBytes jpeg = Jpeg(static_cast<unsigned>(20 + k));
        const std::string name = "image" + std::to_string(k) + ".jpeg";
        b.Rel("/xl/drawings/drawing1.xml", {"rI" + std::to_string(k), test::RelBase + "image", "../media/" + name});
        b.Part("/xl/media/" + name, std::string(jpeg.begin(), jpeg.end()), "image/jpeg");
    }
    TMemoryStream stream(b.Build());
    xls.OpenStream(stream, 0);
}

// Random picture sets, clears, deletions and additions, with only questions
// that show no store numbers between them (entries released may wait in
// the store): the answers, and at every fourth step the numbers the
// drawings hold and the store, are those of the same edits read afresh.
TEST(PictureEditing, ReleasedEntriesWaitingInTheStoreAnswerAsAFreshReading)
{
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        TXlsFile kept;
        TXlsFile fresh;
        OpenPictureBook(kept, kind);
        OpenPictureBook(fresh, kind);
        const int32_t sheets = kind == 0 ? 2 : 1;
        const auto questions = [](TXlsFile& xls) {
            std::string out = std::to_string(xls.GetImageCount()) + "/" + std::to_string(GetObjectCount(xls)) + ":";
            for (int32_t i = 1; i <= xls.GetImageCount(); ++i) {
                for (uint8_t b : ImageBytes(xls, i))
                    out += std::to_string(b) + ",";
                out += Utf16ToUtf8(xls.GetObjectName(xls.ObjectIndexOfImage(i))) + "@" +
                       std::to_string(xls.GetImageProperties(i).Anchor.Row1) + ";";
            }
            return out;
        };
        std::mt19937 random(41 + static_cast<unsigned>(kind));
        const auto pick = [&random](int32_t low, int32_t high) {
            return std::uniform_int_distribution<int32_t>(low, high)(random);
        };
        for (int32_t round = 0; round < 60; ++round) {
            SCOPED_TRACE(round);
            const int32_t count = kept.GetImageCount();
            const int32_t step = count == 0 ? 3 : pick(0, 5);
            const int32_t at = count == 0 ? 0 : pick(1, count);
            const int32_t shown = pick(0, 9);
            const auto bytes = Jpeg(static_cast<uint8_t>(shown));
            for (TXlsFile* xls : {&kept, &fresh}) {
                switch (step) {
                case 0:
                case 1: xls->SetImageData(at, bytes, TXlsImgType::Jpeg); break;
                case 2: xls->ClearImageData(at); break;
                case 3: xls->AddImage(bytes, TXlsImgType::Jpeg, PictureAt(40 + round, 3, 41 + round, 4)); break;
                case 4: xls->DeleteImage(at); break;
                default: xls->SetActiveSheetIndex(sheets == 2 ? 3 - xls->GetActiveSheetIndex() : 1); break;
                }
            }
            for (int32_t sheet = 1; sheet <= sheets; ++sheet)
                fresh.Drawings().EditTree(fresh.Workbook(), *fresh.Workbook().Sheets->GetSheet(sheet - 1));
            ASSERT_EQ(questions(kept), questions(fresh));
            if (round % 4 == 3) {
                ASSERT_EQ(StoreAndReferences(kept), StoreAndReferences(fresh));
            }
        }
        ASSERT_EQ(StoreAndReferences(kept), StoreAndReferences(fresh));
    }
}

// Pictures cleared one by one, each entry's last use and the entries after
// it still named, with questions of the objects between: the entries leave
// the store a few at a time, not one walk of every drawing each, and a
// picture equal to one waiting to leave gets an entry of its own.
TEST(PictureEditing, EntriesReleasedOneByOneLeaveTogether)
{
    TXlsFile xls;
    OpenEmptyBook(xls);
    for (int32_t i = 0; i < 40; ++i)
        xls.AddImage(Jpeg(static_cast<unsigned>(20 + i)), TXlsImgType::Jpeg, PictureAt(1 + 2 * i, 1, 2 + 2 * i, 2));
    ASSERT_EQ(StoredPictureCount(xls), 40);
    const uint64_t before = xls.Drawings().BlipSettles();
    for (int32_t i = 1; i <= 20; ++i) {
        xls.ClearImageData(2 * i - 1);
        EXPECT_EQ(GetObjectCount(xls), 40);
        EXPECT_EQ(xls.GetImageProperties(2 * i).Anchor.Row1, 4 * i - 2);
        EXPECT_EQ(ImageBytes(xls, 2 * i), Jpeg(static_cast<unsigned>(19 + 2 * i)));
    }
    EXPECT_LE(xls.Drawings().BlipSettles() - before, 5u);
    // The bytes of a released picture come back on another: stored anew
    // after the entries left, and shown.
    xls.SetImageData(40, Jpeg(22), TXlsImgType::Jpeg);
    EXPECT_EQ(ImageBytes(xls, 40), Jpeg(22));
    EXPECT_EQ(ImageBytes(xls, 3), std::vector<uint8_t>(ImageBytes(xls, 1)));
    // 19 pictures kept their own, one entry for the 20 cleared and one for
    // the picture set; the one it showed before left.
    EXPECT_EQ(StoredPictureCount(xls), 19 + 1 + 1);
    for (int32_t i = 1; i <= 19; ++i)
        EXPECT_EQ(ImageBytes(xls, 2 * i), Jpeg(static_cast<unsigned>(19 + 2 * i)));
    EXPECT_EQ(ImageBytes(xls, 40), Jpeg(22));
}

// Picture objects deleted one by one among shapes, with questions of the
// objects and pictures between: the object and picture lists follow each
// deletion and the entries released wait, not a reading of the lists and a
// walk of every drawing per deletion; a picture set after them gets an
// entry of its own.
TEST(PictureEditing, PictureObjectsDeletedOneByOneKeepTheListsRead)
{
    TXlsFile xls;
    OpenEmptyBook(xls);
    for (int32_t i = 0; i < 40; ++i) {
        xls.AddImage(Jpeg(static_cast<unsigned>(20 + i)), TXlsImgType::Jpeg, PictureAt(1 + 2 * i, 1, 2 + 2 * i, 2));
        TObjectProperties p;
        p.Anchor = PictureAt(1 + 2 * i, 4, 2 + 2 * i, 5).Anchor;
        AddAutoShape(xls, p, 1);
    }
    ASSERT_EQ(GetObjectCount(xls), 80);
    EXPECT_EQ(xls.ObjectIndexOfImage(1), 1);
    const uint64_t read = xls.Drawings().ObjectListReadings();
    const uint64_t settled = xls.Drawings().BlipSettles();
    // Every other picture from the front: objects 1, 3, ... shift down as
    // the ones before leave.
    for (int32_t i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        DeleteObject(xls, 1 + i);
        EXPECT_EQ(GetObjectCount(xls), 79 - i);
        EXPECT_EQ(xls.GetImageCount(), 39 - i);
        // The first picture left follows the shapes kept before it.
        EXPECT_EQ(xls.ObjectIndexOfImage(1), 2 + i);
        EXPECT_EQ(xls.ImageIndexOfObject(2 + i), 1);
        EXPECT_EQ(xls.ImageIndexOfObject(1 + i), 0);
        EXPECT_EQ(xls.ObjectIndexOfImage(39 - i), 78 - i);
        EXPECT_EQ(xls.GetImageProperties(1).Anchor.Row1, 2 * i + 2);
        EXPECT_EQ(ImageBytes(xls, 1), Jpeg(static_cast<unsigned>(21 + i)));
    }
    EXPECT_EQ(xls.Drawings().ObjectListReadings(), read);
    EXPECT_LE(xls.Drawings().BlipSettles() - settled, 5u);
    xls.SetImageData(20, Jpeg(20), TXlsImgType::Jpeg);
    EXPECT_EQ(ImageBytes(xls, 20), Jpeg(20));
    EXPECT_EQ(StoredPictureCount(xls), 20);
}

// Pictures deleted one by one beside many more shapes: every settling of
// the store walks the shapes too, so the entries released wait until they
// are many beside the objects walked, not only beside the store; what the
// objects and pictures answer stays that of the book as left.
TEST(PictureEditing, PicturesDeletedBesideManyShapesSettleSeldom)
{
    TXlsFile xls;
    OpenEmptyBook(xls);
    for (int32_t i = 0; i < 200; ++i) {
        TObjectProperties p;
        p.Anchor = PictureAt(1 + 2 * i, 4, 2 + 2 * i, 5).Anchor;
        AddAutoShape(xls, p, 1);
    }
    for (int32_t i = 0; i < 40; ++i)
        xls.AddImage(Jpeg(static_cast<unsigned>(20 + i)), TXlsImgType::Jpeg, PictureAt(1 + 2 * i, 1, 2 + 2 * i, 2));
    const uint64_t settled = xls.Drawings().BlipSettles();
    for (int32_t i = 0; i < 39; ++i) {
        SCOPED_TRACE(i);
        // The middle picture goes.
        const int32_t left = 40 - i;
        DeleteObject(xls, 200 + left / 2 + 1);
        EXPECT_EQ(GetObjectCount(xls), 239 - i);
        EXPECT_EQ(xls.GetImageCount(), 39 - i);
        EXPECT_EQ(xls.ObjectIndexOfImage(39 - i), 239 - i);
        EXPECT_EQ(ImageBytes(xls, 1), Jpeg(20));
    }
    EXPECT_LE(xls.Drawings().BlipSettles() - settled, 3u);
    EXPECT_EQ(ImageBytes(xls, 1), Jpeg(20));
    EXPECT_EQ(StoredPictureCount(xls), 1);
}

// A book of the store tests with six shapes beside its pictures.
void OpenPictureBookWithShapes(TXlsFile& xls, int kind)
{
    OpenPictureBook(xls, kind);
    for (int32_t i = 0; i < 6; ++i) {
        TObjectProperties p;
        p.Anchor = PictureAt(1 + 3 * i, 6, 2 + 3 * i, 7).Anchor;
        p.ShapeName = u"S" + Utf8ToUtf16(std::to_string(i));
        AddAutoShape(xls, p, 1);
    }
}

// What a caller asks of the objects and pictures of the active sheet.
std::string ObjectAndPictureAnswers(TXlsFile& xls)
{
    std::string out = std::to_string(xls.GetImageCount()) + "/" + std::to_string(GetObjectCount(xls)) + ":";
    for (int32_t i = 1; i <= GetObjectCount(xls); ++i)
        out += Utf16ToUtf8(xls.GetObjectName(i)) + ">" + std::to_string(xls.ImageIndexOfObject(i)) + ";";
    for (int32_t i = 1; i <= xls.GetImageCount(); ++i) {
        for (uint8_t b : ImageBytes(xls, i))
            out += std::to_string(b) + ",";
        out += std::to_string(xls.ObjectIndexOfImage(i)) + "@" +
               std::to_string(xls.GetImageProperties(i).Anchor.Row1) + ";";
    }
    return out;
}

// Random deletions of objects (pictures, shapes, pictures sharing entries),
// with picture sets and additions between, on the books of the store
// tests: the answers of the objects and pictures after every step, and the
// store and the drawings' numbers every fourth, are those of the same edits
// read afresh.
TEST(PictureEditing, ObjectsDeletedOneByOneAnswerAsAFreshReading)
{
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        TXlsFile kept;
        TXlsFile fresh;
        const int32_t sheets = kind == 0 ? 2 : 1;
        for (TXlsFile* xls : {&kept, &fresh})
            OpenPictureBookWithShapes(*xls, kind);
        std::mt19937 random(53 + static_cast<unsigned>(kind));
        const auto pick = [&random](int32_t low, int32_t high) {
            return std::uniform_int_distribution<int32_t>(low, high)(random);
        };
        for (int32_t round = 0; round < 50; ++round) {
            SCOPED_TRACE(round);
            const int32_t objects = GetObjectCount(kept);
            const int32_t count = kept.GetImageCount();
            const int32_t step = objects == 0 ? 3 : pick(0, 5);
            const int32_t object = objects == 0 ? 0 : pick(1, objects);
            const int32_t at = count == 0 ? 0 : pick(1, count);
            const int32_t shown = pick(0, 9);
            const auto bytes = Jpeg(static_cast<uint8_t>(shown));
            for (TXlsFile* xls : {&kept, &fresh}) {
                switch (step) {
                case 0:
                case 1:
                case 2: DeleteObject(*xls, object); break;
                case 3: xls->AddImage(bytes, TXlsImgType::Jpeg, PictureAt(40 + round, 3, 41 + round, 4)); break;
                case 4:
                    if (at > 0)
                        xls->SetImageData(at, bytes, TXlsImgType::Jpeg);
                    break;
                default: xls->SetActiveSheetIndex(sheets == 2 ? 3 - xls->GetActiveSheetIndex() : 1); break;
                }
            }
            for (int32_t sheet = 1; sheet <= sheets; ++sheet)
                fresh.Drawings().EditTree(fresh.Workbook(), *fresh.Workbook().Sheets->GetSheet(sheet - 1));
            ASSERT_EQ(ObjectAndPictureAnswers(kept), ObjectAndPictureAnswers(fresh));
            if (round % 4 == 3) {
                ASSERT_EQ(StoreAndReferences(kept), StoreAndReferences(fresh));
            }
        }
        ASSERT_EQ(StoreAndReferences(kept), StoreAndReferences(fresh));
    }
}

// Picture objects deleted one by one leave gaps in the lists kept; reorders
// between them move positions in those lists: the answers and the store
// stay those of the same edits read afresh.
TEST(PictureEditing, ReordersBetweenPictureDeletionsAnswerAsAFreshReading)
{
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        TXlsFile kept;
        TXlsFile fresh;
        for (TXlsFile* xls : {&kept, &fresh})
            OpenPictureBookWithShapes(*xls, kind);
        std::mt19937 random(71 + static_cast<unsigned>(kind));
        const auto pick = [&random](int32_t low, int32_t high) {
            return std::uniform_int_distribution<int32_t>(low, high)(random);
        };
        for (int32_t round = 0; round < 40; ++round) {
            SCOPED_TRACE(round);
            const int32_t objects = GetObjectCount(kept);
            const int32_t step = objects < 2 ? 5 : pick(0, 5);
            const int32_t object = objects == 0 ? 0 : pick(1, objects);
            const int32_t shown = pick(0, 9);
            for (TXlsFile* xls : {&kept, &fresh}) {
                switch (step) {
                case 0:
                case 1: DeleteObject(*xls, object); break;
                case 2: SendObjectToBack(*xls, object); break;
                case 3: BringObjectToFront(*xls, object); break;
                case 4: (round % 2 == 0 ? SendObjectBackward : BringObjectForward)(*xls, object); break;
                default:
                    xls->AddImage(Jpeg(static_cast<uint8_t>(shown)), TXlsImgType::Jpeg,
                                  PictureAt(40 + round, 3, 41 + round, 4));
                    break;
                }
            }
            fresh.Drawings().EditTree(fresh.Workbook(), fresh.ActiveSheet());
            ASSERT_EQ(ObjectAndPictureAnswers(kept), ObjectAndPictureAnswers(fresh));
            if (round % 4 == 3) {
                ASSERT_EQ(StoreAndReferences(kept), StoreAndReferences(fresh));
            }
        }
    }
}

} // namespace
} // namespace zv
