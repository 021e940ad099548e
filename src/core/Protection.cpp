#include "core/Protection.h"

#include "core/NumberConversions.h"
#include "core/ZuraVezException.h"

namespace zv {

void TProtectedRange::SetRanges(const std::vector<TXlsCellRange>* ranges)
{
    if (!ranges)
        RaiseZuraVezError(ZvErr::NullParameter, {u"aRanges"});
    for (size_t i = 0; i < ranges->size(); ++i)
        if ((*ranges)[i].IsNull())
            RaiseZuraVezError(ZvErr::NullParameter, {u"aRanges[" + IntToStr(static_cast<int64_t>(i)) + u"]"});
    Ranges = *ranges;
}

} // namespace zv
