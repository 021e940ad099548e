#include "model/XlsxPivots.h"

namespace zv {

const TCacheSource* TXlsxPivotCache::Source() const
{
    for (const TXlsxPivotRecord& r : Records)
        if (r.Source)
            return r.Source.get();
    return nullptr;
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

void TXlsxPivotCacheList::Add(std::unique_ptr<TXlsxPivotCache> cache)
{
    byId_[cache->CacheId] = cache.get();
    items_.push_back(std::move(cache));
}

TXlsxPivotCache* TXlsxPivotCacheList::FindById(int64_t id) const
{
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

} // namespace zv
