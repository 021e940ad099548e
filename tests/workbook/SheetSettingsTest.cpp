// Sheet list and settings of a loaded workbook: workbooks are built here as
// BIFF8 record streams and read by the stand-in BIFF8 loader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ErrorCodes.h"
#include "FakeLoaders.h"
#include "WorkbookFixtures.h"
#include "formats/NumberFormat.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

using zvtest::CodeOf;

using test::AddToSheet;
using test::TBiff8Book;

// Keeps one TXlsFile per test and opens books into it, often several in a row. A setting that
// survived from the book before would therefore show up as a wrong value in the next check.
class SheetSettingsTest : public ::testing::Test {
protected:
    // Wraps the record bytes in a compound file under the stream name "Workbook" and loads that.
    // The stream dies when this returns, so what a test reads later has to come from the object
    // itself.
    void Open(const TBiff8Book& book)
    {
        TMemoryStream stream(test::CompoundFile({{u"Workbook", book.Build()}}));
        file.OpenFromStream(stream);
    }

    // The one sheet of a workbook, with the records given.
    void OpenSheet(const std::vector<test::TRec>& records)
    {
        // The book builder counts sheets from 0, so index 0 here is the sheet that TXlsFile calls
        // 1.
        TBiff8Book book = test::SimpleBook({"Sheet1"});
        for (const test::TRec& r : records)
            AddToSheet(book, 0, r);
        Open(book);
    }

    // Declared before the file so that it is constructed first and destroyed last: members go in
    // declaration order and are torn down in reverse.
    test::TFakeLoaders loaders;
    TXlsFile file;
};

TEST_F(SheetSettingsTest, Zoom)
{
    // The zoom is 100 * numerator / denominator, rounded: 2/3 gives 66.67 and so 67, 1/8 gives
    // 12.5 and so 12, 3/8 gives 37.5 and so 38. A zero denominator falls back to 100, the same as
    // no record at all.
    struct {
        std::vector<test::TRec> Records;
        int32_t Zoom;
    } cases[] = {
        {{}, 100},
        {{test::Scl(3, 4)}, 75},
        {{test::Scl(1, 3)}, 33},
        {{test::Scl(2, 3)}, 67},
        {{test::Scl(5, 0)}, 100},
        // Halves go to the even neighbour.
        {{test::Scl(1, 8)}, 12},
        {{test::Scl(3, 8)}, 38},
        {{test::Scl(400, 100)}, 400},
    };
    for (const auto& c : cases) {
        // Reopening matters for the 5/0 case: it follows a zoom of 67, so a value left standing
        // would not be 100.
        OpenSheet(c.Records);
        EXPECT_EQ(file.GetSheetZoom(), c.Zoom);
    }
}

TEST_F(SheetSettingsTest, DefaultRowHeight)
{
    // With no record in the sheet the height is 255.
    OpenSheet({});
    EXPECT_EQ(file.GetDefaultRowHeight(), 255);
    OpenSheet({test::DefaultRowHeight(1, 300)});
    EXPECT_EQ(file.GetDefaultRowHeight(), 300);
    // Rows hidden by default still report the stored height.
    OpenSheet({test::DefaultRowHeight(2, 315)});
    EXPECT_EQ(file.GetDefaultRowHeight(), 315);
}

TEST_F(SheetSettingsTest, DefaultColumnWidth)
{
    // The width does not grow in proportion to the characters: 8 give 2340, yet 20 give 5701 and
    // not 20 * 292.5 = 5850. Zero characters still leave 120. In the last case the count of 12
    // differs from the default 8, so its 3468 stands and the 3000 of the other record is ignored.
    struct {
        std::vector<test::TRec> Records;
        int32_t Width;
    } cases[] = {
        {{}, 2340},
        {{test::Word(0x0055, 8)}, 2340},
        {{test::Word(0x0055, 10)}, 2925},
        {{test::Word(0x0055, 9)}, 2631},
        {{test::Word(0x0055, 0)}, 120},
        {{test::Word(0x0055, 20)}, 5701},
        // STANDARDWIDTH wins while the character count is the default one.
        {{test::Word(0x0055, 8), test::Word(0x0099, 3000)}, 3000},
        {{test::Word(0x0099, 3000)}, 3000},
        {{test::Word(0x0055, 12), test::Word(0x0099, 3000)}, 3468},
    };
    for (const auto& c : cases) {
        OpenSheet(c.Records);
        EXPECT_EQ(file.GetDefaultColWidth(), c.Width);
    }
}

TEST_F(SheetSettingsTest, UsedRowsAndColumns)
{
    // An empty sheet reports zero for both counts, not one.
    OpenSheet({});
    EXPECT_EQ(file.GetUsedRowCount(), 0);
    EXPECT_EQ(file.GetUsedColCountOfCells(), 0);
    // A row record alone makes the row used.
    OpenSheet({test::Row(9, 400, false, 0)});
    // Records count rows from 0, so row 9 is the tenth. Columns stay at 0 because that count looks
    // at cells and the row holds none.
    EXPECT_EQ(file.GetUsedRowCount(), 10);
    EXPECT_EQ(file.GetUsedColCountOfCells(), 0);
    // The counts are the highest index plus one, not the number of filled rows: cells in rows 2
    // and 4 give 5, and column 6 gives 7 although columns between are empty.
    OpenSheet({test::Number(2, 0, 15, 1), test::Number(4, 6, 15, 2)});
    EXPECT_EQ(file.GetUsedRowCount(), 5);
    EXPECT_EQ(file.GetUsedColCountOfCells(), 7);
}

TEST_F(SheetSettingsTest, DatesAndZeros)
{
    // The second argument is the 0-based active sheet, so the book opens on Sheet2.
    TBiff8Book book = test::SimpleBook({"Sheet1", "Sheet2"}, 1);
    // Inserted at position 1 so that the BOF record stays first in the globals. The value 1 turns
    // on the 1904 date system.
    book.Globals.insert(book.Globals.begin() + 1, test::Word(0x0022, 1));
    // The two option words differ in bit 0x10 alone, which means that zeros are displayed. Sheet1
    // has it set; Sheet2 has it clear and so hides them.
    AddToSheet(book, 0, test::Window2(0x06B6));
    AddToSheet(book, 1, test::Window2(0x06A6));
    Open(book);
    EXPECT_TRUE(file.GetDates1904());
    EXPECT_TRUE(file.GetHideZeros());
    // The renderer reads both through the workbook object.
    EXPECT_EQ(FormatCellValueToText(TCellValue::FromNumber(0), u"0.0", &file), u"");
    // Hiding goes by the value and not by the format: with a date format a zero is blank too,
    // where the 1904 system would otherwise give its first day.
    EXPECT_EQ(FormatCellValueToText(TCellValue::FromNumber(0), u"yyyy-mm-dd", &file), u"");
    EXPECT_EQ(FormatCellValueToText(TCellValue::FromNumber(1), u"yyyy-mm-dd", &file), u"1904-01-02");
    // Hiding zeros belongs to the sheet, so the same call with the same format now prints the
    // zero.
    file.SetActiveSheetIndex(1);
    EXPECT_FALSE(file.GetHideZeros());
    EXPECT_EQ(FormatCellValueToText(TCellValue::FromNumber(0), u"0.0", &file), u"0.0");

    // This book has no date record, so the 1904 setting of the former book must be gone after the
    // load.
    Open(test::SimpleBook({"Only"}));
    EXPECT_FALSE(file.GetDates1904());
}

TEST_F(SheetSettingsTest, PaletteOfTheWorkbook)
{
    Open(test::SimpleBook({"A"}));
    // Palette entries count from 1 to 56; the indexes just outside, 0 and 57, are refused below.
    EXPECT_EQ(file.GetPaletteColor(1), TUIColor::FromArgbUnsigned(0xFF000000u));
    EXPECT_EQ(file.GetPaletteColor(3), TUIColor::FromArgbUnsigned(0xFFFF0000u));
    EXPECT_EQ(CodeOf([&] { file.GetPaletteColor(0); }), 31);
    EXPECT_EQ(CodeOf([&] { file.GetPaletteColor(57); }), 31);
    // A palette colour section of a format.
    TUIColor color;
    // The colour comes back through the third argument. The file is passed along so that [Color3]
    // can be looked up in its palette, where entry 3 is the red checked above.
    FormatCellValueToRichString(TCellValue::FromNumber(5), u"[Color3]0", color, &file);
    EXPECT_EQ(color, TUIColor::FromArgbUnsigned(0xFFFF0000u));
}

TEST_F(SheetSettingsTest, ActiveSheet)
{
    Open(test::SimpleBook({"One", "Two", "Three"}, 1));
    // The stored index 1 counts from 0 and becomes sheet 2 at the interface.
    EXPECT_EQ(file.GetActiveSheetIndex(), 2);
    EXPECT_EQ(file.GetActiveSheetName(), u"Two");
    EXPECT_EQ(file.GetSheetCount(), 3);

    // Lookup ignores case, and the sheet keeps its own spelling "Three".
    file.SetActiveSheetByName(u"THREE");
    EXPECT_EQ(file.GetActiveSheetIndex(), 3);
    EXPECT_EQ(file.GetActiveSheetName(), u"Three");
    // Activating a sheet moves the selection with it: the sheet that was active before is no
    // longer selected.
    EXPECT_TRUE(file.GetSheetSelected(3));
    EXPECT_FALSE(file.GetSheetSelected(2));

    std::u16string message;
    // CodeOf runs the call and hands back the code of the error it raises, with the message text
    // where a second argument is given. The indexes tried are the nearest ones outside 1 to 3.
    EXPECT_EQ(CodeOf([&] { file.SetActiveSheetIndex(0); }, &message), 1005);
    EXPECT_EQ(Utf16ToUtf8(message), "Invalid value for parameter \"ActiveSheet\": 0 is not on the range 1 - 3");
    EXPECT_EQ(CodeOf([&] { file.SetActiveSheetIndex(4); }), 1005);
    EXPECT_EQ(CodeOf([&] { file.SetActiveSheetByName(u"Four"); }, &message), 1009);
    EXPECT_EQ(Utf16ToUtf8(message), "Sheet does not exist: \"Four\"");
    // None of the refused calls has moved the active sheet.
    EXPECT_EQ(file.GetActiveSheetIndex(), 3);
}

TEST_F(SheetSettingsTest, StoredActiveSheetOutOfRangeOpensTheFirst)
{
    // Index 7 does not exist in a book of two sheets. The load still succeeds and falls back to
    // sheet 1, which is selected as well.
    Open(test::SimpleBook({"One", "Two"}, 7));
    EXPECT_EQ(file.GetActiveSheetIndex(), 1);
    EXPECT_TRUE(file.GetSheetSelected(1));
}

TEST_F(SheetSettingsTest, SheetNamesAndLookup)
{
    Open(test::SimpleBook({"Data", "Summary"}));
    EXPECT_EQ(file.GetSheetName(2), u"Summary");
    // Called with false, the find method reports a missing name as -1, while GetSheetIndexByName
    // raises an error for the same name.
    EXPECT_EQ(file.FindSheetIndex(u"summary", false), 2);
    EXPECT_EQ(file.FindSheetIndex(u"Nothing", false), -1);
    EXPECT_EQ(CodeOf([&] { file.GetSheetIndexByName(u"Nothing"); }), 1009);
    EXPECT_EQ(CodeOf([&] { file.GetSheetName(0); }), 1005);
    EXPECT_EQ(CodeOf([&] { file.GetSheetName(3); }), 1005);

    // Characters not allowed in a sheet name are replaced rather than refused: the slash becomes
    // an underscore and the colon a full stop.
    file.SetActiveSheetName(u"A/B:C");
    EXPECT_EQ(file.GetActiveSheetName(), u"A_B.C");
    // Names must differ in more than case, so "SUMMARY" clashes with the second sheet.
    EXPECT_EQ(CodeOf([&] { file.SetActiveSheetName(u"SUMMARY"); }), 35);
}

TEST_F(SheetSettingsTest, Visibility)
{
    TBiff8Book book;
    // The globals are spelt out so that the BoundSheet records can carry the states: visible by
    // default, then 1 and 2.
    book.Globals = {test::Bof(5), test::Window1(0), test::BoundSheet("Shown"), test::BoundSheet("Hidden", 1),
                    test::BoundSheet("VeryHidden", 2), test::Eof()};
    // One BOF/EOF pair for each of the three BoundSheet records.
    book.Sheets = {{test::Bof(0x10), test::Eof()}, {test::Bof(0x10), test::Eof()}, {test::Bof(0x10), test::Eof()}};
    Open(book);
    EXPECT_EQ(file.GetSheetVisibility(1), SheetVisible);
    EXPECT_EQ(file.GetSheetVisibility(2), SheetHidden);
    EXPECT_EQ(file.GetSheetVisibility(3), SheetVeryHidden);
    EXPECT_EQ(file.GetVisibleSheetCount(), 1);
    // A sheet index outside the list is refused, not read.
    EXPECT_EQ(CodeOf([&] { file.GetSheetVisibility(4); }), 34);
    EXPECT_EQ(CodeOf([&] { file.GetSheetKind(0); }), 34);

    // Sheet 1 is the active one and the last visible one; hiding it is accepted all the same.
    file.SetActiveSheetVisibility(SheetHidden);
    EXPECT_EQ(file.GetActiveSheetVisibility(), SheetHidden);
    // A value outside the known states is taken as visible, which brings the visible count back to
    // 1.
    file.SetActiveSheetVisibility(7);
    EXPECT_EQ(file.GetActiveSheetVisibility(), SheetVisible);
    EXPECT_EQ(file.GetVisibleSheetCount(), 1);
}

TEST_F(SheetSettingsTest, FirstVisibleTab)
{
    TBiff8Book book = test::SimpleBook({"A", "B", "C"});
    // Overwrites the record after BOF instead of adding one. The second argument is the first tab
    // shown, counted from 0, so 2 reads back as 3.
    book.Globals[1] = test::Window1(0, 2);
    Open(book);
    EXPECT_EQ(file.GetFirstSheetVisible(), 3);
    file.SetFirstSheetVisible(2);
    EXPECT_EQ(file.GetFirstSheetVisible(), 2);
    std::u16string message;
    EXPECT_EQ(CodeOf([&] { file.SetFirstSheetVisible(4); }, &message), 1005);
    EXPECT_EQ(Utf16ToUtf8(message), "Invalid value for parameter \"FirstSheetVisible\": 4 is not on the range 1 - 3");
}

TEST_F(SheetSettingsTest, RecalculationModeIsFixedOnceSheetsExist)
{
    // Accepted here because no sheet exists yet.
    file.SetRecalcMode(3);
    Open(test::SimpleBook({"A"}));
    // Once a book is open the setter refuses even the value already in force. The mode chosen
    // before the load survives it.
    EXPECT_EQ(CodeOf([&] { file.SetRecalcMode(3); }), 1059);
    EXPECT_EQ(CodeOf([&] { file.SetRecalcMode(0); }), 1059);
    EXPECT_EQ(file.GetRecalcMode(), 3);
    // A binary file never asks for a recalculation on load.
    EXPECT_FALSE(file.GetRecalcPending());
    EXPECT_FALSE(file.IsRecalculating());
}

TEST_F(SheetSettingsTest, InsertClearAndDeleteSheets)
{
    TBiff8Book book = test::SimpleBook({"A", "B"}, 1);
    AddToSheet(book, 1, test::Number(0, 0, 15, 42));
    Open(book);
    // Copies sheet 2 in front of sheet 1, twice. The order A, B becomes B copy, B copy, A, B.
    file.InsertAndCopySheets(2, 1, 2);
    EXPECT_EQ(file.GetSheetCount(), 4);
    // The active position stays 2, which now holds a copy of B.
    EXPECT_EQ(file.GetActiveSheetIndex(), 2);
    // Copies of B went in before A; the copies keep their cells.
    file.SetActiveSheetIndex(1);
    EXPECT_EQ(file.GetUsedRowCount(), 1);
    // One bad argument per call, with 4 sheets present: source 5, target 6, no copies, and a count
    // that breaks the limit of 65531 sheets, since 4 + 65528 = 65532.
    EXPECT_EQ(CodeOf([&] { file.InsertAndCopySheets(5, 1, 1); }), 1005);
    EXPECT_EQ(CodeOf([&] { file.InsertAndCopySheets(0, 6, 1); }), 1005);
    EXPECT_EQ(CodeOf([&] { file.InsertAndCopySheets(0, 1, 0); }), 1005);
    EXPECT_EQ(CodeOf([&] { file.InsertAndCopySheets(0, 1, 65531 - 3); }), 1005);

    // Empties the active sheet but leaves it in the list.
    file.ClearSheet();
    EXPECT_EQ(file.GetUsedRowCount(), 0);
    EXPECT_EQ(file.GetSheetCount(), 4);

    std::u16string message;
    // Deletion counts from the active sheet, here sheet 1, so 4 would remove them all. A workbook
    // must keep a visible sheet.
    EXPECT_EQ(CodeOf([&] { file.DeleteSheets(4); }, &message), 42);
    EXPECT_EQ(Utf16ToUtf8(message), "There are not visible sheets on the file");
    file.SetActiveSheetIndex(4);
    file.DeleteSheets(1);
    // The deleted sheet was the last: the new last one becomes active.
    EXPECT_EQ(file.GetSheetCount(), 3);
    EXPECT_EQ(file.GetActiveSheetIndex(), 3);
    EXPECT_EQ(file.GetActiveSheetName(), file.GetSheetName(3));
    // The edits have left a recalculation pending, unlike a plain load of a binary file.
    EXPECT_TRUE(file.GetRecalcPending());
}

TEST_F(SheetSettingsTest, RefusedDeleteKeepsTheActiveSheet)
{
    Open(test::SimpleBook({"A", "B"}, 1));
    // The model does not delete the sheets of a workbook with macros.
    file.Workbook().Globals->SetHasMacros(true);
    // The refusal has to leave the count, the active sheet and access to its cells as they were.
    // The checks after this call cover all three.
    EXPECT_THROW(file.DeleteSheets(1), EZuraVezXlsAdapterException);
    EXPECT_EQ(file.GetSheetCount(), 2);
    EXPECT_EQ(file.GetActiveSheetName(), u"B");
    EXPECT_EQ(file.GetUsedRowCount(), 0);
}

TEST_F(SheetSettingsTest, ResolvedXFFallsBackCellRowColumnZero)
{
    // Records count from 0 and the calls below from 1: Row(1) is row 2, and ColInfo(4, 5) covers
    // columns 5 and 6. The Boolean in the row records says whether the row's XF counts, so the 22
    // of row 3 never appears.
    TBiff8Book book = test::SimpleBook({"Sheet1"});
    AddToSheet(book, 0, test::Row(1, 255, true, 21));
    AddToSheet(book, 0, test::Row(2, 255, false, 22));
    AddToSheet(book, 0, test::ColInfo(4, 5, 3000, 30));
    AddToSheet(book, 0, test::Number(1, 0, 17, 1));
    AddToSheet(book, 0, test::Number(1, 4, 18, 1));
    Open(book);
    EXPECT_EQ(file.GetCellResolvedXF(2, 1), 17);   // the cell's own
    EXPECT_EQ(file.GetCellResolvedXF(2, 5), 18);   // the cell's own, in a formatted column
    EXPECT_EQ(file.GetCellResolvedXF(2, 2), 21);   // a formatted row
    EXPECT_EQ(file.GetCellResolvedXF(2, 6), 21);   // the row comes before the column
    EXPECT_EQ(file.GetCellResolvedXF(3, 6), 30);   // a row without format flag: the column
    EXPECT_EQ(file.GetCellResolvedXF(3, 7), 0);    // nothing at all
    EXPECT_EQ(file.GetCellResolvedXF(9, 9), 0);
    // The plain getters answer -1 where nothing is stored, while the resolved one above ends at XF
    // 0.
    EXPECT_EQ(file.GetCellXF(1, 9, 9), -1);
    EXPECT_EQ(file.GetRowXF(1, 3), -1);
    EXPECT_EQ(file.GetColXF(1, 5), 30);
    EXPECT_EQ(file.GetColXF(1, 7), -1);

    // The row is checked before the column: in the third call both are out of range and the row's
    // code comes back.
    EXPECT_EQ(CodeOf([&] { file.GetCellResolvedXF(0, 1); }), 1003);
    EXPECT_EQ(CodeOf([&] { file.GetCellResolvedXF(1, 16385); }), 1004);
    EXPECT_EQ(CodeOf([&] { file.GetCellResolvedXF(1048577, 0); }), 1003);
    // With three arguments the first is the sheet, and this book has no sheet 2.
    EXPECT_EQ(CodeOf([&] { file.GetCellResolvedXF(2, 1, 1); }), 34);
    // The last cell of the 1048576 by 16384 grid is a valid question even for a BIFF8 book, whose
    // own grid is smaller.
    EXPECT_EQ(file.GetCellResolvedXF(1, 1048576, 16384), 0);
}

TEST_F(SheetSettingsTest, NewFileFromTheTemplates)
{
    // The same object takes all six versions in turn, so each NewFile must also clear what the one
    // before left behind.
    for (int32_t version = 0; version <= 5; ++version) {
        SCOPED_TRACE(version);
        file.NewFile(1, version);
        EXPECT_EQ(file.GetSheetCount(), 1);
        EXPECT_EQ(file.GetActiveSheetName(), u"Sheet1");
        EXPECT_EQ(file.GetDefaultRowHeight(), 255);
        EXPECT_EQ(file.GetDefaultColWidth(), 2340);
        EXPECT_EQ(file.GetSheetZoom(), 100);
        EXPECT_FALSE(file.GetHideZeros());
        EXPECT_EQ(file.GetUsedRowCount(), 0);
        EXPECT_EQ(file.GetFileName(), u"");
        EXPECT_EQ(static_cast<int32_t>(file.GetLastSavedVersion()), version);
    }
    // Without arguments the new book has three sheets and opens on the first.
    file.NewFile();
    EXPECT_EQ(file.GetSheetCount(), 3);
    EXPECT_EQ(file.GetActiveSheetIndex(), 1);
    // The sheet count must lie between 1 and 65531; both calls miss it by one.
    EXPECT_EQ(CodeOf([&] { file.NewFile(0); }), 1005);
    EXPECT_EQ(CodeOf([&] { file.NewFile(65532); }), 1005);
}

TEST_F(SheetSettingsTest, FailedOpenLeavesNoSheetToReach)
{
    // A good book is opened first, so the failed load has something to drop: the old sheet must
    // not stay reachable.
    Open(test::SimpleBook({"A"}));
    // A workbook stream that ends inside its globals.
    TBiff8Book broken;
    // There is no EOF record after the sheet entry, so the reader runs out of data.
    broken.Globals = {test::Bof(5), test::BoundSheet("X")};
    TMemoryStream stream(test::CompoundFile({{u"Workbook", broken.Build()}}));
    EXPECT_THROW(file.OpenFromStream(stream), EZuraVezException);
    // Index 0 means that no sheet is active. Calls that need one then raise an error instead of
    // reading the earlier book.
    EXPECT_EQ(file.GetActiveSheetIndex(), 0);
    EXPECT_EQ(CodeOf([&] { file.GetUsedRowCount(); }), 1002);
    EXPECT_EQ(CodeOf([&] { file.GetCellResolvedXF(1, 1); }), 1002);
}

TEST_F(SheetSettingsTest, WorkbookWithoutSheetsIsRefused)
{
    TBiff8Book empty;
    // These globals are complete, EOF included; the missing sheet entry is the one reason to
    // refuse them.
    empty.Globals = {test::Bof(5), test::Window1(0), test::Eof()};
    TMemoryStream stream(test::CompoundFile({{u"Workbook", empty.Build()}}));
    EXPECT_EQ(CodeOf([&] { file.OpenFromStream(stream); }), 4);
    EXPECT_EQ(file.GetActiveSheetIndex(), 0);
}

} // namespace
} // namespace zv
