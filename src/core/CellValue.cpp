/*
 * Holds one cell's value as a kind plus shared storage, and reads typed text into numbers and
 * dates. One double serves numbers, date-times, booleans (1 or 0) and error codes, while the text
 * member holds either a string or a formula's text, so the kind must be looked at first. The As
 * methods go through CheckKind and convert nothing. ToDateTime, ToString and Compare do convert,
 * and unwrap a formula by passing its stored result through FromSingleFormulaValue. The TryStr
 * functions reset their result on entry and fill it only when the whole text has been accepted.
 */
#include "core/CellValue.h"

#include "core/DateSerial.h"
#include "core/DateTimeParser.h"
#include "core/FormulaSyntax.h"
#include "core/FormulaValue.h"
#include "core/NumberConversions.h"
#include "core/StrFormat.h"
#include "core/StrUtils.h"
#include "core/ZuraVezException.h"
#include "platform/FormatSettings.h"

#include <cmath>
#include <functional>

namespace zv {

namespace {

// Indexed by the numeric value of TCellValueKind, so the order here must follow the enum.
constexpr std::u16string_view kKindNames[] = {
    u"Empty", u"Number", u"DateTime", u"StringValue", u"Boolean", u"Error", u"Formula",
};

bool IsNumeric(TCellValueKind kind) { return kind == TCellValueKind::Number || kind == TCellValueKind::DateTime; }

// Brings a comparison result of any size down to -1, 0 or 1.
int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// The error code of an error value; a number no code can be gives -1 ("#N/A").
int32_t ErrorCodeOf(double number)
{
    const double r = std::nearbyint(number);
    // The range test comes before the cast because converting an out-of-range double to an integer
    // is undefined. NaN fails both comparisons and so gives -1 too.
    return r >= INT32_MIN && r <= INT32_MAX ? static_cast<int32_t>(r) : -1;
}

// Only success counts here, so the serial the calls write is thrown away. The typed-date readers
// need both checks because they are not told which date system applies.
bool ValidInBothDateSystems(double value)
{
    double serial;
    return TryDateTimeToExcelSerial(false, value, serial) && TryDateTimeToExcelSerial(true, value, serial);
}

// Digits only, at most nine of them.
bool ReadWhole(std::u16string_view text, int64_t& value)
{
    // Nine digits stay within 999,999,999, so the accumulation below can't overflow. Signs and
    // blanks fail the digit test, and value may hold a partial number after a failure.
    if (text.empty() || text.size() > 9)
        return false;
    value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
    }
    return true;
}

// Digits with an optional fraction after the decimal separator.
bool ReadSeconds(std::u16string_view text, char16_t decimalSeparator, double& value)
{
    // Without a separator, substr(0, npos) takes the whole text. With one, digits are required on
    // both sides, so ".5" and "5." both fail.
    const size_t sep = text.find(decimalSeparator);
    int64_t whole = 0;
    if (!ReadWhole(text.substr(0, sep), whole))
        return false;
    value = static_cast<double>(whole);
    if (sep == std::u16string_view::npos)
        return true;
    // Weight of the next fraction digit: "30.25" becomes 30 + 2 * 0.1 + 5 * 0.01.
    double scale = 0.1;
    const std::u16string_view fraction = text.substr(sep + 1);
    if (fraction.empty())
        return false;
    for (char16_t c : fraction) {
        if (c < u'0' || c > u'9')
            return false;
        value += (c - u'0') * scale;
        scale /= 10;
    }
    return true;
}

// Hours, minutes and optional seconds beyond a day ("25:30", "100:00:00.5"), or
// minutes and seconds when the second of two parts has a fraction ("1:30.5").
bool TryElapsedTime(std::u16string_view text, const TFormatSettings& settings, double& result)
{
    const char16_t sep = settings.TimeSeparator;
    std::u16string_view parts[3];
    size_t count = 0;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(sep, start);
        // Refuses a fourth part before it could be written past the end of parts; three parts pass
        // because the loop ends right after storing the last.
        if (count == 3)
            return false;
        parts[count++] = text.substr(start, at == std::u16string_view::npos ? at : at - start);
        if (at == std::u16string_view::npos)
            break;
        start = at + 1;
    }
    if (count < 2)
        return false;

    int64_t hours = 0;
    int64_t minutes = 0;
    double seconds = 0;
    // A fraction in the second of two parts decides the reading: "1:30.5" is 1 minute 30.5
    // seconds, or 90.5 / 86400 of a day, while "1:30" is an hour and a half.
    if (count == 2 && parts[1].find(settings.DecimalSeparator) != std::u16string_view::npos) {
        if (!ReadWhole(parts[0], minutes) || !ReadSeconds(parts[1], settings.DecimalSeparator, seconds))
            return false;
    } else {
        // A leading zero is accepted in at most two digits, so "01:30" passes and "012:30"
        // doesn't.
        if (!ReadWhole(parts[0], hours) || hours >= 10000 || (parts[0].size() > 2 && parts[0][0] == u'0'))
            return false;
        // Minutes have no limit of 59: "1:90" gives 1/24 + 90/1440, the same as "2:30".
        if (!ReadWhole(parts[1], minutes))
            return false;
        if (count == 3 && !ReadSeconds(parts[2], settings.DecimalSeparator, seconds))
            return false;
    }
    if (seconds >= 10000)
        return false;
    const double totalHours = static_cast<double>(hours) + static_cast<double>(minutes) / 60 + seconds / 3600;
    // Large minutes can carry the sum past the limit even when the hours alone pass: "9999:60"
    // makes 10000 hours and is refused.
    if (totalHours >= 10000)
        return false;
    result = static_cast<double>(hours) / 24 + static_cast<double>(minutes) / 1440 + seconds / 86400;
    return true;
}

} // namespace

std::u16string_view CellValueKindName(TCellValueKind kind)
{
    const auto i = static_cast<int32_t>(kind);
    // A number cast from outside the enum gives an empty name rather than reading past the table.
    if (i < 0 || i >= static_cast<int32_t>(std::size(kKindNames)))
        return u"";
    return kKindNames[i];
}

TCellValue TCellValue::FromNumber(double value)
{
    TCellValue v;
    v.kind_ = TCellValueKind::Number;
    v.number_ = value;
    return v;
}

TCellValue TCellValue::FromInteger(int64_t value) { return FromNumber(static_cast<double>(value)); }

TCellValue TCellValue::FromDateTime(double value)
{
    TCellValue v;
    v.kind_ = TCellValueKind::DateTime;
    v.number_ = value;
    return v;
}

TCellValue TCellValue::FromString(std::u16string value) { return FromRichString(TRichString(std::move(value))); }

TCellValue TCellValue::FromRichString(TRichString value)
{
    TCellValue v;
    v.kind_ = TCellValueKind::StringValue;
    v.text_ = std::move(value);
    return v;
}

TCellValue TCellValue::FromBoolean(bool value)
{
    TCellValue v;
    v.kind_ = TCellValueKind::Boolean;
    v.number_ = value ? 1.0 : 0.0;
    return v;
}

TCellValue TCellValue::FromError(TZvFormulaErrorValue code)
{
    TCellValue v;
    v.kind_ = TCellValueKind::Error;
    v.number_ = static_cast<double>(code);
    return v;
}

// Splits the formula over three members: its text goes into text_, where a string would be, with
// the stored result and the span beside it. AsFormula puts them together again.
TCellValue TCellValue::FromFormula(const TFormula& formula)
{
    TCellValue v;
    v.kind_ = TCellValueKind::Formula;
    v.text_ = TRichString(formula.Text());
    v.result_ = formula.Result();
    v.span_ = formula.Span();
    return v;
}

// Demands an exact match, with no step between related kinds: AsNumber raises for a date-time, and
// also for a formula whose stored result is a number.
void TCellValue::CheckKind(TCellValueKind wanted) const
{
    if (kind_ != wanted)
        throw EZuraVezCoreException(
            StrFormat(u"The TCellValue contains a {0} and it can't be automatically converted to {1}",
                      {CellValueKindName(kind_), CellValueKindName(wanted)}),
            ZvErr::InternalError);
}

double TCellValue::AsNumber() const
{
    CheckKind(TCellValueKind::Number);
    return number_;
}

double TCellValue::AsDateTimeValue() const
{
    CheckKind(TCellValueKind::DateTime);
    return number_;
}

const TRichString& TCellValue::AsRichString() const
{
    CheckKind(TCellValueKind::StringValue);
    return text_;
}

bool TCellValue::AsBoolean() const
{
    CheckKind(TCellValueKind::Boolean);
    return number_ != 0;
}

TZvFormulaErrorValue TCellValue::AsError() const
{
    CheckKind(TCellValueKind::Error);
    return static_cast<TZvFormulaErrorValue>(RoundToInt(number_));
}

TFormula TCellValue::AsFormula() const
{
    CheckKind(TCellValueKind::Formula);
    return TFormula::CreateWithSpan(text_.Value(), result_, span_);
}

// Never returns the Formula kind, so one call unwraps a formula completely; ToDateTime and
// ToString rely on that when they call themselves on the result.
TCellValue TCellValue::FromSingleFormulaValue(const TSingleFormulaValue& value)
{
    switch (value.Kind()) {
    case TFormulaValueType::Number:
        return FromNumber(value.AsNumber());
    case TFormulaValueType::DateTime:
        return FromDateTime(value.AsDateTime());
    case TFormulaValueType::StringValue:
        return FromString(value.AsString());
    case TFormulaValueType::Boolean:
        return FromBoolean(value.AsBoolean());
    case TFormulaValueType::Error:
        return FromError(value.AsError());
    case TFormulaValueType::CellAddress:
        return FromString(AddressListText(value.AsCellAddress(), false));
    default:
        return {};
    }
}

// A string passes on its plain text only, without its runs.
TSingleFormulaValue TCellValue::ToSingleFormulaValue() const
{
    switch (kind_) {
    case TCellValueKind::Number:
        return TSingleFormulaValue::FromNumber(number_);
    case TCellValueKind::DateTime:
        return TSingleFormulaValue::FromDateTime(number_);
    case TCellValueKind::StringValue:
        return TSingleFormulaValue::FromString(text_.Value());
    case TCellValueKind::Boolean:
        return TSingleFormulaValue::FromBoolean(number_ != 0);
    case TCellValueKind::Error:
        return TSingleFormulaValue::FromError(static_cast<TZvFormulaErrorValue>(ErrorCodeOf(number_)));
    case TCellValueKind::Formula:
        return result_;
    default:
        return {};
    }
}

TFormulaValue TCellValue::ToFormulaValue() const { return TFormulaValue::FromSingleValue(ToSingleFormulaValue()); }

TCellValue TCellValue::FromFormulaValue(const TFormulaValue& value)
{
    if (value.IsScalar())
        return FromSingleFormulaValue(value.ToSingleValue());
    const auto array = value.GetAsArray();
    // No array, or one without items, gives an empty value, so At(0, 0) is reached only when there
    // is an element to read.
    if (!array || !array->HasItems())
        return {};
    return FromSingleFormulaValue(array->At(0, 0));
}

// The date system matters to plain numbers only; a date-time is returned unchanged, and a formula
// hands the flag on to its result. Since a stored date-time may itself be 0, a 0 doesn't prove
// that there was no date.
double TCellValue::ToDateTime(bool dates1904) const
{
    double result = 0;
    switch (kind_) {
    case TCellValueKind::Number:
        return TryExcelSerialToDateTime(dates1904, number_, result) ? result : 0;
    case TCellValueKind::DateTime:
        return number_;
    case TCellValueKind::StringValue:
        return TryParseDateTimeCurrent(text_.Value(), result) ? result : 0;
    case TCellValueKind::Formula:
        return FromSingleFormulaValue(result_).ToDateTime(dates1904);
    default:
        return 0;
    }
}

// The settings shape numbers and dates only; a formula passes them on to its stored result.
TRichString TCellValue::ToString(const TFormatSettings& settings) const
{
    switch (kind_) {
    case TCellValueKind::Empty:
        return {};
    case TCellValueKind::Number:
        return TRichString(FormatGeneral(number_, 15, 0, settings.DecimalSeparator));
    case TCellValueKind::DateTime:
        return TRichString(DateTimeText(number_, settings));
    case TCellValueKind::StringValue:
        return text_;
    case TCellValueKind::Boolean:
        return TRichString(BoolToFormulaText(number_ != 0));
    case TCellValueKind::Error:
        return TRichString(ErrorCodeToString(ErrorCodeOf(number_)));
    case TCellValueKind::Formula:
        return FromSingleFormulaValue(result_).ToString(settings);
    }
    // Reached only by a kind outside the enum, since each case above returns.
    return TRichString(u"ERROR");
}

TRichString TCellValue::ToString() const { return ToString(GetFormatSettings().Settings()); }

TRichString TCellValue::ToStringInvariant() const { return ToString(InvariantFormatSettings().Settings()); }

std::u16string TCellValue::ToPlainString() const { return ToString().Value(); }

// Kinds must match first, so number 1 and date-time 1 are unequal here although Compare ranks them
// the same.
bool TCellValue::Equals(const TCellValue& a, const TCellValue& b)
{
    if (a.kind_ != b.kind_)
        return false;
    switch (a.kind_) {
    case TCellValueKind::Number:
    case TCellValueKind::DateTime:
        return a.number_ == b.number_;
    case TCellValueKind::StringValue:
        return a.text_ == b.text_;
    case TCellValueKind::Boolean:
        return (a.number_ != 0) == (b.number_ != 0);
    case TCellValueKind::Error:
        return ErrorCodeOf(a.number_) == ErrorCodeOf(b.number_);
    case TCellValueKind::Formula:
        return a.span_ == b.span_ && a.text_.Value() == b.text_.Value();
    default:
        return true;
    }
}

// Must agree with Equals: values that are equal have to hash alike. Errors therefore go through
// the same rounding, and a formula hashes its text alone, so formulas that differ only in span
// merely collide.
size_t TCellValue::GetHashCode() const
{
    switch (kind_) {
    case TCellValueKind::Empty:
        return 17;
    case TCellValueKind::Number:
    case TCellValueKind::DateTime:
        return std::hash<double>{}(number_);
    case TCellValueKind::StringValue:
    case TCellValueKind::Formula:
        return std::hash<std::u16string>{}(text_.Value());
    case TCellValueKind::Boolean:
        return std::hash<bool>{}(number_ != 0);
    case TCellValueKind::Error:
        return std::hash<int64_t>{}(ErrorCodeOf(number_));
    }
    return 0;
}

// Works by elimination: each block settles one kind against whatever can still stand on the other
// side, so the blocks depend on their order. For example, 5 against "a", "a" against TRUE, and
// TRUE against an error each give -1. A 0 means equal rank, not equality, as with texts that
// differ only in case.
int TCellValue::Compare(const TCellValue& first, const TCellValue& second)
{
    // Works on copies in which a formula is replaced by its result; a result with no cell form,
    // such as a range, becomes empty and so sorts last.
    const TCellValue a = first.IsFormula() ? FromSingleFormulaValue(first.result_) : first;
    const TCellValue b = second.IsFormula() ? FromSingleFormulaValue(second.result_) : second;
    if (a.IsEmpty())
        return b.IsEmpty() ? 0 : 1;
    if (b.IsEmpty())
        return -1;
    if (a.IsError())
        return b.IsError() ? CompareInt(ErrorCodeOf(a.number_), ErrorCodeOf(b.number_)) : 1;
    if (b.IsError())
        return -1;
    // Date-times are day counts: they sort with the numbers.
    if (IsNumeric(a.kind_))
        return IsNumeric(b.kind_) ? CompareDouble(a.number_, b.number_) : -1;
    if (a.IsString()) {
        if (b.IsString())
            return Sign(StrCompare(a.text_.Value(), b.text_.Value(), scCultureIgnoreCase));
        // Only numbers, date-times and booleans remain for b: text goes after the first two and
        // before booleans.
        return IsNumeric(b.kind_) ? 1 : -1;
    }
    if (a.IsBoolean()) {
        if (b.IsBoolean())
            return CompareInt(a.number_ != 0, b.number_ != 0);
        return IsNumeric(b.kind_) || b.IsString() ? 1 : 0;
    }
    return 0;
}

// Peels off one percent sign, then one currency symbol, and leaves the rest to
// TryParseDoubleWithThousands.
bool TryStrToNumber(std::u16string_view text, bool useCurrentSettings, TTypedNumber& result)
{
    result = TTypedNumber();
    const TFormatSettings& settings =
        useCurrentSettings ? GetFormatSettings().Settings() : InvariantFormatSettings().Settings();
    std::u16string_view t = StrTrimView(text);
    TTypedNumber typed;
    if (!t.empty() && t.front() == u'%') {
        typed.HasPercent = true;
        t = StrTrimView(t.substr(1));
    } else if (!t.empty() && t.back() == u'%') {
        typed.HasPercent = true;
        t = StrTrimView(t.substr(0, t.size() - 1));
    }
    typed.HasExponent = t.find_first_of(u"eE") != std::u16string_view::npos;

    // A copy, because t is a view of the caller's text and the currency symbol is cut out in
    // place.
    std::u16string rest(t);
    const std::u16string& currency = settings.CurrencyString;
    if (!currency.empty()) {
        // The first occurrence is tried as a leading symbol, the last as a trailing one. In "5 $"
        // the symbol is at index 2 but has a digit before it, so the trailing test takes it.
        const size_t lead = rest.find(currency);
        const size_t trail = rest.rfind(currency);
        auto only = [&](size_t from, size_t to, std::u16string_view allowed) {
            for (size_t i = from; i < to; ++i)
                if (allowed.find(rest[i]) == std::u16string_view::npos)
                    return false;
            return true;
        };
        // At most two characters may precede the symbol: "-$5" becomes "-5" and "($5)" becomes
        // "(5)", which the number reader then has to interpret.
        if (lead != std::u16string::npos && lead < 3 && only(0, lead, u"-(")) {
            rest.erase(lead, currency.size());
            typed.HasCurrency = true;
        } else if (trail != std::u16string::npos && only(trail + currency.size(), rest.size(), u"-)")) {
            rest.erase(trail, currency.size());
            typed.HasCurrency = true;
        }
    }
    double value = 0;
    // Trimmed again because removing the symbol can expose a blank: "5 $" leaves "5 ".
    if (!TryParseDoubleWithThousands(StrTrimView(rest), settings, value))
        return false;
    // "50%" gives 0.5, with the flag recording how it was typed.
    typed.Value = typed.HasPercent ? value / 100 : value;
    result = typed;
    return true;
}

bool TryStrToDateTime(std::u16string_view text, double& result)
{
    result = 0;
    if (text.empty())
        return false;
    const TFormatSettings& settings = GetFormatSettings().Settings();
    double value = 0;
    // The ordinary date reader goes first; elapsed time is a fallback for texts with a time
    // separator that it refuses.
    const bool read = TryParseDateTimeCurrent(text, value) ||
                      (text.find(settings.TimeSeparator) != std::u16string_view::npos &&
                       TryElapsedTime(StrTrimView(text), settings, value));
    if (!read || !ValidInBothDateSystems(value))
        return false;
    result = value;
    return true;
}

// Has no elapsed-time fallback: a text that fits none of the patterns fails, as does a date
// outside either date system, and result is then 0.
bool TryStrToDateTime(std::u16string_view text, std::span<const std::u16string> formats, double& result)
{
    result = 0;
    double value = 0;
    if (!TryParseDateTimeExactCurrent(text, formats, value) || !ValidInBothDateSystems(value))
        return false;
    result = value;
    return true;
}

} // namespace zv
