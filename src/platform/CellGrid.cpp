/*
 * Keeps a sparse grid of strings whose declared size is separate from the rows actually stored.
 * SetCells grows the storage as far as the cell written, while the two count setters cut it back,
 * so no stored row or cell lies beyond the declared counts. Cells relies on that and checks
 * against the storage alone. The fixed counts stay below their totals, or at zero.
 */
#include "platform/CellGrid.h"

#include <algorithm>

#include "platform/Exception.h"

namespace zv {

namespace {
// Cells returns a reference, so the empty text needs an object that outlives the call.
const std::u16string kEmpty;
}

TCellGrid::TCellGrid(int32_t colCount, int32_t rowCount, int32_t fixedCols, int32_t fixedRows)
    : colCount_(0), rowCount_(0), fixedCols_(0), fixedRows_(0)
{
    // The counts come first, because the fixed setters check against them.
    SetColCount(colCount);
    SetRowCount(rowCount);
    SetFixedCols(fixedCols);
    SetFixedRows(fixedRows);
}

void TCellGrid::SetColCount(int32_t count)
{
    if (count < 0)
        throw ERangeError(u"Column count must not be negative");
    colCount_ = count;
    // With 3 fixed columns, shrinking to 3 leaves 2 and shrinking to 0 leaves 0.
    if (fixedCols_ >= count)
        fixedCols_ = std::max(0, count - 1);
    for (auto& row : rows_)
        if (row.size() > static_cast<size_t>(count))
            row.resize(static_cast<size_t>(count));
}

void TCellGrid::SetRowCount(int32_t count)
{
    if (count < 0)
        throw ERangeError(u"Row count must not be negative");
    rowCount_ = count;
    if (fixedRows_ >= count)
        fixedRows_ = std::max(0, count - 1);
    if (rows_.size() > static_cast<size_t>(count))
        rows_.resize(static_cast<size_t>(count));
}

void TCellGrid::SetFixedCols(int32_t count)
{
    if (count < 0 || (count > 0 && count >= colCount_))
        throw ERangeError(u"Fixed column count must be less than column count");
    fixedCols_ = count;
}

void TCellGrid::SetFixedRows(int32_t count)
{
    if (count < 0 || (count > 0 && count >= rowCount_))
        throw ERangeError(u"Fixed row count must be less than row count");
    fixedRows_ = count;
}

// The reference may dangle once SetCells, Clear or a shrink changes the row.
const std::u16string& TCellGrid::Cells(int32_t col, int32_t row) const
{
    if (col < 0 || row < 0 || static_cast<size_t>(row) >= rows_.size())
        return kEmpty;
    const auto& r = rows_[static_cast<size_t>(row)];
    return static_cast<size_t>(col) < r.size() ? r[static_cast<size_t>(col)] : kEmpty;
}

void TCellGrid::SetCells(int32_t col, int32_t row, std::u16string text)
{
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_)
        RaiseIndexOutOfBounds();
    if (static_cast<size_t>(row) >= rows_.size())
        rows_.resize(static_cast<size_t>(row) + 1);
    auto& r = rows_[static_cast<size_t>(row)];
    if (static_cast<size_t>(col) >= r.size())
        r.resize(static_cast<size_t>(col) + 1);
    r[static_cast<size_t>(col)] = std::move(text);
}

void TCellGrid::Clear()
{
    rows_.clear();
}

} // namespace zv
