/*
 * Turns text into doubles and doubles into fixed-point text. Both parsers skip leading blanks and
 * let ScanNumber check the syntax and copy the number into a plain char string, which Convert
 * hands to from_chars. The order of magnitude found by the scan goes along, because from_chars
 * reports a value too large and one too small with the same error. The scan stops at the first
 * character that does not fit, so each parser decides what may follow the number.
 */
#include "app/NumberText.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "core/CharClass.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"

namespace zv {

namespace {


// Scans sign, mantissa with the given decimal separator and exponent from
// text[pos]; on success fills `ascii` with the number for from_chars (no "+",
// "." as the point) and moves pos past it.
bool ScanNumber(std::u16string_view text, size_t& pos, char16_t decimalSeparator, std::string& ascii,
                long& decimalExponent)
{
    size_t i = pos;
    ascii.clear();
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-')
            ascii.push_back('-');
        ++i;
    }
    // Counts digits on both sides of the point, so ".5" and "5." pass while "+" or "." alone is
    // refused.
    int digits = 0;
    // With these counts "123e5" gets the magnitude 3 + 5 = 8 and "0.001" gets -2 from its two
    // zeros; a mantissa of zeros gets 0 whatever its exponent.
    long leadingIntDigits = 0; // significant digits before the point
    long leadingFracZeros = 0; // zeros after the point before the first significant digit
    bool significant = false;
    while (i < text.size() && IsDigit(text[i])) {
        if (text[i] != u'0')
            significant = true;
        if (significant)
            ++leadingIntDigits;
        ascii.push_back(static_cast<char>(text[i++]));
        ++digits;
    }
    if (i < text.size() && text[i] == decimalSeparator) {
        ascii.push_back('.');
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            if (!significant) {
                if (text[i] != u'0')
                    significant = true;
                else
                    ++leadingFracZeros;
            }
            ascii.push_back(static_cast<char>(text[i++]));
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    long exponent = 0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ascii.push_back('e');
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
            negative = text[i] == u'-';
            if (negative)
                ascii.push_back('-');
            ++i;
        }
        // An exponent letter must bring digits: "1e" is refused as a whole, not read as 1 with a
        // rest, and pos stays where it was.
        if (i >= text.size() || !IsDigit(text[i]))
            return false;
        while (i < text.size() && IsDigit(text[i])) {
            // Stops growing at six digits (999999 at most), so a long exponent cannot overflow;
            // ascii still receives every digit.
            if (exponent < 100000)
                exponent = exponent * 10 + (text[i] - u'0');
            ascii.push_back(static_cast<char>(text[i++]));
        }
        if (negative)
            exponent = -exponent;
    }
    // Order of magnitude, to tell an overflow from an underflow.
    decimalExponent = !significant ? 0 : (leadingIntDigits > 0 ? leadingIntDigits : -leadingFracZeros) + exponent;
    pos = i;
    return true;
}

// Needs a text that ScanNumber accepted, which is never empty. value is written only on success.
bool Convert(const std::string& ascii, long decimalExponent, double& value)
{
    double v = 0;
    auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v, std::chars_format::general);
    // v holds no result here, so the magnitude decides: "1e400" has 401 and is refused, while
    // "-1e-400" has -399 and becomes -0.0, its sign taken from the text.
    if (res.ec == std::errc::result_out_of_range) {
        if (decimalExponent > 0)
            return false;
        value = ascii[0] == '-' ? -0.0 : 0.0;
        return true;
    }
    if (res.ec != std::errc() || res.ptr != ascii.data() + ascii.size() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

} // namespace

bool TryParseDecimal(std::u16string_view text, double& value)
{
    size_t pos = 0;
    while (pos < text.size() && text[pos] == u' ')
        ++pos;
    std::string ascii;
    long magnitude = 0;
    // Nothing may follow the number, so a trailing space fails here although TryTextToFloat allows
    // it.
    if (!ScanNumber(text, pos, u'.', ascii, magnitude) || pos != text.size())
        return false;
    return Convert(ascii, magnitude, value);
}

bool TryTextToFloat(std::u16string_view text, const TFormatSettings& settings, double& value)
{
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    size_t pos = 0;
    while (pos < text.size() && blank(text[pos]))
        ++pos;
    std::string ascii;
    long magnitude = 0;
    if (!ScanNumber(text, pos, settings.DecimalSeparator, ascii, magnitude))
        return false;
    while (pos < text.size() && blank(text[pos]))
        ++pos;
    if (pos != text.size())
        return false;
    return Convert(ascii, magnitude, value);
}

double StrToFloat(std::u16string_view text, const TFormatSettings& settings)
{
    double value = 0;
    if (!TryTextToFloat(text, settings, value))
        throw EConvertError(u"'" + std::u16string(text) + u"' is not a valid floating point value");
    return value;
}

std::u16string FormatFixed(double value, int width, int decimals)
{
    std::u16string out;
    if (std::isnan(value)) {
        out = u"NAN";
    } else if (std::isinf(value)) {
        out = value < 0 ? u"-INF" : u"INF";
    } else {
        if (value == 0)
            value = 0.0; // no "-" on a negative zero
        // The largest double has 309 integer digits.
        char buf[400];
        if (decimals < 0)
            decimals = 0;
        // The cap keeps the text within buf: a sign, 309 digits, the point and 40 decimals make
        // 351 characters, so to_chars cannot run out of room.
        if (decimals > 40)
            decimals = 40;
        auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
        for (const char* p = buf; p != res.ptr; ++p)
            out.push_back(static_cast<char16_t>(*p));
    }
    // Testing for a positive width first keeps a negative one from becoming huge in the cast. With
    // width 8 and 2 decimals, 1.5 gives "1.50" behind four spaces.
    if (width > 0 && out.size() < static_cast<size_t>(width))
        out.insert(0, static_cast<size_t>(width) - out.size(), u' ');
    return out;
}

} // namespace zv
