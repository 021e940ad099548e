#pragma once
// A shape's OPT properties as the drawing model speaks them: OfficeArt
// colour values as DrawingML colours, the fill properties as a shape fill
// (solid, pattern, picture or gradient) and the line properties as a shape
// line; and the whole table as a shape option list.
#include <cstdint>

#include "core/ByteArray.h"
#include "core/DrawingColor.h"
#include "drawing/officeart/ShapeOptions.h"
#include "drawingmodel/shapes/ShapeFillLine.h"
#include "drawingmodel/shapes/ShapeOptionList.h"

namespace zv {

// Option ids of the fill, line and shadow properties the readers and the writer share.
namespace fillopt {
enum : uint16_t {
    FillType = 384, FillColor = 385, FillOpacity = 386, FillBackColor = 387, FillBackOpacity = 388,
    FillAngle = 395, FillFocus = 396, FillBlip = 390, FillShadeColors = 407, FillGroup = 447,
    LineColor = 448, LineOpacity = 449, LineBackColor = 450, LineWidth = 459, LineStyle = 461, LineDashing = 462,
    LineStartArrowhead = 464, LineEndArrowhead = 465, LineStartArrowWidth = 466, LineStartArrowLength = 467,
    LineEndArrowWidth = 468, LineEndArrowLength = 469, LineJoinStyle = 470, LineEndCapStyle = 471, LineGroup = 511,
    ShadowColor = 513, ShadowHighlight = 514, ShadowOpacity = 516, PictureTransparent = 263, Pib = 260
};
}  // namespace fillopt

class IWorkbookColors;
class TEscherBStoreRecord;

class TOptFillLine {
public:
    // The workbook gives palette colours (nil: the default palette); the store gives a picture fill's kind (nil: none).
    TOptFillLine(const TShapeOptions& options, const IWorkbookColors* workbook, const TEscherBStoreRecord* store)
        : t_(options), workbook_(workbook), store_(store)
    {
    }

    // A colour value: flag byte 0x01 RGB, 0x08 a scheme index (preset,
    // palette or system colour), 0x10 a reference to another colour
    // property with a modifier; white or black for a scheme index past the
    // known ones, by the background flag. References that loop end in the
    // automatic colour.
    TDrawingColor DecodeColor(uint32_t value, int32_t depth, bool background) const;
    // An opacity below 1 becomes the colour's one alpha transform.
    TDrawingColor GetColorValue(uint32_t value, int32_t depth, bool background, double opacity) const;
    TDrawingColor GetColor(uint16_t id, uint32_t def, int32_t depth, bool background, double opacity) const;

    // The fill by fillType: 1 pattern, 2 and 3 picture, 4 to 8 gradient,
    // anything else solid; filled by fFilled with the caller's default.
    // Opacities per gradient stop may be given (one byte each).
    IShapeFill GetFill(bool filledDefault, const TBytes& stopAlphas = {}) const;
    // nil when the shape has no line: fLine false or an automatic colour,
    // unless forced. With the shadow flag the line takes the shadow colour
    // (the highlight from shadow level 2).
    IShapeLine GetLineWith(bool force, int32_t shadowLevel, bool shadow, bool lineDefault) const;
    IShapeLine GetLine() const { return GetLineWith(false, 0, false, true); }
    // fLine given and set.
    bool HasLine() const { return t_.HasAllBits(511, 0x00080008); }

private:
    TDrawingColor SystemIndexColor(uint32_t value, int32_t depth) const;
    IFillStyle GradientFill(int32_t fillType, const TBytes& stopAlphas) const;
    IShapeFill PictureFill(bool filled) const;

    const TShapeOptions& t_;
    const IWorkbookColors* workbook_;
    const TEscherBStoreRecord* store_;
};

// The table as a shape option list: picture references name the picture
// index given (the shape's 1-based place among the sheet's pictures), empty
// ones the number 0; complex data becomes byte arrays; pictureTransparent
// is -1 for a stored 0xFFFFFFFF.
IShapeOptionList OptToShapeOptionList(const TShapeOptions& options, int64_t pictureIndex);

} // namespace zv
