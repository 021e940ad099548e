#include "biff/SettingsRecords.h"

#include <algorithm>
#include <cmath>

#include "biff/BiffLimits.h"
#include "biff/KeptRecords.h"
#include "biff/LinkRecords.h"
#include "biff/PageSetupRecords.h"
#include "biff/RecordIds.h"
#include "biff/WindowRecords.h"
#include "core/ByteReader.h"
#include "core/NumberConversions.h"
#include "core/SheetLimits.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "model/Biff8XFMap.h"
#include "model/MergedCellList.h"
#include "model/Sheet.h"
#include "model/SheetView.h"
#include "model/Window.h"
#include "model/WorkbookOptionRecords.h"
#include "model/WorkbookGlobals.h"
#include "formulas/FormulaSideRecords.h"

namespace zv {

namespace {

using namespace biff;

// Records the shared table gives no name.
enum : int32_t {
    IdPrecision = 0x000E,
    IdProtect = 0x0012,
    IdPassword = 0x0013,
    IdWindowProtect = 0x0019,
    IdBackup = 0x0040,
    IdObjProtect = 0x0063,
    IdHideObj = 0x008D,
    IdScenProtect = 0x00DD,
    IdUsesElfs = 0x0160,
    IdProt4Rev = 0x01AF,
    IdRefreshAll = 0x01B7,
    IdBookExt = 0x0863,
    IdFeatHdr = 0x0867,
    IdObProj = 0x00D3,
    IdTabId = 0x013D,
    IdTemplate = 0x0060,
};

std::vector<uint8_t> Bytes(TByteSpan body) { return std::vector<uint8_t>(body.begin(), body.end()); }

// The calculation options belong to the workbook; BIFF8 repeats them in
// every worksheet and a damaged file may have them in the globals.
bool PlaceCalcOption(const TSettingsRecord& c)
{
    TCalcOptions& calc = c.Globals->CalcOptions;
    TRecordPtr<TxBaseRecord>* slot = nullptr;
    switch (c.Id) {
    case IdCalcCount: slot = &calc.CalcCount; break;
    case IdCalcMode: slot = &calc.CalcMode; break;
    case IdRefMode: slot = &calc.RefMode; break;
    case IdDelta: slot = &calc.Delta; break;
    case IdIteration: slot = &calc.Iteration; break;
    case IdSaveRecalc: slot = &calc.SaveRecalc; break;
    default: return false;
    }
    *slot = c.MakeRecord();
    return true;
}

// The workbook-wide records a stream without globals may hold.
bool IsWorkbookOption(int32_t id)
{
    return id == IdPrecision || id == IdBackup || id == IdWindowProtect || id == IdFileSharing;
}

void ReportRepaired(const TSettingsRecord& c, const std::u16string& what)
{
    ReportInvalidValue(what, c.RecoveryFileName ? *c.RecoveryFileName : std::u16string());
}

// A palette holds the colours its count names; the entries a cut body lacks
// keep their standard colours, which is said.
TRecordPtr<TPaletteRecord> LoadPalette(const TSettingsRecord& c)
{
    const size_t count = c.Body.size() >= 2 ? static_cast<size_t>(c.Body[0] | (c.Body[1] << 8)) : 0;
    const size_t held = c.Body.size() >= 2 ? (c.Body.size() - 2) / 4 : 0;
    const size_t wanted = std::min<size_t>(count, TPaletteRecord::ColorCount);
    // A count past the 56 entries a palette has reads 56.
    const std::u16string cut = count > TPaletteRecord::ColorCount
                                   ? u"Its count, " + IntToStr(static_cast<int32_t>(count)) + u", lies past " +
                                         IntToStr(TPaletteRecord::ColorCount) + u"; it reads " +
                                         IntToStr(TPaletteRecord::ColorCount) + u"."
                                   : std::u16string();
    if (c.Body.size() < 2 || held < wanted)
        ReportRepaired(c, u"The PALETTE record holds " + IntToStr(static_cast<int32_t>(std::min(held, wanted))) +
                              u" of its " + IntToStr(static_cast<int32_t>(wanted)) +
                              u" colours; the others keep their standard colours." + (cut.empty() ? u"" : u" ") + cut);
    else if (!cut.empty())
        ReportRepaired(c, u"The PALETTE record's count does not match its colours. " + cut);
    return TPaletteRecord::Create(IdPalette, Bytes(c.Body));
}

bool PlaceGlobalsRecord(const TSettingsRecord& c)
{
    TWorkbookGlobals& g = *c.Globals;
    switch (c.Id) {
    // Workbook protection, in file order.
    case IdWindowProtect:
    case IdProtect:
    case IdPassword:
    case IdProt4Rev:
    case IdProt4RevPass:
        g.WorkbookProtection.Add(c.MakeRecord());
        return true;
    case IdWriteProt:
        g.FileEncryption.WriteProt = c.MakeRecord();
        return true;
    case IdFileSharing:
        g.FileEncryption.FileSharing = c.MakeRecord();
        return true;
    case IdFeatHdr:
        g.FeatHdrRecords.Add(c.MakeRecord());
        return true;
    // Workbook options.
    case IdBackup:
        g.Backup = GetRecordWordOrZero(c.Body) == 1;
        return true;
    case IdPrecision:
        // The record says whether full precision is kept: only 1 says so.
        g.PrecisionAsDisplayed = GetRecordWordOrZero(c.Body) != 1;
        return true;
    case IdHideObj:
        g.HideObj = GetRecordWordOrZero(c.Body);
        return true;
    case IdRefreshAll:
        g.RefreshAll = GetRecordWordOrZero(c.Body) == 1;
        return true;
    case IdUsesElfs:
        g.UsesElfs = GetRecordWordOrZero(c.Body) == 1;
        return true;
    case IdBookBool:
        g.BookBool = KeptRecordAs<TBookBoolRecord>(c.MakeRecord());
        return true;
    case IdBookExt:
        g.BookExt = KeptRecordAs<TBookExtRecord>(c.MakeRecord());
        return true;
    case IdMtrSettings:
        g.MtrSettings = KeptRecordAs<TMTRSettingsRecord>(c.MakeRecord());
        return true;
    case IdForceFullCalculation:
        g.ForceFullCalculation = KeptRecordAs<TForceFullCalculationRecord>(c.MakeRecord());
        return true;
    case IdCompressPictures:
        g.CompressPictures = KeptRecordAs<TCompressPicturesRecord>(c.MakeRecord());
        return true;
    case IdCompat12:
        g.Compat12 = KeptRecordAs<TCompat12Record>(c.MakeRecord());
        return true;
    // Single records of the globals: a later one replaces an earlier one.
    case IdObProj:
        g.ObProj = KeptRecordAs<TObProjRecord>(c.MakeRecord());
        return true;
    case IdObNoMacros:
        g.ObNoMacros = KeptRecordAs<TObNoMacrosRecord>(c.MakeRecord());
        return true;
    case IdExcel9File:
        g.Excel9File = KeptRecordAs<TExcel9FileRecord>(c.MakeRecord());
        return true;
    case IdOleSize:
        g.OleSize = KeptRecordAs<TOleObjectSizeRecord>(c.MakeRecord());
        return true;
    case IdWOpt:
        g.WOpt = KeptRecordAs<TWOptRecord>(c.MakeRecord());
        return true;
    case IdGuidTypeLib:
        g.GuidTypeLib = KeptRecordAs<TGUIDTypeLibRecord>(c.MakeRecord());
        return true;
    case IdRecalcId:
        g.RecalcId = KeptRecordAs<TRecalcIdRecord>(c.MakeRecord());
        return true;
    case IdClrtClient:
        g.ClrtClient = KeptRecordAs<TClrtClientRecord>(c.MakeRecord());
        return true;
    case IdPalette:
        g.Palette = LoadPalette(c);
        return true;
    case IdTabId:
        g.BoundSheets.LoadTabIds(c.Body);
        g.BoundSheets.TabId = c.MakeRecord();
        return true;
    // Lists of the workbook, in file order.
    case IdLel: g.LelRecords.Add(c.MakeRecord()); return true;
    case IdFnGroupName:
    case IdFnGroupCount:
    case IdFnGrp12: g.FnGroups.Add(c.MakeRecord()); return true;
    case IdDocRoute:
    case IdRecipName: g.DocRouteRecords.Add(c.MakeRecord()); return true;
    case IdUserBView: g.UserBViews.Add(c.MakeRecord()); return true;
    case IdRealTimeData: g.RtdRecords.Add(c.MakeRecord()); return true;
    case IdSupBook:
    case IdExternSheet:
    case IdExternName:
    case IdExternName2:
    case IdXct:
    case IdCrn:
        // One list in file order: each EXTERNNAME, XCT and CRN belongs to
        // the SUPBOOK before it.
        g.References.Add(CheckedReferenceRecord(c.MakeRecord(),
                                                g.References.Count() > 0 && g.References.GetItem(0)->GetId() == IdSupBook,
                                                c.RecoveryFileName));
        return true;
    case IdCodePage:
        g.CodePage = TCodePageRecord::Create(c.Id, Bytes(c.Body));
        return true;
    case IdCountry:
        g.Country = TCountryRecord::Create(c.Id, Bytes(c.Body));
        return true;
    default:
        if (c.Id >= IdMdtInfo && c.Id <= IdMdb) {
            g.MetaDataRecords.Add(c.MakeRecord());
            return true;
        }
        return false;
    }
}

void PlaceColInfo(TSheet& sheet, std::vector<uint8_t> body, const TBiff8XFMap* xfMap)
{
    const TRecordPtr<TColInfoRecord> r = MakeRecord<TColInfoRecord>(std::move(body), xfMap);
    sheet.ColInfo->AddColInfoRecord(r->GetFirstCol(), r->GetLastCol(), r->GetWidth(), r->GetXF(), r->GetOptions());
}

int32_t WordAt(TByteSpan body, size_t at) { return body[at] | (body[at + 1] << 8); }

void PutWord(std::vector<uint8_t>& data, size_t at, int32_t value)
{
    data[at] = static_cast<uint8_t>(value);
    data[at + 1] = static_cast<uint8_t>(value >> 8);
}

// A view's zoom word above 400% reads 400%, as the zoom setters store it.
// (A stored 0 means the default; files written by some programs store
// zooms below 10%, which are kept as they are.)
void RepairZoomWord(const TSettingsRecord& c, std::vector<uint8_t>& data, size_t at, const char16_t* what)
{
    if (data.size() < at + 2)
        return;
    const int32_t zoom = WordAt(data, at);
    if (zoom <= 400)
        return;
    PutWord(data, at, 400);
    ReportRepaired(c, std::u16string(what) + u" of " + IntToStr(zoom) + u"% lies above 400%; it reads 400%.");
}

// Settings whose values have a range (zooms, the active pane, the active
// cell of a selection, column widths, the default row height) are set back
// into it, reported; the rest of the record is kept as read.
void RepairViewSettings(const TSettingsRecord& c, std::vector<uint8_t>& data)
{
    switch (c.Id) {
    case IdWindow2:
        // The zooms of the page break preview and of the normal view.
        RepairZoomWord(c, data, 10, u"The WINDOW2 record's zoom of the page break preview");
        RepairZoomWord(c, data, 12, u"The WINDOW2 record's zoom of the normal view");
        return;
    case IdPlv:
        RepairZoomWord(c, data, 12, u"The PLV record's zoom of the page layout view");
        return;
    case IdScl: {
        if (data.size() < 4 || WordAt(data, 2) == 0)
            return;
        const int32_t numerator = WordAt(data, 0), denominator = WordAt(data, 2);
        if (numerator * 10 >= denominator && numerator <= denominator * 4)
            return;
        // Ties to even, as the zoom reads.
        const int32_t zoom = static_cast<int32_t>(std::nearbyint(numerator * 100.0 / denominator));
        const int32_t kept = std::clamp(zoom, 10, 400);
        PutWord(data, 0, kept);
        PutWord(data, 2, 100);
        ReportRepaired(c, u"The SCL record's zoom of " + IntToStr(numerator) + u"/" + IntToStr(denominator) +
                              u" lies outside 10..400%; it reads " + IntToStr(kept) + u"%.");
        return;
    }
    case IdPane: {
        if (data.size() < 10 || WordAt(data, 8) <= 3)
            return;
        // The pane the splits make active: bottom right with both, bottom
        // left with rows only, top right with columns only, else top left.
        const bool columns = WordAt(data, 0) != 0, rows = WordAt(data, 2) != 0;
        const int32_t pane = columns && rows ? 0 : rows ? 2 : columns ? 1 : 3;
        ReportRepaired(c, u"The PANE record's active pane " + IntToStr(WordAt(data, 8)) + u" is none of 0..3; pane " +
                              IntToStr(pane) + u" is active.");
        PutWord(data, 8, pane);
        return;
    }
    case IdSelection: {
        if (data.size() < 9)
            return;
        if (data[0] > 3) {
            ReportRepaired(c, u"A SELECTION record names pane " + IntToStr(data[0]) +
                                  u", none of 0..3; it was left out.");
            return;
        }
        // The active cell must lie on the sheet and its range index in the
        // list: else the first range's top left cell is active.
        const int32_t count = WordAt(data, 7);
        if (WordAt(data, 3) <= Biff8MaxColumn && WordAt(data, 5) < std::max(count, 1))
            return;
        const int32_t row = data.size() >= 15 && count > 0 ? WordAt(data, 9) : 0;
        const int32_t col = data.size() >= 15 && count > 0 ? data[13] : 0;
        ReportRepaired(c, u"A SELECTION record's active cell (row " + IntToStr(WordAt(data, 1)) + u", column " +
                              IntToStr(WordAt(data, 3)) + u", range " + IntToStr(WordAt(data, 5)) + u" of " +
                              IntToStr(count) + u") lies off the sheet or its ranges; the first range's top left "
                              u"cell is active.");
        PutWord(data, 1, row);
        PutWord(data, 3, col);
        PutWord(data, 5, 0);
        return;
    }
    default:
        return;
    }
}

// A word of a record that sets a size, above the largest the format
// allows: it reads the largest, reported.
void RepairSizeWord(const TSettingsRecord& c, std::vector<uint8_t>& data, size_t at, int32_t largest,
                    const char16_t* what)
{
    if (data.size() < at + 2 || WordAt(data, at) <= largest)
        return;
    ReportRepaired(c, std::u16string(what) + u" " + IntToStr(WordAt(data, at)) + u" lies past the largest, " +
                          IntToStr(largest) + u"; it reads " + IntToStr(largest) + u".");
    PutWord(data, at, largest);
}

// Column widths in 1/256 of a character, and characters: 255 at most.
constexpr int32_t LargestColumnWidth = 255 * 256;
constexpr int32_t LargestColumnChars = 255;

// Frozen panes split at a column and row count, which must lie on the sheet
// (WINDOW2, which says they are frozen, comes first).
bool FreezesPastTheSheet(TSheet& sheet, TByteSpan body)
{
    if (body.size() < 4 || !sheet.Window || !sheet.Window->Window2 ||
        !TSheetViewRecords(*sheet.Window).HasOption(W2Frozen))
        return false;
    return WordAt(body, 0) > MaxColumn() || WordAt(body, 2) > MaxRow();
}

// The record as read, its settings set back into their ranges.
TRecordPtr<TxBaseRecord> RepairedRecord(const TSettingsRecord& c)
{
    TRecordPtr<TxBaseRecord> record = c.MakeRecord();
    RepairViewSettings(c, record->Data);
    return record;
}

bool PlaceSheetRecord(const TSettingsRecord& c, TSheet& sheet)
{
    if (PlacePageSetupRecord(c, sheet))
        return true;
    TSheetGlobals* options = sheet.SheetGlobals.get();
    switch (c.Id) {
    case IdProtect:
    case IdPassword:
    case IdObjProtect:
    case IdScenProtect:
        if (!sheet.Protection)
            sheet.Protection = std::make_unique<TMiscRecordList>();
        sheet.Protection->Add(c.MakeRecord());
        return true;
    case IdFeat: {
        TProtectedRange range;
        // Cut before its kind, it cannot be told from another feature.
        constexpr size_t featKindEnd = 14;
        if (c.Body.size() < featKindEnd)
            ReportInvalidValue(u"A FEAT record is cut short (" + IntToStr(static_cast<int32_t>(c.Body.size())) +
                                   u" bytes) before its kind; it was kept as read, and the protected range or "
                                   u"other feature it held is lost.",
                               c.RecoveryFileName ? *c.RecoveryFileName : std::u16string());
        if (IsProtectionFeature(c.Body)) {
            if (ReadProtectedRangeFeat(c.Body, range)) {
                sheet.ProtectedRanges.AddLoaded(std::move(range));
                return true;
            }
            // Kept as read, not as a range of the sheet.
            ReportInvalidValue(u"A protected range (FEAT record) does not read: its ranges or its name run past "
                               u"its body. It was left out of the sheet's protected ranges.",
                               c.RecoveryFileName ? *c.RecoveryFileName : std::u16string());
        }
        [[fallthrough]];
    }
    case IdFeatHdr:
        if (!sheet.FeatureRecords)
            sheet.FeatureRecords = std::make_unique<TMiscRecordList>();
        sheet.FeatureRecords->Add(c.MakeRecord());
        return true;
    case IdWindow2:
        PlaceWindow2(sheet, RepairedRecord(c));
        return true;
    case IdScl:
        PlaceScl(sheet, RepairedRecord(c));
        return true;
    case IdPlv:
        PlacePlv(sheet, RepairedRecord(c));
        return true;
    case IdPane:
        if (FreezesPastTheSheet(sheet, c.Body)) {
            ReportInvalidValue(u"The frozen panes of the PANE record split the sheet at column " +
                                   IntToStr(WordAt(c.Body, 0)) + u" and row " + IntToStr(WordAt(c.Body, 2)) +
                                   u", off the sheet; the sheet keeps no panes.",
                               c.RecoveryFileName ? *c.RecoveryFileName : std::u16string());
            return true;
        }
        PlacePane(sheet, RepairedRecord(c));
        return true;
    case IdSelection: {
        // One for a pane a sheet has not is left out (reported by the repair).
        TRecordPtr<TxBaseRecord> record = RepairedRecord(c);
        if (record->Data.empty() || record->Data[0] <= 3)
            PlaceSelection(sheet, std::move(record));
        return true;
    }
    case IdColInfo: {
        if (!sheet.ColInfo)
            return false;
        std::vector<uint8_t> body = Bytes(c.Body);
        RepairSizeWord(c, body, 4, LargestColumnWidth, u"The COLINFO record's column width");
        // Columns that run backwards, or start off the sheet, name none: a
        // last column past the sheet's runs to its end.
        if (body.size() >= 4) {
            const int32_t first = WordAt(body, 0);
            const int32_t last = WordAt(body, 2);
            if (first > (last > 254 ? MaxColumn() + 1 : last)) {
                ReportRepaired(c, u"The COLINFO record's columns run from " + IntToStr(first + 1) + u" to " +
                                      IntToStr(last + 1) + u", backwards or off the sheet; it was left out.");
                return true;
            }
        }
        PlaceColInfo(sheet, std::move(body), c.Globals->XFMap.get());
        return true;
    }
    case IdDefColWidth: {
        if (!sheet.ColInfo)
            return false;
        std::vector<uint8_t> body = Bytes(c.Body);
        RepairSizeWord(c, body, 0, LargestColumnChars, u"The DEFCOLWIDTH record's width in characters");
        sheet.ColInfo->DefColChars = GetRecordWordOrZero(body);
        return true;
    }
    case IdStandardWidth: {
        if (!sheet.ColInfo)
            return false;
        std::vector<uint8_t> body = Bytes(c.Body);
        RepairSizeWord(c, body, 0, LargestColumnWidth, u"The STANDARDWIDTH record's column width");
        sheet.ColInfo->StandardWidth = GetRecordWordOrZero(body);
        return true;
    }
    case IdMergeCells: {
        if (!sheet.MergedCells)
            return false;
        // The ranges may go on in CONTINUE records.
        const TRecordPtr<TxBaseRecord> record = c.MakeRecord();
        std::vector<uint8_t> joined;
        for (std::span<const uint8_t> piece : record->GetPieces())
            joined.insert(joined.end(), piece.begin(), piece.end());
        LoadMergedCells(sheet, joined);
        return true;
    }
    case IdPalette:
        // A chart sheet keeps its own palette with its records, as does a
        // worksheet of a file with globals; the lone sheet of a file
        // without globals gives the workbook its palette.
        if (c.HasGlobalsSection)
            return false;
        c.Globals->Palette = LoadPalette(c);
        return true;
    default:
        break;
    }
    if (!options)
        return false;
    switch (c.Id) {
    case IdDefaultRowHeight: {
        std::vector<uint8_t> body = Bytes(c.Body);
        RepairSizeWord(c, body, 2, MaxRowHeight, u"The DEFAULTROWHEIGHT record's height in twips");
        options->DefaultRowHeight = TDefaultRowHeightRecord::Create(c.Id, std::move(body));
        return true;
    }
    case IdGuts:
        options->Guts = TGutsRecord::Create(c.Id, Bytes(c.Body));
        return true;
    case IdSync:
        options->Sync = KeptRecordAs<TSyncRecord>(c.MakeRecord());
        return true;
    case IdLpr:
        options->Lpr = KeptRecordAs<TLprRecord>(c.MakeRecord());
        return true;
    case IdPrintHeaders:
        options->PrintHeaders = GetRecordWordOrZero(c.Body) == 1;
        return true;
    case IdPrintGridLines:
        options->PrintGridLines = GetRecordWordOrZero(c.Body) == 1;
        return true;
    case IdGridSet:
        options->GridSet = GetRecordWordOrZero(c.Body) == 1;
        return true;
    default:
        return false;
    }
}

} // namespace

void LoadMergedCells(TSheet& sheet, TByteSpan body)
{
    TByteReader r(body, XlsErr::ErrorReadingRecord);
    const uint16_t count = r.ReadU16();
    r.CheckCount(count, 8);
    for (uint16_t i = 0; i < count; ++i) {
        const int32_t top = r.ReadU16();
        const int32_t bottom = r.ReadU16();
        const int32_t left = r.ReadU16();
        const int32_t right = r.ReadU16();
        // Every range as stored, one cell included; a reversed one is damage.
        if (bottom < top || right < left || bottom > MaxRow() || right > MaxColumn())
            continue;
        sheet.MergedCells->Add(std::make_unique<TMergedCell>(top, bottom, left, right));
    }
}

bool PlaceSettingsRecord(const TSettingsRecord& c)
{
    if (PlaceCalcOption(c))
        return true;
    // WRITEPROT and WRITEACCESS belong to the workbook wherever they reach
    // here (the BIFF8 loader keeps a sheet's WRITEPROT with the sheet).
    if (c.Id == IdWriteProt) {
        c.Globals->FileEncryption.WriteProt = c.MakeRecord();
        return true;
    }
    if (c.Id == IdWriteAccess) {
        c.Globals->FileEncryption.WriteAccess = c.MakeRecord();
        return true;
    }
    if (c.Id == IdTemplate) {
        c.Globals->IsTemplate = true;
        return true;
    }
    if (c.IsGlobals || !c.Sheet)
        return c.IsGlobals && PlaceGlobalsRecord(c);
    // A stream without globals (BIFF2-4) keeps the workbook's options with
    // its one sheet; they set the workbook's as in the globals.
    if (!c.HasGlobalsSection && IsWorkbookOption(c.Id))
        return PlaceGlobalsRecord(c);
    return PlaceSheetRecord(c, *c.Sheet);
}

} // namespace zv
