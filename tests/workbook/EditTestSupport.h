#pragma once
// Small helpers shared by the workbook's edit tests.
#include <cstdint>
#include <functional>
#include <string>

#include "core/ZuraVezException.h"
#include "core/CellAddress.h"
#include "core/XlsCellRange.h"
#include "drawingmodel/anchors/ClientAnchor.h"
#include "platform/Utf.h"

namespace zv::test {

inline TXlsCellRange R(int32_t top, int32_t left, int32_t bottom, int32_t right)
{
    return TXlsCellRange::Create(top, left, bottom, right);
}

// An anchor from corner cells, no offsets.
inline TClientAnchor At(int32_t row1, int32_t col1, int32_t row2, int32_t col2)
{
    return TClientAnchor::Create(TZvAnchorType::MoveAndResize, row1, 0, col1, 0, row2, 0, col2, 0);
}

inline TCellAddress Cell(int32_t row, int32_t col) { return TCellAddress::CreateAbsolute(row, col, true, true); }

// The header of a 3 x 2 PNG: enough for the picture store to know its kind and size.
inline const TBytes& Png()
{
    static const TBytes png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                            0, 0, 0, 3, 0, 0, 0, 2, 8, 6, 0, 0, 0, 0x78, 0x56, 0x34, 0x12};
    return png;
}

inline std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }

// The core error code a call raises, -1 for none.
inline int32_t ZvCode(const std::function<void()>& call)
{
    try {
        call();
    } catch (const EZuraVezCoreException& e) {
        return static_cast<int32_t>(e.ErrorCode());
    }
    return -1;
}

} // namespace zv::test
