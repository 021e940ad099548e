/*
 * Keeps the held names of each stem ready for two questions: the greatest number near a name, and
 * how far a run of numbers is taken. Add and Remove split a name into stem and number, fold it,
 * and update the family of that stem: a treap of its names, and runs for those with plain numbers.
 * They also update other families whose stem the name begins with, since it breaks their order.
 * The two queries read that state without changing it. Families are made by Add and stay, which
 * Remove relies on.
 */
#include "model/TableNameFamilies.h"

#include <algorithm>
#include <limits>

#include "core/StrUtils.h"
#include "core/ZuraVezException.h"
#include "model/XlsxTables.h"

namespace zv {

namespace {

// The least 64-bit value, so that an empty subtree or stretch never wins a std::max.
constexpr int64_t NoFamilyNumber = std::numeric_limits<int64_t>::min();

// Gives no leading zeros, which is how Add tells TABLE7 from TABLE007. The digits are ASCII, so
// widening them one by one is enough.
std::u16string PlainDecimalText(int64_t n)
{
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

bool BeginsWith(std::u16string_view text, std::u16string_view head)
{
    return text.size() >= head.size() && text.substr(0, head.size()) == head;
}

} // namespace

// A tree of the family's names (folded) in order, each node heaped by its
// weight, that keeps the greatest number below each node.
struct TTableNameFamilies::TNode {
    std::u16string Key;
    int64_t Number = 0;
    // The greatest Number in this node's whole subtree, itself included; Update must run after any
    // change of a child.
    int64_t Most = 0;
    uint64_t Weight = 0;
    std::unique_ptr<TNode> Left, Right;
};

// Members and Breakers together answer StretchMost, Plain answers LastHeldFrom. Runs in Plain
// never touch: neighbours are joined on Add, so the end of a run is the last number held in a row.
struct TTableNameFamilies::TFamily {
    std::unique_ptr<TNode> Members;
    // The names (folded) that begin with the stem but are of another
    // family: each ends a stretch.
    std::set<std::u16string, std::less<>> Breakers;
    // Runs first -> last of the numbers whose name is the stem followed by
    // their plain decimal text.
    std::map<int64_t, int64_t> Plain;
};

// The operations of a family's tree.
struct TTableNameFamilyTree {
    using TNode = TTableNameFamilies::TNode;
    using TOwned = std::unique_ptr<TNode>;

    static int64_t MostOf(const TOwned& t) { return t ? t->Most : NoFamilyNumber; }

    static void Update(TNode& t) { t.Most = std::max({t.Number, MostOf(t.Left), MostOf(t.Right)}); }

    // Splits into the keys before `key` (or up to it, when `keepEqual`) and the rest.
    static std::pair<TOwned, TOwned> Split(TOwned t, std::u16string_view key, bool keepEqual)
    {
        if (!t)
            return {};
        // When the root belongs to the left part, so does its whole left subtree, and just the
        // right one still needs cutting; the other case mirrors this. Nodes keep their relative
        // heights, so the heap order by weight survives.
        const bool left = keepEqual ? t->Key <= key : t->Key < key;
        if (left) {
            auto [a, b] = Split(std::move(t->Right), key, keepEqual);
            t->Right = std::move(a);
            Update(*t);
            return {std::move(t), std::move(b)};
        }
        auto [a, b] = Split(std::move(t->Left), key, keepEqual);
        t->Left = std::move(b);
        Update(*t);
        return {std::move(a), std::move(t)};
    }

    // Every key of a must come before every key of b: keys are not compared here, the weights
    // alone decide which root stays on top.
    static TOwned Merge(TOwned a, TOwned b)
    {
        if (!a)
            return b;
        if (!b)
            return a;
        if (a->Weight > b->Weight) {
            a->Right = Merge(std::move(a->Right), std::move(b));
            Update(*a);
            return a;
        }
        b->Left = Merge(std::move(a), std::move(b->Left));
        Update(*b);
        return b;
    }

    // The greatest number of the keys after `low` (all when nil).
    static int64_t MostAfter(const TNode* t, const std::u16string* low)
    {
        int64_t most = NoFamilyNumber;
        while (t) {
            // A key past low has its whole right subtree past low too, so the stored Most covers
            // it and the walk goes on to the left. One path down is enough.
            if (!low || t->Key > *low) {
                most = std::max({most, t->Number, MostOf(t->Right)});
                t = t->Left.get();
            } else {
                t = t->Right.get();
            }
        }
        return most;
    }

    static int64_t MostBefore(const TNode* t, const std::u16string* high)
    {
        int64_t most = NoFamilyNumber;
        while (t) {
            if (!high || t->Key < *high) {
                most = std::max({most, t->Number, MostOf(t->Left)});
                t = t->Right.get();
            } else {
                t = t->Left.get();
            }
        }
        return most;
    }

    // The greatest number of the keys strictly between the bounds (nil: open).
    static int64_t MostBetween(const TNode* t, const std::u16string* low, const std::u16string* high)
    {
        // Descends to the topmost node inside both bounds. Keys to its left are already below high
        // and keys to its right already above low, so each side has one bound left to check.
        while (t) {
            if (low && t->Key <= *low)
                t = t->Right.get();
            else if (high && t->Key >= *high)
                t = t->Left.get();
            else
                return std::max({t->Number, MostAfter(t->Left.get(), low), MostBefore(t->Right.get(), high)});
        }
        return NoFamilyNumber;
    }
};

TTableNameFamilies::TTableNameFamilies() = default;
TTableNameFamilies::~TTableNameFamilies() = default;

std::pair<std::u16string, int64_t> TTableNameFamilies::Split(std::u16string_view text)
{
    try {
        return TXlsxTableCache::SplitTrailingNumber(text);
    } catch (const EZuraVezException&) {
        // The whole text becomes a stem with number 1, so such a name forms a family of its own
        // instead of failing the Add.
        return {std::u16string(text), 1};
    }
}

std::u16string TTableNameFamilies::Folded(std::u16string_view text)
{
    // Folds one character to one, so the length stays and a folded stem is still the beginning of
    // its folded name.
    std::u16string folded(text);
    for (char16_t& c : folded)
        c = CharToUpper(c);
    return folded;
}

TTableNameFamilies::TFamily* TTableNameFamilies::FindFamily(std::u16string_view foldedStem) const
{
    const auto found = families_.find(std::u16string(foldedStem));
    return found != families_.end() ? found->second.get() : nullptr;
}

TTableNameFamilies::TFamily& TTableNameFamilies::FamilyOf(const std::u16string& foldedStem)
{
    if (TFamily* family = FindFamily(foldedStem))
        return *family;
    // A family, once seen, stays (empty) while the workbook lives: the names
    // that begin with its stem are gathered only this once.
    auto family = std::make_unique<TFamily>();
    // Names that share a beginning stand together in the sorted set, so the scan starts at the
    // stem and stops at the first name without it. Names added later reach Breakers through
    // ForEachFamilyBroken.
    for (auto at = names_.lower_bound(foldedStem); at != names_.end() && BeginsWith(*at, foldedStem); ++at)
        if (Folded(Split(*at).first) != foldedStem)
            family->Breakers.insert(*at);
    stemLengths_.insert(foldedStem.size());
    return *families_.emplace(foldedStem, std::move(family)).first->second;
}

template <typename TVisit>
void TTableNameFamilies::ForEachFamilyBroken(std::u16string_view folded, std::u16string_view foldedStem,
                                             TVisit&& visit) const
{
    // The lengths ascend, so the first one longer than the name ends the search.
    for (const size_t length : stemLengths_) {
        if (length > folded.size())
            break;
        const std::u16string_view head = folded.substr(0, length);
        if (head != foldedStem)
            if (TFamily* other = FindFamily(head))
                visit(*other);
    }
}

void TTableNameFamilies::Add(std::u16string_view name)
{
    std::u16string folded = Folded(name);
    // A name already held, in whatever case, must change nothing: a second node with its key would
    // outlive one Remove.
    if (!names_.insert(folded).second)
        return;
    const auto [stem, number] = Split(name);
    const std::u16string foldedStem = Folded(stem);
    TFamily& family = FamilyOf(foldedStem);
    ForEachFamilyBroken(folded, foldedStem, [&](TFamily& other) { other.Breakers.insert(folded); });

    // A name without digits counts as number 1 but does not occupy the text of 1, so it joins the
    // tree and not the runs.
    if (folded == foldedStem + PlainDecimalText(number)) {
        auto& plain = family.Plain;
        int64_t last = number;
        // Joins the new number with the runs on both sides. With runs 1->3 and 5->6, adding 4
        // takes last = 6 from the run at 5 and erases it, then stretches the run at 1 to 1->6. The
        // test against the maximum keeps number + 1 from overflowing.
        if (auto after = number < std::numeric_limits<int64_t>::max() ? plain.find(number + 1) : plain.end();
            after != plain.end()) {
            last = after->second;
            plain.erase(after);
        }
        if (auto before = plain.lower_bound(number); before != plain.begin() && std::prev(before)->second == number - 1) {
            std::prev(before)->second = last;
        } else {
            plain.emplace(number, last);
        }
    }

    auto node = std::make_unique<TNode>();
    node->Key = std::move(folded);
    node->Number = node->Most = number;
    // An xorshift step; from a nonzero seed it never reaches zero. Scattered weights keep the tree
    // shallow even when names arrive in sorted order.
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 7;
    seed_ ^= seed_ << 17;
    node->Weight = seed_;
    // The key is not in the tree yet, so the cut leaves a gap just where the node goes, and both
    // merges get their keys in order.
    auto [before, after] = TTableNameFamilyTree::Split(std::move(family.Members), node->Key, false);
    family.Members =
        TTableNameFamilyTree::Merge(TTableNameFamilyTree::Merge(std::move(before), std::move(node)), std::move(after));
}

void TTableNameFamilies::Remove(std::u16string_view name)
{
    const std::u16string folded = Folded(name);
    if (names_.erase(folded) == 0)
        return;
    const auto [stem, number] = Split(name);
    const std::u16string foldedStem = Folded(stem);
    // Add made this family when the name came in and families are not erased, so the lookup finds
    // it.
    TFamily& family = *FindFamily(foldedStem);
    ForEachFamilyBroken(folded, foldedStem, [&](TFamily& other) { other.Breakers.erase(folded); });

    if (folded == foldedStem + PlainDecimalText(number)) {
        auto& plain = family.Plain;
        // The run that holds the number is the last one starting at or before it. Removing 4 from
        // 1->6 leaves 1->3 and 5->6; at an end of a run one of the two parts is empty and is not
        // stored.
        auto run = std::prev(plain.upper_bound(number));
        const int64_t first = run->first, last = run->second;
        plain.erase(run);
        if (first < number)
            plain.emplace(first, number - 1);
        if (number < last)
            plain.emplace(number + 1, last);
    }

    // The first cut puts the key at the front of rest, the second isolates it in gone, which is
    // freed on return.
    auto [before, rest] = TTableNameFamilyTree::Split(std::move(family.Members), folded, false);
    auto [gone, after] = TTableNameFamilyTree::Split(std::move(rest), folded, true);
    family.Members = TTableNameFamilyTree::Merge(std::move(before), std::move(after));
}

int64_t TTableNameFamilies::StretchMost(std::u16string_view name) const
{
    const std::u16string folded = Folded(name);
    const TFamily* family = FindFamily(Folded(Split(name).first));
    if (!family)
        return NoFamilyNumber;
    // The nearest breakers on each side bound the stretch. With Table1, Table1x, Table2 and Table3
    // held, Table2 has TABLE1X as low and no high, giving 3, while Table1 gives 1. Names sort as
    // text, TABLE10 before TABLE2, so the greatest number need not stand last.
    const auto next = family->Breakers.upper_bound(folded);
    const std::u16string* high = next != family->Breakers.end() ? &*next : nullptr;
    const std::u16string* low = next != family->Breakers.begin() ? &*std::prev(next) : nullptr;
    return TTableNameFamilyTree::MostBetween(family->Members.get(), low, high);
}

int64_t TTableNameFamilies::LastHeldFrom(std::u16string_view stem, int64_t first) const
{
    const TFamily* family = FindFamily(Folded(stem));
    if (!family)
        return first - 1;
    // Looks at the last run starting at or before first. With the run 1->3, a first of 2 gives 3,
    // and a first of 5 gives 4, meaning that 5 is free.
    auto run = family->Plain.upper_bound(first);
    if (run == family->Plain.begin())
        return first - 1;
    --run;
    return run->second >= first ? run->second : first - 1;
}

} // namespace zv
