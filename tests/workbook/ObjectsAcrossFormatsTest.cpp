// Object operations on every format and sheet kind that holds a drawing:
// pictures, shapes, comments and controls added at the first and the last
// cell the format allows, then carried through range edits, with the
// picture list, the object list and the comment list agreeing after each
// step.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "workbook/EditTestSupport.h"
#include "TestData.h"
#include "WorkbookFixtures.h"
#include "core/RichString.h"
#include "drawingmodel/shapes/CommentProperties.h"
#include "drawingmodel/shapes/ObjectProperties.h"
#include "openxml/PackageFixture.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsFormControls.h"

namespace zv {
namespace {

using zv::test::At;

using TCorners = std::vector<int32_t>;

TCorners CornersOf(const TClientAnchor& a) { return {a.Row1, a.Col1, a.Row2, a.Col2}; }

const std::vector<uint8_t> kPngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// A workbook and the stream it was read from, which it may keep reading.
struct TBook {
    TMemoryStream Stream;
    TXlsFile File;
};

std::unique_ptr<TBook> FromBytes(std::vector<uint8_t> bytes)
{
    auto book = std::make_unique<TBook>();
    book->Stream = TMemoryStream(std::move(bytes));
    book->File.OpenStream(book->Stream, 0);
    return book;
}

std::unique_ptr<TBook> FromCorpus(const char* file, int32_t kind)
{
    auto book = std::make_unique<TBook>();
    book->File.Open(Utf8ToUtf16(zvtest::TestData(file)));
    int32_t sheet = 1;
    while (sheet < book->File.GetSheetCount() && book->File.GetSheetKind(sheet) != kind)
        ++sheet;
    EXPECT_EQ(book->File.GetSheetKind(sheet), kind);
    book->File.SetActiveSheetIndex(sheet);
    return book;
}

// A picture OBJ (a metafile) at B3:D6 and its IMDATA, as BIFF3 to BIFF5
// write them.
std::vector<test::TRec> PictureRecords()
{
    const std::vector<uint8_t> wmf = {1, 0, 9, 0, 0, 3, 0x42, 0x42};
    test::Bytes metafile;
    metafile.u16(8).u16(100).u16(50).u16(0).append(wmf);
    test::Bytes obj;
    obj.u32(1).u16(8).u16(1).u16(0x06);
    for (unsigned v : {1u, 0u, 2u, 0u, 3u, 0u, 5u, 0u})
        obj.u16(v);
    for (int i = 0; i < 8; ++i)
        obj.u8(0);
    test::Bytes imdata;
    imdata.u16(2).u16(1).u32(static_cast<uint32_t>(metafile.v.size())).append(metafile.v);
    return {{0x005D, obj.v}, {0x007F, imdata.v}};
}

std::vector<uint8_t> Biff5WithPicture()
{
    const std::vector<test::TRec> picture = PictureRecords();
    test::TBiff8Book book;
    book.Globals = {test::Bof(5, 0x0500), {0x0085, test::Bytes().u32(0).u16(0).u8(6).chars("Sheet1").v},
                    test::Eof()};
    book.Sheets.push_back({test::Bof(0x10, 0x0500), picture[0], picture[1], test::Eof()});
    return test::CompoundFile({{u"Book", book.Build()}});
}

struct TFormat {
    const char* Name;
    std::function<std::unique_ptr<TBook>()> Open;
    int32_t MaxRow, MaxCol;
    bool HasCells;  // range edits, comments and cell links apply
    int32_t Pictures = 0;  // the file's own
};

const int32_t XlsRows = 65536, XlsCols = 256, XlsxRows = 1048576, XlsxCols = 16384;

std::vector<TFormat> Formats()
{
    return {
        {"BIFF8 in memory",
         [] {
             auto book = std::make_unique<TBook>();
             book->File.NewFile(1);
             return book;
         },
         XlsRows, XlsCols, true},
        {"BIFF8 file",
         [] { return FromBytes(test::CompoundFile({{u"Workbook", test::SimpleBook({"Sheet1"}).Build()}})); },
         XlsRows, XlsCols, true},
        {"BIFF5 file with a picture", [] { return FromBytes(Biff5WithPicture()); }, XlsRows, XlsCols, true, 1},
        {"BIFF4 file", [] { return FromCorpus("biff2-4/poi__testEXCEL_4.xls", SheetKindWorksheet); }, XlsRows,
         XlsCols, true},
        {"BIFF4 file with a picture",
         [] {
             const std::vector<test::TRec> picture = PictureRecords();
             return FromBytes(test::Records({test::OldBof(0x0409), picture[0], picture[1], test::Eof()}));
         },
         XlsRows, XlsCols, true, 1},
        {"Open XML file", [] { return FromBytes(test::TPackageBuilder().Workbook("<sheetData/>").Build()); },
         XlsxRows, XlsxCols, true},
        {"Open XML dialog sheet",
         [] { return FromCorpus("xlsx/sheetjs__BlankSheetTypes.xlsm", SheetKindDialog); }, XlsxRows, XlsxCols,
         false},
        {"Open XML chart sheet", [] { return FromCorpus("xlsx/sheetjs__BlankSheetTypes.xlsm", SheetKindChart); },
         XlsxRows, XlsxCols, false},
        {"BIFF8 chart sheet", [] { return FromCorpus("biff8/poi__34775.xls", SheetKindChart); }, XlsRows, XlsCols,
         false},
    };
}

// Every object's rectangle, sorted.
std::vector<TCorners> Drawn(const TXlsFile& xls)
{
    std::vector<TCorners> drawn;
    for (int32_t i = 1; i <= xls.GetObjectCount(); ++i)
        drawn.push_back(CornersOf(xls.GetObjectAnchor(i)));
    std::sort(drawn.begin(), drawn.end());
    return drawn;
}

// The three lists agree: each picture is the object the index maps name,
// at the same place both ways; each comment's box is drawn.
void ExpectListsAgree(TXlsFile& xls)
{
    const std::vector<TCorners> drawn = Drawn(xls);
    for (int32_t i = 1; i <= xls.GetImageCount(); ++i) {
        const int32_t object = xls.ObjectIndexOfImage(i);
        ASSERT_GE(object, 1) << "picture " << i;
        ASSERT_LE(object, xls.GetObjectCount()) << "picture " << i;
        EXPECT_EQ(xls.ImageIndexOfObject(object), i);
        EXPECT_EQ(CornersOf(xls.GetImageAnchor(i).Anchor), CornersOf(xls.GetObjectAnchor(object))) << "picture " << i;
    }
    for (int32_t row = 1; row <= xls.GetCommentRowCount(); ++row)
        for (int32_t i = 1; i <= xls.GetRowCommentCount(row); ++i) {
            const TCorners box = CornersOf(xls.GetCommentPropertiesAt(row, i)->Anchor);
            EXPECT_TRUE(std::binary_search(drawn.begin(), drawn.end(), box)) << "comment box at row " << row;
        }
}

// The comments as (row, column), in row order.
std::vector<std::pair<int32_t, int32_t>> Comments(const TXlsFile& xls)
{
    std::vector<std::pair<int32_t, int32_t>> listed;
    for (int32_t row = 1; row <= xls.GetCommentRowCount(); ++row)
        for (int32_t i = 1; i <= xls.GetRowCommentCount(row); ++i)
            listed.emplace_back(row, xls.GetRowCommentCol(row, i));
    return listed;
}

void AddComment(TXlsFile& xls, int32_t row, int32_t col, const TClientAnchor& box)
{
    ICommentProperties properties = xls.GetStandardCommentProperties(row, col);
    properties->Anchor = box;
    xls.SetComment(row, col, TRichString(u"note"), u"Ann", properties, false);
}

int32_t AddShape(TXlsFile& xls, const TClientAnchor& anchor)
{
    TObjectProperties p;
    p.Anchor = anchor;
    return AddAutoShape(xls, p, 1);
}

void AddPicture(TXlsFile& xls, const TClientAnchor& anchor)
{
    TImageProperties p;
    p.Anchor = anchor;
    xls.AddImage(kPngSignature, TXlsImgType::Png, p);
}

std::vector<TCorners> Sorted(std::vector<TCorners> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// Pictures, shapes and comments at the first and at the last cell: each
// lies where it was put, on every format and sheet kind.
TEST(ObjectsAcrossFormats, ObjectsAtTheFirstAndLastCellsStayWhereTheyArePut)
{
    for (const TFormat& format : Formats()) {
        SCOPED_TRACE(format.Name);
        std::unique_ptr<TBook> book = format.Open();
        TXlsFile& xls = book->File;
        const std::vector<TCorners> before = Drawn(xls);
        const int32_t pictures = xls.GetImageCount();
        EXPECT_EQ(pictures, format.Pictures);
        const int32_t r = format.MaxRow, c = format.MaxCol;
        std::vector<TCorners> expected = before;
        for (const TClientAnchor& a : {At(1, 1, 2, 2), At(r - 1, c - 1, r, c)}) {
            AddPicture(xls, a);
            expected.push_back(CornersOf(a));
        }
        for (const TClientAnchor& a : {At(1, 3, 2, 4), At(r - 2, c - 3, r, c - 2)}) {
            EXPECT_GT(AddShape(xls, a), 0);
            expected.push_back(CornersOf(a));
        }
        if (format.HasCells) {
            AddComment(xls, 1, 1, At(1, 2, 4, 4));
            AddComment(xls, r, c, At(r - 4, c - 3, r, c));
            expected.push_back(CornersOf(At(1, 2, 4, 4)));
            expected.push_back(CornersOf(At(r - 4, c - 3, r, c)));
            EXPECT_EQ(xls.GetCommentProperties(r, c)->Anchor.Row2, r);
        }
        EXPECT_EQ(xls.GetImageCount(), pictures + 2);
        EXPECT_EQ(Drawn(xls), Sorted(expected));
        ExpectListsAgree(xls);

        // An anchor set to the last cell reads back as set.
        const int32_t last = xls.GetObjectCount();
        xls.SetObjectAnchor(last, u"", At(r, c, r, c));
        EXPECT_EQ(CornersOf(xls.GetObjectAnchor(last)), CornersOf(At(r, c, r, c)));

        // Deleting every picture leaves the rest.
        while (xls.GetImageCount() > 0)
            xls.DeleteImage(1);
        EXPECT_EQ(xls.GetObjectCount(),
                  static_cast<int32_t>(before.size()) - pictures + 2 + (format.HasCells ? 2 : 0));
        ExpectListsAgree(xls);
    }
}

// Range edits carry pictures, shapes, controls and comments of a sheet
// with cells alike on every format: a copy of the rows that hold them, a
// row inserted above, a move, and the deletion of the moved rows.
TEST(ObjectsAcrossFormats, RangeEditsCarryEveryKindOfObjectAlike)
{
    for (const TFormat& format : Formats()) {
        if (!format.HasCells)
            continue;
        SCOPED_TRACE(format.Name);
        std::unique_ptr<TBook> book = format.Open();
        TXlsFile& xls = book->File;
        // The file's own objects lie in rows 1 to 10 or nowhere.
        std::vector<TCorners> objects = Drawn(xls);
        AddPicture(xls, At(2, 5, 4, 6));
        AddShape(xls, At(6, 5, 8, 7));
        const int32_t box = AddCheckbox(xls, At(9, 1, 10, 2), u"Box", 1, TCellAddress::CreateAbsolute(9, 3, true, true), u"");
        AddComment(xls, 3, 1, At(2, 2, 5, 4));
        for (const TClientAnchor& a : {At(2, 5, 4, 6), At(6, 5, 8, 7), At(9, 1, 10, 2), At(2, 2, 5, 4)})
            objects.push_back(CornersOf(a));
        const size_t count = objects.size();
        ExpectListsAgree(xls);

        const auto shifted = [](std::vector<TCorners> v, int32_t rows) {
            for (TCorners& c : v) {
                c[0] += rows;
                c[2] += rows;
            }
            return v;
        };
        // Copy rows 1..10 to row 31: every object and comment twice.
        xls.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 10, format.MaxCol), 31, 1, 1, TFlxInsertMode::NoneDown);
        std::vector<TCorners> expected = objects;
        for (const TCorners& c : shifted(objects, 30))
            expected.push_back(c);
        EXPECT_EQ(Drawn(xls), Sorted(expected));
        EXPECT_EQ(Comments(xls), (std::vector<std::pair<int32_t, int32_t>>{{3, 1}, {33, 1}}));
        ExpectListsAgree(xls);

        // A row inserted above all of them.
        xls.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, format.MaxCol), TFlxInsertMode::ShiftRowDown);
        expected = shifted(expected, 1);
        EXPECT_EQ(Drawn(xls), Sorted(expected));
        EXPECT_EQ(Comments(xls), (std::vector<std::pair<int32_t, int32_t>>{{4, 1}, {34, 1}}));
        EXPECT_EQ(GetObjectLinkedCell(xls, box).Row(), 10);
        ExpectListsAgree(xls);

        // The first block moved to row 61, then its rows deleted.
        xls.MoveRange(TXlsCellRange::Create(2, 1, 11, format.MaxCol), 61, 1, TFlxInsertMode::NoneDown);
        std::vector<TCorners> moved;
        for (TCorners c : expected) {
            if (c[0] < 31) {
                c[0] += 59;
                c[2] += 59;
            }
            moved.push_back(c);
        }
        EXPECT_EQ(Drawn(xls), Sorted(moved));
        EXPECT_EQ(Comments(xls), (std::vector<std::pair<int32_t, int32_t>>{{34, 1}, {63, 1}}));
        ExpectListsAgree(xls);

        xls.DeleteRange(TXlsCellRange::Create(61, 1, 70, format.MaxCol), TFlxInsertMode::ShiftRowDown);
        EXPECT_EQ(Drawn(xls), Sorted(shifted(objects, 31)));
        EXPECT_EQ(xls.GetObjectCount(), static_cast<int32_t>(count));
        EXPECT_EQ(Comments(xls), (std::vector<std::pair<int32_t, int32_t>>{{34, 1}}));
        ExpectListsAgree(xls);
    }
}

} // namespace
} // namespace zv
