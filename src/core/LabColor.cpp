/*
 * Converts a colour from linear RGB through XYZ to L*a*b* and measures how far apart two results
 * lie, for ranking candidates.
 */
#include "core/LabColor.h"

#include <cmath>

#include "core/HslColor.h"

namespace zv {

namespace {

// Reference white of the conversion (not the 0.95047 / 1.08883 of other tables).
constexpr double WhiteX = 0.9505, WhiteZ = 1.089;

double F(double t)
{
    // At t = 0 the line gives 16/116, so black gets L = 0.
    return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0;
}

double AxisWeight(double a, double b)
{
    // A zero on either side counts as crossing: 0 against 2 costs 4 * 100000, while 1 against 3
    // costs 4. Two zeros cost nothing.
    return a * b <= 0 ? 100000.0 : 1.0;
}

} // namespace

TLabColor TLabColor::FromColor(TUIColor color)
{
    const TScRgbColor lin = color.ToScRgb();
    const double x = 0.412453 * lin.R + 0.35758 * lin.G + 0.180423 * lin.B;
    const double y = 0.212671 * lin.R + 0.71516 * lin.G + 0.072169 * lin.B;
    const double z = 0.019334 * lin.R + 0.119193 * lin.G + 0.950227 * lin.B;
    TLabColor lab;
    lab.L = 116 * F(y) - 16;
    lab.A = 500 * (F(x / WhiteX) - F(y));
    lab.B = 200 * (F(y) - F(z / WhiteZ));
    lab.Red = color.GetR();
    lab.Green = color.GetG();
    lab.Blue = color.GetB();
    return lab;
}

double TLabColor::Distance(const TLabColor& other) const
{
    const double dl = other.L - L, da = other.A - A, db = other.B - B;
    return dl * dl + AxisWeight(A, other.A) * da * da + AxisWeight(B, other.B) * db * db;
}

} // namespace zv
