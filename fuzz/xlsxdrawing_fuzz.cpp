// The DrawingML drawing-part reader over a bare stream (xdr:wsDr with its
// anchors, pictures, shapes, groups and graphic frames), then the objects
// built into OfficeArt records and read back as the drawing queries read a
// binary sheet: the built records must always load.
#include "FuzzSupport.h"

#include "drawing/officeart/EscherRecord.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/DrawingObjects.h"
#include "drawing/sheetdrawing/DrawingPictures.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxSheetObjects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zv::TMemoryStream source(zvfuzz::Bytes(data, size));
    zv::TWorkbook workbook(nullptr, nullptr);
    workbook.AddEmptySheets(1);
    zv::TSheet& sheet = *workbook.Sheets->GetSheet(0);
    zv::TXlsxSheetObjects objects;
    std::unique_ptr<zv::TOpenXmlReader> reader;
    try {
        reader = zv::TOpenXmlReader::CreateFromXmlStream(source, false);
    } catch (const zvfuzz::ECoded&) {
        return 0;
    }
    zv::TXlsxSheetObjectLoader loader(*reader, workbook);
    try {
        loader.ReadDrawingPart(sheet, objects.Shapes, objects.Frames);
    } catch (const zv::Exception&) {
        // The sheet loader reports a part that fails and keeps what it read.
    }
    try {
        loader.Build(sheet, objects);
    } catch (const zvfuzz::ECoded&) {
        return 0;
    }
    // What was built is well formed: a failure here is a fault of the builder.
    zv::TDrawingGroup group(zv::TDrawingGroup::SheetGroupId, 0);
    group.LoadFromRecords(workbook.Globals->DrawingGroup);
    zv::TEscherDrawingTree tree;
    if (sheet.Drawing->Count() > 0) {
        tree.LoadFromRecords(*sheet.Drawing, group, false);
        for (const zv::TDrawingPicture& picture : zv::ListDrawingPictures(*tree.Root()))
            zv::GetPictureProperties(picture);
        // Shape texts built into TXO records read back.
        zv::ForEachEscherRecord(*tree.Root(), [](const zv::TEscherRecord& r, int) {
            if (const auto* data = dynamic_cast<const zv::TEscherClientDataRecord*>(&r))
                zv::TextOf(*data);
        });
    }
    return 0;
}
