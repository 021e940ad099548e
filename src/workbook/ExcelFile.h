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
#include <memory>
#include <string>
#include <string_view>

#include "core/CellValue.h"
#include "core/ColumnBlock.h"
#include "core/CoreExcelFile.h"
#include "core/ParameterNames.h"

namespace zv {

class TStream;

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
    ErrorActionMissingPartRaises = 0x10,
};

class TExcelFile : public TCoreExcelFile {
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
    virtual bool GetDates1904() const = 0;
    // The active sheet shows zero values as empty cells.
    virtual bool GetHideZeros() const = 0;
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
    // format for a new cell. A string is stored as its text, without runs. A
    // formula value needs the formula parser, which this engine does not
    // have: it raises ENotSupportedException.
    virtual void SetCellValue(int32_t row, int32_t col, const TCellValue& value, int32_t xf) = 0;
    virtual void SetSheetCellValue(int32_t sheet, int32_t row, int32_t col, const TCellValue& value, int32_t xf) = 0;
    virtual void SetCellValueNumber(int32_t row, int32_t col, double value, int32_t xf) = 0;
    virtual void SetCellValueInteger(int32_t row, int32_t col, int64_t value, int32_t xf) = 0;
    virtual void SetCellValueText(int32_t row, int32_t col, std::u16string_view text, int32_t xf) = 0;
    // A date-time number (days since 30 December 1899) becomes a serial of
    // the workbook's date system; a date without a serial stores 0.
    virtual void SetCellValueDateTime(int32_t row, int32_t col, double dateTime, int32_t xf) = 0;

    // The XF of a cell, -1 when the cell is absent.
    virtual int32_t GetCellXF(int32_t sheet, int32_t row, int32_t col) const = 0;
    // The XF of a row or a column, -1 when it carries none.
    virtual int32_t GetRowXF(int32_t sheet, int32_t row) const = 0;
    virtual int32_t GetColXF(int32_t sheet, int32_t col) const = 0;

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

    static constexpr int32_t PaletteColorCount() { return 56; }
    static constexpr int32_t DefaultFormatId() { return 0; }
    // Pixels per inch of the screen the sizes are given for.
    static constexpr int32_t ScreenResolution() { return 96; }
    int32_t GetReferenceStyle() const { return referenceStyle_; }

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

protected:
    int32_t referenceStyle_ = 0;
};

} // namespace zv
