// Which loader an open chooses, and the errors of files that none takes:
// files built here and real files of the corpus, read by stand-in loaders
// that record what they were asked.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FakeLoaders.h"
#include "WorkbookFixtures.h"
#include "containers/PackageException.h"
#include "model/Workbook.h"
#include "platform/Exception.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

#include "TestData.h"

namespace zv {
namespace {

using test::TFakeLoaders;

// File names are appended to this string directly, so it must end with a path separator. It is
// filled during static initialisation, before any test body runs.
const std::string kFiles = zvtest::TestDataDir();

// Reads a whole file into memory, so that a test can open it as a stream and the engine sees
// contents without a file name.
std::vector<uint8_t> FileBytes(const std::string& path)
{
    TFileStream stream(path);
    std::vector<uint8_t> data(static_cast<size_t>(stream.Size()));
    // An empty file skips the read, because data() of an empty vector may be null.
    if (!data.empty())
        stream.Read(data.data(), static_cast<int64_t>(data.size()));
    return data;
}

// Takes the characters alone, with no terminating zero: "x" becomes one byte.
std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Wraps the same one-sheet BIFF8 book under the given stream name, so that tests can vary the name
// while the workbook bytes stay equal. Its sheet name, "First", is what
// WorkbookStartsAtTheStreamPosition reads back.
std::vector<uint8_t> Biff8InCompoundFile(const char16_t* streamName)
{
    return test::CompoundFile({{streamName, test::SimpleBook({"First"}).Build()}});
}

// The code of the engine exception an open raises; "" when it succeeds.
std::string OpenBytesError(TXlsFile& file, std::vector<uint8_t> data, int32_t format = FileFormatAutomatic)
{
    // The data is taken by value and moved in, so callers can pass bytes of a const table. The
    // stream dies with this call, while the tests go on querying the book.
    TMemoryStream stream(std::move(data));
    try {
        file.OpenStream(stream, format);
        return "";
    } catch (const EZuraVezCoreException& e) {
        // The two coded exceptions number their errors separately, so the prefix is part of the
        // result: "ZvErr 7" and "XlsErr 7" would be different outcomes.
        return "ZvErr " + std::to_string(static_cast<int>(e.ErrorCode()));
    } catch (const EZuraVezXlsAdapterException& e) {
        return "XlsErr " + std::to_string(static_cast<int>(e.ErrorCode()));
    } catch (const EZuraVezException& e) {
        // An engine exception caught by neither handler above shows its message, which makes a
        // failed comparison readable. An exception of another type leaves the helper and fails the
        // test.
        return "engine: " + Utf16ToUtf8(e.Message());
    }
}

// An aggregate filled in field order by the brace lists of FilesBuiltHere.
struct TDetectionCase {
    const char* Name;
    // A function rather than bytes, so each file is built inside the loop, under the trace that
    // names its case.
    std::function<std::vector<uint8_t>()> Data;
    // It can be set together with an error: a loader that was chosen and then refused the book is
    // still expected here.
    const char* Loaded;  // the stand-in that loaded it, "" for none
    const char* Error;   // "" when the open succeeds
};

TEST(OpenDetectionTest, FilesBuiltHere)
{
    // The relationship type that marks the main document of a package, in its transitional and
    // then its strict form. The lambdas of the table capture both strings by reference, so they
    // must outlive it.
    const std::string rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
    const std::string strictRels = "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument";
    // The codes tell the ways of failing apart: zero bytes give 84, contents nobody recognises
    // give 65, and a zip with an entry but no main document gives 4. An archive without entries
    // counts as unrecognised, 65.
    const std::vector<TDetectionCase> cases = {
        {"zero bytes", [] { return std::vector<uint8_t>(); }, "", "XlsErr 84"},
        {"text", [] { return Text("Name;Value\r\nA;1\r\n"); }, "", "XlsErr 65"},
        {"compound file without a workbook stream",
         [] { return test::CompoundFile({{u"Contents", Text("not a workbook")}}); }, "", "XlsErr 65"},
        {"Workbook stream", [] { return Biff8InCompoundFile(u"Workbook"); }, "biff8", ""},
        {"Workbook stream named in capitals", [] { return Biff8InCompoundFile(u"WORKBOOK"); }, "biff8", ""},
        {"Book stream with a BIFF8 globals BOF", [] { return Biff8InCompoundFile(u"Book"); }, "biff8", ""},
        {"Book stream with a BIFF5 BOF",
         [] {
             test::TBiff8Book book = test::SimpleBook({"Old"});
             // Replaces the first record of the globals and leaves the rest as BIFF8. The stream
             // name is the same as in the case above, so the version 0x0500 in this record is what
             // turns the choice from biff8 to biff5.
             book.Globals[0] = test::Bof(5, 0x0500);
             return test::CompoundFile({{u"Book", book.Build()}});
         },
         "biff5", ""},
        // Chosen by its first record; the sheet before any globals is the
        // loader's to refuse.
        {"Book stream whose first record is a BIFF8 sheet BOF",
         [] {
             test::TBiff8Book book = test::SimpleBook({"Old"});
             // Changes the substream type from globals (5) to worksheet (0x10). A Book stream
             // therefore goes to biff8 only when its first record is a BIFF8 globals BOF.
             book.Globals[0] = test::Bof(0x10);
             return test::CompoundFile({{u"Book", book.Build()}});
         },
         "biff5", "XlsErr 4"},
        {"Workbook before Book",
         [] {
             // Book is listed first and holds no workbook at all, so the open succeeds only if
             // Workbook is preferred by name, whatever the order of the streams.
             return test::CompoundFile({{u"Book", Text("old copy")}, {u"Workbook", test::SimpleBook({"A"}).Build()}});
         },
         "biff8", ""},
        {"raw BIFF4 worksheet",
         [] { return test::Records({test::OldBof(0x0409), test::Number(0, 0, 0, 1.5), test::Eof()}); }, "biff2-4", ""},
        {"raw BIFF2 BOF too short to be one", [] { return test::Records({{0x0009, {2, 0}}, test::Eof()}); }, "",
         "XlsErr 65"},
        {"zip without a main document", [] { return test::ZipArchive({{"hello.txt", "hello"}}); }, "", "XlsErr 4"},
        {"zip with a main document",
         [&] {
             // The target is relative here and starts with a slash in the strict case below; both
             // lead to the entry stored as xl/workbook.xml.
             return test::ZipArchive({{"_rels/.rels", test::PackageRels(rels, "xl/workbook.xml")},
                                      {"xl/workbook.xml", "<workbook/>"}});
         },
         "xlsx", ""},
        {"zip with a strict main document",
         [&] {
             return test::ZipArchive({{"_rels/.rels", test::PackageRels(strictRels, "/xl/workbook.xml")},
                                      {"xl/workbook.xml", "<workbook/>"}});
         },
         "xlsx", ""},
        {"empty zip archive", [] { return test::ZipArchive({}); }, "", "XlsErr 65"},
    };
    for (const TDetectionCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Made anew for each case: cases expecting "" follow cases that loaded, so the log must
        // not carry over.
        TFakeLoaders loaders;
        TXlsFile file;
        // The open has to come first, since the log and the active sheet checked below are its
        // results.
        EXPECT_EQ(OpenBytesError(file, c.Data()), c.Error);
        EXPECT_EQ(TFakeLoaders::Log().Loaded, c.Loaded);
        // Ties the state of the book to the outcome: sheets count from 1, so an index of at least
        // 1 is expected exactly when the error text is empty.
        EXPECT_EQ(file.GetActiveSheetIndex() >= 1, *c.Error == 0);
    }
}

TEST(OpenDetectionTest, AttemptsRunInOrderUntilOneAccepts)
{
    // With true the log is expected to hold "pxl" even though this test registers no Pocket Excel
    // loader itself, as PocketExcelIsTriedLast does.
    TFakeLoaders loaders(true);
    TXlsFile file;
    EXPECT_EQ(OpenBytesError(file, Text("plain text, no workbook")), "XlsErr 65");
    // The BIFF2-4 header check, the zip test (no stand-in asked), then the
    // Pocket Excel attempt, which starts from the empty template.
    EXPECT_EQ(TFakeLoaders::Log().Asked, (std::vector<std::string>{"biff2-4", "biff8", "pxl"}));
    // The open failed, yet the sheet of the template remains. Failures that end before the Pocket
    // Excel attempt leave the active sheet index at 0.
    EXPECT_EQ(file.GetSheetCount(), 1);
    EXPECT_EQ(file.GetActiveSheetName(), u"Sheet1");
}

TEST(OpenDetectionTest, PocketExcelIsTriedLast)
{
    TFakeLoaders loaders;
    // Must follow the construction of the fake loaders, so that this registration is the one in
    // force when the file opens.
    RegisterBinLoader(TBinaryFormat::PocketExcel, test::FakePxlAccepting);
    TXlsFile file;
    // A Pocket Excel header; what follows is the stand-in's.
    EXPECT_EQ(OpenBytesError(file, {0x09, 0x0E, 0x01, 0x05, 0x00, 0x00}), "");
    EXPECT_EQ(TFakeLoaders::Log().Asked, (std::vector<std::string>{"biff2-4", "biff8", "pxl"}));
    EXPECT_EQ(TFakeLoaders::Log().Loaded, "pxl");
    EXPECT_EQ(TFakeLoaders::Log().CodePage, 1252);
    EXPECT_EQ(file.GetKeptFileFormat(), FileFormatPocketExcel);
    EXPECT_EQ(file.GetSheetCount(), 2);
    // Sheet indexes count from 1, so 2 is the second of the two sheets, named P2.
    EXPECT_EQ(file.GetActiveSheetIndex(), 2);
    EXPECT_EQ(file.GetActiveSheetName(), u"P2");

    // Forced, the same file loads; a text does not.
    TXlsFile forced;
    EXPECT_EQ(OpenBytesError(forced, {0x09, 0x09, 0x00, 0x05, 0x00, 0x00}, FileFormatPocketExcel), "");
    // Reuses a book that already loaded a file; the earlier success must not hide this failure.
    EXPECT_EQ(OpenBytesError(forced, Text("no pocket file"), FileFormatPocketExcel), "XlsErr 60");
}

TEST(OpenDetectionTest, ForcedFormats)
{
    // A forced format brings its own error for contents that do not fit: 7 for xls, 60 for Pocket
    // Excel, and for xlsx a code of the other numbering, ZvErr 182. Format codes that are not
    // known end with 65, like an automatic open that finds no loader.
    const std::vector<std::tuple<const char*, std::vector<uint8_t>, int32_t, const char*>> cases = {
        // A forced binary open of something that is none is an error, not
        // an empty workbook.
        {"text as xls", Text("no workbook here"), FileFormatXls, "XlsErr 7"},
        {"compound file without a workbook stream as xls", test::CompoundFile({{u"Other", Text("x")}}), FileFormatXls,
         "XlsErr 7"},
        {"text as Pocket Excel", Text("no workbook here"), FileFormatPocketExcel, "XlsErr 60"},
        {"text as xlsx", Text("no workbook here"), FileFormatXlsx, "ZvErr 182"},
        {"unknown format code", Text("x"), 6, "XlsErr 65"},
        {"negative format code", Text("x"), -1, "XlsErr 65"},
        {"xls as xls", Biff8InCompoundFile(u"Workbook"), FileFormatXls, ""},
    };
    for (const auto& [name, data, format, error] : cases) {
        SCOPED_TRACE(name);
        TFakeLoaders loaders;
        TXlsFile file;
        EXPECT_EQ(OpenBytesError(file, data, format), error);
    }
}

TEST(OpenDetectionTest, StreamAtItsEnd)
{
    TFakeLoaders loaders;
    TXlsFile file;
    TMemoryStream stream(Biff8InCompoundFile(u"Workbook"));
    // Leaves a valid workbook behind the position and nothing to read after it. The expected code
    // is 85, distinct from the 84 of a stream that holds no bytes.
    stream.Seek(0, TSeekOrigin::End);
    try {
        file.OpenFromStream(stream);
        // Reached only if nothing was thrown; without it an open that succeeded would pass the
        // test.
        FAIL() << "opened a stream at its end";
    } catch (const EZuraVezXlsAdapterException& e) {
        EXPECT_EQ(static_cast<int>(e.ErrorCode()), 85);
    }
}

TEST(OpenDetectionTest, WorkbookStartsAtTheStreamPosition)
{
    TFakeLoaders loaders;
    TXlsFile file;
    std::vector<uint8_t> data = Text("a header of the container");
    const std::vector<uint8_t> workbook = Biff8InCompoundFile(u"Workbook");
    data.insert(data.end(), workbook.begin(), workbook.end());
    TMemoryStream stream(data);
    // Must equal the length of the text put in front, which is 25 bytes. Offsets in a compound
    // file count from its own start, so the open has to measure them from here and not from the
    // start of the stream.
    stream.SetPosition(25);
    file.OpenFromStream(stream);
    EXPECT_EQ(TFakeLoaders::Log().Loaded, "biff8");
    EXPECT_EQ(file.GetSheetName(1), u"First");
}

TEST(OpenDetectionTest, MissingLoadersDecline)
{
    // A format without a loader declines every file of its kind.
    TFakeLoaders loaders;
    // Clears what the fake loaders registered, so it has to come after their construction.
    for (TBinaryFormat format : {TBinaryFormat::Biff8, TBinaryFormat::Biff5, TBinaryFormat::Biff2_4})
        RegisterBinLoader(format, nullptr);
    RegisterOpenXmlLoader(nullptr);
    const std::string rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
    // The zip holds the relationship but not the part it names. With no loader registered it ends
    // as 65, not with the 4 of a package lacking a main document.
    for (const auto& data : {Biff8InCompoundFile(u"Workbook"), Biff8InCompoundFile(u"Book"),
                             test::Records({test::OldBof(0x0209), test::Eof()}),
                             test::ZipArchive({{"_rels/.rels", test::PackageRels(rels, "xl/workbook.xml")}})}) {
        TXlsFile file;
        EXPECT_EQ(OpenBytesError(file, data), "XlsErr 65");
        EXPECT_EQ(file.GetActiveSheetIndex(), 0);
    }
    TXlsFile file;
    // Forcing the format changes the code: the file that gave 65 above gives 7, as a text forced
    // to xls does.
    EXPECT_EQ(OpenBytesError(file, Biff8InCompoundFile(u"Workbook"), FileFormatXls), "XlsErr 7");
}

TEST(OpenDetectionTest, LoneSheetOfABiff4FileIsNamedAfterTheFile)
{
    TFakeLoaders loaders;
    TXlsFile file;
    file.Open(Utf8ToUtf16(kFiles + "biff2-4/poi__testEXCEL_4.xls"));
    EXPECT_EQ(TFakeLoaders::Log().Loaded, "biff2-4");
    EXPECT_EQ(TFakeLoaders::Log().CodePage, 0);
    EXPECT_EQ(file.GetSheetCount(), 1);
    // The sheet takes the file name without its directory and extension, while GetFileName keeps
    // the whole path as it was passed.
    EXPECT_EQ(file.GetActiveSheetName(), u"poi__testEXCEL_4");
    EXPECT_EQ(file.GetFileName(), Utf8ToUtf16(kFiles + "biff2-4/poi__testEXCEL_4.xls"));
    EXPECT_EQ(file.GetKeptFileFormat(), FileFormatXls);

    // A stream has no file name.
    TXlsFile fromStream;
    // The same bytes without a path: the sheet falls back to "Sheet", so the name above came from
    // the path and not from the contents.
    TMemoryStream stream(FileBytes(kFiles + "biff2-4/poi__testEXCEL_4.xls"));
    fromStream.OpenFromStream(stream);
    EXPECT_EQ(fromStream.GetActiveSheetName(), u"Sheet");
    EXPECT_EQ(fromStream.GetFileName(), u"");
}

TEST(OpenDetectionTest, DirectoryOrDeviceGivesTheFileOpenError)
{
    // A directory once passed for a file of LONG_MAX bytes, and a pipe would
    // wait for a writer.
    const std::string fifo = (std::filesystem::temp_directory_path() /
                              ("zv-open-" + std::to_string(::getpid()) + ".xls")).string();
    // The process id in the name keeps concurrent test runs apart, since mkfifo fails on a path
    // that exists. Without the pipe its case would merely test a missing file, so the test stops
    // here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::pair<std::string, std::u16string>> cases = {
        {std::filesystem::temp_directory_path().string(), u"Is a directory"},
        {fifo, u"Not a regular file"},
        {"/dev/null", u"Not a regular file"},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        TXlsFile file;
        try {
            file.Open(Utf8ToUtf16(path));
            // Records the failure and goes on, where FAIL would return and leave the pipe behind
            // in the temporary directory.
            ADD_FAILURE() << "opened";
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.Message(), u"Cannot open file \"" + Utf8ToUtf16(path) + u"\". " + reason);
        }
        EXPECT_EQ(file.GetActiveSheetIndex(), 0);
    }
    std::filesystem::remove(fifo);
}

TEST(OpenDetectionTest, MissingFile)
{
    TFakeLoaders loaders;
    TXlsFile file;
    // The path is not kept after a failed open: the file name stays empty and no sheet is active.
    EXPECT_THROW(file.Open(Utf8ToUtf16(kFiles + "no such workbook.xls")), EFOpenError);
    EXPECT_EQ(file.GetFileName(), u"");
    EXPECT_EQ(file.GetActiveSheetIndex(), 0);
}

TEST(OpenDetectionTest, CorpusFiles)
{
    // Each entry gives the path, the loader expected and the error expected, where a null error
    // means that the result is not compared.
    const std::vector<std::tuple<std::string, const char*, const char*>> cases = {
        {"biff8/poi__1904DateWindowing.xls", "biff8", ""},
        {"biff5/poi__testEXCEL_95.xls", "biff5", ""},
        {"biff5/sheetjs__CRLFX5_5.XLS", "biff5", ""},
        {"edge/poi__BOOK_in_capitals.xls", "biff8", ""},
        {"edge/poi__WORKBOOK_in_capitals.xls", "biff8", ""},
        // A lone chart sheet, which the stand-in does not read: only the
        // choice counts here.
        {"edge/poi__64130.xls", "biff5", nullptr},
        {"biff2-4/sheetjs__CRLFX5_2.XLS", "biff2-4", ""},
        {"biff2-4/poi__testEXCEL_3.xls", "biff2-4", ""},
        {"edge/edr__Test_git_issue_368_header.xls", "biff2-4", ""},
        {"xlsx/poi__SampleSS.strict.xlsx", "xlsx", ""},
        {"xlsx/poi__57181.xlsm", "xlsx", ""},
        {"edge/calamine__too_small.xls", "", "XlsErr 65"},
        {"edge/edr__TestFail_Binary.xls", "", "XlsErr 65"},
        {"edge/poi__invalid.xlsx", "", "XlsErr 65"},
        {"edge/edr__EmptyZipFile.xlsx", "", "XlsErr 4"},
        // Encrypted packages: decrypted (this one with the default password)
        // and read as Open XML; without the right password XlsErr 52.
        {"encrypted/poi__protect.xlsx", "xlsx", ""},
        {"encrypted/poi__protected_passtika.xlsx", "", "XlsErr 52"},
        {"edge/calamine__pass_protected.xlsb", "", "XlsErr 52"},
        // A binary workbook is refused by name.
        {"edge/calamine__date.xlsb", "", "XlsErr 65"},
    };
    for (const auto& [path, loaded, error] : cases) {
        SCOPED_TRACE(path);
        TFakeLoaders loaders;
        TXlsFile file;
        // Opened from bytes, so the extension cannot sway the choice: files all ending in .xls go
        // to biff8, biff5 and biff2-4 by their contents.
        const std::string result = OpenBytesError(file, FileBytes(kFiles + path));
        // Needed before the comparison, because comparing a string with a null pointer is
        // undefined.
        if (error) {
            EXPECT_EQ(result, error);
        }
        EXPECT_EQ(TFakeLoaders::Log().Loaded, loaded);
    }
}

TEST(OpenDetectionTest, DamagedContainersGiveCodedErrors)
{
    for (const char* path : {"edge/edr__Test_Issue_12556_corrupt.xls",
                             "edge/poi__clusterfuzz-testcase-minimized-POIXSSFFuzzer-4828727001088000.xlsx"}) {
        SCOPED_TRACE(path);
        TFakeLoaders loaders;
        TXlsFile file;
        TMemoryStream stream(FileBytes(kFiles + path));
        // Any engine exception will do here, whatever its code, but one of another type fails the
        // test. The book must then be left without an active sheet.
        EXPECT_THROW(file.OpenFromStream(stream), EZuraVezException);
        EXPECT_EQ(file.GetActiveSheetIndex(), 0);
    }
}

} // namespace
} // namespace zv
