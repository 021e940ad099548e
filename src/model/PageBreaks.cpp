#include "model/PageBreaks.h"

#include <algorithm>

#include "core/ZuraVezException.h"

namespace zv {

bool TPageBreakList::Find(int32_t key, int32_t& index) const
{
    auto it = std::lower_bound(breaks_.begin(), breaks_.end(), key,
                               [](const TPageBreak& b, int32_t k) { return b.Key < k; });
    index = static_cast<int32_t>(it - breaks_.begin());
    return it != breaks_.end() && it->Key == key;
}

bool TPageBreakList::HasBreak(int32_t key) const
{
    int32_t index;
    return Find(key, index);
}

void TPageBreakList::AddBreak(const TPageBreak& pageBreak)
{
    int32_t index;
    if (Find(pageBreak.Key, index))
        return;
    breaks_.insert(breaks_.begin() + index, pageBreak);
}

void TPageBreakList::DeleteBreak(int32_t key)
{
    int32_t index;
    if (Find(key, index))
        breaks_.erase(breaks_.begin() + index);
}

void TPageBreakList::CopyFrom(const TPageBreakList& other)
{
    if (&other == this)
        RaiseXlsAdapterError(XlsErr::InternalError);
    for (const TPageBreak& b : other.breaks_)
        AddBreak(b);
}

} // namespace zv
