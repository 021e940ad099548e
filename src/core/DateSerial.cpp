/*
 * Converts between spreadsheet serials, date-time numbers, file times and ISO 8601 text. The
 * serial functions share one range test, which works out the converted value itself; the raising
 * variants call it before they convert, and the Try variants report its answer. File times go
 * through whole milliseconds, counted from 1601 on one side and from the date-time zero day on the
 * other.
 */
#include "core/DateSerial.h"

#include "core/ZuraVezException.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"

namespace zv {

namespace {

constexpr double k1904Offset = 1462;
// The range tests widen the limits by twice the 1904 offset before converting.
constexpr double kSlack = 2 * k1904Offset;
// Days from 30 December 1899 back to 1 January 1601.
constexpr int64_t k1601 = -109205;

double ToDateTime(bool is1904, double serial)
{
    if (is1904)
        return serial + k1904Offset;
    // Serials 59 and 60 both give 60, so serial 60 does not survive a round trip: it comes back as
    // 59.
    return serial < 60 ? serial + 1 : serial;
}

double ToSerial(bool is1904, double value)
{
    if (is1904)
        return value - k1904Offset;
    // Every moment before 1 March 1900 (date-time 61) is one day off, 28
    // February included: only serial 60, the fictitious 29 February, has no
    // date-time of its own.
    return value > 1 && value < 61 ? value - 1 : value;
}

[[noreturn]] void RaiseOutOfRange(double value)
{
    RaiseZuraVezError(ZvErr::ParameterOutOfRange, {u"Date", value, MinDateTimeValue, MaxDateTimeValue});
}

} // namespace

bool IsSerialDateOutOfRange(bool is1904, int direction, double value)
{
    // Written as a negated "inside" test because every comparison with NaN is false, which makes
    // NaN out of range.
    if (!(value <= MaxDateTimeValue + kSlack && value >= MinDateTimeValue - kSlack))
        return true;
    double v;
    // Direction +1 adds the 1462 days to a serial, -1 takes them off a date-time number.
    if (is1904)
        v = value + k1904Offset * direction;
    else
        v = value < 60 ? value + direction : value;
    return !(v > MinDateTimeValue && v < MaxDateTimeValue);
}

bool TryExcelSerialToDateTime(bool is1904, double serial, TDateTime& result)
{
    result = 0;
    if (IsSerialDateOutOfRange(is1904, 1, serial))
        return false;
    result = ToDateTime(is1904, serial);
    return true;
}

bool IsExcelSerialValid(bool is1904, double serial) { return !IsSerialDateOutOfRange(is1904, 1, serial); }

TDateTime ExcelSerialToDateTime(bool is1904, double serial)
{
    if (IsSerialDateOutOfRange(is1904, 1, serial))
        RaiseOutOfRange(serial);
    return ToDateTime(is1904, serial);
}

bool TryDateTimeToExcelSerial(bool is1904, TDateTime value, double& serial)
{
    // Assigned before the test, so the caller gets the number in either case.
    serial = ToSerial(is1904, value);
    return !IsSerialDateOutOfRange(is1904, -1, value);
}

double DateTimeToExcelSerial(bool is1904, TDateTime value)
{
    if (IsSerialDateOutOfRange(is1904, -1, value))
        RaiseOutOfRange(value);
    return ToSerial(is1904, value);
}

TDateTime FileTimeToDateTime(int64_t fileTime)
{
    // A millisecond has 10000 ticks; the division drops anything finer. File time 0 gives 1
    // January 1601.
    return MillisecondsToDateTime(k1601 * MSecsPerDay + fileTime / 10000);
}

int64_t DateTimeToFileTime(TDateTime value)
{
    int64_t ms;
    if (!TryDateTimeToMilliseconds(value, ms))
        throw ERangeError("Range check error");
    const int64_t since1601 = ms - k1601 * MSecsPerDay;
    int64_t ticks;
    // Milliseconds fit where ticks may not, so the multiplication is checked instead of being left
    // to overflow.
    if (__builtin_mul_overflow(since1601, int64_t{10000}, &ticks))
        throw ERangeError("Range check error");
    return ticks;
}

std::u16string DateTimeToIso8601Utc(TDateTime value)
{
    return FormatDateTime(u"yyyy-mm-dd\"T\"hh:nn:ss\"Z\"", value, InvariantFormatSettings().Settings());
}

} // namespace zv
