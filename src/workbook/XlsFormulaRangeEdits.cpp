#include "workbook/XlsFormulaRangeEdits.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/CellAddress.h"
#include "platform/Exception.h"
#include "formulas/FormulaWorkbookReferences.h"
#include "model/CellList.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "workbook/XlsFile.h"

namespace zv {

std::function<bool(int32_t)> ExternSheetTest(const TXlsFile& xls, int32_t sheet)
{
    // The extern sheets as the formulas see them now: those the file
    // stored and those added since (a formula entered with a 3D reference).
    auto edited = std::make_shared<std::vector<bool>>(static_cast<size_t>(std::max(xls.GetExternSheetCount(), 0)));
    const TFormulaWorkbookReferences stored(*xls.Workbook().Globals);
    const std::u16string prefix = TCellAddress::QuoteSheetName(xls.GetSheetName(sheet)) + u"!";
    for (size_t i = 0; i < edited->size(); ++i) {
        const TExternSheetView view = xls.GetExternSheet(static_cast<int32_t>(i));
        bool names = OneLocalSheet(view) == sheet - 1;
        try {
            names = names || stored.GetSheetPrefix(static_cast<int32_t>(i), false) == prefix;
        } catch (const Exception&) {
            // an extern sheet the stored references do not have names no sheet there
        }
        (*edited)[i] = names;
    }
    return [edited](int32_t externSheet) {
        return externSheet >= 0 && static_cast<size_t>(externSheet) < edited->size() &&
               (*edited)[static_cast<size_t>(externSheet)];
    };
}

void ArrangeOtherSheetsFormulas(TXlsFile& xls, int32_t sheet, const TRangeEdit& edit)
{
    const TArrangeScope scope{false, ExternSheetTest(xls, sheet)};
    const TSheetList& sheets = *xls.Workbook().Sheets;
    for (int32_t i = 0; i < sheets.Count(); ++i)
        if (i != sheet - 1 && sheets.GetSheet(i)->Cells)
            sheets.GetSheet(i)->Cells->ArrangeFormulas(edit, scope);
}

} // namespace zv
