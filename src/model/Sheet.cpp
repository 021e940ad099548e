/*
 * Builds sheets and takes them through loading, copying, clearing and tidying up. A loader feeds
 * records into a sheet until its EOF record is set, and then the gaps in the required records are
 * filled. Copies start from CreateEmpty, which gives an object of the same class, and CopyTo then
 * replaces its members and ends with the hook for the fields of the sheet's kind. The creation
 * flags, the full argument and the null state of members must agree, since a member may be absent
 * in source or destination. The classes at the end differ mainly in column and cell flags, extra
 * fields and, for unsupported sections, a loader of their own.
 */
#include "model/Sheet.h"

#include <random>

#include "model/FormulaHolderChanges.h"
#include "core/ZuraVezException.h"
#include "model/CellNote.h"
#include "model/RecordLoader.h"
#include "model/SheetView.h"
#include "model/WorkbookGlobals.h"

namespace zv {

// Four 32-bit draws fill the GUID: one for D1, one split over D2 and D3, and one for each group of
// four bytes in D4. The size of D4 must stay a multiple of four, as the inner loop writes four
// bytes without a check.
TGuid NewSheetGuid()
{
    // Each thread has its own device, made on its first call, so concurrent calls share no state
    // and need no lock.
    static thread_local std::random_device source;
    TGuid g;
    g.D1 = source();
    uint32_t r = source();
    g.D2 = static_cast<uint16_t>(r);
    // The mask clears the top four bits to make room for the version digit. With r = 0xABCD1234,
    // D2 becomes 0x1234 and D3 becomes 0x0BCD | 0x4000 = 0x4BCD.
    g.D3 = static_cast<uint16_t>(((r >> 16) & 0x0FFF) | 0x4000);  // version 4 (random)
    for (size_t i = 0; i < g.D4.size(); i += 4) {
        r = source();
        for (size_t k = 0; k < 4; ++k)
            g.D4[i + k] = static_cast<uint8_t>(r >> (8 * k));
    }
    // Only the top two bits are fixed to binary 10 and the lower six stay random: 0xFF becomes
    // 0xBF and 0x12 becomes 0x92.
    g.D4[0] = static_cast<uint8_t>((g.D4[0] & 0x3F) | 0x80);  // RFC 4122 variant
    return g;
}

// A record other than EOF pending at the stream's end is read; pending there
// still after that read, the loader stands in no EOF and would be read
// forever.
static bool PendingAtEnd(const TBaseRecordLoader& loader)
{
    return loader.Eof() && loader.GetRecordId() != TEOFRecord::RecordId;
}

// pendingBefore has to be sampled before the read. A single record pending at the end is normal,
// so only the same state both before and after a read raises the error.
static void CheckPendingAtEnd(const TBaseRecordLoader& loader, bool pendingBefore)
{
    if (pendingBefore && PendingAtEnd(loader))
        RaiseInvalidFileError();
}

// Called after a read that left the section open. The first time the loader shows an EOF at the
// end, readWasEof is still false and the loop gets one more round to read it; if that round closes
// nothing, the next call raises instead of looping on.
void CheckEndOfStream(const TBaseRecordLoader& loader, bool readWasEof, bool progressed)
{
    // A header read from the stream is still to be loaded, even when its body
    // (empty, or zero bytes of padding) reaches the stream's end: only the EOF
    // that stands in past the end can close the section.
    if (!loader.Eof() || loader.GetRecordId() != TEOFRecord::RecordId)
        return;
    if (readWasEof && !progressed)
        RaiseInvalidFileError();
}

namespace {

std::unique_ptr<TMiscRecordList> NewList() { return std::make_unique<TMiscRecordList>(); }

// A missing list stays missing in the copy, so null and empty remain distinct. The list type needs
// a default constructor and a CopyFrom that takes the source pointer and the context.
template <class TList>
std::unique_ptr<TList> CopyList(const std::unique_ptr<TList>& source, TSheetInfo* info)
{
    if (!source)
        return nullptr;
    auto copy = std::make_unique<TList>();
    copy->CopyFrom(source.get(), info);
    return copy;
}

// The generic record copy comes back as a base record and is cast to T, so this relies on a copy
// having the class of its source.
template <class T>
TRecordPtr<T> CopyRecord(const TRecordPtr<T>& record, TSheetInfo* info)
{
    return StaticRecordCast<T>(TBaseRecord::CopyTo(record.get(), info));
}

// Rules copied into another workbook name its differential formats.
void MapDxfIndexes(TConditionalFormatDXFList& formats, const TSheetInfo& info)
{
    // The indexes are rewritten in place, so this must run on the copy and only once: a second
    // pass would map indexes that are already mapped.
    for (int32_t i = 0; i < formats.Count(); ++i)
        for (TConditionalFormatRuleDXF& rule : formats.GetItem(i).Rules)
            rule.DxfIndex = info.MapDxfIndex(rule.DxfIndex);
}

// The copy gets an object of its own through T's copy constructor; what T itself shares between
// copies stays shared. Null gives null.
template <typename T>
std::unique_ptr<T> CopyOf(const std::unique_ptr<T>& p)
{
    return p ? std::make_unique<T>(*p) : nullptr;
}

// The fields are copied one by one, so a field added to TXlsxTableColumn is lost in sheet copies
// until it is added here too.
std::unique_ptr<TXlsxTableColumn> CopyTableColumn(const TXlsxTableColumn& c)
{
    auto copy = std::make_unique<TXlsxTableColumn>();
    copy->DataCellStyle = c.DataCellStyle;
    copy->DataDxfId = c.DataDxfId;
    copy->HeaderRowCellStyle = c.HeaderRowCellStyle;
    copy->HeaderRowDxfId = c.HeaderRowDxfId;
    copy->Id = c.Id;
    copy->Name = c.Name;
    copy->QueryTableFieldId = c.QueryTableFieldId;
    copy->TotalsRowCellStyle = c.TotalsRowCellStyle;
    copy->TotalsRowDxfId = c.TotalsRowDxfId;
    copy->TotalsRowFunction = c.TotalsRowFunction;
    copy->TotalsRowLabel = c.TotalsRowLabel;
    copy->UniqueName = c.UniqueName;
    // The formulas' token lists stay shared: the workbook object gives the
    // copy lists of its own when it files the table.
    copy->TotalsRowFormula = CopyOf(c.TotalsRowFormula);
    copy->CalculatedColumnFormula = CopyOf(c.CalculatedColumnFormula);
    copy->KeptXml = c.KeptXml;
    copy->XmlColumnPr = CopyOf(c.XmlColumnPr);
    return copy;
}

// Appends to the destination list without clearing it, so the caller supplies an empty one. Ids
// and names are taken over unchanged, which means the copies still clash with their sources until
// they are filed. As with columns, a new table field must be added here by hand.
void CopyTables(const TXlsxTableList& from, TXlsxTableList& to, const TGuid& sheetGuid)
{
    for (int32_t i = 0; i < from.Count(); ++i) {
        const TXlsxTable& t = from.GetItem(i);
        auto copy = std::make_unique<TXlsxTable>();
        // Assigns just the range part of the table; the cast keeps the assignment to the base
        // class.
        static_cast<TExcelRange&>(*copy) = t;
        copy->Comment = t.Comment;
        copy->Id = t.Id;
        copy->DisplayName = t.DisplayName;
        copy->Name = t.Name;
        copy->SourceName = t.SourceName;
        copy->TableType = t.TableType;
        copy->HeaderRowCount = t.HeaderRowCount;
        copy->InsertRow = t.InsertRow;
        copy->InsertRowShift = t.InsertRowShift;
        copy->TotalsRowCount = t.TotalsRowCount;
        copy->TotalsRowShown = t.TotalsRowShown;
        copy->Published = t.Published;
        copy->HeaderRowDxfId = t.HeaderRowDxfId;
        copy->DataDxfId = t.DataDxfId;
        copy->TotalsRowDxfId = t.TotalsRowDxfId;
        copy->HeaderRowBorderDxfId = t.HeaderRowBorderDxfId;
        copy->TableBorderDxfId = t.TableBorderDxfId;
        copy->TotalsRowBorderDxfId = t.TotalsRowBorderDxfId;
        copy->HeaderRowCellStyle = t.HeaderRowCellStyle;
        copy->DataCellStyle = t.DataCellStyle;
        copy->TotalsRowCellStyle = t.TotalsRowCellStyle;
        copy->ConnectionId = t.ConnectionId;
        copy->KeptXml = t.KeptXml;
        copy->StyleInfo = CopyOf(t.StyleInfo);
        copy->AutoFilter = CopyOf(t.AutoFilter);
        copy->QueryTableXml = t.QueryTableXml;
        // The copy names the sheet it now lies on, not the sheet of its source.
        copy->SheetGuid = sheetGuid;
        for (int32_t c = 0; c < t.ColumnCount(); ++c)
            copy->AddColumn(CopyTableColumn(t.Column(c)));
        to.Add(std::move(copy));
    }
}

void CopyPivotTables(const TXlsxPivotTableList& from, TXlsxPivotTableList& to)
{
    for (int32_t i = 0; i < from.Count(); ++i)
        to.Add(ClonePivotTable(from.GetItem(i)));
}

} // namespace

// Both flags set leave every holder null; skipSettings alone creates the contents only. skipAll
// has an effect only together with skipSettings: when it is set alone, settings and contents are
// both created.
TSheet::TSheet(TWorkbookGlobals* globals, bool skipSettings, bool skipAll, const TGuid& guid, bool macroCells)
    : Globals(globals), Guid(guid)
{
    if (skipSettings && skipAll)
        return;
    if (!skipSettings)
        CreateSettingsMembers();
    CreateContentMembers(macroCells);
}

TSheet::~TSheet() = default;

void TSheet::CreateSettingsMembers()
{
    SheetGlobals = std::make_unique<TSheetGlobals>();
    PageSetup = std::make_unique<TPageSetup>();
    BigNameRecords = NewList();
    Protection = NewList();
    Scenarios = std::make_unique<TScenarios>();
    SortAndFilter = std::make_unique<TSortAndFilter>();
    DConn = std::make_unique<TDConn>();
    Window = std::make_unique<TWindow>();
    QueryTables = std::make_unique<TQueryTableList>();
    XlsxQueryTables = NewList();
    WebPubRecords = NewList();
    FeatureRecords = NewList();
    TableFeatureRecords = NewList();
    OtherRecords = NewList();
    ChartDef = NewList();
}

void TSheet::CreateContentMembers(bool macroCells)
{
    // The list starts with its worksheet flag off; the constructors of worksheets and macro sheets
    // turn it on afterwards.
    ColInfo = std::make_unique<TColInfoList>(Globals, false);
    // ICellListHost is a private base, so the conversion has to be made here, inside the class;
    // make_unique could not make it.
    Cells = std::make_unique<TCellList>(static_cast<const ICellListHost*>(this), macroCells);
    Drawing = NewList();
    HeaderImages = NewList();
    Notes = std::make_unique<TNoteList>();
    PivotViews = NewList();
    CustomViews = std::make_unique<TCustomViewList>();
    AutoFilter = std::make_unique<TAutoFilter>();
    RRSortRecords = NewList();
    MergedCells = std::make_unique<TMergedCellList>();
    ConditionalFormats = std::make_unique<TConditionalFormatDXFList>();
    HyperLinks = std::make_unique<THLinkList>();
    DataValidations = std::make_unique<TDataValidationList>();
    ExtraRecords = NewList();
    XlsxPivotTables = NewList();
    Timelines = std::make_unique<TTimelineList>();
    Tables = NewList();
}

int32_t TSheet::GetDefaultRowHeight() const
{
    return SheetGlobals ? SheetGlobals->GetDefaultRowHeight() : TSheetGlobals::DefaultRowHeightWhenAbsent;
}

int32_t TSheet::GetColumnXF(int32_t col) const { return GetColFormat(col); }

// Points into the workbook globals, which keep ownership. A sheet without a workbook has no string
// table and gives null.
TSST* TSheet::GetSST() const { return Globals ? &Globals->SST : nullptr; }

// False for a sheet that has no workbook, or whose workbook has no file object.
bool TSheet::KeepsEmptyTexts() const { return Globals && Globals->File && Globals->File->GetOptionFlag1(); }

// Each pass loads one record, and the loop ends once the EOF record is set or a virtual reader
// asks to stop. The redirection of cells ends with the inner block, before FinishSheet runs.
void TSheet::LoadFromStream(TBaseRecordLoader& loader, TRecordPtr<TBOFRecord> bof)
{
    IVirtualReader* reader = loader.GetVirtualReader();
    loader.BeginSection(*this);
    {
        // In virtual mode the cells go to the reader.
        TVirtualCellsScope toReader(Cells.get(), reader);
        // One context is passed to every LoadRecord call of this section, so it must outlive the
        // loop body.
        TRCX context;
        // A stop request can leave the section without its EOF; EnsureRequiredRecords then
        // supplies one.
        while (!GetEOF() && !(reader && reader->StopRequested())) {
            // Both states describe the record about to be read, so they are taken before
            // LoadRecord moves the loader on.
            bool readWasEof = loader.GetRecordId() == TEOFRecord::RecordId;
            const bool pendingAtEnd = PendingAtEnd(loader);
            loader.LoadRecord(&context, false);
            // The end checks apply only while the section is open; reaching the stream's end on
            // the closing EOF is the normal finish.
            if (!GetEOF()) {
                CheckPendingAtEnd(loader, pendingAtEnd);
                // This loop tracks no nesting depth, so an EOF read that leaves the section open
                // never counts as progress.
                CheckEndOfStream(loader, readWasEof, false);
            }
        }
    }
    loader.FinishSheet();
    EnsureRequiredRecords();
    loader.EndSection();
    // Comes last and replaces the default BOF that EnsureRequiredRecords made if none was set yet.
    SetBOF(std::move(bof));
}

// Fills gaps only: records already present stay, and holders that are null are not created. The
// sheet kind of a worksheet depends on its WSBOOL settings, so after a load this must follow the
// reading of the records.
void TSheet::EnsureRequiredRecords()
{
    if (!GetBOF())
        SetBOF(TBOFRecord::CreateSheetBof(SheetKind()));
    if (!GetEOF())
        SetEOF(MakeRecord<TEOFRecord>());
    if (SheetGlobals)
        SheetGlobals->EnsureRequiredRecords();
    if (Window)
        Window->EnsureRequiredRecords(SheetKind());
    if (PageSetup)
        PageSetup->EnsureRequired(IsChart());
}

// Creates the window holder when missing. Deselecting a sheet that has no Window2 record stops
// there, since there is no selected flag to clear.
void TSheet::SetSelected(bool selected)
{
    if (!Window)
        Window = std::make_unique<TWindow>();
    if (selected || Window->Window2)
        Window->SetSelected(selected);
}

// Settings are always replaced, contents only when full is set, so without it dest keeps the
// contents it was created with. Most null members become null in dest too. A new member must be
// added here, or copies silently keep what CreateEmpty gave them.
void TSheet::CopyTo(TSheet& dest, TSheetInfo* info, bool full) const
{
    // The copy's drawing and chart records hold formulas read later.
    NoteFormulaHolderChange();
    dest.SetBOF(GetBOF() ? StaticRecordCast<TBOFRecord>(GetBOF()->DoCopyTo(info)) : nullptr);
    dest.SetEOF(GetEOF() ? StaticRecordCast<TEOFRecord>(GetEOF()->DoCopyTo(info)) : nullptr);

    dest.SheetGlobals = SheetGlobals ? SheetGlobals->CopyWithInfo(info) : nullptr;
    dest.PageSetup = PageSetup ? PageSetup->Clone(info) : nullptr;
    dest.BackgroundPicture = CopyRecord(BackgroundPicture, info);
    dest.BigNameRecords = CopyList(BigNameRecords, info);
    dest.Protection = CopyList(Protection, info);
    dest.ProtectionHash = ProtectionHash;
    dest.ProtectedRanges = ProtectedRanges;
    dest.Scenarios = Scenarios ? Scenarios->CopyTo(info) : nullptr;
    dest.SortAndFilter = SortAndFilter ? SortAndFilter->CopyTo(info) : nullptr;
    dest.DConn = DConn ? DConn->CopyTo(info) : nullptr;
    dest.Window = Window ? Window->CopyTo(info) : nullptr;
    dest.LRng = CopyRecord(LRng, info);
    dest.QueryTables = QueryTables ? QueryTables->CopyTo(info) : nullptr;
    dest.XlsxQueryTables = CopyList(XlsxQueryTables, info);
    dest.Phonetic = CopyRecord(Phonetic, info);
    dest.WebPubRecords = CopyList(WebPubRecords, info);
    dest.SheetExt = CopyRecord(SheetExt, info);
    dest.FeatureRecords = CopyList(FeatureRecords, info);
    dest.TableFeatureRecords = CopyList(TableFeatureRecords, info);
    dest.OtherRecords = CopyList(OtherRecords, info);
    dest.ChartDef = CopyList(ChartDef, info);

    if (full) {
        if (ColInfo) {
            // The new list is bound to the workbook of dest, not to that of this sheet, and takes
            // over the worksheet flag, since dest may have been created without any list.
            dest.ColInfo = std::make_unique<TColInfoList>(dest.Globals, ColInfo->IsWorksheet);
            dest.ColInfo->IsDialog = ColInfo->IsDialog;
            dest.ColInfo->CopyFrom(*ColInfo, info);
        } else {
            dest.ColInfo.reset();
        }
        dest.Dimensions = CopyRecord(Dimensions, info);
        if (Cells) {
            // The cells need dest as their host, so that row heights, column formats and the
            // string table are looked up in the sheet that holds them.
            dest.Cells = std::make_unique<TCellList>(static_cast<const ICellListHost*>(&dest), Cells->IsMacroSheet());
            dest.Cells->CopyFrom(Cells.get(), info);
        } else {
            dest.Cells.reset();
        }
        dest.Drawing = CopyList(Drawing, info);
        dest.HeaderImages = CopyList(HeaderImages, info);
        dest.Notes = CopyList(Notes, info);
        dest.PivotViews = CopyList(PivotViews, info);
        dest.XlsxPivotTables = CopyList(XlsxPivotTables, info);
        // Slicers and timelines belong to the workbook they were made in.
        dest.Slicers.clear();
        dest.SlicersX15.clear();
        dest.Timelines = std::make_unique<TTimelineList>();
        dest.Tables = CopyList(Tables, info);
        // The table copies are in no table index yet: the workbook object
        // files them under names and ids of their own. Pivot tables read
        // caches of their own workbook and stay there.
        CopyTables(XlsxTableList, dest.XlsxTableList, dest.Guid);
        // Without a context the copy counts as made inside the same workbook, so the pivot tables
        // come along.
        if (!info || !info->IsOtherWorkbook())
            CopyPivotTables(XlsxPivotTableList, dest.XlsxPivotTableList);
        // Custom views, the autofilter, hyperlinks and data validations get a holder even when the
        // source has none, unlike cells and merged cells, which are reset to null.
        dest.CustomViews = std::make_unique<TCustomViewList>();
        if (CustomViews)
            dest.CustomViews->CopyFrom(*CustomViews, info);
        dest.AutoFilter = std::make_unique<TAutoFilter>();
        if (AutoFilter)
            dest.AutoFilter->CopyFrom(*AutoFilter, info);
        dest.RRSortRecords = CopyList(RRSortRecords, info);
        if (MergedCells) {
            dest.MergedCells = std::make_unique<TMergedCellList>();
            dest.MergedCells->CopyFrom(*MergedCells);
        } else {
            dest.MergedCells.reset();
        }
        dest.ConditionalFormats = ConditionalFormats ? ConditionalFormats->Clone() : nullptr;
        // Within one workbook the differential format indexes stay valid, so they are mapped only
        // when the copy goes to another one.
        if (dest.ConditionalFormats && info && info->IsOtherWorkbook())
            MapDxfIndexes(*dest.ConditionalFormats, *info);
        dest.HyperLinks = std::make_unique<THLinkList>();
        if (HyperLinks)
            dest.HyperLinks->CopyFrom(*HyperLinks);
        dest.DataValidations = std::make_unique<TDataValidationList>();
        if (DataValidations)
            dest.DataValidations->CopyFrom(*DataValidations);
        dest.ExtraRecords = CopyList(ExtraRecords, info);
    }
    // A code name names one sheet only.
    dest.CodeName.reset();
    // Runs after the shared members are in place; the override may cast dest to its own class, so
    // dest must be of the same kind as this sheet.
    CopyKindFieldsTo(dest, info, full);
}

int32_t TSheet::ActivePane() const { return Window ? TSheetViewRecords(*Window).ActivePane() : 3; }

// Creates the page setup and then its Setup record where missing, so the last call has a record to
// work on. An existing record is kept and adjusted.
void TSheet::SetDefaultPrinterData()
{
    if (!PageSetup)
        PageSetup = std::make_unique<TPageSetup>();
    if (!PageSetup->Setup)
        PageSetup->Setup = TSetupRecord::CreateDefault();
    PageSetup->Setup->SetPrinterDriverDefaults();
}

// The pointer belongs to this sheet or to one of its custom views and must not be deleted; it goes
// stale when that owner is replaced.
TAutoFilter* TSheet::GetAutoFilterForView(const std::array<uint8_t, 16>& guid) const
{
    if (guid == std::array<uint8_t, 16>{})
        return AutoFilter.get();
    TCustomView* view = CustomViews ? CustomViews->FindByGuid(guid) : nullptr;
    return view ? &view->AutoFilter : nullptr;
}

// Creates the copy with no members at all, because CopyTo fills every one of them. Deselecting
// comes after the copy, as CopyTo brings the source's window settings along.
std::unique_ptr<TSheet> TSheet::Clone(TSheetInfo& info) const
{
    TWorkbookGlobals* destGlobals = info.DestGlobals ? info.DestGlobals : Globals;
    std::unique_ptr<TSheet> copy = CreateEmpty(destGlobals, true, true, NewSheetGuid());
    // A destination sheet set by the caller is kept. Otherwise the context points to the new
    // sheet, which the returned pointer owns, so it is valid only as long as the caller keeps that
    // copy.
    if (!info.DestSheet)
        info.DestSheet = copy.get();
    {
        // The copy is deselected below, before any list holds it.
        const TQuietWindowCopies quiet;
        CopyTo(*copy, &info, true);
    }
    copy->SetSelected(false);
    return copy;
}

// The flags create empty contents but no settings, as CopyTo supplies the latter. Unlike Clone,
// this always overwrites the destination sheet in the context.
std::unique_ptr<TSheet> TSheet::CopySettingsOnly(TSheetInfo& info) const
{
    TWorkbookGlobals* destGlobals = info.DestGlobals ? info.DestGlobals : Globals;
    std::unique_ptr<TSheet> copy = CreateEmpty(destGlobals, true, false, NewSheetGuid());
    info.DestSheet = copy.get();
    CopyTo(*copy, &info, false);
    // The partial copy leaves the column list out, so the two default widths are carried over by
    // hand; the settings of single columns are not.
    if (ColInfo && copy->ColInfo) {
        copy->ColInfo->DefColChars = ColInfo->DefColChars;
        copy->ColInfo->StandardWidth = ColInfo->StandardWidth;
    }
    return copy;
}

// Empties this sheet and returns its replacement; the caller has to put that in this sheet's
// place. Default members come from CreateEmpty, and no settings are taken over except the code
// name.
std::unique_ptr<TSheet> TSheet::ClearSheet()
{
    // The drawing goes with its objects' formulas.
    NoteFormulaHolderChange();
    if (Cells)
        Cells->Clear();
    if (Notes)
        Notes->Clear();
    Drawing.reset();
    HeaderImages.reset();
    // The workbook's table cache has to forget these tables, because the replacement starts with
    // an empty table list.
    if (Globals)
        Globals->TableCache.RemoveTables(XlsxTableList);
    // Reusing the GUID lets the new sheet stand for this one wherever sheets are found by it.
    std::unique_ptr<TSheet> fresh = CreateEmpty(Globals, false, false, Guid);
    fresh->EnsureRequiredRecords();
    fresh->CodeName = CopyRecord(CodeName, nullptr);
    return fresh;
}

namespace {

// Tells whether a ROW record says more than the defaults do. With defaults of 255 and visible, a
// visible row of height 300 is custom, while one of 255 with no other option is not. The hidden
// flag is left out of the option test because it counts only when it differs from the default.
bool IsCustomRow(const TRowRecord& record, int32_t defHeight, bool defHidden)
{
    return (record.GetOptions() & ~TRowRecord::OptHidden) != 0 || record.IsHidden() != defHidden ||
           record.GetHeight() != defHeight;
}

} // namespace

// Rows with cells keep or get a record, rows with notes are left alone, and a record on an
// otherwise empty row survives only if it is custom.
void TSheet::DropEmptyRowRecords()
{
    if (!Cells)
        return;
    const TDefaultRowHeightRecord* defaults = SheetGlobals ? SheetGlobals->DefaultRowHeight.get() : nullptr;
    int32_t defHeight = defaults ? defaults->GetHeight() : TSheetGlobals::DefaultRowHeightWhenAbsent;
    bool defHidden = defaults && (defaults->GetOptions() & TDefaultRowHeightRecord::OptHidden) != 0;

    // Runs from the bottom so that trailing empty rows fall one after another and removals don't
    // shift rows still to be visited. With five rows and cells only in row 2, rows 4 and 3 are
    // deleted, while rows 1 and 0 stay as empty slots.
    for (int32_t r = Cells->Count() - 1; r >= 0; --r) {
        TCellAndRowRecordList* row = Cells->GetRowList(r);
        if (row && row->Count() > 0) {
            if (!row->GetRowRecord())
                row->SetRowRecord(TRowRecord::CreateWithHeight(defHeight));
            continue;
        }
        // A note keeps its row counted as used, as a cell would.
        if (HasNotesInRow(Notes.get(), r))
            continue;
        const TRowRecord* record = row ? row->GetRowRecord() : nullptr;
        if (record && IsCustomRow(*record, defHeight, defHidden))
            continue;
        if (record)
            row->SetRowRecord(nullptr);
        // Empty slots above a trailing row removed go with it: the used
        // row count ends at the last row that holds something.
        if (r == Cells->Count() - 1)
            Cells->DeleteRow(r);
    }
}

// --- Sheet kinds -----------------------------------------------------------

TWorkSheet::TWorkSheet(TWorkbookGlobals* globals, bool skipSettings, bool skipAll, const TGuid& guid)
    : TSheet(globals, skipSettings, skipAll, guid, false)
{
    // The list is null when the sheet is created bare for a copy; CopyTo then takes the flag from
    // the source's list.
    if (ColInfo)
        ColInfo->IsWorksheet = true;
}

std::unique_ptr<TSheet> TWorkSheet::CreateEmpty(TWorkbookGlobals* globals, bool skipSettings, bool skipAll,
                                                const TGuid& guid) const
{
    return std::make_unique<TWorkSheet>(globals, skipSettings, skipAll, guid);
}

// A sheet without its settings counts as an ordinary worksheet.
int32_t TWorkSheet::SheetKind() const
{
    return SheetGlobals && SheetGlobals->WsBool.Dialog ? SheetKindDialog : SheetKindWorksheet;
}

TZvChart::TZvChart(TWorkbookGlobals* globals, bool skipSettings, bool skipAll, const TGuid& guid)
    : TSheet(globals, skipSettings, skipAll, guid, false)
{
}

std::unique_ptr<TSheet> TZvChart::CreateEmpty(TWorkbookGlobals* globals, bool skipSettings, bool skipAll,
                                              const TGuid& guid) const
{
    return std::make_unique<TZvChart>(globals, skipSettings, skipAll, guid);
}

// The cast is unchecked and holds because copies are created by this class's CreateEmpty. The full
// argument is ignored, so a copy of the settings alone takes the chart records as well.
void TZvChart::CopyKindFieldsTo(TSheet& dest, TSheetInfo* info, bool) const
{
    auto& chart = static_cast<TZvChart&>(dest);
    chart.ChartRecords.Clear();
    chart.ChartRecords.CopyFrom(&ChartRecords, info);
    chart.PivotChart.CopyFrom(PivotChart, info);
}

TMacroSheet::TMacroSheet(TWorkbookGlobals* globals, bool skipSettings, bool skipAll, const TGuid& guid)
    : TSheet(globals, skipSettings, skipAll, guid, true)
{
    if (ColInfo)
        ColInfo->IsWorksheet = true;
}

std::unique_ptr<TSheet> TMacroSheet::CreateEmpty(TWorkbookGlobals* globals, bool skipSettings, bool skipAll,
                                                 const TGuid& guid) const
{
    return std::make_unique<TMacroSheet>(globals, skipSettings, skipAll, guid);
}

// Goes through the virtual setter and so needs no cast; a destination of a kind that does not
// override it ignores the value.
void TMacroSheet::CopyKindFieldsTo(TSheet& dest, TSheetInfo*, bool) const { dest.SetIntlMacro(intlMacro_); }

TZvUnsupportedSheet::TZvUnsupportedSheet(TWorkbookGlobals* globals, bool skipSettings, bool skipAll,
                                         const TGuid& guid)
    : TSheet(globals, skipSettings, skipAll, guid, false)
{
}

std::unique_ptr<TSheet> TZvUnsupportedSheet::CreateEmpty(TWorkbookGlobals* globals, bool skipSettings, bool skipAll,
                                                         const TGuid& guid) const
{
    return std::make_unique<TZvUnsupportedSheet>(globals, skipSettings, skipAll, guid);
}

// Depth counts the sections still open and starts at 1 for the BOF already read. LoadRawRecord
// updates it: a nested BOF raises it to 2, the matching EOF brings it back to 1, and the section's
// own EOF to 0, which ends the loop.
void TZvUnsupportedSheet::LoadFromStream(TBaseRecordLoader& loader, TRecordPtr<TBOFRecord> bof)
{
    // The list is missing when the sheet was created without settings.
    if (!OtherRecords)
        OtherRecords = NewList();
    int32_t depth = 1;
    while (depth > 0) {
        bool readWasEof = loader.GetRecordId() == TEOFRecord::RecordId;
        const bool pendingAtEnd = PendingAtEnd(loader);
        int32_t before = depth;
        loader.LoadRawRecord(*OtherRecords, depth);
        if (depth > 0) {
            CheckPendingAtEnd(loader, pendingAtEnd);
            // An EOF that closes a nested section counts as progress, so at the stream's end
            // several open sections can still be closed in turn, from depth 3 to 2 to 1 to 0.
            CheckEndOfStream(loader, readWasEof, depth < before);
        }
    }
    EnsureRequiredRecords();
    SetBOF(std::move(bof));
}

} // namespace zv
