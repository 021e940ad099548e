#pragma once
// Small text helpers of the formula code.
#include <cstdint>
#include <string>

namespace zv {

// Decimal digits, with "-" for negatives; never locale-dependent.
inline std::u16string IntToText(int64_t value)
{
    std::string s = std::to_string(value);
    return std::u16string(s.begin(), s.end());
}

} // namespace zv
