/*
 * Exercises formula values in two layers: TSingleFormulaValue holds one element, and TFormulaValue
 * holds a scalar or a two-dimensional array of such elements. Much of the checking concerns the
 * border between the two, where a one-by-one array answers like its element but a larger array
 * refuses scalar access. Expected messages and exception types are part of the contract, so the
 * helpers separate coded errors from plain ones. Tests that compare locale-dependent text pin the
 * format settings first, because the same value prints differently under other settings.
 */
#include "core/FormulaValue.h"
#include "core/ReferenceWorkbook.h"
#include "core/ZuraVezException.h"
#include "platform/FormatSettings.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zv;

namespace {

class TSheetNames : public IReferenceWorkbook {
public:
    // The second name contains a blank, so its addresses must come out quoted, as in 'My
    // Sheet'!C3.
    std::vector<std::u16string> Sheets{u"Sheet1", u"My Sheet"};

    std::u16string GetSheetName(int32_t index) const override
    {
        // The range check has to come before the subtraction below, since 0 or 3 would index
        // outside the two names. Casting the size to a signed type keeps a negative index negative
        // in the comparison.
        if (index < 1 || index > static_cast<int32_t>(Sheets.size()))
            RaiseZuraVezError(ZvErr::ParameterOutOfRange, {u"SheetIndex", index, 1, static_cast<int>(Sheets.size())});
        return Sheets[index - 1];
    }
    int32_t FindSheetIndex(std::u16string_view, bool) const override { return -1; }
    const IReferenceWorkbook* GetLinkedWorkbook(std::u16string_view) const override { return nullptr; }
};

template <typename F>
std::u16string PlainMessageOf(F&& f)
{
    try {
        f();
    } catch (const EZuraVezException&) {
        return u"<coded>";
    } catch (const Exception& e) {
        return e.Message();
    }
    return u"<none>";
}

// Builds a fresh array on each call, so a test may change its copy freely. The first index is the
// row and the second the column: row 0 holds 1 and 2, row 1 holds 3 and 4.
TFormulaValue TwoByTwo()
{
    TFormulaValue v = TFormulaValue::CreateArray(2, 2);
    v.SetItem(0, 0, TSingleFormulaValue::FromNumber(1));
    v.SetItem(0, 1, TSingleFormulaValue::FromNumber(2));
    v.SetItem(1, 0, TSingleFormulaValue::FromNumber(3));
    v.SetItem(1, 1, TSingleFormulaValue::FromNumber(4));
    return v;
}

} // namespace

TEST(SingleFormulaValue, AccessorsRaiseTheKindError)
{
    const TSingleFormulaValue text = TSingleFormulaValue::FromString(u"abc");
    // Caught by hand because the code and the message are both inspected. FAIL ends the test at
    // once if AsNumber returns.
    try {
        text.AsNumber();
        FAIL();
    } catch (const EZuraVezCoreException& e) {
        EXPECT_EQ(static_cast<int>(e.ErrorCode()), 0);
        EXPECT_EQ(e.Message(), u"Formula value is of type StringValue and should be of type Number");
    }
    // The arguments are first and last sheet, then row and column of each corner: 2, 4, 5, 6 means
    // D2 to F5 on sheets 1 to 3.
    const TSingleFormulaValue range3d = TSingleFormulaValue::FromRange3D(TXls3DRange::Create(1, 3, 2, 4, 5, 6));
    EXPECT_THROW(range3d.AsCellRange(), EZuraVezCoreException);
    EXPECT_EQ(range3d.AsRange3D(), TXls3DRange::Create(1, 3, 2, 4, 5, 6));
    // The fraction is cut off toward zero; rounding down would give -3.
    EXPECT_EQ(TSingleFormulaValue::FromNumber(-2.7).AsInteger(), -2);
    // 3e9 is above 2147483647, the largest 32-bit integer, and must raise instead of wrapping.
    EXPECT_THROW(TSingleFormulaValue::FromNumber(3e9).AsInteger(), ERangeError);
    EXPECT_EQ(TSingleFormulaValue::FromError(TZvFormulaErrorValue::ErrNA).AsError(), TZvFormulaErrorValue::ErrNA);
    EXPECT_TRUE(TSingleFormulaValue::FromBoolean(true).AsBoolean());
    EXPECT_EQ(TSingleFormulaValue::FromAverage(TAverageValue::Create(10, 4)).AsAverage(), TAverageValue::Create(10, 4));
}

TEST(SingleFormulaValue, EqualityByKind)
{
    using V = TSingleFormulaValue;
    EXPECT_EQ(V::CreateEmpty(), V());
    EXPECT_NE(V::CreateEmpty(), V::CreateMissingArg());
    // The kind takes part in equality, so the number 1 and the date with serial 1 differ although
    // both carry the same value.
    EXPECT_NE(V::FromNumber(1), V::FromDateTime(1));
    EXPECT_NE(V::FromString(u"a"), V::FromString(u"A"));
    EXPECT_EQ(V::FromBoolean(true), V::FromBoolean(true));
    const TAddress a1 = TAddress::Create(nullptr, 1, 1, 1);
    const TAddress b2 = TAddress::Create(nullptr, 1, 2, 2);
    // A pair of addresses is just an address list of length two, provided the range flag is the
    // same. The flag belongs to the value, as the next line shows.
    EXPECT_EQ(V::FromTwoAddresses(a1, b2, true), V::FromAddressList({a1, b2}, true));
    EXPECT_NE(V::FromTwoAddresses(a1, b2, true), V::FromTwoAddresses(a1, b2, false));
    EXPECT_NE(V::FromAddress(a1), V::FromAddress(b2));
    EXPECT_NE(V::FromAverage(TAverageValue::Create(1, 1)), V::FromAverage(TAverageValue::Create(1, 2)));
}

TEST(SingleFormulaValue, Texts)
{
    TScopedFormatSettings pinned(TFormatSettings::EnUS());
    TSheetNames book;
    const TAddress a1 = TAddress::Create(&book, 1, 1, 1);
    const TAddress b2 = TAddress::Create(&book, 1, 2, 2);
    const TAddress c3 = TAddress::Create(&book, 2, 3, 3);
    // The flag decides how addresses are joined: true makes a range with a colon, false a list
    // with commas.
    EXPECT_EQ(TSingleFormulaValue::FromTwoAddresses(a1, b2, true).ToString(), u"Sheet1!A1:Sheet1!B2");
    EXPECT_EQ(TSingleFormulaValue::FromTwoAddresses(a1, b2, false).ToString(), u"Sheet1!A1, Sheet1!B2");
    // With the range flag set, the list is read two by two: a1 with b2, then c3 with c3. A range
    // whose ends are the same cell still prints both of them.
    EXPECT_EQ(TSingleFormulaValue::FromAddressList({a1, b2, c3, c3}, true).ToString(),
              u"Sheet1!A1:Sheet1!B2, 'My Sheet'!C3:'My Sheet'!C3");
    // Without a workbook there is no sheet name to write.
    EXPECT_EQ(TSingleFormulaValue::FromAddress(TAddress::Create(nullptr, 1, 4, 2)).ToString(), u"B4");
    // The workbook knows two sheets, so asking it for sheet 9 raises, and ToString lets that error
    // reach its caller.
    EXPECT_THROW(TSingleFormulaValue::FromAddress(TAddress::Create(&book, 9, 1, 1)).ToString(), EZuraVezCoreException);

    EXPECT_EQ(TSingleFormulaValue::FromRange3D(TXls3DRange::Create(1, 3, 2, 4, 5, 6)).ToString(), u"[1:3!D2:F5");
    // Numbers print with at most 15 significant digits, here fifteen threes.
    EXPECT_EQ(TSingleFormulaValue::FromNumber(1.0 / 3).ToString(), u"0.333333333333333");
    EXPECT_EQ(TSingleFormulaValue::FromNumber(1e15).ToString(), u"1E15");
    EXPECT_EQ(TSingleFormulaValue::FromBoolean(false).ToString(), u"FALSE");
    EXPECT_EQ(TSingleFormulaValue::FromError(TZvFormulaErrorValue::ErrDiv0).ToString(), u"#DIV/0!");
    EXPECT_EQ(TSingleFormulaValue::CreateMissingArg().ToString(), u"");
    EXPECT_EQ(TSingleFormulaValue::FromDateTime(36892).ToString(), u"1/1/2001");
    // The fraction is the part of the day: 0.75 of 24 hours is 18:00. A serial without a fraction,
    // as on the line before, prints no time at all.
    EXPECT_EQ(TSingleFormulaValue::FromDateTime(36892.75).ToString(), u"1/1/2001 6:00:00 PM");
    EXPECT_EQ(TSingleFormulaValue::FromDateTime(36892.75).ToStringInvariant(), u"01/01/2001 18:00:00");
    EXPECT_EQ(TSingleFormulaValue::FromAverage(TAverageValue::Create(10, 4)).ToString(), u"2.5");
    // A count of zero gives the error text, where a count of 4 gave 10 / 4 = 2.5.
    EXPECT_EQ(TSingleFormulaValue::FromAverage(TAverageValue::Create(10, 0)).ToString(), u"#DIV/0!");

    // Only the decimal separator is changed, so a difference in the text can come from nothing
    // else. These settings replace the pinned ones until the end of the test, and the invariant
    // text must ignore them.
    TFormatSettings german = TFormatSettings::EnUS();
    german.DecimalSeparator = u',';
    TScopedFormatSettings pinnedGerman(german);
    EXPECT_EQ(TSingleFormulaValue::FromNumber(2.5).ToString(), u"2,5");
    EXPECT_EQ(TSingleFormulaValue::FromNumber(2.5).ToStringInvariant(), u"2.5");
}

TEST(AverageValue, SumAndProduct)
{
    const TAverageValue a = TAverageValue::Create(6, 2);
    EXPECT_EQ(a.Add(TAverageValue::Create(4, 3)), TAverageValue::Create(10, 5));
    // The product multiplies the sums and adds the counts: 6 * 4 = 24 and 2 + 3 = 5.
    EXPECT_EQ(a.CombineAsProduct(TAverageValue::Create(4, 3)), TAverageValue::Create(24, 5));
    // Zero is neutral on either side, so a running product can start from it without wiping out
    // the first operand.
    EXPECT_EQ(a.CombineAsProduct(TAverageValue::Zero()), a);
    EXPECT_EQ(TAverageValue::Zero().CombineAsProduct(a), a);
}

TEST(FormulaValue, ScalarAccessorsAndTheirErrors)
{
    EXPECT_EQ(TFormulaValue::FromDouble(2.5).AsNumber(), 2.5);
    EXPECT_EQ(TFormulaValue::FromInteger(-7).AsInteger(), -7);
    EXPECT_TRUE(TFormulaValue::FromBoolean(true).ToBoolean());
    EXPECT_EQ(TFormulaValue::FromError(TZvFormulaErrorValue::ErrRef).AsError(), TZvFormulaErrorValue::ErrRef);

    // On a scalar the wrong kind gives a plain, uncoded message. An array too large to be read as
    // one value has a message of its own, two lines below.
    EXPECT_EQ(PlainMessageOf([] { TFormulaValue::FromString(u"1").AsNumber(); }), u"Wrong formula type.");
    EXPECT_EQ(PlainMessageOf([] { TFormulaValue::FromDouble(1).AsBoolean(); }), u"Wrong formula type.");
    EXPECT_EQ(PlainMessageOf([] { TwoByTwo().AsNumber(); }), u"Formula value is an array. Expecting simple type.");
    EXPECT_THROW(TFormulaValue::FromDouble(-3e9).AsInteger(), ERangeError);

    // A one-by-one array is read through its element, with the element's kind error.
    TFormulaValue oneByOne = TFormulaValue::CreateArray(1, 1);
    oneByOne.SetItem(0, 0, TSingleFormulaValue::FromString(u"x"));
    // The kind stays Array although the kind tests look through to the element, so code that
    // switches on Kind must handle both forms of the same string.
    EXPECT_EQ(oneByOne.Kind(), TFormulaValueKind::Array);
    EXPECT_TRUE(oneByOne.IsString());
    EXPECT_EQ(TFormulaValue::FromString(u"x").Kind(), TFormulaValueKind::Element);
    // The array is filled inside a lambda because the value that takes it is const.
    const TFormulaValue array1x1 = TFormulaValue::FromArray([] {
        TFormulaValueArray2 a(1, 1);
        a.At(0, 0) = TSingleFormulaValue::FromString(u"x");
        return a;
    }());
    try {
        array1x1.AsNumber();
        FAIL();
    } catch (const EZuraVezCoreException& e) {
        // The request is passed on to the element, so the message names both kinds, unlike the
        // "Wrong formula type." that a scalar string gives.
        EXPECT_EQ(e.Message(), u"Formula value is of type StringValue and should be of type Number");
    }
    EXPECT_EQ(array1x1.AsString(), u"x");
    EXPECT_THROW(TFormulaValue::FromDouble(1).AsString(), EZuraVezCoreException);
}

TEST(FormulaValue, KindTestsAndSingleValues)
{
    const TFormulaValue text = TFormulaValue::FromString(u"t");
    EXPECT_TRUE(text.IsString());
    EXPECT_FALSE(text.IsEmpty());
    EXPECT_EQ(text.ValueKind(), TFormulaValueType::StringValue);
    // A new array starts with empty elements, so one of size one by one counts as empty.
    EXPECT_TRUE(TFormulaValue::CreateArray(1, 1).IsEmpty());
    EXPECT_FALSE(TFormulaValue::CreateArray(1, 1).IsString());
    EXPECT_TRUE(TFormulaValue::FromAddress(TAddress::Create(nullptr, 1, 1, 1)).IsReference());
    EXPECT_TRUE(TFormulaValue::FromDouble(1).IsNumber());
    EXPECT_TRUE(TwoByTwo().IsArray());
    EXPECT_FALSE(TwoByTwo().IsSingleValue());
    EXPECT_FALSE(TwoByTwo().IsNumber());
    // The tests above simply answer false for a larger array, but CheckSingleValue and ValueKind
    // raise, so callers should ask IsSingleValue first.
    EXPECT_THROW(TwoByTwo().CheckSingleValue(), Exception);
    EXPECT_THROW(TwoByTwo().ValueKind(), Exception);

    // Scalar elements become scalars, the others a one-by-one array.
    EXPECT_EQ(TFormulaValue::FromSingleValue(TSingleFormulaValue::FromDateTime(5)).Kind(), TFormulaValueKind::DateTime);
    EXPECT_EQ(TFormulaValue::FromSingleValue(TSingleFormulaValue::CreateMissingArg()).Kind(),
              TFormulaValueKind::MissingArg);
    // An average has no scalar kind of its own and is held as an Element, like a string.
    EXPECT_EQ(TFormulaValue::FromAverage(TAverageValue::Create(1, 1)).Kind(), TFormulaValueKind::Element);
    EXPECT_EQ(TFormulaValue::FromError(TZvFormulaErrorValue::ErrNum).ToSingleValue(),
              TSingleFormulaValue::FromError(TZvFormulaErrorValue::ErrNum));
    // An array without items has no element to read and yields an empty value instead of an error.
    EXPECT_EQ(TFormulaValue::FromArray({}).ToSingleValue(), TSingleFormulaValue());

    // An empty value gives a null pointer, not an empty array, so callers must test the result.
    // Other scalars, like the boolean below, are wrapped one by one.
    EXPECT_EQ(TFormulaValue::CreateEmpty().GetAsArray(), nullptr);
    const auto asArray = TFormulaValue::FromBoolean(true).GetAsArray();
    ASSERT_NE(asArray, nullptr);
    EXPECT_EQ(asArray->At(0, 0), TSingleFormulaValue::FromBoolean(true));
    // A scalar ignores the indexes when read and answers with itself everywhere, while an array
    // checks them: rows 0 and 1 exist here, 2 raises.
    EXPECT_EQ(TFormulaValue::FromDouble(4).GetItem(7, 9), TSingleFormulaValue::FromNumber(4));
    EXPECT_THROW(TwoByTwo().GetItem(2, 0), ERangeError);
}

TEST(FormulaValue, TryGetNumber)
{
    TScopedFormatSettings pinned(TFormatSettings::EnUS());
    // Starts at a value no case produces, so a call that leaves it alone shows up.
    double n = -1;
    EXPECT_TRUE(TFormulaValue::FromString(u"1,234.5").TryGetNumber(false, n));
    EXPECT_EQ(n, 1234.5);
    // A group of two digits after the separator is not a number. n held 1234.5 from the call
    // before, so the next check proves that failure resets it to 0.
    EXPECT_FALSE(TFormulaValue::FromString(u"12,34").TryGetNumber(false, n));
    EXPECT_EQ(n, 0);
    // A date is refused even though it is stored as a number; a missing argument, below, succeeds
    // and counts as 0.
    EXPECT_FALSE(TFormulaValue::FromDateTime(5).TryGetNumber(false, n));
    EXPECT_FALSE(TFormulaValue::FromError(TZvFormulaErrorValue::ErrNA).TryGetNumber(false, n));
    EXPECT_TRUE(TFormulaValue::CreateMissingArg().TryGetNumber(false, n));
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(TFormulaValue::FromBoolean(true).TryGetNumber(false, n));
    EXPECT_EQ(n, 1);

    TFormulaValue single = TFormulaValue::CreateArray(1, 1);
    single.SetItem(0, 0, TSingleFormulaValue::FromNumber(8));
    // The flag tells whether a one-by-one array may be read through its element.
    EXPECT_FALSE(single.TryGetNumber(false, n));
    EXPECT_TRUE(single.TryGetNumber(true, n));
    EXPECT_EQ(n, 8);
    EXPECT_FALSE(TwoByTwo().TryGetNumber(false, n));
    // With the flag set, a larger array raises instead of returning false, so this Try method can
    // still throw.
    EXPECT_EQ(PlainMessageOf([&] { TwoByTwo().TryGetNumber(true, n); }),
              u"Formula value is an array. Expecting simple type.");
}

TEST(FormulaValue, LengthsAndDimensions)
{
    const TFormulaValue empty = TFormulaValue::FromArray({});
    // A value whose array has no items reports one by one. The raw array, below, reports 1 and 0,
    // so the two functions are not interchangeable.
    EXPECT_EQ(empty.GetLength(0), 1);
    EXPECT_EQ(empty.GetLength(1), 1);
    EXPECT_EQ(FormulaArrayDimension(TFormulaValueArray2(), 0), 1);
    EXPECT_EQ(FormulaArrayDimension(TFormulaValueArray2(), 1), 0);
    EXPECT_EQ(TwoByTwo().GetLength(1), 2);
    EXPECT_EQ(TFormulaValue::CreateArray(3, 5).GetLength(0), 3);
    EXPECT_EQ(FormulaArrayDimension(TFormulaValueArray2(3, 5), 1), 5);
    EXPECT_EQ(TFormulaValue::FromDouble(1).GetLength(0), 1);
    // The dimension is checked even for a scalar, which has no array behind it.
    EXPECT_EQ(PlainMessageOf([] { TFormulaValue::FromDouble(1).GetLength(2); }), u"Dimension must be 0 or 1");
    EXPECT_EQ(PlainMessageOf([] { FormulaArrayDimension(TFormulaValueArray2(), -1); }), u"Dimension must be 0 or 1");
    EXPECT_THROW(TFormulaValue::CreateArray(-1, 2), ERangeError);
}

TEST(FormulaValue, CopiesDoNotSeeEachOthersChanges)
{
    const TFormulaValue original = TwoByTwo();
    TFormulaValue copy = original;
    copy.SetItem(1, 1, TSingleFormulaValue::FromString(u"changed"));
    EXPECT_EQ(original.GetItem(1, 1), TSingleFormulaValue::FromNumber(4));
    EXPECT_EQ(copy.GetItem(1, 1), TSingleFormulaValue::FromString(u"changed"));
    // Keeps the original's array in hand to prove that changing a later copy does not write
    // through to it: the element must still be 1 afterwards.
    const auto shared = original.GetAsArray();
    TFormulaValue again = original;
    again.SetItem(0, 0, TSingleFormulaValue::CreateEmpty());
    EXPECT_EQ(shared->At(0, 0), TSingleFormulaValue::FromNumber(1));
    EXPECT_THROW(copy.SetItem(2, 0, TSingleFormulaValue()), ERangeError);

    // A scalar set at (0, 0) becomes the new value; elsewhere there is no array.
    TFormulaValue scalar = TFormulaValue::FromDouble(1);
    scalar.SetItem(0, 0, TSingleFormulaValue::FromString(u"s"));
    EXPECT_TRUE(scalar.IsString());
    // Writing is stricter than reading: GetItem on a scalar accepts any index, SetItem only (0,
    // 0).
    EXPECT_THROW(TFormulaValue::FromDouble(1).SetItem(0, 1, TSingleFormulaValue()), ERangeError);
}

TEST(FormulaValue, EqualityAndText)
{
    // Integers are kept as numbers, so both ways of making 1 give equal values.
    EXPECT_EQ(TFormulaValue::FromDouble(1), TFormulaValue::FromInteger(1));
    EXPECT_NE(TFormulaValue::FromDouble(1), TFormulaValue::FromDateTime(1));
    EXPECT_EQ(TwoByTwo(), TwoByTwo());
    TFormulaValue other = TwoByTwo();
    // Changes one element, 3 to 9, which is enough to make the arrays differ.
    other.SetItem(1, 0, TSingleFormulaValue::FromNumber(9));
    EXPECT_NE(TwoByTwo(), other);
    EXPECT_NE(TwoByTwo(), TFormulaValue::CreateArray(2, 3));
    // An array with no items equals one whose first element is empty.
    EXPECT_EQ(TFormulaValue::FromArray({}), TFormulaValue::CreateArray(2, 2));
    EXPECT_NE(TFormulaValue::FromArray({}), TwoByTwo());
    EXPECT_EQ(TFormulaValue::FromString(u"a"), TFormulaValue::FromString(u"a"));
    EXPECT_NE(TFormulaValue::FromString(u"a"), TFormulaValue::FromString(u"b"));

    TScopedFormatSettings pinned(TFormatSettings::EnUS());
    // Each row stands in round brackets, and braces enclose the whole.
    EXPECT_EQ(TwoByTwo().ToString(), u"{(1, 2), (3, 4)}");
    EXPECT_EQ(TFormulaValue::FromString(u"abc").ToString(), u"abc");
    EXPECT_EQ(TFormulaValue::FromBoolean(true).ToString(), u"TRUE");
    EXPECT_EQ(TFormulaValue::CreateEmpty().ToString(), u"");
}

TEST(FormulaValue, KindTestsSeeThroughOneByOneArraysOnly)
{
    using S = TSingleFormulaValue;
    using TTest = bool (TFormulaValue::*)() const;
    const TAddress a1 = TAddress::Create(nullptr, 1, 1, 1);
    // Pairs an element of each kind with the one test that must accept it. The loops try every
    // element against every test, so a new kind needs just a row here. A range answers IsCellRange
    // but not IsReference, even when both its ends are the same cell.
    const struct {
        const char* name;
        S element;
        TTest test;
    } cases[] = {
        {"empty", S::CreateEmpty(), &TFormulaValue::IsEmpty},
        {"number", S::FromNumber(2), &TFormulaValue::IsNumber},
        {"date", S::FromDateTime(2), &TFormulaValue::IsDateTime},
        {"boolean", S::FromBoolean(true), &TFormulaValue::IsBoolean},
        {"error", S::FromError(TZvFormulaErrorValue::ErrNum), &TFormulaValue::IsError},
        {"missing", S::CreateMissingArg(), &TFormulaValue::IsMissingArg},
        {"string", S::FromString(u"s"), &TFormulaValue::IsString},
        {"address", S::FromAddress(a1), &TFormulaValue::IsReference},
        {"range", S::FromTwoAddresses(a1, a1, true), &TFormulaValue::IsCellRange},
        {"range3d", S::FromRange3D(TXls3DRange::Create(1, 2, 1, 1, 1, 1)), &TFormulaValue::IsRange3D},
        {"average", S::FromAverage(TAverageValue::Create(1, 2)), &TFormulaValue::IsAverage},
    };
    for (const auto& c : cases) {
        // Names the element in a failure; the name streamed into the expectation tells which test
        // gave the wrong answer.
        SCOPED_TRACE(c.name);
        TFormulaValue oneByOne = TFormulaValue::CreateArray(1, 1);
        oneByOne.SetItem(0, 0, c.element);
        // Both elements are the same, which shows that agreement does not help: with two elements
        // each test answers false.
        TFormulaValue twoByOne = TFormulaValue::CreateArray(2, 1);
        twoByOne.SetItem(0, 0, c.element);
        twoByOne.SetItem(1, 0, c.element);
        // Each form answers its own kind's test and no other.
        for (const TFormulaValue& v : {TFormulaValue::FromSingleValue(c.element), oneByOne}) {
            // Comparing the member pointers makes exactly one answer true, that of the element's
            // own row.
            for (const auto& other : cases)
                EXPECT_EQ((v.*other.test)(), other.test == c.test) << other.name;
            EXPECT_EQ(v.IsNotEmpty(), c.test != &TFormulaValue::IsEmpty);
        }
        for (const auto& other : cases)
            EXPECT_FALSE((twoByOne.*other.test)()) << other.name;
    }
}
