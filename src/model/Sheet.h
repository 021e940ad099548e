#pragma once
// One sheet section of a workbook: the records between a sheet's BOF and
// EOF as typed members, plus record lists kept as read. One class per sheet
// kind; the sheet list owns the sheets.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Protection.h"
#include "model/CellList.h"
#include "model/CellNote.h"
#include "model/ColInfoList.h"
#include "model/ConditionalFormatDXF.h"
#include "model/CustomViews.h"
#include "model/DataValidation.h"
#include "model/HyperLinks.h"
#include "model/MergedCellList.h"
#include "model/PageSetup.h"
#include "model/ProtectedRanges.h"
#include "model/RecordList.h"
#include "model/Section.h"
#include "model/SheetDataHolders.h"
#include "model/SheetGlobals.h"
#include "model/SheetList.h"
#include "model/SheetRecords.h"
#include "model/Window.h"
#include "model/XlsxPivots.h"
#include "model/XlsxTables.h"

namespace zv {

class TWorkbookGlobals;

// Kind codes of the sheets.
enum : int32_t {
    SheetKindWorksheet = 0,
    SheetKindChart = 1,
    SheetKindDialog = 2,
    SheetKindMacroSheet = 3,
    SheetKindUnsupported = 4,
};

// A new random GUID for a sheet.
TGuid NewSheetGuid();

class TSheet : public TBaseSection, private ICellListHost {
public:
    // skipAll with skipSettings: no member is created (a copy fills them);
    // skipSettings alone: only the members that are not settings.
    TSheet(TWorkbookGlobals* globals, bool skipSettings, bool skipAll, const TGuid& guid, bool macroCells);
    ~TSheet() override;

    // Reads the records up to the section's EOF through the loader.
    void LoadFromStream(TBaseRecordLoader& loader, TRecordPtr<TBOFRecord> bof) override;
    // Copies the members of the sheet's own kind; nothing in the base.
    virtual void CopyKindFieldsTo(TSheet& /*dest*/, TSheetInfo* /*info*/, bool /*full*/) const {}
    // An instance of the same class with the creation options.
    virtual std::unique_ptr<TSheet> CreateEmpty(TWorkbookGlobals* globals, bool skipSettings, bool skipAll,
                                                const TGuid& guid) const = 0;
    // A full copy into the destination workbook of the context (this
    // sheet's when it has none), with a new GUID, no code name, unselected.
    virtual std::unique_ptr<TSheet> Clone(TSheetInfo& info) const;
    // 0 worksheet, 1 chart, 2 dialog, 3 macro sheet, 4 unsupported.
    virtual int32_t SheetKind() const = 0;
    virtual bool GetIntlMacro() const { return false; }
    virtual void SetIntlMacro(bool /*value*/) {}
    virtual bool IsChart() const { return false; }
    // BOF, EOF, GUTS, DEFAULTROWHEIGHT and WINDOW2 when missing.
    virtual void EnsureRequiredRecords();

    // The page setup's printer driver settings go; SETUP marks its printer
    // fields not valid.
    void ClearPrinterDriverSettings()
    {
        if (PageSetup)
            PageSetup->ClearPrinterDriverSettings();
    }

    // The settings of this sheet with empty contents.
    std::unique_ptr<TSheet> CopySettingsOnly(TSheetInfo& info) const;
    // A new empty sheet of the same kind, GUID and code name to replace this
    // one; this sheet's cells and notes are cleared.
    std::unique_ptr<TSheet> ClearSheet();
    // After a load: rows with cells get a ROW record, ROW records of empty
    // rows that only repeat the defaults go.
    void DropEmptyRowRecords();

    bool IsSelected() const { return Window && Window->IsSelected(); }
    void SetSelected(bool selected);
    // The active pane stored in PANE while panes are frozen, else 3 (the
    // top-left pane).
    int32_t ActivePane() const;
    // SETUP takes paper size 1 and 600 x 600 dpi, its printer fields valid.
    void SetDefaultPrinterData();
    // The sheet's own autofilter for the empty GUID, else that of the custom
    // view with the GUID; nil when there is none.
    TAutoFilter* GetAutoFilterForView(const std::array<uint8_t, 16>& guid) const;
    // Height of rows without a ROW record as stored (255 without
    // DEFAULTROWHEIGHT, 0 when rows are hidden by default).
    int32_t GetDefaultRowHeight() const override;

    // --- Rows (0-based; heights in twips) -----------------------------------

    // The default row height; with useFont, a height not set explicitly is
    // the one the workbook's default font needs.
    int32_t GetDefaultRowHeight(bool useFont) const;
    // The height stored in DEFAULTROWHEIGHT (255 without it) and its options.
    int32_t GetDefRowHeight() const;
    void SetDefRowHeight(int32_t height);
    int32_t GetDefRowHeightFlags() const;
    void SetDefRowHeightFlags(int32_t flags);
    // The ROW record's height (0 for a hidden row when asked); the stored
    // default height for a row without ROW record.
    int32_t GetRowHeight(int32_t row, bool hiddenAsZero) const;
    // 255 x the sum of the heights of first..last-1 (hidden rows 0), negative
    // when first is after last.
    int64_t GetRowsHeight255(int32_t first, int32_t last) const;
    // Creates the ROW record when missing; the height (at most 8192) is set
    // explicitly.
    void SetRowHeight(int32_t row, int32_t height);
    // The ROW record's option word (flags + 0x100); 0 without a record.
    int32_t GetRowOptions(int32_t row) const;
    void SetRowOptions(int32_t row, int32_t flags);
    bool IsRowHidden(int32_t row) const;
    void SetRowHidden(int32_t row, bool hidden);
    // The row's XF when it has a format, else 0.
    int32_t GetRowFormat(int32_t row) const;
    // A negative XF is nothing for a row without ROW record, else 0. With
    // applyToCells every cell of the row takes the XF, and a blank cell whose
    // column has that XF goes.
    void SetRowFormat(int32_t row, int32_t xf, bool applyToCells);
    int32_t GetRowOutlineLevel(int32_t row) const;
    // Level 0 or below on a row without ROW record does nothing.
    void SetRowOutlineLevel(int32_t row, int32_t level);
    // Hides a row at or above the level, shows one below it; with setFlags,
    // its collapsed flag follows mode (1 sets, 2 clears) or, for a row one
    // level below, is set.
    void CollapseRows(int32_t row, int32_t level, bool setFlags, int32_t mode);

    // --- Columns (0-based; widths in 1/256 character) --------------------------

    // The run's width; 0 for a hidden run when asked; the default width
    // without a run, for an automatic run of 2340 and for a hidden run of
    // width 0.
    int32_t GetColWidth(int32_t col, bool hiddenAsZero) const;
    void SetColWidth(int32_t col, int32_t width);
    void SetColWidthRange(int32_t first, int32_t last, int32_t width);
    bool IsColHidden(int32_t col) const;
    void SetColHidden(int32_t col, bool hidden);
    void SetColHiddenRange(int32_t first, int32_t last, bool hidden);
    // The run's XF, -1 without a run.
    int32_t GetColFormat(int32_t col) const;
    void SetColFormat(int32_t col, int32_t xf, bool applyToCells);
    void SetColFormatRange(int32_t first, int32_t last, bool applyToCells, int32_t xf);
    int32_t GetColOptions(int32_t col) const;
    void SetColOptions(int32_t col, int32_t options);
    bool HasColInfo(int32_t col) const;
    int32_t GetColOutlineLevel(int32_t col) const;
    void SetColOutlineLevel(int32_t first, int32_t last, int32_t level);
    // As CollapseRows, on the run's hidden and collapsed bits; a column of
    // level 0 is left alone.
    void CollapseCol(int32_t col, int32_t level, bool setFlags, int32_t mode);

    TWorkbookGlobals* Globals;
    TGuid Guid;

    std::unique_ptr<TSheetGlobals> SheetGlobals;
    std::unique_ptr<TPageSetup> PageSetup;
    TRecordPtr<TBitmapRecord> BackgroundPicture;
    std::unique_ptr<TMiscRecordList> BigNameRecords;
    std::unique_ptr<TMiscRecordList> Protection;
    // The sheet password of an Open XML file stored as a salted hash.
    TPasswordHash ProtectionHash;
    // The protected ranges (0-based): of a binary sheet's FEAT records or an
    // Open XML sheet's protectedRange elements (rows past 65536 kept).
    TProtectedRangeList ProtectedRanges;
    std::unique_ptr<TColInfoList> ColInfo;
    std::unique_ptr<TScenarios> Scenarios;
    std::unique_ptr<TSortAndFilter> SortAndFilter;
    TRecordPtr<TDimensionsRecord> Dimensions;
    std::unique_ptr<TCellList> Cells;
    std::unique_ptr<TMiscRecordList> Drawing;
    std::unique_ptr<TMiscRecordList> HeaderImages;
    std::unique_ptr<TNoteList> Notes;
    std::unique_ptr<TMiscRecordList> PivotViews;
    std::unique_ptr<TDConn> DConn;
    std::unique_ptr<TWindow> Window;
    std::unique_ptr<TCustomViewList> CustomViews;
    // The sheet's own autofilter; a custom view has its own.
    std::unique_ptr<TAutoFilter> AutoFilter;
    std::unique_ptr<TMiscRecordList> RRSortRecords;
    std::unique_ptr<TMergedCellList> MergedCells;
    TRecordPtr<TLRngRecord> LRng;
    std::unique_ptr<TQueryTableList> QueryTables;
    std::unique_ptr<TMiscRecordList> XlsxQueryTables;
    TRecordPtr<TPhoneticInfoRecord> Phonetic;
    std::unique_ptr<TConditionalFormatDXFList> ConditionalFormats;
    std::unique_ptr<THLinkList> HyperLinks;
    std::unique_ptr<TDataValidationList> DataValidations;
    TRecordPtr<TCodeNameRecord> CodeName;
    std::unique_ptr<TMiscRecordList> WebPubRecords;
    std::unique_ptr<TMiscRecordList> ExtraRecords;
    TRecordPtr<TSheetExtRecord> SheetExt;
    std::unique_ptr<TMiscRecordList> FeatureRecords;
    std::unique_ptr<TMiscRecordList> TableFeatureRecords;
    std::unique_ptr<TMiscRecordList> OtherRecords;
    std::unique_ptr<TMiscRecordList> ChartDef;
    std::unique_ptr<TMiscRecordList> XlsxPivotTables;
    std::vector<std::u16string> Slicers;
    std::vector<std::u16string> SlicersX15;
    std::unique_ptr<TTimelineList> Timelines;
    std::unique_ptr<TMiscRecordList> Tables;
    // Tables and pivot tables of an Open XML sheet. A sheet copied inside its
    // workbook takes copies of them (the workbook object files the tables); one
    // copied into another workbook starts without them.
    TXlsxTableList XlsxTableList;
    TXlsxPivotTableList XlsxPivotTableList;
    // The sheet's position in the list owning it, as that list last wrote
    // it (TSheetList::IndexOf checks it): no one else reads it.
    mutable int32_t ListPosition = -1;

protected:
    // Replaces every member of dest by a copy made through info; without
    // full, only the settings and the records that go with them.
    void CopyTo(TSheet& dest, TSheetInfo* info, bool full) const;

private:
    int32_t GetColumnXF(int32_t col) const override;
    TSST* GetSST() const override;
    bool KeepsEmptyTexts() const override;
    void CreateSettingsMembers();
    void CreateContentMembers(bool macroCells);
};

class TWorkSheet final : public TSheet {
public:
    TWorkSheet(TWorkbookGlobals* globals, bool skipSettings, bool skipAll, const TGuid& guid);
    std::unique_ptr<TSheet> CreateEmpty(TWorkbookGlobals* globals, bool skipSettings, bool skipAll,
                                        const TGuid& guid) const override;
    // 2 when WSBOOL marks the sheet as a dialog.
    int32_t SheetKind() const override;
};

class TZvChart final : public TSheet {
public:
    TZvChart(TWorkbookGlobals* globals, bool skipSettings, bool skipAll, const TGuid& guid);
    std::unique_ptr<TSheet> CreateEmpty(TWorkbookGlobals* globals, bool skipSettings, bool skipAll,
                                        const TGuid& guid) const override;
    int32_t SheetKind() const override { return SheetKindChart; }
    bool IsChart() const override { return true; }
    void CopyKindFieldsTo(TSheet& dest, TSheetInfo* info, bool full) const override;

    // The chart substream's records, kept as read.
    TMiscRecordList ChartRecords;
    TPivotChartRecords PivotChart;
};

class TMacroSheet final : public TSheet {
public:
    TMacroSheet(TWorkbookGlobals* globals, bool skipSettings, bool skipAll, const TGuid& guid);
    std::unique_ptr<TSheet> CreateEmpty(TWorkbookGlobals* globals, bool skipSettings, bool skipAll,
                                        const TGuid& guid) const override;
    int32_t SheetKind() const override { return SheetKindMacroSheet; }
    bool GetIntlMacro() const override { return intlMacro_; }
    void SetIntlMacro(bool value) override { intlMacro_ = value; }
    void CopyKindFieldsTo(TSheet& dest, TSheetInfo* info, bool full) const override;

private:
    bool intlMacro_ = false;
};

// A section of a kind the model does not interpret (modules, old dialogs):
// every record up to its matching EOF is kept in OtherRecords, nested
// sections included.
class TZvUnsupportedSheet final : public TSheet {
public:
    TZvUnsupportedSheet(TWorkbookGlobals* globals, bool skipSettings, bool skipAll, const TGuid& guid);
    void LoadFromStream(TBaseRecordLoader& loader, TRecordPtr<TBOFRecord> bof) override;
    std::unique_ptr<TSheet> CreateEmpty(TWorkbookGlobals* globals, bool skipSettings, bool skipAll,
                                        const TGuid& guid) const override;
    int32_t SheetKind() const override { return SheetKindUnsupported; }
};

// At the end of the stream a loop that waits for an EOF record can only
// finish on one: a stream that ends on another record, or an EOF read there
// that did not bring the section to its end, is a damaged file (XlsErr 4).
void CheckEndOfStream(const TBaseRecordLoader& loader, bool readWasEof, bool progressed);

} // namespace zv
