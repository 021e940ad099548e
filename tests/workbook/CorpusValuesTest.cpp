// Real BIFF8 workbooks opened with the engine's own loader: the active
// sheet, and every value of it against the corpus's independent dumps.
#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <vector>

#include "core/ZuraVezException.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

#include "TestData.h"

namespace zv {
namespace {

const std::string kDataDir = zvtest::TestDataDir();

// The value as the dump writes it: numbers in fixed or exponent notation,
// whichever reads back (compared as numbers), booleans as TRUE and FALSE,
// errors by their text.
std::string DumpText(const TCellValue& stored, const std::string& raw)
{
    TCellValue v = stored;
    if (v.IsFormula())
        v = TCellValue::FromSingleFormulaValue(v.AsFormula().Result());
    char buffer[32];
    switch (v.Kind()) {
    case TCellValueKind::Number:
    case TCellValueKind::DateTime: {
        const double number = v.IsNumber() ? v.AsNumber() : v.AsDateTimeValue();
        double dumped = 0;
        if (std::from_chars(raw.data(), raw.data() + raw.size(), dumped).ec == std::errc() && dumped == number)
            return raw;
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, number);
        return std::string(buffer, end.ptr);
    }
    case TCellValueKind::StringValue: return Utf16ToUtf8(v.ToStringValue());
    case TCellValueKind::Boolean: return v.AsBoolean() ? "TRUE" : "FALSE";
    case TCellValueKind::Error: return Utf16ToUtf8(ErrorCodeToString(v.AsError()));
    default: return "";
    }
}

// Opens the workbook (with its password) and compares the active sheet's
// values with the dump.
void CompareWithDump(const std::string& workbook, const std::string& dumpPath, const std::string& password,
                     int32_t format)
{
    zvtest::TDump dump;
    ASSERT_TRUE(zvtest::ReadDump(kDataDir + dumpPath, dump));
    ASSERT_GE(dump.SheetIndex, 0);

    TXlsFile file;
    file.Protection.OpenPassword = Utf8ToUtf16(password);
    file.Open(Utf8ToUtf16(kDataDir + workbook));
    EXPECT_EQ(file.GetActiveSheetIndex(), dump.SheetIndex + 1);
    EXPECT_EQ(Utf16ToUtf8(file.GetActiveSheetName()), dump.SheetName);
    EXPECT_EQ(file.GetKeptFileFormat(), format);

    int32_t mismatches = 0;
    for (const auto& [at, cell] : dump.KnownCells()) {
        const int32_t row = at.first + 1, col = at.second + 1;
        int32_t xf = -1;
        const TCellValue value = file.GetCellValueWithXF(row, col, xf);
        const bool formula = cell.Kind.ends_with("f");
        const bool ok = value.IsFormula() == formula && DumpText(value, cell.Raw) == cell.Raw && xf >= 0;
        if (!ok && ++mismatches <= 5)
            ADD_FAILURE() << "row " << row << " col " << col << " kind " << cell.Kind << ": dump \""
                          << cell.Raw << "\", read \"" << DumpText(value, cell.Raw) << "\" formula " << value.IsFormula();
        EXPECT_LE(row, file.GetUsedRowCount());
    }
    EXPECT_EQ(mismatches, 0);
}

class CorpusValuesTest : public ::testing::TestWithParam<const char*> {};

TEST_P(CorpusValuesTest, ActiveSheetValuesEqualTheDump)
{
    const std::string name = GetParam();
    CompareWithDump("biff8/" + name + ".xls", "expected/biff8/" + name + ".tsv", "", FileFormatXls);
}

// Every BIFF8 workbook of the corpus that has a dump.
INSTANTIATE_TEST_SUITE_P(Biff8, CorpusValuesTest, ::testing::Values(
    "calamine__OOM_alloc", "calamine__picture", "edr__Test10x10000", "edr__Test_git_issue321",
    "phpss__30template", "poi__12843-1", "poi__15228", "poi__1904DateWindowing", "poi__29982", "poi__34775",
    "poi__44593", "poi__47847", "poi__54686_fraction_formats", "poi__60405", "poi__HyperlinksOnManySheets",
    "poi__MatrixFormulaEvalTestData", "poi__SimpleWithImages-mac", "poi__StringContinueRecords",
    "poi__WithThreeCharts", "sheetjs__1904", "sheetjs__comments_stress_test", "sheetjs__formula_stress_test",
    "sheetjs__merge_cells", "sheetjs__number_format", "sheetjs__rich_text_stress", "xlrd__Formate",
    "xlrd__namesdemo"));

// Every encrypted workbook of the corpus that opens with its password and
// has a dump: decrypted, its values are those of the plain files' road.
TEST(CorpusEncryptedValuesTest, ActiveSheetValuesEqualTheDump)
{
    int binary = 0, packages = 0;
    for (const std::vector<std::string>& row : zvtest::ManifestRows()) {
        const std::string& path = row[0];
        const std::string& format = row[1];
        const bool package = format.rfind("encrypted-ooxml-", 0) == 0;
        if (row.size() < 6 || path.rfind("encrypted/", 0) != 0 || row[5].empty() ||
            !(package || format.rfind("encrypted-biff8-", 0) == 0))
            continue;
        const std::string dump = zvtest::ExpectedDump(path);
        if (dump.empty())
            continue;
        SCOPED_TRACE(path);
        CompareWithDump(path, dump, row[5], package ? FileFormatXlsx : FileFormatXls);
        ++(package ? packages : binary);
    }
    EXPECT_EQ(binary, 11);
    EXPECT_EQ(packages, 11);
}

// The agile AES-256/SHA-512 package decrypts to a workbook whose parts are
// strict under transitional relationships. The corpus has no dump of its
// own for it: its sheet is that of its AES-128/SHA-384 sibling, made by the
// same program.
TEST(CorpusEncryptedValuesTest, PartsOfBothFormsInOnePackage)
{
    CompareWithDump("encrypted/edr__agile_AES256_SHA512_CBC_pwd_password.xlsx",
                    "expected/encrypted/edr__agile_AES128_SHA384_CBC_pwd_password.tsv", "password", FileFormatXlsx);
}

TEST(CorpusDatesTest, DateSystemOfTheWorkbook)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(kDataDir + "biff8/poi__1904DateWindowing.xls"));
    EXPECT_TRUE(file.GetDates1904());
    file.Open(Utf8ToUtf16(kDataDir + "biff8/poi__29982.xls"));
    EXPECT_FALSE(file.GetDates1904());
}


TEST(CorpusTemplatesTest, TemplatesLoadAsEmptyWorkbooks)
{
    for (int32_t version = 0; version <= 5; ++version) {
        SCOPED_TRACE(version);
        TXlsFile file;
        file.NewFile(2, version);
        EXPECT_EQ(file.GetSheetCount(), 2);
        EXPECT_EQ(file.GetActiveSheetIndex(), 1);
        EXPECT_EQ(file.GetActiveSheetName(), u"Sheet1");
        EXPECT_EQ(static_cast<int32_t>(file.GetLastSavedVersion()), version);
        EXPECT_EQ(file.GetDefaultRowHeight(), 255);
        EXPECT_EQ(file.GetDefaultColWidth(), 2340);
        EXPECT_EQ(file.GetSheetZoom(), 100);
        EXPECT_EQ(file.GetUsedRowCount(), 0);
        EXPECT_FALSE(file.GetDates1904());
        EXPECT_FALSE(file.GetHideZeros());
        EXPECT_TRUE(file.GetCellValue(1, 1).IsEmpty());
    }
}

// Whatever a damaged, encrypted or foreign file holds, opening it either
// succeeds or raises one of the engine's coded errors.
TEST(CorpusHostileTest, EveryFileOpensOrRaisesACodedError)
{
    const std::vector<std::string> paths = {
        "edge/calamine__date.xlsb",
        "edge/calamine__pass_protected.xlsb",
        "edge/calamine__too_small.xls",
        "edge/edr__EmptyZipFile.xlsx",
        "edge/edr__TestFail_Binary.xls",
        "edge/edr__Test_Issue_12556_corrupt.xls",
        "edge/edr__Test_git_issue_368_header.xls",
        "edge/edr__Test_git_issue_467_empty_continue_leftoverbytes.xls",
        "edge/poi__64130.xls",
        "edge/poi__BOOK_in_capitals.xls",
        "edge/poi__WORKBOOK_in_capitals.xls",
        "edge/poi__clusterfuzz-testcase-minimized-POIFuzzer-5040805309710336.xlsx",
        "edge/poi__clusterfuzz-testcase-minimized-POIHSSFFuzzer-4651309315719168.xls",
        "edge/poi__clusterfuzz-testcase-minimized-POIHSSFFuzzer-4819588401201152.xls",
        "edge/poi__clusterfuzz-testcase-minimized-POIXSSFFuzzer-4828727001088000.xlsx",
        "edge/poi__crash-9bf3cd4bd6f50a8a9339d363c2c7af14b536865c.xlsx",
        "edge/poi__invalid.xlsx",
        "edge/roo__Pfand_from_windows_phone.xlsx",
        "encrypted/poi__xor-encryption-abc.xls",
        "encrypted/poi__password.xls",
        "encrypted/poi__35897-type4.xls",
        "encrypted/poi__60284.xls",
        "encrypted/poi__protect.xlsx",
        "encrypted/poi__protected_sha512.xlsx",
        "biff5/poi__testEXCEL_95.xls",
        "biff2-4/poi__testEXCEL_4.xls",
        "xlsx/poi__SampleSS.strict.xlsx",
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        TXlsFile file;
        try {
            file.Open(Utf8ToUtf16(kDataDir + path));
            EXPECT_GE(file.GetActiveSheetIndex(), 1);
            EXPECT_GE(file.GetSheetCount(), 1);
        } catch (const EZuraVezXlsAdapterException& e) {
            // A file every loader declined has been through the Pocket Excel
            // attempt, which leaves an empty one-sheet workbook; a package
            // refused by its binary main part and any other failed open leave
            // no sheet to reach.
            if (static_cast<int>(e.ErrorCode()) == 65 && path.find(".xlsb") == std::string::npos) {
                EXPECT_EQ(file.GetSheetCount(), 1);
                EXPECT_EQ(file.GetUsedRowCount(), 0);
            } else {
                EXPECT_THROW(file.GetUsedRowCount(), EZuraVezCoreException);
            }
        } catch (const EZuraVezException&) {
            EXPECT_THROW(file.GetUsedRowCount(), EZuraVezCoreException);
        }
    }
}

} // namespace
} // namespace zv
