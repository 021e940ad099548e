// The steps of the sheet import that carry the sheet's look into the grid:
// cell formats and row colours, pictures, comments, hyperlinks and outline
// nodes. Each runs only when its import option is set.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/CellGrid.h"
#include "app/GridExcelImport.h"
#include "app/GridGraphics.h"
#include "core/CellValue.h"
#include "core/NumberConversions.h"
#include "core/WorkbookColors.h"
#include "core/XlsCellRange.h"
#include "core/ZvFormat.h"
#include "drawingmodel/anchors/ClientAnchor.h"
#include "formats/NumberFormat.h"
#include "platform/Exception.h"
#include "workbook/XlsFile.h"

namespace vf {

namespace {

// Offsets past half of a cell move a picture's first corner on to the next.
constexpr int32_t kHalfColumnOffset = 512;
constexpr int32_t kHalfRowOffset = 127;
constexpr int32_t kMaxOutlineLevel = 7;

zv::TGridHAlignment AlignmentOf(int32_t hAlignment, const zv::TCellValue& displayed)
{
    switch (hAlignment) {
    case 1: return zv::TGridHAlignment::Left;
    case 2: return zv::TGridHAlignment::Center;
    case 3: return zv::TGridHAlignment::Right;
    default:
        if (displayed.IsString())
            return zv::TGridHAlignment::Left;
        if (displayed.IsBoolean() || displayed.IsError())
            return zv::TGridHAlignment::Center;
        return zv::TGridHAlignment::Right;
    }
}

// 1..90 counter-clockwise; 91..180 clockwise as a negative angle; 0 and the
// stacked 255 set nothing.
int16_t RotationOf(uint8_t rotation)
{
    if (rotation >= 1 && rotation <= 90)
        return rotation;
    if (rotation >= 91 && rotation <= 180)
        return static_cast<int16_t>(90 - rotation);
    return 0;
}

} // namespace

uint32_t TGridExcelImport::ExcelColorToColor(const zv::TExcelFile& workbook, const zv::TExcelColor& color, bool use)
{
    if (!use)
        return zv::kGridColorWhite;
    return color.ToColor(dynamic_cast<const zv::IWorkbookColors*>(&workbook)).ToColor();
}

const zv::TZvFormat& TGridExcelImport::FormatRecordOfXF(const zv::TExcelFile& workbook, int32_t xf)
{
    // XFs are 16-bit in cell entries; anything else is read every time.
    if (xf < 0 || xf > 0xFFFF) {
        unkeptRecord_ = std::make_unique<zv::TZvFormat>(zv::TZvFormat());
        workbook.GetFormatRecord(xf, *unkeptRecord_);
        return *unkeptRecord_;
    }
    const auto slot = static_cast<size_t>(xf);
    if (slot >= xfRecords_.size())
        xfRecords_.resize(slot + 1);
    if (!xfRecords_[slot]) {
        xfRecords_[slot] = std::make_unique<zv::TZvFormat>();
        workbook.GetFormatRecord(xf, *xfRecords_[slot]);
    }
    return *xfRecords_[slot];
}

// The look a format gives a cell; its font styles add to those cell has.
zv::TGridCellFormat TGridExcelImport::CellLook(zv::TGridCellFormat cell, const zv::TCellValue& value,
                                              const zv::TZvFormat& format, double z, const zv::TExcelFile& workbook)
{
    const zv::TZvFont& font = format.Font;
    cell.FontColor = ExcelColorToColor(workbook, font.Color, true);
    cell.FontSize = static_cast<int32_t>(std::trunc(z * font.Size / 20));
    cell.FontName = font.Name;
    if (font.Style.Has(zv::TFontStyle::Bold))
        cell.FontStyles |= zv::GridFontBold;
    if (font.Style.Has(zv::TFontStyle::Italic))
        cell.FontStyles |= zv::GridFontItalic;
    if (font.Style.Has(zv::TFontStyle::StrikeOut))
        cell.FontStyles |= zv::GridFontStrikeOut;
    if (font.Underline != zv::TUnderlineKind::None)
        cell.FontStyles |= zv::GridFontUnderline;
    cell.Background =
        ExcelColorToColor(workbook, format.Fill.FgColor, format.Fill.Pattern == zv::TZvFillPattern::PatternSolid);
    if (const int16_t rotation = RotationOf(format.Rotation); rotation != 0)
        cell.Rotation = rotation;
    const zv::TCellValue displayed =
        value.IsFormula() ? zv::TCellValue::FromSingleFormulaValue(value.AsFormula().Result()) : value;
    cell.Alignment = AlignmentOf(format.HAlignment, displayed);
    return cell;
}

void TGridExcelImport::ApplyCellFormat(zv::TCellGrid& grid, int32_t gridCol, int32_t gridRow,
                                       const zv::TCellValue& value, const zv::TZvFormat& format, double z,
                                       const zv::TExcelFile& workbook)
{
    grid.SetCellFormat(gridCol, gridRow, CellLook(grid.OwnCellFormat(gridCol, gridRow), value, format, z, workbook));
}

void TGridExcelImport::ApplyLineFormats(zv::TExcelFile& workbook, zv::TCellGrid& grid, int32_t firstRow,
                                        int32_t lastRow, int32_t firstCol, int32_t lastCol, int32_t rowOffset,
                                        int32_t colOffset)
{
    const zv::TCellValue empty;
    for (int32_t c = firstCol; c <= lastCol; ++c) {
        const int32_t xf = workbook.GetColXF(c);
        grid.SetColFormat(c + colOffset,
                          CellLook({}, empty, FormatRecordOfXF(workbook, xf >= 0 ? xf : 0), zoomFactor_, workbook));
    }
    for (int32_t r = firstRow; r <= lastRow; ++r)
        if (const int32_t xf = workbook.GetRowXF(r); xf >= 0)
            grid.SetRowFormat(r + rowOffset, CellLook({}, empty, FormatRecordOfXF(workbook, xf), zoomFactor_, workbook));
}

void TGridExcelImport::ApplyFirstRunColor(zv::TCellGrid& grid, int32_t gridCol, int32_t gridRow,
                                          const zv::TCellValue& value, std::u16string_view numberFormat,
                                          const zv::TExcelFile& workbook)
{
    if (!value.IsString())
        return;
    const zv::TRichString& rich = value.AsRichString();
    if (rich.RunCount() == 0 || rich.GetRun(0).FirstChar != 0 || !zv::FormatKeepsStringRuns(numberFormat))
        return;
    zv::TGridCellFormat cell = grid.OwnCellFormat(gridCol, gridRow);
    cell.FontColor = ExcelColorToColor(workbook, rich.GetRun(0).Font.Color, true);
    grid.SetCellFormat(gridCol, gridRow, cell);
}

void TGridExcelImport::ImportRowColors(zv::TExcelFile& workbook, zv::TCellGrid& grid, int32_t row, int32_t gridRow)
{
    const int32_t xf = workbook.GetRowXF(row);
    if (xf < 0)
        return;
    const zv::TZvFormat& format = FormatRecordOfXF(workbook, xf);
    grid.SetRowColors(gridRow,
                      ExcelColorToColor(workbook, format.Fill.FgColor,
                                        format.Fill.Pattern == zv::TZvFillPattern::PatternSolid),
                      ExcelColorToColor(workbook, format.Font.Color, true));
}

void TGridExcelImport::ImportImages(zv::TExcelFile& workbook, zv::TCellGrid& grid, double z)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&workbook);
    if (!xls)
        return;
    const TImportOptions& opt = *importOptions_;
    const TLocationOptions& loc = *locationOptions_;
    const int32_t rowOffset = loc.GridStartRow() - loc.XlsStartRow();
    const int32_t colOffset = loc.GridStartCol() - loc.XlsStartCol();
    const int32_t count = xls->GetImageCount();
    for (int32_t i = 1; i <= count; ++i) {
        std::vector<uint8_t> bytes;
        const auto type = static_cast<int32_t>(xls->GetImage(i, bytes));
        // The workbook keeps anchors 0-based; the import counts from 1.
        const zv::TClientAnchor stored = xls->GetImageProperties(i).Anchor;
        if (stored.Row1 < 0 || stored.Col1 < 0)
            continue;  // a picture without a place on the sheet
        const zv::TClientAnchor anchor = stored.IncRowCol();
        const int32_t firstCol = anchor.Col1 + (anchor.GetDx1() > kHalfColumnOffset ? 1 : 0);
        const int32_t firstRow = anchor.Row1 + (anchor.GetDy1() > kHalfRowOffset ? 1 : 0);
        // A corner moved past the other still covers one cell.
        const int32_t colSpan = std::max(1, anchor.Col2 - firstCol + 1);
        const int32_t rowSpan = std::max(1, anchor.Row2 - firstRow + 1);
        const int64_t colsNeeded = int64_t{anchor.Col2} + colOffset + 1;
        const int64_t rowsNeeded = int64_t{anchor.Row2} + rowOffset + 1;
        if (opt.ResizeGrid) {
            if (grid.ColCount() < colsNeeded && grid.FixedCols() < colsNeeded)
                grid.SetColCount(static_cast<int32_t>(std::min<int64_t>(colsNeeded, INT32_MAX)));
            if (grid.RowCount() < rowsNeeded && grid.FixedRows() < rowsNeeded)
                grid.SetRowCount(static_cast<int32_t>(std::min<int64_t>(rowsNeeded, INT32_MAX)));
        }
        if (loc.XlsStartRow() > anchor.Row1 || loc.XlsStartCol() > anchor.Col1 || grid.ColCount() < colsNeeded - 1 ||
            grid.RowCount() < rowsNeeded - 1)
            continue;
        const int32_t gridCol = firstCol + colOffset;
        const int32_t gridRow = firstRow + rowOffset;
        // The first corner moved on may lie past the grid's last cell.
        if (gridCol < 0 || gridRow < 0 || gridCol >= grid.ColCount() || gridRow >= grid.RowCount())
            continue;
        grid.MergeCells(gridCol, gridRow, colSpan, rowSpan);
        zv::TGridBitmap& bitmap = grid.CreatePicture(gridCol, gridRow);
        try {
            double height = 0, width = 0;
            anchor.CalcSize(workbook.RowColSize(), height, width);
            width *= grid.DPIScale;
            height *= grid.DPIScale;
            bool ok = false;
            const std::unique_ptr<TGridGraphic> graphic = CreateGraphicForType(std::move(bytes), type, ok);
            if (!ok)
                throw zv::Exception(u"Not handled");
            SetBitmapSize(bitmap, zv::RoundToInt64(z * width), zv::RoundToInt64(z * height));
            graphic->StretchDraw(bitmap);
        } catch (...) {
            // A picture that cannot be drawn is left out without a word.
            grid.RemovePicture(gridCol, gridRow);
        }
    }
}

void TGridExcelImport::ImportRowComments(int32_t row, zv::TExcelFile& workbook, zv::TCellGrid& grid)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&workbook);
    if (!xls)
        return;
    const TLocationOptions& loc = *locationOptions_;
    const int32_t count = xls->GetRowCommentCount(row);
    for (int32_t i = 1; i <= count; ++i) {
        const int32_t col = xls->GetRowCommentCol(row, i);
        const int64_t gridCol = int64_t{col} + loc.GridStartCol() - loc.XlsStartCol();
        const int64_t gridRow = int64_t{row} + loc.GridStartRow() - loc.XlsStartRow();
        // A comment beside the imported columns has no cell to go to.
        if (col < loc.XlsStartCol() || gridCol >= grid.ColCount() || gridRow >= grid.RowCount())
            continue;
        grid.SetComment(static_cast<int32_t>(gridCol), static_cast<int32_t>(gridRow),
                        xls->GetRowCommentText(row, i).Value());
    }
}

void TGridExcelImport::ImportHyperlinks(zv::TExcelFile& workbook, zv::TCellGrid& grid)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&workbook);
    if (!xls)
        return;
    const TLocationOptions& loc = *locationOptions_;
    const int32_t rowOffset = loc.GridStartRow() - loc.XlsStartRow();
    const int32_t colOffset = loc.GridStartCol() - loc.XlsStartCol();
    const int32_t count = xls->GetHyperlinkCount();
    // Each link wraps the text of its cells, a later link outside an
    // earlier one. The links of each cell are gathered first and its text
    // built once: wrapping it again per link copied it once per link, a cost
    // in the square of the links over one cell. A pair per cell and link
    // takes less than the text it makes.
    std::vector<std::u16string> opens;
    std::vector<std::pair<uint64_t, int32_t>> cellLinks;  // grid cell, link
    for (int32_t i = 1; i <= count; ++i) {
        const zv::THyperLink link = xls->GetHyperlinkAt(i);
        const zv::TXlsCellRange range = xls->GetHyperlinkRange(i);
        // A place in this workbook has no address: the place is the target.
        const std::u16string& target = link.Text.empty() ? link.TextMark : link.Text;
        // Only cells the grid holds: a link over whole columns must not
        // visit a million rows outside it.
        const int32_t top = std::max(range.Top, loc.XlsStartRow());
        const int32_t left = std::max(range.Left, loc.XlsStartCol());
        const int32_t bottom = static_cast<int32_t>(std::min<int64_t>(range.Bottom, int64_t{grid.RowCount()} - 1 - rowOffset));
        const int32_t right = static_cast<int32_t>(std::min<int64_t>(range.Right, int64_t{grid.ColCount()} - 1 - colOffset));
        if (top > bottom || left > right)
            continue;
        const auto index = static_cast<int32_t>(opens.size());
        opens.push_back(u"<a href = \"" + target + u"\">");
        for (int32_t r = top; r <= bottom; ++r)
            for (int32_t c = left; c <= right; ++c)
                cellLinks.emplace_back((uint64_t{static_cast<uint32_t>(r + rowOffset)} << 32) |
                                           static_cast<uint32_t>(c + colOffset),
                                       index);
    }
    std::sort(cellLinks.begin(), cellLinks.end());
    for (size_t first = 0; first < cellLinks.size();) {
        const uint64_t key = cellLinks[first].first;
        size_t end = first;
        while (end < cellLinks.size() && cellLinks[end].first == key)
            ++end;
        const auto row = static_cast<int32_t>(key >> 32), col = static_cast<int32_t>(key & 0xFFFFFFFFu);
        const std::u16string cell = grid.Cells(col, row);
        size_t size = cell.size() + 4 * (end - first);
        for (size_t k = first; k < end; ++k)
            size += opens[static_cast<size_t>(cellLinks[k].second)].size();
        std::u16string text;
        text.reserve(size);
        for (size_t k = end; k > first; --k)
            text += opens[static_cast<size_t>(cellLinks[k - 1].second)];
        text += cell;
        for (size_t k = first; k < end; ++k)
            text += u"</a>";
        grid.SetCells(col, row, std::move(text));
        first = end;
    }
}

void TGridExcelImport::ImportOutlines(zv::TExcelFile& workbook, zv::TCellGrid& grid, int32_t firstRow, int32_t lastRow)
{
    for (int32_t level = 1; level <= kMaxOutlineLevel; ++level)
        AddOutlineNodes(workbook, grid, firstRow, level, lastRow);
}

void TGridExcelImport::AddOutlineNodes(zv::TExcelFile& workbook, zv::TCellGrid& grid, int32_t firstRow, int32_t level,
                                       int32_t lastRow)
{
    int32_t r = firstRow;
    while (r <= lastRow) {
        const int32_t l = workbook.GetRowOutlineLevel(r);
        int32_t next = r + 1;
        if (l == level) {
            while (next <= lastRow && workbook.GetRowOutlineLevel(next) >= l)
                ++next;
            // The node's row is the sheet row less one, whatever the offsets.
            grid.AddNode(r - 1, next - r + 1);
        }
        r = next;
    }
}

} // namespace vf
