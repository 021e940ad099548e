/*
 * Decides whether a text may serve as a defined name, and converts built-in names between their
 * long "_xlnm." text and a one-character internal form. That character's value is the name's
 * position in a single table, which both conversions read. Validation recognises only the internal
 * form as built in, so long text has to be converted first to be flagged.
 */
#include "core/CharClass.h"
#include "core/DefinedNameSyntax.h"

#include <array>

namespace zv {

namespace {

// The order is the encoding: moving an entry changes the code of its name.
constexpr std::array<std::u16string_view, BuiltInNameCount> BuiltInNames = {
    u"_xlnm.Consolidate_Area", u"_xlnm.Auto_Open",       u"_xlnm.Auto_Close",      u"_xlnm.Extract",
    u"_xlnm.Database",         u"_xlnm.Criteria",        u"_xlnm.Print_Area",      u"_xlnm.Print_Titles",
    u"_xlnm.Recorder",         u"_xlnm.Data_Form",       u"_xlnm.Auto_Activate",   u"_xlnm.Auto_Deactivate",
    u"_xlnm.Sheet_Title",      u"_xlnm._FilterDatabase",
};

// Below "A" only the dot, digits and "?" pass, so spaces, "$" and "!" are refused; from "A" up
// only the listed characters are.
bool IsInvalidNameChar(char16_t c)
{
    if (c < u'A')
        return !(c == u'.' || (c >= u'0' && c <= u'9') || c == u'?');
    switch (c) {
    case u'[': case u']': case u'{': case u'}': case u'~':
    case 0xA2: case 0xA3: case 0xA5: case 0xA6: case 0xA9: case 0xBB:
        return true;
    default:
        return (c >= 0x7F && c <= 0xA0) || (c >= 0xAB && c <= 0xAE);
    }
}

// Letters then digits, each optionally after "$", inside the largest grid.
bool IsA1Reference(std::u16string_view t)
{
    size_t i = 0;
    if (i < t.size() && t[i] == u'$')
        ++i;
    int64_t col = 0;
    size_t letters = 0;
    while (i < t.size() && IsAsciiLetter(t[i]) && letters < 4) {
        // Bijective base 26, A being 1: "XFD" gives (24 * 26 + 6) * 26 + 4 = 16384, the last
        // column, so "XFD1" is a reference while "XFE1" can be a name.
        col = col * 26 + (AsciiUpper(t[i]) - u'A' + 1);
        ++i;
        ++letters;
    }
    if (letters == 0 || letters > 3 || col > 16384)
        return false;
    if (i < t.size() && t[i] == u'$')
        ++i;
    int64_t row = 0;
    size_t digits = 0;
    // The digit cap keeps the row small; a longer run leaves text over and fails the end test.
    while (i < t.size() && IsDigit(t[i]) && digits < 8) {
        row = row * 10 + (t[i] - u'0');
        ++i;
        ++digits;
    }
    return digits > 0 && i == t.size() && row >= 1 && row <= 1048576;
}

// One R1C1 part after its letter: digits, or a bracketed offset, or nothing.
size_t SkipR1C1Part(std::u16string_view t, size_t i)
{
    if (i < t.size() && t[i] == u'[') {
        size_t j = i + 1;
        if (j < t.size() && (t[j] == u'-' || t[j] == u'+'))
            ++j;
        const size_t digitsFrom = j;
        while (j < t.size() && IsDigit(t[j]))
            ++j;
        if (j == digitsFrom || j >= t.size() || t[j] != u']')
            return std::u16string_view::npos;
        return j + 1;
    }
    while (i < t.size() && IsDigit(t[i]))
        ++i;
    return i;
}

// Either part may be missing and numbers have no upper limit, so "R", "c" and "RC" count as
// references too.
bool IsR1C1Reference(std::u16string_view t)
{
    size_t i = 0;
    bool any = false;
    if (i < t.size() && AsciiUpper(t[i]) == u'R') {
        i = SkipR1C1Part(t, i + 1);
        if (i == std::u16string_view::npos)
            return false;
        any = true;
    }
    if (i < t.size() && AsciiUpper(t[i]) == u'C') {
        i = SkipR1C1Part(t, i + 1);
        if (i == std::u16string_view::npos)
            return false;
        any = true;
    }
    return any && i == t.size();
}

} // namespace

std::u16string_view BuiltInNameText(int32_t code)
{
    return code >= 0 && code < BuiltInNameCount ? BuiltInNames[static_cast<size_t>(code)] : std::u16string_view();
}

bool IsValidRangeName(std::u16string_view text, bool& isBuiltIn)
{
    isBuiltIn = false;
    if (text.empty() || text.size() > 254)
        return false;
    // Must precede the character check, which would refuse these control codes.
    if (text.size() == 1 && text[0] <= 13) {
        isBuiltIn = true;
        return true;
    }
    for (char16_t c : text)
        if (IsInvalidNameChar(c))
            return false;
    // Digits, dots and "?" are allowed later in a name but cannot start it.
    if (text[0] < u'A' || text[0] == 0x061F)
        return false;
    if (IsA1Reference(text) || IsR1C1Reference(text))
        return false;
    return !EqualsIgnoreAsciiCase(text, u"TRUE") && !EqualsIgnoreAsciiCase(text, u"FALSE");
}

// The match is exact, case included; other text comes back unchanged. "_xlnm.Print_Area" becomes
// the single character 6.
std::u16string BuiltInNameToInternal(std::u16string_view text, bool& isBuiltIn)
{
    for (int32_t code = 0; code < BuiltInNameCount; ++code) {
        if (text == BuiltInNames[static_cast<size_t>(code)]) {
            isBuiltIn = true;
            return std::u16string(1, static_cast<char16_t>(code));
        }
    }
    isBuiltIn = false;
    return std::u16string(text);
}

std::u16string InternalNameToBuiltIn(std::u16string_view text)
{
    if (text.size() == 1 && text[0] < BuiltInNameCount)
        return std::u16string(BuiltInNames[text[0]]);
    return std::u16string(text);
}

} // namespace zv
