// Every plain BIFF8 workbook of the shared corpus opens through the workbook
// object, which then shows the active sheet and used range of the corpus's
// independent dump.
#include "model/CellList.h"
#include "model/SST.h"
#include "model/Sheet.h"
#include "core/ZuraVezException.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

#include <gtest/gtest.h>

#include "TestData.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace zv;

namespace {

const std::string kCorpus = zvtest::TestDataDir();

struct TDump {
    int Index = -1;
    std::string Name;
    std::string Used;  // "A1:B2", empty when the dump has none
};

std::string Unescape(const std::string& s)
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

bool ReadDump(const std::string& path, TDump& dump)
{
    std::ifstream f(path);
    std::string line;
    while (f && std::getline(f, line)) {
        if (line.empty() || line[0] != '#')
            break;
        std::vector<std::string> cols;
        std::istringstream in(line);
        for (std::string c; std::getline(in, c, '\t');)
            cols.push_back(c);
        if (cols[0] == "#sheet" && cols.size() >= 3) {
            dump.Index = std::stoi(cols[1]);
            dump.Name = Unescape(cols[2]);
        } else if (cols[0] == "#used" && cols.size() >= 2) {
            dump.Used = cols[1];
        }
    }
    return dump.Index >= 0;
}

std::string ColumnName(int32_t col)
{
    std::string s;
    for (++col; col > 0; col = (col - 1) / 26)
        s.insert(s.begin(), static_cast<char>('A' + (col - 1) % 26));
    return s;
}

// Bounding box of the cells holding a value (blanks and empty texts are
// no value), as "A1:B2"; empty for a sheet without one.
std::string UsedRange(const TSheet& sheet)
{
    int32_t top = INT32_MAX, left = INT32_MAX, bottom = -1, right = -1;
    const TCellList& cells = *sheet.Cells;
    for (int32_t row = 0; row < cells.Count(); ++row) {
        const TCellAndRowRecordList* list = cells.GetRowList(row);
        if (!list)
            continue;
        for (const TCell& cell : *list) {
            if (cell.IsEmptyEntry() || cell.IsBlank())
                continue;
            if (!cell.IsCompact())
                if (auto* text = dynamic_cast<TSSTEntry*>(cell.GetRecord()); text && text->Text().empty())
                    continue;
            top = std::min(top, row);
            bottom = std::max(bottom, row);
            left = std::min(left, cell.GetCol());
            right = std::max(right, cell.GetCol());
        }
    }
    if (bottom < 0)
        return "";
    return ColumnName(left) + std::to_string(top + 1) + ":" + ColumnName(right) + std::to_string(bottom + 1);
}

} // namespace

TEST(XlsOpenCorpus, ActiveSheetAndUsedRangeMatchTheDumps)
{
    std::ifstream manifest(zvtest::TestData("MANIFEST.tsv"));
    std::string line;
    std::getline(manifest, line);
    int opened = 0, usedCompared = 0;
    while (std::getline(manifest, line)) {
        std::vector<std::string> cols;
        std::istringstream in(line);
        for (std::string c; std::getline(in, c, '\t');)
            cols.push_back(c);
        if (cols.size() < 6 || cols[1] != "biff8" || !cols[5].empty())
            continue;
        const std::string& path = cols[0];
        SCOPED_TRACE(path);
        TXlsFile file;
        try {
            file.OpenFile(Utf8ToUtf16(kCorpus + path), FileFormatAutomatic);
        } catch (const EZuraVezException& e) {
            ADD_FAILURE() << "does not open: " << e.what();
            continue;
        }
        ++opened;
        const std::string dumpPath = zvtest::ExpectedDump(path);
        if (dumpPath.empty())
            continue;
        TDump dump;
        if (!ReadDump(kCorpus + dumpPath, dump)) {
            ADD_FAILURE() << "cannot read " << dumpPath;
            continue;
        }
        EXPECT_EQ(file.GetActiveSheetIndex(), dump.Index + 1);
        EXPECT_EQ(Utf16ToUtf8(file.GetActiveSheetName()), dump.Name);
        EXPECT_EQ(UsedRange(file.ActiveSheet()), dump.Used);
        ++usedCompared;
    }
    EXPECT_EQ(opened, 31);
    EXPECT_GE(usedCompared, 1);
}
