/*
 * Implements gradient fills: a list of colour stops plus either an angle or four side positions.
 * Stop positions and sides pass through one fraction check before they are stored, so a rejected
 * value leaves the old one in place. The base class compares and hashes the type and the stops,
 * and the linear and rectangular classes add their own fields to the equality test. The New
 * functions build a gradient through the same setters, so their arguments meet the same checks.
 */
#include "core/ExcelGradient.h"

#include "core/ValueCompare.h"
#include "core/ZuraVezException.h"

namespace zv {

namespace {

void CheckFraction(const char16_t* name, double value)
{
    // Written so that NaN fails too.
    if (!(value >= 0 && value <= 1))
        RaiseZuraVezError(ZvErr::ParameterOutOfRange, {name, value, 0, 1});
}

} // namespace

TGradientStop TGradientStop::Create(const TExcelColor& color, double position)
{
    TGradientStop stop;
    stop.color_ = color;
    // Goes through the setter so that a position outside 0..1 raises and no stop is returned.
    stop.SetPosition(position);
    return stop;
}

void TGradientStop::SetPosition(double position)
{
    CheckFraction(u"Position", position);
    position_ = position;
}

int TGradientStop::CompareTo(const TGradientStop& other) const
{
    // Position decides first; the colour matters just for stops at positions that compare as
    // equal.
    if (int c = valuecmp::CompareValues(position_, other.position_); c != 0)
        return c;
    return color_.CompareTo(other.color_);
}

// Positions compare with a tolerance, so only the colour can be hashed.
size_t TGradientStop::GetHashCode() const { return color_.GetHashCode(); }

void TExcelGradient::SetStopCount(int32_t count)
{
    if (count < 0 || count > MaxStopCount)
        RaiseZuraVezError(ZvErr::ParameterOutOfRange, {u"StopCount", count, 0, MaxStopCount});
    // Growing appends default stops, to be filled with SetStop; shrinking drops stops from the
    // end.
    stops_.resize(static_cast<size_t>(count));
}

void TExcelGradient::SetStop(int32_t index, const TGradientStop& stop)
{
    // The negative test comes first because the cast would turn -1 into a huge index.
    if (index < 0 || static_cast<size_t>(index) >= stops_.size())
        RaiseIndexOutOfBounds();
    stops_[static_cast<size_t>(index)] = stop;
}

bool TExcelGradient::Equals(const TRefCountObject& other) const
{
    const auto* o = dynamic_cast<const TExcelGradient*>(&other);
    if (o == nullptr || o->type_ != type_)
        return false;
    // Order counts: the same stops in another sequence make a different gradient.
    return stops_ == o->stops_;
}

size_t TExcelGradient::GetHashCode() const
{
    size_t stops = 0;
    for (const TGradientStop& s : stops_)
        stops = valuecmp::HashCombine(stops, s.GetHashCode());
    // The angle and the sides are not part of this value. Gradients that differ only there get the
    // same result from this method, which is allowed because equal gradients still match.
    return valuecmp::HashCombine(valuecmp::HashOf(static_cast<int32_t>(type_)), stops);
}

bool TExcelLinearGradient::Equals(const TRefCountObject& other) const
{
    const auto* o = dynamic_cast<const TExcelLinearGradient*>(&other);
    // The null test must stay in front, since angle_ is read through the cast pointer. The base
    // call covers type and stops.
    return o != nullptr && TExcelGradient::Equals(other) && valuecmp::SameValue(angle_, o->angle_);
}

// Copies through the concrete class, so the angle is carried over with the base part.
TExcelGradientRef TExcelLinearGradient::Clone() const { return std::make_shared<TExcelLinearGradient>(*this); }

void TExcelRectangularGradient::SetTop(double value)
{
    // Each side is checked alone; nothing here relates top to bottom or left to right.
    CheckFraction(u"Top", value);
    top_ = value;
}

void TExcelRectangularGradient::SetLeft(double value)
{
    CheckFraction(u"Left", value);
    left_ = value;
}

void TExcelRectangularGradient::SetBottom(double value)
{
    CheckFraction(u"Bottom", value);
    bottom_ = value;
}

void TExcelRectangularGradient::SetRight(double value)
{
    CheckFraction(u"Right", value);
    right_ = value;
}

bool TExcelRectangularGradient::Equals(const TRefCountObject& other) const
{
    using valuecmp::SameValue;
    const auto* o = dynamic_cast<const TExcelRectangularGradient*>(&other);
    return o != nullptr && TExcelGradient::Equals(other) && SameValue(top_, o->top_) && SameValue(left_, o->left_) &&
           SameValue(bottom_, o->bottom_) && SameValue(right_, o->right_);
}

TExcelGradientRef TExcelRectangularGradient::Clone() const
{
    return std::make_shared<TExcelRectangularGradient>(*this);
}

std::shared_ptr<TExcelLinearGradient> NewLinearGradient() { return std::make_shared<TExcelLinearGradient>(); }

std::shared_ptr<TExcelLinearGradient> NewLinearGradient(const TGradientStops& stops, double angle)
{
    auto g = std::make_shared<TExcelLinearGradient>();
    g->SetStops(stops);
    g->SetRotationAngle(angle);
    return g;
}

std::shared_ptr<TExcelRectangularGradient> NewRectangularGradient()
{
    return std::make_shared<TExcelRectangularGradient>();
}

// The sides come in the order top, left, bottom, right, and four doubles in a wrong order would
// still compile.
std::shared_ptr<TExcelRectangularGradient> NewRectangularGradient(const TGradientStops& stops, double top,
                                                                  double left, double bottom, double right)
{
    auto g = std::make_shared<TExcelRectangularGradient>();
    g->SetStops(stops);
    g->SetTop(top);
    g->SetLeft(left);
    g->SetBottom(bottom);
    g->SetRight(right);
    return g;
}

bool GradientsEqual(const IExcelGradient* a, const IExcelGradient* b) { return InterfaceEquals(a, b); }

} // namespace zv
