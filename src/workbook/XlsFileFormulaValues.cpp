// Formula cells turned into their stored results.
#include "workbook/XlsFile.h"

#include "formulas/WorkbookNames.h"
#include "model/Workbook.h"

namespace zv {

void TXlsFile::ConvertFormulasToValues(bool onlyExternal, bool recalcFirst)
{
    CheckOpen();
    if (recalcFirst)
        Recalc();
    const IWorkbookNames& names = formulaText_.Names(*workbook_->Globals);
    // An extern sheet of this workbook, or an add-in's functions, is no
    // reference to another workbook.
    const auto otherBook = [&names](int32_t externSheet) {
        if (externSheet < 0 || externSheet >= names.ExternSheetCount())
            return false;
        const TExternSheetView view = names.ExternSheetAt(externSheet);
        return view.External && !view.AddIn;
    };
    workbook_->ConvertFormulasToValues(GetActiveSheetIndex() - 1, onlyExternal, otherBook);
    Touch();
}

} // namespace zv
