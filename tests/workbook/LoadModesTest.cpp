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
#include "workbook/CorpusFingerprint.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

enum class TFormulaTexts { Kept, Dropped, Any };

using test::TFingerprint;

TFingerprint Read(TXlsFile& file) { return test::ReadFingerprint(file); }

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
        // With the chart-formula (0x20) and hyperlink (0x40) actions of the
        // Open XML reader.
        {"every error action",
         [](TXlsFile& f) {
             f.ErrorActions = ErrorActionLongStringRaises | ErrorActionInvalidNameRaises | ErrorActionMissingPartRaises |
                              0x20 | 0x40;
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
            // Without formula texts a name that is one reference is told by
            // its rectangle alone.
            if (mode.Texts == TFormulaTexts::Kept) {
                EXPECT_EQ(read.Names, plain.Names);
            }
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
        EXPECT_EQ(got.Names, want.Names);
        ++compared;
    }
    EXPECT_GE(compared, 20);
}

} // namespace
} // namespace zv
