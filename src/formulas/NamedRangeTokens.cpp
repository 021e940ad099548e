#include "formulas/NamedRangeTokens.h"

#include "core/StrUtils.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaParser.h"
#include "formulas/ParsedTokens.h"
#include "formulas/WorkbookNames.h"

namespace zv {

namespace {

bool IsWhiteSpaceOnly(std::u16string_view text)
{
    for (const char16_t c : text)
        if (!CharIsWhiteSpace(c))
            return false;
    return true;
}

// The one token that is not a parenthesis, space or other attribute; nil
// when there are none or several.
const TBaseParsedToken* SoleOperand(const TParsedTokenList& tokens)
{
    const TBaseParsedToken* sole = nullptr;
    for (int32_t i = 0; i < tokens.Count(); ++i) {
        const TBaseParsedToken* token = tokens.GetToken(i);
        if (token->IsIgnoreInCalc())
            continue;
        if (sole)
            return nullptr;
        sole = token;
    }
    return sole;
}

// The sheet of an extern-sheet entry of this workbook that names one sheet;
// -1 for ranges of sheets; false for entries of other books, deleted sheets
// and indexes outside the table.
bool LocalSheetOf(const IWorkbookNames& names, int32_t externSheet, int32_t& sheet)
{
    if (externSheet < 0 || externSheet >= names.ExternSheetCount())
        return false;
    const TExternSheetView entry = names.ExternSheetAt(externSheet);
    if (entry.External || entry.AddIn || entry.FirstSheet >= TExternSheetView::BookItself ||
        entry.LastSheet >= TExternSheetView::BookItself)
        return false;
    sheet = entry.FirstSheet == entry.LastSheet ? entry.FirstSheet : -1;
    return true;
}

} // namespace

std::unique_ptr<TParsedTokenList> NamedRangeToTokens(const TXlsNamedRange& range, TFormulaBook& book,
                                                     int32_t activeSheet, std::u16string_view fixedSheetName,
                                                     int32_t offset)
{
    if (range.Formula.empty()) {
        const int32_t sheet = range.RangeSheet - offset;
        const int32_t externSheet = book.LocalExternSheet(sheet, sheet);
        const int32_t r1 = range.FirstRow - offset, c1 = range.FirstCol - offset;
        const int32_t r2 = range.LastRow - offset, c2 = range.LastCol - offset;
        if (r1 == r2 && c1 == c2)
            return std::make_unique<TParsedTokenList>(MakeToken<TRef3dToken>(ptg::Ref3d, externSheet, r1, c1, true, true));
        return std::make_unique<TParsedTokenList>(
            MakeToken<TArea3dToken>(ptg::Area3d, externSheet, r1, c1, true, true, r2, c2, true, true));
    }
    if (IsWhiteSpaceOnly(range.Formula))
        return std::make_unique<TParsedTokenList>();
    // References are kept as written (relative ones relative to A1), as
    // range edits of names expect them.
    auto parser = TFormulaConvertTextToInternal::CreateForSheetName(&book, activeSheet, range.Formula, true, false,
                                                                    true, std::u16string(fixedSheetName), 1, false);
    parser->Parse();
    return parser->ExtractTokens();
}

namespace {

// Names standing for names: deeper than this a chain is taken for a loop.
constexpr int32_t MaxNameChain = 64;

// The definition a name token of this workbook stands for; nil for other
// tokens and names that are not there.
const TParsedTokenList* NamedDefinition(const TBaseParsedToken* token, const IWorkbookNames& names)
{
    const auto* name = dynamic_cast<const TNameToken*>(token);
    if (!name || dynamic_cast<const TNameXToken*>(token))
        return nullptr;
    const int32_t defined = names.DefinedNameOfStored(name->NameIndex - 1);
    return defined < 0 ? nullptr : names.DefinedNameAt(defined).Formula;
}

TReferencedRange ReferencedRange(const TParsedTokenList& tokens, const IWorkbookNames& names, int32_t depth)
{
    TReferencedRange result;
    const TBaseParsedToken* token = SoleOperand(tokens);
    // A name evaluates to what its own definition does.
    if (const TParsedTokenList* definition = NamedDefinition(token, names))
        return depth < MaxNameChain ? ReferencedRange(*definition, names, depth + 1) : result;
    const auto* ref = dynamic_cast<const TBaseRefToken*>(token);
    if (!ref || ref->IsRefError())
        return result;
    int32_t sheet = -1;
    const int32_t externSheet = ref->GetExternSheet();
    const bool threeD = token->GetBaseId() == ptg::Ref3d || token->GetBaseId() == ptg::Area3d;
    if (threeD && !LocalSheetOf(names, externSheet, sheet))
        return result;
    if (const auto* cell = dynamic_cast<const TRefToken*>(token)) {
        result.FirstRow = result.LastRow = cell->GetRow(0);
        result.FirstCol = result.LastCol = cell->GetCol(0);
    } else if (const auto* area = dynamic_cast<const TAreaToken*>(token)) {
        result.FirstRow = area->GetRow1(0);
        result.FirstCol = area->GetCol1(0);
        result.LastRow = area->GetRow2(0);
        result.LastCol = area->GetCol2(0);
    } else {
        return result;
    }
    result.Sheet = sheet;
    return result;
}

} // namespace

TReferencedRange GetReferencedRange(const TParsedTokenList& tokens, const IWorkbookNames& names)
{
    return ReferencedRange(tokens, names, 0);
}

} // namespace zv
