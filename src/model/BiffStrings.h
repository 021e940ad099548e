#pragma once
// Short strings inside record bodies: sheet names, number formats, style
// names, header texts, user names. BIFF8 stores them as a character count
// (1 or 2 bytes, or given by the record), an option byte (bit 0 16-bit
// characters, bit 2 an extension block, bit 3 rich-text runs), the run count
// and extension size when announced, the characters, then the runs and the
// extension, which these readers skip. BIFF2-7 records hold 8-bit text in
// the workbook's code page instead.
//
// Strings whose characters go on into CONTINUE records are read with
// TContinuedReader (model/ExcelString.h).
//
// Every read is checked against the bytes: a string that runs past them
// raises XlsErr 14 "Error reading record".
#include <cstdint>
#include <string>
#include <string_view>

#include "core/ByteArray.h"

namespace zv {

class TCodePageDecoder;

// Bytes the string at index occupies: count field, option byte, run count and
// extension size when present, characters, 4 per run, extension bytes. With
// useGiven the count is givenCount and no count field is stored.
int64_t GetUnicodeStringSize(bool wideCount, TByteSpan bytes, size_t index, int32_t givenCount = 0,
                             bool useGiven = false);

// Reads the string at index: its text and the bytes it occupies. A count
// field that ends the bytes gives the empty text.
void ReadUnicodeString(bool wideCount, TByteSpan bytes, size_t index, int64_t& bytesUsed, std::u16string& text,
                       int32_t givenCount = 0, bool useGiven = false);

// With an encoding: a 2-byte (wideCount) or 1-byte byte count, then that many
// bytes of the code page. Without one: ReadUnicodeString.
void ReadEncodedString(bool wideCount, TByteSpan bytes, size_t index, std::u16string& text,
                       const TCodePageDecoder* encoding);
// With an encoding: byteCount bytes of the code page at index. Without one:
// ReadUnicodeString with byteCount as the character count.
void ReadEncodedBytes(bool wideCount, TByteSpan bytes, size_t index, std::u16string& text,
                      const TCodePageDecoder* encoding, int32_t byteCount);

// The first prefixLength bytes of a BIFF2-7 body followed by the string read
// at stringPos (ReadEncodedString), rewritten as a BIFF8 string with a 2-byte
// count. An empty body is answered unchanged.
TBytes ConvertStringToBiff8(bool wideCount, TByteSpan bytes, size_t prefixLength, const TCodePageDecoder* encoding,
                            size_t stringPos);
inline TBytes ConvertStringToBiff8At(bool wideCount, TByteSpan bytes, size_t prefixLength,
                                     const TCodePageDecoder* encoding)
{
    return ConvertStringToBiff8(wideCount, bytes, prefixLength, encoding, prefixLength);
}

// count bytes from start, each widened to one character; the count is cut
// to the bytes there are.
std::u16string WidenBytesToString(TByteSpan bytes, size_t start, size_t count);

// A character above 255 is present.
bool IsWideString(std::u16string_view text);
// Writes each character as one byte from index on; stops and answers false
// at the first character above 255. The bytes must have room.
bool TryCompressString(std::u16string_view text, TMutableByteSpan bytes, size_t index);
// The same, writing "?" for a character above 255; false when any was.
bool CompressStringLossy(std::u16string_view text, TMutableByteSpan bytes, size_t index);

} // namespace zv
