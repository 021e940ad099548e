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

// Without a colour in the format, or with a palette colour but no workbook to look it up in, the
// caller's colour stays as it was.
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

void RenderCellValue(const TCellValue& cell, std::u16string_view format, const INumberFormatWorkbook* workbook,
                     TNumberFormatResult& out)
{
    // A formula shows its stored result, never its text.
    TCellValue stored;
    // Points at the cell itself, or at the local copy of a formula's result; stored is declared
    // outside the block so that it outlives the pointer's use.
    const TCellValue* value = &cell;
    if (cell.IsFormula()) {
        stored = TCellValue::FromSingleFormulaValue(cell.AsFormula().Result());
        value = &stored;
    }
    out.Clear();
    // Hidden zeros leave the cleared result, so the text is empty and no colour or date flag is
    // set. As the formula was replaced by its result above, a formula giving 0 is hidden too.
    if (value->IsNumber() && value->AsNumber() == 0 && workbook && workbook->GetHideZeros())
        return;
    // Only the plain text fits into this result. FormatCellValue makes the same test beforehand to
    // keep the runs, so the two conditions must stay alike.
    if (value->IsString() && value->AsRichString().RunCount() > 0 && FormatKeepsStringRuns(format)) {
        out.Text.assign(value->AsRichString().Value());
        return;
    }
    const bool dates1904 = workbook && workbook->GetDates1904();
    // With no format there is nothing to pick a section from: numbers are appended in general form
    // and other kinds take their general text.
    if (format.empty()) {
        if (value->IsNumber())
            AppendGeneralNumber(out.Text, value->AsNumber());
        else
            out.Text = FormatGeneralNumber(*value);
        return;
    }
    switch (value->Kind()) {
    case TCellValueKind::Empty:
        return;
    case TCellValueKind::Number:
        RenderNumber(value->AsNumber(), format, dates1904, out);
        return;
    case TCellValueKind::DateTime:
        RenderDateTime(value->AsDateTimeValue(), format, dates1904, out);
        return;
    case TCellValueKind::StringValue:
        RenderString(value->AsRichString().Value(), format, out);
        return;
    // Booleans and errors ignore the number format and show their fixed text.
    case TCellValueKind::Boolean:
    case TCellValueKind::Error:
        out.Text = FormatGeneralNumber(*value);
        return;
    default:
        out.Text = value->ToString().Value();
        return;
    }
}

void FormatCellValue(const TCellValue& cell, std::u16string_view format, TUIColor& color, TRichString& result,
                     bool& hasDate, bool& hasTime, const INumberFormatWorkbook* workbook)
{
    TCellValue stored;
    const TCellValue* value = &cell;
    if (cell.IsFormula()) {
        stored = TCellValue::FromSingleFormulaValue(cell.AsFormula().Result());
        value = &stored;
    }
    // A string that keeps its runs is the value itself, runs and all.
    if (value->IsString() && value->AsRichString().RunCount() > 0 && FormatKeepsStringRuns(format)) {
        // This return comes before rendering, so the flags must be set here; the colour stays the
        // caller's.
        hasDate = hasTime = false;
        result = value->AsRichString();
        return;
    }
    TNumberFormatResult r;
    // Passes the resolved value, not the cell, so the formula step is not repeated. The colour is
    // applied afterwards because a palette index needs the workbook.
    RenderCellValue(*value, format, workbook, r);
    ApplyColor(r.Color, workbook, color);
    hasDate = r.HasDate;
    hasTime = r.HasTime;
    result = TRichString::Create(std::move(r.Text));
}

TRichString FormatCellValueToRichString(const TCellValue& value, std::u16string_view format, TUIColor& color,
                                        const INumberFormatWorkbook* workbook)
{
    TRichString result;
    // Left without a value because both ways through FormatCellValue set them.
    bool hasDate, hasTime;
    FormatCellValue(value, format, color, result, hasDate, hasTime, workbook);
    return result;
}

std::u16string FormatCellValueToText(const TCellValue& value, std::u16string_view format,
                                     const INumberFormatWorkbook* workbook)
{
    // The colour is a throwaway: the call needs one to write to, but only the text is returned.
    TUIColor color = TUIColor::CreateEmpty();
    return FormatCellValueToRichString(value, format, color, workbook).ToString();
}

} // namespace zv
