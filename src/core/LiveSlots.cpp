#include "core/LiveSlots.h"

#include <algorithm>

namespace zv {

namespace {

size_t LowestBit(size_t i) { return i & (~i + 1); }

} // namespace

size_t TLiveSlots::FindSlot(size_t position) const
{
    // The largest slot whose live entries before it number at most the
    // position: the tree is descended by halving steps.
    size_t slot = 0;
    size_t left = position + 1;
    size_t step = 1;
    while (step * 2 <= slots_)
        step *= 2;
    for (; step > 0; step /= 2)
        if (slot + step <= slots_ && live_[slot + step] < left) {
            slot += step;
            left -= live_[slot];
        }
    return slot;
}

size_t TLiveSlots::LiveBefore(size_t slot) const
{
    size_t count = 0;
    for (size_t i = slot; i > 0; i -= LowestBit(i))
        count += live_[i];
    return count;
}

size_t TLiveSlots::SkipMarked(size_t slot) const
{
    // A short run of marks is passed by looking; a longer one through the
    // tree, so that stepping past the room many removals left in one place
    // costs no walk over it.
    constexpr size_t looked = 8;
    for (const size_t end = std::min(slot + looked, slots_); slot < end; ++slot)
        if (!gone_[slot])
            return slot;
    return slot < slots_ ? FindSlot(LiveBefore(slot)) : slots_;
}

void TLiveSlots::ChangeLive(size_t slot, int32_t delta)
{
    for (size_t i = slot + 1; i < live_.size(); i += LowestBit(i))
        live_[i] = static_cast<uint32_t>(static_cast<int64_t>(live_[i]) + delta);
}

void TLiveSlots::Unmarked()
{
    if (marked_ > 0)
        return;
    gone_.clear();
    live_.clear();
}

void TLiveSlots::GrowTree()
{
    gone_.push_back(false);
    // The new node counts itself and the slots of the range it covers.
    const size_t i = slots_;
    live_.push_back(static_cast<uint32_t>(1 + LiveBefore(i - 1) - LiveBefore(i - LowestBit(i))));
}

void TLiveSlots::PopBack()
{
    if (slots_ == 0)
        return;
    --slots_;
    if (marked_ == 0)
        return;
    // The last node covers only slots before it: no other node counts it.
    if (gone_.back())
        --marked_;
    gone_.pop_back();
    live_.pop_back();
    Unmarked();
}

size_t TLiveSlots::PopMarkedTail()
{
    size_t dropped = 0;
    while (marked_ > 0 && gone_.back()) {
        PopBack();
        ++dropped;
    }
    return dropped;
}

void TLiveSlots::Reset(size_t slots)
{
    slots_ = slots;
    marked_ = 0;
    gone_.clear();
    live_.clear();
}

void TLiveSlots::Remove(size_t slot)
{
    if (slot + 1 == slots_) {
        PopBack();
        PopMarkedTail();
    } else {
        Mark(slot);
    }
}

void TLiveSlots::Mark(size_t slot)
{
    if (marked_ == 0) {
        // The tree of all slots live, built bottom-up in one pass.
        gone_.assign(slots_, false);
        live_.assign(slots_ + 1, 0);
        for (size_t i = 1; i <= slots_; ++i) {
            live_[i] += 1;
            if (const size_t up = i + LowestBit(i); up <= slots_)
                live_[up] += live_[i];
        }
    }
    gone_[slot] = true;
    ++marked_;
    ChangeLive(slot, -1);
}

void TLiveSlots::Revive(size_t slot)
{
    gone_[slot] = false;
    --marked_;
    ChangeLive(slot, 1);
    Unmarked();
}

} // namespace zv
