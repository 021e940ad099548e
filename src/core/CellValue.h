#pragma once
// The value of one cell as the workbook interface hands it out and takes it in.
#include "core/Formula.h"
#include "core/RichString.h"
#include "core/SingleFormulaValue.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zv {

struct TFormatSettings;
class TFormulaValue;

enum class TCellValueKind : int32_t {
    Empty = 0,
    Number = 1,
    DateTime = 2,
    StringValue = 3,
    Boolean = 4,
    Error = 5,
    Formula = 6,
};

// The name of a kind as messages write it ("StringValue").
std::u16string_view CellValueKindName(TCellValueKind kind);

class TCellValue {
public:
    TCellValue() = default;  // empty

    static TCellValue CreateEmpty() { return {}; }
    static TCellValue FromNumber(double value);
    static TCellValue FromInteger(int64_t value);
    static TCellValue FromDateTime(double value);
    static TCellValue FromString(std::u16string value);
    static TCellValue FromRichString(TRichString value);
    static TCellValue FromBoolean(bool value);
    static TCellValue FromError(TZvFormulaErrorValue code);
    static TCellValue FromFormula(const TFormula& formula);

    TCellValueKind Kind() const { return kind_; }

    // Each raises "The TCellValue contains a {0} and it can't be automatically
    // converted to {1}" (core exception, code 0) for a value of another kind.
    double AsNumber() const;
    double AsDateTimeValue() const;
    const TRichString& AsRichString() const;
    bool AsBoolean() const;
    TZvFormulaErrorValue AsError() const;
    TFormula AsFormula() const;
    double ToDouble() const { return AsNumber(); }
    bool ToBoolean() const { return AsBoolean(); }
    const TRichString& ToRichString() const { return AsRichString(); }
    const std::u16string& ToStringValue() const { return AsRichString().Value(); }

    bool IsEmpty() const { return kind_ == TCellValueKind::Empty; }
    bool IsNumber() const { return kind_ == TCellValueKind::Number; }
    bool IsDateTime() const { return kind_ == TCellValueKind::DateTime; }
    bool IsString() const { return kind_ == TCellValueKind::StringValue; }
    bool IsBoolean() const { return kind_ == TCellValueKind::Boolean; }
    bool IsError() const { return kind_ == TCellValueKind::Error; }
    bool IsFormula() const { return kind_ == TCellValueKind::Formula; }

    // Missing arguments, ranges, 3-D ranges and averages give an empty value; a
    // cell reference gives the text of its addresses.
    static TCellValue FromSingleFormulaValue(const TSingleFormulaValue& value);
    // A formula gives its stored result.
    TSingleFormulaValue ToSingleFormulaValue() const;
    TFormulaValue ToFormulaValue() const;
    // The first element of an array value.
    static TCellValue FromFormulaValue(const TFormulaValue& value);
    // A number is a serial of the workbook's date system; a text is read as a
    // date with the settings in force. 0 whenever there is no date.
    double ToDateTime(bool dates1904) const;

    // The text of the value: numbers in the 15-digit general format, dates in the
    // regional date and time format, strings with their runs, "TRUE"/"FALSE",
    // error texts, a formula's stored result.
    TRichString ToString() const;
    TRichString ToStringInvariant() const;
    TRichString ToString(const TFormatSettings& settings) const;
    std::u16string ToPlainString() const;

    // Formulas are equal with the same text and span, whatever their results.
    static bool Equals(const TCellValue& a, const TCellValue& b);
    static bool NotEquals(const TCellValue& a, const TCellValue& b) { return !Equals(a, b); }
    friend bool operator==(const TCellValue& a, const TCellValue& b) { return Equals(a, b); }
    size_t GetHashCode() const;
    // Sort order: numbers and date-times by value, then texts ignoring case, then
    // booleans, then errors by code, empty values last. A formula sorts as its result.
    static int Compare(const TCellValue& a, const TCellValue& b);

    void Clear() { *this = TCellValue(); }

private:
    void CheckKind(TCellValueKind wanted) const;

    TCellValueKind kind_ = TCellValueKind::Empty;
    double number_ = 0;
    TRichString text_;
    TSingleFormulaValue result_;
    TFormulaSpan span_;
};

// A number typed as text: trimmed, "%" at either end divides by 100, the settings'
// currency symbol may lead (after "-" or "(") or trail (before "-" or ")").
struct TTypedNumber {
    double Value = 0;
    bool HasPercent = false;
    bool HasExponent = false;
    bool HasCurrency = false;
};
bool TryStrToNumber(std::u16string_view text, bool useCurrentSettings, TTypedNumber& result);

// A date or an elapsed time typed as text ("25:30" is 1.0625), with the settings
// in force; the result must be a valid serial in both date systems.
bool TryStrToDateTime(std::u16string_view text, double& result);
// Read by the given patterns only.
bool TryStrToDateTime(std::u16string_view text, std::span<const std::u16string> formats, double& result);

} // namespace zv
