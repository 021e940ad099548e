/*
 * Turns the graphic frames that a sheet's drawing left in its other records into chart records in
 * the sheet's ChartDef. ReadXlsxSheetCharts collects the frames and, for a frame whose part
 * exists, reads the chart part, then its picture fills, then its user shapes, and last sets the
 * page, name and cells. A part that fails becomes error text in its record, but a
 * TChartFormulaFailure leaves as the parser's own exception. The charts of a sheet share one
 * formula book and one map of picture parts. ResolveXlsxChartTables belongs after the last sheet,
 * as it parses formulas with structured references a second time.
 */
#include "model/FormulaHolderChanges.h"
#include "openxml/XlsxCharts.h"

#include <memory>
#include <vector>

#include "containers/PackageReader.h"
#include "containers/XmlReader.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "formulas/FormulaBook.h"
#include "formulas/StructRefToken.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "openxml/XlsxChartSpace.h"
#include "openxml/XlsxSheetObjects.h"
#include "platform/Exception.h"
#include "platform/Utf.h"

namespace zv {

namespace {

// The workbook's own book when it has one, so that the chart's references
// name the workbook's extern sheets, sheets and tables and follow them.
std::shared_ptr<TFormulaBook> FormulaBookFor(const TWorkbook& workbook)
{
    // The cast gives null both when the globals hold no book and when they hold another kind of
    // object; a new book is then built.
    if (auto kept = std::dynamic_pointer_cast<TFormulaBook>(workbook.Globals->TextFormulaGlobals))
        return kept;
    // This book starts with the sheet names alone, added in workbook order.
    auto book = std::make_shared<TFormulaBook>();
    for (int32_t i = 0; i < workbook.Globals->SheetCount(); ++i)
        book->AddSheet(workbook.Globals->GetSheetName(i));
    return book;
}

TBytes ReadPartBytes(TPackageReader& package, const std::u16string& partName)
{
    // Errors of the package pass through to LoadPicture, which keeps them as text.
    std::unique_ptr<TPackagePartReader> part = package.GetPart(partName);
    TStream& stream = part->GetStream();
    TBytes bytes;
    uint8_t buffer[16384];
    // A read may return less than the buffer holds, so only the bytes it reports are appended;
    // zero or a negative count ends the loop.
    for (int64_t got; (got = stream.Read(buffer, sizeof buffer)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + got);
    return bytes;
}

// The picture's part (related to source by its id) and bytes; what went
// wrong in its Error. A part read before (in parts) is not read again.
void LoadPicture(TPackageReader& package, const std::u16string& source, TXlsxChartPicture& picture,
                 TXlsxChartPictureParts& parts)
{
    // A relationship that does not resolve is this picture's own error and stays out of the shared
    // map, which is keyed by a part name not yet known here.
    try {
        const TRelationship rel = package.GetRelationshipById(source, picture.RelId);
        if (rel.External) {
            picture.Error = u"The picture " + picture.RelId + u" is linked, not embedded.";
            return;
        }
        picture.PartName = ResolvePartTarget(source, rel.Target);
    } catch (const Exception& e) {
        picture.Error = e.Message();
        return;
    }
    // An entry is added before the part is read, so a part that failed is not tried again: a
    // second picture of it gets the same error text.
    auto [read, added] = parts.try_emplace(picture.PartName);
    if (added) {
        try {
            read->second.Bytes = ReadPartBytes(package, picture.PartName);
        } catch (const Exception& e) {
            read->second.Error = e.Message();
        }
    }
    picture.Bytes = read->second.Bytes;
    picture.Error = read->second.Error;
}

// The a:blip elements of the chart (picture fills), each with its bytes.
void LoadChartPictures(TPackageReader& package, const std::u16string& partName, TXlsxChartSpace& space,
                       TXlsxChartPictureParts& parts)
{
    if (!space.Chart)
        return;
    // A stack of pending elements takes the place of recursion. The pointers stay valid because
    // the walk does not change the tree.
    std::vector<const TXlsxChartElement*> pending{space.Chart.get()};
    while (!pending.empty()) {
        const TXlsxChartElement* e = pending.back();
        pending.pop_back();
        if (e->LocalName == u"blip" && !e->Attribute(u"embed").empty()) {
            TXlsxChartPicture picture;
            // Points into the tree that space.Chart owns, so the picture must not outlive that
            // element.
            picture.Element = e;
            picture.RelId = std::u16string(e->Attribute(u"embed"));
            LoadPicture(package, partName, picture, parts);
            space.Pictures.push_back(std::move(picture));
        }
        // Children are pushed last to first so that the first is popped first. With children A and
        // B, A and its whole subtree come before B, which keeps the pictures in document order.
        for (size_t i = e->Children.size(); i-- > 0;)
            pending.push_back(e->Children[i].get());
    }
}

// The chart's own drawing: the userShapes part c:userShapes names.
void LoadUserShapes(TPackageReader& package, const std::u16string& partName, TXlsxChartSpace& space,
                    TXlsxChartPictureParts& parts)
{
    if (space.UserShapesId.empty())
        return;
    try {
        const TRelationship rel = package.GetRelationshipById(partName, space.UserShapesId);
        // A linked drawing leaves the chart without user shapes and without an error.
        if (rel.External)
            return;
        const std::u16string shapesName = ResolvePartTarget(partName, rel.Target);
        std::unique_ptr<TPackagePartReader> part = package.GetRelatedPart(shapesName, rel.Type);
        TXmlReader xml(part->GetStream());
        // Pictures already holds the chart's own fills. With two of them, first is 2 and the loop
        // below loads only the entries the user shapes appended. Their ids belong to the
        // userShapes part, so they are resolved against shapesName and not against the chart part.
        const size_t first = space.Pictures.size();
        space.UserShapes = ReadXlsxChartUserShapes(xml, space.Pictures);
        for (size_t i = first; i < space.Pictures.size(); ++i)
            LoadPicture(package, shapesName, space.Pictures[i], parts);
    } catch (const Exception& e) {
        // The chart itself is kept; only its own drawing is given up.
        space.UserShapes.clear();
        space.UserShapesError = e.Message();
    }
}

// The chart part, named by a relationship of relType.
TRecordPtr<TXlsxChartRecord> ReadChartPart(TPackageReader& package, const std::u16string& partName,
                                           std::u16string_view relType, const TXlsxChartLoadContext& context,
                                           TXlsxChartPictureParts& parts)
{
    // Space starts as nil and is set only at the end, so a failure leaves a record with its part
    // name and error.
    auto record = MakeRecord<TXlsxChartRecord>(nullptr);
    record->PartName = partName;
    try {
        // The inner scope ends the XML reader and the chart part before the pictures and user
        // shapes open further parts of the package.
        std::unique_ptr<TXlsxChartSpace> space;
        {
            std::unique_ptr<TPackagePartReader> part = package.GetRelatedPart(partName, relType);
            TXmlReader xml(part->GetStream());
            space = ReadXlsxChartSpace(xml, context);
        }
        LoadChartPictures(package, partName, *space, parts);
        LoadUserShapes(package, partName, *space, parts);
        record->Space = std::move(space);
    } catch (const TChartFormulaFailure& failure) {
        // TChartFormulaFailure does not derive from Exception, so it needs a handler of its own.
        // The rethrown parser error is not caught by the handler below and leaves
        // ReadXlsxSheetCharts.
        std::rethrow_exception(failure.Error);
    } catch (const Exception& e) {
        record->Error = e.Message();
    }
    return record;
}

// A chart sheet whose own part sets no page (Excel always writes its
// margins there) prints as its chart's print settings say.
void AdoptChartPrintSettings(TSheet& sheet, const TXlsxChartSpace& space)
{
    if (!sheet.IsChart() || !space.PrintSettings)
        return;
    const TPageSetup* own = sheet.PageSetup.get();
    // One margin set on the sheet is enough for its own page setup to stay.
    if (own && (own->LeftMargin != TPageSetup::MarginNotSet || own->TopMargin != TPageSetup::MarginNotSet ||
                own->RightMargin != TPageSetup::MarginNotSet || own->BottomMargin != TPageSetup::MarginNotSet))
        return;
    // The sheet gets a clone, leaving the chart's print settings with the chart space.
    sheet.PageSetup = space.PrintSettings->Clone(nullptr);
    sheet.PageSetup->EnsureRequired(true);
}

} // namespace

void ReadXlsxSheetCharts(TPackageReader& package, TWorkbook& workbook, TSheet& sheet, int32_t sheetIndex,
                         const std::u16string& fileName, bool raiseOnInvalidFormula,
                         TXlsxChartPictureParts* pictureParts)
{
    if (!sheet.ChartDef || !sheet.OtherRecords)
        return;
    // Without a map from the caller, picture parts are shared only among the charts of this sheet.
    TXlsxChartPictureParts ownParts;
    TXlsxChartPictureParts& parts = pictureParts ? *pictureParts : ownParts;
    TXlsxChartLoadContext context{nullptr, sheetIndex, fileName, raiseOnInvalidFormula};
    // The chart frames the drawing loader kept, in drawing order.
    std::vector<const TXlsxGraphicFrameRecord*> frames;
    // The frames are only pointed to: the records stay with the sheet, and the charts made from
    // them go to ChartDef.
    for (int32_t i = 0; i < sheet.OtherRecords->Count(); ++i) {
        const auto* f = dynamic_cast<const TXlsxGraphicFrameRecord*>((*sheet.OtherRecords)[i]);
        if (f && !f->RelationshipId.empty())
            frames.push_back(f);
        else if (f && f->Uri == u"http://schemas.openxmlformats.org/drawingml/2006/chart")
            ReportInvalidValue(u"The chart frame \"" + f->Name + u"\" names no chart part; it is left out.", fileName);
    }
    for (const TXlsxGraphicFrameRecord* frame : frames) {
        // Made at the first frame, so a sheet without charts builds no book; later frames use the
        // same one.
        if (!context.Book)
            context.Book = FormulaBookFor(workbook);
        TRecordPtr<TXlsxChartRecord> record;
        // A missing part still makes a record, so the chart keeps its place in the order.
        if (frame->PartName.empty() || !package.PartExists(frame->PartName)) {
            record = MakeRecord<TXlsxChartRecord>(nullptr);
            record->PartName = frame->PartName;
            record->Error = u"The drawing names no chart part for " + frame->RelationshipId + u".";
        } else {
            // The expected type of the chart part comes from the drawing's relationship; it is
            // passed empty when the id is not found.
            const TRelationship* rel = package.Relationships(frame->DrawingPartName).Find(frame->RelationshipId);
            record = ReadChartPart(package, frame->PartName, rel ? std::u16string_view(rel->Type) : u"", context,
                                   parts);
            if (record->Space)
                AdoptChartPrintSettings(sheet, *record->Space);
        }
        record->Name = frame->Name;
        // A frame without a name is called as Excel calls a new chart.
        if (record->Name.empty() && frame->ShapeId >= 0)
            record->Name = u"Chart " + Utf8ToUtf16(std::to_string(frame->ShapeId));
        // The chart is kept as its error: the caller hears of it.
        if (!record->Error.empty())
            ReportInvalidValue(u"The chart \"" + record->Name + u"\" (part \"" + record->PartName +
                                   u"\") does not read: " + record->Error,
                               fileName);
        // A chart sheet's chart fills the sheet: no cells.
        const TClientAnchor& a = frame->Anchor;
        // Without a valid top left cell the four positions keep their -1.
        if (!sheet.IsChart() && a.Row1 >= 0 && a.Col1 >= 0) {
            record->Row1 = a.Row1;
            record->Col1 = a.Col1;
            record->Row2 = a.Row2;
            record->Col2 = a.Col2;
        }
        sheet.ChartDef->Add(std::move(record));
    }
}

void ResolveXlsxChartTables(TWorkbook& workbook)
{
    // Told once, ahead of the walk, because tokens are replaced in place below.
    NoteFormulaHolderChange();
    for (int32_t s = 0; s < workbook.Sheets->Count(); ++s) {
        TSheet& sheet = *workbook.Sheets->GetSheet(s);
        for (int32_t i = 0; sheet.ChartDef && i < sheet.ChartDef->Count(); ++i) {
            auto* chart = dynamic_cast<TXlsxChartRecord*>(sheet.ChartDef->GetItem(i));
            if (!chart || !chart->Space || !chart->Space->Book)
                continue;
            for (TXlsxChartFormula& f : chart->Space->Formulas) {
                bool tables = false;
                // A formula without tokens did not parse the first time and is not tried again
                // here.
                for (int32_t t = 0; f.Tokens && t < f.Tokens->Count() && !tables; ++t)
                    tables = dynamic_cast<const TStructRefToken*>(f.Tokens->GetToken(t)) != nullptr;
                if (!tables)
                    continue;
                try {
                    // The sheet number is 1-based, so the first sheet passes 1. The assignment
                    // happens only after the parse has returned, so an exception leaves the old
                    // tokens in place.
                    f.Tokens = ParseXlsxChartFormula(*chart->Space->Book, s + 1, f.Text);
                } catch (const Exception&) {
                    // read once already: the first reading stays
                }
            }
        }
    }
}

} // namespace zv
