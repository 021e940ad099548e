// SHAPEPROPSSTREAM records: the header's object context and the DrawingML
// shape properties after it.
#include <gtest/gtest.h>

#include <string>

#include "core/ZuraVezException.h"
#include "drawingmodel/chart/ChartRecords.h"
#include "drawingmodel/chart/ChartShapeProps.h"

namespace {

using namespace zv;

// The 24-byte header (future-record header, context, reserved, checksum,
// byte count), then the XML; count 0 stands for the XML's own length.
TChartShapePropsStreamRecord Record(uint16_t context, const std::string& xml, uint32_t count = 0)
{
    TBytes data(24, 0);
    data[12] = static_cast<uint8_t>(context);
    if (count == 0)
        count = static_cast<uint32_t>(xml.size());
    for (int i = 0; i < 4; ++i)
        data[20 + i] = static_cast<uint8_t>(count >> (8 * i));
    data.insert(data.end(), xml.begin(), xml.end());
    return TChartShapePropsStreamRecord(chartid::ShapePropsStream, std::move(data));
}

const std::string SpPr = "<c:spPr xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
                         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">";

TEST(ChartShapeProps, HeaderOnlyRecords)
{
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
    const TChartShapeProps p = ReadChartShapeProps(
        Record(0, SpPr + "<a:solidFill><a:srgbClr val=\"FF8000\"/></a:solidFill><a:ln w=\"25400\"><a:solidFill>"
                         "<a:srgbClr val=\"00ff00\"/></a:solidFill><a:prstDash val=\"sysDashDot\"/></a:ln></c:spPr>"));
    EXPECT_EQ(p.ObjectKind, 1);
    EXPECT_FALSE(p.Exact24);
    EXPECT_FALSE(p.NoFill);
    EXPECT_FALSE(p.NoLine);
    EXPECT_EQ(p.FillColor, 0xFF8000u);
    EXPECT_EQ(p.LineColor, 0x00FF00u);
    EXPECT_DOUBLE_EQ(*p.LineWidth, 2.0);
    EXPECT_EQ(p.LineDash, u"dashDot");

    const TChartShapeProps none = ReadChartShapeProps(
        Record(0, SpPr + "<a:noFill/><a:ln><a:noFill/></a:ln></c:spPr>"));
    EXPECT_TRUE(none.NoFill);
    EXPECT_TRUE(none.NoLine);
    const TChartShapeProps theme = ReadChartShapeProps(
        Record(0, SpPr + "<a:ln><a:solidFill><a:schemeClr val=\"accent2\"/></a:solidFill></a:ln></c:spPr>"));
    EXPECT_EQ(theme.LineThemeColor, 5);
    EXPECT_FALSE(theme.LineColor.has_value());
}

TEST(ChartShapeProps, ByteCountBeyondTheDataReadsWhatIsThere)
{
    const std::string xml = SpPr + "<a:noFill/></c:spPr>";
    EXPECT_TRUE(ReadChartShapeProps(Record(0, xml, 60000)).NoFill);
    // A count that cuts the XML short: the reader's error.
    EXPECT_THROW(ReadChartShapeProps(Record(0, xml, 20)), EZuraVezException);
}

} // namespace
