#include "core/DefinedNameSyntax.h"
#include "formulas/FormulaToText.h"
#include "formulas/ParsedTokenList.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "workbook/XlsFile.h"

namespace zv {

int32_t TXlsFile::GetNamedRangeCount() const
{
    return formulaText_.Names(*Workbook().Globals).DefinedNameCount();
}

TXlsFile::TNamedRangeText TXlsFile::GetNamedRange(int32_t index) const
{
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
    result.Formula = TFormulaConvertInternalToText::AsString(*view.Formula, 0, 0, nullptr,
                                                             &formulaText_.References(globals), settings);
    if (result.Formula.starts_with(u"="))
        result.Formula.erase(0, 1);
    return result;
}

int32_t TXlsFile::GetLinkCount() const { return formulaText_.Names(*Workbook().Globals).ExternalLinkCount(); }

TExternalLinkView TXlsFile::GetExternalLink(int32_t index) const
{
    const IWorkbookNames& names = formulaText_.Names(*Workbook().Globals);
    CheckRange(index, 1, names.ExternalLinkCount(), TParameterKind::Index);
    return names.ExternalLinkAt(index - 1);
}

TCellValue TXlsFile::GetExternalCellValue(int32_t link, int32_t sheet, int32_t row, int32_t col) const
{
    const TExternalLinkView view = GetExternalLink(link);
    const auto found = view.Cells.find({sheet - 1, row - 1, col - 1});
    return found == view.Cells.end() ? TCellValue() : found->second;
}

std::u16string TXlsFile::GetLink(int32_t index) const
{
    const TExternalLinkView link = GetExternalLink(index);
    return link.Kind == TExternalLinkView::Workbook ? link.Target : std::u16string();
}

} // namespace zv
