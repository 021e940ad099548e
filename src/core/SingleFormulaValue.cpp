/*
 * Implements a tagged value: the kind decides which of the number, text, address list and count
 * fields carry meaning. The From functions set the kind together with its fields, and the As
 * functions check the kind before they read, without converting between kinds. Text output and
 * comparison both switch on the kind, so a new kind has to be added there, in the name table and,
 * if it is scalar, in IsScalar.
 */
#include "core/SingleFormulaValue.h"

#include "core/CellAddress.h"
#include "core/FormulaSyntax.h"
#include "core/NumberConversions.h"
#include "core/ReferenceWorkbook.h"
#include "core/StrFormat.h"
#include "core/ZuraVezException.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"

#include <cmath>

namespace zv {

namespace {

// Indexed by the numeric value of TFormulaValueType, so the order must follow the enum: entry 9 is
// "Range3D" because Range3D is 9.
constexpr std::u16string_view kTypeNames[] = {
    u"Empty", u"Number", u"DateTime", u"StringValue", u"Boolean", u"Error",
    u"MissingArg", u"CellAddress", u"CellRange", u"Range3D", u"Average",
};

[[noreturn]] void RaiseTypeError(TFormulaValueType actual, TFormulaValueType wanted)
{
    throw EZuraVezCoreException(StrFormat(u"Formula value is of type {0} and should be of type {1}",
                                          {FormulaValueTypeName(actual), FormulaValueTypeName(wanted)}),
                                ZvErr::InternalError);
}

// The code an error element holds; a number no code can be gives -1 ("#N/A").
int32_t ElementErrorCode(double number)
{
    const double r = std::nearbyint(number);
    // The range is tested before the cast, because converting a double that does not fit is
    // undefined. NaN fails both comparisons and so gives -1 too.
    return r >= INT32_MIN && r <= INT32_MAX ? static_cast<int32_t>(r) : -1;
}

void AppendAddress(std::u16string& out, const TAddress& a)
{
    // An address without a workbook is written as the bare cell reference. With one, the sheet
    // name is asked for each time text is made, not stored in the value.
    if (a.Workbook) {
        out += TCellAddress::QuoteSheetName(a.Workbook->GetSheetName(a.Sheet));
        out.push_back(FormulaSyntaxChar(18));
    }
    out += TCellAddress::EncodeA1(a.Row, a.Col, false, false);
}

void AppendInt(std::u16string& out, int32_t value) { out += IntToStr(value); }

} // namespace

std::u16string_view FormulaValueTypeName(TFormulaValueType type)
{
    const auto i = static_cast<int32_t>(type);
    // Guards the table against numbers cast to the enum from outside its range; they get an empty
    // name.
    if (i < 0 || i >= static_cast<int32_t>(std::size(kTypeNames)))
        return u"";
    return kTypeNames[i];
}

std::u16string DateTimeText(double value, const TFormatSettings& settings)
{
    return FormatDateTime(u"c", value, settings);
}

std::u16string AddressListText(std::span<const TAddress> addresses, bool isRange)
{
    std::u16string out;
    for (size_t i = 0; i < addresses.size(); ++i) {
        if (i > 0) {
            // In a range list an odd index is the second corner of a pair. Four addresses A1, B2,
            // C3, D4 give "A1:B2, C3:D4" as ranges and "A1, B2, C3, D4" as cells.
            if (isRange && i % 2 == 1)
                out.push_back(FormulaSyntaxChar(16));
            else
                out += u", ";
        }
        AppendAddress(out, addresses[i]);
    }
    return out;
}

TSingleFormulaValue TSingleFormulaValue::FromNumber(double value)
{
    TSingleFormulaValue v;
    v.kind_ = TFormulaValueType::Number;
    v.number_ = value;
    return v;
}

// Stored as a double, so integers beyond 2^53 in magnitude may lose their lowest digits.
TSingleFormulaValue TSingleFormulaValue::FromInteger(int64_t value) { return FromNumber(static_cast<double>(value)); }

TSingleFormulaValue TSingleFormulaValue::FromDateTime(double value)
{
    TSingleFormulaValue v;
    v.kind_ = TFormulaValueType::DateTime;
    v.number_ = value;
    return v;
}

TSingleFormulaValue TSingleFormulaValue::FromString(std::u16string value)
{
    TSingleFormulaValue v;
    v.kind_ = TFormulaValueType::StringValue;
    v.text_ = std::move(value);
    return v;
}

TSingleFormulaValue TSingleFormulaValue::FromBoolean(bool value)
{
    TSingleFormulaValue v;
    v.kind_ = TFormulaValueType::Boolean;
    // Booleans share the number field as 1 or 0, which is also what RawNumber returns for them.
    v.number_ = value ? 1.0 : 0.0;
    return v;
}

TSingleFormulaValue TSingleFormulaValue::FromError(TZvFormulaErrorValue code)
{
    TSingleFormulaValue v;
    v.kind_ = TFormulaValueType::Error;
    // The code is kept as a number; AsError and ElementErrorCode round it back to an integer.
    v.number_ = static_cast<double>(code);
    return v;
}

TSingleFormulaValue TSingleFormulaValue::CreateMissingArg()
{
    TSingleFormulaValue v;
    v.kind_ = TFormulaValueType::MissingArg;
    return v;
}

TSingleFormulaValue TSingleFormulaValue::FromAddress(const TAddress& address)
{
    // A single cell is a list of one, so readers of AsCellAddress handle one cell and many alike.
    return FromAddressList({address}, false);
}

TSingleFormulaValue TSingleFormulaValue::FromTwoAddresses(const TAddress& first, const TAddress& second,
                                                          bool isRange)
{
    return FromAddressList({first, second}, isRange);
}

TSingleFormulaValue TSingleFormulaValue::FromAddressList(std::vector<TAddress> addresses, bool isRange)
{
    TSingleFormulaValue v;
    // The list is not checked for an even length; the flag alone decides the kind.
    v.kind_ = isRange ? TFormulaValueType::CellRange : TFormulaValueType::CellAddress;
    v.addresses_ = std::move(addresses);
    return v;
}

TSingleFormulaValue TSingleFormulaValue::FromRange3D(const TXls3DRange& range)
{
    TSingleFormulaValue v;
    v.kind_ = TFormulaValueType::Range3D;
    // Packs the range into two corners: first sheet, top and left, then last sheet, bottom and
    // right. AsRange3D unpacks them in the same order. No workbook is attached, so the sheets are
    // known by number alone.
    v.addresses_ = {TAddress::Create(nullptr, range.FirstSheet, range.Top, range.Left),
                    TAddress::Create(nullptr, range.LastSheet, range.Bottom, range.Right)};
    return v;
}

TSingleFormulaValue TSingleFormulaValue::FromAverage(const TAverageValue& value)
{
    TSingleFormulaValue v;
    v.kind_ = TFormulaValueType::Average;
    v.number_ = value.Value;
    v.count_ = value.Count;
    return v;
}

// The match is exact: asking a date-time or a boolean for AsNumber raises, although both keep
// their value in number_.
void TSingleFormulaValue::CheckKind(TFormulaValueType wanted) const
{
    if (kind_ != wanted)
        RaiseTypeError(kind_, wanted);
}

double TSingleFormulaValue::AsNumber() const
{
    CheckKind(TFormulaValueType::Number);
    return number_;
}

double TSingleFormulaValue::AsDateTime() const
{
    CheckKind(TFormulaValueType::DateTime);
    return number_;
}

int32_t TSingleFormulaValue::AsInteger() const
{
    const double t = std::trunc(AsNumber());
    // Written as a negated test so that NaN, which fails every comparison, raises as well.
    // Truncation comes first, so 2147483647.9 is accepted and 2147483648 is not.
    if (!(t >= INT32_MIN && t <= INT32_MAX))
        throw ERangeError(u"Range check error");
    return static_cast<int32_t>(t);
}

// The reference points into this object and is good only while the value lives and is not changed,
// as with the two address accessors below.
const std::u16string& TSingleFormulaValue::AsString() const
{
    CheckKind(TFormulaValueType::StringValue);
    return text_;
}

bool TSingleFormulaValue::AsBoolean() const
{
    CheckKind(TFormulaValueType::Boolean);
    return number_ != 0;
}

TZvFormulaErrorValue TSingleFormulaValue::AsError() const
{
    CheckKind(TFormulaValueType::Error);
    return static_cast<TZvFormulaErrorValue>(RoundToInt(number_));
}

const std::vector<TAddress>& TSingleFormulaValue::AsCellAddress() const
{
    CheckKind(TFormulaValueType::CellAddress);
    return addresses_;
}

const std::vector<TAddress>& TSingleFormulaValue::AsCellRange() const
{
    CheckKind(TFormulaValueType::CellRange);
    return addresses_;
}

TXls3DRange TSingleFormulaValue::AsRange3D() const
{
    CheckKind(TFormulaValueType::Range3D);
    // FromRange3D stores two corners, but a value that has been moved from keeps its kind with an
    // empty list. The fallbacks then give a default corner instead of reading past the end.
    const TAddress first = addresses_.size() > 0 ? addresses_[0] : TAddress{};
    const TAddress second = addresses_.size() > 1 ? addresses_[1] : first;
    return TXls3DRange::Create(first.Sheet, second.Sheet, first.Row, first.Col, second.Row, second.Col);
}

TAverageValue TSingleFormulaValue::AsAverage() const
{
    CheckKind(TFormulaValueType::Average);
    return TAverageValue::Create(number_, count_);
}

// Text is not counted as scalar, nor are references and averages.
bool TSingleFormulaValue::IsScalar() const
{
    switch (kind_) {
    case TFormulaValueType::Empty:
    case TFormulaValueType::Number:
    case TFormulaValueType::DateTime:
    case TFormulaValueType::Boolean:
    case TFormulaValueType::Error:
    case TFormulaValueType::MissingArg:
        return true;
    default:
        return false;
    }
}

std::u16string TSingleFormulaValue::ToString() const { return ToString(GetFormatSettings().Settings()); }

std::u16string TSingleFormulaValue::ToStringInvariant() const
{
    return ToString(InvariantFormatSettings().Settings());
}

std::u16string TSingleFormulaValue::ToString(const TFormatSettings& settings) const
{
    switch (kind_) {
    case TFormulaValueType::Empty:
    case TFormulaValueType::MissingArg:
        return {};
    case TFormulaValueType::Number:
        // Only the decimal separator is taken from the settings.
        return FormatGeneral(number_, 15, 0, settings.DecimalSeparator);
    case TFormulaValueType::DateTime:
        return DateTimeText(number_, settings);
    case TFormulaValueType::StringValue:
        return text_;
    case TFormulaValueType::Boolean:
        return BoolToFormulaText(number_ != 0);
    case TFormulaValueType::Error:
        return ErrorCodeToString(ElementErrorCode(number_));
    case TFormulaValueType::CellAddress:
        return AddressListText(addresses_, false);
    case TFormulaValueType::CellRange:
        return AddressListText(addresses_, true);
    // The braces give r and out their own scope; without them the later case label would jump past
    // their initialisation, which does not compile. The sheets appear as numbers, as no workbook
    // is there to name them.
    case TFormulaValueType::Range3D: {
        const TXls3DRange r = AsRange3D();
        std::u16string out(1, FormulaSyntaxChar(19));
        AppendInt(out, r.FirstSheet);
        out.push_back(FormulaSyntaxChar(16));
        AppendInt(out, r.LastSheet);
        out.push_back(FormulaSyntaxChar(18));
        out += TCellAddress::EncodeA1(r.Top, r.Left, false, false);
        out.push_back(FormulaSyntaxChar(16));
        out += TCellAddress::EncodeA1(r.Bottom, r.Right, false, false);
        return out;
    }
    case TFormulaValueType::Average:
        return AsAverage().ToString(settings);
    }
    // Every kind of the enum returns above, so this is reached only if kind_ holds a number
    // outside it.
    return u"ERROR";
}

bool operator==(const TSingleFormulaValue& a, const TSingleFormulaValue& b)
{
    // Values of different kinds are never equal: the number 1, the date-time 1 and the boolean
    // true all differ, though each stores 1.
    if (a.kind_ != b.kind_)
        return false;
    switch (a.kind_) {
    case TFormulaValueType::Number:
    case TFormulaValueType::DateTime:
        // This is plain double comparison, so a NaN value is not equal even to itself.
        return a.number_ == b.number_;
    case TFormulaValueType::StringValue:
        return a.text_ == b.text_;
    case TFormulaValueType::Boolean:
        return (a.number_ != 0) == (b.number_ != 0);
    case TFormulaValueType::Error:
        // Compares the rounded codes that ToString uses, so errors that are equal also print the
        // same text.
        return ElementErrorCode(a.number_) == ElementErrorCode(b.number_);
    case TFormulaValueType::CellAddress:
    case TFormulaValueType::CellRange:
    case TFormulaValueType::Range3D:
        // The order of addresses counts: A1, B2 is not equal to B2, A1.
        return a.addresses_ == b.addresses_;
    case TFormulaValueType::Average:
        return a.number_ == b.number_ && a.count_ == b.count_;
    default:
        // Empty and MissingArg carry no data, so the same kind is enough.
        return true;
    }
}

} // namespace zv
