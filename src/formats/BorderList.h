#pragma once
// The workbook-wide tables of distinct borders and fills. Cell formats hold
// an index into each; equal values share one entry, and every entry counts
// the formats registered on it so that a format changing its value in place
// never changes what other formats show.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/FillPattern.h"
#include "core/ZvBorders.h"

namespace zv {

template <class T, class TComparer>
class TSharedValueTable {
public:
    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
    // A copy of the entry; outside the table: "Index out of bounds".
    T Get(int32_t index) const;
    uint32_t UsageCount(int32_t index) const;

protected:
    // Entries below fixedEntries are never changed in place nor redirected.
    explicit TSharedValueTable(int32_t fixedEntries) : fixedEntries_(fixedEntries) {}

    // Index of an equal entry (one more use), or of a new one.
    int32_t Add(const T& value);
    // A new entry whatever exists; the value now maps to it.
    int32_t Append(const T& value);
    // The index to use for a format that had the entry at index and now
    // wants value: the entry itself, changed in place, when only that format
    // uses it (and, with keepFixed, it is no fixed entry); else an entry
    // equal to value. An entry changed in place is mapped to its new value
    // when it was mapped to its old one, or always with mapAlways.
    int32_t Replace(int32_t index, const T& value, bool keepFixed, bool mapAlways);
    // The index registered for the entry's value.
    int32_t MakeUnique(int32_t index);
    void Clear();

private:
    void CheckIndex(int32_t index) const;

    std::vector<uint32_t> usage_;
    std::vector<T> entries_;
    std::unordered_map<T, int32_t, TComparer, TComparer> map_;
    int32_t fixedEntries_;
};

class TBorderList : public TSharedValueTable<TZvBorders, TBorderEqualityComparer> {
public:
    TBorderList() : TSharedValueTable(1) {}
    int32_t AddBorder(const TZvBorders& value) { return Add(value); }
    int32_t AppendBorder(const TZvBorders& value) { return Append(value); }
    int32_t ReplaceBorder(int32_t index, const TZvBorders& value) { return Replace(index, value, false, false); }
    int32_t MakeUnique(int32_t index) { return TSharedValueTable::MakeUnique(index); }
    TZvBorders GetBorder(int32_t index) const { return Get(index); }
    void Clear() { TSharedValueTable::Clear(); }
};

class TPatternList : public TSharedValueTable<TZvFillPattern, TPatternEqualityComparer> {
public:
    // Entry 0 the empty fill, entry 1 pattern 18 (the gray fill that every
    // file lists second).
    TPatternList() : TSharedValueTable(2) {}
    // A gradient fill without a gradient: XlsErr 86.
    int32_t AddPattern(const TZvFillPattern& value);
    int32_t AppendPattern(const TZvFillPattern& value);
    int32_t ReplacePattern(int32_t index, const TZvFillPattern& value);
    int32_t MakeUnique(int32_t index) { return TSharedValueTable::MakeUnique(index); }
    TZvFillPattern GetPattern(int32_t index) const { return Get(index); }
    // Adds the two fixed entries when the table holds fewer.
    void EnsureDefaultFills();
    void Clear() { TSharedValueTable::Clear(); }
};

// The automatic-colour kind that an automatic foreground or background of a
// fill with this pattern stands for.
int32_t GetFillForegroundAutoKind(int32_t pattern);
int32_t GetFillBackgroundAutoKind(int32_t pattern);

extern template class TSharedValueTable<TZvBorders, TBorderEqualityComparer>;
extern template class TSharedValueTable<TZvFillPattern, TPatternEqualityComparer>;

} // namespace zv
