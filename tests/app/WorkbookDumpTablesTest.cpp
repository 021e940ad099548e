// The table, tablecolumn and pivot lines of every corpus workbook with tables
// or pivot tables, against openpyxl (tests/data/tables/tables.tsv, made by
// openpyxl_tables.py there; the two readers agree on every field).
#include <gtest/gtest.h>

#include "TestData.h"

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/WorkbookDump.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace {

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "missing " << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(WorkbookDumpTables, TablesAndPivotTablesMatchOpenpyxl)
{
    std::istringstream expected(ReadText(zvtest::TestData("tables/tables.tsv")));
    std::map<std::string, std::string> byFile;
    for (std::string line; std::getline(expected, line);) {
        const size_t tab = line.find('\t');
        byFile[line.substr(0, tab)] += line.substr(tab + 1) + "\n";
    }
    ASSERT_EQ(byFile.size(), 3u);
    for (const auto& [path, lines] : byFile) {
        SCOPED_TRACE(path);
        zv::TXlsFile workbook;
        workbook.Open(zv::Utf8ToUtf16(zvtest::TestData(path)));
        std::istringstream dump(vf::DumpWorkbook(workbook, {}));
        std::string ours;
        for (std::string line; std::getline(dump, line);)
            if (line.starts_with("table\t") || line.starts_with("tablecolumn\t") || line.starts_with("pivot\t"))
                ours += line + "\n";
        EXPECT_EQ(ours, lines);
    }
}
