// The view and print settings of the active sheet through the workbook
// object: zoom and view kinds, frozen panes and selections, the SETUP
// printer fields with their defaults and range checks, margins, paper sizes
// and the header and footer sections.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "ErrorCodes.h"
#include "core/ZuraVezException.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

using zvtest::CodeOf;

// A fresh workbook is opened before each test. Tests set values through the public object and
// check them both through its getters and in the raw records, so a wrong value in one place can't
// hide behind the other.
class ViewAndPrintTest : public ::testing::Test {
protected:
    void SetUp() override { file.NewFile(); }
    TSheet& Sheet() { return file.ActiveSheet(); }
    // A sheet without an Scl record gives -1, so a missing record shows as a failed comparison
    // instead of a null dereference.
    int32_t SclZoom() { return Sheet().Window->Scl ? Sheet().Window->Scl->GetWord(0) : -1; }
    // Returns the live record, not a copy: tests change its bytes directly to reach states the
    // setters would not produce. Setup must exist, as it is dereferenced unchecked.
    TSetupRecord& SetupRecord() { return *Sheet().PageSetup->Setup; }

    TXlsFile file;
};

// Stands outside the fixture because SetUp there opens a file, and this test needs an object on
// which nothing was opened.
TEST(ViewAndPrintGuards, WithoutAnOpenFile)
{
    TXlsFile file;
    // Wrapping the calls in std::function<void()> lets getters of different return types and
    // setters share one array; the results are dropped.
    const std::function<void()> calls[] = {
        [&] { file.GetSheetView(); },        [&] { file.SetSheetZoom(50); },
        [&] { file.GetFrozenCell(); },       [&] { file.GetSelection(); },
        [&] { file.GetPrintMargins(); },     [&] { file.GetPageHeader(); },
        [&] { file.GetPrintLandscape(); },   [&] { file.GetPrintHCentered(); },
        [&] { file.GetHPageBreakCount(); },  [&] { file.SetPrintScale(80); },
        [&] { file.GetWorkbookWindowOptions(); },
    };
    for (const auto& call : calls)
        EXPECT_EQ(CodeOf(call), 1002);
    // This getter differs from the calls above: it answers false instead of raising.
    EXPECT_FALSE(file.GetHideZeroValues());
}

TEST_F(ViewAndPrintTest, ZoomAndViewKinds)
{
    // Zooms are clamped to 10 through 400, so 5 is stored as 10, and the 1000 below reads back as
    // 400.
    file.SetSheetZoom(5);
    EXPECT_EQ(SclZoom(), 10);
    EXPECT_EQ(file.GetSheetView().NormalZoom, 10);
    // Zero is not clamped like 5. The record keeps the 10 of the previous call while NormalZoom
    // reads back 0, so the two can differ.
    file.SetSheetZoom(0);
    EXPECT_EQ(SclZoom(), 10);
    EXPECT_EQ(file.GetSheetView().NormalZoom, 0);
    file.SetSheetZoom(1000);
    EXPECT_EQ(file.GetSheetZoom(), 400);

    // Without PLV the page layout view shows white space and the ruler.
    const TSheetView fresh = file.GetSheetView();
    EXPECT_TRUE(fresh.ShowWhiteSpace);
    EXPECT_TRUE(fresh.ShowRuler);
    EXPECT_EQ(fresh.PageLayoutZoom, 0);

    // No zoom is given here, so the view's own default goes into the record as 60 over 100; the
    // denominator sits at byte offset 2.
    TSheetView breaks;
    breaks.Kind = ViewPageBreakPreview;
    file.SetSheetView(breaks);
    EXPECT_EQ(SclZoom(), 60);
    EXPECT_EQ(Sheet().Window->Scl->GetWord(2), 100);
    // The view kind is also visible as a bit of the sheet options, so both ways of reading it must
    // agree.
    EXPECT_NE(file.GetSheetOptions() & W2PageBreakPreview, 0);
    EXPECT_EQ(file.GetSheetView().Kind, ViewPageBreakPreview);

    TSheetView layout;
    layout.Kind = ViewPageLayout;
    layout.ShowRuler = false;
    // A layout zoom of 3 is raised to 10 as well, and Scl then follows the zoom of the view now
    // showing, replacing the 60 of the preview.
    layout.PageLayoutZoom = 3;
    file.SetSheetView(layout);
    const TSheetView read = file.GetSheetView();
    EXPECT_EQ(read.Kind, ViewPageLayout);
    EXPECT_FALSE(read.ShowRuler);
    EXPECT_EQ(read.PageLayoutZoom, 10);
    EXPECT_EQ(SclZoom(), 10);
}

TEST_F(ViewAndPrintTest, SheetOptionsKeepTheFrozenState)
{
    file.FreezePanes(TCellAddress::Create(3, 2));
    // Bits outside SheetOptionsMask are dropped, so setting all sixteen reads back as exactly the
    // mask.
    file.SetSheetOptions(0xFFFF);
    EXPECT_EQ(file.GetSheetOptions(), SheetOptionsMask);
    // Clearing all options must not unfreeze the panes: the frozen state is changed through
    // FreezePanes, not here.
    file.SetSheetOptions(0);
    EXPECT_EQ(file.GetFrozenCell(), TCellAddress::Create(3, 2));
    EXPECT_FALSE(file.GetShowGridLines());
    file.SetShowGridLines(true);
    file.SetRightToLeft(true);
    // The exact comparison also shows that the frozen state is not reported among the options,
    // though the panes are still frozen.
    EXPECT_EQ(file.GetSheetOptions(), W2ShowGridLines | W2RightToLeft);
    // Hiding zeros is the absence of an option, so the earlier call with 0 turned it on.
    EXPECT_TRUE(file.GetHideZeroValues());

    // Gridlines in the default colour read as automatic whatever is stored.
    file.SetSheetOptions(W2DefaultGridColor);
    // Writes the colour straight into the record, because SetGridLinesColor would clear the
    // default-colour option that this check needs.
    Sheet().Window->Window2->SetWord(6, 10);
    EXPECT_TRUE(file.GetGridLinesColor().IsAutomatic());
    // Setting a colour has to clear the default-colour option too, or the getter would go on
    // answering automatic.
    file.SetGridLinesColor(TExcelColor::FromIndex(3));
    EXPECT_EQ(file.GetSheetOptions() & W2DefaultGridColor, 0);
    EXPECT_EQ(file.GetGridLinesColor(), TExcelColor::FromIndex(3));
}

TEST_F(ViewAndPrintTest, FreezingMovesTheSelectionBetweenPanes)
{
    // A new sheet reports A1 as its selection, not an empty list.
    EXPECT_EQ(file.GetSelection(), std::vector{TXlsCellRange::Create(1, 1, 1, 1)});
    file.SetSelection({TXlsCellRange::Create(4, 2, 6, 3)});

    // The address is the first cell that still scrolls, so the record holds one less each way: row
    // 3 freezes 2 rows and column 2 freezes 1 column.
    file.FreezePanes(TCellAddress::Create(3, 2));  // B3
    EXPECT_EQ(file.GetFrozenCell(), TCellAddress::Create(3, 2));
    const TxBaseRecord& pane = *Sheet().Window->Pane;
    EXPECT_EQ(pane.GetWord(2), 2);  // rows
    EXPECT_EQ(pane.GetWord(0), 1);  // columns
    // Freezing changes which pane is active, yet the selection must read back unchanged.
    EXPECT_EQ(file.GetSelection(), std::vector{TXlsCellRange::Create(4, 2, 6, 3)});
    // A freeze and a split share the Pane record, so the split getter must answer zeros while the
    // panes are frozen.
    EXPECT_EQ(file.GetSplitWindow(), (std::pair<int32_t, int32_t>{0, 0}));

    // Only rows frozen: the selection lives in the bottom-left pane.
    file.FreezePanes(TCellAddress::Create(3, 1));
    EXPECT_EQ(Sheet().Window->Pane->GetWord(8), 2);

    // A default address lifts the freeze and removes the record. The getter then answers A1, which
    // stands for nothing frozen.
    file.FreezePanes(TCellAddress());
    EXPECT_FALSE(Sheet().Window->Pane);
    EXPECT_EQ(file.GetFrozenCell(), TCellAddress::Create(1, 1));
    EXPECT_EQ(file.GetSheetOptions() & W2Frozen, 0);

    file.SplitWindow(1200, 0);
    EXPECT_EQ(file.GetSplitWindow(), (std::pair<int32_t, int32_t>{1200, 0}));
    // With no scroll position given, the pane right of the split starts at column 2.
    EXPECT_EQ(file.GetScrollPosition(1), TCellAddress::Create(1, 2));
}

// Positions past row 65,536 (a sheet of the newer size) read back as set.
TEST_F(ViewAndPrintTest, ViewPositionsPastTheOldLastRowStayWhole)
{
    // This freezes 100,000 rows, more than a 16-bit word can hold: cut to 16 bits it would read
    // 34,464.
    file.FreezePanes(TCellAddress::Create(100001, 1));
    EXPECT_EQ(file.GetFrozenCell(), TCellAddress::Create(100001, 1));
    file.SetScrollPosition(2, 1048576, 1);
    EXPECT_EQ(file.GetScrollPosition(2).Row(), 1048576);
    file.SetScrollPosition(3, 1048576, 16384);
    EXPECT_EQ(file.GetScrollPosition(3), TCellAddress::Create(1048576, 16384));
    // Both split positions exceed 65,535 too, so neither would survive being stored in a single
    // word.
    file.SplitWindow(70000, 90000);
    EXPECT_EQ(file.GetSplitWindow(), (std::pair<int32_t, int32_t>{70000, 90000}));
    // A copy of the sheet keeps them.
    file.InsertAndCopySheets(1, 2, 1);
    // The copy was inserted before position 2, so index 2 is now the copied sheet and the checks
    // below read its values, not the source's.
    file.SetActiveSheetIndex(2);
    EXPECT_EQ(file.GetSplitWindow(), (std::pair<int32_t, int32_t>{70000, 90000}));
    EXPECT_EQ(file.GetScrollPosition(3), TCellAddress::Create(1048576, 16384));
}

TEST_F(ViewAndPrintTest, ASelectionIsCheckedWholeBeforeItIsStored)
{
    file.SetSelection({TXlsCellRange::Create(2, 2, 2, 2)});
    // The first range is valid and the second is null. Storing ranges while checking them would
    // leave A1 behind, which the read after the three failures would reveal.
    EXPECT_EQ(CodeOf([&] { file.SetSelection({TXlsCellRange::Create(1, 1, 1, 1), TXlsCellRange::CreateNull()}); }), 1028);
    EXPECT_EQ(CodeOf([&] { file.SetSelection({TXlsCellRange::Create(1, 1, MaxRow() + 3, 1)}); }), 1003);
    // A bad column has its own code, 1004, apart from the 1003 of a bad row.
    EXPECT_EQ(CodeOf([&] { file.SetSelection({TXlsCellRange::Create(1, 0, 1, 1)}); }), 1004);
    EXPECT_EQ(file.GetSelection(), std::vector{TXlsCellRange::Create(2, 2, 2, 2)});
    // An empty list is accepted and resets the selection to A1.
    file.SetSelection({});
    EXPECT_EQ(file.GetSelection(), std::vector{TXlsCellRange::Create(1, 1, 1, 1)});
}

TEST_F(ViewAndPrintTest, PrinterFieldsWithoutValidPrinterData)
{
    // Starts from the default record, whose printer fields are marked as not valid; the getters
    // below then answer fixed defaults.
    Sheet().PageSetup->Setup = TSetupRecord::CreateDefault();
    EXPECT_EQ(file.GetPaperSize(), 0);
    EXPECT_EQ(file.GetPrintScale(), 100);
    EXPECT_EQ(file.GetPrintXResolution(), 100);
    EXPECT_EQ(file.GetPrintYResolution(), 100);
    EXPECT_EQ(file.GetPrintCopies(), 1);
    EXPECT_FALSE(file.GetPrintLandscape());
    EXPECT_FALSE(file.GetPageStart());
    // Reading the options fills the defaults but keeps them marked.
    EXPECT_EQ(file.GetPrintOptions() & 0x06, 0x06);
    EXPECT_TRUE(SetupRecord().HasNoPrinterData());

    // Setting one field makes the whole group valid, so the others must be filled first: paper
    // goes from 0 to 1 and the horizontal resolution from 100 to 600, though neither was set.
    file.SetPrintScale(80);
    EXPECT_EQ(file.GetPrintScale(), 80);
    EXPECT_EQ(file.GetPaperSize(), 1);
    EXPECT_EQ(file.GetPrintXResolution(), 600);
    EXPECT_FALSE(SetupRecord().HasNoPrinterData());

    // Puts a zero scale directly into the record; the getter reads it as 100 even though the
    // printer fields are now valid.
    SetupRecord().SetWord(2, 0);
    EXPECT_EQ(file.GetPrintScale(), 100);
    file.SetPrintLandscape(true);
    EXPECT_TRUE(file.GetPrintLandscape());
}

TEST_F(ViewAndPrintTest, SettersCheckTheirRanges)
{
    // The values lie outside the ranges, mostly by one. The messages carry the property's name,
    // which can differ from the setter's: SetPrintPagesWide reports PrintNumberHorizontalPages.
    const struct {
        std::function<void()> Call;
        const char16_t* Message;
    } cases[] = {
        {[&] { file.SetPageStart(-32769); }, u"The index \"-32769\" of the property \"PageStart\" is not in the range -32768-32767"},
        {[&] { file.SetPrintScale(65536); }, u"The index \"65536\" of the property \"PrintScale\" is not in the range 0-65535"},
        {[&] { file.SetPrintCopies(-1); }, u"The index \"-1\" of the property \"PrintCopies\" is not in the range 0-65535"},
        {[&] { file.SetPrintPagesWide(70000); }, u"The index \"70000\" of the property \"PrintNumberHorizontalPages\" is not in the range 0-65535"},
        {[&] { file.SetPrintOptions(65536); }, u"The index \"65536\" of the property \"PrintOptions\" is not in the range 0-65535"},
    };
    // Copies the bytes so that the comparison after the loop can prove that no refused call
    // changed the record.
    const std::vector<uint8_t> before(SetupRecord().GetData().begin(), SetupRecord().GetData().end());
    for (const auto& c : cases) {
        std::u16string message;
        EXPECT_EQ(CodeOf(c.Call, &message), 31);
        EXPECT_EQ(message, c.Message);
    }
    EXPECT_EQ(std::vector<uint8_t>(SetupRecord().GetData().begin(), SetupRecord().GetData().end()), before);
    // The lower bound itself is allowed. Clearing with nullopt must then read as no value, not as
    // some number.
    file.SetPageStart(-32768);
    EXPECT_EQ(file.GetPageStart(), -32768);
    file.SetPageStart(std::nullopt);
    EXPECT_FALSE(file.GetPageStart());
}

TEST_F(ViewAndPrintTest, PaperFromTheTableOrThePrinterDriver)
{
    file.SetPaperSize(9);
    const TPaperDimensions a4 = file.GetPaperDimensions();
    EXPECT_EQ(a4.PaperName, u"A4");
    // Sizes are in hundredths of an inch: 210 mm / 25.4 * 100 = 826.77, and 297 mm gives 1169.29.
    EXPECT_NEAR(a4.Width, 826.77, 0.01);
    EXPECT_NEAR(a4.Height, 1169.29, 0.01);
    // A number without a paper in the table gives a name and a zero size instead of an error.
    EXPECT_EQ(PaperDimensionsOf(48).PaperName, u"Undefined");
    EXPECT_EQ(PaperDimensionsOf(48).Width, 0);

    // Paper 0 turns to the driver's settings: a custom size in tenths of a
    // millimetre.
    std::vector<uint8_t> dm(100, 0);
    dm[74] = 0x0C;
    // The length comes first, then the width, each with its low byte first: 2970 is 0x0B9A, stored
    // as 9A 0B.
    dm[82] = 2970 & 0xFF, dm[83] = 2970 >> 8;
    dm[84] = 2100 & 0xFF, dm[85] = 2100 >> 8;
    file.SetPrinterDriverSettings(TPrinterDriverSettings::CreateFrom(dm));
    file.SetPaperSize(0);
    const TPaperDimensions custom = file.GetPaperDimensions();
    EXPECT_EQ(custom.PaperName, u"Custom");
    // 2100 tenths of a millimetre are the 210 mm of A4, so the driver's path and the table must
    // reach the same size apart from rounding.
    EXPECT_NEAR(custom.Width, a4.Width, 1e-9);
    EXPECT_NEAR(custom.Height, a4.Height, 1e-9);
    dm[0] = 1;  // not for Windows
    file.SetPrinterDriverSettings(TPrinterDriverSettings::CreateFrom(dm));
    // With paper 0 and driver data that can't be used there is no size to report, so the name is
    // empty, neither Custom nor Undefined.
    EXPECT_EQ(file.GetPaperDimensions().PaperName, u"");
    file.SetPrinterDriverSettings({});
    EXPECT_TRUE(file.GetPrinterDriverSettings().IsEmpty());

    // Settings set are a copy; cleared, they go and SETUP's printer fields
    // are no longer valid; clearing none changes nothing.
    TPrinterDriverSettings settings = TPrinterDriverSettings::CreateFrom(dm);
    file.SetPrinterDriverSettings(settings);
    settings.Clear();
    EXPECT_TRUE(settings.IsEmpty() && !settings.IsSet());
    EXPECT_TRUE(file.GetPrinterDriverSettings().IsSet());
    EXPECT_EQ(file.GetPrinterDriverSettings().GetData(), dm);
    EXPECT_FALSE(SetupRecord().HasNoPrinterData());
    Sheet().ClearPrinterDriverSettings();
    EXPECT_TRUE(file.GetPrinterDriverSettings().IsEmpty());
    EXPECT_TRUE(SetupRecord().HasNoPrinterData());
    // Takes the mark off by hand. The settings are already gone, so the next clear must leave it
    // off; otherwise the mark would come back.
    SetupRecord().SetOptions(0);
    Sheet().ClearPrinterDriverSettings();
    EXPECT_FALSE(SetupRecord().HasNoPrinterData());
}

TEST_F(ViewAndPrintTest, MarginsHeadersAndPrintFlags)
{
    const TPrintMargins defaults = file.GetPrintMargins();
    // The defaults are whole millimetres in inches: 19 / 25.4 for the sides and 25 / 25.4 for top
    // and bottom.
    EXPECT_EQ(defaults.Left, 0.7480314960629921);
    EXPECT_EQ(defaults.Right, 0.7480314960629921);
    EXPECT_EQ(defaults.Top, 0.984251968503937);
    EXPECT_EQ(defaults.Bottom, 0.984251968503937);
    // The fields run left, top, right, bottom, header, footer. Six different values, all exact in
    // binary, expose any two that are swapped.
    file.SetPrintMargins({1, 2, 3, 4, 0.25, 0.125});
    const TPrintMargins set = file.GetPrintMargins();
    EXPECT_EQ((std::array{set.Left, set.Top, set.Right, set.Bottom, set.Header, set.Footer}),
              (std::array{1.0, 2.0, 3.0, 4.0, 0.25, 0.125}));

    THeaderAndFooter hf;
    hf.DiffFirstPage = hf.DiffEvenPages = true;
    hf.FirstHeader = u"first";
    file.SetPageHeaderAndFooter(hf);
    // Setting one plain header also drops the separate first and even pages, or those pages would
    // not show it.
    file.SetPageHeader(u"&Cpage");
    EXPECT_FALSE(file.GetPageHeaderAndFooter().DiffFirstPage);
    EXPECT_FALSE(file.GetPageHeaderAndFooter().DiffEvenPages);
    EXPECT_EQ(file.GetPageHeader(), u"&Cpage");

    file.SetPrintGridLines(true);
    file.SetPrintHCentered(true);
    file.SetPrintFitToPage(true);
    EXPECT_TRUE(file.GetPrintGridLines() && file.GetPrintHCentered() && file.GetPrintFitToPage());
    // The two flags that were not set must stay off, which shows that the setters do not touch
    // their neighbours.
    EXPECT_FALSE(file.GetPrintHeadings() || file.GetPrintVCentered());
}

TEST(HeaderFooterSections, SplitAtEachCode)
{
    // Text before any section code belongs to the centre, and sections may come in any order. A
    // font code such as &"Arial,Bold" is not a section code, so it stays in the text.
    const struct {
        const char16_t* Text;
        const char16_t* Left;
        const char16_t* Center;
        const char16_t* Right;
    } cases[] = {
        {u"plain", u"", u"plain", u""},
        {u"&Lone&Rtwo", u"one", u"", u"two"},
        {u"&Rtwo&Lone", u"one", u"", u"two"},
        {u"&Ca&Lb&Rc", u"b", u"a", u"c"},
        {u"&L", u"", u"", u""},
        {u"", u"", u"", u""},
        {u"&\"Arial,Bold\"&Lx", u"x", u"&\"Arial,Bold\"", u""},
    };
    for (const auto& c : cases) {
        // Narrows each UTF-16 unit to a char for the trace, which loses nothing because the texts
        // are ASCII.
        SCOPED_TRACE(std::string(c.Text, c.Text + std::char_traits<char16_t>::length(c.Text)));
        const THeaderFooterSections s = TXlsFile::SplitHeaderFooter(c.Text);
        EXPECT_EQ(s.Left, c.Left);
        EXPECT_EQ(s.Center, c.Center);
        EXPECT_EQ(s.Right, c.Right);
    }
}

TEST(PageBreakLists, MoreBreaksThanARecordHolds)
{
    TPageBreakList list(true);
    // Adds the keys from high to low, so finding key 1 at index 0 proves that the list sorts them.
    for (int32_t i = 1024; i >= 1; --i)
        list.AddBreak({i, 0, 5, false});
    EXPECT_EQ(list.Count(), 1024);
    // The list keeps all 1024 breaks in memory; the limit of 1023 applies to the number saved, and
    // a copy still receives all of them.
    EXPECT_EQ(list.SavedCount(), 1023);
    EXPECT_TRUE(list.HasTooManyBreaks());
    EXPECT_EQ(list[0].Key, 1);
    TPageBreakList copy(true);
    copy.CopyFrom(list);
    EXPECT_EQ(copy.Count(), 1024);
    // Copying a list onto itself must not raise; CodeOf gives 0 when nothing is thrown.
    EXPECT_EQ(CodeOf([&] { copy.CopyFrom(copy); }), 0);
}

// Breaks added singly and in batches, read and deleted in between, hold what
// one AddBreak after the other would: sorted, the first break of a key kept.
TEST(PageBreakLists, AddsReadsAndDeletesInAnyMix)
{
    TPageBreakList list(false);
    std::map<int32_t, TPageBreak> expected;
    // The map is the reference model: emplace ignores a key that is already there, which is the
    // list's rule of keeping the first break.
    auto add = [&](const TPageBreak& b) { expected.emplace(b.Key, b); };
    // A fixed seed makes a failing step repeatable. The generator wraps in unsigned arithmetic and
    // drops the low 8 bits, whose patterns repeat quickly.
    uint32_t seed = 7;
    auto next = [&](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int32_t>((seed >> 8) % bound);
    };
    for (int32_t step = 0; step < 400; ++step) {
        SCOPED_TRACE(step);
        switch (next(5)) {
        case 0:  // a run of singles, more or fewer than a handful
            for (int32_t k = next(20); k >= 0; --k) {
                // With 200 possible keys duplicates are frequent, and the span and flag depend on
                // the step, so a later break replacing an earlier one would be noticed.
                const TPageBreak b{next(200), next(5), 100 + step, step % 2 == 0};
                list.AddBreak(b);
                add(b);
            }
            break;
        case 1: {
            std::vector<TPageBreak> batch;
            // Makes 1 to 13 breaks. A key may occur twice in one batch, and there too the first
            // must win.
            for (int32_t k = next(12); k >= 0; --k)
                batch.push_back({next(200), 0, step, false});
            list.AddBreaks(batch);
            for (const TPageBreak& b : batch)
                add(b);
            break;
        }
        case 2: {
            const int32_t key = next(200);
            // The key may be absent, in which case neither the list nor the map changes.
            list.DeleteBreak(key);
            expected.erase(key);
            break;
        }
        case 3: {
            const int32_t key = next(200);
            EXPECT_EQ(list.HasBreak(key), expected.count(key) == 1);
            break;
        }
        default:
            break;
        }
        if (step % 3 != 0)
            continue;  // reads only now and then, so that adds pile up
        ASSERT_EQ(list.Count(), static_cast<int32_t>(expected.size()));
        int32_t i = 0;
        for (const auto& [key, b] : expected) {
            EXPECT_EQ(list[i].Key, key);
            EXPECT_EQ(list[i].First, b.First);
            EXPECT_EQ(list[i].Last, b.Last);
            EXPECT_EQ(list[i].Flag, b.Flag);
            ++i;
        }
    }
    TPageBreakList copy(false);
    // Key 500 lies above the random keys 0 to 199, so it survives only if CopyFrom merges into the
    // list instead of replacing it; the count is then one higher.
    copy.AddBreak({500, 0, 0, true});
    copy.CopyFrom(list);
    EXPECT_EQ(copy.Count(), static_cast<int32_t>(expected.size()) + (expected.count(500) ? 0 : 1));
}

// Deletions leave marks until a read by index; every other answer must
// already see them gone, and a key deleted and added again must come back
// with its new span.
TEST(PageBreakLists, DeletionsOneByOneAnswerAtOnce)
{
    TPageBreakList list(true);
    std::map<int32_t, TPageBreak> expected;
    // Holds the 100 multiples of 3 from 0 to 297. Last equals the key, so these spans differ from
    // the re-added ones, which end at 1000 or more.
    for (int32_t k = 0; k < 300; k += 3) {
        list.AddBreak({k, 0, k, false});
        expected.emplace(k, TPageBreak{k, 0, k, false});
    }
    uint32_t seed = 11;
    auto next = [&](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int32_t>((seed >> 8) % bound);
    };
    for (int32_t step = 0; step < 600; ++step) {
        SCOPED_TRACE(step);
        const int32_t key = next(300);
        switch (next(6)) {
        case 0: {  // back again after a deletion, with a span of its own
            const TPageBreak b{key, 1, 1000 + step, true};
            list.AddBreak(b);
            expected.emplace(key, b);
            break;
        }
        case 1:
        case 2:
        case 3: {
            // Mostly a break the list holds.
            const auto held = expected.lower_bound(key);
            // Takes the first held key at or after the random one: 5 deletes 6 if that is held.
            // Multiples of 4 are used as they are, so deleting an absent key is covered too.
            const int32_t gone = held != expected.end() && key % 4 != 0 ? held->first : key;
            list.DeleteBreak(gone);
            expected.erase(gone);
            EXPECT_FALSE(list.HasBreak(gone));
            break;
        }
        default:
            EXPECT_EQ(list.HasBreak(key), expected.count(key) == 1);
            break;
        }
        ASSERT_EQ(list.Count(), static_cast<int32_t>(expected.size()));
        // Indexed reads come once in 50 steps, at 49, 99 and so on, so that deletion marks pile up
        // in between; Count is still checked on each step.
        if (step % 50 != 49)
            continue;
        int32_t i = 0;
        for (const auto& [k, b] : expected) {
            ASSERT_EQ(list[i].Key, k);
            EXPECT_EQ(list[i].Last, b.Last);
            ++i;
        }
        int32_t index = -1;
        EXPECT_EQ(list.Find(key, index), expected.count(key) == 1);
        // Find gives a position even on a miss: where the key would be inserted. With keys 0, 3
        // and 6, looking for 4 gives false and index 2.
        EXPECT_EQ(index, static_cast<int32_t>(std::distance(expected.begin(), expected.lower_bound(key))));
    }
}

} // namespace
} // namespace zv
