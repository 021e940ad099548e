/*
 * Throws reading errors tagged with their record, from a code or from the exception in flight, and
 * formats record ids.
 */
#include "biff/BiffRecordError.h"

namespace zv {

void RaiseBiffRecordError(XlsErr code, int32_t recordId, int64_t offset)
{
    throw EBiffRecordError(GetXlsMessage(code), code, recordId, offset);
}

void RaiseBiffRecordError(XlsErr code, TFormatArgs args, int32_t recordId, int64_t offset)
{
    throw EBiffRecordError(GetXlsAdapterErrorText(code, args), code, recordId, offset);
}

void RethrowWithRecord(int32_t recordId, int64_t offset)
{
    try {
        throw;
    } catch (const EBiffRecordError&) {
        // Already tagged by an inner call; this handler must precede the base class one, or the
        // outer record would replace the inner.
        throw;
    } catch (const EZuraVezXlsAdapterException& e) {
        throw EBiffRecordError(e.Message(), e.ErrorCode(), recordId, offset);
    }
}

std::u16string HexId(int32_t id)
{
    static constexpr char16_t Digits[] = u"0123456789ABCDEF";
    std::u16string hex = u"0x";
    // Four digits, high nibble first: 6 gives 0x0006.
    for (int shift = 12; shift >= 0; shift -= 4)
        hex += Digits[(id >> shift) & 0xF];
    return hex;
}

} // namespace zv
