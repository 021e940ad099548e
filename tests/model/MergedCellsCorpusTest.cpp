// The merged ranges of the corpus's binary workbooks, read into the sheet's
// merged-cell list, equal the independent dumps, and every cell of them
// finds its range.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "model/Sheet.h"
#include "model/Workbook.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

#include "TestData.h"

namespace zv {
namespace {

const std::string kCorpus = zvtest::TestDataDir();

// The sheet's merged cells: those the loader placed, else the MERGEDCELLS
// records it kept as read.
void CollectMerged(const TSheet& sheet, TMergedCellList& list)
{
    if (sheet.MergedCells && !sheet.MergedCells->IsEmpty()) {
        list.CopyFrom(*sheet.MergedCells);
        // Both CopyFrom and LoadFromBiff8 add to what the list holds, so going on to the kept
        // records from here could enter the same range twice.
        return;
    }
    for (const auto& record : *sheet.OtherRecords) {
        auto* raw = dynamic_cast<const TxBaseRecord*>(record.get());
        if (!raw || raw->GetId() != TMergedCellList::RecordId)
            continue;
        std::vector<uint8_t> body;
        // The pieces are joined before parsing because the 8 bytes of one range could straddle two
        // of them.
        for (std::span<const uint8_t> piece : raw->GetPieces())
            body.insert(body.end(), piece.begin(), piece.end());
        list.LoadFromBiff8(body);
    }
}

// Compares Top first, then Left, Bottom and Right, so two ranges tie only when all four corners
// match: A1:B2 comes before A1:C2 on Right alone, 2 < 3.
bool Before(const TXlsCellRange& a, const TXlsCellRange& b)
{
    return std::tie(a.Top, a.Left, a.Bottom, a.Right) < std::tie(b.Top, b.Left, b.Bottom, b.Right);
}

TEST(MergedCellsCorpus, RangesEqualTheDumpsAndEveryCellFindsItsRange)
{
    int files = 0, ranges = 0;
    for (const zvtest::TManifestRow& entry : zvtest::Manifest()) {
        // Open gets no password below, so entries that need one are left out.
        if (entry.Format != "biff8" || !entry.Password.empty())
            continue;
        const std::string dumpPath = zvtest::ExpectedDump(entry.Path);
        if (dumpPath.empty())
            continue;
        zvtest::TDump dump;
        ASSERT_TRUE(zvtest::ReadDump(kCorpus + dumpPath, dump)) << dumpPath;
        if (dump.Merged.empty())
            continue;
        SCOPED_TRACE(entry.Path);
        TXlsFile file;
        file.Open(Utf8ToUtf16(kCorpus + entry.Path));
        TWorkbook& book = file.Workbook();
        const int32_t index = book.Globals->BoundSheets.IndexOf(Utf8ToUtf16(dump.SheetName));
        // The index goes straight to GetSheet, so a name the workbook lacks has to end the test
        // here.
        ASSERT_GE(index, 0);

        TMergedCellList list;
        CollectMerged(*book.Sheets->GetSheet(index), list);
        std::vector<TXlsCellRange> got;
        for (int32_t i = 0; i < list.Count(); ++i)
            got.push_back(list.GetMergedRange(i));
        std::vector<TXlsCellRange> want;
        for (const std::string& range : dump.Merged)
            want.push_back(TXlsCellRange::Parse(Utf8ToUtf16(range)));
        // The dump may list ranges in another order than the file. Sorting both sides removes that
        // difference, while a repeated range still counts.
        std::sort(got.begin(), got.end(), Before);
        std::sort(want.begin(), want.end(), Before);
        EXPECT_EQ(got, want);

        for (const TXlsCellRange& m : want)
            for (int32_t r = m.Top; r <= m.Bottom; ++r)
                for (int32_t c = m.Left; c <= m.Right; ++c) {
                    // Ranges count rows and columns from 1, lookups from 0: cell B2 is asked for
                    // as (1, 1), and 1 is added back to each bound. A cell the index misses would
                    // answer only itself and fail the comparison.
                    const TCellRect b = list.CellMergedBounds(r - 1, c - 1);
                    EXPECT_EQ(TXlsCellRange::Create(b.Top + 1, b.Left + 1, b.Bottom + 1, b.Right + 1), m)
                        << "cell r" << r << " c" << c;
                }
        ++files;
        ranges += static_cast<int>(want.size());
    }
    // The loop skips entries freely, so without these minimums the test would pass even if nothing
    // had been compared.
    EXPECT_GE(files, 8);
    EXPECT_GE(ranges, 200);
}

} // namespace
} // namespace zv
