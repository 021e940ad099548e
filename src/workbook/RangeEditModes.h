#pragma once
// How the workbook object's range edits make or close room, and what
// copying a range takes along.
#include <cstdint>

namespace zv {

// Down and Right name the direction of an insert; a delete closes up the
// other way. None: nothing moves (copies land over the cells there; a delete
// only clears). Row and Col: whole rows or columns move; Range: only the
// cells below (right of) the range, within its columns (rows).
enum class TFlxInsertMode : int32_t {
    NoneDown = 0,
    NoneRight = 1,
    ShiftRowDown = 2,
    ShiftColRight = 3,
    ShiftRangeDown = 4,
    ShiftRangeRight = 5,
};

// All: cells with their formats, merged cells, hyperlinks, validations,
// conditional formats, comments and objects. OnlyFormulas: the formula
// cells alone. None: empty cells are inserted.
enum class TRangeCopyMode : int32_t {
    All = 0,
    OnlyFormulas = 1,
    None = 2,
};

} // namespace zv
