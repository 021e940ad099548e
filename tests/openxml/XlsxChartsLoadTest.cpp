// The charts of Open XML sheets found through the sheet's drawing and kept
// with the sheet, and the worksheet extension list dispatched by uri.
#include <gtest/gtest.h>

#include "DrawingMlNamespaces.h"
#include "PackageFixture.h"
#include "containers/PackageException.h"
#include "drawing/officeart/PictureToPng.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "model/SheetDataHolders.h"
#include "openxml/FutureStorage.h"
#include "openxml/XlsxChartSpace.h"
#include "formulas/StructRefToken.h"
#include "platform/Stream.h"
#include "workbook/XlsChartAccess.h"
#include "workbook/XlsFile.h"

using namespace zv;
using namespace zv::test;

namespace {

using zvtest::XdrNs;
using zvtest::ANs;
using zvtest::CNs;

// A two-cell anchor around one chart frame. The shape id is 2 in each frame, which is where the
// fallback name "Chart 2" comes from when the name is empty. The root it is placed in has to bind
// the prefixes xdr, a, c and r.
std::string Frame(const std::string& from, const std::string& to, const std::string& name, const std::string& relId)
{
    return "<xdr:twoCellAnchor><xdr:from>" + from + "</xdr:from><xdr:to>" + to +
           "</xdr:to><xdr:graphicFrame><xdr:nvGraphicFramePr><xdr:cNvPr id=\"2\" name=\"" + name +
           "\"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><a:graphic><a:graphicData uri=\"" + CNs +
           "\"><c:chart r:id=\"" + relId + "\"/></a:graphicData></a:graphic></xdr:graphicFrame>"
           "<xdr:clientData/></xdr:twoCellAnchor>";
}

// Column and row count from 0 and the offsets are 0, so the corner lies exactly on a cell
// boundary.
std::string Corner(int col, int row)
{
    return "<xdr:col>" + std::to_string(col) + "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" +
           std::to_string(row) + "</xdr:row><xdr:rowOff>0</xdr:rowOff>";
}

// The smallest chart with one formula: a pie chart whose single series has values but no name. The
// formula goes in unescaped.
std::string ChartPart(const std::string& values)
{
    return "<c:chartSpace xmlns:c=\"" + CNs + "\"><c:chart><c:plotArea><c:pieChart><c:ser><c:val><c:numRef><c:f>" +
           values + "</c:f></c:numRef></c:val></c:ser></c:pieChart></c:plotArea></c:chart></c:chartSpace>";
}

struct TUserShapeSeen {
    std::u16string Kind, Name;
    // Tells how the To pair is to be read: true means a corner in fractions of the chart, false
    // means a width and height in EMU.
    bool Relative;
    double FromX, FromY, ToX, ToY;
    std::u16string Text;
    // Index into the chart space's Pictures, or -1 for a shape without a picture.
    int32_t Picture;
};

// Uses EXPECT throughout, so one run shows each field that differs. The trace puts the shape's
// name beside a failure, since the helper's own line numbers are the same for both shapes.
void ExpectUserShape(const TXlsxChartUserShape& shape, const TUserShapeSeen& seen)
{
    SCOPED_TRACE(std::string(seen.Name.begin(), seen.Name.end()));
    EXPECT_EQ(shape.Kind, seen.Kind);
    EXPECT_EQ(shape.Name, seen.Name);
    EXPECT_EQ(shape.Relative, seen.Relative);
    EXPECT_DOUBLE_EQ(shape.FromX, seen.FromX);
    EXPECT_DOUBLE_EQ(shape.FromY, seen.FromY);
    EXPECT_DOUBLE_EQ(shape.ToX, seen.ToX);
    EXPECT_DOUBLE_EQ(shape.ToY, seen.ToY);
    EXPECT_EQ(shape.Text, seen.Text);
    EXPECT_EQ(shape.Picture, seen.Picture);
}

TEST(XlsxChartsLoad, ChartsOfTheSheetDrawingInDrawingOrder)
{
    TPackageBuilder package;
    package.Workbook("<sheetData/><drawing r:id=\"rId1\"/>");
    package.Rel("/xl/worksheets/sheet1.xml", {"rId1", RelBase + "drawing", "../drawings/drawing1.xml"});
    package.Part("/xl/drawings/drawing1.xml",
                 "<xdr:wsDr xmlns:xdr=\"" + XdrNs + "\" xmlns:a=\"" + ANs + "\" xmlns:c=\"" + CNs + "\" xmlns:r=\"" +
                     RelNs + "\">" + Frame(Corner(1, 2), Corner(5, 10), "Sales", "rId7") +
                     Frame(Corner(0, 0), Corner(1, 1), "Lost", "rId8") +
                     Frame(Corner(6, 0), Corner(9, 3), "Broken", "rId9") + "</xdr:wsDr>");
    package.Rel("/xl/drawings/drawing1.xml", {"rId7", RelBase + "chart", "../charts/chart1.xml"});
    package.Rel("/xl/drawings/drawing1.xml", {"rId9", RelBase + "chart", "../charts/chart9.xml"});
    package.Part("/xl/charts/chart1.xml", ChartPart("Sheet1!$A$1:$A$4"));
    package.Part("/xl/charts/chart9.xml", "<c:chartSpace xmlns:c=\"" + CNs + "\"><c:chart>");
    TMemoryStream stream(package.Build());
    TXlsFile file;
    // The XML parts of the package are read during this call; the damaged chart part must not make
    // it throw.
    file.OpenStream(stream, 0);
    const TSheet* sheet = file.Workbook().Sheets->GetSheet(0);
    ASSERT_TRUE(sheet->ChartDef);
    // Three frames give three records. A frame whose chart cannot be read still takes its place,
    // so the indexes match the drawing order.
    ASSERT_EQ(sheet->ChartDef->Count(), 3);
    const auto* first = dynamic_cast<const TXlsxChartRecord*>(sheet->ChartDef->GetItem(0));
    // ChartDef holds records of a more general type, and the cast tells whether this one came from
    // an Open XML chart.
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->Space) << std::string(first->Error.begin(), first->Error.end());
    EXPECT_EQ(first->Name, u"Sales");
    EXPECT_EQ(first->PartName, u"/xl/charts/chart1.xml");
    // The frame was written with Corner(1, 2), that is column 1 and row 2. The record keeps these
    // numbers counting from 0 as the XML has them.
    EXPECT_EQ(first->Row1, 2);
    EXPECT_EQ(first->Col1, 1);
    EXPECT_EQ(first->Row2, 10);
    EXPECT_EQ(first->Col2, 5);
    ASSERT_EQ(first->Space->Formulas.size(), 1u);
    EXPECT_TRUE(first->Space->Formulas[0].Tokens);
    // A relationship the drawing lacks and a damaged part: reported in
    // their places, the workbook loads.
    const auto* lost = dynamic_cast<const TXlsxChartRecord*>(sheet->ChartDef->GetItem(1));
    EXPECT_FALSE(lost->Space);
    EXPECT_FALSE(lost->Error.empty());
    const auto* broken = dynamic_cast<const TXlsxChartRecord*>(sheet->ChartDef->GetItem(2));
    // The relationship rId9 exists and so does its part, but the XML ends with c:chart still open.
    EXPECT_FALSE(broken->Space);
    EXPECT_FALSE(broken->Error.empty());
}

TEST(XlsxChartsLoad, PicturesAndUserShapesOfAChartPart)
{
    // The chart's own drawing has a namespace apart from the sheet drawing's, with anchors
    // measured against the chart and not against cells.
    const std::string CdrNs = "http://schemas.openxmlformats.org/drawingml/2006/chartDrawing";
    TPackageBuilder package;
    package.Workbook("<sheetData/><drawing r:id=\"rId1\"/>");
    package.Rel("/xl/worksheets/sheet1.xml", {"rId1", RelBase + "drawing", "../drawings/drawing1.xml"});
    package.Part("/xl/drawings/drawing1.xml",
                 "<xdr:wsDr xmlns:xdr=\"" + XdrNs + "\" xmlns:a=\"" + ANs + "\" xmlns:c=\"" + CNs + "\" xmlns:r=\"" +
                     RelNs + "\">" + Frame(Corner(1, 2), Corner(5, 10), "", "rId7") + "</xdr:wsDr>");
    package.Rel("/xl/drawings/drawing1.xml", {"rId7", RelBase + "chart", "../charts/chart1.xml"});
    // A picture fill of the plot area, one whose part is missing, and the
    // chart's own drawing.
    package.Part("/xl/charts/chart1.xml",
                 "<c:chartSpace xmlns:c=\"" + CNs + "\" xmlns:a=\"" + ANs + "\" xmlns:r=\"" + RelNs +
                     "\"><c:chart><c:plotArea><c:spPr><a:blipFill><a:blip r:embed=\"rId1\"/></a:blipFill></c:spPr>"
                     "<c:spPr><a:blipFill><a:blip r:embed=\"rId5\"/></a:blipFill></c:spPr></c:plotArea></c:chart>"
                     "<c:userShapes r:id=\"rId2\"/></c:chartSpace>");
    package.Rel("/xl/charts/chart1.xml", {"rId1", RelBase + "image", "../media/image1.png"});
    package.Rel("/xl/charts/chart1.xml", {"rId2", RelBase + "chartUserShapes", "../drawings/drawing2.xml"});
    package.Part("/xl/media/image1.png", "PNGDATA", "image/png");
    package.Part("/xl/drawings/drawing2.xml",
                 "<c:userShapes xmlns:c=\"" + CNs + "\" xmlns:cdr=\"" + CdrNs + "\" xmlns:a=\"" + ANs +
                     "\" xmlns:r=\"" + RelNs +
                     "\"><cdr:relSizeAnchor><cdr:from><cdr:x>0.25</cdr:x><cdr:y>0.5</cdr:y></cdr:from>"
                     "<cdr:to><cdr:x>0.75</cdr:x><cdr:y>1</cdr:y></cdr:to><cdr:sp><cdr:nvSpPr>"
                     "<cdr:cNvPr id=\"2\" name=\"Note\"/></cdr:nvSpPr><cdr:spPr><a:xfrm><a:off x=\"1\" y=\"1\"/>"
                     "<a:ext cx=\"9\" cy=\"9\"/></a:xfrm></cdr:spPr><cdr:txBody><a:p><a:r><a:t>Peak</a:t></a:r>"
                     "<a:r><a:t> here</a:t></a:r></a:p></cdr:txBody></cdr:sp></cdr:relSizeAnchor>"
                     "<cdr:absSizeAnchor><cdr:from><cdr:x>0.1</cdr:x><cdr:y>0.2</cdr:y></cdr:from>"
                     "<cdr:ext cx=\"914400\" cy=\"457200\"/><cdr:pic><cdr:nvPicPr><cdr:cNvPr id=\"3\" name=\"Logo\"/>"
                     "</cdr:nvPicPr><cdr:blipFill><a:blip r:embed=\"rId1\"/></cdr:blipFill></cdr:pic>"
                     "</cdr:absSizeAnchor></c:userShapes>");
    package.Rel("/xl/drawings/drawing2.xml", {"rId1", RelBase + "image", "../media/image2.png"});
    package.Part("/xl/media/image2.png", "LOGO", "image/png");
    TMemoryStream stream(package.Build());
    TXlsFile file;
    file.OpenStream(stream, 0);
    const TSheet* sheet = file.Workbook().Sheets->GetSheet(0);
    ASSERT_TRUE(sheet->ChartDef);
    ASSERT_EQ(sheet->ChartDef->Count(), 1);
    const auto* chart = dynamic_cast<const TXlsxChartRecord*>(sheet->ChartDef->GetItem(0));
    ASSERT_TRUE(chart && chart->Space);
    // A frame without a name: "Chart " and its shape id.
    EXPECT_EQ(chart->Name, u"Chart 2");
    const TXlsxChartSpace& space = *chart->Space;
    // Two pictures come from the chart part and one from its user shapes, in that order. The entry
    // that cannot be loaded keeps its slot, so the later index stays right.
    ASSERT_EQ(space.Pictures.size(), 3u);
    EXPECT_EQ(space.Pictures[0].PartName, u"/xl/media/image1.png");
    // The content is no real PNG. The bytes are kept exactly as stored, so loading a chart cannot
    // depend on decoding its pictures.
    EXPECT_EQ(space.Pictures[0].Bytes, (TBytes{'P', 'N', 'G', 'D', 'A', 'T', 'A'}));
    ASSERT_NE(space.Pictures[0].Element, nullptr);
    EXPECT_EQ(space.Pictures[0].Element->LocalName, u"blip");
    // The chart part has no relationship rId5. The picture has no bytes and says why in Error,
    // while the chart itself loads.
    EXPECT_TRUE(space.Pictures[1].Bytes.empty());
    EXPECT_FALSE(space.Pictures[1].Error.empty());
    // Both drawings use the id rId1 for different images. An id has to be looked up in the
    // relationships of the part it stands in, here drawing2.xml, or the chart's image1.png would
    // appear a second time.
    EXPECT_EQ(space.Pictures[2].PartName, u"/xl/media/image2.png");
    EXPECT_EQ(space.Pictures[2].Bytes, (TBytes{'L', 'O', 'G', 'O'}));
    EXPECT_TRUE(space.UserShapesError.empty());
    ASSERT_EQ(space.UserShapes.size(), 2u);
    // The position comes from the anchor's fractions, not from the a:xfrm inside the shape, which
    // says 1 and 9. The text joins the two runs "Peak" and " here" with nothing added between
    // them.
    ExpectUserShape(space.UserShapes[0], {u"sp", u"Note", true, 0.25, 0.5, 0.75, 1, u"Peak here", -1});
    // An absolute size: the extent in EMU.
    ExpectUserShape(space.UserShapes[1], {u"pic", u"Logo", false, 0.1, 0.2, 914400, 457200, u"", 2});
}

// Many charts filled with one large picture part all keep it, sharing one
// copy: reading the part once per chart spent the package's inflate budget
// (100 MB for a small package) and left the later charts without it.
TEST(XlsxChartsLoad, ManyChartsOfOneLargePicturePartAllKeepIt)
{
    // 4 MB that deflate to some 20 KB.
    std::string image = "\x89PNG\r\n\x1a\n";
    // The bytes repeat with a period of 256, which is why 4 MB shrink to so little.
    for (size_t i = 0; i < (size_t{4} << 20); ++i)
        image.push_back(static_cast<char>(i * 7));
    // Chosen against the budget: 30 charts at 4 MB each would inflate 120 MB, more than the 100 MB
    // allowed, if the part were read anew for each chart.
    constexpr int count = 30;
    TPackageBuilder package;
    package.Workbook("<sheetData/><drawing r:id=\"rId1\"/>");
    package.Rel("/xl/worksheets/sheet1.xml", {"rId1", RelBase + "drawing", "../drawings/drawing1.xml"});
    std::string frames;
    for (int i = 1; i <= count; ++i) {
        // Each chart has its own part and its own relationship id in the drawing, but all charts
        // name the same image part.
        const std::string n = std::to_string(i), chart = "/xl/charts/chart" + n + ".xml";
        frames += Frame(Corner(0, i), Corner(1, i + 1), "Chart " + n, "rIdC" + n);
        package.Rel("/xl/drawings/drawing1.xml", {"rIdC" + n, RelBase + "chart", "../charts/chart" + n + ".xml"});
        package.Part(chart, "<c:chartSpace xmlns:c=\"" + CNs + "\" xmlns:a=\"" + ANs + "\" xmlns:r=\"" + RelNs +
                                "\"><c:chart><c:plotArea><c:spPr><a:blipFill><a:blip r:embed=\"rId1\"/></a:blipFill>"
                                "</c:spPr></c:plotArea></c:chart></c:chartSpace>");
        package.Rel(chart, {"rId1", RelBase + "image", "../media/image1.png"});
    }
    package.Part("/xl/drawings/drawing1.xml", "<xdr:wsDr xmlns:xdr=\"" + XdrNs + "\" xmlns:a=\"" + ANs +
                                                  "\" xmlns:c=\"" + CNs + "\" xmlns:r=\"" + RelNs + "\">" + frames +
                                                  "</xdr:wsDr>");
    package.Part("/xl/media/image1.png", image, "image/png");
    TMemoryStream stream(package.Build());
    TXlsFile file;
    file.OpenStream(stream, 0);
    const TSheet* sheet = file.Workbook().Sheets->GetSheet(0);
    ASSERT_TRUE(sheet->ChartDef);
    ASSERT_EQ(sheet->ChartDef->Count(), count);
    // Returns an empty picture when the record or its picture is absent, so the comparisons below
    // fail with a message instead of crashing. EXPECT is used because ASSERT cannot leave a
    // function that returns a value.
    const auto picture = [&](int i) {
        const auto* chart = dynamic_cast<const TXlsxChartRecord*>(sheet->ChartDef->GetItem(i));
        EXPECT_TRUE(chart && chart->Space && chart->Space->Pictures.size() == 1) << i;
        return chart && chart->Space && !chart->Space->Pictures.empty() ? chart->Space->Pictures[0]
                                                                          : TXlsxChartPicture();
    };
    // The last chart is the one to watch, as a spent budget would show in the later charts first.
    for (const int i : {0, count - 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(picture(i).Error, u"");
        EXPECT_EQ(picture(i).Bytes, TBytes(image.begin(), image.end()));
    }
    // Equal content is not enough: both pictures have to use the same storage, otherwise 30 copies
    // of 4 MB would be in memory.
    EXPECT_TRUE(picture(0).Bytes.SharesWith(picture(count - 1).Bytes));
}

TEST(XlsxChartsLoad, WorksheetExtensionUrisIgnoreCase)
{
    // The data-validation extension with its uri in lower case is still read.
    const std::string ext =
        "<extLst><ext uri=\"{cce6a557-97bc-4b89-adb6-d9c93caab3df}\" "
        "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" "
        "xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\"><x14:dataValidations count=\"1\">"
        "<x14:dataValidation type=\"list\"><x14:formula1><xm:f>Sheet1!$A$1:$A$3</xm:f></x14:formula1>"
        "<xm:sqref>B1</xm:sqref></x14:dataValidation></x14:dataValidations></ext>"
        "<ext uri=\"{00000000-0000-0000-0000-000000000001}\"><keep/></ext></extLst>";
    TMemoryStream stream(TPackageBuilder().Workbook("<sheetData/>" + ext).Build());
    TXlsFile file;
    file.OpenStream(stream, 0);
    const TSheet* sheet = file.Workbook().Sheets->GetSheet(0);
    ASSERT_TRUE(sheet->DataValidations);
    // The rule was read into the sheet's own list, so the lower-case uri was matched. The unknown
    // extension beside it has no effect on the count.
    EXPECT_EQ(sheet->DataValidations->Count(), 1);
}

TEST(XlsxChartsLoad, WorksheetSlicersAndTimelinesKeepTheirPartsAndOtherExtensionsTheirUri)
{
    const std::string x14 = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
    const std::string x15 = "http://schemas.microsoft.com/office/spreadsheetml/2010/11/main";
    // Two of the extensions hold the same x14:slicerList element and differ in their uri alone.
    // The relationship rId8 is used by both, so one slicer part is named twice.
    const std::string ext =
        "<extLst><ext uri=\"{A8765BA9-456A-4dab-B4F3-ACF838C121DE}\" xmlns:x14=\"" + x14 +
        "\"><x14:slicerList><x14:slicer r:id=\"rId7\"/><x14:slicer r:id=\"rId8\"/></x14:slicerList></ext>"
        "<ext uri=\"{3a4cf648-6aed-40f4-86ff-dc5316d8aed3}\" xmlns:x14=\"" + x14 +
        "\"><x14:slicerList><x14:slicer r:id=\"rId8\"/></x14:slicerList></ext>"
        "<ext uri=\"{7E03D99C-DC04-49d9-9315-930204A7B6E9}\" xmlns:x15=\"" + x15 +
        "\"><x15:timelineRefs><x15:timelineRef r:id=\"rId9\"/></x15:timelineRefs></ext>"
        "<ext uri=\"{00000000-0000-0000-0000-000000000001}\"><keep/></ext></extLst>";
    TPackageBuilder package;
    package.Workbook("<sheetData/>" + ext)
        .Part("/xl/slicers/slicer1.xml", "<slicers xmlns=\"" + x14 + "\"><slicer name=\"one\"/></slicers>")
        .Part("/xl/slicers/slicer2.xml", "<slicers xmlns=\"" + x14 + "\"><slicer name=\"two\"/></slicers>")
        .Part("/xl/timelines/timeline1.xml", "<timelines xmlns=\"" + x15 + "\"><timeline name=\"t\"/></timelines>")
        .Rel("/xl/worksheets/sheet1.xml", {"rId7", RelBase + "slicer", "../slicers/slicer1.xml"})
        .Rel("/xl/worksheets/sheet1.xml", {"rId8", RelBase + "slicer", "../slicers/slicer2.xml"})
        .Rel("/xl/worksheets/sheet1.xml", {"rId9", RelBase + "timeline", "../timelines/timeline1.xml"});
    TMemoryStream stream(package.Build());
    TXlsFile file;
    file.OpenStream(stream, 0);
    const TSheet* sheet = file.Workbook().Sheets->GetSheet(0);
    // Entries hold the XML of the slicer parts, in the order of the references: rId7 leads to the
    // slicer "one" and rId8 to "two".
    ASSERT_EQ(sheet->Slicers.size(), 2u);
    EXPECT_NE(sheet->Slicers[0].find(u"one"), std::u16string::npos);
    EXPECT_NE(sheet->Slicers[1].find(u"two"), std::u16string::npos);
    // The uri decides the destination. The same kind of list under the second uri goes to
    // SlicersX15 and is not added to Slicers.
    ASSERT_EQ(sheet->SlicersX15.size(), 1u);
    EXPECT_NE(sheet->SlicersX15[0].find(u"two"), std::u16string::npos);
    ASSERT_TRUE(sheet->Timelines);
    ASSERT_EQ(sheet->Timelines->Count(), 1);
    EXPECT_NE(sheet->Timelines->GetItem(0).Xml.find(u"timeline name"), std::u16string::npos);
    int kept = 0;
    // OtherRecords may be null when nothing was kept. The loop then does not run, and the count
    // checked at the end fails instead of the test crashing.
    for (int32_t i = 0; sheet->OtherRecords && i < sheet->OtherRecords->Count(); ++i)
        if (const auto* e = dynamic_cast<const TFutureStorageRecord*>((*sheet->OtherRecords)[i])) {
            // Slicer and timeline extensions must not turn up here as well; a sheet holding them
            // in two places would carry their content twice.
            EXPECT_EQ(e->GetExtUri(), u"{00000000-0000-0000-0000-000000000001}");
            EXPECT_NE(e->Xml.find(u"keep"), std::u16string::npos);
            ++kept;
        }
    EXPECT_EQ(kept, 1);
}

TEST(XlsxChartsLoad, EmptyWorksheetExtensionListIsKeptWhole)
{
    // The list has no ext child at all, so there is no uri to dispatch on.
    TMemoryStream stream(TPackageBuilder().Workbook("<sheetData/><extLst/>").Build());
    TXlsFile file;
    file.OpenStream(stream, 0);
    const TSheet* sheet = file.Workbook().Sheets->GetSheet(0);
    int kept = 0;
    for (int32_t i = 0; sheet->OtherRecords && i < sheet->OtherRecords->Count(); ++i)
        if (const auto* e = dynamic_cast<const TFutureStorageRecord*>((*sheet->OtherRecords)[i])) {
            // With nothing inside to store, the list element itself becomes the record, and its
            // name is found in the kept XML.
            EXPECT_NE(e->Xml.find(u"extLst"), std::u16string::npos);
            ++kept;
        }
    EXPECT_EQ(kept, 1);
}

// A sheet "Report" whose chart shows Sales[Amount], the table Sales (columns
// Item and Amount) on the later sheet "Data" with the cells given.
TPackageBuilder SalesChartPackage(const std::string& dataRows)
{
    // The column ids are 3 and 7 where the positions are 1 and 2, so a test can tell whether a
    // reference was bound by id or by position. The relationship ids rId1 recur in several parts
    // and belong to the part they are given for.
    TPackageBuilder package;
    package.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                         "\"><sheets><sheet name=\"Report\" sheetId=\"1\" r:id=\"rId1\"/>"
                                         "<sheet name=\"Data\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>");
    package.Rel("/xl/workbook.xml", {"rId1", RelBase + "worksheet", "worksheets/sheet1.xml"});
    package.Rel("/xl/workbook.xml", {"rId2", RelBase + "worksheet", "worksheets/sheet2.xml"});
    package.Part("/xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                                  "\"><sheetData/><drawing r:id=\"rId1\"/></worksheet>");
    package.Rel("/xl/worksheets/sheet1.xml", {"rId1", RelBase + "drawing", "../drawings/drawing1.xml"});
    package.Part("/xl/drawings/drawing1.xml", "<xdr:wsDr xmlns:xdr=\"" + XdrNs + "\" xmlns:a=\"" + ANs +
                                                  "\" xmlns:c=\"" + CNs + "\" xmlns:r=\"" + RelNs + "\">" +
                                                  Frame(Corner(1, 2), Corner(5, 10), "Sales", "rId7") + "</xdr:wsDr>");
    package.Rel("/xl/drawings/drawing1.xml", {"rId7", RelBase + "chart", "../charts/chart1.xml"});
    package.Part("/xl/charts/chart1.xml", ChartPart("Sales[Amount]"));
    package.Part("/xl/worksheets/sheet2.xml", "<worksheet xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                                  "\">" + dataRows + "<tableParts count=\"1\"><tablePart r:id=\"rId1\"/>"
                                                  "</tableParts></worksheet>");
    package.Rel("/xl/worksheets/sheet2.xml", {"rId1", RelBase + "table", "../tables/table1.xml"});
    package.Part("/xl/tables/table1.xml",
                 "<table xmlns=\"" + MainNs + "\" id=\"1\" name=\"Sales\" displayName=\"Sales\" ref=\"A1:B4\">"
                 "<tableColumns count=\"2\"><tableColumn id=\"3\" name=\"Item\"/><tableColumn id=\"7\" "
                 "name=\"Amount\"/></tableColumns></table>");
    return package;
}

// A chart formula naming a table of a sheet read after the chart's binds
// the table's columns once every sheet is read.
TEST(XlsxChartsLoad, ChartFormulasFindTablesOfLaterSheets)
{
    // The sheet data is empty, so the table has no header cells and its column names can come from
    // the table part alone.
    TPackageBuilder package = SalesChartPackage("<sheetData/>");
    TMemoryStream stream(package.Build());
    TXlsFile file;
    file.OpenStream(stream, 0);
    const TSheet* sheet = file.Workbook().Sheets->GetSheet(0);
    ASSERT_EQ(sheet->ChartDef->Count(), 1);
    const auto* chart = dynamic_cast<const TXlsxChartRecord*>(sheet->ChartDef->GetItem(0));
    ASSERT_TRUE(chart && chart->Space);
    ASSERT_EQ(chart->Space->Formulas.size(), 1u);
    const TXlsxChartFormula& f = chart->Space->Formulas[0];
    ASSERT_TRUE(f.Tokens);
    const TStructRefToken* ref = nullptr;
    // Stops at the first structured reference among the tokens; the other tokens of the formula
    // are not looked at.
    for (int32_t i = 0; i < f.Tokens->Count() && !ref; ++i)
        ref = dynamic_cast<const TStructRefToken*>(f.Tokens->GetToken(i));
    ASSERT_TRUE(ref);
    // This is the id of Amount in the table part, not its position, which would be 2.
    EXPECT_EQ(ref->Args.FirstColumnId, 7);
    // Prints the column by name again, so the id has to be turned back through the table.
    EXPECT_EQ(ChartFormulaText(*chart->Space, f), u"Sales[Amount]");
}

// The workbook's chart summary names table columns as their header cells
// show them, as cell formulas and validation rules do.
TEST(XlsxChartsLoad, ChartLinksNameTableColumnsAsTheirHeaderCellsShow)
{
    // Cell B1 says Total while the table part calls the same column Amount. The difference makes
    // it visible which of the two names is used.
    TPackageBuilder package = SalesChartPackage(
        "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Item</t></is></c>"
        "<c r=\"B1\" t=\"inlineStr\"><is><t>Total</t></is></c></row></sheetData>");
    TMemoryStream stream(package.Build());
    TXlsFile file;
    file.OpenStream(stream, 0);
    // Sheets count from 1 here, unlike GetSheet(0) above, so this selects Report, the sheet with
    // the chart.
    file.SetActiveSheetIndex(1);
    const std::shared_ptr<TChartAccess> chart = file.GetChart(1, u"");
    ASSERT_TRUE(chart);
    const TChartSummary summary = chart->Summary();
    ASSERT_EQ(summary.Series.size(), 1u);
    // The summary goes through the workbook and can see the cells, hence the name shown in B1.
    EXPECT_EQ(summary.Series[0].Values, u"Sales[Total]");
    // Without the cells the stored column name stands.
    EXPECT_EQ(ChartFormulaText(*chart->OpenXml->Space, chart->OpenXml->Space->Formulas[0]), u"Sales[Amount]");
}

} // namespace

// A chart sheet whose part sets no page prints as its chart's print
// settings say; margins of its own part come first.
TEST(XlsxChartsLoad, ChartSheetAnswersThePrintSettingsOfItsChart)
{
    // The four margins, the header and the footer all have different values, so a mix-up between
    // any two of them shows. In the XML the header's ampersand is escaped; read back it is
    // "&CReport".
    const std::string printSettings =
        "<c:printSettings><c:headerFooter><c:oddHeader>&amp;CReport</c:oddHeader></c:headerFooter>"
        "<c:pageMargins b=\"0.5\" l=\"0.25\" r=\"0.3\" t=\"0.75\" header=\"0.2\" footer=\"0.1\"/>"
        "<c:pageSetup paperSize=\"9\" orientation=\"landscape\" scale=\"80\"/></c:printSettings>";
    // The two runs differ in one element: the second gives the chart sheet part page margins of
    // its own.
    for (const bool ownMargins : {false, true}) {
        SCOPED_TRACE(ownMargins);
        TPackageBuilder package;
        package.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                             "\"><sheets><sheet name=\"Chart1\" sheetId=\"1\" r:id=\"rId1\"/>"
                                             "</sheets></workbook>");
        package.Rel("/xl/workbook.xml", {"rId1", RelBase + "chartsheet", "chartsheets/sheet1.xml"});
        package.Part("/xl/chartsheets/sheet1.xml",
                     "<chartsheet xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs + "\"><sheetPr/>" +
                         (ownMargins ? "<pageMargins left=\"0.1\" right=\"0.1\" top=\"0.1\" bottom=\"0.1\" "
                                       "header=\"0\" footer=\"0\"/>"
                                     : "") +
                         "<drawing r:id=\"rId1\"/></chartsheet>");
        package.Rel("/xl/chartsheets/sheet1.xml", {"rId1", RelBase + "drawing", "../drawings/drawing1.xml"});
        package.Part("/xl/drawings/drawing1.xml", "<xdr:wsDr xmlns:xdr=\"" + XdrNs + "\" xmlns:a=\"" + ANs +
                                                      "\" xmlns:c=\"" + CNs + "\" xmlns:r=\"" + RelNs + "\">" +
                                                      Frame(Corner(0, 0), Corner(5, 5), "Chart 1", "rId7") +
                                                      "</xdr:wsDr>");
        package.Rel("/xl/drawings/drawing1.xml", {"rId7", RelBase + "chart", "../charts/chart1.xml"});
        package.Part("/xl/charts/chart1.xml", "<c:chartSpace xmlns:c=\"" + CNs + "\"><c:chart><c:plotArea/></c:chart>" +
                                                  printSettings + "</c:chartSpace>");
        TMemoryStream stream(package.Build());
        TXlsFile file;
        file.OpenStream(stream, 0);
        ASSERT_TRUE(file.Workbook().Sheets->GetSheet(0)->IsChart());
        const auto* chart = dynamic_cast<const TXlsxChartRecord*>(file.Workbook().Sheets->GetSheet(0)->ChartDef->GetItem(0));
        // Checked in both runs, since the chart's print settings are read even where the sheet's
        // own margins win.
        ASSERT_TRUE(chart && chart->Space && chart->Space->PrintSettings);
        const TPrintMargins margins = file.GetPrintMargins();
        if (ownMargins) {
            EXPECT_DOUBLE_EQ(margins.Left, 0.1);
            // The choice is not made value by value. Once the sheet part has margins, the chart's
            // header is not taken either, although the sheet sets none.
            EXPECT_EQ(file.GetPageHeader(), u"");
            continue;
        }
        EXPECT_DOUBLE_EQ(margins.Left, 0.25);
        EXPECT_DOUBLE_EQ(margins.Right, 0.3);
        EXPECT_DOUBLE_EQ(margins.Top, 0.75);
        EXPECT_DOUBLE_EQ(margins.Bottom, 0.5);
        EXPECT_DOUBLE_EQ(margins.Header, 0.2);
        EXPECT_DOUBLE_EQ(margins.Footer, 0.1);
        EXPECT_EQ(file.GetPageHeader(), u"&CReport");
        // Scale, paper size and orientation come from c:pageSetup, which shows that the whole set
        // is taken over and not just the margins.
        EXPECT_EQ(file.GetPrintScale(), 80);
        EXPECT_EQ(file.GetPaperSize(), 9);
        EXPECT_TRUE(file.GetPrintLandscape());
    }
}

TEST(XlsxChartsLoad, AChartFormulaThatDoesNotReadFailsTheLoadOnlyUnderItsErrorAction)
{
    TPackageBuilder package;
    package.Workbook("<sheetData/><drawing r:id=\"rId1\"/>");
    package.Rel("/xl/worksheets/sheet1.xml", {"rId1", RelBase + "drawing", "../drawings/drawing1.xml"});
    package.Part("/xl/drawings/drawing1.xml",
                 "<xdr:wsDr xmlns:xdr=\"" + XdrNs + "\" xmlns:a=\"" + ANs + "\" xmlns:c=\"" + CNs + "\" xmlns:r=\"" +
                     RelNs + "\">" + Frame(Corner(1, 2), Corner(5, 10), "Sales", "rId7") + "</xdr:wsDr>");
    package.Rel("/xl/drawings/drawing1.xml", {"rId7", RelBase + "chart", "../charts/chart1.xml"});
    package.Part("/xl/charts/chart1.xml", ChartPart("SUM((("));
    // Built once; each case below opens its own stream over the same bytes, because loading moves
    // a stream forward.
    const std::vector<uint8_t> bytes = package.Build();
    struct TCase {
        // Bits for ErrorActions. The cases show that 0x20 governs unreadable chart formulas and
        // that 0x10 has no say in them.
        uint8_t Actions;
        // Goes to RecoveryMode. A value of 1 lets the load succeed even with the bit 0x20 set.
        uint8_t Recovery;
        bool Fails;
    };
    for (const TCase c : {TCase{0x20, 0, true}, TCase{0x20, 1, false}, TCase{0x10, 0, false}}) {
        TMemoryStream stream(bytes);
        TXlsFile file;
        file.ErrorActions = c.Actions;
        file.RecoveryMode = c.Recovery;
        // Both settings have to be in place before this call, as the formula is parsed while the
        // file loads.
        const int code = ZvErrOf([&] { file.OpenStream(stream, 0); });
        if (c.Fails) {
            // Accepts any error code from 0 up, so the test fixes that the load fails but not with
            // which code.
            EXPECT_GE(code, 0) << int(c.Actions);
            continue;
        }
        // The value -2 stands for a call that raised nothing. ASSERT is needed because the checks
        // below use the loaded workbook.
        ASSERT_EQ(code, -2) << int(c.Actions) << int(c.Recovery);
        // Kept as text, without tokens, with the parser's message.
        const auto* chart = dynamic_cast<const TXlsxChartRecord*>(file.Workbook().Sheets->GetSheet(0)->ChartDef->GetItem(0));
        ASSERT_TRUE(chart && chart->Space);
        ASSERT_EQ(chart->Space->Formulas.size(), 1u);
        EXPECT_FALSE(chart->Space->Formulas[0].Tokens);
        EXPECT_EQ(chart->Space->Formulas[0].Text, u"SUM(((");
        EXPECT_FALSE(chart->Space->Formulas[0].Error.empty());
    }
}

namespace {

// At 96 pixels to the inch and 914400 EMU to the inch, a pixel is 9525 EMU; 640 pixels give
// 6096000.
std::string Emu(int64_t pixels) { return std::to_string(pixels * 9525); }

// An object of the drawing at (x, y) pixels, w by h pixels, on no cells.
std::string AbsoluteAnchor(int64_t x, int64_t y, int64_t w, int64_t h, const std::string& object)
{
    return "<xdr:absoluteAnchor><xdr:pos x=\"" + Emu(x) + "\" y=\"" + Emu(y) + "\"/><xdr:ext cx=\"" + Emu(w) +
           "\" cy=\"" + Emu(h) + "\"/>" + object + "<xdr:clientData/></xdr:absoluteAnchor>";
}

// A rectangle with one paragraph and one run. The name and the text go in unescaped.
std::string TextShape(int id, const std::string& name, const std::string& text)
{
    return "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + name +
           "\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr><a:prstGeom prst=\"rect\"/></xdr:spPr><xdr:txBody>"
           "<a:bodyPr/><a:p><a:r><a:t>" + text + "</a:t></a:r></a:p></xdr:txBody></xdr:sp>";
}

// Only refers to its image: the caller has to give the drawing a relationship under relId.
std::string Picture(int id, const std::string& name, const std::string& relId)
{
    return "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + name +
           "\"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill><a:blip r:embed=\"" + relId +
           "\"/><a:stretch/></xdr:blipFill><xdr:spPr><a:prstGeom prst=\"rect\"/></xdr:spPr></xdr:pic>";
}

// The bare frame without an anchor, unlike Frame(), so that it can be placed by AbsoluteAnchor.
// The name is fixed as "Chart 1", which the object checks below expect.
std::string ChartFrame(int id, const std::string& relId)
{
    return "<xdr:graphicFrame><xdr:nvGraphicFramePr><xdr:cNvPr id=\"" + std::to_string(id) +
           "\" name=\"Chart 1\"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><a:graphic><a:graphicData uri=\"" +
           CNs + "\"><c:chart r:id=\"" + relId + "\"/></a:graphicData></a:graphic></xdr:graphicFrame>";
}

// A group holding a chart frame whose relationship is missing.
std::string FramedGroup()
{
    // The extent is 64 by 20 pixels, and the child extent is the same, so the group does not scale
    // what it holds. The missing relationship is rId9: ChartSheetWithShapes adds rId7 and rId8 but
    // not this one.
    return "<xdr:grpSp><xdr:nvGrpSpPr><xdr:cNvPr id=\"5\" name=\"Framed\"/><xdr:cNvGrpSpPr/></xdr:nvGrpSpPr>"
           "<xdr:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"609600\" cy=\"190500\"/>"
           "<a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"609600\" cy=\"190500\"/></a:xfrm></xdr:grpSpPr>"
           "<xdr:graphicFrame><xdr:nvGraphicFramePr><xdr:cNvPr id=\"6\" name=\"Lost\"/><xdr:cNvGraphicFramePr/>"
           "</xdr:nvGraphicFramePr><xdr:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"609600\" cy=\"190500\"/>"
           "</xdr:xfrm><a:graphic><a:graphicData uri=\"" +
           CNs + "\"><c:chart r:id=\"rId9\"/></a:graphicData></a:graphic></xdr:graphicFrame></xdr:grpSp>";
}

// Encodes a single opaque pixel. The tests call it again to get the expected bytes, so the encoder
// has to give the same output each time.
TBytes TinyPng()
{
    TBytes png;
    EXPECT_TRUE(RgbaToPng(TBytes{0x10, 0x20, 0x30, 0xFF}, 1, 1, png));
    return png;
}

// A chart sheet whose drawing holds, in z-order, a text box, the chart
// filling 640 by 400 pixels, a picture and a group holding a chart frame,
// all placed in EMU (exact, where cells would round); chartPart is the chart
// part's XML, none when empty.
std::vector<uint8_t> ChartSheetWithShapes(const std::string& chartPart)
{
    TPackageBuilder package;
    package.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                         "\"><sheets><sheet name=\"Chart1\" sheetId=\"1\" r:id=\"rId1\"/>"
                                         "</sheets></workbook>");
    package.Rel("/xl/workbook.xml", {"rId1", RelBase + "chartsheet", "chartsheets/sheet1.xml"});
    package.Part("/xl/chartsheets/sheet1.xml", "<chartsheet xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                                   "\"><sheetPr/><drawing r:id=\"rId1\"/></chartsheet>");
    package.Rel("/xl/chartsheets/sheet1.xml", {"rId1", RelBase + "drawing", "../drawings/drawing1.xml"});
    package.Part("/xl/drawings/drawing1.xml",
                 "<xdr:wsDr xmlns:xdr=\"" + XdrNs + "\" xmlns:a=\"" + ANs + "\" xmlns:c=\"" + CNs + "\" xmlns:r=\"" +
                     RelNs + "\">" + AbsoluteAnchor(160, 100, 320, 100, TextShape(3, "Note", "Peak")) +
                     AbsoluteAnchor(0, 0, 640, 400, ChartFrame(2, "rId7")) +
                     AbsoluteAnchor(480, 300, 320, 200, Picture(4, "Logo", "rId8")) +
                     AbsoluteAnchor(0, 0, 64, 20, FramedGroup()) + "</xdr:wsDr>");
    package.Rel("/xl/drawings/drawing1.xml", {"rId7", RelBase + "chart", "../charts/chart1.xml"});
    package.Rel("/xl/drawings/drawing1.xml", {"rId8", RelBase + "image", "../media/image1.png"});
    const TBytes png = TinyPng();
    package.Part("/xl/media/image1.png", std::string(png.begin(), png.end()), "image/png");
    // With an empty argument the relationship rId7 is still there but leads to a part that does
    // not exist, which is a different failure from a part that does not parse.
    if (!chartPart.empty())
        package.Part("/xl/charts/chart1.xml", chartPart);
    return package.Build();
}

} // namespace

// Shapes drawn over a chart sheet's chart go with the chart, placed in
// fractions of its frame (1/4000 steps, as a binary chart sheet places
// them); the frame stays the sheet's one object.
TEST(XlsxChartsLoad, ShapesOverAChartSheetsChartBecomeItsUserShapes)
{
    // The formula refers to the chart sheet by its own name, Chart1, so it needs no second sheet
    // in the workbook.
    TMemoryStream stream(ChartSheetWithShapes(ChartPart("Chart1!$A$1:$A$4")));
    TXlsFile file;
    file.OpenStream(stream, 0);
    const TSheet* sheet = file.Workbook().Sheets->GetSheet(0);
    ASSERT_TRUE(sheet->IsChart());
    // The second record belongs to the frame inside the group, whose chart cannot be found. It is
    // still counted.
    ASSERT_EQ(sheet->ChartDef->Count(), 2);
    const auto* chart = dynamic_cast<const TXlsxChartRecord*>(sheet->ChartDef->GetItem(0));
    ASSERT_TRUE(chart && chart->Space);
    // A chart stays, in a group too.
    ASSERT_EQ(file.GetObjectCount(), 2);
    // Objects count from 1. The note and the picture have left the drawing, so the chart moves up
    // from second place to first.
    EXPECT_EQ(file.GetObjectName(1), u"Chart 1");
    EXPECT_EQ(file.GetObjectName(2), u"Framed");
    const TXlsxChartSpace& space = *chart->Space;
    // Fractions are taken of the 640 by 400 frame. The picture starts at 480 / 640 = 0.75 and 300
    // / 400 = 0.75; its far corner would be 800 / 640 and 500 / 400, both 1.25, and is held to 1.
    ASSERT_EQ(space.UserShapes.size(), 2u);
    // Worked out: x runs from 160 / 640 = 0.25 to 480 / 640 = 0.75, and y from 100 / 400 = 0.25 to
    // 200 / 400 = 0.5. All of these are whole numbers of 1/4000 steps, so they compare exactly.
    ExpectUserShape(space.UserShapes[0], {u"sp", u"Note", true, 0.25, 0.25, 0.75, 0.5, u"Peak", -1});
    // Past the frame's edge: held at the chart's border.
    ExpectUserShape(space.UserShapes[1], {u"pic", u"Logo", true, 0.75, 0.75, 1, 1, u"", 0});
    // The image moves along with its shape: the chart part itself has no picture, so the shape's
    // index 0 refers to this entry.
    ASSERT_EQ(space.Pictures.size(), 1u);
    EXPECT_EQ(space.Pictures[0].Bytes, TinyPng());
}

// Without a chart that reads, the shapes stay objects of the sheet.
TEST(XlsxChartsLoad, ShapesOfAChartSheetWhoseChartDoesNotReadStayInItsDrawing)
{
    // The first case has no chart part at all, the second one that ends too early. Both must give
    // the same result.
    for (const std::string& chartPart : {std::string(), "<c:chartSpace xmlns:c=\"" + CNs + "\"><c:chart>"}) {
        SCOPED_TRACE(chartPart);
        TMemoryStream stream(ChartSheetWithShapes(chartPart));
        TXlsFile file;
        file.OpenStream(stream, 0);
        const auto* chart = dynamic_cast<const TXlsxChartRecord*>(file.Workbook().Sheets->GetSheet(0)->ChartDef->GetItem(0));
        // The record exists even when its part is absent. It has no Space and says why in Error.
        ASSERT_TRUE(chart);
        EXPECT_FALSE(chart->Space);
        EXPECT_FALSE(chart->Error.empty());
        // Nothing was moved: the note, the chart, the picture and the group are all still there,
        // in z-order. Moving the shapes before knowing that the chart reads would lose them here.
        ASSERT_EQ(file.GetObjectCount(), 4);
        EXPECT_EQ(file.GetObjectName(1), u"Note");
        EXPECT_EQ(file.GetObjectName(2), u"Chart 1");
        EXPECT_EQ(file.GetObjectName(3), u"Logo");
        EXPECT_EQ(file.GetObjectName(4), u"Framed");
    }
}

TEST(XlsxChartsLoad, ASlicerWithoutItsPartStopsTheLoad)
{
    const std::string x14 = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
    // A null target leaves out the relationship altogether; otherwise rId7 points to the target
    // given, inside the package or outside it.
    const auto package = [&](const char* target, bool external) {
        TPackageBuilder b;
        b.Workbook("<sheetData/><extLst><ext uri=\"{A8765BA9-456A-4dab-B4F3-ACF838C121DE}\" xmlns:x14=\"" + x14 +
                   "\"><x14:slicerList><x14:slicer r:id=\"rId7\"/></x14:slicerList></ext></extLst>");
        if (target)
            b.Rel("/xl/worksheets/sheet1.xml", {"rId7", RelBase + "slicer", target, external});
        return b;
    };
    // No relationship of the id, or none of its part: the package's lookup error.
    for (const char* target : {static_cast<const char*>(nullptr), "../slicers/none.xml"}) {
        SCOPED_TRACE(target ? target : "no relationship");
        try {
            // Building the object loads the package, so the exception comes from this line.
            TLoaded l(package(target, false));
            // Reached when the load went through. It records a failure and lets the loop go on to
            // the other case.
            ADD_FAILURE() << "loaded";
        } catch (const EZuraVezPackageException& e) {
            // Both cases have to give the same code, whether the id or the part behind it cannot
            // be found.
            EXPECT_EQ(e.ErrorCode(), PackageErr::KeyNotFound);
        }
    }
    // A target outside the package is no slicer part: nothing is kept.
    TLoaded outside(package("http://example.com/slicer.xml", true));
    // Loading does not throw here: the external target is passed over and leaves the list empty,
    // where a missing internal one stops the load.
    EXPECT_TRUE(outside.Sheet().Slicers.empty());
}
