#pragma once
// Reads its source on a worker thread, a few blocks ahead of the reader, so
// that inflating a large part overlaps with parsing it. Memory stays bounded
// by the blocks, whatever the source holds. What the source raises reaches
// the reader as raised, after the data read before it. Made for reading
// forward: a seek to another place stops the worker and goes to the source.
#include "platform/Stream.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace zv {

class TReadAheadStream : public TStream {
public:
    static constexpr size_t BlockSize = size_t(128) << 10;
    static constexpr size_t BlockCount = 4;

    explicit TReadAheadStream(std::unique_ptr<TStream> source);
    // Stops the worker before the source goes.
    ~TReadAheadStream() override;
    TReadAheadStream(const TReadAheadStream&) = delete;
    TReadAheadStream& operator=(const TReadAheadStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() const override { return size_; }

private:
    void Work();
    // Fills one block from the source; the error, if any, is kept for the reader.
    size_t FillBlock(uint8_t* block, std::exception_ptr& error);
    void StopWorker();
    int64_t ReadDirect(void* buffer, int64_t count);

    std::unique_ptr<TStream> source_;
    int64_t size_;
    int64_t pos_ = 0;
    bool direct_ = false;

    std::mutex lock_;
    std::condition_variable changed_;
    // A ring of blocks: count_ filled ones from head_, the first read up to headUsed_.
    std::unique_ptr<uint8_t[]> blocks_;
    size_t lengths_[BlockCount] = {};
    size_t head_ = 0;
    size_t count_ = 0;
    size_t headUsed_ = 0;
    bool sourceEnd_ = false;
    bool stop_ = false;
    std::exception_ptr error_;
    std::thread worker_;
};

} // namespace zv
