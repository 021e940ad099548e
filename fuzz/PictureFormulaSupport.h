// The drawing fuzz targets and pictures of cells: a formula book in which
// the loaders find another sheet and a defined name, and the picture
// formula of a built object read back as the picture queries read it.
#pragma once

#include <memory>

#include "drawing/officeart/EscherRecord.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/DrawingObjects.h"
#include "drawing/sheetdrawing/ObjRecord.h"
#include "formulas/FormulaBook.h"

namespace zvfuzz {

inline std::shared_ptr<zv::TFormulaBook> PictureFormulaBook()
{
    auto book = std::make_shared<zv::TFormulaBook>();
    book->AddSheet(u"Sheet1");
    book->AddSheet(u"Other");
    book->AddName(u"Prices", 0);
    return book;
}

inline void ReadPictureFormula(const zv::TEscherClientDataRecord& data)
{
    const zv::TObjRecord* obj = zv::ObjOf(data);
    const zv::TObjSubrecord* pict = obj ? obj->Find(zv::TObjRecord::FtPictureFormula) : nullptr;
    if (!pict)
        return;
    obj->IsLinkedPicture();
    zv::ObjFormulaRange(pict->Formula.Tokens, [](int32_t) { return std::u16string(u"Other"); });
}

}  // namespace zvfuzz
