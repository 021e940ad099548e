/*
 * Marks each sector the first time an entry points at it and flags the source of a repeated or
 * out-of-range pointer.
 */
#include "containers/OleCycleDetector.h"

#include "containers/Ole2Header.h"

namespace zv {

TOleCycleDetector::TOleCycleDetector(int64_t size) : pointedAt_(static_cast<size_t>(size > 0 ? size : 0)) {}

void TOleCycleDetector::Preset(uint32_t sector)
{
    if (sector < pointedAt_.size())
        pointedAt_[sector] = true;
}

void TOleCycleDetector::NoteEntry(uint32_t target, uint32_t source)
{
    if (!IsOle2Sector(target))
        return;
    if (target == source)
        Flag(target);
    // If entries 3 and 5 both hold 7, entry 3 marks it and entry 5 is flagged.
    if (target < pointedAt_.size() && !pointedAt_[target])
        pointedAt_[target] = true;
    else
        Flag(source);
}

void TOleCycleDetector::Flag(uint32_t sector)
{
    // Created on the first flag, so null means none.
    if (!bad_)
        bad_ = std::make_unique<TBadSectorSet>();
    bad_->insert(sector);
}

std::unique_ptr<TBadSectorSet> TOleCycleDetector::TakeBadSectors()
{
    return std::move(bad_);
}

} // namespace zv
