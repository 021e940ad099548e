#pragma once
// The 252 named character entities of HTML 4.01 (names case-sensitive).
#include <array>
#include <cstdint>
#include <string_view>

namespace zv {

struct THtmlEntity {
    std::string_view Name;
    int32_t Code;
};

// Sorted by name (byte order).
extern const std::array<THtmlEntity, 252> HtmlEntityTable;

} // namespace zv
