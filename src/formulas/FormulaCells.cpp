#include "formulas/FormulaCells.h"

#include "core/SheetLimits.h"
#include "core/ZuraVezException.h"
#include "model/CellList.h"

namespace zv {

namespace {

const TFormulaRecord& FormulaAt(const TCellList& cells, int32_t row, int32_t col)
{
    if (row < 0 || row >= cells.Count())
        RaiseXlsAdapterError(XlsErr::InvalidRow, {row});
    if (col < 0 || col > MaxColumn())
        RaiseXlsAdapterError(XlsErr::InvalidColumn, {col});
    const auto* formula = dynamic_cast<const TFormulaRecord*>(cells.GetCell(row, col).GetRecord());
    if (!formula)
        RaiseXlsAdapterError(XlsErr::SharedFormulaNotFound);
    return *formula;
}

} // namespace

const TParsedTokenList& GetArrayFormula(const TCellList& cells, int32_t row, int32_t col)
{
    const TFormulaRecord& formula = FormulaAt(cells, row, col);
    if (!formula.Array || !formula.Array->Tokens)
        RaiseXlsAdapterError(XlsErr::UnsupportedFormulaAt, {row, col, 1});
    return *formula.Array->Tokens;
}

const TTableRecord& GetTableRecord(const TCellList& cells, int32_t row, int32_t col)
{
    const TFormulaRecord& formula = FormulaAt(cells, row, col);
    if (!formula.Table)
        RaiseXlsAdapterError(XlsErr::UnsupportedFormulaAt, {row, col, 1});
    return *formula.Table;
}

void ClearFormulaResults(TCellList& cells)
{
    for (int32_t row = 0; row < cells.Count(); ++row) {
        const TCellAndRowRecordList* list = cells.GetRowList(row);
        for (int32_t i = 0; list && i < list->Count(); ++i)
            if (auto* formula = dynamic_cast<TFormulaRecord*>(list->GetCell(i).GetRecord()))
                formula->SetResult(TSingleFormulaValue::CreateEmpty());
    }
}

} // namespace zv
