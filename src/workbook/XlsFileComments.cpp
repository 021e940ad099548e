// The comments of the active sheet: NOTE records with the text of their
// comment boxes (BIFF8), or the notes' own text (BIFF2-7).
#include "workbook/XlsFile.h"

#include <algorithm>
#include <optional>

#include "biff/Xls95RecordLoader.h"
#include "core/ParameterNames.h"
#include "drawingmodel/anchors/AnchorCorners.h"
#include "drawingmodel/shapes/CommentBoxFit.h"
#include "model/RecordList.h"
#include "model/Workbook.h"
#include "workbook/XlsCommentBoxes.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsSheetRangeEditor.h"

namespace zv {

namespace {

using TComments = std::vector<TSheetComment>;

// The comments of a row: a range of the sorted list.
std::pair<TComments::const_iterator, TComments::const_iterator> RowRange(const TComments& all, int32_t row)
{
    // The comparison reads Row alone, so the probe's column, text and the rest play no part. A row
    // without comments gives an empty range, which callers see as last - first == 0.
    return std::equal_range(all.begin(), all.end(), TSheetComment{row, 0, {}, {}, nullptr},
                            [](const TSheetComment& a, const TSheetComment& b) { return a.Row < b.Row; });
}

// The first comment of the cell: the list is sorted by row, then column.
TComments::iterator FindCell(TComments& all, int32_t row, int32_t col)
{
    const auto it = std::lower_bound(all.begin(), all.end(), std::pair(row, col),
                                     [](const TSheetComment& c, std::pair<int32_t, int32_t> cell) {
                                         // Pairs compare by row first and by column within a row:
                                         // (3, 9) comes before (4, 1).
                                         return std::pair(c.Row, c.Col) < cell;
                                     });
    // The search stops at the first comment not before the cell, which may belong to a later cell
    // or be the end, so both coordinates are tested before it counts as found.
    return it != all.end() && it->Row == row && it->Col == col ? it : all.end();
}

// The position of a row's comment after the index test.
template <class List>
auto CommentAt(List& all, int32_t row, int32_t index)
{
    const auto first = std::lower_bound(all.begin(), all.end(), row,
                                        [](const TSheetComment& c, int32_t r) { return c.Row < r; });
    // The list is sorted by row, so the first comment of another row ends this one's run.
    const auto last = std::find_if(first, all.end(), [row](const TSheetComment& c) { return c.Row != row; });
    // The index counts from 1 within the row. A row without comments leaves the limits 1 to 0,
    // which no index meets.
    TExcelFile::CheckRange(index, 1, last - first, TParameterKind::CommentIndex);
    return first + (index - 1);
}

// The properties of a new box, its corners in order: the box reads a pair
// given end before start from its top-left corner, and the comment answers
// the box as it reads.
ICommentProperties NewBoxProperties(const TCommentProperties& given)
{
    // The corners are put in order on a clone, so the caller's properties stay as given.
    ICommentProperties box = given.CloneComment();
    // Corners on one line order by their offsets, as the drawing reads them.
    if (TClientAnchor& a = box->Anchor; a.IsSet() && !a.InChartSheet) {
        // Rows and columns are ordered apart, each with its own offsets: a box given as rows 9 to
        // 4 and columns 2 to 5 has only its rows to turn round.
        OrderAnchorCorners(a.Row1, a.Dy1, a.Row2, a.Dy2);
        OrderAnchorCorners(a.Col1, a.Dx1, a.Col2, a.Dx2);
    }
    return box;
}

// One old note record is enough, so the scan stops at the first. A sheet without a note list has
// none.
bool HasOldNotes(const TSheet& sheet)
{
    if (!sheet.Notes)
        return false;
    for (int32_t i = 0; i < sheet.Notes->Count(); ++i)
        if (dynamic_cast<const TBiff5NoteRecord*>(sheet.Notes->GetItem(i)))
            return true;
    return false;
}

} // namespace

// The fitted box keeps the anchor type and top-left corner of start; only the opposite corner
// follows from the size worked out for the text.
void TXlsFile::AutofitComment(const TRichString& text, bool keepWidth, double ratio, double lineSpacing,
                              double extraPerLine, const TClientAnchor& start, TClientAnchor& fitted)
{
    if (!workbook_->Loaded || activeSheetIndex_ < 1)
        RaiseZuraVezError(ZvErr::NoOpenFile);
    IRowColSize& sizes = RowColSize();
    double height = 0, width = 0;
    start.CalcSize(sizes, height, width);
    // A width of 0 is passed when the width need not be kept. The height of start is measured
    // along with its width but does not reach the fit.
    const TCommentBoxSize box =
        FitCommentBox(text.ToString(), keepWidth ? width : 0.0, ratio, lineSpacing, extraPerLine);
    fitted = TClientAnchor::CreateFromSize(start.AnchorType, start.Row1, start.Dy1Pixels(sizes), start.Col1,
                                           start.Dx1Pixels(sizes), box.Height, box.Width, &sizes);
}

// Gives a box to each comment that has none, on the sheets holding old note records. Comments that
// already have properties are left alone, so a second run does not resize them.
void TXlsFile::FitOldNoteBoxes()
{
    const int32_t active = activeSheetIndex_;
    for (int32_t s = 0; s < workbook_->Sheets->Count(); ++s) {
        TSheet& sheet = *workbook_->Sheets->GetSheet(s);
        // Tested before the sheet is made active and its editable comments are asked for, so other
        // sheets are not touched.
        if (!HasOldNotes(sheet))
            continue;
        // The view moves, not the workbook's stored active sheet.
        CacheActiveSheet(s + 1);
        // Taken by reference: the box set at the end of the loop body lands in the sheet's own
        // list.
        for (TSheetComment& c : drawings_->EditableComments(Workbook(), sheet)) {
            if (c.Properties)
                continue;
            // The standard box supplies the starting corner; the fit below then replaces its size
            // with one that suits the text.
            ICommentProperties box = GetStandardCommentProperties(c.Row, c.Col);
            TClientAnchor fitted;
            AutofitComment(c.Text, false, 1.6, 1.2, 0.0, box->Anchor, fitted);
            box->Anchor = fitted;
            c.Properties = std::move(box);
        }
    }
    CacheActiveSheet(active);
}

// Gives the last row that has a comment, not how many rows have one: comments in rows 2 and 7 give
// 7. The list is sorted by row, so its last entry tells.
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
    // Must come before the range is indexed below, which does no test of its own.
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

// A cell without a comment gives an empty text, the same as a comment with no text;
// GetCommentProperties tells them apart by returning null.
TRichString TXlsFile::GetCommentText(int32_t row, int32_t col) const
{
    const TSheet& sheet = ActiveSheet();
    CheckRow(row);
    CheckCol(col);
    const auto [first, last] = RowRange(drawings_->Comments(Workbook(), sheet), row);
    const auto it = std::find_if(first, last, [col](const TSheetComment& c) { return c.Col == col; });
    return it == last ? TRichString() : it->Text;
}

ICommentProperties TXlsFile::GetStandardCommentProperties(int32_t row, int32_t col)
{
    return TCommentProperties::CreateStandard(row, col, GetMergedRange(row, col), &RowColSize());
}

// A comment without properties is answered with the standard box for its cell, worked out on each
// call and not stored in the comment.
ICommentProperties TXlsFile::GetCommentPropertiesAt(int32_t row, int32_t index)
{
    const TSheet& sheet = ActiveSheet();
    CheckRow(row);
    const TSheetComment& c = *CommentAt(drawings_->Comments(Workbook(), sheet), row, index);
    // A copy: changing it changes nothing until it is set back.
    return c.Properties ? c.Properties->CloneComment() : GetStandardCommentProperties(c.Row, c.Col);
}

ICommentProperties TXlsFile::GetCommentProperties(int32_t row, int32_t col)
{
    const TSheet& sheet = ActiveSheet();
    CheckRow(row);
    CheckCol(col);
    const TComments& all = drawings_->Comments(Workbook(), sheet);
    const auto [first, last] = RowRange(all, row);
    const auto it = std::find_if(first, last, [col](const TSheetComment& c) { return c.Col == col; });
    // The offset within the row becomes an index from 1: the row's third comment is at offset 2
    // and is asked for as 3.
    return it == last ? nullptr : GetCommentPropertiesAt(row, static_cast<int32_t>(it - first) + 1);
}

// Ends in one of three ways: an empty text with removeWhenEmpty deletes the comment and its box,
// null properties change the text inside the present box, and given properties replace the box.
void TXlsFile::SetCommentAt(int32_t row, int32_t index, const TRichString& text, const ICommentProperties& properties,
                            bool removeWhenEmpty)
{
    const TSheet& sheet = ActiveSheet();
    CheckRow(row);
    TPlacedCommentsFollow follow(*this);
    TComments& all = drawings_->EditableComments(Workbook(), sheet);
    const auto it = CommentAt(all, row, index);
    TCommentBoxes boxes(*this);
    if (removeWhenEmpty && text.IsEmpty()) {
        // The box goes first, because its id is read from the entry that erase destroys.
        boxes.Remove(it->BoxObjId);
        all.erase(it);
        return;
    }
    it->Text = text;
    if (!properties) {
        boxes.SetText(it->BoxObjId, text);
        return;
    }
    // The author stays: a new box does not make a new writer.
    boxes.Remove(it->BoxObjId);
    it->Properties = NewBoxProperties(*properties);
    // The box is built from the stored properties, whose corners are already in order, and the
    // entry takes the new id in place of the removed one.
    it->BoxObjId = boxes.Add(*it->Properties, text);
    follow.BoxAdded(it->Row, it->Col, *it->Properties, it->BoxObjId);
}

// Given properties replace an existing comment whole, author included. Without them an existing
// comment keeps its author and box, and the author passed in is not used.
void TXlsFile::SetComment(int32_t row, int32_t col, const TRichString& text, const std::u16string& author,
                          const ICommentProperties& properties, bool removeWhenEmpty)
{
    const TSheet& sheet = ActiveSheet();
    CheckRow(row);
    CheckCol(col);
    // Found and added without moving the list: comments set one by one, in
    // any order of cells, each cost their own search.
    TPlacedCommentsFollow follow(*this);
    TSheetComment* comment = drawings_->EditableComment(Workbook(), sheet, row, col);
    TCommentBoxes boxes(*this);
    if (comment && (properties || (removeWhenEmpty && text.IsEmpty()))) {
        // Deleting the entry returns the id of its box, which is then removed from the drawing
        // too.
        boxes.Remove(drawings_->DeleteComment(Workbook(), sheet, row, col));
        // The entry is gone, so the pointer must not be used again; null also leads on to the code
        // that adds a new comment.
        comment = nullptr;
    }
    if (removeWhenEmpty && text.IsEmpty())
        return;
    if (comment) {
        comment->Text = text;
        boxes.SetText(comment->BoxObjId, text);
        return;
    }
    ICommentProperties box = properties ? NewBoxProperties(*properties) : GetStandardCommentProperties(row, col);
    const int32_t objId = boxes.Add(*box, text);
    // The box is read here and for its id above, before the next statement moves it into the list.
    follow.BoxAdded(row, col, *box, objId);
    drawings_->AddComment(Workbook(), sheet, TSheetComment{row, col, author, text, std::move(box), objId});
}

void TXlsFile::SetCommentProperties(int32_t row, int32_t col, const ICommentProperties& properties)
{
    const TSheet& sheet = ActiveSheet();
    CheckRow(row);
    CheckCol(col);
    // Optional so that it can be ended early: SetComment makes one of its own.
    std::optional<TPlacedCommentsFollow> follow(std::in_place, *this);
    TComments& all = drawings_->EditableComments(Workbook(), sheet);
    const auto it = FindCell(all, row, col);
    if (it == all.end()) {
        // Nothing changed yet: the new comment follows on its own.
        follow.reset();
        // The text is empty, so removeWhenEmpty must be false, or SetComment would return without
        // adding anything. Null properties give the new comment the standard box.
        SetComment(row, col, TRichString(), std::u16string(), properties, false);
        return;
    }
    if (!properties)
        return;
    // The comment stays as it was but for its box.
    TCommentBoxes boxes(*this);
    boxes.Remove(it->BoxObjId);
    it->Properties = NewBoxProperties(*properties);
    // The old box took its text with it, so the comment's text is given to the new one.
    it->BoxObjId = boxes.Add(*it->Properties, it->Text);
    follow->BoxAdded(it->Row, it->Col, *it->Properties, it->BoxObjId);
}

// The text is read out first and passed back in, so that only the box differs.
void TXlsFile::SetCommentPropertiesAt(int32_t row, int32_t index, const ICommentProperties& properties)
{
    SetCommentAt(row, index, GetRowCommentText(row, index), properties, true);
}

void TXlsFile::DeleteComment(int32_t row, int32_t col)
{
    const TSheet& sheet = ActiveSheet();
    CheckRow(row);
    CheckCol(col);
    TPlacedCommentsFollow follow(*this);
    // Only an id above 0 stands for a box to remove; with any other result the drawing is left as
    // it is.
    if (const int32_t objId = drawings_->DeleteComment(Workbook(), sheet, row, col); objId > 0)
        TCommentBoxes(*this).Remove(objId);
}

void TXlsFile::SetCommentText(int32_t row, int32_t col, std::u16string_view text)
{
    // A twip is a twentieth of a point, so 180 is 9 points.
    constexpr int32_t CommentFontSize = 180;  // twips
    TZvFont font = TZvFont::CreateDefault();
    font.Name = u"Tahoma";
    font.Size = CommentFontSize;
    // A single run starting at character 0 puts the whole text in this font. An empty text gets no
    // run and makes SetComment delete the cell's comment.
    const TRichString rich =
        text.empty() ? TRichString() : TRichString::CreateWithRuns(std::u16string(text), {TRTFRun::Create(0, font)});
    // With null properties an existing comment keeps its box and author; the empty author reaches
    // only a newly added one.
    SetComment(row, col, rich, std::u16string(), nullptr, true);
}

} // namespace zv
