// The records of chart substreams in their kept classes (the class each id
// gets is in MiscRecordsTest): the fields CRTLAYOUT12 and CRTMLFRT read, and
// the loaders keeping an embedded chart's and a chart sheet's records in
// those classes.
#include "biff/MiscRecords.h"
#include "model/ChartKeptRecords.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "LoaderTestSupport.h"

#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;

namespace {

TRecordPtr<TxBaseRecord> KeptRecord(int32_t id, const std::vector<uint8_t>& body)
{
    TRecordPtr<TContinueRecord> none;
    return CreateMiscRecord(id, body, none);
}

// A CRTLAYOUT12 body: frame header, check sum, flags word at 16, the four
// mode words at 18..24, then the rectangle.
std::vector<uint8_t> Layout12(unsigned flags, unsigned m1, unsigned m2, unsigned m3, unsigned m4)
{
    Bytes b;
    b.u16(0x089D).u16(0).u32(0).u32(0).u32(0).u16(flags).u16(m1).u16(m2).u16(m3).u16(m4);
    for (int i = 0; i < 32; ++i)
        b.u8(0);
    return b.v;
}

// A 30-byte CRTMLFRT body with the token words at 18, 22 and 24.
std::vector<uint8_t> MlFrt(unsigned w18, unsigned w22, unsigned w24, size_t size = 30)
{
    Bytes b;
    b.u16(0x089E).u16(0).u32(0).u32(0).u16(5).u16(0).u16(0).u16(w18).u16(0).u16(w22).u16(w24);
    while (b.v.size() < size)
        b.u8(0);
    b.v.resize(size);
    return b.v;
}

template <class T>
bool Is(const TBaseRecord* r)
{
    return dynamic_cast<const T*>(r) != nullptr;
}

} // namespace

TEST(ChartKeptRecords, CreateTakesTheChainOver)
{
    TRecordPtr<TContinueRecord> chain = MakeRecord<TContinueRecord>(std::vector<uint8_t>{7, 8});
    TRecordPtr<TxChartBaseRecord> record = TxChartBaseRecord::Create(0x1025, chain, {1, 2});
    EXPECT_FALSE(chain);
    ASSERT_TRUE(record->GetContinue());
    EXPECT_EQ(record->GetPieces().size(), 2u);
    TRecordPtr<TxChartBaseRecord> bare = TxChartBaseRecord::CreateFromData(0x1025, {1, 2});
    EXPECT_FALSE(bare->GetContinue());
    EXPECT_EQ(bare->GetId(), 0x1025);
}

TEST(ChartKeptRecords, AutoLayoutType)
{
    const struct {
        std::vector<uint8_t> Body;
        int32_t Type;
    } cases[] = {
        {Layout12(0, 0, 0, 0, 0), 0},
        // Bits 1-4 of the flags word.
        {Layout12(0x0006, 0, 0, 0, 0), 3},
        {Layout12(0x001F, 0, 0, 0, 0), 15},
        {Layout12(0x0020, 0, 0, 0, 0), 0},
        // Any mode word set: laid out by hand, whatever the flags say.
        {Layout12(0x0006, 0, 0, 0, 1), 7},
        {Layout12(0x0000, 1, 0, 0, 0), 7},
        {Layout12(0x0004, 0, 2, 0, 0), 7},
        // A body too short for the fields reads them as zero.
        {{0x9D, 0x08}, 0},
        {{}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Body));
        TRecordPtr<TxBaseRecord> record = KeptRecord(0x089D, c.Body);
        ASSERT_TRUE(Is<TCrtLayout12Record>(record.get()));
        EXPECT_EQ(static_cast<const TCrtLayout12Record&>(*record).GetAutoLayoutType(), c.Type);
    }
}

TEST(ChartKeptRecords, MlFrtWordsAndTokenValue)
{
    const struct {
        std::vector<uint8_t> Body;
        int32_t Token;
    } cases[] = {
        {MlFrt(19, 34, 35), 0}, {MlFrt(19, 34, 36), 2}, {MlFrt(19, 34, 37), 1}, {MlFrt(19, 34, 38), 3},
        {MlFrt(19, 34, 39), 4}, {MlFrt(19, 34, 43), 8}, {MlFrt(19, 34, 44), 9},
        // Values outside the tokens, other kinds and other sizes: the default.
        {MlFrt(19, 34, 34), -5}, {MlFrt(19, 34, 45), -5}, {MlFrt(18, 34, 35), -5}, {MlFrt(19, 33, 35), -5},
        {MlFrt(19, 34, 35, 31), -5}, {MlFrt(19, 34, 35, 29), -5}, {{}, -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Body));
        TRecordPtr<TxBaseRecord> record = KeptRecord(0x089E, c.Body);
        ASSERT_TRUE(Is<TCrtMlFrtRecord>(record.get()));
        EXPECT_EQ(static_cast<const TCrtMlFrtRecord&>(*record).GetTokenValue(-5), c.Token);
    }
    TRecordPtr<TxBaseRecord> record = KeptRecord(0x089E, MlFrt(19, 34, 35));
    const auto& ml = static_cast<const TCrtMlFrtRecord&>(*record);
    EXPECT_EQ(ml.GetWord12(), 5);
    EXPECT_EQ(ml.GetWord18(), 19);
    EXPECT_EQ(static_cast<const TCrtMlFrtRecord&>(*KeptRecord(0x089E, {1, 2})).GetWord18(), 0);
}

TEST(ChartKeptRecords, LoadersKeepChartSubstreamsInTheirClasses)
{
    // An embedded chart after a chart OBJ of a worksheet's drawing, with a
    // record that goes on in a CONTINUE, and a chart sheet of the same records.
    Stream chart;
    chart.rec(0x1002, Bytes().u32(0).u32(0).u32(0).u32(0))
        .rec(0x1033, Bytes())
        .rec(0x1015, Bytes().u32(1).u32(2).u32(3).u32(4).u8(3).u8(1).u16(0x1F))
        .rec(0x1033, Bytes())
        .rec(0x089D, Layout12(0x0006, 0, 0, 0, 0))
        .rec(0x089E, MlFrt(19, 34, 37))
        .rec(0x1034, Bytes())
        .rec(0x1025, Bytes().u8(2).u8(2))
        .rec(0x003C, Bytes().u8(9).u8(9))
        .rec(0x1034, Bytes());
    Stream cells;
    cells.rec(0x00EC, Bytes().u32(0xF0000F))
        .rec(0x005D, Bytes().u16(0x15).u16(0x12).u16(5).u16(1).u16(0).u32(0).u32(0).u32(0).u16(0).u16(0))
        .rec(0x0809, BofBody(0x20))
        .bytes(chart.v)
        .rec(0x000A, Bytes());
    auto book = LoadBiff8Stream(BuildWorkbook(Stream(), {{"S", 0x10, cells}, {"C", 0x20, chart}}));
    auto classes = [](const std::vector<const TBaseRecord*>& records) {
        std::vector<std::string> out;
        for (const TBaseRecord* r : records) {
            const char* name = Is<TChartChartRecord>(r)    ? "CHART"
                               : Is<TCrtLayout12Record>(r) ? "LAYOUT"
                               : Is<TCrtMlFrtRecord>(r)    ? "MLFRT"
                               : Is<TxChartBaseRecord>(r)  ? "chart"
                                                           : "other";
            out.push_back(name);
            // The TEXT keeps its CONTINUE as its chain.
            if (r->GetId() == 0x1025) {
                EXPECT_EQ(static_cast<const TxBaseRecord*>(r)->GetPieces().size(), 2u);
            }
        }
        return out;
    };
    const std::vector<std::string> expected{"CHART", "chart", "chart", "chart", "LAYOUT", "MLFRT",
                                            "chart", "chart", "chart"};
    const TSheet* sheet = book->Sheets->GetSheet(0);
    ASSERT_TRUE(sheet->Drawing);
    std::vector<const TBaseRecord*> embedded;
    for (int32_t i = 0; i < sheet->Drawing->Count(); ++i) {
        const int32_t id = sheet->Drawing->GetItem(i)->GetId();
        if (id != 0x00EC && id != 0x005D && id != 0x0809 && id != 0x000A)
            embedded.push_back(sheet->Drawing->GetItem(i));
    }
    EXPECT_EQ(classes(embedded), expected);
    const auto* chartSheet = dynamic_cast<const TZvChart*>(book->Sheets->GetSheet(1));
    ASSERT_TRUE(chartSheet);
    std::vector<const TBaseRecord*> own;
    for (int32_t i = 0; i < chartSheet->ChartRecords.Count(); ++i)
        own.push_back(chartSheet->ChartRecords.GetItem(i));
    EXPECT_EQ(classes(own), expected);
}
