// Text bodies of drawings: paragraphs, runs, breaks, fields and run properties.
#include <gtest/gtest.h>

#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxDrawingReader.h"
#include "platform/Stream.h"

using namespace zv;

// Reads one text body that mixes formatted runs, a break, two field types, an unreadable number
// and empty paragraphs, then converts the result to a rich string through a theme.
TEST(DrawingTextReader, ParagraphsRunsAndProperties)
{
    const std::string xml =
        "<xdr:txBody xmlns:xdr=\"x\" xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
        "<a:bodyPr anchor=\"ctr\"/><a:lstStyle/>"
        "<a:p><a:pPr algn=\"r\" marL=\"oops\"/><a:r><a:rPr sz=\"1400\" b=\"1\" u=\"dbl\" baseline=\"30000\">"
        "<a:solidFill><a:schemeClr val=\"tx1\"/></a:solidFill><a:latin typeface=\"+mj-lt\"/><a:uLn/></a:rPr>"
        "<a:t>Bold</a:t></a:r><a:br/><a:r><a:t>next</a:t></a:r>"
        "<a:fld type=\"slidenum\"><a:t>9</a:t></a:fld><a:fld type=\"TxLink\"><a:t>linked</a:t></a:fld></a:p>"
        "<a:p/><a:p><a:endParaRPr sz=\"900\"/></a:p></xdr:txBody>";
    TMemoryStream stream(std::vector<uint8_t>(xml.begin(), xml.end()));
    auto reader = TOpenXmlReader::CreateFromXmlStream(stream, false);
    // Moves onto the txBody element, where ReadTextBody expects the reader to stand.
    ASSERT_TRUE(reader->NextTag());
    std::u16string bodyPr, listStyle;
    const TDrawingRichString text = ReadTextBody(*reader, bodyPr, listStyle);
    // Body and list properties come back as raw XML text and are not parsed into the rich string.
    EXPECT_NE(bodyPr.find(u"anchor"), std::u16string::npos);
    EXPECT_NE(listStyle.find(u"lstStyle"), std::u16string::npos);
    ASSERT_EQ(text.ParagraphCount(), 3);
    // The break gives the first newline and the paragraph joins give the last two. The slide
    // number field adds nothing, while the text of the TxLink field is kept.
    EXPECT_EQ(text.GetText(), u"Bold\nnextlinked\n\n");
    const TDrawingTextParagraph& p = text.GetParagraph(0);
    EXPECT_EQ(p.Properties.Alignment, TDrawingAlignment::R);
    EXPECT_EQ(p.Properties.MarginLeft, 347663);  // unreadable: the default
    // Bold, the break, "next" and "linked"; the dropped field leaves no empty run.
    ASSERT_EQ(p.RunCount(), 4);
    EXPECT_TRUE(p.GetRun(1).IsLineBreak());
    const TDrawingTextProperties& bold = p.GetRun(0).Properties;
    // In hundredths of a point, so 1400 is 14 pt.
    EXPECT_EQ(bold.Attributes.Size, 1400);
    EXPECT_TRUE(bold.Attributes.Bold);
    EXPECT_EQ(bold.Attributes.Underline, TDrawingUnderlineStyle::Dbl);
    // Thousandths of a percent become a fraction: 30000 is 30 %, or 0.3.
    EXPECT_DOUBLE_EQ(bold.Attributes.Baseline, 0.3);
    EXPECT_EQ(static_cast<const TSolidFill&>(*bold.Fill).GetColor(), TDrawingColor::FromTheme(1));
    EXPECT_EQ(bold.Latin.GetValue().Typeface, u"+mj-lt");
    EXPECT_FALSE(bold.Underline.LineXml.empty());
    EXPECT_EQ(text.GetParagraph(1).RunCount(), 1);  // an empty paragraph: one empty run
    EXPECT_EQ(text.GetParagraph(2).EndProperties.Attributes.Size, 900);

    // Through the theme: the major latin font and 14 pt bold superscript.
    const TThemeFontScheme fonts;
    TDrawingTextContext context;
    // The context keeps a pointer, so the scheme must outlive it.
    context.Fonts = &fonts;
    const TRichString rich = text.ToRichString(context, nullptr);
    ASSERT_GE(rich.RunCount(), 1);
    // "+mj-lt" is a reference, replaced by the scheme's font only in this conversion.
    EXPECT_EQ(rich.GetRun(0).Font.Name, u"Cambria");
    // Twentieths of a point now: 14 * 20 = 280.
    EXPECT_EQ(rich.GetRun(0).Font.Size, 280);
    // Follows from the baseline being above zero.
    EXPECT_TRUE(rich.GetRun(0).Font.Style.Has(TFontStyle::Superscript));
}
