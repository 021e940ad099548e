// Every formula cell of the corpus's binary workbooks against the formula
// texts LibreOffice wrote when it converted them to .xlsx (tests/data/formulas,
// made once with `soffice --convert-to xlsx`). The engine's storage form is
// the form of those texts: no "=", "_xlfn." prefixes, external books as [n].
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TestData.h"
#include "formulas/FormulaRecord.h"
#include "formulas/FormulaWorkbookReferences.h"
#include "model/CellList.h"
#include "model/CellRecords.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "platform/Utf.h"
#include "TestData.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

namespace fs = std::filesystem;

const std::string kData = zvtest::TestDataDir() + "formulas/";
const char* const kCorpusFolders[] = {"biff8/", "spss/xls/", "edge/"};

struct TExpected {
    int32_t Sheet, Row, Col;
    std::string Cell, Text;
};

// LibreOffice's own spellings, undone before comparing:
// - a boolean constant is written as the function call TRUE() or FALSE();
// - the whitespace the file keeps between tokens is dropped;
// - external books are numbered in LibreOffice's own order, not in the
//   order of the file's external-book records;
// - functions newer than the binary format keep no "_xlfn." prefix.
std::string LibreOfficeSpelling(std::string text, bool fromLibreOffice)
{
    std::string out;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"')
            quoted = !quoted;
        if (!quoted && c == ' ')
            continue;
        if (!quoted && c == '[' && i + 1 < text.size() && isdigit(static_cast<unsigned char>(text[i + 1]))) {
            out += "[n";
            while (i + 1 < text.size() && isdigit(static_cast<unsigned char>(text[i + 1])))
                ++i;
            continue;
        }
        if (!fromLibreOffice && !quoted && text.compare(i, 6, "_xlfn.") == 0) {
            i += 5;
            continue;
        }
        if (fromLibreOffice && !quoted && (text.compare(i, 6, "TRUE()") == 0 || text.compare(i, 7, "FALSE()") == 0)) {
            const size_t len = text[i] == 'T' ? 4 : 5;
            out += text.substr(i, len);
            i += len + 1;
            continue;
        }
        out += c;
    }
    return out;
}

// Cells where LibreOffice writes something else than the file means, with
// the engine's text and the reason.
const std::map<std::string, std::pair<std::string, const char*>> kKnownDifferences = {
    {"xlrd__namesdemo 2 A6", {"<Error reading formula, Token Id: 0x18 is not supported>",
                              "a natural-language reference: the cell shows =#N/A"}},
    {"sheetjs__formula_stress_test 4 B2", {"ERROR.TYPE(#VALUE!)", "LibreOffice drops the error constant"}},
    {"sheetjs__formula_stress_test 6 B7", {"AREAS((B7:D14,E2,F4:H16))", "LibreOffice writes the union as ~"}},
    {"sheetjs__formula_stress_test 8 B34",
     {"HYPGEOMDIST(C34,D34,E34,F34)", "LibreOffice rewrites the call as its newer HYPGEOM.DIST"}},
    {"sheetjs__formula_stress_test 9 B47", {"PHONETIC(C47)", "a function LibreOffice does not know"}},
    {"sheetjs__formula_stress_test 9 B48", {"JIS(C48)", "an add-in call LibreOffice does not resolve"}},
    {"sheetjs__formula_stress_test 9 B49", {"YEN(C49)", "an add-in call LibreOffice does not resolve"}},
};
// Macro-sheet commands that LibreOffice writes as #NAME!().
const std::set<std::string> kMacroSheets = {"poi__60405 1"};

// The formula cells of the workbooks named by the expected texts in dataDir,
// found in the corpus folders (".xls" or ".XLS"); answers the files and cells
// compared.
void CompareFormulaTexts(const std::string& dataDir, const std::vector<std::string>& corpusFolders, int& files,
                         int& cells)
{
    ASSERT_TRUE(fs::is_directory(dataDir));
    int mismatches = 0;
    for (const auto& entry : fs::directory_iterator(dataDir)) {
        const std::string stem = entry.path().stem().string();
        std::string source;
        for (const std::string& folder : corpusFolders)
            for (const char* extension : {".xls", ".XLS"})
                if (fs::exists(zvtest::TestDataDir() + folder + stem + extension))
                    source = zvtest::TestDataDir() + folder + stem + extension;
        ASSERT_FALSE(source.empty()) << stem;
        SCOPED_TRACE(source);

        std::vector<TExpected> expected;
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            const size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1), t3 = line.find('\t', t2 + 1);
            TExpected e;
            e.Sheet = std::stoi(line.substr(0, t1));
            e.Cell = line.substr(t1 + 1, t2 - t1 - 1);
            e.Text = zvtest::Unescape(line.substr(t3 + 1));
            ASSERT_TRUE(zvtest::ParseCellRef(e.Cell, e.Row, e.Col)) << line;
            expected.push_back(e);
        }

        TXlsFile xls;
        try {
            xls.Open(Utf8ToUtf16(source));
        } catch (const std::exception& e) {
            if (stem.find("corrupt") != std::string::npos)
                continue;  // damaged on purpose: refusing it is the engine's answer
            ADD_FAILURE() << e.what();
            continue;
        }
        ++files;
        const TWorkbook& book = xls.Workbook();
        TFormulaWorkbookReferences refs(*book.Globals);
        TFormulaTextOptions storage;
        storage.StorageForm = true;
        for (const TExpected& e : expected) {
            ++cells;
            const TSheet* sheet = book.Sheets->GetSheet(e.Sheet);
            const auto* f = dynamic_cast<const TFormulaRecord*>(sheet->Cells->GetCell(e.Row, e.Col).GetRecord());
            const auto* boolErr =
                dynamic_cast<const TBoolErrRecord*>(sheet->Cells->GetCell(e.Row, e.Col).GetRecord());
            // LibreOffice writes #N/A and boolean cells as the formulas NA(),
            // TRUE() and FALSE().
            if (!f && boolErr &&
                e.Text == (boolErr->IsError() ? "NA()" : boolErr->AsBoolean() ? "TRUE()" : "FALSE()"))
                continue;
            if (!f) {
                ADD_FAILURE() << e.Sheet << " " << e.Cell << ": no formula";
                ++mismatches;
                continue;
            }
            TFormulaCellListView view(*sheet->Cells);
            std::string text;
            try {
                text = Utf16ToUtf8(TFormulaConvertInternalToText::AsStringEx(
                    f->GetTokens(), e.Row, e.Col, &view, &refs, storage, DefaultFormulaDisplaySettings()));
            } catch (const std::exception& x) {
                text = std::string("<") + x.what() + ">";
            }
            if (text == e.Text || LibreOfficeSpelling(text, false) == LibreOfficeSpelling(e.Text, true))
                continue;
            const std::string key = stem + " " + std::to_string(e.Sheet) + " " + e.Cell;
            auto known = kKnownDifferences.find(key);
            if (known != kKnownDifferences.end() && known->second.first == text)
                continue;
            if (kMacroSheets.count(stem + " " + std::to_string(e.Sheet)) && e.Text == "#NAME!()" &&
                text.find('(') != std::string::npos)
                continue;
            ++mismatches;
            if (mismatches < 50)
                ADD_FAILURE() << key << "\n  engine:      " << text << "\n  libreoffice: " << e.Text;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(FormulaCorpus, EveryFormulaCellGivesTheExpectedText)
{
    int files = 0, cells = 0;
    CompareFormulaTexts(kData, {kCorpusFolders[0], kCorpusFolders[1], kCorpusFolders[2]}, files, cells);
    EXPECT_GE(files, 15);
    EXPECT_GT(cells, 20000);
}

// BIFF2-7 formula bytes converted to BIFF8 ones give the texts LibreOffice
// wrote for the same cells.
TEST(FormulaCorpus, OldBinaryFormulasGiveTheExpectedText)
{
    int files = 0, cells = 0;
    CompareFormulaTexts(zvtest::TestDataDir() + "formulas-biff2-7/", {"biff5/", "biff2-4/"}, files, cells);
    EXPECT_EQ(files, 12);
    EXPECT_GT(cells, 600);
}

} // namespace
} // namespace zv
