#pragma once
// The drop-down arrows of an autofilter in the active sheet's drawing: the
// objects the spreadsheet draws over a filtered range's header cells.
#include <cstdint>
#include <vector>

namespace zv {

class TXlsFile;

// One arrow over each header cell (row and columns 1-based), anchored to
// move with its cell, at the front of the drawing (made when the sheet has
// none).
void AddAutoFilterArrows(TXlsFile& xls, int32_t row, const std::vector<int32_t>& cols);
// Every drop-down that the spreadsheet manages itself goes; answers how many.
int32_t DeleteAutoFilterArrows(TXlsFile& xls);

} // namespace zv
