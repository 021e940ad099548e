// The theme model: colour scheme, built-in theme, fills, lines, fonts and
// the DrawingML value records.
#include <gtest/gtest.h>

#include "core/ZuraVezException.h"
#include "drawingmodel/theme/Theme.h"
#include "platform/Exception.h"

using namespace zv;

namespace {

// Gives the code of the core exception raised by the call, or -1 when nothing is raised, which
// equals none of the codes expected below. Other exception types pass through and fail the test.
int ErrorCode(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EZuraVezCoreException& e) {
        return static_cast<int>(e.ErrorCode());
    }
    return -1;
}

TDrawingColor Red() { return TDrawingColor::FromRgb(255, 0, 0); }

} // namespace

TEST(ThemeColorScheme, BuiltInColoursInCellOrderAndIndexChecks)
{
    ITheme theme = NewTheme();
    EXPECT_TRUE(theme->IsDefault());
    EXPECT_EQ(theme->GetName(), u"Office Theme");
    const TThemeColorScheme& scheme = *theme->GetElements()->GetColorScheme();
    EXPECT_EQ(scheme.GetColor(0), TDrawingColor::FromSystem(28));  // window
    EXPECT_EQ(scheme.GetColor(1), TDrawingColor::FromSystem(30));  // windowText
    EXPECT_EQ(scheme.GetColor(2), TDrawingColor::FromRgb(0xEE, 0xEC, 0xE1));
    EXPECT_EQ(scheme.GetColor(3), TDrawingColor::FromRgb(0x1F, 0x49, 0x7D));
    EXPECT_EQ(scheme.GetColor(11), TDrawingColor::FromRgb(0x80, 0x00, 0x80));
    // Valid indexes run from 0 to 11, so these two calls sit just outside either end.
    EXPECT_EQ(ErrorCode([&] { scheme.GetColor(-1); }), 164);
    EXPECT_EQ(ErrorCode([&] { scheme.GetColor(12); }), 164);
    // The free function answers an index past the end with the automatic colour, where the scheme
    // raises code 164.
    EXPECT_EQ(DefaultThemeColor(12), TDrawingColor::CreateAutomatic());

    TThemeColorScheme& s = *theme->GetElements()->GetColorScheme();
    // A scheme entry may not itself be a theme colour. The refusal comes before anything is
    // written, so entry 4 keeps its old value.
    EXPECT_EQ(ErrorCode([&] { s.SetColor(4, TDrawingColor::FromTheme(5)); }), 167);
    EXPECT_EQ(s.GetColor(4), TDrawingColor::FromRgb(0x4F, 0x81, 0xBD));
    // Replaces the whole list, not just its first entry. One colour is left and index 1 is out of
    // range, so the bound follows the current count and not a fixed twelve.
    s.SetColors({Red()});
    EXPECT_EQ(ErrorCode([&] { s.GetColor(1); }), 164);
}

TEST(ThemeColorScheme, DefaultnessFollowsNameColoursAndVersion)
{
    ITheme theme = NewTheme();
    TThemeColorScheme& scheme = *theme->GetElements()->GetColorScheme();
    EXPECT_TRUE(scheme.IsDefault());
    scheme.SetName(u"Office 2013");
    EXPECT_FALSE(scheme.IsDefault());
    // Version 124226 marks the built-in theme, but not once its colours differ.
    scheme.SetName(u"Office");
    // With the version still in place the changed theme name does not matter. Once the version is
    // 0, the name Custom makes the theme a non-default one.
    theme->SetName(u"Custom");
    EXPECT_TRUE(theme->IsDefault());
    theme->SetThemeVersion(0);
    EXPECT_FALSE(theme->IsDefault());
    // The version is put back first, so the changed colour is the one thing left that can make the
    // theme differ.
    theme->SetThemeVersion(124226);
    scheme.SetColor(4, Red());
    EXPECT_FALSE(theme->IsDefault());
    EXPECT_TRUE(NewThemeFormatScheme()->IsDefault());
}

TEST(Theme, CloneKeepsNameAndVersionAndIsIndependent)
{
    ITheme source = NewTheme();
    source->SetName(u"Facet");
    source->SetThemeVersion(153222);
    ITheme copy = source->Clone();
    EXPECT_EQ(copy->GetName(), u"Facet");
    EXPECT_EQ(copy->GetThemeVersion(), 153222);
    // Both changes reach deep into the copy, to a colour and to a font's typeface. The source must
    // still show its built-in values, so neither part may be shared.
    copy->GetElements()->GetColorScheme()->SetColor(4, Red());
    copy->GetElements()->GetFontScheme()->GetMajorFont().Latin.Typeface = u"Arial";
    EXPECT_EQ(source->GetElements()->GetColorScheme()->GetColor(4), TDrawingColor::FromRgb(0x4F, 0x81, 0xBD));
    EXPECT_EQ(source->GetElements()->GetFontScheme()->GetMajorFont().Latin.Typeface, u"Cambria");
}

TEST(FillStyle, BuiltInFillsAndListDefaultness)
{
    // The built-in fills have indexes 0 to 2. Either side of that range answers no fill instead of
    // raising an error.
    EXPECT_EQ(DefaultFillStyle(3)->GetFillType(), TFillStyleType::NoFill);
    EXPECT_EQ(DefaultBackgroundFillStyle(-1)->GetFillType(), TFillStyleType::NoFill);

    // An empty list counts as default, and a null entry passes for the default at its place. A
    // fourth entry, a list of two and a foreign colour do not.
    struct Case {
        std::vector<IFillStyle> Items;
        bool Default;
    } cases[] = {
        {{}, true},
        {{DefaultFillStyle(0), nullptr, DefaultFillStyle(2)}, true},
        {{DefaultFillStyle(0), DefaultFillStyle(1), DefaultFillStyle(2), NewNoFill()}, false},
        {{DefaultFillStyle(0), DefaultFillStyle(2)}, false},
        {{NewSolidFill(Red())}, false},
    };
    for (const Case& c : cases) {
        TFillStyleList list;
        for (const IFillStyle& f : c.Items)
            list.Add(f);
        EXPECT_EQ(list.IsDefault(false), c.Default) << list.Count();
    }
    TFillStyleList list;
    EXPECT_THROW(list.GetItem(0), EArgumentOutOfRangeException);
}

TEST(FillStyle, GradientStopsSortAndPlaceholdersResolve)
{
    // The stops are passed in the order 1, 0, 0.35 and must come out by rising position.
    const IFillStyle g = NewGradientFill({}, true, TFlipMode::None,
                                         {TDrawingGradientStop::Create(Red(), 1), TDrawingGradientStop::Create(Red(), 0),
                                          TDrawingGradientStop::Create(Red(), 0.35)},
                                         nullptr);
    const auto& stops = static_cast<const TGradientFill&>(*g).GetStops();
    ASSERT_EQ(stops.size(), 3u);
    EXPECT_EQ(stops[0].Position(), 0);
    EXPECT_EQ(stops[1].Position(), 0.35);
    EXPECT_EQ(stops[2].Position(), 1);

    // Without a definition before one with a definition.
    const IFillStyle withDef = NewGradientFill({}, true, TFlipMode::None, {}, std::make_unique<TDrawingLinearGradient>(true, 90));
    const IFillStyle bare = NewGradientFill({}, true, TFlipMode::None, {}, nullptr);
    EXPECT_LT(bare->CompareTo(withDef.get()), 0);

    const IFillStyle accent = NewSolidFill(TDrawingColor::FromTheme(4));
    // Theme colour 4 is a real colour and not the placeholder -1, so the fill comes through
    // unchanged.
    EXPECT_TRUE(accent->WithPlaceholderColor(Red())->Equals(*accent));

    // Only the base colour is swapped. The transforms that the built-in fill puts on the
    // placeholder must survive in their order, tint before satMod, or the style's shading would be
    // lost.
    const IFillStyle styled = DefaultFillStyle(1)->WithPlaceholderColor(Red());
    const auto& styledStops = static_cast<const TGradientFill&>(*styled).GetStops();
    ASSERT_EQ(styledStops.size(), 3u);
    for (const TDrawingGradientStop& s : styledStops) {
        EXPECT_EQ(s.Color().GetColorType(), TDrawingColorType::RGB);
        const auto t = s.Color().GetColorTransforms();
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(t[0].Kind, TColorTransformKind::Tint);
        EXPECT_EQ(t[1].Kind, TColorTransformKind::SatMod);
    }
    EXPECT_EQ(styledStops[0].Color().GetColorTransforms()[0].Value, 0.5);
}

TEST(FillStyle, PatternAndGradientDerivationsAndBackgroundDefaults)
{
    // Theme index -1 stands for the colour that a style reference supplies. Both colours of the
    // pattern use it, so both must turn red.
    const TDrawingColor placeholder = TDrawingColor::FromTheme(-1);
    const IFillStyle pattern = NewPatternFill(placeholder, placeholder, static_cast<TDrawingPattern>(22));
    const IFillStyle styledFill = pattern->WithPlaceholderColor(Red());
    const auto& styled = static_cast<const TPatternFill&>(*styledFill);
    EXPECT_EQ(styled.GetForeColor(), Red());
    EXPECT_EQ(styled.GetBackColor(), Red());
    EXPECT_EQ(static_cast<int>(styled.GetPattern()), 22);

    // A derived gradient keeps everything but the colours, its definition a copy.
    const IFillStyle background = DefaultBackgroundFillStyle(1);
    const auto& source = static_cast<const TGradientFill&>(*background);
    EXPECT_TRUE(source.GetTileRect().IsNull());
    EXPECT_TRUE(source.GetRotWithShape());
    EXPECT_EQ(source.GetFlip(), TFlipMode::None);
    // The cast gives null if the definition is of another kind, so the fatal check has to come
    // before the fields are read.
    const auto* path = dynamic_cast<const TDrawingPathGradient*>(source.GetGradientDef());
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->Path, TPathShadeType::Circle);
    EXPECT_EQ(path->FillToRect.GetValue().Top, -0.8);
    const IFillStyle derivedFill = background->WithPlaceholderColor(Red());
    const auto& derived = static_cast<const TGradientFill&>(*derivedFill);
    // Different pointers that compare as equal: the derived fill has a definition of its own, with
    // the same content.
    EXPECT_NE(derived.GetGradientDef(), source.GetGradientDef());
    EXPECT_EQ(derived.GetGradientDef()->CompareTo(*source.GetGradientDef()), 0);
    ASSERT_EQ(derived.GetStops().size(), 3u);
    EXPECT_EQ(derived.GetStops()[1].Color().GetColorTransforms().size(), 3u);  // tint, shade, satMod
    const IFillStyle second = DefaultBackgroundFillStyle(2);
    EXPECT_EQ(static_cast<const TGradientFill&>(*second).GetStops().size(), 2u);
    EXPECT_FALSE(DefaultBackgroundFillStyle(1)->Equals(*DefaultFillStyle(1)));
}

TEST(LineStyle, NullablePropertiesDefaultsAndOrdering)
{
    EXPECT_TRUE(NewLineStyle(nullptr)->Width.IsNull());
    // Index 3 is past the built-in lines. The result is a line with no fill and a width that is
    // set to 0, unlike the null width of a new line style.
    const ILineStyle none = DefaultLineStyle(3);
    EXPECT_EQ(none->Fill->GetFillType(), TFillStyleType::NoFill);
    EXPECT_EQ(none->Width.GetValue(), 0);
    EXPECT_TRUE(none->Cap.IsNull());

    // Without a fill there is nothing to recolour, and the answer is null and not a no-fill
    // object.
    EXPECT_EQ(NewLineStyle(nullptr)->GetStyledFill(Red()), nullptr);
    const IFillStyle blue = DefaultLineStyle(0)->GetStyledFill(TDrawingColor::FromRgb(0, 0, 255));
    const TDrawingColor c = static_cast<const TSolidFill&>(*blue).GetColor();
    // The mask keeps the three colour bytes and leaves the top byte out of the comparison.
    EXPECT_EQ(c.GetRgb() & 0xFFFFFF, 0x0000FF);
    ASSERT_EQ(c.GetColorTransforms().size(), 2u);
    EXPECT_EQ(c.GetColorTransforms()[0].Value, 0.95);
    EXPECT_EQ(c.GetColorTransforms()[1].Value, 1.05);

    const IFillStyle fill = NewSolidFill(Red());
    // The two lines share their fill and width and differ just in the raw XML passed last, so
    // equality has to take that in.
    auto a = NewLineStyleFull(fill, 100, {}, {}, {}, {}, {}, {}, {}, {u"<a:extLst/>"});
    auto b = NewLineStyleFull(fill, 100, {}, {}, {}, {}, {}, {}, {}, {u"<a:custDash/>"});
    EXPECT_FALSE(a->Equals(*b));
    // A set width sorts after a null one. For fills it is the other way round: the line without a
    // fill sorts after the one that has it.
    EXPECT_GT(NewLineStyleWithWidth(fill, 1)->CompareTo(NewLineStyle(fill).get()), 0);
    EXPECT_GT(NewLineStyle(nullptr)->CompareTo(NewLineStyle(fill).get()), 0);

    const ILineStyle clone = a->Clone();
    // The fill is copied along with the line, not shared between the two.
    EXPECT_NE(clone->Fill.get(), a->Fill.get());
    EXPECT_TRUE(clone->Equals(*a));
}

TEST(LineStyle, BuiltInLinesAndTheThemeList)
{
    // Widths are in EMU, 12700 to a point: 0.75, 2 and 3 points.
    const struct {
        int32_t Index, Width;
    } builtIn[] = {{0, 9525}, {1, 25400}, {2, 38100}};
    for (const auto& c : builtIn) {
        SCOPED_TRACE(c.Index);
        const ILineStyle line = DefaultLineStyle(c.Index);
        EXPECT_EQ(line->Width.GetValue(), c.Width);
        EXPECT_EQ(line->Cap.GetValue(), TLineCap::Flat);
        EXPECT_EQ(line->Compound.GetValue(), TCompoundLineType::Single);
        EXPECT_EQ(line->Dashing.GetValue(), TLineDashing::Solid);
        EXPECT_EQ(line->Alignment.GetValue(), TPenAlignment::Center);
        EXPECT_TRUE(line->Join.IsNull());
        EXPECT_TRUE(line->HeadArrow.IsNull());
        ASSERT_EQ(line->Fill->GetFillType(), TFillStyleType::Solid);
        EXPECT_EQ(static_cast<const TSolidFill&>(*line->Fill).GetColor().GetColorTransforms().size(),
                  c.Index == 0 ? 2u : 0u);
    }

    TLineStyleList list;
    list.Add(DefaultLineStyle(1));
    // A null line is a valid entry. It keeps its place through a clone and has a null styled fill,
    // while an index outside the list raises an error.
    list.Add(nullptr);
    const auto copy = list.Clone();
    ASSERT_EQ(copy->Count(), 2);
    EXPECT_EQ(copy->GetItem(1), nullptr);
    EXPECT_NE(copy->GetItem(0).get(), list.GetItem(0).get());
    EXPECT_TRUE(copy->GetItem(0)->Equals(*list.GetItem(0)));
    EXPECT_EQ(list.GetStyledFill(1, Red()), nullptr);
    for (const int32_t index : {-1, 2}) {
        // The message text is checked too, which a plain check for the exception type could not
        // do.
        try {
            list.GetItem(index);
            ADD_FAILURE() << index;
        } catch (const EArgumentOutOfRangeException& e) {
            EXPECT_STREQ(e.what(), "Index out of bounds");
        }
    }
}

TEST(ThemeFonts, ThemeFontNamesResolve)
{
    const IThemeFontScheme fonts = NewThemeFontScheme();
    const struct {
        const char16_t* Name;
        const char16_t* Typeface;
    } cases[] = {
        {u"+mj-lt", u"Cambria"}, {u"+mn-lt", u"Calibri"}, {u"+mn-ea", u""},   {u"+mj-", u"+mj-"},
        {u"+mj-xx", u"+mj-xx"},  {u"Arial", u"Arial"},     {u"+MJ-lt", u"+MJ-lt"}, {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveThemeFontName(c.Name, fonts.get()), c.Typeface) << std::string(c.Name, c.Name + 6);
    EXPECT_EQ(NewShapeFont(2, Red())->FontIndex, 2);
}

TEST(ThemeFonts, ScriptFontsAndDefaultness)
{
    TThemeFont font;
    font.SetScriptFont(u"Jpan", u"A");
    // A second call for the same script replaces its typeface and does not add another entry.
    font.SetScriptFont(u"Jpan", u"B");
    EXPECT_EQ(font.GetScripts(), std::vector<std::u16string>{u"Jpan"});
    EXPECT_EQ(font.GetScriptFont(u"Jpan"), u"B");
    // An empty typeface removes a script that is already there.
    font.SetScriptFont(u"Jpan", u"");
    EXPECT_TRUE(font.GetScripts().empty());

    // Removed scripts leave the order at once, in any number and between
    // readings; one set again goes last.
    TThemeFont many;
    for (char16_t c = u'a'; c <= u'h'; ++c)
        many.SetScriptFont(std::u16string(1, c), u"F");
    // Takes b, c, e and g out of a to h, two of them neighbours, which leaves a, d, f, h.
    for (const char16_t* gone : {u"b", u"c", u"e", u"g"})
        many.SetScriptFont(gone, u"");
    EXPECT_EQ(many.GetScripts(), (std::vector<std::u16string>{u"a", u"d", u"f", u"h"}));
    many.SetScriptFont(u"a", u"");
    many.SetScriptFont(u"c", u"G");
    // The script d is still present, so its typeface changes in place. The removed c came back as
    // a new entry at the end, which gives d, c once a, f and h are gone.
    many.SetScriptFont(u"d", u"H");
    many.SetScriptFont(u"f", u"");
    many.SetScriptFont(u"h", u"");
    EXPECT_EQ(many.GetScripts(), (std::vector<std::u16string>{u"d", u"c"}));
    EXPECT_EQ(many.GetScriptFont(u"d"), u"H");
    EXPECT_EQ(many.GetScriptFont(u"f"), u"");
    TThemeFont same;
    same.SetScriptFont(u"c", u"G");
    same.SetScriptFont(u"d", u"H");
    // The same scripts and typefaces were set in the order c, d. Equality does not look at the
    // order, though a clone keeps it.
    EXPECT_TRUE(same.Equals(many));
    EXPECT_EQ(many.Clone()->GetScripts(), (std::vector<std::u16string>{u"d", u"c"}));

    const IThemeFontScheme scheme = NewThemeFontScheme();
    // A new minor font with the usual typeface and no scripts set on it still counts as default,
    // but the script font set on the major font below does not.
    scheme->SetMinorFont(std::make_unique<TThemeFont>(TThemeTextFont::Create(u"Calibri", u"", 0, 1),
                                                      TThemeTextFont::Create(u"", u"", 0, 1),
                                                      TThemeTextFont::Create(u"", u"", 0, 1)));
    EXPECT_TRUE(scheme->IsDefault());
    scheme->GetMajorFont().SetScriptFont(u"Arab", u"Arial");
    EXPECT_FALSE(scheme->IsDefault());
    // Null puts the built-in major font back, with its 30 scripts, so the getter still has a font
    // to refer to.
    scheme->SetMajorFont(nullptr);
    EXPECT_EQ(scheme->GetMajorFont().Latin.Typeface, u"Cambria");
    EXPECT_EQ(scheme->GetMajorFont().GetScripts().size(), 30u);
}

TEST(ThemeFonts, CopiesAreDeepAndKeepTheScriptOrder)
{
    TThemeFont font(TThemeTextFont::Create(u"Latin", u"", 0, 1), {}, {});
    font.SetScriptFont(u"Thai", u"T");
    font.SetScriptFont(u"Arab", u"A");
    font.SetScriptFont(u"Geor", u"");  // a new script keeps even an empty typeface
    const std::vector<std::u16string> order{u"Thai", u"Arab", u"Geor"};
    EXPECT_EQ(font.GetScripts(), order);
    const auto copy = font.Clone();
    EXPECT_EQ(copy->GetScripts(), order);
    EXPECT_TRUE(copy->Equals(font));
    // Setting a script in the copy must leave the source's typeface for it alone.
    copy->SetScriptFont(u"Arab", u"B");
    EXPECT_FALSE(copy->Equals(font));
    EXPECT_EQ(font.GetScriptFont(u"Arab"), u"A");

    // A scheme holds copies of the fonts it is made from; nil gives the default.
    const IThemeFontScheme scheme = TThemeFontScheme::CreateFrom(u"Mine", &font, nullptr);
    EXPECT_EQ(scheme->GetMajorFont().GetScripts(), order);
    EXPECT_EQ(scheme->GetMinorFont().Latin.Typeface, u"Calibri");
    EXPECT_FALSE(scheme->IsDefault());
    const IThemeFontScheme clone = scheme->Clone();
    EXPECT_EQ(clone->GetName(), u"Mine");
    clone->GetMajorFont().SetScriptFont(u"Thai", u"X");
    EXPECT_EQ(scheme->GetMajorFont().GetScriptFont(u"Thai"), u"T");
    // The typeface matches, but the last value is 0 where the default has 1, so the name alone
    // does not make a font default.
    EXPECT_FALSE(TThemeTextFont::Create(u"Calibri", u"", 0, 0).IsDefaultFor(u"Calibri"));
}

TEST(DrawingValues, NullablesStopsAndCoordinates)
{
    Nullable<int32_t> null;
    EXPECT_TRUE(null.IsNull());
    EXPECT_EQ(null.GetValueOrDefault(), 0);
    EXPECT_THROW(null.GetValue(), Exception);
    // Null equals null but not a set 0, although GetValueOrDefault answers 0 for both. In
    // ordering, null comes before 0.
    EXPECT_TRUE(null == Nullable<int32_t>());
    EXPECT_FALSE(null == Nullable<int32_t>(0));
    EXPECT_LT(null.CompareTo(0), 0);

    EXPECT_NO_THROW(TDrawingGradientStop::Create(Red(), 1));
    // The range 0 to 1 includes its ends and has no tolerance. NaN must be refused as well, though
    // it is neither below 0 nor above 1.
    EXPECT_EQ(ErrorCode([] { TDrawingGradientStop::Create(Red(), 1.0000001); }), 5);
    EXPECT_EQ(ErrorCode([] { TDrawingGradientStop::Create(Red(), -0.1); }), 5);
    EXPECT_EQ(ErrorCode([] { TDrawingGradientStop::Create(Red(), std::nan("")); }), 5);

    // A centimetre is 360000 EMU, so 2.5 give 900000. An inch is 914400, the same as 96 pixels,
    // which makes a pixel 9525.
    EXPECT_EQ(TDrawingCoordinate::FromCm(2.5).Value(), 900000);
    EXPECT_EQ(TDrawingCoordinate::FromInches(1).Value(), 914400);
    EXPECT_EQ(TDrawingCoordinate::FromUnits(TDrawingUnit::Emu, 0.5).Value(), 0);  // ties to even
    EXPECT_EQ(TDrawingCoordinate::FromPixels(96).Value(), 914400);
    EXPECT_DOUBLE_EQ(TDrawingCoordinate(914400).ToPixels(), 96);
    // The product is far beyond 64 bits and stops at the largest value instead of overflowing.
    EXPECT_EQ(TDrawingCoordinate::FromPoints(1e300).Value(), INT64_MAX);
    // The arguments are left, top, right and bottom as positions: the width is 0.5 - 0.5 = 0 and
    // the height 1.8 + 0.8 = 2.6. A negative top is allowed.
    const TDrawingRelativeRect r = TDrawingRelativeRect::Create(0.5, -0.8, 0.5, 1.8);
    EXPECT_EQ(r.Width(), 0);
    EXPECT_DOUBLE_EQ(r.Height(), 2.6);
}
