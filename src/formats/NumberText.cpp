// Decimal digits of doubles and the general number form.
#include "formats/NumberFormatInternal.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdint>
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

namespace {

using TU128 = unsigned __int128;

constexpr uint64_t kTen17 = 100000000000000000ull;
constexpr uint64_t kTen18 = 1000000000000000000ull;
// The fast expansion covers 1E-15 <= v < 1E17, where v x 10^k (k = 17 - the
// decimal exponent, 1..32) is m x 5^k x 2^(q + k) with m x 5^k below 2^128.
constexpr int kMaxFastScale = 32;

struct TPowersOfFive {
    TU128 P[kMaxFastScale + 1];
    constexpr TPowersOfFive() : P()
    {
        P[0] = 1;
        for (int i = 1; i <= kMaxFastScale; ++i)
            P[i] = P[i - 1] * 5;
    }
};
constexpr TPowersOfFive kFive;

// floor(v x 10^k) and whether the rest is below, at or above one half
// (-1, 0, 1); false when the product does not fit.
bool ScaledFloor(uint64_t m, int q, int k, uint64_t& floorPart, int& half)
{
    const TU128 p = static_cast<TU128>(m) * kFive.P[k];
    const int shift = q + k;
    if (shift >= 0) {
        if (shift > 10)
            return false;
        const TU128 value = p << shift;
        if (value >> 64)
            return false;
        floorPart = static_cast<uint64_t>(value);
        half = -1;
        return true;
    }
    const int s = -shift;
    if (s >= 127)
        return false;
    const TU128 value = p >> s;
    if (value >> 64)
        return false;
    floorPart = static_cast<uint64_t>(value);
    const TU128 rest = p & ((TU128(1) << s) - 1);
    const TU128 halfWay = TU128(1) << (s - 1);
    half = rest < halfWay ? -1 : rest == halfWay ? 0 : 1;
    return true;
}

// The first 18 significant digits of v as an integer in [10^17, 10^18)
// before rounding (floorPart), the rounded one (which may reach 10^18) and
// the decimal exponent e with 10^e <= v < 10^(e+1). False outside the
// range the integer arithmetic covers; the caller then takes the general road.
bool FastDigits18(double v, uint64_t& floorPart, uint64_t& rounded, int& e)
{
    if (!(v >= 1e-15 && v < 1e17))
        return false;
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const int biased = static_cast<int>(bits >> 52);  // v > 0: no sign bit
    const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const int q = biased - 1075;
    // 2^(q + 52) <= v < 2^(q + 53): the estimate is e or e - 1.
    e = ((q + 52) * 78913) >> 18;
    int half = -1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int k = 17 - e;
        if (k < 0 || k > kMaxFastScale || !ScaledFloor(m, q, k, floorPart, half))
            return false;
        if (floorPart >= kTen18) {
            ++e;
            continue;
        }
        if (floorPart < kTen17)
            return false;
        // Ties go to the even neighbour, as the library's conversion does.
        rounded = floorPart + ((half > 0 || (half == 0 && (floorPart & 1) != 0)) ? 1 : 0);
        return true;
    }
    return false;
}

void StoreDigits(uint64_t n, int exp10, TDecimal& out)
{
    if (n == kTen18) {
        out.D[0] = '1';
        out.N = 1;
        out.Exp10 = exp10 + 1;
        return;
    }
    // Two digits a division.
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    for (int i = 16; i >= 0; i -= 2) {
        const uint64_t pair = n % 100;
        n /= 100;
        out.D[i] = kPairs[2 * pair];
        out.D[i + 1] = kPairs[2 * pair + 1];
    }
    int count = 18;
    while (count > 0 && out.D[count - 1] == '0')
        --count;
    out.N = count;
    out.Exp10 = exp10;
}

} // namespace

void DecimalDigits18(double v, TDecimal& out)
{
    uint64_t floorPart, rounded;
    int e;
    if (FastDigits18(v, floorPart, rounded, e)) {
        StoreDigits(rounded, e + 1, out);
        return;
    }
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 17);
    ParseScientific(buf, r.ptr, out);
}

int ShortestExp10(double v)
{
    uint64_t floorPart, rounded;
    int e;
    // The shortest digits have the exponent of the exact value unless a
    // power of ten lies within the value's rounding interval, which takes
    // 15 nines in front of the exact digits at the least.
    if (FastDigits18(v, floorPart, rounded, e) && floorPart < 999999999999999000ull)
        return e + 1;
    TDecimal shortest;
    ShortestDigits(v, shortest);
    return shortest.Exp10;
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
