// The Open XML workbooks of the shared corpus open by content; the sheet the
// independent dumps show is the active one and holds the same values; every
// part of every package reads through the part reader; damaged and foreign
// zip files give coded errors.
#include "containers/PackageReader.h"
#include "core/ZvFormulaErrorValue.h"
#include "core/ZuraVezException.h"
#include "formulas/FormulaRecord.h"
#include "model/CellList.h"
#include "model/RkNumber.h"
#include "model/SST.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxRecordLoader.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

#include <gtest/gtest.h>

#include "TestData.h"
#include "containers/ZipTestSupport.h"
#include "platform/Exception.h"

#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

using namespace zv;

namespace {

// File paths are appended to this directly, as in kCorpus + "edge", so it has to end with a path
// separator.
const std::string kCorpus = zvtest::TestDataDir();

// Rows with a password are left out because both tests that use this filter open their files
// without supplying one.
bool IsOpenXmlWorkbook(const zvtest::TManifestRow& m)
{
    return m.Password.empty() &&
           (m.Format == "xlsx" || m.Format == "xlsm" || m.Format == "xltx" || m.Format == "xlsx-strict");
}

// The loaded cell in the dump's terms: kind letter and raw text (numbers as
// a double). False for a blank.
bool RawOf(const TCell& cell, std::string& kind, std::string& raw, double& number)
{
    if (cell.IsEmptyEntry() || cell.IsBlank())
        return false;
    // A compact cell carries its number as a packed RK value in the cell itself, so it is decoded
    // here, before the code below asks for a record.
    if (cell.IsCompact()) {
        kind = "n";
        number = DecodeRk(cell.GetRK());
        return true;
    }
    TBaseRowColRecord* r = cell.GetRecord();
    // The text and formula records are tried before the general TCellRecord cast further down,
    // because their value comes from their own members rather than from GetNumericValue.
    if (auto* e = dynamic_cast<TSSTEntry*>(r)) {
        kind = "s";
        raw = Utf16ToUtf8(e->Text());
        return true;
    }
    if (auto* l = dynamic_cast<TxLabelRecord*>(r)) {
        kind = "s";
        raw = Utf16ToUtf8(l->Text);
        return true;
    }
    if (auto* f = dynamic_cast<TFormulaRecord*>(r)) {
        const TSingleFormulaValue& result = f->GetResult();
        switch (result.Kind()) {
        case TFormulaValueType::StringValue:
            kind = "s";
            raw = Utf16ToUtf8(result.AsString());
            return true;
        case TFormulaValueType::Boolean:
            kind = "b";
            raw = result.AsBoolean() ? "TRUE" : "FALSE";
            return true;
        case TFormulaValueType::Error:
            kind = "e";
            raw = Utf16ToUtf8(ErrorCodeToString(result.AsError()));
            return true;
        // A formula without a result counts as a blank, so the caller skips it and does not count
        // it as compared.
        case TFormulaValueType::Empty: return false;
        default:
            kind = "n";
            number = result.AsNumber();
            return true;
        }
    }
    auto* c = dynamic_cast<TCellRecord*>(r);
    if (!c)
        return false;
    const TNumericValue v = c->GetNumericValue();
    switch (v.Kind) {
    case 1:
        kind = "n";
        number = v.Value;
        return true;
    case 4:
        kind = "b";
        raw = v.Value != 0 ? "TRUE" : "FALSE";
        return true;
    case 5:
        kind = "e";
        raw = Utf16ToUtf8(ErrorCodeToString(v.ErrorCode));
        return true;
    // An unforeseen kind is still reported as a value, so it reaches the kind check in
    // CompareSheet instead of being passed over as a blank.
    default:
        kind = "?";
        return true;
    }
}

// Turns a zero-based column into letters. There is no zero digit in this numbering, hence the c -
// 1 in both steps: column 27 starts with c = 28, gives 'B' (27 % 26 = 1), goes on with c = 27 / 26
// = 1 and puts 'A' in front, making "AB".
std::string ColName(int col)
{
    std::string s;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        s.insert(s.begin(), static_cast<char>('A' + (c - 1) % 26));
    return s;
}

// Checks in both directions: each loaded value must be in the dump, and the final count shows that
// no dump cell went unmatched. Positions are zero-based (row, column) pairs on both sides; only
// the messages and the used range are in A1 form.
void CompareSheet(const TSheet& sheet, const zvtest::TDump& dump)
{
    const auto expected = dump.KnownCells();
    const TCellList& cells = *sheet.Cells;
    // Formula positions are gathered first because RawOf reduces a formula to its result, and the
    // comparison still has to tell a formula's empty text from a plain one.
    std::set<std::pair<int, int>> formulas;
    for (int32_t row = 0; row < cells.Count(); ++row)
        if (const TCellAndRowRecordList* list = cells.GetRowList(row))
            for (const TCell& cell : *list)
                if (dynamic_cast<const TFormulaRecord*>(cell.GetRecord()))
                    formulas.insert({row, cell.GetCol()});
    int compared = 0, ours = 0;
    // These start values let the first counted cell set all four bounds. They mean nothing until
    // then, which is why the range check below requires ours > 0.
    int minRow = INT32_MAX, minCol = INT32_MAX, maxRow = -1, maxCol = -1;
    for (int32_t row = 0; row < cells.Count(); ++row) {
        const TCellAndRowRecordList* list = cells.GetRowList(row);
        if (!list)
            continue;
        for (const TCell& cell : *list) {
            std::string kind, raw;
            double number = 0;
            if (!RawOf(cell, kind, raw, number))
                continue;
            const int col = cell.GetCol();
            const std::string at = ColName(col) + std::to_string(row + 1);
            // An empty text is no value to the dump, unless a formula gave it.
            if (kind == "s" && raw.empty() && !formulas.count({row, col}))
                continue;
            // Some dumps leave out a formula's empty text result.
            if (kind == "s" && raw.empty() && !expected.count({row, col}))
                continue;
            // Counted before the dump lookup, so a cell the dump lacks still widens the used
            // range.
            ++ours;
            minRow = std::min(minRow, row);
            maxRow = std::max(maxRow, row);
            minCol = std::min(minCol, col);
            maxCol = std::max(maxCol, col);
            auto it = expected.find({row, col});
            if (it == expected.end()) {
                ADD_FAILURE() << at << " is not in the dump";
                continue;
            }
            const zvtest::TDumpCell& e = it->second;
            ++compared;
            std::string expectedKind = e.Kind;
            // A trailing 'f' in the dump's kind marks a formula: "nf" requires a formula at this
            // position and is then compared as "n".
            if (!expectedKind.empty() && expectedKind.back() == 'f') {
                expectedKind.pop_back();
                EXPECT_TRUE(formulas.count({row, col})) << at << " has no formula";
            }
            // RawOf has no "d" kind and returns such cells as numbers. This must follow the
            // removal of the suffix, so that "df" also ends as "n".
            if (expectedKind == "d")
                expectedKind = "n";
            EXPECT_EQ(kind, expectedKind) << at;
            if (kind == "n") {
                double want = 0;
                // from_chars ignores the locale and rounds to the nearest double, which allows the
                // exact comparison below. If the text is not a number, want stays 0.
                std::from_chars(e.Raw.data(), e.Raw.data() + e.Raw.size(), want);
                EXPECT_EQ(number, want) << at << " " << e.Raw;
            } else {
                EXPECT_EQ(raw, e.Raw) << at;
            }
        }
    }
    // Catches values the dump has and the sheet lacks, which the loop over loaded cells cannot
    // see.
    EXPECT_EQ(compared, static_cast<int>(expected.size()));
    if (ours > 0 && !dump.Used.empty()) {
        const std::string used = ColName(minCol) + std::to_string(minRow + 1) + ":" + ColName(maxCol) +
                                 std::to_string(maxRow + 1);
        // A range of one cell may be written either way in the dump, as "B2" or as "B2:B2".
        const std::string single = ColName(minCol) + std::to_string(minRow + 1);
        EXPECT_TRUE(dump.Used == used || (dump.Used == single && minRow == maxRow && minCol == maxCol))
            << dump.Used << " vs " << used;
    }
}

} // namespace

TEST(XlsxCorpus, EveryWorkbookOpensAndItsActiveSheetMatchesTheDump)
{
    int loaded = 0, compared = 0;
    for (const zvtest::TManifestRow& m : zvtest::Manifest()) {
        if (!IsOpenXmlWorkbook(m))
            continue;
        SCOPED_TRACE(m.Path);
        TXlsFile file;
        // Opened as any file: the content tells the format, not the name.
        ASSERT_NO_THROW(file.OpenFile(Utf8ToUtf16(kCorpus + m.Path), FileFormatAutomatic));
        const TWorkbook& book = file.Workbook();
        ++loaded;
        // The index found in BoundSheets is used below to fetch from Sheets, so the two lists must
        // have the same length.
        ASSERT_EQ(book.Sheets->Count(), book.Globals->SheetCount());
        const std::string dump = zvtest::ExpectedDump(m.Path);
        zvtest::TDump expected;
        // A workbook without a readable dump has still been tested for opening, and is counted in
        // loaded but not in compared.
        if (dump.empty() || !zvtest::ReadDump(kCorpus + dump, expected))
            continue;
        EXPECT_EQ(book.ActiveSheet(), expected.SheetIndex);
        // The sheet is looked up by name, separately from the active index checked above, so a
        // wrong active sheet does not also produce a flood of cell mismatches.
        const int32_t index = book.Globals->BoundSheets.IndexOf(Utf8ToUtf16(expected.SheetName));
        ASSERT_GE(index, 0) << expected.SheetName;
        CompareSheet(*book.Sheets->GetSheet(index), expected);
        ++compared;
    }
    // The lower limits keep the test from passing on a missing or shrunken corpus, where the loop
    // would check little or nothing.
    EXPECT_GE(loaded, 34);
    EXPECT_GE(compared, 29);
}

TEST(XlsxCorpus, DamagedAndForeignZipFilesGiveCodedErrors)
{
    // Formats are matched as whole strings; the question mark in "zip-xlsx?" is an ordinary
    // character, not a wildcard.
    const std::set<std::string> damaged = {"zip-damaged", "zip-other", "zip-xlsx?", "docx"};
    std::vector<std::string> paths;
    for (const zvtest::TManifestRow& m : zvtest::Manifest())
        if (damaged.count(m.Format))
            paths.push_back(m.Path);
    // Workbooks in this folder are taken from the disk, so a new one is tested without a manifest
    // row.
    for (const auto& e : std::filesystem::directory_iterator(kCorpus + "edge"))
        if (e.path().extension() == ".xlsx")
            paths.push_back("edge/" + e.path().filename().string());
    ASSERT_GE(paths.size(), 5u);
    for (const std::string& p : paths) {
        SCOPED_TRACE(p);
        TXlsFile file;
        // A file passes if it opens or raises EZuraVezException. An exception of another type
        // leaves the loop and fails the test.
        try {
            file.OpenFile(Utf8ToUtf16(kCorpus + p), FileFormatAutomatic);
        } catch (const EZuraVezException&) {
        }
    }
}

namespace {

// Reads every tag and attribute of a part through the part reader.
int64_t WalkPart(TOpenXmlReader& reader)
{
    int64_t tags = 0;
    while (reader.NextTag()) {
        ++tags;
        // The results are dropped on purpose: the calls are here to make the reader process the
        // name and attributes of each tag.
        reader.GetTagName();
        reader.GetAttributes();
    }
    return tags;
}

} // namespace

TEST(XlsxCorpus, EveryPartOfEveryPackageReads)
{
    const auto start = std::chrono::steady_clock::now();
    int64_t tags = 0;
    int parts = 0;
    for (const zvtest::TManifestRow& m : zvtest::Manifest()) {
        if (!IsOpenXmlWorkbook(m))
            continue;
        SCOPED_TRACE(m.Path);
        // Declared before the reader, so that it is destroyed after the reader made from it.
        TFileStream stream(kCorpus + m.Path);
        bool strict = false;
        std::unique_ptr<TOpenXmlReader> reader =
            TOpenXmlReader::CreateFromPackage(stream, true, Utf8ToUtf16(m.Path), 0x10, 0, true, strict);
        ASSERT_FALSE(reader->NotAPackage());
        EXPECT_EQ(strict, m.Format == "xlsx-strict");
        const TZipFileList& list = reader->Package()->Zip().FileList();
        for (int i = 0; i < list.Count(); ++i) {
            // Zip entry names have no leading slash, while part names start with one. The content
            // types entry is skipped below because it describes the package and is not itself a
            // part.
            const std::u16string name = u"/" + list.Items(i).Name;
            if ((!name.ends_with(u".xml") && !name.ends_with(u".rels") && !name.ends_with(u".vml")) ||
                name == u"/[Content_Types].xml")
                continue;
            reader->OpenPartByName(name, u"", u"");
            tags += WalkPart(*reader);
            ++parts;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(parts, 300);
    EXPECT_GT(tags, 100000);
    // Reported, not bounded: on a shared machine a wall-clock limit fails at
    // random. The reading speed is measured by bench/xml_reader.
    RecordProperty("seconds", std::to_string(seconds));
}

TEST(XlsxCorpus, CutAndFlippedPartsGiveErrorsNotCrashes)
{
    // Each run damages one XML part of a real package and loads the result:
    // it loads or raises one of the engine's exceptions; the sanitizers
    // catch any read outside a buffer.
    std::mt19937 random(2312);
    int raised = 0, runs = 0;
    for (const char* name : {"xlsx/sheetjs__rich_text_stress.xlsx", "xlsx/poi__60384.xlsx", "xlsx/openpyxl__formulae.xlsx"}) {
        SCOPED_TRACE(name);
        TFileStream stream(kCorpus + name);
        TPackageReader package(stream);
        const TZipFileList& list = package.Zip().FileList();
        std::vector<zvtest::TTestEntry> entries;
        std::vector<size_t> xmlParts;
        for (int i = 0; i < list.Count(); ++i) {
            const TZipFileInfo& info = list.Items(i);
            std::unique_ptr<TStream> part = const_cast<TZippyReader&>(package.Zip()).OpenEntryInfo(info);
            std::vector<uint8_t> bytes;
            uint8_t chunk[4096];
            for (int64_t n; (n = part->Read(chunk, sizeof chunk)) > 0;)
                bytes.insert(bytes.end(), chunk, chunk + n);
            // The index is stored before the entry is appended, so entries.size() is the place the
            // entry is about to take.
            if (info.Name.ends_with(u".xml") || info.Name.ends_with(u".rels"))
                xmlParts.push_back(entries.size());
            entries.emplace_back(Utf16ToUtf8(info.Name), std::move(bytes), uint16_t{0});
        }
        ASSERT_FALSE(xmlParts.empty());
        for (int i = 0; i < 80; ++i) {
            // A fresh copy for each run, so damage does not pile up from one run to the next.
            std::vector<zvtest::TTestEntry> damaged = entries;
            std::vector<uint8_t>& data = damaged[xmlParts[random() % xmlParts.size()]].Data;
            // An empty part has nothing to damage, and the % data.size() below would divide by
            // zero. Such a pass is not counted in runs.
            if (data.empty())
                continue;
            if (i % 3 == 0) {
                // The new length is between 0 and size - 1, so at least one byte is always cut.
                data.resize(random() % data.size());
            } else {
                // Overwrites up to three bytes, as positions may repeat. The literal has 13
                // characters, so % 14 can also pick its closing zero byte; \xC3 opens a two-byte
                // UTF-8 sequence and so can break the encoding.
                for (int k = 0; k < 3; ++k)
                    data[random() % data.size()] = static_cast<uint8_t>("<>/\"=&_x0 9A\xC3"[random() % 14]);
            }
            // The archive is built anew around the changed part, which puts the damage in the XML
            // and not in the zip structure.
            TMemoryStream bytes(zvtest::BuildZip(damaged).Bytes);
            ++runs;
            try {
                TXlsFile file;
                file.OpenStream(bytes, 0);
            } catch (const Exception&) {
                ++raised;
            }
        }
    }
    // Three packages with 80 passes give at most 240 runs, leaving room for 39 skipped on empty
    // parts. The limit on raised shows that the damage does reach the loader.
    EXPECT_GT(runs, 200);
    EXPECT_GT(raised, 30);
}
