/*
 * Writes dump lines for the tables and pivot tables of one sheet, reading them from the sheet's
 * model. Both entries get the model through SheetOf and write nothing when it returns null. Stored
 * bounds are 0-based and pass through ZeroBasedRange before they are printed. The sheet name on
 * the lines is that of the active sheet, so the sheet asked for has to be active.
 */
#include "app/WorkbookDumpTables.h"

#include <array>

#include "app/WorkbookDump.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "workbook/XlsFile.h"

namespace vf {

namespace {

// Null for another kind of workbook or a number outside 1 to the sheet count; the check comes
// before the list is indexed with sheet - 1.
const zv::TSheet* SheetOf(zv::TExcelFile& wb, int32_t sheet)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&wb);
    if (!xls || sheet < 1 || sheet > xls->Workbook().Sheets->Count())
        return nullptr;
    return xls->Workbook().Sheets->GetSheet(sheet - 1);
}

// 0-based bounds; a range the file did not give prints empty.
std::u16string ZeroBasedRange(int32_t top, int32_t left, int32_t bottom, int32_t right)
{
    // One negative bound is enough to make the range count as not given. Otherwise each bound
    // moves up by one: 0, 0, 4, 2 becomes rows 1 to 5 and columns 1 to 3.
    if (top < 0 || left < 0 || bottom < 0 || right < 0)
        return {};
    return RangeText(top + 1, left + 1, bottom + 1, right + 1);
}

const char* TotalsFunctionName(zv::TTotalsRowFunction f)
{
    // Indexed by the enum value, so the names have to stay in the order of the enum. A value past
    // the end prints as "none".
    static constexpr std::array<const char*, 10> names = {"none",  "sum",       "min",    "max", "average",
                                                          "count", "countNums", "stdDev", "var", "custom"};
    const auto i = static_cast<size_t>(f);
    return i < names.size() ? names[i] : "none";
}

// An array formula is put in braces, so the text SUM(A1) gives "{=SUM(A1)}" instead of "=SUM(A1)".
// A null pointer gives an empty field.
std::u16string FormulaText(const zv::TXlsxTableFormula* f)
{
    if (!f)
        return {};
    return (f->Array ? u"{=" : u"=") + f->Text + (f->Array ? u"}" : u"");
}

} // namespace

void DumpTables(zv::TExcelFile& wb, int32_t sheet, std::string& out)
{
    const zv::TSheet* s = SheetOf(wb, sheet);
    if (!s)
        return;
    const std::u16string name = wb.GetActiveSheetName();
    for (int32_t i = 0; i < s->XlsxTableList.Count(); ++i) {
        const zv::TXlsxTable& t = s->XlsxTableList.GetItem(i);
        // Without style information the flags stay "0000"; a style that shows the first column and
        // row stripes gives "1010".
        std::string flags = "0000";
        std::u16string style;
        if (t.StyleInfo) {
            style = t.StyleInfo->Name;
            flags[0] = t.StyleInfo->ShowFirstColumn ? '1' : '0';
            flags[1] = t.StyleInfo->ShowLastColumn ? '1' : '0';
            flags[2] = t.StyleInfo->ShowRowStripes ? '1' : '0';
            flags[3] = t.StyleInfo->ShowColumnStripes ? '1' : '0';
        }
        std::u16string filter;
        if (t.AutoFilter) {
            const zv::TXlsCellRange& r = t.AutoFilter->Range;
            filter = ZeroBasedRange(r.Top, r.Left, r.Bottom, r.Right);
        }
        TDumpLine(out, "table", name) << t.DisplayName << ZeroBasedRange(t.FirstRow, t.FirstCol, t.LastRow, t.LastCol)
                                      << t.HeaderRowCount << t.TotalsRowCount << style << flags << filter;
        for (int32_t c = 0; c < t.ColumnCount(); ++c) {
            const zv::TXlsxTableColumn& col = t.Column(c);
            TDumpLine(out, "tablecolumn", name)
                << t.DisplayName << c + 1 << col.Id << col.Name << TotalsFunctionName(col.TotalsRowFunction)
                << col.TotalsRowLabel << FormulaText(col.CalculatedColumnFormula.get())
                << FormulaText(col.TotalsRowFormula.get());
        }
    }
}

void DumpPivotTables(zv::TExcelFile& wb, int32_t sheet, std::string& out)
{
    const zv::TSheet* s = SheetOf(wb, sheet);
    if (!s)
        return;
    const std::u16string name = wb.GetActiveSheetName();
    for (int32_t i = 0; i < s->XlsxPivotTableList.Count(); ++i) {
        const zv::TXlsxPivotTable& p = s->XlsxPivotTableList.GetItem(i);
        std::u16string location;
        // The location is printed only when its range is marked as set.
        if (const zv::TPivotLocation* l = p.Location(); l && l->Range.Set)
            location = ZeroBasedRange(l->Range.Top, l->Range.Left, l->Range.Bottom, l->Range.Right);
        std::u16string type, sourceSheet, source;
        // A pivot table without a cache or source keeps its line, with the last three fields
        // empty.
        if (const zv::TCacheSource* cs = p.Cache ? p.Cache->Source() : nullptr) {
            type = cs->Type;
            if (cs->Worksheet) {
                sourceSheet = cs->Worksheet->Sheet;
                const zv::TXlsCellRange& r = cs->Worksheet->Range;
                // A worksheet source is given by a range or by a name; the name is used when no
                // range is set.
                source = r.Set ? ZeroBasedRange(r.Top, r.Left, r.Bottom, r.Right) : cs->Worksheet->Name;
            }
        }
        TDumpLine(out, "pivot", name) << p.Attribute(u"name") << location << p.GetCacheId() << type << sourceSheet
                                      << source;
    }
}

} // namespace vf
