/*
 * Converts colours between RGB bytes, hue/saturation/luminance and linear light, and applies or
 * recovers tints. Components are worked on as fractions of 0 to 1, and ToByte makes the bytes at
 * the end. Inputs pass through Clamp01 in the conversions from stored values, so NaN and values
 * out of range are settled before any arithmetic or cast. ApplyTintToLuminance and
 * TintFromLuminance are inverses of each other.
 */
#include "core/HslColor.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/ValueCompare.h"

namespace zv {

namespace {

// Below this the spread of the components counts as none (the smallest denormal).
constexpr double kTinyDifference = 9.8813129168249E-324;

uint8_t ToByte(double fraction) { return static_cast<uint8_t>(RoundSaturated(Clamp01(fraction) * 255.0)); }

// One channel as a function of the hue in turns: it climbs from p to q over the first sixth, stays
// at q up to a half, falls back to p by two thirds and stays there. Create passes a hue below 1
// shifted by at most a third, so a single wrap is enough.
double HueComponent(double p, double q, double t)
{
    if (t < 0)
        t += 1;
    else if (t > 1)
        t -= 1;
    if (t < 1.0 / 6.0)
        return p + (q - p) * 6.0 * t;
    if (t < 0.5)
        return q;
    if (t < 2.0 / 3.0)
        return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
    return p;
}

// Hashes of records compared with a tolerance: only the record kind may take part.
constexpr size_t kHslHashSeed = 0x48534C;
constexpr size_t kScRgbHashSeed = 0x736352;

} // namespace

double Clamp01(double value)
{
    // std::clamp hands NaN back unchanged, since its comparisons are all false.
    if (std::isnan(value))
        return 0;
    return std::clamp(value, 0.0, 1.0);
}

int64_t RoundSaturated(double value)
{
    // Both NaN and a value beyond 64 bits would make the cast below undefined; the limit of 9.0E18
    // lies just under the largest int64_t.
    if (std::isnan(value))
        return 0;
    // Far outside any colour range; only the low bits of such a result are ever used.
    value = std::clamp(value, -9.0E18, 9.0E18);
    return static_cast<int64_t>(std::nearbyint(value));
}

THslColor THslColor::Create(double hue, double saturation, double luminance)
{
    // fmod in place of adding 360 in a loop: a huge negative hue from a file
    // must not spin.
    if (!std::isfinite(hue))
        hue = 0;
    // fmod keeps the sign, so -30 stays -30 and becomes 330 on the next line. A tiny negative hue
    // plus 360 can round to 360 itself, which the last test turns into 0.
    hue = std::fmod(hue, 360.0);
    if (hue < 0)
        hue += 360.0;
    if (hue >= 360.0)
        hue = 0;

    THslColor result;
    result.Hue = hue;
    result.Saturation = Clamp01(saturation);
    result.Luminance = Clamp01(luminance);

    const double s = result.Saturation;
    const double l = result.Luminance;
    // p and q are the lowest and highest channel. Hue 120 with saturation 1 and luminance 0.5
    // gives q = 1 and p = 0, and so the bytes 0, 255, 0.
    const double q = l >= 0.5 ? l + s - l * s : l * (1 + s);
    const double p = 2 * l - q;
    const double h = hue / 360.0;
    result.R = ToByte(HueComponent(p, q, h + 1.0 / 3.0));
    result.G = ToByte(HueComponent(p, q, h));
    result.B = ToByte(HueComponent(p, q, h - 1.0 / 3.0));
    return result;
}

// The bytes take no part, so two colours can be equal here and still differ in R, G or B.
bool THslColor::Equal(const THslColor& other) const
{
    return valuecmp::SameValue(Hue, other.Hue) && valuecmp::SameValue(Saturation, other.Saturation) &&
           valuecmp::SameValue(Luminance, other.Luminance);
}

size_t THslColor::GetHashCode() const { return kHslHashSeed; }

THslColor TUIColor::ToHsl() const
{
    const double r = GetRFraction();
    const double g = GetGFraction();
    const double b = GetBFraction();
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double delta = mx - mn;

    THslColor result;
    result.Luminance = (mx + mn) / 2;
    // The bytes are copied, not computed back from the hue, so ToColor on the result returns the
    // same RGB.
    result.R = GetR();
    result.G = GetG();
    result.B = GetB();
    // A grey has no hue, and the divisions below would divide by zero; hue and saturation stay 0.
    if (delta <= kTinyDifference)
        return result;

    result.Saturation = result.Luminance >= 0.5 ? delta / (2 - mx - mn) : delta / (mx + mn);
    // Adding 360 before fmod keeps the hue from going negative when blue exceeds green: -30
    // becomes 330.
    if (mx == r)
        result.Hue = std::fmod(60 * (g - b) / delta + 360, 360.0);
    else if (mx == g)
        result.Hue = 60 * (b - r) / delta + 120;
    else
        result.Hue = 60 * (r - g) / delta + 240;
    return result;
}

double SrgbToLinear(double value)
{
    value = Clamp01(value);
    // The curve is a straight line near black and a power above it; 0.5 gives about 0.214.
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double LinearToSrgb(double value)
{
    value = Clamp01(value);
    // The outer clamp catches rounding that could carry the result just past 1.
    return Clamp01(value <= 0.0031308 ? 12.92 * value : 1.055 * std::pow(value, 1 / 2.4) - 0.055);
}

TScRgbColor TUIColor::ToScRgb() const
{
    return TScRgbColor{SrgbToLinear(GetRFraction()), SrgbToLinear(GetGFraction()), SrgbToLinear(GetBFraction())};
}

TUIColor TScRgbColor::ToColor() const
{
    return TUIColor::FromRgb(ToByte(LinearToSrgb(R)), ToByte(LinearToSrgb(G)), ToByte(LinearToSrgb(B)));
}

bool TScRgbColor::Equal(const TScRgbColor& other) const
{
    return valuecmp::SameValue(R, other.R) && valuecmp::SameValue(G, other.G) && valuecmp::SameValue(B, other.B);
}

size_t TScRgbColor::GetHashCode() const { return kScRgbHashSeed; }

// A negative tint scales towards black, a positive one covers that share of the way to white. From
// 0.4, a tint of -0.25 gives 0.3 and 0.25 gives 0.55.
double ApplyTintToLuminance(double luminance, double tint)
{
    luminance = Clamp01(luminance);
    tint = std::isnan(tint) ? 0 : std::clamp(tint, -1.0, 1.0);
    if (tint < 0)
        return luminance * (1 + tint);
    return luminance + tint * (1 - luminance);
}

double TintFromLuminance(double baseLuminance, double targetLuminance)
{
    const double base = Clamp01(baseLuminance);
    const double target = Clamp01(targetLuminance);
    if (base == target)
        return 0;
    if (target > base)
    {
        if (std::fabs(1 - base) <= kTinyDifference)
            return 0;
        // Reverses the lightening formula: from 0.4 to 0.55 is 0.15 of the 0.6 left, a tint of
        // 0.25.
        return (target - base) / (1 - base);
    }
    if (std::fabs(base) <= kTinyDifference)
        return 0;
    return target / base - 1;
}

// A weighted squared distance, 0 for equal pairs, in which the tenth root evens out saturations.
// Hues are in degrees and may differ across 0, since sine and cosine wrap: 350 and 10 count as 20
// apart. The two weights make it depend on which colour comes first, so keep the argument order
// the same when comparing results.
double HueSatDistance(double hue1, double sat1, double hue2, double sat2)
{
    const double theta = std::fabs(hue1 - hue2) * std::numbers::pi / 180.0;
    const double r1 = std::pow(sat1, 0.1);
    const double r2 = std::pow(sat2, 0.1);
    const double a = r2 * std::sin(theta);
    const double b = r1 - r2 * std::cos(theta);
    return 100 * a * a + 32 * b * b;
}

} // namespace zv
