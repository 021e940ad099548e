#pragma once
// Character classes the parsers of references, names, dates and numbers share.

#include <string_view>

namespace zv {

constexpr bool IsDigit(char16_t c) noexcept { return c >= u'0' && c <= u'9'; }

constexpr bool IsAsciiLetter(char16_t c) noexcept { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// Case folding of the formula and file-format keywords, which are ASCII whatever the locale.
constexpr char16_t AsciiUpper(char16_t c) noexcept { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }
constexpr char16_t AsciiLower(char16_t c) noexcept { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

constexpr bool EqualsIgnoreAsciiCase(std::u16string_view a, std::u16string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i]))
            return false;
    return true;
}

}  // namespace zv
