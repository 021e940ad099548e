#pragma once
// The fill and line of a drawing shape: explicit values, or a reference
// into the theme's style lists with a colour for the style's placeholder.
// Resolved against the theme on demand, so that a theme read later (or
// changed) is the one the shape answers.
#include <cstdint>
#include <string>

#include "core/DrawingColor.h"
#include "drawingmodel/shapes/Blip.h"
#include "drawingmodel/theme/FillStyle.h"
#include "drawingmodel/theme/LineStyle.h"

namespace zv {

class TTheme;

// The DrawingML style reference indexes (a:fillRef, a:lnRef idx).
constexpr int32_t BackgroundFillRefBase = 1000;

class TShapeFill;
using IShapeFill = TRef<TShapeFill>;

class TShapeFill final : public TRefCountObject {
public:
    bool HasFill = false;
    IFillStyle Fill;
    Nullable<TDrawingColor> StyleColor;
    int32_t StyleIndex = 0;  // 0-based into the theme's fill styles
    bool IsBackgroundStyle = false;

    // The DrawingML fillRef index that stands for the fill.
    int32_t GetFillRefIndex() const { return (HasFill ? StyleIndex + 1 : 0) + (IsBackgroundStyle ? 1000 : 0); }
    // The style fill of the list with the style colour, the built-in one
    // past the list's end; a no-fill without a style colour.
    IFillStyle ResolveStyleFill(const TFillStyleList& list) const;
    // The explicit fill, else the style fill of the theme's fill (or
    // background fill) styles; a theme of nil stands for the built-in one.
    IFillStyle GetFillFor(const TTheme* theme) const;
    // Shares the fill style.
    IShapeFill Clone() const { return std::make_shared<TShapeFill>(*this); }
    bool Equals(const TRefCountObject& other) const override;
    size_t GetHashCode() const;
};

IShapeFill NewShapeFill(bool hasFill, IFillStyle fill);
IShapeFill NewShapeFillFull(IFillStyle fill, bool hasFill, int32_t styleIndex, Nullable<TDrawingColor> styleColor,
                            bool isBackground);

class TShapeLine;
using IShapeLine = TRef<TShapeLine>;

class TShapeLine final : public TRefCountObject {
public:
    bool HasLine = false;
    ILineStyle Line;
    Nullable<TDrawingColor> StyleColor;
    int32_t StyleIndex = 0;

    int32_t GetLineRefIndex() const { return HasLine ? StyleIndex + 1 : 0; }
    IFillStyle ResolveStyleLineFill(const TLineStyleList& list) const;
    // The fill of the explicit line, else the style line's of the theme
    // (nil: the built-in theme); nil when neither has one.
    IFillStyle GetLineFillFor(const TTheme* theme) const;
    // The properties of the explicit line where it sets them, else those of
    // the theme's style line.
    int32_t GetWidth(const TTheme* theme, int32_t defaultWidth) const;
    TLineDashing GetDashing(const TTheme* theme) const;
    TLineJoin GetJoin(const TTheme* theme) const;
    TLineArrow GetHeadArrow(const TTheme* theme) const;
    TLineArrow GetTailArrow(const TTheme* theme) const;
    // Holds a copy of the line style.
    IShapeLine Clone() const;
    bool Equals(const TRefCountObject& other) const override;
    size_t GetHashCode() const;

private:
    // The explicit line's value when it sets the property, else the theme's
    // style line's; null when neither sets it.
    template <typename T>
    Nullable<T> EffectiveProperty(const TTheme* theme, Nullable<T> TLineStyle::*property) const;
};

// A line with a solid opaque black fill.
IShapeLine NewDefaultShapeLine();
IShapeLine NewShapeLine(bool hasLine, ILineStyle line);
IShapeLine NewShapeLineFull(bool hasLine, ILineStyle line, Nullable<TDrawingColor> styleColor, int32_t styleIndex);

// The effect style reference of a shape (a:effectRef).
class TShapeEffects;
using IShapeEffects = TRef<TShapeEffects>;

class TShapeEffects final : public TRefCountObject {
public:
    int32_t StyleIndex = 0;  // 0-based into the theme's effect styles
    TDrawingColor StyleColor;

    int32_t GetEffectRefIndex() const { return StyleIndex + 1; }
    // The XML of the theme's effect style (a:effectStyle) the reference
    // names, with the reference's colour in place of the placeholder left
    // to the renderer; empty when the theme has no such style.
    std::u16string GetEffectStyleXml(const TTheme* theme) const;
    IShapeEffects Clone() const { return std::make_shared<TShapeEffects>(*this); }
    bool Equals(const TRefCountObject& other) const override;
    size_t GetHashCode() const;
};

IShapeEffects NewShapeEffects(int32_t styleIndex, const TDrawingColor& color);

// The fill, line and effects of a DrawingML shape from its explicit spPr
// values and its style references (the reference indexes as written: fills
// from 1001 up into the background list, 0 for none; a reference that is
// absent: -1).
struct TShapeStyleRefs {
    int32_t FillIndex = -1;
    TDrawingColor FillColor;
    int32_t LineIndex = -1;
    TDrawingColor LineColor;
    int32_t EffectIndex = -1;
    TDrawingColor EffectColor;
};
IShapeFill ShapeFillFromStyle(IFillStyle explicitFill, const TShapeStyleRefs& refs);
IShapeLine ShapeLineFromStyle(ILineStyle explicitLine, const TShapeStyleRefs& refs);
// Nil without an effect reference.
IShapeEffects ShapeEffectsFromStyle(const TShapeStyleRefs& refs);

} // namespace zv
