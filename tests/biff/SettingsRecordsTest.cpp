// View, column, palette, reference and calculation records reach their place
// in the model; sheet records met in the globals stay there, kept in order.
#include "biff/BiffByteSource.h"
#include "biff/BiffRecordError.h"
#include "biff/SettingsRecords.h"
#include "biff/WindowRecords.h"
#include "core/DefaultPalette.h"
#include "model/MergedCellList.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "LoaderTestSupport.h"

#include <gtest/gtest.h>

#include <array>

using namespace zv;
using namespace zv::test;

namespace {

// Two style XFs and two cell XFs: file XF 3 is the model's cell XF 1.
Stream Globals()
{
    Stream g;
    // The model numbers cell XFs without counting the style ones, so file XF 2 becomes 0 and file
    // XF 3 becomes 1. The column tests below depend on this order.
    g.rec(0x00E0, XFBody(true)).rec(0x00E0, XFBody(true)).rec(0x00E0, XFBody(false)).rec(0x00E0, XFBody(false));
    return g;
}

// Ten bytes are fixed and zero words fill the rest up to size, so size should be even and at least
// 10. The default of 18 adds four words.
Bytes Window2(unsigned options, int size = 18)
{
    Bytes b = Bytes().u16(options).u16(0).u16(0).u16(64).u16(0);
    for (int i = 10; i < size; i += 2)
        b.u16(0);
    return b;
}

// Each range is given as first row, last row, first column, last column, counted from 0, with rows
// as words and columns as bytes. The word before the count, the active range index, is always 0
// here.
Bytes Selection(unsigned pane, unsigned row, unsigned col, std::vector<std::array<unsigned, 4>> ranges)
{
    Bytes b = Bytes().u8(pane).u16(row).u16(col).u16(0).u16(static_cast<unsigned>(ranges.size()));
    for (const auto& r : ranges)
        b.u16(r[0]).u16(r[1]).u8(r[2]).u8(r[3]);
    return b;
}

Bytes ColInfo(unsigned first, unsigned last, unsigned width, unsigned xf, unsigned options)
{
    return Bytes().u16(first).u16(last).u16(width).u16(xf).u16(options).u16(0);
}

// Lists the ids in stored order, so a comparison checks both which records were kept and their
// sequence.
std::vector<int> Ids(const TMiscRecordList& list)
{
    std::vector<int> ids;
    for (int32_t i = 0; i < list.Count(); ++i)
        ids.push_back(list.GetItem(i)->GetId());
    return ids;
}

} // namespace

TEST(SettingsRecords, ViewRecordsGoToTheSheetWindowAndWindow1ToTheGlobals)
{
    Stream g = Globals();
    g.rec(0x003D, Bytes().u16(0).u16(0).u16(100).u16(100).u16(0x38).u16(1).u16(0).u16(1).u16(600));
    Stream first;
    first.rec(0x023E, Window2(0x06B6));
    Stream second;
    // The first WINDOW2 is replaced; zero values hidden (0x0010 clear).
    second.rec(0x023E, Window2(0x06B6))
        .rec(0x023E, Window2(0x00A6, 10))
        .rec(0x00A0, Bytes().u16(3).u16(4))
        .rec(0x0041, Bytes().u16(0).u16(3).u16(3).u16(0).u16(0))
        .rec(0x001D, Selection(3, 1, 1, {{0, 0, 0, 1}, {4, 5, 2, 2}}))
        .rec(0x001D, Selection(3, 7, 2, {{7, 7, 2, 2}, {8, 9, 0, 255}, {10, 10, 3, 3}}))
        .rec(0x001D, Selection(9, 0, 0, {{0, 0, 0, 0}}));
    // Sheet B has index 1, which is also the active tab stored in the sixth word of the 0x003D
    // record in the globals.
    auto book = LoadBiff8Stream(BuildWorkbook(g, {{"A", 0x10, first}, {"B", 0x10, second}}));

    EXPECT_EQ(book->Globals->ActiveSheet(), 1);
    const TSheet& sheet = *book->Sheets->GetSheet(1);
    ASSERT_TRUE(sheet.Window && sheet.Window->Window2);
    // The first WINDOW2 had 18 bytes, so a size of 10 shows that the later record took its place.
    EXPECT_EQ(sheet.Window->Window2->GetDataSize(), 10);
    EXPECT_EQ(sheet.Window->GetOptions() & 0x0010, 0);
    EXPECT_EQ(sheet.Window->Scl->GetZoom(), 75);
    // Loading keeps the stored active pane even though only rows are split.
    EXPECT_EQ(sheet.Window->Pane->GetActivePane(), 0);

    const TSheetSelection& selection = sheet.Window->Selection;
    const TPaneSelection* pane = selection.GetPane(3);
    ASSERT_TRUE(pane);
    // Two SELECTION records for the same pane add up, 2 + 3 ranges, while the active cell comes
    // from the later one.
    ASSERT_EQ(pane->Ranges.size(), 5u);
    EXPECT_EQ(pane->ActiveRow, 7);
    EXPECT_EQ(pane->ActiveCol, 2);
    // Ranges are kept counting from 1 and the active cell fields from 0. The stored rows 8 to 9
    // and columns 0 to 255 become 9, 1, 10, 256, while ActiveRow above stays 7 as stored.
    const TXlsCellRange& wide = pane->Ranges[3];
    EXPECT_EQ((std::array{wide.Top, wide.Left, wide.Bottom, wide.Right}), (std::array{9, 1, 10, 256}));
    EXPECT_FALSE(selection.GetPane(0));
    // The record for pane 9 is ignored without failing the load, since panes run from 0 to 3.
    EXPECT_TRUE(selection.GetSelection(9).empty());
}

TEST(SettingsRecords, SelectionActiveCellAndReplacement)
{
    TSheetSelection selection;
    selection.AddSelectionRecord(Selection(3, 7, 2, {{7, 7, 2, 2}, {8, 9, 0, 255}}).v);
    // GetActiveCell answers counting from 1, so the stored row 7 and column 2 come back as 8 and
    // 3.
    EXPECT_EQ(selection.GetActiveCell(3), std::make_pair(8, 3));
    EXPECT_EQ(selection.GetActiveRangeIndex(3), 0);
    // A pane with no selection has no active cell, yet its active range index still reads as 0.
    EXPECT_FALSE(selection.GetActiveCell(0));
    EXPECT_EQ(selection.GetActiveRangeIndex(0), 0);

    const std::vector<TXlsCellRange> ranges = {TXlsCellRange::Create(5, 2, 6, 4), TXlsCellRange::Create(9, 1, 9, 1)};
    // SetSelection replaces the pane's ranges where AddSelectionRecord appends. With -1 for row
    // and column the active cell falls back to the top left of the first range, (5, 2), even
    // though the active range index is 1.
    selection.SetSelection(3, ranges, -1, -1, 1);
    EXPECT_EQ(selection.GetActiveCell(3), std::make_pair(5, 2));
    EXPECT_EQ(selection.GetActiveRangeIndex(3), 1);
    EXPECT_EQ(selection.GetSelection(3).size(), 2u);
    // An empty list, or a pane outside 0..3, changes nothing.
    selection.SetSelection(3, {}, 0, 0, 0);
    selection.SetSelection(4, ranges, 0, 0, 0);
    EXPECT_EQ(selection.GetSelection(3).size(), 2u);
    EXPECT_TRUE(selection.GetSelection(4).empty());
    // Row and column go in counting from 0, so 9 and 1 read back as (10, 2). That cell lies in
    // neither range and is accepted as given.
    selection.SetSelection(0, ranges, 9, 1, 0);
    EXPECT_EQ(selection.GetActiveCell(0), std::make_pair(10, 2));
}

TEST(SettingsRecords, SclZoomRoundsHalfToEven)
{
    // The halves decide the rounding: 1/8 is 12.5 and gives 12, 3/8 is 37.5 and gives 38, each
    // going to the even neighbour. A fraction of 0/0 gives 100 instead of dividing by zero.
    const struct {
        unsigned Num, Den;
        int Zoom;
    } cases[] = {{3, 4, 75}, {1, 3, 33}, {2, 3, 67}, {0, 0, 100}, {1, 8, 12}, {3, 8, 38}, {400, 100, 400}};
    for (const auto& c : cases) {
        Bytes b = Bytes().u16(c.Num).u16(c.Den);
        EXPECT_EQ(TSCLRecord::Create(0xA0, b.v)->GetZoom(), c.Zoom) << c.Num << "/" << c.Den;
    }
    // Two bytes hold the numerator but no denominator. Create has to throw, and reaching the line
    // after it is the failure.
    try {
        TSCLRecord::Create(0xA0, Bytes().u16(3).v);
        ADD_FAILURE() << "a short SCL was taken";
    } catch (const EZuraVezXlsAdapterException& e) {
        EXPECT_EQ(e.ErrorCode(), XlsErr::InvalidFile);
    }
}

TEST(SettingsRecords, ColumnRunsAndRowDefaults)
{
    Stream s;
    s.rec(0x0055, Bytes().u16(10))
        .rec(0x0099, Bytes().u16(2600))
        .rec(0x0225, Bytes().u16(0x0001).u16(300))
        .rec(0x0080, Bytes().u16(0).u16(29).u16(0).u16(3))
        .rec(0x007D, ColInfo(2, 4, 3000, 3, 0x0001))
        .rec(0x007D, ColInfo(5, 9, 3000, 3, 0x0001))    // joins 2..4
        .rec(0x007D, ColInfo(6, 7, 1000, 3, 0x0201))    // cuts 2..9 in three
        .rec(0x007D, ColInfo(12, 11, 1000, 2, 0))       // reversed: skipped
        .rec(0x007D, ColInfo(20, 20, 500, 99, 0))       // XF beyond the map: 0
        .rec(0x007D, ColInfo(30, 255, 2340, 2, 0));     // to the end of the sheet
    auto book = LoadBiff8Stream(BuildWorkbook(Globals(), {{"S", 0x10, s}}));
    const TSheet& sheet = *book->Sheets->GetSheet(0);
    const TColInfoList& cols = *sheet.ColInfo;
    // Runs are flattened to plain arrays so that one comparison covers bounds, width, XF and
    // options, and also the number and order of runs.
    std::vector<std::array<int32_t, 5>> runs;
    for (const TColInfo& run : cols)
        runs.push_back({run.First, run.Last, run.Width, run.XF, run.Options});
    // The run 5..9 joins 2..4 because width, XF and options are equal. The later 6..7 then wins
    // over the middle of 2..9, leaving 2..5 and 8..9 with the old values. A last column of 255 is
    // widened to 16384, and XF 99, which the file does not define, becomes 0.
    const std::vector<std::array<int32_t, 5>> expected = {
        {2, 5, 3000, 1, 1}, {6, 7, 1000, 1, 0x201}, {8, 9, 3000, 1, 1}, {20, 20, 500, 0, 0}, {30, 16384, 2340, 0, 0}};
    EXPECT_EQ(runs, expected);
    // Options 0x0201 carry the outline level in the high byte, here 2, and the hidden flag in the
    // lowest bit. Column 3 is hidden through the run 2..5, whose options are 1.
    EXPECT_EQ(sheet.GetColOutlineLevel(6), 2);
    EXPECT_TRUE(sheet.IsColHidden(3));
    EXPECT_EQ(cols.DefColChars, 10);
    EXPECT_EQ(cols.StandardWidth, 2600);
    EXPECT_EQ(sheet.GetDefRowHeight(), 300);
    EXPECT_EQ(sheet.SheetGlobals->Guts->GetColLevels(), 3);
    EXPECT_FALSE(sheet.SheetGlobals->Guts->RecalcNeeded);
}

TEST(SettingsRecords, MergedCellsPaletteReferencesAndCodePage)
{
    Bytes palette = Bytes().u16(16);
    // Each entry is red, green, blue and an unused byte, with values that differ by index, so a
    // shifted read would show: entry 15 must be 15, 30, 45.
    for (unsigned i = 0; i < 16; ++i)
        palette.u8(i).u8(2 * i).u8(3 * i).u8(0);
    Stream g = Globals();
    g.rec(0x0042, Bytes().u16(1200))
        .rec(0x008C, Bytes().u16(1).u16(1))
        .rec(0x008C, Bytes().u16(44).u16(44))
        .rec(0x0092, palette)
        .rec(0x01AE, Bytes().u16(1).u16(0x0401))
        .rec(0x0023, Bytes().u16(0).u16(0).u16(0).u8(1).u8(0).chars8("F").u16(0))
        .rec(0x0017, Bytes().u16(1).u16(0).u16(0).u16(0));
    Bytes otherPalette = Bytes().u16(1).u8(9).u8(9).u8(9).u8(0);
    Stream s;
    // A1:C2, B5:D5, the single cell F7 and a reversed range.
    s.rec(0x00E5, Bytes().u16(4).u16(0).u16(1).u16(0).u16(2).u16(4).u16(4).u16(1).u16(3).u16(6).u16(6).u16(5).u16(5)
                      .u16(9).u16(8).u16(0).u16(0))
        .rec(0x0092, otherPalette);
    auto book = LoadBiff8Stream(BuildWorkbook(g, {{"S", 0x10, s}}));

    const TWorkbookGlobals& globals = *book->Globals;
    EXPECT_EQ(globals.CodePage->GetWord(0), 1200);
    // Of the two 0x008C records the later one stands, so the first word is 44 and not 1.
    EXPECT_EQ(globals.Country->GetWord(0), 44);
    // Reference records of three different ids share one list in file order.
    EXPECT_EQ(Ids(globals.References), (std::vector<int>{0x01AE, 0x0023, 0x0017}));
    // Short palette: its own 16 colours, then the default ones.
    EXPECT_EQ(globals.GetColorPalette(15), TUIColor::FromArgb(255, 15, 30, 45));
    EXPECT_EQ(globals.GetColorPalette(55), GetDefaultPaletteColor(55));

    const TSheet& sheet = *book->Sheets->GetSheet(0);
    // The record holds four ranges and the one with first row 9 and last row 8 is left out. A
    // range of a single cell is kept.
    ASSERT_EQ(sheet.MergedCells->Count(), 3);
    EXPECT_EQ(sheet.MergedCells->CellMergedBounds(1, 2).Right, 2);
    EXPECT_EQ(sheet.MergedCells->CellMergedBounds(4, 3).Top, 4);
    const TMergedCell& single = sheet.MergedCells->GetItem(2);
    EXPECT_EQ(std::vector<int32_t>({single.FirstRow, single.FirstCol, single.LastRow, single.LastCol}),
              std::vector<int32_t>({6, 5, 6, 5}));
    // A worksheet's palette is kept with the sheet, not made the workbook's.
    ASSERT_TRUE(sheet.OtherRecords);
    EXPECT_EQ(Ids(*sheet.OtherRecords), (std::vector<int>{0x0092}));
}

TEST(SettingsRecords, CompletePaletteBodyKeepsWhatTheRecordHolds)
{
    // The count says 16 but the body stores 56 entries, which makes 2 + 56 * 4 = 226 bytes.
    Bytes full = Bytes().u16(16);
    for (unsigned i = 0; i < 56; ++i)
        full.u8(7).u8(7).u8(7).u8(0);
    // A full body with a small count keeps all 56 stored entries.
    std::vector<uint8_t> fixed = CompletePaletteBody(full.v);
    ASSERT_EQ(fixed.size(), 226u);
    // The count is rewritten to 56 to match the completed body, and the first byte of the last
    // entry, at 2 + 4 * 55 = 222, keeps its stored 7.
    EXPECT_EQ(fixed[0], 56);
    EXPECT_EQ(fixed[2 + 4 * 55], 7);
    // A longer body never gives more than 226 bytes.
    Bytes longer = full;
    for (int i = 0; i < 40; ++i)
        longer.u8(1);
    EXPECT_EQ(CompletePaletteBody(longer.v).size(), 226u);
    // Even an empty body, without so much as a count, is completed to the full 226 bytes.
    EXPECT_EQ(CompletePaletteBody(std::vector<uint8_t>{}).size(), 226u);
}

TEST(SettingsRecords, SheetRecordsInTheGlobalsStayWithTheGlobals)
{
    Stream g = Globals();
    g.rec(0x000D, Bytes().u16(0))
        .rec(0x000C, Bytes().u16(100))
        .rec(0x023E, Window2(0x00B6))
        .rec(0x007D, ColInfo(0, 3, 500, 2, 0))
        .rec(0x00E5, Bytes().u16(1).u16(0).u16(1).u16(0).u16(1))
        .rec(0x7777, Bytes().u16(1));
    Bytes delta;
    F64(delta, 0.001);
    Stream s;
    s.rec(0x7778, Bytes()).rec(0x0010, delta).rec(0x7779, Bytes().u8(1));
    auto book = LoadBiff8Stream(BuildWorkbook(g, {{"S", 0x10, s}}));
    const TWorkbookGlobals& globals = *book->Globals;
    // The mode and count records come from the globals but the 0x0010 record from the sheet. All
    // three end up in the workbook's CalcOptions, since the model holds calculation settings once
    // per workbook.
    ASSERT_TRUE(globals.CalcOptions.CalcMode && globals.CalcOptions.CalcCount && globals.CalcOptions.Delta);
    EXPECT_EQ(globals.CalcOptions.CalcCount->GetWord(0), 100);
    // The view, column and merge records met here are kept in order together with the unknown
    // 0x7777, while the calculation records are absent because they have a place of their own.
    EXPECT_EQ(Ids(globals.OtherRecords), (std::vector<int>{0x023E, 0x007D, 0x00E5, 0x7777}));
    const TSheet& sheet = *book->Sheets->GetSheet(0);
    EXPECT_EQ(sheet.ColInfo->Count(), 0);
    EXPECT_EQ(sheet.MergedCells->Count(), 0);
    ASSERT_TRUE(sheet.OtherRecords);
    // The 0x0010 record between these two does not appear, as it went to the workbook's options.
    EXPECT_EQ(Ids(*sheet.OtherRecords), (std::vector<int>{0x7778, 0x7779}));
}

// The flag records say true with 1 only, and a body too short for its value
// reads as 0; a workbook without them has the defaults.
TEST(SettingsRecords, CalculationFlagsAreTrueOnlyForOne)
{
    const struct {
        const char* Name;
        Bytes Body;
        bool Flag;  // iterate, save-recalc, A1 references, full precision
    } cases[] = {
        {"one", Bytes().u16(1), true},
        {"zero", Bytes().u16(0), false},
        {"two", Bytes().u16(2), false},
        {"short body", Bytes().u8(1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Stream g = Globals();
        g.rec(0x000E, c.Body);
        Stream s;
        // Only the precision record, 0x000E, sits in the globals. The others are written in the
        // sheet and still read back through the workbook's options.
        s.rec(0x0011, c.Body).rec(0x005F, c.Body).rec(0x000F, c.Body).rec(0x000C, c.Body).rec(0x0010, c.Body);
        auto book = LoadBiff8Stream(BuildWorkbook(g, {{"S", 0x10, s}}));
        const TWorkbookGlobals& globals = *book->Globals;
        EXPECT_EQ(globals.CalcOptions.GetIterate(), c.Flag);
        EXPECT_EQ(globals.CalcOptions.GetSaveRecalc(), c.Flag);
        EXPECT_EQ(globals.CalcOptions.GetRefMode() == 1, c.Flag);
        // The record's 1 means full precision, so the model's flag is its opposite: a 0, a 2 or a
        // short body turns PrecisionAsDisplayed on.
        EXPECT_EQ(globals.PrecisionAsDisplayed, !c.Flag);
        if (c.Body.size() < 2) {
            EXPECT_EQ(globals.CalcOptions.GetIterationCount(), 0);
        }
        EXPECT_EQ(globals.CalcOptions.GetMaxChange(), 0.0);  // DELTA shorter than its 8 bytes
    }
    // A missing record is not the same as a short one: without any record the iteration count is
    // 100, while a one-byte body gives 0.
    auto plain = LoadBiff8Stream(BuildWorkbook(Globals(), {{"S", 0x10, Stream()}}));
    const TCalcOptions& defaults = plain->Globals->CalcOptions;
    EXPECT_FALSE(defaults.GetIterate());
    EXPECT_TRUE(defaults.GetSaveRecalc());
    EXPECT_EQ(defaults.GetRefMode(), 1);
    EXPECT_EQ(defaults.GetIterationCount(), 100);
    EXPECT_EQ(defaults.GetMaxChange(), 0.001);
    EXPECT_FALSE(plain->Globals->PrecisionAsDisplayed);
}

// A settings record that does not read costs only itself.
TEST(SettingsRecords, DamagedSettingsRecordsAreDroppedWithAReport)
{
    // Each body fails its own length test: WINDOW2 is taken at 10 or 18 bytes but not at 12, and
    // the MERGECELLS count of 65535 is followed by a single range.
    const struct {
        const char* Name;
        int Id;
        Bytes Body;
    } cases[] = {
        {"WINDOW2 of 12 bytes", 0x023E, Window2(0xB6, 12)},
        {"SCL cut short", 0x00A0, Bytes().u16(1)},
        {"PANE cut short", 0x0041, Bytes().u16(1).u16(1)},
        {"SELECTION ranges past the body", 0x001D, Bytes().u8(3).u16(0).u16(0).u16(0).u16(500).u16(0)},
        {"SELECTION without its header", 0x001D, Bytes().u8(3)},
        {"MERGECELLS ranges past the body", 0x00E5, Bytes().u16(0xFFFF).u16(0).u16(1).u16(0).u16(1)},
        {"MERGECELLS without its count", 0x00E5, Bytes().u8(1)},
        {"COLINFO cut short", 0x007D, Bytes().u16(0).u16(1)},
        {"DEFAULTROWHEIGHT cut short", 0x0225, Bytes().u16(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Stream s;
        s.rec(c.Id, c.Body);
        std::vector<uint8_t> stream = BuildWorkbook(Globals(), {{"S", 0x10, s}});
        // The bad record is the last one before the sheet's end record, which closes the stream.
        // Going back from the end takes 4 bytes for that end record, 4 for the bad record's
        // header, and its body: a 2-byte SCL starts at size - 10.
        const int64_t offset = static_cast<int64_t>(stream.size()) - 4 - 4 - static_cast<int64_t>(c.Body.size());
        ExpectRecordDropped([&] { LoadBiff8Stream(stream); }, c.Id, offset);
    }
}
