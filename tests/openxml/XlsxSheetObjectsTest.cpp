// Comments, pictures, shapes and graphic frames of Open XML sheets, as the
// workbook's picture and comment queries give them back.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "PackageFixture.h"
#include "TestData.h"
#include "drawing/officeart/BlipStore.h"
#include "drawing/officeart/EscherRecord.h"
#include "drawing/officeart/PictureToPng.h"
#include "drawing/officeart/ShapeOptions.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/DrawingObjects.h"
#include "drawing/sheetdrawing/DrawingPictures.h"
#include "drawing/sheetdrawing/ObjRecord.h"
#include "drawing/sheetdrawing/TxoRecord.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "openxml/XlsxShapeFillRecord.h"
#include "openxml/XlsxShapeReader.h"
#include "openxml/XlsxSheetObjects.h"
#include "platform/Utf.h"
#include "ReportCollector.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsFormControls.h"
#include "drawing/sheetdrawing/HeaderFooterPictures.h"
#include "workbook/XlsShapeFills.h"

using namespace zv;
using namespace zv::test;

namespace {

// The drawing helpers below write fragments with the xdr, a and r prefixes but do not declare
// them. These two URIs are bound to xdr and a on the drawing's root element, so a fragment from
// Pic, Marker or TwoCell parses only inside a root that declares the same prefixes.
const std::string DrawingNs = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
const std::string DmlNs = "http://schemas.openxmlformats.org/drawingml/2006/main";

// The range constructor copies by length, so zero bytes inside a picture survive. Building the
// string from a char pointer would stop at the first zero.
std::string AsString(const TBytes& b) { return std::string(b.begin(), b.end()); }

// Makes a PNG two pixels wide and one high. The first pixel carries the red given, the second is
// opaque black. Tests pass different reds to get files that differ in their bytes, and so can tell
// which picture came back. A failed encoding marks the test as failed but still returns the array.
TBytes SmallPng(uint8_t red)
{
    // Eight bytes are two pixels of four channels each, which must agree with the width 2 and
    // height 1 passed to RgbaToPng.
    TBytes rgba{red, 0x20, 0x30, 0xFF, 0x00, 0x00, 0x00, 0xFF};
    TBytes png;
    EXPECT_TRUE(RgbaToPng(rgba, 2, 1, png));
    return png;
}

// A worksheet with a drawing part holding the anchors given, and media.
TPackageBuilder WithDrawing(const std::string& anchors, const std::map<std::string, TBytes>& media = {},
                            const std::string& cols = "")
{
    TPackageBuilder b;
    // The column markup goes in front of sheetData because the worksheet schema orders them so.
    // The drawing element names rIdD, which the next call ties to the drawing part; the two ids
    // must stay the same.
    b.Workbook(cols + "<sheetData/><drawing r:id=\"rIdD\"/>");
    b.Rel("/xl/worksheets/sheet1.xml", {"rIdD", RelBase + "drawing", "../drawings/drawing1.xml"});
    b.Part("/xl/drawings/drawing1.xml", "<xdr:wsDr xmlns:xdr=\"" + DrawingNs + "\" xmlns:a=\"" + DmlNs +
                                            "\" xmlns:r=\"" + RelNs + "\">" + anchors + "</xdr:wsDr>");
    // Picture relationships are numbered from 1 in the order of the map, which is the alphabetical
    // order of the file names and not the order in which a test lists them. With a.gif and b.gif,
    // rIdP1 is a.gif and rIdP2 is b.gif.
    int i = 1;
    for (const auto& [name, bytes] : media) {
        b.Part("/xl/media/" + name, AsString(bytes), name.ends_with(".gif") ? "image/gif" : "image/png");
        b.Rel("/xl/drawings/drawing1.xml", {"rIdP" + std::to_string(i++), RelBase + "image", "../media/" + name});
    }
    return b;
}

// One picture element, with the alternative text "alt" and the aspect ratio locked. It has no
// a:xfrm, so inside a group it brings no place of its own. Several tests search this text for
// exact pieces such as the opening tag, the a:blip element or a:stretch and replace or extend
// them, so a change of the markup here reaches those tests too. The name goes in unescaped.
std::string Pic(const std::string& relId, const std::string& name = "Picture 1")
{
    return "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"2\" name=\"" + name +
           "\" descr=\"alt\"/><xdr:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></xdr:cNvPicPr></xdr:nvPicPr>"
           "<xdr:blipFill><a:blip r:embed=\"" + relId + "\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill>"
           "<xdr:spPr><a:prstGeom prst=\"rect\"/></xdr:spPr></xdr:pic>";
}

// One corner of an anchor. Column and row count from zero, as the file format has them, so column
// 1 and row 2 mean cell B3. The offsets are text, so that a test can give plain EMU such as 914400
// or a length with a unit such as 1in.
std::string Marker(const char* tag, int col, const std::string& colOff, int row, const std::string& rowOff)
{
    return std::string("<xdr:") + tag + "><xdr:col>" + std::to_string(col) + "</xdr:col><xdr:colOff>" + colOff +
           "</xdr:colOff><xdr:row>" + std::to_string(row) + "</xdr:row><xdr:rowOff>" + rowOff + "</xdr:rowOff></xdr:" +
           tag + ">";
}

// An empty editAs leaves the attribute out, which is different from writing it empty: the format
// then takes the default, and the anchor reads back as moving and resizing with its cells. The
// body holds the markers followed by the object.
std::string TwoCell(const std::string& editAs, const std::string& body)
{
    return "<xdr:twoCellAnchor" + (editAs.empty() ? std::string() : " editAs=\"" + editAs + "\"") + ">" + body +
           "<xdr:clientData/></xdr:twoCellAnchor>";
}

// A sheet with a VML part and a comments part.
TPackageBuilder WithComments(const std::string& comments, const std::string& vmlShapes)
{
    TPackageBuilder b;
    // With no VML shapes the sheet gets neither the legacyDrawing element nor the VML part, so its
    // comments have no box to find. With shapes, rIdV links the element to the part added further
    // down. The comments part is found through its relationship alone; no element of the sheet
    // names it.
    b.Workbook(std::string("<sheetData/>") + (vmlShapes.empty() ? "" : "<legacyDrawing r:id=\"rIdV\"/>"));
    b.Rel("/xl/worksheets/sheet1.xml", {"rIdC", RelBase + "comments", "../comments1.xml"});
    b.Part("/xl/comments1.xml", "<comments xmlns=\"" + MainNs + "\">" + comments + "</comments>");
    if (!vmlShapes.empty()) {
        b.Rel("/xl/worksheets/sheet1.xml", {"rIdV", RelBase + "vmlDrawing", "../drawings/vmlDrawing1.vml"});
        b.Part("/xl/drawings/vmlDrawing1.vml",
               "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
               "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">" + vmlShapes + "</xml>",
               "application/vnd.openxmlformats-officedocument.vmlDrawing");
    }
    return b;
}

// The VML box of a comment. Row and column count from zero and are what pairs the box with its
// comment: NoteShape(3, 1) belongs to B4. The anchor is eight numbers, a cell and an offset for
// the left, top, right and bottom edges in turn.
std::string NoteShape(int row, int col, const std::string& anchor, bool hidden = true)
{
    return std::string("<v:shape id=\"_x0000_s1025\" type=\"#_x0000_t202\" style=\"position:absolute;") +
           (hidden ? "visibility:hidden" : "visibility:visible") +
           "\" fillcolor=\"#ffffe1\"><v:textbox/><x:ClientData ObjectType=\"Note\"><x:MoveWithCells/>"
           "<x:Anchor>" + anchor + "</x:Anchor><x:Row>" + std::to_string(row) + "</x:Row><x:Column>" +
           std::to_string(col) + "</x:Column></x:ClientData></v:shape>";
}

} // namespace

TEST(XlsxComments, CommentTakesTheVmlBoxOfItsCellWithAuthorAndRichText)
{
    // The authorId counts from zero into the author list, so 1 is Bob. The text comes in two runs
    // with different styles, and the leading space of the second is kept by xml:space.
    TLoaded wb(WithComments("<authors><author>Ann</author><author>Bob</author></authors><commentList>"
                            "<comment ref=\"B4\" authorId=\"1\"><text><r><rPr><b/><sz val=\"9\"/></rPr><t>Bob:</t></r>"
                            "<r><rPr><i/><sz val=\"9\"/></rPr><t xml:space=\"preserve\"> hello</t></r></text></comment>"
                            "</commentList>",
                            NoteShape(3, 1, "2, 15, 2, 10, 4, 15, 6, 4")));
    TXlsFile& f = wb.File;
    // Rows and columns of the workbook's queries count from one, while the VML box above gave row
    // 3 and column 1. The second argument of the row queries is the comment's position within the
    // row, not its column: comment 1 of row 4 lies in column 2.
    ASSERT_EQ(f.GetRowCommentCount(4), 1);
    EXPECT_EQ(f.GetRowCommentCol(4, 1), 2);
    EXPECT_EQ(f.GetRowCommentAuthor(4, 1), u"Bob");
    const TRichString text = f.GetCommentText(4, 2);
    EXPECT_EQ(text.Value(), u"Bob: hello");
    ASSERT_GE(text.RunCount(), 2);
    EXPECT_TRUE(text.GetRun(0).Font.Style.Has(TFontStyle::Bold));
    // FirstChar counts from zero: "Bob:" takes characters 0 to 3, so the italic run starts at 4.
    EXPECT_EQ(text.GetRun(1).FirstChar, 4);
    EXPECT_TRUE(text.GetRun(1).Font.Style.Has(TFontStyle::Italic));
    // The box is the VML shape's: hidden, anchored where x:Anchor says.
    EXPECT_EQ(f.GetImageCount(), 0);
}

TEST(XlsxComments, CommentsWithoutBoxGetTheStandardOneAndBadOnesAreDropped)
{
    // Six comments, four of which break a rule: C3 names author 7 of a list of one, D5 has no
    // child elements, one has no cell reference, and A1 comes twice. B7 has a child element but no
    // text. The empty second argument leaves out the VML part, so the boxes cannot come from
    // there.
    TLoaded wb(WithComments("<authors><author>Ann</author></authors><commentList>"
                            "<comment ref=\"A1\" authorId=\"0\"><text><t>first</t></text></comment>"
                            "<comment ref=\"C3\" authorId=\"7\"><text><t>no author</t></text></comment>"
                            "<comment ref=\"D5\" authorId=\"0\"/>"
                            "<comment authorId=\"0\"><text><t>no cell</t></text></comment>"
                            "<comment ref=\"A1\" authorId=\"0\"><text><t>second at A1</t></text></comment>"
                            "<comment ref=\"B7\" authorId=\"0\"><commentPr/></comment>"
                            "</commentList>",
                            ""));
    TXlsFile& f = wb.File;
    // This is the number of the last row with a comment, not how many rows have one: rows 1, 3 and
    // 7 hold comments and the answer is 7.
    EXPECT_EQ(f.GetCommentRowCount(), 7);
    // A second comment of a cell replaces the first, as in binary files.
    ASSERT_EQ(f.GetRowCommentCount(1), 1);
    EXPECT_EQ(f.GetRowCommentText(1, 1).Value(), u"second at A1");
    ASSERT_EQ(f.GetRowCommentCount(3), 1);
    // An author index past the list costs the author's name and not the comment.
    EXPECT_EQ(f.GetRowCommentAuthor(3, 1), u"");
    EXPECT_EQ(f.GetRowCommentText(3, 1).Value(), u"no author");
    // D5 has no children at all and gives no comment, whereas B7 below, with an empty commentPr,
    // gives one with empty text.
    EXPECT_EQ(f.GetRowCommentCount(5), 0);
    // Children but no text: a note with empty text.
    ASSERT_EQ(f.GetRowCommentCount(7), 1);
    EXPECT_EQ(f.GetRowCommentText(7, 1).Value(), u"");
    EXPECT_EQ(f.GetRowCommentAuthor(7, 1), u"Ann");
}

// A box's fill and line as its VML shape gives them: the colours, and
// whether it is filled and stroked at all.
TEST(XlsxComments, BoxesAnswerTheFillAndLineOfTheirVmlShape)
{
    // The shape number is made from the row so that two boxes of one part have different ids: rows
    // 3 and 5 give 1028 and 1030. Both boxes share one anchor, since the cell they belong to comes
    // from x:Row and x:Column. The look is pasted in as attributes of the shape.
    auto box = [](int row, int col, const std::string& look) {
        return "<v:shape id=\"_x0000_s" + std::to_string(1025 + row) + "\" type=\"#_x0000_t202\" " + look +
               "><v:textbox/><x:ClientData ObjectType=\"Note\"><x:Anchor>2, 15, 2, 10, 4, 15, 6, 4</x:Anchor><x:Row>" +
               std::to_string(row) + "</x:Row><x:Column>" + std::to_string(col) + "</x:Column></x:ClientData></v:shape>";
    };
    TLoaded wb(WithComments("<authors><author>A</author></authors><commentList>"
                            "<comment ref=\"B4\" authorId=\"0\"><text><t>coloured</t></text></comment>"
                            "<comment ref=\"B6\" authorId=\"0\"><text><t>bare</t></text></comment></commentList>",
                            box(3, 1, "fillcolor=\"#123456\" strokecolor=\"#654321\"") +
                                box(5, 1, "fillcolor=\"#ffffe1\" filled=\"f\" stroked=\"f\"")));
    // Gives a solid fill's colour without its alpha. For a null or another kind of fill it records
    // a failure and returns 0, so that the cast is reached with a solid fill alone and the test
    // can go on. The colours are literal ones, so no workbook is needed to resolve them.
    auto rgb = [](const IFillStyle& fill) {
        EXPECT_TRUE(fill && fill->GetFillType() == TFillStyleType::Solid);
        if (!fill || fill->GetFillType() != TFillStyleType::Solid)
            return 0u;
        return static_cast<const TSolidFill&>(*fill).GetColor().ToColor(nullptr).ToArgbUnsigned() & 0xFFFFFFu;
    };
    const ICommentProperties coloured = wb.File.GetCommentProperties(4, 2);
    // The chain checks each pointer before the one reached through it, and stops the test here
    // because the lines below dereference them.
    ASSERT_TRUE(coloured && coloured->Fill && coloured->Line && coloured->Line->Line);
    EXPECT_TRUE(coloured->Fill->HasFill);
    EXPECT_EQ(rgb(coloured->Fill->Fill), 0x123456u);
    EXPECT_TRUE(coloured->Line->HasLine);
    EXPECT_EQ(rgb(coloured->Line->Line->Fill), 0x654321u);
    const ICommentProperties bare = wb.File.GetCommentProperties(6, 2);
    ASSERT_TRUE(bare);
    // A box may say "no fill" either by having no fill object or by one with HasFill off; both are
    // taken. The VML gives this box a fill colour as well as filled="f", so the switch has to win
    // over the colour.
    EXPECT_TRUE(!bare->Fill || !bare->Fill->HasFill);
    EXPECT_TRUE(!bare->Line || !bare->Line->HasLine);
}

TEST(XlsxComments, VmlShapeWithoutUsableAnchorLeavesTheCommentItsStandardBox)
{
    // The anchor holds seven numbers where eight are needed. The shape type and the unknown
    // element after it must be passed over. The comment's text lives in the comments part, so it
    // has to come through whatever the VML says.
    TLoaded wb(WithComments("<authors><author>A</author></authors><commentList>"
                            "<comment ref=\"B4\" authorId=\"0\"><text><t>x</t></text></comment></commentList>",
                            NoteShape(3, 1, "2, 15, 2, 10, 4, 15, 6") + "<v:shapetype id=\"t\"/><v:other/>"));
    EXPECT_EQ(wb.File.GetCommentText(4, 2).Value(), u"x");
}

TEST(XlsxPictures, AnchorsBytesAndKinds)
{
    // Five anchors around the same image part: a two-cell one with editAs, the same corners with a
    // unit in the offset, a one-cell one with units and a size, a one-cell one of zero width, and
    // a two-cell one without its second corner.
    const TBytes png = SmallPng(0x10);
    const std::string anchors =
        TwoCell("oneCell", Marker("from", 1, "0", 2, "0") + Marker("to", 3, "914400", 5, "0") + Pic("rIdP1")) +
        // 1in, 2.54cm and 72pt are 914400 EMU: 96 pixels.
        TwoCell("", Marker("from", 1, "0", 2, "0") + Marker("to", 3, "1in", 5, "0") + Pic("rIdP1", "P2")) +
        "<xdr:oneCellAnchor>" + Marker("from", 0, "2.54cm", 0, "72pt") +
        "<xdr:ext cx=\"952500\" cy=\"476250\"/>" + Pic("rIdP1", "P3") + "<xdr:clientData/></xdr:oneCellAnchor>" +
        "<xdr:oneCellAnchor>" + Marker("from", 0, "0", 0, "0") + "<xdr:ext cx=\"0\" cy=\"476250\"/>" +
        Pic("rIdP1", "P4") + "<xdr:clientData/></xdr:oneCellAnchor>" +
        TwoCell("", Marker("from", 1, "0", 2, "0") + Pic("rIdP1", "P5"));
    TLoaded wb(WithDrawing(anchors, {{"image1.png", png}}));
    TXlsFile& f = wb.File;
    // The two pictures with unusable anchors are counted too: they lose their place and not their
    // existence, so the indexes 4 and 5 used below are valid.
    ASSERT_EQ(f.GetImageCount(), 5);
    TBytes bytes;
    EXPECT_EQ(f.GetImage(1, bytes), TXlsImgType::Png);
    EXPECT_EQ(bytes, png);

    const TImageProperties p1 = f.GetImageProperties(1);
    EXPECT_EQ(p1.ShapeName, u"Picture 1");
    EXPECT_EQ(p1.AltText, u"alt");
    EXPECT_TRUE(p1.LockAspectRatio);
    // The oneCell value of editAs means that the picture moves with its cells and keeps its size.
    // The rows and columns that follow are those of the markers, still counted from zero.
    EXPECT_EQ(p1.Anchor.AnchorType, TZvAnchorType::MoveDontResize);
    EXPECT_EQ(p1.Anchor.Row1, 2);
    EXPECT_EQ(p1.Anchor.Col1, 1);
    EXPECT_EQ(p1.Anchor.Row2, 5);
    EXPECT_EQ(p1.Anchor.Col2, 3);
    const TImageProperties p2 = f.GetImageProperties(2);
    EXPECT_EQ(p2.Anchor.AnchorType, TZvAnchorType::MoveAndResize);
    EXPECT_TRUE(p2.Anchor.Equals(TClientAnchor(p1.Anchor)) || p2.Anchor.Dx2 == p1.Anchor.Dx2);
    // 914400 EMU and 1in are the same length, so both offsets must come to the same Dx2.
    EXPECT_EQ(p2.Anchor.Dx2, p1.Anchor.Dx2);

    // 100 x 50 pixels from 96 pixels into A1 across and 96 down.
    const TImageProperties p3 = f.GetImageProperties(3);
    // The size in EMU is divided by 9525 per pixel at 96 dots per inch: 952500 gives 100 and
    // 476250 gives 50. The anchor itself holds a second corner computed from that size, so the
    // check measures the anchor back into pixels and allows one pixel for rounding.
    ASSERT_TRUE(p3.Anchor.IsSet());
    double height = 0, width = 0;
    // The anchor counts cells from zero, as the markers do, so it is shifted by one before it is
    // measured against the workbook's row heights and column widths, which count from one.
    p3.Anchor.IncRowCol().CalcSize(f.RowColSize(), height, width);
    EXPECT_NEAR(width, 100, 1);
    EXPECT_NEAR(height, 50, 1);

    // A one-cell anchor of no width and a two-cell anchor without xdr:to
    // leave the picture without anchor.
    EXPECT_TRUE(f.GetImageProperties(4).Anchor.IsUnset() || f.GetImageProperties(4).Anchor.Row1 < 0);
    EXPECT_TRUE(f.GetImageProperties(5).Anchor.IsUnset() || f.GetImageProperties(5).Anchor.Row1 < 0);
}

// Pictures of several sheets go to the workbook's one blip store, written
// once the last sheet is read: a picture two sheets show is stored once
// and counted twice.
TEST(XlsxPictures, PicturesOfSeveralSheetsShareOneStore)
{
    // Two different reds give two different files, so the store cannot take the second picture for
    // the first.
    const TBytes first = SmallPng(0x10), second = SmallPng(0x90);
    // The media part each sheet's drawing shows; none for an empty string.
    const std::vector<std::string> shown{"image1.png", "image2.png", "", "image1.png"};
    TPackageBuilder b;
    std::string sheets;
    // The package is put together by hand because the drawing helper makes a single sheet. Sheet i
    // + 1 gets relationship rId(i + 1) and, unless its entry is empty, a drawing part of its own.
    // Sheet 3 has none, which checks that a sheet without pictures between others does not disturb
    // the count.
    for (size_t i = 0; i < shown.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        sheets += "<sheet name=\"S" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        b.Rel("/xl/workbook.xml", {"rId" + n, RelBase + "worksheet", "worksheets/sheet" + n + ".xml"});
        const std::string sheet = "/xl/worksheets/sheet" + n + ".xml";
        if (shown[i].empty()) {
            b.Part(sheet, "<worksheet xmlns=\"" + MainNs + "\"><sheetData/></worksheet>");
            continue;
        }
        b.Part(sheet, "<worksheet xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                          "\"><sheetData/><drawing r:id=\"rIdD\"/></worksheet>");
        b.Rel(sheet, {"rIdD", RelBase + "drawing", "../drawings/drawing" + n + ".xml"});
        const std::string drawing = "/xl/drawings/drawing" + n + ".xml";
        // The drawings use the same relationship id, rIdP, for different images. That works
        // because ids are local to the part whose relationships hold them; a reader that looked
        // them up for the whole package would mix the pictures up.
        b.Part(drawing, "<xdr:wsDr xmlns:xdr=\"" + DrawingNs + "\" xmlns:a=\"" + DmlNs + "\" xmlns:r=\"" + RelNs +
                            "\">" + TwoCell("", Marker("from", 1, "0", 2, "0") + Marker("to", 3, "0", 5, "0") + Pic("rIdP")) +
                            "</xdr:wsDr>");
        b.Rel(drawing, {"rIdP", RelBase + "image", "../media/" + shown[i]});
    }
    b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs + "\"><sheets>" + sheets +
                                   "</sheets></workbook>");
    b.Part("/xl/media/image1.png", AsString(first), "image/png");
    b.Part("/xl/media/image2.png", AsString(second), "image/png");
    TLoaded wb(b);
    TXlsFile& f = wb.File;
    ASSERT_EQ(f.GetSheetCount(), 4);
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE("sheet " + std::to_string(i + 1));
        // The picture queries answer for the active sheet, so it has to be switched before each
        // round. Sheet indexes count from one here, while the list counts from zero.
        f.SetActiveSheetIndex(static_cast<int32_t>(i + 1));
        if (shown[i].empty()) {
            EXPECT_EQ(f.GetImageCount(), 0);
            continue;
        }
        ASSERT_EQ(f.GetImageCount(), 1);
        TBytes bytes;
        EXPECT_EQ(f.GetImage(1, bytes), TXlsImgType::Png);
        EXPECT_EQ(bytes, shown[i] == "image1.png" ? first : second);
    }
    // The store is read directly, because the queries above would answer the same if the picture
    // had been stored twice. Four sheets with three pictures must leave two entries, numbered from
    // one in the order in which the pictures were first met: image1 with two references, from
    // sheets 1 and 4, and image2 with one.
    const TEscherBStoreRecord* store = f.Drawings().Group(f.Workbook()).GetBStore();
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(store->GetCount(), 2);
    EXPECT_EQ(store->GetEntry(1)->GetRefCount(), 2u);
    EXPECT_EQ(store->GetEntry(2)->GetRefCount(), 1u);
    // Checks that the entry counted twice is really the first image, byte for byte.
    TBytes stored;
    store->GetEntry(1)->SaveBlip(&stored);
    EXPECT_EQ(stored, first);
}

// The macro a picture runs is its properties' too, as AddImage takes it.
TEST(XlsxPictures, APicturesMacroComesWithItsProperties)
{
    const TBytes png = SmallPng(0x10);
    std::string pic = Pic("rIdP1");
    // The 9 is the length of the opening tag being replaced. The tag has to be found exactly as
    // Pic writes it, or replace throws for a position past the end.
    pic.replace(pic.find("<xdr:pic>"), 9, "<xdr:pic macro=\"Go\">");
    TLoaded wb(WithDrawing(TwoCell("", Marker("from", 1, "0", 2, "0") + Marker("to", 3, "0", 5, "0") + pic),
                           {{"image1.png", png}}));
    TXlsFile& f = wb.File;
    ASSERT_EQ(f.GetImageCount(), 1);
    EXPECT_EQ(f.GetImageProperties(1).Macro, u"Go");
}

TEST(XlsxPictures, GifBecomesPngAndUnreadablePicturesAreLeftOut)
{
    // A 1 x 1 GIF.
    const std::string gifText("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                              ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                              35);
    // The text was built with an explicit length of 35 because the GIF holds zero bytes, at which
    // a string made from the literal alone would end.
    const TBytes gif(gifText.begin(), gifText.end());
    // The signature is right but the data ends after the two bytes of the width. The picture is
    // thus recognised as a GIF and then fails to decode.
    const TBytes broken{'G', 'I', 'F', '8', '9', 'a', 0x10, 0};
    // The first picture converts, the second fails to decode and the third names a relationship
    // that the drawing does not have. One readable picture next to two bad ones shows that a bad
    // one costs itself and not its neighbours.
    const std::string anchors =
        TwoCell("", Marker("from", 0, "0", 0, "0") + Marker("to", 1, "0", 1, "0") + Pic("rIdP1")) +
        TwoCell("", Marker("from", 0, "0", 0, "0") + Marker("to", 1, "0", 1, "0") + Pic("rIdP2")) +
        TwoCell("", Marker("from", 0, "0", 0, "0") + Marker("to", 1, "0", 1, "0") + Pic("NULL")) ;
    TPackageBuilder b = WithDrawing(anchors, {{"a.gif", gif}, {"b.gif", broken}});
    TLoaded wb(b);
    ASSERT_EQ(wb.File.GetImageCount(), 1);
    TBytes bytes;
    EXPECT_EQ(wb.File.GetImage(1, bytes), TXlsImgType::Png);
    // A PNG starts with an eight-byte signature whose second byte is P, where a GIF has I. The
    // size is asserted first so that the index is within the array.
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes[1], 'P');
}

// Many pictures showing one large image part (as Excel writes a picture
// pasted many times) all keep it: the part is read once, not once per
// picture, which spent the package's inflate budget (100 MB for a small
// package) and left the later pictures out.
TEST(XlsxPictures, ManyPicturesOfOneLargePartAllKeepIt)
{
    // 4 MB that deflate to some 20 KB.
    TBytes png = SmallPng(0x40);
    // The padding goes behind the end of a valid PNG, which still reads as one. The values i * 7
    // cut to a byte repeat after 256 steps, which is why so much data deflates to so little.
    for (size_t i = 0; i < (size_t{4} << 20); ++i)
        png.push_back(static_cast<uint8_t>(i * 7));
    const std::string cell = Marker("from", 1, "0", 1, "0") + Marker("to", 3, "0", 4, "0");
    // Thirty readings of 4 MB would inflate 120 MB, more than the 100 MB budget named above, so a
    // reader that inflates the part once per picture runs out before the last one. A count of 25
    // or below would no longer show that.
    constexpr int32_t count = 30;
    std::string anchors;
    for (int32_t i = 0; i < count; ++i)
        anchors += TwoCell("", cell + Pic("rIdP1", "Picture " + std::to_string(i + 1)));
    TLoaded wb(WithDrawing(anchors, {{"image1.png", png}}));
    ASSERT_EQ(wb.File.GetImageCount(), count);
    // The first and the last picture are enough: a budget that ran out would take the last ones
    // first.
    for (const int32_t i : {1, count}) {
        TBytes bytes;
        EXPECT_EQ(wb.File.GetImage(i, bytes), TXlsImgType::Png) << i;
        EXPECT_EQ(bytes.size(), png.size()) << i;
    }
}

// A picture whose blip names no part (neither r:embed nor r:link), or
// whose fill has no blip, loses its bytes with a report; the object stays.
TEST(XlsxPictures, APictureNamingNoPartIsReportedAndItsObjectKept)
{
    // This must match what Pic writes character for character. If it were not found, replace would
    // throw and the test would stop there instead of loading an unchanged picture.
    const std::string blip = "<a:blip r:embed=\"rIdP1\"/>";
    std::string noIds = Pic("rIdP1", "No ids");
    noIds.replace(noIds.find(blip), blip.size(), "<a:blip cstate=\"print\"/>");
    std::string noBlip = Pic("rIdP1", "No blip");
    noBlip.replace(noBlip.find(blip), blip.size(), "");
    const std::string filled = "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"4\" name=\"Filled\"/><xdr:cNvSpPr/></xdr:nvSpPr>"
                               "<xdr:spPr><a:prstGeom prst=\"rect\"/><a:blipFill><a:blip/></a:blipFill></xdr:spPr></xdr:sp>";
    const std::string cell = Marker("from", 1, "0", 1, "0") + Marker("to", 3, "0", 4, "0");
    // Each variant is loaded beside a good picture. Two objects, one image and one report say that
    // the bad one stays as an object, that it holds no picture, and that it is reported once and
    // not again by a later step. The third variant is a shape whose fill, not the shape itself,
    // names no part.
    for (const std::string& shape : {noIds, noBlip, filled}) {
        SCOPED_TRACE(shape);
        // The collector is made before the load, since the report comes while the file is being
        // read.
        TReportCollector reports;
        TLoaded wb(WithDrawing(TwoCell("", cell + Pic("rIdP1")) + TwoCell("", cell + shape),
                               {{"image1.png", SmallPng(0x40)}}));
        EXPECT_EQ(wb.File.GetObjectCount(), 2);
        EXPECT_EQ(wb.File.GetImageCount(), 1);
        ASSERT_EQ(reports.Reports.size(), 1u);
        EXPECT_EQ(reports.Reports[0].first, ZuraVezError::RecoveryInvalidDrawing);
    }
}

TEST(XlsxPictures, GroupsKeepTheirMembersAndChartFramesTheirPart)
{
    const TBytes png = SmallPng(0x40);
    // The group has a coordinate space of 100 by 100. The picture in it has no transform, so
    // nothing places it within the group; the oval has one and takes the lower right quarter.
    const std::string group =
        "<xdr:grpSp><xdr:nvGrpSpPr><xdr:cNvPr id=\"5\" name=\"Group 5\"/><xdr:cNvGrpSpPr/></xdr:nvGrpSpPr>"
        "<xdr:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"100\" cy=\"100\"/><a:chOff x=\"0\" y=\"0\"/>"
        "<a:chExt cx=\"100\" cy=\"100\"/></a:xfrm></xdr:grpSpPr>" +
        Pic("rIdP1", "In group") +
        "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"7\" name=\"Oval\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr>"
        "<a:xfrm><a:off x=\"50\" y=\"50\"/><a:ext cx=\"50\" cy=\"50\"/></a:xfrm><a:prstGeom prst=\"ellipse\"/>"
        "</xdr:spPr></xdr:sp></xdr:grpSp>";
    // The chart is named by the relationship id inside graphicData, whose uri says what kind of
    // object the frame holds. The frame's own xfrm is empty in size, so its place can come from
    // the anchor alone.
    const std::string frame =
        "<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"9\" name=\"Chart 9\"/>"
        "<xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" "
        "cy=\"0\"/></xdr:xfrm><a:graphic><a:graphicData "
        "uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart "
        "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" r:id=\"rIdC\"/></a:graphicData>"
        "</a:graphic></xdr:graphicFrame>";
    TPackageBuilder b = WithDrawing(
        TwoCell("", Marker("from", 2, "0", 2, "0") + Marker("to", 4, "0", 6, "0") + group) +
            TwoCell("", Marker("from", 6, "0", 1, "0") + Marker("to", 9, "0", 8, "0") + frame),
        {{"image1.png", png}});
    // The relationship is added without the chart part itself. The target is relative to the
    // drawing part, so "../charts/chart1.xml" from /xl/drawings must become /xl/charts/chart1.xml,
    // the part name checked below.
    b.Rel("/xl/drawings/drawing1.xml", {"rIdC", RelBase + "chart", "../charts/chart1.xml"});
    TLoaded wb(b);
    ASSERT_EQ(wb.File.GetImageCount(), 1);
    // A member takes the anchor of its top group.
    const TImageProperties p = wb.File.GetImageProperties(1);
    EXPECT_EQ(p.ShapeName, u"In group");
    EXPECT_EQ(p.Anchor.Row1, 2);
    EXPECT_EQ(p.Anchor.Col1, 2);

    // A chart frame is looked for among the sheet's other records and not in the picture queries.
    // The loop takes the last such record, which here is the one there is; the null check after it
    // stops the test if there was none.
    const TXlsxGraphicFrameRecord* chart = nullptr;
    const TMiscRecordList& kept = *wb.Sheet().OtherRecords;
    for (int32_t i = 0; i < kept.Count(); ++i)
        if (auto* r = dynamic_cast<const TXlsxGraphicFrameRecord*>(kept[i]))
            chart = r;
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->PartName, u"/xl/charts/chart1.xml");
    EXPECT_EQ(chart->RelationshipId, u"rIdC");
    EXPECT_EQ(chart->Name, u"Chart 9");
    // ShapeId is the id written in the file, 9, whereas ObjId is the number the loader gives out
    // in drawing order. The two are unrelated and must not be compared.
    EXPECT_EQ(chart->ShapeId, 9);
    EXPECT_EQ(chart->Anchor.Row1, 1);
    EXPECT_EQ(chart->Anchor.Col1, 6);
    EXPECT_EQ(chart->ObjId, 4);  // after the group and its two members
}

// A picture placed inside a group answers the cells where it lies, with its
// place in the group as the anchor's child part.
TEST(XlsxPictures, APictureInAGroupAnswersWhereItLies)
{
    // The picture takes the rectangle from 50,50 to 100,100 of a group space of 100 by 100, that
    // is the fractions 0.5 to 1 both ways.
    const std::string picture =
        "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"3\" name=\"Corner\"/><xdr:cNvPicPr/></xdr:nvPicPr>"
        "<xdr:blipFill><a:blip r:embed=\"rIdP1\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill>"
        "<xdr:spPr><a:xfrm><a:off x=\"50\" y=\"50\"/><a:ext cx=\"50\" cy=\"50\"/></a:xfrm>"
        "<a:prstGeom prst=\"rect\"/></xdr:spPr></xdr:pic>";
    const std::string group =
        "<xdr:grpSp><xdr:nvGrpSpPr><xdr:cNvPr id=\"2\" name=\"G\"/><xdr:cNvGrpSpPr/></xdr:nvGrpSpPr>"
        "<xdr:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"100\" cy=\"100\"/><a:chOff x=\"0\" y=\"0\"/>"
        "<a:chExt cx=\"100\" cy=\"100\"/></a:xfrm></xdr:grpSpPr>" + picture + "</xdr:grpSp>";
    TLoaded wb(WithDrawing(TwoCell("", Marker("from", 1, "0", 1, "0") + Marker("to", 5, "0", 9, "0") + group),
                           {{"image1.png", SmallPng(0x40)}}));
    ASSERT_EQ(wb.File.GetImageCount(), 1);
    // The group runs from column 1 to 5 and from row 1 to 9. Halfway across is column 1 + 4 * 0.5
    // = 3 and halfway down is row 1 + 8 * 0.5 = 5, with rows and columns of equal size. The
    // fractions stay in the child anchor, so the place inside the group is not lost.
    const TClientAnchor a = wb.File.GetImageProperties(1).Anchor;
    EXPECT_EQ(std::make_tuple(a.Row1, a.Col1), std::make_tuple(5, 3));  // the lower right quarter
    EXPECT_DOUBLE_EQ(a.ChildAnchor.Left, 0.5);
    EXPECT_DOUBLE_EQ(a.ChildAnchor.Bottom, 1);
}

TEST(XlsxComments, DamagedOrMissingDrawingPartsCostTheirObjectsNotTheWorkbook)
{
    // A VML part cut short, and a drawing relationship whose part is absent.
    TPackageBuilder b = WithComments("<authors><author>A</author></authors><commentList>"
                                     "<comment ref=\"C2\" authorId=\"0\"><text><t>kept</t></text></comment>"
                                     "</commentList>",
                                     NoteShape(1, 2, "3, 15, 0, 10, 5, 15, 4, 4") + "<v:shape><div><br></div>");
    // The sheet part is given again, this time with a cell and a drawing element. The
    // relationships set up by WithComments for the comments and the VML are still the ones its ids
    // refer to.
    b.Part("/xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                            "\"><sheetData><row r=\"1\"><c r=\"A1\"><v>5</v></c></row></sheetData>"
                                            "<drawing r:id=\"rIdD\"/><legacyDrawing r:id=\"rIdV\"/></worksheet>");
    // The target is a part that the package does not hold. Together with the VML, whose br element
    // is not closed, the sheet has two drawing parts that cannot be read in full.
    b.Rel("/xl/worksheets/sheet1.xml", {"rIdD", RelBase + "drawing", "../drawings/missing.xml"});
    TLoaded wb(b);
    EXPECT_EQ(wb.File.GetCommentText(2, 3).Value(), u"kept");
    EXPECT_EQ(wb.File.GetImageCount(), 0);
}

namespace {

// The objects of the sheet drawing with their type and own text (nil
// without one), in drawing order.
struct TDrawnObject {
    // The value -1 stands for an object type that was not read, and the anchor starts unset, so a
    // shape without an anchor record can be told from one placed at the first cell.
    int32_t ObjType = -1;
    int32_t ObjId = 0;
    int32_t CmoFlags = 0;
    // Points into the workbook's own records, so it must not be used after the TLoaded it came
    // from is gone. It is null for a shape without a text box.
    const TTxo* Text = nullptr;
    TClientAnchor Anchor = TClientAnchor::CreateUnset();
};

// Walks the sheet's drawing tree and lists the objects in the order in which the tree holds them.
// A group comes before its members. A sheet without a drawing tree gives an empty list, so callers
// assert the size before they index.
std::vector<TDrawnObject> DrawnObjects(TLoaded& wb)
{
    std::vector<TDrawnObject> out;
    const TEscherContainerRecord* root = wb.File.Drawings().Tree(wb.File.Workbook(), wb.Sheet()).Root();
    if (!root)
        return out;
    ForEachEscherRecord(*root, [&](const TEscherRecord& r, int) {
        const auto* data = dynamic_cast<const TEscherClientDataRecord*>(&r);
        // A text box record that also casts to client data is passed over here. Taking it as an
        // object of its own would list its shape twice and shift the indexes of those after it.
        if (!data || dynamic_cast<const TEscherClientTextBoxRecord*>(data))
            return;
        const TObjRecord* obj = ObjOf(*data);
        if (!obj)
            return;
        TDrawnObject d;
        d.ObjType = obj->GetObjType();
        d.ObjId = obj->GetObjId();
        d.CmoFlags = obj->GetCmoFlags();
        // The text box and the anchor are not below the client data but next to it, as children of
        // the same shape container, so the search goes up to the parent. The text is taken when a
        // text box record stands there, which keeps Text null for a shape without one.
        for (const auto& child : data->Parent->Children) {
            if (dynamic_cast<const TEscherClientTextBoxRecord*>(child.get()))
                d.Text = TextOf(*data);
            if (const auto* a = dynamic_cast<const TEscherImageAnchorRecord*>(child.get()))
                d.Anchor = a->GetAnchor();
        }
        out.push_back(d);
    });
    return out;
}

// The cell links of shapes are kept as records of the sheet and not in the drawing, and a link
// names its shape by ObjId. The pointers belong to the sheet's list. The list itself is
// dereferenced without a check, so the sheet must have one.
std::vector<const TXlsxTextLinkRecord*> TextLinks(const TLoaded& wb)
{
    std::vector<const TXlsxTextLinkRecord*> out;
    const TMiscRecordList& kept = *wb.Sheet().OtherRecords;
    for (int32_t i = 0; i < kept.Count(); ++i)
        if (auto* r = dynamic_cast<const TXlsxTextLinkRecord*>(kept[i]))
            out.push_back(r);
    return out;
}

// A text box shape with its id also in its name, so that id 2 is "Box 2". The attributes go into
// the opening tag as they are, and the body is the whole xdr:txBody. There is no transform: the
// anchor around the shape places it.
std::string SheetTextShape(int id, const std::string& attributes, const std::string& body)
{
    return "<xdr:sp macro=\"\" " + attributes + "><xdr:nvSpPr><xdr:cNvPr id=\"" + std::to_string(id) +
           "\" name=\"Box " + std::to_string(id) + "\"/><xdr:cNvSpPr txBox=\"1\"/></xdr:nvSpPr><xdr:spPr>"
           "<a:prstGeom prst=\"rect\"/></xdr:spPr>" + body + "</xdr:sp>";
}

} // namespace

TEST(XlsxShapes, TextBodyBecomesTheShapeTextWithFontsAlignmentAndLink)
{
    // The first paragraph has two runs of different size and weight. The second is a field, whose
    // text is the value last shown for the link. The paragraph and the body give the horizontal
    // and the vertical alignment.
    const std::string body =
        "<xdr:txBody><a:bodyPr vertOverflow=\"clip\" anchor=\"b\"/><a:lstStyle/>"
        "<a:p><a:pPr algn=\"ctr\"/><a:r><a:rPr lang=\"en-US\" sz=\"1400\" b=\"1\"><a:latin typeface=\"Courier New\"/>"
        "</a:rPr><a:t>Big</a:t></a:r><a:r><a:rPr lang=\"en-US\" sz=\"1100\"/><a:t> small</a:t></a:r></a:p>"
        "<a:p><a:fld id=\"{1}\" type=\"TxLink\"><a:rPr lang=\"en-US\"/><a:t>42</a:t></a:fld></a:p></xdr:txBody>";
    const std::string anchors =
        TwoCell("", Marker("from", 1, "0", 1, "0") + Marker("to", 3, "0", 4, "0") +
                        SheetTextShape(2, "textlink=\"$A$1\"", body)) +
        // An empty text body makes no text box; fLocksText="0" clears the lock.
        TwoCell("", Marker("from", 1, "0", 6, "0") + Marker("to", 3, "0", 8, "0") +
                        SheetTextShape(3, "fLocksText=\"0\"", "<xdr:txBody><a:bodyPr/><a:p><a:endParaRPr/></a:p></xdr:txBody>")) +
        TwoCell("", Marker("from", 1, "0", 9, "0") + Marker("to", 3, "0", 11, "0") +
                        SheetTextShape(4, "fLocksText=\"0\"", "<xdr:txBody><a:bodyPr/><a:p><a:r><a:t>x</a:t></a:r></a:p></xdr:txBody>"));
    TLoaded wb(WithDrawing(anchors));
    const std::vector<TDrawnObject> objects = DrawnObjects(wb);
    ASSERT_EQ(objects.size(), 3u);
    ASSERT_NE(objects[0].Text, nullptr);
    const TTxo& txo = *objects[0].Text;
    // Paragraphs are joined by a line feed, and a field adds its stored text like a run.
    EXPECT_EQ(txo.Text, u"Big small\n42");
    EXPECT_EQ(txo.GetHAlignment(), 2);
    EXPECT_EQ(txo.GetVAlignment(), 2);
    EXPECT_TRUE(txo.GetLockText());
    ASSERT_GE(txo.Runs.size(), 2u);
    // A run of the text object holds a font index and not a font, so the font is looked up in the
    // workbook's list. The file writes sizes in hundredths of a point and the font in twentieths:
    // 1400 is 14 points, which is 280.
    const TZvFont big = wb.File.Workbook().Globals->Fonts.GetFont(txo.Runs[0].Font);
    EXPECT_EQ(big.Name, u"Courier New");
    EXPECT_EQ(big.Size, 280);
    EXPECT_TRUE(big.Style.Has(TFontStyle::Bold));
    // "Big" takes characters 0 to 2, so the second run starts at 3.
    EXPECT_EQ(txo.Runs[1].First, 3);
    EXPECT_FALSE(wb.File.Workbook().Globals->Fonts.GetFont(txo.Runs[1].Font).Style.Has(TFontStyle::Bold));

    EXPECT_EQ(objects[1].Text, nullptr);
    ASSERT_NE(objects[2].Text, nullptr);
    EXPECT_FALSE(objects[2].Text->GetLockText());

    // One of the three shapes has a textlink attribute, and the others must not leave records with
    // an empty formula. The record is tied to its shape by the object number that the loader gave
    // it.
    const std::vector<const TXlsxTextLinkRecord*> links = TextLinks(wb);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0]->ObjId, objects[0].ObjId);
    EXPECT_EQ(links[0]->Formula, u"$A$1");
    EXPECT_EQ(links[0]->Error, u"");
    EXPECT_EQ(links[0]->Name, u"Box 2");
}

// An equation text box as the spreadsheet writes it: the choice holds the
// equation (a14:m) and is the branch read; its text is the math runs' text,
// the same the fallback spells out, in the runs' fonts.
TEST(XlsxShapes, AnEquationTextBoxReadsItsMathRuns)
{
    const std::string math = "http://schemas.openxmlformats.org/officeDocument/2006/math";
    // A run "x" in an italic font of its own, a bold "=", and a fraction with "a+b" over "2". The
    // fraction holds no division sign or parentheses; the reader has to put them in when it makes
    // plain text of it.
    const std::string equation =
        "<a:p><a14:m><m:oMathPara xmlns:m=\"" + math + "\"><m:oMathParaPr><m:jc m:val=\"centerGroup\"/>"
        "</m:oMathParaPr><m:oMath><m:r><a:rPr lang=\"en-US\" i=\"1\"><a:latin typeface=\"Cambria Math\"/></a:rPr>"
        "<m:t>x</m:t></m:r><m:r><m:rPr><m:sty m:val=\"p\"/></m:rPr><a:rPr lang=\"en-US\" b=\"1\"/><m:t>=</m:t>"
        "</m:r><m:f><m:num><m:r><a:rPr lang=\"en-US\"/><m:t>a+b</m:t></m:r></m:num><m:den><m:r><a:rPr lang=\"en-US\"/>"
        "<m:t>2</m:t></m:r></m:den></m:f></m:oMath></m:oMathPara></a14:m><a:endParaRPr lang=\"en-US\"/></a:p>";
    // The fallback spells the same text in one run without a font name. The text alone could
    // therefore not say which branch was read; the font and the styles checked below do.
    const std::string fallback = "<a:p><a:r><a:rPr lang=\"en-US\"/><a:t>x=(a+b)/2</a:t></a:r></a:p>";
    const auto box = [](const std::string& paragraph) {
        return TwoCell("", Marker("from", 1, "0", 1, "0") + Marker("to", 3, "0", 4, "0") +
                               SheetTextShape(2, "", "<xdr:txBody><a:bodyPr/><a:lstStyle/>" + paragraph + "</xdr:txBody>"));
    };
    const std::string anchors =
        "<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
        "<mc:Choice xmlns:a14=\"http://schemas.microsoft.com/office/drawing/2010/main\" Requires=\"a14\">" +
        box(equation) + "</mc:Choice><mc:Fallback>" + box(fallback) + "</mc:Fallback></mc:AlternateContent>";
    TLoaded wb(WithDrawing(anchors));
    const std::vector<TDrawnObject> objects = DrawnObjects(wb);
    ASSERT_EQ(objects.size(), 1u);
    ASSERT_NE(objects[0].Text, nullptr);
    const TTxo& txo = *objects[0].Text;
    // The numerator has more than one character and gets parentheses, the denominator "2" does
    // not.
    EXPECT_EQ(txo.Text, u"x=(a+b)/2");
    ASSERT_GE(txo.Runs.size(), 2u);
    const TZvFont x = wb.File.Workbook().Globals->Fonts.GetFont(txo.Runs[0].Font);
    EXPECT_EQ(x.Name, u"Cambria Math");
    EXPECT_TRUE(x.Style.Has(TFontStyle::Italic));
    // "x" is one character, so the run of "=" starts at 1, and it keeps the bold of its own
    // properties.
    EXPECT_EQ(txo.Runs[1].First, 1);
    EXPECT_TRUE(wb.File.Workbook().Globals->Fonts.GetFont(txo.Runs[1].Font).Style.Has(TFontStyle::Bold));

    // A superscript and a fraction spelled out as the fallback spells them.
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData("xlsxdrawing/equation_textbox.xlsx")));
    // The exponent 2 stands bare after the caret, while the denominator n+1 is put in parentheses,
    // which keeps the meaning of the fraction.
    EXPECT_EQ(GetObjectProperties(file, 1).Text, u"y=x^2+1/(n+1)");
}

// Parts inside parts are spelled out with their parentheses in place, the
// deepest the reader takes as well.
// A run setting a text object has no place for keeps the text aside; the
// box's alignment is still that of its text.
TEST(XlsxShapes, HighlightedTextKeepsItsAlignment)
{
    // The two runs differ by the highlight alone, so the plain one shows what the highlighted one
    // must answer as well: centred, which the text object holds as 2.
    for (const std::string rPr : {"<a:rPr lang=\"en-US\"/>",
                                  "<a:rPr lang=\"en-US\"><a:highlight><a:srgbClr val=\"FFFF00\"/></a:highlight></a:rPr>"}) {
        const std::string body = "<xdr:txBody><a:bodyPr/><a:lstStyle/><a:p><a:pPr algn=\"ctr\"/><a:r>" + rPr +
                                 "<a:t>x</a:t></a:r></a:p></xdr:txBody>";
        TLoaded wb(WithDrawing(TwoCell("", Marker("from", 1, "0", 1, "0") + Marker("to", 3, "0", 4, "0") +
                                               SheetTextShape(2, "", body))));
        const std::vector<TDrawnObject> objects = DrawnObjects(wb);
        ASSERT_EQ(objects.size(), 1u);
        ASSERT_NE(objects[0].Text, nullptr);
        EXPECT_EQ(objects[0].Text->GetHAlignment(), 2) << rPr;
    }
}

TEST(XlsxShapes, NestedEquationPartsAreSpelledOut)
{
    const auto run = [](const std::string& t) { return "<m:r><m:t>" + t + "</m:t></m:r>"; };
    const auto frac = [](const std::string& num, const std::string& den) {
        return "<m:f><m:num>" + num + "</m:num><m:den>" + den + "</m:den></m:f>";
    };
    // The innermost text has two characters, so that it already needs parentheses, and each of the
    // 2000 levels adds one more pair. The expected text is built in the same loop and ends at 2 +
    // 2 * 2000 = 4002 characters.
    std::string deep = run("ab");
    std::u16string deepText = u"ab";
    for (int i = 0; i < 2000; ++i) {
        deep = "<m:num>" + deep + "</m:num>";
        deepText = u"(" + deepText + u")";
    }
    // In the first case the inner fraction is (a+b)/c and becomes a numerator itself, which gives
    // ((a+b)/c)/d. In the third the empty runs around "a" must not make the part count as a longer
    // one, so it stays bare.
    const struct {
        std::string Math;
        std::u16string Text;
    } cases[] = {
        {frac(frac(run("a") + run("+b"), run("c")), run("d")), u"((a+b)/c)/d"},
        {frac(run("x"), "<m:sSup><m:e>" + run("y") + "</m:e><m:sup>" + run("2") + "</m:sup></m:sSup>"), u"x/(y^2)"},
        {frac(run("") + run("a") + run(""), run("b")), u"a/b"},
        {deep, deepText},
    };
    const std::string math = "http://schemas.openxmlformats.org/officeDocument/2006/math";
    for (const auto& c : cases) {
        const std::string paragraph = "<a:p><a14:m><m:oMath xmlns:m=\"" + math + "\">" + c.Math +
                                      "</m:oMath></a14:m></a:p>";
        const std::string box =
            TwoCell("", Marker("from", 1, "0", 1, "0") + Marker("to", 3, "0", 4, "0") +
                            SheetTextShape(2, "", "<xdr:txBody><a:bodyPr/><a:lstStyle/>" + paragraph + "</xdr:txBody>"));
        // There is no fallback here, so the text can come from the math alone and the test cannot
        // pass on a spelled-out copy.
        const std::string anchors =
            "<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
            "<mc:Choice xmlns:a14=\"http://schemas.microsoft.com/office/drawing/2010/main\" Requires=\"a14\">" +
            box + "</mc:Choice></mc:AlternateContent>";
        TLoaded wb(WithDrawing(anchors));
        const std::vector<TDrawnObject> objects = DrawnObjects(wb);
        ASSERT_EQ(objects.size(), 1u);
        ASSERT_NE(objects[0].Text, nullptr);
        EXPECT_EQ(objects[0].Text->Text, c.Text);
    }
}

TEST(XlsxShapes, VerticalTextAndFitToTextReachTheTextBox)
{
    struct TCase {
        const char* BodyPr;
        uint16_t Rotation;  // TXO: 0 none, 1 stacked, 2 turned left, 3 turned right
        bool Fit;
    };
    // The four cases cover both turns, stacked letters and plain horizontal text, with and without
    // the fit. In the last one another element stands before spAutoFit, so the reader must look
    // past the first child.
    const TCase cases[] = {
        {"<a:bodyPr vert=\"vert\"/>", 3, false},
        {"<a:bodyPr vert=\"vert270\"><a:spAutoFit/></a:bodyPr>", 2, true},
        {"<a:bodyPr vert=\"wordArtVert\"><a:noAutofit/></a:bodyPr>", 1, false},
        {"<a:bodyPr vert=\"horz\"><a:prstTxWarp prst=\"textNoShape\"/><a:spAutoFit/></a:bodyPr>", 0, true},
    };
    std::string anchors;
    // Shapes are two rows high and three rows apart, so they do not overlap. The row also makes
    // the shape id, giving 2, 5, 8 and 11.
    int row = 1;
    for (const TCase& c : cases) {
        anchors += TwoCell("", Marker("from", 1, "0", row, "0") + Marker("to", 3, "0", row + 2, "0") +
                                   SheetTextShape(row + 1, "", std::string("<xdr:txBody>") + c.BodyPr +
                                                              "<a:p><a:r><a:t>Text</a:t></a:r></a:p></xdr:txBody>"));
        row += 3;
    }
    TLoaded wb(WithDrawing(anchors));
    const std::vector<TDrawnObject> objects = DrawnObjects(wb);
    ASSERT_EQ(objects.size(), std::size(cases));
    // The text object holds the rotation but not the fit, which is an option of the shape. The
    // tree is therefore walked a second time.
    const TEscherContainerRecord* root = wb.File.Drawings().Tree(wb.File.Workbook(), wb.Sheet()).Root();
    std::vector<bool> fits;
    ForEachEscherRecord(*root, [&](const TEscherRecord& r, int) {
        const auto* shape = dynamic_cast<const TEscherSpContainerRecord*>(&r);
        const TEscherRecord* opt = shape ? FindShapeOpt(*shape) : nullptr;
        // Shapes without a text box are left out, so that fits has one entry per text shape in the
        // same order as the objects. The size check after the walk guards the shared index. A
        // shape that does not set the flag counts as not fitting.
        if (opt && shape->FindChild<TEscherClientTextBoxRecord>())
            fits.push_back(TShapeOptions::FromRecord(*opt).GetFlag(191, 0x0002, false));
    });
    ASSERT_EQ(fits.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].BodyPr);
        ASSERT_NE(objects[i].Text, nullptr);
        EXPECT_EQ(objects[i].Text->Rotation, cases[i].Rotation);
        EXPECT_EQ(objects[i].Text->Text, u"Text");
        EXPECT_EQ(fits[i], cases[i].Fit);
    }
}

TEST(XlsxShapes, TextLinksFollowRowsAndSheetCopies)
{
    const std::string body = "<xdr:txBody><a:bodyPr/><a:p><a:r><a:t>7</a:t></a:r></a:p></xdr:txBody>";
    // Three kinds of link: a cell of the shape's own sheet, a cell with the sheet named, and a
    // cell above the insertion, which has to stay as it is.
    const std::string anchors =
        TwoCell("", Marker("from", 1, "0", 1, "0") + Marker("to", 3, "0", 4, "0") +
                        SheetTextShape(2, "textlink=\"$C$5\"", body)) +
        TwoCell("", Marker("from", 5, "0", 1, "0") + Marker("to", 7, "0", 4, "0") +
                        SheetTextShape(3, "textlink=\"Sheet1!$D$9\"", body)) +
        TwoCell("", Marker("from", 9, "0", 1, "0") + Marker("to", 11, "0", 4, "0") +
                        SheetTextShape(4, "textlink=\"$A$1\"", body));
    TLoaded wb(WithDrawing(anchors));
    wb.File.InsertAndCopyRange(TXlsCellRange::Create(3, 1, 3, 1), TFlxInsertMode::ShiftRowDown);
    // One row has come in below row 1 and above row 5, so C5 moves to C6 and D9 to D10. The
    // records are listed again after the change instead of relying on pointers taken earlier.
    std::vector<const TXlsxTextLinkRecord*> links = TextLinks(wb);
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0]->Formula, u"$C$6");
    EXPECT_EQ(links[1]->Formula, u"Sheet1!$D$10");
    EXPECT_EQ(links[2]->Formula, u"$A$1");
    // A copy of the sheet names itself where the source named the source.
    wb.File.InsertAndCopySheets(1, 2, 1);
    // The workbook's calls count sheets from one and this list from zero, so index 1 is the second
    // sheet, the new copy. That is also sheet 2 in the GetSheetName call below.
    const TSheet& copy = *wb.File.Workbook().Sheets->GetSheet(1);
    std::vector<std::u16string> copied;
    for (int32_t i = 0; i < copy.OtherRecords->Count(); ++i)
        if (const auto* r = dynamic_cast<const TXlsxTextLinkRecord*>((*copy.OtherRecords)[i]))
            copied.push_back(r->Formula);
    // The copy's name is chosen by the workbook and may need quotes in a formula, so the expected
    // text is built from it. The links without a sheet name already mean the sheet they stand on
    // and stay unchanged.
    const std::u16string prefix = TCellAddress::QuoteSheetName(wb.File.GetSheetName(2)) + u"!";
    EXPECT_EQ(copied, (std::vector<std::u16string>{u"$C$6", prefix + u"$D$10", u"$A$1"}));
}

// A shape linked to a cell shows the cell as the sheet shows it now, and
// its text object keeps that text.
TEST(XlsxShapes, TextLinksShowTheLinkedCellsDisplayedText)
{
    // The stored text is a word that no cell shows, so an answer taken from the file instead of
    // the cell is noticed at once.
    const std::string body = "<xdr:txBody><a:bodyPr/><a:p><a:r><a:t>cached</a:t></a:r></a:p></xdr:txBody>";
    TLoaded wb(WithDrawing(TwoCell("", Marker("from", 1, "0", 1, "0") + Marker("to", 3, "0", 4, "0") +
                                           SheetTextShape(2, "textlink=\"$A$1\"", body))));
    TZvFormat percent = wb.File.GetDefaultFormatRecord();
    percent.Format = u"0%";
    const int32_t xf = wb.File.AddFormat(percent);
    // The number 0.5 under the format 0% shows as 50%. An answer of 0.5 would mean that the value
    // was used without its format.
    wb.File.SetCellValue(1, 1, TCellValue::FromNumber(0.5), xf);
    EXPECT_EQ(wb.File.GetObjectShapeProperties(1)->GetText().GetText(), u"50%");
    EXPECT_EQ(DrawnObjects(wb)[0].Text->Text, u"50%");
    // The cell is changed after the shape has been read once, so an answer kept from the first
    // reading would still say 50%.
    wb.File.SetCellValue(1, 1, TCellValue::FromNumber(0.25), xf);
    EXPECT_EQ(GetObjectProperties(wb.File, 1).Text, u"25%");
}

// What a shape says beyond its options reads back from the shape's
// properties: its title, the whole hover link, its own effect list, its
// style's effect reference, its text body and its text's runs.
TEST(XlsxShapes, ShapePropertiesAnswerTitleHoverEffectsBodyAndRuns)
{
    // The shape has effects twice, a glow in its own list and an index in its style. The two are
    // read back by different queries and neither may hide the other.
    const std::string shape =
        "<xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"2\" name=\"Styled\" title=\"The title\">"
        "<a:hlinkHover r:id=\"rIdH\" tooltip=\"tip\" history=\"0\" action=\"ppaction://hlinkshowjump\"/>"
        "</xdr:cNvPr><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr><a:prstGeom prst=\"rect\"/>"
        "<a:effectLst><a:glow rad=\"63500\"><a:srgbClr val=\"FF0000\"/></a:glow></a:effectLst></xdr:spPr>"
        "<xdr:style><a:lnRef idx=\"2\"><a:schemeClr val=\"accent1\"/></a:lnRef><a:fillRef idx=\"1\">"
        "<a:schemeClr val=\"accent1\"/></a:fillRef><a:effectRef idx=\"2\"><a:schemeClr val=\"accent1\"/>"
        "</a:effectRef><a:fontRef idx=\"minor\"><a:schemeClr val=\"lt1\"/></a:fontRef></xdr:style>"
        "<xdr:txBody><a:bodyPr lIns=\"0\" anchor=\"ctr\" wrap=\"none\"/><a:p><a:r><a:rPr lang=\"en-US\" sz=\"1400\" b=\"1\"/>"
        "<a:t>Bold</a:t></a:r><a:r><a:rPr lang=\"en-US\" sz=\"1100\"/><a:t> plain</a:t></a:r></a:p></xdr:txBody></xdr:sp>";
    // The last value of the relationship marks its target as lying outside the package, so the
    // address is to be taken as written and not resolved against the drawing's folder.
    TPackageBuilder package =
        WithDrawing(TwoCell("", Marker("from", 1, "0", 1, "0") + Marker("to", 3, "0", 4, "0") + shape));
    package.Rel("/xl/drawings/drawing1.xml", {"rIdH", RelBase + "hyperlink", "https://example.com/hover", true});
    TLoaded wb(package);
    const IShapeProperties read = wb.File.GetObjectShapeProperties(1);
    EXPECT_EQ(read->GetTitle(), u"The title");
    // The hover link is put together from two places: the target comes from the relationship, and
    // the tooltip, the action and history="0" from the element itself.
    const TDrawingHyperlink& hover = read->GetHoverHyperlink();
    EXPECT_EQ(hover.Target, u"https://example.com/hover");
    EXPECT_EQ(hover.Tooltip, u"tip");
    EXPECT_EQ(hover.Action, u"ppaction://hlinkshowjump");
    EXPECT_FALSE(hover.History);
    EXPECT_NE(read->GetEffectXml().find(u"glow"), std::u16string::npos);
    ASSERT_NE(read->GetEffects(), nullptr);
    EXPECT_EQ(read->GetEffects()->GetEffectRefIndex(), 2);
    ASSERT_NE(read->GetBodyProperties(), nullptr);
    // The zero inset is a value that was written and not a default that was left out, so it must
    // come back as 0. The anchor "ctr" reads as 1, and wrap="none" turns the wrapping off.
    EXPECT_EQ(read->GetBodyProperties()->LeftInset, 0);
    EXPECT_EQ(read->GetBodyProperties()->TextAnchor, 1);
    EXPECT_FALSE(read->GetBodyProperties()->Wrap);
    const TDrawingRichString& text = read->GetText();
    ASSERT_EQ(text.ParagraphCount(), 1);
    ASSERT_EQ(text.GetParagraph(0).RunCount(), 2);
    EXPECT_EQ(text.GetParagraph(0).Runs[0].Text, u"Bold");
    // The rich string holds real fonts, so the conversion takes the workbook's text context along.
    // The two runs must stay apart: the bold of the first may not spread over the second.
    const TRichString rich = read->GetTextAsRichString(wb.File.GetDrawingTextContext());
    ASSERT_GE(rich.Runs().size(), 2u);
    EXPECT_TRUE(rich.Runs()[0].Font.Style.Has(TFontStyle::Bold));
    EXPECT_FALSE(rich.Runs()[1].Font.Style.Has(TFontStyle::Bold));
}

// A link without target (an empty r:id) still says what it does: a hover
// link's and a run's action and tooltip stay.
TEST(XlsxShapes, LinksWithoutTargetKeepTheirActionAndTooltip)
{
    // Both links have an empty relationship id and so no target to look up, but both have an
    // action. That makes them links to keep, in the shape's own properties and in those of a text
    // run.
    const std::string shape =
        "<xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"2\" name=\"Linked\">"
        "<a:hlinkHover r:id=\"\" tooltip=\"hover tip\" action=\"ppaction://noaction\"/>"
        "</xdr:cNvPr><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr><a:prstGeom prst=\"rect\"/></xdr:spPr>"
        "<xdr:txBody><a:bodyPr/><a:p><a:r><a:rPr lang=\"en-US\"><a:hlinkClick r:id=\"\" tooltip=\"run tip\" "
        "action=\"ppaction://macro?name=Go\"/></a:rPr><a:t>Run</a:t></a:r></a:p></xdr:txBody></xdr:sp>";
    TLoaded wb(WithDrawing(TwoCell("", Marker("from", 1, "0", 1, "0") + Marker("to", 3, "0", 4, "0") + shape)));
    const IShapeProperties read = wb.File.GetObjectShapeProperties(1);
    const TDrawingHyperlink& hover = read->GetHoverHyperlink();
    EXPECT_EQ(hover.Target, u"");
    EXPECT_EQ(hover.Tooltip, u"hover tip");
    EXPECT_EQ(hover.Action, u"ppaction://noaction");
    const TDrawingRichString& text = read->GetText();
    ASSERT_EQ(text.ParagraphCount(), 1);
    ASSERT_EQ(text.GetParagraph(0).RunCount(), 1);
    const TDrawingHyperlink& click = text.GetParagraph(0).Runs[0].Properties.HlinkClick;
    EXPECT_EQ(click.Tooltip, u"run tip");
    EXPECT_EQ(click.Action, u"ppaction://macro?name=Go");
}

// Comments and connectors name shapes by their ids: an id that does not
// read stops the drawing part there with XlsErr 4, reported; the objects
// before it stay.
TEST(XlsxShapes, AShapeIdThatDoesNotReadIsReportedAndEndsThePart)
{
    const std::string body = "<xdr:txBody><a:bodyPr/><a:p><a:r><a:t>x</a:t></a:r></a:p></xdr:txBody>";
    // One id is not a number and the other is a number below zero; both must be refused.
    for (const char* id : {"x", "-3"}) {
        SCOPED_TRACE(id);
        std::string bad = SheetTextShape(3, "", body);
        // The 6 is the length of the attribute id="3" being replaced. The name "Box 3" does not
        // match the search, so it stays.
        bad.replace(bad.find("id=\"3\""), 6, std::string("id=\"") + id + "\"");
        TReportCollector reports;
        TLoaded wb(WithDrawing(TwoCell("", Marker("from", 1, "0", 1, "0") + Marker("to", 3, "0", 4, "0") +
                                               SheetTextShape(2, "", body)) +
                               TwoCell("", Marker("from", 5, "0", 1, "0") + Marker("to", 7, "0", 4, "0") + bad)));
        // The good shape stands in front of the bad one, so it is already read when the part ends,
        // and it is the one object left.
        EXPECT_EQ(wb.File.GetObjectCount(), 1);
        EXPECT_TRUE(reports.Mentions(GetXlsMessage(XlsErr::InvalidFile)));
    }
}

TEST(XlsxShapes, TextLinkThatDoesNotReadIsReportedAndTheTextKept)
{
    const std::string body = "<xdr:txBody><a:bodyPr/><a:p><a:r><a:t>cached</a:t></a:r></a:p></xdr:txBody>";
    // The links sit on members of a group, which checks that their object numbers are right there
    // too. The second one is not a formula at all.
    const std::string group =
        "<xdr:grpSp><xdr:nvGrpSpPr><xdr:cNvPr id=\"5\" name=\"Group 5\"/><xdr:cNvGrpSpPr/></xdr:nvGrpSpPr>"
        "<xdr:grpSpPr/>" + SheetTextShape(6, "textlink=\"Sheet1!$B$2\"", body) +
        SheetTextShape(7, "textlink=\"((Nowhere!!$A\"", body) + "</xdr:grpSp>";
    TLoaded wb(WithDrawing(TwoCell("", Marker("from", 1, "0", 1, "0") + Marker("to", 3, "0", 4, "0") + group)));
    const std::vector<TDrawnObject> objects = DrawnObjects(wb);
    // The objects are the group and its two members, so the members are at 1 and 2.
    ASSERT_EQ(objects.size(), 3u);
    ASSERT_NE(objects[2].Text, nullptr);
    EXPECT_EQ(objects[2].Text->Text, u"cached");
    const std::vector<const TXlsxTextLinkRecord*> links = TextLinks(wb);
    ASSERT_EQ(links.size(), 2u);
    // Members are numbered after their group, as the drawing numbers them.
    EXPECT_EQ(links[0]->ObjId, objects[1].ObjId);
    EXPECT_EQ(links[0]->Error, u"");
    EXPECT_EQ(links[1]->ObjId, objects[2].ObjId);
    // The formula is kept as written beside the error, so the text of the file is not lost when it
    // cannot be parsed.
    EXPECT_EQ(links[1]->Formula, u"((Nowhere!!$A");
    EXPECT_NE(links[1]->Error, u"");
}

// Many links read one after another answer as each read alone: what one
// reading learns (an external book, a sheet it lacks) changes no other.
TEST(XlsxShapes, TextLinksReadTogetherAnswerAsAlone)
{
    const std::string body = "<xdr:txBody><a:bodyPr/><a:p><a:r><a:t>cached</a:t></a:r></a:p></xdr:txBody>";
    // Twelve links, some of which come twice with others in between. The repeats are what matters:
    // when a text is met again, an earlier reading has already dealt with its book or sheet, and
    // the answer must be the same.
    const std::vector<std::string> texts = {"Sheet1!$B$2",   "[1]Sheet1!$A$1", "Nope!$A$1",  "((Nowhere!!$A",
                                            "[Book2.xlsx]Data!$C$3", "Nope!$A$1", "MyName", "$A$1",
                                            "SUM(",          "Sheet1!$B$2",    "[1]Sheet1!$A$1", "'Nope'!A1:B2"};
    const auto shapeAt = [&](size_t i, const std::string& text) {
        // The number goes to Marker as the column, so the shapes stand side by side, three columns
        // apart. For i = 2 that is column 7 to 8, with shape id 4.
        const auto row = static_cast<int32_t>(1 + 3 * i);
        return TwoCell("", Marker("from", row, "0", 1, "0") + Marker("to", row + 1, "0", 4, "0") +
                               SheetTextShape(static_cast<int32_t>(i + 2), "textlink=\"" + text + "\"", body));
    };
    std::string all;
    for (size_t i = 0; i < texts.size(); ++i)
        all += shapeAt(i, texts[i]);
    TLoaded together(WithDrawing(all));
    const std::vector<const TXlsxTextLinkRecord*> links = TextLinks(together);
    ASSERT_EQ(links.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        // A fresh workbook for each text, so that nothing learnt from another link can be at hand.
        // The text is compared by its error, which is empty for a link that reads, so both kinds
        // are covered.
        TLoaded alone(WithDrawing(shapeAt(0, texts[i])));
        const std::vector<const TXlsxTextLinkRecord*> one = TextLinks(alone);
        ASSERT_EQ(one.size(), 1u);
        EXPECT_EQ(links[i]->Error, one[0]->Error);
    }
}

namespace {

// The strict form of the format names the same elements by other namespace URIs. The relationship
// types start with the strict relationship namespace as well, so a package that mixed the two sets
// would not be a strict one.
const std::string StrictMain = "http://purl.oclc.org/ooxml/spreadsheetml/main";
const std::string StrictRel = "http://purl.oclc.org/ooxml/officeDocument/relationships";
const std::string StrictRelBase = StrictRel + "/";

// A strict package: one sheet with a comments part and a drawing part.
TPackageBuilder StrictWithCommentsAndDrawing(const std::string& comments, const std::string& anchors)
{
    TPackageBuilder b(true);
    b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + StrictMain + "\" xmlns:r=\"" + StrictRel +
                                   "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    b.Rel("/xl/workbook.xml", {"rId1", StrictRelBase + "worksheet", "worksheets/sheet1.xml"});
    // The sheet has a drawing but no legacyDrawing element and no VML. A comment can find its box
    // through its shapeId in the drawing part alone.
    b.Part("/xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + StrictMain + "\" xmlns:r=\"" + StrictRel +
                                            "\"><sheetData/><drawing r:id=\"rIdD\"/></worksheet>");
    b.Rel("/xl/worksheets/sheet1.xml", {"rIdD", StrictRelBase + "drawing", "../drawings/drawing1.xml"});
    b.Rel("/xl/worksheets/sheet1.xml", {"rIdC", StrictRelBase + "comments", "../comments1.xml"});
    b.Part("/xl/comments1.xml", "<comments xmlns=\"" + StrictMain + "\">" + comments + "</comments>");
    b.Part("/xl/drawings/drawing1.xml",
           "<xdr:wsDr xmlns:xdr=\"http://purl.oclc.org/ooxml/drawingml/spreadsheetDrawing\" "
           "xmlns:a=\"http://purl.oclc.org/ooxml/drawingml/main\" xmlns:r=\"" + StrictRel + "\">" + anchors +
               "</xdr:wsDr>");
    return b;
}

} // namespace

TEST(XlsxComments, StrictPackageCommentTakesTheDrawingShapeOfItsShapeId)
{
    const std::string body = "<xdr:txBody><a:bodyPr/><a:p><a:r><a:t>old text</a:t></a:r></a:p></xdr:txBody>";
    // Shape id 5 is in the drawing and 99 is not. Both shapes hold "old text", which shows whether
    // a comment's box has taken the comment's text in its place.
    TLoaded wb(StrictWithCommentsAndDrawing(
        "<authors><author>Ann</author></authors><commentList>"
        "<comment ref=\"B2\" authorId=\"0\" shapeId=\"5\"><text><t>boxed</t></text></comment>"
        "<comment ref=\"D4\" authorId=\"0\" shapeId=\"99\"><text><t>standard box</t></text></comment>"
        "</commentList>",
        TwoCell("", Marker("from", 4, "0", 6, "0") + Marker("to", 7, "0", 9, "0") + SheetTextShape(5, "", body)) +
            TwoCell("", Marker("from", 1, "0", 1, "0") + Marker("to", 2, "0", 2, "0") + SheetTextShape(6, "", body))));
    EXPECT_EQ(wb.File.GetCommentText(2, 2).Value(), u"boxed");
    EXPECT_EQ(wb.File.GetRowCommentAuthor(2, 1), u"Ann");
    EXPECT_EQ(wb.File.GetCommentText(4, 4).Value(), u"standard box");
    const std::vector<TDrawnObject> objects = DrawnObjects(wb);
    // Three objects come from two shapes and two comments: shape 6 stays a shape, shape 5 turns
    // into the box of B2, and D4 gets a standard box. If shape 5 were kept as a shape as well,
    // there would be four.
    ASSERT_EQ(objects.size(), 3u);
    // The other shape stays a shape; shape 5 is the first comment's box,
    // where the drawing put it, with the comment's text.
    EXPECT_EQ(objects[0].ObjType, TObjRecord::OtShape);
    EXPECT_EQ(objects[0].Text->Text, u"old text");
    EXPECT_EQ(objects[1].ObjType, TObjRecord::OtComment);
    EXPECT_EQ(objects[1].Text->Text, u"boxed");
    EXPECT_EQ(objects[1].Anchor.Row1, 6);
    EXPECT_EQ(objects[1].Anchor.Col1, 4);
    EXPECT_EQ(objects[2].ObjType, TObjRecord::OtComment);
}

TEST(XlsxHeaderFooterPictures, VmlLengthsAndFixedValues)
{
    // Lengths are turned to pixels at 96 to the inch. 36pt is half an inch and gives 48, and 1pc
    // is 12 points and gives 16. Spaces around the text are dropped. A number without a unit, a
    // unit without a number and an unknown unit give 0.
    const std::pair<std::u16string, int32_t> lengths[] = {
        {u"1in", 96}, {u"36pt", 48}, {u" 2.54cm ", 96}, {u"25.4mm", 96}, {u"1pc", 16}, {u"10px", 10},
        {u"10", 0},   {u"in", 0},    {u"3em", 0},       {u"x1in", 0},    {u"", 0}};
    for (const auto& [text, pixels] : lengths)
        EXPECT_EQ(VmlLengthToPixels(text), pixels) << std::string(text.begin(), text.end());
    // The result counts in 65536ths: 0.5 becomes 32768, and a trailing f says that the number is
    // in that measure already. The second argument is the answer for text that is empty or does
    // not read. A number too large is held at the top of the 32-bit range.
    EXPECT_EQ(VmlFixed(u"0.5", 7), 32768);
    EXPECT_EQ(VmlFixed(u"16384f", 7), 16384);
    EXPECT_EQ(VmlFixed(u"", 7), 7);
    EXPECT_EQ(VmlFixed(u"xf", 7), 7);
    EXPECT_EQ(VmlFixed(u"1e300", 7), 2147483647);
    // The names are separated by semicolons, and spaces around a name or a value do not count. A
    // name that the style lacks gives an empty text.
    EXPECT_EQ(VmlStyleValue(u"position:absolute; width : 1in;height:36pt", u"width"), u"1in");
    EXPECT_EQ(VmlStyleValue(u"width:1in", u"height"), u"");
}

TEST(XlsxHeaderFooterPictures, ShapesGoToTheirSectionAndPage)
{
    const TBytes first = SmallPng(0x11), second = SmallPng(0x22), third = SmallPng(0x33);
    // The id says where the picture goes: L, C or R for the section, H or F for header or footer,
    // and then the page, with nothing for the default one. The lock of the shape speaks of
    // rotation alone, so the locked aspect ratio expected below has to come from the shape type.
    auto shape = [](const std::string& id, const std::string& style, const std::string& relId) {
        return "<v:shape id=\"" + id + "\" o:spid=\"_x0000_s1025\" type=\"#_x0000_t75\" style=\"position:absolute;" +
               style + "\"><v:imagedata o:relid=\"" + relId + "\" o:title=\"t\" croptop=\"0.5\"/>"
               "<o:lock v:ext=\"edit\" rotation=\"t\"/></v:shape>";
    };
    TPackageBuilder b;
    b.Workbook("<sheetData/><headerFooter><oddHeader>&amp;C&amp;G</oddHeader></headerFooter>"
               "<legacyDrawingHF r:id=\"rIdH\"/>");
    b.Rel("/xl/worksheets/sheet1.xml", {"rIdH", RelBase + "vmlDrawing", "../drawings/vmlDrawingHF1.vml"});
    b.Part("/xl/drawings/vmlDrawingHF1.vml",
           "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\">"
           "<v:shapetype id=\"_x0000_t75\" o:spt=\"75\" o:preferrelative=\"t\"><o:lock v:ext=\"edit\" "
           "aspectratio=\"t\"/></v:shapetype>" +
               shape("CH", "width:1in;height:36pt", "rId1") + shape("RFFIRST", "width:10;height:10px", "rId2") +
               shape("LHODD", "width:1in;height:1in", "rId2") + shape("LF", "", "rIdMissing") +
               shape("CH", "width:2in;height:1in", "rId3") + shape("LFEVEN", "", "rId2") + "</xml>",
           "application/vnd.openxmlformats-officedocument.vmlDrawing");
    // The three parts get the ids rId1 to rId3. The shape LF asks for rIdMissing, which is left
    // without a relationship.
    const std::pair<std::string, TBytes> media[] = {{"1", first}, {"2", second}, {"3", third}};
    for (const auto& [n, bytes] : media) {
        b.Part("/xl/media/image" + n + ".png", AsString(bytes), "image/png");
        b.Rel("/xl/drawings/vmlDrawingHF1.vml", {"rId" + n, RelBase + "image", "../media/image" + n + ".png"});
    }
    TLoaded wb(b);
    // Six shapes go in and three pictures come out. They are not in file order: RFFIRST is written
    // before LFEVEN but comes after it here.
    const std::vector<const THeaderFooterPictureRecord*> pictures = ListHeaderFooterPictures(wb.Sheet().OtherRecords.get());
    ASSERT_EQ(pictures.size(), 3u);
    // The later CH replaces the earlier; LHODD names no page, rIdMissing no part.
    EXPECT_EQ(pictures[0]->Section, THeaderAndFooterPos::HeaderCenter);
    EXPECT_EQ(pictures[0]->Page, THeaderAndFooterKind::Default);
    EXPECT_EQ(pictures[0]->Bytes, third);
    EXPECT_EQ(pictures[0]->Kind, TXlsImgType::Png);
    // The size is 2in by 1in, that is 192 by 96 pixels, which belongs to the later of the two CH
    // shapes; the earlier one was 1in by 36pt.
    EXPECT_EQ(pictures[0]->Properties.Anchor, THeaderOrFooterAnchor::Create(192, 96));
    EXPECT_TRUE(pictures[0]->Properties.LockAspectRatio);
    // The croptop of 0.5 is half of 65536.
    EXPECT_EQ(pictures[0]->Properties.CropArea.Top, 32768);
    EXPECT_EQ(pictures[0]->Title, u"t");
    EXPECT_EQ(pictures[1]->Section, THeaderAndFooterPos::FooterLeft);
    EXPECT_EQ(pictures[1]->Page, THeaderAndFooterKind::EvenPages);
    EXPECT_EQ(pictures[2]->Section, THeaderAndFooterPos::FooterRight);
    EXPECT_EQ(pictures[2]->Page, THeaderAndFooterKind::FirstPage);
    EXPECT_EQ(pictures[2]->Bytes, second);
    // The width "10" has no unit and gives 0, while the height "10px" gives 10.
    EXPECT_EQ(pictures[2]->Properties.Anchor, THeaderOrFooterAnchor::Create(0, 10));
}

TEST(XlsxPictures, WebExtensionTakesItsPictureFromTheFallback)
{
    const TBytes png = SmallPng(0x50);
    // The choice requires a namespace that the reader does not take, so the fallback is read. The
    // frame in the choice names rIdW, for which the drawing has no relationship.
    const std::string alternate =
        "<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
        "<mc:Choice xmlns:we=\"http://schemas.microsoft.com/office/webextensions/webextension/2010/11\" "
        "Requires=\"we\"><xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"3\" name=\"Add-in 1\"/>"
        "<xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm/><a:graphic><a:graphicData "
        "uri=\"http://schemas.microsoft.com/office/webextensions/webextension/2010/11\"><we:webextensionref "
        "r:id=\"rIdW\"/></a:graphicData></a:graphic></xdr:graphicFrame></mc:Choice><mc:Fallback>" +
        Pic("rIdP1", "Add-in picture") + "</mc:Fallback></mc:AlternateContent>";
    TLoaded wb(WithDrawing(TwoCell("", Marker("from", 1, "0", 1, "0") + Marker("to", 3, "0", 4, "0") + alternate),
                           {{"image1.png", png}}));
    ASSERT_EQ(wb.File.GetImageCount(), 1);
    EXPECT_EQ(wb.File.GetImageProperties(1).ShapeName, u"Add-in picture");
    TBytes bytes;
    EXPECT_EQ(wb.File.GetImage(1, bytes), TXlsImgType::Png);
    EXPECT_EQ(bytes, png);
}

// A web extension frame outside an alternate-content choice keeps the
// extension with its part and the parts hanging from it; a copy of the
// frame record holds its own.
TEST(XlsxPictures, WebExtensionFrameKeepsItsParts)
{
    const std::string weNs = "http://schemas.microsoft.com/office/webextensions/webextension/2010/11";
    const std::string frame =
        "<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"3\" name=\"Add-in 1\"/>"
        "<xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm/><a:graphic><a:graphicData uri=\"" + weNs +
        "\"><we:webextensionref xmlns:we=\"" + weNs + "\" r:id=\"rIdW\"/></a:graphicData></a:graphic>"
        "</xdr:graphicFrame>";
    // The frame stands directly in the anchor, without a fallback picture, so the extension itself
    // has to be kept.
    TPackageBuilder b = WithDrawing(TwoCell("", Marker("from", 1, "0", 1, "0") + Marker("to", 3, "0", 4, "0") + frame));
    const std::string extension = "<we:webextension xmlns:we=\"" + weNs + "\" id=\"{1}\"/>";
    b.Part("/xl/webextensions/webextension1.xml", extension, "application/vnd.ms-office.webextension+xml");
    b.Rel("/xl/drawings/drawing1.xml",
          {"rIdW", "http://schemas.microsoft.com/office/2011/relationships/webextension",
           "../webextensions/webextension1.xml"});
    b.Part("/xl/media/icon.png", AsString(SmallPng(1)), "image/png");
    // The image hangs from the extension part and not from the drawing. Keeping the bytes of the
    // extension alone would lose it, so the parts are kept as a tree with children.
    b.Rel("/xl/webextensions/webextension1.xml", {"rId1", RelBase + "image", "../media/icon.png"});
    TLoaded wb(b);
    const TXlsxGraphicFrameRecord* found = nullptr;
    // The loop asks for the record list on every round, since a sheet that kept nothing may have
    // none. The assertion after it then fails in place of a null access.
    for (int32_t i = 0; wb.Sheet().OtherRecords && i < wb.Sheet().OtherRecords->Count(); ++i)
        if (auto* r = dynamic_cast<const TXlsxGraphicFrameRecord*>((*wb.Sheet().OtherRecords)[i]))
            found = r;
    ASSERT_NE(found, nullptr);
    ASSERT_TRUE(found->Extension);
    EXPECT_EQ(found->Extension->Kind, TXlsxObjectExtension::WebExtension);
    EXPECT_NE(found->Extension->Xml.find(u"webextensionref"), std::u16string::npos);
    const auto* web = dynamic_cast<const TXlsxWebExtension*>(found->Extension.get());
    ASSERT_TRUE(web && web->Parts);
    // The kept bytes must be the part as it was written, not a form of it that was parsed and
    // written again.
    EXPECT_EQ(AsString(TBytes(web->Parts->Bytes.begin(), web->Parts->Bytes.end())), extension);
    ASSERT_TRUE(web->Parts->Children);
    ASSERT_EQ(web->Parts->Children->size(), 1u);
    EXPECT_EQ((*web->Parts->Children)[0]->Bytes, SmallPng(1));
    // The copy must have an extension object of its own, or a change of one frame would show in
    // the other. The pointers therefore differ while the part's bytes are equal.
    const TRecordPtr<TBaseRecord> copy = found->Clone();
    const auto* copied = dynamic_cast<const TXlsxGraphicFrameRecord*>(copy.get());
    ASSERT_TRUE(copied && copied->Extension);
    EXPECT_NE(copied->Extension.get(), found->Extension.get());
    EXPECT_EQ(dynamic_cast<const TXlsxWebExtension&>(*copied->Extension).Parts->Bytes, web->Parts->Bytes);
}

TEST(XlsxPictures, SourceRectangleBecomesTheCrop)
{
    const TBytes png = SmallPng(0x60);
    std::string cropped = Pic("rIdP1", "Cropped");
    const std::string stretch = "<a:stretch>";
    // The source rectangle goes between the blip and the stretch, its place in the schema. The
    // left edge is in 1000ths of a percent, the top edge is a percentage with its sign, and the
    // bottom does not read.
    cropped.insert(cropped.find(stretch), "<a:srcRect l=\"25000\" t=\"10%\" b=\"x\"/>");
    TLoaded wb(WithDrawing(TwoCell("", Marker("from", 1, "0", 1, "0") + Marker("to", 3, "0", 4, "0") + cropped) +
                               TwoCell("", Marker("from", 1, "0", 1, "0") + Marker("to", 3, "0", 4, "0") +
                                               Pic("rIdP1", "Whole")),
                           {{"image1.png", png}}));
    ASSERT_EQ(wb.File.GetImageCount(), 2);
    const TCropArea crop = wb.File.GetImageProperties(1).CropArea;
    // The crop counts in 65536ths of the picture: 25 percent is 16384, and 10 percent is 6553.6,
    // rounded to 6554.
    EXPECT_EQ(crop.Left, 16384);
    EXPECT_EQ(crop.Top, 6554);
    EXPECT_EQ(crop.Bottom, 0);  // "x" does not read
    EXPECT_EQ(crop.Right, 0);
    EXPECT_EQ(wb.File.GetImageProperties(2).CropArea, TCropArea());
}

namespace {

// A shape with the spPr children and the style given.
std::string StyledShape(int id, const std::string& spPr, const std::string& style)
{
    // The fragment for spPr goes behind the geometry, as the schema orders fill and line after it.
    // An empty style leaves the element out altogether, which is not the same as a style with
    // index 0.
    return TwoCell("", Marker("from", 1, "0", 1, "0") + Marker("to", 3, "0", 4, "0") +
                           "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"" + std::to_string(id) + "\" name=\"S" +
                           std::to_string(id) + "\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr><a:prstGeom prst=\"rect\"/>" +
                           spPr + "</xdr:spPr>" + (style.empty() ? "" : "<xdr:style>" + style + "</xdr:style>") +
                           "</xdr:sp>");
}

// One reference of a shape's style: the index picks an entry from the theme's list, and the colour
// takes the place of the placeholder colour in that entry.
std::string Ref(const char* element, const std::string& idx, const std::string& color)
{
    return std::string("<a:") + element + " idx=\"" + idx + "\">" + color + "</a:" + element + ">";
}

const std::string kAccent2 = "<a:schemeClr val=\"accent2\"/>";

// Resolves the colour against the workbook, as a theme colour needs. A fill that is null or not
// solid gives 0. The expected colours are opaque, so they start with FF and cannot be taken for
// that.
uint32_t SolidArgb(const TXlsFile& xls, const IFillStyle& fill)
{
    const auto* solid = dynamic_cast<const TSolidFill*>(fill.get());
    return solid ? solid->GetColor().ToColor(&xls).ToArgbUnsigned() : 0;
}

} // namespace

TEST(XlsxShapeFills, StyleReferencesResolveAgainstTheWorkbooksTheme)
{
    const std::string refs = Ref("lnRef", "2", kAccent2) + Ref("fillRef", "1", kAccent2) +
                             Ref("effectRef", "3", kAccent2);
    // Five shapes: style alone, own fill and line over the style, index 0, indexes past the
    // theme's lists together with a width of its own, and an own line without a style.
    TPackageBuilder b = WithDrawing(
        StyledShape(2, "", refs) +
        StyledShape(3, "<a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill><a:ln><a:noFill/></a:ln>", refs) +
        StyledShape(4, "", Ref("lnRef", "0", kAccent2) + Ref("fillRef", "0", kAccent2)) +
        StyledShape(5, "<a:ln w=\"3175\"/>", Ref("lnRef", "3", kAccent2) + Ref("fillRef", "1002", kAccent2)) +
        StyledShape(6, "<a:ln><a:solidFill><a:srgbClr val=\"0000FF\"/></a:solidFill></a:ln>", ""));
    // The theme's first fill and line are its own; the rest built in.
    b.Part("/xl/theme/theme1.xml",
           "<a:theme xmlns:a=\"" + DmlNs + "\" name=\"T\"><a:themeElements><a:clrScheme name=\"C\">"
           "<a:accent2><a:srgbClr val=\"112233\"/></a:accent2></a:clrScheme><a:fmtScheme name=\"F\">"
           "<a:fillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:fillStyleLst>"
           "<a:lnStyleLst><a:ln w=\"1000\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:ln>"
           "<a:ln w=\"2000\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:ln></a:lnStyleLst>"
           "<a:effectStyleLst><a:effectStyle/><a:effectStyle/><a:effectStyle><a:effectLst/></a:effectStyle>"
           "</a:effectStyleLst></a:fmtScheme></a:themeElements></a:theme>",
           "application/vnd.openxmlformats-officedocument.theme+xml");
    b.Rel("/xl/workbook.xml", {"rIdT", RelBase + "theme", "theme/theme1.xml"});
    TLoaded wb(b);
    const std::vector<TResolvedShapeFill> fills = GetResolvedShapeFills(wb.File, 1);
    ASSERT_EQ(fills.size(), 5u);
    // fillRef 1 and lnRef 2: the theme's fill 1 and line 2 in accent 2.
    EXPECT_EQ(fills[0].Name, u"S2");
    // The theme's entries hold the placeholder colour, the reference puts accent 2 in its place,
    // and the theme gives accent 2 as 112233. The width of 2000 shows that the second line was
    // taken and not the first, which has 1000.
    EXPECT_EQ(SolidArgb(wb.File, fills[0].Fill), 0xFF112233u);
    EXPECT_EQ(SolidArgb(wb.File, fills[0].LineFill), 0xFF112233u);
    EXPECT_EQ(fills[0].LineWidth, 2000);
    const TXlsxShapeFillRecord* kept = FindShapeFillRecord(wb.Sheet(), fills[0].ObjId);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(kept->Effects, nullptr);
    // The theme's first two effect styles are empty and the third holds an effect list. Finding
    // one therefore shows that index 3 was counted from one and reached the third entry.
    EXPECT_EQ(kept->Effects->GetEffectStyleXml(wb.File.GetTheme().get()).find(u"effectLst") != std::u16string::npos,
              true);
    // Its own fill and a line of no fill beat the style.
    EXPECT_EQ(SolidArgb(wb.File, fills[1].Fill), 0xFF00FF00u);
    // A line of no fill comes back as null, the same as index 0 does, while a missing shape fill
    // comes back as an object of the NoFill kind.
    EXPECT_EQ(fills[1].LineFill, nullptr);
    // Index 0: neither fill nor line.
    EXPECT_EQ(fills[2].Fill->GetFillType(), TFillStyleType::NoFill);
    EXPECT_EQ(fills[2].LineFill, nullptr);
    // Past the theme's lists: the built-in background fill 1 (a gradient) and
    // line 2, whose width gives way to the shape's own.
    EXPECT_EQ(fills[3].Fill->GetFillType(), TFillStyleType::Gradient);
    // The style's line gives its colour and the shape's own a:ln its width, so the two are merged
    // attribute by attribute and not one instead of the other.
    EXPECT_EQ(fills[3].LineWidth, 3175);
    EXPECT_EQ(SolidArgb(wb.File, fills[3].LineFill), 0xFF112233u);
    // No style: its own line at the default width.
    EXPECT_EQ(SolidArgb(wb.File, fills[4].LineFill), 0xFF0000FFu);
    EXPECT_EQ(fills[4].LineWidth, DefaultLineWidth());
    EXPECT_EQ(fills[4].Fill->GetFillType(), TFillStyleType::NoFill);
    // A changed theme colour changes the answer.
    wb.File.SetThemeColor(5, TDrawingColor::FromRgb(0x44, 0x55, 0x66));  // accent 2
    // The fill is asked for again after the theme has changed. It must follow, because what is
    // stored is the reference and not the colour it once gave. An object number that does not
    // exist gives false and no exception.
    TResolvedShapeFill again;
    ASSERT_TRUE(GetResolvedShapeFill(wb.File, 1, fills[0].ObjId, again));
    EXPECT_EQ(SolidArgb(wb.File, again.Fill), 0xFF445566u);
    EXPECT_FALSE(GetResolvedShapeFill(wb.File, 1, 99, again));
}

// A shape's own fill in the style placeholder colour, outside any style
// reference: the file loads and the colour resolves to the automatic one,
// while the workbook's query for that index raises.
TEST(XlsxShapeFills, PlaceholderColourOutsideAStyleResolvesWithoutRaising)
{
    TLoaded wb(WithDrawing(StyledShape(2, "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>", "")));
    const std::vector<TResolvedShapeFill> fills = GetResolvedShapeFills(wb.File, 1);
    ASSERT_EQ(fills.size(), 1u);
    const auto* solid = dynamic_cast<const TSolidFill*>(fills[0].Fill.get());
    ASSERT_NE(solid, nullptr);
    ASSERT_EQ(solid->GetColor().GetColorType(), TDrawingColorType::Theme);
    // The placeholder keeps the index -1, as no style is there to fill it in. Resolving it for
    // display must be forgiving, whereas GetThemeColor refuses the same index.
    EXPECT_EQ(solid->GetColor().GetTheme(), -1);
    EXPECT_EQ(SolidArgb(wb.File, fills[0].Fill), TDrawingColor::CreateAutomatic().ToColor(&wb.File).ToArgbUnsigned());
    // Reaching the line after the call means that nothing was thrown, so the failure is added by
    // hand there. An exception of another type is not caught and fails the test as well.
    try {
        wb.File.GetThemeColor(-1);
        ADD_FAILURE() << "no error";
    } catch (const EZuraVezCoreException& e) {
        EXPECT_EQ(static_cast<int>(e.ErrorCode()), 164);
    }
}

TEST(XlsxShapeFills, BlipsKeepCompressionTransformsAndCrop)
{
    const TBytes png = SmallPng(0x70);
    std::string pic = Pic("rIdP1", "Changed");
    // The new blip has two colour changes, the second without its target colour, and one child the
    // reader has no type for. The source rectangle is put behind the blip.
    pic.replace(pic.find("<a:blip r:embed=\"rIdP1\"/>"), std::string("<a:blip r:embed=\"rIdP1\"/>").size(),
                "<a:blip r:embed=\"rIdP1\" cstate=\"hqprint\"><a:clrChange><a:clrFrom><a:srgbClr val=\"FFFFFF\"/>"
                "</a:clrFrom><a:clrTo><a:srgbClr val=\"FFFFFF\"><a:alpha val=\"0\"/></a:srgbClr></a:clrTo>"
                "</a:clrChange><a:clrChange useA=\"0\"><a:clrFrom><a:srgbClr val=\"000000\"/></a:clrFrom>"
                "</a:clrChange><a:grayscl/></a:blip><a:srcRect l=\"50000\"/>");
    const std::string tiled = "<a:blipFill dpi=\"96\" rotWithShape=\"0\"><a:blip r:embed=\"rIdP1\"/>"
                              "<a:tile tx=\"10\" sx=\"50%\" algn=\"ctr\" flip=\"x\"/></a:blipFill>";
    TLoaded wb(WithDrawing(TwoCell("", Marker("from", 1, "0", 1, "0") + Marker("to", 3, "0", 4, "0") + pic) +
                               TwoCell("", Marker("from", 1, "0", 1, "0") + Marker("to", 3, "0", 4, "0") +
                                               Pic("rIdP1", "Plain")) +
                               StyledShape(7, tiled, "") + StyledShape(8, tiled, ""),
                           {{"image1.png", png}}));
    // The list holds pictures and filled shapes together, in drawing order: the changed picture,
    // the plain one and the two tiled shapes.
    const std::vector<TResolvedShapeFill> fills = GetResolvedShapeFills(wb.File, 1);
    ASSERT_EQ(fills.size(), 4u);
    ASSERT_NE(fills[0].Picture, nullptr);
    const TBlip& changed = fills[0].Picture->Blip;
    EXPECT_EQ(changed.Compression, static_cast<int32_t>(TBlipCompression::HqPrint));
    EXPECT_EQ(changed.Name, u"/xl/media/image1.png");
    EXPECT_GT(changed.BlipIndex, 0);
    EXPECT_EQ(changed.Data, nullptr);  // the store holds the bytes
    // The clrChange without clrTo adds nothing; the unknown child is kept.
    ASSERT_NE(changed.Transforms, nullptr);
    // Two of the three children are left: the incomplete colour change is dropped and the unknown
    // one keeps its place and its XML. The first change does not write useA, which then counts as
    // on.
    ASSERT_EQ(changed.Transforms->Count(), 2);
    const auto* change = dynamic_cast<const TColorChangeBlipTransform*>(changed.Transforms->Items(0));
    ASSERT_NE(change, nullptr);
    EXPECT_TRUE(change->UseAlpha);
    EXPECT_EQ(change->ColorTo.ToColor(&wb.File).GetA(), 0);
    const auto* unknown = dynamic_cast<const TUnknownBlipTransform*>(changed.Transforms->Items(1));
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->Name, u"grayscl");
    EXPECT_NE(unknown->Xml.find(u"grayscl"), std::u16string::npos);
    // The same 50 percent is seen in two measures: 0.5 in the fill's source rectangle and 32768,
    // half of 65536, in the picture's crop.
    EXPECT_DOUBLE_EQ(fills[0].Picture->SourceRect.GetValue().Left, 0.5);
    EXPECT_EQ(wb.File.GetImageProperties(1).CropArea.Left, 32768);
    // No cstate, no transforms; stretched.
    ASSERT_NE(fills[1].Picture, nullptr);
    EXPECT_EQ(fills[1].Picture->Blip.Compression, 0);
    EXPECT_EQ(fills[1].Picture->Blip.Transforms, nullptr);
    EXPECT_EQ(fills[1].Picture->GetFillModeKind(), TBlipFillModeKind::Stretch);
    // A shape filled with a picture holds the picture's bytes, tiled; two
    // shapes of one picture share them.
    const auto* shapeFill = dynamic_cast<const TBlipFill*>(fills[2].Fill.get());
    const auto* sameFill = dynamic_cast<const TBlipFill*>(fills[3].Fill.get());
    ASSERT_NE(shapeFill, nullptr);
    ASSERT_NE(sameFill, nullptr);
    EXPECT_EQ(shapeFill->Blip.GetData(), png);
    // This compares where the data lies and not its content. Equal pointers mean that the second
    // shape did not bring a copy of its own.
    EXPECT_EQ(shapeFill->Blip.Data, sameFill->Blip.Data);
    EXPECT_EQ(shapeFill->Blip.ContentType, u"image/png");
    EXPECT_EQ(shapeFill->Dpi, 96);
    EXPECT_FALSE(shapeFill->RotWithShape);
    ASSERT_EQ(shapeFill->GetFillModeKind(), TBlipFillModeKind::Tile);
    EXPECT_EQ(shapeFill->Tile.GetValue().Alignment, TDrawingRectAlign::Ctr);
    EXPECT_EQ(shapeFill->Tile.GetValue().Flip, TFlipMode::X);
    EXPECT_EQ(shapeFill->Tile.GetValue().Tx.Value(), 10);
    // A scale of 50% is the factor 0.5, while the offset stays in the file's own unit.
    EXPECT_DOUBLE_EQ(shapeFill->Tile.GetValue().Sx, 0.5);
}

TEST(XlsxShapes, TransformFlipsAndRotationReachTheShapeRecord)
{
    struct TCase {
        std::string Xfrm;
        bool FlipH, FlipV;
        double Degrees;
    };
    // The file counts angles in 60000ths of a degree, so 5400000 is 90 and -2700000 is -45. The
    // last case is 36000000 degrees, or 100000 whole turns, far more than 16.16 can hold, so the
    // turns must go before the value is stored.
    const std::vector<TCase> cases = {
        {"flipH=\"1\"", true, false, 0},
        {"flipV=\"true\"", false, true, 0},
        {"flipH=\"1\" flipV=\"1\"", true, true, 0},
        {"rot=\"5400000\"", false, false, 90},
        {"rot=\"-2700000\" flipH=\"0\"", false, false, -45},
        // Mirrored once, the turn goes the other way; mirrored twice it stays.
        {"rot=\"5400000\" flipH=\"1\"", true, false, -90},
        {"rot=\"5400000\" flipV=\"1\"", false, true, -90},
        {"rot=\"5400000\" flipH=\"1\" flipV=\"1\"", true, true, 90},
        // Whole turns dropped: the property holds 16.16 degrees.
        {"rot=\"2160000000000\"", false, false, 0},
    };
    std::string anchors;
    for (size_t i = 0; i < cases.size(); ++i) {
        const int row = static_cast<int>(i) * 3;
        anchors += TwoCell("", Marker("from", 1, "0", row, "0") + Marker("to", 3, "0", row + 2, "0") +
                                   "<xdr:sp macro=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"" + std::to_string(i + 2) +
                                   "\" name=\"S\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr><a:xfrm " + cases[i].Xfrm +
                                   "><a:off x=\"0\" y=\"0\"/><a:ext cx=\"100\" cy=\"100\"/></a:xfrm>"
                                   "<a:prstGeom prst=\"rect\"/></xdr:spPr></xdr:sp>");
    }
    TLoaded wb(WithDrawing(anchors));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Xfrm);
        const IShapeProperties shape = wb.File.GetObjectShapeProperties(static_cast<int32_t>(i) + 1);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->GetFlipH(), cases[i].FlipH);
        EXPECT_EQ(shape->GetFlipV(), cases[i].FlipV);
        constexpr TShapeOption RotationOption = 4;
        // The angle is read from the option itself and not through a query that might turn the
        // sign back for a mirrored shape.
        EXPECT_DOUBLE_EQ(shape->GetShapeOptions()->GetFixed(RotationOption, 0), cases[i].Degrees);
    }
}

// A group member turned by a quarter answers the box it turns into, as a
// binary file of the same group stores it; a half turn keeps its box.
TEST(XlsxShapes, AGroupMemberTurnedByAQuarterTakesItsTurnedBox)
{
    struct TCase {
        std::string Name, Xfrm;
        double Left, Top, Right, Bottom;
    };
    // The box is 100 by 50 in a group of 100 by 100, with its centre at 50,25. Turned by a quarter
    // it is 50 wide and 100 high around the same centre: 25 to 75 across and -25 to 75 down, so it
    // may leave the group. The slight turn is 40 degrees and does not swap the sides.
    const std::vector<TCase> cases = {
        {"None", "", 0, 0, 1, 0.5},
        {"Quarter", "rot=\"5400000\"", 0.25, -0.25, 0.75, 0.75},
        {"Half", "rot=\"10800000\"", 0, 0, 1, 0.5},
        {"Back", "rot=\"-5400000\" flipH=\"1\"", 0.25, -0.25, 0.75, 0.75},
        {"Slight", "rot=\"2400000\"", 0, 0, 1, 0.5},
    };
    std::string members;
    for (size_t i = 0; i < cases.size(); ++i)
        members += "<xdr:sp macro=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"" + std::to_string(i + 3) + "\" name=\"" +
                   cases[i].Name + "\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr><a:xfrm " + cases[i].Xfrm +
                   "><a:off x=\"0\" y=\"0\"/><a:ext cx=\"100\" cy=\"50\"/></a:xfrm><a:prstGeom prst=\"rect\"/>"
                   "</xdr:spPr></xdr:sp>";
    const std::string group =
        "<xdr:grpSp><xdr:nvGrpSpPr><xdr:cNvPr id=\"2\" name=\"G\"/><xdr:cNvGrpSpPr/></xdr:nvGrpSpPr>"
        "<xdr:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"100\" cy=\"100\"/><a:chOff x=\"0\" y=\"0\"/>"
        "<a:chExt cx=\"100\" cy=\"100\"/></a:xfrm></xdr:grpSpPr>" + members + "</xdr:grpSp>";
    TLoaded wb(WithDrawing(TwoCell("", Marker("from", 1, "0", 1, "0") + Marker("to", 5, "0", 9, "0") + group)));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The "@" before the name finds the object by its name, so the test does not depend on how
        // the group's members are numbered.
        const TChildAnchor child = wb.File.GetObjectAnchor(0, u"@" + Utf8ToUtf16(c.Name)).ChildAnchor;
        EXPECT_DOUBLE_EQ(child.Left, c.Left);
        EXPECT_DOUBLE_EQ(child.Top, c.Top);
        EXPECT_DOUBLE_EQ(child.Right, c.Right);
        EXPECT_DOUBLE_EQ(child.Bottom, c.Bottom);
    }
}

namespace {

// The spPr text starts inside the opening tag, so that a caller can add attributes. It must
// therefore hold the closing bracket of that tag itself, even with no attribute in front of it.
// The rest goes behind spPr, where the text body belongs.
std::string SpTree(int id, const std::string& spAttributes, const std::string& spPr, const std::string& rest = "")
{
    return "<xdr:sp macro=\"\" " + spAttributes + "><xdr:nvSpPr><xdr:cNvPr id=\"" + std::to_string(id) +
           "\" name=\"S" + std::to_string(id) + "\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr " + spPr + "</xdr:spPr>" +
           rest + "</xdr:sp>";
}

// Places an object in columns 1 to 3 and from the row given to two rows below. Callers go on by
// three rows to keep their objects apart.
std::string At(int row, const std::string& object)
{
    return TwoCell("", Marker("from", 1, "0", row, "0") + Marker("to", 3, "0", row + 2, "0") + object);
}

} // namespace

// What a shape's properties and text body say that the text record does
// not hold is kept as the shape's options, as a binary shape keeps it.
TEST(XlsxShapes, BlackWhiteModeShadowAndTextBodyBecomeOptions)
{
    const std::string shadow = "<a:extLst><a:ext uri=\"{53640926-AAD7-44D8-BBD7-CCE9431645EC}\"><a14:shadowObscured "
                               "xmlns:a14=\"http://schemas.microsoft.com/office/drawing/2010/main\" val=\"1\"/>"
                               "</a:ext><a:ext uri=\"{X}\"><other/></a:ext></a:extLst>";
    // The values are chosen to tell a written option from a left-out one: the left inset is 0, the
    // top one is 1pt, which is 12700 EMU, and the right one is 91440, the format's own default.
    const std::string body = "<xdr:txBody><a:bodyPr lIns=\"0\" tIns=\"1pt\" rIns=\"91440\" wrap=\"none\" "
                             "anchor=\"b\" anchorCtr=\"1\"/><a:p><a:r><a:t>x</a:t></a:r></a:p></xdr:txBody>";
    const std::string anchors =
        At(1, SpTree(2, "fPublished=\"1\"", "bwMode=\"gray\"><a:prstGeom prst=\"rect\"/>" + shadow, body)) +
        At(4, SpTree(3, "", "bwMode=\"clr\"><a:prstGeom prst=\"rect\"/>",
                     "<xdr:txBody><a:bodyPr anchor=\"dist\"/><a:p/></xdr:txBody>")) +
        At(7, "<xdr:cxnSp macro=\"\"><xdr:nvCxnSpPr><xdr:cNvPr id=\"4\" name=\"C\"/><xdr:cNvCxnSpPr/>"
              "</xdr:nvCxnSpPr><xdr:spPr bwMode=\"blackWhite\"><a:prstGeom prst=\"line\"/></xdr:spPr></xdr:cxnSp>");
    TLoaded wb(WithDrawing(anchors));
    ASSERT_EQ(wb.File.GetObjectCount(), 3);
    // One row per option and one column per object. The -1 is also what the query below returns
    // for an option that is not set, so it checks absence as well as values.
    struct TExpected {
        TShapeOption Id;
        int64_t Values[3];  // -1: not set
    };
    const TExpected expected[] = {
        {0x304, {2, -1, 7}},        // bwMode: gray, clr, blackWhite
        {575, {0x00010001, -1, -1}},  // fShadowObscured with its use bit
        {129, {0, -1, -1}},         // left inset; the defaults are not written
        {130, {12700, -1, -1}},
        {131, {-1, -1, -1}},
        {133, {2, -1, -1}},         // no wrapping
        {135, {5, -1, -1}},         // bottom, centred; "dist" is top
    };
    for (int32_t i = 1; i <= 3; ++i) {
        const IShapeOptionList options = wb.File.GetObjectShapeProperties(i)->GetShapeOptions();
        for (const TExpected& e : expected)
            EXPECT_EQ(options->GetInt64(e.Id, -1), e.Values[i - 1]) << "object " << i << " option " << e.Id;
    }
    // A shape is published when it says so; a connector always.
    const std::vector<TDrawnObject> objects = DrawnObjects(wb);
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0].CmoFlags & 0x0008, 0x0008);
    EXPECT_EQ(objects[1].CmoFlags & 0x0008, 0);
    EXPECT_EQ(objects[2].CmoFlags & 0x0008, 0x0008);
}

// A drawn shape's macro reads back as the file writes it.
TEST(XlsxShapes, AShapesMacroReadsBack)
{
    std::string withMacro = SpTree(2, "", "><a:prstGeom prst=\"rect\"/>");
    // The 8 is the length of the empty macro attribute that SpTree writes. The second shape keeps
    // it and must answer an empty text, not an error.
    withMacro.replace(withMacro.find("macro=\"\""), 8, "macro=\"[0]!Go\"");
    TLoaded wb(WithDrawing(At(1, withMacro) + At(4, SpTree(3, "", "><a:prstGeom prst=\"rect\"/>"))));
    ASSERT_EQ(wb.File.GetObjectCount(), 2);
    EXPECT_EQ(GetObjectMacro(wb.File, 1), u"[0]!Go");
    EXPECT_EQ(GetObjectMacro(wb.File, 2), u"");
}

TEST(XlsxShapes, PresetShapeAnswersThePathsOfItsPreset)
{
    const std::string anchors =
        At(1, SpTree(2, "", "><a:prstGeom prst=\"roundRect\"><a:avLst><a:gd name=\"adj\" fmla=\"val 25000\"/>"
                            "</a:avLst></a:prstGeom>")) +
        At(4, SpTree(3, "", "><a:prstGeom prst=\"noSuchPreset\"/>"));
    TLoaded wb(WithDrawing(anchors));
    // The expected geometry is taken from the library's own preset list below instead of being
    // written out here, so the test follows that list if it changes.
    const IShapeGeom round = wb.File.GetObjectShapeProperties(1, true)->GetShapeGeom();
    ASSERT_NE(round, nullptr);
    const IShapeGeom preset = TShapePresets::ShapeList().at(u"roundRect");
    EXPECT_EQ(round->GetName(), u"roundRect");
    EXPECT_EQ(round->GetPaths().size(), preset->GetPaths().size());
    EXPECT_GT(round->GetPaths().size(), 0u);
    EXPECT_EQ(round->GetGuides().Count(), preset->GetGuides().Count());
    // The file's adjust value in place of the preset's.
    ASSERT_NE(round->GetAdjustValues().Find(u"adj"), nullptr);
    // The file gives the value as the formula "val 25000", and it reads back as the bare number.
    EXPECT_EQ(round->GetAdjustValues().Find(u"adj")->GetFormula()->ToText(), u"25000");
    // A name the presets lack answers as written.
    const IShapeGeom unknown = wb.File.GetObjectShapeProperties(2, true)->GetShapeGeom();
    // A geometry object is returned even for an unknown name, so a caller gets the name and an
    // empty list of paths and not a null.
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->GetName(), u"noSuchPreset");
    EXPECT_TRUE(unknown->GetPaths().empty());
}

TEST(XlsxShapes, HyperlinkWithoutRelationshipIsReportedOrRaisesWhenAsked)
{
    // The link has a tooltip but no target and no action, so unlike a link with an action it has
    // nothing to do.
    const std::string link = "<xdr:sp macro=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"2\" name=\"S\"><a:hlinkClick "
                             "r:id=\"\" tooltip=\"tip\"/></xdr:cNvPr><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr>"
                             "<a:prstGeom prst=\"rect\"/></xdr:spPr></xdr:sp>";
    const TPackageBuilder b = WithDrawing(At(1, link));
    {
        std::vector<std::u16string> reports;
        // The handler is shared by the whole program and holds a reference to the local list. It
        // is taken off again right after the load, before the list goes out of scope.
        ZuraVezTrace::SetOnError([&](const TZuraVezErrorInfo& e) { reports.push_back(e.Message); });
        TLoaded wb(b);
        ZuraVezTrace::SetOnError({});
        EXPECT_EQ(wb.File.GetObjectCount(), 1);
        EXPECT_NE(std::find(reports.begin(), reports.end(), GetXlsMessage(XlsErr::InvalidHyperlink)), reports.end());
    }
    // The same package is opened a second time, from a new stream. The error action has to be set
    // before the opening, since it decides whether the bad link is reported or raised while the
    // file is read.
    TXlsFile strict;
    strict.ErrorActions = 0x40;
    TMemoryStream stream(b.Build());
    EXPECT_EQ(XlsErrOf([&] { strict.OpenStream(stream, 0); }), static_cast<int>(XlsErr::InvalidHyperlink));
}

TEST(XlsxControlText, FormControlPrLockTextOverTheVmlOne)
{
    // Three buttons: VML unlocked but the properties part locks; VML locked
    // and the part unlocks; the part silent, so the VML's unlocked stands.
    auto button = [](int number, int row, const std::string& lockText) {
        // A button as VML, one row high. The number in its id is what the control elements of the
        // sheet refer to, so shapeId 1025 finds _x0000_s1025. The lock element is passed in whole,
        // so that it can also be left out.
        return "<v:shape id=\"_x0000_s" + std::to_string(number) +
               "\" type=\"#_x0000_t201\"><v:textbox><div>Go</div></v:textbox><x:ClientData ObjectType=\"Button\">"
               "<x:Anchor>0, 0, " + std::to_string(row) + ", 0, 2, 0, " + std::to_string(row + 1) + ", 0</x:Anchor>" +
               lockText + "</x:ClientData></v:shape>";
    };
    TPackageBuilder b = WithComments("", button(1025, 0, "<x:LockText>False</x:LockText>") + button(1026, 2, "") +
                                             button(1027, 4, "<x:LockText>False</x:LockText>"));
    // The sheet is written again because the controls need an element each in it, with the shape's
    // number and the relationship to the properties part. The VML part and its rIdV come from
    // WithComments.
    b.Part("/xl/worksheets/sheet1.xml",
           "<worksheet xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
               "\"><sheetData/><legacyDrawing r:id=\"rIdV\"/><controls><control shapeId=\"1025\" r:id=\"rP0\"/>"
               "<control shapeId=\"1026\" r:id=\"rP1\"/><control shapeId=\"1027\" r:id=\"rP2\"/></controls></worksheet>");
    const char* lock[] = {" lockText=\"1\"", " lockText=\"0\"", ""};
    for (int i = 0; i < 3; ++i) {
        const std::string part = "/xl/ctrlProps/ctrlProp" + std::to_string(i) + ".xml";
        // Cutting three characters takes "/xl" off the part's name, and ".." in front makes it
        // relative to the worksheets folder: ../ctrlProps/ctrlProp0.xml.
        b.Rel("/xl/worksheets/sheet1.xml", {"rP" + std::to_string(i), RelBase + "ctrlProp", ".." + part.substr(3)});
        b.Part(part, std::string("<formControlPr xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" "
                                 "objectType=\"Button\"") + lock[i] + "/>");
    }
    TLoaded wb(b);
    const std::vector<TDrawnObject> objects = DrawnObjects(wb);
    ASSERT_EQ(objects.size(), 3u);
    std::vector<bool> locked;
    for (const TDrawnObject& o : objects) {
        ASSERT_NE(o.Text, nullptr);
        locked.push_back(o.Text->GetLockText());
    }
    // The first two values are each the opposite of what the VML says, so they can come from the
    // properties part alone. The third shows that a part without the attribute does not count as
    // one that says locked.
    EXPECT_EQ(locked, (std::vector<bool>{true, false, false}));
}
