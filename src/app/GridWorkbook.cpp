/*
 * Holds the sheets in order, with an index marking the active one, and checks each index passed in
 * before using it.
 */
#include "app/GridWorkbook.h"

#include "platform/Exception.h"

namespace zv {

TGridWorkbook::TGridWorkbook() { AddSheet(u""); }

void TGridWorkbook::AddSheet(std::u16string name)
{
    // The grid sits on the heap, so references to it survive when sheets_ grows and moves its
    // entries.
    sheets_.push_back(TSheetEntry{std::move(name), std::make_unique<TCellGrid>()});
}

const std::u16string& TGridWorkbook::SheetName(int32_t index) const
{
    if (index < 0 || index >= SheetCount())
        RaiseIndexOutOfBounds();
    return sheets_[static_cast<size_t>(index)].Name;
}

void TGridWorkbook::SetSheetName(int32_t index, std::u16string name)
{
    if (index < 0 || index >= SheetCount())
        RaiseIndexOutOfBounds();
    sheets_[static_cast<size_t>(index)].Name = std::move(name);
}

void TGridWorkbook::ClearSheets()
{
    sheets_.clear();
    // Grid() ignores the index while no sheet exists; at 0 it fits the next sheet added.
    active_ = 0;
}

void TGridWorkbook::SetActiveSheet(int32_t index)
{
    if (index < 0 || index >= SheetCount())
        RaiseIndexOutOfBounds();
    active_ = index;
}

TCellGrid& TGridWorkbook::SheetGrid(int32_t index)
{
    if (index < 0 || index >= SheetCount())
        RaiseIndexOutOfBounds();
    return *sheets_[static_cast<size_t>(index)].Grid;
}

} // namespace zv
