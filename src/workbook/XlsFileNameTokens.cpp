// Defined names as tokens: what a name stands for, which names formulas
// use, and the names that no formula needs.
#include "core/StrUtils.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaRecord.h"
#include "formulas/ParsedTokenList.h"
#include "formulas/ParsedTokens.h"
#include "formulas/UserDefinedFunctions.h"
#include "model/CellList.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "workbook/FormulaSupport.h"
#include "workbook/NameUsage.h"
#include "workbook/ReferenceEvaluator.h"
#include "workbook/XlsFile.h"

namespace zv {

namespace {

// Names are counted in two ways here: by their place in the list callers see, from 1 or from 0,
// and by their stored position in the book, and the code converts between them at each border.
// Looking up a name gives its tokens, or a text when it has none to give. Questions about use go
// through TNameUsage, which must scan the workbook before it is asked. Evaluation only reads
// constants and single cells, since nothing is calculated here.
constexpr uint32_t FunctionNameFlag = 0x0002, MacroNameFlag = 0x0008;

bool IsMacroFunction(uint32_t options)
{
    // Both bits must be set: 0x000A and 0x000B pass, 0x0008 alone does not.
    return (options & (FunctionNameFlag | MacroNameFlag)) == (FunctionNameFlag | MacroNameFlag);
}

} // namespace

const TParsedTokenList* TXlsFile::GetNameTokens(int32_t index, std::u16string& text, bool& isMacro,
                                                bool& invalid) const
{
    // The outputs are reset first, so each early return leaves them defined.
    text.clear();
    isMacro = false;
    invalid = false;
    // No guard: without a workbook there is no name, and every index is
    // invalid.
    const IWorkbookNames& names = formulaText_.Names(*Workbook().Globals);
    if (index < 1 || index > names.DefinedNameCount()) {
        invalid = true;
        return nullptr;
    }
    const TDefinedNameView view = names.DefinedNameAt(index - 1);
    // Null tokens do not by themselves mean a bad index: a macro function also returns null, with
    // its name in text and invalid left false.
    if (IsMacroFunction(view.Options)) {
        isMacro = true;
        text = view.Name;
        return nullptr;
    }
    // The caller does not own these tokens and should not hold them across an edit of the names.
    return view.Formula;
}

const TParsedTokenList* TXlsFile::GetExternNameTokens(int32_t externSheet, int32_t nameIndex, std::u16string& book,
                                                      std::u16string& text, int32_t& sheet, bool& isMacro,
                                                      bool& invalid) const
{
    book.clear();
    text.clear();
    sheet = 0;
    isMacro = false;
    invalid = false;
    const IWorkbookNames& names = formulaText_.Names(*Workbook().Globals);
    if (externSheet < 0 || externSheet >= names.ExternSheetCount()) {
        invalid = true;
        return nullptr;
    }
    const TExternSheetView entry = names.ExternSheetAt(externSheet);
    if (!entry.External && !entry.AddIn) {
        // nameIndex is a stored position. One listed at 4 is asked for as 5; one that is not
        // listed gives -1 and is asked for as 0, which GetNameTokens marks invalid.
        const int32_t listed = names.DefinedNameOfStored(nameIndex);
        return GetNameTokens(listed < 0 ? 0 : listed + 1, text, isMacro, invalid);
    }
    if (!names.ExternNameAt(externSheet, nameIndex, text, sheet)) {
        invalid = true;
        return nullptr;
    }
    // A name of another book or an add-in never comes with tokens, just with its book, text and
    // sheet.
    book = entry.BookName;
    isMacro = entry.AddIn;
    return nullptr;
}

int32_t TXlsFile::AddNamedRangeFromText(std::u16string_view text, int32_t localSheet, uint32_t options)
{
    TNamedRangeText range;
    // "Rate =A1*2" splits into the name "Rate" and the formula "A1*2". Without a blank the whole
    // text is the name and the formula stays empty.
    const size_t blank = text.find(u' ');
    range.Name = text.substr(0, blank);
    if (blank != std::u16string_view::npos) {
        std::u16string_view formula = text.substr(blank + 1);
        if (formula.starts_with(u'='))
            formula.remove_prefix(1);
        range.Formula = formula;
    }
    range.SheetIndex = localSheet;
    range.Options = options;
    // AddNamedRange counts from 1, while callers of this method get a 0-based index.
    return AddNamedRange(range) - 1;
}

std::vector<bool> TXlsFile::GetUsedNamedRanges() const
{
    CheckOpen();
    const IWorkbookNames& names = GetNamesInterface();
    TNameUsage usage(*this, names);
    usage.ScanWorkbook();
    std::vector<bool> result(static_cast<size_t>(names.DefinedNameCount()));
    // The result follows the list order, but use is recorded by stored position, hence the
    // conversion for each name.
    for (int32_t i = 0; i < names.DefinedNameCount(); ++i)
        result[static_cast<size_t>(i)] = usage.IsUsed(names.StoredNamePosition(i));
    return result;
}

const IWorkbookNames& TXlsFile::GetNamesInterface() const
{
    CheckOpen();
    return formulaText_.Names(*Workbook().Globals);
}

TCellValue TXlsFile::EvaluateNamedRange(int32_t index, int32_t sheet) const
{
    std::u16string text;
    bool isMacro = false, invalid = false;
    const TParsedTokenList* tokens = GetNameTokens(index, text, isMacro, invalid);
    if (invalid || !tokens || tokens->IsEmpty())
        return TCellValue::FromError(TZvFormulaErrorValue::ErrNA);
    // Checked after the name, so a bad name gives the error value even when the sheet is wrong
    // too.
    CheckSheetIndex(sheet);
    // What reads without calculating: a constant, or one cell (a formula
    // cell gives its stored result). Anything else needs the calculator.
    const TFormulaOperand operand = TReferenceEvaluator(*this).Operand(*tokens, GetNamesInterface(), {sheet, 0, 0, 0, 0});
    if (operand.Kind == TFormulaOperand::Value)
        return operand.Constant;
    if (operand.Kind == TFormulaOperand::Area && operand.Cells.Rect.IsOneCell()) {
        int32_t xf = -1;
        const TCellValue value = GetSheetCellValueWithXF(operand.Cells.Sheet, operand.Cells.Rect.FirstRow + 1,
                                                         operand.Cells.Rect.FirstCol + 1, xf);
        return value.IsFormula() ? TCellValue::FromSingleFormulaValue(value.AsFormula().Result()) : value;
    }
    // An area of several cells ends here as well, as it has no single value to read.
    RaiseDoesNotCalculate();
}

int32_t TXlsFile::DeleteUnusedNames()
{
    TFormulaBook& book = EditableFormulaBook();
    TNameUsage usage(*this, book);
    usage.ScanWorkbook();
    const int32_t deleted = book.DeleteUnusedNames(usage.Used());
    if (deleted > 0)
        Touch();
    return deleted;
}

std::vector<bool> TXlsFile::NamesUsedOutside(int32_t firstSheet, int32_t count)
{
    TNameUsage usage(*this, EditableFormulaBook());
    usage.ScanWorkbook(firstSheet, count);
    // The scan's own vector is returned, without the conversion to list order that
    // GetUsedNamedRanges makes.
    return usage.Used();
}

void TXlsFile::DeleteNamesWithExternalReferences(bool recalcFirst)
{
    CheckOpen();
    // Recalculating has to come first, while formulas can still resolve the names about to go.
    if (recalcFirst)
        Recalc();
    RemoveNamesWithExternalRefs();
}

std::u16string TXlsFile::GetDdeLinkText(int32_t index) const
{
    const TExternalLinkView link = GetExternalLink(index);
    if (link.Kind != TExternalLinkView::Dde && link.Kind != TExternalLinkView::Ole)
        return {};
    const size_t split = link.Target.find(u'\x03');
    if (split == std::u16string::npos)
        return link.Target;
    const std::u16string topic = link.Target.substr(split + 1);
    const bool isPath = topic.find(u'\\') != std::u16string::npos;
    return link.Target.substr(0, split + 1) + (isPath ? u"file:///" + topic : topic);
}

} // namespace zv
