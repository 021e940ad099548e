// A header or footer section as HTML: fields replaced by their values, font
// codes as tags that read back as the fonts they set, pictures as img tags.
#include <gtest/gtest.h>

#include <string>

#include "core/ExcelColor.h"
#include "core/HeaderFooterHtml.h"
#include "core/RichStringHtml.h"

namespace zv {
namespace {

std::u16string Html(std::u16string_view section, const THeaderFooterHtmlOptions& options = {})
{
    return HeaderFooterSectionToHtml(section, TZvFont::CreateDefault(), nullptr, options);
}

TEST(HeaderFooterHtml, FieldsTakeTheirValues)
{
    THeaderFooterHtmlOptions o;
    o.PageNumber = 5;
    o.PageCount = 9;
    o.Date = u"13/12/2026";
    o.Time = u"10:30";
    o.FileName = u"Book1.xls";
    o.FilePath = u"C:\\Data\\";
    o.SheetName = u"Loadings";
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"Page &P of &N", u"Page 5 of 9"},
        {u"&P+2 &P-10 &P+x", u"7 -5 5+x"},
        {u"&D &T", u"13/12/2026 10:30"},
        {u"&Z&F [&A]", u"C:\\Data\\Book1.xls [Loadings]"},
        // Escaped ampersands, codes in either case, unknown codes dropped, a
        // lone ampersand at the end kept.
        {u"R&&D &p &Qx &", u"R&amp;D 5 x &amp;"},
        {u"a<b\nc", u"a&lt;b<br>c"},
        // Section codes inside a section mean nothing here.
        {u"&Lleft&Rright", u"leftright"},
        {u"", u""},
    };
    for (const auto& [section, html] : cases)
        EXPECT_EQ(Html(section, o), html) << std::string(section.begin(), section.end());
}

TEST(HeaderFooterHtml, FontCodesReadBackAsTheirFonts)
{
    const TZvFont base = TZvFont::CreateDefault();
    // A blank that opens a run stays visible.
    EXPECT_EQ(Html(u"&BTotal&B net"), u"<b>Total</b>&nbsp;net");
    EXPECT_EQ(Html(u"&I&Uit&U&I"), u"<i><u>it</u></i>");
    // Name and style, size and colour each change the font of the text after
    // them; the HTML says the same.
    THeaderFooterHtmlOptions points;
    points.Html.AbsoluteSize = true;
    const TRichString rich = RichStringFromHtml(
        Html(u"plain&\"Courier New,Bold Italic\"&14big&KFF0000red&\"-,Regular\"&8small", points), base, nullptr);
    EXPECT_EQ(rich.Value(), u"plainbigredsmall");
    ASSERT_EQ(rich.RunCount(), 3);
    const TZvFont big = rich.Runs()[0].Font;
    EXPECT_EQ(rich.Runs()[0].FirstChar, 5);
    EXPECT_EQ(big.Name, u"Courier New");
    EXPECT_TRUE(big.Style.Has(TFontStyle::Bold));
    EXPECT_TRUE(big.Style.Has(TFontStyle::Italic));
    EXPECT_EQ(big.Size, 280);
    EXPECT_EQ(rich.Runs()[1].Font.Color.ToColor(nullptr).ToArgbUnsigned(), 0xFFFF0000u);
    const TZvFont small = rich.Runs()[2].Font;
    EXPECT_EQ(small.Name, u"Courier New");
    EXPECT_FALSE(small.Style.Has(TFontStyle::Bold));
    EXPECT_EQ(small.Size, 160);
    // Sizes and colours that do not read change nothing.
    EXPECT_EQ(Html(u"&0a&500b&KXYZ123c"), u"abXYZ123c");
}

TEST(HeaderFooterHtml, PictureAsImage)
{
    THeaderFooterHtmlOptions o;
    EXPECT_EQ(Html(u"x&Gy", o), u"xy");
    o.ImageSource = u"pics/a \"b\".png";
    EXPECT_EQ(Html(u"x&Gy", o), u"x<img src=\"pics/a &quot;b&quot;.png\">y");
    o.ImageWidth = 30;
    o.ImageHeight = 20;
    o.Html.HtmlVersion = 1;
    EXPECT_EQ(Html(u"&G", o), u"<img src=\"pics/a &quot;b&quot;.png\" width=\"30\" height=\"20\" />");
}

} // namespace
} // namespace zv
