#include "model/PackageParts.h"

#include <cctype>

#include "core/CodePages.h"

namespace zv {

namespace {

enum class TUnicodeForm { Utf8, Utf16LE, Utf16BE, Utf32LE, Utf32BE };

TUnicodeForm DetectBomEncoding(TByteSpan b)
{
    if (b.size() <= 4)
        return TUnicodeForm::Utf8;
    if (b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF)
        return TUnicodeForm::Utf32BE;
    if (b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0)
        return TUnicodeForm::Utf32LE;
    // A signature followed by zero bytes is not taken as UTF-16 (XML 1.0, Appendix F).
    if (b[0] == 0xFE && b[1] == 0xFF && (b[2] != 0 || b[3] != 0))
        return TUnicodeForm::Utf16BE;
    if (b[0] == 0xFF && b[1] == 0xFE && b[2] != 0)
        return TUnicodeForm::Utf16LE;
    if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return TUnicodeForm::Utf8;
    if (b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] != 0)
        return TUnicodeForm::Utf32BE;
    if (b[0] != 0 && b[1] == 0 && b[2] == 0 && b[3] == 0)
        return TUnicodeForm::Utf32LE;
    if (b[0] == 0 && b[1] != 0)
        return TUnicodeForm::Utf16BE;
    if (b[0] != 0 && b[1] == 0)
        return TUnicodeForm::Utf16LE;
    return TUnicodeForm::Utf8;
}

void AppendCodePoint(std::u16string& out, uint32_t cp)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))
        cp = 0xFFFD;
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

std::u16string DecodeUnicode(TUnicodeForm form, TByteSpan b)
{
    std::u16string out;
    switch (form) {
    case TUnicodeForm::Utf8: return DecodeCodePage(65001, b);
    case TUnicodeForm::Utf16LE:
    case TUnicodeForm::Utf16BE:
        out.reserve(b.size() / 2);
        for (size_t i = 0; i + 1 < b.size(); i += 2)
            out.push_back(form == TUnicodeForm::Utf16LE ? static_cast<char16_t>(b[i] | (b[i + 1] << 8))
                                                        : static_cast<char16_t>((b[i] << 8) | b[i + 1]));
        return out;
    case TUnicodeForm::Utf32LE:
    case TUnicodeForm::Utf32BE:
        out.reserve(b.size() / 4);
        for (size_t i = 0; i + 3 < b.size(); i += 4)
            AppendCodePoint(out, form == TUnicodeForm::Utf32LE
                                     ? (uint32_t(b[i]) | uint32_t(b[i + 1]) << 8 | uint32_t(b[i + 2]) << 16 |
                                        uint32_t(b[i + 3]) << 24)
                                     : (uint32_t(b[i]) << 24 | uint32_t(b[i + 1]) << 16 | uint32_t(b[i + 2]) << 8 |
                                        uint32_t(b[i + 3])));
        return out;
    }
    return out;
}

bool IsXmlSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The value of encoding="..." in an XML declaration; empty without one.
std::u16string DeclaredEncoding(std::u16string_view text)
{
    if (!text.starts_with(u"<?xml"))
        return {};
    size_t i = 5;
    while (i < text.size() && !text.substr(i).starts_with(u"?>")) {
        if (IsXmlSpace(text[i])) {
            ++i;
            continue;
        }
        if (text.substr(i).starts_with(u"encoding")) {
            i += 8;
            while (i < text.size() && IsXmlSpace(text[i]))
                ++i;
            if (i >= text.size() || text[i] != u'=')
                return {};
            ++i;
            while (i < text.size() && IsXmlSpace(text[i]))
                ++i;
            if (i >= text.size() || (text[i] != u'"' && text[i] != u'\''))
                return {};
            const size_t end = text.find(text[i], i + 1);
            return end == std::u16string_view::npos ? std::u16string() : std::u16string(text.substr(i + 1, end - i - 1));
        }
        while (i < text.size() && !IsXmlSpace(text[i]))
            ++i;
    }
    return {};
}

// The code page of an 8-bit encoding name; 0 for a name of no such page.
int CodePageOfName(std::u16string name)
{
    for (char16_t& c : name)
        if (c < 0x80)
            c = static_cast<char16_t>(std::tolower(static_cast<int>(c)));
    if (name.starts_with(u"windows-125") && name.size() == 12 && name[11] >= u'0' && name[11] <= u'8')
        return 1250 + (name[11] - u'0');
    if (name == u"iso-8859-1" || name == u"latin1" || name == u"us-ascii" || name == u"ascii")
        return 1252;
    if (name == u"shift_jis")
        return 932;
    if (name == u"gb2312" || name == u"gbk")
        return 936;
    if (name == u"big5")
        return 950;
    return 0;
}

} // namespace

std::u16string DecodeXmlBytes(TByteSpan bytes)
{
    const TUnicodeForm form = DetectBomEncoding(bytes);
    if (form == TUnicodeForm::Utf8) {
        // An 8-bit page named by the declaration; Unicode names keep UTF-8.
        size_t end = 1;
        while (end < bytes.size() && bytes[end] != '>')
            ++end;
        if (end < bytes.size()) {
            const std::u16string declaration = DecodeCodePage(65001, bytes.first(end + 1));
            const std::u16string name = DeclaredEncoding(declaration);
            const int codePage = name.empty() ? 0 : CodePageOfName(name);
            if (codePage != 0)
                return DecodeCodePage(codePage, bytes);
        }
    }
    return DecodeUnicode(form, bytes);
}

} // namespace zv
