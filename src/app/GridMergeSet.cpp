/*
 * Keeps the blocks disjoint by looking up, before each insertion, those the new one touches and
 * dropping them. Each block has a fixed number, its index in blocks_ and alive_, and its size
 * class maps its corner to that number. Merge and Find both search through ForEachOverlap, while
 * List rebuilds its cached copy only after a change. A dropped block leaves the index but keeps
 * its slot until Clear, so numbers stay valid.
 */
#include "app/GridMergeSet.h"

#include <algorithm>
#include <bit>

namespace zv {

namespace {

bool Overlaps(const TGridMerge& a, const TGridMerge& b)
{
    return a.Col < b.Col + b.ColSpan && b.Col < a.Col + a.ColSpan && a.Row < b.Row + b.RowSpan &&
           b.Row < a.Row + a.RowSpan;
}

int32_t Log2(int32_t span) { return static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(span))) - 1; }

} // namespace

// Spans of 1 or more give logarithms 0 to 30, so the factor 32 keeps classes distinct: 3 rows by 5
// columns is 1 * 32 + 2 = 34.
int32_t TGridMergeSet::ClassOf(const TGridMerge& block) { return Log2(block.RowSpan) * 32 + Log2(block.ColSpan); }

template <class F>
void TGridMergeSet::ForEachOverlap(const TGridMerge& area, F&& visit) const
{
    // Widened first, as corner plus span may exceed 32 bits.
    const int64_t rowHi = static_cast<int64_t>(area.Row) + area.RowSpan - 1;
    const int64_t colHi = static_cast<int64_t>(area.Col) + area.ColSpan - 1;
    for (const auto& [kind, sizeClass] : classes_) {
        // A block of the class overlapping the area has its corner at most
        // the class's largest spans above and left of the area.
        const int32_t rowLo = std::max(0, area.Row - sizeClass.MaxRowSpan + 1);
        const int32_t colLo = std::max(0, area.Col - sizeClass.MaxColSpan + 1);
        const auto& corners = sizeClass.ByCorner;
        auto it = corners.lower_bound(KeyOf(colLo, rowLo));
        while (it != corners.end()) {
            const int32_t row = static_cast<int32_t>(it->first >> 32);
            const int32_t col = static_cast<int32_t>(it->first & 0xFFFFFFFFu);
            if (row > rowHi)
                break;
            if (col < colLo) {
                it = corners.lower_bound(KeyOf(colLo, row));
                continue;
            }
            if (col > colHi) {
                // Keys sort by row, then column, so past the right edge the search jumps to the
                // next row's first possible column instead of walking the rest of this row.
                it = corners.lower_bound(KeyOf(colLo, row + 1));
                continue;
            }
            ++probes_;
            const uint32_t number = it->second;
            ++it;  // visit may remove the block
            if (Overlaps(blocks_[number], area))
                visit(number);
        }
    }
}

void TGridMergeSet::Merge(const TGridMerge& block)
{
    // Numbers are gathered first because erasing an emptied class would break the search's loop
    // over classes_.
    std::vector<uint32_t> overlapped;
    ForEachOverlap(block, [&overlapped](uint32_t number) { overlapped.push_back(number); });
    for (uint32_t number : overlapped) {
        const TGridMerge& old = blocks_[number];
        auto sizeClass = classes_.find(ClassOf(old));
        sizeClass->second.ByCorner.erase(KeyOf(old.Col, old.Row));
        if (sizeClass->second.ByCorner.empty())
            classes_.erase(sizeClass);
        alive_[number] = false;
        --live_;
        listValid_ = false;
    }
    if (block.ColSpan > 1 || block.RowSpan > 1)
        Insert(block);
}

void TGridMergeSet::Insert(const TGridMerge& block)
{
    const auto number = static_cast<uint32_t>(blocks_.size());
    TSizeClass& sizeClass = classes_[ClassOf(block)];
    // Disjoint blocks never share a corner, so emplace always finds the key free.
    sizeClass.ByCorner.emplace(KeyOf(block.Col, block.Row), number);
    sizeClass.MaxRowSpan = std::max(sizeClass.MaxRowSpan, block.RowSpan);
    sizeClass.MaxColSpan = std::max(sizeClass.MaxColSpan, block.ColSpan);
    blocks_.push_back(block);
    alive_.push_back(true);
    ++live_;
    listValid_ = false;
}

// At most one block can match, as they are disjoint. The pointer leads into blocks_, so a later
// insertion or Clear may invalidate it.
const TGridMerge* TGridMergeSet::Find(int32_t col, int32_t row) const
{
    const TGridMerge* found = nullptr;
    if (col >= 0 && row >= 0)
        ForEachOverlap(TGridMerge{col, row, 1, 1}, [&](uint32_t number) { found = &blocks_[number]; });
    return found;
}

const std::vector<TGridMerge>& TGridMergeSet::List() const
{
    if (!listValid_) {
        list_.clear();
        list_.reserve(live_);
        for (size_t i = 0; i < blocks_.size(); ++i)
            if (alive_[i])
                list_.push_back(blocks_[i]);
        listValid_ = true;
    }
    return list_;
}

void TGridMergeSet::Clear()
{
    blocks_.clear();
    alive_.clear();
    classes_.clear();
    list_.clear();
    live_ = 0;
    listValid_ = true;
}

void TGridMergeSet::CutTo(int32_t colCount, int32_t rowCount)
{
    // A copy, since Clear empties the list that List returns.
    std::vector<TGridMerge> kept = List();
    Clear();
    for (TGridMerge block : kept) {
        if (block.Col >= colCount || block.Row >= rowCount)
            continue;
        // The corner lies inside the grid, so the span stays at least 1: column 3 with span 4 in 5
        // columns becomes 2.
        block.ColSpan = std::min(block.ColSpan, colCount - block.Col);
        block.RowSpan = std::min(block.RowSpan, rowCount - block.Row);
        Insert(block);  // still apart from the others
    }
}

} // namespace zv
