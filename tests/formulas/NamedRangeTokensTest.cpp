// A name's definition as tokens and the rectangle a definition stands for;
// the bounds a formula's references reach; the optional word of a record.
#include "core/ZuraVezException.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaSideRecords.h"
#include "formulas/NamedRangeTokens.h"
#include "formulas/ParsedTokens.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

// Turns name definitions into tokens and reads back the rectangle those tokens stand for, then
// checks the row, column and sheet bounds used to decide whether an edit can touch a formula. Most
// cases make a small range record, convert it with NamedRangeToTokens against a three-sheet book,
// and pass the tokens to GetReferencedRange with that same book, which holds the sheet references
// and names the tokens point into. Rows, columns and sheets count from 0, and -1 stands for none.
std::unique_ptr<TFormulaBook> ThreeSheets()
{
    auto book = std::make_unique<TFormulaBook>();
    for (const char16_t* name : {u"One", u"Two", u"Three"})
        book->AddSheet(name);
    return book;
}

// The coordinates count only while the formula text is empty. With a text, the definition comes
// from parsing it, which is why those callers pass zeros.
TXlsNamedRange Range(int32_t sheet, int32_t r1, int32_t c1, int32_t r2, int32_t c2, std::u16string formula = {})
{
    TXlsNamedRange range;
    range.Name = u"N";
    range.RangeSheet = sheet;
    range.FirstRow = r1;
    range.FirstCol = c1;
    range.LastRow = r2;
    range.LastCol = c2;
    range.Formula = std::move(formula);
    return range;
}

// The order is sheet, first row, first column, last row, last column, so "1 2 1 2 1" is the single
// cell Two!B3.
std::string Rect(const TReferencedRange& r)
{
    return std::to_string(r.Sheet) + " " + std::to_string(r.FirstRow) + " " + std::to_string(r.FirstCol) + " " +
           std::to_string(r.LastRow) + " " + std::to_string(r.LastCol);
}

TEST(NamedRangeTokens, RectanglesBecomeOneAbsoluteReference)
{
    auto book = ThreeSheets();
    auto cell = NamedRangeToTokens(Range(1, 3, 2, 3, 2), *book, 1, u"One");
    ASSERT_EQ(cell->Count(), 1);
    const auto* ref = dynamic_cast<const TRef3dToken*>(cell->GetToken(0));
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->GetId(), ptg::Ref3d);
    EXPECT_EQ(ref->Row, 3);
    EXPECT_EQ(ref->Col, 2);
    EXPECT_TRUE(ref->RowAbs && ref->ColAbs);
    // The token holds an index into the book's list of sheet references, not a sheet number, so
    // the sheet has to be looked up through the book.
    EXPECT_EQ(book->ExternSheetAt(ref->ExternSheet).FirstSheet, 1);
    EXPECT_EQ(Rect(GetReferencedRange(*cell, *book)), "1 3 2 3 2");

    // The sheet drops from 2 to 1 and the corners from 4,4 and 1,1 to 3,3 and 0,0. The corners are
    // not put in order, so the first row stays greater than the last.
    auto area = NamedRangeToTokens(Range(2, 4, 4, 1, 1), *book, 1, u"One", 1);  // offset 1 off every part
    ASSERT_EQ(area->Count(), 1);
    EXPECT_EQ(area->GetToken(0)->GetId(), ptg::Area3d);
    EXPECT_EQ(Rect(GetReferencedRange(*area, *book)), "1 3 3 0 0");

    // A blank but non-empty text gives an empty token list. It does not fall back to the
    // coordinates, which would have given cell A1 of the first sheet.
    EXPECT_TRUE(NamedRangeToTokens(Range(0, 0, 0, 0, 0, u" \t "), *book, 1, u"One")->IsEmpty());
    EXPECT_THROW(NamedRangeToTokens(Range(0, 0, 0, 0, 0, u"=SUM("), *book, 1, u"One"), EZuraVezException);
}

TEST(NamedRangeTokens, ReferencedRangesOfDefinitions)
{
    auto book = ThreeSheets();
    // Parentheses are looked through, and a span of sheets keeps its cells but has sheet -1.
    // Arithmetic, a union, #REF!, another workbook or a constant is no single rectangle, so all
    // five parts are -1.
    struct TCase {
        const char16_t* Formula;
        const char* Expected;
    } cases[] = {
        {u"=Two!$B$3", "1 2 1 2 1"},
        {u"=(Three!$A$1:$C$4)", "2 0 0 3 2"},
        {u"=A1:B2", "0 0 0 1 1"},  // written on the fixed sheet One
        {u"=One:Three!$A$1:$B$2", "-1 0 0 1 1"},
        {u"=Two!$A$1+1", "-1 -1 -1 -1 -1"},
        {u"=Two!$A$1,Two!$B$1", "-1 -1 -1 -1 -1"},
        {u"=Two!#REF!", "-1 -1 -1 -1 -1"},
        {u"=[Other.xlsx]Sheet1!$A$1", "-1 -1 -1 -1 -1"},
        {u"=42", "-1 -1 -1 -1 -1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Expected));
        auto tokens = NamedRangeToTokens(Range(0, 0, 0, 0, 0, c.Formula), *book, 1, u"One");
        EXPECT_EQ(Rect(GetReferencedRange(*tokens, *book)), c.Expected);
    }
    EXPECT_EQ(Rect(GetReferencedRange(TParsedTokenList(), *book)), "-1 -1 -1 -1 -1");
}

// A definition that is one name reaches what that name reaches; a chain that
// comes back to itself reaches nothing.
TEST(NamedRangeTokens, ReferencedRangesThroughOtherNames)
{
    auto book = ThreeSheets();
    // The text is parsed against the book as it stands, so a name has to be defined before another
    // definition uses it.
    const auto define = [&book](const char16_t* name, const char16_t* formula) {
        TFormulaBook::TName n;
        n.Text = name;
        n.Formula = NamedRangeToTokens(Range(0, 0, 0, 0, 0, formula), *book, 1, u"One");
        book->DefineName(std::move(n));
    };
    define(u"Cell", u"=Two!$B$3");
    define(u"Alias", u"=Cell");
    define(u"Sum", u"=Cell+1");
    // The blank definition puts Loop in the book first, so that the next line can parse a formula
    // in which Loop refers to itself.
    define(u"Loop", u" ");
    define(u"Loop", u"=Loop");
    const struct {
        const char16_t* Formula;
        const char* Expected;
    } cases[] = {
        {u"=Alias", "1 2 1 2 1"},
        {u"=(Cell)", "1 2 1 2 1"},
        {u"=Sum", "-1 -1 -1 -1 -1"},
        {u"=Loop", "-1 -1 -1 -1 -1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Expected));
        auto tokens = NamedRangeToTokens(Range(0, 0, 0, 0, 0, c.Formula), *book, 1, u"One");
        EXPECT_EQ(Rect(GetReferencedRange(*tokens, *book)), c.Expected);
    }
}

TEST(FormulaBounds, WideningAndTheTestOfAnEdit)
{
    // New bounds hold -1 for nothing reached. The first value sets both ends and later ones widen
    // them: rows 5 and 2 give 2 to 5. A span whose first sheet is after its last is ignored.
    TFormulaBounds bounds;
    EXPECT_EQ(bounds.FirstRow, -1);
    bounds.AddRow(5);
    bounds.AddRow(2);
    EXPECT_EQ(bounds.FirstRow, 2);
    EXPECT_EQ(bounds.LastRow, 5);
    bounds.AddColumn(3);
    bounds.AddSheetSpan(4, 2);  // empty span
    EXPECT_EQ(bounds.FirstSheet, -1);
    bounds.AddSheetSpan(1, 2);
    EXPECT_EQ(bounds.LastSheet, 2);

    // The bounds are now rows 2 to 5, column 3 and sheets 1 to 2. Row 6 is just below them, column
    // 4 just beside them, and row 3, column 3 inside.
    const TXlsCellRange below = TXlsCellRange::Create(6, 0, 6, 10);
    const TXlsCellRange beside = TXlsCellRange::Create(0, 4, 10, 4);
    const TXlsCellRange over = TXlsCellRange::Create(3, 3, 3, 3);
    EXPECT_TRUE(bounds.CannotReach(below, 0, 0, false, false));
    EXPECT_TRUE(bounds.CannotReach(beside, 0, 0, false, false));
    EXPECT_FALSE(bounds.CannotReach(over, 0, 0, false, false));
    EXPECT_FALSE(bounds.CannotReach(below, 0, 0, true, true));  // both tests left out
    // An edit of another sheet reaches the formula only inside its sheets.
    EXPECT_FALSE(bounds.CannotReach(over, 2, 0, false, false));
    EXPECT_TRUE(bounds.CannotReach(over, 3, 0, false, false));

    // Unbounded means every edit may reach the formula, so even row 6 can no longer be ruled out.
    bounds.SetUnbounded();
    EXPECT_FALSE(bounds.CannotReach(below, 0, 0, false, false));
    // Clearing goes back to -1 everywhere, which also undoes the unbounded state.
    bounds.Clear();
    EXPECT_EQ(bounds.FirstSheet, -1);
    EXPECT_EQ(bounds.LastCol, -1);
    EXPECT_TRUE(bounds.CannotReach(over, 3, 0, false, false));
}

TEST(FormulaBounds, RecordWordOrZero)
{
    // The word is little-endian: 0x34, 0x12 reads as 0x1234, and the third byte is ignored. With
    // fewer than two bytes the result is 0 and nothing is read past the end.
    const uint8_t data[] = {0x34, 0x12, 0xFF};
    EXPECT_EQ(GetRecordWordOrZero(TByteSpan(data, 3)), 0x1234);
    EXPECT_EQ(GetRecordWordOrZero(TByteSpan(data, 1)), 0);
    EXPECT_EQ(GetRecordWordOrZero(TByteSpan()), 0);
}

} // namespace
} // namespace zv
