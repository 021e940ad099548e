#pragma once
// An order and an equality of cell values that ignore the case of text, for
// the range statistics' search of repeated values.
#include <cstddef>
#include <cstdint>

#include "core/CellValue.h"

namespace zv {

class TObjectCaseInsensitiveComparer {
public:
    // Different kinds by their kind numbers; numbers and date-times by
    // value; texts ignoring case; false before true; errors by code; empty
    // and formula values compare equal.
    static int32_t Compare(const TCellValue& a, const TCellValue& b);
    // Different kinds are never equal; texts ignoring case; formulas as
    // formulas.
    static bool Equals(const TCellValue& a, const TCellValue& b);
    // Of a text its upper-cased text; of any other value the value's own.
    static size_t GetHashCode(const TCellValue& value);

    // For unordered containers.
    bool operator()(const TCellValue& a, const TCellValue& b) const { return Equals(a, b); }
    size_t operator()(const TCellValue& value) const { return GetHashCode(value); }
};

} // namespace zv
