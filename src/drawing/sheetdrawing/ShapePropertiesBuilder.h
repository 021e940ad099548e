#pragma once
// The shape-properties tree of a drawing object, read from its OfficeArt
// records: the shape record, its options, anchors, connector rule and the
// OBJ and TXO data of its client records. Open XML drawings are built into
// the same records, so both families answer alike.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "drawing/officeart/ShapeRecords.h"
#include "drawingmodel/shapes/ShapeProperties.h"

namespace zv {

class TEscherContainerRecord;
class TEscherSpContainerRecord;
class TTxo;

// The 1-based picture index a shape's picture references name; 0 for none.
using TPictureIndexOf = std::function<int64_t(const TEscherSpContainerRecord&)>;

// Readers of what an Open XML shape keeps as DrawingML (they live above
// this layer); each may be empty. With WithGeometry, shapes get their
// geometry: an Open XML shape's as read (a preset's name with the file's
// adjust values, or the custom geometry) and its text in GeometryXml, a
// binary shape's from its OPT record (Presets looks the names up).
struct TKeptDrawingMLReaders {
    std::function<IShapeGeom(const std::u16string& geometryXml)> Geometry;
    std::function<TRef<TShapeFont>(const std::u16string& styleXml)> Font;
    std::function<IShapeGeom(std::u16string_view presetName)> Presets;
    // The DrawingML package a binary shape's Open XML record carries.
    std::function<std::optional<TKeptDrawingML>(TByteSpan package)> ShapeXmlPackage;
    // A text object's text with its runs in the workbook's fonts.
    std::function<TDrawingRichString(const TTxo& text)> RichText;
    // The effect reference an object (by OBJ object id) was read or added
    // with; nil for none.
    std::function<IShapeEffects(int32_t objId)> Effects;
    // The DrawingML text an object (by OBJ object id) was read with when its
    // text object cannot hold it all (run links, highlights); empty for none.
    std::function<TDrawingRichString(int32_t objId)> DrawingText;
    // Whether an object (by OBJ object id) stands for a graphic kept as read
    // beside it (a slicer or timeline of an Open XML drawing): not shown.
    std::function<bool(int32_t objId)> StandsForExtension;
    bool WithGeometry = false;
};

// A shape container, or a group container whose children are its own
// shape and its members, at the object path given ("\N" for the sheet's
// object N). Anchors stay 0-based. A damaged option table reads as none;
// groups nested too deep are cut off.
IShapeProperties BuildShapeProperties(const TEscherContainerRecord& object, const std::u16string& path,
                                      const TPictureIndexOf& pictureIndexOf = {},
                                      const TKeptDrawingMLReaders& readers = {});

} // namespace zv
