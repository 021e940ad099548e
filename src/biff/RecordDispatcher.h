#pragma once
// Places the records a binary loader has read into the workbook model: the
// workbook globals, the current sheet, or the current sheet's cells. It also
// keeps what ties records of one section together: the last formula (for
// ARRAY, TABLE, STRING and SHRFMLA), the section's shared formulas and the
// id of the record read before the current one.
//
// Records the model does not interpret yet are kept as read, in file order,
// with the globals or with the sheet.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "biff/ChartSeries.h"
#include "biff/ConditionalFormatRecords.h"
#include "biff/SheetDataRecords.h"
#include "biff/TableRecords.h"
#include "core/ZuraVezObject.h"
#include "formulas/FormulaRecord.h"
#include "model/CellRecords.h"
#include "model/RecordLoader.h"

namespace zv {

class TCellList;
class TCodeNameRecord;
class TDimensionsRecord;
class TSheetExtRecord;
class TFormulaWorkbookReferences;
class TRStringRecord;
class TSheet;
class TSSTRecord;
class TWorkbookGlobals;
class TWindow1Record;
class TBoundSheetRecord;
class TXFRecord;

// The state of one section; a section starts with it empty.
struct TLoaderInfo {
    std::unique_ptr<TShrFmlaRecordList> SharedFormulas;
    // The masters of shared formulas the section lacks, already reported:
    // a lost SHRFMLA is reported once, not once per formula of its block.
    std::unordered_set<int64_t> MissingSharedReported;
    // The section's last FORMULA, by its cell: its record belongs to the
    // cells and is looked up when needed, so a cell that replaced it is
    // never mistaken for it.
    bool HasLastFormula = false;
    int32_t LastFormulaRow = 0;
    int32_t LastFormulaCol = 0;
    int32_t LastRecordId = 0;
    // On from a QSI while its query table's records follow.
    bool QueryTableChain = false;
    // On once an AUTOFILTER12 or SORTDATA joined the sheet's own filter.
    bool FilterHasFutureRecord = false;
    // The sheet's BITMAP records kept so far: a later one replaces an
    // earlier one, and the earlier ones leave in one pass at the end of the
    // section rather than by a walk over the sheet's records at each one.
    int32_t Bitmaps = 0;
    // The sheet's tables by id.
    TTableIdIndex Tables;
    // A chart sheet's series data until the section ends.
    std::unique_ptr<TSeriesData> SeriesData;
    // The sheet's conditional formats until the section ends.
    std::unique_ptr<TXlsConditionalFormatLoader> ConditionalFormats;
};

class RecordDispatcher : public TZuraVezObject {
public:
    RecordDispatcher(TBaseRecordLoader& loader, TWorkbookGlobals& globals);
    ~RecordDispatcher() override;

    // Called after each record's handler: the handlers see the id of the
    // record before the current one.
    void SetLastRecordId(int32_t id) { info_.LastRecordId = id; }
    // A record of a chart substream was read: an FBI's font is the chart's
    // own from the load on, before anything can merge a font into it.
    void ChartRecordRead(int32_t id, TByteSpan body);
    int32_t LastRecordId() const { return info_.LastRecordId; }
    // The section's query-table chain (see PlaceDataRecord).
    bool& QueryTableChain() { return info_.QueryTableChain; }
    // Whether the sheet's filter holds an AUTOFILTER12 or SORTDATA (see
    // PlaceDataRecord).
    bool& FilterHasFutureRecord() { return info_.FilterHasFutureRecord; }
    TTableIdIndex& Tables() { return info_.Tables; }

    void SetWorkbookLoader(TWorkbookLoader* workbookLoader) { workbookLoader_ = workbookLoader; }
    TWorkbookLoader* GetWorkbookLoader() const { return workbookLoader_; }

    // The sheet becomes current (with its cells) and starts an empty
    // section state; the previous one is kept until EndSection.
    void BeginSection(TSheet& sheet);
    void EndSection();
    // Completes what the section collected: a chart's series data, the
    // conditional formats.
    void FinishSheet();

    TSheet* CurrentSheet() const { return sheet_; }
    TCellList* CurrentCells() const { return cells_; }
    TWorkbookGlobals& Globals() const { return globals_; }

    // --- Cells (need a current sheet) ----------------------------------------

    // A cell at the row of rcx; the record goes into the cell storage (an
    // RK number inline, the blank shared).
    void AddCell(const TRCX& rcx, TRecordPtr<TBaseRowColRecord> record);
    // A number with an exact RK form, inline.
    void AddCompactNumber(const TRCX& rcx, uint32_t rk);
    // A NUMBER record: inline when it has an exact RK form, which needs no
    // record of its own.
    void AddNumber(const TRCX& rcx, TRecordPtr<TNumberRecord> number);
    // A blank cell: the entry names the shared blank.
    void AddBlank(const TRCX& rcx);
    // LABELSST: the shared string at the index (past the table: XlsErr 4).
    void AddSharedString(const TRCX& rcx, int64_t index);
    // LABEL: the text becomes a shared string.
    void AddLabel(const TRCX& rcx, const std::u16string& text);
    // RSTRING: text and runs become a shared string; the runs' font indexes
    // go through the workbook's fonts.
    void AddRichString(const TRCX& rcx, const TRStringRecord& record);
    // MULRK, MULBLANK: one cell per column.
    void AddMultipleCells(TRecordPtr<TMultipleValueRecord> record);
    void AddRow(const TRCX& rcx, TRecordPtr<TRowRecord> record);

    // --- Formulas -------------------------------------------------------------

    // Becomes the last formula; takes the shared formula it refers to; an
    // ARRAY or TABLE record right after it is read at once and attached;
    // then it is stored as a cell.
    // A shared formula's cell takes its own copy of the body it names.
    void AddFormula(const TRCX& rcx, TByteSpan body);
    // ARRAY, TABLE and STRING belong to the last formula; without one:
    // XlsErr 4.
    void AddArray(int32_t id, TByteSpan body);
    void AddTable(int32_t id, TByteSpan body);
    void AddStringResult(std::u16string text);
    // SHRFMLA: needs a last formula that is a single tExp (else XlsErr 4);
    // kept by the master cell that tExp names, and expanded into the last
    // formula at once.
    void AddSharedFormula(TByteSpan body);
    // How formulas are read: the workbook's function cache and names.
    const TFormulaReadContext& FormulaContext();
    // An unreadable formula becomes an empty one after a report instead of
    // failing the load.
    // The grid a shared formula's relative references wrap in: 1 the BIFF8
    // sheet (the default), 0 the BIFF5/7 sheet of the older loaders.
    void SetSharedFormulaGridKind(int32_t gridKind) { sharedGridKind_ = gridKind; }
    // The globals hold the file's own reference records when the sheets
    // load (BIFF8, not the converting loaders): a formula naming an extern
    // sheet past them is reported.
    void SetReferencesComplete() { referencesComplete_ = true; }
    // The workbook object's load options: recovery mode, whether a defined
    // name that does not read ends the load, and the file name reports carry.
    void SetLoadOptions(const TBinLoadOptions& options)
    {
        formulaContext_.RecoveryMode = options.RecoveryMode;
        formulaContext_.FileName = options.FileName;
        raiseOnInvalidName_ = options.RaiseOnInvalidName && !options.RecoveryMode;
    }
    // Named in the reports of the load; reading it builds nothing.
    const std::u16string& FileName() const { return formulaContext_.FileName; }
    // Recovery mode's file name; nil outside recovery mode.
    const std::u16string* RecoveryFileName() const
    {
        return formulaContext_.RecoveryMode ? &formulaContext_.FileName : nullptr;
    }

    // --- Globals ----------------------------------------------------------------

    void AddSST(std::span<const TByteSpan> pieces);
    void AddBoundSheet(TRecordPtr<TBoundSheetRecord> record);
    void AddXF(TRecordPtr<TXFRecord> record);
    // XF bodies run through the checksum that decides whether XFEXT applies.
    void NoteXFBody(TByteSpan body);
    void SetXFCrc(TRecordPtr<TXFCRCRecord> record);
    void AddXFExt(TRecordPtr<TXFExtRecord> record);
    void AddWindow1(TRecordPtr<TWindow1Record> record, bool isGlobals);
    void SetDate1904(bool value);
    void AddInterfaceHeader(TRecordPtr<TBaseRecord> record);
    void AddInterfaceEnd(TRecordPtr<TBaseRecord> record);

    // --- Either section ---------------------------------------------------------

    void AddEof(TRecordPtr<TEOFRecord> record, bool isGlobals);
    void AddCodeName(TRecordPtr<TCodeNameRecord> record, bool isGlobals);
    // The sheet's slots and flags.
    void AddDimensions(TRecordPtr<TDimensionsRecord> record);
    void AddSheetExt(TRecordPtr<TSheetExtRecord> record);
    void SetWsBool(uint16_t word);
    void SetIntl();
    // A chart sheet's SIINDEX joins its series data; elsewhere it is kept.
    void AddSeriesIndex(TRecordPtr<TChartSIIndexRecord> record);
    // CONDFMT, CONDFMT12, CF, CF12 and CFEX of the current sheet (its index
    // 0-based, as EXTERNSHEET entries count); a CF or CF12 before any of the
    // others: XlsErr 33.
    void AddConditionalFormatRecord(int32_t id, TByteSpan body, int32_t sheetIndex);
    // Drawing records and the records that belong to them (OBJ, TXO, an
    // embedded chart's substream), in file order.
    void AddDrawingRecord(TRecordPtr<TBaseRecord> record);

    // Records kept as read; with the interface block open the globals keep
    // them with the file-encryption records.
    void AddGlobalsRecord(TRecordPtr<TBaseRecord> record);
    void AddSheetRecord(TRecordPtr<TBaseRecord> record);

private:
    // The sheets AddBoundSheet named in place of a name their record lacked
    // or shared with a sheet before: a later sheet's own name wins.
    std::unordered_set<int32_t> namedHere_;
    TCellList& Cells() const;
    TSheet& Sheet() const;
    // Keeps only the last of the section's BITMAP records.
    void DropEarlierBitmaps();
    // The last formula, or nil.
    TFormulaRecord* LastFormula() const;
    TFormulaRecord* RequireLastFormula() const;

    TBaseRecordLoader& loader_;
    TWorkbookGlobals& globals_;
    TWorkbookLoader* workbookLoader_ = nullptr;
    TSheet* sheet_ = nullptr;
    TCellList* cells_ = nullptr;
    TLoaderInfo info_;
    // A formula being completed before it is stored (ARRAY, TABLE).
    TFormulaRecord* pendingFormula_ = nullptr;
    // One for the workbook: every formula of it points into its cache.
    TFormulaReadContext formulaContext_;
    int32_t sharedGridKind_ = 1;
    std::unique_ptr<TFormulaWorkbookReferences> formulaNames_;
    bool raiseOnInvalidName_ = false;
    bool referencesComplete_ = false;

    struct TSaved {
        TSheet* Sheet;
        TCellList* Cells;
        TLoaderInfo Info;
    };
    std::vector<TSaved> stack_;
};

} // namespace zv
