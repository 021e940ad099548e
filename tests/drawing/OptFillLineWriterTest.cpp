// DrawingML fills, lines and colours written into OPT properties, and the
// round trip properties -> fill/line -> properties -> fill/line over every
// OPT record of the corpus.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "EscherTestSupport.h"
#include "CorpusOptRecords.h"
#include "TestData.h"
#include "core/ZuraVezException.h"
#include "drawing/officeart/OptRecord.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

// Checks fills and lines against the raw property numbers they turn into, and against what is read
// back from those numbers. The tests start from the empty record made here, call SetFill or
// SetLine, and compare properties by id. SetFill leaves the fill in a cache, so a test that wants
// the properties decoded first clears it with SetFillCache(nullptr), and for lines with
// SetLineCache(nullptr). The last test puts the corpus records through the same steps, with
// FillDifference and LineDifference naming the first mismatch and SameColor deciding when two
// colours agree.
std::unique_ptr<TEscherOPTRecord> Empty(TEscherDwgGroupCache* group = nullptr)
{
    return std::make_unique<TEscherOPTRecord>(TBytes{}, 0, nullptr, nullptr, group);
}

// Alpha is a fraction of 1, added as a transform on the colour. The tests expect it in a separate
// opacity property, not in the colour number.
TDrawingColor WithAlpha(TDrawingColor c, double alpha)
{
    return c.AddTransforms({TColorTransform::Create(TColorTransformKind::Alpha, alpha)});
}

// Resolves without a workbook, so it suits the plain RGB colours used here, which need no palette.
// Alpha is the top byte, hence the shifts by 24 further down.
uint32_t Argb(const TDrawingColor& c) { return c.ToColor(nullptr).ToArgbUnsigned(); }

TEST(OptFillWriter, SolidFillsAndColours)
{
    auto opt = Empty();
    opt->SetFill(nullptr, NewShapeFill(true, NewSolidFill(WithAlpha(TDrawingColor::FromRgb(10, 20, 30), 0.5))), true);
    // Red is the lowest byte: 10, 20, 30 are 0x0A, 0x14, 0x1E, giving 0x001E140A.
    EXPECT_EQ(opt->GetUInt(385, 0), 0x001E140Au);
    // Opacity is 16.16 fixed point: 0.5 * 65536 = 0x8000.
    EXPECT_EQ(opt->GetUInt(386, 0), 0x8000u);
    EXPECT_FALSE(opt->Has(447));  // filled, as a group without its use bit reads
    opt->SetFill(nullptr, NewShapeFill(true, NewSolidFill(TDrawingColor::FromRgb(10, 20, 30))), true);
    // An opaque colour has to remove the opacity left by the previous fill, or the new fill would
    // read back half transparent.
    EXPECT_FALSE(opt->Has(386));
    // The fill is kept and answered; setting fillColor drops it.
    EXPECT_NE(opt->GetFillCache(), nullptr);
    opt->SetNumber(385, 0xFF);
    EXPECT_EQ(opt->GetFillCache(), nullptr);

    opt->SetFill(nullptr, NewShapeFill(false, NewNoFill()), true);
    // The high half of a bit group says which flags are given, the low half holds their values.
    // Here 0x10 is given and off.
    EXPECT_EQ(opt->GetUInt(447, 0), 0x00100000u);
    opt->SetFill(nullptr, nullptr, true);
    // A null fill is not "no fill": the same flag is now given and on.
    EXPECT_EQ(opt->GetUInt(447, 0), 0x00100010u);

    struct Case {
        TDrawingColor color;
        uint32_t value;
    };
    // Plain colours keep red lowest, so 200, 100, 50 gives 0x3264C8. A system colour with a legacy
    // index is that index added to 0x08000000: 64 is 0x40, 80 is 0x50.
    const Case colours[] = {
        {TDrawingColor::FromRgb(200, 100, 50), 0x003264C8},
        {TDrawingColor::FromSystemColorIndex(64), 0x08000040},  // windowText
        {TDrawingColor::FromSystemColorIndex(80), 0x08000050},  // infoBk
        {TDrawingColor::FromSystem(1), 0xFFFFFFFF},             // no legacy index, no fallback
        {TDrawingColor::CreateAutomatic(), 0x0800004A},
    };
    for (const Case& c : colours)
        EXPECT_EQ(TEscherOPTRecord::ColorToColorValue(nullptr, 0, c.color), c.value) << std::hex << c.value;
    // The colour that gave 0xFFFFFFFF with a second argument of 0 now finds a fallback, and gets
    // the same number as windowText above.
    EXPECT_EQ(TEscherOPTRecord::ColorToColorValue(nullptr, 30, TDrawingColor::FromSystem(1)), 0x08000040u);
}

TEST(OptFillWriter, PatternAndPictureFills)
{
    auto opt = Empty();
    const TDrawingColor fore = TDrawingColor::FromRgb(1, 2, 3), back = WithAlpha(TDrawingColor::FromRgb(4, 5, 6), 0.25);
    opt->SetFill(nullptr, NewShapeFill(true, NewPatternFill(fore, back, TDrawingPattern(1))), true);
    // This 1 is the fill type, not the TDrawingPattern passed in; the picture fills below put 3
    // and 2 in the same property.
    EXPECT_EQ(opt->GetUInt(384, 0), 1u);
    EXPECT_EQ(opt->GetUInt(385, 0), 0x030201u);
    EXPECT_EQ(opt->GetUInt(387, 0), 0x060504u);
    // The back colour has its own opacity property: 0.25 * 65536 = 0x4000.
    EXPECT_EQ(opt->GetUInt(388, 0), 0x4000u);
    // Without this GetFill could answer with the object just set, and the decoding would go
    // untested.
    opt->SetFillCache(nullptr);
    const IShapeFill readPattern = opt->GetFill(nullptr, true);
    const auto* pattern = dynamic_cast<const TPatternFill*>(readPattern->Fill.get());
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(Argb(pattern->GetBackColor()), Argb(back));

    // A picture of the store: stretched is type 3, tiled type 2; a second
    // picture fill replaces the first reference.
    TBlip blip;
    // The two picture fills use different indexes, 2 and then 1, so a reference left over from the
    // first would show.
    blip.BlipIndex = 2;
    opt->SetFill(nullptr,
                 NewShapeFill(true, std::make_shared<TBlipFill>(0, true, blip, Nullable<TDrawingRelativeRect>(),
                                                                TBlipFillStretch{})),
                 true);
    EXPECT_EQ(opt->GetUInt(384, 0), 3u);
    blip.BlipIndex = 1;
    opt->SetFill(nullptr,
                 NewShapeFill(true, std::make_shared<TBlipFill>(0, true, blip, Nullable<TDrawingRelativeRect>(),
                                                                Nullable<TBlipFillStretch>())),
                 true);
    EXPECT_EQ(opt->GetUInt(384, 0), 2u);
    // One entry means the second fill reused the property. GetPictureStoreIndex on the next line
    // depends on that, since it throws when two properties refer to pictures.
    EXPECT_EQ(opt->BlipProps(), std::vector<uint16_t>{390});
    EXPECT_EQ(opt->GetPictureStoreIndex(), 1);
    opt->SetFillCache(nullptr);
    const IShapeFill readPicture = opt->GetFill(nullptr, true);
    const auto* picture = dynamic_cast<const TBlipFill*>(readPicture->Fill.get());
    ASSERT_NE(picture, nullptr);
    // The record has no drawing group and so no picture store; the index alone identifies the
    // picture.
    EXPECT_EQ(picture->Blip.BlipIndex, 1);
}

TEST(OptFillWriter, GradientsReadBackWithTheirStops)
{
    const TDrawingColor a = TDrawingColor::FromRgb(255, 0, 0), b = WithAlpha(TDrawingColor::FromRgb(0, 255, 0), 0.5),
                        c = TDrawingColor::FromRgb(0, 0, 255);
    auto opt = Empty();
    std::vector<TDrawingGradientStop> stops = {TDrawingGradientStop::Create(a, 0), TDrawingGradientStop::Create(b, 0.5),
                                               TDrawingGradientStop::Create(c, 1)};
    const IShapeFill fill = NewShapeFill(
        true, NewGradientFill({}, true, TFlipMode::XY, stops, std::make_unique<TDrawingLinearGradient>(false, 45)));
    opt->SetFill(nullptr, fill, true);
    EXPECT_EQ(opt->GetUInt(384, 0), 7u);
    EXPECT_EQ(opt->GetUInt(387, 0), 0x0000FFu);  // back colour: the first stop
    EXPECT_EQ(opt->GetUInt(385, 0), 0xFF0000u);  // fill colour: the last stop
    EXPECT_DOUBLE_EQ(opt->GetFixed(395, 0), 45);
    // The stops are expected in reverse, each at 1 minus its own position: C, at 1, comes first
    // with 0, and A, at 0, comes last with 1.
    EXPECT_EQ(opt->GetUInt(396, 0), 100u);
    const TBytes* shades = opt->GetComplex(407);
    ASSERT_NE(shades, nullptr);
    // A 6-byte header, then 8 bytes per stop: four for the colour and four for the position, 30
    // bytes in all.
    ASSERT_EQ(shades->size(), 6u + 3 * 8);
    // (C, 0), (B, 0.5), (A, 1).
    EXPECT_EQ((*shades)[6 + 2], 0xFF);
    // Colour bytes run red, green, blue, so offset 1 is B's green; the checks around it pick C's
    // blue at 2 and A's red at 0.
    EXPECT_EQ((*shades)[6 + 8 + 1], 0xFF);
    EXPECT_EQ((*shades)[6 + 16], 0xFF);
    EXPECT_EQ((*shades)[6 + 4 + 2], 0);
    // Positions are little-endian 16.16. 0.5 is 0x00008000, whose 0x80 is byte 1; 1 is 0x00010000,
    // whose 1 is byte 2.
    EXPECT_EQ((*shades)[6 + 8 + 4 + 1], 0x80);
    EXPECT_EQ((*shades)[6 + 16 + 4 + 2], 1);
    // Stop alphas are kept apart from the array, one byte each: 0.5 * 255 = 127.5, rounded to 128.
    EXPECT_EQ(opt->GetStopAlphas(), (TBytes{255, 128, 255}));

    // Read back from the properties, the stops are the same.
    opt->SetFillCache(nullptr);
    const IShapeFill read = opt->GetFill(nullptr, true);
    const auto* gradient = dynamic_cast<const TGradientFill*>(read->Fill.get());
    ASSERT_NE(gradient, nullptr);
    ASSERT_EQ(gradient->GetStops().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(gradient->GetStops()[i].Position(), stops[i].Position());
        // 0.5 went through a byte as 128/255, so the alpha may come back one step off; the RGB
        // part below must match exactly.
        EXPECT_NEAR(Argb(gradient->GetStops()[i].Color()) >> 24, Argb(stops[i].Color()) >> 24, 1);
        EXPECT_EQ(Argb(gradient->GetStops()[i].Color()) & 0xFFFFFF, Argb(stops[i].Color()) & 0xFFFFFF);
    }
    EXPECT_DOUBLE_EQ(dynamic_cast<const TDrawingLinearGradient*>(gradient->GetGradientDef())->Angle, 45);

    // Two end stops need no array: an earlier one goes.
    opt->SetFill(nullptr,
                 NewShapeFill(true, NewGradientFill({}, true, TFlipMode::XY,
                                                    {TDrawingGradientStop::Create(a, 0), TDrawingGradientStop::Create(c, 1)},
                                                    std::make_unique<TDrawingPathGradient>(Nullable<TDrawingRelativeRect>(),
                                                                                           TPathShadeType::Rect))),
                 true);
    // A path gradient of rectangular shape has type 5, where the linear one had 7.
    EXPECT_EQ(opt->GetUInt(384, 0), 5u);
    // Stops at 0 and 1 fit in the fill and back colours. An array left behind would still describe
    // the earlier three stops.
    EXPECT_FALSE(opt->Has(407));
}

TEST(OptLineWriter, DefaultsAreNotWritten)
{
    auto opt = Empty();
    const IShapeLine line = NewShapeLine(
        true, NewLineStyleFull(NewSolidFill(TDrawingColor::FromRgb(1, 2, 3)), 9525, TPenAlignment::Center,
                               TLineCap::Flat, TCompoundLineType::Single, TLineDashing::Solid, TLineJoin::Miter,
                               TLineArrow::CreateDefault(), TLineArrow::CreateDefault()));
    opt->SetLine(nullptr, line);
    // Only the colour is stored: the width of 9525 and the other style values match the defaults,
    // so they add no property.
    EXPECT_EQ(opt->Count(), 1);
    EXPECT_EQ(opt->GetUInt(448, 0), 0x030201u);

    // All style values but the last arrow now differ from the line above, so each has to survive
    // as a property.
    const IShapeLine styled = NewShapeLine(
        true, NewLineStyleFull(NewSolidFill(TDrawingColor::FromRgb(1, 2, 3)), 25400, TPenAlignment::Inset,
                               TLineCap::Round, TCompoundLineType::Double, TLineDashing::DashGEL, TLineJoin::Bevel,
                               TLineArrow::Create(TArrowStyle::Triangle, TArrowLen::Large, TArrowWidth::Small),
                               TLineArrow::CreateDefault()));
    opt->SetLine(nullptr, styled);
    opt->SetLineCache(nullptr);
    const IShapeLine read = opt->GetLine(nullptr);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->Line->Equals(*styled->Line));

    opt->SetLine(nullptr, nullptr);
    // Other flags share property 511, so the mask picks out 0x08 and its use bit before comparing.
    EXPECT_EQ(opt->GetUInt(511, 0) & 0x00080008u, 0x00080000u);  // fLine given and off; the inset pen stays
    opt->SetLineCache(nullptr);
    // A line that is switched off reads as null here. The corpus test calls GetLineWith instead,
    // so that it has a line object to compare.
    EXPECT_EQ(opt->GetLine(nullptr), nullptr);
}

// Resolved colours agree; the alpha within one step (an opacity byte per
// gradient stop is kept in 1/255).
::testing::AssertionResult SameColor(const IWorkbookColors* wb, const TDrawingColor& a, const TDrawingColor& b)
{
    const uint32_t x = a.ToColor(wb).ToArgbUnsigned(), y = b.ToColor(wb).ToArgbUnsigned();
    // The alphas are cast to int before subtracting, because an unsigned difference would wrap
    // when y is larger. 0x80 against 0x7F passes, 0x80 against 0x7E does not.
    if ((x & 0xFFFFFF) == (y & 0xFFFFFF) && std::abs(int(x >> 24) - int(y >> 24)) <= 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hex << x << " != " << y;
}

// What differs between a fill read from a record and the same fill written
// into a new record and read again; empty when they agree.
std::string FillDifference(const IWorkbookColors* wb, const IShapeFill& a, const IShapeFill& b)
{
    if (a->HasFill != b->HasFill)
        return "filled";
    const TFillStyle* x = a->Fill.get();
    const TFillStyle* y = b->Fill.get();
    // Must come before the switch: its static_casts are unchecked and take y to be of x's type.
    if (x->GetFillType() != y->GetFillType())
        return "kind";
    switch (x->GetFillType()) {
    case TFillStyleType::Solid:
        return SameColor(wb, static_cast<const TSolidFill*>(x)->GetColor(), static_cast<const TSolidFill*>(y)->GetColor())
                   ? ""
                   : "solid colour";
    case TFillStyleType::Pattern: {
        const auto* p = static_cast<const TPatternFill*>(x);
        const auto* q = static_cast<const TPatternFill*>(y);
        // The pattern itself is not compared, as the properties do not keep it.
        return SameColor(wb, p->GetForeColor(), q->GetForeColor()) && SameColor(wb, p->GetBackColor(), q->GetBackColor())
                   ? ""
                   : "pattern colours";
    }
    case TFillStyleType::Gradient: {
        const auto* p = static_cast<const TGradientFill*>(x);
        const auto* q = static_cast<const TGradientFill*>(y);
        // The loop indexes both lists by the first one's size, so unequal sizes have to leave
        // here.
        if (p->GetStops().size() != q->GetStops().size())
            return "stop count";
        // A 16.16 position has steps of 1/65536, about 0.000015, so rounding stays well inside the
        // 1e-4 allowed.
        for (size_t i = 0; i < p->GetStops().size(); ++i)
            if (std::abs(p->GetStops()[i].Position() - q->GetStops()[i].Position()) > 1e-4 ||
                !SameColor(wb, p->GetStops()[i].Color(), q->GetStops()[i].Color()))
                return "stop";
        return p->GetGradientDef()->CompareTo(*q->GetGradientDef()) == 0 ? "" : "gradient kind or angle";
    }
    case TFillStyleType::Blip: {
        const auto& p = static_cast<const TBlipFill*>(x)->Blip;
        const auto& q = static_cast<const TBlipFill*>(y)->Blip;
        return p.BlipIndex == q.BlipIndex && p.ContentType == q.ContentType ? "" : "picture";
    }
    default:
        return "";
    }
}

// Both lines must be non-null and have solid fills, since the pointers are followed and cast
// without a check. Unlike colours, style values must match exactly, width included.
std::string LineDifference(const IWorkbookColors* wb, const IShapeLine& a, const IShapeLine& b)
{
    if (a->HasLine != b->HasLine)
        return "has line";
    const TLineStyle& x = *a->Line;
    const TLineStyle& y = *b->Line;
    if (!SameColor(wb, static_cast<const TSolidFill*>(x.Fill.get())->GetColor(),
                   static_cast<const TSolidFill*>(y.Fill.get())->GetColor()))
        return "colour";
    if (!(x.Width == y.Width && x.Alignment == y.Alignment && x.Cap == y.Cap && x.Compound == y.Compound &&
          x.Dashing == y.Dashing && x.Join == y.Join && x.HeadArrow == y.HeadArrow && x.TailArrow == y.TailArrow))
        return "style";
    return "";
}

// Every OPT record of the corpus: its fill and (forced) line, written into a
// new record of the same drawing group and read back, are the same. The
// properties themselves may change form: palette, preset and referenced
// colours are written as RGB, a focus other than 100 as the mirrored stops
// it reads as, a pattern's kind is not kept (read as 10%).
TEST(OptFillLineWriter, EveryCorpusRecordRoundTrips)
{
    int records = 0;
    std::map<std::string, int> differences;
    std::map<int, int> kinds;
    test::ForEachCorpusOptRecord([&](TXlsFile& file, const TDrawingGroup&, const TEscherRecord& r) {
        const auto* opt = dynamic_cast<const TEscherOPTRecord*>(&r);
        if (!opt)
            return;
        ++records;
        const IShapeFill fill = opt->GetFill(&file, true);
        ++kinds[static_cast<int>(fill->Fill->GetFillType())];
        const IShapeLine line = opt->GetLineWith(&file, true, 0, false, true);
        // Sharing the drawing group lets picture indexes in the copy refer to the same store as in
        // the original.
        auto copy = Empty(opt->DwgGroupCache);
        copy->SetFill(&file, fill, true);
        copy->SetLine(&file, line);
        // Both caches go, so the comparison below sees what the properties hold and not the
        // objects just passed in.
        copy->SetFillCache(nullptr);
        copy->SetLineCache(nullptr);
        const std::string f = FillDifference(&file, fill, copy->GetFill(&file, true));
        const std::string l = LineDifference(&file, line, copy->GetLineWith(&file, true, 0, false, true));
        // Mismatches are counted by label, so the test ends with one failure per sort of
        // difference and its record count, not one per record.
        if (!f.empty())
            ++differences["fill " + f];
        if (!l.empty())
            ++differences["line " + l];
    });
    // Guards against an empty pass: with no records found, there would be no differences either.
    EXPECT_GE(records, 198);
    std::printf("OPT fills by kind (solid 1, gradient 2, picture 3, pattern 4):");
    for (const auto& [kind, count] : kinds)
        std::printf(" %d: %d", kind, count);
    std::printf("\n");
    for (const auto& [what, count] : differences)
        ADD_FAILURE() << what << ": " << count << " records";
}

} // namespace
} // namespace zv
