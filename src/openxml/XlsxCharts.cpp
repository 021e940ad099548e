#include "openxml/XlsxCharts.h"

#include <memory>
#include <vector>

#include "containers/OpenXmlNamespaces.h"
#include "containers/PackageReader.h"
#include "containers/XmlReader.h"
#include "core/ZuraVezException.h"
#include "formulas/FormulaBook.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "openxml/XlsxChartSpace.h"
#include "platform/Exception.h"

namespace zv {

namespace {

// A graphic frame of a drawing that names a chart.
struct TChartFrame {
    std::u16string RelId;
    std::u16string Name;
    int32_t Row1 = -1, Col1 = -1, Row2 = -1, Col2 = -1;
};

int32_t CellIndex(std::u16string_view text)
{
    int64_t v = 0;
    if (text.empty() || text.size() > 9)
        return -1;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return static_cast<int32_t>(v);
}

// The frames of a drawing part whose graphic data holds c:chart, with the
// cells of their anchors.
std::vector<TChartFrame> ReadChartFrames(TStream& stream, const std::u16string& chartNamespace)
{
    std::vector<TChartFrame> frames;
    TXmlReader xml(stream);
    TChartFrame current;
    // 1 inside from, 2 inside to.
    int corner = 0;
    while (xml.NextTag()) {
        const std::u16string_view local = xml.LocalName();
        if (xml.IsEndTag()) {
            if (local == u"from" || local == u"to")
                corner = 0;
            continue;
        }
        if (local == u"twoCellAnchor" || local == u"oneCellAnchor" || local == u"absoluteAnchor") {
            current = TChartFrame{};
        } else if (local == u"from" && !xml.IsEmptyElement()) {
            corner = 1;
        } else if (local == u"to" && !xml.IsEmptyElement()) {
            corner = 2;
        } else if (corner && (local == u"col" || local == u"row") && !xml.IsEmptyElement()) {
            const int32_t v = CellIndex(xml.ReadValueView());
            (local == u"col" ? (corner == 1 ? current.Col1 : current.Col2)
                             : (corner == 1 ? current.Row1 : current.Row2)) = v;
            // ReadValue stands on the tag after the element: look at it again.
            if (xml.IsEndTag() && (xml.LocalName() == u"from" || xml.LocalName() == u"to"))
                corner = 0;
        } else if (local == u"cNvPr") {
            current.Name = std::u16string(xml.GetAttribute(u"name"));
        } else if (local == u"chart" && xml.NamespaceURI() == chartNamespace) {
            TChartFrame frame = current;
            frame.RelId = std::u16string(xml.GetAttribute(u"id"));
            if (!frame.RelId.empty())
                frames.push_back(std::move(frame));
        }
    }
    return frames;
}

std::shared_ptr<TFormulaBook> FormulaBookFor(const TWorkbook& workbook)
{
    auto book = std::make_shared<TFormulaBook>();
    for (int32_t i = 0; i < workbook.Globals->SheetCount(); ++i)
        book->AddSheet(workbook.Globals->GetSheetName(i));
    return book;
}

TBytes ReadPartBytes(TPackageReader& package, const std::u16string& partName)
{
    std::unique_ptr<TPackagePartReader> part = package.GetPart(partName);
    TStream& stream = part->GetStream();
    TBytes bytes;
    uint8_t buffer[16384];
    for (int64_t got; (got = stream.Read(buffer, sizeof buffer)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + got);
    return bytes;
}

// The picture's part (related to source by its id) and bytes; what went
// wrong in its Error.
void LoadPicture(TPackageReader& package, const std::u16string& source, TXlsxChartPicture& picture)
{
    try {
        const TRelationship rel = package.GetRelationshipById(source, picture.RelId);
        if (rel.External) {
            picture.Error = u"The picture " + picture.RelId + u" is linked, not embedded.";
            return;
        }
        picture.PartName = ResolvePartTarget(source, rel.Target);
        picture.Bytes = ReadPartBytes(package, picture.PartName);
    } catch (const Exception& e) {
        picture.Error = e.Message();
    }
}

// The a:blip elements of the chart (picture fills), each with its bytes.
void LoadChartPictures(TPackageReader& package, const std::u16string& partName, TXlsxChartSpace& space)
{
    if (!space.Chart)
        return;
    std::vector<const TXlsxChartElement*> pending{space.Chart.get()};
    while (!pending.empty()) {
        const TXlsxChartElement* e = pending.back();
        pending.pop_back();
        if (e->LocalName == u"blip" && !e->Attribute(u"embed").empty()) {
            TXlsxChartPicture picture;
            picture.Element = e;
            picture.RelId = std::u16string(e->Attribute(u"embed"));
            LoadPicture(package, partName, picture);
            space.Pictures.push_back(std::move(picture));
        }
        for (size_t i = e->Children.size(); i-- > 0;)
            pending.push_back(e->Children[i].get());
    }
}

// The chart's own drawing: the userShapes part c:userShapes names.
void LoadUserShapes(TPackageReader& package, const std::u16string& partName, TXlsxChartSpace& space)
{
    if (space.UserShapesId.empty())
        return;
    try {
        const TRelationship rel = package.GetRelationshipById(partName, space.UserShapesId);
        if (rel.External)
            return;
        const std::u16string shapesName = ResolvePartTarget(partName, rel.Target);
        std::unique_ptr<TPackagePartReader> part = package.GetPart(shapesName);
        TXmlReader xml(part->GetStream());
        const size_t first = space.Pictures.size();
        space.UserShapes = ReadXlsxChartUserShapes(xml, space.Pictures);
        for (size_t i = first; i < space.Pictures.size(); ++i)
            LoadPicture(package, shapesName, space.Pictures[i]);
    } catch (const Exception& e) {
        space.UserShapes.clear();
        space.UserShapesError = e.Message();
    }
}

TRecordPtr<TXlsxChartRecord> ReadChartPart(TPackageReader& package, const std::u16string& partName,
                                           const TXlsxChartLoadContext& context)
{
    auto record = MakeRecord<TXlsxChartRecord>(nullptr);
    record->PartName = partName;
    try {
        std::unique_ptr<TXlsxChartSpace> space;
        {
            std::unique_ptr<TPackagePartReader> part = package.GetPart(partName);
            TXmlReader xml(part->GetStream());
            space = ReadXlsxChartSpace(xml, context);
        }
        LoadChartPictures(package, partName, *space);
        LoadUserShapes(package, partName, *space);
        record->Space = std::move(space);
    } catch (const Exception& e) {
        record->Error = e.Message();
    }
    return record;
}

} // namespace

void ReadXlsxSheetCharts(TPackageReader& package, const TOpenXmlNamespaces& namespaces, const std::u16string& sheetPart,
                         TWorkbook& workbook, TSheet& sheet, int32_t sheetIndex, const std::u16string& fileName)
{
    if (!sheet.ChartDef)
        return;
    const std::u16string& chartNamespace = namespaces.Get(TOpenXmlUri::Chart);
    TXlsxChartLoadContext context{nullptr, sheetIndex, fileName};
    for (const TRelationship& drawingRel :
         package.GetRelationshipsByType(sheetPart, namespaces.Get(TOpenXmlUri::DrawingRel))) {
        if (drawingRel.External)
            continue;
        const std::u16string drawingName = ResolvePartTarget(sheetPart, drawingRel.Target);
        std::vector<TChartFrame> frames;
        try {
            std::unique_ptr<TPackagePartReader> drawing = package.GetPart(drawingName);
            frames = ReadChartFrames(drawing->GetStream(), chartNamespace);
        } catch (const Exception& e) {
            auto record = MakeRecord<TXlsxChartRecord>(nullptr);
            record->PartName = drawingName;
            record->Error = e.Message();
            sheet.ChartDef->Add(std::move(record));
            continue;
        }
        for (const TChartFrame& frame : frames) {
            if (!context.Book)
                context.Book = FormulaBookFor(workbook);
            std::u16string chartName;
            try {
                const TRelationship rel = package.GetRelationshipById(drawingName, frame.RelId);
                if (!rel.External)
                    chartName = ResolvePartTarget(drawingName, rel.Target);
            } catch (const Exception&) {
            }
            TRecordPtr<TXlsxChartRecord> record;
            if (chartName.empty()) {
                record = MakeRecord<TXlsxChartRecord>(nullptr);
                record->Error = u"The drawing names no chart part for " + frame.RelId + u".";
            } else {
                record = ReadChartPart(package, chartName, context);
            }
            record->Name = frame.Name;
            record->Row1 = frame.Row1;
            record->Col1 = frame.Col1;
            record->Row2 = frame.Row2;
            record->Col2 = frame.Col2;
            sheet.ChartDef->Add(std::move(record));
        }
    }
}

} // namespace zv
