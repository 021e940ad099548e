#pragma once
// Reads DrawingML geometry (a:custGeom, a:prstGeom and the standard preset
// definitions) into the shape geometry model, and holds the preset table.
#include <map>
#include <string>

#include "drawingmodel/geometry/ShapeGeom.h"

namespace zv {

class TOpenXmlReader;

class TXlsxShapeReader {
public:
    explicit TXlsxShapeReader(TOpenXmlReader& reader) : r_(reader) {}
    // A geometry with the name (empty for a custom one) from the children
    // of the element at the reader; ends behind the element. Formulas,
    // points and attributes that do not read become undefined formulas
    // and are reported.
    IShapeGeom ReadGeometry(const std::u16string& name);

private:
    void ReadGuideList(TShapeGeom& geom, TShapeGuideList& list);
    IShapeGuide ReadGuide(TShapeGeom& geom);
    IShapeGuide ReadArgumentAttribute(TShapeGeom& geom, std::u16string_view attribute, bool optional);
    bool ReadPoint(TShapeGeom& geom, TShapePoint& point);
    // The first a:pt / a:pos child; false when there is none.
    bool ReadPointChild(TShapeGeom& geom, TShapePoint& point, bool allPoints, std::vector<TShapePoint>* points);
    void ReadHandles(TShapeGeom& geom);
    void ReadConnections(TShapeGeom& geom);
    void ReadPaths(TShapeGeom& geom);
    TShapePath ReadPath(TShapeGeom& geom);

    TOpenXmlReader& r_;
};

// A guide argument: a guide of the geometry, a built-in name or an integer;
// nil when it is none of these.
IShapeGuide ResolveShapeArgument(const TShapeGeom& geom, std::u16string_view text);

using TShapePresetTable = std::map<std::u16string, IShapeGeom, std::less<>>;

class TShapePresets {
public:
    // Built from the compiled-in definitions on first use, then shared.
    static const TShapePresetTable& ShapeList();
    // Reads a definitions document (root "presetShapeDefinitons").
    static TShapePresetTable ReadDefinitions(TOpenXmlReader& reader);
    // The preset of the name with the shape's adjust values; a clone of the
    // shape's own geometry when the name is no preset.
    static IShapeGeom Expand(const TShapeGeom& shapeGeometry);
};

} // namespace zv
