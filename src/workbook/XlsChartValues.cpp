#include <algorithm>
#include <cstdint>

#include "core/CellValue.h"
#include "core/Formula.h"
#include "drawingmodel/chart/ChartTree.h"
#include "formulas/FormulaBook.h"
#include "formulas/ParsedTokens.h"
#include "formulas/WorkbookNames.h"
#include "openxml/XlsxChartSpace.h"
#include "workbook/ReferenceEvaluator.h"
#include "workbook/XlsChartAccess.h"
#include "workbook/XlsFile.h"

namespace zv {

namespace {

// The n-th SERIES of the chart (file order, as DeleteChartSeries counts).
const TChartSeriesRecord* NthSeries(const TChartDef& def, int32_t n)
{
    const TChartRecord* top = def.ChartRecord();
    int32_t seen = 0;
    for (size_t i = 0; top && n >= 0 && i < top->Children.size(); ++i)
        if (top->Children[i]->Id == chartid::Series && seen++ == n)
            return dynamic_cast<const TChartSeriesRecord*>(top->Children[i].get());
    return nullptr;
}

// The cells of one sheet's rectangle (0-based, as tokens hold it), row by
// row; the part past the cells the sheet holds reads empty and is not
// visited, so a whole-column link costs what the sheet has.
void AddArea(const TXlsFile& file, const TSheetArea& area, TChartLinkValues& out)
{
    const int32_t sheet = area.Sheet;
    const int32_t lastRow = std::min(area.Rect.LastRow + 1, file.GetSheetRowCount(sheet));
    const int32_t lastCol = std::min(area.Rect.LastCol + 1, file.GetUsedColCount(sheet, false));
    for (int32_t row = area.Rect.FirstRow + 1; row <= lastRow; ++row)
        for (int32_t col = area.Rect.FirstCol + 1; col <= lastCol; ++col) {
            int32_t xf = -1;
            TCellValue value = file.GetSheetCellValueWithXF(sheet, row, col, xf);
            if (value.IsFormula())
                value = TCellValue::FromSingleFormulaValue(value.AsFormula().Result());
            out.Values.push_back({std::move(value), file.GetCellXFFormatString(xf)});
        }
}

} // namespace

TChartLinkValues EvaluateChartLink(const TXlsFile& file, const TParsedTokenList& tokens, int32_t sheet,
                                   const IWorkbookNames& names)
{
    const TLinkOperands link = TReferenceEvaluator(file).LinkOperands(tokens, names, sheet);
    TChartLinkValues out;
    out.Error = link.Error;
    for (const TFormulaOperand& operand : link.Operands) {
        if (operand.Kind == TFormulaOperand::Value)
            out.Values.push_back({operand.Constant, u"General"});
        else
            AddArea(file, operand.Cells, out);
    }
    return out;
}

TChartLinkValues TChartAccess::GetSeriesValues(int32_t n, uint8_t linkId) const
{
    TChartLinkValues out;
    const TChartSeriesRecord* series = Binary && Binary->Def ? NthSeries(*Binary->Def, n) : nullptr;
    const TChartAIRecord* link = series ? series->Link(linkId) : nullptr;
    if (!link)
        return out;
    if (link->ReferenceType == TChartAIRecord::RefText) {
        const TChartSeriesTextRecord* text = series->TextAfter(link);
        if (!text)
            for (const auto& c : link->Children)
                if (c->Id == chartid::SeriesText)
                    text = dynamic_cast<const TChartSeriesTextRecord*>(c.get());
        out.Values.push_back({TCellValue::FromString(text ? text->Text() : std::u16string()), u"General"});
    } else if (link->ReferenceType == TChartAIRecord::RefFormula && link->Tokens) {
        const TXlsFile& file = *File;
        out = EvaluateChartLink(file, *link->Tokens, Sheet, file.GetNamesInterface());
    }
    return out;
}

TChartLinkValues TChartAccess::GetFormulaValues(size_t formula) const
{
    const TXlsxChartSpace* space = OpenXml ? OpenXml->Space.get() : nullptr;
    if (!space || formula >= space->Formulas.size() || !space->Formulas[formula].Tokens)
        return {};
    const IWorkbookNames& names = space->Book ? *space->Book : File->GetNamesInterface();
    return EvaluateChartLink(*File, *space->Formulas[formula].Tokens, Sheet, names);
}

} // namespace zv
