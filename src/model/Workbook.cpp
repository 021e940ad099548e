#include "model/Workbook.h"

#include <algorithm>
#include <set>

#include "core/NumberConversions.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "model/BoundSheet.h"

namespace zv {

TWorkbook::TWorkbook(TCoreExcelFile* file, TFileProps* fileProps)
    : FileProps(fileProps),
      Globals(std::make_unique<TWorkbookGlobals>(file)),
      Sheets(std::make_unique<TSheetList>()),
      file_(file)
{
}

TWorkbook::~TWorkbook()
{
    // Sheets refer to the globals.
    Sheets.reset();
    Globals.reset();
}

void TWorkbook::Rebind(TCoreExcelFile* file)
{
    file_ = file;
    Globals->File = file;
}

void TWorkbook::Clear()
{
    FreeAndClear(Sheets);
    Sheets = std::make_unique<TSheetList>();
    FreeAndClear(Globals);
    Globals = std::make_unique<TWorkbookGlobals>(file_);
    Loaded = false;
}

std::unique_ptr<TSheet> TWorkbook::NewSheetForBof(int32_t bofType)
{
    TWorkbookGlobals* g = Globals.get();
    switch (bofType) {
    case TBOFRecord::TypeWorksheet:
        return std::make_unique<TWorkSheet>(g, false, false, NewSheetGuid());
    case TBOFRecord::TypeChart:
        return std::make_unique<TZvChart>(g, false, false, NewSheetGuid());
    case TBOFRecord::TypeMacroSheet:
        return std::make_unique<TMacroSheet>(g, false, false, NewSheetGuid());
    default:
        return std::make_unique<TZvUnsupportedSheet>(g, false, false, NewSheetGuid());
    }
}

std::unique_ptr<TSheet> TWorkbook::NewEmptyWorkSheet()
{
    auto sheet = std::make_unique<TWorkSheet>(Globals.get(), false, false, NewSheetGuid());
    sheet->EnsureRequiredRecords();
    return sheet;
}

void TWorkbook::AddEmptySheets(int32_t count)
{
    while (Sheets->Count() < count)
        Sheets->Add(NewEmptyWorkSheet());
}

// --- Binary load -----------------------------------------------------------

void TWorkbook::LoadFromStream(TBinRecordLoader& loader, std::u16string* openPassword)
{
    Loaded = false;
    Globals->Patterns.EnsureDefaultFills();
    LoadSections(loader);
    if (loader.HasGlobalsSection()) {
        if (!Loaded)
            RaiseInvalidFileError();
        // One sheet per BOUNDSHEET record, also when the stream ended before
        // the last sections: the rest of the model indexes both alike.
        AddEmptySheets(Globals->SheetCount());
    }
    AfterLoad(openPassword, loader.OpeningPassword());
}

namespace {

// A section type files hold: globals, module, worksheet, chart, macro sheet
// or workspace. Another is a damaged BOF.
bool IsSectionType(int32_t bofType)
{
    switch (bofType) {
    case TBOFRecord::TypeGlobals:
    case 0x0006:
    case TBOFRecord::TypeWorksheet:
    case TBOFRecord::TypeChart:
    case TBOFRecord::TypeMacroSheet:
    case 0x0100:
        return true;
    default:
        return false;
    }
}

// The sheet type a BOUNDSHEET gives in its option word's high byte for a
// section type; -1 for a section that is no sheet.
int32_t SheetTypeOfSection(int32_t bofType)
{
    switch (bofType) {
    case TBOFRecord::TypeWorksheet: return 0;
    case TBOFRecord::TypeMacroSheet: return 1;
    case TBOFRecord::TypeChart: return 2;
    case 0x0006: return 6;  // module
    // A section of another kind is kept as read; its entry says worksheet.
    default: return 0;
    }
}

} // namespace

// The directory's sheet offsets for one load, kept in step as sheets no
// BOUNDSHEET names join it: a file of many such sections would otherwise
// walk the whole directory for each.
struct TWorkbook::TDirectoryOffsets {
    std::set<int64_t> At;
    // Every offset lies inside the stream, rising in directory order.
    bool Rising = true;
    // The directory's size when taken: at another size they are taken again.
    int32_t Of = -1;

    void Take(const TBoundSheetList& sheets, int64_t size)
    {
        At.clear();
        Rising = true;
        int64_t last = -1;
        for (int32_t i = 0; i < sheets.Count(); ++i) {
            const int64_t at = sheets.GetItem(i)->GetStreamPosition();
            At.insert(at);
            if (at <= last || (size >= 0 && at >= size))
                Rising = false;
            last = at;
        }
        Of = sheets.Count();
    }
};

bool TWorkbook::IsUnnamedSection(const TBinRecordLoader& loader, int64_t offset, bool offsetsMatched,
                                 TDirectoryOffsets& directory) const
{
    if (offset < 0 || !loader.HasGlobalsSection() || !Loaded)
        return false;
    const TBoundSheetList& sheets = Globals->BoundSheets;
    // A directory that names no sheet lost it: a workbook holds one.
    if (sheets.Count() == 0)
        return true;
    const int32_t next = Sheets->Count();
    // The sheet next in the directory must lie further on: with offsets
    // that name no BOF at all the sections are taken in order, as before.
    if (next < sheets.Count() && sheets.GetItem(next)->GetStreamPosition() <= offset)
        return false;
    if (directory.Of != sheets.Count())
        directory.Take(sheets, loader.StreamSize());
    if (directory.At.contains(offset))
        return false;
    if (loader.LostSheetRecords > 0)
        return true;
    // Else the directory must be sound to lack a sheet: every sheet so far
    // where it said (the first section has none before it), and its offsets
    // rising within the stream. A damaged offset breaks that and is passed
    // over, as before.
    if (!offsetsMatched)
        return false;
    return directory.Rising;
}

void TWorkbook::NameUnnamedSection(TBinRecordLoader& loader, int64_t offset, int32_t sheetType,
                                   TDirectoryOffsets& directory)
{
    const int32_t index = Sheets->Count();
    std::u16string name = Globals->BoundSheets.FirstFreeName(GetXlsMessage(XlsErr::DefaultSheetName));
    // The directory's positions are those the file's references count
    // with: the sheet takes back the place it had.
    TBoundSheetList& sheets = Globals->BoundSheets;
    const bool taken = directory.Of == sheets.Count();
    sheets.Insert(index, TBoundSheetRecord::CreateFromName(sheetType << 8, name, static_cast<uint32_t>(offset)));
    if (taken) {
        // The new offset must lie between its neighbours for the offsets to
        // keep rising.
        const int64_t size = loader.StreamSize();
        const bool between = (index == 0 || sheets.GetItem(index - 1)->GetStreamPosition() < offset) &&
                             (index + 1 >= sheets.Count() || offset < sheets.GetItem(index + 1)->GetStreamPosition()) &&
                             (size < 0 || offset < size);
        directory.At.insert(offset);
        directory.Rising = directory.Rising && between;
        directory.Of = sheets.Count();
    }
    if (loader.LostSheetRecords > 0)
        --loader.LostSheetRecords;
    ReportInvalidValue(u"The sheet whose BOF stands at offset " + IntToStr(offset) +
                           u" is named by no BOUNDSHEET record; it was loaded as \"" + name + u"\".",
                       loader.ReportFileName());
}

int32_t TWorkbook::SheetNamingOffset(const TBinRecordLoader& loader, int64_t offset) const
{
    if (offset < 0 || !Loaded || !loader.HasGlobalsSection())
        return -1;
    const int32_t next = Sheets->Count();
    return next < Globals->SheetCount() && Globals->BoundSheets.GetItem(next)->GetStreamPosition() == offset ? next
                                                                                                              : -1;
}

TRecordPtr<TBOFRecord> TWorkbook::SubstituteBof(const TBinRecordLoader& loader, int32_t sheet, int64_t offset,
                                                const std::u16string& what)
{
    int32_t type = TBOFRecord::TypeWorksheet;
    switch (Globals->BoundSheets.GetItem(sheet)->GetOptions() >> 8) {
    case 1: type = TBOFRecord::TypeMacroSheet; break;
    case 2: type = TBOFRecord::TypeChart; break;
    case 6: type = 0x0006; break;  // module
    default: break;
    }
    ReportInvalidValue(u"The BOF of the sheet \"" + Globals->GetSheetName(sheet) + u"\" at offset " +
                           IntToStr(offset) + u" " + what + u"; the sheet was read as its BOUNDSHEET gives it.",
                       loader.ReportFileName());
    const TRecordPtr<TxBaseRecord> like = MakeRecord<TxBaseRecord>(
        TBOFRecord::RecordId, std::vector<uint8_t>{0x00, 0x06, static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8)});
    return TBOFRecord::CreateBofLike(*like);
}

void TWorkbook::LoadSections(TBinRecordLoader& loader)
{
    IVirtualReader* reader = loader.GetVirtualReader();
    loader.ReadHeader();
    bool afterGlobals = false;
    // Every sheet so far stood at the offset its BOUNDSHEET gives.
    bool offsetsMatched = true;
    TDirectoryOffsets directory;
    while (!loader.Eof() && loader.GetRecordId() != 0) {
        int32_t id = loader.GetRecordId();
        const int64_t offset = loader.RecordOffset();
        // Past the sheets the directory names only a sheet it lacks loads.
        const bool pastDirectory = Loaded && Globals->SheetCount() > 0 && Sheets->Count() >= Globals->SheetCount();
        if (pastDirectory && (id != TBOFRecord::RecordId || reader))
            break;
        TRecordPtr<TBOFRecord> bof;
        const int32_t named = reader ? -1 : SheetNamingOffset(loader, offset);
        if (!Loaded && Sheets->Count() == 0 && offset == 0 && loader.HasGlobalsSection() &&
            id != TBOFRecord::RecordId && id != TEOFRecord::RecordId) {
            // A workbook stream starts with its globals: they lost their
            // BOF, and are read from their first record.
            ReportInvalidValue(u"The workbook stream starts without the globals' BOF, at a record of id " +
                                   IntToStr(id) + u"; the globals were read from there.",
                               loader.ReportFileName());
            bof = TBOFRecord::CreateGlobalsBof(4, -1);
            id = TBOFRecord::RecordId;
        } else if (named >= 0 && id != TBOFRecord::RecordId && id != TEOFRecord::RecordId) {
            // The sheet's first record stands where its BOF should: the
            // sheet loads from it.
            bof = SubstituteBof(loader, named, offset, u"is missing");
            id = TBOFRecord::RecordId;
        } else {
            try {
                bof = loader.LoadBofRecord();
            } catch (const EZuraVezXlsAdapterException& e) {
                const bool firstBof = !Loaded && Sheets->Count() == 0 && offset == 0 && loader.HasGlobalsSection();
                if ((named < 0 && !firstBof) || id != TBOFRecord::RecordId || !loader.RaisedAt(e, offset))
                    throw;
                if (named >= 0) {
                    bof = SubstituteBof(loader, named, offset, u"does not read (" + e.Message() + u")");
                } else {
                    // A first BOF cut short: the stream starts with its globals.
                    // (A version of an older format keeps its own answer.)
                    if (e.ErrorCode() == XlsErr::UnsupportedOldVersion)
                        throw;
                    ReportInvalidValue(u"The BOF at offset 0 does not read (" + e.Message() +
                                           u"); it was read as the workbook globals' BOF.",
                                       loader.ReportFileName());
                    bof = TBOFRecord::CreateGlobalsBof(4, -1);
                }
            }
            // The stream's first BOF of a type no section has: a workbook
            // stream starts with its globals.
            if (!Loaded && Sheets->Count() == 0 && offset == 0 && loader.HasGlobalsSection() && bof &&
                !IsSectionType(bof->BofType())) {
                ReportInvalidValue(u"The BOF at offset 0 gives the type " + IntToStr(bof->BofType()) +
                                       u", which no section has; it was read as the workbook globals' BOF.",
                                   loader.ReportFileName());
                std::vector<uint8_t> body(bof->GetData().begin(), bof->GetData().end());
                body[2] = static_cast<uint8_t>(TBOFRecord::TypeGlobals);
                body[3] = 0;
                bof = TBOFRecord::Create(TBOFRecord::RecordId, std::move(body));
            }
            // A type no section has, where the sheet list names a worksheet:
            // its cells are read. (Files name other sheets with such types,
            // which are kept as read.)
            if (named >= 0 && bof && !IsSectionType(bof->BofType()) &&
                (Globals->BoundSheets.GetItem(named)->GetOptions() >> 8) == 0)
                bof = SubstituteBof(loader, named, offset,
                                    u"gives the type " + IntToStr(bof->BofType()) + u", which no section has");
        }
        int32_t unnamedType = bof && bof->BofType() != TBOFRecord::TypeGlobals ? SheetTypeOfSection(bof->BofType()) : -1;
        if (unnamedType >= 0 && !IsUnnamedSection(loader, offset, offsetsMatched, directory))
            unnamedType = -1;
        if (pastDirectory && unnamedType < 0)
            break;
        if (id == TBOFRecord::RecordId || afterGlobals) {
            if (afterGlobals) {
                reader->ResetSheet();
                int32_t nextInFile = Sheets->Count();
                int32_t index = 0;
                if (!NextSheetToRead(reader, index))
                    break;
                // A sheet the directory lacks is passed over: the reader
                // asks for sheets by their names.
                if (index > nextInFile || !bof || unnamedType >= 0) {
                    loader.SeekToSheet(index, *Globals);
                    loader.ReadHeader();
                    bof.reset();
                    bof = loader.LoadBofRecord();
                    if (!bof)
                        RaiseInvalidFileError();
                    unnamedType = -1;
                }
            }
            if (!bof)
                RaiseInvalidFileError();
            loader.CurrentSheetIndex = Sheets->Count();
            if (bof->BofType() == TBOFRecord::TypeGlobals) {
                // A second globals section would add its records to the first.
                if (Loaded)
                    RaiseInvalidFileError();
                Globals->LoadFromStream(loader, std::move(bof));
                Loaded = true;
                if (reader) {
                    reader->StartReading();
                    afterGlobals = true;
                }
            } else {
                if (unnamedType >= 0)
                    NameUnnamedSection(loader, offset, unnamedType, directory);
                else if (Loaded && Sheets->Count() < Globals->SheetCount() &&
                         Globals->BoundSheets.GetItem(Sheets->Count())->GetStreamPosition() != offset)
                    offsetsMatched = false;
                // Sheets exist only as entries of the globals' directory.
                if (loader.HasGlobalsSection() && (!Loaded || Globals->SheetCount() == 0))
                    RaiseInvalidFileError();
                std::unique_ptr<TSheet> sheet = NewSheetForBof(bof->BofType());
                TSheet* loading = sheet.get();
                Sheets->Add(std::move(sheet));
                loading->LoadFromStream(loader, std::move(bof));
            }
            if (reader) {
                if (reader->StopAll()) {
                    AddEmptySheets(Globals->SheetCount());
                    break;
                }
                if (!reader->StopRequested() && Sheets->Count() > 0)
                    reader->SheetReached(Sheets->Count());
            }
        } else if (id != TEOFRecord::RecordId) {
            // Only BOF and EOF records stand between sections.
            RaiseInvalidFileError();
        }
        // Sheets the directory lost may follow its last one.
        if (Globals->SheetCount() > 0 && Sheets->Count() >= Globals->SheetCount() &&
            (reader || (loader.LostSheetRecords == 0 && !offsetsMatched)))
            break;
        // Formats without a globals section hold one worksheet; their loader
        // registers it in the directory afterwards.
        if (!loader.HasGlobalsSection() && Sheets->Count() > 0)
            break;
    }
}

bool TWorkbook::NextSheetToRead(IVirtualReader* reader, int32_t& index)
{
    index = Sheets->Count();
    if (!reader)
        return true;
    std::u16string name = reader->NextSheetName();
    if (reader->StopAll() || name.empty()) {
        AddEmptySheets(Globals->SheetCount());
        return false;
    }
    int32_t n = Globals->BoundSheets.Names().GetSheetIndex(name);
    if (n < Sheets->Count())
        RaiseXlsAdapterError(XlsErr::SheetAlreadyProcessed, {name});
    if (n > Sheets->Count()) {
        AddEmptySheets(n);
        index = n;
    }
    reader->ClearStopRequest();
    return true;
}

void TWorkbook::AfterLoad(std::u16string* openPassword, const std::u16string* loaderPassword)
{
    Globals->SST.ClearIndex();
    for (int32_t i = 0; i < Sheets->Count(); ++i)
        Sheets->GetSheet(i)->DropEmptyRowRecords();
    if (openPassword && loaderPassword)
        *openPassword = *loaderPassword;
    Loaded = true;
}

// --- Open XML load ---------------------------------------------------------

void TWorkbook::LoadFromXlsx(IXlsxPartLoader& loader, std::u16string* openPassword, bool& macroEnabled)
{
    Loaded = false;
    LoadXlsxParts(loader, macroEnabled);
    // After the styles part, so that the file's own fills keep their indexes.
    Globals->Patterns.EnsureDefaultFills();
    AfterLoad(openPassword, loader.OpeningPassword());
}

void TWorkbook::LoadXlsxParts(IXlsxPartLoader& loader, bool& macroEnabled)
{
    IVirtualReader* reader = loader.GetVirtualReader();
    macroEnabled = false;
    loader.ReadTheme(*this);
    loader.ReadWorkbookPart(*this, macroEnabled);
    loader.ReadDocumentProperties(*this);
    loader.ReadCustomParts(*this);
    for (int32_t i = 0; i < loader.ExternalLinkCount(); ++i)
        loader.ReadExternalLink(*this, i);
    loader.ReadDefinedNames(*this);
    loader.ReadStyles(*this);
    loader.ReadConnections(*this);
    loader.ReadXmlMaps(*this);
    Globals->EnsureRequiredRecords(true);
    Globals->MakeXFsUnique();
    Loaded = true;
    if (Globals->SheetCount() == 0)
        RaiseInvalidFileError();
    if (reader) {
        reader->StartReading();
        if (reader->StopAll()) {
            AddEmptySheets(Globals->SheetCount());
            return;
        }
    }
    loader.ReadSharedStrings(*this);
    for (;;) {
        if (reader)
            reader->ResetSheet();
        int32_t index = 0;
        if (!NextSheetToRead(reader, index) || index >= Globals->SheetCount())
            break;
        int32_t before = Sheets->Count();
        loader.ReadSheet(*this, index, Globals->GetSheetRelId(index));
        // Exactly one sheet per part keeps the sheets in step with the
        // directory; a part the loader skipped is an empty worksheet.
        if (Sheets->Count() == before)
            Sheets->Add(NewEmptyWorkSheet());
        else if (Sheets->Count() != before + 1)
            RaiseInvalidFileError();
        Sheets->GetSheet(Sheets->Count() - 1)->EnsureRequiredRecords();
        if (reader && !reader->StopRequested())
            reader->SheetReached(index + 1);
    }
    loader.AfterSheets(*this);
    loader.ReadVbaProject(*this);
}

// --- Sheets ----------------------------------------------------------------

int32_t TWorkbook::SheetKind(int32_t index) const { return Sheets->GetSheet(index)->SheetKind(); }

bool TWorkbook::IsWorkSheet(int32_t index) const
{
    return dynamic_cast<TWorkSheet*>(Sheets->GetSheet(index)) != nullptr;
}

TWorkSheet* TWorkbook::GetWorkSheet(int32_t index) const
{
    return dynamic_cast<TWorkSheet*>(Sheets->GetSheet(index));
}

bool TWorkbook::FindSheet(std::u16string_view name, int32_t& index) const
{
    index = Globals->BoundSheets.IndexOf(name);
    return index >= 0;
}

void TWorkbook::SetActiveSheet(int32_t index)
{
    Sheets->SelectOnly(index);
    Globals->SetFirstTab(0);
    Globals->SetActiveSheet(index);
}

void TWorkbook::DeleteSheets(int32_t index, int32_t count)
{
    if (index < 0 || index > Sheets->Count())
        RaiseXlsAdapterError(XlsErr::InvalidSheetNumber, {index, 0, Sheets->Count()});
    if (Globals->HasMacros())
        RaiseXlsAdapterError(XlsErr::CannotDeleteSheetsWithMacros);
    Globals->DeleteSheets(index, count);
    for (int32_t i = index; i < std::min(Sheets->Count(), index + std::max(count, 0)); ++i)
        Globals->TableCache.RemoveTables(Sheets->GetSheet(i)->XlsxTableList);
    Sheets->DeleteSheets(index, count);
}

void TWorkbook::InsertAndCopySheets(bool /*copyNames*/, int32_t sourceIndex, TWorkbook* sourceWorkbook, int32_t count,
                                    int32_t position)
{
    TWorkbook* source = !sourceWorkbook || sourceIndex == -1 ? this : sourceWorkbook;
    if (sourceIndex < -1 || sourceIndex >= source->Sheets->Count())
        RaiseXlsAdapterError(XlsErr::InvalidSheetNumber, {sourceIndex, -1, source->Sheets->Count() - 1});
    if (position < 0 || position > Sheets->Count())
        RaiseXlsAdapterError(XlsErr::InvalidSheetNumber, {position, 0, Sheets->Count()});
    if (count <= 0)
        return;

    TSheet* sourceSheet = sourceIndex >= 0 ? source->Sheets->GetSheet(sourceIndex) : nullptr;
    int32_t options = sourceIndex >= 0 ? source->Globals->GetSheetOptions(sourceIndex) : 0;
    // Within one workbook the source moves behind the inserted sheets.
    int32_t sourceFormulaSheet = source == this && sourceIndex >= position ? sourceIndex + count : sourceIndex;

    Globals->InsertSheets(position, options, count, GetXlsMessage(XlsErr::DefaultSheetName));
    TSheetInfo info(-1, -1, -1, source->Globals.get(), Globals.get(), sourceSheet, nullptr, false);
    for (int32_t i = 0; i < count; ++i) {
        info.InsSheet = position + i;
        info.SourceFormulaSheet = sourceFormulaSheet;
        info.DestFormulaSheet = position + i;
        info.DestSheet = nullptr;
        if (!sourceSheet) {
            Sheets->Insert(position + i, NewEmptyWorkSheet());
            continue;
        }
        std::unique_ptr<TSheet> copy = sourceSheet->Clone(info);
        TSheet* inserted = copy.get();
        Sheets->Insert(position + i, std::move(copy));
        info.DestSheet = inserted;
    }
}

} // namespace zv
