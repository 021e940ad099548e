/*
 * Turns one header or footer section into HTML in a single pass. Plain characters and field values
 * gather in a text buffer, and font codes change a current font. The buffer is flushed before a
 * font change takes effect, so text always goes out in the font that was in force when it was
 * read. Tags are written at a flush, not at the code, and the closing tags still owed are carried
 * along until the next run or the end of the section.
 */
#include "core/HeaderFooterHtml.h"

#include <string>

#include "core/CharClass.h"
#include "core/ExcelColor.h"
#include "core/HtmlText.h"
#include "core/PercentDecode.h"
#include "core/StrUtils.h"

namespace zv {

namespace {

std::u16string NumberText(int64_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

bool Contains(std::u16string_view text, std::u16string_view word)
{
    return StrIndexOf(text, word, scOrdinalIgnoreCase) >= 0;
}

// "&K" and its six characters: "RRGGBB", or "TTSNNN" for theme colour TT
// with a tint of S NNN percent. False when they are neither.
bool ReadColor(std::u16string_view code, TExcelColor& color)
{
    if (code.size() != 6)
        return false;
    uint32_t rgb = 0;
    bool hex = true;
    for (char16_t c : code) {
        const int32_t d = HexDigitValue(c);
        hex = hex && d >= 0;
        rgb = rgb << 4 | static_cast<uint32_t>(d < 0 ? 0 : d);
    }
    // Hex is tried first. The sign in the third place of the theme form is no hex digit, so no
    // text can fit both forms.
    if (hex) {
        color = TExcelColor::FromArgb(0xFF000000u | rgb);
        return true;
    }
    if (!IsDigit(code[0]) || !IsDigit(code[1]) || (code[2] != u'+' && code[2] != u'-') || !IsDigit(code[3]) ||
        !IsDigit(code[4]) || !IsDigit(code[5]))
        return false;
    const int32_t theme = (code[0] - u'0') * 10 + (code[1] - u'0');
    const int32_t percent = (code[3] - u'0') * 100 + (code[4] - u'0') * 10 + (code[5] - u'0');
    // A larger percentage would leave the tint range of -1 to 1. For example "04-025" gives theme
    // 4 with tint -0.25.
    if (percent > 100)
        return false;
    color = TExcelColor::FromThemeTint(theme, (code[2] == u'-' ? -percent : percent) / 100.0);
    return true;
}

// Style codes work as switches: in "&Bone&Btwo" the first code turns bold on for "one" and the
// second turns it off again.
void Toggle(TZvFont& font, TFontStyle style)
{
    if (font.Style.Has(style))
        font.Style.Exclude(style);
    else
        font.Style.Include(style);
}

// Serves one section: the buffers and fonts are not reset, so a second Write would start from what
// the first one left. It keeps a reference to the options and the workbook pointer, and both must
// outlive it.
class THeaderFooterHtmlWriter {
public:
    THeaderFooterHtmlWriter(const TZvFont& baseFont, const IWorkbookColors* workbook,
                            const THeaderFooterHtmlOptions& options)
        : base_(baseFont), font_(baseFont), written_(baseFont), workbook_(workbook), options_(options)
    {
    }

    std::u16string Write(std::u16string_view section)
    {
        size_t i = 0;
        while (i < section.size()) {
            const char16_t c = section[i++];
            // An "&" with nothing after it is ordinary text; this test also guarantees ReadCode at
            // least one character to read.
            if (c != u'&' || i == section.size())
                text_ += c;
            else
                i = ReadCode(section, i);
        }
        // The last run has no font change after it to push it out, and its closing tags are still
        // owed.
        Flush();
        return out_ + closing_;
    }

private:
    // The code after the "&" at position i; the position after it.
    size_t ReadCode(std::u16string_view s, size_t i)
    {
        const char16_t code = s[i++];
        if (IsDigit(code)) {
            // A size has at most three digits, the one already read and two more, so in "&1234"
            // the size is 123 and "4" is text.
            size_t end = i;
            while (end < s.size() && end < i + 2 && IsDigit(s[end]))
                ++end;
            int32_t points = code - u'0';
            for (size_t k = i; k < end; ++k)
                points = points * 10 + (s[k] - u'0');
            // Font sizes are held in twentieths of a point: "&14" stores 280. A size out of range
            // is still consumed but changes nothing.
            if (points >= 1 && points <= 409)
                Change([&](TZvFont& f) { f.Size = points * 20; });
            return end;
        }
        switch (AsciiUpper(code)) {
        case u'&': text_ += u'&'; break;
        case u'P': return PageNumber(s, i);
        case u'N': text_ += NumberText(options_.PageCount); break;
        case u'D': text_ += options_.Date; break;
        case u'T': text_ += options_.Time; break;
        case u'F': text_ += options_.FileName; break;
        case u'Z': text_ += options_.FilePath; break;
        case u'A': text_ += options_.SheetName; break;
        case u'G': Picture(); break;
        case u'B': Change([](TZvFont& f) { Toggle(f, TFontStyle::Bold); }); break;
        case u'I': Change([](TZvFont& f) { Toggle(f, TFontStyle::Italic); }); break;
        case u'S': Change([](TZvFont& f) { Toggle(f, TFontStyle::StrikeOut); }); break;
        case u'O': Change([](TZvFont& f) { Toggle(f, TFontStyle::Outline); }); break;
        case u'H': Change([](TZvFont& f) { Toggle(f, TFontStyle::Shadow); }); break;
        case u'X':
            Change([](TZvFont& f) {
                // Superscript and subscript exclude each other, so turning one on has to clear the
                // other; "&X&Y" ends as subscript alone.
                Toggle(f, TFontStyle::Superscript);
                f.Style.Exclude(TFontStyle::Subscript);
            });
            break;
        case u'Y':
            Change([](TZvFont& f) {
                Toggle(f, TFontStyle::Subscript);
                f.Style.Exclude(TFontStyle::Superscript);
            });
            break;
        case u'U': Change([](TZvFont& f) { f.Underline = f.Underline == TUnderlineKind::Single ? TUnderlineKind::None : TUnderlineKind::Single; }); break;
        case u'E': Change([](TZvFont& f) { f.Underline = f.Underline == TUnderlineKind::Double ? TUnderlineKind::None : TUnderlineKind::Double; }); break;
        case u'K': {
            TExcelColor color;
            // The length test comes first because substr would return a shorter piece near the
            // end. When no colour can be read, only the "&K" is dropped and reading goes on right
            // behind it.
            if (i + 6 <= s.size() && ReadColor(s.substr(i, 6), color)) {
                Change([&](TZvFont& f) { f.Color = color; });
                return i + 6;
            }
            break;
        }
        case u'"': return FontName(s, i);
        default: break;  // the section codes, and codes this writer does not know
        }
        return i;
    }

    // "&P", "&P+2" or "&P-1".
    size_t PageNumber(std::u16string_view s, size_t i)
    {
        int64_t page = options_.PageNumber;
        // A sign counts as an offset only with a digit behind it; in "&P-" or "&P - x" it stays in
        // the text.
        if (i + 1 < s.size() && (s[i] == u'+' || s[i] == u'-') && IsDigit(s[i + 1])) {
            const bool minus = s[i] == u'-';
            int64_t offset = 0;
            // The bound on offset stops the loop after at most seven significant digits, so a long
            // row of digits cannot overflow. On page 3, "&P+2" gives 5.
            for (++i; i < s.size() && IsDigit(s[i]) && offset < 1000000; ++i)
                offset = offset * 10 + (s[i] - u'0');
            page += minus ? -offset : offset;
        }
        text_ += NumberText(page);
        return i;
    }

    // &"name,style": "-" keeps the name; the style's words set bold and
    // italic ("Regular" neither).
    size_t FontName(std::u16string_view s, size_t i)
    {
        const size_t end = s.find(u'"', i);
        // Without a closing quote the rest of the section is taken as the font name, and the
        // return value below then ends the section.
        const std::u16string_view inside = s.substr(i, end == std::u16string_view::npos ? s.size() - i : end - i);
        const size_t comma = inside.find(u',');
        const std::u16string_view name = inside.substr(0, comma);
        const std::u16string_view style = comma == std::u16string_view::npos ? std::u16string_view() : inside.substr(comma + 1);
        Change([&](TZvFont& f) {
            if (!name.empty() && name != u"-")
                f.Name = std::u16string(name);
            // With no comma there is no style part, so bold and italic stay as they are. With one,
            // both are set outright: "-,Bold" keeps the name, sets bold and clears italic.
            if (comma == std::u16string_view::npos)
                return;
            const bool bold = Contains(style, u"Bold");
            const bool italic = Contains(style, u"Italic");
            bold ? f.Style.Include(TFontStyle::Bold) : f.Style.Exclude(TFontStyle::Bold);
            italic ? f.Style.Include(TFontStyle::Italic) : f.Style.Exclude(TFontStyle::Italic);
        });
        return end == std::u16string_view::npos ? s.size() : end + 1;
    }

    void Picture()
    {
        if (options_.ImageSource.empty())
            return;
        // The text before the picture must go out first, or it would land behind the tag.
        Flush();
        const int32_t version = options_.Html.HtmlVersion;
        // Mode 1 writes a line feed as a character reference, which keeps the attribute value on
        // one line.
        out_ += u"<img src=\"" + HtmlEncode(options_.ImageSource, version, 1) + u"\"";
        if (options_.ImageWidth > 0 && options_.ImageHeight > 0)
            out_ += u" width=\"" + NumberText(options_.ImageWidth) + u"\" height=\"" +
                    NumberText(options_.ImageHeight) + u"\"";
        out_ += HtmlTagClose(version);
    }

    template <class F>
    void Change(F change)
    {
        // The flush must precede the change, because Flush writes the buffered text in font_ as it
        // stands.
        Flush();
        change(font_);
    }

    // The text so far in the font it was written in.
    void Flush()
    {
        if (text_.empty())
            return;
        // Comparing with the font last written, not the last one set, means that codes which
        // cancel out before any text, as in "&B&B", leave no tags.
        if (!font_.Equal(written_)) {
            const TRichHtmlOptions& html = options_.Html;
            // HtmlFontRunTags returns the closing tags of the previous run followed by the opening
            // tags of this one, and replaces closing_ with what this run owes. Going back to the
            // base font therefore writes closing tags alone.
            out_ += HtmlFontRunTags(workbook_, base_, font_, html.Scale, html.Scale, false, html.AbsoluteSize,
                                    html.FontHandler, closing_, html.UseSpan);
            written_ = font_;
        }
        out_ += HtmlEncode(text_, options_.Html.HtmlVersion, 0);
        text_.clear();
    }

    // The font of the surroundings, which tags are measured against; font_ is the one the codes
    // have set, written_ the one the output is in.
    const TZvFont base_;
    TZvFont font_;
    TZvFont written_;
    const IWorkbookColors* workbook_;
    const THeaderFooterHtmlOptions& options_;
    std::u16string text_;
    std::u16string out_;
    std::u16string closing_;
};

} // namespace

std::u16string HeaderFooterSectionToHtml(std::u16string_view section, const TZvFont& baseFont,
                                         const IWorkbookColors* workbook, const THeaderFooterHtmlOptions& options)
{
    return THeaderFooterHtmlWriter(baseFont, workbook, options).Write(section);
}

} // namespace zv
