#pragma once
// How a binary chart draws its texts, frames, series, markers and legend
// entries: the values the chart object interface hands out, decoded from
// the TEXT, FRAME, LINEFORMAT, AREAFORMAT, MARKERFORMAT, SHAPEPROPSSTREAM and
// GELFRAME records of the tree when asked.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/RichString.h"
#include "core/ZvFont.h"
#include "drawing/officeart/ShapeOptions.h"
#include "drawingmodel/chart/ChartObjects.h"
#include "drawingmodel/chart/ChartRecords.h"

namespace zv {

class IWorkbookColors;
class TFontRecordList;
struct TChartShapeProps;

// POS: where a text or legend is placed and in what mode.
struct TChartPosition {
    uint16_t TopLeftMode = 0, BottomRightMode = 0;
    int16_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

struct TChartTextOptions {
    // 1 left, 2 centre, 3 right, 5 justify; vertical 0 top, 1 centre, 2
    // bottom, 3 justify.
    int32_t HorizontalAlignment = 1;
    int32_t VerticalAlignment = 0;
    uint8_t BackgroundMode = 0;
    // The text colour as a solid fill, 0xRRGGBB.
    uint32_t Color = 0;
    // In the chart's 1/4000 units, each limited to 0..4000.
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    uint8_t Rotation = 0;
    std::optional<TChartPosition> Position;
    // The last FONTX child's font (GetTextOptionsWithFont only).
    std::optional<TZvFont> Font;
};

struct TChartLabelFlags {
    bool AutoColor = false, ShowLegendKey = false, ShowValue = false, AutoText = false, Deleted = false;
    bool ShowPercentage = false, ShowBubbleSize = false, ShowCategoryName = false, ShowSeriesName = false;
    uint8_t Position = 0;
};

struct TChartFrameOptions {
    std::optional<TChartLineOptions> Line;
    std::optional<TChartFillOptions> Fill;
    // The fill of the first GELFRAME (a gradient, texture or picture).
    std::optional<TShapeOptions> GelFrame;
};

struct TChartRun {
    uint16_t FirstChar = 0;
    TZvFont Font;
};

// A data label or title as DescribeLabel reads it.
struct TChartLabel {
    TChartTextOptions Text;
    TChartLabelFlags Flags;
    std::u16string Separator;
    // OBJECTLINK: 1 chart title, 2 value axis, 3 category axis, 4 series or
    // point; 0 without one.
    uint16_t LinkedObject = 0;
    int32_t SeriesIndex = -1, PointIndex = -1;
    std::optional<TChartFrameOptions> Frame;
    std::vector<TChartRun> Runs;
    // The AI link's formula text and, for a link with its own number
    // format, that format's index.
    std::u16string Formula;
    std::optional<uint16_t> NumberFormat;
    // That format's text, as the workbook names it (DescribeChartLabels).
    std::u16string NumberFormatText;
    // What the label's own text shows (its text not automatic): a literal,
    // or each value of its link as its cell shows it; each with Runs.
    std::vector<TRichString> Texts;
};

// The texts a link formula's cells show, as the workbook reads them.
using TChartLinkTexts = std::function<std::vector<std::u16string>(const TChartAIRecord& link)>;

struct TChartSeriesOptions {
    int32_t PointIndex = -1;
    std::optional<TChartLineOptions> Line;
    std::optional<TChartFillOptions> Fill;
    std::optional<TChartMarkerOptions> Marker;
    uint16_t Explosion = 0;
    bool Smoothed = false, Bubbles3D = false, Shadow = false;
    // A SHAPEPROPSSTREAM gave the options.
    bool HasShapeProperties = false;
    std::optional<TShapeOptions> GelFrame;
};

struct TChartLegendEntry {
    int32_t Index = 0;
    bool Deleted = false;
    // The entry's own text when it has one.
    std::optional<TChartTextOptions> Text;
};

TChartTextOptions GetTextOptions(const TChartTextRecord& text);
// With the font the last FONTX child names in the workbook's fonts (an
// index below 0 or past the list reads font 0).
TChartTextOptions GetTextOptionsWithFont(const TChartTextRecord& text, const TFontRecordList& fonts);
TChartLabelFlags GetLabelFlags(const TChartTextRecord& text);
// The OBJECTLINK's series when it links a series or point; -1 otherwise.
int32_t LinkedSeries(const TChartTextRecord& text);
// The label's options, flags, link, frame and runs; with linkTexts, the
// texts of a label whose text is its own.
TChartLabel DescribeLabel(const TChartTextRecord& text, const TFontRecordList& fonts, const IFormulaGlobals* globals,
                          const TChartLinkTexts* linkTexts = nullptr, const IWorkbookColors* colors = nullptr);

// The frame options of a record's block (FRAME, DROPBAR, ...): lines,
// fills and the first GELFRAME's fill. A GELFRAME that does not read:
// XlsErr 20.
// Colours of the theme resolve through colors (nil: they leave the line's).
TChartFrameOptions GetChartFrameOptions(const std::vector<TChartRecordPtr>& children,
                                        const IWorkbookColors* colors = nullptr);
TChartFrameOptions GetFrameOptions(const TChartFrameRecord& frame, const IWorkbookColors* colors = nullptr);
// The FRAME after the last PLOTAREA of an AXISPARENT's block; none when
// there is no such FRAME.
std::optional<TChartFrameOptions> GetChartPlotArea(const TChartRecord& axisParent,
                                                   const IWorkbookColors* colors = nullptr);
// The walls' (or floor's) fill of an AXIS block: its AREAFORMAT and its
// first GELFRAME's fill (a gradient, texture or picture); no line (the
// block's lines are the axis', TChartAxisInfo gives them).
TChartFrameOptions GetChartAxisWall(const TChartAxisRecord& axis, const IWorkbookColors* colors = nullptr);
TChartSeriesOptions GetChartSeriesOptions(const TChartDataFormatRecord& format, const IWorkbookColors* colors = nullptr);
TChartLegendEntry GetEntryOptions(const TChartLegendXnRecord& entry, const TFontRecordList& fonts);

// A SHAPEPROPSSTREAM's line over line options: colour (a theme colour
// through colors; without them the line's colour stays), width in points,
// dash as pattern (0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot).
void ApplyLine(const TChartShapeProps& props, TChartLineOptions& line, const IWorkbookColors* colors = nullptr);
// The same line colour as the marker's foreground, and the shape's fill of
// any kind as the marker's (a solid one's colour as its background too); a
// picture fill takes the marker's own picture bytes.
void ApplyMarkerFill(const TChartShapeProps& props, TChartMarkerOptions& marker,
                     const IWorkbookColors* colors = nullptr);

} // namespace zv
