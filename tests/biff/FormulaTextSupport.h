#pragma once
// The text of a loaded formula cell, as the workbook object shows it.
#include <string>

#include "formulas/FormulaRecord.h"
#include "formulas/FormulaToText.h"
#include "formulas/FormulaWorkbookReferences.h"
#include "model/CellList.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "platform/Utf.h"

namespace zv::test {

// "" when the cell holds no formula.
inline std::string FormulaText(const TWorkbook& book, int sheet, int row, int col)
{
    const TCellList& cells = *book.Sheets->GetSheet(sheet)->Cells;
    const auto* f = dynamic_cast<const TFormulaRecord*>(cells.GetCell(row, col).GetRecord());
    if (!f)
        return "";
    const TFormulaWorkbookReferences refs(*book.Globals);
    const TFormulaCellListView view(cells);
    return Utf16ToUtf8(
        TFormulaConvertInternalToText::AsString(f->GetTokens(), row, col, &view, &refs, DefaultFormulaDisplaySettings()));
}

} // namespace zv::test
