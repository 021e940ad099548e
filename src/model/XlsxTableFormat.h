#pragma once
// Which elements of a table style format one cell of a table, in the order
// they are applied (the last one wins), each with the edges of its band
// that the cell lies on.
#include <cstdint>
#include <vector>

namespace zv {

class TDXFRecord;
class TDXFRecordList;
class TExcelColor;
class TXlsxTable;
class TXlsxTableStyleRecord;
struct TZvFormat;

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

// Lays one element's differential format over a cell: the fill only on a
// cell without fill, each border side only where the cell draws no line,
// the font colour only over the workbook's default font colour, the
// underline only over none; bold, italic and strike-through accumulate.
// Every test looks at base, so what the cell sets itself survives and the
// element applied last wins. Number format, alignment and protection of
// the differential format are not applied. result becomes a copy of base at
// its first change and stays none when nothing changes.
void ApplyDxfToCellFormat(const TCellEdges& edges, const TExcelColor& defaultFontColor, TZvFormat& result,
                          const TDXFRecord& dxf, const TZvFormat& base);

// The format the table's style gives the cell (0-based) over its own format
// base: none when the style changes nothing for it. Elements whose dxf index
// lies outside dxfs are skipped.
TZvFormat GetCellTableFormat(const TXlsxTable& table, const TXlsxTableStyleRecord& style, const TDXFRecordList& dxfs,
                             int32_t row, int32_t col, const TZvFormat& base, const TExcelColor& defaultFontColor);

} // namespace zv
