/*
 * Checks a bounds-tested little-endian reader over a byte array, and the list of 32-bit values
 * that can be filled from bytes. The reader tests follow the cursor, the base offset added to
 * reported positions, and the rule that a refused read leaves the cursor in place.
 */
#include "core/ByteReader.h"
#include "core/UInt32List.h"

#include <gtest/gtest.h>

using namespace zv;

TEST(ByteReader, ReadsLittleEndianAndTracksPosition)
{
    // Laid out in the order of the reads below: two 16-bit values, two 32-bit values, a double and
    // two UTF-16 units, 24 bytes in all.
    const TBytes b = {0x09, 0x08, 0x10, 0x00, 0x00, 0x06, 0x05, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0xBF, 0x41, 0x00, 0x42, 0x00};
    TByteReader r(b);
    EXPECT_EQ(r.PeekU16(), 0x0809);
    EXPECT_EQ(r.ReadU16(), 0x0809);
    EXPECT_EQ(r.ReadU16(), 16);
    EXPECT_EQ(r.ReadU32(), 0x00050600u);
    EXPECT_EQ(r.ReadI32(), -1);
    EXPECT_EQ(r.Position(), 12u);
    EXPECT_EQ(r.Remaining(), 12u);
    EXPECT_EQ(r.ReadDouble(), -1.0);
    EXPECT_EQ(r.ReadUtf16(2), u"AB");
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(r.U16At(2), 16);  // reads at an offset do not move the cursor
    EXPECT_TRUE(r.AtEnd());
}

TEST(ByteReader, ReadPastTheEndRaisesTheChosenCodeWithTheOffset)
{
    const TBytes b(10);
    struct Case {
        XlsErr code;
        const char16_t* message;
    } cases[] = {
        {TByteReader::RecordError, u"Error reading record"},
        {TByteReader::StreamError, u"End of stream reached with 3 bytes left to read"},
        {TByteReader::FileError, u"Error reading Excel records. File invalid"},
    };
    for (const Case& c : cases) {
        // The base of 1000 is added to reported offsets. After Skip(9) one of ten bytes is left,
        // so a 4-byte read fails at 1009 and lacks 3 bytes, the number in the StreamError message.
        TByteReader r(b, c.code, 1000);
        r.Skip(9);
        try {
            r.ReadU32();
            FAIL();
        } catch (const EByteReadError& e) {
            EXPECT_EQ(e.ErrorCode(), c.code);
            EXPECT_EQ(e.Message(), c.message);
            EXPECT_EQ(e.Offset(), 1009u);
            EXPECT_EQ(e.Wanted(), 4u);
        }
        EXPECT_EQ(r.Position(), 9u);  // a failed read moves nothing
    }
}

TEST(ByteReader, SubReadersKeepAbsoluteOffsetsAndTheirBounds)
{
    TBytes b(32);
    b[20] = 0x2A;
    TByteReader r(b, TByteReader::RecordError, 100);
    r.Skip(16);
    // The sub-reader starts at 100 + 16 = 116; skipping 4 and reading 1 brings it to 121. The
    // outer reader has already moved past all 8 bytes.
    TByteReader sub = r.ReadSubReader(8);
    EXPECT_EQ(r.Position(), 24u);
    sub.Skip(4);
    EXPECT_EQ(sub.ReadU8(), 0x2A);
    EXPECT_EQ(sub.AbsolutePosition(), 121u);
    try {
        sub.ReadU32();  // 3 bytes left in the sub-span although the outer span has more
        FAIL();
    } catch (const EByteReadError& e) {
        EXPECT_EQ(e.Offset(), 121u);
    }
    EXPECT_THROW(r.ReadSubReader(9), EByteReadError);
    EXPECT_THROW(r.Seek(33), EByteReadError);
    EXPECT_THROW(TByteReader(b).U32At(29), EByteReadError);
}

TEST(ByteReader, CountsAreCheckedBeforeTheyAreMultiplied)
{
    const TBytes b(16);
    TByteReader r(b);
    EXPECT_EQ(r.CheckCount(2, 8), 2u);
    EXPECT_THROW(r.CheckCount(3, 8), EByteReadError);
    // 2^61 * 8 wraps to 0 in 64 bits: the test must not be fooled by it.
    EXPECT_THROW(r.CheckCount(uint64_t{1} << 61, 8), EByteReadError);
    // Twice this count wraps to 0 in size_t, so a test on the byte length alone would let it
    // through.
    EXPECT_THROW(r.ReadUtf16(SIZE_MAX / 2 + 1), EByteReadError);
    EXPECT_THROW(r.ReadByteArray(SIZE_MAX), EByteReadError);
    EXPECT_EQ(r.Position(), 0u);
}

TEST(UInt32List, GrowsFromBytesAndChecksIndexes)
{
    UInt32List list;
    list.AddRepeated(7, 2);
    list.AddRepeated(9, 0);
    // Offset 0 and two values use eight bytes; the trailing AA is ignored. The count of -1 below
    // adds nothing, which leaves 2 + 0 + 2 + 0 = 4 items.
    list.AddFromBytes(TBytes{0, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xAA}, 0, 2);
    list.AddFromBytes(TBytes{}, 0, -1);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Get(2), 256u);
    EXPECT_EQ(list.Get(3), 0xFFFFFFFFu);
    list.Put(0, 1);
    EXPECT_EQ(list.Get(0), 1u);
    EXPECT_THROW(list.Get(4), EArgumentOutOfRangeException);
    EXPECT_THROW(list.Put(-1, 0), EArgumentOutOfRangeException);
    EXPECT_THROW(list.AddFromBytes(TBytes(8), 4, 2), ERangeError);
    EXPECT_EQ(list.Count(), 4);
}
