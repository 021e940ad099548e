#pragma once
// Stored client anchors as the spreadsheet application reads them.
#include <cstdint>
#include <utility>

namespace zv {

// Puts one axis of a stored anchor (cell and offset of each corner) in order,
// start before end: an anchor written end before start names the same
// rectangle, read from its top-left corner.
inline void OrderAnchorCorners(int32_t& cell1, int32_t& offset1, int32_t& cell2, int32_t& offset2)
{
    if (cell2 < cell1 || (cell2 == cell1 && offset2 < offset1)) {
        std::swap(cell1, cell2);
        std::swap(offset1, offset2);
    }
}

} // namespace zv
