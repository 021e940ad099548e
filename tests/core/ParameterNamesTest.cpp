/*
 * Checks the names that parameter kinds map to, with an empty name for numbers outside the table,
 * and which characters count as low control characters.
 */
#include "core/ParameterNames.h"

#include <gtest/gtest.h>

using namespace zv;

TEST(ParameterNames, TableAndOutsideIt)
{
    const std::pair<int, std::u16string_view> cases[] = {
        {0, u"ActiveSheet"},   {4, u"CellMergedIndex"}, {12, u"IgnoreCase"},
        {16, u"ConditionalFormatIndex"}, {21, u"FormatIndex"}, {23, u"Index"},
        {26, u"Position"},     {27, u""},               {-1, u""},
    };
    for (auto [kind, name] : cases)
        EXPECT_EQ(GetParameterName(static_cast<TParameterKind>(kind)), name) << kind;
    EXPECT_EQ(GetParameterName(TParameterKind::HyperLinkIndex), u"HyperLinkIndex");
}

TEST(ParameterNames, LowControlCharacters)
{
    EXPECT_TRUE(IsLowControlChar(u'\0'));
    EXPECT_TRUE(IsLowControlChar(u'\r'));
    // The range ends at the carriage return, 13, so the control characters from 14 to 31 are not
    // meant.
    EXPECT_FALSE(IsLowControlChar(char16_t{14}));
    EXPECT_FALSE(IsLowControlChar(u' '));
    EXPECT_FALSE(IsLowControlChar(char16_t{0xFFFF}));
}
