// Decimal digits of doubles and the general number form.
#include "formats/NumberFormatInternal.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace zv::nf {

namespace {

// Parses "d.ddde+XX" / "de-XX" as written by to_chars in scientific form.
void ParseScientific(const char* p, const char* end, TDecimal& out)
{
    out.N = 0;
    int exp = 0;
    for (; p < end && *p != 'e'; ++p) {
        if (*p != '.' && out.N < 24)
            out.D[out.N++] = *p;
    }
    if (p < end && *p == 'e') {
        ++p;
        bool neg = false;
        if (p < end && (*p == '+' || *p == '-'))
            neg = *p++ == '-';
        for (; p < end; ++p)
            exp = exp * 10 + (*p - '0');
        if (neg)
            exp = -exp;
    }
    out.Exp10 = exp + 1;
    while (out.N > 0 && out.D[out.N - 1] == '0')
        --out.N;
    if (out.N == 0)
        out.Exp10 = 0;
}

} // namespace

void DecimalDigits18(double v, TDecimal& out)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 17);
    ParseScientific(buf, r.ptr, out);
}

void RoundDecimal(TDecimal& dec, int keep)
{
    if (dec.N == 0 || keep >= dec.N)
        return;
    if (keep < 0) {
        dec.N = 0;
        dec.Exp10 = 0;
        return;
    }
    bool up = dec.D[keep] >= '5';
    dec.N = keep;
    if (up) {
        int i = keep - 1;
        while (i >= 0 && dec.D[i] == '9') {
            dec.D[i] = '0';
            --i;
        }
        if (i >= 0) {
            ++dec.D[i];
        } else {
            // Carry past the first digit: 0.999 -> 1.000
            dec.D[0] = '1';
            dec.N = 1;
            ++dec.Exp10;
        }
    }
    while (dec.N > 0 && dec.D[dec.N - 1] == '0')
        --dec.N;
    if (dec.N == 0)
        dec.Exp10 = 0;
}

void ShortestDigits(double v, TDecimal& out)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    ParseScientific(buf, r.ptr, out);
}

void DecimalRounded(double v, int placeExp, int maxSig, TDecimal& out)
{
    // One rounding, on the 18-digit expansion: 0.155 (a hair below) still
    // shows 0.16, while 567.9499999999999 shows 567.9, not 568.0 as a
    // detour through 15 digits would give.
    DecimalDigits18(v, out);
    RoundDecimal(out, std::min(out.Exp10 - placeExp, maxSig));
}

void AppendGeneral(std::u16string& out, double x, int precision, char16_t decimalSep, bool plusInExponent)
{
    if (!std::isfinite(x)) {
        out += u"#NUM!";
        return;
    }
    if (x == 0) {
        out += u'0';
        return;
    }
    if (x < 0)
        out += u'-';
    TDecimal dec;
    DecimalRounded(std::fabs(x), NoPlaceLimit, precision, dec);
    if (dec.N == 0) {
        out += u'0';
        return;
    }
    int e = dec.Exp10;
    if (e >= -3 && e <= precision) {
        if (e <= 0) {
            out += u'0';
            out += decimalSep;
            out.append(size_t(-e), u'0');
            for (int i = 0; i < dec.N; ++i)
                out += char16_t(dec.D[i]);
        } else {
            for (int i = 0; i < e; ++i)
                out += i < dec.N ? char16_t(dec.D[i]) : u'0';
            if (dec.N > e) {
                out += decimalSep;
                for (int i = e; i < dec.N; ++i)
                    out += char16_t(dec.D[i]);
            }
        }
        return;
    }
    out += char16_t(dec.D[0]);
    if (dec.N > 1) {
        out += decimalSep;
        for (int i = 1; i < dec.N; ++i)
            out += char16_t(dec.D[i]);
    }
    out += u'E';
    int ex = e - 1;
    if (ex < 0) {
        out += u'-';
        ex = -ex;
    } else if (plusInExponent) {
        out += u'+';
    }
    char digits[8];
    auto r = std::to_chars(digits, digits + sizeof digits, ex);
    for (char* p = digits; p < r.ptr; ++p)
        out += char16_t(*p);
}

} // namespace zv::nf
