#pragma once
// The workbook object: owns the in-memory workbook, opens files into it with
// the loader their content calls for, and answers the queries of the
// workbook API by checks and a forward into the model.
//
// Every operation on a sheet reaches it through ActiveSheet() or
// SheetAt(), which run the open-file and sheet-index checks; no operation
// holds on to a sheet across a load, so none can reach a sheet that a failed
// or repeated open has freed.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "workbook/ExcelFile.h"
#include "workbook/LoaderRegistry.h"

namespace zv {

class TCellList;
class TSheet;
class TWorkbook;

class TXlsFile : public TExcelFile {
public:
    TXlsFile();
    ~TXlsFile() override;

    // --- Workbook and sheet settings -------------------------------------

    int32_t GetActiveSheetIndex() const override { return activeSheetIndex_; }
    void SetActiveSheetIndex(int32_t index) override;
    void SetActiveSheetByName(std::u16string_view name) override;
    int32_t GetSheetCount() const override;
    std::u16string GetActiveSheetName() const override;
    void SetActiveSheetName(std::u16string_view name) override;
    int32_t GetActiveSheetVisibility() const override;
    void SetActiveSheetVisibility(int32_t visibility) override;
    int32_t GetVisibleSheetCount() const override;
    int32_t GetFirstSheetVisible() const override;
    void SetFirstSheetVisible(int32_t index) override;
    int32_t GetSheetZoom() const override;
    int32_t GetUsedRowCount() const override;
    int32_t GetUsedColCountOfCells() const override;
    int32_t GetDefaultRowHeight() const override;
    int32_t GetDefaultColWidth() const override;
    bool GetDates1904() const override;
    bool GetHideZeros() const override;
    bool GetStoredRecalcFlag() const override;
    int32_t GetRecalcMode() const override { return recalcMode_; }
    void SetRecalcMode(int32_t mode) override;
    bool GetRecalcPending() const override { return recalcPending_; }
    bool IsRecalculating() const override { return recalculating_; }
    void FinishLoading(bool pending) override;
    std::u16string GetFileName() const override { return fileName_; }
    void SetFileName(std::u16string_view name) override { fileName_ = name; }
    int32_t GetKeptFileFormat() const override { return keptFileFormat_; }
    bool GetStrictOpenXml() const override { return strictOpenXml_; }
    void SetStrictOpenXml(bool value) override { strictOpenXml_ = value; }
    int32_t GetScreenScaling() const override { return screenScaling_; }
    void SetScreenScaling(int32_t percent) override;
    TExcelFileFormat GetLastSavedVersion() const override;

    // --- Sheets ------------------------------------------------------------

    int32_t FindSheetIndex(std::u16string_view name, bool raiseWhenMissing) const override;
    std::u16string GetSheetName(int32_t sheet) const override;
    int32_t GetSheetVisibility(int32_t sheet) const override;
    int32_t GetSheetKind(int32_t sheet) const override;
    bool GetSheetSelected(int32_t sheet) const override;
    void SetSheetSelected(int32_t sheet, bool selected) override;
    void InsertAndCopySheets(int32_t copyFrom, int32_t insertBefore, int32_t count) override;
    using TExcelFile::InsertAndCopySheets;
    void ClearSheet() override;
    void DeleteSheets(int32_t count) override;

    // --- Opening -------------------------------------------------------------

    void NewFile(int32_t sheetCount, int32_t templateVersion) override;
    using TExcelFile::NewFile;
    void OpenFile(std::u16string_view fileName, int32_t format) override;
    void OpenStream(TStream& stream, int32_t format) override;

    // --- Cells -----------------------------------------------------------------

    TCellValue GetCellValueWithXF(int32_t row, int32_t col, int32_t& xf) const override;
    TCellValue GetSheetCellValueWithXF(int32_t sheet, int32_t row, int32_t col, int32_t& xf) const override;
    TCellValue GetCellValueIndexed(int32_t sheet, int32_t row, int32_t position, int32_t& xf) const override;
    using TExcelFile::GetCellValueIndexed;
    void SetCellValue(int32_t row, int32_t col, const TCellValue& value, int32_t xf) override;
    void SetSheetCellValue(int32_t sheet, int32_t row, int32_t col, const TCellValue& value, int32_t xf) override;
    void SetCellValueNumber(int32_t row, int32_t col, double value, int32_t xf) override;
    void SetCellValueInteger(int32_t row, int32_t col, int64_t value, int32_t xf) override;
    void SetCellValueText(int32_t row, int32_t col, std::u16string_view text, int32_t xf) override;
    void SetCellValueDateTime(int32_t row, int32_t col, double dateTime, int32_t xf) override;

    int32_t GetCellXF(int32_t sheet, int32_t row, int32_t col) const override;
    int32_t GetRowXF(int32_t sheet, int32_t row) const override;
    int32_t GetColXF(int32_t sheet, int32_t col) const override;

    // --- For the engine's own layers -------------------------------------------

    // The model; it exists from construction on, empty until a load.
    TWorkbook& Workbook() const { return *workbook_; }
    // The active sheet; no open file: ZvErr 2.
    TSheet& ActiveSheet() const;
    // A sheet by 1-based index; no open file: ZvErr 2; outside
    // 1..GetSheetCount(): XlsErr 34.
    TSheet& SheetAt(int32_t sheet) const;
    // Outside 1..GetSheetCount(): XlsErr 34.
    void CheckSheetIndex(int32_t sheet) const;
    // No open file: ZvErr 2.
    void CheckOpen() const { ActiveSheet(); }
    // No workbook finished loading: ZvErr 2.
    void CheckLoaded() const;
    // Outside the sheet limits: ZvErr 3 (rows) or ZvErr 4 (columns).
    static void CheckRow(int32_t row);
    static void CheckCol(int32_t col);

private:
    // A file or stream at its first byte; fileName names the lone sheet of a
    // BIFF2-4 file (empty: "Sheet").
    void Load(TStream& stream, int32_t format, std::u16string_view fileName);
    bool TryLoadXls(TStream& stream, bool tryOnly, bool isNewFile, std::u16string_view fileName);
    bool TryLoadXlsx(TStream& stream, bool tryOnly);
    bool TryLoadPxl(TStream& stream);
    // Runs a binary loader over the cleared workbook.
    void LoadBinary(TBinLoaderFactory factory, TBinLoaderArgs& args, bool loneSheet, std::u16string_view fileName,
                    bool& declined);
    // Empties the model; no sheet is active until a load sets one.
    void ClearModel();
    // After a load: the stored active sheet, or the first when it is out of
    // range. A workbook without sheets is a damaged file (XlsErr 4).
    void ActivateLoadedSheet();
    void CacheActiveSheet(int32_t index);
    // Calculation state is out of date.
    void Touch() { recalcPending_ = true; }
    // The cells of a sheet, after the checks of an operation on one cell.
    TCellList& CheckedCells(int32_t sheet, int32_t row, int32_t col);
    TCellValue ReadCell(const TSheet& sheet, int32_t row, int32_t col, int32_t index, int32_t& xf) const;

    std::unique_ptr<TWorkbook> workbook_;
    int32_t activeSheetIndex_ = 0;
    TSheet* activeSheet_ = nullptr;
    std::u16string fileName_;
    int32_t recalcMode_ = 0;
    bool recalcPending_ = false;
    bool recalculating_ = false;
    int32_t keptFileFormat_ = FileFormatXls;
    bool strictOpenXml_ = false;
    int32_t screenScaling_ = 100;
};

} // namespace zv
