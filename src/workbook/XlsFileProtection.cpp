// Workbook options, calculation settings and the protection flags of the
// workbook object, read from (and stored into) the records the model keeps.
#include "workbook/XlsFile.h"

#include <algorithm>
#include <array>

#include "containers/crypto/XorEncryption.h"
#include "core/ByteReader.h"
#include "biff/MiscRecords.h"
#include "model/BiffStrings.h"
#include "model/ProtectedRanges.h"
#include "model/ProtectionRecords.h"
#include "model/RecordText.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"

namespace zv {

namespace {

// IdProtect and IdPassword occur both in the workbook's list and in a sheet's list, so their
// meaning depends on the list searched. IdObjProtect and IdScenProtect are used for sheets, the
// others for the workbook.
enum : int32_t {
    IdProtect = 0x0012,
    IdPassword = 0x0013,
    IdWindowProtect = 0x0019,
    IdObjProtect = 0x0063,
    IdScenProtect = 0x00DD,
    IdProt4Rev = 0x01AF,
    IdProt4RevPass = 0x01BC,
};

// A later record of the id replaces an earlier one: the last one counts.
TxBaseRecord* FindRecord(const TMiscRecordList* list, int32_t id)
{
    // A sheet that was never protected may have no list at all; it then reads like one without the
    // record.
    if (!list)
        return nullptr;
    for (int32_t i = list->Count() - 1; i >= 0; --i)
        if (list->GetItem(i)->GetId() == id)
            return dynamic_cast<TxBaseRecord*>(list->GetItem(i));
    return nullptr;
}

// The word at offset 0; fallback without the record or with a short one.
int32_t WordOf(const TxBaseRecord* record, int32_t fallback = 0)
{
    // A record too short for a word counts as missing, so callers need no size check of their own.
    return record && record->GetDataSize() >= 2 ? record->GetWord(0) : fallback;
}

// The record of that id in the list, created with two zero bytes when absent
// (a shorter one is padded).
TxBaseRecord& EnsureWordRecord(TMiscRecordList& list, int32_t id)
{
    TxBaseRecord* record = FindRecord(&list, id);
    if (!record) {
        std::vector<uint8_t> body(2, 0);
        TRecordPtr<TContinueRecord> none;
        // When this yields no record, a plain one with the same id and two zero bytes takes its
        // place, so the lookup below has something to find.
        TRecordPtr<TxBaseRecord> made = CreateProtectionRecord(id, body, none);
        list.Add(made ? std::move(made) : MakeRecord<TxBaseRecord>(id, std::vector<uint8_t>(2, 0)));
        // Ownership went into the list with the move, so the pointer is fetched back from there.
        record = FindRecord(&list, id);
    }
    if (record->Data.size() < 2)
        record->Data.resize(2, 0);
    return *record;
}

void SetWordRecord(TMiscRecordList& list, int32_t id, int32_t value)
{
    // Just the first two bytes change; anything longer in the record stays. The cast keeps the low
    // 16 bits, which is enough for the flags 0 and 1 and the 16-bit verifiers passed here.
    EnsureWordRecord(list, id).SetWord(0, static_cast<uint16_t>(value));
}

// The sheet-protection header among the sheet's feature records, or nil.
TxBaseRecord* SheetProtectHeader(const TSheet& sheet)
{
    if (!sheet.FeatureRecords)
        return nullptr;
    // The list may hold other records, and feature headers for other purposes, so both the id and
    // the feature type are tested. Searching from the end makes the last match count, as in
    // FindRecord.
    for (int32_t i = sheet.FeatureRecords->Count() - 1; i >= 0; --i) {
        auto* r = dynamic_cast<TxBaseRecord*>(sheet.FeatureRecords->GetItem(i));
        if (r && r->GetId() == FeatHdrRecordId && IsProtectionFeature(r->GetData()))
            return r;
    }
    return nullptr;
}

// The allowed operations in the order of their bits, from bit 2 on.
std::array<bool*, 13> AllowedOptions(TSheetProtectionOptions& o)
{
    // Entry i stands for bit i + 2: FormatCells is bit 2, SelectLockedCells (entry 8) bit 10 and
    // SelectUnlockedCells (entry 12) bit 14. Reading and writing both go through this array, so
    // reordering it changes the meaning of stored files. The pointers lead into o and are valid
    // only while it lives.
    return {&o.FormatCells, &o.FormatColumns, &o.FormatRows,        &o.InsertColumns, &o.InsertRows,
            &o.InsertHyperlinks, &o.DeleteColumns, &o.DeleteRows, &o.SelectLockedCells, &o.Sort,
            &o.AutoFilter,  &o.PivotTables,   &o.SelectUnlockedCells};
}

TProtectedRange ShiftRanges(TProtectedRange range, int32_t by)
{
    // Only the sign of by matters, as each range moves by one Inc or one Dec. The argument is a
    // copy, so the caller's range, or the one in the list, is not altered.
    for (TXlsCellRange& r : range.Ranges)
        r = by > 0 ? r.Inc() : r.Dec();
    return range;
}

} // namespace

// --- Workbook options ------------------------------------------------------

bool TXlsFile::GetUseR1C1() const
{
    CheckOpen();
    return workbook_->Globals->CalcOptions.GetRefMode() != 1;  // only 1 means A1
}

void TXlsFile::SetUseR1C1(bool value)
{
    CheckOpen();
    // The stored mode is the inverse of the flag: 0 for R1C1 and 1 for A1.
    workbook_->Globals->CalcOptions.SetRefMode(value ? 0 : 1);
}

bool TXlsFile::GetSaveExternalLinkValues() const
{
    CheckOpen();
    return workbook_->Globals->GetSaveExternalLinkValues();
}

void TXlsFile::SetSaveExternalLinkValues(bool value)
{
    CheckOpen();
    workbook_->Globals->SetSaveExternalLinkValues(value);
}

bool TXlsFile::GetPrecisionAsDisplayed() const
{
    CheckOpen();
    return workbook_->Globals->PrecisionAsDisplayed;
}

void TXlsFile::SetPrecisionAsDisplayed(bool value)
{
    CheckOpen();
    workbook_->Globals->PrecisionAsDisplayed = value;
}

int32_t TXlsFile::GetCalcThreadCount() const
{
    CheckOpen();
    return workbook_->Globals->GetCalcThreadCount();
}

void TXlsFile::SetCalcThreadCount(int32_t count)
{
    CheckOpen();
    workbook_->Globals->SetCalcThreadCount(count);
}

bool TXlsFile::GetForceFullCalculation() const
{
    CheckOpen();
    return workbook_->Globals->GetForceFullCalculation();
}

void TXlsFile::SetForceFullCalculation(bool value)
{
    CheckOpen();
    workbook_->Globals->SetForceFullCalculation(value);
}

bool TXlsFile::GetIterate() const
{
    CheckOpen();
    return workbook_->Globals->CalcOptions.GetIterate();
}

void TXlsFile::SetIterate(bool value)
{
    CheckOpen();
    workbook_->Globals->CalcOptions.SetIterate(value);
}

int32_t TXlsFile::GetIterationCount() const
{
    CheckOpen();
    return workbook_->Globals->CalcOptions.GetIterationCount();
}

void TXlsFile::SetIterationCount(int32_t count)
{
    CheckOpen();
    workbook_->Globals->CalcOptions.SetIterationCount(count);
}

double TXlsFile::GetIterationMaxChange() const
{
    CheckOpen();
    return workbook_->Globals->CalcOptions.GetMaxChange();
}

void TXlsFile::SetIterationMaxChange(double value)
{
    CheckOpen();
    workbook_->Globals->CalcOptions.SetMaxChange(value);
}

bool TXlsFile::GetCompressPictures() const
{
    CheckOpen();
    return workbook_->Globals->GetCompressPictures();
}

void TXlsFile::SetCompressPictures(bool value)
{
    CheckOpen();
    workbook_->Globals->SetCompressPictures(value);
}

bool TXlsFile::GetCheckCompatibility() const
{
    CheckOpen();
    return workbook_->Globals->GetCheckCompatibility();
}

void TXlsFile::SetCheckCompatibility(bool value)
{
    CheckOpen();
    workbook_->Globals->SetCheckCompatibility(value);
}

bool TXlsFile::GetBackup() const
{
    CheckOpen();
    return workbook_->Globals->Backup;
}

void TXlsFile::SetBackup(bool value)
{
    CheckOpen();
    workbook_->Globals->Backup = value;
}

int32_t TXlsFile::GetCalcMode() const
{
    CheckOpen();
    return workbook_->Globals->CalcOptions.GetCalcMode();
}

void TXlsFile::SetCalcMode(int32_t mode)
{
    CheckOpen();
    workbook_->Globals->CalcOptions.SetCalcMode(mode);
}

int32_t TXlsFile::GetFullCalcOnLoadMode() const
{
    CheckOpen();
    // Unlike the settings around it, this one is kept in the TXlsFile object and not in the
    // workbook globals; an open workbook is required all the same.
    return fullCalcOnLoadMode_;
}

void TXlsFile::SetFullCalcOnLoadMode(int32_t mode)
{
    CheckOpen();
    fullCalcOnLoadMode_ = mode;
}

void TXlsFile::SetDates1904(bool value)
{
    CheckOpen();
    // Only the flag changes and no cell is converted here. The same serial number therefore means
    // a date 1462 days later once the 1904 system is on.
    workbook_->Globals->Date1904 = value;
}

bool TXlsFile::GetIsChartSheet() const { return ActiveSheet().IsChart(); }

int32_t TXlsFile::GetCustomDataCount() const
{
    CheckOpen();
    return static_cast<int32_t>(workbook_->Globals->Package.CustomXml.size());
}

TBookExtOptions TXlsFile::GetBookExtOptions() const
{
    CheckOpen();
    const TBookExtRecord* record = workbook_->Globals->BookExt.get();
    // Without a record the defaults are returned, and reading does not create one.
    return record ? record->GetOptions() : TBookExtOptions();
}

void TXlsFile::SetBookExtOptions(const TBookExtOptions& options)
{
    CheckOpen();
    // A reference to the owning pointer, so the assignment below installs the new record in the
    // globals. A record already there is updated in place.
    TRecordPtr<TBookExtRecord>& record = workbook_->Globals->BookExt;
    if (!record)
        record = TBookExtRecord::CreateFromOptions(options);
    else
        record->SetOptions(options);
}

// --- Protection -------------------------------------------------------------

bool TXlsFile::IsWriteReserved() const
{
    CheckOpen();
    const TFileEncryption& file = workbook_->Globals->FileEncryption;
    // Both records are required. FileSharing alone can come from SetReadOnlyRecommended, which
    // recommends read-only opening without reserving anything.
    return file.FileSharing && file.WriteProt;
}

bool TXlsFile::GetReadOnlyRecommended() const
{
    CheckOpen();
    return WordOf(workbook_->Globals->FileEncryption.FileSharing.get()) == 1;
}

void TXlsFile::SetReadOnlyRecommended(bool value)
{
    CheckOpen();
    TRecordPtr<TxBaseRecord>& sharing = workbook_->Globals->FileEncryption.FileSharing;
    // A usable record keeps its verifier and user name, as only word 0 is rewritten. A missing or
    // short one is replaced by a record with verifier 0 and no name, also when value is false.
    if (!sharing || sharing->GetDataSize() < 2)
        sharing = CreateFileSharingRecord(false, 0, u"");
    sharing->SetWord(0, value ? 1 : 0);
}

void TXlsFile::SetWriteReservation(const std::u16string& password, bool readOnlyRecommended,
                                   std::u16string_view userName)
{
    CheckOpen();
    TFileEncryption& file = workbook_->Globals->FileEncryption;
    // An empty password lifts the reservation. The read-only recommendation lives in the same
    // FileSharing record and goes with it, so the other two arguments have no effect here.
    if (password.empty()) {
        file.WriteProt.reset();
        file.FileSharing.reset();
        return;
    }
    // The verifier first: a password it refuses leaves the file as it was.
    const uint16_t verifier = CalcPasswordHash(password);
    // Written as a pair, because IsWriteReserved asks for both records.
    file.WriteProt = TWriteProtRecord::CreateDefault();
    file.FileSharing = CreateFileSharingRecord(readOnlyRecommended, verifier, userName);
}

std::u16string TXlsFile::GetWriteAccessUser() const
{
    CheckOpen();
    const auto* access = dynamic_cast<const TWriteAccessRecord*>(workbook_->Globals->FileEncryption.WriteAccess.get());
    return access ? access->GetUserName() : std::u16string();
}

std::u16string TXlsFile::GetWriteReservationUser() const
{
    CheckOpen();
    const TxBaseRecord* sharing = workbook_->Globals->FileEncryption.FileSharing.get();
    // The name begins at offset 4, after the recommendation flag and the verifier. Seven bytes are
    // the least that also hold its 16-bit length and its option byte; anything shorter reads as no
    // name.
    if (!sharing || sharing->GetDataSize() < 7)
        return {};
    int64_t used = 0;
    std::u16string name;
    ReadUnicodeString(true, sharing->GetData(), 4, used, name);
    return name;
}

void TXlsFile::SetWriteAccessUser(std::u16string_view name)
{
    CheckOpen();
    // Only an existing record is changed; without one the call does nothing.
    if (auto* access = dynamic_cast<TWriteAccessRecord*>(workbook_->Globals->FileEncryption.WriteAccess.get()))
        access->SetUserName(name);
}

bool TXlsFile::IsWorkbookPasswordProtected() const
{
    // This call comes first because it also runs CheckOpen, before workbook_ is used below. A
    // password by itself is not enough: a nonzero verifier with both Window and Structure off
    // gives false.
    const TWorkbookProtectionOptions options = GetWorkbookProtection();
    return (WordOf(FindRecord(&workbook_->Globals->WorkbookProtection, IdPassword)) != 0 ||
            !workbook_->Globals->WorkbookProtectionHash.IsEmpty()) &&
           (options.Window || options.Structure);
}

TWorkbookProtectionOptions TXlsFile::GetWorkbookProtection() const
{
    CheckOpen();
    const TMiscRecordList& list = workbook_->Globals->WorkbookProtection;
    TWorkbookProtectionOptions options;
    // Only the value 1 means protected; a missing or short record gives 0 and so false.
    options.Window = WordOf(FindRecord(&list, IdWindowProtect)) == 1;
    options.Structure = WordOf(FindRecord(&list, IdProtect)) == 1;
    return options;
}

void TXlsFile::SetWorkbookProtection(const TWorkbookProtectionOptions& options)
{
    CheckOpen();
    TMiscRecordList& list = workbook_->Globals->WorkbookProtection;
    // Zeros are written too, not left out, so turning protection off overwrites an earlier 1.
    SetWordRecord(list, IdProtect, options.Structure ? 1 : 0);
    SetWordRecord(list, IdWindowProtect, options.Window ? 1 : 0);
}

void TXlsFile::SetWorkbookPassword(const std::u16string& password, const TWorkbookProtectionOptions& options)
{
    CheckOpen();
    // The verifier first: a password it refuses changes nothing.
    const uint16_t verifier = password.empty() ? 0 : CalcPasswordHash(password);
    SetWordRecord(workbook_->Globals->WorkbookProtection, IdPassword, verifier);
    // The hash belongs to the previous password. Left in place, it would keep
    // IsWorkbookPasswordProtected true after the password was emptied, and would disagree with the
    // new verifier.
    workbook_->Globals->WorkbookProtectionHash = TPasswordHash();
    SetWorkbookProtection(options);
}

bool TXlsFile::IsSharedWorkbookPasswordProtected() const
{
    // GetSharedWorkbookProtection runs first and checks that a workbook is open before the record
    // list is touched. The password counts only while the protection flag is 1.
    return GetSharedWorkbookProtection() &&
           WordOf(FindRecord(&workbook_->Globals->WorkbookProtection, IdProt4RevPass)) != 0;
}

bool TXlsFile::GetSharedWorkbookProtection() const
{
    CheckOpen();
    return WordOf(FindRecord(&workbook_->Globals->WorkbookProtection, IdProt4Rev)) == 1;
}

void TXlsFile::SetSharedWorkbookProtection(bool value)
{
    CheckOpen();
    SetWordRecord(workbook_->Globals->WorkbookProtection, IdProt4Rev, value ? 1 : 0);
}

void TXlsFile::SetSharedWorkbookPassword(const std::u16string& password, bool value)
{
    CheckOpen();
    const uint16_t verifier = password.empty() ? 0 : CalcPasswordHash(password);
    // This id is separate from IdPassword, so the shared-workbook password and the workbook
    // password do not affect each other.
    SetWordRecord(workbook_->Globals->WorkbookProtection, IdProt4RevPass, verifier);
    SetSharedWorkbookProtection(value);
}

bool TXlsFile::IsSheetPasswordProtected() const
{
    const TSheet& sheet = ActiveSheet();
    // Either form of the password is enough. In contrast to the workbook test, the protection
    // flags are not considered, so a sheet can have a password while Contents is off.
    return WordOf(FindRecord(sheet.Protection.get(), IdPassword)) != 0 || !sheet.ProtectionHash.IsEmpty();
}

TPasswordHash TXlsFile::GetSheetPasswordHash() const { return ActiveSheet().ProtectionHash; }

TPasswordHash TXlsFile::GetWorkbookPasswordHash() const
{
    CheckOpen();
    return workbook_->Globals->WorkbookProtectionHash;
}

TSheetProtectionOptions TXlsFile::GetSheetProtection() const
{
    const TSheet& sheet = ActiveSheet();
    const TMiscRecordList* list = sheet.Protection.get();
    TSheetProtectionOptions o;
    o.Contents = WordOf(FindRecord(list, IdProtect)) == 1;
    const TxBaseRecord* objects = FindRecord(list, IdObjProtect);
    const TxBaseRecord* scenarios = FindRecord(list, IdScenProtect);
    // Here a missing record means protected, the opposite of Contents above: without a header, a
    // sheet with no such records reads as Objects and Scenarios both true.
    o.Objects = !objects || WordOf(objects) != 0;
    o.Scenarios = !scenarios || WordOf(scenarios) != 0;
    const TxBaseRecord* header = SheetProtectHeader(sheet);
    const uint32_t bits = header ? SheetProtectAllowedBits(header->GetData()) : DefaultAllowedOperations;
    // The header overrides the two older records. Its bits say what is allowed while the options
    // say what is protected, hence the inversion: bits of 0x0001 give Objects false and Scenarios
    // true.
    if (header) {
        o.Objects = (bits & 0x0001) == 0;
        o.Scenarios = (bits & 0x0002) == 0;
    }
    const std::array<bool*, 13> allowed = AllowedOptions(o);
    // The array points into o, so this fills the result directly. Bits of 0x4400, for example,
    // allow just SelectLockedCells (bit 10) and SelectUnlockedCells (bit 14).
    for (size_t i = 0; i < allowed.size(); ++i)
        *allowed[i] = (bits >> (i + 2)) & 1;
    return o;
}

void TXlsFile::SetSheetProtection(const TSheetProtectionOptions& options)
{
    TSheet& sheet = ActiveSheet();
    if (!sheet.Protection)
        sheet.Protection = std::make_unique<TMiscRecordList>();
    // The settings are stored twice, in these records and in the feature header below.
    // GetSheetProtection takes Objects and Scenarios from the header when there is one, so both
    // places must be written with the same values.
    SetWordRecord(*sheet.Protection, IdProtect, options.Contents ? 1 : 0);
    SetWordRecord(*sheet.Protection, IdObjProtect, options.Objects ? 1 : 0);
    SetWordRecord(*sheet.Protection, IdScenProtect, options.Scenarios ? 1 : 0);
    if (!sheet.FeatureRecords)
        sheet.FeatureRecords = std::make_unique<TMiscRecordList>();
    TxBaseRecord* header = SheetProtectHeader(sheet);
    if (!header) {
        sheet.FeatureRecords->Add(CreateSheetProtectHeader(DefaultAllowedOperations));
        // The list owns the new header now, so it is looked up again to get a pointer that can be
        // changed.
        header = SheetProtectHeader(sheet);
    }
    // AllowedOptions hands out pointers that can be written through, so it needs an object that is
    // not const; the copy is only read.
    TSheetProtectionOptions copy = options;
    // The bits are built from nothing, so an operation no longer allowed loses its bit. With
    // Objects on, Scenarios off and only Sort allowed, the result is 0x0002 plus bit 11, which is
    // 0x0802.
    uint32_t bits = (options.Objects ? 0 : 0x0001) | (options.Scenarios ? 0 : 0x0002);
    const std::array<bool*, 13> allowed = AllowedOptions(copy);
    for (size_t i = 0; i < allowed.size(); ++i)
        if (*allowed[i])
            bits |= 1u << (i + 2);
    // Bits above the known ones keep what the file stored.
    bits |= SheetProtectAllowedBits(header->GetData()) & ~0x7FFFu;
    // The mask 0x7FFF above covers the 2 protection bits and the 13 operations, 15 in all. It has
    // to grow together with AllowedOptions, or a stored bit could not be switched off.
    SetSheetProtectAllowedBits(*header, bits);
}

void TXlsFile::SetSheetPassword(const std::u16string& password, const TSheetProtectionOptions& options)
{
    TSheet& sheet = ActiveSheet();
    // Computed before the sheet is touched, so a password that is refused leaves its protection
    // unchanged. An empty one stores 0, which IsSheetPasswordProtected takes as no password.
    const uint16_t verifier = password.empty() ? 0 : CalcPasswordHash(password);
    if (!sheet.Protection)
        sheet.Protection = std::make_unique<TMiscRecordList>();
    SetWordRecord(*sheet.Protection, IdPassword, verifier);
    // Dropped for the same reason as the workbook hash: it was made from the old password and
    // would still report the sheet as password protected.
    sheet.ProtectionHash = TPasswordHash();
    SetSheetProtection(options);
}

int32_t TXlsFile::GetProtectedRangeCount() const { return ActiveSheet().ProtectedRanges.Count(); }

TProtectedRange TXlsFile::GetProtectedRange(int32_t index) const
{
    const TProtectedRangeList& list = ActiveSheet().ProtectedRanges;
    // Callers count from 1 and the list from 0, so index 1 reads item 0. The ranges themselves are
    // shifted the same way on the way out.
    CheckRange(index, 1, list.Count(), TParameterKind::Index);
    return ShiftRanges(list.GetItem(index - 1), 1);
}

void TXlsFile::AddProtectedRange(const TProtectedRange& range)
{
    // The reverse of the shift in GetProtectedRange, so a range that was added reads back with the
    // coordinates it was given.
    ActiveSheet().ProtectedRanges.Add(ShiftRanges(range, -1));
}

void TXlsFile::DeleteProtectedRange(int32_t index)
{
    TProtectedRangeList& list = ActiveSheet().ProtectedRanges;
    // Checked before the subtraction, so neither 0 nor an index past the end reaches the list;
    // with an empty list no index is valid.
    CheckRange(index, 1, list.Count(), TParameterKind::Index);
    list.Delete(index - 1);
}

void TXlsFile::ClearProtectedRanges() { ActiveSheet().ProtectedRanges.Clear(); }

} // namespace zv
