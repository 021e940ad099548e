#pragma once
// Percent escapes in link targets.
#include <cstdint>
#include <string>
#include <string_view>

namespace zv {

// Every run of "%XX" escapes is taken as bytes and decoded as UTF-8, a byte
// that is no part of valid UTF-8 standing for itself (Latin-1), so "%C3%A9"
// gives one "é" and "%E9" gives "é" too. A "%" not followed by two
// hexadecimal digits raises EConvertError.
std::u16string PercentDecode(std::u16string_view text);
// The same, but a "%" not followed by two hexadecimal digits is kept as
// written: link targets read from a file ("50%.html") must not make a whole
// workbook unreadable.
std::u16string PercentDecodeValidEscapes(std::u16string_view text);
// 0..15 for 0-9, a-f and A-F; -1 for any other character.
int32_t HexDigitValue(char16_t c);

} // namespace zv
