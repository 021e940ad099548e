/*
 * Scans a format text once from left to right, copying ordinary characters and replacing each
 * valid placeholder with its argument rendered by kind. The public functions differ in where the
 * decimal separator comes from, and they all end in Format, which does the parsing and appends to
 * one output string. A malformed placeholder raises nothing: its brace is lost and the rest is
 * copied as text.
 */
#include "core/StrFormat.h"

#include "core/FormulaSyntax.h"
#include "core/NumberConversions.h"

#include "platform/FormatSettings.h"
#include "platform/Utf.h"

#include <charconv>

namespace zv {

// The text is converted here, at construction, so AsText already holds UTF-16 when Format appends
// it.
TFormatArg::TFormatArg(std::string_view v) : kind_(Kind::Text), text_(Utf8ToUtf16(v)) {}

namespace {

// Widening goes through unsigned char so that a byte above 0x7F would not be sign-extended into a
// wrong code unit.
void AppendAscii(std::u16string& out, std::string_view s)
{
    for (char c : s)
        out.push_back(static_cast<unsigned char>(c));
}

// Honours only "X" or "x" with an optional minimum width; any other format gives plain decimal.
// 255 with "X4" gives "00FF", and -1 gives "FFFFFFFF" because the value is converted to unsigned
// first.
void RenderInt32(std::u16string& out, int32_t value, std::u16string_view fmt)
{
    if (!fmt.empty() && (fmt[0] == u'X' || fmt[0] == u'x')) {
        int digits = 1;
        std::u16string_view rest = fmt.substr(1);
        if (!rest.empty()) {
            int n = 0;
            bool valid = true;
            for (char16_t c : rest) {
                // The bound is tested before the multiplication, so n stays near one million at
                // most and cannot overflow. A bad width is ignored and digits stays 1.
                if (c < u'0' || c > u'9' || n > 100000) { valid = false; break; }
                n = n * 10 + (c - u'0');
            }
            if (valid)
                digits = n;
        }
        char buf[16];
        auto [p, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<uint32_t>(value), 16);
        (void)ec;
        std::string hex(buf, p);
        for (char& c : hex)
            if (fmt[0] == u'X' && c >= 'a' && c <= 'f')
                c = static_cast<char>(c - 'a' + 'A');
        // The width only pads: a longer number is never cut.
        if (static_cast<int>(hex.size()) < digits)
            out.append(static_cast<size_t>(digits) - hex.size(), u'0');
        AppendAscii(out, hex);
        return;
    }
    char buf[16];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    AppendAscii(out, std::string_view(buf, p - buf));
}

std::u16string Format(std::u16string_view format, TFormatArgs args, char16_t decimalSeparator)
{
    std::u16string out;
    out.reserve(format.size() + 16);
    const int argsHigh = static_cast<int>(args.size()) - 1;
    size_t i = 0;
    const size_t n = format.size();
    while (i < n) {
        char16_t c = format[i];
        if (c != u'{') {
            out.push_back(c);
            ++i;
            continue;
        }
        // Try to read a placeholder after the brace.
        size_t j = i + 1;
        int index = 0;
        bool valid = true;
        while (j < n && format[j] >= u'0' && format[j] <= u'9') {
            // Stops a long digit run before index can overflow; such a placeholder counts as
            // malformed.
            if (index > 100) { valid = false; break; }
            index = index * 10 + (format[j] - u'0');
            ++j;
        }
        // Without digits index is still 0, so "{}" takes the first argument.
        if (valid && (index < 0 || index > argsHigh))
            valid = false;
        std::u16string_view fmt;
        if (valid && j < n && format[j] == u':') {
            size_t close = format.find(u'}', j + 1);
            if (close == std::u16string_view::npos) {
                valid = false;
            } else {
                fmt = format.substr(j + 1, close - j - 1);
                j = close;
            }
        }
        if (valid && (j >= n || format[j] != u'}'))
            valid = false;
        if (!valid) {
            // Scanning resumes right after the brace, so with the argument 7 the text "{{0}}"
            // gives "7}": the first brace goes, "{0}" is filled and the last brace is ordinary.
            ++i;  // the "{" is dropped; what follows is ordinary text
            continue;
        }
        const TFormatArg& a = args[static_cast<size_t>(index)];
        switch (a.GetKind()) {
        case TFormatArg::Kind::Int32: RenderInt32(out, static_cast<int32_t>(a.AsInt()), fmt); break;
        case TFormatArg::Kind::Int64: {
            // The longest result, the smallest 64-bit value, takes 20 characters, so the
            // conversion cannot run out of room.
            char buf[24];
            auto [p, ec] = std::to_chars(buf, buf + sizeof buf, a.AsInt());
            (void)ec;
            AppendAscii(out, std::string_view(buf, p - buf));
            break;
        }
        case TFormatArg::Kind::Bool: out += BoolToFormulaText(a.AsInt() != 0); break;
        case TFormatArg::Kind::Char: out.push_back(static_cast<char16_t>(a.AsInt())); break;
        case TFormatArg::Kind::Double: out += FormatGeneral(a.AsDouble(), 15, 0, decimalSeparator); break;
        case TFormatArg::Kind::Text: out += a.AsText(); break;
        case TFormatArg::Kind::Nothing: break;
        }
        // Continues behind the closing brace of the format text, so braces inside an inserted
        // argument are never parsed.
        i = j + 1;
    }
    return out;
}

} // namespace

std::u16string StrFormat(std::u16string_view format, TFormatArgs args)
{
    return Format(format, args, GetFormatSettings().Settings().DecimalSeparator);
}

std::u16string StrFormatInvariant(std::u16string_view format, TFormatArgs args)
{
    return Format(format, args, InvariantFormatSettings().Settings().DecimalSeparator);
}

std::u16string StrFormat(std::u16string_view format, std::initializer_list<TFormatArg> args)
{
    // The span borrows the list's storage, which lives until the call is over.
    return StrFormat(format, TFormatArgs(args.begin(), args.size()));
}

std::u16string StrFormatInvariant(std::u16string_view format, std::initializer_list<TFormatArg> args)
{
    return StrFormatInvariant(format, TFormatArgs(args.begin(), args.size()));
}

} // namespace zv
