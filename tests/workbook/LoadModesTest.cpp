// The load settings a caller can change (recovery mode, the error actions,
// skipped formula texts, R1C1 texts, the binary loader option) over every
// workbook of the corpus: a file that loads whole must read alike in each,
// apart from what the setting is for. And the strict form of each Open XML
// workbook reads as its transitional form.
#include "TestData.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/ZuraVezException.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

enum class TFormulaTexts { Kept, Dropped, Any };

struct TFingerprint {
    std::vector<std::string> Cells;      // "sheet:row:col xf value"
    std::vector<std::string> Formulas;   // "sheet:row:col text"
    std::vector<std::string> Items;      // counts of what the sheets and the book hold
};

std::string Key(int32_t sheet, int32_t row, int32_t col)
{
    return std::to_string(sheet) + ":" + std::to_string(row) + ":" + std::to_string(col);
}

TFingerprint Read(TXlsFile& file)
{
    TFingerprint f;
    f.Items.push_back("names " + std::to_string(file.GetNamedRangeCount()));
    f.Items.push_back("links " + std::to_string(file.GetLinkCount()));
    for (int32_t sheet = 1; sheet <= file.GetSheetCount(); ++sheet) {
        file.SetActiveSheetIndex(sheet);
        const std::string s = std::to_string(sheet) + " ";
        f.Items.push_back(s + Utf16ToUtf8(file.GetSheetName(sheet)));
        f.Items.push_back(s + "merged " + std::to_string(file.GetMergedCellCount()));
        f.Items.push_back(s + "images " + std::to_string(file.GetImageCount()));
        f.Items.push_back(s + "objects " + std::to_string(file.GetObjectCount()));
        f.Items.push_back(s + "comment rows " + std::to_string(file.GetCommentRowCount()));
        f.Items.push_back(s + "links " + std::to_string(file.GetHyperlinkCount()));
        f.Items.push_back(s + "validations " + std::to_string(file.GetDataValidationCount()));
        f.Items.push_back(s + "conditional formats " + std::to_string(file.GetConditionalFormatCount()));
        for (int32_t row = 1; row <= file.GetSheetRowCount(sheet); ++row)
            for (int32_t i = 1; i <= file.ColCountInRow(sheet, row); ++i) {
                const int32_t col = file.ColFromIndex(sheet, row, i);
                int32_t xf = -1;
                const TCellValue value = file.GetSheetCellValueWithXF(sheet, row, col, xf);
                std::string text;
                if (value.IsFormula()) {
                    const TFormula formula = value.AsFormula();
                    text = "=" + Utf16ToUtf8(TCellValue::FromSingleFormulaValue(formula.Result()).ToPlainString());
                    f.Formulas.push_back(Key(sheet, row, col) + " " + Utf16ToUtf8(formula.Text()));
                } else {
                    text = Utf16ToUtf8(value.ToPlainString());
                }
                f.Cells.push_back(Key(sheet, row, col) + " " + std::to_string(xf) + " " + text);
            }
    }
    return f;
}

struct TMode {
    const char* Name;
    std::function<void(TXlsFile&)> Set;
    TFormulaTexts Texts;
    // The setting may refuse a file the default load takes (with a coded error).
    bool MayRaise = false;
};

TEST(LoadModes, EveryCorpusWorkbookReadsAlikeInEachMode)
{
    const TMode modes[] = {
        {"recovery mode", [](TXlsFile& f) { f.RecoveryMode = 1; }, TFormulaTexts::Kept},
        {"no error actions", [](TXlsFile& f) { f.ErrorActions = 0; }, TFormulaTexts::Kept},
        {"every error action",
         [](TXlsFile& f) {
             f.ErrorActions = ErrorActionLongStringRaises | ErrorActionInvalidNameRaises | ErrorActionMissingPartRaises;
         },
         TFormulaTexts::Kept, true},
        {"formula texts skipped", [](TXlsFile& f) { f.SetSkipFormulaText(true); }, TFormulaTexts::Dropped},
        {"R1C1 texts", [](TXlsFile& f) { f.SetReferenceStyle(1); }, TFormulaTexts::Any},
        {"XF extensions not applied", [](TXlsFile& f) { f.BinaryLoaderOption = 1; }, TFormulaTexts::Kept},
    };
    int32_t compared = 0;
    for (const zvtest::TManifestRow& row : zvtest::Manifest()) {
        SCOPED_TRACE(row.Path);
        const std::string path = zvtest::TestData(row.Path);
        if (std::filesystem::file_size(path) > 150'000)
            continue;
        const std::u16string password = Utf8ToUtf16(row.Password);
        TFingerprint plain;
        try {
            TXlsFile file;
            file.Protection.OpenPassword = password;
            file.Open(Utf8ToUtf16(path));
            plain = Read(file);
        } catch (const EZuraVezException&) {
            continue;  // refused or damaged: nothing to compare
        }
        for (const TMode& mode : modes) {
            SCOPED_TRACE(mode.Name);
            TXlsFile file;
            file.Protection.OpenPassword = password;
            mode.Set(file);
            TFingerprint read;
            try {
                file.Open(Utf8ToUtf16(path));
                read = Read(file);
            } catch (const EZuraVezException& e) {
                EXPECT_TRUE(mode.MayRaise) << Utf16ToUtf8(e.Message());
                continue;
            }
            EXPECT_EQ(read.Cells, plain.Cells);
            EXPECT_EQ(read.Items, plain.Items);
            ASSERT_EQ(read.Formulas.size(), plain.Formulas.size());
            for (size_t i = 0; i < read.Formulas.size(); ++i) {
                const std::string& got = read.Formulas[i];
                const std::string& want = plain.Formulas[i];
                const std::string key = want.substr(0, want.find(' '));
                switch (mode.Texts) {
                case TFormulaTexts::Kept: EXPECT_EQ(got, want); break;
                case TFormulaTexts::Dropped: EXPECT_EQ(got, key + " "); break;
                case TFormulaTexts::Any:
                    EXPECT_EQ(got.substr(0, key.size()), key);
                    EXPECT_EQ(got.size() == key.size() + 1, want.size() == key.size() + 1) << want << " / " << got;
                    break;
                }
            }
        }
        ++compared;
    }
    EXPECT_GT(compared, 60);
}

// tests/data/strict holds each transitional workbook of the corpus with its
// namespaces and relationship types in their strict forms (make_strict.py).
TEST(LoadModes, StrictCopiesReadAsTheirTransitionalWorkbooks)
{
    int32_t compared = 0;
    for (const zvtest::TManifestRow& row : zvtest::Manifest()) {
        const std::filesystem::path name = std::filesystem::path(row.Path).filename();
        const std::string strict = zvtest::TestDataDir() + "strict/" + name.string();
        if (row.Format.rfind("xls", 0) != 0 || !std::filesystem::exists(strict))
            continue;
        SCOPED_TRACE(row.Path);
        TXlsFile transitional;
        transitional.Open(Utf8ToUtf16(zvtest::TestData(row.Path)));
        TXlsFile file;
        file.Open(Utf8ToUtf16(strict));
        const TFingerprint want = Read(transitional);
        const TFingerprint got = Read(file);
        EXPECT_EQ(got.Cells, want.Cells);
        EXPECT_EQ(got.Items, want.Items);
        EXPECT_EQ(got.Formulas, want.Formulas);
        ++compared;
    }
    EXPECT_GE(compared, 20);
}

} // namespace
} // namespace zv
