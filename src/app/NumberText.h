#pragma once
// The run-time library's number text: the decimal syntax of its Val routine,
// regional parsing as StrToFloat does it, and fixed-point formatting with a
// width. Independent of the process locale.
#include <string>
#include <string_view>

namespace zv {

struct TFormatSettings;

// Decimal syntax: optional leading spaces, optional "+" or "-", digits with an
// optional "." and fraction (at least one digit), optional exponent "E"/"e"
// with optional sign and digits, and nothing after. Answers false for any
// other text, and for a value beyond the range of a double; a value too small
// for a double gives zero.
bool TryParseDecimal(std::u16string_view text, double& value);

// StrToFloat: leading and trailing blanks allowed; the decimal separator is
// the one of the settings and no other.
bool TryTextToFloat(std::u16string_view text, const TFormatSettings& settings, double& value);
// As TryTextToFloat; raises EConvertError "'<text>' is not a valid floating
// point value" when the text is no number.
double StrToFloat(std::u16string_view text, const TFormatSettings& settings);

// Fixed-point text with exactly `decimals` digits after "." (always a point),
// correctly rounded from the double's exact value, right-aligned with spaces
// in a field of `width` characters (a longer text is not cut). Zero is written
// without a sign. Infinities and NaN are written as "INF", "-INF" and "NAN".
std::u16string FormatFixed(double value, int width, int decimals);

} // namespace zv
