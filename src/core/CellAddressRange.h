#pragma once
// A pair of cell references: a range as the drawing objects name their input cells.
#include "core/CellAddress.h"

namespace zv {

struct TCellAddressRange {
    TCellAddress TopLeft;
    TCellAddress BottomRight;

    // An unset corner raises ZvErr 168 naming it, the top-left first.
    static TCellAddressRange Create(const TCellAddress& topLeft, const TCellAddress& bottomRight);
    static TCellAddressRange Empty() { return {}; }
    bool IsEmpty() const { return TopLeft.IsNull() && BottomRight.IsNull(); }
    bool IsSet() const { return !IsEmpty(); }

    friend bool operator==(const TCellAddressRange&, const TCellAddressRange&) = default;
};

} // namespace zv
