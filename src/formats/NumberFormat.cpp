// Rendering of a value through a number format: section choice, the section
// loop replayed from its compiled operations, the sign rule, General.
#include "formats/NumberFormat.h"

#include "core/DateSerial.h"
#include "core/SingleFormulaValue.h"
#include "formats/NumberFormatInternal.h"
#include "platform/FormatSettings.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace zv {

namespace nf {

namespace {

// Turns a number, a date-time or a string into display text through a format string. The entry
// points clear the result, fetch the parsed sections, pick one and either take a shortcut (empty
// format, system long date or time, overflow text) or replay its compiled operations in
// RenderNumberSection. Digits are made from the absolute value, so the minus is decided apart from
// them: mostly after the replay, when it is known whether a non-zero digit was shown. Strings skip
// the operations and walk the raw text of the fourth section.
void AppendWhole(std::u16string& out, double whole, bool negative, uint32_t digits)
{
    // The sign goes before the zero padding and does not count towards digits: 5 with two digits
    // and a sign gives "-05".
    if (negative)
        out += u'-';
    // Fixed notation of the largest double takes 309 digits, so the buffer holds every finite
    // value.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, whole, std::chars_format::fixed, 0);
    size_t len = size_t(r.ptr - buf);
    for (size_t i = len; i < digits; ++i)
        out += u'0';
    for (size_t i = 0; i < len; ++i)
        out += char16_t(buf[i]);
}

void RenderElapsed(char16_t unit, uint32_t digits, double x, bool dates1904, int roundDigits, std::u16string& out)
{
    const double perSecondUnit[] = {1, 10, 100, 1000};
    if (roundDigits >= 0) {
        // The section shows seconds: count whole units of its shown precision,
        // so that the elapsed part and the clock parts agree.
        double scale = perSecondUnit[std::min(roundDigits, 3)];
        double t = x * 86400.0 * scale;
        // Below this bound, just under 2^53, a double still holds each whole number exactly and
        // the conversion to long long is defined. NaN and infinity fail the test and reach the
        // check further down.
        if (std::fabs(t) < 9.0e15) {
            long long total = roundDigits > 0 ? (long long)std::nearbyint(t) : std::llround(t);
            long long per = (unit == u'H' ? 3600 : unit == u'M' ? 60 : 1) * (long long)scale;
            // Rounding comes before the division so that a carry reaches the larger unit. With x =
            // 0.999999 and roundDigits 0, t is 86399.9136, total becomes 86400 and the hour count
            // is 24, not 23.
            long long whole = (total < 0 ? -total : total) / per;
            // In the 1904 system the sign is left to RenderNumberSection. A count of zero gets
            // none here.
            AppendWhole(out, double(whole), !dates1904 && total < 0 && whole > 0, digits);
            return;
        }
    }
    double v = unit == u'H' ? x * 24 : unit == u'M' ? x * 1440 : x * 86400;
    if (unit != u'S' && std::isfinite(v)) {
        // A value a hair below a whole hour or minute reads as that whole one
        // when its clock shows zero minutes (or seconds).
        double w = std::copysign(std::fabs(v) + 1.0 / 86400, v);
        if (std::trunc(w) != std::trunc(v) && !SerialOutOfRange(dates1904, std::fabs(x))) {
            TDateFields f;
            SerialToFields(std::fabs(x), dates1904, -1, f);
            if ((unit == u'H' ? f.Minute : f.Second) == 0)
                v = w;
        }
    }
    if (!std::isfinite(v)) {
        out += u"#NUM!";
        return;
    }
    double whole = std::floor(std::fabs(v));
    AppendWhole(out, whole, !dates1904 && v < 0 && whole > 0, digits);
}

} // namespace

void RenderNumberSection(const TCompiledSection& cs, double x, bool noSign, bool dates1904,
                         const TFormatSettings& settings, std::u16string& out)
{
    // Both pointers start at the same settings. SetLocale later replaces Names alone, so the
    // separators stay those of the caller.
    TRenderSettings rs{&settings, &settings};
    const double ax = std::fabs(x);
    // Starts true so that a section writing no non-zero digit gets no minus: -0.001 under "0.00"
    // reads "0.00".
    bool zeroShown = true;
    bool overflowed = false;
    for (const TOp& op : cs.Ops) {
        switch (op.Kind) {
        case TOpKind::Literal:
            out.append(cs.Pool, op.Arg, op.Len);
            break;
        case TOpKind::SetLocale:
            rs.Names = op.Ptr;
            break;
        case TOpKind::Elapsed:
            RenderElapsed(char16_t(op.Arg), op.Len, x, dates1904, cs.RoundDigits, out);
            break;
        case TOpKind::DateChunk: {
            const TDateChunk& chunk = cs.Chunks[op.Arg];
            // In the 1904 system a negative date renders its absolute value and takes a minus in
            // front. In the 1900 system it becomes the overflow text.
            double serial = dates1904 ? ax : x;
            if (serial < 0 || SerialOutOfRange(dates1904, serial)) {
                // Assigning replaces what earlier operations wrote, including a minus that
                // RenderDateTime put there.
                out.assign(FormatOverflowText);
                overflowed = true;
                break;
            }
            TDateFields f;
            SerialToFields(serial, dates1904, cs.RoundDigits, f);
            RenderDateChunk(chunk, f, rs, out, 0);
            break;
        }
        case TOpKind::Numeric:
            RenderNumeric(*cs.Numerics[op.Arg], ax, rs, out, zeroShown);
            break;
        case TOpKind::ZeroShown:
            zeroShown = op.Arg != 0;
            break;
        case TOpKind::At:
            // Passes the signed x, so AppendGeneral writes the minus itself. That is why AtSeen
            // blocks a second one below.
            AppendGeneral(out, x, 15, rs.Decimal(), false);
            break;
        case TOpKind::General:
            AppendGeneral(out, ax, 15, rs.Decimal(), false);
            zeroShown = false;
            break;
        case TOpKind::Fallback:
            // Nothing recognisable: the plain number. It shows the number
            // itself, so its sign follows the section like any digits would.
            out.clear();
            // This branch returns before the common sign rule and so applies its own, which does
            // not look at zeroShown.
            if (x < 0 && !noSign && !cs.AtSeen && !((cs.HasDate || cs.HasTime) && !dates1904))
                out += u'-';
            AppendGeneral(out, ax, 15, rs.Decimal(), false);
            return;
        }
    }
    // A value that could not be shown gets no sign before the overflow text.
    bool minus = x < 0 && !overflowed && !cs.AtSeen && !((cs.HasDate || cs.HasTime) && !dates1904) &&
                 !(zeroShown && !cs.HasDate && !cs.HasTime) && !noSign;
    if (minus)
        out.insert(out.begin(), u'-');
}

} // namespace nf

namespace {

const TFormatSettings& SettingsInForce() { return GetFormatSettings().Settings(); }

void RenderSystemPattern(const nf::TCompiledSection& cs, const nf::TDateFields& f, TNumberFormatResult& out)
{
    const TFormatSettings& s = SettingsInForce();
    nf::TRenderSettings rs{&s, &s};
    nf::RenderPattern(cs.SystemLongDate ? s.LongDateFormat : s.LongTimeFormat, f, rs, out.Text, 1);
}

} // namespace

void RenderNumber(double x, std::u16string_view format, bool dates1904, TNumberFormatResult& out)
{
    out.Clear();
    if (format.empty()) {
        AppendGeneralNumber(out.Text, x);
        return;
    }
    const nf::TFormatSections& fs = nf::GetFormatSections(format);
    nf::TSelection sel = nf::SelectSection(fs, x);
    // Found and Undefined must be tested before Index is used to pick a section.
    if (!sel.Found) {
        out.Text.assign(FormatOverflowText);
        return;
    }
    if (sel.Undefined) {
        AppendGeneralNumber(out.Text, x);
        return;
    }
    const nf::TSectionInfo& sec = fs.Sections[sel.Index];
    const nf::TCompiledSection& cs = *sec.Compiled;
    if (cs.SystemLongDate || cs.SystemLongTime) {
        // Exactly one flag is set, and the date wins if both are marked, matching the choice in
        // RenderSystemPattern. The flags stay set even when the overflow text is shown.
        out.HasDate = cs.SystemLongDate;
        out.HasTime = !cs.SystemLongDate;
        // Negative values overflow here in both date systems, unlike date chunks in an ordinary
        // section.
        if (x < 0 || nf::SerialOutOfRange(dates1904, x)) {
            out.Text.assign(FormatOverflowText);
            return;
        }
        nf::TDateFields f;
        nf::SerialToFields(x, dates1904, 0, f);
        RenderSystemPattern(cs, f, out);
        return;
    }
    // Set only after the system patterns have returned, so those results carry no colour.
    out.Color = sec.Color;
    nf::RenderNumberSection(cs, x, sel.NoSign, dates1904, SettingsInForce(), out.Text);
    out.HasDate = cs.HasDate;
    out.HasTime = cs.HasTime;
}

void RenderDateTime(double dateTime, std::u16string_view format, bool dates1904, TNumberFormatResult& out)
{
    out.Clear();
    if (format.empty()) {
        out.Text = DateTimeText(dateTime, SettingsInForce());
        return;
    }
    double serial = 0;
    // The serial serves section choice and ordinary rendering; General text and the system
    // patterns work from the original dateTime.
    if (!TryDateTimeToExcelSerial(dates1904, dateTime, serial)) {
        out.Text.assign(FormatOverflowText);
        return;
    }
    const nf::TFormatSections& fs = nf::GetFormatSections(format);
    nf::TSelection sel = nf::SelectSection(fs, serial);
    if (!sel.Found) {
        out.Text.assign(FormatOverflowText);
        return;
    }
    if (sel.Undefined) {
        out.Text = DateTimeText(dateTime, SettingsInForce());
        return;
    }
    const nf::TSectionInfo& sec = fs.Sections[sel.Index];
    const nf::TCompiledSection& cs = *sec.Compiled;
    if (cs.SystemLongDate || cs.SystemLongTime) {
        out.HasDate = cs.SystemLongDate;
        out.HasTime = !cs.SystemLongDate;
        nf::TDateFields f;
        if (!nf::DateTimeToFields(dateTime, f)) {
            out.Text.assign(FormatOverflowText);
            return;
        }
        RenderSystemPattern(cs, f, out);
        return;
    }
    out.Color = sec.Color;
    out.HasDate = cs.HasDate;
    out.HasTime = cs.HasTime;
    if (serial >= 0) {
        nf::RenderNumberSection(cs, serial, sel.NoSign, dates1904, SettingsInForce(), out.Text);
    } else if (dates1904) {
        // The minus is written first and the serial passed on as positive, so RenderNumberSection
        // sees x above zero and adds no second sign.
        out.Text += u'-';
        nf::RenderNumberSection(cs, -serial, sel.NoSign, dates1904, SettingsInForce(), out.Text);
    } else {
        out.Text.assign(FormatOverflowText);
    }
}

void RenderString(std::u16string_view text, std::u16string_view format, TNumberFormatResult& out)
{
    out.Clear();
    if (format.empty()) {
        out.Text.assign(text);
        return;
    }
    const nf::TFormatSections& fs = nf::GetFormatSections(format);
    // Without a fourth section the text passes unchanged. It takes the first section's colour only
    // when that section is just the colour or colour plus General, so "[Red]" colours a string but
    // "[Red]0.00" does not.
    if (fs.Count != 4) {
        const nf::TSectionInfo& first = fs.Sections[0];
        if (first.ColorOnlyOrGeneral)
            out.Color = first.Color;
        out.Text.assign(text);
        return;
    }
    const nf::TSectionInfo& sec = fs.Sections[3];
    const std::u16string& s = sec.Text;
    out.Color = sec.Color;
    size_t p = sec.ColorEnd;
    const size_t n = s.size();
    // Each pass takes at most one bracket, one literal token and one "@", in that order. Every "@"
    // inserts the whole text again.
    while (p < n) {
        const size_t passStart = p;
        if (s[p] == u'[') {
            if (p + 1 < n && s[p + 1] == u'$') {
                // Only the currency text is kept from such a bracket. For "[$kr-41D]" at p = 0, r
                // is 4, "kr" is appended and p moves to 9. Other brackets write nothing, and an
                // unclosed one consumes the rest of the section.
                size_t r = s.find_first_of(u"-]", p + 2);
                out.Text.append(s, p + 2, (r == std::u16string::npos ? n : r) - (p + 2));
            }
            size_t close = s.find(u']', p);
            p = close == std::u16string::npos ? n : close + 1;
        }
        if (p < n)
            p += nf::LiteralToken(s, p, out.Text);
        if (p < n && s[p] == u'@') {
            out.Text.append(text);
            ++p;
        }
        // A pass that consumed nothing would loop forever. The partial output is dropped and the
        // plain text shown instead.
        if (p == passStart) {
            out.Text.assign(text);
            return;
        }
    }
}

bool FormatKeepsStringRuns(std::u16string_view format)
{
    // The empty format is tested first, so it is never looked up among the parsed formats.
    return format.empty() || !nf::GetFormatSections(format).HasTextSection();
}

void AppendGeneralNumber(std::u16string& out, double x)
{
    double a = std::fabs(x);
    // Eleven digits let an 11-digit whole number such as 12345678901 show in full. From 1E11 on
    // the exponent exceeds the precision of 6, which forces scientific form: 123456789012 gives
    // "1.23457E+11". NaN fails both comparisons and also gets 6.
    int precision = a < 1e10 ? 10 : a < 1e11 ? 11 : 6;
    nf::AppendGeneral(out, x, precision, SettingsInForce().DecimalSeparator, true);
}

std::u16string FormatGeneralNumber(double x)
{
    std::u16string s;
    AppendGeneralNumber(s, x);
    return s;
}

} // namespace zv
