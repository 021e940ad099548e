#include "core/RichString.h"

#include "core/RunFontList.h"

#include "platform/Exception.h"
#include "platform/Utf.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zv;

namespace zv {

void PrintTo(const TRichString& r, std::ostream* os)
{
    *os << '"' << Utf16ToUtf8(r.Value()) << '"';
    for (const TRTFRun& run : r.Runs())
        *os << " (" << run.FirstChar << ", " << Utf16ToUtf8(run.Font.Name) << ")";
}

} // namespace zv

namespace {

TZvFont Font(const char16_t* name)
{
    TZvFont f = TZvFont::CreateDefault();
    f.Name = name;
    return f;
}

const TZvFont A = Font(u"A");
const TZvFont B = Font(u"B");
const TZvFont C = Font(u"C");

using TFontList = zv::test::TRunFontList;

TRichString Rich(const char16_t* text, std::vector<TRTFRun> runs)
{
    return TRichString::CreateWithRuns(text, std::move(runs));
}

} // namespace

TEST(RichString, SubstringKeepsTheRunInEffect)
{
    const TRichString hello = Rich(u"Hello world", {{0, A}, {6, B}});
    EXPECT_EQ(TRichString::Substring(hello, 3, u"lo wo"), Rich(u"lo wo", {{0, A}, {3, B}}));
    // A run starting exactly at the cut is kept once, at 0.
    EXPECT_EQ(hello.Substring(6, 5), Rich(u"world", {{0, B}}));
    // Runs past the part are left out; a run at its very end is kept.
    EXPECT_EQ(hello.Substring(0, 3), Rich(u"Hel", {{0, A}}));
    EXPECT_EQ(hello.Substring(1, 5), Rich(u"ello ", {{0, A}, {5, B}}));
    EXPECT_EQ(hello.Substring(2, 4), Rich(u"llo ", {{0, A}, {4, B}}));
    // Out-of-range starts and lengths are clipped.
    EXPECT_EQ(hello.Substring(-4, 2).Value(), u"He");
    EXPECT_EQ(hello.Substring(9, 100), Rich(u"ld", {{0, B}}));
    EXPECT_EQ(hello.Substring(50, 1).Value(), u"");
}

TEST(RichString, ConcatShiftsTheSecondRuns)
{
    const TRichString ab = Rich(u"ab", {{0, A}});
    const TRichString cd = Rich(u"cd", {{1, B}});
    EXPECT_EQ(TRichString::Concat(ab, cd), Rich(u"abcd", {{0, A}, {3, B}}));
    EXPECT_EQ(TRichString::Concat(ab, Rich(u"", {{0, C}})), ab);
    EXPECT_EQ(TRichString::Concat(TRichString(), cd), cd);
    EXPECT_EQ(TRichString::Concat(TRichString(u"xy"), cd), Rich(u"xycd", {{3, B}}));
}

TEST(RichString, ReplaceMovesRunsWithTheText)
{
    const TRichString axbx = Rich(u"axbx", {{1, A}, {3, B}});
    EXPECT_EQ(axbx.Replace(u"x", u"yy", false), Rich(u"ayybyy", {{1, A}, {4, B}}));
    // Shrinking, case-insensitive, the text keeps its own case outside the matches.
    EXPECT_EQ(Rich(u"aXXbxxc", {{3, A}, {6, B}}).Replace(u"xx", u"", true), Rich(u"abc", {{1, A}, {2, B}}));
    // A run inside a replaced occurrence is dropped.
    EXPECT_EQ(Rich(u"abcdef", {{0, A}, {3, B}, {5, C}}).Replace(u"cde", u"Z", false),
              Rich(u"abZf", {{0, A}, {3, C}}));
    // Runs that fall together after a shrink: the later one wins.
    EXPECT_EQ(Rich(u"abc", {{1, A}, {2, B}}).Replace(u"b", u"", false), Rich(u"ac", {{1, B}}));
    EXPECT_EQ(Rich(u"abc", {{1, A}}).Replace(u"", u"z", false), Rich(u"abc", {{1, A}}));
    EXPECT_TRUE(Rich(u"", {{0, A}}).Replace(u"a", u"b", false).IsEmpty());
    EXPECT_EQ(TRichString(u"no match").Replace(u"q", u"r", false), TRichString(u"no match"));
}

TEST(RichString, FileRunsBothWays)
{
    TFontList fonts;
    // Of two runs at one position the last stays; unsorted runs come out sorted.
    const TRichString r = Rich(u"0123456789", {{7, C}, {5, A}, {5, B}});
    const std::vector<uint8_t> bytes = r.ToFileRuns(fonts);
    ASSERT_EQ(bytes.size(), 8u);
    const std::vector<uint8_t> expected = {5, 0, 1, 0, 7, 0, 2, 0};
    EXPECT_EQ(bytes, expected);
    EXPECT_TRUE(fonts.Fonts[1].Equal(B));

    std::vector<uint8_t> withTail = bytes;
    withTail.push_back(0xFF);  // a partial entry is not a run
    const TRichString back = TRichString::CreateFromFileRuns(u"0123456789", withTail, fonts);
    EXPECT_EQ(back, Rich(u"0123456789", {{5, B}, {7, C}}));
    // An unknown font index reads font 0; positions are unsigned 16-bit.
    const std::vector<uint8_t> odd = {0xFF, 0xFF, 0x63, 0x00};
    const TRichString far = TRichString::CreateFromFileRuns(u"x", odd, fonts);
    EXPECT_EQ(far.GetRun(0).FirstChar, 65535);
    EXPECT_TRUE(far.GetRun(0).Font.Equal(TZvFont::CreateDefault()));
}

TEST(RichString, EqualityAndAccessors)
{
    TZvFont red = A;
    red.Color = TExcelColor::FromArgb(0xFFFF0000);
    EXPECT_NE(Rich(u"ab", {{1, A}}), Rich(u"ab", {{1, red}}));
    EXPECT_NE(Rich(u"ab", {{1, A}}), Rich(u"ab", {{0, A}}));
    EXPECT_NE(Rich(u"ab", {{1, A}}), Rich(u"ab", {}));
    EXPECT_NE(TRichString(u"ab"), TRichString(u"AB"));
    EXPECT_EQ(Rich(u"ab", {{1, A}}), TRichString::CreateFromRunList(u"ab", std::vector<TRTFRun>{{1, A}}));

    const TRichString r = Rich(u"abc", {{1, A}});
    EXPECT_EQ(r.Length(), 3);
    EXPECT_EQ(r.RunCount(), 1);
    EXPECT_THROW(r.GetRun(1), ERangeError);
    EXPECT_THROW(r.GetRun(-1), ERangeError);
    EXPECT_FALSE(Rich(u"", {{0, A}}).IsEmpty());
    TRichString cleared = r;
    cleared.Clear();
    EXPECT_TRUE(cleared.IsEmpty());
    EXPECT_EQ(r.RunCount(), 1);  // copies are independent values

    auto shared = std::make_shared<const std::vector<TRTFRun>>(std::vector<TRTFRun>{{0, B}});
    const TRichString s1 = TRichString::CreateShared(u"x", shared);
    EXPECT_EQ(&s1.Runs()[0], &(*shared)[0]);
}
