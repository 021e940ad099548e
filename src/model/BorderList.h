#pragma once
// The workbook-wide tables of distinct borders and fills that cell formats
// refer to by index. Equal values are shared; each entry counts the formats
// registered on it.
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

    // Index of an equal entry (one more use), or of a new one.
    int32_t Add(const T& value);
    // A new entry whatever exists; the value now maps to it.
    int32_t Append(const T& value);
    // The index registered for the value of the entry at the index; indexes
    // at or below the fixed entries are answered as they are.
    int32_t MakeUnique(int32_t index);

protected:
    explicit TSharedValueTable(int32_t fixedEntries) : fixedEntries_(fixedEntries) {}

private:
    std::vector<T> entries_;
    std::vector<uint32_t> usage_;
    std::unordered_map<T, int32_t, TComparer, TComparer> map_;
    int32_t fixedEntries_;
};

class TBorderList : public TSharedValueTable<TZvBorders, TBorderEqualityComparer> {
public:
    TBorderList() : TSharedValueTable(1) {}
    int32_t AddBorder(const TZvBorders& value) { return Add(value); }
    int32_t AppendBorder(const TZvBorders& value) { return Append(value); }
    TZvBorders GetBorder(int32_t index) const { return Get(index); }
};

class TPatternList : public TSharedValueTable<TZvFillPattern, TPatternEqualityComparer> {
public:
    TPatternList() : TSharedValueTable(2) {}
    // A gradient fill without a gradient: XlsErr 86.
    int32_t AddPattern(const TZvFillPattern& value);
    int32_t AppendPattern(const TZvFillPattern& value);
    TZvFillPattern GetPattern(int32_t index) const { return Get(index); }
    // Entry 0 the empty fill, entry 1 pattern 18, both with automatic
    // colours, when the table holds fewer.
    void EnsureDefaultFills();
};

extern template class TSharedValueTable<TZvBorders, TBorderEqualityComparer>;
extern template class TSharedValueTable<TZvFillPattern, TPatternEqualityComparer>;

} // namespace zv
