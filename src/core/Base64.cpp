/*
 * Turns bytes into Base64 text and back, in UTF-16. The encoder takes whole 3-byte groups first
 * and then a tail of one or two bytes; the decoder gathers 6 bits per character and emits 3 bytes
 * at every fourth digit. The encoder looks digits up in a table while the decoder computes them
 * from character ranges, so a change to the alphabet must be made in both.
 */
#include "core/Base64.h"

namespace zv {

namespace {

constexpr char16_t kAlphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kGroupsPerLine = 19;

int DigitValue(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    return -1;
}

} // namespace

std::u16string BytesToBase64(TByteSpan bytes)
{
    std::u16string out;
    const size_t full = bytes.size() / 3;
    // Four characters per group, four more for a tail and two per line break, so the string need
    // not grow again.
    out.reserve((full + 1) * 4 + full / kGroupsPerLine * 2);
    int groups = 0;
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
        if (++groups == kGroupsPerLine) {
            out += u"\r\n";
            groups = 0;
        }
    }
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        // A missing second byte counts as zero bits: the single byte 0x41 gives 0x410000, digits
        // 16 and 16, hence "QQ==".
        const uint32_t v = (uint32_t{bytes[i]} << 16) | (rest == 2 ? uint32_t{bytes[i + 1]} << 8 : 0u);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : u'=';
        out += u'=';
    }
    return out;
}

bool Base64ToBytes(std::u16string_view text, TBytes& out)
{
    // Decoding goes into a local, so a failing return leaves out as it was.
    TBytes bytes;
    bytes.reserve(text.size() / 4 * 3 + 3);
    uint32_t acc = 0;
    int digits = 0;
    int padding = 0;
    for (char16_t c : text) {
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n')
            continue;
        if (c == u'=') {
            ++padding;
            continue;
        }
        const int v = DigitValue(c);
        if (v < 0 || padding > 0)  // nothing but padding may follow padding
            return false;
        acc = (acc << 6) | static_cast<uint32_t>(v);
        if (++digits == 4) {
            bytes.push_back(static_cast<uint8_t>(acc >> 16));
            bytes.push_back(static_cast<uint8_t>(acc >> 8));
            bytes.push_back(static_cast<uint8_t>(acc));
            acc = 0;
            digits = 0;
        }
    }
    // One leftover digit has 6 bits, too few for a byte. Padding, if there is some, must fill the
    // group to four: "QQ==" and "QQ" pass, "QQ=" fails.
    if (digits == 1 || padding > 2 || (padding > 0 && digits + padding != 4))
        return false;
    // Two digits hold 12 bits and the low 4 are dropped: "QQ" gives 0x410, then 0x41.
    if (digits == 2) {
        bytes.push_back(static_cast<uint8_t>(acc >> 4));
    } else if (digits == 3) {
        bytes.push_back(static_cast<uint8_t>(acc >> 10));
        bytes.push_back(static_cast<uint8_t>(acc >> 2));
    }
    out = std::move(bytes);
    return true;
}

} // namespace zv
