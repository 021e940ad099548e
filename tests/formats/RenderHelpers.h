#pragma once
// Small helpers of the number-format tests: render and compare as UTF-8 so
// that failures print readable texts.
#include "formats/NumberFormat.h"
#include "platform/FormatSettings.h"
#include "platform/Utf.h"

#include <gtest/gtest.h>

#include <string>

namespace zv::test {

struct TCase {
    double Value;
    const char16_t* Format;
    const char* Expected;  // UTF-8
};

inline std::string Render(double value, std::u16string_view format, bool dates1904 = false)
{
    TNumberFormatResult r;
    RenderNumber(value, format, dates1904, r);
    return Utf16ToUtf8(r.Text);
}

inline void ExpectCases(std::initializer_list<TCase> cases, bool dates1904 = false)
{
    for (const TCase& c : cases)
        EXPECT_EQ(Render(c.Value, c.Format, dates1904), c.Expected)
            << "format '" << Utf16ToUtf8(c.Format) << "' value " << c.Value;
}

// Pins the Windows-style en-US settings for the test's thread.
class TEnUSTest : public ::testing::Test {
protected:
    TScopedFormatSettings settings_{TFormatSettings::EnUS(), u"en-US"};
};

} // namespace zv::test
