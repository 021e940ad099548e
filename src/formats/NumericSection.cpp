// Digit placeholders, decimal point, thousands and scaling, percent, exponents
// and fractions of a number-format section.
#include "formats/NumberFormatInternal.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace zv::nf {

namespace {

bool IsPlaceholder(char16_t c) { return c == u'0' || c == u'#' || c == u'?'; }

// C++ division truncates toward zero, so a negative inexact quotient is lowered by one: -2 / 3
// gives 0, here -1. RenderPlain needs this to step exponents of small values down to a multiple of
// k.
int FloorDiv(int a, int b)
{
    int q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Copies the character at p (a surrogate pair whole) through put; returns its length.
template <typename Put>
size_t CopyChar(std::u16string_view s, size_t p, Put put)
{
    // The caller guarantees p < s.size(). A high surrogate without its partner is copied alone and
    // counts as one unit.
    if (IsHighSurrogate(s[p]) && p + 1 < s.size() && IsLowSurrogate(s[p + 1])) {
        put(s[p]);
        put(s[p + 1]);
        return 2;
    }
    put(s[p]);
    return 1;
}

// An empty range counts as blank too, so RenderFraction treats a piece that wrote nothing like one
// that wrote only spaces.
bool OnlyBlanks(const std::u16string& s, size_t from)
{
    for (size_t i = from; i < s.size(); ++i)
        if (s[i] != u' ')
            return false;
    return true;
}

// Best approximation of f by the convergents of its continued fraction whose
// denominator stays within limit.
void BestFraction(double f, double limit, double& num, double& den)
{
    // Zero, negative and NaN input leave 0/1.
    num = 0;
    den = 1;
    if (!(f > 0))
        return;
    // h1/k1 is the latest convergent and h2/k2 the one before it. For 0.3125 and limit 9 the steps
    // give 0/1, then 1/3; the next denominator is above 9, so 1/3 stays.
    double h1 = 1, h2 = 0, k1 = 0, k2 = 1;
    double x = f;
    for (int iter = 0; iter < 64; ++iter) {
        double a = std::floor(x);
        double h = a * h1 + h2;
        double k = a * k1 + k2;
        if (k > limit)
            break;
        num = h;
        den = k;
        h2 = h1;
        h1 = h;
        k2 = k1;
        k1 = k;
        double r = x - a;
        // No remainder means the convergent is exact, and going on would divide by zero.
        if (r <= 0)
            break;
        x = 1 / r;
        if (!std::isfinite(x))
            break;
    }
}

// Works on a decimal string t, the rounded v / 10^dexp, from which mantDigit picks a digit for
// each place. Without an exponent, s moves the point back by the power taken out. 1234.5 in "0.00"
// has e = s = 3 and d = 5, so t is "1.23450" and the places read 1234.50.
void RenderPlain(const TNumericPart& P, double v, const TRenderSettings& rs, std::u16string& out, bool& zeroShown)
{
    const bool hasExp = P.ExpLetterPos >= 0;
    // Percent and trailing commas scale the double itself, so 0.6575 (a hair
    // below) is 65.75 and shows 65.8%. An exponent cancels both.
    if (!hasExp) {
        for (int i = 0; i < P.Percent; ++i)
            v *= 100;
        for (int i = 0; i < P.TrailingCommas; ++i)
            v /= 1000;
    }
    const bool zero = v == 0;
    const int scale = 0;

    // The exponent moves in steps of the integer placeholder count, at least 1 to keep the
    // division valid. 12345 in "##0.0E+0" has L = 4 and k = 3, so e = 3 and the mantissa is 12.3.
    const int k = std::max(1, P.MantInt);
    const int L = zero ? 0 : ShortestExp10(v) + scale - 1;
    int e = FloorDiv(L, k) * k;
    int s = hasExp ? 0 : e;
    int d = (P.MantCount - P.MantInt) + s;
    int dexp = e;
    if (hasExp) {
        d = std::max(d, 0);
    } else if (d < 0) {
        // The leading digit lies beyond the last decimal shown, so dexp is raised to that decimal.
        // 0.00012 in "0.00" starts with e = -4 and d = -2, and ends with s = dexp = -2 and d = 0;
        // it then rounds to no digits at all.
        s -= d;
        dexp -= d;
        d = 0;
    }
    d = std::min(d, 15);

    TDecimal r;
    int x = 0;  // v / 10^dexp = 0.r x 10^x
    if (!zero) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Rounds at the last decimal of t, and never to more than 15 significant digits; tAt
            // fills the places after them with zeros.
            DecimalRounded(v, dexp - scale - d, 15, r);
            x = r.N > 0 ? r.Exp10 + scale - dexp : 0;
            // Rounding may carry into a new leading digit (9.96 as "0.0E+0"):
            // the mantissa must keep its integer width, so the exponent moves on.
            if (hasExp && r.N > 0 && x > k && attempt == 0) {
                // The second pass rounds v afresh, not the digits already rounded. 9.96 first
                // becomes 10.0 with x = 2, then with e = 1 it becomes 1.0 and prints 1.0E+1.
                e += k;
                dexp = e;
                continue;
            }
            break;
        }
    } else {
        r.N = 0;
    }
    // Cleared only when a nonzero digit survives rounding; otherwise the flag keeps the caller's
    // value, as for 0.001 in "0.00".
    if (r.N > 0)
        zeroShown = false;

    // t: the integer digits without leading zeros, a point, d decimals.
    const int intDigits = r.N > 0 ? std::max(0, x) : 0;
    const int tLen = intDigits + 1 + d;
    // Index in t of the last nonzero digit, which is D[N - 1] because rounding strips trailing
    // zeros. The extra 1 steps over the point. It stays -1 when there are no digits.
    int lastNZ = -1;
    if (r.N > 0) {
        int i = r.N - 1;
        lastNZ = i < intDigits ? i : intDigits + 1 + (i - x);
    }
    // Any place outside the stored digits reads as 0, including the zeros between the point and
    // the first digit when x is negative.
    auto tAt = [&](int q) -> char16_t {
        if (q < 0 || q >= tLen || q == intDigits)
            return u'0';
        int i = q < intDigits ? q : x + (q - intDigits - 1);
        return (i >= 0 && i < r.N) ? char16_t(r.D[i]) : u'0';
    };
    // A zero with an exponent fills every mantissa placeholder, so even "#" writes a 0.
    const bool allSignificant = zero && hasExp;
    const int Pt = intDigits;
    // m is the decimal place: 0 for units, 1 for tens, -1 for the first decimal. sig tells whether
    // the digit must be written whatever the placeholder: an integer place from the leading digit
    // on, or a decimal up to the last nonzero one. That is why 1234.5 shows 1234.5 in "0.##" but
    // 1234.50 in "0.00".
    auto mantDigit = [&](int m, bool& sig) -> char16_t {
        int qraw = Pt + s - m - 1;
        // qraw counts digits only; the slot of the point in t is skipped here.
        int q = qraw >= Pt ? qraw + 1 : qraw;
        if (allSignificant)
            sig = true;
        else if (m >= 0)
            sig = qraw >= 0;
        else
            sig = lastNZ >= 0 && q <= lastNZ;
        return tAt(q);
    };

    char expDigits[16];
    int expLen = 0;
    if (hasExp) {
        auto res = std::to_chars(expDigits, expDigits + sizeof expDigits, e < 0 ? -e : e);
        expLen = int(res.ptr - expDigits);
    }

    const int IC = P.MantInt;
    const char16_t sep = P.Thousands ? rs.Thousand() : char16_t(0);
    // Digits that outnumber their placeholders are not lost: they go out in front of the first
    // placeholder. 1234 in "0" has three extra.
    const int nExtra = std::max(0, Pt + s - IC);
    const int nExtraExp = std::max(0, expLen - P.ExpCount);
    const size_t firstExp = size_t(P.FirstExp);
    // With ".00" the point comes before the first placeholder, so the integer digits of 12.5 must
    // go in front of the point.
    const size_t insertAt = std::min(size_t(P.FirstMant), size_t(P.PointPos));
    size_t pendingSpaces = 0;

    for (size_t idx = 0; idx <= P.Items.size(); ++idx) {
        if (idx == insertAt) {
            for (int m = IC + nExtra - 1; m >= IC; --m) {
                bool sig;
                out += mantDigit(m, sig);
                if (sep && m > 0 && m % 3 == 0)
                    out += sep;
            }
        }
        if (idx == firstExp && P.ExpCount > 0) {
            for (int m = P.ExpCount + nExtraExp - 1; m >= P.ExpCount; --m)
                out += char16_t(expDigits[expLen - m - 1]);
        }
        if (idx == P.Items.size())
            break;
        const TNumItem& it = P.Items[idx];
        switch (it.Kind) {
        case TNumItemKind::Lit:
            out += it.Ch;
            break;
        case TNumItemKind::DecimalSep:
            out += rs.Decimal();
            break;
        case TNumItemKind::Mantissa: {
            // Index counts placeholders from the left, m from the units place. In "#,##0.00" IC is
            // 4, so the first placeholder is m = 3 and the first decimal m = -1.
            int m = IC - int(it.Index) - 1;
            bool sig;
            char16_t ch = mantDigit(m, sig);
            bool written = false;
            if (sig) {
                out += ch;
                written = true;
            } else if (it.Ch == u'0') {
                out += u'0';
                written = true;
            } else if (it.Ch == u'?') {
                if (P.Denominator)
                    ++pendingSpaces;
                else
                    out += u' ';
            }
            // A separator follows only a digit really written, so 12 in "#,##0" has no leading
            // comma.
            if (written && sep && m > 0 && m % 3 == 0)
                out += sep;
            break;
        }
        case TNumItemKind::Exponent: {
            // Exponent digits are aligned to the right: with "E+00" and exponent 5 the first
            // placeholder has q = -1 and writes its 0.
            int m = P.ExpCount - int(it.Index) - 1;
            int q = expLen - m - 1;
            if (q >= 0)
                out += char16_t(expDigits[q]);
            else if (it.Ch == u'0')
                out += u'0';
            else if (it.Ch == u'?')
                out += u' ';
            break;
        }
        case TNumItemKind::ExpLetter:
            out += it.Ch;
            // A minus is always shown; a plus is left out only when the format was written with
            // "E-".
            if (e < 0)
                out += u'-';
            else if (!P.ExpMinus)
                out += u'+';
            break;
        }
    }
    out.append(pendingSpaces, u' ');
}

// Splits v into integer, numerator and denominator, then renders each through RenderNumeric with
// its own sub-part. Percent and commas are applied here from the outer part.
void RenderFraction(const TNumericPart& P, double v, const TRenderSettings& rs, std::u16string& out,
                    bool& zeroShown)
{
    if (P.ExpLetterPos < 0) {
        for (int i = 0; i < P.Percent; ++i)
            v *= 100;
        for (int i = 0; i < P.TrailingCommas; ++i)
            v /= 1000;
    }
    if (!std::isfinite(v)) {
        // Scaling can overflow a finite value. The error text replaces everything already in out,
        // not just this section's share.
        out = u"#NUM!";
        return;
    }
    double ip = 0, num = 0, den = 1;
    if (P.FixedDen > 0) {
        den = P.FixedDen;
        if (P.HasInteger) {
            ip = std::floor(v);
            num = std::nearbyint((v - ip) * den);
            // Rounding may fill the whole unit: 2.97 in "# ?/8" gives 7.76, so 8 eighths, which
            // becomes 3 and a zero numerator.
            if (num >= den) {
                ip += 1;
                num -= den;
            }
        } else {
            num = std::nearbyint(v * den);
        }
    } else {
        int digits = std::min(P.DenPlaceholders, 15);
        // The largest denominator that fits the placeholders: two give 99. The floor of 1 lets
        // BestFraction accept its first convergent even with no placeholders.
        double limit = std::max(1.0, std::pow(10.0, digits) - 1);
        // Without an integer part the whole value goes into the fraction, so 2.5 becomes 5/2.
        double f = v;
        if (P.HasInteger) {
            ip = std::floor(v);
            f = v - ip;
        }
        BestFraction(f, limit, num, den);
    }

    const size_t intStart = out.size();
    if (P.HasInteger) {
        RenderNumeric(*P.IntPart, ip, rs, out, zeroShown);
        // Zero must show something, so a blank integer part gets a 0. For 0.25 the blank stays.
        if (v == 0 && OnlyBlanks(out, intStart))
            out += u'0';
    }
    const size_t numStart = out.size();
    RenderNumeric(*P.NumPart, num, rs, out, zeroShown);
    if (!P.HasInteger && OnlyBlanks(out, numStart))
        out += u'0';
    // A blank numerator, as for 3 in "# ?/?", drops the slash and the denominator with it.
    if (!OnlyBlanks(out, numStart)) {
        out += u'/';
        RenderNumeric(*P.DenPart, den, rs, out, zeroShown);
    }
    RenderNumeric(*P.TailPart, 0, rs, out, zeroShown);
}

} // namespace

// Flags each position from which CompileNumeric would reach a placeholder. One backward pass
// reuses the answers for later positions, so any change to the steps of CompileNumeric must be
// made here too. For "E0" position 0 is unset, since the E swallows the 0 as its sign, while
// position 1 is set.
std::vector<uint8_t> PlaceholderStarts(std::u16string_view s)
{
    // CompileNumeric's steps up to its first placeholder, from the end back,
    // in each state that changes a step: a "/" seen (then a digit run is a
    // fixed denominator, once) and an exponent letter seen (the first takes
    // its sign with it).
    const size_t n = s.size();
    constexpr size_t States = 6;  // 3 fraction states x 2 exponent states
    // One row per state, each with an extra column for the end of the text, which stays 0.
    std::vector<uint8_t> found(States * (n + 1), 0);
    auto at = [&](size_t state, size_t p) -> uint8_t& { return found[state * (n + 1) + p]; };
    // Position of the next "]" at or after each index, or n when there is none.
    std::vector<size_t> closeAt(n + 1, n);
    for (size_t p = n; p-- > 0;)
        closeAt[p] = s[p] == u']' ? p : closeAt[p + 1];
    for (size_t p = n; p-- > 0;) {
        size_t prefixEnd;
        std::u16string_view currency;
        const TFormatSettings* culture;
        const bool prefix = ParseLocalePrefix(s, p, prefixEnd, currency, culture);
        const char16_t c = s[p];
        const size_t charLen = p + 1 < n ? CopyChar(s, p + 1, [](char16_t) {}) : 0;
        for (size_t state = 0; state < States; ++state) {
            size_t fraction = state / 2, exponent = state % 2;
            size_t next = p + 1;
            if (prefix) {
                next = prefixEnd;
            } else if (IsPlaceholder(c)) {
                at(state, p) = 1;
                continue;
            } else if (c >= u'1' && c <= u'9' && fraction == 1) {
                next = p;
                // The 15-digit limit must match the one in CompileNumeric, or the two would resume
                // at different positions.
                while (next < n && next - p < 15 && s[next] >= u'0' && s[next] <= u'9')
                    ++next;
                fraction = 2;
            } else {
                switch (c) {
                case u'/':
                    if (fraction == 0)
                        fraction = 1;
                    break;
                case u'E':
                case u'e':
                    if (p + 1 < n && exponent == 0) {
                        exponent = 1;
                        next = p + 2;
                    }
                    break;
                case u'[': next = closeAt[p] == n ? n : closeAt[p] + 1; break;
                case u'\\':
                case u'*':
                case u'_': next = p + 1 + charLen; break;
                case u'"': {
                    const size_t close = s.find(u'"', p + 1);
                    next = close == std::u16string_view::npos ? n : close + 1;
                    break;
                }
                default: break;
                }
            }
            // The state after this step and the position it leads to were settled earlier in the
            // backward pass, so a lookup is enough.
            at(state, p) = at(fraction * 2 + exponent, next);
        }
    }
    found.resize(n + 1);  // the first state's row: no "/" and no exponent yet
    return found;
}

// Turns the text from start into a list of items plus counts, then settles what needs the whole
// section: the point, the role of each comma and the fraction split. Fraction pieces are compiled
// again with allowFraction false, so the recursion ends after one level.
std::unique_ptr<TNumericPart> CompileNumeric(std::u16string_view s, size_t start, bool allowFraction)
{
    auto part = std::make_unique<TNumericPart>();
    TNumericPart& P = *part;
    auto& items = P.Items;
    const size_t n = s.size();
    int mantInt = -1;
    bool inExp = false;
    // Commas make no item; each keeps the index of the item that would follow it, to be judged
    // once the last placeholder is known.
    std::vector<size_t> commas;
    long slashPos = -1, denStart = -1, denEnd = -1;
    std::vector<size_t> numPositions;  // placeholders before the "/"
    auto lit = [&](char16_t c) { items.push_back({TNumItemKind::Lit, c, 0}); };

    size_t p = start;
    while (p < n) {
        size_t end;
        std::u16string_view currency;
        const TFormatSettings* culture;
        if (ParseLocalePrefix(s, p, end, currency, culture)) {
            for (char16_t c : currency)
                lit(c);
            p = end;
            continue;
        }
        const char16_t c = s[p];
        if (IsPlaceholder(c)) {
            if (inExp)
                items.push_back({TNumItemKind::Exponent, c, uint32_t(P.ExpCount++)});
            else
                items.push_back({TNumItemKind::Mantissa, c, uint32_t(P.MantCount++)});
            if (slashPos < 0) {
                numPositions.push_back(p);
            } else if (P.FixedDen < 0) {
                // Only the first unbroken run of placeholders after the slash is the denominator;
                // later ones fall into the tail.
                if (denStart < 0)
                    denStart = denEnd = long(p);
                else if (long(p) == denEnd + 1)
                    denEnd = long(p);
            }
            ++p;
            continue;
        }
        // A 0 cannot open a fixed denominator because it is a placeholder, but inside the run it
        // is a digit, so "/100" gives 100. The 15-digit limit keeps the value exact in a double.
        if (c >= u'1' && c <= u'9' && slashPos >= 0 && denStart < 0) {
            double value = 0;
            size_t q = p;
            while (q < n && q - p < 15 && s[q] >= u'0' && s[q] <= u'9') {
                value = value * 10 + (s[q] - u'0');
                lit(s[q]);
                ++q;
            }
            P.FixedDen = value;
            denStart = long(p);
            denEnd = long(q) - 1;
            p = q;
            continue;
        }
        switch (c) {
        case u'.':
            // Only the first point before an exponent divides the mantissa; later ones are still
            // printed.
            if (!inExp && mantInt < 0) {
                mantInt = P.MantCount;
                P.PointPos = int(items.size());
            }
            items.push_back({TNumItemKind::DecimalSep, c, 0});
            ++p;
            break;
        case u'%':
            ++P.Percent;
            lit(c);
            ++p;
            break;
        case u',':
            commas.push_back(items.size());
            ++p;
            break;
        case u'/':
            lit(c);
            if (allowFraction && slashPos < 0)
                slashPos = long(p);
            ++p;
            break;
        case u'E':
        case u'e':
            if (p + 1 >= n) {
                ++p;  // a final E is dropped
            } else if (P.ExpLetterPos < 0) {
                // The character after the E is consumed whatever it is, and only "-" has an
                // effect.
                P.ExpMinus = s[p + 1] == u'-';
                P.ExpLetterPos = int(items.size());
                items.push_back({TNumItemKind::ExpLetter, c, 0});
                inExp = true;
                p += 2;
            } else {
                lit(c);
                ++p;
            }
            break;
        case u'[': {
            // A colour or condition that is not first in its section is
            // skipped, as the section loop skips it; "[$" keeps its text.
            size_t close = s.find(u']', p);
            size_t stop = close == std::u16string_view::npos ? n : close;
            if (p + 1 < stop && s[p + 1] == u'$') {
                size_t r = s.find_first_of(u"-]", p + 2);
                size_t textEnd = r == std::u16string_view::npos ? n : r;
                for (size_t i = p + 2; i < textEnd; ++i)
                    lit(s[i]);
            }
            p = close == std::u16string_view::npos ? n : close + 1;
            break;
        }
        case u'\\':
            ++p;
            // Escaped characters become literals and lose any special meaning; a backslash at the
            // very end adds nothing.
            if (p < n)
                p += CopyChar(s, p, lit);
            break;
        case u'"': {
            size_t close = s.find(u'"', p + 1);
            size_t stop = close == std::u16string_view::npos ? n : close;
            for (size_t i = p + 1; i < stop; ++i)
                lit(s[i]);
            p = close == std::u16string_view::npos ? n : close + 1;
            break;
        }
        case u'*':
            ++p;
            // The character after "*" is written once, with no filling to a width.
            if (p < n)
                p += CopyChar(s, p, lit);
            break;
        case u'_':
            ++p;
            if (p < n) {
                // One space stands for the skipped character, even if that is a surrogate pair.
                lit(u' ');
                p += CopyChar(s, p, [](char16_t) {});
            }
            break;
        default:
            lit(c);
            ++p;
            break;
        }
    }

    if (mantInt < 0) {
        mantInt = P.MantCount;
        P.PointPos = P.ExpLetterPos >= 0 ? P.ExpLetterPos : int(items.size());
    }
    P.MantInt = mantInt;
    P.HasPlaceholders = P.MantCount + P.ExpCount > 0;

    int lastMant = -1;
    P.FirstMant = P.FirstExp = int(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].Kind == TNumItemKind::Mantissa) {
            lastMant = int(i);
            P.FirstMant = std::min(P.FirstMant, int(i));
        }
        if (items[i].Kind == TNumItemKind::Exponent)
            P.FirstExp = std::min(P.FirstExp, int(i));
    }
    // Walks back from the last comma. Those behind the last mantissa placeholder each divide by
    // 1000; the first one before it turns on grouping and ends the search. "#,##0,," yields
    // grouping and two divisions.
    for (size_t i = commas.size(); i-- > 0;) {
        if (lastMant >= 0 && int(commas[i]) <= lastMant) {
            P.Thousands = true;
            break;
        }
        ++P.TrailingCommas;
    }

    if (allowFraction && slashPos >= 0 && P.HasPlaceholders) {
        P.IsFraction = true;
        const size_t slash = size_t(slashPos);
        // The placeholders before the "/" form groups; the last group is the
        // numerator and anything before it the integer part.
        size_t numStart = start;
        if (!numPositions.empty()) {
            size_t i = numPositions.size() - 1;
            while (i > 0 && numPositions[i - 1] + 1 == numPositions[i])
                --i;
            if (i > 0) {
                P.HasInteger = true;
                numStart = numPositions[i];
            }
        }
        if (P.HasInteger)
            P.IntPart = CompileNumeric(s.substr(start, numStart - start), 0, false);
        P.NumPart = CompileNumeric(s.substr(numStart, slash - numStart), 0, false);
        size_t tailFrom;
        if (P.FixedDen > 0) {
            // The denominator's own digits are left out; a single "#" prints the number, with its
            // further digits going out as extra ones. Text between the slash and the number is
            // kept.
            std::u16string den(s.substr(slash + 1, size_t(denStart) - slash - 1));
            den += u'#';
            P.DenPart = CompileNumeric(den, 0, false);
            tailFrom = size_t(denEnd) + 1;
        } else if (denStart >= 0) {
            P.DenPart = CompileNumeric(s.substr(slash + 1, size_t(denEnd) - slash), 0, false);
            P.DenPart->Denominator = true;
            P.DenPlaceholders = int(denEnd - denStart + 1);
            tailFrom = size_t(denEnd) + 1;
        } else {
            // An empty part prints nothing but gives RenderFraction a valid object to dereference.
            P.DenPart = CompileNumeric(std::u16string_view(), 0, false);
            tailFrom = slash + 1;
        }
        // The added "#" gives the tail a placeholder, without which RenderNumeric would skip its
        // literals. Rendered with 0, it writes nothing itself.
        std::u16string tail = u"#";
        tail += s.substr(tailFrom);
        P.TailPart = CompileNumeric(tail, 0, false);
    }
    return part;
}

// Entry point for whole sections and for the pieces of a fraction. It writes no sign, so absValue
// must not be negative. A part without placeholders writes nothing, not even its literals.
void RenderNumeric(const TNumericPart& part, double absValue, const TRenderSettings& rs, std::u16string& out,
                   bool& zeroShown)
{
    if (!part.HasPlaceholders)
        return;
    if (!std::isfinite(absValue)) {
        out = u"#NUM!";
        return;
    }
    if (part.IsFraction)
        RenderFraction(part, absValue, rs, out, zeroShown);
    else
        RenderPlain(part, absValue, rs, out, zeroShown);
}

} // namespace zv::nf
