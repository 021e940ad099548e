// The comments of the active sheet: NOTE records with the text of their
// comment boxes (BIFF8), or the notes' own text (BIFF2-7).
#include "workbook/XlsFile.h"

#include <algorithm>

#include "core/ParameterNames.h"
#include "model/Workbook.h"
#include "workbook/XlsDrawings.h"

namespace zv {

namespace {

using TComments = std::vector<TSheetComment>;

// The comments of a row: a range of the sorted list.
std::pair<TComments::const_iterator, TComments::const_iterator> RowRange(const TComments& all, int32_t row)
{
    return std::equal_range(all.begin(), all.end(), TSheetComment{row, 0, {}, {}},
                            [](const TSheetComment& a, const TSheetComment& b) { return a.Row < b.Row; });
}

} // namespace

int32_t TXlsFile::GetCommentRowCount() const
{
    const TComments& all = drawings_->Comments(Workbook(), ActiveSheet());
    return all.empty() ? 0 : all.back().Row;
}

int32_t TXlsFile::GetRowCommentCount(int32_t row) const
{
    const TSheet& sheet = ActiveSheet();
    CheckRow(row);
    const auto [first, last] = RowRange(drawings_->Comments(Workbook(), sheet), row);
    return static_cast<int32_t>(last - first);
}

TRichString TXlsFile::GetRowCommentText(int32_t row, int32_t index) const
{
    const TSheet& sheet = ActiveSheet();
    CheckRow(row);
    const auto [first, last] = RowRange(drawings_->Comments(Workbook(), sheet), row);
    CheckRange(index, 1, last - first, TParameterKind::CommentIndex);
    return first[index - 1].Text;
}

int32_t TXlsFile::GetRowCommentCol(int32_t row, int32_t index) const
{
    const TSheet& sheet = ActiveSheet();
    CheckRow(row);
    const auto [first, last] = RowRange(drawings_->Comments(Workbook(), sheet), row);
    CheckRange(index, 1, last - first, TParameterKind::CommentIndex);
    return first[index - 1].Col;
}

std::u16string TXlsFile::GetRowCommentAuthor(int32_t row, int32_t index) const
{
    const TSheet& sheet = ActiveSheet();
    CheckRow(row);
    const auto [first, last] = RowRange(drawings_->Comments(Workbook(), sheet), row);
    CheckRange(index, 1, last - first, TParameterKind::CommentIndex);
    return first[index - 1].Author;
}

TRichString TXlsFile::GetCommentText(int32_t row, int32_t col) const
{
    const TSheet& sheet = ActiveSheet();
    CheckRow(row);
    CheckCol(col);
    const auto [first, last] = RowRange(drawings_->Comments(Workbook(), sheet), row);
    const auto it = std::find_if(first, last, [col](const TSheetComment& c) { return c.Col == col; });
    return it == last ? TRichString() : it->Text;
}

} // namespace zv
