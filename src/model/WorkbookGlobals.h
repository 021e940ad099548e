#pragma once
// The workbook globals section: what belongs to the workbook as a whole
// rather than to one sheet (the sheet directory, fonts, cell formats and
// styles, shared strings, book views, calculation settings and the single
// workbook records). Binary loaders fill it record by record; every sheet
// keeps a reference to it.
//
// Groups of records that are not interpreted yet are kept as read, in file
// order, in lists named after what they hold.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Protection.h"
#include "core/UIColor.h"
#include "core/ZvFont.h"
#include "core/ZuraVezObject.h"
#include "model/PackageParts.h"
#include "model/Biff8XFMap.h"
#include "formats/BorderList.h"
#include "model/FontRecord.h"
#include "model/FormatRecord.h"
#include "model/StyleRecord.h"
#include "model/XFRecord.h"
#include "model/BoundSheet.h"
#include "model/DXFRecord.h"
#include "model/RecordList.h"
#include "model/SST.h"
#include "model/Section.h"
#include "model/SheetDeletion.h"
#include "model/SheetList.h"
#include "model/Window.h"
#include "model/PaletteRecord.h"
#include "model/ProtectionRecords.h"
#include "model/WorkbookOptionRecords.h"
#include "model/LocaleRecords.h"
#include "model/TableStyles.h"
#include "model/XlsxPivots.h"
#include "model/XlsxTables.h"

namespace zv {

struct TKeptLinkPlaces;
struct TSheetsHoldingNameTexts;
class TCoreExcelFile;
class IFormulaGlobals;
class TFunctionCache;
class TWorkbookLoader;
struct TConditionalFormulaPlaces;
struct TSheetReferenceHolders;

// WRITEPROT, WRITEACCESS, FILESHARING and the records between INTERFACEHDR
// and INTERFACEEND.
struct TFileEncryption {
    TRecordPtr<TxBaseRecord> WriteProt;
    TRecordPtr<TxBaseRecord> WriteAccess;
    TRecordPtr<TxBaseRecord> FileSharing;
    TMiscRecordList Records;
};

// CALCMODE, CALCCOUNT, REFMODE, ITERATION, DELTA and SAVERECALC.
struct TCalcOptions {
    static constexpr int32_t RefModeId = 0x000F;

    TRecordPtr<TxBaseRecord> CalcMode;
    TRecordPtr<TxBaseRecord> CalcCount;
    TRecordPtr<TxBaseRecord> RefMode;
    TRecordPtr<TxBaseRecord> Iteration;
    TRecordPtr<TxBaseRecord> Delta;
    TRecordPtr<TxBaseRecord> SaveRecalc;

    // REFMODE value: 1 A1 (also without the record), 0 R1C1.
    int32_t GetRefMode() const;
    void SetRefMode(int32_t value);
    // CALCMODE: 0 manual, 1 automatic (also without the record), 2
    // automatic except tables (stored as -1).
    int32_t GetCalcMode() const;
    void SetCalcMode(int32_t value);
    // CALCCOUNT (100 without the record).
    int32_t GetIterationCount() const;
    void SetIterationCount(int32_t value);
    // ITERATION (false without the record).
    bool GetIterate() const;
    void SetIterate(bool value);
    // DELTA (0.001 without the record).
    double GetMaxChange() const;
    void SetMaxChange(double value);
    // SAVERECALC (true without the record).
    bool GetSaveRecalc() const;
};

class TWorkbookGlobals final : public TBaseSection {
public:
    explicit TWorkbookGlobals(TCoreExcelFile* file);
    ~TWorkbookGlobals() override;

    // Reads the records up to the section's EOF, then completes the section:
    // required records, outline styles, shared borders and fills.
    void LoadFromStream(TBaseRecordLoader& loader, TRecordPtr<TBOFRecord> bof) override;
    // A missing BOF (when asked), EOF, WINDOW1, cell XF, "Normal" style and
    // font are created.
    void EnsureRequiredRecords(bool createBof);
    // Every cell XF, then every style XF, points at the first-registered
    // border and fill equal to its own.
    void MakeXFsUnique();
    // The XF extensions collected while the section loaded, when the
    // checksum of the XF records read matches the XFCRC record's and a BIFF8
    // XF map is present.
    void ApplyXFExtensions(const TWorkbookLoader& state);

    // --- Placing records while loading -------------------------------------

    // A record kept as read: NAME and NAMECMT in Names, any other in
    // OtherRecords, or with the file encryption records inside the
    // INTERFACEHDR block.
    void AddOtherRecord(TRecordPtr<TBaseRecord> record);
    void AddWindow1(TRecordPtr<TWindow1Record> record) { Window1.push_back(std::move(record)); }
    // The XF numbering of a BIFF8 file while it loads.
    void CreateXFMap() { XFMap = std::make_unique<TBiff8XFMap>(StyleXFs, CellXFs); }
    void FreeXFMap() { XFMap.reset(); }
    // The file index of cell XF n in a BIFF8 stream: style XFs come first;
    // cell XF 0 is written as 15, a negative XF as 0.
    int32_t CellXFToBiff8(int32_t cellXF, int32_t offset) const;

    // --- Sheet directory (0-based) -----------------------------------------

    int32_t SheetCount() const { return BoundSheets.Count(); }
    const std::u16string& GetSheetName(int32_t index) const { return BoundSheets.GetSheetName(index); }
    void SetSheetName(int32_t index, std::u16string_view name) { BoundSheets.SetSheetName(index, name); }
    // 0 hidden, 1 very hidden, 2 visible.
    int32_t GetSheetVisible(int32_t index) const { return BoundSheets.GetSheetVisible(index); }
    void SetSheetVisible(int32_t index, int32_t visible) { BoundSheets.SetSheetVisible(index, visible); }
    int32_t GetSheetOptions(int32_t index) const { return BoundSheets.GetItem(index)->GetOptions(); }
    const std::u16string& GetSheetRelId(int32_t index) const { return BoundSheets.GetItem(index)->RelId; }
    void AddBoundSheet(TRecordPtr<TBoundSheetRecord> record) { BoundSheets.Add(std::move(record)); }
    // The same, registered under its sheet id.
    void AddBoundSheet(uint32_t sheetId, TRecordPtr<TBoundSheetRecord> record)
    {
        BoundSheets.Add(std::move(record));
        BoundSheets.AddTabId(sheetId);
    }
    // count records at the position, named from baseName and a number that
    // no sheet uses yet.
    void InsertSheets(int32_t position, int32_t options, int32_t count, std::u16string_view baseName);
    // With a VBA project: XlsErr 47. The references' sheets after the
    // deleted ones move down, those to deleted sheets read #REF!, and names
    // local to a deleted sheet become workbook names.
    void DeleteSheets(int32_t index, int32_t count);

    // --- Book views (the first WINDOW1) --------------------------------------

    int32_t ActiveSheet() const;
    void SetActiveSheet(int32_t index);
    int32_t FirstTab() const;
    void SetFirstTab(int32_t index);
    // Option word masked with 0x3B; setting keeps the bits of 0xC4.
    int32_t GetWindowOptions() const;
    void SetWindowOptions(int32_t value);
    void AddEmptyWindow1() { Window1.push_back(TWindow1Record::CreateDefault()); }

    // --- Formats -------------------------------------------------------------

    // The format tables as one bundle for the format records' operations.
    TCellFormatTables FormatTables()
    {
        return TCellFormatTables{Fonts, Formats, Styles, StyleXFs, CellXFs, Borders, Patterns};
    }
    // The resolved format of a cell XF; an index outside the list gives 0.
    void GetCellFormat(int32_t cellXF, TZvFormat& format);
    // The number-format text of a cell XF (empty: General).
    std::u16string GetCellFormatString(int32_t cellXF);
    // The resolved format of a style XF; an index outside the list gives 0.
    void GetStyleFormat(int32_t styleXF, TZvFormat& format);
    // Replaces the style XF of the named style, or appends one made from the
    // format; answers its index.
    int32_t SetStyleXF(const TZvFormat& format, std::u16string_view styleName);
    // The font of the "Normal" style's XF (style XF 0 when the style is
    // missing or its XF out of range; the first font without style XFs).
    TZvFont GetDefaultFont() const;

    // --- Palette (entries 0..55) ---------------------------------------------

    // Outside 0..55: XlsErr 31.
    TUIColor GetColorPalette(int32_t index) const;
    // The entry as a Lab colour, for nearest-colour searches; index as above.
    TLabColor GetColorPaletteLab(int32_t index) const { return GetPalette().GetLabColor(index); }
    TUIColor GetPaletteColorOrDefault(int32_t index, TUIColor defaultColor) const;
    bool PaletteContains(TUIColor color) const;
    // The workbook's palette record, else the default palette.
    const TPaletteRecord& GetPalette() const;
    // Makes the workbook's palette from the default one first; outside 0..55:
    // XlsErr 31, as the getter.
    void SetColorPalette(int32_t index, TUIColor color);

    // --- Workbook settings ---------------------------------------------------

    // The defaults below apply while the record is absent.
    bool HasMacros() const { return ObProj != nullptr; }
    // false drops OBPROJ and OBNOMACROS; true creates an empty OBPROJ.
    void SetHasMacros(bool value);
    // Text of the workbook's CODENAME; empty without one.
    std::u16string GetCodeName() const;
    // An empty text removes the record.
    void SetCodeName(std::u16string_view name);
    // BOOKBOOL bit 0 clear (true). The setters create BOOKBOOL.
    bool GetSaveExternalLinkValues() const { return !BookBool || BookBool->GetSaveExternalLinkValues(); }
    void SetSaveExternalLinkValues(bool value) { EnsureBookBool().SetSaveExternalLinkValues(value); }
    // BOOKBOOL bit 8 (false).
    bool GetHideBordersOfUnselectedTables() const { return BookBool && BookBool->GetHideBordersOfUnselectedTables(); }
    void SetHideBordersOfUnselectedTables(bool value) { EnsureBookBool().SetHideBordersOfUnselectedTables(value); }
    // BOOKBOOL bits 5-6 (0); only 0, 1 and 2 are stored.
    int32_t GetUpdateLinks() const { return BookBool ? BookBool->GetUpdateLinks() : 0; }
    void SetUpdateLinks(int32_t value) { EnsureBookBool().SetUpdateLinks(value); }
    // MTRSETTINGS: 0 single-threaded, -1 automatic (also without the
    // record), else the thread count. A negative count drops the record.
    int32_t GetCalcThreadCount() const { return MtrSettings ? MtrSettings->GetCalcThreadCount() : -1; }
    void SetCalcThreadCount(int32_t count);
    // FORCEFULLCALCULATION (false); false drops the record.
    bool GetForceFullCalculation() const { return ForceFullCalculation && ForceFullCalculation->GetValue(); }
    void SetForceFullCalculation(bool value);
    // COMPRESSPICTURES (false); false drops the record.
    bool GetCompressPictures() const { return CompressPictures && CompressPictures->GetValue(); }
    void SetCompressPictures(bool value);
    // COMPAT12 value 0 (true); true drops the record.
    bool GetCheckCompatibility() const { return !Compat12 || Compat12->GetCheckCompatibility(); }
    void SetCheckCompatibility(bool value);
    void ClearCountry() { Country.reset(); }

    // Any pivot cache, slicer cache or timeline cache kept for the workbook.
    bool HasPivotOrSlicerContent() const;
    // The package parts kept with their relationships go.
    void ClearPartsAndRelationships() { Package.OtherParts.clear(); }

    TCoreExcelFile* File;
    TFileEncryption FileEncryption;
    TMiscRecordList LelRecords;
    TBoundSheetList BoundSheets;
    TMiscRecordList FnGroups;
    TMiscRecordList WorkbookProtection;
    // The workbook password of an Open XML file stored as a salted hash.
    TPasswordHash WorkbookProtectionHash;
    TFontRecordList Fonts;
    TFormatRecordList Formats;
    TXFRecordList StyleXFs;
    TXFRecordList CellXFs;
    TDXFRecordList DXFs;
    TStyleRecordList Styles;
    TMiscRecordList TableStyles;
    TMiscRecordList XlsxTableStyles;
    TMiscRecordList PivotCacheRecords;
    TMiscRecordList XlsxPivotCaches;
    TXlsxTableCache TableCache;
    // The workbook's own table styles (Open XML styles part, or the
    // TABLESTYLE records of a binary file).
    TXlsxTableStyleRecordList XlsxTableStyleList;
    // The pivot caches of the workbook (timeline caches with them); those
    // of its x14 and x15 extensions, nil until such an extension is read.
    TXlsxPivotCacheList PivotCaches;
    std::unique_ptr<TXlsxPivotCacheList> PivotCachesX14;
    std::unique_ptr<TXlsxPivotCacheList> PivotCachesX15;
    std::u16string ConnectionsXml;
    TMiscRecordList DocRouteRecords;
    TMiscRecordList UserBViews;
    TMiscRecordList MetaDataRecords;
    TMiscRecordList References;
    // Sheets, names and links that formulas read as text refer to (Open XML
    // files); nil when the formulas come from records.
    std::shared_ptr<IFormulaGlobals> TextFormulaGlobals;
    // The function tokens every formula of the workbook points into (cells,
    // names, rules, the formula book); nil until formulas are read or made.
    std::shared_ptr<TFunctionCache> FunctionCache;
    // The sheet names alone, as conditional format texts are read against
    // them when a sheet is renamed: kept while the sheet list's names stamp
    // equals the one noted, so that a rename does not copy every name.
    std::shared_ptr<IFormulaGlobals> ConditionalFormulaSheets;
    uint64_t ConditionalFormulaSheetsStamp = 0;
    // Where the conditional format texts that may name a sheet stand, by the
    // folded sheet names they spell; the rename keeps it good for itself.
    std::shared_ptr<TConditionalFormulaPlaces> ConditionalFormulaPlaces;
    // Which holders of formulas reach each sheet through 3D references, so
    // that a range edit of one sheet reads those alone; it knows when it
    // stands.
    std::shared_ptr<TSheetReferenceHolders> SheetReferenceHolders;
    TMiscRecordList Names;
    TMiscRecordList RtdRecords;
    TMiscRecordList HeaderImageGroup;
    TMiscRecordList DrawingGroup;
    TSST SST;
    TMiscRecordList WebPubRecords;
    TMiscRecordList FeatHdrRecords;
    TMiscRecordList DConnRecords;
    // Where the link texts Open XML sheets keep (controls, shape texts)
    // name each sheet, by the folded names they spell: a rename reads those
    // alone. Kept while the formula holders stand still.
    std::shared_ptr<TKeptLinkPlaces> KeptLinkPlaces;
    // The sheets holding texts that name a name with its sheet's prefix
    // besides the rules (tables, Open XML controls and shape texts): a
    // deletion of sheets looks at those alone. Kept as KeptLinkPlaces is.
    std::shared_ptr<TSheetsHoldingNameTexts> SheetsHoldingNameTexts;
    TBorderList Borders;
    TPatternList Patterns;
    TMiscRecordList OtherRecords;
    bool IsTemplate = false;
    bool FullCalcOnLoad = false;
    int32_t WorkbookOption = 0;
    std::unique_ptr<TBiff8XFMap> XFMap;
    std::vector<std::u16string> SlicerCaches;
    std::vector<std::u16string> SlicerCachesX15;
    std::vector<std::u16string> TimelineCaches;
    TCalcOptions CalcOptions;
    TRecordPtr<TCodePageRecord> CodePage;
    TRecordPtr<TExcel9FileRecord> Excel9File;
    TRecordPtr<TObProjRecord> ObProj;
    TRecordPtr<TObNoMacrosRecord> ObNoMacros;
    TRecordPtr<TxBaseRecord> CodeName;
    std::u16string XlsxCodeName;
    TRecordPtr<TOleObjectSizeRecord> OleSize;
    std::vector<TRecordPtr<TWindow1Record>> Window1;
    bool Backup = false;
    uint16_t HideObj = 0;
    bool Date1904 = false;
    bool PrecisionAsDisplayed = false;
    bool RefreshAll = false;
    TRecordPtr<TBookBoolRecord> BookBool;
    TRecordPtr<TPaletteRecord> Palette;
    TRecordPtr<TClrtClientRecord> ClrtClient;
    bool UsesElfs = false;
    TRecordPtr<TMTRSettingsRecord> MtrSettings;
    TRecordPtr<TForceFullCalculationRecord> ForceFullCalculation;
    TRecordPtr<TCountryRecord> Country;
    TRecordPtr<TRecalcIdRecord> RecalcId;
    TRecordPtr<TWOptRecord> WOpt;
    TRecordPtr<TBookExtRecord> BookExt;
    TRecordPtr<TxBaseRecord> Theme;
    // The theme a loader read (a TThemeRecord of the drawing model, which
    // lives above this layer); empty for the built-in theme.
    std::shared_ptr<TRefCountObject> ThemeData;
    TRecordPtr<TCompressPicturesRecord> CompressPictures;
    TRecordPtr<TCompat12Record> Compat12;
    TRecordPtr<TGUIDTypeLibRecord> GuidTypeLib;
    std::vector<uint8_t> UserCustomization;
    // Custom XML, XML maps, the VBA project and the other kept package parts.
    TPackageExtras Package;
    bool InInterfaceBlock = false;
    TObjectId ObjectId;

private:
    TWindow1Record& FirstWindow1();
    TBookBoolRecord& EnsureBookBool();
    // What sheet edits change of the kept records, found without walking
    // every name and reference at each edit.
    TExternSheetIndex referenceSheets_;
    TNameSheetIndex nameSheets_, otherNameSheets_;
};

} // namespace zv
