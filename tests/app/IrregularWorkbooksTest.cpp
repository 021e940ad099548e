// Real workbooks of other writers, each irregular in one small way, that other
// readers open (tests/data/refused): they open here with the cells xlrd reads
// (tests/data/irregular/cells.tsv), each repair is reported through the error
// event, and a drawing that truly does not read leaves its sheet answering
// without those objects.
#include <gtest/gtest.h>

#include "ReportCollector.h"
#include "TestData.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/WorkbookDump.h"
#include "core/CellValue.h"
#include "platform/Exception.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsFile.h"

using namespace zv;

namespace {

void OpenBytes(TXlsFile& workbook, const std::vector<uint8_t>& bytes)
{
    TMemoryStream stream(bytes);
    workbook.OpenFromStream(stream);
}

std::string CellName(int32_t row, int32_t col)
{
    std::string name;
    for (int32_t c = col; c > 0; c = (c - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (c - 1) % 26));
    return name + std::to_string(row);
}

// The shortest text that reads back to the number.
std::string NumberText(double value)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// A cell as the expected data writes it: kind letter and value; nothing for
// an empty cell. Formulas give their stored result.
std::pair<std::string, std::string> KindAndValue(const TCellValue& value)
{
    if (value.IsFormula()) {
        const TFormula formula = value.AsFormula();
        const TSingleFormulaValue& r = formula.Result();
        if (r.IsNumber())
            return {"n", NumberText(r.AsNumber())};
        if (r.IsString())
            return r.AsString().empty() ? std::pair<std::string, std::string>{} : std::pair{"s", Utf16ToUtf8(r.AsString())};
        if (r.IsBoolean())
            return {"b", r.AsBoolean() ? "1" : "0"};
        if (r.IsError())
            return {"e", std::to_string(static_cast<int>(r.AsError()))};
        return {};
    }
    if (value.IsNumber() || value.IsDateTime())
        return {"n", NumberText(value.AsNumber())};
    if (value.IsString())
        return value.ToStringValue().empty() ? std::pair<std::string, std::string>{}
                                             : std::pair{"s", Utf16ToUtf8(value.ToStringValue())};
    if (value.IsBoolean())
        return {"b", value.AsBoolean() ? "1" : "0"};
    if (value.IsError())
        return {"e", std::to_string(static_cast<int>(value.AsError()))};
    return {};
}

// file -> sheet -> cell -> (kind, value), numbers printed as KindAndValue does.
using TExpectedCells = std::map<std::string, std::map<int32_t, std::map<std::string, std::pair<std::string, std::string>>>>;

TExpectedCells ExpectedCells()
{
    TExpectedCells cells;
    std::ifstream in(zvtest::TestData("irregular/cells.tsv"));
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> f = zvtest::SplitTabs(line);
        if (f.size() != 5)
            continue;
        std::string value = zvtest::Unescape(f[4]);
        if (f[3] == "n") {
            double number = 0;
            std::from_chars(value.data(), value.data() + value.size(), number);
            value = NumberText(number);
        }
        cells[f[0]][std::stoi(f[1])][f[2]] = {f[3], value};
    }
    return cells;
}

struct TRepairCase {
    const char* File;
    const char16_t* Report;  // a text of the repair's report, if the open makes one
};

} // namespace

TEST(IrregularWorkbooks, OpenWithTheCellsXlrdReadsAndReportTheirRepair)
{
    const TExpectedCells expected = ExpectedCells();
    const TRepairCase cases[] = {
        // GETPIVOTDATA called with a fixed argument count.
        {"gnumeric__dbfuns.xls", u"The file has an invalid formula."},
        {"poi__43493.xls", u"An OBJ record without a drawing was dropped"},
        // The drawings read at the first question (their repair is tested
        // below).
        {"poi__47251.xls", nullptr},
        {"edr__Test_Row1217NotRead.xls", nullptr},
    };
    ASSERT_EQ(expected.size(), std::size(cases));
    for (const TRepairCase& c : cases) {
        SCOPED_TRACE(c.File);
        test::TReportCollector reports;
        TXlsFile workbook;
        workbook.Open(Utf8ToUtf16(zvtest::TestData(std::string("refused/") + c.File)));
        if (c.Report) {
            EXPECT_TRUE(reports.Mentions(c.Report));
        }
        const auto& sheets = expected.at(c.File);
        int compared = 0;
        for (int32_t s = 1; s <= workbook.GetSheetCount(); ++s) {
            workbook.SetActiveSheetIndex(s);
            const auto found = sheets.find(s - 1);
            const auto none = decltype(found->second){};
            const auto& want = found == sheets.end() ? none : found->second;
            int ours = 0;
            for (int32_t row = 1; row <= workbook.GetUsedRowCount(); ++row)
                for (int32_t index = 1; index <= workbook.ColCountInRow(row); ++index) {
                    const int32_t col = workbook.ColFromIndex(row, index);
                    const auto cell = KindAndValue(workbook.GetCellValue(row, col));
                    if (cell.first.empty())
                        continue;
                    ++ours;
                    const auto it = want.find(CellName(row, col));
                    if (it == want.end()) {
                        ADD_FAILURE() << "sheet " << s << " " << CellName(row, col) << " is not in xlrd's cells";
                        continue;
                    }
                    EXPECT_EQ(cell, it->second) << "sheet " << s << " " << CellName(row, col);
                    ++compared;
                }
            EXPECT_EQ(ours, static_cast<int>(want.size())) << "sheet " << s;
        }
        EXPECT_GT(compared, 200);
    }
}

TEST(IrregularWorkbooks, FixedCountCallOfAVariableFunctionKeepsItsFormula)
{
    TXlsFile workbook;
    workbook.Open(Utf8ToUtf16(zvtest::TestData("refused/gnumeric__dbfuns.xls")));
    const TCellValue b44 = workbook.GetCellValue(44, 2);
    ASSERT_TRUE(b44.IsFormula());
    EXPECT_TRUE(b44.AsFormula().Text().starts_with(u"=GETPIVOTDATA(")) << Utf16ToUtf8(b44.AsFormula().Text());
    EXPECT_EQ(b44.AsFormula().Result().AsNumber(), 47757);
}

TEST(IrregularWorkbooks, Biff5TextCountedInDoubleByteCharactersReadsWhole)
{
    // A LABEL (count 2, 4 bytes) and an RSTRING (count 11, 13 bytes) of
    // Japanese text under CODEPAGE 10000: the bytes decode as Mac Roman.
    test::TReportCollector reports;
    TXlsFile workbook;
    workbook.Open(Utf8ToUtf16(zvtest::TestData("refused/sheetjs__biff5_phonetic_text.xls")));
    EXPECT_EQ(workbook.GetCellValue(1, 1).ToStringValue(), u"\u00E4\u00F8\u00E9\u00F6");
    EXPECT_EQ(workbook.GetCellValue(2, 1).ToStringValue(), u"\u00E4\u00F8\u00E9\u00F6withColor");
    EXPECT_TRUE(reports.Mentions(u"The LABEL record at row 1, column 1 counts characters"));
    EXPECT_TRUE(reports.Mentions(u"The RSTRING record at row 2, column 1 counts characters"));
}

TEST(IrregularWorkbooks, DrawingsWithAContainerOfAtomVersionRead)
{
    // Two pictures in two MSODRAWING records, each followed by its OBJ (PNG
    // blips that hold GIF files, as the writer stored them); one picture whose
    // drawing group goes on in a CONTINUE.
    const struct {
        const char* File;
        int32_t Pictures;
        std::string Magic;
    } cases[] = {{"poi__47251.xls", 2, "GIF8"}, {"edr__Test_Row1217NotRead.xls", 1, "\x89PNG"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        test::TReportCollector reports;
        TXlsFile workbook;
        workbook.Open(Utf8ToUtf16(zvtest::TestData(std::string("refused/") + c.File)));
        EXPECT_EQ(ActiveSheetDrawingError(workbook), u"");
        ASSERT_EQ(workbook.GetImageCount(), c.Pictures);
        ASSERT_EQ(workbook.GetObjectCount(), c.Pictures);
        EXPECT_TRUE(reports.Mentions(u"with the version of an atom"));
        for (int32_t i = 1; i <= c.Pictures; ++i) {
            std::vector<uint8_t> bytes;
            EXPECT_EQ(workbook.GetImage(i, bytes), TXlsImgType::Png);
            EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + std::min<std::ptrdiff_t>(4, std::ssize(bytes))), c.Magic);
        }
        const std::string dump = vf::DumpWorkbook(workbook, {});
        EXPECT_EQ(dump.find("drawing\t"), std::string::npos);
        EXPECT_NE(dump.find("picture\t"), std::string::npos);
    }
}

// The sheet drawing's root and its first record made others (MSODRAWING of
// 232 bytes, then the container's header and the drawing header's), and the
// group's root longer than its data (MSODRAWINGGROUP of 2051 bytes).
static std::vector<uint8_t> WithOneByteChanged(std::vector<uint8_t> file, const std::vector<uint8_t>& find, size_t at,
                                               uint8_t value)
{
    const auto found = std::search(file.begin(), file.end(), find.begin(), find.end());
    EXPECT_NE(found, file.end());
    EXPECT_EQ(std::search(found + 1, file.end(), find.begin(), find.end()), file.end());
    if (found != file.end())
        found[static_cast<std::ptrdiff_t>(at)] = value;
    return file;
}

TEST(IrregularWorkbooks, ADrawingThatDoesNotReadLeavesTheSheetWithoutItsObjects)
{
    // (A root whose type alone is damaged is told by its first record.)
    const std::vector<uint8_t> damaged = WithOneByteChanged(
        WithOneByteChanged(zvtest::ReadTestData("refused/poi__47251.xls"),
                           {0xEC, 0x00, 0xE8, 0x00, 0x00, 0x00, 0x02, 0xF0}, 6, 0x20),
        {0xEC, 0x00, 0xE8, 0x00, 0x00, 0x00, 0x20, 0xF0}, 14, 0x0F);
    test::TReportCollector reports;
    TXlsFile workbook;
    OpenBytes(workbook, damaged);
    EXPECT_EQ(workbook.GetCellValue(5, 1).ToStringValue(), u"Auction Summary (Public Issues Only)");
    // Every query answers, and the failure is reported once.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(workbook.GetImageCount(), 0);
        EXPECT_EQ(workbook.GetObjectCount(), 0);
        EXPECT_EQ(workbook.GetCommentRowCount(), 0);
        EXPECT_NE(ActiveSheetDrawingError(workbook), u"");
    }
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidDrawing), 1);
    EXPECT_TRUE(reports.Mentions(u"The drawing of sheet \"AuctionSummary\""));
    // The dump says why, and prints the other sections.
    const std::string dump = vf::DumpWorkbook(workbook, {});
    EXPECT_NE(dump.find("drawing\tAuctionSummary\terror\t"), std::string::npos);
    EXPECT_EQ(dump.find("picture\t"), std::string::npos);
    EXPECT_NE(dump.find("colwidth\tAuctionSummary\t"), std::string::npos);
    EXPECT_NE(dump.find("pagesetup\tAuctionSummary\t"), std::string::npos);
}

TEST(IrregularWorkbooks, ADrawingGroupLongerThanItsDataKeepsThePictures)
{
    const std::vector<uint8_t> file = zvtest::ReadTestData("refused/poi__47251.xls");
    TXlsFile undamaged;
    OpenBytes(undamaged, file);
    const std::vector<uint8_t> damaged =
        WithOneByteChanged(file, {0xEB, 0x00, 0x03, 0x08, 0x0F, 0x00, 0x00, 0xF0, 0xFB, 0x07}, 9, 0x70);
    test::TReportCollector reports;
    TXlsFile workbook;
    OpenBytes(workbook, damaged);
    EXPECT_EQ(workbook.GetImageCount(), 2);
    EXPECT_EQ(ActiveSheetDrawingError(workbook), u"");
    EXPECT_GE(reports.Count(ZuraVezError::RecoveryInvalidDrawing), 1) << reports.Said();
    EXPECT_EQ(vf::DumpWorkbook(workbook, {}), vf::DumpWorkbook(undamaged, {}));
}
