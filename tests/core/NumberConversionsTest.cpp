/*
 * Pins how numbers become text and are read back, along with the rounding, remainder and
 * comparison rules beside them. The expected texts fix the number of digits, the point where an
 * exponent appears and the separators, which come from invariant settings or from settings pinned
 * for a scope. Parsing is checked for what it accepts, what it raises and what it leaves in the
 * result after a failure. The short-decimal parser may decline a text, but what it accepts must
 * equal the result of std::from_chars bit for bit.
 */
#include "core/NumberConversions.h"

#include "platform/Exception.h"
#include "platform/FormatSettings.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

using namespace zv;

namespace {

// Swaps the two separators, so code that ignores the settings it is given misreads the text
// instead of passing by luck.
TFormatSettings CommaDecimal()
{
    TFormatSettings s = TFormatSettings::Invariant();
    s.DecimalSeparator = u',';
    s.ThousandSeparator = u'.';
    return s;
}

} // namespace

TEST(DoubleToString, Table)
{
    // At most 15 significant digits are written, and an exponent appears below 0.001 and from 1E14
    // up. The value before rounding decides: 99999999999999.99 is still below 1E14, so it rounds
    // to 100000000000000 without an exponent, and the double just under 0.001 gives 1E-03.
    const std::pair<double, const char16_t*> cases[] = {
        {0, u"0"},
        {-0.0, u"0"},
        {0.001, u"0.001"},
        {0.0009, u"9E-04"},
        {123.456, u"123.456"},
        {1E14, u"1E+14"},
        {99999999999999.0, u"99999999999999"},
        {-0.000125, u"-1.25E-04"},
        {1.0 / 3, u"0.333333333333333"},
        {2.0 / 3, u"0.666666666666667"},
        {0.1 + 0.2, u"0.3"},
        {123456789012345678.0, u"1.23456789012346E+17"},
        {1.7976931348623157E308, u"1.79769313486232E+308"},
        {5E-324, u"4.94065645841247E-324"},
        {-2.2250738585072014E-308, u"-2.2250738585072E-308"},
        {std::nextafter(0.001, 0.0), u"1E-03"},
        {99999999999999.99, u"100000000000000"},
        {1234567.125, u"1234567.125"},
        {-42, u"-42"},
        {std::numeric_limits<double>::infinity(), u"INF"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(DoubleToString(SettingsKindInvariant, value), text);
    }
}

TEST(DoubleToString, SettingsKindChoosesSeparatorAndIgnoresProcessLocale)
{
    TScopedFormatSettings pin(CommaDecimal());
    EXPECT_EQ(DoubleToString(SettingsKindCurrent, 1.5), u"1,5");
    EXPECT_EQ(DoubleToString(SettingsKindCurrent, 2.5E-7), u"2,5E-07");
    EXPECT_EQ(DoubleToString(SettingsKindInvariant, 1.5), u"1.5");
    // The kind 7 also writes a point, although a comma is pinned.
    EXPECT_EQ(DoubleToString(7, 1.5), u"1.5");
    EXPECT_EQ(FloatToStrInvariant(1.5), u"1.5");
}

TEST(DoubleToString, RoundTripAddsDigitsOnlyWhenNeeded)
{
    // 15 digits are kept when they read back as the same double, otherwise 17 are written. 0.1
    // stays short, but 0.333333333333333 reads back as a different double than 1.0 / 3 and needs
    // 0.33333333333333331.
    const std::pair<double, const char16_t*> cases[] = {
        {0.1, u"0.1"},
        {1.0 / 3, u"0.33333333333333331"},
        {0.1 + 0.2, u"0.30000000000000004"},
        {1E14, u"1E+14"},
        {123456789012345678.0, u"1.2345678901234568E+17"},
        {-0.000125, u"-1.25E-04"},
        {5E-324, u"4.94065645841247E-324"},
        {1.7976931348623157E308, u"1.7976931348623157E+308"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(value);
        const std::u16string s = DoubleToStringRoundTrip(SettingsKindInvariant, value);
        EXPECT_EQ(s, text);
        EXPECT_EQ(StrToFloatInvariant(s), value);
    }
}

TEST(GeneralFormat, PrecisionAndExponentDigits)
{
    // With a precision of 15, 1E15 has sixteen digits before the point and takes an exponent,
    // while 123456789012345 has fifteen and stays plain. The third argument is the least number of
    // exponent digits: 0 gives E-5, and 3 gives E-009.
    EXPECT_EQ(FormatGeneral(1E15, 15, 0, u'.'), u"1E15");
    EXPECT_EQ(FormatGeneral(123456789012345.0, 15, 0, u'.'), u"123456789012345");
    EXPECT_EQ(FormatGeneral(0.00001, 15, 0, u'.'), u"1E-5");
    EXPECT_EQ(FormatGeneral(1.5, 1, 0, u'.'), u"2");
    EXPECT_EQ(FormatGeneral(2.5E-9, 15, 3, u','), u"2,5E-009");
    const TFormatSettings inv = TFormatSettings::Invariant();
    // Adds the plus sign that FormatGeneral leaves out; a text without an exponent, like 12.5,
    // stays as it is.
    EXPECT_EQ(FloatToStrWithExpSign(15, 0, inv, 1.5E20), u"1.5E+20");
    EXPECT_EQ(FloatToStrWithExpSign(15, 2, inv, 1.5E-20), u"1.5E-20");
    EXPECT_EQ(FloatToStrWithExpSign(15, 0, inv, 12.5), u"12.5");
}

TEST(ParseNumbers, DoublesAndThousands)
{
    const TFormatSettings inv = TFormatSettings::Invariant();
    double v = -1;
    EXPECT_TRUE(TryParseDoubleWithThousands(u"1,234,567.89", inv, v));
    EXPECT_EQ(v, 1234567.89);
    // Groups after the first need three digits, and 34 has two. The failure sets v to 0 instead of
    // leaving the last value in it.
    EXPECT_FALSE(TryParseDoubleWithThousands(u"12,34.5", inv, v));
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(TryParseDoubleWithThousands(u",123", inv, v));
    EXPECT_TRUE(TryParseDoubleWithThousands(u"123", inv, v));
    EXPECT_EQ(v, 123);
    EXPECT_TRUE(TryParseDoubleWithThousands(u"-1,234", inv, v));
    EXPECT_EQ(v, -1234);
    EXPECT_TRUE(TryParseDoubleWithThousands(u"1.234.567,5", CommaDecimal(), v));
    EXPECT_EQ(v, 1234567.5);

    EXPECT_EQ(StrToFloatInvariant(u"  -1.5e3 "), -1500);
    EXPECT_EQ(StrToFloatInvariant(u"+.5"), 0.5);
    EXPECT_EQ(StrToFloatInvariant(u"5."), 5);
    // A value too small for a double becomes 0, while one too large, such as 1e400 below, raises.
    EXPECT_EQ(StrToFloatInvariant(u"1e-400"), 0);
    for (const char16_t* bad : {u"", u" ", u"1,5", u"1e", u"e5", u"inf", u"nan", u"0x10", u"1e400", u"--1", u"."})
        EXPECT_THROW(StrToFloatInvariant(bad), EConvertError) << std::string(bad, bad + 2);
    {
        TScopedFormatSettings pin(CommaDecimal());
        EXPECT_EQ(ParseDouble(u"1,5", SettingsKindCurrent), 1.5);
        // The point is the thousand separator here. ParseDouble must refuse it, since skipping it
        // would read 15.
        EXPECT_THROW(ParseDouble(u"1.5", SettingsKindCurrent), EConvertError);
    }
}

TEST(ParseNumbers, Integers)
{
    int32_t i = -1;
    EXPECT_TRUE(TryParseInt(u" -2147483648 ", i));
    EXPECT_EQ(i, INT32_MIN);
    // One above INT32_MAX fails and writes 0, so a wrapped value never reaches the caller.
    EXPECT_FALSE(TryParseInt(u"2147483648", i));
    EXPECT_EQ(i, 0);
    EXPECT_FALSE(TryParseInt(u"12a", i));
    EXPECT_FALSE(TryParseInt(u"", i));
    int64_t l;
    EXPECT_TRUE(TryParseInt64(u"9223372036854775807", l));
    EXPECT_EQ(l, INT64_MAX);
    EXPECT_EQ(ParseIntWithCulture(u"+42"), 42);
    EXPECT_THROW(ParseIntWithCulture(u""), EConvertError);
    EXPECT_THROW(ParseInt64WithCulture(u"1.0"), EConvertError);
    EXPECT_EQ(HexStrToInt(u"ff"), 255);
    // Eight digits fill all 32 bits, so the top bit becomes the sign; a ninth digit, as in the
    // list below, is refused.
    EXPECT_EQ(HexStrToInt(u"FFFFFFFF"), -1);
    EXPECT_EQ(HexStrToInt(u"0000CC33"), 0xCC33);
    for (const char16_t* bad : {u"", u"0x1", u"G", u"123456789"})
        EXPECT_THROW(HexStrToInt(bad), EConvertError);
    EXPECT_EQ(IntToStrWithCulture(-17), u"-17");
    // INT64_MIN has no positive counterpart, so a writer that negates first would overflow here.
    EXPECT_EQ(Int64ToStrWithCulture(INT64_MIN), u"-9223372036854775808");
}

TEST(Arithmetic, RoundingAndRemainders)
{
    // Ties go to the even neighbour: 2.5 to 2, but 3.5 to 4.
    EXPECT_EQ(RoundDouble(2.5), 2);
    EXPECT_EQ(RoundDouble(3.5), 4);
    EXPECT_EQ(RoundDouble(-2.5), -2);
    EXPECT_EQ(RoundHalfUp(true, 2.5), 3);
    // Half up means towards positive infinity, so -2.5 goes to -2 and not to -3.
    EXPECT_EQ(RoundHalfUp(true, -2.5), -2);
    EXPECT_EQ(RoundHalfUp(false, 2.5), 2);
    EXPECT_EQ(RoundDoubleDigits(2, 1.005), 1.0);  // 1.005 is held just below
    EXPECT_EQ(RoundDoubleDigits(1, 0.25), 0.2);
    // Negative digits round left of the point: 1250 is 12.5 hundreds, a tie that goes to the even
    // 12.
    EXPECT_EQ(RoundDoubleDigits(-2, 1250), 1200);
    EXPECT_EQ(RoundDoubleDigits(8, 1E300), 1E300);
    EXPECT_THROW(RoundDoubleDigits(21, 1), ERangeError);
    EXPECT_EQ(RoundTo8Digits(0.123456789), 0.12345679);
    EXPECT_EQ(RoundToInt(-1.5), -2);
    // The range applies to the rounded value: 2147483647.4 is above INT32_MAX but rounds down to
    // it.
    EXPECT_EQ(RoundToInt(2147483647.4), INT32_MAX);
    EXPECT_THROW(RoundToInt(2147483648.0), ERangeError);
    EXPECT_THROW(RoundToInt(std::nan("")), ERangeError);
    EXPECT_THROW(RoundToInt64(1E19), ERangeError);
    EXPECT_EQ(PositiveRemainder(-1, 360), 359);
    // The sign follows the dividend, whereas PositiveRemainder turns -1 into 359.
    EXPECT_EQ(FloatRemainder(-7, 3), -1);
    EXPECT_EQ(FloatRemainder(7, -3), 1);
    // e to the 710 is beyond the largest double and e to the -746 below the smallest; they give
    // infinity and 0.
    EXPECT_TRUE(std::isinf(SafeExp(710)));
    EXPECT_EQ(SafeExp(-746), 0);
    EXPECT_DOUBLE_EQ(SafeExp(1), std::exp(1.0));
    // The integer counts ten-thousandths.
    EXPECT_EQ(CurrencyToDouble(12345), 1.2345);
}

TEST(Arithmetic, Comparisons)
{
    // Differences as small as 1E-14 count as equal, so equality here is not transitive and does
    // not suit a strict ordering.
    EXPECT_EQ(CompareDouble(1.0, 1.0 + 1E-14), 0);
    EXPECT_EQ(CompareDouble(1.0, 1.0001), -1);
    EXPECT_EQ(CompareDouble(2, 1), 1);
    EXPECT_EQ(CompareDouble(std::nan(""), 1), 0);
    EXPECT_EQ(CompareWord(65535, 1), 1);
    EXPECT_EQ(CompareByte(3, 3), 0);
    EXPECT_EQ(CompareInt(-5, 2), -1);
    EXPECT_EQ(DaysBetweenSigned(10.75, 12.5), 1);
    // The fraction is cut towards zero: -2.25 days give -2, as 1.75 days give 1 above.
    EXPECT_EQ(DaysBetweenSigned(12.5, 10.25), -2);
    EXPECT_EQ(DaysBetweenSigned(-1.5, 1.5), 2);  // 29 Dec 12:00 to 31 Dec 12:00
    // The two zeros compare equal but differ in their sign bit, so hashing the raw bits would tell
    // them apart.
    EXPECT_EQ(HashDouble(0.0), HashDouble(-0.0));
    EXPECT_NE(CombineHashes({1, 2}), CombineHashes({2, 1}));
}

TEST(NumberConversions, ShortDecimalsConvertAsAFullConversionDoes)
{
    auto full = [](const std::string& s) {
        double v = 0;
        std::from_chars(s.data(), s.data() + s.size(), v);
        return v;
    };
    auto check = [&](const std::string& s) {
        SCOPED_TRACE(s);
        double v = 12345;
        const std::u16string text(s.begin(), s.end());
        if (TryParseShortDecimal(text, v)) {
            const double expected = full(s);
            // Compares bytes because == would take -0 for 0.
            EXPECT_EQ(std::memcmp(&v, &expected, sizeof v), 0) << v << " " << expected;
        } else {
            // A declined text must leave the caller's value as it was.
            EXPECT_EQ(v, 12345);
        }
    };
    for (const char* s : {"0", "-0", "1", "-65131.287855", "0.958064785099549", "3.34980999722113E+020",
                          "7.70077036126931E-020", "1E3", "1e-22", "1e22", "999999999999999", "0.000000000000000000001",
                          "1.", ".5", "-.5", "00012.50", "4.9e-324", "1.7976931348623157e308", "123456789012345678"})
        check(s);
    // Random values written with every precision, as writers round them.
    uint64_t x = 88172645463325252ull;
    for (int i = 0; i < 20000; ++i) {
        // A xorshift step; x must not start at 0, which would stay 0 for good.
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        double d;
        std::memcpy(&d, &x, sizeof d);
        // Random bits cover the whole range of exponents, but some of them are infinities or NaNs,
        // which have no decimal text.
        if (!std::isfinite(d))
            continue;
        char buffer[64];
        // Goes through 1 to 17 significant digits; the fixed form below goes through 0 to 11
        // decimals.
        std::snprintf(buffer, sizeof buffer, "%.*g", 1 + i % 17, d);
        check(buffer);
        std::snprintf(buffer, sizeof buffer, "%.*f", i % 12, static_cast<double>(x % 100000000) / 997.0);
        check(buffer);
    }
    // Not plain decimals, or beyond the exact range: left to the full conversion.
    for (const char* s : {"", "-", "+1", "1e", "1e+", " 1", "1 ", "1,5", "0x10", "1e400", "1234567890123456", "1e23",
                          "1..2", "inf", "nan"}) {
        // Among the texts declined, 1234567890123456 has sixteen digits, one more than
        // 999999999999999 above, and 1e23 is past 1e22, the largest power of ten a double holds
        // exactly.
        double v = 7;
        const std::string str(s);
        EXPECT_FALSE(TryParseShortDecimal(std::u16string(str.begin(), str.end()), v)) << s;
        EXPECT_EQ(v, 7);
    }
}
