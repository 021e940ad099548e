/*
 * Fills the event arguments for virtual reading. SetCell overwrites one argument object for the
 * next cell, so a handler that needs a cell later must copy it.
 */
#include "core/VirtualReadEvents.h"

namespace zv {

TVirtualCellValue TVirtualCellValue::Create(int32_t sheet, int32_t row, int32_t col, const TCellValue& value,
                                            int32_t xf)
{
    return TVirtualCellValue{sheet, row, col, value, xf};
}

TVirtualCellReadEventArgs::TVirtualCellReadEventArgs(const TVirtualCellValue& cell,
                                                     std::vector<std::u16string> sheetNames, std::u16string sheetName)
    : cell_(cell), sheetName_(std::move(sheetName)), sheetNames_(std::move(sheetNames))
{
}

void TVirtualCellReadEventArgs::SetCell(int32_t sheet, int32_t row, int32_t col, int32_t xf, const TCellValue& value,
                                        int32_t sheetPosition)
{
    // The name is looked up only when the reading moves to another sheet.
    const int64_t previousSheet = cell_.Sheet;
    cell_ = TVirtualCellValue::Create(sheet, row, col, value, xf);
    Stop = false;
    // Sheet is 1-based and sheetPosition 0-based: after sheet 2, position 1 gives 1 + 1 == 2 and
    // the current name stays, including one set by the handler. The sum is 64-bit so that it
    // cannot overflow.
    if (static_cast<int64_t>(sheetPosition) + 1 == previousSheet)
        return;
    if (sheetPosition >= 0 && static_cast<size_t>(sheetPosition) < sheetNames_.size())
        sheetName_ = sheetNames_[static_cast<size_t>(sheetPosition)];
    else
        sheetName_.clear();
}

TVirtualCellStartReadingEventArgs::TVirtualCellStartReadingEventArgs(std::vector<std::u16string> sheetNames)
    : sheetNames_(std::move(sheetNames))
{
    // Without any sheets SheetToRead stays empty.
    if (!sheetNames_.empty())
        SheetToRead = sheetNames_.front();
}

} // namespace zv
