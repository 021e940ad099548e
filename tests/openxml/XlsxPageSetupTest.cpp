// Print settings of a worksheet part: page setup bits and printer fields,
// the printer-settings part, margins, print options, header and footer and
// manual page breaks.
#include <gtest/gtest.h>

#include <memory>

#include "PackageFixture.h"
#include "ReportCollector.h"
#include "core/ZuraVezException.h"
#include "model/PageSetup.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "workbook/XlsFile.h"

using namespace zv;
using namespace zv::test;

namespace {

// Inherits the constructors of TLoaded, so building one from a package builder loads the workbook
// at once, and a load that fails throws out of the constructor.
struct TSetupBook : TLoaded {
    using TLoaded::TLoaded;
    // Hands out a reference into the record the loaded sheet holds, so the book has to outlive it.
    // Both pointers are followed unchecked, which relies on the loader making a setup record even
    // for a sheet without a pageSetup element.
    const TSetupRecord& Setup() const { return *Sheet().PageSetup->Setup; }
};

// The text goes into the worksheet part, so a caller writes the elements from sheetData on and no
// worksheet root. The book is returned as a temporary built in place, so nothing is copied.
TSetupBook LoadSheet(const std::string& xml) { return TSetupBook(TPackageBuilder().Workbook(xml)); }

} // namespace

// Compares the whole option word, so a stray bit fails a case just as a missing one does.
// Landscape adds no bit, which makes it the neutral base for the cases that look at other
// attributes.
TEST(XlsxPageSetup, OptionBitsFromTheAttributes)
{
    // The last row is a sum: over-then-down 0x0001, black and white 0x0008, draft 0x0010, first
    // page number 0x0080 and dash errors 0x0800 give 0x0899. The error style is a two-bit field,
    // so NA sets both 0x0400 and 0x0800. Comments at the end need 0x0200 on top of the 0x0020 that
    // prints comments at all. A missing orientation gives the same 0x0040 as the explicit default.
    const struct {
        const char* Attributes;
        int Options;
    } cases[] = {
        {"orientation=\"portrait\"", 0x0002},
        {"orientation=\"landscape\"", 0x0000},
        {"orientation=\"default\"", 0x0040},
        {"", 0x0040},
        {"orientation=\"landscape\" cellComments=\"asDisplayed\"", 0x0020},
        {"orientation=\"landscape\" cellComments=\"atEnd\"", 0x0220},
        {"orientation=\"landscape\" errors=\"NA\"", 0x0C00},
        {"orientation=\"landscape\" errors=\"dash\" pageOrder=\"overThenDown\" blackAndWhite=\"1\" draft=\"1\" "
         "useFirstPageNumber=\"1\"", 0x0899},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Attributes);
        TSetupBook l = LoadSheet(std::string("<sheetData/><pageSetup ") + c.Attributes + "/>");
        EXPECT_EQ(l.Setup().GetOptions(), c.Options);
    }
}

TEST(XlsxPageSetup, PrinterQualitiesKeepTheirWordAndOtherResolutionsOutsideOneAreLeft)
{
    // A value is taken when, read as a signed 32-bit number, it lies from -32768 to 65535, and its
    // low 16 bits are stored. So -4 becomes 65536 - 4 = 65532, and 4294967292, which is 2^32 - 4,
    // gives the same word. 4294934528 is -32768 and just fits; 4294934527 is -32769 and leaves the
    // default of 600.
    const struct {
        const char* Dpi;
        int32_t Expected;
    } cases[] = {{"300", 300}, {"65535", 65535}, {"-4", 65532}, {"4294967292", 65532}, {"4294934528", 32768},
                 {"65536", 600}, {"-32769", 600}, {"4294934527", 600}, {"2147483647", 600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Dpi);
        TSetupBook l = LoadSheet(std::string("<sheetData/><pageSetup paperSize=\"9\" horizontalDpi=\"") + c.Dpi + "\"/>");
        EXPECT_EQ(l.File.GetPrintXResolution(), c.Expected);
        // The element has no verticalDpi, so the vertical resolution has to stay at its default
        // whatever happens to the horizontal one.
        EXPECT_EQ(l.File.GetPrintYResolution(), 600);
    }
}

TEST(XlsxPageSetup, PrinterFieldsAndTheirDefaults)
{
    // Mixes plain values with ones at the edges of their words: 70000 is over 65535, a fitToHeight
    // of 0 is a valid setting that must not turn into the default 1, and the two resolutions fall
    // on either side of what a word can hold.
    TSetupBook l = LoadSheet("<sheetData/><pageSetup paperSize=\"9\" scale=\"85\" firstPageNumber=\"70000\" "
                          "useFirstPageNumber=\"1\" fitToWidth=\"2\" fitToHeight=\"0\" orientation=\"landscape\" "
                          "horizontalDpi=\"2147483647\" verticalDpi=\"-1\" copies=\"3\"/>");
    EXPECT_EQ(l.File.GetPaperSize(), 9);
    EXPECT_EQ(l.File.GetPrintScale(), 85);
    // 70000 - 65536 = 4464. Unlike scale or copies, a page number that is too large wraps and does
    // not fall back to a default.
    EXPECT_EQ(l.File.GetPageStart(), 4464);  // cut to 16 bits
    EXPECT_EQ(l.File.GetPrintPagesWide(), 2);
    EXPECT_EQ(l.File.GetPrintPagesTall(), 0);
    EXPECT_TRUE(l.File.GetPrintLandscape());
    // A resolution no 16-bit word holds leaves the one the record had; a
    // printer quality (-1 draft) keeps its word, as a binary file stores it.
    EXPECT_EQ(l.File.GetPrintXResolution(), 600);
    EXPECT_EQ(l.File.GetPrintYResolution(), 65535);
    EXPECT_EQ(l.File.GetPrintCopies(), 3);

    // No orientation, or the printer's default one, prints in portrait.
    for (const char* xml : {"<sheetData/><pageSetup paperSize=\"9\"/>",
                            "<sheetData/><pageSetup paperSize=\"9\" orientation=\"default\"/>"}) {
        TSetupBook p = LoadSheet(xml);
        EXPECT_FALSE(p.File.GetPrintLandscape()) << xml;
    }

    // Without the printer's data the file's paper and orientation do not hold.
    TSetupBook d = LoadSheet("<sheetData/><pageSetup usePrinterDefaults=\"0\" paperSize=\"9\" orientation=\"landscape\" "
                          "horizontalDpi=\"300\"/>");
    // The mask takes the portrait bit 0x0002 and the no-printer-data bit 0x0004. Both are set
    // although the file says landscape.
    EXPECT_EQ(d.Setup().GetOptions() & 0x0006, 0x0006);
    // GetWord takes a byte offset. The paper size is the first word, and it holds 1 here, not the
    // 9 from the file.
    EXPECT_EQ(d.Setup().GetWord(0), 1);
    // The horizontal resolution lies at byte 12 and is still taken from the file, so dropping the
    // printer's data does not drop every attribute.
    EXPECT_EQ(d.Setup().GetWord(12), 300);
}

// A number the record's word cannot hold costs only itself: reported, and
// the default kept (more in XlsxDamagedInput).
TEST(XlsxPageSetup, ValuesOutOfRangeAreReportedAndTheDefaultsKept)
{
    // Each element has one bad number, and the checks below cover all three fields, so a bad value
    // must neither be stored cut to 16 bits nor disturb its neighbours. 70000 cut that way would
    // read as a scale of 4464.
    for (const char* xml : {"<pageSetup scale=\"70000\"/>", "<pageSetup copies=\"-2\"/>", "<pageSetup fitToWidth=\"65536\"/>"}) {
        SCOPED_TRACE(xml);
        // The collector is made before the load so that it is there when the report is raised, and
        // anew in each round so that the count belongs to one load.
        TReportCollector reports;
        TSetupBook l = LoadSheet(std::string("<sheetData/>") + xml);
        const TSetupRecord& setup = *l.Sheet().PageSetup->Setup;
        EXPECT_EQ(setup.GetPrintScale(), 100);
        EXPECT_EQ(setup.GetPrintCopies(), 1);
        EXPECT_EQ(setup.GetPagesWide(), 1);
        EXPECT_EQ(reports.Reports.size(), 1u);
    }
}

// Follows a printer settings part through its relationship into a record too long for one piece,
// which has to be split with no byte lost or added beyond the leading word.
TEST(XlsxPageSetup, PrinterSettingsPartBecomesPlsAndContinue)
{
    // 10000 bytes are more than one record can carry, which forces a continuation.
    std::string bytes(10000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    TPackageBuilder b;
    // The r:id of pageSetup, the id of the relationship and the target path relative to the
    // worksheet part must agree, or the settings part is not found.
    b.Workbook("<sheetData/><pageSetup paperSize=\"1\" r:id=\"rId9\"/>")
        .Part("/xl/printerSettings/printerSettings1.bin", bytes,
              "application/vnd.openxmlformats-officedocument.spreadsheetml.printerSettings")
        .Rel("/xl/worksheets/sheet1.xml", {"rId9", RelBase + "printerSettings", "../printerSettings/printerSettings1.bin"});
    TSetupBook l(b);
    const TxBaseRecord* pls = l.Sheet().PageSetup->Pls.get();
    ASSERT_TRUE(pls);
    EXPECT_EQ(pls->GetId(), 0x004D);
    // 8224 bytes is the most one record of the binary format holds. A zero word goes in front of
    // the part's bytes, so the total is 10002 and 10002 - 8224 = 1778 bytes go on to the
    // continuation.
    EXPECT_EQ(pls->GetDataSize(), 8224);
    EXPECT_EQ(pls->GetWord(0), 0);
    // The part's data starts at byte 2, right behind the leading word.
    EXPECT_EQ(pls->GetByte(2), static_cast<uint8_t>(bytes[0]));
    ASSERT_TRUE(pls->GetContinue());
    EXPECT_EQ(pls->GetContinue()->GetDataSize(), 1778);
    EXPECT_FALSE(pls->GetContinue()->GetContinue());
    // Reading the settings back joins the record and its continuation, and the leading word is
    // counted: 2 + 10000.
    EXPECT_EQ(l.File.GetPrinterDriverSettings().GetData().size(), 10002u);
}

TEST(XlsxPageSetup, MarginsOptionsHeaderFooterAndBreaks)
{
    // The breaks stand before printOptions here, although the schema puts them after headerFooter,
    // and headerFooter has an unknown child; neither may stop the load. The man attribute appears
    // as 1 and as true, both valid spellings of an XML boolean.
    TSetupBook l = LoadSheet(
        "<sheetData/><rowBreaks count=\"3\"><brk id=\"10\" max=\"16383\" man=\"1\"/><brk id=\"4\" man=\"1\"/>"
        "<brk id=\"7\"/></rowBreaks><colBreaks><brk id=\"3\" max=\"1048575\" man=\"true\"/></colBreaks>"
        "<printOptions horizontalCentered=\"1\" gridLines=\"1\" gridLinesSet=\"0\"/>"
        "<pageMargins left=\"0.5\" right=\"0.25\" top=\"1\" bottom=\"2\" header=\"0.1\" footer=\"0.2\"/>"
        "<headerFooter differentFirst=\"1\" scaleWithDoc=\"0\"><oddHeader>&amp;LA&amp;RB</oddHeader>"
        "<firstFooter>F</firstFooter><unknown/></headerFooter>");
    const TPrintMargins m = l.File.GetPrintMargins();
    // The outer parentheses keep the commas inside the braces from being read as separators of the
    // macro's arguments.
    EXPECT_EQ((std::array{m.Left, m.Right, m.Top, m.Bottom, m.Header, m.Footer}),
              (std::array{0.5, 0.25, 1.0, 2.0, 0.1, 0.2}));
    EXPECT_TRUE(l.File.GetPrintHCentered());
    EXPECT_FALSE(l.File.GetPrintVCentered());
    EXPECT_TRUE(l.File.GetPrintGridLines());
    EXPECT_FALSE(l.File.GetPrintHeadings());
    EXPECT_FALSE(l.Sheet().SheetGlobals->GridSet);
    const THeaderAndFooter hf = l.File.GetPageHeaderAndFooter();
    EXPECT_EQ(hf.DefaultHeader, u"&LA&RB");
    EXPECT_EQ(hf.FirstFooter, u"F");
    EXPECT_TRUE(hf.DiffFirstPage);
    EXPECT_FALSE(hf.DiffEvenPages);
    EXPECT_FALSE(hf.ScaleWithDoc);
    // alignWithMargins is not in the element, so this is its default, while ScaleWithDoc above was
    // switched off by the file.
    EXPECT_TRUE(hf.AlignMargins);
    // A break that is not manual is not one of the sheet's.
    ASSERT_EQ(l.File.GetHPageBreakCount(), 2);
    // Breaks are numbered from 1 and come sorted by position, not in file order: the file lists 10
    // before 4.
    EXPECT_EQ(l.File.GetHPageBreak(1).Key, 4);
    EXPECT_EQ(l.File.GetHPageBreak(2).Key, 10);
    EXPECT_EQ(l.File.GetHPageBreak(2).Last, 16383);
    ASSERT_EQ(l.File.GetVPageBreakCount(), 1);
    EXPECT_EQ(l.File.GetVPageBreak(1).Key, 3);

    // Without these elements the sheet keeps the defaults.
    TSetupBook none = LoadSheet("<sheetData/>");
    EXPECT_EQ(none.File.GetPrintMargins().Left, TPageSetup::DefaultSideMargin);
    // The Open XML defaults are the printer's data (paper 1, 600 dpi).
    EXPECT_FALSE(none.Setup().HasNoPrinterData());
    EXPECT_TRUE(none.File.GetPageHeaderAndFooter().ScaleWithDoc);
}

TEST(XlsxPageSetup, SheetProtectionFlagsAndPassword)
{
    // In sheetProtection the flags for single actions mean locked, while the options read back
    // mean allowed, so formatCells=0 gives FormatCells true and selectLockedCells=1 gives
    // SelectLockedCells false.
    TSetupBook l = LoadSheet("<sheetData/><sheetProtection password=\"CC1A\" hashValue=\"x\" sheet=\"1\" objects=\"1\" "
                          "formatCells=\"0\" sort=\"0\" selectLockedCells=\"1\"/>");
    EXPECT_TRUE(l.File.IsSheetPasswordProtected());
    EXPECT_TRUE(l.File.GetSheetPasswordHash().IsEmpty());  // the 16-bit hash wins
    const TSheetProtectionOptions o = l.File.GetSheetProtection();
    EXPECT_TRUE(o.Contents);
    EXPECT_TRUE(o.Objects);
    EXPECT_FALSE(o.Scenarios);
    EXPECT_TRUE(o.FormatCells);
    EXPECT_TRUE(o.Sort);
    // A missing attribute takes its schema default, and these differ: formatColumns is locked
    // unless the file says otherwise, while selecting unlocked cells is allowed.
    EXPECT_FALSE(o.FormatColumns);
    EXPECT_FALSE(o.SelectLockedCells);
    EXPECT_TRUE(o.SelectUnlockedCells);

    TSetupBook open = LoadSheet("<sheetData/>");
    EXPECT_FALSE(open.File.GetSheetProtection().Contents);
    EXPECT_FALSE(open.File.IsSheetPasswordProtected());
}

// A password kept only as a salted hash still protects the sheet, and the
// hash is kept as written.
TEST(XlsxPageSetup, SheetPasswordStoredAsAHash)
{
    TSetupBook l = LoadSheet("<sheetData/><sheetProtection algorithmName=\"SHA-512\" hashValue=\"h/A=\" "
                          "saltValue=\"c2FsdA==\" spinCount=\"100000\" sheet=\"1\"/>");
    EXPECT_TRUE(l.File.IsSheetPasswordProtected());
    // The hash and salt are compared as the text of the file, not as decoded bytes.
    EXPECT_EQ(l.File.GetSheetPasswordHash(), (TPasswordHash{u"SHA-512", u"h/A=", u"c2FsdA==", 100000}));

    // A spin count that is no 32-bit count reads as one that is no number:
    // none, reported; the sheet keeps its hash and stays protected.
    for (const char* spins : {"-1", "4294967296", "abc"}) {
        // -1 lies below the range, 4294967296 is 2^32 and so one past the largest 32-bit count,
        // and abc is no number. All three end as a count of 0 with one report.
        SCOPED_TRACE(spins);
        TReportCollector reports;
        TSetupBook damaged = LoadSheet(std::string("<sheetData/><sheetProtection sheet=\"1\" hashValue=\"x\" "
                                                   "spinCount=\"") + spins + "\"/>");
        EXPECT_TRUE(damaged.File.IsSheetPasswordProtected());
        EXPECT_EQ(damaged.File.GetSheetPasswordHash(), (TPasswordHash{u"", u"x", u"", 0}));
        EXPECT_EQ(reports.Reports.size(), 1u);
    }
}

TEST(XlsxPageSetup, WorkbookProtectionLocksAndPasswords)
{
    // These tests write the workbook part themselves, because the protection element stands beside
    // the sheet list and not in the worksheet that LoadSheet fills.
    const std::string head = "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs + "\">";
    const std::string sheets = "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    const struct {
        const char* Element;
        // What the accessors must return for lockWindows, lockStructure, a workbook password,
        // lockRevision and a revisions password, in this order.
        bool Window, Structure, Password, Shared, SharedPassword;
        const char16_t* Hash;
    } cases[] = {
        {"", false, false, false, false, false, u""},
        {"<workbookProtection/>", false, false, false, false, false, u""},
        {"<workbookProtection lockStructure=\"1\" workbookPassword=\"CC1A\" workbookHashValue=\"aGFzaA==\"/>", false,
         true, true, false, false, u""},  // the 16-bit hash wins
        {"<workbookProtection lockWindows=\"true\" workbookAlgorithmName=\"SHA-512\" workbookHashValue=\"aGFzaA==\" "
         "workbookSaltValue=\"c2FsdA==\" workbookSpinCount=\"100000\"/>",
         true, false, true, false, false, u"aGFzaA=="},
        // A hash without a lock protects nothing.
        {"<workbookProtection workbookHashValue=\"aGFzaA==\"/>", false, false, false, false, false, u"aGFzaA=="},
        {"<workbookProtection lockRevision=\"1\" revisionsPassword=\"CC1A\"/>", false, false, false, true, true,
         u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Element);
        TPackageBuilder b;
        b.Workbook("<sheetData/>").Part("/xl/workbook.xml", head + c.Element + sheets);
        TSetupBook l(b);
        const TWorkbookProtectionOptions o = l.File.GetWorkbookProtection();
        EXPECT_EQ(o.Window, c.Window);
        EXPECT_EQ(o.Structure, c.Structure);
        EXPECT_EQ(l.File.IsWorkbookPasswordProtected(), c.Password);
        EXPECT_EQ(l.File.GetSharedWorkbookProtection(), c.Shared);
        EXPECT_EQ(l.File.IsSharedWorkbookPasswordProtected(), c.SharedPassword);
        // The hash is kept even where no lock makes it count, so this value and
        // IsWorkbookPasswordProtected can differ.
        EXPECT_EQ(l.File.GetWorkbookPasswordHash().HashValue, c.Hash);
    }
    TPackageBuilder b;
    b.Workbook("<sheetData/>")
        .Part("/xl/workbook.xml", head + "<workbookProtection lockStructure=\"1\" workbookAlgorithmName=\"SHA-512\" "
                                         "workbookHashValue=\"aGFzaA==\" workbookSaltValue=\"c2FsdA==\" "
                                         "workbookSpinCount=\"7\"/>" + sheets);
    TSetupBook l(b);
    // The table compares the hash value alone; this load checks that algorithm, salt and spin
    // count arrive with it.
    EXPECT_EQ(l.File.GetWorkbookPasswordHash(), (TPasswordHash{u"SHA-512", u"aGFzaA==", u"c2FsdA==", 7}));
}

// A 16-bit password hash that is no hexadecimal number: reported, and the
// lock stays without its password.
TEST(XlsxPageSetup, LegacyPasswordHashThatDoesNotRead)
{
    const std::string head = "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs + "\">";
    const std::string sheets = "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    // NaN has letters that are no hex digits and -1 has a sign. The third text is made of valid
    // digits, but 17 hex digits starting with 1 need 65 bits, more than a 64-bit number has.
    for (const char* hash : {"NaN", "-1", "12345678901234567"}) {
        SCOPED_TRACE(hash);
        TReportCollector reports;
        TPackageBuilder b;
        b.Workbook(std::string("<sheetData/><sheetProtection sheet=\"1\" password=\"") + hash + "\"/>"
                   "<protectedRanges><protectedRange password=\"" + hash + "\" sqref=\"A1\" name=\"In\"/>"
                   "</protectedRanges>")
            .Part("/xl/workbook.xml", head + "<workbookProtection lockStructure=\"1\" lockRevision=\"1\" "
                                             "workbookPassword=\"" + hash + "\" revisionsPassword=\"" + hash + "\"/>" +
                                             sheets);
        TSetupBook l(b);
        EXPECT_TRUE(l.File.GetWorkbookProtection().Structure);
        EXPECT_FALSE(l.File.IsWorkbookPasswordProtected());
        EXPECT_TRUE(l.File.GetSharedWorkbookProtection());
        EXPECT_FALSE(l.File.IsSharedWorkbookPasswordProtected());
        EXPECT_TRUE(l.File.GetSheetProtection().Contents);
        EXPECT_FALSE(l.File.IsSheetPasswordProtected());
        ASSERT_EQ(l.File.GetProtectedRangeCount(), 1);
        EXPECT_EQ(l.File.GetProtectedRange(1).PasswordHash, u"");
        // One report for each place the bad hash was put: the sheet, the protected range, the
        // workbook and the revisions.
        EXPECT_EQ(reports.Reports.size(), 4u);
    }
}

TEST(XlsxPageSetup, ProtectedRanges)
{
    // The three ranges cover the three ways to guard one: a 16-bit password, a security descriptor
    // and a salted hash. The descriptor is written once as an attribute and once as a child
    // element, and both must end in the same field.
    TSetupBook l = LoadSheet(
        "<sheetData/><sheetProtection sheet=\"1\"/><protectedRanges>"
        "<protectedRange password=\"cc1a\" sqref=\"A1:B2 D5\" name=\"Input\"/>"
        "<protectedRange sqref=\"C70000:C70001\" name=\"Far\" securityDescriptor=\"O:WDG:WDD:(A;;CC;;;WD)\"/>"
        "<protectedRange sqref=\"E1\" name=\"Hashed\" algorithmName=\"SHA-512\" hashValue=\"aA==\" saltValue=\"cw==\" "
        "spinCount=\"10\"><securityDescriptor>O:WD</securityDescriptor></protectedRange>"
        "</protectedRanges>");
    ASSERT_EQ(l.File.GetProtectedRangeCount(), 3);
    const TProtectedRange input = l.File.GetProtectedRange(1);
    EXPECT_EQ(input.Name, u"Input");
    // The hash comes back in upper case though the file has cc1a.
    EXPECT_EQ(input.PasswordHash, u"CC1A");
    ASSERT_EQ(input.Ranges.size(), 2u);
    // Create takes top row, left column, bottom row and right column, counted from 1. The space in
    // sqref separates two areas, so D5 becomes a range of its own with row 5 and column 4.
    EXPECT_EQ(input.Ranges[0], TXlsCellRange::Create(1, 1, 2, 2));
    EXPECT_EQ(input.Ranges[1], TXlsCellRange::Create(5, 4, 5, 4));

    // Rows past a binary sheet's end are kept.
    const TProtectedRange far = l.File.GetProtectedRange(2);
    EXPECT_EQ(far.Ranges, (std::vector<TXlsCellRange>{TXlsCellRange::Create(70000, 3, 70001, 3)}));
    EXPECT_EQ(far.PasswordHash, u"");
    EXPECT_EQ(far.SecurityDescriptorText, u"O:WDG:WDD:(A;;CC;;;WD)");

    const TProtectedRange hashed = l.File.GetProtectedRange(3);
    EXPECT_EQ(hashed.Hash, (TPasswordHash{u"SHA-512", u"aA==", u"cw==", 10}));
    EXPECT_EQ(hashed.SecurityDescriptorText, u"O:WD");
}

TEST(XlsxPageSetup, AProtectedRangeWithoutCellsStopsTheLoad)
{
    // A missing sqref and an empty one must end in the same error, unlike a bad password hash,
    // which is reported while the load goes on.
    for (const char* sqref : {"", " sqref=\"\""})
        EXPECT_EQ(ZvErrOf([&] {
                      // The load runs inside the lambda so that its failure reaches ZvErrOf and
                      // does not end the test.
                      LoadSheet(std::string("<sheetData/><protectedRanges><protectedRange name=\"None\"") + sqref +
                                "/></protectedRanges>");
                  }),
                  168)
            << sqref;
}

TEST(XlsxPageSetup, SheetsWithoutPageSetupPrintWithTheOpenXmlDefaults)
{
    TSetupBook l = LoadSheet("<sheetData/>");
    EXPECT_EQ(l.File.GetPaperSize(), 1);
    EXPECT_EQ(l.File.GetPrintXResolution(), 600);
    EXPECT_EQ(l.File.GetPrintYResolution(), 600);
    EXPECT_EQ(l.File.GetPrintScale(), 100);
    EXPECT_FALSE(l.File.GetPrintLandscape());
}

namespace {

// fileSharing becomes FILESHARING (with WRITEPROT when it reserves the file)
// and the workbookPr options of later versions become BOOKEXT.
TEST(XlsxPageSetup, FileSharingAndBookExtOptions)
{
    const std::string head = "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs + "\">";
    const std::string sheets = "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    // Returns a pointer so that one variable can take book after book; each assignment destroys
    // the book before it.
    auto load = [&](const std::string& elements) {
        TPackageBuilder b;
        b.Workbook("<sheetData/>").Part("/xl/workbook.xml", head + elements + sheets);
        return std::make_unique<TSetupBook>(b);
    };
    auto l = load("<fileSharing readOnlyRecommended=\"1\" userName=\"Ann\" reservationPassword=\"CC1A\"/>");
    EXPECT_TRUE(l->File.GetReadOnlyRecommended());
    EXPECT_TRUE(l->File.IsWriteReserved());
    EXPECT_EQ(l->File.GetWriteReservationUser(), u"Ann");
    // There is no workbookPr element here, so the options must equal a default-built set.
    EXPECT_EQ(l->File.GetBookExtOptions(), TBookExtOptions());

    // Without a password the file is only recommended read-only.
    l = load("<fileSharing readOnlyRecommended=\"true\"/>");
    EXPECT_TRUE(l->File.GetReadOnlyRecommended());
    EXPECT_FALSE(l->File.IsWriteReserved());
    // A hashed password reserves it too; a damaged 16-bit one is a damaged file.
    l = load("<fileSharing algorithmName=\"SHA-512\" hashValue=\"aGFzaA==\" saltValue=\"c2FsdA==\" spinCount=\"9\"/>");
    EXPECT_TRUE(l->File.IsWriteReserved());
    EXPECT_FALSE(l->File.GetReadOnlyRecommended());
    TPackageBuilder bad;
    bad.Workbook("<sheetData/>").Part("/xl/workbook.xml", head + "<fileSharing reservationPassword=\"XY\"/>" + sheets);
    // The braces matter: with parentheses the statement would declare a new variable called bad
    // and load nothing. Here an unreadable hash throws, while the same damage in the protection
    // elements is only reported.
    EXPECT_THROW(TSetupBook{bad}, EZuraVezXlsAdapterException);

    l = load("<workbookPr filterPrivacy=\"1\" showInkAnnotation=\"0\" showPivotChartFilter=\"1\"/>");
    // Starts from the defaults and changes the three options the file names, so the comparison
    // also shows that the others were left alone.
    TBookExtOptions expected;
    expected.FilterPrivacy = true;
    expected.ShowInkAnnotation = false;
    expected.ShowPivotChartFilter = true;
    EXPECT_EQ(l->File.GetBookExtOptions(), expected);
}

} // namespace
