// What formula code asks of the workbook object beyond names and sheet
// references: figures over ranges, data tables, the calculator's state,
// the report of formulas that could not be evaluated, and formulas as
// token objects.
#include "formulas/FormulaBook.h"
#include "formulas/FormulaCells.h"
#include "formulas/FormulaParser.h"
#include "formulas/FormulaRecord.h"
#include "formulas/FormulaToText.h"
#include "formulas/FormulaWorkbookReferences.h"
#include "formulas/FunctionCache.h"
#include "formulas/UserDefinedFunctions.h"
#include "model/CellList.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "platform/Exception.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsRowColSize.h"

namespace zv {

// Formula code comes here for services that need both the workbook and its formula book. Sheets,
// rows and columns arrive 1-based and are lowered by one just before they reach cells or records.
// Calculator states form a stack whose top GetCalcState reads. Reports of formulas that could not
// be evaluated are dropped until SetUnsupportedFormulaCollection installs a list, and then take
// their cell and file from the stack object given with it. Formulas travel as token objects: a
// read or parse clones tokens into a cache the result owns, and a write clones them again into the
// book's cache.
TFunctionCache& TXlsFile::GetFunctionCache() const
{
    TWorkbookGlobals& globals = *workbook_->Globals;
    // The cast also fails on an empty pointer, so a workbook with no book yet takes the cache kept
    // for its globals.
    if (const auto* book = dynamic_cast<const TFormulaBook*>(globals.TextFormulaGlobals.get()))
        return *book->SharedCache();
    return *WorkbookFunctionCache(globals);
}

int32_t TXlsFile::GetExternSheetIndexSimple(std::u16string_view reference, int32_t& firstSheet, bool& local)
{
    return GetExternSheetIndex(reference, true, firstSheet, local);
}

uint8_t TXlsFile::GetExternSheetRange(int32_t externSheet, std::u16string& book, int32_t& firstSheet,
                                      int32_t& lastSheet)
{
    book.clear();
    const TExternSheetView entry = GetExternSheet(externSheet);
    if (entry.External) {
        // A linked book is never opened here, so its sheets cannot be had.
        AddUnsupportedFormula(4, entry.BookName);
        firstSheet = lastSheet = -1;
        return static_cast<uint8_t>(TZvFormulaErrorValue::ErrNA);
    }
    // Turns a 0-based sheet into a 1-based one, or -1 when there is no such sheet: with 3 sheets,
    // 2 gives 3 and 3 gives -1.
    const auto sheetOf = [this](int32_t sheet) { return sheet >= 0 && sheet < GetSheetCount() ? sheet + 1 : -1; };
    firstSheet = sheetOf(entry.FirstSheet);
    lastSheet = sheetOf(entry.LastSheet);
    // This comes back even when a sheet above was set to -1, so the result alone does not tell
    // that the sheets exist.
    return 255;
}

double TXlsFile::SumOfRanges(const std::vector<TXlsCellRange>& ranges, std::vector<double>* numbers,
                             std::vector<TStatisticsCell>* duplicates) const
{
    return SumRanges(ActiveSheet(), *Workbook().Globals, ranges, numbers, duplicates);
}

TRangeStatistics TXlsFile::StatsOfRanges(const std::vector<TXlsCellRange>& ranges) const
{
    return GetRangeStatistics(ActiveSheet(), *Workbook().Globals, ranges);
}

TCachedFontWidth TXlsFile::GetCachedFontWidth() const
{
    // Reading does not go through RowColSize() as the setter does: while rowColSize_ is unset, a
    // default width is returned.
    return rowColSize_ ? rowColSize_->GetCachedFontWidth() : TCachedFontWidth();
}

void TXlsFile::SetCachedFontWidth(const TCachedFontWidth& width) { RowColSize().SetCachedFontWidth(width); }

void TXlsFile::AddDataTable(const TXlsCellRange& range, const TCellAddress& rowInput, const TCellAddress& colInput)
{
    TSheet& sheet = ActiveSheet();
    CheckRow(range.Top);
    CheckCol(range.Left);
    // An unset input cell becomes -1, -1, and a set one 0-based: row 3, column 2 gives 2, 1.
    const auto input = [](const TCellAddress& cell, int32_t& row, int32_t& col) {
        row = cell.IsNull() ? -1 : cell.Row() - 1;
        col = cell.IsNull() ? -1 : cell.Col() - 1;
    };
    int32_t rowRow, rowCol, colRow, colCol;
    input(rowInput, rowRow, rowCol);
    input(colInput, colRow, colCol);
    TFormulaBook& book = EditableFormulaBook();
    SetDataTable(*sheet.Cells, range.Dec(), rowRow, rowCol, colRow, colCol, book.SharedCache());
    Touch();
}

int32_t TXlsFile::PushCalcState(int32_t state, uint8_t flags)
{
    // The result is the 0-based place of the new entry, so the third nested push returns 2. Each
    // push needs its own PopCalcState, or GetCalcState goes on reporting the inner state.
    calcStates_.push_back({state, flags});
    return static_cast<int32_t>(calcStates_.size()) - 1;
}

void TXlsFile::PopCalcState()
{
    // pop_back on an empty vector is undefined behaviour, so an unmatched pop raises instead.
    if (calcStates_.empty())
        RaiseIndexOutOfBounds();
    calcStates_.pop_back();
}

TXlsFile::TCalcStateAndStack TXlsFile::GetCalcState() const
{
    return calcStates_.empty() ? TCalcStateAndStack() : calcStates_.back();
}

void TXlsFile::AddUnsupportedFormula(int32_t kind, std::u16string_view text)
{
    // With no list installed the report is ignored, which lets callers such as GetExternSheetRange
    // report without asking first.
    if (!unsupportedList_)
        return;
    TUnsupportedFormula entry;
    entry.Kind = kind;
    entry.Text = text;
    if (unsupportedCells_) {
        // The whole stack of cells is copied for this kind alone; other kinds carry just the
        // current cell.
        if (kind == 3)
            entry.Cells = unsupportedCells_->Stack;
        entry.FileName = unsupportedCells_->FileName;
        entry.Cell = unsupportedCells_->Current;
    }
    unsupportedList_->push_back(std::move(entry));
}

void TXlsFile::SetUnsupportedFormulaCollection(TUnsupportedFormulaList* list, TUnsupportedFormulaCells* stack,
                                               bool install)
{
    // Both pointers are borrowed and must outlive their use here. With install false the list is
    // dropped but the stack is still kept, so pass a null stack as well to let go of both.
    unsupportedCells_ = stack;
    unsupportedList_ = install ? list : nullptr;
}

bool TXlsFile::GetUnsupportedFormulaCell(TCellAddress& cell) const
{
    if (!unsupportedCells_)
        return false;
    cell = unsupportedCells_->Current;
    return true;
}

TFormulaValue TXlsFile::EvaluateUserDefinedFunction(std::u16string_view internalName,
                                                    const std::vector<TFormulaValue>& arguments) const
{
    const TUserDefinedFunctionContainer* found = FindUserDefinedFunction(internalName);
    // A name that is not registered, or registered without a function, evaluates to an error value
    // and does not raise.
    if (!found || !found->Function)
        return TFormulaValue::FromError(TZvFormulaErrorValue::ErrName);
    return found->Function->Evaluate(arguments);
}

TFormulaObject TXlsFile::GetCellFormulaObject(int32_t sheet, int32_t row, int32_t col) const
{
    const TSheet& source = SheetByIndex(sheet);
    CheckRow(row);
    CheckCol(col);
    TFormulaObject result;
    result.Cache = std::make_shared<TFunctionCache>();
    const auto* formula = dynamic_cast<const TFormulaRecord*>(source.Cells->GetCell(row - 1, col - 1).GetRecord());
    // A cell without a formula leaves Tokens null. GetFormulaObjectText writes that as an empty
    // text, and SetCellFormulaObject stores it as an empty token list.
    if (formula)
        result.Tokens = formula->CloneTokens(*result.Cache);
    return result;
}

void TXlsFile::SetCellFormulaObject(int32_t sheet, int32_t row, int32_t col, const TFormulaObject& formula)
{
    TCellList& cells = *SheetByIndex(sheet).Cells;
    CheckRow(row);
    CheckCol(col);
    // Cloning leaves the caller's object untouched, so one object can be set into several cells.
    TFormulaBook& book = EditableFormulaBook();
    std::unique_ptr<TParsedTokenList> tokens =
        formula.Tokens ? formula.Tokens->Clone(true, &book.GetFunctionCache()) : std::make_unique<TParsedTokenList>();
    TRecordPtr<TFormulaRecord> record = TFormulaRecord::CreateFromTokens(
        row - 1, col - 1, std::move(tokens), TSingleFormulaValue(), 0, book.SharedCache());
    // The cell's present XF is read and passed back in, so the new formula does not lose the
    // cell's format.
    cells.SetCellRecord(row - 1, col - 1, cells.GetXF(row - 1, col - 1), std::move(record));
    FinishLoading(true);
}

TFormulaObject TXlsFile::ParseFormulaToObjects(std::u16string_view text, bool r1c1)
{
    TFormulaBook& book = EditableFormulaBook();
    // The sign is taken off here and put back for the parser, so "A1+1" and "=A1+1" both arrive as
    // "=A1+1".
    if (text.starts_with(u'='))
        text.remove_prefix(1);
    TFormulaConvertTextToInternal parser(&book, GetActiveSheetIndex(), u"=" + std::u16string(text), true);
    parser.SetTableCells(formulaText_.Settings.TableCells);
    parser.SetR1C1Mode(r1c1);
    // GetFormulaObjectText prints from the same 0, 0; the two must agree for relative references
    // to come back as they were written.
    parser.SetStartCell(0, 0);
    parser.Parse();
    TFormulaObject result;
    result.Cache = std::make_shared<TFunctionCache>();
    result.Tokens = parser.ExtractTokens()->Clone(true, result.Cache.get());
    return result;
}

std::u16string TXlsFile::GetFormulaObjectText(const TFormulaObject& formula) const
{
    if (!formula.Tokens)
        return {};
    // A copy, so that setting the reference style does not alter the workbook's own settings.
    TFormulaDisplaySettings settings = formulaText_.Settings;
    settings.ReferenceStyle = GetReferenceStyle();
    return TFormulaConvertInternalToText::AsString(*formula.Tokens, 0, 0, nullptr,
                                                   &formulaText_.References(*Workbook().Globals), settings);
}

} // namespace zv
