/*
 * Writes the active sheet's hyperlinks, its data validations and the stored cells that break a
 * validation. Both lists are read through the TXlsFile by indexes that start at 1. Numeric kinds
 * and operators are turned into words by table lookup.
 */
#include "app/WorkbookDumpLinks.h"

#include <algorithm>
#include <array>

#include "app/WorkbookDump.h"
#include "workbook/XlsFile.h"

namespace vf {

namespace {

// The position in the table is the code, so the order must not change: 3 gives "list", and a
// negative code or one from 8 up gives "unknown".
const char* ValidationKindName(int32_t kind)
{
    static constexpr std::array<const char*, 8> names = {"any",  "whole", "decimal",    "list",
                                                         "date", "time",  "textLength", "custom"};
    return kind >= 0 && kind < static_cast<int32_t>(names.size()) ? names[static_cast<size_t>(kind)] : "unknown";
}

// Indexed by the operator code as well: 0 gives "between" and 5 gives "lessThan".
const char* OperatorName(int32_t op)
{
    static constexpr std::array<const char*, 8> names = {
        "between", "notBetween", "equal", "notEqual", "greaterThan", "lessThan", "greaterThanOrEqual",
        "lessThanOrEqual"};
    return op >= 0 && op < static_cast<int32_t>(names.size()) ? names[static_cast<size_t>(op)] : "unknown";
}

// An explicit list keeps its items apart with U+0000; the file form uses commas.
std::u16string ListText(std::u16string text)
{
    // Embedded zero characters survive because the text carries its own length; items "a" and "b"
    // come out as "a,b".
    std::replace(text.begin(), text.end(), u'\0', u',');
    return text;
}

} // namespace

// The sheet number is not used; the lines describe whichever sheet is active.
void DumpHyperlinks(zv::TExcelFile& wb, int32_t, std::string& out)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&wb);
    if (!xls)
        return;
    const std::u16string name = wb.GetActiveSheetName();
    for (int32_t i = 1; i <= xls->GetHyperlinkCount(); ++i) {
        const zv::THyperLink link = xls->GetHyperlinkAt(i);
        const zv::TXlsCellRange r = xls->GetHyperlinkRange(i);
        TDumpLine(out, "hyperlink", name) << RangeText(r.Top, r.Left, r.Bottom, r.Right) << link.Text
                                           << link.TextMark << link.Hint;
    }
}

void DumpValidations(zv::TExcelFile& wb, int32_t, std::string& out)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&wb);
    if (!xls)
        return;
    const std::u16string name = wb.GetActiveSheetName();
    for (int32_t i = 1; i <= xls->GetDataValidationCount(); ++i) {
        const zv::TDataValidationInfo info = xls->GetDataValidationInfo(i);
        std::u16string ranges;
        // One validation can cover several ranges, which share a field, separated by blanks.
        for (const zv::TXlsCellRange& r : xls->GetDataValidationRanges(i))
            ranges += (ranges.empty() ? u"" : u" ") + RangeText(r.Top, r.Left, r.Bottom, r.Right);
        TDumpLine(out, "dv", name) << ranges << ValidationKindName(info.Kind) << OperatorName(info.Operator)
                                    << ListText(info.FirstFormula) << info.SecondFormula << info.ErrorTitle
                                    << info.ErrorMessage << info.InputTitle << info.InputMessage;
    }
    // The stored cells that break a rule, a bounded number of them.
    constexpr int32_t MaxInvalidCells = 1000;
    // The search stops at the limit, so exactly 1000 dvinvalid lines may mean that there are more
    // such cells.
    for (const zv::TCellAddress& cell : xls->FindInvalidCellsInSheet(xls->GetActiveSheetIndex(), MaxInvalidCells))
        TDumpLine(out, "dvinvalid", name) << zv::TCellAddress::Create(cell.Row(), cell.Col()).GetCellRef();
}

} // namespace vf
