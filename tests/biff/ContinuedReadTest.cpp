#include "biff/BiffByteSource.h"
#include "biff/ContinuedRead.h"
#include "biff/XlsRecordLoader.h"
#include "model/Workbook.h"
#include "BiffTestSupport.h"

#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;

namespace {

std::string Text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

} // namespace

TEST(ContinuedRead, BlocksRunIntoContinueRecordsAndFurtherRecordsOfTheSameId)
{
    // A drawing group whose data goes on in a CONTINUE record, then in a
    // second drawing-group record (whose own CONTINUE is not part of it),
    // then a record of another kind.
    Stream s;
    s.rec(0x00EB, Bytes().chars8("ab")).rec(0x003C, Bytes().chars8("c")).rec(0x00EB, Bytes().chars8("def"))
        .rec(0x003C, Bytes().chars8("zz")).rec(0x00EB, Bytes().chars8("gh")).rec(0x0203, Bytes().u16(0));
    TMemoryByteSource source(s.v);
    TWorkbook book(nullptr, nullptr);
    TXlsRecordLoader loader(source, *book.Globals);
    loader.ReadHeader();
    TRecordPtr<TxBaseRecord> first = loader.LoadRawRecordWithContinue();
    TRecordPosition pos{first.get(), 1};

    // Without a loader the chain read so far is all there is.
    std::vector<uint8_t> two(2);
    ReadContinuedArray(pos, two);
    EXPECT_EQ(Text(two), "bc");
    TRecordPosition copy = pos;
    ExpectXlsErr([&] { ReadContinuedArray(copy, two); }, 14);

    std::vector<uint8_t> out(6, '.');
    ReadContinuedMem(pos, out, &loader, 5, 1);
    EXPECT_EQ(Text(out), ".defgh");
    // The next record is of another kind: nothing more to read.
    ExpectXlsErr([&] { ReadContinuedMem(pos, out, &loader, 1); }, 14);
    EXPECT_EQ(loader.GetRecordId(), 0x0203);

    // Skipping needs no destination; a checked read needs one that holds it.
    TRecordPosition again{first.get(), 0};
    ReadContinuedMem(again, {}, nullptr, 3);
    std::vector<uint8_t> one(1);
    ReadContinuedArray(again, one);
    EXPECT_EQ(Text(one), "d");
    EXPECT_THROW(ReadContinuedMemChecked(again, two, nullptr, 3), ERangeError);
    ReadContinuedMemChecked(again, {}, nullptr, 0);
}

TEST(ContinuedRead, HeaderImageDataSkipsTheRepeatedHeader)
{
    Bytes second;
    for (int i = 0; i < 14; ++i)
        second.u8(0xEE);
    second.chars8("yz");
    Stream s;
    s.rec(0x0866, Bytes().chars8("wx")).rec(0x0866, second);
    TMemoryByteSource source(s.v);
    TWorkbook book(nullptr, nullptr);
    TXlsRecordLoader loader(source, *book.Globals);
    loader.ReadHeader();
    TRecordPtr<TxBaseRecord> first = loader.LoadRawRecordWithContinue();
    TRecordPosition pos{first.get(), 0};
    std::vector<uint8_t> out(4);
    ReadContinuedArray(pos, std::span<uint8_t>(out).first(2));
    ReadContinuedMem(pos, out, &loader, 2, 2);
    EXPECT_EQ(Text(out), "wxyz");
}
