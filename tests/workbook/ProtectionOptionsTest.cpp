// Workbook options, calculation settings and protection flags of BIFF8
// workbooks built here, and of the corpus files that set them.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "ErrorCodes.h"
#include "ReportCollector.h"
#include "TestData.h"
#include "WorkbookFixtures.h"
#include "core/ZuraVezException.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

using zvtest::CodeOf;

using test::Bytes;
using test::TBiff8Book;
using test::TRec;
using test::Word;

// A FEATHDR of sheet protection; allowed is null for one without its bits.
TRec FeatHdr(const uint32_t* allowed)
{
    Bytes b;
    b.u16(0x0867).zeros(10).u16(2).u8(1);
    if (allowed)
        b.u32(0xFFFFFFFF).u32(*allowed);
    else
        b.u32(0);
    return {0x0867, b.v};
}

// A protected-range FEAT: ranges as (first row, last row, first col, last col), 0-based.
TRec Feat(const std::vector<std::array<unsigned, 4>>& ranges, uint32_t hash, const std::string& name,
          const std::vector<uint8_t>& descriptor = {})
{
    Bytes b;
    b.u16(0x0868).zeros(10).u16(2).zeros(5).u16(static_cast<unsigned>(ranges.size())).zeros(6);
    for (const auto& r : ranges)
        b.u16(r[0]).u16(r[1]).u16(r[2]).u16(r[3]);
    b.u32(descriptor.empty() ? 0 : 1).u32(hash).u16(static_cast<unsigned>(name.size())).u8(0).chars(name);
    b.append(descriptor);
    return {0x0868, b.v};
}

class ProtectionOptionsTest : public ::testing::Test {
protected:
    // One sheet; globalsRecords go after the book's window record.
    void Open(const std::vector<TRec>& globalsRecords, const std::vector<TRec>& sheetRecords)
    {
        TBiff8Book book = test::SimpleBook({"Sheet1"});
        book.Globals.insert(book.Globals.begin() + 2, globalsRecords.begin(), globalsRecords.end());
        for (const TRec& r : sheetRecords)
            test::AddToSheet(book, 0, r);
        TMemoryStream stream(test::CompoundFile({{u"Workbook", book.Build()}}));
        file.OpenFromStream(stream);
    }

    TXlsFile file;
};

TEST_F(ProtectionOptionsTest, DefaultsWithoutTheRecords)
{
    Open({}, {});
    EXPECT_EQ(file.GetCalcMode(), 1);
    EXPECT_FALSE(file.GetIterate());
    EXPECT_EQ(file.GetIterationCount(), 100);
    EXPECT_DOUBLE_EQ(file.GetIterationMaxChange(), 0.001);
    EXPECT_FALSE(file.GetUseR1C1());
    EXPECT_FALSE(file.GetPrecisionAsDisplayed());
    EXPECT_FALSE(file.GetBackup());
    EXPECT_TRUE(file.GetSaveExternalLinkValues());
    EXPECT_EQ(file.GetCalcThreadCount(), -1);
    EXPECT_FALSE(file.GetForceFullCalculation());
    EXPECT_FALSE(file.GetCompressPictures());
    EXPECT_TRUE(file.GetCheckCompatibility());

    EXPECT_EQ(file.GetWorkbookProtection(), TWorkbookProtectionOptions::Empty());
    EXPECT_FALSE(file.IsWorkbookPasswordProtected());
    EXPECT_FALSE(file.GetSharedWorkbookProtection());
    EXPECT_FALSE(file.IsWriteReserved());
    EXPECT_FALSE(file.GetReadOnlyRecommended());
    EXPECT_FALSE(file.IsSheetPasswordProtected());
    // An unprotected sheet: objects and scenarios count as protected, both
    // selections allowed.
    TSheetProtectionOptions expected;
    expected.Objects = expected.Scenarios = true;
    expected.SelectLockedCells = expected.SelectUnlockedCells = true;
    EXPECT_EQ(file.GetSheetProtection(), expected);
    EXPECT_EQ(file.GetProtectedRangeCount(), 0);
    EXPECT_EQ(CodeOf([&] { file.GetProtectedRange(1); }), 1006);
}

TEST_F(ProtectionOptionsTest, OptionRecordsOfTheGlobalsAndTheSheet)
{
    const std::vector<uint8_t> mtr = Bytes().u16(0x089A).zeros(10).u32(1).u32(1).u32(4).v;
    const std::vector<uint8_t> compat = Bytes().u16(0x088C).zeros(10).u32(0).v;
    const std::vector<uint8_t> force = Bytes().u16(0x08A3).zeros(10).u32(1).v;
    // The calculation records stand in the worksheet, as files write them.
    Open({Word(0x0040, 1), Word(0x000E, 0), Word(0x00DA, 1), {0x089A, mtr}, {0x088C, compat}, {0x08A3, force}},
         {Word(0x000D, 0xFFFF), Word(0x000C, 7), Word(0x0011, 1), {0x0010, Bytes().f64(0.25).v}, Word(0x000F, 0)});
    EXPECT_TRUE(file.GetBackup());
    EXPECT_TRUE(file.GetPrecisionAsDisplayed());
    EXPECT_FALSE(file.GetSaveExternalLinkValues());
    EXPECT_EQ(file.GetCalcThreadCount(), 4);
    EXPECT_TRUE(file.GetCheckCompatibility());
    EXPECT_TRUE(file.GetForceFullCalculation());
    EXPECT_EQ(file.GetCalcMode(), 2);
    EXPECT_EQ(file.GetIterationCount(), 7);
    EXPECT_TRUE(file.GetIterate());
    EXPECT_DOUBLE_EQ(file.GetIterationMaxChange(), 0.25);
    EXPECT_TRUE(file.GetUseR1C1());

    // Setters store what the getters read back.
    file.SetCalcMode(0);
    file.SetCalcThreadCount(-1);
    file.SetCheckCompatibility(false);
    file.SetIterationMaxChange(1e-5);
    file.SetUseR1C1(false);
    EXPECT_EQ(file.GetCalcMode(), 0);
    EXPECT_EQ(file.GetCalcThreadCount(), -1);
    EXPECT_FALSE(file.GetCheckCompatibility());
    EXPECT_DOUBLE_EQ(file.GetIterationMaxChange(), 1e-5);
    EXPECT_FALSE(file.GetUseR1C1());
}

TEST_F(ProtectionOptionsTest, WorkbookAndSheetProtection)
{
    const uint32_t allowed = 0x0001 | 0x0004 | 0x0100 | 0x1000;  // objects, format cells, delete columns, autofilter
    Open({Word(0x0019, 1), Word(0x0012, 0), Word(0x0013, 0xCE4B), Word(0x01AF, 1), Word(0x01BC, 0)},
         {Word(0x0012, 1), Word(0x00DD, 1), Word(0x0063, 1), Word(0x0013, 0x83AF), FeatHdr(&allowed)});
    EXPECT_EQ(file.GetWorkbookProtection(), (TWorkbookProtectionOptions{true, false}));
    EXPECT_TRUE(file.IsWorkbookPasswordProtected());
    EXPECT_TRUE(file.GetSharedWorkbookProtection());
    EXPECT_FALSE(file.IsSharedWorkbookPasswordProtected());
    EXPECT_TRUE(file.IsSheetPasswordProtected());
    TSheetProtectionOptions expected;
    expected.Contents = true;
    expected.Objects = false;  // bit 0 allows editing objects
    expected.Scenarios = true;
    expected.FormatCells = expected.DeleteColumns = expected.AutoFilter = true;
    EXPECT_EQ(file.GetSheetProtection(), expected);

    // A header without its bits keeps the default selections; PROTECT 0 protects nothing.
    Open({Word(0x0012, 1)}, {Word(0x0012, 0), Word(0x0063, 0), FeatHdr(nullptr)});
    EXPECT_EQ(file.GetWorkbookProtection(), (TWorkbookProtectionOptions{false, true}));
    EXPECT_FALSE(file.IsWorkbookPasswordProtected());
    const TSheetProtectionOptions o = file.GetSheetProtection();
    EXPECT_FALSE(o.Contents);
    EXPECT_TRUE(o.Objects);
    EXPECT_TRUE(o.SelectLockedCells && o.SelectUnlockedCells);
    EXPECT_FALSE(o.FormatCells);
}

TEST_F(ProtectionOptionsTest, ProtectedRangesOfFeatRecords)
{
    const std::vector<uint8_t> descriptor = {1, 2, 3, 4, 5};
    // A FEAT of another feature (formula errors) is not a protected range.
    TRec other = Feat({{0, 0, 0, 0}}, 0, "x");
    other.Body[12] = 3;
    // A FEAT whose ranges, or whose name, run past its body is skipped with a
    // report.
    TRec cut = Feat({{0, 0, 0, 0}}, 0, "cut");
    cut.Body[19] = 40;
    TRec longName = Feat({{5, 5, 5, 5}}, 0, "name");
    longName.Body[27 + 8 + 8] = 40;
    test::TReportCollector reports;
    // Longer than one record: the list of ranges goes on in a CONTINUE
    // record, a long name in a CONTINUEFRT (which repeats its id first).
    std::vector<std::array<unsigned, 4>> many;
    for (unsigned i = 0; i < 1100; ++i)
        many.push_back({i, i, i % 256, i % 256});
    const TRec manyRanges = Feat(many, 0, "Many");
    const std::string title(255, 'T');
    const TRec longTitle = Feat({{9, 9, 9, 9}}, 0, title);
    std::vector<TRec> continued;
    for (const auto& [whole, at, pieceId] :
         {std::tuple{manyRanges, size_t{8224}, 0x003Cu}, std::tuple{longTitle, longTitle.Body.size() - 100, 0x0812u}}) {
        continued.push_back({0x0868, std::vector<uint8_t>(whole.Body.begin(), whole.Body.begin() + at)});
        Bytes piece;
        if (pieceId == 0x0812)
            piece.u16(0x0812).u16(0);
        piece.append(std::vector<uint8_t>(whole.Body.begin() + at, whole.Body.end()));
        continued.push_back({static_cast<uint16_t>(pieceId), piece.v});
    }
    std::vector<TRec> records{Feat({{0, 0, 7, 14}, {2, 65535, 0, 255}, {65535, 65535, 255, 255}}, 0xF2AA, "Range1_3"),
                              other, cut, longName};
    records.insert(records.end(), continued.begin(), continued.end());
    records.push_back(Feat({{4, 4, 1, 1}}, 0x0A, "Locked", descriptor));
    Open({}, records);
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 2);
    ASSERT_EQ(file.GetProtectedRangeCount(), 4);
    const TProtectedRange whole = file.GetProtectedRange(2);
    EXPECT_EQ(whole.Name, u"Many");
    ASSERT_EQ(whole.Ranges.size(), 1100u);
    EXPECT_EQ(whole.Ranges[1099], TXlsCellRange::Create(1100, 76, 1100, 76));
    EXPECT_EQ(file.GetProtectedRange(3).Name, std::u16string(255, u'T'));
    EXPECT_EQ(file.GetProtectedRange(3).Ranges.size(), 1u);
    const TProtectedRange first = file.GetProtectedRange(1);
    EXPECT_EQ(first.Name, u"Range1_3");
    EXPECT_EQ(first.PasswordHash, u"F2AA");
    EXPECT_TRUE(first.SecurityDescriptor.empty());
    ASSERT_EQ(first.Ranges.size(), 3u);
    EXPECT_EQ(first.Ranges[0], TXlsCellRange::Create(1, 8, 1, 15));
    // The last BIFF8 row and column reach the end of the sheet, unless the
    // range starts there.
    EXPECT_EQ(first.Ranges[1], TXlsCellRange::Create(3, 1, 1048576, 16384));
    EXPECT_EQ(first.Ranges[2], TXlsCellRange::Create(65536, 256, 65536, 256));
    const TProtectedRange last = file.GetProtectedRange(4);
    EXPECT_EQ(last.PasswordHash, u"000A");
    EXPECT_EQ(last.SecurityDescriptor, descriptor);
    EXPECT_EQ(CodeOf([&] { file.GetProtectedRange(5); }), 1005);
    EXPECT_EQ(CodeOf([&] { file.GetProtectedRange(0); }), 1005);
}

TEST_F(ProtectionOptionsTest, WriteReservation)
{
    const std::vector<uint8_t> sharing = Bytes().u16(1).u16(0xCE4B).u16(3).u8(0).chars("Foo").v;
    Open({{0x0086, {}}, {0x005B, sharing}}, {});
    EXPECT_TRUE(file.IsWriteReserved());
    EXPECT_TRUE(file.GetReadOnlyRecommended());
    EXPECT_EQ(file.GetWriteReservationUser(), u"Foo");

    // A password the verifier refuses changes nothing.
    EXPECT_EQ(CodeOf([&] { file.SetWriteReservation(u"1234567890123456", false, u"Bar"); }), 53);
    EXPECT_TRUE(file.IsWriteReserved());
    EXPECT_EQ(file.GetWriteReservationUser(), u"Foo");

    file.SetWriteReservation(u"secret", false, u"Bar");
    EXPECT_TRUE(file.IsWriteReserved());
    EXPECT_FALSE(file.GetReadOnlyRecommended());
    EXPECT_EQ(file.GetWriteReservationUser(), u"Bar");
    file.SetWriteReservation(u"", false, u"");
    EXPECT_FALSE(file.IsWriteReserved());
    file.SetReadOnlyRecommended(true);
    EXPECT_TRUE(file.GetReadOnlyRecommended());
    EXPECT_FALSE(file.IsWriteReserved());
}

TEST_F(ProtectionOptionsTest, OperationsNeedAnOpenFile)
{
    TXlsFile closed;
    EXPECT_EQ(CodeOf([&] { closed.GetCalcMode(); }), 1002);
    EXPECT_EQ(CodeOf([&] { closed.GetSheetProtection(); }), 1002);
    EXPECT_EQ(CodeOf([&] { closed.IsWorkbookPasswordProtected(); }), 1002);
}

// Corpus files that set protection: the workbooks encrypted with the default
// password protect their structure, the SheetJS 2002 ones are reserved for
// writing by "Foo", and poi__47847 has protected ranges (FEAT records read
// by hand: "Range1_3" covers H1:O1, AM1:AX1, T1:AK1 and A1:F1, hash F2AA).
TEST(CorpusProtection, FlagsOfTheFiles)
{
    struct {
        const char* Path;
        const char* Password;
        TWorkbookProtectionOptions Book;
        bool Reserved;
    } cases[] = {
        {"encrypted/poi__50833.xls", "", {false, true}, false},
        {"encrypted/sheetjs__password_2002_40_basecrypto.xls", "password", {false, false}, true},
        {"biff8/poi__47847.xls", "", {false, false}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        TXlsFile file;
        file.Protection.OpenPassword = Utf8ToUtf16(c.Password);
        file.Open(Utf8ToUtf16(zvtest::TestData(c.Path)));
        EXPECT_EQ(file.GetWorkbookProtection(), c.Book);
        EXPECT_EQ(file.IsWriteReserved(), c.Reserved);
    }
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData("biff8/poi__47847.xls")));
    file.SetActiveSheetByName(u"Input_File");
    ASSERT_EQ(file.GetProtectedRangeCount(), 7);
    const TProtectedRange range = file.GetProtectedRange(1);
    EXPECT_EQ(range.Name, u"Range1_3");
    EXPECT_EQ(range.PasswordHash, u"F2AA");
    ASSERT_EQ(range.Ranges.size(), 4u);
    EXPECT_EQ(range.Ranges[0], TXlsCellRange::Create(1, 8, 1, 15));
}

// Calculation properties of Open XML workbooks, as openpyxl 3.0.9 reads them
// (calcMode, iterate, iterateCount, iterateDelta, refMode; absent ones take
// the defaults).
TEST(CorpusOptions, OpenXmlCalculationProperties)
{
    struct {
        const char* Name;
        int32_t Mode;
        bool Iterate;
        int32_t Count;
        double MaxChange;
    } cases[] = {
        {"calamine__issue_174", 1, true, 100, 0.001},
        {"poi__60384", 1, false, 100, 0.0001},
        {"openpyxl__bigfoot", 1, false, 100, 0.001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TXlsFile file;
        file.Open(Utf8ToUtf16(zvtest::TestData(std::string("xlsx/") + c.Name + ".xlsx")));
        EXPECT_EQ(file.GetCalcMode(), c.Mode);
        EXPECT_EQ(file.GetIterate(), c.Iterate);
        EXPECT_EQ(file.GetIterationCount(), c.Count);
        EXPECT_DOUBLE_EQ(file.GetIterationMaxChange(), c.MaxChange);
        EXPECT_FALSE(file.GetUseR1C1());
    }
}

} // namespace
} // namespace zv
