/*
 * Converts UTF-16 text to bytes, low byte first, and back, one code unit at a time, so surrogates
 * pass through unchecked.
 */
#include "core/UnicodeEncodingNoBom.h"

namespace zv {

std::vector<uint8_t> TUnicodeEncodingNoBom::GetBytes(std::u16string_view text) const
{
    std::vector<uint8_t> out;
    out.reserve(text.size() * 2);
    for (char16_t c : text) {
        out.push_back(static_cast<uint8_t>(c & 0xFF));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    return out;
}

std::u16string TUnicodeEncodingNoBom::GetString(std::span<const uint8_t> bytes) const
{
    std::u16string out;
    out.reserve(bytes.size() / 2);
    // Written as i + 1 < size because size - 1 would wrap for empty input.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    return out;
}

} // namespace zv
