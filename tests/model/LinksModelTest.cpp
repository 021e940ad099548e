// Range lists, the data-validation list and the hyperlink list with its
// spatial index.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/ByteReader.h"
#include "model/DataValidation.h"
#include "model/HyperLinks.h"
#include "model/RangeValuesList.h"
#include "model/ModelTestUtil.h"

namespace zv {
namespace {

using test::Bytes;

// Plain copy of a range's four inclusive bounds. The defaulted comparison lets a whole list be
// checked with one vector comparison, which fixes the order of the ranges as well as their bounds.
struct TSpan {
    int32_t FirstRow, LastRow, FirstCol, LastCol;
    friend bool operator==(const TSpan&, const TSpan&) = default;
};

// Reads the list through Count and GetItem in index order and does not sort, so an expected value
// in these tests has to name the ranges in the order the list keeps them.
std::vector<TSpan> Spans(const TRangeValuesList& list)
{
    std::vector<TSpan> out;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TExcelRange& r = list.GetItem(i);
        out.push_back({r.FirstRow, r.LastRow, r.FirstCol, r.LastCol});
    }
    return out;
}

TEST(RangeValuesList, AddMergedJoinsTouchingRangesOnce)
{
    // The last flag is what this test varies: with true AddMerged joins ranges, with false, as in
    // the plain list below, it just appends.
    TRangeValuesList list({432, true, true, true});
    list.AddMerged(TExcelRange(0, 4, 2, 3));
    // Rows 0-4 and 5-9 share no row but are adjacent (4 + 1 = 5), and their columns are the same,
    // so one range 0-9 results.
    list.AddMerged(TExcelRange(5, 9, 2, 3));
    EXPECT_EQ(Spans(list), (std::vector<TSpan>{{0, 9, 2, 3}}));
    // Other columns, not touching in rows with the same span: kept apart.
    list.AddMerged(TExcelRange(7, 9, 5, 6));
    EXPECT_EQ(list.Count(), 2);
    // Same rows, touching columns: joined sideways.
    list.AddMerged(TExcelRange(7, 9, 7, 7));
    // Column 7 follows columns 5-6 and the rows 7-9 are equal, so the second range grows to 5-7 in
    // its old place.
    EXPECT_EQ(Spans(list), (std::vector<TSpan>{{0, 9, 2, 3}, {7, 9, 5, 7}}));

    TRangeValuesList plain({432, true, true, false});
    plain.AddMerged(TExcelRange(0, 4, 2, 3));
    // The same two ranges as above, kept as two because merging is off.
    plain.AddMerged(TExcelRange(5, 9, 2, 3));
    EXPECT_EQ(plain.Count(), 2);
}

TEST(RangeValuesList, RemoveAreaLeavesThePiecesAroundIt)
{
    TRangeValuesList keep({432, true, true, false});
    keep.Add(TExcelRange(0, 2, 0, 2));
    EXPECT_TRUE(keep.RemoveArea(TExcelRange(1, 1, 1, 1)));
    // Pieces are cut in a fixed order, each from what the one before left: the full-height strip
    // on the right, then below, left and above. For the hole at (1, 1) that gives column 2, then
    // row 2 in columns 0-1, then column 0 in rows 0-1, and last the single cell (0, 1).
    EXPECT_EQ(Spans(keep), (std::vector<TSpan>{{0, 2, 2, 2}, {2, 2, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 1}}));
    // False reports that the area met no range, so the list is unchanged.
    EXPECT_FALSE(keep.RemoveArea(TExcelRange(9, 9, 9, 9)));

    // With the second flag false, pieces of one cell are dropped: the cell (0, 1) that the list
    // above kept is missing here.
    TRangeValuesList drop({513, false, false, false});
    drop.Add(TExcelRange(0, 2, 0, 2));
    drop.RemoveArea(TExcelRange(1, 1, 1, 1));
    EXPECT_EQ(Spans(drop), (std::vector<TSpan>{{0, 2, 2, 2}, {2, 2, 0, 1}, {0, 1, 0, 0}}));

    TRangeValuesList twoCells({513, false, false, false});
    twoCells.Add(TExcelRange(0, 0, 0, 1));
    // Cutting one cell from a two-cell range leaves a one-cell piece. It is dropped too, so the
    // list ends up empty although the area covered just half of the range.
    twoCells.RemoveArea(TExcelRange(0, 0, 0, 0));
    EXPECT_EQ(twoCells.Count(), 0);

    // Several ranges cut at once: the untouched ones keep their order, the
    // pieces follow, those of the later range first.
    TRangeValuesList rows({513, true, true, false});
    rows.Add(TExcelRange(0, 0, 0, 5));
    rows.Add(TExcelRange(2, 2, 0, 0));
    rows.Add(TExcelRange(4, 4, 0, 5));
    rows.Add(TExcelRange(6, 6, 9, 9));
    EXPECT_TRUE(rows.RemoveArea(TExcelRange(0, 9, 2, 3)));
    // Within one cut range the right piece comes before the left: row 4 gives columns 4-5, then
    // 0-1, and row 0 follows in the same way.
    EXPECT_EQ(Spans(rows),
              (std::vector<TSpan>{{2, 2, 0, 0}, {6, 6, 9, 9}, {4, 4, 4, 5}, {4, 4, 0, 1}, {0, 0, 4, 5}, {0, 0, 0, 1}}));
}

TEST(RangeValuesList, ReadsBiff8RangesAndChecksTheCount)
{
    TRangeValuesList list;
    // The body is a count, then four 16-bit values per range: first row, last row, first column,
    // last column.
    const Bytes body = Bytes().u16(2).u16(0).u16(0xFFFF).u16(1).u16(1).u16(0xFFFF).u16(0xFFFF).u16(0xFF).u16(0xFF);
    TByteReader reader(body.v);
    list.LoadFromBiff8(reader);
    // A last row of 65535 is the whole column; one starting there stays.
    EXPECT_EQ(Spans(list), (std::vector<TSpan>{{0, 1048575, 1, 1}, {65535, 65535, 255, 255}}));

    // The count promises three ranges but the data holds one. The complete first range must not
    // stay behind either: after the error the list is still empty.
    const Bytes lying = Bytes().u16(3).u16(0).u16(0).u16(0).u16(0);
    TByteReader short_(lying.v);
    TRangeValuesList none;
    test::ExpectXlsErr([&] { none.LoadFromBiff8(short_); }, 14);
    EXPECT_EQ(none.Count(), 0);
}

TEST(RangeValuesList, TopLeftAndSelfCopy)
{
    TRangeValuesList list;
    int32_t row = -1, col = -1;
    // An empty list has no corner, which the return value tells; the caller has to check it before
    // using row and col.
    EXPECT_FALSE(list.GetTopLeft(row, col));
    list.Add(TExcelRange(1, 2, 3, 3));
    list.Add(TExcelRange(4, 4, 1, 1));
    ASSERT_TRUE(list.GetTopLeft(row, col));
    // The answer is the corner of one actual range, (4, 1). Taking the smallest row and the
    // smallest column separately would give (1, 1), a cell no range holds.
    EXPECT_EQ(row, 4);
    EXPECT_EQ(col, 1);
    // Adding a list to itself is refused with an error.
    test::ExpectXlsErr([&] { list.AddFromList(&list); }, 0);
}

// The list as a plain walk keeps it: long lists answer from an index of
// places, which must give the same ranges in the same order.
struct TWalkedList {
    // Matches the second constructor flag of the real list. It affects the pieces RemoveArea
    // makes, not single cells added whole.
    bool KeepSingles;
    std::vector<TSpan> Ranges;

    // Tells whether two inclusive spans overlap or are adjacent. The + 1 makes 0-4 and 5-9 touch
    // (5 >= 5), while 0-4 and 6-9 do not (5 < 6).
    static bool Touch(int32_t a0, int32_t a1, int32_t b0, int32_t b1) { return a1 + 1 >= b0 && b1 + 1 >= a0; }
    // The first two conditions turn away a range without cells, which therefore is never cut or
    // found. The order of the area's own bounds is not checked, so the two arguments cannot be
    // swapped freely.
    static bool Meets(const TSpan& r, const TSpan& a)
    {
        return r.FirstRow <= r.LastRow && r.FirstCol <= r.LastCol && r.FirstRow <= a.LastRow &&
               r.LastRow >= a.FirstRow && r.FirstCol <= a.LastCol && r.LastCol >= a.FirstCol;
    }
    // Joins the new range into the latest fitting one and stops, without joining the grown range
    // to others. With rows 0-2 and 6-8 in the same columns, adding 3-5 gives 0-2 and 3-8, not 0-8.
    void AddMerged(const TSpan& n)
    {
        // The test decrements after comparing, so the unsigned index runs from the last element
        // down to 0 without wrapping; an empty list skips the loop.
        for (size_t i = Ranges.size(); i-- > 0;) {
            TSpan& r = Ranges[i];
            if (r.FirstCol == n.FirstCol && r.LastCol == n.LastCol) {
                // Skipping here also keeps equal ranges without cells apart. Rows 7 to 5 do not
                // touch themselves (5 + 1 < 7), but the row comparison further down would find
                // both the same and join them.
                if (!Touch(r.FirstRow, r.LastRow, n.FirstRow, n.LastRow))
                    continue;
                r.FirstRow = std::min(r.FirstRow, n.FirstRow);
                r.LastRow = std::max(r.LastRow, n.LastRow);
                return;
            }
            if (r.FirstRow == n.FirstRow && r.LastRow == n.LastRow && Touch(r.FirstCol, r.LastCol, n.FirstCol, n.LastCol)) {
                r.FirstCol = std::min(r.FirstCol, n.FirstCol);
                r.LastCol = std::max(r.LastCol, n.LastCol);
                return;
            }
        }
        Ranges.push_back(n);
    }
    // Takes the area out of the ranges it meets and returns whether there were any. Untouched
    // ranges stay in front in their order, and the pieces are appended behind them.
    bool RemoveArea(const TSpan& a)
    {
        std::vector<TSpan> kept, pieces;
        std::vector<bool> cut(Ranges.size());
        // Pieces of one cell pass only when singles are kept; the filter sees pieces alone, never
        // ranges that were not cut.
        const auto piece = [&](TSpan p) {
            if (KeepSingles || p.FirstRow != p.LastRow || p.FirstCol != p.LastCol)
                pieces.push_back(p);
        };
        // Going backwards is what puts the pieces of later ranges first.
        for (size_t i = Ranges.size(); i-- > 0;) {
            // A copy, since the cuts below shrink it step by step while the stored range stays as
            // it was.
            TSpan r = Ranges[i];
            if (!Meets(r, a))
                continue;
            // Cut ranges are only marked here and left out afterwards, so the indexes stay valid
            // during the walk.
            cut[i] = true;
            // Right, below, left, above: after a piece is taken the remainder is trimmed to the
            // area's edge, so the next piece cannot overlap it. Another order of these steps would
            // give other pieces, and the comparison with the real list would fail.
            if (r.LastCol > a.LastCol) {
                piece({r.FirstRow, r.LastRow, a.LastCol + 1, r.LastCol});
                r.LastCol = a.LastCol;
            }
            if (r.LastRow > a.LastRow) {
                piece({a.LastRow + 1, r.LastRow, r.FirstCol, r.LastCol});
                r.LastRow = a.LastRow;
            }
            if (r.FirstCol < a.FirstCol) {
                piece({r.FirstRow, r.LastRow, r.FirstCol, a.FirstCol - 1});
                r.FirstCol = a.FirstCol;
            }
            // The last piece needs no trimming after it, because what then remains lies in the
            // area and is discarded.
            if (r.FirstRow < a.FirstRow)
                piece({r.FirstRow, a.FirstRow - 1, r.FirstCol, r.LastCol});
        }
        for (size_t i = 0; i < Ranges.size(); ++i)
            if (!cut[i])
                kept.push_back(Ranges[i]);
        // Compared before the pieces are appended: a range cut down to one piece would otherwise
        // leave the size equal and look unchanged.
        const bool changed = kept.size() != Ranges.size();
        kept.insert(kept.end(), pieces.begin(), pieces.end());
        Ranges = kept;
        return changed;
    }
    // Treats the cell as a 1 by 1 area. Where ranges overlap, the one added last wins, and -1
    // means no range holds the cell.
    int32_t LastHolding(int32_t row, int32_t col) const
    {
        for (size_t i = Ranges.size(); i-- > 0;)
            if (Meets(Ranges[i], {row, row, col, col}))
                return static_cast<int32_t>(i);
        return -1;
    }
};

TEST(RangeValuesList, LongListsAnswerAsAWalkDoes)
{
    // The fixed seed makes the sequence repeatable, so the step number printed on failure leads
    // back to the same state.
    std::mt19937 random(7);
    // Gives 0 to below - 1, so below has to be greater than zero.
    const auto pick = [&](int32_t below) { return static_cast<int32_t>(random() % static_cast<uint32_t>(below)); };
    // A small grid, so that ranges join, overlap and are cut often; now and
    // then a range without cells, as a damaged file gives.
    const auto span = [&](int32_t size) {
        const int32_t row = pick(60), col = pick(12);
        if (pick(40) == 0)
            return TSpan{row + 2, row, col, col};
        // A size of 1 always gives a single cell, since pick(1) is 0; a size of 8 gives up to 8
        // rows and 8 columns.
        return TSpan{row, row + pick(size), col, col + pick(size)};
    };
    for (const bool singles : {true, false}) {
        // The same singles value goes to the list and to the model, or their cuts would differ.
        TRangeValuesList list({432, singles, true, true});
        TWalkedList walked{singles, {}};
        for (int32_t step = 0; step < 3000; ++step) {
            // In each block of 500 steps the first 400 use single cells, which build up many small
            // ranges; the last 100 use larger areas that cut across them.
            const TSpan s = span(step % 500 < 400 ? 1 : 8);
            const TExcelRange r(s.FirstRow, s.LastRow, s.FirstCol, s.LastCol);
            switch (pick(7)) {
            case 0:
            case 1:
            case 2:
                list.AddMerged(r);
                walked.AddMerged(s);
                break;
            case 3:
                // Add appends without looking for a neighbour, so overlapping ranges and
                // duplicates get into both lists.
                list.Add(r);
                walked.Ranges.push_back(s);
                break;
            case 4:
                // Both sides make their change inside this assertion, so it also keeps the two
                // lists in step.
                ASSERT_EQ(list.RemoveArea(r), walked.RemoveArea(s)) << step;
                break;
            case 5:
                // Cleared now and then, or the list fills the grid.
                if (pick(50) == 0) {
                    list.Clear();
                    walked.Ranges.clear();
                }
                break;
            default: {
                // Reaches past the filled grid, where rows end at 66 and columns at 18, so some
                // queries are sure to miss.
                const int32_t row = pick(70), col = pick(22);
                ASSERT_EQ(list.LastHolding(row, col), walked.LastHolding(row, col)) << step;
                const bool meets = std::any_of(walked.Ranges.begin(), walked.Ranges.end(),
                                               [&](const TSpan& w) { return TWalkedList::Meets(w, s); });
                ASSERT_EQ(list.Meets(r), meets) << step;
            }
            }
            // Comparing after each step, order included, catches a difference where it arises
            // rather than thousands of edits later.
            ASSERT_EQ(Spans(list), walked.Ranges) << "step " << step;
        }
    }
}

// --- Data validation list ---------------------------------------------------------------

std::unique_ptr<TDataValidation> Rule(int32_t kind, std::u16string title = u"")
{
    // Sets just the kind and the title; the other fields keep their defaults. Two rules made with
    // equal arguments are thus the same rule to the list and share an entry.
    auto dv = std::make_unique<TDataValidation>();
    dv->Kind = kind;
    dv->ErrorTitle = std::move(title);
    return dv;
}

TEST(DataValidationList, SameRuleSharesAnEntryAndNewRangesCutOldOnes)
{
    TDataValidationList list;
    // A new list has no DVAL data; adding the first validation creates it, with a window position
    // of 0.
    EXPECT_FALSE(list.HasDval());
    list.AddValidation(TExcelRange(0, 4, 0, 0), Rule(0, u"a"), true);
    list.AddValidation(TExcelRange(0, 4, 2, 2), Rule(0, u"a"), true);
    ASSERT_EQ(list.Count(), 1);
    // One entry holds both areas: columns 0 and 2 do not touch, so they remain two ranges of the
    // same rule.
    EXPECT_EQ(list.GetItem(0).Ranges.Count(), 2);
    EXPECT_TRUE(list.HasDval());
    EXPECT_EQ(list.GetWindowLeft(), 0);

    // Another rule over A3 splits the first range around it.
    list.AddValidation(TExcelRange(2, 2, 0, 0), Rule(0, u"b"), true);
    ASSERT_EQ(list.Count(), 2);
    TXlsCellRange at;
    // The query counts rows and columns from 0, while the range handed back counts from 1: cell
    // (2, 0) is reported as row 3, column 1.
    EXPECT_EQ(list.FindAt(2, 0, &at), 1);
    EXPECT_EQ(at, TXlsCellRange::Create(3, 1, 3, 1));
    // Row 3 still belongs to the first entry, as the cut took just row 2 out of rows 0-4.
    EXPECT_EQ(list.FindAt(3, 0), 0);
    EXPECT_EQ(list.FindAt(9, 9), -1);

    // Clearing every range drops the entries and, with clear-empty, the DVAL data.
    list.ClearRange(TExcelRange(0, 10, 0, 10), true);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.HasDval());
}

TEST(DataValidationList, RulesChangedOrEmptiedOutsideTheListAreSeen)
{
    TDataValidationList list;
    // Every second row is left out, so the 20 single cells cannot join and stay separate ranges.
    for (int32_t row = 0; row < 40; row += 2)
        list.AddValidation(TExcelRange(row, row, 0, 0), Rule(0, u"a"), true);
    list.AddValidation(TExcelRange(0, 0, 5, 5), Rule(1, u"b"), true);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetItem(0).Ranges.Count(), 20);
    // The first rule renamed through the list: a range of the new rule joins
    // it, one of the old rule starts an entry.
    list.GetItem(0).ErrorTitle = u"c";
    list.AddValidation(TExcelRange(1, 1, 3, 3), Rule(0, u"c"), true);
    EXPECT_EQ(list.Count(), 2);
    // The 20 ranges plus the new one: the rule was matched by its present title, not by the one it
    // was added with.
    EXPECT_EQ(list.GetItem(0).Ranges.Count(), 21);
    list.AddValidation(TExcelRange(3, 3, 3, 3), Rule(0, u"a"), true);
    ASSERT_EQ(list.Count(), 3);
    // No entry is titled "a" any more, so a third one is appended behind "c" and "b".
    EXPECT_EQ(list.FindAt(3, 3), 2);
    EXPECT_EQ(list.FindAt(38, 0), 0);
    EXPECT_EQ(list.FindAt(39, 0), -1);

    // An entry left without ranges, loaded so or emptied through the list,
    // goes at the next edit as before.
    list.GetItem(1).Ranges.Clear();
    list.Add(Rule(2, u"d"));
    // Before this edit the entries are "c", "b", "a" and "d", with "b" and "d" holding no range.
    // Both go first, then "b" is added anew at the end, which gives "c", "a", "b". Had the empty
    // "b" been reused, index 2 would hold "a".
    list.AddValidation(TExcelRange(50, 50, 9, 9), Rule(1, u"b"), true);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetItem(2).ErrorTitle, u"b");
}

// Cell queries of a long list answer as a walk over the entries does: the
// first entry holding the cell and its range, across loaded entries that
// overlap, edits that join, cut and add entries, and ranges changed
// through the list's mutable access.
TEST(DataValidationList, CellQueriesAnswerAsAWalkDoes)
{
    uint32_t seed = 11;
    const auto pick = [&seed](uint32_t below) {
        // Unsigned arithmetic wraps by definition, so the sequence is the same on each platform.
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so they are shifted out
        // before the remainder is taken.
        return static_cast<int32_t>((seed >> 8) % below);
    };
    // The reference answer, found without FindAt. The list is taken by const reference so that the
    // walk uses the const access and does not disturb what is being tested.
    const auto walk = [](const TDataValidationList& list, int32_t row, int32_t col, TXlsCellRange& range) {
        for (int32_t i = 0; i < list.Count(); ++i)
            if (const TXlsCellRange r = list.GetItem(i).ContainsCell(row, col); !r.IsNull()) {
                range = r;
                return i;
            }
        return -1;
    };
    TDataValidationList list;
    for (int32_t step = 0; step < 1500; ++step) {
        const int32_t row = pick(60), col = pick(12);
        const TExcelRange area(row, row + pick(4), col, col + pick(3));
        switch (pick(6)) {
        case 0: {
            // Loaded entries may overlap others.
            auto loaded = Rule(pick(3), u"loaded");
            loaded->Ranges.Add(area);
            list.Add(std::move(loaded));
            break;
        }
        case 1:
        case 2:
            // Thirty titles and three kinds make 90 possible rules: enough for a long list, few
            // enough that additions often join an existing entry.
            list.AddValidation(area, Rule(pick(3), u"r" + std::u16string(1, static_cast<char16_t>(u'a' + pick(30)))),
                               false);
            break;
        case 3:
            list.ClearRange(area, false);
            break;
        case 4:
            // The check also protects pick, which would divide by zero for an empty list.
            if (list.Count() > 0)
                list.GetItem(pick(static_cast<uint32_t>(list.Count()))).Ranges.Add(area);
            break;
        default:
            break;
        }
        for (int32_t q = 0; q < 8; ++q) {
            // Rows up to 65 and columns up to 15 go past the areas used, which end at row 62 and
            // column 13, so misses are tested too.
            const int32_t r = pick(66), c = pick(16);
            TXlsCellRange found = TXlsCellRange::CreateNull(), walked = TXlsCellRange::CreateNull();
            const int32_t expected = walk(list, r, c, walked);
            ASSERT_EQ(list.FindAt(r, c, &found), expected) << "step " << step << " cell " << r << "," << c;
            // The range is compared only on a hit; nothing is required of it when no entry holds
            // the cell.
            if (expected >= 0) {
                ASSERT_EQ(found, walked) << "step " << step;
            }
        }
    }
    // Makes sure the random edits did build a long list, or the comparisons above would have shown
    // little.
    EXPECT_GT(list.Count(), 16);
}

// Rules added and cleared range by range, many of them emptied and gone,
// keep the entries a plain model of the list keeps: the same rules in the
// same order, each cell answered by the same rule.
TEST(DataValidationList, EntriesLeavingKeepTheOthersInTheirPlaces)
{
    constexpr int32_t Rows = 60, Cols = 10;
    // Stores cells instead of ranges, so the model does not depend on how the real list splits or
    // joins them. Cell (r, c) is at r * Cols + c; for example (2, 3) is at 23.
    struct TModelEntry {
        std::u16string Title;
        std::vector<bool> Cells = std::vector<bool>(Rows * Cols, false);
        bool Empty() const { return std::find(Cells.begin(), Cells.end(), true) == Cells.end(); }
    };
    std::vector<TModelEntry> model;
    const auto clearModel = [&model](const TExcelRange& area) {
        for (TModelEntry& e : model)
            for (int32_t r = area.FirstRow; r <= area.LastRow; ++r)
                for (int32_t c = area.FirstCol; c <= area.LastCol; ++c)
                    e.Cells[static_cast<size_t>(r * Cols + c)] = false;
        // erase_if keeps the remaining entries in order, and their positions are what FindAt is
        // compared with.
        std::erase_if(model, [](const TModelEntry& e) { return e.Empty(); });
    };
    const auto fill = [](TModelEntry& e, const TExcelRange& area) {
        for (int32_t r = area.FirstRow; r <= area.LastRow; ++r)
            for (int32_t c = area.FirstCol; c <= area.LastCol; ++c)
                e.Cells[static_cast<size_t>(r * Cols + c)] = true;
    };
    uint32_t seed = 5;
    const auto pick = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int32_t>((seed >> 8) % below);
    };
    TDataValidationList list;
    int32_t most = 0;
    for (int32_t step = 0; step < 2000; ++step) {
        const int32_t row = pick(Rows), col = pick(Cols);
        // Clamped to the grid, because the model has no cells beyond row 59 and column 9 and would
        // be indexed out of range.
        const TExcelRange area(row, std::min(Rows - 1, row + pick(3)), col, std::min(Cols - 1, col + pick(2)));
        std::u16string title = u"r";
        // The kind is the same throughout, so the title alone identifies a rule and the model can
        // search by it.
        for (const char c : std::to_string(pick(1000)))
            title.push_back(static_cast<char16_t>(c));
        // Of 40 values, 21 add a rule, 18 clear an area and 1 loads an entry, so entries come and
        // go at nearly the same rate.
        const int32_t action = pick(40);
        if (action < 21) {
            list.AddValidation(area, Rule(0, title), false);
            // Clearing comes before the search. If "r7" holds a single cell and is added again
            // over that cell, its entry first disappears and then returns at the end, not in its
            // old place.
            clearModel(area);
            // Loading can leave several entries with one title; the first of them takes the new
            // cells.
            auto same = std::find_if(model.begin(), model.end(), [&](const TModelEntry& e) { return e.Title == title; });
            if (same == model.end())
                same = model.insert(model.end(), TModelEntry{title});
            fill(*same, area);
        } else if (action < 39) {
            list.ClearRange(area, false);
            clearModel(area);
        } else {
            // A loaded entry may hold cells of others.
            auto loaded = Rule(0, title);
            loaded->Ranges.Add(area);
            list.Add(std::move(loaded));
            // Appended without clearing the area or looking for the same title, so a cell may
            // belong to several entries and the first one answers for it.
            fill(model.emplace_back(TModelEntry{title}), area);
        }
        most = std::max(most, list.Count());
        // Has to stop the test on a mismatch, because the loop below uses the list's indexes in
        // the model.
        ASSERT_EQ(list.Count(), static_cast<int32_t>(model.size())) << "step " << step;
        // Read through the const access, which keeps the indexes.
        const TDataValidationList& read = list;
        for (int32_t i = 0; i < read.Count(); ++i)
            ASSERT_EQ(read.GetItem(i).ErrorTitle, model[static_cast<size_t>(i)].Title) << "step " << step;
        // Some cells at each step, all of them now and then.
        const bool all = step % 100 == 99;
        for (int32_t q = 0; q < (all ? Rows * Cols : 12); ++q) {
            const int32_t r = all ? q / Cols : pick(Rows), c = all ? q % Cols : pick(Cols);
            int32_t expected = -1;
            for (size_t i = 0; i < model.size() && expected < 0; ++i)
                if (model[i].Cells[static_cast<size_t>(r * Cols + c)])
                    expected = static_cast<int32_t>(i);
            ASSERT_EQ(list.FindAt(r, c), expected) << "step " << step << " cell " << r << "," << c;
        }
    }
    // Long enough for the indexes to serve.
    EXPECT_GT(most, 40);
}

TEST(DataValidationList, DvalFields)
{
    TDataValidationList list;
    list.LoadDval(Bytes().u16(1).u32(300).u32(70000).u32(5).v);
    EXPECT_TRUE(list.GetInputBoxClosed());
    EXPECT_EQ(list.GetWindowLeft(), 300);
    // A loaded position above 65535 is kept as read; the limit tested below applies to the
    // setters.
    EXPECT_EQ(list.GetWindowTop(), 70000);
    list.SetWindowLeft(65535);
    EXPECT_EQ(list.GetWindowLeft(), 65535);
    // 65535 is accepted just above, so these two calls check the first value past each end of the
    // range.
    test::ExpectZvErr([&] { list.SetWindowLeft(65536); }, 5);
    test::ExpectZvErr([&] { list.SetWindowTop(-1); }, 5);
    // Two bytes cover just the first field, so the load fails instead of filling in the rest.
    test::ExpectXlsErr([&] { list.LoadDval(Bytes().u16(1).v); }, 14);
}

TEST(DataValidation, ValidateNeedsTheFormulasOfItsRule)
{
    // Whole number "between" without formulas, then a list without its first.
    test::ExpectXlsErr([] { Rule(1)->Validate(); }, 77);
    test::ExpectXlsErr([] { Rule(3)->Validate(); }, 77);
    // This kind needs no formula, so a rule without one passes.
    EXPECT_NO_THROW(Rule(0)->Validate());
}

TEST(DataValidationInfo, CreateLeavesTheImeModeAtZero)
{
    const TDataValidationInfo info = TDataValidationInfo::Create(3, 2, u"=A1", u"", true, true, false, true, u"t",
                                                                 u"m", true, u"it", u"im", 1);
    EXPECT_EQ(info.ImeMode, 0);
    EXPECT_EQ(info.ErrorStyle, 1);
    EXPECT_EQ(info.InputMessage, u"im");
}

// --- Hyperlink records --------------------------------------------------------------------

const uint8_t UrlMoniker[16] = {0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
// These sixteen bytes stand in front of a moniker's data and decide how the reader takes what
// follows.
const uint8_t FileMoniker[16] = {0x03, 0x03, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};

// Range B3:C4 (0-based rows 2-3, columns 1-2), class id, version, flags.
Bytes LinkHead(uint32_t flags)
{
    // The four 16-bit values are first row, last row, first column, last column. The optional
    // parts that the flags announce must follow in the order the reader expects.
    Bytes b;
    b.u16(2).u16(3).u16(1).u16(2);
    // Filler in the place of the class id; the reading tests below succeed with it, so its value
    // does not matter to the reader.
    for (int i = 0; i < 16; ++i)
        b.u8(0xAB);
    return b.u32(2).u32(flags);
}

Bytes& Counted(Bytes& b, const std::u16string& text)
{
    // The count is in characters and includes the terminator: "Here" is written as 5, four
    // characters and a zero.
    return b.u32(static_cast<uint32_t>(text.size() + 1)).chars16(text).u16(0);
}

Bytes& Moniker(Bytes& b, const uint8_t (&id)[16])
{
    for (uint8_t x : id)
        b.u8(x);
    return b;
}

// One record body with the link it should decode to; the range is common to the cases because
// LinkHead writes it.
struct TLinkCase {
    const char* Name;
    Bytes Body;
    THyperLinkType Kind;
    std::u16string Target, Display, Location;
};

TEST(HLinkRecord, ReadsEveryMonikerKind)
{
    std::vector<TLinkCase> cases;
    {
        Bytes b = LinkHead(0x17);
        // The display name stands before the moniker; writing it later would make the reader take
        // moniker bytes as its length.
        Counted(b, u"Site");
        // This length is in bytes: 18 characters of two bytes plus a two-byte terminator, 38 in
        // total.
        Moniker(b, UrlMoniker).u32(2 * 18 + 2).chars16(u"http://example.com").u16(0);
        cases.push_back({"url with display name", b, THyperLinkType::URL, u"http://example.com", u"Site", u""});
    }
    {
        // The URL's bytes go on after its terminator (serial data): cut there.
        Bytes b = LinkHead(0x0B);
        // The length, 36, covers the text, its terminator and the 24 extra bytes. The text ends at
        // the terminator, yet the reader must step over the full length or it would look for the
        // location among the extra bytes.
        Moniker(b, UrlMoniker).u32(2 * 5 + 2 + 24).chars16(u"a.com").u16(0);
        for (int i = 0; i < 24; ++i)
            b.u8(0x41);
        Counted(b, u"x");
        cases.push_back({"url with trailing data and location", b, THyperLinkType::URL, u"a.com", u"", u"x"});
    }
    {
        Bytes b = LinkHead(0x01);
        // The 2 is the number of parent levels, and each puts "..\" in front of the path. The 6
        // counts the five 8-bit characters and their terminator.
        Moniker(b, FileMoniker).u16(2).u32(6).chars8("a.xls").u8(0);
        b.u16(0xFFFF).u16(0xDEAD).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);  // 24 bytes, then no extended path
        cases.push_back({"file, two levels up", b, THyperLinkType::LocalFile, u"..\\..\\a.xls", u"", u""});
    }
    {
        Bytes b = LinkHead(0x09);
        Moniker(b, FileMoniker).u16(0).u32(4).chars8("x?y").u8(0);
        for (int i = 0; i < 24; ++i)
            b.u8(0);
        // The outer length, 14, covers the inner length (4), a 16-bit value (2) and four wide
        // characters (8). The wide path has no terminator and takes the place of the 8-bit "x?y".
        b.u32(4 + 2 + 8).u32(8).u16(3).chars16(u"x\u00e9y\u4e00");
        Counted(b, u"Sheet1!A1");
        cases.push_back({"file with its wide path", b, THyperLinkType::LocalFile, u"x\u00e9y\u4e00", u"",
                         u"Sheet1!A1"});
    }
    {
        // Bit 0x100 makes the target a counted string in place of a moniker. The two leading
        // backslashes make it a UNC link.
        Bytes b = LinkHead(0x101);
        Counted(b, u"\\\\server\\share\\b.xls");
        cases.push_back({"path saved as text", b, THyperLinkType::UNC, u"\\\\server\\share\\b.xls", u"", u""});
    }
    {
        // 0x10 without 0x04: no display name is read.
        Bytes b = LinkHead(0x18);
        Counted(b, u"Sheet2!B2");
        cases.push_back({"display bit alone", b, THyperLinkType::CurrentWorkbook, u"", u"", u"Sheet2!B2"});
    }
    {
        Bytes b = LinkHead(0x08);
        Counted(b, u"Here");
        cases.push_back({"location only", b, THyperLinkType::CurrentWorkbook, u"", u"", u"Here"});
    }
    {
        // A composite moniker is not read through: the location after it would
        // come from its bytes.
        Bytes b = LinkHead(0x09);
        b.raw({0x09, 0x03, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46}).u32(0x41414141).u32(0x41414141);
        // Bit 0x08 announces a location, but it stays empty, and the record still loads without an
        // error.
        cases.push_back({"unknown moniker", b, THyperLinkType::CurrentWorkbook, u"", u"", u""});
    }
    for (const TLinkCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto link = THLinkRecord::CreateFromBiff(THLinkRecord::RecordId, c.Body.v);
        EXPECT_EQ(link->FirstRow, 2);
        EXPECT_EQ(link->LastRow, 3);
        EXPECT_EQ(link->FirstCol, 1);
        EXPECT_EQ(link->LastCol, 2);
        const THyperLink value = link->GetHyperLink();
        EXPECT_EQ(value.LinkType, c.Kind);
        EXPECT_EQ(value.Text, c.Target);
        EXPECT_EQ(value.Description, c.Display);
        EXPECT_EQ(value.TextMark, c.Location);
    }
}

TEST(HLinkRecord, DamagedCountsAreErrors)
{
    std::vector<std::pair<const char*, Bytes>> cases;
    {
        Bytes b = LinkHead(0x01);
        // A length of 1 cannot hold even the two-byte terminator.
        Moniker(b, UrlMoniker).u32(1).u16(0);
        cases.emplace_back("url length below 2", b);
    }
    {
        Bytes b = LinkHead(0x01);
        Moniker(b, UrlMoniker).u32(0).u16(0);
        cases.emplace_back("url length 0", b);
    }
    {
        Bytes b = LinkHead(0x01);
        Moniker(b, UrlMoniker).u32(0x7FFFFFFF).u16(0);
        cases.emplace_back("url past the body", b);
    }
    {
        Bytes b = LinkHead(0x08);
        // Doubled to bytes in 32 bits this count wraps to 0, so a size check made after such a
        // multiplication would let it through.
        b.u32(0x80000000u).u16(0x41);
        cases.emplace_back("counted string past the body", b);
    }
    {
        Bytes b = LinkHead(0x01);
        // Read as a signed number this length is -16, which a plain "greater than what is left"
        // test would accept.
        Moniker(b, FileMoniker).u16(0).u32(0xFFFFFFF0u);
        cases.emplace_back("file path past the body", b);
    }
    {
        Bytes b = LinkHead(0x01);
        Moniker(b, FileMoniker).u16(0).u32(1).u8(0);
        for (int i = 0; i < 24; ++i)
            b.u8(0);
        // The outer length fits the bytes after it (4 + 2 + 4 with what it claims); the inner one
        // is what runs past the body.
        b.u32(10).u32(0xFFFFFFFFu).u16(3);
        cases.emplace_back("extended path past the body", b);
    }
    {
        Bytes b = LinkHead(0x01);
        // The rest is well formed: an empty path, 24 bytes and a zero extended length. The number
        // of parent steps alone has to cause the error.
        Moniker(b, FileMoniker).u16(0xFFFF).u32(1).u8(0);
        for (int i = 0; i < 28; ++i)
            b.u8(0);
        cases.emplace_back("more parent steps than a path has", b);
    }
    cases.emplace_back("short head", Bytes().u16(1).u16(1));
    for (const auto& [name, body] : cases) {
        SCOPED_TRACE(name);
        test::ExpectXlsErr([&bytes = body.v] { THLinkRecord::CreateFromBiff(THLinkRecord::RecordId, bytes); }, 14);
    }
}

TEST(HLinkRecord, ScreenTipAndValueRoundTrip)
{
    Bytes tip;
    // After the 16-bit type come the four bounds and then text up to a zero; unlike the strings in
    // the link record, it has no count in front.
    tip.u16(0x0800).u16(2).u16(3).u16(1).u16(2).chars16(u"Go there").u16(0);
    EXPECT_EQ(TScreenTipRecord::CreateFromBiff(tip.v)->Text, u"Go there");

    THyperLink value;
    value.LinkType = THyperLinkType::LocalFile;
    value.Text = u"a.xls";
    value.TextMark = u"B2";
    value.Hint = u"tip";
    auto link = THLinkRecord::CreateFromHyperLink(TXlsCellRange::Create(1, 1, 1, 1), value);
    // The hint must come back as well, although it is held in the separate screen tip record.
    EXPECT_EQ(link->GetHyperLink(), value);
    value.Hint.clear();
    link->SetHyperLink(value);
    // Setting a link without a hint removes the screen tip record instead of keeping an empty one.
    EXPECT_EQ(link->ScreenTip, nullptr);
    const THLinkRecord copy(*link);
    EXPECT_EQ(copy.GetHyperLink(), value);
}

// What the writer makes, the reader takes back: every moniker kind and every
// optional part; the hint lives in its own record.
TEST(HLinkRecord, EncodedObjectsReadBackEqual)
{
    struct Case {
        THyperLinkType type;
        std::u16string text, mark, frame, description;
    };
    const Case cases[] = {
        {THyperLinkType::URL, u"https://example.org/a?b=c", u"", u"", u""},
        {THyperLinkType::URL, u"http://x.test/", u"part", u"_blank", u"Shown"},
        {THyperLinkType::LocalFile, u"data\\book.xls", u"Sheet1!A1", u"", u""},
        {THyperLinkType::LocalFile, u"..\\..\\up.xls", u"", u"", u"Up two"},
        {THyperLinkType::LocalFile, u"\u00c4rger.xls", u"", u"", u""},
        {THyperLinkType::UNC, u"\\\\server\\share\\f.xls", u"", u"", u""},
        {THyperLinkType::CurrentWorkbook, u"", u"Sheet2!B3", u"", u""},
    };
    for (const Case& c : cases) {
        THyperLink value;
        value.LinkType = c.type;
        value.Text = c.text;
        value.TextMark = c.mark;
        value.TargetFrame = c.frame;
        value.Description = c.description;
        // Encodes the link object alone, without the cell range that starts a full record, so the
        // decoder gets it the same way.
        const TBytes object = EncodeHyperLinkObject(value);
        EXPECT_EQ(DecodeHyperLinkObject(TByteSpan(object.data(), object.size())), value) << int(c.type);
    }
}

TEST(HLinkList, RangeQueriesGoThroughTheRebuiltIndex)
{
    THLinkList list;
    // Takes top, left, bottom, right, while TExcelRange takes first row, last row, first column,
    // last column; mixing them up would go unnoticed for square ranges on the diagonal such as 2,
    // 2, 5, 5.
    auto add = [&](int32_t top, int32_t left, int32_t bottom, int32_t right) {
        return list.Add(THLinkRecord::CreateFromHyperLink(TXlsCellRange::Create(top, left, bottom, right), {}));
    };
    EXPECT_EQ(add(0, 0, 0, 0), 0);
    add(2, 2, 5, 5);
    auto found = [&](TExcelRange range, bool insideOnly) {
        std::vector<int32_t> rows;
        // The first row serves as the link's name, as the links in this test all start in
        // different rows.
        list.ForEachInRange(range, insideOnly, [&](THLinkRecord& l) { rows.push_back(l.FirstRow); });
        return rows;
    };
    EXPECT_EQ(found(TExcelRange(0, 3, 0, 3), false), (std::vector<int32_t>{0, 2}));
    // Overlapping only: not inside.
    EXPECT_EQ(found(TExcelRange(0, 3, 0, 3), true), (std::vector<int32_t>{0}));
    // A link added after a query is found by the next one.
    add(9, 9, 9, 9);
    EXPECT_EQ(found(TExcelRange(9, 9, 9, 9), false), (std::vector<int32_t>{9}));
    // Moves the link at index 2 from row 9 to row 20. The query before it has already used the old
    // place, so the next one must not answer from that.
    list.SetHyperlinkRange(2, TExcelRange(20, 20, 20, 20));
    EXPECT_TRUE(found(TExcelRange(9, 9, 9, 9), false).empty());

    // Both links inside rows and columns 0-6 go, and the one at row 20 moves from index 2 to index
    // 0.
    list.ClearRange(TExcelRange(0, 6, 0, 6));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetItem(0).FirstRow, 20);
    // An index equal to the count is already out of bounds.
    test::ExpectIndexOutOfBounds([&] { list.GetItem(1); });
    test::ExpectXlsErr([&] { list.CopyFrom(list); }, 0);
}

} // namespace
} // namespace zv
