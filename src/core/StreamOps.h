#pragma once
// Exact-count reads and writes on streams, stream copies and conversions
// between byte arrays and memory streams.
#include "core/ByteArray.h"

#include <memory>

namespace zv {

class TStream;
class TMemoryStream;

// Reads until count bytes have arrived, accepting partial reads; a read that
// answers nothing first raises EReadError "Stream read error".
void StreamReadFully(TStream& stream, void* buffer, int64_t count);
// Writes count bytes or raises EWriteError "Stream write Error".
void StreamWriteFully(TStream& stream, const void* buffer, int64_t count);

// StreamReadFully into bytes[offset, offset + count); the range is tested.
void ReadStreamBytes(TStream& stream, TMutableByteSpan bytes, size_t offset, size_t count);
// One read of up to count bytes into bytes at offset; answers how many came.
// With exact, a short read raises EReadError "Stream read error"; without it
// only a read that answers nothing raises EReadError with the text of core
// error 100 (the count asked for). A count of 0 does nothing.
int64_t ReadStreamChunk(TStream& stream, TMutableByteSpan bytes, size_t offset, size_t count, bool exact);
// A new array of exactly count bytes from the stream. A count larger than what
// the stream has left raises EReadError before anything is allocated.
TBytes ReadStreamFully(TStream& stream, size_t count);
void WriteStreamBytes(TStream& stream, TByteSpan bytes, size_t offset, size_t count);

// Copies in chunks of 4095 bytes until a read answers nothing.
void CopyStream(TStream& source, TStream& dest);
void StreamWriteByte(TStream& stream, uint8_t value);
void StreamWriteInt32(TStream& stream, int32_t value);

// New memory streams holding a copy, positioned at 0.
std::unique_ptr<TMemoryStream> BytesToMemoryStream(TByteSpan bytes);
std::unique_ptr<TMemoryStream> BytesRangeToMemoryStream(TByteSpan bytes, size_t offset, size_t count);
TBytes MemoryStreamToBytes(const TMemoryStream& stream);

} // namespace zv
