/*
 * Checks the packing of doubles into 32-bit RK values and back, and the records built on it. Bit 0
 * of an RK value means divide by 100 and bit 1 means a 30-bit signed integer; otherwise the upper
 * 30 bits are the top of a double. Fixed tables pin both directions, then random numbers check
 * that whatever encodes decodes to the same double.
 */
#include "model/CellRecords.h"
#include "model/RkNumber.h"
#include "ModelTestUtil.h"

#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;

TEST(RkNumber, Decoding)
{
    // 0x00000193 is 403 = 100 * 4 + 3: shifting out the two flag bits leaves 100, and bit 0
    // divides it to give 1.
    const std::pair<uint32_t, double> cases[] = {
        {0x00000002, 0},           // integer 0
        {0x00000006, 1},           // integer 1
        {0xFFFFFFFE, -1},          // integer -1
        {0x3FF00000, 1.0},         // float form
        {0x3FF00001, 0.01},        // float form / 100
        {0x00000193, 1},           // integer 100 / 100
        {0x80000002, -536870912},  // smallest integer
        {0x7FFFFFFE, 536870911},   // largest integer
        {0xC0590000, -100},        // negative float form
    };
    for (auto [rk, value] : cases)
        EXPECT_EQ(DecodeRk(rk), value) << std::hex << rk;
}

TEST(RkNumber, EncodingPrefersTheFloatFormThenTheFactor100)
{
    auto enc = [](double x) {
        // Preset so that an encoder returning true without writing its result fails the
        // comparison.
        uint32_t rk = 0xDEADBEEF;
        EXPECT_TRUE(EncodeRk(x, rk)) << x;
        return rk;
    };
    EXPECT_EQ(enc(1.0), 0x3FF00000u);
    EXPECT_EQ(enc(100), 0x40590000u);
    EXPECT_EQ(enc(12.34), 0x40934800u + 1);       // 1234.0 in float form, divided
    // 123456789 needs 27 significant bits, more than the float form keeps, so it falls through to
    // the integer form.
    EXPECT_EQ(enc(123456789), 123456789u * 4 + 2);  // integer form
    EXPECT_EQ(enc(-7), 0xC01C0000u);                 // whole doubles fit the float form
    EXPECT_EQ(enc(-536870911), static_cast<uint32_t>(-536870911 * 4 + 2));
    // Negative zero loses its sign: its own float form would be 0x80000000.
    EXPECT_EQ(enc(-0.0), 0u);
    EXPECT_EQ(enc(0.1), 0x40240000u + 1);          // 10.0 in float form, divided

    // 0.07 x 100 gives 7.000000000000001 in doubles, so even a two-decimal number can fail.
    for (double none : {0.07, 1e301, -1e301, 1.0 / 3, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                        536870912.5, 1e10 + 0.5})
        EXPECT_FALSE(IsRkEncodable(none)) << none;
}

TEST(RkNumber, AnEncodingAlwaysDecodesToTheSameNumber)
{
    // 0.09999999999999999 x 100 rounds to exactly 10, which would come back
    // as 0.1: such numbers must stay NUMBER records.
    EXPECT_FALSE(IsRkEncodable(0.09999999999999999));
    EXPECT_FALSE(IsRkEncodable(0.049999999999999996));

    std::mt19937_64 rng(7);
    // Up to 100000000 in size, so each count of cents fits the 30-bit integer form.
    std::uniform_int_distribution<int64_t> cents(-100000000, 100000000);
    std::uniform_real_distribution<double> real(-1e6, 1e6);
    for (int i = 0; i < 200000; ++i) {
        // Two-decimal numbers whose x 100 is exact keep their form.
        int64_t c = cents(rng);
        double x = c / 100.0;
        if (x * 100 == static_cast<double>(c)) {
            ASSERT_TRUE(IsRkEncodable(x)) << x;
        }
        // The neighbour of x towards zero may round to the same product with 100, the case most
        // likely to decode to a different number.
        for (double y : {x, real(rng), std::nextafter(x, 0.0)}) {
            uint32_t rk;
            if (EncodeRk(y, rk)) {
                ASSERT_EQ(DecodeRk(rk), y) << y;
            }
        }
    }
}

TEST(RkNumber, RkRecordFromNumber)
{
    EXPECT_EQ(TRKRecord::CreateFromNumber(1.5)->GetNumericValue().Value, 1.5);
    ExpectZvErr([] { TRKRecord::CreateFromNumber(1.0 / 3); }, 1);
    auto fromBody = TRKRecord::CreateFromBody(Bytes().u16(1).u16(2).u16(15).u32(0x193).v);
    // The stored RK value is kept as read; encoding 1 afresh would give 0x3FF00000.
    EXPECT_EQ(fromBody->RK, 0x193u);
    EXPECT_EQ(fromBody->GetNumericValue().Value, 1);
    ExpectXlsErr([] { TRKRecord::CreateFromBody(Bytes().u16(1).u16(2).u16(15).u16(0).v); }, 14);
}
