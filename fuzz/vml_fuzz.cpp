// The legacy VML drawing reader (also read as a header/footer VML part) and
// the comments-part reader over one bare stream each (the input split at its
// first NUL byte): comment boxes, controls and header/footer pictures (with
// their shape types, colours, text boxes and pictures), authors, rich texts
// and kept extension lists, then built into the sheet's drawing and
// notes, which must load back as a binary sheet's.
#include "FuzzSupport.h"
#include "PictureFormulaSupport.h"

#include <algorithm>

#include "drawing/sheetdrawing/DrawingGroup.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxSheetObjects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t* split = std::find(data, data + size, uint8_t{0});
    zv::TMemoryStream vml(zvfuzz::Bytes(data, static_cast<size_t>(split - data)));
    const uint8_t* rest = split == data + size ? split : split + 1;
    zv::TMemoryStream comments(zvfuzz::Bytes(rest, static_cast<size_t>(data + size - rest)));
    zv::TWorkbook workbook(nullptr, nullptr);
    workbook.AddEmptySheets(1);
    zv::TSheet& sheet = *workbook.Sheets->GetSheet(0);
    // Pictures of cells name another sheet or a defined name through it.
    workbook.Globals->TextFormulaGlobals = zvfuzz::PictureFormulaBook();
    zv::TXlsxSheetObjects objects;
    try {
        std::unique_ptr<zv::TOpenXmlReader> vmlReader = zv::TOpenXmlReader::CreateFromXmlStream(vml, false);
        zv::TXlsxSheetObjectLoader vmlLoader(*vmlReader, workbook);
        vmlLoader.ReadVmlPart(sheet, objects.Boxes, objects.VmlOthers);
    } catch (const zv::Exception&) {
        // The sheet loader reports a part that fails and keeps what it read.
    }
    // The same bytes as a header/footer VML part.
    try {
        zv::TMemoryStream again(zvfuzz::Bytes(data, static_cast<size_t>(split - data)));
        std::unique_ptr<zv::TOpenXmlReader> hfReader = zv::TOpenXmlReader::CreateFromXmlStream(again, false);
        zv::TXlsxSheetObjectLoader hfLoader(*hfReader, workbook);
        std::vector<zv::TRecordPtr<zv::THeaderFooterPictureRecord>> pictures;
        hfLoader.ReadHeaderFooterVmlPart(pictures);
    } catch (const zv::Exception&) {
    }
    std::unique_ptr<zv::TOpenXmlReader> reader;
    try {
        reader = zv::TOpenXmlReader::CreateFromXmlStream(comments, false);
    } catch (const zvfuzz::ECoded&) {
        return 0;
    }
    zv::TXlsxSheetObjectLoader loader(*reader, workbook);
    try {
        objects.Comments = loader.ReadCommentsPart(&objects.CommentsKept);
    } catch (const zv::Exception&) {
    }
    try {
        loader.Build(sheet, objects);
    } catch (const zvfuzz::ECoded&) {
        return 0;
    }
    zv::TDrawingGroup group(zv::TDrawingGroup::SheetGroupId, 0);
    group.LoadFromRecords(workbook.Globals->DrawingGroup);
    zv::TEscherDrawingTree tree;
    if (sheet.Drawing->Count() > 0) {
        tree.LoadFromRecords(*sheet.Drawing, group, false);
        zv::ForEachEscherRecord(*tree.Root(), [](const zv::TEscherRecord& r, int) {
            if (const auto* data = dynamic_cast<const zv::TEscherClientDataRecord*>(&r))
                zvfuzz::ReadPictureFormula(*data);
        });
    }
    return 0;
}
