// Drawing text: hyperlink targets, paragraphs from cell rich strings and
// back, run fonts through the theme.
#include <gtest/gtest.h>

#include "core/ExcelColor.h"
#include "drawingmodel/text/DrawingRichText.h"

using namespace zv;

namespace {

// Sizes here are twips, twentieths of a point, as in cell fonts. Drawing text counts in hundredths
// of a point, so 240 twips, 12 points, turns up below as a Size of 1200.
TZvFont Font(std::u16string name, int32_t size, TFontStyleSet style = {})
{
    return TZvFont::Create(std::move(name), size, TExcelColor::FromArgb(0xFF000000), style, TUnderlineKind::None, 0, 1,
                           TFontSchemeKind::None);
}

// One entry per paragraph, so comparing the whole vector checks the paragraph count along with the
// texts.
std::vector<std::u16string> Lines(const TDrawingRichString& s)
{
    std::vector<std::u16string> lines;
    for (int32_t i = 0; i < s.ParagraphCount(); ++i)
        lines.push_back(s.GetParagraph(i).GetText());
    return lines;
}

} // namespace

TEST(DrawingRichText, HyperlinkTargets)
{
    // The leading part of the target decides the type: '#' alone gives 3, a file URL with a drive
    // 1, one with a double backslash 2, and https 0. The cut is at the first '#', so "a#b#c"
    // leaves "b#c" as the location, with its second '#' intact.
    const struct {
        const char16_t* Target;
        int32_t Type;
        const char16_t* Address;
        const char16_t* Location;
    } cases[] = {
        {u"#Sheet1!A1", 3, u"", u"Sheet1!A1"},
        {u"file:///C:/x.xlsx#Sheet1!A1", 1, u"file:///C:/x.xlsx", u"Sheet1!A1"},
        {u"file:///\\\\server\\x", 2, u"file:///\\\\server\\x", u""},
        {u"https://example.com/a#b#c", 0, u"https://example.com/a", u"b#c"},
    };
    for (const auto& c : cases) {
        std::u16string address, location;
        SplitHyperLinkAddress(c.Target, address, location);
        EXPECT_EQ(HyperLinkTypeOfAddress(c.Target), c.Type);
        EXPECT_EQ(address, c.Address);
        EXPECT_EQ(location, c.Location);
        // Joining must restore the target exactly. The server path has no location, so no '#' may
        // be appended to it.
        EXPECT_EQ(JoinHyperLinkAddress(address, location), c.Target);

        // Through the engine's link and back: the tooltip is its screen tip.
        TDrawingHyperlink link;
        link.Target = c.Target;
        link.TargetFrame = u"_blank";
        link.Tooltip = u"tip";
        // Action and History are given values that the engine's link does not carry: after the
        // round trip Action is empty and History is true again, although false went in.
        link.Action = u"ppaction://x";
        link.History = false;
        const THyperLink engine = ToHyperLink(link);
        EXPECT_EQ(static_cast<int32_t>(engine.LinkType), c.Type);
        EXPECT_EQ(engine.Text, c.Address);
        EXPECT_EQ(engine.TextMark, c.Location);
        EXPECT_EQ(engine.TargetFrame, u"_blank");
        EXPECT_EQ(engine.Hint, u"tip");
        // The tooltip goes to Hint alone; writing it to Description too would fail here.
        EXPECT_TRUE(engine.Description.empty());
        const TDrawingHyperlink back = FromHyperLink(engine);
        EXPECT_EQ(back.Target, c.Target);
        EXPECT_EQ(back.Tooltip, u"tip");
        EXPECT_TRUE(back.Action.empty());
        EXPECT_TRUE(back.History);
        EXPECT_FALSE(back.HighlightClick);
        EXPECT_FALSE(back.EndSound);
    }

    // Nothing to link to: empty both ways, a screen tip alone included.
    TDrawingHyperlink tipOnly;
    tipOnly.Tooltip = u"tip";
    EXPECT_TRUE(IsEmptyHyperLink(ToHyperLink(tipOnly)));
    // Without a target the tip is dropped during the conversion, so the result is empty field by
    // field and not merely judged empty.
    EXPECT_TRUE(ToHyperLink(tipOnly).Hint.empty());
    THyperLink hintOnly;
    hintOnly.Hint = u"tip";
    EXPECT_TRUE(IsEmptyHyperLink(hintOnly));
    EXPECT_EQ(FromHyperLink(hintOnly), TDrawingHyperlink());
}

TEST(DrawingRichText, OrderOfRunsParagraphsAndStrings)
{
    // Builds a bold run, so that a comparison with a run without properties shows whether
    // formatting takes part.
    auto run = [](std::u16string text) {
        TDrawingTextRun r;
        r.Text = std::move(text);
        r.Properties.Attributes.Bold = true;  // never compared
        return r;
    };
    // The language's order: lower case first, accents with their letter;
    // texts it takes for one stay apart.
    EXPECT_EQ(run(u"Abc").CompareTo(run(u"abc")), 1);
    // By code unit U+00F4 comes after 'z' and the result would be 1. Sorting the accented letter
    // with 'o' puts it before 'z'.
    EXPECT_EQ(run(u"c\u00F4te").CompareTo(run(u"cz")), -1);
    // A combining accent and the precomposed letter are the same text to the language's rules, so
    // a further comparison has to separate them. The sign is left open; what matters is that two
    // different strings never compare as 0.
    EXPECT_NE(run(u"e\u0301").CompareTo(run(u"\u00E9")), 0);
    // The left run is bold and the right one has no properties, yet they tie, because the text
    // alone counts.
    EXPECT_EQ(run(u"x").CompareTo(TDrawingTextRun{u"x", {}}), 0);

    const TDrawingParagraphProperties left = TDrawingParagraphProperties::CreateDefault();
    const TDrawingTextParagraph plain({run(u"z")}, left, {});
    const TDrawingTextParagraph extra({run(u"a")}, left, {}, u"<a:fld/>");
    EXPECT_EQ(extra.CompareTo(plain), -1);  // extra XML first
    EXPECT_EQ(plain.CompareTo(extra), 1);
    // Run count before the runs, the properties last; end properties never.
    const TDrawingTextParagraph two({run(u"a"), run(u"a")}, left, {});
    EXPECT_EQ(plain.CompareTo(two), -1);
    // Same run count and same text as the plain paragraph, so the alignment is what decides: left
    // comes before centred.
    const TDrawingTextParagraph centred({run(u"z")}, TDrawingParagraphProperties::CreateWithAlignment(
                                                         TDrawingAlignment::Ctr), {});
    EXPECT_EQ(plain.CompareTo(centred), -1);
    TDrawingTextProperties big;
    // The size is set in the end properties, the third argument, and the paragraphs still tie.
    // Code that needs to notice a changed paragraph end can't rely on CompareTo.
    big.Attributes.Size = 2000;
    EXPECT_EQ(plain.CompareTo(TDrawingTextParagraph({run(u"z")}, left, big)), 0);

    TDrawingRichString one, pair;
    one.SetParagraphs({plain});
    // Each paragraph of the pair sorts before the plain one, so comparing contents first would
    // give 1. The smaller paragraph count wins instead.
    pair.SetParagraphs({extra, extra});
    EXPECT_EQ(one.CompareTo(pair), -1);  // paragraph count first
    // The same text in the same paragraph, whatever the runs' fonts.
    EXPECT_TRUE(one.Equals(TDrawingRichString::CreateFromString(u"z")));
}

TEST(DrawingRichText, PropertiesAndAlignments)
{
    EXPECT_TRUE(TDrawingTextProperties::Empty().IsEmpty());
    TDrawingTextProperties sized;
    // A single attribute is enough to make the properties count as not empty.
    sized.Attributes.Size = 1100;
    EXPECT_FALSE(sized.IsEmpty());
    // Several cell alignments share one drawing alignment: 0, 1 and 8 all end up as L. The mapping
    // therefore can't be reversed without loss.
    EXPECT_EQ(HZvAlignmentToDrawingAlignment(0), TDrawingAlignment::L);
    EXPECT_EQ(HZvAlignmentToDrawingAlignment(1), TDrawingAlignment::L);
    EXPECT_EQ(HZvAlignmentToDrawingAlignment(8), TDrawingAlignment::L);
    EXPECT_EQ(HZvAlignmentToDrawingAlignment(7), TDrawingAlignment::Dist);
    EXPECT_EQ(HZvAlignmentToDrawingAlignment(6), TDrawingAlignment::Ctr);
}

TEST(DrawingRichText, FromCellRichStrings)
{
    const TDrawingTextContext none;
    // An empty cell string with left alignment yields no paragraph at all. With any other
    // alignment tried here, a paragraph without runs is kept, because the alignment has nowhere
    // else to be stored.
    EXPECT_TRUE(TDrawingRichString::CreateFromRichString(TRichString(), none, TDrawingAlignment::L).IsEmpty());
    const TDrawingRichString centred = TDrawingRichString::CreateFromRichString(TRichString(), none, TDrawingAlignment::Ctr);
    ASSERT_EQ(centred.ParagraphCount(), 1);
    EXPECT_EQ(centred.GetParagraph(0).RunCount(), 0);
    EXPECT_EQ(centred.GetParagraph(0).Properties.Alignment, TDrawingAlignment::Ctr);

    const TDrawingRichString ab = TDrawingRichString::CreateFromRichString(TRichString(u"a\nb"), none, TDrawingAlignment::L);
    EXPECT_EQ(Lines(ab), (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_EQ(ab.GetParagraph(1).RunCount(), 1);
    // A cell string without font runs leaves the run's properties empty instead of writing a
    // default font into them, so the font can still come from the shape or the theme later.
    EXPECT_TRUE(ab.GetParagraph(1).GetRun(0).Properties.IsEmpty());
    EXPECT_EQ(ab.GetText(), u"a\nb");

    // A break at the very end still opens a second paragraph. It has no run, not a run with empty
    // text, and dropping it would lose the line break.
    const TDrawingRichString trailing = TDrawingRichString::CreateFromRichString(TRichString(u"a\n"), none, TDrawingAlignment::L);
    ASSERT_EQ(trailing.ParagraphCount(), 2);
    EXPECT_EQ(trailing.GetParagraph(1).RunCount(), 0);

    // A font run starting inside a line splits it there.
    TFontStyleSet bold;
    bold.Include(TFontStyle::Bold);
    // The font starts at character 2 and holds until the end of the string. It cuts "hello" into
    // "he" and "llo" and carries on across the line break, so "world" has it too.
    const TRichString rich = TRichString::CreateWithRuns(u"hello\nworld", {TRTFRun::Create(2, Font(u"Arial", 240, bold))});
    const TDrawingRichString split = TDrawingRichString::CreateFromRichString(rich, none, TDrawingAlignment::L);
    ASSERT_EQ(split.ParagraphCount(), 2);
    ASSERT_EQ(split.GetParagraph(0).RunCount(), 2);
    EXPECT_EQ(split.GetParagraph(0).GetRun(0).Text, u"he");
    EXPECT_EQ(split.GetParagraph(0).GetRun(1).Text, u"llo");
    const TDrawingTextAttributes& a = split.GetParagraph(0).GetRun(1).Properties.Attributes;
    // 240 twips are 12 points, which is 1200 in hundredths of a point.
    EXPECT_EQ(a.Size, 1200);
    EXPECT_TRUE(a.Bold);
    EXPECT_EQ(split.GetParagraph(1).GetRun(0).Properties.Latin.GetValue().Typeface, u"Arial");

    // And back: the same text and fonts, with no repeated runs.
    const TRichString back = split.ToRichString(none, nullptr);
    EXPECT_EQ(back.Value(), u"hello\nworld");
    ASSERT_EQ(back.RunCount(), 1);
    EXPECT_EQ(back.GetRun(0).FirstChar, 2);
    EXPECT_EQ(back.GetRun(0).Font.Name, u"Arial");
    EXPECT_EQ(back.GetRun(0).Font.Size, 240);
    EXPECT_TRUE(back.GetRun(0).Font.Style.Has(TFontStyle::Bold));
}

// A plain run after a bold one ("b" of 1, then of 0) is a run of its own.
TEST(DrawingRichText, ToRichStringEndsAFormattedRunAtAPlainOne)
{
    TDrawingTextParagraph para = TDrawingTextParagraph::CreateFromText(u"Bold", {}, {});
    // Bold is set on the first run alone. A font run in a cell string lasts until the next one
    // starts, so without a run for " plain" the bold would spread over it.
    para.Runs[0].Properties.Attributes.Bold = true;
    para.Runs.push_back(TDrawingTextRun{u" plain", {}});
    TDrawingTextRun bigger{u" big", {}};
    bigger.Properties.Attributes.Size = 2000;
    para.Runs.push_back(bigger);
    TDrawingRichString text;
    text.SetParagraphs({para});
    const TRichString rich = text.ToRichString(TDrawingTextContext(), nullptr);
    EXPECT_EQ(rich.Value(), u"Bold plain big");
    ASSERT_EQ(rich.RunCount(), 3);
    EXPECT_TRUE(rich.GetRun(0).Font.Style.Has(TFontStyle::Bold));
    // Run starts are offsets in the joined text: "Bold" has 4 characters, and " plain" adds 6,
    // which puts the third run at 10.
    EXPECT_EQ(rich.GetRun(1).FirstChar, 4);
    EXPECT_FALSE(rich.GetRun(1).Font.Style.Has(TFontStyle::Bold));
    EXPECT_EQ(rich.GetRun(2).FirstChar, 10);
    // 2000 hundredths of a point are 20 points, or 400 twips.
    EXPECT_EQ(rich.GetRun(2).Font.Size, 400);
}

TEST(DrawingRichText, ToRichStringThroughTheTheme)
{
    TDrawingRichString xy;
    xy.SetParagraphs({TDrawingTextParagraph::CreateFromText(u"x", {}, {}),
                      TDrawingTextParagraph::CreateFromText(u"y", {}, {})});
    // The default scheme is enough here: its faces are the Cambria and Calibri expected below.
    const TThemeFontScheme fonts;
    TDrawingTextContext context;
    context.Fonts = &fonts;
    // With neither run properties nor a shape font there is nothing to say about the font, so no
    // font run is written even though a theme is present.
    EXPECT_EQ(xy.ToRichString(context, nullptr).RunCount(), 0);
    const TShapeFont major(2, TDrawingColor::FromRgb(255, 0, 0));
    // The shape font is the fallback for runs that name no face. Both paragraphs resolve to the
    // same font, so one run covers "x", the break and "y".
    const TRichString themed = xy.ToRichString(context, &major);
    EXPECT_EQ(themed.Value(), u"x\ny");
    ASSERT_EQ(themed.RunCount(), 1);  // equal fonts are not repeated
    EXPECT_EQ(themed.GetRun(0).Font.Name, u"Cambria");

    TDrawingTextParagraph own = TDrawingTextParagraph::CreateFromText(u"z", {}, {});
    // "+mn-lt" refers to the theme's minor Latin font. It is the run's own setting, so it beats
    // the shape font: the result is Calibri, not Cambria.
    own.Runs[0].Properties.Latin = TThemeTextFont::Create(u"+mn-lt", u"", 0, 1);
    TDrawingRichString z;
    z.SetParagraphs({own});
    EXPECT_EQ(z.ToRichString(context, &major).GetRun(0).Font.Name, u"Calibri");
}

// A template lends its paragraph properties and the parts a cell font does not
// carry; a font run that starts at a line's end sets that paragraph's end.
TEST(DrawingRichText, FromCellRichStringsWithATemplate)
{
    // Right-to-left and highlight have no place in a cell font and must survive from the template.
    // Size does have one, so 4000 may remain only where the cell string brings no font.
    TDrawingTextProperties templRun;
    templRun.RightToLeft = true;
    templRun.Highlight = TDrawingColor::FromRgb(1, 2, 3);
    templRun.Attributes.Size = 4000;  // replaced by the cell font's
    TDrawingTextProperties templEnd;
    // Italic marks the template's own end properties. Its absence from both paragraph ends below
    // shows that those are built from run properties, not from these.
    templEnd.Attributes.Italic = true;
    TDrawingRichString templ;
    templ.SetParagraphs({TDrawingTextParagraph({TDrawingTextRun{u"t", templRun}},
                                               TDrawingParagraphProperties::CreateWithAlignment(TDrawingAlignment::R),
                                               templEnd)});

    TFontStyleSet styles;
    styles.Include(TFontStyle::StrikeOut);
    styles.Include(TFontStyle::Subscript);
    TZvFont dbl = Font(u"Arial", 200, styles);
    // Accounting underline has no drawing counterpart of its own and is expected to come out as
    // the plain double line.
    dbl.Underline = TUnderlineKind::DoubleAccounting;
    dbl.Family = 2;
    // Character 2 is the line break itself. The font thus covers no letter of "ab"; it applies to
    // the end of the first paragraph and to the whole of "cd".
    const TRichString rich = TRichString::CreateWithRuns(u"ab\ncd", {TRTFRun::Create(2, dbl)});
    const TDrawingRichString s = TDrawingRichString::CreateFromRichStringWithTemplate(templ, rich, {});
    ASSERT_EQ(s.ParagraphCount(), 2);
    const TDrawingTextParagraph& first = s.GetParagraph(0);
    EXPECT_EQ(first.Properties.Alignment, TDrawingAlignment::R);
    ASSERT_EQ(first.RunCount(), 1);
    // No font of its own: the template's run, as it is.
    EXPECT_EQ(first.GetRun(0).Properties.Attributes.Size, 4000);
    EXPECT_TRUE(first.GetRun(0).Properties.RightToLeft);
    // The run at the line's end gives this paragraph's end its font.
    const TDrawingTextProperties& end = first.EndProperties;
    // The cell font's 200 twips, 10 points, replace the template's 4000.
    EXPECT_EQ(end.Attributes.Size, 1000);
    EXPECT_EQ(end.Attributes.Underline, TDrawingUnderlineStyle::Dbl);
    EXPECT_EQ(end.Attributes.Strike, TDrawingTextStrike::SngStrike);
    // Subscript is stored as a shift of the baseline, negative for down, so the flag becomes the
    // number -0.25.
    EXPECT_EQ(end.Attributes.Baseline, -0.25);
    EXPECT_FALSE(end.Attributes.Italic);
    // The family sits in the upper four bits of the pitch and family byte: 2 shifted left by 4 is
    // 32.
    EXPECT_EQ(end.Latin.GetValue().PitchFamily, 32);
    EXPECT_TRUE(end.RightToLeft);
    EXPECT_EQ(end.Highlight.GetValue(), TDrawingColor::FromRgb(1, 2, 3));
    const TDrawingTextParagraph& second = s.GetParagraph(1);
    // The last line ends where the undefined closing run starts: the template's run.
    EXPECT_EQ(second.EndProperties.Attributes.Size, 4000);
    EXPECT_FALSE(second.EndProperties.Attributes.Italic);
    ASSERT_EQ(second.RunCount(), 1);
    EXPECT_EQ(second.GetRun(0).Properties.Attributes.Size, 1000);
    // Access is checked at both ends: an index equal to the count throws, and so does a negative
    // one.
    EXPECT_THROW(second.GetRun(1), ERangeError);
    EXPECT_THROW(s.GetParagraph(-1), ERangeError);

    // And the font of the first run back, with the same settings.
    const TRTFRun back = s.FirstRunFont({}, nullptr);
    EXPECT_EQ(back.FirstChar, 0);
    EXPECT_EQ(back.Font.Name, u"Tahoma");  // the template's run names no font
    // 4000 hundredths of a point are 40 points, or 800 twips.
    EXPECT_EQ(back.Font.Size, 800);
    // A string without paragraphs has no first run. A FirstChar of -1 reports that, so callers
    // must look at it before they use the font.
    EXPECT_EQ(TDrawingRichString().FirstRunFont({}, nullptr).FirstChar, -1);
}

TEST(DrawingRichText, RunFontSettings)
{
    // The sign of the baseline picks superscript or subscript, and its size beyond the dead band
    // does not matter: 0.3 and 0.06 give the same style. Wavy has no cell counterpart and falls
    // back to a single underline.
    const struct {
        TDrawingUnderlineStyle Underline;
        double Baseline;
        TUnderlineKind Kind;
        TFontStyle Style;
    } cases[] = {
        {TDrawingUnderlineStyle::Sng, 0.3, TUnderlineKind::Single, TFontStyle::Superscript},
        {TDrawingUnderlineStyle::Dbl, -0.1, TUnderlineKind::Double, TFontStyle::Subscript},
        {TDrawingUnderlineStyle::Wavy, 0.06, TUnderlineKind::Single, TFontStyle::Superscript},
    };
    for (const auto& c : cases) {
        TDrawingTextProperties p;
        p.Attributes.Underline = c.Underline;
        p.Attributes.Baseline = c.Baseline;
        p.Attributes.Size = 1103;  // 220.6 twips
        p.Symbol = TThemeTextFont::Create(u"Symbol", u"", 0, 2);
        // Pitch and family 34 is 2 times 16 plus 2. The upper four bits give the family 2 expected
        // below, and the pitch in the lower bits must not leak into it.
        p.Latin = TThemeTextFont::Create(u"Verdana", u"", 34, 0);
        const TZvFont f = TDrawingRichString::RunFont(5, p, nullptr, {}).Font;
        EXPECT_EQ(f.Underline, c.Kind);
        EXPECT_TRUE(f.Style.Has(c.Style));
        // 220.6 twips round to the nearest whole twip; cutting off would give 220.
        EXPECT_EQ(f.Size, 221);
        EXPECT_EQ(f.Name, u"Verdana");  // latin wins over symbol
        EXPECT_EQ(f.Family, 2);
    }
    TDrawingTextProperties level;
    level.Attributes.Baseline = 0.05;  // not beyond the dead band
    // 0.05 is the edge of the band and still counts as normal text, while 0.06 above is already
    // superscript. This keeps tiny shifts from turning into a cell style.
    EXPECT_TRUE(TDrawingRichString::RunFont(0, level, nullptr, {}).Font.Style.IsEmpty());
}
