// What formula code asks of the workbook object: figures over ranges, data
// tables, the calculator's state stack, the report of unsupported formulas,
// user-defined functions and formulas as token objects.
#include "core/ZuraVezException.h"
#include "formulas/ParsedTokenList.h"
#include "formulas/UserDefinedFunctions.h"
#include "platform/Exception.h"
#include "platform/Stream.h"
#include "workbook/XlsFile.h"

#include "WorkbookFixtures.h"

#include <gtest/gtest.h>

using namespace zv;

namespace {

// Reads from the active sheet, since the call takes no sheet number, so a test switches sheets
// before asking about another one. A cell without a formula answers with a marker text, which
// keeps AsFormula from being called on a value of another kind.
std::u16string FormulaAt(TXlsFile& file, int32_t row, int32_t col)
{
    const TCellValue value = file.GetCellValue(row, col);
    return value.IsFormula() ? value.AsFormula().Text() : u"(no formula)";
}

// The smallest function that evaluates itself: it overrides Evaluate and doubles its first
// argument. The at(0) call throws std::out_of_range when the argument list is empty.
class TTwice final : public TUserDefinedFunction {
public:
    TTwice() : TUserDefinedFunction(u"TWICE") {}
    TFormulaValue Evaluate(const std::vector<TFormulaValue>& arguments) const override
    {
        return TFormulaValue::FromDouble(arguments.at(0).AsNumber() * 2);
    }
};

} // namespace

TEST(FormulaSupport, RangeFiguresOfTheActiveSheet)
{
    TXlsFile file;
    file.NewFile(2, 0);
    file.SetActiveSheetIndex(2);
    file.SetCellValue(1, 1, TCellValue::FromNumber(4), -1);
    file.SetCellValue(2, 1, TCellValue::FromNumber(-1), -1);
    file.SetCellValue(3, 1, TCellValue::FromString(u"x"), -1);
    file.SetCellValue(1, 2, TCellValue::FromNumber(4), -1);
    // Corners are given as row, column, row, column, so this is A1:B3, with B2 and B3 left empty.
    const std::vector<TXlsCellRange> ranges = {TXlsCellRange::Create(1, 1, 3, 2)};
    std::vector<double> numbers;
    std::vector<TStatisticsCell> duplicates;
    // 4 - 1 + 4 = 7: the text in A3 adds nothing and raises nothing.
    EXPECT_EQ(file.SumOfRanges(ranges, &numbers, &duplicates), 7);
    // The order fits a walk row by row, A1, B1, A2; going down the columns would give 4, -1, 4.
    EXPECT_EQ(numbers, (std::vector<double>{4, 4, -1}));
    // Both cells holding the repeated 4 are expected, the first one included.
    EXPECT_EQ(duplicates, (std::vector<TStatisticsCell>{{1, 1}, {1, 2}}));
    const TRangeStatistics stats = file.StatsOfRanges(ranges);
    EXPECT_EQ(stats.Count, 3);
    EXPECT_EQ(stats.Min, -1);
    EXPECT_EQ(stats.Max, 4);
    // The ranges carry no sheet. The same rectangle counts 0 on sheet 1, where nothing was
    // written.
    file.SetActiveSheetIndex(1);
    EXPECT_EQ(file.StatsOfRanges(ranges).Count, 0);
}

TEST(FormulaSupport, DataTablesGetTheirTableFormula)
{
    TXlsFile file;
    file.NewFile(1, 0);
    // A default TCellAddress stands for an input cell that is not given; its place after the comma
    // in TABLE stays empty.
    file.AddDataTable(TXlsCellRange::Create(2, 2, 4, 3), TCellAddress::Create(1, 1), TCellAddress());
    EXPECT_EQ(FormulaAt(file, 2, 2), u"{=TABLE(A1,)}");
    EXPECT_EQ(FormulaAt(file, 4, 3), u"{=TABLE(A1,)}");
    // B1 touches the top edge of the table's range but lies outside it, so it gets no formula.
    EXPECT_EQ(FormulaAt(file, 1, 2), u"(no formula)");
    file.AddDataTable(TXlsCellRange::Create(6, 1, 6, 1), TCellAddress::Create(1, 1), TCellAddress::Create(1, 2));
    EXPECT_EQ(FormulaAt(file, 6, 1), u"{=TABLE(A1,B1)}");
    // One input cell may be absent, but not both. The next check raises for another reason: rows
    // count from 1, so row 0 is no place.
    EXPECT_THROW(file.AddDataTable(TXlsCellRange::Create(8, 1, 8, 1), TCellAddress(), TCellAddress()),
                 EZuraVezCoreException);
    EXPECT_THROW(file.AddDataTable(TXlsCellRange::Create(0, 1, 2, 2), TCellAddress::Create(1, 1), TCellAddress()),
                 EZuraVezCoreException);
    EXPECT_TRUE(file.GetRecalcPending());
}

TEST(FormulaSupport, CalculationStateStack)
{
    TXlsFile file;
    // With nothing pushed, reading the state answers zeros, while popping raises.
    EXPECT_EQ(file.GetCalcState().State, 0);
    EXPECT_THROW(file.PopCalcState(), Exception);
    // The push answers the depth before it: 0 on the empty stack, then 1 with one entry there.
    EXPECT_EQ(file.PushCalcState(7, 1), 0);
    EXPECT_EQ(file.PushCalcState(9, 2), 1);
    EXPECT_EQ(file.GetCalcState().State, 9);
    EXPECT_EQ(file.GetCalcState().Flags, 2);
    file.PopCalcState();
    EXPECT_EQ(file.GetCalcState().State, 7);
    file.PopCalcState();
    // Two pushes and two pops bring back the empty state, so the third pop below raises as the
    // first one did.
    EXPECT_EQ(file.GetCalcState().Flags, 0);
    EXPECT_THROW(file.PopCalcState(), Exception);
}

TEST(FormulaSupport, UnsupportedFormulasAreCollectedOnlyWhileInstalled)
{
    TXlsFile file;
    TUnsupportedFormulaList list;
    TUnsupportedFormulaCells cells;
    cells.Stack = {TCellAddress::Create(1, 1), TCellAddress::Create(2, 2)};
    cells.Current = TCellAddress::Create(2, 2);
    // An address used nowhere else here, so that a call which finds nothing but still writes its
    // argument would show.
    TCellAddress cell = TCellAddress::Create(9, 9);
    EXPECT_FALSE(file.GetUnsupportedFormulaCell(cell));
    EXPECT_EQ(cell, TCellAddress::Create(9, 9));

    // No list is installed yet, so this text is dropped: the list holds 2 entries later, not 3.
    file.AddUnsupportedFormula(1, u"ignored");
    // The workbook works through these two pointers, so the list and the cells have to stay alive
    // while they are installed.
    file.SetUnsupportedFormulaCollection(&list, &cells, true);
    EXPECT_TRUE(file.IsCollectingUnsupportedFormulas());
    file.AddUnsupportedFormula(3, u"CUBEVALUE()");
    file.AddUnsupportedFormula(2, u"INFO()");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Cells, cells.Stack);  // the stack only for kind 3
    EXPECT_TRUE(list[1].Cells.empty());
    EXPECT_EQ(list[1].Text, u"INFO()");
    // The cell of an entry comes from cells.Current, not from an argument of
    // AddUnsupportedFormula.
    EXPECT_EQ(list[1].Cell, TCellAddress::Create(2, 2));
    EXPECT_TRUE(file.GetUnsupportedFormulaCell(cell));
    EXPECT_EQ(cell, TCellAddress::Create(2, 2));

    // Passing false ends the collecting. Entries already in the list stay, and the later text is
    // not added.
    file.SetUnsupportedFormulaCollection(&list, &cells, false);
    EXPECT_FALSE(file.IsCollectingUnsupportedFormulas());
    file.AddUnsupportedFormula(2, u"again");
    EXPECT_EQ(list.size(), 2u);
}

TEST(FormulaSupport, UserDefinedFunctionsEvaluate)
{
    TXlsFile file;
    file.AddUserDefinedFunction(1, 1, std::make_unique<TTwice>());
    file.AddUserDefinedFunction(1, 1, std::make_unique<TUserDefinedFunction>(u"PLAIN"));
    // The name is found whatever its case: it was registered as TWICE.
    EXPECT_EQ(file.EvaluateUserDefinedFunction(u"twice", {TFormulaValue::FromDouble(2.5)}).AsNumber(), 5);
    // An unknown name is an error value in the result, not an exception.
    EXPECT_EQ(file.EvaluateUserDefinedFunction(u"MISSING", {}).AsError(), TZvFormulaErrorValue::ErrName);
    // A function that does not evaluate itself needs the calculator.
    EXPECT_THROW(file.EvaluateUserDefinedFunction(u"PLAIN", {}), Exception);
}

TEST(FormulaSupport, FormulasAsTokenObjects)
{
    TXlsFile file;
    file.NewFile(2, 0);
    file.SetCellFormula(1, 1, u"=SUM(Sheet2!A1:B2)+IF(A2,1,2)", -1);

    TFormulaObject object = file.GetCellFormulaObject(1, 1, 1);
    ASSERT_NE(object.Tokens, nullptr);
    EXPECT_EQ(file.GetFormulaObjectText(object), u"=SUM(Sheet2!A1:B2)+IF(A2,1,2)");
    // A cell without a formula answers an object with null Tokens; only a bad sheet or a bad row
    // raises, each with its own exception type.
    EXPECT_EQ(file.GetCellFormulaObject(1, 2, 2).Tokens, nullptr);
    EXPECT_THROW(file.GetCellFormulaObject(3, 1, 1), EZuraVezXlsAdapterException);
    EXPECT_THROW(file.GetCellFormulaObject(1, 0, 1), EZuraVezCoreException);

    // The object outlives the workbook it came from and goes into another cell.
    file.SetCellFormulaObject(2, 3, 3, object);
    EXPECT_EQ(FormulaAt(file, 3, 3), u"(no formula)");  // sheet 1 is active
    file.SetActiveSheetIndex(2);
    // The references are not shifted by the move from A1 to C3: A2 is still A2.
    EXPECT_EQ(FormulaAt(file, 3, 3), u"=SUM(Sheet2!A1:B2)+IF(A2,1,2)");
    EXPECT_TRUE(file.GetRecalcPending());

    // Relative R1C1 references count from the first cell.
    TFormulaObject parsed = file.ParseFormulaToObjects(u"=R1C1+MAX(R[1]C[1]:R[2]C[2])", true);
    // Counted from A1, R[1]C[1] is B2 and R[2]C[2] is C3, both relative. R1C1 without brackets is
    // absolute and becomes $A$1.
    EXPECT_EQ(file.GetFormulaObjectText(parsed), u"=$A$1+MAX(B2:C3)");
    EXPECT_EQ(file.GetFormulaObjectText(file.ParseFormulaToObjects(u"A1*2", false)), u"=A1*2");
    EXPECT_THROW(file.ParseFormulaToObjects(u"=SUM(", false), EZuraVezException);

    // Declared outside the block so that the other workbook is destroyed before its formula object
    // is used.
    TFormulaObject kept;
    {
        TXlsFile other;
        other.NewFile(1, 0);
        other.SetCellFormula(1, 1, u"=ROUND(2.5,0)&\"x\"", -1);
        kept = other.GetCellFormulaObject(1, 1, 1);
    }
    file.SetCellFormulaObject(1, 1, 1, kept);
    EXPECT_EQ(FormulaAt(file, 1, 1), u"(no formula)");
    file.SetActiveSheetIndex(1);
    EXPECT_EQ(FormulaAt(file, 1, 1), u"=ROUND(2.5,0)&\"x\"");
}

TEST(FormulaSupport, CachedFontWidthAndDeletingNamesWithExternalReferences)
{
    TXlsFile file;
    file.NewFile(1, 0);
    EXPECT_EQ(file.GetCachedFontWidth().CharWidth96, 0);
    TCachedFontWidth width;
    width.CharWidth96 = 7;
    width.SpaceWidthScaled = 2.5;
    file.SetCachedFontWidth(width);
    EXPECT_EQ(file.GetCachedFontWidth().CharWidth96, 7);
    EXPECT_EQ(file.GetCachedFontWidth().SpaceWidthScaled, 2.5);

    TXlsFile::TNamedRangeText outside;
    outside.Name = u"Outside";
    outside.Formula = u"[Book2.xlsx]Sheet1!$A$1";
    file.AddNamedRange(outside);
    TXlsFile::TNamedRangeText inside;
    inside.Name = u"Inside";
    inside.Formula = u"Sheet1!$A$1";
    file.AddNamedRange(inside);
    // With true, the name that refers to another workbook raises and both names stay. With false,
    // that name alone is deleted and Inside moves up to index 1.
    EXPECT_THROW(file.DeleteNamesWithExternalReferences(true), Exception);
    EXPECT_EQ(file.GetNamedRangeCount(), 2);
    file.DeleteNamesWithExternalReferences(false);
    ASSERT_EQ(file.GetNamedRangeCount(), 1);
    EXPECT_EQ(file.GetNamedRange(1).Name, u"Inside");
}

// A workbook read from records names its sheets in formula texts through a
// table made once and kept while the sheets stay as they are: a sheet
// renamed after a formula was read shows in the next reading.
TEST(FormulaSupport, FormulaTextsFollowARenamedSheetAfterAReading)
{
    test::TBiff8Book book = test::SimpleBook({"Sheet1", "Sheet2"});
    // Inserting at end() - 1 keeps the last global record last. The second record's sheet indexes
    // count from 0, so its pair 1, 1 means Sheet2.
    book.Globals.insert(book.Globals.end() - 1, {0x01AE, test::Bytes().u16(2).u16(0x0401).v});
    book.Globals.insert(book.Globals.end() - 1, {0x0017, test::Bytes().u16(1).u16(0).u16(1).u16(1).v});
    // Sheet1!A1: =Sheet2!B3 (tRef3d through extern sheet 0).
    const std::vector<uint8_t> tokens = test::Bytes().u8(0x3A).u16(0).u16(2).u16(0xC001).v;
    // Rows and columns count from 0 in the record, so 0, 0 is A1, and the token's 2 and 1 are B3.
    // The high bits of 0xC001 mark row and column as relative, hence no dollar signs. The token
    // length has to precede the token bytes.
    test::AddToSheet(book, 0, {0x0006, test::Bytes().u16(0).u16(0).u16(15).f64(0).u16(0).u32(0)
                                           .u16(static_cast<unsigned>(tokens.size())).append(tokens).v});
    TMemoryStream stream(test::CompoundFile({{u"Workbook", book.Build()}}));
    TXlsFile file;
    file.OpenFromStream(stream);
    file.SetActiveSheetIndex(1);
    // This first reading is needed: it makes the sheet name table that the rename below must then
    // put out of date.
    ASSERT_EQ(FormulaAt(file, 1, 1), u"=Sheet2!B3");
    file.SetActiveSheetIndex(2);
    file.SetActiveSheetName(u"Data");
    file.SetActiveSheetIndex(1);
    EXPECT_EQ(FormulaAt(file, 1, 1), u"=Data!B3");
}
