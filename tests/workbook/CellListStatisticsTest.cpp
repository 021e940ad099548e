// Cell-list book-keeping: range figures and repeated values, rows kept
// together, the used range of DIMENSIONS and the blocks of rows.
#include <gtest/gtest.h>

#include "model/CellList.h"
#include "model/CellListMaintenance.h"
#include "model/CellValueComparer.h"
#include "model/Sheet.h"
#include "model/WorkbookGlobals.h"
#include "workbook/RangeStatistics.h"

namespace zv {
namespace {

struct TFixture {
    TWorkbookGlobals Globals{nullptr};
    TWorkSheet Sheet{&Globals, false, false, NewSheetGuid()};
    TCellList& Cells() { return *Sheet.Cells; }
};

TEST(CellListStatistics, FiguresAndRepeatedValues)
{
    TFixture f;
    f.Cells().SetText(0, 0, 0, u"a");
    f.Cells().SetText(1, 0, 0, u"A");
    f.Cells().SetText(2, 0, 0, u"b");
    f.Cells().SetText(3, 0, 0, u"a");
    f.Cells().SetNumberValue(0, 1, 0, 1);
    f.Cells().SetNumberValue(1, 1, 0, 5);
    f.Cells().SetNumberValue(2, 1, 0, -2);
    f.Cells().SetNumberValue(3, 1, 0, 5);
    const std::vector<TXlsCellRange> all = {TXlsCellRange::Create(1, 1, 1048576, 16384)};

    const TRangeStatistics s = GetRangeStatistics(f.Sheet, f.Globals, all);
    EXPECT_EQ(s.Count, 4);
    EXPECT_DOUBLE_EQ(s.Sum, 9);
    EXPECT_DOUBLE_EQ(s.Min, -2);
    EXPECT_DOUBLE_EQ(s.Max, 5);
    EXPECT_EQ(GetRangeStatistics(f.Sheet, f.Globals, {TXlsCellRange::Create(1, 1, 4, 1)}).Count, 0);

    // a, A, b, a in column A: the first two cells when A is met, the fourth
    // alone when it is.
    std::vector<TStatisticsCell> repeated;
    std::vector<double> numbers;
    const double sum = SumRanges(f.Sheet, f.Globals, {TXlsCellRange::Create(1, 1, 4, 1)}, &numbers, &repeated);
    EXPECT_EQ(sum, 0);
    EXPECT_TRUE(numbers.empty());
    EXPECT_EQ(repeated, (std::vector<TStatisticsCell>{{1, 1}, {2, 1}, {4, 1}}));
    repeated.clear();
    EXPECT_DOUBLE_EQ(SumRanges(f.Sheet, f.Globals, {TXlsCellRange::Create(1, 2, 4, 2)}, &numbers, &repeated), 9);
    EXPECT_EQ(numbers, (std::vector<double>{1, 5, -2, 5}));
    EXPECT_EQ(repeated, (std::vector<TStatisticsCell>{{2, 2}, {4, 2}}));
}

TEST(CellListStatistics, CaseInsensitiveComparer)
{
    const TCellValue a = TCellValue::FromString(u"abc"), b = TCellValue::FromString(u"ABC");
    EXPECT_TRUE(TObjectCaseInsensitiveComparer::Equals(a, b));
    EXPECT_EQ(TObjectCaseInsensitiveComparer::GetHashCode(a), TObjectCaseInsensitiveComparer::GetHashCode(b));
    EXPECT_EQ(TObjectCaseInsensitiveComparer::Compare(a, b), 0);
    // Different kinds order by kind: a number before a text.
    EXPECT_LT(TObjectCaseInsensitiveComparer::Compare(TCellValue::FromNumber(9), a), 0);
    EXPECT_FALSE(TObjectCaseInsensitiveComparer::Equals(TCellValue::FromNumber(1), TCellValue::FromBoolean(true)));
    EXPECT_LT(TObjectCaseInsensitiveComparer::Compare(TCellValue::FromBoolean(false), TCellValue::FromBoolean(true)),
              0);
    EXPECT_TRUE(TObjectCaseInsensitiveComparer::Equals(TCellValue(), TCellValue()));
}

TEST(CellListStatistics, RowsKeptTogether)
{
    TFixture f;
    f.Cells().SetNumberValue(6, 0, 0, 1);
    EXPECT_FALSE(HasKeepRowsTogether(f.Cells()));
    SetKeepRowsTogether(f.Cells(), 2, 5, 2, false);
    EXPECT_EQ(GetKeepRowsTogether(f.Cells(), 1), 0);
    EXPECT_EQ(GetKeepRowsTogether(f.Cells(), 4), 2);
    EXPECT_TRUE(f.Cells().HasRowRecord(3));
    // A lower level does not replace a higher one unless asked.
    SetKeepRowsTogether(f.Cells(), 3, 4, 1, false);
    EXPECT_EQ(GetKeepRowsTogether(f.Cells(), 3), 2);
    SetKeepRowsTogether(f.Cells(), 3, 4, 1, true);
    EXPECT_EQ(GetKeepRowsTogether(f.Cells(), 3), 1);
    // Level 0 makes no ROW records, and stops at the last row.
    SetKeepRowsTogether(f.Cells(), 0, 1000, 0, true);
    EXPECT_FALSE(HasKeepRowsTogether(f.Cells()));
    EXPECT_FALSE(f.Cells().HasRowRecord(100));
}

TEST(CellListStatistics, DimensionsAndRowBlocks)
{
    TFixture f;
    for (int32_t row = 2; row <= 4; ++row) {
        f.Cells().EnsureRowRecord(row);
        f.Cells().SetNumberValue(row, 1, 0, row);
        f.Cells().SetNumberValue(row, 3, 0, row);
    }
    const TSaveDimensions d = CalcDimensions(f.Sheet);
    EXPECT_EQ(d.FirstRow, 2);
    EXPECT_EQ(d.LastRowPlus1, 5);
    EXPECT_EQ(d.FirstCol, 1);
    EXPECT_EQ(d.LastColPlus1, 4);
    // A merged range widens it.
    f.Sheet.MergedCells->AddRange(0, 5, 1, 7);
    EXPECT_EQ(CalcDimensions(f.Sheet).LastColPlus1, 8);
    EXPECT_EQ(CalcDimensions(f.Sheet).FirstRow, 0);
    // So does a note on a cell that holds nothing (1-based J3: column 9).
    class TNote final : public TCellNote {
    public:
        TNote() : TCellNote(3, 10) {}
        TRecordPtr<TBaseRecord> Clone() const override { return MakeRecord<TNote>(); }
        int32_t GetId() const override { return 0x001C; }
    };
    f.Sheet.Notes->AddOrReplace(MakeRecord<TNote>());
    EXPECT_EQ(CalcDimensions(f.Sheet).LastColPlus1, 10);

    EXPECT_EQ(RowBlocks(f.Cells()).size(), 1u);
    f.Cells().SetNumberValue(32, 0, 0, 1);
    const std::vector<TRowBlock> blocks = RowBlocks(f.Cells());
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].FirstRow, 0);
    EXPECT_EQ(blocks[0].LastRow, 31);
    EXPECT_EQ(blocks[1].FirstRow, 32);
    EXPECT_EQ(blocks[1].LastRow, 32);
}

} // namespace
} // namespace zv
