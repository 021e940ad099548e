// The stream that reads its source ahead on a worker thread: the same bytes
// as the source, its errors after the data before them, seeks, and a worker
// that stops with the stream whatever the source holds.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "containers/ReadAheadStream.h"
#include "core/ZuraVezException.h"
#include "platform/Stream.h"

using namespace zv;

namespace {

// The fixed seed gives the same bytes on each run, so a failure can be repeated. The byte is taken
// from bits 16 to 23 because the low byte of such a generator repeats every 256 steps, and blocks
// of such data could be swapped without a comparison noticing.
std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> data(size);
    uint32_t x = 12345;
    for (uint8_t& b : data) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return data;
}

// Hands out a few bytes at a time, then raises once it has given failAt bytes.
class TFailingStream : public TStream {
public:
    // failAt must not exceed the data size. With a larger value Read would give 0 at the end of
    // the data, an ordinary end of stream, and never raise.
    TFailingStream(std::vector<uint8_t> data, int64_t failAt) : data_(std::move(data)), failAt_(failAt) {}
    int64_t Read(void* buffer, int64_t count) override
    {
        // With failAt 5000 and large requests, five reads give 1000 bytes each and the sixth
        // raises. The position does not move then, so later reads raise too.
        if (pos_ >= failAt_)
            RaiseZuraVezError(ZvErr::CompressionError);
        const int64_t n = std::min({count, int64_t{1000}, failAt_ - pos_, Size() - pos_});
        std::memcpy(buffer, data_.data() + pos_, static_cast<size_t>(n));
        pos_ += n;
        return n;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin) override { return pos_ = offset; }
    int64_t Size() const override { return static_cast<int64_t>(data_.size()); }

private:
    std::vector<uint8_t> data_;
    int64_t failAt_;
    int64_t pos_ = 0;
};

// Never ends; counts what it gave.
class TEndlessStream : public TStream {
public:
    // The counter is atomic because the worker thread adds to it while the test thread may use it.
    // It is held by reference and must outlive the stream.
    explicit TEndlessStream(std::atomic<int64_t>& given) : given_(given) {}
    int64_t Read(void* buffer, int64_t count) override
    {
        std::memset(buffer, 'x', static_cast<size_t>(count));
        given_ += count;
        return count;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
    int64_t Size() const override { return INT64_MAX; }

private:
    std::atomic<int64_t>& given_;
};

std::vector<uint8_t> ReadAll(TStream& s, size_t step)
{
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(step);
    for (;;) {
        const int64_t n = s.Read(buffer.data(), static_cast<int64_t>(step));
        if (n <= 0)
            return out;
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    }
}

} // namespace

TEST(ReadAheadStream, GivesTheSourceBytesInAnyReadSize)
{
    // The 77 bytes beyond nine whole blocks leave a short fill at the end, which must be neither
    // padded nor dropped.
    const std::vector<uint8_t> data = Pattern(TReadAheadStream::BlockSize * 9 + 77);
    for (const size_t step : {size_t{1} << 20, size_t{33539}, TReadAheadStream::BlockSize, size_t{7}}) {
        SCOPED_TRACE(step);
        TReadAheadStream s(std::make_unique<TMemoryStream>(data));
        EXPECT_EQ(s.Size(), static_cast<int64_t>(data.size()));
        EXPECT_EQ(ReadAll(s, step), data);
        // The position counts the bytes handed to the caller, not those the worker has fetched.
        EXPECT_EQ(s.Position(), static_cast<int64_t>(data.size()));
    }
    TReadAheadStream empty(std::make_unique<TMemoryStream>());
    EXPECT_TRUE(ReadAll(empty, 100).empty());
}

TEST(ReadAheadStream, AnErrorComesAfterTheDataBeforeIt)
{
    const std::vector<uint8_t> data = Pattern(1 << 20);
    for (const int64_t failAt : {int64_t{0}, int64_t{5000}, int64_t{TReadAheadStream::BlockSize * 2}}) {
        SCOPED_TRACE(failAt);
        TReadAheadStream s(std::make_unique<TFailingStream>(data, failAt));
        std::vector<uint8_t> got;
        std::vector<uint8_t> buffer(4096);
        ZvErr code = ZvErr::InternalError;
        try {
            for (;;) {
                const int64_t n = s.Read(buffer.data(), static_cast<int64_t>(buffer.size()));
                // A result of 0 would report the failed source as a normal end and would keep this
                // loop running forever.
                ASSERT_GT(n, 0);
                got.insert(got.end(), buffer.begin(), buffer.begin() + n);
            }
        } catch (const EZuraVezCoreException& e) {
            code = e.ErrorCode();
        }
        EXPECT_EQ(code, ZvErr::CompressionError);
        EXPECT_EQ(got, std::vector<uint8_t>(data.begin(), data.begin() + failAt));
        // And again on the next read.
        EXPECT_THROW(s.Read(buffer.data(), 1), EZuraVezCoreException);
    }
}

TEST(ReadAheadStream, SeeksGoBackToTheSource)
{
    const std::vector<uint8_t> data = Pattern(TReadAheadStream::BlockSize * 6);
    TReadAheadStream s(std::make_unique<TMemoryStream>(data));
    std::vector<uint8_t> buffer(100);
    ASSERT_EQ(s.Read(buffer.data(), 100), 100);
    // Offsets count from what the caller has read, even if the source is further on: 100 bytes
    // read give position 100. Below, a read of 100 from 10 ends at 110, and 20 back gives 90.
    EXPECT_EQ(s.Seek(0, TSeekOrigin::Current), 100);
    EXPECT_EQ(s.Seek(10, TSeekOrigin::Begin), 10);
    ASSERT_EQ(s.Read(buffer.data(), 100), 100);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), data.begin() + 10));
    EXPECT_EQ(s.Seek(-20, TSeekOrigin::Current), 90);
    const std::vector<uint8_t> rest = ReadAll(s, 5000);
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), data.begin() + 90, data.end()));
    EXPECT_EQ(rest.size(), data.size() - 90);
}

TEST(ReadAheadStream, TheWorkerStaysAFewBlocksAheadAndStopsWithTheStream)
{
    std::atomic<int64_t> given{0};
    {
        // The inner scope destroys the stream before the count is checked, so the worker must have
        // ended by then. The 100 reads take 1600 bytes; whatever else was given was read ahead.
        TReadAheadStream s(std::make_unique<TEndlessStream>(given));
        uint8_t b[16];
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(s.Read(b, sizeof b), 16);
    }
    // The ring of blocks plus the one being filled, never more.
    EXPECT_LE(given.load(), int64_t(TReadAheadStream::BlockSize * (TReadAheadStream::BlockCount + 1)));
    EXPECT_GT(given.load(), 0);
}
