/*
 * Exercises three ways of reading dates: a lenient parser that takes its field order from the
 * short date format, a strict ISO 8601 parser, and one that follows explicit patterns. Most cases
 * sit in tables where NaN marks a text that must be refused. Results are day counts with the time
 * as a fraction, and a time alone stays a bare fraction. The Try forms report failure by their
 * return value, the others by an exception whose text is checked.
 */
#include "core/DateTimeParser.h"

#include "core/ZuraVezException.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zv;

namespace {

// Changes nothing but the short date pattern, since that is where the parser gets the order of
// day, month and year.
TFormatSettings WithShortDate(const char16_t* pattern)
{
    TFormatSettings s = TFormatSettings::EnUS();
    s.ShortDateFormat = pattern;
    return s;
}

TDateTime At(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0)
{
    return ComposeDateTime(EncodeDate(y, m, d), EncodeTime(h, n, s, ms));
}

// Cuts each UTF-16 unit down to a char. That loses characters outside ASCII, which is acceptable
// because the result just labels failures.
std::string Narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }

} // namespace

TEST(DateTimeParser, LenientTable)
{
    const TFormatSettings dayFirst = WithShortDate(u"d/M/yyyy");
    const TFormatSettings monthFirst = WithShortDate(u"M/d/yyyy");
    const TFormatSettings yearFirst = WithShortDate(u"yyyy-MM-dd");
    struct TCase {
        const char16_t* text;
        const TFormatSettings* settings;
        double expected;  // NAN: must fail
    };
    // NaN is unequal even to itself, so the loop has to ask std::isnan instead of comparing with
    // this.
    const double fail = std::nan("");
    // The settings decide 3/4/2020, but a leading four-digit year or the marks 年, 月 and 日 override
    // them, and a missing 日 makes the text fail. Two-digit years turn at 30: 29 is 2029 and 30 is
    // 1930. A weekday name must agree with the date, so Monday is refused for 3 April 2020. "GMT"
    // and "+02:00" are accepted without shifting the time.
    const TCase cases[] = {
        {u"3/4/2020", &dayFirst, At(2020, 4, 3)},
        {u"3/4/2020", &monthFirst, At(2020, 3, 4)},
        {u"3 4 2020", &dayFirst, At(2020, 4, 3)},
        {u"3-4-2020", &dayFirst, At(2020, 4, 3)},
        {u"  3/4/2020  ", &dayFirst, At(2020, 4, 3)},
        {u"3/4/29", &dayFirst, At(2029, 4, 3)},
        {u"3/4/30", &dayFirst, At(1930, 4, 3)},
        {u"31/4/2020", &dayFirst, fail},
        {u"29/2/2021", &dayFirst, fail},
        {u"29/2/2020", &dayFirst, At(2020, 2, 29)},
        {u"2020-03-04", &dayFirst, At(2020, 3, 4)},
        {u"2020年3月4日", &dayFirst, At(2020, 3, 4)},
        {u"2020年3月4日", &monthFirst, At(2020, 3, 4)},
        {u"2020年3月4日", &yearFirst, At(2020, 3, 4)},
        {u"2020年3月4日 10:30", &dayFirst, At(2020, 3, 4, 10, 30)},
        {u"2020年3月4", &dayFirst, fail},
        {u"2020/3/4", &yearFirst, At(2020, 3, 4)},
        {u"2020/3/4T10:30", &yearFirst, At(2020, 3, 4, 10, 30)},
        {u"3 April 2020", &monthFirst, At(2020, 4, 3)},
        {u"April 3, 2020", &monthFirst, At(2020, 4, 3)},
        {u"3 apr 2020", &dayFirst, At(2020, 4, 3)},
        {u"Friday, 3 April 2020", &dayFirst, At(2020, 4, 3)},
        {u"Monday, 3 April 2020", &dayFirst, fail},
        {u"10:30", &dayFirst, 0.4375},
        {u"10:30:15.250", &dayFirst, EncodeTime(10, 30, 15, 250)},
        {u"3/4/2020 10:30", &dayFirst, At(2020, 4, 3, 10, 30)},
        {u"3/4/2020 10:30:05", &dayFirst, At(2020, 4, 3, 10, 30, 5)},
        {u"10:30 3/4/2020", &dayFirst, At(2020, 4, 3, 10, 30)},
        {u"PM 2:15", &dayFirst, EncodeTime(14, 15, 0, 0)},
        {u"2:15 PM", &dayFirst, EncodeTime(14, 15, 0, 0)},
        {u"12:30 am", &dayFirst, EncodeTime(0, 30, 0, 0)},
        {u"12 PM", &dayFirst, 0.5},
        {u"3/4/2020 14:00 GMT", &dayFirst, At(2020, 4, 3, 14)},
        {u"10:30:00 +02:00", &dayFirst, EncodeTime(10, 30, 0, 0)},
        {u"25:00", &dayFirst, fail},
        {u"10:61", &dayFirst, fail},
        {u"abc", &dayFirst, fail},
        {u"", &dayFirst, fail},
        {u"32/1/2020", &dayFirst, fail},
        {u"3/4/20201", &dayFirst, fail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        // The -1 proves that a failed parse overwrites the output with 0.
        TDateTime r = -1;
        const bool ok = TryParseDateTime(c.text, *c.settings, dtsNoCurrentDateDefault, r);
        if (std::isnan(c.expected)) {
            EXPECT_FALSE(ok) << r;
            EXPECT_EQ(r, 0);
        } else {
            EXPECT_TRUE(ok);
            // The tolerance of 1e-9 days is about 0.09 milliseconds, finer than the millisecond
            // steps being tested.
            EXPECT_NEAR(r, c.expected, 1e-9);
        }
    }
}

// A date without a year is completed with the current one, even though dtsNoCurrentDateDefault is
// passed, so the expected year has to be computed at run time.
TEST(DateTimeParser, ShortFormsTakeTheCurrentYear)
{
    const int year = DecodeDateTime(Today()).Year;
    TDateTime r;
    ASSERT_TRUE(TryParseDateTime(u"4 March", WithShortDate(u"d/M/yyyy"), dtsNoCurrentDateDefault, r));
    EXPECT_EQ(r, EncodeDate(year, 3, 4));
    ASSERT_TRUE(TryParseDateTime(u"March 4", WithShortDate(u"M/d/yyyy"), dtsNoCurrentDateDefault, r));
    EXPECT_EQ(r, EncodeDate(year, 3, 4));
    // Under a day-first format "1.5" is 1 May, not the number one and a half.
    ASSERT_TRUE(TryParseDateTime(u"1.5", WithShortDate(u"d/M/yyyy"), dtsNoCurrentDateDefault, r));
    EXPECT_EQ(r, EncodeDate(year, 5, 1));
}

TEST(DateTimeParser, FailuresRaiseConversionErrors)
{
    try {
        ParseDateTime(u"not a date", WithShortDate(u"d/M/yyyy"), dtsNoCurrentDateDefault);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), u"String was not recognized as a valid DateTime.");
    }
    // A short date format of "yyyy" gives no order for day and month. That error is reported both
    // for text that is no date and for "12", so it takes the place of the general message.
    try {
        ParseDateTime(u"not a date", WithShortDate(u"yyyy"), dtsNoCurrentDateDefault);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), u"Order of month and date is not defined by yyyy");
    }
    try {
        ParseDateTime(u"12", WithShortDate(u"yyyy"), dtsNoCurrentDateDefault);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), u"Order of month and date is not defined by yyyy");
    }
    // Kind 1 follows the settings pinned here, day first, and kind 0 the invariant ones, so the
    // same text gives 3 April and then 4 March.
    TScopedFormatSettings pin(WithShortDate(u"d/M/yyyy"));
    EXPECT_EQ(ParseDateTimeByKind(u"3/4/2020", 1), At(2020, 4, 3));
    EXPECT_EQ(ParseDateTimeByKind(u"3/4/2020", 0), At(2020, 3, 4)) << "invariant order is month first";
    TDateTime r;
    EXPECT_TRUE(TryParseDateTimeCurrent(u"10:30", r));
    EXPECT_EQ(r, 0.4375);
}

TEST(DateTimeParser, Iso8601)
{
    EXPECT_EQ(ParseIso8601DateTime(u"2019-12-30T10:20:30.5Z"), At(2019, 12, 30, 10, 20, 30, 500));
    EXPECT_EQ(ParseIso8601DateTime(u"2019-12-30"), At(2019, 12, 30));
    EXPECT_EQ(ParseIso8601DateTime(u"2019-12-30T10:20:30"), At(2019, 12, 30, 10, 20, 30));
    // The offset is checked for form but not applied: 10:20+01:00 stays 10:20.
    EXPECT_EQ(ParseIso8601DateTime(u"2019-12-30T10:20+01:00"), At(2019, 12, 30, 10, 20));
    // Digits after the third are cut off, so .1234567 gives 123 milliseconds.
    EXPECT_EQ(ParseIso8601DateTime(u"2019-12-30T10:20:30.1234567Z"), At(2019, 12, 30, 10, 20, 30, 123));
    // Above 0.999 the milliseconds round up.
    EXPECT_EQ(ParseIso8601DateTime(u"2019-12-30T10:20:30.9996Z"), At(2019, 12, 30, 10, 20, 31));
    // Each text breaks one rule: year first, month up to 12, hour below 24, a full offset, no
    // trailing blank, two-digit month.
    for (const char16_t* bad : {u"30/12/2019", u"2019-13-01", u"2019-12-30T24:00:00Z", u"2019-12-30T10:20:30+2",
                                u"2019-12-30 ", u"2019-1-30"}) {
        try {
            ParseIso8601DateTime(bad);
            ADD_FAILURE() << Narrow(bad);
        } catch (const EZuraVezException& e) {
            EXPECT_EQ(e.Message(), u"Can't parse the ISO8601 Date \"" + std::u16string(bad) + u"\"");
        }
    }
}

TEST(DateTimeParser, ExactPatterns)
{
    const TFormatSettings inv = TFormatSettings::Invariant();
    struct TCase {
        const char16_t* text;
        const char16_t* pattern;
        int style;
        double expected;
    };
    const double fail = std::nan("");
    // With h, 12 AM is 0 and 12 PM is 0.5. With H the marker must agree with the hour, so 13 PM
    // passes while 11 PM and 13 AM fail. MM insists on two digits unless inner white space is
    // allowed, which also relaxes digit counts. FFF may match nothing, including its point. Quoted
    // and escaped characters are literals, and z needs a sign but does not shift the time.
    const TCase cases[] = {
        {u"12 AM", u"h tt", 8, 0},
        {u"12 PM", u"h tt", 8, 0.5},
        {u"1 PM", u"h tt", 8, EncodeTime(13, 0, 0, 0)},
        {u"11 PM", u"H tt", 8, fail},
        {u"13 PM", u"H tt", 8, EncodeTime(13, 0, 0, 0)},
        {u"13 AM", u"H tt", 8, fail},
        {u"1 P", u"h t", 8, EncodeTime(13, 0, 0, 0)},
        {u"04/03/2020", u"MM/dd/yyyy", 8, At(2020, 4, 3)},
        {u"4/3/2020", u"MM/dd/yyyy", 8, fail},
        {u"4/3/2020", u"MM/dd/yyyy", 8 | dtsAllowInnerWhite, At(2020, 4, 3)},
        {u"Fri, 03 Apr 2020", u"ddd, dd MMM yyyy", 8, At(2020, 4, 3)},
        {u"Mon, 03 Apr 2020", u"ddd, dd MMM yyyy", 8, fail},
        {u"03 April 2020", u"dd MMMM yyyy", 8, At(2020, 4, 3)},
        {u"03  April 2020", u"dd MMMM yyyy", 8, fail},
        {u"03  April 2020", u"dd MMMM yyyy", 8 | dtsAllowInnerWhite, At(2020, 4, 3)},
        // Free white space also where the pattern has none.
        {u"10 :30", u"H:m", 8, fail},
        {u"10 :30", u"H:m", 8 | dtsAllowInnerWhite, EncodeTime(10, 30, 0, 0)},
        {u"10: 30", u"H:m", 8 | dtsAllowInnerWhite, EncodeTime(10, 30, 0, 0)},
        {u"4 / 3/2020", u"M/d/yyyy", 8 | dtsAllowInnerWhite, At(2020, 4, 3)},
        {u"  03 April 2020", u"dd MMMM yyyy", 8, fail},
        {u"  03 April 2020 ", u"dd MMMM yyyy", 8 | dtsAllowLeadingWhite | dtsAllowTrailingWhite, At(2020, 4, 3)},
        {u"2020年3月4日", u"yyyy'年'M'月'd'日'", 8, At(2020, 3, 4)},
        {u"10:20:30", u"HH:mm:ss.FFF", 8, EncodeTime(10, 20, 30, 0)},
        {u"10:20:30.25", u"HH:mm:ss.FFF", 8, EncodeTime(10, 20, 30, 250)},
        {u"10h20", u"HH\\hmm", 8, EncodeTime(10, 20, 0, 0)},
        {u"32", u"%d", 8, fail},  // a day alone still needs a valid date
        {u"10:20 +0130", u"HH:mm zzz", 8, EncodeTime(10, 20, 0, 0)},
        {u"10:20 +1", u"HH:mm z", 8, EncodeTime(10, 20, 0, 0)},
        {u"10:20 1", u"HH:mm z", 8, fail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.text) + " / " + Narrow(c.pattern));
        TDateTime r = -1;
        // The blank pattern comes first to show that it neither matches nor stops the search
        // before the real one.
        const std::u16string patterns[] = {u"  ", c.pattern};
        const bool ok = TryParseDateTimeExact(c.text, patterns, inv, r, c.style);
        if (std::isnan(c.expected)) {
            EXPECT_FALSE(ok) << r;
        } else {
            EXPECT_TRUE(ok);
            EXPECT_NEAR(r, c.expected, 1e-9);
        }
    }
}

// Long or malformed input must not make the parser's work explode. Nothing is timed, so a
// regression here would show as a test that runs very long.
TEST(DateTimeParser, HostileTextsEndQuickly)
{
    const TFormatSettings s = WithShortDate(u"d/M/yyyy");
    std::u16string digits(20000, u'9');
    std::u16string blanks = u"3" + std::u16string(20000, u' ') + u"4";
    std::u16string names;
    for (int i = 0; i < 2000; ++i)
        names += u"Monday, ";
    TDateTime r;
    EXPECT_FALSE(TryParseDateTime(digits, s, 8, r));
    // White space of any length is skipped, so this is still "3 4", read day first as 3 April of
    // the current year.
    ASSERT_TRUE(TryParseDateTime(blanks, s, 8, r));
    EXPECT_EQ(r, EncodeDate(DecodeDateTime(Today()).Year, 4, 3));
    EXPECT_FALSE(TryParseDateTime(names, s, 8, r));
    // The two surrogate halves are separated by a slash, so neither forms a valid character.
    EXPECT_FALSE(TryParseDateTime(u"\xD800/\xDC00/2020", s, 8, r));
}
