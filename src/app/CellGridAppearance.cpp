// The grid's appearance setters: bounds checked here, kept by TGridAppearance.
#include <algorithm>

#include "app/CellGrid.h"
#include "platform/Exception.h"

namespace zv {

namespace {

// One default format, built on the first call and kept until the program ends, so the references
// that CellFormat and OwnCellFormat hand out for a grid without appearance data stay valid.
const TGridCellFormat& NoFormat()
{
    static const TGridCellFormat format;
    return format;
}

} // namespace

TGridAppearance& TCellGrid::EditAppearance()
{
    // Only setters come through here. The getters test appearance_ themselves, so reading a plain
    // grid allocates nothing.
    if (!appearance_)
        appearance_ = std::make_unique<TGridAppearance>();
    return *appearance_;
}

const TGridCellFormat& TCellGrid::CellFormat(int32_t col, int32_t row) const
{
    return appearance_ ? appearance_->CellFormat(col, row) : NoFormat();
}

const TGridCellFormat& TCellGrid::OwnCellFormat(int32_t col, int32_t row) const
{
    // Null stands for "no format of its own", and also for a grid that has no appearance data yet.
    const TGridCellFormat* own = appearance_ ? appearance_->OwnCellFormat(col, row) : nullptr;
    return own ? *own : NoFormat();
}

void TCellGrid::SetRowFormat(int32_t row, const TGridCellFormat& format)
{
    // The check stands before EditAppearance, so a refused call does not create the appearance
    // data.
    if (row < 0 || row >= rowCount_)
        RaiseIndexOutOfBounds();
    EditAppearance().SetRowFormat(row, format);
}

void TCellGrid::SetColFormat(int32_t col, const TGridCellFormat& format)
{
    if (col < 0 || col >= colCount_)
        RaiseIndexOutOfBounds();
    EditAppearance().SetColFormat(col, format);
}

void TCellGrid::SetCellFormat(int32_t col, int32_t row, const TGridCellFormat& format)
{
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_)
        RaiseIndexOutOfBounds();
    EditAppearance().SetCellFormat(col, row, format);
}

void TCellGrid::SetRowColors(int32_t row, uint32_t color, uint32_t fontColor)
{
    if (row < 0 || row >= rowCount_)
        RaiseIndexOutOfBounds();
    EditAppearance().SetRowColors(row, TGridRowColors{color, fontColor});
}

std::u16string TCellGrid::Comment(int32_t col, int32_t row) const
{
    return appearance_ ? std::u16string(appearance_->Comment(col, row)) : std::u16string();
}

void TCellGrid::SetComment(int32_t col, int32_t row, std::u16string_view text)
{
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_)
        RaiseIndexOutOfBounds();
    EditAppearance().SetComment(col, row, text);
}

TGridBitmap& TCellGrid::CreatePicture(int32_t col, int32_t row)
{
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_)
        RaiseIndexOutOfBounds();
    // The picture takes its spans from the merged block; an unmerged cell gives 1 x 1.
    const TGridMerge block = CellSpan(col, row);
    return EditAppearance().CreatePicture(col, row, block.ColSpan, block.RowSpan).Bitmap;
}

void TCellGrid::RemovePicture(int32_t col, int32_t row)
{
    // Nothing to remove without appearance data, so none is created for it.
    if (appearance_)
        appearance_->RemovePicture(col, row);
}

void TCellGrid::AddNode(int32_t row, int32_t span)
{
    if (row < 0 || row >= rowCount_ || span < 1)
        return;
    // Rows from row to the end number rowCount_ - row: with 10 rows, a span of 5 at row 7 is cut
    // to 3. The check above keeps the result at 1 or more.
    EditAppearance().AddNode(row, std::min(span, rowCount_ - row));
}

} // namespace zv
