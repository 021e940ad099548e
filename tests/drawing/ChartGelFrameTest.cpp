// GELFRAME records: an OfficeArt property table that continues in the
// GELFRAME records after the first.
#include <gtest/gtest.h>

#include "core/ZuraVezException.h"
#include "drawing/chart/ChartGelFrame.h"
#include "drawing/EscherTestSupport.h"

namespace {

using namespace zv;
using zv::test::Put16;
using zv::test::Put32;

// An OPT of two entries: fill type 7 (0x180) and fill colour 0x0000FF
// (0x181), split after split bytes into GELFRAMEs.
std::vector<TChartRecordPtr> GelFrames(size_t split, int32_t extraId = chartid::GelFrame)
{
    TBytes opt;
    Put16(opt, 2 << 4 | 3);
    Put16(opt, 0xF00B);
    Put32(opt, 12);
    Put16(opt, 0x180);
    Put32(opt, 7);
    Put16(opt, 0x181);
    Put32(opt, 0x0000FF);
    std::vector<TChartRecordPtr> list;
    list.push_back(std::make_unique<TChartRecord>(chartid::Begin, TBytes{}));
    list.push_back(std::make_unique<TChartRecord>(chartid::GelFrame, TBytes(opt.begin(), opt.begin() + split)));
    if (split < opt.size())
        list.push_back(std::make_unique<TChartRecord>(extraId, TBytes(opt.begin() + split, opt.end())));
    list.push_back(std::make_unique<TChartRecord>(chartid::End, TBytes{}));
    return list;
}

TEST(ChartGelFrame, PropertyTableAcrossRecords)
{
    for (size_t split : {20u, 12u, 8u}) {
        SCOPED_TRACE(split);
        const auto list = GelFrames(split);
        size_t next = 0;
        const TShapeOptions options = ReadChartGelFrame(list, 1, &next);
        EXPECT_EQ(options.GetUInt(0x180, 0), 7u);
        EXPECT_EQ(options.GetUInt(TShapeOptions::FillColor, 0), 0xFFu);
        EXPECT_EQ(next, split == 20u ? 2u : 3u);
    }
}

TEST(ChartGelFrame, TableRunningPastItsRecordsIsAnEscherError)
{
    auto code = [](const std::vector<TChartRecordPtr>& list, size_t index) {
        try {
            ReadChartGelFrame(list, index);
        } catch (const EZuraVezXlsAdapterException& e) {
            return e.ErrorCode();
        }
        return XlsErr::InternalError;
    };
    // Continued in a record of another kind, or in none.
    EXPECT_EQ(code(GelFrames(12, chartid::LineFormat), 1), XlsErr::EscherLoadError);
    auto cut = GelFrames(12);
    cut.erase(cut.begin() + 2);
    EXPECT_EQ(code(cut, 1), XlsErr::EscherLoadError);
    // No header, or not a GELFRAME.
    EXPECT_EQ(code(GelFrames(4), 1), XlsErr::EscherLoadError);
    EXPECT_EQ(code(GelFrames(20), 0), XlsErr::EscherLoadError);
}

} // namespace
