/*
 * Writes the stored window records: the book windows first, then code page and country, then the
 * view of each sheet in workbook order. It goes through all sheets by index and does not change
 * the active one. Optional records that are absent leave their fields empty, so the columns keep
 * their places.
 */
#include "app/WorkbookDumpWindows.h"

#include <cstdio>

#include "app/WorkbookDump.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "workbook/XlsFile.h"

namespace vf {

namespace {

// Keeps the low 16 bits, so a negative value does not print eight digits: -1 gives "FFFF".
std::string Hex4(int32_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value) & 0xFFFFu);
    return text;
}

// The separator goes before each value but the first: 3 and 4 with '/' give "3/4".
std::string Joined(std::initializer_list<int32_t> values, char separator)
{
    std::string text;
    for (int32_t v : values)
        text += (text.empty() ? "" : std::string(1, separator)) + std::to_string(v);
    return text;
}

void DumpSheetWindow(const zv::TSheet& sheet, const std::u16string& name, std::string& out)
{
    // Without a WINDOW2 record the sheet gets no line at all, even if it has other view records.
    if (!sheet.Window || !sheet.Window->Window2)
        return;
    const zv::TWindow& w = *sheet.Window;
    const zv::TWindow2Record& w2 = *w.Window2;
    TDumpLine line(out, "window", name);
    // As stored: a chart sheet's options in force are not what its file says.
    line << Hex4(w2.GetWord(0)) << w2.GetTopRow() << w2.GetLeftCol();
    // With bit 0x0020 set the gridline colour is automatic, and the stored index is not printed.
    if ((w2.GetWord(0) & 0x0020) != 0)
        line << "auto";
    else
        line << w2.GetGridLinesColorIndex();
    line << w2.GetPageBreakZoom() << w2.GetNormalZoom();
    line << (w.Scl ? Joined({w.Scl->GetNumerator(), w.Scl->GetDenominator()}, '/') : "");
    line << (w.Plv ? Joined({w.Plv->GetZoom(), w.Plv->GetFlags()}, '/') : "");
    const zv::TPaneRecord* p = w.Pane.get();
    line << (p ? Joined({p->GetSplitX(), p->GetSplitY(), p->GetTopRow(), p->GetLeftCol(), p->GetActivePane()}, ',')
               : "");
}

} // namespace

void DumpBookWindows(zv::TExcelFile& wb, std::string& out)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&wb);
    if (!xls)
        return;
    const zv::TWorkbookGlobals& g = *xls->Workbook().Globals;
    int32_t number = 0;
    for (const auto& w : g.Window1)
        TDumpLine(out, "window1", u"") << ++number << w->GetX() << w->GetY() << w->GetWidth() << w->GetHeight()
                                       << Hex4(w->GetOptions()) << w->GetActiveSheet() << w->GetFirstTab()
                                       << w->GetSelectedTabs() << w->GetTabRatio();
    // One of the two records is enough for the line; each field checks its own record.
    if (g.CodePage || g.Country)
        TDumpLine(out, "codepage", u"") << (g.CodePage ? std::to_string(g.CodePage->GetCodePage()) : "")
                                        << (g.Country ? std::to_string(g.Country->GetUserInterfaceCountry()) : "")
                                        << (g.Country ? std::to_string(g.Country->GetSystemCountry()) : "");
    for (int32_t i = 0; i < xls->Workbook().Sheets->Count(); ++i)
        DumpSheetWindow(*xls->Workbook().Sheets->GetSheet(i), wb.GetSheetName(i + 1), out);
}

} // namespace vf
