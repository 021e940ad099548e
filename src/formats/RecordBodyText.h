#pragma once
// Names and texts inside the bodies of format records (FONT, FORMAT, STYLE).
#include <cstddef>
#include <string>

#include "core/ByteArray.h"

namespace zv {

class TCodePageDecoder;

// The string at offset. Without an encoding: a BIFF8 string with a 1- or
// 2-byte character count (lengthSize) and an option byte; with one: an
// lengthSize-byte count of bytes in that code page. A string running past
// the body raises XlsErr 14 "Error reading record".
std::u16string ReadRecordBodyText(TByteSpan body, size_t offset, int lengthSize, const TCodePageDecoder* encoding);

} // namespace zv
