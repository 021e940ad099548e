#pragma once
// Windows code page 1252: the ANSI code page of the files the application
// writes and reads, and of the passwords of obfuscated binary workbooks. Its
// own small table, independent of the process locale.
#include <string>
#include <string_view>

namespace zv {

// Characters the code page lacks (and unpaired surrogates) become '?', the
// code page's default character; a surrogate pair counts as one character.
std::string Utf16ToCp1252(std::u16string_view text);
// Every byte has a character; the five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the same
// number, as Windows does, so they survive a round trip.
std::u16string Cp1252ToUtf16(std::string_view bytes);

} // namespace zv
