#include "core/ZuraVezException.h"

#include <gtest/gtest.h>

using namespace zv;

TEST(StrFormat, HexAndInvalidPlaceholders)
{
    EXPECT_EQ(StrFormat(u"{0:X2}", {255}), u"FF");
    EXPECT_EQ(StrFormat(u"{0:x4}", {255}), u"00ff");
    EXPECT_EQ(StrFormat(u"{0:X}", {-1}), u"FFFFFFFF");
    EXPECT_EQ(StrFormat(u"{0:X1}", {4096}), u"1000");
    EXPECT_EQ(StrFormat(u"{0}{1}", {u"a"}), u"a1}");
    EXPECT_EQ(StrFormat(u"{{0}}", {7}), u"7}");
    EXPECT_EQ(StrFormat(u"abc{", {7}), u"abc");
    EXPECT_EQ(StrFormat(u"{0:X2}", {true}), u"TRUE");
}
