// Print settings of a worksheet part: page setup bits and printer fields,
// the printer-settings part, margins, print options, header and footer and
// manual page breaks.
#include <gtest/gtest.h>

#include "PackageFixture.h"
#include "model/PageSetup.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "workbook/XlsFile.h"

using namespace zv;
using namespace zv::test;

namespace {

struct TLoaded {
    explicit TLoaded(const TPackageBuilder& builder) : Stream(builder.Build()) { File.OpenStream(Stream, 0); }
    TMemoryStream Stream;
    TXlsFile File;
    const TSheet& Sheet() const { return *File.Workbook().Sheets->GetSheet(0); }
    const TSetupRecord& Setup() const { return *Sheet().PageSetup->Setup; }
};

TLoaded LoadSheet(const std::string& xml) { return TLoaded(TPackageBuilder().Workbook(xml)); }

} // namespace

TEST(XlsxPageSetup, OptionBitsFromTheAttributes)
{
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
        TLoaded l = LoadSheet(std::string("<sheetData/><pageSetup ") + c.Attributes + "/>");
        EXPECT_EQ(l.Setup().GetOptions(), c.Options);
    }
}

TEST(XlsxPageSetup, PrinterFieldsAndTheirDefaults)
{
    TLoaded l = LoadSheet("<sheetData/><pageSetup paperSize=\"9\" scale=\"85\" firstPageNumber=\"70000\" "
                          "useFirstPageNumber=\"1\" fitToWidth=\"2\" fitToHeight=\"0\" orientation=\"landscape\" "
                          "horizontalDpi=\"2147483647\" verticalDpi=\"-1\" copies=\"3\"/>");
    EXPECT_EQ(l.File.GetPaperSize(), 9);
    EXPECT_EQ(l.File.GetPrintScale(), 85);
    EXPECT_EQ(l.File.GetPageStart(), 4464);  // cut to 16 bits
    EXPECT_EQ(l.File.GetPrintPagesWide(), 2);
    EXPECT_EQ(l.File.GetPrintPagesTall(), 0);
    EXPECT_TRUE(l.File.GetPrintLandscape());
    // Resolutions out of range leave the ones the record had.
    EXPECT_EQ(l.File.GetPrintXResolution(), 600);
    EXPECT_EQ(l.File.GetPrintYResolution(), 600);
    EXPECT_EQ(l.File.GetPrintCopies(), 3);

    // No orientation, or the printer's default one, prints in portrait.
    for (const char* xml : {"<sheetData/><pageSetup paperSize=\"9\"/>",
                            "<sheetData/><pageSetup paperSize=\"9\" orientation=\"default\"/>"}) {
        TLoaded p = LoadSheet(xml);
        EXPECT_FALSE(p.File.GetPrintLandscape()) << xml;
    }

    // Without the printer's data the file's paper and orientation do not hold.
    TLoaded d = LoadSheet("<sheetData/><pageSetup usePrinterDefaults=\"0\" paperSize=\"9\" orientation=\"landscape\" "
                          "horizontalDpi=\"300\"/>");
    EXPECT_EQ(d.Setup().GetOptions() & 0x0006, 0x0006);
    EXPECT_EQ(d.Setup().GetWord(0), 1);
    EXPECT_EQ(d.Setup().GetWord(12), 300);
}

TEST(XlsxPageSetup, ValuesOutOfRangeStopTheLoad)
{
    for (const char* xml : {"<pageSetup scale=\"70000\"/>", "<pageSetup copies=\"-2\"/>", "<pageSetup fitToWidth=\"65536\"/>"}) {
        SCOPED_TRACE(xml);
        EXPECT_EQ(XlsErrOf([&] { LoadSheet(std::string("<sheetData/>") + xml); }), 31);
    }
}

TEST(XlsxPageSetup, PrinterSettingsPartBecomesPlsAndContinue)
{
    std::string bytes(10000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    TPackageBuilder b;
    b.Workbook("<sheetData/><pageSetup paperSize=\"1\" r:id=\"rId9\"/>")
        .Part("/xl/printerSettings/printerSettings1.bin", bytes,
              "application/vnd.openxmlformats-officedocument.spreadsheetml.printerSettings")
        .Rel("/xl/worksheets/sheet1.xml", {"rId9", RelBase + "printerSettings", "../printerSettings/printerSettings1.bin"});
    TLoaded l(b);
    const TxBaseRecord* pls = l.Sheet().PageSetup->Pls.get();
    ASSERT_TRUE(pls);
    EXPECT_EQ(pls->GetId(), 0x004D);
    EXPECT_EQ(pls->GetDataSize(), 8224);
    EXPECT_EQ(pls->GetWord(0), 0);
    EXPECT_EQ(pls->GetByte(2), static_cast<uint8_t>(bytes[0]));
    ASSERT_TRUE(pls->GetContinue());
    EXPECT_EQ(pls->GetContinue()->GetDataSize(), 1778);
    EXPECT_FALSE(pls->GetContinue()->GetContinue());
    EXPECT_EQ(l.File.GetPrinterDriverSettings().size(), 10002u);
}

TEST(XlsxPageSetup, MarginsOptionsHeaderFooterAndBreaks)
{
    TLoaded l = LoadSheet(
        "<sheetData/><rowBreaks count=\"3\"><brk id=\"10\" max=\"16383\" man=\"1\"/><brk id=\"4\" man=\"1\"/>"
        "<brk id=\"7\"/></rowBreaks><colBreaks><brk id=\"3\" max=\"1048575\" man=\"true\"/></colBreaks>"
        "<printOptions horizontalCentered=\"1\" gridLines=\"1\" gridLinesSet=\"0\"/>"
        "<pageMargins left=\"0.5\" right=\"0.25\" top=\"1\" bottom=\"2\" header=\"0.1\" footer=\"0.2\"/>"
        "<headerFooter differentFirst=\"1\" scaleWithDoc=\"0\"><oddHeader>&amp;LA&amp;RB</oddHeader>"
        "<firstFooter>F</firstFooter><unknown/></headerFooter>");
    const TPrintMargins m = l.File.GetPrintMargins();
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
    EXPECT_TRUE(hf.AlignMargins);
    // A break that is not manual is not one of the sheet's.
    ASSERT_EQ(l.File.GetHPageBreakCount(), 2);
    EXPECT_EQ(l.File.GetHPageBreak(1).Key, 4);
    EXPECT_EQ(l.File.GetHPageBreak(2).Key, 10);
    EXPECT_EQ(l.File.GetHPageBreak(2).Last, 16383);
    ASSERT_EQ(l.File.GetVPageBreakCount(), 1);
    EXPECT_EQ(l.File.GetVPageBreak(1).Key, 3);

    // Without these elements the sheet keeps the defaults.
    TLoaded none = LoadSheet("<sheetData/>");
    EXPECT_EQ(none.File.GetPrintMargins().Left, TPageSetup::DefaultSideMargin);
    EXPECT_TRUE(none.Setup().HasNoPrinterData());
    EXPECT_TRUE(none.File.GetPageHeaderAndFooter().ScaleWithDoc);
}

TEST(XlsxPageSetup, SheetProtectionFlagsAndPassword)
{
    TLoaded l = LoadSheet("<sheetData/><sheetProtection password=\"CC1A\" hashValue=\"x\" sheet=\"1\" objects=\"1\" "
                          "formatCells=\"0\" sort=\"0\" selectLockedCells=\"1\"/>");
    EXPECT_TRUE(l.File.IsSheetPasswordProtected());
    const TSheetProtectionOptions o = l.File.GetSheetProtection();
    EXPECT_TRUE(o.Contents);
    EXPECT_TRUE(o.Objects);
    EXPECT_FALSE(o.Scenarios);
    EXPECT_TRUE(o.FormatCells);
    EXPECT_TRUE(o.Sort);
    EXPECT_FALSE(o.FormatColumns);
    EXPECT_FALSE(o.SelectLockedCells);
    EXPECT_TRUE(o.SelectUnlockedCells);

    TLoaded open = LoadSheet("<sheetData/>");
    EXPECT_FALSE(open.File.GetSheetProtection().Contents);
    EXPECT_FALSE(open.File.IsSheetPasswordProtected());
}
