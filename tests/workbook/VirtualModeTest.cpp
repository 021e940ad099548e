// Virtual mode at the workbook object: the loaders of .xls and .xlsx files
// hand every cell to the events instead of storing it, the handler chooses
// the sheets, and every load ends with the end-of-reading event.
#include "ReportCollector.h"
#include "TestData.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/CellAddress.h"
#include "core/ZuraVezException.h"
#include "model/Sheet.h"
#include "openxml/PackageFixture.h"
#include "model/Workbook.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

// "sheet:row:col=value" of one cell.
std::string CellKey(int32_t sheet, int32_t row, int32_t col, const TCellValue& value)
{
    return std::to_string(sheet) + ":" + std::to_string(row) + ":" + std::to_string(col) + "=" +
           Utf16ToUtf8(value.ToPlainString());
}

// Every stored cell of a normal load, in row order.
std::vector<std::string> StoredCells(const std::string& path, const std::u16string& password = {})
{
    TXlsFile file;
    file.Protection.OpenPassword = password;
    file.Open(Utf8ToUtf16(path));
    std::vector<std::string> cells;
    for (int32_t sheet = 1; sheet <= file.GetSheetCount(); ++sheet)
        for (int32_t row = 1; row <= file.GetSheetRowCount(sheet); ++row)
            for (int32_t i = 1; i <= file.ColCountInRow(sheet, row); ++i) {
                const int32_t col = file.ColFromIndex(sheet, row, i);
                int32_t xf = -1;
                cells.push_back(CellKey(sheet, row, col, file.GetSheetCellValueWithXF(sheet, row, col, xf)));
            }
    return cells;
}

// Rows kept (with a ROW record or cells) over every sheet.
int32_t RowsInModel(const TXlsFile& file)
{
    int32_t count = 0;
    for (int32_t i = 0; i < file.Workbook().Sheets->Count(); ++i)
        count += file.Workbook().Sheets->GetSheet(i)->Cells->Count();
    return count;
}

struct TEvents {
    int32_t Starts = 0;
    int32_t Ends = 0;
    std::vector<std::u16string> StartNames;
    std::vector<std::string> Cells;
};

void Listen(TXlsFile& file, TEvents& events)
{
    file.VirtualMode = true;
    file.OnStartReading = [&events](TExcelFile&, TVirtualCellStartReadingEventArgs& e) {
        ++events.Starts;
        events.StartNames = e.SheetNames();
    };
    file.OnVirtualCellRead = [&events](TExcelFile&, TVirtualCellReadEventArgs& e) {
        const TVirtualCellValue& c = e.Cell();
        events.Cells.push_back(CellKey(c.Sheet, c.Row, c.Col, c.Value));
    };
    file.OnEndReading = [&events](TExcelFile&, TVirtualCellEndReadingEventArgs&) { ++events.Ends; };
}

TEST(VirtualMode, EveryCellOfANormalLoadReachesTheEventAndNoneStays)
{
    for (const char* name : {"spss/xls/oblique-12x4-loadings.xls", "spss/biff5/ortho-15x3-loadings.xls",
                             "spss/xlsx/oblique-12x4-loadings.xlsx", "biff8/sheetjs__comments_stress_test.xls",
                             "xlsx/sheetjs__comments_stress_test.xlsx", "xlsx/sheetjs__sheet_visibility_strict.xlsx"}) {
        SCOPED_TRACE(name);
        const std::string path = zvtest::TestData(name);
        const std::vector<std::string> stored = StoredCells(path);
        ASSERT_FALSE(stored.empty());

        TXlsFile file;
        TEvents events;
        Listen(file, events);
        file.Open(Utf8ToUtf16(path));
        EXPECT_EQ(events.Starts, 1);
        EXPECT_EQ(static_cast<int32_t>(events.StartNames.size()), file.GetSheetCount());
        EXPECT_EQ(events.Cells, stored);
        EXPECT_EQ(events.Ends, 1);
        // The sheets are there, empty; the strings went with their cells.
        EXPECT_EQ(RowsInModel(file), 0);
        EXPECT_EQ(file.Workbook().Globals->SST.Count(), 0);
        EXPECT_EQ(file.GetSheetName(1), events.StartNames[0]);
    }
}

// Every workbook of the corpus that opens, of every format (BIFF2 to
// BIFF8, Open XML, strict, encrypted), reads the same cells both ways. The
// events come in the file's order, which need not be the rows', and a file
// may write a cell twice (a blank, later its text): the last one counts, as
// in a normal load. The large files add time, not kinds.
TEST(VirtualMode, EveryCorpusWorkbookReadsTheSameCellsBothWays)
{
    int32_t compared = 0;
    for (const zvtest::TManifestRow& row : zvtest::Manifest()) {
        SCOPED_TRACE(row.Path);
        const std::string path = zvtest::TestData(row.Path);
        if (std::filesystem::file_size(path) > 150'000)
            continue;
        const std::u16string password = Utf8ToUtf16(row.Password);
        std::vector<std::string> stored;
        try {
            stored = StoredCells(path, password);
        } catch (const EZuraVezException&) {
            continue;  // refused or damaged: nothing to compare
        }
        TXlsFile file;
        file.Protection.OpenPassword = password;
        TEvents events;
        Listen(file, events);
        file.Open(Utf8ToUtf16(path));
        std::map<std::string, std::string> last;
        for (const std::string& cell : events.Cells) {
            const size_t eq = cell.find('=');
            last[cell.substr(0, eq)] = cell;
        }
        std::vector<std::string> read;
        for (const auto& [key, cell] : last)
            read.push_back(cell);
        std::sort(read.begin(), read.end());
        std::sort(stored.begin(), stored.end());
        EXPECT_EQ(read, stored);
        EXPECT_EQ(events.Ends, 1);
        EXPECT_EQ(RowsInModel(file), 0);
        ++compared;
    }
    EXPECT_GT(compared, 60);
}

TEST(VirtualMode, TheHandlerChoosesTheSheetsAndStops)
{
    for (const char* name : {"biff8/sheetjs__comments_stress_test.xls", "xlsx/sheetjs__comments_stress_test.xlsx"}) {
        SCOPED_TRACE(name);
        const std::string path = zvtest::TestData(name);
        // Which sheets hold cells in a normal load.
        std::map<int32_t, std::vector<std::string>> bySheet;
        for (const std::string& key : StoredCells(path))
            bySheet[std::stoi(key)].push_back(key);
        ASSERT_GE(bySheet.size(), 3u);
        const int32_t first = std::next(bySheet.begin())->first;
        const int32_t last = bySheet.rbegin()->first;

        TXlsFile file;
        TEvents events;
        Listen(file, events);
        std::vector<std::u16string> names;
        file.OnStartReading = [&](TExcelFile&, TVirtualCellStartReadingEventArgs& e) {
            names = e.SheetNames();
            e.SheetToRead = names[static_cast<size_t>(first - 1)];
        };
        // Leave the first sheet read at its first cell, go on with the last.
        file.OnVirtualCellRead = [&](TExcelFile&, TVirtualCellReadEventArgs& e) {
            const TVirtualCellValue& c = e.Cell();
            events.Cells.push_back(CellKey(c.Sheet, c.Row, c.Col, c.Value));
            if (c.Sheet == first) {
                e.Stop = true;
                e.SetSheetName(names[static_cast<size_t>(last - 1)]);
            }
        };
        file.Open(Utf8ToUtf16(path));
        std::vector<std::string> expected{bySheet[first].front()};
        expected.insert(expected.end(), bySheet[last].begin(), bySheet[last].end());
        EXPECT_EQ(events.Cells, expected);
        EXPECT_EQ(events.Ends, 1);
        EXPECT_EQ(file.GetSheetCount(), static_cast<int32_t>(names.size()));
        EXPECT_EQ(RowsInModel(file), 0);

        // No sheet named at the start: no cells at all.
        events = TEvents();
        file.OnStartReading = [](TExcelFile&, TVirtualCellStartReadingEventArgs& e) { e.SheetToRead.clear(); };
        file.Open(Utf8ToUtf16(path));
        EXPECT_TRUE(events.Cells.empty());
        EXPECT_EQ(file.GetSheetCount(), static_cast<int32_t>(names.size()));

        // A sheet asked for again after it was read: XlsErr 90.
        file.OnStartReading = nullptr;
        file.OnVirtualCellRead = [&](TExcelFile&, TVirtualCellReadEventArgs& e) {
            e.SetSheetName(names[static_cast<size_t>(first - 1)]);
        };
        try {
            file.Open(Utf8ToUtf16(path));
            ADD_FAILURE() << "expected XlsErr 90";
        } catch (const EZuraVezXlsAdapterException& e) {
            EXPECT_EQ(e.ErrorCode(), XlsErr::SheetAlreadyProcessed);
        }
    }
}

TEST(VirtualMode, EndOfReadingFollowsEveryLoadAndHandlerErrorsPassThrough)
{
    TXlsFile file;
    int32_t ends = 0;
    int32_t sheetsAtEnd = 0;
    file.OnEndReading = [&](TExcelFile& sender, TVirtualCellEndReadingEventArgs&) {
        ++ends;
        sheetsAtEnd = sender.GetSheetCount();
    };
    // Not in virtual mode: the cells stay, the end event still comes, once
    // the workbook is complete.
    file.Open(Utf8ToUtf16(zvtest::TestData("spss/xlsx/ortho-15x3-loadings.xlsx")));
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(sheetsAtEnd, file.GetSheetCount());
    EXPECT_GT(RowsInModel(file), 0);
    file.Open(Utf8ToUtf16(zvtest::TestData("spss/xls/ortho-15x3-loadings.xls")));
    EXPECT_EQ(ends, 2);
    // A file no loader takes ends in its error, without the event.
    const std::string text = "not a workbook at all";
    TMemoryStream plain(std::vector<uint8_t>(text.begin(), text.end()));
    EXPECT_THROW(file.OpenFromStream(plain), EZuraVezXlsAdapterException);
    EXPECT_EQ(ends, 2);

    // What a cell handler raises ends the load unchanged.
    file.VirtualMode = true;
    file.OnVirtualCellRead = [](TExcelFile&, TVirtualCellReadEventArgs&) {
        RaiseZuraVezError(ZvErr::InternalError);
    };
    for (const char* name : {"spss/xls/ortho-15x3-loadings.xls", "spss/xlsx/ortho-15x3-loadings.xlsx"}) {
        SCOPED_TRACE(name);
        try {
            file.Open(Utf8ToUtf16(zvtest::TestData(name)));
            ADD_FAILURE() << "expected the handler's error";
        } catch (const EZuraVezCoreException& e) {
            EXPECT_EQ(e.ErrorCode(), ZvErr::InternalError);
        }
        EXPECT_THROW(file.GetCellValue(1, 1), EZuraVezCoreException);
    }
    // The object stays usable: a later load works.
    file.VirtualMode = false;
    file.Open(Utf8ToUtf16(zvtest::TestData("spss/xls/ortho-15x3-loadings.xls")));
    EXPECT_GT(RowsInModel(file), 0);
}

// A stop asked for at a cell leaves the Open XML sheet part where it
// stands: what follows in it, damaged or not, is not read.
TEST(VirtualMode, AStopLeavesTheOpenXmlSheetPartAtOnce)
{
    std::string rows;
    for (int r = 1; r <= 4; ++r)
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" + std::to_string(r) +
                "</v></c><c r=\"B" + std::to_string(r) + "\" t=\"str\"><v>x</v></c></row>";
    struct TCase {
        const char* Name;
        std::string SheetXml;
    };
    const TCase cases[] = {
        {"an attribute without quotes in row 5", "<sheetData>" + rows + "<row r=\"5\"><c r=A5><v>5</v></c></row></sheetData>"},
        {"a part that ends inside its root after the cells", "<sheetData>" + rows + "</sheetData><sheetViews><sheetView>"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<uint8_t> package = test::TPackageBuilder().Workbook(c.SheetXml).Build();
        {
            TXlsFile normal;
            TMemoryStream stream(package);
            EXPECT_THROW(normal.OpenFromStream(stream), EZuraVezException);
        }
        TXlsFile file;
        TEvents events;
        Listen(file, events);
        file.OnVirtualCellRead = [&events](TExcelFile&, TVirtualCellReadEventArgs& e) {
            const TVirtualCellValue& v = e.Cell();
            events.Cells.push_back(CellKey(v.Sheet, v.Row, v.Col, v.Value));
            e.Stop = true;
            e.SetSheetName({});  // and read no other sheet
        };
        TMemoryStream stream(package);
        file.OpenFromStream(stream);
        EXPECT_EQ(events.Cells, (std::vector<std::string>{"1:1:1=1"}));
        EXPECT_EQ(events.Ends, 1);
        EXPECT_EQ(file.GetSheetCount(), 1);
    }
}

// A value that is no value of its type reaches the event as its text, as a
// normal load keeps it; a value inside an array as the array's result.
TEST(VirtualMode, ValuesThatDoNotConvertArriveAsText)
{
    const std::vector<uint8_t> package =
        test::TPackageBuilder()
            .Workbook("<sheetData><row r=\"1\"><c r=\"A1\" t=\"b\"><v>maybe</v></c><c r=\"B1\"><v>1,5</v></c>"
                      "<c r=\"C1\"><f t=\"array\" ref=\"C1:D1\">{1,2}</f><v>1</v></c><c r=\"D1\" t=\"e\"><v>#BAD</v></c>"
                      "<c r=\"E1\"><v>7</v></c></row></sheetData>")
            .Build();
    TXlsFile file;
    TEvents events;
    Listen(file, events);
    file.OnVirtualCellRead = [&events](TExcelFile&, TVirtualCellReadEventArgs& e) {
        const TVirtualCellValue& c = e.Cell();
        events.Cells.push_back(CellKey(c.Sheet, c.Row, c.Col, c.Value) + (c.Value.IsFormula() ? " f" : ""));
    };
    test::TReportCollector reports;
    TMemoryStream stream(package);
    file.OpenFromStream(stream);
    EXPECT_EQ(events.Cells,
              (std::vector<std::string>{"1:1:1=maybe", "1:1:2=1,5", "1:1:3=1 f", "1:1:4=#BAD f", "1:1:5=7"}));
    EXPECT_EQ(reports.Reports.size(), 3u);
    EXPECT_TRUE(reports.Mentions(u"\"#BAD\" of the formula in D1"));
}

TEST(VirtualMode, ValuesInsideAnArrayRangeArriveAsItsFormula)
{
    // A1:B2 holds one array formula; B1 and A2 bring their values, B2 none.
    const std::vector<uint8_t> package =
        test::TPackageBuilder()
            .Workbook("<sheetData><row r=\"1\"><c r=\"A1\"><f t=\"array\" ref=\"A1:B2\">{1,2;3,4}*1</f><v>1</v></c>"
                      "<c r=\"B1\"><v>2</v></c><c r=\"C1\"><v>9</v></c></row>"
                      "<row r=\"2\"><c r=\"A2\"><v>3</v></c><c r=\"B2\"/></row></sheetData>",
                      "<cellXfs><xf/></cellXfs>")
            .Build();
    TXlsFile file;
    file.VirtualMode = true;
    std::vector<std::string> seen;
    file.OnVirtualCellRead = [&seen](TExcelFile&, TVirtualCellReadEventArgs& e) {
        const TVirtualCellValue& c = e.Cell();
        std::string text = std::to_string(c.Row) + ":" + std::to_string(c.Col) + " ";
        if (c.Value.IsFormula())
            text += Utf16ToUtf8(c.Value.AsFormula().Text()) + " -> " +
                    std::to_string(static_cast<int>(c.Value.AsFormula().Result().AsNumber()));
        else
            text += Utf16ToUtf8(c.Value.ToPlainString());
        seen.push_back(text);
    };
    TMemoryStream stream(package);
    file.OpenFromStream(stream);
    // Every cell of the range shows the array's formula, as a normal load does.
    EXPECT_EQ(seen, (std::vector<std::string>{"1:1 {={1,2;3,4}*1} -> 1", "1:2 {={1,2;3,4}*1} -> 2", "1:3 9",
                                              "2:1 {={1,2;3,4}*1} -> 3", "2:2 "}));
}

// Every array range stays open until its rows are read, however many there
// are: each cell of 5,000 two-row arrays arrives as a formula, as it loads
// in a normal read.
TEST(VirtualMode, EveryArrayRangeOfAManyArraySheetReachesItsCells)
{
    const int32_t arrays = 5000;
    std::string top = "<row r=\"1\">", bottom = "<row r=\"2\">";
    for (int32_t col = 1; col <= arrays; ++col) {
        const std::string a1 = Utf16ToUtf8(TCellAddress::EncodeA1(1, col, false, false));
        const std::string a2 = Utf16ToUtf8(TCellAddress::EncodeA1(2, col, false, false));
        top += "<c r=\"" + a1 + "\"><f t=\"array\" ref=\"" + a1 + ":" + a2 + "\">{1;2}</f><v>1</v></c>";
        bottom += "<c r=\"" + a2 + "\"><v>2</v></c>";
    }
    const std::vector<uint8_t> package =
        test::TPackageBuilder().Workbook("<sheetData>" + top + "</row>" + bottom + "</row></sheetData>").Build();
    TXlsFile file;
    file.VirtualMode = true;
    int32_t formulas = 0, cells = 0;
    file.OnVirtualCellRead = [&](TExcelFile&, TVirtualCellReadEventArgs& e) {
        ++cells;
        formulas += e.Cell().Value.IsFormula() ? 1 : 0;
    };
    TMemoryStream stream(package);
    file.OpenFromStream(stream);
    EXPECT_EQ(cells, 2 * arrays);
    EXPECT_EQ(formulas, 2 * arrays);
}

} // namespace
} // namespace zv
