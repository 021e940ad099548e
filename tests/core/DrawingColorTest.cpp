/*
 * Pins down how drawing colours of the preset, system, RGB, HSL, scRGB and theme kinds are built,
 * resolved to UI colours, transformed, compared and hashed. Theme colours need a workbook to
 * resolve, played by a local TFakeWorkbookColors; the other kinds resolve with a null one. Preset
 * values are also compared with a table in the test data. Error cases go through CaptureCore,
 * which hands the exception back so that its code and message can be examined.
 */
#include "core/DrawingColor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "TestData.h"

#include "core/ColorTestSupport.h"
#include "core/ZuraVezException.h"

using namespace zv;
using zv::testing::TFakeWorkbookColors;

namespace {

// Runs f and returns the core exception it throws, by value, so it outlives the handler. If f
// throws nothing, the test is marked failed and an exception with an empty message comes back, so
// the caller's comparisons still run. Exceptions of other types pass through to the test
// framework.
template <typename F>
EZuraVezCoreException CaptureCore(F f)
{
    try
    {
        f();
    }
    catch (const EZuraVezCoreException& e)
    {
        return e;
    }
    ADD_FAILURE() << "no core error raised";
    return EZuraVezCoreException(u"");
}

} // namespace

TEST(DrawingColor, PresetsAndTheirReverseTable)
{
    EXPECT_EQ(TDrawingColor::FromPreset(8).ToColor(nullptr), TUIColor::FromRgb(0, 0, 0));
    EXPECT_EQ(TDrawingColor::FromPreset(1).ToColor(nullptr), TUIColor::FromRgb(0xF0, 0xF8, 0xFF));
    EXPECT_EQ(TDrawingColor::FromPreset(140).ToColor(nullptr), TUIColor::FromRgb(0x9A, 0xCD, 0x32));
    EXPECT_EQ(TDrawingColor::PresetName(37), u"dkSeaGreen");
    EXPECT_EQ(TDrawingColor::FindPresetByName(u"yellowGreen"), 140);
    // The lookup is case-sensitive, and its answer for an unknown name, 0, is not a valid preset
    // number.
    EXPECT_EQ(TDrawingColor::FindPresetByName(u"YellowGreen"), 0);
    EXPECT_TRUE(TDrawingColor::PresetColor(0).IsEmpty());
    // Of equal colours the later number wins.
    EXPECT_EQ(TDrawingColor::FindPreset(TUIColor::FromRgb(0, 255, 255)), 21);
    EXPECT_EQ(TDrawingColor::FindPreset(TUIColor::FromRgb(255, 0, 255)), 80);
    // Only an exact match counts: the search returns 0 instead of settling for the nearest preset.
    EXPECT_EQ(TDrawingColor::FindPreset(TUIColor::FromRgb(1, 2, 3)), 0);
    EXPECT_EQ(TDrawingColor::FindPreset(TUIColor::CreateEmpty()), 0);

    // 0 and 141 sit just outside the valid range of 1 to 140.
    for (int bad : {0, 141, -1})
    {
        const auto e = CaptureCore([&] { TDrawingColor::FromPreset(bad); });
        EXPECT_EQ(e.ErrorCode(), ZvErr::InvalidColorValue);
        EXPECT_EQ(e.Message(), u"The value is invalid for TExcelColor.Preset. It must be a member of the "
                               u"enumeration, and not be \"None\".");
    }
    // 30 is the last system number, so 31 is the first one refused.
    EXPECT_EQ(CaptureCore([] { TDrawingColor::FromSystem(31); }).ErrorCode(), ZvErr::InvalidColorValue);
}

// Every name of the standard's preset table, short, long and grey forms: the
// short names by number, every spelling by name as files write it.
TEST(DrawingColor, EveryPresetHasTheStandardsValue)
{
    // Each row holds a name, a decimal number and an RRGGBB value in hex. A number of 0 marks a
    // further spelling that has no preset number of its own.
    std::ifstream in(zvtest::TestData("colors/preset-colors.tsv"));
    std::string line;
    int shortNames = 0, longNames = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name, rgbText;
        int number = 0;
        fields >> name >> number >> rgbText;
        // stoul throws when the field does not start with a hex digit, so such a row ends the test
        // instead of being compared as black. The alpha of FF is added because the table has none
        // and presets are opaque.
        const uint32_t rgb = static_cast<uint32_t>(std::stoul(rgbText, nullptr, 16));
        const TUIColor expected = TUIColor::FromArgbUnsigned(0xFF000000u | rgb);
        // Each char is widened on its own, which gives correct UTF-16 only for ASCII names.
        const std::u16string name16(name.begin(), name.end());
        SCOPED_TRACE(name);
        if (number > 0) {
            ++shortNames;
            EXPECT_EQ(TDrawingColor::PresetName(number), name16);
            EXPECT_EQ(TDrawingColor::FindPresetByName(name16), number);
            EXPECT_EQ(TDrawingColor::FromPreset(number).ToColor(nullptr), expected);
        } else {
            ++longNames;
            EXPECT_EQ(TDrawingColor::FindPresetByName(name16), 0);  // numbers belong to short names
        }
        // Resolving by name has to work for both forms, including the spellings for which
        // FindPresetByName has just given 0.
        TDrawingColor byName;
        ASSERT_TRUE(TDrawingColor::TryFromPresetName(name16, byName));
        EXPECT_EQ(byName.ToColor(nullptr), expected);
    }
    // If the table is missing or cut short, the loop passes with few rows or none; only these two
    // counts catch that.
    EXPECT_EQ(shortNames, 140);
    EXPECT_EQ(longNames, 50);

    TDrawingColor c;
    EXPECT_TRUE(TDrawingColor::TryFromPresetName(u"darkGrey", c));
    EXPECT_EQ(c, TDrawingColor::FromPreset(28));  // a same-valued spelling keeps the preset number
    EXPECT_FALSE(TDrawingColor::TryFromPresetName(u"DarkGrey", c));
    EXPECT_FALSE(TDrawingColor::TryFromPresetName(u"", c));
}

TEST(DrawingColor, SystemColours)
{
    struct Case {
        int32_t system;
        TUIColor expected;
    };
    const Case cases[] = {
        {17, TUIColor::FromRgb(227, 227, 227)},  // hotLight shares 3dLight's colour
        {2, TUIColor::FromRgb(227, 227, 227)},
        {30, TUIColor::FromRgb(0, 0, 0)},        // windowText
        {29, TUIColor::FromRgb(100, 100, 100)},  // windowFrame
        {28, TUIColor::FromRgb(255, 255, 255)},  // window
        {21, TUIColor::FromRgb(255, 255, 225)},  // infoBk
        {4, TUIColor::FromRgb(153, 180, 209)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDrawingColor::FromSystem(c.system).ToColor(nullptr), c.expected) << c.system;
    // The static lookup answers a number outside 1 to 30 with an empty colour, where FromSystem
    // throws.
    EXPECT_TRUE(TDrawingColor::SystemColor(0).IsEmpty());
    EXPECT_TRUE(TDrawingColor::SystemColor(31).IsEmpty());
    EXPECT_EQ(TDrawingColor::SystemColorLegacyName(17), u"threeDHighlight");
    EXPECT_EQ(TDrawingColor::SystemColorLegacyName(12), u"");
    EXPECT_EQ(TDrawingColor::SystemColorLegacyName(31), u"");
}

TEST(DrawingColor, LegacySystemIndexes)
{
    // Several legacy indexes share one system colour, as 64, 72 and 77 all give 30, so a legacy
    // index does not always survive the way there and back. The loop therefore compares system
    // numbers after the round trip.
    const std::pair<int32_t, int32_t> mapped[] = {{64, 30}, {72, 30}, {77, 30}, {65, 28}, {75, 28}, {78, 28},
                                                  {66, 29}, {76, 29}, {67, 7},  {68, 10}, {69, 8},  {70, 9},
                                                  {71, 15}, {73, 27}, {80, 21}};
    for (auto [legacy, system] : mapped)
    {
        const TDrawingColor c = TDrawingColor::FromSystemColorIndex(legacy);
        // GetSystem throws for any other kind, so the kind is asserted before it is read.
        ASSERT_EQ(c.GetColorType(), TDrawingColorType::System) << legacy;
        EXPECT_EQ(c.GetSystem(), system) << legacy;
        // Writers use the first index of each colour.
        EXPECT_EQ(TDrawingColor::FromSystemColorIndex(TDrawingColor::SystemToLegacyIndex(system)).GetSystem(), system);
    }
    // Of 64, 72 and 77 the way back picks 64, and of 65, 75 and 78 it picks 65. System colour 1 is
    // not among the mapped ones and gives -1.
    EXPECT_EQ(TDrawingColor::SystemToLegacyIndex(30), 64);
    EXPECT_EQ(TDrawingColor::SystemToLegacyIndex(28), 65);
    EXPECT_EQ(TDrawingColor::SystemToLegacyIndex(29), 66);
    EXPECT_EQ(TDrawingColor::SystemToLegacyIndex(1), -1);
    // No system colour: fully transparent black.
    const TUIColor none = TDrawingColor::FromSystemColorIndex(74).ToColor(nullptr);
    // Transparent black is a real value and differs from the empty colour, so a caller that tests
    // only IsEmpty will not notice this case.
    EXPECT_EQ(none.ToArgbUnsigned(), 0x00000000u);
    EXPECT_FALSE(none.IsEmpty());
}

TEST(DrawingColor, RgbIsAlwaysOpaque)
{
    // The alpha of 80 is replaced, not blended: 80 01 02 03 is stored as FF 01 02 03.
    const TDrawingColor c = TDrawingColor::FromUIColor(TUIColor::FromArgb(0x80, 1, 2, 3));
    EXPECT_EQ(c.GetRgb(), 0xFF010203);
    EXPECT_EQ(c.ToColor(nullptr), TUIColor::FromRgb(1, 2, 3));
    // Hue is given in degrees, saturation and luminance as fractions, so 240, 1, 0.5 is pure blue.
    EXPECT_EQ(TDrawingColor::FromHsl(THslColor::Create(240, 1, 0.5)).ToColor(nullptr), TUIColor::FromRgb(0, 0, 255));
    EXPECT_EQ(TDrawingColor::FromScRgb(TScRgbColor{1, 0, 0}).ToColor(nullptr), TUIColor::FromRgb(255, 0, 0));
}

TEST(DrawingColor, WrongKindAccessorsName)
{
    const TDrawingColor preset = TDrawingColor::FromPreset(5);
    // Reading a colour through the accessor of another kind throws instead of giving a default.
    // The message names the property, the kind held and the kind needed.
    const auto e = CaptureCore([&] { preset.GetRgb(); });
    EXPECT_EQ(e.ErrorCode(), ZvErr::WrongColorType);
    EXPECT_EQ(e.Message(), u"Cannot read property \"TDrawingColor.RGB\". The class contains a color of type "
                           u"\"Preset\" and the property \"TDrawingColor.RGB\" is only valid when ColorType is of "
                           u"kind \"RGB\".");
    EXPECT_NE(CaptureCore([&] { preset.GetScRgb(); }).Message().find(u"\"TDrawingColor.ScRGB\""), std::u16string::npos);
    EXPECT_EQ(preset.GetPreset(), 5);
    EXPECT_THROW(preset.GetHsl(), EZuraVezCoreException);
    EXPECT_THROW(preset.GetSystem(), EZuraVezCoreException);
    EXPECT_THROW(preset.GetTheme(), EZuraVezCoreException);
}

TEST(DrawingColor, ThemeColoursResolveThroughTheWorkbook)
{
    TFakeWorkbookColors workbook;
    workbook.SetThemeColor(4, TDrawingColor::FromRgb(0x44, 0x72, 0xC4));
    const TDrawingColor accent = TDrawingColor::FromTheme(4);
    EXPECT_EQ(accent.ToColor(&workbook), TUIColor::FromRgb(0x44, 0x72, 0xC4));
    EXPECT_TRUE(accent.ToColor(nullptr).IsEmpty());

    // The colour's own transforms apply after the theme's.
    const TDrawingColor darker = accent.AddTransforms({TColorTransform::Create(TColorTransformKind::LumMod, 0.5)});
    // LumMod 0.5 halves the HSL luminance and keeps hue and saturation, so the expected colour is
    // rebuilt from the base in that way.
    const THslColor base = TUIColor::FromRgb(0x44, 0x72, 0xC4).ToHsl();
    EXPECT_EQ(darker.ToColor(&workbook), THslColor::Create(base.Hue, base.Saturation, base.Luminance / 2).ToColor());

    // A theme colour defined by a theme colour is refused, never followed.
    workbook.SetThemeColor(5, TDrawingColor::FromTheme(5));
    const auto e = CaptureCore([&] { TDrawingColor::FromTheme(5).ToColor(&workbook); });
    EXPECT_EQ(e.ErrorCode(), ZvErr::InternalError);
}

TEST(DrawingColor, PlaceholderTakesTheStyleColourFirst)
{
    using K = TColorTransformKind;
    const TDrawingColor style = TDrawingColor::FromRgb(200, 0, 0).AddTransforms({TColorTransform::Create(K::Tint, 0.5)});
    // Theme -1 is the placeholder that ResolvePlaceholder swaps for the style colour.
    const TDrawingColor placeholder = TDrawingColor::FromTheme(-1).AddTransforms({TColorTransform::Create(K::LumMod, 0.5)});
    const TDrawingColor resolved = placeholder.ResolvePlaceholder(style);
    ASSERT_EQ(resolved.GetColorType(), TDrawingColorType::RGB);
    const auto transforms = resolved.GetColorTransforms();
    ASSERT_EQ(transforms.size(), 2u);
    EXPECT_EQ(transforms[0].Kind, K::Tint);
    EXPECT_EQ(transforms[1].Kind, K::LumMod);
    // Applies the transforms by hand in list order, the style's tint and then the placeholder's
    // LumMod. The order matters, since halving the luminance before the tint gives another colour.
    const TUIColor expected = transforms[1].Apply(transforms[0].Apply(TUIColor::FromRgb(200, 0, 0)));
    EXPECT_EQ(resolved.ToColor(nullptr), expected);
    // Anything but the placeholder stays as it is.
    EXPECT_EQ(TDrawingColor::FromTheme(3).ResolvePlaceholder(style), TDrawingColor::FromTheme(3));
}

TEST(DrawingColor, ComparisonAndHash)
{
    using K = TColorTransformKind;
    EXPECT_NE(TDrawingColor::FromPreset(3), TDrawingColor::FromPreset(21));  // same colour, different number
    const TDrawingColor plain = TDrawingColor::FromRgb(1, 2, 3);
    const TDrawingColor tinted = plain.AddTransforms({TColorTransform::Create(K::Tint, 0.5)});
    EXPECT_NE(plain, tinted);
    EXPECT_LT(plain.CompareTo(tinted), 0);  // an empty list sorts first
    EXPECT_EQ(plain.GetHashCode(), tinted.GetHashCode());  // transforms take no part in the hash
    // An empty list is not a no-op here: it drops the transforms already present, which makes
    // tinted equal to plain again.
    EXPECT_EQ(tinted.AddTransforms({}), plain);
    EXPECT_EQ(plain.AddTransforms({}), plain);
    EXPECT_LT(TDrawingColor::FromRgb(1, 2, 3).CompareTo(TDrawingColor::FromRgb(1, 2, 4)), 0);
    // The kind is compared before the value, and HSL sorts ahead of Preset.
    EXPECT_LT(TDrawingColor::FromHsl(THslColor::Create(10, 1, 0.5)).CompareTo(TDrawingColor::FromPreset(1)), 0);

    const TDrawingColor a = TDrawingColor::FromHsl(THslColor::Create(10, 0.5, 0.5));
    THslColor nearly = THslColor::Create(10, 0.5, 0.5);
    // A difference of 1E-13 is below the precision of the comparison. The hash has to round in the
    // same way, or equal colours would land in different buckets.
    nearly.Luminance += 1E-13;
    const TDrawingColor b = TDrawingColor::FromHsl(nearly);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());

    TDrawingColor cleared = tinted;
    // Transforms take part in equality, so Clear must drop them too for the result to equal a
    // default colour.
    cleared.Clear();
    EXPECT_EQ(cleared, TDrawingColor());
    EXPECT_TRUE(cleared.GetColorTransforms().empty());
}
