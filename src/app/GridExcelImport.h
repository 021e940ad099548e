#pragma once
// The grid import component: copies a sheet of a workbook file into a string
// grid (or every sheet into a workbook host). It is the window's only way into
// the engine; each import creates, uses and frees its own workbook object.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/GridAppearance.h"
#include "app/GridImport.h"
#include "formats/NumberFormat.h"

namespace zv {
class TCellGrid;
class TCellValue;
class TExcelColor;
class TExcelFile;
class TGridWorkbook;
struct TZvFormat;
} // namespace zv

namespace vf {

class TImportOptions {
public:
    bool Formulas = true;
    bool Images = true;
    bool Comments = true;
    bool CellFormatting = true;
    bool IgnoreNumericFormat = false;
    bool CellSizes = true;
    // Stored cells and merged blocks take their format's Locked flag; empty
    // cells that hold no record stay editable.
    bool LockedCellsAsReadonly = false;
    bool Html = false;
    bool PrintOptions = true;
    bool Outlines = true;
    bool Hyperlinks = true;
    bool ClearCells = true;
    bool ResizeGrid = true;
    bool ActiveSheet = false;
    bool HiddenSheets = true;

    // Copies all options when source is a TImportOptions; null does nothing.
    void Assign(const TImportOptions* source);
};

class TLocationOptions {
public:
    int32_t GridStartRow() const { return gridStartRow_; }
    int32_t GridStartCol() const { return gridStartCol_; }
    int32_t XlsStartRow() const { return xlsStartRow_; }
    int32_t XlsStartCol() const { return xlsStartCol_; }
    // A negative grid start becomes 1 (0 is allowed); a sheet start of 0 or
    // less becomes 1.
    void SetGridStartRow(int32_t value) { gridStartRow_ = value < 0 ? 1 : value; }
    void SetGridStartCol(int32_t value) { gridStartCol_ = value < 0 ? 1 : value; }
    void SetXlsStartRow(int32_t value) { xlsStartRow_ = value <= 0 ? 1 : value; }
    void SetXlsStartCol(int32_t value) { xlsStartCol_ = value <= 0 ? 1 : value; }

    void Assign(const TLocationOptions* source);

private:
    int32_t gridStartRow_ = 1;
    int32_t gridStartCol_ = 1;
    int32_t xlsStartRow_ = 1;
    int32_t xlsStartCol_ = 1;
};

struct TExportProgressEventArgs {
    int32_t FSheetNum = 0;
    int32_t FSheetTot = 0;
    int32_t FRowNum = 0;
    int32_t FRowTot = 0;

    TExportProgressEventArgs() = default;
    TExportProgressEventArgs(int32_t aSheetNum, int32_t aSheetTot, int32_t aRowNum, int32_t aRowTot)
        : FSheetNum(aSheetNum), FSheetTot(aSheetTot), FRowNum(aRowNum), FRowTot(aRowTot)
    {
    }
};

// What happens to a component that its owner tells the others about.
enum class TOperation : uint8_t { Insert, Remove };

class TGridExcelImport;
using TExportProgressEvent = std::function<void(TGridExcelImport& sender, const TExportProgressEventArgs& args)>;

class TGridExcelImport {
public:
    TGridExcelImport();
    ~TGridExcelImport();
    TGridExcelImport(const TGridExcelImport&) = delete;
    TGridExcelImport& operator=(const TGridExcelImport&) = delete;

    zv::TCellGrid* CellGrid() const { return cellGrid_; }
    // Setting one target clears the other.
    void SetCellGrid(zv::TCellGrid* grid);
    zv::TGridWorkbook* GridWorkbook() const { return gridWorkbook_; }
    void SetGridWorkbook(zv::TGridWorkbook* host);

    // A target grid or workbook host that is being removed is no longer
    // referenced, so that a later import cannot reach a freed grid.
    void Notification(const void* component, TOperation operation);

    TImportOptions& ImportOptions() { return *importOptions_; }
    // Takes ownership; the options held before are freed. Null restores the
    // defaults, so that the component always has options.
    void SetImportOptions(std::unique_ptr<TImportOptions> value);
    TLocationOptions& LocationOptions() { return *locationOptions_; }
    void SetLocationOptions(std::unique_ptr<TLocationOptions> value);

    int32_t Zoom() const { return zoom_; }
    // 10..400 is stored, anything else 0 (the sheet's own zoom).
    void SetZoom(int32_t value) { zoom_ = value >= 10 && value <= 400 ? value : 0; }

    std::u16string Version() const { return u"2.17.1"; }
    // Read-only in effect.
    void SetVersion(std::u16string_view) {}

    TExportProgressEvent OnProgress;
    // Called with the stored value of every cell the import leaves holding
    // something (text, number or date), in the order it sets them: row by
    // row, each row by column.
    std::function<void(const zv::TCellValue& value)> OnCellImported;

    // The password Import opens an encrypted workbook with; empty: none.
    std::u16string OpenPassword;

    // The workbook host's grid when a host is set, else CellGrid (maybe none).
    zv::TCellGrid* GetTargetGrid() const;

    // Opens the file (format detected from its content), makes the named sheet
    // active (empty: the one saved active) and imports; the workbook object is
    // freed in every case.
    void Import(std::u16string_view fileName, std::u16string_view sheetName);
    // From a workbook object that is already open.
    void ImportFile(zv::TExcelFile& workbook);
    void ImportSheets(zv::TExcelFile& workbook);
    // The active sheet into the target grid.
    void ImportSheet(zv::TExcelFile& workbook);

    // --- The sheet's look (GridExcelImportAppearance.cpp) ---
    // Font, fill, rotation and alignment of the format on a grid cell; value
    // is the cell's value as displayed (a formula's stored result).
    void ApplyCellFormat(zv::TCellGrid& grid, int32_t gridCol, int32_t gridRow, const zv::TCellValue& value,
                         const zv::TZvFormat& format, double z, const zv::TExcelFile& workbook);
    // The same look on the empty cells of the grid rows and columns of sheet
    // rows firstRow..lastRow and columns firstCol..lastCol: each column by its
    // XF (else XF 0), each formatted row by its own, one entry per line.
    void ApplyLineFormats(zv::TExcelFile& workbook, zv::TCellGrid& grid, int32_t firstRow, int32_t lastRow,
                          int32_t firstCol, int32_t lastCol, int32_t rowOffset, int32_t colOffset);
    // The sheet's pictures drawn into grid cells merged over their anchors;
    // one that cannot be drawn is left out without a message.
    void ImportImages(zv::TExcelFile& workbook, zv::TCellGrid& grid, double z);
    // The comments of a sheet row as grid comments.
    void ImportRowComments(int32_t row, zv::TExcelFile& workbook, zv::TCellGrid& grid);
    // Every cell a hyperlink covers (those in the grid) gets its text wrapped
    // in an anchor to the link's address (or place in the workbook).
    void ImportHyperlinks(zv::TExcelFile& workbook, zv::TCellGrid& grid);
    // Outline nodes of rows firstRow..lastRow, level 1 to 7.
    void ImportOutlines(zv::TExcelFile& workbook, zv::TCellGrid& grid, int32_t firstRow, int32_t lastRow);
    void AddOutlineNodes(zv::TExcelFile& workbook, zv::TCellGrid& grid, int32_t firstRow, int32_t level,
                         int32_t lastRow);
    // White when use is false; else the colour resolved against the
    // workbook's palette and theme, as the class library holds it (an
    // automatic colour gives no colour).
    static uint32_t ExcelColorToColor(const zv::TExcelFile& workbook, const zv::TExcelColor& color, bool use);

private:
    static zv::TGridCellFormat CellLook(zv::TGridCellFormat cell, const zv::TCellValue& value,
                                        const zv::TZvFormat& format, double z, const zv::TExcelFile& workbook);
    void ImportCell(zv::TExcelFile& workbook, zv::TCellGrid& grid, int32_t row, int32_t col, int32_t rowOffset,
                    int32_t colOffset);
    // The number-format text of a cell XF, read once per XF and import.
    const std::u16string& FormatOfXF(const zv::TExcelFile& workbook, int32_t xf);
    // The whole format of an XF, read once per XF and import.
    const zv::TZvFormat& FormatRecordOfXF(const zv::TExcelFile& workbook, int32_t xf);
    // A rich text whose first run starts the text gives the cell that run's colour.
    // Only a text the number format shows as stored keeps its runs.
    void ApplyFirstRunColor(zv::TCellGrid& grid, int32_t gridCol, int32_t gridRow, const zv::TCellValue& value,
                            std::u16string_view numberFormat, const zv::TExcelFile& workbook);
    void ImportRowColors(zv::TExcelFile& workbook, zv::TCellGrid& grid, int32_t row, int32_t gridRow);
    // The read-only flags of the empty cells of rows firstRow..lastRow and
    // columns firstCol..lastCol, by their row's, column's or the default
    // format, as the grid keeps them: by row and column.
    void ImportReadOnlyBlock(zv::TExcelFile& workbook, zv::TCellGrid& grid, int32_t firstRow, int32_t lastRow,
                             int32_t firstCol, int32_t lastCol, int32_t rowOffset, int32_t colOffset);

    zv::TCellGrid* cellGrid_ = nullptr;
    zv::TGridWorkbook* gridWorkbook_ = nullptr;
    std::unique_ptr<TImportOptions> importOptions_;
    std::unique_ptr<TLocationOptions> locationOptions_;
    int32_t zoom_ = 0;
    int32_t sheetNum_ = 0;
    int32_t sheetTot_ = 0;
    // The host sheet made for the workbook's active sheet; -1 when it was
    // passed over (hidden) or there is no host.
    int32_t activeHostSheet_ = -1;
    // By XF + 1 (an absent cell has XF -1); filled as XFs are met.
    std::vector<std::optional<std::u16string>> xfFormats_;
    std::u16string unkeptFormat_;
    // False while a sheet without merged ranges is imported: no cell then asks for its range.
    bool anyMerged_ = true;
    // Reused for every cell: the rendering keeps its capacity.
    zv::TNumberFormatResult rendered_;
    // By XF, filled as XFs are met when formats are imported.
    std::vector<std::unique_ptr<zv::TZvFormat>> xfRecords_;
    std::unique_ptr<zv::TZvFormat> unkeptRecord_;
    double zoomFactor_ = 1;
};

// The window's import: sheet cell A1 in grid cell (0, 0), without formulas
// and hyperlinks (a loading computed by a formula is read as its stored
// result, never as its formula text or a link's markup). The window reads
// only the texts back, so formats, pictures, comments and outlines are not
// imported either: they would cost time and memory, and a damaged drawing
// could stop a conversion whose numbers read well. Every other setting is at
// its default.
class TWorkbookGridImport : public IGridImport {
public:
    TWorkbookGridImport();
    void Import(zv::TCellGrid& grid, const std::u16string& fileName, const std::u16string& sheetName) override;
    void SetOpenPassword(const std::u16string& password) override { import_.OpenPassword = password; }
    TGridExcelImport& Component() { return import_; }

private:
    TGridExcelImport import_;
};

// The stored value that the sheet import reads for a cell of the active sheet.
zv::TCellValue ImportedCellValue(const zv::TExcelFile& workbook, int32_t row, int32_t col);

// Line breaks (CR, LF, CR LF, LF CR) become CR LF; then leading and trailing
// characters up to and including the space are removed.
std::u16string NormalizeCellText(std::u16string text);
// The same in place: a text without line breaks is trimmed without a copy.
void NormalizeCellTextInPlace(std::u16string& text);

} // namespace vf
