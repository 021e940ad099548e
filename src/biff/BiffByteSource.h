#pragma once
// Where a record reader takes the bytes of a workbook stream from: a stream
// of a compound file, or bytes already in memory (tests, tools). Read forward
// only; a stream held as a chain of sectors is then read sequentially.
#include <cstdint>

#include "core/ByteArray.h"

namespace zv {

class TOle2File;

class IBiffByteSource {
public:
    virtual ~IBiffByteSource() = default;
    virtual int64_t Size() const = 0;
    virtual int64_t Position() const = 0;
    // Exactly count bytes at the position; fewer left: XlsErr 13 with the
    // missing count, nothing read.
    virtual void Read(uint8_t* dest, size_t count) = 0;
    // Moves forward to target; a target before the position: XlsErr 4;
    // beyond the end: XlsErr 13.
    virtual void SeekForward(int64_t target) = 0;
};

// Bytes in memory; not owned, they must outlive the source.
class TMemoryByteSource final : public IBiffByteSource {
public:
    explicit TMemoryByteSource(TByteSpan data) : data_(data) {}
    int64_t Size() const override { return static_cast<int64_t>(data_.size()); }
    int64_t Position() const override { return static_cast<int64_t>(pos_); }
    void Read(uint8_t* dest, size_t count) override;
    void SeekForward(int64_t target) override;

private:
    TByteSpan data_;
    size_t pos_ = 0;
};

// The selected stream of a compound file, from its current position.
class TOle2ByteSource final : public IBiffByteSource {
public:
    explicit TOle2ByteSource(TOle2File& file) : file_(file) {}
    int64_t Size() const override;
    int64_t Position() const override;
    void Read(uint8_t* dest, size_t count) override;
    void SeekForward(int64_t target) override;

private:
    TOle2File& file_;
};

} // namespace zv
