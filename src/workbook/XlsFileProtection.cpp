// Workbook options, calculation settings and the protection flags of the
// workbook object, read from (and stored into) the records the model keeps.
#include "workbook/XlsFile.h"

#include <algorithm>
#include <bit>

#include "containers/crypto/XorEncryption.h"
#include "core/ByteReader.h"
#include "model/BiffStrings.h"
#include "model/RecordText.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"

namespace zv {

namespace {

enum : int32_t {
    IdProtect = 0x0012,
    IdPassword = 0x0013,
    IdWindowProtect = 0x0019,
    IdFileSharing = 0x005B,
    IdObjProtect = 0x0063,
    IdWriteProt = 0x0086,
    IdScenProtect = 0x00DD,
    IdProt4Rev = 0x01AF,
    IdProt4RevPass = 0x01BC,
    IdFeatHdr = 0x0867,
    IdFeat = 0x0868,
};

// The feature kind of FEATHDR and FEAT records that protection uses.
constexpr int32_t FeatureProtection = 2;
// What a protected sheet allows when it stores no choice: selecting locked
// and unlocked cells.
constexpr uint32_t DefaultAllowed = 0x4400;

const TxBaseRecord* FindRecord(const TMiscRecordList* list, int32_t id)
{
    if (!list)
        return nullptr;
    for (int32_t i = 0; i < list->Count(); ++i)
        if (list->GetItem(i)->GetId() == id)
            return dynamic_cast<const TxBaseRecord*>(list->GetItem(i));
    return nullptr;
}

// The word at offset 0; fallback without the record or with a short one.
int32_t WordOf(const TxBaseRecord* record, int32_t fallback = 0)
{
    return record && record->GetDataSize() >= 2 ? record->GetWord(0) : fallback;
}

bool IsProtectionFeature(const TxBaseRecord& record)
{
    return record.GetDataSize() >= 14 && record.GetWord(12) == FeatureProtection;
}

// The allowed-operations bits of the sheet's protection header.
uint32_t AllowedBits(const TxBaseRecord& featHdr)
{
    // Bits the header does not hold keep the default.
    uint32_t bits = DefaultAllowed;
    const std::span<const uint8_t> data = featHdr.GetData();
    for (size_t i = 19; i < std::min<size_t>(data.size(), 23); ++i) {
        const uint32_t shift = static_cast<uint32_t>(8 * (i - 19));
        bits = (bits & ~(0xFFu << shift)) | (static_cast<uint32_t>(data[i]) << shift);
    }
    return bits;
}

// A protected-range FEAT record, ranges 0-based; false for a damaged one.
bool ReadProtectedRange(const TxBaseRecord& record, TProtectedRange& range)
{
    const std::span<const uint8_t> data = record.GetData();
    TByteReader r(data);
    if (data.size() < 27)
        return false;
    const size_t count = r.U16At(19);
    if ((data.size() - 27) / 8 < count || data.size() - 27 - 8 * count < 8)
        return false;
    range.Clear();
    for (size_t i = 0; i < count; ++i) {
        const size_t at = 27 + 8 * i;
        range.Ranges.push_back(
            TXlsCellRange::Create(r.U16At(at), r.U16At(at + 4), r.U16At(at + 2), r.U16At(at + 6)));
    }
    size_t at = 27 + 8 * count;
    const bool hasDescriptor = (r.U32At(at) & 1) != 0;
    const uint32_t hash = r.U32At(at + 4);
    at += 8;
    if (hash != 0) {
        char16_t text[9];
        const int digits = std::max(4, static_cast<int>((32 - std::countl_zero(hash) + 3) / 4));
        for (int d = 0; d < digits; ++d)
            text[d] = u"0123456789ABCDEF"[(hash >> (4 * (digits - 1 - d))) & 0xF];
        range.SetPasswordHash(std::u16string(text, static_cast<size_t>(digits)));
    }
    if (at < data.size()) {
        int64_t used = 0;
        ReadUnicodeString(true, data, at, used, range.Name);
        at = std::min(data.size(), at + static_cast<size_t>(std::max<int64_t>(used, 0)));
    }
    if (hasDescriptor && at < data.size())
        range.SecurityDescriptor.assign(data.begin() + static_cast<std::ptrdiff_t>(at), data.end());
    return true;
}

std::vector<TProtectedRange> ProtectedRanges(const TSheet& sheet)
{
    std::vector<TProtectedRange> out = sheet.XlsxProtectedRanges;
    if (!sheet.FeatureRecords)
        return out;
    for (int32_t i = 0; i < sheet.FeatureRecords->Count(); ++i) {
        const auto* record = dynamic_cast<const TxBaseRecord*>(sheet.FeatureRecords->GetItem(i));
        TProtectedRange range;
        if (record && record->GetId() == IdFeat && IsProtectionFeature(*record) && ReadProtectedRange(*record, range))
            out.push_back(std::move(range));
    }
    return out;
}

} // namespace

// --- Workbook options ------------------------------------------------------

bool TXlsFile::GetUseR1C1() const
{
    CheckOpen();
    return workbook_->Globals->CalcOptions.GetRefMode() == 0;
}

void TXlsFile::SetUseR1C1(bool value)
{
    CheckOpen();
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

// --- Protection -------------------------------------------------------------

bool TXlsFile::IsWriteReserved() const
{
    CheckOpen();
    const TFileEncryption& file = workbook_->Globals->FileEncryption;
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
    if (!sharing || sharing->GetDataSize() < 2) {
        std::vector<uint8_t> body(4);
        AppendBiff8String(body, u"", 2);
        sharing = MakeRecord<TxBaseRecord>(IdFileSharing, std::move(body));
    }
    sharing->SetWord(0, value ? 1 : 0);
}

void TXlsFile::SetWriteReservation(const std::u16string& password, bool readOnlyRecommended,
                                   std::u16string_view userName)
{
    CheckOpen();
    TFileEncryption& file = workbook_->Globals->FileEncryption;
    if (password.empty()) {
        file.WriteProt.reset();
        file.FileSharing.reset();
        return;
    }
    // The verifier first: a password it refuses leaves the file as it was.
    const uint16_t verifier = CalcPasswordHash(password);
    std::vector<uint8_t> body(4);
    body[0] = readOnlyRecommended ? 1 : 0;
    body[2] = static_cast<uint8_t>(verifier);
    body[3] = static_cast<uint8_t>(verifier >> 8);
    AppendBiff8String(body, userName.substr(0, std::min<size_t>(userName.size(), 0xFFFF)), 2);
    file.WriteProt = MakeRecord<TxBaseRecord>(IdWriteProt, std::vector<uint8_t>());
    file.FileSharing = MakeRecord<TxBaseRecord>(IdFileSharing, std::move(body));
}

std::u16string TXlsFile::GetWriteAccessUser() const
{
    CheckOpen();
    const TxBaseRecord* access = workbook_->Globals->FileEncryption.WriteAccess.get();
    if (!access || access->GetDataSize() < 3)
        return {};
    int64_t used = 0;
    std::u16string name;
    ReadUnicodeString(true, access->GetData(), 0, used, name);
    return name;
}

std::u16string TXlsFile::GetWriteReservationUser() const
{
    CheckOpen();
    const TxBaseRecord* sharing = workbook_->Globals->FileEncryption.FileSharing.get();
    if (!sharing || sharing->GetDataSize() < 7)
        return {};
    int64_t used = 0;
    std::u16string name;
    ReadUnicodeString(true, sharing->GetData(), 4, used, name);
    return name;
}

bool TXlsFile::IsWorkbookPasswordProtected() const
{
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
    options.Window = WordOf(FindRecord(&list, IdWindowProtect)) == 1;
    options.Structure = WordOf(FindRecord(&list, IdProtect)) == 1;
    return options;
}

bool TXlsFile::IsSharedWorkbookPasswordProtected() const
{
    return GetSharedWorkbookProtection() &&
           WordOf(FindRecord(&workbook_->Globals->WorkbookProtection, IdProt4RevPass)) != 0;
}

bool TXlsFile::GetSharedWorkbookProtection() const
{
    CheckOpen();
    return WordOf(FindRecord(&workbook_->Globals->WorkbookProtection, IdProt4Rev)) == 1;
}

bool TXlsFile::IsSheetPasswordProtected() const
{
    const TSheet& sheet = ActiveSheet();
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
    o.Objects = !objects || WordOf(objects) != 0;
    o.Scenarios = !scenarios || WordOf(scenarios) != 0;
    const TxBaseRecord* header = nullptr;
    if (sheet.FeatureRecords)
        for (int32_t i = 0; i < sheet.FeatureRecords->Count() && !header; ++i) {
            const auto* r = dynamic_cast<const TxBaseRecord*>(sheet.FeatureRecords->GetItem(i));
            if (r && r->GetId() == IdFeatHdr && IsProtectionFeature(*r))
                header = r;
        }
    const uint32_t bits = header ? AllowedBits(*header) : DefaultAllowed;
    if (header) {
        o.Objects = (bits & 0x0001) == 0;
        o.Scenarios = (bits & 0x0002) == 0;
    }
    bool* const allowed[] = {&o.FormatCells,  &o.FormatColumns,     &o.FormatRows, &o.InsertColumns, &o.InsertRows,
                             &o.InsertHyperlinks, &o.DeleteColumns, &o.DeleteRows, &o.SelectLockedCells, &o.Sort,
                             &o.AutoFilter,   &o.PivotTables,       &o.SelectUnlockedCells};
    for (size_t i = 0; i < std::size(allowed); ++i)
        *allowed[i] = (bits >> (i + 2)) & 1;
    return o;
}

int32_t TXlsFile::GetProtectedRangeCount() const
{
    return static_cast<int32_t>(ProtectedRanges(ActiveSheet()).size());
}

TProtectedRange TXlsFile::GetProtectedRange(int32_t index) const
{
    std::vector<TProtectedRange> ranges = ProtectedRanges(ActiveSheet());
    CheckRange(index, 1, static_cast<int64_t>(ranges.size()), TParameterKind::Index);
    TProtectedRange range = std::move(ranges[static_cast<size_t>(index - 1)]);
    for (TXlsCellRange& r : range.Ranges)
        r = r.Inc();
    return range;
}

} // namespace zv
