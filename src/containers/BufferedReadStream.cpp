#include "containers/BufferedReadStream.h"

#include <algorithm>

namespace zv {

TBufferedReadStream::TBufferedReadStream(TStream& source)
    : source_(source), size_(source.Size()), pos_(source.Position())
{
}

int64_t TBufferedReadStream::Read(void* buffer, int64_t count)
{
    const int64_t n = source_.Read(buffer, count);
    if (n > 0)
        pos_ += n;
    return n;
}

int64_t TBufferedReadStream::Write(const void* buffer, int64_t count)
{
    // The source moved on by what it wrote; a position left behind would
    // send the next relative seek to the wrong place.
    const int64_t n = source_.Write(buffer, count);
    if (n > 0) {
        pos_ += n;
        size_ = std::max(size_, pos_);
    }
    return n;
}

int64_t TBufferedReadStream::Seek(int64_t offset, TSeekOrigin origin)
{
    if (offset == 0 && origin == TSeekOrigin::Current)
        return pos_;
    pos_ = source_.Seek(offset, origin);
    return pos_;
}

} // namespace zv
