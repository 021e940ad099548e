/*
 * Stores and looks up the look of grid cells, along with their comments, pictures and outline
 * nodes. Each distinct format is held once in formats_, and cells, rows and columns refer to it by
 * index. Cell entries stay sorted by row, then column, which lookups and inserts rely on for their
 * binary search. Formats are only ever appended, even when the grid is cut, so stored indices stay
 * valid.
 */
#include "app/GridAppearance.h"

#include <algorithm>
#include <functional>
#include <iterator>

namespace zv {

namespace {

// Row-major order: (2, 9) comes before (3, 0), and equal positions are not before each other, as
// lower_bound requires.
bool Before(int32_t rowA, int32_t colA, int32_t rowB, int32_t colB)
{
    return rowA < rowB || (rowA == rowB && colA < colB);
}

const TGridCellFormat& DefaultFormat()
{
    // One shared object, so that CellFormat can return a reference even for a cell without any
    // format.
    static const TGridCellFormat format;
    return format;
}

} // namespace

size_t TGridAppearance::TFormatHash::operator()(const TGridCellFormat& f) const
{
    size_t h = std::hash<std::u16string>()(f.FontName);
    // Mixes in every field that equality compares; equal formats must hash alike or Keep would
    // store them twice. The unsigned product simply wraps.
    for (uint64_t v : {uint64_t{f.FontColor}, uint64_t{f.Background}, static_cast<uint64_t>(f.FontSize),
                       uint64_t{f.FontStyles}, static_cast<uint64_t>(f.Rotation), uint64_t{static_cast<uint8_t>(f.Alignment)}})
        h = (h ^ v) * 1099511628211ull;
    return h;
}

// The search key is row, then column, the reverse of the parameters. The pointer leads into
// formats_ and may dangle once a new format is added.
const TGridCellFormat* TGridAppearance::OwnCellFormat(int32_t col, int32_t row) const
{
    auto it = std::lower_bound(cells_.begin(), cells_.end(), std::pair{row, col},
                               [](const TCellRef& c, std::pair<int32_t, int32_t> key) {
                                   return Before(c.Row, c.Col, key.first, key.second);
                               });
    // lower_bound yields the first entry not before the key, which may be a later cell, so the
    // position is checked.
    return it != cells_.end() && it->Row == row && it->Col == col ? &formats_[it->Format] : nullptr;
}

// The first format found applies whole; fields are not merged. A bold cell in a coloured row does
// not take on the row's background.
const TGridCellFormat& TGridAppearance::CellFormat(int32_t col, int32_t row) const
{
    if (const TGridCellFormat* own = OwnCellFormat(col, row))
        return *own;
    if (auto it = rowFormats_.find(row); it != rowFormats_.end())
        return formats_[it->second];
    if (auto it = colFormats_.find(col); it != colFormats_.end())
        return formats_[it->second];
    return DefaultFormat();
}

uint32_t TGridAppearance::Keep(const TGridCellFormat& format)
{
    // The size before the append is the new format's index: the first gets 0, and an equal one
    // later gets 0 again.
    auto [known, added] = formatIndex_.try_emplace(format, static_cast<uint32_t>(formats_.size()));
    if (added)
        formats_.push_back(format);
    return known->second;
}

void TGridAppearance::SetCellFormat(int32_t col, int32_t row, const TGridCellFormat& format)
{
    const uint32_t index = Keep(format);
    // Cells arriving in row-major order are appended without a search. After row 4, column 2,
    // column 3 of that row goes to the end, while row 1 takes the slower path below.
    if (cells_.empty() || Before(cells_.back().Row, cells_.back().Col, row, col)) {
        cells_.push_back(TCellRef{row, col, index});
        return;
    }
    auto it = std::lower_bound(cells_.begin(), cells_.end(), std::pair{row, col},
                               [](const TCellRef& c, std::pair<int32_t, int32_t> key) {
                                   return Before(c.Row, c.Col, key.first, key.second);
                               });
    if (it != cells_.end() && it->Row == row && it->Col == col)
        it->Format = index;
    else
        cells_.insert(it, TCellRef{row, col, index});
}

// An absent comment and an empty one look the same here. The view points into the stored text and
// lasts only while that comment is unchanged.
std::u16string_view TGridAppearance::Comment(int32_t col, int32_t row) const
{
    auto it = comments_.find({row, col});
    return it == comments_.end() ? std::u16string_view() : std::u16string_view(it->second);
}

TGridPicture& TGridAppearance::CreatePicture(int32_t col, int32_t row, int32_t colSpan, int32_t rowSpan)
{
    RemovePicture(col, row);
    pictures_.push_back(TGridPicture{col, row, colSpan, rowSpan, {}});
    // The bitmap is still empty and is filled through this reference, which must not be kept past
    // the next picture added or removed.
    return pictures_.back();
}

void TGridAppearance::RemovePicture(int32_t col, int32_t row)
{
    // Matches the picture's own cell only; one that merely reaches over this cell stays.
    std::erase_if(pictures_, [&](const TGridPicture& p) { return p.Col == col && p.Row == row; });
}

// The counts are exclusive limits: with a colCount of 3, columns 0 to 2 remain.
void TGridAppearance::CutTo(int32_t colCount, int32_t rowCount)
{
    std::erase_if(cells_, [&](const TCellRef& c) { return c.Col >= colCount || c.Row >= rowCount; });
    rowFormats_.erase(rowFormats_.lower_bound(rowCount), rowFormats_.end());
    colFormats_.erase(colFormats_.lower_bound(colCount), colFormats_.end());
    rowColors_.erase(rowColors_.lower_bound(rowCount), rowColors_.end());
    std::erase_if(comments_, [&](const auto& c) { return c.first.first >= rowCount || c.first.second >= colCount; });
    std::erase_if(pictures_, [&](const TGridPicture& p) { return p.Col >= colCount || p.Row >= rowCount; });
    std::erase_if(nodes_, [&](const TGridNode& n) { return n.Row >= rowCount; });
    // Nodes beyond the cut are already gone, so at least one row is left for each: at row 8 with
    // span 5, a rowCount of 10 gives span 2.
    for (TGridNode& n : nodes_)
        n.Span = std::min(n.Span, rowCount - n.Row);
}

} // namespace zv
