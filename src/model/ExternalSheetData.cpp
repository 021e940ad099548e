/*
 * Keeps the values of a linked book's cells in two levels: a vector of sheet positions and, for
 * each position in use, an ordered map of cells. Writing goes through GetSheet, which makes what
 * is lacking; reading goes through FindSheet and Find, which leave the set as it is.
 */
#include "model/ExternalSheetData.h"

namespace zv {

const TCellValue* TExternalSheetData::Find(int32_t row, int32_t col) const
{
    const auto found = cells_.find({row, col});
    return found == cells_.end() ? nullptr : &found->second;
}

TExternalSheetData* TSheetDataSet::GetSheet(int32_t position)
{
    if (position < 0 || position > MaxSheet)
        return nullptr;
    // Position 3 in an empty set makes Count() 4, with 0 to 2 left as holes. Growing can move the
    // sheets, so a pointer from an earlier GetSheet or FindSheet must not be used afterwards.
    if (static_cast<size_t>(position) >= sheets_.size())
        sheets_.resize(static_cast<size_t>(position) + 1);
    std::optional<TExternalSheetData>& slot = sheets_[static_cast<size_t>(position)];
    if (!slot)
        slot.emplace();
    return &*slot;
}

const TExternalSheetData* TSheetDataSet::FindSheet(int32_t position) const
{
    if (position < 0 || static_cast<size_t>(position) >= sheets_.size() || !sheets_[static_cast<size_t>(position)])
        return nullptr;
    return &*sheets_[static_cast<size_t>(position)];
}

TCellValue TSheetDataSet::GetValue(int32_t sheet, int32_t row, int32_t col) const
{
    const TExternalSheetData* data = FindSheet(sheet);
    const TCellValue* value = data ? data->Find(row, col) : nullptr;
    return value ? *value : TCellValue();
}

size_t TSheetDataSet::CellCount() const
{
    size_t count = 0;
    for (const std::optional<TExternalSheetData>& sheet : sheets_)
        count += sheet ? sheet->Cells().size() : 0;
    return count;
}

bool TSheetDataSet::SetValue(int32_t sheet, int32_t row, int32_t col, TCellValue value)
{
    TExternalSheetData* data = GetSheet(sheet);
    if (!data)
        return false;
    data->AddCell(row, col, std::move(value));
    return true;
}

} // namespace zv
