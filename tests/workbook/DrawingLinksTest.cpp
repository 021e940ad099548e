// What an Open XML drawing says of its objects beyond place and picture:
// the click links with all their settings, a picture's title and its
// resizing preference, an effect graph, the links and highlights of text
// runs (drawing/links.xlsx, written by
// drawing/make_links.py).
#include <gtest/gtest.h>

#include "TestData.h"
#include "drawingmodel/shapes/ShapeOptionList.h"
#include "drawingmodel/shapes/ShapeProperties.h"
#include "platform/Utf.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

class DrawingLinks : public ::testing::Test {
protected:
    void SetUp() override { xls.Open(Utf8ToUtf16(zvtest::TestData("drawing/links.xlsx"))); }

    TDrawingHyperlink ClickOf(int32_t object) const
    {
        return xls.GetObjectShapeProperties(object)->GetShapeOptions()->GetHyperlink(898, {});
    }

    TXlsFile xls;
};

TEST_F(DrawingLinks, PictureKeepsItsTitleResizingAndWholeClickLink)
{
    ASSERT_EQ(xls.GetImageCount(), 1);
    const TImageProperties picture = xls.GetImageProperties(1);
    EXPECT_EQ(picture.Title, u"Pic Title");
    EXPECT_FALSE(picture.PreferRelativeResize);
    EXPECT_TRUE(picture.LockAspectRatio);
    const TDrawingHyperlink link = ClickOf(1);
    EXPECT_EQ(link.Target, u"https://example.com/picture");
    EXPECT_EQ(link.Tooltip, u"Tip");
    EXPECT_FALSE(link.History);
    EXPECT_TRUE(link.HighlightClick);
    EXPECT_TRUE(link.EndSound);
    EXPECT_EQ(link.Action, u"ppaction://hlinkfile");
}

TEST_F(DrawingLinks, ALinkWithoutTargetKeepsItsTooltipAndAction)
{
    const TDrawingHyperlink link = ClickOf(2);
    EXPECT_EQ(link.Target, u"");
    EXPECT_EQ(link.Tooltip, u"Only a tip");
    EXPECT_EQ(link.Action, u"ppaction://macro?name=Run");
    EXPECT_TRUE(link.History);
}

TEST_F(DrawingLinks, AnEffectGraphIsKeptAsWritten)
{
    const std::u16string xml = xls.GetObjectShapeProperties(3)->GetEffectXml();
    EXPECT_NE(xml.find(u"effectDag"), std::u16string::npos) << Utf16ToUtf8(xml);
    EXPECT_NE(xml.find(u"glow"), std::u16string::npos);
    EXPECT_EQ(ClickOf(3).Target, u"");
    EXPECT_TRUE(ClickOf(3).Tooltip.empty());
}

TEST_F(DrawingLinks, TextRunsKeepTheirLinksAndHighlights)
{
    const TDrawingRichString text = xls.GetObjectShapeProperties(4)->GetText();
    EXPECT_EQ(text.GetText(), u"See this marked");
    ASSERT_EQ(text.ParagraphCount(), 1);
    const TDrawingTextParagraph& p = text.GetParagraph(0);
    ASSERT_EQ(p.RunCount(), 3);
    EXPECT_EQ(p.GetRun(1).Properties.HlinkClick.Target, u"https://example.com/picture");
    EXPECT_EQ(p.GetRun(1).Properties.HlinkClick.Tooltip, u"Run tip");
    EXPECT_FALSE(p.GetRun(2).Properties.Highlight.IsNull());
    // Drawing text set keeps its links; the same letters set as rich text
    // are the text object's, without them.
    SetObjectDrawingText(xls, 4, u"", text);
    const TDrawingRichString again = xls.GetObjectShapeProperties(4)->GetText();
    ASSERT_EQ(again.ParagraphCount(), 1);
    ASSERT_EQ(again.GetParagraph(0).RunCount(), 3);
    EXPECT_EQ(again.GetParagraph(0).GetRun(1).Properties.HlinkClick.Target, u"https://example.com/picture");
    SetObjectTextRich(xls, 4, u"", TRichString(u"See this marked"));
    const TDrawingRichString rich = xls.GetObjectShapeProperties(4)->GetText();
    EXPECT_EQ(rich.GetText(), u"See this marked");
    for (int32_t i = 0; i < rich.ParagraphCount(); ++i)
        for (const TDrawingTextRun& run : rich.GetParagraph(i).Runs)
            EXPECT_FALSE(run.Properties.HlinkClick.HasValue());
    // Text set anew is the text object's again.
    SetObjectText(xls, 4, u"", u"Plain now");
    EXPECT_EQ(xls.GetObjectShapeProperties(4)->GetText().GetText(), u"Plain now");
}

} // namespace
} // namespace zv
