#include "app/CellGrid.h"

#include <algorithm>
#include <limits>

#include "platform/Exception.h"

namespace zv {

namespace {
const std::u16string kEmpty;
} // namespace

TCellGrid::TCellGrid(int32_t colCount, int32_t rowCount, int32_t fixedCols, int32_t fixedRows)
    : colCount_(0), rowCount_(0), fixedCols_(0), fixedRows_(0)
{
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
    if (fixedCols_ >= count)
        fixedCols_ = std::max(0, count - 1);
    std::erase_if(cells_, [count](const TEntry& e) { return e.Col() >= count; });
    if (colWidths_.size() > static_cast<size_t>(count))
        colWidths_.resize(static_cast<size_t>(count));
    merges_.CutTo(count, std::numeric_limits<int32_t>::max());
}

void TCellGrid::SetRowCount(int32_t count)
{
    if (count < 0)
        throw ERangeError(u"Row count must not be negative");
    rowCount_ = count;
    if (fixedRows_ >= count)
        fixedRows_ = std::max(0, count - 1);
    cells_.erase(std::lower_bound(cells_.begin(), cells_.end(), KeyOf(0, count),
                                  [](const TEntry& e, uint64_t key) { return e.Key < key; }),
                 cells_.end());
    if (rowHeights_.size() > static_cast<size_t>(count))
        rowHeights_.resize(static_cast<size_t>(count));
    merges_.CutTo(std::numeric_limits<int32_t>::max(), count);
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

const TCellGrid::TCell* TCellGrid::Find(int32_t col, int32_t row) const
{
    if (col < 0 || row < 0)
        return nullptr;
    const uint64_t key = KeyOf(col, row);
    auto it = std::lower_bound(cells_.begin(), cells_.end(), key,
                               [](const TEntry& e, uint64_t k) { return e.Key < k; });
    return it != cells_.end() && it->Key == key ? &it->Cell : nullptr;
}

TCellGrid::TCell& TCellGrid::At(int32_t col, int32_t row)
{
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_)
        RaiseIndexOutOfBounds();
    const uint64_t key = KeyOf(col, row);
    if (cells_.empty() || cells_.back().Key < key) {
        cells_.push_back(TEntry{key, TCell{}});
        return cells_.back().Cell;
    }
    auto it = std::lower_bound(cells_.begin(), cells_.end(), key,
                               [](const TEntry& e, uint64_t k) { return e.Key < k; });
    if (it == cells_.end() || it->Key != key)
        it = cells_.insert(it, TEntry{key, TCell{}});
    return it->Cell;
}

const std::u16string& TCellGrid::Cells(int32_t col, int32_t row) const
{
    const TCell* cell = Find(col, row);
    return cell ? cell->Text : kEmpty;
}

void TCellGrid::SetCells(int32_t col, int32_t row, std::u16string text)
{
    TCell& cell = At(col, row);
    cell.Text = std::move(text);
    cell.Kind = TGridCellKind::Text;
    cell.Number = 0;
}

void TCellGrid::SetFloats(int32_t col, int32_t row, double value)
{
    TCell& cell = At(col, row);
    cell.Text.clear();
    cell.Kind = TGridCellKind::Number;
    cell.Number = value;
}

void TCellGrid::SetDates(int32_t col, int32_t row, double value)
{
    TCell& cell = At(col, row);
    cell.Text.clear();
    cell.Kind = TGridCellKind::DateTime;
    cell.Number = value;
}

TGridCellKind TCellGrid::CellKind(int32_t col, int32_t row) const
{
    const TCell* cell = Find(col, row);
    return cell ? cell->Kind : TGridCellKind::Text;
}

double TCellGrid::CellNumber(int32_t col, int32_t row) const
{
    const TCell* cell = Find(col, row);
    return cell ? cell->Number : 0;
}

bool TCellGrid::ReadOnly(int32_t col, int32_t row) const
{
    const TCell* cell = Find(col, row);
    return cell && cell->ReadOnly;
}

void TCellGrid::SetReadOnly(int32_t col, int32_t row, bool value)
{
    if (!value && !Find(col, row)) {
        if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_)
            RaiseIndexOutOfBounds();
        return;
    }
    At(col, row).ReadOnly = value;
}

void TCellGrid::MergeCells(int32_t col, int32_t row, int32_t colSpan, int32_t rowSpan)
{
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_ || colSpan < 1 || rowSpan < 1)
        RaiseIndexOutOfBounds();
    TGridMerge merge{col, row, std::min(colSpan, colCount_ - col), std::min(rowSpan, rowCount_ - row)};
    // A new block replaces the blocks it overlaps, as the grid's merge does.
    merges_.Merge(merge);
}

TGridMerge TCellGrid::CellSpan(int32_t col, int32_t row) const
{
    if (const TGridMerge* m = merges_.Find(col, row))
        return *m;
    return TGridMerge{col, row, 1, 1};
}

int32_t TCellGrid::RowHeights(int32_t row) const
{
    if (row >= 0 && static_cast<size_t>(row) < rowHeights_.size() && rowHeights_[static_cast<size_t>(row)] >= 0)
        return rowHeights_[static_cast<size_t>(row)];
    return DefaultRowHeight;
}

int32_t TCellGrid::ColWidths(int32_t col) const
{
    if (col >= 0 && static_cast<size_t>(col) < colWidths_.size() && colWidths_[static_cast<size_t>(col)] >= 0)
        return colWidths_[static_cast<size_t>(col)];
    return DefaultColWidth;
}

void TCellGrid::SetRowHeights(int32_t row, int32_t height)
{
    if (row < 0 || row >= rowCount_)
        RaiseIndexOutOfBounds();
    if (static_cast<size_t>(row) >= rowHeights_.size())
        rowHeights_.resize(static_cast<size_t>(row) + 1, -1);
    rowHeights_[static_cast<size_t>(row)] = std::max(0, height);
}

void TCellGrid::SetColWidths(int32_t col, int32_t width)
{
    if (col < 0 || col >= colCount_)
        RaiseIndexOutOfBounds();
    if (static_cast<size_t>(col) >= colWidths_.size())
        colWidths_.resize(static_cast<size_t>(col) + 1, -1);
    colWidths_[static_cast<size_t>(col)] = std::max(0, width);
}

void TCellGrid::EndUpdate()
{
    if (updateCount_ > 0)
        --updateCount_;
}

void TCellGrid::Clear()
{
    cells_.clear();
    merges_.Clear();
}

} // namespace zv
