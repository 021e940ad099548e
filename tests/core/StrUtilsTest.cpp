/*
 * Pins the string helpers: comparison kinds, searching, editing, splitting, character classes,
 * case mapping, UTF-32 conversion and the comparers behind case-insensitive keys. Positions count
 * UTF-16 units from 0, and a search without a match gives -1. The collation table and the Turkish
 * casing checks hold a TScopedFormatSettings object, since their results depend on the locale in
 * force.
 */
#include "core/StrUtils.h"
#include "core/StringComparer.h"

#include "platform/Exception.h"
#include "platform/FormatSettings.h"

#include <gtest/gtest.h>

#include <unordered_map>

using namespace zv;

namespace {

using TParts = std::vector<std::u16string>;

} // namespace

TEST(StrUtils, ComparisonKindsOnAccentedAndMixedCaseText)
{
    TScopedFormatSettings pin(TFormatSettings::EnUS(), u"en-US");
    struct TCase {
        const char16_t* a;
        const char16_t* b;
        TStringComparison kind;
        bool equal;
        int order;
    };
    // Kind 0 orders by code unit, so 'A' (65) comes before 'a' (97) and U+00F4 comes after 'p'.
    // Kinds 2 and 3 collate by locale instead. An unknown kind such as 7 is never equal yet
    // compares as 0, even for identical text, so an order of 0 alone does not prove equality.
    const TCase cases[] = {
        {u"Abc", u"abc", 0, false, -1},
        {u"Abc", u"abc", 1, true, 0},
        {u"Abc", u"abc", 5, true, 0},
        {u"Abc", u"abc", 2, false, 1},  // the collation puts lower case first
        {u"Abc", u"abc", 3, true, 0},
        {u"Abc", u"abc", 4, false, -1},
        {u"\u00C9t\u00E9", u"\u00E9T\u00C9", 1, false, -1},  // ASCII-only folding leaves accents apart
        {u"\u00C9t\u00E9", u"\u00E9T\u00C9", 3, true, 0},
        {u"\u00E9t\u00E9", u"ete", 3, false, 1},  // ignoring case keeps accents
        {u"e\u0301", u"\u00E9", 0, false, -1},
        {u"e\u0301", u"\u00E9", 2, true, 0},  // canonically equal
        {u"cote", u"c\u00F4te", 2, false, -1},
        {u"\u00F4te", u"pte", 2, false, -1},  // accents sort with their base letter
        {u"\u00F4te", u"pte", 0, false, 1},
        {u"same", u"same", 7, false, 0},
        {u"a", u"b", 7, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " case " << (&c - cases));
        EXPECT_EQ(StrEquals(c.a, c.b, c.kind), c.equal);
        // The order is matched exactly, so StrCompare has to return -1, 0 or 1 and not just a
        // number of the right sign.
        EXPECT_EQ(StrCompare(c.a, c.b, c.kind), c.order);
    }
    EXPECT_EQ(StrCompareSub(u"xxABCyy", 2, u"abc", 1, 3, 0), 0);
    EXPECT_EQ(StrCompareSub(u"ab", 1, u"zb", 0, 1, 1), 0);
}

TEST(StrUtils, Searching)
{
    // An empty search text is found at once, at the position where the search starts.
    EXPECT_EQ(StrIndexOf(u"abc", u""), 0);
    EXPECT_EQ(StrIndexOfFrom(u"abcdefg", u"", 5), 5);
    EXPECT_EQ(StrIndexOf(u"xABCx", u"abc", 1), 1);
    EXPECT_EQ(StrIndexOf(u"xABCx", u"abc", 0), -1);
    // Kind 1 folds ASCII letters only, so the accented pair stays different here; kind 3 on the
    // next line folds it.
    EXPECT_EQ(StrIndexOf(u"x\u00C9Tx", u"\u00E9t", 1), -1);
    EXPECT_EQ(StrIndexOf(u"x\u00C9Tx", u"\u00E9t", 3), 1);
    EXPECT_EQ(StrIndexOf(u"abc", u"abcd"), -1);
    EXPECT_EQ(StrIndexOfFrom(u"abcabc", u"bc", 2), 4);
    EXPECT_EQ(StrIndexOfFrom(u"abc", u"a", 9), -1);
    // The count limits where a match may start, not where it ends. From 2 with a count of 3,
    // positions 2, 3 and 4 are tried, and "bc" at 4 is accepted although it reaches position 5.
    // With a count of 2, position 4 is no longer tried.
    EXPECT_EQ(StrIndexOfRange(u"abcabc", u"bc", 2, 3), 4);
    EXPECT_EQ(StrIndexOfRange(u"abcabc", u"bc", 2, 2), -1);
    EXPECT_EQ(StrLastIndexOf(u"abcabc", u"bc"), 4);
    EXPECT_EQ(StrLastIndexOfFrom(u"abcabc", u"bc", 3), 1);
    EXPECT_EQ(StrLastIndexOfFrom(u"abcabc", u"BC", 0, 1), -1);
    EXPECT_EQ(StrIndexOfOrdinal(u"aAa", u"A"), 1);
    EXPECT_EQ(StrIndexOfAny(u"a;b,c", u",;"), 1);
    EXPECT_EQ(StrIndexOfAnyFrom(u"a;b,c", u",;", 2), 3);
    // A character sharing only its low byte with the set is no match.
    EXPECT_EQ(StrIndexOfAny(u"x\u013By", u";"), -1);
    // The limit is exclusive: the ';' at 3 is not looked at, which leaves the one at 1.
    EXPECT_EQ(StrLastIndexOfAny(u"a;b;c", u";", 3), 1);
    EXPECT_EQ(StrLastIndexOfAny(u"a;b;c", u";"), 3);
    EXPECT_TRUE(StrStartsWith(u"Workbook", u"Work"));
    EXPECT_FALSE(StrStartsWith(u"Workbook", u"work"));
    EXPECT_TRUE(StrStartsWithComparison(u"Workbook", u"WORK", 1));
    EXPECT_TRUE(StrEndsWithComparison(u"book.XML", u".xml", 3));
    EXPECT_TRUE(StrEndsWithComparison(u"\u00C9T\u00C9", u"t\u00E9", 5)) << "affixes ignore case locale-aware";
    EXPECT_FALSE(StrEndsWithComparison(u"book.XML", u".xml", 4));
    EXPECT_FALSE(StrEndsWithComparison(u"ml", u".xml", 1));
}

TEST(StrUtils, EditingClampsInsteadOfReadingOutside)
{
    EXPECT_EQ(StrSubstring(u"abcdef", 2, 3), u"cde");
    EXPECT_EQ(StrSubstring(u"abcdef", 4, 30), u"ef");
    EXPECT_EQ(StrSubstring(u"abcdef", 9, 1), u"");
    // A negative count gives empty text, just as a start beyond the end does; neither throws.
    EXPECT_EQ(StrSubstring(u"abcdef", 1, -1), u"");
    EXPECT_EQ(StrSubstringFrom(u"abcdef", 4), u"ef");
    EXPECT_EQ(StrRemove(u"abcdef", 1, 2), u"adef");
    EXPECT_EQ(StrRemove(u"abcdef", 4, 99), u"abcd");
    EXPECT_EQ(StrInsert(u"abef", 2, u"cd"), u"abcdef");
    EXPECT_EQ(StrReplace(u"a.b.c", u".", u"::"), u"a::b::c");
    // Matches are taken from the left and do not overlap: the first two letters become "b" and the
    // single one left over is kept.
    EXPECT_EQ(StrReplace(u"aaa", u"aa", u"b"), u"ba");
    EXPECT_EQ(StrReplace(u"abc", u"", u"x"), u"abc");
    EXPECT_EQ(StrPadLeft(u"7", 3, u'0'), u"007");
    EXPECT_EQ(StrPadLeft(u"1234", 3, u'0'), u"1234");
    EXPECT_TRUE(StrIsEmpty(u""));
}

TEST(StrUtils, Splitting)
{
    // Without the option to drop empty parts, empty text still yields one part, so a caller can
    // rely on a first element here.
    EXPECT_EQ(StrSplit(u"", u","), (TParts{u""}));
    EXPECT_EQ(StrSplit(u"a,,b", u","), (TParts{u"a", u"", u"b"}));
    EXPECT_EQ(StrSplit(u"a,b;c", u",;"), (TParts{u"a", u"b", u"c"}));
    EXPECT_EQ(StrSplit(u"a,b", u""), (TParts{u"a,b"}));
    // An empty separator set cuts at white space here, and the flag drops the empty parts between
    // the two spaces and after the last one.
    EXPECT_EQ(StrSplitWithOptions(u"a  b ", u"", true), (TParts{u"a", u"b"}));
    EXPECT_EQ(StrSplitWithOptions(u",,a,,b,", u",", true), (TParts{u"a", u"b"}));
    EXPECT_EQ(StrSplitWithOptions(u",a", u",", false), (TParts{u"", u"a"}));
    EXPECT_TRUE(StrSplitWithOptions(u",,,", u",", true).empty());
}

TEST(StrUtils, CharactersAndCase)
{
    EXPECT_TRUE(CharIsDigit(u'7'));
    EXPECT_FALSE(CharIsDigit(u'\u00B2'));  // superscript two is no digit
    EXPECT_TRUE(CharIsDigit(u'\u0663'));   // Arabic-Indic three
    EXPECT_TRUE(CharIsLetter(u'\u00E9'));
    EXPECT_TRUE(CharIsLetter(u'\u4E2D'));
    EXPECT_FALSE(CharIsLetter(u'\u00D7'));
    EXPECT_TRUE(CharIsLetterOrDigit(u'\u0663'));
    EXPECT_TRUE(CharIsWhiteSpace(u'\u00A0'));
    EXPECT_TRUE(CharIsWhiteSpace(u'\u0085'));
    EXPECT_TRUE(CharIsWhiteSpace(u'\u3000'));
    EXPECT_FALSE(CharIsWhiteSpace(u'\u200B'));
    EXPECT_EQ(CharToUpper(u'\u00E9'), u'\u00C9');
    // The full Unicode lower case of U+0130 is an i followed by a combining dot; a single
    // character can only hold the plain i.
    EXPECT_EQ(CharToLower(u'\u0130'), u'i');
    EXPECT_EQ(CharToUpper(u'\u00DF'), u'\u00DF') << "one character stays one character";

    // The invariant form and the locale form with false change ASCII letters only. Mode 0 does the
    // same, mode 1 also maps accented letters, and an unknown mode gives empty text instead of the
    // input.
    EXPECT_EQ(StrToUpperInvariant(u"abc\u00E9"), u"ABC\u00E9");
    EXPECT_EQ(StrToUpperByLocale(u"abc\u00E9", true), u"ABC\u00C9");
    EXPECT_EQ(StrToLowerByLocale(u"ABC\u00C9", false), u"abc\u00C9");
    EXPECT_EQ(StrToUpperByMode(u"a\u00E9", 0), u"A\u00E9");
    EXPECT_EQ(StrToUpperByMode(u"a\u00E9", 1), u"A\u00C9");
    EXPECT_EQ(StrToUpperByMode(u"a", 2), u"");
    {
        // Turkish pairs dotted i with U+0130 and dotless U+0131 with I. The inner block keeps this
        // locale away from the check after it.
        TScopedFormatSettings turkish(TFormatSettings::Invariant(), u"tr-TR");
        EXPECT_EQ(StrToUpperByLocale(u"istanbul", true), u"\u0130STANBUL");
        EXPECT_EQ(StrToLowerByLocale(u"I", true), u"\u0131");
    }
    // Supplementary letters map as whole code points and keep their length.
    EXPECT_EQ(StrToUpperByLocale(u"\U00010428", true), u"\U00010400");
}

TEST(StrUtils, CodePoints)
{
    // 0x1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give D83D and its lower ten,
    // 0x200, give DE00.
    EXPECT_EQ(ConvertFromUtf32(0x1F600), (std::u16string{u'\xD83D', u'\xDE00'}));
    EXPECT_EQ(ConvertFromUtf32(0x41), u"A");
    EXPECT_THROW(ConvertFromUtf32(0x110000), EArgumentOutOfRangeException);
    EXPECT_THROW(ConvertFromUtf32(0xD800), EArgumentOutOfRangeException);
    // Three units: 'a', then the two halves of the pair. Index 2 is a low half on its own, so it
    // is no pair and cannot be converted, while index 3 lies past the end and raises the range
    // error.
    const std::u16string smile = u"a\U0001F600";
    EXPECT_TRUE(IsSurrogatePair(smile, 1));
    EXPECT_FALSE(IsSurrogatePair(smile, 2));
    EXPECT_THROW(IsSurrogatePair(smile, 3), EArgumentOutOfRangeException);
    EXPECT_EQ(ConvertToUtf32(smile, 1), 0x1F600);
    EXPECT_EQ(ConvertToUtf32(smile, 0), u'a');
    EXPECT_THROW(ConvertToUtf32(smile, 2), EArgumentException);
    EXPECT_THROW(ConvertToUtf32(u"\xD800", 0), EArgumentException);
}

TEST(StrUtils, CaseKeysAndComparers)
{
    // Characters are packed as bytes: "ab" is 97 * 256 + 98 = 24930. Characters after the eighth
    // are ignored and the two groups of four can trade places, so equal keys do not prove equal
    // text.
    EXPECT_EQ(StrToCaseKey(u"t"), 116u);
    EXPECT_EQ(StrToCaseKey(u"ab"), 24930u);
    EXPECT_EQ(StrToCaseKey(u"abcdefghi"), StrToCaseKey(u"abcdefgh"));
    EXPECT_EQ(StrToCaseKey(u"abcdefgh"), StrToCaseKey(u"efghabcd")) << "characters 5 to 8 overlap 1 to 4";
    EXPECT_EQ(&GetOrdinalIgnoreCaseComparer(), &GetCultureIgnoreCaseComparer());
    const TZvIStringComparer& ic = GetOrdinalIgnoreCaseComparer();
    EXPECT_TRUE(ic.Equals(u"Sheet\u00C9", u"sHEET\u00E9"));
    // Texts that compare equal must hash equally, or the map below would look for "PRINT_AREA" in
    // the wrong bucket.
    EXPECT_EQ(ic.GetHashCode(u"Sheet\u00C9"), ic.GetHashCode(u"sHEET\u00E9"));
    EXPECT_EQ(ic.Compare(u"abc", u"ABD"), -1);
    EXPECT_FALSE(GetOrdinalComparer().Equals(u"a", u"A"));
    std::unordered_map<std::u16string, int, TIgnoreCaseHash, TIgnoreCaseEqual> names;
    names[u"Print_Area"] = 1;
    EXPECT_EQ(names.count(u"PRINT_AREA"), 1u);
}
