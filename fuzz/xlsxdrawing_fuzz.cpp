// The DrawingML drawing-part reader over a bare stream (xdr:wsDr with its
// anchors, pictures, shapes, connectors, groups and graphic frames), then the
// objects built into OfficeArt records and read back as the drawing queries
// read a binary sheet, with the geometry and style each shape keeps: the
// built records must always load; the same part as a chart sheet's
// drawing, whose shapes join its chart.
#include "FuzzSupport.h"
#include "PictureFormulaSupport.h"

#include <functional>

#include "drawing/officeart/EscherRecord.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/DrawingObjects.h"
#include "drawing/sheetdrawing/DrawingPictures.h"
#include "drawing/sheetdrawing/ShapePropertiesBuilder.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxChartSpace.h"
#include "openxml/XlsxShapeProperties.h"
#include "openxml/XlsxShapeReader.h"
#include "openxml/XlsxSheetObjects.h"
#include "platform/Exception.h"

namespace {

// Reads the bytes as the sheet's drawing part and builds its objects, as the
// sheet loader does; false when the part is no XML or the build fails with a
// coded error.
bool ReadAndBuild(const uint8_t* data, size_t size, zv::TWorkbook& workbook, zv::TSheet& sheet,
                  const std::function<void(zv::TSheet&)>& readCharts = {})
{
    zv::TMemoryStream source(zvfuzz::Bytes(data, size));
    std::unique_ptr<zv::TOpenXmlReader> reader;
    try {
        reader = zv::TOpenXmlReader::CreateFromXmlStream(source, false);
    } catch (const zvfuzz::ECoded&) {
        return false;
    }
    zv::TXlsxSheetObjects objects;
    zv::TXlsxSheetObjectLoader loader(*reader, workbook);
    loader.ReadChartSheetCharts = readCharts;
    try {
        loader.ReadDrawingPart(sheet, objects.Shapes, objects.Frames);
    } catch (const zv::Exception&) {
        // The sheet loader reports a part that fails and keeps what it read.
    }
    try {
        loader.Build(sheet, objects);
    } catch (const zvfuzz::ECoded&) {
        return false;
    }
    return true;
}

// The part as a chart sheet's drawing whose chart read: the shapes over the
// chart become its user shapes, inside the chart and with their pictures.
void ReadOntoChartSheet(const uint8_t* data, size_t size)
{
    zv::TWorkbook workbook(nullptr, nullptr);
    workbook.Sheets->Add(std::make_unique<zv::TZvChart>(workbook.Globals.get(), false, false, zv::NewSheetGuid()));
    zv::TSheet& sheet = *workbook.Sheets->GetSheet(0);
    sheet.EnsureRequiredRecords();
    const auto readCharts = [](zv::TSheet& chartSheet) {
        chartSheet.ChartDef->Add(zv::MakeRecord<zv::TXlsxChartRecord>(std::make_shared<zv::TXlsxChartSpace>()));
    };
    if (!ReadAndBuild(data, size, workbook, sheet, readCharts) || sheet.ChartDef->Count() == 0)
        return;
    const auto* chart = dynamic_cast<const zv::TXlsxChartRecord*>(sheet.ChartDef->GetItem(0));
    if (!chart)
        return;
    const auto inside = [](double v) { return v >= 0 && v <= 1; };
    for (const zv::TXlsxChartUserShape& shape : chart->Space->UserShapes)
        if (!inside(shape.FromX) || !inside(shape.FromY) || !inside(shape.ToX) || !inside(shape.ToY) ||
            shape.Picture >= static_cast<int32_t>(chart->Space->Pictures.size()))
            __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadOntoChartSheet(data, size);
    zv::TWorkbook workbook(nullptr, nullptr);
    workbook.AddEmptySheets(1);
    zv::TSheet& sheet = *workbook.Sheets->GetSheet(0);
    // Pictures of cells name another sheet or a defined name through it.
    workbook.Globals->TextFormulaGlobals = zvfuzz::PictureFormulaBook();
    if (!ReadAndBuild(data, size, workbook, sheet))
        return 0;
    // What was built is well formed: a failure here is a fault of the builder.
    zv::TDrawingGroup group(zv::TDrawingGroup::SheetGroupId, 0);
    group.LoadFromRecords(workbook.Globals->DrawingGroup);
    zv::TEscherDrawingTree tree;
    if (sheet.Drawing->Count() > 0) {
        tree.LoadFromRecords(*sheet.Drawing, group, false);
        for (const zv::TDrawingPicture& picture : zv::ListDrawingPictures(*tree.Root()))
            zv::GetPictureProperties(picture);
        // Shape texts built into TXO records read back, and the cells
        // pictures show.
        zv::ForEachEscherRecord(*tree.Root(), [](const zv::TEscherRecord& r, int) {
            if (const auto* data = dynamic_cast<const zv::TEscherClientDataRecord*>(&r)) {
                zv::TextOf(*data);
                zvfuzz::ReadPictureFormula(*data);
            }
        });
        // Each shape's properties with the DrawingML it keeps (geometry and
        // style as XML) read back as the workbook object reads them.
        zv::TKeptDrawingMLReaders readers;
        readers.WithGeometry = true;
        readers.Geometry = [](const std::u16string& xml) -> zv::IShapeGeom {
            try {
                const zv::IShapeGeom own = zv::ReadShapeGeomXml(xml);
                return own && !own->GetName().empty() ? zv::TShapePresets::Expand(*own) : own;
            } catch (const zv::Exception&) {
                return nullptr;
            }
        };
        readers.Font = [](const std::u16string& xml) -> zv::TRef<zv::TShapeFont> {
            try {
                return zv::ReadShapeFontXml(xml);
            } catch (const zv::Exception&) {
                return nullptr;
            }
        };
        zv::ForEachEscherRecord(*tree.Root(), [&readers](const zv::TEscherRecord& r, int) {
            if (const auto* shape = dynamic_cast<const zv::TEscherSpContainerRecord*>(&r))
                zv::BuildShapeProperties(*shape, u"\\1", {}, readers);
        });
    }
    return 0;
}
