#pragma once
// A chart handed out by the workbook object: a chart sheet's own chart or
// an embedded one, in the form its file gave it (a binary chart substream
// built into its tree, or an Open XML chart part), with the cells of its
// sheet.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/CellValue.h"
#include "drawing/chart/ChartFormatOptions.h"

#include "workbook/XlsCharts.h"

namespace zv {

class IWorkbookNames;
class TCellList;
class TChartDef;
class TParsedTokenList;
class TXlsFile;
class TXlsxChartRecord;
struct TXlsxChartSpace;

// One value of a chart link: the cell's value (a formula cell's stored
// result) and the number format text of the cell's format.
struct TChartLinkValue {
    TCellValue Value;
    std::u16string NumberFormat;
    // An entry of a multi-level link: the value of each level, first to
    // last; Value is then their text (see TLinkOrientation).
    std::vector<TCellValue> Levels;
};

// How a link of one area of several rows and columns gives its values:
// Flat, every cell row by row; ByColumns, one entry per column whose rows
// are its levels (multi-level categories); ByRows, one entry per row whose
// columns are its levels. An entry's text is its levels rendered through
// their cells' formats, the later level first, two line feeds apart.
enum class TLinkOrientation : int32_t { Flat, ByColumns, ByRows };

struct TChartLinkValues {
    std::vector<TChartLinkValue> Values;
    // A link that cannot be read without calculating, or that names
    // nothing: a deleted sheet, another workbook, #REF!, an unknown name, a
    // formula whose bytes did not read. Values is then empty.
    bool Error = false;
    // The entries are multi-level, by rows or by columns.
    bool MultiLevel = false;
    bool ByRows = false;
};

// The values of a link formula as the workbook holds them now: every cell
// of its references, reference after reference, row by row, and its
// constants; references without sheet are the sheet's (1-based). names
// numbers the formula's extern sheets and defined names. Cells past those
// the sheet holds are empty and left out.
TChartLinkValues EvaluateChartLink(const TXlsFile& file, const TParsedTokenList& tokens, int32_t sheet,
                                   const IWorkbookNames& names, TLinkOrientation orientation = TLinkOrientation::Flat);

// Every TEXT record of a binary chart (titles, axis titles, data labels)
// in tree order, as DescribeLabel reads it: a label whose text is its own
// shows its literal or its link's cells as they are shown (sheet 1-based),
// with its runs; theme colours resolve through the workbook.
std::vector<TChartLabel> DescribeChartLabels(const TXlsFile& file, int32_t sheet, const TChartDef& def);

struct TChartAccess {
    enum class TFlavour : int32_t { Binary, OpenXml };
    TFlavour Flavour = TFlavour::Binary;
    int32_t Sheet = 0;  // 1-based
    // The binary chart: its tree and what it shows (Def nil with Error set
    // when the substream did not read).
    std::shared_ptr<TWorkbookChart> Binary;
    // The Open XML chart as the sheet keeps it (Space nil with Error set
    // when its part did not read).
    const TXlsxChartRecord* OpenXml = nullptr;
    // The worksheet's cells; nil for a chart sheet or another kind.
    TCellList* Cells = nullptr;
    // The workbook object the chart belongs to.
    TXlsFile* File = nullptr;

    // What the chart shows now, binary or Open XML: its kind and series
    // links, and its legend.
    TChartSummary Summary() const;
    std::optional<TChartLegendInfo> Legend() const;
    // A binary chart's texts (DescribeChartLabels); none for Open XML.
    std::vector<TChartLabel> Labels() const;

    // Edits, made on what the workbook keeps (a binary chart's tree, an Open
    // XML chart's element tree and formulas), so that every later question
    // (GetChart, the chart lists, the dumps) sees them. Links are texts as a
    // user types them: "=" and a formula read for the active sheet, a
    // literal, or empty for automatic (an Open XML chart takes literals for
    // series names only). Each answers false when the chart did not read or
    // has nothing of the kind.
    // A series after the last one (see AddChartSeries).
    bool AddSeries(std::u16string_view name, std::u16string_view values, std::u16string_view categories,
                   uint16_t chartGroup = 0);
    // The n-th series as Series numbers them, with its error bars and trend
    // lines.
    bool DeleteSeries(int32_t n);
    bool DeleteLegend();
    // The link of the n-th series of the id (0 name, 1 values, 2
    // categories, 3 bubble sizes), made when the series has none.
    bool SetSeriesLink(int32_t n, uint8_t linkId, std::u16string_view text, bool linked = true,
                       uint16_t numberFormat = 0);
    // Moves the n-th series to another chart group (binary charts:
    // SetChartSeriesGroup); false when either is missing.
    bool SetSeriesChartGroup(int32_t n, uint16_t chartGroup);
    // The series of a binary chart as the chart object interface describes
    // them (GetChartSeries): their formats and the error bars' lines as
    // GetChartSeriesOptions reads each DATAFORMAT, shape properties and
    // pictures included, theme colours resolved; none for Open XML.
    std::vector<TChartSeriesInfo> Series() const;
    // The walls' fill of each axis of a binary chart, in the order of its
    // axes (GetChartAxisWall); none for Open XML.
    std::vector<TChartFrameOptions> AxisWalls() const;
    // The text options of a binary chart's legend (its TEXT, with the font
    // of its FONTX); none without a legend or a TEXT in its block.
    std::optional<TChartTextOptions> LegendText() const;
    // A binary chart's frames (GetFrameOptions), theme colours resolved: the
    // chart area (the FRAME of the chart's block) and the plot area of its
    // first axis group that has one (GetChartPlotArea); none without them
    // or for Open XML.
    std::optional<TChartFrameOptions> ChartArea() const;
    std::optional<TChartFrameOptions> PlotArea() const;
    // The legend entries of the n-th series as Series numbers them, each
    // with the options and font of its own text (GetEntryOptions); none for
    // a series that is not there.
    std::vector<TChartLegendEntry> LegendEntries(int32_t n) const;

    // The values of the n-th series' link of the id (binary charts): a
    // literal gives its text, a formula its cells, an automatic link none.
    // Categories are multi-level by columns unless orientation says
    // otherwise; the other links flat.
    TChartLinkValues GetSeriesValues(int32_t n, uint8_t linkId,
                                     std::optional<TLinkOrientation> orientation = std::nullopt) const;
    // The name the n-th series shows (binary charts): its literal, or the
    // cells of its link as they show, joined with single blanks; empty for
    // an automatic name or a link that does not read.
    std::u16string GetSeriesName(int32_t n) const;
    // The values of the Open XML chart's formula (its c:f elements in
    // document order).
    TChartLinkValues GetFormulaValues(size_t formula, TLinkOrientation orientation = TLinkOrientation::Flat) const;

private:
    TChartDef* EditableDef() const;
    TXlsxChartSpace* EditableSpace() const;
    void Edited();
};

// The active sheet's chart: with no path on a chart sheet, the sheet's own;
// otherwise the drawing object at objectIndex (1..object count: ZvErr 5
// naming "ObjectIndex", unless the path is a reference of its own starting
// with "\", "@" or "|") and the shape the path addresses inside it. Nil when
// that shape is no chart. No open file: ZvErr 2.
std::shared_ptr<TChartAccess> GetChart(TXlsFile& xls, int32_t objectIndex, std::u16string_view objectPath);

} // namespace zv
