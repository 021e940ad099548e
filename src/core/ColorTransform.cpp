/*
 * Applies one colour transform step. Apply converts the colour to the model its kind works in
 * (scRGB, HSL or plain alpha), changes the component there and converts back. The conversions
 * carry only three components, so small helpers put the input's alpha back on the result. Create
 * and CompareTo give transforms a consistent order, by kind and then by value.
 */
#include "core/ColorTransform.h"

#include <algorithm>
#include <cmath>

#include "core/HslColor.h"
#include "core/ValueCompare.h"

namespace zv {

namespace {

using K = TColorTransformKind;

TUIColor KeepAlpha(TUIColor from, TUIColor result) { return TUIColor::WithAlpha(from.GetA(), result); }

TUIColor WithHsl(TUIColor color, double hue, double sat, double lum)
{
    return KeepAlpha(color, THslColor::Create(hue, sat, lum).ToColor());
}

TUIColor WithLinear(TUIColor color, const TScRgbColor& linear) { return KeepAlpha(color, linear.ToColor()); }

// Clamped rather than cut to 8 bits: an offset of -1 must give transparent,
// not an alpha wrapped round to nearly opaque.
TUIColor WithAlphaValue(TUIColor color, int64_t alpha)
{
    return TUIColor::WithAlpha(static_cast<int>(std::clamp<int64_t>(alpha, 0, 255)), color);
}

} // namespace

TColorTransform TColorTransform::Create(TColorTransformKind kind, double value)
{
    return TColorTransform{kind, std::isnan(value) ? 0.0 : value};
}

int TColorTransform::CompareTo(const TColorTransform& other) const
{
    // The value decides only between transforms of the same kind.
    if (int c = valuecmp::CompareOrdinal(static_cast<int32_t>(Kind), static_cast<int32_t>(other.Kind)); c != 0)
        return c;
    return valuecmp::CompareOrdinal(Value, other.Value);
}

TUIColor TColorTransform::Apply(TUIColor color) const
{
    const double v = Value;
    switch (Kind)
    {
    case K::Tint:
    case K::Shade:
    case K::Inverse: {
        TScRgbColor c = color.ToScRgb();
        // With a component of 0.4 and a value of 0.25, Tint gives 0.4 * 0.25 + 0.75 = 0.85 and
        // Shade gives 0.1; Inverse ignores the value and gives 0.6.
        for (double* x : {&c.R, &c.G, &c.B})
            *x = Kind == K::Tint ? *x * v + 1 - v : Kind == K::Shade ? *x * v : 1 - *x;
        return WithLinear(color, c);
    }
    case K::Complement: {
        const THslColor h = color.ToHsl();
        return WithHsl(color, h.Hue + 180, h.Saturation, h.Luminance);
    }
    case K::Gray: {
        const THslColor h = color.ToHsl();
        return WithHsl(color, h.Hue, 0, h.Luminance);
    }
    case K::Alpha:
        return WithAlphaValue(color, RoundSaturated(v * 255));
    case K::AlphaOff:
        // The offset is a fraction of full opacity: alpha 255 with -0.25 gives 0.75 * 255, about
        // 191.
        return WithAlphaValue(color, RoundSaturated((color.GetA() / 255.0 + v) * 255));
    case K::AlphaMod:
        return WithAlphaValue(color, RoundSaturated(color.GetA() * v));
    case K::Hue:
    case K::HueOff:
    case K::HueMod:
    case K::Sat:
    case K::SatOff:
    case K::SatMod:
    case K::Lum:
    case K::LumOff:
    case K::LumMod: {
        const THslColor h = color.ToHsl();
        double hue = h.Hue, sat = h.Saturation, lum = h.Luminance;
        switch (Kind)
        {
        case K::Hue: hue = v; break;
        // A hue of 350 with an offset of 20 makes 370 and therefore ends at 0, not at 10.
        case K::HueOff:
            hue += v;
            // Outside the circle the offset clips to 0 instead of wrapping.
            if (hue < 0 || hue >= 360)
                hue = 0;
            break;
        case K::HueMod: hue *= v; break;
        case K::Sat: sat = v; break;
        case K::SatOff: sat += v; break;
        case K::SatMod: sat *= v; break;
        case K::Lum: lum = v; break;
        case K::LumOff: lum += v; break;
        // Only LumMod can get here, as the outer cases admit just these nine kinds.
        default: lum *= v; break;
        }
        return WithHsl(color, hue, sat, lum);
    }
    case K::Red:
    case K::RedOff:
    case K::RedMod:
    case K::Green:
    case K::GreenOff:
    case K::GreenMod:
    case K::Blue:
    case K::BlueOff:
    case K::BlueMod: {
        TScRgbColor c = color.ToScRgb();
        // Relies on the nine kinds from Red to BlueMod being consecutive in the enum: k / 3 picks
        // the component and k % 3 the operation. GreenMod has k = 5, so it takes G and multiplies.
        // Reordering the enum breaks this.
        const int k = static_cast<int>(Kind) - static_cast<int>(K::Red);
        double& x = k < 3 ? c.R : k < 6 ? c.G : c.B;
        switch (k % 3)
        {
        case 0: x = v; break;
        case 1: x += v; break;
        default: x *= v; break;
        }
        return WithLinear(color, c);
    }
    case K::Gamma:
        // Takes the fractions of the stored colour as if they were scRGB values and lets the
        // conversion back do the change.
        return WithLinear(color, TScRgbColor{color.GetRFraction(), color.GetGFraction(), color.GetBFraction()});
    case K::InvGamma: {
        // The opposite way: the scRGB values are written straight into the bytes, without the
        // usual conversion.
        const TScRgbColor c = color.ToScRgb();
        auto byte = [](double x) { return static_cast<int>(RoundSaturated(Clamp01(x) * 255)); };
        return TUIColor::FromArgb(color.GetA(), byte(c.R), byte(c.G), byte(c.B));
    }
    }
    // Reached only with a Kind outside the enum; the colour then passes unchanged.
    return color;
}

} // namespace zv

