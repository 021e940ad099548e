/*
 * Checks the conversions between Excel serials and TDateTime in the 1900 and 1904 calendars, their
 * range limits, and the file time and ISO text forms. The plain functions raise on a date out of
 * range, while the Try forms return false and still write their output.
 */
#include "core/DateSerial.h"

#include "core/ZuraVezException.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zv;

TEST(DateSerial, Serials1900And1904BothWays)
{
    struct TCase {
        bool is1904;
        double serial;
        double dateTime;
    };
    // Serial 60 is the fictitious 29 February 1900: it lands on 28 February.
    const TCase toDateTime[] = {
        {false, 1, 2}, {false, 59, 60}, {false, 60, 60}, {false, 61, 61}, {false, 0.5, 1.5},
        {true, 0, 1462}, {true, 59, 1521}, {true, 60, 1522}, {true, 61, 1523}, {true, -1, 1461},
    };
    for (const auto& c : toDateTime) {
        SCOPED_TRACE(c.serial);
        EXPECT_EQ(ExcelSerialToDateTime(c.is1904, c.serial), c.dateTime);
        TDateTime d = -1;
        EXPECT_TRUE(TryExcelSerialToDateTime(c.is1904, c.serial, d));
        EXPECT_EQ(d, c.dateTime);
    }
    // Read these rows from dateTime to serial. In the 1900 calendar, days before 61 move down by
    // one (60 gives 59), but 1.0 and 0.5 stay put. Serial 0.5 becomes 1.5 in the table above, so
    // the two directions are not exact inverses there.
    const TCase toSerial[] = {
        {false, 1, 2}, {false, 59, 60}, {false, 59.5, 60.5}, {false, 61, 61}, {false, 1.0, 1.0}, {false, 0.5, 0.5},
        {false, 58.5, 59.5}, {true, 0, 1462}, {true, 60, 1522}, {true, 61, 1523},
    };
    for (const auto& c : toSerial) {
        SCOPED_TRACE(c.dateTime);
        EXPECT_EQ(DateTimeToExcelSerial(c.is1904, c.dateTime), c.serial);
    }
    EXPECT_EQ(EncodeDate(1900, 3, 1), ExcelSerialToDateTime(false, 61));
    EXPECT_EQ(EncodeDate(1904, 1, 1), ExcelSerialToDateTime(true, 0));
}

TEST(DateSerial, RangeLimits)
{
    EXPECT_TRUE(IsExcelSerialValid(false, 2958465));  // 31 December 9999
    EXPECT_FALSE(IsExcelSerialValid(false, 2958466));
    EXPECT_FALSE(IsExcelSerialValid(false, std::nan("")));
    // The 1904 limits lie 1462 lower, so 2957004 is the first serial refused.
    EXPECT_FALSE(IsExcelSerialValid(true, 2958466 - 1462));
    EXPECT_TRUE(IsExcelSerialValid(true, 2958465 - 1462));
    EXPECT_TRUE(IsSerialDateOutOfRange(false, -1, 2958466));
    TDateTime d = 5;
    EXPECT_FALSE(TryExcelSerialToDateTime(false, 1E10, d));
    EXPECT_EQ(d, 0);
    double serial = 0;
    EXPECT_FALSE(TryDateTimeToExcelSerial(true, -657435.0, serial));
    // Unlike the opposite direction, which writes 0 on failure, this one leaves the computed
    // serial, -658897.
    EXPECT_EQ(serial, -657435.0 - 1462);
    try {
        ExcelSerialToDateTime(false, 3E6);
        FAIL();
    } catch (const EZuraVezCoreException& e) {
        EXPECT_EQ(e.ErrorCode(), ZvErr::ParameterOutOfRange);
        EXPECT_EQ(e.Message(),
                  u"Invalid value for parameter \"Date\": 3000000 is not on the range -657435 - 2958466");
    }
    EXPECT_THROW(DateTimeToExcelSerial(false, -1E7), EZuraVezCoreException);
}

TEST(DateSerial, FileTimesAndIsoText)
{
    EXPECT_EQ(FileTimeToDateTime(0), EncodeDate(1601, 1, 1));
    const TDateTime t = ComposeDateTime(EncodeDate(2019, 12, 30), EncodeTime(10, 20, 30, 500));
    const int64_t ft = DateTimeToFileTime(t);
    // File times count units of 100 nanoseconds from 1601, so the half second adds 5000000.
    EXPECT_EQ(ft, 132221748305000000);
    EXPECT_EQ(FileTimeToDateTime(ft), t);
    EXPECT_EQ(DateTimeToFileTime(EncodeDate(1601, 1, 1)), 0);
    // Hostile property values stay finite.
    EXPECT_TRUE(std::isfinite(FileTimeToDateTime(INT64_MIN)));
    EXPECT_TRUE(std::isfinite(FileTimeToDateTime(INT64_MAX)));
    EXPECT_THROW(DateTimeToFileTime(std::nan("")), ERangeError);
    // The 500 milliseconds are dropped, not rounded up.
    EXPECT_EQ(DateTimeToIso8601Utc(t), u"2019-12-30T10:20:30Z");
    EXPECT_EQ(DateTimeToIso8601Utc(EncodeDate(1899, 12, 29) - 0.25), u"1899-12-29T06:00:00Z");
}
