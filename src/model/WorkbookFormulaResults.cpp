// The stored results of a workbook's formulas: forgotten, or made the
// cells' values.
#include <set>
#include <utility>
#include <vector>

#include "core/CellValue.h"
#include "core/SingleFormulaValue.h"
#include "model/CellList.h"
#include "model/Workbook.h"

namespace zv {

namespace {

// A formula's result as the plain value of its cell (XF kept).
void StoreResultAsValue(TCellList& cells, int32_t row, int32_t col, int32_t xf, const TSingleFormulaValue& result)
{
    const TCellValue value = TCellValue::FromSingleFormulaValue(result);
    switch (value.Kind()) {
    case TCellValueKind::Number:
        cells.SetNumberValue(row, col, xf, value.AsNumber());
        return;
    case TCellValueKind::DateTime:
        cells.SetNumberValue(row, col, xf, result.AsDateTime());
        return;
    case TCellValueKind::StringValue:
        cells.SetText(row, col, xf, value.ToStringValue());
        return;
    case TCellValueKind::Boolean:
        cells.SetBooleanValue(row, col, xf, value.AsBoolean());
        return;
    case TCellValueKind::Error:
        cells.SetErrorValue(row, col, xf, static_cast<int32_t>(value.AsError()));
        return;
    default:
        cells.SetEmptyValue(row, col, xf);
        return;
    }
}

} // namespace

void TWorkbook::ClearFormulaResults()
{
    for (int32_t i = 0; i < Sheets->Count(); ++i)
        if (const TSheet* sheet = Sheets->GetSheet(i); sheet->Cells)
            sheet->Cells->FormulaCache().ClearResults();
}

void TWorkbook::ConvertFormulasToValues(int32_t sheetIndex, bool onlyExternal, const TExternSheetTest& external)
{
    TCellList* cells = Sheets->GetSheet(sheetIndex)->Cells.get();
    if (!cells)
        return;
    struct TConverted {
        int32_t Row, Col;
        TSingleFormulaValue Result;
    };
    // Collected first: storing a value changes the rows the walk reads.
    std::vector<TConverted> converted;
    // Top-left cells of array formulas that go: the other cells of the
    // array (later in the walk) name them and go with them.
    std::set<std::pair<int32_t, int32_t>> arrays;
    cells->FormulaCache().ForEach([&](int32_t row, int32_t col, TBaseRowColRecord& formula) {
        int32_t masterRow, masterCol;
        const bool part = formula.GetSharedKey(masterRow, masterCol) && (masterRow != row || masterCol != col);
        if (onlyExternal && !(part ? arrays.contains({masterRow, masterCol}) : formula.UsesExternSheet(external)))
            return;
        if (!part)
            arrays.insert({row, col});
        const TSingleFormulaValue* result = formula.StoredResult();
        converted.push_back({row, col, result ? *result : TSingleFormulaValue::CreateEmpty()});
    });
    for (const TConverted& c : converted)
        StoreResultAsValue(*cells, c.Row, c.Col, cells->GetXF(c.Row, c.Col), c.Result);
}

} // namespace zv
