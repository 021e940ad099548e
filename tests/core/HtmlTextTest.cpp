/*
 * Checks the conversion between HTML and rich strings, from the parser, entities and colours up to
 * whole strings with font runs. THtmlParsedString reduces markup to plain text plus tags with
 * their positions in that text, and RichStringFromHtml turns those tags into runs by keeping a
 * stack of fonts. The way back writes tags for the difference between neighbouring fonts and
 * carries the closing text from one run to the next. Font sizes are in twentieths of a point
 * throughout, so 200 means 10 points.
 */
#include <gtest/gtest.h>


#include "core/HtmlEntities.h"
#include "core/HtmlText.h"
#include "core/RichStringHtml.h"
#include "platform/Exception.h"
#include "platform/Utf.h"

using namespace zv;

namespace {

// Markup and the text it must reduce to; the tags are left to the next test.
struct ParseCase {
    std::u16string html;
    std::u16string text;
};

TEST(HtmlParse, WhitespaceBreaksAndEntities)
{
    // Runs of blanks shrink to one except inside pre, where only the carriage return goes.
    // Paragraphs break before and after themselves, divs only between each other. References that
    // are unknown, unfinished or above 0x10FFFF stay as written.
    const ParseCase cases[] = {
        {u"a   b", u"a b"},
        {u"<pre>a \t\r\n b</pre>", u"a \t\n b"},
        {u"  lead", u"lead"},
        {u"<p>a</p><p>b</p>", u"\na\n\nb\n"},
        {u"x<br>y<BR/>z", u"x\ny\nz"},
        {u"&amp;&#65;&#x41;&#X41;", u"&AAA"},
        {u"&nosuch; &amp", u"&nosuch; &amp"},
        {u"&abcdefghijk;", u"&abcdefghijk;"},  // ";" more than ten characters on
        {u"a&nbsp;b", u"a b"},
        {u"&Alpha;&alpha;", u"\u0391\u03B1"},
        {u"&#x1F600;", u"\U0001F600"},
        {u"&#x110000;&#1114112;", u"&#x110000;&#1114112;"},
        {u"<>x > y", u"<>x > y"},
        {u"1 < 2 <b> 3", u"1 3"},  // the first \">\" closes the tag
        {u"a<", u"a<"},
        {u"&", u"&"},
        {u"", u""},
        {u"<div>one</div><div>two</div>", u"one\ntwo"},
        {u"<brx>a", u"a"},  // not a line break: the name goes on
    };
    for (const auto& c : cases) {
        THtmlParsedString p(c.html);
        EXPECT_EQ(p.Text(), c.text) << std::string(c.html.begin(), c.html.end());
    }
}

TEST(HtmlParse, TagsKeepTheirTextAndPosition)
{
    THtmlParsedString p(u"<div>one<br>two</div>");
    EXPECT_EQ(p.Text(), u"one\ntwo");
    // The br has become a line break in the text and leaves no tag behind, so only the div pair is
    // listed.
    ASSERT_EQ(p.Tags().size(), 2u);
    EXPECT_EQ(p.Tags()[0].Text, u"div");
    EXPECT_EQ(p.Tags()[0].Position, 0);
    EXPECT_EQ(p.Tags()[1].Text, u"/div");
    // Positions count characters of the text, not of the markup: "one", the break and "two" make
    // 7, so the closing tag stands at the end.
    EXPECT_EQ(p.Tags()[1].Position, 7);

    // A pending blank is written before a tag, so the tag stands after it.
    THtmlParsedString q(u"a <b>c</b>");
    EXPECT_EQ(q.Text(), u"a c");
    ASSERT_EQ(q.Tags().size(), 2u);
    EXPECT_EQ(q.Tags()[0].Text, u"b");
    EXPECT_EQ(q.Tags()[0].Position, 2);
    EXPECT_EQ(q.Tags()[1].Position, 3);
}

TEST(HtmlParse, HostileInputStaysLinear)
{
    std::u16string nested;
    // Each tag asks for one size more, so the stack grows to 100000 fonts while the size must stop
    // at its largest step, 34 points.
    for (int i = 0; i < 100000; ++i) nested += u"<font size=+1>";
    nested += u"x";
    TRichString deep = RichStringFromHtml(nested, TZvFont::CreateDefault(), nullptr);
    EXPECT_EQ(deep.Value(), u"x");
    // All the tags come before the only character, so they merge into a single run.
    ASSERT_EQ(deep.RunCount(), 1);
    EXPECT_EQ(deep.GetRun(0).Font.Size, 34 * 20);

    std::u16string lt(5'000'000, u'<');  // no ">" anywhere: each "<" stays a character
    EXPECT_EQ(THtmlParsedString(lt).Text().size(), lt.size());
    std::u16string amp;
    // Mixes both kinds of false start, an unknown reference and a tag that never closes, so
    // neither search may scan to the end again each time.
    for (int i = 0; i < 1'000'000; ++i) amp += u"&q;<b";
    EXPECT_EQ(THtmlParsedString(amp).Text(), amp);
    std::u16string big(10'000'000, u'a');
    EXPECT_EQ(HtmlEncode(THtmlParsedString(big).Text(), 0, 0).size(), big.size());
    // A quadratic pass over these inputs would take hours, far past the test
    // program's time limit; a linear one takes seconds.
}

TEST(HtmlEntities, TableAndReferences)
{
    EXPECT_EQ(HtmlEntityTable.size(), 252u);
    // Strictly ascending names rule out duplicates as well as disorder.
    for (size_t i = 1; i < HtmlEntityTable.size(); ++i) EXPECT_LT(HtmlEntityTable[i - 1].Name, HtmlEntityTable[i].Name);
    int32_t code = 0;
    EXPECT_TRUE(HtmlEntityToChar(u"quot", code));
    EXPECT_EQ(code, 34);
    EXPECT_TRUE(HtmlEntityToChar(u"diams", code));
    EXPECT_EQ(code, 9830);
    EXPECT_FALSE(HtmlEntityToChar(u"apos", code));  // XML only
    // Names are case sensitive: "amp" is known, "AMP" is not.
    EXPECT_FALSE(HtmlEntityToChar(u"AMP", code));
    EXPECT_FALSE(HtmlEntityToChar(u"#", code));
    EXPECT_FALSE(HtmlEntityToChar(u"#x", code));
    EXPECT_FALSE(HtmlEntityToChar(u"#12a", code));
    // All digits, but the value lies above 0x10FFFF, the last code point.
    EXPECT_FALSE(HtmlEntityToChar(u"#123456789", code));
    EXPECT_TRUE(HtmlEntityToChar(u"#x10FFFF", code));
    EXPECT_EQ(code, 0x10FFFF);
    EXPECT_EQ(HtmlEntityName(u'\u00E9'), "eacute");
    // A character without a name gives an empty text, not an error.
    EXPECT_EQ(HtmlEntityName(u'a'), "");
}

TEST(HtmlColors, ParseAndName)
{
    // In the short form each digit is doubled: f, 0 and a become FF, 00 and AA.
    EXPECT_EQ(ParseHtmlColor(u"#f0a"), TUIColor::FromRgb(0xFF, 0x00, 0xAA));
    EXPECT_EQ(ParseHtmlColor(u"#12AB9c"), TUIColor::FromRgb(0x12, 0xAB, 0x9C));
    EXPECT_EQ(ParseHtmlColor(u"#1234"), TUIColor::FromRgb(0x12, 0x34, 0x00));  // missing digits count as 0
    // Digits after the sixth are ignored.
    EXPECT_EQ(ParseHtmlColor(u"#12345678"), TUIColor::FromRgb(0x12, 0x34, 0x56));
    EXPECT_EQ(ParseHtmlColor(u"Red"), TUIColor::FromRgb(255, 0, 0));
    // One bad digit voids the whole colour. The result is the empty colour, which callers must
    // tell from black.
    EXPECT_TRUE(ParseHtmlColor(u"#12345g").IsEmpty());
    EXPECT_TRUE(ParseHtmlColor(u"").IsEmpty());
    EXPECT_TRUE(ParseHtmlColor(u"rouge").IsEmpty());
    EXPECT_EQ(HtmlColorText(TUIColor::FromRgb(0, 128, 128)), u"teal");
    // Without a matching name the colour is written as six lowercase hex digits.
    EXPECT_EQ(HtmlColorText(TUIColor::FromRgb(0x12, 0xAB, 0x0C)), u"#12ab0c");
    EXPECT_EQ(HtmlColorOpenTag(TUIColor::FromRgb(255, 0, 0), false), u"<font color = 'red'>");
    EXPECT_EQ(HtmlColorOpenTag(TUIColor::FromRgb(255, 0, 0), true), u"<span style = 'color:red;'>");
}

TEST(HtmlEncodeTest, Modes)
{
    // Blanks at either end must survive a reader that collapses them, so they are written as nbsp;
    // a single blank between letters, as on the next line, stays plain.
    EXPECT_EQ(HtmlEncode(u"  x ", 0, 0), u"&nbsp;&nbsp;x&nbsp;");
    EXPECT_EQ(HtmlEncode(u"a b\r\nc", 0, 0), u"a b<br>c");
    // The second argument selects the self-closing form of the break. The third decides what
    // becomes of a line break: a tag for 0, a character reference for 1, a blank for 2.
    EXPECT_EQ(HtmlEncode(u"a\nb", 1, 0), u"a<br />b");
    EXPECT_EQ(HtmlEncode(u"a\nb", 0, 1), u"a&#x0A;b");
    EXPECT_EQ(HtmlEncode(u"a\nb", 0, 2), u"a b");
    EXPECT_EQ(HtmlEncode(u"<\"é'&>", 0, 0), u"&lt;&quot;&eacute;'&amp;&gt;");
    // With 3 the apostrophe is escaped and the accented letter left as it is, the reverse of what
    // 0 does above.
    EXPECT_EQ(HtmlEncode(u"<\"é'&>", 0, 3), u"&lt;&quot;é&apos;&amp;&gt;");
    EXPECT_EQ(HtmlEncode(u"a  b\n", 0, 3), u"a <span style='mso-spacerun:yes'>\u00A0</span>b<br />");
    EXPECT_EQ(HtmlEncode(u" ", 0, 3), u"<span style='mso-spacerun:yes'>\u00A0</span>");
}

// Default font with the given size and name, so that two such fonts differ only in what a test
// sets.
TZvFont Font(int32_t size, std::u16string name = u"Arial")
{
    TZvFont f = TZvFont::CreateDefault();
    f.Size = size;
    f.Name = std::move(name);
    return f;
}

TEST(HtmlFontTags, TagAndCssModes)
{
    std::u16string closing;
    EXPECT_EQ(HtmlFontRunTags(nullptr, Font(200), Font(240), 1, 1, false, false, nullptr, closing, false),
              u"<font size = '3'>");
    EXPECT_EQ(closing, u"</font>");

    TZvFont run = Font(200, u"Times New Roman");
    run.Style.Include(TFontStyle::Bold).Include(TFontStyle::Superscript);
    run.Underline = TUnderlineKind::Double;
    run.Color = TExcelColor::FromArgb(0xFFFF0000);
    // The closing text goes both ways: what the previous run left is written first, then replaced
    // by the closings for this run, in reverse order of opening.
    closing = u"</x>";
    EXPECT_EQ(HtmlFontRunTags(nullptr, Font(200), run, 1, 1, false, false, nullptr, closing, false),
              u"</x><font face = '\"Times New Roman\"' color = 'red'><b><u><sup>");
    EXPECT_EQ(closing, u"</sup></u></b></font>");

    // Emptied so that the closings of the call above are not written again.
    closing.clear();
    // The handler has the last word on the font name, so serif replaces Times New Roman.
    THtmlFontHandler rename = [](THtmlFontEventArgs& e) { e.FontName = u"serif"; };
    // Bold, underline, name and colour fit into one span, but superscript remains a tag inside it
    // and must close before it.
    EXPECT_EQ(HtmlFontRunTags(nullptr, Font(200), run, 1, 1, false, false, rename, closing, true),
              u"<span style ='font-weight:bold;text-decoration: underline;text-decoration-line: underline;"
              u"text-decoration-style: double;font-family:serif;color:red;'><sup>");
    EXPECT_EQ(closing, u"</sup></span>");

    closing = u"</span>";  // nothing differs: only the previous closing text
    EXPECT_EQ(HtmlFontRunTags(nullptr, Font(200), Font(200), 2, 2, false, false, nullptr, closing, true), u"</span>");
    EXPECT_EQ(closing, u"");
}

TEST(HtmlFontStack, PopEmpty)
{
    TFontState s;
    TZvFont f = Font(100);
    // With nothing on the stack PopInto leaves the font as it was, which lets unbalanced closing
    // tags pass, while Pop raises.
    s.PopInto(f);
    EXPECT_EQ(f.Size, 100);
    EXPECT_THROW(s.Pop(), EArgumentOutOfRangeException);
    s.Push(Font(300));
    EXPECT_EQ(s.Count(), 1);
    s.PopInto(f);
    EXPECT_EQ(f.Size, 300);
}

TEST(RichHtml, FromHtmlTags)
{
    TZvFont base = Font(200);
    TRichString r = RichStringFromHtml(u"a<b>b</b>c", base, nullptr);
    EXPECT_EQ(r.Value(), u"abc");
    // The closing tag starts a second run, at 2, that puts the base font back.
    ASSERT_EQ(r.RunCount(), 2);
    EXPECT_EQ(r.GetRun(0).FirstChar, 1);
    EXPECT_TRUE(r.GetRun(0).Font.Style.Has(TFontStyle::Bold));
    EXPECT_EQ(r.GetRun(1).FirstChar, 2);
    EXPECT_TRUE(r.GetRun(1).Font.Equal(base));

    r = RichStringFromHtml(u"<font face='Verdana, sans' color=\"#00ff00\" point-size=11.5>x</font>"
                           u"<FONT size=1>y<big>z</big></FONT><h1>h</h1><tt>t</tt><font size='+9' junk>w",
                           base, nullptr);
    EXPECT_EQ(r.Value(), u"xyz\nh\ntw");  // a heading stands on its own line
    ASSERT_EQ(r.RunCount(), 6);
    EXPECT_EQ(r.GetRun(0).Font.Name, u"Verdana");
    // 11.5 points times 20; the attribute accepts fractions.
    EXPECT_EQ(r.GetRun(0).Font.Size, 230);
    EXPECT_EQ(r.GetRun(0).Font.Color.ToColor(nullptr), TUIColor::FromRgb(0, 255, 0));
    EXPECT_EQ(r.GetRun(1).Font.Size, 160);
    EXPECT_EQ(r.GetRun(2).Font.Size, 180);
    // The run starts at the line break before the heading, index 3, not at the h.
    EXPECT_EQ(r.GetRun(3).FirstChar, 3);
    EXPECT_EQ(r.GetRun(3).Font.Size, 480);
    EXPECT_TRUE(r.GetRun(3).Font.Style.Has(TFontStyle::Bold));
    EXPECT_EQ(r.GetRun(4).Font.Name, u"Courier New");
    // The relative size +9 goes past the largest step and stops there, at 34 points.
    EXPECT_EQ(r.GetRun(5).Font.Size, 680);

    // A whole number is a colour index of the file: 0..63 palette entries
    // (0..7 the first eight again), from 64 on automatic colours.
    struct TIndexCase {
        const char16_t* Html;
        TExcelColor Color;
    };
    const TIndexCase indexes[] = {
        {u"a<font color=10>b", TExcelColor::FromBiffIndex(10)},
        {u"a<font color='0'>b", TExcelColor::FromBiffIndex(0)},
        {u"a<font color=64>b", TExcelColor::FromAutomatic(TExcelColor::AutoDefaultForeground)},
    };
    // The tag stands after the first letter, so the colour must appear in one run.
    for (const TIndexCase& c : indexes) {
        r = RichStringFromHtml(c.Html, base, nullptr);
        ASSERT_EQ(r.RunCount(), 1);
        EXPECT_TRUE(r.GetRun(0).Font.Color.Equal(c.Color)) << Utf16ToUtf8(c.Html);
    }
    // Index 10 is the third entry once the repeated first eight are skipped, and GetIndex counts
    // from one: 10 - 8 + 1 = 3.
    EXPECT_EQ(RichStringFromHtml(u"a<font color=10>b", base, nullptr).GetRun(0).Font.Color.GetIndex(), 3);

    // Unbalanced closings and unknown tags leave the font alone.
    r = RichStringFromHtml(u"</font></h2><blink>a</b>", base, nullptr);
    EXPECT_EQ(r.Value(), u"a");
    EXPECT_EQ(r.RunCount(), 0);
}

TEST(RichHtml, ToHtml)
{
    TZvFont base = Font(200);
    TRichHtmlOptions options;
    EXPECT_EQ(RichStringToHtml(TRichString(), nullptr, base, options), u"");
    EXPECT_EQ(RichStringToHtml(TRichString(u"a<b  c\n"), nullptr, base, options), u"a&lt;b &nbsp;c<br>");

    TZvFont bold = base;
    bold.Style.Include(TFontStyle::Bold);
    TZvFont big = base;
    big.Size = 360;
    // One letter for each font: a and d have the base font, b is bold, c has 18 points. Returning
    // to the base writes only the closing tag, so d stands bare.
    TRichString rs = TRichString::CreateWithRuns(u"abcd", {TRTFRun::Create(1, bold), TRTFRun::Create(2, big),
                                                          TRTFRun::Create(3, base)});
    EXPECT_EQ(RichStringToHtml(rs, nullptr, base, options), u"a<b>b</b><font size = '5'>c</font>d");
    options.UseSpan = true;
    EXPECT_EQ(RichStringToHtml(rs, nullptr, base, options),
              u"a<span style ='font-weight:bold;'>b</span><span style ='font-size:18pt;'>c</span>d");

    // Base decorations open before the first run and close at it.
    TZvFont under = base;
    under.Underline = TUnderlineKind::Double;
    under.Style.Include(TFontStyle::Subscript);
    // The run sets the undecorated font from the second letter on, so underline and subscript must
    // cover just the a.
    TRichString rs2 = TRichString::CreateWithRuns(u"ab", {TRTFRun::Create(1, base)});
    EXPECT_EQ(RichStringToHtml(rs2, nullptr, under, options),
              u"<span style = 'text-decoration: underline;text-decoration-line: underline;"
              u"text-decoration-style: double;'><sub>a</sub></span>b");
}

TEST(RichHtml, RoundTripKeepsTextAndRuns)
{
    TZvFont base = Font(220, u"Calibri");
    TZvFont a = base;
    a.Style.Include(TFontStyle::Italic).Include(TFontStyle::StrikeOut);
    a.Color = TExcelColor::FromArgb(0xFF123456);
    // 315 is 15.75 points, an odd size that shows whether rounding creeps in.
    TZvFont b = Font(315, u"Times New Roman");
    b.Underline = TUnderlineKind::Single;
    b.Style.Include(TFontStyle::Subscript);
    // The runs begin at awkward places: at a double blank, at an ampersand that needs escaping,
    // and right after the line break. The text also begins and ends with a blank, which the parser
    // would drop if it were written plainly.
    TRichString rs = TRichString::CreateWithRuns(u" x  <&>\u00E9\ny ", {TRTFRun::Create(2, a), TRTFRun::Create(5, b),
                                                                       TRTFRun::Create(9, base)});
    TRichHtmlOptions options;
    // Font sizes are then written exactly instead of in the few steps of the size attribute.
    options.AbsoluteSize = true;
    std::u16string html = RichStringToHtml(rs, nullptr, base, options);
    TRichString back = RichStringFromHtml(html, base, nullptr);
    EXPECT_EQ(back.Value(), rs.Value()) << std::string(html.begin(), html.end());
    // Stops here if a run was lost, since the loop below reads three of them.
    ASSERT_EQ(back.RunCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.GetRun(i).FirstChar, rs.GetRun(i).FirstChar);
        EXPECT_TRUE(back.GetRun(i).Font.Equal(rs.GetRun(i).Font)) << i;
    }
}

} // namespace
