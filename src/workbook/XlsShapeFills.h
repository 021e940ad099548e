#pragma once
// The fills and lines of a sheet's DrawingML objects as the workbook's theme
// resolves them: a shape whose style refers to the theme (a:fillRef,
// a:lnRef) answers the theme's style with the reference's colour in place
// of the placeholder, so a changed theme changes the answer.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "drawingmodel/shapes/ShapeFillLine.h"

namespace zv {

class TSheet;
class TXlsFile;
class TXlsxControlRecord;
class TXlsxGraphicFrameRecord;
class TXlsxShapeFillRecord;
class TXlsxTextLinkRecord;

struct TResolvedShapeFill {
    int32_t ObjId = 0;  // the object in the sheet drawing
    std::u16string Name;
    // A no-fill when the object has no fill.
    IFillStyle Fill;
    // Nil when the object has no line.
    IFillStyle LineFill;
    int32_t LineWidth = 0;  // EMU; the default line's width where none is set
    // A picture's blip fill; nil for other objects.
    TRef<const TBlipFill> Picture;
};

// The kept fill record of the object; nil when the file gave it none.
const TXlsxShapeFillRecord* FindShapeFillRecord(const TSheet& sheet, int32_t objId);

// The Open XML records a sheet keeps beside its shapes, by object id: the
// first fill, graphic frame and control record of each object, and its text
// links in the order of the records.
struct TKeptShapeRecords {
    std::unordered_map<int32_t, const TXlsxShapeFillRecord*> Fills;
    std::unordered_map<int32_t, const TXlsxGraphicFrameRecord*> Frames;
    std::unordered_map<int32_t, std::vector<const TXlsxTextLinkRecord*>> TextLinks;
    std::unordered_map<int32_t, const TXlsxControlRecord*> Controls;

    static TKeptShapeRecords Of(const TSheet& sheet);
};
// The resolved fill, line and picture of every object of the sheet (1-based)
// that has a kept fill record, in object id order.
std::vector<TResolvedShapeFill> GetResolvedShapeFills(const TXlsFile& xls, int32_t sheet);
// The same for one object; false when it has no kept fill record.
bool GetResolvedShapeFill(const TXlsFile& xls, int32_t sheet, int32_t objId, TResolvedShapeFill& result);

} // namespace zv
