/*
 * Lists the cells of one sheet whose look conditional formatting changes, one cflook line a cell.
 * A copy of the cell's own format goes through the evaluator and is then compared with the
 * original. Fill, font colour, data bar and icon each become text, with "-" for no change; the bar
 * and icon helpers and the final filter must agree on that mark.
 */
#include "app/WorkbookDumpConditionalLooks.h"

#include "app/WorkbookDump.h"
#include "core/ZvFormat.h"
#include "openxml/XlsxConditionalFormats.h"
#include "platform/DateTime.h"
#include "platform/Utf.h"
#include "workbook/ConditionalFormatLooks.h"
#include "workbook/XlsFile.h"

#include <cstdio>

namespace vf {

namespace {

// Alpha is kept, so opaque red is "FFFF0000".
std::string Argb(zv::TUIColor color)
{
    char text[12];
    std::snprintf(text, sizeof text, "%08X", color.ToArgbUnsigned());
    return text;
}

std::string Fraction(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// A drawn bar from 0 to 0.5 in opaque blue gives "0.000-0.500/FF0000FF".
std::string BarText(const zv::TDataBarDrawInfo& bar)
{
    if (!bar.Drawn)
        return "-";
    return Fraction(bar.Extent[0]) + '-' + Fraction(bar.Extent[2]) + '/' + Argb(bar.FillColor);
}

std::string IconText(const zv::TIconDrawInfo& icon)
{
    if (!icon.HasIcon)
        return "-";
    return zv::Utf16ToUtf8(zv::IconSetName(icon.CustomIcon.IconSet)) + ':' +
           std::to_string(icon.CustomIcon.IconIndex);
}

} // namespace

void DumpConditionalLooks(zv::TExcelFile& wb, int32_t sheet, std::string& out)
{
    // The result can depend on the day of the run; a comparison that must repeat needs
    // DumpConditionalLooksAt with a fixed date.
    DumpConditionalLooksAt(wb, sheet, zv::Today(), out);
}

void DumpConditionalLooksAt(zv::TExcelFile& wb, int32_t sheet, double today, std::string& out)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&wb);
    if (!xls || xls->GetConditionalFormatCount() == 0)
        return;
    const std::u16string name = wb.GetSheetName(sheet);
    zv::TConditionalFormatEvaluator evaluator(*xls, today);
    const int32_t rows = wb.GetSheetRowCount(sheet);
    for (int32_t r = 1; r <= rows; ++r) {
        const int32_t count = wb.ColCountInRow(sheet, r);
        for (int32_t i = 1; i <= count; ++i) {
            const int32_t c = wb.ColFromIndex(sheet, r, i);
            const zv::TZvFormat base = wb.GetCellFormatRecord(r, c);
            // Apply changes look in place, so base must stay untouched for the comparison.
            zv::TZvFormat look = base;
            zv::TDrawingConditionalFormat drawing;
            if (!evaluator.Apply(r, c, look, &drawing))
                continue;
            // Colours compare as shown: an automatic font colour is the
            // theme's black text.
            const std::string fill = Argb(look.Fill.FgColor.ToColor(xls));
            // A change of pattern alone counts too, and the colour is then written even if it
            // equals the base's.
            const bool sameFill =
                look.Fill.Pattern == base.Fill.Pattern && fill == Argb(base.Fill.FgColor.ToColor(xls));
            const std::string font = Argb(look.Font.Color.ToColor(xls));
            const bool sameFont = font == Argb(base.Font.Color.ToColor(xls));
            const std::string bar = BarText(drawing.DataBar), icon = IconText(drawing.Icon);
            // A match that changes only, say, bold gives no line.
            if (sameFill && sameFont && bar == "-" && icon == "-")
                continue;
            TDumpLine(out, "cflook", name) << RangeText(r, c, r, c) << (sameFill ? "-" : fill)
                                           << (sameFont ? "-" : font) << bar << icon;
        }
    }
}

} // namespace vf
