#pragma once
// A field of a delimited text file read as a value the way the user's locale
// writes values, as a spreadsheet reads a CSV file.
#include "core/CellValue.h"
#include "core/DateTimeParser.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// cell would lose the rest of them. Made once for a file: it keeps the
// locale's names and patterns.
class TTextFieldReader {
public:
    TTextFieldReader(const TFormatSettings& settings, bool dates1904);
    TTextFieldValue Read(std::u16string_view field) const;

private:
    bool Matches(std::u16string_view text, std::u16string_view pattern, TDateTime& result) const;
    std::optional<TTextFieldValue> DateOrTime(std::u16string_view text) const;

    const TFormatSettings& settings_;
    bool dates1904_;
    TDateTimeFormatInfo info_;
    std::vector<std::u16string> datePatterns_;
};

} // namespace zv
