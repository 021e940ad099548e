/*
 * Loads and keeps the workbook-wide records of a binary file: calculation options, sheet
 * directory, book views, cell formats, palette and settings. A load reads records in a loop until
 * the EOF, with a scope object lending the loader the state it collects XF extensions in; these
 * are applied before missing records are made and shared borders and fills are merged. Most
 * settings live in optional records: getters answer a default when the record is absent, and
 * setters create it on first use or drop it. Sheet insertion and deletion change the directory
 * first and then the lists that refer to sheets by position.
 */
#include "model/WorkbookGlobals.h"

#include <algorithm>
#include <bit>

#include "core/DefaultPalette.h"
#include "core/NumberConversions.h"
#include "core/ZuraVezException.h"
#include "core/ByteArray.h"
#include "core/ByteReader.h"
#include "core/CoreExcelFile.h"
#include "core/WorkbookColors.h"
#include "model/RecordLoader.h"
#include "model/RecordText.h"
#include "model/Sheet.h"
#include "model/SheetDeletion.h"

namespace zv {

namespace {

constexpr char16_t kNormalStyle[] = u"Normal";
constexpr int32_t kNameId = 0x0018, kNameCommentId = 0x0894;

// Hands the globals' loader state to the loader for one section and takes
// it back, also when the load fails.
class TWorkbookLoaderScope {
public:
    // The loader keeps a bare pointer to state_, so the scope must outlive every read of the
    // section. Copying is deleted because the loader would still point at the first object's
    // state, and the copy's destructor would detach it early.
    explicit TWorkbookLoaderScope(TBaseRecordLoader& loader) : loader_(loader)
    {
        state_.LoaderOption = loader.LoaderOption;
        loader_.SetWorkbookLoader(&state_);
    }
    ~TWorkbookLoaderScope() { loader_.SetWorkbookLoader(nullptr); }
    TWorkbookLoaderScope(const TWorkbookLoaderScope&) = delete;
    TWorkbookLoaderScope& operator=(const TWorkbookLoaderScope&) = delete;
    TWorkbookLoader& State() { return state_; }

private:
    TBaseRecordLoader& loader_;
    TWorkbookLoader state_;
};

} // namespace

// --- TCalcOptions ----------------------------------------------------------

void TCalcOptions::SetRefMode(int32_t value)
{
    // A record too short for its word is replaced by a zeroed two-byte one, since SetWord needs
    // both bytes to be there.
    if (!RefMode || RefMode->GetDataSize() < 2)
        RefMode = MakeRecord<TxBaseRecord>(RefModeId, std::vector<uint8_t>(2));
    RefMode->SetWord(0, static_cast<uint16_t>(value));
}

namespace {

constexpr int32_t kCalcCountId = 0x000C;
constexpr int32_t kCalcModeId = 0x000D;
constexpr int32_t kDeltaId = 0x0010;
constexpr int32_t kIterationId = 0x0011;

// The word of a one-word record; fallback when the record is absent, 0
// when its body is too short to hold the word.
int32_t WordOr(const TRecordPtr<TxBaseRecord>& record, int32_t fallback)
{
    if (!record)
        return fallback;
    return record->GetDataSize() >= 2 ? record->GetWord(0) : 0;
}

// Takes the record pointer by reference so that an absent or too short record can be replaced in
// place. A record that is long enough is kept, and only its first word changes.
void SetWordRecord(TRecordPtr<TxBaseRecord>& record, int32_t id, int32_t value)
{
    if (!record || record->GetDataSize() < 2)
        record = MakeRecord<TxBaseRecord>(id, std::vector<uint8_t>(2));
    record->SetWord(0, static_cast<uint16_t>(value));
}

} // namespace

// An absent record reads as 1, the value TWorkbook::SetR1C1 stores for false; 0 stands for R1C1.
int32_t TCalcOptions::GetRefMode() const { return WordOr(RefMode, 1); }

// The word is read as signed: 0xFFFF becomes -1 and is reported as 2, 0 stays 0, and everything
// else, including an absent record, is 1. A body too short for the word gives 0.
int32_t TCalcOptions::GetCalcMode() const
{
    const int32_t mode = static_cast<int16_t>(WordOr(CalcMode, 1));
    return mode == -1 ? 2 : mode == 0 ? 0 : 1;
}

// The inverse of GetCalcMode: 2 is stored as 0xFFFF and 0 as 0. Any other value is stored as 1, so
// 7 reads back as 1.
void TCalcOptions::SetCalcMode(int32_t value) { SetWordRecord(CalcMode, kCalcModeId, value == 2 ? 0xFFFF : value == 0 ? 0 : 1); }

// 100 when there is no record, but 0 when the record's body is too short.
int32_t TCalcOptions::GetIterationCount() const { return WordOr(CalcCount, 100); }

// Clamped before the cast to 16 bits, which would otherwise wrap: 70000 is stored as 65535 and not
// 4464, and -5 as 0.
void TCalcOptions::SetIterationCount(int32_t value) { SetWordRecord(CalcCount, kCalcCountId, std::clamp(value, 0, 0xFFFF)); }

// The flag records hold 1 for true; a short body reads as 0.
bool TCalcOptions::GetIterate() const { return WordOr(Iteration, 0) == 1; }

void TCalcOptions::SetIterate(bool value) { SetWordRecord(Iteration, kIterationId, value ? 1 : 0); }

// The body is an IEEE double of eight bytes. An absent record means 0.001, while one that is too
// short means 0.
double TCalcOptions::GetMaxChange() const
{
    if (!Delta)
        return 0.001;
    if (Delta->GetDataSize() < 8)
        return 0;
    return std::bit_cast<double>(TByteReader::Load64(Delta->GetData().data()));
}

void TCalcOptions::SetMaxChange(double value)
{
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    std::vector<uint8_t> body(8);
    // Lowest byte first, whatever the byte order of the machine: byte i takes bits 8*i to 8*i+7.
    for (int i = 0; i < 8; ++i)
        body[i] = static_cast<uint8_t>(bits >> (8 * i));
    Delta = MakeRecord<TxBaseRecord>(kDeltaId, std::move(body));
}

// An absent record counts as true, unlike Iteration, whose absence counts as false.
bool TCalcOptions::GetSaveRecalc() const { return WordOr(SaveRecalc, 1) == 1; }

// --- TWorkbookGlobals ------------------------------------------------------

TWorkbookGlobals::TWorkbookGlobals(TCoreExcelFile* file) : File(file) {}

TWorkbookGlobals::~TWorkbookGlobals()
{
    // Book views go from the last to the first.
    while (!Window1.empty())
        Window1.pop_back();
}

// Reads the globals section up to its EOF and then completes it. The BOF was read by the caller
// and is stored last, so a load that throws leaves the BOF as it was.
void TWorkbookGlobals::LoadFromStream(TBaseRecordLoader& loader, TRecordPtr<TBOFRecord> bof)
{
    {
        TWorkbookLoaderScope scope(loader);
        int32_t id;
        do {
            // The id is taken before the read because ReadRecord moves the loader on to the next
            // record.
            id = loader.GetRecordId();
            // A record pending at the stream's end is read; pending there
            // still, the loader stands in no EOF.
            const bool pendingAtEnd = loader.Eof() && id != TEOFRecord::RecordId;
            loader.ReadRecord(true);
            if (id != TEOFRecord::RecordId) {
                if (pendingAtEnd && loader.Eof() && loader.GetRecordId() != TEOFRecord::RecordId)
                    RaiseInvalidFileError();
                CheckEndOfStream(loader, false, false);
            }
            // The loader puts an EOF in when the next sheet's BOF comes
            // first.
        } while (id != TEOFRecord::RecordId && !GetEOF());
        // Must run inside the scope, as the extension records are held in its state. MakeXFsUnique
        // comes last so that it also covers XFs changed by the extensions or added by
        // EnsureRequiredRecords.
        ApplyXFExtensions(scope.State());
        // No BOF is made here: the caller's is set below.
        EnsureRequiredRecords(false);
        Styles.EnsureOutlineStyles();
        MakeXFsUnique();
    }
    if (bof)
        SetBOF(std::move(bof));
}

// Adds only what is absent, so records that were loaded are kept. Afterwards there is an EOF, at
// least one book view, a default cell XF, the Normal style and at least one font.
void TWorkbookGlobals::EnsureRequiredRecords(bool createBof)
{
    if (createBof && !GetBOF())
        SetBOF(TBOFRecord::CreateGlobalsBof(4, -1));
    if (!GetEOF())
        SetEOF(MakeRecord<TEOFRecord>());
    if (Window1.empty())
        AddEmptyWindow1();
    TCellFormatTables tables = FormatTables();
    CellXFs.EnsureDefaultCellXF(tables);
    TXFRecordList::EnsureNormalStyle(Styles);
    if (Fonts.Count() == 0)
        Fonts.AddFontRecord(TFontRecord::CreateFromFontFlag(TZvFont::CreateDefault(), false));
}

// Does nothing without an XFMap, or when XFExtensionsApply turns down the checksum, the record
// count or the loader option collected during the load. The cast yields nil when File is nil or
// has no workbook colors, so the callee is given a nil palette source then.
void TWorkbookGlobals::ApplyXFExtensions(const TWorkbookLoader& state)
{
    if (!XFMap ||
        !XFExtensionsApply(state.XFCRC.get(), state.XFChecksum, state.XFExtRecords.Count(), state.LoaderOption))
        return;
    TCellFormatTables tables = FormatTables();
    XFMap->ApplyExtensions(state.XFExtRecords, tables, dynamic_cast<const IWorkbookColors*>(File));
}

// Points every cell and style XF at the index MakeUnique returns for its border and fill, so that
// equal entries are referred to by one index.
void TWorkbookGlobals::MakeXFsUnique()
{
    for (TXFRecordList* list : {&CellXFs, &StyleXFs}) {
        for (int32_t i = 0; i < list->Count(); ++i) {
            const TXFRecord* xf = list->GetXF(i);
            if (!xf)
                continue;
            int32_t border = Borders.MakeUnique(xf->BorderIndex);
            int32_t fill = Patterns.MakeUnique(xf->FillIndex);
            // Both indexes are worked out before the XF is replaced, and an XF that already uses
            // them is left alone.
            if (border != xf->BorderIndex || fill != xf->FillIndex)
                list->ReplaceXF(i, [&](TXFRecord& x) {
                    x.BorderIndex = border;
                    x.FillIndex = fill;
                });
        }
    }
}

// Takes ownership of the record and files it by id first: a NAME inside the interface block still
// goes to Names, not to FileEncryption.
void TWorkbookGlobals::AddOtherRecord(TRecordPtr<TBaseRecord> record)
{
    // Every loader keeps its NAME and NAMECMT records here, in file order:
    // a name's position is what formulas store.
    if (record->GetId() == kNameId || record->GetId() == kNameCommentId)
        Names.Add(std::move(record));
    else if (InInterfaceBlock)
        FileEncryption.Records.Add(std::move(record));
    else
        OtherRecords.Add(std::move(record));
}

// Maps a cell XF index to its position in a list where the style XFs come first. A negative index
// gives 0 and cell XF 0 always gives 15; with 20 style XFs and offset 1, cell XF 3 gives 3 + 20 +
// 1 = 24.
int32_t TWorkbookGlobals::CellXFToBiff8(int32_t cellXF, int32_t offset) const
{
    if (cellXF < 0)
        return 0;
    if (cellXF == 0)
        return 15;
    return cellXF + StyleXFs.Count() + offset;
}

// --- Sheet directory -------------------------------------------------------

void TWorkbookGlobals::InsertSheets(int32_t position, int32_t options, int32_t count, std::u16string_view baseName)
{
    // A position equal to SheetCount() is allowed and appends.
    if (position < 0 || position > SheetCount())
        RaiseXlsAdapterError(XlsErr::InvalidSheetNumber, {position, 0, SheetCount()});
    // Each free name is looked up after the previous sheet went in, so the new sheets get
    // different names.
    for (int32_t i = 0; i < count; ++i)
        BoundSheets.Insert(position + i, TBoundSheetRecord::CreateFromName(options, BoundSheets.FirstFreeName(baseName), 0));
    // References, names and the other records hold sheet positions too; all three get the same
    // position and count as the directory, or they would point at the wrong sheets.
    referenceSheets_.InsertSheets(References, position, count);
    nameSheets_.InsertSheets(Names, position, count);
    otherNameSheets_.InsertSheets(OtherRecords, position, count);
}

void TWorkbookGlobals::DeleteSheets(int32_t index, int32_t count)
{
    // Checked before anything is changed, so a refused deletion leaves the workbook whole.
    if (HasMacros())
        RaiseXlsAdapterError(XlsErr::CannotDeleteSheetsWithMacros);
    // The number of sheets that really go, computed while the directory is still complete. With 5
    // sheets, index 3 and count 4 it is min(4, 5 - 3) = 2.
    const int32_t deleted = std::clamp(count, 0, SheetCount() - std::clamp(index, 0, SheetCount()));
    BoundSheets.Delete(index, count);
    referenceSheets_.DeleteSheets(References, index, deleted);
    nameSheets_.DeleteSheets(Names, index, deleted);
    otherNameSheets_.DeleteSheets(OtherRecords, index, deleted);
}

// --- Book views ------------------------------------------------------------

TWindow1Record& TWorkbookGlobals::FirstWindow1()
{
    // The setters come through here and create a view when there is none; the getters don't, and
    // answer 0 instead.
    if (Window1.empty())
        AddEmptyWindow1();
    return *Window1.front();
}

int32_t TWorkbookGlobals::ActiveSheet() const { return Window1.empty() ? 0 : Window1.front()->GetActiveSheet(); }

void TWorkbookGlobals::SetActiveSheet(int32_t index) { FirstWindow1().SetActiveSheet(index); }

int32_t TWorkbookGlobals::FirstTab() const { return Window1.empty() ? 0 : Window1.front()->GetFirstTab(); }

void TWorkbookGlobals::SetFirstTab(int32_t index) { FirstWindow1().SetFirstTab(index); }

int32_t TWorkbookGlobals::GetWindowOptions() const
{
    return Window1.empty() ? 0 : Window1.front()->GetOptions() & 0x3B;
}

void TWorkbookGlobals::SetWindowOptions(int32_t value)
{
    TWindow1Record& w = FirstWindow1();
    // Replaces only the bits of 0x3B, the ones GetWindowOptions reports, and keeps bits 2, 6 and
    // 7. Stored 0x44 with value 0x3F gives 0x44 | 0x3B = 0x7F.
    w.SetOptions((w.GetOptions() & 0xC4) | (value & 0x3B));
}

// --- Formats ---------------------------------------------------------------

void TWorkbookGlobals::GetCellFormat(int32_t cellXF, TZvFormat& format)
{
    // The zv:: is needed: the member of the same name hides the free function.
    zv::GetCellFormat(FormatTables(), cellXF, format);
}

std::u16string TWorkbookGlobals::GetCellFormatString(int32_t cellXF)
{
    return zv::GetCellFormatString(FormatTables(), cellXF);
}

void TWorkbookGlobals::GetStyleFormat(int32_t styleXF, TZvFormat& format)
{
    zv::GetStyleFormat(FormatTables(), styleXF, format);
}

int32_t TWorkbookGlobals::SetStyleXF(const TZvFormat& format, std::u16string_view styleName)
{
    TCellFormatTables tables = FormatTables();
    return zv::SetStyleXF(tables, format, styleName);
}

// The font of the Normal style, found through its style XF. Each missing link has a fallback: no
// fonts gives the built-in default, no style XFs gives font 0, and a style index outside the list,
// such as 30 with 20 style XFs, gives style XF 0.
TZvFont TWorkbookGlobals::GetDefaultFont() const
{
    if (Fonts.Count() == 0)
        return TZvFont::CreateDefault();
    if (StyleXFs.Count() == 0)
        return Fonts.GetItem(0)->Font;
    int32_t xf = Styles.FindStyleXF(kNormalStyle);
    if (xf < 0 || xf >= StyleXFs.Count())
        xf = 0;
    const TXFRecord* record = StyleXFs.GetXF(xf);
    int32_t position = record ? record->GetFontPosition(Fonts.Count()) : 0;
    return Fonts.GetItem(position)->Font;
}

// --- Palette ---------------------------------------------------------------

const TPaletteRecord& TWorkbookGlobals::GetPalette() const { return Palette ? *Palette : GetDefaultPalette(); }

TUIColor TWorkbookGlobals::GetColorPalette(int32_t index) const { return GetPalette().GetColor(index); }

TUIColor TWorkbookGlobals::GetPaletteColorOrDefault(int32_t index, TUIColor defaultColor) const
{
    // Answers the default for an index outside the palette, which GetColor would otherwise have to
    // deal with.
    if (index < 0 || index >= PaletteColorCount)
        return defaultColor;
    return GetColorPalette(index);
}

bool TWorkbookGlobals::PaletteContains(TUIColor color) const { return GetPalette().ContainsColor(color); }

void TWorkbookGlobals::SetColorPalette(int32_t index, TUIColor color)
{
    GetDefaultPalette().GetColor(index);  // checks the index before the palette is made
    // The default palette is shared, so the first change works on a clone of it.
    if (!Palette)
        Palette = StaticRecordCast<TPaletteRecord>(GetDefaultPalette().Clone());
    Palette->SetColor(index, color);
}

// --- Workbook settings -----------------------------------------------------

bool TWorkbookGlobals::HasPivotOrSlicerContent() const
{
    // Accepts nil because the X14 and X15 lists are optional, whereas PivotCaches is a direct
    // member.
    auto any = [](const TXlsxPivotCacheList* list) { return list && list->Count() > 0; };
    return any(&PivotCaches) || any(PivotCachesX14.get()) || any(PivotCachesX15.get()) || !SlicerCaches.empty() ||
           !SlicerCachesX15.empty() || !TimelineCaches.empty();
}

// False drops both records. True creates a default ObProj only when there is none, so an existing
// one keeps its content, and ObNoMacros is not touched.
void TWorkbookGlobals::SetHasMacros(bool value)
{
    if (!value) {
        ObProj.reset();
        ObNoMacros.reset();
    } else if (!ObProj) {
        ObProj = TObProjRecord::CreateDefault();
    }
}

std::u16string TWorkbookGlobals::GetCodeName() const { return CodeNameText(CodeName.get()); }

void TWorkbookGlobals::SetCodeName(std::u16string_view name) { CodeName = NewCodeNameRecord(name); }

TBookBoolRecord& TWorkbookGlobals::EnsureBookBool()
{
    if (!BookBool)
        BookBool = TBookBoolRecord::CreateDefault();
    return *BookBool;
}

void TWorkbookGlobals::SetCalcThreadCount(int32_t count)
{
    // A negative count removes the record; 0 and above are stored in it.
    if (count < 0) {
        MtrSettings.reset();
        return;
    }
    if (!MtrSettings)
        MtrSettings = TMTRSettingsRecord::CreateDefault();
    MtrSettings->SetCalcThreadCount(count);
}

// False is expressed by having no record. For true the value is set even on an existing record, as
// that one may hold false.
void TWorkbookGlobals::SetForceFullCalculation(bool value)
{
    if (!value) {
        ForceFullCalculation.reset();
        return;
    }
    if (!ForceFullCalculation)
        ForceFullCalculation = TForceFullCalculationRecord::CreateDefault();
    ForceFullCalculation->SetValue(true);
}

void TWorkbookGlobals::SetCompressPictures(bool value)
{
    if (!value) {
        CompressPictures.reset();
        return;
    }
    if (!CompressPictures)
        CompressPictures = TCompressPicturesRecord::CreateDefault();
    CompressPictures->SetValue(true);
}

// The other way round from the setters above: true removes the record, and only false needs one.
void TWorkbookGlobals::SetCheckCompatibility(bool value)
{
    if (value) {
        Compat12.reset();
        return;
    }
    if (!Compat12)
        Compat12 = TCompat12Record::CreateDefault();
    Compat12->SetCheckCompatibility(false);
}

} // namespace zv
