#pragma once
// The workbook's table names grouped by family: a family is every name that
// is one stem (ignoring case) followed by a decimal number, or by none. A
// name a table wants that is held already takes the next number after the
// greatest of the stretch of its family that lies next to it in the names'
// order ignoring case; another name of the same stem (Table1x between Table1
// and Table2) ends a stretch. The index answers that number, and whether a
// stem with a plain decimal number is held, in a tree's depth instead of a
// walk over the family.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace zv {

class TTableNameFamilies {
public:
    TTableNameFamilies();
    ~TTableNameFamilies();
    TTableNameFamilies(const TTableNameFamilies&) = delete;
    TTableNameFamilies& operator=(const TTableNameFamilies&) = delete;

    // Each name of a workbook passes here once while it is held; the names
    // are unique ignoring case.
    void Add(std::u16string_view name);
    void Remove(std::u16string_view name);

    // The greatest number of the stretch of the family of the held name
    // `name` that holds it.
    int64_t StretchMost(std::u16string_view name) const;
    // The last number of the run of numbers from `first` whose names, the
    // stem followed by the plain decimal text of the number, are held;
    // first - 1 when that of `first` is not.
    int64_t LastHeldFrom(std::u16string_view stem, int64_t first) const;

    // The stem and number of a name: trailing decimal digits (1 when there
    // are none; an empty text is 0). A number past 64 bits makes the whole
    // text the stem.
    static std::pair<std::u16string, int64_t> Split(std::u16string_view text);
    static std::u16string Folded(std::u16string_view text);

private:
    friend struct TTableNameFamilyTree;
    struct TNode;
    struct TFamily;
    TFamily& FamilyOf(const std::u16string& foldedStem);
    TFamily* FindFamily(std::u16string_view foldedStem) const;
    // The families, other than the name's own, whose stem the folded name
    // begins with: the name ends a stretch of each.
    template <typename TVisit>
    void ForEachFamilyBroken(std::u16string_view folded, std::u16string_view foldedStem, TVisit&& visit) const;

    // Every name held, folded: the names that begin with a stem seen for
    // the first time are found here.
    std::set<std::u16string, std::less<>> names_;
    std::unordered_map<std::u16string, std::unique_ptr<TFamily>> families_;
    // The lengths of the stems seen: the stems a name may begin with are
    // looked for only at these lengths.
    std::set<size_t> stemLengths_;
    uint64_t seed_ = 0x9E3779B97F4A7C15ULL;
};

} // namespace zv
