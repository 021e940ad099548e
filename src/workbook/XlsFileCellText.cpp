// Cell text and formats: a cell's stored value rendered through the number
// format of its XF, and the resolved formats of cell XFs.
#include "core/RichStringHtml.h"
#include "core/UIColor.h"
#include "core/ZvFormat.h"
#include "formats/NumberFormat.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "workbook/XlsFile.h"

namespace zv {

namespace {

// What the renderer reads of the workbook, for one sheet: zeros hide by that
// sheet's own view setting, so a sheet that is not the active one renders as
// it would show.
class TSheetRendering final : public INumberFormatWorkbook {
public:
    TSheetRendering(const TSheet& sheet, const TWorkbookGlobals& globals) : sheet_(sheet), globals_(globals) {}

    bool GetHideZeros() const override { return sheet_.Window && sheet_.Window->HidesZeros(); }
    bool GetDates1904() const override { return globals_.Date1904; }
    // The renderer asks only for 1..56; anything else sets no colour.
    TUIColor GetPaletteColor(int32_t index) const override
    {
        return globals_.GetPaletteColorOrDefault(index - 1, TUIColor::CreateEmpty());
    }

private:
    const TSheet& sheet_;
    const TWorkbookGlobals& globals_;
};

// WINDOW2 option: the sheet shows formulas instead of their results.
constexpr int32_t OptShowFormulas = 0x0001;

} // namespace

std::u16string TXlsFile::GetCellHtml(int32_t row, int32_t col, int32_t htmlVersion, bool useSpan) const
{
    int32_t xf = -1;
    TCellValue value = GetCellValueWithXF(row, col, xf);
    const TSheet& sheet = SheetAt(GetActiveSheetIndex());
    TWorkbookGlobals& globals = *Workbook().Globals;
    if (value.IsFormula()) {
        const TFormula formula = value.AsFormula();
        if (sheet.Window && (sheet.Window->GetOptions() & OptShowFormulas) != 0)
            return HtmlEncode(formula.Text(), htmlVersion, 0);
        value = TCellValue::FromSingleFormulaValue(formula.Result());
    }
    if (value.IsString()) {
        const TZvFormat format = GetCellFormatRecord(row, col);
        TRichHtmlOptions options;
        options.HtmlVersion = htmlVersion;
        options.UseSpan = useSpan;
        return RichStringToHtml(value.AsRichString(), this, format.Font, options);
    }
    TUIColor color = TUIColor::CreateEmpty();
    // The globals read an XF outside the list as XF 0.
    const std::u16string formatText = globals.GetCellFormatString(xf);
    const TSheetRendering rendering(sheet, globals);
    const TRichString text = FormatCellValueToRichString(value, formatText, color, &rendering);
    if (text.Value().empty())
        return {};
    std::u16string html = HtmlEncode(text.Value(), htmlVersion, 0);
    if (color.IsEmpty())
        return html;
    return HtmlColorOpenTag(color, useSpan) + html + HtmlColorCloseTag(useSpan);
}

TRichString TXlsFile::GetCellTextAndColor(int32_t sheet, int32_t row, int32_t col, int32_t& xf,
                                          TUIColor& color) const
{
    const TCellValue value = GetSheetCellValueWithXF(sheet, row, col, xf);
    const TSheet& target = SheetAt(sheet);
    TWorkbookGlobals& globals = *Workbook().Globals;
    // The globals read an XF outside the list (a damaged file's) as XF 0.
    const std::u16string format = globals.GetCellFormatString(xf);
    const TSheetRendering rendering(target, globals);
    return FormatCellValueToRichString(value, format, color, &rendering);
}

void TXlsFile::GetFormatRecord(int32_t xf, TZvFormat& format) const
{
    Workbook().Globals->GetCellFormat(xf, format);
}

std::u16string TXlsFile::GetXFFormatString(int32_t xf) const
{
    const TWorkbookGlobals& globals = *Workbook().Globals;
    return globals.Formats.GetFormatString(globals.CellXFs.GetXF(xf)->FormatIndex);
}

std::u16string TXlsFile::GetCellXFFormatString(int32_t xf) const
{
    return Workbook().Globals->GetCellFormatString(xf);
}

// --- Active-sheet forms ---------------------------------------------------------

TRichString TExcelFile::GetCellText(int32_t row, int32_t col) const
{
    TUIColor color = TUIColor::CreateEmpty();
    return GetCellText(row, col, color);
}

TRichString TExcelFile::GetCellText(int32_t row, int32_t col, TUIColor& color) const
{
    int32_t xf = -1;
    return GetCellTextAndColor(GetActiveSheetIndex(), row, col, xf, color);
}

TZvFormat TExcelFile::GetCellFormatRecord(int32_t row, int32_t col) const
{
    return GetCellFormatRecord(GetActiveSheetIndex(), row, col);
}

TZvFormat TExcelFile::GetCellFormatRecord(int32_t sheet, int32_t row, int32_t col) const
{
    TZvFormat format;
    GetFormatRecord(GetCellResolvedXF(sheet, row, col), format);
    return format;
}

TZvFormat TExcelFile::GetDefaultFormatRecord() const
{
    TZvFormat format;
    GetFormatRecord(0, format);
    return format;
}

} // namespace zv
