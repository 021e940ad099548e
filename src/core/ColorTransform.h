#pragma once
// One step of a DrawingML colour transform list.
#include <cstdint>

#include "core/UIColor.h"

namespace zv {

// In the order of the colour transform elements of DrawingML.
enum class TColorTransformKind : int32_t {
    Tint, Shade, Complement, Inverse, Gray, Alpha, AlphaOff, AlphaMod,
    Hue, HueOff, HueMod, Sat, SatOff, SatMod, Lum, LumOff, LumMod,
    Red, RedOff, RedMod, Green, GreenOff, GreenMod, Blue, BlueOff, BlueMod,
    Gamma, InvGamma,
};

struct TColorTransform {
    TColorTransformKind Kind = TColorTransformKind::Tint;
    // Fractions already divided by 100000, angles in degrees.
    double Value = 0;

    // A NaN value becomes 0 so that lists compare and sort consistently.
    static TColorTransform Create(TColorTransformKind kind, double value);

    int CompareTo(const TColorTransform& other) const;
    friend bool operator==(const TColorTransform& a, const TColorTransform& b) { return a.CompareTo(b) == 0; }

    // The result keeps the input's alpha unless the kind changes it.
    TUIColor Apply(TUIColor color) const;
};

} // namespace zv
