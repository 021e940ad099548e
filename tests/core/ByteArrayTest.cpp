/*
 * Checks the byte array helpers and the stream helpers built around them. The array tests fix the
 * byte order, the bounds rules, the argument meaning of the copy functions and the ordering of the
 * comparisons. The stream tests use a scripted stream that hands out short reads, so that loops
 * which must go on after a partial read can be told from those that may stop. Memory streams cover
 * writing, copying and position handling.
 */
#include "core/ByteArray.h"
#include "core/StreamOps.h"
#include "platform/Exception.h"
#include "platform/Stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>

using namespace zv;

TEST(ByteArray, LittleEndianReadsAndWrites)
{
    const TBytes b = {0x01, 0x80, 0xFF, 0x7F, 0x00, 0x00, 0xF0, 0x3F, 0xAA};
    // Bytes 01 80 give 0x8001, which is 32769 unsigned; the signed read of the same two bytes
    // gives 32769 - 65536 = -32767.
    EXPECT_EQ(BytesToUInt16(b, 0), 0x8001);
    EXPECT_EQ(BytesToInt16(b, 0), -32767);
    EXPECT_EQ(BytesToUInt32(b, 0), 0x7FFF8001u);
    // Starts at an odd offset: bytes 80 FF 7F 00 make 0x007FFF80, so the reads need no alignment.
    EXPECT_EQ(BytesToInt32(b, 1), static_cast<int32_t>(0x007FFF80));
    EXPECT_EQ(BytesToDouble(DoubleToBytes(-2.5), 0), -2.5);
    EXPECT_EQ(BytesToSingle(TBytes{0x00, 0x00, 0xC0, 0x3F}, 0), 1.5f);
    EXPECT_EQ(BytesToInt64(Int64ToBytes(-1234567890123), 0), -1234567890123);
    EXPECT_EQ(GetUInt32At(TBytes{0xFF, 0xFF, 0xFF, 0xFF}, 0), 0xFFFFFFFFull);

    TBytes w(6);
    SetUInt16At(w, 0, 0xBEEF);
    // -2 is 0xFFFFFFFE, stored as FE FF FF FF in bytes 2 to 5, right behind the two bytes of
    // 0xBEEF.
    SetInt32At(w, 2, -2);
    EXPECT_EQ(w, (TBytes{0xEF, 0xBE, 0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(UInt16ToBytes(0x1234), (TBytes{0x34, 0x12}));
    EXPECT_EQ(Int16ToBytes(-1), (TBytes{0xFF, 0xFF}));
    EXPECT_EQ(UInt32ToBytes(1), (TBytes{1, 0, 0, 0}));
    EXPECT_EQ(Int32ToBytes(-1), (TBytes{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(ByteArray, EveryAccessKeepsTheWholeValueInside)
{
    const TBytes b(4);
    TBytes w(4);
    EXPECT_NO_THROW(BytesToUInt32(b, 0));
    EXPECT_THROW(BytesToUInt32(b, 1), ERangeError);        // start inside, end outside
    EXPECT_THROW(BytesToUInt16(b, 4), ERangeError);        // start at the end
    EXPECT_THROW(GetUInt16At(b, SIZE_MAX), ERangeError);   // a negative offset wrapped
    EXPECT_THROW(BytesToDouble(b, 0), ERangeError);
    EXPECT_THROW(SetInt32At(w, 2, 0), ERangeError);
    EXPECT_THROW(Int64ToBytesAt(w, 0, 0), ERangeError);
    EXPECT_EQ(w, TBytes(4));  // a refused write leaves the array as it was
}

TEST(ByteArray, CopiesTestRangesUnlessEmpty)
{
    const TBytes src = {1, 2, 3, 4};
    TBytes dst(4);
    // The arguments are source, source start, destination, destination start and count: bytes 2
    // and 3 land at index 2.
    ArrayCopyBytes(src, 1, dst, 2, 2);
    EXPECT_EQ(dst, (TBytes{0, 0, 2, 3}));
    EXPECT_NO_THROW(ArrayCopyBytes(src, 99, dst, 0, 99));  // count 0 tests nothing
    EXPECT_THROW(ArrayCopyBytes(src, 3, dst, 2, 0), ERangeError);
    EXPECT_THROW(CopyToBytes(src, dst, 3, 2), ERangeError);
    CopyByteArrayPrefix(src, dst, 2);
    EXPECT_EQ(dst, (TBytes{1, 2, 2, 3}));
    // The second argument is the last index to take, not a count: 1 gives two bytes and -1 gives
    // none. StringsFromBuffer below counts the same way.
    EXPECT_EQ(BytesFromBuffer(src, 1), (TBytes{1, 2}));
    EXPECT_TRUE(BytesFromBuffer(src, -1).empty());
    EXPECT_THROW(BytesFromBufferCount(src, 5), ERangeError);
    const std::u16string texts[] = {u"a", u"b"};
    EXPECT_EQ(StringsFromBuffer(texts, 0), std::vector<std::u16string>{u"a"});
    EXPECT_THROW(StringsFromBuffer(texts, 2), ERangeError);
}

TEST(ByteArray, Comparisons)
{
    const TBytes a = {1, 2, 3}, nine = {9}, empty;
    EXPECT_GT(CompareByteArrays(a, nine), 0);  // the longer is greater whatever its bytes
    EXPECT_LT(CompareByteArrays(TBytes{1, 2, 3}, TBytes{1, 2, 0xFF}), 0);  // bytes unsigned
    EXPECT_EQ(CompareByteArrays(empty, empty), 0);
    TBytes reserved;
    reserved.reserve(8);
    EXPECT_EQ(CompareByteArrays(reserved, empty), 0);  // contents count, not capacity
    EXPECT_EQ(CompareByteArrays(empty, reserved), 0);
    EXPECT_LT(CompareByteArrays(reserved, nine), 0);
    EXPECT_LT(CompareBytes(nullptr, 0, a.data(), 0), 0);  // missing before present
    EXPECT_TRUE(BytesEqual(empty, empty));
    EXPECT_FALSE(SameBytes(a, TBytes{1, 2}));
    EXPECT_TRUE(ByteArraysEqual(a, TBytes{1, 2, 3}));
    // The fourth argument is the length and the fifth the start in the second array, so this
    // compares {2, 3} with {2, 3}.
    EXPECT_TRUE(ByteArrayRangeEquals(a, 1, TBytes{0, 2, 3}, 2, 1));
    EXPECT_FALSE(ByteArrayRangeEquals(a, 2, a, 2, 0));  // reaches past a's end
    EXPECT_FALSE(ByteArrayRangeEquals(a, 0, a, 2, 2));
    EXPECT_TRUE(BytesEqualAt(TBytes{2, 3}, a, 1));
    EXPECT_FALSE(BytesEqualAt(TBytes{3, 4}, a, 2));
    EXPECT_TRUE(MemoryEqual(nullptr, 0, nullptr, 0));
    EXPECT_FALSE(MemoryEqual(a.data(), 3, a.data(), 2));
    const std::u16string x[] = {u"a", u"b"}, y[] = {u"a", u"B"}, z[] = {u"z"};
    EXPECT_GT(CompareStringArrays(x, y), 0);  // ordinal: "b" after "B"
    EXPECT_GT(CompareStringArrays(x, z), 0);  // more texts first decides
}

TEST(ByteArray, FieldArithmetic)
{
    // The limits come as maximum, then minimum: 5 + 10 = 15 is cut to 12, and 5 - 10 = -5 is
    // raised to 0.
    EXPECT_EQ(AddAndClamp(5, 10, 12, 0), 12);
    EXPECT_EQ(AddAndClamp(5, -10, 12, 0), 0);
    EXPECT_EQ(AddAndClamp(5, 1, 12, 0), 6);
    // The sum itself overflows 32 bits, which raises an error instead of being clamped to the
    // maximum.
    EXPECT_THROW(AddAndClamp(INT32_MAX, 1, INT32_MAX, 0), ERangeError);
    const bool flags[] = {true, false, true};
    // Flag i becomes bit i, and the second argument is the last index used: flags 0 and 2 give 1 +
    // 4 = 5, while a last index of 0 looks at the first flag alone.
    EXPECT_EQ(BoolArrayToBits(flags, 2), 5u);
    EXPECT_EQ(BoolArrayToBits(flags, 0), 1u);
    EXPECT_EQ(BitIf(true, 3), 8u);
    EXPECT_EQ(BitIf(false, 3), 0u);
}

namespace {

// Answers reads with the given chunk sizes, then nothing.
class TChunkedStream : public TStream {
public:
    explicit TChunkedStream(std::deque<int64_t> chunks) : chunks_(std::move(chunks)) {}
    int64_t Read(void* buffer, int64_t count) override
    {
        if (chunks_.empty())
            return 0;
        // Each call uses up one whole chunk, even when count is smaller; the rest of that chunk is
        // not kept for the next read.
        const int64_t n = std::min(count, chunks_.front());
        chunks_.pop_front();
        std::memset(buffer, 7, static_cast<size_t>(n));
        pos_ += n;
        return n;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    // An offset of 0 reports the position without moving, whatever the origin; another offset is
    // taken as the new position.
    int64_t Seek(int64_t offset, TSeekOrigin) override { return offset == 0 ? pos_ : pos_ = offset; }
    // Larger than the chunks add up to, so a shortage shows in what Read returns and not in the
    // size.
    int64_t Size() const override { return 1000; }

private:
    std::deque<int64_t> chunks_;
    int64_t pos_ = 0;
};

} // namespace

TEST(StreamOps, FullReadsAcceptPartialReadsButNotNothing)
{
    uint8_t buf[10];
    TChunkedStream fine({4, 6});
    EXPECT_NO_THROW(StreamReadFully(fine, buf, 10));
    TChunkedStream shortStream({4});
    try {
        StreamReadFully(shortStream, buf, 10);
        FAIL();
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), u"Stream read error");
    }
    TChunkedStream empty({});
    TBytes bytes(10);
    try {
        ReadStreamChunk(empty, bytes, 0, 10, false);
        FAIL();
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), u"End of stream reached with 10 bytes left to read");
    }
    TChunkedStream partial({3});
    EXPECT_EQ(ReadStreamChunk(partial, bytes, 2, 8, false), 3);
    TChunkedStream exact({3});
    // The last argument asks for the exact count: 3 of 8 bytes is an error here, while the same
    // shortage was accepted above.
    EXPECT_THROW(ReadStreamChunk(exact, bytes, 0, 8, true), EReadError);
    // The stream is used up by now, so getting ERangeError (5 + 8 is past 10) and not EReadError
    // shows that the range is tested before reading.
    EXPECT_THROW(ReadStreamChunk(exact, bytes, 5, 8, true), ERangeError);
    TChunkedStream none({});
    EXPECT_EQ(ReadStreamChunk(none, bytes, 99, 0, false), 0);  // count 0 does nothing
}

TEST(StreamOps, ReadStreamFullyRefusesMoreThanTheStreamHas)
{
    TMemoryStream s(TBytes{1, 2, 3, 4, 5});
    s.SetPosition(1);
    EXPECT_EQ(ReadStreamFully(s, 3), (TBytes{2, 3, 4}));
    EXPECT_THROW(ReadStreamFully(s, SIZE_MAX / 2), EReadError);  // no allocation first
}

TEST(StreamOps, WritesCopiesAndMemoryStreams)
{
    TMemoryStream out;
    StreamWriteByte(out, 0xAB);
    StreamWriteInt32(out, -2);
    WriteStreamBytes(out, TBytes{9, 8, 7}, 1, 2);
    EXPECT_EQ(MemoryStreamToBytes(out), (TBytes{0xAB, 0xFE, 0xFF, 0xFF, 0xFF, 8, 7}));

    TBytes big(10000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i * 31);
    auto src = BytesToMemoryStream(big);
    EXPECT_EQ(src->Position(), 0);
    TMemoryStream copy;
    CopyStream(*src, copy);
    EXPECT_EQ(copy.Data(), big);

    auto range = BytesRangeToMemoryStream(big, 9998, 2);
    EXPECT_EQ(range->Data(), (TBytes{big[9998], big[9999]}));
    EXPECT_THROW(BytesRangeToMemoryStream(big, 9999, 2), ERangeError);
    TBytes dest(4);
    TMemoryStream three(TBytes{1, 2, 3});
    // Offset 2 plus 3 bytes does not fit in 4. The refusal comes before the stream is read, so the
    // next call still gets all three bytes.
    EXPECT_THROW(ReadStreamBytes(three, dest, 2, 3), ERangeError);
    ReadStreamBytes(three, dest, 1, 3);
    EXPECT_EQ(dest, (TBytes{0, 1, 2, 3}));
}
