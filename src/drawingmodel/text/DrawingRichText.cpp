/*
 * Converts between drawing text, which is paragraphs of runs with properties, and the flat rich
 * string, which is one text plus fonts by start position. ToRichString joins paragraphs with line
 * feeds and makes fonts through RunFont; Build goes the other way, cuts at line feeds and makes
 * properties through FontToTextProperties, with a template for what a font cannot say. Hyperlinks
 * are converted by splitting and joining their target at '#'. The CompareTo methods chain from
 * rich string to paragraph to run.
 */
#include "drawingmodel/text/DrawingRichText.h"

#include "core/ExcelColor.h"
#include "core/NumberConversions.h"
#include "core/StrUtils.h"
#include "platform/Exception.h"

namespace zv {

namespace {

template <typename T>
int Cmp(const T& a, const T& b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

int CmpText(const std::u16string& a, const std::u16string& b)
{
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Texts of runs sort as the user's language sorts them; texts it takes
// for the same (e + combining accent and é) stay apart, as they differ.
int CmpShownText(const std::u16string& a, const std::u16string& b)
{
    if (int c = StrCompare(a, b, scCulture))
        return c;
    return CmpText(a, b);
}

TUIColor Resolve(const TDrawingColor& color, const TDrawingTextContext& context)
{
    return color.ToColor(context.Colors);
}

// Sets typeface, scheme, family and charset, and leaves size, style and color alone. A null font
// changes nothing, so of several calls the last non-null one wins.
void ApplyThemeTextFont(TZvFont& font, const Nullable<TThemeTextFont>& textFont, const TDrawingTextContext& context)
{
    if (textFont.IsNull())
        return;
    const TThemeTextFont& f = textFont.GetValue();
    font.Name = ResolveThemeFontName(f.Typeface, context.Fonts);
    font.Scheme = static_cast<TFontSchemeKind>(ThemeFontSchemeOf(f.Typeface));
    font.Family = static_cast<uint8_t>(PitchFamilyToFamily(f.PitchFamily));
    // The font keeps the charset as an unsigned byte: a signed -128 masks to 128.
    font.CharSet = static_cast<uint8_t>(f.Charset & 0xFF);
}

// An undefined font means text without formatting of its own, which takes the template unchanged;
// Build relies on this for the runs it adds itself.
TDrawingTextProperties SegmentProperties(const TZvFont& font, const TDrawingTextProperties& templ,
                                         const TDrawingTextContext& context)
{
    return font.IsDefined() ? FontToTextProperties(font, templ, context) : templ;
}

} // namespace

// The first field that differs decides, so the order of the lines is the sort order. Sets that
// differ only in a field not compared here would give 0.
int TDrawingTextAttributes::CompareTo(const TDrawingTextAttributes& o) const
{
    if (int c = Cmp(Kumimoji, o.Kumimoji)) return c;
    if (int c = CmpText(Lang, o.Lang)) return c;
    if (int c = CmpText(AltLang, o.AltLang)) return c;
    if (int c = Cmp(Size, o.Size)) return c;
    if (int c = Cmp(Bold, o.Bold)) return c;
    if (int c = Cmp(Italic, o.Italic)) return c;
    if (int c = Cmp(Underline, o.Underline)) return c;
    if (int c = Cmp(Strike, o.Strike)) return c;
    if (int c = Cmp(Kern, o.Kern)) return c;
    if (int c = Cmp(Capitalization, o.Capitalization)) return c;
    if (int c = Spacing.CompareTo(o.Spacing)) return c;
    if (int c = Cmp(NormalizeHeight, o.NormalizeHeight)) return c;
    if (int c = CompareDouble(Baseline, o.Baseline)) return c;
    if (int c = Cmp(NoProof, o.NoProof)) return c;
    if (int c = Cmp(Dirty, o.Dirty)) return c;
    if (int c = Cmp(Err, o.Err)) return c;
    if (int c = Cmp(SmartTagClean, o.SmartTagClean)) return c;
    if (int c = Cmp(SmartTagId, o.SmartTagId)) return c;
    return CmpText(Bmk, o.Bmk);
}

// Cuts at the first '#' and leaves later ones in the location: "a#b#c" gives "a" and "b#c". The
// target must not be a view of the address string, as it is read again after that is written.
void SplitHyperLinkAddress(std::u16string_view target, std::u16string& address, std::u16string& location)
{
    const size_t hash = target.find(u'#');
    address = std::u16string(target.substr(0, hash));
    location = hash == std::u16string_view::npos ? std::u16string() : std::u16string(target.substr(hash + 1));
}

// Reverses the split, except that a '#' with nothing after it is lost: "a#" comes back as "a".
std::u16string JoinHyperLinkAddress(std::u16string_view address, std::u16string_view location)
{
    if (location.empty())
        return std::u16string(address);
    if (address.empty())
        return u"#" + std::u16string(location);
    return std::u16string(address) + u"#" + std::u16string(location);
}

int32_t HyperLinkTypeOfAddress(std::u16string_view target)
{
    if (target.empty() || target[0] == u'#')
        return 3;
    // Must come before the plain file test, whose prefix it contains; a path that goes on with a
    // backslash, as a UNC path does, would otherwise give 1.
    if (target.starts_with(u"file:///\\"))
        return 2;
    if (target.starts_with(u"file:///"))
        return 1;
    return 0;
}

THyperLink ToHyperLink(const TDrawingHyperlink& link)
{
    THyperLink result;
    if (link.IsEmpty())
        return result;
    SplitHyperLinkAddress(link.Target, result.Text, result.TextMark);
    result.LinkType = static_cast<THyperLinkType>(HyperLinkTypeOfAddress(link.Target));
    result.TargetFrame = link.TargetFrame;
    result.Hint = link.Tooltip;
    return result;
}

bool IsEmptyHyperLink(const THyperLink& link)
{
    return link.LinkType == THyperLinkType::URL && link.Text.empty() && link.Description.empty() &&
           link.TargetFrame.empty() && link.TextMark.empty();
}

// LinkType is not carried over; ToHyperLink derives it again from the joined target.
TDrawingHyperlink FromHyperLink(const THyperLink& link)
{
    TDrawingHyperlink result;
    if (IsEmptyHyperLink(link))
        return result;
    result.Target = JoinHyperLinkAddress(link.Text, link.TextMark);
    result.TargetFrame = link.TargetFrame;
    result.Tooltip = link.Hint;
    return result;
}

namespace {

// A link without target may still say what it does.
bool SaysNothing(const TDrawingHyperlink& link)
{
    return link.Target.empty() && link.Tooltip.empty() && link.Action.empty();
}

} // namespace

// ToRichString and FirstRunFont ask this before they make a font, so a property not tested here
// counts as no formatting. One attribute off its default is enough for false.
bool TDrawingTextProperties::IsEmpty() const
{
    return !Fill && !Line && Effects.IsEmpty() && Highlight.IsNull() && Underline.IsEmpty() && Latin.IsNull() &&
           EastAsian.IsNull() && ComplexScript.IsNull() && Symbol.IsNull() && SaysNothing(HlinkClick) &&
           SaysNothing(HlinkMouseOver) && !RightToLeft && Attributes == TDrawingTextAttributes::CreateDefault();
}

int TDrawingParagraphProperties::CompareTo(const TDrawingParagraphProperties& o) const
{
    if (int c = Cmp(MarginLeft, o.MarginLeft)) return c;
    if (int c = Cmp(MarginRight, o.MarginRight)) return c;
    if (int c = Cmp(Level, o.Level)) return c;
    if (int c = Indent.CompareTo(o.Indent)) return c;
    if (int c = Cmp(Alignment, o.Alignment)) return c;
    if (int c = DefaultTabSize.CompareTo(o.DefaultTabSize)) return c;
    if (int c = Cmp(RightToLeft, o.RightToLeft)) return c;
    if (int c = Cmp(EastAsianLineBreak, o.EastAsianLineBreak)) return c;
    if (int c = Cmp(FontAlignment, o.FontAlignment)) return c;
    if (int c = Cmp(LatinLineBreak, o.LatinLineBreak)) return c;
    return Cmp(HangingPunctuation, o.HangingPunctuation);
}

// Only the text counts: a bold and a plain run with the same text compare as 0.
int TDrawingTextRun::CompareTo(const TDrawingTextRun& other) const { return CmpShownText(Text, other.Text); }

// Makes exactly one run, even for empty text, and keeps a line feed inside it; cutting into
// paragraphs is Build's work.
TDrawingTextParagraph TDrawingTextParagraph::CreateFromText(std::u16string text, TDrawingParagraphProperties properties,
                                                            TDrawingTextProperties endProperties)
{
    return TDrawingTextParagraph({TDrawingTextRun{std::move(text), {}}}, properties, std::move(endProperties));
}

const TDrawingTextRun& TDrawingTextParagraph::GetRun(int32_t index) const
{
    if (index < 0 || index >= RunCount())
        RaiseRangeCheck();
    return Runs[static_cast<size_t>(index)];
}

std::u16string TDrawingTextParagraph::GetText() const
{
    std::u16string text;
    for (const TDrawingTextRun& r : Runs)
        text += r.Text;
    return text;
}

int TDrawingTextParagraph::CompareTo(const TDrawingTextParagraph& o) const
{
    // Paragraphs with extra XML sort before those without, and between two of them only the XML is
    // compared.
    if (ExtraXml.empty() != o.ExtraXml.empty())
        return ExtraXml.empty() ? 1 : -1;
    if (!ExtraXml.empty())
        return CmpShownText(ExtraXml, o.ExtraXml);
    // The count goes before the texts, so one run "z" sorts ahead of two runs "a" and "b". Equal
    // counts also keep the index below valid for both sides.
    if (int c = Cmp(Runs.size(), o.Runs.size()))
        return c;
    for (size_t i = 0; i < Runs.size(); ++i)
        if (int c = Runs[i].CompareTo(o.Runs[i]))
            return c;
    return Properties.CompareTo(o.Properties);
}

// --- Rich strings ------------------------------------------------------------------------

TDrawingRichString TDrawingRichString::CreateFromString(std::u16string text, TDrawingAlignment alignment)
{
    TDrawingRichString s;
    s.paragraphs_.push_back(TDrawingTextParagraph::CreateFromText(
        std::move(text), TDrawingParagraphProperties::CreateWithAlignment(alignment), {}));
    return s;
}

const TDrawingTextParagraph& TDrawingRichString::GetParagraph(int32_t index) const
{
    if (index < 0 || index >= ParagraphCount())
        RaiseRangeCheck();
    return paragraphs_[static_cast<size_t>(index)];
}

// Joins the paragraphs as ToRichString does, so positions in one text fit the other.
std::u16string TDrawingRichString::GetText() const
{
    std::u16string text;
    for (size_t i = 0; i < paragraphs_.size(); ++i) {
        if (i)
            text += u'\n';
        text += paragraphs_[i].GetText();
    }
    return text;
}

bool TDrawingRichString::HasExtraXml() const
{
    for (const TDrawingTextParagraph& p : paragraphs_)
        if (!p.ExtraXml.empty())
            return true;
    return false;
}

int TDrawingRichString::CompareTo(const TDrawingRichString& o) const
{
    if (int c = Cmp(paragraphs_.size(), o.paragraphs_.size()))
        return c;
    for (size_t i = 0; i < paragraphs_.size(); ++i)
        if (int c = paragraphs_[i].CompareTo(o.paragraphs_[i]))
            return c;
    return 0;
}

// Layers the font by rising priority: the context's default, the shape's theme font and color, the
// run's attributes, then its typefaces and solid fill. A step moved up would be overwritten by a
// weaker source.
TRTFRun TDrawingRichString::RunFont(int32_t firstChar, const TDrawingTextProperties& p, const TShapeFont* shapeFont,
                                    const TDrawingTextContext& context)
{
    TZvFont font = context.DefaultFont;
    if (font.IsUndefined())
        font = TZvFont::Create(u"Tahoma", 160, TExcelColor::FromArgb(0xFF000000), {}, TUnderlineKind::None, 0, 0,
                               TFontSchemeKind::None);
    // Index 2 takes the theme's major font and 1 its minor; with another index, or no theme fonts
    // in the context, the name and color stay as they are.
    if (shapeFont && context.Fonts && (shapeFont->FontIndex == 1 || shapeFont->FontIndex == 2)) {
        const TThemeFont& theme =
            shapeFont->FontIndex == 2 ? context.Fonts->GetMajorFont() : context.Fonts->GetMinorFont();
        font.Name = ResolveThemeFontName(theme.Latin.Typeface, context.Fonts);
        font.Color = TExcelColor::FromUIColor(Resolve(shapeFont->Color, context));
    }
    const TDrawingTextAttributes& a = p.Attributes;
    // Text sizes are hundredths of a point, font sizes twentieths: 1100 * 0.2 = 220, both 11
    // points. A size of 0 or less keeps the size set so far.
    if (a.Size > 0) {
        const double twips = RoundDouble(a.Size * 0.2);
        font.Size = twips > 1e9 ? 1000000000 : static_cast<int32_t>(twips);
    }
    if (a.Bold)
        font.Style.Include(TFontStyle::Bold);
    if (a.Italic)
        font.Style.Include(TFontStyle::Italic);
    if (a.Strike != TDrawingTextStrike::NoStrike)
        font.Style.Include(TFontStyle::StrikeOut);
    // Offsets within 0.05 count as none. The 0.3 and -0.25 that FontToTextProperties writes come
    // back as superscript and subscript.
    if (a.Baseline < -0.05)
        font.Style.Include(TFontStyle::Subscript);
    else if (a.Baseline > 0.05)
        font.Style.Include(TFontStyle::Superscript);
    if (a.Underline == TDrawingUnderlineStyle::Dbl)
        font.Underline = TUnderlineKind::Double;
    else if (a.Underline != TDrawingUnderlineStyle::None)
        font.Underline = TUnderlineKind::Single;
    // Each call may overwrite the one before, so Latin wins over East Asian, that over complex
    // script, and the symbol font counts only when the others are null.
    ApplyThemeTextFont(font, p.Symbol, context);
    ApplyThemeTextFont(font, p.ComplexScript, context);
    ApplyThemeTextFont(font, p.EastAsian, context);
    ApplyThemeTextFont(font, p.Latin, context);
    // The type test is what makes the static_cast valid; other fills keep the color set so far.
    if (p.Fill && p.Fill->GetFillType() == TFillStyleType::Solid)
        font.Color = TExcelColor::FromUIColor(Resolve(static_cast<const TSolidFill&>(*p.Fill).GetColor(), context));
    return TRTFRun::Create(firstChar, font);
}

TRichString TDrawingRichString::ToRichString(const TDrawingTextContext& context, const TShapeFont* shapeFont) const
{
    std::u16string text;
    std::vector<TRTFRun> runs;
    // The run starts at the current end of the text, so add must be called before the run's own
    // text is appended. A font equal to the last one adds no run.
    auto add = [&](const TDrawingTextProperties& p) {
        TRTFRun run = RunFont(static_cast<int32_t>(text.size()), p, shapeFont, context);
        if (runs.empty() || !runs.back().Font.Equal(run.Font))
            runs.push_back(std::move(run));
    };
    for (size_t i = 0; i < paragraphs_.size(); ++i) {
        const TDrawingTextParagraph& para = paragraphs_[i];
        if (i)
            text += u'\n';
        for (const TDrawingTextRun& r : para.Runs) {
            // A plain run after a formatted one ends it ("b" of 0 after 1).
            if (shapeFont || !r.Properties.IsEmpty() || !runs.empty())
                add(r.Properties);
            text += r.Text;
        }
        // A paragraph without text has no characters to carry a font, so its end properties give a
        // run at its position. Testing the text also covers runs that are all empty.
        if (!para.EndProperties.IsEmpty() && para.GetText().empty())
            add(para.EndProperties);
    }
    return TRichString::CreateWithRuns(std::move(text), std::move(runs));
}

// Looks only at the first paragraph's first run, or at its end properties if it has no runs. Start
// -1 with an undefined font means no formatting, even when a shape font is given.
TRTFRun TDrawingRichString::FirstRunFont(const TDrawingTextContext& context, const TShapeFont* shapeFont) const
{
    if (!paragraphs_.empty()) {
        const TDrawingTextParagraph& p = paragraphs_[0];
        const TDrawingTextProperties& props = p.Runs.empty() ? p.EndProperties : p.Runs[0].Properties;
        if (!props.IsEmpty())
            return RunFont(0, props, shapeFont, context);
    }
    return TRTFRun::Create(-1, TZvFont::CreateUndefined());
}

TDrawingRichString TDrawingRichString::CreateFromRichString(const TRichString& text, const TDrawingTextContext& context,
                                                            TDrawingAlignment alignment)
{
    return Build(text, context, alignment, nullptr);
}

TDrawingRichString TDrawingRichString::CreateFromRichStringWithTemplate(const TDrawingRichString& templ,
                                                                        const TRichString& text,
                                                                        const TDrawingTextContext& context)
{
    return Build(text, context, TDrawingAlignment::L, &templ);
}

// Walks lines and font runs side by side: o is where the line starts in the text, h the current
// run. Take "ab\ncd" with font A from 0 and B from 1: the starts are 0, 1 and an added 5. The
// first line gives "a" in A and "b" in B; the second, at o = 3, gives "cd" in B, as a run may span
// a line feed.
TDrawingRichString TDrawingRichString::Build(const TRichString& rich, const TDrawingTextContext& context,
                                             TDrawingAlignment alignment, const TDrawingRichString* templ)
{
    const std::u16string& t = rich.Value();
    TDrawingRichString result;
    // Empty text gives no paragraph, unless an alignment other than L has to be kept; then one
    // empty paragraph carries it.
    if (t.empty() && alignment == TDrawingAlignment::L)
        return result;
    TDrawingParagraphProperties props = TDrawingParagraphProperties::CreateWithAlignment(alignment);
    TDrawingTextProperties endTemplate, runTemplate;
    // The template's first paragraph replaces the alignment passed in. Its first run formats the
    // new runs; its end properties do so only when it has no runs.
    if (templ && templ->HasText()) {
        const TDrawingTextParagraph& p0 = templ->paragraphs_[0];
        props = p0.Properties;
        endTemplate = p0.EndProperties;
        if (p0.Runs.empty()) {
            if (!p0.EndProperties.IsEmpty())
                runTemplate = p0.EndProperties;
        } else {
            runTemplate = p0.Runs[0].Properties;
        }
    }
    std::vector<TRTFRun> runs = rich.GetRuns();
    const int64_t length = static_cast<int64_t>(t.size());
    // The loop pairs a run with its successor to find where it ends, so the list needs a run at 0
    // and one that closes the text.
    if (runs.empty() || runs[0].FirstChar != 0)
        runs.insert(runs.begin(), TRTFRun::Create(0, TZvFont::CreateUndefined()));
    if (runs.back().FirstChar < length)
        runs.push_back(TRTFRun::Create(static_cast<int32_t>(length), TZvFont::CreateUndefined()));

    size_t h = 1;
    int64_t o = 0;
    size_t start = 0;
    while (true) {
        const size_t lf = t.find(u'\n', start);
        const std::u16string_view line =
            std::u16string_view(t).substr(start, lf == std::u16string::npos ? std::u16string::npos : lf - start);
        // Steps back to the run in force at the line feed, which may go on into this line. Since h
        // starts at 1, the first line lands on run 0.
        h = h > 0 ? h - 1 : 0;
        TDrawingTextParagraph para({}, props, endTemplate);
        const int64_t len = static_cast<int64_t>(line.size());
        while (h + 1 < runs.size()) {
            const TRTFRun& cur = runs[h];
            const TRTFRun& next = runs[h + 1];
            if (cur.FirstChar >= o + len)
                break;
            // Both ends are inclusive positions in the line: a run from an earlier line starts at
            // 0, and one that goes on past this line ends at len - 1. On an empty line e is below
            // 0, so no run is made.
            const int64_t d = std::max<int64_t>(0, cur.FirstChar - o);
            const int64_t e = std::min<int64_t>(next.FirstChar - o - 1, len - 1);
            if (next.FirstChar >= o && e >= d)
                para.Runs.push_back(TDrawingTextRun{std::u16string(line.substr(static_cast<size_t>(d),
                                                                               static_cast<size_t>(e - d + 1))),
                                                    SegmentProperties(cur.Font, runTemplate, context)});
            ++h;
        }
        // A run that starts exactly on the line feed, or at the end of the text, formats the
        // paragraph's end. The next line's step back returns to it, so it also covers the text
        // that follows.
        if (h < runs.size() && runs[h].FirstChar == o + len) {
            para.EndProperties = SegmentProperties(runs[h].Font, runTemplate, context);
            ++h;
        }
        result.paragraphs_.push_back(std::move(para));
        if (lf == std::u16string::npos)
            break;
        // The line feed takes up one position itself.
        o += len + 1;
        start = lf + 1;
    }
    return result;
}

// --- Font conversions ----------------------------------------------------------------------

TDrawingAlignment HZvAlignmentToDrawingAlignment(int32_t alignment)
{
    // Several values share a result, so this cannot be reversed; unlisted ones such as 1 give L.
    switch (alignment) {
    case 2:
    case 6: return TDrawingAlignment::Ctr;
    case 3: return TDrawingAlignment::R;
    case 4:
    case 7: return TDrawingAlignment::Dist;
    case 5: return TDrawingAlignment::Just;
    default: return TDrawingAlignment::L;
    }
}

int32_t PitchFamilyToFamily(int32_t p)
{
    // The family sits above the low four bits, which hold a pitch of 0 to 2: 34 is 2 * 16 + 2 and
    // gives 2, while 35 gives 0.
    for (int32_t f = 1; f <= 5; ++f)
        if (p >= f * 16 && p <= f * 16 + 2)
            return f;
    return 0;
}

// The pitch is left at 0, so 34 becomes family 2 and comes back as 32.
int32_t FamilyToPitchFamily(int32_t family) { return family >= 1 && family <= 5 ? family * 16 : 0; }

std::u16string LatinNameOfFont(const TZvFont& font)
{
    // A theme font is written as a reference, not by name, so the text follows the theme.
    switch (font.Scheme) {
    case TFontSchemeKind::Minor: return u"+mn-lt";
    case TFontSchemeKind::Major: return u"+mj-lt";
    default: return font.Name;
    }
}

// Replaces the template's fill, Latin typeface and all attributes, so its language, kerning and
// spacing are reset; its line, effects, links and other typefaces stay.
TDrawingTextProperties FontToTextProperties(const TZvFont& font, const TDrawingTextProperties& templ,
                                            const TDrawingTextContext& context)
{
    TDrawingTextProperties p = templ;
    p.Fill = NewSolidFill(TDrawingColor::FromUIColor(font.Color.ToColor(context.Colors)));
    p.Latin = TThemeTextFont::Create(LatinNameOfFont(font), u"", FamilyToPitchFamily(font.Family), font.CharSet);
    p.Attributes = TDrawingTextAttributes::CreateDefault();
    // Undoes the scaling in RunFont: 220 * 5 = 1100.
    p.Attributes.Size = font.Size * 5;
    p.Attributes.Bold = font.Style.Has(TFontStyle::Bold);
    p.Attributes.Italic = font.Style.Has(TFontStyle::Italic);
    p.Attributes.Strike = font.Style.Has(TFontStyle::StrikeOut) ? TDrawingTextStrike::SngStrike
                                                                : TDrawingTextStrike::NoStrike;
    // The accounting underlines become plain single or double ones.
    switch (font.Underline) {
    case TUnderlineKind::Single:
    case TUnderlineKind::SingleAccounting: p.Attributes.Underline = TDrawingUnderlineStyle::Sng; break;
    case TUnderlineKind::Double:
    case TUnderlineKind::DoubleAccounting: p.Attributes.Underline = TDrawingUnderlineStyle::Dbl; break;
    default: break;
    }
    p.Attributes.Baseline = font.Style.Has(TFontStyle::Superscript) ? 0.3
                            : font.Style.Has(TFontStyle::Subscript) ? -0.25
                                                                    : 0;
    return p;
}

} // namespace zv
