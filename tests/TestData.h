// Where the tests find their data: tests/data of the source tree, whatever the working
// directory. A missing file fails the test with its name; it never skips.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace zvtest {

// The folder with a trailing slash.
inline std::string TestDataDir()
{
    return std::string(ZV_SOURCE_DIR) + "/tests/data/";
}

// The path of a data file; records a failure naming it when it is missing.
inline std::string TestData(std::string_view relative)
{
    std::string path = TestDataDir() + std::string(relative);
    if (!std::filesystem::exists(path))
        ADD_FAILURE() << "test data missing: " << path;
    return path;
}

// The whole file, or a failure naming it.
inline std::vector<uint8_t> ReadTestData(std::string_view relative)
{
    const std::string path = TestData(relative);
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Workbooks of the manifest that the independent readers gave no dump of (unreadable
// to them, encrypted with a scheme they lack, or damaged).
inline bool HasNoExpectedDump(const std::string& workbook)
{
    static const char* const kNone[] = {
        "biff8/phpss__CF_Basic_Comparisons.xls",
        "edge/edr__Test_git_issue_467_empty_continue_leftoverbytes.xls",
        "xlsx/poi__SampleSS.strict.xlsx",
        "xlsx/poi__sample.strict.xlsx",
        "xlsx/sheetjs__sheet_visibility_strict.xlsx",
        "xlsx/calamine__issue_174.xlsx",
        "xlsx/edr__Test_LotsOfSheets.xlsx",
        "encrypted/poi__51832.xls",
        "encrypted/edr__agile_DESede_SHA384_CBC_pwd_password.xlsx",
        "encrypted/edr__agile_RC2_SHA1_CBC_pwd_password.xlsx",
        "encrypted/edr__agile_AES256_SHA512_CBC_pwd_password.xlsx",
    };
    for (const char* n : kNone)
        if (workbook == n)
            return true;
    return false;
}

// The independent dump of a manifest workbook's active sheet (expected/<folder>/<stem>.tsv),
// relative to tests/data; empty for the workbooks above. A dump that should exist and
// does not is a failure naming it.
inline std::string ExpectedDump(const std::string& workbook)
{
    if (HasNoExpectedDump(workbook))
        return {};
    const std::filesystem::path p(workbook);
    const std::string dump = "expected/" + p.parent_path().string() + "/" + p.stem().string() + ".tsv";
    TestData(dump);
    return dump;
}

// The rows of MANIFEST.tsv after its header, split at tabs.
inline std::vector<std::vector<std::string>> ManifestRows()
{
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(TestData("MANIFEST.tsv"));
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        if (header) { header = false; continue; }
        if (line.empty()) continue;
        std::vector<std::string> cols;
        size_t start = 0;
        for (;;) {
            const size_t tab = line.find('\t', start);
            cols.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        rows.push_back(std::move(cols));
    }
    if (rows.empty())
        ADD_FAILURE() << "MANIFEST.tsv holds no rows";
    return rows;
}

}  // namespace zvtest
