// A stream that reads a byte vector in place, as a package hands out an entry's bytes:
// the readers are timed without the copy a memory stream would make.
#pragma once

#include "platform/Stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zvbench {

class TByteView : public zv::TStream {
public:
    explicit TByteView(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    int64_t Read(void* buffer, int64_t count) override
    {
        const int64_t n = std::min(count, static_cast<int64_t>(bytes_.size()) - pos_);
        if (n <= 0)
            return 0;
        std::memcpy(buffer, bytes_.data() + pos_, static_cast<size_t>(n));
        pos_ += n;
        return n;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, zv::TSeekOrigin origin) override
    {
        pos_ = (origin == zv::TSeekOrigin::Begin ? 0 : origin == zv::TSeekOrigin::Current ? pos_ : Size()) + offset;
        return pos_;
    }
    int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }

private:
    const std::vector<uint8_t>& bytes_;
    int64_t pos_ = 0;
};

}  // namespace zvbench
