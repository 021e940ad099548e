#pragma once
// A BIFF8 chart substream as a tree of chart records: a record followed by
// BEGIN owns the block (BEGIN, the block's records, END). The chart's
// definition holds the tree with two caches: every AI record (the link
// formulas) and every top-level SERIES record, trend lines and error bars
// hanging under the series their SERPARENT names.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/ByteArray.h"
#include "drawingmodel/chart/ChartRecords.h"

namespace zv {

class TFunctionCache;

// One record as the loader kept it: id and body with its CONTINUE bodies.
struct TChartRawRecord {
    int32_t Id = 0;
    TByteSpan Data;
};

// The AI records (links) of a tree. A const list hands out const records:
// a link is changed in place only through the tree's MutableCache, which
// moves the count of formula holder changes.
class TChartLinkList {
public:
    size_t size() const { return links_.size(); }
    bool empty() const { return links_.empty(); }
    const TChartAIRecord* operator[](size_t index) const { return links_[index]; }
    TChartAIRecord* operator[](size_t index) { return links_[index]; }
    const TChartAIRecord* const* begin() const { return links_.data(); }
    const TChartAIRecord* const* end() const { return links_.data() + links_.size(); }
    std::vector<TChartAIRecord*>::iterator begin() { return links_.begin(); }
    std::vector<TChartAIRecord*>::iterator end() { return links_.end(); }
    void push_back(TChartAIRecord* link) { links_.push_back(link); }
    template <class TIt>
    void insert(std::vector<TChartAIRecord*>::iterator at, TIt first, TIt last)
    {
        links_.insert(at, first, last);
    }
    void Erase(const TChartRecord* record) { std::erase(links_, record); }

private:
    std::vector<TChartAIRecord*> links_;
};

class TChartCache {
public:
    TChartLinkList AIRecords;
    std::vector<TChartSeriesRecord*> SeriesRecords;
    // Series whose SERPARENT names a series of the cache (counted from 1)
    // move under it; walked from the last, so a parent's index is taken
    // while the series before it are still in place.
    void LinkSeriesParents();
    // Drops the record's subtree from the caches (and from every series'
    // child list), before the records go.
    void Forget(const TChartRecord& record);
};

class TChartDef {
public:
    // Blocks nest no deeper: no real chart comes near it, and the tree's
    // readers walk it level by level.
    static constexpr int32_t MaxDepth = 64;

    TChartDef();
    ~TChartDef();
    TChartDef(const TChartDef&) = delete;
    TChartDef& operator=(const TChartDef&) = delete;

    // What the tree read around in a damaged block structure (Repairs()).
    enum : uint32_t {
        // No BEGIN after CHART: the records after it are read as its block.
        ChartBlockOpened = 1,
        // A BEGIN after a record that owns no block: the block is skipped.
        OrphanBlockSkipped = 2,
        // A block deeper than MaxDepth: skipped.
        DeepBlockSkipped = 4,
        // An END that would close the chart's block before its last END, or
        // before it opened: dropped.
        StrayEndDropped = 8,
        // Blocks that lost their END: closed, each with an END of its own,
        // where the chart's records end, or before a record they cannot
        // hold (a SERIES, AXISPARENT, SHTPROPS or AXESUSED, which only the
        // chart's own block holds; a record of the block owner's kind).
        OpenBlocksClosed = 16,
        // A block holding records after a record whose block was already
        // read: the record that owned it is lost, and the block joins the
        // earlier one.
        SecondBlockJoined = 32,
    };

    // Builds the tree from the records, starting at the first CHART record
    // and stopping after the last END before the substream's EOF (the END
    // that closes the CHART record's block). A damaged block structure is
    // read around (Repairs() says how), so that a chart keeps what it
    // holds. A CONTINUE joins the record before it, a SERIESTEXT the AI
    // before it (as its literal). No CHART record: an empty definition.
    void LoadChartRecords(std::span<const TChartRawRecord> records, const TChartReadContext& context);
    // The repairs of the load, or'ed; 0 for a sound structure.
    uint32_t Repairs() const { return repairs_; }

    // A copy that shares nothing: every record with its bytes, the AI
    // records with copies of their token lists, the caches rebuilt (series
    // parents linked again).
    std::unique_ptr<TChartDef> Clone() const;

    // The CHART record; nil when there is none.
    const TChartRecord* ChartRecord() const { return chart_; }
    // For the edits of the chart object interface, which keep the caches
    // with Forget.
    TChartRecord* MutableChartRecord() { return chart_; }
    TChartCache& MutableCache()
    {
        NoteFormulaHolderChange();
        return cache_;
    }
    const std::vector<TChartRecordPtr>& Records() const { return records_; }
    const TChartCache& Cache() const { return cache_; }

private:
    std::vector<TChartRecordPtr> records_;
    TChartRecord* chart_ = nullptr;
    TChartCache cache_;
    uint32_t repairs_ = 0;
};

} // namespace zv
