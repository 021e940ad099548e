/*
 * Checks the records that describe a sheet's window, and the view that keeps them in step. The
 * record tests build a body from raw bytes or defaults, call setters, and compare the getters with
 * the stored words, so both the meaning and the layout are pinned. The sheet view tests work on a
 * TWindow through TSheetViewRecords, whose calls create, change or drop the window's records and
 * move selections between panes. Their steps build on each other, so the order of calls matters.
 * The last test covers the code page and country records.
 */
#include "model/Window.h"
#include "model/SheetView.h"
#include "model/LocaleRecords.h"
#include "ModelTestUtil.h"

#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;

TEST(Window2Record, LengthsAndDefaults)
{
    // The body is either 10 or 18 bytes long. The sizes tried are empty and one byte to either
    // side of each valid length.
    for (size_t size : {0u, 9u, 11u, 17u, 19u})
        ExpectXlsErr([size] { TWindow2Record::Create(0x23E, std::vector<uint8_t>(size)); }, 4);
    auto longForm = TWindow2Record::CreateDefault();
    EXPECT_EQ(longForm->GetDataSize(), 18);
    // 0xB6 includes 0x10, which shows zeros, and 0x20, which makes the gridline colour automatic
    // and so gives index 64 below. It lacks 0x08, so the panes are not frozen.
    EXPECT_EQ(longForm->GetOptions(), 0xB6);
    EXPECT_TRUE(longForm->GetShowGridLines());
    EXPECT_TRUE(longForm->GetShowHeaders());
    EXPECT_FALSE(longForm->GetHideZeros());
    EXPECT_TRUE(longForm->GetShowOutlineSymbols());
    EXPECT_FALSE(longForm->GetFrozen());
    EXPECT_EQ(longForm->GetGridLinesColorIndex(), 64);
    EXPECT_TRUE(longForm->GetGridLinesColor().IsAutomatic());
    EXPECT_EQ(longForm->GetNormalZoom(), 0);
    auto shortForm = TWindow2Record::CreateDefault(true);
    EXPECT_EQ(shortForm->GetDataSize(), 10);
    // The short form has no room for zooms.
    shortForm->SetNormalZoom(150);
    shortForm->SetPageBreakZoom(150);
    EXPECT_EQ(shortForm->GetNormalZoom(), 0);
    EXPECT_EQ(shortForm->GetDataSize(), 10);
}

TEST(Window2Record, OptionBitsAndSetters)
{
    // The body starts as all zeros, so the options read below hold just the bits the setters have
    // put there: 0x0109 is 0x0100, 0x0008 and 0x0001, one from each call.
    auto w = TWindow2Record::Create(0x23E, std::vector<uint8_t>(18));
    w->SetFrozen(true);
    w->SetFrozenNoSplit(true);
    w->SetShowFormulas(true);
    EXPECT_EQ(w->GetOptions(), 0x0109);
    // The stored bit means that zeros are shown, so hiding them clears it and showing them sets
    // it.
    w->SetHideZeros(true);
    EXPECT_TRUE(w->GetHideZeros());
    w->SetHideZeros(false);
    EXPECT_FALSE(w->GetHideZeros());
    // Selecting a sheet sets two bits together, 0x0400 and 0x0200, and deselecting must clear
    // both.
    w->SetSelected(true);
    EXPECT_EQ(w->GetOptions() & 0x0600, 0x0600);
    w->SetSelected(false);
    EXPECT_EQ(w->GetOptions() & 0x0600, 0);
    // The user options replace only their bits: frozen panes stay.
    w->SetSheetOptions(0xFFFF);
    // Of 0xFFFF only the bits in 0x08F7 get through. The frozen bits 0x0108 lie outside that mask
    // and stay from before, while the selection bits 0x0600 lie outside it too and stay clear.
    EXPECT_EQ(w->GetOptions(), 0x08F7 | 0x0108);
    EXPECT_EQ(w->GetSheetOptions(), 0x08F7);
    w->SetSheetOptions(0);
    EXPECT_EQ(w->GetOptions(), 0x0108);

    // Gridline colour: a stored index counts only without the automatic bit.
    w->SetWord(6, 10);
    w->SetOption(0x0020, true);
    EXPECT_EQ(w->GetGridLinesColorIndex(), 64);
    // Setting an index must also clear the automatic bit, or the getter would go on answering 64.
    w->SetGridLinesColorIndex(12);
    EXPECT_FALSE(w->HasOption(0x0020));
    EXPECT_EQ(w->GetGridLinesColorIndex(), 12);
    // The colour object counts from a different start than the record: stored index 12 is colour
    // index 5.
    EXPECT_EQ(w->GetGridLinesColor().GetIndex(), 12 - 7);

    // Zoom setters keep 0, make 1..9 10 and cap at 400.
    const struct {
        // A negative zoom becomes 0 like an unset one, and is not raised to the minimum of 10.
        int32_t Set, Stored;
    } zooms[] = {{0, 0}, {1, 10}, {9, 10}, {10, 10}, {75, 75}, {400, 400}, {401, 400}, {-5, 0}};
    for (const auto& z : zooms) {
        w->SetNormalZoom(z.Set);
        w->SetPageBreakZoom(z.Set);
        EXPECT_EQ(w->GetNormalZoom(), z.Stored) << z.Set;
        EXPECT_EQ(w->GetPageBreakZoom(), z.Stored) << z.Set;
    }
}

TEST(Window2Record, ChartSheetShowsZerosAndOnlyItsSelection)
{
    auto w = TWindow2Record::Create(0x23E, std::vector<uint8_t>(18));
    w->SetOptions(0x0208 | 0x0002);  // selected, frozen, gridlines; zeros hidden
    w->SetChartSheet(true);
    // From 0x020A a chart sheet keeps only the selection bit 0x0200 and gains 0x0010 for shown
    // zeros. Turning the chart sheet state off below brings the hidden zeros back.
    EXPECT_EQ(w->GetOptions(), 0x0210);
    EXPECT_FALSE(w->GetHideZeros());
    // A copy stays a chart sheet's.
    auto copy = StaticRecordCast<TWindow2Record>(w->Clone());
    EXPECT_EQ(copy->GetOptions(), 0x0210);
    w->SetChartSheet(false);
    EXPECT_TRUE(w->GetHideZeros());
}

TEST(SclRecord, DefaultAndSetter)
{
    // The zoom of stored fractions: SettingsRecords.SclZoomRoundsHalfToEven.
    auto scl = TSCLRecord::CreateDefault();
    EXPECT_EQ(scl->GetZoom(), 100);
    // The zoom is a fraction, so over a denominator of 100 the numerator is the percentage itself.
    // 5 is raised to 10 and 999 lowered to 400.
    for (auto [set, numerator] : {std::pair{5, 10}, {10, 10}, {250, 250}, {999, 400}}) {
        scl->SetZoom(set);
        EXPECT_EQ(scl->GetNumerator(), numerator);
        EXPECT_EQ(scl->GetDenominator(), 100);
    }
}

TEST(PlvRecord, ZoomAndFlags)
{
    auto plv = TPlvRecord::CreateDefault();
    // The body begins by repeating the record's own id.
    EXPECT_EQ(plv->GetWord(0), 0x088B);
    EXPECT_TRUE(plv->GetRulerShown());
    EXPECT_FALSE(plv->GetPageLayoutView());
    plv->SetPageLayoutView(true);
    plv->SetWhiteSpaceHidden(true);
    plv->SetRulerShown(false);
    // 0x05 is the two flags just switched on. The ruler is shown by default, so its bit must have
    // been cleared for this value to come out.
    EXPECT_EQ(plv->GetFlags(), 0x05);
    for (auto [set, stored] : {std::pair{0, 0}, {3, 10}, {120, 120}, {500, 400}}) {
        plv->SetZoom(set);
        EXPECT_EQ(plv->GetZoom(), stored);
    }
    // A damaged short body reads as zeros and ignores the setters.
    auto shortPlv = TPlvRecord::Create(0x88B, std::vector<uint8_t>(4));
    shortPlv->SetZoom(100);
    shortPlv->SetPageLayoutView(true);
    EXPECT_EQ(shortPlv->GetZoom(), 0);
    EXPECT_FALSE(shortPlv->GetPageLayoutView());
}

TEST(PaneRecord, ExistingPanesAndCorrection)
{
    ExpectXlsErr([] { TPaneRecord::Create(0x41, std::vector<uint8_t>(9)); }, 4);
    const struct {
        // Pane 0 is bottom right, 1 top right, 2 bottom left and 3 top left. Without a column
        // split the right panes fall back to the left ones, and without a row split the lower ones
        // to the upper. In each case Corrected equals Active | Frozen: with rows only, active 1
        // gives 1 | 2 = 3.
        int32_t X, Y, Active, Frozen, Corrected;
    } cases[] = {
        // both splits: every pane exists
        {2, 3, 0, 0, 0}, {2, 3, 1, 0, 1}, {2, 3, 2, 0, 2}, {2, 3, 3, 0, 3},
        // rows only: panes 2 and 3
        {0, 3, 0, 2, 2}, {0, 3, 1, 2, 3}, {0, 3, 2, 2, 2},
        // columns only: panes 1 and 3
        {2, 0, 0, 1, 1}, {2, 0, 1, 1, 1}, {2, 0, 2, 1, 3},
        // no split: pane 3
        {0, 0, 0, 3, 3}, {0, 0, 1, 3, 3}, {0, 0, 2, 3, 3},
    };
    for (const auto& c : cases) {
        // Five words make up the ten bytes, with the column split before the row split.
        auto pane = TPaneRecord::Create(0x41, Bytes().u16(c.X).u16(c.Y).u16(0).u16(0).u16(c.Active).v);
        // Loading keeps what is stored.
        EXPECT_EQ(pane->GetActivePane(), c.Active);
        EXPECT_EQ(pane->FrozenActivePane(), c.Frozen) << c.X << "," << c.Y;
        pane->CorrectActivePane();
        EXPECT_EQ(pane->GetActivePane(), c.Corrected) << c.X << "," << c.Y << " active " << c.Active;
        EXPECT_TRUE(pane->PaneExists(c.Corrected));
    }
}

TEST(SheetView, FrozenPanesSetTheTypedRecords)
{
    TWindow window;
    TSheetViewRecords view(window);
    view.FreezePanes(2, 0);
    ASSERT_TRUE(window.Window2 && window.Pane);
    EXPECT_TRUE(window.Window2->GetFrozen());
    EXPECT_TRUE(window.Window2->GetFrozenNoSplit());
    EXPECT_EQ(window.Pane->GetSplitY(), 2);
    // Rows 0 and 1 are frozen, so the lower pane starts at row 2.
    EXPECT_EQ(window.Pane->GetTopRow(), 2);
    EXPECT_EQ(window.Pane->GetActivePane(), 2);
    // Pane 2 does not exist without rows frozen: the nearest is 3.
    view.FreezePanes(0, 3);
    // The active pane was 2 from the call before, and the correction starts from there. A fresh
    // choice for frozen columns would be pane 1.
    EXPECT_EQ(window.Pane->GetActivePane(), 3);
    view.FreezePanes(0, 0);
    EXPECT_FALSE(window.Window2->GetFrozen());
    // Unfreezing drops the PANE record altogether, while Window2 stays with its frozen flag
    // cleared.
    EXPECT_EQ(window.Pane, nullptr);
    // The PANE words stop at 65535 (65536 rows frozen must not write 0);
    // the view keeps the whole counts.
    view.FreezePanes(65536, 70000);
    EXPECT_EQ(window.Pane->GetSplitY(), 65536);
    EXPECT_EQ(window.Pane->GetSplitX(), 70000);
    EXPECT_EQ(window.Pane->GetTopRow(), 65536);
    EXPECT_EQ(window.Pane->GetWord(2), 65535);
    EXPECT_EQ(window.Pane->GetWord(0), 65535);
    view.SplitWindow(-5, 1 << 20);
    // A negative split counts as none, and a large one is kept whole while its word stops at
    // 65535.
    EXPECT_EQ(window.Pane->GetSplitX(), 0);
    EXPECT_EQ(window.Pane->GetSplitY(), 1 << 20);
    EXPECT_EQ(window.Pane->GetWord(2), 65535);
    view.FreezePanes(0, 0);

    view.SetZoom(150);
    ASSERT_TRUE(window.Scl);
    // The zoom is held in two records, and SetZoom has to write both so that they agree.
    EXPECT_EQ(window.Scl->GetZoom(), 150);
    EXPECT_EQ(window.Window2->GetNormalZoom(), 150);
    // A copy keeps the records' classes.
    auto copy = window.CopyTo(nullptr);
    EXPECT_EQ(copy->Scl->GetZoom(), 150);
    EXPECT_EQ(copy->Window2->GetNormalZoom(), 150);
}

TEST(SheetView, TheSelectionFollowsThePanesAndCopies)
{
    TWindow window;
    const std::vector<TXlsCellRange> ranges = {TXlsCellRange::Create(2, 3, 4, 300)};
    // An active cell of -1, -1 stands for none given; the range's top-left cell, row 2 and column
    // 3, is then reported as active.
    window.Selection.SetSelection(3, ranges, -1, -1, 0);
    window.Selection.SetSelection(1, {TXlsCellRange::Create(9, 9, 9, 9)}, 8, 8, 0);
    window.Selection.SetSelection(7, ranges, -1, -1, 0);  // no such pane
    EXPECT_EQ(window.Selection.PanesWithSelection(), 2);

    // Freezing moves the top-left pane's selection to the bottom-right one;
    // the others go.
    TSheetViewRecords(window).FreezePanes(1, 1);
    EXPECT_EQ(window.Selection.PanesWithSelection(), 1);
    ASSERT_TRUE(window.Selection.GetPane(0));
    EXPECT_EQ(window.Selection.GetActiveCell(0), std::make_pair(2, 3));
    EXPECT_EQ(window.Selection.GetSelection(0)[0].Right, 300);  // beyond the 256 columns of BIFF8
    TSheetViewRecords(window).FreezePanes(0, 0);
    // Unfreezing moves the selection back from pane 0 to pane 3, so a freeze and unfreeze loses
    // nothing of that pane's selection.
    EXPECT_EQ(window.Selection.GetSelection(3).size(), 1u);
    EXPECT_FALSE(window.Selection.GetPane(0));

    auto copy = window.CopyTo(nullptr);
    EXPECT_EQ(copy->Selection.GetSelection(3)[0].Bottom, 4);
    window.Selection.MovePane(3, 9);  // outside the panes: nothing changes
    EXPECT_EQ(window.Selection.PanesWithSelection(), 1);
}

TEST(LocaleRecords, CodePageAndCountry)
{
    const struct {
        unsigned Stored;
        int32_t Windows;
    } pages[] = {{1252, 1252}, {367, 20127}, {1200, 1200}, {32768, 10000}, {32769, 1252}, {932, 932}};
    for (const auto& p : pages) {
        auto record = TCodePageRecord::Create(0x42, Bytes().u16(p.Stored).v);
        EXPECT_EQ(record->GetCodePage(), static_cast<int32_t>(p.Stored));
        EXPECT_EQ(record->GetWindowsCodePage(), p.Windows) << p.Stored;
    }
    // An empty body is accepted and reads as 1252.
    EXPECT_EQ(TCodePageRecord::Create(0x42, {})->GetCodePage(), 1252);
    auto country = TCountryRecord::Create(0x8C, Bytes().u16(1).u16(49).v);
    EXPECT_EQ(country->GetUserInterfaceCountry(), 1);
    EXPECT_EQ(country->GetSystemCountry(), 49);
    auto made = TCountryRecord::CreateFromCountries(44, 33);
    EXPECT_EQ(made->GetSystemCountry(), 33);
    auto copy = StaticRecordCast<TCountryRecord>(made->Clone());
    EXPECT_EQ(copy->GetUserInterfaceCountry(), 44);
    // The body ends after the first word, so the missing system country reads as 0.
    EXPECT_EQ(TCountryRecord::Create(0x8C, Bytes().u16(7).v)->GetSystemCountry(), 0);
}
