#pragma once
// UTF-16 little-endian text without a preamble.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zv {

class TUnicodeEncodingNoBom {
public:
    // Empty: nothing is written before the text.
    std::vector<uint8_t> GetPreamble() const { return {}; }
    std::vector<uint8_t> GetBytes(std::u16string_view text) const;
    // An odd last byte is dropped.
    std::u16string GetString(std::span<const uint8_t> bytes) const;
};

} // namespace zv
