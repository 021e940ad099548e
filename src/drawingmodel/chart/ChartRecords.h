#pragma once
// The records of a BIFF8 chart substream, one small class per record that
// anything decodes, all keeping their bytes as read. Accessors read at fixed
// offsets through checked reads: a record shorter than a field answers the
// field's default instead of reading past its body. The AI record is the one
// that is not left as bytes: its link formula is read into a token list when
// the record is made.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ByteArray.h"
#include "core/XlsCellRange.h"
#include "formulas/ParsedTokenList.h"
#include "model/FormulaHolderChanges.h"
#include "model/RangeEdit.h"

namespace zv {

class TFunctionCache;
class IFormulaNameList;
class TChartAIRecord;
class TChartSeriesTextRecord;

namespace chartid {
// Record ids of the chart substream that the tree and the summaries name.
enum : int32_t {
    Continue = 0x003C,
    StartBlock = 0x0852,
    EndBlock = 0x0853,
    DataLabExtContents = 0x086B,
    CrtLayout12 = 0x089D,
    CrtMlFrt = 0x089E,
    ShapePropsStream = 0x08A4,
    CrtLayout12A = 0x08A7,
    Units = 0x1001,
    Chart = 0x1002,
    Series = 0x1003,
    DataFormat = 0x1006,
    LineFormat = 0x1007,
    MarkerFormat = 0x1009,
    AreaFormat = 0x100A,
    PieFormat = 0x100B,
    AttachedLabel = 0x100C,
    SeriesText = 0x100D,
    ChartFormat = 0x1014,
    Legend = 0x1015,
    SeriesList = 0x1016,
    Bar = 0x1017,
    Line = 0x1018,
    Pie = 0x1019,
    Area = 0x101A,
    Scatter = 0x101B,
    ChartLine = 0x101C,
    Axis = 0x101D,
    Tick = 0x101E,
    ValueRange = 0x101F,
    CatSerRange = 0x1020,
    AxisLineFormat = 0x1021,
    DefaultText = 0x1024,
    Text = 0x1025,
    FontX = 0x1026,
    ObjectLink = 0x1027,
    Frame = 0x1032,
    Begin = 0x1033,
    End = 0x1034,
    PlotArea = 0x1035,
    Chart3D = 0x103A,
    DropBar = 0x103D,
    Radar = 0x103E,
    Surface = 0x103F,
    RadarArea = 0x1040,
    AxisParent = 0x1041,
    LegendException = 0x1043,
    ShtProps = 0x1044,
    SerToCrt = 0x1045,
    AxesUsed = 0x1046,
    SerParent = 0x104A,
    IFmt = 0x104E,
    Pos = 0x104F,
    ALRuns = 0x1050,
    AI = 0x1051,
    SerAuxErrBar = 0x105B,
    SerFmt = 0x105D,
    FBI = 0x1060,
    BopPop = 0x1061,
    AxcExt = 0x1062,
    PlotGrowth = 0x1064,
    GelFrame = 0x1066,
};
} // namespace chartid

// A record of the chart substream with its body (CONTINUE bodies joined) and,
// when a BEGIN follows it, the block it opens: BEGIN, the block's records and
// END.
class TChartRecord {
public:
    TChartRecord(int32_t id, TBytes data) : Id(id), Data(std::move(data)) {}
    virtual ~TChartRecord();
    TChartRecord(const TChartRecord&) = delete;
    TChartRecord& operator=(const TChartRecord&) = delete;

    // Whether a BEGIN after this record opens a block that it owns: the
    // chart's own records, those from 0x1001 up and the later-version chart
    // records below it (STARTBLOCK, ENDBLOCK, DATALABEXTCONTENTS,
    // CRTLAYOUT12, SHAPEPROPSSTREAM, CRTLAYOUT12A); not AI, whose bytes are
    // a formula, nor CRTMLFRT or any other record below 0x1001, which are
    // plain data.
    virtual bool CanOwnBlock() const;

    // Checked little-endian reads: the default when the field lies past the body.
    uint8_t U8(size_t offset, uint8_t fallback = 0) const;
    uint16_t U16(size_t offset, uint16_t fallback = 0) const;
    int16_t S16(size_t offset, int16_t fallback = 0) const;
    uint32_t U32(size_t offset, uint32_t fallback = 0) const;
    double F64(size_t offset, double fallback = 0) const;
    bool Has(size_t offset, size_t size) const { return offset <= Data.size() && size <= Data.size() - offset; }

    // The first child of the id, or nil.
    TChartRecord* FindChild(int32_t id) const;

    const int32_t Id;
    TBytes Data;
    // Empty unless the record opens a block.
    std::vector<std::unique_ptr<TChartRecord>> Children;
};

using TChartRecordPtr = std::unique_ptr<TChartRecord>;

// What the AI records need to read their formulas.
struct TChartReadContext {
    TFunctionCache* FunctionCache = nullptr;
    const IFormulaNameList* Names = nullptr;
};

// Makes the class the id names; unknown ids give a plain TChartRecord. Only
// AI reads anything here (XlsErr 14 when its header or formula length does
// not fit), and LINEFORMAT and CHARTFORMAT adjust their bytes.
TChartRecordPtr CreateChartRecord(int32_t id, TBytes data, const TChartReadContext& context);

// The bytes a record of the id needs for what its class reads: its fields
// at fixed offsets (in the BIFF5 layout when biff5: SERIES, LINEFORMAT,
// MARKERFORMAT, PIE, TICK and TEXT are shorter there), and the runs,
// characters or text its counts give. 0 for the ids whose class reads no
// field of its own.
size_t ChartRecordSizeNeeded(int32_t id, TByteSpan body, bool biff5);

// BEGIN and END of a block.
class TBeginRecord final : public TChartRecord { using TChartRecord::TChartRecord; };
class TEndRecord final : public TChartRecord { using TChartRecord::TChartRecord; };

// STARTBLOCK, ENDBLOCK (future-record blocks).
class TStartBlockRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    uint16_t ObjectKind() const { return U16(4); }
};
class TEndBlockRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    uint16_t ObjectKind() const { return U16(4); }
};

// AI (BRAI): a link of a series or title: its kind, where the data comes
// from and the link formula as tokens.
class TChartAIRecord final : public TChartRecord {
public:
    enum : uint8_t { LinkName = 0, LinkValues = 1, LinkCategories = 2, LinkBubbles = 3 };
    enum : uint8_t { RefAuto = 0, RefText = 1, RefFormula = 2 };

    // Tokens that do not convert, or a token count past the body, leave the
    // list empty and a message in FormulaError; a header cut short reads
    // as 0 past the cut. The bytes are kept either way.
    TChartAIRecord(TBytes data, const TChartReadContext& context);
    // Its bytes are a formula: a BEGIN after it is a damaged chart.
    bool CanOwnBlock() const override { return false; }

    // A new link of the id: automatic, no formula, the source's format.
    explicit TChartAIRecord(uint8_t linkId);

    // The definition of the link a user gives: empty for automatic, "="
    // and a formula (parse turns the text after "=" into tokens; its error
    // passes), any other text a literal in a SERIESTEXT child (XlsErr 15
    // over 255 characters). Linked: the number format follows the source
    // cells (flags bit 0 clear). The record's bytes are left as read.
    void SetDefinition(std::u16string_view text, bool linked, uint16_t numberFormat,
                       const std::function<std::unique_ptr<TParsedTokenList>(std::u16string_view)>& parse);

    // The references follow a range edit (ArrangeTokens); a token that
    // cannot follow raises XlsErr 28 with its id, the link unchanged. An
    // insertion (or deletion) that lies past every reference is skipped
    // through the cached bounds, and so is a link naming no edited sheet:
    // its tokens stay the same list. True when the tokens were arranged.
    bool ArrangeRangeEdit(const TRangeEdit& edit, const TArrangeScope& scope);
    // False when the edit is an insertion (or deletion) that lies past every
    // reference: ArrangeRangeEdit leaves the link alone then.
    bool MayBeReachedBy(const TRangeEdit& edit);
    // The rectangle all references of the formula lie in, whatever their
    // sheet (every sheet's references counted: a bound never too small);
    // none for a formula without references. Cached until the tokens change.
    const std::optional<TXlsCellRange>& FormulaBounds();
    void ClearFormulaBounds() { bounds_.reset(); }

    // The SERIESTEXT that holds a literal link's text: the last of the
    // record's own (the tree puts the one read after the link there, and
    // SetDefinition replaces them); nil when it has none.
    const TChartSeriesTextRecord* Literal() const;
    // Its text; empty without one.
    std::u16string LiteralText() const;

    uint8_t LinkId = 0;
    uint8_t ReferenceType = 0;
    uint16_t Flags = 0;
    uint16_t NumberFormat = 0;
    std::unique_ptr<TParsedTokenList> Tokens;
    std::u16string FormulaError;

private:
    // Set once computed; the inner value is empty without references.
    std::optional<std::optional<TXlsCellRange>> bounds_;
    // Links come and go with their records; SetDefinition and
    // ArrangeRangeEdit, and the walks that change Tokens in place, move
    // the count of formula holder changes too.
    TFormulaHolderMark holderMark_;
};

class TChartSeriesTextRecord;

// SERIES: the counts and kinds of a series' data; its block holds the AI
// links. Trend lines and error bars name their parent series with SERPARENT
// and hang under it once the tree is built.
class TChartSeriesRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    uint16_t CategoriesType() const { return U16(0); }
    uint16_t ValuesType() const { return U16(2); }
    uint16_t CategoryCount() const { return U16(4); }
    uint16_t ValueCount() const { return U16(6); }
    uint16_t BubbleSizeType() const { return U16(8); }
    uint16_t BubbleCount() const { return U16(10); }
    // The AI record of the link id in the series' block, or nil.
    const TChartAIRecord* Link(uint8_t linkId) const;

    std::vector<TChartSeriesRecord*> ChildSeries;
};

// SERIESTEXT: a literal text under an AI record.
class TChartSeriesTextRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    // BIFF8 string with an 8-bit count at 2; what the body holds of it.
    std::u16string Text() const;
    // Two zero bytes, then the text with an 8-bit count in 16-bit
    // characters; over 255 characters: XlsErr 15.
    static std::unique_ptr<TChartSeriesTextRecord> CreateFromText(std::u16string_view text);
};

// LINEFORMAT: the automatic flag (bit 3 of byte 8) and colour index 77 are
// made to agree when the record is read, each only when the body holds it.
class TChartLineFormatRecord final : public TChartRecord {
public:
    TChartLineFormatRecord(int32_t id, TBytes data);
    uint32_t Color() const { return U32(0); }
    uint16_t Pattern() const { return U16(4); }
    int16_t WeightCode() const { return S16(6); }
    // In points: -1 hairline 0.25, 1 medium 2, 2 wide 3, else 1.
    double Width() const;
    uint16_t Flags() const { return U16(8); }
    bool AxisVisible() const { return Flags() & 0x0004; }
    uint16_t ColorIndex() const { return U16(10); }
};

// CHARTFORMAT: reserved bytes cleared on reading.
class TChartChartFormatRecord final : public TChartRecord {
public:
    TChartChartFormatRecord(int32_t id, TBytes data);
    bool VariedColors() const { return U16(16) & 1; }
    uint16_t DrawingOrder() const { return U16(18); }
};

class TChartDataFormatRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    // -1 for the whole series (0xFFFF).
    int32_t PointIndex() const { return U16(0, 0xFFFF) == 0xFFFF ? -1 : U16(0); }
    uint16_t SeriesIndex() const { return U16(2); }
    uint16_t SeriesOrder() const { return U16(4); }
};

class TChartMarkerFormatRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    uint32_t ForeColor() const { return U32(0); }
    uint32_t BackColor() const { return U32(4); }
    uint16_t MarkerType() const { return U16(8); }
    uint16_t Flags() const { return U16(10); }
    uint16_t Size() const { return U16(16); }
};

class TChartAreaFormatRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    uint32_t ForeColor() const { return U32(0); }
    uint32_t BackColor() const { return U32(4); }
    uint16_t Pattern() const { return U16(8); }
    uint16_t Flags() const { return U16(10); }
};

class TChartPieFormatRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    uint16_t Explosion() const { return U16(0); }
};

class TChartLegendRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    uint32_t X() const { return U32(0); }
    uint32_t Y() const { return U32(4); }
    uint32_t Width() const { return U32(8); }
    uint32_t Height() const { return U32(12); }
    uint8_t Position() const { return U8(16); }
};

// The chart-group type records.
class TChartFormatBaseRecord : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    // The kind as a word: "column", "bar", "line", "pie", "doughnut", ...
    virtual std::u16string KindName() const = 0;
};

class TChartBarRecord final : public TChartFormatBaseRecord {
public:
    using TChartFormatBaseRecord::TChartFormatBaseRecord;
    int16_t Overlap() const { return S16(0); }
    int16_t Gap() const { return S16(2); }
    uint16_t Flags() const { return U16(4); }
    std::u16string KindName() const override { return Flags() & 1 ? u"bar" : u"column"; }
};

class TChartLineRecord final : public TChartFormatBaseRecord {
public:
    using TChartFormatBaseRecord::TChartFormatBaseRecord;
    uint16_t Flags() const { return U16(0); }
    std::u16string KindName() const override { return u"line"; }
};

class TChartPieRecord final : public TChartFormatBaseRecord {
public:
    using TChartFormatBaseRecord::TChartFormatBaseRecord;
    uint16_t FirstSliceAngle() const { return U16(0); }
    uint16_t DonutHole() const { return U16(2); }
    uint16_t Flags() const { return U16(4); }
    std::u16string KindName() const override { return DonutHole() > 0 ? u"doughnut" : u"pie"; }
};

class TChartAreaRecord final : public TChartFormatBaseRecord {
public:
    using TChartFormatBaseRecord::TChartFormatBaseRecord;
    uint16_t Flags() const { return U16(0); }
    std::u16string KindName() const override { return u"area"; }
};

class TChartScatterRecord final : public TChartFormatBaseRecord {
public:
    using TChartFormatBaseRecord::TChartFormatBaseRecord;
    uint16_t BubbleSizeRatio() const { return U16(0); }
    uint16_t BubbleSizeKind() const { return U16(2); }
    uint16_t Flags() const { return U16(4); }
    std::u16string KindName() const override { return Flags() & 1 ? u"bubble" : u"scatter"; }
};

class TChartRadarRecord final : public TChartFormatBaseRecord {
public:
    using TChartFormatBaseRecord::TChartFormatBaseRecord;
    std::u16string KindName() const override { return Id == chartid::RadarArea ? u"radararea" : u"radar"; }
};

class TChartSurfaceRecord final : public TChartFormatBaseRecord {
public:
    using TChartFormatBaseRecord::TChartFormatBaseRecord;
    std::u16string KindName() const override { return u"surface"; }
};

// BOPPOP: pie of pie (type 1) or bar of pie (type 2).
class TChartBopPopRecord final : public TChartFormatBaseRecord {
public:
    using TChartFormatBaseRecord::TChartFormatBaseRecord;
    std::u16string KindName() const override { return U8(0) == 2 ? u"barofpie" : u"pieofpie"; }
};

class TChartChartLineRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    uint16_t Kind() const { return U16(0); }
};

class TChartAxisRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    uint16_t AxisType() const { return U16(0); }
};

class TChartTickRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    uint8_t MajorType() const { return U8(0); }
    uint8_t MinorType() const { return U8(1); }
    uint8_t LabelPosition() const { return U8(2); }
    uint8_t BackgroundMode() const { return U8(3); }
    uint32_t LabelColor() const { return U32(4); }
    uint16_t Rotation() const { return U16(28); }
};

class TChartValueRangeRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    double Minimum() const { return F64(0); }
    double Maximum() const { return F64(8); }
    double MajorUnit() const { return F64(16); }
    double MinorUnit() const { return F64(24); }
    double CrossAt() const { return F64(32); }
    uint16_t Flags() const { return U16(40); }
};

class TChartCatSerRangeRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    uint16_t Crossing() const { return U16(0); }
    uint16_t LabelFrequency() const { return U16(2); }
    uint16_t TickFrequency() const { return U16(4); }
    uint16_t Flags() const { return U16(6); }
};

class TChartAxisLineFormatRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    uint16_t LineId() const { return U16(0); }
};

class TChartDefaultTextRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    uint16_t TextKind() const { return U16(0); }
};

// TEXT: a title or data label; its position and flags.
class TChartTextRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    uint8_t HorizontalAlignment() const { return U8(0); }
    uint8_t VerticalAlignment() const { return U8(1); }
    uint8_t BackgroundMode() const { return U8(2); }
    uint32_t TextColor() const { return U32(4); }
    // Limited to 0..4000 (the chart's 1/4000 units).
    int32_t X() const { return Clamp4000(static_cast<int32_t>(U32(8))); }
    int32_t Y() const { return Clamp4000(static_cast<int32_t>(U32(12))); }
    int32_t Width() const { return Clamp4000(U16(16)); }
    int32_t Height() const { return Clamp4000(U16(20)); }
    uint16_t LabelFlags() const { return U16(24); }
    uint16_t ColorIndex() const { return U16(26); }
    uint8_t LabelPosition() const { return U16(28) & 0x0F; }
    uint8_t Rotation() const { return U8(30); }
    bool ShowCategoryName() const { return LabelFlags() & 0x4800; }
    // The OBJECTLINK child's linked object (1 chart title, 2 value axis, 3
    // category axis, 4 series or point); 0 without one.
    uint16_t LinkedObject() const;

private:
    static int32_t Clamp4000(int32_t v) { return v < 0 ? 0 : v > 4000 ? 4000 : v; }
};

class TChartFontXRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    uint16_t FontIndex() const { return U16(0); }
};

class TChartObjectLinkRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    uint16_t LinkedObject() const { return U16(0); }
    uint16_t SeriesIndex() const { return U16(2); }
    int16_t PointIndex() const { return S16(4); }
};

class TChartFrameRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    uint16_t Flags() const { return U16(2); }
};

class TChart3DRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    uint16_t Rotation() const { return U16(0); }
    uint16_t Elevation() const { return U16(2); }
    uint16_t Distance() const { return U16(4); }
    uint16_t Height() const { return U16(6); }
    uint16_t Depth() const { return U16(8); }
};

class TChartDropBarRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    uint16_t GapWidth() const { return U16(0); }
};

class TChartAxisParentRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    uint16_t AxisGroup() const { return U16(0); }
    int32_t X() const { return static_cast<int32_t>(U32(2)); }
    int32_t Y() const { return static_cast<int32_t>(U32(6)); }
    int32_t Width() const { return static_cast<int32_t>(U32(10)); }
    int32_t Height() const { return static_cast<int32_t>(U32(14)); }
};

class TChartLegendXnRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    int16_t Entry() const { return S16(0); }
    bool Deleted() const { return U16(2) & 1; }
    bool HasOwnText() const { return U16(2) & 2; }
};

class TChartShtPropsRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    bool PlotVisibleOnly() const { return !(U8(0) & 0x02); }
    bool AutoPlotArea() const { return !(U8(0) & 0x10); }
    uint8_t EmptyCellMode() const { return U8(2); }
};

class TChartSerParentRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    // Counted from 1; 0 names none.
    uint16_t ParentNumber() const { return U16(0); }
};

class TChartIFmtRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    uint16_t FormatIndex() const { return U16(0); }
};

class TChartPosRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    uint16_t TopLeftMode() const { return U16(0); }
    uint16_t BottomRightMode() const { return U16(2); }
    int16_t X1() const { return S16(4); }
    int16_t Y1() const { return S16(8); }
    int16_t X2() const { return S16(12); }
    int16_t Y2() const { return S16(16); }
};

class TChartALRunsRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    // The runs the body holds, at most the count it gives.
    uint16_t RunCount() const;
    uint16_t RunFirstChar(uint16_t run) const { return U16(2 + 4 * size_t(run)); }
    uint16_t RunFont(uint16_t run) const { return U16(4 + 4 * size_t(run)); }
};

class TChartSerAuxErrBarRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    uint8_t BarType() const { return U8(0); }
    uint8_t ValueSource() const { return U8(1); }
    bool TShaped() const { return U8(2) != 0; }
    double FixedValue() const { return F64(4); }
    bool Horizontal() const { return BarType() == 1 || BarType() == 2; }
    // 2 plus for types 1 and 3, 3 minus for 2 and 4, else 0.
    int32_t Direction() const;
};

class TChartSerFmtRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    bool Smoothed() const { return U16(0) & 1; }
    bool Bubbles3D() const { return U16(0) & 2; }
    bool Shadow() const { return U16(0) & 4; }
};

// FBI: the font basis of the chart's texts.
class TChartFBIRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    uint16_t FontIndex() const { return U16(8); }
};

class TChartAxcExtRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    uint16_t Minimum() const { return U16(0); }
    uint16_t Maximum() const { return U16(2); }
    uint16_t MajorValue() const { return U16(4); }
    uint16_t MajorUnit() const { return U16(6); }
    uint16_t MinorValue() const { return U16(8); }
    uint16_t MinorUnit() const { return U16(10); }
    uint16_t BaseUnit() const { return U16(12); }
    uint16_t Flags() const { return U16(16); }
};

class TChartPlotGrowthRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    uint32_t Horizontal() const { return U32(0); }
    uint32_t Vertical() const { return U32(4); }
};

class TChartDataLabExtContentsRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    bool ShowSeriesName() const { return Data.size() > 12 && (U8(12) & 0x01); }
    bool ShowCategoryName() const { return Data.size() > 12 && (U8(12) & 0x02); }
    bool ShowValue() const { return Data.size() > 12 && (U8(12) & 0x04); }
    bool ShowPercentage() const { return Data.size() > 12 && (U8(12) & 0x08); }
    bool ShowBubbleSize() const { return Data.size() > 12 && (U8(12) & 0x10); }
    // BIFF8 string with a 16-bit count at 14 when the body is longer than
    // 16 bytes; what the body holds of it.
    std::u16string Separator() const;
};

// CRTLAYOUT12: the layout of the legend or label whose block holds it; the
// reads are those of the kept record (TCrtLayout12Record).
class TChartCrtLayout12Record final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    // 0..15 from the flags, 7 when a mode word makes the layout manual.
    int32_t GetAutoLayoutType() const;
};

// CRTMLFRT: an XML fragment of a later version; the reads are those of the
// kept record (TCrtMlFrtRecord).
class TChartCrtMlFrtRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    int32_t GetWord12() const { return U16(12); }
    int32_t GetWord18() const { return U16(18); }
    int32_t GetTokenValue(int32_t defaultValue) const;
};

class TChartShapePropsStreamRecord final : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    uint16_t ObjectContext() const { return U16(12); }
    // The DrawingML text the record carries: at most the byte count at 20
    // (its low 16 bits) of what follows offset 24.
    std::string Xml() const;
};

} // namespace zv
