// The palette, theme, options, window and pivot-record lines of wbdump
// against tables made without the engine (tests/data/wbdump/palette-theme.tsv,
// options.tsv, windows/windows.tsv and pivotrecords/pivotrecords.tsv: the
// records of .xls files, the XML of packages).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "CorpusDump.h"
#include "TestData.h"
#include "app/WorkbookDump.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/WorkbookFixtures.h"
#include "workbook/XlsFile.h"

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool IsPaletteOrThemeLine(const std::string& line)
{
    return line.starts_with("palette\t") || line.starts_with("themecolor\t") || line.starts_with("themefont\t");
}

// #file lines and the lines of each file.
std::map<std::string, std::string> ReadTable(const std::string& name)
{
    std::istringstream expected(ReadAll(zvtest::TestData(name)));
    std::map<std::string, std::string> lines;
    std::string file;
    for (std::string line; std::getline(expected, line);) {
        if (line.starts_with("#file\t"))
            lines[file = line.substr(6)];
        else
            lines[file] += line + "\n";
    }
    return lines;
}

std::string KeptLines(zv::TXlsFile& workbook, bool (*keep)(const std::string&))
{
    std::istringstream dump(vf::DumpWorkbook(workbook, {}));
    std::string ours;
    for (std::string line; std::getline(dump, line);)
        if (keep(line))
            ours += line + "\n";
    return ours;
}

std::string DumpLines(const std::string& path, bool (*keep)(const std::string&))
{
    std::istringstream dump(zvtest::CorpusDump(zvtest::TestData(path)));
    std::string ours;
    for (std::string line; std::getline(dump, line);)
        if (keep(line))
            ours += line + "\n";
    return ours;
}

bool IsPrintOptionsLine(const std::string& line) { return line.starts_with("printoptions\t"); }

// The calculation and workbook options of every .xls and package of the
// corpus.
TEST(WorkbookDump, OptionsOfTheCorpusFiles)
{
    const std::map<std::string, std::string> lines = ReadTable("wbdump/options.tsv");
    ASSERT_GT(lines.size(), 60u);
    for (const auto& [path, expected] : lines) {
        SCOPED_TRACE(path);
        EXPECT_EQ(DumpLines(path, [](const std::string& line) { return line.starts_with("options\t"); }), expected);
    }
}

// Every .xls, .xlsx, .xlsm and .xltx workbook of the corpus: the lines of the
// table, and none for a file the table does not list.
TEST(WorkbookDump, PaletteAndThemeOfTheCorpusFiles)
{
    std::istringstream expected(ReadAll(zvtest::TestData("wbdump/palette-theme.tsv")));
    std::map<std::string, std::string> lines;
    std::string file;
    for (std::string line; std::getline(expected, line);) {
        if (line.starts_with("#file\t"))
            file = line.substr(6);
        else
            lines[file] += line + "\n";
    }
    ASSERT_GT(lines.size(), 40u);
    int checked = 0;
    for (const char* folder : {"biff8", "xlsx"}) {
        for (const auto& entry : std::filesystem::directory_iterator(zvtest::TestData(folder))) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".xls" && ext != ".xlsx" && ext != ".xlsm" && ext != ".xltx")
                continue;
            const std::string path = std::string(folder) + "/" + entry.path().filename().string();
            SCOPED_TRACE(path);
            std::istringstream dump(zvtest::CorpusDump(entry.path().string()));
            std::string ours;
            for (std::string line; std::getline(dump, line);)
                if (IsPaletteOrThemeLine(line))
                    ours += line + "\n";
            EXPECT_EQ(ours, lines[path]);
            ++checked;
        }
    }
    EXPECT_GT(checked, 60);
}

// The book windows, code page and sheet view records of every .xls and
// package of the corpus, as the files store them.
TEST(WorkbookDump, WindowRecordsOfTheCorpusFiles)
{
    const std::map<std::string, std::string> lines = ReadTable("windows/windows.tsv");
    ASSERT_GT(lines.size(), 60u);
    for (const auto& [path, expected] : lines) {
        SCOPED_TRACE(path);
        EXPECT_EQ(DumpLines(path,
                            [](const std::string& line) {
                                return line.starts_with("window1\t") || line.starts_with("codepage\t") ||
                                       line.starts_with("window\t");
                            }),
                  expected);
    }
}

// The selections of the same files, per pane as the files store them.
TEST(WorkbookDump, SelectionsOfTheCorpusFiles)
{
    const std::map<std::string, std::string> lines = ReadTable("selection/selection.tsv");
    ASSERT_GT(lines.size(), 60u);
    for (const auto& [path, expected] : lines) {
        SCOPED_TRACE(path);
        EXPECT_EQ(DumpLines(path, [](const std::string& line) { return line.starts_with("selection\t"); }), expected);
    }
}

// The pivot-cache, pivot and query-table records the .xls files of the
// corpus keep, per list; the charts' CHARTFRTINFO records of two files sit in
// embedded charts and give no line.
TEST(WorkbookDump, PivotRecordsOfTheCorpusFiles)
{
    const std::map<std::string, std::string> lines = ReadTable("pivotrecords/pivotrecords.tsv");
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& [path, expected] : lines) {
        SCOPED_TRACE(path);
        EXPECT_EQ(DumpLines(path, [](const std::string& line) { return line.starts_with("pivotrecords\t"); }),
                  expected);
    }
    // The sheet that holds the pivot table counts it; the next has none.
    zv::TXlsFile workbook;
    workbook.Open(zv::Utf8ToUtf16(zvtest::TestData("biff8/sheetjs__formula_stress_test.xls")));
    workbook.SetActiveSheetIndex(workbook.GetSheetIndexByName(u"Database"));
    EXPECT_EQ(workbook.GetPivotTableCount(), 1);
    workbook.SetActiveSheetIndex(2);
    EXPECT_EQ(workbook.GetPivotTableCount(), 0);
}

// The print options of every sheet of the .xls files and packages, as their
// SETUP records and pageSetup elements store them (printoptions/README.md
// says how the table was made and why the lines below differ).
TEST(WorkbookDump, PrintOptionsOfTheCorpusFiles)
{
    const std::map<std::string, std::string> lines = ReadTable("printoptions/printoptions.tsv");
    ASSERT_GT(lines.size(), 50u);
    for (const auto& [path, expected] : lines) {
        SCOPED_TRACE(path);
        EXPECT_EQ(DumpLines(path, IsPrintOptionsLine), expected);
    }
}

// SETUP records as BIFF8 and BIFF5 files hold them: whole, cut short (the
// fields past its end are the default record's, never bytes beyond it) and
// missing (the default record, whose printer data are not valid).
TEST(WorkbookDump, PrintOptionsOfWholeShortAndMissingSetupRecords)
{
    using zv::test::Bytes;
    // Over then down, black and white, comments at the end, errors as dashes.
    const unsigned options = 0x0001 | 0x0008 | 0x0020 | 0x0200 | (2u << 10);
    const std::vector<uint8_t> whole =
        Bytes().u16(9).u16(80).u16(1).u16(1).u16(1).u16(options).u16(300).u16(200).f64(0.3).f64(0.4).u16(3).v;
    const std::vector<uint8_t> shortDraft = Bytes().u16(9).u16(80).u16(1).u16(1).u16(1).u16(0x0010).v;
    for (const unsigned version : {0x0600u, 0x0500u}) {
        SCOPED_TRACE(version);
        zv::test::TBiff8Book book;
        book.Globals = {zv::test::Bof(5, version)};
        for (const char* name : {"Whole", "Short", "None"})
            book.Globals.push_back(version == 0x0600
                                       ? zv::test::BoundSheet(name)
                                       : zv::test::TRec{0x0085, Bytes().u32(0).u16(0).u8(static_cast<unsigned>(
                                                                    std::string(name).size())).chars(name).v});
        book.Globals.push_back(zv::test::Eof());
        book.Sheets = {{zv::test::Bof(0x10, version), {0x00A1, whole}, zv::test::Eof()},
                       {zv::test::Bof(0x10, version), {0x00A1, shortDraft}, zv::test::Eof()},
                       {zv::test::Bof(0x10, version), zv::test::Eof()}};
        zv::TMemoryStream stream(
            zv::test::CompoundFile({{version == 0x0600 ? u"Workbook" : u"Book", book.Build()}}));
        zv::TXlsFile workbook;
        workbook.OpenFromStream(stream);
        EXPECT_EQ(KeptLines(workbook, IsPrintOptionsLine),
                  "printoptions\tWhole\t1\toverthendown\t1\t0\tatend\tdash\t3\t300\t200\n"
                  "printoptions\tShort\t1\tdownthenover\t0\t1\tnone\tdisplayed\t1\t256\t257\n"
                  "printoptions\tNone\t0\tdownthenover\t0\t0\tnone\tdisplayed\t\t\t\n");
    }
}

} // namespace
