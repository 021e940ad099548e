#include "workbook/XlsFormulaRangeEdits.h"

#include <memory>
#include <vector>

#include "formulas/FormulaBook.h"
#include "formulas/WorkbookNames.h"
#include "model/CellList.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "workbook/XlsFile.h"

namespace zv {

std::function<bool(int32_t)> ExternSheetTest(const TXlsFile& xls, int32_t sheet)
{
    // Each entry is looked at when first asked about, in the table as the
    // formulas see it then: those the file stored and those added since (a
    // formula entered with a 3D reference). Reading the whole table here
    // cost every range edit the count of sheets, names and entries.
    auto answers = std::make_shared<std::vector<int8_t>>();
    const TXlsFile* file = &xls;
    return [file, sheet, answers](int32_t externSheet) {
        if (externSheet < 0 || externSheet >= file->GetExternSheetCount())
            return false;
        const auto at = static_cast<size_t>(externSheet);
        if (at >= answers->size())
            answers->resize(at + 1, -1);
        int8_t& known = (*answers)[at];
        if (known < 0)
            known = OneLocalSheet(file->GetExternSheet(externSheet)) == sheet - 1 ? 1 : 0;
        return known == 1;
    };
}

bool ExternSheetNamesSheet(const TXlsFile& xls, int32_t sheet)
{
    // A book of formulas finds the entry in its index; a table read from
    // the records is walked.
    if (const auto* book = dynamic_cast<const TFormulaBook*>(xls.Workbook().Globals->TextFormulaGlobals.get()))
        return book->FindExternSheet(-1, sheet - 1, sheet - 1) >= 0;
    for (int32_t i = 0; i < xls.GetExternSheetCount(); ++i)
        if (OneLocalSheet(xls.GetExternSheet(i)) == sheet - 1)
            return true;
    return false;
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
