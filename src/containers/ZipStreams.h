#pragma once
// Read-only streams over one entry of a zip archive. Each keeps its own place
// in the shared archive stream, so several entries can be open at once.
#include "platform/Stream.h"

#include <cstdint>
#include <memory>
#include <mutex>

struct z_stream_s;

namespace zv {

// The archive under the entry streams of one reader, shared by them. Each
// read is positioned and done under a lock, and so is the spending of the
// budget, so one entry may be inflated on another thread while the reader
// opens and reads others.
//
// The budget is what the entry streams may hand out in total. It is tied to
// the archive's size, so neither a small archive that inflates into
// gigabytes nor one part read over and over through many relationships can
// make the reader work without bound.
class TZipArchive {
public:
    TZipArchive(TStream& stream, int64_t budget) : stream_(stream), left_(budget) {}
    TZipArchive(const TZipArchive&) = delete;
    TZipArchive& operator=(const TZipArchive&) = delete;

    // Reads count bytes at offset; answers how many arrived.
    int64_t ReadAt(int64_t offset, void* buffer, int64_t count);
    int64_t Size();
    // Raises "Error with the compression engine" once the budget is spent.
    void Spend(int64_t bytes);
    int64_t Left();

private:
    std::mutex lock_;
    TStream& stream_;
    int64_t left_;
};

// A stored entry: the bytes are read straight from the archive.
class TStoredStream : public TStream {
public:
    TStoredStream(std::shared_ptr<TZipArchive> archive, int64_t dataStart, int64_t size);

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() const override { return size_; }

private:
    std::shared_ptr<TZipArchive> archive_;
    int64_t dataStart_;
    int64_t size_;
    int64_t pos_ = 0;
};

// A deflated entry, inflated as it is read. The inflated data must end
// exactly at the size the directory declares: neither more nor less.
class TXDecompressStream : public TStream {
public:
    TXDecompressStream(std::shared_ptr<TZipArchive> archive, int64_t dataStart, int64_t compressedSize,
                       int64_t size);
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

    std::shared_ptr<TZipArchive> archive_;
    int64_t dataStart_;
    int64_t compressedSize_;
    int64_t size_;
    int64_t pos_ = 0;
    int64_t fed_ = 0;  // compressed bytes handed to zlib so far
    bool ended_ = false;
    std::unique_ptr<z_stream_s> z_;
    std::unique_ptr<uint8_t[]> input_;
};

} // namespace zv
