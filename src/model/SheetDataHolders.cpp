/*
 * Duplicates a sheet's uninterpreted record holders, handing the caller's info to each record and
 * list copy. Single records go through CopyOf, while lists copy themselves with CopyFrom. Two
 * lookups follow the same holders: a count by record id and a bounds-checked access.
 */
#include "model/SheetDataHolders.h"

#include "platform/Exception.h"

namespace zv {

namespace {

template <class T>
TRecordPtr<T> CopyOf(const TRecordPtr<T>& record, TSheetInfo* info)
{
    // An absent record stays absent, so callers need no null test. The downcast relies on CopyTo
    // returning a record of the source's type.
    return record ? StaticRecordCast<T>(TBaseRecord::CopyTo(record.get(), info)) : nullptr;
}

} // namespace

std::unique_ptr<TSortAndFilter> TSortAndFilter::CopyTo(TSheetInfo* info) const
{
    auto copy = std::make_unique<TSortAndFilter>();
    copy->Sort = CopyOf(Sort, info);
    copy->SortData = CopyOf(SortData, info);
    copy->FilterMode = FilterMode;
    copy->DropDownObjIds = CopyOf(DropDownObjIds, info);
    return copy;
}

std::unique_ptr<TScenarios> TScenarios::CopyTo(TSheetInfo* info) const
{
    auto copy = std::make_unique<TScenarios>();
    copy->ScenMan = CopyOf(ScenMan, info);
    copy->Records.CopyFrom(&Records, info);
    return copy;
}

std::unique_ptr<TQueryTableList> TQueryTableList::CopyTo(TSheetInfo* info) const
{
    auto copy = std::make_unique<TQueryTableList>();
    copy->Records.CopyFrom(&Records, info);
    return copy;
}

int32_t TQueryTableList::CountQueryTables() const
{
    int32_t count = 0;
    // Null items are skipped, and each match adds 1: QSI, two other records, QSI gives 2, not 4.
    for (int32_t i = 0; i < Records.Count(); ++i)
        count += Records.GetItem(i) && Records.GetItem(i)->GetId() == QsiId;
    return count;
}

std::unique_ptr<TDConn> TDConn::CopyTo(TSheetInfo* info) const
{
    auto copy = std::make_unique<TDConn>();
    copy->DCon = CopyOf(DCon, info);
    copy->Records.CopyFrom(&Records, info);
    return copy;
}

// Overwrites all four members, so a record missing in other also clears the one held here.
void TPivotChartRecords::CopyFrom(const TPivotChartRecords& other, TSheetInfo* info)
{
    FrtInfo = CopyOf(other.FrtInfo, info);
    SxViewLink = CopyOf(other.SxViewLink, info);
    PivotChartBits = CopyOf(other.PivotChartBits, info);
    SBaseRef = CopyOf(other.SBaseRef, info);
}

TTimeline& TTimelineList::GetItem(int32_t index) const
{
    // Negative values must be refused before the cast to size_t, which would turn them into huge
    // indexes.
    if (index < 0 || index >= Count())
        throw EArgumentOutOfRangeException("Index out of bounds");
    return *items_[static_cast<size_t>(index)];
}

} // namespace zv
