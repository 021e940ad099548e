// SHAPEPROPSSTREAM records: the header's object context and the DrawingML
// shape properties after it.
#include <gtest/gtest.h>

#include <string>

#include "core/ZuraVezException.h"
#include "drawingmodel/chart/ChartRecords.h"
#include "drawingmodel/chart/ChartShapeProps.h"
#include "drawingmodel/shapes/Blip.h"

namespace {

using namespace zv;

// The 24-byte header (future-record header, context, reserved, checksum,
// byte count), then the XML; count 0 stands for the XML's own length.
TChartShapePropsStreamRecord Record(uint16_t context, const std::string& xml, uint32_t count = 0)
{
    // The vector starts as zeros, so the bytes not written below stay 0, among them the high byte
    // of the context: only contexts up to 255 come through whole.
    TBytes data(24, 0);
    data[12] = static_cast<uint8_t>(context);
    // An empty XML also ends up with count 0 here, which is how HeaderOnlyRecords gets a record of
    // exactly 24 bytes.
    if (count == 0)
        count = static_cast<uint32_t>(xml.size());
    // The count is stored low byte first at offsets 20 to 23: 60000 (0xEA60) becomes 60 EA 00 00.
    for (int i = 0; i < 4; ++i)
        data[20 + i] = static_cast<uint8_t>(count >> (8 * i));
    // The XML goes in whole whatever the count says, so a test can announce more or fewer bytes
    // than follow.
    data.insert(data.end(), xml.begin(), xml.end());
    return TChartShapePropsStreamRecord(chartid::ShapePropsStream, std::move(data));
}

// Only the opening tag, with both namespaces bound; a test appends the content and the closing tag
// itself.
const std::string SpPr = "<c:spPr xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
                         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">";

TEST(ChartShapeProps, HeaderOnlyRecords)
{
    // The kind reported is one more than the context written: 1 gives 2 here, and 0 gives 1 in the
    // next test.
    const TChartShapeProps exact = ReadChartShapeProps(Record(1, ""));
    EXPECT_TRUE(exact.Exact24);
    EXPECT_TRUE(exact.NoFill);
    EXPECT_TRUE(exact.NoLine);
    EXPECT_EQ(exact.ObjectKind, 2);
    // 15 bytes or fewer hold nothing.
    const TChartShapeProps tiny = ReadChartShapeProps(TChartShapePropsStreamRecord(chartid::ShapePropsStream, TBytes(15)));
    EXPECT_FALSE(tiny.Exact24);
    EXPECT_FALSE(tiny.NoFill);
    EXPECT_EQ(tiny.ObjectKind, 0);
}

TEST(ChartShapeProps, LineAndFillOfTheXml)
{
    // Fill and line both hold a solidFill, in different colours, so a reader that mixed up the two
    // levels would fail the colour checks below.
    const TChartShapeProps p = ReadChartShapeProps(
        Record(0, SpPr + "<a:solidFill><a:srgbClr val=\"FF8000\"/></a:solidFill><a:ln w=\"25400\"><a:solidFill>"
                         "<a:srgbClr val=\"00ff00\"/></a:solidFill><a:prstDash val=\"sysDashDot\"/></a:ln></c:spPr>"));
    EXPECT_EQ(p.ObjectKind, 1);
    EXPECT_FALSE(p.Exact24);
    EXPECT_FALSE(p.NoFill);
    EXPECT_FALSE(p.NoLine);
    // The cast gives null for another fill class, and the ASSERT then ends the test before the
    // pointer is used. It points into p, which has to outlive it.
    const auto* solid = dynamic_cast<const TSolidFill*>(p.Fill.get());
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->GetColor(), TDrawingColor::FromRgb(0xFF, 0x80, 0));
    EXPECT_EQ(p.LineColor, TDrawingColor::FromRgb(0, 0xFF, 0));
    // The width is in EMU, 12700 to the point: 25400 / 12700 = 2.0 points.
    EXPECT_DOUBLE_EQ(*p.LineWidth, 2.0);
    // The system dash name does not survive: sysDashDot is kept as plain dashDot.
    EXPECT_EQ(p.LineDash, u"dashDot");

    const TChartShapeProps none = ReadChartShapeProps(
        Record(0, SpPr + "<a:noFill/><a:ln><a:noFill/></a:ln></c:spPr>"));
    EXPECT_TRUE(none.NoFill);
    EXPECT_TRUE(none.NoLine);
    const TChartShapeProps theme = ReadChartShapeProps(
        Record(0, SpPr + "<a:ln><a:solidFill><a:schemeClr val=\"accent2\"/></a:solidFill></a:ln></c:spPr>"));
    // The colour is optional, so it must be known to be there before the arrow accesses below.
    ASSERT_TRUE(theme.LineColor);
    EXPECT_EQ(theme.LineColor->GetColorType(), TDrawingColorType::Theme);
    EXPECT_EQ(theme.LineColor->GetTheme(), 5);
}

// The shape's fill of every kind, with colours of every kind the chart
// keeps (RGB, theme with transforms, system as last shown, preset).
TEST(ChartShapeProps, EveryFillKind)
{
    // Wraps one fill element as the only content of the shape properties. The result is returned
    // by value, so a fill pointer taken from it is good only while that result lives: to the end
    // of the statement for a temporary, longer for a named one.
    const auto fill = [](const std::string& xml) { return ReadChartShapeProps(Record(0, SpPr + xml + "</c:spPr>")); };

    EXPECT_EQ(fill("<a:noFill/>").Fill->GetFillType(), TFillStyleType::NoFill);
    EXPECT_TRUE(fill("<a:noFill/>").NoFill);
    // A group fill is a fill of its own kind and must not raise the NoFill flag.
    EXPECT_EQ(fill("<a:grpFill/>").Fill->GetFillType(), TFillStyleType::Group);
    EXPECT_FALSE(fill("<a:grpFill/>").NoFill);

    const TChartShapeProps theme =
        fill("<a:solidFill><a:schemeClr val=\"accent1\"><a:lumMod val=\"75000\"/></a:schemeClr></a:solidFill>");
    const auto* solid = dynamic_cast<const TSolidFill*>(theme.Fill.get());
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->GetColor().GetTheme(), 4);
    ASSERT_EQ(solid->GetColor().GetColorTransforms().size(), 1u);
    // Percentages are stored in thousandths of a percent: 75000 / 100000 = 0.75.
    EXPECT_EQ(solid->GetColor().GetColorTransforms()[0],
              TColorTransform::Create(TColorTransformKind::LumMod, 0.75));
    const TChartShapeProps window = fill("<a:solidFill><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:solidFill>");
    const auto* system = dynamic_cast<const TSolidFill*>(window.Fill.get());
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetColor(), TDrawingColor::FromRgb(255, 255, 255));

    // The stops are written in descending order, 100000 before 0, so that the position check below
    // proves the sort.
    const TChartShapeProps gradient = fill(
        "<a:gradFill rotWithShape=\"1\"><a:gsLst><a:gs pos=\"100000\"><a:srgbClr val=\"0000FF\"/></a:gs>"
        "<a:gs pos=\"0\"><a:prstClr val=\"red\"/></a:gs></a:gsLst><a:lin ang=\"5400000\" scaled=\"0\"/></a:gradFill>");
    const auto* grad = dynamic_cast<const TGradientFill*>(gradient.Fill.get());
    ASSERT_NE(grad, nullptr);
    ASSERT_EQ(grad->GetStops().size(), 2u);
    EXPECT_EQ(grad->GetStops()[0].Position(), 0);  // sorted by position
    EXPECT_EQ(grad->GetStops()[1].Color(), TDrawingColor::FromRgb(0, 0, 255));
    const auto* linear = dynamic_cast<const TDrawingLinearGradient*>(grad->GetGradientDef());
    ASSERT_NE(linear, nullptr);
    // Angles are stored in 60000ths of a degree: 5400000 / 60000 = 90.
    EXPECT_DOUBLE_EQ(linear->Angle, 90);

    const TChartShapeProps pattern = fill("<a:pattFill prst=\"dkDnDiag\"><a:fgClr><a:srgbClr val=\"FF0000\"/></a:fgClr>"
                                          "<a:bgClr><a:srgbClr val=\"00FF00\"/></a:bgClr></a:pattFill>");
    const auto* patt = dynamic_cast<const TPatternFill*>(pattern.Fill.get());
    ASSERT_NE(patt, nullptr);
    EXPECT_EQ(patt->GetPattern(), FindDrawingPattern(u"dkDnDiag"));
    EXPECT_EQ(patt->GetForeColor(), TDrawingColor::FromRgb(255, 0, 0));
    EXPECT_EQ(patt->GetBackColor(), TDrawingColor::FromRgb(0, 255, 0));

    // A picture fill names a part the record has no package for: no bytes.
    const TChartShapeProps picture = fill("<a:blipFill><a:blip r:embed=\"rId1\" xmlns:r=\"r\"/><a:tile/></a:blipFill>");
    const auto* blip = dynamic_cast<const TBlipFill*>(picture.Fill.get());
    ASSERT_NE(blip, nullptr);
    EXPECT_EQ(blip->GetFillModeKind(), TBlipFillModeKind::Tile);
    EXPECT_TRUE(blip->Blip.IsEmpty());

    // Damaged numbers read as the nearest sound ones.
    const TChartShapeProps damaged = fill("<a:gradFill><a:gsLst><a:gs pos=\"nan\"><a:srgbClr val=\"0000FF\"/></a:gs>"
                                          "<a:gs pos=\"-7\"><a:srgbClr val=\"zz\"/></a:gs></a:gsLst></a:gradFill>");
    // Two stops go in, one with a position that is no number and one with a negative position and
    // an unreadable colour. The fill survives with a single stop.
    ASSERT_NE(damaged.Fill, nullptr);
    EXPECT_EQ(dynamic_cast<const TGradientFill*>(damaged.Fill.get())->GetStops().size(), 1u);
}

TEST(ChartShapeProps, ByteCountBeyondTheDataReadsWhatIsThere)
{
    // The XML is complete here, so in both checks below the announced count alone decides the
    // outcome.
    const std::string xml = SpPr + "<a:noFill/></c:spPr>";
    // 60000 is far more than the XML's length; the reader takes the bytes that exist and still
    // finds the noFill.
    EXPECT_TRUE(ReadChartShapeProps(Record(0, xml, 60000)).NoFill);
    // A count that cuts the XML short: the reader's error.
    EXPECT_THROW(ReadChartShapeProps(Record(0, xml, 20)), EZuraVezException);
}

} // namespace
