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

void TPageBreakList::AddBreaks(const std::vector<TPageBreak>& breaks)
{
    if (breaks.size() == 1) {
        AddBreak(breaks.front());
        return;
    }
    // The held breaks stand first, so a stable sort keeps the first break
    // of each key, as one AddBreak after the other would.
    breaks_.insert(breaks_.end(), breaks.begin(), breaks.end());
    std::stable_sort(breaks_.begin(), breaks_.end(),
                     [](const TPageBreak& a, const TPageBreak& b) { return a.Key < b.Key; });
    breaks_.erase(std::unique(breaks_.begin(), breaks_.end(),
                              [](const TPageBreak& a, const TPageBreak& b) { return a.Key == b.Key; }),
                  breaks_.end());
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
    AddBreaks(other.breaks_);
}

} // namespace zv
