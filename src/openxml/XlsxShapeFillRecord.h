#pragma once
// The fill, line and effects of a DrawingML object as the file gave them
// (explicit values or theme style references), kept beside the sheet drawing
// by object id: the drawing's records hold no theme references, and the
// theme resolves them on demand.
#include <cstdint>
#include <string>

#include "drawing/sheetdrawing/SheetDrawingBuilder.h"
#include "drawingmodel/shapes/ShapeFillLine.h"
#include "model/BaseRecord.h"

namespace zv {

class TSheet;

class TXlsxShapeFillRecord final : public TXlsxBaseRecord {
public:
    static TRecordPtr<TXlsxShapeFillRecord> Create() { return TRecordPtr<TXlsxShapeFillRecord>(new TXlsxShapeFillRecord()); }
    // The fill, line and effects are copied: a copy's changes stay its own.
    TRecordPtr<TBaseRecord> Clone() const override;

    int32_t ObjId = 0;  // the object in the sheet drawing
    std::u16string Name;
    IShapeFill Fill;
    IShapeLine Line;
    IShapeEffects Effects;        // nil without a:effectRef
    TRef<const TBlipFill> Picture;  // a picture's blipFill; nil for other objects
    // The text as read when the text object cannot hold all of it.
    TDrawingRichString Text;

private:
    TXlsxShapeFillRecord() = default;
    TXlsxShapeFillRecord(const TXlsxShapeFillRecord&) = default;
    ~TXlsxShapeFillRecord() override = default;
};

// Keeps the shape's fill record, under its object id, when the file gave it
// a fill, line, effects, picture or a text with run links or highlights.
void KeepShapeFill(TSheet& sheet, const TBuiltShape& shape, int32_t objId);

} // namespace zv
