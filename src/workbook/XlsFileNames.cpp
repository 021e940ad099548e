#include <algorithm>
#include <optional>

#include "core/DefinedNameSyntax.h"
#include "core/StringComparer.h"
#include "core/ZuraVezException.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaParser.h"
#include "formulas/FormulaRecord.h"
#include "formulas/FormulaToText.h"
#include "formulas/NamedRangeTokens.h"
#include "formulas/ParsedTokenList.h"
#include "model/CellList.h"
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
    const IWorkbookNames& names = formulaText_.Names(*Workbook().Globals);
    const TWorkbookGlobals& globals = *Workbook().Globals;
    CheckRange(index, 1, names.DefinedNameCount(), TParameterKind::NamedRangeIndex);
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
    const TReferencedRange rect = GetReferencedRange(*view.Formula, names);
    if (rect.IsReference()) {
        result.RangeSheet = rect.Sheet + 1;
        result.FirstRow = rect.FirstRow + 1;
        result.FirstCol = rect.FirstCol + 1;
        result.LastRow = rect.LastRow + 1;
        result.LastCol = rect.LastCol + 1;
    }
    // Without formula texts a name that is one reference is told by its
    // rectangle alone; any other still needs its text.
    if (GetSkipFormulaText() && rect.IsReference())
        return result;
    // Written against the active sheet's cells as the workbook object
    // writes cell formulas: A1 or R1C1.
    TFormulaDisplaySettings settings;
    settings.ReferenceStyle = GetReferenceStyle();
    settings.TableCells = formulaText_.Settings.TableCells;
    const TCellList* sheetCells = ActiveSheet().Cells.get();
    std::optional<TFormulaCellListView> cells;
    if (sheetCells)
        cells.emplace(*sheetCells);
    result.Formula = TFormulaConvertInternalToText::AsString(*view.Formula, 0, 0, cells ? &*cells : nullptr,
                                                             &formulaText_.References(globals), settings);
    if (result.Formula.starts_with(u"="))
        result.Formula.erase(0, 1);
    return result;
}

namespace {

constexpr uint32_t BuiltInNameOption = 0x0020, MacroNameOption = 0x0008;

// The code of the built-in name asked for, with or without "_xlnm." and in
// any case; -1 for other texts.
int32_t BuiltInCodeAsked(std::u16string_view asked)
{
    const TZvIStringComparer& comparer = GetOrdinalIgnoreCaseComparer();
    for (int32_t code = 0; code < BuiltInNameCount; ++code) {
        std::u16string_view shown = BuiltInNameText(code);
        if (shown.starts_with(u"_xlnm."))
            shown.remove_prefix(6);
        if (comparer.Equals(shown, asked))
            return code;
    }
    return -1;
}

// The names (0-based, ascending) a text asks for: those of that text and,
// for a built-in name, those stored as its code. Found through the names'
// index: no name is walked or its formula printed.
std::vector<int32_t> NamesAskedFor(const IWorkbookNames& names, std::u16string_view asked)
{
    if (asked.size() > 6 && GetOrdinalIgnoreCaseComparer().Equals(asked.substr(0, 6), u"_xlnm."))
        asked.remove_prefix(6);
    std::vector<int32_t> found = names.DefinedNamesWithText(asked);
    if (const int32_t code = BuiltInCodeAsked(asked); code >= 0) {
        const std::vector<int32_t> builtIn = names.DefinedNamesWithText(std::u16string(1, static_cast<char16_t>(code)));
        found.insert(found.end(), builtIn.begin(), builtIn.end());
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
    }
    return found;
}

// The first name (0-based) a text asks for, as NamesAskedFor lists them:
// firstOf gives the first of one stored text, or -1.
template <class TFirstOf>
int32_t FirstNameAsked(std::u16string_view asked, TFirstOf firstOf)
{
    if (asked.size() > 6 && GetOrdinalIgnoreCaseComparer().Equals(asked.substr(0, 6), u"_xlnm."))
        asked.remove_prefix(6);
    int32_t first = firstOf(asked);
    if (const int32_t code = BuiltInCodeAsked(asked); code >= 0)
        if (const int32_t builtIn = firstOf(std::u16string(1, static_cast<char16_t>(code)));
            builtIn >= 0 && (first < 0 || builtIn < first))
            first = builtIn;
    return first;
}

// The scope a name (0-based) shows: its 1-based sheet, or 0.
int32_t ShownScope(const TXlsFile& file, const IWorkbookNames& names, int32_t index)
{
    const int32_t sheet = names.DefinedNameAt(index).SheetIndex;
    return sheet >= 0 && sheet < file.GetSheetCount() ? sheet + 1 : 0;
}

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
    // local names the formula writes without prefix; its references without
    // a sheet are on its own sheet, or for a workbook name on the first.
    const int32_t sheet = scope > 0 ? scope : file.GetActiveSheetIndex();
    name.Formula = NamedRangeToTokens(definition, book, sheet, file.GetSheetName(scope > 0 ? scope : 1));
    return name;
}

} // namespace

// An index outside the names: XlsErr 31, naming it as the list counts
// (from 0).
void TXlsFile::CheckNamedRangeIndex(int32_t index) const
{
    const int32_t count = GetNamedRangeCount();
    if (index < 1 || index > count)
        RaiseXlsAdapterError(XlsErr::PropertyIndexOutOfRange, {index - 1, u"Index", 0, count - 1});
}

// Defining a built-in name drops the workbook's COUNTRY record, as the
// application's name list does.
void TXlsFile::DropCountryForBuiltIn(uint32_t options)
{
    if ((options & BuiltInNameOption) != 0)
        Workbook().Globals->ClearCountry();
}

int32_t TXlsFile::AddNamedRange(const TNamedRangeText& range)
{
    TFormulaBook& book = EditableFormulaBook();
    int32_t scope = 0;
    TFormulaBook::TName name = NamedRangeRecord(*this, range, book, scope);
    Touch();
    DropCountryForBuiltIn(name.Options);
    return book.DefinedNameOfStored(book.DefineName(std::move(name))) + 1;
}

void TXlsFile::ModifyNamedRange(int32_t index, const TNamedRangeText& range)
{
    TFormulaBook& book = EditableFormulaBook();
    // The text, the index, a clash with another name, then the definition
    // itself (a table of that name, its sheets, its formula).
    bool builtIn = false;
    StoredNameText(range, builtIn);
    CheckNamedRangeIndex(index);
    const int32_t other = FindNamedRange(range.Name, range.SheetIndex);
    if (other > 0 && other != index && !builtIn)
        RaiseXlsAdapterError(XlsErr::NameAlreadyDefined, {range.Name, other, index});
    int32_t scope = 0;
    TFormulaBook::TName name = NamedRangeRecord(*this, range, book, scope);
    Touch();
    DropCountryForBuiltIn(name.Options);
    book.ReplaceName(book.DefinedNamePosition(index - 1), std::move(name));
}

void TXlsFile::DeleteNamedRange(int32_t index)
{
    TFormulaBook& book = EditableFormulaBook();
    CheckNamedRangeIndex(index);
    Touch();
    const int32_t position = book.DefinedNamePosition(index - 1);
    // What the name's own formula names is no use of it. The name formulas,
    // and the formulas of cells while none changes, are read once and kept
    // across deletions.
    TNameUsage::NameReferences(*this, book);
    TNameUsage usage(*this, book);
    usage.ScanHoldersOutsideNames(book.KeptNameReferences());
    std::vector<bool> used(static_cast<size_t>(position) + 1, false);
    used[static_cast<size_t>(position)] =
        usage.IsUsed(position) || TNameUsage::NameReferences(*this, book).NamedByOthers(position);
    book.DeleteName(position, used);
}

int32_t TXlsFile::RemoveNamesWithExternalRefs()
{
    TFormulaBook& book = EditableFormulaBook();
    Touch();
    const std::vector<int32_t> external = book.NamesWithExternalRefs();
    if (external.empty())
        return 0;
    // Their own formulas go with them: only what stays can keep one in use.
    TNameUsage usage(*this, book);
    usage.ScanWorkbook(0, 0, external);
    for (auto at = external.rbegin(); at != external.rend(); ++at)
        book.DeleteName(*at, usage.Used());
    return static_cast<int32_t>(external.size());
}

TXlsFile::TNamedRangeText TXlsFile::GetNamedRange(std::u16string_view name, int32_t sheetScope) const
{
    if (sheetScope > 0) {
        const int32_t index = FindNamedRange(name, sheetScope);
        return index > 0 ? GetNamedRange(index) : TNamedRangeText{};
    }
    const IWorkbookNames& names = formulaText_.Names(*Workbook().Globals);
    if (const auto* book = dynamic_cast<const TFormulaBook*>(&names)) {
        const int32_t first = FirstNameAsked(name, [book](std::u16string_view text) {
            return book->FirstDefinedNameWithText(text);
        });
        return first < 0 ? TNamedRangeText{} : GetNamedRange(first + 1);
    }
    const std::vector<int32_t> found = NamesAskedFor(names, name);
    return found.empty() ? TNamedRangeText{} : GetNamedRange(found.front() + 1);
}

int32_t TXlsFile::FindNamedRange(std::u16string_view name, int32_t sheetScope) const
{
    const IWorkbookNames& names = formulaText_.Names(*Workbook().Globals);
    // Names are found by text and scope: many sheets may each have one of
    // the text, and the workbook one more.
    if (const auto* book = dynamic_cast<const TFormulaBook*>(&names)) {
        const int32_t sheets = GetSheetCount();
        // No name shows a scope past the sheets.
        if (sheetScope > sheets)
            return -1;
        const int32_t first = FirstNameAsked(name, [&](std::u16string_view text) {
            return sheetScope > 0 ? book->FirstDefinedNameOfScope(text, sheetScope)
                                  : book->FirstWorkbookDefinedName(text, sheets);
        });
        return first < 0 ? -1 : first + 1;
    }
    for (const int32_t i : NamesAskedFor(names, name))
        if (ShownScope(*this, names, i) == std::max(sheetScope, 0))
            return i + 1;
    return -1;
}

TXlsFile::TNamedRangeText TXlsFile::GetNamedRangeInScope(std::u16string_view name, int32_t expectedScope,
                                                         int32_t localSheet) const
{
    int32_t index = localSheet > 0 ? FindNamedRange(name, localSheet) : -1;
    if (index < 0)
        index = FindNamedRange(name, 0);
    if (index < 0)
        return {};
    TNamedRangeText found = GetNamedRange(index);
    if (expectedScope > 0 && found.SheetIndex != expectedScope)
        return {};
    return found;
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
