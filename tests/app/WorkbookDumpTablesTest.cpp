// The table, tablecolumn and pivot lines of every corpus workbook with tables
// or pivot tables, against openpyxl (tests/data/tables/tables.tsv, made by
// openpyxl_tables.py there; the two readers agree on every field).
#include <gtest/gtest.h>

#include "CorpusDump.h"
#include "TestData.h"

#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/WorkbookDump.h"
#include "formulas/StructRefToken.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace {

using zvtest::ReadText;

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
        std::istringstream dump(zvtest::CorpusDump(zvtest::TestData(path)));
        std::string ours;
        for (std::string line; std::getline(dump, line);)
            if (line.starts_with("table\t") || line.starts_with("tablecolumn\t") || line.starts_with("pivot\t"))
                ours += line + "\n";
        EXPECT_EQ(ours, lines);
    }
}

// Every table column of the corpus, against its header cell as openpyxl
// reads it (tests/data/tables/header-cells.tsv, made by header_cells.py
// there): a formula naming the column by the header's text prints that text
// back. In the corpus every header cell still holds its stored name.
TEST(WorkbookDumpTables, ColumnsPrintAsTheirHeaderCells)
{
    std::istringstream expected(ReadText(zvtest::TestData("tables/header-cells.tsv")));
    std::map<std::string, std::unique_ptr<zv::TXlsFile>> books;
    int columns = 0;
    for (std::string line; std::getline(expected, line);) {
        const std::vector<std::string> f = zvtest::SplitTabs(line);
        ASSERT_EQ(f.size(), 6u) << line;
        SCOPED_TRACE(line);
        std::unique_ptr<zv::TXlsFile>& book = books[f[0]];
        if (!book) {
            book = std::make_unique<zv::TXlsFile>();
            book->Open(zv::Utf8ToUtf16(zvtest::TestData(f[0])));
        }
        const std::u16string table = zv::Utf8ToUtf16(zvtest::Unescape(f[2]));
        const std::optional<zv::TTableDefinition> definition = book->GetTable(table);
        ASSERT_TRUE(definition);
        EXPECT_EQ(definition->GetColumn(std::stoi(f[3]) - 1).Name, zv::Utf8ToUtf16(zvtest::Unescape(f[4])));
        std::u16string header;
        for (char16_t c : zv::Utf8ToUtf16(zvtest::Unescape(f[5]))) {
            if (c == u'#' || c == u'\'' || c == u'[' || c == u']')
                header += u'\'';
            header += c;
        }
        const std::u16string formula = u"=" + table + u"[[#Headers],[" + header + u"]]";
        book->SetActiveSheetIndex(book->GetSheetIndexByName(zv::Utf8ToUtf16(zvtest::Unescape(f[1]))));
        book->SetCellFormula(60000, 200, formula, 0);
        EXPECT_EQ(zv::Utf16ToUtf8(book->GetCellValue(60000, 200).AsFormula().Text()), zv::Utf16ToUtf8(formula));
        ++columns;
    }
    EXPECT_EQ(columns, 60);
}
