#pragma once
// Gradient fills of cells (fill pattern 40): colour stops along a line at an
// angle, or from an inner rectangle outwards. Fills hold them by shared
// reference and clone them on every copy.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/ExcelColor.h"
#include "core/ZuraVezObject.h"

namespace zv {

class TGradientStop {
public:
    TGradientStop() = default;
    // A position outside 0..1 (or NaN) raises core error 5 naming "Position".
    static TGradientStop Create(const TExcelColor& color, double position);

    double GetPosition() const { return position_; }
    void SetPosition(double position);
    const TExcelColor& GetColor() const { return color_; }
    void SetColor(const TExcelColor& color) { color_ = color; }

    int CompareTo(const TGradientStop& other) const;
    bool Equal(const TGradientStop& other) const { return CompareTo(other) == 0; }
    bool NotEqual(const TGradientStop& other) const { return !Equal(other); }
    friend bool operator==(const TGradientStop& a, const TGradientStop& b) { return a.Equal(b); }
    size_t GetHashCode() const;

private:
    double position_ = 0;
    TExcelColor color_;
};

using TGradientStops = std::vector<TGradientStop>;

enum class TGradientType : int32_t { Linear, Rectangular };

class IExcelGradient;
using TExcelGradientRef = std::shared_ptr<IExcelGradient>;

// Shared objects: held through std::shared_ptr, compared by value.
class IExcelGradient : public TRefCountObject {
public:
    // More stops than any gradient has; counts from a file beyond it are refused.
    static constexpr int32_t MaxStopCount = 0xFFFF;

    virtual TGradientType GetGradientType() const = 0;
    virtual const TGradientStops& GetStops() const = 0;
    virtual void SetStops(TGradientStops stops) = 0;
    // Counts outside 0..MaxStopCount raise core error 5.
    virtual void SetStopCount(int32_t count) = 0;
    // Index outside the stops raises "Index out of bounds".
    virtual void SetStop(int32_t index, const TGradientStop& stop) = 0;
    // A deep copy: the two gradients share no stops.
    virtual TExcelGradientRef CloneGradient() const = 0;
    // False for anything but a gradient of the same kind, stops and geometry.
    bool Equals(const TRefCountObject& other) const override = 0;
    virtual size_t GetHashCode() const = 0;
};

class TExcelGradient : public IExcelGradient {
public:
    TGradientType GetGradientType() const override { return type_; }
    const TGradientStops& GetStops() const override { return stops_; }
    void SetStops(TGradientStops stops) override { stops_ = std::move(stops); }
    void SetStopCount(int32_t count) override;
    void SetStop(int32_t index, const TGradientStop& stop) override;
    TExcelGradientRef CloneGradient() const override { return Clone(); }
    bool Equals(const TRefCountObject& other) const override;
    size_t GetHashCode() const override;

protected:
    explicit TExcelGradient(TGradientType type) : type_(type) {}
    virtual TExcelGradientRef Clone() const = 0;

private:
    TGradientStops stops_;
    TGradientType type_;
};

class TExcelLinearGradient : public TExcelGradient {
public:
    TExcelLinearGradient() : TExcelGradient(TGradientType::Linear) {}
    double GetRotationAngle() const { return angle_; }
    void SetRotationAngle(double degrees) { angle_ = degrees; }
    bool Equals(const TRefCountObject& other) const override;

protected:
    TExcelGradientRef Clone() const override;

private:
    double angle_ = 0;
};

class TExcelRectangularGradient : public TExcelGradient {
public:
    TExcelRectangularGradient() : TExcelGradient(TGradientType::Rectangular) {}
    double GetTop() const { return top_; }
    double GetLeft() const { return left_; }
    double GetBottom() const { return bottom_; }
    double GetRight() const { return right_; }
    // Each edge is a fraction of the cell; outside 0..1 raises core error 5.
    void SetTop(double value);
    void SetLeft(double value);
    void SetBottom(double value);
    void SetRight(double value);
    bool Equals(const TRefCountObject& other) const override;

protected:
    TExcelGradientRef Clone() const override;

private:
    double top_ = 0, left_ = 0, bottom_ = 0, right_ = 0;
};

std::shared_ptr<TExcelLinearGradient> NewLinearGradient();
std::shared_ptr<TExcelLinearGradient> NewLinearGradient(const TGradientStops& stops, double angle);
std::shared_ptr<TExcelRectangularGradient> NewRectangularGradient();
std::shared_ptr<TExcelRectangularGradient> NewRectangularGradient(const TGradientStops& stops, double top,
                                                                  double left, double bottom, double right);

// Gradients compare by value; no gradient equals only no gradient.
bool GradientsEqual(const IExcelGradient* a, const IExcelGradient* b);

} // namespace zv
