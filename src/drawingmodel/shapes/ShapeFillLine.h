#pragma once
// The fill and line of a drawing shape: explicit values, or a reference
// into the theme's style lists with a colour for the style's placeholder.
// Also the picture of a picture fill (a blip) and the blip fill itself.
#include <cstdint>
#include <string>

#include "core/ByteArray.h"
#include "core/DrawingColor.h"
#include "drawingmodel/theme/FillStyle.h"
#include "drawingmodel/theme/LineStyle.h"

namespace zv {

// A picture as a fill holds it: its bytes, or the 1-based index of the
// binary blip store entry it refers to (-1 when it holds bytes).
struct TBlip {
    int32_t Compression = 0;  // 0 none .. 4 hqprint
    TBytes Data;
    std::u16string Name;
    std::u16string ContentType;
    int32_t BlipIndex = -1;
    friend bool operator==(const TBlip&, const TBlip&) = default;
};

class TBlipFill final : public TFillStyle {
public:
    TBlipFill(int32_t dpi, bool rotWithShape, TBlip blip, Nullable<TDrawingRelativeRect> sourceRect,
              Nullable<TBlipFillStretch> stretch)
        : TFillStyle(TFillStyleType::Blip), Dpi(dpi), RotWithShape(rotWithShape), Blip(std::move(blip)),
          SourceRect(sourceRect), Stretch(stretch)
    {
    }
    IFillStyle Clone() const override { return std::make_shared<TBlipFill>(*this); }
    int CompareTo(const TFillStyle* other) const override;

    int32_t Dpi;
    bool RotWithShape;
    TBlip Blip;
    Nullable<TDrawingRelativeRect> SourceRect;
    // The fill mode: stretched, or tiled when null. A value: copies cannot
    // share it.
    Nullable<TBlipFillStretch> Stretch;
};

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
    // Shares the fill style.
    IShapeFill Clone() const { return std::make_shared<TShapeFill>(*this); }
    bool Equals(const TRefCountObject& other) const override;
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
    // Holds a copy of the line style.
    IShapeLine Clone() const;
    bool Equals(const TRefCountObject& other) const override;
};

// A line with a solid opaque black fill.
IShapeLine NewDefaultShapeLine();
IShapeLine NewShapeLine(bool hasLine, ILineStyle line);

} // namespace zv
