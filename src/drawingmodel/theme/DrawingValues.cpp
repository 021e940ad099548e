/*
 * Orders and hashes rectangles and gradient stops field by field, and turns lengths in several
 * units into whole EMU. A comparison returns at the first field that differs, so the sequence of
 * fields decides the sort order. Pixels are converted to points and then go through FromUnits,
 * where rounding and limits are applied once.
 */
#include "drawingmodel/theme/DrawingValues.h"

#include <cmath>
#include <functional>

#include "core/NumberConversions.h"
#include "core/ZuraVezException.h"
#include "platform/Exception.h"

namespace zv {

void RaiseNullableHasNoValue() { throw Exception(u"Invalid operation, Nullable type has no value"); }

int TDrawingRelativeRect::CompareTo(const TDrawingRelativeRect& other) const
{
    if (int c = CompareDouble(Left, other.Left))
        return c;
    if (int c = CompareDouble(Top, other.Top))
        return c;
    if (int c = CompareDouble(Right, other.Right))
        return c;
    return CompareDouble(Bottom, other.Bottom);
}

size_t TDrawingRelativeRect::GetHashCode() const
{
    size_t h = HashDouble(Left);
    h = HashCombine(h, HashDouble(Top));
    h = HashCombine(h, HashDouble(Right));
    return HashCombine(h, HashDouble(Bottom));
}

TDrawingGradientStop TDrawingGradientStop::Create(const TDrawingColor& color, double position)
{
    TDrawingGradientStop stop;
    stop.SetPosition(position);
    stop.color_ = color;
    return stop;
}

void TDrawingGradientStop::SetPosition(double position)
{
    // Negating the in-range test also catches NaN, for which both comparisons are false. The error
    // comes before the assignment, so a failed call leaves the old position in place.
    if (!(position >= 0 && position <= 1))
        RaiseZuraVezError(ZvErr::ParameterOutOfRange, {u"Position", position, 0, 1});
    position_ = position;
}

int TDrawingGradientStop::CompareTo(const TDrawingGradientStop& other) const
{
    if (int c = CompareDouble(position_, other.position_))
        return c;
    return color_.CompareTo(other.color_);
}

TDrawingCoordinate TDrawingCoordinate::FromUnits(TDrawingUnit unit, double x)
{
    double factor = 0;
    switch (unit) {
    case TDrawingUnit::Emu: factor = 1; break;
    case TDrawingUnit::Cm: factor = 360000; break;
    case TDrawingUnit::Mm: factor = 360000.0 / 10; break;
    case TDrawingUnit::Inch: factor = 914400; break;
    case TDrawingUnit::Point: factor = 12700; break;
    // Both units share one factor of 12 points: 12 * 12700 = 152400.
    case TDrawingUnit::Pc:
    case TDrawingUnit::Pi: factor = 152400; break;
    default: RaiseZuraVezError(ZvErr::InternalError);
    }
    const double product = RoundDouble(x * factor);
    // Out-of-range input saturates instead of overflowing the conversion.
    if (!(product == product))
        return TDrawingCoordinate(0);
    // 9.2e18 lies just under the int64 limit of about 9.223e18, so the cast at the end stays in
    // range; NaN has already become 0.
    if (product >= 9.2e18)
        return TDrawingCoordinate(INT64_MAX);
    if (product <= -9.2e18)
        return TDrawingCoordinate(INT64_MIN);
    return TDrawingCoordinate(static_cast<int64_t>(product));
}

// 96 px / 1.3333 = 72 points, and 72 * 12700 = 914400 EMU, one inch.
TDrawingCoordinate TDrawingCoordinate::FromPixels(double px) { return FromPoints(px / 1.3333333333333333334); }

// The result is not rounded: 9525 EMU is 0.75 points, so 1 pixel.
double TDrawingCoordinate::ToPixels() const { return static_cast<double>(value_) / 12700 * 1.3333333333333333334; }

int TDrawingCoordinate::CompareTo(const TDrawingCoordinate& other) const
{
    const double a = static_cast<double>(value_), b = static_cast<double>(other.value_);
    return a < b ? -1 : a > b ? 1 : 0;
}

} // namespace zv
