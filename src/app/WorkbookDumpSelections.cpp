/*
 * Writes the active sheet's selection, one line for each pane that has one. The panes are visited
 * by index, and the ranges of a pane are joined with blanks.
 */
#include "app/WorkbookDumpSelections.h"

#include "app/WorkbookDump.h"
#include "model/Sheet.h"
#include "model/Window.h"
#include "workbook/XlsFile.h"

namespace vf {

void DumpSelections(zv::TExcelFile& wb, int32_t, std::string& out)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&wb);
    // A sheet without window settings has no selection to give.
    if (!xls || !xls->ActiveSheet().Window)
        return;
    const zv::TSheetSelection& selection = xls->ActiveSheet().Window->Selection;
    const std::u16string name = wb.GetActiveSheetName();
    for (int32_t pane = 0; pane < zv::TSheetSelection::PaneCount; ++pane) {
        const zv::TPaneSelection* p = selection.GetPane(pane);
        if (!p)
            continue;
        std::u16string ranges;
        for (const zv::TXlsCellRange& r : p->Ranges)
            ranges += (ranges.empty() ? u"" : u" ") + RangeText(r.Top, r.Left, r.Bottom, r.Right);
        // The active cell is stored counting from 0 and so is shifted by one, whereas the ranges
        // above are used as they stand.
        TDumpLine(out, "selection", name) << pane << RangeText(p->ActiveRow + 1, p->ActiveCol + 1, p->ActiveRow + 1,
                                                                p->ActiveCol + 1)
                                          << p->ActiveRangeIndex << ranges;
    }
}

} // namespace vf
