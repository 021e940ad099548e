/*
 * Stores border and fill values in index order and counts the uses of each entry. A hash map leads
 * from a value to one index, but appending can create equal entries, so several may exist while
 * the map names the latest. An entry is changed in place if nothing else relies on it; otherwise
 * the caller gets another index and has to store it. Entries are not removed singly, so an index
 * holds until the table is cleared.
 */
#include "formats/BorderList.h"

#include "core/ExcelColor.h"
#include "core/ZuraVezException.h"

namespace zv {

template <class T, class C>
void TSharedValueTable<T, C>::CheckIndex(int32_t index) const
{
    if (index < 0 || index >= Count())
        RaiseIndexOutOfBounds();
}

template <class T, class C>
T TSharedValueTable<T, C>::Get(int32_t index) const
{
    CheckIndex(index);
    return entries_[index];
}

template <class T, class C>
uint32_t TSharedValueTable<T, C>::UsageCount(int32_t index) const
{
    CheckIndex(index);
    return usage_[index];
}

template <class T, class C>
int32_t TSharedValueTable<T, C>::Add(const T& value)
{
    auto it = map_.find(value);
    if (it != map_.end()) {
        ++usage_[it->second];
        return it->second;
    }
    return Append(value);
}

// An equal entry that was there keeps its index and its uses, but later calls of Add find the new
// one.
template <class T, class C>
int32_t TSharedValueTable<T, C>::Append(const T& value)
{
    const int32_t index = Count();
    entries_.push_back(value);
    usage_.push_back(1);
    map_.insert_or_assign(value, index);
    return index;
}

template <class T, class C>
int32_t TSharedValueTable<T, C>::Replace(int32_t index, const T& value, bool keepFixed, bool mapAlways)
{
    CheckIndex(index);
    if (usage_[index] > 1 || (keepFixed && index < fixedEntries_)) {
        // Other formats (or every file) rely on the entry as it is.
        const int32_t r = Add(value);
        if (r != index && usage_[index] > 0)
            --usage_[index];
        return r;
    }
    // The map may name another, equal entry. Its mapping must survive, so the old value is
    // unmapped only if it leads to this index.
    auto it = map_.find(entries_[index]);
    const bool mapped = it != map_.end() && it->second == index;
    if (mapped)
        map_.erase(it);
    entries_[index] = value;
    if (mapped || mapAlways)
        map_.insert_or_assign(value, index);
    usage_[index] = 1;
    return index;
}

// Leads a duplicate to the entry the map names and moves one use with it. If entries 3 and 7 are
// equal and the map names 7, then 3 gives 7. Fixed entries and indexes past the end come back as
// they are.
template <class T, class C>
int32_t TSharedValueTable<T, C>::MakeUnique(int32_t index)
{
    if (index < fixedEntries_ || index >= Count())
        return index;
    auto it = map_.find(entries_[index]);
    if (it == map_.end() || it->second == index)
        return index;
    if (usage_[index] != 0)
        --usage_[index];
    ++usage_[it->second];
    return it->second;
}

template <class T, class C>
void TSharedValueTable<T, C>::Clear()
{
    usage_.clear();
    entries_.clear();
    map_.clear();
}

// The member templates are defined in this file alone, so a table for another value type needs its
// own instantiation here.
template class TSharedValueTable<TZvBorders, TBorderEqualityComparer>;
template class TSharedValueTable<TZvFillPattern, TPatternEqualityComparer>;

namespace {

void CheckGradient(const TZvFillPattern& value)
{
    if (value.Pattern == TZvFillPattern::PatternGradient && !value.GetGradient())
        RaiseXlsAdapterError(XlsErr::GradientMissing);
}

} // namespace

int32_t TPatternList::AddPattern(const TZvFillPattern& value)
{
    CheckGradient(value);
    return Add(value);
}

int32_t TPatternList::AppendPattern(const TZvFillPattern& value)
{
    CheckGradient(value);
    return Append(value);
}

int32_t TPatternList::ReplacePattern(int32_t index, const TZvFillPattern& value)
{
    CheckGradient(value);
    return Replace(index, value, true, true);
}

// An empty table gets both entries, since the second test sees the count of 1 that the first
// append leaves. An entry already at index 0 is kept.
void TPatternList::EnsureDefaultFills()
{
    if (Count() == 0)
        Append(TZvFillPattern::CreateDefault());
    if (Count() <= 1) {
        TZvFillPattern gray = TZvFillPattern::CreateDefault();
        gray.Pattern = 18;
        Append(gray);
    }
}

// Solid and gradient fills swap the two kinds: their automatic foreground stands for the default
// background. The background function below mirrors this and has to change with it.
int32_t GetFillForegroundAutoKind(int32_t pattern)
{
    return pattern == TZvFillPattern::PatternSolid || pattern == TZvFillPattern::PatternGradient
               ? TExcelColor::AutoDefaultBackground
               : TExcelColor::AutoDefaultForeground;
}

int32_t GetFillBackgroundAutoKind(int32_t pattern)
{
    return pattern == TZvFillPattern::PatternSolid || pattern == TZvFillPattern::PatternGradient
               ? TExcelColor::AutoDefaultForeground
               : TExcelColor::AutoDefaultBackground;
}

} // namespace zv
