// Numbers through General, sections, digit placeholders, fractions, text
// sections and colours.
#include "RenderHelpers.h"
#include "formats/NumberFormatInternal.h"

#include <cfloat>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace zv;
using namespace zv::test;

namespace {

// These classes add nothing to the common fixture; they give the groups of tests below their own
// suite names.
class GeneralNumber : public TEnUSTest {};
class Sections : public TEnUSTest {};
class Digits : public TEnUSTest {};
class Fractions : public TEnUSTest {};
class TextSections : public TEnUSTest {};
class HostileFormats : public TEnUSTest {};

TEST_F(GeneralNumber, SignificantDigitsByMagnitude)
{
    // An empty format writes whole numbers below 1E+11 in full. Fractions get ten significant
    // digits, as 2/3 gives 0.6666666667, and large scientific results six, as 123456789012 gives
    // 1.23457E+11. On the small side 0.0001234 is still plain, while 0.00001234 turns scientific.
    ExpectCases({
        {1234.5, u"", "1234.5"},
        {-1234.5, u"", "-1234.5"},
        {0, u"", "0"},
        {1e10, u"", "10000000000"},
        {12345678901, u"", "12345678901"},
        {99999999999, u"", "99999999999"},
        {1e11, u"", "1E+11"},
        {123456789012, u"", "1.23457E+11"},
        {1e20, u"", "1E+20"},
        {0.00001, u"", "1E-5"},
        {0.0001234, u"", "0.0001234"},
        {0.00001234, u"", "1.234E-5"},
        {1.1000000000000001, u"", "1.1"},
        {0.1 + 0.2, u"", "0.3"},
        {2.0 / 3, u"", "0.6666666667"},
        {123456.123456789, u"", "123456.1235"},
        // Rounding that carries into an eleventh digit switches to scientific.
        {9999999999.5, u"", "1E+10"},
        {std::numeric_limits<double>::denorm_min(), u"", "4.940656458E-324"},
        {DBL_MIN, u"", "2.225073859E-308"},
        {DBL_MAX, u"", "1.79769E+308"},
        {-DBL_MAX, u"", "-1.79769E+308"},
    });
}

TEST_F(GeneralNumber, GeneralSectionUsesFifteenDigits)
{
    // A section written "General" is no empty format: 15 digits, no "+".
    ExpectCases({
        {2.0 / 3, u"General", "0.666666666666667"},
        {1e20, u"General", "1E20"},
        {1e-20, u"General", "1E-20"},
        {-3, u"General", "-3"},
        {123456789012, u"GENERAL", "123456789012"},
        {5, u"\"n=\"General", "n=5"},
        {-5, u"General\" units\"", "-5 units"},
    });
    // Called directly, the function gives the form of the empty format, with a plus sign in the
    // exponent.
    EXPECT_EQ(FormatGeneralNumber(1e11), u"1E+11");
}

TEST_F(Sections, ChoiceAndSign)
{
    // A lone section writes the minus sign itself. Once a second section handles negatives, it
    // gets the absolute value and must write its own sign, so -1.5 under 0.00;0.00 shows 1.50. A
    // value that rounds to zero loses its sign, and one that meets none of the conditions is shown
    // as a row of number signs.
    ExpectCases({
        {-1.5, u"0.00", "-1.50"},
        {-1.5, u"0.00;0.00", "1.50"},
        {-1.5, u"0.00;-0.00", "-1.50"},
        {-5, u"0;;", ""},
        {0, u"0;;", ""},
        {5, u"0;;", "5"},
        {-5, u"0;", ""},
        {0, u"0;-0;\"zero\"", "zero"},
        {0, u"0;-0", "0"},
        {500, u"[>100]\"big\";[<-100]\"small\";0", "big"},
        {-500, u"[>100]\"big\";[<-100]\"small\";0", "small"},
        {5, u"[>100]\"big\";[<-100]\"small\";0", "5"},
        {5, u"[>100]0;[<-100]0", "###################"},
        {1, u"[=1]\"one\";0", "one"},
        {-1, u"[=1]\"one\";0", "-1"},
        {-5, u"\"abc\"", "-abc"},
        {5, u"\"abc\"", "abc"},
        {-0.001, u"0.00", "0.00"},
        // "<" with a bound at or below zero writes no sign of its own.
        {-5, u"[<0]\"neg \"0;0", "neg 5"},
        {-5, u"[<5]0;0", "-5"},
        // A fifth section is ignored.
        {-5, u"0;0;0;@;x", "5"},
        // A lone section with "@" is the text section: numbers take General.
        {5, u"0@", "5"},
        {-5, u"@", "-5"},
        // Condition values are invariant text: a point, an exponent.
        {0.25, u"[<0.5]\"lo\";\"hi\"", "lo"},
        {0.75, u"[<0.5]\"lo\";\"hi\"", "hi"},
        {150, u"[>=1e2]\"big\";0", "big"},
        // A bracket that is no valid condition is skipped.
        {7, u"[<x]0", "7"},
        {7, u"[<]0", "7"},
    });
}

TEST_F(Sections, ColourOfTheChosenSection)
{
    // The unused fields are part of the expectation: a palette colour leaves Argb at 0, and no
    // colour leaves both numbers at 0.
    struct TColourCase {
        double Value;
        const char16_t* Format;
        TFormatColor::TKind Kind;
        uint32_t Argb;
        int32_t Palette;
    };
    // Names are matched without regard to case. A numbered colour stays a palette index for the
    // caller to look up: 10 and 56 are accepted, while 0 and 57 give no colour.
    const TColourCase cases[] = {
        {1, u"[Red]0.00", TFormatColor::TKind::Argb, 0xFFFF0000, 0},
        {1, u"[red]0", TFormatColor::TKind::Argb, 0xFFFF0000, 0},
        {1, u"[Green]0", TFormatColor::TKind::Argb, 0xFF008000, 0},
        {1, u"[BLACK]0", TFormatColor::TKind::Argb, 0xFF000000, 0},
        {1, u"[Cyan]0", TFormatColor::TKind::Argb, 0xFF00FFFF, 0},
        {1, u"[Magenta]0", TFormatColor::TKind::Argb, 0xFFFF00FF, 0},
        {1, u"[White]0", TFormatColor::TKind::Argb, 0xFFFFFFFF, 0},
        {1, u"[Yellow]0", TFormatColor::TKind::Argb, 0xFFFFFF00, 0},
        {1, u"[Blue]0", TFormatColor::TKind::Argb, 0xFF0000FF, 0},
        {1, u"[COLOR10]0", TFormatColor::TKind::Palette, 0, 10},
        {1, u"[color56]0", TFormatColor::TKind::Palette, 0, 56},
        {1, u"[COLOR57]0", TFormatColor::TKind::None, 0, 0},
        {1, u"[COLOR0]0", TFormatColor::TKind::None, 0, 0},
        {1, u"[Purple]0", TFormatColor::TKind::None, 0, 0},
        // Only a colour at the very start of a section counts.
        {-1, u"[<0][Red]0", TFormatColor::TKind::None, 0, 0},
        {-1, u"0;[Red]0", TFormatColor::TKind::Argb, 0xFFFF0000, 0},
        {1, u"0;[Red]0", TFormatColor::TKind::None, 0, 0},
    };
    for (const auto& c : cases) {
        TNumberFormatResult r;
        RenderNumber(c.Value, c.Format, false, r);
        EXPECT_EQ(r.Color.Kind, c.Kind) << Utf16ToUtf8(c.Format);
        EXPECT_EQ(r.Color.Argb, c.Argb) << Utf16ToUtf8(c.Format);
        EXPECT_EQ(r.Color.PaletteIndex, c.Palette) << Utf16ToUtf8(c.Format);
    }
    TNumberFormatResult r;
    RenderNumber(-1, u"0;[Red]0", false, r);
    // The minus sign is gone because the second section formats the absolute value and writes no
    // sign of its own.
    EXPECT_EQ(r.Text, u"1");
    // The condition "<0" writes no sign; the bracket after it is skipped.
    RenderNumber(-1, u"[<0][Red]0", false, r);
    EXPECT_EQ(r.Text, u"1");
    // A colour after the digits is dropped from the text as well, and the parentheses around it
    // stay.
    RenderNumber(-1, u"[<0]\"(\"0[Red]\")\"", false, r);
    EXPECT_EQ(r.Text, u"(1)");
}

TEST_F(Sections, LiteralsEscapesFillAndPadding)
{
    // An underscore stands for the width of the character after it and is written as one blank.
    // Inside quotes a backslash is plain text, and a backslash at the very end of a format is
    // dropped. An unclosed quote runs to the end of the section.
    ExpectCases({
        {5, u"$0", "$5"},
        {5, u"(0)", "(5)"},
        {5, u"0\\x", "5x"},
        {5, u"\\x0", "x5"},
        {5, u"0\"\\\"", "5\\"},
        {5, u"0_)", "5 "},
        {5, u"_(0_)", " 5 "},
        // The fill character is written once, not repeated to a width.
        {5, u"*-0", "-5"},
        {5, u"0*-", "5-"},
        {5, u"\"unclosed0", "unclosed0"},
        {5, u"0\"unclosed", "5unclosed"},
        {5, u"0\\", "5"},
        // A surrogate pair after "\" stays whole.
        {5, u"\\\U0001F600 0", "\U0001F600 5"},
    });
}

TEST_F(Sections, FallbackToThePlainNumber)
{
    // The section is chosen before the fallback, so -5 under 0;abc has already lost its sign and
    // shows 5, while under the lone abc it keeps it.
    ExpectCases({
        // Nothing recognisable: the plain number with its sign.
        {-5, u"abc", "-5"},
        {5, u"abc", "5"},
        {1.5, u"xqz", "1.5"},
        {-5, u"0;abc", "5"},
        {0, u"abc", "0"},
        // An undefined section (its "@" moved to the text section) is General.
        {-5, u"0;@", "-5"},
        {0, u"0;0;@", "0"},
    });
}

TEST_F(Digits, PlaceholdersPointAndRounding)
{
    // A # writes nothing for a missing digit, a ? writes a blank and a 0 writes a zero, but the
    // point stays even with no digit on either side. Digits beyond the fifteenth come out as
    // zeros, so 123456789012345678 ends in 6000. The double for 0.155 is a little below it and
    // rounds down, while 0.125 is exact and rounds up to 0.13.
    ExpectCases({
        {1234.567, u"0.00", "1234.57"},
        {0.005, u"0.00", "0.01"},
        {2.5, u"0", "3"},
        {-2.5, u"0", "-3"},
        {0.5, u"#.##", ".5"},
        {2, u"0.##", "2."},
        {0, u"#", ""},
        {0, u"0", "0"},
        {0, u"#.##", "."},
        {0.001, u"0.##", "0."},
        {0.006, u"0.##", "0.01"},
        {42, u"00000", "00042"},
        {1.5, u"???.??", "  1.5 "},
        {123456789012345678.0, u"0", "123456789012346000"},
        {0.5, u".00", ".50"},
        {5.5, u".00", "5.50"},
        {1234, u"0", "1234"},
        {1234.5, u"0.0", "1234.5"},
        {1e20, u"0", "100000000000000000000"},
        {1e-20, u"0.00", "0.00"},
        {0.1 + 0.2, u"0.00000000000000000", "0.30000000000000000"},
        // One rounding of the double's 18-digit expansion: a double a hair
        // below a half rounds down, with no detour through 15 digits.
        {0.155, u"#,##0.00", "0.15"},
        {1.005, u"0.00", "1.00"},
        {2.675, u"0.00", "2.67"},
        {0.15, u"0.0", "0.1"},
        {567.9499999999999, u"#,##0.0", "567.9"},
        {0.125, u"0.00", "0.13"},
        // Percent scales the double: 0.6575 x 100 is exactly 65.75.
        {0.6575, u"0.0%", "65.8%"},
    });
}

namespace {

// What a 15-digit scientific format shows for v > 0: the library's 18-digit
// expansion, rounded half away from zero to 15 digits.
std::string FifteenDigitsFromLibrary(double v)
{
    char buf[64];
    // A precision of 17 counts the digits after the point, so with the one before it there are 18.
    const auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 17).ptr;
    std::string digits;
    const char* p = buf;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.')
            digits += *p;
    int exponent = 0;
    // from_chars accepts a minus sign but no plus, so a plus has to be skipped first.
    std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
    // Index 15 is the sixteenth digit. With halves going away from zero it decides alone, and the
    // two digits after it do not matter.
    const bool up = digits[15] >= '5';
    digits.resize(15);
    if (up) {
        // The carry turns trailing nines into zeros until it meets a digit that can grow.
        int i = 14;
        for (; i >= 0 && digits[i] == '9'; --i)
            digits[i] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            // Fifteen nines became fifteen zeros. A 1 goes in front, the last zero is dropped to
            // keep the length, and the exponent grows by one: 9.99...E+03 becomes 1.00...E+04.
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++exponent;
        }
    }
    char out[64];
    // The exponent has at least two digits, to match the E+00 of the format under test, and three
    // where it needs them.
    std::snprintf(out, sizeof out, "%c.%sE%c%02d", digits[0], digits.c_str() + 1, exponent < 0 ? '-' : '+',
                  std::abs(exponent));
    return out;
}

} // namespace

// The renderer makes the digits of most doubles with integer arithmetic of
// its own: they must be those of the library's conversion, ties and all.
TEST_F(Digits, ExactDigitsAsTheLibraryGivesThem)
{
    std::vector<double> values = {
        std::ldexp(1.0, -26),  // 1.490116119384765625E-8: a tie at the 19th digit
        std::ldexp(3.0, -30), std::ldexp(1.0, -49), 0.155, 2.675, 1.005, 0.1 + 0.2, 1e-15,
        std::nextafter(1e-15, 0.0), 1e17, std::nextafter(1e17, 0.0), 9007199254740993.0, 123456789012345678.0,
        1e300, 5e-324, DBL_MIN, DBL_MAX, 4.35e-7, 87146.088971, 999999999999999.9};
    // For the powers from 1E-16 to 1E+18 this takes the double next below, the value itself and
    // the three above. Around a power of ten the digit count changes, so an estimate of the
    // exponent that is off by one would show here.
    for (int p = -16; p <= 18; ++p) {
        double x = std::pow(10.0, p);
        for (int i = 0; i < 4; ++i) {
            values.push_back(x);
            values.push_back(std::nextafter(x, 0.0));
            x = std::nextafter(x, DBL_MAX);
        }
    }
    // The fixed seed makes a failure repeatable. The generator's sequence is set by the standard,
    // but the distribution's is not, so another library may produce other values.
    std::mt19937_64 random(2026);
    std::uniform_real_distribution<double> spread(-100000, 100000);
    for (int i = 0; i < 20000; ++i) {
        const double v = std::fabs(spread(random));
        values.push_back(v);
        // Values rounded to hundredths lie next to short decimals, where rounding errors are
        // easiest to make; the product with 1e-9 moves the same digits to small exponents.
        values.push_back(std::round(v * 100) / 100);
        values.push_back(v * 1e-9);
        uint64_t bits = random();
        double any;
        // Random bits read as a double reach the whole exponent range, which the even spread above
        // does not. memcpy is the defined way to reinterpret them.
        std::memcpy(&any, &bits, sizeof any);
        // Infinities and NaN have no digits to compare, and the helper above is written for
        // positive values.
        if (std::isfinite(any) && any != 0)
            values.push_back(std::fabs(any));
    }
    // One digit before the point and fourteen after it make the fifteen digits of the helper.
    // ASSERT stops at the first difference instead of reporting thousands.
    for (double v : values)
        ASSERT_EQ(Render(v, u"0.00000000000000E+00"), FifteenDigitsFromLibrary(v)) << v;
}

TEST_F(Digits, ThousandsScalingPercent)
{
    // A comma after the last digit placeholder divides by 1000, so 1234567 under #,##0, shows
    // 1,235, while a comma between placeholders groups, even among padding zeros: 5 becomes 0,005.
    // Percent signs multiply by 100 one after the other, which makes 0.5 under 0%% 5000.
    ExpectCases({
        {1234567, u"#,##0", "1,234,567"},
        {-1234567, u"#,##0", "-1,234,567"},
        {1234567, u"#,##0,", "1,235"},
        {1234567890, u"0,,", "1235"},
        {1234567890, u"#,##0,,\"M\"", "1,235M"},
        {5, u"0,000", "0,005"},
        {999.5, u"#,##0", "1,000"},
        {0.256, u"0%", "26%"},
        {0.12345, u"0.000%", "12.345%"},
        {0.5, u"0%%", "5000%%"},
        {1234567.891, u"#,##0.00", "1,234,567.89"},
        {1e15, u"#,##0", "1,000,000,000,000,000"},
    });
}

TEST_F(Digits, Exponents)
{
    // Three places before the point keep the exponent a multiple of three: 12345 gives 12.3E+3.
    // Rounding comes before the final choice: 99960 is 99.96E+3 and becomes 100.0E+3, which still
    // fits, but 999960 would become 1000.0E+3 and moves on to 1.0E+6. With E- a positive exponent
    // is written without a sign.
    ExpectCases({
        {12345, u"0.0E+00", "1.2E+04"},
        {0.00012, u"0.0E+00", "1.2E-04"},
        {12345, u"0.0E-00", "1.2E04"},
        {0.00012, u"0.0E-00", "1.2E-04"},
        {12345, u"##0.0E+0", "12.3E+3"},
        {1234.567, u"##0.0E+0", "1.2E+3"},
        {1, u"##0.0E+0", "1.0E+0"},
        {0, u"0.00E+00", "0.00E+00"},
        {0, u"#.##E+0", "0.00E+0"},
        {123456789, u"0.00000000E+00", "1.23456789E+08"},
        {1e100, u"0.0E+0", "1.0E+100"},
        {1.5e-300, u"0.0E+0", "1.5E-300"},
        // Rounding that carries into a new digit moves the exponent on.
        {9.96, u"0.0E+00", "1.0E+01"},
        {99960, u"##0.0E+0", "100.0E+3"},
        {999600, u"##0.0E+0", "999.6E+3"},
        {999960, u"##0.0E+0", "1.0E+6"},
        // A percent with an exponent is written but does not scale.
        {0.5, u"0.0E+0%", "5.0E-1%"},
        // A final E is dropped.
        {5, u"0E", "5"},
    });
}

TEST_F(Digits, InfiniteAndUndefinedValues)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The error text replaces the whole result: literals around the digits are left out and
    // negative infinity gets no minus sign.
    ExpectCases({
        {inf, u"0", "#NUM!"},
        {-inf, u"0.00", "#NUM!"},
        {std::nan(""), u"#,##0", "#NUM!"},
        {inf, u"\"x\"0", "#NUM!"},
        {inf, u"# ?/?", "#NUM!"},
    });
}

TEST_F(Fractions, ConvergentsAndFixedDenominators)
{
    // The search goes through the convergents of the continued fraction and not for the nearest
    // fraction. For 3.14159 with two digits it stops at 1/7, since the next convergent is 15/106,
    // although 14/99 would be closer. With a fixed denominator the numerator is rounded: 0.3 x 8
    // is 2.4, so 1.3 shows 1 2/8, and 0.9999 x 8 rounds to 8, which carries into the integer part
    // and gives 2.
    ExpectCases({
        {1.25, u"# ?/?", "1 1/4"},
        {0.3333, u"# ?/?", " 1/3"},
        {0.75, u"?/?", "3/4"},
        {1.25, u"?/?", "5/4"},
        {1.3, u"# ?/8", "1 2/8"},
        // A numerator reaching the denominator carries; a zero numerator
        // writes only blanks, and then neither "/" nor the denominator.
        {1.9999, u"# ?/8", "2  "},
        {2.5, u"#\\ ?/2", "2 1/2"},
        {3.14159, u"# ??" u"/??", "3  1/7 "},
        {0.123, u"#\\ ???" u"/???", "  23/187"},
        {-1.25, u"# ?/?", "-1 1/4"},
        {1.25, u"#,##0 ?/?", "1 1/4"},
        {2, u"# ?/?", "2  "},
        // A blank integer part of zero shows "0"; without an integer part a
        // fixed denominator takes the whole value.
        {0, u"# ?/?", " 0 "},
        {1.3, u"?/8", "10/8"},
        {0, u"?/?", " 0/1"},
        {5, u"?/?\" x\"", "5/1 x"},
        {0.5, u"# ?/? %", "50   %"},
        // No denominator placeholder: the largest denominator is 1.
        {2.5, u"0/", "2/"},
    });
}

TEST_F(TextSections, StringsThroughTheTextSection)
{
    struct TTextCase {
        const char16_t* Format;
        const char16_t* Expected;
        TFormatColor::TKind ColourKind;
    };
    // A format without a text section passes the string through unchanged. Its colour then counts
    // for [Blue] and [Blue]General, but not for [Blue]0, which is a section for numbers. Each @
    // writes the string once more.
    const TTextCase cases[] = {
        {u"", u"hello", TFormatColor::TKind::None},
        {u"@", u"hello", TFormatColor::TKind::None},
        {u"\"x\"@", u"xhello", TFormatColor::TKind::None},
        {u"0.00", u"hello", TFormatColor::TKind::None},
        {u"[Blue]", u"hello", TFormatColor::TKind::Argb},
        {u"[Blue]General", u"hello", TFormatColor::TKind::Argb},
        {u"[Blue]0", u"hello", TFormatColor::TKind::None},
        {u"0;0;0;\"x\"@", u"xhello", TFormatColor::TKind::None},
        {u"0;0;0;[Cyan]\"<\"@\">\"", u"<hello>", TFormatColor::TKind::Argb},
        {u"_(@_)", u" hello ", TFormatColor::TKind::None},
        {u"@@", u"hellohello", TFormatColor::TKind::None},
        {u"[$EUR-407]@", u"EURhello", TFormatColor::TKind::None},
        // A pass that reads nothing drops what was collected.
        {u"\"x\"@ abc", u"hello", TFormatColor::TKind::None},
        {u"0;0;0;@;\"fifth\"", u"hello", TFormatColor::TKind::None},
    };
    for (const auto& c : cases) {
        TNumberFormatResult r;
        RenderString(u"hello", c.Format, r);
        EXPECT_EQ(Utf16ToUtf8(r.Text), Utf16ToUtf8(c.Expected)) << Utf16ToUtf8(c.Format);
        EXPECT_EQ(r.Color.Kind, c.ColourKind) << Utf16ToUtf8(c.Format);
        // The flags must be clear for text, even where the format's other sections are meant for
        // numbers.
        EXPECT_FALSE(r.HasDate || r.HasTime);
    }
    // The answer is true where the string comes out as it went in, even for a number format such
    // as 0.00, and false once the text section adds a literal, since the positions of the runs
    // would shift.
    EXPECT_TRUE(FormatKeepsStringRuns(u""));
    EXPECT_TRUE(FormatKeepsStringRuns(u"@"));
    EXPECT_TRUE(FormatKeepsStringRuns(u"0.00"));
    EXPECT_TRUE(FormatKeepsStringRuns(u"0;0;0;@"));
    EXPECT_FALSE(FormatKeepsStringRuns(u"0;0;0;\"x\"@"));
    EXPECT_FALSE(FormatKeepsStringRuns(u"\"x\"@"));
}

TEST_F(HostileFormats, NeverCrashHangOrGrowWithoutBound)
{
    // Fixed troublemakers, then random strings over the format alphabet.
    std::vector<std::u16string> formats = {
        u"[", u"]", u"[$", u"[$-", u"[$-]", u"[$-FFFFFFFFFF]0", u"[$\u20AC", u"[h", u"[hm]", u"[>", u"[<=",
        u"\"", u"\\", u"*", u"_", u"E", u"e+", u"0E", u"0E+", u"/", u"?/", u"0/0/0/0", u"#/#0 ?/?" u"?",
        u";;;;;;", u"@;@;@;@", u"[Red]", u"[COLOR999999999]0", u"hh:mm:ss.0000000", u"[s].000",
        u"AMPM", u"A/P A/P", u"aaaa", u"ddddddd mmmmmmm yyyyyy", u"'", u"'''", u"0.0.0.0", u"%%%%0",
        u",,,,,,,,0,,,,", u"0000000000000000000000000000000000000000.00000000000000000000000000",
        u"[$-409][$-407][$-411]d", u"c", u"n", u"g", u"\\\"", u"\xD800", u"0\xDC00", u"\xD83D",
    };
    // The long inputs aim at running time: a scan that starts again at each position would take
    // quadratic time on thousands of like characters.
    formats.push_back(std::u16string(5000, u'0'));
    formats.push_back(std::u16string(5000, u'd'));
    formats.push_back(std::u16string(3000, u' ') + u"d");
    formats.push_back(std::u16string(2000, u'?') + u"/" + std::u16string(2000, u'#'));
    // The alphabet is made of characters with a meaning in formats, so that random strings reach
    // the parser's branches more often than arbitrary text would.
    const char16_t alphabet[] = u"0#?.,%E+-/\\\"*_@;[]$<>=hmsdyHMSDYAPapn: 123C\u20AC'";
    // The generator is used directly with a fixed seed, so the same 3000 formats are built on each
    // run.
    std::mt19937 rng(12345);
    for (int i = 0; i < 3000; ++i) {
        std::u16string f;
        size_t len = rng() % 24;
        // The length runs from 0 to 23, so empty formats occur too. The minus one in the index
        // keeps the array's closing zero out of the choice.
        for (size_t k = 0; k < len; ++k)
            f += alphabet[rng() % (sizeof alphabet / sizeof alphabet[0] - 1)];
        formats.push_back(f);
    }
    const double values[] = {0, -0.0, 1, -1, 0.5, -1234.5678, 1e300, -1e-300, 43831.75, 2958465.9,
                             std::numeric_limits<double>::infinity(), std::nan("")};
    // One result object serves all the calls, so text left over from an earlier one would pile up
    // and break the length limits below.
    TNumberFormatResult r;
    for (const auto& f : formats) {
        for (double v : values) {
            RenderNumber(v, f, false, r);
            // The constant leaves room for short formats with long results: 1e300 under a single 0
            // already has 301 digits.
            EXPECT_LT(r.Text.size(), 4 * f.size() + 700) << Utf16ToUtf8(f);
            // These two calls have no expectation on their result; they have to return without
            // crashing or hanging.
            RenderNumber(v, f, true, r);
            RenderDateTime(v, f, false, r);
        }
        RenderString(u"text", f, r);
        // The factor 4 is the length of the string: each @ in the format can write its four
        // characters again.
        EXPECT_LT(r.Text.size(), 4 * f.size() + 100);
    }
}

// A section is compiled in one pass: the answers that stand for a date
// chunk's and a numeric part's scan from each position agree with the scans
// themselves, at every position of troublemakers and random sections.
TEST_F(HostileFormats, OnePassGuardsAgreeWithTheScans)
{
    // The cases put date letters and digits behind quotes, backslashes, underscores, asterisks and
    // brackets, where a letter may be text from one starting position and a placeholder from the
    // next.
    std::vector<std::u16string> formats = {
        u"$$\"0\"", u"\"d\"$$", u"[Red]d", u"\\d\\0", u"_d_0", u"*d*0*n", u"'d'", u"'d[", u"[$-409]d", u"[$d]0",
        u"AMPM", u"AMPMs", u"a/p", u"aaa", u"e0", u"E+0", u"e\"0", u"/10", u"/1\"0\"", u"/1234567890123456",
        u"[h]:mm", u".0", u"0.d", u"\"\xD83D\xDE00\"", u"_\xD83D\xDE00" u"d",
    };
    const char16_t alphabet[] = u"0#?.,%Ee+-/\\\"*_@;[]$<>=hmsdyHMSDYAPapn: 123C'";
    std::mt19937 rng(4242);
    for (int i = 0; i < 4000; ++i) {
        std::u16string f;
        const size_t len = rng() % 20;
        for (size_t k = 0; k < len; ++k)
            f += alphabet[rng() % (sizeof alphabet / sizeof alphabet[0] - 1)];
        formats.push_back(f);
    }
    for (const std::u16string& f : formats) {
        // The scan gets the format and its upper-case copy with one position for both, so the copy
        // must keep the length.
        const std::u16string upper = nf::AsciiUpperCopy(f);
        const std::vector<uint8_t> placeholders = nf::PlaceholderStarts(f);
        // The scan depends on whether a date or time was met earlier in the section, so both
        // starting states are compared.
        for (const bool dateOrTime : {false, true}) {
            const std::vector<uint8_t> dates = nf::DateChunkStarts(f, upper, dateOrTime);
            for (size_t p = 0; p < f.size(); ++p) {
                // These are set up anew for each position, so nothing that one scan writes can
                // affect the next.
                bool hasDate = dateOrTime, hasTime = false;
                nf::TDateChunk chunk;
                std::vector<const TFormatSettings*> cultures;
                size_t end = 0;
                // The full scan is the reference, and the array made in one pass has to give the
                // same answer at p.
                const bool scanned = nf::ScanDateChunk(f, upper, p, false, hasDate, hasTime, chunk, cultures, end);
                ASSERT_EQ(dates[p] != 0, scanned) << Utf16ToUtf8(f) << " at " << p;
            }
        }
        // The same comparison for numbers: compiling from p tells whether a placeholder follows,
        // which the flag at p must already say.
        for (size_t p = 0; p < f.size(); ++p)
            ASSERT_EQ(placeholders[p] != 0, nf::CompileNumeric(f, p, true)->HasPlaceholders)
                << Utf16ToUtf8(f) << " at " << p;
    }
}

TEST_F(HostileFormats, OverlongSectionRendersThePlainNumber)
{
    // The quoted text is valid and would render, but the section is over the length limit, so
    // neither the literal nor the two decimals are used and -2.5 appears as it is.
    std::u16string f = u"\"" + std::u16string(5000, u'x') + u"\"0.00";
    EXPECT_EQ(Render(-2.5, f), "-2.5");
}

} // namespace
