/*
 * Reads a GUID from bytes, prints it as text and parses that text back. Printing and parsing treat
 * D1, D2 and D3 as numbers, highest digit first, and D4 as bytes in order, so GuidToBracedText and
 * TryTextToGuid reverse each other. ReadGuid takes the same fields in file order, where the three
 * numbers are little-endian.
 */
#include "core/Guid.h"

#include "core/ByteReader.h"

namespace zv {

namespace {

// Prints the lowest digits * 4 bits of value and keeps leading zeros: 0x1F with 4 digits gives
// "001f".
void AppendHex(std::u16string& out, uint64_t value, int digits)
{
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += kHex[(value >> shift) & 15];
}

} // namespace

TGuid ReadGuid(TByteReader& reader)
{
    TGuid g;
    g.D1 = reader.ReadU32();
    g.D2 = reader.ReadU16();
    g.D3 = reader.ReadU16();
    reader.ReadInto(g.D4);
    return g;
}

std::u16string GuidToText(const TGuid& g)
{
    std::u16string out;
    out.reserve(36);
    AppendHex(out, g.D1, 8);
    out += u'-';
    AppendHex(out, g.D2, 4);
    out += u'-';
    AppendHex(out, g.D3, 4);
    out += u'-';
    AppendHex(out, g.D4[0], 2);
    AppendHex(out, g.D4[1], 2);
    out += u'-';
    for (size_t i = 2; i < 8; ++i)
        AppendHex(out, g.D4[i], 2);
    return out;
}

std::u16string GuidToBracedText(const TGuid& guid)
{
    std::u16string out;
    out.reserve(38);
    out += u'{';
    out += GuidToText(guid);
    out += u'}';
    return out;
}

bool GuidEquals(const TGuid& a, const TGuid& b)
{
    return a.D1 == b.D1 && a.D2 == b.D2 && a.D3 == b.D3 && a.D4 == b.D4;
}

bool TryTextToGuid(std::u16string_view text, TGuid& guid)
{
    // {00000000-0000-0000-0000-000000000000}
    if (text.size() != 38 || text.front() != u'{' || text.back() != u'}')
        return false;
    uint8_t bytes[16];
    size_t n = 0;
    // A turn consumes one hyphen or two hex digits. Between the braces at 0 and 37 there are 36
    // characters, 4 of them hyphens, so the 32 digits fill exactly 16 bytes.
    for (size_t i = 1; i < 37;) {
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (text[i++] != u'-')
                return false;
            continue;
        }
        int value = 0;
        for (int k = 0; k < 2; ++k, ++i) {
            const char16_t c = text[i];
            const int digit = c >= u'0' && c <= u'9'   ? c - u'0'
                              : c >= u'a' && c <= u'f' ? c - u'a' + 10
                              : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                       : -1;
            if (digit < 0)
                return false;
            value = value * 16 + digit;
        }
        bytes[n++] = static_cast<uint8_t>(value);
    }
    // The result is written only after the whole text has passed, so a false return leaves guid as
    // it was.
    guid.D1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    guid.D2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
    guid.D3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
    for (int k = 0; k < 8; ++k)
        guid.D4[k] = bytes[8 + k];
    return true;
}

} // namespace zv
