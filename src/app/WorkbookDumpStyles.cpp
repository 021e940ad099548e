/*
 * Writes the palette entries that differ from the default, then the colours and Latin fonts of the
 * theme. The theme part is written only when the theme record is marked as coming from the file.
 */
#include "app/WorkbookDumpStyles.h"

#include <cstdio>
#include <memory>

#include "app/WorkbookDump.h"
#include "core/DefaultPalette.h"
#include "drawingmodel/theme/ThemeRecord.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "workbook/XlsFile.h"

namespace vf {

namespace {

// The mask drops the alpha byte, so 0xFF00FF00 prints as "00FF00". Six digits and the terminating
// null fit the buffer.
std::string RgbText(zv::TUIColor color)
{
    char text[8];
    std::snprintf(text, sizeof text, "%06X", color.ToArgbUnsigned() & 0xFFFFFFu);
    return text;
}

// In the order of the theme colour indexes cells use.
constexpr const char* SchemeNames[] = {"lt1",     "dk1",     "lt2",     "dk2",     "accent1", "accent2",
                                       "accent3", "accent4", "accent5", "accent6", "hlink",   "folHlink"};

} // namespace

void DumpPaletteAndTheme(zv::TExcelFile& wb, std::string& out)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&wb);
    if (!xls)
        return;
    for (int32_t i = 1; i <= zv::PaletteColorCount; ++i) {
        const zv::TUIColor color = xls->GetPaletteColor(i);
        // Alpha is left out of the comparison, since the default table holds plain RGB. The
        // palette counts from 1 and the table from 0.
        if ((color.ToArgbUnsigned() & 0xFFFFFFu) != zv::DefaultPaletteRgb()[static_cast<size_t>(i - 1)])
            TDumpLine(out, "palette", u"") << i << RgbText(color);
    }
    const auto record = std::dynamic_pointer_cast<zv::TThemeRecord>(xls->Workbook().Globals->ThemeData);
    if (!record || !record->FromFile)
        return;
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(SchemeNames)); ++i)
        TDumpLine(out, "themecolor", u"") << SchemeNames[i] << RgbText(xls->ResolveThemeColor(i).ToColor(xls));
    // Theme font 2 is the major one and 1 the minor one.
    TDumpLine(out, "themefont", u"") << "major" << xls->GetThemeFont(2)->Latin.Typeface;
    TDumpLine(out, "themefont", u"") << "minor" << xls->GetThemeFont(1)->Latin.Typeface;
}

} // namespace vf
