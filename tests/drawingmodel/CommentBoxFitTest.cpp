// The size of a comment box measured from its text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "drawingmodel/shapes/CommentBoxFit.h"

namespace zv {
namespace {

TEST(CommentBoxFit, WidthFollowsTheLongestLineAndHeightTheLines)
{
    const TCommentBoxSize one = FitCommentBox(u"abc", 0, 0, 1.2, 0);
    const TCommentBoxSize longer = FitCommentBox(u"abcdefghijklmnopqrstuvwxyz", 0, 0, 1.2, 0);
    const TCommentBoxSize three = FitCommentBox(u"abc\r\nabc\nabc", 0, 0, 1.2, 0);
    const TCommentBoxSize empty = FitCommentBox(u"", 0, 0, 1.2, 0);
    EXPECT_GT(longer.Width, one.Width);
    EXPECT_EQ(longer.Height, one.Height);
    EXPECT_EQ(three.Width, one.Width);
    // Three lines: two more line heights (8 points times 1.2 at 96 dpi).
    EXPECT_NEAR(three.Height - one.Height, 2 * 8 * 96 / 72.0 * 1.2, 1.0);
    // An empty text still has one line.
    EXPECT_EQ(empty.Height, one.Height);
    EXPECT_GT(empty.Width, 0);
    // East Asian characters are wider than Latin ones.
    EXPECT_GT(FitCommentBox(u"\u4e2d\u6587\u4e2d", 0, 0, 1.2, 0).Width, one.Width);
    // Line spacing and the pixels added to each line make lines taller.
    EXPECT_GT(FitCommentBox(u"abc\nabc", 0, 0, 2.0, 0).Height, FitCommentBox(u"abc\nabc", 0, 0, 1.2, 0).Height);
    EXPECT_EQ(FitCommentBox(u"abc\nabc", 0, 0, 1.2, 5).Height - FitCommentBox(u"abc\nabc", 0, 0, 1.2, 0).Height, 10);
}

TEST(CommentBoxFit, RatioReshapesAndAFixedWidthWraps)
{
    std::u16string words;
    for (int i = 0; i < 60; ++i)
        words += u"word ";
    const TCommentBoxSize flat = FitCommentBox(words, 0, 0, 1.2, 0);
    const TCommentBoxSize shaped = FitCommentBox(words, 0, 1.6, 1.2, 0);
    EXPECT_LT(shaped.Width, flat.Width);
    EXPECT_GT(shaped.Height, flat.Height);
    const double ratio = static_cast<double>(shaped.Width) / shaped.Height;
    EXPECT_GT(ratio, 1.0);
    EXPECT_LT(ratio, 2.5);
    // A fixed width: the text wraps into it, the height grows.
    const TCommentBoxSize fixed = FitCommentBox(words, 100, 1.6, 1.2, 0);
    EXPECT_EQ(fixed.Width, 100);
    EXPECT_GT(fixed.Height, shaped.Height);
    // A word wider than the box breaks between its characters.
    const TCommentBoxSize broken = FitCommentBox(std::u16string(100, u'x'), 60, 0, 1.2, 0);
    EXPECT_EQ(broken.Width, 60);
    EXPECT_GT(broken.Height, FitCommentBox(u"x", 60, 0, 1.2, 0).Height * 5);
}

TEST(CommentBoxFit, OddNumbersAndLongTextsStayBounded)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double ratio : {nan, inf, -1.0, 1e300})
        for (double spacing : {nan, -3.0, 0.0, 1.2}) {
            SCOPED_TRACE(testing::Message() << ratio << " " << spacing);
            const TCommentBoxSize s = FitCommentBox(u"some text\nmore", 0, ratio, spacing, 0);
            EXPECT_GT(s.Width, 0);
            EXPECT_GT(s.Height, 0);
            EXPECT_LE(s.Width, 1 << 20);
        }
    const TCommentBoxSize huge = FitCommentBox(std::u16string(200000, u'\n'), 0, 1.6, 1.2, 0);
    EXPECT_GT(huge.Height, 0);
    EXPECT_LE(huge.Height, 1 << 20);
}

} // namespace
} // namespace zv
