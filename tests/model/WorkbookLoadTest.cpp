/*
 * Plays hand-built record lists into a TWorkbook through LoadFromStream and checks the model that
 * results: sheets and their kinds, records the load adds by itself, and error codes for damaged
 * streams. Small builders make one globals section and the sheet sections, Join strings them into
 * a single stream, and a mock loader tied to the workbook hands it out. The last tests drive
 * LoadFromXlsx with a part loader that logs its callbacks, so that their order can be compared.
 * Each test builds its own workbooks and shares no state with the others.
 */
#include "model/Workbook.h"
#include "MockRecordLoader.h"
#include "ModelTestUtil.h"

#include <algorithm>

#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;

namespace {

using TRecords = std::vector<TMockRecord>;

// Builds BOF, one directory record per name in the given order, the extra records, then EOF, so
// Globals({"A", "B"}) is four records. The number of names matters most: the load ends with that
// many sheets, whether the stream holds fewer sections or more.
TRecords Globals(std::vector<std::string> sheets, TRecords extra = {})
{
    TRecords r{BofRec(0x0005)};
    for (const auto& name : sheets)
        r.push_back(BoundSheetRec(name));
    r.insert(r.end(), extra.begin(), extra.end());
    r.push_back(EofRec());
    return r;
}

// The type goes into the BOF and decides which kind of sheet the load creates. Passing false for
// withEof leaves the section open, which is how the tests imitate a stream that was cut off.
TRecords Sheet(unsigned type, TRecords body = {}, bool withEof = true)
{
    TRecords r{BofRec(type)};
    r.insert(r.end(), body.begin(), body.end());
    if (withEof)
        r.push_back(EofRec());
    return r;
}

// Order is kept, as the loader sees the sections exactly in this sequence. A part can also be a
// bare list such as {EofRec()}, which puts a loose record between two sections.
TRecords Join(std::initializer_list<TRecords> parts)
{
    TRecords all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Takes the same row and column numbers as NumberRec, and is meant for cells that a test has
// filled with a number.
double NumberAt(const TSheet& sheet, int row, int col) { return sheet.Cells->GetCell(row, col).GetNumericValue().Value; }

// For tests that look only at the workbook, since the loader is gone on return; tests that set
// loader fields or read its counters build their own. With fakeEof true, a stream that runs out is
// closed by an EOF it does not contain.
void Load(TWorkbook& wb, TRecords records, bool fakeEof = true)
{
    TMockLoader loader(wb, std::move(records), fakeEof);
    wb.LoadFromStream(loader, nullptr);
}

} // namespace

TEST(WorkbookLoad, GlobalsThenTwoSheets)
{
    TWorkbook wb(nullptr, nullptr);
    // Window1Rec(1) makes the second sheet active, so that the check on ActiveSheet below cannot
    // pass on a default of 0.
    TMockLoader loader(wb, Join({Globals({"Data", "More"}, {Window1Rec(1)}),
                                 Sheet(0x10, {NumberRec(0, 0, 1.5)}),
                                 Sheet(0x10, {NumberRec(2, 1, 7)})}));
    std::u16string password;
    wb.LoadFromStream(loader, &password);

    ASSERT_EQ(wb.Sheets->Count(), 2);
    EXPECT_TRUE(wb.Loaded);
    EXPECT_EQ(wb.Globals->GetSheetName(1), u"More");
    EXPECT_EQ(wb.ActiveSheet(), 1);
    EXPECT_EQ(NumberAt(*wb.Sheets->GetSheet(0), 0, 0), 1.5);
    EXPECT_EQ(NumberAt(*wb.Sheets->GetSheet(1), 2, 1), 7.0);
    // The first sheet has a number at this position; finding nothing here shows that the sections
    // do not share a cell list.
    EXPECT_TRUE(wb.Sheets->GetSheet(1)->Cells->GetCell(0, 0).IsNil());
    for (int i = 0; i < 2; ++i) {
        TSheet& s = *wb.Sheets->GetSheet(i);
        EXPECT_EQ(s.SheetKind(), SheetKindWorksheet);
        EXPECT_TRUE(wb.IsWorkSheet(i));
        ASSERT_NE(s.GetBOF(), nullptr);
        EXPECT_EQ(s.GetBOF()->BofType(), 0x10);
        EXPECT_NE(s.GetEOF(), nullptr);
        EXPECT_EQ(s.Globals, wb.Globals.get());
    }
    // Sheets need distinct identifiers even when they come from the same load.
    EXPECT_FALSE(GuidEquals(wb.Sheets->GetSheet(0)->Guid, wb.Sheets->GetSheet(1)->Guid));
    EXPECT_EQ(wb.Globals->GetBOF()->BofType(), 0x05);
    EXPECT_EQ(loader.CurrentSheetIndex, 1);
    // The workbook loader is handed over once for the whole load, not once per sheet, and is no
    // longer held when the load ends.
    EXPECT_EQ(loader.WorkbookLoaderHandOvers, 1);
    EXPECT_FALSE(loader.WorkbookLoaderHeld);
    // A stream without a password leaves the caller's string as it was.
    EXPECT_TRUE(password.empty());
}

TEST(WorkbookLoad, SheetKindsByBof)
{
    TWorkbook wb(nullptr, nullptr);
    // The BOF types are 0x10 twice, then 0x20 and 0x40. The first two sections differ only by the
    // WSBOOL record, so the kind cannot be settled from the BOF alone.
    Load(wb, Join({Globals({"W", "D", "C", "M"}), Sheet(0x10), Sheet(0x10, {WsBoolRec(0x04D1)}), Sheet(0x20),
                   Sheet(0x40, {RawRec(0x0061, {0, 0})})}));
    ASSERT_EQ(wb.Sheets->Count(), 4);
    EXPECT_EQ(wb.SheetKind(0), SheetKindWorksheet);
    // A worksheet section whose WSBOOL has the dialog bit is a dialog sheet.
    EXPECT_EQ(wb.SheetKind(1), SheetKindDialog);
    // A dialog sheet still counts as a work sheet here; a chart does not, and GetWorkSheet gives
    // null for it instead of a wrongly typed pointer.
    EXPECT_TRUE(wb.IsWorkSheet(1));
    EXPECT_EQ(wb.SheetKind(2), SheetKindChart);
    EXPECT_TRUE(wb.Sheets->GetSheet(2)->IsChart());
    EXPECT_FALSE(wb.IsWorkSheet(2));
    EXPECT_EQ(wb.GetWorkSheet(2), nullptr);
    EXPECT_EQ(wb.SheetKind(3), SheetKindMacroSheet);
    // This flag comes from the 0x0061 record in the section's body.
    EXPECT_TRUE(wb.Sheets->GetSheet(3)->GetIntlMacro());
    EXPECT_TRUE(wb.Sheets->GetSheet(3)->Cells->IsMacroSheet());
    // Column data treats a macro sheet like a worksheet, although its sheet kind differs.
    EXPECT_TRUE(wb.Sheets->GetSheet(3)->ColInfo->IsWorksheet);
    // Chart sheets get the chart form of their view record.
    EXPECT_TRUE(wb.Sheets->GetSheet(2)->Window->IsChart);
}

TEST(WorkbookLoad, ModuleSectionIsKeptWhole)
{
    TWorkbook wb(nullptr, nullptr);
    // A module with a nested section, then a worksheet that must still load.
    Load(wb, Join({Globals({"Module1", "Sheet1"}),
                   Sheet(0x0006, {RawRec(0x1234, {1, 2}), BofRec(0x20), RawRec(0x1002), EofRec(), RawRec(0x5678)}),
                   Sheet(0x10, {NumberRec(0, 0, 3)})}));
    ASSERT_EQ(wb.Sheets->Count(), 2);
    TSheet& module = *wb.Sheets->GetSheet(0);
    EXPECT_NE(dynamic_cast<TZvUnsupportedSheet*>(&module), nullptr);
    EXPECT_EQ(module.SheetKind(), SheetKindUnsupported);
    // The section's own BOF is held apart and read through GetBOF, while its closing EOF is
    // counted: five body records plus that EOF make six.
    ASSERT_EQ(module.OtherRecords->Count(), 6);
    // 0x0809 and the first 0x000A are the nested BOF and EOF. The reader has to follow nesting:
    // stopping at the first EOF would lose 0x5678 from the module and leave it in front of the
    // next sheet.
    const int ids[] = {0x1234, 0x0809, 0x1002, 0x000A, 0x5678, 0x000A};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(module.OtherRecords->GetItem(i)->GetId(), ids[i]) << i;
    EXPECT_EQ(module.GetBOF()->BofType(), 0x0006);
    EXPECT_EQ(NumberAt(*wb.Sheets->GetSheet(1), 0, 0), 3.0);
}

TEST(WorkbookLoad, OnlyBofAndEofBetweenSections)
{
    // A stray EOF is skipped; any other record is a damaged file.
    TWorkbook ok(nullptr, nullptr);
    // Three loose EOFs, one after the globals and two between the sheets, must neither create a
    // sheet nor use up a directory entry.
    Load(ok, Join({Globals({"A", "B"}), {EofRec()}, Sheet(0x10), {EofRec(), EofRec()}, Sheet(0x10)}));
    EXPECT_EQ(ok.Sheets->Count(), 2);

    const TMockRecord stray[] = {LabelRec(0, 0, "x"), NumberRec(1, 1, 2), RawRec(0x0042, {0xE4, 0x04})};
    for (const auto& record : stray) {
        SCOPED_TRACE(record.Id);
        TWorkbook wb(nullptr, nullptr);
        // The stray record stands where the BOF of sheet B is expected. Code 4 is the invalid-file
        // error.
        ExpectXlsErr([&] { Load(wb, Join({Globals({"A", "B"}), Sheet(0x10), {record}, Sheet(0x10)})); }, 4);
    }
}

TEST(WorkbookLoad, SectionsOutOfPlaceAreDamage)
{
    struct Case {
        const char* what;
        TRecords records;
    };
    // The second globals case lists two names on purpose: with one name the load would be finished
    // after the first sheet and would not reach the second globals section. An empty directory
    // followed by a sheet is an error, unlike a surplus section after the last listed sheet, which
    // is left unread.
    const Case cases[] = {
        {"empty stream", {}},
        {"sheet before the globals", Join({Sheet(0x10), Globals({"A"})})},
        {"second globals", Join({Globals({"A", "B"}), Sheet(0x10), Globals({"C"})})},
        {"sheet without a directory entry", Join({Globals({}), Sheet(0x10)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TWorkbook wb(nullptr, nullptr);
        ExpectXlsErr([&] { Load(wb, c.records); }, 4);
    }
}

TEST(WorkbookLoad, MissingEofAtTheEndOfTheStream)
{
    // A loader that gives nothing past the end: every loop waiting for an
    // EOF stops with the invalid-file error instead of reading forever.
    struct Case {
        const char* what;
        TRecords records;
    };
    const Case cases[] = {
        {"globals", {BofRec(0x05), BoundSheetRec("A")}},
        {"worksheet", Join({Globals({"A"}), Sheet(0x10, {NumberRec(0, 0, 1)}, false)})},
        {"module", Join({Globals({"A"}), Sheet(0x06, {RawRec(0x1234)}, false)})},
        {"module with a nested section", Join({Globals({"A"}), Sheet(0x06, {BofRec(0x20), EofRec()}, false)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TWorkbook wb(nullptr, nullptr);
        // The false turns off the closing EOF that Load asks for by default, so the loops
        // themselves must notice the end of the stream.
        TMockLoader loader(wb, c.records, false);
        ExpectXlsErr([&] { wb.LoadFromStream(loader, nullptr); }, 4);
        // The longest case has six records, so a count near 100 would mean that a loop kept asking
        // after the end.
        EXPECT_LT(loader.Reads, 100);
    }
}

TEST(WorkbookLoad, StreamEndingEarlyKeepsOneSheetPerDirectoryEntry)
{
    // The BIFF8 reader ends a truncated stream with a fake EOF: the open
    // section closes, and the sheets whose sections never came are empty
    // worksheets, so that sheet indexes and names stay in step.
    TWorkbook wb(nullptr, nullptr);
    // Three names but two sections, and the second has no EOF. Sheet B must keep the cell read
    // before the cut, and sheet C must be made from nothing.
    Load(wb, Join({Globals({"A", "B", "C"}, {Window1Rec(2)}), Sheet(0x10, {NumberRec(0, 0, 1)}),
                   Sheet(0x10, {NumberRec(4, 0, 2)}, false)}));
    ASSERT_EQ(wb.Sheets->Count(), 3);
    EXPECT_EQ(wb.Globals->SheetCount(), 3);
    EXPECT_EQ(NumberAt(*wb.Sheets->GetSheet(1), 4, 0), 2.0);
    TSheet& missing = *wb.Sheets->GetSheet(2);
    EXPECT_EQ(missing.SheetKind(), SheetKindWorksheet);
    EXPECT_EQ(missing.Cells->Count(), 0);
    // No BOF or EOF for this sheet was in the stream; the load supplies both, so later code can
    // rely on them.
    EXPECT_NE(missing.GetBOF(), nullptr);
    EXPECT_NE(missing.GetEOF(), nullptr);
    EXPECT_NE(missing.SheetGlobals->DefaultRowHeight, nullptr);
    // The active index points at the sheet that was filled in. Without that sheet the index would
    // be out of range and selecting it could not work.
    EXPECT_EQ(wb.ActiveSheet(), 2);
    EXPECT_NO_THROW(wb.SetActiveSheet(wb.ActiveSheet()));
    EXPECT_TRUE(missing.IsSelected());

    // Ending inside the globals: every sheet is an empty worksheet.
    TWorkbook early(nullptr, nullptr);
    // The stream stops before the EOF of the globals, yet both listed sheets and that EOF must
    // exist afterwards.
    Load(early, {BofRec(0x05), BoundSheetRec("A"), BoundSheetRec("B")});
    EXPECT_EQ(early.Sheets->Count(), 2);
    EXPECT_NE(early.Globals->GetEOF(), nullptr);
}

TEST(WorkbookLoad, SectionsAfterTheLastSheetAreNotRead)
{
    TWorkbook wb(nullptr, nullptr);
    // The directory has one name, so reading stops after one section; the label in the second must
    // not matter.
    TMockLoader loader(wb, Join({Globals({"Only"}), Sheet(0x10), Sheet(0x10, {LabelRec(0, 0, "never")})}));
    wb.LoadFromStream(loader, nullptr);
    EXPECT_EQ(wb.Sheets->Count(), 1);
}

TEST(WorkbookLoad, FormatsWithoutGlobalsHoldOneWorksheet)
{
    TWorkbook wb(nullptr, nullptr);
    TMockLoader loader(wb, Join({Sheet(0x10, {NumberRec(0, 0, 5)}), Sheet(0x10, {NumberRec(0, 0, 6)})}));
    // Marks the stream as a format with no globals section. The first BOF then opens the only
    // sheet, and the section holding 6 is ignored.
    loader.Globals = false;
    wb.LoadFromStream(loader, nullptr);
    ASSERT_EQ(wb.Sheets->Count(), 1);
    EXPECT_EQ(NumberAt(*wb.Sheets->GetSheet(0), 0, 0), 5.0);
    EXPECT_TRUE(wb.Loaded);
}

TEST(WorkbookLoad, RequiredRecordsExistAfterLoad)
{
    TWorkbook wb(nullptr, nullptr);
    Load(wb, Join({Globals({"A"}), Sheet(0x10, {NumberRec(0, 0, 1)})}));
    TWorkbookGlobals& g = *wb.Globals;
    // The stream holds only a directory entry and one cell, so the window, font, XF, style and
    // fill records checked from here on were all added by the load.
    ASSERT_EQ(g.Window1.size(), 1u);
    EXPECT_EQ(g.Window1[0]->GetActiveSheet(), 0);
    EXPECT_EQ(g.Window1[0]->GetSelectedTabs(), 1);
    // The default cell XF brings the default format's font and the "Normal"
    // style with its style XF.
    const TZvFont standard = TZvFormat::CreateStandard().Font;
    ASSERT_EQ(g.Fonts.Count(), 1);
    EXPECT_EQ(g.Fonts.GetItem(0)->Font, standard);
    ASSERT_EQ(g.CellXFs.Count(), 1);
    ASSERT_EQ(g.StyleXFs.Count(), 1);
    EXPECT_FALSE(g.CellXFs.GetXF(0)->IsStyle);
    // Lower case on purpose: style names are found without regard to case.
    EXPECT_EQ(g.Styles.FindStyleXF(u"normal"), 0);
    // The outline styles, level 1 to 7, rows then columns, on style XFs 1..14.
    EXPECT_EQ(g.Styles.FindStyleXF(u"RowLevel_1"), 1);
    // Rows and columns alternate: level n has its row style at 2n - 1 and its column style at 2n,
    // so level 7 gives 13 and 14.
    EXPECT_EQ(g.Styles.FindStyleXF(u"ColLevel_1"), 2);
    EXPECT_EQ(g.Styles.FindStyleXF(u"ColLevel_7"), 14);
    // Index 14 lies beyond the single style XF stored above; the flag tells such an entry from a
    // style with an index of its own.
    EXPECT_TRUE(g.Styles.TryGetStyle(u"ColLevel_7")->Placeholder);
    // "Normal" plus two styles for each of seven levels: 1 + 2 * 7 = 15.
    EXPECT_EQ(g.Styles.Count(), 15);
    // The two fixed fills come first.
    ASSERT_GE(g.Patterns.Count(), 2);
    EXPECT_EQ(g.Patterns.GetPattern(1).Pattern, 18);
    EXPECT_EQ(g.GetDefaultFont(), standard);

    TSheet& s = *wb.Sheets->GetSheet(0);
    ASSERT_NE(s.SheetGlobals->Guts, nullptr);
    ASSERT_NE(s.SheetGlobals->DefaultRowHeight, nullptr);
    // In twentieths of a point, so 255 is 12.75 pt.
    EXPECT_EQ(s.SheetGlobals->GetDefaultRowHeight(), 255);
    ASSERT_NE(s.Window->Window2, nullptr);
    EXPECT_EQ(s.Window->GetOptions(), 0x00B6);
}

TEST(WorkbookLoad, OutlineStylesInTheFileAreKept)
{
    TWorkbook wb(nullptr, nullptr);
    // Set before the load to stand in for a style read from the file, which works because
    // LoadFromStream keeps the existing globals object.
    wb.Globals->Styles.SetStyle(u"RowLevel_2", 40);
    Load(wb, Join({Globals({"A"}), Sheet(0x10)}));
    // The automatic index for this style would be 2 * 2 - 1 = 3; finding 40 shows that the load
    // did not overwrite it.
    EXPECT_EQ(wb.Globals->Styles.FindStyleXF(u"RowLevel_2"), 40);
    EXPECT_FALSE(wb.Globals->Styles.TryGetStyle(u"RowLevel_2")->Placeholder);
    // The missing styles are still added around the kept one, and their indexes follow from the
    // level, not from the next free place.
    EXPECT_EQ(wb.Globals->Styles.FindStyleXF(u"ColLevel_2"), 4);
}

TEST(WorkbookLoad, RowRecordsAfterLoad)
{
    TWorkbook wb(nullptr, nullptr);
    Load(wb, Join({Globals({"A"}),
                   Sheet(0x10, {DefaultRowHeightRec(0, 300),
                                NumberRec(0, 0, 1),           // cells, no ROW record
                                RowRec(1, 300, 0),            // only the defaults
                                RowRec(2, 300, 0x02),         // outline level 2
                                RowRec(3, 300, 0x20),         // hidden, unlike the default
                                RowRec(4, 400, 0x40),         // height set by hand
                                RowRec(5, 300, 0)})}));       // defaults, last row
    TCellList& cells = *wb.Sheets->GetSheet(0)->Cells;
    // A row with cells needs a row record, so one is created, with the sheet's default height of
    // 300 and not the general 255.
    ASSERT_NE(cells.GetRowList(0)->GetRowRecord(), nullptr);
    EXPECT_EQ(cells.GetRowList(0)->GetRowRecord()->GetHeight(), 300);
    // This row repeats the defaults and has no cells, so its record says nothing and is dropped.
    // The next three rows differ by outline level, hidden state or height and keep theirs.
    EXPECT_FALSE(cells.HasRowRecord(1));
    EXPECT_TRUE(cells.HasRowRecord(2));
    EXPECT_TRUE(cells.HasRowRecord(3));
    EXPECT_TRUE(cells.HasRowRecord(4));
    // Rows 0 to 4 remain. Row 5 held only defaults and was the last, so the list shrinks past it.
    EXPECT_EQ(cells.Count(), 5);

    // Where the sheet's rows are hidden by default, a hidden row repeats the
    // default and a shown one does not.
    TWorkbook hidden(nullptr, nullptr);
    // The 0x02 in the default height record hides rows by default, which turns the comparison
    // round: 0x20 on row 0 now equals the default, and 0 on row 1 does not.
    Load(hidden, Join({Globals({"A"}), Sheet(0x10, {DefaultRowHeightRec(0x02, 300), NumberRec(3, 0, 1),
                                                    RowRec(0, 300, 0x20), RowRec(1, 300, 0)})}));
    TCellList& rows = *hidden.Sheets->GetSheet(0)->Cells;
    EXPECT_FALSE(rows.HasRowRecord(0));
    EXPECT_TRUE(rows.HasRowRecord(1));
    // The cell in row 3 sets the length, so dropping the record of row 0 does not shift or shorten
    // the list.
    EXPECT_EQ(rows.Count(), 4);
}

TEST(WorkbookLoad, OpeningPasswordReachesTheProtection)
{
    TWorkbook wb(nullptr, nullptr);
    TMockLoader loader(wb, Join({Globals({"A"}), Sheet(0x10)}));
    loader.HasPassword = true;
    loader.Password = u"secret";
    std::u16string password;
    // The password the loader ended up with is copied to the caller's string, which is how a
    // caller learns which one opened the file.
    wb.LoadFromStream(loader, &password);
    EXPECT_EQ(password, u"secret");
}

TEST(WorkbookLoad, ClearGivesAnEmptyModel)
{
    TWorkbook wb(nullptr, nullptr);
    Load(wb, Join({Globals({"A"}), Sheet(0x10)}));
    // Settings left on the old globals must not survive (an address comparison
    // would not tell: the allocator may hand the same block back).
    wb.Globals->Date1904 = true;
    // Clear must leave a usable globals object behind, as it is read right after and loaded into
    // again.
    wb.Clear();
    EXPECT_FALSE(wb.Globals->Date1904);
    EXPECT_EQ(wb.Sheets->Count(), 0);
    EXPECT_EQ(wb.Globals->SheetCount(), 0);
    EXPECT_FALSE(wb.Loaded);
    Load(wb, Join({Globals({"B", "C"}), Sheet(0x10), Sheet(0x10)}));
    // Had the old sheet stayed, the second load would give 1 + 2 = 3 sheets.
    EXPECT_EQ(wb.Sheets->Count(), 2);
}

TEST(WorkbookLoad, VirtualModeSkipsAndSeeks)
{
    // Sheets at records 5, 7 and 9 (the mock seeks by record number).
    TRecords records = Join({{BofRec(0x05), BoundSheetRec("One", 5), BoundSheetRec("Two", 7), BoundSheetRec("Three", 9),
                              EofRec()},
                             Sheet(0x10), Sheet(0x10), Sheet(0x10, {NumberRec(0, 0, 3)})});
    {
        TWorkbook wb(nullptr, nullptr);
        // The directory spells this name "Three", so requested names match without regard to case.
        TMockVirtualReader reader({u"three"});
        TMockLoader loader(wb, records);
        loader.VirtualReader = &reader;
        wb.LoadFromStream(loader, nullptr);
        // Skipped sheets still take their place, so the requested one keeps index 2.
        ASSERT_EQ(wb.Sheets->Count(), 3);
        EXPECT_EQ(reader.Starts, 1);
        EXPECT_EQ(wb.Sheets->GetSheet(0)->Cells->Count(), 0);
        EXPECT_EQ(NumberAt(*wb.Sheets->GetSheet(2), 0, 0), 3.0);
    }
    {
        TWorkbook wb(nullptr, nullptr);
        // The names are asked for against the directory order, One before Two, and that is refused
        // with code 90.
        TMockVirtualReader reader({u"Two", u"One"});
        TMockLoader loader(wb, records);
        loader.VirtualReader = &reader;
        ExpectXlsErr([&] { wb.LoadFromStream(loader, nullptr); }, 90);
    }
    {
        TWorkbook wb(nullptr, nullptr);
        // A name that is not in the directory gives code 9, checked by the helper for the other
        // error type.
        TMockVirtualReader reader({u"Four"});
        TMockLoader loader(wb, records);
        loader.VirtualReader = &reader;
        ExpectZvErr([&] { wb.LoadFromStream(loader, nullptr); }, 9);
    }
}

// --- Open XML part order -----------------------------------------------------

namespace {

// Logs each read callback under a short name. The workbook, styles and sheet callbacks also change
// the model, because the load depends on what they add. The public fields must be set before
// LoadFromXlsx runs.
class TMockPartLoader final : public IXlsxPartLoader {
public:
    std::vector<std::string> Calls;
    int32_t SheetsInWorkbook = 2;
    // Makes ReadSheet log its call but add no sheet.
    bool SkipSheetParts = false;
    int32_t FillsInStyles = 1;

    void ReadTheme(TWorkbook&) override { Calls.push_back("theme"); }
    void ReadWorkbookPart(TWorkbook& wb, bool& macroEnabled) override
    {
        Calls.push_back("workbook");
        for (int32_t i = 0; i < SheetsInWorkbook; ++i) {
            // Gives names S1, S2 with relation ids rId1, rId2. The digit is a single character, so
            // this holds for up to nine sheets.
            auto record = TBoundSheetRecord::CreateFromNames(0, u"", u"S" + std::u16string(1, u'1' + i));
            record->RelId = u"rId" + std::u16string(1, u'1' + i);
            wb.Globals->AddBoundSheet(std::move(record));
        }
        macroEnabled = true;
    }
    void ReadDocumentProperties(TWorkbook&) override { Calls.push_back("properties"); }
    void ReadCustomParts(TWorkbook&) override { Calls.push_back("custom"); }
    int32_t ExternalLinkCount() const override { return 2; }
    void ReadExternalLink(TWorkbook&, int32_t index) override { Calls.push_back("link" + std::to_string(index)); }
    void ReadDefinedNames(TWorkbook&) override { Calls.push_back("names"); }
    void ReadStyles(TWorkbook& wb) override
    {
        Calls.push_back("styles");
        for (int32_t i = 0; i < FillsInStyles; ++i) {
            TZvFillPattern fill = TZvFillPattern::CreateDefault();
            // Starts at 5 so that the file's fills cannot be mistaken for the fixed fill with
            // pattern 18.
            fill.Pattern = 5 + i;
            wb.Globals->Patterns.AppendPattern(fill);
        }
        wb.Globals->CellXFs.Add(TXFRecord::CreateFromValues(false, 0, 0, 0, 0, 0));
    }
    void ReadConnections(TWorkbook&) override { Calls.push_back("connections"); }
    void ReadXmlMaps(TWorkbook&) override { Calls.push_back("maps"); }
    void ReadSharedStrings(TWorkbook&) override { Calls.push_back("strings"); }
    void ReadSheet(TWorkbook& wb, int32_t index, const std::u16string& relId) override
    {
        // Appends "?" when the relation id does not belong to the index: index 0 must come with
        // rId1, otherwise the entry reads "sheet0?" and the comparison fails.
        Calls.push_back("sheet" + std::to_string(index) + (relId == u"rId" + std::u16string(1, u'1' + index) ? "" : "?"));
        if (!SkipSheetParts)
            wb.Sheets->Add(std::make_unique<TWorkSheet>(wb.Globals.get(), false, false, NewSheetGuid()));
    }
    void ReadVbaProject(TWorkbook&) override { Calls.push_back("vba"); }
};

} // namespace

TEST(WorkbookXlsxLoad, PartsInPackageOrder)
{
    TWorkbook wb(nullptr, nullptr);
    TMockPartLoader loader;
    bool macroEnabled = false;
    wb.LoadFromXlsx(loader, nullptr, macroEnabled);
    const std::vector<std::string> expected = {"theme", "workbook", "properties", "custom", "link0", "link1", "names",
                                               "styles", "connections", "maps", "strings", "sheet0", "sheet1", "vba"};
    EXPECT_EQ(loader.Calls, expected);
    EXPECT_TRUE(macroEnabled);
    EXPECT_TRUE(wb.Loaded);
    ASSERT_EQ(wb.Sheets->Count(), 2);
    // The mock adds a bare worksheet, so this record shows that sheets from a package are
    // completed just as those from a stream are.
    EXPECT_NE(wb.Sheets->GetSheet(1)->SheetGlobals->DefaultRowHeight, nullptr);
    EXPECT_NE(wb.Globals->GetBOF(), nullptr);
    // The styles part's one fill keeps index 0; the second default follows it.
    ASSERT_EQ(wb.Globals->Patterns.Count(), 2);
    EXPECT_EQ(wb.Globals->Patterns.GetPattern(0).Pattern, 5);
    EXPECT_EQ(wb.Globals->Patterns.GetPattern(1).Pattern, 18);
}

TEST(WorkbookXlsxLoad, SheetsStayInStepWithTheDirectory)
{
    {
        TWorkbook wb(nullptr, nullptr);
        TMockPartLoader loader;
        // A workbook part that lists no sheets is rejected as an invalid file.
        loader.SheetsInWorkbook = 0;
        bool macro = false;
        ExpectXlsErr([&] { wb.LoadFromXlsx(loader, nullptr, macro); }, 4);
    }
    {
        // A loader that skips a sheet part must not make the loop read the
        // same sheet again and again.
        TWorkbook wb(nullptr, nullptr);
        TMockPartLoader loader;
        loader.SkipSheetParts = true;
        bool macro = false;
        wb.LoadFromXlsx(loader, nullptr, macro);
        // Both skipped parts are replaced by sheets of the load's own, so the count still equals
        // the directory's.
        EXPECT_EQ(wb.Sheets->Count(), 2);
        EXPECT_EQ(std::count(loader.Calls.begin(), loader.Calls.end(), "sheet0"), 1);
    }
}
