#pragma once
// A colour in CIE L*a*b*: what the nearest-palette-colour search compares.
#include <cstdint>

#include "core/UIColor.h"

namespace zv {

struct TLabColor {
    double L = 0, A = 0, B = 0;
    uint8_t Red = 0, Green = 0, Blue = 0;

    static TLabColor FromColor(TUIColor color);
    // Squared distance; a difference across a zero a (or b) axis weighs
    // heavily, so a grey never matches a tinted entry before a grey one.
    double Distance(const TLabColor& other) const;
};

} // namespace zv
