// Settings the workbook object keeps for itself, and the identity and extent
// of the active sheet.
#include "workbook/XlsFile.h"

#include "core/ZuraVezException.h"
#include "model/RecordText.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"

namespace zv {

namespace {

// Scale factors A and B make sense only strictly between 0 and 2.
void SetBoundedFactor(double& factor, double value)
{
    // A value outside the bounds is ignored without an error and the old factor stays: 1.5 is
    // taken, 0 and 2 are not. NaN fails both comparisons and is ignored too.
    if (value > 0 && value < 2)
        factor = value;
}

} // namespace

int32_t TXlsFile::GetSheetCountRaw() const { return workbook_->Sheets->Count(); }

int32_t TXlsFile::FindSheetByGuid(const TGuid& guid) const
{
    CheckOpen();
    // Sheets are searched in order and the first match wins. The answer is 1-based, which leaves 0
    // free to mean not found.
    for (int32_t i = 0; i < workbook_->Sheets->Count(); ++i)
        if (workbook_->Sheets->GetSheet(i)->Guid == guid)
            return i + 1;
    return 0;
}

void TXlsFile::SetCellValueRich(int32_t row, int32_t col, const TRichString& text, int32_t xf)
{
    SetCellValue(row, col, TCellValue::FromRichString(text), xf);
}

void TXlsFile::SetSheetCellValueText(int32_t sheet, int32_t row, int32_t col, std::u16string_view text, int32_t xf)
{
    // The view is copied into a string of its own, so the value does not depend on the caller's
    // buffer.
    SetSheetCellValue(sheet, row, col, TCellValue::FromString(std::u16string(text)), xf);
}

void TXlsFile::SetSheetCellValueNumber(int32_t sheet, int32_t row, int32_t col, double value, int32_t xf)
{
    SetSheetCellValue(sheet, row, col, TCellValue::FromNumber(value), xf);
}

void TXlsFile::SetSheetCellValueInteger(int32_t sheet, int32_t row, int32_t col, int64_t value, int32_t xf)
{
    SetSheetCellValue(sheet, row, col, TCellValue::FromInteger(value), xf);
}

// Counts merged ranges, not the cells inside them: one range over six cells counts as 1.
int32_t TXlsFile::GetMergedCellCount() const { return GetMergedRangeCount(); }

std::u16string TXlsFile::GetSheetCodeName() const { return CodeNameText(ActiveSheet().CodeName.get()); }

void TXlsFile::SetSheetCodeName(std::u16string_view name)
{
    TSheet& sheet = ActiveSheet();
    // Macros name sheets by their code names.
    if (workbook_->Globals->HasMacros())
        RaiseXlsAdapterError(XlsErr::CannotRenameCodeNameWithMacros);
    // Reached only when the workbook has no macros, so a refused rename leaves the old record in
    // place.
    sheet.CodeName = NewCodeNameRecord(name);
}

TGuid TXlsFile::GetSheetGuid() const { return ActiveSheet().Guid; }

int32_t TXlsFile::GetUsedColCountWithFormats() const { return GetUsedColCount(GetActiveSheetIndex(), true); }

int32_t TXlsFile::GetColInfoExtent() const
{
    const TSheet& sheet = ActiveSheet();
    // Without any column info the extent is 1, not 0. Otherwise it is one more than the last
    // column with info, so 5 gives 6.
    return sheet.ColInfo && sheet.ColInfo->Count() > 0 ? sheet.ColInfo->LastColumnWithInfo() + 1 : 1;
}

// Slot 0 of the shared array holds factor A and slot 1 factor B.
void TXlsFile::SetScaleFactorA(double value) { SetBoundedFactor(scaleFactors_[0], value); }

void TXlsFile::SetScaleFactorB(double value) { SetBoundedFactor(scaleFactors_[1], value); }

} // namespace zv
