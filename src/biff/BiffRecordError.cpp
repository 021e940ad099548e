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
        throw;
    } catch (const EZuraVezXlsAdapterException& e) {
        throw EBiffRecordError(e.Message(), e.ErrorCode(), recordId, offset);
    }
}

} // namespace zv
