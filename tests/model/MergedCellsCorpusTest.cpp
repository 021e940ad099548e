// The merged ranges of the corpus's binary workbooks, read into the sheet's
// merged-cell list, equal the independent dumps, and every cell of them
// finds its range.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "model/Sheet.h"
#include "model/Workbook.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

#include "TestData.h"

namespace zv {
namespace {

const std::string kCorpus = zvtest::TestDataDir();

struct TDump {
    std::string Sheet;
    std::vector<TXlsCellRange> Merged;
};

std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> cols;
    std::istringstream in(line);
    std::string c;
    while (std::getline(in, c, '\t'))
        cols.push_back(c);
    return cols;
}

bool ReadDump(const std::string& path, TDump& dump)
{
    std::ifstream f(path);
    if (!f)
        return false;
    std::string line;
    while (std::getline(f, line)) {
        const std::vector<std::string> cols = Split(line);
        if (cols.size() >= 3 && cols[0] == "#sheet")
            dump.Sheet = cols[2];
        else if (cols.size() >= 2 && cols[0] == "#merged")
            dump.Merged.push_back(TXlsCellRange::Parse(Utf8ToUtf16(cols[1])));
    }
    return true;
}

// The sheet's merged cells: those the loader placed, else the MERGEDCELLS
// records it kept as read.
void CollectMerged(const TSheet& sheet, TMergedCellList& list)
{
    if (sheet.MergedCells && !sheet.MergedCells->IsEmpty()) {
        list.CopyFrom(*sheet.MergedCells);
        return;
    }
    for (const auto& record : *sheet.OtherRecords) {
        auto* raw = dynamic_cast<const TxBaseRecord*>(record.get());
        if (!raw || raw->GetId() != TMergedCellList::RecordId)
            continue;
        std::vector<uint8_t> body;
        for (std::span<const uint8_t> piece : raw->GetPieces())
            body.insert(body.end(), piece.begin(), piece.end());
        list.LoadFromBiff8(body);
    }
}

bool Before(const TXlsCellRange& a, const TXlsCellRange& b)
{
    return std::tie(a.Top, a.Left, a.Bottom, a.Right) < std::tie(b.Top, b.Left, b.Bottom, b.Right);
}

TEST(MergedCellsCorpus, RangesEqualTheDumpsAndEveryCellFindsItsRange)
{
    std::ifstream manifest(zvtest::TestData("MANIFEST.tsv"));
    ASSERT_TRUE(manifest);
    std::string line;
    std::getline(manifest, line);
    int files = 0, ranges = 0;
    while (std::getline(manifest, line)) {
        const std::vector<std::string> cols = Split(line);
        if (cols.size() < 6 || cols[1] != "biff8" || !cols[5].empty())
            continue;
        const std::filesystem::path path(cols[0]);
        const std::string dumpPath = zvtest::ExpectedDump(cols[0]);
        if (dumpPath.empty())
            continue;
        TDump dump;
        ASSERT_TRUE(ReadDump(kCorpus + dumpPath, dump)) << dumpPath;
        if (dump.Merged.empty())
            continue;
        SCOPED_TRACE(cols[0]);
        TXlsFile file;
        file.Open(Utf8ToUtf16(kCorpus + cols[0]));
        TWorkbook& book = file.Workbook();
        const int32_t index = book.Globals->BoundSheets.IndexOf(Utf8ToUtf16(dump.Sheet));
        ASSERT_GE(index, 0);

        TMergedCellList list;
        CollectMerged(*book.Sheets->GetSheet(index), list);
        std::vector<TXlsCellRange> got;
        for (int32_t i = 0; i < list.Count(); ++i)
            got.push_back(list.GetMergedRange(i));
        std::vector<TXlsCellRange> want = dump.Merged;
        std::sort(got.begin(), got.end(), Before);
        std::sort(want.begin(), want.end(), Before);
        EXPECT_EQ(got, want);

        for (const TXlsCellRange& m : want)
            for (int32_t r = m.Top; r <= m.Bottom; ++r)
                for (int32_t c = m.Left; c <= m.Right; ++c) {
                    const TCellRect b = list.CellMergedBounds(r - 1, c - 1);
                    EXPECT_EQ(TXlsCellRange::Create(b.Top + 1, b.Left + 1, b.Bottom + 1, b.Right + 1), m)
                        << "cell r" << r << " c" << c;
                }
        ++files;
        ranges += static_cast<int>(want.size());
    }
    EXPECT_GE(files, 8);
    EXPECT_GE(ranges, 200);
}

} // namespace
} // namespace zv
