#include "workbook/CellEntryValue.h"

#include "biff/FormulaRecords.h"
#include "biff/LabelRecords.h"
#include "core/ZuraVezException.h"
#include "core/ZvFormulaErrorValue.h"
#include "model/CellRecords.h"
#include "model/RkNumber.h"
#include "model/SST.h"
#include "model/WorkbookGlobals.h"

#include <algorithm>

namespace zv {

namespace {

// The workbook's fonts as run entries name them; reading never adds one.
class TFontSource final : public IRunFontSource {
public:
    explicit TFontSource(const TFontRecordList& fonts) : fonts_(fonts) {}
    TZvFont GetFont(int32_t index) const override { return fonts_.GetFont(index); }
    int32_t AddFont(const TZvFont&) override { RaiseZuraVezError(ZvErr::InternalError); }

private:
    const TFontRecordList& fonts_;
};

// A code that names no error value reads as #N/A rather than as a value the
// rest of the engine does not know.
TZvFormulaErrorValue ErrorValue(int32_t code)
{
    return IsErrorCode(code) ? static_cast<TZvFormulaErrorValue>(code) : TZvFormulaErrorValue::ErrNA;
}

TRichString RichText(const std::u16string& text, std::span<const uint8_t> runBytes, const TWorkbookGlobals& globals)
{
    if (runBytes.empty())
        return TRichString(text);
    return TRichString::CreateFromFileRuns(text, runBytes, TFontSource(globals.Fonts));
}

TSingleFormulaValue FormulaResult(const TFormulaRecord& formula)
{
    switch (formula.ResultKind) {
    case TFormulaResultKind::Number: return TSingleFormulaValue::FromNumber(formula.Number);
    case TFormulaResultKind::String: return TSingleFormulaValue::FromString(formula.Text);
    case TFormulaResultKind::EmptyString: return TSingleFormulaValue::FromString(u"");
    case TFormulaResultKind::Boolean: return TSingleFormulaValue::FromBoolean(formula.ResultCode != 0);
    case TFormulaResultKind::Error: return TSingleFormulaValue::FromError(ErrorValue(formula.ResultCode));
    }
    return TSingleFormulaValue::CreateEmpty();
}

TCellValue FormulaValue(const TFormulaRecord& formula)
{
    // The formula's text needs the token conversion; until a cell's tokens
    // are converted the value carries the stored result alone.
    TFormulaSpan span;
    if (formula.Array) {
        // A range whose corners are swapped counts as one cell.
        span.SetRowCount(std::max(1, formula.Array->LastRow() - formula.Array->FirstRow() + 1));
        span.SetColCount(std::max(1, formula.Array->LastCol() - formula.Array->FirstCol() + 1));
    }
    return TCellValue::FromFormula(TFormula::CreateWithSpan(u"", FormulaResult(formula), span));
}

} // namespace

TCellValue CellEntryValue(const TCell& entry, const TWorkbookGlobals& globals)
{
    if (entry.IsCompact())
        return TCellValue::FromNumber(RKToDouble(entry.GetRK()));
    const TBaseRowColRecord* record = entry.GetRecord();
    if (!record)
        return {};
    if (const auto* sst = dynamic_cast<const TSSTEntry*>(record))
        return TCellValue::FromRichString(RichText(sst->Str.Text, sst->Str.RunBytes(), globals));
    if (const auto* number = dynamic_cast<const TNumberRecord*>(record))
        return TCellValue::FromNumber(number->Value);
    if (const auto* rk = dynamic_cast<const TRKRecord*>(record))
        return TCellValue::FromNumber(RKToDouble(rk->RK));
    if (const auto* boolErr = dynamic_cast<const TBoolErrRecord*>(record))
        return boolErr->IsError() ? TCellValue::FromError(ErrorValue(boolErr->ErrorCode()))
                                  : TCellValue::FromBoolean(boolErr->AsBoolean());
    if (const auto* formula = dynamic_cast<const TFormulaRecord*>(record))
        return FormulaValue(*formula);
    if (const auto* label = dynamic_cast<const TLabelRecord*>(record))
        return TCellValue::FromString(label->Text);
    if (const auto* rich = dynamic_cast<const TRStringRecord*>(record))
        return TCellValue::FromRichString(RichText(rich->Text, rich->RunBytes, globals));
    // Blanks, and records that hold no value of their own.
    return {};
}

} // namespace zv
