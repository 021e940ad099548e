#pragma once
// Read-only streams over one entry of a zip archive. Each keeps its own place
// in the shared archive stream, so several entries can be open at once.
#include "platform/Stream.h"

#include <cstdint>
#include <memory>

struct z_stream_s;

namespace zv {

// What the entry streams of one archive may hand out in total. The budget is
// tied to the archive's size, so neither a small archive that inflates into
// gigabytes nor one part read over and over through many relationships can
// make the reader work without bound.
class TZipBudget {
public:
    explicit TZipBudget(int64_t bytes) : left_(bytes) {}
    // Raises "Error with the compression engine" once the budget is spent.
    void Spend(int64_t bytes);
    int64_t Left() const { return left_; }

private:
    int64_t left_;
};

// A stored entry: the bytes are read straight from the archive.
class TStoredStream : public TStream {
public:
    TStoredStream(TStream& archive, int64_t dataStart, int64_t size, std::shared_ptr<TZipBudget> budget);

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() const override { return size_; }

private:
    TStream& archive_;
    int64_t dataStart_;
    int64_t size_;
    int64_t pos_ = 0;
    std::shared_ptr<TZipBudget> budget_;
};

// A deflated entry, inflated as it is read. The inflated data must end
// exactly at the size the directory declares: neither more nor less.
class TXDecompressStream : public TStream {
public:
    TXDecompressStream(TStream& archive, int64_t dataStart, int64_t compressedSize, int64_t size,
                       std::shared_ptr<TZipBudget> budget);
    ~TXDecompressStream() override;
    TXDecompressStream(const TXDecompressStream&) = delete;
    TXDecompressStream& operator=(const TXDecompressStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    // Backwards means inflating again from the start.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() const override { return size_; }

    static constexpr size_t InputChunk = 64 * 1024;

private:
    void Restart();
    void FeedInput();
    size_t Inflate(uint8_t* out, size_t count);
    void CheckEnd();

    TStream& archive_;
    int64_t dataStart_;
    int64_t compressedSize_;
    int64_t size_;
    int64_t pos_ = 0;
    int64_t fed_ = 0;  // compressed bytes handed to zlib so far
    bool ended_ = false;
    std::unique_ptr<z_stream_s> z_;
    std::unique_ptr<uint8_t[]> input_;
    std::shared_ptr<TZipBudget> budget_;
};

} // namespace zv
