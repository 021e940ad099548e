#pragma once
// The result of a formula or of one of its tokens: a scalar, one non-scalar
// element held in a one-by-one array, or a two-dimensional array of elements.
#include "core/SingleFormulaValue.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zv {

// A rectangular array of elements, indexed [row][column] from 0. Callers that size
// one from a file bound the size by what the file holds.
class TFormulaValueArray2 {
public:
    TFormulaValueArray2() = default;
    // Empty elements; ERangeError for a negative or unaddressable size.
    TFormulaValueArray2(int32_t rows, int32_t cols);

    int32_t Rows() const { return rows_; }
    int32_t Cols() const { return cols_; }
    bool HasItems() const { return rows_ > 0 && cols_ > 0; }

    // ERangeError outside the array.
    const TSingleFormulaValue& At(int32_t row, int32_t col) const;
    TSingleFormulaValue& At(int32_t row, int32_t col);

private:
    size_t IndexOf(int32_t row, int32_t col) const;

    int32_t rows_ = 0;
    int32_t cols_ = 0;
    std::vector<TSingleFormulaValue> items_;
};

// Dimension 0: rows, at least 1; dimension 1: columns of row 0, 0 with no rows.
// Another dimension raises "Dimension must be 0 or 1".
int32_t FormulaArrayDimension(const TFormulaValueArray2& array, int32_t dimension);
TFormulaValueArray2 NewFormulaArray(int32_t rows, int32_t cols);
TFormulaValueArray2 CopyFormulaArray(const TFormulaValueArray2& array);

enum class TFormulaValueKind : int32_t {
    Empty = 0,
    Number = 1,
    DateTime = 2,
    Boolean = 4,
    Error = 5,
    MissingArg = 6,
    Element = 7,  // a text, reference, range or average in a one-by-one array
    Array = 8,
};

class TFormulaValue {
public:
    TFormulaValue() = default;  // empty

    static TFormulaValue CreateEmpty() { return {}; }
    static TFormulaValue FromDouble(double value);
    static TFormulaValue FromExtended(long double value);
    static TFormulaValue FromInteger(int64_t value);
    static TFormulaValue FromDateTime(double value);
    static TFormulaValue FromBoolean(bool value);
    static TFormulaValue FromError(TZvFormulaErrorValue code);
    static TFormulaValue CreateMissingArg();
    static TFormulaValue FromString(std::u16string value);
    static TFormulaValue FromAddress(const TAddress& address);
    static TFormulaValue FromTwoAddresses(const TAddress& first, const TAddress& second, bool isRange);
    static TFormulaValue FromAddressList(std::vector<TAddress> addresses, bool isRange);
    static TFormulaValue FromAverage(const TAverageValue& value);
    static TFormulaValue FromArray(TFormulaValueArray2 array);
    static TFormulaValue CreateArray(int32_t rows, int32_t cols);
    // A scalar element gives the scalar kind, any other a one-by-one array.
    static TFormulaValue FromSingleValue(const TSingleFormulaValue& element);

    TFormulaValueKind Kind() const { return kind_; }

    // Scalar reads. An array must be one-by-one ("Formula value is an array.
    // Expecting simple type.") and its element is read with the kind error; any
    // other kind must match ("Wrong formula type.").
    double AsNumber() const;
    double ToDouble() const { return AsNumber(); }
    double AsDateTime() const;
    bool AsBoolean() const;
    bool ToBoolean() const { return AsBoolean(); }
    TZvFormulaErrorValue AsError() const;
    // AsNumber truncated toward zero; ERangeError outside 32 bits.
    int32_t AsInteger() const;
    // Element reads: the value must be single, the element's accessor applies.
    std::u16string AsString() const;
    std::vector<TAddress> AsCellAddress() const;
    std::vector<TAddress> AsCellRange() const;
    TXls3DRange AsRange3D() const;
    TAverageValue AsAverage() const;

    TSingleFormulaValue ToSingleValue() const;
    // No array for an empty value; a one-by-one array for another scalar.
    std::shared_ptr<const TFormulaValueArray2> GetAsArray() const;
    std::shared_ptr<const TFormulaValueArray2> ToArray() const { return GetAsArray(); }
    TSingleFormulaValue GetItem(int32_t row, int32_t col) const;
    void SetItem(int32_t row, int32_t col, const TSingleFormulaValue& element);
    // 1 for scalars; rows or columns of row 0, at least 1.
    int32_t GetLength(int32_t dimension) const;
    TFormulaValueType ValueKind() const;

    bool IsArray() const { return kind_ == TFormulaValueKind::Array && array_ != nullptr; }
    bool IsScalar() const { return kind_ != TFormulaValueKind::Element && kind_ != TFormulaValueKind::Array; }
    // A scalar or a one-by-one array.
    bool IsSingleValue() const;
    // Raises "Formula value is an array. Expecting simple type." unless single.
    void CheckSingleValue() const;
    bool IsEmpty() const { return Holds(TFormulaValueType::Empty, true); }
    bool IsNotEmpty() const { return !IsEmpty(); }
    bool IsNumber() const { return Holds(TFormulaValueType::Number, true); }
    bool IsDateTime() const { return Holds(TFormulaValueType::DateTime, true); }
    bool IsBoolean() const { return Holds(TFormulaValueType::Boolean, true); }
    bool IsError() const { return Holds(TFormulaValueType::Error, true); }
    bool IsMissingArg() const { return Holds(TFormulaValueType::MissingArg, true); }
    bool IsString() const { return Holds(TFormulaValueType::StringValue, false); }
    bool IsReference() const { return Holds(TFormulaValueType::CellAddress, false); }
    bool IsCellRange() const { return Holds(TFormulaValueType::CellRange, false); }
    bool IsRange3D() const { return Holds(TFormulaValueType::Range3D, false); }
    bool IsAverage() const { return Holds(TFormulaValueType::Average, false); }

    // Empty and missing give 0, numbers and booleans themselves, texts are parsed
    // with the settings in force (thousands separators allowed); other kinds fail.
    // An array fails unless allowArray, and then must be one-by-one.
    bool TryGetNumber(bool allowArray, double& result) const;

    // Scalars as their elements; "{(1, 2), (3, 4)}" for a larger array.
    std::u16string ToString() const;

    friend bool operator==(const TFormulaValue& a, const TFormulaValue& b);

private:
    bool Holds(TFormulaValueType type, bool scalarToo) const;
    const TSingleFormulaValue* SingleElement() const;  // null unless one-by-one
    const TSingleFormulaValue& RequireSingleElement() const;
    double ScalarNumber(TFormulaValueKind wanted) const;

    TFormulaValueKind kind_ = TFormulaValueKind::Empty;
    double number_ = 0;
    // Shared between copies; copied before a change while shared.
    std::shared_ptr<TFormulaValueArray2> array_;
};

} // namespace zv
