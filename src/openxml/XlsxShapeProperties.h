#pragma once
// The shape properties (spPr) and style references (style) of a DrawingML
// shape as the drawing loader hands them on.
#include <string>
#include <vector>

#include "drawingmodel/geometry/ShapeGeom.h"
#include "drawingmodel/theme/LineStyle.h"
#include "drawingmodel/theme/ThemeFonts.h"

namespace zv {

class TOpenXmlReader;

struct TXlsxShapeProperties {
    std::u16string BwMode;
    // a:xfrm, in EMU; Rotation in degrees.
    bool HasTransform = false;
    TDrawingPoint Offset;
    TDrawingPoint Extents;
    double Rotation = 0;
    bool FlipH = false;
    bool FlipV = false;
    // The preset expanded with the shape's adjust values, or the custom geometry.
    IShapeGeom Geometry;
    IFillStyle Fill;
    ILineStyle Line;
    TEffectProperties Effects;
    // Children not modelled (scene3d, sp3d, extLst...), as XML.
    std::vector<std::u16string> Kept;
};

struct TShapeStyleReference {
    bool Present = false;
    // For fills from 1000 up: the background list (IsBackground) at Index - 1000.
    int32_t Index = 0;
    bool IsBackground = false;
    TDrawingColor Color;
};

struct TXlsxShapeStyle {
    TShapeStyleReference Fill;
    TShapeStyleReference Line;
    TShapeStyleReference Effect;
    TRef<TShapeFont> Font;
};

// Both end behind the element.
TXlsxShapeProperties ReadShapeProperties(TOpenXmlReader& reader);
TXlsxShapeStyle ReadShapeStyle(TOpenXmlReader& reader);

} // namespace zv
