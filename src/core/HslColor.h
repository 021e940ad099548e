#pragma once
// Hue/saturation/luminance and linear-light (scRGB) forms of a colour, and the
// tint arithmetic shared by cell and drawing colours.
#include <cstddef>
#include <cstdint>

#include "core/UIColor.h"

namespace zv {

struct THslColor {
    double Hue = 0;         // degrees, 0 <= h < 360
    double Saturation = 0;  // 0..1
    double Luminance = 0;   // 0..1
    uint8_t R = 0, G = 0, B = 0;

    // Hue brought into 0..360, saturation and luminance clamped, bytes computed.
    static THslColor Create(double hue, double saturation, double luminance);
    static THslColor FromColor(TUIColor color) { return color.ToHsl(); }
    TUIColor ToColor() const { return TUIColor::FromRgb(R, G, B); }

    bool Equal(const THslColor& other) const;
    friend bool operator==(const THslColor& a, const THslColor& b) { return a.Equal(b); }
    // Fields compare with a tolerance, so no exact value can take part in a
    // hash that must agree with Equal.
    size_t GetHashCode() const;
};

struct TScRgbColor {
    double R = 0, G = 0, B = 0;  // linear light, 0..1

    static TScRgbColor FromColor(TUIColor color) { return color.ToScRgb(); }
    // Opaque colour of the sRGB-encoded components.
    TUIColor ToColor() const;

    bool Equal(const TScRgbColor& other) const;
    friend bool operator==(const TScRgbColor& a, const TScRgbColor& b) { return a.Equal(b); }
    size_t GetHashCode() const;
};

// IEC 61966-2-1 transfer functions on one component.
double SrgbToLinear(double value);
double LinearToSrgb(double value);

// Clamps to 0..1; NaN gives 0, so hostile values can't reach a byte conversion.
double Clamp01(double value);
// Rounds half to even, saturating far outside any colour range; NaN gives 0.
int64_t RoundSaturated(double value);

double ApplyTintToLuminance(double luminance, double tint);
double TintFromLuminance(double baseLuminance, double targetLuminance);
double HueSatDistance(double hue1, double sat1, double hue2, double sat2);

} // namespace zv
