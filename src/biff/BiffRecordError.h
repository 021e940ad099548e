#pragma once
// A coded error met while reading one record of a binary workbook stream. It
// is the engine's ordinary file-reading exception (same code, same message)
// and also says which record failed and where it starts in the stream, so a
// damaged file can be diagnosed without a debugger.
#include <cstdint>
#include <string>
#include <utility>

#include "core/ZuraVezException.h"

namespace zv {

class EBiffRecordError : public EZuraVezXlsAdapterException {
public:
    EBiffRecordError(std::u16string message, XlsErr code, int32_t recordId, int64_t offset)
        : EZuraVezXlsAdapterException(std::move(message), code), recordId_(recordId), offset_(offset)
    {
    }
    // Id of the record being read.
    int32_t RecordId() const noexcept { return recordId_; }
    // Stream offset of the record's header.
    int64_t Offset() const noexcept { return offset_; }

private:
    int32_t recordId_;
    int64_t offset_;
};

// A record id as the reports write it: "0x0006".
std::u16string HexId(int32_t id);

// Raises EBiffRecordError with the table text of the code.
[[noreturn]] void RaiseBiffRecordError(XlsErr code, int32_t recordId, int64_t offset);
[[noreturn]] void RaiseBiffRecordError(XlsErr code, TFormatArgs args, int32_t recordId, int64_t offset);

// Raises the exception being handled again, adding the record's id and
// offset to a file-reading error that does not carry them yet. Other
// exceptions pass unchanged. Call only from inside a catch block.
[[noreturn]] void RethrowWithRecord(int32_t recordId, int64_t offset);

// Runs read(recordId) for the record whose header starts at offset; a
// file-reading error raised inside names that record (RethrowWithRecord).
template <class F>
decltype(auto) InRecordContext(int32_t recordId, int64_t offset, F&& read)
{
    try {
        return std::forward<F>(read)(recordId);
    } catch (...) {
        RethrowWithRecord(recordId, offset);
    }
}

} // namespace zv
