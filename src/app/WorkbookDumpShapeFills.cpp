#include "app/WorkbookDumpShapeFills.h"

#include <cstdio>

#include "app/WorkbookDump.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsShapeFills.h"

namespace vf {

namespace {

constexpr const char* FillKindNames[] = {"none", "solid", "gradient", "picture", "pattern", "group"};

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
    std::string name = kind < std::size(FillKindNames) ? FillKindNames[kind] : "unknown";
    std::string color;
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

std::u16string PictureText(const zv::TBlipFill* picture)
{
    if (!picture)
        return {};
    const zv::TBlip& blip = picture->Blip;
    const std::string rest = " cstate=" + std::to_string(blip.Compression) +
                             " transforms=" + std::to_string(blip.Transforms ? blip.Transforms->Count() : 0);
    return blip.Name + std::u16string(rest.begin(), rest.end());
}

} // namespace

void DumpShapeFills(zv::TExcelFile& wb, int32_t sheet, std::string& out)
{
    const auto* xls = dynamic_cast<const zv::TXlsFile*>(&wb);
    if (!xls)
        return;
    const std::u16string name = wb.GetActiveSheetName();
    for (const zv::TResolvedShapeFill& f : zv::GetResolvedShapeFills(*xls, sheet)) {
        const auto [fillKind, fillColor] = FillText(f.Fill.get(), *xls);
        const auto [lineKind, lineColor] = FillText(f.LineFill.get(), *xls);
        TDumpLine line(out, "shapefill", name);
        line << f.ObjId << f.Name << fillKind << fillColor << lineKind << lineColor;
        line << (f.LineFill ? f.LineWidth : 0) << PictureText(f.Picture.get());
    }
}

} // namespace vf
