/*
 * Holds one sector at a time between a stream and its users. Load brings a sector in, CopyOut and
 * CopyIn work on the held bytes, and Flush writes changes back. Changes stay in memory until Flush
 * or the next Load, so a caller that stops after CopyIn must call Flush.
 */
#include "containers/SectorBuffer.h"

#include "containers/Ole2Header.h"
#include "core/ByteReader.h"
#include "core/StreamOps.h"
#include "platform/Stream.h"

#include <cstring>

namespace zv {

TSectorBuffer::TSectorBuffer(const TOle2Header& header, TStream& stream)
    : header_(header), stream_(stream), data_(static_cast<size_t>(header.SectorSize()))
{
}

void TSectorBuffer::Load(uint32_t n)
{
    if (dirty_)
        Flush();
    if (sector_ == static_cast<int64_t>(n))
        return;
    const int64_t offset = header_.SectorOffset(n);
    // Nothing is held while the read runs, so a failed read cannot leave the old sector number
    // over new bytes.
    sector_ = -1;
    valid_ = 0;
    const int64_t got = ReadAvailable(stream_, offset, data_.data(), static_cast<int64_t>(data_.size()));
    if (got <= 0)
        RaiseByteReadError(TByteReader::StreamError, static_cast<uint64_t>(offset), data_.size(), 0);
    valid_ = static_cast<size_t>(got);
    sector_ = n;
}

void TSectorBuffer::CopyOut(uint8_t* dest, size_t offset, size_t count) const
{
    // offset is tested before the subtraction, which therefore cannot wrap.
    if (sector_ < 0 || offset > valid_ || count > valid_ - offset) {
        const uint64_t at = sector_ < 0 ? 0 : static_cast<uint64_t>(header_.SectorOffset(sector_)) + offset;
        RaiseByteReadError(TByteReader::StreamError, at, count, offset < valid_ ? valid_ - offset : 0);
    }
    if (dest && count > 0)
        std::memcpy(dest, data_.data() + offset, count);
}

void TSectorBuffer::CopyIn(TByteSpan bytes, size_t offset)
{
    if (sector_ < 0 || offset > valid_ || bytes.size() > valid_ - offset) {
        const uint64_t at = sector_ < 0 ? 0 : static_cast<uint64_t>(header_.SectorOffset(sector_)) + offset;
        RaiseByteReadError(TByteReader::StreamError, at, bytes.size(), offset < valid_ ? valid_ - offset : 0);
    }
    if (bytes.empty())
        return;
    std::memcpy(data_.data() + offset, bytes.data(), bytes.size());
    dirty_ = true;
}

void TSectorBuffer::Flush()
{
    if (!dirty_ || sector_ < 0)
        return;
    stream_.Seek(header_.SectorOffset(sector_), TSeekOrigin::Begin);
    dirty_ = false;
    // Writing just valid_ bytes keeps a short last sector from lengthening the stream.
    StreamWriteFully(stream_, data_.data(), static_cast<int64_t>(valid_));
}

} // namespace zv
