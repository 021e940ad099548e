#pragma once
// GUIDs: the 16-byte record and its text forms.
#include "core/ByteArray.h"

#include <array>
#include <string>
#include <string_view>

namespace zv {

class TByteReader;

struct TGuid {
    uint32_t D1 = 0;
    uint16_t D2 = 0;
    uint16_t D3 = 0;
    std::array<uint8_t, 8> D4{};

    friend bool operator==(const TGuid&, const TGuid&) = default;
};

// 16 bytes as stored in files: D1, D2, D3 little-endian, then D4.
TGuid ReadGuid(TByteReader& reader);

// 36 characters, lower case: 00000000-0000-0000-c000-000000000046.
std::u16string GuidToText(const TGuid& guid);
// The same between "{" and "}".
std::u16string GuidToBracedText(const TGuid& guid);
bool GuidEquals(const TGuid& a, const TGuid& b);
// The braced text form (hex digits in either case); false for any other text.
bool TryTextToGuid(std::u16string_view text, TGuid& guid);

} // namespace zv
