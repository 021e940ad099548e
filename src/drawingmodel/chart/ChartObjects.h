#pragma once
// The chart object interface over a binary chart's record tree: its axes
// and legend as values, and the edits a user makes in memory (removing a
// series or the legend). The values use the words of Open XML charts, so
// that binary and Open XML charts answer alike.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drawingmodel/shapes/Blip.h"
#include "drawingmodel/theme/FillStyle.h"

namespace zv {

class IFormulaGlobals;
class TChartDef;
class TParsedTokenList;

// A line of a series, a frame or an axis (LINEFORMAT).
struct TChartLineOptions {
    uint32_t Color = 0;  // 0xRRGGBB
    bool Automatic = true;
    double Width = 1;  // points
    // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none, 6-8 dark,
    // medium and light grey.
    uint16_t Pattern = 0;
};

// A fill (AREAFORMAT).
struct TChartFillOptions {
    uint32_t ForeColor = 0;
    uint32_t BackColor = 0;
    uint16_t Pattern = 1;
    bool Automatic = true;
    bool InvertNegative = false;
};

struct TChartAxisInfo {
    // "catAx", "valAx", "dateAx" or "serAx".
    std::u16string Kind;
    // 1 for the primary axis group, 2 for the secondary one.
    int32_t Group = 1;
    bool Reversed = false;
    // Set bounds of a value axis; unset when automatic.
    std::optional<double> Minimum;
    std::optional<double> Maximum;
    std::optional<double> MajorUnit;
    bool MajorGridlines = false;
    bool MinorGridlines = false;
    // "none", "in", "out" or "cross"; a binary axis without TICK record
    // has them as LibreOffice shows it: cross and none.
    std::u16string MajorTickMark = u"cross";
    std::u16string MinorTickMark = u"none";
    // "none", "low", "high" or "nextTo".
    std::u16string TickLabelPosition = u"nextTo";
    // The title's link text (ChartLinkText); empty without a title.
    std::u16string Title;

    // Where the value axis crosses a category axis (CATSERRANGE), and
    // whether it crosses between categories or at the last one.
    uint16_t Crossing = 1;
    bool BetweenCategories = true;
    bool CrossesAtMaximum = false;
    // A value axis' minor unit and crossing point when they are set.
    std::optional<double> MinorUnit;
    std::optional<double> CrossAt;
    // The lines of the axis block (AXISLINEFORMAT with its LINEFORMAT):
    // the axis itself, the gridlines, the border of the walls or floor.
    std::optional<TChartLineOptions> AxisLine, MajorGridLine, MinorGridLine, WallBorder;
    // The walls' (or floor's) fill (AREAFORMAT).
    std::optional<TChartFillOptions> WallFill;
    // The labels' colour (0xRRGGBB) and rotation (TICK).
    uint32_t LabelColor = 0;
    uint16_t LabelRotation = 0;
    // The labels' font as a BIFF font index of the workbook (FONTX).
    std::optional<uint16_t> LabelFontIndex;
    // The labels' number format index (IFMT).
    std::optional<uint16_t> NumberFormat;
    // The date settings of a category axis (AXCEXT): bounds and units as
    // stored (units 0 days, 1 months, 2 years) and the flags.
    struct TDates {
        uint16_t Minimum = 0, Maximum = 0, MajorValue = 0, MajorUnit = 0, MinorValue = 0, MinorUnit = 0;
        uint16_t BaseUnit = 0, Flags = 0;
    };
    std::optional<TDates> Dates;
    // The axis group's rectangle (AXISPARENT), in the chart's units.
    int32_t GroupX = 0, GroupY = 0, GroupWidth = 0, GroupHeight = 0;
};

struct TChartLegendInfo {
    // "b", "tr", "t", "r", "l"; "manual" for a legend placed by hand (not
    // docked, or an Open XML legend with a manual layout).
    std::u16string Position;
    bool Overlay = false;
    // The LEGEND's rectangle in the chart's units.
    uint32_t X = 0, Y = 0, Width = 0, Height = 0;
    // Of the CRTLAYOUT12 in the legend's block (7: laid out by hand); -1
    // without one.
    int32_t AutoLayoutType = -1;
    // The bottom-right values of its POS (x2, y2: the size of a legend
    // placed by hand); 0 without POS.
    int16_t PosX2 = 0, PosY2 = 0;
};

struct TChartMarkerOptions {
    uint16_t Type = 0;
    uint16_t Size = 0;  // twips
    uint32_t ForeColor = 0;
    uint32_t BackColor = 0;
    bool Automatic = true;
    bool NoBackground = false;
    bool NoForeground = false;
    // The marker's fill when a SHAPEPROPSSTREAM or a picture GELFRAME gives
    // one (nil: BackColor); a picture fill holds Picture's bytes.
    IFillStyle Fill;
    // A picture marker's bytes as a file of their kind.
    TBlipBytes Picture;
    // Its shape properties are exactly a SHAPEPROPSSTREAM header (no XML).
    bool ExactSize = false;
};

// An error bar of a series (a child series with SERAUXERRBAR).
struct TChartErrorBar {
    bool Horizontal = false;
    // 1 both, 2 plus, 3 minus.
    int32_t Direction = 0;
    uint8_t ValueSource = 0;
    double FixedValue = 0;
    bool TShaped = false;
    // Custom values: the link texts (ChartLinkText) of the plus and minus
    // bars' values.
    std::u16string PlusValues, MinusValues;
    // The bars' line (their series' LINEFORMAT).
    std::optional<TChartLineOptions> Line;
};

// The format of one point, or of the whole series (PointIndex -1).
struct TChartPointFormat {
    int32_t PointIndex = -1;
    std::optional<TChartLineOptions> Line;
    std::optional<TChartFillOptions> Fill;
    std::optional<TChartMarkerOptions> Marker;
    uint16_t Explosion = 0;
    bool Smoothed = false;
};

// A LEGENDEXCEPTION of a series: its legend entry.
struct TChartLegendEntryInfo {
    int32_t Index = 0;
    bool Deleted = false;
    // The entry has a text of its own (a TEXT in its block).
    bool OwnText = false;
};

// A series as the chart object interface gives it: its place, links and
// whole-series format.
struct TChartSeriesInfo {
    uint16_t Index = 0;
    uint16_t Order = 0;
    uint16_t ChartGroup = 0;
    std::u16string Name, Categories, Values, Bubbles;
    std::optional<TChartLineOptions> Line;
    std::optional<TChartFillOptions> Fill;
    std::optional<TChartMarkerOptions> Marker;
    uint16_t Explosion = 0;
    bool Smoothed = false;
    // The points whose format differs from the series', and their formats.
    std::vector<int32_t> FormattedPoints;
    std::vector<TChartPointFormat> PointFormats;
    std::vector<TChartLegendEntryInfo> LegendEntries;
    std::vector<TChartErrorBar> ErrorBars;
    // Trend lines and error bars together.
    int32_t ChildSeries = 0;
};

class TChartLineFormatRecord;
class TChartAreaFormatRecord;
class TChartMarkerFormatRecord;
class TChartLegendRecord;

// A BIFF colour (red, green, blue bytes) as 0xRRGGBB.
uint32_t ChartRgb(uint32_t stored);
// The options of a LINEFORMAT, AREAFORMAT and MARKERFORMAT record.
TChartLineOptions ChartLineOptions(const TChartLineFormatRecord& line);
TChartFillOptions ChartFillOptions(const TChartAreaFormatRecord& area);
TChartMarkerOptions ChartMarkerOptions(const TChartMarkerFormatRecord& marker);

class TChartDataFormatRecord;

// Reads the format a DATAFORMAT's block gives; the workbook's chart object
// interface passes one that takes the block's shape properties too.
using TChartPointReader = std::function<TChartPointFormat(const TChartDataFormatRecord&)>;

// The series of the chart in file order; their formats and the error bars'
// lines as readPoint gives them (none: from LINEFORMAT, AREAFORMAT,
// MARKERFORMAT, PIEFORMAT and SERFMT alone).
std::vector<TChartSeriesInfo> GetChartSeries(const TChartDef& chart, const IFormulaGlobals* globals,
                                             const TChartPointReader& readPoint = {});

// Appends a series after the chart's last SERIES (after the CHART block's
// BEGIN when it has none): links of the name, values and categories from
// the texts (SetDefinition of TChartAIRecord: "=" and a formula, a literal
// or empty), a whole-series DATAFORMAT with the next series index and order
// and a SERTOCRT of the chart group. Without a CHART record: false.
bool AddChartSeries(TChartDef& chart, std::u16string_view name, std::u16string_view values,
                    std::u16string_view categories, uint16_t chartGroup,
                    const std::function<std::unique_ptr<TParsedTokenList>(std::u16string_view)>& parse);

// Gives the n-th series (0-based, as GetChartSeries numbers them) the
// definition of its link of the id (SetDefinition of TChartAIRecord); a
// series without such a link gets one before its first DATAFORMAT (before
// its END when it has none), in the caches. False when there is no such
// series or the id is above 3.
bool SetChartSeriesLink(TChartDef& chart, int32_t n, uint8_t linkId, std::u16string_view text, bool linked,
                        uint16_t numberFormat,
                        const std::function<std::unique_ptr<TParsedTokenList>(std::u16string_view)>& parse);

// Puts the n-th series (0-based, as GetChartSeries numbers them) in another
// chart group: its SERTOCRT names the group (one is made before its END when
// it has none).
// False when there is no such series or the chart has no such group (the
// groups are the CHARTFORMAT records of the axis groups, counted from 0).
bool SetChartSeriesGroup(TChartDef& chart, int32_t n, uint16_t chartGroup);

// The axes of every axis group, group by group in file order.
std::vector<TChartAxisInfo> GetChartAxes(const TChartDef& chart, const IFormulaGlobals* globals);

// The chart's title as a link text (ChartLinkText: a formula, a literal in
// double quotes, empty for an automatic one); none without a title.
std::optional<std::u16string> GetChartTitle(const TChartDef& chart, const IFormulaGlobals* globals);

// The first legend of the chart's groups; none when the chart shows none.
std::optional<TChartLegendInfo> GetChartLegend(const TChartDef& chart);
// That legend's record, for what the drawing layer reads of its block.
const TChartLegendRecord* FindChartLegend(const TChartDef& chart);

// Removes every chart group's legend, with the future-record block ends that
// close blocks opened inside it. False when the chart had none.
bool DeleteChartLegend(TChartDef& chart);

// Removes the n-th series as GetChartSeries numbers them (0-based, error
// bars and trend lines not counted) with its subtree and the error bars and
// trend lines under it. The series numbers of the rest (their DATAFORMATs,
// SERPARENTs and data labels) follow; data labels of the removed series go
// too. False when there is no such series.
bool DeleteChartSeries(TChartDef& chart, int32_t n);

} // namespace zv
