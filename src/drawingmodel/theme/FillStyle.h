/*
 * Declares fills as value-like objects behind one base class, and the lists in which a theme keeps
 * them. The New functions hand out a fill as a shared reference to const, so holders read it but
 * do not alter it. A colour may be a placeholder: WithPlaceholderColor yields a fill with the
 * style colour in its place and leaves the original alone. Comparison, equality and hash go by
 * content, not by object identity. A gradient fill also owns a polymorphic definition of its
 * shape, linear or along a path.
 */
#pragma once
// Fills of DrawingML: none, solid, gradient, pattern and group fills, the
// theme's fill style lists and the built-in theme fills. Fills are immutable
// and shared; derived fills are new objects.
#include <memory>
#include <vector>

#include "core/ZuraVezObject.h"
#include "drawingmodel/theme/DrawingValues.h"

namespace zv {

// The numeric value doubles as the base class hash, so reordering the names changes hashes: NoFill
// gives 0, Group gives 5.
enum class TFillStyleType : int32_t { NoFill, Solid, Gradient, Blip, Pattern, Group };
enum class TFlipMode : int32_t { None, X, Y, XY };
enum class TPathShadeType : int32_t { Shape, Circle, Rect };
// The preset patterns in the schema's order ("pct5" 0 .. "zigZag" 53).
using TDrawingPattern = int32_t;
// Known patterns run from 0 to DrawingPatternCount - 1, which is 53, so -1 is free to mean not
// found.
constexpr int32_t DrawingPatternCount = 54;
// "pct5" .. "zigZag"; -1 when unknown.
int32_t FindDrawingPattern(std::u16string_view name);

class TFillStyle;
using IFillStyle = TRef<const TFillStyle>;

class TFillStyle : public TRefCountObject {
public:
    TFillStyleType GetFillType() const { return type_; }
    // Gives a separate object with the same content, typed as the base so that callers need not
    // know the class.
    virtual IFillStyle Clone() const = 0;
    // -1 when the other fill is of another class.
    virtual int CompareTo(const TFillStyle* other) const;
    // Placeholder colours (theme -1) replaced by the style colour.
    virtual IFillStyle WithPlaceholderColor(const TDrawingColor& /*styleColor*/) const { return Clone(); }
    bool Equals(const TRefCountObject& other) const override;
    // Enough for the classes without data: TNoFill objects hash to 0 and TGroupFill objects to 5.
    // The classes with fields override it.
    virtual size_t GetHashCode() const { return static_cast<size_t>(type_); }

protected:
    // Protected, so that the concrete class picks the tag. There is no setter, which keeps
    // GetFillType in step with the class for the life of the fill.
    explicit TFillStyle(TFillStyleType type) : type_(type) {}
    bool SameClass(const TFillStyle* other) const;

private:
    TFillStyleType type_;
};

// Has no fields, so the base versions of comparison, hash and placeholder replacement serve it;
// the last simply returns a clone.
class TNoFill final : public TFillStyle {
public:
    TNoFill() : TFillStyle(TFillStyleType::NoFill) {}
    IFillStyle Clone() const override { return std::make_shared<TNoFill>(); }
};

class TGroupFill final : public TFillStyle {
public:
    TGroupFill() : TFillStyle(TFillStyleType::Group) {}
    IFillStyle Clone() const override { return std::make_shared<TGroupFill>(); }
};

class TSolidFill final : public TFillStyle {
public:
    explicit TSolidFill(const TDrawingColor& color) : TFillStyle(TFillStyleType::Solid), color_(color) {}
    const TDrawingColor& GetColor() const { return color_; }
    IFillStyle Clone() const override { return std::make_shared<TSolidFill>(color_); }
    int CompareTo(const TFillStyle* other) const override;
    IFillStyle WithPlaceholderColor(const TDrawingColor& styleColor) const override;
    size_t GetHashCode() const override;

private:
    // May be the placeholder colour (theme -1), as in the built-in theme lines, until
    // WithPlaceholderColor makes a resolved fill.
    TDrawingColor color_;
};

class TPatternFill final : public TFillStyle {
public:
    TPatternFill(const TDrawingColor& fore, const TDrawingColor& back, TDrawingPattern pattern)
        : TFillStyle(TFillStyleType::Pattern), fore_(fore), back_(back), pattern_(pattern) {}
    const TDrawingColor& GetForeColor() const { return fore_; }
    const TDrawingColor& GetBackColor() const { return back_; }
    TDrawingPattern GetPattern() const { return pattern_; }
    IFillStyle Clone() const override { return std::make_shared<TPatternFill>(fore_, back_, pattern_); }
    int CompareTo(const TFillStyle* other) const override;
    IFillStyle WithPlaceholderColor(const TDrawingColor& styleColor) const override;
    size_t GetHashCode() const override;

private:
    TDrawingColor fore_, back_;
    TDrawingPattern pattern_;
};

// The shape of a gradient: linear or along a path. One owner, the fill.
class TDrawingGradientDef : public TZuraVezObject {
public:
    // Returns sole ownership, because two gradient fills cannot share one definition.
    virtual std::unique_ptr<TDrawingGradientDef> Clone() const = 0;
    // Other classes: by class, linear first.
    virtual int CompareTo(const TDrawingGradientDef& other) const = 0;
    virtual size_t GetHashCode() const = 0;
};

class TDrawingLinearGradient final : public TDrawingGradientDef {
public:
    // Angle in degrees.
    TDrawingLinearGradient(bool scaled, double angle) : Scaled(scaled), Angle(angle) {}
    std::unique_ptr<TDrawingGradientDef> Clone() const override;
    int CompareTo(const TDrawingGradientDef& other) const override;
    size_t GetHashCode() const override;
    // Public and writable, but a fill hands its definition out as a pointer to const, so these
    // stay fixed once the fill owns it.
    bool Scaled;
    double Angle;
};

class TDrawingPathGradient final : public TDrawingGradientDef {
public:
    TDrawingPathGradient(Nullable<TDrawingRelativeRect> fillToRect, TPathShadeType path)
        : FillToRect(fillToRect), Path(path) {}
    std::unique_ptr<TDrawingGradientDef> Clone() const override;
    int CompareTo(const TDrawingGradientDef& other) const override;
    size_t GetHashCode() const override;
    // Null means that no rectangle was given, which differs from a rectangle with default values.
    Nullable<TDrawingRelativeRect> FillToRect;
    TPathShadeType Path;
};

// The owned definition makes this class non-copyable, so a clone has to clone the definition too
// and cannot rely on the copy constructor.
class TGradientFill final : public TFillStyle {
public:
    // The stops are sorted by position, then colour.
    TGradientFill(Nullable<TDrawingRelativeRect> tileRect, bool rotWithShape, TFlipMode flip,
                  std::vector<TDrawingGradientStop> stops, std::unique_ptr<TDrawingGradientDef> def);
    const Nullable<TDrawingRelativeRect>& GetTileRect() const { return tileRect_; }
    bool GetRotWithShape() const { return rotWithShape_; }
    TFlipMode GetFlip() const { return flip_; }
    const std::vector<TDrawingGradientStop>& GetStops() const { return stops_; }
    // Borrowed from the fill: the pointer is valid only while the fill lives, and the caller must
    // not delete it.
    const TDrawingGradientDef* GetGradientDef() const { return def_.get(); }
    IFillStyle Clone() const override;
    int CompareTo(const TFillStyle* other) const override;
    IFillStyle WithPlaceholderColor(const TDrawingColor& styleColor) const override;
    size_t GetHashCode() const override;

private:
    Nullable<TDrawingRelativeRect> tileRect_;
    bool rotWithShape_;
    TFlipMode flip_;
    // Kept in sorted order, so the order in which a caller lists the stops does not matter:
    // positions 1, 0 are held as 0, 1.
    std::vector<TDrawingGradientStop> stops_;
    std::unique_ptr<TDrawingGradientDef> def_;
};

IFillStyle NewNoFill();
IFillStyle NewGroupFill();
IFillStyle NewSolidFill(const TDrawingColor& color);
IFillStyle NewPatternFill(const TDrawingColor& fore, const TDrawingColor& back, TDrawingPattern pattern);
IFillStyle NewGradientFill(Nullable<TDrawingRelativeRect> tileRect, bool rotWithShape, TFlipMode flip,
                           std::vector<TDrawingGradientStop> stops, std::unique_ptr<TDrawingGradientDef> def);

// Two fills equal as values (both nil counts as equal).
bool FillsEqual(const TFillStyle* a, const TFillStyle* b);

// The picture fill modes.
enum class TDrawingRectAlign : int32_t { TL, T, TR, L, Ctr, R, BL, B, BR };
// Equality and hash both rest on FillRect alone; a new field has to enter both, or equal values
// could hash apart.
struct TBlipFillStretch {
    TDrawingRelativeRect FillRect;
    friend bool operator==(const TBlipFillStretch& a, const TBlipFillStretch& b) { return a.FillRect == b.FillRect; }
    size_t GetHashCode() const { return FillRect.GetHashCode(); }
};
struct TBlipFillTile {
    TDrawingRectAlign Alignment = TDrawingRectAlign::TL;
    TFlipMode Flip = TFlipMode::None;
    TDrawingCoordinate Tx, Ty;
    // Scale factors, where 1 keeps the picture's size. They are compared exactly, so 1 and 1.0001
    // make two different tiles.
    double Sx = 1, Sy = 1;
    friend bool operator==(const TBlipFillTile& a, const TBlipFillTile& b)
    {
        return a.Alignment == b.Alignment && a.Flip == b.Flip && a.Tx == b.Tx && a.Ty == b.Ty && a.Sx == b.Sx &&
               a.Sy == b.Sy;
    }
};

// The theme's fill or background fill styles; entries may be nil.
class TFillStyleList : public TZuraVezObject {
public:
    // Appends at index Count(), so the order of the calls decides which index finds which fill.
    // The list shares the fill and does not copy it.
    void Add(IFillStyle fill) { items_.push_back(std::move(fill)); }
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    // Outside 0..Count-1: "Index out of bounds".
    const IFillStyle& GetItem(int32_t index) const;
    std::unique_ptr<TFillStyleList> Clone() const;
    IFillStyle GetStyledFill(int32_t index, const TDrawingColor& styleColor) const;
    // The format scheme passes false for its fill styles and true for its background fills.
    bool IsDefault(bool isBackground) const;

private:
    // References to const fills: other owners may hold the same fill, and none can change it under
    // the list.
    std::vector<IFillStyle> items_;
};

// The built-in theme fills; any index but 0..2 gives no fill.
IFillStyle DefaultFillStyle(int32_t index);
IFillStyle DefaultBackgroundFillStyle(int32_t index);

} // namespace zv
