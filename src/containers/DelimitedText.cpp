/*
 * Turns the bytes of a delimited text into UTF-16, guesses its delimiter and splits it into
 * fields. Decoding settles the code page from a byte-order mark, the caller's choice or a UTF-8
 * check, and drops the mark. The delimiter guess looks at the first record only. The reader then
 * walks the text once, field by field: its methods share one position, which moves only forward,
 * and each field comes back with what ended it.
 */
#include "containers/DelimitedText.h"

#include "core/CodePages.h"
#include "platform/Utf.h"

#include <array>

namespace zv {

namespace {

constexpr int CodePageUtf16LE = 1200;
constexpr int CodePageUtf16BE = 1201;
constexpr int CodePageUtf8 = 65001;

bool StartsWith(TByteSpan bytes, std::initializer_list<uint8_t> mark)
{
    if (bytes.size() < mark.size())
        return false;
    size_t i = 0;
    for (const uint8_t b : mark)
        if (bytes[i++] != b)
            return false;
    return true;
}

// The code page a byte-order mark announces and the mark's length; 0 when none.
int MarkedCodePage(TByteSpan bytes, size_t& markLength)
{
    if (StartsWith(bytes, {0xEF, 0xBB, 0xBF})) {
        markLength = 3;
        return CodePageUtf8;
    }
    // Both UTF-16 marks are two bytes long; the length falls back to 0 below when neither matches,
    // so a caller can skip by it unconditionally.
    markLength = 2;
    if (StartsWith(bytes, {0xFF, 0xFE}))
        return CodePageUtf16LE;
    if (StartsWith(bytes, {0xFE, 0xFF}))
        return CodePageUtf16BE;
    markLength = 0;
    return 0;
}

// Length of the mark of codePage at the start of bytes, 0 when it is not there.
size_t OwnMarkLength(TByteSpan bytes, int codePage)
{
    size_t length = 0;
    return MarkedCodePage(bytes, length) == codePage ? length : 0;
}

// Well-formed UTF-8: no stray continuation bytes, no overlong or surrogate
// forms, nothing above U+10FFFF; a sequence cut by the end counts as invalid.
bool IsValidUtf8(TByteSpan bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        const uint8_t b = bytes[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        uint32_t cp = 0;
        // C0 and C1 could only start overlong forms and F5 upwards would pass U+10FFFF, so these
        // lead bytes fail here along with stray continuation bytes.
        if (b >= 0xC2 && b <= 0xDF)
            length = 2, cp = b & 0x1F;
        else if (b >= 0xE0 && b <= 0xEF)
            length = 3, cp = b & 0x0F;
        else if (b >= 0xF0 && b <= 0xF4)
            length = 4, cp = b & 0x07;
        else
            return false;
        // Keeps the loop below inside the bytes; i is less than the size here, so the subtraction
        // cannot wrap.
        if (bytes.size() - i < length)
            return false;
        for (size_t k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (bytes[i + k] & 0x3F);
        }
        // The lead byte alone does not rule these out: E0 80 80 gives 0, ED A0 80 gives D800 and
        // F4 90 80 80 gives 110000.
        if ((length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += length;
    }
    return true;
}

} // namespace

std::u16string DecodeDelimitedText(TByteSpan bytes, int codePage, bool detectBom)
{
    if (detectBom) {
        size_t markLength = 0;
        if (const int marked = MarkedCodePage(bytes, markLength)) {
            codePage = marked;
            bytes = bytes.subspan(markLength);
        }
    }
    // Code page 0 asks for a guess: E9 20 is not UTF-8 and selects the ANSI page, while plain
    // ASCII or empty input counts as UTF-8.
    if (codePage == 0)
        codePage = IsValidUtf8(bytes.subspan(OwnMarkLength(bytes, CodePageUtf8))) ? CodePageUtf8
                                                                                    : DefaultAnsiCodePage;
    // A mark of the chosen encoding is never text, even when not looked for.
    bytes = bytes.subspan(OwnMarkLength(bytes, codePage));
    if (codePage == CodePageUtf8)
        return Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return TCodePageDecoder(codePage).Decode(bytes);
}

// Counts candidates outside quotes up to the first unquoted line break: a;b;"c,d,e" scores two
// semicolons and no comma. A doubled quote toggles twice and so changes nothing.
char16_t DetectDelimiter(std::u16string_view text, char16_t fallback)
{
    constexpr std::array<char16_t, 4> candidates{u',', u';', u'\t', u'|'};
    std::array<size_t, candidates.size()> counts{};
    bool quoted = false;
    for (const char16_t c : text) {
        if (c == u'"') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (c == u'\r' || c == u'\n')
            break;
        for (size_t i = 0; i < candidates.size(); ++i)
            if (c == candidates[i])
                ++counts[i];
    }
    // The strict comparison lets the earlier candidate win a tie, comma first.
    size_t best = 0;
    for (size_t i = 1; i < candidates.size(); ++i)
        if (counts[i] > counts[best])
            best = i;
    return counts[best] > 0 ? candidates[best] : fallback;
}

TDelimitedTextReader::TDelimitedTextReader(std::u16string_view text, char16_t delimiter, char16_t quote)
    : text_(text), delimiter_(delimiter), quote_(quote)
{
}

TFieldEnd TDelimitedTextReader::ReadField(std::u16string& field)
{
    field.clear();
    // A quote opens a quoted part only as the field's first character; elsewhere it is plain text.
    if (pos_ < text_.size() && text_[pos_] == quote_) {
        ++pos_;
        ReadQuoted(field);
    }
    // Text between a closing quote and the next stop joins the field, so "ab"cd reads as abcd.
    const char16_t stops[] = {delimiter_, u'\r', u'\n'};
    const size_t end = std::min(text_.find_first_of(std::u16string_view(stops, 3), pos_), text_.size());
    field.append(text_.substr(pos_, end - pos_));
    pos_ = end;
    return EndAfterField();
}

// Starts just past the opening quote and stops just past the closing one, or at the text's end if
// none follows. Delimiters are kept as text, and CR or CRLF becomes a single LF.
void TDelimitedTextReader::ReadQuoted(std::u16string& field)
{
    while (pos_ < text_.size()) {
        const char16_t c = text_[pos_++];
        if (c == quote_) {
            if (pos_ < text_.size() && text_[pos_] == quote_) {
                field += quote_;
                ++pos_;
                continue;
            }
            return;
        }
        if (c == u'\r') {
            if (pos_ < text_.size() && text_[pos_] == u'\n')
                ++pos_;
            field += u'\n';
            continue;
        }
        field += c;
    }
}

TFieldEnd TDelimitedTextReader::EndAfterField()
{
    if (pos_ >= text_.size())
        return TFieldEnd::TextEnd;
    const char16_t c = text_[pos_++];
    if (c == delimiter_)
        return TFieldEnd::Delimiter;
    if (c == u'\r' && pos_ < text_.size() && text_[pos_] == u'\n')
        ++pos_;
    // A line break that closes the text gives TextEnd, so no empty record follows it; after a
    // closing delimiter one more empty field is still to be read.
    return pos_ >= text_.size() ? TFieldEnd::TextEnd : TFieldEnd::RecordEnd;
}

} // namespace zv
