/*
 * Holds the parts of the workbook base class that need no knowledge of how cells are stored:
 * argument checks, overloads that fill in the active sheet, format lookup, event dispatch and the
 * copying of settings. The overloads forward to versions taking a sheet or returning the format
 * too.
 */
#include "workbook/ExcelFile.h"

#include "core/ZuraVezException.h"

namespace zv {

void TExcelFile::CheckRange(int64_t value, int64_t min, int64_t max, TParameterKind param)
{
    const std::u16string_view name = GetParameterName(param);
    // Tested first, because with max below min no value fits: 1 against 1 to 0 reports an empty
    // list, not a range.
    if (max < min)
        RaiseZuraVezError(ZvErr::ParameterEmptyList, {name, value});
    if (value < min || value > max)
        RaiseZuraVezError(ZvErr::ParameterOutOfRange, {name, value, min, max});
}

void TExcelFile::CheckRangeUnlessReference(std::u16string_view text, int64_t value, int64_t min, int64_t max,
                                           TParameterKind param)
{
    // The emptiness test must precede front(), which is undefined on an empty view. Text starting
    // with one of these characters skips the range check altogether.
    if (!text.empty() && (text.front() == u'\\' || text.front() == u'@' || text.front() == u'|'))
        return;
    CheckRange(value, min, max, param);
}

TCellValue TExcelFile::GetCellValue(int32_t row, int32_t col) const
{
    int32_t xf = -1;
    return GetCellValueWithXF(row, col, xf);
}

TCellValue TExcelFile::GetCellValueIndexed(int32_t row, int32_t position, int32_t& xf) const
{
    return GetCellValueIndexed(GetActiveSheetIndex(), row, position, xf);
}

int32_t TExcelFile::GetCellResolvedXF(int32_t row, int32_t col) const
{
    return GetCellResolvedXF(GetActiveSheetIndex(), row, col);
}

// A negative index means no format at that level, so the cell wins over the row and the row over
// the column. With cell -1, row -1 and column 7 the result is 7; with nothing set it is 0.
int32_t TExcelFile::GetCellResolvedXF(int32_t sheet, int32_t row, int32_t col) const
{
    int32_t xf = GetCellXF(sheet, row, col);
    if (xf < 0)
        xf = GetRowXF(sheet, row);
    if (xf < 0)
        xf = GetColXF(sheet, col);
    return xf < 0 ? 0 : xf;
}

void TExcelFile::FireStartReading(TVirtualCellStartReadingEventArgs& e)
{
    if (OnStartReading)
        OnStartReading(*this, e);
}

void TExcelFile::FireVirtualCellRead(TVirtualCellReadEventArgs& e)
{
    if (OnVirtualCellRead)
        OnVirtualCellRead(*this, e);
}

void TExcelFile::FireEndReading(TVirtualCellEndReadingEventArgs& e)
{
    if (OnEndReading)
        OnEndReading(*this, e);
}

// Handlers copied here are later called with the target as sender, since the Fire methods pass
// *this.
void TExcelFile::CopySettingsTo(TExcelFile& target) const
{
    target.ErrorActions = ErrorActions;
    target.RecoveryMode = RecoveryMode;
    target.BinaryLoaderOption = BinaryLoaderOption;
    target.VirtualMode = VirtualMode;
    // The password and its handler; the copy is the protection's owner.
    target.Protection.OpenPassword = Protection.OpenPassword;
    target.Protection.OnPassword = Protection.OnPassword;
    target.Protection.SetEncryptionKind(Protection.GetEncryptionKind());
    target.OnStartReading = OnStartReading;
    target.OnVirtualCellRead = OnVirtualCellRead;
    target.OnEndReading = OnEndReading;
    target.referenceStyle_ = referenceStyle_;
    target.skipFormulaText_ = skipFormulaText_;
    target.acceptUnknownIdentifiers_ = acceptUnknownIdentifiers_;
}

} // namespace zv
