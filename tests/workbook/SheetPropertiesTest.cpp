// Tab colours, background and header/footer pictures (the corpus workbooks
// against openpyxl and a walk of the binary records, tests/data/sheetprops),
// and the
// remaining workbook settings: table count, function cache, the use of the
// stored creation and modified dates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "TestData.h"
#include "WorkbookFixtures.h"
#include "app/WorkbookDump.h"
#include "core/ZuraVezException.h"
#include "formulas/FunctionCache.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/SheetRecords.h"
#include "model/Workbook.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

// The tests open corpus workbooks through the workbook object and check sheet and workbook
// settings against recorded lines, literal values or sums taken sheet by sheet. One helper walks a
// file's sheets and turns tab colours, backgrounds and header/footer pictures into tab-separated
// lines, with tints written as text by another. The corpus test groups the recorded lines by file
// and compares them with those. The later tests work on the workbook object directly: they change
// a setting, then read it back. Settings that belong to a sheet are reached through the active
// sheet, so a sheet has to be made active before it is asked.
std::string NumberText(double value)
{
    // Fifteen significant digits need at most 22 characters with sign, point and exponent, so the
    // buffer cannot cut a number. A zero tint comes out as plain "0".
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

// The lines of tabcolors.tsv for each sheet of the file, read through the
// workbook object.
std::vector<std::string> SheetPropertyLines(const std::string& path)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData(path)));
    std::vector<std::string> lines;
    // Sheet indexes are 1-based here, and the calls below answer for the active sheet, so each
    // pass has to activate its sheet first.
    for (int32_t s = 1; s <= file.GetSheetCount(); ++s) {
        file.SetActiveSheetIndex(s);
        const std::string sheet = Utf16ToUtf8(file.GetActiveSheetName());
        const TExcelColor color = file.GetSheetTabColor();
        std::string kind, value;
        switch (color.GetColorType()) {
        case TColorType::RGB: {
            // Six digits and the terminator fill the buffer exactly. The mask keeps the value
            // within six digits: 0xFFFFFF00 becomes 0xFFFF00 and is written as "FFFF00".
            char hex[7];
            std::snprintf(hex, sizeof hex, "%06llX", static_cast<unsigned long long>(color.GetRgb() & 0xFFFFFF));
            kind = "rgb", value = hex;
            break;
        }
        case TColorType::Theme: kind = "theme", value = std::to_string(color.GetTheme()); break;
        case TColorType::Indexed:
            kind = "indexed", value = std::to_string(color.GetBiffIndex(&file, TExcelColor::AutoPlain));
            break;
        // An automatic colour leaves kind empty, so the sheet gets no tabcolor line.
        case TColorType::Automatic: break;
        }
        if (!kind.empty())
            lines.push_back(path + "\t" + sheet + "\ttabcolor\t" + kind + "\t" + value + "\t" + NumberText(color.GetTint()));
        std::vector<uint8_t> bytes;
        int32_t width = 0, height = 0;
        if (const TXlsImgType picture = file.GetSheetBackground(bytes, width, height); picture != TXlsImgType::Unknown)
            lines.push_back(path + "\t" + sheet + "\tbackground\t" + vf::PictureKindName(picture));
        // Eighteen places are six sections with three page kinds each: place 7 is section 2, page
        // kind 1. The casts depend on the numeric order of both enums.
        for (int32_t place = 0; place < 18; ++place) {
            const auto section = static_cast<THeaderAndFooterPos>(place / 3);
            const auto page = static_cast<THeaderAndFooterKind>(place % 3);
            TXlsImgType kind = TXlsImgType::Unknown;
            // The vector is shared with the background and the earlier places. Without the clear,
            // old bytes could pass the emptiness test below and be reported as a picture here.
            bytes.clear();
            file.GetHeaderFooterImage(section, page, kind, bytes);
            if (!bytes.empty())
                lines.push_back(path + "\t" + sheet + "\thfpicture\t" +
                                Utf16ToUtf8(HeaderFooterShapeName(section, page)) + "\t" + std::to_string(bytes.size()));
        }
    }
    // The recorded lines are sorted the same way before the comparison, so the order in which
    // sheets and places are visited does not matter.
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(SheetProperties, CorpusTabColoursAndPicturesMatchIndependentReaders)
{
    std::ifstream in(zvtest::TestData("sheetprops/tabcolors.tsv"));
    std::map<std::string, std::vector<std::string>> expected;
    for (std::string line; std::getline(in, line);) {
        const size_t tab = line.find('\t');
        // The bare lookup makes an entry even when the line is only a path with no tab. Such a
        // file keeps an empty list, so the comparison requires it to have no properties at all.
        expected[line.substr(0, tab)];
        if (tab != std::string::npos)
            expected[line.substr(0, tab)].push_back(line);
    }
    // If the list could not be opened the map would be empty and the loop below would pass without
    // checking anything; this stops the test first.
    ASSERT_GT(expected.size(), 50u);
    size_t coloured = 0;
    for (auto& [path, lines] : expected) {
        SCOPED_TRACE(path);
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(SheetPropertyLines(path), lines);
        // The sum takes in every recorded line, backgrounds and pictures as well as tab colours.
        coloured += lines.size();
    }
    EXPECT_EQ(coloured, 6u);
}

TEST(SheetProperties, TheDumpWritesTabColours)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData("xlsx/phpss__double_attr_drawing.xlsx")));
    const std::string dump = vf::DumpWorkbook(file, {});
    EXPECT_NE(dump.find("tabcolor\tWiZ_Performance\trgb\tFFFF00\t0\n"), std::string::npos);
    EXPECT_NE(dump.find("\ttheme\t4\t-0.499984740745262\n"), std::string::npos);
    // This sheet must have no tabcolor line, rather than a line with an empty value.
    EXPECT_EQ(dump.find("tabcolor\tTOSHIBA"), std::string::npos);
}

TEST(SheetProperties, TabColourSetAndRemoved)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData("biff8/phpss__30template.xls")));
    file.SetActiveSheetByName(u"Terms and conditions");
    EXPECT_EQ(file.GetSheetTabColor(), TExcelColor::FromRgbTint(0x00, 0x94, 0xFF, 0));
    // GetSheet counts from 0 while the active index counts from 1. The reference is kept so that
    // the checks below can look at the sheet's SheetExt record directly as it goes and comes back.
    const TSheet& sheet = *file.Workbook().Sheets->GetSheet(file.GetActiveSheetIndex() - 1);
    file.SetSheetTabColor(TExcelColor::FromThemeTint(5, 0.4));
    EXPECT_EQ(file.GetSheetTabColor(), TExcelColor::FromThemeTint(5, 0.4));
    // The empty colour takes the record away; a colour makes a new one.
    file.SetSheetTabColor(TExcelColor());
    EXPECT_EQ(sheet.SheetExt, nullptr);
    EXPECT_EQ(file.GetSheetTabColor(), TExcelColor());
    file.SetSheetTabColor(TExcelColor::FromIndex(10));
    ASSERT_NE(sheet.SheetExt, nullptr);
    // The record made for the colour must also have this flag set, though only a colour was asked
    // for.
    EXPECT_TRUE(sheet.SheetExt->GetCondFmtCalc());
    EXPECT_EQ(file.GetSheetTabColor(), TExcelColor::FromIndex(10));
    // With no file opened or created, asking for the tab colour throws; the table count in the
    // next test answers 0 in the same state.
    TXlsFile closed;
    EXPECT_THROW(closed.GetSheetTabColor(), EZuraVezCoreException);
}

TEST(SheetProperties, TableCountCoversEverySheet)
{
    TXlsFile empty;
    EXPECT_EQ(empty.GetTableCount(), 0);
    for (const char* path : {"xlsx/poi__ConditionalFormattingSamples.xlsx", "biff8/poi__15228.xls"}) {
        SCOPED_TRACE(path);
        TXlsFile file;
        file.Open(Utf8ToUtf16(zvtest::TestData(path)));
        int32_t sum = 0;
        for (int32_t s = 1; s <= file.GetSheetCount(); ++s) {
            file.SetActiveSheetIndex(s);
            // The sheet count covers the active sheet only, while GetTableCount must give the
            // total whichever sheet is active.
            sum += file.GetSheetTableCount();
        }
        EXPECT_EQ(file.GetTableCount(), sum);
    }
}

// The cache answered is the one the formulas read point into, and the one
// formulas entered later add their functions to.
TEST(SheetProperties, FunctionCacheIsTheOneTheFormulasUse)
{
    for (const char* path : {"biff8/sheetjs__formula_stress_test.xls", "xlsx/sheetjs__formula_stress_test.xlsx"}) {
        SCOPED_TRACE(path);
        TXlsFile file;
        file.Open(Utf8ToUtf16(zvtest::TestData(path)));
        // Held by reference, so the checks after the new formula can compare both the cache's
        // address and its count.
        TFunctionCache& cache = file.GetFunctionCache();
        const size_t read = cache.FunctionCount();
        EXPECT_GT(read, 0u);
        file.SetActiveSheetIndex(1);
        // Nine arguments, but one function: the count must rise by exactly one, which relies on
        // DEVSQ not being in the cache after either file is read.
        file.SetCellFormula(1, 30, u"=DEVSQ(1,2,3,4,5,6,7,8,9)", -1);
        EXPECT_EQ(&file.GetFunctionCache(), &cache);
        EXPECT_EQ(cache.FunctionCount(), read + 1);
    }
    TXlsFile empty;
    empty.NewFile(1, 0);
    EXPECT_EQ(empty.GetFunctionCache().FunctionCount(), 0u);
    empty.SetCellFormula(1, 1, u"=DEVSQ(1,2)", -1);
    EXPECT_EQ(empty.GetFunctionCache().FunctionCount(), 1u);
}

TEST(SheetProperties, UseStoredDatesMakeTheHoldersFromTheFile)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData("biff8/poi__15228.xls")));
    // Read before any flag is set, so the later comparison shows that the properties survive.
    const std::u16string author = file.GetDocumentProperty(4);
    EXPECT_FALSE(file.GetUseStoredCreationDate());
    EXPECT_FALSE(file.GetUseStoredModifiedDate());
    file.SetUseStoredCreationDate(true);
    EXPECT_TRUE(file.GetUseStoredCreationDate());
    EXPECT_FALSE(file.GetUseStoredModifiedDate());
    // The holder made for the flag took the file's properties.
    EXPECT_EQ(file.GetDocumentProperty(4), author);
    // Switching one flag on and the other off leaves creation false and modified true, which shows
    // that they are kept apart.
    file.SetUseStoredModifiedDate(true);
    file.SetUseStoredCreationDate(false);
    EXPECT_FALSE(file.GetUseStoredCreationDate());
    EXPECT_TRUE(file.GetUseStoredModifiedDate());
    // Setting the creation time keeps it too.
    TXlsFile other;
    other.Open(Utf8ToUtf16(zvtest::TestData("biff8/poi__15228.xls")));
    other.SetDocumentProperty(12, u"2020-01-01T00:00:00Z");
    EXPECT_TRUE(other.GetUseStoredCreationDate());
}

} // namespace
} // namespace zv
