#include "platform/LocaleText.h"

#include "platform/Utf.h"

#include <unicode/coll.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>

namespace zv {

namespace {

// Tests the first two units, so "tr" and "tr-TR" both match and the empty name does not.
bool IsTurkic(std::u16string_view localeName)
{
    return localeName.size() >= 2 && ((localeName[0] == u't' && localeName[1] == u'r') ||
                                      (localeName[0] == u'a' && localeName[1] == u'z'));
}

// A mapping is written back only when it needs as many units as its source; otherwise the original
// character stays. A lone surrogate stays too.
template <typename Map>
std::u16string MapCodePoints(std::u16string_view text, Map map)
{
    std::u16string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        const char16_t c = out[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < out.size() && out[i + 1] >= 0xDC00 && out[i + 1] <= 0xDFFF) {
            // D801 DC28 gives 0x10000 + 0x400 + 0x28 = U+10428; its capital U+10400 goes back as
            // D801 DC00.
            const UChar32 cp = 0x10000 + ((c - 0xD800) << 10) + (out[i + 1] - 0xDC00);
            const UChar32 m = map(cp);
            if (m >= 0x10000 && m <= 0x10FFFF) {
                out[i] = static_cast<char16_t>(0xD800 + ((m - 0x10000) >> 10));
                out[i + 1] = static_cast<char16_t>(0xDC00 + ((m - 0x10000) & 0x3FF));
            }
            // Steps over the low half, which the loop would otherwise take for a lone unit.
            ++i;
            continue;
        }
        const UChar32 m = map(c);
        if (m < 0x10000 && !(m >= 0xD800 && m <= 0xDFFF))
            out[i] = static_cast<char16_t>(m);
    }
    return out;
}

// One collator per locale, strength and thread: collators are not shared
// between threads.
icu::Collator* CollatorFor(std::u16string_view localeName, bool ignoreCase)
{
    // The cache owns the collators: callers must not delete the returned pointer or pass it to
    // another thread.
    thread_local std::map<std::pair<std::u16string, bool>, std::unique_ptr<icu::Collator>> cache;
    const auto key = std::make_pair(std::u16string(localeName), ignoreCase);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second.get();
    std::string name = Utf16ToUtf8(localeName);
    for (char& ch : name)
        if (ch == '-')
            ch = '_';
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> coll(icu::Collator::createInstance(icu::Locale(name.c_str()), status));
    if (U_FAILURE(status) || !coll) {
        // ICU functions do nothing when handed a failed status, so it is cleared before the root
        // collator is tried.
        status = U_ZERO_ERROR;
        coll.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    // Secondary strength makes "a" equal to "A" but not to "á"; tertiary tells all three apart.
    if (coll)
        coll->setStrength(ignoreCase ? icu::Collator::SECONDARY : icu::Collator::TERTIARY);
    // A null collator is stored as well, so a failed locale is not tried again on this thread.
    return cache.emplace(key, std::move(coll)).first->second.get();
}

int OrdinalCompare(std::u16string_view a, std::u16string_view b)
{
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

} // namespace

std::u16string LocaleToUpper(std::u16string_view text, std::u16string_view localeName)
{
    if (IsTurkic(localeName))
        return MapCodePoints(text, [](UChar32 c) { return c == u'i' ? 0x130 : u_toupper(c); });
    return MapCodePoints(text, [](UChar32 c) { return u_toupper(c); });
}

std::u16string LocaleToLower(std::u16string_view text, std::u16string_view localeName)
{
    if (IsTurkic(localeName))
        return MapCodePoints(text, [](UChar32 c) { return c == u'I' ? 0x131 : c == 0x130 ? u'i' : u_tolower(c); });
    return MapCodePoints(text, [](UChar32 c) { return u_tolower(c); });
}

char16_t LocaleCharToUpper(char16_t c)
{
    if (c < 0x80)
        return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
    // Half of a surrogate pair is no character by itself and has no case.
    if (c >= 0xD800 && c <= 0xDFFF)
        return c;
    const UChar32 m = u_toupper(c);
    return m < 0x10000 ? static_cast<char16_t>(m) : c;
}

char16_t LocaleCharToLower(char16_t c)
{
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    if (c >= 0xD800 && c <= 0xDFFF)
        return c;
    const UChar32 m = u_tolower(c);
    return m < 0x10000 ? static_cast<char16_t>(m) : c;
}

int LocaleCompare(std::u16string_view a, std::u16string_view b, std::u16string_view localeName, bool ignoreCase)
{
    icu::Collator* coll = CollatorFor(localeName, ignoreCase);
    if (!coll)
        return OrdinalCompare(a, b);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = coll->compare(a.data(), static_cast<int32_t>(a.size()), b.data(),
                                             static_cast<int32_t>(b.size()), status);
    if (U_FAILURE(status))
        return OrdinalCompare(a, b);
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

// Judges a single unit, so surrogate halves give Other. So do control characters such as tab,
// which ICU does not class as separators.
TCharCategory UnicodeCategory(char16_t c)
{
    switch (u_charType(c)) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
        return TCharCategory::Letter;
    case U_DECIMAL_DIGIT_NUMBER:
        return TCharCategory::DecimalDigit;
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
        return TCharCategory::Separator;
    default:
        return TCharCategory::Other;
    }
}

} // namespace zv
