/*
 * Converts in both directions between rich strings (text plus font runs) and HTML. Reading goes
 * through THtmlParsedString, which yields the plain text and the tags with their positions;
 * ApplyTag then turns each tag into a change of one running font, and a run is recorded where that
 * font differs from the last one recorded. Writing walks the runs in order, encodes the text
 * between them and puts each run's tags in front of its text. Font sizes are twips here, 20 to the
 * point, while HTML sizes 1 to 7 go through a table of points.
 */
#include "core/RichStringHtml.h"

#include <algorithm>
#include <cmath>

#include "core/ExcelColor.h"
#include "core/HtmlText.h"
#include "core/CharClass.h"

namespace zv {

namespace {

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

std::u16string LowerAscii(std::u16string_view s)
{
    std::u16string r(s);
    for (auto& c : r) c = AsciiLower(c);
    return r;
}

// Whole number with optional sign; false for anything else or an overflow.
bool ParseInt(std::u16string_view s, int64_t& value)
{
    size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) neg = s[i++] == u'-';
    // A lone sign fails here, and so does anything over nine digits, which keeps the sum far from
    // overflow and the result within 32 bits. The caller's value is written on success alone.
    if (i == s.size() || s.size() - i > 9) return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < u'0' || s[i] > u'9') return false;
        v = v * 10 + (s[i] - u'0');
    }
    value = neg ? -v : v;
    return true;
}

bool ParseNumber(std::u16string_view s, double& value)
{
    if (s.empty() || s.size() > 32) return false;
    std::string a;
    for (char16_t c : s) {
        // Letting through just digits, point and signs keeps strtod from accepting exponents, hex,
        // "inf" or "nan", and makes the narrowing to char lossless.
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'+' || c == u'-')) return false;
        a.push_back(static_cast<char>(c));
    }
    char* end = nullptr;
    value = std::strtod(a.c_str(), &end);
    // strtod must have used the whole text: "1.2.3" stops at the second point and is refused, as
    // is a lone sign.
    return end == a.c_str() + a.size() && std::isfinite(value);
}

// Points for HTML sizes 1 to 7; size n is at index n - 1.
constexpr int SizeSteps[7] = {8, 9, 12, 14, 18, 24, 34};

// A signed value moves relative to the step nearest the present size, an unsigned one names the
// step itself. At 11 points the midpoints 8.5 and 10.5 are too small and 13 is not, so the current
// step is 3; "+1" gives step 4, 14 points, stored as 280. Text that is no whole number leaves the
// font alone.
void ApplySize(TZvFont& font, std::u16string_view value)
{
    int64_t n = 0;
    if (!ParseInt(value, n)) return;
    int64_t step;
    if (!value.empty() && (value[0] == u'+' || value[0] == u'-')) {
        double points = font.Size / 20.0;
        // Stays 7 when the font is larger than the last midpoint, 29 points. A size exactly on a
        // midpoint counts as the smaller step.
        int current = 7;
        for (int k = 0; k < 6; ++k)
            if ((SizeSteps[k] + SizeSteps[k + 1]) / 2.0 >= points) {
                current = k + 1;
                break;
            }
        step = current + n;
    } else {
        step = n;
    }
    // Keeps the table index valid: "+1" at step 7 stays at 7, and "-1" at step 1 stays at 1.
    step = std::clamp<int64_t>(step, 1, 7);
    font.Size = SizeSteps[step - 1] * 20;
}

// name="value", name='value' or name=value pairs after the tag name.
void ApplyFontAttributes(TZvFont& font, std::u16string_view tag)
{
    size_t i = 0;
    while (i < tag.size() && !IsSpace(tag[i]) && tag[i] != u'/') ++i;  // the tag name
    for (;;) {
        while (i < tag.size() && IsSpace(tag[i])) ++i;
        // A slash where a name should start is the end of a self-closed tag.
        if (i >= tag.size() || tag[i] == u'/') return;
        size_t nameStart = i;
        while (i < tag.size() && !IsSpace(tag[i]) && tag[i] != u'=') ++i;
        std::u16string name = LowerAscii(tag.substr(nameStart, i - nameStart));
        while (i < tag.size() && IsSpace(tag[i])) ++i;
        // An attribute without "=" ends the reading, even if good ones follow.
        if (i >= tag.size() || tag[i] != u'=' || name.empty()) return;
        ++i;
        while (i < tag.size() && IsSpace(tag[i])) ++i;
        if (i >= tag.size()) return;
        std::u16string_view value;
        if (tag[i] == u'"' || tag[i] == u'\'') {
            char16_t q = tag[i++];
            size_t end = tag.find(q, i);
            // Without a closing quote there is no telling where the value ends, so nothing more is
            // read.
            if (end == std::u16string_view::npos) return;
            value = tag.substr(i, end - i);
            i = end + 1;
        } else {
            size_t start = i;
            while (i < tag.size() && !IsSpace(tag[i])) ++i;
            value = tag.substr(start, i - start);
        }
        if (name == u"color") {
            int64_t n = 0;
            // A plain non-negative number is taken as a colour index; other text, such as a name
            // or "#" form, goes to ParseHtmlColor. Numbers above 0xFFFF and colours that come back
            // empty leave the font's colour unchanged.
            if (ParseInt(value, n) && n >= 0) {
                if (n <= 0xFFFF) font.Color = TExcelColor::FromBiffIndex(static_cast<int32_t>(n));
            } else {
                TUIColor c = ParseHtmlColor(value);
                if (!c.IsEmpty()) font.Color = TExcelColor::FromUIColor(c);
            }
        } else if (name == u"face") {
            // Takes the first name of a comma-separated list; with no comma, find gives npos and
            // substr keeps the whole value.
            std::u16string_view face = value.substr(0, value.find(u','));
            // The writer quotes names with blanks, as CSS wants them.
            if (face.size() >= 2 && face.front() == u'"' && face.back() == u'"') face = face.substr(1, face.size() - 2);
            if (!face.empty()) font.Name = std::u16string(face);
        } else if (name == u"point-size") {
            double points = 0;
            // The bounds are tested before the conversion to twips, so the result is at most
            // 81920. For example, 10.5 points become 210.
            if (ParseNumber(value, points) && points > 0 && points <= 4096)
                font.Size = static_cast<int32_t>(std::lround(points * 20));
        } else if (name == u"size") {
            ApplySize(font, value);
        }
    }
}

// The name keeps a leading slash, so "/B" gives "/b" and ApplyTag can tell closing tags by name
// alone; a trailing slash is dropped, so "br/" gives "br".
std::u16string TagName(std::u16string_view tag)
{
    size_t i = 0;
    if (i < tag.size() && tag[i] == u'/') ++i;
    while (i < tag.size() && !IsSpace(tag[i]) && tag[i] != u'/') ++i;
    return LowerAscii(tag.substr(0, i));
}

// Bold, italic, underline, strike, sub and sup set or clear their own property directly, without
// saving what was there: a closing b clears bold even if the base font was bold. Tags that change
// size, name or colour push the whole font first, and their closing tags go through PopInto
// without checking that the names match.
void ApplyTag(TZvFont& font, TFontState& state, std::u16string_view tag)
{
    std::u16string name = TagName(tag);
    auto style = [&](TFontStyle s, bool on) {
        if (on) font.Style.Include(s);
        else font.Style.Exclude(s);
    };
    if (name == u"b" || name == u"strong") style(TFontStyle::Bold, true);
    else if (name == u"/b" || name == u"/strong") style(TFontStyle::Bold, false);
    else if (name == u"i" || name == u"em") style(TFontStyle::Italic, true);
    else if (name == u"/i" || name == u"/em") style(TFontStyle::Italic, false);
    else if (name == u"u") font.Underline = TUnderlineKind::Single;
    else if (name == u"/u") font.Underline = TUnderlineKind::None;
    else if (name == u"s" || name == u"strike") style(TFontStyle::StrikeOut, true);
    else if (name == u"/s" || name == u"/strike") style(TFontStyle::StrikeOut, false);
    else if (name == u"sup") style(TFontStyle::Superscript, true);
    else if (name == u"/sup") style(TFontStyle::Superscript, false);
    else if (name == u"sub") style(TFontStyle::Subscript, true);
    else if (name == u"/sub") style(TFontStyle::Subscript, false);
    else if (name == u"big") {
        state.Push(font);
        ApplySize(font, u"+1");
    } else if (name == u"small") {
        state.Push(font);
        ApplySize(font, u"-1");
    } else if (name == u"font") {
        state.Push(font);
        // Gets the tag as written rather than the lower-cased name, because the attributes are in
        // it.
        ApplyFontAttributes(font, tag);
    } else if (name.size() == 2 && name[0] == u'h' && name[1] >= u'1' && name[1] <= u'6') {
        // Twips for h1 to h6; h3 picks index 2, 270, which is 13.5 points.
        static constexpr int32_t sizes[6] = {480, 360, 270, 240, 200, 150};
        state.Push(font);
        font.Size = sizes[name[1] - u'1'];
        style(TFontStyle::Bold, true);
    } else if (name == u"tt") {
        state.Push(font);
        font.Name = u"Courier New";
    } else if (name == u"/big" || name == u"/small" || name == u"/font" || name == u"/tt" ||
               (name.size() == 3 && name[1] == u'h' && name[2] >= u'1' && name[2] <= u'6')) {
        state.PopInto(font);
    }
}

} // namespace

TRichString RichStringFromHtml(std::u16string_view html, const TZvFont& baseFont, const IWorkbookColors*)
{
    // Index colours stay indexed; the workbook resolves them when they are shown.
    THtmlParsedString parsed(html);
    // Both references point into parsed, which therefore has to live until the function returns.
    const std::u16string& text = parsed.Text();
    const auto& tags = parsed.Tags();
    // current follows every tag, while lastEmitted is the font of the latest run, or the base font
    // before any run.
    TZvFont current = baseFont, lastEmitted = baseFont;
    TFontState state;
    std::vector<TRTFRun> runs;
    size_t k = 0;
    while (k < tags.size()) {
        int32_t pos = tags[k].Position;
        // Handles all neighbouring tags at one position before looking at the font, so they give
        // at most one run, and "<b></b>" with nothing inside gives none. This loop is also what
        // advances k.
        for (; k < tags.size() && tags[k].Position == pos; ++k) ApplyTag(current, state, tags[k].Text);
        // A change at the very end has no characters to cover and makes no run. In "a<b>b</b>c"
        // the runs start at 1, bold, and at 2, back to the base font.
        if (!current.Equal(lastEmitted) && !text.empty() && pos < static_cast<int32_t>(text.size())) {
            runs.push_back(TRTFRun::Create(pos, current));
            lastEmitted = current;
        }
    }
    return TRichString::CreateWithRuns(text, std::move(runs));
}

std::u16string RichStringToHtml(const TRichString& text, const IWorkbookColors* workbook, const TZvFont& baseFont,
                                const TRichHtmlOptions& options)
{
    if (text.IsEmpty()) return {};
    const std::u16string& value = text.Value();
    auto encode = [&](size_t from, size_t to) {
        return HtmlEncode(std::u16string_view(value).substr(from, to - from), options.HtmlVersion, 0);
    };
    // Without runs the text is returned encoded, with no tags for the base font.
    if (text.RunCount() == 0) return encode(0, value.size());

    std::u16string result, closing;
    auto runs = text.Runs();
    // Text before the first run has no run to describe it, so the decorations and the sub or sup
    // of the base font are written for it here. Underline and strike are written in span mode
    // only.
    if (runs[0].FirstChar > 0) {
        if (options.UseSpan && (baseFont.Underline != TUnderlineKind::None || baseFont.Style.Has(TFontStyle::StrikeOut))) {
            bool strike = baseFont.Style.Has(TFontStyle::StrikeOut);
            result += u"<span style = 'text-decoration: ";
            if (baseFont.Underline != TUnderlineKind::None) result += u"underline";
            if (strike) result += u" line-through";
            // The double style is left out when struck through, since text-decoration-style would
            // apply to both lines.
            if (!strike && (baseFont.Underline == TUnderlineKind::Double ||
                            baseFont.Underline == TUnderlineKind::DoubleAccounting))
                result += u";text-decoration-line: underline;text-decoration-style: double";
            result += u";'>";
            // Each closing tag goes in front of the earlier ones, so that the tags close in the
            // reverse of the order they opened.
            closing = u"</span>" + closing;
        }
        if (baseFont.Style.Has(TFontStyle::Subscript)) {
            result += u"<sub>";
            closing = u"</sub>" + closing;
        }
        if (baseFont.Style.Has(TFontStyle::Superscript)) {
            result += u"<sup>";
            closing = u"</sup>" + closing;
        }
    }
    size_t position = 0;
    for (const TRTFRun& run : runs) {
        // Skips runs that start before text already written, including negative starts. This keeps
        // first from falling below position, where the length in encode would wrap around.
        if (run.FirstChar < static_cast<int32_t>(position)) continue;
        // A run that starts past the end is pulled back to it, as substr throws for a start beyond
        // the text.
        size_t first = std::min(static_cast<size_t>(run.FirstChar), value.size());
        result += encode(position, first);
        result += HtmlFontRunTags(workbook, baseFont, run.Font, options.Scale, options.Scale, false,
                                  options.AbsoluteSize, options.FontHandler, closing, options.UseSpan);
        position = first;
    }
    // The last run's text reaches to the end. With runs at 1 and 3 in "abcd", the pieces are "a",
    // "bc" and "d".
    result += encode(position, value.size());
    result += closing;
    return result;
}

} // namespace zv
