// Cells checked against the data validations of their sheet. This engine
// does not calculate: a rule is evaluated when its formulas are constants
// (numbers, texts, booleans, errors, a literal list), references to cells
// or areas, or names that stand for one; a rule with any other formula is
// skipped and its cells pass.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "core/CellAddress.h"
#include "core/NumberConversions.h"
#include "core/StrUtils.h"
#include "core/ZuraVezException.h"
#include "formulas/DvFormulas.h"
#include "formulas/ParsedTokenList.h"
#include "formulas/ParsedTokens.h"
#include "model/CellList.h"
#include "model/DataValidation.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "workbook/ReferenceEvaluator.h"
#include "workbook/XlsFile.h"

namespace zv {

namespace {

using enum TDataValidation::TRuleKind;
using enum TDataValidation::TRuleOperator;

// A value as a formula result gives it: a formula cell its stored result.
TCellValue PlainValue(const TCellValue& value)
{
    return value.IsFormula() ? TCellValue::FromSingleFormulaValue(value.AsFormula().Result()) : value;
}

std::optional<double> NumberOf(const TCellValue& value)
{
    if (value.IsNumber())
        return value.AsNumber();
    if (value.IsDateTime())
        return value.AsDateTimeValue();
    return std::nullopt;
}

std::u16string TextOf(const TCellValue& value) { return value.IsEmpty() ? std::u16string() : value.ToStringInvariant().Value(); }

// The value comparison of list items: numbers by value, texts ignoring case.
bool SameValue(const TCellValue& a, const TCellValue& b)
{
    const std::optional<double> x = NumberOf(a), y = NumberOf(b);
    if (x || y)
        return x && y && *x == *y;
    if (a.IsString() && b.IsString())
        return StrToUpperInvariant(a.ToStringValue()) == StrToUpperInvariant(b.ToStringValue());
    if (a.IsBoolean() && b.IsBoolean())
        return a.AsBoolean() == b.AsBoolean();
    if (a.IsError() && b.IsError())
        return a.AsError() == b.AsError();
    return false;
}

// The values of a list's cells, looked up as SameValue compares them.
struct TListValues {
    std::set<double> Numbers;
    std::set<std::u16string> Texts;  // upper case
    std::set<bool> Booleans;
    std::set<int32_t> Errors;

    void Add(const TCellValue& value)
    {
        if (const std::optional<double> n = NumberOf(value))
            Numbers.insert(*n);
        else if (value.IsString())
            Texts.insert(StrToUpperInvariant(value.ToStringValue()));
        else if (value.IsBoolean())
            Booleans.insert(value.AsBoolean());
        else if (value.IsError())
            Errors.insert(static_cast<int32_t>(value.AsError()));
    }

    bool Contains(const TCellValue& value) const
    {
        if (const std::optional<double> n = NumberOf(value))
            return Numbers.contains(*n);
        if (value.IsString())
            return Texts.contains(StrToUpperInvariant(value.ToStringValue()));
        if (value.IsBoolean())
            return Booleans.contains(value.AsBoolean());
        return value.IsError() && Errors.contains(static_cast<int32_t>(value.AsError()));
    }
};

bool Compare(int32_t op, double v, double first, double second)
{
    switch (op) {
    case Between: return first <= v && v <= second;
    case NotBetween: return v < first || v > second;
    case Equal: return v == first;
    case NotEqual: return v != first;
    case Greater: return v > first;
    case Less: return v < first;
    case GreaterOrEqual: return v >= first;
    case LessOrEqual: return v <= first;
    default: return true;
    }
}

bool NeedsSecond(int32_t op) { return op == Between || op == NotBetween; }

// The items of a list given as text: parts split at character 0, or at
// commas when the text holds none (a list entered as "a,b").
std::vector<std::u16string> ListItems(const std::u16string& text)
{
    const char16_t separator = text.find(u'\0') != std::u16string::npos ? u'\0' : u',';
    std::vector<std::u16string> items;
    size_t at = 0;
    for (;;) {
        const size_t end = text.find(separator, at);
        items.push_back(text.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at));
        if (end == std::u16string::npos)
            return items;
        at = end + 1;
    }
}

// A list item as typing it gives a number: "1,200", "$200", "15%".
std::optional<double> ItemNumber(std::u16string_view item)
{
    std::u16string text;
    for (char16_t c : item)
        if (c != u',' && c != u' ' && c != u'$' && c != u'\u20AC' && c != u'\u00A3' && c != u'\u00A5')
            text.push_back(c);
    const bool percent = !text.empty() && text.back() == u'%';
    if (percent)
        text.pop_back();
    const std::optional<double> value = TryParseDouble(text, SettingsOfKind(SettingsKindInvariant));
    if (!value)
        return std::nullopt;
    return percent ? *value / 100 : *value;
}

// Whether the value is one of the items: its text, or for a number the
// number an item reads as.
bool InItems(const std::vector<std::u16string>& items, const TCellValue& value)
{
    const std::u16string text = TextOf(value);
    const std::optional<double> number = NumberOf(value);
    return std::any_of(items.begin(), items.end(), [&](const std::u16string& item) {
        return item == text || (number && ItemNumber(item) == number);
    });
}

// A value read in place of a cell's own (0-based, the sheet 1-based).
struct TCellOverride {
    int32_t Sheet = 0, Row = 0, Col = 0;
    TCellValue Value;
};

// The blank cells past a sheet's stored area that one entry's check visits
// at most: a whole column's worth.
constexpr int64_t MaxBlanksPastStoredArea = 1 << 20;

// Reads the rules of one sheet's validations at its cells.
class TValidationChecker {
public:
    TValidationChecker(const TXlsFile& xls, int32_t sheet, const TCellOverride* override = nullptr)
        : xls_(xls), names_(xls.GetNamesInterface()), evaluator_(xls), sheet_(sheet), override_(override)
    {
    }

    // The cell (0-based) with the value it holds: true when it breaks the
    // rule, nothing when the rule needs the calculator.
    std::optional<bool> Fails(const TDataValidation& dv, int32_t row, int32_t col, const TCellValue& cellValue) const
    {
        const TCellValue value = PlainValue(cellValue);
        if (value.IsEmpty() && dv.AllowBlank)
            return false;
        if (dv.Kind == AnyValue || dv.Kind > Custom || dv.Kind < 0)
            return false;
        int32_t baseRow = 0, baseCol = 0;
        dv.Ranges.GetTopLeft(baseRow, baseCol);
        const TFormulaOperand first = Evaluate(dv.Formula1.get(), row, col, baseRow, baseCol);
        if (first.Kind == TFormulaOperand::Unknown)
            return std::nullopt;
        switch (dv.Kind) {
        case ListOfItems: return ListFails(dv, first, value);
        case Custom: return CustomFails(dv, first);
        default: break;
        }
        std::optional<double> v;
        if (dv.Kind == TextLength) {
            if (value.IsError())
                return true;
            v = static_cast<double>(TextOf(value).size());
        } else {
            v = value.IsEmpty() ? std::optional<double>(0) : NumberOf(value);
        }
        if (!v)
            return true;
        const TCellValue low = ScalarOf(first);
        if (low.IsEmpty() && dv.AllowBlank)
            return false;
        const std::optional<double> lowNumber = NumberOf(low);
        if (!lowNumber)
            return true;
        double highNumber = 0;
        if (NeedsSecond(dv.Operator)) {
            const TFormulaOperand second = Evaluate(dv.Formula2.get(), row, col, baseRow, baseCol);
            if (second.Kind == TFormulaOperand::Unknown)
                return std::nullopt;
            const TCellValue high = ScalarOf(second);
            if (high.IsEmpty() && dv.AllowBlank)
                return false;
            const std::optional<double> n = NumberOf(high);
            if (!n)
                return true;
            highNumber = *n;
        }
        if (dv.Kind == WholeNumber && *v != std::floor(*v))
            return true;
        return !Compare(dv.Operator, *v, *lowNumber, highNumber);
    }

    // Whether the rule reads the same at every cell: its formulas hold no
    // relative reference.
    static bool SameEverywhere(const TDataValidation& dv)
    {
        for (const TDvFormula* f : {dv.Formula1.get(), dv.Formula2.get()}) {
            const auto* formula = dynamic_cast<const TDvTokenFormula*>(f);
            if (!formula)
                continue;
            for (const TBaseParsedToken* token : CalcTokens(formula->Tokens()))
                if (const auto* ref = dynamic_cast<const TRefToken*>(token); ref && (!ref->RowAbs || !ref->ColAbs))
                    return false;
                else if (const auto* area = dynamic_cast<const TAreaToken*>(token);
                         area && (!area->Row1Abs || !area->Col1Abs || !area->Row2Abs || !area->Col2Abs))
                    return false;
        }
        return true;
    }

    // Whether anything in the rule's formulas needs the calculator.
    bool Evaluable(const TDataValidation& dv) const
    {
        if (dv.Kind == AnyValue || dv.Kind > Custom || dv.Kind < 0)
            return true;
        int32_t baseRow = 0, baseCol = 0;
        dv.Ranges.GetTopLeft(baseRow, baseCol);
        if (Evaluate(dv.Formula1.get(), baseRow, baseCol, baseRow, baseCol).Kind == TFormulaOperand::Unknown)
            return false;
        return dv.Kind == ListOfItems || dv.Kind == Custom || dv.Kind == AnyValue || !NeedsSecond(dv.Operator) ||
               Evaluate(dv.Formula2.get(), baseRow, baseCol, baseRow, baseCol).Kind != TFormulaOperand::Unknown;
    }

    // The cells of the entry's ranges that break its rule, row by row,
    // appended until the list holds maximum addresses (maximum above 0).
    void Collect(const TDataValidation& dv, int32_t maximum, std::vector<TCellAddress>& cells) const
    {
        if (!Evaluable(dv))
            return;
        const TSheet& s = xls_.SheetAt(sheet_);
        const TCellList* list = s.Cells.get();
        const std::u16string sheetName = xls_.GetSheetName(sheet_);
        // The stored area: the last stored row and column.
        int32_t lastRow = list ? list->Count() - 1 : -1, lastCol = -1;
        for (int32_t r = 0; r <= lastRow; ++r)
            if (const TCellAndRowRecordList* cellsOfRow = list->GetRowList(r); cellsOfRow && cellsOfRow->Count() > 0)
                lastCol = std::max(lastCol, cellsOfRow->GetCell(cellsOfRow->Count() - 1).GetCol());
        // Where blank cells pass alike everywhere, only stored cells are
        // visited; where they fail alike, the blanks past the stored area
        // are listed without reading the rule again.
        bool blanksPass = dv.AllowBlank, blanksFail = false;
        const bool same = SameEverywhere(dv);
        if (!blanksPass && same) {
            int32_t top = 0, left = 0;
            dv.Ranges.GetTopLeft(top, left);
            const std::optional<bool> blank = Fails(dv, top, left, TCellValue());
            blanksPass = blank == false;
            blanksFail = blank == true;
        }
        const auto full = [&] { return maximum > 0 && static_cast<int32_t>(cells.size()) >= maximum; };
        const auto add = [&](int32_t r, int32_t c) {
            cells.push_back(TCellAddress::CreateWithSheet(sheetName, r + 1, c + 1, false, false));
        };
        const auto check = [&](int32_t r, int32_t c, const TCellValue& value) {
            if (Fails(dv, r, c, value) == true)
                add(r, c);
        };
        // Blanks past the stored area visited at most, so that a rule over
        // whole rows or columns cannot list or evaluate without end.
        int64_t pastBudget = MaxBlanksPastStoredArea;
        for (int32_t i = 0; i < dv.Ranges.Count() && !full(); ++i) {
            const TExcelRange& range = dv.Ranges.GetItem(i);
            const int32_t firstCol = std::max(range.FirstCol, 0);
            for (int32_t r = std::max(range.FirstRow, 0); r <= range.LastRow && !full(); ++r) {
                if (blanksPass) {
                    if (r > lastRow)
                        break;
                    const TCellAndRowRecordList* cellsOfRow = list->GetRowList(r);
                    for (int32_t j = 0; cellsOfRow && j < cellsOfRow->Count() && !full(); ++j)
                        if (const int32_t c = cellsOfRow->GetCell(j).GetCol(); c >= range.FirstCol && c <= range.LastCol) {
                            int32_t xf = -1;
                            check(r, c, xls_.GetSheetCellValueWithXF(sheet_, r + 1, c + 1, xf));
                        }
                    continue;
                }
                for (int32_t c = firstCol; c <= range.LastCol && !full(); ++c) {
                    if (r <= lastRow && c <= lastCol) {
                        int32_t xf = -1;
                        check(r, c, xls_.GetSheetCellValueWithXF(sheet_, r + 1, c + 1, xf));
                        continue;
                    }
                    // A rule that reads alike everywhere and cannot be read
                    // for a blank says nothing of the blanks.
                    if (same && !blanksFail)
                        break;
                    if (pastBudget-- <= 0)
                        return;
                    if (blanksFail)
                        add(r, c);
                    else
                        check(r, c, TCellValue());
                }
            }
        }
    }

    // Every entry of the sheet in turn.
    void CollectSheet(int32_t maximum, std::vector<TCellAddress>& cells) const
    {
        const TDataValidationList* list = xls_.SheetAt(sheet_).DataValidations.get();
        for (int32_t i = 0; list && i < list->Count(); ++i) {
            if (maximum > 0 && static_cast<int32_t>(cells.size()) >= maximum)
                return;
            Collect(list->GetItem(i), maximum, cells);
        }
    }

private:
    std::optional<bool> ListFails(const TDataValidation& dv, const TFormulaOperand& first, const TCellValue& value) const
    {
        if (first.Kind == TFormulaOperand::Value) {
            if (!dv.ExplicitList && !first.Constant.IsString())
                return !SameValue(first.Constant, value);
            if (!first.Constant.IsString())
                return true;
            return !InItems(ListItems(first.Constant.ToStringValue()), value);
        }
        if (value.IsEmpty())
            return true;
        return !ListOf(first.Cells).Contains(value);
    }

    std::optional<bool> CustomFails(const TDataValidation& dv, const TFormulaOperand& first) const
    {
        const TCellValue result = ScalarOf(first);
        if (result.IsEmpty())
            return !dv.AllowBlank;
        if (result.IsBoolean())
            return !result.AsBoolean();
        if (const std::optional<double> n = NumberOf(result))
            return *n == 0;
        return true;
    }

    // A single value: an area of one cell gives that cell's; a larger one
    // would need the calculator's intersection, read here as #VALUE!.
    TCellValue ScalarOf(const TFormulaOperand& operand) const
    {
        if (operand.Kind == TFormulaOperand::Value)
            return operand.Constant;
        if (const TSheetArea& area = operand.Cells; area.Rect.IsOneCell())
            return PlainValue(Read(area.Sheet, area.Rect.FirstRow, area.Rect.FirstCol));
        return TCellValue::FromError(TZvFormulaErrorValue::ErrValue);
    }

    // The values of the area's stored cells, read once for every cell
    // checked against the same area.
    const TListValues& ListOf(const TSheetArea& area) const
    {
        const auto key = std::make_tuple(area.Sheet, area.Rect.FirstRow, area.Rect.LastRow, area.Rect.FirstCol,
                                         area.Rect.LastCol);
        if (const auto found = lists_.find(key); found != lists_.end())
            return found->second;
        TListValues& values = lists_[key];
        const TCellList* cells = xls_.SheetAt(area.Sheet).Cells.get();
        const int32_t lastRow = cells ? std::min(area.Rect.LastRow, cells->Count() - 1) : -1;
        for (int32_t r = std::max(area.Rect.FirstRow, 0); r <= lastRow; ++r) {
            const TCellAndRowRecordList* row = cells->GetRowList(r);
            for (int32_t i = 0; row && i < row->Count(); ++i)
                if (const int32_t c = row->GetCell(i).GetCol(); c >= area.Rect.FirstCol && c <= area.Rect.LastCol)
                    values.Add(PlainValue(Read(area.Sheet, r, c)));
        }
        return values;
    }

    TFormulaOperand Evaluate(const TDvFormula* formula, int32_t row, int32_t col, int32_t baseRow,
                             int32_t baseCol) const
    {
        const auto* f = dynamic_cast<const TDvTokenFormula*>(formula);
        if (!f)
            return {};
        const IWorkbookNames& names = f->Book() ? static_cast<const IWorkbookNames&>(*f->Book()) : names_;
        return evaluator_.Operand(f->Tokens(), names, {sheet_, row, col, row - baseRow, col - baseCol});
    }

    TCellValue Read(int32_t sheet, int32_t row, int32_t col) const
    {
        if (override_ && sheet == override_->Sheet && row == override_->Row && col == override_->Col)
            return override_->Value;
        int32_t xf = -1;
        return xls_.GetSheetCellValueWithXF(sheet, row + 1, col + 1, xf);
    }

    const TXlsFile& xls_;
    const IWorkbookNames& names_;
    TReferenceEvaluator evaluator_;
    int32_t sheet_;
    const TCellOverride* override_;
    mutable std::map<std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t>, TListValues> lists_;
};

} // namespace

// --- The workbook object ---------------------------------------------------------------

int32_t TXlsFile::CheckDataValidation(int32_t row, int32_t col, const TCellValue& value, bool keepIfValid)
{
    const TSheet& sheet = ActiveSheet();
    CheckRow(row);
    CheckCol(col);
    int32_t failing = -1;
    if (const TDataValidationList* list = sheet.DataValidations.get()) {
        // The new value is read in place of the cell's own: the cell is
        // written only when it keeps the value.
        const TCellOverride override{activeSheetIndex_, row - 1, col - 1, value};
        const TValidationChecker checker(*this, activeSheetIndex_, &override);
        const int32_t index = list->FindAt(row - 1, col - 1);
        if (index >= 0 && checker.Fails(list->GetItem(index), row - 1, col - 1, value) == true)
            failing = index + 1;
    }
    if (keepIfValid && failing < 0)
        SetCellValue(row, col, value, -1);
    return failing;
}

std::vector<TCellAddress> TXlsFile::FindInvalidCells(int32_t index, int32_t maximum) const
{
    const TSheet& sheet = ActiveSheet();
    const int32_t count = sheet.DataValidations ? sheet.DataValidations->Count() : 0;
    CheckRange(index, 1, count, TParameterKind::DataValidationIndex);
    std::vector<TCellAddress> cells;
    TValidationChecker(*this, activeSheetIndex_).Collect(sheet.DataValidations->GetItem(index - 1), maximum, cells);
    return cells;
}

std::vector<TCellAddress> TXlsFile::FindInvalidCellsInSheet(int32_t sheet, int32_t maximum) const
{
    CheckOpen();
    SheetAt(sheet);
    std::vector<TCellAddress> cells;
    TValidationChecker(*this, sheet).CollectSheet(maximum, cells);
    return cells;
}

std::vector<TCellAddress> TXlsFile::FindInvalidCellsInWorkbook(int32_t maximum) const
{
    CheckOpen();
    std::vector<TCellAddress> cells;
    for (int32_t sheet = 1; sheet <= GetSheetCount(); ++sheet)
        TValidationChecker(*this, sheet).CollectSheet(maximum, cells);
    return cells;
}

} // namespace zv
