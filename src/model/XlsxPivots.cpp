#include "model/XlsxPivots.h"

#include <algorithm>

#include "core/StringComparer.h"

namespace zv {

const TCacheSource* TXlsxPivotCache::Source() const
{
    for (const TXlsxPivotRecord& r : Records)
        if (r.Source)
            return r.Source.get();
    return nullptr;
}

bool TXlsxPivotCache::RenameSourceSheet(std::u16string_view oldName, std::u16string_view newName)
{
    bool renamed = false;
    const auto rename = [&](TWorksheetSource& source) {
        if (!source.Sheet.empty() && GetOrdinalIgnoreCaseComparer().Equals(source.Sheet, oldName)) {
            source.Sheet = newName;
            renamed = true;
        }
    };
    for (TXlsxPivotRecord& r : Records) {
        if (!r.Source)
            continue;
        if (r.Source->Worksheet)
            rename(*r.Source->Worksheet);
        if (r.Source->Consolidation)
            for (TRangeSet& set : r.Source->Consolidation->RangeSets)
                rename(set.Source);
    }
    return renamed;
}

const TPivotLocation* TXlsxPivotTable::Location() const
{
    for (const TXlsxPivotRecord& r : Records)
        if (r.Location)
            return r.Location.get();
    return nullptr;
}

std::u16string TXlsxPivotTable::Attribute(std::u16string_view localName) const
{
    for (const TXlsxAttribute& a : Attributes)
        if (a.NamespaceURI.empty() && a.LocalName == localName)
            return a.Value;
    return {};
}

namespace {

template <class T>
std::unique_ptr<T> CopyOwned(const std::unique_ptr<T>& p)
{
    return p ? std::make_unique<T>(*p) : nullptr;
}

void CopyPivot(const TXlsxPivot& from, TXlsxPivot& to)
{
    to.Attributes = from.Attributes;
    for (const TXlsxPivotRecord& r : from.Records)
        to.Records.push_back(ClonePivotRecord(r));
}

} // namespace

TXlsxPivotRecord ClonePivotRecord(const TXlsxPivotRecord& record)
{
    TXlsxPivotRecord copy;
    copy.Xml = record.Xml;
    if (record.Source) {
        copy.Source = std::make_unique<TCacheSource>();
        copy.Source->Type = record.Source->Type;
        copy.Source->ConnectionId = record.Source->ConnectionId;
        copy.Source->KeptXml = record.Source->KeptXml;
        copy.Source->Worksheet = CopyOwned(record.Source->Worksheet);
        copy.Source->Consolidation = CopyOwned(record.Source->Consolidation);
    }
    copy.Location = CopyOwned(record.Location);
    return copy;
}

std::unique_ptr<TXlsxPivotCache> ClonePivotCache(const TXlsxPivotCache& cache)
{
    auto copy = std::make_unique<TXlsxPivotCache>();
    CopyPivot(cache, *copy);
    copy->CacheId = cache.CacheId;
    copy->Used = cache.Used;
    copy->Listed = cache.Listed;
    copy->Timeline = cache.Timeline;
    return copy;
}

std::unique_ptr<TXlsxPivotTable> ClonePivotTable(const TXlsxPivotTable& table)
{
    auto copy = std::make_unique<TXlsxPivotTable>();
    CopyPivot(table, *copy);
    copy->Cache = table.Cache;
    return copy;
}

int64_t TXlsxPivotCacheList::NextCacheId() const
{
    int64_t next = 0;
    for (const auto& cache : items_)
        next = std::max(next, cache->CacheId + 1);
    return next;
}

void TXlsxPivotCacheList::Add(std::unique_ptr<TXlsxPivotCache> cache)
{
    NoteFormulaHolderChange();
    byId_[cache->CacheId] = cache.get();
    items_.push_back(std::move(cache));
}

TXlsxPivotCache* TXlsxPivotCacheList::Lookup(int64_t id) const
{
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

} // namespace zv
