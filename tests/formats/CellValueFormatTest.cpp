// Cell values through their formats with and without a workbook: zero hiding,
// formula results, rich-text runs, palette colours, the 1904 system, flags.
#include "RenderHelpers.h"

#include "core/CellValue.h"
#include "core/Formula.h"
#include "core/RichString.h"
#include "core/UIColor.h"
#include "core/ZvFont.h"
#include "core/ZvFormulaErrorValue.h"

using namespace zv;
using namespace zv::test;

namespace {

// Stands in for the workbook settings that formatting asks for. A palette colour is computed from
// its index, 10 giving (10, 20, 30), so a result shows which index was requested.
class TFakeWorkbook : public INumberFormatWorkbook {
public:
    bool HideZeros = false;
    bool Dates1904 = false;
    bool GetHideZeros() const override { return HideZeros; }
    bool GetDates1904() const override { return Dates1904; }
    TUIColor GetPaletteColor(int32_t index) const override { return TUIColor::FromRgb(index, 2 * index, 3 * index); }
};

// The expected texts are in en-US form, such as 1/1/2020 12:00:00 PM, and would not match under
// other regional settings.
class CellValueFormat : public TEnUSTest {};

// Without a workbook zeros are shown, dates count from 1900 and there is no palette.
std::string Text(const TCellValue& v, std::u16string_view format, const INumberFormatWorkbook* wb = nullptr)
{
    return Utf16ToUtf8(FormatCellValueToText(v, format, wb));
}

// The runs start at characters 0 and 2, so the text needs more than two. Both have the default
// font, because the tests look only at whether the runs are still there.
TRichString WithRuns(std::u16string text)
{
    return TRichString::CreateWithRuns(std::move(text), {TRTFRun::Create(0, TZvFont::CreateDefault()),
                                                         TRTFRun::Create(2, TZvFont::CreateDefault())});
}

TEST_F(CellValueFormat, HiddenZeros)
{
    TFakeWorkbook wb;
    wb.HideZeros = true;
    const TCellValue zero = TCellValue::FromNumber(0);
    EXPECT_EQ(Text(zero, u"0.00", &wb), "");
    EXPECT_EQ(Text(zero, u"", &wb), "");
    // Hiding comes before the choice of a section: the literal in the zero section is not shown
    // either.
    EXPECT_EQ(Text(zero, u"[Red]0;;\"zero\"", &wb), "");
    // A formula counts as zero by its stored result.
    EXPECT_EQ(Text(TCellValue::FromFormula(TFormula::CreateWithResult(u"A1-A1", TSingleFormulaValue::FromNumber(0))),
                   u"0.00", &wb),
              "");
    // The value decides and not the text: 0.001 also reads 0.00, but it is not zero. The string
    // "0" below is text and stays too.
    EXPECT_EQ(Text(TCellValue::FromNumber(0.001), u"0.00", &wb), "0.00");
    EXPECT_EQ(Text(TCellValue::FromString(u"0"), u"0.00", &wb), "0");
    // The colour stays untouched when the zero is hidden.
    TUIColor colour = TUIColor::CreateEmpty();
    FormatCellValueToRichString(zero, u"[Red]0", colour, &wb);
    EXPECT_TRUE(colour.IsEmpty());

    wb.HideZeros = false;
    EXPECT_EQ(Text(zero, u"0.00", &wb), "0.00");
    EXPECT_EQ(Text(zero, u"0.00"), "0.00");
}

TEST_F(CellValueFormat, KindsOfValues)
{
    // An empty cell is not a zero: it gives no text even though the format would print 0.00.
    EXPECT_EQ(Text(TCellValue::CreateEmpty(), u"0.00"), "");
    EXPECT_EQ(Text(TCellValue::CreateEmpty(), u""), "");
    EXPECT_EQ(Text(TCellValue::FromNumber(1234.5), u""), "1234.5");
    // With an empty format, a whole number of 12 digits changes to scientific notation.
    EXPECT_EQ(Text(TCellValue::FromNumber(1e11), u""), "1E+11");
    EXPECT_EQ(Text(TCellValue::FromBoolean(true), u""), "TRUE");
    // Booleans and errors have fixed texts that a number format does not touch.
    EXPECT_EQ(Text(TCellValue::FromBoolean(false), u"0.00"), "FALSE");
    EXPECT_EQ(Text(TCellValue::FromError(TZvFormulaErrorValue::ErrDiv0), u""), "#DIV/0!");
    EXPECT_EQ(Text(TCellValue::FromError(TZvFormulaErrorValue::ErrNA), u"0.00"), "#N/A");
    // A format without a text section lets text through unchanged. The next one has an @, which is
    // replaced by the text, with the literals around it.
    EXPECT_EQ(Text(TCellValue::FromString(u"abc"), u"0.00"), "abc");
    EXPECT_EQ(Text(TCellValue::FromString(u"abc"), u"\"<\"@\">\""), "<abc>");
    // 43831 is 1 January 2020 and the fraction .5 is noon. With an empty format a date-time value
    // gets date and time, where a plain number would show its digits.
    EXPECT_EQ(Text(TCellValue::FromDateTime(43831.5), u""), "1/1/2020 12:00:00 PM");
    EXPECT_EQ(Text(TCellValue::FromDateTime(43831.5), u"yyyy-mm-dd hh:mm"), "2020-01-01 12:00");
    // The format outweighs the kind of value: a number format prints the serial of a date-time.
    EXPECT_EQ(Text(TCellValue::FromDateTime(43831.5), u"0.0"), "43831.5");
    // A formula renders its stored result, never its text.
    TCellValue formula =
        TCellValue::FromFormula(TFormula::CreateWithResult(u"SUM(A1:A3)", TSingleFormulaValue::FromNumber(2.5)));
    EXPECT_EQ(Text(formula, u"0.00"), "2.50");
    EXPECT_EQ(Text(formula, u""), "2.5");
    // The stored result is text here, so the number format leaves it alone as it does for a text
    // cell.
    TCellValue textFormula =
        TCellValue::FromFormula(TFormula::CreateWithResult(u"A1&\"x\"", TSingleFormulaValue::FromString(u"ax")));
    EXPECT_EQ(Text(textFormula, u"0.00"), "ax");
    TCellValue errorFormula = TCellValue::FromFormula(
        TFormula::CreateWithResult(u"1/0", TSingleFormulaValue::FromError(TZvFormulaErrorValue::ErrDiv0)));
    EXPECT_EQ(Text(errorFormula, u"0.00"), "#DIV/0!");
}

TEST_F(CellValueFormat, RichTextRuns)
{
    const TCellValue rich = TCellValue::FromRichString(WithRuns(u"hello"));
    TUIColor colour = TUIColor::CreateEmpty();
    // Runs refer to character positions, so they survive only where the format leaves the text as
    // it is: no format, a bare @, no text section, or a fourth section that is just @.
    for (const char16_t* keeps : {u"", u"@", u"0.00", u"0;0;0;@"}) {
        TRichString r = FormatCellValueToRichString(rich, keeps, colour, nullptr);
        EXPECT_EQ(r.ToString(), u"hello");
        EXPECT_EQ(r.RunCount(), 2) << Utf16ToUtf8(keeps);
    }
    // The added literal moves every character by one, and runs starting at 0 and 2 would then
    // cover the wrong ones. The result is plain text with no runs.
    for (const char16_t* rewrites : {u"0;0;0;\"x\"@", u"\"x\"@"}) {
        TRichString r = FormatCellValueToRichString(rich, rewrites, colour, nullptr);
        EXPECT_EQ(r.ToString(), u"xhello");
        EXPECT_EQ(r.RunCount(), 0) << Utf16ToUtf8(rewrites);
    }
}

TEST_F(CellValueFormat, ColoursAndPalette)
{
    TFakeWorkbook wb;
    TUIColor colour = TUIColor::CreateEmpty();
    // A named colour has a fixed value and needs no workbook.
    FormatCellValueToRichString(TCellValue::FromNumber(1), u"[Red]0.00", colour, nullptr);
    EXPECT_EQ(colour.ToArgbUnsigned(), 0xFFFF0000u);

    colour = TUIColor::CreateEmpty();
    // A numbered colour comes from the workbook's palette. Without a workbook, as in the next
    // case, it cannot be resolved and the caller's colour stays.
    FormatCellValueToRichString(TCellValue::FromNumber(1), u"[COLOR10]0", colour, &wb);
    EXPECT_EQ(colour, TUIColor::FromRgb(10, 20, 30));

    colour = TUIColor::CreateEmpty();
    FormatCellValueToRichString(TCellValue::FromNumber(1), u"[COLOR10]0", colour, nullptr);
    EXPECT_TRUE(colour.IsEmpty());

    // No colour bracket: the caller's colour stays.
    colour = TUIColor::FromRgb(1, 2, 3);
    // -1 selects the second section, which has a colour. The value 1 further down selects the
    // first, which has none.
    FormatCellValueToRichString(TCellValue::FromNumber(-1), u"0;[Blue]0", colour, &wb);
    EXPECT_EQ(colour.ToArgbUnsigned(), 0xFF0000FFu);
    colour = TUIColor::FromRgb(1, 2, 3);
    FormatCellValueToRichString(TCellValue::FromNumber(1), u"0;[Blue]0", colour, &wb);
    EXPECT_EQ(colour, TUIColor::FromRgb(1, 2, 3));

    colour = TUIColor::CreateEmpty();
    // The colour applies to text as well, although General is mostly a format for numbers.
    FormatCellValueToRichString(TCellValue::FromString(u"t"), u"[Blue]General", colour, &wb);
    EXPECT_EQ(colour.ToArgbUnsigned(), 0xFF0000FFu);
}

TEST_F(CellValueFormat, DateSystemAndFlags)
{
    TFakeWorkbook wb;
    wb.Dates1904 = true;
    // In the 1904 system serial 0 is the first day.
    EXPECT_EQ(Text(TCellValue::FromNumber(0), u"m/d/yyyy", &wb), "1/1/1904");
    // Negative serials are valid in this system: the date is that of the absolute value, 1 being 2
    // January, with a minus sign in front. The 1900 system has no such form and fills the cell
    // with # signs.
    EXPECT_EQ(Text(TCellValue::FromNumber(-1), u"m/d/yyyy", &wb), "-1/2/1904");
    EXPECT_EQ(Text(TCellValue::FromNumber(-1), u"m/d/yyyy"), "###################");
    // A date-time value holds a 1900 serial and is converted for the workbook: 1462 - 1462 = 0,
    // the first day of 1904. Plain numbers, as above, are taken as they are.
    EXPECT_EQ(Text(TCellValue::FromDateTime(1462), u"m/d/yyyy", &wb), "1/1/1904");
    // A time of day alone is a date-time below 1: in the 1900 system it still
    // renders through its section; only a negative serial overflows.
    EXPECT_EQ(Text(TCellValue::FromDateTime(0.25), u"h:mm"), "6:00");
    EXPECT_EQ(Text(TCellValue::FromDateTime(0.75), u"h:mm AM/PM"), "6:00 PM");
    EXPECT_EQ(Text(TCellValue::FromDateTime(0), u"h:mm:ss"), "0:00:00");
    EXPECT_EQ(Text(TCellValue::FromDateTime(-0.5), u"h:mm"), "###################");

    TUIColor colour = TUIColor::CreateEmpty();
    TRichString result;
    // Both start as true, so that false afterwards proves the call wrote them. The calls below go
    // on with the same variables and must overwrite what the one before left.
    bool hasDate = true, hasTime = true;
    FormatCellValue(TCellValue::FromNumber(43831.25), u"0.00", colour, result, hasDate, hasTime, nullptr);
    EXPECT_FALSE(hasDate || hasTime);
    FormatCellValue(TCellValue::FromNumber(43831.25), u"m/d/yyyy h:mm", colour, result, hasDate, hasTime, nullptr);
    EXPECT_TRUE(hasDate && hasTime);
    EXPECT_EQ(result.ToString(), u"1/1/2020 6:00");
    // Elapsed hours are a time without a date, so only one of the flags is set.
    FormatCellValue(TCellValue::FromNumber(0.25), u"[h]:mm", colour, result, hasDate, hasTime, &wb);
    EXPECT_FALSE(hasDate);
    EXPECT_TRUE(hasTime);
    // The flags follow what was rendered: the format is a date, but text does not go through it.
    FormatCellValue(TCellValue::FromString(u"x"), u"m/d/yyyy", colour, result, hasDate, hasTime, &wb);
    EXPECT_FALSE(hasDate || hasTime);
}

// The import renders every cell into one reused result: nothing of a cell
// may stay for the next (text, colour, date flags), whatever the kinds.
TEST_F(CellValueFormat, OneResultReusedAcrossCells)
{
    TFakeWorkbook wb;
    wb.HideZeros = true;
    // The order matters. The first cell leaves text, a colour and a date flag behind, and the
    // hidden zero right after it must show none of them; an empty cell likewise follows the long
    // text.
    const struct {
        TCellValue Value;
        const char16_t* Format;
        const char* Text;
        bool Date;
    } cells[] = {
        {TCellValue::FromNumber(43831.25), u"[Red]m/d/yyyy h:mm", "1/1/2020 6:00", true},
        {TCellValue::FromNumber(0), u"0.00", "", false},
        {TCellValue::FromString(u"a rather long text of a cell"), u"", "a rather long text of a cell", false},
        {TCellValue::CreateEmpty(), u"0.00", "", false},
        {TCellValue::FromRichString(WithRuns(u"runs")), u"0.00", "runs", false},
        {TCellValue::FromBoolean(true), u"0.00", "TRUE", false},
        {TCellValue::FromFormula(TFormula::CreateWithResult(u"A1", TSingleFormulaValue::FromNumber(3))), u"0.0",
         "3.0", false},
        {TCellValue::FromNumber(-2), u"", "-2", false},
    };
    // Declared outside the loop on purpose: a new object for each cell would have nothing left
    // over to find.
    TNumberFormatResult out;
    for (const auto& c : cells) {
        RenderCellValue(c.Value, c.Format, &wb, out);
        EXPECT_EQ(Utf16ToUtf8(out.Text), c.Text);
        EXPECT_EQ(out.HasDate, c.Date) << c.Text;
        // Date also stands for the colour here, as the one cell with a date is also the one with a
        // colour bracket. A new row with only one of the two would need a field of its own.
        EXPECT_EQ(out.Color.Kind != TFormatColor::TKind::None, c.Date) << c.Text;
        // The same cell rendered without the reused result has to give the same text.
        EXPECT_EQ(Utf16ToUtf8(FormatCellValueToText(c.Value, c.Format, &wb)), c.Text);
    }
}

} // namespace
