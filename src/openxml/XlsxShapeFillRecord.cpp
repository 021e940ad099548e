/*
 * Keeps a built shape's fill, line, effects, picture and text as a record in the sheet's
 * OtherRecords, tied to the drawing by object id.
 */
#include "openxml/XlsxShapeFillRecord.h"

#include "model/Sheet.h"

namespace zv {

TRecordPtr<TBaseRecord> TXlsxShapeFillRecord::Clone() const
{
    TRecordPtr<TXlsxShapeFillRecord> copy(new TXlsxShapeFillRecord(*this));
    // Each of these three may be null and is cloned only when present. Picture and Text stay as
    // the copy constructor left them.
    copy->Fill = Fill ? Fill->Clone() : nullptr;
    copy->Line = Line ? Line->Clone() : nullptr;
    copy->Effects = Effects ? Effects->Clone() : nullptr;
    return copy;
}

void KeepShapeFill(TSheet& sheet, const TBuiltShape& shape, int32_t objId)
{
    // A name alone is not enough to add a record.
    if (!shape.ShapeFill && !shape.ShapeLine && !shape.ShapeEffects && !shape.PictureFill &&
        !shape.DrawingText.HasText())
        return;
    TRecordPtr<TXlsxShapeFillRecord> record = TXlsxShapeFillRecord::Create();
    record->ObjId = objId;
    record->Name = shape.Name;
    record->Fill = shape.ShapeFill;
    record->Line = shape.ShapeLine;
    record->Effects = shape.ShapeEffects;
    record->Picture = shape.PictureFill;
    record->Text = shape.DrawingText;
    sheet.OtherRecords->Add(std::move(record));
}

} // namespace zv
