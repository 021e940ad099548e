/*
 * Copies worksheets into a grid: the active sheet into a single grid, or the sheets one by one
 * into a workbook host. Import opens a file and hands it to ImportFile, which runs ImportSheets
 * and then picks the host's active sheet. ImportSheet sizes the grid, sets formats and flags for
 * whole lines, and calls ImportCell for stored cells and merge corners. The offsets computed in
 * ImportSheet tie sheet coordinates to grid coordinates. The cells share caches indexed by XF and
 * one render buffer, so an importer object handles one import at a time.
 */
#include "app/GridExcelImport.h"

#include <algorithm>
#include <climits>
#include <map>
#include <vector>

#include "core/CellValue.h"
#include "core/NumberConversions.h"
#include "core/XlsCellRange.h"
#include "core/ZvFormat.h"
#include "core/ExcelMetrics.h"
#include "core/RowColSize.h"
#include "formats/NumberFormat.h"
#include "app/CellGrid.h"
#include "platform/Exception.h"
#include "app/GridWorkbook.h"
#include "workbook/XlsFile.h"

namespace vf {

namespace {

// Pixels of a stored size: round(round(size / factor x z) + offset) x scale).
int32_t GridSize(double size, double factor, double z, int32_t offset, double dpiScale)
{
    // The inner rounding comes before the offset and the DPI scale, and changes the result: 20.4
    // pixels with offset 4 and scale 1.5 give (20 + 4) x 1.5 = 36, where the unrounded value would
    // give 37. The offset follows the DPI scale but not the zoom.
    double pixels = zv::RoundDouble(size / factor * z) + offset;
    return zv::RoundToInt(pixels * dpiScale);
}

bool IsLineBreakChar(char16_t c) { return c == u'\r' || c == u'\n'; }

// Restores the grid's update mode however the import ends.
class TUpdateScope {
public:
    explicit TUpdateScope(zv::TCellGrid& grid) : grid_(grid) { grid_.BeginUpdate(); }
    ~TUpdateScope() { grid_.EndUpdate(); }
    // Not copyable, so that each BeginUpdate is matched by exactly one EndUpdate.
    TUpdateScope(const TUpdateScope&) = delete;
    TUpdateScope& operator=(const TUpdateScope&) = delete;

private:
    zv::TCellGrid& grid_;
};

} // namespace

zv::TCellValue ImportedCellValue(const zv::TExcelFile& workbook, int32_t row, int32_t col)
{
    return workbook.GetCellValue(row, col);
}

void TImportOptions::Assign(const TImportOptions* source)
{
    if (source)
        *this = *source;
}

void TLocationOptions::Assign(const TLocationOptions* source)
{
    if (source)
        *this = *source;
}

std::u16string NormalizeCellText(std::u16string text)
{
    NormalizeCellTextInPlace(text);
    return text;
}

void NormalizeCellTextInPlace(std::u16string& text)
{
    // Most cells hold no line break: they are trimmed in place, without a copy.
    if (std::find_if(text.begin(), text.end(), IsLineBreakChar) != text.end()) {
        std::u16string out;
        out.reserve(text.size() + 8);
        // Two equal characters are two breaks, two different ones a single break. In LF CR LF the
        // first two pair up and the last LF makes a second break.
        for (size_t i = 0; i < text.size(); ++i) {
            char16_t c = text[i];
            if (!IsLineBreakChar(c)) {
                out.push_back(c);
                continue;
            }
            // CR LF and LF CR are one break each.
            if (i + 1 < text.size() && IsLineBreakChar(text[i + 1]) && text[i + 1] != c)
                ++i;
            out += u"\r\n";
        }
        text = std::move(out);
    }
    // Everything up to the space counts as blank, so tabs, control characters and outer line
    // breaks go too, while a no-break space stays. A text of blanks only ends up empty. Cutting
    // the end first leaves fewer characters for the erase to move.
    size_t last = text.size();
    while (last > 0 && text[last - 1] <= u' ')
        --last;
    text.resize(last);
    size_t first = 0;
    while (first < text.size() && text[first] <= u' ')
        ++first;
    text.erase(0, first);
}

TGridExcelImport::TGridExcelImport()
    : importOptions_(std::make_unique<TImportOptions>()), locationOptions_(std::make_unique<TLocationOptions>())
{
}

TGridExcelImport::~TGridExcelImport()
{
    locationOptions_.reset();
    importOptions_.reset();
}

void TGridExcelImport::SetCellGrid(zv::TCellGrid* grid)
{
    // Null only detaches this target; a workbook host that is set stays.
    cellGrid_ = grid;
    if (grid)
        gridWorkbook_ = nullptr;
}

void TGridExcelImport::SetGridWorkbook(zv::TGridWorkbook* host)
{
    gridWorkbook_ = host;
    if (host)
        cellGrid_ = nullptr;
}

void TGridExcelImport::Notification(const void* component, TOperation operation)
{
    if (operation != TOperation::Remove || !component)
        return;
    // Targets are matched by address, so component must be the same pointer that was set.
    if (component == cellGrid_)
        cellGrid_ = nullptr;
    if (component == gridWorkbook_)
        gridWorkbook_ = nullptr;
}

void TGridExcelImport::SetImportOptions(std::unique_ptr<TImportOptions> value)
{
    // The old options object is freed here, so a reference taken earlier from ImportOptions() is
    // no longer valid.
    importOptions_ = value ? std::move(value) : std::make_unique<TImportOptions>();
}

void TGridExcelImport::SetLocationOptions(std::unique_ptr<TLocationOptions> value)
{
    locationOptions_ = value ? std::move(value) : std::make_unique<TLocationOptions>();
}

zv::TCellGrid* TGridExcelImport::GetTargetGrid() const
{
    // A host wins over a plain grid. The host is asked again on each call, so the result can
    // change when its active sheet does.
    return gridWorkbook_ ? &gridWorkbook_->Grid() : cellGrid_;
}

void TGridExcelImport::Import(std::u16string_view fileName, std::u16string_view sheetName)
{
    // Owned for this import only; freed also when a step raises.
    auto workbook = std::make_unique<zv::TXlsFile>();
    // The password must be in place before Open, which reads the file.
    workbook->Protection.OpenPassword = OpenPassword;
    workbook->Open(fileName);
    if (!sheetName.empty())
        workbook->SetActiveSheetByName(sheetName);
    ImportFile(*workbook);
}

void TGridExcelImport::ImportFile(zv::TExcelFile& workbook)
{
    ImportSheets(workbook);
    // Hidden sheets passed over shift the host's sheets: the active one is
    // found by the host sheet made for it, not by its index in the workbook.
    if (gridWorkbook_)
        gridWorkbook_->SetActiveSheet(importOptions_->ActiveSheet ? std::max(0, activeHostSheet_) : 0);
}

void TGridExcelImport::ImportSheets(zv::TExcelFile& workbook)
{
    if (!GetTargetGrid())
        throw zv::Exception(u"There is no CellGrid attached.");
    // Workbook sheets count from 1, host sheets from 0. The workbook belongs to the caller, so its
    // active sheet is put back both after the loop and when a step throws.
    const int32_t savedActive = workbook.GetActiveSheetIndex();
    sheetTot_ = workbook.GetSheetCount();
    activeHostSheet_ = -1;
    // A single grid receives only the sheet that is active in the workbook.
    if (!gridWorkbook_) {
        ImportSheet(workbook);
        GetTargetGrid()->DefaultVAlignment = zv::TGridVAlignment::Bottom;
        return;
    }
    try {
        if (gridWorkbook_->SheetCount() > 0)
            gridWorkbook_->SetActiveSheet(0);
        if (importOptions_->ClearCells)
            gridWorkbook_->ClearSheets();
        for (int32_t i = 1; i <= sheetTot_; ++i) {
            if (!importOptions_->HiddenSheets && workbook.GetSheetVisibility(i) != zv::SheetVisible)
                continue;
            // Both sides must be switched before ImportSheet runs: it reads the workbook's active
            // sheet and writes to the grid that GetTargetGrid gets from the host. The new sheet is
            // the last one, hence SheetCount() - 1, also when earlier host sheets were kept.
            workbook.SetActiveSheetIndex(i);
            sheetNum_ = i;
            gridWorkbook_->AddSheet(u"");
            const int32_t hostIndex = gridWorkbook_->SheetCount() - 1;
            gridWorkbook_->SetActiveSheet(hostIndex);
            gridWorkbook_->SetSheetName(hostIndex, workbook.GetActiveSheetName());
            if (i == savedActive)
                activeHostSheet_ = hostIndex;
            ImportSheet(workbook);
            gridWorkbook_->Grid().DefaultVAlignment = zv::TGridVAlignment::Bottom;
        }
    } catch (...) {
        workbook.SetActiveSheetIndex(savedActive);
        throw;
    }
    workbook.SetActiveSheetIndex(savedActive);
}

void TGridExcelImport::ImportSheet(zv::TExcelFile& workbook)
{
    zv::TCellGrid* target = GetTargetGrid();
    if (!target)
        throw zv::Exception(u"CellGrid can't be nil");
    zv::TCellGrid& grid = *target;
    TUpdateScope update(grid);
    // XF numbers have a meaning only within their own workbook, so entries from an earlier import
    // must not be found again.
    xfFormats_.clear();
    xfRecords_.clear();
    const TImportOptions& opt = *importOptions_;
    const TLocationOptions& loc = *locationOptions_;

    // SetZoom stores 0 or 10 to 400, so 0 selects the sheet's own zoom. Both are percentages: 150
    // gives 1.5.
    const double z = zoom_ >= 1 ? zoom_ / 100.0 : workbook.GetSheetZoom() / 100.0;
    zoomFactor_ = z;
    if (opt.ClearCells)
        grid.Clear();
    if (opt.PrintOptions) {
        // Only a TXlsFile offers these settings; for another workbook type the grid's print
        // settings stay as they are.
        if (const auto* xls = dynamic_cast<const zv::TXlsFile*>(&workbook)) {
            grid.PrintLandscape = xls->GetPrintLandscape();
            grid.PrintCentered = xls->GetPrintHCentered();
        }
    }

    const int32_t usedRows = workbook.GetUsedRowCount();
    const int32_t usedCols = workbook.GetUsedColCount(workbook.GetActiveSheetIndex(), false);

    if (opt.ResizeGrid) {
        const int32_t extraRows =
            grid.FloatingFooterVisible ? 1 : (grid.FixedFooters > 0 ? grid.FixedFooters : 0);
        const int32_t extraCols = grid.FixedRightCols > 0 ? grid.FixedRightCols : 0;
        // Counts the sheet rows from the start row on, plus the grid rows above them: 10 used
        // rows, sheet start 3 and grid start 1 need 10 - 3 + 1 + 1 = 9. Footer rows come on top.
        // The sum is made in 64 bits so that large start values cannot overflow. When the need
        // does not exceed the fixed rows, as with an empty sheet and one fixed row, the count is
        // left alone.
        const int64_t rowsNeeded = int64_t{usedRows} - loc.XlsStartRow() + 1 + loc.GridStartRow();
        if (grid.FixedRows() < rowsNeeded)
            grid.SetRowCount(static_cast<int32_t>(std::min<int64_t>(rowsNeeded + extraRows, INT32_MAX)));
        const int64_t colsNeeded = int64_t{usedCols} - loc.XlsStartCol() + 1 + loc.GridStartCol();
        if (grid.FixedCols() < colsNeeded)
            grid.SetColCount(static_cast<int32_t>(std::min<int64_t>(colsNeeded + extraCols, INT32_MAX)));
    }

    zv::IRowColSize& sizes = workbook.RowColSize();
    double rowFactor = 1, colFactor = 1;
    if (opt.CellSizes) {
        rowFactor = zv::ExcelMetrics::RowHeightDisplayFactor(sizes);
        colFactor = zv::ExcelMetrics::ColumnWidthDisplayFactor(sizes);
        grid.DefaultRowHeight = GridSize(workbook.GetDefaultRowHeight(), rowFactor, z, grid.XYOffsetY, grid.DPIScale);
        grid.DefaultColWidth = GridSize(workbook.GetDefaultColWidth(), colFactor, z, grid.XYOffsetX, grid.DPIScale);
    }
    if (opt.Images)
        ImportImages(workbook, grid, z);

    // Added to a sheet index to get the grid index. With the default starts it is 0, so sheet row
    // 1 lands in grid row 1 and grid row 0 stays free for a heading.
    const int32_t rowOffset = loc.GridStartRow() - loc.XlsStartRow();
    const int32_t colOffset = loc.GridStartCol() - loc.XlsStartCol();
    // The last sheet row that is both used and has a place in the grid. With 9 grid rows, sheet
    // start 3 and grid start 1 the grid reaches sheet row 9 + 3 - 1 - 1 = 10, which is grid row 8.
    // It can fall below the start row, and then the loops below do not run.
    const int32_t lastRow =
        static_cast<int32_t>(std::min<int64_t>(usedRows, int64_t{grid.RowCount()} + loc.XlsStartRow() - 1 - loc.GridStartRow()));
    const int32_t lastCol =
        static_cast<int32_t>(std::min<int64_t>(usedCols, int64_t{grid.ColCount()} + loc.XlsStartCol() - 1 - loc.GridStartCol()));

    if (opt.CellSizes) {
        for (int32_t r = loc.XlsStartRow(); r <= lastRow; ++r)
            grid.SetRowHeights(r + rowOffset, GridSize(workbook.GetRowHeightAt(r), rowFactor, z, grid.XYOffsetY,
                                                       grid.DPIScale));
        // The zoom is already multiplied into the width, so 1.0 is passed as z to keep it from
        // being applied twice.
        for (int32_t c = loc.XlsStartCol(); c <= lastCol; ++c)
            grid.SetColWidths(c + colOffset,
                              GridSize(z * workbook.GetColWidthAt(c), colFactor, 1.0, grid.XYOffsetX, grid.DPIScale));
    }
    if (opt.CellFormatting) {
        for (int32_t r = loc.XlsStartRow(); r <= lastRow; ++r)
            ImportRowColors(workbook, grid, r, r + rowOffset);
        // Every cell of the used range takes its format, the empty ones
        // through their row's or column's.
        ApplyLineFormats(workbook, grid, loc.XlsStartRow(), lastRow, loc.XlsStartCol(), lastCol, rowOffset,
                         colOffset);
    }
    // Before the cells: an unlocked cell in a locked row then keeps its own flag.
    if (opt.LockedCellsAsReadonly)
        ImportReadOnlyBlock(workbook, grid, loc.XlsStartRow(), lastRow, loc.XlsStartCol(), lastCol, rowOffset,
                            colOffset);

    // Only stored cells and the corners of merged ranges are visited: one cell
    // far out must not cost a visit of every empty cell of the used area.
    std::map<int32_t, std::vector<int32_t>> corners;
    const int32_t merged = workbook.GetMergedRangeCount();
    // A merged range whose corner holds no stored cell would otherwise never be merged in the
    // grid. A range that starts outside the imported area is left out, and ImportCell then skips
    // its remaining cells because they are not its corner.
    for (int32_t i = 1; i <= merged; ++i) {
        const zv::TXlsCellRange m = workbook.GetMergedRangeByIndex(i);
        if (m.Top >= loc.XlsStartRow() && m.Top <= lastRow && m.Left >= loc.XlsStartCol() && m.Left <= lastCol)
            corners[m.Top].push_back(m.Left);
    }
    // Used only to reserve space. It also counts stored cells in columns outside the imported area
    // and leaves out empty merge corners, so it is an estimate.
    int64_t stored = 0;
    for (int32_t r = loc.XlsStartRow(); r <= lastRow; ++r)
        stored += workbook.ColCountInRow(r);
    grid.ReserveCells(static_cast<size_t>(stored));
    std::vector<int32_t> cols;
    anyMerged_ = merged > 0;
    for (int32_t r = loc.XlsStartRow(); r <= lastRow; ++r) {
        cols.clear();
        const int32_t stored = workbook.ColCountInRow(r);
        for (int32_t i = 1; i <= stored; ++i) {
            const int32_t c = workbook.ColFromIndex(r, i);
            if (c >= loc.XlsStartCol() && c <= lastCol)
                cols.push_back(c);
        }
        if (auto it = corners.find(r); it != corners.end()) {
            cols.insert(cols.end(), it->second.begin(), it->second.end());
            // A corner can also be a stored cell, and must be visited once only or OnCellImported
            // would report it twice. Sorting puts the added corners back into column order.
            std::sort(cols.begin(), cols.end());
            cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
        }
        for (int32_t c : cols)
            ImportCell(workbook, grid, r, c, rowOffset, colOffset);
        if (opt.Comments)
            ImportRowComments(r, workbook, grid);
        // Counts from 0 and ends at the total: sheet rows 3 to 10 report 0 to 7 of 7. A single row
        // reports 0 of 0, so a handler must not divide by the total unchecked.
        if (OnProgress)
            OnProgress(*this, TExportProgressEventArgs(sheetNum_, sheetTot_, r - loc.XlsStartRow(),
                                                       lastRow - loc.XlsStartRow()));
    }
    anyMerged_ = true;
    // Must follow the cell loop, since links are wrapped around texts already in the grid.
    if (opt.Hyperlinks)
        ImportHyperlinks(workbook, grid);
    if (opt.Outlines)
        ImportOutlines(workbook, grid, loc.XlsStartRow(), lastRow);
}

void TGridExcelImport::ImportCell(zv::TExcelFile& workbook, zv::TCellGrid& grid, int32_t row, int32_t col,
                                  int32_t rowOffset, int32_t colOffset)
{
    const TImportOptions& opt = *importOptions_;
    int32_t xf = -1;
    const zv::TCellValue value = workbook.GetCellValueWithXF(row, col, xf);
    const zv::TXlsCellRange range =
        anyMerged_ ? workbook.GetMergedRange(row, col) : zv::TXlsCellRange::Create(row, col, row, col);
    // Only the top left cell of a merged range is imported; values stored under the rest are
    // dropped.
    if (range.Top != row || range.Left != col)
        return;
    const int32_t gridCol = col + colOffset;
    const int32_t gridRow = row + rowOffset;
    // MergeCells takes the column first, then the row, then both sizes: B2:C4 is 2 columns wide
    // and 3 rows high.
    if (range.Right > range.Left || range.Bottom > range.Top)
        grid.MergeCells(gridCol, gridRow, range.Right - range.Left + 1, range.Bottom - range.Top + 1);
    // A merge corner without a stored cell comes back with XF -1 and takes the format resolved for
    // its position instead.
    if (opt.CellFormatting)
        ApplyCellFormat(grid, gridCol, gridRow, value,
                        FormatRecordOfXF(workbook, xf >= 0 ? xf : workbook.GetCellResolvedXF(row, col)), zoomFactor_,
                        workbook);

    // The format is only needed by these two options; reading it for every
    // cell would cost the common road a copy of a font and a format text.
    const bool numberAsValue = opt.IgnoreNumericFormat && value.IsNumber();
    if (opt.LockedCellsAsReadonly || numberAsValue) {
        const zv::TZvFormat format = workbook.GetCellFormatRecord(row, col);
        if (opt.LockedCellsAsReadonly)
            grid.SetReadOnly(gridCol, gridRow, format.Locked);
        if (numberAsValue) {
            // The number is rendered only to learn whether its format shows a date or a time; the
            // text is not used. So 1.5 under a date format is stored as a date, and under 0.00 as
            // the number 1.5. The 1904 flag matters because Excel workbooks can count days from
            // either of two starting dates.
            zv::TNumberFormatResult rendered;
            const bool dates1904 = workbook.GetDates1904();
            zv::RenderNumber(value.AsNumber(), format.Format, dates1904, rendered);
            if (rendered.HasDate || rendered.HasTime)
                grid.SetDates(gridCol, gridRow, value.ToDateTime(dates1904));
            else
                grid.SetFloats(gridCol, gridRow, value.AsNumber());
            if (OnCellImported)
                OnCellImported(value);
            return;
        }
    }

    // Blank cells have their merge, format and read-only flag by now and need no text. With
    // ClearCells off, the grid cell keeps the text it had.
    if (value.IsEmpty())
        return;
    // An alias of the shared buffer, so each branch below must replace what the previous cell left
    // in it.
    std::u16string& text = rendered_.Text;
    const auto* html = opt.Html ? dynamic_cast<const zv::TXlsFile*>(&workbook) : nullptr;
    // Without parsed formulas a formula cell has no text of its own; it shows
    // its rendered result as with the option off.
    if (opt.Formulas && value.IsFormula() && !value.AsFormula().Text().empty()) {
        rendered_.Clear();
        text = value.AsFormula().Text();
    } else if (html) {
        rendered_.Clear();
        text = html->GetCellHtml(row, col, 2, false);
    } else {
        // What the workbook's cell text gives, without a copy of the format
        // for every cell.
        zv::RenderCellValue(value, FormatOfXF(workbook, xf), &workbook, rendered_);
    }
    NormalizeCellTextInPlace(text);
    grid.SetCells(gridCol, gridRow, text);
    // HTML text carries its runs' colours in its own tags.
    if (opt.CellFormatting && !html)
        ApplyFirstRunColor(grid, gridCol, gridRow, value, FormatOfXF(workbook, xf), workbook);
    // Text that was only blanks is empty after trimming, so it is not reported.
    if (OnCellImported && !text.empty())
        OnCellImported(value);
}

void TGridExcelImport::ImportReadOnlyBlock(zv::TExcelFile& workbook, zv::TCellGrid& grid, int32_t firstRow,
                                           int32_t lastRow, int32_t firstCol, int32_t lastCol, int32_t rowOffset,
                                           int32_t colOffset)
{
    // An empty sheet has its last row below the first, which would make a block of zero or
    // negative size.
    if (lastRow < firstRow || lastCol < firstCol)
        return;
    // Goes from general to specific: the whole block by XF 0, then columns, then rows that have an
    // XF of their own; a negative XF means the line has none. The block is given as column, row,
    // width and height, so A1:C10 with the default starts is 1, 1, 3, 10.
    grid.SetReadOnlyBlock({firstCol + colOffset, firstRow + rowOffset, lastCol - firstCol + 1, lastRow - firstRow + 1},
                          FormatRecordOfXF(workbook, 0).Locked);
    for (int32_t c = firstCol; c <= lastCol; ++c)
        if (const int32_t xf = workbook.GetColXF(c); xf >= 0)
            grid.SetColReadOnly(c + colOffset, FormatRecordOfXF(workbook, xf).Locked);
    for (int32_t r = firstRow; r <= lastRow; ++r)
        if (const int32_t xf = workbook.GetRowXF(r); xf >= 0)
            grid.SetRowReadOnly(r + rowOffset, FormatRecordOfXF(workbook, xf).Locked);
}

const std::u16string& TGridExcelImport::FormatOfXF(const zv::TExcelFile& workbook, int32_t xf)
{
    // Cell entries hold 16-bit XFs; anything else is read, not kept.
    if (xf < -1 || xf > 0xFFFF) {
        unkeptFormat_ = workbook.GetCellXFFormatString(xf);
        return unkeptFormat_;
    }
    // XF -1 takes slot 0 and XF 0 slot 1. The optional tells a format not read yet from one that
    // is an empty text. Use the returned reference before the next call: growing the vector can
    // move the entries, and unkeptFormat_ is overwritten.
    const size_t slot = static_cast<size_t>(xf + 1);
    if (slot >= xfFormats_.size())
        xfFormats_.resize(slot + 1);
    if (!xfFormats_[slot])
        xfFormats_[slot] = workbook.GetCellXFFormatString(xf);
    return *xfFormats_[slot];
}

TWorkbookGridImport::TWorkbookGridImport()
{
    // Start 0 makes both offsets -1 and leaves no heading line: 10 used rows need 10 - 1 + 1 + 0 =
    // 10 grid rows. IgnoreNumericFormat stays off, so numbers arrive as the text their format
    // displays.
    import_.LocationOptions().SetGridStartRow(0);
    import_.LocationOptions().SetGridStartCol(0);
    import_.ImportOptions().Formulas = false;
    import_.ImportOptions().Hyperlinks = false;
    import_.ImportOptions().Images = false;
    import_.ImportOptions().Comments = false;
    import_.ImportOptions().CellFormatting = false;
    import_.ImportOptions().Outlines = false;
}

void TWorkbookGridImport::Import(zv::TCellGrid& grid, const std::u16string& fileName, const std::u16string& sheetName)
{
    // The component keeps this pointer after the import, until the next call replaces it or
    // Notification clears it.
    import_.SetCellGrid(&grid);
    import_.Import(fileName, sheetName);
}

} // namespace vf
