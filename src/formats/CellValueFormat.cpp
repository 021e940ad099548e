// Cell values through their number formats: the entry points the workbook
// object and the grid import call.
#include "core/CellValue.h"
#include "core/FormulaSyntax.h"
#include "core/RichString.h"
#include "core/UIColor.h"
#include "core/ZvFormulaErrorValue.h"
#include "formats/NumberFormat.h"

namespace zv {

namespace {

void ApplyColor(const TFormatColor& chosen, const INumberFormatWorkbook* workbook, TUIColor& color)
{
    switch (chosen.Kind) {
    case TFormatColor::TKind::None:
        break;
    case TFormatColor::TKind::Argb:
        color = TUIColor::FromArgbUnsigned(chosen.Argb);
        break;
    case TFormatColor::TKind::Palette:
        if (workbook)
            color = workbook->GetPaletteColor(chosen.PaletteIndex);
        break;
    }
}

} // namespace

std::u16string FormatGeneralNumber(const TCellValue& value)
{
    switch (value.Kind()) {
    case TCellValueKind::Number:
        return FormatGeneralNumber(value.AsNumber());
    case TCellValueKind::Boolean:
        return BoolToFormulaText(value.AsBoolean());
    case TCellValueKind::Error:
        return ErrorCodeToString(value.AsError());
    default:
        return value.ToPlainString();
    }
}

void FormatCellValue(const TCellValue& cell, std::u16string_view format, TUIColor& color, TRichString& result,
                     bool& hasDate, bool& hasTime, const INumberFormatWorkbook* workbook)
{
    // A formula shows its stored result, never its text.
    TCellValue stored;
    const TCellValue* value = &cell;
    if (cell.IsFormula()) {
        stored = TCellValue::FromSingleFormulaValue(cell.AsFormula().Result());
        value = &stored;
    }
    hasDate = hasTime = false;
    if (value->IsNumber() && value->AsNumber() == 0 && workbook && workbook->GetHideZeros()) {
        result = TRichString();
        return;
    }
    if (value->IsString() && value->AsRichString().RunCount() > 0 && FormatKeepsStringRuns(format)) {
        result = value->AsRichString();
        return;
    }
    const bool dates1904 = workbook && workbook->GetDates1904();
    if (format.empty()) {
        result = TRichString::Create(FormatGeneralNumber(*value));
        return;
    }
    TNumberFormatResult r;
    switch (value->Kind()) {
    case TCellValueKind::Empty:
        result = TRichString();
        return;
    case TCellValueKind::Number:
        RenderNumber(value->AsNumber(), format, dates1904, r);
        break;
    case TCellValueKind::DateTime:
        RenderDateTime(value->AsDateTimeValue(), format, dates1904, r);
        break;
    case TCellValueKind::StringValue:
        RenderString(value->AsRichString().ToString(), format, r);
        break;
    case TCellValueKind::Boolean:
    case TCellValueKind::Error:
        result = TRichString::Create(FormatGeneralNumber(*value));
        return;
    default:
        result = value->ToString();
        return;
    }
    ApplyColor(r.Color, workbook, color);
    hasDate = r.HasDate;
    hasTime = r.HasTime;
    result = TRichString::Create(std::move(r.Text));
}

TRichString FormatCellValueToRichString(const TCellValue& value, std::u16string_view format, TUIColor& color,
                                        const INumberFormatWorkbook* workbook)
{
    TRichString result;
    bool hasDate, hasTime;
    FormatCellValue(value, format, color, result, hasDate, hasTime, workbook);
    return result;
}

std::u16string FormatCellValueToText(const TCellValue& value, std::u16string_view format,
                                     const INumberFormatWorkbook* workbook)
{
    TUIColor color = TUIColor::CreateEmpty();
    return FormatCellValueToRichString(value, format, color, workbook).ToString();
}

} // namespace zv
