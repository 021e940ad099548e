/*
 * Supplies values that can be copied and compared, from which fills and text properties are built.
 * CompareTo gives the sign of an order, while the operators either call it or compare the fields
 * directly. Nullable orders through its element type's operator<, which the rectangle and the
 * coordinate provide. Lengths in other units enter through the From functions, which end in
 * FromUnits for rounding and limits.
 */
#pragma once
// Small DrawingML value types: an optional value, a relative rectangle, a
// gradient stop and a coordinate in EMU.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/DrawingColor.h"
#include "core/NumberConversions.h"
#include "core/ValueCompare.h"

namespace zv {

using valuecmp::HashCombine;

// Marked [[noreturn]] because GetValue dereferences right after its check and must not continue
// without a value.
[[noreturn]] void RaiseNullableHasNoValue();

// An optional property of the drawing model; a default one is null.
template <typename T>
class Nullable {
public:
    Nullable() = default;
    // Not explicit, so a plain T can be passed where a Nullable<T> is expected.
    Nullable(const T& value) : value_(value) {}
    static Nullable Null() { return Nullable(); }

    bool HasValue() const { return value_.has_value(); }
    bool IsNull() const { return !value_.has_value(); }
    // The reference points into this object and lasts only until it is reassigned or destroyed.
    // Null throws here, whereas GetValueOrDefault returns T{}, which looks the same as a stored
    // default.
    const T& GetValue() const
    {
        if (!value_)
            RaiseNullableHasNoValue();
        return *value_;
    }
    T GetValueOrDefault() const { return value_ ? *value_ : T{}; }

    friend bool operator==(const Nullable& a, const Nullable& b) { return a.value_ == b.value_; }
    // Null first, then the values' order.
    int CompareTo(const Nullable& other) const
    {
        // With one side missing, the side that holds a value is greater; two nulls give 0. Past
        // this test both values exist, and T needs no more than operator<.
        if (!value_ || !other.value_)
            return value_ ? 1 : other.value_ ? -1 : 0;
        return *value_ < *other.value_ ? -1 : *other.value_ < *value_ ? 1 : 0;
    }

private:
    std::optional<T> value_;
};

// Fractions of a reference size (1.0 = 100%); may be negative or above 1.
struct TDrawingRelativeRect {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;

    static TDrawingRelativeRect Create(double l, double t, double r, double b) { return {l, t, r, b}; }
    static TDrawingRelativeRect Empty() { return {}; }
    // Negative when Right is less than Left, as nothing orders the edges: 0.25 to 0.75 gives 0.5,
    // 0.75 to 0.25 gives -0.5.
    double Width() const { return Right - Left; }
    double Height() const { return Bottom - Top; }
    int CompareTo(const TDrawingRelativeRect& other) const;
    friend bool operator==(const TDrawingRelativeRect& a, const TDrawingRelativeRect& b)
    {
        return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
    }
    // Nullable<TDrawingRelativeRect>::CompareTo needs this operator.
    friend bool operator<(const TDrawingRelativeRect& a, const TDrawingRelativeRect& b) { return a.CompareTo(b) < 0; }
    size_t GetHashCode() const;
};

class TDrawingGradientStop {
public:
    TDrawingGradientStop() = default;
    // A position outside 0..1 (or NaN): core error 5 naming "Position".
    static TDrawingGradientStop Create(const TDrawingColor& color, double position);
    void SetPosition(double position);
    void Clear() { *this = TDrawingGradientStop(); }

    double Position() const { return position_; }
    const TDrawingColor& Color() const { return color_; }
    int CompareTo(const TDrawingGradientStop& other) const;
    friend bool operator==(const TDrawingGradientStop& a, const TDrawingGradientStop& b) { return a.CompareTo(b) == 0; }

private:
    // Stays within 0..1: it starts at 0 and later values pass the check in SetPosition.
    double position_ = 0;
    TDrawingColor color_;
};

enum class TDrawingUnit : int32_t { Emu, Cm, Mm, Inch, Point, Pc, Pi };

class TDrawingCoordinate {
public:
    // The three constants agree: 72 points * 12700 = 2.54 cm * 360000 = 914400.
    static constexpr int64_t EmuPerInch = 914400;
    static constexpr int64_t EmuPerPoint = 12700;
    static constexpr int64_t EmuPerCm = 360000;

    TDrawingCoordinate() = default;
    // Explicit, so a bare number of points or pixels is not silently taken as EMU.
    explicit TDrawingCoordinate(int64_t emu) : value_(emu) {}
    static TDrawingCoordinate Create(int64_t emu) { return TDrawingCoordinate(emu); }
    // Rounded to whole EMU, ties to even; an unknown unit: core error 0.
    static TDrawingCoordinate FromUnits(TDrawingUnit unit, double x);
    static TDrawingCoordinate FromCm(double x) { return FromUnits(TDrawingUnit::Cm, x); }
    static TDrawingCoordinate FromMm(double x) { return FromUnits(TDrawingUnit::Mm, x); }
    static TDrawingCoordinate FromInches(double x) { return FromUnits(TDrawingUnit::Inch, x); }
    static TDrawingCoordinate FromPoints(double x) { return FromUnits(TDrawingUnit::Point, x); }
    static TDrawingCoordinate FromPc(double x) { return FromUnits(TDrawingUnit::Pc, x); }
    static TDrawingCoordinate FromPi(double x) { return FromUnits(TDrawingUnit::Pi, x); }
    // 96 pixels per inch.
    static TDrawingCoordinate FromPixels(double px);
    double ToPixels() const;

    int64_t Value() const { return value_; }
    void Clear() { value_ = 0; }
    int CompareTo(const TDrawingCoordinate& other) const;
    friend bool operator==(const TDrawingCoordinate& a, const TDrawingCoordinate& b) { return a.value_ == b.value_; }
    friend bool operator<(const TDrawingCoordinate& a, const TDrawingCoordinate& b) { return a.value_ < b.value_; }

private:
    // Signed: -27 points is held as -342900.
    int64_t value_ = 0;
};

struct TDrawingPoint {
    TDrawingCoordinate X;
    TDrawingCoordinate Y;
    static TDrawingPoint Empty() { return {}; }
    static TDrawingPoint Create(TDrawingCoordinate x, TDrawingCoordinate y) { return {x, y}; }
    friend bool operator==(const TDrawingPoint& a, const TDrawingPoint& b) { return a.X == b.X && a.Y == b.Y; }
};

} // namespace zv
