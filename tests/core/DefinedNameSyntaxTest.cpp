// Which texts may be defined names, and the built-in names.
#include <gtest/gtest.h>

#include "core/DefinedNameSyntax.h"

using namespace zv;

// A name must not be readable as something else in a formula. Cell references in A1 or R1C1 style
// are refused, as are TRUE and FALSE in either case. XFE1 passes because the last column is XFD,
// and R1C1x because of its extra letter. The longest name has 254 characters.
TEST(DefinedNameSyntax, ValidAndInvalidNames)
{
    struct TCase {
        std::u16string Text;
        bool Valid;
    };
    const TCase cases[] = {
        {u"Rate", true},    {u"_Total", true},  {u"\\Path", true}, {u"Tax.2019", true}, {u"Price?", true},
        {u"XFE1", true},    {u"R1C1x", true},   {u"rates", true},  {u"\u00C4rger", true},
        {u"2019Tax", false}, {u".Rate", false}, {u"$A", false},    {u"A1", false},      {u"$A$1", false},
        {u"XFD1048576", false}, {u"R1C1", false}, {u"R[1]C[-2]", false}, {u"RC", false}, {u"r", false},
        {u"C", false},      {u"TRUE", false},   {u"false", false}, {u"a b", false},     {u"a-b", false},
        {u"", false},       {std::u16string(254, u'n'), true},     {std::u16string(255, u'n'), false},
        {u"\u061Fx", false}, {u"a\u00A0b", false}, {u"x~", false},
    };
    for (const TCase& c : cases) {
        // Starts as true so that the check below proves the function clears it, for refused names
        // too.
        bool builtIn = true;
        EXPECT_EQ(IsValidRangeName(c.Text, builtIn), c.Valid) << std::string(c.Text.begin(), c.Text.end());
        EXPECT_FALSE(builtIn);
    }
    bool builtIn = false;
    // Internally a built-in name is a single character holding its code.
    EXPECT_TRUE(IsValidRangeName(std::u16string(1, u'\x06'), builtIn));
    EXPECT_TRUE(builtIn);
    EXPECT_FALSE(IsValidRangeName(std::u16string(1, u'\x0E'), builtIn));
}

TEST(DefinedNameSyntax, BuiltInNamesMapToTheirCodes)
{
    bool builtIn = false;
    EXPECT_EQ(BuiltInNameToInternal(u"_xlnm.Print_Area", builtIn), std::u16string(1, u'\x06'));
    EXPECT_TRUE(builtIn);
    EXPECT_EQ(InternalNameToBuiltIn(std::u16string(1, u'\x06')), u"_xlnm.Print_Area");
    // The lookup respects case, and a text it does not know comes back unchanged.
    EXPECT_EQ(BuiltInNameToInternal(u"_XLNM.PRINT_AREA", builtIn), u"_XLNM.PRINT_AREA");
    EXPECT_FALSE(builtIn);
    // Code 0 is included, so an internal name can be a lone null character, and building it needs
    // an explicit length.
    for (int32_t code = 0; code < BuiltInNameCount; ++code) {
        const std::u16string internal = BuiltInNameToInternal(BuiltInNameText(code), builtIn);
        EXPECT_EQ(internal, std::u16string(1, static_cast<char16_t>(code)));
        EXPECT_EQ(InternalNameToBuiltIn(internal), BuiltInNameText(code));
    }
    EXPECT_EQ(InternalNameToBuiltIn(u""), u"");
    // A code without a built-in name passes through unchanged.
    EXPECT_EQ(InternalNameToBuiltIn(std::u16string(1, u'\x0E')), std::u16string(1, u'\x0E'));
}
