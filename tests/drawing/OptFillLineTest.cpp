// A shape's OPT properties as DrawingML colours, fills and lines, and as a
// shape option list.
#include <gtest/gtest.h>

#include <utility>

#include "EscherTestSupport.h"
#include "core/ColorTestSupport.h"
#include "drawing/officeart/OptFillLine.h"

namespace zv {
namespace {

using test::ByteVec;
using test::Put16;
using test::Put32;

// Plain entries, then complex ones with their data.
TShapeOptions Table(std::vector<std::pair<uint16_t, uint32_t>> plain, std::vector<std::pair<uint16_t, ByteVec>> complex = {})
{
    // The fixed-size entries must come first as a block, with the data of the complex ones behind
    // them in the same order, so the two are collected apart and joined at the end.
    ByteVec entries, data;
    for (const auto& [id, value] : plain) {
        Put16(entries, id);
        Put32(entries, value);
    }
    for (const auto& [id, bytes] : complex) {
        // Bit 0x8000 marks an entry whose value is the length of its data. Plain ids are written
        // as given and may already carry the bit 0x4000.
        Put16(entries, 0x8000u | id);
        Put32(entries, static_cast<uint32_t>(bytes.size()));
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    entries.insert(entries.end(), data.begin(), data.end());
    // The decoder needs the number of entries, plain and complex together, to know where the
    // entries stop and the data begins.
    return TShapeOptions::Decode(entries, static_cast<int32_t>(plain.size() + complex.size()));
}

// fillShadeColors: (colour, 16.16 position) elements.
ByteVec Shades(std::vector<std::pair<uint32_t, uint32_t>> elements)
{
    // The array starts with three words: the number of elements, the number allocated and the
    // element size of 8 bytes, a colour and a position of four bytes each.
    ByteVec b;
    Put16(b, static_cast<uint32_t>(elements.size()));
    Put16(b, static_cast<uint32_t>(elements.size()));
    Put16(b, 8);
    for (const auto& [color, position] : elements) {
        Put32(b, color);
        Put32(b, position);
    }
    return b;
}

// Gives the colour as RRGGBB, the reverse of the byte order in the properties: kRed is 0x0000FF in
// the table and 0xFF0000 here. The workbook is needed just for colours that depend on its palette.
uint32_t RgbOf(const TDrawingColor& c, const IWorkbookColors* book = nullptr)
{
    uint8_t r, g, b;
    c.GetRgbBytes(book, r, g, b);
    return (uint32_t{r} << 16) | (g << 8) | b;
}

// Stops as (RRGGBB, position).
std::vector<std::pair<uint32_t, double>> StopsOf(const IShapeFill& fill)
{
    std::vector<std::pair<uint32_t, double>> out;
    const auto* gradient = dynamic_cast<const TGradientFill*>(fill->Fill.get());
    EXPECT_NE(gradient, nullptr);
    // EXPECT_NE reports a failure but goes on, so the pointer is tested again before it is used.
    if (gradient)
        for (const TDrawingGradientStop& s : gradient->GetStops())
            out.emplace_back(RgbOf(s.Color()), s.Position());
    return out;
}

// Colours as the properties store them, with red in the low byte.
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

TEST(OptColors, ColourValues)
{
    testing::TFakeWorkbookColors book;
    // Position 2 of the palette is what colour index 9 refers to, as the first check shows.
    book.SetPaletteColor(2, TUIColor::FromRgb(1, 2, 3));
    const TShapeOptions none = Table({});
    const TOptFillLine opt(none, &book, nullptr);
    EXPECT_EQ(RgbOf(opt.DecodeColor(0x08000009, 0, false), &book), 0x010203u);
    // Index 3 does not go to the workbook's palette: it is a fixed preset colour.
    const TDrawingColor lime = opt.DecodeColor(0x08000003, 0, false);
    EXPECT_EQ(lime.GetColorType(), TDrawingColorType::Preset);
    EXPECT_EQ(RgbOf(lime), 0x00FF00u);
    // 0x40 is system colour 64, while 0x4A stands for the automatic colour.
    EXPECT_EQ(opt.DecodeColor(0x08000040, 0, false), TDrawingColor::FromSystemColorIndex(64));
    EXPECT_EQ(opt.DecodeColor(0x0800004A, 0, false), TDrawingColor::CreateAutomatic());
    // For index 0x51 the last argument decides: white with true, black with false.
    EXPECT_EQ(RgbOf(opt.DecodeColor(0x08000051, 0, true)), 0xFFFFFFu);
    EXPECT_EQ(RgbOf(opt.DecodeColor(0x08000051, 0, false)), 0x000000u);
    // The flag byte counts below 0xFF000000 only.
    EXPECT_EQ(RgbOf(opt.DecodeColor(0xFF0000FF, 0, false)), 0xFF0000u);
    EXPECT_EQ(RgbOf(opt.DecodeColor(0x010000FF, 0, false)), 0xFF0000u);
    // Without a workbook the default palette answers.
    EXPECT_EQ(RgbOf(TOptFillLine(none, nullptr, nullptr).DecodeColor(0x08000008, 0, false)), 0x000000u);
}

TEST(OptColors, ReferencesToOtherColourPropertiesWithModifiers)
{
    // A value to decode for the line colour and the colour expected, as RRGGBB. The low byte 0xF0
    // refers to the fill colour, the next byte holds the operation and the third its parameter.
    struct Case {
        uint32_t Value;
        uint32_t Rgb;
    };
    // fillColor RGB (200, 100, 50).
    for (const Case& c : {Case{0x108001F0, 0x643219}, Case{0x108002F0, 0xE4B299}, Case{0x108006F0, 0xFF0000},
                          Case{0x108003F0, 0xFFE4B2}, Case{0x108004F0, 0x480000}, Case{0x100000F0, 0xC86432},
                          Case{0x100040F0, 0x48E4B2}, Case{0x100020F0, 0x379BCD}, Case{0x302010FF, 0x102030}}) {
        // The table has no line colour, so the value passed to GetColor takes effect. With
        // parameter 0x80, operation 3 adds 128 and stops at 255: (200, 100, 50) becomes (255, 228,
        // 178). Operation 4 subtracts and stops at 0, giving (72, 0, 0); operation 6 makes 255 of
        // 200 and 0 of the others. Flag 0x20 inverts and 0x40 flips the top bit of each part.
        const TShapeOptions t = Table({{385, 0x003264C8}});
        EXPECT_EQ(RgbOf(TOptFillLine(t, nullptr, nullptr).GetColor(448, c.Value, 0, false, 1)), c.Rgb)
            << std::hex << c.Value;
    }
    // The reference takes the fill's opacity along.
    const TShapeOptions half = Table({{385, 0x003264C8}, {386, 0x8000}, {448, 0x100000F0}});
    const TDrawingColor line = TOptFillLine(half, nullptr, nullptr).GetColor(448, 0, 0, false, 1);
    ASSERT_EQ(line.GetColorTransforms().size(), 1u);
    // The opacity 0x8000 is 0.5 in 16.16. It belongs to the fill, and the line has none of its
    // own.
    EXPECT_DOUBLE_EQ(line.GetColorTransforms()[0].Value, 0.5);
    // A colour that refers to itself ends in the automatic colour.
    const TShapeOptions loop = Table({{385, 0x100000F0}});
    EXPECT_EQ(TOptFillLine(loop, nullptr, nullptr).GetColor(385, 0, 0, true, 1), TDrawingColor::CreateAutomatic());
}

TEST(OptFills, SolidPatternAndPictureFills)
{
    // 0x00100000 is the use bit of bit 4 with the value bit clear: an explicit "not filled". The
    // colour and its opacity are still decoded, so the fill can be shown again later.
    const TShapeOptions solid = Table({{385, 0x001E140A}, {386, 0x8000}, {447, 0x00100000}});
    const IShapeFill fill = TOptFillLine(solid, nullptr, nullptr).GetFill(true);
    EXPECT_FALSE(fill->HasFill);  // fFilled given and clear
    const auto* s = dynamic_cast<const TSolidFill*>(fill->Fill.get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(RgbOf(s->GetColor()), 0x0A141Eu);
    EXPECT_EQ(s->GetColor().GetColorTransforms().size(), 1u);
    // With no flag stored a shape counts as filled.
    EXPECT_TRUE(TOptFillLine(Table({}), nullptr, nullptr).GetFill(true)->HasFill);

    const IShapeFill pattern = TOptFillLine(Table({{384, 1}, {385, kRed}}), nullptr, nullptr).GetFill(false);
    const auto* p = dynamic_cast<const TPatternFill*>(pattern->Fill.get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(RgbOf(p->GetForeColor()), 0xFF0000u);
    // The background colour is not in the table, and its default is white.
    EXPECT_EQ(RgbOf(p->GetBackColor()), 0xFFFFFFu);
    EXPECT_EQ(p->GetPattern(), 1);

    // A picture fill without a picture is no fill; with one it names the
    // store entry, which need not exist.
    const IShapeFill empty = TOptFillLine(Table({{384, 3}}), nullptr, nullptr).GetFill(true);
    EXPECT_FALSE(empty->HasFill);
    EXPECT_EQ(empty->Fill->GetFillType(), TFillStyleType::NoFill);
    // Both 260 and 390 name a picture, with the bit 0x4000 on the id. The fill must take its own,
    // 4 from property 390, and not the 1 of the shape's picture.
    const TShapeOptions both = Table({{384, 2}, {0x4104, 1}, {0x4186, 4}});
    const IShapeFill picture = TOptFillLine(both, nullptr, nullptr).GetFill(true);
    const auto* blip = dynamic_cast<const TBlipFill*>(picture->Fill.get());
    ASSERT_NE(blip, nullptr);
    EXPECT_EQ(blip->Blip.BlipIndex, 4);
    // No drawing group was given, so the store entry cannot be looked up and the content type
    // stays empty.
    EXPECT_TRUE(blip->Blip.ContentType.empty());
    EXPECT_TRUE(blip->Stretch.HasValue());
}

TEST(OptFills, GradientsWithFocusAngleAndShadeColours)
{
    using Stops = std::vector<std::pair<uint32_t, double>>;
    // Each case starts from a gradient of type 7 from red to blue and adds its own properties.
    // With no shades the array property is left out altogether, so the two colours alone make the
    // stops.
    const auto gradient = [](std::vector<std::pair<uint16_t, uint32_t>> plain, ByteVec shades = {},
                             const TBytes& alphas = {}) {
        plain.insert(plain.begin(), {{384, 7}, {385, kRed}, {387, kBlue}});
        std::vector<std::pair<uint16_t, ByteVec>> complex;
        if (!shades.empty())
            complex.emplace_back(407, shades);
        const TShapeOptions t = Table(plain, complex);
        return TOptFillLine(t, nullptr, nullptr).GetFill(true, alphas);
    };
    // Blue stands at 1 - focus / 100: at 1 for focus 0, at 0.5 for 50 and at 0 for 100, where the
    // first red stop is dropped.
    EXPECT_EQ(StopsOf(gradient({})), (Stops{{0xFF0000, 0}, {0x0000FF, 1}, {0xFF0000, 1}}));
    EXPECT_EQ(StopsOf(gradient({{396, 100}})), (Stops{{0x0000FF, 0}, {0xFF0000, 1}}));
    EXPECT_EQ(StopsOf(gradient({{396, 50}})), (Stops{{0xFF0000, 0}, {0x0000FF, 0.5}, {0xFF0000, 1}}));
    // A negative focus swaps the colours and reverses the stops, which for
    // two colours gives the gradient of focus + 100.
    EXPECT_EQ(StopsOf(gradient({{396, static_cast<uint32_t>(-100)}})), StopsOf(gradient({})));
    EXPECT_EQ(StopsOf(gradient({{396, static_cast<uint32_t>(-50)}})), StopsOf(gradient({{396, 50}})));
    // Element positions count from the end.
    const ByteVec rgb = Shades({{kRed, 0}, {kGreen, 0x4000}, {kBlue, 0x10000}});
    // Green is stored at 0x4000, a quarter, and ends up at 1 - 0.25 = 0.75; blue, stored last,
    // comes first.
    EXPECT_EQ(StopsOf(gradient({{396, 100}}, rgb)), (Stops{{0x0000FF, 0}, {0x00FF00, 0.75}, {0xFF0000, 1}}));
    // The angle is a signed 16.16 number, passed as its bit pattern. The stored -90 comes out as
    // 90.
    const IShapeFill angled = gradient({{395, static_cast<uint32_t>(-90 * 65536)}, {396, 100}});
    const auto* def = dynamic_cast<const TDrawingLinearGradient*>(
        static_cast<const TGradientFill*>(angled->Fill.get())->GetGradientDef());
    ASSERT_NE(def, nullptr);
    EXPECT_DOUBLE_EQ(def->Angle, 90);

    const ByteVec three = Shades({{kRed, 0}, {kGreen, 0x8000}, {kBlue, 0x10000}});
    EXPECT_EQ(StopsOf(gradient({{396, 100}}, three)), (Stops{{0x0000FF, 0}, {0x00FF00, 0.5}, {0xFF0000, 1}}));
    // The alphas follow the order of the stored elements, red 255, green 128 and blue 0, while the
    // stops are in reverse. The first stop is therefore the fully transparent blue, and the opaque
    // red gets no transform.
    const IShapeFill alphas = gradient({{396, 100}}, three, {255, 128, 0});
    const auto& stops = static_cast<const TGradientFill*>(alphas->Fill.get())->GetStops();
    ASSERT_EQ(stops.size(), 3u);
    EXPECT_DOUBLE_EQ(stops[0].Color().GetColorTransforms().at(0).Value, 0.0);
    EXPECT_DOUBLE_EQ(stops[1].Color().GetColorTransforms().at(0).Value, 128 / 255.0);
    EXPECT_TRUE(stops[2].Color().GetColorTransforms().empty());

    // A stored position past 1 is clamped, a single element takes the
    // fill's opacity: neither makes the fill unreadable.
    EXPECT_EQ(StopsOf(gradient({{396, 100}}, Shades({{kGreen, 0x30000}}))),
              (Stops{{0x00FF00, 0}, {0xFF0000, 1}}));
    // One element in the middle is completed by the fill's two colours at the ends, while the
    // clamped one above already takes the place at 0 and needs just the other end.
    EXPECT_EQ(StopsOf(gradient({{396, 100}}, Shades({{kGreen, 0x8000}}))),
              (Stops{{0x0000FF, 0}, {0x00FF00, 0.5}, {0xFF0000, 1}}));
    // Path gradients for fill types 5 and 6.
    const TShapeOptions path = Table({{384, 5}});
    const IShapeFill pathFill = TOptFillLine(path, nullptr, nullptr).GetFill(true);
    EXPECT_NE(dynamic_cast<const TDrawingPathGradient*>(
                  static_cast<const TGradientFill*>(pathFill->Fill.get())->GetGradientDef()),
              nullptr);
}

TEST(OptLines, DefaultsFlagsAndShadowColours)
{
    // An empty table still gives a line with every setting filled in, so the checks below go
    // through the defaults one by one.
    const IShapeLine line = TOptFillLine(Table({}), nullptr, nullptr).GetLine();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->HasLine);
    const TLineStyle& style = *line->Line;
    EXPECT_EQ(RgbOf(static_cast<const TSolidFill&>(*style.Fill).GetColor()), 0u);
    // The default width is 9525 EMU, three quarters of a point at 12700 EMU to the point.
    EXPECT_EQ(style.Width.GetValue(), 9525);
    EXPECT_EQ(style.Alignment.GetValue(), TPenAlignment::Center);
    EXPECT_EQ(style.Cap.GetValue(), TLineCap::Flat);
    EXPECT_EQ(style.Compound.GetValue(), TCompoundLineType::Single);
    EXPECT_EQ(style.Dashing.GetValue(), TLineDashing::Solid);
    EXPECT_EQ(style.Join.GetValue(), TLineJoin::Miter);
    EXPECT_EQ(style.HeadArrow.GetValue(), TLineArrow::CreateDefault());
    EXPECT_EQ(style.TailArrow.GetValue(), TLineArrow::CreateDefault());

    // Bit 3 is used but clear, so the line is switched off. GetLine answers null then, while the
    // call below gets a line object with HasLine false.
    const TShapeOptions off = Table({{511, 0x00080000}});
    EXPECT_EQ(TOptFillLine(off, nullptr, nullptr).GetLine(), nullptr);
    const IShapeLine forced = TOptFillLine(off, nullptr, nullptr).GetLineWith(true, 0, false, true);
    ASSERT_NE(forced, nullptr);
    EXPECT_FALSE(forced->HasLine);
    // An automatic line colour also makes GetLine answer null, though no flag switches the line
    // off.
    const TShapeOptions automatic = Table({{448, 0x0800004A}});
    EXPECT_EQ(TOptFillLine(automatic, nullptr, nullptr).GetLine(), nullptr);
    EXPECT_NE(TOptFillLine(automatic, nullptr, nullptr).GetLineWith(true, 0, false, true), nullptr);

    // Stored values past the enumerations read as the defaults; inset pens.
    const TShapeOptions odd = Table({{462, 40}, {470, 9}, {464, 2}, {466, 7}, {511, 0x00600060}});
    const IShapeLine oddLine = TOptFillLine(odd, nullptr, nullptr).GetLine();
    EXPECT_EQ(oddLine->Line->Dashing.GetValue(), TLineDashing::Solid);
    EXPECT_EQ(oddLine->Line->Join.GetValue(), TLineJoin::Miter);
    // Arrow type 2 is in range and is kept; the width 7 is not and reads as medium, and the length
    // is not stored at all.
    EXPECT_EQ(oddLine->Line->HeadArrow.GetValue(),
              TLineArrow::Create(TArrowStyle::Stealth, TArrowLen::Medium, TArrowWidth::Medium));
    // 0x00600060 sets bits 5 and 6 with their use bits.
    EXPECT_EQ(oddLine->Line->Alignment.GetValue(), TPenAlignment::Inset);

    const TShapeOptions shadow = Table({{513, kBlue}, {514, kGreen}});
    // The level picks the shadow colour property, 1 for 513 and 2 for 514. The result is used
    // without a null test, so a line must come back.
    const auto shadowRgb = [&](int level) {
        const IShapeLine l = TOptFillLine(shadow, nullptr, nullptr).GetLineWith(false, level, true, true);
        return RgbOf(static_cast<const TSolidFill&>(*l->Line->Fill).GetColor());
    };
    EXPECT_EQ(shadowRgb(1), 0x0000FFu);
    EXPECT_EQ(shadowRgb(2), 0x00FF00u);
}

TEST(OptShapeOptions, TheTableAsAShapeOptionList)
{
    // Property 260 carries the picture bit and the number 2, 390 the same bit with 0, and the text
    // of 896 ends with a zero character.
    const TShapeOptions t = Table({{0x4104, 2}, {0x4186, 0}, {263, 0xFFFFFFFF}, {385, 0x08000050}},
                                  {{896, ByteVec{'a', 0, 0, 0}}});
    const IShapeOptionList list = OptToShapeOptionList(t, 5);
    EXPECT_TRUE(list->TryGetValue(260).IsImageIndex());
    // The index passed as the second argument replaces the stored 2.
    EXPECT_EQ(list->GetInt64(260, 0), 5);
    // A picture reference of 0 names no picture, so it stays a plain number.
    EXPECT_FALSE(list->TryGetValue(390).IsImageIndex());
    EXPECT_EQ(list->GetInt64(390, -1), 0);
    // All bits set is read as a signed 32-bit value, hence -1.
    EXPECT_EQ(list->GetInt64(263, 0), -1);
    // Colours are passed on as stored, without looking at a palette.
    EXPECT_EQ(list->GetUInt(385, 0), 0x08000050u);
    EXPECT_EQ(list->GetString(896, u""), u"a");
    EXPECT_EQ(list->Count(), 5);
}

} // namespace
} // namespace zv
