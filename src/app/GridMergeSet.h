#pragma once
// The merged blocks of a grid: pairwise disjoint, kept in the order they were
// made. Blocks are indexed by their top-left cell, in classes of like height
// and width, so that finding the blocks near a cell or a new block looks only
// at blocks whose corner can be that close: a sheet of many merged ranges
// merges in about n log n, not n squared.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace zv {

// A merged block: its top-left cell and its size in cells.
struct TGridMerge {
    int32_t Col = 0;
    int32_t Row = 0;
    int32_t ColSpan = 1;
    int32_t RowSpan = 1;
};

class TGridMergeSet {
public:
    // Removes every block that overlaps the new one, then keeps it unless it
    // is a single cell. Spans must be 1 or more and the cells non-negative.
    void Merge(const TGridMerge& block);
    // The block holding the cell; nil for a cell merged with no other.
    const TGridMerge* Find(int32_t col, int32_t row) const;
    // The blocks, oldest first.
    const std::vector<TGridMerge>& List() const;
    bool Empty() const { return live_ == 0; }
    void Clear();

    // Cuts the blocks to a grid of the given size: blocks starting outside
    // go, the others end at its edge.
    void CutTo(int32_t colCount, int32_t rowCount);

    // Blocks looked at by the searches so far: the cost of merging, which
    // does not depend on the clock.
    int64_t Probes() const { return probes_; }

private:
    struct TSizeClass {
        std::map<uint64_t, uint32_t> ByCorner;  // (row, column) -> block number
        int32_t MaxRowSpan = 1;
        int32_t MaxColSpan = 1;
    };

    static uint64_t KeyOf(int32_t col, int32_t row)
    {
        return (static_cast<uint64_t>(static_cast<uint32_t>(row)) << 32) | static_cast<uint32_t>(col);
    }
    static int32_t ClassOf(const TGridMerge& block);
    // Calls visit(number) for every kept block that overlaps the area.
    template <class F>
    void ForEachOverlap(const TGridMerge& area, F&& visit) const;
    void Insert(const TGridMerge& block);

    std::vector<TGridMerge> blocks_;  // every block made since Clear
    std::vector<bool> alive_;
    std::map<int32_t, TSizeClass> classes_;
    size_t live_ = 0;
    mutable int64_t probes_ = 0;
    mutable std::vector<TGridMerge> list_;
    mutable bool listValid_ = true;
};

} // namespace zv
