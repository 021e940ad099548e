// Cells entered as text, HTML, rich strings and formulas at the workbook
// object; every query answers the new state.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

#include "core/RichString.h"
#include "core/SingleFormulaValue.h"
#include "core/ZvFormat.h"
#include "model/ConditionalFormat.h"
#include "model/ModelTestUtil.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

// Enters cell contents through the setters of TXlsFile and reads them back through its getters,
// checking the kind, value, shown text and format, or the error code when the entry is refused.
// The fixture's tests share no state: each starts from its own new two-sheet workbook, and the one
// plain TEST builds a three-sheet workbook itself. Sheets, rows and columns count from 1, and
// calls without a sheet argument work on the active sheet, so tests either switch sheets or use
// the calls that take a sheet number. Passing -1 as the XF leaves the choice of format to the cell
// and the text typed.
class CellEntryTest : public ::testing::Test {
protected:
    void SetUp() override { file.NewFile(2); }

    TXlsFile file;
};

TEST_F(CellEntryTest, TextBecomesWhatTypingItGives)
{
    // Number is compared only when Kind is Number; the 0 in the other cases is a filler.
    struct TCase {
        const char16_t* Text;
        TCellValueKind Kind;
        double Number;            // numbers and day numbers
        const char16_t* Shown;    // the cell's text afterwards
        const char16_t* Format;   // the cell's number format afterwards
    };
    // Both date spellings give day 45356, so 3/5 is read month first. A time is a fraction of a
    // day: 13:30 is 13.5 / 24 = 0.5625, and 06:00 adds 0.25 to its day. A leading apostrophe
    // forces text and is not part of it, while an impossible month or a lone equals sign simply
    // stays text.
    const TCase cases[] = {
        {u"12.5", TCellValueKind::Number, 12.5, u"12.5", u""},
        {u"-3e2", TCellValueKind::Number, -300, u"-300", u""},
        {u"1,234.5", TCellValueKind::Number, 1234.5, u"1,234.50", u"#,##0.00"},
        {u"15%", TCellValueKind::Number, 0.15, u"15%", u"0%"},
        {u"2.5%", TCellValueKind::Number, 0.025, u"2.50%", u"0.00%"},
        {u"2024-03-05", TCellValueKind::Number, 45356, u"2024-03-05", u"yyyy-mm-dd"},
        {u"3/5/2024", TCellValueKind::Number, 45356, u"3/5/2024", u"m/d/yyyy"},
        {u"13:30", TCellValueKind::Number, 0.5625, u"13:30", u"h:mm"},
        {u"2024-03-05 06:00:00", TCellValueKind::Number, 45356.25, u"2024-03-05 6:00:00", u"yyyy-mm-dd h:mm:ss"},
        {u"true", TCellValueKind::Boolean, 0, u"TRUE", u""},
        {u"#n/a", TCellValueKind::Error, 0, u"#N/A", u""},
        {u"'15%", TCellValueKind::StringValue, 0, u"15%", u""},
        {u"2024-13-05", TCellValueKind::StringValue, 0, u"2024-13-05", u""},
        {u"12 apples", TCellValueKind::StringValue, 0, u"12 apples", u""},
        {u"=", TCellValueKind::StringValue, 0, u"=", u""},
    };
    // Each case gets a row of its own, because a number format left by one case would be kept by
    // the next text typed into the same cell.
    int32_t row = 1;
    for (const TCase& c : cases) {
        // Narrowing character by character is enough here since the case texts are plain ASCII.
        SCOPED_TRACE(std::string(c.Text, c.Text + std::char_traits<char16_t>::length(c.Text)));
        file.SetCellFromText(row, 1, c.Text, -1);
        const TCellValue value = file.GetCellValue(row, 1);
        EXPECT_EQ(value.Kind(), c.Kind);
        // The tolerance allows for values such as 0.15 that binary floating point cannot hold
        // exactly.
        if (c.Kind == TCellValueKind::Number) {
            EXPECT_NEAR(value.AsNumber(), c.Number, 1e-9);
        }
        EXPECT_EQ(file.GetCellText(row, 1).Value(), c.Shown);
        EXPECT_EQ(file.GetCellFormatRecord(row, 1).Format, c.Format);
        ++row;
    }
}

TEST_F(CellEntryTest, TextKeepsAFormatThatIsNotGeneral)
{
    TZvFormat money = TZvFormat::CreateStandard();
    money.Format = u"0.000";
    const int32_t xf = file.AddFormat(money);
    // Writing a number with the XF first gives the cell a format other than General. The "50%"
    // typed over it is then stored as 0.5 and shown as "0.500" by that format, instead of
    // switching the cell to a percent format.
    file.SetCellValueNumber(1, 1, 0, xf);
    file.SetCellFromText(1, 1, u"50%", -1);  // the cell's own XF
    EXPECT_EQ(file.GetCellXF(1, 1, 1), xf);
    EXPECT_EQ(file.GetCellText(1, 1).Value(), u"0.500");

    // Dates and formulas can be left as text.
    file.SetCellFromTextInSheet(2, 1, 1, u"2024-03-05", -1, {.Formulas = false, .Dates = false});
    // Sheet 2 is written while sheet 1 stays active, so reading back needs the call that names the
    // sheet; cellXF is only its output argument and is not checked.
    file.SetCellFromTextInSheet(2, 1, 2, u"=1+1", -1, {.Formulas = false, .Dates = false});
    int32_t cellXF = -1;
    EXPECT_EQ(file.GetSheetCellValueWithXF(2, 1, 1, cellXF).ToStringValue(), u"2024-03-05");
    EXPECT_EQ(file.GetSheetCellValueWithXF(2, 1, 2, cellXF).ToStringValue(), u"=1+1");
    // The workbook has two sheets, so sheet 3 is refused with a different kind of error than row 0
    // is.
    test::ExpectXlsErr([&] { file.SetCellFromTextInSheet(3, 1, 1, u"x", -1, {}); }, 34);
    test::ExpectZvErr([&] { file.SetCellFromTextInSheet(1, 0, 1, u"x", -1, {}); }, 3);
}

TEST_F(CellEntryTest, DatesFollowTheDateSystem)
{
    // The same text is entered before and after the switch. The first number stays 45356 and the
    // second becomes 43894, 1462 days less; had the switch converted stored values, the difference
    // would be 0.
    file.SetCellFromText(1, 1, u"2024-03-05", -1);
    file.SetDates1904(true);
    file.SetCellFromText(1, 2, u"2024-03-05", -1);
    EXPECT_EQ(file.GetCellValue(1, 1).AsNumber() - file.GetCellValue(1, 2).AsNumber(), 1462);
}

TEST_F(CellEntryTest, FormulasAreParsedAndStored)
{
    file.SetCellValueNumber(1, 1, 2, -1);
    file.SetCellFromText(2, 1, u"=A1*3+SUM(A1:A1)", -1);
    TCellValue value = file.GetCellValue(2, 1);
    ASSERT_TRUE(value.IsFormula());
    EXPECT_EQ(value.AsFormula().Text(), u"=A1*3+SUM(A1:A1)");
    EXPECT_TRUE(file.GetRecalcPending());

    // Through the value setter too, on another sheet, with a 3-D reference.
    file.SetSheetCellValue(2, 1, 1, TCellValue::FromFormula(TFormula::CreateFromText(u"=Sheet1!A1+1")), -1);
    int32_t xf = -1;
    EXPECT_EQ(file.GetSheetCellValueWithXF(2, 1, 1, xf).AsFormula().Text(), u"=Sheet1!A1+1");
    // The formula is given without its equals sign here and reads back with one.
    file.SetCellFormula(3, 1, u"Sheet2!B2", -1);
    EXPECT_EQ(file.GetCellValue(3, 1).AsFormula().Text(), u"=Sheet2!B2");
    // A renamed sheet shows its new name in the formulas that refer to it.
    file.SetActiveSheetIndex(2);
    file.SetActiveSheetName(u"Totals");
    // Sheet 2 had to be active to be renamed; the formula in A3 is on sheet 1, which must be
    // active again before it is read.
    file.SetActiveSheetIndex(1);
    EXPECT_EQ(file.GetCellValue(3, 1).AsFormula().Text(), u"=Totals!B2");

    // A text that does not parse changes nothing.
    EXPECT_THROW(file.SetCellFormula(1, 1, u"=SUM(", -1), EZuraVezException);
    // A1 still holds the 2 entered at the start, so the parse fails before the cell is touched.
    EXPECT_EQ(file.GetCellValue(1, 1).AsNumber(), 2);
    // The last column is 16384, so this is one past the edge. A bad column gives code 4, a bad row
    // code 3.
    test::ExpectZvErr([&] { file.SetCellFormula(1, 16385, u"=1", -1); }, 4);
}

// The analysis functions and the newer functions the binary format names
// with a prefix are known to typed formulas, in any case; a name no list
// has is not.
TEST_F(CellEntryTest, AnalysisAndPrefixedFunctionsAreKnownWhenTyped)
{
    // The formulas go into column C, clear of the cells A1 and A2 they refer to.
    const char16_t* const texts[] = {u"=WEEKNUM(A1)+yearfrac(A1,A2)", u"=T.DIST(1,2,TRUE)", u"=NETWORKDAYS.INTL(A1,A2)",
                                     u"=MROUND(A1,5)*CUMIPMT(1,2,3,4,5,0)"};
    int32_t row = 1;
    for (const char16_t* text : texts) {
        file.SetCellFormula(row, 3, text, -1);
        // Stored formulas read back with function names in capitals, so the expected text is the
        // typed one with its ASCII letters raised.
        std::u16string upper(text);
        for (char16_t& c : upper)
            c = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
        EXPECT_EQ(file.GetCellValue(row, 3).AsFormula().Text(), upper);
        ++row;
    }
    test::ExpectZvErr([&] { file.SetCellFormula(row, 3, u"=NOSUCHTHING(1)", -1); }, 24);
    // None of the accepted functions may leave a link to another workbook behind.
    EXPECT_EQ(file.GetLinkCount(), 0);
}

// A typed sheet range names two sheets there are; a name belongs to one
// sheet. A typed link number is that link.
TEST(CellEntry, SheetRangesAndLinkNumbersTypedIn)
{
    TXlsFile file;
    file.NewFile(3);
    file.SetCellFormula(1, 1, u"=SUM(Sheet1:Sheet3!A1)", -1);
    EXPECT_EQ(file.GetCellValue(1, 1).AsFormula().Text(), u"=SUM(Sheet1:Sheet3!A1)");
    // An unknown sheet gives 9 in a range of cells but 27 in front of a name. Code 26 covers a
    // range of three sheets and a name behind a sheet range, even one in another workbook.
    const struct {
        const char16_t* Text;
        int32_t Code;
    } cases[] = {
        {u"=Sheet1:Sheet9!A1", 9},
        {u"='Sheet1:Sheet2:Sheet3'!A1", 26},
        {u"=Sheet1:Sheet3!Rate", 26},
        {u"=[Book2.xlsx]Sheet1:Sheet3!Rate", 26},
        {u"=Sheet9!Rate", 27},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.Text));
        test::ExpectZvErr([&] { file.SetCellFormula(2, 1, c.Text, -1); }, c.Code);
    }
    // All the refused formulas were aimed at A2, so one check at the end shows that none of them
    // left anything there.
    EXPECT_TRUE(file.GetCellValue(2, 1).IsEmpty());

    // The order matters: this reference creates link 1, which the typed [1] then finds. The count
    // stays at 1 and the second formula reads back with the book's name in place of the number.
    file.SetCellFormula(3, 1, u"=[Book2.xlsx]Sheet1!A1", -1);
    file.SetCellFormula(4, 1, u"=[1]Sheet1!B2", -1);
    EXPECT_EQ(file.GetLinkCount(), 1);
    EXPECT_EQ(file.GetCellValue(4, 1).AsFormula().Text(), u"=[Book2.xlsx]Sheet1!B2");
}

TEST_F(CellEntryTest, FormulaValuesKeepTheirResultAndSpans)
{
    // A5 and A6 are empty, so calculating the sum would give 0; reading 7 shows that the result
    // supplied with the formula is kept.
    file.SetCellValue(1, 1, TCellValue::FromFormula(TFormula::CreateWithResult(u"=A5+A6", TSingleFormulaValue::FromNumber(7))),
                      -1);
    const TCellValue plain = file.GetCellValue(1, 1);
    ASSERT_TRUE(plain.IsFormula());
    EXPECT_EQ(plain.AsFormula().Text(), u"=A5+A6");
    EXPECT_EQ(TCellValue::FromSingleFormulaValue(plain.AsFormula().Result()).AsNumber(), 7);

    // An array over two rows and a data table over two by two cells: every
    // cell of the span shows the formula.
    const auto spanned = [](const char16_t* text, int32_t rows, int32_t cols, bool topLeft = true) {
        // topLeft tells whether the cell being set is the first one of the span.
        return TCellValue::FromFormula(TFormula::CreateWithSpan(text, TSingleFormulaValue::FromNumber(3),
                                                                TFormulaSpan::Create(rows, cols, topLeft)));
    };
    file.SetCellValue(1, 2, spanned(u"{=A5:A6*2}", 2, 1), -1);
    file.SetCellValue(1, 3, spanned(u"{=TABLE(A5,A6)}", 2, 2), -1);
    // The array set at B1 covers B1:B2 and the table set at C1 covers C1:D2. Both array cells are
    // checked, and for the table its two opposite corners. The list type is spelled out because
    // nested braces alone cannot be deduced.
    for (const auto& [row, col, text] : std::initializer_list<std::tuple<int32_t, int32_t, const char16_t*>>{
             {1, 2, u"{=A5:A6*2}"},
             {2, 2, u"{=A5:A6*2}"},
             {1, 3, u"{=TABLE(A5,A6)}"},
             {2, 4, u"{=TABLE(A5,A6)}"}}) {
        const TCellValue v = file.GetCellValue(row, col);
        ASSERT_TRUE(v.IsFormula()) << row << "," << col;
        EXPECT_EQ(v.AsFormula().Text(), text) << row << "," << col;
    }
    EXPECT_EQ(TCellValue::FromSingleFormulaValue(file.GetCellValue(1, 2).AsFormula().Result()).AsNumber(), 3);
    // A span that does not start at the cell sets only its format.
    file.SetCellValue(8, 1, spanned(u"{=A5:A6*2}", 2, 1, false), 0);
    EXPECT_TRUE(file.GetCellValue(8, 1).IsEmpty());
}

TEST_F(CellEntryTest, AnEmptyRichStringIsNoString)
{
    const TRichString empty = TRichString::CreateWithRuns(u"", {TRTFRun::Create(0, file.GetFont(0))});
    // The cell is filled first, so finding it empty later proves that the empty string cleared it,
    // even though that string carries a font run.
    file.SetCellValue(1, 1, TCellValue::FromString(u"x"), -1);
    file.SetCellValueRich(1, 1, empty, -1);
    EXPECT_TRUE(file.GetCellValue(1, 1).IsEmpty());
    // The first option flag keeps empty texts.
    file.SetOptionFlag1(true);
    file.SetCellValueRich(1, 1, empty, -1);
    const TCellValue kept = file.GetCellValue(1, 1);
    ASSERT_TRUE(kept.IsString());
    EXPECT_EQ(kept.AsRichString().Value(), u"");
}

TEST_F(CellEntryTest, RichStringsKeepTheirRuns)
{
    TZvFont bold = file.GetFont(0);
    bold.Style.Include(TFontStyle::Bold);
    TZvFont italic = file.GetFont(0);
    italic.Style.Include(TFontStyle::Italic);
    // The text has 11 characters: the run at 5 starts on the "i" of "italic", and the one at 40
    // lies beyond the end.
    const TRichString rich = TRichString::CreateWithRuns(
        u"bold italic", {TRTFRun::Create(0, bold), TRTFRun::Create(5, italic), TRTFRun::Create(40, bold)});
    file.SetCellValueRich(1, 1, rich, -1);
    const TRichString read = file.GetCellValue(1, 1).AsRichString();
    EXPECT_EQ(read.Value(), u"bold italic");
    ASSERT_EQ(read.RunCount(), 2);  // the run past the text's end is dropped
    EXPECT_EQ(read.GetRun(0).FirstChar, 0);
    EXPECT_TRUE(read.GetRun(0).Font.Style.Has(TFontStyle::Bold));
    EXPECT_EQ(read.GetRun(1).FirstChar, 5);
    EXPECT_TRUE(read.GetRun(1).Font.Style.Has(TFontStyle::Italic));
}

TEST_F(CellEntryTest, HtmlBecomesARichStringOnTheCellsFont)
{
    file.SetCellFromHtml(1, 1, u"plain <b>bold</b> &amp; more", -1);
    const TRichString read = file.GetCellValue(1, 1).AsRichString();
    EXPECT_EQ(read.Value(), u"plain bold & more");
    ASSERT_GE(read.RunCount(), 2);
    // The text before the first tag has no run and uses the cell's font. "plain " takes positions
    // 0 to 5, so bold starts at 6 and ends before 10, where a second run returns to normal.
    EXPECT_EQ(read.GetRun(0).FirstChar, 6);
    EXPECT_TRUE(read.GetRun(0).Font.Style.Has(TFontStyle::Bold));
    EXPECT_EQ(read.GetRun(0).Font.Name, file.GetFont(0).Name);
    EXPECT_EQ(read.GetRun(1).FirstChar, 10);
    EXPECT_FALSE(read.GetRun(1).Font.Style.Has(TFontStyle::Bold));
    test::ExpectZvErr([&] { file.SetCellFromHtml(0, 1, u"x", -1); }, 3);

    // A rule's colour paints the cell but is not the text's own.
    auto red = std::make_shared<TConditionalExpressionRule>(u"TRUE", 1, false);
    // The flag marks the colour as one the rule sets. The rule's formula is TRUE, so it holds for
    // A2 whatever the cell contains.
    red->Def->FontColor = true;
    red->Def->Color = TExcelColor::FromArgb(0xFFFF0000);
    file.AddConditionalFormat(TConditionalFormat::Create({TXlsCellRange::Create(2, 1, 2, 1)}, {red}, false));
    file.SetCellFromHtml(2, 1, u"<b>bold</b> plain", -1);
    const TRichString ruled = file.GetCellValue(2, 1).AsRichString();
    ASSERT_GE(ruled.RunCount(), 1);
    // The bold tag opens the text, so run 0 exists and its font is built from the cell's own; a
    // red colour here would mean the rule's look had been stored in the text.
    EXPECT_EQ(ruled.GetRun(0).Font.Color, file.GetFont(0).Color);
}

} // namespace
} // namespace zv
