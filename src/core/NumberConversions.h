#pragma once
// Numbers to text and back, and the small numeric operations the engine shares.
// Every conversion names its regional settings: a settings kind of 1 selects
// the settings in force (GetFormatSettings), any other kind the invariant ones.
// Nothing here depends on the process's C locale.
#include "platform/DateTime.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace zv {

struct TFormatSettings;

constexpr int SettingsKindCurrent = 1;
constexpr int SettingsKindInvariant = 0;

const TFormatSettings& SettingsOfKind(int settingsKind);

// ---- Text from numbers --------------------------------------------------

// General format: rounded to `precision` significant digits, fixed notation
// for 1E-4 <= |x| < 10^precision, else "1.5E20" / "1E-5" with at least
// `expDigits` exponent digits. Trailing zeros are dropped; 0 and -0 give "0".
std::u16string FormatGeneral(double value, int precision, int expDigits, char16_t decimalSeparator);

// The engine's compact number text: 15 digits, "1.25E-04" / "1E+14" outside
// 0.001 <= |x| < 1E14.
std::u16string DoubleToString(int settingsKind, double value);
std::u16string DoubleToString(const TFormatSettings& settings, double value);
std::u16string FloatToStrInvariant(double value);
// As DoubleToString, with 17 digits when 15 do not parse back to the same double.
std::u16string DoubleToStringRoundTrip(int settingsKind, double value);
// General format with "+" written after an "E" that is followed by a digit.
std::u16string FloatToStrWithExpSign(int precision, int expDigits, const TFormatSettings& settings,
                                     double value);

std::u16string IntToStr(int64_t value);
// The culture argument is accepted for the callers' sake and ignored.
std::u16string IntToStrWithCulture(int32_t value, const void* culture = nullptr);
std::u16string Int64ToStrWithCulture(int64_t value, const void* culture = nullptr);

std::u16string DateToShortText(const TFormatSettings& settings, TDateTime value);
std::u16string TimeToShortText(const TFormatSettings& settings, TDateTime value);

// ---- Numbers from text --------------------------------------------------

// Optional blanks, sign, digits with the settings' decimal separator, optional
// exponent. No thousands separators. Answers nothing for any other text.
std::optional<double> TryParseDouble(std::u16string_view text, const TFormatSettings& settings);
// Raise EConvertError on bad text.
double ParseDouble(std::u16string_view text, int settingsKind);
double StrToFloatInvariant(std::u16string_view text);
// A plain decimal text ("-12.5", "3.4E+020") of at most 15 significant
// digits and a small exponent, converted exactly as a full conversion would;
// false (value untouched) for any other text, which then needs one.
bool TryParseShortDecimal(std::u16string_view text, double& value);
// Thousands separators at every third place left of the decimal separator are
// removed before parsing; a misplaced one makes the text fail.
bool TryParseDoubleWithThousands(std::u16string_view text, const TFormatSettings& settings,
                                 double& result);

// Decimal integers with optional blanks around and a sign. The try-forms leave
// 0 on failure; the others raise EConvertError.
bool TryParseInt(std::u16string_view text, int32_t& result);
bool TryParseInt64(std::u16string_view text, int64_t& result);
bool TryParseIntWithStyle(std::u16string_view text, int style, const void* culture, int32_t& result);
int32_t ParseIntWithCulture(std::u16string_view text, const void* culture = nullptr);
int64_t ParseInt64WithCulture(std::u16string_view text, const void* culture = nullptr);
// Hexadecimal digits without prefix, up to 8 of them ("FFFFFFFF" is -1).
int32_t HexStrToInt(std::u16string_view text);

// ---- Arithmetic ---------------------------------------------------------

int CompareInt(int64_t a, int64_t b);
int CompareByte(uint8_t a, uint8_t b);
int CompareWord(uint16_t a, uint16_t b);
// 0 within a relative tolerance of 1E-12 (and for unordered values).
int CompareDouble(double a, double b);
bool IsInfinity(double x);
double CeilDouble(double x);
double FloorDouble(double x);
double TruncDouble(double x);
// x - y * trunc(x / y): the sign of x.
double FloatRemainder(double x, double y);
// In [0, m) for positive m.
double PositiveRemainder(double x, double m);
// To an integral value, ties to even.
double RoundDouble(double x);
// To n decimals (-20..20, else ERangeError), ties to even.
double RoundDoubleDigits(int n, double x);
double RoundTo8Digits(double x);
// Rounds a fraction of exactly .5 up when enabled, else ties to even.
double RoundHalfUp(bool enabled, double x);
// Nearest integer, ties to even; ERangeError outside the type.
int32_t RoundToInt(double x);
int64_t RoundToInt64(double x);
// e^x without overflow traps: +inf above 709.78..., 0 below -745.13...
double SafeExp(double x);
double CurrencyToDouble(int64_t amount);
// Whole days between two date-times, positive when a <= b.
int64_t DaysBetweenSigned(TDateTime a, TDateTime b);

// Combines hashes so that equal values give equal results.
uint64_t CombineHashes(std::initializer_list<uint64_t> hashes);
uint64_t HashDouble(double value);

} // namespace zv
