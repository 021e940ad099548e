// The workbook dump against dumps made by xlrd (tests/data/wbdump/README.md
// lists what does not come from it), its sheet selection and its escaping.
#include <gtest/gtest.h>

#include "CorpusDump.h"
#include "TestData.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/WorkbookDump.h"
#include "core/ZuraVezException.h"
#include "platform/Exception.h"
#include "platform/Utf.h"
#include "platform/Stream.h"
#include "workbook/WorkbookFixtures.h"
#include "workbook/XlsFile.h"

namespace {

using zvtest::ReadText;

bool IsViewOrPrintLine(const std::string& line)
{
    for (const char* section : {"view\t", "pagesetup\t", "header\t", "footer\t", "pagebreak\t"})
        if (line.starts_with(section))
            return true;
    return false;
}

void OpenCorpus(zv::TXlsFile& workbook, const std::string& name)
{
    workbook.Open(zv::Utf8ToUtf16(zvtest::TestData("biff8/" + name + ".xls")));
}

TEST(WorkbookDump, MatchesTheDumpOfAnIndependentReader)
{
    // Hidden and very wide columns, hidden and tall rows, a hidden sheet,
    // merged ranges, runs of equal columns and rows, the last sheet active.
    for (const char* name : {"sheetjs__comments_stress_test", "poi__15228"}) {
        SCOPED_TRACE(name);
        // xlrd gives no formula texts, names, external links nor document
        // properties: those lines are checked against LibreOffice's texts by
        // the formula and name tests and against olefile below; views, window
        // records, selections and print settings against their own expected
        // lines; controls against tests/data/controls; shape trees against
        // tests/data/shapetree.
        std::istringstream lines(zvtest::CorpusDump(zvtest::TestData(std::string("biff8/") + name + ".xls")));
        std::string dump;
        for (std::string line; std::getline(lines, line);)
            if (!line.starts_with("formula\t") && !line.starts_with("property\t") && !line.starts_with("name\t") &&
                !line.starts_with("extlink\t") && !line.starts_with("extname\t") &&
                !line.starts_with("extcell\t") && !IsViewOrPrintLine(line) && !line.starts_with("palette\t") &&
                !line.starts_with("theme") && !line.starts_with("control\t") && !line.starts_with("window") &&
                !line.starts_with("codepage\t") && !line.starts_with("shapetree\t") &&
                !line.starts_with("selection\t") && !line.starts_with("printoptions\t") &&
                !line.starts_with("commentbox\t"))
                dump += line + '\n';
        EXPECT_EQ(dump, ReadText(zvtest::TestData(std::string("wbdump/") + name + ".txt")));
    }
}

TEST(WorkbookDump, FormulaCellsWithTheirTexts)
{
    const std::string& dump = zvtest::CorpusDump(zvtest::TestData("biff8/sheetjs__formula_stress_test.xls"));
    EXPECT_NE(dump.find("formula\tDatabase\tB2\t=DAVERAGE(A24:E30,D2,A19:C21)\n"), std::string::npos);
    // An array formula's cells show it in braces.
    EXPECT_NE(dump.find("formula\tLookup\tC26\t{=TRANSPOSE(A2:A4)}\n"), std::string::npos);
}

TEST(WorkbookDump, OpenXmlSizesAndMergesMatchAnIndependentReader)
{
    // Merged ranges, column runs and default sizes of every worksheet, as
    // openpyxl reads them from the files (wbdump/expected_from_openpyxl.py):
    // default widths from defaultColWidth or baseColWidth, a default row
    // height of 0, hidden columns, several sheets.
    for (const char* name : {"calamine__issue_261", "phpss__double_attr_drawing", "poi__60384", "phpss__issue.3613"}) {
        SCOPED_TRACE(name);
        std::istringstream dump(zvtest::CorpusDump(zvtest::TestData(std::string("xlsx/") + name + ".xlsx")));
        std::vector<std::string> lines;
        for (std::string line; std::getline(dump, line);)
            if (line.starts_with("defaults\t") || line.starts_with("merged\t") || line.starts_with("colwidth\t"))
                lines.push_back(line + "\n");
        std::sort(lines.begin(), lines.end());
        std::string ours;
        for (const std::string& line : lines)
            ours += line;
        EXPECT_EQ(ours, ReadText(zvtest::TestData(std::string("wbdump/") + name + ".xlsx.txt")));
    }
}

TEST(WorkbookDump, OneSheetKeepsTheWorkbookLinesAndTheActiveSheet)
{
    zv::TXlsFile workbook;
    OpenCorpus(workbook, "sheetjs__comments_stress_test");
    const std::string all = vf::DumpWorkbook(workbook, {});
    const std::string one = vf::DumpWorkbook(workbook, {u"Sheet3"});

    std::string expected;
    std::istringstream lines(all);
    for (std::string line; std::getline(lines, line);) {
        const std::string section = line.substr(0, line.find('\t'));
        const bool workbookLine = section == "file" || section == "sheet" || section == "active" ||
                                  section == "options" || section == "protection" || section == "property" ||
                                  section == "name" || section == "extlink" || section == "extname" ||
                                  section == "extcell" || section == "palette" || section == "themecolor" ||
                                  section == "themefont" || section == "window1" || section == "codepage" ||
                                  section == "window";
        if (workbookLine || line.find("\tSheet3\t") == section.size())
            expected += line + '\n';
    }
    EXPECT_EQ(one, expected);
    EXPECT_NE(one.find("colwidth\tSheet3\tA\t5760\t\n"), std::string::npos);
    EXPECT_EQ(workbook.GetActiveSheetIndex(), 5);

    EXPECT_THROW(vf::DumpWorkbook(workbook, {u"No such sheet"}), zv::Exception);
    EXPECT_EQ(workbook.GetActiveSheetIndex(), 5);
}

TEST(WorkbookDump, FieldsAreEscapedAndSpansWritten)
{
    std::string out;
    vf::TDumpLine(out, "sheet", u"a\tb\\c") << u"x\r\ny" << "text" << int32_t{-7} << u"\u00e9";
    EXPECT_EQ(out, "sheet\ta\\tb\\\\c\tx\\r\\ny\ttext\t-7\t\xc3\xa9\n");

    struct Span {
        std::u16string text, expected;
    };
    for (const Span& s : {Span{vf::ColumnSpanText(2, 2), u"B"}, Span{vf::ColumnSpanText(26, 28), u"Z:AB"},
                          Span{vf::RowSpanText(5, 9), u"5:9"}, Span{vf::RangeText(3, 1, 3, 1), u"A3"},
                          Span{vf::RangeText(1, 27, 65536, 16384), u"AA1:XFD65536"}})
        EXPECT_EQ(s.text, s.expected);
}

} // namespace

namespace {

// Kind and anchor cells of every picture line, against the pictures Apache
// POI finds in the same sheets (tests/data/wbdump/pictures.tsv).
TEST(WorkbookDump, PicturesMatchAnIndependentReader)
{
    std::map<std::string, std::vector<std::string>> expected;
    std::istringstream list(ReadText(zvtest::TestData("wbdump/pictures.tsv")));
    for (std::string line; std::getline(list, line);) {
        std::vector<std::string> c;
        std::istringstream fields(line);
        for (std::string f; std::getline(fields, f, '\t');)
            c.push_back(f);
        ASSERT_EQ(c.size(), 9u) << line;
        const std::u16string range =
            vf::RangeText(std::stoi(c[5]), std::stoi(c[6]), std::stoi(c[7]), std::stoi(c[8]));
        expected[c[0]].push_back("picture\t" + c[1] + "\t" + c[2] + "\t" + (c[4] == "dib" ? "bmp" : c[4]) + "\t" +
                                 zv::Utf16ToUtf8(range));
    }
    ASSERT_GE(expected.size(), 5u);
    for (const auto& [file, pictures] : expected) {
        SCOPED_TRACE(file);
        std::vector<std::string> ours;
        std::istringstream lines(zvtest::CorpusDump(zvtest::TestData("biff8/" + file)));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("picture\t", 0) == 0) {
                EXPECT_NE(line.find(" px"), std::string::npos) << line;
                ours.push_back(line.substr(0, line.rfind('\t')));
            }
        EXPECT_EQ(ours, pictures);
    }
}

// The shape texts of the biff8/ workbooks against Apache POI's
// (tests/data/wbdump/shapetexts.tsv: file, sheet, shape name, text). POI
// keeps the name's terminating NUL; the engine does not.
TEST(WorkbookDump, ShapeTextsMatchAnIndependentReader)
{
    std::multiset<std::string> theirs, ours;
    std::istringstream list(ReadText(zvtest::TestData("wbdump/shapetexts.tsv")));
    for (std::string line; std::getline(list, line);) {
        std::erase(line, '\0');
        theirs.insert(line);
    }
    // Text boxes POI gives no text: a text box of a sheet whose drawing
    // follows an embedded chart's substream, and one whose TXO is followed
    // by a third CONTINUE (its runs end in the second).
    theirs.insert("calamine__OOM_alloc.xls\tData People\t\tNotes\\nNew Counterparty Setup: 20\\n\\n");
    theirs.insert("edr__Test_git_issue321.xls\tMAIS\tText Box 7\tMONETARY AND FINANCIAL SECTOR");
    for (const auto& entry : std::filesystem::directory_iterator(zvtest::TestData("biff8"))) {
        const std::string file = entry.path().filename().string();
        if (!zvtest::CorpusOpens(entry.path().string()))
            continue;  // the damaged and encrypted ones
        std::istringstream lines(zvtest::CorpusDump(entry.path().string()));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("shapetext\t", 0) == 0) {
                std::vector<std::string> f;
                std::istringstream fields(line);
                for (std::string item; std::getline(fields, item, '\t');)
                    f.push_back(item);
                ours.insert(file + "\t" + f[1] + "\t" + f[3] + "\t" + f[4]);
            }
    }
    EXPECT_EQ(ours.size(), 13u);
    EXPECT_EQ(ours, theirs);
}

// A sheet background is a picture line of its own: no index or anchor,
// the bitmap's size.
TEST(WorkbookDump, SheetBackgroundLine)
{
    zv::test::Bytes body;
    body.u16(9).u16(1).u32(16).u32(12).u16(1).u16(1).u16(1).u16(24).u8(1).u8(2).u8(3).u8(0);
    zv::test::TBiff8Book book = zv::test::SimpleBook({"Sheet1"});
    zv::test::AddToSheet(book, 0, {0x00E9, body.v});
    zv::TMemoryStream stream(zv::test::CompoundFile({{u"Workbook", book.Build()}}));
    zv::TXlsFile workbook;
    workbook.OpenFromStream(stream);
    EXPECT_NE(vf::DumpWorkbook(workbook, {}).find("picture\tSheet1\tbackground\tpng\t\t1 x 1 px\n"),
              std::string::npos);
}

// A BIFF5 picture: its index, kind and the cells of its OBJ's anchor.
TEST(WorkbookDump, Biff5PictureLine)
{
    using zv::test::Bytes;
    Bytes obj;
    obj.u32(1).u16(8).u16(1).u16(0x06).u16(1).u16(0).u16(2).u16(0).u16(3).u16(0).u16(5).u16(0).zeros(8);
    Bytes imdata;
    imdata.u16(2).u16(1).u32(10).u16(8).u16(0).u16(0).u16(0).u16(1);
    zv::test::TBiff8Book book;
    book.Globals = {zv::test::Bof(5, 0x0500), {0x0085, Bytes().u32(0).u16(0).u8(6).chars("Sheet1").v},
                    zv::test::Eof()};
    book.Sheets.push_back({zv::test::Bof(0x10, 0x0500), {0x005D, obj.v}, {0x007F, imdata.v}, zv::test::Eof()});
    zv::TMemoryStream stream(zv::test::CompoundFile({{u"Book", book.Build()}}));
    zv::TXlsFile workbook;
    workbook.OpenFromStream(stream);
    const std::string dump = vf::DumpWorkbook(workbook, {});
    EXPECT_NE(dump.find("picture\tSheet1\t1\twmf\tB3:D6\t"), std::string::npos) << dump;
}

// The comment lines of every workbook of tests/data with comments, against
// xlrd's notes (tests/data/wbdump/comments.tsv: file, then the line's
// fields).
TEST(WorkbookDump, CommentsMatchAnIndependentReader)
{
    std::map<std::string, std::string> expected;
    std::istringstream list(ReadText(zvtest::TestData("wbdump/comments.tsv")));
    for (std::string line; std::getline(list, line);) {
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        expected[line.substr(0, tab)] += "comment" + line.substr(tab) + "\n";
    }
    ASSERT_GE(expected.size(), 8u);
    for (const auto& [file, comments] : expected) {
        SCOPED_TRACE(file);
        std::string ours;
        std::istringstream lines(zvtest::CorpusDump(zvtest::TestData(file)));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("comment\t", 0) == 0)
                ours += line + "\n";
        EXPECT_EQ(ours, comments);
    }
}

// The cells each comment's box covers, against POI's comment anchors
// (tests/data/wbdump/commentboxes.tsv: file, sheet, cell, box cells).
TEST(WorkbookDump, CommentBoxesMatchAnIndependentReader)
{
    std::map<std::string, std::vector<std::string>> expected;
    std::istringstream list(ReadText(zvtest::TestData("wbdump/commentboxes.tsv")));
    for (std::string line; std::getline(list, line);) {
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        expected["biff8/" + line.substr(0, tab)].push_back(line.substr(tab + 1));
    }
    ASSERT_GE(expected.size(), 5u);
    for (auto& [file, boxes] : expected) {
        SCOPED_TRACE(file);
        std::vector<std::string> ours;
        std::istringstream lines(zvtest::CorpusDump(zvtest::TestData(file)));
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with("commentbox\t")) {
                // sheet, cell and box cells; the pixel figures are the engine's own.
                std::vector<std::string> fields;
                std::istringstream split(line);
                for (std::string field; std::getline(split, field, '\t');)
                    fields.push_back(field);
                ASSERT_EQ(fields.size(), 6u) << line;
                ours.push_back(fields[1] + "\t" + fields[2] + "\t" + fields[3]);
            }
        std::sort(ours.begin(), ours.end());
        std::sort(boxes.begin(), boxes.end());
        EXPECT_EQ(ours, boxes);
    }
}

// The other binary workbooks of tests/data have no comments, as xlrd finds
// none in them, and the other BIFF8 ones no pictures, as POI finds none.
TEST(WorkbookDump, CorpusFilesWithoutCommentsOrPicturesHaveNone)
{
    std::set<std::string> withComments, withPictures;
    std::istringstream comments(ReadText(zvtest::TestData("wbdump/comments.tsv")));
    for (std::string line; std::getline(comments, line);)
        withComments.insert(line.substr(0, line.find('\t')));
    std::istringstream pictures(ReadText(zvtest::TestData("wbdump/pictures.tsv")));
    for (std::string line; std::getline(pictures, line);)
        withPictures.insert("biff8/" + line.substr(0, line.find('\t')));
    // Pictures POI's drawing reader does not give as pictures (README).
    withPictures.insert("biff8/calamine__OOM_alloc.xls");
    withPictures.insert("biff8/edr__Test_git_issue321.xls");
    int checked = 0;
    for (const char* folder : {"biff8", "biff5", "biff2-4"})
        for (const auto& entry : std::filesystem::directory_iterator(zvtest::TestData(folder))) {
            const std::string file = std::string(folder) + "/" + entry.path().filename().string();
            if (withComments.count(file) && (withPictures.count(file) || std::string(folder) != "biff8"))
                continue;
            SCOPED_TRACE(file);
            zv::TXlsFile workbook;
            try {
                workbook.Open(zv::Utf8ToUtf16(entry.path().string()));
            } catch (const zv::EZuraVezException&) {
                continue;  // damaged files are the loader tests' concern
            }
            ++checked;
            for (int32_t sheet = 1; sheet <= workbook.GetSheetCount(); ++sheet) {
                workbook.SetActiveSheetIndex(sheet);
                if (!withComments.count(file)) {
                    EXPECT_EQ(workbook.GetCommentRowCount(), 0) << sheet;
                }
                if (!withPictures.count(file) && std::string(folder) == "biff8") {
                    EXPECT_EQ(workbook.GetImageCount(), 0) << sheet;
                }
            }
        }
    EXPECT_GE(checked, 30);
}

} // namespace

// The protection lines of the corpus workbooks that set protection
// (tests/data/wbdump/protection.tsv: the binary files checked against the
// records by hand, the Open XML ones made from their XML).
TEST(WorkbookDump, ProtectionOfTheCorpusFiles)
{
    std::istringstream expected(ReadText(zvtest::TestData("wbdump/protection.tsv")));
    std::vector<std::pair<std::string, std::string>> files;  // path, password
    std::map<std::string, std::string> lines;
    for (std::string line; std::getline(expected, line);) {
        if (line.starts_with("#file\t")) {
            const size_t tab = line.find('\t', 6);
            files.emplace_back(line.substr(6, tab - 6), line.substr(tab + 1));
        } else if (!files.empty()) {
            lines[files.back().first] += line + "\n";
        }
    }
    ASSERT_EQ(files.size(), 9u);
    for (const auto& [path, password] : files) {
        SCOPED_TRACE(path);
        zv::TXlsFile workbook;
        workbook.Protection.OpenPassword = zv::Utf8ToUtf16(password);
        workbook.Open(zv::Utf8ToUtf16(zvtest::TestData(path)));
        std::istringstream dump(vf::DumpWorkbook(workbook, {}));
        std::string ours;
        for (std::string line; std::getline(dump, line);)
            if (line.starts_with("protection\t") || line.starts_with("sheetprotection\t") ||
                line.starts_with("sheetpasswordhash\t") || line.starts_with("protectedrange\t"))
                ours += line + "\n";
        EXPECT_EQ(ours, lines[path]);
    }
}

// The views and print settings of the corpus workbooks
// (tests/data/wbdump/views-xls.tsv and views-xlsx.tsv; README.md lists how
// they were made and where the independent readers differ).
TEST(WorkbookDump, ViewsAndPrintSettingsOfTheCorpusFiles)
{
    for (const char* table : {"wbdump/views-xls.tsv", "wbdump/views-xlsx.tsv"}) {
        std::istringstream expected(ReadText(zvtest::TestData(table)));
        std::vector<std::string> files;
        std::map<std::string, std::string> lines;
        for (std::string line; std::getline(expected, line);) {
            if (line.starts_with("#file\t"))
                files.push_back(line.substr(6));
            else if (!files.empty())
                lines[files.back()] += line + "\n";
        }
        ASSERT_GT(files.size(), 20u) << table;
        for (const std::string& path : files) {
            SCOPED_TRACE(path);
            std::istringstream dump(zvtest::CorpusDump(zvtest::TestData(path)));
            std::string ours;
            for (std::string line; std::getline(dump, line);)
                if (IsViewOrPrintLine(line))
                    ours += line + "\n";
            EXPECT_EQ(ours, lines[path]);
        }
    }
}

// The document properties of every corpus workbook that an independent
// reader reads (tests/data/wbdump/properties.tsv; README.md tells how it was
// made). A file without lines there must print none.
TEST(WorkbookDump, DocumentPropertiesOfTheCorpusFiles)
{
    std::istringstream expected(ReadText(zvtest::TestData("wbdump/properties.tsv")));
    std::vector<std::string> files;
    std::map<std::string, std::string> lines;
    for (std::string line; std::getline(expected, line);) {
        if (line.starts_with("#file\t"))
            files.push_back(line.substr(6));
        else if (!files.empty())
            lines[files.back()] += line + "\n";
    }
    ASSERT_EQ(files.size(), 75u);
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        std::istringstream dump(zvtest::CorpusDump(zvtest::TestData(path)));
        std::string ours;
        for (std::string line; std::getline(dump, line);)
            if (line.starts_with("property\t"))
                ours += line + "\n";
        EXPECT_EQ(ours, lines[path]);
    }
}

// The linked books of the biff8/ workbooks (paths, sheets, names and cached
// cells) against extlinks/extlinks.tsv, a bare record walk of the files
// (extlinks/extlinks_expected.py); every line agrees, in order.
TEST(WorkbookDump, ExternalLinksMatchARecordWalk)
{
    std::map<std::string, std::string> expected;
    {
        std::istringstream in(ReadText(zvtest::TestData("extlinks/extlinks.tsv")));
        std::string file;
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with("#file\t"))
                expected[file = line.substr(6)];
            else
                expected[file] += line + "\n";
        }
    }
    ASSERT_EQ(expected.size(), 5u);
    for (const std::filesystem::path& path : std::filesystem::directory_iterator(zvtest::TestData("biff8"))) {
        const std::string file = "biff8/" + path.filename().string();
        SCOPED_TRACE(file);
        std::istringstream lines(zvtest::CorpusDump(path.string()));
        std::string ours;
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with("extlink\t") || line.starts_with("extname\t") || line.starts_with("extcell\t"))
                ours += line + "\n";
        EXPECT_EQ(ours, expected.count(file) ? expected[file] : "");
    }
}

// Names of every workbook of biff8/, xlsx/, biff5/ and biff2-4/ against wbdump/names.tsv
// (made by wbdump/names_expected.py: xlrd for BIFF5-8, LibreOffice for BIFF3/4, the workbook part's own
// text for .xlsx); "?" where xlrd gives no text compares scope and name only.
// The differences that remain are listed in wbdump/names-differences.tsv
// with their reason.
TEST(WorkbookDump, NamesMatchAnIndependentReader)
{
    std::map<std::string, std::vector<std::string>> expected;
    {
        std::istringstream in(ReadText(zvtest::TestData("wbdump/names.tsv")));
        std::string file;
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with("#file\t"))
                expected[file = line.substr(6)];
            else if (!line.empty())
                expected[file].push_back(line);
        }
    }
    std::map<std::string, std::string> known;  // "file<TAB>our line" -> reason
    {
        std::istringstream in(ReadText(zvtest::TestData("wbdump/names-differences.tsv")));
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#')
                continue;
            const size_t last = line.rfind('\t');
            known[line.substr(0, last)] = line.substr(last + 1);
        }
    }
    ASSERT_GT(expected.size(), 50u);
    std::set<std::string> used;
    for (const auto& [file, theirs] : expected) {
        SCOPED_TRACE(file);
        std::istringstream lines(zvtest::CorpusDump(zvtest::TestData(file)));
        std::vector<std::string> ours;
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with("name\t"))
                ours.push_back(line);
        ASSERT_EQ(ours.size(), theirs.size());
        for (size_t i = 0; i < ours.size(); ++i) {
            std::string want = theirs[i];
            std::string got = ours[i];
            if (want.ends_with("\t?"))
                got = got.substr(0, got.rfind('\t') + 1) + "?";
            if (got == want)
                continue;
            const std::string key = file + "\t" + ours[i];
            if (known.count(key)) {
                used.insert(key);
                continue;
            }
            ADD_FAILURE() << "ours  " << ours[i] << "\ntheirs " << want;
        }
    }
    for (const auto& [key, reason] : known)
        EXPECT_TRUE(used.count(key)) << key << " now agrees; drop it from the list";
}

// Every formula cell of the xlsx/ workbooks against the file's own text as
// openpyxl reads it (formulas-xlsx/from_openpyxl.py: shared formulas
// expanded to their followers, an array's first cell in braces), "_xlfn."
// left out as the application shows it. Differences are listed with their
// reason in formulas-xlsx/differences.tsv.
TEST(WorkbookDump, OpenXmlFormulaTextsMatchTheFilesOwn)
{
    std::map<std::string, std::string> known;  // file, sheet, cell, ours -> reason
    {
        std::istringstream in(ReadText(zvtest::TestData("formulas-xlsx/differences.tsv")));
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '#')
                known[line.substr(0, line.rfind('\t'))] = line.substr(line.rfind('\t') + 1);
    }
    std::set<std::string> used;
    int files = 0, compared = 0;
    for (const std::filesystem::directory_entry& e :
         std::filesystem::directory_iterator(zvtest::TestData("formulas-xlsx"))) {
        const std::string tsv = e.path().filename().string();
        if (!tsv.ends_with(".tsv") || tsv == "differences.tsv")
            continue;
        const std::string file = tsv.substr(0, tsv.size() - 4);
        SCOPED_TRACE(file);
        ++files;
        std::map<std::string, std::string> ours;  // sheet<TAB>cell -> text
        std::istringstream dump(zvtest::CorpusDump(zvtest::TestData("xlsx/" + file)));
        for (std::string line; std::getline(dump, line);)
            if (line.starts_with("formula\t")) {
                const size_t text = line.find('\t', line.find('\t', 8) + 1);
                ours[line.substr(8, text - 8)] = line.substr(text + 1);
            }
        std::istringstream theirs(ReadText(e.path().string()));
        for (std::string line; std::getline(theirs, line);) {
            const size_t text = line.find('\t', line.find('\t') + 1);
            const std::string at = line.substr(0, text);
            std::string want = line.substr(text + 1);
            for (size_t p; (p = want.find("_xlfn.")) != std::string::npos;)
                want.erase(p, 6);
            ++compared;
            const auto found = ours.find(at);
            const std::string got = found == ours.end() ? "(no formula)" : found->second;
            if (got == want)
                continue;
            const std::string key = file + "\t" + at + "\t" + got;
            if (known.count(key)) {
                used.insert(key);
                continue;
            }
            ADD_FAILURE() << file << "\t" << at << "\nours   " << got << "\ntheirs " << want;
        }
    }
    EXPECT_GT(files, 5);
    EXPECT_GT(compared, 1000);
    for (const auto& [key, reason] : known)
        EXPECT_TRUE(used.count(key)) << key << " now agrees; drop it from the list";
}

// The custom views of the corpus files with USERSVIEWBEGIN records, and one
// without (tests/data/wbdump/customviews.tsv, made by customviews_expected.py
// from the raw record stream).
TEST(WorkbookDump, CustomViewsMatchTheRecordStream)
{
    std::istringstream expected(ReadText(zvtest::TestData("wbdump/customviews.tsv")));
    std::vector<std::string> files;
    std::map<std::string, std::string> lines;
    for (std::string line; std::getline(expected, line);) {
        if (line.starts_with("#file\t"))
            files.push_back(line.substr(6));
        else if (!files.empty())
            lines[files.back()] += line + "\n";
    }
    ASSERT_EQ(files.size(), 2u);
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        std::istringstream dump(zvtest::CorpusDump(zvtest::TestData(path)));
        std::string ours;
        for (std::string line; std::getline(dump, line);)
            if (line.starts_with("customview\t"))
                ours += line + "\n";
        EXPECT_EQ(ours, lines[path]);
    }
}
