#pragma once
// The formula cells of a sheet's cell list: the ARRAY and TABLE records of a
// formula, and the stored results of every formula.
#include <cstdint>

#include "formulas/FormulaRecord.h"

namespace zv {

class TCellList;

// The formula of the ARRAY record of the cell (0-based). A row outside the
// list: XlsErr 37; a column outside the sheet: XlsErr 38; a formula cell
// without ARRAY record: XlsErr 8 with the cell; no formula cell: XlsErr 40.
const TParsedTokenList& GetArrayFormula(const TCellList& cells, int32_t row, int32_t col);
// The TABLE record of the cell, with the same checks and errors.
const TTableRecord& GetTableRecord(const TCellList& cells, int32_t row, int32_t col);
// Every formula of the list forgets the result the file stored for it.
void ClearFormulaResults(TCellList& cells);

} // namespace zv
