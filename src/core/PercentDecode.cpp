/*
 * Replaces "%XX" escapes in UTF-16 text by the characters they encode. Decode gathers adjacent
 * escapes into a run of bytes, and AppendDecoded reads each run as UTF-8 before the next plain
 * character is copied. The two public functions differ only in whether a malformed escape raises
 * or stays as text.
 */
#include "core/PercentDecode.h"

#include "platform/Exception.h"

#include <cstdint>
#include <vector>

namespace zv {

int32_t HexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

namespace {

// Length of the valid UTF-8 sequence at bytes[i] and its code point, or 0.
size_t Utf8Sequence(const std::vector<uint8_t>& bytes, size_t i, char32_t& cp)
{
    const uint8_t lead = bytes[i];
    size_t len;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) { len = 2; cp = lead & 0x1F; }
    else if ((lead & 0xF0) == 0xE0) { len = 3; cp = lead & 0x0F; }
    else if ((lead & 0xF8) == 0xF0) { len = 4; cp = lead & 0x07; }
    else return 0;
    // A sequence cut off by the end of the run is not valid.
    if (i + len > bytes.size())
        return 0;
    for (size_t k = 1; k < len; ++k) {
        if ((bytes[i + k] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (bytes[i + k] & 0x3F);
    }
    // Smallest code point per length: C0 80 would yield 0 in two bytes and is refused as overlong.
    // Surrogate codes are refused too.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

void AppendDecoded(std::u16string& out, const std::vector<uint8_t>& bytes)
{
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp;
        const size_t len = Utf8Sequence(bytes, i, cp);
        if (len == 0) {
            // A byte outside any valid sequence becomes the character of the same code, so a lone
            // "%E9" gives U+00E9, just as "%C3%A9" does.
            out += static_cast<char16_t>(bytes[i]);
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 after the subtraction, which splits into D83D and DE00.
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += len;
    }
}

// The byte of the escape at text[i], or -1 when no two hexadecimal digits follow the "%".
int EscapedByte(std::u16string_view text, size_t i)
{
    // Both digits must lie inside the text, so "%4" at the end is no escape.
    if (i + 2 >= text.size())
        return -1;
    const int hi = HexDigitValue(text[i + 1]);
    const int lo = HexDigitValue(text[i + 2]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

[[noreturn]] void RaiseBadEscape(std::u16string_view text, size_t i)
{
    // The "%" may be the last character; substr then starts at the end and answers an empty text.
    const std::u16string_view digits = text.substr(i + 1, 2);
    throw EConvertError(u"'" + std::u16string(digits) + u"' is not a valid hexadecimal value");
}

std::u16string Decode(std::u16string_view text, bool strict)
{
    if (text.find(u'%') == std::u16string_view::npos)
        return std::u16string(text);
    std::u16string out;
    out.reserve(text.size());
    std::vector<uint8_t> run;
    for (size_t i = 0; i < text.size();) {
        const int byte = text[i] == u'%' ? EscapedByte(text, i) : -1;
        if (byte >= 0) {
            run.push_back(static_cast<uint8_t>(byte));
            i += 3;
            continue;
        }
        if (strict && text[i] == u'%')
            RaiseBadEscape(text, i);
        // The pending bytes go out before the plain character to keep the order, and a UTF-8
        // sequence therefore cannot continue across it.
        AppendDecoded(out, run);
        run.clear();
        out += text[i++];
    }
    // Text that ends in an escape still has its last run pending.
    AppendDecoded(out, run);
    return out;
}

} // namespace

std::u16string PercentDecode(std::u16string_view text) { return Decode(text, true); }

std::u16string PercentDecodeValidEscapes(std::u16string_view text) { return Decode(text, false); }

} // namespace zv
