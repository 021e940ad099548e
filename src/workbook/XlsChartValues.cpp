#include <algorithm>
#include <cstdint>

#include "core/CellValue.h"
#include "core/Formula.h"
#include "core/SheetLimits.h"
#include "drawingmodel/chart/ChartTree.h"
#include "formats/NumberFormat.h"
#include "formulas/FormulaBook.h"
#include "formulas/ParsedTokens.h"
#include "formulas/WorkbookNames.h"
#include "model/FormatRecord.h"
#include "model/WorkbookGlobals.h"
#include "model/Workbook.h"
#include "openxml/XlsxChartSpace.h"
#include "workbook/ReferenceEvaluator.h"
#include "workbook/XlsChartAccess.h"
#include "workbook/XlsFile.h"

namespace zv {

namespace {

// The n-th series as Series numbers them (error bars and trend lines under
// their series).
const TChartSeriesRecord* NthSeries(const TChartDef& def, int32_t n)
{
    const std::vector<TChartSeriesRecord*>& series = def.Cache().SeriesRecords;
    return n >= 0 && static_cast<size_t>(n) < series.size() ? series[static_cast<size_t>(n)] : nullptr;
}

TChartLinkValue LinkValue(TCellValue value, std::u16string numberFormat)
{
    TChartLinkValue out;
    out.Value = std::move(value);
    out.NumberFormat = std::move(numberFormat);
    return out;
}

TChartLinkValue CellValue(const TXlsFile& file, int32_t sheet, int32_t row, int32_t col)
{
    int32_t xf = -1;
    TCellValue value = file.GetSheetCellValueWithXF(sheet, row, col, xf);
    if (value.IsFormula())
        value = TCellValue::FromSingleFormulaValue(value.AsFormula().Result());
    return LinkValue(std::move(value), file.GetCellXFFormatString(xf));
}

// More cells than a whole column holds: a link read from a file may name
// any rectangle.
constexpr int64_t MaxLinkCells = int64_t{1} << 20;

// The last row and column (1-based) of the area to read. A link gives every
// cell it names, empty ones too; only a link down to the sheet's last row
// (whole columns) stops at the last row the sheet holds, and one out to its
// last column (whole rows) at the last column it holds, so that it costs
// what the sheet has. So does an area larger than any link needs.
void ReadEnd(const TXlsFile& file, const TSheetArea& area, int32_t& lastRow, int32_t& lastCol)
{
    const TExcelRange& rect = area.Rect;
    lastRow = rect.LastRow + 1;
    lastCol = rect.LastCol + 1;
    const int64_t cells = (int64_t{rect.LastRow} - rect.FirstRow + 1) * (int64_t{rect.LastCol} - rect.FirstCol + 1);
    const bool huge = cells > MaxLinkCells;
    if (huge || rect.LastRow >= MaxRow())
        lastRow = std::min(lastRow, file.GetSheetRowCount(area.Sheet));
    if (huge || rect.LastCol >= MaxColumn())
        lastCol = std::min(lastCol, file.GetUsedColCount(area.Sheet, false));
}

// The cells of one sheet's rectangle (0-based, as tokens hold it), row by
// row.
void AddArea(const TXlsFile& file, const TSheetArea& area, TChartLinkValues& out)
{
    int32_t lastRow = 0, lastCol = 0;
    ReadEnd(file, area, lastRow, lastCol);
    for (int32_t row = area.Rect.FirstRow + 1; row <= lastRow; ++row)
        for (int32_t col = area.Rect.FirstCol + 1; col <= lastCol; ++col)
            out.Values.push_back(CellValue(file, area.Sheet, row, col));
}

// An area of several rows and columns gives one entry per column, its rows
// the entry's levels, or with byRows one per row, its columns the levels.
// An entry's text is each level's rendering, the later before the earlier,
// two line feeds apart. Whole columns and rows stop as in a flat link.
void AddLevels(const TXlsFile& file, const TSheetArea& area, bool byRows, TChartLinkValues& out)
{
    int32_t lastRow = 0, lastCol = 0;
    ReadEnd(file, area, lastRow, lastCol);
    const int32_t firstRow = area.Rect.FirstRow + 1, firstCol = area.Rect.FirstCol + 1;
    const int32_t rows = std::max(lastRow - firstRow + 1, 0), cols = std::max(lastCol - firstCol + 1, 0);
    const int32_t entries = byRows ? rows : cols, levels = byRows ? cols : rows;
    const auto* formats = static_cast<const INumberFormatWorkbook*>(&file);
    for (int32_t e = 0; e < entries; ++e) {
        TChartLinkValue entry = LinkValue(TCellValue(), u"General");
        std::u16string text;
        for (int32_t l = 0; l < levels; ++l) {
            const int32_t row = byRows ? firstRow + e : firstRow + l, col = byRows ? firstCol + l : firstCol + e;
            const TChartLinkValue level = CellValue(file, area.Sheet, row, col);
            const std::u16string shown = FormatCellValueToText(level.Value, level.NumberFormat, formats);
            text = text.empty() ? shown : shown + u"\n\n" + text;
            entry.Levels.push_back(level.Value);
        }
        entry.Value = TCellValue::FromString(text);
        out.Values.push_back(std::move(entry));
    }
}

// A link formula's cells as they show (a link that does not read shows none).
std::vector<std::u16string> ShownLinkTexts(const TXlsFile& file, int32_t sheet, const TChartAIRecord& link)
{
    std::vector<std::u16string> texts;
    if (!link.FormulaError.empty() || !link.Tokens)
        return texts;
    const TChartLinkValues values = EvaluateChartLink(file, *link.Tokens, sheet, file.GetNamesInterface());
    const auto* formats = static_cast<const INumberFormatWorkbook*>(&file);
    for (const TChartLinkValue& v : values.Values)
        texts.push_back(FormatCellValueToText(v.Value, v.NumberFormat, formats));
    return texts;
}

void AddLabels(const TChartRecord& record, const TXlsFile& file, const TChartLinkTexts& texts,
               std::vector<TChartLabel>& out)
{
    if (const auto* text = dynamic_cast<const TChartTextRecord*>(&record)) {
        const TWorkbookGlobals& globals = *file.Workbook().Globals;
        TChartLabel label = DescribeLabel(*text, globals.Fonts, &file.FormulaReferences(), &texts, &file);
        if (label.NumberFormat)
            label.NumberFormatText = globals.Formats.GetFormatString(*label.NumberFormat);
        out.push_back(std::move(label));
    }
    for (const auto& child : record.Children)
        AddLabels(*child, file, texts, out);
}

} // namespace

std::vector<TChartLabel> DescribeChartLabels(const TXlsFile& file, int32_t sheet, const TChartDef& def)
{
    const TChartLinkTexts texts = [&file, sheet](const TChartAIRecord& link) {
        return ShownLinkTexts(file, sheet, link);
    };
    std::vector<TChartLabel> labels;
    for (const auto& record : def.Records())
        AddLabels(*record, file, texts, labels);
    return labels;
}

std::vector<TChartLabel> TChartAccess::Labels() const
{
    if (!Binary || !Binary->Def)
        return {};
    return DescribeChartLabels(*File, Sheet, *Binary->Def);
}

TChartLinkValues EvaluateChartLink(const TXlsFile& file, const TParsedTokenList& tokens, int32_t sheet,
                                   const IWorkbookNames& names, TLinkOrientation orientation)
{
    const TLinkOperands link = TReferenceEvaluator(file).LinkOperands(tokens, names, sheet);
    TChartLinkValues out;
    out.Error = link.Error;
    // A link that needs a calculator (a function's arguments are no values
    // of it) or names nothing shows nothing.
    if (out.Error)
        return out;
    if (link.Operands.size() == 1 && link.Operands[0].Kind == TFormulaOperand::Area) {
        const TExcelRange& rect = link.Operands[0].Cells.Rect;
        if (orientation != TLinkOrientation::Flat && rect.LastRow > rect.FirstRow && rect.LastCol > rect.FirstCol) {
            out.MultiLevel = true;
            out.ByRows = orientation == TLinkOrientation::ByRows;
            AddLevels(file, link.Operands[0].Cells, out.ByRows, out);
            return out;
        }
    }
    for (const TFormulaOperand& operand : link.Operands) {
        if (operand.Kind == TFormulaOperand::Value)
            out.Values.push_back(LinkValue(operand.Constant, u"General"));
        else
            AddArea(file, operand.Cells, out);
    }
    return out;
}

TChartLinkValues TChartAccess::GetSeriesValues(int32_t n, uint8_t linkId, std::optional<TLinkOrientation> orientation) const
{
    TChartLinkValues out;
    const TChartSeriesRecord* series = Binary && Binary->Def ? NthSeries(*Binary->Def, n) : nullptr;
    const TChartAIRecord* link = series ? series->Link(linkId) : nullptr;
    if (!link)
        return out;
    if (link->ReferenceType == TChartAIRecord::RefText) {
        out.Values.push_back(LinkValue(TCellValue::FromString(link->LiteralText()), u"General"));
    } else if (link->ReferenceType == TChartAIRecord::RefFormula && !link->FormulaError.empty()) {
        out.Error = true;  // its bytes did not read as a formula
    } else if (link->ReferenceType == TChartAIRecord::RefFormula && link->Tokens) {
        const TXlsFile& file = *File;
        const TLinkOrientation fallback =
            linkId == TChartAIRecord::LinkCategories ? TLinkOrientation::ByColumns : TLinkOrientation::Flat;
        out = EvaluateChartLink(file, *link->Tokens, Sheet, file.GetNamesInterface(), orientation.value_or(fallback));
    }
    return out;
}

std::u16string TChartAccess::GetSeriesName(int32_t n) const
{
    const TChartSeriesRecord* series = Binary && Binary->Def ? NthSeries(*Binary->Def, n) : nullptr;
    const TChartAIRecord* link = series ? series->Link(TChartAIRecord::LinkName) : nullptr;
    if (!link)
        return {};
    if (link->ReferenceType == TChartAIRecord::RefText)
        return link->LiteralText();
    if (link->ReferenceType != TChartAIRecord::RefFormula)
        return {};
    std::u16string name;
    const std::vector<std::u16string> texts = ShownLinkTexts(*File, Sheet, *link);
    for (size_t i = 0; i < texts.size(); ++i)
        name += (i > 0 ? u" " : u"") + texts[i];
    return name;
}

TChartLinkValues TChartAccess::GetFormulaValues(size_t formula, TLinkOrientation orientation) const
{
    const TXlsxChartSpace* space = OpenXml ? OpenXml->Space.get() : nullptr;
    if (!space || formula >= space->Formulas.size())
        return {};
    const TXlsxChartFormula& f = space->Formulas[formula];
    if (!f.Tokens) {
        TChartLinkValues unread;
        unread.Error = !f.Error.empty();
        return unread;
    }
    const IWorkbookNames& names = space->Book ? *space->Book : File->GetNamesInterface();
    return EvaluateChartLink(*File, *f.Tokens, Sheet, names, orientation);
}

} // namespace zv
