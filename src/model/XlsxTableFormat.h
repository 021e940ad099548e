#pragma once
// Which elements of a table style format one cell of a table, in the order
// they are applied (the last one wins), each with the edges of its band
// that the cell lies on.
#include <cstdint>
#include <vector>

namespace zv {

class TXlsxTable;
class TXlsxTableStyleRecord;

struct TCellEdges {
    bool Top = false, Left = false, Bottom = false, Right = false;
};

// One byte each, top in the low byte, then left, bottom, right.
uint32_t PackCellEdges(const TCellEdges& edges);

struct TTableStyleHit {
    int32_t Slot;
    TCellEdges Edges;
};

// The elements of style for the cell (0-based) of table; empty for a cell
// outside the table or a table without style information. Stripe sizes
// below 1 count as 1.
std::vector<TTableStyleHit> TableStyleElementsForCell(const TXlsxTable& table, const TXlsxTableStyleRecord& style,
                                                      int32_t row, int32_t col);

} // namespace zv
