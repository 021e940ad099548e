// The import's options that the window leaves at their defaults: print
// settings, HTML texts, locked cells, and the workbook host that takes one
// grid sheet per workbook sheet.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/CellGrid.h"
#include "app/GridExcelImport.h"
#include "app/GridWorkbook.h"
#include "core/ExcelMetrics.h"
#include "core/RowColSize.h"
#include "core/ZuraVezException.h"
#include "openxml/PackageFixture.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"
#include "AppTestSupport.h"

namespace {

using zv::test::MainNs;
using zv::test::RelBase;
using zv::test::RelNs;

std::string Sheet(const std::string& children) { return "<worksheet xmlns=\"" + MainNs + "\">" + children + "</worksheet>"; }

// Two cell formats: 0 the default (locked), 1 unlocked.
std::string UnlockingStyles()
{
    return "<styleSheet xmlns=\"" + MainNs +
           "\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
           "<fills count=\"1\"><fill><patternFill patternType=\"none\"/></fill></fills>"
           "<borders count=\"1\"><border/></borders>"
           "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\"/></cellStyleXfs>"
           "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" xfId=\"0\"/>"
           "<xf numFmtId=\"0\" fontId=\"0\" xfId=\"0\" applyProtection=\"1\"><protection locked=\"0\"/></xf>"
           "</cellXfs></styleSheet>";
}

// Sheets "One" (landscape, centred; a rich text, a number, an unlocked and a
// locked cell), "Two" (hidden), "Three" (portrait, active) and "Four".
std::vector<uint8_t> ThreeSheets()
{
    zv::test::TPackageBuilder b;
    b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                   "\"><bookViews><workbookView activeTab=\"2\"/></bookViews><sheets>"
                                   "<sheet name=\"One\" sheetId=\"1\" r:id=\"rId1\"/>"
                                   "<sheet name=\"Two\" sheetId=\"2\" state=\"hidden\" r:id=\"rId2\"/>"
                                   "<sheet name=\"Three\" sheetId=\"3\" r:id=\"rId3\"/>"
                                   "<sheet name=\"Four\" sheetId=\"4\" r:id=\"rId6\"/></sheets></workbook>");
    for (const char* n : {"1", "2", "3"})
        b.Rel("/xl/workbook.xml", {std::string("rId") + n, RelBase + "worksheet", std::string("worksheets/sheet") + n + ".xml"});
    b.Rel("/xl/workbook.xml", {"rId4", RelBase + "styles", "styles.xml"});
    b.Rel("/xl/workbook.xml", {"rId5", RelBase + "sharedStrings", "sharedStrings.xml"});
    b.Rel("/xl/workbook.xml", {"rId6", RelBase + "worksheet", "worksheets/sheet4.xml"});
    b.Part("/xl/styles.xml", UnlockingStyles());
    b.Part("/xl/sharedStrings.xml", "<sst xmlns=\"" + MainNs +
                                        "\"><si><r><rPr><b/><sz val=\"11\"/><color rgb=\"FFFF0000\"/>"
                                        "<rFont val=\"Calibri\"/></rPr><t>Bold</t></r>"
                                        "<r><rPr><sz val=\"11\"/><rFont val=\"Calibri\"/></rPr>"
                                        "<t xml:space=\"preserve\"> &amp; plain</t></r></si></sst>");
    b.Part("/xl/worksheets/sheet1.xml",
           Sheet("<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>2.5</v></c></row>"
                 "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>1</v></c><c r=\"B2\"><v>2</v></c></row></sheetData>"
                 "<printOptions horizontalCentered=\"1\"/>"
                 "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
                 "<pageSetup orientation=\"landscape\"/>"));
    b.Part("/xl/worksheets/sheet2.xml", Sheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>2</v></c></row></sheetData>"));
    b.Part("/xl/worksheets/sheet3.xml",
           Sheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>3</v></c></row></sheetData><pageSetup orientation=\"portrait\"/>"));
    b.Part("/xl/worksheets/sheet4.xml", Sheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>4</v></c></row></sheetData>"));
    return b.Build();
}

class ImportOptions : public ::testing::Test {
protected:
    ImportOptions()
    {
        zv::TMemoryStream stream(ThreeSheets());
        file.OpenFromStream(stream);
    }
    // The named sheet into a fresh grid with the options as set.
    zv::TCellGrid& ImportSheet(int32_t sheet)
    {
        grid = zv::TCellGrid();
        file.SetActiveSheetIndex(sheet);
        import.SetCellGrid(&grid);
        import.ImportFile(file);
        return grid;
    }

    zv::TXlsFile file;
    zv::TCellGrid grid;
    vf::TGridExcelImport import;
};

TEST_F(ImportOptions, PrintOptionsTakeTheSheetsOrientationAndCentring)
{
    ASSERT_TRUE(import.ImportOptions().PrintOptions);
    ImportSheet(1);
    EXPECT_TRUE(grid.PrintLandscape);
    EXPECT_TRUE(grid.PrintCentered);
    // A portrait sheet sets them back on a grid that had them.
    import.SetCellGrid(&grid);
    file.SetActiveSheetIndex(3);
    import.ImportFile(file);
    EXPECT_FALSE(grid.PrintLandscape);
    EXPECT_FALSE(grid.PrintCentered);
    // Off: the grid keeps its own.
    import.ImportOptions().PrintOptions = false;
    grid.PrintCentered = true;
    file.SetActiveSheetIndex(1);
    import.ImportFile(file);
    EXPECT_FALSE(grid.PrintLandscape);
    EXPECT_TRUE(grid.PrintCentered);
}

TEST_F(ImportOptions, HtmlGivesTheCellsHtmlText)
{
    ImportSheet(1);
    EXPECT_EQ(grid.Cells(1, 1), u"Bold & plain");
    EXPECT_EQ(grid.Cells(2, 1), u"2.5");
    import.ImportOptions().Html = true;
    ImportSheet(1);
    // The runs as tags, the text encoded (a space after a tag kept as &nbsp;).
    EXPECT_EQ(grid.Cells(1, 1), u"<font color = 'red'><b>Bold</b></font>&nbsp;&amp; plain");
    EXPECT_EQ(grid.Cells(2, 1), u"2.5");
    EXPECT_EQ(grid.Cells(1, 2), u"1");
}

TEST_F(ImportOptions, LockedCellsBecomeReadOnly)
{
    ImportSheet(1);
    EXPECT_FALSE(grid.ReadOnly(1, 2));
    EXPECT_FALSE(grid.ReadOnly(2, 2));
    import.ImportOptions().LockedCellsAsReadonly = true;
    ImportSheet(1);
    EXPECT_FALSE(grid.ReadOnly(1, 2)) << "an unlocked cell stays editable";
    EXPECT_TRUE(grid.ReadOnly(2, 2));
    EXPECT_TRUE(grid.ReadOnly(1, 1));
}

// Used range A1:E5; column C and row 4 unlocked by their formats, the
// default format locked; B2 a stored cell, unlocked, in a locked row; E5
// a stored locked cell; B4:D5 merged, its top-left cell in the unlocked row.
std::vector<uint8_t> FormattedRowsAndColumns()
{
    zv::test::TPackageBuilder b;
    b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                   "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    b.Rel("/xl/workbook.xml", {"rId1", RelBase + "worksheet", "worksheets/sheet1.xml"});
    b.Rel("/xl/workbook.xml", {"rId2", RelBase + "styles", "styles.xml"});
    b.Part("/xl/styles.xml", UnlockingStyles());
    b.Part("/xl/worksheets/sheet1.xml",
           Sheet("<cols><col min=\"3\" max=\"3\" width=\"9\" style=\"1\"/></cols><sheetData>"
                 "<row r=\"2\"><c r=\"B2\" s=\"1\"><v>1</v></c></row>"
                 "<row r=\"4\" s=\"1\" customFormat=\"1\"/>"
                 "<row r=\"5\"><c r=\"E5\"><v>5</v></c></row></sheetData>"
                 "<mergeCells count=\"1\"><mergeCell ref=\"B4:D5\"/></mergeCells>"));
    return b.Build();
}

TEST_F(ImportOptions, LockedCellsIncludeTheEmptyCellsOfTheUsedRange)
{
    zv::TMemoryStream stream(FormattedRowsAndColumns());
    file.OpenFromStream(stream);
    import.ImportOptions().LockedCellsAsReadonly = true;
    ImportSheet(1);
    struct Case {
        int32_t Col, Row;
        bool ReadOnly;
    };
    // Grid cell (c, r) is sheet cell (c, r): A1 at (1, 1).
    for (const Case& c : {Case{1, 1, true}, Case{4, 3, true}, Case{5, 5, true}, Case{3, 1, false}, Case{3, 5, false},
                          Case{1, 4, false}, Case{3, 4, false}, Case{2, 2, false}, Case{6, 6, false},
                          // Covered cells of the merged block in the locked row 5 and column D.
                          Case{2, 5, false}, Case{4, 5, false}, Case{4, 4, false}}) {
        SCOPED_TRACE(testing::Message() << c.Col << "," << c.Row);
        EXPECT_EQ(grid.ReadOnly(c.Col, c.Row), c.ReadOnly);
    }
    // Off, into the same grid: clearing it drops the flags.
    import.ImportOptions().LockedCellsAsReadonly = false;
    import.ImportFile(file);
    EXPECT_FALSE(grid.ReadOnly(1, 1));
    EXPECT_FALSE(grid.ReadOnly(5, 5));
}

TEST_F(ImportOptions, WorkbookHostTakesOneGridSheetPerWorkbookSheet)
{
    struct Case {
        bool HiddenSheets;
        bool ActiveSheet;
        int32_t Active;
        std::vector<std::u16string> Names;
        int32_t Shown;
    };
    const std::vector<std::u16string> all = {u"One", u"Two", u"Three", u"Four"};
    const std::vector<std::u16string> visible = {u"One", u"Three", u"Four"};
    // With hidden sheets passed over, the active sheet's host sheet is not
    // at its workbook index; an active sheet passed over shows the first.
    for (const Case& c : {Case{true, false, 3, all, 0}, Case{false, false, 3, visible, 0}, Case{true, true, 3, all, 2},
                          Case{false, true, 3, visible, 1}, Case{false, true, 4, visible, 2},
                          Case{false, true, 2, visible, 0}}) {
        SCOPED_TRACE(testing::Message() << c.HiddenSheets << c.ActiveSheet << c.Active);
        zv::TGridWorkbook host;
        import.SetGridWorkbook(&host);
        import.ImportOptions().HiddenSheets = c.HiddenSheets;
        import.ImportOptions().ActiveSheet = c.ActiveSheet;
        file.SetActiveSheetIndex(c.Active);
        import.ImportFile(file);
        ASSERT_EQ(host.SheetCount(), static_cast<int32_t>(c.Names.size()));
        for (int32_t i = 0; i < host.SheetCount(); ++i)
            EXPECT_EQ(host.SheetName(i), c.Names[static_cast<size_t>(i)]);
        EXPECT_EQ(host.ActiveSheet(), c.Shown);
        // Each sheet's cells in its own grid, A1 at (1, 1).
        EXPECT_EQ(host.SheetGrid(0).Cells(1, 1), u"Bold & plain");
        EXPECT_EQ(host.SheetGrid(host.SheetCount() - 1).Cells(1, 1), u"4");
        EXPECT_EQ(file.GetActiveSheetIndex(), c.Active);
    }
}

TEST_F(ImportOptions, WorkbookHostRestoresTheActiveSheetWhenAnImportRaises)
{
    zv::TGridWorkbook host;
    import.SetGridWorkbook(&host);
    import.OnProgress = [](vf::TGridExcelImport&, const vf::TExportProgressEventArgs& args) {
        if (args.FSheetNum == 3)
            throw std::runtime_error("stopped");
    };
    file.SetActiveSheetIndex(2);
    EXPECT_THROW(import.ImportFile(file), std::runtime_error);
    EXPECT_EQ(file.GetActiveSheetIndex(), 2);
    // What was imported before stays.
    ASSERT_EQ(host.SheetCount(), 3);
    EXPECT_EQ(host.SheetGrid(1).Cells(1, 1), u"2");
}

TEST_F(ImportOptions, ImportByFileNameTakesTheNamedOrTheSavedActiveSheet)
{
    // A folder of its own, not a name another test program may write at once.
    const vftest::TempDir dir;
    const std::string path = dir.File("sheets.xlsx");
    {
        const std::vector<uint8_t> bytes = ThreeSheets();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    const std::u16string name = zv::Utf8ToUtf16(path);
    import.SetCellGrid(&grid);
    import.Import(name, u"");
    EXPECT_EQ(grid.Cells(1, 1), u"3");  // "Three" was saved active
    import.Import(name, u"Two");
    EXPECT_EQ(grid.Cells(1, 1), u"2");
    try {
        import.Import(name, u"Five");
        ADD_FAILURE() << "no exception";
    } catch (const zv::EZuraVezCoreException& e) {
        EXPECT_EQ(e.ErrorCode(), zv::ZvErr::SheetDoesNotExist);
        EXPECT_NE(e.Message().find(u"Five"), std::u16string::npos);
    }
    // Nothing was imported from the workbook that failed.
    EXPECT_EQ(grid.Cells(1, 1), u"2");
    EXPECT_EQ(grid.UpdateCount(), 0);
}

// One sheet: A1 a formula =B1*2 with its stored result 4, B1 the number 2;
// row 2 with a height of its own; column B with a width of its own.
class SheetImport : public ::testing::Test {
protected:
    void Open(const std::string& zoom = "")
    {
        zv::test::TPackageBuilder b;
        b.Workbook("<sheetViews><sheetView workbookViewId=\"0\"" + zoom + "/></sheetViews>"
                   "<sheetFormatPr defaultRowHeight=\"15\"/>"
                   "<cols><col min=\"2\" max=\"2\" width=\"20.7109375\" customWidth=\"1\"/></cols>"
                   "<sheetData><row r=\"1\"><c r=\"A1\"><f>B1*2</f><v>4</v></c><c r=\"B1\"><v>2</v></c></row>"
                   "<row r=\"2\" ht=\"30\" customHeight=\"1\"><c r=\"A2\"><v>7</v></c></row></sheetData>");
        file = std::make_unique<zv::TXlsFile>();
        zv::TMemoryStream stream(b.Build());
        file->OpenFromStream(stream);
    }
    zv::TCellGrid& Import()
    {
        import.SetCellGrid(&grid);
        import.ImportFile(*file);
        return grid;
    }

    std::unique_ptr<zv::TXlsFile> file;
    zv::TCellGrid grid;
    vf::TGridExcelImport import;
};

TEST_F(SheetImport, FormulaCellsShowTheirTextOrTheirStoredResult)
{
    Open();
    EXPECT_EQ(Import().Cells(1, 1), u"=B1*2");
    EXPECT_EQ(grid.Cells(2, 1), u"2");
    import.ImportOptions().Formulas = false;
    EXPECT_EQ(Import().Cells(1, 1), u"4");
}

TEST_F(SheetImport, SizesFollowTheSheetAndTheZoom)
{
    // Pixels: round(round(stored / display factor x zoom) + cell offset) x DPI scale).
    const auto pixels = [&](double stored, bool row, double z) {
        zv::IRowColSize& sizes = file->RowColSize();
        const double factor = row ? zv::ExcelMetrics::RowHeightDisplayFactor(sizes)
                                  : zv::ExcelMetrics::ColumnWidthDisplayFactor(sizes);
        return static_cast<int32_t>(std::nearbyint((std::nearbyint(stored / factor * z) + 3) * 1.5));
    };
    struct Case {
        std::string SheetZoom;
        int32_t Zoom;
        double Z;
    };
    for (const Case& c : {Case{"", 0, 1.0}, Case{" zoomScale=\"200\"", 0, 2.0}, Case{" zoomScale=\"200\"", 50, 0.5}}) {
        SCOPED_TRACE(c.SheetZoom + " " + std::to_string(c.Zoom));
        Open(c.SheetZoom);
        grid = zv::TCellGrid();
        grid.XYOffsetX = grid.XYOffsetY = 3;
        grid.DPIScale = 1.5;
        import.SetZoom(c.Zoom);
        Import();
        EXPECT_EQ(file->GetRowHeightAt(2), 600);
        EXPECT_EQ(grid.DefaultRowHeight, pixels(file->GetDefaultRowHeight(), true, c.Z));
        EXPECT_EQ(grid.RowHeights(2), pixels(600, true, c.Z));
        EXPECT_EQ(grid.DefaultColWidth, pixels(file->GetDefaultColWidth(), false, c.Z));
        EXPECT_EQ(grid.ColWidths(2), pixels(file->GetColWidthAt(2), false, c.Z));
        EXPECT_GT(grid.ColWidths(2), grid.DefaultColWidth * 2);
    }
    // At 100 % with the grid's own offset and scale: 15 points are 20 pixels, 30 are 40.
    Open();
    grid = zv::TCellGrid();
    import.SetZoom(0);
    Import();
    EXPECT_EQ(grid.DefaultRowHeight, 22);
    EXPECT_EQ(grid.RowHeights(2), 42);
    // Without CellSizes the grid keeps its own.
    grid = zv::TCellGrid();
    import.ImportOptions().CellSizes = false;
    Import();
    EXPECT_EQ(grid.DefaultRowHeight, zv::TCellGrid().DefaultRowHeight);
    EXPECT_EQ(grid.ColWidths(2), grid.DefaultColWidth);
}

TEST_F(SheetImport, GridGrowsToTheUsedRangeWithItsFooters)
{
    Open();
    struct Case {
        int32_t GridStartRow, FixedFooters;
        bool FloatingFooter;
        int32_t FixedRightCols;
        bool Resize;
        int32_t Rows, Cols;
    };
    // Two used rows and columns; the grid starts as 5 x 5 with one fixed row and column.
    for (const Case& c : {Case{1, 0, false, 0, true, 3, 3}, Case{0, 0, false, 0, true, 2, 3},
                          Case{1, 2, false, 1, true, 5, 4}, Case{1, 2, true, 0, true, 4, 3},
                          Case{1, 0, false, 0, false, 5, 5}}) {
        SCOPED_TRACE(testing::Message() << c.GridStartRow << c.FixedFooters << c.FloatingFooter << c.Resize);
        grid = zv::TCellGrid();
        grid.FixedFooters = c.FixedFooters;
        grid.FloatingFooterVisible = c.FloatingFooter;
        grid.FixedRightCols = c.FixedRightCols;
        import.LocationOptions().SetGridStartRow(c.GridStartRow);
        import.ImportOptions().ResizeGrid = c.Resize;
        Import();
        EXPECT_EQ(grid.RowCount(), c.Rows);
        EXPECT_EQ(grid.ColCount(), c.Cols);
    }
    // A fixed-row count that covers the rows needed leaves the count alone.
    grid = zv::TCellGrid(5, 7, 1, 3);
    import.LocationOptions().SetGridStartRow(1);
    import.ImportOptions().ResizeGrid = true;
    Import();
    EXPECT_EQ(grid.RowCount(), 7);
    EXPECT_EQ(grid.Cells(1, 2), u"7");
}

} // namespace
