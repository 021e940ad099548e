/*
 * Finds which rectangles cover a cell, meet a range or lie inside one, by a tree over rows whose
 * nodes each lead to a tree over columns. A rectangle belongs to the one row node and the one
 * column node whose middles it contains. Build makes both trees at once from a list; Insert
 * collects later arrivals in smaller indexes of the same class and merges them as they grow. So a
 * query asks the main trees and then each index in added_. The trees work with positions in
 * items_, while callers get back the Index they supplied.
 */
#include "model/MergedCellIndex.h"

#include <algorithm>
#include <climits>

namespace zv {

namespace {

// The difference is taken in 64 bits because hi - lo can exceed 32 bits when lo is negative. The
// shift rounds down: 2 and 5 give 3.
int32_t Middle(int32_t lo, int32_t hi) { return static_cast<int32_t>(lo + ((int64_t{hi} - lo) >> 1)); }

} // namespace

// Drops added_ as well, so whoever rebuilds must first copy out the ranges that are to survive.
void TMergedCellIndex::Clear()
{
    items_.clear();
    rowNodes_.clear();
    colNodes_.clear();
    byTop_.clear();
    byBottom_.clear();
    byTopMinLeft_.clear();
    byTopMaxRight_.clear();
    byBottomMinLeft_.clear();
    byBottomMaxRight_.clear();
    root_ = -1;
    nextSlot_ = 0;
    added_.clear();
}

// Copies the ranges of items_ only and leaves this index as it is. That is enough for the members
// of added_, which are filled by Build and so have no added_ of their own.
void TMergedCellIndex::MoveItemsInto(std::vector<TItem>& items) const
{
    items.insert(items.end(), items_.begin(), items_.end());
}

// Works like a binary counter, so that few inserts rebuild much. Starting empty, the first two
// inserts rebuild the main index with 1 and 2 ranges, the third goes to an added index of 1, and
// the fourth merges with it and then with the main index into 4. A reversed range is ignored.
void TMergedCellIndex::Insert(const TItem& item)
{
    if (item.Top > item.Bottom || item.Left > item.Right)
        return;
    std::vector<TItem> items{item};
    // Sizes in added_ are distinct powers of two, falling towards the back, so only the back can
    // be small enough to merge.
    while (!added_.empty() && added_.back().items_.size() <= items.size()) {
        added_.back().MoveItemsInto(items);
        added_.pop_back();
    }
    if (added_.empty() && items_.size() <= items.size()) {
        // As large as the main index: all of it is built again at once.
        std::vector<TItem> added = std::move(items);
        // The main ranges are copied out because Build clears items_ before it reads its argument.
        items = items_;
        items.insert(items.end(), added.begin(), added.end());
        Build(items);
        return;
    }
    added_.emplace_back();
    added_.back().Build(items);
}

void TMergedCellIndex::Build(const std::vector<TItem>& items)
{
    Clear();
    items_.reserve(items.size());
    // Reversed ranges must stay out: top 5 and bottom 3 would give the middle 4, put the range
    // wholly before it, and split the same range again without end.
    for (const TItem& it : items)
        if (it.Top <= it.Bottom && it.Left <= it.Right)
            items_.push_back(it);
    if (items_.empty())
        return;
    const size_t n = items_.size();
    // Each range ends up in exactly one column node, so one slot per range is enough for all nodes
    // together.
    byTop_.resize(n);
    byBottom_.resize(n);
    byTopMinLeft_.resize(n);
    byTopMaxRight_.resize(n);
    byBottomMinLeft_.resize(n);
    byBottomMaxRight_.resize(n);
    std::vector<int32_t> ids(n);
    for (size_t i = 0; i < n; ++i)
        ids[i] = static_cast<int32_t>(i);
    root_ = BuildRows(ids.data(), ids.data() + n);
}

// Spans are the tight bounds of the ranges below a node, so every split
// leaves ranges on both sides of an empty node and the tree stays within
// twice the range count; depth is bounded by the 32 bits of a coordinate.
// The ranges are partitioned in place, so building takes no memory beyond
// the index itself.
int32_t TMergedCellIndex::BuildRows(int32_t* begin, int32_t* end)
{
    if (begin == end)
        return -1;
    int32_t lo = INT32_MAX, hi = INT32_MIN, colLo = INT32_MAX, colHi = INT32_MIN;
    for (const int32_t* p = begin; p != end; ++p) {
        lo = std::min(lo, items_[*p].Top);
        hi = std::max(hi, items_[*p].Bottom);
        colLo = std::min(colLo, items_[*p].Left);
        colHi = std::max(colHi, items_[*p].Right);
    }
    const int32_t mid = Middle(lo, hi);
    // Three groups result: ranges ending before mid, ranges containing it, and ranges starting
    // after it. With rows 0..2, 1..6 and 5..9, mid is 4 and each group gets one range.
    int32_t* here = std::partition(begin, end, [&](int32_t id) { return items_[id].Bottom < mid; });
    int32_t* upper = std::partition(here, end, [&](int32_t id) { return items_[id].Top <= mid; });
    const int32_t self = static_cast<int32_t>(rowNodes_.size());
    rowNodes_.push_back(TRowNode{lo, hi, mid, colLo, colHi});
    const int32_t cols = BuildCols(here, upper);
    const int32_t lowerNode = BuildRows(begin, here);
    const int32_t upperNode = BuildRows(upper, end);
    // The reference is taken only now, as the calls above may have grown rowNodes_ and moved its
    // nodes.
    TRowNode& node = rowNodes_[self];
    node.Cols = cols;
    node.Lower = lowerNode;
    node.Upper = upperNode;
    return self;
}

// Splits by columns the ranges that share a row node's middle row. Those kept at a column node
// therefore contain both middles, which FindAtColNode relies on.
int32_t TMergedCellIndex::BuildCols(int32_t* begin, int32_t* end)
{
    if (begin == end)
        return -1;
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    for (const int32_t* p = begin; p != end; ++p) {
        lo = std::min(lo, items_[*p].Left);
        hi = std::max(hi, items_[*p].Right);
    }
    const int32_t mid = Middle(lo, hi);
    int32_t* here = std::partition(begin, end, [&](int32_t id) { return items_[id].Right < mid; });
    int32_t* upper = std::partition(here, end, [&](int32_t id) { return items_[id].Left <= mid; });
    const int32_t self = static_cast<int32_t>(colNodes_.size());
    colNodes_.push_back(TColNode{lo, hi, mid});
    // Passing a reference is fine here because FillOrders adds no nodes; after the recursion below
    // the node is looked up again by position.
    FillOrders(colNodes_[self], here, upper);
    const int32_t lowerNode = BuildCols(begin, here);
    const int32_t upperNode = BuildCols(upper, end);
    colNodes_[self].Lower = lowerNode;
    colNodes_[self].Upper = upperNode;
    return self;
}

void TMergedCellIndex::FillOrders(TColNode& node, const int32_t* idsBegin, const int32_t* idsEnd)
{
    // The order arrays are filled node after node; the ranges of this node
    // take the next free slots.
    const int32_t begin = nextSlot_;
    node.Begin = begin;
    node.Count = static_cast<int32_t>(idsEnd - idsBegin);
    nextSlot_ += node.Count;
    if (node.Count == 0)
        return;

    auto first = [&](std::vector<int32_t>& v) { return v.begin() + begin; };
    std::copy(idsBegin, idsEnd, first(byTop_));
    std::copy(idsBegin, idsEnd, first(byBottom_));
    // Ties fall to the later range, so that the last added wins among equals.
    std::sort(first(byTop_), first(byTop_) + node.Count, [&](int32_t a, int32_t b) {
        return items_[a].Top != items_[b].Top ? items_[a].Top < items_[b].Top : items_[a].Index > items_[b].Index;
    });
    // Bottoms run downwards, so the ranges reaching a given row below the middle form the front
    // part of this order, as those starting at or above a row do in byTop_.
    std::sort(first(byBottom_), first(byBottom_) + node.Count, [&](int32_t a, int32_t b) {
        return items_[a].Bottom != items_[b].Bottom ? items_[a].Bottom > items_[b].Bottom
                                                    : items_[a].Index > items_[b].Index;
    });
    // Records for each slot which range so far reaches furthest left and which furthest right.
    // Lefts 4, 2, 6 in order give the ranges with lefts 4, 2, 2 as minLeft.
    auto prefix = [&](const std::vector<int32_t>& order, std::vector<int32_t>& minLeft, std::vector<int32_t>& maxRight) {
        for (int32_t k = begin; k < begin + node.Count; ++k) {
            const int32_t id = order[k];
            if (k == begin) {
                minLeft[k] = maxRight[k] = id;
                continue;
            }
            minLeft[k] = items_[id].Left < items_[minLeft[k - 1]].Left ? id : minLeft[k - 1];
            maxRight[k] = items_[id].Right > items_[maxRight[k - 1]].Right ? id : maxRight[k - 1];
        }
    };
    prefix(byTop_, byTopMinLeft_, byTopMaxRight_);
    prefix(byBottom_, byBottomMinLeft_, byBottomMaxRight_);
}

// Every range of the node contains (row mid, column mid). A row at or above
// the row mid is inside a range whose top is at or above it; then the column
// decides by the range's left (col at or left of the column mid) or right.
int32_t TMergedCellIndex::FindAtColNode(const TColNode& node, bool rowAboveMid, int32_t row, int32_t col) const
{
    if (node.Count == 0)
        return -1;
    const auto b = byTop_.begin() + node.Begin;
    int32_t count;
    if (rowAboveMid) {
        // Counts the ranges whose top is at or above the row: tops 1, 3, 5 and row 3 give 2, so
        // the extremes are read at the node's second slot.
        count = static_cast<int32_t>(
            std::upper_bound(b, b + node.Count, row, [&](int32_t r, int32_t id) { return r < items_[id].Top; }) - b);
    } else {
        const auto d = byBottom_.begin() + node.Begin;
        count = static_cast<int32_t>(
            std::upper_bound(d, d + node.Count, row, [&](int32_t r, int32_t id) { return r > items_[id].Bottom; }) - d);
    }
    if (count == 0)
        return -1;
    const int32_t last = node.Begin + count - 1;
    // All candidates reach the middle column, so the one extending furthest left decides: if it
    // stops short of col, no other covers it.
    if (col <= node.Mid) {
        const int32_t id = rowAboveMid ? byTopMinLeft_[last] : byBottomMinLeft_[last];
        return items_[id].Left <= col ? id : -1;
    }
    const int32_t id = rowAboveMid ? byTopMaxRight_[last] : byBottomMaxRight_[last];
    return items_[id].Right >= col ? id : -1;
}

// Gives the highest Index among the answers of the main index and the added ones, or -1 when none
// has a covering range.
int32_t TMergedCellIndex::FindContaining(int32_t row, int32_t col) const
{
    int32_t best = FindHere(row, col);
    for (const TMergedCellIndex& more : added_)
        best = std::max(best, more.FindHere(row, col));
    return best;
}

// Follows a single path down each tree, asking one column node after another and keeping the
// highest Index found. Added indexes are left to the caller.
int32_t TMergedCellIndex::FindHere(int32_t row, int32_t col) const
{
    int32_t best = -1;
    for (int32_t r = root_; r >= 0;) {
        const TRowNode& rn = rowNodes_[r];
        if (row < rn.Lo || row > rn.Hi)
            break;
        for (int32_t c = rn.Cols; c >= 0;) {
            const TColNode& cn = colNodes_[c];
            if (col < cn.Lo || col > cn.Hi)
                break;
            const int32_t found = FindAtColNode(cn, row <= rn.Mid, row, col);
            if (found >= 0 && items_[found].Index > best)
                best = items_[found].Index;
            c = col < cn.Mid ? cn.Lower : col > cn.Mid ? cn.Upper : -1;
        }
        // On the middle row itself the search ends: the lower subtree stops before that row and
        // the upper one starts after it.
        r = row < rn.Mid ? rn.Lower : row > rn.Mid ? rn.Upper : -1;
    }
    return best;
}

// Walks both trees with explicit stacks and skips nodes whose bounds miss the query; a reversed
// query visits nothing. Ranges come in tree order, not by Index, and each at most once. The
// callback must not change the index, because references into the node vectors are held across the
// calls. The count in looked includes nodes that are then skipped.
template <class Test>
void TMergedCellIndex::Visit(int32_t top, int32_t left, int32_t bottom, int32_t right, Test test,
                             const std::function<void(int32_t)>& visit, uint64_t& looked) const
{
    if (root_ < 0 || top > bottom || left > right)
        return;
    std::vector<int32_t> rows{root_};
    std::vector<int32_t> cols;
    while (!rows.empty()) {
        const TRowNode& rn = rowNodes_[rows.back()];
        rows.pop_back();
        ++looked;
        // The column bounds cover the whole subtree, so ranges lying beside the query are dropped
        // here without opening a column tree.
        if (rn.Hi < top || rn.Lo > bottom || rn.ColHi < left || rn.ColLo > right)
            continue;
        if (rn.Lower >= 0)
            rows.push_back(rn.Lower);
        if (rn.Upper >= 0)
            rows.push_back(rn.Upper);
        if (rn.Cols >= 0)
            cols.push_back(rn.Cols);
        while (!cols.empty()) {
            const TColNode& cn = colNodes_[cols.back()];
            cols.pop_back();
            ++looked;
            if (cn.Hi < left || cn.Lo > right)
                continue;
            if (cn.Lower >= 0)
                cols.push_back(cn.Lower);
            if (cn.Upper >= 0)
                cols.push_back(cn.Upper);
            // Overlapping bounds don't prove that a single range matches, so each is tested. The
            // byTop_ order serves only as the list of the node's ranges.
            for (int32_t k = cn.Begin; k < cn.Begin + cn.Count; ++k) {
                const TItem& it = items_[byTop_[k]];
                if (test(it))
                    visit(it.Index);
            }
        }
    }
}

void TMergedCellIndex::VisitIntersecting(int32_t top, int32_t left, int32_t bottom, int32_t right,
                                         const std::function<void(int32_t)>& visit) const
{
    // Bounds are inclusive: rows 1..3 and 3..5 meet in row 3.
    const auto meets = [&](const TItem& it) {
        return it.Top <= bottom && it.Bottom >= top && it.Left <= right && it.Right >= left;
    };
    Visit(top, left, bottom, right, meets, visit, looked_);
    for (const TMergedCellIndex& more : added_)
        more.Visit(top, left, bottom, right, meets, visit, looked_);
}

void TMergedCellIndex::VisitInside(int32_t top, int32_t left, int32_t bottom, int32_t right,
                                   const std::function<void(int32_t)>& visit) const
{
    const auto inside = [&](const TItem& it) {
        return it.Top >= top && it.Bottom <= bottom && it.Left >= left && it.Right <= right;
    };
    // Skipping nodes that miss the query loses nothing here, since a range inside the query also
    // meets it.
    Visit(top, left, bottom, right, inside, visit, looked_);
    for (const TMergedCellIndex& more : added_)
        more.Visit(top, left, bottom, right, inside, visit, looked_);
}

} // namespace zv
