#include <algorithm>
#include <cstdint>

#include "core/CellValue.h"
#include "core/Formula.h"
#include "drawingmodel/chart/ChartTree.h"
#include "formulas/FormulaBook.h"
#include "formulas/ParsedTokens.h"
#include "formulas/WorkbookNames.h"
#include "openxml/XlsxChartSpace.h"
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
void AddArea(const TXlsFile& file, int32_t sheet, int32_t r1, int32_t c1, int32_t r2, int32_t c2,
             TChartLinkValues& out)
{
    const int32_t lastRow = std::min(std::max(r1, r2) + 1, file.GetSheetRowCount(sheet));
    const int32_t lastCol = std::min(std::max(c1, c2) + 1, file.GetUsedColCount(sheet, false));
    for (int32_t row = std::min(r1, r2) + 1; row <= lastRow; ++row)
        for (int32_t col = std::min(c1, c2) + 1; col <= lastCol; ++col) {
            int32_t xf = -1;
            TCellValue value = file.GetSheetCellValueWithXF(sheet, row, col, xf);
            if (value.IsFormula())
                value = TCellValue::FromSingleFormulaValue(value.AsFormula().Result());
            out.Values.push_back({std::move(value), file.GetCellXFFormatString(xf)});
        }
}

} // namespace

namespace {

// Names refer to names at most this deep; a longer chain (or a cycle) reads
// as an error.
constexpr int32_t MaxNameDepth = 16;

void EvaluateTokens(const TXlsFile& file, const TParsedTokenList& tokens, int32_t sheet,
                    const std::function<int32_t(int32_t)>& externSheet, const IWorkbookNames* names, int32_t depth,
                    TChartLinkValues& out)
{
    for (int32_t i = 0; i < tokens.Count(); ++i) {
        const TBaseParsedToken* token = tokens.GetToken(i);
        if (const auto* name = dynamic_cast<const TNameToken*>(token); name && !dynamic_cast<const TNameXToken*>(name)) {
            // A defined name gives the cells of its own formula.
            const int32_t index = names ? names->DefinedNameOfStored(name->NameIndex - 1) : -1;
            if (index < 0 || depth >= MaxNameDepth) {
                out.Error = true;
                continue;
            }
            const TDefinedNameView view = names->DefinedNameAt(index);
            EvaluateTokens(file, *view.Formula, view.SheetIndex >= 0 ? view.SheetIndex + 1 : sheet, externSheet, names,
                           depth + 1, out);
            continue;
        }
        const auto* ref = dynamic_cast<const TBaseRefToken*>(token);
        if (!ref)
            continue;  // operators joining the references
        int32_t target = sheet;
        if (const int32_t extern3d = ref->GetExternSheet(); extern3d >= 0 || dynamic_cast<const TRef3dToken*>(ref) ||
                                                           dynamic_cast<const TArea3dToken*>(ref))
            target = externSheet ? externSheet(extern3d) : -1;
        if (ref->IsRefError() || target < 1 || target > file.GetSheetCount()) {
            out.Error = true;
            continue;
        }
        if (const auto* area = dynamic_cast<const TAreaToken*>(ref))
            AddArea(file, target, area->Row1, area->Col1, area->Row2, area->Col2, out);
        else if (const auto* cell = dynamic_cast<const TRefToken*>(ref))
            AddArea(file, target, cell->Row, cell->Col, cell->Row, cell->Col, out);
    }
}

} // namespace

TChartLinkValues EvaluateChartLink(const TXlsFile& file, const TParsedTokenList& tokens, int32_t sheet,
                                   const std::function<int32_t(int32_t)>& externSheet, const IWorkbookNames* names)
{
    TChartLinkValues out;
    EvaluateTokens(file, tokens, sheet, externSheet, names, 0, out);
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
        out = EvaluateChartLink(
            file, *link->Tokens, Sheet,
            [&file](int32_t index) {
                if (index < 0 || index >= file.GetExternSheetCount())
                    return -1;
                const TExternSheetView v = file.GetExternSheet(index);
                return !v.External && v.FirstSheet == v.LastSheet && v.FirstSheet >= 0 ? v.FirstSheet + 1 : -1;
            },
            dynamic_cast<const IWorkbookNames*>(&file.FormulaReferences()));
    }
    return out;
}

TChartLinkValues TChartAccess::GetFormulaValues(size_t formula) const
{
    const TXlsxChartSpace* space = OpenXml ? OpenXml->Space.get() : nullptr;
    if (!space || formula >= space->Formulas.size() || !space->Formulas[formula].Tokens)
        return {};
    const std::shared_ptr<TFormulaBook> book = space->Book;
    return EvaluateChartLink(
        *File, *space->Formulas[formula].Tokens, Sheet,
        [book](int32_t index) {
            if (!book || index < 0 || index >= book->ExternSheetCount())
                return -1;
            const TExternSheetView v = book->ExternSheetAt(index);
            return !v.External && v.FirstSheet == v.LastSheet && v.FirstSheet >= 0 ? v.FirstSheet + 1 : -1;
        },
        book.get());
}

} // namespace zv
