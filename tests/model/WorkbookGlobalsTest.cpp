/*
 * Exercises the workbook-wide tables of a spreadsheet model: the sheet list with its name index,
 * cell formats and the borders, fills, fonts and styles they point to, the palette, single-value
 * settings, and pivot cache sources. Each test builds its own list or workbook, edits it through
 * the public calls and checks the answers, with numbered errors expected for refused input. The
 * tests with a random generator make the same edits to the real container and to a simpler model
 * and compare the two at every step. They draw from fixed seeds, so a failing step comes back on
 * the next run.
 */
#include "model/WorkbookGlobals.h"
#include "core/DefaultPalette.h"
#include "containers/PackagePartsAndRelationships.h"
#include "core/NumberConversions.h"
#include "core/StrUtils.h"
#include "core/StringComparer.h"
#include "model/XFRecord.h"
#include "model/XlsxPivots.h"
#include "ModelTestUtil.h"

#include <functional>
#include <random>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zv;
using namespace zv::test;

namespace {

// Lays the fields out in file order: four bytes of stream position, two of options, one with the
// character count, one width flag, then the characters. The count is a single byte, so names must
// stay under 256 characters, and the narrow form holds only characters below 256.
std::vector<uint8_t> BoundSheetBody(const std::u16string& name, bool wide, unsigned options = 0)
{
    Bytes b;
    b.u32(0x1234).u16(options).u8(static_cast<unsigned>(name.size())).u8(wide ? 1 : 0);
    for (char16_t c : name)
        wide ? b.u16(c) : b.u8(c);
    return b.v;
}

} // namespace

TEST(BoundSheets, RecordsAndTheNameIndex)
{
    // The options word 0x0201 splits into two bytes: the low one, 1, comes back as the visibility
    // byte and the high one, 2, as the sheet type.
    auto wide = TBoundSheetRecord::Create(0x85, BoundSheetBody(u"Ω-Daten", true, 0x0201));
    EXPECT_EQ(wide->GetSheetName(), u"Ω-Daten");
    EXPECT_EQ(wide->GetStreamPosition(), 0x1234u);
    EXPECT_EQ(wide->GetSheetType(), 2);
    EXPECT_EQ(wide->GetVisibilityByte(), 1);

    // A body too short for its fields (4), a name that runs past it (14).
    ExpectXlsErr([] { TBoundSheetRecord::Create(0x85, {0, 0, 0, 0, 0}); }, 4);
    // A full body here is 8 + 6 = 14 bytes. Dropping the last leaves a count of six characters
    // with only five behind it.
    std::vector<uint8_t> cut = BoundSheetBody(u"Sheet1", false);
    cut.pop_back();
    ExpectXlsErr([&] { TBoundSheetRecord::Create(0x85, cut); }, 14);

    TBoundSheetList list;
    list.Add(TBoundSheetRecord::Create(0x85, BoundSheetBody(u"Data", false)));
    // The list takes the record over, so wide must not be read after this line; that is why its
    // fields are checked first.
    list.Add(std::move(wide));
    // Names are compared without case, so DATA collides with Data. The look-ups that follow also
    // show that the refused record left the list and its index as they were.
    ExpectXlsErr([&] { list.Add(TBoundSheetRecord::CreateFromName(0, u"DATA", 0)); }, 35);
    EXPECT_EQ(list.IndexOf(u"data"), 0);
    EXPECT_EQ(list.IndexOf(u"ω-daten"), 1);
    // GetSheetIndex raises an error for an unknown name, whereas IndexOf answers -1, as the check
    // for Middle further down shows.
    ExpectZvErr([&] { list.Names().GetSheetIndex(u"Other"); }, 9);

    // An insert in the middle moves later sheets, so the index entry of the last sheet has to go
    // from 1 to 2.
    list.Insert(1, TBoundSheetRecord::CreateFromName(0, u"Middle", 0));
    EXPECT_EQ(list.GetSheetName(1), u"Middle");
    EXPECT_EQ(list.IndexOf(u"Ω-Daten"), 2);
    // A rename passes through the name clean-up: the slash becomes an underscore and the colon a
    // dot. The sheet is then found under the cleaned name, and the old name must be gone from the
    // index.
    list.SetSheetName(1, u"a/b:c");
    EXPECT_EQ(list.GetSheetName(1), u"a_b.c");
    EXPECT_EQ(list.IndexOf(u"a_b.c"), 1);
    EXPECT_EQ(list.IndexOf(u"Middle"), -1);
    // Renaming onto another sheet's name is refused with the same error as adding a duplicate.
    ExpectXlsErr([&] { list.SetSheetName(1, u"data"); }, 35);
    // The arguments are the first position and the number of sheets, so this removes only Data and
    // moves both other sheets down by one.
    list.Delete(0, 1);
    EXPECT_EQ(list.IndexOf(u"Ω-Daten"), 1);
    EXPECT_EQ(list.Count(), 2);
}

// Sheets inserted at the front, the end and between keep the order asked
// for, and each name finds its place.
TEST(BoundSheets, InsertsKeepTheOrder)
{
    TBoundSheetList list;
    std::vector<std::u16string> expected;
    for (int32_t i = 0; i < 60; ++i) {
        const std::u16string name = u"S" + IntToStr(i);
        // Takes turns between front, end and middle. S0 goes to 0, S1 to the end at 1, and S2 to 2
        // / 2 = 1, which gives S0, S2, S1.
        const int32_t at = i % 3 == 0 ? 0 : i % 3 == 1 ? list.Count() : list.Count() / 2;
        list.Insert(at, TBoundSheetRecord::CreateFromName(0, name, 0));
        expected.insert(expected.begin() + at, name);
    }
    ASSERT_EQ(list.Count(), static_cast<int32_t>(expected.size()));
    for (int32_t i = 0; i < list.Count(); ++i) {
        EXPECT_EQ(list.GetSheetName(i), expected[static_cast<size_t>(i)]);
        EXPECT_EQ(list.IndexOf(expected[static_cast<size_t>(i)]), i);
    }
}

TEST(BoundSheets, DeletingABlockKeepsTheRestInOrder)
{
    TBoundSheetList list;
    for (int32_t i = 0; i < 10; ++i)
        list.Add(TBoundSheetRecord::CreateFromName(0, u"S" + IntToStr(i), 0));
    // Checks names by position and positions by name, since the order and the index could go wrong
    // separately. A failed ASSERT leaves only this lambda, so the test itself carries on.
    auto expect = [&](std::vector<std::u16string> names) {
        ASSERT_EQ(list.Count(), static_cast<int32_t>(names.size()));
        for (int32_t i = 0; i < list.Count(); ++i) {
            EXPECT_EQ(list.GetSheetName(i), names[static_cast<size_t>(i)]);
            EXPECT_EQ(list.IndexOf(names[static_cast<size_t>(i)]), i);
        }
    };
    // Removes S3 to S6. S7 moves from position 7 to 3, so the index has to shift by the whole
    // block and not by one.
    list.Delete(3, 4);
    expect({u"S0", u"S1", u"S2", u"S7", u"S8", u"S9"});
    EXPECT_EQ(list.IndexOf(u"S4"), -1);
    list.Delete(4, 99);  // the count stops at the last sheet
    expect({u"S0", u"S1", u"S2", u"S7"});
    // A count of zero must change nothing; if it removed a sheet, the list checked below would
    // lack more than S0.
    list.Delete(0, 0);
    list.Delete(0, 1);
    expect({u"S1", u"S2", u"S7"});
}

// Inserts, deletes and renames in random order, each look-up checked against
// a plain list of the names in order.
TEST(BoundSheets, PositionsAnswerAsAPlainListDoes)
{
    TBoundSheetList list;
    std::vector<std::u16string> plain;
    std::mt19937 random(20261215);
    int32_t made = 0;
    // Gives a number from 0 to below - 1. The argument must be positive because it is a divisor,
    // hence the guards on an empty list before each deletion and rename.
    auto pick = [&](int32_t below) { return static_cast<int32_t>(random() % static_cast<uint32_t>(below)); };
    for (int32_t step = 0; step < 3000; ++step) {
        const int32_t count = static_cast<int32_t>(plain.size());
        // Half of the steps insert one name and a quarter delete one to three, about two on
        // average, so the list wavers in size instead of growing steadily.
        switch (pick(4)) {
        case 0:
        case 1: {
            const int32_t at = pick(count + 1);
            // Inserts and renames draw from the same counter, so no name is made twice and the
            // duplicate-name error cannot interrupt the run.
            const std::u16string name = u"S" + IntToStr(made++);
            list.Insert(at, TBoundSheetRecord::CreateFromName(0, name, 0));
            plain.insert(plain.begin() + at, name);
            break;
        }
        case 2:
            if (count > 0) {
                const int32_t at = pick(count);
                const int32_t n = 1 + pick(3);
                list.Delete(at, n);
                // The end is clamped by hand because erase needs a valid range, while Delete stops
                // at the last sheet by itself.
                plain.erase(plain.begin() + at, plain.begin() + std::min(count, at + n));
            }
            break;
        default:
            if (count > 0) {
                const int32_t at = pick(count);
                const std::u16string name = u"R" + IntToStr(made++);
                list.SetSheetName(at, name);
                plain[static_cast<size_t>(at)] = name;
            }
            break;
        }
        ASSERT_EQ(list.Count(), static_cast<int32_t>(plain.size()));
        // Ask about a few names, not all: a look-up between every edit
        // would hide an index left stale by several edits in a row.
        for (int32_t k = 0; k < 2 && !plain.empty(); ++k) {
            const int32_t at = pick(static_cast<int32_t>(plain.size()));
            ASSERT_EQ(list.IndexOf(plain[static_cast<size_t>(at)]), at) << "step " << step;
        }
        // Every seventh step checks the whole index, which catches wrong entries that the two
        // sampled names miss. The steps between leave several edits to pile up first.
        if (step % 7 == 0) {
            for (size_t i = 0; i < plain.size(); ++i) {
                ASSERT_EQ(list.Names().IndexOf(plain[i]), static_cast<int32_t>(i)) << "step " << step;
            }
        }
    }
}

TEST(BoundSheets, SheetIndexesStayWithinSixteenBits)
{
    TBoundSheetList list;
    // Fills the list to its limit, so that the next sheet must be refused whether it is appended
    // or put at the front. The final count shows that neither attempt left anything behind.
    for (int32_t i = 0; i < TBoundSheetList::MaxSheets; ++i)
        list.Add(TBoundSheetRecord::CreateFromName(0, u"S" + IntToStr(i), 0));
    ExpectXlsErr([&] { list.Add(TBoundSheetRecord::CreateFromName(0, u"One more", 0)); }, 51);
    ExpectXlsErr([&] { list.Insert(0, TBoundSheetRecord::CreateFromName(0, u"One more", 0)); }, 51);
    EXPECT_EQ(list.Count(), TBoundSheetList::MaxSheets);
}

TEST(BoundSheets, VisibilityAndValidNames)
{
    TBoundSheetList list;
    // Pairs of options and expected visibility. Only the low byte counts: 0x0102 answers as 2
    // does, and the value 3 answers as 0 does.
    const std::pair<unsigned, int> visibility[] = {{0, 2}, {1, 0}, {2, 1}, {3, 2}, {0x0102, 1}};
    for (size_t i = 0; i < std::size(visibility); ++i) {
        list.Add(TBoundSheetRecord::CreateFromName(visibility[i].first, u"S" + std::u16string(1, u'a' + i), 0));
        EXPECT_EQ(list.GetSheetVisible(static_cast<int32_t>(i)), visibility[i].second) << i;
    }
    // Setting the visibility rewrites the low byte and keeps the high one: 0x0102 becomes 0x0100
    // for 2, then 0x0101 for 0.
    list.SetSheetVisible(4, 2);
    EXPECT_EQ(list.GetItem(4)->GetOptions(), 0x0100);
    list.SetSheetVisible(4, 0);
    EXPECT_EQ(list.GetItem(4)->GetOptions(), 0x0101);

    const std::pair<std::u16string, std::u16string> names[] = {
        {u"a/b:c", u"a_b.c"},
        {u"", u" "},
        {u"Sheet'", u"Sheet_"},
        {u"[x]*?\\", u"_x____"},
        {u"0123456789012345678901234567890123456789", u"0123456789012345678901234567890"},
    };
    for (const auto& [text, valid] : names)
        EXPECT_EQ(TSheetNameList::MakeValidSheetName(text), valid);
}

TEST(WorkbookGlobals, RequiredRecordsOfAnEmptySection)
{
    TWorkbookGlobals g(nullptr);
    // Run on an empty workbook, this has to supply everything checked below: the opening and
    // closing records, one window, one cell format, one font, and the Normal style on style XF 0.
    g.EnsureRequiredRecords(true);
    ASSERT_NE(g.GetBOF(), nullptr);
    EXPECT_EQ(g.GetBOF()->Data, std::vector<uint8_t>(TBOFRecord::Template, TBOFRecord::Template + 16));
    EXPECT_NE(g.GetEOF(), nullptr);
    ASSERT_EQ(g.Window1.size(), 1u);
    EXPECT_EQ(g.Window1[0]->GetWidth(), 20985);
    EXPECT_EQ(g.Window1[0]->GetHeight(), 12615);
    EXPECT_EQ(g.GetWindowOptions(), 0x38);
    EXPECT_EQ(g.CellXFs.Count(), 1);
    EXPECT_EQ(g.Fonts.Count(), 1);
    EXPECT_EQ(g.Styles.GetStyleNameForXF(0), u"Normal");

    // A second pass changes nothing.
    g.EnsureRequiredRecords(true);
    EXPECT_EQ(g.Window1.size(), 1u);
    EXPECT_EQ(g.CellXFs.Count(), 1);
    EXPECT_EQ(g.Fonts.Count(), 1);
    EXPECT_EQ(g.Styles.Count(), 1);
}

TEST(WorkbookGlobals, XFNumberingOfABiff8File)
{
    TWorkbookGlobals g(nullptr);
    // The map must exist before the first AddXF, which sends each XF to the style or the cell list
    // and remembers where in the file it stood.
    g.CreateXFMap();
    // File order: two style XFs, a cell XF, a style XF, two cell XFs.
    const bool styles[] = {true, true, false, true, false, false};
    for (bool isStyle : styles)
        g.XFMap->AddXF(TXFRecord::CreateFromValues(isStyle, 0, 0, 0, 0, 0));
    EXPECT_EQ(g.StyleXFs.Count(), 3);
    EXPECT_EQ(g.CellXFs.Count(), 3);
    // File number and expected cell XF. The cell XFs at 2, 4 and 5 become 0, 1 and 2. Numbers that
    // belong to style XFs, or lie outside the six read, answer 0, so a damaged cell still gets a
    // usable format.
    const std::pair<int, int> cellXF[] = {{2, 0}, {4, 1}, {5, 2}, {0, 0}, {1, 0}, {3, 0}, {6, 0}, {-1, 0}, {70000, 0}};
    for (auto [file, cell] : cellXF)
        EXPECT_EQ(g.XFMap->GetCellXF(file), cell) << file;
    // File number 3 is the third style XF, hence 2. File number 2 is a cell XF, and asking for it
    // as a style answers 0.
    EXPECT_EQ(g.XFMap->GetStyleXF(3), 2);
    EXPECT_EQ(g.XFMap->GetStyleXF(2), 0);
    // Starts as true so that the check after the call proves the flag was written.
    bool isStyle = true;
    EXPECT_EQ(g.XFMap->GetXFWithKind(5, isStyle), 2);
    EXPECT_FALSE(isStyle);
    EXPECT_EQ(g.XFMap->GetXFWithKind(9, isStyle), 0);
    EXPECT_EQ(g.XFMap->TotalXFCount(), 6);
    g.FreeXFMap();
    EXPECT_EQ(g.XFMap, nullptr);

    // Writing numbers the cell XFs after the style XFs.
    EXPECT_EQ(g.CellXFToBiff8(0, 0), 15);
    EXPECT_EQ(g.CellXFToBiff8(-3, 0), 0);
    // The three style XFs come first, so cell XF 2 stands at 3 + 2 = 5, and the 1 passed with it
    // makes 6.
    EXPECT_EQ(g.CellXFToBiff8(2, 1), 6);
}

TEST(WorkbookGlobals, EqualBordersAndFillsAreSharedAfterLoad)
{
    TWorkbookGlobals g(nullptr);
    // The two fixed fills have to be in place first, so that the solid fills below land at 2 and
    // 3, clear of them.
    g.Patterns.EnsureDefaultFills();
    TZvBorders thin = TZvBorders::CreateDefault();
    thin.Left.Style = 1;
    TZvFillPattern solid = TZvFillPattern::CreateDefault();
    solid.Pattern = TZvFillPattern::PatternSolid;
    // Open XML appends every element, equal ones included.
    int32_t b1 = g.Borders.AppendBorder(TZvBorders::CreateDefault());
    int32_t b2 = g.Borders.AppendBorder(thin);
    int32_t b3 = g.Borders.AppendBorder(thin);
    int32_t f1 = g.Patterns.AppendPattern(solid);
    int32_t f2 = g.Patterns.AppendPattern(solid);
    // The fourth and fifth arguments are the border and fill indexes. Two cell XFs and one style
    // XF are spread over the equal borders b2 and b3, and the last cell XF uses entry 0 of both
    // tables.
    g.CellXFs.Add(TXFRecord::CreateFromValues(false, 0, 0, b2, f1, 0));
    g.CellXFs.Add(TXFRecord::CreateFromValues(false, 0, 0, b3, f2, 0));
    g.StyleXFs.Add(TXFRecord::CreateFromValues(true, 0, 0, b2, 1, 0));
    g.CellXFs.Add(TXFRecord::CreateFromValues(false, 0, 0, b1, 0, 0));

    // Equal entries are joined by pointing each XF at the last of them, so b2 gives way to b3 and
    // f1 to f2. The entries stay in their tables; only the indexes and the usage counts change.
    g.MakeXFsUnique();
    EXPECT_EQ(g.CellXFs.GetXF(0)->BorderIndex, b3);
    EXPECT_EQ(g.CellXFs.GetXF(1)->BorderIndex, b3);
    EXPECT_EQ(g.StyleXFs.GetXF(0)->BorderIndex, b3);
    EXPECT_EQ(g.CellXFs.GetXF(0)->FillIndex, f2);
    EXPECT_EQ(g.StyleXFs.GetXF(0)->FillIndex, 1);
    // Entry 0 of the borders and the fixed fills are never redirected.
    EXPECT_EQ(g.CellXFs.GetXF(2)->BorderIndex, b1);
    EXPECT_EQ(g.CellXFs.GetXF(2)->FillIndex, 0);
    EXPECT_EQ(g.Borders.UsageCount(b2), 0u);
    // Both thin cell XFs and the style XF now share b3, which makes three uses and leaves none for
    // b2.
    EXPECT_EQ(g.Borders.UsageCount(b3), 3u);
}

TEST(WorkbookGlobals, BorderAndFillTables)
{
    TBorderList borders;
    TZvBorders thin = TZvBorders::CreateDefault();
    thin.Top.Style = 1;
    // AddBorder, unlike AppendBorder, looks for an equal entry first. The third call therefore
    // answers 0 again and raises the usage of that entry to 2.
    EXPECT_EQ(borders.AddBorder(thin), 0);
    EXPECT_EQ(borders.AddBorder(TZvBorders::CreateDefault()), 1);
    EXPECT_EQ(borders.AddBorder(thin), 0);
    EXPECT_EQ(borders.UsageCount(0), 2u);
    ExpectIndexOutOfBounds([&] { borders.GetBorder(2); });

    TPatternList fills;
    fills.EnsureDefaultFills();
    // The second call must add nothing, because the fixed fills are expected at positions 0 and 1
    // only.
    fills.EnsureDefaultFills();
    ASSERT_EQ(fills.Count(), 2);
    EXPECT_EQ(fills.GetPattern(0).Pattern, TZvFillPattern::PatternNone);
    EXPECT_EQ(fills.GetPattern(1).Pattern, 18);
    TZvFillPattern gradient = TZvFillPattern::CreateDefault();
    gradient.Pattern = TZvFillPattern::PatternGradient;
    // A fill marked as a gradient but otherwise left at its defaults is refused instead of being
    // stored.
    ExpectXlsErr([&] { fills.AddPattern(gradient); }, 86);
}

TEST(WorkbookGlobals, DefaultFontFollowsTheNormalStyle)
{
    TWorkbookGlobals g(nullptr);
    EXPECT_EQ(g.GetDefaultFont(), TZvFont::CreateDefault());
    // The size tells the position: the font at list position p has size 200 + 20 * p, so each size
    // checked below shows which font was chosen.
    for (int size : {200, 220, 240, 260, 280, 300}) {
        TZvFont f = TZvFont::CreateDefault();
        f.Size = size;
        g.Fonts.AddFontRecord(TFontRecord::CreateFromFont(f));
    }
    EXPECT_EQ(g.GetDefaultFont().Size, 200);  // no style XFs: the first font
    g.StyleXFs.Add(TXFRecord::CreateFromValues(true, 1, 0, 0, 0, 0));
    g.StyleXFs.Add(TXFRecord::CreateFromValues(true, 5, 0, 0, 0, 0));
    EXPECT_EQ(g.GetDefaultFont().Size, 220);  // no "Normal": style XF 0
    // From here the style table decides: Normal points to style XF 1, whose font index is 5.
    g.Styles.SetStyle(u"Normal", 1);
    // BIFF font index 5 is list position 4.
    EXPECT_EQ(g.GetDefaultFont().Size, 280);
    // There is no style XF 7, so the choice falls back to style XF 0 with font 1, size 220.
    g.Styles.SetStyle(u"Normal", 7);
    EXPECT_EQ(g.GetDefaultFont().Size, 220);
    // Index 4 is skipped in BIFF font numbering and answers the first font here. Indexes above it
    // are one ahead of the list, so 6 means position 5, size 300.
    EXPECT_EQ(g.Fonts.GetFont(4).Size, 200);
    EXPECT_EQ(g.Fonts.GetFont(6).Size, 300);
}

TEST(WorkbookGlobals, UnknownRecordsByPlace)
{
    TWorkbookGlobals g(nullptr);
    g.AddOtherRecord(MakeRecord<TxBaseRecord>(0x1111, std::vector<uint8_t>()));
    // The flag is state that the caller sets around a block of records. AddOtherRecord reads it to
    // choose between the encryption records and the general ones.
    g.InInterfaceBlock = true;
    g.AddOtherRecord(MakeRecord<TxBaseRecord>(0x00C1, std::vector<uint8_t>{0, 0}));
    g.InInterfaceBlock = false;
    ASSERT_EQ(g.OtherRecords.Count(), 1);
    EXPECT_EQ(g.OtherRecords.GetItem(0)->GetId(), 0x1111);
    ASSERT_EQ(g.FileEncryption.Records.Count(), 1);
    EXPECT_EQ(g.FileEncryption.Records.GetItem(0)->GetId(), 0x00C1);

    // NAME and NAMECMT go to the names, in file order, wherever they stand.
    g.AddOtherRecord(MakeRecord<TxBaseRecord>(0x0018, std::vector<uint8_t>()));
    g.InInterfaceBlock = true;
    g.AddOtherRecord(MakeRecord<TxBaseRecord>(0x0894, std::vector<uint8_t>()));
    g.InInterfaceBlock = false;
    g.AddOtherRecord(MakeRecord<TxBaseRecord>(0x0018, std::vector<uint8_t>()));
    ASSERT_EQ(g.Names.Count(), 3);
    // The record added inside the interface block stands between the other two, so its place
    // follows the order of the calls and not the flag.
    EXPECT_EQ(g.Names.GetItem(1)->GetId(), 0x0894);
    EXPECT_EQ(g.OtherRecords.Count(), 1);
    EXPECT_EQ(g.FileEncryption.Records.Count(), 1);
}

TEST(WorkbookGlobals, BookViews)
{
    TWorkbookGlobals g(nullptr);
    EXPECT_EQ(g.ActiveSheet(), 0);
    // Nine 16-bit words. The ones checked below are a width of 0, options 0xFF, active sheet 3,
    // first tab 2 and four selected tabs. With two windows, the questions put to the workbook are
    // answered by the first.
    g.AddWindow1(TWindow1Record::Create(0x3D, Bytes().u16(0).u16(0).u16(0).u16(0).u16(0xFF).u16(3).u16(2).u16(4).u16(600).v));
    g.AddEmptyWindow1();
    EXPECT_EQ(g.ActiveSheet(), 3);
    EXPECT_EQ(g.FirstTab(), 2);
    // A stored width of 0 is answered as 1.
    EXPECT_EQ(g.Window1[0]->GetWidth(), 1);
    // Only the bits of 0x3B are passed through, so 0xFF reads as 0x3B. Writing 0 clears just those
    // bits and keeps the others: 0xFF without 0x3B is 0xC4.
    EXPECT_EQ(g.GetWindowOptions(), 0x3B);
    g.SetWindowOptions(0x00);
    EXPECT_EQ(g.Window1[0]->GetOptions(), 0xC4);
    // Choosing a sheet also resets the tab state of the first window, with the first tab going
    // from 2 to 0 and the selected count from 4 to 1. The second window stays as it was.
    g.SetActiveSheet(1);
    EXPECT_EQ(g.ActiveSheet(), 1);
    EXPECT_EQ(g.FirstTab(), 0);
    EXPECT_EQ(g.Window1[0]->GetSelectedTabs(), 1);
    EXPECT_EQ(g.Window1[1]->GetActiveSheet(), 0);
    // Ten bytes cannot hold the nine words, which need 18.
    ExpectXlsErr([] { TWindow1Record::Create(0x3D, std::vector<uint8_t>(10)); }, 4);
}

TEST(WorkbookGlobals, Palette)
{
    TWorkbookGlobals g(nullptr);
    EXPECT_EQ(g.GetColorPalette(1).ToArgb(), GetDefaultPaletteColor(1).ToArgb());
    EXPECT_TRUE(g.PaletteContains(GetDefaultPaletteColor(20)));
    // The palette has 56 entries, so 55 is the last valid index and both neighbours of the range
    // are refused.
    ExpectXlsErr([&] { g.GetColorPalette(56); }, 31);
    ExpectXlsErr([&] { g.GetColorPalette(-1); }, 31);
    ExpectXlsErr([&] { g.SetColorPalette(56, TUIColor::FromRgb(1, 2, 3)); }, 31);  // the getter's error, not an unrelated one
    // Reading defaults and failing to set a colour must not create a palette record.
    EXPECT_EQ(g.Palette, nullptr);

    // The first colour set creates the record. The other entries have to keep their default
    // colours, as entry 6 shows.
    g.SetColorPalette(5, TUIColor::FromRgb(0x12, 0x34, 0x56));
    ASSERT_NE(g.Palette, nullptr);
    EXPECT_EQ(g.GetColorPalette(5).ToArgbUnsigned(), 0xFF123456u);
    EXPECT_EQ(g.GetColorPalette(6).ToArgb(), GetDefaultPaletteColor(6).ToArgb());
    EXPECT_TRUE(g.PaletteContains(TUIColor::FromRgb(0x12, 0x34, 0x56)));
    // An index outside the palette gives the fallback colour here, where GetColorPalette would
    // raise an error.
    EXPECT_EQ(g.GetPaletteColorOrDefault(60, TUIColor::FromRgb(1, 1, 1)).ToArgbUnsigned(), 0xFF010101u);

    // A PALETTE record read from a file with fewer entries than 56.
    g.Palette = TPaletteRecord::Create(0x0092, Bytes().u16(2).u32(0x00ABCDEF).u32(0x00112233).v);
    EXPECT_EQ(g.GetColorPalette(1).ToArgbUnsigned(), 0xFF332211u);
    EXPECT_EQ(g.GetColorPalette(30).ToArgb(), GetDefaultPaletteColor(30).ToArgb());
    // Writing entry 40 of a two-entry record has to make room for it without losing the colours
    // read from the file.
    g.SetColorPalette(40, TUIColor::FromRgb(9, 9, 9));
    EXPECT_EQ(g.GetColorPalette(1).ToArgbUnsigned(), 0xFF332211u);
    EXPECT_EQ(g.GetColorPalette(40).ToArgbUnsigned(), 0xFF090909u);
}

TEST(WorkbookGlobals, SettingsRecords)
{
    TWorkbookGlobals g(nullptr);
    // Defaults without the records.
    EXPECT_FALSE(g.HasMacros());
    EXPECT_EQ(g.GetCodeName(), u"");
    EXPECT_TRUE(g.GetSaveExternalLinkValues());
    EXPECT_FALSE(g.GetHideBordersOfUnselectedTables());
    EXPECT_EQ(g.GetUpdateLinks(), 0);
    EXPECT_EQ(g.GetCalcThreadCount(), -1);
    EXPECT_FALSE(g.GetForceFullCalculation());
    EXPECT_FALSE(g.GetCompressPictures());
    EXPECT_TRUE(g.GetCheckCompatibility());

    g.SetHasMacros(true);
    // Both records are present at once, so that turning macros off is seen to remove the two of
    // them.
    g.ObNoMacros = MakeRecord<TObNoMacrosRecord>(0x01BD, std::vector<uint8_t>());
    EXPECT_TRUE(g.HasMacros());
    g.SetHasMacros(false);
    EXPECT_EQ(g.ObProj, nullptr);
    EXPECT_EQ(g.ObNoMacros, nullptr);

    g.SetCodeName(u"ThisWorkbook");
    EXPECT_EQ(g.GetCodeName(), u"ThisWorkbook");
    // An empty code name removes the record instead of storing an empty one.
    g.SetCodeName(u"");
    EXPECT_EQ(g.CodeName, nullptr);

    g.SetSaveExternalLinkValues(false);
    g.SetUpdateLinks(2);
    g.SetHideBordersOfUnselectedTables(true);
    EXPECT_FALSE(g.GetSaveExternalLinkValues());
    EXPECT_EQ(g.GetUpdateLinks(), 2);
    EXPECT_TRUE(g.GetHideBordersOfUnselectedTables());
    // All three settings share one word: 0x0001 for not saving link values, 2 shifted left by 5
    // bits = 0x0040 for the update mode, and 0x0100 for the hidden borders.
    EXPECT_EQ(g.BookBool->GetWord(0), 0x0141);

    // The -1 has to stay last, because it removes the record and the check after the loop expects
    // none.
    const std::pair<int, int> threads[] = {{4, 4}, {0, 0}, {1, 1}, {-1, -1}};
    for (auto [set, get] : threads) {
        g.SetCalcThreadCount(set);
        EXPECT_EQ(g.GetCalcThreadCount(), get) << set;
    }
    EXPECT_EQ(g.MtrSettings, nullptr);

    g.SetForceFullCalculation(true);
    g.SetCompressPictures(true);
    g.SetCheckCompatibility(false);
    EXPECT_TRUE(g.GetForceFullCalculation());
    EXPECT_TRUE(g.GetCompressPictures());
    EXPECT_FALSE(g.GetCheckCompatibility());
    // Going back to the default drops each record, so a setting left at its default takes no
    // record.
    g.SetForceFullCalculation(false);
    g.SetCheckCompatibility(true);
    EXPECT_EQ(g.ForceFullCalculation, nullptr);
    EXPECT_EQ(g.Compat12, nullptr);

    // Records read from a file too short for their fields answer the defaults
    // (a loader that keeps plain records hands them over in their classes).
    g.MtrSettings = KeptRecordAs<TMTRSettingsRecord>(MakeRecord<TxBaseRecord>(0x089A, std::vector<uint8_t>(6)));
    g.BookBool = KeptRecordAs<TBookBoolRecord>(MakeRecord<TxBaseRecord>(0x00DA, std::vector<uint8_t>(1)));
    // A record that is present but cut short answers 0, not the -1 given when there is no record
    // at all.
    EXPECT_EQ(g.GetCalcThreadCount(), 0);
    EXPECT_TRUE(g.GetSaveExternalLinkValues());
}

TEST(WorkbookGlobals, DeletingSheetsOfAWorkbookWithMacros)
{
    TWorkbookGlobals g(nullptr);
    // Position 0, three sheets, named from the first free number: Sheet1 to Sheet3. The single
    // insert at 1 then gives Sheet1, Sheet4, Sheet2, Sheet3.
    g.InsertSheets(0, 0, 3, u"Sheet");
    EXPECT_EQ(g.SheetCount(), 3);
    EXPECT_EQ(g.GetSheetName(2), u"Sheet3");
    g.InsertSheets(1, 0, 1, u"Sheet");
    EXPECT_EQ(g.GetSheetName(1), u"Sheet4");
    g.SetHasMacros(true);
    // Deleting is refused while the workbook has macros, and the same kind of call succeeds once
    // they are gone.
    ExpectXlsErr([&] { g.DeleteSheets(0, 1); }, 47);
    g.SetHasMacros(false);
    // Takes away Sheet1 and Sheet4, which leaves Sheet2 in front.
    g.DeleteSheets(0, 2);
    EXPECT_EQ(g.SheetCount(), 2);
    EXPECT_EQ(g.GetSheetName(0), u"Sheet2");
}

TEST(WorkbookGlobals, NewSheetsTakeTheFirstFreeDefaultName)
{
    // The search for a free number may start where the last one ended only
    // while no name goes: a rename or a deletion frees a number again.
    TWorkbookGlobals g(nullptr);
    auto front = [&] {
        g.InsertSheets(0, 0, 1, u"Sheet");
        return g.GetSheetName(0);
    };
    EXPECT_EQ(front(), u"Sheet1");
    EXPECT_EQ(front(), u"Sheet2");
    g.BoundSheets.Add(TBoundSheetRecord::CreateFromName(0, u"SHEET3", 0));  // case is ignored
    EXPECT_EQ(front(), u"Sheet4");
    g.SetSheetName(g.BoundSheets.IndexOf(u"Sheet2"), u"Two");
    EXPECT_EQ(front(), u"Sheet2");
    EXPECT_EQ(front(), u"Sheet5");
    g.DeleteSheets(g.BoundSheets.IndexOf(u"Sheet1"), 1);
    // One call can fill a gap and then jump: 1 is free again, 2 to 5 are taken, so the two new
    // sheets are Sheet1 and Sheet6.
    g.InsertSheets(1, 0, 2, u"Sheet");
    EXPECT_EQ(g.GetSheetName(1), u"Sheet1");
    EXPECT_EQ(g.GetSheetName(2), u"Sheet6");
    // Another base starts from 1; the first base again finds what it left.
    g.InsertSheets(0, 0, 1, u"Hoja");
    EXPECT_EQ(g.GetSheetName(0), u"Hoja1");
    EXPECT_EQ(front(), u"Sheet7");
    EXPECT_EQ(g.BoundSheets.FirstFreeName(u"Sheet"), u"Sheet8");
    EXPECT_EQ(g.BoundSheets.FirstFreeName(u"Sheet"), u"Sheet8");  // asked, not taken
    // Clearing the list frees every number, so the remembered starting point has to go as well.
    g.BoundSheets.Clear();
    EXPECT_EQ(front(), u"Sheet1");
}

// The search resumes where it ended only while no name of the base below it
// went: inserts, renames (to names of the base in any case, with leading
// zeros, or others) and deletions in random order, each search checked
// against one from 1.
TEST(WorkbookGlobals, FreeNameSearchAnswersAsASearchFromOneDoes)
{
    // The bases cover a short one, one with a character that must be replaced, and lengths around
    // the 31-character limit. With thirty characters, a one-digit number still fits, but from 10
    // on the base loses its last letter.
    for (const std::u16string base : {u"Sheet", u"Blatt/", u"Twenty-two characters!", u"Thirty characters long, nearly",
                                      u"A base of forty characters, cut to fit 1"}) {
        TWorkbookGlobals g(nullptr);
        std::mt19937 random(20261216);
        auto pick = [&](int32_t below) { return static_cast<int32_t>(random() % static_cast<uint32_t>(below)); };
        // The reference answer: it counts from 1 each time and remembers nothing. It ends because
        // the list is finite and the numbers give different names.
        const auto firstFree = [&] {
            for (int32_t k = 1;; ++k) {
                const std::u16string name = TBoundSheetList::NumberedName(base, k);
                if (g.BoundSheets.IndexOf(name) < 0)
                    return name;
            }
        };
        int32_t made = 0;
        for (int32_t step = 0; step < 1500; ++step) {
            const int32_t count = g.SheetCount();
            switch (pick(3)) {
            case 0:
                g.InsertSheets(pick(count + 1), 0, 1 + pick(2), base);
                break;
            case 1:
                if (count > 0) {
                    const int32_t at = pick(count);
                    // Adding a digit, cleaning the name and taking the digit off again gives the
                    // part of the base that stands before a one-digit number, with replaced
                    // characters and the length limit already applied.
                    const std::u16string valid = TSheetNameList::MakeValidSheetName(base + u"0");
                    const std::u16string stem = valid.substr(0, valid.size() - 1);
                    // Four kinds of new name: the base in capitals with a small number, the number
                    // with a leading zero, and two that are no numbered name. The first may take a
                    // number the search would find free; the second looks like a number but takes
                    // none.
                    const std::u16string names[] = {StrToUpperInvariant(stem) + IntToStr(1 + pick(12)),
                                                    stem + u"0" + IntToStr(1 + pick(12)), stem + u"x" + IntToStr(made),
                                                    u"Other" + IntToStr(made)};
                    const std::u16string name = TSheetNameList::MakeValidSheetName(names[pick(4)]);
                    ++made;
                    // A taken name is skipped, since renaming to it would raise the duplicate-name
                    // error.
                    if (g.BoundSheets.IndexOf(name) < 0)
                        g.SetSheetName(at, name);
                }
                break;
            default:
                if (count > 1)
                    g.DeleteSheets(pick(count), 1 + pick(2));
                break;
            }
            ASSERT_EQ(g.BoundSheets.FirstFreeName(base), firstFree()) << "step " << step;
        }
    }
}

// A base as long as a sheet name or longer: the number takes the end of it,
// so a search among taken names ends at a name of its own.
TEST(WorkbookGlobals, FreeNameOfALongBaseKeepsTheNumber)
{
    const std::u16string base = u"A base of forty characters, long, long!";
    TWorkbookGlobals g(nullptr);
    // The cut base takes position 0 and holds no number, so the numbered sheets start at position
    // 1.
    g.BoundSheets.Add(TBoundSheetRecord::CreateFromName(0, TSheetNameList::MakeValidSheetName(base), 0));
    for (int32_t k = 1; k <= 9; ++k)
        g.InsertSheets(g.SheetCount(), 0, 1, base);
    EXPECT_EQ(g.GetSheetName(1), base.substr(0, 30) + u"1");
    EXPECT_EQ(g.GetSheetName(9), base.substr(0, 30) + u"9");
    // With 1 to 9 taken, two digits are needed, and the base gives up one more character: 29 + 2 =
    // 31.
    EXPECT_EQ(g.BoundSheets.FirstFreeName(base), base.substr(0, 29) + u"10");
    // Thirty-one characters: the same names as the longer base.
    const std::u16string full = base.substr(0, 31);
    EXPECT_EQ(g.BoundSheets.FirstFreeName(full), full.substr(0, 29) + u"10");
    // The slash becomes an underscore and the length is counted with the prefix: 6 + 24 + 1 = 31.
    // No name of this stem is taken, so the number is 1.
    EXPECT_EQ(g.BoundSheets.FirstFreeName(u"Blatt/" + full), u"Blatt_" + full.substr(0, 24) + u"1");
}

TEST(Styles, BuiltInNames)
{
    // Levels count from 0 in the record and from 1 in the name, so level 2 is RowLevel_3.
    EXPECT_EQ(BuiltInStyleName(1, 2), u"RowLevel_3");
    EXPECT_EQ(BuiltInStyleName(2, 0), u"ColLevel_1");
    EXPECT_EQ(BuiltInStyleName(60, -1), u"INTERNAL__60");
    EXPECT_EQ(BuiltInStyleName(53, -1), u"Explanatory Text");
    // Name, expected id and expected level. Case and outer spaces are ignored. RowLevel_0 and
    // RowLevel_10 fall outside the levels, and the INTERNAL__ form is written for unnamed ids but
    // not read back.
    const std::tuple<std::u16string, int, int> names[] = {
        {u" heading 1 ", 16, -1}, {u"RowLevel_0", -1, -1}, {u"RowLevel_10", -1, -1},
        {u"colLevel_4", 2, 3},    {u"NORMAL", 0, -1},      {u"INTERNAL__60", -1, -1},
    };
    for (const auto& [name, id, level] : names) {
        // The 99 is a value no answer uses, which shows that the level is written even when the
        // name is not recognised.
        int32_t l = 99;
        EXPECT_EQ(BuiltInStyleIdFromName(name, l), id);
        EXPECT_EQ(l, level);
    }
    EXPECT_EQ(GetBuiltInStyleCategory(20), 2);
    EXPECT_EQ(GetBuiltInStyleCategory(54), 0);

    TStyleRecordList styles;
    // A style name needs 1 to 255 characters, and each end of the range has its own error.
    ExpectZvErr([&] { styles.SetStyle(u"", 1); }, 154);
    ExpectZvErr([&] { styles.SetStyle(std::u16string(256, u'x'), 1); }, 155);
    EXPECT_EQ(styles.FindStyleXF(u""), -1);
    // Two names on the same XF: the look-up by XF answers Normal, although Mine was set first.
    styles.SetStyle(u"Mine", 0);
    styles.SetStyle(u"Normal", 0);
    EXPECT_EQ(styles.GetStyleNameForXF(0), u"Normal");
    styles.SetStyle(u"Heading 1", 3);
    EXPECT_EQ(styles.TryGetStyle(u"heading 1")->BuiltInId, 16);
    EXPECT_EQ(styles.GetStyleNameForXF(3), u"Heading 1");
    EXPECT_EQ(styles.GetStyleNameForXF(9), u"");
}

TEST(WorkbookGlobals, PaletteInLabAndKeptContent)
{
    TWorkbookGlobals g(nullptr);
    // The Lab form of an entry is that of its colour, also after a change.
    for (int32_t index : {0, 17, 55})
        EXPECT_EQ(g.GetColorPaletteLab(index).Distance(TLabColor::FromColor(g.GetColorPalette(index))), 0.0) << index;
    // The Lab form of entry 17 was already asked for above, so a kept value would be out of date
    // unless the change drops it.
    g.SetColorPalette(17, TUIColor::FromRgb(0x10, 0x80, 0xF0));
    EXPECT_EQ(g.GetColorPaletteLab(17).Distance(TLabColor::FromColor(TUIColor::FromRgb(0x10, 0x80, 0xF0))), 0.0);
    for (int32_t index : {-1, 56})
        ExpectXlsErr([&] { g.GetColorPaletteLab(index); }, 31);

    EXPECT_FALSE(g.HasPivotOrSlicerContent());
    g.TimelineCaches.push_back(u"xl/timelineCaches/timelineCache1.xml");
    EXPECT_TRUE(g.HasPivotOrSlicerContent());
    g.TimelineCaches.clear();
    // An empty cache list is not content yet; only the cache added to it makes the answer true.
    g.PivotCachesX15 = std::make_unique<TXlsxPivotCacheList>();
    EXPECT_FALSE(g.HasPivotOrSlicerContent());
    g.PivotCachesX15->Add(std::make_unique<TXlsxPivotCache>());
    EXPECT_TRUE(g.HasPivotOrSlicerContent());

    g.Package.OtherParts.push_back(std::make_unique<TPartsAndRelationships>());
    g.ClearPartsAndRelationships();
    EXPECT_TRUE(g.Package.OtherParts.empty());
}

namespace zv {
namespace {

// The sheet names of every worksheet source of the list, cache by cache.
std::vector<std::vector<std::u16string>> PivotSourceSheets(const TXlsxPivotCacheList& list)
{
    std::vector<std::vector<std::u16string>> sheets;
    for (int32_t i = 0; i < list.Count(); ++i) {
        sheets.emplace_back();
        for (const TXlsxPivotRecord& r : list.GetItem(i).Records) {
            if (r.Source && r.Source->Worksheet)
                sheets.back().push_back(r.Source->Worksheet->Sheet);
            if (r.Source && r.Source->Consolidation)
                for (const TRangeSet& set : r.Source->Consolidation->RangeSets)
                    sheets.back().push_back(set.Source.Sheet);
        }
    }
    return sheets;
}

// Renaming a source sheet visits only the caches kept as naming it. Through
// caches added, sources changed in place and renames (case variants, names
// given back, names no cache uses), every source names what a rename of
// each source, compared without case, gives.
TEST(PivotCaches, SourceSheetsFollowRenamesAsAWalkOverEverySourceDoes)
{
    std::mt19937 random(5);
    const auto any = [&random](size_t n) { return random() % n; };
    // Turns each ASCII small letter into a capital half of the time. Letters such as ö and ß are
    // left alone.
    const auto cased = [&](std::u16string name) {
        for (char16_t& c : name)
            if (any(2) && c >= u'a' && c <= u'z')
                c = static_cast<char16_t>(c - 32);
        return name;
    };
    // Names the sources may use. The empty one must stay last, because the rename step leaves out
    // the last entry when it picks a name.
    std::vector<std::u16string> pool = {u"data", u"sales", u"größe", u""};
    TXlsxPivotCacheList list;
    std::vector<std::vector<std::u16string>> model;
    int32_t fresh = 0;
    for (int32_t step = 0; step < 600; ++step) {
        SCOPED_TRACE(step);
        switch (any(5)) {
        case 0: {
            auto cache = std::make_unique<TXlsxPivotCache>();
            TXlsxPivotRecord record;
            record.Source = std::make_unique<TCacheSource>();
            model.emplace_back();
            if (any(2)) {
                record.Source->Worksheet = std::make_unique<TWorksheetSource>();
                record.Source->Worksheet->Sheet = cased(pool[any(pool.size())]);
                model.back().push_back(record.Source->Worksheet->Sheet);
            } else {
                record.Source->Consolidation = std::make_unique<TConsolidation>();
                // The limit is drawn again at each check. The first pass always runs and a fourth
                // never can, so a cache gets one to three range sets.
                for (size_t k = 0; k < 1 + any(3); ++k) {
                    record.Source->Consolidation->RangeSets.emplace_back();
                    record.Source->Consolidation->RangeSets.back().Source.Sheet = cased(pool[any(pool.size())]);
                    model.back().push_back(record.Source->Consolidation->RangeSets.back().Source.Sheet);
                }
            }
            cache->Records.push_back(std::move(record));
            list.Add(std::move(cache));
            break;
        }
        case 1:
            if (list.Count() > 0) {
                const size_t i = any(static_cast<size_t>(list.Count()));
                TXlsxPivotCache& cache = list.GetItem(static_cast<int32_t>(i));
                if (cache.Records[0].Source->Worksheet) {
                    // The sheet is changed through the reference, without a call that tells the
                    // list. A later rename has to take the new name into account all the same.
                    cache.Records[0].Source->Worksheet->Sheet = cased(pool[any(pool.size())]);
                    model[i][0] = cache.Records[0].Source->Worksheet->Sheet;
                }
            }
            break;
        default: {
            const std::u16string from = cased(pool[any(pool.size() - 1)]);
            // One rename in three only changes the case of the name. The others run through 26
            // endings, so earlier names return after a while.
            std::u16string to = any(3) == 0 ? cased(from) : u"sheet_" + std::u16string(1, static_cast<char16_t>(u'a' + ++fresh % 26));
            list.RenameSourceSheet(from, to);
            // The reference rename walks over every source and skips empty names. It stores the
            // new spelling exactly, because the final comparison respects case.
            for (auto& sources : model)
                for (std::u16string& sheet : sources)
                    if (!sheet.empty() && GetOrdinalIgnoreCaseComparer().Equals(sheet, from))
                        sheet = to;
            // The pool follows the rename, so later steps keep picking names that sources really
            // use.
            for (std::u16string& name : pool)
                if (!name.empty() && GetOrdinalIgnoreCaseComparer().Equals(name, from))
                    name = to;
            // Adds a name that no source uses yet. It goes to the front so that the empty name
            // stays last.
            if (any(4) == 0)
                pool.insert(pool.begin(), to + u"x");
            break;
        }
        }
        ASSERT_EQ(PivotSourceSheets(list), model);
    }
}

} // namespace
} // namespace zv

// Cell formats edited every way their list allows (added, changed, replaced,
// emptied, deleted from the middle or the end, sorted, cleared) between
// changes and deletions of the styles they are based on: a style change
// reaches exactly the cell formats a walk over the whole list finds, in the
// same order, and the list's lookup by values answers as before.
TEST(CellXFs, StyleChangesReachWhatAWalkOverEveryFormatFinds)
{
    for (const uint32_t seed : {3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const auto pick = [&random](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
        // The ranges are kept small on purpose: equal formats turn up often, and the look-ups by
        // value find something.
        const auto values = [&](int32_t parent) {
            TXFValues v;
            v.Parent = parent;
            v.FontIndex = pick(3);
            v.FormatIndex = pick(4);
            v.HAlignment = pick(3);
            v.LinkedStyle.NumberFormat = pick(2) == 0;
            v.LinkedStyle.Font = pick(2) == 0;
            v.LinkedStyle.Alignment = pick(2) == 0;
            v.LinkedStyle.Automatic = false;
            return v;
        };
        // Both lists get the same edits except for style changes and deletions. There, indexed
        // uses the call under test and walked the plain walk below.
        TXFRecordList indexed, walked;
        // The edit runs twice, so random values have to be drawn before it is passed in. A draw
        // inside it would give the two lists different formats.
        const auto both = [&](const std::function<void(TXFRecordList&)>& edit) {
            edit(indexed);
            edit(walked);
        };
        // The walk the index replaces, from the last cell format to the first.
        const auto walk = [&](int32_t styleXF, const TXFRecord* style, bool deleted) {
            for (int32_t i = walked.Count() - 1; i >= 0; --i) {
                const TXFRecord* xf = walked.GetXF(i);
                if (!xf || xf->Parent != styleXF)
                    continue;
                // For a deleted style the format falls back to parent 0 and style is not read,
                // which is why null may be passed. Otherwise the format takes its values from the
                // changed style.
                walked.ReplaceXF(i, [&](TXFRecord& x) {
                    if (deleted)
                        x.Parent = 0;
                    else
                        x.ApplyParentStyle(*style);
                });
            }
        };
        // Picks a position that still holds a format, or gives -1 if there is none. Emptied places
        // remain in the list as null, and a change in place needs a record to work on.
        const auto anyKept = [&]() {
            std::vector<int32_t> kept;
            for (int32_t i = 0; i < indexed.Count(); ++i)
                if (indexed.GetXF(i))
                    kept.push_back(i);
            return kept.empty() ? -1 : kept[static_cast<size_t>(pick(static_cast<int32_t>(kept.size())))];
        };
        for (int32_t step = 0; step < 1500; ++step) {
            SCOPED_TRACE(step);
            const int32_t parent = pick(6);
            const int32_t at = indexed.Count() > 0 ? pick(indexed.Count()) : -1;
            // Of twelve equal chances, three add a format, two delete a style and two change one.
            // The rest go to single edits, look-ups and the rare sort or clear.
            switch (pick(12)) {
            case 0:
            case 1:
            case 2: {
                const TXFValues v = values(parent);
                both([&](TXFRecordList& l) { l.Add(TXFRecord::CreateFromValues(v)); });
                break;
            }
            case 3:
                if (const int32_t i = anyKept(); i >= 0)
                    both([&](TXFRecordList& l) { l.ReplaceXF(i, [&](TXFRecord& x) { x.Parent = parent; }); });
                break;
            case 4:
                if (at >= 0) {
                    const bool empty = pick(6) == 0;
                    const TXFValues v = values(parent);
                    both([&](TXFRecordList& l) { l.SetXF(at, empty ? nullptr : TXFRecord::CreateFromValues(v)); });
                }
                break;
            case 5:
                if (at >= 0) {
                    // Half of the removals take the last format, so that cutting the end is tested
                    // as often as taking one from anywhere.
                    const int32_t i = pick(2) ? at : indexed.Count() - 1;
                    const bool extract = pick(2) == 0;
                    both([&](TXFRecordList& l) {
                        if (extract)
                            l.Extract(i);
                        else
                            l.Delete(i);
                    });
                }
                break;
            case 6:
            case 7: {
                // The style is gone, so null goes in its place and the flag alone says what to do.
                indexed.UpdateChangedStyleInCellXF(parent, nullptr, true);
                walk(parent, nullptr, true);
                break;
            }
            case 8:
            case 9: {
                TXFValues v = values(TXFRecord::NoParent);
                v.IsStyle = true;
                const TRecordPtr<TXFRecord> style = TXFRecord::CreateFromValues(v);
                indexed.UpdateChangedStyleInCellXF(parent, style.get(), false);
                walk(parent, style.get(), false);
                break;
            }
            case 10:
                // Sorting comes up about once in 96 steps and clearing about once in 480, which
                // leaves the list time to grow in between.
                if (const int32_t kind = pick(40); kind < 5)
                    both([](TXFRecordList& l) { l.Sort(); });
                else if (kind == 5)
                    both([](TXFRecordList& l) { l.Clear(); });
                break;
            default: {
                // A lookup by values between the edits.
                const TXFValues v = values(parent);
                // Both the answer and the position found must agree, so the order of the lists
                // counts as well as their content.
                int32_t a = -1, b = -1;
                ASSERT_EQ(indexed.FindXF(v, a), walked.FindXF(v, b));
                ASSERT_EQ(a, b);
                break;
            }
            }
            // Compares the whole lists after every step, empty places included, so a format that
            // was missed or wrongly changed shows up at the step that caused it.
            ASSERT_EQ(indexed.Count(), walked.Count());
            for (int32_t i = 0; i < indexed.Count(); ++i) {
                const TXFRecord* x = indexed.GetXF(i);
                const TXFRecord* y = walked.GetXF(i);
                ASSERT_EQ(x == nullptr, y == nullptr) << "format " << i;
                if (x) {
                    ASSERT_TRUE(x->Equals(*y)) << "format " << i << ": parent " << x->Parent << " against "
                                               << y->Parent;
                }
            }
        }
    }
}
