// Where drawing objects lie: anchors past the rows and columns a binary
// sheet holds, on every road that places an object, and comment boxes that
// stay beside their comments' cells through range edits, the comment list
// and the drawing agreeing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include "workbook/EditTestSupport.h"
#include "DrawingMlNamespaces.h"
#include "TestData.h"
#include "core/RichString.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/DrawingObjects.h"
#include "drawing/sheetdrawing/SheetObjects.h"
#include "drawing/sheetdrawing/TxoRecord.h"
#include "drawingmodel/shapes/CommentProperties.h"
#include "drawingmodel/shapes/ObjectProperties.h"
#include "drawingmodel/text/DrawingRichText.h"
#include "model/Sheet.h"
#include "openxml/PackageFixture.h"
#include "platform/Utf.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

using zv::test::At;

using zvtest::XdrNs;
using zvtest::ANs;

// Only the four cell corners count; offsets inside the cells are left out. A vector gives the
// tests equality, ordering for a set and a readable failure message.
std::vector<int32_t> Corners(const TClientAnchor& a) { return {a.Row1, a.Col1, a.Row2, a.Col2}; }

// A two-cell anchor of a drawing part (0-based cells).
std::string Cells(int32_t row1, int32_t col1, int32_t row2, int32_t col2)
{
    // Each corner is written with zero offsets, so the anchor lies exactly on cell borders.
    const auto corner = [](const char* name, int32_t row, int32_t col) {
        return std::string("<xdr:") + name + "><xdr:col>" + std::to_string(col) + "</xdr:col><xdr:colOff>0" +
               "</xdr:colOff><xdr:row>" + std::to_string(row) + "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:" +
               name + ">";
    };
    return corner("from", row1, col1) + corner("to", row2, col2);
}

// A picture at B100001:D100003 and a rectangle at B70001:D70003.
test::TPackageBuilder FarDrawing()
{
    // The part counts cells from 0 and the workbook from 1: row 100000, column 1 here reads back
    // as row 100001, column 2. The picture comes first in the part, so it is object 1 and the
    // rectangle is object 2.
    test::TPackageBuilder b;
    // The id rD must match the sheet relation added next, as rP in the drawing must match the
    // image relation; these ids are all that ties the parts together.
    b.Workbook("<sheetData/><drawing r:id=\"rD\"/>");
    b.Rel("/xl/worksheets/sheet1.xml", {"rD", test::RelBase + "drawing", "../drawings/drawing1.xml"});
    b.Part("/xl/drawings/drawing1.xml",
           "<xdr:wsDr xmlns:xdr=\"" + XdrNs + "\" xmlns:a=\"" + ANs + "\" xmlns:r=\"" + test::RelNs +
               "\"><xdr:twoCellAnchor>" + Cells(100000, 1, 100002, 3) +
               "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"2\" name=\"Far\"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill>"
               "<a:blip r:embed=\"rP\"/></xdr:blipFill><xdr:spPr><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>"
               "</xdr:spPr></xdr:pic><xdr:clientData/></xdr:twoCellAnchor><xdr:twoCellAnchor>" +
               Cells(70000, 1, 70002, 3) +
               "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"3\" name=\"Box\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr>"
               "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:sp><xdr:clientData/>"
               "</xdr:twoCellAnchor></xdr:wsDr>",
           "application/vnd.openxmlformats-officedocument.drawing+xml");
    b.Rel("/xl/drawings/drawing1.xml", {"rP", test::RelBase + "image", "../media/image1.png"});
    b.Part("/xl/media/image1.png", "PNG", "image/png");
    return b;
}

// The tests using these bytes read back anchors and counts, not the image itself.
const std::vector<uint8_t> Picture = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

TImageProperties PictureAt(const TClientAnchor& anchor)
{
    TImageProperties p;
    p.Anchor = anchor;
    return p;
}

// A rectangle; its object index, -1 when the sheet takes none.
int32_t AddShapeAt(TXlsFile& xls, const TClientAnchor& anchor)
{
    TObjectProperties p;
    p.Anchor = anchor;
    return AddAutoShape(xls, p, 1);
}

// Every road that places an object keeps rows past 65,536 and columns
// past 256 as given: what the object list, the picture list and the
// comment list answer agree with what was placed.
TEST(DrawingAnchors, RowsAndColumnsPastTheBinaryLimitsStayOnEveryRoad)
{
    // The same corners as the picture of FarDrawing, counted from 1, so the package and the
    // interface are held to one expected value.
    const TClientAnchor far = At(100001, 2, 100003, 4);
    // One way to place an object: Place does the work on a new workbook, and the loop at the end
    // compares the corners it returns with Expected.
    struct TRoad {
        const char* Name;
        TClientAnchor Expected;
        // The anchor the workbook answers for the object placed.
        std::function<TClientAnchor(TXlsFile&)> Place;
    };
    // Some entries capture far by reference, so the list must not outlive this function.
    const std::vector<TRoad> roads = {
        {"Open XML picture", far,
         [](TXlsFile&) {
             // The Open XML entries load a package of their own and leave the workbook passed in
             // untouched.
             const test::TLoaded book(FarDrawing());
             // The picture is both image 1 and object 1, so the two lists must answer the same
             // corners.
             EXPECT_EQ(Corners(book.File.GetImageAnchor(1).Anchor), Corners(book.File.GetObjectAnchor(1)));
             return book.File.GetObjectAnchor(1);
         }},
        {"Open XML shape", At(70001, 2, 70003, 4),
         [](TXlsFile&) {
             // The second anchor of the part: rows 70000 to 70002 and columns 1 to 3 there are
             // rows 70001 to 70003 and columns 2 to 4 here.
             const test::TLoaded book(FarDrawing());
             return book.File.GetObjectAnchor(2);
         }},
        {"AddImage", far,
         [&](TXlsFile& xls) {
             xls.AddImage(Picture, TXlsImgType::Png, PictureAt(far));
             EXPECT_EQ(Corners(xls.GetImageAnchor(1).Anchor), Corners(far));
             return xls.GetObjectAnchor(1);
         }},
        {"AddAutoShape", far, [&](TXlsFile& xls) { return xls.GetObjectAnchor(AddShapeAt(xls, far)); }},
        {"SetComment: the box where the comment list says", TClientAnchor(),
         [](TXlsFile& xls) {
             // No box properties are passed, so the test cannot name exact corners. It checks the
             // answers against each other here and returns an empty anchor, which equals the empty
             // Expected.
             xls.SetComment(100001, 1, TRichString(u"far"), u"Ann", nullptr, false);
             const TClientAnchor listed = xls.GetCommentProperties(100001, 1)->Anchor;
             // A box for row 100001 must start near it; one cut to the 65,536 rows of a binary
             // sheet would fail here.
             EXPECT_GT(listed.Row1, 99990);
             EXPECT_EQ(Corners(xls.GetObjectAnchor(1)), Corners(listed));
             return TClientAnchor();
         }},
        {"SetObjectAnchor to columns past 256", At(100001, 301, 100003, 304),
         [](TXlsFile& xls) {
             // The shape starts close to the top left corner, so the far columns can come only
             // from the SetObjectAnchor call.
             AddShapeAt(xls, At(2, 2, 4, 4));
             xls.SetObjectAnchor(1, u"", At(100001, 301, 100003, 304));
             return xls.GetObjectAnchor(1);
         }},
        {"a copy of cells ten rows down", At(100011, 2, 100013, 4),
         [&](TXlsFile& xls) {
             xls.AddImage(Picture, TXlsImgType::Png, PictureAt(far));
             // The picture's cells lie within the copied range. Row 100001 goes to 100011, so its
             // rows 100001 to 100003 become 100011 to 100013; the columns stay, as the copy starts
             // in column 1 like its source.
             xls.InsertAndCopyRange(TXlsCellRange::Create(100001, 1, 100003, 5), 100011, 1, 1, TFlxInsertMode::NoneDown);
             EXPECT_EQ(xls.GetImageCount(), 2);
             // The original keeps index 1 and the copy comes after it.
             return xls.GetObjectAnchor(2);
         }},
    };
    for (const TRoad& road : roads) {
        SCOPED_TRACE(road.Name);
        // A new workbook for each entry, since the entries count on their object being number 1.
        TXlsFile xls;
        xls.NewFile(1);
        EXPECT_EQ(Corners(road.Place(xls)), Corners(road.Expected));
    }
}

// The comment list and the drawing agree after every range edit: each
// comment's box lies where the list says, as far from its cell as before.
void ExpectBoxesBesideTheirCells(TXlsFile& xls, const std::vector<std::pair<int32_t, int32_t>>& cells)
{
    // The corners of every object on the sheet, collected first so that each listed comment can be
    // looked up without assuming that objects and comments share an order.
    std::set<std::vector<int32_t>> drawn;
    for (int32_t i = 1; i <= xls.GetObjectCount(); ++i)
        drawn.insert(Corners(xls.GetObjectAnchor(i)));
    std::vector<std::pair<int32_t, int32_t>> listed;
    // The walk goes down the rows, so the expected cells must be given in row order too.
    for (int32_t row = 1; row <= xls.GetCommentRowCount(); ++row)
        for (int32_t i = 1; i <= xls.GetRowCommentCount(row); ++i) {
            const int32_t col = xls.GetRowCommentCol(row, i);
            listed.emplace_back(row, col);
            const TClientAnchor box = xls.GetCommentPropertiesAt(row, i)->Anchor;
            // The offset the calling test gave each box: a comment at row 3, column 2 has its box
            // from row 2, column 3 to row 6, column 5.
            EXPECT_EQ(Corners(box), (std::vector<int32_t>{row - 1, col + 1, row + 3, col + 3})) << row << "," << col;
            EXPECT_TRUE(drawn.contains(Corners(box))) << row << "," << col;
        }
    EXPECT_EQ(listed, cells);
    // With equal counts, no box stays behind at an old place and none is drawn twice; the set
    // above would hide such doubles.
    EXPECT_EQ(xls.GetObjectCount(), static_cast<int32_t>(cells.size()));
}

TEST(DrawingAnchors, CommentBoxesStayBesideTheirCellsThroughRangeEdits)
{
    // Comments holds the cells expected after Run, in row order. Each edit starts from comments at
    // row 3, column 2 and row 10, column 3.
    struct TEdit {
        const char* Name;
        std::function<void(TXlsFile&)> Run;
        std::vector<std::pair<int32_t, int32_t>> Comments;
    };
    // Inserting a row gives rows 4 and 11, deleting one gives 2 and 9. In the far move the
    // untouched comment at row 10 is listed first, as the moved one is now at row 20.
    const std::vector<TEdit> edits = {
        {"a row inserted above",
         [](TXlsFile& x) { x.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, 20), TFlxInsertMode::ShiftRowDown); },
         {{4, 2}, {11, 3}}},
        {"a row deleted above",
         [](TXlsFile& x) { x.DeleteRange(TXlsCellRange::Create(1, 1, 1, 20), TFlxInsertMode::ShiftRowDown); },
         {{2, 2}, {9, 3}}},
        {"a column inserted before",
         [](TXlsFile& x) { x.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 100, 1), TFlxInsertMode::ShiftColRight); },
         {{3, 3}, {10, 4}}},
        {"the cell moved far",
         [](TXlsFile& x) { x.MoveRange(TXlsCellRange::Create(3, 2, 3, 2), 20, 7, TFlxInsertMode::NoneDown); },
         {{10, 3}, {20, 7}}},
        // The first box lies inside the cells moved; its comment does not.
        {"the cells right of a comment moved",
         [](TXlsFile& x) { x.MoveRange(TXlsCellRange::Create(1, 3, 8, 8), 30, 3, TFlxInsertMode::NoneDown); },
         {{3, 2}, {10, 3}}},
        {"the cells copied below",
         [](TXlsFile& x) {
             // Row 3 lands on 42, as row 1 goes to row 40. The source box lies in columns 3 to 5,
             // outside the two columns copied, yet the new comment must have a box of its own.
             x.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 4, 2), 40, 1, 1, TFlxInsertMode::NoneDown);
         },
         {{3, 2}, {10, 3}, {42, 2}}},
    };
    for (const TEdit& edit : edits) {
        SCOPED_TRACE(edit.Name);
        TXlsFile xls;
        xls.NewFile(1);
        for (const auto& [row, col] : {std::pair{3, 2}, std::pair{10, 3}}) {
            ICommentProperties box = xls.GetStandardCommentProperties(row, col);
            // Set explicitly, since the check after the edit expects exactly this distance between
            // cell and box.
            box->Anchor = At(row - 1, col + 1, row + 3, col + 3);
            xls.SetComment(row, col, TRichString(u"note"), u"Ann", box, false);
        }
        edit.Run(xls);
        ExpectBoxesBesideTheirCells(xls, edit.Comments);
    }
}

// The boxes of a file's comments follow them too.
TEST(DrawingAnchors, BoxesOfAFilesCommentsFollowTheirCells)
{
    TXlsFile xls;
    xls.Open(Utf8ToUtf16(zvtest::TestData("biff8/sheetjs__comments_stress_test.xls")));
    // Finds the first row with a comment. The assertion after the loop stops the test if there is
    // none, before the row is used to read one.
    int32_t row = 1;
    while (row <= xls.GetCommentRowCount() && xls.GetRowCommentCount(row) == 0)
        ++row;
    ASSERT_LE(row, xls.GetCommentRowCount());
    const int32_t col = xls.GetRowCommentCol(row, 1);
    const TClientAnchor before = xls.GetCommentPropertiesAt(row, 1)->Anchor;
    // Past the last row of the comment list, so the moved comment is the only one in its new row
    // and has index 1 there.
    const int32_t to = xls.GetCommentRowCount() + 20;
    xls.MoveRange(TXlsCellRange::Create(row, col, row, col), to, 7, TFlxInsertMode::NoneDown);
    ASSERT_EQ(xls.GetRowCommentCount(to), 1);
    const TClientAnchor after = xls.GetCommentPropertiesAt(to, 1)->Anchor;
    // All corners shift by the distance the cell moved: from column 2 to 7, for instance, both
    // columns of the box grow by 5, and its size stays.
    EXPECT_EQ(Corners(after), (std::vector<int32_t>{before.Row1 + to - row, before.Col1 + 7 - col,
                                                    before.Row2 + to - row, before.Col2 + 7 - col}));
    // The box's object index is not known here, so every object is compared.
    bool drawn = false;
    for (int32_t i = 1; i <= xls.GetObjectCount(); ++i)
        drawn = drawn || Corners(xls.GetObjectAnchor(i)) == Corners(after);
    EXPECT_TRUE(drawn);
}

// A comment's text is its box's text, also for a comment set in memory.
TEST(DrawingAnchors, ACommentShowsTheTextSetInItsBox)
{
    TXlsFile xls;
    xls.NewFile(1);
    xls.SetComment(2, 2, TRichString(u"old"), u"Ann", nullptr, false);
    ASSERT_EQ(xls.GetObjectCount(), 1);
    // The text is written through the drawing object and read back through the comment, so both
    // must lead to the same text.
    SetObjectText(xls, 1, {}, u"new");
    EXPECT_EQ(xls.GetCommentText(2, 2).Value(), u"new");
}

// Shapes go on worksheets, dialog sheets and chart sheets, not on macro
// sheets; the text of the properties keeps its fonts.
TEST(DrawingAnchors, AutoShapesBySheetKindAndWithTextRuns)
{
    // Added says whether the sheet kind takes a shape; if not, the index must be -1 and the object
    // count unchanged.
    const struct {
        const char* File;
        int32_t Kind;
        bool Added;
    } cases[] = {
        {"xlsx/sheetjs__BlankSheetTypes.xlsm", SheetKindWorksheet, true},
        {"xlsx/sheetjs__BlankSheetTypes.xlsm", SheetKindChart, true},
        {"xlsx/sheetjs__BlankSheetTypes.xlsm", SheetKindDialog, true},
        {"xlsx/sheetjs__BlankSheetTypes.xlsm", SheetKindMacroSheet, false},
        {"biff8/poi__34775.xls", SheetKindChart, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.File) + " " + std::to_string(c.Kind));
        TXlsFile xls;
        xls.Open(Utf8ToUtf16(zvtest::TestData(c.File)));
        // Takes the first sheet of the wanted kind; the assertion below fails if the file has
        // none.
        int32_t sheet = 1;
        while (sheet <= xls.GetSheetCount() && xls.GetSheetKind(sheet) != c.Kind)
            ++sheet;
        ASSERT_LE(sheet, xls.GetSheetCount());
        // Shapes are added to the active sheet, and objects are counted there, so the sheet must
        // be chosen before the count is taken.
        xls.SetActiveSheetIndex(sheet);
        const int32_t before = xls.GetObjectCount();
        const int32_t added = AddShapeAt(xls, At(2, 2, 5, 4));
        EXPECT_EQ(added, c.Added ? before + 1 : -1);
        EXPECT_EQ(xls.GetObjectCount(), c.Added ? before + 1 : before);
    }

    TXlsFile xls;
    xls.NewFile(1);
    TZvFont bold = TZvFont::CreateDefault();
    bold.Style.Include(TFontStyle::Bold);
    TObjectProperties p;
    p.Anchor = At(2, 2, 5, 4);
    // The second run starts at character 6, the "b" of "bold", because "plain " takes characters 0
    // to 5.
    p.ShapeText = TDrawingRichString::CreateFromRichString(
        TRichString::CreateWithRuns(u"plain bold", {TRTFRun{0, TZvFont::CreateDefault()}, TRTFRun{6, bold}}),
        xls.GetDrawingTextContext(), TDrawingAlignment::L);
    const int32_t index = AddAutoShape(xls, p, 1);
    const TSheetObjects& objects = xls.Drawings().Objects(xls.Workbook(), xls.ActiveSheet());
    // AddAutoShape answers an index from 1, while FindShape counts from 0.
    const TEscherSpContainerRecord* shape = objects.FindShape(index - 1, u"");
    ASSERT_NE(shape, nullptr);
    const auto* box = shape->FindChild<TEscherClientTextBoxRecord>();
    // A shape without a text box leaves text null as well, so the one assertion below covers both
    // cases.
    const TTxo* text = box ? TextOf(*box) : nullptr;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text, u"plain bold");
    // Further runs are accepted; only the first two are looked at.
    ASSERT_GE(text->Runs.size(), 2u);
    EXPECT_EQ(text->Runs[1].First, 6);
    // A run holds a font number, not a font, so the style is looked up in the workbook. The first
    // run must not be bold, which shows that the bold font was not spread over the whole text.
    EXPECT_TRUE(xls.GetFont(text->Runs[1].Font).Style.Has(TFontStyle::Bold));
    EXPECT_FALSE(xls.GetFont(text->Runs[0].Font).Style.Has(TFontStyle::Bold));
}

} // namespace
} // namespace zv
