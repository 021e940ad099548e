#include <algorithm>

#include "core/DefinedNameSyntax.h"
#include "core/StringComparer.h"
#include "core/ZuraVezException.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaParser.h"
#include "formulas/FormulaToText.h"
#include "formulas/NamedRangeTokens.h"
#include "formulas/ParsedTokenList.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "workbook/NameUsage.h"
#include "workbook/XlsFile.h"

namespace zv {

int32_t TXlsFile::GetNamedRangeCount() const
{
    CheckLoaded();
    return DefinedNameCount();
}

int32_t TXlsFile::DefinedNameCount() const { return formulaText_.Names(*Workbook().Globals).DefinedNameCount(); }

TXlsFile::TNamedRangeText TXlsFile::GetNamedRange(int32_t index) const
{
    CheckLoaded();
    const TWorkbookGlobals& globals = *Workbook().Globals;
    const IWorkbookNames& names = formulaText_.Names(globals);
    CheckRange(index, 1, names.DefinedNameCount(), TParameterKind::Index);
    const TDefinedNameView view = names.DefinedNameAt(index - 1);
    TNamedRangeText result;
    result.Name = view.Name;
    if (view.Name.size() == 1 && view.Name[0] < BuiltInNameCount) {
        result.Name = InternalNameToBuiltIn(view.Name);
        if (result.Name.starts_with(u"_xlnm."))
            result.Name.erase(0, 6);
    }
    result.SheetIndex = view.SheetIndex >= 0 && view.SheetIndex < GetSheetCount() ? view.SheetIndex + 1 : 0;
    result.Options = view.Options;
    result.Comment = view.Comment;
    TFormulaDisplaySettings settings;
    settings.TableCells = formulaText_.Settings.TableCells;
    result.Formula = TFormulaConvertInternalToText::AsString(*view.Formula, 0, 0, nullptr,
                                                             &formulaText_.References(globals), settings);
    if (result.Formula.starts_with(u"="))
        result.Formula.erase(0, 1);
    const TReferencedRange rect = GetReferencedRange(*view.Formula, names);
    if (rect.IsReference()) {
        result.RangeSheet = rect.Sheet + 1;
        result.FirstRow = rect.FirstRow + 1;
        result.FirstCol = rect.FirstCol + 1;
        result.LastRow = rect.LastRow + 1;
        result.LastCol = rect.LastCol + 1;
    }
    return result;
}

namespace {

constexpr uint32_t BuiltInNameOption = 0x0020, MacroNameOption = 0x0008;

// The name as the book stores it: a built-in name ("Print_Area" or
// "_xlnm.Print_Area") as its code; XlsErr 55 for a text that is no name,
// unless it names a macro.
std::u16string StoredNameText(const TXlsFile::TNamedRangeText& range, bool& builtIn)
{
    std::u16string text = BuiltInNameToInternal(range.Name, builtIn);
    if (!builtIn)
        text = BuiltInNameToInternal(u"_xlnm." + range.Name, builtIn);
    if (!builtIn)
        text = range.Name;
    bool code = false;
    if (!builtIn && !IsValidRangeName(text, code) && (range.Options & MacroNameOption) == 0)
        RaiseXlsAdapterError(XlsErr::InvalidNamedRangeName, {range.Name});
    return text;
}

// The stored name of a named range; scope: its 1-based sheet or 0.
TFormulaBook::TName NamedRangeRecord(const TXlsFile& file, const TXlsFile::TNamedRangeText& range,
                                     TFormulaBook& book, int32_t& scope)
{
    if (range.SheetIndex != 0)
        file.CheckSheetIndex(range.SheetIndex);
    scope = range.SheetIndex;
    bool builtIn = false;
    TFormulaBook::TName name;
    name.Text = StoredNameText(range, builtIn);
    name.Sheet = scope;
    name.Options = range.Options | (builtIn ? BuiltInNameOption : 0);
    name.Comment = range.Comment;
    // A table of that name would be ambiguous in formulas.
    if (!builtIn && book.GetTable(name.Text))
        RaiseXlsAdapterError(XlsErr::NameIsTableName, {range.Name});
    // A rectangle stands for the name when no formula is given.
    TXlsNamedRange definition;
    definition.Name = name.Text;
    definition.NameSheet = scope - 1;
    if (!range.Formula.empty()) {
        definition.Formula = u"=" + range.Formula;
    } else if (range.RangeSheet > 0) {
        file.CheckSheetIndex(range.RangeSheet);
        file.CheckRow(range.FirstRow);
        file.CheckRow(range.LastRow);
        file.CheckCol(range.FirstCol);
        file.CheckCol(range.LastCol);
        definition.RangeSheet = range.RangeSheet - 1;
        definition.FirstRow = std::min(range.FirstRow, range.LastRow) - 1;
        definition.LastRow = std::max(range.FirstRow, range.LastRow) - 1;
        definition.FirstCol = std::min(range.FirstCol, range.LastCol) - 1;
        definition.LastCol = std::max(range.FirstCol, range.LastCol) - 1;
    } else {
        definition.Formula = u" ";
    }
    // The name's own sheet (the active one for a workbook name) finds the
    // local names the formula writes without prefix.
    const int32_t sheet = scope > 0 ? scope : file.GetActiveSheetIndex();
    name.Formula = NamedRangeToTokens(definition, book, sheet, file.GetSheetName(sheet));
    return name;
}

} // namespace

int32_t TXlsFile::AddNamedRange(const TNamedRangeText& range)
{
    TFormulaBook& book = EditableFormulaBook();
    int32_t scope = 0;
    TFormulaBook::TName name = NamedRangeRecord(*this, range, book, scope);
    Touch();
    // A name of that text and scope is replaced in its place.
    const int32_t existing = FindNamedRange(range.Name, scope);
    if (existing > 0) {
        book.ReplaceName(book.DefinedNamePosition(existing - 1), std::move(name));
        return existing;
    }
    const int32_t added = book.AddName(name.Text, scope);
    book.ReplaceName(added, std::move(name));
    return GetNamedRangeCount();
}

void TXlsFile::ModifyNamedRange(int32_t index, const TNamedRangeText& range)
{
    TFormulaBook& book = EditableFormulaBook();
    CheckRange(index, 1, GetNamedRangeCount(), TParameterKind::NamedRangeIndex);
    int32_t scope = 0;
    TFormulaBook::TName name = NamedRangeRecord(*this, range, book, scope);
    const int32_t other = FindNamedRange(range.Name, scope);
    if (other > 0 && other != index && (name.Options & BuiltInNameOption) == 0)
        RaiseXlsAdapterError(XlsErr::NameAlreadyDefined, {range.Name, other, index});
    Touch();
    book.ReplaceName(book.DefinedNamePosition(index - 1), std::move(name));
}

void TXlsFile::DeleteNamedRange(int32_t index)
{
    TFormulaBook& book = EditableFormulaBook();
    CheckRange(index, 1, GetNamedRangeCount(), TParameterKind::NamedRangeIndex);
    Touch();
    const int32_t position = book.DefinedNamePosition(index - 1);
    // A name that formulas still show keeps its place, without definition:
    // defining it again reaches every formula that names it.
    TNameUsage usage(*this, book);
    usage.ScanWorkbook(0, 0, position);
    if (usage.IsUsed(position))
        book.ClearFormula(position);
    else
        book.DeleteName(position);
}

int32_t TXlsFile::RemoveNamesWithExternalRefs()
{
    TFormulaBook& book = EditableFormulaBook();
    Touch();
    return book.RemoveNamesWithExternalRefs();
}

int32_t TXlsFile::GetLinkCount() const
{
    CheckOpen();
    return formulaText_.Names(*Workbook().Globals).ExternalLinkCount();
}

TExternalLinkView TXlsFile::GetExternalLink(int32_t index) const
{
    CheckRange(index, 1, GetLinkCount(), TParameterKind::Index);
    const IWorkbookNames& names = formulaText_.Names(*Workbook().Globals);
    return names.ExternalLinkAt(index - 1);
}

TCellValue TXlsFile::GetExternalCellValue(int32_t link, int32_t sheet, int32_t row, int32_t col) const
{
    const TExternalLinkView view = GetExternalLink(link);
    return view.Cells.GetValue(sheet - 1, row - 1, col - 1);
}

std::u16string TXlsFile::GetLink(int32_t index) const
{
    const TExternalLinkView link = GetExternalLink(index);
    return link.Kind == TExternalLinkView::Workbook ? link.Target : std::u16string();
}

} // namespace zv
