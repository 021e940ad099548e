#pragma once
// Input quoted in a message: a text of more than QuotedTextMaxLength
// characters keeps its start and its end around "...", so a damaged file's
// 70,000-character reference does not make a 70 KB message and a long path
// still shows its file name.
#include <cstddef>
#include <string>
#include <string_view>

namespace zv {

constexpr size_t QuotedTextMaxLength = 100;

std::u16string ClipQuotedText(std::u16string_view text);

} // namespace zv
