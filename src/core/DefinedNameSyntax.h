#pragma once
// Which texts may be defined names, and the built-in names ("_xlnm." names
// in Open XML) with the one-character codes the model stores them under.
#include <cstdint>
#include <string>
#include <string_view>

namespace zv {

// Built-in name codes 0..13 in their written form.
constexpr int32_t BuiltInNameCount = 14;
std::u16string_view BuiltInNameText(int32_t code);

// Length 1..254; a single character of code 0..13 is a built-in name
// (isBuiltIn set); no invalid character; first character from "A" on; no
// cell reference (A1 or R1C1), no R, C, TRUE or FALSE.
bool IsValidRangeName(std::u16string_view text, bool& isBuiltIn);
// A written built-in name (exact text) becomes its one-character code.
std::u16string BuiltInNameToInternal(std::u16string_view text, bool& isBuiltIn);
// A one-character name with a code 0..13 becomes its written name.
std::u16string InternalNameToBuiltIn(std::u16string_view text);

} // namespace zv
