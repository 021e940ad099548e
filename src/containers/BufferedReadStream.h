#pragma once
// A wrapper that answers size and position queries without reaching its
// source: the size is taken once at creation (a write past it grows it) and
// the position kept in step with every read, write and seek. It buffers no
// data.
#include "platform/Stream.h"

namespace zv {

class TBufferedReadStream : public TStream {
public:
    explicit TBufferedReadStream(TStream& source);

    int64_t Read(void* buffer, int64_t count) override;
    // Writes through to the source, moving the position as the source does.
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() const override { return size_; }

private:
    TStream& source_;
    int64_t size_;
    int64_t pos_;
};

} // namespace zv
