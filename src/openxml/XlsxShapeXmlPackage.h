#pragma once
// The DrawingML shape that a binary workbook's drawing keeps in a small
// package (the shapeXml or pictureXml part of an Open XML shape record):
// what of it the OfficeArt records cannot hold.
#include <optional>

#include "core/ByteArray.h"
#include "drawing/officeart/ShapeRecords.h"

namespace zv {

// The geometry, style, upright text, macro, hover link, name, description,
// title and text of the first object of the package's "shapeXml" part (else
// its "pictureXml" part);
// nothing when the bytes are no package or it holds neither. The anchors
// are not read: the records' own anchor places the shape. Damaged XML: the
// reader's error.
std::optional<TKeptDrawingML> LoadShapeXmlPackage(TByteSpan package);

} // namespace zv
