#include "workbook/XlsFormulaRangeEdits.h"

#include <memory>
#include <string>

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
    auto references = std::make_shared<const TFormulaWorkbookReferences>(*xls.Workbook().Globals);
    const std::u16string prefix = TCellAddress::QuoteSheetName(xls.GetSheetName(sheet)) + u"!";
    return [references, prefix](int32_t externSheet) {
        try {
            return references->GetSheetPrefix(externSheet, false) == prefix;
        } catch (const Exception&) {
            return false;  // an extern sheet the book does not have names no sheet
        }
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
