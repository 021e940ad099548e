#pragma once
#include <cstdint>

namespace zv {

// Where an object lies measured from an origin cell's top-left corner, kept
// so that it can be put back there after row heights or column widths
// change: horizontally in column widths (1/256 character) x 1024, vertically
// in row heights (twips) x 255, so that a corner's offset inside its cell
// adds without rounding.
struct TAbsoluteAnchorRect {
    int32_t Behaviour = 0;  // 0 moves and sizes, 2 moves only, 3 neither
    int64_t Left = 0;
    int64_t Right = 0;
    int64_t Top = 0;
    int64_t Bottom = 0;
    bool operator==(const TAbsoluteAnchorRect&) const = default;
};

} // namespace zv
