#pragma once
// Spreadsheet date serials and the date-time number, both ways. The 1900
// system counts a fictitious 29 February 1900 (serial 60), so its serials
// below 60 are one day off the date-time number; the 1904 system is 1462 days
// off. File times and ISO 8601 texts of document properties as well.
#include "platform/DateTime.h"

#include <cstdint>
#include <string>

namespace zv {

// A converted value lies strictly between these.
constexpr double MinDateTimeValue = -657435.0;
constexpr double MaxDateTimeValue = 2958466.0;

// Direction +1 tests a serial, -1 a date-time number. NaN is out of range.
bool IsSerialDateOutOfRange(bool is1904, int direction, double value);

// Raise ZvErr 5 ("Date", value, limits) out of range.
TDateTime ExcelSerialToDateTime(bool is1904, double serial);
double DateTimeToExcelSerial(bool is1904, TDateTime value);
// Result 0 on failure.
bool TryExcelSerialToDateTime(bool is1904, double serial, TDateTime& result);
bool IsExcelSerialValid(bool is1904, double serial);
// The converted serial is delivered even when out of range.
bool TryDateTimeToExcelSerial(bool is1904, TDateTime value, double& serial);

// 100-nanosecond ticks since 1 January 1601.
TDateTime FileTimeToDateTime(int64_t fileTime);
// Raises ERangeError when the ticks do not fit in 64 bits.
int64_t DateTimeToFileTime(TDateTime value);

// "2019-12-30T10:00:00Z"; the value is taken as universal time already.
std::u16string DateTimeToIso8601Utc(TDateTime value);

} // namespace zv
