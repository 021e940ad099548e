/*
 * Turns a parsed formula that is just a constant, a name or a reference into the value or cell
 * area it stands for, without calculating. Operand goes through OperandAt, which accepts a single
 * token and passes it to Single; a name leads through FollowName back to OperandAt, one level
 * deeper. LinkOperands does the same for each member of a union. An empty operand means the
 * formula is of no such form or its target can't be told, while #REF! means the target is gone.
 * Sheets count from 1, with 0 for none; rows and columns of areas count from 0.
 */
#include "workbook/ReferenceEvaluator.h"

#include <algorithm>
#include <optional>

#include "core/SheetLimits.h"
#include "core/StrUtils.h"
#include "core/ZvFormulaErrorValue.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaToText.h"
#include "formulas/ParsedTokenList.h"
#include "formulas/ParsedTokens.h"
#include "formulas/StructRefToken.h"
#include "formulas/WorkbookNames.h"
#include "workbook/XlsFile.h"

namespace zv {

namespace {

// An unknown code reads as #N/A, so the cast is made only for codes that IsErrorCode accepts.
TZvFormulaErrorValue ErrorOfCode(int32_t code)
{
    return IsErrorCode(code) ? static_cast<TZvFormulaErrorValue>(code) : TZvFormulaErrorValue::ErrNA;
}

// Nullopt means that the token is no constant, which lets Single try the other kinds next.
std::optional<TCellValue> ConstantOf(const TBaseParsedToken& token)
{
    if (const auto* i = dynamic_cast<const TIntDataToken*>(&token))
        return TCellValue::FromNumber(i->GetValue());
    if (const auto* n = dynamic_cast<const TNumDataToken*>(&token))
        return TCellValue::FromNumber(n->GetValue());
    if (const auto* s = dynamic_cast<const TStrDataToken*>(&token))
        return TCellValue::FromString(s->GetText());
    if (const auto* b = dynamic_cast<const TBoolDataToken*>(&token))
        return TCellValue::FromBoolean(b->GetValue());
    if (const auto* e = dynamic_cast<const TErrDataToken*>(&token))
        return TCellValue::FromError(ErrorOfCode(e->GetErrorCode()));
    return std::nullopt;
}

// A name of this workbook: plain, or written with a sheet ("Sheet2!Local")
// through an extern sheet of this workbook; names of other books and
// add-ins are none.
const TNameToken* DefinedNameToken(const TBaseParsedToken& token, const IWorkbookNames& names)
{
    const auto* name = dynamic_cast<const TNameToken*>(&token);
    if (!name)
        return nullptr;
    if (BaseTokenId(name->GetId()) == ptg::Name)
        return name;
    const int32_t externSheet = token.GetExternSheet();
    // The index is checked against the names it was parsed with before ExternSheetAt reads it; a
    // bad index makes the token no defined name.
    if (BaseTokenId(name->GetId()) != ptg::NameX || externSheet < 0 || externSheet >= names.ExternSheetCount())
        return nullptr;
    const TExternSheetView entry = names.ExternSheetAt(externSheet);
    return entry.External || entry.AddIn ? nullptr : name;
}

// Sets #REF! apart from other error values: AddLinkOperands reports it as an error, but keeps a
// constant such as #N/A as an operand.
bool IsRefErrorValue(const TFormulaOperand& operand)
{
    return operand.Kind == TFormulaOperand::Value && operand.Constant.IsError() &&
           operand.Constant.AsError() == TZvFormulaErrorValue::ErrRef;
}

TFormulaOperand RefError() { return TFormulaOperand::Of(TCellValue::FromError(TZvFormulaErrorValue::ErrRef)); }

// A sheet prefix ("'My Sheet'!") as the sheet's name.
std::u16string SheetNameOfPrefix(std::u16string prefix)
{
    // For 'It''s'! the mark goes first, then the outer quotes, then each doubled quote becomes
    // one, leaving It's. The search goes on after the quote that was kept, so four quotes in a row
    // become two and not one.
    if (prefix.ends_with(u'!'))
        prefix.pop_back();
    if (prefix.size() >= 2 && prefix.front() == u'\'' && prefix.back() == u'\'') {
        prefix = prefix.substr(1, prefix.size() - 2);
        for (size_t p = prefix.find(u"''"); p != std::u16string::npos; p = prefix.find(u"''", p + 1))
            prefix.erase(p, 1);
    }
    return prefix;
}

// The rows (1-based) of the table's parts a structured reference selects;
// false when a selected part is missing or the row depends on the cell.
bool TableRows(const TTableDefinition& table, uint8_t items, int32_t& first, int32_t& last)
{
    if (items & structref::ThisRow)
        return false;
    const int32_t top = table.Range.Top, bottom = table.Range.Bottom;
    // A table on rows 3 to 10 with header and totals has its data on rows 4 to 9. No items selects
    // 4 to 9, All selects 3 to 10, and Headers with Data selects 3 to 9.
    const int32_t dataTop = top + (table.HasHeaderRow ? 1 : 0);
    const int32_t dataBottom = bottom - (table.HasTotalsRow ? 1 : 0);
    if (items == 0 || (items & structref::All)) {
        first = items == 0 ? dataTop : top;
        last = items == 0 ? dataBottom : bottom;
        // A table whose header and totals leave no row between them has no data part, so first
        // passes last and the answer is false.
        return first <= last;
    }
    // The reversed start lets the first part taken set both ends. If no part is taken, the final
    // comparison fails.
    first = INT32_MAX;
    last = INT32_MIN;
    const auto take = [&](bool present, int32_t from, int32_t to) {
        if (!present)
            return false;
        first = std::min(first, from);
        last = std::max(last, to);
        return true;
    };
    if ((items & structref::Headers) && !take(table.HasHeaderRow, top, top))
        return false;
    if ((items & structref::Data) && !take(dataTop <= dataBottom, dataTop, dataBottom))
        return false;
    if ((items & structref::Totals) && !take(table.HasTotalsRow, bottom, bottom))
        return false;
    return first <= last;
}

} // namespace

TFormulaOperand TFormulaOperand::Of(TCellValue value)
{
    TFormulaOperand operand;
    operand.Kind = Value;
    operand.Constant = std::move(value);
    return operand;
}

// The sheet counts from 1 but the rectangle from 0, so callers holding sheet rows and columns must
// take one off first.
TFormulaOperand TFormulaOperand::OfArea(int32_t sheet, const TExcelRange& rect)
{
    TFormulaOperand operand;
    operand.Kind = Area;
    operand.Cells = {sheet, rect};
    return operand;
}

// Drops the tokens that have no effect on the result, so OperandAt can judge a formula by its
// token count. The pointers belong to the given list and last only as long as it does.
std::vector<const TBaseParsedToken*> CalcTokens(const TParsedTokenList& tokens)
{
    std::vector<const TBaseParsedToken*> result;
    for (int32_t i = 0; i < tokens.Count(); ++i) {
        const TBaseParsedToken* token = tokens.GetToken(i);
        if (!dynamic_cast<const TIgnoreInCalcToken*>(token))
            result.push_back(token);
    }
    return result;
}

// A defined name as a reference finds it: its formula and the names that
// formula was parsed with, the sheet (1-based) its plain references are on;
// Deleted for a name deleted since (it reads #REF!).
struct TReferenceEvaluator::TNamed {
    // Null when no name was found, when it was deleted or when it has no formula; a formula
    // without tokens is a different case, which Single answers with #NAME?.
    const TParsedTokenList* Formula = nullptr;
    // The name and sheet indexes inside Formula mean something only against these names, so the
    // two must change together.
    const IWorkbookNames* Owner = nullptr;
    int32_t Sheet = 0;
    bool Deleted = false;
};

// The address of workbookNames_ matters later: FollowName and SheetOfExtern compare it with the
// names they are given to tell the workbook's own from a book that a formula was parsed against.
TReferenceEvaluator::TReferenceEvaluator(const TXlsFile& file) : file_(file), workbookNames_(file.GetNamesInterface())
{
}

TFormulaOperand TReferenceEvaluator::Operand(const TParsedTokenList& tokens, const IWorkbookNames& names,
                                             const TFormulaPlace& at) const
{
    return OperandAt(tokens, names, at, 0);
}

TFormulaOperand TReferenceEvaluator::OperandAt(const TParsedTokenList& tokens, const IWorkbookNames& names,
                                               const TFormulaPlace& at, int32_t depth) const
{
    const std::vector<const TBaseParsedToken*> calc = CalcTokens(tokens);
    // Tokens stand in postfix order, so -5 is the number 5 followed by the minus. Only a number is
    // negated here; a minus after a reference or name leaves two tokens and gives an empty
    // operand.
    if (calc.size() == 2 && calc[1]->GetId() == ptg::UMinus)
        if (const std::optional<TCellValue> c = ConstantOf(*calc[0]); c && c->IsNumber())
            return TFormulaOperand::Of(TCellValue::FromNumber(-c->AsNumber()));
    if (calc.size() != 1)
        return {};
    return Single(*calc[0], names, at, depth);
}

TFormulaOperand TReferenceEvaluator::Single(const TBaseParsedToken& token, const IWorkbookNames& names,
                                            const TFormulaPlace& at, int32_t depth) const
{
    if (const std::optional<TCellValue> c = ConstantOf(token))
        return TFormulaOperand::Of(*c);
    if (DefinedNameToken(token, names)) {
        // Names can refer to each other in a circle, and the depth limit is what ends the
        // recursion. A chain that reaches it gives an empty operand, not an error value.
        if (depth >= MaxNameDepth)
            return {};
        const TNamed named = FollowName(token, names, at.Sheet);
        if (named.Deleted)
            return RefError();
        if (!named.Formula)
            return {};
        // A name deleted while formulas still use it keeps its place with
        // nothing defined: it reads #NAME?, as the spreadsheet shows it.
        if (named.Formula->IsEmpty())
            return TFormulaOperand::Of(TCellValue::FromError(TZvFormulaErrorValue::ErrName));
        // A name's plain references are where they point; its N forms are
        // offsets from the cell that uses it.
        const TFormulaPlace inName{named.Sheet, at.Row, at.Col, 0, 0};
        // The formula is read against its Owner, which may differ from the names passed in, as
        // FollowName can switch to the workbook's.
        return OperandAt(*named.Formula, *named.Owner, inName, depth + 1);
    }
    if (const auto* ref = dynamic_cast<const TBaseRefToken*>(&token))
        return Reference(*ref, names, at);
    if (const auto* table = dynamic_cast<const TStructRefToken*>(&token))
        return TableColumns(*table, names);
    return {};
}

TLinkOperands TReferenceEvaluator::LinkOperands(const TParsedTokenList& tokens, const IWorkbookNames& names,
                                                int32_t sheet) const
{
    TLinkOperands out;
    AddLinkOperands(tokens, names, sheet, 0, out);
    return out;
}

void TReferenceEvaluator::AddLinkOperands(const TParsedTokenList& tokens, const IWorkbookNames& names, int32_t sheet,
                                          int32_t depth, TLinkOperands& out) const
{
    // A union of A1 and B1 is stored as A1, B1, union, so skipping the union tokens leaves the
    // operands in written order. Any other operator reaches Single, comes back Unknown and sets
    // Error.
    for (const TBaseParsedToken* token : CalcTokens(tokens)) {
        if (token->GetId() == ptg::Union)
            continue;
        if (DefinedNameToken(*token, names)) {
            // A name gives the operands of its own formula, unions included.
            const TNamed named = depth < MaxNameDepth ? FollowName(*token, names, sheet) : TNamed{};
            // This one test covers names not found, deleted names and chains that are too deep, as
            // all of them come without a formula. Error doesn't end the walk: later operands are
            // still collected.
            if (!named.Formula) {
                out.Error = true;
                continue;
            }
            AddLinkOperands(*named.Formula, *named.Owner, named.Sheet, depth + 1, out);
            continue;
        }
        // There is no using cell here, so references stored as offsets are resolved from row 0 and
        // column 0.
        const TFormulaOperand operand = Single(*token, names, TFormulaPlace{sheet, 0, 0, 0, 0}, depth);
        if (operand.Kind == TFormulaOperand::Unknown || IsRefErrorValue(operand))
            out.Error = true;
        else
            out.Operands.push_back(operand);
    }
}

TReferenceEvaluator::TNamed TReferenceEvaluator::FollowName(const TBaseParsedToken& token, const IWorkbookNames& names,
                                                            int32_t sheet) const
{
    // The cast relies on DefinedNameToken having accepted the token, so call it first. NameIndex
    // counts from 1: 3 reads the slot at position 2.
    const int32_t index = static_cast<const TNameToken&>(token).NameIndex - 1;
    TNamed named{nullptr, &names, sheet, false};
    if (const auto* book = dynamic_cast<const TFormulaBook*>(&names)) {
        // An index outside the list leaves Formula null, which callers treat as a name that can't
        // be followed.
        if (index < 0 || index >= static_cast<int32_t>(book->Names().size()))
            return named;
        const TFormulaBook::TName* slot = &book->Names()[static_cast<size_t>(index)];
        // An invented slot that a defined name joined stands for that name.
        if (slot->SameAs >= 0)
            slot = &book->Names()[static_cast<size_t>(slot->SameAs)];
        const TFormulaBook::TName& name = *slot;
        if (name.Deleted) {
            named.Deleted = true;
            return named;
        }
        named.Formula = name.Formula.get();
        // A name local to a sheet has its plain references there; a workbook name keeps the sheet
        // of the formula that uses it.
        if (name.Sheet > 0)
            named.Sheet = name.Sheet;
        // A formula parsed against a book of its own names the workbook's
        // name by its text.
        if (!named.Formula && &names != &workbookNames_) {
            named.Formula = WorkbookName(name.Text, named.Sheet);
            // The formula found now carries the workbook's indexes, so the owner has to switch
            // with it; otherwise they would be looked up in the wrong book.
            named.Owner = &workbookNames_;
        }
        return named;
    }
    // Tokens hold a stored position, which is translated to a place in the list before the name is
    // read. A negative answer means that no defined name stands there.
    const int32_t listed = names.DefinedNameOfStored(index);
    if (listed < 0)
        return named;
    const TDefinedNameView view = names.DefinedNameAt(listed);
    named.Formula = view.Formula;
    // SheetIndex counts from 0 and is negative for a workbook name, so a local name on index 1
    // gives sheet 2.
    if (view.SheetIndex >= 0)
        named.Sheet = view.SheetIndex + 1;
    return named;
}

// A name local to the sheet wins wherever it stands in the list, so the first workbook name is
// only remembered until the loop ends. Null when neither exists.
const TParsedTokenList* TReferenceEvaluator::WorkbookName(const std::u16string& text, int32_t sheet) const
{
    const TParsedTokenList* global = nullptr;
    for (const int32_t i : workbookNames_.DefinedNamesWithText(text)) {
        const TDefinedNameView view = workbookNames_.DefinedNameAt(i);
        if (view.SheetIndex == sheet - 1)
            return view.Formula;
        if (view.SheetIndex < 0 && !global)
            global = view.Formula;
    }
    return global;
}

// Gives the sheet counted from 1, or 0 when the extern sheet doesn't lead to one sheet that the
// workbook has now.
int32_t TReferenceEvaluator::SheetOfExtern(int32_t externSheet, const IWorkbookNames& names) const
{
    const int32_t sheet = OneLocalSheet(names, externSheet);
    if (sheet < 0)
        return 0;
    // The workbook's own names give a position that holds for the file directly; it is still
    // checked against the sheet count.
    if (&names == &workbookNames_)
        return sheet < file_.GetSheetCount() ? sheet + 1 : 0;
    // A book of the formula's own knows the sheets as they were when it was
    // parsed: the sheet is found by its name.
    const auto* globals = dynamic_cast<const IFormulaGlobals*>(&names);
    if (!globals || globals->IsDeletedExternSheet(externSheet))
        return 0;
    // A sheet that isn't found must come out as 0, the value Reference tests for, so lower answers
    // are raised to it.
    return std::max(file_.FindSheetIndex(SheetNameOfPrefix(globals->GetSheetPrefix(externSheet, false)), false), 0);
}

TFormulaOperand TReferenceEvaluator::Reference(const TBaseRefToken& ref, const IWorkbookNames& names,
                                               const TFormulaPlace& at) const
{
    if (ref.IsRefError())
        return RefError();
    int32_t sheet = at.Sheet;
    const int32_t externSheet = ref.GetExternSheet();
    // A 3D token goes this way even when its extern sheet is negative. Otherwise it would quietly
    // read the cell's own sheet.
    if (externSheet >= 0 || dynamic_cast<const TRef3dToken*>(&ref) || dynamic_cast<const TArea3dToken*>(&ref)) {
        sheet = SheetOfExtern(externSheet, names);
        if (sheet == 0)
            return {};
    }
    // Absolute parts stay as they are. Relative parts of an N token are resolved from the using
    // cell, and those of other tokens move by the shift: with ShiftRow 2, relative row 4 becomes
    // 6, but absolute row 4 stays 4.
    const bool n = ref.IsNToken();
    const auto row = [&](int32_t v, bool abs) {
        return abs ? v : (n ? ref.ResolveRow(v, false, at.Row, 0) : v + at.ShiftRow);
    };
    const auto col = [&](int32_t v, bool abs) {
        return abs ? v : (n ? ref.ResolveCol(v, false, at.Col, 0) : v + at.ShiftCol);
    };
    TExcelRange rect;
    if (const auto* area = dynamic_cast<const TAreaToken*>(&ref)) {
        const int32_t r1 = row(area->Row1, area->Row1Abs), r2 = row(area->Row2, area->Row2Abs);
        const int32_t c1 = col(area->Col1, area->Col1Abs), c2 = col(area->Col2, area->Col2Abs);
        // Shifting can swap the corners when only one is absolute: relative row 1 and absolute row
        // 4 with a shift of 5 give 6 and 4, which must be stored as 4 to 6.
        rect = TExcelRange(std::min(r1, r2), std::max(r1, r2), std::min(c1, c2), std::max(c1, c2));
    } else if (const auto* cell = dynamic_cast<const TRefToken*>(&ref)) {
        const int32_t r = row(cell->Row, cell->RowAbs), c = col(cell->Col, cell->ColAbs);
        rect = TExcelRange(r, r, c, c);
    } else {
        return {};
    }
    // The check comes after the shift, since a valid reference can be moved off the sheet:
    // relative row 0 with a shift of -1 becomes #REF!.
    if (rect.FirstRow < 0 || rect.FirstCol < 0 || rect.LastRow > MaxRow() || rect.LastCol > MaxColumn())
        return RefError();
    return TFormulaOperand::OfArea(sheet, rect);
}

TFormulaOperand TReferenceEvaluator::TableColumns(const TStructRefToken& ref, const IWorkbookNames& names) const
{
    // A table of another workbook, or one named by the cell it is written in.
    const bool external = ref.ExternSheet >= 0 && ref.ExternSheet < names.ExternSheetCount() &&
                          names.ExternSheetAt(ref.ExternSheet).External;
    if (ref.TableName.empty() || external)
        return {};
    const std::optional<TTableDefinition> table = file_.GetTable(ref.TableName);
    if (!table)
        return RefError();
    const int32_t sheet = file_.GetTableSheet(ref.TableName);
    if (sheet < 1)
        return RefError();
    int32_t firstCol = table->Range.Left, lastCol = table->Range.Right;
    // Both ids at 0 select no particular column, so the table's full width stays.
    if (ref.Args.FirstColumnId != 0 || ref.Args.LastColumnId != 0) {
        firstCol = table->GetColumnSheetColumn(ref.Args.FirstColumnId);
        lastCol = table->GetColumnSheetColumn(ref.Args.LastColumnId);
        // Sheet columns count from 1, so a lower answer means that the table doesn't have the
        // column.
        if (firstCol < 1 || lastCol < 1)
            return RefError();
    }
    int32_t firstRow = 0, lastRow = 0;
    // The row of the using cell isn't known here, so a this-row reference stays undecided with an
    // empty operand, while a part the table lacks is #REF!.
    if (!TableRows(*table, ref.Args.Items, firstRow, lastRow))
        return ref.Args.Items & structref::ThisRow ? TFormulaOperand{} : RefError();
    // Table positions count from 1 and areas from 0. The columns may be named in reverse order:
    // sheet columns 5 and 3 give 2 to 4.
    return TFormulaOperand::OfArea(sheet, TExcelRange(firstRow - 1, lastRow - 1, std::min(firstCol, lastCol) - 1,
                                                      std::max(firstCol, lastCol) - 1));
}

} // namespace zv
