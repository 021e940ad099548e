/*
 * Exercises the record reader over byte streams built in memory, in which each record is a
 * four-byte header (id, then body size) followed by its body. The reader works one header ahead:
 * ReadHeader must run once first, after which each ReadRecord loads the body already announced and
 * then the header behind it. Damage in a following header can therefore surface while the record
 * before it is being read. Continuation chains, decoding, skipping and the read-ahead all build on
 * that order, and a decoder and a byte source defined here let the tests see what the reader asks
 * of them.
 */
#include "biff/BiffByteSource.h"
#include "biff/BiffLimits.h"
#include "biff/BiffRecordReader.h"
#include "biff/RecordIds.h"
#include "BiffTestSupport.h"

#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;

namespace {

std::vector<uint8_t> Filled(size_t n, uint8_t b) { return std::vector<uint8_t>(n, b); }

// Marks every byte it decodes by adding 1, and notes where bodies started.
class TMarkingDecoder final : public IBiffDecoder {
public:
    // Adding 1 makes a decoded byte differ from its stored value by a known amount, so a test can
    // tell byte by byte what was decoded: a stored 7 reads back as 8, or as 7 if it was left in
    // clear.
    void Decode(uint8_t* data, size_t count, int64_t streamOffset) override
    {
        for (size_t i = 0; i < count; ++i)
            ++data[i];
        Offsets.push_back(streamOffset);
    }
    std::vector<int64_t> Offsets;
};

} // namespace

TEST(BiffRecordReader, ReadsRecordsInOrderAndLooksOneHeaderAhead)
{
    Stream s;
    s.rec(0x0809, BofBody(0x10)).rec(0x0203, Bytes().u16(1).u16(2).u16(15).u32(0).u32(0)).rec(0x000A, Bytes());
    TMemoryByteSource src(s.v);
    TBiffRecordReader r(src);
    r.ReadHeader();
    EXPECT_EQ(r.NextId(), 0x0809);
    EXPECT_EQ(r.NextSize(), 16);
    // The Next values describe the header waiting to be read, while Id, Offset and Body describe
    // the record last loaded. ReadHeader fills only the first group.
    EXPECT_EQ(r.NextOffset(), 0);

    r.ReadRecord();
    EXPECT_EQ(r.Id(), 0x0809);
    EXPECT_EQ(r.Offset(), 0);
    ASSERT_EQ(r.Body().size(), 16u);
    EXPECT_EQ(r.Body()[2], 0x10);
    EXPECT_EQ(r.NextId(), 0x0203);
    // The first record takes 4 header bytes and 16 body bytes, so the next header starts at 20.
    EXPECT_EQ(r.NextOffset(), 20);

    r.ReadRecord();
    EXPECT_EQ(r.Id(), 0x0203);
    EXPECT_EQ(r.Body()[2], 2);
    EXPECT_EQ(r.ChainLength(), 0);
    r.ReadRecord();
    EXPECT_EQ(r.Id(), 0x000A);
    EXPECT_TRUE(r.Eof());
}

TEST(BiffRecordReader, StrayBytesAfterTheLastRecordEndAsAnEof)
{
    // Up to three bytes cannot form a four-byte header. The reader then reports an empty end
    // record of id 0x000A, and does the same with 0 stray bytes, where the stream simply stops
    // after a record.
    for (size_t stray = 0; stray <= 3; ++stray) {
        Stream s;
        s.rec(0x0203, Bytes().u16(0).u16(0).u16(0).u32(0).u32(0)).bytes(Filled(stray, 0xAB));
        TMemoryByteSource src(s.v);
        TBiffRecordReader r(src);
        r.ReadHeader();
        r.ReadRecord();
        EXPECT_TRUE(r.Eof()) << stray;
        EXPECT_EQ(r.NextId(), 0x000A) << stray;
        EXPECT_EQ(r.NextSize(), 0) << stray;
        // The stray bytes count as consumed: the position is the full stream size, not 18, where
        // the only real record ends.
        EXPECT_EQ(r.Position(), s.size()) << stray;
    }
}

TEST(BiffRecordReader, BodyLengthLimit)
{
    // 8233 bytes load (a little over the format's 8224); one more is refused
    // as soon as the header is read, naming the record and its offset.
    Stream ok;
    ok.rec(0x00EB, Filled(Biff8MaxRecordBody, 7));
    TMemoryByteSource okSrc(ok.v);
    TBiffRecordReader r(okSrc);
    r.ReadHeader();
    r.ReadRecord();
    EXPECT_EQ(r.Body().size(), 8233u);

    Stream bad;
    bad.rec(0x0203, Bytes().u16(0).u16(0).u16(0).u32(0).u32(0)).rec(0x00EB, Filled(8234, 7));
    TMemoryByteSource badSrc(bad.v);
    TBiffRecordReader r2(badSrc);
    r2.ReadHeader();
    // The first record is sound and takes 4 + 14 = 18 bytes. Its ReadRecord raises all the same,
    // because it also reads the header at 18, and the error carries the id and offset of that
    // later record.
    ExpectRecordError([&] { r2.ReadRecord(); }, 4, 0x00EB, 18);
}

TEST(BiffRecordReader, StreamEndingInsideARecord)
{
    // Inside a body: XlsErr 13 for that record.
    Stream body;
    // The header at 20 promises 14 bytes and only 5 follow. The header itself is whole, so the
    // first ReadRecord succeeds and the error waits for the second.
    body.rec(0x0809, BofBody(5)).header(0x0203, 14).bytes(Filled(5, 0));
    TMemoryByteSource src(body.v);
    TBiffRecordReader r(src);
    r.ReadHeader();
    r.ReadRecord();
    ExpectRecordError([&] { r.ReadRecord(); }, 13, 0x0203, 20);

    // Inside the first header.
    std::vector<uint8_t> two = {0x09, 0x08};
    TMemoryByteSource src2(two);
    TBiffRecordReader r2(src2);
    // Unlike stray bytes after a record, an incomplete first header is an error. No record has
    // been identified yet, so the id is reported as -1 even though two bytes are present.
    ExpectRecordError([&] { r2.ReadHeader(); }, 13, -1, 0);
}

TEST(BiffRecordReader, ContinueRecordsOfMixedIdsJoinTheRecordBeforeThem)
{
    Stream s;
    s.rec(0x00FC, Bytes().raw({1, 2})).rec(0x003C, Bytes().raw({3})).rec(0x0812, Bytes().raw({4, 5}))
        .rec(0x043C, Bytes()).rec(0x0201, CellHead(0, 0, 0));
    TMemoryByteSource src(s.v);
    TBiffRecordReader r(src);
    r.ReadHeader();
    // With true, ReadRecord goes on through every continuation id that follows and stops at the
    // first other id, here 0x0201, which stays behind as the next header.
    r.ReadRecord(true);
    ASSERT_EQ(r.ChainLength(), 3);
    EXPECT_EQ(r.ChainId(0), 0x003C);
    EXPECT_EQ(r.ChainId(1), 0x0812);
    EXPECT_EQ(r.ChainId(2), 0x043C);
    // Pieces holds the record's own body at index 0 and the continuations after it, so it has one
    // entry more than ChainLength and ChainId(i) belongs to Pieces()[i + 1]. An empty continuation
    // still gets its entry.
    ASSERT_EQ(r.Pieces().size(), 4u);
    EXPECT_EQ(r.Pieces()[1][0], 3);
    EXPECT_EQ(r.Pieces()[2][1], 5);
    EXPECT_TRUE(r.Pieces()[3].empty());
    EXPECT_EQ(r.NextId(), 0x0201);

    // The chain copied for a kept record, each piece with its own id.
    TRecordPtr<TContinueRecord> chain = r.CopyChain();
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->GetId(), 0x003C);
    ASSERT_TRUE(chain->GetContinue());
    EXPECT_EQ(chain->GetContinue()->GetId(), 0x0812);
    ASSERT_TRUE(chain->GetContinue()->GetContinue());
    EXPECT_EQ(chain->GetContinue()->GetContinue()->GetId(), 0x043C);
    EXPECT_FALSE(chain->GetContinue()->GetContinue()->GetContinue());
}

TEST(BiffRecordReader, WithoutChainContinueRecordsAreRecordsOfTheirOwn)
{
    Stream s;
    s.rec(0x00FC, Bytes().raw({1})).rec(0x003C, Bytes().raw({2}));
    TMemoryByteSource src(s.v);
    TBiffRecordReader r(src);
    r.ReadHeader();
    r.ReadRecord(false);
    EXPECT_EQ(r.ChainLength(), 0);
    EXPECT_EQ(r.NextId(), 0x003C);
    r.ReadRecord(false);
    EXPECT_EQ(r.Id(), 0x003C);
}

TEST(BiffRecordReader, DecryptionSkipsBofAndInterfaceHeaderAndKeepsBoundSheetOffsets)
{
    Stream s;
    s.rec(0x0809, BofBody(5))                                       // 0: clear
        .rec(0x00E1, Bytes().u16(0x04B0))                           // 20: clear
        .rec(0x0085, Bytes().u32(0x11223344).u16(0).u8(1).u8(0).chars8("A"))  // 26
        .rec(0x003C, Bytes().raw({9}))                              // 39: decoded
        .rec(0x0203, Bytes().raw({0, 0}));                          // 44
    TMemoryByteSource src(s.v);
    TBiffRecordReader r(src);
    TMarkingDecoder decoder;
    // The decoder is set before the first header is read, yet headers come through as stored: only
    // bodies are handed to it.
    r.SetDecoder(&decoder);
    r.ReadHeader();
    r.ReadRecord();
    EXPECT_EQ(r.Body()[0], 0x00);
    r.ReadRecord();
    EXPECT_EQ(r.Body()[0], 0xB0);
    r.ReadRecord();
    EXPECT_EQ(r.Body()[0], 0x44);  // offset kept
    EXPECT_EQ(r.Body()[4], 1);     // the rest decoded
    EXPECT_EQ(r.Body()[6], 2);
    // ReadRecord without arguments gathers continuations, so this one call decodes both the 0x0085
    // body and the 0x003C piece, each as a separate Decode call.
    ASSERT_EQ(r.ChainLength(), 1);
    EXPECT_EQ(r.Pieces()[1][0], 10);
    r.ReadRecord();
    EXPECT_EQ(r.Body()[0], 1);
    // Each body's own stream position keys the decoder.
    EXPECT_EQ(decoder.Offsets, (std::vector<int64_t>{30, 43, 48}));
}

TEST(BiffRecordReader, RecordsAnEncryptedStreamHoldsInClear)
{
    struct Case {
        int32_t Id;
        bool Clear;
    } cases[] = {{0x0809, true},  {0x002F, true},  {0x00E1, true}, {0x0138, true}, {0x0194, true},
                 {0x0195, true},  {0x0196, true},  {0x00E2, false}, {0x0193, false}, {0x0197, false},
                 {0x0013, false}, {0x0086, false}, {0x003C, false}};
    // Each id gets a fresh stream, reader and decoder. The false ids include close neighbours of
    // the clear ones, such as 0x0193 and 0x0197 around 0x0194 to 0x0196, so a range test that is
    // too wide would show.
    for (const Case& c : cases) {
        Stream s;
        s.rec(c.Id, Bytes().raw({7, 7}));
        TMemoryByteSource src(s.v);
        TBiffRecordReader r(src);
        TMarkingDecoder decoder;
        r.SetDecoder(&decoder);
        r.ReadHeader();
        r.ReadRecord(false);
        EXPECT_EQ(r.Body()[1], c.Clear ? 7 : 8) << std::hex << c.Id;
    }
}

TEST(BiffRecordReader, BoundSheetDecodedWholeWhenAsked)
{
    Stream s;
    s.rec(0x0085, Bytes().u32(0x01020304).u16(0));
    TMemoryByteSource src(s.v);
    TBiffRecordReader r(src);
    TMarkingDecoder decoder;
    r.SetDecoder(&decoder);
    r.ReadHeader();
    r.ReadRecord(false, true);
    // The second argument drops the exception for the first four bytes. The lowest byte, 0x04, is
    // stored first and becomes 0x05.
    EXPECT_EQ(r.Body()[0], 0x05);
}

TEST(BiffRecordReader, SkipAndSeekMoveForwardOnly)
{
    // Four 10-byte records, rows 0 to 3.
    Stream s;
    for (unsigned row = 0; row < 4; ++row)
        s.rec(0x0201, CellHead(row, 0, 0));
    TMemoryByteSource src(s.v);
    TBiffRecordReader r(src);
    r.ReadHeader();
    // SkipRecord passes over the announced body but does not read the following header, so
    // ReadHeader has to be called again before the next ReadRecord. The same holds after
    // SeekForward.
    r.SkipRecord();
    EXPECT_EQ(r.Position(), 10);
    r.ReadHeader();
    r.ReadRecord();
    EXPECT_EQ(r.Body()[0], 1);
    // The header of row 2 is read; jump over that record to the last.
    r.SeekForward(30);
    r.ReadHeader();
    r.ReadRecord();
    EXPECT_EQ(r.Body()[0], 3);
    // A target behind the current position raises 4, and one past the end of the stream raises 13.
    ExpectXlsErr([&] { r.SeekForward(0); }, 4);
    ExpectXlsErr([&] { r.SeekForward(s.size() + 1); }, 13);
}

TEST(BiffRecordReader, LongStreamsCrossTheReadAhead)
{
    // Enough records that bodies and headers straddle the read-ahead's edge.
    Stream s;
    const int n = 20000;
    for (int i = 0; i < n; ++i)
        s.rec(0x027E, Bytes().u16(static_cast<unsigned>(i)).u16(1).u16(2).u32(static_cast<uint32_t>(i)));
    TMemoryByteSource src(s.v);
    TBiffRecordReader r(src);
    r.ReadHeader();
    for (int i = 0; i < n; ++i) {
        r.ReadRecord();
        // Each record is 4 + 10 bytes, so record i starts at 14 * i. Checking the body as well
        // catches bytes lost or repeated when the buffer is refilled.
        ASSERT_EQ(r.Offset(), 14 * i);
        ASSERT_EQ(r.Body()[6] | (r.Body()[7] << 8), i & 0xFFFF);
    }
    EXPECT_TRUE(r.Eof());
}

TEST(BiffRecordReader, RecordNames)
{
    EXPECT_EQ(biff::RecordName(0x00FD), u"LABELSST");
    EXPECT_EQ(biff::RecordName(0x0809), u"BOF");
    EXPECT_EQ(biff::RecordName(0x1051), u"BRAI");
    EXPECT_TRUE(biff::RecordName(0x7777).empty());
}

TEST(BiffRecordReader, RecordClassesComeFromTheTable)
{
    using biff::TRecordClass;
    struct Case {
        int32_t Id;
        TRecordClass Class;
    };
    // Every continuation id, the cell-level ids at the edges of the set, the
    // dropped indexes and caches, and ids the loader places or keeps.
    for (const Case& c : {Case{0x003C, TRecordClass::Continue}, Case{0x043C, TRecordClass::Continue},
                          Case{0x0812, TRecordClass::Continue}, Case{0x0875, TRecordClass::Continue},
                          Case{0x087F, TRecordClass::Continue}, Case{0x089F, TRecordClass::Continue},
                          Case{0x0006, TRecordClass::Cell}, Case{0x0208, TRecordClass::Cell},
                          Case{0x04BC, TRecordClass::Cell}, Case{0x00FD, TRecordClass::Cell},
                          Case{0x00D7, TRecordClass::Dropped}, Case{0x020B, TRecordClass::Dropped},
                          Case{0x00FF, TRecordClass::Dropped}, Case{0x1068, TRecordClass::Dropped},
                          Case{0x0809, TRecordClass::Other}, Case{0x00FC, TRecordClass::Other},
                          Case{0x1065, TRecordClass::Other}, Case{0x7777, TRecordClass::Other}}) {
        SCOPED_TRACE(c.Id);
        // The three predicates must agree with the class, so for an id of class Other all of them
        // are false. That includes 0x7777, an id with no name.
        EXPECT_EQ(biff::RecordClassOf(c.Id), c.Class);
        EXPECT_EQ(biff::IsContinueId(c.Id), c.Class == TRecordClass::Continue);
        EXPECT_EQ(biff::IsCellLevelId(c.Id), c.Class == TRecordClass::Cell);
        EXPECT_EQ(biff::IsDroppedId(c.Id), c.Class == TRecordClass::Dropped);
    }
}

namespace {

// Bytes readable up to a break, as a compound file whose sector chain is
// broken there: a read that reaches the break raises XlsErr 4.
class TBrokenSource final : public IBiffByteSource {
public:
    TBrokenSource(TByteSpan data, int64_t brokenAt) : inner_(data), brokenAt_(brokenAt) {}
    // The size reported is that of the whole data, so the reader cannot learn of the break
    // beforehand and meets it only through a failing Read.
    int64_t Size() const override { return inner_.Size(); }
    int64_t Position() const override { return inner_.Position(); }
    void Read(uint8_t* dest, size_t count) override
    {
        // The check comes before the inner read, so a refused read leaves the position where it
        // was. A read ending exactly at the break still succeeds.
        if (Position() + static_cast<int64_t>(count) > brokenAt_)
            RaiseXlsAdapterError(XlsErr::InvalidFile);
        inner_.Read(dest, count);
    }
    void SeekForward(int64_t target) override { inner_.SeekForward(target); }

private:
    TMemoryByteSource inner_;
    int64_t brokenAt_;
};

} // namespace

TEST(BiffRecordReader, DamageAheadBelongsToTheRecordThatReachesIt)
{
    // Every record before the break reads, although the read-ahead would
    // reach it; the record that crosses it raises with its own id.
    Stream s;
    for (unsigned row = 0; row < 100; ++row)
        s.rec(0x0201, CellHead(row, 0, 0));
    // Records are 10 bytes long, so record 50 has its header at 500 to 503 and its body at 504 to
    // 509. A break at 505 lets the header and one body byte through.
    TBrokenSource src(s.v, 505);
    TBiffRecordReader r(src);
    r.ReadHeader();
    // The last of these 50 calls loads record 49 and also reads the header at 500, which ends
    // before the break and so must not raise.
    for (int i = 0; i < 50; ++i)
        r.ReadRecord();
    EXPECT_EQ(r.Body()[0], 49);
    // Record 50 (at 500) has its header before the break, its body across it.
    ExpectRecordError([&] { r.ReadRecord(); }, 4, 0x0201, 500);
}
