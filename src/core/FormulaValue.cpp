/*
 * Stores a formula value either as a kind with one double, or as a shared two-dimensional array of
 * single values. Strings, addresses and averages do not fit in a double, so they travel as a 1 x 1
 * array under the kind Element. The typed readers take a scalar directly or go through
 * RequireSingleElement, which raises for an array that is not 1 x 1. Arrays may be shared between
 * values, and SetItem copies a shared one before writing to it.
 */
#include "core/FormulaValue.h"

#include "core/NumberConversions.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"

#include <algorithm>
#include <cmath>

namespace zv {

namespace {

[[noreturn]] void RaiseArrayNotSingle() { throw Exception(u"Formula value is an array. Expecting simple type."); }
[[noreturn]] void RaiseWrongType() { throw Exception(u"Wrong formula type."); }
[[noreturn]] void RaiseBadDimension() { throw Exception(u"Dimension must be 0 or 1"); }

} // namespace

// ---- TFormulaValueArray2 ------------------------------------------------

TFormulaValueArray2::TFormulaValueArray2(int32_t rows, int32_t cols)
{
    // Negative sizes must go before the casts below, which would turn them into huge unsigned
    // counts.
    if (rows < 0 || cols < 0)
        RaiseRangeCheck();
    // The product is formed in 64 bits, where two int32_t sizes cannot overflow; 65536 x 65536
    // would already exceed 32 bits.
    const uint64_t count = static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols);
    if (count > std::vector<TSingleFormulaValue>().max_size())
        RaiseRangeCheck();
    items_.resize(static_cast<size_t>(count));
    rows_ = rows;
    cols_ = cols;
}

size_t TFormulaValueArray2::IndexOf(int32_t row, int32_t col) const
{
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_)
        RaiseRangeCheck();
    // Items lie row by row: in an array of 3 rows and 4 columns, row 1 and column 2 give 1 x 4 + 2
    // = 6.
    return static_cast<size_t>(row) * static_cast<size_t>(cols_) + static_cast<size_t>(col);
}

const TSingleFormulaValue& TFormulaValueArray2::At(int32_t row, int32_t col) const { return items_[IndexOf(row, col)]; }

TSingleFormulaValue& TFormulaValueArray2::At(int32_t row, int32_t col) { return items_[IndexOf(row, col)]; }

int32_t FormulaArrayDimension(const TFormulaValueArray2& array, int32_t dimension)
{
    // An array without rows still reports one row here, but 0 columns below, even if it was
    // created with 5.
    if (dimension == 0)
        return std::max(array.Rows(), 1);
    if (dimension == 1)
        return array.Rows() == 0 ? 0 : array.Cols();
    RaiseBadDimension();
}

TFormulaValueArray2 NewFormulaArray(int32_t rows, int32_t cols) { return TFormulaValueArray2(rows, cols); }

TFormulaValueArray2 CopyFormulaArray(const TFormulaValueArray2& array) { return array; }

// ---- TFormulaValue ------------------------------------------------------

TFormulaValue TFormulaValue::FromDouble(double value)
{
    TFormulaValue v;
    v.kind_ = TFormulaValueKind::Number;
    v.number_ = value;
    return v;
}

TFormulaValue TFormulaValue::FromExtended(long double value) { return FromDouble(static_cast<double>(value)); }

// Integers beyond 2^53 in magnitude may be rounded, as a double cannot hold them all exactly.
TFormulaValue TFormulaValue::FromInteger(int64_t value) { return FromDouble(static_cast<double>(value)); }

TFormulaValue TFormulaValue::FromDateTime(double value)
{
    TFormulaValue v;
    v.kind_ = TFormulaValueKind::DateTime;
    v.number_ = value;
    return v;
}

TFormulaValue TFormulaValue::FromBoolean(bool value)
{
    TFormulaValue v;
    v.kind_ = TFormulaValueKind::Boolean;
    v.number_ = value ? 1.0 : 0.0;
    return v;
}

TFormulaValue TFormulaValue::FromError(TZvFormulaErrorValue code)
{
    TFormulaValue v;
    v.kind_ = TFormulaValueKind::Error;
    // The code is kept in the same double as the other scalars; AsError and ToSingleValue round it
    // back to an integer.
    v.number_ = static_cast<double>(code);
    return v;
}

TFormulaValue TFormulaValue::CreateMissingArg()
{
    TFormulaValue v;
    v.kind_ = TFormulaValueKind::MissingArg;
    return v;
}

TFormulaValue TFormulaValue::FromString(std::u16string value)
{
    return FromSingleValue(TSingleFormulaValue::FromString(std::move(value)));
}

TFormulaValue TFormulaValue::FromAddress(const TAddress& address)
{
    return FromSingleValue(TSingleFormulaValue::FromAddress(address));
}

TFormulaValue TFormulaValue::FromTwoAddresses(const TAddress& first, const TAddress& second, bool isRange)
{
    return FromSingleValue(TSingleFormulaValue::FromTwoAddresses(first, second, isRange));
}

TFormulaValue TFormulaValue::FromAddressList(std::vector<TAddress> addresses, bool isRange)
{
    return FromSingleValue(TSingleFormulaValue::FromAddressList(std::move(addresses), isRange));
}

TFormulaValue TFormulaValue::FromAverage(const TAverageValue& value)
{
    return FromSingleValue(TSingleFormulaValue::FromAverage(value));
}

TFormulaValue TFormulaValue::FromArray(TFormulaValueArray2 array)
{
    TFormulaValue v;
    v.kind_ = TFormulaValueKind::Array;
    v.array_ = std::make_shared<TFormulaValueArray2>(std::move(array));
    return v;
}

TFormulaValue TFormulaValue::CreateArray(int32_t rows, int32_t cols) { return FromArray(NewFormulaArray(rows, cols)); }

TFormulaValue TFormulaValue::FromSingleValue(const TSingleFormulaValue& element)
{
    TFormulaValue v;
    if (element.IsScalar()) {
        // The cast relies on both enums giving the scalar kinds the same numbers. ValueKind and
        // Holds cast the other way, so the two enums must change together.
        v.kind_ = static_cast<TFormulaValueKind>(element.Kind());
        v.number_ = element.RawNumber();
        return v;
    }
    // Element marks a wrapped single value, unlike an Array that happens to be 1 x 1. AsNumber
    // reads through the latter but raises "Wrong formula type." for an Element.
    v.kind_ = TFormulaValueKind::Element;
    v.array_ = std::make_shared<TFormulaValueArray2>(1, 1);
    v.array_->At(0, 0) = element;
    return v;
}

const TSingleFormulaValue* TFormulaValue::SingleElement() const
{
    // Gives null instead of raising, so that callers can probe; RequireSingleElement turns the
    // null into an exception.
    if (IsScalar() || !array_ || array_->Rows() != 1 || array_->Cols() != 1)
        return nullptr;
    return &array_->At(0, 0);
}

const TSingleFormulaValue& TFormulaValue::RequireSingleElement() const
{
    const TSingleFormulaValue* element = SingleElement();
    if (!element)
        RaiseArrayNotSingle();
    return *element;
}

double TFormulaValue::ScalarNumber(TFormulaValueKind wanted) const
{
    // Scalars are not converted between kinds: asking a Boolean or a DateTime for its number
    // raises.
    if (kind_ != wanted)
        RaiseWrongType();
    return number_;
}

double TFormulaValue::AsNumber() const
{
    if (kind_ == TFormulaValueKind::Array)
        return RequireSingleElement().AsNumber();
    return ScalarNumber(TFormulaValueKind::Number);
}

double TFormulaValue::AsDateTime() const
{
    if (kind_ == TFormulaValueKind::Array)
        return RequireSingleElement().AsDateTime();
    return ScalarNumber(TFormulaValueKind::DateTime);
}

bool TFormulaValue::AsBoolean() const
{
    if (kind_ == TFormulaValueKind::Array)
        return RequireSingleElement().AsBoolean();
    return ScalarNumber(TFormulaValueKind::Boolean) != 0;
}

TZvFormulaErrorValue TFormulaValue::AsError() const
{
    if (kind_ == TFormulaValueKind::Array)
        return RequireSingleElement().AsError();
    return static_cast<TZvFormulaErrorValue>(RoundToInt(ScalarNumber(TFormulaValueKind::Error)));
}

int32_t TFormulaValue::AsInteger() const
{
    // Fractions are cut towards zero before the range test, so -2.7 gives -2 and 2147483647.5
    // still passes.
    const double t = std::trunc(AsNumber());
    // Written as a negated range so that NaN, which fails both comparisons, raises too.
    if (!(t >= INT32_MIN && t <= INT32_MAX))
        RaiseRangeCheck();
    return static_cast<int32_t>(t);
}

std::u16string TFormulaValue::AsString() const
{
    // A scalar is handed on as a single value, whose own AsString decides whether and how it
    // converts. The address, range and average readers below work the same way.
    return IsScalar() ? ToSingleValue().AsString() : RequireSingleElement().AsString();
}

std::vector<TAddress> TFormulaValue::AsCellAddress() const
{
    return IsScalar() ? ToSingleValue().AsCellAddress() : RequireSingleElement().AsCellAddress();
}

std::vector<TAddress> TFormulaValue::AsCellRange() const
{
    return IsScalar() ? ToSingleValue().AsCellRange() : RequireSingleElement().AsCellRange();
}

TXls3DRange TFormulaValue::AsRange3D() const
{
    return IsScalar() ? ToSingleValue().AsRange3D() : RequireSingleElement().AsRange3D();
}

TAverageValue TFormulaValue::AsAverage() const
{
    return IsScalar() ? ToSingleValue().AsAverage() : RequireSingleElement().AsAverage();
}

TSingleFormulaValue TFormulaValue::ToSingleValue() const
{
    switch (kind_) {
    case TFormulaValueKind::Empty:
        return TSingleFormulaValue::CreateEmpty();
    case TFormulaValueKind::Number:
        return TSingleFormulaValue::FromNumber(number_);
    case TFormulaValueKind::DateTime:
        return TSingleFormulaValue::FromDateTime(number_);
    case TFormulaValueKind::Boolean:
        return TSingleFormulaValue::FromBoolean(number_ != 0);
    case TFormulaValueKind::Error:
        return TSingleFormulaValue::FromError(static_cast<TZvFormulaErrorValue>(RoundToInt(number_)));
    case TFormulaValueKind::MissingArg:
        return TSingleFormulaValue::CreateMissingArg();
    case TFormulaValueKind::Element:
    case TFormulaValueKind::Array:
        // An array without items counts as an empty value, while one with several items raises in
        // RequireSingleElement.
        if (!array_ || !array_->HasItems())
            return TSingleFormulaValue::CreateEmpty();
        return RequireSingleElement();
    }
    // Reached only when kind_ holds a number outside the cases above.
    throw Exception(u"Internal Error.");
}

std::shared_ptr<const TFormulaValueArray2> TFormulaValue::GetAsArray() const
{
    // An empty value has no array, so callers must expect null.
    if (kind_ == TFormulaValueKind::Empty)
        return nullptr;
    if (IsScalar()) {
        auto array = std::make_shared<TFormulaValueArray2>(1, 1);
        array->At(0, 0) = ToSingleValue();
        return array;
    }
    // The stored array itself is returned, not a copy. While the caller holds it, SetItem sees a
    // second owner and writes to a new array, so the caller's view stays as it was.
    return array_;
}

TSingleFormulaValue TFormulaValue::GetItem(int32_t row, int32_t col) const
{
    // A scalar answers for every row and column, without a range check.
    if (IsScalar())
        return ToSingleValue();
    if (!array_)
        RaiseRangeCheck();
    return array_->At(row, col);
}

void TFormulaValue::SetItem(int32_t row, int32_t col, const TSingleFormulaValue& element)
{
    // Writing the first place of a value that is not an Array replaces the whole value, its kind
    // included: a Number can become a Boolean or a wrapped string.
    if (kind_ != TFormulaValueKind::Array && row == 0 && col == 0) {
        *this = FromSingleValue(element);
        return;
    }
    if (!array_)
        RaiseRangeCheck();
    // Check the place before copying a shared array.
    (void)static_cast<const TFormulaValueArray2&>(*array_).At(row, col);
    // Copy on write: other values holding this array must not see the change. A sole owner writes
    // in place.
    if (array_.use_count() > 1)
        array_ = std::make_shared<TFormulaValueArray2>(*array_);
    array_->At(row, col) = element;
}

int32_t TFormulaValue::GetLength(int32_t dimension) const
{
    if (dimension != 0 && dimension != 1)
        RaiseBadDimension();
    // Lengths are at least 1 in both dimensions, also for an array without items, where
    // FormulaArrayDimension can report 0 columns.
    if (IsScalar() || !array_)
        return 1;
    if (dimension == 0)
        return std::max(array_->Rows(), 1);
    return array_->Rows() == 0 ? 1 : std::max(array_->Cols(), 1);
}

TFormulaValueType TFormulaValue::ValueKind() const
{
    // For an array the kind is that of its one element; an array of another size raises here.
    if (IsScalar())
        return static_cast<TFormulaValueType>(kind_);
    return RequireSingleElement().Kind();
}

bool TFormulaValue::IsSingleValue() const { return IsScalar() || SingleElement() != nullptr; }

void TFormulaValue::CheckSingleValue() const
{
    if (!IsSingleValue())
        RaiseArrayNotSingle();
}

bool TFormulaValue::Holds(TFormulaValueType type, bool scalarToo) const
{
    // With scalarToo false, only a value held in a 1 x 1 array can match.
    if (IsScalar())
        return scalarToo && static_cast<TFormulaValueType>(kind_) == type;
    const TSingleFormulaValue* element = SingleElement();
    return element && element->Kind() == type;
}

bool TFormulaValue::TryGetNumber(bool allowArray, double& result) const
{
    // The result is 0 on each path that returns false. Empty values and missing arguments succeed
    // with 0, whereas dates, errors and addresses end in the default case and fail.
    result = 0;
    if (IsArray() && !allowArray)
        return false;
    switch (ValueKind()) {
    case TFormulaValueType::Empty:
    case TFormulaValueType::MissingArg:
        return true;
    case TFormulaValueType::Number:
        result = ToSingleValue().AsNumber();
        return true;
    case TFormulaValueType::Boolean:
        result = ToSingleValue().AsBoolean() ? 1.0 : 0.0;
        return true;
    case TFormulaValueType::StringValue:
        // Text is read with the current format settings, so the accepted separators depend on
        // them.
        if (TryParseDoubleWithThousands(ToSingleValue().AsString(), GetFormatSettings().Settings(), result))
            return true;
        // Clears whatever the failed parse may have left in the result.
        result = 0;
        return false;
    default:
        return false;
    }
}

std::u16string TFormulaValue::ToString() const
{
    if (IsScalar())
        return ToSingleValue().ToString();
    // A single element is written plainly, without the braces and brackets of an array.
    if (const TSingleFormulaValue* element = SingleElement())
        return element->ToString();
    // Rows are bracketed inside braces: two rows of two numbers give {(1, 2), (3, 4)}, and an
    // array without items gives {}.
    std::u16string out(1, u'{');
    if (array_) {
        for (int32_t r = 0; r < array_->Rows(); ++r) {
            if (r > 0)
                out += u", ";
            out.push_back(u'(');
            for (int32_t c = 0; c < array_->Cols(); ++c) {
                if (c > 0)
                    out += u", ";
                out += array_->At(r, c).ToString();
            }
            out.push_back(u')');
        }
    }
    out.push_back(u'}');
    return out;
}

bool operator==(const TFormulaValue& a, const TFormulaValue& b)
{
    // A scalar needs the same kind as well as the same number, so the number 1 differs from TRUE
    // although both store 1.0. NaN does not equal itself.
    if (a.IsScalar())
        return a.kind_ == b.kind_ && a.number_ == b.number_;
    const TFormulaValueArray2* x = a.array_ && a.array_->HasItems() ? a.array_.get() : nullptr;
    const TFormulaValueArray2* y = !b.IsScalar() && b.array_ && b.array_->HasItems() ? b.array_.get() : nullptr;
    if (x && y) {
        // Equal shapes are required first, which keeps the loops below within both arrays. The
        // kind is not compared here, so an Element equals a 1 x 1 Array with the same content.
        if (x->Rows() != y->Rows() || x->Cols() != y->Cols())
            return false;
        for (int32_t r = 0; r < x->Rows(); ++r)
            for (int32_t c = 0; c < x->Cols(); ++c)
                if (!(x->At(r, c) == y->At(r, c)))
                    return false;
        return true;
    }
    // An array with no items equals one whose first element is empty.
    const TFormulaValueArray2* other = x ? x : y;
    return !other || other->At(0, 0).IsEmpty();
}

} // namespace zv
