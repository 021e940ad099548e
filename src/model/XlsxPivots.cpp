/*
 * Finds, copies and renames what pivot caches and pivot tables keep about the origin of their
 * data. Sources and locations hang off the records, so lookups scan the records and clones rebuild
 * them one by one. The cache list owns its caches and keeps two lookups beside them: by id, filled
 * by Add, and by upper-cased source sheet name, read when a rename needs it. The second is reused
 * only while the process-wide change count and the number of caches stand as they did when it was
 * read.
 */
#include "model/XlsxPivots.h"

#include <algorithm>
#include <iterator>

#include "core/StrUtils.h"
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
        // A source without a sheet name stays as it is, even when oldName is empty.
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
    // Records own their parts through unique_ptr, so the vector cannot be assigned whole. The
    // clones are appended, which needs a target without records.
    for (const TXlsxPivotRecord& r : from.Records)
        to.Records.push_back(ClonePivotRecord(r));
}

} // namespace

TXlsxPivotRecord ClonePivotRecord(const TXlsxPivotRecord& record)
{
    TXlsxPivotRecord copy;
    copy.Xml = record.Xml;
    if (record.Source) {
        // TCacheSource holds unique_ptrs and so has no copy constructor: a field added to the
        // struct is lost in clones until it is copied here too.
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
    // Ids 3 and 7 give 8; an empty list gives 0, and so does one whose caches all have the unset
    // id -1.
    int64_t next = 0;
    for (const auto& cache : items_)
        next = std::max(next, cache->CacheId + 1);
    return next;
}

void TXlsxPivotCacheList::Add(std::unique_ptr<TXlsxPivotCache> cache)
{
    NoteFormulaHolderChange();
    NotePivotCacheChange();
    // Id and address are read before the move below empties the pointer. The address stays good
    // when items_ grows, since the vector moves the owners, not the caches.
    byId_[cache->CacheId] = cache.get();
    items_.push_back(std::move(cache));
}

namespace {

std::u16string FoldedSheetName(std::u16string_view name)
{
    std::u16string folded(name.size(), u'\0');
    for (size_t i = 0; i < name.size(); ++i)
        folded[i] = CharToUpper(name[i]);
    return folded;
}

template <class Fn>
void ForEachWorksheetSource(const TXlsxPivotCache& cache, Fn&& fn)
{
    for (const TXlsxPivotRecord& r : cache.Records) {
        if (!r.Source)
            continue;
        if (r.Source->Worksheet)
            fn(*r.Source->Worksheet);
        if (r.Source->Consolidation)
            for (const TRangeSet& set : r.Source->Consolidation->RangeSets)
                fn(set.Source);
    }
}

} // namespace

TXlsxPivotCacheList::TSourceSheets& TXlsxPivotCacheList::SourceSheets()
{
    TSourceSheets& kept = sourceSheets_;
    if (kept.Read && kept.At == PivotCacheChanges() && kept.Count == items_.size())
        return kept;
    kept.BySheet.clear();
    for (size_t i = 0; i < items_.size(); ++i)
        ForEachWorksheetSource(*items_[i], [&](const TWorksheetSource& source) {
            if (source.Sheet.empty())
                return;
            std::vector<int32_t>& caches = kept.BySheet[FoldedSheetName(source.Sheet)];
            // Positions come in ascending order, so looking at the last one is enough to list a
            // cache once when several of its range sets name the same sheet.
            if (caches.empty() || caches.back() != static_cast<int32_t>(i))
                caches.push_back(static_cast<int32_t>(i));
        });
    kept.At = PivotCacheChanges();
    kept.Count = items_.size();
    kept.Read = true;
    return kept;
}

void TXlsxPivotCacheList::RenameSourceSheet(std::u16string_view oldName, std::u16string_view newName)
{
    TSourceSheets& kept = SourceSheets();
    const std::u16string from = FoldedSheetName(oldName), to = FoldedSheetName(newName);
    const auto found = kept.BySheet.find(from);
    if (found == kept.BySheet.end())
        return;
    // Taken out before the new name is entered: when only the case changes, both names fold to one
    // key, and the entry is made anew from this list.
    std::vector<int32_t> caches = std::move(found->second);
    kept.BySheet.erase(found);
    NoteFormulaHolderChange();
    NotePivotCacheChange();
    for (const int32_t i : caches)
        items_[static_cast<size_t>(i)]->RenameSourceSheet(oldName, newName);
    // The caches now stand under the new name; nothing else changed.
    std::vector<int32_t>& now = kept.BySheet[to];
    std::vector<int32_t> merged;
    // Both lists are ascending, as set_union requires: {0, 2} and {2, 5} give {0, 2, 5}.
    std::set_union(now.begin(), now.end(), caches.begin(), caches.end(), std::back_inserter(merged));
    now = std::move(merged);
    // Takes over the count moved above; otherwise the next rename would read all caches again.
    kept.At = PivotCacheChanges();
}

TXlsxPivotCache* TXlsxPivotCacheList::Lookup(int64_t id) const
{
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

} // namespace zv
