#pragma once
// The shape-properties tree of a drawing object, read from its OfficeArt
// records: the shape record, its options, anchors, connector rule and the
// OBJ and TXO data of its client records. Open XML drawings are built into
// the same records, so both families answer alike.
#include <cstdint>
#include <functional>
#include <string>

#include "drawingmodel/shapes/ShapeProperties.h"

namespace zv {

class TEscherContainerRecord;
class TEscherSpContainerRecord;

// The 1-based picture index a shape's picture references name; 0 for none.
using TPictureIndexOf = std::function<int64_t(const TEscherSpContainerRecord&)>;

// A shape container, or a group container whose children are its own
// shape and its members, at the object path given ("\N" for the sheet's
// object N). Anchors stay 0-based. A damaged option table reads as none;
// groups nested too deep are cut off.
IShapeProperties BuildShapeProperties(const TEscherContainerRecord& object, const std::u16string& path,
                                      const TPictureIndexOf& pictureIndexOf = {});

} // namespace zv
