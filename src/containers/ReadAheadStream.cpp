/*
 * Reads a source stream ahead on a worker thread, into a ring of blocks that Read copies out in
 * order. lock_ guards the ring's state, and changed_ wakes whichever side waits for a filled or a
 * free block. The first Read starts the worker, and a Seek that moves stops it before touching the
 * source, so two threads do not use the source at once. Read and Seek change pos_ and worker_
 * outside the lock, so they belong to one calling thread.
 */
#include "containers/ReadAheadStream.h"

#include "core/ZuraVezException.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace zv {

TReadAheadStream::TReadAheadStream(std::unique_ptr<TStream> source)
    : source_(std::move(source)), size_(source_->Size()), blocks_(new uint8_t[BlockSize * BlockCount])
{
}

TReadAheadStream::~TReadAheadStream()
{
    StopWorker();
}

size_t TReadAheadStream::FillBlock(uint8_t* block, std::exception_ptr& error)
{
    size_t got = 0;
    try {
        // The source may return less than asked, so the block is filled in a loop; a short block
        // without an error then means the end.
        while (got < BlockSize) {
            const int64_t n = source_->Read(block + got, static_cast<int64_t>(BlockSize - got));
            if (n <= 0)
                break;
            got += std::min(static_cast<size_t>(n), BlockSize - got);
        }
    } catch (...) {
        error = std::current_exception();
    }
    return got;
}

void TReadAheadStream::Work()
{
    for (;;) {
        size_t slot;
        {
            std::unique_lock<std::mutex> hold(lock_);
            changed_.wait(hold, [this] { return stop_ || count_ < BlockCount; });
            if (stop_)
                return;
            // The first free slot, wrapping round: with 4 blocks, head 3 and count 2 it is slot 1.
            // It stays right while unlocked, as Read raises head_ and lowers count_ together.
            slot = (head_ + count_) % BlockCount;
        }
        // The reader never touches a slot past the filled ones.
        std::exception_ptr error;
        const size_t got = FillBlock(blocks_.get() + slot * BlockSize, error);
        const std::lock_guard<std::mutex> hold(lock_);
        if (got > 0) {
            lengths_[slot] = got;
            ++count_;
        }
        error_ = error;
        // A source that ends exactly on a block boundary gives one more fill of 0 bytes, which
        // sets the end without adding a block.
        sourceEnd_ = got < BlockSize && !error;
        changed_.notify_all();
        if (error || sourceEnd_)
            return;
    }
}

int64_t TReadAheadStream::Read(void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    if (direct_)
        return ReadDirect(buffer, count);
    // A finished worker stays joinable until StopWorker joins it, so it is not started twice.
    if (!worker_.joinable() && !sourceEnd_ && !error_) {
        try {
            worker_ = std::thread([this] { Work(); });
        } catch (const std::system_error&) {
            // No thread to be had: the source is read in place.
            direct_ = true;
            return ReadDirect(buffer, count);
        }
    }
    uint8_t* out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    std::unique_lock<std::mutex> hold(lock_);
    while (done < count) {
        changed_.wait(hold, [this] { return count_ > 0 || sourceEnd_ || error_; });
        if (count_ == 0) {
            // The data before an error is handed out first.
            if (error_ && done == 0)
                std::rethrow_exception(error_);
            break;
        }
        const uint8_t* block = blocks_.get() + head_ * BlockSize;
        const size_t n = std::min(static_cast<size_t>(count - done), lengths_[head_] - headUsed_);
        // The worker only writes free slots: the head block is copied unlocked.
        hold.unlock();
        std::memcpy(out + done, block + headUsed_, n);
        hold.lock();
        done += static_cast<int64_t>(n);
        headUsed_ += n;
        if (headUsed_ == lengths_[head_]) {
            head_ = (head_ + 1) % BlockCount;
            --count_;
            headUsed_ = 0;
            changed_.notify_all();
        }
    }
    pos_ += done;
    return done;
}

int64_t TReadAheadStream::ReadDirect(void* buffer, int64_t count)
{
    const int64_t n = source_->Read(buffer, count);
    if (n > 0)
        pos_ += n;
    return n;
}

int64_t TReadAheadStream::Write(const void*, int64_t)
{
    RaiseStreamWriteError();
}

int64_t TReadAheadStream::Seek(int64_t offset, TSeekOrigin origin)
{
    // A seek that does not move keeps the worker and the blocks already read.
    if ((origin == TSeekOrigin::Current && offset == 0) || (origin == TSeekOrigin::Begin && offset == pos_))
        return pos_;
    StopWorker();
    // The source has read ahead: it is put back where the reader is first.
    if (origin == TSeekOrigin::Current)
        source_->Seek(pos_, TSeekOrigin::Begin);
    pos_ = source_->Seek(offset, origin);
    return pos_;
}

void TReadAheadStream::StopWorker()
{
    {
        const std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
        changed_.notify_all();
    }
    if (worker_.joinable())
        worker_.join();
    // Reset without the lock, since the worker has been joined. Clearing stop_ lets the next Read
    // start a new one.
    head_ = count_ = headUsed_ = 0;
    sourceEnd_ = false;
    stop_ = false;
    error_ = nullptr;
}

} // namespace zv
