#include "openxml/XlsxPlainCells.h"

#include "core/CharClass.h"
#include "core/SheetLimits.h"

namespace zv {

namespace {

// Every test below reads through p < e first: the text may end anywhere.
using TChars = const char16_t*;

// Classes of the ASCII characters, looked up instead of compared one by one.
enum : uint8_t { kBlank = 1, kNameChar = 2, kNeedsDecoding = 4 };

struct TCharClasses {
    uint8_t Of[128] = {};
    constexpr TCharClasses()
    {
        for (const char c : {' ', '\n', '\r', '\t'})
            Of[static_cast<uint8_t>(c)] |= kBlank;
        for (int c = 0; c < 128; ++c)
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
                Of[c] |= kNameChar;
        // What a value or text must not hold to be taken as it stands.
        for (const char c : {'&', '_', '\r', '<', '>', '"', '\''})
            Of[static_cast<uint8_t>(c)] |= kNeedsDecoding;
    }
};
constexpr TCharClasses kClasses;

bool Is(char16_t c, uint8_t cls) { return c < 128 && (kClasses.Of[c] & cls) != 0; }
bool IsBlank(char16_t c) { return Is(c, kBlank); }
bool IsPlainNameChar(char16_t c) { return Is(c, kNameChar); }
bool NeedsDecoding(char16_t c) { return Is(c, kNeedsDecoding); }

void SkipBlanks(TChars& p, TChars e)
{
    while (p < e && IsBlank(*p))
        ++p;
}

// Matches the ASCII literal at p and steps over it.
template <size_t N>
bool Take(TChars& p, TChars e, const char (&literal)[N])
{
    constexpr size_t n = N - 1;
    if (static_cast<size_t>(e - p) < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (p[i] != static_cast<char16_t>(literal[i]))
            return false;
    p += n;
    return true;
}

// Up to the stop character, which is not taken; false when a character
// needing decoding comes first or the text ends.
bool PlainTextUntil(TChars& p, TChars e, char16_t stop, std::u16string_view& out)
{
    const TChars s = p;
    for (; p < e; ++p) {
        const char16_t c = *p;
        if (c == stop) {
            out = std::u16string_view(s, static_cast<size_t>(p - s));
            return true;
        }
        if (NeedsDecoding(c))
            return false;
    }
    return false;
}

bool ParseStyle(std::u16string_view text, int32_t& style)
{
    if (text.size() > 9)
        return false;
    int32_t v = 0;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
    }
    style = v;
    return true;
}

// The attributes up to the end of the start tag; emptyElement tells "/>".
bool ScanAttributes(TChars& p, TChars e, TPlainCell& cell, bool& emptyElement)
{
    bool haveRef = false, haveType = false, haveStyle = false;
    for (;;) {
        const TChars before = p;
        SkipBlanks(p, e);
        if (p >= e)
            return false;
        if (*p == u'>') {
            ++p;
            emptyElement = false;
            return true;
        }
        if (*p == u'/') {
            ++p;
            emptyElement = true;
            return p < e && *p++ == u'>';
        }
        if (p == before)
            return false;  // attributes are set apart by blanks
        const TChars name = p;
        while (p < e && IsPlainNameChar(*p))
            ++p;
        const size_t nameLength = static_cast<size_t>(p - name);
        SkipBlanks(p, e);
        if (nameLength == 0 || p >= e || *p != u'=')
            return false;  // a prefix, or an odd name: the long way
        ++p;
        SkipBlanks(p, e);
        if (p >= e || (*p != u'"' && *p != u'\''))
            return false;
        const char16_t quote = *p++;
        std::u16string_view value;
        if (!PlainTextUntil(p, e, quote, value))
            return false;
        ++p;
        if (nameLength != 1) {
            // xmlns would declare a namespace here.
            if (nameLength == 5 && std::u16string_view(name, 5) == u"xmlns")
                return false;
            continue;
        }
        // The first of a repeated attribute counts, as with the general reader.
        switch (*name) {
        case u'r':
            if (!haveRef)
                cell.Ref = value;
            haveRef = true;
            break;
        case u's':
            if (!haveStyle && !value.empty() && !ParseStyle(value, cell.Style))
                return false;
            haveStyle = true;
            break;
        case u't':
            if (!haveType)
                cell.Type = value;
            haveType = true;
            break;
        default: break;
        }
    }
}

} // namespace

bool ScanPlainCell(std::u16string_view text, TPlainCell& cell)
{
    TChars p = text.data();
    const TChars e = p + text.size();
    cell = TPlainCell();
    SkipBlanks(p, e);
    if (!Take(p, e, "<c"))
        return false;
    bool emptyElement = false;
    if (!ScanAttributes(p, e, cell, emptyElement))
        return false;
    if (!emptyElement) {
        SkipBlanks(p, e);
        if (Take(p, e, "<v/>")) {
            cell.HasValue = true;
        } else if (Take(p, e, "<v>")) {
            if (!PlainTextUntil(p, e, u'<', cell.Value) || !Take(p, e, "</v>"))
                return false;
            cell.HasValue = true;
        }
        SkipBlanks(p, e);
        if (!Take(p, e, "</c>"))
            return false;
    }
    cell.Length = static_cast<size_t>(p - text.data());
    return true;
}

namespace {

// Column letters from i on, any case; i ends after them. -1 without letters
// or past the last column.
int32_t ScanColumnLetters(std::u16string_view r, size_t& i)
{
    int64_t col = 0;
    int32_t letters = 0;
    for (; i < r.size(); ++i) {
        const char16_t u = AsciiUpper(r[i]);
        if (u < u'A' || u > u'Z')
            break;
        if (++letters > MaxColumnLetters())
            return -1;
        col = col * 26 + (u - u'A' + 1);
    }
    if (letters == 0 || col - 1 > MaxColumn())
        return -1;
    return static_cast<int32_t>(col - 1);
}

} // namespace

int32_t ColumnOfReference(std::u16string_view r)
{
    size_t i = 0;
    while (i < r.size() && r[i] == u'$')
        ++i;
    return ScanColumnLetters(r, i);
}

int32_t ColumnOfCellReference(std::u16string_view r)
{
    size_t i = 0;
    if (i < r.size() && r[i] == u'$')
        ++i;
    const int32_t col = ScanColumnLetters(r, i);
    if (col < 0)
        return -1;
    if (i < r.size() && r[i] == u'$')
        ++i;
    int64_t row = 0;
    const size_t digits = i;
    for (; i < r.size() && r[i] >= u'0' && r[i] <= u'9'; ++i) {
        row = row * 10 + (r[i] - u'0');
        if (row - 1 > MaxRow())
            return -1;
    }
    if (i == digits || i != r.size() || row < 1)
        return -1;
    return col;
}

} // namespace zv
