#pragma once
// Book-keeping of a sheet's cell list beside storing cells: rows kept
// together when printing, the used range a DIMENSIONS record gives, and the
// blocks of rows a binary sheet is laid out in.
#include <cstdint>
#include <vector>

namespace zv {

class TCellList;
class TSheet;

// Rows first..afterLast-1 keep together at the level: a row without ROW
// record gets one only for a level other than 0 (with level 0 the span ends
// at the list's last row); a stored level is replaced when asked or when the
// new one is higher.
void SetKeepRowsTogether(TCellList& cells, int32_t first, int32_t afterLast, int32_t level, bool replace);
// The row's level; 0 without ROW record.
int32_t GetKeepRowsTogether(const TCellList& cells, int32_t row);
bool HasKeepRowsTogether(const TCellList& cells);

// The used range as DIMENSIONS holds it (0-based; the last row and column
// exclusive, clamped to the binary format): the first row with a ROW record
// to the last row, the columns of the cells widened by the merged ranges and
// the column runs.
struct TSaveDimensions {
    int64_t FirstRow = 0;
    int64_t LastRowPlus1 = 0;
    int32_t FirstCol = 0;
    int32_t LastColPlus1 = 0;
};
TSaveDimensions CalcDimensions(const TSheet& sheet);

// The rows of a binary sheet go in blocks of 32: each block's ROW records,
// then its cells. First and last row (inclusive) of every block.
struct TRowBlock {
    int32_t FirstRow = 0;
    int32_t LastRow = 0;
};
std::vector<TRowBlock> RowBlocks(const TCellList& cells);

} // namespace zv
