#pragma once
// Rectangles of cells (0-based, inclusive) found by a cell they hold. They
// are kept by first row, with a tree of the largest last row over each run
// of them: the rectangles holding a cell are found without looking at those
// above it that end before it, so that a caller asking cell by cell does
// not walk every rectangle for each cell.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

namespace zv {

class TCellRectIndex {
public:
    struct TRect {
        int32_t FirstRow, LastRow, FirstCol, LastCol;
        uint32_t Position;  // of the rectangle's owner in its list
    };
    static constexpr uint32_t None = std::numeric_limits<uint32_t>::max();

    // Rectangles holding no cell are left out.
    void Build(std::vector<TRect> rects)
    {
        std::erase_if(rects, [](const TRect& r) { return r.LastRow < r.FirstRow || r.LastCol < r.FirstCol; });
        std::sort(rects.begin(), rects.end(), [](const TRect& a, const TRect& b) {
            return a.FirstRow != b.FirstRow ? a.FirstRow < b.FirstRow : a.Position < b.Position;
        });
        rects_ = std::move(rects);
        leaves_ = 1;
        while (leaves_ < rects_.size())
            leaves_ *= 2;
        maxLast_.assign(2 * leaves_, std::numeric_limits<int32_t>::min());
        for (size_t i = 0; i < rects_.size(); ++i)
            maxLast_[leaves_ + i] = rects_[i].LastRow;
        for (size_t i = leaves_ - 1; i >= 1; --i)
            maxLast_[i] = std::max(maxLast_[2 * i], maxLast_[2 * i + 1]);
    }

    // Calls visit(position) for each rectangle holding the cell, in no
    // particular order (an owner of two such rectangles is named twice).
    template <class F>
    void ForEachAt(int32_t row, int32_t col, F&& visit) const
    {
        const size_t before = static_cast<size_t>(
            std::upper_bound(rects_.begin(), rects_.end(), row,
                             [](int32_t r, const TRect& e) { return r < e.FirstRow; }) -
            rects_.begin());
        if (before > 0)
            Visit(1, 0, leaves_, before, row, col, visit);
    }

    // The smallest position of the rectangles holding the cell; None.
    uint32_t FirstAt(int32_t row, int32_t col) const
    {
        uint32_t first = None;
        ForEachAt(row, col, [&first](uint32_t position) { first = std::min(first, position); });
        return first;
    }

private:
    template <class F>
    void Visit(size_t node, size_t lo, size_t hi, size_t before, int32_t row, int32_t col, F& visit) const
    {
        if (lo >= before || maxLast_[node] < row)
            return;
        if (hi - lo == 1) {
            const TRect& r = rects_[lo];
            if (col >= r.FirstCol && col <= r.LastCol)
                visit(r.Position);
            return;
        }
        const size_t mid = lo + (hi - lo) / 2;
        Visit(2 * node, lo, mid, before, row, col, visit);
        Visit(2 * node + 1, mid, hi, before, row, col, visit);
    }

    std::vector<TRect> rects_;
    std::vector<int32_t> maxLast_;  // node i covers nodes 2i and 2i + 1; leaves from leaves_
    size_t leaves_ = 1;
};

// The index of a list whose changes move a stamp: made at the few-th
// question after a change, so that edits between single questions never
// pay for an index they do not use. Questions may come from several threads.
class TLazyCellRectIndex {
public:
    // walk() answers until the index is made from rects(); then ask(index).
    template <class TRects, class TAsk, class TWalk>
    auto Answer(uint64_t stamp, size_t count, TRects&& rects, TAsk&& ask, TWalk&& walk)
    {
        constexpr int32_t WalksBeforeIndex = 4;
        std::lock_guard<std::mutex> guard(lock_);
        if (stamp_ != stamp || count_ != count) {
            stamp_ = stamp;
            count_ = count;
            built_ = false;
            walks_ = 0;
        }
        if (!built_) {
            if (walks_ < WalksBeforeIndex) {
                ++walks_;
                return walk();
            }
            index_.Build(rects());
            built_ = true;
        }
        return ask(index_);
    }

private:
    std::mutex lock_;
    bool built_ = false;
    uint64_t stamp_ = 0;
    size_t count_ = 0;
    int32_t walks_ = 0;  // since the last change
    TCellRectIndex index_;
};

} // namespace zv
