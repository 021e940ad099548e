/*
 * Checks how StrFormatInvariant and StrFormat fill numbered placeholders. The table covers
 * placeholder parsing, which argument types honour a hex format, and what remains of a malformed
 * or unmatched placeholder. The floating-point test pins number text and shows that only StrFormat
 * follows the settings held by TScopedFormatSettings.
 */
#include "core/StrFormat.h"

#include "platform/FormatSettings.h"

#include <gtest/gtest.h>

using namespace zv;

namespace {

struct TFormatCase {
    const char16_t* format;
    std::vector<TFormatArg> args;
    const char16_t* expected;
};

} // namespace

TEST(StrFormat, PlaceholdersTable)
{
    // A placeholder that cannot be filled loses just its opening brace, so "{0}{1}" with one
    // argument gives "a1}". A format runs to the first closing brace: "{0:{1}}" takes "{1" as the
    // format and leaves the last brace as text. An int64_t or bool argument ignores a hex format.
    const std::vector<TFormatCase> cases = {
        {u"{0:X2}", {255}, u"FF"},
        {u"{0:x4}", {255}, u"00ff"},
        {u"{0:X}", {-1}, u"FFFFFFFF"},
        {u"{0:X1}", {4096}, u"1000"},
        {u"{0:Xab}", {255}, u"FF"},
        {u"{0:X2}{1:X2}{2:X2}", {255, 128, 0}, u"FF8000"},
        {u"{0:D5}", {42}, u"42"},
        {u"{0:X8}", {int64_t{255}}, u"255"},
        {u"{}", {u"a"}, u"a"},
        {u"{0:}", {u"a"}, u"a"},
        {u"{0}{1}", {u"a"}, u"a1}"},
        {u"a{b}c", {u"x"}, u"ab}c"},
        {u"{ 0}", {u"x"}, u" 0}"},
        {u"{{0}}", {7}, u"7}"},
        {u"abc{", {7}, u"abc"},
        {u"{0:X2}", {true}, u"TRUE"},
        {u"{0}", {false}, u"FALSE"},
        {u"{0}", {u'Z'}, u"Z"},
        {u"{0}", {"utf8 \xC3\xA9"}, u"utf8 \u00E9"},
        {u"{0}", {nullptr}, u""},
        {u"{0}|{0}", {-12}, u"-12|-12"},
        {u"{101}", {1}, u"101}"},
        {u"{0:{1}}", {1, 2}, u"1}"},
        {u"no placeholders } here", {}, u"no placeholders } here"},
        {u"{0}", {}, u"0}"},
        {u"", {1}, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format, c.format + std::char_traits<char16_t>::length(c.format)));
        EXPECT_EQ(StrFormatInvariant(c.format, TFormatArgs(c.args)), c.expected);
    }
}

TEST(StrFormat, FloatingPointUsesGeneralFormatAndChosenSettings)
{
    TFormatSettings comma = TFormatSettings::Invariant();
    comma.DecimalSeparator = u',';
    TScopedFormatSettings pin(comma);
    EXPECT_EQ(StrFormatInvariant(u"{0}", {0.1}), u"0.1");
    EXPECT_EQ(StrFormat(u"{0}", {0.1}), u"0,1");
    // Numbers carry at most 15 significant digits. 999999999999999 still fits, while 1E15 would
    // need 16 digits and switches to an exponent.
    EXPECT_EQ(StrFormatInvariant(u"{0}", {1.0 / 3}), u"0.333333333333333");
    EXPECT_EQ(StrFormatInvariant(u"{0}", {1E15}), u"1E15");
    EXPECT_EQ(StrFormatInvariant(u"{0}", {999999999999999.0}), u"999999999999999");
    EXPECT_EQ(StrFormatInvariant(u"{0}", {0.00001}), u"1E-5");
    EXPECT_EQ(StrFormatInvariant(u"{0}", {0.0001}), u"0.0001");
    EXPECT_EQ(StrFormatInvariant(u"{0}", {-1.5E20}), u"-1.5E20");
    EXPECT_EQ(StrFormatInvariant(u"{0}", {-657435.0}), u"-657435");
    EXPECT_EQ(StrFormat(u"{0}", {2958466.5}), u"2958466,5");
}
