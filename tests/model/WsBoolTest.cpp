// The WSBOOL codec: each flag to its bit and back; the outline-symbols flag
// reads from either of its two bits and writes the lower one.
#include <gtest/gtest.h>

#include "model/SheetGlobals.h"

using namespace zv;

TEST(WsBool, FlagsReadAndWrittenAtTheirBits)
{
    struct TCase {
        uint16_t Read;
        uint16_t Written;
    } cases[] = {
        {0x0000, 0x0000}, {0x0001, 0x0001}, {0x0010, 0x0010}, {0x0020, 0x0020}, {0x0040, 0x0040},
        {0x0080, 0x0080}, {0x0100, 0x0100}, {0x0400, 0x0400}, {0x0800, 0x0400}, {0x0C00, 0x0400},
        {0x1000, 0x1000}, {0x2000, 0x2000}, {0x4000, 0x4000}, {0x8000, 0x8000},
        // Bits without a flag are dropped.
        {0x020E, 0x0000}, {0xFFFF, 0xF5F1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Read);
        EXPECT_EQ(TWsBool::FromWord(c.Read).ToWord(), c.Written);
    }
    const TWsBool onlyBit11 = TWsBool::FromWord(0x0800);
    EXPECT_TRUE(onlyBit11.DisplayGuts);
    EXPECT_FALSE(onlyBit11.ShowAutoBreaks);
}
