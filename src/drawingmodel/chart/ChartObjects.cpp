/*
 * Reads axes, titles, legend and series out of a chart's record tree into plain info structs, and
 * edits the legend and the series in that same tree. The readers walk the child records in file
 * order, pick them by class or id and resolve linked texts through ChartLinkText. Series are
 * numbered by their place in the cache's SeriesRecords, and the numbers GetChartSeries hands out
 * are the ones the editing functions take. The cache holds raw pointers into the tree, so an edit
 * that adds or removes a series or link must update the cache along with the record lists. Series
 * numbers stored inside other records are file-order places and have to be shifted when a series
 * goes.
 */
#include "drawingmodel/chart/ChartObjects.h"

#include <algorithm>
#include <map>
#include <set>

#include "drawingmodel/chart/ChartSummary.h"
#include "drawingmodel/chart/ChartTree.h"

namespace zv {

namespace {

// TEXT's label flags: the text was deleted.
constexpr uint16_t TextDeleted = 0x0040;

// OBJECTLINK's linked objects that are titles.
constexpr uint16_t LinkChartTitle = 1;
constexpr uint16_t LinkValueAxisTitle = 2;
constexpr uint16_t LinkCategoryAxisTitle = 3;
constexpr uint16_t LinkSeriesAxisTitle = 7;
// Not a title: a TEXT with this link labels data, and its OBJECTLINK also carries a series number
// that DeleteChartSeries has to keep right.
constexpr uint16_t LinkSeriesOrPoint = 4;

// VALUERANGE flags: automatic minimum, maximum and major unit; reversed.
constexpr uint16_t AutoMinimum = 0x0001;
constexpr uint16_t AutoMaximum = 0x0002;
constexpr uint16_t AutoMajor = 0x0004;
constexpr uint16_t AutoMinor = 0x0008;
constexpr uint16_t AutoCross = 0x0010;
constexpr uint16_t ValueReversed = 0x0040;
// CATSERRANGE flags: between categories, crossing at the last, reversed.
constexpr uint16_t CategoryBetween = 0x0001;
constexpr uint16_t CategoryCrossAtMaximum = 0x0002;
constexpr uint16_t CategoryReversed = 0x0004;
// AXISLINEFORMAT's line ids.
enum : uint16_t { AxisLineId = 0, MajorGridId = 1, MinorGridId = 2, WallBorderId = 3, NoLineId = 0xFFFF };
// AXCEXT flags: a date axis, unless its kind follows the data.
constexpr uint16_t DateAxis = 0x0010;
constexpr uint16_t AutoDate = 0x0080;


// Code 2 and every code above 3 share the default, so an unknown value reads as an outside tick
// mark and is not an error.
std::u16string TickMarkName(uint8_t code)
{
    switch (code) {
    case 0: return u"none";
    case 1: return u"in";
    case 3: return u"cross";
    default: return u"out";
    }
}

// Code 3 and anything unknown give "nextTo".
std::u16string TickLabelName(uint8_t code)
{
    switch (code) {
    case 0: return u"none";
    case 1: return u"low";
    case 2: return u"high";
    default: return u"nextTo";
    }
}

// Looks at direct children and returns the first in file order that is a T, or nil. The pointer
// belongs to the tree and lasts as long as the record does.
template <class T>
const T* ChildOf(const TChartRecord& record)
{
    for (const auto& c : record.Children)
        if (const auto* t = dynamic_cast<const T*>(c.get()))
            return t;
    return nullptr;
}

// The kind of axis the AXIS record and its block make.
std::u16string AxisKind(const TChartAxisRecord& axis)
{
    // Both records are looked up before the type is judged because type 0 alone does not settle
    // the kind: it can turn out as valAx, dateAx or catAx.
    const auto* values = ChildOf<TChartValueRangeRecord>(axis);
    const auto* dates = ChildOf<TChartAxcExtRecord>(axis);
    switch (axis.AxisType()) {
    case 0:
        // Date settings make a category axis; without them a value range
        // makes a value axis (a scatter chart's x axis).
        if (!dates && values)
            return u"valAx";
        // Both bits are tested together: flags 0x0010 give dateAx, while 0x0090 has the automatic
        // bit as well and gives catAx, as does a block without date settings.
        return dates && (dates->Flags() & (DateAxis | AutoDate)) == DateAxis ? u"dateAx" : u"catAx";
    case 2: return u"serAx";
    default: return u"valAx";
    }
}

// A number is taken over when its automatic bit is clear; otherwise the field keeps its initial
// state. With flags 0x0005 the minimum and major unit are automatic, so the maximum, minor unit
// and crossing are set and Reversed becomes false.
void ReadValueRange(const TChartValueRangeRecord& values, TChartAxisInfo& info)
{
    const uint16_t flags = values.Flags();
    if (!(flags & AutoMinimum))
        info.Minimum = values.Minimum();
    if (!(flags & AutoMaximum))
        info.Maximum = values.Maximum();
    if (!(flags & AutoMajor))
        info.MajorUnit = values.MajorUnit();
    if (!(flags & AutoMinor))
        info.MinorUnit = values.MinorUnit();
    if (!(flags & AutoCross))
        info.CrossAt = values.CrossAt();
    // Reversed is assigned outright here and in ReadCategoryRange, so if a block holds both range
    // records the later one decides.
    info.Reversed = flags & ValueReversed;
}

// The three switches come from one flags word, for instance 0x0005 means between categories and
// reversed, but not crossing at the maximum.
void ReadCategoryRange(const TChartCatSerRangeRecord& categories, TChartAxisInfo& info)
{
    info.Crossing = categories.Crossing();
    info.BetweenCategories = categories.Flags() & CategoryBetween;
    info.CrossesAtMaximum = categories.Flags() & CategoryCrossAtMaximum;
    info.Reversed = categories.Flags() & CategoryReversed;
}

// The line an AXISLINEFORMAT's id names; nil for an id of no line.
std::optional<TChartLineOptions>* AxisLineSlot(TChartAxisInfo& info, uint16_t lineId)
{
    // The result points into info, so the caller can fill the line in place. NoLineId takes the
    // default branch, which is how ReadAxisBlock drops a line that belongs to nothing.
    switch (lineId) {
    case AxisLineId: return &info.AxisLine;
    case MajorGridId: return &info.MajorGridLine;
    case MinorGridId: return &info.MinorGridLine;
    case WallBorderId: return &info.WallBorder;
    default: return nullptr;
    }
}

// Colours pass through ChartRgb, since the record stores them with red in the low byte.
void ReadTick(const TChartTickRecord& tick, TChartAxisInfo& info)
{
    info.MajorTickMark = TickMarkName(tick.MajorType());
    info.MinorTickMark = TickMarkName(tick.MinorType());
    info.TickLabelPosition = TickLabelName(tick.LabelPosition());
    info.LabelColor = ChartRgb(tick.LabelColor());
    info.LabelRotation = tick.Rotation();
}

// The values are matched by position, so their order must stay that of TDates.
TChartAxisInfo::TDates ReadDates(const TChartAxcExtRecord& d)
{
    return {d.Minimum(), d.Maximum(), d.MajorValue(), d.MajorUnit(), d.MinorValue(), d.MinorUnit(), d.BaseUnit(),
            d.Flags()};
}

// The lines, fill, ticks, labels and dates of the axis block; a LINEFORMAT
// belongs to the AXISLINEFORMAT right before it.
void ReadAxisBlock(const TChartAxisRecord& axis, TChartAxisInfo& info)
{
    // Remembers which line the next LINEFORMAT describes. It starts as NoLineId, so a LINEFORMAT
    // ahead of any AXISLINEFORMAT is ignored.
    uint16_t lineId = NoLineId;
    for (const auto& c : axis.Children) {
        const TChartRecord* r = c.get();
        if (const auto* which = dynamic_cast<const TChartAxisLineFormatRecord*>(r)) {
            lineId = which->LineId();
            // The grid line counts as present as soon as its AXISLINEFORMAT is seen, even if no
            // LINEFORMAT follows. The old value is kept in the expression so that a later id does
            // not clear it.
            info.MajorGridlines = info.MajorGridlines || lineId == MajorGridId;
            info.MinorGridlines = info.MinorGridlines || lineId == MinorGridId;
            // Skips the reset at the end of the loop; without this the id would be lost before the
            // LINEFORMAT that follows is read.
            continue;
        }
        // The slot is looked up by the remembered id. For the records AXISLINEFORMAT 1,
        // LINEFORMAT, LINEFORMAT, the first line format sets MajorGridLine and the second finds no
        // slot.
        if (const auto* line = dynamic_cast<const TChartLineFormatRecord*>(r)) {
            if (std::optional<TChartLineOptions>* slot = AxisLineSlot(info, lineId))
                *slot = ChartLineOptions(*line);
        } else if (const auto* values = dynamic_cast<const TChartValueRangeRecord*>(r)) {
            ReadValueRange(*values, info);
        } else if (const auto* categories = dynamic_cast<const TChartCatSerRangeRecord*>(r)) {
            ReadCategoryRange(*categories, info);
        } else if (const auto* area = dynamic_cast<const TChartAreaFormatRecord*>(r)) {
            // Taken wherever it stands in the block, without asking for the wall's line id before
            // it.
            info.WallFill = ChartFillOptions(*area);
        } else if (const auto* tick = dynamic_cast<const TChartTickRecord*>(r)) {
            ReadTick(*tick, info);
        } else if (const auto* font = dynamic_cast<const TChartFontXRecord*>(r)) {
            info.LabelFontIndex = font->FontIndex();
        } else if (const auto* format = dynamic_cast<const TChartIFmtRecord*>(r)) {
            info.NumberFormat = format->FormatIndex();
        } else if (const auto* dates = dynamic_cast<const TChartAxcExtRecord*>(r)) {
            info.Dates = ReadDates(*dates);
        }
        // Any record other than an AXISLINEFORMAT ends the pairing, whether or not it was a line
        // format.
        lineId = NoLineId;
    }
}

// One axis from the AXIS record's block, in the group of its AXISPARENT.
TChartAxisInfo ReadAxis(const TChartAxisRecord& axis, const TChartAxisParentRecord& parent)
{
    TChartAxisInfo info;
    // Group 1 in the record becomes 2 and every other value becomes 1, so callers see groups
    // counted from 1.
    info.Group = parent.AxisGroup() == 1 ? 2 : 1;
    info.GroupX = parent.X();
    info.GroupY = parent.Y();
    info.GroupWidth = parent.Width();
    info.GroupHeight = parent.Height();
    info.Kind = AxisKind(axis);
    ReadAxisBlock(axis, info);
    return info;
}

// Maps an AXIS type to the OBJECTLINK value of its title: 0 gives 3, 2 gives 7 and the rest give
// 2. The two numberings differ, so compare a linked object with this result and not with the axis
// type itself.
uint16_t TitleLinkOf(uint16_t axisType)
{
    if (axisType == 2)
        return LinkSeriesAxisTitle;
    return axisType == 0 ? LinkCategoryAxisTitle : LinkValueAxisTitle;
}

// The text comes from the first AI record directly under the TEXT.
std::u16string TitleText(const TChartTextRecord& text, const IFormulaGlobals* globals)
{
    return ChartLinkText(ChildOf<TChartAIRecord>(text), globals);
}

// The record's position in its parent's list, and that list.
struct TPlace {
    // Points at the list itself so that a caller can erase from it. Inserting or erasing at or
    // before Index makes the place stale.
    std::vector<TChartRecordPtr>* List = nullptr;
    size_t Index = 0;
};

// Every LEGEND under a CHARTFORMAT of an axis group.
std::vector<TPlace> LegendPlaces(TChartRecord& chart)
{
    // Found in file order, so places in the same list have rising indexes; DeleteChartLegend
    // counts on that when it works backwards. Records are matched by id on exactly these levels
    // and not searched for deeper.
    std::vector<TPlace> places;
    for (auto& parent : chart.Children) {
        if (parent->Id != chartid::AxisParent)
            continue;
        for (auto& format : parent->Children) {
            if (format->Id != chartid::ChartFormat)
                continue;
            for (size_t i = 0; i < format->Children.size(); ++i)
                if (format->Children[i]->Id == chartid::Legend)
                    places.push_back({&format->Children, i});
        }
    }
    return places;
}

// The future-record block kinds opened and not closed inside the subtree.
std::vector<uint16_t> OpenBlockKinds(const TChartRecord& record)
{
    // Walks the subtree with its own stack, parent before children. Each start adds its kind, each
    // end takes away the latest open start of the same kind, and an end without a start inside the
    // subtree is ignored.
    std::vector<uint16_t> open;
    std::vector<const TChartRecord*> pending{&record};
    while (!pending.empty()) {
        const TChartRecord* r = pending.back();
        pending.pop_back();
        if (const auto* start = dynamic_cast<const TStartBlockRecord*>(r)) {
            open.push_back(start->ObjectKind());
        } else if (const auto* end = dynamic_cast<const TEndBlockRecord*>(r)) {
            // The search runs from the back to close the innermost block. A reverse iterator's
            // base is one element further on, hence the std::next before base() to erase the
            // element found. With 5, 7, 5 open, an end of 5 leaves 5, 7.
            if (auto it = std::find(open.rbegin(), open.rend(), end->ObjectKind()); it != open.rend())
                open.erase(std::next(it).base());
        }
        // Children in file order: pushed from the last.
        for (size_t i = r->Children.size(); i-- > 0;)
            pending.push_back(r->Children[i].get());
    }
    return open;
}

} // namespace

// Lists the axes group by group in file order. An axis takes its title from its own group's TEXT
// records first and from the chart's afterwards; an axis with neither keeps an empty title.
std::vector<TChartAxisInfo> GetChartAxes(const TChartDef& chart, const IFormulaGlobals* globals)
{
    std::vector<TChartAxisInfo> axes;
    const TChartRecord* top = chart.ChartRecord();
    if (!top)
        return axes;
    // The chart's own titles by the axis kind they link to, in file order,
    // and the first of each kind that reads as text once asked for: every
    // group looks there after its own texts.
    std::map<uint16_t, std::vector<const TChartTextRecord*>> chartTitles;
    for (const auto& c : top->Children)
        if (const auto* text = dynamic_cast<const TChartTextRecord*>(c.get()); text && !(text->LabelFlags() & TextDeleted))
            chartTitles[text->LinkedObject()].push_back(text);
    std::map<uint16_t, std::u16string> chartTitleTexts;
    // Reads the texts of a kind on the first request and keeps the result, even an empty one,
    // because try_emplace reports added only once. Texts that read as empty are passed over for
    // the next one. The returned reference stays good since later insertions into a std::map do
    // not move its elements.
    const auto chartTitle = [&](uint16_t link) -> const std::u16string& {
        const auto [known, added] = chartTitleTexts.try_emplace(link);
        if (const auto texts = chartTitles.find(link); added && texts != chartTitles.end())
            for (const TChartTextRecord* text : texts->second)
                if (known->second.empty())
                    known->second = TitleText(*text, globals);
        return known->second;
    };
    for (const auto& parent : top->Children) {
        const auto* axisParent = dynamic_cast<const TChartAxisParentRecord*>(parent.get());
        if (!axisParent)
            continue;
        // Marks where this group's axes begin in the common list. The types vector restarts with
        // each group, so axis i has its type at i - first; both lists must grow together.
        const size_t first = axes.size();
        std::vector<uint16_t> types;
        for (const auto& c : axisParent->Children) {
            if (const auto* axis = dynamic_cast<const TChartAxisRecord*>(c.get())) {
                axes.push_back(ReadAxis(*axis, *axisParent));
                types.push_back(axis->AxisType());
            }
        }
        // Titles: TEXT blocks of the group (and, in some writers, of the
        // chart) linked to an axis kind.
        for (const auto& c : axisParent->Children) {
            const auto* text = dynamic_cast<const TChartTextRecord*>(c.get());
            if (!text || (text->LabelFlags() & TextDeleted))
                continue;
            // Axes must all be collected before this pass, as a TEXT may stand ahead of its AXIS.
            // An axis whose title is still empty can be filled by a later TEXT, so the first text
            // that is not empty wins.
            for (size_t i = first; i < axes.size(); ++i)
                if (axes[i].Title.empty() && text->LinkedObject() == TitleLinkOf(types[i - first]))
                    axes[i].Title = TitleText(*text, globals);
        }
        // Runs after the group's own texts so that they take precedence over the chart's.
        for (size_t i = first; i < axes.size(); ++i)
            if (axes[i].Title.empty())
                axes[i].Title = chartTitle(TitleLinkOf(types[i - first]));
    }
    return axes;
}

// Nullopt means there is no title that is not deleted. The first such TEXT decides, even when its
// text reads as empty, unlike the axis titles, where the search goes on.
std::optional<std::u16string> GetChartTitle(const TChartDef& chart, const IFormulaGlobals* globals)
{
    const TChartRecord* top = chart.ChartRecord();
    if (!top)
        return std::nullopt;
    for (const auto& c : top->Children)
        if (const auto* text = dynamic_cast<const TChartTextRecord*>(c.get());
            text && text->LinkedObject() == LinkChartTitle && !(text->LabelFlags() & TextDeleted))
            return TitleText(*text, globals);
    return std::nullopt;
}

// Gives the first legend in file order, or nil. The record stays owned by the chart and the
// pointer dies with it, for example in DeleteChartLegend.
const TChartLegendRecord* FindChartLegend(const TChartDef& chart)
{
    // The const is cast away because LegendPlaces hands out mutable lists; nothing is changed
    // through them here.
    auto* top = const_cast<TChartRecord*>(chart.ChartRecord());
    const std::vector<TPlace> places = top ? LegendPlaces(*top) : std::vector<TPlace>{};
    if (places.empty())
        return nullptr;
    // The cast is unchecked. LegendPlaces matches by id, so this relies on a record with the
    // Legend id having been created as a TChartLegendRecord.
    return static_cast<const TChartLegendRecord*>((*places[0].List)[places[0].Index].get());
}

std::optional<TChartLegendInfo> GetChartLegend(const TChartDef& chart)
{
    const TChartLegendRecord* found = FindChartLegend(chart);
    if (!found)
        return std::nullopt;
    const TChartLegendRecord& legend = *found;
    TChartLegendInfo info;
    info.X = legend.X();
    info.Y = legend.Y();
    info.Width = legend.Width();
    info.Height = legend.Height();
    // The docked position stands in the byte whatever the legend's FRAME
    // says of its size: a frame that is not sized automatically is common
    // on docked legends (Excel and LibreOffice show them docked).
    const uint8_t position = legend.Position();
    static constexpr std::u16string_view Names[] = {u"b", u"tr", u"t", u"r", u"l"};
    // The names are indexed by the position byte: 3 gives "r", and 5 or more, such as 7, gives
    // "manual".
    info.Position = position < 5 ? std::u16string(Names[position]) : u"manual";
    // Overlay is the Open XML flag the CRTMLFRT token carries; a legend
    // that is not docked is placed by hand, not laid over the plot area
    // (LibreOffice reads it so too).
    // A CRTMLFRT overlay token (chain kind 15, token 47) holds the flag.
    for (const auto& c : legend.Children) {
        // Overlay changes only when the tests on the token all hold, and then only a byte of 1
        // means true. Other CRTMLFRT records leave it as it was.
        if (const auto* ml = dynamic_cast<const TChartCrtMlFrtRecord*>(c.get()))
            if (ml->U32(12) >= 10 && ml->GetWord18() == 15 && ml->U16(20) == 2 && ml->U16(22) == 47)
                info.Overlay = ml->U8(24) == 1;
        if (const auto* layout = dynamic_cast<const TChartCrtLayout12Record*>(c.get()))
            info.AutoLayoutType = layout->GetAutoLayoutType();
    }
    // Without a POS record the two fields keep their initial values.
    if (const auto* pos = ChildOf<TChartPosRecord>(legend)) {
        info.PosX2 = pos->X2();
        info.PosY2 = pos->Y2();
    }
    return info;
}

// Removes every legend, not just the one FindChartLegend reports, and returns false when there was
// none.
bool DeleteChartLegend(TChartDef& chart)
{
    TChartRecord* top = chart.MutableChartRecord();
    if (!top)
        return false;
    std::vector<TPlace> places = LegendPlaces(*top);
    // From the last, so the earlier places stay valid.
    for (auto p = places.rbegin(); p != places.rend(); ++p) {
        std::vector<TChartRecordPtr>& list = *p->List;
        // Collected before the erase, because the block starts are read from the subtree that is
        // about to go. An end left behind without its start would unbalance the blocks of the
        // list.
        std::vector<uint16_t> open = OpenBlockKinds(*list[p->Index]);
        // Must come before the erase: the cache keeps raw pointers to records, and the subtree has
        // to be still alive while its pointers are dropped.
        chart.MutableCache().Forget(*list[p->Index]);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(p->Index));
        // The block ends after it that close what it opened.
        for (size_t i = p->Index; i < list.size() && !open.empty();) {
            const auto* end = dynamic_cast<const TEndBlockRecord*>(list[i].get());
            auto it = end ? std::find(open.begin(), open.end(), end->ObjectKind()) : open.end();
            if (it == open.end()) {
                ++i;
                continue;
            }
            // One end is used up per open start, so a further end of the same kind stays for its
            // own start. The index does not advance, since the next record has moved into this
            // slot.
            open.erase(it);
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    return !places.empty();
}

namespace {

// The series and the error bars and trend lines under it, at any depth.
void CollectSeriesTree(const TChartSeriesRecord& series, std::set<const TChartRecord*>& out)
{
    // Follows ChildSeries with an explicit stack. A series is expanded only when it is newly
    // inserted, so one that is reached twice, or a loop of links, does not keep the walk going.
    std::vector<const TChartSeriesRecord*> pending{&series};
    while (!pending.empty()) {
        const TChartSeriesRecord* s = pending.back();
        pending.pop_back();
        if (out.insert(s).second)
            pending.insert(pending.end(), s->ChildSeries.begin(), s->ChildSeries.end());
    }
}

// Places (0-based, among every SERIES of the block in file order) that went,
// ascending, and what a place that stays becomes.
struct TRemovedPlaces {
    // Has to stay sorted, since Below and Holds search it by halving. DeleteChartSeries gets that
    // for free by adding places in file order.
    std::vector<int32_t> Places;
    // How many removed places lie below the given one, counting the place itself if withPlace is
    // set. With 1 and 4 removed, Below(4, false) is 1, Below(4, true) is 2 and Below(0, true) is
    // 0.
    int32_t Below(int32_t place, bool withPlace) const
    {
        return static_cast<int32_t>(withPlace ? std::upper_bound(Places.begin(), Places.end(), place) - Places.begin()
                                              : std::lower_bound(Places.begin(), Places.end(), place) - Places.begin());
    }
    bool Holds(int32_t place) const { return std::binary_search(Places.begin(), Places.end(), place); }
};

// Stores the low 16 bits, low byte first. There is no bounds check, so callers test with Has that
// both bytes exist.
void PutWord(TChartRecord& record, size_t at, int32_t value)
{
    record.Data[at] = static_cast<uint8_t>(value);
    record.Data[at + 1] = static_cast<uint8_t>(value >> 8);
}

// A series that stays: its formats' series numbers and its parent's number
// follow the places that went.
void RenumberSeries(TChartRecord& series, const TRemovedPlaces& removed)
{
    for (auto& c : series.Children) {
        if (const auto* format = dynamic_cast<const TChartDataFormatRecord*>(c.get()); format && c->Has(2, 2)) {
            const int32_t number = format->SeriesIndex();
            // With places 1 and 4 gone, number 5 becomes 3. Because the place itself counts,
            // number 0 would fall to -1 when place 0 is gone; the lower limit of 0 prevents it
            // from wrapping to 65535 in the stored word.
            PutWord(*c, 2, std::max(0, number - removed.Below(number, true)));
        } else if (const auto* parent = dynamic_cast<const TChartSerParentRecord*>(c.get()); parent && c->Has(0, 2)) {
            // Parent numbers count from 1, so number 3 means place 2. With place 1 gone it becomes
            // 2. A value of 0 names no place and is left alone.
            const int32_t number = parent->ParentNumber();
            if (number > 0)
                PutWord(*c, 0, number - removed.Below(number - 1, false));
        }
    }
}

// The object link of a TEXT that labels a series or one of its points.
TChartObjectLinkRecord* SeriesLabelLink(TChartRecord& record)
{
    // Nil for anything but a TEXT linked to a series or point, so titles are never taken for
    // labels. Only the first object link is looked at, and it must be long enough to hold the
    // series number that will be read and rewritten.
    if (!dynamic_cast<const TChartTextRecord*>(&record))
        return nullptr;
    for (auto& c : record.Children)
        if (auto* link = dynamic_cast<TChartObjectLinkRecord*>(c.get()))
            return link->LinkedObject() == LinkSeriesOrPoint && link->Has(2, 2) ? link : nullptr;
    return nullptr;
}

} // namespace

// Works in two passes over the chart's records: the first finds the file-order places that go, the
// second erases and renumbers. Returns false, with no record removed, when there is no chart or n
// names no series.
bool DeleteChartSeries(TChartDef& chart, int32_t n)
{
    TChartRecord* top = chart.MutableChartRecord();
    const std::vector<TChartSeriesRecord*>& numbered = chart.Cache().SeriesRecords;
    if (!top || n < 0 || static_cast<size_t>(n) >= numbered.size())
        return false;
    // n counts the series as GetChartSeries does; its error bars and trend
    // lines go with it.
    std::set<const TChartRecord*> doomed;
    // Needed because n counts the cache's series, whereas the child series are separate SERIES
    // records in the chart's list and have to be matched there by address.
    CollectSeriesTree(*numbered[static_cast<size_t>(n)], doomed);
    std::vector<TChartRecordPtr>& list = top->Children;
    // The full list of places must be known before any number is shifted; a record early in the
    // list may refer to a series far behind it.
    TRemovedPlaces removed;
    int32_t place = 0;
    for (const auto& c : list) {
        if (c->Id != chartid::Series)
            continue;
        if (doomed.count(c.get()))
            removed.Places.push_back(place);
        ++place;
    }
    for (size_t i = 0; i < list.size();) {
        TChartRecord& r = *list[i];
        // Fetched before the test below because a label goes with its series: it stands beside the
        // SERIES in the list and would otherwise point at whatever series moves into that number.
        TChartObjectLinkRecord* label = SeriesLabelLink(r);
        if (doomed.count(&r) || (label && removed.Holds(label->SeriesIndex()))) {
            // The record is still alive here, as the cache needs it to be. After the erase r and
            // label dangle, hence the immediate continue, with i already at the next record.
            chart.MutableCache().Forget(r);
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // Only survivors get here. A label's own place cannot be among the removed ones any more,
        // so counting the places strictly below is enough: with place 1 gone, label number 3
        // becomes 2.
        if (r.Id == chartid::Series)
            RenumberSeries(r, removed);
        else if (label)
            PutWord(*label, 2, label->SeriesIndex() - removed.Below(label->SeriesIndex(), false));
        ++i;
    }
    return true;
}

namespace {

// The built-in reading of a DATAFORMAT. What the block does not mention keeps its default, and of
// two records of the same class the later one counts.
TChartPointFormat ReadPointFormat(const TChartDataFormatRecord& format)
{
    TChartPointFormat point;
    point.PointIndex = format.PointIndex();
    for (const auto& c : format.Children) {
        if (const auto* line = dynamic_cast<const TChartLineFormatRecord*>(c.get())) {
            point.Line = ChartLineOptions(*line);
        } else if (const auto* area = dynamic_cast<const TChartAreaFormatRecord*>(c.get())) {
            point.Fill = ChartFillOptions(*area);
        } else if (const auto* marker = dynamic_cast<const TChartMarkerFormatRecord*>(c.get())) {
            point.Marker = ChartMarkerOptions(*marker);
        } else if (const auto* pie = dynamic_cast<const TChartPieFormatRecord*>(c.get())) {
            point.Explosion = pie->Explosion();
        } else if (const auto* serFmt = dynamic_cast<const TChartSerFmtRecord*>(c.get())) {
            point.Smoothed = serFmt->Smoothed();
        }
    }
    return point;
}

// An empty readPoint selects the built-in reading. Formats are read through here so that a
// caller's own reader applies to whole series, points and error bar lines alike.
TChartPointFormat ReadPoint(const TChartDataFormatRecord& format, const TChartPointReader& readPoint)
{
    return readPoint ? readPoint(format) : ReadPointFormat(format);
}

// Index and order are taken from the record itself, so a caller's reader has no say in them; the
// looks come from the reader.
void ReadSeriesFormat(const TChartDataFormatRecord& format, const TChartPointReader& readPoint, TChartSeriesInfo& info)
{
    TChartPointFormat whole = ReadPoint(format, readPoint);
    info.Index = format.SeriesIndex();
    info.Order = format.SeriesOrder();
    info.Line = whole.Line;
    info.Fill = whole.Fill;
    info.Marker = std::move(whole.Marker);
    info.Explosion = whole.Explosion;
    info.Smoothed = whole.Smoothed;
}

// The line of the whole series (its DATAFORMAT of point -1).
std::optional<TChartLineOptions> SeriesLine(const TChartRecord& series, const TChartPointReader& readPoint)
{
    // A whole-series format without a line does not end the search; a later one may still supply
    // it.
    for (const auto& c : series.Children)
        if (const auto* format = dynamic_cast<const TChartDataFormatRecord*>(c.get()); format && format->PointIndex() < 0)
            if (std::optional<TChartLineOptions> line = ReadPoint(*format, readPoint).Line)
                return line;
    return std::nullopt;
}

// The error bar a child series makes: plus and minus bars of one
// orientation make one bar of both; a custom bar's values are its values
// link.
void AddErrorBar(const TChartSeriesRecord& child, const TChartPointReader& readPoint, TChartSeriesInfo& info,
                 const IFormulaGlobals* globals)
{
    // A child without this record, such as a trend line, adds no bar.
    const auto* bar = ChildOf<TChartSerAuxErrBarRecord>(child);
    if (!bar)
        return;
    TChartErrorBar* joined = nullptr;
    // Direction 1 stands for both sides. A bar of direction 2 followed by a child of direction 3
    // with the same orientation is turned into one of direction 1. A bar that is already 1 takes
    // no further partner, so another child starts a new entry.
    for (TChartErrorBar& e : info.ErrorBars)
        if (!joined && e.Horizontal == bar->Horizontal() && e.Direction != bar->Direction() && e.Direction != 1) {
            e.Direction = 1;
            joined = &e;
        }
    if (!joined) {
        TChartErrorBar& e = info.ErrorBars.emplace_back();
        // These settings come from the first child alone; a partner that joins later contributes
        // its values and, if still missing, its line.
        e.Horizontal = bar->Horizontal();
        e.Direction = bar->Direction();
        e.ValueSource = bar->ValueSource();
        e.FixedValue = bar->FixedValue();
        e.TShaped = bar->TShaped();
        joined = &e;
    }
    (bar->Direction() == 3 ? joined->MinusValues : joined->PlusValues) =
        ChartLinkText(child.Link(TChartAIRecord::LinkValues), globals);
    // The first child's line is kept, and the second is asked only when the first had none.
    if (!joined->Line)
        joined->Line = SeriesLine(child, readPoint);
}

// The n-th series as GetChartSeries numbers them (error bars and trend
// lines under their series); nil when none.
TChartRecord* NthSeries(TChartDef& chart, int32_t n)
{
    // The lookup goes through the cache, so it holds only as long as edits keep SeriesRecords in
    // step with the tree. The record remains owned by the chart.
    const std::vector<TChartSeriesRecord*>& series = chart.Cache().SeriesRecords;
    return n >= 0 && static_cast<size_t>(n) < series.size() ? series[static_cast<size_t>(n)] : nullptr;
}

// The chart groups: the CHARTFORMAT records of every axis group.
int32_t ChartGroupCount(const TChartRecord& top)
{
    // Counts across all axis groups together, since a series stores one group number for the whole
    // chart; valid numbers run from 0 to this count less one.
    int32_t count = 0;
    for (const auto& parent : top.Children)
        if (parent->Id == chartid::AxisParent)
            count += static_cast<int32_t>(std::count_if(parent->Children.begin(), parent->Children.end(),
                                                        [](const TChartRecordPtr& c) { return c->Id == chartid::ChartFormat; }));
    return count;
}

// Low byte first; data must already reach at least at + 2 bytes.
void PutU16(TBytes& data, size_t at, uint16_t v)
{
    data[at] = static_cast<uint8_t>(v);
    data[at + 1] = static_cast<uint8_t>(v >> 8);
}

} // namespace

// The position of an entry in the result is the n that DeleteChartSeries, SetChartSeriesLink and
// SetChartSeriesGroup expect. Error bars and trend lines get no entry of their own; they appear
// under their series.
std::vector<TChartSeriesInfo> GetChartSeries(const TChartDef& chart, const IFormulaGlobals* globals,
                                             const TChartPointReader& readPoint)
{
    std::vector<TChartSeriesInfo> out;
    for (const TChartSeriesRecord* series : chart.Cache().SeriesRecords) {
        TChartSeriesInfo info;
        info.Name = ChartLinkText(series->Link(TChartAIRecord::LinkName), globals);
        info.Values = ChartLinkText(series->Link(TChartAIRecord::LinkValues), globals);
        info.Categories = ChartLinkText(series->Link(TChartAIRecord::LinkCategories), globals);
        info.Bubbles = ChartLinkText(series->Link(TChartAIRecord::LinkBubbles), globals);
        for (const auto& c : series->Children) {
            if (const auto* format = dynamic_cast<const TChartDataFormatRecord*>(c.get())) {
                // A negative point index marks the format of the whole series; it is stored as
                // 0xFFFF, as AddChartSeries writes it.
                if (format->PointIndex() < 0) {
                    ReadSeriesFormat(*format, readPoint, info);
                } else {
                    // Both lists are filled together, so entry i of one belongs to entry i of the
                    // other.
                    info.FormattedPoints.push_back(format->PointIndex());
                    info.PointFormats.push_back(ReadPoint(*format, readPoint));
                }
            } else if (const auto* entry = dynamic_cast<const TChartLegendXnRecord*>(c.get())) {
                info.LegendEntries.push_back({entry->Entry(), entry->Deleted(), entry->HasOwnText()});
            } else if (c->Id == chartid::SerToCrt) {
                info.ChartGroup = c->U16(0);
            }
        }
        for (const TChartSeriesRecord* child : series->ChildSeries)
            AddErrorBar(*child, readPoint, info, globals);
        // Counts all direct child series, trend lines included, so it can exceed the number of
        // error bars, which also shrinks when a plus and a minus bar are joined.
        info.ChildSeries = static_cast<int32_t>(series->ChildSeries.size());
        out.push_back(std::move(info));
    }
    return out;
}

// Builds a complete SERIES block, then puts it in the list and registers it in the cache. It fails
// only when the chart has no chart record.
bool AddChartSeries(TChartDef& chart, std::u16string_view name, std::u16string_view values,
                    std::u16string_view categories, uint16_t chartGroup,
                    const std::function<std::unique_ptr<TParsedTokenList>(std::u16string_view)>& parse)
{
    TChartRecord* top = chart.MutableChartRecord();
    if (!top)
        return false;
    // The next series index and order follow the series there are.
    uint16_t next = 0;
    // Takes the highest index or order of any whole-series format plus one, not the number of
    // series, so gaps cause no duplicates. Series with index 0 and order 0, and index 4 and order
    // 2, give 5.
    for (const auto& c : top->Children)
        if (c->Id == chartid::Series)
            for (const auto& f : c->Children)
                if (const auto* format = dynamic_cast<const TChartDataFormatRecord*>(f.get());
                    format && format->PointIndex() < 0)
                    next = std::max<uint16_t>(next, static_cast<uint16_t>(std::max(format->SeriesIndex(),
                                                                                   format->SeriesOrder()) + 1));
    // Categories and values of numbers, counts unknown until evaluated.
    TBytes counts(12, 0);
    PutU16(counts, 0, 1);
    PutU16(counts, 2, 1);
    PutU16(counts, 8, 1);
    auto series = std::make_unique<TChartSeriesRecord>(chartid::Series, std::move(counts));
    // The block's BEGIN and END are kept as ordinary children. END must be added last, since later
    // insertions look for it at the back and go in front of it.
    series->Children.push_back(std::make_unique<TBeginRecord>(chartid::Begin, TBytes{}));
    std::vector<TChartAIRecord*> links;
    const std::u16string_view texts[3] = {name, values, categories};
    // The link id also indexes texts, so the order name, values, categories has to match the ids.
    for (uint8_t id = TChartAIRecord::LinkName; id <= TChartAIRecord::LinkCategories; ++id) {
        auto link = std::make_unique<TChartAIRecord>(id);
        link->SetDefinition(texts[id], true, 0, parse);
        // The address is noted before ownership moves into the block; the cache needs it further
        // down.
        links.push_back(link.get());
        series->Children.push_back(std::move(link));
    }
    TBytes format(8, 0);
    // Point 0xFFFF makes this the format of the whole series, which ReadSeriesFormat later reads
    // its index and order from.
    PutU16(format, 0, 0xFFFF);
    PutU16(format, 2, next);
    PutU16(format, 4, next);
    series->Children.push_back(std::make_unique<TChartDataFormatRecord>(chartid::DataFormat, std::move(format)));
    series->Children.back()->Children.push_back(std::make_unique<TBeginRecord>(chartid::Begin, TBytes{}));
    series->Children.back()->Children.push_back(std::make_unique<TEndRecord>(chartid::End, TBytes{}));
    // The number is stored as given, so the caller has to pass an existing chart group.
    TBytes group(2, 0);
    PutU16(group, 0, chartGroup);
    series->Children.push_back(std::make_unique<TChartRecord>(chartid::SerToCrt, std::move(group)));
    series->Children.push_back(std::make_unique<TEndRecord>(chartid::End, TBytes{}));
    // After the last SERIES, else after the block's BEGIN.
    std::vector<TChartRecordPtr>& list = top->Children;
    // An empty list takes the series at 0. Otherwise 1 skips the BEGIN, and any SERIES found moves
    // the place to just behind the last one.
    size_t at = list.empty() ? 0 : 1;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->Id == chartid::Series)
            at = i + 1;
    TChartCache& cache = chart.MutableCache();
    // Appending fits the file order because the record goes in behind the last SERIES. The new
    // series gets the highest n and the existing numbers stay as they are. The pointer is taken
    // before series is moved from.
    cache.SeriesRecords.push_back(series.get());
    cache.AIRecords.insert(cache.AIRecords.end(), links.begin(), links.end());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(series));
    return true;
}

// Changes the link of the given id or adds it when the series has none. Returns false for a
// missing chart, an n or link id out of range, or a series without a block.
bool SetChartSeriesLink(TChartDef& chart, int32_t n, uint8_t linkId, std::u16string_view text, bool linked,
                        uint16_t numberFormat,
                        const std::function<std::unique_ptr<TParsedTokenList>(std::u16string_view)>& parse)
{
    TChartRecord* top = chart.MutableChartRecord();
    if (!top || n < 0 || linkId > TChartAIRecord::LinkBubbles)
        return false;
    TChartRecord* series = NthSeries(chart, n);
    if (!series || series->Children.empty())
        return false;
    std::vector<TChartRecordPtr>& block = series->Children;
    for (const auto& c : block)
        if (auto* ai = dynamic_cast<TChartAIRecord*>(c.get()); ai && ai->LinkId == linkId) {
            // Changed in place, so the address the cache holds stays right and nothing needs
            // registering.
            ai->SetDefinition(text, linked, numberFormat, parse);
            return true;
        }
    auto link = std::make_unique<TChartAIRecord>(linkId);
    link->SetDefinition(text, linked, numberFormat, parse);
    // The fallback place is in front of a closing END, or the very end without one. The loop then
    // prefers the first DATAFORMAT, which keeps links ahead of formats as AddChartSeries lays them
    // out.
    size_t at = block.size() - (block.back()->Id == chartid::End ? 1 : 0);
    for (size_t i = 0; i < block.size(); ++i)
        if (block[i]->Id == chartid::DataFormat) {
            at = i;
            break;
        }
    // Registered while link still owns the record; after the move below link is empty, though the
    // record's address does not change.
    chart.MutableCache().AIRecords.push_back(link.get());
    block.insert(block.begin() + static_cast<std::ptrdiff_t>(at), std::move(link));
    return true;
}

bool SetChartSeriesGroup(TChartDef& chart, int32_t n, uint16_t chartGroup)
{
    TChartRecord* top = chart.MutableChartRecord();
    TChartRecord* series = top ? NthSeries(chart, n) : nullptr;
    // The order of the tests matters: series is nil whenever top is, so top is dereferenced only
    // when it exists. A group number equal to the count is already too high.
    if (!series || series->Children.empty() || chartGroup >= ChartGroupCount(*top))
        return false;
    TBytes group(2, 0);
    PutU16(group, 0, chartGroup);
    std::vector<TChartRecordPtr>& block = series->Children;
    for (auto& c : block)
        if (c->Id == chartid::SerToCrt) {
            // A record shorter than two bytes is padded first, because PutU16 does not check;
            // bytes beyond the first two are kept.
            c->Data.resize(std::max<size_t>(c->Data.size(), 2));
            PutU16(c->Data, 0, chartGroup);
            return true;
        }
    // The new record must stay inside the block, so it goes in front of the END when there is one.
    const size_t at = block.size() - (block.back()->Id == chartid::End ? 1 : 0);
    block.insert(block.begin() + static_cast<std::ptrdiff_t>(at),
                 std::make_unique<TChartRecord>(chartid::SerToCrt, std::move(group)));
    return true;
}

// Swaps the lowest and the third byte and drops the top one: 0x00FF8040 becomes 0x004080FF. Only
// the colour bytes survive, so any marker in the top byte is lost.
uint32_t ChartRgb(uint32_t stored)
{
    return (stored & 0xFF) << 16 | (stored & 0xFF00) | (stored >> 16 & 0xFF);
}

TChartLineOptions ChartLineOptions(const TChartLineFormatRecord& line)
{
    return TChartLineOptions{ChartRgb(line.Color()), (line.Flags() & 1) != 0, line.Width(), line.Pattern()};
}

TChartFillOptions ChartFillOptions(const TChartAreaFormatRecord& area)
{
    // Matched by position with the fields of TChartFillOptions; the two flag bits go last, bit 0
    // before bit 1.
    return TChartFillOptions{ChartRgb(area.ForeColor()), ChartRgb(area.BackColor()), area.Pattern(),
                             (area.Flags() & 1) != 0, (area.Flags() & 2) != 0};
}

TChartMarkerOptions ChartMarkerOptions(const TChartMarkerFormatRecord& marker)
{
    TChartMarkerOptions m;
    m.Type = marker.MarkerType();
    m.Size = marker.Size();
    // The colours are filled in whatever the flags say, so look at Automatic, NoBackground and
    // NoForeground before using them.
    m.ForeColor = ChartRgb(marker.ForeColor());
    m.BackColor = ChartRgb(marker.BackColor());
    m.Automatic = marker.Flags() & 0x01;
    m.NoBackground = marker.Flags() & 0x10;
    m.NoForeground = marker.Flags() & 0x20;
    return m;
}

} // namespace zv
