#pragma once
// An MD5 digest written to like a stream: what is written feeds the digest,
// reading gives nothing. The drawing records' picture checksums use it.
#include <array>
#include <cstdint>
#include <memory>

#include "containers/crypto/EncryptionFactory.h"
#include "platform/Stream.h"

namespace zv {

class TMd5Stream : public TStream {
public:
    TMd5Stream();

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    // Only the position (the bytes written since the last reset) is known.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() const override { return written_; }

    // The digest of what was written since the last reset; then resets.
    std::array<uint8_t, 16> Finish();
    void Reset();

private:
    std::unique_ptr<THashAlgorithm> md5_;
    int64_t written_ = 0;
};

} // namespace zv
