#pragma once
// The run-time library's date-time number: days since 30 December 1899, the
// time of day as the fraction. Before that day the whole part counts back and
// the fraction still counts forward (-1.25 is 29 December 1899, 06:00).
#include <cstdint>
#include <string>
#include <string_view>

namespace zv {

struct TFormatSettings;
using TDateTime = double;

constexpr int64_t MSecsPerDay = 86400000;
// Days from 1 January 0001 to 30 December 1899.
constexpr int32_t DateDelta = 693594;

struct TDateParts {
    int Year = 0, Month = 0, Day = 0;
    int Hour = 0, Minute = 0, Second = 0, MilliSecond = 0;
};

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);  // 0 for a month outside 1..12

// Year 1..9999, month 1..12, day inside the month; false otherwise.
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
// Hour 0..23, minute and second 0..59, milliseconds 0..999.
bool TryEncodeTime(int hour, int minute, int second, int milliSecond, TDateTime& result);
// Raise EConvertError for values outside those ranges.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int milliSecond);
// Date part and time part joined by the sign rule above.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

// Rounded to the millisecond. False (parts zeroed) for NaN, infinities and
// dates outside years 1..9999.
bool TryDecodeDateTime(TDateTime value, TDateParts& parts);
TDateParts DecodeDateTime(TDateTime value);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime value);

// Milliseconds on one straight time line (0 = 30 December 1899, 00:00); false
// when the value is not finite or too large for the line.
bool TryDateTimeToMilliseconds(TDateTime value, int64_t& ms);
TDateTime MillisecondsToDateTime(int64_t ms);

// The local clock.
TDateTime Now();
TDateTime Today();

// The run-time library's date-time pictures: d dd ddd dddd, m mm mmm mmmm
// (minutes after h or before s), yy yyyy, h hh, n nn, s ss, z zzz, am/pm a/p
// ampm, "/" and ":" as the settings' separators, quoted literals.
std::u16string FormatDateTime(std::u16string_view picture, TDateTime value, const TFormatSettings& settings);

} // namespace zv
