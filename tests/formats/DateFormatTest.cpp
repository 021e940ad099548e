// Dates, times, elapsed times, AM/PM, locale prefixes and the built-in date formats.
#include "RenderHelpers.h"

using namespace zv;
using namespace zv::test;

namespace {

class Dates : public TEnUSTest {};
class Times : public TEnUSTest {};
class LocalePrefixes : public TEnUSTest {};

constexpr double Jan1st2020 = 43831;
constexpr double Second = 1.0 / 86400;

TEST_F(Dates, TokensOfTheDateAlphabet)
{
    ExpectCases({
        {Jan1st2020, u"m/d/yy", "1/1/20"},
        {Jan1st2020, u"mm/dd/yyyy", "01/01/2020"},
        {Jan1st2020, u"mmm", "Jan"},
        {Jan1st2020, u"mmmm", "January"},
        {Jan1st2020, u"mmmmm", "J"},
        {Jan1st2020, u"mmmmmmm", "January"},
        {Jan1st2020, u"ddd", "Wed"},
        {Jan1st2020, u"dddd", "Wednesday"},
        {Jan1st2020 + 0.25, u"ddddd", "1/1/2020"},
        {Jan1st2020, u"dddddd", "Wednesday, January 1, 2020"},
        {Jan1st2020, u"aaaa", "43831"},          // no date letter: the plain number
        {Jan1st2020, u"d aaaa", "1 Wednesday"},
        {Jan1st2020, u"d aaa", "1 Wed"},
        {Jan1st2020, u"yyyy\\-mm\\-dd", "2020-01-01"},
        {Jan1st2020, u"d-mmm-yy", "1-Jan-20"},
        {Jan1st2020, u"[$-409]d\\-mmm\\-yyyy;@", "1-Jan-2020"},
        {Jan1st2020, u"dd \"of\" mmmm", "01 of January"},
        // Literal text: after an apostrophe date letters are letters; \" writes nothing.
        {Jan1st2020, u"dd 'yy", "01 yy"},
        {Jan1st2020, u"dd\\\"yy", "0120"},
        // n and c count as date parts only beside a real date token.
        {Jan1st2020 + 0.5104, u"d n", "1 14"},
        {Jan1st2020 + 0.5, u"d c", "1 1/1/2020 12:00:00 PM"},
        {Jan1st2020, u"d c", "1 1/1/2020"},
        {Jan1st2020 + 0.5104, u"n", "43831.5104"},
        {Jan1st2020 + 0.5104, u"c", "43831.5104"},
        // Inside a chunk "*" c is c's one-letter token; "*n" and "*c" alone make no date.
        {Jan1st2020 + 0.5104, u"a*n", "43831.5104"},
        {Jan1st2020 + 0.5104, u"a*c", "43831.5104"},
        {Jan1st2020 + 0.5104, u"a*d", "a1"},
        {Jan1st2020 + 0.5104, u"d *n", "1 14"},
        // e: the year in the calendar of the locale (Gregorian here).
        {Jan1st2020, u"d e", "1 20"},
        {Jan1st2020 + 3653, u"d e", "1 30"},
        {36526, u"d e", "1 0"},
        {36526, u"d ee", "1 00"},
        {36526, u"d eee", "1 2000"},
        // Letters outside the date alphabet stand as they are.
        {Jan1st2020, u"d G F Z T", "1 G F Z T"},
        {Jan1st2020, u"[$-411]ggge\"年\"m\"月\"d\"日\"", "ggg20年1月1日"},
    });
}

TEST_F(Dates, ChunkTokensStepByStep)
{
    ExpectCases({
        // The seconds look-ahead skips quoted text and escaped letters.
        {1.0 / 1440, u"m \"d\" ss", "1 d 00"},
        {1.0 / 1440, u"m\\d ss", "1d 00"},
        {1.0 / 1440, u"m \"s\"", "12 s"},  // a quoted s is no seconds: December 1899
        // Blanks, quotes and padding between an hour and its minutes.
        {Jan1st2020 + 0.25, u"hh \"h\" mm", "06 h 00"},
        {Jan1st2020 + 0.5, u"h_)mm", "12 00"},
        {Jan1st2020, u"d*-m", "1-1"},
        // Apostrophes quote date letters up to the next apostrophe.
        {Jan1st2020, u"d 'd/m' d", "1 d/m 1"},
        {Jan1st2020, u"d eeee", "1 2020"},
        // A hair below a whole minute whose clock shows 00 seconds counts the minute.
        {1.0 / 1440 - 1e-12, u"[m]", "1"},
        {1.0 / 1440 - 1.0 / 86400, u"[m]", "0"},
    });
}

TEST_F(Dates, FictitiousLeapDayAndThe1904System)
{
    // Serial 60 is the 29 February 1900 the 1900 system counts.
    ExpectCases({
        {0, u"m/d/yyyy", "12/31/1899"},
        {1, u"m/d/yyyy", "1/1/1900"},
        {1, u"dddd", "Monday"},
        {59, u"m/d/yyyy", "2/28/1900"},
        {60, u"m/d/yyyy", "2/29/1900"},
        {60.5, u"m/d/yyyy h:mm", "2/29/1900 12:00"},
        {61, u"m/d/yyyy", "3/1/1900"},
        {61, u"dddd", "Thursday"},
        {2958465, u"m/d/yyyy", "12/31/9999"},
        {2958466, u"m/d/yyyy", "###################"},
        {-1, u"m/d/yyyy", "###################"},
        {-1, u"yyyy", "###################"},
        {-1, u"A/P", "###################"},
    });
    ExpectCases(
        {
            {0, u"m/d/yyyy", "1/1/1904"},
            {42735, u"yyyy\\-mm\\-dd", "2021-01-01"},
            {42736, u"yyyy\\-mm\\-dd", "2021-01-02"},
            {10.6320601851852, u"[hh]:mm:ss", "255:10:10"},
            // Negative dates of the 1904 system: "-" and the positive date.
            {-1, u"m/d/yyyy", "-1/2/1904"},
            {-1.2, u"[h]", "-28"},
            {2957003, u"m/d/yyyy", "12/31/9999"},
            {2957004, u"m/d/yyyy", "###################"},
        },
        true);
}

TEST_F(Dates, DateTimeValues)
{
    // A date-time value is turned into a serial of the workbook's system first.
    TNumberFormatResult r;
    RenderDateTime(43831.75, u"m/d/yyyy h:mm", false, r);
    EXPECT_EQ(r.Text, u"1/1/2020 18:00");
    EXPECT_TRUE(r.HasDate && r.HasTime);
    RenderDateTime(1462 + 1, u"m/d/yyyy", true, r);
    EXPECT_EQ(r.Text, u"1/2/1904");
    RenderDateTime(60.5, u"m/d/yyyy hh:mm", false, r);  // 28 February 1900, noon
    EXPECT_EQ(r.Text, u"2/28/1900 12:00");
    RenderDateTime(61, u"m/d/yyyy", false, r);
    EXPECT_EQ(r.Text, u"3/1/1900");
    // Below 1 the date-time is its own serial and renders as that number
    // would; only a negative serial overflows.
    RenderDateTime(0.5, u"m/d/yyyy", false, r);
    EXPECT_EQ(r.Text, u"12/31/1899");
    RenderDateTime(-0.5, u"m/d/yyyy", false, r);
    EXPECT_EQ(r.Text, u"###################");
    RenderDateTime(1000, u"m/d/yyyy", true, r);  // before 1904: "-" and the date
    EXPECT_EQ(r.Text, u"-4/7/1905");
    RenderDateTime(43831.5, u"", false, r);
    EXPECT_EQ(r.Text, u"1/1/2020 12:00:00 PM");
    RenderDateTime(43831.5, u"0.00", false, r);
    EXPECT_EQ(r.Text, u"43831.50");
    RenderDateTime(43831, u"[$-F800]dddd", false, r);
    EXPECT_EQ(r.Text, u"Wednesday, January 1, 2020");
}

TEST_F(Dates, Flags)
{
    struct TFlagCase {
        const char16_t* Format;
        bool HasDate, HasTime;
    };
    const TFlagCase cases[] = {
        {u"m/d/yyyy", true, false}, {u"h:mm", false, true},     {u"mm:ss", true, true},
        {u"[h]:mm", false, true},   {u"yyyy", true, false},     {u"0.00", false, false},
        {u"General", false, false}, {u"m/d/yyyy h:mm", true, true}, {u"[$-F800]dddd", true, false},
        {u"[$-F400]h", false, true}, {u"[ss]", false, true},
    };
    for (const auto& c : cases) {
        TNumberFormatResult r;
        RenderNumber(Jan1st2020 + 0.3, c.Format, false, r);
        EXPECT_EQ(r.HasDate, c.HasDate) << Utf16ToUtf8(c.Format);
        EXPECT_EQ(r.HasTime, c.HasTime) << Utf16ToUtf8(c.Format);
    }
}

TEST_F(Times, ClockTokens)
{
    ExpectCases({
        {0.5, u"h:mm", "12:00"},
        {0.75, u"h:mm AM/PM", "6:00 PM"},
        {0.25, u"hh:mm am/pm", "06:00 AM"},
        {0, u"h AM/PM", "12 AM"},
        {0.5, u"h A/P", "12 P"},
        {0.5, u"h a/p", "12 P"},
        {0.2, u"AM/PM", "AM"},
        {0.7, u"hh:mm:ss\\ AM/PM", "04:48:00 PM"},
        {0.75, u"h:mm AMPM", "6:00 PM"},
        {0.7, u"HH:MM:SS\\ AM/PM", "04:48:00 PM"},
        {1.0 / 1440, u"mm:ss", "01:00"},
        {1.0 / 1440, u"m:ss", "1:00"},
        {12.3, u"HHMM", "0712"},
        {12.3, u"HHM", "0712"},
        {Jan1st2020 + 0.75, u"m/d/yyyy h:mm", "1/1/2020 18:00"},
        {Jan1st2020 + 0.75, u"mm/dd hh:mm", "01/01 18:00"},
        // An "m" after a fraction of a second starts a new chunk: a month.
        {Jan1st2020 + 0.5, u"ss.0 m", "00.0 1"},
        {1234.567, u"S", "29"},
        // A point without zeros ends the chunk: the "m" after it is a month.
        {Jan1st2020 + 0.5, u"h.m", "12.1"},
        {Jan1st2020 + 0.5, u".h", ".12"},
        // An AM/PM written before the hour, or found after it, sets the 12-hour clock;
        // a lone "a" after the hour does not, nor one in quotes.
        {0.75, u"AM/PM h", "PM 6"},
        {0.75, u"h \"a\" AM/PM", "6 a PM"},
        {0.75, u"h a AM/PM", "18 a PM"},
    });
}

TEST_F(Times, FractionsOfASecond)
{
    ExpectCases({
        {1.5 * Second, u"ss.00", "01.50"},
        {0.1234 * Second, u"ss.000", "00.123"},
        {0.1234 * Second, u"ss.0000", "00.123"},
        // Rounded to the shown precision first, and carried.
        {(60 + 0.96) * Second, u"ss.0", "01.0"},
        {(60 + 0.96) * Second, u"mm:ss.0", "01:01.0"},
        {(3599 + 0.96) * Second, u"h:mm:ss.0", "1:00:00.0"},
        {(60 + 0.94) * Second, u"ss.0", "00.9"},
        {0.0123, u"mmss.0", "1742.7"},
        {Jan1st2020 + 0.123456789, u"dd\\-mmm\\-yyyy\\ hh:mm:ss.000", "01-Jan-2020 02:57:46.667"},
        // Whole seconds are rounded too (6.67 s shows 07).
        {6.6666666 * Second, u"[hh]:mm:ss", "00:00:07"},
        {0.99999999, u"[h]:mm:ss", "24:00:00"},
        {0.99999999, u"h:mm:ss", "0:00:00"},
        {Jan1st2020 + 0.99999999, u"m/d/yyyy h:mm:ss", "1/2/2020 0:00:00"},
        // Without seconds the clock is not rounded up.
        {1.4999999, u"[h]:mm", "35:59"},
        {0.99999999, u"h:mm", "23:59"},
    });
}

TEST_F(Times, ElapsedTimes)
{
    ExpectCases({
        {1.5, u"[h]:mm", "36:00"},
        {0.5, u"[mm]", "720"},
        {1.0 / 1440, u"[ss]", "60"},
        {0.1, u"[hh]", "02"},
        {0.2, u"[hh]", "04"},
        {0.9999999999, u"[h]", "24"},
        {0.99999, u"[h]", "23"},
        {1.2345, u"[h]:mm:ss", "29:37:41"},
        {1234.567, u"[S]", "106666589"},
        {12345.6789, u"[ss]", "1066666657"},
        {12.3, u"[M]", "17712"},
        {-1.2, u"[HH]", "-28"},
        {-1.2, u"[h]:mm", "###################"},
        {1.5, u"[h]\\h mm\\m", "36h 01m"},  // after a blank the "mm" is a month again
        {1.5, u"[h]:mm\\m", "36:00m"},
        {255.5, u"[mm]:ss", "367920:00"},
        {0.5, u"[hm]", ""},                 // mixed letters: a bracket that is skipped
        {1.5, u"[=0]?;[<4.16666666666667][hh]:mm:ss;[hh]:mm", "36:00:00"},
        {5, u"[=0]?;[<4.16666666666667][hh]:mm:ss;[hh]:mm", "120:00"},
        {0, u"[=0]?;[<4.16666666666667][hh]:mm:ss;[hh]:mm", " "},
    });
}

TEST_F(Times, DesignatorsOfTheSettings)
{
    TFormatSettings s = TFormatSettings::EnUS();
    s.TimeAMString = u"am";
    s.TimePMString = u"pm";
    {
        TScopedFormatSettings pin(s);
        ExpectCases({
            {0.25, u"hh:mm am/pm", "06:00 am"},
            {0.25, u"hh:mm AM/PM", "06:00 am"},
            {0.75, u"h:mm A/P", "6:00 p"},
            {0.75, u"h:mm AMPM", "6:00 pm"},
        });
    }
    s.TimeAMString = u"\u5348\u524D";  // no a or A: the case of the format stays
    s.TimePMString = u"";              // empty: "PM"
    {
        TScopedFormatSettings pin(s);
        ExpectCases({
            {0.25, u"h AM/PM", "6 AM"},
            {0.25, u"h am/pm", "6 am"},
            {0.25, u"h:mm AMPM", "6:00 \u5348\u524D"},
            {0.75, u"h:mm AMPM", "6:00 PM"},
            // Right after an hour the M of AMPM reads as minutes.
            {0.75, u"h AMPM", "6 A0P12"},
        });
    }
}

TEST_F(LocalePrefixes, NamesPatternsAndCurrency)
{
    TFormatSettings german = TFormatSettings::FromLocale("de-DE");
    TScopedFormatSettings pin(german, u"de-DE");
    ExpectCases({
        {Jan1st2020, u"mmmm", "Januar"},
        {Jan1st2020, u"[$-409]mmmm", "January"},
        {Jan1st2020, u"[$-409]mmmm d", "January 1"},
        {Jan1st2020, u"d [$-409]mmmm", "1 January"},
        // The separators stay those of the settings in force.
        {Jan1st2020, u"[$-409]m/d/yy", "1.1.20"},
        {1234.5, u"[$-409]#,##0.00", "1.234,50"},
        {1234.5, u"#,##0.00 [$\u20AC-407]", "1.234,50 \u20AC"},
        {1234.5, u"[$\u00A3-809]#,##0.00", "\u00A3" "1.234,50"},
        {5, u"[$USD]0", "USD5"},
        {5, u"[$]0", "5"},
        // Unknown identifiers leave the names as they were.
        {Jan1st2020, u"[$-FFFF]mmmm", "Januar"},
        {Jan1st2020, u"[$-12345678]mmmm", "Januar"},
        {Jan1st2020, u"[$-4G9]mmmm", "Januar"},
    });
}

TEST_F(LocalePrefixes, SystemLongDateAndTime)
{
    ExpectCases({
        {Jan1st2020, u"[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy", "Wednesday, January 1, 2020"},
        {0.75, u"[$-F400]h:mm:ss\\ AM/PM", "6:00:00 PM"},
        {-1, u"[$-F800]dddd", "###################"},
        {-1, u"[$-F400]h", "###################"},
        {3e6, u"[$-F800]dddd", "###################"},
    });
    TNumberFormatResult r;
    RenderNumber(Jan1st2020, u"[$-F800]dddd", true, r);  // 1904 system
    EXPECT_EQ(r.Text, u"Tuesday, January 2, 2024");
}

TEST(BuiltInDateFormats, FromTheSettingsPatterns)
{
    struct TPatternCase {
        const char16_t* ShortDate;
        const char16_t* LongTime;
        const char16_t* Format14;
        const char16_t* Format22;
    };
    const TPatternCase cases[] = {
        {u"M/d/yyyy", u"h:mm:ss AM/PM", u"m/d/yyyy", u"m/d/yyyy h:mm"},
        {u"dd.MM.yyyy", u"HH:mm:ss", u"dd\\.mm\\.yyyy", u"dd\\.mm\\.yyyy hh:mm"},
        {u"yyyy-MM-dd", u"H.mm.ss", u"yyyy\\-mm\\-dd", u"yyyy\\-mm\\-dd h\\.mm"},
        {u"d/M/yyyy", u"h:mm:ss tt", u"d/m/yyyy", u"d/m/yyyy h:mm"},
        {u"yy/MM/dd", u"HHmmss", u"yy/mm/dd", u"yy/mm/dd hhmm"},
        {u"", u"", u"mm/dd/yyyy", u"mm/dd/yyyy hhmm"},
        {u"dd MMMM yyyy", u"h", u"dd\\ mm\\ yyyy", u"dd\\ mm\\ yyyy hmm"},
    };
    for (const auto& c : cases) {
        TFormatSettings s = TFormatSettings::EnUS();
        s.ShortDateFormat = c.ShortDate;
        s.LongTimeFormat = c.LongTime;
        TScopedFormatSettings pin(s);
        EXPECT_EQ(Utf16ToUtf8(GetBuiltInShortDateFormat()), Utf16ToUtf8(c.Format14)) << Utf16ToUtf8(c.ShortDate);
        EXPECT_EQ(Utf16ToUtf8(GetBuiltInDateTimeFormat()), Utf16ToUtf8(c.Format22)) << Utf16ToUtf8(c.LongTime);
    }
}

} // namespace
