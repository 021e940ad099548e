// Where the tests find their data: tests/data of the source tree, whatever the working
// directory. A missing file fails the test with its name; it never skips.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace zvtest {

// The source tree's path, defined in one file the build generates, so that the
// test sources compile alike (and are cached alike) whatever the checkout's path.
extern const char kSourceDir[];

// The folder with a trailing slash.
inline std::string TestDataDir()
{
    return std::string(kSourceDir) + "/tests/data/";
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

// A field of a dump or a list of expected data with its escapes (\t, \r,
// \n and a backslash before any other character) undone.
inline std::string Unescape(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        out += c == 't' ? '\t' : c == 'r' ? '\r' : c == 'n' ? '\n' : c;
    }
    return out;
}

// The files of a data folder with that extension, sorted.
inline std::vector<std::filesystem::path> DataFiles(std::string_view folder, std::string_view extension)
{
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(TestData(folder)))
        if (e.path().extension() == extension)
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// A text file whole, or a failure naming it.
inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "missing " << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A text file's lines, or a failure naming it.
inline std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "missing " << path;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The tab-separated fields of a line; an empty line has none.
inline std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');)
        fields.push_back(field);
    if (!line.empty() && line.back() == '\t')
        fields.emplace_back();
    return fields;
}

// Fields joined by tabs.
inline std::string JoinTabs(const std::vector<std::string>& fields)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i)
        line += (i ? "\t" : "") + fields[i];
    return line;
}

// The fields of a line, split at tabs (escapes kept).
inline std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

// "AB12" as 0-based row and column; false without column letters or row digits.
inline bool ParseCellRef(const std::string& ref, int& row, int& col)
{
    size_t i = 0;
    col = 0;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z')
        col = col * 26 + (ref[i++] - 'A' + 1);
    if (i == 0 || i == ref.size())
        return false;
    row = 0;
    for (; i < ref.size(); ++i) {
        if (ref[i] < '0' || ref[i] > '9')
            return false;
        row = row * 10 + (ref[i] - '0');
    }
    --row;
    --col;
    return true;
}

// One cell of an independent dump: its kind ("n", "s", "b", "e", with "f"
// for a formula; "?" where the reader did not know the value), its raw value
// and the texts the renderers showed, unescaped.
struct TDumpCell {
    std::string Kind;
    std::string Raw;
    std::vector<std::string> Texts;
};

// An independent dump of a workbook's sheet (expected/<folder>/<stem>.tsv).
struct TDump {
    int SheetIndex = -1;  // 0-based
    std::string SheetName;
    std::string Used;                 // the used range as written, empty for none
    std::vector<std::string> Merged;  // the merged ranges as written
    std::map<std::pair<int, int>, TDumpCell> Cells;  // (row, col), 0-based

    // The cells whose value the reader knew (kind other than "?").
    std::map<std::pair<int, int>, TDumpCell> KnownCells() const
    {
        std::map<std::pair<int, int>, TDumpCell> known;
        for (const auto& [at, cell] : Cells)
            if (cell.Kind != "?")
                known.emplace(at, cell);
        return known;
    }
};

// Reads a dump; false when the file cannot be opened.
inline bool ReadDump(const std::string& path, TDump& dump)
{
    std::ifstream in(path);
    if (!in)
        return false;
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> cols = SplitTabs(line);
        if (cols[0] == "#sheet" && cols.size() >= 3) {
            dump.SheetIndex = std::stoi(cols[1]);
            dump.SheetName = Unescape(cols[2]);
        } else if (cols[0] == "#used") {
            dump.Used = cols.size() >= 2 ? cols[1] : "";
        } else if (cols[0] == "#merged" && cols.size() >= 2) {
            dump.Merged.push_back(cols[1]);
        } else if (cols.size() >= 3 && !cols[0].empty() && cols[0][0] != '#') {
            int row = 0, col = 0;
            if (!ParseCellRef(cols[0], row, col))
                continue;
            TDumpCell& cell = dump.Cells[{row, col}];
            cell = {cols[1], Unescape(cols[2]), {}};
            for (size_t k = 3; k < cols.size(); ++k)
                cell.Texts.push_back(Unescape(cols[k]));
        }
    }
    return true;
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
        std::vector<std::string> cols = SplitTabs(line);
        rows.push_back(std::move(cols));
    }
    if (rows.empty())
        ADD_FAILURE() << "MANIFEST.tsv holds no rows";
    return rows;
}

// A workbook of the manifest: its path below tests/data, its format and the
// password that opens it (empty for none).
struct TManifestRow {
    std::string Path;
    std::string Format;
    std::string Password;
};

inline std::vector<TManifestRow> Manifest()
{
    std::vector<TManifestRow> rows;
    for (const std::vector<std::string>& cols : ManifestRows())
        if (cols.size() >= 6)
            rows.push_back({cols[0], cols[1], cols[5]});
    return rows;
}

}  // namespace zvtest
