/*
 * Pins the colour types and the conversions among them: packed ARGB, platform colours, HSL and
 * linear scRGB. TUIColor is the common form, and ToHsl and ToScRgb lead out of it while ToColor
 * leads back, so several tests check that a round trip returns the same bytes. Tint arithmetic and
 * TColorTransform build on these conversions. Invalid input, such as NaN or values out of range,
 * is expected to end in a valid colour and not in an error.
 */
#include "core/ColorTransform.h"
#include "core/HslColor.h"
#include "core/UIColor.h"

#include <cmath>

#include <gtest/gtest.h>

#include "core/ColorTestSupport.h"

using namespace zv;

TEST(UIColor, EmptyColourPacksAndComparesAsNone)
{
    const TUIColor empty = TUIColor::CreateEmpty();
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.ToArgb(), 0x00FFFFFF);
    EXPECT_EQ(empty.GetA(), 0);
    EXPECT_EQ(empty.ToColor(), 0x1FFFFFFFu);
    // Opaque white has the empty colour's ARGB bits but is a colour.
    const TUIColor white = TUIColor::FromArgbUnsigned(0xFFFFFFFF);
    EXPECT_FALSE(white.IsEmpty());
    EXPECT_NE(white, empty);
    // The packed value is read as a signed 32-bit number before it is widened, so 0xFFFFFFFF
    // becomes -1 and not 4294967295.
    EXPECT_EQ(white.ToInt64(), -1);
    EXPECT_EQ(TUIColor::FromArgb(0x12, 0x34, 0x56, 0x78).ToArgbUnsigned(), 0x12345678u);
    EXPECT_EQ(TUIColor::WithAlpha(0x40, TUIColor::FromRgb(1, 2, 3)).ToArgbUnsigned(), 0x40010203u);
}

TEST(UIColor, PlatformColours)
{
    struct Case {
        uint32_t platform;
        bool empty;
        uint32_t argb;
    };
    // A top byte of FF marks a system colour whose index is in the low byte; 0x1FFFFFFF stands for
    // no colour. A plain value has blue, green and red from high to low and becomes opaque:
    // 0x00563412 turns into 0xFF123456.
    const Case cases[] = {
        {0x1FFFFFFF, true, 0},
        {0x000000FF, false, 0xFFFF0000},   // COLORREF: red in the low byte
        {0x00563412, false, 0xFF123456},
        {0xFF000005, false, 0xFFFFFFFF},   // window: white in the fixed table
        {0xFF00000D, false, 0xFF3399FF},   // highlight
        {0xFF000011, false, 0xFF6D6D6D},   // 17
        {0xFF00001E, false, 0xFFF0F0F0},   // 30, the last one held
        {0xFF00001F, false, 0xFFFFFFFF},   // not in the table
    };
    for (const Case& c : cases)
    {
        const TUIColor color = TUIColor::FromColor(c.platform);
        EXPECT_EQ(color.IsEmpty(), c.empty) << std::hex << c.platform;
        // An empty colour has no ARGB worth checking; the 0 in its row is only a filler.
        if (!c.empty)
        {
            EXPECT_EQ(color.ToArgbUnsigned(), c.argb) << std::hex << c.platform;
        }
    }
    EXPECT_EQ(TUIColor::FromRgb(0x12, 0x34, 0x56).ToColor(), 0x563412u);
    // The swap also clears the top byte, here 0xAA.
    EXPECT_EQ(SwapRedAndBlue(0xAA123456u), 0x563412u);
}

TEST(HslColor, KnownConversions)
{
    struct Case {
        TUIColor color;
        double hue, sat, lum;
    };
    // Hue is in degrees, saturation and luminance run from 0 to 1. For (255, 0, 128) the raw hue
    // is 60 * -128 / 255 = -30.12, which is moved up by 360 to 329.88. For (191, 64, 64) the
    // saturation is 127 / 255. Greys have neither hue nor saturation and report 0 for both.
    const Case cases[] = {
        {TUIColor::FromRgb(255, 0, 0), 0, 1, 0.5},
        {TUIColor::FromRgb(0, 255, 0), 120, 1, 0.5},
        {TUIColor::FromRgb(0, 0, 255), 240, 1, 0.5},
        {TUIColor::FromRgb(255, 255, 0), 60, 1, 0.5},
        {TUIColor::FromRgb(255, 0, 255), 300, 1, 0.5},
        {TUIColor::FromRgb(255, 0, 128), 329.88235294117646, 1, 0.5},
        {TUIColor::FromRgb(128, 128, 128), 0, 0, 128 / 255.0},
        {TUIColor::FromRgb(191, 64, 64), 0, 0.49803921568627446, 0.5},
        {TUIColor::FromRgb(255, 255, 255), 0, 0, 1},
    };
    for (const Case& c : cases)
    {
        const THslColor hsl = c.color.ToHsl();
        EXPECT_NEAR(hsl.Hue, c.hue, 1E-9) << ::testing::PrintToString(c.color);
        EXPECT_NEAR(hsl.Saturation, c.sat, 1E-9) << ::testing::PrintToString(c.color);
        EXPECT_NEAR(hsl.Luminance, c.lum, 1E-9) << ::testing::PrintToString(c.color);
    }
}

TEST(HslColor, RoundTripsEveryByteLevel)
{
    // The steps 15, 17 and 5 all divide 255, so each channel reaches both of its ends. That makes
    // 18 * 16 * 52 = 14976 colours.
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 5)
            {
                const TUIColor c = TUIColor::FromRgb(r, g, b);
                const THslColor hsl = c.ToHsl();
                // Going through Create again also proves that normalising leaves values already in
                // range as they are.
                ASSERT_EQ(THslColor::Create(hsl.Hue, hsl.Saturation, hsl.Luminance).ToColor(), c);
            }
}

TEST(HslColor, CreateNormalisesItsArguments)
{
    // Hue wraps around the circle: -240 becomes 120 and 960 becomes 240. Saturation and luminance
    // are clamped to 0 to 1 instead.
    EXPECT_EQ(THslColor::Create(-240, 1, 0.5).ToColor(), TUIColor::FromRgb(0, 255, 0));
    EXPECT_EQ(THslColor::Create(720 + 240, 1, 0.5).ToColor(), TUIColor::FromRgb(0, 0, 255));
    EXPECT_DOUBLE_EQ(THslColor::Create(-1E300, 2, -1).Saturation, 1);
    // NaN counts as 0 for hue and saturation, and luminance 3 is clamped to 1, which gives white.
    const THslColor wild = THslColor::Create(NAN, NAN, 3);
    EXPECT_EQ(wild.Hue, 0);
    EXPECT_EQ(wild.Saturation, 0);
    EXPECT_EQ(wild.ToColor(), TUIColor::FromRgb(255, 255, 255));
    // Equality takes the default tolerance, and the hash agrees with it.
    const THslColor a = THslColor::Create(100, 0.5, 0.5);
    THslColor b = a;
    b.Hue += 1E-11;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
    b.Hue += 1E-6;
    EXPECT_FALSE(a == b);
}

TEST(ScRgbColor, DecodesAndEncodesByIec61966)
{
    // 128 / 255 is about 0.502 and takes the power curve, ((0.502 + 0.055) / 1.055) ^ 2.4, about
    // 0.216. 10 / 255 is about 0.039, below the 0.04045 limit, so it is just divided by 12.92.
    const TScRgbColor grey = TUIColor::FromRgb(128, 10, 255).ToScRgb();
    EXPECT_NEAR(grey.R, 0.21586050011389926, 1E-12);
    EXPECT_NEAR(grey.G, 10 / 255.0 / 12.92, 1E-12);  // linear segment
    EXPECT_DOUBLE_EQ(grey.B, 1);
    // Red and green each pass through all 256 levels, in opposite directions.
    for (int v = 0; v < 256; ++v)
    {
        const TUIColor c = TUIColor::FromRgb(v, 255 - v, v / 2);
        ASSERT_EQ(c.ToScRgb().ToColor(), c) << v;
    }
    EXPECT_EQ((TScRgbColor{-1, 2, NAN}).ToColor(), TUIColor::FromRgb(0, 255, 0));
}

TEST(HslColor, TintArithmetic)
{
    // A negative tint scales towards black, 0.5 * (1 - 0.25) = 0.375. A positive one covers part
    // of the distance to white, 0.5 + (1 - 0.5) * 0.5 = 0.75.
    EXPECT_DOUBLE_EQ(ApplyTintToLuminance(0.5, -0.25), 0.375);
    EXPECT_DOUBLE_EQ(ApplyTintToLuminance(0.5, 0.5), 0.75);
    EXPECT_DOUBLE_EQ(ApplyTintToLuminance(2, -3), 0);  // both clamped
    EXPECT_DOUBLE_EQ(ApplyTintToLuminance(0.4, 0), 0.4);

    // Solves the same two formulas for the tint: (0.75 - 0.5) / (1 - 0.5) = 0.5 going up and 0.375
    // / 0.5 - 1 = -0.25 going down. A target equal to the base gives 0, which also covers the
    // bases 0 and 1, where one of the divisors would be zero.
    EXPECT_DOUBLE_EQ(TintFromLuminance(0.5, 0.75), 0.5);
    EXPECT_DOUBLE_EQ(TintFromLuminance(0.5, 0.375), -0.25);
    EXPECT_DOUBLE_EQ(TintFromLuminance(0.3, 0.3), 0);
    EXPECT_DOUBLE_EQ(TintFromLuminance(0, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(TintFromLuminance(0, -1), 0);  // target clamped to the base
    EXPECT_DOUBLE_EQ(TintFromLuminance(1, 2), 0);
    // The two are inverse over the whole range.
    for (double base : {0.1, 0.5, 0.9})
        for (double tint : {-0.9, -0.3, 0.2, 0.8})
            EXPECT_NEAR(TintFromLuminance(base, ApplyTintToLuminance(base, tint)), tint, 1E-12);

    EXPECT_DOUBLE_EQ(HueSatDistance(10, 0.5, 10, 0.5), 0);
    // Opposite hues at full saturation: sin 0, (1 - -1)^2 * 32.
    EXPECT_NEAR(HueSatDistance(0, 1, 180, 1), 128, 1E-9);
    // At a right angle sine and cosine each differ by 1, so both weights, 100 and 32, count once.
    EXPECT_NEAR(HueSatDistance(0, 1, 90, 1), 100 + 32, 1E-9);
}

TEST(ColorTransform, EachKind)
{
    using K = TColorTransformKind;
    // Alpha 100 is neither 0 nor 255, so a transform that drops or resets it shows up; only the
    // alpha kinds may change it.
    const TUIColor red = TUIColor::FromArgb(100, 255, 0, 0);
    const TUIColor white = TUIColor::FromArgb(100, 255, 255, 255);
    const TUIColor black = TUIColor::FromArgb(100, 0, 0, 0);
    const TUIColor green = TUIColor::FromArgb(100, 0, 255, 0);
    const TUIColor mid = TUIColor::FromArgb(100, 128, 128, 128);
    struct Case {
        K kind;
        double value;
        TUIColor input;
        TUIColor expected;
    };
    // Tint, Shade and the red, green and blue kinds work in linear light, so half intensity
    // encodes as 188 and not 128. Tint keeps the given share of the colour and fills the rest with
    // white: at 0.25 red's empty channels become 0.75 linear, which is 225. Alpha kinds work on
    // the plain fraction: 100 / 255 + 0.2, times 255, is 151. Kinds outside the enumeration, 28
    // and -1, return the input unchanged.
    const Case cases[] = {
        {K::Tint, 0.5, black, TUIColor::FromArgb(100, 188, 188, 188)},
        {K::Tint, 0.25, red, TUIColor::FromArgb(100, 255, 225, 225)},
        {K::Shade, 0.5, white, TUIColor::FromArgb(100, 188, 188, 188)},
        {K::Complement, 0, red, TUIColor::FromArgb(100, 0, 255, 255)},
        {K::Inverse, 0, red, TUIColor::FromArgb(100, 0, 255, 255)},
        {K::Gray, 0, red, TUIColor::FromArgb(100, 128, 128, 128)},
        {K::Alpha, 0.5, red, TUIColor::FromArgb(128, 255, 0, 0)},
        {K::Alpha, 1.0, red, TUIColor::FromArgb(255, 255, 0, 0)},
        {K::Alpha, 2.0, red, TUIColor::FromArgb(255, 255, 0, 0)},
        {K::AlphaOff, 0.2, red, TUIColor::FromArgb(151, 255, 0, 0)},
        {K::AlphaOff, 1.0, red, TUIColor::FromArgb(255, 255, 0, 0)},
        {K::AlphaOff, -1.0, red, TUIColor::FromArgb(0, 255, 0, 0)},
        {K::AlphaMod, 0.5, red, TUIColor::FromArgb(50, 255, 0, 0)},
        {K::AlphaMod, -2.0, red, TUIColor::FromArgb(0, 255, 0, 0)},
        {K::Hue, 120, red, green},
        {K::HueOff, 120, red, green},
        {K::HueOff, 400, red, red},   // beyond the circle: hue 0, not 40
        {K::HueOff, -10, red, red},   // below 0: hue 0, not 350
        {K::HueMod, 2, green, TUIColor::FromArgb(100, 0, 0, 255)},
        {K::HueMod, 3, green, red},
        {K::HueMod, -1, green, TUIColor::FromArgb(100, 0, 0, 255)},
        {K::Sat, 0, red, mid},
        {K::SatOff, -1, red, mid},
        {K::SatMod, 0.5, red, TUIColor::FromArgb(100, 191, 64, 64)},
        {K::Lum, 1, red, white},
        {K::LumOff, 0.25, red, TUIColor::FromArgb(100, 255, 128, 128)},
        {K::LumMod, 0.5, red, TUIColor::FromArgb(100, 128, 0, 0)},
        {K::Red, 0, white, TUIColor::FromArgb(100, 0, 255, 255)},
        {K::RedOff, -1, white, TUIColor::FromArgb(100, 0, 255, 255)},
        {K::RedMod, 0.5, white, TUIColor::FromArgb(100, 188, 255, 255)},
        {K::Green, 1, black, TUIColor::FromArgb(100, 0, 255, 0)},
        {K::GreenOff, 0.5, black, TUIColor::FromArgb(100, 0, 188, 0)},
        {K::GreenMod, 0, white, TUIColor::FromArgb(100, 255, 0, 255)},
        {K::Blue, 1, black, TUIColor::FromArgb(100, 0, 0, 255)},
        {K::BlueOff, 2, black, TUIColor::FromArgb(100, 0, 0, 255)},
        {K::BlueMod, 0, white, TUIColor::FromArgb(100, 255, 255, 0)},
        {K::Gamma, 0, mid, TUIColor::FromArgb(100, 188, 188, 188)},
        {K::InvGamma, 0, mid, TUIColor::FromArgb(100, 55, 55, 55)},
        {static_cast<K>(28), 0.5, red, red},
        {static_cast<K>(-1), 0.5, red, red},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TColorTransform::Create(c.kind, c.value).Apply(c.input), c.expected)
            << "kind " << static_cast<int>(c.kind) << " value " << c.value;

    // A huge hue from a file is normalised at once, not by repeated steps.
    const THslColor far = TColorTransform::Create(K::HueMod, -1E300).Apply(green).ToHsl();
    EXPECT_GE(far.Hue, 0);
    EXPECT_LT(far.Hue, 360);
    EXPECT_NEAR(far.Saturation, 1, 1E-9);
}

TEST(ColorTransform, OrdersByKindThenValue)
{
    using K = TColorTransformKind;
    // The kind decides first, so Tint 5 sorts before Shade 0; values count only between equal
    // kinds.
    EXPECT_LT(TColorTransform::Create(K::Tint, 5).CompareTo(TColorTransform::Create(K::Shade, 0)), 0);
    EXPECT_GT(TColorTransform::Create(K::Shade, 0.5).CompareTo(TColorTransform::Create(K::Shade, 0.25)), 0);
    // NaN is stored as 0. Kept as NaN, it would not even equal itself and would break the
    // ordering.
    EXPECT_EQ(TColorTransform::Create(K::Shade, NAN), TColorTransform::Create(K::Shade, 0));
    EXPECT_EQ(TColorTransform(), TColorTransform::Create(K::Tint, 0));
}
