#pragma once
// One element of a formula value: a scalar, a text, references or an average.
#include "core/Address.h"
#include "core/AverageValue.h"
#include "core/Xls3DRange.h"
#include "core/ZvFormulaErrorValue.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

struct TFormatSettings;

enum class TFormulaValueType : int32_t {
    Empty = 0,
    Number = 1,
    DateTime = 2,
    StringValue = 3,
    Boolean = 4,
    Error = 5,
    MissingArg = 6,
    CellAddress = 7,
    CellRange = 8,
    Range3D = 9,
    Average = 10,
};

// The name of a kind as messages write it ("StringValue").
std::u16string_view FormulaValueTypeName(TFormulaValueType type);

class TSingleFormulaValue {
public:
    TSingleFormulaValue() = default;  // empty

    static TSingleFormulaValue CreateEmpty() { return {}; }
    static TSingleFormulaValue FromNumber(double value);
    static TSingleFormulaValue FromInteger(int64_t value);
    static TSingleFormulaValue FromDateTime(double value);
    static TSingleFormulaValue FromString(std::u16string value);
    static TSingleFormulaValue FromBoolean(bool value);
    static TSingleFormulaValue FromError(TZvFormulaErrorValue code);
    static TSingleFormulaValue CreateMissingArg();
    static TSingleFormulaValue FromAddress(const TAddress& address);
    // A range when isRange is set (corners in pairs), else a list of cells.
    static TSingleFormulaValue FromTwoAddresses(const TAddress& first, const TAddress& second, bool isRange);
    static TSingleFormulaValue FromAddressList(std::vector<TAddress> addresses, bool isRange);
    static TSingleFormulaValue FromRange3D(const TXls3DRange& range);
    static TSingleFormulaValue FromAverage(const TAverageValue& value);

    TFormulaValueType Kind() const { return kind_; }

    // Each raises the kind error (core exception, code 0) for another kind.
    double AsNumber() const;
    double AsDateTime() const;
    // Truncated toward zero; ERangeError outside 32 bits.
    int32_t AsInteger() const;
    const std::u16string& AsString() const;
    bool AsBoolean() const;
    // Rounded, ties to even.
    TZvFormulaErrorValue AsError() const;
    const std::vector<TAddress>& AsCellAddress() const;
    const std::vector<TAddress>& AsCellRange() const;
    TXls3DRange AsRange3D() const;
    TAverageValue AsAverage() const;

    bool IsEmpty() const { return kind_ == TFormulaValueType::Empty; }
    bool IsNotEmpty() const { return !IsEmpty(); }
    bool IsNumber() const { return kind_ == TFormulaValueType::Number; }
    bool IsDateTime() const { return kind_ == TFormulaValueType::DateTime; }
    bool IsString() const { return kind_ == TFormulaValueType::StringValue; }
    bool IsBoolean() const { return kind_ == TFormulaValueType::Boolean; }
    bool IsError() const { return kind_ == TFormulaValueType::Error; }
    bool IsMissingArg() const { return kind_ == TFormulaValueType::MissingArg; }
    bool IsCellAddress() const { return kind_ == TFormulaValueType::CellAddress; }
    bool IsCellRange() const { return kind_ == TFormulaValueType::CellRange; }
    bool IsRange3D() const { return kind_ == TFormulaValueType::Range3D; }
    bool IsAverage() const { return kind_ == TFormulaValueType::Average; }
    // Empty, number, date-time, boolean, error and missing argument.
    bool IsScalar() const;

    // The number field of the scalar kinds, unchecked.
    double RawNumber() const { return number_; }

    // With the settings in force, or the invariant ones.
    std::u16string ToString() const;
    std::u16string ToStringInvariant() const;
    std::u16string ToString(const TFormatSettings& settings) const;

    void Clear() { *this = TSingleFormulaValue(); }

    friend bool operator==(const TSingleFormulaValue& a, const TSingleFormulaValue& b);

private:
    void CheckKind(TFormulaValueType wanted) const;

    TFormulaValueType kind_ = TFormulaValueType::Empty;
    double number_ = 0;
    std::u16string text_;
    std::vector<TAddress> addresses_;
    int64_t count_ = 0;
};

// Each address as an A1 reference with the name its workbook gives its sheet,
// separated by ", "; in a range list the corners of each pair are joined by ":".
std::u16string AddressListText(std::span<const TAddress> addresses, bool isRange);

// The run-time library's date-and-time text: short date, and the long time
// unless the value is exactly midnight.
std::u16string DateTimeText(double value, const TFormatSettings& settings);

} // namespace zv
