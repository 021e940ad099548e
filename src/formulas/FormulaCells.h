#pragma once
// The formula cells of a sheet's cell list: the ARRAY and TABLE records of a
// formula, and the stored results of every formula.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "core/CellAddress.h"
#include "core/Formula.h"
#include "core/XlsCellRange.h"
#include "formulas/FormulaRecord.h"

namespace zv {

class TCellList;

// The tokens of the formula cell (0-based); nil for any other cell.
const TParsedTokenList* GetFormulaTokens(const TCellList& cells, int32_t row, int32_t col);
// The formula of the ARRAY record of the cell (0-based). A row outside the
// list: XlsErr 37; a column outside the sheet: XlsErr 38; a formula cell
// without ARRAY record: XlsErr 8 with the cell; no formula cell: XlsErr 40.
const TParsedTokenList& GetArrayFormula(const TCellList& cells, int32_t row, int32_t col);
// The TABLE record of the cell, with the same checks and errors.
const TTableRecord& GetTableRecord(const TCellList& cells, int32_t row, int32_t col);

// A data table as the TABLE record of its top-left formula cell gives it,
// 1-based. An input cell the table does not use, or one that was deleted,
// is the null address.
struct TDataTableInfo {
    TXlsCellRange Range = TXlsCellRange::CreateNull();
    TCellAddress RowInput;
    TCellAddress ColInput;
};
// The data table of a cell (0-based) that holds a formula with a TABLE
// record; an empty info (null range) for any other cell, a cell outside the
// sheet included.
TDataTableInfo GetDataTableInfo(const TCellList& cells, int32_t row, int32_t col);

// The range (0-based) becomes a what-if data table: every cell a formula
// of one tTbl naming the top-left cell, which holds the TABLE record, each
// cell keeping its XF. Input cells 0-based, the row input first; a column
// below 0 for one the table does not use. Neither used: ZvErr 6; a range
// past the sheet: XlsErr 37 / 38, nothing stored.
void SetDataTable(TCellList& cells, const TXlsCellRange& range, int32_t rowInputRow, int32_t rowInputCol,
                  int32_t colInputRow, int32_t colInputCol, const std::shared_ptr<TFunctionCache>& cache);

// How formula texts become cell formulas.
struct TFormulaSetContext {
    std::shared_ptr<TFunctionCache> Cache;
    // The tokens of a formula text ("=..."), written at the 0-based cell;
    // a text that is no formula raises the parser's error.
    std::function<std::unique_ptr<TParsedTokenList>(std::u16string_view text, int32_t row, int32_t col)> Parse;
};

// Stores a formula at the 0-based cell (the XF as the cell list's setters
// take it). "{=TABLE(row input,column input)}" with a span fills the span
// with cells of one tTbl naming its top-left cell, which holds the TABLE
// record; any other "{...}" with a span fills it with cells of one tExp,
// the top-left one holding the ARRAY record with the parsed formula; such a
// formula whose span is not at its top-left cell only sets the XF. Other
// formulas are parsed for the cell. A span past the sheet: XlsErr 37 / 38,
// nothing stored.
void SetFormula(TCellList& cells, int32_t row, int32_t col, int32_t xf, const TFormula& formula,
                const TFormulaSetContext& context);

} // namespace zv
