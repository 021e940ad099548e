/*
 * Keeps a sheet's page breaks sorted by key while putting off the costly part of each edit.
 * Additions only go onto a pending list and deletions only mark an entry dead; Settle applies both
 * to the sorted vector when a reader needs it. HasBreak and DeleteBreak can work with marks
 * outstanding but not with pending additions, so they settle those first. Because const readers
 * may rewrite the vectors, an index or reference taken earlier does not hold after an edit and the
 * next read.
 */
#include "model/PageBreaks.h"

#include <algorithm>

#include "core/ZuraVezException.h"

namespace zv {

bool TPageBreakList::Find(int32_t key, int32_t& index) const
{
    Settle();
    auto it = std::lower_bound(breaks_.begin(), breaks_.end(), key,
                               [](const TPageBreak& b, int32_t k) { return b.Key < k; });
    index = static_cast<int32_t>(it - breaks_.begin());
    return it != breaks_.end() && it->Key == key;
}

// The result is only an insertion point, so callers must still compare the key found there.
// Pending breaks are not searched.
size_t TPageBreakList::HeldPosition(int32_t key) const
{
    const auto it = std::lower_bound(breaks_.begin(), breaks_.end(), key,
                                     [](const TPageBreak& b, int32_t k) { return b.Key < k; });
    return static_cast<size_t>(it - breaks_.begin());
}

bool TPageBreakList::HasBreak(int32_t key) const
{
    if (!pending_.empty())
        Settle();
    const size_t at = HeldPosition(key);
    return at < breaks_.size() && breaks_[at].Key == key && (deadCount_ == 0 || !dead_[at]);
}

void TPageBreakList::AddBreak(const TPageBreak& pageBreak) { pending_.push_back(pageBreak); }

void TPageBreakList::AddBreaks(const std::vector<TPageBreak>& breaks)
{
    pending_.insert(pending_.end(), breaks.begin(), breaks.end());
}

void TPageBreakList::Settle() const
{
    // Deletions go first: a key deleted and then added again must not meet its old entry, or the
    // new break would be dropped as a duplicate.
    if (deadCount_ > 0) {
        size_t kept = 0;
        for (size_t i = 0; i < breaks_.size(); ++i)
            if (!dead_[i])
                breaks_[kept++] = breaks_[i];
        breaks_.resize(kept);
        dead_.clear();
        deadCount_ = 0;
    }
    if (pending_.empty())
        return;
    // A few breaks between readings go to their places one by one.
    if (pending_.size() <= 8) {
        for (const TPageBreak& b : pending_) {
            auto it = std::lower_bound(breaks_.begin(), breaks_.end(), b.Key,
                                       [](const TPageBreak& x, int32_t k) { return x.Key < k; });
            if (it == breaks_.end() || it->Key != b.Key)
                breaks_.insert(it, b);
        }
        pending_.clear();
        return;
    }
    // The held breaks stand first, so a stable sort keeps the first break
    // of each key, as one AddBreak after the other would.
    breaks_.insert(breaks_.end(), pending_.begin(), pending_.end());
    pending_.clear();
    std::stable_sort(breaks_.begin(), breaks_.end(),
                     [](const TPageBreak& a, const TPageBreak& b) { return a.Key < b.Key; });
    breaks_.erase(std::unique(breaks_.begin(), breaks_.end(),
                              [](const TPageBreak& a, const TPageBreak& b) { return a.Key == b.Key; }),
                  breaks_.end());
}

void TPageBreakList::DeleteBreak(int32_t key)
{
    if (!pending_.empty())
        Settle();
    const size_t at = HeldPosition(key);
    if (at >= breaks_.size() || breaks_[at].Key != key)
        return;
    // Marks are sized at the first deletion after a settle; breaks_ keeps its length for as long
    // as deadCount_ is above zero.
    if (deadCount_ == 0)
        dead_.assign(breaks_.size(), false);
    if (!dead_[at]) {
        dead_[at] = true;
        ++deadCount_;
    }
}

void TPageBreakList::CopyFrom(const TPageBreakList& other)
{
    if (&other == this)
        RaiseXlsAdapterError(XlsErr::InternalError);
    AddBreaks(other.Breaks());
}

} // namespace zv
