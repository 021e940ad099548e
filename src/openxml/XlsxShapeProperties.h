#pragma once
// The shape properties (spPr) and style references (style) of a DrawingML
// shape as the drawing loader hands them on.
#include <string>
#include <string_view>
#include <utility>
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

// The a:shapeGeom fragment around the XML of an a:prstGeom or a:custGeom
// element (standing alone, with its declarations).
std::u16string ShapeGeomXml(std::u16string_view geometryElementXml);
// The geometry of an a:shapeGeom fragment as read: a preset's name with
// the adjust values written, or the custom geometry. A root other than
// "shapeGeom": ZvErr 196; a first child other than prstGeom or custGeom:
// ZvErr 197; XML that does not read: the reader's error.
IShapeGeom ReadShapeGeomXml(std::u16string_view xml);
// The adjust values (guides adj, adj1..adj10 holding constants, in
// 1/100000) of a preset geometry as the OPT values 327..336 of a shape of
// the type: 21600 for the whole.
std::vector<std::pair<uint16_t, uint32_t>> AdjustOptions(const TShapeGeom& geometry, int32_t shapeType);
// The style references of an xdr:style element's XML (none for empty XML).
TXlsxShapeStyle ReadShapeStyleXml(std::u16string_view styleXml);
// The theme font (a:fontRef) of an xdr:style element's XML; nil without one.
TRef<TShapeFont> ReadShapeFontXml(std::u16string_view styleXml);

} // namespace zv
