#pragma once
// The abstract workbook API: every query and setting of a workbook object as
// an abstract operation, plus the convenience operations that fill in
// defaults and forward to them. TXlsFile is the one implementation.
//
// Rows, columns and sheets are 1-based here; XF indexes are 0-based, -1 for
// none. Failures raise the engine's coded exceptions; the checks of an
// operation run in a fixed order: no open file (ZvErr 2), rows (ZvErr 3) and
// columns (ZvErr 4) with the first corner before the second, the sheet index
// (XlsErr 34), then list indexes through CheckRange (ZvErr 6 or 5).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/CellValue.h"
#include "core/ColumnBlock.h"
#include "core/CoreExcelFile.h"
#include "core/DocumentProperties.h"
#include "core/ParameterNames.h"
#include "core/Protection.h"
#include "core/SheetLimits.h"
#include "core/VirtualReadEvents.h"
#include "formats/NumberFormat.h"
#include "core/XlsCellRange.h"

namespace zv {

class IEmbeddedObjects;
class IRowColSize;
class TStream;
class TUIColor;
struct TZvFormat;

// Format codes of an open: 0 detects the format from the content.
enum : int32_t {
    FileFormatAutomatic = 0,
    FileFormatXls = 1,
    FileFormatText = 2,
    FileFormatPocketExcel = 3,
    FileFormatXlsx = 4,
    FileFormatXlsm = 5,
};

// Visibility codes of a sheet.
enum : int32_t {
    SheetHidden = 0,
    SheetVeryHidden = 1,
    SheetVisible = 2,
};

// Which recoverable load problems raise instead of being reported.
enum : uint8_t {
    // A text constant over 255 characters in a formula raises ZvErr 165.
    ErrorActionLongStringRaises = 0x02,
    // A defined name whose formula does not read ends the load.
    ErrorActionInvalidNameRaises = 0x08,
    ErrorActionMissingPartRaises = 0x10,
};

// The number-format renderer reads the date system, the zero display of the
// active sheet and the palette through INumberFormatWorkbook.
class TExcelFile : public TCoreExcelFile, public INumberFormatWorkbook {
public:
    TExcelFile() = default;
    ~TExcelFile() override = default;
    TExcelFile(const TExcelFile&) = delete;
    TExcelFile& operator=(const TExcelFile&) = delete;

    // --- Workbook and sheet settings -------------------------------------

    virtual int32_t GetActiveSheetIndex() const = 0;
    virtual void SetActiveSheetIndex(int32_t index) = 0;
    virtual void SetActiveSheetByName(std::u16string_view name) = 0;
    virtual int32_t GetSheetCount() const = 0;
    virtual std::u16string GetActiveSheetName() const = 0;
    virtual void SetActiveSheetName(std::u16string_view name) = 0;
    // 0 hidden, 1 very hidden, 2 visible.
    virtual int32_t GetActiveSheetVisibility() const = 0;
    virtual void SetActiveSheetVisibility(int32_t visibility) = 0;
    virtual int32_t GetVisibleSheetCount() const = 0;
    virtual int32_t GetFirstSheetVisible() const = 0;
    virtual void SetFirstSheetVisible(int32_t index) = 0;
    // Whole percent.
    virtual int32_t GetSheetZoom() const = 0;
    virtual int32_t GetUsedRowCount() const = 0;
    virtual int32_t GetUsedColCountOfCells() const = 0;
    // Twips.
    virtual int32_t GetDefaultRowHeight() const = 0;
    // 1/256 of the width of "0" in the default font.
    virtual int32_t GetDefaultColWidth() const = 0;
    bool GetDates1904() const override = 0;
    // The active sheet shows zero values as empty cells; false with no
    // active sheet.
    bool GetHideZeros() const override = 0;
    // Palette entry 1..56 (the workbook's palette or the default one);
    // outside: XlsErr 31.
    TUIColor GetPaletteColor(int32_t index) const override = 0;
    virtual bool GetStoredRecalcFlag() const = 0;
    virtual int32_t GetRecalcMode() const = 0;
    virtual void SetRecalcMode(int32_t mode) = 0;
    virtual bool GetRecalcPending() const = 0;
    virtual bool IsRecalculating() const = 0;
    virtual void FinishLoading(bool pending) = 0;
    virtual std::u16string GetFileName() const = 0;
    virtual void SetFileName(std::u16string_view name) = 0;
    virtual int32_t GetKeptFileFormat() const = 0;
    virtual bool GetStrictOpenXml() const = 0;
    virtual void SetStrictOpenXml(bool value) = 0;
    virtual int32_t GetScreenScaling() const = 0;
    // The version of the program that last saved the file.
    virtual TExcelFileFormat GetLastSavedVersion() const = 0;
    virtual void SetScreenScaling(int32_t percent) = 0;

    // --- Sheets ------------------------------------------------------------

    // 1-based index of the sheet with the name (letter case ignored); absent:
    // -1, or ZvErr 9 when asked to raise.
    virtual int32_t FindSheetIndex(std::u16string_view name, bool raiseWhenMissing) const = 0;
    virtual std::u16string GetSheetName(int32_t sheet) const = 0;
    virtual int32_t GetSheetVisibility(int32_t sheet) const = 0;
    // 0 worksheet, 1 chart, 2 dialog, 3 macro sheet, 4 unsupported.
    virtual int32_t GetSheetKind(int32_t sheet) const = 0;
    virtual bool GetSheetSelected(int32_t sheet) const = 0;
    virtual void SetSheetSelected(int32_t sheet, bool selected) = 0;
    // count empty sheets, or copies of sheet copyFrom when it is above 0,
    // before sheet insertBefore.
    virtual void InsertAndCopySheets(int32_t copyFrom, int32_t insertBefore, int32_t count) = 0;
    virtual void ClearSheet() = 0;
    virtual void DeleteSheets(int32_t count) = 0;

    // --- Opening -------------------------------------------------------------

    // An empty workbook of sheetCount (1..65531) worksheets from the template
    // of the version (0 2003 ... 5 2019).
    virtual void NewFile(int32_t sheetCount, int32_t templateVersion) = 0;
    virtual void OpenFile(std::u16string_view fileName, int32_t format) = 0;
    // Reads from the stream's current position.
    virtual void OpenStream(TStream& stream, int32_t format) = 0;

    // --- Cells and formats ---------------------------------------------------

    // The stored value of a cell of the active sheet and its XF (-1 and the
    // empty value for an absent cell). A formula gives its stored result.
    virtual TCellValue GetCellValueWithXF(int32_t row, int32_t col, int32_t& xf) const = 0;
    virtual TCellValue GetSheetCellValueWithXF(int32_t sheet, int32_t row, int32_t col, int32_t& xf) const = 0;
    // The value of the position-th (1-based) stored cell of the row.
    virtual TCellValue GetCellValueIndexed(int32_t sheet, int32_t row, int32_t position, int32_t& xf) const = 0;
    // A negative XF keeps the cell's, or takes the row's or the column's
    // format for a new cell. A rich string keeps its runs. A formula value's
    // text is parsed as written in that cell (a text that does not parse
    // raises its formula error) and stored without result.
    virtual void SetCellValue(int32_t row, int32_t col, const TCellValue& value, int32_t xf) = 0;
    virtual void SetSheetCellValue(int32_t sheet, int32_t row, int32_t col, const TCellValue& value, int32_t xf) = 0;
    virtual void SetCellValueNumber(int32_t row, int32_t col, double value, int32_t xf) = 0;
    virtual void SetCellValueInteger(int32_t row, int32_t col, int64_t value, int32_t xf) = 0;
    virtual void SetCellValueText(int32_t row, int32_t col, std::u16string_view text, int32_t xf) = 0;
    // A date-time number (days since 30 December 1899) becomes a serial of
    // the workbook's date system; a date without a serial stores 0.
    virtual void SetCellValueDateTime(int32_t row, int32_t col, double dateTime, int32_t xf) = 0;

    // The cell's value through the number format of its XF (an XF outside
    // the list reads XF 0); a formula shows its stored result. xf receives
    // the cell's XF (-1 when absent); color the colour of a colour section,
    // unchanged when the section has none.
    virtual TRichString GetCellTextAndColor(int32_t sheet, int32_t row, int32_t col, int32_t& xf,
                                            TUIColor& color) const = 0;
    // The resolved format of a cell XF; an XF outside the list gives XF 0's.
    virtual void GetFormatRecord(int32_t xf, TZvFormat& format) const = 0;
    // Number-format text of a cell XF; outside the list: "Index out of bounds".
    virtual std::u16string GetXFFormatString(int32_t xf) const = 0;
    // The number-format text that renders a cell of this XF: an XF outside
    // the list (or -1) reads XF 0's, as the cell text does.
    virtual std::u16string GetCellXFFormatString(int32_t xf) const = 0;

    // The XF of a cell, -1 when the cell is absent.
    virtual int32_t GetCellXF(int32_t sheet, int32_t row, int32_t col) const = 0;
    // The XF of a row or a column, -1 when it carries none.
    virtual int32_t GetRowXF(int32_t sheet, int32_t row) const = 0;
    virtual int32_t GetColXF(int32_t sheet, int32_t col) const = 0;

    // --- Merged cells, rows and columns of the active sheet ----------------

    // The merged range holding the cell, or the cell's own one-cell range.
    virtual TXlsCellRange GetMergedRange(int32_t row, int32_t col) const = 0;
    // Corners in any order.
    virtual void MergeCells(int32_t row1, int32_t col1, int32_t row2, int32_t col2) = 0;
    // Removes the merged ranges with exactly these bounds.
    virtual void UnmergeCells(int32_t row1, int32_t col1, int32_t row2, int32_t col2) = 0;
    // Removes the merged ranges that meet the rectangle, or with insideOnly
    // those lying entirely inside it.
    virtual void UnmergeAllInRange(int32_t row1, int32_t col1, int32_t row2, int32_t col2, bool insideOnly) = 0;
    virtual int32_t GetMergedRangeCount() const = 0;
    // index 1..GetMergedRangeCount().
    virtual TXlsCellRange GetMergedRangeByIndex(int32_t index) const = 0;
    // From position 0: the next range, position moved on; the null range,
    // position kept, after the last.
    virtual TXlsCellRange NextMergedRange(int32_t& position) const = 0;
    // Row slots of a sheet's cells (rows 1..count can hold records).
    virtual int32_t GetSheetRowCount(int32_t sheet) const = 0;
    // The last column holding a cell; with includeColInfo also the extent of
    // the column runs.
    virtual int32_t GetUsedColCount(int32_t sheet, bool includeColInfo) const = 0;
    // No ROW record / no column run.
    virtual bool IsEmptyRow(int32_t row) const = 0;
    virtual bool IsEmptyColumn(int32_t col) const = 0;
    int32_t GetRowXF(int32_t row) const { return GetRowXF(GetActiveSheetIndex(), row); }
    int32_t GetColXF(int32_t col) const { return GetColXF(GetActiveSheetIndex(), col); }
    // A negative XF does nothing on a row without ROW record, else stores 0.
    // With resetCells the row's cells take the XF; blanks repeating their
    // column's format go.
    virtual void SetRowXF(int32_t row, int32_t xf, bool resetCells) = 0;
    // A negative XF is stored as 0; with resetCells the column's cells take it.
    virtual void SetColXF(int32_t col, int32_t xf, bool resetCells) = 0;
    virtual void SetColRangeXF(int32_t firstCol, int32_t lastCol, int32_t xf, bool resetCells) = 0;
    // The ROW record's option word (0 without one) / the column run's.
    virtual int32_t GetRowOptions(int32_t row) const = 0;
    virtual void SetRowOptions(int32_t row, int32_t options) = 0;
    virtual int32_t GetColOptions(int32_t col) const = 0;
    virtual void SetColOptions(int32_t col, int32_t options) = 0;

    // --- Row heights (twips) and column widths (1/256 character) -----------

    // The ROW record's height, also of a hidden row; the default without one.
    virtual int32_t GetRowHeightAt(int32_t row) const = 0;
    virtual int32_t GetSheetRowHeight(int32_t sheet, int32_t row, bool hiddenAsZero) const = 0;
    virtual void SetRowHeight(int32_t row, int32_t height) = 0;
    // The run's width; the default for a column without run, for an automatic
    // run of 2340 and for a hidden run of width 0.
    virtual int32_t GetColWidthAt(int32_t col) const = 0;
    virtual int32_t GetColWidthHiddenZero(int32_t col, bool hiddenAsZero) const = 0;
    virtual int32_t GetSheetColWidth(int32_t sheet, int32_t col, bool hiddenAsZero) const = 0;
    virtual void SetColWidth(int32_t col, int32_t width) = 0;
    virtual void SetColRangeWidth(int32_t firstCol, int32_t lastCol, int32_t width) = 0;
    // SetColWidth for a column the caller has checked.
    virtual void SetColWidthUnchecked(int32_t col, int32_t width) = 0;
    // With useFont a default not set explicitly follows the default font.
    virtual int32_t GetDefaultRowHeightFor(bool useFont) const = 0;
    virtual bool IsRowHidden(int32_t row) const = 0;
    virtual bool IsRowHidden(int32_t sheet, int32_t row) const = 0;
    virtual void SetRowHidden(int32_t row, bool hidden) = 0;
    virtual bool IsColHidden(int32_t col) const = 0;
    virtual void SetColHidden(int32_t col, bool hidden) = 0;
    virtual void SetColRangeHidden(int32_t firstCol, int32_t lastCol, bool hidden) = 0;
    virtual bool IsRowAutoHeight(int32_t row) const = 0;
    virtual void SetRowAutoHeight(int32_t row, bool automatic) = 0;
    // Autofit settings kept for the column; the level, 0 without settings.
    virtual void SetColAutofitInfo(int32_t col, int32_t level, bool replace, double scale, int32_t offset,
                                   int32_t minWidth, int32_t maxWidth) = 0;
    virtual int32_t GetColAutofitLevel(int32_t col) const = 0;
    // Cells stored in a row; 0 past the last stored row.
    virtual int32_t ColCountInRow(int32_t row) const = 0;
    virtual int32_t ColCountInRow(int32_t sheet, int32_t row) const = 0;
    // The column of the index-th (1-based) cell of a row; 0 without a ROW
    // record or outside 1..ColCountInRow.
    virtual int32_t ColFromIndex(int32_t row, int32_t index) const = 0;
    virtual int32_t ColFromIndex(int32_t sheet, int32_t row, int32_t index) const = 0;
    // The 1-based position of the column's cell in its row, or where it would
    // go; 0 without a ROW record.
    virtual int32_t ColToIndex(int32_t row, int32_t col) const = 0;
    virtual int32_t ColToIndex(int32_t sheet, int32_t row, int32_t col) const = 0;
    // The runs of columns meeting firstCol..lastCol (cut at the sheet's last
    // column).
    virtual std::vector<TColumnBlock> GetColumnBlocks(int32_t sheet, int32_t firstCol, int32_t lastCol) const = 0;

    // --- Outlines (levels 0..7) ------------------------------------------------

    virtual int32_t GetRowOutlineLevel(int32_t row) const = 0;
    virtual void SetRowOutlineLevel(int32_t firstRow, int32_t lastRow, int32_t level) = 0;
    void SetRowOutlineLevel(int32_t row, int32_t level) { SetRowOutlineLevel(row, row, level); }
    virtual int32_t GetColOutlineLevel(int32_t col) const = 0;
    virtual void SetColOutlineLevel(int32_t firstCol, int32_t lastCol, int32_t level) = 0;
    // Shows the groups up to level - 1 and hides the deeper ones; collapse
    // mode 1 marks summary rows of hidden groups collapsed, 2 unmarks them.
    virtual void CollapseRowOutline(int32_t level, int32_t collapseMode, int32_t firstRow, int32_t lastRow) = 0;
    virtual void CollapseColOutline(int32_t level, int32_t collapseMode, int32_t firstCol, int32_t lastCol) = 0;
    virtual bool IsSummaryRow(int32_t row) const = 0;
    virtual bool IsSummaryCol(int32_t col) const = 0;
    virtual bool IsRowGroupCollapsed(int32_t row) const = 0;
    virtual bool IsColGroupCollapsed(int32_t col) const = 0;
    // 1 when the row is a summary row and its group was collapsed or
    // expanded, 0 otherwise.
    virtual int32_t SetRowGroupCollapsed(int32_t row, bool collapsed) = 0;
    virtual void SetColGroupCollapsed(int32_t col, bool collapsed) = 0;
    // The name of a SUBTOTAL function number (modulo 100).
    static std::u16string GetSubtotalFunctionName(int32_t function);

    // The row and column sizes of the active sheet for the drawing metrics.
    virtual IRowColSize& RowColSize() = 0;

    // --- Convenience ---------------------------------------------------------

    // Detects the format.
    void Open(std::u16string_view fileName) { OpenFile(fileName, FileFormatAutomatic); }
    void OpenFromStream(TStream& stream) { OpenStream(stream, FileFormatAutomatic); }
    void NewFile(int32_t sheetCount) { NewFile(sheetCount, 0); }
    void NewFile() { NewFile(3, 0); }
    int32_t GetSheetIndexByName(std::u16string_view name) const { return FindSheetIndex(name, true); }
    TCellValue GetCellValue(int32_t row, int32_t col) const;
    // On the active sheet.
    TCellValue GetCellValueIndexed(int32_t row, int32_t position, int32_t& xf) const;
    void InsertAndCopySheets(int32_t copyFrom, int32_t insertBefore) { InsertAndCopySheets(copyFrom, insertBefore, 1); }
    // The cell's XF; else its row's; else its column's; else 0.
    int32_t GetCellResolvedXF(int32_t row, int32_t col) const;
    int32_t GetCellResolvedXF(int32_t sheet, int32_t row, int32_t col) const;
    // On the active sheet.
    TRichString GetCellText(int32_t row, int32_t col) const;
    TRichString GetCellText(int32_t row, int32_t col, TUIColor& color) const;
    // The format of the resolved XF.
    TZvFormat GetCellFormatRecord(int32_t row, int32_t col) const;
    TZvFormat GetCellFormatRecord(int32_t sheet, int32_t row, int32_t col) const;
    TZvFormat GetDefaultFormatRecord() const;

    static constexpr int32_t PaletteColorCount() { return 56; }
    static constexpr int32_t DefaultFormatId() { return 0; }
    // Pixels per inch of the screen the sizes are given for.
    static constexpr int32_t ScreenResolution() { return static_cast<int32_t>(ScreenPixelsPerInch); }
    int32_t GetReferenceStyle() const { return referenceStyle_; }
    // 1: formula texts in R1C1 notation; any other value: A1.
    void SetReferenceStyle(int32_t value) { referenceStyle_ = value; }
    // Set: formula cells answer an empty formula text and their tokens are
    // not written out (only the stored result is wanted).
    bool GetSkipFormulaText() const { return skipFormulaText_; }
    void SetSkipFormulaText(bool value) { skipFormulaText_ = value; }
    // Formulas entered as text may name names and functions the workbook
    // lacks: the names are added, the functions taken as the workbook's own.
    bool GetAcceptUnknownIdentifiers() const { return acceptUnknownIdentifiers_; }
    void SetAcceptUnknownIdentifiers(bool value) { acceptUnknownIdentifiers_ = value; }

    // value outside min..max: ZvErr 5 naming the parameter; max below min
    // (an empty list): ZvErr 6.
    static void CheckRange(int64_t value, int64_t min, int64_t max, TParameterKind param);
    // CheckRange, except for a text that begins with "\", "@" or "|" (a
    // reference to something outside the list).
    static void CheckRangeUnlessReference(std::u16string_view text, int64_t value, int64_t min, int64_t max,
                                          TParameterKind param);

    uint8_t ErrorActions = ErrorActionMissingPartRaises;
    // Handed to the Open XML reader.
    uint8_t RecoveryMode = 0;
    // Handed to every binary loader; 1 keeps XF extensions from being applied.
    int32_t BinaryLoaderOption = 0;
    // Loaders hand cells to events instead of storing them; never set here.
    bool VirtualMode = false;
    // The password to open an encrypted file and the handler asked for one.
    TProtection Protection{this};
    // Created with the object; the properties are read through it.
    TDocumentProperties DocumentProperties{this};

    // --- Virtual-cell events -------------------------------------------------
    // With VirtualMode set, a load raises OnStartReading once the globals are
    // read (the handler names the first sheet to read, or none), then
    // OnVirtualCellRead for every cell instead of storing it (the handler may
    // name the next sheet, and set Stop to leave the current one). Every load,
    // virtual or not, ends with OnEndReading. Exceptions of a handler pass
    // through the load.

    using TStartReadingEvent = std::function<void(TExcelFile& sender, TVirtualCellStartReadingEventArgs& e)>;
    using TVirtualCellReadEvent = std::function<void(TExcelFile& sender, TVirtualCellReadEventArgs& e)>;
    using TEndReadingEvent = std::function<void(TExcelFile& sender, TVirtualCellEndReadingEventArgs& e)>;
    TStartReadingEvent OnStartReading;
    TVirtualCellReadEvent OnVirtualCellRead;
    TEndReadingEvent OnEndReading;
    virtual void FireStartReading(TVirtualCellStartReadingEventArgs& e);
    virtual void FireVirtualCellRead(TVirtualCellReadEventArgs& e);
    virtual void FireEndReading(TVirtualCellEndReadingEventArgs& e);

    // --- Copies ----------------------------------------------------------------

    // A new object of the same class with this one's options, events and
    // protection, and an empty model of its own (no file is open in it).
    virtual std::unique_ptr<TExcelFile> Clone() const = 0;
    // Drawing code reaches the objects and pictures of the active sheet here.
    virtual IEmbeddedObjects& EmbeddedObjects() = 0;

protected:
    // The options, events and protection that Clone and a view take over.
    void CopySettingsTo(TExcelFile& target) const;

    int32_t referenceStyle_ = 0;
    bool skipFormulaText_ = false;
    bool acceptUnknownIdentifiers_ = false;
};

} // namespace zv
