// The BIFF8 workbooks of the shared corpus load whole, and the sheet that the
// independent dumps show holds the same values and strings.
#include "biff/BiffByteSource.h"
#include "biff/XlsRecordLoader.h"
#include "containers/Ole2File.h"
#include "core/ZvFormulaErrorValue.h"
#include "model/CellList.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "platform/Stream.h"
#include "workbook/XlsFile.h"
#include "LoaderTestSupport.h"
#include "TestData.h"

#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

using namespace zv;
using namespace zv::test;

namespace {

// Paths such as "edge/" plus a file name are joined straight onto this, so it has to end in a
// separator.
const std::string kCorpus = zvtest::TestDataDir();

// The raw value of a loaded cell in the dump's terms: kind letter (n, s, b,
// e; "f" appended for a formula) and text. False for a blank cell, which
// the dump leaves out.
bool RawOf(const TCell& cell, std::string& kind, std::string& raw, double& number)
{
    if (cell.IsEmptyEntry() || cell.IsBlank())
        return false;
    // A compact cell holds its number as an RK value, so it is decoded here before a record is
    // asked for.
    if (cell.IsCompact()) {
        kind = "n";
        number = DecodeRk(cell.GetRK());
        return true;
    }
    TBaseRowColRecord* r = cell.GetRecord();
    if (auto* e = dynamic_cast<TSSTEntry*>(r)) {
        kind = "s";
        raw = Utf16ToUtf8(e->Text());
        return true;
    }
    std::string suffix;
    TNumericValue v;
    if (auto* f = dynamic_cast<TFormulaRecord*>(r)) {
        suffix = "f";
        // A string result leaves with its own kind. The other results go through the switch below,
        // which formulas share with plain cells.
        if (f->GetResult().Kind() == TFormulaValueType::StringValue) {
            kind = "sf";
            raw = Utf16ToUtf8(f->GetResult().AsString());
            return true;
        }
        v = f->GetNumericValue();
    } else if (auto* c = dynamic_cast<TCellRecord*>(r)) {
        v = c->GetNumericValue();
    } else {
        // A record of another class passes as blank, so CompareSheet neither counts nor compares
        // it.
        return false;
    }
    // Numbers come back in number and leave raw empty; booleans and errors come back in raw. A
    // formula with Kind 4 and value 1 gives "bf" and "TRUE".
    switch (v.Kind) {
    case 1:
        kind = "n" + suffix;
        number = v.Value;
        return true;
    case 4:
        kind = "b" + suffix;
        raw = v.Value != 0 ? "TRUE" : "FALSE";
        return true;
    case 5:
        kind = "e" + suffix;
        raw = Utf16ToUtf8(ErrorCodeToString(v.ErrorCode));
        return true;
    default:
        // Still true, so the cell is counted and its kind compared instead of passing as blank.
        kind = "?";
        return true;
    }
}

// Works in two passes: each loaded cell is looked up in the dump, then, only if the totals differ,
// the dump's cells are looked up in the sheet to name those that are missing.
void CompareSheet(const TSheet& sheet, const zvtest::TDump& dump)
{
    const auto expected = dump.KnownCells();
    const TCellList& cells = *sheet.Cells;
    int compared = 0, ours = 0;
    for (int32_t row = 0; row < cells.Count(); ++row) {
        const TCellAndRowRecordList* list = cells.GetRowList(row);
        if (!list)
            continue;
        for (const TCell& cell : *list) {
            std::string kind, raw;
            double number = 0;
            if (!RawOf(cell, kind, raw, number))
                continue;
            ++ours;
            auto it = expected.find({row, cell.GetCol()});
            if (it == expected.end()) {
                ADD_FAILURE() << "cell r" << row << " c" << cell.GetCol() << " is not in the dump";
                continue;
            }
            const zvtest::TDumpCell& e = it->second;
            ++compared;
            // Dates are numbers to the reader.
            std::string expectedKind = e.Kind;
            // Only the first letter changes, so a suffix survives: "df" becomes "nf".
            if (expectedKind[0] == 'd')
                expectedKind[0] = 'n';
            EXPECT_EQ(kind, expectedKind) << "r" << row << " c" << cell.GetCol();
            if (kind[0] == 'n') {
                double want = 0;
                // The dump's text is parsed independently of the locale and compared without
                // tolerance, so the dump needs enough digits to give back the same double.
                std::from_chars(e.Raw.data(), e.Raw.data() + e.Raw.size(), want);
                EXPECT_EQ(number, want) << "r" << row << " c" << cell.GetCol() << " " << e.Raw;
            } else {
                EXPECT_EQ(raw, e.Raw) << "r" << row << " c" << cell.GetCol();
            }
        }
    }
    // The two counts part only by cells that the dump lacks, each reported above.
    EXPECT_EQ(compared, ours);
    if (compared == static_cast<int>(expected.size()))
        return;
    int reported = 0;
    for (const auto& [at, e] : expected) {
        std::string kind, raw;
        double number;
        // The counter rises only for a missing cell, because && skips it otherwise. The first five
        // are named and the rest stay silent.
        if (!RawOf(cells.GetCell(at.first, at.second), kind, raw, number) && reported++ < 5)
            ADD_FAILURE() << "dump cell r" << at.first << " c" << at.second << " " << e.Kind << " " << e.Raw
                          << " not loaded";
    }
}

// Sums the lengths of the row lists, passing over rows that have none. Unlike CompareSheet it does
// not leave blank cells out.
int64_t CellCount(const TSheet& sheet)
{
    int64_t n = 0;
    const TCellList& cells = *sheet.Cells;
    for (int32_t row = 0; row < cells.Count(); ++row)
        if (const TCellAndRowRecordList* list = cells.GetRowList(row))
            n += list->Count();
    return n;
}

} // namespace

TEST(Biff8Corpus, EveryWorkbookLoadsAndTheDumpedSheetMatches)
{
    int loaded = 0, compared = 0;
    for (const zvtest::TManifestRow& m : zvtest::Manifest()) {
        // rfind from position 0 is a prefix test. An encrypted row without a password is skipped,
        // and so is a plain biff8 row that has one.
        const bool encrypted = m.Format.rfind("encrypted-biff8-", 0) == 0 && !m.Password.empty();
        if (!encrypted && (m.Format != "biff8" || !m.Password.empty()))
            continue;
        SCOPED_TRACE(m.Path);
        TXlsFile file;
        // Has to be set before OpenFile, which reads the workbook; it is empty for a plain one.
        file.Protection.OpenPassword = Utf8ToUtf16(m.Password);
        try {
            file.OpenFile(Utf8ToUtf16(kCorpus + m.Path), FileFormatXls);
        } catch (const EBiffRecordError& e) {
            // A record error fails this workbook alone, with the record and offset named, and the
            // loop goes on. An exception of an unrelated type would end the test.
            ADD_FAILURE() << e.what() << " record " << e.RecordId() << " at " << e.Offset();
            continue;
        }
        const TWorkbook& book = file.Workbook();
        ++loaded;
        [[maybe_unused]] int64_t cells = 0;
        // The index found in BoundSheets is used on Sheets further down, so both lists must have
        // the same length.
        ASSERT_EQ(book.Sheets->Count(), book.Globals->SheetCount());
        for (int32_t i = 0; i < book.Sheets->Count(); ++i)
            cells += CellCount(*book.Sheets->GetSheet(i));

        const std::string dump = zvtest::ExpectedDump(m.Path);
        // A workbook without a dump is only loaded, which is why loaded and compared are counted
        // apart.
        if (dump.empty())
            continue;
        zvtest::TDump expected;
        if (!zvtest::ReadDump(kCorpus + dump, expected)) {
            ADD_FAILURE() << "cannot read " << dump;
            continue;
        }
        int32_t index = book.Globals->BoundSheets.IndexOf(Utf8ToUtf16(expected.SheetName));
        ASSERT_GE(index, 0) << expected.SheetName;
        CompareSheet(*book.Sheets->GetSheet(index), expected);
        ++compared;
    }
    // Floors for both counts, so that an empty or wrongly filtered manifest cannot let the loop
    // pass with nothing checked.
    EXPECT_GE(loaded, 42);
    EXPECT_GE(compared, 40);
}

TEST(Biff8Corpus, DamagedFilesGiveCodedErrors)
{
    // Every compound file of the corpus, damaged ones included, either loads,
    // is declined, or raises one of the engine's coded errors.
    std::vector<std::string> paths;
    // The manifest is taken unfiltered and no password is given, so other formats and encrypted
    // files go through OpenFile too.
    for (const zvtest::TManifestRow& m : zvtest::Manifest())
        paths.push_back(m.Path);
    for (const auto& e : std::filesystem::directory_iterator(zvtest::TestData("edge")))
        paths.push_back("edge/" + e.path().filename().string());
    int raised = 0;
    for (const std::string& p : paths) {
        SCOPED_TRACE(p);
        TXlsFile file;
        try {
            // Returning at all is a pass. An exception outside EZuraVezException escapes and fails
            // the test.
            file.OpenFile(Utf8ToUtf16(kCorpus + p), FileFormatXls);
        } catch (const EZuraVezException&) {
            ++raised;
        }
    }
    // At least one file must raise, or the damaged ones were not exercised.
    EXPECT_GT(raised, 0);
}

// Takes one good Workbook stream and loads it 60 times cut short and 200 times with bytes
// overwritten. Nothing is asserted about the result: a load may succeed or raise a coded error,
// but no other exception may get out.
TEST(Biff8Corpus, CutAndFlippedStreamsGiveCodedErrors)
{
    TFileStream file(zvtest::TestData("biff8/poi__29982.xls"));
    TOle2File ole(file);
    ole.SelectStream(u"Workbook");
    const TBytes original = ole.ReadSelectedStream();
    // The fixed seed gives the same sequence on each run, so a failing round can be repeated.
    std::mt19937 random(29982);
    auto tryLoad = [](const TBytes& bytes) {
        try {
            LoadBiff8Stream(bytes);
        } catch (const EZuraVezException&) {
        }
    };
    for (int i = 0; i < 60; ++i) {
        // The remainder gives a length from 0 to one less than the whole, so the copy is shorter
        // each time and may be empty.
        TBytes cut(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(random() % original.size()));
        tryLoad(cut);
    }
    for (int i = 0; i < 200; ++i) {
        TBytes flipped = original;
        // Positions may repeat and a drawn byte may equal the old one, so up to four bytes change.
        for (int k = 0; k < 4; ++k)
            flipped[random() % flipped.size()] = static_cast<uint8_t>(random());
        tryLoad(flipped);
    }
}

// Drives the record loader by hand, because the checksum state is needed after the globals are
// read. The order is header, BOF, then record after record.
TEST(Biff8Corpus, XFChecksumMatchesTheFilesXFCrc)
{
    TFileStream file(zvtest::TestData("biff8/sheetjs__merge_cells.xls"));
    TOle2File ole(file);
    ole.SelectStream(u"Workbook");
    TOle2ByteSource source(ole);
    TWorkbook book(nullptr, nullptr);
    book.Globals->CreateXFMap();
    TXlsRecordLoader loader(source, *book.Globals);
    TWorkbookLoader state;
    loader.SetWorkbookLoader(&state);
    loader.ReadHeader();
    ASSERT_TRUE(loader.LoadBofRecord());
    // Stops with EOF, id 0x000A, as the current record, so only the workbook globals are read and
    // no sheet.
    while (loader.GetRecordId() != 0x000A)
        loader.ReadRecord(true);
    ASSERT_TRUE(state.XFCRC);
    EXPECT_EQ(state.XFCRC->XFCount, 63);
    EXPECT_EQ(loader.XFCount, 63);
    EXPECT_EQ(state.XFChecksum.Count, 63);
    // The checksum stored in the file must equal the one the loader computed, and the loader state
    // must hold the same.
    EXPECT_EQ(state.XFCRC->Checksum, loader.XFChecksum);
    EXPECT_EQ(state.XFChecksum.Checksum, loader.XFChecksum);
    // Pins the value itself, so the comparisons above cannot pass merely because both sides stayed
    // at zero.
    EXPECT_EQ(loader.XFChecksum, 0xD6B8AFDAu);
    EXPECT_GT(state.XFExtRecords.Count(), 0);
    // state is declared after loader and so destroyed first; this keeps the loader from holding a
    // dangling pointer.
    loader.SetWorkbookLoader(nullptr);
}

TEST(OldBiffCorpus, EveryWorkbookLoadsAndTheDumpedSheetMatches)
{
    int loaded = 0;
    for (const zvtest::TManifestRow& m : zvtest::Manifest()) {
        // These formats are treated as one worksheet without a list of sheet names to search,
        // hence index 0 below.
        const bool lone = m.Format == "biff2" || m.Format == "biff3" || m.Format == "biff4";
        if ((m.Format != "biff5" && !lone) || !m.Password.empty())
            continue;
        SCOPED_TRACE(m.Path);
        TXlsFile file;
        file.OpenFile(Utf8ToUtf16(kCorpus + m.Path), FileFormatXls);
        const TWorkbook& book = file.Workbook();
        ++loaded;
        ASSERT_EQ(book.Sheets->Count(), book.Globals->SheetCount());
        zvtest::TDump expected;
        const std::string dump = zvtest::ExpectedDump(m.Path);
        // Unlike the BIFF8 test, each workbook here must have a dump.
        ASSERT_FALSE(dump.empty());
        ASSERT_TRUE(zvtest::ReadDump(kCorpus + dump, expected));
        // A lone worksheet is named after its file; the dumps call it "Sheet 1".
        const int32_t index = lone ? 0 : book.Globals->BoundSheets.IndexOf(Utf8ToUtf16(expected.SheetName));
        ASSERT_GE(index, 0) << expected.SheetName;
        CompareSheet(*book.Sheets->GetSheet(index), expected);
    }
    // An exact count: adding or removing a corpus file of these formats means changing it.
    EXPECT_EQ(loaded, 17);
}
