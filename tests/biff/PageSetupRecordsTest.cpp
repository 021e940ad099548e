// Print records of a sheet reach its page setup and page-break lists; the
// records of a custom view stay with the view.
#include "biff/BiffRecordError.h"
#include "biff/PageSetupRecords.h"
#include "core/SheetLimits.h"
#include "model/PageSetup.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "LoaderTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using namespace zv;
using namespace zv::test;

namespace {

std::unique_ptr<TWorkbook> LoadPageSetupSheet(const Stream& records)
{
    Stream g;
    g.rec(0x00E0, XFBody(true)).rec(0x00E0, XFBody(false));
    return LoadBiff8Stream(BuildWorkbook(g, {{"S", 0x10, records}}));
}

Bytes& Zeros(Bytes& b, size_t n)
{
    b.v.resize(b.v.size() + n, 0);
    return b;
}

Bytes& PutF64(Bytes& b, double x)
{
    uint64_t bits;
    std::memcpy(&bits, &x, 8);
    return b.u32(static_cast<uint32_t>(bits)).u32(static_cast<uint32_t>(bits >> 32));
}

Bytes Dbl(double x)
{
    Bytes b;
    return PutF64(b, x);
}

// A BIFF8 string with a 2-byte count, 8-bit characters.
Bytes Text(const std::string& s) { return Bytes().u16(static_cast<unsigned>(s.size())).u8(0).chars8(s); }

Bytes SetupBody(unsigned paper, unsigned scale, unsigned options)
{
    Bytes b = Bytes().u16(paper).u16(scale).u16(1).u16(1).u16(1).u16(options).u16(600).u16(600);
    PutF64(b, 0.3);
    PutF64(b, 0.4);
    return b.u16(2);
}

Bytes Breaks(std::vector<std::array<unsigned, 3>> entries)
{
    Bytes b = Bytes().u16(static_cast<unsigned>(entries.size()));
    for (const auto& e : entries)
        b.u16(e[0]).u16(e[1]).u16(e[2]);
    return b;
}

// A custom view's GUID: 16 bytes counting up from the seed.
Bytes& ViewGuid(Bytes& b, unsigned seed)
{
    for (unsigned i = 0; i < 16; ++i)
        b.u8(i + seed);
    return b;
}

// USERSVIEWBEGIN of the view whose GUID starts at the seed.
Bytes ViewBegin(unsigned seed)
{
    Bytes b;
    return Zeros(ViewGuid(b, seed), 48);
}

// HEADERFOOTER: frame header, view GUID, flags, the four counts and texts.
Bytes HeaderFooter(bool sheetView, unsigned flags, const std::string& evenHeader, unsigned viewSeed = 1)
{
    Bytes b = Bytes().u16(0x089C);
    Zeros(b, 10);
    if (sheetView)
        Zeros(b, 16);
    else
        ViewGuid(b, viewSeed);
    b.u8(flags).u8(0).u16(static_cast<unsigned>(evenHeader.size())).u16(0).u16(0).u16(0);
    if (!evenHeader.empty())
        b.u8(0).chars8(evenHeader);
    return b;
}

std::vector<int32_t> Keys(const TPageBreakList& list)
{
    std::vector<int32_t> keys;
    for (const TPageBreak& b : list.Breaks())
        keys.push_back(b.Key);
    return keys;
}

} // namespace

TEST(PageSetupRecords, RecordsFillThePageSetupAndTheLastOneWins)
{
    Stream s;
    s.rec(0x0014, Text("&LLeft&RRight"))
        .rec(0x0015, Bytes())
        .rec(0x0026, Dbl(0.25))
        .rec(0x0027, Bytes().u32(7))  // cut short: 0
        .rec(0x0028, Dbl(1.5))
        .rec(0x0083, Bytes().u16(1))
        .rec(0x0084, Bytes().u16(2))  // only 1 is true
        .rec(0x0033, Bytes().u16(2))
        .rec(0x00A1, SetupBody(9, 80, 0x0000))
        .rec(0x00A1, SetupBody(8, 90, 0x0002))
        .rec(0x004D, Zeros(Bytes().u16(0), 20));
    auto book = LoadPageSetupSheet(s);
    const TPageSetup& page = *book->Sheets->GetSheet(0)->PageSetup;
    EXPECT_EQ(page.HeaderFooter.DefaultHeader, u"&LLeft&RRight");
    EXPECT_EQ(page.HeaderFooter.DefaultFooter, u"");
    EXPECT_EQ(page.LeftMargin, 0.25);
    EXPECT_EQ(page.RightMargin, 0.0);
    EXPECT_EQ(page.TopMargin, 1.5);
    EXPECT_EQ(page.BottomMargin, TPageSetup::MarginNotSet);
    EXPECT_TRUE(page.HCenter);
    EXPECT_FALSE(page.VCenter);
    EXPECT_EQ(page.PrintSize, 2);
    EXPECT_EQ(page.Setup->GetPaperSize(), 8);
    EXPECT_EQ(page.Setup->GetPrintScale(), 90);
    EXPECT_FALSE(page.Setup->GetLandscape(false));
    EXPECT_EQ(page.Setup->GetHeaderMargin(), 0.3);
    EXPECT_EQ(page.Setup->GetPrintCopies(), 2);
    EXPECT_EQ(page.GetPrinterDriverSettings().GetData().size(), 22u);
}

TEST(PageSetupRecords, HeaderFooterExtensionForTheSheetOrAView)
{
    Stream own;
    own.rec(0x0014, Text("odd")).rec(0x089C, HeaderFooter(true, 0x01, "e"));
    auto book = LoadPageSetupSheet(own);
    const THeaderAndFooter& hf = book->Sheets->GetSheet(0)->PageSetup->HeaderFooter;
    EXPECT_EQ(hf.DefaultHeader, u"odd");
    EXPECT_EQ(hf.EvenHeader, u"e");
    EXPECT_TRUE(hf.DiffEvenPages);
    EXPECT_FALSE(hf.ScaleWithDoc);

    // A text whose flag is off is passed over; a view's record leaves the
    // sheet alone.
    Stream other;
    other.rec(0x089C, HeaderFooter(true, 0x04, "e")).rec(0x089C, HeaderFooter(false, 0x01, "v"));
    book = LoadPageSetupSheet(other);
    const THeaderAndFooter& hf2 = book->Sheets->GetSheet(0)->PageSetup->HeaderFooter;
    EXPECT_EQ(hf2.EvenHeader, u"");
    EXPECT_FALSE(hf2.DiffEvenPages);
    EXPECT_TRUE(hf2.ScaleWithDoc);

    // A view's record that names no view is dropped unread: its texts (an
    // even header of 9 characters holding one) may be damaged.
    Bytes damaged = HeaderFooter(false, 0x01, "v");
    damaged.v[30] = 9;
    Stream noView;
    noView.rec(0x0014, Text("odd")).rec(0x089C, damaged);
    book = LoadPageSetupSheet(noView);
    EXPECT_EQ(book->Sheets->GetSheet(0)->PageSetup->HeaderFooter.DefaultHeader, u"odd");
}

TEST(PageSetupRecords, PageBreaksSortedOncePerKeyAndWidened)
{
    Stream s;
    s.rec(0x001B, Breaks({{10, 0, 255}, {5, 0, 255}, {10, 2, 3}}))
        .rec(0x001B, Breaks({{5, 1, 1}}))
        .rec(0x001B, Breaks({}))
        .rec(0x001A, Breaks({{3, 0, 65535}, {1, 2, 7}}));
    auto book = LoadPageSetupSheet(s);
    const TSheetGlobals& g = *book->Sheets->GetSheet(0)->SheetGlobals;
    EXPECT_EQ(Keys(g.HPageBreaks), (std::vector<int32_t>{5, 10}));
    EXPECT_EQ(g.HPageBreaks[0].Last, MaxColumn());
    EXPECT_EQ(g.HPageBreaks[1].Last, MaxColumn());
    EXPECT_EQ(Keys(g.VPageBreaks), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(g.VPageBreaks[0].Last, 7);
    EXPECT_EQ(g.VPageBreaks[1].Last, MaxRow());
}

TEST(PageSetupRecords, CustomViewRecordsStayWithTheView)
{
    Stream s;
    s.rec(0x0014, Text("sheet"))
        .rec(0x00A1, SetupBody(9, 80, 0))
        .rec(0x01AA, ViewBegin(1))
        .rec(0x001D, Bytes().u8(3).u16(4).u16(4).u16(0).u16(1).u16(4).u16(4).u8(4).u8(4))
        .rec(0x0014, Text("view"))
        .rec(0x00A1, SetupBody(1, 50, 0))
        .rec(0x001B, Breaks({{7, 0, 255}}))
        .rec(0x01AB, Bytes().u16(1))
        .rec(0x01AA, ViewBegin(40))
        .rec(0x01AB, Bytes().u16(1))
        // After the views, each view's HEADERFOOTER names it by its GUID;
        // one naming no view is dropped.
        .rec(0x089C, HeaderFooter(false, 0x01, "v"))
        .rec(0x089C, HeaderFooter(false, 0x01, "w", 40))
        .rec(0x089C, HeaderFooter(false, 0x01, "w", 40))
        .rec(0x089C, HeaderFooter(false, 0x01, "x", 90))
        .rec(0x0015, Text("after"));
    auto book = LoadPageSetupSheet(s);
    const TSheet& sheet = *book->Sheets->GetSheet(0);
    EXPECT_EQ(sheet.PageSetup->HeaderFooter.DefaultHeader, u"sheet");
    EXPECT_EQ(sheet.PageSetup->HeaderFooter.DefaultFooter, u"after");
    EXPECT_EQ(sheet.PageSetup->Setup->GetPaperSize(), 9);
    EXPECT_EQ(sheet.SheetGlobals->HPageBreaks.Count(), 0);
    EXPECT_TRUE(sheet.Window->Selection.IsEmpty());
    // Selection, header, setup and breaks inside the first view, and its
    // HEADERFOOTER after the views; the second view has its two.
    ASSERT_EQ(sheet.CustomViews->Count(), 2);
    EXPECT_EQ(sheet.CustomViews->GetItem(0).Records.Count(), 5);
    EXPECT_EQ(sheet.CustomViews->GetItem(1).Records.Count(), 2);
}

// A HEADERFOOTER finds a view read after an earlier one was looked up; of
// two views with one identifier, the first takes it.
TEST(PageSetupRecords, ViewsReadBetweenTheirHeaderFootersAreFound)
{
    Stream s;
    s.rec(0x01AA, ViewBegin(1)).rec(0x01AB, Bytes().u16(1));
    s.rec(0x089C, HeaderFooter(false, 0x01, "a", 1));
    s.rec(0x01AA, ViewBegin(40)).rec(0x01AB, Bytes().u16(1));
    s.rec(0x01AA, ViewBegin(40)).rec(0x01AB, Bytes().u16(1));
    s.rec(0x089C, HeaderFooter(false, 0x01, "b", 40)).rec(0x089C, HeaderFooter(false, 0x01, "c", 90));
    s.rec(0x01AA, ViewBegin(90)).rec(0x01AB, Bytes().u16(1));
    s.rec(0x089C, HeaderFooter(false, 0x01, "d", 90));
    auto book = LoadPageSetupSheet(s);
    const TCustomViewList& views = *book->Sheets->GetSheet(0)->CustomViews;
    ASSERT_EQ(views.Count(), 4);
    EXPECT_EQ(views.GetItem(0).Records.Count(), 1);
    EXPECT_EQ(views.GetItem(1).Records.Count(), 1);
    EXPECT_EQ(views.GetItem(2).Records.Count(), 0);
    EXPECT_EQ(views.GetItem(3).Records.Count(), 1);
}

// A page-setup record that does not read costs only itself, reported.
TEST(PageSetupRecords, DamagedRecordsAreDroppedWithAReport)
{
    const struct {
        const char* Name;
        int Id;
        Bytes Body;
    } cases[] = {
        {"breaks past the body", 0x001B, Bytes().u16(3).u16(1).u16(0).u16(255)},
        {"break count cut short", 0x001A, Bytes().u8(1)},
        {"header text past the body", 0x0014, Bytes().u16(40).u8(0).chars8("abc")},
        {"view header text past the body", 0x089C, HeaderFooter(true, 0x01, "").u16(0).u16(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Stream s;
        Bytes body = c.Body;
        if (c.Id == 0x089C) {
            // The even header's count says 9 characters; none follow.
            body.v[30] = 9;
            body.v.resize(40, 0);
        }
        s.rec(c.Id, body);
        TReportCollector reports;
        EXPECT_NO_THROW(LoadPageSetupSheet(s));
        EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 1);
    }
}
