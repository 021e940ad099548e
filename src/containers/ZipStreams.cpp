/*
 * Serves stored and deflated zip entries as seekable streams over one shared archive object, which
 * reads under a lock and keeps a common output budget. A stored entry maps its position straight
 * to an archive offset, while a deflated one pulls compressed chunks through zlib into the
 * caller's buffer. Both charge the budget after the bytes arrive, so bytes read again are charged
 * again.
 */
#include "containers/ZipStreams.h"

#include "core/ZuraVezException.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace zv {

namespace {

[[noreturn]] void RaiseCompressionError() { RaiseZuraVezError(ZvErr::CompressionError); }   // "Error with the compression engine"
[[noreturn]] void RaiseReadPastEnd() { RaiseZuraVezError(ZvErr::ReadAfterEndOfStream); }       // "Trying to read after the end of the stream."
[[noreturn]] void RaiseReadOnly() { RaiseStreamWriteError(); }

// Accepts targets from 0 to size, both included. With size 100, offset -10 from the end gives 90,
// and offset 1 from the end raises.
int64_t SeekTarget(int64_t pos, int64_t size, int64_t offset, TSeekOrigin origin)
{
    const int64_t base = origin == TSeekOrigin::Begin ? 0 : origin == TSeekOrigin::Current ? pos : size;
    // Tested before the addition, because signed overflow is undefined and could slip past the
    // range test below.
    if ((offset > 0 && base > INT64_MAX - offset) || (offset < 0 && base < INT64_MIN - offset))
        RaiseReadPastEnd();
    const int64_t target = base + offset;
    if (target < 0 || target > size)
        RaiseReadPastEnd();
    return target;
}

} // namespace

int64_t TZipArchive::ReadAt(int64_t offset, void* buffer, int64_t count)
{
    // Held over the seek and the whole loop: the streams share one file position, and a seek from
    // another thread in between would deliver the wrong bytes.
    const std::lock_guard<std::mutex> hold(lock_);
    stream_.Seek(offset, TSeekOrigin::Begin);
    int64_t total = 0;
    while (total < count) {
        const int64_t n = stream_.Read(static_cast<uint8_t*>(buffer) + total, count - total);
        if (n <= 0)
            break;
        total += std::min(n, count - total);
    }
    return total;
}

int64_t TZipArchive::Size()
{
    const std::lock_guard<std::mutex> hold(lock_);
    return stream_.Size();
}

void TZipArchive::Spend(int64_t bytes)
{
    const std::lock_guard<std::mutex> hold(lock_);
    left_ -= bytes;
    // A balance of exactly zero still passes.
    if (left_ < 0)
        RaiseCompressionError();
}

int64_t TZipArchive::Left()
{
    const std::lock_guard<std::mutex> hold(lock_);
    return left_;
}

TStoredStream::TStoredStream(std::shared_ptr<TZipArchive> archive, int64_t dataStart, int64_t size)
    : archive_(std::move(archive)), dataStart_(dataStart), size_(size)
{
}

int64_t TStoredStream::Read(void* buffer, int64_t count)
{
    if (count <= 0 || pos_ >= size_)
        return 0;
    const int64_t n = archive_->ReadAt(dataStart_ + pos_, buffer, std::min(count, size_ - pos_));
    pos_ += n;
    archive_->Spend(n);
    return n;
}

int64_t TStoredStream::Write(const void*, int64_t)
{
    RaiseReadOnly();
}

int64_t TStoredStream::Seek(int64_t offset, TSeekOrigin origin)
{
    pos_ = SeekTarget(pos_, size_, offset, origin);
    return pos_;
}

TXDecompressStream::TXDecompressStream(std::shared_ptr<TZipArchive> archive, int64_t dataStart,
                                       int64_t compressedSize, int64_t size)
    : archive_(std::move(archive)),
      dataStart_(dataStart),
      compressedSize_(compressedSize),
      size_(size),
      z_(new z_stream_s{}),
      input_(new uint8_t[InputChunk])
{
    // Raw deflate: no zlib header or trailer.
    if (inflateInit2(z_.get(), -15) != Z_OK)
        RaiseCompressionError();
    // Some writers store an empty entry as deflated with no data at all.
    ended_ = size_ == 0 && compressedSize_ == 0;
}

TXDecompressStream::~TXDecompressStream()
{
    inflateEnd(z_.get());
}

void TXDecompressStream::Restart()
{
    if (inflateReset(z_.get()) != Z_OK)
        RaiseCompressionError();
    // Input left over from the old place must go too, or the reset decoder would start in the
    // middle of the data.
    z_->next_in = nullptr;
    z_->avail_in = 0;
    pos_ = 0;
    fed_ = 0;
    ended_ = size_ == 0 && compressedSize_ == 0;
}

void TXDecompressStream::FeedInput()
{
    // The compressed data of an entry ends where the directory says; a stream
    // that wants more than that is damaged.
    if (fed_ >= compressedSize_)
        RaiseCompressionError();
    const int64_t want = std::min<int64_t>(InputChunk, compressedSize_ - fed_);
    const int64_t got = archive_->ReadAt(dataStart_ + fed_, input_.get(), want);
    if (got != want)
        RaiseCompressionError();
    fed_ += got;
    z_->next_in = input_.get();
    z_->avail_in = static_cast<uInt>(got);
}

// Fills out completely unless the deflate data ends first, so a result below count means ended_ is
// set.
size_t TXDecompressStream::Inflate(uint8_t* out, size_t count)
{
    z_->next_out = out;
    z_->avail_out = static_cast<uInt>(count);
    while (z_->avail_out > 0 && !ended_) {
        if (z_->avail_in == 0)
            FeedInput();
        // Z_BUF_ERROR with no input left means zlib could not go on, and the next turn feeds it
        // more.
        const int rc = inflate(z_.get(), Z_NO_FLUSH);
        if (rc == Z_STREAM_END)
            ended_ = true;
        else if (rc != Z_OK && !(rc == Z_BUF_ERROR && z_->avail_in == 0))
            RaiseCompressionError();
    }
    return count - z_->avail_out;
}

void TXDecompressStream::CheckEnd()
{
    // All declared bytes are out: the deflate data must end here, without a
    // single byte more.
    uint8_t extra;
    // zlib may still have the end marker to process after the last output byte, so Inflate gets
    // one byte of room to reach it. A result of 0 implies ended_, which stops the loop.
    while (!ended_) {
        if (Inflate(&extra, 1) != 0)
            RaiseCompressionError();
    }
}

int64_t TXDecompressStream::Read(void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    if (pos_ >= size_) {
        // Covers an entry of declared size 0 that still has compressed data.
        CheckEnd();
        return 0;
    }
    uint8_t* out = static_cast<uint8_t*>(buffer);
    int64_t want = std::min(count, size_ - pos_);
    int64_t done = 0;
    while (done < want) {
        // zlib's avail_out is an unsigned int, so larger requests go in pieces of at most 1 GiB.
        const size_t step = static_cast<size_t>(std::min<int64_t>(want - done, 1 << 30));
        const size_t n = Inflate(out + done, step);
        done += static_cast<int64_t>(n);
        if (n < step)
            break;
    }
    archive_->Spend(done);
    pos_ += done;
    if (pos_ < size_ && ended_)
        RaiseCompressionError();  // less data than declared
    // Done in the call that delivers the last byte, so a caller who stops at Size() still learns
    // of surplus data.
    if (pos_ == size_)
        CheckEnd();
    return done;
}

int64_t TXDecompressStream::Write(const void*, int64_t)
{
    RaiseReadOnly();
}

int64_t TXDecompressStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int64_t target = SeekTarget(pos_, size_, offset, origin);
    if (target < pos_)
        Restart();
    uint8_t scratch[4096];
    // Skipped bytes go through Read and count against the budget. Going from 10000 back to 5000
    // restarts at 0, then reads 4096 and 904 bytes.
    while (pos_ < target) {
        const int64_t n = Read(scratch, std::min<int64_t>(sizeof scratch, target - pos_));
        if (n <= 0)
            RaiseCompressionError();
    }
    return pos_;
}

} // namespace zv
