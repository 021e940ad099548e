// Blips, blip fills and the fills, lines and effects of shapes resolved
// against a theme's style lists; the L*a*b* colours of the nearest-palette
// search.
#include <gtest/gtest.h>

#include <cmath>

#include "core/LabColor.h"
#include "drawingmodel/shapes/ShapeFillLine.h"
#include "drawingmodel/theme/Theme.h"
#include "platform/Exception.h"

namespace zv {
namespace {

const TDrawingColor kRed = TDrawingColor::FromRgb(255, 0, 0);
const TDrawingColor kBlue = TDrawingColor::FromRgb(0, 0, 255);
// Theme index -1 marks the placeholder colour, the slot in a theme style that is filled with the
// colour of the shape's own style reference when the style is resolved.
const TDrawingColor kPlaceholder = TDrawingColor::FromTheme(-1);

// A theme whose fill list holds a solid placeholder fill and a pattern, whose
// background list holds one solid placeholder fill and whose line list holds
// a 12700 EMU dashed placeholder line and a line without a width.
ITheme StyledTheme()
{
    ITheme theme = NewTheme();
    // The reference points into the theme, so the additions below change the theme that is
    // returned.
    TThemeFormatScheme& scheme = *theme->GetElements()->GetFormatScheme();
    // The tests address these lists by position, so the order is part of the fixture: index 0 is
    // the solid fill and index 1 the pattern. Index 2 is deliberately left free, and several tests
    // rely on it being past the end.
    scheme.GetFillStyles().Add(NewSolidFill(kPlaceholder));
    scheme.GetFillStyles().Add(NewPatternFill(kPlaceholder, kBlue, 3));
    scheme.GetBackgroundFillStyles().Add(NewSolidFill(kPlaceholder.AddTransforms(
        {TColorTransform::Create(TColorTransformKind::Shade, 0.5)})));
    // The empty arguments leave properties of the line unset, so that a test can tell a value
    // taken from the theme from a default. The width of 12700 EMU is one point.
    scheme.GetLineStyles().Add(NewLineStyleFull(NewSolidFill(kPlaceholder), 12700, {}, {}, {}, TLineDashing::DashSys,
                                                TLineJoin::Round, {}, {}));
    scheme.GetLineStyles().Add(NewLineStyle(NewSolidFill(kPlaceholder)));
    // Three real styles, at indexes 0, 1 and 2, with traps for a simple text scan: a complete
    // style inside a comment, a '>' within an attribute value and a last style that closes itself.
    scheme.GetEffectStyles().Text = u"<a:effectStyleLst xmlns:a=\"x\"><a:effectStyle><a:effectLst/></a:effectStyle>"
                                    u"<!-- <a:effectStyle/> --><a:effectStyle attr=\"a>b\"><a:effectLst><a:glow/>"
                                    u"</a:effectLst></a:effectStyle><a:effectStyle/></a:effectStyleLst>";
    return theme;
}

// A fill that is null or not solid gives the automatic colour instead of a crash, so a wrong kind
// of fill shows up as a failed colour comparison.
TDrawingColor SolidColor(const IFillStyle& fill)
{
    const auto* solid = dynamic_cast<const TSolidFill*>(fill.get());
    return solid ? solid->GetColor() : TDrawingColor::CreateAutomatic();
}

// A reference index is one-based and the stored StyleIndex zero-based, so fill reference 2 becomes
// index 1 and goes back out as 2. References from 1001 on select the background list: 1001 becomes
// index 0 with the background flag set, and goes back as 1001.
TEST(ShapeFill, StyleReferencesAsTheLoaderBuildsThem)
{
    const IFillStyle solidBlue = NewSolidFill(kBlue);
    struct Case {
        const char* What;
        IFillStyle Explicit;
        int32_t RefIndex;  // -1: no a:fillRef
        bool HasFill;
        int32_t StyleIndex;
        bool Background;
        int32_t RefBack;
        TFillStyleType Resolved;
    };
    // The way back is not exact for every row. An explicit fill with reference 0 is stored with
    // index 0 and answers 1, since a visible fill reports its index plus one; an explicit no-fill
    // with reference 3 keeps index 2 but answers 0, because without a fill there is nothing to
    // refer to.
    const Case cases[] = {
        {"background 1001", nullptr, 1001, true, 0, true, 1001, TFillStyleType::Solid},
        {"index 0 without a fill", nullptr, 0, false, 0, false, 0, TFillStyleType::NoFill},
        {"index 0 with a fill", solidBlue, 0, true, 0, false, 1, TFillStyleType::Solid},
        {"explicit no-fill beats the style", NewNoFill(), 3, false, 2, false, 0, TFillStyleType::NoFill},
        {"fill style 2", nullptr, 2, true, 1, false, 2, TFillStyleType::Pattern},
        {"past the list: built-in style 2", nullptr, 3, true, 2, false, 3, TFillStyleType::Gradient},
        {"no reference, explicit fill", solidBlue, -1, true, 0, false, 1, TFillStyleType::Solid},
    };
    const ITheme theme = StyledTheme();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TShapeStyleRefs refs;
        refs.FillIndex = c.RefIndex;
        refs.FillColor = kRed;
        const IShapeFill fill = ShapeFillFromStyle(c.Explicit, refs);
        EXPECT_EQ(fill->HasFill, c.HasFill);
        EXPECT_EQ(fill->StyleIndex, c.StyleIndex);
        EXPECT_EQ(fill->IsBackgroundStyle, c.Background);
        // The colour is taken over whenever a reference exists, even for index 0, so its absence
        // means that the shape had no reference at all.
        EXPECT_EQ(fill->StyleColor.HasValue(), c.RefIndex >= 0);
        EXPECT_EQ(fill->GetFillRefIndex(), c.RefBack);
        // Resolving happens here, against the theme passed in. In the row with index 2 the theme
        // holds only two fills, so the built-in style at that index answers with a gradient.
        EXPECT_EQ(fill->GetFillFor(theme.get())->GetFillType(), c.Resolved);
    }
}

TEST(ShapeFill, ResolvedAgainstTheThemeOnDemand)
{
    const ITheme theme = StyledTheme();
    // The placeholder takes the reference's colour.
    const IShapeFill first = NewShapeFillFull(nullptr, true, 0, kRed, false);
    EXPECT_EQ(SolidColor(first->GetFillFor(theme.get())), kRed);
    // The background list, the placeholder's own transforms kept.
    const IShapeFill background = NewShapeFillFull(nullptr, true, 0, kRed, true);
    EXPECT_EQ(SolidColor(background->GetFillFor(theme.get())),
              kRed.AddTransforms({TColorTransform::Create(TColorTransformKind::Shade, 0.5)}));
    // Without a theme the built-in styles answer: fill 0 is a solid placeholder.
    EXPECT_EQ(SolidColor(first->GetFillFor(nullptr)), kRed);
    // Style 5 against three fills: the built-in style 5, a no-fill; without a
    // style colour a no-fill whatever the index.
    TFillStyleList three;
    // Three entries give the valid indexes 0 to 2, which puts the index 5 used below well past the
    // end.
    for (int i = 0; i < 3; ++i)
        three.Add(NewSolidFill(kPlaceholder));
    EXPECT_EQ(NewShapeFillFull(nullptr, true, 5, kRed, false)->ResolveStyleFill(three)->GetFillType(),
              TFillStyleType::NoFill);
    EXPECT_EQ(NewShapeFillFull(nullptr, true, 0, {}, false)->ResolveStyleFill(three)->GetFillType(),
              TFillStyleType::NoFill);
    // A changed theme changes the answer: nothing was resolved when loading.
    const IShapeFill third = NewShapeFillFull(nullptr, true, 2, kRed, false);
    EXPECT_EQ(third->GetFillFor(theme.get())->GetFillType(), TFillStyleType::Gradient);
    // The ITheme is const only as a handle, so the theme behind it can still be changed. The new
    // entry lands at index 2, the one the third fill refers to, and replaces the built-in
    // gradient.
    theme->GetElements()->GetFormatScheme()->GetFillStyles().Add(NewSolidFill(kPlaceholder));
    EXPECT_EQ(SolidColor(third->GetFillFor(theme.get())), kRed);
    // An explicit fill is answered as it is.
    const IShapeFill own = NewShapeFillFull(NewSolidFill(kBlue), true, 1, kRed, false);
    // The style index 1 would give the pattern; the fill's own blue comes first and the style is
    // not consulted.
    EXPECT_EQ(SolidColor(own->GetFillFor(theme.get())), kBlue);
    EXPECT_EQ(own->GetHashCode(), own->Clone()->GetHashCode());
    EXPECT_TRUE(own->Clone()->Equals(*own));
    // The two differ in the explicit fill and in the style index, while their style colour is the
    // same.
    EXPECT_FALSE(own->Equals(*first));
}

TEST(ShapeLine, StyleReferencesWidthsAndFallbacks)
{
    const ITheme theme = StyledTheme();
    // The caller's default width of 7 is a value that no style uses, so getting it back proves
    // that neither the line itself nor a style supplied a width.
    struct Case {
        const char* What;
        ILineStyle Explicit;
        int32_t RefIndex;
        bool HasLine;
        int32_t StyleIndex;
        int32_t Width;  // with a caller's default of 7
        TLineDashing Dashing;
        bool Colored;   // the resolved fill is the reference's red
    };
    const Case cases[] = {
        {"theme line 1", nullptr, 1, true, 0, 12700, TLineDashing::DashSys, true},
        {"index 0: no line", nullptr, 0, false, 0, 7, TLineDashing::Solid, false},
        {"theme line 2 without a width", nullptr, 2, true, 1, 7, TLineDashing::Solid, true},
        {"past the list: built-in line 2", nullptr, 3, true, 2, 38100, TLineDashing::Solid, true},
        {"own fill, theme width", NewLineStyle(NewSolidFill(kBlue)), 1, true, 0, 12700, TLineDashing::DashSys, false},
        {"own width beats the theme's", NewLineStyleWithWidth(nullptr, 3175), 1, true, 0, 3175,
         TLineDashing::DashSys, true},
        {"own no-fill line", NewLineStyle(NewNoFill()), 1, false, 0, 7, TLineDashing::Solid, false},
        {"no reference", NewLineStyle(NewSolidFill(kBlue)), -1, true, 0, 7, TLineDashing::Solid, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TShapeStyleRefs refs;
        refs.LineIndex = c.RefIndex;
        refs.LineColor = kRed;
        const IShapeLine line = ShapeLineFromStyle(c.Explicit, refs);
        EXPECT_EQ(line->HasLine, c.HasLine);
        EXPECT_EQ(line->StyleIndex, c.StyleIndex);
        EXPECT_EQ(line->GetLineRefIndex(), c.HasLine ? c.StyleIndex + 1 : 0);
        EXPECT_EQ(line->GetWidth(theme.get(), 7), c.Width);
        EXPECT_EQ(line->GetDashing(theme.get()), c.Dashing);
        const IFillStyle fill = line->GetLineFillFor(theme.get());
        // A null fill is the sign for "no line", so callers have to check for it before they use
        // the result.
        EXPECT_EQ(fill != nullptr, c.HasLine);
        // The null check comes first because the rows without a line have no fill to take a colour
        // from; for them the expected value is false.
        EXPECT_EQ(c.Colored, fill && SolidColor(fill) == kRed);
    }
    const IShapeLine themed = NewShapeLineFull(true, nullptr, kRed, 0);
    EXPECT_EQ(themed->GetJoin(theme.get()), TLineJoin::Round);
    // The theme's first line has no arrow of its own, so the default arrow is answered rather than
    // an empty value.
    EXPECT_EQ(themed->GetHeadArrow(theme.get()), TLineArrow::CreateDefault());
    // The default line: solid opaque black, a line of its own.
    const IShapeLine plain = NewDefaultShapeLine();
    EXPECT_TRUE(plain->HasLine);
    EXPECT_EQ(SolidColor(plain->GetLineFillFor(theme.get())), TDrawingColor::FromRgb(0, 0, 0));
    EXPECT_EQ(plain->GetWidth(theme.get(), 9525), 9525);
    EXPECT_EQ(plain->Clone()->GetHashCode(), plain->GetHashCode());
}

TEST(ShapeEffects, ReferenceNamesTheThemesEffectStyle)
{
    const ITheme theme = StyledTheme();
    TShapeStyleRefs refs;
    // With freshly made references there is no effect reference, and the result is null rather
    // than an effects object with some neutral index.
    EXPECT_EQ(ShapeEffectsFromStyle(refs), nullptr);
    refs.EffectIndex = 2;
    refs.EffectColor = kRed;
    const IShapeEffects effects = ShapeEffectsFromStyle(refs);
    ASSERT_NE(effects, nullptr);
    // The same shift as for fills and lines: reference 2 is stored as index 1 and reported as 2
    // again.
    EXPECT_EQ(effects->StyleIndex, 1);
    EXPECT_EQ(effects->GetEffectRefIndex(), 2);
    // The second style: the commented one does not count, a '>' in a value
    // does not end its tag.
    EXPECT_EQ(effects->GetEffectStyleXml(theme.get()),
              u"<a:effectStyle attr=\"a>b\"><a:effectLst><a:glow/></a:effectLst></a:effectStyle>");
    // Index 2 is the self-closing third style. If the commented style were counted, this index
    // would give the style with the glow instead.
    EXPECT_EQ(NewShapeEffects(2, kRed)->GetEffectStyleXml(theme.get()), u"<a:effectStyle/>");
    // An index past the end, a negative index and a missing theme all end in empty text. Unlike
    // fills and lines, effects have no built-in style to fall back on here.
    EXPECT_EQ(NewShapeEffects(3, kRed)->GetEffectStyleXml(theme.get()), u"");
    EXPECT_EQ(NewShapeEffects(-1, kRed)->GetEffectStyleXml(theme.get()), u"");
    EXPECT_EQ(NewShapeEffects(0, kRed)->GetEffectStyleXml(nullptr), u"");
    EXPECT_TRUE(effects->Clone()->Equals(*effects));
    // Both have style index 1, so the colour alone makes the difference.
    EXPECT_FALSE(effects->Equals(*NewShapeEffects(1, kBlue)));
}

// Makes a colour change whose source and target are the same colour, so cases can vary the colour
// or the alpha flag with one call.
std::unique_ptr<TBlipTransform> Change(const TDrawingColor& from, bool useAlpha)
{
    return std::make_unique<TColorChangeBlipTransform>(from, from, useAlpha);
}

TEST(BlipTransforms, OrderCopiesAndRange)
{
    struct Case {
        const char* What;
        std::unique_ptr<TBlipTransform> A, B;
        int Expected;
    };
    // The kind of transform is compared first, then its fields in turn. In the "by name" row the
    // texts are in the opposite order, <z/> before <a/>, so a result of -1 proves that the name
    // decides before the text is looked at.
    Case cases[] = {
        {"unknown before colour change", std::make_unique<TUnknownBlipTransform>(u"z", u"<z/>"), Change(kRed, true), -1},
        {"by from colour", Change(kRed, true), Change(kBlue, true), kRed.CompareTo(kBlue)},
        {"alpha false first", Change(kRed, false), Change(kRed, true), -1},
        {"by name", std::make_unique<TUnknownBlipTransform>(u"a", u"<z/>"),
         std::make_unique<TUnknownBlipTransform>(u"b", u"<a/>"), -1},
        {"missing text first", std::make_unique<TUnknownBlipTransform>(u"a", u""),
         std::make_unique<TUnknownBlipTransform>(u"a", u"<a/>"), -1},
        {"equal", Change(kRed, true), Change(kRed, true), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(c.A->CompareTo(c.B.get()), c.Expected);
        // Swapping the operands must flip the sign, and equality must agree with a comparison of
        // 0. The expected values are exactly -1, 0 or 1, so CompareTo has to return those and not
        // just any negative or positive number.
        EXPECT_EQ(c.B->CompareTo(c.A.get()), -c.Expected);
        EXPECT_EQ(c.A->Equals(*c.B), c.Expected == 0);
        EXPECT_TRUE(c.A->Clone()->Equals(*c.A));
        EXPECT_EQ(c.A->Clone()->GetHashCode(), c.A->GetHashCode());
    }
    // Null sorts before every transform, which is what lets lists with empty entries be ordered.
    EXPECT_EQ(Change(kRed, true)->CompareTo(nullptr), 1);
    // A binary picture's transparent colour: to itself, fully transparent.
    const auto clear = NewTransparentColorTransform(kRed);
    // Casting to a reference throws on the wrong type, so no separate null check is needed.
    const auto& change = dynamic_cast<const TColorChangeBlipTransform&>(*clear);
    EXPECT_EQ(change.ColorFrom, kRed);
    EXPECT_TRUE(change.UseAlpha);
    EXPECT_EQ(change.ColorTo.ToColor(nullptr).GetA(), 0);
    // The mask drops the alpha byte that was just checked; the red, green and blue parts must
    // survive the change to full transparency.
    EXPECT_EQ(change.ColorTo.ToColor(nullptr).ToArgbUnsigned() & 0xFFFFFFu, 0xFF0000u);

    // A copy keeps a nil entry at its place and owns its transforms.
    std::vector<std::unique_ptr<TBlipTransform>> taken;
    // An empty entry comes first so that a copy which skipped it would shift the real transform
    // from index 1 to index 0.
    taken.push_back(nullptr);
    taken.push_back(Change(kRed, true));
    const TBlipTransformList list(std::move(taken));
    const TBlipTransformList copy = list;
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.Items(0), nullptr);
    EXPECT_NE(copy.Items(1), list.Items(1));
    EXPECT_EQ(copy, list);
    EXPECT_THROW(list.Items(2), ERangeError);
    EXPECT_THROW(list.Items(-1), ERangeError);
    // The number of entries is compared before the entries themselves. Going by entries, the first
    // pair would be a transform against null, which compares as 1, yet the shorter list must come
    // out as -1.
    TBlipTransformList shorter;
    // The temporary transform dies at the end of this statement, so this form of Add has to store
    // a copy; the form that takes a unique_ptr takes over the object instead.
    shorter.Add(*Change(kRed, true));
    EXPECT_EQ(shorter.CompareTo(list), -1);
    EXPECT_EQ(list.CompareTo(shorter), 1);
}

TEST(Blips, CompressionOrderAndFills)
{
    struct Cstate {
        std::u16string_view Text;
        TBlipCompression Compression;
    };
    // Matching is exact in case: "HQPRINT" is not recognised and falls back to None, just as empty
    // text does.
    for (const Cstate& c : {Cstate{u"", TBlipCompression::None}, Cstate{u"email", TBlipCompression::Email},
                            Cstate{u"screen", TBlipCompression::Screen}, Cstate{u"print", TBlipCompression::Print},
                            Cstate{u"hqprint", TBlipCompression::HqPrint}, Cstate{u"HQPRINT", TBlipCompression::None}})
        EXPECT_EQ(BlipCompressionFromText(c.Text), c.Compression);

    // Same bytes, other names: not equal, ordered by name.
    const TBlip a = NewBlip(TBlipCompression::None, {1, 2, 3}, u"/xl/media/a.png", u"image/png");
    const TBlip b = NewBlip(TBlipCompression::None, {1, 2, 3}, u"/xl/media/b.png", u"image/png");
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a.CompareTo(b), -1);
    // Shorter bytes first; two store entries are two pictures.
    EXPECT_EQ(NewBlip(TBlipCompression::None, {9}, u"z", u"").CompareTo(a), -1);
    // Both blips are empty and have the same names, so only the last argument tells them apart.
    EXPECT_FALSE(NewBlip(TBlipCompression::None, {}, u"", u"", nullptr, 1) ==
                 NewBlip(TBlipCompression::None, {}, u"", u"", nullptr, 2));
    // The blip takes a copy of the transforms.
    TBlipTransformList transforms;
    transforms.Add(Change(kRed, true));
    const TBlip withTransforms = NewBlip(TBlipCompression::Print, {1, 2, 3}, u"/xl/media/a.png", u"image/png",
                                         &transforms);
    // Added after the blip was made, so a count of 2 below would mean that the blip still refers
    // to this list.
    transforms.Add(Change(kBlue, true));
    ASSERT_NE(withTransforms.Transforms, nullptr);
    EXPECT_EQ(withTransforms.Transforms->Count(), 1);
    EXPECT_FALSE(withTransforms == a);

    // Fills: equal copies with their own fill mode; a fill without a picture
    // after one with; stretch before tile.
    const TBlipFill stretched(0, true, a, TDrawingRelativeRect::Create(0.1, 0, 0, 0), TBlipFillStretch{});
    // Compared with Equals as well as by hash, because the clone comes back through the general
    // fill type and must still be recognised as the same picture fill.
    const IFillStyle copy = stretched.Clone();
    EXPECT_TRUE(copy->Equals(stretched));
    EXPECT_EQ(copy->GetHashCode(), stretched.GetHashCode());
    // A picture fill holds no placeholder colour, so replacing the placeholder has to give back an
    // equal fill.
    EXPECT_EQ(copy->WithPlaceholderColor(kRed)->CompareTo(&stretched), 0);
    TBlipFillTile tileMode;
    // The scale moves away from its default so that the comparison with a default tile below
    // differs in this one setting only.
    tileMode.Sx = 0.5;
    const TBlipFill tiled(0, true, a, TDrawingRelativeRect::Create(0.1, 0, 0, 0), tileMode);
    EXPECT_EQ(tiled.GetFillModeKind(), TBlipFillModeKind::Tile);
    EXPECT_EQ(stretched.CompareTo(&tiled), -1);
    EXPECT_FALSE(tiled.Equals(*TBlipFill(0, true, a, TDrawingRelativeRect::Create(0.1, 0, 0, 0),
                                          TBlipFillTile{}).Clone()));
    const TBlipFill empty(0, true, TBlip(), {}, TBlipFillStretch{});
    EXPECT_EQ(empty.CompareTo(&stretched), 1);
    // Having a picture weighs first and in both directions; the empty fill is also stretched, so
    // the fill mode cannot be what decides here.
    EXPECT_EQ(stretched.CompareTo(&empty), -1);
    EXPECT_EQ(stretched.CompareTo(NewNoFill().get()), -1);
}

TEST(LabColor, CieValuesOfTheSearch)
{
    // Computed by hand from the sRGB transfer function, the RGB to XYZ
    // matrix and the reference white X 0.9505, Z 1.089.
    struct Case {
        uint8_t R, G, B;
        // Bv is the b* value; the plain letter B is already used for the blue channel of the same
        // row.
        double L, A, Bv;
    };
    const Case cases[] = {
        {255, 255, 255, 100.0, -0.0077, 0.0151},  // white: a and b near 0, not 0
        {0, 0, 0, 0.0, 0.0, 0.0},
        {255, 0, 0, 53.2406, 80.0883, 67.2055},
        {0, 255, 0, 87.7351, -86.1868, 83.1847},
        {0, 0, 255, 32.2957, 79.1826, -107.8474},
        {128, 128, 128, 53.5850, -0.0046, 0.0090},
        {79, 129, 189, 52.9878, 1.2947, -36.4944},
        {1, 1, 1, 0.2742, -0.0001, 0.0001},  // the linear part of f
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.R) << "," << int(c.G) << "," << int(c.B));
        const TLabColor lab = TLabColor::FromColor(TUIColor::FromRgb(c.R, c.G, c.B));
        // The expected values are written with four decimals, and the tolerance matches that
        // precision.
        EXPECT_NEAR(lab.L, c.L, 1e-4);
        EXPECT_NEAR(lab.A, c.A, 1e-4);
        EXPECT_NEAR(lab.B, c.Bv, 1e-4);
        // The colour keeps its original channels beside the computed values, so a match found by
        // the search can be turned back into RGB without inverting the formula.
        EXPECT_EQ(lab.Red, c.R);
        EXPECT_EQ(lab.Blue, c.B);
    }
    // a values of opposite signs weigh 100000 times; the same sign once.
    const TLabColor grey = TLabColor::FromColor(TUIColor::FromRgb(128, 128, 128));
    // Against the grey both a and b change sign: a goes from -0.0046 to 1.2947 and b from 0.0090
    // to -36.4944, so both squares get the heavy weight and only the lightness counts once.
    const TLabColor blueish = TLabColor::FromColor(TUIColor::FromRgb(79, 129, 189));
    const double dl = blueish.L - grey.L, da = blueish.A - grey.A, db = blueish.B - grey.B;
    // The distance is left as a sum of squares, without a root, which is enough for finding the
    // nearest colour. Here it comes to about 133 million, nearly all of it from b; crossing from
    // one side of neutral to the other thus costs far more than a difference in lightness.
    EXPECT_NEAR(grey.Distance(blueish), dl * dl + 100000 * da * da + 100000 * db * db, 1e-6);
    const TLabColor red = TLabColor::FromColor(TUIColor::FromRgb(255, 0, 0));
    const TLabColor pink = TLabColor::FromColor(TUIColor::FromRgb(255, 128, 128));
    const double pl = pink.L - red.L, pa = pink.A - red.A, pb = pink.B - red.B;
    EXPECT_NEAR(red.Distance(pink), pl * pl + pa * pa + pb * pb, 1e-6);
}

} // namespace
} // namespace zv
