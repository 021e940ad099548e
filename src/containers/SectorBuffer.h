#pragma once
// One sector of a compound file held in memory, through which stream bytes
// are read and overwritten.
#include "core/ByteArray.h"

namespace zv {

class TOle2Header;
class TStream;

class TSectorBuffer {
public:
    TSectorBuffer(const TOle2Header& header, TStream& stream);

    // Makes sector n the one held (a dirty buffer is flushed first). A sector
    // that begins past the end of the stream raises XlsErr 13; one cut short
    // by the end is held with only the bytes that are there.
    void Load(uint32_t n);
    int64_t Sector() const { return sector_; }
    // Bytes of the held sector that the stream really had.
    size_t ValidBytes() const { return valid_; }

    // count bytes from offset of the held sector; bytes past what the stream
    // had raise XlsErr 13 with their absolute offset.
    void CopyOut(uint8_t* dest, size_t offset, size_t count) const;
    // Overwrites the held sector at offset (inside its valid bytes, XlsErr 13
    // otherwise) and marks it dirty.
    void CopyIn(TByteSpan bytes, size_t offset);
    // Writes a dirty sector back to the stream.
    void Flush();

private:
    const TOle2Header& header_;
    TStream& stream_;
    TBytes data_;
    int64_t sector_ = -1;
    size_t valid_ = 0;
    bool dirty_ = false;
};

} // namespace zv
