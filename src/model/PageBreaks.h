#pragma once
// Manual page breaks of a sheet: between rows (horizontal) or between
// columns (vertical), each spanning a run of the other direction.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace zv {

struct TPageBreak {
    int32_t Key = 0;    // the row or column of the break, 0-based
    int32_t First = 0;  // first column (horizontal) or row (vertical) spanned
    int32_t Last = 0;
    // Set only by editing; false for breaks read from a file.
    bool Flag = false;
};

// Sorted by key, each key at most once.
class TPageBreakList {
public:
    // More are kept in memory but a BIFF8 record holds no more.
    static constexpr int32_t MaxBreaks = 1023;

    explicit TPageBreakList(bool horizontal) : horizontal_(horizontal) {}

    bool IsHorizontal() const { return horizontal_; }
    // The first break of a key wins; a later one is dropped.
    void AddBreak(const TPageBreak& pageBreak);
    // AddBreak for each, in order, with one sort: breaks of a file may come
    // in any order.
    void AddBreaks(const std::vector<TPageBreak>& breaks);
    // Found: the break's index; else where it would go.
    bool Find(int32_t key, int32_t& index) const;
    bool HasBreak(int32_t key) const;
    int32_t Count() const
    {
        if (!pending_.empty())
            Settle();
        return static_cast<int32_t>(breaks_.size() - deadCount_);
    }
    int32_t SavedCount() const { return std::min(Count(), MaxBreaks); }
    bool HasTooManyBreaks() const { return Count() > MaxBreaks; }
    const TPageBreak& operator[](int32_t index) const { return Breaks()[static_cast<size_t>(index)]; }
    const std::vector<TPageBreak>& Breaks() const
    {
        Settle();
        return breaks_;
    }
    // Appends the other list's breaks; the list itself: XlsErr 0.
    void CopyFrom(const TPageBreakList& other);
    void Clear()
    {
        breaks_.clear();
        pending_.clear();
        dead_.clear();
        deadCount_ = 0;
    }
    // Removes the break at the key; nothing when there is none.
    void DeleteBreak(int32_t key);

private:
    // Drops the deleted breaks, then takes the added ones into the sorted
    // ones.
    void Settle() const;
    // The position of the key among the held breaks, deleted ones too.
    size_t HeldPosition(int32_t key) const;

    bool horizontal_;
    // By key, one per key.
    mutable std::vector<TPageBreak> breaks_;
    // Added since, in order: breaks added one by one in descending order
    // are sorted once, not each moved past all the others.
    mutable std::vector<TPageBreak> pending_;
    // Deleted breaks stay in place, marked, until the next read by index:
    // deleting breaks one by one moves the later ones once, not each time.
    mutable std::vector<bool> dead_;
    mutable size_t deadCount_ = 0;
};

} // namespace zv
