#include "app/CellGrid.h"

#include <algorithm>

#include "platform/Exception.h"

namespace zv {

namespace {
// Chars per text block; a longer text gets a block of its own.
constexpr size_t kTextBlockChars = size_t{1} << 15;

bool Overlaps(const TGridMerge& a, const TGridMerge& b)
{
    return a.Col < b.Col + b.ColSpan && b.Col < a.Col + a.ColSpan && a.Row < b.Row + b.RowSpan &&
           b.Row < a.Row + a.RowSpan;
}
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
    std::erase_if(merges_, [count](const TGridMerge& m) { return m.Col >= count; });
    for (auto& m : merges_)
        m.ColSpan = std::min(m.ColSpan, count - m.Col);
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
    std::erase_if(merges_, [count](const TGridMerge& m) { return m.Row >= count; });
    for (auto& m : merges_)
        m.RowSpan = std::min(m.RowSpan, count - m.Row);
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

char16_t* TCellGrid::TTextBlocks::Store(std::u16string_view text)
{
    if (text.empty())
        return nullptr;
    if (text.size() > kTextBlockChars / 4) {
        // A long text in a block of its own, so that it wastes no room of
        // the block being filled.
        blocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(text.size()));
        std::copy(text.begin(), text.end(), blocks_.back().get());
        return blocks_.back().get();
    }
    if (room_ < text.size()) {
        blocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(kTextBlockChars));
        free_ = blocks_.back().get();
        room_ = kTextBlockChars;
    }
    char16_t* stored = free_;
    std::copy(text.begin(), text.end(), stored);
    free_ += text.size();
    room_ -= text.size();
    return stored;
}

void TCellGrid::TTextBlocks::Clear()
{
    blocks_.clear();
    free_ = nullptr;
    room_ = 0;
}

std::u16string_view TCellGrid::Cells(int32_t col, int32_t row) const
{
    const TCell* cell = Find(col, row);
    return cell ? cell->TextView() : std::u16string_view();
}

void TCellGrid::SetCells(int32_t col, int32_t row, std::u16string_view text)
{
    if (text.size() > UINT32_MAX)
        throw ERangeError(u"Cell text too long");
    TCell& cell = At(col, row);
    if (cell.Kind == TGridCellKind::Text && text.size() <= cell.Length && cell.Text) {
        // The old place holds the new text; the text may be a view of it.
        std::copy(text.begin(), text.end(), cell.Text);
    } else {
        cell.Kind = TGridCellKind::Text;
        cell.Text = textBlocks_.Store(text);
    }
    cell.Length = static_cast<uint32_t>(text.size());
}

void TCellGrid::SetFloats(int32_t col, int32_t row, double value)
{
    TCell& cell = At(col, row);
    cell.Length = 0;
    cell.Kind = TGridCellKind::Number;
    cell.Number = value;
}

void TCellGrid::SetDates(int32_t col, int32_t row, double value)
{
    TCell& cell = At(col, row);
    cell.Length = 0;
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
    return cell && cell->Kind != TGridCellKind::Text ? cell->Number : 0;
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
    std::erase_if(merges_, [&merge](const TGridMerge& m) { return Overlaps(m, merge); });
    if (merge.ColSpan > 1 || merge.RowSpan > 1)
        merges_.push_back(merge);
}

TGridMerge TCellGrid::CellSpan(int32_t col, int32_t row) const
{
    for (const auto& m : merges_)
        if (Overlaps(m, TGridMerge{col, row, 1, 1}))
            return m;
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

void TCellGrid::ReserveCells(size_t count)
{
    if (count <= cells_.capacity() - cells_.size())
        return;
    // Grows as push_back would: reserving for each of many small imports
    // must not copy the cells every time.
    cells_.reserve(std::max(cells_.size() + count, cells_.capacity() * 2));
}

void TCellGrid::Clear()
{
    cells_.clear();
    textBlocks_.Clear();
    merges_.clear();
}

} // namespace zv
