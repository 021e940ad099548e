// The displayed text of every cell of the active sheet of each BIFF8, BIFF5/7,
// BIFF2-4 and Open XML corpus workbook, encrypted ones included, agrees with at
// least one of the three renderers of the independent dumps; where none agrees,
// the difference is listed below with its reason. Formula cells of Open XML
// workbooks are left out until their formulas are read.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/RichString.h"
#include "core/ZvFormat.h"
#include "formulas/FormulaRecord.h"
#include "model/CellList.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "platform/FormatSettings.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

#include "TestData.h"

namespace zv {
namespace {

const std::string kCorpus = zvtest::TestDataDir();

struct TKnownDifference {
    const char* File;
    const char* Cell;
    const char* Ours;
    const char* Reason;
};

constexpr const char* kFillOnceB5 = "a fill (\"* c\") writes its character once; the renderers drop it";
constexpr const char* kBuiltIn37 =
    "built-in formats 37-40 are \"#,##0 _$\" and the like in our table (a space and a padding space); the "
    "renderers use the US \"#,##0_)\" forms";

// Where all three renderers differ from the application's rendering.
const TKnownDifference kKnownDifferences[] = {
    {"biff8/xlrd__namesdemo.xls", "A26", "12/7/2006",
     "TODAY(): LibreOffice and gnumeric show their own recalculation, SheetJS nothing; the stored result holds"},
    {"biff5/sheetjs__pivot_table_test.xls", "C2", " $ 1,500 ", kFillOnceB5},
    {"biff5/sheetjs__pivot_table_test.xls", "C3", " $ 2,000 ", kFillOnceB5},
    {"biff5/sheetjs__pivot_table_test.xls", "C4", " $ 600 ", kFillOnceB5},
    {"biff5/sheetjs__pivot_table_test.xls", "C5", " $ 1,500 ", kFillOnceB5},
    {"biff5/sheetjs__pivot_table_test.xls", "C6", " $ 4,070 ", kFillOnceB5},
    {"biff5/sheetjs__pivot_table_test.xls", "C7", " $ 5,000 ", kFillOnceB5},
    {"biff5/sheetjs__pivot_table_test.xls", "C8", " $ 6,969 ", kFillOnceB5},
    {"biff5/sheetjs__pivot_table_test.xls", "C9", " $ 6,430 ", kFillOnceB5},
    {"biff5/sheetjs__numfmt_1_russian.xls", "A5", "  1,234,567.89 р. ", kFillOnceB5},
    {"biff5/sheetjs__numfmt_1_russian.xls", "A8", "1,234,568  ", kBuiltIn37},
    {"biff5/sheetjs__numfmt_1_russian.xls", "A9", "1,234,568  ", kBuiltIn37},
    {"biff5/sheetjs__numfmt_1_russian.xls", "A10", "1,234,567.89  ", kBuiltIn37},
    {"biff5/sheetjs__numfmt_1_russian.xls", "A11", "1,234,567.89  ", kBuiltIn37},
    {"xlsx/phpss__double_attr_drawing.xlsx", "N21", "0.15",
     "0.155 is stored as 0.15499999999999999889; the number renderer rounds its 18-digit expansion down, the "
     "renderers (and the application) round 15 significant digits up: a renderer matter, the loaded value is exact"},
};

} // namespace
} // namespace zv

#include "CellTextRuleDifferences.h"

namespace zv {
namespace {

std::string RefText(int32_t row, int32_t col)
{
    std::string letters;
    for (int32_t c = col; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters + std::to_string(row);
}

struct TCorpusFile {
    std::string Name;
    std::string Password;
};

// Plain workbooks of the formats, and with encrypted the encrypted workbooks
// whose format starts with it, with the password that opens them.
std::vector<TCorpusFile> CorpusFiles(const std::set<std::string>& formats, const std::string& encrypted = "")
{
    std::vector<TCorpusFile> files;
    for (const zvtest::TManifestRow& m : zvtest::Manifest()) {
        const std::string& f = m.Format;
        if ((formats.count(f) && m.Password.empty()) ||
            (!encrypted.empty() && f.rfind(encrypted, 0) == 0 && !m.Password.empty() &&
             m.Path.rfind("encrypted/", 0) == 0))
            files.push_back({m.Path, m.Password});
    }
    return files;
}

// Compares the files' active sheets; answers the number of cells compared.
int CompareDisplayedTexts(const std::vector<TCorpusFile>& files, int& encrypted)
{
    std::map<std::pair<std::string, std::string>, std::string> listed;
    std::set<std::string> fileSet;
    for (const TCorpusFile& f : files)
        fileSet.insert(f.Name);
    for (const TKnownDifference& k : kKnownDifferences)
        if (*k.File && fileSet.count(k.File))
            listed[{k.File, k.Cell}] = k.Ours;
    for (const TKnownDifference& k : kRuleBackedDifferences)
        if (fileSet.count(k.File))
            listed[{k.File, k.Cell}] = k.Ours;
    std::set<std::pair<std::string, std::string>> seen;
    int compared = 0;

    for (const auto& [name, password] : files) {
        SCOPED_TRACE(name);
        const std::string dumpPath = zvtest::ExpectedDump(name);
        if (dumpPath.empty())
            continue;  // no dump: a file no renderer could read
        zvtest::TDump dump;
        if (!zvtest::ReadDump(kCorpus + dumpPath, dump)) {
            ADD_FAILURE() << "cannot read " << dumpPath;
            continue;
        }
        // (row, col) 1-based -> the three renderers' texts.
        std::map<std::pair<int32_t, int32_t>, std::vector<std::string>> dumped;
        for (const auto& [at, cell] : dump.Cells)
            if (cell.Texts.size() >= 3)
                dumped[{at.first + 1, at.second + 1}] = {cell.Texts[0], cell.Texts[1], cell.Texts[2]};
        TXlsFile xls;
        xls.Protection.OpenPassword = Utf8ToUtf16(password);
        xls.Open(Utf8ToUtf16(kCorpus + name));
        encrypted += !password.empty();
        EXPECT_EQ(xls.GetActiveSheetIndex(), dump.SheetIndex + 1) << "the active sheet differs from the dump's";
        xls.SetActiveSheetIndex(dump.SheetIndex + 1);
        std::set<std::pair<int32_t, int32_t>> formulas;
        // The formula cells of Open XML files are compared elsewhere.
        const TCellList& sheetCells = *xls.Workbook().Sheets->GetSheet(dump.SheetIndex)->Cells;
        const bool openXml = xls.GetKeptFileFormat() == FileFormatXlsx || xls.GetKeptFileFormat() == FileFormatXlsm;
        for (int32_t row = 0; openXml && row < sheetCells.Count(); ++row)
            if (const TCellAndRowRecordList* list = sheetCells.GetRowList(row))
                for (const TCell& cell : *list)
                    if (dynamic_cast<const TFormulaRecord*>(cell.GetRecord()))
                        formulas.insert({row + 1, cell.GetCol() + 1});

        // Every cell the dump or the sheet holds. The sheet's are those of its
        // row lists in the used range: asking every place of the used range
        // for its format took most of the test's time, a sheet running to
        // the last row.
        std::set<std::pair<int32_t, int32_t>> cells;
        for (const auto& [at, texts] : dumped)
            cells.insert(at);
        const int32_t rows = xls.GetUsedRowCount(), cols = xls.GetUsedColCountOfCells();
        for (int32_t row = 0; row < std::min(rows, sheetCells.Count()); ++row)
            if (const TCellAndRowRecordList* list = sheetCells.GetRowList(row))
                for (const TCell& cell : *list)
                    if (cell.GetCol() < cols && xls.GetCellXF(xls.GetActiveSheetIndex(), row + 1, cell.GetCol() + 1) >= 0)
                        cells.insert({row + 1, cell.GetCol() + 1});

        for (const auto& at : cells) {
            if (formulas.count(at))
                continue;
            const std::string ours = Utf16ToUtf8(xls.GetCellText(at.first, at.second).ToString());
            const auto found = dumped.find(at);
            const std::vector<std::string> theirs =
                found == dumped.end() ? std::vector<std::string>{"", "", ""} : found->second;
            ++compared;
            if (ours == theirs[0] || ours == theirs[1] || ours == theirs[2])
                continue;
            const std::string ref = RefText(at.first, at.second);
            seen.insert({name, ref});
            const auto known = listed.find({name, ref});
            if (known != listed.end() && known->second == ours)
                continue;
            const std::string format = Utf16ToUtf8(xls.GetCellFormatRecord(at.first, at.second).Format);
            ADD_FAILURE() << name << " " << ref << " [" << format << "]: ours \"" << ours << "\", LibreOffice \"" << theirs[0]
                          << "\", gnumeric \"" << theirs[1] << "\", SheetJS \"" << theirs[2] << "\"";
        }
    }
    // A listed difference that no longer occurs is stale.
    for (const auto& [k, text] : listed)
        EXPECT_TRUE(seen.count(k)) << k.first << " " << k.second << " now agrees; drop it from the list";
    return compared;
}

TEST(CellTextCorpus, DisplayedTextAgreesWithARenderer)
{
    // The dumps were rendered with US regional settings.
    TScopedFormatSettings settings(TFormatSettings::EnUS());
    const std::vector<TCorpusFile> files = CorpusFiles({"biff8", "biff5", "biff4", "biff3", "biff2"}, "encrypted-biff8-");
    ASSERT_GE(files.size(), 42u);
    int encrypted = 0;
    EXPECT_GT(CompareDisplayedTexts(files, encrypted), 100000);
    EXPECT_EQ(encrypted, 11);
}

TEST(CellTextCorpus, OpenXmlDisplayedTextAgreesWithARenderer)
{
    TScopedFormatSettings settings(TFormatSettings::EnUS());
    const std::vector<TCorpusFile> files =
        CorpusFiles({"xlsx", "xlsm", "xltx", "xlsx-strict"}, "encrypted-ooxml-");
    ASSERT_GE(files.size(), 30u);
    int encrypted = 0;
    EXPECT_GT(CompareDisplayedTexts(files, encrypted), 100000);
    // Those with a dump: not the triple DES, RC2 and mixed-namespace ones.
    EXPECT_EQ(encrypted, 11);
}

} // namespace
} // namespace zv
