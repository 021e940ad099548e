/*
 * Keeps one flat list of index and shape id pairs next to optional per-sheet id lists; separate
 * calls fill the two, and neither is checked against the other.
 */
#include "drawingmodel/shapes/ExcelObjectList.h"

#include <algorithm>

#include "core/ZuraVezException.h"
#include "platform/Exception.h"

namespace zv {

void TExcelObjectList::AddObject(int32_t objectIndex, int64_t shapeId)
{
    // The step through uint32_t stops a negative index from being sign-extended: -1 is stored as
    // 4294967295.
    items_.push_back({static_cast<int64_t>(static_cast<uint32_t>(objectIndex)), shapeId});
}

void TExcelObjectList::Reverse() { std::reverse(items_.begin(), items_.end()); }

const TIdAndShapeId& TExcelObjectList::Item(int32_t index) const
{
    if (index < 0 || index >= Count())
        throw EArgumentOutOfRangeException("Index out of bounds");
    return items_[static_cast<size_t>(index)];
}

void TExcelObjectList::AddForSheet(int32_t sheet, int64_t shapeId)
{
    if (!perSheet_)
        return;
    if (sheet != currentSheet_) {
        if (currentSheet_ >= 0 && sheet != currentSheet_ + 1)
            RaiseZuraVezError(ZvErr::InternalError);
        if (currentSheet_ >= 0)
            closed_.push_back(std::move(current_));
        // The move leaves current_ in an unspecified state, so it is cleared before the new
        // sheet's ids go in.
        current_.clear();
        currentSheet_ = sheet;
    }
    current_.push_back(shapeId);
}

std::vector<std::vector<int64_t>> TExcelObjectList::SheetShapeIds() const
{
    std::vector<std::vector<int64_t>> all = closed_;
    if (currentSheet_ >= 0)
        all.push_back(current_);
    return all;
}

} // namespace zv
