/*
 * Writes how drawing objects are filled and outlined, in two forms. One reports the fills kept in
 * the sheet's shape fill records, joined by object id with the anchor, type and text found in the
 * drawing tree. The other reports the resolved fills, with line width and picture details. Both
 * share the helpers that turn a fill into a kind and a colour.
 */
#include "app/WorkbookDumpShapeFills.h"

#include <cstdio>
#include <map>

#include "app/WorkbookDump.h"
#include "drawing/officeart/EscherRecord.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/DrawingObjects.h"
#include "drawing/sheetdrawing/ObjRecord.h"
#include "drawing/sheetdrawing/TxoRecord.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "openxml/XlsxShapeFillRecord.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsShapeFills.h"

namespace vf {

namespace {

// Indexed by the numeric fill type, so the order has to follow that enumeration.
constexpr const char* FillKindNames[] = {"none", "solid", "gradient", "picture", "pattern", "group"};

// Resolves the colour through the workbook and gives eight hex digits; with the closing zero that
// takes 9 of the 12 characters.
std::string ArgbText(const zv::TDrawingColor& color, const zv::TXlsFile& xls)
{
    char text[12];
    std::snprintf(text, sizeof text, "%08X", color.ToColor(&xls).ToArgbUnsigned());
    return text;
}

// The kind of the fill and the colour (or picture part) that stands for it.
std::pair<std::string, std::u16string> FillText(const zv::TFillStyle* fill, const zv::TXlsFile& xls)
{
    if (!fill)
        return {"none", u""};
    const auto kind = static_cast<size_t>(fill->GetFillType());
    // A fill type beyond the table is named "unknown" rather than read out of bounds.
    std::string name = kind < std::size(FillKindNames) ? FillKindNames[kind] : "unknown";
    std::string color;
    // A gradient is represented by its first stop and a pattern by its foreground colour. A
    // gradient without stops, or a fill of another class, keeps its kind with an empty colour.
    if (const auto* solid = dynamic_cast<const zv::TSolidFill*>(fill))
        color = ArgbText(solid->GetColor(), xls);
    else if (const auto* gradient = dynamic_cast<const zv::TGradientFill*>(fill); gradient && !gradient->GetStops().empty())
        color = ArgbText(gradient->GetStops().front().Color(), xls);
    else if (const auto* pattern = dynamic_cast<const zv::TPatternFill*>(fill))
        color = ArgbText(pattern->GetForeColor(), xls);
    else if (const auto* blip = dynamic_cast<const zv::TBlipFill*>(fill))
        return {name, blip->Blip.Name};
    return {name, std::u16string(color.begin(), color.end())};
}

// Gives the picture's name, its compression value and the number of transforms, which is 0 when
// there is no transform list; no picture gives an empty text.
std::u16string PictureText(const zv::TBlipFill* picture)
{
    if (!picture)
        return {};
    const zv::TBlip& blip = picture->Blip;
    const std::string rest = " cstate=" + std::to_string(blip.Compression) +
                             " transforms=" + std::to_string(blip.Transforms ? blip.Transforms->Count() : 0);
    return blip.Name + std::u16string(rest.begin(), rest.end());
}

// A fill as the file gave it: "none" when switched off, "default" for
// one without a fill of its own, a solid fill's colour ("sys21" for a
// system colour, else ARGB), other fills by kind.
std::string StoredFillText(bool on, const zv::TFillStyle* fill, const zv::TXlsFile& xls)
{
    // The switch wins over the fill, so a fill that is present but turned off still reads "none".
    if (!on)
        return "none";
    if (!fill)
        return "default";
    if (const auto* solid = dynamic_cast<const zv::TSolidFill*>(fill)) {
        const zv::TDrawingColor& color = solid->GetColor();
        // A system colour is kept by its number, since resolving it to ARGB would hide that the
        // file referred to the system.
        if (color.GetColorType() == zv::TDrawingColorType::System)
            return "sys" + std::to_string(color.GetSystem());
        return ArgbText(color, xls);
    }
    return FillText(fill, xls).first;
}

// The defaults describe an object about which nothing was found. Text points into the drawing tree
// and is not owned, so it must not outlive the workbook's drawing.
struct TObjectFacts {
    zv::TClientAnchor Anchor = zv::TClientAnchor::CreateUnset();
    int32_t Type = -1;
    const zv::TTxo* Text = nullptr;
};

// The sheet's objects by object id: anchor, type and own text.
std::map<int32_t, TObjectFacts> ObjectFacts(const zv::TXlsFile& xls, const zv::TSheet& sheet)
{
    std::map<int32_t, TObjectFacts> facts;
    const zv::TEscherContainerRecord* root = xls.Drawings().Tree(xls.Workbook(), sheet).Root();
    if (!root)
        return facts;
    zv::ForEachEscherRecord(*root, [&](const zv::TEscherRecord& r, int) {
        const auto* data = dynamic_cast<const zv::TEscherClientDataRecord*>(&r);
        // Text box records are ruled out here, so that an object is entered through its client
        // data record alone.
        const zv::TObjRecord* obj = data && !dynamic_cast<const zv::TEscherClientTextBoxRecord*>(data)
                                        ? zv::ObjOf(*data)
                                        : nullptr;
        if (!obj || !data->Parent)
            return;
        // Creates the entry on first sight; a second object with the same id would write over the
        // type, and over the anchor and text where it has them.
        TObjectFacts& f = facts[obj->GetObjId()];
        f.Type = obj->GetObjType();
        // The anchor and the text box are siblings of the client data record, hence the walk over
        // the parent's children.
        for (const auto& child : data->Parent->Children) {
            if (const auto* anchor = dynamic_cast<const zv::TEscherImageAnchorRecord*>(child.get()))
                f.Anchor = anchor->GetAnchor();
            // The text is taken only when the shape has a text box record of its own; otherwise
            // the pointer stays null.
            if (dynamic_cast<const zv::TEscherClientTextBoxRecord*>(child.get()))
                f.Text = zv::TextOf(*data);
        }
    });
    return facts;
}

} // namespace

void DumpObjectLooks(zv::TExcelFile& wb, int32_t sheet, std::string& out)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&wb);
    const zv::TSheet* model = xls ? xls->Workbook().Sheets->GetSheet(sheet - 1) : nullptr;
    if (!model || !model->OtherRecords)
        return;
    std::map<int32_t, TObjectFacts> facts;
    const std::u16string name = wb.GetActiveSheetName();
    for (int32_t i = 0; i < model->OtherRecords->Count(); ++i) {
        const auto* r = dynamic_cast<const zv::TXlsxShapeFillRecord*>(model->OtherRecords->GetItem(i));
        if (!r)
            continue;
        // The drawing tree is walked only once a shape fill record turns up, so sheets without one
        // skip that work.
        if (facts.empty())
            facts = ObjectFacts(*xls, *model);
        const auto found = facts.find(r->ObjId);
        // A fill record whose object is not in the drawing is passed over without a line.
        if (found == facts.end())
            continue;
        const TObjectFacts& f = found->second;
        const zv::TClientAnchor& a = f.Anchor;
        // "-" means the record says nothing about the fill, which differs from "none", where it is
        // switched off. The line field below follows the same rule.
        const std::string fill = r->Fill ? StoredFillText(r->Fill->HasFill, r->Fill->Fill.get(), *xls) : "-";
        const std::string line =
            r->Line ? StoredFillText(r->Line->HasLine, r->Line->Line ? r->Line->Line->Fill.get() : nullptr, *xls) : "-";
        TDumpLine dump(out, "objectlook", name);
        dump << (a.IsSet() ? RangeText(a.Row1 + 1, a.Col1 + 1, a.Row2 + 1, a.Col2 + 1) : u"") << f.Type << fill << line;
        // Two three-bit fields are cut from the text options, at bits 1 and 4: options of 0x32
        // give 1 and 3. Objects without text get three empty fields in the same places.
        if (f.Text)
            dump << ((f.Text->Options >> 1) & 7) << ((f.Text->Options >> 4) & 7) << f.Text->Text;
        else
            dump << u"" << u"" << u"";
    }
}

void DumpShapeFills(zv::TExcelFile& wb, int32_t sheet, std::string& out)
{
    const auto* xls = dynamic_cast<const zv::TXlsFile*>(&wb);
    if (!xls)
        return;
    const std::u16string name = wb.GetActiveSheetName();
    // The sheet number selects the fills, but the name comes from the active sheet, so the two
    // have to agree.
    for (const zv::TResolvedShapeFill& f : zv::GetResolvedShapeFills(*xls, sheet)) {
        const auto [fillKind, fillColor] = FillText(f.Fill.get(), *xls);
        const auto [lineKind, lineColor] = FillText(f.LineFill.get(), *xls);
        TDumpLine line(out, "shapefill", name);
        line << f.ObjId << f.Name << fillKind << fillColor << lineKind << lineColor;
        // The width counts only with a line fill; without one it is written as 0, whatever the
        // resolved fill holds.
        line << (f.LineFill ? f.LineWidth : 0) << PictureText(f.Picture.get());
    }
}

} // namespace vf
