/*
 * Extracts one counted string from a record body, either as code page bytes or through the BIFF8
 * string reader.
 */
#include "formats/RecordBodyText.h"

#include <span>

#include "core/ByteReader.h"
#include "core/CodePages.h"
#include "model/ExcelString.h"

namespace zv {

std::u16string ReadRecordBodyText(TByteSpan body, size_t offset, int lengthSize, const TCodePageDecoder* encoding)
{
    TByteReader reader(body);
    reader.Seek(offset);
    if (encoding) {
        const size_t count = lengthSize == 1 ? reader.ReadU8() : reader.ReadU16();
        return encoding->Decode(reader.ReadBytes(count));
    }
    // The body's remainder is the only piece, so no later record can continue the text.
    const std::span<const uint8_t> pieces[] = {reader.Rest()};
    TContinuedReader text(pieces);
    return TExcelString::CreateFromRecord(lengthSize, text, false).Text;
}

} // namespace zv
