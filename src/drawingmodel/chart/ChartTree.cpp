#include "drawingmodel/chart/ChartTree.h"

#include <algorithm>

#include "core/ZuraVezException.h"

namespace zv {

namespace {

// "The file contains a chart that is invalid."
constexpr XlsErr InvalidChart = XlsErr::InvalidChart;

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
    // The lists of the open blocks, the top list first.
    std::vector<std::vector<TChartRecordPtr>*> open{&records_};
    for (++i; i < records.size(); ++i) {
        const int32_t id = records[i].Id;
        if (id == chartid::Continue)
            continue;  // a CONTINUE that follows no record of the chart
        TChartRecordPtr record = CreateChartRecord(id, JoinedBody(records, i), context);
        std::vector<TChartRecordPtr>& current = *open.back();
        TChartRecord* added = record.get();
        if (id == chartid::Begin) {
            // After a link's literal the link is the last record here: a
            // literal opens no block.
            if (current.empty() || !current.back()->CanOwnBlock())
                RaiseXlsAdapterError(InvalidChart);
            if (static_cast<int32_t>(open.size()) > MaxDepth)
                RaiseXlsAdapterError(InvalidChart);
            // A second block after the same record joins the first one.
            TChartRecord& parent = *current.back();
            parent.Children.push_back(std::move(record));
            open.push_back(&parent.Children);
            continue;
        }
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
            if (open.size() <= 1)
                RaiseXlsAdapterError(XlsErr::InvalidFile);
            open.pop_back();
            if (open.size() == 1) {
                cache_.LinkSeriesParents();
                return;
            }
        }
    }
    // The records ended inside the chart's block.
    RaiseXlsAdapterError(XlsErr::InvalidFile);
}

} // namespace zv
