#pragma once
// The spatial index of a sheet's merged ranges.
//
// Each range is filed under the midline that first cuts it: a tree over the
// rows whose nodes halve their row span, and inside each row node a tree over
// the columns. All ranges filed at one column node contain that node's centre
// cell, so whether one of them contains a given cell is a two-sided test on
// the sorted range ends: a binary search and a look at a prefix extreme. A
// cell lookup costs a few binary searches per level whatever the ranges, also
// when a damaged file holds thousands of overlapping ones; memory is linear.
#include <cstdint>
#include <functional>
#include <vector>

namespace zv {

class TMergedCellIndex {
public:
    struct TItem {
        int32_t Top;
        int32_t Left;
        int32_t Bottom;
        int32_t Right;
        int32_t Index;  // the caller's number for the range
    };

    // Replaces the contents; reversed rectangles hold no cell and are left out.
    void Build(const std::vector<TItem>& items);
    void Clear();
    // Adds one range without building everything again: added ranges gather
    // in smaller indexes, each at most half the size of the one before, and
    // one that grows to the size of the one before is merged into it. A
    // range costs a few rebuilds of small indexes, a query one look per index.
    void Insert(const TItem& item);

    // The number of a range that contains the cell, -1 when none does. With
    // overlapping ranges the highest number among those met on the way wins.
    int32_t FindContaining(int32_t row, int32_t col) const;
    // Calls visit with the number of every range meeting the rectangle, or
    // lying entirely inside it.
    void VisitIntersecting(int32_t top, int32_t left, int32_t bottom, int32_t right,
                           const std::function<void(int32_t)>& visit) const;
    void VisitInside(int32_t top, int32_t left, int32_t bottom, int32_t right,
                     const std::function<void(int32_t)>& visit) const;
    // The nodes the visits have looked at so far: what they cost.
    uint64_t NodesLooked() const { return looked_; }

private:
    int32_t FindHere(int32_t row, int32_t col) const;
    void MoveItemsInto(std::vector<TItem>& items) const;

    struct TColNode {
        int32_t Lo, Hi, Mid;
        int32_t Lower = -1, Upper = -1;  // child nodes
        int32_t Begin = 0, Count = 0;    // the node's ranges in the order arrays
    };
    // Lo and Hi bound the rows of the ranges below a row node, ColLo and
    // ColHi their columns: a query of a band of columns right across the
    // rows (what lies off the sheet) passes the nodes beside it by.
    struct TRowNode {
        int32_t Lo, Hi, Mid, ColLo, ColHi;
        int32_t Lower = -1, Upper = -1;
        int32_t Cols = -1;  // column tree of the ranges cut by Mid
    };

    int32_t BuildRows(int32_t* begin, int32_t* end);
    int32_t BuildCols(int32_t* begin, int32_t* end);
    void FillOrders(TColNode& node, const int32_t* idsBegin, const int32_t* idsEnd);
    int32_t FindAtColNode(const TColNode& node, bool rowAboveMid, int32_t row, int32_t col) const;
    template <class Test>
    void Visit(int32_t top, int32_t left, int32_t bottom, int32_t right, Test test,
               const std::function<void(int32_t)>& visit, uint64_t& looked) const;

    std::vector<TItem> items_;
    std::vector<TRowNode> rowNodes_;
    std::vector<TColNode> colNodes_;
    int32_t root_ = -1;
    int32_t nextSlot_ = 0;
    // Per column node, its ranges by ascending top and by descending bottom,
    // and for each prefix the range reaching furthest left and furthest right.
    std::vector<int32_t> byTop_, byBottom_;
    std::vector<int32_t> byTopMinLeft_, byTopMaxRight_, byBottomMinLeft_, byBottomMaxRight_;
    // The indexes of the ranges inserted since the last build, largest first.
    std::vector<TMergedCellIndex> added_;
    mutable uint64_t looked_ = 0;
};

} // namespace zv
