#pragma once
// A field of a delimited text file read as a value the way the user's locale
// writes values, as a spreadsheet reads a CSV file.
#include "core/CellValue.h"

#include <string>
#include <string_view>

namespace zv {

struct TFormatSettings;

struct TTextFieldValue {
    TCellValue Value;
    // The number format that shows the value as written; empty: General.
    std::u16string Format;
};

// TRUE/FALSE, error texts ("#N/A"), numbers with the locale's decimal and
// thousands separators (a sign or parentheses, "%", an exponent), dates in
// the locale's short date order or as "yyyy-mm-dd", times, a date with a
// time; anything else (formulas too: nothing here calculates) stays the text
// it is. Numbers of more than 15 significant digits stay text: a number
// cell would lose the rest of them.
TTextFieldValue TextFieldValue(std::u16string_view field, const TFormatSettings& settings, bool dates1904);

} // namespace zv
