#pragma once
// Locale-aware text operations on UTF-16, backed by ICU: case mapping,
// collation and Unicode character categories. Locale names are those of the
// regional settings ("de-DE"); the empty name is the root (invariant) locale.
#include <cstdint>
#include <string>
#include <string_view>

namespace zv {

// Simple one-to-one case mapping: the text keeps its length (positions found
// in a mapped text are valid in the original). Turkish and Azeri map i/I
// with their dotted and dotless forms.
std::u16string LocaleToUpper(std::u16string_view text, std::u16string_view localeName);
std::u16string LocaleToLower(std::u16string_view text, std::u16string_view localeName);
char16_t LocaleCharToUpper(char16_t c);
char16_t LocaleCharToLower(char16_t c);

// Collation of the locale: negative, 0 or positive. Ignoring case still tells
// accents apart.
int LocaleCompare(std::u16string_view a, std::u16string_view b, std::u16string_view localeName, bool ignoreCase);

enum class TCharCategory : uint8_t { Other, Letter, DecimalDigit, Separator };
TCharCategory UnicodeCategory(char16_t c);

} // namespace zv
