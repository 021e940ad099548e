// Row autofit settings, and the operations that would need a text measurer
// or a calculator, neither of which this engine has.
#include "workbook/XlsFile.h"

#include <algorithm>

#include "formulas/FormulaCells.h"
#include "formulas/UserDefinedFunctions.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "platform/Exception.h"

namespace zv {

namespace {

// Rows count from 1 here and from 0 in the cell list, so row 1 is read at index 0. The result is
// null when the sheet has no cells, the row has no list or the list has no record, so callers must
// test it. The record comes back writable even from a const sheet, which SetRowAutofitInfo relies
// on.
TRowRecord* RowRecordOf(const TSheet& sheet, int32_t row)
{
    const TCellAndRowRecordList* list = sheet.Cells ? sheet.Cells->GetRowList(row - 1) : nullptr;
    return list ? list->GetRowRecord() : nullptr;
}

} // namespace

// Must throw on every path: MeasureRowHeight ends with this call and returns no value of its own.
void TXlsFile::RaiseNoRenderEngine()
{
    throw Exception(u"ZuraVez render engine has not been initialized for the current platform. Make sure you add "
                    u"\"uses ZuraVez.Render\" to your uses list");
}

// A row without a record is left alone: none is created, and the settings passed in are dropped
// without an error.
void TXlsFile::SetRowAutofitInfo(int32_t row, int32_t level, bool replace, double scale, int32_t offset,
                                 int32_t minHeight, int32_t maxHeight)
{
    const TSheet& sheet = ActiveSheet();
    CheckRow(row);
    TRowRecord* record = RowRecordOf(sheet, row);
    if (!record)
        return;
    // Starting from the stored settings keeps the flag byte that is not chosen below: replace
    // writes Flags and leaves MergeFlags, and the other way round when it is false.
    TRowAutofit autofit = record->GetAutofit() ? *record->GetAutofit() : TRowAutofit{};
    (replace ? autofit.Flags : autofit.MergeFlags) = static_cast<uint8_t>(level);
    autofit.Scale = scale;
    autofit.Offset = offset;
    autofit.MinHeight = minHeight;
    autofit.MaxHeight = maxHeight;
    record->SetAutofit(autofit);
}

bool TXlsFile::IsRowFlaggedForAutofit(int32_t row) const
{
    const TSheet& sheet = ActiveSheet();
    CheckRow(row);
    const TRowRecord* record = RowRecordOf(sheet, row);
    return record && record->IsAutofit();
}

// The checks run before the raise, so an argument they reject is reported as such and not as a
// missing engine. The other autofit methods keep the same order.
void TXlsFile::AutofitRows(int32_t firstRow, int32_t lastRow, bool /*onlyFlagged*/, bool /*keepAutomatic*/,
                           double /*adjustment*/)
{
    ActiveSheet();
    CheckRow(firstRow);
    CheckRow(lastRow);
    RaiseNoRenderEngine();
}

void TXlsFile::AutofitCols(int32_t firstCol, int32_t lastCol, bool /*onlyFlagged*/, double /*adjustment*/)
{
    ActiveSheet();
    CheckCol(firstCol);
    CheckCol(lastCol);
    RaiseNoRenderEngine();
}

void TXlsFile::AutofitSheet(bool /*onlyFlagged*/, bool /*keepAutomatic*/, double /*adjustment*/)
{
    ActiveSheet();
    RaiseNoRenderEngine();
}

void TXlsFile::AutofitWorkbook(bool /*onlyFlagged*/, bool /*keepAutomatic*/, double /*adjustment*/)
{
    CheckLoaded();
    RaiseNoRenderEngine();
}

int32_t TXlsFile::MeasureRowHeight(int32_t row) const
{
    ActiveSheet();
    CheckRow(row);
    RaiseNoRenderEngine();
}

void TXlsFile::CopyColInfoFrom(const TXlsFile& source, int32_t sourceSheet, int32_t firstCol, int32_t lastCol)
{
    TSheet& sheet = ActiveSheet();
    CheckCol(firstCol);
    CheckCol(lastCol);
    source.CheckOpen();
    const TSheet& from = source.SheetAt(sourceSheet);
    // The column checks do not compare the two ends, so a reversed range is caught here and copies
    // nothing.
    if (!from.ColInfo || !sheet.ColInfo || lastCol < firstCol)
        return;
    // Formats are numbered per workbook: each source XF becomes an equal XF here.
    auto mapXF = [this, &source](int32_t xf) {
        // Within one workbook the number already names the right format, so it passes through
        // without a lookup.
        if (&source == this)
            return xf;
        TZvFormat format;
        source.GetFormatRecord(xf, format);
        return AddFormat(format);
    };
    // Column numbers go in counted from 0: for columns 3 to 5 the call gets 2, 4 and 2, so they
    // keep their positions.
    sheet.ColInfo->CopyColumnsFrom(*from.ColInfo, firstCol - 1, lastCol - 1, firstCol - 1, mapXF);
}

void TXlsFile::Recalc()
{
    CheckLoaded();
    RaiseDoesNotCalculate();
}

void TXlsFile::ClearFormulaResults()
{
    CheckLoaded();
    ForgetFormulaResults();
}

// Makes no check of its own and uses workbook_ directly, so callers must know that a workbook is
// loaded, as ClearFormulaResults does.
void TXlsFile::ForgetFormulaResults()
{
    workbook_->ClearFormulaResults();
}

int32_t TXlsFile::RowHeight(int32_t row, bool hiddenIsZero) const
{
    return GetSheetRowHeight(GetActiveSheetIndex(), row, hiddenIsZero);
}

} // namespace zv
