/*
 * Moves exact byte counts between streams and caller memory, and converts between byte arrays and
 * memory streams. The array functions first test their range with CheckSpan, then hand a raw
 * pointer to StreamReadFully or StreamWriteFully, which loop until the count is used up.
 * CopyStream and the single-value writers go through the same write loop, so a partial write is
 * continued there too. Streams are used from their current position and are not rewound.
 */
#include "core/StreamOps.h"

#include "core/ZuraVezException.h"
#include "platform/Exception.h"
#include "platform/Stream.h"

namespace zv {

namespace {


// Compares by subtraction because offset + count could wrap around. With size 10 and offset 8, a
// count of 3 exceeds the 2 bytes left and throws, while offset 10 with count 0 passes. The offset
// test must come first, or size - offset would itself wrap.
void CheckSpan(size_t size, size_t offset, size_t count)
{
    if (offset > size || count > size - offset)
        throw ERangeError(u"Range check error");
}

} // namespace

void StreamReadFully(TStream& stream, void* buffer, int64_t count)
{
    auto* p = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        int64_t n = stream.Read(p, count);
        // Zero counts as failure as well as a negative answer; otherwise a stream at its end would
        // keep this loop running forever.
        if (n <= 0)
            RaiseStreamReadError();
        p += n;
        count -= n;
    }
}

void StreamWriteFully(TStream& stream, const void* buffer, int64_t count)
{
    auto* p = static_cast<const uint8_t*>(buffer);
    while (count > 0) {
        int64_t n = stream.Write(p, count);
        if (n <= 0)
            RaiseStreamWriteError();
        p += n;
        count -= n;
    }
}

void ReadStreamBytes(TStream& stream, TMutableByteSpan bytes, size_t offset, size_t count)
{
    // Leaves before the range test, so a zero count is accepted with any offset.
    if (count == 0)
        return;
    CheckSpan(bytes.size(), offset, count);
    StreamReadFully(stream, bytes.data() + offset, static_cast<int64_t>(count));
}

int64_t ReadStreamChunk(TStream& stream, TMutableByteSpan bytes, size_t offset, size_t count, bool exact)
{
    if (count == 0)
        return 0;
    CheckSpan(bytes.size(), offset, count);
    if (exact) {
        StreamReadFully(stream, bytes.data() + offset, static_cast<int64_t>(count));
        return static_cast<int64_t>(count);
    }
    int64_t n = stream.Read(bytes.data() + offset, static_cast<int64_t>(count));
    if (n <= 0) {
        const TFormatArg args[] = {static_cast<int64_t>(count)};
        throw EReadError(GetZuraVezMessage(ZvErr::EndOfStream, args));
    }
    return n;
}

TBytes ReadStreamFully(TStream& stream, size_t count)
{
    // Measured before the allocation, so a huge count taken from damaged data costs no memory. A
    // position past the end gives a negative value, which is tested before the cast would turn it
    // into a large unsigned number.
    const int64_t left = stream.Size() - stream.Position();
    if (left < 0 || count > static_cast<uint64_t>(left))
        RaiseStreamReadError();
    TBytes out(count);
    StreamReadFully(stream, out.data(), static_cast<int64_t>(count));
    return out;
}

void WriteStreamBytes(TStream& stream, TByteSpan bytes, size_t offset, size_t count)
{
    if (count == 0)
        return;
    CheckSpan(bytes.size(), offset, count);
    StreamWriteFully(stream, bytes.data() + offset, static_cast<int64_t>(count));
}

void CopyStream(TStream& source, TStream& dest)
{
    uint8_t chunk[4095];
    for (;;) {
        int64_t n = source.Read(chunk, sizeof chunk);
        if (n <= 0)
            return;
        // Passes on n bytes, not the chunk size, since a read may come back short.
        StreamWriteFully(dest, chunk, n);
    }
}

void StreamWriteByte(TStream& stream, uint8_t value)
{
    StreamWriteFully(stream, &value, 1);
}

void StreamWriteInt32(TStream& stream, int32_t value)
{
    TBytes b = Int32ToBytes(value);
    StreamWriteFully(stream, b.data(), 4);
}

std::unique_ptr<TMemoryStream> BytesToMemoryStream(TByteSpan bytes)
{
    return std::make_unique<TMemoryStream>(TBytes(bytes.begin(), bytes.end()));
}

std::unique_ptr<TMemoryStream> BytesRangeToMemoryStream(TByteSpan bytes, size_t offset, size_t count)
{
    // Unlike the stream functions above, a zero count is still tested here, so an offset beyond
    // the array throws.
    CheckSpan(bytes.size(), offset, count);
    return BytesToMemoryStream(bytes.subspan(offset, count));
}

TBytes MemoryStreamToBytes(const TMemoryStream& stream)
{
    return stream.Data();
}

} // namespace zv
