// Text, frame, series and legend-entry options of binary chart records, as
// the chart object interface hands them out.
#include <algorithm>
#include <gtest/gtest.h>

#include "core/WorkbookColors.h"
#include "drawing/chart/ChartFormatOptions.h"
#include "drawingmodel/shapes/Blip.h"
#include "drawingmodel/chart/ChartShapeProps.h"
#include "model/FontRecord.h"

namespace {

using namespace zv;

// Writes the low size bytes of v at offset at, lowest byte first, growing the buffer with zeros
// when it is too short. Put(b, 4, 0x0000FF, 4) leaves FF 00 00 00 at 4 to 7. Size must not exceed
// 4, the width of v. With at equal to b.size() the call appends.
void Put(TBytes& b, size_t at, uint32_t v, size_t size)
{
    // Growth happens only here, so a write inside an already sized body leaves its length alone.
    if (b.size() < at + size)
        b.resize(at + size);
    for (size_t i = 0; i < size; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Makes a record of type T and hands it to the parent, which owns it from then on. The reference
// returned points at the heap object, so it stays valid when later children make the list grow.
template <typename T>
T& AddChild(TChartRecord& parent, int32_t id, TBytes data = {})
{
    parent.Children.push_back(std::make_unique<T>(id, std::move(data)));
    return static_cast<T&>(*parent.Children.back());
}

// Builds the 32-byte body of a TEXT record: alignments at 0 and 1, colour at 4, X and Y at 8 and
// 12, width 300 at 16, flags at 24, second flags at 28, rotation 45 at 30. Bytes not named stay
// zero.
TBytes TextBody(uint8_t hAlign, uint8_t vAlign, int32_t x, int32_t y, uint16_t flags, uint16_t flags2 = 0)
{
    TBytes b(32, 0);
    b[0] = hAlign;
    b[1] = vAlign;
    Put(b, 4, 0x0000FF, 4);  // red, stored as R, G, B bytes
    // The cast keeps the two's complement bits: -3 is stored as FD FF FF FF, which a signed 32-bit
    // read turns back into -3.
    Put(b, 8, static_cast<uint32_t>(x), 4);
    Put(b, 12, static_cast<uint32_t>(y), 4);
    Put(b, 16, 300, 2);
    Put(b, 20, 120, 2);
    Put(b, 24, flags, 2);
    Put(b, 28, flags2, 2);
    b[30] = 45;
    return b;
}

TEST(ChartFormatOptions, TextOptionsAndLabelFlags)
{
    struct TCase {
        uint8_t HAlign, VAlign;
        int32_t X, Y;
        uint16_t Flags;
        int32_t WantH, WantV, WantX, WantY;
        bool Value, Category, Deleted;
    };
    // The first case clamps X from 5000 to 4000 and Y from -3 to 0, and maps horizontal alignment
    // 4 to 5. The vertical values come out one lower than stored. The last case has the unknown
    // alignment 9, which falls back to 1.
    for (const TCase& c : {TCase{4, 4, 5000, -3, 0x0800, 5, 3, 4000, 0, false, true, false},
                           TCase{2, 2, 10, 20, 0x4004, 2, 1, 10, 20, true, true, false},
                           TCase{9, 3, 0, 0, 0x0040, 1, 2, 0, 0, false, false, true}}) {
        SCOPED_TRACE(c.HAlign);
        const TChartTextRecord text(chartid::Text, TextBody(c.HAlign, c.VAlign, c.X, c.Y, c.Flags, 0x0003));
        const TChartTextOptions o = GetTextOptions(text);
        EXPECT_EQ(o.HorizontalAlignment, c.WantH);
        EXPECT_EQ(o.VerticalAlignment, c.WantV);
        EXPECT_EQ(o.X, c.WantX);
        EXPECT_EQ(o.Y, c.WantY);
        EXPECT_EQ(o.Width, 300);
        EXPECT_EQ(o.Color, 0xFF0000u);
        EXPECT_EQ(o.Rotation, 45);
        // The record has no POS child, so there is no position to report; X and Y come from the
        // body alone.
        EXPECT_FALSE(o.Position);
        const TChartLabelFlags f = GetLabelFlags(text);
        EXPECT_EQ(f.ShowValue, c.Value);
        EXPECT_EQ(f.ShowCategoryName, c.Category);
        EXPECT_EQ(f.Deleted, c.Deleted);
        // This is the label placement, taken from the 0x0003 in the second flags word, and has
        // nothing to do with the POS child.
        EXPECT_EQ(f.Position, 3);
    }
}

// Four Arial fonts of 10 points, then one of 18 (BIFF index 5).
void AddArialFonts(TFontRecordList& fonts)
{
    TZvFont arial;
    arial.Name = u"Arial";
    // Font sizes are in twentieths of a point, so 200 is 10 points and the 360 below is 18.
    arial.Size = 200;
    TZvFont big = arial;
    big.Size = 360;
    // BIFF font numbering skips 4. These four fonts take 0 to 3, and the next one, fifth in the
    // list, is addressed as 5.
    for (int i = 0; i < 4; ++i)
        fonts.AddFontRecord(TFontRecord::CreateFromFontFlag(arial, false));
    fonts.AddFontRecord(TFontRecord::CreateFromFontFlag(big, false));
}

TEST(ChartFormatOptions, LabelsReadTheirChildren)
{
    TFontRecordList fonts;
    AddArialFonts(fonts);

    // The flag 0x0004 asks for the value in the record itself, so the ShowValue check further down
    // can tell whether the extension overrides it.
    TChartTextRecord text(chartid::Text, TextBody(2, 2, 100, 100, 0x0004));
    TBytes pos(20, 0);
    Put(pos, 4, 7, 2);
    // Only two bytes are written, so -5 becomes FB FF and must be read as a signed 16-bit number
    // to come back as -5.
    Put(pos, 8, static_cast<uint32_t>(-5), 2);
    AddChild<TChartPosRecord>(text, chartid::Pos, pos);
    // OBJECTLINK holds the linked object (4), the series (1) and the point (2), each in two bytes.
    TBytes link(6, 0);
    Put(link, 0, 4, 2);
    Put(link, 2, 1, 2);
    Put(link, 4, 2, 2);
    AddChild<TChartObjectLinkRecord>(text, chartid::ObjectLink, link);
    // FONTX has to stay the third child: the end of the test casts Children[2] to it and rewrites
    // its index.
    TBytes fontX;
    Put(fontX, 0, 5, 2);
    AddChild<TChartFontXRecord>(text, chartid::FontX, fontX);
    // ALRUNS is a count of 2 followed by pairs of first character and font index: (0, 0) and (3,
    // 5). The second run therefore gets the 18-point font.
    TBytes runs;
    Put(runs, 0, 2, 2);
    Put(runs, 2, 0, 2);
    Put(runs, 4, 0, 2);
    Put(runs, 6, 3, 2);
    Put(runs, 8, 5, 2);
    AddChild<TChartALRunsRecord>(text, chartid::ALRuns, runs);
    // The separator is a string at 14: length 1, then a zero byte at 16 for one-byte characters,
    // then the character itself at 17.
    TBytes ext(20, 0);
    ext[12] = 0x01 | 0x08;  // series name, percentage
    Put(ext, 14, 1, 2);
    ext[17] = ';';
    AddChild<TChartDataLabExtContentsRecord>(text, chartid::DataLabExtContents, ext);

    const TChartTextOptions withFont = GetTextOptionsWithFont(text, fonts);
    ASSERT_TRUE(withFont.Font);
    EXPECT_EQ(withFont.Font->Size, 360);
    ASSERT_TRUE(withFont.Position);
    EXPECT_EQ(withFont.Position->X1, 7);
    EXPECT_EQ(withFont.Position->Y1, -5);
    EXPECT_EQ(LinkedSeries(text), 1);

    const TChartLabel label = DescribeLabel(text, fonts, nullptr);
    EXPECT_EQ(label.LinkedObject, 4);
    EXPECT_EQ(label.PointIndex, 2);
    EXPECT_TRUE(label.Flags.ShowSeriesName);
    EXPECT_TRUE(label.Flags.ShowPercentage);
    EXPECT_FALSE(label.Flags.ShowValue);  // the extension decides
    EXPECT_EQ(label.Separator, u";");
    ASSERT_EQ(label.Runs.size(), 2u);
    EXPECT_EQ(label.Runs[1].FirstChar, 3);
    EXPECT_EQ(label.Runs[1].Font.Size, 360);
    // A font index past the list reads the first font.
    Put(static_cast<TChartFontXRecord&>(*text.Children[2]).Data, 0, 40, 2);
    EXPECT_EQ(GetTextOptionsWithFont(text, fonts).Font->Size, 200);
}

// Builds the 12-byte body of a LINEFORMAT: colour at 0, pattern at 4, weight at 6, flags at 8. The
// arguments take weight before pattern, the reverse of the stored order. Weight is signed, so -1
// is stored as FF FF.
TBytes LineBody(uint32_t color, int16_t weight, uint16_t pattern, uint16_t flags)
{
    TBytes b(12, 0);
    Put(b, 0, color, 4);
    Put(b, 4, pattern, 2);
    Put(b, 6, static_cast<uint16_t>(weight), 2);
    Put(b, 8, flags, 2);
    return b;
}

TEST(ChartFormatOptions, FramesAndThePlotArea)
{
    // The block is filled step by step and queried in between: without a PLOTAREA, with PLOTAREA
    // as its last record, and finally with a FRAME after it, the only state that yields a plot
    // area.
    TChartRecord axisParent(chartid::AxisParent, TBytes(18, 0));
    AddChild<TChartRecord>(axisParent, chartid::Begin);
    EXPECT_FALSE(GetChartPlotArea(axisParent));
    AddChild<TChartRecord>(axisParent, chartid::PlotArea);
    // PLOTAREA as the last record: no plot area.
    EXPECT_FALSE(GetChartPlotArea(axisParent));
    auto& frame = AddChild<TChartFrameRecord>(axisParent, chartid::Frame, TBytes(4, 0));
    AddChild<TChartRecord>(frame, chartid::Begin);
    frame.Children.push_back(CreateChartRecord(chartid::LineFormat, LineBody(0x00FF00, 1, 1, 0), {}));
    // AREAFORMAT with the foreground colour at 0, pattern 1 at 8 and flags 2 at 10. That flag
    // inverts negative values; the automatic bit, 1, stays clear.
    TBytes area(16, 0);
    Put(area, 0, 0x0000FF, 4);
    Put(area, 8, 1, 2);
    Put(area, 10, 2, 2);
    AddChild<TChartAreaFormatRecord>(frame, chartid::AreaFormat, area);
    AddChild<TChartRecord>(frame, chartid::End);

    const std::optional<TChartFrameOptions> plot = GetChartPlotArea(axisParent);
    ASSERT_TRUE(plot && plot->Line && plot->Fill);
    EXPECT_EQ(plot->Line->Color, 0x00FF00u);
    // The record stores a weight class, not a width: class 1 comes out as 2.0.
    EXPECT_DOUBLE_EQ(plot->Line->Width, 2.0);
    EXPECT_EQ(plot->Line->Pattern, 1);
    EXPECT_FALSE(plot->Line->Automatic);
    EXPECT_EQ(plot->Fill->ForeColor, 0xFF0000u);
    EXPECT_TRUE(plot->Fill->InvertNegative);
    EXPECT_FALSE(plot->Fill->Automatic);
    EXPECT_FALSE(plot->GelFrame);

    // An axis block's walls: its fill, not the axis' lines.
    TChartAxisRecord axis(chartid::Axis, TBytes(18, 0));
    AddChild<TChartRecord>(axis, chartid::Begin);
    // The LINEFORMAT after this record belongs to the axis, so walls.Line has to stay empty
    // although the block does contain a line record.
    AddChild<TChartRecord>(axis, chartid::AxisLineFormat, TBytes(2, 0));
    axis.Children.push_back(CreateChartRecord(chartid::LineFormat, LineBody(0x00FF00, 1, 1, 0), {}));
    AddChild<TChartAreaFormatRecord>(axis, chartid::AreaFormat, area);
    AddChild<TChartRecord>(axis, chartid::End);
    const TChartFrameOptions walls = GetChartAxisWall(axis);
    EXPECT_FALSE(walls.Line);
    ASSERT_TRUE(walls.Fill);
    EXPECT_EQ(walls.Fill->ForeColor, 0xFF0000u);
}

// A SHAPEPROPSSTREAM of the context given holding the spPr XML.
TBytes ShapeProps(uint16_t context, const std::string& spPr)
{
    // Both prefixes are declared on the root because the fragments passed in use a: elements
    // without declaring them.
    const std::string xml = "<c:spPr xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
                            "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">" + spPr + "</c:spPr>";
    // The 24-byte header holds the context at 12 and the XML's byte count at 20. An empty fragment
    // still writes the spPr element, so it differs from a bare header.
    TBytes b(24 + xml.size(), 0);
    Put(b, 12, context, 2);
    Put(b, 20, static_cast<uint32_t>(xml.size()), 4);
    std::copy(xml.begin(), xml.end(), b.begin() + 24);
    return b;
}

TEST(ChartFormatOptions, SeriesOptionsTakeShapePropertiesOverTheirRecords)
{
    TBytes dataFormat(8, 0);
    // The point number 0xFFFF stands for the whole series and is reported as PointIndex -1.
    Put(dataFormat, 0, 0xFFFF, 2);
    TChartDataFormatRecord format(chartid::DataFormat, dataFormat);
    AddChild<TChartRecord>(format, chartid::Begin);
    // An automatic black line of weight -1 and pattern 0. None of these values matches the
    // expected ones, so the colour, width and pattern checked below can only come from the stream.
    format.Children.push_back(CreateChartRecord(chartid::LineFormat, LineBody(0, -1, 0, 1), {}));
    // Marker type 2 at 8 and size 100 at 16. The stream gives neither, so both must survive when
    // its fill is applied.
    TBytes marker(20, 0);
    Put(marker, 8, 2, 2);
    Put(marker, 16, 100, 2);
    AddChild<TChartMarkerFormatRecord>(format, chartid::MarkerFormat, marker);
    TBytes serFmt(2, 0);
    // Bit 1 smooths the line and bit 4 adds the shadow; bit 2, for 3-D bubbles, is left clear.
    Put(serFmt, 0, 1 | 4, 2);
    AddChild<TChartSerFmtRecord>(format, chartid::SerFmt, serFmt);
    // Context 0 applies to the series itself. Line widths are in EMUs, 12700 to the point, so
    // 25400 gives 2.0, and the dash "dot" becomes pattern 2.
    AddChild<TChartShapePropsStreamRecord>(
        format, chartid::ShapePropsStream,
        ShapeProps(0, "<a:ln w=\"25400\"><a:solidFill><a:srgbClr val=\"123456\"/></a:solidFill>"
                      "<a:prstDash val=\"dot\"/></a:ln>"));
    // Context 1 applies to the marker: its solid fill ends up in BackColor and leaves the series
    // line alone.
    AddChild<TChartShapePropsStreamRecord>(
        format, chartid::ShapePropsStream,
        ShapeProps(1, "<a:solidFill><a:srgbClr val=\"ABCDEF\"/></a:solidFill>"));
    AddChild<TChartRecord>(format, chartid::End);

    const TChartSeriesOptions o = GetChartSeriesOptions(format);
    EXPECT_EQ(o.PointIndex, -1);
    ASSERT_TRUE(o.Line && o.Marker);
    EXPECT_EQ(o.Line->Color, 0x123456u);
    EXPECT_DOUBLE_EQ(o.Line->Width, 2.0);
    EXPECT_EQ(o.Line->Pattern, 2);
    EXPECT_EQ(o.Marker->Type, 2);
    EXPECT_EQ(o.Marker->Size, 100);
    EXPECT_EQ(o.Marker->BackColor, 0xABCDEFu);
    EXPECT_TRUE(o.Marker->NoForeground);  // the marker's stream has no line
    EXPECT_FALSE(o.Marker->ExactSize);
    EXPECT_TRUE(o.Smoothed);
    EXPECT_TRUE(o.Shadow);
    EXPECT_FALSE(o.Bubbles3D);
    EXPECT_TRUE(o.HasShapeProperties);

    // A marker stream of exactly its 24-byte header: no line, no fill, and
    // its exact-size flag.
    TBytes header(24, 0);
    Put(header, 12, 1, 2);
    // This stream comes after END and after the first marker stream, yet it decides: the earlier
    // ABCDEF background gives way to none.
    AddChild<TChartShapePropsStreamRecord>(format, chartid::ShapePropsStream, header);
    const TChartSeriesOptions bare = GetChartSeriesOptions(format);
    ASSERT_TRUE(bare.Marker);
    EXPECT_TRUE(bare.Marker->ExactSize);
    EXPECT_TRUE(bare.Marker->NoBackground);
    EXPECT_TRUE(bare.Marker->NoForeground);
}

// A series stream blanks the record's fill or line only when its XML gives
// them as none; a bare header or an empty spPr states nothing of them.
TEST(ChartFormatOptions, SeriesStreamsBlankOnlyWhatTheyStateAsNone)
{
    TBytes header(24, 0);
    // The records alone give fill pattern 1 and line pattern 0. A stated none shows as 0 for a
    // fill but as 5 for a line, since line pattern 0 is a solid line.
    const struct {
        TBytes Stream;
        uint16_t FillPattern, LinePattern;
    } cases[] = {
        {header, 1, 0},
        {ShapeProps(0, ""), 1, 0},
        {ShapeProps(0, "<a:noFill/>"), 0, 0},
        {ShapeProps(0, "<a:ln><a:noFill/></a:ln>"), 1, 5},
        {ShapeProps(0, "<a:noFill/><a:ln><a:noFill/></a:ln>"), 0, 5},
    };
    for (const auto& c : cases) {
        TBytes dataFormat(8, 0);
        Put(dataFormat, 0, 0xFFFF, 2);
        TChartDataFormatRecord format(chartid::DataFormat, dataFormat);
        format.Children.push_back(CreateChartRecord(chartid::LineFormat, LineBody(0, 0, 0, 0), {}));
        TBytes area(16, 0);
        Put(area, 8, 1, 2);
        AddChild<TChartAreaFormatRecord>(format, chartid::AreaFormat, area);
        AddChild<TChartShapePropsStreamRecord>(format, chartid::ShapePropsStream, c.Stream);
        const TChartSeriesOptions o = GetChartSeriesOptions(format);
        ASSERT_TRUE(o.Fill && o.Line);
        // The stream's size is printed to tell which case failed, as the cases have no names.
        EXPECT_EQ(o.Fill->Pattern, c.FillPattern) << c.Stream.size();
        EXPECT_EQ(o.Line->Pattern, c.LinePattern) << c.Stream.size();
    }
}

// Theme colour n is 0x0000nn.
class TThemeColors final : public IWorkbookColors {
public:
    TUIColor GetPaletteColor(int32_t) const override { return TUIColor::FromRgb(0, 0, 0); }
    // The index lands in the blue byte, so a resolved colour names its theme slot: accent2 is slot
    // 5 and reads as 0x000005.
    TDrawingColor ResolveThemeColor(int32_t themeIndex) const override { return TDrawingColor::FromRgb(0, 0, themeIndex); }
    int32_t FindNearestPaletteIndex(TUIColor) const override { return 1; }
    int32_t GetPaletteVersion() const override { return 0; }
};

TChartShapeProps Props(uint16_t context, const std::string& spPr)
{
    return ReadChartShapeProps(TChartShapePropsStreamRecord(chartid::ShapePropsStream, ShapeProps(context, spPr)));
}

TEST(ChartFormatOptions, ShapeLinesResolveThemeColoursAndMarkersTakeEveryFill)
{
    const TThemeColors colors;
    const TChartShapeProps themed = Props(
        0, "<a:solidFill><a:schemeClr val=\"accent2\"/></a:solidFill>"
           "<a:ln w=\"12700\"><a:solidFill><a:schemeClr val=\"accent2\"/></a:solidFill></a:ln>");
    TChartLineOptions line;
    // A start colour that no theme slot yields here, so a replaced colour can be told from an
    // untouched one.
    line.Color = 0x111111;
    ApplyLine(themed, line, &colors);
    EXPECT_EQ(line.Color, 5u);
    EXPECT_FALSE(line.Automatic);
    EXPECT_DOUBLE_EQ(line.Width, 1.0);
    // Without the workbook's theme the line keeps its colour.
    TChartLineOptions unresolved;
    unresolved.Color = 0x111111;
    ApplyLine(themed, unresolved);
    EXPECT_EQ(unresolved.Color, 0x111111u);
    EXPECT_TRUE(unresolved.Automatic);

    TChartMarkerOptions solid;
    // These properties were read with context 0, yet their fill is applied: ApplyMarkerFill does
    // not look at the context, so its caller has to pick the right stream.
    ApplyMarkerFill(themed, solid, &colors);
    EXPECT_EQ(solid.ForeColor, 5u);
    EXPECT_EQ(solid.BackColor, 5u);
    ASSERT_NE(solid.Fill, nullptr);
    EXPECT_EQ(solid.Fill->GetFillType(), TFillStyleType::Solid);

    for (const std::string fill :
         {"<a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs></a:gsLst></a:gradFill>",
          "<a:pattFill prst=\"pct5\"/>", "<a:noFill/>"}) {
        SCOPED_TRACE(fill);
        TChartMarkerOptions marker;
        const TChartShapeProps props = Props(1, fill);
        ApplyMarkerFill(props, marker, &colors);
        // Compares pointers: the marker holds the same fill object as the properties, not a copy.
        EXPECT_EQ(marker.Fill, props.Fill);
    }

    // A picture fill takes the marker's own picture.
    const TChartShapeProps picture = Props(1, "<a:blipFill><a:stretch/></a:blipFill>");
    TChartMarkerOptions marker;
    // The blipFill names no picture, so the bytes must come from here, and the marker needs them
    // before ApplyMarkerFill runs. The stretch mode still comes from the XML.
    marker.Picture = std::make_shared<const TBytes>(TBytes{0x89, 'P', 'N', 'G'});
    ApplyMarkerFill(picture, marker, &colors);
    const auto* blip = dynamic_cast<const TBlipFill*>(marker.Fill.get());
    ASSERT_NE(blip, nullptr);
    EXPECT_EQ(blip->Blip.GetData(), *marker.Picture);
    EXPECT_EQ(blip->GetFillModeKind(), TBlipFillModeKind::Stretch);
}

// A label whose text is its own shows its literal or its link's texts,
// with the label's runs (those starting past the text left out).
TEST(ChartFormatOptions, LabelTextsCarryTheirRuns)
{
    TFontRecordList fonts;
    AddArialFonts(fonts);

    TChartTextRecord text(chartid::Text, TextBody(2, 2, 0, 0, 0));
    AddChild<TChartRecord>(text, chartid::Begin);
    TBytes runs;
    Put(runs, 0, 3, 2);
    for (const auto& [first, font] : {std::pair{0, 0}, {2, 5}, {40, 0}}) {
        // Writing at runs.size() appends, so after the count of 3 the pairs (0, 0), (2, 5) and
        // (40, 0) follow without gaps, 14 bytes in all.
        Put(runs, runs.size(), static_cast<uint32_t>(first), 2);
        Put(runs, runs.size(), static_cast<uint32_t>(font), 2);
    }
    AddChild<TChartALRunsRecord>(text, chartid::ALRuns, runs);
    // The reference is kept because the test later switches this same link from literal text to a
    // formula.
    auto& link = static_cast<TChartAIRecord&>(*text.Children.emplace_back(std::make_unique<TChartAIRecord>(0)));
    link.ReferenceType = TChartAIRecord::RefText;
    link.Children.push_back(TChartSeriesTextRecord::CreateFromText(u"Sales"));
    AddChild<TChartRecord>(text, chartid::End);

    const TChartLabel literal = DescribeLabel(text, fonts, nullptr);
    ASSERT_EQ(literal.Texts.size(), 1u);
    EXPECT_EQ(literal.Texts[0].Value(), u"Sales");
    // "Sales" has five characters, so the run at 40 is dropped and two of the three remain.
    ASSERT_EQ(literal.Texts[0].RunCount(), 2);
    EXPECT_EQ(literal.Texts[0].GetRun(1).FirstChar, 2);
    EXPECT_EQ(literal.Texts[0].GetRun(1).Font.Size, 360);

    // A formula: what the workbook reads of its cells.
    link.ReferenceType = TChartAIRecord::RefFormula;
    // The "Sales" child is still in the link, so getting these two texts shows that the reference
    // type picks the source.
    const TChartLinkTexts cells = [](const TChartAIRecord&) { return std::vector<std::u16string>{u"North", u"S"}; };
    const TChartLabel linked = DescribeLabel(text, fonts, nullptr, &cells);
    ASSERT_EQ(linked.Texts.size(), 2u);
    EXPECT_EQ(linked.Texts[0].Value(), u"North");
    EXPECT_EQ(linked.Texts[0].RunCount(), 2);
    EXPECT_EQ(linked.Texts[1].RunCount(), 1);  // only the run at 0 starts inside "S"

    // An automatic text has none of its own.
    Put(text.Data, 24, 0x0010, 2);
    // The flag 0x0010 was just set in the body, while the link and the callback are unchanged; the
    // flag alone suppresses the texts.
    EXPECT_TRUE(DescribeLabel(text, fonts, nullptr, &cells).Texts.empty());
}

TEST(ChartFormatOptions, LegendEntries)
{
    // The list can stay empty because neither entry has a FONTX child that would need a font.
    TFontRecordList fonts;
    // LEGENDXN holds the entry index at 0 and its flags at 2: 1 marks a deleted entry, 2 one with
    // its own text.
    TBytes xn(4, 0);
    Put(xn, 0, 3, 2);
    Put(xn, 2, 1, 2);
    TChartLegendXnRecord deleted(chartid::LegendException, xn);
    TChartLegendXnRecord ownText(chartid::LegendException, TBytes{2, 0, 2, 0});
    AddChild<TChartRecord>(ownText, chartid::Begin);
    // The alignment 3 expected of the second entry comes from this child; the LEGENDXN body has
    // only index and flags.
    AddChild<TChartTextRecord>(ownText, chartid::Text, TextBody(3, 0, 1, 1, 0));
    AddChild<TChartRecord>(ownText, chartid::End);

    const TChartLegendEntry a = GetEntryOptions(deleted, fonts);
    EXPECT_EQ(a.Index, 3);
    EXPECT_TRUE(a.Deleted);
    EXPECT_FALSE(a.Text);
    const TChartLegendEntry b = GetEntryOptions(ownText, fonts);
    EXPECT_EQ(b.Index, 2);
    EXPECT_FALSE(b.Deleted);
    ASSERT_TRUE(b.Text);
    EXPECT_EQ(b.Text->HorizontalAlignment, 3);
}

} // namespace
