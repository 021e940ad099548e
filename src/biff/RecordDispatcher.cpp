/*
 * Puts the records a loader has read where the workbook model keeps them: cells in the current
 * sheet's cell list, texts in the shared string table, the rest with the globals or the sheet.
 * BeginSection and EndSection bracket a sheet and may nest; FinishSheet has to run before
 * EndSection, while the section's info_ is still current. info_ gathers what spans several
 * records: the last formula, shared formulas, conditional formats and chart series data. Records
 * that complete a formula reach it through LastFormula. Cell and sheet records that arrive with no
 * current sheet raise InvalidFile.
 */
#include "biff/RecordDispatcher.h"

#include "biff/KeptRecords.h"
#include "biff/LabelRecords.h"
#include "biff/RecordIds.h"
#include "core/ByteReader.h"
#include "core/CellAddress.h"
#include "core/NumberConversions.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "drawingmodel/chart/ChartRecords.h"
#include "formulas/FormulaWorkbookReferences.h"
#include "formulas/FunctionCache.h"
#include "model/CellList.h"
#include "model/RkNumber.h"
#include "model/Sheet.h"
#include "model/WorkbookGlobals.h"

#include <vector>

namespace zv {

// The loader and the workbook have to outlive the dispatcher: it writes into the workbook and
// calls back into the loader to peek at the next record id and to read ahead.
RecordDispatcher::RecordDispatcher(TBaseRecordLoader& loader, TWorkbookGlobals& globals)
    : loader_(loader), globals_(globals)
{
}

RecordDispatcher::~RecordDispatcher() = default;

void RecordDispatcher::BeginSection(TSheet& sheet)
{
    // The state of the enclosing section, a sheet or none, is saved whole, so a section nested in
    // another can end and the outer one go on with its own last formula and shared formulas.
    stack_.push_back(TSaved{sheet_, cells_, std::move(info_)});
    // A moved-from info_ has no state to rely on; the new section starts from a fresh one.
    info_ = TLoaderInfo();
    sheet_ = &sheet;
    cells_ = sheet.Cells.get();
}

void RecordDispatcher::EndSection()
{
    pendingFormula_ = nullptr;
    // Has to run before the pop below: it works on the bitmap count and the sheet of the section
    // that is ending, and both are replaced there.
    DropEarlierBitmaps();
    // An end with no matching begin leaves no current sheet, so a later cell or sheet record
    // raises instead of landing in the sheet that was left.
    if (stack_.empty()) {
        sheet_ = nullptr;
        cells_ = nullptr;
        info_ = TLoaderInfo();
        return;
    }
    TSaved saved = std::move(stack_.back());
    stack_.pop_back();
    sheet_ = saved.Sheet;
    cells_ = saved.Cells;
    info_ = std::move(saved.Info);
}

// Keeps the last BITMAP record of the sheet and the order of the others. With records A, B1, C, B2
// (B1 and B2 bitmaps) the take from the back gives B2, C, B1, A; B2 is met first and stays, B1 is
// reset, and the walk backwards puts back A, C, B2. With fewer than two bitmaps counted there is
// nothing to drop and the list is left alone.
void RecordDispatcher::DropEarlierBitmaps()
{
    if (info_.Bitmaps < 2 || !sheet_ || !sheet_->OtherRecords)
        return;
    info_.Bitmaps = 0;
    TMiscRecordList& records = *sheet_->OtherRecords;
    // Taken from the back (each take moves nothing), then put back in file
    // order without the BITMAP records before the last one.
    std::vector<TRecordPtr<TBaseRecord>> taken;
    taken.reserve(static_cast<size_t>(records.Count()));
    while (records.Count() > 0)
        taken.push_back(records.Extract(records.Count() - 1));
    bool lastSeen = false;
    for (TRecordPtr<TBaseRecord>& record : taken) {
        if (record && record->GetId() == biff::IdBitmap) {
            // The list is walked from the file's end, so the first bitmap met is the last of the
            // file; those met after it are emptied and skipped when the records are put back.
            if (lastSeen)
                record.reset();
            lastSeen = true;
        }
    }
    for (auto record = taken.rbegin(); record != taken.rend(); ++record)
        if (*record)
            records.Add(std::move(*record));
}

// Completes what waited for the end of the sheet. Both parts are taken out of info_ as they are
// handled, so a second call in the same section finds nothing to do.
void RecordDispatcher::FinishSheet()
{
    if (info_.ConditionalFormats) {
        info_.ConditionalFormats->Finish();
        info_.ConditionalFormats.reset();
    }
    if (!info_.SeriesData)
        return;
    auto* chart = dynamic_cast<TZvChart*>(sheet_);
    // Owned locally from here on: the data is gone from info_ whichever way the method leaves,
    // even when the sheet turns out to be no chart.
    std::unique_ptr<TSeriesData> data = std::move(info_.SeriesData);
    data->EnsureRequired();
    if (!chart)
        return;
    // Taken from the back, then handed on in order: each take moves nothing.
    std::vector<decltype(data->SIIndexes.Extract(0))> indexes;
    while (data->SIIndexes.Count() > 0)
        indexes.push_back(data->SIIndexes.Extract(data->SIIndexes.Count() - 1));
    for (auto index = indexes.rbegin(); index != indexes.rend(); ++index)
        chart->ChartRecords.Add(std::move(*index));
}

void RecordDispatcher::ChartRecordRead(int32_t id, TByteSpan body)
{
    SetLastRecordId(id);
    // FBI: the font index at 8.
    if (id == chartid::FBI && body.size() >= 10)
        globals_.Fonts.KeepApart(TByteReader::Load16(body.data() + 8));
}

TSheet& RecordDispatcher::Sheet() const
{
    // Sheet records inside the globals section have no place to go; the
    // loader keeps them with the globals before they get here.
    if (!sheet_)
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    return *sheet_;
}

TCellList& RecordDispatcher::Cells() const
{
    if (!cells_)
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    return *cells_;
}

// --- Cells ---------------------------------------------------------------------

void RecordDispatcher::AddCell(const TRCX& rcx, TRecordPtr<TBaseRowColRecord> record)
{
    // Fetched first, so that without a sheet the call raises before a cell is made.
    TCellList& cells = Cells();
    cells.AddCell(TCell::Create(rcx.Col, rcx.XF, std::move(record)), rcx.Row);
}

void RecordDispatcher::AddCompactNumber(const TRCX& rcx, uint32_t rk)
{
    Cells().AddCell(TCell::CreateCompact(rcx.Col, rcx.XF, rk), rcx.Row);
}

// A value that EncodeRk can express goes into the cell as a 32-bit RK number and the record is
// freed; other values keep their NUMBER record with the full double.
void RecordDispatcher::AddNumber(const TRCX& rcx, TRecordPtr<TNumberRecord> number)
{
    uint32_t rk;
    if (EncodeRk(number->Value, rk))
        AddCompactNumber(rcx, rk);
    else
        AddCell(rcx, std::move(number));
}

void RecordDispatcher::AddBlank(const TRCX& rcx) { Cells().AddCell(TCell::CreateBlank(rcx.Col, rcx.XF), rcx.Row); }

void RecordDispatcher::AddSharedString(const TRCX& rcx, int64_t index)
{
    // The cell list is asked for before the string table is touched: without a sheet this raises
    // and no reference to the entry is taken.
    TCellList& cells = Cells();
    TSSTRef entry = globals_.SST.GetAndAddRef(index);
    cells.AddCell(TCell::Create(rcx.Col, rcx.XF, std::move(entry)), rcx.Row);
}

void RecordDispatcher::AddLabel(const TRCX& rcx, const std::u16string& text)
{
    TCellList& cells = Cells();
    cells.AddCell(TCell::Create(rcx.Col, rcx.XF, globals_.SST.AddString(text)), rcx.Row);
}

void RecordDispatcher::AddRichString(const TRCX& rcx, const TRStringRecord& record)
{
    TCellList& cells = Cells();
    // A copy, since the record is const and the font indexes in its runs may have to change before
    // the text enters the string table.
    std::vector<uint8_t> runs = record.RunBytes;
    int32_t fonts = globals_.Fonts.Count();
    // A font index names a font of the workbook; one it does not have stands
    // for the first. Without fonts yet the indexes stay as read.
    if (fonts > 0) {
        // A run is four bytes, the font index in the last two, low byte first: bytes 05 01 give
        // 0x0105, or 261. The bound at + 4 leaves an incomplete run at the end as it was read.
        for (size_t at = 0; at + 4 <= runs.size(); at += 4) {
            int32_t index = runs[at + 2] | (runs[at + 3] << 8);
            int32_t fixed = FontIndexOfPosition(FontPositionOfIndex(index, fonts));
            runs[at + 2] = static_cast<uint8_t>(fixed);
            runs[at + 3] = static_cast<uint8_t>(fixed >> 8);
        }
    }
    cells.AddCell(TCell::Create(rcx.Col, rcx.XF, globals_.SST.AddString(record.Text, runs)), rcx.Row);
}

void RecordDispatcher::AddMultipleCells(TRecordPtr<TMultipleValueRecord> record)
{
    TCellList& cells = Cells();
    // Read before the call below: the move hands the record over, and the order in which arguments
    // are evaluated is not fixed.
    int32_t row = record->GetRow();
    cells.AddMultipleCells(std::move(record), row);
}

void RecordDispatcher::AddRow(const TRCX& rcx, TRecordPtr<TRowRecord> record)
{
    Cells().AddRow(rcx.Row, std::move(record));
}

// --- Formulas ----------------------------------------------------------------------

TFormulaRecord* RecordDispatcher::LastFormula() const
{
    // While AddFormula reads ahead, the formula is not in the cell list yet; the pointer stands
    // for it.
    if (pendingFormula_)
        return pendingFormula_;
    if (!info_.HasLastFormula || !cells_)
        return nullptr;
    // The last formula is remembered by its position and looked up again, so no pointer into the
    // cell list has to stay valid between records.
    TCell cell = cells_->GetCell(info_.LastFormulaRow, info_.LastFormulaCol);
    // In virtual mode the formula waits at the reader for its next records.
    if (cell.IsNil() && loader_.VirtualReader)
        cell = loader_.VirtualReader->PendingCell(info_.LastFormulaRow, info_.LastFormulaCol);
    // Null when the cell is missing or holds something other than a formula; callers that need one
    // go through RequireLastFormula.
    return dynamic_cast<TFormulaRecord*>(cell.GetRecord());
}

// For the records that make sense only after a formula (ARRAY, TABLE, a string result, a shared
// formula body): one without its formula raises InvalidFile.
TFormulaRecord* RecordDispatcher::RequireLastFormula() const
{
    TFormulaRecord* f = LastFormula();
    if (!f)
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    return f;
}

// Built on first use and then shared by the formulas, arrays, shared formulas and conditional
// formats of the load. The first call has to come after the workbook's names are loaded.
const TFormulaReadContext& RecordDispatcher::FormulaContext()
{
    // The workbook's cache, so the names and every later formula share it.
    if (!formulaContext_.Cache)
        formulaContext_.Cache = WorkbookFunctionCache(globals_);
    // The names are all read before the first sheet.
    if (!formulaNames_) {
        // The file name and the two flags are passed as they stand at this moment. The context
        // keeps a plain pointer to the object, which formulaNames_ owns.
        formulaNames_ =
            std::make_unique<TFormulaWorkbookReferences>(globals_, formulaContext_.FileName, raiseOnInvalidName_,
                                                         referencesComplete_);
        formulaContext_.Names = formulaNames_.get();
    }
    return formulaContext_;
}

// Parses the formula, notes its position, expands it if it uses a shared formula already read,
// attaches an ARRAY or TABLE that follows, and stores the cell last. A string result or shared
// formula body is not read ahead here; it finds the stored cell by the position noted.
void RecordDispatcher::AddFormula(const TRCX& rcx, TByteSpan body)
{
    TRecordPtr<TFormulaRecord> formula = TFormulaRecord::Create(body, FormulaContext());
    TCellList& cells = Cells();
    info_.HasLastFormula = true;
    info_.LastFormulaRow = rcx.Row;
    info_.LastFormulaCol = rcx.Col;
    int32_t masterRow, masterCol;
    if (formula->GetSharedKey(masterRow, masterCol)) {
        // The master itself finds nothing here, as its body is still to come; AddSharedFormula
        // expands it then, so it is left out of the report below. The set key packs the master's
        // row and column, row 2 and column 3 giving 2 * 65536 + 3 = 131075, and insert succeeds
        // once per key: one report for each missing master in a section.
        const TSharedFormula* shared = info_.SharedFormulas ? info_.SharedFormulas->Find(masterRow, masterCol) : nullptr;
        if (shared)
            formula->SetSharedBody(shared->Tokens, formula->Row, sharedGridKind_);
        else if ((formula->Options & TFormulaRecord::OptionShared) != 0 && (masterRow != rcx.Row || masterCol != rcx.Col) &&
                 info_.MissingSharedReported.insert(static_cast<int64_t>(masterRow) << 16 | masterCol).second)
            // The master's body comes right after the master; a cell of the
            // block after it with none (a lost SHRFMLA) keeps its result only.
            ReportInvalidValue(u"The formula at " + TCellAddress::EncodeA1(rcx.Row + 1, rcx.Col + 1, false, false) +
                               u" uses the shared formula of " + TCellAddress::EncodeA1(masterRow + 1, masterCol + 1, false, false) +
                               u", which the sheet does not hold; it and the sheet's other formulas that use it keep only "
                               u"their results.");
    }
    // ARRAY and TABLE come right after their formula: attach them before the
    // formula is stored.
    int32_t next = loader_.GetRecordId();
    if (next == biff::IdArray || next == biff::IdArray2 || next == biff::IdTable) {
        // Lets AddArray and AddTable, which the ReadRecord below leads to, reach the formula while
        // this method still owns it.
        pendingFormula_ = formula.get();
        try {
            loader_.ReadRecord(false);
        } catch (...) {
            // The formula is destroyed as the exception unwinds; a pointer left set would make
            // LastFormula return freed memory.
            pendingFormula_ = nullptr;
            throw;
        }
        pendingFormula_ = nullptr;
    }
    cells.AddCell(TCell::Create(rcx.Col, rcx.XF, std::move(formula)), rcx.Row);
}

void RecordDispatcher::AddArray(int32_t id, TByteSpan body)
{
    TFormulaRecord* f = RequireLastFormula();
    f->Array = TArrayRecord::Load(id, body, FormulaContext());
}

void RecordDispatcher::AddTable(int32_t id, TByteSpan body)
{
    TFormulaRecord* f = RequireLastFormula();
    f->Table = std::make_unique<TTableRecord>(TTableRecord::Load(id, body));
}

void RecordDispatcher::AddStringResult(std::u16string text) { RequireLastFormula()->SetResultText(std::move(text)); }

void RecordDispatcher::AddSharedFormula(TByteSpan body)
{
    TFormulaRecord* f = RequireLastFormula();
    int32_t masterRow, masterCol;
    // The key comes from the formula's own tokens, not from the body's range. A last formula that
    // refers to no master has no use for a shared body, and the file is refused.
    if (!f->GetSharedKey(masterRow, masterCol))
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    auto shared = std::make_unique<TSharedFormula>(body, masterRow, masterCol, FormulaContext());
    if (!info_.SharedFormulas)
        info_.SharedFormulas = std::make_unique<TShrFmlaRecordList>();
    // The master cell came before its body: it is expanded now. A second
    // body for the same master serves this formula only.
    f->SetSharedBody(shared->Tokens, shared->FirstRow, sharedGridKind_);
    // The move comes last because the lines above still read the body. Later cells of the block
    // look it up under the master's position.
    if (!info_.SharedFormulas->Find(masterRow, masterCol))
        info_.SharedFormulas->Add(std::move(shared));
}

// --- Globals -------------------------------------------------------------------------

void RecordDispatcher::AddSST(std::span<const TByteSpan> pieces) { globals_.SST.Load(pieces); }

void RecordDispatcher::AddBoundSheet(TRecordPtr<TBoundSheetRecord> record)
{
    // Sheets are found by their names: one without a name, or with the name
    // of a sheet before it, takes a free default name, which yields to a
    // later sheet's own.
    TBoundSheetList& sheets = globals_.BoundSheets;
    const std::u16string name = record->GetSheetName();
    const std::u16string base = GetXlsMessage(XlsErr::DefaultSheetName);
    // The sheet that already has this name, or -1. Say the sheets are "A", "A" and one whose own
    // name is the default the second was given. The second finds index 0, which holds its own
    // name, so the second is renamed and index 1 noted. The third finds index 1, which is noted,
    // so that sheet moves to another free name and the third keeps its own.
    const int32_t taken = name.empty() ? -1 : sheets.IndexOf(name);
    if (taken >= 0 && namedHere_.contains(taken)) {
        sheets.SetSheetName(taken, sheets.FirstFreeName(base));
    } else if (name.empty() || taken >= 0) {
        ReportInvalidValue(u"The BOUNDSHEET record of sheet " + IntToStr(sheets.Count() + 1) +
                               (name.empty() ? u" gives it no name" : u" gives it the name of another, \"" + name + u"\"") +
                               u"; it takes a free default name.",
                           FileName());
        // Count() is the index the sheet will have, since it joins the list at the end of this
        // method.
        namedHere_.insert(sheets.Count());
        // The new record takes over the options and the stream position, so the sheet's section is
        // still found at its offset; the name alone differs.
        record = TBoundSheetRecord::CreateFromName(record->GetOptions(), sheets.FirstFreeName(base),
                                                   record->GetStreamPosition());
    }
    globals_.AddBoundSheet(std::move(record));
}

void RecordDispatcher::AddXF(TRecordPtr<TXFRecord> record)
{
    if (!globals_.XFMap)
        globals_.CreateXFMap();
    globals_.XFMap->AddXF(std::move(record));
}

// The checksum is gathered from the raw bodies. With no workbook loader set, neither it nor the
// XFCRC record is kept.
void RecordDispatcher::NoteXFBody(TByteSpan body)
{
    if (workbookLoader_)
        workbookLoader_->XFChecksum.AddXF(body);
}

void RecordDispatcher::SetXFCrc(TRecordPtr<TXFCRCRecord> record)
{
    if (workbookLoader_)
        workbookLoader_->XFCRC = std::move(record);
}

// The workbook loader, when there is one, collects these apart; otherwise they stay among the
// globals' other records.
void RecordDispatcher::AddXFExt(TRecordPtr<TXFExtRecord> record)
{
    if (workbookLoader_)
        workbookLoader_->XFExtRecords.Add(std::move(record));
    else
        AddGlobalsRecord(std::move(record));
}

void RecordDispatcher::AddWindow1(TRecordPtr<TWindow1Record> record, bool isGlobals)
{
    // A book view met inside a sheet of a file with globals is dropped.
    if (isGlobals || !loader_.HasGlobalsSection())
        globals_.AddWindow1(std::move(record));
}

void RecordDispatcher::SetDate1904(bool value) { globals_.Date1904 = value; }

void RecordDispatcher::AddInterfaceHeader(TRecordPtr<TBaseRecord> record)
{
    // Set before the record is added, and cleared in AddInterfaceEnd after its record is added, so
    // both bounding records join the globals while the block counts as open.
    globals_.InInterfaceBlock = true;
    AddGlobalsRecord(std::move(record));
}

void RecordDispatcher::AddInterfaceEnd(TRecordPtr<TBaseRecord> record)
{
    AddGlobalsRecord(std::move(record));
    globals_.InInterfaceBlock = false;
}

// --- Either section --------------------------------------------------------------

void RecordDispatcher::AddEof(TRecordPtr<TEOFRecord> record, bool isGlobals)
{
    // With no current sheet, an EOF ends the globals even if the caller did not flag it so.
    if (isGlobals || !sheet_) {
        globals_.SetEOF(std::move(record));
        // A name that does not read must end the load even when no formula
        // of the workbook reads the names.
        if (raiseOnInvalidName_)
            FormulaContext();
    } else
        sheet_->SetEOF(std::move(record));
}

void RecordDispatcher::AddCodeName(TRecordPtr<TCodeNameRecord> record, bool isGlobals)
{
    if (isGlobals || !sheet_)
        globals_.CodeName = std::move(record);
    else
        sheet_->CodeName = std::move(record);
}

void RecordDispatcher::AddDimensions(TRecordPtr<TDimensionsRecord> record) { Sheet().Dimensions = std::move(record); }

void RecordDispatcher::AddSheetExt(TRecordPtr<TSheetExtRecord> record) { Sheet().SheetExt = std::move(record); }

void RecordDispatcher::SetWsBool(uint16_t word)
{
    TSheet& sheet = Sheet();
    if (sheet.SheetGlobals)
        sheet.SheetGlobals->WsBool = TWsBool::FromWord(word);
    // A dialog sheet is no worksheet for its column settings.
    if ((word & 0x0010) && sheet.ColInfo) {
        sheet.ColInfo->IsWorksheet = false;
        sheet.ColInfo->IsDialog = false;
    }
}

void RecordDispatcher::SetIntl() { Sheet().SetIntlMacro(true); }

// In a chart sheet these records are held back in info_ and reach the chart's record list in
// FinishSheet, after the records added before it. In other sheets they are plain sheet records.
void RecordDispatcher::AddSeriesIndex(TRecordPtr<TChartSIIndexRecord> record)
{
    if (sheet_ && sheet_->IsChart()) {
        if (!info_.SeriesData)
            info_.SeriesData = std::make_unique<TSeriesData>();
        info_.SeriesData->Add(std::move(record));
        return;
    }
    AddSheetRecord(std::move(record));
}

void RecordDispatcher::AddConditionalFormatRecord(int32_t id, TByteSpan body, int32_t sheetIndex)
{
    TSheet& sheet = Sheet();
    // One loader serves the sheet until FinishSheet. Its absence means that no conditional format
    // record came before, so a CF or CF12 is reported and dropped; the other ids create it.
    if (!info_.ConditionalFormats) {
        if (id == biff::IdCF || id == biff::IdCF12) {
            // Its CONDFMT is lost: the rule has no cells to apply to.
            ReportInvalidValue(std::u16string(id == biff::IdCF ? u"A CF" : u"A CF12") + u" record of the sheet \"" +
                                   (sheetIndex >= 0 && sheetIndex < globals_.BoundSheets.Count()
                                        ? globals_.BoundSheets.GetSheetName(sheetIndex)
                                        : std::u16string()) +
                                   u"\" follows no conditional format record; its rule was dropped.",
                               FileName());
            return;
        }
        if (!sheet.ConditionalFormats)
            sheet.ConditionalFormats = std::make_unique<TConditionalFormatDXFList>();
        // Called for its effect: it creates the names object and the function cache whose pointers
        // are handed over below.
        FormulaContext();
        info_.ConditionalFormats = std::make_unique<TXlsConditionalFormatLoader>(
            *sheet.ConditionalFormats, globals_,
            TCfFormulaContext{formulaNames_.get(), formulaNames_.get(), formulaContext_.Cache.get(),
                              formulaNames_.get(), sheetIndex, FileName()});
    }
    TXlsConditionalFormatLoader& loader = *info_.ConditionalFormats;
    switch (id) {
    case biff::IdCondFmt: loader.AddCondFmt(body, 0); break;
    case biff::IdCondFmt12: loader.AddCondFmt(body, 12); break;
    case biff::IdCF: loader.AddCF(body); break;
    case biff::IdCF12: loader.AddCF12(body); break;
    default: loader.AddCFEx(body); break;
    }
}

void RecordDispatcher::AddDrawingRecord(TRecordPtr<TBaseRecord> record)
{
    TSheet& sheet = Sheet();
    if (sheet.Drawing)
        sheet.Drawing->Add(std::move(record));
    else
        AddSheetRecord(std::move(record));
}

void RecordDispatcher::AddGlobalsRecord(TRecordPtr<TBaseRecord> record) { globals_.AddOtherRecord(std::move(record)); }

void RecordDispatcher::AddSheetRecord(TRecordPtr<TBaseRecord> record)
{
    TSheet& sheet = Sheet();
    // A chart keeps its records in one list of its own; the return also keeps them out of the
    // bitmap count, which concerns OtherRecords.
    if (auto* chart = dynamic_cast<TZvChart*>(&sheet)) {
        chart->ChartRecords.Add(std::move(record));
        return;
    }
    if (!sheet.OtherRecords)
        sheet.OtherRecords = std::make_unique<TMiscRecordList>();
    // A sheet has one background picture: a later one replaces it (the
    // earlier ones leave when the section ends).
    if (record->GetId() == biff::IdBitmap)
        ++info_.Bitmaps;
    sheet.OtherRecords->Add(std::move(record));
}

} // namespace zv
