// The property tables of objects the drawing makes itself: their headers,
// their entries as the table reads them, and their fills and lines.
#include <gtest/gtest.h>

#include "drawing/officeart/OptFillLine.h"
#include "drawing/officeart/OptTemplates.h"

namespace zv {
namespace {

TShapeOptions Decoded(const TBytes& record)
{
    return TShapeOptions::Decode(TByteSpan(record.data() + 8, record.size() - 8), (record[0] | (record[1] << 8)) >> 4);
}

TEST(OptTemplates, HeadersAndEntries)
{
    // Entry counts of the sixteen templates, in their order.
    const int counts[OptTemplateCount] = {3, 9, 6, 3, 3, 4, 10, 10, 8, 5, 4, 9, 3, 5, 6, 8};
    for (int32_t k = 0; k < OptTemplateCount; ++k) {
        const TBytes record = OptTemplateRecord(static_cast<TOptTemplate>(k), 2);
        ASSERT_EQ(record.size(), 8u + 6u * static_cast<size_t>(counts[k])) << k;
        EXPECT_EQ(record[0], static_cast<uint8_t>((counts[k] << 4) | 3)) << k;
        EXPECT_EQ(record[2] | (record[3] << 8), 0xF00B);
        EXPECT_EQ(Decoded(record).Count(), counts[k]) << k;
    }
    // A comment box: infoBackground fill and line, fFilled and fLine set,
    // the text box flags.
    const TShapeOptions comment = Decoded(OptTemplateRecord(TOptTemplate::Comment));
    EXPECT_EQ(comment.GetUInt(385, 0), 0x08000050u);
    EXPECT_TRUE(comment.GetFlag(447, 0x10));
    EXPECT_EQ(comment.GetUInt(0x03BF, 0), 0x000A0002u);
    EXPECT_FALSE(comment.HasBlipRef());
    // The picture templates reference the store entry given.
    for (TOptTemplate kind : {TOptTemplate::Picture, TOptTemplate::ActiveX, TOptTemplate::OleObject}) {
        const TShapeOptions picture = Decoded(OptTemplateRecord(kind, 3));
        EXPECT_EQ(picture.PictureBlipIndex(), 3);
        EXPECT_TRUE(picture.HasBlipRef());
    }
    EXPECT_TRUE(Decoded(OptTemplateRecord(TOptTemplate::Group)).GetFlag(127, 0x04));
}

TEST(OptTemplates, CommentBoxFillAndLine)
{
    const TShapeOptions comment = Decoded(OptTemplateRecord(TOptTemplate::Comment));
    const TOptFillLine converted(comment, nullptr, nullptr);
    const IShapeFill fill = converted.GetFill(false);
    EXPECT_TRUE(fill->HasFill);
    ASSERT_EQ(fill->Fill->GetFillType(), TFillStyleType::Solid);
    EXPECT_EQ(static_cast<const TSolidFill&>(*fill->Fill).GetColor(), TDrawingColor::FromSystemColorIndex(80));
    const IShapeLine line = converted.GetLine();
    ASSERT_NE(line, nullptr);
    // No line colour of its own: black.
    EXPECT_EQ(static_cast<const TSolidFill&>(*line->Line->Fill).GetColor(), TDrawingColor::FromRgb(0, 0, 0));
}

} // namespace
} // namespace zv
