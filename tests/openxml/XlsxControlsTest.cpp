// The controls and OLE objects of a worksheet part: what their controlPr and
// objectPr give the drawn objects (settings, the picture that fills them,
// the anchor that replaces their VML one) and what an OLE object passes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>

#include "DrawingMlNamespaces.h"
#include "PackageFixture.h"
#include "ReportCollector.h"
#include "app/WorkbookDumpControls.h"
#include "drawingmodel/shapes/CommentProperties.h"
#include "model/RecordList.h"
#include "openxml/XlsxShapeFillRecord.h"
#include "platform/Utf.h"
#include "workbook/XlsFormControls.h"

using namespace zv;
using namespace zv::test;

namespace {

using zvtest::XdrNs;
const std::string SheetPart = "/xl/worksheets/sheet1.xml";

std::string Marker(const std::string& name, int col, int row)
{
    return "<" + name + "><xdr:col>" + std::to_string(col) + "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" +
           std::to_string(row) + "</xdr:row><xdr:rowOff>0</xdr:rowOff></" + name + ">";
}

std::string Anchor(int col1, int row1, int col2, int row2, const std::string& attributes = " moveWithCells=\"1\"")
{
    return "<anchor" + attributes + ">" + Marker("from", col1, row1) + Marker("to", col2, row2) + "</anchor>";
}

// A VML shape with the number and its client data; anchor as "left col,
// offset, top row, offset, right col, offset, bottom row, offset".
std::string VmlShape(int number, const std::string& type, const std::string& anchor, const std::string& more = "")
{
    return "<v:shape id=\"_x0000_s" + std::to_string(number) + "\" type=\"#_x0000_t201\">" + more +
           "<x:ClientData ObjectType=\"" + type + "\"><x:Anchor>" + anchor + "</x:Anchor></x:ClientData></v:shape>";
}

// One worksheet with the VML shapes and the controls and objects (the
// children of the worksheet after sheetData); ctrlProp1.xml holds a checked
// check box, image1.png fills the VML object and image2.png is named by
// controlPr / objectPr.
TPackageBuilder ControlPackage(const std::string& vmlShapes, const std::string& objects)
{
    TPackageBuilder b;
    b.Workbook("<sheetData/><legacyDrawing r:id=\"rVml\"/>" + objects);
    // Declared on the root, as Excel writes them.
    b.Part(SheetPart, "<worksheet xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs + "\" xmlns:xdr=\"" + XdrNs +
                          "\"><sheetData/><legacyDrawing r:id=\"rVml\"/>" + objects + "</worksheet>");
    b.Rel(SheetPart, {"rVml", RelBase + "vmlDrawing", "../drawings/vmlDrawing1.vml"});
    b.Rel(SheetPart, {"rCtrl", RelBase + "ctrlProp", "../ctrlProps/ctrlProp1.xml"});
    b.Rel(SheetPart, {"rOle", RelBase + "oleObject", "../embeddings/oleObject1.bin"});
    b.Rel(SheetPart, {"rPic", RelBase + "image", "../media/image2.png"});
    b.Rel(SheetPart, {"rGone", RelBase + "image", "../media/missing.png"});
    b.Part("/xl/drawings/vmlDrawing1.vml",
           "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
           "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">" +
               vmlShapes + "</xml>",
           "application/vnd.openxmlformats-officedocument.vmlDrawing");
    b.Rel("/xl/drawings/vmlDrawing1.vml", {"rId1", RelBase + "image", "../media/image1.png"});
    b.Part("/xl/ctrlProps/ctrlProp1.xml",
           "<formControlPr xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" "
           "objectType=\"CheckBox\" checked=\"Checked\"/>");
    b.Part("/xl/embeddings/oleObject1.bin", "OLE", "application/vnd.openxmlformats-officedocument.oleObject");
    b.Part("/xl/media/image1.png", "vml picture", "image/png");
    b.Part("/xl/media/image2.png", "control picture", "image/png");
    return b;
}

const TXlsxShapeFillRecord* FillOf(const TSheet& sheet, int32_t objId)
{
    for (int32_t i = 0; i < sheet.OtherRecords->Count(); ++i)
        if (const auto* fill = dynamic_cast<const TXlsxShapeFillRecord*>((*sheet.OtherRecords)[i]);
            fill && fill->ObjId == objId)
            return fill;
    return nullptr;
}

} // namespace

// An anchor cell of controlPr that does not read is the first cell,
// reported; the control stays.
TEST(XlsxControls, AnAnchorCellThatDoesNotReadIsReported)
{
    std::string anchor = Anchor(5, 2, 7, 3);
    anchor.replace(anchor.find("<xdr:row>2</xdr:row>"), 20, "<xdr:row>abc</xdr:row>");
    TReportCollector reports;
    TLoaded book(ControlPackage(VmlShape(1026, "Checkbox", "0, 0, 5, 0, 1, 0, 6, 0"),
                                "<controls><control shapeId=\"1026\" r:id=\"rCtrl\" name=\"Tick\"><controlPr>" +
                                    anchor + "</controlPr></control></controls>"));
    const std::vector<TSheetControl> controls = GetSheetControls(book.File);
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(controls[0].Anchor.Row1, 1);
    EXPECT_EQ(controls[0].Anchor.Col1, 6);
    EXPECT_EQ(controls[0].Anchor.Row2, 4);
    EXPECT_TRUE(reports.Mentions(u"The anchor row \"abc\" of an embedded object or control does not read"));
}

TEST(XlsxControls, ControlPrAndObjectPrGiveSettingsPictureAndAnchor)
{
    const std::string vml =
        VmlShape(1025, "Pict", "0, 0, 0, 0, 2, 0, 2, 0", "<v:imagedata o:relid=\"rId1\"/>") +
        VmlShape(1026, "Checkbox", "0, 0, 5, 0, 1, 0, 6, 0");
    const std::string objects =
        "<oleObjects><oleObject progId=\"Package\" dvAspect=\"DVASPECT_ICON\" link=\"[1]!'notes.txt'\" "
        "oleUpdate=\"OLEUPDATE_ALWAYS\" autoLoad=\"1\" shapeId=\"1025\" r:id=\"rOle\">"
        "<objectPr defaultSize=\"0\" dde=\"1\" autoPict=\"0\" r:id=\"rPic\">" +
        Anchor(1, 1, 3, 4) +
        "</objectPr></oleObject></oleObjects>"
        "<controls><control shapeId=\"1026\" r:id=\"rCtrl\" name=\"Tick\">"
        "<controlPr locked=\"0\" print=\"off\" disabled=\"on\" autoFill=\"0\" autoLine=\"0\" recalcAlways=\"1\" "
        "uiObject=\"1\" dde=\"1\" cf=\"bitmap\" altText=\"Tick it\" linkedCell=\"$A$1\" r:id=\"rPic\">" +
        Anchor(5, 2, 7, 3, " moveWithCells=\"1\" sizeWithCells=\"1\"") + "</controlPr></control></controls>";
    TLoaded book(ControlPackage(vml, objects));
    const std::vector<TSheetControl> controls = GetSheetControls(book.File);
    ASSERT_EQ(controls.size(), 2u);

    const TSheetControl& ole = controls[0];
    EXPECT_TRUE(ole.IsOle);
    EXPECT_EQ(ole.ProgId, u"Package");
    EXPECT_EQ(ole.OleLink, u"[1]!'notes.txt'");
    EXPECT_EQ(ole.OleUpdate, u"OLEUPDATE_ALWAYS");
    EXPECT_TRUE(ole.AutoLoad);
    EXPECT_TRUE(ole.ShowAsIcon);
    // objectPr's anchor (B2:D5) replaces the VML one (A1:C3).
    EXPECT_EQ(ole.Anchor.Row1, 2);
    EXPECT_EQ(ole.Anchor.Col1, 2);
    EXPECT_EQ(ole.Anchor.Row2, 5);
    EXPECT_EQ(ole.Anchor.Col2, 4);
    EXPECT_EQ(ole.ObjectFlags, 0x0001 | 0x0010 | 0x2000 | 0x4000);  // default size cleared
    ASSERT_TRUE(ole.Properties);
    EXPECT_TRUE(ole.Properties->Dde);
    EXPECT_FALSE(ole.Properties->AutoPict);
    EXPECT_EQ(ole.Properties->ClipboardFormat, u"pict");  // absent cf

    const TSheetControl& box = controls[1];
    EXPECT_EQ(box.Data.Kind(), TFormControlKind::CheckBox);
    EXPECT_EQ(box.Data.CheckState, 1);
    EXPECT_EQ(box.Name, u"Tick");
    EXPECT_EQ(box.LinkedCell, u"$A$1");
    EXPECT_EQ(box.ObjectFlags, 0x0004 | 0x0080);  // not locked, not printed, disabled, no auto fill or line
    EXPECT_EQ(box.Anchor.Row1, 3);
    EXPECT_EQ(box.Anchor.Col1, 6);
    EXPECT_EQ(box.Anchor.Row2, 4);
    EXPECT_EQ(box.Anchor.Col2, 8);
    ASSERT_TRUE(box.Properties);
    const TXlsxControlProperties& p = *box.Properties;
    EXPECT_TRUE(p.RecalcAlways);
    EXPECT_TRUE(p.UiObject);
    EXPECT_FALSE(p.Dde);  // a control's dde is not read
    EXPECT_EQ(p.ClipboardFormat, u"bitmap");
    EXPECT_EQ(p.AltText, u"Tick it");
    EXPECT_EQ(p.Picture.Name, u"/xl/media/image2.png");
    EXPECT_EQ(p.Picture.ContentType, u"image/png");
    EXPECT_EQ(std::string(p.Picture.GetData().begin(), p.Picture.GetData().end()), "control picture");

    // The picture of controlPr / objectPr fills the object, in place of the
    // one the VML shape named.
    for (const TSheetControl* c : {&ole, &box}) {
        const TXlsxShapeFillRecord* fill = FillOf(book.Sheet(), c->ObjId);
        ASSERT_TRUE(fill && fill->Picture) << Utf16ToUtf8(c->Name);
        EXPECT_EQ(fill->Picture->Blip.Name, u"/xl/media/image2.png");
    }

    std::string dump;
    vf::DumpControls(book.File, 1, dump);
    EXPECT_NE(dump.find("olelink=[1]!'notes.txt' oleupdate=OLEUPDATE_ALWAYS autoload=1 icon=1 defaultsize=0 "
                        "autopict=0 dde=1 picture=/xl/media/image2.png 15"),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("locked=0 print=0 autofill=0 autoline=0 disabled=1 recalcalways=1 uiobject=1 cf=bitmap"),
              std::string::npos)
        << dump;
}

TEST(XlsxControls, UnusableAnchorsAndPicturesLeaveTheDrawingsOwn)
{
    // An anchor past the last row, one without its end, a picture whose
    // relationship is missing and one whose part is: the VML anchor and fill
    // stand, and the load goes on.
    const std::string vml = VmlShape(1025, "Pict", "0, 0, 0, 0, 2, 0, 2, 0", "<v:imagedata o:relid=\"rId1\"/>") +
                            VmlShape(1026, "Pict", "4, 0, 0, 0, 5, 0, 1, 0", "<v:imagedata o:relid=\"rId1\"/>") +
                            VmlShape(1027, "Pict", "6, 0, 0, 0, 7, 0, 1, 0");
    const std::string objects =
        "<oleObjects>"
        "<oleObject progId=\"Package\" shapeId=\"1025\"><objectPr r:id=\"rNone\">" +
        Anchor(1, 2000000, 3, 2000004) +
        "</objectPr></oleObject>"
        "<oleObject progId=\"Package\" shapeId=\"1026\"><objectPr r:id=\"rGone\"><anchor>" + Marker("from", 1, 1) +
        "</anchor></objectPr></oleObject>"
        "<oleObject progId=\"Package\" shapeId=\"1027\"><objectPr/></oleObject>"
        "</oleObjects>";
    TLoaded book(ControlPackage(vml, objects));
    const std::vector<TSheetControl> controls = GetSheetControls(book.File);
    ASSERT_EQ(controls.size(), 3u);
    const int32_t vmlAnchors[3][4] = {{1, 1, 3, 3}, {1, 5, 2, 6}, {1, 7, 2, 8}};
    for (size_t i = 0; i < controls.size(); ++i) {
        const TClientAnchor& a = controls[i].Anchor;
        EXPECT_EQ((std::array<int32_t, 4>{a.Row1, a.Col1, a.Row2, a.Col2}),
                  (std::array<int32_t, 4>{vmlAnchors[i][0], vmlAnchors[i][1], vmlAnchors[i][2], vmlAnchors[i][3]}))
            << i;
        ASSERT_TRUE(controls[i].Properties);
        EXPECT_TRUE(controls[i].Properties->Picture.GetData().empty()) << i;
    }
    for (size_t i = 0; i < 2; ++i) {
        const TXlsxShapeFillRecord* fill = FillOf(book.Sheet(), controls[i].ObjId);
        ASSERT_TRUE(fill && fill->Picture) << i;
        EXPECT_EQ(fill->Picture->Blip.Name, u"/xl/media/image1.png");
    }
    // Defaults of an empty objectPr.
    const TXlsxControlProperties& empty = *controls[2].Properties;
    EXPECT_TRUE(empty.Locked && empty.DefaultSize && empty.Print && empty.AutoFill && empty.AutoLine &&
                empty.AutoPict);
    EXPECT_FALSE(empty.Disabled || empty.RecalcAlways || empty.UiObject || empty.Dde);
    EXPECT_EQ(empty.ClipboardFormat, u"pict");
}

// Excel 2010 and later write each form control into the drawing part too,
// in an a14 choice naming its VML shape: the control stays one object, the
// VML one with its state. A slicer in the same part takes its choice, not
// the placeholder shape of its fallback.
TEST(XlsxControls, DrawingPartChoicesTakenAndControlsNotDoubled)
{
    const std::string a14 = "http://schemas.microsoft.com/office/drawing/2010/main";
    const std::string sle = "http://schemas.microsoft.com/office/drawing/2010/slicer";
    auto anchored = [](const std::string& object) {
        return "<xdr:twoCellAnchor>" + Marker("xdr:from", 1, 1) + Marker("xdr:to", 3, 3) + object +
               "<xdr:clientData/></xdr:twoCellAnchor>";
    };
    const std::string control =
        "<mc:AlternateContent><mc:Choice xmlns:a14=\"" + a14 + "\" Requires=\"a14\">" +
        anchored("<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"1026\" name=\"Check Box 2\" hidden=\"1\"><a:extLst>"
                 "<a:ext uri=\"{63B3BB69-23CF-44E3-9099-C40C66FF867C}\"><a14:compatExt spid=\"_x0000_s1026\"/>"
                 "</a:ext></a:extLst></xdr:cNvPr><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr/></xdr:sp>") +
        "</mc:Choice></mc:AlternateContent>";
    const std::string slicer =
        "<mc:AlternateContent><mc:Choice xmlns:a14=\"" + a14 + "\" Requires=\"a14\">" +
        anchored("<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"3\" name=\"Region\"/>"
                 "<xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm/><a:graphic><a:graphicData uri=\"" +
                 sle + "\"><sle:slicer xmlns:sle=\"" + sle + "\" name=\"Region\"/></a:graphicData></a:graphic>"
                 "</xdr:graphicFrame>") +
        "</mc:Choice><mc:Fallback>" +
        anchored("<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"0\" name=\"\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr/>"
                 "</xdr:sp>") +
        "</mc:Fallback></mc:AlternateContent>";
    TPackageBuilder b = ControlPackage(VmlShape(1026, "Checkbox", "0, 0, 5, 0, 1, 0, 6, 0"),
                                       "<drawing r:id=\"rD\"/><controls><control shapeId=\"1026\" r:id=\"rCtrl\" "
                                       "name=\"Check Box 2\"/></controls>");
    b.Rel(SheetPart, {"rD", RelBase + "drawing", "../drawings/drawing1.xml"});
    b.Part("/xl/drawings/drawing1.xml",
           "<xdr:wsDr xmlns:xdr=\"" + XdrNs + "\" xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
           "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">" + control + slicer +
               "</xdr:wsDr>",
           "application/vnd.openxmlformats-officedocument.drawing+xml");
    TLoaded book(b);
    const std::vector<TSheetControl> controls = GetSheetControls(book.File);
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(controls[0].Data.Kind(), TFormControlKind::CheckBox);
    EXPECT_EQ(controls[0].Data.CheckState, 1);
    ASSERT_EQ(book.File.GetObjectCount(), 2);
    std::vector<std::u16string> names;
    for (int32_t i = 1; i <= book.File.GetObjectCount(); ++i)
        names.push_back(book.File.GetObjectName(i));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Check Box 2", u"Region"}));
    // The slicer's shape only stands for it: not shown, as an added one.
    for (int32_t i = 1; i <= book.File.GetObjectCount(); ++i) {
        if (book.File.GetObjectName(i) == u"Region") {
            EXPECT_FALSE(book.File.GetObjectShapeProperties(i)->GetVisible());
        }
    }
}

TEST(XlsxControls, FormControlPrLeavesOutWhatTheVmlKeeps)
{
    // Each VML control sets its state; its control properties part names
    // only the type (or a check state it does not know).
    auto shape = [](int number, const std::string& type, int row, const std::string& data) {
        return "<v:shape id=\"_x0000_s" + std::to_string(number) + "\" type=\"#_x0000_t201\"><x:ClientData ObjectType=\"" +
               type + "\"><x:Anchor>0, 0, " + std::to_string(row) + ", 0, 2, 0, " + std::to_string(row + 1) +
               ", 0</x:Anchor>" + data + "</x:ClientData></v:shape>";
    };
    const std::string vml =
        shape(1025, "Scroll", 0, "<x:Val>5</x:Val><x:Min>1</x:Min><x:Max>40</x:Max><x:Page>7</x:Page><x:Horiz/><x:Dx>22</x:Dx>") +
        shape(1026, "Checkbox", 2, "<x:Checked>1</x:Checked>") +
        shape(1027, "Drop", 4, "<x:DropLines>12</x:DropLines><x:Sel>3</x:Sel><x:FmlaRange>$A$1:$A$20</x:FmlaRange>") +
        shape(1028, "Checkbox", 6, "<x:Checked>2</x:Checked><x:Checked>0</x:Checked>") +
        shape(1029, "Checkbox", 8, "");
    std::string objects = "<controls>";
    for (int i = 0; i < 5; ++i)
        objects += "<control shapeId=\"" + std::to_string(1025 + i) + "\" r:id=\"rP" + std::to_string(i) + "\"/>";
    objects += "</controls>";
    TPackageBuilder b = ControlPackage(vml, objects);
    // Numbers that are none are left out with a report: the VML's stand.
    const char* props[] = {"objectType=\"Scroll\"", "objectType=\"CheckBox\"",
                           "objectType=\"Drop\" dropStyle=\"combo\" dropLines=\"abc\" sel=\"99999999999\"",
                           "objectType=\"CheckBox\" checked=\"Half\"", "objectType=\"CheckBox\" checked=\"Mixed\""};
    for (int i = 0; i < 5; ++i) {
        const std::string part = "ctrlProp" + std::to_string(10 + i) + ".xml";
        b.Rel(SheetPart, {"rP" + std::to_string(i), RelBase + "ctrlProp", "../ctrlProps/" + part});
        b.Part("/xl/ctrlProps/" + part,
               std::string("<formControlPr xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" ") +
                   props[i] + "/>");
    }
    TReportCollector reports;
    TLoaded book(b);
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 2);
    EXPECT_TRUE(reports.Mentions(u"\"dropLines\" of value \"abc\""));
    const std::vector<TSheetControl> controls = GetSheetControls(book.File);
    ASSERT_EQ(controls.size(), 5u);

    const TFormControlData& scroll = controls[0].Data;
    EXPECT_EQ(scroll.Kind(), TFormControlKind::ScrollBar);
    EXPECT_EQ(scroll.Spin.Value, 5);
    EXPECT_EQ(scroll.Spin.Min, 1);
    EXPECT_EQ(scroll.Spin.Max, 40);
    EXPECT_EQ(scroll.Spin.Page, 7);
    EXPECT_TRUE(scroll.Spin.Horizontal);
    EXPECT_EQ(scroll.Spin.Dx, 22);
    EXPECT_EQ(controls[1].Data.CheckState, 1);
    const TFormControlData& drop = controls[2].Data;
    EXPECT_EQ(drop.Kind(), TFormControlKind::DropDown);
    EXPECT_EQ(drop.DropLines, 12);
    EXPECT_EQ(drop.Selected, 3);
    EXPECT_EQ(controls[2].InputRange, u"$A$1:$A$20");
    // "Half" is no state, nor is a VML 0 after the 2: the VML's mixed stands.
    EXPECT_EQ(controls[3].Data.CheckState, 2);
    EXPECT_EQ(controls[4].Data.CheckState, 2);  // "Mixed" over a VML box that sets none
}

// A drop-down that gives no line count shows the 8 lines of a new one,
// whether its control properties come with it or not; a count of 0 stays.
TEST(XlsxControls, ADropDownWithoutALineCountShowsEightLines)
{
    auto drop = [](int number, int row, const std::string& data) {
        return "<v:shape id=\"_x0000_s" + std::to_string(number) +
               "\" type=\"#_x0000_t201\"><x:ClientData ObjectType=\"Drop\"><x:Anchor>0, 0, " + std::to_string(row) +
               ", 0, 2, 0, " + std::to_string(row + 1) + ", 0</x:Anchor>" + data + "</x:ClientData></v:shape>";
    };
    const std::string vml = drop(1025, 0, "") + drop(1026, 2, "") + drop(1027, 4, "<x:DropLines>0</x:DropLines>");
    TPackageBuilder b = ControlPackage(vml, "<controls><control shapeId=\"1026\" r:id=\"rP\"/></controls>");
    b.Rel(SheetPart, {"rP", RelBase + "ctrlProp", "../ctrlProps/ctrlProp5.xml"});
    b.Part("/xl/ctrlProps/ctrlProp5.xml",
           "<formControlPr xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" objectType=\"Drop\"/>");
    TLoaded book(b);
    const std::vector<TSheetControl> controls = GetSheetControls(book.File);
    ASSERT_EQ(controls.size(), 3u);
    std::vector<int32_t> lines;
    for (const TSheetControl& c : controls) {
        EXPECT_EQ(c.Data.Kind(), TFormControlKind::DropDown);
        lines.push_back(c.Data.DropLines);
    }
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<int32_t>{0, 8, 8}));
}

// Two VML shapes under one number: the number names the later one, which
// takes the control's definition; the earlier stays a control of its own.
TEST(XlsxControls, OfTwoVmlShapesWithOneNumberTheLaterTakesTheDefinition)
{
    TPackageBuilder b = ControlPackage(VmlShape(1025, "Checkbox", "0, 0, 1, 0, 1, 0, 2, 0") +
                                           VmlShape(1025, "Checkbox", "0, 0, 4, 0, 1, 0, 5, 0"),
                                       "<controls><control shapeId=\"1025\" r:id=\"rCtrl\" name=\"Ticked\"/></controls>");
    TLoaded book(b);
    const std::vector<TSheetControl> controls = GetSheetControls(book.File);
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_EQ(controls[1].Anchor.Row1 - controls[0].Anchor.Row1, 3);  // in drawing order
    EXPECT_EQ(controls[0].Data.CheckState, 0);
    EXPECT_NE(controls[0].Name, u"Ticked");
    EXPECT_EQ(controls[1].Data.CheckState, 1);
    EXPECT_EQ(controls[1].Name, u"Ticked");
}

// A VML id that is a name numbers no shape, digits after an "s" or not: the
// control with that shapeId keeps its definition to itself.
TEST(XlsxControls, AVmlIdThatIsANameNumbersNoShape)
{
    TPackageBuilder b = ControlPackage("<v:shape id=\"Box s1025\" type=\"#_x0000_t201\"><x:ClientData "
                                       "ObjectType=\"Checkbox\"><x:Anchor>0, 0, 1, 0, 1, 0, 2, 0</x:Anchor>"
                                       "</x:ClientData></v:shape>",
                                       "<controls><control shapeId=\"1025\" r:id=\"rCtrl\" name=\"Ticked\"/></controls>");
    TLoaded book(b);
    std::vector<std::pair<std::u16string, int32_t>> listed;
    for (const TSheetControl& c : GetSheetControls(book.File))
        listed.emplace_back(c.Name, c.Data.CheckState);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::pair<std::u16string, int32_t>>{{u"Box s1025", 0}, {u"Ticked", 0}}));
}

// VML offsets of a control are screen pixels at the workbook object's
// scaling, a comment box's are not: a button written at 125 % with offsets
// of 25 lies where one written at 100 % with 20 does (ties to even), its
// cells as written; the comment box stays where it lies at 100 %.
TEST(XlsxControls, ControlOffsetsAreReadAtTheScreenScaling)
{
    struct TDrawn {
        TClientAnchor Button, Box;
    };
    auto load = [](int32_t scaling, int offset) {
        const std::string o = std::to_string(offset);
        const std::string anchor = "1, " + o + ", 1, " + o + ", 3, " + o + ", 3, " + o;
        TPackageBuilder b = ControlPackage(VmlShape(1025, "Button", anchor) +
                                               "<v:shape id=\"_x0000_s1026\" type=\"#_x0000_t202\"><x:ClientData "
                                               "ObjectType=\"Note\"><x:Anchor>" + anchor +
                                               "</x:Anchor><x:Row>0</x:Row><x:Column>0</x:Column></x:ClientData>"
                                               "</v:shape>",
                                           "");
        b.Rel(SheetPart, {"rCm", RelBase + "comments", "../comments1.xml"});
        b.Part("/xl/comments1.xml", "<comments xmlns=\"" + MainNs + "\"><authors><author>A</author></authors>"
                                    "<commentList><comment ref=\"A1\" authorId=\"0\"><text><t>n</t></text></comment>"
                                    "</commentList></comments>",
               "application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml");
        TMemoryStream stream(b.Build());
        TXlsFile file;
        file.SetScreenScaling(scaling);
        file.OpenStream(stream, 0);
        const std::vector<TSheetControl> controls = GetSheetControls(file);
        const ICommentProperties box = file.GetCommentProperties(1, 1);
        EXPECT_EQ(controls.size(), 1u);
        EXPECT_TRUE(box);
        return TDrawn{controls.empty() ? TClientAnchor() : controls[0].Anchor, box ? box->Anchor : TClientAnchor()};
    };
    auto corners = [](const TClientAnchor& a) {
        return std::array<int32_t, 8>{a.Row1, a.Dy1, a.Col1, a.Dx1, a.Row2, a.Dy2, a.Col2, a.Dx2};
    };
    struct TCase {
        int32_t Scaling;
        int Written, AtHundred;
    };
    for (const TCase& c : {TCase{125, 25, 20}, TCase{200, 5, 2}, TCase{200, 7, 4}, TCase{100, 7, 7}}) {
        SCOPED_TRACE(std::to_string(c.Scaling) + " % " + std::to_string(c.Written));
        const TDrawn scaled = load(c.Scaling, c.Written);
        EXPECT_EQ(corners(scaled.Button), corners(load(100, c.AtHundred).Button));
        EXPECT_EQ(corners(scaled.Box), corners(load(100, c.Written).Box));
    }
}

// The one control of a sheet: a scroll bar whose VML client data holds the
// elements given, with a control properties part of the attributes given.
std::vector<TSheetControl> ScrollBarControls(const std::string& clientData, const std::string& prAttributes)
{
    const std::string vml =
        "<v:shape id=\"_x0000_s1025\" type=\"#_x0000_t201\"><x:ClientData ObjectType=\"Scroll\"><x:Anchor>0, 0, 0, 0, "
        "2, 0, 1, 0</x:Anchor>" + clientData + "</x:ClientData></v:shape>";
    TPackageBuilder b = ControlPackage(vml, "<controls><control shapeId=\"1025\" r:id=\"rP\"/></controls>");
    b.Rel(SheetPart, {"rP", RelBase + "ctrlProp", "../ctrlProps/ctrlProp9.xml"});
    b.Part("/xl/ctrlProps/ctrlProp9.xml",
           "<formControlPr xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" "
           "objectType=\"Scroll\"" + prAttributes + "/>");
    TLoaded book(b);
    return GetSheetControls(book.File);
}

TEST(XlsxControls, ScrollSettingsTheVmlLeavesOutTakeTheirDefaults)
{
    const std::vector<TSheetControl> controls = ScrollBarControls("<x:Max>40</x:Max>", "");
    ASSERT_EQ(controls.size(), 1u);
    // Increment 1, page 10 and arrows 16 pixels wide, as a new scroll bar has them.
    EXPECT_EQ(controls[0].Data.Spin, TSpinProperties::Create(0, 40, 1, 10, 16));
}

TEST(XlsxControls, FormControlPrWritesWhatItHoldsOverTheVml)
{
    const std::vector<TSheetControl> controls =
        ScrollBarControls("<x:Val>5</x:Val><x:Page>7</x:Page><x:Dx>22</x:Dx>",
                          " val=\"9\" page=\"3\" dx=\"-1\" horiz=\"1\" max=\"50\" fmlaLink=\"$C$3\"");
    ASSERT_EQ(controls.size(), 1u);
    const TSpinProperties& spin = controls[0].Data.Spin;
    EXPECT_EQ(spin.Value, 9);
    EXPECT_EQ(spin.Page, 3);
    EXPECT_EQ(spin.Dx, 22);  // -1 is none
    EXPECT_TRUE(spin.Horizontal);
    EXPECT_EQ(spin.Max, 50);
    EXPECT_EQ(controls[0].LinkedCell, u"$C$3");
}

// What formControlPr gives: its type names (the VML spelling "Checkbox" is
// no type here), fmlaTxbx as the link only without
// fmlaLink; of two controls with one shapeId the second stands, and one
// without shapeId is not kept.
TEST(XlsxControls, FormControlPrNamesLinksAndShapeIds)
{
    struct TCase {
        const char* Control;  // attributes of the control element
        const char* Pr;       // attributes of its formControlPr
    };
    const TCase cases[] = {
        {"shapeId=\"1\" name=\"Box\"", "objectType=\"CheckBox\""},
        {"shapeId=\"2\" name=\"VmlSpelling\"", "objectType=\"Checkbox\""},
        {"shapeId=\"3\" name=\"TextBoxLink\"", "objectType=\"Drop\" fmlaTxbx=\"$A$1\""},
        {"shapeId=\"4\" name=\"BothLinks\"", "objectType=\"Drop\" fmlaLink=\"$B$2\" fmlaTxbx=\"$A$1\""},
        {"shapeId=\"5\" name=\"First\"", "objectType=\"Button\""},
        {"shapeId=\"5\" name=\"Second\"", "objectType=\"Label\""},
        {"name=\"NoShapeId\"", "objectType=\"Button\""},
    };
    std::string controls = "<controls>";
    TPackageBuilder b = ControlPackage("", "");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string n = std::to_string(i);
        controls += std::string("<control ") + cases[i].Control + " r:id=\"rP" + n + "\"/>";
        b.Rel(SheetPart, {"rP" + n, RelBase + "ctrlProp", "../ctrlProps/p" + n + ".xml"});
        b.Part("/xl/ctrlProps/p" + n + ".xml",
               std::string("<formControlPr xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" ") +
                   cases[i].Pr + "/>");
    }
    controls += "</controls>";
    b.Part(SheetPart, "<worksheet xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs + "\"><sheetData/>" + controls +
                          "</worksheet>");
    TLoaded book(b);
    struct TListed {
        int32_t Type;
        std::u16string Link;
        bool operator==(const TListed&) const = default;
    };
    std::map<std::u16string, TListed> listed;
    for (const TSheetControl& c : GetSheetControls(book.File))
        listed[c.Name] = {c.ObjType, c.LinkedCell};
    const std::map<std::u16string, TListed> expected = {
        {u"Box", {11, u""}},          {u"VmlSpelling", {-1, u""}}, {u"TextBoxLink", {20, u"$A$1"}},
        {u"BothLinks", {20, u"$B$2"}}, {u"Second", {14, u""}},
    };
    EXPECT_EQ(listed, expected);
}

// A control or object the drawing never shows is listed all the same: one
// with no control properties part is a picture, as ActiveX controls and
// OLE objects are; one whose part names no type keeps the type unknown.
TEST(XlsxControls, DefinitionsWithoutADrawnShapeAreListedWithTheirType)
{
    TPackageBuilder b = ControlPackage("", "<controls><control shapeId=\"2049\" name=\"Plain\"/>"
                                           "<control shapeId=\"2050\" r:id=\"rCtrl\" name=\"Box\"/>"
                                           "<control shapeId=\"2051\" r:id=\"rNoType\" name=\"Untyped\"/></controls>"
                                           "<oleObjects><oleObject progId=\"Package\" shapeId=\"2052\" "
                                           "r:id=\"rOle\"/></oleObjects>");
    b.Rel(SheetPart, {"rNoType", RelBase + "ctrlProp", "../ctrlProps/ctrlProp2.xml"});
    b.Part("/xl/ctrlProps/ctrlProp2.xml",
           "<formControlPr xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" checked=\"Checked\"/>");
    TLoaded book(b);
    std::vector<std::pair<std::u16string, int32_t>> listed;
    for (const TSheetControl& c : GetSheetControls(book.File)) {
        EXPECT_EQ(c.ObjectIndex, 0);
        listed.emplace_back(c.Name, c.ObjType);
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::pair<std::u16string, int32_t>>{
                          {u"", 8}, {u"Box", 11}, {u"Plain", 8}, {u"Untyped", -1}}));
}

// Option buttons ring with the first group box, in drawing order, that
// holds them: under an outer box listed first they go with it, under an
// inner box listed first with that one; buttons in no box ring together.
TEST(XlsxControls, OptionButtonsRingWithTheFirstGroupBoxHoldingThem)
{
    const std::string shapes =
        VmlShape(1025, "GBox", "0, 0, 0, 0, 6, 0, 10, 0") + VmlShape(1026, "GBox", "1, 0, 2, 0, 4, 0, 6, 0") +
        VmlShape(1027, "GBox", "1, 0, 22, 0, 4, 0, 26, 0") + VmlShape(1028, "GBox", "0, 0, 20, 0, 6, 0, 30, 0") +
        VmlShape(1029, "Radio", "2, 0, 3, 0, 3, 0, 4, 0") + VmlShape(1030, "Radio", "2, 0, 8, 0, 3, 0, 9, 0") +
        VmlShape(1031, "Radio", "2, 0, 23, 0, 3, 0, 24, 0") + VmlShape(1032, "Radio", "2, 0, 28, 0, 3, 0, 29, 0") +
        VmlShape(1033, "Radio", "2, 0, 40, 0, 3, 0, 41, 0") + VmlShape(1034, "Radio", "9, 0, 3, 0, 10, 0, 4, 0") +
        VmlShape(1035, "Radio", "2, 0, 24, 0, 3, 0, 25, 0");
    TLoaded book(ControlPackage(shapes, ""));
    std::map<int32_t, const TSheetControl*> byId;
    std::vector<const TSheetControl*> buttons;
    const std::vector<TSheetControl> controls = GetSheetControls(book.File);
    for (const TSheetControl& c : controls) {
        byId[c.ObjId] = &c;
        if (c.Data.HasRadio)
            buttons.push_back(&c);
    }
    ASSERT_EQ(buttons.size(), 7u);
    // The rings, each from its first button, as the rows of their buttons.
    std::vector<std::vector<int32_t>> rings;
    for (const TSheetControl* first : buttons) {
        if (!first->Data.FirstInGroup)
            continue;
        std::vector<int32_t> ring;
        const TSheetControl* at = first;
        do {
            ring.push_back(at->Anchor.Row1);
            ASSERT_TRUE(byId.contains(at->Data.NextRadioId));
            at = byId[at->Data.NextRadioId];
        } while (at != first && ring.size() <= buttons.size());
        rings.push_back(ring);
    }
    std::sort(rings.begin(), rings.end());
    // Rows 1-based: the outer box holds the buttons of rows 4 and 9; the
    // inner box listed first those of rows 24 and 25; the box around it the
    // one of row 29; those of row 41 and of row 4 right of the boxes lie in
    // none.
    EXPECT_EQ(rings, (std::vector<std::vector<int32_t>>{{4, 9}, {24, 25}, {29}, {41, 4}}));
}

// A control whose shape id is left out or does not read joins no drawn
// shape: the definition is left out, the shape stays a control of its own,
// and the load says so.
TEST(XlsxControls, AControlWithoutAShapeIdIsLeftOutAndReported)
{
    for (const char* shapeId : {"", " shapeId=\"-1\"", " shapeId=\"abc\""}) {
        SCOPED_TRACE(shapeId);
        TPackageBuilder b = ControlPackage(VmlShape(1025, "Checkbox", "0, 0, 1, 0, 1, 0, 2, 0"),
                                           std::string("<controls><control") + shapeId +
                                               " r:id=\"rCtrl\" name=\"Ticked\"/></controls>");
        TReportCollector reports;
        TLoaded book(b);
        ASSERT_EQ(reports.Reports.size(), 1u) << reports.Said();
        EXPECT_TRUE(reports.Mentions(u"\"Ticked\" gives no shape id")) << reports.Said();
        const std::vector<TSheetControl> controls = GetSheetControls(book.File);
        ASSERT_EQ(controls.size(), 1u);
        EXPECT_NE(controls[0].Name, u"Ticked");
    }
}
