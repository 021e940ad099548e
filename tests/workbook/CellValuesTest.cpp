// Reading and writing cell values through the workbook object.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ErrorCodes.h"
#include "FakeLoaders.h"
#include "WorkbookFixtures.h"
#include "core/DateSerial.h"
#include "model/SST.h"
#include "platform/Exception.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

using zvtest::CodeOf;

using test::TRec;

// Builds small BIFF8 workbooks in memory, opens them through TXlsFile and checks what the cell
// value calls return, store or refuse. A test calls OpenSheet first, which loads its records into
// the first of two sheets of the shared file member; reads and writes then go through that member.
// Records and the cell store count rows and columns from 0, while the workbook calls count from 1,
// so a record at (0, 2) is read as (1, 3). Refused calls are checked by error code, which also
// shows the order of the argument checks.
class CellValuesTest : public ::testing::Test {
protected:
    // Can be called again within a test: the same file object then loads a new book. The second
    // sheet gets no records, so it serves as a valid but empty sheet.
    void OpenSheet(const std::vector<TRec>& records, bool dates1904 = false)
    {
        test::TBiff8Book book = test::SimpleBook({"Sheet1", "Sheet2"});
        // The date system record goes in at position 1, behind the first globals record, which has
        // to stay in front.
        if (dates1904)
            book.Globals.insert(book.Globals.begin() + 1, test::Word(0x0022, 1));
        for (const TRec& r : records)
            test::AddToSheet(book, 0, r);
        TMemoryStream stream(test::CompoundFile({{u"Workbook", book.Build()}}));
        file.OpenFromStream(stream);
    }

    // Declared before file, so it is constructed first and destroyed last; swapping the two would
    // reverse that.
    test::TFakeLoaders loaders;
    TXlsFile file;
};

TEST_F(CellValuesTest, StoredValuesOfEachKind)
{
    // In an Rk value, bit 1 marks an integer and bit 0 a division by 100, with the number in the
    // bits above. So (1234 << 2) | 3 is 4939, which reads back as 1234 / 100 = 12.34.
    OpenSheet({
        test::Number(0, 0, 15, 2.5),
        test::Rk(0, 1, 16, (5u << 2) | 2),     // the integer 5
        test::Rk(0, 2, 17, (1234u << 2) | 3),  // 12.34 as hundredths
        test::BoolErr(1, 0, 15, 1, false),
        test::BoolErr(1, 1, 15, 7, true),
        test::BoolErr(1, 2, 15, 99, true),     // no such error value
        test::Blank(1, 3, 18),
        test::Label(2, 0, 15, "plain text"),
        test::Formula(3, 0, 19, test::NumberResult(42)),
        test::Formula(3, 1, 15, test::MarkedResult(1, 1)),
        test::Formula(3, 2, 15, test::MarkedResult(2, 23)),
        test::Formula(3, 3, 15, test::MarkedResult(3, 0)),
    });
    int32_t xf = 0;
    TCellValue v = file.GetCellValueWithXF(1, 1, xf);
    EXPECT_EQ(v.Kind(), TCellValueKind::Number);
    EXPECT_EQ(v.AsNumber(), 2.5);
    EXPECT_EQ(xf, 15);
    EXPECT_EQ(file.GetCellValueWithXF(1, 2, xf).AsNumber(), 5);
    EXPECT_EQ(xf, 16);
    // The division by 100 may round, so this comparison allows a few units in the last place,
    // unlike the exact ones around it.
    EXPECT_DOUBLE_EQ(file.GetCellValue(1, 3).AsNumber(), 12.34);

    EXPECT_TRUE(file.GetCellValue(2, 1).AsBoolean());
    EXPECT_EQ(file.GetCellValue(2, 2).AsError(), TZvFormulaErrorValue::ErrDiv0);
    // The unknown code 99 reads as ErrNA instead of failing the load.
    EXPECT_EQ(file.GetCellValue(2, 3).AsError(), TZvFormulaErrorValue::ErrNA);
    v = file.GetCellValueWithXF(2, 4, xf);
    EXPECT_TRUE(v.IsEmpty());
    EXPECT_EQ(xf, 18);  // a blank keeps its format
    EXPECT_EQ(file.GetCellValue(3, 1).ToStringValue(), u"plain text");

    v = file.GetCellValueWithXF(4, 1, xf);
    // Stops the test here if the cell is no formula, as the following lines rely on AsFormula.
    ASSERT_TRUE(v.IsFormula());
    EXPECT_EQ(xf, 19);
    EXPECT_EQ(v.AsFormula().Result().AsNumber(), 42);
    EXPECT_TRUE(file.GetCellValue(4, 2).AsFormula().Result().AsBoolean());
    EXPECT_EQ(file.GetCellValue(4, 3).AsFormula().Result().AsError(), TZvFormulaErrorValue::ErrRef);
    // Result marker 3 stands for an empty string, so the formula still has a string result and not
    // an empty value.
    EXPECT_EQ(file.GetCellValue(4, 4).AsFormula().Result().AsString(), u"");
}

TEST_F(CellValuesTest, AbsentCellsAndLimits)
{
    OpenSheet({test::Number(0, 0, 15, 1)});
    // Starts at 7 so that the -1 below must have been written by the call. -1 means there is no
    // cell, unlike the blank cell above, which is empty but has a format.
    int32_t xf = 7;
    EXPECT_TRUE(file.GetCellValueWithXF(1, 2, xf).IsEmpty());
    EXPECT_EQ(xf, -1);
    xf = 7;
    // The last valid row and column are accepted; one more of either is refused below.
    EXPECT_TRUE(file.GetCellValueWithXF(1048576, 16384, xf).IsEmpty());
    EXPECT_EQ(xf, -1);

    std::u16string message;
    EXPECT_EQ(CodeOf([&] { file.GetCellValue(0, 1); }, &message), 1003);
    EXPECT_EQ(Utf16ToUtf8(message), "Invalid row index: \"0\"");
    EXPECT_EQ(CodeOf([&] { file.GetCellValue(1048577, 1); }), 1003);
    EXPECT_EQ(CodeOf([&] { file.GetCellValue(1, 16385); }, &message), 1004);
    EXPECT_EQ(Utf16ToUtf8(message), "Invalid column index: \"16385\"");
    // Row before column, both before the sheet.
    EXPECT_EQ(CodeOf([&] { file.GetSheetCellValueWithXF(9, 0, 0, xf); }), 1003);
    // With the row valid, the bad column is reported although sheet 9 is invalid too.
    EXPECT_EQ(CodeOf([&] { file.GetSheetCellValueWithXF(9, 1, 0, xf); }), 1004);
    EXPECT_EQ(CodeOf([&] { file.GetSheetCellValueWithXF(9, 1, 1, xf); }, &message), 34);
    EXPECT_EQ(Utf16ToUtf8(message), "Sheet number \"9\" invalid. Must be between 1 and 2");
    EXPECT_TRUE(file.GetSheetCellValueWithXF(2, 1, 1, xf).IsEmpty());
}

TEST_F(CellValuesTest, CellsOfARowByPosition)
{
    // The cells lie in columns 3 and 8, yet are asked for as positions 1 and 2: gaps do not count.
    OpenSheet({test::Number(4, 2, 15, 3), test::Number(4, 7, 15, 8)});
    int32_t xf = -1;
    EXPECT_EQ(file.GetCellValueIndexed(5, 1, xf).AsNumber(), 3);
    EXPECT_EQ(file.GetCellValueIndexed(5, 2, xf).AsNumber(), 8);
    EXPECT_EQ(xf, 15);
    EXPECT_EQ(CodeOf([&] { file.GetCellValueIndexed(5, 3, xf); }), 38);
    EXPECT_EQ(CodeOf([&] { file.GetCellValueIndexed(5, 0, xf); }), 38);
    // A row without cells fails like a position out of range, with 38, and does not give an empty
    // value.
    EXPECT_EQ(CodeOf([&] { file.GetCellValueIndexed(6, 1, xf); }), 38);
    EXPECT_EQ(CodeOf([&] { file.GetCellValueIndexed(3, 5, 1, xf); }), 34);
}

TEST_F(CellValuesTest, SharedStringsWithRuns)
{
    OpenSheet({});
    // A string whose second half uses another font, as a loader stores it.
    TSST& sst = file.Workbook().Globals->SST;
    // One run as two 16-bit values: first character 3, then font 0. Characters 0 to 2 stay outside
    // the run.
    const std::vector<uint8_t> runs = test::Bytes().u16(3).u16(0).v;
    file.ActiveSheet().Cells->AddCell(TCell::Create(0, 15, sst.AddString(u"abcdef", runs)), 0);
    const TRichString text = file.GetCellValue(1, 1).AsRichString();
    EXPECT_EQ(text.Value(), u"abcdef");
    ASSERT_EQ(text.RunCount(), 1);
    EXPECT_EQ(text.GetRun(0).FirstChar, 3);
}

TEST_F(CellValuesTest, WritingValues)
{
    // Record row 1 is row 2 of the calls, and 21 is its format. The writes below pass -1 to leave
    // the format open: a new cell then gets 21 in this row but 0 in row 1, while an explicit 17 is
    // kept.
    OpenSheet({test::Row(1, 255, true, 21)});
    file.SetCellValueNumber(1, 1, 0.1, -1);
    file.SetCellValueNumber(1, 2, 1.0 / 3, 17);
    file.SetCellValueInteger(1, 3, 123456789012LL, -1);
    file.SetCellValueText(2, 1, u"text", -1);
    file.SetCellValue(2, 2, TCellValue::FromBoolean(true), -1);
    file.SetCellValue(2, 3, TCellValue::FromError(TZvFormulaErrorValue::ErrName), -1);
    EXPECT_TRUE(file.GetRecalcPending());

    int32_t xf = 0;
    EXPECT_EQ(file.GetCellValueWithXF(1, 1, xf).AsNumber(), 0.1);
    EXPECT_EQ(xf, 0);
    EXPECT_EQ(file.GetCellValueWithXF(1, 2, xf).AsNumber(), 1.0 / 3);
    EXPECT_EQ(xf, 17);
    // The integer needs more than 32 bits but is below 2^53, so a double holds it exactly.
    EXPECT_EQ(file.GetCellValue(1, 3).AsNumber(), 123456789012.0);
    // A new cell of a formatted row takes the row's format.
    EXPECT_EQ(file.GetCellValueWithXF(2, 1, xf).ToStringValue(), u"text");
    EXPECT_EQ(xf, 21);
    EXPECT_TRUE(file.GetCellValue(2, 2).AsBoolean());
    EXPECT_EQ(file.GetCellValue(2, 3).AsError(), TZvFormulaErrorValue::ErrName);

    // An empty value removes a cell whose format is the default one.
    file.SetCellValue(1, 1, TCellValue(), -1);
    // The cell had format 0, so the empty value removed it and the lookup finds no cell.
    EXPECT_EQ(file.GetCellXF(1, 1, 1), -1);
    // Another sheet by index.
    file.SetSheetCellValue(2, 4, 4, TCellValue::FromNumber(9), -1);
    EXPECT_EQ(file.GetSheetCellValueWithXF(2, 4, 4, xf).AsNumber(), 9);
}

TEST_F(CellValuesTest, DatesFollowTheWorkbooksDateSystem)
{
    const double date = EncodeDate(2024, 3, 1);
    OpenSheet({});
    file.SetCellValueDateTime(1, 1, date, -1);
    const double serial1900 = file.GetCellValue(1, 1).AsNumber();
    EXPECT_EQ(serial1900, 45352);
    OpenSheet({}, true);
    file.SetCellValueDateTime(1, 1, date, -1);
    // The 1904 system starts 1462 days later, so the same date is stored as 45352 - 1462 = 43890.
    EXPECT_EQ(file.GetCellValue(1, 1).AsNumber(), serial1900 - 1462);
    // Days past the last date a serial can hold store 0.
    file.SetCellValueDateTime(1, 2, MaxDateTimeValue + 2000, -1);
    // The book still uses 1904 dates: 2000 days past the limit less the 1462-day shift leaves 538
    // too many.
    EXPECT_EQ(file.GetCellValue(1, 2).AsNumber(), 0);
}

TEST_F(CellValuesTest, WritesAreCheckedBeforeAnythingChanges)
{
    TXlsFile fresh;
    // Without an open workbook the call fails with 1002, ahead of the equally invalid row and
    // column.
    EXPECT_EQ(CodeOf([&] { fresh.SetCellValueNumber(0, 0, 1, -1); }), 1002);
    OpenSheet({});
    EXPECT_EQ(CodeOf([&] { file.SetCellValueNumber(0, 1, 1, -1); }), 1003);
    EXPECT_EQ(CodeOf([&] { file.SetCellValueText(1, 16385, u"x", -1); }), 1004);
    EXPECT_EQ(CodeOf([&] { file.SetSheetCellValue(3, 1, 1, TCellValue::FromNumber(1), -1); }), 34);
    // A formula that does not parse is refused before anything changes.
    EXPECT_THROW(file.SetCellValue(1, 1, TCellValue::FromFormula(TFormula::CreateFromText(u"=1+")), -1),
                 EZuraVezException);
    // A successful write sets this flag, so false here, with no used rows, shows that the refused
    // writes left no trace.
    EXPECT_FALSE(file.GetRecalcPending());
    EXPECT_EQ(file.GetUsedRowCount(), 0);
}

} // namespace
} // namespace zv
