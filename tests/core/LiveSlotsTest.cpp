/*
 * Puts the class and a plain vector model through the same steps and compares every query after
 * each one. Apply changes both sides and checks the results that exist only during a change, such
 * as the number of slots dropped or the moves of a compaction; ExpectSame then compares the state
 * left behind. One test feeds the pair short step lists written by hand, another a long random
 * sequence. The last one uses the class alone and checks when it asks to be compacted.
 */
#include "core/LiveSlots.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace zv;

namespace {

// The same slots as a plain vector of entries with a mark each; the ids
// let a compaction be checked for what it moved where.
struct TPlainSlots {
    // Runs parallel to Marked, with an entry for marked slots too, so a step that changes the
    // length of one must change the other.
    std::vector<int> Ids;
    std::vector<bool> Marked;
    // Is not set back by Reset, so no id comes twice in a run and a wrong move in a compaction
    // cannot pass by coincidence.
    int NextId = 0;

    // Scans all slots, so that element p of the result is the slot at live position p. With slots
    // 1 and 3 of five marked it gives 0, 2, 4.
    std::vector<size_t> LiveSlots() const
    {
        std::vector<size_t> live;
        for (size_t s = 0; s < Marked.size(); ++s)
            if (!Marked[s])
                live.push_back(s);
        return live;
    }
};

// Mark and Remove differ at the end of the list: Mark leaves a marked last slot in place, while
// Remove drops it together with the marked slots right before it.
enum class TSlotOp { Append, PopBack, PopMarkedTail, Mark, Remove, Revive, Compact, Reset };

struct TSlotStep {
    TSlotOp Op;
    // Append, Reset: how many; Mark, Remove: the live position; Revive: the
    // n-th marked slot.
    size_t Arg = 0;
};

// Answers whether the class and the plain vector agree on every query.
void ExpectSame(const TLiveSlots& slots, const TPlainSlots& plain, const std::string& where)
{
    const std::vector<size_t> live = plain.LiveSlots();
    // The sizes are compared first because the loops below use them as bounds.
    ASSERT_EQ(slots.SlotCount(), plain.Marked.size()) << where;
    ASSERT_EQ(slots.LiveCount(), live.size()) << where;
    EXPECT_EQ(slots.HasMarks(), live.size() != plain.Marked.size()) << where;
    for (size_t p = 0; p < live.size(); ++p)
        ASSERT_EQ(slots.Slot(p), live[p]) << where << " position " << p;
    // The position one past the last live one maps to the slot count; with nothing live that is
    // position 0.
    EXPECT_EQ(slots.Slot(live.size()), plain.Marked.size()) << where << " end";
    // Counts the live slots before s, which is what Position gives for a marked s as well. With
    // slot 1 of five marked, the positions of 0 to 5 are 0, 1, 1, 2, 3, 4.
    size_t before = 0;
    // Runs one past the last slot, since Position and NextLive must answer for the end too.
    for (size_t s = 0; s <= plain.Marked.size(); ++s) {
        ASSERT_EQ(slots.Position(s), before) << where << " slot " << s;
        // NextLive gives s itself when s is live, and the slot count when only marked slots
        // follow.
        size_t next = s;
        while (next < plain.Marked.size() && plain.Marked[next])
            ++next;
        ASSERT_EQ(slots.NextLive(s), next) << where << " next from " << s;
        if (s < plain.Marked.size()) {
            ASSERT_EQ(slots.IsMarked(s), plain.Marked[s]) << where << " slot " << s;
            before += plain.Marked[s] ? 0 : 1;
        }
    }
}

// A step that needs a slot where there is none does nothing on either side, and positions wrap by
// modulo, so any step with any Arg can be applied in any state.
void Apply(TLiveSlots& slots, TPlainSlots& plain, const TSlotStep& step)
{
    switch (step.Op) {
    case TSlotOp::Append:
        for (size_t i = 0; i < step.Arg; ++i) {
            slots.Append();
            plain.Ids.push_back(plain.NextId++);
            plain.Marked.push_back(false);
        }
        break;
    case TSlotOp::PopBack:
        if (plain.Marked.empty())
            break;
        slots.PopBack();
        plain.Ids.pop_back();
        plain.Marked.pop_back();
        break;
    case TSlotOp::PopMarkedTail: {
        // Counted on the model first, to compare with the number the class returns; it is 0 when
        // the list is empty or its last slot is live.
        size_t dropped = 0;
        while (!plain.Marked.empty() && plain.Marked.back()) {
            plain.Ids.pop_back();
            plain.Marked.pop_back();
            ++dropped;
        }
        EXPECT_EQ(slots.PopMarkedTail(), dropped);
        break;
    }
    case TSlotOp::Mark: {
        const std::vector<size_t> live = plain.LiveSlots();
        if (live.empty())
            break;
        // Arg counts live slots only: with slot 0 marked, 0 picks slot 1. Repeating a Mark at 0
        // thus marks the list from the front.
        const size_t slot = live[step.Arg % live.size()];
        slots.Mark(slot);
        plain.Marked[slot] = true;
        break;
    }
    case TSlotOp::Remove: {
        const std::vector<size_t> live = plain.LiveSlots();
        if (live.empty())
            break;
        const size_t slot = live[step.Arg % live.size()];
        // Fixed before the loop below, whose pops change the size it is compared with.
        const bool last = slot + 1 == plain.Marked.size();
        slots.Remove(slot);
        plain.Marked[slot] = true;
        // The last goes with the marked slots before it; any other stays marked.
        while (last && !plain.Marked.empty() && plain.Marked.back()) {
            plain.Ids.pop_back();
            plain.Marked.pop_back();
        }
        break;
    }
    case TSlotOp::Revive: {
        std::vector<size_t> marked;
        for (size_t s = 0; s < plain.Marked.size(); ++s)
            if (plain.Marked[s])
                marked.push_back(s);
        if (marked.empty())
            break;
        // A revived slot comes back at its old index, which moves the live positions behind it up
        // by one.
        const size_t slot = marked[step.Arg % marked.size()];
        slots.Revive(slot);
        plain.Marked[slot] = false;
        break;
    }
    case TSlotOp::Compact: {
        // The ids moved as told must end as the live ids in order.
        std::vector<int> expected;
        for (size_t s : plain.LiveSlots())
            expected.push_back(plain.Ids[s]);
        std::vector<int> ids = plain.Ids;
        size_t lastTo = 0, moves = 0;
        // Each target must lie below its source and above all earlier targets. A later source is
        // then above every target already written, so entries can be moved in place without
        // overwriting one still to be read.
        const size_t left = slots.Compact([&](size_t from, size_t to) {
            EXPECT_LT(to, from);
            // The first move has no earlier target, and 0 is a valid one when slot 0 was marked.
            EXPECT_TRUE(moves == 0 || to > lastTo);
            lastTo = to;
            ++moves;
            ids[to] = ids[from];
        });
        // Entries from the returned count on are old copies. With ids 0 to 4 and slot 1 marked,
        // the moves leave 0, 2, 3, 4, 4, which is cut to four.
        ids.resize(left);
        EXPECT_EQ(ids, expected);
        plain.Ids = expected;
        plain.Marked.assign(expected.size(), false);
        break;
    }
    case TSlotOp::Reset:
        slots.Reset(step.Arg);
        plain.Ids.clear();
        plain.Marked.assign(step.Arg, false);
        for (size_t i = 0; i < step.Arg; ++i)
            plain.Ids.push_back(plain.NextId++);
        break;
    }
}

} // namespace

TEST(LiveSlots, AnswersAsAPlainVectorOfMarkedSlots)
{
    using enum TSlotOp;
    struct TCase {
        const char* Name;
        std::vector<TSlotStep> Steps;
    };
    // Positions are those at the time of the step. In the first case three marks at 0 take slots 0
    // to 2, so the mark at 5 takes slot 8, the last, and five more leave nothing live.
    const TCase cases[] = {
        {"first marked, then all", {{Append, 9}, {Mark, 0}, {Mark, 0}, {Mark, 0}, {Mark, 5}, {Mark, 0}, {Mark, 0},
                                    {Mark, 0}, {Mark, 0}, {Mark, 0}}},
        {"last marked, tail dropped", {{Append, 8}, {Mark, 7}, {Mark, 3}, {Mark, 5}, {PopMarkedTail}, {PopMarkedTail}}},
        {"marks of a power of two", {{Append, 16}, {Mark, 15}, {Mark, 7}, {Mark, 0}, {Append, 1}, {Mark, 13}}},
        {"appended among marks", {{Append, 5}, {Mark, 1}, {Append, 1}, {Append, 6}, {Mark, 9}, {Append, 3}}},
        {"popped until no mark is left", {{Append, 6}, {Mark, 4}, {PopBack}, {PopBack}, {Append, 2}, {Mark, 0}}},
        {"revived one by one", {{Append, 7}, {Mark, 2}, {Mark, 2}, {Revive, 1}, {Revive, 0}, {Mark, 6}}},
        {"compacted, then marked again", {{Append, 12}, {Mark, 1}, {Mark, 4}, {Mark, 9}, {Compact}, {Mark, 0},
                                          {Append, 2}, {Compact}, {Compact}}},
        {"removed from the end and elsewhere", {{Append, 6}, {Remove, 5}, {Remove, 1}, {Remove, 2}, {Remove, 2},
                                                {Remove, 1}, {Append, 1}, {Remove, 0}, {Remove, 0}}},
        {"reset among marks", {{Append, 5}, {Mark, 2}, {Reset, 3}, {Mark, 2}, {Reset, 0}, {PopBack}, {Append, 1}}},
        {"a run of marks longer than a look, then its first revived",
         {{Append, 40}, {Mark, 10}, {Mark, 10}, {Mark, 10}, {Mark, 10}, {Mark, 10}, {Mark, 10}, {Mark, 10},
          {Mark, 10}, {Mark, 10}, {Mark, 10}, {Mark, 10}, {Mark, 10}, {Mark, 10}, {Mark, 10}, {Mark, 10},
          {Mark, 10}, {Mark, 10}, {Mark, 10}, {Mark, 10}, {Mark, 10}, {Revive, 0}, {Mark, 29}, {Mark, 19}}},
    };
    for (const TCase& c : cases) {
        TLiveSlots slots;
        TPlainSlots plain;
        for (size_t i = 0; i < c.Steps.size(); ++i) {
            Apply(slots, plain, c.Steps[i]);
            ExpectSame(slots, plain, std::string(c.Name) + ", step " + std::to_string(i));
        }
    }
}

TEST(LiveSlots, LongRunOfMixedStepsAnswersAsThePlainVector)
{
    // Steps drawn with a fixed seed, weighted towards marking so that the
    // tree grows deep and is compacted now and then.
    std::mt19937 random(20261216);
    TLiveSlots slots;
    TPlainSlots plain;
    Apply(slots, plain, {TSlotOp::Append, 40});
    for (int i = 0; i < 3000; ++i) {
        // Of 20 picks, 5 append one to four slots, 1 pops the back, 1 drops a marked tail, 2
        // revive, 3 remove and the other 8 mark.
        const unsigned pick = random() % 20;
        // This draw is made even when another step replaces the mark, so adding or leaving out a
        // draw changes the whole sequence after it.
        TSlotStep step{TSlotOp::Mark, random()};
        if (pick < 5)
            step = {TSlotOp::Append, 1 + random() % 4};
        else if (pick < 6)
            step = {TSlotOp::PopBack};
        else if (pick < 7)
            step = {TSlotOp::PopMarkedTail};
        else if (pick < 9)
            step = {TSlotOp::Revive, random()};
        else if (pick < 12)
            step = {TSlotOp::Remove, random()};
        // Takes the place of the step drawn, so the class itself decides when the run compacts.
        if (slots.ShouldCompact())
            step = {TSlotOp::Compact};
        Apply(slots, plain, step);
        ExpectSame(slots, plain, "step " + std::to_string(i));
        // A failed ASSERT leaves only ExpectSame; without this stop the remaining steps would go
        // on from sides that already differ.
        if (testing::Test::HasFatalFailure())
            return;
    }
}

TEST(LiveSlots, CompactsOnlyOnceMarksOutnumberTheLive)
{
    TLiveSlots slots;
    for (int i = 0; i < 40; ++i)
        slots.Append();
    for (size_t i = 0; i < 20; ++i) {
        EXPECT_FALSE(slots.ShouldCompact()) << i;
        // Slot(0) is the first live slot, so each round marks a new one.
        slots.Mark(slots.Slot(0));
    }
    // 20 marks against 20 live slots are not enough; the next mark makes it 21 against 19.
    EXPECT_FALSE(slots.ShouldCompact());
    slots.Mark(slots.Slot(0));
    EXPECT_TRUE(slots.ShouldCompact());
    // A handful of marks in a short list stays.
    TLiveSlots few;
    for (int i = 0; i < 4; ++i)
        few.Append();
    for (int i = 0; i < 3; ++i)
        few.Mark(few.Slot(0));
    // 3 marks against 1 live slot outnumber it as well, so the ratio alone does not decide.
    EXPECT_FALSE(few.ShouldCompact());
}
