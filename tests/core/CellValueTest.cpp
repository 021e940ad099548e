/*
 * Pins down how a cell value of each kind is built, read back, compared, hashed and converted to
 * formula values, text, dates and numbers, and how typed text is parsed into numbers and dates.
 * Strict accessors raise an exact message on the wrong kind, while conversions such as ToDateTime
 * fall back to a neutral result. A formula mostly behaves as its stored result, except in
 * equality, which looks at its text and span. Tests whose expected text depends on the locale pin
 * the format settings first, so they give the same answer on each machine.
 */
#include "core/CellValue.h"
#include "core/FormulaValue.h"
#include "core/ReferenceWorkbook.h"
#include "core/ZuraVezException.h"
#include "platform/FormatSettings.h"
#include "platform/Utf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace zv;

namespace {

// Smallest workbook that lets an address be written as text: whatever sheet is asked for is index
// 1 with the name Sheet1, and no linked workbook exists. FromAddress on A1 therefore becomes
// "Sheet1!A1".
class TOneSheet : public IReferenceWorkbook {
public:
    std::u16string GetSheetName(int32_t) const override { return u"Sheet1"; }
    int32_t FindSheetIndex(std::u16string_view, bool) const override { return 1; }
    const IReferenceWorkbook* GetLinkedWorkbook(std::u16string_view) const override { return nullptr; }
};

// Builds a formula cell in one call. Passing {} as the result gives a default TSingleFormulaValue,
// which the Texts test shows as an empty string.
TCellValue Formula(const char16_t* text, TSingleFormulaValue result, TFormulaSpan span = {})
{
    return TCellValue::FromFormula(TFormula::CreateWithSpan(text, std::move(result), span));
}

} // namespace

TEST(CellValue, AccessorsRefuseOtherKinds)
{
    struct Case {
        TCellValue value;
        std::function<void(const TCellValue&)> read;
        const char16_t* message;
    };
    const Case cases[] = {
        {TCellValue::FromBoolean(true), [](const TCellValue& v) { v.AsNumber(); },
         u"The TCellValue contains a Boolean and it can't be automatically converted to Number"},
        {TCellValue::FromNumber(1), [](const TCellValue& v) { v.AsRichString(); },
         u"The TCellValue contains a Number and it can't be automatically converted to StringValue"},
        {TCellValue::FromDateTime(1), [](const TCellValue& v) { v.ToDouble(); },
         u"The TCellValue contains a DateTime and it can't be automatically converted to Number"},
        {TCellValue(), [](const TCellValue& v) { v.AsFormula(); },
         u"The TCellValue contains a Empty and it can't be automatically converted to Formula"},
        {Formula(u"=1", {}), [](const TCellValue& v) { v.AsError(); },
         u"The TCellValue contains a Formula and it can't be automatically converted to Error"},
        {TCellValue::FromString(u"x"), [](const TCellValue& v) { v.AsDateTimeValue(); },
         u"The TCellValue contains a StringValue and it can't be automatically converted to DateTime"},
        {TCellValue::FromError(TZvFormulaErrorValue::ErrNA), [](const TCellValue& v) { v.ToBoolean(); },
         u"The TCellValue contains a Error and it can't be automatically converted to Boolean"},
    };
    for (const Case& c : cases) {
        // ADD_FAILURE is reached when the accessor returned instead of throwing. It is not fatal,
        // so the remaining rows still run, and the expected message identifies the row.
        try {
            c.read(c.value);
            ADD_FAILURE() << Utf16ToUtf8(c.message);
        } catch (const EZuraVezCoreException& e) {
            EXPECT_EQ(e.Message(), c.message);
            // These refusals carry error code 0, so the message is what tells one from another.
            EXPECT_EQ(static_cast<int>(e.ErrorCode()), 0);
        }
    }
    EXPECT_TRUE(TCellValue::FromBoolean(true).AsBoolean());
    EXPECT_EQ(TCellValue::FromInteger(-3).AsNumber(), -3.0);
    EXPECT_EQ(TCellValue::FromError(TZvFormulaErrorValue::ErrDiv0).AsError(), TZvFormulaErrorValue::ErrDiv0);
    // The three span arguments are distinct enough to show a mix-up: 3 must come back as the row
    // count and false as TopLeft.
    const TFormula f = Formula(u"=A1*2", TSingleFormulaValue::FromNumber(4), TFormulaSpan::Create(3, 2, false)).AsFormula();
    EXPECT_EQ(f.Text(), u"=A1*2");
    EXPECT_EQ(f.Result(), TSingleFormulaValue::FromNumber(4));
    EXPECT_EQ(f.Span().RowCount(), 3);
    EXPECT_FALSE(f.Span().TopLeft());
}

TEST(CellValue, EqualityAndHash)
{
    const TCellValue f1 = Formula(u"=A1", TSingleFormulaValue::FromNumber(1));
    const TCellValue f2 = Formula(u"=A1", TSingleFormulaValue::FromString(u"other"));
    EXPECT_EQ(f1, f2);  // stored results are not compared
    // Equal values must hash alike, so the hash may not take in the stored result either.
    EXPECT_EQ(f1.GetHashCode(), f2.GetHashCode());
    // Formula text is compared with case, unlike cell strings in Compare.
    EXPECT_NE(f1, Formula(u"=a1", {}));
    EXPECT_NE(f1, Formula(u"=A1", {}, TFormulaSpan::Create(2, 1, true)));
    // The kind is part of equality: the number 1 and the date time 1 differ, even though Compare
    // puts both on one numeric scale.
    EXPECT_NE(TCellValue::FromNumber(1), TCellValue::FromDateTime(1));
    EXPECT_EQ(TCellValue(), TCellValue::CreateEmpty());
    EXPECT_EQ(TCellValue().GetHashCode(), 17u);
    EXPECT_EQ(TCellValue::FromString(u"a").GetHashCode(), TCellValue::FromString(u"a").GetHashCode());
    TZvFont bold = TZvFont::CreateDefault();
    bold.Style.Include(TFontStyle::Bold);
    // Both hold the characters "ab", but the second has a bold run, so formatting counts in
    // equality.
    EXPECT_NE(TCellValue::FromString(u"ab"),
              TCellValue::FromRichString(TRichString::CreateWithRuns(u"ab", {TRTFRun{1, bold}})));
}

// The order of kinds is numbers with date times, then strings, booleans, errors and finally empty
// cells. Kind is decided before value, which is why FALSE ranks above any date time tested here.
TEST(CellValue, CompareOrdersDateTimesWithNumbers)
{
    using V = TCellValue;
    EXPECT_EQ(V::Compare(V::FromDateTime(5), V::FromNumber(3)), 1);
    EXPECT_EQ(V::Compare(V::FromNumber(3), V::FromDateTime(5)), -1);
    EXPECT_EQ(V::Compare(V::FromDateTime(2), V::FromDateTime(3)), -1);
    EXPECT_EQ(V::Compare(V::FromDateTime(3), V::FromDateTime(3)), 0);
    EXPECT_EQ(V::Compare(V::FromDateTime(1), V::FromString(u"a")), -1);
    EXPECT_EQ(V::Compare(V::FromString(u"a"), V::FromDateTime(1)), 1);
    EXPECT_EQ(V::Compare(V::FromBoolean(false), V::FromDateTime(1)), 1);
    EXPECT_EQ(V::Compare(V::FromDateTime(1), V::FromBoolean(false)), -1);
    // Numbers are compared with a tolerance, so a result of 0 does not mean that two values are
    // identical. A difference of 1e-14 around 1 counts as none.
    EXPECT_EQ(V::Compare(V::FromNumber(1), V::FromNumber(1 + 1e-14)), 0);
    EXPECT_EQ(V::Compare(V::FromString(u"abc"), V::FromString(u"ABC")), 0);

    // The expected list contains a date as text, and its form comes from the current short date
    // format.
    TScopedFormatSettings pinned(TFormatSettings::EnUS());
    std::vector<V> values = {
        V(),
        V::FromError(TZvFormulaErrorValue::ErrNA),
        V::FromBoolean(true),
        V::FromString(u"banana"),
        V::FromNumber(10),
        Formula(u"=1+1", TSingleFormulaValue::FromNumber(2)),
        V::FromDateTime(5),
        V::FromError(TZvFormulaErrorValue::ErrDiv0),
        V::FromBoolean(false),
        V::FromString(u"Apple"),
        V::FromNumber(-1),
    };
    // Testing for less than 0 turns the three-way result into the strict order std::stable_sort
    // requires. Using <= here would break that requirement for equal elements.
    std::stable_sort(values.begin(), values.end(), [](const V& a, const V& b) { return V::Compare(a, b) < 0; });
    std::vector<std::u16string> texts;
    // A formula is written as "f" because its own text would be its result, "2", and could not be
    // told from a plain number.
    for (const V& v : values)
        texts.push_back(v.IsFormula() ? u"f" : v.ToPlainString());
    // The formula sorts by its result: -1, then 2, then the date time 5, which prints as 1/4/1900
    // because day 2 is 1 January 1900, then 10. Within the other kinds, FALSE precedes TRUE and
    // #DIV/0! precedes #N/A.
    const std::vector<std::u16string> expected = {u"-1", u"f", u"1/4/1900", u"10", u"Apple", u"banana",
                                                  u"FALSE", u"TRUE", u"#DIV/0!", u"#N/A", u""};
    EXPECT_EQ(texts, expected);
}

TEST(CellValue, FromAndToFormulaValues)
{
    TOneSheet book;
    using S = TSingleFormulaValue;
    // Missing arguments, running averages and address pairs have no cell equivalent and become
    // empty cells rather than raising.
    EXPECT_TRUE(TCellValue::FromSingleFormulaValue(S::CreateMissingArg()).IsEmpty());
    EXPECT_TRUE(TCellValue::FromSingleFormulaValue(S::FromAverage(TAverageValue::Create(1, 1))).IsEmpty());
    const TAddress a1 = TAddress::Create(&book, 1, 1, 1);
    EXPECT_TRUE(TCellValue::FromSingleFormulaValue(S::FromTwoAddresses(a1, a1, true)).IsEmpty());
    EXPECT_EQ(TCellValue::FromSingleFormulaValue(S::FromAddress(a1)), TCellValue::FromString(u"Sheet1!A1"));
    EXPECT_EQ(TCellValue::FromSingleFormulaValue(S::FromError(TZvFormulaErrorValue::ErrRef)).AsError(),
              TZvFormulaErrorValue::ErrRef);
    EXPECT_TRUE(TCellValue::FromSingleFormulaValue(S::FromDateTime(3)).IsDateTime());

    EXPECT_EQ(TCellValue::FromString(u"t").ToSingleFormulaValue(), S::FromString(u"t"));
    // Going back, a formula gives up its stored result and its text is lost, so the round trip
    // does not restore the formula.
    EXPECT_EQ(Formula(u"=2", S::FromBoolean(true)).ToSingleFormulaValue(), S::FromBoolean(true));
    EXPECT_EQ(TCellValue().ToSingleFormulaValue(), S());
    EXPECT_EQ(TCellValue::FromNumber(2).ToFormulaValue(), TFormulaValue::FromDouble(2));
    EXPECT_TRUE(TCellValue::FromString(u"t").ToFormulaValue().IsString());

    TFormulaValue array = TFormulaValue::CreateArray(2, 2);
    // Just the top left item is set. A cell holds one value, so an array collapses to item (0, 0),
    // here 7.
    array.SetItem(0, 0, S::FromNumber(7));
    EXPECT_EQ(TCellValue::FromFormulaValue(array), TCellValue::FromNumber(7));
    EXPECT_EQ(TCellValue::FromFormulaValue(TFormulaValue::FromBoolean(false)), TCellValue::FromBoolean(false));
    // A 0 by 0 array has no first item to take, and must give an empty cell instead of an index
    // error.
    EXPECT_TRUE(TCellValue::FromFormulaValue(TFormulaValue::CreateArray(0, 0)).IsEmpty());
}

TEST(CellValue, Texts)
{
    TScopedFormatSettings pinned(TFormatSettings::EnUS());
    const TRichString rich = TRichString::CreateWithRuns(u"ab", {TRTFRun{1, TZvFont::CreateDefault()}});
    EXPECT_EQ(TCellValue().ToString(), TRichString());
    // Fifteen significant digits are written, so 1/3 ends after the fifteenth 3.
    EXPECT_EQ(TCellValue::FromNumber(1.0 / 3).ToPlainString(), u"0.333333333333333");
    // Negative zero must not show its sign.
    EXPECT_EQ(TCellValue::FromNumber(-0.0).ToPlainString(), u"0");
    // 36892 is 1 January 2001 and the half day is noon. The time is written here because the
    // fraction is not zero.
    EXPECT_EQ(TCellValue::FromDateTime(36892.5).ToPlainString(), u"1/1/2001 12:00:00 PM");
    EXPECT_EQ(TCellValue::FromRichString(rich).ToString(), rich);
    EXPECT_EQ(TCellValue::FromBoolean(true).ToPlainString(), u"TRUE");
    EXPECT_EQ(TCellValue::FromError(TZvFormulaErrorValue::ErrDiv0).ToPlainString(), u"#DIV/0!");
    EXPECT_EQ(Formula(u"=1/2", TSingleFormulaValue::FromNumber(0.5)).ToPlainString(), u"0.5");
    EXPECT_EQ(Formula(u"=1/2", {}).ToPlainString(), u"");

    TFormatSettings german = TFormatSettings::EnUS();
    german.DecimalSeparator = u',';
    // This override nests inside the EnUS one, and C++ destroys the two in reverse order at the
    // end of the test.
    TScopedFormatSettings pinnedGerman(german);
    EXPECT_EQ(TCellValue::FromNumber(1.5).ToPlainString(), u"1,5");
    // The invariant text ignores the pinned decimal comma, which makes it independent of the
    // user's locale.
    EXPECT_EQ(TCellValue::FromNumber(1.5).ToStringInvariant().Value(), u"1.5");
    EXPECT_EQ(TCellValue::FromDateTime(36892).ToStringInvariant().Value(), u"01/01/2001");
}

// The flag chooses the 1904 calendar for numbers. Input that cannot become a date gives 0 instead
// of raising, and 0 is also the day count of 30 December 1899, so a caller cannot tell the two
// apart from the result.
TEST(CellValue, ToDateTime)
{
    TScopedFormatSettings pinned(TFormatSettings::EnUS());
    EXPECT_EQ(TCellValue::FromNumber(61).ToDateTime(false), 61);
    EXPECT_EQ(TCellValue::FromNumber(59).ToDateTime(false), 60);  // before the fictitious 29 February 1900
    // Serial 0 of the 1904 calendar is 1 January 1904, which is day 1462 of TDateTime.
    EXPECT_EQ(TCellValue::FromNumber(0).ToDateTime(true), 1462);
    EXPECT_EQ(TCellValue::FromNumber(1e9).ToDateTime(false), 0);
    // A DateTime is already converted, so the calendar flag must not shift it by 1462 again.
    EXPECT_EQ(TCellValue::FromDateTime(12.5).ToDateTime(true), 12.5);
    EXPECT_EQ(TCellValue::FromString(u"1/1/2001").ToDateTime(false), 36892);
    EXPECT_EQ(TCellValue::FromString(u"no date").ToDateTime(false), 0);
    EXPECT_EQ(Formula(u"=A1", TSingleFormulaValue::FromNumber(61)).ToDateTime(false), 61);
    EXPECT_EQ(TCellValue::FromBoolean(true).ToDateTime(false), 0);
}

TEST(CellValue, TypedNumbers)
{
    TScopedFormatSettings pinned(TFormatSettings::EnUS());
    struct Case {
        const char16_t* text;
        bool ok;
        double value;
        bool percent, exponent, currency;
    };
    // A percent sign may stand on either side and divides by 100, so "50%" is 0.5. A currency sign
    // may lead or trail but not split the digits. Group separators need full groups of three:
    // "1,234.5" passes and "1,23" does not.
    const Case cases[] = {
        {u"50%", true, 0.5, true, false, false},      {u" %25 ", true, 0.25, true, false, false},
        {u"1e3", true, 1000, false, true, false},     {u"$1,234.5", true, 1234.5, false, false, true},
        {u"-$5", true, -5, false, false, true},       {u"5$", true, 5, false, false, true},
        {u"12$34", false, 0, false, false, false},    {u"abc", false, 0, false, false, false},
        {u"", false, 0, false, false, false},         {u"1,23", false, 0, false, false, false},
    };
    for (const Case& c : cases) {
        TTypedNumber n;
        // Fatal on a mismatch, because the fields of n mean nothing if parsing went the other way.
        ASSERT_EQ(TryStrToNumber(c.text, true, n), c.ok) << Utf16ToUtf8(c.text);
        if (!c.ok)
            continue;
        EXPECT_DOUBLE_EQ(n.Value, c.value) << Utf16ToUtf8(c.text);
        EXPECT_EQ(n.HasPercent, c.percent) << Utf16ToUtf8(c.text);
        EXPECT_EQ(n.HasExponent, c.exponent) << Utf16ToUtf8(c.text);
        EXPECT_EQ(n.HasCurrency, c.currency) << Utf16ToUtf8(c.text);
    }
    TTypedNumber n;
    EXPECT_FALSE(TryStrToNumber(u"$5", false, n));  // the invariant currency symbol is another
}

TEST(CellValue, TypedDatesAndElapsedTimes)
{
    TScopedFormatSettings pinned(TFormatSettings::EnUS());
    struct Case {
        const char16_t* text;
        bool ok;
        double value;
    };
    // Elapsed hours may pass 24: "25:30" is 25.5 / 24 = 1.0625 days. Hours stop at 9999, later
    // parts must stay below 60, and padded hours such as "0025" are refused. "1:30.5" has a
    // decimal part, so it is read as minutes and seconds, not hours and minutes.
    const Case cases[] = {
        {u"25:30", true, 1.0625},
        {u"10:30", true, 0.4375},
        {u"100:00:30", true, 100.0 / 24 + 30.0 / 86400},
        {u"1:30.5", true, 1.0 / 1440 + 30.5 / 86400},
        {u"9999:59", true, 9999.0 / 24 + 59.0 / 1440},
        {u"10000:00", false, 0},
        {u"9999:60:00", false, 0},
        {u"0025:30", false, 0},
        {u"25:30:1:2", false, 0},
        {u"25:", false, 0},
        {u"1/1/2001", true, 36892},
        {u"", false, 0},
        {u"abc", false, 0},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that a failed parse writes 0, since the value is checked for
        // refused texts as well.
        double v = -1;
        ASSERT_EQ(TryStrToDateTime(c.text, v), c.ok) << Utf16ToUtf8(c.text);
        EXPECT_NEAR(v, c.value, 1e-12) << Utf16ToUtf8(c.text);
    }
    const std::vector<std::u16string> formats = {u"yyyy-MM-dd"};
    double v = 0;
    EXPECT_TRUE(TryStrToDateTime(u"2001-01-01", formats, v));
    EXPECT_EQ(v, 36892);
    // With an explicit list the short date format is no fallback: this text parsed in the table
    // above.
    EXPECT_FALSE(TryStrToDateTime(u"1/1/2001", formats, v));
}
