// Merged cells, row and column formats, sizes and outlines through the
// workbook object.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ErrorCodes.h"
#include "FakeLoaders.h"
#include "WorkbookFixtures.h"
#include "core/SheetLimits.h"
#include "core/ExcelMetrics.h"
#include "model/Sheet.h"
#include "platform/Stream.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

using zvtest::CodeOf;

using test::TRec;

// Checks row, column, merge, outline and size calls of the workbook object against a small BIFF8
// book built in memory. The fixture writes the records under test into the first of two sheets and
// opens the result from a stream; the tests then read and edit the active sheet through the file
// object. Records count rows and columns from 0, the calls from 1, so a record at (3, 6) is the
// cell in row 4, column 7. Until OpenSheet has run the file is not open, which the test of the
// error order relies on.
class RowsColsTest : public ::testing::Test {
protected:
    void OpenSheet(const std::vector<TRec>& records)
    {
        // The second sheet gets no records, so index 2 serves as an empty sheet and index 3 is the
        // first that is refused.
        test::TBiff8Book book = test::SimpleBook({"Sheet1", "Sheet2"});
        for (const TRec& r : records)
            test::AddToSheet(book, 0, r);
        TMemoryStream stream(test::CompoundFile({{u"Workbook", book.Build()}}));
        file.OpenFromStream(stream);
    }

    TSheet& Sheet() { return file.ActiveSheet(); }

    // Declared before file, so it is constructed first and destroyed after it; keep this order.
    test::TFakeLoaders loaders;
    TXlsFile file;
};

TEST_F(RowsColsTest, ChecksComeInOrder)
{
    // Row and column are invalid here too, so 1002 proves that the open check runs before the
    // argument checks.
    EXPECT_EQ(CodeOf([&] { file.GetMergedRange(0, 0); }), 1002);  // no open file first
    EXPECT_EQ(CodeOf([&] { file.GetRowHeightAt(1); }), 1002);
    EXPECT_EQ(CodeOf([&] { file.RowColSize().GetRowHeight(1, false); }), 1002);
    OpenSheet({});
    // Both arguments are 0; answering the row's code shows that the row is checked before the
    // column.
    EXPECT_EQ(CodeOf([&] { file.GetMergedRange(0, 0); }), 1003);  // then the row
    EXPECT_EQ(CodeOf([&] { file.GetMergedRange(1, MaxColumn() + 2); }), 1004);
    // The first corner is valid, so the error can come only from checking the second one.
    EXPECT_EQ(CodeOf([&] { file.MergeCells(1, 1, MaxRow() + 2, 1); }), 1003);
    EXPECT_EQ(CodeOf([&] { file.GetSheetRowHeight(3, 1, false); }), 34);  // the sheet index last
    EXPECT_EQ(CodeOf([&] { file.GetSheetRowCount(9); }), 34);
    EXPECT_EQ(CodeOf([&] { file.GetUsedColCount(0, false); }), 34);
    // Column 0 throws here, while its counterpart ColFromIndex answers 0 for position 0.
    EXPECT_EQ(CodeOf([&] { file.ColToIndex(1, 0); }), 1004);
}

TEST_F(RowsColsTest, MergedRanges)
{
    OpenSheet({});
    // A cell outside all merges answers itself as a range of one cell, not a null range.
    EXPECT_EQ(file.GetMergedRange(3, 3), TXlsCellRange::Create(3, 3, 3, 3));
    file.MergeCells(4, 4, 2, 2);  // corners in any order: B2:D4
    file.MergeCells(1, 6, 1, 7);
    for (int32_t r = 2; r <= 4; ++r)
        for (int32_t c = 2; c <= 4; ++c)
            EXPECT_EQ(file.GetMergedRange(r, c), TXlsCellRange::Create(2, 2, 4, 4));
    EXPECT_EQ(file.GetMergedRange(5, 2), TXlsCellRange::Create(5, 2, 5, 2));
    EXPECT_EQ(file.GetMergedRangeCount(), 2);
    // The index starts at 1 and follows the order of merging: F1:G1 is second although it lies
    // above B2:D4.
    EXPECT_EQ(file.GetMergedRangeByIndex(2), TXlsCellRange::Create(1, 6, 1, 7));

    std::u16string message;
    EXPECT_EQ(CodeOf([&] { file.GetMergedRangeByIndex(3); }, &message), 1005);
    EXPECT_NE(message.find(u"CellMergedIndex"), std::u16string::npos);

    // The cursor starts at 0 and moves on with each range found; at the end the answer is a null
    // range and the cursor stays at the count, 2.
    int32_t pos = 0;
    EXPECT_EQ(file.NextMergedRange(pos), TXlsCellRange::Create(2, 2, 4, 4));
    EXPECT_EQ(file.NextMergedRange(pos), TXlsCellRange::Create(1, 6, 1, 7));
    EXPECT_TRUE(file.NextMergedRange(pos).IsNull());
    EXPECT_EQ(pos, 2);

    // Unmerging needs the exact bounds: B2:C4 lies inside B2:D4 but is not equal to it, so both
    // ranges remain.
    file.UnmergeCells(2, 2, 4, 3);  // no range has these bounds
    EXPECT_EQ(file.GetMergedRangeCount(), 2);
    // The corners are reversed again and mean A1:C3, which overlaps B2:D4 only in part; that is
    // enough to remove it, while F1:G1 lies outside.
    file.UnmergeAllInRange(3, 3, 1, 1, false);  // meets B2:D4 only
    EXPECT_EQ(file.GetMergedRangeCount(), 1);
    file.UnmergeCells(1, 6, 1, 7);
    EXPECT_EQ(CodeOf([&] { file.GetMergedRangeByIndex(1); }), 1006);  // an empty list
}

TEST_F(RowsColsTest, UsedColumnsAndRowAndColumnFormats)
{
    // Cells in A1 and G4, a row 6 without format, a row 7 with format 21, and a run over columns
    // 10 to 13 with format 17.
    OpenSheet({test::Number(0, 0, 15, 1), test::Number(3, 6, 15, 2), test::Row(5, 300, false, 0),
               test::Row(6, 300, true, 21), test::ColInfo(9, 12, 3000, 17)});
    const int32_t sheet = file.GetActiveSheetIndex();
    EXPECT_EQ(file.GetUsedColCount(sheet, false), 7);  // cells in columns 1 and 7
    EXPECT_EQ(file.GetUsedColCount(sheet, true), 13);  // the runs reach column 13
    EXPECT_EQ(file.GetUsedColCount(2, false), 0);      // an empty sheet
    // The last ROW record decides, not the last cell, which is in row 4.
    EXPECT_EQ(file.GetSheetRowCount(sheet), 7);

    EXPECT_EQ(file.GetRowXF(3), -1);  // no ROW record
    EXPECT_EQ(file.GetRowXF(6), -1);  // a record without format
    EXPECT_EQ(file.GetRowXF(7), 21);
    EXPECT_TRUE(file.IsEmptyRow(3));
    EXPECT_FALSE(file.IsEmptyRow(6));
    file.SetRowXF(6, -1, false);  // a record: stored as 0
    EXPECT_EQ(file.GetRowXF(6), 0);
    file.SetRowXF(30, -1, false);  // no record: nothing
    EXPECT_TRUE(file.IsEmptyRow(30));

    EXPECT_EQ(file.GetColXF(1), -1);
    EXPECT_EQ(file.GetColXF(10), 17);
    EXPECT_TRUE(file.IsEmptyColumn(8));
    // The last argument carries the format on to existing cells: A1 was loaded with 15 and answers
    // 5 below.
    file.SetColXF(1, 5, true);
    EXPECT_EQ(file.GetColXF(1), 5);
    EXPECT_EQ(file.GetCellXF(sheet, 1, 1), 5);
    file.SetColRangeXF(20, 21, -1, false);  // negative on columns without runs: nothing
    EXPECT_TRUE(file.IsEmptyColumn(20));
    EXPECT_EQ(file.GetRowOptions(4), 0x0100);  // rows with cells get a ROW record when loaded
    EXPECT_EQ(file.GetRowOptions(10), 0);
    file.SetRowOptions(10, 0x0120);
    EXPECT_EQ(file.GetRowOptions(10), 0x0120);
    file.SetColOptions(30, 0x0001);
    EXPECT_EQ(file.GetColOptions(30), 0x0001);
}

TEST_F(RowsColsTest, HeightsWidthsAndHiddenLines)
{
    // Columns 2 and 3 store the same width, 2340, and differ only in their options, 0 and 2. The
    // last record supplies the default width of 2600.
    OpenSheet({test::DefaultRowHeight(0, 300), test::Row(1, 400, false, 0), test::ColInfo(0, 0, 0, 15, 1),
               test::ColInfo(1, 1, 2340, 15, 0), test::ColInfo(2, 2, 2340, 15, 2), test::Word(0x0099, 2600)});
    EXPECT_EQ(file.GetRowHeightAt(1), 300);  // no record: the default
    EXPECT_EQ(file.GetRowHeightAt(2), 400);
    file.SetRowHidden(2, true);
    EXPECT_EQ(file.GetRowHeightAt(2), 400);  // a hidden row keeps its height
    // The last argument makes a hidden row count as 0; its stored height of 400 is untouched.
    EXPECT_EQ(file.GetSheetRowHeight(file.GetActiveSheetIndex(), 2, true), 0);
    EXPECT_TRUE(file.IsRowHidden(2));
    EXPECT_EQ(file.GetDefaultRowHeightFor(false), 300);
    // Follows the default font.
    EXPECT_EQ(file.GetDefaultRowHeightFor(true),
              ExcelMetrics::RowHeightForFont(file.RowColSize().GetDefaultFont()));
    // Keeps the check above meaningful: the font's height must not happen to equal the stored
    // default.
    EXPECT_NE(file.GetDefaultRowHeightFor(true), 300);

    EXPECT_EQ(file.GetColWidthAt(1), 2600);  // hidden, width 0: the default
    EXPECT_EQ(file.GetColWidthHiddenZero(1, true), 0);
    EXPECT_EQ(file.GetColWidthAt(2), 2600);  // automatic 2340 follows the default
    EXPECT_EQ(file.GetColWidthAt(3), 2340);  // a set 2340 stays
    EXPECT_EQ(file.GetColWidthAt(9), 2600);
    file.SetColHidden(9, false);  // no run: nothing
    EXPECT_TRUE(file.IsEmptyColumn(9));
    file.SetColWidth(9, 4000);
    EXPECT_EQ(file.GetColWidthAt(9), 4000);
    // Setting a width also sets option 2, which column 3 carries above; without it a width of 2340
    // would read as the default.
    EXPECT_EQ(file.GetColOptions(9), 0x0002);
    file.SetColHidden(9, true);
    EXPECT_TRUE(file.IsColHidden(9));
    file.SetColRangeWidth(20, 22, 5000);
    EXPECT_EQ(file.GetSheetColWidth(file.GetActiveSheetIndex(), 21, false), 5000);

    EXPECT_TRUE(file.IsRowAutoHeight(1));
    file.SetRowHeight(5, 500);
    EXPECT_FALSE(file.IsRowAutoHeight(5));
    file.SetRowAutoHeight(5, true);
    EXPECT_TRUE(file.IsRowAutoHeight(5));

    EXPECT_EQ(file.GetColAutofitLevel(4), 0);
    file.SetColAutofitInfo(4, 2, true, 1.1, 10, -1, -1);
    EXPECT_EQ(file.GetColAutofitLevel(4), 2);

    const std::vector<TColumnBlock> blocks = file.GetColumnBlocks(file.GetActiveSheetIndex(), 1, 3);
    ASSERT_EQ(blocks.size(), 3u);
    // A block holds the stored width: 2340 here, where GetColWidthAt(2) answers 2600.
    EXPECT_EQ(blocks[1], TColumnBlock::Create(2, 2, 2340, 0, 15));
}

TEST_F(RowsColsTest, CellsOfARowByPosition)
{
    OpenSheet({test::Number(0, 2, 15, 1), test::Number(0, 7, 15, 2), test::Row(0, 255, false, 0),
               test::Number(4, 1, 15, 3)});
    EXPECT_EQ(file.ColCountInRow(1), 2);
    EXPECT_EQ(file.ColCountInRow(9), 0);
    struct Case {
        int32_t index, col;
    };
    // Positions start at 1; one outside the row's two cells answers column 0 instead of throwing.
    for (Case c : {Case{1, 3}, Case{2, 8}, Case{3, 0}, Case{0, 0}, Case{-1, 0}})
        EXPECT_EQ(file.ColFromIndex(1, c.index), c.col) << c.index;
    // The reverse direction, so index holds a column and col the expected position. The answer is
    // the first cell at or after the column: 5 gives 2, the cell in column 8, and 9 gives 3, one
    // past the count.
    for (Case c : {Case{2, 1}, Case{3, 1}, Case{5, 2}, Case{8, 2}, Case{9, 3}})
        EXPECT_EQ(file.ColToIndex(1, c.index), c.col) << c.index;
    EXPECT_EQ(file.ColToIndex(50, 3), 0);  // past the last stored row
    EXPECT_EQ(file.ColFromIndex(file.GetActiveSheetIndex(), 1, 2), 8);
}

TEST_F(RowsColsTest, OutlineLevelsAndSummaries)
{
    OpenSheet({});
    std::u16string message;
    EXPECT_EQ(CodeOf([&] { file.SetRowOutlineLevel(1, 2, 8); }, &message), 1005);
    EXPECT_NE(message.find(u"OutlineLevel"), std::u16string::npos);
    file.SetRowOutlineLevel(1, 10, 0);  // level 0 on rows without records: nothing
    EXPECT_TRUE(file.IsEmptyRow(5));
    EXPECT_EQ(file.GetRowOutlineLevel(5), 0);

    // Rows 3 to 5 grouped at level 1 under the summary row 6.
    file.SetRowOutlineLevel(3, 5, 1);
    file.SetRowHeight(6, 255);
    // The summary is the row just below a group, with a lower level than the row above it: row 6
    // has level 0 after row 5 with level 1. Row 2, just above the group, does not qualify.
    EXPECT_TRUE(file.IsSummaryRow(6));
    EXPECT_FALSE(file.IsSummaryRow(5));
    EXPECT_FALSE(file.IsSummaryRow(2));
    EXPECT_FALSE(file.IsRowGroupCollapsed(6));

    EXPECT_EQ(file.SetRowGroupCollapsed(6, true), 1);
    for (int32_t r = 3; r <= 5; ++r)
        EXPECT_TRUE(file.IsRowHidden(r)) << r;
    EXPECT_FALSE(file.IsRowHidden(6));
    EXPECT_TRUE(file.IsRowGroupCollapsed(6));
    EXPECT_EQ(file.SetRowGroupCollapsed(5, true), 0);  // not a summary row

    EXPECT_EQ(file.SetRowGroupCollapsed(6, false), 1);
    for (int32_t r = 3; r <= 5; ++r)
        EXPECT_FALSE(file.IsRowHidden(r)) << r;
    EXPECT_FALSE(file.IsRowGroupCollapsed(6));
}

TEST_F(RowsColsTest, ExpandingKeepsCollapsedInnerGroups)
{
    OpenSheet({});
    // Outer group rows 2-7 (summary 8); inner group rows 3-4 at level 2 with
    // summary row 5, collapsed.
    file.SetRowOutlineLevel(2, 7, 1);
    // Must follow the call for rows 2 to 7, which would otherwise set rows 3 and 4 back to level
    // 1.
    file.SetRowOutlineLevel(3, 4, 2);
    file.SetRowHeight(8, 255);
    // Row 5 is both a summary, being at level 1 below row 4 at level 2, and a member of the outer
    // group.
    EXPECT_TRUE(file.IsSummaryRow(5));
    file.SetRowGroupCollapsed(5, true);
    file.SetRowGroupCollapsed(8, true);
    for (int32_t r = 2; r <= 7; ++r)
        EXPECT_TRUE(file.IsRowHidden(r)) << r;
    // Expanding shows the outer rows but passes over those under a summary still marked collapsed,
    // so rows 3 and 4 stay hidden.
    file.SetRowGroupCollapsed(8, false);
    EXPECT_FALSE(file.IsRowHidden(2));
    EXPECT_FALSE(file.IsRowHidden(5));
    EXPECT_TRUE(file.IsRowHidden(3));  // the inner group stays collapsed
    EXPECT_TRUE(file.IsRowHidden(4));
    EXPECT_TRUE(file.IsRowGroupCollapsed(5));
}

TEST_F(RowsColsTest, CollapsingToALevel)
{
    OpenSheet({});
    file.SetRowOutlineLevel(2, 5, 1);
    file.SetRowOutlineLevel(3, 4, 2);
    file.SetRowHeight(6, 255);
    file.CollapseRowOutline(2, 1, 1, 6);  // show level 1, hide level 2
    EXPECT_FALSE(file.IsRowHidden(2));
    EXPECT_TRUE(file.IsRowHidden(3));
    EXPECT_TRUE(file.IsRowHidden(4));
    EXPECT_FALSE(file.IsRowHidden(5));
    // Hiding by level also marks the summary: row 5 stays visible and gets the collapsed bit 0x10,
    // as rows 3 and 4 above it are hidden.
    EXPECT_EQ(file.GetRowOptions(5) & 0x10, 0x10);  // the summary of the hidden group
    file.CollapseRowOutline(9, 0, 1, 100);  // every level shown; cut to the used rows
    EXPECT_FALSE(file.IsRowHidden(3));

    // Columns mirror the rows: the summary is the column to the right of the group, here column 4
    // after columns 2 and 3.
    file.SetColOutlineLevel(2, 3, 1);
    file.SetColWidth(4, 3000);
    EXPECT_TRUE(file.IsSummaryCol(4));
    file.SetColGroupCollapsed(4, true);
    EXPECT_TRUE(file.IsColHidden(2));
    EXPECT_TRUE(file.IsColGroupCollapsed(4));
    file.CollapseColOutline(8, 0, 1, 10);
    EXPECT_FALSE(file.IsColHidden(3));
}

TEST_F(RowsColsTest, SubtotalFunctionNames)
{
    struct Case {
        int32_t function;
        const char16_t* name;
    };
    // Codes above 100 share the name of the code 100 lower, so 103 and 3 are both Count; 0 falls
    // back to Total.
    for (Case c : {Case{101, u"Average"}, Case{3, u"Count"}, Case{103, u"Count"}, Case{4, u"Max"}, Case{5, u"Min"},
                   Case{6, u"Product"}, Case{7, u"StdDev"}, Case{8, u"StdDevp"}, Case{9, u"Total"},
                   Case{109, u"Total"}, Case{10, u"Var"}, Case{111, u"Varp"}, Case{0, u"Total"}})
        EXPECT_EQ(TExcelFile::GetSubtotalFunctionName(c.function), c.name) << c.function;
}

TEST_F(RowsColsTest, MetricsOfTheActiveSheet)
{
    OpenSheet({test::DefaultRowHeight(0, 300), test::Row(2, 450, false, 0), test::ColInfo(1, 1, 512, 15, 2)});
    IRowColSize& sizes = file.RowColSize();
    // Heights turn into pixels at 15 units each: 450 gives 30, and the default 300 gives 20.
    EXPECT_EQ(ExcelMetrics::RowHeightInPixels(sizes, 3), 30);
    EXPECT_EQ(ExcelMetrics::RowHeightInPixels(sizes, 1), 20);  // no record: the stored default
    EXPECT_TRUE(sizes.IsRowUndefined(1));
    EXPECT_FALSE(sizes.IsRowUndefined(3));
    // A width unit is 1/256 of a character 7 pixels wide: 512 / 256 * 7 = 14.
    EXPECT_EQ(ExcelMetrics::ColWidthInPixels(sizes, 2), 14);
    EXPECT_DOUBLE_EQ(ExcelMetrics::ColumnWidthDisplayFactor(sizes), 256.0 / 7);
    EXPECT_EQ(CodeOf([&] { sizes.GetRowHeight(0, false); }), 1003);
    EXPECT_EQ(CodeOf([&] { sizes.GetColWidth(MaxColumn() + 2, false); }), 1004);

    sizes.SetHeightCorrection(2.0);  // outside the open range 0..2: kept
    EXPECT_EQ(sizes.GetHeightCorrection(), 1.0);
    sizes.SetHeightCorrection(1.5);
    EXPECT_DOUBLE_EQ(ExcelMetrics::RowHeightDisplayFactor(sizes), 1.5 * 14.83);
    // Unlike the height correction, which ignores a bad value silently, a bad scaling throws.
    EXPECT_EQ(CodeOf([&] { sizes.SetScreenScaling(99); }), 1005);

    EXPECT_FALSE(sizes.GetShowFormulas());
    sizes.SetShowFormulas(true);
    EXPECT_TRUE(sizes.GetShowFormulas());
    // Showing formulas halves the units per pixel, so columns come out twice as wide: 512 would
    // give 28 pixels instead of 14.
    EXPECT_DOUBLE_EQ(ExcelMetrics::ColumnWidthDisplayFactor(sizes), 128.0 / 7);

    // The sizes object works on the file's own sheet, so a default set through it shows in the
    // file's answers for columns without a run.
    sizes.SetDefaultColWidth(2925);
    EXPECT_EQ(file.GetColWidthAt(5), 2925);
}

} // namespace
} // namespace zv
