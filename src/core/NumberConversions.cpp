/*
 * Turns doubles and integers into text and back, and supplies rounding, tolerant comparison and
 * hashing. Output goes from CompactText or General through ToDecimal, which settles the rounded
 * digits once, to AppendFixed or AppendScientific, which only lay them out. TryParseDouble and
 * ParseInteger check the syntax themselves, narrow the text to a char buffer and leave the value
 * to std::from_chars. The throwing parsers wrap the same code and raise EConvertError. No state is
 * kept here: regional settings are passed in or looked up on each call.
 */
#include "core/NumberConversions.h"

#include "core/QuotedText.h"

#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/Utf.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace zv {

const TFormatSettings& SettingsOfKind(int settingsKind)
{
    return settingsKind == SettingsKindCurrent ? GetFormatSettings().Settings()
                                               : InvariantFormatSettings().Settings();
}

namespace {

// The correctly rounded digits of |value| at a number of significant digits:
// digits without trailing zeros, and the decimal exponent of the first digit.
struct TDecimal {
    char digits[24];
    int count = 0;
    int exponent = 0;  // value = 0.d1d2... * 10^(exponent + 1)
};

// Needs a finite value: the text of an infinity or NaN has no 'e' for memchr to find, so callers
// run AppendNonFinite first. 0.000125 prints as "1.25...e-04", giving digits 125 and exponent -4.
TDecimal ToDecimal(double absValue, int precision)
{
    TDecimal d;
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, absValue, std::chars_format::scientific, precision - 1);
    (void)ec;
    const char* e = static_cast<const char*>(std::memchr(buf, 'e', static_cast<size_t>(p - buf)));
    for (const char* c = buf; c != e; ++c)
        if (*c != '.' && d.count < static_cast<int>(sizeof d.digits))
            d.digits[d.count++] = *c;
    // One digit has to remain, since AppendScientific reads digits[0] unconditionally.
    while (d.count > 1 && d.digits[d.count - 1] == '0')
        --d.count;
    int exp = 0;
    // from_chars for integers accepts '-' but not '+', so a plus sign is stepped over while a
    // minus stays in the range.
    std::from_chars(e + (e[1] == '+' ? 2 : 1), p, exp);
    d.exponent = exp;
    return d;
}

// Pads with zeros up to minDigits: exponent -4 with two digits gives "E-04", while 120 keeps its
// three digits.
void AppendExponent(std::u16string& out, int exponent, int minDigits, bool plusSign)
{
    out.push_back(u'E');
    if (exponent < 0)
        out.push_back(u'-');
    else if (plusSign)
        out.push_back(u'+');
    char buf[8];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, exponent < 0 ? -exponent : exponent);
    (void)ec;
    for (int n = static_cast<int>(p - buf); n < minDigits; ++n)
        out.push_back(u'0');
    for (const char* c = buf; c != p; ++c)
        out.push_back(static_cast<char16_t>(*c));
}

void AppendScientific(std::u16string& out, const TDecimal& d, char16_t sep, int expDigits, bool plusSign)
{
    out.push_back(static_cast<char16_t>(d.digits[0]));
    if (d.count > 1) {
        out.push_back(sep);
        for (int i = 1; i < d.count; ++i)
            out.push_back(static_cast<char16_t>(d.digits[i]));
    }
    AppendExponent(out, d.exponent, expDigits, plusSign);
}

// Lays the digits out around the separator by exponent alone: 125 gives "0.0125" at exponent -2,
// "12.5" at 1 and "12500" at 4.
void AppendFixed(std::u16string& out, const TDecimal& d, char16_t sep)
{
    if (d.exponent < 0) {
        out.push_back(u'0');
        out.push_back(sep);
        // An exponent of -1 needs no zero after the separator; each step below that adds one.
        for (int i = -1; i > d.exponent; --i)
            out.push_back(u'0');
        for (int i = 0; i < d.count; ++i)
            out.push_back(static_cast<char16_t>(d.digits[i]));
        return;
    }
    for (int i = 0; i <= d.exponent; ++i)
        out.push_back(i < d.count ? static_cast<char16_t>(d.digits[i]) : u'0');
    // The separator is written only when digits are left over, so whole numbers never end in one.
    if (d.count > d.exponent + 1) {
        out.push_back(sep);
        for (int i = d.exponent + 1; i < d.count; ++i)
            out.push_back(static_cast<char16_t>(d.digits[i]));
    }
}

// Answers true when it has written the whole text, sign included; the caller must then return
// without formatting digits.
bool AppendNonFinite(std::u16string& out, double value)
{
    if (std::isnan(value)) {
        out += u"NAN";
        return true;
    }
    if (std::isinf(value)) {
        out += value < 0 ? u"-INF" : u"INF";
        return true;
    }
    return false;
}

std::u16string General(double value, int precision, int expDigits, char16_t sep, bool plusSign)
{
    std::u16string out;
    if (AppendNonFinite(out, value))
        return out;
    // Negative zero compares equal here as well, so it loses its sign.
    if (value == 0)
        return u"0";
    precision = precision < 1 ? 1 : precision > 17 ? 17 : precision;
    const TDecimal d = ToDecimal(std::fabs(value), precision);
    if (value < 0)
        out.push_back(u'-');
    // The test uses the exponent after rounding. At precision 3, 999.9 rounds to digits 1 with
    // exponent 3, which is no longer below the precision, so the text is "1E3" and not "1000".
    if (d.exponent >= -4 && d.exponent < precision)
        AppendFixed(out, d, sep);
    else
        AppendScientific(out, d, sep, expDigits, plusSign);
    return out;
}

// The picture "#.####...E+00" with `decimals` places: one leading digit.
std::u16string Scientific(double value, int decimals, char16_t sep)
{
    std::u16string out;
    if (value < 0)
        out.push_back(u'-');
    AppendScientific(out, ToDecimal(std::fabs(value), decimals + 1), sep, 2, true);
    return out;
}

// Chooses the notation from the unrounded value, then keeps `digits` significant digits either
// way. With the 15 or 17 digits used here, General stays in fixed notation for what reaches it,
// even when 99999999999999.999 rounds up to 100000000000000.
std::u16string CompactText(double value, int digits, char16_t sep)
{
    std::u16string out;
    if (AppendNonFinite(out, value))
        return out;
    const double a = std::fabs(value);
    // 0.001 itself must stay in fixed notation: the threshold lies just below
    // the double nearest 0.001, so comparing with that double gives the same.
    if (a != 0 && (a < 0.001 || a >= 1E14))
        return Scientific(value, digits - 1, sep);
    return General(value, digits, 2, sep, false);
}

// Space and the control characters from tab to carriage return; a no-break space is not trimmed
// and makes a number fail.
bool IsBlank(char16_t c) { return c == u' ' || (c >= 9 && c <= 13); }

std::u16string_view TrimWhiteSpace(std::u16string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

[[noreturn]] void RaiseNotFloat(std::u16string_view text)
{
    throw EConvertError(u"'" + ClipQuotedText(text) + u"' is not a valid floating point value");
}

[[noreturn]] void RaiseNotInteger(std::u16string_view text)
{
    throw EConvertError(u"'" + ClipQuotedText(text) + u"' is not a valid integer value");
}

// Shared by the 32-bit and 64-bit parsers; T sets the range, and from_chars reports a value
// outside it as an error. The result is zeroed first, so it is defined on failure too.
template <typename T>
bool ParseInteger(std::u16string_view text, T& result)
{
    result = 0;
    std::u16string_view s = TrimWhiteSpace(text);
    bool negative = false;
    if (!s.empty() && (s[0] == u'+' || s[0] == u'-')) {
        negative = s[0] == u'-';
        s.remove_prefix(1);
    }
    // The cap keeps the digits and a minus sign within buf; leading zeros count towards the 40.
    if (s.empty() || s.size() > 40)
        return false;
    char buf[48];
    size_t n = 0;
    if (negative)
        buf[n++] = '-';
    // A second sign, as in "+-5", is rejected here because only one was removed above.
    for (char16_t c : s) {
        if (c < u'0' || c > u'9')
            return false;
        buf[n++] = static_cast<char>(c);
    }
    T v{};
    auto [p, ec] = std::from_chars(buf, buf + n, v);
    if (ec != std::errc() || p != buf + n)
        return false;
    result = v;
    return true;
}

} // namespace

std::u16string FormatGeneral(double value, int precision, int expDigits, char16_t decimalSeparator)
{
    return General(value, precision, expDigits, decimalSeparator, false);
}

std::u16string DoubleToString(const TFormatSettings& settings, double value)
{
    return CompactText(value, 15, settings.DecimalSeparator);
}

std::u16string DoubleToString(int settingsKind, double value)
{
    return DoubleToString(SettingsOfKind(settingsKind), value);
}

std::u16string FloatToStrInvariant(double value) { return DoubleToString(SettingsKindInvariant, value); }

// Tries 15 digits and falls back to 17, which are enough to identify any double. 0.1 + 0.2 first
// gives "0.3", which parses to a different double, so the answer is "0.30000000000000004".
std::u16string DoubleToStringRoundTrip(int settingsKind, double value)
{
    const TFormatSettings& s = SettingsOfKind(settingsKind);
    std::u16string text = CompactText(value, 15, s.DecimalSeparator);
    if (!std::isfinite(value))
        return text;
    // Parsing must use the same settings as the formatting, or the decimal separator would not be
    // recognised.
    const std::optional<double> back = TryParseDouble(text, s);
    if (back && *back == value)
        return text;
    return CompactText(value, 17, s.DecimalSeparator);
}

std::u16string FloatToStrWithExpSign(int precision, int expDigits, const TFormatSettings& settings, double value)
{
    return General(value, precision, expDigits, settings.DecimalSeparator, true);
}

std::u16string IntToStr(int64_t value)
{
    char buf[24];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    return std::u16string(buf, p);
}

std::u16string IntToStrWithCulture(int32_t value, const void*) { return IntToStr(value); }
std::u16string Int64ToStrWithCulture(int64_t value, const void*) { return IntToStr(value); }

std::u16string DateToShortText(const TFormatSettings& settings, TDateTime value)
{
    return FormatDateTime(settings.ShortDateFormat, value, settings);
}

std::u16string TimeToShortText(const TFormatSettings& settings, TDateTime value)
{
    return FormatDateTime(settings.ShortTimeFormat, value, settings);
}

// Rewrites the text into the form from_chars reads: no leading plus, '.' as the point and 'e' for
// the exponent. With a comma as decimal separator, " +1,5E3 " becomes "1.5e3" and answers 1500.
std::optional<double> TryParseDouble(std::u16string_view text, const TFormatSettings& settings)
{
    std::u16string_view s = TrimWhiteSpace(text);
    if (s.empty())
        return std::nullopt;
    std::string buf;
    buf.reserve(s.size());
    size_t i = 0;
    if (s[i] == u'+' || s[i] == u'-') {
        if (s[i] == u'-')
            buf.push_back('-');
        ++i;
    }
    size_t mantissaDigits = 0;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
        buf.push_back(static_cast<char>(s[i++]));
        ++mantissaDigits;
    }
    if (i < s.size() && s[i] == settings.DecimalSeparator) {
        buf.push_back('.');
        ++i;
        while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
            buf.push_back(static_cast<char>(s[i++]));
            ++mantissaDigits;
        }
    }
    // Digits on one side of the separator are enough, so "5." and ".5" pass, but "-", "." and "E5"
    // stop here.
    if (mantissaDigits == 0)
        return std::nullopt;
    bool negativeExponent = false;
    if (i < s.size() && (s[i] == u'E' || s[i] == u'e')) {
        buf.push_back('e');
        ++i;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
            negativeExponent = s[i] == u'-';
            if (negativeExponent)
                buf.push_back('-');
            ++i;
        }
        const size_t start = i;
        while (i < s.size() && s[i] >= u'0' && s[i] <= u'9')
            buf.push_back(static_cast<char>(s[i++]));
        // An "E" without digits has to be refused here, because from_chars would read "1e" as 1
        // and stop before the letter.
        if (i == start)
            return std::nullopt;
    }
    // Whatever is left over, such as a thousands separator or a unit, makes the whole text fail.
    if (i != s.size())
        return std::nullopt;
    double v = 0;
    auto [p, ec] = std::from_chars(buf.data(), buf.data() + buf.size(), v);
    if (ec == std::errc::result_out_of_range) {
        // Too small to hold becomes zero; too large is no number.
        if (!negativeExponent)
            return std::nullopt;
        return buf[0] == '-' ? -0.0 : 0.0;
    }
    if (ec != std::errc() || p != buf.data() + buf.size())
        return std::nullopt;
    return v;
}

double ParseDouble(std::u16string_view text, int settingsKind)
{
    const std::optional<double> v = TryParseDouble(text, SettingsOfKind(settingsKind));
    if (!v)
        RaiseNotFloat(text);
    return *v;
}

// At most 15 significant digits and a small exponent make an integer below
// 2^53 times or divided by an exact power of ten: one correctly rounded
// operation gives the same double as a full conversion.
bool TryParseShortDecimal(std::u16string_view text, double& value)
{
    // 10^22 is the largest power of ten a double holds exactly, which sets the limit of 22 on the
    // exponent below.
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // No trimming and no leading plus: " 5" and "+5" answer false and are left to the full parser.
    size_t i = 0;
    const size_t n = text.size();
    const bool negative = n > 0 && text[0] == u'-';
    if (negative)
        ++i;
    uint64_t mantissa = 0;
    int digits = 0;  // significant ones, leading zeros not counted
    int scale = 0;   // digits after the point
    bool any = false;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i, any = true) {
        mantissa = mantissa * 10 + (text[i] - u'0');
        // Counting starts at the first nonzero digit and includes trailing zeros, so 0.0012 has
        // two digits and 1200 has four.
        digits += mantissa != 0;
        if (digits > 15)
            return false;
    }
    if (i < n && text[i] == u'.') {
        for (++i; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i, any = true) {
            mantissa = mantissa * 10 + (text[i] - u'0');
            digits += mantissa != 0;
            ++scale;
            if (digits > 15)
                return false;
        }
    }
    if (!any)
        return false;
    int exponent = 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            negativeExponent = text[i++] == u'-';
        if (i == n)
            return false;
        for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
            exponent = exponent * 10 + (text[i] - u'0');
            // Stops long before the int could overflow on a long run of exponent digits.
            if (exponent > 1000)
                return false;
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != n)
        return false;
    // "-12.5" arrives with mantissa 125 and scale 1, so 125 is divided by 10; "3.4E+020" has 34
    // and 20 - 1 = 19, so 34 is multiplied by 1e19.
    exponent -= scale;
    if (exponent < -22 || exponent > 22)
        return false;
    const double m = static_cast<double>(mantissa);
    value = exponent < 0 ? m / kPowers[-exponent] : m * kPowers[exponent];
    if (negative)
        value = -value;
    return true;
}

double StrToFloatInvariant(std::u16string_view text) { return ParseDouble(text, SettingsKindInvariant); }

bool TryParseDoubleWithThousands(std::u16string_view text, const TFormatSettings& settings, double& result)
{
    result = 0;
    std::u16string s(text);
    const char16_t thousands = settings.ThousandSeparator;
    // A thousands separator of 0 means there is none. Up to three characters cannot hold a
    // separator with a group behind it.
    if (thousands != 0 && s.size() > 3) {
        size_t pos = s.find(settings.DecimalSeparator);
        if (pos == std::u16string::npos)
            pos = s.size();
        // Walk left in groups of three; the first character is never a separator.
        while (pos >= 5) {
            // In "1,234,567" pos starts at 9 and finds s[5]; after the erase pos is 5, again the
            // end of the part still to scan, and s[1] is found next. Groups without a separator
            // are stepped over, so "1234,567" passes too.
            if (s[pos - 4] == thousands) {
                s.erase(pos - 4, 1);
                pos -= 4;
            } else {
                pos -= 3;
            }
        }
    }
    const std::optional<double> v = TryParseDouble(s, settings);
    if (!v)
        return false;
    result = *v;
    return true;
}

bool TryParseInt(std::u16string_view text, int32_t& result) { return ParseInteger(text, result); }
bool TryParseInt64(std::u16string_view text, int64_t& result) { return ParseInteger(text, result); }
// The style has no effect: the text is always read as a decimal integer.
bool TryParseIntWithStyle(std::u16string_view text, int, const void*, int32_t& result)
{
    return ParseInteger(text, result);
}

int32_t ParseIntWithCulture(std::u16string_view text, const void*)
{
    int32_t v;
    if (!ParseInteger(text, v))
        RaiseNotInteger(text);
    return v;
}

int64_t ParseInt64WithCulture(std::u16string_view text, const void*)
{
    int64_t v;
    if (!ParseInteger(text, v))
        RaiseNotInteger(text);
    return v;
}

int32_t HexStrToInt(std::u16string_view text)
{
    if (text.empty() || text.size() > 8)
        RaiseNotInteger(text);
    uint32_t v = 0;
    for (char16_t c : text) {
        // Stays unset only on the last branch, which is sound because RaiseNotInteger never
        // returns.
        int digit;
        if (c >= u'0' && c <= u'9') digit = c - u'0';
        else if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
        else if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
        else RaiseNotInteger(text);
        // Eight digits fill the 32 bits exactly, so the length check above is what keeps this
        // shift from losing any.
        v = (v << 4) | static_cast<uint32_t>(digit);
    }
    return static_cast<int32_t>(v);
}

int CompareInt(int64_t a, int64_t b) { return a < b ? -1 : a > b ? 1 : 0; }
int CompareByte(uint8_t a, uint8_t b) { return CompareInt(a, b); }
int CompareWord(uint16_t a, uint16_t b) { return CompareInt(a, b); }

int CompareDouble(double a, double b)
{
    if (std::isnan(a) || std::isnan(b) || a == b)
        return 0;
    constexpr double resolution = 1E-12;
    // The tolerance scales with the smaller magnitude but never drops below 1E-12. Around 1E15 it
    // is about 1000, so values 100 apart there compare equal.
    const double eps = std::fmax(std::fmin(std::fabs(a), std::fabs(b)) * resolution, resolution);
    if (std::fabs(a - b) <= eps)
        return 0;
    return a < b ? -1 : 1;
}

bool IsInfinity(double x) { return std::isinf(x); }
double CeilDouble(double x) { return std::ceil(x); }
double FloorDouble(double x) { return std::floor(x); }
double TruncDouble(double x) { return std::trunc(x); }

double FloatRemainder(double x, double y) { return x - y * std::trunc(x / y); }
// Adding m lifts a negative remainder and the second pass brings the sum back under m: for -1 and
// 3 the steps are -1, 2, 2; for 5 and 3 they are 2, 5, 2.
double PositiveRemainder(double x, double m) { return FloatRemainder(FloatRemainder(x, m) + m, m); }

double RoundDouble(double x)
{
    // Ties to even, independent of the floating-point environment's mode.
    const double r = std::round(x);
    // std::round takes ties away from zero, so an odd result of a tie is moved one back: 2.5 gives
    // 3, then 2, while 3.5 gives 4 and stays.
    if (std::fabs(r - x) == 0.5 && std::fmod(r, 2.0) != 0)
        return r - std::copysign(1.0, x);
    return r;
}

double RoundDoubleDigits(int n, double x)
{
    if (n < -20 || n > 20)
        throw ERangeError("Range check error");
    if (!std::isfinite(x))
        return x;
    const double p = std::pow(10.0, std::abs(n));
    if (n >= 0) {
        const double scaled = x * p;
        // From 2^53 on a double has no fractional part, so scaling and dividing back could only
        // add error.
        if (!std::isfinite(scaled) || std::fabs(scaled) >= 9007199254740992.0)
            return x;  // already finer than the requested digits
        return RoundDouble(scaled) / p;
    }
    // A negative n rounds left of the point: 1250 with n = -2 is 12.5, then 12, then 1200.
    return RoundDouble(x / p) * p;
}

double RoundTo8Digits(double x) { return RoundDoubleDigits(8, x); }

double RoundHalfUp(bool enabled, double x)
{
    // The nudge breaks the tie upwards: 2.5 becomes 2.6 and rounds to 3 instead of 2.
    if (enabled && x - std::trunc(x) == 0.5)
        x += 0.1;
    return RoundDouble(x);
}

int32_t RoundToInt(double x)
{
    const double r = RoundDouble(x);
    // Written as a negated range test so that NaN, which fails both comparisons, raises as well.
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        throw ERangeError("Range check error");
    return static_cast<int32_t>(r);
}

int64_t RoundToInt64(double x)
{
    const double r = RoundDouble(x);
    // The upper bound is exclusive because 2^63 is a double but does not fit an int64_t.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        throw ERangeError("Range check error");
    return static_cast<int64_t>(r);
}

double SafeExp(double x)
{
    if (x > 709.78271289338397)
        return std::numeric_limits<double>::infinity();
    if (x < -745.1332191019411)
        return 0;
    return std::exp(x);
}

// The amount counts ten-thousandths: 12345 is 1.2345.
double CurrencyToDouble(int64_t amount) { return static_cast<double>(amount) / 10000.0; }

int64_t DaysBetweenSigned(TDateTime a, TDateTime b)
{
    int64_t ma, mb;
    if (!TryDateTimeToMilliseconds(a, ma) || !TryDateTimeToMilliseconds(b, mb))
        throw ERangeError("Range check error");
    // Only complete days count, since the division drops the rest: 36 hours apart is 1 day.
    const int64_t days = (ma > mb ? ma - mb : mb - ma) / MSecsPerDay;
    return a <= b ? days : -days;
}

// The order of the hashes matters, and an empty list gives the seed 17.
uint64_t CombineHashes(std::initializer_list<uint64_t> hashes)
{
    uint64_t h = 17;
    for (uint64_t x : hashes)
        h = (h ^ x) * 0x100000001B3ULL + (h >> 29);
    return h;
}

// Agrees with ==, not with CompareDouble: two values within its tolerance usually hash
// differently.
uint64_t HashDouble(double value)
{
    if (value == 0)
        value = 0;  // -0 equals 0, so it hashes like it
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits * 0x9E3779B97F4A7C15ULL;
}

} // namespace zv
