// Legacy VML shapes: colours, shape-type defaults, text boxes, pictures and
// client data settings, as the sheet's drawing records and kept fills hold
// them; the comments part's extension list kept with the notes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "PackageFixture.h"
#include "app/WorkbookDumpShapes.h"
#include "drawing/officeart/EscherRecord.h"
#include "drawing/officeart/PictureToPng.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/officeart/ShapeOptions.h"
#include "drawing/sheetdrawing/DrawingObjects.h"
#include "drawing/sheetdrawing/DrawingPictures.h"
#include "drawing/sheetdrawing/ObjRecord.h"
#include "drawing/sheetdrawing/TxoRecord.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "formulas/FormulaToText.h"
#include "platform/Utf.h"
#include "openxml/FutureStorage.h"
#include "openxml/XlsxShapeFillRecord.h"
#include "openxml/XlsxVmlShapes.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsShapeFills.h"

using namespace zv;
using namespace zv::test;

namespace {

// Gives a colour a text the tests can compare. A system colour keeps its number ("sys21") instead
// of being resolved, so a machine's own theme can't change the result; other colours become eight
// hex digits with alpha first, as "FF0C0C0C". The null argument means that no palette is given for
// the conversion.
std::string ColorText(const TDrawingColor& c)
{
    if (c.GetColorType() == TDrawingColorType::System)
        return "sys" + std::to_string(c.GetSystem());
    // Eight digits and the closing zero need nine characters, so the buffer has room.
    char text[12];
    std::snprintf(text, sizeof text, "%08X", c.ToColor(nullptr).ToArgbUnsigned());
    return text;
}

// What the drawing holds of one object.
struct TObjectSeen {
    int32_t Type = -1;
    int32_t CmoFlags = 0;
    bool AutoPict = false, Camera = false, Control = false;
    // Both pointers are borrowed from the loaded workbook. They stay null for an object without
    // text or without a kept fill, and the TLoaded they came from has to outlive them.
    const TTxo* Text = nullptr;
    const TXlsxShapeFillRecord* Fill = nullptr;
};

// Walks the sheet's drawing tree and gathers what is known of its objects under their object ids.
// A sheet without a tree gives an empty map, so a caller's size check fails before anything is
// looked up.
std::map<int32_t, TObjectSeen> ObjectsOf(const TLoaded& wb)
{
    std::map<int32_t, TObjectSeen> seen;
    const TEscherContainerRecord* root = wb.File.Drawings().Tree(wb.File.Workbook(), wb.Sheet()).Root();
    if (!root)
        return seen;
    ForEachEscherRecord(*root, [&](const TEscherRecord& r, int) {
        const auto* data = dynamic_cast<const TEscherClientDataRecord*>(&r);
        // The cast to TEscherClientDataRecord can also match a text box record. Those are sorted
        // out here, as the OBJ is wanted from the plain client data.
        const TObjRecord* obj =
            data && !dynamic_cast<const TEscherClientTextBoxRecord*>(data) ? ObjOf(*data) : nullptr;
        if (!obj)
            return;
        // Two objects with the same id would share one entry, the later one overwriting the
        // earlier. The count a test expects therefore also shows that the ids are distinct.
        TObjectSeen& s = seen[obj->GetObjId()];
        s.Type = obj->GetObjType();
        s.CmoFlags = obj->GetCmoFlags();
        s.AutoPict = obj->GetPioGrbitFlag(0x0001);
        s.Control = obj->GetPioGrbitFlag(0x0010);
        s.Camera = obj->GetPioGrbitFlag(0x0080);
        // The text is reached from the same client data record as the OBJ, while the fill record
        // is looked up on the sheet by object id.
        s.Text = TextOf(*data);
        s.Fill = FindShapeFillRecord(wb.Sheet(), obj->GetObjId());
    });
    return seen;
}

// Builds a one-sheet package whose legacyDrawing points to a VML part holding the given shapes.
// Relationships the shapes use themselves, such as rIdI for an image, must be added by the caller
// to the VML part, not to the sheet.
TPackageBuilder WithVml(const std::string& shapes, const std::string& comments = "")
{
    TPackageBuilder b;
    b.Workbook("<sheetData/><legacyDrawing r:id=\"rIdV\"/>");
    b.Rel("/xl/worksheets/sheet1.xml", {"rIdV", RelBase + "vmlDrawing", "../drawings/vmlDrawing1.vml"});
    b.Part("/xl/drawings/vmlDrawing1.vml",
           "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
           "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">" + shapes + "</xml>",
           "application/vnd.openxmlformats-officedocument.vmlDrawing");
    // Without comments neither the part nor its relationship is written, so a test of plain shapes
    // has no notes to match.
    if (!comments.empty()) {
        b.Rel("/xl/worksheets/sheet1.xml", {"rIdC", RelBase + "comments", "../comments1.xml"});
        b.Part("/xl/comments1.xml", "<comments xmlns=\"" + MainNs + "\">" + comments + "</comments>");
    }
    return b;
}

// The data argument starts inside the ObjectType attribute, so the caller has to close the quote
// and the tag. Passing Pict"><x:Camera/> gives <x:ClientData
// ObjectType="Pict"><x:Camera/></x:ClientData>.
std::string Shape(const std::string& attributes, const std::string& children, const std::string& type,
                  const std::string& data)
{
    return "<v:shape type=\"#_x0000_t" + type + "\" " + attributes + ">" + children + "<x:ClientData ObjectType=\"" +
           data + "</x:ClientData></v:shape>";
}

} // namespace

TEST(VmlColors, NamesHexIndexesAndSystemColours)
{
    // A palette that answers index i with the grey (i, i, i), which makes the index visible in the
    // result: 12 comes out as FF0C0C0C.
    const TVmlPaletteColor palette = [](int32_t i) { return TDrawingColor::FromRgb(i, i, i); };
    struct TCase {
        const char16_t* Text;
        bool Reads;
        const char* Color;
    };
    // The word or hex value before the bracket wins if it can be read, and the index is the
    // fallback. So "windowText [12]" is sys30 and not palette entry 12, while "odd [12]" does go
    // to the palette. Three hex digits are doubled: #f0a becomes FF00AA.
    const TCase cases[] = {TCase{u"infoBackground [80]", true, "sys21"},
                           TCase{u"#ffffe1 [80]", true, "FFFFFFE1"},
                           TCase{u"unknown [67]", true, "sys7"},  // the index's system colour
                           TCase{u"none [81]", true, "00000000"},  // an index without one: automatic
                           TCase{u"odd [12]", true, "FF0C0C0C"},   // below 64: the palette
                           TCase{u"windowText [12]", true, "sys30"},
                           TCase{u"Red", true, "FFFF0000"},
                           TCase{u" #f0a ", true, "FFFF00AA"},
                           TCase{u"#ccc [67]", true, "FFCCCCCC"},
                           TCase{u"[80]", false, ""},        // the bracket first: a plain colour
                           TCase{u"odd [x]", false, ""},
                           TCase{u"odd ]80[", false, ""},
                           TCase{u"infoBackground", false, ""},  // system names only before an index
                           TCase{u"#ggg", false, ""},
                           TCase{u"", false, ""}};
    for (const TCase& c : cases) {
        // The loop takes its cases by reference, so the address difference is the position in the
        // array and names the failing case.
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        TDrawingColor color;
        ASSERT_EQ(ParseVmlColor(c.Text, palette, color), c.Reads);
        // After a refused text the colour has no expected value, so it isn't compared.
        if (c.Reads) {
            EXPECT_EQ(ColorText(color), c.Color);
        }
    }
}

TEST(VmlShapeTypes, NumbersBooleansAndAlignmentNames)
{
    // The string holds a real zero character where the XML spells _x0000_. The explicit length 6
    // is needed, since a plain literal would end at that zero; without the zero, as on the next
    // line, the type isn't recognised.
    EXPECT_EQ(VmlShapeTypeNumber(std::u16string(u"#\0t202", 6)), 202);
    EXPECT_EQ(VmlShapeTypeNumber(u"#t202"), -1);
    EXPECT_EQ(VmlShapeTypeNumber(std::u16string(u"#\0tx", 4)), -1);
    for (const char16_t* yes : {u"t", u"T", u"true", u"True"})
        EXPECT_TRUE(VmlBoolFromText(yes));
    // The true words are matched as spelled: "True" counts, but "TRUE" and "1" don't.
    for (const char16_t* no : {u"f", u"TRUE", u"1", u""})
        EXPECT_FALSE(VmlBoolFromText(no));
    // The default stands in for an empty attribute alone. A text that is present but not a true
    // word gives false, even when the default is true.
    EXPECT_TRUE(VmlBoolAttr(u"", true));
    EXPECT_FALSE(VmlBoolAttr(u"yes", true));
    // Client data items: anything but a false word, the empty element too.
    EXPECT_TRUE(VmlClientDataBool(u""));
    EXPECT_TRUE(VmlClientDataBool(u"anything"));
    EXPECT_FALSE(VmlClientDataBool(u" False "));
    // Alignment names are matched with their case. "center" isn't known and falls back to 1, where
    // "Center" gives 2.
    EXPECT_EQ(VmlTextHAlign(u"Center"), 2);
    EXPECT_EQ(VmlTextHAlign(u"Justify"), 4);
    EXPECT_EQ(VmlTextHAlign(u"center"), 1);
    EXPECT_EQ(VmlTextVAlign(u"Bottom"), 3);
    EXPECT_EQ(VmlTextVAlign(u"Distributed"), 7);
    EXPECT_EQ(VmlTextVAlign(u"Top"), 1);
}

TEST(VmlShapes, TypeDefaultsColoursTextAndClientData)
{
    TBytes png;
    // A single opaque pixel is enough of a picture. The encoded bytes are compared in full later,
    // so they are kept in a variable.
    ASSERT_TRUE(RgbaToPng(TBytes{1, 2, 3, 255}, 1, 1, png));
    // The type with o:spt="x" has no readable number, so its stroked="f" must not reach the
    // checkbox that asks for type 9 and is expected to have a line.
    const std::string shapes =
        // A type that is not filled and locks its aspect; a later one of
        // the same number replaces it.
        "<v:shapetype id=\"_x0000_t201\" o:spt=\"201\"/>"
        "<v:shapetype id=\"_x0000_t201\" o:spt=\"201\" filled=\"f\"><o:lock v:ext=\"edit\" aspectratio=\"t\"/>"
        "</v:shapetype><v:shapetype id=\"_x0000_t9\" o:spt=\"x\" stroked=\"f\"/>" +
        Shape("id=\"_x0000_s1025\" fillcolor=\"buttonFace [67]\" strokecolor=\"#123456\"",
              "<v:textbox style=\"mso-direction-alt:auto\"><div style='text-align:center'><font face=\"Tahoma\" "
              "size=\"160\">Press &amp;\n   <b>go</b></font></div><div>now</div></v:textbox>",
              "201",
              "Button\"><x:Anchor>1, 0, 1, 0, 3, 0, 3, 0</x:Anchor><x:AutoFill>False</x:AutoFill>"
              "<x:AutoLine>f</x:AutoLine><x:DefaultSize/><x:Disabled>True</x:Disabled><x:LockText>False</x:LockText>"
              "<x:TextHAlign>Right</x:TextHAlign><x:TextVAlign>Bottom</x:TextVAlign>") +
        // Filled by its own attribute, the type's aspect lock switched off.
        Shape("id=\"_x0000_s1026\" filled=\"t\" stroked=\"f\"",
              "<o:lock v:ext=\"edit\" aspectratio=\"f\"/><v:imagedata o:relid=\"rIdI\" o:title=\"pic\"/>", "201",
              "Pict\"><x:Anchor>4, 0, 1, 0, 6, 0, 3, 0</x:Anchor><x:AutoPict/><x:Camera/><x:MapOCX/>"
              "<x:FmlaPict>$A$1</x:FmlaPict>") +
        // An unknown type number: filled and stroked.
        Shape("id=\"_x0000_s1027\"", "", "9",
              "Checkbox\"><x:Anchor>7, 0, 1, 0, 9, 0, 3, 0</x:Anchor>") +
        Shape("id=\"_x0000_s1028\" fillcolor=\"infoBackground [80]\" strokecolor=\"none [81]\"", "<v:textbox/>",
              "202", "Note\"><x:Anchor>1, 0, 5, 0, 3, 0, 8, 0</x:Anchor><x:Row>4</x:Row><x:Column>0</x:Column>");
    // The comment at A5 belongs to the note shape with Row 4 and Column 0, as client data counts
    // both from zero. The extLst sits beside the comment list, so it belongs to no single note.
    TPackageBuilder b = WithVml(shapes, "<authors><author>A</author></authors><commentList>"
                                        "<comment ref=\"A5\" authorId=\"0\"><text><t>note</t></text></comment>"
                                        "</commentList><extLst><ext uri=\"{X}\"><kept/></ext></extLst>");
    // The relationship hangs on the VML part, because that is where o:relid="rIdI" is written.
    b.Rel("/xl/drawings/vmlDrawing1.vml", {"rIdI", RelBase + "image", "../media/image1.png"});
    b.Part("/xl/media/image1.png", std::string(png.begin(), png.end()), "image/png");
    TLoaded wb(b);
    const std::map<int32_t, TObjectSeen> objects = ObjectsOf(wb);
    ASSERT_EQ(objects.size(), 4u);
    // The object ids aren't known beforehand, so the shapes are found by their OBJ type: 7, 8, 11
    // and 25. The pointers lead into the objects map, which must stay unchanged; the size check
    // shows that no two shapes share a type.
    std::map<int32_t, const TObjectSeen*> byType;
    for (const auto& [id, o] : objects)
        byType[o.Type] = &o;
    ASSERT_EQ(byType.size(), 4u);

    const TObjectSeen& button = *byType.at(7);
    ASSERT_NE(button.Fill, nullptr);
    EXPECT_FALSE(button.Fill->Fill->HasFill);  // the type's filled="f"
    // The fill colour is kept even though the fill is switched off. The cast is to a reference, so
    // a fill of another kind throws and fails the test instead of being read wrongly.
    EXPECT_EQ(ColorText(dynamic_cast<const TSolidFill&>(*button.Fill->Fill->Fill).GetColor()), "sys7");
    // AutoLine is false in the client data, yet the line remains: that setting clears the
    // automatic flag and doesn't remove the stroke.
    ASSERT_TRUE(button.Fill->Line->HasLine);
    EXPECT_EQ(ColorText(dynamic_cast<const TSolidFill&>(*button.Fill->Line->Line->Fill).GetColor()), "FF123456");
    ASSERT_NE(button.Text, nullptr);
    // The line break and the spaces before <b> shrink to a single space, and the second div begins
    // a new line.
    EXPECT_EQ(button.Text->Text, u"Press & go\nnow");
    // The horizontal alignment is in bits 1 to 3 and the vertical one in bits 4 to 6. Right and
    // Bottom are both 3, so the two fields hold 0x0006 and 0x0030.
    EXPECT_EQ((button.Text->Options >> 1) & 7, 3);
    EXPECT_EQ((button.Text->Options >> 4) & 7, 3);
    // This bit is the text lock, cleared by LockText False.
    EXPECT_EQ(button.Text->Options & 0x0200, 0);
    EXPECT_EQ(button.CmoFlags & 0x6000, 0);       // no auto fill, no auto line
    EXPECT_EQ(button.CmoFlags & 0x0084, 0x0084);  // default size, disabled

    const TObjectSeen& picture = *byType.at(8);
    ASSERT_NE(picture.Fill, nullptr);
    // The shape's own filled="t" overrides the filled="f" it would take from type 201.
    EXPECT_TRUE(picture.Fill->Fill->HasFill);
    EXPECT_FALSE(picture.Fill->Line->HasLine);
    ASSERT_NE(picture.Fill->Picture, nullptr);
    // The picture is stored byte for byte as it was in the package.
    EXPECT_EQ(picture.Fill->Picture->Blip.GetData(), png);
    // The three flags come from the empty elements AutoPict, Camera and MapOCX, the last of which
    // sets Control.
    EXPECT_TRUE(picture.AutoPict && picture.Camera && picture.Control);

    const TObjectSeen& check = *byType.at(11);
    EXPECT_TRUE(check.Fill->Fill->HasFill);
    EXPECT_TRUE(check.Fill->Line->HasLine);
    EXPECT_EQ(check.Text, nullptr);
    // With neither AutoFill nor AutoLine in the client data, both automatic bits are on, the
    // opposite of the button above.
    EXPECT_EQ(check.CmoFlags & 0x6000, 0x6000);

    const TObjectSeen& note = *byType.at(25);
    EXPECT_EQ(ColorText(dynamic_cast<const TSolidFill&>(*note.Fill->Fill->Fill).GetColor()), "sys21");
    EXPECT_EQ(ColorText(dynamic_cast<const TSolidFill&>(*note.Fill->Line->Line->Fill).GetColor()), "00000000");
    ASSERT_NE(note.Text, nullptr);
    // The shape's own textbox is empty, so this text can only come from the comments part.
    EXPECT_EQ(note.Text->Text, u"note");

    // The comments part's extension list stays with the notes.
    const TMiscRecordList& notes = *wb.Sheet().Notes;
    // The notes list mixes record kinds, so the kept extension is picked out by its type. Exactly
    // one is expected, which would also catch it being stored twice.
    int32_t kept = 0;
    for (int32_t i = 0; i < notes.Count(); ++i)
        if (const auto* f = dynamic_cast<const TFutureStorageRecord*>(notes[i])) {
            ++kept;
            EXPECT_NE(f->Xml.find(u"<kept"), std::u16string::npos);
        }
    EXPECT_EQ(kept, 1);
    // The count runs up to the last row with a comment, here row 5 for A5, although there is just
    // one comment.
    EXPECT_EQ(wb.File.GetCommentRowCount(), 5);
}

TEST(VmlShapes, AShapeTypeLockReachesItsShapes)
{
    // The type has no id, only its number in o:spt, and the shapes still find it through the 201
    // in their type attribute. The first shape inherits the aspect lock, and the second turns it
    // off with its own o:lock.
    TLoaded wb(WithVml("<v:shapetype o:spt=\"201\"><o:lock aspectratio=\"t\"/></v:shapetype>" +
                       Shape("id=\"_x0000_s1025\"", "", "201", "Label\"><x:Anchor>1, 0, 1, 0, 3, 0, 3, 0</x:Anchor>") +
                       Shape("id=\"_x0000_s1026\"", "<o:lock aspectratio=\"f\"/>", "201",
                             "Label\"><x:Anchor>4, 0, 1, 0, 6, 0, 3, 0</x:Anchor>")));
    std::vector<bool> locks;
    const TEscherContainerRecord* root = wb.File.Drawings().Tree(wb.File.Workbook(), wb.Sheet()).Root();
    ASSERT_NE(root, nullptr);
    ForEachEscherRecord(*root, [&](const TEscherRecord& r, int) {
        const auto* data = dynamic_cast<const TEscherClientDataRecord*>(&r);
        if (!data || dynamic_cast<const TEscherClientTextBoxRecord*>(data) || !ObjOf(*data))
            return;
        // The options aren't in the client data but in a sibling record, so the search goes up to
        // the shape container and looks there.
        const auto* shape = dynamic_cast<const TEscherSpContainerRecord*>(data->Parent);
        const TEscherRecord* opt = shape ? FindShapeOpt(*shape) : nullptr;
        // Inside the lambda a failed assertion leaves this one call, not the test. The missing
        // entry then makes the comparison of the whole list fail as well.
        ASSERT_NE(opt, nullptr);
        // Bit 0x80 of property 127 is the aspect lock, and a shape that doesn't set it reads as
        // false.
        locks.push_back(TShapeOptions::FromRecord(*opt).GetFlag(127, 0x80, false));
    });
    EXPECT_EQ(locks, (std::vector<bool>{true, false}));
}

namespace {

// What a picture of cells and a vertical text box keep in the drawing.
struct TCameraSeen {
    int32_t Type = -1;
    bool Camera = false;
    bool Linked = false;
    std::u16string Range;  // "Sheet2!$B$2:$D$5", "" for none
    int32_t Rotation = -1;  // TXO orientation, -1 without text
    uint32_t TextFlow = 0;  // OPT 136
    bool FitToText = false;
};

// Writes a range with its dollar signs as stored. The sheet is taken from the top left cell and
// left unquoted, and a range of one cell is written as a single address, as "B2".
std::u16string RangeText(const TCellAddressRange& r)
{
    if (r.IsEmpty())
        return {};
    const TCellAddress& a = r.TopLeft;
    const TCellAddress& b = r.BottomRight;
    std::u16string text = a.Sheet().empty() ? u"" : a.Sheet() + u"!";
    text += TCellAddress::EncodeA1(a.Row(), a.Col(), a.RowAbsolute(), a.ColAbsolute());
    if (!(a == b))
        text += u":" + TCellAddress::EncodeA1(b.Row(), b.Col(), b.RowAbsolute(), b.ColAbsolute());
    return text;
}

// Collects the objects by shape name, so names in a test must differ or the later shape overwrites
// the earlier. Values are copied out, which lets the result be used after the workbook has
// changed.
std::map<std::u16string, TCameraSeen> CamerasOf(const TLoaded& wb)
{
    std::map<std::u16string, TCameraSeen> seen;
    const TWorkbookGlobals& globals = *wb.File.Workbook().Globals;
    // Turns a sheet reference into the bare sheet name: "'Sheet 2'!" loses its exclamation mark,
    // then the quotes at both ends, and leaves "Sheet 2".
    const auto sheetOf = [&](int32_t externSheet) {
        std::u16string prefix = globals.TextFormulaGlobals->GetSheetPrefix(externSheet, false);
        if (prefix.ends_with(u'!'))
            prefix.pop_back();
        return prefix.size() > 1 && prefix.front() == u'\'' ? prefix.substr(1, prefix.size() - 2) : prefix;
    };
    const TEscherContainerRecord* root = wb.File.Drawings().Tree(wb.File.Workbook(), wb.Sheet()).Root();
    if (!root)
        return seen;
    ForEachEscherRecord(*root, [&](const TEscherRecord& r, int) {
        const auto* data = dynamic_cast<const TEscherClientDataRecord*>(&r);
        const TObjRecord* obj =
            data && !dynamic_cast<const TEscherClientTextBoxRecord*>(data) ? ObjOf(*data) : nullptr;
        const auto* shape = data ? dynamic_cast<const TEscherSpContainerRecord*>(data->Parent) : nullptr;
        const TEscherRecord* opt = shape ? FindShapeOpt(*shape) : nullptr;
        // An object without options has no name to be filed under, so it is passed over.
        if (!obj || !opt)
            return;
        const TShapeOptions options = TShapeOptions::FromRecord(*opt);
        TCameraSeen& s = seen[options.GetString(TShapeOptions::WzName)];
        s.Type = obj->GetObjType();
        s.Camera = obj->GetPioGrbitFlag(0x0080);
        s.Linked = obj->IsLinkedPicture();
        // Without a picture formula the range stays empty. It is also empty when the formula isn't
        // a plain range, as with a defined name.
        if (const TObjSubrecord* pict = obj->Find(TObjRecord::FtPictureFormula))
            s.Range = RangeText(ObjFormulaRange(pict->Formula.Tokens, sheetOf));
        if (const TTxo* txo = TextOf(*data))
            s.Rotation = txo->Rotation;
        s.TextFlow = options.GetUInt(136, 0);
        s.FitToText = options.GetFlag(191, 0x0002, false);
    });
    return seen;
}

// Writes one anchored picture with a camera extension. Row is counted from zero and also gives the
// shape id, row + 2, so pictures on different rows get different ids. The range goes into the
// attribute unescaped. An empty spid leaves that attribute out, meaning the picture has no VML
// copy.
std::string CameraPicture(int row, const std::string& name, const std::string& range, const std::string& spid)
{
    // The size is in EMU: at 9525 to a pixel, 952500 by 476250 is 100 by 50 pixels. An extension
    // with another uri comes before the camera's, so a reader that took the first one would miss
    // the range.
    return "<xdr:oneCellAnchor><xdr:from><xdr:col>8</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" +
           std::to_string(row) + "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:ext cx=\"952500\" "
           "cy=\"476250\"/><xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" + std::to_string(row + 2) + "\" name=\"" + name +
           "\"/><xdr:cNvPicPr><a:picLocks noChangeAspect=\"1\"/><a:extLst><a:ext uri=\"{OTHER}\"><x/></a:ext>"
           "<a:ext uri=\"{84589F7E-364E-4C9E-8A38-B11213B215E9}\"><a14:cameraTool cellRange=\"" + range + "\"" +
           (spid.empty() ? "" : " spid=\"" + spid + "\"") + "/></a:ext></a:extLst></xdr:cNvPicPr></xdr:nvPicPr>"
           "<xdr:blipFill><a:blip r:embed=\"rIdP\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr>"
           "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic><xdr:clientData/>"
           "</xdr:oneCellAnchor>";
}

} // namespace

// Pictures of cells from a drawing part (a14:cameraTool) and from a VML
// part (x:FmlaPict) show their range through the OBJ's picture formula; the
// VML copy of a drawing's camera picture is not drawn twice. VML text boxes
// keep their vertical text and their fit to the text.
TEST(VmlShapes, CameraPicturesAndVerticalText)
{
    TBytes png;
    ASSERT_TRUE(RgbaToPng(TBytes{1, 2, 3, 255}, 1, 1, png));
    const std::string textbox = "<v:shapetype id=\"_x0000_t201\" o:spt=\"201\"/>";
    // "Copy" has the spid that the drawing's "Own" picture names, which marks it as the duplicate.
    // "VmlCamera" has a spid that no drawing picture names, so it must stay; its FmlaLink must not
    // be taken for the range.
    TPackageBuilder b = WithVml(
        textbox +
        Shape("id=\"Copy\" o:spid=\"_x0000_s1025\"", "", "201",
              "Pict\"><x:Anchor>1, 0, 1, 0, 3, 0, 3, 0</x:Anchor><x:Camera/><x:FmlaPict>$A$1:$C$3</x:FmlaPict>") +
        Shape("id=\"VmlCamera\" o:spid=\"_x0000_s1026\"", "", "201",
              "Pict\"><x:Anchor>1, 0, 5, 0, 3, 0, 7, 0</x:Anchor><x:Camera/><x:FmlaLink>$Z$1</x:FmlaLink>"
              "<x:FmlaPict>$E$1:$F$2</x:FmlaPict>") +
        Shape("id=\"Up\"", "<v:textbox style=\"layout-flow:vertical;mso-layout-flow-alt:bottom-to-top\">Up</v:textbox>",
              "201", "Button\"><x:Anchor>4, 0, 1, 0, 6, 0, 3, 0</x:Anchor>") +
        Shape("id=\"Down\"", "<v:textbox style=\"layout-flow:vertical\">Down</v:textbox>", "201",
              "Label\"><x:Anchor>4, 0, 5, 0, 6, 0, 7, 0</x:Anchor>") +
        Shape("id=\"Stacked\"",
              "<v:textbox style=\"mso-fit-shape-to-text:t; layout-flow : vertical ;mso-layout-flow-alt:top-to-bottom\">"
              "Abc</v:textbox>",
              "201", "Button\"><x:Anchor>4, 0, 9, 0, 6, 0, 11, 0</x:Anchor>") +
        Shape("id=\"Flat\"", "<v:textbox style=\"mso-fit-shape-to-text:f\">Flat</v:textbox>", "201",
              "Button\"><x:Anchor>4, 0, 13, 0, 6, 0, 15, 0</x:Anchor>"));
    // The sheet is written again because WithVml gives it a legacyDrawing alone, and this test
    // needs a drawing beside it.
    b.Part("/xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                            "\"><sheetData/><drawing r:id=\"rIdD\"/><legacyDrawing r:id=\"rIdV\"/>"
                                            "</worksheet>");
    // The second sheet has a space in its name, so references to it need quotes. "Prices" gives a
    // picture whose source is a name instead of a range.
    b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                   "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Sheet 2\""
                                   " sheetId=\"2\" r:id=\"rId9\"/></sheets><definedNames><definedName name=\"Prices\">"
                                   "'Sheet 2'!$A$1:$A$4</definedName></definedNames></workbook>");
    b.Rel("/xl/workbook.xml", {"rId9", RelBase + "worksheet", "worksheets/sheet2.xml"});
    b.Part("/xl/worksheets/sheet2.xml", "<worksheet xmlns=\"" + MainNs + "\"><sheetData/></worksheet>");
    b.Rel("/xl/worksheets/sheet1.xml", {"rIdD", RelBase + "drawing", "../drawings/drawing1.xml"});
    b.Part("/xl/drawings/drawing1.xml",
           "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" xmlns:r=\"" + RelNs + "\" "
           "xmlns:a14=\"http://schemas.microsoft.com/office/drawing/2010/main\">" +
               CameraPicture(1, "Own", "$A$1:$C$3", "_x0000_s1025") + CameraPicture(6, "Other", "'Sheet 2'!$B$2:$D$5", "") +
               CameraPicture(11, "Named", "Prices", "") + CameraPicture(16, "Self", "Sheet1!B2", "") +
               CameraPicture(21, "Broken", "not a range(", "") + "</xdr:wsDr>");
    b.Rel("/xl/drawings/drawing1.xml", {"rIdP", RelBase + "image", "../media/image1.png"});
    b.Part("/xl/media/image1.png", std::string(png.begin(), png.end()), "image/png");
    TLoaded wb(b);
    const std::map<std::u16string, TCameraSeen> seen = CamerasOf(wb);

    struct TCase {
        const char16_t* Name;
        bool Linked;
        const char16_t* Range;
    };
    // "Named" is linked although its formula yields no range. "Self" loses the sheet because
    // Sheet1 is the picture's own. "Broken" has a range that can't be parsed, so it keeps its
    // camera flag but no link.
    for (const TCase& c : {TCase{u"Own", true, u"$A$1:$C$3"}, TCase{u"Other", true, u"Sheet 2!$B$2:$D$5"},
                           TCase{u"Named", true, u""}, TCase{u"Self", true, u"B2"}, TCase{u"Broken", false, u""},
                           TCase{u"VmlCamera", true, u"$E$1:$F$2"}}) {
        SCOPED_TRACE(Utf16ToUtf8(c.Name));
        ASSERT_EQ(seen.count(c.Name), 1u);
        const TCameraSeen& s = seen.at(c.Name);
        EXPECT_EQ(s.Type, TObjRecord::OtPicture);
        EXPECT_TRUE(s.Camera);
        EXPECT_EQ(s.Linked, c.Linked);
        EXPECT_EQ(s.Range, c.Range);
    }
    // The VML copy of "Own" is left out.
    EXPECT_EQ(seen.count(u"Copy"), 0u);
    // Five pictures from the drawing, VmlCamera and the four text shapes make ten.
    EXPECT_EQ(seen.size(), 10u);
    // A picture of cells is no OLE object, though it has a picture formula.
    int32_t pictures = 0;
    for (int32_t i = 1; i <= wb.File.GetObjectCount(); ++i)
        if (const IShapeProperties p = wb.File.GetObjectShapeProperties(i); p->GetObjectType() == 8) {
            ++pictures;
            EXPECT_FALSE(p->GetIsOleObject()) << Utf16ToUtf8(p->GetShapeName());
        }
    // The five drawing pictures and VmlCamera; "Broken" still counts as a picture.
    EXPECT_EQ(pictures, 6);
    // wbdump lists them with the cells they show, a name's as it names them.
    std::string dump;
    vf::DumpPictureCells(wb.File, 1, dump);
    for (const char* line : {"\tOwn\t$A$1:$C$3\n", "\tOther\t'Sheet 2'!$B$2:$D$5\n", "\tNamed\t'Sheet 2'!A1:A4\n",
                             "\tSelf\tB2\n", "\tVmlCamera\t$E$1:$F$2\n"})
        EXPECT_NE(dump.find(line), std::string::npos) << line << dump;
    EXPECT_EQ(dump.find("Broken"), std::string::npos);
    // One line for each of the six pictures except "Broken", which has no cells to show.
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 5);
    // Their sheet deleted, the cells of another sheet are shown no more.
    wb.File.SetActiveSheetIndex(2);
    wb.File.DeleteSheets(1);
    dump.clear();
    vf::DumpPictureCells(wb.File, 1, dump);
    // The picture keeps its line, but the cells are empty now that their sheet is gone. "Own"
    // refers to its own sheet and is unchanged.
    EXPECT_NE(dump.find("\tOther\t\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\tOwn\t$A$1:$C$3\n"), std::string::npos) << dump;

    struct TText {
        const char16_t* Name;
        int32_t Rotation;
        uint32_t Flow;
        bool Fit;
    };
    // Vertical text with bottom-to-top turns one way (2, 2), and vertical without an alternative
    // the other (3, 3). Top-to-bottom stacks the letters (1, 5), and its style is read despite the
    // spaces around names and colons. These values were collected before the sheet was deleted.
    for (const TText& t : {TText{u"Up", 2, 2, false}, TText{u"Down", 3, 3, false}, TText{u"Stacked", 1, 5, true},
                           TText{u"Flat", 0, 0, false}}) {
        SCOPED_TRACE(Utf16ToUtf8(t.Name));
        ASSERT_EQ(seen.count(t.Name), 1u);
        EXPECT_EQ(seen.at(t.Name).Rotation, t.Rotation);
        EXPECT_EQ(seen.at(t.Name).TextFlow, t.Flow);
        EXPECT_EQ(seen.at(t.Name).FitToText, t.Fit);
    }
}

// Each picture adjustment of a VML shape's v:imagedata answers as the same
// setting of a binary workbook's picture does.
TEST(VmlShapes, PictureAdjustmentsAnswerAsABinaryPicturesOptions)
{
    TBytes png;
    ASSERT_TRUE(RgbaToPng(TBytes{1, 2, 3, 255}, 1, 1, png));
    struct TCase {
        const char* Attributes;
        // Makes the same adjustment on the properties of a picture added to a new binary workbook.
        // None of the lambdas captures anything, so a plain function pointer can hold them.
        void (*Twin)(TImageProperties&);
    };
    // Fractions are stored in 65536ths: 0.25 is 16384, and a gain of 2 is 131072. A trailing f
    // marks a number already in that unit, as -3277f. The transparent colour has red in its low
    // byte, so #102030 becomes 0x302010.
    const TCase cases[] = {
        {"blacklevel=\"0.25\"", [](TImageProperties& p) { p.Brightness = 16384; }},
        {"blacklevel=\"-3277f\"", [](TImageProperties& p) { p.Brightness = -3277; }},
        {"gain=\"2\"", [](TImageProperties& p) { p.Contrast = 131072; }},
        {"gamma=\"0.5\"", [](TImageProperties& p) { p.Gamma = 32768; }},
        {"grayscale=\"t\"", [](TImageProperties& p) { p.Grayscale = true; }},
        {"bilevel=\"true\"", [](TImageProperties& p) { p.BiLevel = true; }},
        {"grayscale=\"t\" bilevel=\"t\"", [](TImageProperties& p) { p.Grayscale = p.BiLevel = true; }},
        {"chromakey=\"#102030\"", [](TImageProperties& p) { p.TransparentColor = 0x302010; }},
        {"chromakey=\"white [9]\"", [](TImageProperties& p) { p.TransparentColor = 0xFFFFFF; }},
        {"o:title=\"logo\"", [](TImageProperties& p) { p.FileName = u"logo"; }},
        // Nothing that reads: the defaults.
        {"gain=\"x\" grayscale=\"1\" chromakey=\"#ggg\"", [](TImageProperties&) {}},
    };
    const TShapeOption ids[] = {TShapeOptions::PibName, TShapeOptions::PictureTransparent,
                                TShapeOptions::PictureContrast, TShapeOptions::PictureBrightness,
                                TShapeOptions::PictureGamma};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Attributes);
        // A fresh package is built for each case, so no adjustment can carry over into the next.
        TPackageBuilder b = WithVml(Shape("id=\"_x0000_s1026\"", std::string("<v:imagedata o:relid=\"rIdI\" ") +
                                                                  c.Attributes + "/>",
                                          "75", "Pict\"><x:Anchor>1, 0, 1, 0, 3, 0, 3, 0</x:Anchor>"));
        b.Rel("/xl/drawings/vmlDrawing1.vml", {"rIdI", RelBase + "image", "../media/image1.png"});
        b.Part("/xl/media/image1.png", std::string(png.begin(), png.end()), "image/png");
        TLoaded wb(b);
        ASSERT_EQ(wb.File.GetObjectCount(), 1);
        const IShapeOptionList ours = wb.File.GetObjectShapeProperties(1)->GetShapeOptions();

        TXlsFile twin;
        twin.NewFile(1);
        TImageProperties p;
        p.Anchor = TClientAnchor::Create(TZvAnchorType::MoveAndResize, 2, 0, 2, 0, 4, 0, 4, 0);
        // The adjustment has to be made before AddImage, which builds the picture from these
        // properties.
        c.Twin(p);
        twin.AddImage(png, TXlsImgType::Png, p);
        const IShapeOptionList theirs = twin.GetObjectShapeProperties(1)->GetShapeOptions();
        for (TShapeOption id : ids) {
            // The options hold texts and numbers, so each is asked for both ways. The odd defaults
            // "?" and -7 make an option that is missing on one side differ from one that is
            // present with an empty or zero value.
            EXPECT_EQ(ours->GetString(id, u"?"), theirs->GetString(id, u"?")) << id;
            EXPECT_EQ(ours->GetInt64(id, -7), theirs->GetInt64(id, -7)) << id;
        }
        // The mask picks the black-and-white and greyscale bits in the low half and, in the high
        // half, the bits that tell whether those two are set. Other flags in the same property may
        // differ between the two pictures.
        EXPECT_EQ(ours->GetUInt(TShapeOptions::BlipBooleans, 0) & 0x00060006u,
                  theirs->GetUInt(TShapeOptions::BlipBooleans, 0) & 0x00060006u);
    }
}
