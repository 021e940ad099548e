#pragma once
// Pivot tables and pivot caches of Open XML workbooks. The engine neither
// computes nor shows them: it keeps where the data comes from, where a pivot
// table stands and which cache it draws on, and the rest as XML text.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/XlsCellRange.h"
#include "model/BaseRecord.h"
#include "model/FormulaHolderChanges.h"

namespace zv {

struct TWorksheetSource {
    TXlsCellRange Range;  // 0-based; unset when the file gives none
    std::u16string Name;  // a table or defined name
    std::u16string Sheet;
    // Changed in place only through the mutable cache list.
    TFormulaHolderMark HolderMark;
};

struct TRangeSet {
    int32_t Items[4] = {-1, -1, -1, -1};  // i1 .. i4
    TWorksheetSource Source;
};

struct TConsolidation {
    std::u16string PagesXml;
    std::vector<TRangeSet> RangeSets;
    bool AutoPage = false;
};

struct TCacheSource {
    std::u16string Type;
    int64_t ConnectionId = -1;
    std::unique_ptr<TWorksheetSource> Worksheet;
    std::unique_ptr<TConsolidation> Consolidation;
    std::vector<std::u16string> KeptXml;
};

struct TPivotLocation {
    TXlsCellRange Range;  // 0-based
    int32_t FirstHeaderRow = 0, FirstDataRow = 0, FirstDataCol = 0, RowPageCount = 0, ColPageCount = 0;
};

// A child of a pivot definition: kept whole as XML, or the two children
// read into fields (the cache source, the location), whose XML is empty.
struct TXlsxPivotRecord {
    std::u16string Xml;
    std::unique_ptr<TCacheSource> Source;
    std::unique_ptr<TPivotLocation> Location;
};

struct TXlsxPivot {
    std::vector<TXlsxAttribute> Attributes;
    std::vector<TXlsxPivotRecord> Records;
};

struct TXlsxPivotCache : TXlsxPivot {
    int64_t CacheId = -1;
    bool Used = false, Listed = false, Timeline = false;
    const TCacheSource* Source() const;
    // The worksheet sources naming the sheet oldName (compared without
    // case) name newName; whether any did.
    bool RenameSourceSheet(std::u16string_view oldName, std::u16string_view newName);
};

struct TXlsxPivotTable : TXlsxPivot {
    TXlsxPivotCache* Cache = nullptr;  // not owned
    int64_t GetCacheId() const { return Cache ? Cache->CacheId : -1; }
    const TPivotLocation* Location() const;
    // The value of a root attribute without namespace, empty when absent.
    std::u16string Attribute(std::u16string_view localName) const;
};

// Copies with copies of their own fields; a pivot table's copy draws on
// the same cache.
TXlsxPivotRecord ClonePivotRecord(const TXlsxPivotRecord& record);
std::unique_ptr<TXlsxPivotCache> ClonePivotCache(const TXlsxPivotCache& cache);
std::unique_ptr<TXlsxPivotTable> ClonePivotTable(const TXlsxPivotTable& table);

// Moves whenever a pivot cache of any workbook is added or handed out for
// a change in place: what is kept of the caches' source sheets stays good
// while it stands still.
inline std::atomic<uint64_t> pivotCacheChangeCount{0};
inline void NotePivotCacheChange() { pivotCacheChangeCount.fetch_add(1, std::memory_order_relaxed); }
inline uint64_t PivotCacheChanges() { return pivotCacheChangeCount.load(std::memory_order_relaxed); }

class TXlsxPivotCacheList {
public:
    // A later cache with the same id takes the id; both stay in the list.
    void Add(std::unique_ptr<TXlsxPivotCache> cache);
    // The cache to change in place (the count of formula holder changes
    // moves), or nil.
    TXlsxPivotCache* FindById(int64_t id)
    {
        NoteFormulaHolderChange();
        NotePivotCacheChange();
        return Lookup(id);
    }
    const TXlsxPivotCache* FindById(int64_t id) const { return Lookup(id); }
    // An id no cache of the list has: one past the largest.
    int64_t NextCacheId() const;
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    const TXlsxPivotCache& GetItem(int32_t index) const { return *items_.at(static_cast<size_t>(index)); }
    TXlsxPivotCache& GetItem(int32_t index)
    {
        NoteFormulaHolderChange();
        NotePivotCacheChange();
        return *items_.at(static_cast<size_t>(index));
    }
    // The worksheet sources naming the sheet oldName (compared without
    // case) name newName. Only the caches naming it are visited: renaming
    // each of many source sheets costs no walk over every cache.
    void RenameSourceSheet(std::u16string_view oldName, std::u16string_view newName);

private:
    TXlsxPivotCache* Lookup(int64_t id) const;
    // The caches (positions, ascending) by the folded sheet names of their
    // worksheet sources, read while the count of cache changes stood at At.
    struct TSourceSheets {
        std::unordered_map<std::u16string, std::vector<int32_t>> BySheet;
        uint64_t At = 0;
        size_t Count = 0;
        bool Read = false;
    };
    TSourceSheets sourceSheets_;
    TSourceSheets& SourceSheets();
    std::vector<std::unique_ptr<TXlsxPivotCache>> items_;
    TFormulaHolderMark holderMark_;
    std::unordered_map<int64_t, TXlsxPivotCache*> byId_;
};

class TXlsxPivotTableList {
public:
    TXlsxPivotTable& Add(std::unique_ptr<TXlsxPivotTable> table)
    {
        items_.push_back(std::move(table));
        return *items_.back();
    }
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    const TXlsxPivotTable& GetItem(int32_t index) const { return *items_.at(static_cast<size_t>(index)); }
    TXlsxPivotTable& GetItem(int32_t index) { return *items_.at(static_cast<size_t>(index)); }

private:
    std::vector<std::unique_ptr<TXlsxPivotTable>> items_;
};

} // namespace zv
