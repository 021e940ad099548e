/*
 * Tests how sheets are created, copied, cleared and kept in lists, and how a workbook keeps its
 * sheets and their selection in step with its bound sheet records. Small builders make worksheets
 * with known contents, which the tests then clone, insert or replace before reading the results
 * back through the public members. Two longer tests drive a sheet list with pseudo-random edits
 * and compare it after the edits with a plain model or a fresh scan, because the list remembers
 * selections and rule-holding sheets between calls. The last part covers the notes of a sheet,
 * whose lookup index has to follow replacements, deletions, copies and moves.
 */
#include "model/CellNote.h"
#include "model/RecordList.h"
#include "model/Sheet.h"
#include "model/SheetView.h"
#include "model/Workbook.h"
#include "MockRecordLoader.h"
#include "ModelTestUtil.h"

#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;

namespace {

// The globals are only borrowed, so they must outlive the returned sheet; the tests declare them
// first for that reason. The required records are added here because tests dereference
// DefaultRowHeight, Window2 and Setup without checking for null.
std::unique_ptr<TWorkSheet> NewWorkSheet(TWorkbookGlobals* globals)
{
    auto sheet = std::make_unique<TWorkSheet>(globals, false, false, NewSheetGuid());
    sheet->EnsureRequiredRecords();
    return sheet;
}

TRecordPtr<TCodeNameRecord> CodeNameRecord()
{
    // An empty pointer says that no CONTINUE record goes with the data.
    TRecordPtr<TContinueRecord> none;
    // The body is a 16-bit character count, a zero byte and the characters in 8 bits each: 2 + 1 +
    // 6 = 9 bytes. The count of 6 has to match the length of "Tabla1".
    return MakeRecord<TCodeNameRecord>(Bytes().u16(6).u8(0).chars8("Tabla1").v, none);
}

// A worksheet with cells, settings and kept records.
std::unique_ptr<TWorkSheet> FilledSheet(TWorkbookGlobals* globals)
{
    auto sheet = NewWorkSheet(globals);
    sheet->Cells->SetNumberValue(0, 0, 0, 1.25);
    sheet->Cells->SetNumberValue(3, 2, 0, 9);
    sheet->Cells->SetText(1, 1, 0, u"text");
    // 330 differs from the 255 of a new sheet, so a test can tell a copied height from a default
    // one.
    sheet->SheetGlobals->DefaultRowHeight->SetHeight(330);
    sheet->OtherRecords->Add(MakeRecord<TxBaseRecord>(0x1234, std::vector<uint8_t>{1, 2, 3}));
    sheet->MergedCells->AddRange(0, 0, 1, 1);
    sheet->CodeName = CodeNameRecord();
    sheet->ColInfo->StandardWidth = 2500;
    // The source is selected on purpose, so that the clone test can show that a copy comes out
    // deselected.
    sheet->SetSelected(true);
    return sheet;
}

} // namespace

// The first flag leaves out the settings members such as SheetGlobals and Window, and the second
// leaves out the content members such as Cells and ColInfo. With both set the sheet's members stay
// null, so getters have to cope with that.
TEST(Sheet, CreationOptions)
{
    TWorkbookGlobals globals(nullptr);
    TGuid guid = NewSheetGuid();
    TWorkSheet all(&globals, false, false, guid);
    EXPECT_NE(all.SheetGlobals, nullptr);
    EXPECT_NE(all.Cells, nullptr);
    EXPECT_TRUE(all.ColInfo->IsWorksheet);
    EXPECT_TRUE(GuidEquals(all.Guid, guid));

    TWorkSheet contentOnly(&globals, true, false, guid);
    EXPECT_EQ(contentOnly.SheetGlobals, nullptr);
    EXPECT_EQ(contentOnly.Window, nullptr);
    EXPECT_NE(contentOnly.Cells, nullptr);

    TWorkSheet none(&globals, true, true, guid);
    EXPECT_EQ(none.Cells, nullptr);
    EXPECT_EQ(none.ColInfo, nullptr);
    // A sheet without members still answers its defaults.
    EXPECT_EQ(none.GetDefaultRowHeight(), 255);
    // Window is null here, and the answer is false instead of a null dereference.
    EXPECT_FALSE(none.IsSelected());

    TMacroSheet macro(&globals, false, false, guid);
    EXPECT_TRUE(macro.Cells->IsMacroSheet());
    TZvUnsupportedSheet kept(&globals, false, false, guid);
    EXPECT_FALSE(kept.ColInfo->IsWorksheet);
}

TEST(Sheet, EnsureRequiredRecordsByKind)
{
    TWorkbookGlobals globals(nullptr);
    // Each sheet is paired with the type its BOF record should report. The pointers have the base
    // type, so the calls below go through the TSheet interface for the three kinds alike.
    const std::pair<std::unique_ptr<TSheet>, int> sheets[] = {
        {std::make_unique<TWorkSheet>(&globals, false, false, NewSheetGuid()), 0x10},
        {std::make_unique<TZvChart>(&globals, false, false, NewSheetGuid()), 0x20},
        {std::make_unique<TMacroSheet>(&globals, false, false, NewSheetGuid()), 0x40},
    };
    for (const auto& [sheet, type] : sheets) {
        // Puts the BOF type into a failure message, since the same assertions run for three kinds
        // of sheet.
        SCOPED_TRACE(type);
        sheet->EnsureRequiredRecords();
        ASSERT_NE(sheet->GetBOF(), nullptr);
        EXPECT_EQ(sheet->GetBOF()->BofType(), type);
        EXPECT_NE(sheet->GetEOF(), nullptr);
        EXPECT_NE(sheet->SheetGlobals->Guts, nullptr);
        EXPECT_NE(sheet->Window->Window2, nullptr);
    }
    // Records the sheet has are kept.
    TWorkSheet sheet(&globals, false, false, NewSheetGuid());
    // The four bytes are two little-endian words: options 0x0002, then height 0x012C, which is
    // 300. A height other than 255 shows whether the record was replaced.
    sheet.SheetGlobals->DefaultRowHeight = TDefaultRowHeightRecord::Create(0x0225, {0x02, 0x00, 0x2C, 0x01});
    sheet.EnsureRequiredRecords();
    // 300 means that EnsureRequiredRecords filled in what was absent and left this record alone.
    EXPECT_EQ(sheet.SheetGlobals->DefaultRowHeight->GetHeight(), 300);
    // Rows hidden by default are 0 twips high.
    EXPECT_EQ(sheet.GetDefaultRowHeight(), 0);
}

TEST(Sheet, CloneIsADeepCopyWithItsOwnIdentity)
{
    TWorkbookGlobals globals(nullptr);
    auto source = FilledSheet(&globals);
    TSheetInfo info(0, 0, 1, &globals, &globals, source.get(), nullptr, false);
    std::unique_ptr<TSheet> copy = source->Clone(info);

    // Clone reports the new sheet through the info as well as returning it. The info holds a plain
    // pointer, while the caller owns the copy.
    EXPECT_EQ(info.DestSheet, copy.get());
    // The copy comes back as a TSheet pointer, so the cast checks that the real type survived.
    EXPECT_NE(dynamic_cast<TWorkSheet*>(copy.get()), nullptr);
    EXPECT_FALSE(GuidEquals(copy->Guid, source->Guid));
    // The source has a code name, but the clone gets none, so the two sheets do not end up with
    // the same one.
    EXPECT_EQ(copy->CodeName, nullptr);
    EXPECT_FALSE(copy->IsSelected());
    EXPECT_TRUE(source->IsSelected());
    EXPECT_EQ(copy->Cells->GetCell(0, 0).GetNumericValue().Value, 1.25);
    EXPECT_EQ(copy->Cells->GetCell(3, 2).GetNumericValue().Value, 9.0);
    // Text cells refer to an entry of the string table, so this follows the copied cell to its
    // entry and compares the text there.
    EXPECT_EQ(copy->Cells->GetCell(1, 1).GetSSTEntry()->Text(), u"text");
    EXPECT_EQ(copy->SheetGlobals->DefaultRowHeight->GetHeight(), 330);
    EXPECT_EQ(copy->GetDefaultRowHeight(), 330);
    ASSERT_EQ(copy->OtherRecords->Count(), 1);
    EXPECT_EQ(copy->OtherRecords->GetItem(0)->GetId(), 0x1234);
    EXPECT_EQ(copy->MergedCells->Count(), 1);
    EXPECT_EQ(copy->ColInfo->StandardWidth, 2500);
    EXPECT_TRUE(copy->ColInfo->IsWorksheet);
    // The BOF is a record of its own with the same type, not a second pointer to the source's
    // record.
    EXPECT_NE(copy->GetBOF(), source->GetBOF());
    EXPECT_EQ(copy->GetBOF()->BofType(), 0x10);

    // Nothing is shared: changing the source leaves the copy alone.
    source->Cells->SetNumberValue(0, 0, 0, -1);
    source->SheetGlobals->DefaultRowHeight->SetHeight(100);
    source->OtherRecords->Clear();
    // Destroying the source makes the reads below depend on what the copy holds itself; a pointer
    // borrowed from the source would dangle here.
    source.reset();
    EXPECT_EQ(copy->Cells->GetCell(0, 0).GetNumericValue().Value, 1.25);
    EXPECT_EQ(copy->SheetGlobals->DefaultRowHeight->GetHeight(), 330);
    EXPECT_EQ(copy->OtherRecords->Count(), 1);
}

TEST(Sheet, CloneKeepsTheKindsOwnMembers)
{
    TWorkbookGlobals globals(nullptr);
    TMacroSheet macro(&globals, false, false, NewSheetGuid());
    // The flag belongs to macro sheets, so a clone that copied just the common sheet members would
    // lose it.
    macro.SetIntlMacro(true);
    TSheetInfo info(0, 0, 0, &globals, &globals, &macro, nullptr, false);
    auto copy = macro.Clone(info);
    EXPECT_EQ(copy->SheetKind(), SheetKindMacroSheet);
    EXPECT_TRUE(copy->GetIntlMacro());
    EXPECT_TRUE(copy->Cells->IsMacroSheet());

    TZvChart chart(&globals, false, false, NewSheetGuid());
    chart.ChartRecords.Add(MakeRecord<TxBaseRecord>(0x1002, std::vector<uint8_t>(16)));
    TSheetInfo chartInfo(0, 0, 0, &globals, &globals, &chart, nullptr, false);
    auto chartCopy = chart.Clone(chartInfo);
    // The assertion is fatal, so the static_cast below is reached only when the copy really is a
    // chart.
    ASSERT_TRUE(chartCopy->IsChart());
    EXPECT_EQ(static_cast<TZvChart&>(*chartCopy).ChartRecords.Count(), 1);
}

TEST(Sheet, CloneIntoAnotherWorkbook)
{
    TWorkbookGlobals source(nullptr);
    TWorkbookGlobals dest(nullptr);
    auto sheet = FilledSheet(&source);
    TSheetInfo info(0, 0, 0, &source, &dest, sheet.get(), nullptr, false);
    // The info compares source and destination globals; two different objects mean two workbooks.
    EXPECT_TRUE(info.IsOtherWorkbook());
    auto copy = sheet->Clone(info);
    EXPECT_EQ(copy->Globals, &dest);
    // ColInfo keeps its own pointer to the globals, which must be redirected too. Left as it was,
    // it would refer to the source workbook after that is gone.
    EXPECT_EQ(copy->ColInfo->Globals, &dest);
}

TEST(Sheet, CopySettingsOnlyLeavesTheContentsEmpty)
{
    TWorkbookGlobals globals(nullptr);
    auto source = FilledSheet(&globals);
    // Set in addition to what FilledSheet does, to cover a second column setting besides
    // StandardWidth.
    source->ColInfo->DefColChars = 10;
    TSheetInfo info(0, 0, 0, &globals, &globals, source.get(), nullptr, false);
    auto copy = source->CopySettingsOnly(info);
    EXPECT_EQ(info.DestSheet, copy.get());
    // Cells and merged ranges are content and start empty, whereas row height, column defaults and
    // the other records below count as settings and are carried over.
    EXPECT_EQ(copy->Cells->Count(), 0);
    EXPECT_EQ(copy->MergedCells->Count(), 0);
    EXPECT_EQ(copy->SheetGlobals->DefaultRowHeight->GetHeight(), 330);
    EXPECT_EQ(copy->OtherRecords->Count(), 1);
    EXPECT_EQ(copy->ColInfo->DefColChars, 10);
    EXPECT_EQ(copy->ColInfo->StandardWidth, 2500);
    EXPECT_FALSE(GuidEquals(copy->Guid, source->Guid));
}

TEST(Sheet, ClearSheetKeepsOnlyIdentityAndCodeName)
{
    TWorkbookGlobals globals(nullptr);
    TSheetList list;
    list.Add(FilledSheet(&globals));
    TSheet* old = list.GetSheet(0);
    // Copied by value before the replacement, because old cannot be read once the list has let go
    // of the sheet.
    TGuid guid = old->Guid;

    // ClearSheet builds a new sheet instead of emptying the old one, and SetSheet puts it in the
    // old one's place. The argument is evaluated first, so old is still alive while it is read;
    // afterwards the pointer must not be used.
    list.SetSheet(0, old->ClearSheet());
    TSheet& fresh = *list.GetSheet(0);
    EXPECT_TRUE(GuidEquals(fresh.Guid, guid));
    EXPECT_EQ(fresh.SheetKind(), SheetKindWorksheet);
    ASSERT_NE(fresh.CodeName, nullptr);
    // Only the sizes are compared, against a newly built record of the same nine bytes.
    EXPECT_EQ(fresh.CodeName->GetData().size(), CodeNameRecord()->GetData().size());
    EXPECT_EQ(fresh.Cells->Count(), 0);
    EXPECT_EQ(fresh.OtherRecords->Count(), 0);
    // Back to the default of 255, where the replaced sheet had 330.
    EXPECT_EQ(fresh.SheetGlobals->DefaultRowHeight->GetHeight(), 255);
    EXPECT_NE(fresh.GetBOF(), nullptr);
    EXPECT_NE(fresh.GetEOF(), nullptr);
    // The GUID is still found at index 0, because the replacement kept it.
    EXPECT_EQ(list.IndexOfGuid(guid), 0);
}

TEST(SheetList, IndexesAndOwnership)
{
    TWorkbookGlobals globals(nullptr);
    TSheetList list;
    // Add returns the index of the new sheet, so the results run 0, 1, 2, 3.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list.Add(NewWorkSheet(&globals)), i);
    // With four sheets the valid indexes are 0 to 3, so 4 is the first one past the end. SetSheet
    // replaces and never appends, hence it rejects 4 as well.
    ExpectIndexOutOfBounds([&] { list.GetSheet(4); });
    ExpectIndexOutOfBounds([&] { list.GetSheet(-1); });
    ExpectIndexOutOfBounds([&] { list.SetSheet(4, NewWorkSheet(&globals)); });

    TGuid third = list.GetSheet(2)->Guid;
    auto inserted = NewWorkSheet(&globals);
    // The GUID has to be read before the move in the next statement, which leaves inserted empty.
    TGuid first = inserted->Guid;
    list.Insert(0, std::move(inserted));
    EXPECT_EQ(list.IndexOfGuid(first), 0);
    // The sheet was at index 2, and the insertion at 0 moved it to 3.
    EXPECT_EQ(list.IndexOfGuid(third), 3);
    EXPECT_EQ(list.IndexOfGuid(NewSheetGuid()), -1);

    // Deleting past the end stops at the last sheet.
    list.DeleteSheets(3, 10);
    // There were five sheets, and those at 3 and 4 are gone. The sheet with the third GUID stood
    // at 3, so it can no longer be found.
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.IndexOfGuid(third), -1);
    // The count may run past the end, but the start may not: index 4 is outside a list of three.
    ExpectIndexOutOfBounds([&] { list.DeleteSheets(4, 1); });
}

TEST(SheetInfo, ObjectIdentifiersComeFromTheSource)
{
    TWorkbookGlobals source(nullptr);
    TWorkbookGlobals dest(nullptr);
    TSheetInfo info(-1, -1, -1, &source, &dest, nullptr, nullptr, false);
    // The counter starts at the largest 32-bit value, so the next step shows that it is wider than
    // 32 bits and does not wrap to 0.
    info.SetSourceObjectId({0xFFFFFFFFu, 3, 9});
    TObjectId id = info.IncSourceObjectCounter();
    EXPECT_EQ(id.Counter, 0x100000000u);
    // The new value is stored in the source globals, not just returned, while the destination's
    // identifier stays at its initial value.
    EXPECT_EQ(source.ObjectId, id);
    EXPECT_EQ(dest.ObjectId, TObjectId{});
    // Moving to the next generation sets the counter back to 0 and raises the second field from 3
    // to 4; the third field, 9, stays.
    info.NextSourceGeneration();
    TObjectId read;
    info.GetSourceObjectId(read);
    EXPECT_EQ(read, (TObjectId{0, 4, 9}));
    EXPECT_EQ(info.DestNames(), &dest.Names);
    EXPECT_EQ(info.SourceReferences(), &source.References);

    TSheetInfo noDest(-1, -1, -1, &source, nullptr, nullptr, nullptr, false);
    // Without destination globals the names fall back to those of the source, but the references
    // do not: they come back as null.
    EXPECT_EQ(noDest.DestNames(), &source.Names);
    EXPECT_EQ(noDest.DestReferences(), nullptr);
}

TEST(SheetInfo, FromLists)
{
    TWorkbookGlobals globals(nullptr);
    TSheetList list;
    list.Add(NewWorkSheet(&globals));
    list.Add(NewWorkSheet(&globals));
    // The first index selects the source sheet and the third the destination sheet, each from its
    // own list.
    TSheetInfo info = TSheetInfo::CreateFromLists(1, 1, 0, &globals, &globals, &list, &list, true);
    EXPECT_EQ(info.SourceSheet, list.GetSheet(1));
    EXPECT_EQ(info.DestSheet, list.GetSheet(0));
    EXPECT_EQ(info.CopyMode, 0);
    EXPECT_TRUE(info.CopyOption);
    // An index of -1, or a null list, gives a null sheet instead of an index error.
    TSheetInfo none = TSheetInfo::CreateFromLists(-1, -1, -1, &globals, &globals, &list, nullptr, false);
    EXPECT_EQ(none.SourceSheet, nullptr);
    EXPECT_EQ(none.DestSheet, nullptr);
}

TEST(SheetInfo, DifferentialFormatsMapIntoTheDestination)
{
    // Makes a differential format that sets nothing but a font colour. The option flag marks the
    // colour as set; the font has to exist before its colour is assigned.
    const auto fontColor = [](uint32_t rgb) {
        TRecordPtr<TDXFRecord> dxf = TDXFRecord::Create();
        dxf->EnsureFont();
        dxf->Font.Color = TExcelColor::FromArgb(rgb);
        dxf->FontOptions.Color = true;
        return dxf;
    };
    TWorkbookGlobals source(nullptr);
    TWorkbookGlobals dest(nullptr);
    source.DXFs.Add(fontColor(0xFF0000));
    source.DXFs.Add(fontColor(0x00FF00));
    dest.DXFs.Add(fontColor(0x00FF00));

    TSheetInfo same(0, 0, 0, &source, &source, nullptr, nullptr, false);
    EXPECT_EQ(same.MapDxfIndex(1), 1);
    // Within one workbook an index passes through unchecked, even 7 when there are only two
    // formats.
    EXPECT_EQ(same.MapDxfIndex(7), 7);
    TSheetInfo other(0, 0, 0, &source, &dest, nullptr, nullptr, false);
    EXPECT_EQ(other.MapDxfIndex(-1), -1);
    EXPECT_EQ(other.MapDxfIndex(1), 0);  // an equal format is there already
    // The source has formats 0 and 1, so 2 names nothing and maps to -1 instead of adding an
    // entry.
    EXPECT_EQ(other.MapDxfIndex(2), -1);
    // None of the lookups so far added a format: one matched an existing entry and the others had
    // nothing to map.
    EXPECT_EQ(dest.DXFs.Count(), 1);

    // A sheet copied into the other workbook keeps its rules' looks.
    auto sheet = FilledSheet(&source);
    TConditionalFormatRuleDXF rule;
    rule.Kind = CfExpression;
    rule.Formula1 = u"TRUE";
    rule.DxfIndex = 0;
    sheet->ConditionalFormats->AddFromRules(false, {rule}, {TXlsCellRange::Create(0, 0, 3, 3)});
    TSheetInfo info(0, 0, 0, &source, &dest, sheet.get(), nullptr, false);
    auto copy = sheet->Clone(info);
    const int32_t mapped = copy->ConditionalFormats->GetItem(0).Rules[0].DxfIndex;
    // The red format is not in the destination, which holds green at 0, so cloning appends it at
    // 1. The check is fatal because the next line uses the index.
    ASSERT_EQ(mapped, 1);
    EXPECT_TRUE(dest.DXFs.GetDXF(mapped)->Equals(*source.DXFs.GetDXF(0)));
    // The renumbering was done on the copy's rules; the source still points to its own format 0.
    EXPECT_EQ(sheet->ConditionalFormats->GetItem(0).Rules[0].DxfIndex, 0);
    // Within one workbook the rules keep their indexes.
    TSheetInfo within(0, 0, 1, &source, &source, sheet.get(), nullptr, false);
    EXPECT_EQ(sheet->Clone(within)->ConditionalFormats->GetItem(0).Rules[0].DxfIndex, 0);
}

TEST(Sheet, StoredActivePaneDefaultPrinterDataAndViewAutofilters)
{
    TWorkbookGlobals globals(nullptr);
    auto sheet = NewWorkSheet(&globals);
    // Without a PANE record the answer is 3.
    EXPECT_EQ(sheet->ActivePane(), 3);
    // Frozen rows and columns whose PANE stores the top-right pane active:
    // the stored pane, not the one the splits suggest.
    sheet->Window->Pane = TPaneRecord::Create(0x41, Bytes().u16(2).u16(3).u16(3).u16(2).u16(1).v);
    // The view works on the sheet's window, so an option set through it shows up at once in what
    // the sheet reports.
    TSheetViewRecords view(*sheet->Window);
    view.SetOption(W2Frozen, true);
    // The last word of the PANE body is 1, and ActivePane returns it while the window is frozen.
    // CurrentPane works from the splits and gives 0 for the same record.
    EXPECT_EQ(sheet->ActivePane(), 1);
    EXPECT_EQ(view.CurrentPane(), 0);
    view.SetOption(W2Frozen, false);  // a split window
    // The stored pane is still 1, but with the frozen option off it no longer counts.
    EXPECT_EQ(sheet->ActivePane(), 3);

    // Printer fields not valid before read as defaults, not as stored.
    TSetupRecord& setup = *sheet->PageSetup->Setup;
    // A precondition for what follows: the setup starts without valid printer fields, so the first
    // call has to fill them all in.
    ASSERT_TRUE(setup.HasNoPrinterData());
    sheet->SetDefaultPrinterData();
    EXPECT_FALSE(setup.HasNoPrinterData());
    EXPECT_EQ(setup.GetPaperSize(), 1);
    EXPECT_EQ(setup.GetPrintXResolution(), 600);
    EXPECT_EQ(setup.GetPrintYResolution(), 600);
    EXPECT_EQ(setup.GetPrintScale(), 100);
    EXPECT_EQ(setup.GetPrintCopies(), 1);
    // Valid fields other than paper and resolution stay.
    setup.SetPaperSize(9);
    // Paper size 9 and scale 80 both differ from the defaults, so the second call shows which of
    // them is reset: the paper goes back to 1 and the scale stays at 80.
    setup.SetPrintScale(80);
    sheet->SetDefaultPrinterData();
    EXPECT_EQ(setup.GetPaperSize(), 1);
    EXPECT_EQ(setup.GetPrintScale(), 80);

    // The first 16 bytes of the record are the view's GUID. Here it is 7 followed by zeros, which
    // keeps it apart from the zero GUID tried first.
    std::vector<uint8_t> begin(16, 0);
    begin[0] = 7;
    // The list takes ownership and returns a reference, which is kept so that the address of its
    // AutoFilter can be compared below.
    TCustomView& custom =
        sheet->CustomViews->Open(std::make_unique<TCustomView>(MakeRecord<TxBaseRecord>(0x01AA, begin)));
    sheet->CustomViews->Close();
    std::array<uint8_t, 16> guid{};
    // The zero GUID stands for the sheet itself, so its own autofilter answers and not one from a
    // custom view.
    EXPECT_EQ(sheet->GetAutoFilterForView(guid), sheet->AutoFilter.get());
    guid[0] = 7;
    EXPECT_EQ(sheet->GetAutoFilterForView(guid), &custom.AutoFilter);
    guid[0] = 8;
    // A GUID that no view carries gives null; there is no fallback to the sheet's autofilter.
    EXPECT_EQ(sheet->GetAutoFilterForView(guid), nullptr);
}

TEST(CustomViewList, FoundByGuidAfterOpeningAndCopying)
{
    // Views found by GUID: the first of a GUID held twice answers, a view
    // shorter than a GUID reads as the zero GUID, and a copied list finds
    // its own copies, never the source's views.
    auto viewOf = [](uint8_t first, size_t size) {
        // The size is a parameter so that bodies longer and shorter than a GUID can be made.
        std::vector<uint8_t> begin(size, 0);
        if (size > 0)
            begin[0] = first;
        return std::make_unique<TCustomView>(MakeRecord<TxBaseRecord>(0x01AA, begin));
    };
    TCustomViewList views;
    TCustomView& a = views.Open(viewOf(1, 16));
    views.Close();
    // The body has 20 bytes, of which the first 16 are compared as the GUID.
    TCustomView& b = views.Open(viewOf(2, 20));
    // This repeats the GUID of the first view. It is not closed before the next one is opened, and
    // both still end up in the list.
    views.Open(viewOf(1, 16));
    // Its first byte is 3, but four bytes are too few for a GUID, so it is found under zero and
    // not under 3.
    TCustomView& shortView = views.Open(viewOf(3, 4));
    views.Close();
    std::array<uint8_t, 16> guid{};
    EXPECT_EQ(views.FindByGuid(guid), &shortView);
    guid[0] = 1;
    EXPECT_EQ(views.FindByGuid(guid), &a);
    guid[0] = 2;
    EXPECT_EQ(views.FindByGuid(guid), &b);
    guid[0] = 4;
    EXPECT_EQ(views.FindByGuid(guid), nullptr);

    TCustomViewList copy;
    copy.CopyFrom(views, nullptr);
    ASSERT_EQ(copy.Count(), 4);
    guid[0] = 1;
    // Comparing addresses shows that the lookup leads to the copy's own item; an index taken over
    // from the source would give the address of a.
    EXPECT_EQ(copy.FindByGuid(guid), &copy.GetItem(0));
    guid[0] = 2;
    EXPECT_EQ(copy.FindByGuid(guid), &copy.GetItem(1));
    EXPECT_EQ(copy.Current(), nullptr);
}

TEST(Workbook, InsertAndCopySheets)
{
    TWorkbook wb(nullptr, nullptr);
    // Bound sheet records and sheets are two parallel lists, so the test has to add one entry to
    // each.
    wb.Globals->AddBoundSheet(TBoundSheetRecord::CreateFromName(0x0002, u"Data", 0));
    wb.Sheets->Add(FilledSheet(wb.Globals.get()));

    // Puts two copies of sheet 0 in front of it. The original moves to index 2, and the copies get
    // generated names.
    wb.InsertAndCopySheets(false, 0, nullptr, 2, 0);
    ASSERT_EQ(wb.Sheets->Count(), 3);
    ASSERT_EQ(wb.Globals->SheetCount(), 3);
    EXPECT_EQ(wb.Globals->GetSheetName(0), u"Sheet1");
    EXPECT_EQ(wb.Globals->GetSheetName(1), u"Sheet2");
    EXPECT_EQ(wb.Globals->GetSheetName(2), u"Data");
    // The copies take the visibility of the source.
    EXPECT_EQ(wb.Globals->GetSheetVisible(0), 1);
    EXPECT_EQ(wb.Sheets->GetSheet(1)->Cells->GetCell(3, 2).GetNumericValue().Value, 9.0);
    EXPECT_FALSE(GuidEquals(wb.Sheets->GetSheet(0)->Guid, wb.Sheets->GetSheet(1)->Guid));

    // A source of -1 inserts an empty sheet. Position 3 equals the count, which is allowed and
    // appends.
    wb.InsertAndCopySheets(false, -1, nullptr, 1, 3);
    EXPECT_EQ(wb.Sheets->Count(), 4);
    EXPECT_EQ(wb.Sheets->GetSheet(3)->Cells->Count(), 0);
    EXPECT_EQ(wb.Globals->GetSheetName(3), u"Sheet3");

    // With four sheets, 4 is not a valid source. As a position 4 would still append, so the call
    // below has to use 5 to fail.
    ExpectXlsErr([&] { wb.InsertAndCopySheets(false, 4, nullptr, 1, 0); }, 34);
    ExpectXlsErr([&] { wb.InsertAndCopySheets(false, 0, nullptr, 1, 5); }, 34);

    wb.DeleteSheets(0, 2);
    EXPECT_EQ(wb.Sheets->Count(), 2);
    // The two copies at the front are gone, which leaves Data at 0 and Sheet3 at 1; names and
    // sheets have to be deleted together.
    EXPECT_EQ(wb.Globals->GetSheetName(0), u"Data");
    int32_t index = -1;
    // The name is found although its case differs from the stored Sheet3.
    EXPECT_TRUE(wb.FindSheet(u"SHEET3", index));
    EXPECT_EQ(index, 1);
    ExpectXlsErr([&] { wb.DeleteSheets(3, 1); }, 34);
    wb.Globals->SetHasMacros(true);
    // Index 0 and count 1 are valid here, so the error comes from the macros flag and not from the
    // range check.
    ExpectXlsErr([&] { wb.DeleteSheets(0, 1); }, 47);
}

TEST(Workbook, ActiveSheetIsTheOnlySelectedOne)
{
    TWorkbook wb(nullptr, nullptr);
    for (int i = 0; i < 3; ++i) {
        // A bound sheet record goes with each sheet; the names run S0, S1, S2.
        wb.Globals->AddBoundSheet(TBoundSheetRecord::CreateFromName(0, u"S" + std::u16string(1, u'0' + i), 0));
        wb.Sheets->Add(NewWorkSheet(wb.Globals.get()));
    }
    wb.Globals->EnsureRequiredRecords(true);
    wb.Globals->SetFirstTab(2);
    wb.SetActiveSheet(1);
    EXPECT_EQ(wb.ActiveSheet(), 1);
    // The first tab was 2, to the right of the sheet made active, and ends at 0.
    EXPECT_EQ(wb.Globals->FirstTab(), 0);
    wb.SetActiveSheet(2);
    EXPECT_FALSE(wb.Sheets->GetSheet(1)->IsSelected());
    EXPECT_TRUE(wb.Sheets->GetSheet(2)->IsSelected());
    EXPECT_FALSE(wb.GetR1C1());
    wb.SetR1C1(true);
    EXPECT_TRUE(wb.GetR1C1());
}

// Activation remembers the sheets it selected; every other way a sheet comes
// to be selected must still be undone by the next activation, as when it
// cleared every sheet. The shown bit beside it is left as it is.
TEST(Workbook, ActivationClearsSelectionsMadeAnyWay)
{
    TWorkbook wb(nullptr, nullptr);
    wb.Globals->EnsureRequiredRecords(true);
    constexpr int32_t selected = 0x0200, bits = 0x0600;  // selected, and shown
    std::vector<int32_t> expected;                       // the bits each sheet should hold
    // The bits are added to the default options. The model records withBits alone, which matches
    // because the defaults contain neither of the two bits.
    auto made = [&](int32_t withBits) {
        auto sheet = NewWorkSheet(wb.Globals.get());
        sheet->Window->Window2->SetOptions(TWindow2Record::DefaultOptions | withBits);
        return sheet;
    };
    // Changes the list and the model together, so that index i means the same sheet in both.
    auto insert = [&](int32_t at, int32_t withBits) {
        wb.Sheets->Insert(at, made(withBits));
        expected.insert(expected.begin() + at, withBits);
    };
    // A sheet made before later activations and inserted after them: its
    // selection is older than what the list remembers.
    std::unique_ptr<TSheet> spare = made(selected);
    int32_t spareBits = selected;
    for (int32_t i = 0; i < 6; ++i)
        insert(i, i == 2 ? bits : 0);
    // A linear congruential generator with a fixed seed repeats the same steps on each run, so a
    // failing step can be reproduced. The low bits of such a generator have short periods, which
    // is why they are shifted out before the modulo.
    uint32_t seed = 12345;
    auto next = [&](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int32_t>((seed >> 8) % bound);
    };
    for (int32_t step = 0; step < 600; ++step) {
        const int32_t count = wb.Sheets->Count();
        // The modulo needs a count above zero. Deletions run only with more than three sheets and
        // remove at most two, so at least two remain.
        const int32_t at = next(static_cast<uint32_t>(count));
        const int32_t op = next(9);
        SCOPED_TRACE(testing::Message() << "step " << step << " op " << op << " at " << at);
        TWindow& window = *wb.Sheets->GetSheet(at)->Window;
        switch (op) {
        case 0: case 1: {
            // With six sheets this yields -1 to 6, so both ends just outside the list are tried.
            const int32_t active = next(static_cast<uint32_t>(count + 2)) - 1;  // also outside the list
            wb.SetActiveSheet(active);
            for (int32_t& e : expected)
                e &= ~selected;
            // An index outside the list still deselects the sheets but selects none.
            if (active >= 0 && active < count)
                expected[active] |= selected;
            break;
        }
        case 2: {
            const bool on = next(2) == 0;
            wb.Sheets->GetSheet(at)->SetSelected(on);
            expected[at] = on ? expected[at] | selected : expected[at] & ~selected;
            break;
        }
        case 3: {  // through the view's option word
            const int32_t set = next(2) ? selected : bits;
            // Writes the option word directly instead of calling SetSelected. Setting selected
            // alone leaves a shown bit that is already there, hence the |= in the model.
            TSheetViewRecords(window).SetOption(set, true);
            expected[at] |= set;
            break;
        }
        case 4: {  // a stored window placed as a loader places it
            std::vector<uint8_t> body(TWindow2Record::LongSize);
            // With the next byte this gives the little-endian word 0x02B6. Masked with 0x0600 it
            // leaves 0x0200: selected, not shown.
            body[0] = 0xB6;
            body[1] = 0x02;
            window.Window2 = TWindow2Record::Create(TWindow2Record::RecordId, body);
            // Assigned, not combined, because the whole record was replaced and an earlier shown
            // bit went with it.
            expected[at] = selected;
            break;
        }
        case 5: {
            const int32_t withBits[] = {0, selected, bits};
            // The range includes count itself, so a sheet can also be appended.
            const int32_t place = next(static_cast<uint32_t>(count + 1));
            if (next(2) == 0) {
                insert(place, withBits[next(3)]);
            } else {
                // The spare may have been made many activations ago. Its move leaves the pointer
                // empty, so a new spare is made right away with bits chosen afresh.
                wb.Sheets->Insert(place, std::move(spare));
                expected.insert(expected.begin() + place, spareBits);
                spareBits = withBits[next(3)];
                spare = made(spareBits);
            }
            break;
        }
        case 6:
            if (count > 3) {
                // Limited to the sheets from at onwards, because erasing past the end of the
                // vector would be undefined behaviour.
                const int32_t gone = std::min(1 + next(2), count - at);
                wb.Sheets->DeleteSheets(at, gone);
                expected.erase(expected.begin() + at, expected.begin() + at + gone);
            }
            break;
        case 7: {  // a copy of a sheet, selected or not, comes deselected
            TSheetInfo info(at, at, at, wb.Globals.get(), wb.Globals.get(), nullptr, nullptr, false);
            const int32_t from = next(static_cast<uint32_t>(count));
            // Cloning drops the selected bit and keeps the shown one.
            const int32_t copied = expected[from] & ~selected;
            wb.Sheets->Insert(at, wb.Sheets->GetSheet(from)->Clone(info));
            expected.insert(expected.begin() + at, copied);
            break;
        }
        default: {  // a copy of another sheet's window, selected or not
            auto sheet = NewWorkSheet(wb.Globals.get());
            // Unlike cloning a sheet, copying the window alone keeps the selected bit, so a sheet
            // can enter the list already selected.
            sheet->Window = wb.Sheets->GetSheet(next(static_cast<uint32_t>(count)))->Window->CopyTo(nullptr);
            // Read before the sheet is moved into the list; the pointer is empty after that.
            const int32_t copied = sheet->Window->GetOptions() & bits;
            wb.Sheets->SetSheet(at, std::move(sheet));
            expected[at] = copied;
            break;
        }
        }
        // The assertions are fatal, so the first step that goes wrong ends the test, and the trace
        // gives its number and operation.
        ASSERT_EQ(wb.Sheets->Count(), static_cast<int32_t>(expected.size()));
        for (int32_t i = 0; i < wb.Sheets->Count(); ++i)
            ASSERT_EQ(wb.Sheets->GetSheet(i)->Window->GetOptions() & bits, expected[i]) << "sheet " << i;
    }
}

// Activating a sheet after sheets are deleted, or after a copy of the
// selected sheet is inserted, clears the sheets it knows it selected, not
// the whole list.
TEST(Workbook, ActivationAfterDeletionsAndCopiesDoesNotWalkTheList)
{
    TWorkbook wb(nullptr, nullptr);
    wb.Globals->EnsureRequiredRecords(true);
    for (int32_t i = 0; i < 40; ++i)
        wb.Sheets->Add(NewWorkSheet(wb.Globals.get()));
    wb.SetActiveSheet(5);
    // Taken after the first activation, so a walk made by that one does not count.
    const uint64_t walks = wb.Sheets->WholeListWalks().Selection;
    for (int32_t i = 0; i < 10; ++i) {
        // Even rounds delete one sheet at 0, odd rounds two from 5 on. With one insertion per
        // round the list shrinks from 40 to 35, so index 5 stays valid.
        wb.Sheets->DeleteSheets(i % 2 ? 5 : 0, 1 + i % 2);  // the selected one, or others
        // Read before the insertion; the list then has count + 1 sheets, so the check below runs
        // up to and including count.
        const int32_t count = wb.Sheets->Count();
        TSheetInfo info(0, 5, 0, wb.Globals.get(), wb.Globals.get(), nullptr, nullptr, false);
        wb.Sheets->Insert(0, wb.Sheets->GetSheet(5)->Clone(info));
        wb.SetActiveSheet(5);
        for (int32_t s = 0; s <= count; ++s)
            ASSERT_EQ(wb.Sheets->GetSheet(s)->IsSelected(), s == 5) << "round " << i << " sheet " << s;
    }
    EXPECT_EQ(wb.Sheets->WholeListWalks().Selection, walks);
}

// The sheets holding rules, kept across inserts, replacements and deletions
// of sheets and across rules added and cleared, are those a fresh look finds;
// edits of the list alone shift them without a fresh look.
TEST(SheetList, SheetsWithRulesFollowTheList)
{
    TWorkbookGlobals globals(nullptr);
    TSheetList list;
    auto withRule = [&](bool rule) {
        auto sheet = NewWorkSheet(&globals);
        if (rule) {
            TConditionalFormatRuleDXF r;
            r.Kind = CfExpression;
            r.Formula1 = u"TRUE";
            sheet->ConditionalFormats->AddFromRules(false, {r}, {TXlsCellRange::Create(0, 0, 0, 0)});
        }
        return sheet;
    };
    // The reference answer: it scans the sheets itself and relies on nothing the list remembers.
    auto fresh = [&] {
        std::vector<int32_t> found;
        for (int32_t i = 0; i < list.Count(); ++i)
            if (list.GetSheet(i)->ConditionalFormats->Count() > 0)
                found.push_back(i);
        return found;
    };
    // Sheets 0, 3 and 6 start with a rule.
    for (int32_t i = 0; i < 8; ++i)
        list.Add(withRule(i % 3 == 0));
    uint32_t seed = 777;
    auto next = [&](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int32_t>((seed >> 8) % bound);
    };
    for (int32_t step = 0; step < 400; ++step) {
        const int32_t count = list.Count();
        const int32_t at = next(static_cast<uint32_t>(count));
        const int32_t op = next(6);
        SCOPED_TRACE(testing::Message() << "step " << step << " op " << op << " at " << at);
        switch (op) {
        case 0: list.Insert(next(static_cast<uint32_t>(count + 1)), withRule(next(2) == 0)); break;
        case 1: list.SetSheet(at, withRule(next(2) == 0)); break;
        case 2:
            // Up to three sheets may go, so at least one is left for the next modulo. The range
            // may run past the end, where DeleteSheets stops by itself.
            if (count > 3)
                list.DeleteSheets(at, 1 + next(3));
            break;
        // This case and the next change the rules through the sheet, without a call that edits the
        // list, and the list's answer still has to follow.
        case 3: list.GetSheet(at)->ConditionalFormats->Clear(); break;
        case 4: {
            TConditionalFormatRuleDXF r;
            r.Kind = CfExpression;
            r.Formula1 = u"FALSE";
            list.GetSheet(at)->ConditionalFormats->AddFromRules(false, {r}, {TXlsCellRange::Create(1, 1, 1, 1)});
            break;
        }
        default: break;
        }
        // About a third of the steps skip the query, so that several edits pile up before the list
        // has to answer.
        if (next(3) != 0) {
            ASSERT_EQ(list.SheetsWithConditionalFormats(), fresh());
        }
    }
    // Deleting sheets one by one after one look costs no more looks.
    list.SheetsWithConditionalFormats();
    // The call above brings the list's answer up to date; from here on, the counter must not move.
    // The scan in fresh does not use the counted query.
    const uint64_t looks = list.WholeListWalks().Formats;
    while (list.Count() > 1) {
        list.DeleteSheets(list.Count() / 2, 1);
        ASSERT_EQ(list.SheetsWithConditionalFormats(), fresh());
    }
    EXPECT_EQ(list.WholeListWalks().Formats, looks);
}

namespace {

// A minimal concrete note. The tag identifies a note when several share the same cell.
class TTestNote final : public zv::TCellNote {
public:
    TTestNote(int32_t row, int32_t col, int32_t tag) : TCellNote(row, col), Tag(tag) {}
    // Copying a note list needs clones that keep position and tag; the copy test below reads both.
    zv::TRecordPtr<zv::TBaseRecord> Clone() const override { return zv::MakeRecord<TTestNote>(Row, Col, Tag); }
    int32_t GetId() const override { return 0x001C; }
    int32_t Tag;
};

} // namespace

TEST(CellNotes, OneNotePerCellAndRowsHoldingNotes)
{
    zv::TNoteList notes;
    notes.AddOrReplace(zv::MakeRecord<TTestNote>(11, 2, 1));
    notes.AddOrReplace(zv::MakeRecord<TTestNote>(11, 3, 2));
    notes.AddOrReplace(zv::MakeRecord<TTestNote>(11, 2, 3));
    // The replacing note takes the replaced one's place.
    ASSERT_EQ(notes.Count(), 2);
    // The note with tag 3 has the same cell, row 11 and column 2, as the one with tag 1, so it
    // takes index 0 and the count stays at 2.
    EXPECT_EQ(static_cast<const TTestNote*>(notes[0])->Tag, 3);
    EXPECT_EQ(static_cast<const TTestNote*>(notes[1])->Tag, 2);
    EXPECT_EQ(notes.Find(11, 2), notes[0]);
    // The last added note is the replacing one, although it is not at the end of the list.
    EXPECT_EQ(notes.LastAdded(), notes[0]);
    EXPECT_EQ(notes.Find(11, 4), nullptr);
    // Rows are 0-based; the notes keep the 1-based row of their cell.
    EXPECT_TRUE(zv::HasNotesInRow(&notes, 10));
    EXPECT_FALSE(zv::HasNotesInRow(&notes, 9));
    EXPECT_FALSE(zv::HasNotesInRow(&notes, 11));
    EXPECT_FALSE(zv::HasNotesInRow(nullptr, 10));

    // The index follows deletions, copies and notes moved in place.
    notes.Delete(0);
    EXPECT_EQ(notes.Find(11, 2), nullptr);
    // The note just deleted was the last added one, so the remembered pointer is dropped and not
    // left dangling or moved to another note.
    EXPECT_EQ(notes.LastAdded(), nullptr);
    // The note at row 11, column 3 remains, so 0-based row 10 still holds one.
    EXPECT_TRUE(notes.HasNotesInRow(10));
    // A deletion shifted the rest: a replacement still finds its place.
    notes.AddOrReplace(zv::MakeRecord<TTestNote>(11, 3, 5));
    // The note for column 3 moved from index 1 to 0 with the deletion. A stale index would have
    // added a second note or replaced at the wrong place.
    ASSERT_EQ(notes.Count(), 1);
    EXPECT_EQ(static_cast<const TTestNote*>(notes[0])->Tag, 5);
    notes.Delete(0);
    // That was the last note in the row, so the row must no longer be reported.
    EXPECT_FALSE(notes.HasNotesInRow(10));
    notes.AddOrReplace(zv::MakeRecord<TTestNote>(4, 1, 4));
    zv::TNoteList copy;
    copy.CopyFrom(&notes, nullptr);
    ASSERT_NE(copy.Find(4, 1), nullptr);
    EXPECT_EQ(static_cast<const TTestNote*>(copy.Find(4, 1))->Tag, 4);
    // Writing the row directly bypasses the list, so Reindex has to run before the next lookup.
    static_cast<TTestNote*>(copy[0])->Row = 6;
    copy.Reindex();
    EXPECT_EQ(copy.Find(4, 1), nullptr);
    // The note's 1-based row 6 is 0-based row 5, and its former row 4 was 0-based row 3.
    EXPECT_TRUE(copy.HasNotesInRow(5));
    EXPECT_FALSE(copy.HasNotesInRow(3));
    copy.Clear();
    EXPECT_FALSE(copy.HasNotesInRow(5));
}
