#include "drawingmodel/chart/ChartTree.h"

#include <algorithm>


namespace zv {

namespace {

// The record's body with the CONTINUE bodies that follow it.
TBytes JoinedBody(std::span<const TChartRawRecord> records, size_t& index)
{
    TBytes body(records[index].Data.begin(), records[index].Data.end());
    while (index + 1 < records.size() && records[index + 1].Id == chartid::Continue) {
        ++index;
        body.insert(body.end(), records[index].Data.begin(), records[index].Data.end());
    }
    return body;
}

void Register(TChartCache& cache, TChartRecord* record)
{
    if (auto* ai = dynamic_cast<TChartAIRecord*>(record))
        cache.AIRecords.push_back(ai);
}

} // namespace

void TChartCache::LinkSeriesParents()
{
    // From the last series: one with a parent leaves the list, and a parent
    // number counts in the list as it stands then. The list before i stands
    // as read; after i it holds the series kept so far (nearest last in
    // keptAfter), so that no series moves down once per child.
    std::vector<TChartSeriesRecord*> keptAfter;
    for (size_t i = SeriesRecords.size(); i-- > 0;) {
        TChartSeriesRecord* series = SeriesRecords[i];
        const auto* parent = dynamic_cast<const TChartSerParentRecord*>(series->FindChild(chartid::SerParent));
        const int64_t number = parent ? static_cast<int64_t>(parent->ParentNumber()) - 1 : -1;
        const auto place = static_cast<int64_t>(i);
        if (number < 0 || number >= place + 1 + static_cast<int64_t>(keptAfter.size()) || number == place) {
            keptAfter.push_back(series);
            continue;
        }
        TChartSeriesRecord* target = number < place ? SeriesRecords[static_cast<size_t>(number)]
                                                    : keptAfter[keptAfter.size() - static_cast<size_t>(number - place)];
        target->ChildSeries.push_back(series);
    }
    SeriesRecords.assign(keptAfter.rbegin(), keptAfter.rend());
}

void TChartCache::Forget(const TChartRecord& record)
{
    std::vector<const TChartRecord*> pending{&record};
    while (!pending.empty()) {
        const TChartRecord* r = pending.back();
        pending.pop_back();
        AIRecords.Erase(r);
        std::erase(SeriesRecords, r);
        for (TChartSeriesRecord* series : SeriesRecords)
            std::erase(series->ChildSeries, r);
        for (const auto& c : r->Children)
            pending.push_back(c.get());
    }
}

namespace {

// The record and its block, made again in their classes (AI records keep
// their tokens instead of reading their bytes).
TChartRecordPtr CloneRecord(const TChartRecord& record, TChartCache& cache)
{
    TChartRecordPtr copy;
    if (const auto* ai = dynamic_cast<const TChartAIRecord*>(&record)) {
        auto link = std::make_unique<TChartAIRecord>(ai->LinkId);
        link->Data = ai->Data;
        link->ReferenceType = ai->ReferenceType;
        link->Flags = ai->Flags;
        link->NumberFormat = ai->NumberFormat;
        link->Tokens = ai->Tokens ? ai->Tokens->Clone() : std::make_unique<TParsedTokenList>();
        link->FormulaError = ai->FormulaError;
        cache.AIRecords.push_back(link.get());
        copy = std::move(link);
    } else {
        copy = CreateChartRecord(record.Id, record.Data, TChartReadContext{});
        if (auto* series = dynamic_cast<TChartSeriesRecord*>(copy.get()))
            cache.SeriesRecords.push_back(series);
    }
    // Blocks nest at most MaxDepth deep: the recursion is bounded.
    for (const auto& child : record.Children)
        copy->Children.push_back(CloneRecord(*child, cache));
    return copy;
}

} // namespace

std::unique_ptr<TChartDef> TChartDef::Clone() const
{
    auto copy = std::make_unique<TChartDef>();
    for (const auto& record : records_) {
        copy->records_.push_back(CloneRecord(*record, copy->cache_));
        if (record.get() == chart_)
            copy->chart_ = copy->records_.back().get();
    }
    copy->cache_.LinkSeriesParents();
    return copy;
}

TChartDef::TChartDef() = default;
TChartDef::~TChartDef() = default;

namespace {

// Records that only the chart's own block holds, never a block inside it:
// one that comes deeper tells that ENDs were lost before it.
bool OnlyInTheChartsBlock(int32_t id)
{
    return id == chartid::Series || id == chartid::ShtProps || id == chartid::AxesUsed || id == chartid::AxisParent;
}

// The blocks of the chart records of the first version: none holds a
// record of its owner's kind, and none holds what only the chart's own
// block holds. A later version's record may own a block of any records.
bool FirstVersionOwner(int32_t id)
{
    return id >= chartid::Units;
}

// The chart's substream ends at its EOF; a BOF starts another one.
bool EndsChartSubstream(int32_t id)
{
    constexpr int32_t Eof = 0x000A;
    return id == Eof || id == 0x0009 || id == 0x0209 || id == 0x0409 || id == 0x0809;
}

} // namespace

void TChartDef::LoadChartRecords(std::span<const TChartRawRecord> records, const TChartReadContext& context)
{
    size_t i = 0;
    // The font bases (FBI) come before CHART in the substream; they stay
    // with the chart, ahead of it, so that a copy takes their fonts along.
    std::vector<TChartRecordPtr> fontBases;
    for (; i < records.size() && records[i].Id != chartid::Chart; ++i)
        if (records[i].Id == chartid::FBI)
            fontBases.push_back(CreateChartRecord(chartid::FBI, JoinedBody(records, i), context));
    if (i == records.size())
        return;
    for (TChartRecordPtr& fbi : fontBases)
        records_.push_back(std::move(fbi));
    records_.push_back(CreateChartRecord(chartid::Chart, JoinedBody(records, i), context));
    chart_ = records_.back().get();
    // The chart's records run to its substream's end; the last END there
    // closes the chart's block, whatever was lost before it.
    size_t stop = i + 1;
    while (stop < records.size() && !EndsChartSubstream(records[stop].Id))
        ++stop;
    size_t lastEnd = stop;
    for (size_t k = i + 1; k < stop; ++k)
        if (records[k].Id == chartid::End)
            lastEnd = k;
    // The lists of the open blocks, the top list first, and the ids of the
    // records that own them (0 for the top list).
    std::vector<std::vector<TChartRecordPtr>*> open{&records_};
    std::vector<int32_t> owners{0};
    const auto openBlock = [&open, &owners](TChartRecord& parent, TChartRecordPtr begin) {
        parent.Children.push_back(std::move(begin));
        open.push_back(&parent.Children);
        owners.push_back(parent.Id);
    };
    // The open blocks past the first levels each get an END of their own.
    const auto closeBlocks = [&open, &owners, &context](size_t levels) {
        for (; open.size() > levels; open.pop_back(), owners.pop_back())
            open.back()->push_back(CreateChartRecord(chartid::End, TBytes(), context));
    };
    // The blocks the record cannot lie in lost their END: how many open
    // blocks stay.
    const auto levelsFor = [&open, &owners](int32_t id) {
        if (open.size() <= 2 || !std::all_of(owners.begin() + 2, owners.end(), FirstVersionOwner))
            return open.size();
        if (OnlyInTheChartsBlock(id))
            return size_t{2};
        return owners.back() == id ? open.size() - 1 : open.size();
    };
    // The level of a block that joined the block of the record before it
    // (0: none open); the records read into it are another record's.
    size_t joinedLevel = 0;
    for (++i; i < stop; ++i) {
        const int32_t id = records[i].Id;
        if (id == chartid::Continue)
            continue;  // a CONTINUE that follows no record of the chart
        if (id == chartid::End && (open.size() == 1 || (open.size() == 2 && i != lastEnd))) {
            // It would close the chart's block with the chart's records
            // still to come (a BEGIN lost, or an END too many).
            repairs_ |= StrayEndDropped;
            if (i == lastEnd)
                break;
            continue;
        }
        if (const size_t levels = id == chartid::Begin || id == chartid::End ? open.size() : levelsFor(id);
            levels < open.size()) {
            // They close here, and the record takes its place beside them.
            repairs_ |= OpenBlocksClosed;
            closeBlocks(levels);
        }
        if (open.size() == 1 && id != chartid::Begin) {
            // The chart's own BEGIN is lost: what follows is still its block.
            repairs_ |= ChartBlockOpened;
            openBlock(*chart_, CreateChartRecord(chartid::Begin, TBytes(), context));
        }
        if (joinedLevel > open.size())
            joinedLevel = 0;
        std::vector<TChartRecordPtr>& current = *open.back();
        if (id == chartid::Begin) {
            // After a link's literal the link is the last record here: a
            // literal opens no block.
            const bool orphan = current.empty() || !current.back()->CanOwnBlock();
            if (orphan || static_cast<int32_t>(open.size()) > MaxDepth) {
                // Skip the block through its END, short of the chart's own.
                repairs_ |= orphan ? OrphanBlockSkipped : DeepBlockSkipped;
                for (int32_t depth = 1; depth > 0 && i + 1 < stop && i + 1 != lastEnd;) {
                    ++i;
                    depth += records[i].Id == chartid::Begin ? 1 : records[i].Id == chartid::End ? -1 : 0;
                }
                continue;
            }
            // A second block after the same record joins the first one. No
            // writer gives a record two blocks: the record that owned this
            // one was lost, and what it holds is read as the earlier one's.
            const bool joins = !current.back()->Children.empty();
            openBlock(*current.back(), CreateChartRecord(id, JoinedBody(records, i), context));
            if (joins && joinedLevel == 0)
                joinedLevel = open.size();
            continue;
        }
        if (joinedLevel != 0 && id != chartid::End)
            repairs_ |= SecondBlockJoined;
        TChartRecordPtr record = CreateChartRecord(id, JoinedBody(records, i), context);
        TChartRecord* added = record.get();
        // A literal belongs to the link before it: the link's edits and
        // copies take it along, and every reader finds it there.
        if (auto* link = current.empty() ? nullptr : dynamic_cast<TChartAIRecord*>(current.back().get());
            link && id == chartid::SeriesText) {
            link->Children.push_back(std::move(record));
            continue;
        }
        current.push_back(std::move(record));
        Register(cache_, added);
        if (auto* series = dynamic_cast<TChartSeriesRecord*>(added))
            cache_.SeriesRecords.push_back(series);
        if (id == chartid::End) {
            open.pop_back();
            owners.pop_back();
            if (i == lastEnd)
                break;
        }
    }
    // The chart's last END (or the substream's end) closes what is open.
    if (open.size() > 1)
        repairs_ |= OpenBlocksClosed;
    if (chart_->Children.empty())
        repairs_ |= ChartBlockOpened;  // nothing after CHART: no block at all
    closeBlocks(1);
    cache_.LinkSeriesParents();
}

} // namespace zv
