/*
 * Builds a range from two corners once both are known to be set; the corners are stored as given,
 * without being ordered.
 */
#include "core/CellAddressRange.h"

#include "core/ZuraVezException.h"

namespace zv {

TCellAddressRange TCellAddressRange::Create(const TCellAddress& topLeft, const TCellAddress& bottomRight)
{
    if (topLeft.IsNull())
        RaiseZuraVezError(ZvErr::NullParameter, {u"TopLeft"});
    if (bottomRight.IsNull())
        RaiseZuraVezError(ZvErr::NullParameter, {u"BottomRight"});
    return TCellAddressRange{topLeft, bottomRight};
}

} // namespace zv
