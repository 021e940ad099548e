/*
 * Converts between calendar dates, clock times and the day-number double, and writes such a value
 * as text from a picture. Decoding first puts the value on a straight millisecond line, where
 * floor division splits it into day and time of day even before day zero; the day then goes
 * through the calendar arithmetic. FormatDateTime decodes once and passes the parts to a recursive
 * picture walker, which takes names, separators and nested pictures from the settings. Apart from
 * Now and Today, results depend on the arguments alone.
 */
#include "platform/DateTime.h"

#include "platform/Exception.h"
#include "platform/FormatSettings.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>

namespace zv {

namespace {

// Days of the proleptic Gregorian calendar relative to 30 December 1899.
int64_t DaysFromCivil(int64_t y, int m, int d)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to get the floor; yoe
    // then stays within 0..399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day of the March-based year: 1 March gives 2 / 5 = 0, 1 April gives (153 + 2) / 5 = 31.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + 25569;  // 25569: 1899-12-30 to 1970-01-01
}

// Inverse of DaysFromCivil: the same shift, 400-year blocks of 146097 days and March-based months,
// undone in reverse order. The two must change together.
void CivilFromDays(int64_t z, int& year, int& month, int& day)
{
    z += 719468 - 25569;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes out the leap days passed so far, so that dividing by 365 gives a year of 0..399 even
    // on the last day of a leap year.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February were counted with the previous year, so they get the one back.
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// A wide margin around years 1..9999 that keeps milliseconds inside 64 bits.
constexpr double MaxLineDays = 1.0e8;

} // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInAMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// On failure result is left as it was; Now relies on this by presetting its values to zero.
bool TryEncodeDate(int year, int month, int day, TDateTime& result)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
        return false;
    result = static_cast<double>(DaysFromCivil(year, month, day));
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int milliSecond, TDateTime& result)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || milliSecond < 0 ||
        milliSecond > 999)
        return false;
    // The 64-bit factor keeps the whole sum in 64 bits. 06:00 gives 21600000, which is 0.25 of a
    // day.
    const int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + milliSecond;
    result = static_cast<double>(ms) / MSecsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime r;
    if (!TryEncodeDate(year, month, day, r))
        throw EConvertError("Invalid argument to date encode");
    return r;
}

TDateTime EncodeTime(int hour, int minute, int second, int milliSecond)
{
    TDateTime r;
    if (!TryEncodeTime(hour, minute, second, milliSecond, r))
        throw EConvertError("Invalid argument to time encode");
    return r;
}

// The sign of time is ignored; the date alone decides the direction. Date -1 with time 0.25 gives
// -1.25, where plain addition would give -0.75.
TDateTime ComposeDateTime(TDateTime date, TDateTime time)
{
    return date < 0 ? date - std::fabs(time) : date + std::fabs(time);
}

// Turns the two-directional fraction into one that runs forward. For -1.25 the whole part is -1
// and the line value -1 + 0.25 = -0.75, hence -64800000 ms. ms is not written on failure.
bool TryDateTimeToMilliseconds(TDateTime value, int64_t& ms)
{
    if (!std::isfinite(value) || std::fabs(value) > MaxLineDays)
        return false;
    const double whole = std::trunc(value);
    const double line = whole + std::fabs(value - whole);
    // Rounding before any split lets a time just short of midnight carry into the next day,
    // instead of showing as 24:00.
    ms = static_cast<int64_t>(std::llround(line * static_cast<double>(MSecsPerDay)));
    return true;
}

TDateTime MillisecondsToDateTime(int64_t ms)
{
    int64_t day = ms / MSecsPerDay;
    int64_t rest = ms % MSecsPerDay;
    // Division truncates toward zero, so a negative remainder borrows a day: -64800000 gives day 0
    // and rest -64800000, then day -1 and rest 21600000, which composes to -1.25.
    if (rest < 0) {
        rest += MSecsPerDay;
        --day;
    }
    return ComposeDateTime(static_cast<double>(day), static_cast<double>(rest) / MSecsPerDay);
}

// The parts are cleared first and filled after the last check, so a failure leaves Year at 0.
// FormatDateTime uses that as its sign of failure.
bool TryDecodeDateTime(TDateTime value, TDateParts& parts)
{
    parts = {};
    int64_t ms;
    if (!TryDateTimeToMilliseconds(value, ms))
        return false;
    int64_t day = ms / MSecsPerDay;
    int64_t rest = ms % MSecsPerDay;
    if (rest < 0) {
        rest += MSecsPerDay;
        --day;
    }
    int y, m, d;
    CivilFromDays(day, y, m, d);
    if (y < 1 || y > 9999)
        return false;
    parts.Year = y;
    parts.Month = m;
    parts.Day = d;
    parts.MilliSecond = static_cast<int>(rest % 1000);
    rest /= 1000;
    parts.Second = static_cast<int>(rest % 60);
    rest /= 60;
    parts.Minute = static_cast<int>(rest % 60);
    parts.Hour = static_cast<int>(rest / 60);
    return true;
}

TDateParts DecodeDateTime(TDateTime value)
{
    TDateParts p;
    TryDecodeDateTime(value, p);
    return p;
}

int DayOfWeek(TDateTime value)
{
    int64_t ms;
    if (!TryDateTimeToMilliseconds(value, ms))
        return 1;
    // Floor division again, so that any time on a day before day zero stays on that day.
    int64_t day = ms / MSecsPerDay - (ms % MSecsPerDay < 0 ? 1 : 0);
    // Day 0 (30 December 1899) was a Saturday.
    int64_t w = (day + 6) % 7;
    // The remainder is negative for early days: day -7 gives -1, then 6, and so 7, a Saturday like
    // day 0.
    if (w < 0)
        w += 7;
    return static_cast<int>(w) + 1;
}

TDateTime Now()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    TDateTime date = 0, time = 0;
    TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date);
    // The C library may report second 60 for a leap second, which TryEncodeTime would refuse,
    // leaving the time at midnight.
    TryEncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec, static_cast<int>(ms),
                  time);
    return ComposeDateTime(date, time);
}

TDateTime Today() { return std::trunc(Now()); }

namespace {

// Pads with zeros on the left up to minDigits and never cuts: 7 with two digits gives 07, 123
// stays 123. The buffer holds any 32-bit int, so the error code needs no check.
void AppendNumber(std::u16string& out, int value, int minDigits)
{
    char buf[16];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    for (int n = static_cast<int>(p - buf); n < minDigits; ++n)
        out.push_back(u'0');
    for (const char* c = buf; c != p; ++c)
        out.push_back(static_cast<char16_t>(*c));
}

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// at must not exceed the length of s, or the unsigned subtraction wraps around.
bool StartsWithNoCase(std::u16string_view s, size_t at, std::u16string_view what)
{
    if (s.size() - at < what.size())
        return false;
    for (size_t i = 0; i < what.size(); ++i)
        if (Upper(s[at + i]) != Upper(what[i]))
            return false;
    return true;
}

// Looks through the whole picture in advance, because the hour is usually written before the
// marker that makes it a 12-hour one. Markers inside quotes do not count, and an unclosed quote
// hides the rest.
bool HasAmPm(std::u16string_view pic)
{
    for (size_t i = 0; i < pic.size(); ++i) {
        const char16_t c = pic[i];
        if (c == u'"' || c == u'\'') {
            const size_t close = pic.find(c, i + 1);
            if (close == std::u16string_view::npos)
                return false;
            i = close;
        } else if (StartsWithNoCase(pic, i, u"am/pm") || StartsWithNoCase(pic, i, u"a/p") ||
                   StartsWithNoCase(pic, i, u"ampm")) {
            return true;
        }
    }
    return false;
}

// Walks the picture from left to right, with i at the next unread character; each branch must move
// i forward or the loop does not end. dow is 1..7, and the month in p must be 1..12, since both
// index the name arrays.
void Format(std::u16string& out, std::u16string_view pic, const TDateParts& p, int dow, const TFormatSettings& s,
            int depth)
{
    // Pictures from the settings may themselves contain c, t or ddddd. The limit stops one that
    // refers to itself from recursing without end.
    if (depth > 2)
        return;
    const bool twelve = HasAmPm(pic);
    bool afterHour = false;
    size_t i = 0;
    // Counts how often a letter repeats from i on, in either case, without moving i.
    auto run = [&](char16_t letter) {
        size_t n = 0;
        while (i + n < pic.size() && Upper(pic[i + n]) == letter)
            ++n;
        return n;
    };
    while (i < pic.size()) {
        const char16_t c = pic[i];
        const char16_t u = Upper(c);
        if (c == u'"' || c == u'\'') {
            size_t close = pic.find(c, i + 1);
            if (close == std::u16string_view::npos)
                close = pic.size();
            out.append(pic.substr(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        if (StartsWithNoCase(pic, i, u"am/pm")) {
            const bool pm = p.Hour >= 12;
            // The marker is copied from the picture, so its case is kept: am/pm in the afternoon
            // writes pm, AM/PM writes PM. The ampm form below takes the settings' text instead.
            const std::u16string_view src = pic.substr(i, 5);
            out.append(pm ? src.substr(3, 2) : src.substr(0, 2));
            i += 5;
            continue;
        }
        if (StartsWithNoCase(pic, i, u"a/p")) {
            out.push_back(p.Hour >= 12 ? pic[i + 2] : pic[i]);
            i += 3;
            continue;
        }
        if (StartsWithNoCase(pic, i, u"ampm")) {
            out.append(p.Hour >= 12 ? s.TimePMString : s.TimeAMString);
            i += 4;
            continue;
        }
        switch (u) {
        case u'D': {
            const size_t n = run(u'D');
            if (n == 1) AppendNumber(out, p.Day, 1);
            else if (n == 2) AppendNumber(out, p.Day, 2);
            else if (n == 3) out.append(s.ShortDayNames[dow - 1]);
            else if (n == 4) out.append(s.LongDayNames[dow - 1]);
            else if (n == 5) Format(out, s.ShortDateFormat, p, dow, s, depth + 1);
            else Format(out, s.LongDateFormat, p, dow, s, depth + 1);
            i += n;
            afterHour = false;
            break;
        }
        case u'M': {
            const size_t n = run(u'M');
            // After an hour, or right before seconds, "m" means minutes.
            size_t k = i + n;
            while (k < pic.size() && (pic[k] == u':' || pic[k] == u' '))
                ++k;
            // In hh:mm:ss the hour sets afterHour, the colon leaves it set, and mm becomes
            // minutes. In mm:ss the look-ahead finds the s. In dd/mm neither holds, so mm is the
            // month. Runs of three or more are month names in any position.
            const bool minutes = n <= 2 && (afterHour || (k < pic.size() && Upper(pic[k]) == u'S'));
            if (minutes) AppendNumber(out, p.Minute, n == 2 ? 2 : 1);
            else if (n == 1) AppendNumber(out, p.Month, 1);
            else if (n == 2) AppendNumber(out, p.Month, 2);
            else if (n == 3) out.append(s.ShortMonthNames[p.Month - 1]);
            else out.append(s.LongMonthNames[p.Month - 1]);
            i += n;
            afterHour = false;
            break;
        }
        case u'Y': {
            const size_t n = run(u'Y');
            if (n <= 2) AppendNumber(out, p.Year % 100, 2);
            else AppendNumber(out, p.Year, 4);
            i += n;
            afterHour = false;
            break;
        }
        case u'H': {
            const size_t n = run(u'H');
            int h = p.Hour;
            if (twelve) {
                h %= 12;
                // Hours 0 and 12 both show as 12, and 13 shows as 1.
                if (h == 0) h = 12;
            }
            AppendNumber(out, h, n >= 2 ? 2 : 1);
            i += n;
            afterHour = true;
            break;
        }
        case u'N': {
            const size_t n = run(u'N');
            AppendNumber(out, p.Minute, n >= 2 ? 2 : 1);
            i += n;
            afterHour = false;
            break;
        }
        case u'S': {
            const size_t n = run(u'S');
            AppendNumber(out, p.Second, n >= 2 ? 2 : 1);
            i += n;
            afterHour = false;
            break;
        }
        case u'Z': {
            const size_t n = run(u'Z');
            AppendNumber(out, p.MilliSecond, n >= 3 ? 3 : 1);
            i += n;
            break;
        }
        case u'T': {
            const size_t n = run(u'T');
            Format(out, n == 1 ? s.ShortTimeFormat : s.LongTimeFormat, p, dow, s, depth + 1);
            i += n;
            break;
        }
        case u'C':
            Format(out, s.ShortDateFormat, p, dow, s, depth + 1);
            // A value at exactly midnight shows the date alone.
            if (p.Hour || p.Minute || p.Second || p.MilliSecond) {
                out.push_back(u' ');
                Format(out, s.LongTimeFormat, p, dow, s, depth + 1);
            }
            ++i;
            break;
        case u'/':
            // A zero separator means none, and nothing is written.
            if (s.DateSeparator) out.push_back(s.DateSeparator);
            ++i;
            break;
        case u':':
            if (s.TimeSeparator) out.push_back(s.TimeSeparator);
            ++i;
            break;
        default:
            out.push_back(c);
            ++i;
            break;
        }
    }
}

} // namespace

std::u16string FormatDateTime(std::u16string_view picture, TDateTime value, const TFormatSettings& settings)
{
    TDateParts p;
    TryDecodeDateTime(value, p);
    // Year 0 marks a failed decode. Month must become at least 1 here, because Format indexes the
    // month names with Month - 1.
    if (p.Year == 0) {
        // Outside the calendar: show the first day rather than garbage.
        p.Year = 1;
        p.Month = 1;
        p.Day = 1;
    }
    std::u16string out;
    Format(out, picture, p, DayOfWeek(value), settings, 0);
    return out;
}

} // namespace zv
