// A memory stream that counts what is read from it: tests bound the work a
// reader does on a hostile file by the bytes it fetches, not by the clock.
#pragma once

#include "platform/Stream.h"

namespace zvtest {

class TCountingStream : public zv::TMemoryStream {
public:
    explicit TCountingStream(std::vector<uint8_t> data) : zv::TMemoryStream(std::move(data)) {}

    int64_t Read(void* buffer, int64_t count) override
    {
        const int64_t n = zv::TMemoryStream::Read(buffer, count);
        bytesRead_ += n > 0 ? n : 0;
        return n;
    }
    int64_t BytesRead() const { return bytesRead_; }

private:
    int64_t bytesRead_ = 0;
};

} // namespace zvtest
