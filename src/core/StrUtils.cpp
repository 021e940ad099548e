/*
 * Provides character tests, case mapping, editing, searching, splitting and comparing over UTF-16
 * views, mostly returning new strings. The substring searches check their positions and then share
 * one forward and one backward finder, which work on upper-cased copies when the kind ignores
 * case. Searches for a set of characters and the splits share a small filter. Locale-aware
 * operations fetch the locale name on each call instead of keeping it. Two comparer classes at the
 * end offer exact and case-ignoring order, equality and hashing through shared static objects.
 */
#include "core/StrUtils.h"

#include "core/StringComparer.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/LocaleText.h"
#include "core/CharClass.h"

#include <algorithm>
#include <bitset>

namespace zv {

namespace {

// Turns any int into a position from 0 to size inclusive. The editing functions depend on this
// because substr, insert and erase throw for a position beyond the size.
size_t Clamp(int pos, size_t size)
{
    if (pos < 0)
        return 0;
    return static_cast<size_t>(pos) > size ? size : static_cast<size_t>(pos);
}

std::u16string AsciiUpperText(std::u16string_view s)
{
    std::u16string out(s);
    for (char16_t& c : out)
        c = AsciiUpper(c);
    return out;
}

std::u16string AsciiLowerText(std::u16string_view s)
{
    std::u16string out(s);
    for (char16_t& c : out)
        c = AsciiLower(c);
    return out;
}

const std::u16string& CurrentLocale() { return GetFormatSettings().LocaleName(); }

int CompareSign(int c) { return c < 0 ? -1 : c > 0 ? 1 : 0; }

// The first differing folded unit decides; if there is none, the shorter text comes first, so "ab"
// against "ABC" gives -1.
int AsciiIgnoreCaseCompare(std::u16string_view a, std::u16string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char16_t x = AsciiUpper(a[i]), y = AsciiUpper(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool IgnoresCaseForSearch(TStringComparison kind)
{
    return kind == scIgnoreCaseAscii || kind == scOrdinalIgnoreCase || kind == scCultureIgnoreCase;
}

// Both texts brought to the form a kind searches in (lengths unchanged).
std::u16string SearchForm(std::u16string_view s, TStringComparison kind)
{
    if (kind == scIgnoreCaseAscii || kind == scOrdinalIgnoreCase)
        return AsciiUpperText(s);
    if (kind == scCultureIgnoreCase)
        return LocaleToUpper(s, CurrentLocale());
    return std::u16string(s);
}

// An empty value is answered with start before any range check, so callers must pass a start that
// lies within the text or at its end.
int FindForward(std::u16string_view text, std::u16string_view value, size_t start, size_t limit,
                TStringComparison kind)
{
    // limit: the match must begin before it.
    if (value.empty())
        return static_cast<int>(start);
    // The order matters: the subtraction cannot wrap because start is already known to be below
    // the size. Values too long to fit are also turned away before any copy is folded.
    if (start >= text.size() || value.size() > text.size() - start)
        return -1;
    size_t pos;
    if (IgnoresCaseForSearch(kind)) {
        // The position found in the folded copy is returned as a position in the original, which
        // holds only while folding keeps the length.
        const std::u16string t = SearchForm(text, kind);
        pos = t.find(SearchForm(value, kind), start);
    } else {
        pos = text.find(value, start);
    }
    // Testing limit after the search is enough: find gives the earliest match, so if that one
    // begins too late, no other can qualify.
    return pos != std::u16string_view::npos && pos < limit ? static_cast<int>(pos) : -1;
}

// The start is the last position where a match may begin, and the match may run past it. In
// "abab", "ab" is found at 2 from start 2 and at 0 from start 1. A start beyond the end is
// accepted by rfind.
int FindBackward(std::u16string_view text, std::u16string_view value, size_t start, TStringComparison kind)
{
    if (value.empty())
        return static_cast<int>(std::min(start, text.size()));
    size_t pos;
    if (IgnoresCaseForSearch(kind)) {
        const std::u16string t = SearchForm(text, kind);
        pos = t.rfind(SearchForm(value, kind), start);
    } else {
        pos = text.rfind(value, start);
    }
    return pos == std::u16string_view::npos ? -1 : static_cast<int>(pos);
}

// A quick rejection test for character sets, one bit per low byte. Different characters can share
// a bit, as U+0141 and "A" do, so Contains confirms a hit in the set itself. The set is not
// stored: pass the same one to the constructor and to Contains.
struct TCharFilter {
    std::bitset<256> lowBytes;
    explicit TCharFilter(std::u16string_view set)
    {
        for (char16_t c : set)
            lowBytes.set(c & 0xFF);
    }
    bool Contains(std::u16string_view set, char16_t c) const
    {
        return lowBytes.test(c & 0xFF) && set.find(c) != std::u16string_view::npos;
    }
};

bool IgnoresCaseForAffix(TStringComparison kind)
{
    return kind == scIgnoreCaseAscii || kind == scCultureIgnoreCase || kind == scOrdinalIgnoreCase;
}

// All case-ignoring kinds fold by locale here, whereas SearchForm uses ASCII folding for kinds 1
// and 5. A prefix test and a search of the same kind can therefore disagree on letters outside
// ASCII.
bool AffixEquals(std::u16string_view part, std::u16string_view value, TStringComparison kind)
{
    if (!IgnoresCaseForAffix(kind))
        return part == value;
    return LocaleToUpper(part, CurrentLocale()) == LocaleToUpper(value, CurrentLocale());
}

} // namespace

bool CharIsDigit(char16_t c)
{
    // Below 256 only 0 to 9 count, so a superscript two is not a digit; higher characters go by
    // their Unicode category.
    if (c < 256)
        return c >= u'0' && c <= u'9';
    return UnicodeCategory(c) == TCharCategory::DecimalDigit;
}

bool CharIsLetter(char16_t c)
{
    if (c < 128)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    return UnicodeCategory(c) == TCharCategory::Letter;
}

bool CharIsLetterOrDigit(char16_t c) { return CharIsLetter(c) || CharIsDigit(c); }

bool CharIsWhiteSpace(char16_t c)
{
    // Tab to carriage return and 133 are control characters in Unicode, not separators, so they
    // have to be listed explicitly.
    if (c < 256)
        return (c >= 9 && c <= 13) || c == 32 || c == 133 || c == 160;
    return UnicodeCategory(c) == TCharCategory::Separator;
}

char16_t CharToLower(char16_t c) { return LocaleCharToLower(c); }
char16_t CharToUpper(char16_t c) { return LocaleCharToUpper(c); }
char16_t CharToLowerWithCulture(char16_t c, const void*) { return CharToLower(c); }
char16_t CharToUpperWithCulture(char16_t c, const void*) { return CharToUpper(c); }

bool IsSurrogatePair(std::u16string_view text, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= text.size())
        RaiseIndexOutOfBounds();
    const size_t i = static_cast<size_t>(index);
    // The bound on i + 1 comes first, so a high surrogate at the very end gives false without
    // reading past the text.
    return i + 1 < text.size() && text[i] >= 0xD800 && text[i] <= 0xDBFF && text[i + 1] >= 0xDC00 &&
           text[i + 1] <= 0xDFFF;
}

int32_t ConvertToUtf32(std::u16string_view text, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= text.size())
        RaiseIndexOutOfBounds();
    const char16_t c = text[static_cast<size_t>(index)];
    if (c < 0xD800 || c > 0xDFFF)
        return c;
    // This also rejects an index that points at the low half of a pair, since the unit there is
    // not a high surrogate.
    if (!IsSurrogatePair(text, index))
        throw EArgumentException("Invalid surrogate pair");
    // Each half carries ten bits above 0x10000. For D83D DE00: 0x3D shifted by ten is 0xF400, plus
    // 0x200 is 0xF600, giving 0x1F600.
    return 0x10000 + ((c - 0xD800) << 10) + (text[static_cast<size_t>(index) + 1] - 0xDC00);
}

std::u16string ConvertFromUtf32(int32_t codePoint)
{
    if (codePoint < 0 || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        throw EArgumentOutOfRangeException("Invalid code point");
    if (codePoint < 0x10000)
        return std::u16string(1, static_cast<char16_t>(codePoint));
    // The reverse of ConvertToUtf32: 0x1F600 leaves 0xF600, whose upper bits 0x3D give D83D and
    // whose lower bits 0x200 give DE00.
    const int32_t v = codePoint - 0x10000;
    return {static_cast<char16_t>(0xD800 + (v >> 10)), static_cast<char16_t>(0xDC00 + (v & 0x3FF))};
}

std::u16string StrToLowerByLocale(std::u16string_view text, bool localeAware)
{
    return localeAware ? LocaleToLower(text, CurrentLocale()) : AsciiLowerText(text);
}

std::u16string StrToUpperByLocale(std::u16string_view text, bool localeAware)
{
    return localeAware ? LocaleToUpper(text, CurrentLocale()) : AsciiUpperText(text);
}

std::u16string StrToLowerInvariant(std::u16string_view text) { return AsciiLowerText(text); }
std::u16string StrToUpperInvariant(std::u16string_view text) { return AsciiUpperText(text); }

// Returns a view into the caller's buffer, which must outlive the result. Everything up to U+0020
// is trimmed, but not the no-break space that CharIsWhiteSpace accepts.
std::u16string_view StrTrimView(std::u16string_view text)
{
    while (!text.empty() && text.front() <= u' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() <= u' ')
        text.remove_suffix(1);
    return text;
}

std::u16string StrToUpperByMode(std::u16string_view text, int mode)
{
    if (mode == 0)
        return AsciiUpperText(text);
    if (mode == 1)
        return LocaleToUpper(text, CurrentLocale());
    return {};
}

// A negative start moves to 0 without shortening the length: "abcdef" from -2 with length 3 gives
// "abc". A length past the end is cut by substr.
std::u16string StrSubstring(std::u16string_view text, int start, int length)
{
    const size_t s = Clamp(start, text.size());
    if (length <= 0)
        return {};
    return std::u16string(text.substr(s, static_cast<size_t>(length)));
}

std::u16string StrSubstringFrom(std::u16string_view text, int start)
{
    return std::u16string(text.substr(Clamp(start, text.size())));
}

std::u16string StrRemove(std::u16string_view text, int start, int count)
{
    std::u16string out(text);
    // A count that is not positive must be stopped here, since a negative one would become a huge
    // size and erase the rest of the text.
    if (count > 0)
        out.erase(Clamp(start, out.size()), static_cast<size_t>(count));
    return out;
}

std::u16string StrInsert(std::u16string_view text, int start, std::u16string_view inserted)
{
    std::u16string out(text);
    out.insert(Clamp(start, out.size()), inserted);
    return out;
}

// Matches are taken from left to right without overlap, and the inserted text is not searched
// again: replacing "aa" by "b" in "aaa" gives "ba".
std::u16string StrReplace(std::u16string_view text, std::u16string_view oldValue, std::u16string_view newValue)
{
    // An empty old value would match at every position without moving pos, and the loop would
    // never end.
    if (oldValue.empty())
        return std::u16string(text);
    std::u16string out;
    out.reserve(text.size());
    size_t pos = 0;
    for (;;) {
        const size_t hit = text.find(oldValue, pos);
        if (hit == std::u16string_view::npos)
            break;
        out.append(text.substr(pos, hit - pos));
        out.append(newValue);
        pos = hit + oldValue.size();
    }
    out.append(text.substr(pos));
    return out;
}

std::u16string StrPadLeft(std::u16string_view text, int totalWidth, char16_t padding)
{
    std::u16string out;
    // The sign is checked before the cast so that a negative width does not turn into a huge one.
    // A text already wide enough is returned whole; "42" padded to 5 with zeros gives "00042".
    if (totalWidth > 0 && static_cast<size_t>(totalWidth) > text.size())
        out.assign(static_cast<size_t>(totalWidth) - text.size(), padding);
    out.append(text);
    return out;
}

int StrIndexOf(std::u16string_view text, std::u16string_view value, TStringComparison kind)
{
    // A limit one past the size lies behind every possible match start, which turns the limit off.
    return FindForward(text, value, 0, text.size() + 1, kind);
}

int StrIndexOfFrom(std::u16string_view text, std::u16string_view value, int start, TStringComparison kind)
{
    // Unlike the editing functions, this answers -1 for a start outside the text instead of
    // clamping it. A start equal to the size is allowed so that an empty value can be found at the
    // end.
    if (start < 0 || static_cast<size_t>(start) > text.size())
        return -1;
    return FindForward(text, value, static_cast<size_t>(start), text.size() + 1, kind);
}

int StrIndexOfRange(std::u16string_view text, std::u16string_view value, int start, int count,
                    TStringComparison kind)
{
    if (start < 0 || static_cast<size_t>(start) > text.size() || count < 0)
        return -1;
    // The sum is formed in size_t because two large int values could overflow int. Only the
    // beginning of a match is limited: in "abcabc", "bc" from 0 with count 2 is found at 1
    // although it ends at 3.
    const size_t limit = static_cast<size_t>(start) + static_cast<size_t>(count);
    if (value.empty())
        return start;
    return FindForward(text, value, static_cast<size_t>(start), limit, kind);
}

int StrLastIndexOf(std::u16string_view text, std::u16string_view value, TStringComparison kind)
{
    return FindBackward(text, value, text.size(), kind);
}

int StrLastIndexOfFrom(std::u16string_view text, std::u16string_view value, int start, TStringComparison kind)
{
    if (start < 0)
        return -1;
    return FindBackward(text, value, static_cast<size_t>(start), kind);
}

int StrIndexOfOrdinal(std::u16string_view text, std::u16string_view value)
{
    const size_t pos = text.find(value);
    return pos == std::u16string_view::npos ? -1 : static_cast<int>(pos);
}

int StrIndexOfAny(std::u16string_view text, std::u16string_view characters)
{
    return StrIndexOfAnyFrom(text, characters, 0);
}

int StrIndexOfAnyFrom(std::u16string_view text, std::u16string_view characters, int start)
{
    if (characters.empty())
        return -1;
    const TCharFilter filter(characters);
    // The start is clamped here, so a negative one searches the whole text and one past the end
    // finds nothing.
    for (size_t i = Clamp(start, text.size()); i < text.size(); ++i)
        if (filter.Contains(characters, text[i]))
            return static_cast<int>(i);
    return -1;
}

int StrLastIndexOfAny(std::u16string_view text, std::u16string_view characters, int count)
{
    if (characters.empty())
        return -1;
    const TCharFilter filter(characters);
    const size_t n = count < 0 ? text.size() : Clamp(count, text.size());
    // The test happens before the decrement, so i runs from n - 1 down to 0 and an n of 0 skips
    // the loop despite the unsigned type.
    for (size_t i = n; i-- > 0;)
        if (filter.Contains(characters, text[i]))
            return static_cast<int>(i);
    return -1;
}

bool StrStartsWith(std::u16string_view text, std::u16string_view value) { return text.starts_with(value); }
bool StrEndsWith(std::u16string_view text, std::u16string_view value) { return text.ends_with(value); }

bool StrStartsWithComparison(std::u16string_view text, std::u16string_view value, TStringComparison kind)
{
    return value.size() <= text.size() && AffixEquals(text.substr(0, value.size()), value, kind);
}

bool StrEndsWithComparison(std::u16string_view text, std::u16string_view value, TStringComparison kind)
{
    // The size test must come first, or the subtraction would wrap for a value longer than the
    // text.
    return value.size() <= text.size() && AffixEquals(text.substr(text.size() - value.size()), value, kind);
}

// Yields one part more than there are delimiters: "a,,b" cut at the comma gives "a", an empty part
// and "b".
std::vector<std::u16string> StrSplit(std::u16string_view text, std::u16string_view delimiters)
{
    std::vector<std::u16string> parts;
    if (delimiters.empty()) {
        parts.emplace_back(text);
        return parts;
    }
    const TCharFilter filter(delimiters);
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (filter.Contains(delimiters, text[i])) {
            parts.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // The rest after the last delimiter is added even when empty, so "a," gives "a" and an empty
    // part.
    parts.emplace_back(text.substr(start));
    return parts;
}

std::vector<std::u16string> StrSplitWithOptions(std::u16string_view text, std::u16string_view delimiters,
                                                bool removeEmpty)
{
    // On this path an empty delimiter set leaves the text whole; the white-space rule applies only
    // when empty parts are removed.
    if (!removeEmpty)
        return StrSplit(text, delimiters);
    const TCharFilter filter(delimiters);
    auto isDelimiter = [&](char16_t c) {
        return delimiters.empty() ? CharIsWhiteSpace(c) : filter.Contains(delimiters, c);
    };
    std::vector<std::u16string> parts;
    size_t i = 0;
    // Each pass skips a run of delimiters and then takes a run of other characters, so "a,,b,"
    // gives "a" and "b". A text of delimiters alone gives an empty list.
    while (i < text.size()) {
        while (i < text.size() && isDelimiter(text[i]))
            ++i;
        const size_t start = i;
        while (i < text.size() && !isDelimiter(text[i]))
            ++i;
        // Nothing is left to add when the skipped delimiters reached the end of the text.
        if (i > start)
            parts.emplace_back(text.substr(start, i - start));
    }
    return parts;
}

bool StrEquals(std::u16string_view a, std::u16string_view b, TStringComparison kind)
{
    switch (kind) {
    case scOrdinal:
    case scOrdinalLength:
        return a == b;
    case scIgnoreCaseAscii:
    case scOrdinalIgnoreCase:
        // Equal sizes are required first, which spares the character loop for texts that cannot
        // match.
        return a.size() == b.size() && AsciiIgnoreCaseCompare(a, b) == 0;
    case scCulture:
        return LocaleCompare(a, b, CurrentLocale(), false) == 0;
    case scCultureIgnoreCase:
        return LocaleCompare(a, b, CurrentLocale(), true) == 0;
    default:
        return false;
    }
}

// Exact kinds order by UTF-16 code unit, so surrogate pairs sort before U+E000 and above. Locale
// results are passed on as LocaleCompare gives them, so test the sign and not for exactly 1 or -1.
int StrCompare(std::u16string_view a, std::u16string_view b, TStringComparison kind)
{
    switch (kind) {
    case scOrdinal:
    case scOrdinalLength:
        return CompareSign(a.compare(b));
    case scIgnoreCaseAscii:
    case scOrdinalIgnoreCase:
        return AsciiIgnoreCaseCompare(a, b);
    case scCulture:
        return LocaleCompare(a, b, CurrentLocale(), false);
    case scCultureIgnoreCase:
        return LocaleCompare(a, b, CurrentLocale(), true);
    default:
        return 0;
    }
}

// Note the argument order: length stands before startB. Both starts are clamped and the same
// length cuts both sides, so "abcd" from 1 and "xbc" from 1 with length 2 compare "bc" with "bc".
// A negative length compares two empty slices.
int StrCompareSub(std::u16string_view a, int startA, std::u16string_view b, TStringComparison kind, int length,
                  int startB)
{
    const size_t n = length < 0 ? 0 : static_cast<size_t>(length);
    return StrCompare(a.substr(Clamp(startA, a.size()), n), b.substr(Clamp(startB, b.size()), n), kind);
}

// Code that branches on this key must still compare the text itself, since the high bytes and
// everything after the eighth character are ignored.
uint64_t StrToCaseKey(std::u16string_view text)
{
    const size_t n = std::min<size_t>(text.size(), 8);
    uint64_t key = 0;
    for (size_t i = 1; i <= n; ++i) {
        const uint32_t low = text[i - 1] & 0xFF;
        // The shift repeats every four characters, counted from the last one. "AB" gives 0x4142;
        // in "ABCDE" the first and last letters both land in the lowest byte, 0x41 + 0x45, giving
        // 0x42434486, and "EBCDA" gives the same key.
        key += static_cast<uint32_t>(low << ((8 * (n - i)) % 32));
    }
    return key;
}

// ---- Comparers ----------------------------------------------------------

int TZvStringComparer::Compare(std::u16string_view a, std::u16string_view b) const { return CompareSign(a.compare(b)); }

size_t TZvStringComparer::GetHashCode(std::u16string_view s) const
{
    return std::hash<std::u16string_view>()(s);
}

bool TZvIStringComparer::Equals(std::u16string_view a, std::u16string_view b) const
{
    if (a.size() != b.size())
        return false;
    // Identical units skip the case mapping. The result agrees with Compare returning 0, as both
    // fold with CharToUpper unit by unit.
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && CharToUpper(a[i]) != CharToUpper(b[i]))
            return false;
    return true;
}

int TZvIStringComparer::Compare(std::u16string_view a, std::u16string_view b) const
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char16_t x = CharToUpper(a[i]), y = CharToUpper(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Must fold exactly as Equals does, or texts that are equal could get different hashes and be
// missed in a hash table.
size_t TZvIStringComparer::GetHashCode(std::u16string_view s) const
{
    // FNV-1a over the upper-cased characters.
    uint64_t h = 0xCBF29CE484222325ULL;
    for (char16_t c : s) {
        // Mixes in a whole 16-bit unit per step, not single bytes; the unsigned product wraps at
        // 64 bits as the hash expects.
        h = (h ^ CharToUpper(c)) * 0x100000001B3ULL;
    }
    return static_cast<size_t>(h);
}

const TZvStringComparer& GetOrdinalComparer()
{
    // Built once on first use and kept until the program ends, so callers may hold on to the
    // reference.
    static const TZvStringComparer comparer;
    return comparer;
}

const TZvIStringComparer& GetOrdinalIgnoreCaseComparer()
{
    static const TZvIStringComparer comparer;
    return comparer;
}

// Hands out the very same object as the ordinal variant, so the two never disagree on order or
// hash.
const TZvIStringComparer& GetCultureIgnoreCaseComparer() { return GetOrdinalIgnoreCaseComparer(); }

} // namespace zv
