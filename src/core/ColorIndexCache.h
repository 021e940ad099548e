#pragma once
// The last file index computed for a colour, so writers need not search the
// palette again while nothing has changed.
#include <cstdint>

#include "core/DrawingColor.h"
#include "core/ExcelColor.h"

namespace zv {

struct TColorIndexCache {
    TExcelColor Color;
    int32_t Argb = 0;            // palette colour at the cached entry
    TDrawingColor ThemeColor;    // for theme colours
    int32_t Index = 0;           // file index - 7
    int32_t PaletteVersion = 0;
};

} // namespace zv
