#pragma once
// An Open XML chart part (chartSpace) as the engine keeps it: the few
// settings of the chart space, the c:chart element as a tree of kept
// elements, and every c:f formula of the tree parsed into tokens. A formula
// that does not parse is reported and kept as its text.
#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "containers/XmlReader.h"
#include "drawingmodel/chart/ChartObjects.h"
#include "drawingmodel/chart/ChartSummary.h"
#include "core/ByteArray.h"
#include "core/SharedBytes.h"
#include "formulas/ParsedTokenList.h"
#include "model/BaseRecord.h"
#include "model/FormulaHolderChanges.h"

namespace zv {

class ITableCellText;
class TFormulaBook;
class TPageSetup;

// One kept element: names, attributes, its text (empty when it has child
// elements) and its children.
struct TXlsxChartElement {
    std::u16string LocalName;
    std::u16string NamespaceUri;
    std::u16string Prefix;
    std::u16string Text;
    std::vector<TXmlAtt> Attributes;
    std::vector<std::unique_ptr<TXlsxChartElement>> Children;

    TXlsxChartElement();
    ~TXlsxChartElement();
    // The first child of the local name, or nil.
    const TXlsxChartElement* Child(std::u16string_view localName) const;
    std::u16string_view Attribute(std::u16string_view localName) const;
};

// A c:f element's formula.
struct TXlsxChartFormula {
    const TXlsxChartElement* Element = nullptr;
    std::u16string Text;
    // nil when the text did not parse; Error holds the parser's message.
    std::unique_ptr<TParsedTokenList> Tokens;
    std::u16string Error;
    // The walks that change Text or Tokens in place move the count too.
    TFormulaHolderMark HolderMark;
};

// How the formulas of a part are read: the workbook's sheets and names as
// the parser sees them, the sheet they belong to (1-based) and the file for
// reports.
struct TXlsxChartLoadContext {
    std::shared_ptr<TFormulaBook> Book;
    int32_t SheetIndex = 1;
    std::u16string FileName;
    // The workbook's error actions ask a formula that does not read to fail
    // the load rather than be kept as text and reported.
    bool RaiseOnInvalidFormula = false;
};

// Carries the parser's error of a chart formula out of the chart part, past
// the handlers that keep a damaged chart as an error record.
struct TChartFormulaFailure {
    std::exception_ptr Error;
};

// A picture of the chart (an a:blip of a fill), or of one of its user
// shapes: the part its r:embed names and that part's bytes.
struct TXlsxChartPicture {
    // The a:blip element of the chart; nil for a user shape's picture.
    const TXlsxChartElement* Element = nullptr;
    std::u16string RelId;
    std::u16string PartName;
    // Shared with the other charts and pictures showing the part.
    TSharedBytes Bytes;
    // Why the bytes are missing: the id names no part, or the part does not
    // read.
    std::u16string Error;
};

// A shape of the chart's own drawing (the userShapes part), placed in the
// chart area.
struct TXlsxChartUserShape {
    // The shape element: "sp", "pic", "grpSp", "graphicFrame" or "cxnSp".
    std::u16string Kind;
    std::u16string Name;
    // relSizeAnchor: both corners as fractions of the chart (0..1);
    // absSizeAnchor: the first corner so, and ToX, ToY the extent in EMU.
    bool Relative = true;
    double FromX = 0, FromY = 0, ToX = 0, ToY = 0;
    // The shape's text runs joined.
    std::u16string Text;
    // Index into TXlsxChartSpace::Pictures; -1 without a picture.
    int32_t Picture = -1;
};

struct TXlsxChartSpace {
    // Elements nest no deeper: a chart part needs about 15 levels.
    static constexpr int32_t MaxDepth = 128;

    TXlsxChartSpace();
    ~TXlsxChartSpace();
    // A copy that shares nothing it could change: the element tree, the
    // formulas' tokens (pointing into the new tree), the pictures and the
    // print settings are copied; the formula book is the workbook's and is
    // shared. A sheet copy's chart follows its own edits.
    std::unique_ptr<TXlsxChartSpace> Clone() const;

    bool Date1904 = false;
    std::u16string Lang;
    bool RoundedCorners = false;
    int32_t Style = 2;
    // Theme colour numbers of bg1, tx1, bg2, tx2, accent1-6, hlink, folHlink;
    // -1 where not given.
    bool HasColorMapOverride = false;
    std::array<int32_t, 12> ColorMapOverride{};
    std::u16string PivotSourceName;
    int32_t PivotSourceFormatId = 0;
    // chartObject, data, formatting, selection, userInterface.
    bool HasProtection = false;
    std::array<bool, 5> Protection{};
    std::unique_ptr<TXlsxChartElement> Chart;
    std::u16string ShapePropertiesXml;
    std::u16string TextPropertiesXml;
    std::u16string PrintSettingsXml;
    // c:printSettings read as a page setup (margins, header and footer, page
    // settings); nil without one, or when it does not read (reported).
    std::unique_ptr<TPageSetup> PrintSettings;
    std::u16string UserShapesId;
    // The userShapes part's shapes, in document order; UserShapesError says
    // why the part did not read.
    std::vector<TXlsxChartUserShape> UserShapes;
    std::u16string UserShapesError;
    std::vector<TXlsxChartPicture> Pictures;
    // The ext elements of c:extLst with their uri, each kept as XML.
    struct TExtension {
        std::u16string Uri;
        std::u16string Xml;
    };
    std::vector<TExtension> Extensions;
    // The extLst elements of c:clrMapOvr and c:pivotSource, kept as XML.
    std::u16string ColorMapOverrideExtensions;
    std::u16string PivotSourceExtensions;
    // Every c:f of the chart element in document order.
    std::vector<TXlsxChartFormula> Formulas;
    std::shared_ptr<TFormulaBook> Book;
};

// The theme colour number of a colour-map name ("bg1", "lt1" 0, "tx1",
// "dk1" 1, ... "folHlink" 11); -1 for any other name.
int32_t ThemeColorIndexFromName(std::u16string_view name);

// Reads a chart part whose root is chartSpace. Damaged XML raises the XML
// reader's error; elements nested past MaxDepth: XlsErr 68.
std::unique_ptr<TXlsxChartSpace> ReadXlsxChartSpace(TXmlReader& xml, const TXlsxChartLoadContext& context);

// The user shapes of a userShapes part (a c:userShapes drawing), their
// pictures' relationship ids in RelId of new entries of pictures. Damaged
// XML raises the XML reader's error.
std::vector<TXlsxChartUserShape> ReadXlsxChartUserShapes(TXmlReader& xml, std::vector<TXlsxChartPicture>& pictures);

// A c:f text (no "=") read through the book for the sheet (1-based); with a
// sheet name (a link typed by a user), references without a sheet name that
// sheet and every reference is absolute. The parser's errors pass.
std::unique_ptr<TParsedTokenList> ParseXlsxChartFormula(TFormulaBook& book, int32_t sheet, std::u16string_view text,
                                                        std::u16string_view sheetName = {});

// A formula's text as the engine renders its tokens (Open XML form); the kept
// text when it did not parse. With tableCells, structured references name
// table columns as their header cells show them, as cell formulas do.
std::u16string ChartFormulaText(const TXlsxChartSpace& space, const TXlsxChartFormula& formula,
                                const ITableCellText* tableCells = nullptr);

// The axes of the chart's plot area in document order: those the first
// chart group names are the primary ones (group 1), the others secondary.
std::vector<TChartAxisInfo> GetXlsxChartAxes(const TXlsxChartSpace& space);

// The chart's title as the binary charts give it (a formula, a literal in
// double quotes, empty for an automatic one); none without a title.
std::optional<std::u16string> GetXlsxChartTitle(const TXlsxChartSpace& space);

// The chart's legend; none when it shows none.
std::optional<TChartLegendInfo> GetXlsxChartLegend(const TXlsxChartSpace& space);

// The chart's kind and series links as the binary charts' summary gives
// theirs: formulas as stored (table columns as ChartFormulaText names them),
// literals in double quotes.
TChartSummary SummarizeXlsxChart(const TXlsxChartSpace& space, const ITableCellText* tableCells = nullptr);

// --- Edits of the element tree (XlsxChartEdits.cpp) -----------------------
// Links are texts as a user types them: "=" and a formula, read through the
// chart's book for the sheet (1-based, named sheetName, which references
// without a sheet name); a
// literal, which only a series name may be; or empty for none. The
// formulas of the chart follow the tree (new ones parsed, those of removed
// elements gone, document order kept). A formula that does not parse raises
// the parser's error before anything changes. Each answers false, changing
// nothing, when the chart has nothing of the kind.

// A series after the last one of the chart group (0-based among the plot
// area's groups), numbered after every other series.
bool AddXlsxChartSeries(TXlsxChartSpace& space, int32_t sheet, std::u16string_view sheetName,
                        std::u16string_view name, std::u16string_view values,
                        std::u16string_view categories, uint16_t chartGroup = 0);
// The n-th series of the chart in plot order (0-based).
bool DeleteXlsxChartSeries(TXlsxChartSpace& space, int32_t n);
bool DeleteXlsxChartLegend(TXlsxChartSpace& space);
// The link of the n-th series of the id (0 name, 1 values, 2 categories, 3
// bubble sizes of a bubble chart), replaced or made; empty text removes it.
bool SetXlsxChartSeriesLink(TXlsxChartSpace& space, int32_t sheet, std::u16string_view sheetName, int32_t n,
                            uint8_t linkId, std::u16string_view text);

// A chart of an Open XML sheet, kept with the sheet's records: the chart
// space and where the drawing places it.
class TXlsxChartRecord final : public TXlsxBaseRecord {
public:
    explicit TXlsxChartRecord(std::shared_ptr<TXlsxChartSpace> space) : Space(std::move(space)) {}
    // With a copy of the chart space of its own.
    TRecordPtr<TBaseRecord> Clone() const override;

    std::shared_ptr<TXlsxChartSpace> Space;
    std::u16string PartName;
    // The drawing's name for the frame.
    std::u16string Name;
    // The frame's cells (0-based) for a two- or one-cell anchor; -1 for an
    // absolute one (a chart sheet's).
    int32_t Row1 = -1, Col1 = -1, Row2 = -1, Col2 = -1;
    // The part did not read: why; Space is nil.
    std::u16string Error;

    TXlsxChartRecord(const TXlsxChartRecord&) = default;
    ~TXlsxChartRecord() override = default;
};

} // namespace zv
