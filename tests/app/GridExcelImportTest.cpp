/*
 * Checks the way from a spreadsheet file to a filled grid and on to a converted output file.
 * Option setters, text clean-up, the grid and its workbook host are tried alone first, then whole
 * imports of workbooks made in memory or read from test data, and last the command line. Grid
 * calls take the column first and count from 0, while the workbook interface takes the row first
 * and counts from 1. An import needs its target before ImportFile runs, set through SetCellGrid or
 * SetGridWorkbook, or it raises.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/CommandLine.h"
#include "app/GridExcelImport.h"
#include "core/ZuraVezException.h"
#include "app/CellGrid.h"
#include "platform/Exception.h"
#include "app/GridWorkbook.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"
#include "workbook/WorkbookFixtures.h"
#include "TestData.h"
#include "AppTestSupport.h"

namespace {

// Ends in a slash, so the tests can append a folder and file name directly.
const std::string kSpss = zvtest::TestDataDir() + "spss/";

// Zero stands for no zoom of its own, in which case the import follows the zoom stored in the
// sheet. A value outside 10 to 400 falls back to that zero and does not keep the last good value:
// -1 comes right after 400 and still gives 0.
TEST(GridExcelImportOptions, ZoomKeepsOnlyTenToFourHundred)
{
    vf::TGridExcelImport import;
    EXPECT_EQ(import.Zoom(), 0);
    for (auto [given, kept] : std::vector<std::pair<int, int>>{{5, 0}, {500, 0}, {10, 10}, {400, 400}, {-1, 0}}) {
        import.SetZoom(given);
        EXPECT_EQ(import.Zoom(), kept) << given;
    }
    import.SetVersion(u"9");
    // The setter accepts a value but leaves the reported version as it was.
    EXPECT_EQ(import.Version(), u"2.17.1");
}

// A grid start may be 0, which addresses the first fixed row or column, so only negative values
// turn into 1. Workbook positions count from 1, so there 0 is out of range as well.
TEST(GridExcelImportOptions, LocationSettersRepairOutOfRangeStarts)
{
    vf::TLocationOptions loc;
    EXPECT_EQ(loc.GridStartRow(), 1);
    loc.SetGridStartRow(-3);
    EXPECT_EQ(loc.GridStartRow(), 1);
    loc.SetGridStartRow(0);
    EXPECT_EQ(loc.GridStartRow(), 0);
    loc.SetGridStartCol(-1);
    EXPECT_EQ(loc.GridStartCol(), 1);
    loc.SetXlsStartRow(0);
    EXPECT_EQ(loc.XlsStartRow(), 1);
    loc.SetXlsStartCol(-7);
    EXPECT_EQ(loc.XlsStartCol(), 1);
    loc.SetXlsStartCol(4);

    vf::TLocationOptions copy;
    copy.Assign(&loc);
    EXPECT_EQ(copy.GridStartRow(), 0);
    EXPECT_EQ(copy.XlsStartCol(), 4);
    // Assigning null changes nothing: the 4 copied just before is still there.
    copy.Assign(nullptr);
    EXPECT_EQ(copy.XlsStartCol(), 4);

    vf::TImportOptions defaults, changed;
    changed.Formulas = false;
    changed.IgnoreNumericFormat = true;
    defaults.Assign(&changed);
    EXPECT_FALSE(defaults.Formulas);
    EXPECT_TRUE(defaults.IgnoreNumericFormat);
}

// An import has one target at a time. Setting a grid drops the workbook host and the other way
// round, and GetTargetGrid answers with whichever is set, for a host its current grid.
TEST(GridExcelImportOptions, TargetsExcludeEachOther)
{
    vf::TGridExcelImport import;
    zv::TCellGrid grid;
    zv::TGridWorkbook host;
    import.SetCellGrid(&grid);
    EXPECT_EQ(import.GetTargetGrid(), &grid);
    import.SetGridWorkbook(&host);
    EXPECT_EQ(import.CellGrid(), nullptr);
    EXPECT_EQ(import.GetTargetGrid(), &host.Grid());
    import.SetCellGrid(&grid);
    EXPECT_EQ(import.GridWorkbook(), nullptr);
    import.SetImportOptions(nullptr);
    // A null options object is ignored, so the defaults stay readable through the reference.
    EXPECT_TRUE(import.ImportOptions().Formulas);

    // Only the removal of the target itself clears it.
    zv::TCellGrid other;
    import.Notification(&other, vf::TOperation::Remove);
    import.Notification(&grid, vf::TOperation::Insert);
    EXPECT_EQ(import.GetTargetGrid(), &grid);
    import.Notification(&grid, vf::TOperation::Remove);
    EXPECT_EQ(import.GetTargetGrid(), nullptr);
    import.SetGridWorkbook(&host);
    import.Notification(&host, vf::TOperation::Remove);
    EXPECT_EQ(import.GetTargetGrid(), nullptr);
    zv::TXlsFile notOpen;
    // Both targets have been removed by now, so the import has nowhere to write and raises.
    EXPECT_THROW(import.ImportFile(notOpen), zv::Exception);
}

// Each CR, LF or pair of the two in either order counts as one break, while two LFs stay two
// breaks. Trimming also takes control characters and breaks at the ends: tab, U+0001, "x", LF,
// "y", LF, space becomes "x", CR LF, "y".
TEST(GridExcelImport, CellTextLineBreaksBecomeCrLfAndIsTrimmed)
{
    const std::vector<std::pair<std::u16string, std::u16string>> cases = {
        {u"one\ntwo", u"one\r\ntwo"},
        {u"one\rtwo", u"one\r\ntwo"},
        {u"one\r\ntwo", u"one\r\ntwo"},
        {u"one\n\rtwo", u"one\r\ntwo"},
        {u"one\n\ntwo", u"one\r\n\r\ntwo"},
        {u"  x  ", u"x"},
        {u"\t\x01x\ny\n ", u"x\r\ny"},
        {u" \n ", u""},
        {u"\u00a0x", u"\u00a0x"},  // only characters up to the space are trimmed
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(vf::NormalizeCellText(in), out) << zv::Utf16ToUtf8(in);
}

// The workbook is not open either, so getting exactly this message shows that the target is
// checked before the file is asked for anything.
TEST(GridExcelImport, NoTargetGridRaisesBeforeAnyQuery)
{
    vf::TGridExcelImport import;
    zv::TXlsFile notOpen;
    try {
        import.ImportFile(notOpen);
        FAIL() << "no exception";
    } catch (const zv::Exception& e) {
        EXPECT_EQ(e.Message(), u"There is no CellGrid attached.");
    }
}

// The failed open must leave no trace: the old cell text survives and the update count is back at
// 0. A count left above 0 would mean an update begun without its matching end.
TEST(GridExcelImport, UnopenableFileRaisesTheEngineErrorAndKeepsTheGrid)
{
    zv::TCellGrid grid;
    grid.SetCells(1, 1, u"kept");
    vf::TGridExcelImport import;
    import.SetCellGrid(&grid);
    EXPECT_THROW(import.Import(zv::Utf8ToUtf16(kSpss + "no-such-file.xls"), u""), zv::Exception);
    EXPECT_EQ(grid.Cells(1, 1), u"kept");
    EXPECT_EQ(grid.UpdateCount(), 0);
}

TEST(CellGrid, HoldsNumbersDatesMergesFlagsAndSizes)
{
    // The arguments are columns, rows, fixed columns and fixed rows.
    zv::TCellGrid grid(6, 6, 1, 1);
    grid.SetFloats(1, 1, 2.5);
    grid.SetDates(2, 1, 45000.25);
    grid.SetCells(3, 1, u"t");
    EXPECT_EQ(grid.CellKind(1, 1), zv::TGridCellKind::Number);
    EXPECT_EQ(grid.CellNumber(2, 1), 45000.25);
    EXPECT_EQ(grid.CellKind(2, 1), zv::TGridCellKind::DateTime);
    grid.SetCells(1, 1, u"again text");
    EXPECT_EQ(grid.CellKind(1, 1), zv::TGridCellKind::Text);
    // Writing text replaces the number altogether, so the old 2.5 does not linger behind the text.
    EXPECT_EQ(grid.CellNumber(1, 1), 0);

    // Arguments are column, row, column span and row span, so this block covers columns 1 to 3 of
    // rows 2 and 3. CellSpan gives the whole block for a cell inside it and a span of 1 for a cell
    // outside.
    grid.MergeCells(1, 2, 3, 2);
    EXPECT_EQ(grid.CellSpan(3, 3).Col, 1);
    EXPECT_EQ(grid.CellSpan(3, 3).ColSpan, 3);
    EXPECT_EQ(grid.CellSpan(4, 3).ColSpan, 1);
    // A block past the edge is cut to the grid; an overlapping one replaces it.
    grid.MergeCells(4, 4, 9, 9);
    // From column 4 only columns 4 and 5 exist in a grid of six, so the requested span of 9
    // becomes 2.
    EXPECT_EQ(grid.CellSpan(5, 5).ColSpan, 2);
    // Columns 2 to 4 of row 3 overlap the first block, which disappears entirely, so its corner
    // (1, 2) is a single cell again. The block at (4, 4) starts one row lower and stays, which
    // makes two merges.
    grid.MergeCells(2, 3, 3, 1);
    ASSERT_EQ(grid.Merges().size(), 2u);
    EXPECT_EQ(grid.CellSpan(1, 2).ColSpan, 1);
    EXPECT_THROW(grid.MergeCells(0, 0, 0, 1), zv::EArgumentOutOfRangeException);

    grid.SetReadOnly(4, 4, true);
    EXPECT_TRUE(grid.ReadOnly(4, 4));
    EXPECT_FALSE(grid.ReadOnly(3, 4));
    EXPECT_THROW(grid.SetReadOnly(6, 0, true), zv::EArgumentOutOfRangeException);

    // A height of 0 is a real size and must not be mistaken for "not set", which would give the
    // default height.
    grid.SetRowHeights(2, 0);
    EXPECT_EQ(grid.RowHeights(2), 0);
    EXPECT_EQ(grid.RowHeights(3), grid.DefaultRowHeight);
    grid.SetColWidths(5, 80);
    // Columns 0 to 3 remain. The width stored for column 5 is forgotten, the block starting at
    // column 4 goes, and the block over columns 2 to 4 is cut to columns 2 and 3.
    grid.SetColCount(4);
    EXPECT_EQ(grid.ColWidths(5), grid.DefaultColWidth);
    ASSERT_EQ(grid.Merges().size(), 1u);
    EXPECT_EQ(grid.CellSpan(3, 3).ColSpan, 2);

    grid.Clear();
    EXPECT_EQ(grid.Cells(3, 1), u"");
    EXPECT_FALSE(grid.ReadOnly(4, 4));
}

// The grid has room for over 17 thousand million cells, so storage must grow with the cells set
// and not with the dimensions. ForEachCell visits just the stored cells, by row and then by
// column, whatever order they were set in.
TEST(CellGrid, CellsFarOutCostOnlyThemselvesAndKeepRowMajorOrder)
{
    zv::TCellGrid grid(16384, 1048576, 1, 1);
    grid.SetCells(16383, 1048575, u"corner");
    grid.SetCells(2, 7, u"b");
    grid.SetFloats(1, 7, 3);
    grid.SetCells(0, 0, u"a");
    std::vector<std::pair<int32_t, int32_t>> seen;
    grid.ForEachCell([&](int32_t col, int32_t row) { seen.emplace_back(col, row); });
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {1, 7}, {2, 7}, {16383, 1048575}}));
    EXPECT_EQ(grid.Cells(16383, 1048575), u"corner");
    EXPECT_EQ(grid.Cells(16382, 1048575), u"");
    // Shrinking drops the cells outside, and a cell set again in place keeps its slot.
    grid.SetRowCount(8);
    // With 8 rows and 2 columns left, (2, 7) and the far corner fall away and (0, 0) and (1, 7)
    // remain. Setting (0, 0) again must not list it twice.
    grid.SetColCount(2);
    grid.SetCells(0, 0, u"A");
    seen.clear();
    grid.ForEachCell([&](int32_t col, int32_t row) { seen.emplace_back(col, row); });
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {1, 7}}));
    EXPECT_EQ(grid.Cells(0, 0), u"A");
    EXPECT_EQ(grid.CellNumber(1, 7), 3);
}

// The cells the import reads.
class TCountingXlsFile : public zv::TXlsFile {
public:
    // Counts the call and hands it on unchanged, so the import behaves as with a plain workbook.
    zv::TCellValue GetCellValueWithXF(int32_t row, int32_t col, int32_t& xf) const override
    {
        ++Reads;
        return zv::TXlsFile::GetCellValueWithXF(row, col, xf);
    }
    // Mutable because the overridden reader is const.
    mutable int64_t Reads = 0;
};

// Run time has to follow the number of stored cells and merged blocks, not the used area. The read
// counter proves this without timing anything.
TEST(GridExcelImport, ReadsOnlyStoredCellsAndMergedCornersHoweverFarTheyLie)
{
    // The used area is the whole sheet; visiting each of its cells would take hours.
    TCountingXlsFile file;
    file.NewFile(1);
    file.SetCellValue(1, 1, zv::TCellValue::FromString(u"first"), 0);
    file.SetCellValue(1048576, 16384, zv::TCellValue::FromNumber(7), 0);
    // Rows 3 to 4 and columns 2 to 5, which become grid rows 2 to 3 and columns 1 to 4.
    file.MergeCells(3, 2, 4, 5);  // its corner holds no cell
    zv::TCellGrid grid;
    vf::TWorkbookGridImport import;
    import.Component().SetCellGrid(&grid);
    import.Component().ImportFile(file);
    EXPECT_EQ(grid.Cells(0, 0), u"first");
    EXPECT_EQ(grid.Cells(16383, 1048575), u"7");
    ASSERT_EQ(grid.Merges().size(), 1u);
    EXPECT_EQ(grid.CellSpan(3, 3).Col, 1);
    EXPECT_EQ(grid.CellSpan(3, 3).RowSpan, 2);
    // Two stored cells and one merged corner make three places to read, so the bound allows two
    // reads for each.
    EXPECT_LE(file.Reads, 6);
}

TEST(GridWorkbook, SheetsAreAddedNamedAndCleared)
{
    zv::TGridWorkbook host;
    EXPECT_EQ(host.SheetCount(), 1);
    host.ClearSheets();
    EXPECT_EQ(host.SheetCount(), 0);
    // With no sheets left the host still offers a grid to write to. Its text must not turn up in
    // the sheets added afterwards.
    host.Grid().SetCells(0, 0, u"blank grid");
    host.AddSheet(u"a");
    host.AddSheet(u"b");
    host.SetActiveSheet(1);
    host.Grid().SetCells(0, 0, u"in b");
    EXPECT_EQ(host.SheetGrid(1).Cells(0, 0), u"in b");
    EXPECT_EQ(host.SheetGrid(0).Cells(0, 0), u"");
    EXPECT_THROW(host.SetActiveSheet(2), zv::EArgumentOutOfRangeException);
}

// The rest reads real workbooks through the workbook interface.
class GridExcelImportOfWorkbooks : public ::testing::Test {};

TEST_F(GridExcelImportOfWorkbooks, SpssLoadingsLandAtA1WithTheirDisplayedText)
{
    // LibreOffice wrote the BIFF8 and Open XML copies, gnumeric the BIFF5 ones.
    for (const auto& [folder, ext] : {std::pair{"xls/", ".xls"}, {"biff5/", ".xls"}, {"xlsx/", ".xlsx"}}) {
        zv::TCellGrid grid;
        vf::TWorkbookGridImport window;
        std::vector<int32_t> rows;
        // Progress is reported once per row, counted from 0. The total is the last row's index, so
        // 20 rows report 19.
        window.Component().OnProgress = [&](vf::TGridExcelImport&, const vf::TExportProgressEventArgs& a) {
            rows.push_back(a.FRowNum);
            EXPECT_EQ(a.FRowTot, 19);
        };
        window.Import(grid, zv::Utf8ToUtf16(kSpss + folder + "ortho-15x3-loadings" + ext), u"");
        // 15 variables plus title, two header and two footnote rows; names and 3 factors.
        EXPECT_EQ(grid.RowCount(), 20) << folder;
        EXPECT_EQ(grid.ColCount(), 4) << folder;
        EXPECT_EQ(grid.UpdateCount(), 0);
        ASSERT_EQ(rows.size(), 20u);
        for (int32_t i = 0; i < 20; ++i)
            EXPECT_EQ(rows[static_cast<size_t>(i)], i);
        // "#.000" shows no leading zero.
        EXPECT_EQ(grid.Cells(1, 3).substr(0, 1), u".") << zv::Utf16ToUtf8(grid.Cells(1, 3));
        EXPECT_EQ(grid.Cells(1, 3).size(), 4u);
    }
}

// With the option on, a numeric cell is stored as a number and has no text, while labels are still
// stored as text.
TEST_F(GridExcelImportOfWorkbooks, IgnoreNumericFormatStoresNumbers)
{
    zv::TCellGrid grid;
    vf::TWorkbookGridImport window;
    window.Component().ImportOptions().IgnoreNumericFormat = true;
    window.Import(grid, zv::Utf8ToUtf16(kSpss + "xls/oblique-12x4-loadings.xls"), u"");
    EXPECT_EQ(grid.CellKind(1, 3), zv::TGridCellKind::Number);
    EXPECT_EQ(grid.Cells(1, 3), u"");
    EXPECT_NE(grid.CellNumber(1, 3), 0);
    EXPECT_EQ(grid.CellKind(0, 3), zv::TGridCellKind::Text);
}

// One sheet: a title merged over A1:C1 with a value under the merge, a date,
// a fixed-decimals number and a label in row 3, and a merged date block B5:C6
// that also covers a label. Cell XFs: 1 General, 2 a date, 3 "0.000".
class GridExcelImportOfBuiltWorkbook : public ::testing::Test {
protected:
    // Writes the workbook as raw BIFF8 records and opens it from memory, so each test knows every
    // cell and format exactly.
    void Open(bool dates1904)
    {
        using namespace zv::test;
        // The length field counts characters, and the 0 after it marks one byte per character, so
        // the format text has to be plain ASCII.
        auto format = [](unsigned id, const std::string& text) {
            return TRec{0x041E, Bytes().u16(id).u16(static_cast<unsigned>(text.size())).u8(0).chars(text).v};
        };
        auto xf = [](unsigned formatId, bool style) {
            return TRec{0x00E0, Bytes().u16(0).u16(formatId).u16(style ? 0xFFF5 : 0x0001).zeros(14).v};
        };
        TBiff8Book book;
        book.Globals = {Bof(5), Window1(0)};
        if (dates1904)
            book.Globals.push_back(Word(0x0022, 1));
        // Cells refer to XFs by their position in this list. The style XF takes index 0, so the
        // cell formats start at 1, and reordering them would change what the cells show.
        book.Globals.insert(book.Globals.end(), {format(164, "yyyy\\-mm\\-dd"), format(165, "0.000"), xf(0, true),
                                                 xf(0, false), xf(164, false), xf(165, false), BoundSheet("Data"),
                                                 Eof()});
        // MERGECELLS: count, then first row, last row, first column, last column.
        const TRec merges{0x00E5, Bytes().u16(2).u16(0).u16(0).u16(0).u16(2).u16(4).u16(5).u16(1).u16(2).v};
        // Cell records hold row, column, XF index and value, with rows and columns from 0:
        // Number(4, 1, 2, 45001.5) is B5 with the date format. The 99 lies in B1 under the merged
        // title.
        book.Sheets.push_back({Bof(0x10), Label(0, 0, 1, "Title"), Number(0, 1, 1, 99), Label(2, 0, 1, " x\n"),
                               Number(2, 1, 2, 45000), Number(2, 2, 3, 1.23456), Number(4, 1, 2, 45001.5),
                               Label(5, 2, 1, "covered"), merges, Eof()});
        zv::TMemoryStream stream(CompoundFile({{u"Workbook", book.Build()}}));
        file.OpenFromStream(stream);
    }
    void Import(bool ignoreNumericFormat)
    {
        import.Component().ImportOptions().IgnoreNumericFormat = ignoreNumericFormat;
        import.Component().SetCellGrid(&grid);
        import.Component().ImportFile(file);
    }

    zv::TXlsFile file;
    zv::TCellGrid grid;
    // Declared after the grid, so it is destroyed first and never outlives the grid it was pointed
    // at.
    vf::TWorkbookGridImport import;
};

TEST_F(GridExcelImportOfBuiltWorkbook, MergedBlocksAreMergedAndOnlyTheirTopLeftCellIsRead)
{
    Open(false);
    Import(false);
    ASSERT_EQ(grid.Merges().size(), 2u);
    // Asked from the last cell of the title, the grid answers with the block's own corner and
    // size.
    const zv::TGridMerge title = grid.CellSpan(2, 0);
    EXPECT_EQ(title.Col, 0);
    EXPECT_EQ(title.Row, 0);
    EXPECT_EQ(title.ColSpan, 3);
    EXPECT_EQ(title.RowSpan, 1);
    const zv::TGridMerge block = grid.CellSpan(2, 5);
    EXPECT_EQ(block.Col, 1);
    EXPECT_EQ(block.Row, 4);
    EXPECT_EQ(block.ColSpan, 2);
    EXPECT_EQ(block.RowSpan, 2);

    // The 99 and "covered" lie under merges and must come out empty. Serial 45000 shows as
    // 2023-03-15, and 45001.5 as the next day without its noon time, since the format has only a
    // date. 1.23456 rounds to three decimals.
    const std::vector<std::tuple<int32_t, int32_t, std::u16string>> cells = {
        {0, 0, u"Title"},      {1, 0, u""},      {0, 2, u"x"}, {1, 2, u"2023-03-15"},
        {2, 2, u"1.235"},      {1, 4, u"2023-03-16"}, {2, 5, u""},
    };
    for (const auto& [col, row, text] : cells) {
        EXPECT_EQ(grid.Cells(col, row), text) << col << "," << row;
        EXPECT_EQ(grid.CellKind(col, row), zv::TGridCellKind::Text) << col << "," << row;
    }
}

// The cell's number format still decides between date and number here; only the formatted text is
// skipped. In the 1904 system 45000 is stored as 46462, so the grid holds one kind of serial
// whatever the workbook uses.
TEST_F(GridExcelImportOfBuiltWorkbook, IgnoreNumericFormatStoresDateFormattedNumbersAsDates)
{
    // The 1904 system moves the stored serial by 1462 days.
    for (const auto& [dates1904, offset] : std::vector<std::pair<bool, double>>{{false, 0}, {true, 1462}}) {
        // Starts each round empty, so values of the first round cannot satisfy the second. The
        // object keeps its address, which the import was given.
        grid = zv::TCellGrid();
        Open(dates1904);
        Import(true);
        EXPECT_EQ(grid.CellKind(1, 2), zv::TGridCellKind::DateTime) << dates1904;
        EXPECT_EQ(grid.CellNumber(1, 2), 45000 + offset) << dates1904;
        EXPECT_EQ(grid.CellKind(2, 2), zv::TGridCellKind::Number) << dates1904;
        // The full value is kept, not the 1.235 that the format would show, and the 1904 shift
        // does not touch plain numbers.
        EXPECT_EQ(grid.CellNumber(2, 2), 1.23456) << dates1904;
        // A merged block's top-left number is stored too, and the block stays merged.
        EXPECT_EQ(grid.CellKind(1, 4), zv::TGridCellKind::DateTime) << dates1904;
        EXPECT_EQ(grid.CellNumber(1, 4), 45001.5 + offset) << dates1904;
        EXPECT_EQ(grid.CellSpan(2, 5).Col, 1) << dates1904;
        EXPECT_EQ(grid.Cells(0, 2), u"x") << dates1904;
    }
}

class SpssConversion : public GridExcelImportOfWorkbooks {
protected:
    // A folder of its own: the seed-named one was shared by programs started
    // in the same instant (the sanitizer and optimised builds run together).
    void SetUp() override { dir_ = temp_.Path(); }
    // Runs the program in-process with a new import and returns its exit code. Both streams are
    // emptied first, so a test that runs it repeatedly sees just the last run's messages.
    int Run(std::vector<std::string> args)
    {
        vf::TWorkbookGridImport import;
        out_.str("");
        err_.str("");
        return vf::RunCommandLine(args, import, out_, err_,
                                  {zv::Utf8ToUtf16((dir_ / "cfg/SPSS-pathkon.dat").string()), u"/default"});
    }
    // Binary mode keeps line ends as they are on disk, which an exact comparison needs on Windows.
    // A file that cannot be opened gives an empty string.
    static std::string Bytes(const std::filesystem::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    vftest::TempDir temp_;
    std::filesystem::path dir_;
    std::ostringstream out_, err_;
};

// All three formats are held to the same expected files, so the output may not depend on which
// kind of workbook it came from.
TEST_F(SpssConversion, ExamplesGiveTheExpectedFiles)
{
    // LibreOffice wrote the BIFF8 and Open XML copies, gnumeric the BIFF5 ones.
    for (const auto& [folder, ext] : {std::pair{"xls/", ".xls"}, {"biff5/", ".xls"}, {"xlsx/", ".xlsx"}}) {
        // The name is the same in each round, so the later runs write over an existing file and
        // must still report it as written.
        auto ortho = dir_ / "ortho.vf";
        EXPECT_EQ(Run({"--orthogonal", kSpss + folder + "ortho-15x3-loadings" + ext, "-o", ortho.string()}),
                  vf::kExitWritten)
            << folder << err_.str();
        EXPECT_EQ(Bytes(ortho), Bytes(zvtest::TestData("spss/expected/ortho-15x3.vf"))) << folder;

        auto oblique = dir_ / "oblique.vf";
        // An oblique solution takes two workbooks, the loadings first and then the factor
        // correlations.
        EXPECT_EQ(Run({"--oblique", kSpss + folder + "oblique-12x4-loadings" + ext,
                       kSpss + folder + "oblique-12x4-correlations" + ext, "-o", oblique.string()}),
                  vf::kExitWritten)
            << folder << err_.str();
        EXPECT_EQ(Bytes(oblique), Bytes(zvtest::TestData("spss/expected/oblique-12x4.vf"))) << folder;
    }
}

// 351 variables or 36 factors are too many in each file format. The run must end with the stop
// code, name the quantity at fault and leave no output behind.
TEST_F(SpssConversion, TooManyVariablesOrFactorsStopWithoutAFile)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"xls/too-many-vars-351x3-loadings.xls", "number of variables in the SPSS loadings file"},
        {"xls/too-many-factors-12x36-loadings.xls", "number of factors in the SPSS loadings file"},
        {"xlsx/too-many-vars-351x3-loadings.xlsx", "number of variables in the SPSS loadings file"},
        {"xlsx/too-many-factors-12x36-loadings.xlsx", "number of factors in the SPSS loadings file"},
        {"biff5/too-many-vars-351x3-loadings.xls", "number of variables in the SPSS loadings file"},
        {"biff5/too-many-factors-12x36-loadings.xls", "number of factors in the SPSS loadings file"},
    };
    for (const auto& [file, word] : cases) {
        auto output = dir_ / "o.vf";
        EXPECT_EQ(Run({"--orthogonal", kSpss + file, "-o", output.string()}), vf::kExitStopped) << file;
        EXPECT_NE(err_.str().find(word), std::string::npos) << err_.str();
        // The cases share one folder and output name, so a file left by one case would fail the
        // later ones too.
        EXPECT_FALSE(std::filesystem::exists(output)) << file;
    }
}

} // namespace
