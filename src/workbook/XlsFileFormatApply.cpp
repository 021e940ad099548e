// Partial format changes of cells, ranges, rows and columns of the active
// sheet: the masked members of a format laid over what each has now.
#include <optional>

#include "core/ZvFormat.h"
#include "model/FormatChanges.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "workbook/XlsFile.h"

namespace zv {

namespace {

// Cells of a run that share one XF share the XF it becomes, so a range adds
// each resulting format once.
class TMaskedFormatCache {
public:
    TMaskedFormatCache(TXlsFile& file, const TZvFormat& format) : file_(file), format_(format) {}

    // The XF that xf becomes under the mask; nothing when the mask changes
    // nothing of it.
    std::optional<int32_t> Apply(int32_t xf, const TZvFormatChanges& apply)
    {
        // One entry is remembered, so runs of equal XFs are cheap: for 5, 5, 5, 7 the format is
        // read and merged twice, not four times. The key is the XF alone; a caller that changes
        // the mask between calls has to call Forget first.
        if (!known_ || xf != lastXF_) {
            known_ = true;
            lastXF_ = xf;
            TZvFormat current;
            file_.GetFormatRecord(xf, current);
            if (apply.Apply(current, format_))
                result_ = file_.AddFormat(current);
            else
                result_.reset();
        }
        return result_;
    }
    // Clearing the flag is enough, since no value of lastXF_ is reserved to mean "none".
    void Forget() { known_ = false; }

private:
    TXlsFile& file_;
    // Held by reference, so the caller's format must outlive the cache; each cache here is local
    // to one call.
    const TZvFormat& format_;
    bool known_ = false;
    int32_t lastXF_ = 0;
    // Empty means the mask left lastXF_ unchanged, an outcome that is remembered as well.
    std::optional<int32_t> result_;
};

bool OnlyBorders(const TZvFormatChanges& apply) { return !apply.Borders.IsEmpty() && apply.IsEmptyIgnoringBorders(); }

// The mask of one cell when the borders go to the outer edges only.
TZvFormatChanges EdgeMask(const TZvFormatChanges& apply, bool top, bool bottom, bool left, bool right)
{
    // Members other than borders pass through untouched. In a 3 by 3 range the top left cell keeps
    // only the top and left flags, and the middle cell keeps no border flag.
    TZvFormatChanges mask = apply;
    mask.Borders.Left = apply.Borders.Left && left;
    mask.Borders.Right = apply.Borders.Right && right;
    mask.Borders.Top = apply.Borders.Top && top;
    mask.Borders.Bottom = apply.Borders.Bottom && bottom;
    // Diagonals lie inside a cell and belong to no outer edge, so they are dropped for every cell.
    mask.Borders.Diagonal = false;
    mask.Borders.DiagonalStyle = false;
    return mask;
}

} // namespace

void TXlsFile::SetCellFormat(int32_t row, int32_t col, const TZvFormat& format, const TZvFormatChanges& apply)
{
    SetRangeFormat(row, col, row, col, format, apply, false);
}

void TXlsFile::SetRangeFormat(int32_t firstRow, int32_t firstCol, int32_t lastRow, int32_t lastCol,
                              const TZvFormat& format, const TZvFormatChanges& apply, bool exteriorBorders)
{
    CheckOpen();
    CheckRow(firstRow);
    CheckCol(firstCol);
    CheckRow(lastRow);
    CheckCol(lastCol);
    // A reversed range is a silent no-op, decided before Touch.
    if (lastRow < firstRow || lastCol < firstCol)
        return;
    Touch();
    TMaskedFormatCache cache(*this, format);
    const auto visit = [&](int32_t row, int32_t col, const TZvFormatChanges& mask) {
        // Edge masks differ from cell to cell even where the XF is the same, so a remembered
        // result could carry the wrong borders.
        if (exteriorBorders)
            cache.Forget();
        const std::optional<int32_t> xf = cache.Apply(GetCellResolvedXF(row, col), mask);
        if (xf)
            SetCellXF(row, col, *xf);
    };
    // With all four edges masked, a 10 by 10 range takes 40 visits instead of 100. A corner is
    // visited once per edge; each visit reads the XF the previous one stored, so the edges add up.
    if (exteriorBorders && OnlyBorders(apply)) {
        // Inner cells keep their borders: only the edges are visited.
        for (int32_t col = firstCol; col <= lastCol; ++col) {
            if (apply.Borders.Top)
                visit(firstRow, col, EdgeMask(apply, true, false, false, false));
            if (apply.Borders.Bottom)
                visit(lastRow, col, EdgeMask(apply, false, true, false, false));
        }
        for (int32_t row = firstRow; row <= lastRow; ++row) {
            if (apply.Borders.Left)
                visit(row, firstCol, EdgeMask(apply, false, false, true, false));
            if (apply.Borders.Right)
                visit(row, lastCol, EdgeMask(apply, false, false, false, true));
        }
        return;
    }
    // Inner cells are visited here even for exterior borders, because the mask may hold other
    // members that apply to them.
    for (int32_t row = firstRow; row <= lastRow; ++row)
        for (int32_t col = firstCol; col <= lastCol; ++col)
            visit(row, col,
                  exteriorBorders
                      ? EdgeMask(apply, row == firstRow, row == lastRow, col == firstCol, col == lastCol)
                      : apply);
}

void TXlsFile::SetRowFormat(int32_t row, const TZvFormat& format, const TZvFormatChanges& apply, bool applyToCells)
{
    TSheet& sheet = ActiveSheet();
    CheckRow(row);
    Touch();
    // One mask serves the row and its cells, so results carry over between them without Forget.
    TMaskedFormatCache cache(*this, format);
    if (const std::optional<int32_t> xf = cache.Apply(GetRowXF(row), apply))
        SetRowXF(row, *xf, false);
    if (!applyToCells)
        return;
    // Rows and columns are 1-based in this interface and 0-based in the cell list: row 5 reads
    // list 4. A null list counts as no cells.
    const TCellAndRowRecordList* cells = sheet.Cells->GetRowList(row - 1);
    const int32_t count = cells ? cells->Count() : 0;
    for (int32_t i = 0; i < count; ++i) {
        const TCell cell = cells->GetCell(i);
        // Each cell is merged from its own XF, not the row's, so its unmasked members survive.
        if (const std::optional<int32_t> xf = cache.Apply(cell.GetXF(), apply))
            sheet.Cells->SetCellXF(row - 1, cell.GetCol(), *xf);
    }
}

void TXlsFile::SetColFormat(int32_t col, const TZvFormat& format, const TZvFormatChanges& apply, bool applyToCells)
{
    TSheet& sheet = ActiveSheet();
    CheckCol(col);
    Touch();
    TMaskedFormatCache cache(*this, format);
    if (const std::optional<int32_t> xf = cache.Apply(GetColXF(col), apply))
        SetColXF(col, *xf, false);
    if (!applyToCells)
        return;
    TCellList& cells = *sheet.Cells;
    // The scan ends at the last row the cell list holds, not at the sheet's row limit.
    for (int32_t row = 0; row < cells.Count(); ++row) {
        const int32_t cellXF = cells.GetXF(row, col - 1);
        // A negative XF is no index to merge from, so that position is left as it is.
        if (cellXF < 0)
            continue;
        if (const std::optional<int32_t> xf = cache.Apply(cellXF, apply))
            cells.SetCellXF(row, col - 1, *xf);
    }
}

} // namespace zv
