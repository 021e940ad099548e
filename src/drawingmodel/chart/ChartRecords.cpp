/*
 * Turns the raw bodies of a binary chart's records into typed objects and reads or rewrites the
 * fields those objects hold. CreateChartRecord picks the class by record id, and the record keeps
 * its bytes in Data, which the accessors decode on demand with bounds checks, so a short body
 * gives fallbacks instead of reads past its end. Records form a tree through Children, which the
 * lookups for links, literals and linked objects search. The AI record is different: it parses its
 * formula into Tokens when built, and SetDefinition and ArrangeRangeEdit later replace those
 * tokens and must drop the cached bounds with them.
 */
#include "drawingmodel/chart/ChartRecords.h"

#include <algorithm>
#include <cstring>

#include "core/ByteReader.h"
#include "core/ZuraVezException.h"
#include "model/ChartKeptRecords.h"
#include "platform/Exception.h"
#include "formulas/Biff8FormulaReader.h"
#include "formulas/ParsedTokens.h"
#include "formulas/TokenArranger.h"

namespace zv {

namespace {

// The characters of a BIFF8 string (option byte, then 8- or 16-bit
// characters) that the body holds, at most count of them.
std::u16string ReadStringChars(TByteSpan data, size_t flagsOffset, size_t count)
{
    std::u16string text;
    // Without an option byte the character width is unknown, so the text is empty. Past this
    // check, pos is at most data.size() and the subtraction below cannot wrap.
    if (flagsOffset >= data.size())
        return text;
    const bool wide = data[flagsOffset] & 1;
    size_t pos = flagsOffset + 1;
    const size_t width = wide ? 2 : 1;
    // Whole characters that fit: with 7 bytes left and 16-bit characters, 7 / 2 = 3, so a stated
    // count of 5 becomes 3 and the odd byte is ignored.
    const size_t fits = (data.size() - pos) / width;
    if (count > fits)
        count = fits;
    text.reserve(count);
    for (size_t i = 0; i < count; ++i, pos += width)
        text.push_back(wide ? static_cast<char16_t>(data[pos] | (data[pos + 1] << 8)) : static_cast<char16_t>(data[pos]));
    return text;
}

// Gives the record constructors one signature, so that the table can hold them as plain function
// pointers. The id is passed on because a class may serve more than one: Radar and RadarArea both
// make a TChartRadarRecord.
template <class T>
TChartRecordPtr Make(int32_t id, TBytes data)
{
    return std::make_unique<T>(id, std::move(data));
}

using TFactory = TChartRecordPtr (*)(int32_t, TBytes);

// Pairs a record id with the function that builds its class. An id missing from the table still
// loads, as a plain TChartRecord; AI is left out because its constructor also needs the read
// context.
struct TChartRecordClass {
    int32_t Id;
    TFactory Create;
};

// The one table of chart record classes, by id.
constexpr TChartRecordClass ChartRecordClasses[] = {
    {chartid::StartBlock, Make<TStartBlockRecord>},
    {chartid::EndBlock, Make<TEndBlockRecord>},
    {chartid::DataLabExtContents, Make<TChartDataLabExtContentsRecord>},
    {chartid::ShapePropsStream, Make<TChartShapePropsStreamRecord>},
    {chartid::CrtLayout12, Make<TChartCrtLayout12Record>},
    {chartid::CrtMlFrt, Make<TChartCrtMlFrtRecord>},
    {chartid::Series, Make<TChartSeriesRecord>},
    {chartid::DataFormat, Make<TChartDataFormatRecord>},
    {chartid::LineFormat, Make<TChartLineFormatRecord>},
    {chartid::MarkerFormat, Make<TChartMarkerFormatRecord>},
    {chartid::AreaFormat, Make<TChartAreaFormatRecord>},
    {chartid::PieFormat, Make<TChartPieFormatRecord>},
    {chartid::SeriesText, Make<TChartSeriesTextRecord>},
    {chartid::ChartFormat, Make<TChartChartFormatRecord>},
    {chartid::Legend, Make<TChartLegendRecord>},
    {chartid::Bar, Make<TChartBarRecord>},
    {chartid::Line, Make<TChartLineRecord>},
    {chartid::Pie, Make<TChartPieRecord>},
    {chartid::Area, Make<TChartAreaRecord>},
    {chartid::Scatter, Make<TChartScatterRecord>},
    {chartid::ChartLine, Make<TChartChartLineRecord>},
    {chartid::Axis, Make<TChartAxisRecord>},
    {chartid::Tick, Make<TChartTickRecord>},
    {chartid::ValueRange, Make<TChartValueRangeRecord>},
    {chartid::CatSerRange, Make<TChartCatSerRangeRecord>},
    {chartid::AxisLineFormat, Make<TChartAxisLineFormatRecord>},
    {chartid::DefaultText, Make<TChartDefaultTextRecord>},
    {chartid::Text, Make<TChartTextRecord>},
    {chartid::FontX, Make<TChartFontXRecord>},
    {chartid::ObjectLink, Make<TChartObjectLinkRecord>},
    {chartid::Frame, Make<TChartFrameRecord>},
    {chartid::Begin, Make<TBeginRecord>},
    {chartid::End, Make<TEndRecord>},
    {chartid::Chart3D, Make<TChart3DRecord>},
    {chartid::DropBar, Make<TChartDropBarRecord>},
    {chartid::Radar, Make<TChartRadarRecord>},
    {chartid::Surface, Make<TChartSurfaceRecord>},
    {chartid::RadarArea, Make<TChartRadarRecord>},
    {chartid::AxisParent, Make<TChartAxisParentRecord>},
    {chartid::LegendException, Make<TChartLegendXnRecord>},
    {chartid::ShtProps, Make<TChartShtPropsRecord>},
    {chartid::SerParent, Make<TChartSerParentRecord>},
    {chartid::IFmt, Make<TChartIFmtRecord>},
    {chartid::Pos, Make<TChartPosRecord>},
    {chartid::ALRuns, Make<TChartALRunsRecord>},
    {chartid::SerAuxErrBar, Make<TChartSerAuxErrBarRecord>},
    {chartid::SerFmt, Make<TChartSerFmtRecord>},
    {chartid::FBI, Make<TChartFBIRecord>},
    {chartid::BopPop, Make<TChartBopPopRecord>},
    {chartid::AxcExt, Make<TChartAxcExtRecord>},
    {chartid::PlotGrowth, Make<TChartPlotGrowthRecord>},
};

} // namespace

TChartRecord::~TChartRecord()
{
    // Deep trees free iteratively: each level's children are moved out
    // before the level goes, so freeing never recurses per level.
    std::vector<TChartRecordPtr> pending;
    for (auto& c : Children)
        pending.push_back(std::move(c));
    Children.clear();
    while (!pending.empty()) {
        // The record is moved out before pop_back, since the pushes below may reallocate the
        // vector. When r goes out of scope its Children are already empty, so its own destructor
        // finds nothing to descend into.
        TChartRecordPtr r = std::move(pending.back());
        pending.pop_back();
        for (auto& c : r->Children)
            pending.push_back(std::move(c));
        r->Children.clear();
    }
}

// Like the wider readers below, returns the fallback when the field does not lie wholly inside the
// body, so callers need no size check of their own.
uint8_t TChartRecord::U8(size_t offset, uint8_t fallback) const { return Has(offset, 1) ? Data[offset] : fallback; }

uint16_t TChartRecord::U16(size_t offset, uint16_t fallback) const
{
    return Has(offset, 2) ? TByteReader::Load16(Data.data() + offset) : fallback;
}

int16_t TChartRecord::S16(size_t offset, int16_t fallback) const
{
    // The fallback goes through uint16_t and back, which keeps its bits: -1 travels as 0xFFFF and
    // comes out as -1.
    return static_cast<int16_t>(U16(offset, static_cast<uint16_t>(fallback)));
}

uint32_t TChartRecord::U32(size_t offset, uint32_t fallback) const
{
    return Has(offset, 4) ? TByteReader::Load32(Data.data() + offset) : fallback;
}

double TChartRecord::F64(size_t offset, double fallback) const
{
    if (!Has(offset, 8))
        return fallback;
    double v;
    // Copied bytewise because the offset in the body need not be aligned for a double.
    std::memcpy(&v, Data.data() + offset, 8);
    return v;
}

bool TChartRecord::CanOwnBlock() const
{
    // The ids listed first are below 0x1001, the limit the default case applies, and so must be
    // named to be accepted. DefaultText is above that limit and has to be refused explicitly.
    switch (Id) {
    case chartid::StartBlock:
    case chartid::EndBlock:
    case chartid::DataLabExtContents:
    case chartid::CrtLayout12:
    case chartid::ShapePropsStream:
    case chartid::CrtLayout12A:
        return true;
    // A DEFAULTTEXT is followed by its TEXT, which owns the block.
    case chartid::DefaultText:
        return false;
    default:
        return Id >= 0x1001;
    }
}

TChartRecord* TChartRecord::FindChild(int32_t id) const
{
    for (const auto& c : Children)
        if (c->Id == id)
            return c.get();
    return nullptr;
}

// The smallest body that holds the record's fields, for its id and BIFF version; 0 means no size
// is known for the id. Where the size depends on a count inside the body, a body too short to hold
// that count gets the fixed part alone, which is already larger than the body, so it still shows
// as cut short.
size_t ChartRecordSizeNeeded(int32_t id, TByteSpan body, bool biff5)
{
    TByteReader r(body);
    switch (id) {
    case chartid::StartBlock: case chartid::EndBlock: return 6;
    case chartid::DataLabExtContents: return 13;
    // The header of 24 bytes plus the length stored at offset 20: a length of 100 needs 124 bytes.
    case chartid::ShapePropsStream: return 24 + (body.size() >= 22 ? r.U16At(20) : 0);
    case chartid::Series: return biff5 ? 8 : 12;
    case chartid::DataFormat: return 6;
    case chartid::LineFormat: return biff5 ? 10 : 12;
    case chartid::MarkerFormat: return biff5 ? 12 : 18;
    case chartid::AreaFormat: return 12;
    case chartid::SeriesText: {
        // An 8-bit count at 2, then the option byte (BIFF8) and the
        // characters.
        const size_t count = body.size() >= 3 ? body[2] : 0;
        // BIFF5 has no option byte, and an empty text does not need one. For a count of 5 the
        // results are 8 in BIFF5, 9 with 8-bit characters (4 + 5) and 14 with 16-bit ones (4 +
        // 10).
        if (count == 0 || biff5)
            return 3 + count;
        return 4 + count * (body.size() >= 4 && (body[3] & 1) ? 2 : 1);
    }
    case chartid::ChartFormat: return 20;
    case chartid::Legend: return 17;
    case chartid::Bar: case chartid::Scatter: return 6;
    case chartid::Pie: return biff5 ? 4 : 6;
    case chartid::BopPop: return 1;
    case chartid::Line: case chartid::Area: case chartid::ChartLine: case chartid::Axis: return 2;
    case chartid::Tick: return biff5 ? 26 : 30;
    case chartid::ValueRange: return 42;
    case chartid::CatSerRange: return 8;
    case chartid::AxisLineFormat: case chartid::DefaultText: case chartid::FontX: return 2;
    case chartid::Text: return biff5 ? 26 : 31;
    case chartid::ObjectLink: return 6;
    case chartid::Frame: return 4;
    case chartid::Chart3D: return 10;
    case chartid::DropBar: return 2;
    case chartid::AxisParent: case chartid::AxcExt: case chartid::Pos: return 18;
    case chartid::LegendException: return 4;
    case chartid::ShtProps: return 3;
    case chartid::SerParent: case chartid::IFmt: case chartid::SerFmt: case chartid::PieFormat: return 2;
    // A 2-byte count, then 4 bytes a run: 3 runs need 14 bytes.
    case chartid::ALRuns: return 2 + 4 * size_t{body.size() >= 2 ? r.U16At(0) : 0u};
    case chartid::SerAuxErrBar: return 12;
    case chartid::FBI: return 10;
    case chartid::AI: return 8 + size_t{body.size() >= 8 ? r.U16At(6) : 0u};  // the header, then the formula
    case chartid::PlotGrowth: return 8;
    default: return 0;
    }
}

TChartRecordPtr CreateChartRecord(int32_t id, TBytes data, const TChartReadContext& context)
{
    // Handled ahead of the table, since this class takes the context (function cache and names) to
    // convert its formula.
    if (id == chartid::AI)
        return std::make_unique<TChartAIRecord>(std::move(data), context);
    for (const TChartRecordClass& c : ChartRecordClasses)
        if (c.Id == id)
            return c.Create(id, std::move(data));
    // An unlisted id keeps its bytes in the base class, so the record stays in the tree.
    return std::make_unique<TChartRecord>(id, std::move(data));
}

int32_t TChartCrtLayout12Record::GetAutoLayoutType() const { return TCrtLayout12Record::AutoLayoutType(Data); }

int32_t TChartCrtMlFrtRecord::GetTokenValue(int32_t defaultValue) const
{
    return TCrtMlFrtRecord::TokenValue(Data, defaultValue);
}

// --- AI --------------------------------------------------------------------------

TChartAIRecord::TChartAIRecord(TBytes data, const TChartReadContext& context) : TChartRecord(chartid::AI, std::move(data))
{
    // An 8-byte header, then the formula. Cut short, the link costs only
    // itself: what lies past the cut reads as 0, a formula cut short is
    // lost (the loader reports the record).
    LinkId = Data.empty() ? 0 : Data[0];
    ReferenceType = Data.size() < 2 ? 0 : Data[1];
    Flags = U16(2);
    NumberFormat = U16(4);
    const size_t cce = U16(6);
    // The size test comes first because Data.size() - 8 would wrap on a shorter body. A 20-byte
    // body with cce 15 fails the second test, as only 12 bytes follow the header. A body under 8
    // bytes reads cce as 0 and so gets an empty formula without a FormulaError.
    if (Data.size() < 8 || cce > Data.size() - 8) {
        Tokens = std::make_unique<TParsedTokenList>();
        if (cce > 0)
            FormulaError = GetXlsMessage(XlsErr::ErrorReadingRecord);
        return;
    }
    // Without a function cache the formula is not converted: the token list is empty and
    // FormulaError stays unset, so an empty list alone does not prove that the record had no
    // formula.
    if (cce == 0 || !context.FunctionCache) {
        Tokens = std::make_unique<TParsedTokenList>();
        return;
    }
    try {
        TFormulaConvertBiff8ToInternal settings;
        settings.FunctionCache = context.FunctionCache;
        Tokens = ConvertBiff8ToTokensEx(settings, context.Names, -1, -1, Data, 8, cce).Tokens;
    } catch (const Exception& e) {
        // A link that does not read loses its formula, not the chart.
        Tokens = std::make_unique<TParsedTokenList>();
        FormulaError = e.Message();
    }
    // Every way out of this constructor leaves a token list, if only an empty one.
    if (!Tokens)
        Tokens = std::make_unique<TParsedTokenList>();
}

TChartAIRecord::TChartAIRecord(uint8_t linkId) : TChartRecord(chartid::AI, {}), LinkId(linkId)
{
    Tokens = std::make_unique<TParsedTokenList>();
}

void TChartAIRecord::SetDefinition(std::u16string_view text, bool linked, uint16_t numberFormat,
                                   const std::function<std::unique_ptr<TParsedTokenList>(std::u16string_view)>& parse)
{
    NoteFormulaHolderChange();
    // The new literal is made first: a text too long leaves the link as it was.
    std::unique_ptr<TChartSeriesTextRecord> literal;
    std::unique_ptr<TParsedTokenList> tokens;
    uint8_t type = RefAuto;
    // Three cases: "=A1" hands "A1" to parse and makes a formula link, other text becomes a
    // literal child, and an empty text makes an automatic link with neither. Parsing happens
    // before the record's own fields change, so an exception from parse leaves the old definition
    // in place.
    if (!text.empty() && text[0] == u'=') {
        tokens = parse(text.substr(1));
        type = RefFormula;
    } else if (!text.empty()) {
        literal = TChartSeriesTextRecord::CreateFromText(text);
        type = RefText;
    }
    // Old literals go in all three cases; otherwise a link turned into a formula would still
    // answer LiteralText with its former text.
    std::erase_if(Children, [](const TChartRecordPtr& c) { return c->Id == chartid::SeriesText; });
    if (literal)
        Children.push_back(std::move(literal));
    // parse may return null, which is stored as an empty list.
    Tokens = tokens ? std::move(tokens) : std::make_unique<TParsedTokenList>();
    // The cached bounds describe the old tokens; kept, they would make MayBeReachedBy judge edits
    // by the wrong cells.
    bounds_.reset();
    FormulaError.clear();
    ReferenceType = type;
    NumberFormat = numberFormat;
    // Bit 0 set means not linked, and the other bits are kept: Flags 5 becomes 4 when linked, and
    // 4 becomes 5 when not.
    Flags = linked ? Flags & ~1u : Flags | 1u;
}

// The smallest rectangle around the area and cell references in Tokens, computed once and cached.
// The outer optional of bounds_ tells whether it has been computed, the inner one whether there
// was any reference. References to rows 2-5 of column 3 and to row 8 of column 1 give rows 2-8,
// columns 1-3. Whoever replaces Tokens must reset bounds_.
const std::optional<TXlsCellRange>& TChartAIRecord::FormulaBounds()
{
    if (bounds_)
        return *bounds_;
    std::optional<TXlsCellRange> bounds;
    const auto add = [&bounds](int32_t r1, int32_t c1, int32_t r2, int32_t c2) {
        // The corners are sorted first, since an area token may hold them in reverse order.
        const TXlsCellRange area = TXlsCellRange::Create(std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2));
        if (!bounds) {
            bounds = area;
            return;
        }
        bounds = TXlsCellRange::Create(std::min(bounds->Top, area.Top), std::min(bounds->Left, area.Left),
                                       std::max(bounds->Bottom, area.Bottom), std::max(bounds->Right, area.Right));
    };
    for (int32_t i = 0; Tokens && i < Tokens->Count(); ++i) {
        const TBaseParsedToken* token = Tokens->GetToken(i);
        if (const auto* area = dynamic_cast<const TAreaToken*>(token))
            add(area->Row1, area->Col1, area->Row2, area->Col2);
        else if (const auto* ref = dynamic_cast<const TRefToken*>(token))
            add(ref->Row, ref->Col, ref->Row, ref->Col);
    }
    bounds_ = bounds;
    return *bounds_;
}

// A cheap test that spares cloning and arranging tokens an insert cannot move. It may answer true
// needlessly, because the bounds also cover cells between the references, and edits other than
// inserts always count as reaching.
bool TChartAIRecord::MayBeReachedBy(const TRangeEdit& edit)
{
    if (edit.Kind != TRangeEdit::Insert)
        return true;
    // Cells move from the edited range's top row (or left column) on,
    // beside the range: references wholly before or beside stay.
    const std::optional<TXlsCellRange>& bounds = FormulaBounds();
    const TXlsCellRange& r = edit.Range;
    // Inserting rows at rows 10-12 misses bounds ending at row 8, as 8 < 10. With ColCount 0 the
    // column test misses too, and the result is false. Both directions must miss; a formula
    // without references misses both.
    const bool rowsMiss = edit.RowCount == 0 || !bounds || bounds->Bottom < r.Top || bounds->Right < r.Left ||
                          bounds->Left > r.Right;
    const bool colsMiss = edit.ColCount == 0 || !bounds || bounds->Right < r.Left || bounds->Bottom < r.Top ||
                          bounds->Top > r.Bottom;
    return !(rowsMiss && colsMiss);
}

bool TChartAIRecord::ArrangeRangeEdit(const TRangeEdit& edit, const TArrangeScope& scope)
{
    NoteFormulaHolderChange();
    if (!Tokens || Tokens->Count() == 0 || !MayBeReachedBy(edit) || !ArrangeReaches(*Tokens, scope))
        return false;
    // The edit runs on a copy, so when ArrangeTokens throws, the link keeps its former formula.
    // The token exception is reported as a chart formula error naming the token.
    std::unique_ptr<TParsedTokenList> tokens = Tokens->Clone();
    try {
        ArrangeTokens(*tokens, edit, scope);
    } catch (const ETokenException& e) {
        RaiseXlsAdapterError(XlsErr::ChartFormulaError, {e.Token()});
    }
    // True means the tokens were replaced by the arranged copy, not that any reference in it
    // differs.
    Tokens = std::move(tokens);
    bounds_.reset();
    return true;
}

// --- Series ----------------------------------------------------------------------

const TChartAIRecord* TChartSeriesRecord::Link(uint8_t linkId) const
{
    // The first link with this id wins, and the result is null when the series has none. The
    // pointer belongs to the series and dies with that child.
    for (const auto& c : Children)
        if (const auto* ai = dynamic_cast<const TChartAIRecord*>(c.get()); ai && ai->LinkId == linkId)
            return ai;
    return nullptr;
}

const TChartSeriesTextRecord* TChartAIRecord::Literal() const
{
    // Searched from the back, so the last text wins if a loaded link holds several; SetDefinition
    // leaves one at most.
    for (auto c = Children.rbegin(); c != Children.rend(); ++c)
        if (const auto* text = dynamic_cast<const TChartSeriesTextRecord*>(c->get()))
            return text;
    return nullptr;
}

std::u16string TChartAIRecord::LiteralText() const
{
    const TChartSeriesTextRecord* text = Literal();
    return text ? text->Text() : std::u16string();
}

// The character count is the byte at offset 2 and the option byte is at 3. ReadStringChars cuts
// the count to what the body holds.
std::u16string TChartSeriesTextRecord::Text() const { return ReadStringChars(Data, 3, U8(2)); }

std::unique_ptr<TChartSeriesTextRecord> TChartSeriesTextRecord::CreateFromText(std::u16string_view text)
{
    // The count is stored in a single byte, so a longer text would have its size truncated.
    if (text.size() > 255)
        RaiseXlsAdapterError(XlsErr::InvalidString);
    // The option byte is 1, so the text is written in 16-bit characters whatever it contains, low
    // byte first. "Ab" gives 0, 0, 2, 1, 0x41, 0, 0x62, 0: eight bytes, as ChartRecordSizeNeeded
    // computes for two wide characters.
    TBytes body{0, 0, static_cast<uint8_t>(text.size()), 1};
    for (char16_t c : text) {
        body.push_back(static_cast<uint8_t>(c));
        body.push_back(static_cast<uint8_t>(c >> 8));
    }
    return std::make_unique<TChartSeriesTextRecord>(chartid::SeriesText, std::move(body));
}

// --- Formats -----------------------------------------------------------------------

TChartLineFormatRecord::TChartLineFormatRecord(int32_t id, TBytes data) : TChartRecord(id, std::move(data))
{
    // Only fields the body holds are touched: a short record keeps its size.
    if (!Has(8, 1))
        return;
    // Bit 3 of byte 8 and the value 77 at offset 10 are made to agree: the bit forces the value,
    // and without the bit the value sets it. A 10-byte body, the BIFF5 size, has the flag but not
    // the value, so its flag stays as read.
    if (Data[8] & 0x08) {
        if (Has(10, 2)) {
            Data[10] = 77;
            Data[11] = 0;
        }
    } else if (U16(10) == 77) {
        Data[8] |= 0x08;
    }
}

double TChartLineFormatRecord::Width() const
{
    // Widths in points. Code 0 and any code not listed give 1 point.
    switch (WeightCode()) {
    case -1: return 0.25;
    case 1: return 2.0;
    case 2: return 3.0;
    default: return 1.0;
    }
}

TChartChartFormatRecord::TChartChartFormatRecord(int32_t id, TBytes data) : TChartRecord(id, std::move(data))
{
    // The reserved bytes, byte 17 and bits 1-7 of byte 16 are cleared, as
    // far as the body holds them.
    for (size_t i = 0; i < 16 && i < Data.size(); ++i)
        Data[i] = 0;
    // Bit 0 is the only one kept, so 0x05 becomes 0x01.
    if (Has(16, 1))
        Data[16] &= 0x01;
    if (Has(17, 1))
        Data[17] = 0;
}

uint16_t TChartTextRecord::LinkedObject() const
{
    // Looks at direct children only; 0 stands for a text without an OBJECTLINK.
    const auto* link = dynamic_cast<const TChartObjectLinkRecord*>(FindChild(chartid::ObjectLink));
    return link ? link->LinkedObject() : 0;
}

uint16_t TChartALRunsRecord::RunCount() const
{
    // The stored count is limited to the 4-byte runs present: a 14-byte body holds (14 - 2) / 4 =
    // 3, so a count of 5 gives 3. Callers can then index runs below RunCount without leaving the
    // body.
    const size_t fits = Data.size() >= 2 ? (Data.size() - 2) / 4 : 0;
    const size_t count = U16(0);
    return static_cast<uint16_t>(count < fits ? count : fits);
}

int32_t TChartSerAuxErrBarRecord::Direction() const
{
    // Bar types 1 and 3 are plus bars (2) and types 2 and 4 minus bars (3), in the numbering of
    // TChartErrorBar. The value for both (1) never comes from here, as one record describes one
    // side; an unknown type gives 0.
    switch (BarType()) {
    case 1:
    case 3: return 2;
    case 2:
    case 4: return 3;
    default: return 0;
    }
}

std::u16string TChartDataLabExtContentsRecord::Separator() const
{
    // The count is at offset 14 and the option byte at 16. A body may end before them, since
    // ChartRecordSizeNeeded asks for 13 bytes only, and then there is no separator.
    if (Data.size() <= 16)
        return {};
    return ReadStringChars(Data, 16, U16(14));
}

std::string TChartShapePropsStreamRecord::Xml() const
{
    if (Data.size() <= 24)
        return {};
    // Only the low 16 bits of the length count, which matches the 16-bit read in
    // ChartRecordSizeNeeded: 0x00010010 gives 16 bytes. A length past the end is cut, so a
    // 124-byte body with length 200 yields 100 bytes. They are returned as stored, without
    // decoding.
    size_t count = U32(20) & 0xFFFF;
    if (count > Data.size() - 24)
        count = Data.size() - 24;
    return std::string(reinterpret_cast<const char*>(Data.data() + 24), count);
}

} // namespace zv
