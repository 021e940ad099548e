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

using namespace zv;

namespace {

// Walks the manifest, opens each unprotected "biff8" entry in a fresh workbook object and, where a
// dump is listed, compares active sheet index, name and used range with it. The range is rebuilt
// here from the sheet's cell lists. A failed open or unreadable dump is reported and the loop goes
// on, so one run shows the trouble of several files.
const std::string kDataDir = zvtest::TestDataDir();

std::string ColumnName(int32_t col)
{
    std::string s;
    // Letters have no zero digit, hence the 1-based column and the "- 1" in both steps: 27 becomes
    // 28, gives 'B', leaves 1, gives 'A', so "AB".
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
            // The record is asked for only when the cell is not compact; a compact one counts as a
            // value here.
            if (!cell.IsCompact())
                if (auto* text = dynamic_cast<TSSTEntry*>(cell.GetRecord()); text && text->Text().empty())
                    continue;
            top = std::min(top, row);
            bottom = std::max(bottom, row);
            left = std::min(left, cell.GetCol());
            right = std::max(right, cell.GetCol());
        }
    }
    // Still -1 when no cell counted; top and left then hold INT32_MAX, and adding 1 would
    // overflow.
    if (bottom < 0)
        return "";
    return ColumnName(left) + std::to_string(top + 1) + ":" + ColumnName(right) + std::to_string(bottom + 1);
}

} // namespace

TEST(XlsOpenCorpus, ActiveSheetAndUsedRangeMatchTheDumps)
{
    int opened = 0, usedCompared = 0;
    for (const zvtest::TManifestRow& m : zvtest::Manifest()) {
        if (m.Format != "biff8" || !m.Password.empty())
            continue;
        const std::string& path = m.Path;
        SCOPED_TRACE(path);
        TXlsFile file;
        try {
            file.OpenFile(Utf8ToUtf16(kDataDir + path), FileFormatAutomatic);
        } catch (const EZuraVezException& e) {
            ADD_FAILURE() << "does not open: " << e.what();
            continue;
        }
        ++opened;
        const std::string dumpPath = zvtest::ExpectedDump(path);
        // Counts as opened, but has nothing to compare with.
        if (dumpPath.empty())
            continue;
        zvtest::TDump dump;
        if (!zvtest::ReadDump(kDataDir + dumpPath, dump) || dump.SheetIndex < 0) {
            ADD_FAILURE() << "cannot read " << dumpPath;
            continue;
        }
        // The workbook counts sheets from 1, the dump from 0.
        EXPECT_EQ(file.GetActiveSheetIndex(), dump.SheetIndex + 1);
        EXPECT_EQ(Utf16ToUtf8(file.GetActiveSheetName()), dump.SheetName);
        EXPECT_EQ(UsedRange(file.ActiveSheet()), dump.Used);
        ++usedCompared;
    }
    // Must change whenever the manifest gains or loses a plain biff8 row.
    EXPECT_EQ(opened, 31);
    EXPECT_GE(usedCompared, 1);
}
