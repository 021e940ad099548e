/*
 * Passes size questions on to the sheet active at the time of the call, or to the workbook object.
 * Rows and columns arrive counted from 1 and are lowered by one for the sheet. The two corrections
 * are kept here instead.
 */
#include "workbook/XlsRowColSize.h"

#include "core/ExcelMetrics.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "workbook/XlsFile.h"

namespace zv {

namespace {

constexpr int32_t kShowFormulas = 0x0001;  // WINDOW2: formulas shown instead of values

} // namespace

int32_t TXlsRowColSize::GetDefaultRowHeight(bool fromFont) { return file_.ActiveSheet().GetDefaultRowHeight(fromFont); }

bool TXlsRowColSize::IsRowUndefined(int32_t row)
{
    const TSheet& sheet = file_.ActiveSheet();
    TXlsFile::CheckRow(row);
    // Without a cell list every valid row is undefined; row 1 looks up record 0.
    return !sheet.Cells || !sheet.Cells->HasRowRecord(row - 1);
}

int32_t TXlsRowColSize::GetRowHeight(int32_t row, bool hiddenIsZero)
{
    // Fetched before the row check, so a missing file is reported ahead of a bad row.
    const TSheet& sheet = file_.ActiveSheet();
    TXlsFile::CheckRow(row);
    return sheet.GetRowHeight(row - 1, hiddenIsZero);
}

int32_t TXlsRowColSize::GetColWidth(int32_t col, bool hiddenIsZero)
{
    const TSheet& sheet = file_.ActiveSheet();
    TXlsFile::CheckCol(col);
    return sheet.GetColWidth(col - 1, hiddenIsZero);
}

int32_t TXlsRowColSize::GetDefaultColWidth() { return file_.GetDefaultColWidth(); }

void TXlsRowColSize::SetDefaultColWidth(int32_t width)
{
    TSheet& sheet = file_.ActiveSheet();
    if (sheet.ColInfo)
        sheet.ColInfo->SetDefColWidth(width);
}

bool TXlsRowColSize::GetShowFormulas()
{
    const TSheet& sheet = file_.ActiveSheet();
    return sheet.Window && (sheet.Window->GetOptions() & kShowFormulas) != 0;
}

void TXlsRowColSize::SetShowFormulas(bool value)
{
    TSheet& sheet = file_.ActiveSheet();
    if (!sheet.Window)
        sheet.Window = std::make_unique<TWindow>();
    // Must come before the next line, which dereferences Window2 without a test.
    sheet.Window->EnsureRequiredRecords(sheet.SheetKind());
    sheet.Window->Window2->SetShowFormulas(value);
}

TZvFont TXlsRowColSize::GetDefaultFont()
{
    // The result is dropped: the call is there for its error when no file is open.
    file_.ActiveSheet();
    return file_.Workbook().Globals->GetDefaultFont();
}

// Corrections outside the open range 0..2 are ignored.
void TXlsRowColSize::SetWidthCorrection(double value)
{
    if (value > 0 && value < 2)
        widthCorrection_ = value;
}

// As with the width, 0, 2 and NaN fail the test and the earlier factor stays.
void TXlsRowColSize::SetHeightCorrection(double value)
{
    if (value > 0 && value < 2)
        heightCorrection_ = value;
}

int32_t TXlsRowColSize::GetScreenScaling() { return file_.GetScreenScaling(); }

void TXlsRowColSize::SetScreenScaling(int32_t value) { file_.SetScreenScaling(value); }

} // namespace zv
