#pragma once
// UTF-8 <-> UTF-16 at the edges of the engine (file names, console, test output).
#include <string>
#include <string_view>

namespace zv {

// Invalid UTF-8 bytes and unpaired surrogates become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

} // namespace zv
