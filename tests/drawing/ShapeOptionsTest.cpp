// The OPT property table: entries, complex data measured by the array
// headers, blip references, and every OPT record of the corpus.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "CorpusOptRecords.h"
#include "EscherTestSupport.h"
#include "ErrorCodes.h"
#include "TestData.h"
#include "core/ZuraVezException.h"
#include "core/SheetLimits.h"
#include "drawing/officeart/OptFillLine.h"
#include "drawing/officeart/ShapeOptions.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

using test::ByteVec;
using test::Cat;
using test::Entry;
using test::Put16;
using test::Put32;

// The error decoding the table raises.
std::optional<XlsErr> DecodeError(TByteSpan body, int32_t count)
{
    return zvtest::CodeOf<EZuraVezXlsAdapterException>([&] { TShapeOptions::Decode(body, count); });
}

TEST(ShapeOptions, EntriesOfEachKind)
{
    const ByteVec name = {'a', 0, 'b', 0, 0, 0};
    const ByteVec body = Cat({Entry(0x4104, 2), Entry(0x0181, 0x08000050), Entry(0xC380, 6), Entry(0x0181, 0x0800000A),
                            Entry(0x01CB, 0x00030000), Entry(0x01BF, 0x00110010), name});
    const TShapeOptions t = TShapeOptions::Decode(body, 6);
    // The second fill colour replaces the first.
    EXPECT_EQ(t.Count(), 5);
    EXPECT_EQ(t.GetUInt(TShapeOptions::FillColor, 0), 0x0800000Au);
    EXPECT_EQ(t.BlipProps(), std::vector<uint16_t>{260});
    EXPECT_EQ(t.PictureBlipIndex(), 2);
    EXPECT_EQ(t.GetString(TShapeOptions::WzName), u"ab");
    EXPECT_TRUE(t.Find(TShapeOptions::WzName)->BlipFlag);
    EXPECT_DOUBLE_EQ(t.GetFixed(0x01CB, 0), 3.0);
    // 0x01BF: use bits 0x0011, value bits 0x0010.
    EXPECT_TRUE(t.GetFlag(0x01BF, 0x0010));
    EXPECT_FALSE(t.GetFlag(0x01BF, 0x0001));
    EXPECT_TRUE(t.GetFlag(0x01BF, 0x0002, true));
    EXPECT_TRUE(t.HasAllBits(0x01BF, 0x00110000));
    EXPECT_EQ(t.GetInt(0x0999, -7), -7);
}

TEST(ShapeOptions, BlipsAndTheFillBlip)
{
    // Index 0 is no picture; a filled shape's picture counts when there is
    // no picture blip, and a picture blip wins over a fill blip.
    EXPECT_EQ(TShapeOptions::Decode(Entry(0x4104, 0), 1).PictureBlipIndex(), 0);
    EXPECT_EQ(TShapeOptions::Decode(Entry(0x4104, 0), 1).Find(260)->Kind, TShapeOptionKind::EmptyBlip);
    EXPECT_EQ(TShapeOptions::Decode(Entry(0x4186, 3), 1).PictureBlipIndex(), 3);
    const TShapeOptions both = TShapeOptions::Decode(Cat({Entry(0x4104, 1), Entry(0x4186, 3)}), 2);
    EXPECT_EQ(both.PictureBlipIndex(), 1);
    EXPECT_EQ(both.BlipProps().size(), 2u);
}

TEST(ShapeOptions, ArrayDataIsMeasuredByItsHeader)
{
    // fillShadeColors: 2 elements of 8 bytes whatever the value says.
    ByteVec shades = {2, 0, 2, 0, 8, 0};
    shades.insert(shades.end(), 16, 0xAB);
    const TShapeOptions t = TShapeOptions::Decode(Cat({Entry(0x8197, 1), shades, {0xEE}}), 1);
    EXPECT_EQ(t.GetComplex(407)->size(), 22u);
    // Element size 0xFFF0 means 4 bytes; a value of 0 keeps no data.
    EXPECT_EQ(TShapeOptions::ComplexDataLength(325, 1, ByteVec{3, 0, 3, 0, 0xF0, 0xFF}), 18u);
    EXPECT_EQ(TShapeOptions::ComplexDataLength(407, 0, shades), 0u);
    EXPECT_EQ(TShapeOptions::ComplexDataLength(342, 5, shades), 5u);
}

TEST(ShapeOptions, DamagedTablesGiveCodedErrors)
{
    const XlsErr escher = XlsErr::EscherLoadError;
    // Entry table past the body; complex data past the body (by its value
    // and by an array header); the same complex id twice.
    EXPECT_EQ(DecodeError(Entry(0x0181, 1), 2), escher);
    EXPECT_EQ(DecodeError(Cat({Entry(0x8380, 100), {'a', 0}}), 1), escher);
    EXPECT_EQ(DecodeError(Cat({Entry(0x8145, 6), {0xFF, 0xFF, 0, 0, 0x10, 0}}), 1), escher);
    EXPECT_EQ(DecodeError(Cat({Entry(0x8380, 2), Entry(0x8380, 2), {'a', 0, 'b', 0}}), 2), escher);
    EXPECT_EQ(TShapeOptions::Decode({}, 0).Count(), 0);
}

TEST(ShapeAnchor, CornersOutsideTheSheetAreClampedOnRead)
{
    // A stored corner past the last column and row does not make the
    // picture unreadable; a chart sheet's anchor keeps its values.
    TEscherImageAnchorRecord anchor({0, 0xF010, 18}, nullptr, nullptr, nullptr, false);
    anchor.Row1 = 2;
    anchor.Col1 = 3;
    anchor.Row2 = 2000000;
    anchor.Col2 = 60000;
    TClientAnchor a;
    ASSERT_NO_THROW(a = anchor.GetAnchor());
    EXPECT_EQ(a.Row1, 2);
    EXPECT_EQ(a.Col2, MaxColumn());
    EXPECT_EQ(a.Row2, MaxRow());
    TEscherImageAnchorRecord chart({0, 0xF010, 18}, nullptr, nullptr, nullptr, true);
    chart.Col2 = 60000;
    EXPECT_EQ(chart.GetAnchor().Col2, 60000);
}

// Every OPT record of the corpus's binary workbooks decodes with as many
// properties as its header counts (complex data stays inside the body, or
// decoding would fail), and converts to a fill, a line and an option list.
TEST(ShapeOptions, EveryOptRecordOfTheCorpusDecodes)
{
    int records = 0;
    test::ForEachCorpusOptRecord([&](TXlsFile& file, const TDrawingGroup& group, const TEscherRecord& r) {
        ++records;
        TShapeOptions t;
        ASSERT_NO_THROW(t = TShapeOptions::FromRecord(r));
        EXPECT_EQ(t.Count(), r.Pre >> 4);
        // Its fill, line and option list read as the drawing model's.
        const TOptFillLine converted(t, &file, group.GetBStore());
        EXPECT_NO_THROW(converted.GetFill(true));
        EXPECT_NO_THROW(converted.GetLineWith(true, 2, true, true));
        EXPECT_EQ(OptToShapeOptionList(t, 1)->Count(), t.Count());
    });
    EXPECT_GE(records, 198);
    std::printf("OPT records decoded: %d\n", records);
}

} // namespace
} // namespace zv
