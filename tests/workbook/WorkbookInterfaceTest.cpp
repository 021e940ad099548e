// Operations of the workbook object beyond the import's road: the settings it
// keeps, sheet identity and extent, cell formats of cells, row autofit
// settings and the operations that would need a calculator or a measurer.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "TestData.h"
#include "model/ModelTestUtil.h"
#include "core/ZuraVezException.h"
#include "formulas/FormulaCells.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "platform/Exception.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

// The message of a plain (uncoded) exception; empty when none is raised.
std::u16string PlainMessage(const std::function<void()>& call)
{
    // The coded handler stands first, so a numbered error comes back as the fixed text (coded) and
    // never as its own message. Something of neither type passes through and fails the calling
    // test.
    try {
        call();
    } catch (const EZuraVezException&) {
        return u"(coded)";
    } catch (const Exception& e) {
        return e.Message();
    }
    // Reached only when the call returned normally, which is why a test can prove that something
    // was raised by expecting a result other than the empty text.
    return {};
}

// Googletest builds a new fixture object for each test, so settings, formats and sheets changed in
// one test do not reach the next.
class WorkbookInterfaceTest : public ::testing::Test {
protected:
    // Two sheets are the least that lets a test tell the active sheet from another one; sheet
    // number 3 is then the first invalid one.
    void SetUp() override { file.NewFile(2); }
    TXlsFile file;
};

// This uses no fixture, because the fixture's SetUp would already have opened a file.
TEST(WorkbookInterface, EveryOperationNeedsAnOpenFile)
{
    TXlsFile empty;
    // The calls share one object, so each must leave it unopened for the next to raise 2 as well.
    // Row 1 and column 1 are in range, so the error can come only from the absent file and not
    // from an argument check.
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { empty.GetSheetCodeName(); },
             [&] { empty.GetSheetGuid(); },
             [&] { empty.GetColInfoExtent(); },
             [&] { empty.GetUsedColCountWithFormats(); },
             [&] { empty.GetMergedCellCount(); },
             [&] { empty.AddFormat(TZvFormat::CreateStandard()); },
             [&] { empty.SetCellXF(1, 1, 0); },
             [&] { empty.IsRowFlaggedForAutofit(1); },
             [&] { empty.Recalc(); },
         })
        test::ExpectZvErr(call, 2);
}

TEST_F(WorkbookInterfaceTest, SettingsTheObjectKeeps)
{
    // The defaults are read before any setter runs; the checks further down overwrite them on the
    // same object.
    EXPECT_EQ(file.GetScaleFactorA(), 1.0);
    EXPECT_EQ(file.GetScaleFactorD(), 1.0);
    EXPECT_EQ(file.GetLayoutValueA(), 0.0);
    EXPECT_EQ(file.GetLayoutOption(), 0);
    EXPECT_FALSE(file.GetOptionFlag1() || file.GetOptionFlag2() || file.GetSpareOptionFlag());
    // A and B take only values strictly between 0 and 2.
    const struct {
        // The cases run in order on one object, and a refused value leaves the last accepted one
        // standing. After 1.99 is kept, 0, 2 and -1 all still read 1.99, and 0.01 then replaces
        // it. Reordering the rows changes the expected values.
        double Set, Kept;
    } cases[] = {{0.5, 0.5}, {1.99, 1.99}, {0, 1.99}, {2, 1.99}, {-1, 1.99}, {0.01, 0.01}};
    for (const auto& c : cases) {
        file.SetScaleFactorA(c.Set);
        file.SetScaleFactorB(c.Set);
        EXPECT_EQ(file.GetScaleFactorA(), c.Kept) << c.Set;
        EXPECT_EQ(file.GetScaleFactorB(), c.Kept) << c.Set;
    }
    // C, D and the layout values take anything.
    file.SetScaleFactorC(7.5);
    // A negative factor, which A and B would refuse, is stored here unchanged.
    file.SetScaleFactorD(-3);
    file.SetLayoutValueB(-2.25);
    file.SetLayoutOption(-9);
    file.SetSpareOptionFlag(true);
    EXPECT_EQ(file.GetScaleFactorC(), 7.5);
    EXPECT_EQ(file.GetScaleFactorD(), -3);
    EXPECT_EQ(file.GetLayoutValueB(), -2.25);
    EXPECT_EQ(file.GetLayoutOption(), -9);
    EXPECT_TRUE(file.GetSpareOptionFlag());
    // Code page 0 stands for no choice and gives 65001, the UTF-8 code page; a page that is named
    // comes back as given.
    EXPECT_EQ(TXlsFile::GetDefaultEncoding(0), 65001);
    EXPECT_EQ(TXlsFile::GetDefaultEncoding(1252), 1252);
}

TEST_F(WorkbookInterfaceTest, CodeNameAndGuidOfTheActiveSheet)
{
    EXPECT_EQ(file.GetSheetCodeName(), u"");
    file.SetSheetCodeName(u"Tabelle1");
    EXPECT_EQ(file.GetSheetCodeName(), u"Tabelle1");
    // Each sheet has its own code name, so the one given to sheet 1 does not show on sheet 2.
    file.SetActiveSheetIndex(2);
    EXPECT_EQ(file.GetSheetCodeName(), u"");
    file.SetActiveSheetIndex(1);
    file.SetSheetCodeName(u"");
    EXPECT_EQ(file.GetSheetCodeName(), u"");
    // Setting an empty text removes the stored name: the field is null again, while the getter
    // turns null into an empty text.
    EXPECT_EQ(file.ActiveSheet().CodeName, nullptr);

    EXPECT_EQ(file.GetSheetGuid(), file.ActiveSheet().Guid);
    const TGuid first = file.GetSheetGuid();
    file.SetActiveSheetIndex(2);
    // Identifiers must differ between the sheets of one book, or a lookup by identifier could not
    // tell them apart.
    EXPECT_NE(file.GetSheetGuid(), first);

    // Macros name sheets by their code names.
    file.Workbook().Globals->SetHasMacros(true);
    // With macros in the book, renaming raises 48, since code that refers to the old name would no
    // longer find its sheet.
    test::ExpectXlsErr([&] { file.SetSheetCodeName(u"Other"); }, 48);
    // Sheet 2 is still active and had no code name, so the empty result shows that the refused
    // call stored nothing.
    EXPECT_EQ(file.GetSheetCodeName(), u"");
}

TEST_F(WorkbookInterfaceTest, SheetsByIdentifierAndTypedSetters)
{
    // Unlike the operations that raise 2 without a file, the raw count answers 0 on an object that
    // has none open.
    EXPECT_EQ(TXlsFile().GetSheetCountRaw(), 0);
    EXPECT_EQ(file.GetSheetCountRaw(), 2);
    file.SetActiveSheetIndex(2);
    const TGuid second = file.GetSheetGuid();
    file.SetActiveSheetIndex(1);
    // The search covers the whole book and not just the active sheet: sheet 1 is active while
    // sheet 2 is found. Results count from 1, which leaves 0 free to mean not found.
    EXPECT_EQ(file.FindSheetByGuid(second), 2);
    EXPECT_EQ(file.FindSheetByGuid(TGuid{}), 0);

    // These setters name their sheet, so they write to sheet 2 while sheet 1 stays active.
    file.SetSheetCellValueText(2, 1, 1, u"abc", -1);
    file.SetSheetCellValueNumber(2, 1, 2, 2.5, -1);
    file.SetSheetCellValueInteger(2, 1, 3, 7, -1);
    int32_t xf = -1;
    EXPECT_EQ(file.GetSheetCellValueWithXF(2, 1, 1, xf).ToStringValue(), u"abc");
    EXPECT_EQ(file.GetSheetCellValueWithXF(2, 1, 2, xf).AsNumber(), 2.5);
    // The integer 7 is read back through the same number accessor as 2.5.
    EXPECT_EQ(file.GetSheetCellValueWithXF(2, 1, 3, xf).AsNumber(), 7);
    // The book has two sheets, so 3 is the first number past the end.
    test::ExpectXlsErr([&] { file.SetSheetCellValueNumber(3, 1, 1, 1, -1); }, 34);

    const TRichString rich(u"bold part");
    file.SetCellValueRich(4, 4, rich, -1);
    EXPECT_EQ(file.GetCellValue(4, 4).ToStringValue(), u"bold part");
}

TEST_F(WorkbookInterfaceTest, AnEmptyTextIsAStringCellUnderTheFirstOptionFlag)
{
    file.SetCellValueText(1, 1, u"", -1);
    // Without the flag an empty text leaves no cell behind, and the used column count stays 0.
    EXPECT_EQ(file.GetCellValue(1, 1).Kind(), TCellValueKind::Empty);
    EXPECT_EQ(file.GetUsedColCountOfCells(), 0);
    file.SetOptionFlag1(true);
    file.SetCellValueText(1, 1, u"", -1);
    // The general setter must follow the flag too, not only the text setter, so the second cell
    // goes through it.
    file.SetCellValue(2, 3, TCellValue::FromString(u""), -1);
    for (const auto& [row, col] : {std::pair{1, 1}, std::pair{2, 3}}) {
        const TCellValue value = file.GetCellValue(row, col);
        EXPECT_EQ(value.Kind(), TCellValueKind::StringValue) << row;
        EXPECT_EQ(value.ToStringValue(), u"") << row;
    }
    // The count is the highest column in use, here column 3 from the cell in row 2; cells holding
    // an empty string count.
    EXPECT_EQ(file.GetUsedColCountOfCells(), 3);
}

TEST_F(WorkbookInterfaceTest, LongTextConstantsOfFormulasRaiseUnderTheErrorAction)
{
    // The constant has 256 characters, one more than the longest that passes once the check is on.
    const std::u16string formula = u"=\"" + std::u16string(256, u'x') + u"\"";
    // With the error action still off, the overlong constant is accepted.
    file.SetCellFormula(1, 1, formula, -1);
    // The bit is added with an or, so the other error actions keep their state.
    file.ErrorActions |= 0x02;
    test::ExpectZvErr([&] { file.SetCellFormula(1, 2, formula, -1); }, 165);
    // Exactly 255 characters pass, which fixes the limit between 255 and 256.
    file.SetCellFormula(1, 3, u"=\"" + std::u16string(255, u'x') + u"\"", -1);
    // A recovering load does not raise.
    file.RecoveryMode = 1;
    // The error action is still set here, so only the recovery mode keeps this call from raising.
    file.SetCellFormula(1, 4, formula, -1);
}

TEST_F(WorkbookInterfaceTest, ColumnExtent)
{
    // On an empty sheet the extent is 1 while the used count is 0; the two never share a starting
    // value.
    EXPECT_EQ(file.GetColInfoExtent(), 1);
    EXPECT_EQ(file.GetUsedColCountWithFormats(), 0);
    file.SetCellValueNumber(1, 3, 1, -1);
    EXPECT_EQ(file.GetUsedColCountWithFormats(), 3);
    file.SetColWidth(6, 3000);
    EXPECT_EQ(file.GetColInfoExtent(), 6);
    // A column width alone, without any cell, raises the used count from 3 to 6.
    EXPECT_EQ(file.GetUsedColCountWithFormats(), 6);
    // A run to the sheet's last column counts for the extent, not for the
    // used columns.
    file.SetColRangeWidth(20, 16384, 500);
    EXPECT_EQ(file.GetColInfoExtent(), 16384);
    // The run from 20 to 16384 leaves the count at 6, neither 20 nor 16384.
    EXPECT_EQ(file.GetUsedColCountWithFormats(), 6);
    EXPECT_EQ(file.GetMergedCellCount(), 0);
    file.MergeCells(1, 1, 2, 2);
    // A merge of two rows by two columns counts as one range, not as four cells.
    EXPECT_EQ(file.GetMergedCellCount(), 1);
}

TEST_F(WorkbookInterfaceTest, AddFormatFindsEqualFormats)
{
    // Format indexes start at 0, so the count before adding is also the index the next new format
    // gets.
    const int32_t before = file.GetCellFormatCount();
    TZvFormat bold;
    // Starting from record 0 makes bold the only difference, so a new entry can be due to nothing
    // else.
    file.GetFormatRecord(0, bold);
    bold.Font.Style.Include(TFontStyle::Bold);
    const int32_t xf = file.AddFormat(bold);
    EXPECT_EQ(xf, before);
    EXPECT_EQ(file.AddFormat(bold), xf);
    EXPECT_EQ(file.GetCellFormatCount(), before + 1);
    // The standard format is there already.
    TZvFormat standard;
    file.GetFormatRecord(0, standard);
    EXPECT_EQ(file.AddFormat(standard), 0);

    TZvFormat style = standard;
    // AddFormat takes cell formats only; a record marked as a style raises 160 even though its
    // other fields equal format 0.
    style.IsStyle = true;
    test::ExpectZvErr([&] { file.AddFormat(style); }, 160);
}

TEST_F(WorkbookInterfaceTest, SetFormatRecordChecksIndexAndKind)
{
    TZvFormat format;
    file.GetFormatRecord(0, format);
    format.HAlignment = 3;
    // The count itself is the first index past the end, and -1 the first below the start.
    test::ExpectZvErr([&] { file.SetFormatRecord(file.GetCellFormatCount(), format); }, 5);
    test::ExpectZvErr([&] { file.SetFormatRecord(-1, format); }, 5);
    // The record is replaced in place: index 0 stays valid and reads back with the new alignment.
    file.SetFormatRecord(0, format);
    TZvFormat read;
    file.GetFormatRecord(0, read);
    EXPECT_EQ(read.HAlignment, 3);
}

TEST_F(WorkbookInterfaceTest, CellXFsAndAlignment)
{
    TZvFormat format;
    file.GetFormatRecord(0, format);
    format.HAlignment = 2;
    const int32_t centred = file.AddFormat(format);
    // The alignment goes back to 0 before the second format is added, so wrapping alone sets it
    // apart from format 0.
    format.HAlignment = 0;
    format.WrapText = true;
    const int32_t wrapped = file.AddFormat(format);

    // The order is top row, left column, bottom row, right column: rows 2 to 3 and columns 2 to 4,
    // six cells in all.
    file.SetRangeXF(2, 2, 3, 4, centred);
    for (int32_t row = 2; row <= 3; ++row)
        for (int32_t col = 2; col <= 4; ++col)
            EXPECT_EQ(file.GetSheetCellXF(1, row, col), centred);
    // A cell without a format of its own answers -1, which differs from 0, a real format index.
    EXPECT_EQ(file.GetCellXF(1, 1, 1), -1);
    // An empty rectangle does nothing.
    file.SetRangeXF(5, 1, 4, 1, centred);
    EXPECT_EQ(file.GetCellXF(1, 5, 1), -1);
    file.SetCellXF(6, 1, wrapped);

    EXPECT_EQ(file.GetCellHAlignment(2, 2), 2);
    EXPECT_EQ(file.GetCellHAlignment(1, 1), 0);  // no XF
    // The last argument is the alignment that counts as multiline. The cell is aligned 2, so
    // asking with 2 holds and asking with 3 does not, while a wrapping cell holds whichever is
    // asked.
    EXPECT_TRUE(file.CellIsMultiline(2, 2, 2));
    EXPECT_FALSE(file.CellIsMultiline(2, 2, 3));
    EXPECT_TRUE(file.CellIsMultiline(6, 1, 3));  // wraps
    EXPECT_FALSE(file.CellIsMultiline(1, 1, 0));  // no XF
    test::ExpectZvErr([&] { file.SetCellXF(0, 1, 0); }, 3);
    // Column 20000 lies past the last column, 16384, and gives code 4; a bad row gives code 3.
    test::ExpectZvErr([&] { file.SetRangeXF(1, 1, 1, 20000, 0); }, 4);
}

TEST_F(WorkbookInterfaceTest, RowAutofitSettings)
{
    // Without a row record nothing is kept.
    file.SetRowAutofitInfo(3, 1, true, 1.5, 10, 100, 400);
    EXPECT_FALSE(file.IsRowFlaggedForAutofit(3));
    file.SetRowHeight(3, 500);
    // The same call as before now takes effect, because setting the height has created the row's
    // record.
    file.SetRowAutofitInfo(3, 1, true, 1.5, 10, 100, 400);
    EXPECT_TRUE(file.IsRowFlaggedForAutofit(3));
    // The level beside the row's settings does not flag it.
    file.SetRowHeight(4, 500);
    file.SetRowAutofitInfo(4, 1, false, 1, 0, 0, 0);
    EXPECT_FALSE(file.IsRowFlaggedForAutofit(4));
    // The flag needs both arguments: row 4 had 1 with false, row 3 now gets 0 with true, and
    // neither is flagged.
    file.SetRowAutofitInfo(3, 0, true, 1, 0, 0, 0);
    EXPECT_FALSE(file.IsRowFlaggedForAutofit(3));
    // Autofit settings are kept apart from the height, which stays at 500 through both calls.
    EXPECT_EQ(file.GetRowHeightAt(3), 500);
}

TEST_F(WorkbookInterfaceTest, MeasuringAndCalculatingRaise)
{
    const std::u16string noRenderer =
        u"ZuraVez render engine has not been initialized for the current platform. Make sure you add \"uses "
        u"ZuraVez.Render\" to your uses list";
    // Comparing the full text also proves that the error is uncoded, since a coded one would come
    // back as (coded).
    EXPECT_EQ(PlainMessage([&] { file.AutofitRows(1, 5, false, false, 1); }), noRenderer);
    EXPECT_EQ(PlainMessage([&] { file.AutofitCols(1, 5, false, 1); }), noRenderer);
    EXPECT_EQ(PlainMessage([&] { file.AutofitSheet(false, false, 1); }), noRenderer);
    EXPECT_EQ(PlainMessage([&] { file.AutofitWorkbook(false, false, 1); }), noRenderer);
    EXPECT_EQ(PlainMessage([&] { file.MeasureRowHeight(1); }), noRenderer);
    // Checks come first.
    test::ExpectZvErr([&] { file.AutofitRows(0, 5, false, false, 1); }, 3);
    // The message itself is left open. The first check rules out a call that returns normally, the
    // second a numbered error.
    EXPECT_NE(PlainMessage([&] { file.Recalc(); }), u"");
    EXPECT_NE(PlainMessage([&] { file.Recalc(); }), u"(coded)");
}

TEST_F(WorkbookInterfaceTest, RowHeightWithHiddenRows)
{
    file.SetRowHeight(2, 600);
    file.SetRowHidden(2, true);
    // Hiding does not overwrite the height: the second argument decides whether a hidden row
    // measures 0 or its stored 600.
    EXPECT_EQ(file.RowHeight(2, true), 0);
    EXPECT_EQ(file.RowHeight(2, false), 600);
    // Row 7 was never given a height, so the default answers.
    EXPECT_EQ(file.RowHeight(7, true), file.GetDefaultRowHeight());
}

TEST_F(WorkbookInterfaceTest, CopyColInfoFromAnotherWorkbook)
{
    TXlsFile source;
    source.NewFile(1);
    TZvFormat format;
    source.GetFormatRecord(0, format);
    format.HAlignment = 3;
    // This index belongs to the source book's format list and means nothing in the target.
    const int32_t xf = source.AddFormat(format);
    source.SetColWidth(2, 4000);
    source.SetColXF(3, xf, false);
    source.SetColHidden(4, true);

    // Copies columns 1 to 10 of the source's sheet 1 into the active sheet.
    file.CopyColInfoFrom(source, 1, 1, 10);
    EXPECT_EQ(file.GetColWidthAt(2), 4000);
    EXPECT_TRUE(file.IsColHidden(4));
    TZvFormat copied;
    // The format is looked up through the target's own index, so the test holds whatever number
    // the copied format got there.
    file.GetFormatRecord(file.GetColXF(1, 3), copied);
    EXPECT_EQ(copied.HAlignment, 3);
    // The source has one sheet and the target two, so the error shows that the number is checked
    // against the source.
    test::ExpectXlsErr([&] { file.CopyColInfoFrom(source, 2, 1, 1); }, 34);
}

TEST_F(WorkbookInterfaceTest, PageBreaks)
{
    file.InsertHPageBreak(10, true);
    file.InsertHPageBreak(4, false);
    file.InsertHPageBreak(10, false);  // there already: stays as it is
    file.InsertVPageBreak(3, false);
    EXPECT_EQ(file.GetHPageBreakCount(), 2);
    // Breaks are kept in order of their key: 4 was inserted after 10 and still comes first.
    EXPECT_EQ(file.GetHPageBreak(1).Key, 4);
    EXPECT_TRUE(file.GetHPageBreak(2).Flag);
    // The last column counted from 0: a sheet has 16384 columns, so a full-width break ends at
    // 16383.
    EXPECT_EQ(file.GetHPageBreak(2).Last, 16383);
    EXPECT_TRUE(file.HasHPageBreak(10));
    EXPECT_FALSE(file.HasHPageBreak(3));
    EXPECT_TRUE(file.HasVPageBreak(3));
    file.DeleteHPageBreak(10);
    file.DeleteHPageBreak(11);  // none there
    EXPECT_FALSE(file.HasHPageBreak(10));
    EXPECT_EQ(file.GetHPageBreakCount(), 1);
    file.ClearPageBreaks();
    // The vertical break at 3 was still there, so a sum of 0 shows that both kinds are cleared.
    EXPECT_EQ(file.GetHPageBreakCount() + file.GetVPageBreakCount(), 0);
    test::ExpectZvErr([&] { file.InsertVPageBreak(16385, false); }, 4);
    // The first argument may not exceed 100, and the second may not be below the first: 101 fails
    // the one, 40 after 50 the other. The pair 50 and 100 passes both and gets as far as the
    // missing renderer.
    test::ExpectZvErr([&] { file.AutoPageBreaks(101, 100); }, 5);
    test::ExpectZvErr([&] { file.AutoPageBreaks(50, 40); }, 5);
    EXPECT_NE(PlainMessage([&] { file.AutoPageBreaks(50, 100); }).find(u"render engine"), std::u16string::npos);
}

TEST_F(WorkbookInterfaceTest, KeepTogetherLevels)
{
    EXPECT_FALSE(file.HasKeepRowsTogether());
    EXPECT_FALSE(file.HasKeepColsTogether());
    file.KeepRowsTogether(2, 4, 2, true);
    // With false as the last argument a level can only go up: rows 3 and 4 keep 2, and row 5 goes
    // from 0 to 1.
    file.KeepRowsTogether(3, 5, 1, false);  // rises only
    const int32_t rows[] = {0, 2, 2, 2, 1, 0};
    for (int32_t row = 1; row <= 6; ++row)
        EXPECT_EQ(file.GetKeepRowsTogether(row), rows[row - 1]) << row;
    EXPECT_TRUE(file.HasKeepRowsTogether());
    // With true the level is set outright, which is the way to bring it back down to 0.
    file.KeepRowsTogether(1, 6, 0, true);
    EXPECT_FALSE(file.HasKeepRowsTogether());
    // Rows without records are not given records for level 0.
    EXPECT_EQ(file.GetUsedRowCount(), 5);

    file.KeepColsTogether(2, 3, 1, true);
    EXPECT_EQ(file.GetKeepColsTogether(3), 1);
    EXPECT_EQ(file.GetKeepColsTogether(4), 0);
    EXPECT_TRUE(file.HasKeepColsTogether());
    // Levels start at 0, so -1 is refused.
    test::ExpectZvErr([&] { file.KeepRowsTogether(1, 2, -1, true); }, 5);
}

// Formula cells of a workbook with array formulas: the first sheet has one
// over H2:J4 (0-based rows 1..3, columns 7..9).
TEST(WorkbookInterface, ArrayFormulasAndStoredResults)
{
    const std::u16string path = Utf8ToUtf16(zvtest::TestData("biff8/poi__MatrixFormulaEvalTestData.xls"));
    TXlsFile file;
    file.Open(path);
    file.SetActiveSheetIndex(1);
    // The cell list counts rows and columns from 0, the workbook object from 1. Row 1, column 7
    // here is the cell that GetCellValue reads as row 2, column 8.
    const TCellList& cells = *file.ActiveSheet().Cells;
    EXPECT_GT(GetArrayFormula(cells, 1, 7).Count(), 0);
    const struct {
        int32_t Row, Col, Code;
    } errors[] = {
        {2, 8, 8},                 // a cell of the span without the ARRAY record
        {0, 0, 40},                // no formula there
        {cells.Count(), 0, 37},    // past the rows
        {-1, 0, 37},
        {1, 16384, 38},
    };
    for (const auto& e : errors) {
        SCOPED_TRACE(testing::Message() << e.Row << "," << e.Col);
        test::ExpectXlsErr([&] { GetArrayFormula(cells, e.Row, e.Col); }, e.Code);
    }
    // An array formula is not a data table, so asking its first cell for a table record raises 8.
    test::ExpectXlsErr([&] { GetTableRecord(cells, 1, 7); }, 8);

    const TCellValue before = file.GetCellValue(2, 8);
    ASSERT_TRUE(before.IsFormula());
    // The file must come with a stored result, or the check after clearing would prove nothing.
    EXPECT_FALSE(before.AsFormula().Result().IsEmpty());
    file.ClearFormulaResults();
    EXPECT_TRUE(file.GetCellValue(2, 8).AsFormula().Result().IsEmpty());

    // Recalculation mode 2 clears them at every load.
    TXlsFile cleared;
    // The mode has to be set before Open, because the clearing happens during the load.
    cleared.SetRecalcMode(2);
    cleared.Open(path);
    cleared.SetActiveSheetIndex(1);
    EXPECT_TRUE(cleared.GetCellValue(2, 8).AsFormula().Result().IsEmpty());
    test::ExpectZvErr([] { TXlsFile().ClearFormulaResults(); }, 2);
}

} // namespace
} // namespace zv
