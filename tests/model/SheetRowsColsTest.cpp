#include <gtest/gtest.h>

#include <vector>

#include "core/SheetLimits.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/WorkbookGlobals.h"

namespace zv {
namespace {

TZvFont Font(const std::u16string& name, int32_t twips)
{
    TZvFont f = TZvFont::CreateDefault();
    f.Name = name;
    f.Size = twips;
    return f;
}

struct SheetFixture : ::testing::Test {
    TWorkbookGlobals globals{nullptr};
    TWorkSheet sheet{&globals, false, false, NewSheetGuid()};

    void SetUp() override { sheet.EnsureRequiredRecords(); }

    void SetDefaultRowHeightRecord(int32_t options, int32_t height)
    {
        sheet.SetDefRowHeightFlags(options);
        sheet.SetDefRowHeight(height);
    }
};

using SheetRows = SheetFixture;
using SheetColumns = SheetFixture;

TEST_F(SheetRows, DefaultRowHeightRules)
{
    TWorkSheet bare(&globals, false, false, NewSheetGuid());  // no DEFAULTROWHEIGHT
    EXPECT_EQ(bare.GetDefaultRowHeight(false), 255);
    EXPECT_EQ(bare.GetDefaultRowHeight(true), 255);
    EXPECT_EQ(bare.GetDefRowHeight(), 255);
    EXPECT_EQ(bare.GetDefRowHeightFlags(), 0);

    SetDefaultRowHeightRecord(0x0002, 300);  // rows hidden by default
    EXPECT_EQ(sheet.GetDefaultRowHeight(true), 0);
    EXPECT_EQ(sheet.GetDefRowHeight(), 300);

    SetDefaultRowHeightRecord(0, 300);  // follows the default font
    EXPECT_EQ(sheet.GetDefaultRowHeight(false), 300);
    EXPECT_EQ(sheet.GetDefaultRowHeight(true), 255);  // no fonts: Arial 10
    globals.Fonts.AddFont(Font(u"Calibri", 220));
    EXPECT_EQ(sheet.GetDefaultRowHeight(true), 296);

    SetDefaultRowHeightRecord(0x0001, 300);  // set explicitly
    EXPECT_EQ(sheet.GetDefaultRowHeight(true), 300);
}

TEST_F(SheetRows, HeightsOptionsAndHiddenRows)
{
    sheet.SetDefRowHeight(330);
    EXPECT_EQ(sheet.GetRowHeight(4, false), 330);  // no ROW record
    EXPECT_EQ(sheet.GetRowOptions(4), 0);
    EXPECT_FALSE(sheet.IsRowHidden(4));

    sheet.SetRowHeight(4, 9000);
    EXPECT_EQ(sheet.GetRowHeight(4, false), 8192);  // the largest row height
    EXPECT_EQ(sheet.GetRowOptions(4), 0x140);        // set explicitly, plus 0x100

    sheet.SetRowHidden(4, true);
    EXPECT_TRUE(sheet.IsRowHidden(4));
    EXPECT_EQ(sheet.GetRowHeight(4, false), 8192);
    EXPECT_EQ(sheet.GetRowHeight(4, true), 0);
    sheet.SetRowOptions(4, 0x0105);
    EXPECT_EQ(sheet.GetRowOptions(4), 0x0105);
    EXPECT_EQ(sheet.GetRowOutlineLevel(4), 5);
    EXPECT_FALSE(sheet.IsRowHidden(4));
}

TEST_F(SheetRows, HeightOfARangeOfRows)
{
    sheet.SetDefRowHeight(300);
    sheet.SetRowHeight(1, 400);
    sheet.SetRowHeight(2, 500);
    sheet.SetRowHidden(2, true);
    // Rows 0..3: 300 + 400 + 0 (hidden) + 300.
    EXPECT_EQ(sheet.GetRowsHeight255(0, 4), int64_t{1000} * 255);
    EXPECT_EQ(sheet.GetRowsHeight255(4, 0), -int64_t{1000} * 255);
    EXPECT_EQ(sheet.GetRowsHeight255(3, 3), 0);
    // Far past the stored rows every row has the default height.
    EXPECT_EQ(sheet.GetRowsHeight255(0, MaxRow() + 1), (int64_t{MaxRow() + 1 - 2} * 300 + 400) * 255);
}

TEST_F(SheetRows, OutlineLevelsAndTheGutterRecord)
{
    sheet.SheetGlobals->Guts.reset();
    sheet.SetRowOutlineLevel(7, 0);  // level 0 on a row without ROW record: nothing
    EXPECT_FALSE(sheet.Cells->HasRowRecord(7));
    EXPECT_EQ(sheet.SheetGlobals->Guts, nullptr);

    sheet.SetRowHidden(7, true);
    sheet.SetRowOutlineLevel(7, 9);  // the low three bits: 1
    EXPECT_EQ(sheet.GetRowOutlineLevel(7), 1);
    EXPECT_TRUE(sheet.IsRowHidden(7));  // other flags stay
    ASSERT_NE(sheet.SheetGlobals->Guts, nullptr);
    EXPECT_TRUE(sheet.SheetGlobals->Guts->RecalcNeeded);
    EXPECT_EQ(sheet.GetRowOutlineLevel(8), 0);
}

TEST_F(SheetRows, RowFormats)
{
    EXPECT_EQ(sheet.GetRowFormat(2), 0);
    sheet.SetRowFormat(2, -1, false);  // no ROW record: nothing
    EXPECT_FALSE(sheet.Cells->HasRowRecord(2));
    sheet.SetRowHeight(2, 300);
    EXPECT_EQ(sheet.GetRowFormat(2), 0);  // a record without format
    sheet.SetRowFormat(2, -1, false);
    EXPECT_EQ(sheet.GetRowOptions(2) & 0x80, 0x80);
    EXPECT_EQ(sheet.GetRowFormat(2), 0);

    sheet.SetColFormat(3, 6, false);
    sheet.Cells->SetNumberValue(2, 1, 4, 1.5);
    sheet.Cells->SetEmptyValue(2, 3, 9);  // a blank in column 3, whose format is 6
    sheet.Cells->SetEmptyValue(2, 5, 9);  // a blank in a column without format
    sheet.SetRowFormat(2, 6, true);
    EXPECT_EQ(sheet.GetRowFormat(2), 6);
    EXPECT_EQ(sheet.Cells->GetXF(2, 1), 6);
    EXPECT_EQ(sheet.Cells->GetXF(2, 3), -1);  // repeats its column's format: gone
    EXPECT_EQ(sheet.Cells->GetXF(2, 5), 6);
}

// Many blanks dropped from one row among cells that stay: the cells kept
// keep their order, their values and the row's new format.
TEST_F(SheetRows, RowFormatDropsBlanksAmongOthers)
{
    std::vector<int32_t> kept;
    for (int32_t c = 0; c < 300; ++c) {
        if (c % 3 == 0) {
            sheet.SetColFormat(c, 6, false);
            sheet.Cells->SetEmptyValue(4, c, 9);  // repeats its column's format: goes
        } else if (c % 3 == 1) {
            sheet.Cells->SetNumberValue(4, c, 9, c + 0.5);
            kept.push_back(c);
        } else {
            sheet.Cells->SetEmptyValue(4, c, 9);  // its column has no format: stays
            kept.push_back(c);
        }
    }
    sheet.SetRowFormat(4, 6, true);
    const TCellAndRowRecordList* row = sheet.Cells->GetRowList(4);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->Count(), static_cast<int32_t>(kept.size()));
    for (int32_t i = 0; i < row->Count(); ++i) {
        const TCell& cell = row->GetCell(i);
        EXPECT_EQ(cell.GetCol(), kept[static_cast<size_t>(i)]);
        EXPECT_EQ(cell.GetXF(), 6);
        EXPECT_EQ(cell.IsBlank(), cell.GetCol() % 3 == 2);
    }
    for (int32_t c = 1; c < 300; c += 3)
        EXPECT_EQ(sheet.Cells->GetCell(4, c).GetNumericValue().Value, c + 0.5);
}

TEST_F(SheetRows, CollapsingRows)
{
    for (int32_t r = 1; r <= 3; ++r)
        sheet.SetRowOutlineLevel(r, r);  // levels 1, 2, 3
    sheet.SetRowHeight(4, 300);           // level 0: left alone
    for (int32_t r = 1; r <= 4; ++r)
        sheet.CollapseRows(r, 2, true, 1);
    EXPECT_FALSE(sheet.IsRowHidden(1));  // one level below the target: shown, collapsed
    EXPECT_EQ(sheet.GetRowOptions(1) & 0x10, 0x10);
    EXPECT_TRUE(sheet.IsRowHidden(2));   // at the target: hidden, collapsed by mode 1
    EXPECT_EQ(sheet.GetRowOptions(2) & 0x10, 0x10);
    EXPECT_TRUE(sheet.IsRowHidden(3));
    EXPECT_FALSE(sheet.IsRowHidden(4));

    sheet.CollapseRows(2, 3, false, 0);  // below the target now: shown, flag cleared
    EXPECT_FALSE(sheet.IsRowHidden(2));
    EXPECT_EQ(sheet.GetRowOptions(2) & 0x10, 0);
    sheet.CollapseRows(3, 3, true, 2);   // mode 2 clears the flag
    EXPECT_TRUE(sheet.IsRowHidden(3));
    EXPECT_EQ(sheet.GetRowOptions(3) & 0x10, 0);
}

TEST_F(SheetColumns, WidthRules)
{
    EXPECT_EQ(sheet.GetColWidth(0, false), 2340);  // no run: the default
    sheet.ColInfo->AddRun(TColInfo{1, 1, 2340, 0, 0});                                  // automatic 2340
    sheet.ColInfo->AddRun(TColInfo{2, 2, 2340, 0, TColInfo::OptCustomWidth});           // set 2340
    sheet.ColInfo->AddRun(TColInfo{3, 3, 0, 0, TColInfo::OptHidden});                   // hidden, width 0
    sheet.ColInfo->AddRun(TColInfo{4, 4, 0, 0, 0});                                     // width 0, shown
    sheet.ColInfo->AddRun(TColInfo{5, 5, 4000, 0, TColInfo::OptHidden | TColInfo::OptCustomWidth});
    sheet.ColInfo->StandardWidth = 3000;  // the default changes
    EXPECT_EQ(sheet.GetColWidth(0, false), 3000);
    EXPECT_EQ(sheet.GetColWidth(1, false), 3000);  // follows the default
    EXPECT_EQ(sheet.GetColWidth(2, false), 2340);
    EXPECT_EQ(sheet.GetColWidth(3, false), 3000);
    EXPECT_EQ(sheet.GetColWidth(3, true), 0);
    EXPECT_EQ(sheet.GetColWidth(4, false), 0);
    EXPECT_EQ(sheet.GetColWidth(5, false), 4000);
    EXPECT_EQ(sheet.GetColWidth(5, true), 0);
    EXPECT_TRUE(sheet.IsColHidden(5));
    EXPECT_FALSE(sheet.IsColHidden(9));
}

TEST_F(SheetColumns, SettingWidthsAndHiding)
{
    sheet.ColInfo->AddRun(TColInfo{0, 3, 2500, 7, 0x0200});
    sheet.SetColWidth(1, 2500);  // the same width: no change
    EXPECT_EQ(sheet.ColInfo->Count(), 1);
    sheet.SetColWidth(1, 4000);  // keeps XF and options, width set
    const TColInfo* run = sheet.ColInfo->FindColumn(1);
    EXPECT_EQ(run->First, 1);
    EXPECT_EQ(run->Last, 1);
    EXPECT_EQ(run->XF, 7);
    EXPECT_EQ(run->Options, 0x0202);
    sheet.SetColWidth(8, 4000);  // no run before: XF 0, options 0x0002
    EXPECT_EQ(sheet.ColInfo->FindColumn(8)->Options, 0x0002);

    sheet.SetColHidden(10, false);  // nothing to show
    EXPECT_FALSE(sheet.HasColInfo(10));
    sheet.SetColHidden(10, true);
    EXPECT_EQ(sheet.GetColOptions(10), 3);
    EXPECT_EQ(sheet.GetColWidth(10, false), 2340);
    sheet.SetColHiddenRange(0, 3, true);
    EXPECT_TRUE(sheet.IsColHidden(0));
    EXPECT_EQ(sheet.GetColWidth(1, false), 4000);
    sheet.SetColWidthRange(20, 22, 2340);  // the default width on columns without runs
    EXPECT_FALSE(sheet.HasColInfo(21));
}

TEST_F(SheetColumns, ColumnFormatsReachTheCells)
{
    EXPECT_EQ(sheet.GetColFormat(2), -1);
    sheet.Cells->SetNumberValue(0, 2, 3, 1);
    sheet.Cells->SetNumberValue(5, 2, 3, 2);
    sheet.Cells->SetNumberValue(5, 4, 3, 3);
    sheet.SetColFormat(2, 11, true);
    EXPECT_EQ(sheet.GetColFormat(2), 11);
    EXPECT_EQ(sheet.Cells->GetXF(0, 2), 11);
    EXPECT_EQ(sheet.Cells->GetXF(5, 2), 11);
    EXPECT_EQ(sheet.Cells->GetXF(5, 4), 3);

    sheet.SetColFormatRange(3, 4, true, -1);  // a negative XF: cells take 0, no runs for gaps
    EXPECT_EQ(sheet.Cells->GetXF(5, 4), 0);
    EXPECT_EQ(sheet.GetColFormat(4), -1);

    // New cells of a formatted column take its format.
    sheet.Cells->SetNumberValue(9, 2, -1, 4);
    EXPECT_EQ(sheet.Cells->GetXF(9, 2), 11);
}

TEST_F(SheetColumns, OutlineLevelsAndCollapsing)
{
    sheet.SheetGlobals->Guts.reset();
    sheet.SetColOutlineLevel(2, 4, 2);
    EXPECT_EQ(sheet.GetColOutlineLevel(3), 2);
    EXPECT_EQ(sheet.GetColOutlineLevel(5), 0);
    ASSERT_NE(sheet.SheetGlobals->Guts, nullptr);
    EXPECT_TRUE(sheet.SheetGlobals->Guts->RecalcNeeded);
    sheet.SetColOutlineLevel(5, 5, 1);

    sheet.CollapseCol(3, 2, true, 1);  // at the level: hidden and collapsed
    EXPECT_EQ(sheet.GetColOptions(3), 0x0200 | 0x1000 | 1);
    sheet.CollapseCol(5, 2, true, 0);  // one level below: shown and collapsed
    EXPECT_EQ(sheet.GetColOptions(5), 0x0100 | 0x1000);
    sheet.CollapseCol(3, 3, false, 0);  // below the level: shown, flags cleared
    EXPECT_EQ(sheet.GetColOptions(3), 0x0200);
    sheet.CollapseCol(9, 1, true, 1);  // level 0: left alone
    EXPECT_FALSE(sheet.HasColInfo(9));
}

TEST_F(SheetColumns, CopiesCarryRunsAndMergedCells)
{
    sheet.ColInfo->AddRun(TColInfo{1, 2, 5000, 3, 2});
    sheet.MergedCells->AddRange(1, 1, 2, 3);
    TSheetInfo info(-1, 0, 0, &globals, &globals, &sheet, nullptr, false);
    std::unique_ptr<TSheet> copy = sheet.Clone(info);
    EXPECT_EQ(copy->GetColWidth(2, false), 5000);
    EXPECT_EQ(copy->GetColFormat(1), 3);
    ASSERT_EQ(copy->MergedCells->Count(), 1);
    EXPECT_EQ(copy->MergedCells->GetMergedRange(0), TXlsCellRange::Create(2, 2, 3, 4));
}

} // namespace
} // namespace zv
