#include "core/CellAddressRange.h"

#include "core/ZuraVezException.h"

namespace zv {

TCellAddressRange TCellAddressRange::Create(const TCellAddress& topLeft, const TCellAddress& bottomRight)
{
    if (topLeft.IsNull())
        RaiseZuraVezError(ZvErr{168}, {u"TopLeft"});
    if (bottomRight.IsNull())
        RaiseZuraVezError(ZvErr{168}, {u"BottomRight"});
    return TCellAddressRange{topLeft, bottomRight};
}

} // namespace zv
