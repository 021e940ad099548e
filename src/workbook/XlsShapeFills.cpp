/*
 * Resolves the fills, lines and pictures of a sheet's drawing objects against the workbook's
 * theme, from the records kept in the sheet's OtherRecords. The list query and the single query
 * both find the sheet by a 1-based number and put a record through Resolve, so they answer alike
 * for the same record. Nothing is cached here: a call walks the records and asks for the theme
 * anew.
 */
#include "workbook/XlsShapeFills.h"

#include <algorithm>

#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "openxml/XlsxControls.h"
#include "openxml/XlsxShapeFillRecord.h"
#include "openxml/XlsxSheetObjects.h"
#include "workbook/XlsFile.h"

namespace zv {

namespace {

// Turns the callers' 1-based number into the list's 0-based one: sheet 1 reads index 0. A workbook
// without a sheet list gives null, which both queries take as having no records.
const TSheet* SheetAt(const TXlsFile& xls, int32_t sheet)
{
    const TWorkbook& book = xls.Workbook();
    return book.Sheets ? book.Sheets->GetSheet(sheet - 1) : nullptr;
}

TResolvedShapeFill Resolve(const TXlsxShapeFillRecord& record, const TTheme* theme)
{
    TResolvedShapeFill r;
    r.ObjId = record.ObjId;
    r.Name = record.Name;
    r.Fill = record.Fill ? record.Fill->GetFillFor(theme) : NewNoFill();
    if (record.Line) {
        r.LineFill = record.Line->GetLineFillFor(theme);
        r.LineWidth = record.Line->GetWidth(theme, DefaultLineWidth());
    }
    r.Picture = record.Picture;
    return r;
}

} // namespace

const TXlsxShapeFillRecord* FindShapeFillRecord(const TSheet& sheet, int32_t objId)
{
    for (int32_t i = 0; sheet.OtherRecords && i < sheet.OtherRecords->Count(); ++i)
        if (const auto* r = dynamic_cast<const TXlsxShapeFillRecord*>(sheet.OtherRecords->GetItem(i)); r && r->ObjId == objId)
            return r;
    return nullptr;
}

TKeptShapeRecords TKeptShapeRecords::Of(const TSheet& sheet)
{
    TKeptShapeRecords kept;
    for (int32_t i = 0; sheet.OtherRecords && i < sheet.OtherRecords->Count(); ++i) {
        const TBaseRecord* record = sheet.OtherRecords->GetItem(i);
        // try_emplace keeps the first record of an id: of two fills for object 5 the later is
        // passed over, the same choice FindShapeFillRecord makes. The pointers are borrowed and
        // hold only while the sheet keeps those records.
        if (const auto* fill = dynamic_cast<const TXlsxShapeFillRecord*>(record))
            kept.Fills.try_emplace(fill->ObjId, fill);
        else if (const auto* frame = dynamic_cast<const TXlsxGraphicFrameRecord*>(record))
            kept.Frames.try_emplace(frame->ObjId, frame);
        else if (const auto* link = dynamic_cast<const TXlsxTextLinkRecord*>(record))
            kept.TextLinks[link->ObjId].push_back(link);
        else if (const auto* control = dynamic_cast<const TXlsxControlRecord*>(record))
            kept.Controls.try_emplace(control->ObjId, control);
    }
    return kept;
}

std::vector<TResolvedShapeFill> GetResolvedShapeFills(const TXlsFile& xls, int32_t sheet)
{
    std::vector<TResolvedShapeFill> fills;
    const TSheet* model = SheetAt(xls, sheet);
    if (!model || !model->OtherRecords)
        return fills;
    const ITheme theme = xls.GetTheme();
    for (int32_t i = 0; i < model->OtherRecords->Count(); ++i)
        if (const auto* r = dynamic_cast<const TXlsxShapeFillRecord*>(model->OtherRecords->GetItem(i)))
            fills.push_back(Resolve(*r, theme.get()));
    // Stable, so records sharing an object id stay in record order. All of them are listed here,
    // while GetResolvedShapeFill answers the first alone.
    std::stable_sort(fills.begin(), fills.end(),
                     [](const TResolvedShapeFill& a, const TResolvedShapeFill& b) { return a.ObjId < b.ObjId; });
    return fills;
}

bool GetResolvedShapeFill(const TXlsFile& xls, int32_t sheet, int32_t objId, TResolvedShapeFill& result)
{
    const TSheet* model = SheetAt(xls, sheet);
    const TXlsxShapeFillRecord* record = model ? FindShapeFillRecord(*model, objId) : nullptr;
    if (!record)
        return false;
    result = Resolve(*record, xls.GetTheme().get());
    return true;
}

} // namespace zv
