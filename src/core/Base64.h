#pragma once
// Base64 (RFC 4648 alphabet, "=" padding) of raw bytes.
#include "core/ByteArray.h"

#include <string>
#include <string_view>

namespace zv {

// Lines of 76 characters: CR LF follows every 19th full group of 3 bytes.
std::u16string BytesToBase64(TByteSpan bytes);

// Decodes Base64 text; blanks, tabs and line ends are skipped and missing
// padding is accepted. False (out untouched) for any other character or a
// length no encoder produces.
bool Base64ToBytes(std::u16string_view text, TBytes& out);

} // namespace zv
