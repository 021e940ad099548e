/*
 * Translates between HTML and text with fonts, in both directions. For reading, the
 * THtmlParsedString constructor reduces markup to plain text plus a list of tags with their
 * positions in it, and TFontState and ParseHtmlColor help to interpret such tags. For writing,
 * HtmlEncode escapes the text and HtmlFontRunTags writes how a run's font differs from a base
 * font. The closing tags of a run travel through the caller's string into the next call, so the
 * caller must append that string after the last run. Both directions share the colour names and
 * the entity table.
 */
#include "core/HtmlText.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/ExcelColor.h"
#include "core/HtmlEntities.h"
#include "platform/Exception.h"
#include "core/CharClass.h"

namespace zv {

namespace {

bool IsAsciiAlnum(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// True when the tag text starts with name (ASCII, any case) followed by no letter or digit.
bool TagIs(std::u16string_view tag, std::string_view name)
{
    // The name must be given in lower case, as only the tag is folded. The check on the character
    // after it keeps "pre" from matching "p", while "br/" and "p class=x" still match "br" and
    // "p".
    if (tag.size() < name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (AsciiLower(tag[i]) != static_cast<char16_t>(name[i])) return false;
    return tag.size() == name.size() || !IsAsciiAlnum(tag[name.size()]);
}

std::u16string Ascii(std::string_view s) { return std::u16string(s.begin(), s.end()); }

struct TNamedColor {
    std::string_view Name;
    uint32_t Rgb;
};

// In the order the colour-to-name lookup tests them.
constexpr std::array<TNamedColor, 16> NamedColors = {{
    {"black", 0x000000}, {"green", 0x008000}, {"silver", 0xC0C0C0}, {"lime", 0x00FF00},
    {"gray", 0x808080}, {"olive", 0x808000}, {"white", 0xFFFFFF}, {"yellow", 0xFFFF00},
    {"maroon", 0x800000}, {"navy", 0x000080}, {"red", 0xFF0000}, {"blue", 0x0000FF},
    {"purple", 0x800080}, {"teal", 0x008080}, {"fuchsia", 0xFF00FF}, {"aqua", 0x00FFFF},
}};

// Full alpha is set because the table holds bare RGB values, while the colours compared with them
// carry an alpha.
TUIColor Opaque(uint32_t rgb) { return TUIColor::FromArgbUnsigned(0xFF000000u | rgb); }

// Callers compare resolved colours, so two fonts that name the same colour in different ways
// produce no colour markup.
TUIColor ResolveFontColor(const IWorkbookColors* workbook, const TZvFont& font)
{
    return font.Color.ToColorWithAutomatic(workbook, TUIColor::FromRgb(0, 0, 0));
}

std::u16string FormatPoints(double points)
{
    // Rounds to whole points, with halves away from zero: 10.5 gives 11.
    long long v = std::llround(points);
    return v == 0 ? std::u16string() : Ascii(std::to_string(v));
}

// Points with up to two decimals, so a twips size comes back exactly.
std::u16string FormatExactPoints(double points)
{
    // A twip is 0.05 points, so hundredths lose nothing: 211 twips are 10.55 points and give
    // "10.55". A last zero is dropped, so 210 twips give "10.5".
    long long hundredths = std::llround(points * 100);
    std::string r = std::to_string(hundredths / 100);
    long long frac = std::llabs(hundredths % 100);
    if (frac != 0) {
        r += '.';
        r += static_cast<char>('0' + frac / 10);
        if (frac % 10 != 0) r += static_cast<char>('0' + frac % 10);
    }
    return Ascii(r);
}

bool IsDoubleUnderline(TUnderlineKind u)
{
    return u == TUnderlineKind::Double || u == TUnderlineKind::DoubleAccounting;
}

std::u16string FontNameForHtml(const IWorkbookColors* workbook, const TZvFont& run, const THtmlFontHandler& handler)
{
    std::u16string name = run.Name;
    // A name with a space is quoted before the handler sees it. Whatever the handler leaves in
    // FontName is used as it stands, so a replacement has to bring its own quotes.
    if (name.find(u' ') != std::u16string::npos) name = u"\"" + name + u"\"";
    if (handler) {
        THtmlFontEventArgs e{workbook, run, name};
        handler(e);
        name = e.FontName;
    }
    return name;
}

// Lists only what differs from the base, so an empty result means that no span is needed. Unlike
// tags, CSS can also switch a style off: a plain run on a bold base gets "font-weight:normal;".
std::u16string HtmlFontCss(const IWorkbookColors* workbook, const TZvFont& base, const TZvFont& run, double scaleRun,
                           double scaleBase, const THtmlFontHandler& handler)
{
    std::u16string r;
    bool runBold = run.Style.Has(TFontStyle::Bold), baseBold = base.Style.Has(TFontStyle::Bold);
    if (runBold != baseBold) r += runBold ? u"font-weight:bold;" : u"font-weight:normal;";
    bool runItalic = run.Style.Has(TFontStyle::Italic), baseItalic = base.Style.Has(TFontStyle::Italic);
    if (runItalic != baseItalic) r += runItalic ? u"font-style:italic;" : u"font-style:normal;";
    bool strike = run.Style.Has(TFontStyle::StrikeOut);
    bool under = run.Underline != TUnderlineKind::None;
    // Decoration goes by the run alone and is written even when the base has the same one.
    if (strike || under) {
        r += u"text-decoration:";
        if (strike) r += u"line-through";
        if (under) r += u" underline";
        r += u";";
        // Left out together with a strike-through, because text-decoration-line would replace the
        // two lines set just before with the underline alone.
        if (IsDoubleUnderline(run.Underline) && !strike)
            r += u"text-decoration-line: underline;text-decoration-style: double;";
    }
    // Sizes are in twentieths of a point and are compared after scaling, so a run of the base size
    // still gets a size when the two scales differ.
    if (scaleRun * run.Size != scaleBase * base.Size)
        r += u"font-size:" + FormatPoints(scaleRun * run.Size / 20.0) + u"pt;";
    if (run.Name != base.Name) r += u"font-family:" + FontNameForHtml(workbook, run, handler) + u";";
    TUIColor rc = ResolveFontColor(workbook, run);
    if (rc != ResolveFontColor(workbook, base)) r += u"color:" + HtmlColorText(rc) + u";";
    return r;
}

std::u16string HtmlSubSupTags(const TZvFont& run, std::u16string& closing)
{
    std::u16string r;
    if (run.Style.Has(TFontStyle::Subscript)) {
        r += u"<sub>";
        // Each closing tag goes in front of those already there, so that the tag opened last is
        // closed first.
        closing = u"</sub>" + closing;
    }
    if (run.Style.Has(TFontStyle::Superscript)) {
        r += u"<sup>";
        closing = u"</sup>" + closing;
    }
    return r;
}

// Maps points to the steps 1 to 7 of the font tag's size attribute by counting the thresholds
// reached: 12 points pass 8.5 and 10.5 and give 3.
int HtmlSizeStep(double points)
{
    static constexpr double thresholds[] = {8.5, 10.5, 13, 16, 21, 29};
    int n = 1;
    for (double t : thresholds)
        if (points >= t) ++n;
    return n;
}

std::u16string HtmlFontTag(const IWorkbookColors* workbook, const TZvFont& base, const TZvFont& run, double scaleRun,
                           double scaleBase, bool absoluteSize, const THtmlFontHandler& handler, std::u16string& closing)
{
    bool sizeDiffers = scaleRun * run.Size != scaleBase * base.Size;
    bool nameDiffers = run.Name != base.Name;
    TUIColor rc = ResolveFontColor(workbook, run);
    bool colorDiffers = rc != ResolveFontColor(workbook, base);
    // With nothing to say, no tag is opened and closing must stay untouched, or a "</font>"
    // without a partner would follow.
    if (!sizeDiffers && !nameDiffers && !colorDiffers) return {};
    std::u16string r = u"<font";
    if (sizeDiffers) {
        // Absolute sizes are written in points, the unit the reader takes back.
        std::u16string size = absoluteSize ? FormatExactPoints(scaleRun * run.Size / 20.0)
                                           : Ascii(std::to_string(HtmlSizeStep(scaleRun * run.Size / 20.0)));
        r += (absoluteSize ? u" point-size = '" : u" size = '") + size + u"'";
    }
    if (nameDiffers) r += u" face = '" + FontNameForHtml(workbook, run, handler) + u"'";
    if (colorDiffers) r += u" color = '" + HtmlColorText(rc) + u"'";
    r += u">";
    closing = u"</font>" + closing;
    return r;
}

// Reverse entity table, built once.
struct TEntityIndex {
    // One slot for each UTF-16 unit, so a lookup needs no range test. This relies on the table's
    // codes staying below 0x10000 and its positions fitting in 16 bits.
    std::array<int16_t, 0x10000> byCode;
    TEntityIndex()
    {
        // The mark for "no entity" has to be negative, since 0 is the position of the first
        // entity.
        byCode.fill(-1);
        for (size_t i = 0; i < HtmlEntityTable.size(); ++i)
            byCode[static_cast<size_t>(HtmlEntityTable[i].Code)] = static_cast<int16_t>(i);
    }
};

const TEntityIndex& EntityIndex()
{
    // Filled on the first call; the language makes that initialization happen once even with
    // several threads.
    static const TEntityIndex index;
    return index;
}

} // namespace

// Walks the markup once. White space and block breaks are not written when met but remembered in
// flags, and the next character settles what is really needed. That collapses runs of spaces,
// drops trailing ones and keeps neighbouring block tags from piling up line feeds.
THtmlParsedString::THtmlParsedString(std::u16string_view html)
{
    bool pendingSpace = false, lineBreakPending = false, blankLinePending = false;
    int32_t preDepth = 0;
    // Next ">" at or after a position; npos once there is none, so a text full
    // of "<" is not searched again and again.
    size_t nextGt = 0;
    bool nextGtKnown = false;

    auto append = [&](char16_t c) {
        if (pendingSpace) {
            text_.push_back(u' ');
            pendingSpace = false;
        }
        // A pending break is spent by the next character even when it need not
        // write one (at the start of the text, or after a line feed).
        if (lineBreakPending && !text_.empty() && text_.back() != u'\n') text_.push_back(u'\n');
        lineBreakPending = false;
        // A blank line needs a second line feed unless one is there. For "a</p><p>b" the first tag
        // writes one line feed, the second tag adds none, and "b" adds the other, so one blank
        // line separates the two.
        if (blankLinePending && text_.size() > 1 && text_[text_.size() - 2] != u'\n') text_.push_back(u'\n');
        blankLinePending = false;
        text_.push_back(c);
    };

    size_t i = 0;
    const size_t n = html.size();
    while (i < n) {
        char16_t c = html[i];
        if (c == u'\t' || c == u'\n' || c == u'\r' || c == u' ' || c == u'\u200B') {
            if (preDepth < 1) {
                // White space at the start, after a space or after a line feed is dropped;
                // elsewhere a whole run leaves a single pending space.
                if (!text_.empty() && text_.back() != u' ' && text_.back() != u'\n') pendingSpace = true;
            } else if (c != u'\r') {
                // Inside "pre" white space is kept as it is, except the carriage return, so that a
                // CR LF pair gives one line feed.
                append(c);
            }
            ++i;
        } else if (c == u'&') {
            // The semicolon is looked for within the next ten characters only, which keeps a text
            // full of "&" from being scanned to its end each time.
            size_t limit = std::min(n, i + 11);
            size_t semi = std::u16string_view::npos;
            for (size_t j = i + 1; j < limit; ++j)
                if (html[j] == u';') {
                    semi = j;
                    break;
                }
            int32_t code = 0;
            if (semi != std::u16string_view::npos && semi > i + 1 &&
                HtmlEntityToChar(html.substr(i + 1, semi - i - 1), code)) {
                if (code >= 0x10000) {
                    // Codes beyond 16 bits become a surrogate pair: 0x1F600 gives 0xD83D and
                    // 0xDE00. The first append settles all pending breaks, so nothing can come
                    // between the halves.
                    int32_t v = code - 0x10000;
                    append(static_cast<char16_t>(0xD800 + (v >> 10)));
                    append(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
                } else {
                    append(static_cast<char16_t>(code));
                }
                i = semi + 1;
            } else {
                // What does not read as an entity stays in the text, beginning with the "&"
                // itself.
                append(u'&');
                ++i;
            }
        } else if (c == u'<') {
            if (!nextGtKnown || (nextGt != std::u16string_view::npos && nextGt <= i)) {
                nextGt = html.find(u'>', i + 1);
                nextGtKnown = true;
            }
            // With no ">" left, or with "<>", there is no tag, and the "<" is kept as a character.
            if (nextGt == std::u16string_view::npos || nextGt == i + 1) {
                append(u'<');
                ++i;
                continue;
            }
            std::u16string_view tag = html.substr(i + 1, nextGt - i - 1);
            i = nextGt + 1;
            if (TagIs(tag, "br")) {
                // Breaks and paragraphs are turned into line feeds completely and are not added to
                // the tag list, while "pre", "div" and the headings below are also recorded as
                // tags.
                append(u'\n');
            } else if (TagIs(tag, "p") || TagIs(tag, "/p")) {
                lineBreakPending = blankLinePending = true;
                // The paragraph's own line feed leaves the flags for the text that follows.
                if (text_.empty() || text_.back() != u'\n') {
                    // A space just before a paragraph would end up at the end of a line, so it is
                    // dropped.
                    pendingSpace = false;
                    text_.push_back(u'\n');
                }
            } else {
                if (TagIs(tag, "pre")) ++preDepth;
                else if (TagIs(tag, "/pre")) --preDepth;
                else if (TagIs(tag, "div") || TagIs(tag, "/div")) lineBreakPending = true;
                else {
                    for (char h = '1'; h <= '6'; ++h) {
                        char open[3] = {'h', h, 0}, close[4] = {'/', 'h', h, 0};
                        if (TagIs(tag, open) || TagIs(tag, close)) lineBreakPending = true;
                    }
                }
                // The space belongs before the tag. In "a <b>b" the text is "a " when the tag is
                // recorded, so its position is 2 and the space stays outside the bold part.
                if (pendingSpace) {
                    text_.push_back(u' ');
                    pendingSpace = false;
                }
                // The position is the number of UTF-16 units written so far. A line break still
                // pending is not counted, so it comes after the tag's position: in "a<div>b" the
                // tag is at 1 and "b" at 2.
                tags_.push_back(THtmlTag{std::u16string(tag), static_cast<int32_t>(text_.size())});
            }
        } else {
            append(c);
            ++i;
        }
    }
    // Done only after the loop, because a no-break space must not count as collapsible white space
    // while parsing; "&nbsp;&nbsp;" thus gives two spaces. One unit replaces one unit, so the tag
    // positions stay right.
    std::replace(text_.begin(), text_.end(), u'\u00A0', u' ');
}

TZvFont TFontState::Pop()
{
    // An empty stack is an error here, whereas PopInto leaves the font alone, which suits a
    // closing tag without an opening one.
    if (stack_.empty()) throw EArgumentOutOfRangeException("Index out of bounds");
    TZvFont f = std::move(stack_.back());
    stack_.pop_back();
    return f;
}

void TFontState::PopInto(TZvFont& font)
{
    if (!stack_.empty()) font = Pop();
}

// Accepts "#RGB", "#RRGGBB" and the sixteen names in any case; text it cannot read gives the empty
// colour.
TUIColor ParseHtmlColor(std::u16string_view text)
{
    if (text.empty()) return TUIColor::CreateEmpty();
    if (text[0] == u'#') {
        bool shortForm = text.size() == 4;
        int comp[3] = {0, 0, 0};
        size_t pos = 1;
        for (int k = 0; k < 3; ++k) {
            for (int d = 0; d < 2; ++d) {
                int v = 0;
                if (shortForm) {
                    // The same digit is read in both turns of the inner loop and so doubled:
                    // "#f80" gives 255, 136, 0.
                    int h = HexValue(text[1 + k]);
                    if (h < 0) return TUIColor::CreateEmpty();
                    v = h;
                } else if (pos < text.size()) {
                    v = HexValue(text[pos++]);
                    if (v < 0) return TUIColor::CreateEmpty();
                }
                comp[k] = comp[k] * 16 + v;
            }
        }
        return TUIColor::FromRgb(comp[0], comp[1], comp[2]);
    }
    // The longest name, "fuchsia", has seven letters, so longer text needs no lookup.
    if (text.size() > 7) return TUIColor::CreateEmpty();
    std::string lower;
    for (char16_t c : text) {
        char16_t l = AsciiLower(c);
        // Must come before the cast, which would cut a wider character down to some other letter.
        if (l > 0x7F) return TUIColor::CreateEmpty();
        lower.push_back(static_cast<char>(l));
    }
    for (const auto& nc : NamedColors)
        if (nc.Name == lower) return Opaque(nc.Rgb);
    return TUIColor::CreateEmpty();
}

// Prefers a name and otherwise writes six hex digits, without the alpha. ParseHtmlColor reads both
// forms back: pure red gives "red", and 255, 136, 0 gives "#ff8800".
std::u16string HtmlColorText(TUIColor color)
{
    for (const auto& nc : NamedColors)
        if (color == Opaque(nc.Rgb)) return Ascii(nc.Name);
    static const char digits[] = "0123456789abcdef";
    std::u16string r = u"#";
    for (uint8_t v : {color.GetR(), color.GetG(), color.GetB()}) {
        r.push_back(static_cast<char16_t>(digits[v >> 4]));
        r.push_back(static_cast<char16_t>(digits[v & 15]));
    }
    return r;
}

// Takes the text between "&" and ";". Named entities are tried first and their case matters; then
// "#65" and "#x41" both give 65. On false, code is left unchanged.
bool HtmlEntityToChar(std::u16string_view name, int32_t& code)
{
    if (name.empty() || name.size() > 10) return false;
    std::string ascii;
    for (char16_t c : name) {
        if (c > 0x7F) return false;
        ascii.push_back(static_cast<char>(c));
    }
    // The binary search depends on the table being sorted by name in byte order; an entry out of
    // place could not be found.
    auto it = std::lower_bound(HtmlEntityTable.begin(), HtmlEntityTable.end(), std::string_view(ascii),
                               [](const THtmlEntity& e, std::string_view n) { return e.Name < n; });
    if (it != HtmlEntityTable.end() && it->Name == ascii) {
        code = it->Code;
        return true;
    }
    if (ascii[0] != '#') return false;
    int64_t value = 0;
    if (ascii.size() >= 2 && (ascii[1] == 'x' || ascii[1] == 'X')) {
        // Three to eight characters mean one to six hex digits, and the decimal form allows seven
        // digits, so value cannot overflow.
        if (ascii.size() < 3 || ascii.size() > 8) return false;
        for (size_t k = 2; k < ascii.size(); ++k) {
            int h = HexValue(static_cast<char16_t>(ascii[k]));
            if (h < 0) return false;
            value = value * 16 + h;
        }
    } else {
        if (ascii.size() < 2 || ascii.size() >= 9) return false;
        for (size_t k = 1; k < ascii.size(); ++k) {
            if (ascii[k] < '0' || ascii[k] > '9') return false;
            value = value * 10 + (ascii[k] - '0');
        }
    }
    // 0x10FFFF is the last Unicode code point.
    if (value >= 0x110000) return false;
    code = static_cast<int32_t>(value);
    return true;
}

std::string_view HtmlEntityName(char16_t c)
{
    int16_t i = EntityIndex().byCode[c];
    return i < 0 ? std::string_view() : HtmlEntityTable[static_cast<size_t>(i)].Name;
}

// Style 1 closes an empty element in the XML way, as in "<br />"; other values give the plain HTML
// form.
std::u16string HtmlTagClose(int32_t closeStyle) { return closeStyle == 1 ? u" />" : u">"; }

// Mode decides how line feeds and spaces survive. Mode 0 uses break tags and "&nbsp;", mode 1 a
// character reference for the line feed, mode 2 a plain space for it, and mode 3 a break tag plus
// a marked span of no-break spaces.
std::u16string HtmlEncode(std::u16string_view text, int32_t closeStyle, int32_t mode)
{
    std::u16string r;
    r.reserve(text.size());
    bool inSpaceRun = false;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        char16_t c = text[i];
        // Dropped so that a CR LF pair gives one break, not two.
        if (c == u'\r') continue;
        // The span must be closed before anything other than a space is written, a line break
        // included.
        if (inSpaceRun && c != u' ') {
            r += u"</span>";
            inSpaceRun = false;
        }
        if (c == u'\n') {
            if (mode == 0) r += u"<br" + HtmlTagClose(closeStyle);
            else if (mode == 1) r += u"&#x0A;";
            else if (mode == 2) r += u' ';
            else r += u"<br />";
            continue;
        }
        if (c == u' ') {
            // HTML would swallow spaces at either end and repeated ones, so these need care. The
            // first space of an inner run stays plain: "a  b" in mode 0 gives "a &nbsp;b".
            bool special = i == 0 || i + 1 == n || text[i - 1] == u' ';
            if (!special) r += u' ';
            else if (mode == 0) r += u"&nbsp;";
            else if (mode == 3) {
                // One span covers a whole run; only the first space that needs it opens the span.
                if (!inSpaceRun) {
                    r += u"<span style='mso-spacerun:yes'>";
                    inSpaceRun = true;
                }
                r += u'\u00A0';
            } else r += u' ';
            continue;
        }
        // Mode 3 escapes just the five characters special to XML, while the other modes use a
        // named entity wherever the table has one.
        if (mode == 3) {
            switch (c) {
            case u'"': r += u"&quot;"; break;
            case u'&': r += u"&amp;"; break;
            case u'\'': r += u"&apos;"; break;
            case u'<': r += u"&lt;"; break;
            case u'>': r += u"&gt;"; break;
            default: r += c;
            }
            continue;
        }
        std::string_view name = HtmlEntityName(c);
        if (name.empty()) {
            r += c;
        } else {
            r += u'&';
            r += Ascii(name);
            r += u';';
        }
    }
    // A run of spaces that reaches the end of the text meets no later character to close its span.
    if (inSpaceRun) r += u"</span>";
    return r;
}

// HtmlColorCloseTag must be called with the same css value, or the tags will not match.
std::u16string HtmlColorOpenTag(TUIColor color, bool css)
{
    return css ? u"<span style = 'color:" + HtmlColorText(color) + u";'>"
               : u"<font color = '" + HtmlColorText(color) + u"'>";
}

std::u16string HtmlColorCloseTag(bool css) { return css ? u"</span>" : u"</font>"; }

std::u16string HtmlFontRunTags(const IWorkbookColors* workbook, const TZvFont& baseFont, const TZvFont& runFont,
                               double scaleRun, double scaleBase, bool noSubSup, bool absoluteSize,
                               const THtmlFontHandler& fontHandler, std::u16string& closing, bool css)
{
    // The previous run is closed before this one opens, so runs never nest. With a plain base, a
    // bold run returns "<b>" and leaves "</b>" in closing; an italic run after it returns
    // "</b><i>" and leaves "</i>".
    std::u16string result = closing;
    closing.clear();
    if (css) {
        std::u16string decl = HtmlFontCss(workbook, baseFont, runFont, scaleRun, scaleBase, fontHandler);
        if (!decl.empty()) {
            result += u"<span style ='" + decl + u"'>";
            closing = u"</span>";
        }
        result += HtmlSubSupTags(runFont, closing);
        return result;
    }
    result += HtmlFontTag(workbook, baseFont, runFont, scaleRun, scaleBase, absoluteSize, fontHandler, closing);
    // Tags can only add a style: a run without bold on a bold base gets no tag here, whereas the
    // CSS form can reset it.
    auto flag = [&](bool run, bool base, const char16_t* open, const char16_t* close) {
        if (run && !base) {
            result += open;
            // Put in front to keep the nesting right: bold and italic open as "<b><i>" and close
            // as "</i></b>".
            closing = close + closing;
        }
    };
    flag(runFont.Style.Has(TFontStyle::Bold), baseFont.Style.Has(TFontStyle::Bold), u"<b>", u"</b>");
    flag(runFont.Style.Has(TFontStyle::Italic), baseFont.Style.Has(TFontStyle::Italic), u"<i>", u"</i>");
    flag(runFont.Style.Has(TFontStyle::StrikeOut), baseFont.Style.Has(TFontStyle::StrikeOut), u"<strike>",
         u"</strike>");
    flag(runFont.Underline != TUnderlineKind::None, baseFont.Underline != TUnderlineKind::None, u"<u>", u"</u>");
    if (!noSubSup) result += HtmlSubSupTags(runFont, closing);
    return result;
}

} // namespace zv
