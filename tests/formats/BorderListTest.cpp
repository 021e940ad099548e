// The shared tables of borders and fills.
#include "FormatTablesSupport.h"

#include "core/ExcelGradient.h"

using namespace zv;
using namespace zv::test;

namespace {

// Takes a 24-bit RGB value and makes it opaque. Every call builds a new object, so the lists can
// only match two of them by content.
TZvBorders Thin(uint32_t rgb)
{
    TZvBorders b = TZvBorders::CreateDefault();
    b.SetAllSides(1, TExcelColor::FromArgb(0xFF000000 | rgb));
    return b;
}

TZvFillPattern Solid(uint32_t rgb)
{
    TZvFillPattern f = TZvFillPattern::CreateDefault();
    f.Pattern = TZvFillPattern::PatternSolid;
    f.FgColor = TExcelColor::FromArgb(0xFF000000 | rgb);
    return f;
}

TEST(BorderList, EqualBordersShareAnEntryAndCountTheirUses)
{
    TBorderList borders;
    // Adding returns the entry's index and counts one use, also when an equal entry is found. The
    // two equal borders therefore give index 1 twice and a usage of 2.
    EXPECT_EQ(borders.AddBorder(TZvBorders::CreateDefault()), 0);
    EXPECT_EQ(borders.AddBorder(Thin(0x112233)), 1);
    EXPECT_EQ(borders.AddBorder(Thin(0x112233)), 1);
    EXPECT_EQ(borders.UsageCount(1), 2u);
    EXPECT_EQ(borders.Count(), 2);
    EXPECT_TRUE(borders.GetBorder(1).Equal(Thin(0x112233)));
    // Two entries make 0 and 1 the valid indexes.
    ExpectIndexOutOfBounds([&] { borders.GetBorder(2); });
}

TEST(BorderList, ReplacingASharedEntryLeavesItAlone)
{
    TBorderList borders;
    borders.AddBorder(TZvBorders::CreateDefault());
    const int32_t shared = borders.AddBorder(Thin(0x111111));
    // The second use is what makes the entry shared. With a single use the replacement below would
    // change it in place.
    borders.AddBorder(Thin(0x111111));
    // Moves one use away: the old entry goes from two uses to one and keeps its value for the user
    // that stays.
    const int32_t r = borders.ReplaceBorder(shared, Thin(0x222222));
    EXPECT_NE(r, shared);
    EXPECT_TRUE(borders.GetBorder(shared).Equal(Thin(0x111111)));
    EXPECT_EQ(borders.UsageCount(shared), 1u);
    EXPECT_TRUE(borders.GetBorder(r).Equal(Thin(0x222222)));

    // Used once: changed in place, and found under its new value only.
    EXPECT_EQ(borders.ReplaceBorder(r, Thin(0x333333)), r);
    EXPECT_EQ(borders.AddBorder(Thin(0x333333)), r);
    // The old value has to be forgotten when an entry changes in place. Otherwise this would
    // return r, which now holds 0x333333.
    const int32_t again = borders.AddBorder(Thin(0x222222));
    EXPECT_NE(again, r);
    EXPECT_TRUE(borders.GetBorder(again).Equal(Thin(0x222222)));
}

TEST(BorderList, AppendedEqualBordersMergeOnTheLastRegistered)
{
    TBorderList borders;
    // Appending does not look for an equal entry, so every call takes the next index: 0, 1 and 2.
    // MakeUnique does the merging afterwards.
    borders.AppendBorder(TZvBorders::CreateDefault());
    const int32_t first = borders.AppendBorder(Thin(0x445566));
    const int32_t second = borders.AppendBorder(Thin(0x445566));
    EXPECT_EQ(borders.Count(), 3);
    // The use of entry 1 passes to entry 2, the last one registered for this value, which leaves 0
    // and 2 uses. Callers have to store the index they get back.
    EXPECT_EQ(borders.MakeUnique(first), second);
    EXPECT_EQ(borders.UsageCount(first), 0u);
    EXPECT_EQ(borders.UsageCount(second), 2u);
    // An entry that is already the registered one for its value comes back as itself.
    EXPECT_EQ(borders.MakeUnique(second), second);
    EXPECT_EQ(borders.MakeUnique(0), 0);
}

TEST(PatternList, FixedEntriesNeverChangeInPlace)
{
    TPatternList fills;
    fills.EnsureDefaultFills();
    ASSERT_EQ(fills.Count(), 2);
    EXPECT_EQ(fills.GetPattern(0).Pattern, 1);
    EXPECT_EQ(fills.GetPattern(1).Pattern, 18);
    // A second call must add nothing, since the two fixed fills belong at indexes 0 and 1.
    fills.EnsureDefaultFills();
    EXPECT_EQ(fills.Count(), 2);

    // The entry is not shared, but it is fixed, so the new fill goes to index 2 and entry 1 keeps
    // pattern 18.
    const int32_t r = fills.ReplacePattern(1, Solid(0xFF0000));
    EXPECT_EQ(r, 2);
    EXPECT_EQ(fills.GetPattern(1).Pattern, 18);
    // The same fill again, now from the other fixed entry: it finds entry 2 and does not make a
    // third one.
    EXPECT_EQ(fills.ReplacePattern(0, Solid(0xFF0000)), 2);
    EXPECT_EQ(fills.GetPattern(0).Pattern, 1);
    EXPECT_EQ(fills.MakeUnique(1), 1);
}

TEST(PatternList, ReplacingASharedFillGivesANewEntry)
{
    TPatternList fills;
    fills.EnsureDefaultFills();
    const int32_t shared = fills.AddPattern(Solid(0x00FF00));
    EXPECT_EQ(fills.AddPattern(Solid(0x00FF00)), shared);
    // The fill was added twice, so one user is left on the old entry, and that entry must not
    // change.
    const int32_t r = fills.ReplacePattern(shared, Solid(0x0000FF));
    EXPECT_NE(r, shared);
    EXPECT_TRUE(fills.GetPattern(shared).Equal(Solid(0x00FF00)));

    // The single user's entry changes in place; its old value is then
    // registered anew, never found in the replaced entry.
    EXPECT_EQ(fills.ReplacePattern(r, Solid(0x123456)), r);
    const int32_t old = fills.AddPattern(Solid(0x0000FF));
    EXPECT_NE(old, r);
    EXPECT_TRUE(fills.GetPattern(old).Equal(Solid(0x0000FF)));
}

TEST(PatternList, GradientFillsNeedAGradient)
{
    TPatternList fills;
    TZvFillPattern f = TZvFillPattern::CreateDefault();
    f.Pattern = TZvFillPattern::PatternGradient;
    // The fill is refused before anything is stored, by both ways of adding, so the count stays 0.
    ExpectXlsErr([&] { fills.AddPattern(f); }, 86);
    ExpectXlsErr([&] { fills.AppendPattern(f); }, 86);
    EXPECT_EQ(fills.Count(), 0);

    auto gradient = NewLinearGradient({TGradientStop::Create(TExcelColor::FromTheme(4), 0)}, 45);
    f.SetGradient(gradient.get());
    // This list was not given the fixed fills, so its first entry has index 0.
    EXPECT_EQ(fills.AddPattern(f), 0);
    EXPECT_EQ(fills.AddPattern(f), 0);
    // Only the angle differs, 90 instead of 45, and that is enough for an entry of its own: the
    // gradient takes part in the comparison.
    auto other = NewLinearGradient({TGradientStop::Create(TExcelColor::FromTheme(4), 0)}, 90);
    f.SetGradient(other.get());
    EXPECT_EQ(fills.AddPattern(f), 1);
}

TEST(PatternList, AutomaticColourKindsDependOnThePattern)
{
    // For patterns 2 and 40 the two automatic kinds are swapped: the foreground takes the default
    // background. Pattern 3 shows the usual assignment, and pattern 1 does so for the background.
    EXPECT_EQ(GetFillForegroundAutoKind(2), TExcelColor::AutoDefaultBackground);
    EXPECT_EQ(GetFillForegroundAutoKind(40), TExcelColor::AutoDefaultBackground);
    EXPECT_EQ(GetFillForegroundAutoKind(3), TExcelColor::AutoDefaultForeground);
    EXPECT_EQ(GetFillBackgroundAutoKind(2), TExcelColor::AutoDefaultForeground);
    EXPECT_EQ(GetFillBackgroundAutoKind(1), TExcelColor::AutoDefaultBackground);
}

} // namespace
