#pragma once
// A run-length list over the indexes 0..MaxIndex (the columns of a sheet):
// runs of equal settings, ordered, never overlapping, and never two equal
// runs side by side. T is a run: int32_t First and Last (inclusive) and
// bool SameValues(const T&) comparing the settings only.
//
// The list never holds more runs than it has indexes, whatever a file says.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Exception.h"

namespace zv {

template <class T>
class TRleList {
public:
    explicit TRleList(int32_t maxIndex) : max_(maxIndex) {}

    int32_t MaxIndex() const { return max_; }
    int32_t Count() const { return static_cast<int32_t>(runs_.size()); }
    bool IsEmpty() const { return runs_.empty(); }
    // Outside 0..Count-1: "Index out of bounds".
    const T& GetItem(int32_t index) const
    {
        if (index < 0 || index >= Count())
            RaiseIndexOutOfBounds();
        return runs_[index];
    }
    const T* Last() const { return runs_.empty() ? nullptr : &runs_.back(); }
    void Clear() { runs_.clear(); }
    void CopyFrom(const TRleList& other) { runs_ = other.runs_; }

    // The run holding an index; nil outside 0..MaxIndex or in a gap.
    const T* FindItem(int32_t index) const
    {
        if (index < 0 || index > max_)
            return nullptr;
        size_t i = LowerRun(index);
        return i < runs_.size() && runs_[i].First <= index ? &runs_[i] : nullptr;
    }

    // Adds a run clipped to 0..MaxIndex over whatever it covers, joining an
    // equal neighbour that touches it.
    void AddItem(T run)
    {
        run.First = std::max(run.First, 0);
        run.Last = std::min(run.Last, max_);
        if (run.Last < run.First)
            return;
        size_t i = LowerRun(run.First);
        size_t j = i;
        std::optional<T> before, after;
        while (j < runs_.size() && runs_[j].First <= run.Last) {
            const T& r = runs_[j];
            if (r.First < run.First) {
                before = r;
                before->Last = run.First - 1;
            }
            if (r.Last > run.Last) {
                after = r;
                after->First = run.Last + 1;
            }
            ++j;
        }
        std::vector<T> middle;
        if (before)
            middle.push_back(*before);
        middle.push_back(run);
        if (after)
            middle.push_back(*after);
        // Overwrite the runs covered in place and move the rest only by the
        // difference: a run replacing one moves nothing.
        const size_t covered = j - i, common = std::min(covered, middle.size());
        std::copy(middle.begin(), middle.begin() + static_cast<std::ptrdiff_t>(common), runs_.begin() + i);
        if (covered > common)
            runs_.erase(runs_.begin() + i + common, runs_.begin() + j);
        else
            runs_.insert(runs_.begin() + i + common, middle.begin() + static_cast<std::ptrdiff_t>(common), middle.end());
        // Only the new run can have equal neighbours.
        size_t at = i + (before ? 1 : 0);
        JoinAround(at);
    }

    // Applies change to a copy of every run part inside first..last and fills
    // the gaps there with what factory(first, last) gives (std::nullopt: the
    // gap stays); the results are added back, joining equal neighbours.
    template <class Change, class Factory>
    void ApplyToRange(int32_t first, int32_t last, Change change, Factory factory)
    {
        first = std::max(first, 0);
        last = std::min(last, max_);
        if (last < first)
            return;
        std::vector<T> made;
        int64_t next = first;
        for (size_t i = LowerRun(first); i < runs_.size() && runs_[i].First <= last; ++i) {
            const T& r = runs_[i];
            if (r.First > next)
                AddMade(made, factory(static_cast<int32_t>(next), r.First - 1));
            T part = r;
            part.First = std::max(r.First, first);
            part.Last = std::min(r.Last, last);
            change(part);
            made.push_back(part);
            next = int64_t{part.Last} + 1;
        }
        if (next <= last)
            AddMade(made, factory(static_cast<int32_t>(next), last));
        for (const T& m : made)
            AddItem(m);
    }

    // Changes every run in place, then joins runs that became equal.
    template <class Change>
    void ChangeAll(Change change)
    {
        for (T& r : runs_)
            change(r);
        for (size_t i = runs_.size(); i-- > 1;)
            if (runs_[i - 1].Last + 1 == runs_[i].First && runs_[i - 1].SameValues(runs_[i])) {
                runs_[i - 1].Last = runs_[i].Last;
                runs_.erase(runs_.begin() + i);
            }
    }

    // Copies of the run parts inside first..last.
    std::vector<T> CopyRange(int32_t first, int32_t last) const
    {
        std::vector<T> out;
        for (size_t i = LowerRun(std::max(first, 0)); i < runs_.size() && runs_[i].First <= last; ++i) {
            T part = runs_[i];
            part.First = std::max(part.First, first);
            part.Last = std::min(part.Last, last);
            out.push_back(part);
        }
        return out;
    }

    // Removes first..last from the runs (nothing moves).
    void ClearRange(int32_t first, int32_t last)
    {
        first = std::max(first, 0);
        last = std::min(last, max_);
        if (last < first)
            return;
        std::vector<T> kept;
        kept.reserve(runs_.size() + 1);
        for (const T& r : runs_) {
            if (r.Last < first || r.First > last) {
                kept.push_back(r);
                continue;
            }
            if (r.First < first) {
                T left = r;
                left.Last = first - 1;
                kept.push_back(left);
            }
            if (r.Last > last) {
                T right = r;
                right.First = last + 1;
                kept.push_back(right);
            }
        }
        runs_ = std::move(kept);
    }

    // Moves everything at and after `at` by delta indexes (negative: the
    // indexes at..at-delta-1 are removed first). A run that reached
    // MaxIndex - 1 or beyond (to the end of the sheet) keeps reaching the
    // end; what is pushed beyond MaxIndex is cut off.
    void Shift(int32_t at, int32_t delta)
    {
        if (delta == 0)
            return;
        if (delta < 0)
            ClearRange(at, static_cast<int32_t>(std::min<int64_t>(int64_t{at} - delta - 1, max_)));
        std::vector<T> moved;
        moved.reserve(runs_.size() + 1);
        for (const T& r : runs_) {
            const bool toEnd = r.Last >= max_ - 1;
            T m = r;
            if (r.First >= at) {
                m.First = Clip(int64_t{r.First} + delta);
                m.Last = toEnd ? r.Last : Clip(int64_t{r.Last} + delta);
            } else if (r.Last >= at) {
                // The run holds the place: inserted indexes become a gap in it.
                if (delta > 0) {
                    T left = r;
                    left.Last = at - 1;
                    moved.push_back(left);
                    m.First = Clip(int64_t{at} + delta);
                }
                m.Last = toEnd ? r.Last : Clip(int64_t{r.Last} + delta);
            }
            if (m.First <= max_ && m.First <= m.Last)
                moved.push_back(m);
        }
        runs_ = std::move(moved);
        ChangeAll([](T&) {});
    }

    // Largest Last among the runs that do not reach to the end, for the
    // checks of inserting.
    int32_t LastBoundedIndex() const
    {
        for (size_t i = runs_.size(); i-- > 0;)
            if (runs_[i].Last < max_ - 1)
                return runs_[i].Last;
        return -1;
    }

    auto begin() const { return runs_.begin(); }
    auto end() const { return runs_.end(); }

private:
    // First run whose Last is at or after the index.
    size_t LowerRun(int32_t index) const
    {
        return static_cast<size_t>(
            std::lower_bound(runs_.begin(), runs_.end(), index, [](const T& r, int32_t i) { return r.Last < i; }) -
            runs_.begin());
    }

    int32_t Clip(int64_t index) const { return static_cast<int32_t>(std::min<int64_t>(index, int64_t{max_} + 1)); }

    static void AddMade(std::vector<T>& made, std::optional<T> run)
    {
        if (run)
            made.push_back(*run);
    }

    void JoinAround(size_t at)
    {
        if (at + 1 < runs_.size() && runs_[at].Last + 1 == runs_[at + 1].First && runs_[at].SameValues(runs_[at + 1])) {
            runs_[at].Last = runs_[at + 1].Last;
            runs_.erase(runs_.begin() + at + 1);
        }
        if (at > 0 && runs_[at - 1].Last + 1 == runs_[at].First && runs_[at - 1].SameValues(runs_[at])) {
            runs_[at - 1].Last = runs_[at].Last;
            runs_.erase(runs_.begin() + at);
        }
    }

    std::vector<T> runs_;
    int32_t max_;
};

} // namespace zv
