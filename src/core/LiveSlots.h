#pragma once
// The slots of a list whose removals are marked instead of closing the gap.
// A tree of live counts (Fenwick, 1-based) finds the slot of a position
// among the live entries, and the position of a slot, in O(log n): entries
// removed one by one from anywhere then move none of the rest. While no
// slot is marked the class holds no tree and positions are slots, so a list
// that never removes pays nothing but a counter.
//
// The owner keeps its entries in a vector of SlotCount() and tells this
// class of every change to that vector (Append, PopBack, Reset, Compact).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zv {

class TLiveSlots {
public:
    size_t SlotCount() const { return slots_; }
    size_t LiveCount() const { return slots_ - marked_; }
    size_t MarkedCount() const { return marked_; }
    bool HasMarks() const { return marked_ > 0; }
    bool IsMarked(size_t slot) const { return marked_ > 0 && gone_[slot]; }

    // The slot of the live entry at the position; a position of LiveCount()
    // gives SlotCount().
    size_t Slot(size_t position) const { return marked_ == 0 ? position : FindSlot(position); }
    // The live entries before the slot.
    size_t Position(size_t slot) const { return marked_ == 0 ? slot : LiveBefore(slot); }
    // The first live slot at or after the slot (at most SlotCount());
    // SlotCount() for none.
    size_t NextLive(size_t slot) const { return marked_ == 0 ? slot : SkipMarked(slot); }

    // A live slot at the end.
    void Append()
    {
        ++slots_;
        if (marked_ > 0)
            GrowTree();
    }
    // Drops the last slot, live or marked.
    void PopBack();
    // Drops the marked slots at the end; answers how many went.
    size_t PopMarkedTail();
    // All of n slots live, no marks.
    void Reset(size_t slots = 0);
    // Takes a live slot out: the last goes at once, with the marked slots
    // before it, any other is marked. The owner then shrinks its vector to
    // SlotCount() and compacts when ShouldCompact() says so.
    void Remove(size_t slot);
    // The slot must be live.
    void Mark(size_t slot);
    // The slot must be marked.
    void Revive(size_t slot);

    // Marks outnumber the live entries (and are more than a handful): each
    // live entry is then passed over for at most one mark, and a walk over
    // the slots stays linear in the live entries.
    bool ShouldCompact() const { return marked_ > 16 && marked_ * 2 > slots_; }
    // Closes the gaps: calls move(from, to) for each live slot that moves
    // down, in slot order, then holds the live entries with no marks.
    // Answers the slot count left, to which the owner shrinks its vector.
    template <class TMove>
    size_t Compact(TMove&& move)
    {
        if (marked_ == 0)
            return slots_;
        size_t to = 0;
        for (size_t from = 0; from < slots_; ++from)
            if (!gone_[from]) {
                if (to != from)
                    move(from, to);
                ++to;
            }
        Reset(to);
        return to;
    }

private:
    size_t SkipMarked(size_t slot) const;
    void GrowTree();
    size_t FindSlot(size_t position) const;
    size_t LiveBefore(size_t slot) const;
    void ChangeLive(size_t slot, int32_t delta);
    void Unmarked();

    size_t slots_ = 0;
    size_t marked_ = 0;
    // Both empty while nothing is marked.
    std::vector<bool> gone_;
    // Node i counts the live slots of (i - lowbit(i), i]; node 0 unused.
    std::vector<uint32_t> live_;
};

} // namespace zv
