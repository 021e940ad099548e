#pragma once
// Text utilities with the conventions of a managed-runtime string API:
// positions count UTF-16 code units from 0, a search that finds nothing
// answers -1. Positions and lengths outside the text are clamped, never read.
//
// Comparison kinds (TStringComparison):
//   0 exact; 1 ignore case of ASCII letters; 2 locale-aware, case-sensitive;
//   3 locale-aware, ignoring case; 4 ordinal; 5 as 1. Any other kind: equality
//   is false, ordering 0, searches exact. The locale is that of the regional
//   settings in force.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

using TStringComparison = int32_t;
constexpr TStringComparison scOrdinal = 0;
constexpr TStringComparison scIgnoreCaseAscii = 1;
constexpr TStringComparison scCulture = 2;
constexpr TStringComparison scCultureIgnoreCase = 3;
constexpr TStringComparison scOrdinalLength = 4;
constexpr TStringComparison scOrdinalIgnoreCase = 5;

// ---- Characters ---------------------------------------------------------
bool CharIsDigit(char16_t c);
bool CharIsLetter(char16_t c);
bool CharIsLetterOrDigit(char16_t c);
bool CharIsWhiteSpace(char16_t c);
char16_t CharToLower(char16_t c);
char16_t CharToUpper(char16_t c);
// The culture is ignored.
char16_t CharToLowerWithCulture(char16_t c, const void* culture);
char16_t CharToUpperWithCulture(char16_t c, const void* culture);

// Raise EArgumentOutOfRangeException for an index outside the text.
bool IsSurrogatePair(std::u16string_view text, int index);
// The code point at index; raises EArgumentException for an unpaired surrogate.
int32_t ConvertToUtf32(std::u16string_view text, int index);
// Raises EArgumentOutOfRangeException above U+10FFFF or for a surrogate.
std::u16string ConvertFromUtf32(int32_t codePoint);

// ---- Case ---------------------------------------------------------------
std::u16string StrToLowerByLocale(std::u16string_view text, bool localeAware);
std::u16string StrToUpperByLocale(std::u16string_view text, bool localeAware);
std::u16string StrToLowerInvariant(std::u16string_view text);
std::u16string StrToUpperInvariant(std::u16string_view text);
// The run-time trim: control characters and blanks at both ends.
std::u16string_view StrTrimView(std::u16string_view text);
// Mode 0 ASCII, 1 locale-aware; any other mode gives the empty text.
std::u16string StrToUpperByMode(std::u16string_view text, int mode);

// ---- Editing ------------------------------------------------------------
std::u16string StrSubstring(std::u16string_view text, int start, int length);
std::u16string StrSubstringFrom(std::u16string_view text, int start);
std::u16string StrRemove(std::u16string_view text, int start, int count);
std::u16string StrInsert(std::u16string_view text, int start, std::u16string_view inserted);
// Every occurrence, case-sensitive; an empty old value changes nothing.
std::u16string StrReplace(std::u16string_view text, std::u16string_view oldValue, std::u16string_view newValue);
std::u16string StrPadLeft(std::u16string_view text, int totalWidth, char16_t padding);
inline bool StrIsEmpty(std::u16string_view text) { return text.empty(); }

// ---- Searching ----------------------------------------------------------
// An empty value is found at once (at 0, or at the start).
int StrIndexOf(std::u16string_view text, std::u16string_view value, TStringComparison kind = scOrdinal);
int StrIndexOfFrom(std::u16string_view text, std::u16string_view value, int start,
                   TStringComparison kind = scOrdinal);
// Found only when the match begins before start + count.
int StrIndexOfRange(std::u16string_view text, std::u16string_view value, int start, int count,
                    TStringComparison kind = scOrdinal);
int StrLastIndexOf(std::u16string_view text, std::u16string_view value, TStringComparison kind = scOrdinal);
// The last occurrence beginning at or before start.
int StrLastIndexOfFrom(std::u16string_view text, std::u16string_view value, int start,
                       TStringComparison kind = scOrdinal);
int StrIndexOfOrdinal(std::u16string_view text, std::u16string_view value);
int StrIndexOfAny(std::u16string_view text, std::u16string_view characters);
int StrIndexOfAnyFrom(std::u16string_view text, std::u16string_view characters, int start);
// The last character of the set among the first count characters (all when
// count is negative).
int StrLastIndexOfAny(std::u16string_view text, std::u16string_view characters, int count = -1);
bool StrStartsWith(std::u16string_view text, std::u16string_view value);
bool StrEndsWith(std::u16string_view text, std::u16string_view value);
// Kinds 1, 3 and 5 ignore case (locale-aware); the others compare exactly.
bool StrStartsWithComparison(std::u16string_view text, std::u16string_view value, TStringComparison kind);
bool StrEndsWithComparison(std::u16string_view text, std::u16string_view value, TStringComparison kind);

// ---- Splitting ----------------------------------------------------------
// Cut at every delimiter character, empty parts kept; an empty text gives one
// empty part, no delimiters the whole text.
std::vector<std::u16string> StrSplit(std::u16string_view text, std::u16string_view delimiters);
// With removeEmpty only the non-empty parts remain; no delimiters then means
// white space.
std::vector<std::u16string> StrSplitWithOptions(std::u16string_view text, std::u16string_view delimiters,
                                                bool removeEmpty);

// ---- Comparing ----------------------------------------------------------
bool StrEquals(std::u16string_view a, std::u16string_view b, TStringComparison kind);
int StrCompare(std::u16string_view a, std::u16string_view b, TStringComparison kind);
int StrCompareSub(std::u16string_view a, int startA, std::u16string_view b, TStringComparison kind, int length,
                  int startB);

// The key that selects a branch of a text switch: the low bytes of the first
// eight characters, shifted and summed. Different texts may share a key.
uint64_t StrToCaseKey(std::u16string_view text);

} // namespace zv
