#pragma once
// The hyperlink of a shape as its OPT record stores it (pihlShape, 898):
// the hyperlink object of an HLINK record without the cell range in front.
#include "core/ByteArray.h"
#include "drawingmodel/text/DrawingRichText.h"

namespace zv {

// Address and location from the target ("#" parts them); a web address as a
// URL moniker, a UNC path as text, a local path as a file moniker, a place
// in the workbook as a location only. The tooltip is not part of the object.
TBytes EncodeShapeHyperlink(const TDrawingHyperlink& link);

} // namespace zv
