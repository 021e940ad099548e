/*
 * Fixes the meaning of TDateTime, a count of days from 30 December 1899 with the time as a
 * fraction, and the text made from it. Encoding raises on impossible dates and times,
 * TryDecodeDateTime returns false outside the calendar, and FormatDateTime falls back to the first
 * day.
 */
#include "core/NumberConversions.h"

#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zv;

TEST(DateTimeNumber, EncodeAndDecodeAroundTheEpoch)
{
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
    EXPECT_EQ(EncodeDate(1, 1, 1), -693593);
    EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465);
    EXPECT_THROW(EncodeDate(2021, 2, 29), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    // Before the epoch the fraction still counts forward from the day.
    const TDateTime before = ComposeDateTime(EncodeDate(1899, 12, 29), EncodeTime(6, 0, 0, 0));
    // The day is -1 and the quarter day is added to its magnitude, giving -1.25. Plain addition
    // would give -0.75.
    EXPECT_EQ(before, -1.25);
    const TDateParts p = DecodeDateTime(before);
    EXPECT_EQ(p.Year, 1899);
    EXPECT_EQ(p.Day, 29);
    EXPECT_EQ(p.Hour, 6);
    // The day part of -0.5 is 0, so this is noon on 30 December, the same moment as 0.5.
    EXPECT_EQ(DecodeDateTime(-0.5).Day, 30);
    EXPECT_EQ(DecodeDateTime(-0.5).Hour, 12);
    // A time a hair below midnight rounds into the next day, not to hour 24.
    const TDateParts late = DecodeDateTime(1.0 - 1e-10);
    EXPECT_EQ(late.Day, 31);
    EXPECT_EQ(late.Hour, 0);
    TDateParts none;
    EXPECT_FALSE(TryDecodeDateTime(std::nan(""), none));
    EXPECT_FALSE(TryDecodeDateTime(1E300, none));
    EXPECT_FALSE(TryDecodeDateTime(3E6, none));  // after year 9999
    // Days count from Sunday as 1.
    EXPECT_EQ(DayOfWeek(EncodeDate(2020, 4, 3)), 6);  // a Friday
    EXPECT_EQ(DayOfWeek(-1), 6);
}

TEST(DateTimeNumber, Pictures)
{
    const TFormatSettings en = TFormatSettings::EnUS();
    const TFormatSettings inv = TFormatSettings::Invariant();
    const TDateTime t = ComposeDateTime(EncodeDate(2020, 4, 3), EncodeTime(14, 5, 9, 7));
    EXPECT_EQ(DateToShortText(en, t), u"4/3/2020");
    EXPECT_EQ(TimeToShortText(en, t), u"2:05 PM");
    EXPECT_EQ(DateToShortText(inv, t), u"04/03/2020");
    EXPECT_EQ(TimeToShortText(inv, t), u"14:05");
    // Minutes are n, because m always means the month here.
    EXPECT_EQ(FormatDateTime(u"dddd d mmmm yy, hh:nn:ss.zzz", t, en), u"Friday 3 April 20, 14:05:09.007");
    EXPECT_EQ(FormatDateTime(u"ddd mmm 'd' a/p", t, en), u"Fri Apr d p");
    TFormatSettings dots = inv;
    dots.DateSeparator = u'.';
    // The slash in a picture stands for the date separator of the settings.
    EXPECT_EQ(FormatDateTime(u"dd/mm/yyyy", t, dots), u"03.04.2020");
    EXPECT_EQ(FormatDateTime(u"yyyy", 1E300, en), u"0001") << "outside the calendar shows the first day";
}
