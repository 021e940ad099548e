#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/StringComparer.h"
#include "core/ZuraVezException.h"
#include "model/XlsxTables.h"

namespace zv {
namespace {

struct TNamesIgnoringCase {
    bool operator()(const std::u16string& a, const std::u16string& b) const
    {
        return GetOrdinalIgnoreCaseComparer().Compare(a, b) < 0;
    }
};

using TNameSet = std::set<std::u16string, TNamesIgnoringCase>;

std::u16string Decimal(int64_t n)
{
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

std::pair<std::u16string, int64_t> SplitOrWhole(const std::u16string& text)
{
    try {
        return TXlsxTableCache::SplitTrailingNumber(text);
    } catch (const EZuraVezException&) {
        return {text, 1};
    }
}

// The plain model: a walk over the held names in order from the one found,
// in both directions while the names are of the family, then counting on
// from the greatest number until a name is free.
struct TWalkModel {
    TNameSet Held;
    const TNameSet* Defined = nullptr;

    bool Taken(const std::u16string& name) const { return Defined && Defined->contains(name); }

    std::u16string NextInFamily(const std::u16string& candidate, TNameSet::const_iterator found) const
    {
        auto [base, max] = SplitOrWhole(candidate);
        auto sameFamily = [&, &base = base](TNameSet::const_iterator at, int64_t& n) {
            auto [b, k] = SplitOrWhole(*at);
            if (GetOrdinalIgnoreCaseComparer().Compare(b, base) != 0)
                return false;
            n = k;
            return true;
        };
        int64_t k = 0;
        for (auto at = std::next(found); at != Held.end() && sameFamily(at, k); ++at)
            max = std::max(max, k);
        for (auto at = found; at != Held.begin() && sameFamily(std::prev(at), k); --at)
            max = std::max(max, k);
        for (;; ++max) {
            std::u16string next = base + Decimal(max + 1);
            if (!Held.contains(next) && !Taken(next))
                return next;
        }
    }

    std::u16string MakeUniqueName(const std::u16string& name) const
    {
        std::u16string candidate = name;
        for (;;) {
            if (const auto found = Held.find(candidate); found != Held.end())
                return NextInFamily(candidate, found);
            if (!Taken(candidate))
                return candidate;
            int64_t k = 1;
            while (Taken(name + Decimal(k)))
                ++k;
            candidate = name + Decimal(k);
            if (!Held.contains(candidate) && !Taken(candidate))
                return candidate;
        }
    }
};

bool DefinedNameHolds(void* context, std::u16string_view name)
{
    return static_cast<const TNameSet*>(context)->contains(std::u16string(name));
}

// Names of a few stems that begin one another, with numbers of ASCII and
// Arabic-Indic digits, leading zeros, cases apart and tails that put a name
// of another family between two of one.
std::u16string RandomTableName(std::mt19937& rng)
{
    static const std::u16string stems[] = {u"Table", u"TABLE", u"table", u"Tab", u"T", u"Ta_", u"", u"x"};
    static const std::u16string digits[] = {u"1", u"2", u"3", u"0", u"9", u"10", u"\u0661", u"12"};
    static const std::u16string tails[] = {u"x", u"_a", u"1x", u"b2"};
    std::u16string name = stems[rng() % std::size(stems)];
    for (uint32_t d = rng() % 3; d > 0; --d)
        name += digits[rng() % std::size(digits)];
    if (rng() % 5 == 0)
        name += tails[rng() % std::size(tails)];
    if (rng() % 40 == 0)
        name += u"99999999999999999999";
    return name;
}

TEST(TableNames, CopiedAndRenamedTablesTakeTheNamesTheWalkOverTheFamilyGives)
{
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        TXlsxTableCache cache;
        TWalkModel model;
        TNameSet defined;
        model.Defined = &defined;
        std::vector<std::unique_ptr<TXlsxTable>> tables;
        for (int32_t step = 0; step < 300; ++step) {
            const uint32_t what = rng() % 10;
            const std::u16string name = RandomTableName(rng);
            if (what < 5) {
                // A table added or copied: it takes a free name of its family.
                const std::u16string expected = model.MakeUniqueName(name);
                auto table = std::make_unique<TXlsxTable>();
                table->DisplayName = name;
                cache.Add(*table, DefinedNameHolds, &defined);
                ASSERT_EQ(table->Name, expected) << "seed " << seed << " step " << step;
                model.Held.insert(expected);
                tables.push_back(std::move(table));
            } else if (what < 7 && !tables.empty()) {
                // A table deleted, or renamed: it leaves the index and
                // comes back under another name.
                const size_t at = rng() % tables.size();
                TXlsxTable& table = *tables[at];
                cache.Remove(table);
                model.Held.erase(table.DisplayName);
                if (what == 6) {
                    table.DisplayName = name;
                    const std::u16string expected = model.MakeUniqueName(name);
                    cache.Add(table, DefinedNameHolds, &defined);
                    ASSERT_EQ(table.Name, expected) << "seed " << seed << " step " << step;
                    model.Held.insert(expected);
                } else {
                    tables.erase(tables.begin() + static_cast<std::ptrdiff_t>(at));
                }
            } else if (what == 7) {
                // A defined name of the workbook the table would meet.
                defined.insert(name);
            } else {
                ASSERT_EQ(cache.MakeUniqueName(name, DefinedNameHolds, &defined), model.MakeUniqueName(name))
                    << "seed " << seed << " step " << step;
            }
        }
        // A sheet's tables leave together.
        TXlsxTableList list;
        for (size_t i = 0; i < tables.size(); i += 2) {
            model.Held.erase(tables[i]->DisplayName);
            list.Add(std::move(tables[i]));
        }
        cache.RemoveTables(list);
        for (int32_t i = 0; i < 50; ++i) {
            const std::u16string name = RandomTableName(rng);
            ASSERT_EQ(cache.MakeUniqueName(name, DefinedNameHolds, &defined), model.MakeUniqueName(name))
                << "seed " << seed;
        }
    }
}

TEST(TableNames, AStretchOfTheFamilyEndsAtANameOfAnotherFamily)
{
    struct TCase {
        std::vector<std::u16string> Held;
        std::u16string Name, Expected;
    };
    const TCase cases[] = {
        // Table1x sorts between Table1 and Table3: the stretch of Table1 is
        // Table1 alone, and Table2 is free.
        {{u"Table1", u"Table1x", u"Table3"}, u"Table1", u"Table2"},
        {{u"Table1", u"Table1x", u"Table3"}, u"TABLE3", u"TABLE4"},
        // Table10 sorts before Table1x: it belongs to the stretch of Table1.
        {{u"Table1", u"Table10", u"Table1x", u"Table3"}, u"table1", u"table11"},
        // A run of plain numbers held after the stretch is passed over.
        {{u"T1", u"T1x", u"T2", u"T3", u"T4"}, u"T1", u"T5"},
        // Table names no number: it counts as 1.
        {{u"Table", u"Table1x"}, u"Table", u"Table2"},
    };
    for (const TCase& c : cases) {
        std::vector<std::unique_ptr<TXlsxTable>> owned;
        TXlsxTableCache cache;
        for (const auto& name : c.Held) {
            owned.push_back(std::make_unique<TXlsxTable>());
            owned.back()->DisplayName = name;
            cache.Add(*owned.back());
        }
        EXPECT_EQ(cache.MakeUniqueName(c.Name), c.Expected) << std::string(c.Name.begin(), c.Name.end());
    }
}

// The table at a cell, asked cell by cell, is the first of the list that
// holds it, as a walk of the list finds it: among tables that overlap (a
// damaged file's), beside empty ones, and again after a table is moved,
// added or removed between the questions.
TEST(TablesAtCells, TheIndexAnswersAsTheWalk)
{
    std::mt19937 random(7);
    TXlsxTableList list;
    auto add = [&](int32_t top, int32_t left, int32_t bottom, int32_t right) {
        auto t = std::make_unique<TXlsxTable>();
        t->SetRange(TXlsCellRange::Create(top, left, bottom, right));
        t->Name = u"T" + Decimal(list.Count());
        list.Add(std::move(t));
    };
    for (int i = 0; i < 60; ++i) {
        const auto top = static_cast<int32_t>(random() % 200), left = static_cast<int32_t>(random() % 20);
        // Mostly small, now and then a tall one; one in ten empty.
        const auto rows = static_cast<int32_t>(i % 7 == 0 ? random() % 150 : random() % 6);
        add(top, left, i % 10 == 9 ? top - 1 : top + rows, left + static_cast<int32_t>(random() % 4));
    }
    auto walk = [&](int32_t row, int32_t col) -> const TXlsxTable* {
        for (int32_t i = 0; i < list.Count(); ++i)
            if (list.GetItem(i).HasCell(row, col))
                return &list.GetItem(i);
        return nullptr;
    };
    auto compare = [&](const char* step) {
        SCOPED_TRACE(step);
        int32_t held = 0;
        for (int32_t row = -1; row <= 360; ++row)
            for (int32_t col = -1; col <= 25; ++col) {
                const TXlsxTable* expected = walk(row, col);
                ASSERT_EQ(list.FindAtCell(row, col), expected) << row << "," << col;
                held += expected != nullptr;
            }
        EXPECT_GT(held, 100);
    };
    compare("as made");
    // Moved far down: found where it went, no longer where it was.
    TXlsxTable& moved = list.EditItem(3);
    const TXlsCellRange before = moved.GetRange();
    moved.SetRange(TXlsCellRange::Create(300, 2, 310, 5));
    EXPECT_EQ(list.FindAtCell(305, 3), &list.GetItem(3));
    EXPECT_NE(list.FindAtCell(before.Top, before.Left), &list.GetItem(3));
    compare("after a move");
    add(0, 0, 359, 0);  // a column of its own, last in the list
    compare("after an addition");
    ASSERT_TRUE(list.Remove(list.GetItem(0)));
    compare("after a removal");
}

} // namespace
} // namespace zv
