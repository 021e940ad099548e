#include "biff/MiscRecords.h"

#include <algorithm>

#include "biff/KeptRecords.h"
#include "model/ExternalLinkRecords.h"
#include "biff/RecordIds.h"
#include "model/BiffStrings.h"
#include "model/ProtectionRecords.h"

namespace zv {

namespace {

enum : int32_t {
    IdDCon = 0x0050,
    IdDConRef = 0x0051,
    IdDConName = 0x0052,
    IdSort = 0x0090,
    IdFnGroupName = 0x009A,
    IdFnGroupCount = 0x009C,
    IdScenMan = 0x00AE,
    IdScenario = 0x00AF,
    IdDocRoute = 0x00B8,
    IdRecipName = 0x00B9,
    IdBookBool = 0x00DA,
    IdOleSize = 0x00DE,
    IdRRSort = 0x013F,
    IdLRng = 0x015F,
    IdUserBView = 0x01A9,
    IdQsi = 0x01AD,
    IdDConBin = 0x01B5,
    IdLel = 0x01B9,
    IdProt4RevPass = 0x01BC,
    IdObNoMacros = 0x01BD,
    IdExcel9File = 0x01C0,
    IdRecalcId = 0x01C1,
    IdBigName = 0x0418,
    IdWebPub = 0x0801,
    IdWOpt = 0x080B,
    IdRtd = 0x0813,
    IdFeat = 0x0868,
    IdFeatHdr11 = 0x0871,
    IdFeat11 = 0x0872,
    IdDropDownObjIds = 0x0874,
    IdDConn = 0x0876,
    IdList12 = 0x0877,
    IdFeat12 = 0x0878,
    IdAutoFilter12 = 0x087E,
    IdMdtInfo = 0x0884,
    IdMdb = 0x088A,
    IdCompat12 = 0x088C,
    IdSortData = 0x0895,
    IdGuidTypeLib = 0x0897,
    IdFnGrp12 = 0x0898,
    IdMtrSettings = 0x089A,
    IdCompressPictures = 0x089B,
    IdForceFullCalculation = 0x08A3,
    IdSxView = 0x00B0,
    IdChartFrtInfo = 0x0850,
    IdSxViewLink = 0x0858,
    IdPivotChartBits = 0x0859,
    IdSBaseRef = 0x1048,
    IdClrtClient = 0x105C,
};

constexpr size_t WriteAccessBodySize = 112;
constexpr size_t MaxUserNameLength = 31;

template <class T>
TRecordPtr<TxBaseRecord> Make(int32_t id, std::vector<uint8_t>& data, TRecordPtr<TContinueRecord>& chain)
{
    return MakeRecord<T>(id, std::move(data), chain);
}

} // namespace

// --- WRITEACCESS ---------------------------------------------------------------------------

TRecordPtr<TWriteAccessRecord> TWriteAccessRecord::CreateEmpty()
{
    return MakeRecord<TWriteAccessRecord>(biff::IdWriteAccess, std::vector<uint8_t>(WriteAccessBodySize, 0));
}

std::u16string TWriteAccessRecord::GetUserName() const
{
    if (Data.size() < 3)
        return {};
    const size_t count = Word(0);
    const size_t charSize = (Data[2] & 1) ? 2 : 1;
    if (count * charSize > Data.size() - 3)
        return {};
    std::u16string text;
    for (size_t i = 0, at = 3; i < count; ++i, at += charSize)
        text += static_cast<char16_t>(charSize == 2 ? Data[at] | (Data[at + 1] << 8) : Data[at]);
    return text;
}

void TWriteAccessRecord::SetUserName(std::u16string_view name)
{
    name = name.substr(0, std::min(name.size(), MaxUserNameLength));
    const bool wide = IsWideString(name);
    const size_t charSize = wide ? 2 : 1;
    // Keep to the body: a short body holds what fits.
    const size_t room = Data.size() >= 3 ? (Data.size() - 3) / charSize : 0;
    name = name.substr(0, std::min(name.size(), room));
    std::fill(Data.begin(), Data.end(), static_cast<uint8_t>(0x20));
    if (Data.size() < 3)
        return;
    SetWord(0, static_cast<uint16_t>(name.size()));
    Data[2] = wide ? 1 : 0;
    size_t at = 3;
    for (char16_t c : name) {
        Data[at++] = static_cast<uint8_t>(c);
        if (wide)
            Data[at++] = static_cast<uint8_t>(c >> 8);
    }
}

// --- Filters and sorting ------------------------------------------------------------------

std::array<uint8_t, 16> TAutoFilter12Record::GetViewId() const
{
    std::array<uint8_t, 16> id{};
    if (Data.size() >= 60)
        std::copy_n(Data.begin() + 44, 16, id.begin());
    return id;
}

std::array<uint8_t, 16> TUserSViewBeginRecord::GetGuid() const
{
    std::array<uint8_t, 16> guid{};
    if (Data.size() >= guid.size())
        std::copy_n(Data.begin(), guid.size(), guid.begin());
    return guid;
}

int32_t TSortRecord::GetKeyCount() const
{
    int32_t keys = 0;
    for (size_t at = 2; at < 5 && at < Data.size(); ++at)
        keys += Data[at] != 0;
    return keys;
}

// --- Chart substreams ---------------------------------------------------------------------

TRecordPtr<TxBaseRecord> CreateChartKeptRecord(int32_t id, std::vector<uint8_t>& data,
                                               TRecordPtr<TContinueRecord>& chain)
{
    switch (id) {
    case chartrecord::IdChart: return Make<TChartChartRecord>(id, data, chain);
    case chartrecord::IdCrtLayout12: return Make<TCrtLayout12Record>(id, data, chain);
    case chartrecord::IdCrtMlFrt: return Make<TCrtMlFrtRecord>(id, data, chain);
    case TCrtLayout12ARecord::RecordId: return MakeRecord<TCrtLayout12ARecord>(std::move(data), chain);
    default: break;
    }
    if (id >= chartrecord::FirstChartId)
        return Make<TxChartBaseRecord>(id, data, chain);
    return nullptr;
}

// --- By id -----------------------------------------------------------------------------------

TRecordPtr<TxBaseRecord> CreateMiscRecord(int32_t id, std::vector<uint8_t> data, TRecordPtr<TContinueRecord>& chain)
{
    switch (id) {
    case IdDCon: return Make<TDConRecord>(id, data, chain);
    case IdDConRef: return Make<TDConRefRecord>(id, data, chain);
    case IdDConName: return Make<TDConNameRecord>(id, data, chain);
    case IdDConBin: return Make<TDConBinRecord>(id, data, chain);
    case IdSort: return Make<TSortRecord>(id, data, chain);
    case IdSortData: return Make<TSortDataRecord>(id, data, chain);
    case biff::IdLpr: return Make<TLprRecord>(id, data, chain);
    case IdFnGroupName:
    case IdFnGroupCount:
    case IdFnGrp12: return Make<TFnGroupRecord>(id, data, chain);
    case biff::IdAutoFilter: return Make<TAutoFilterRecord>(id, data, chain);
    case IdScenMan: return Make<TScenManRecord>(id, data, chain);
    case IdScenario: return Make<TScenarioRecord>(id, data, chain);
    case IdDocRoute: return Make<TDocRouteRecord>(id, data, chain);
    case IdRecipName: return Make<TRecipNameRecord>(id, data, chain);
    case IdOleSize: return Make<TOleObjectSizeRecord>(id, data, chain);
    case IdRRSort: return Make<TRRSortRecord>(id, data, chain);
    case IdLRng: return Make<TLRngRecord>(id, data, chain);
    case IdUserBView: return Make<TUserBViewRecord>(id, data, chain);
    case IdQsi: return Make<TQSIRecord>(id, data, chain);
    case IdLel: return Make<TLelRecord>(id, data, chain);
    case IdObNoMacros: return Make<TObNoMacrosRecord>(id, data, chain);
    case IdExcel9File: return Make<TExcel9FileRecord>(id, data, chain);
    case IdBigName: return Make<TBigNameRecord>(id, data, chain);
    case IdWebPub: return Make<TWebPubRecord>(id, data, chain);
    case IdWOpt: return Make<TWOptRecord>(id, data, chain);
    case IdRtd: return Make<TRTDRecord>(id, data, chain);
    case IdFeat: return Make<TFeatRecord>(id, data, chain);
    case IdFeatHdr11: return Make<TFeatHdr11Record>(id, data, chain);
    case IdFeat11:
    case IdFeat12: return Make<TFeat1112Record>(id, data, chain);
    case IdDropDownObjIds: return Make<TDropDownObjIdsRecord>(id, data, chain);
    case IdDConn: return Make<TDConnRecord>(id, data, chain);
    case IdList12: return Make<TList12Record>(id, data, chain);
    case IdAutoFilter12: return Make<TAutoFilter12Record>(id, data, chain);
    case IdGuidTypeLib: return Make<TGUIDTypeLibRecord>(id, data, chain);
    case IdBookBool: return Make<TBookBoolRecord>(id, data, chain);
    case TObProjRecord::RecordId: return Make<TObProjRecord>(id, data, chain);
    case IdClrtClient: return Make<TClrtClientRecord>(id, data, chain);
    case IdMtrSettings: return Make<TMTRSettingsRecord>(id, data, chain);
    case IdForceFullCalculation: return Make<TForceFullCalculationRecord>(id, data, chain);
    case IdCompressPictures: return Make<TCompressPicturesRecord>(id, data, chain);
    case IdCompat12: return Make<TCompat12Record>(id, data, chain);
    case IdRecalcId: return Make<TRecalcIdRecord>(id, data, chain);
    case biff::IdWriteAccess: return Make<TWriteAccessRecord>(id, data, chain);
    case biff::IdExternName:
    case biff::IdExternName2: return Make<TExternNameRecord>(id, data, chain);
    case biff::IdSync: return Make<TSyncRecord>(id, data, chain);
    case biff::IdPls: return Make<TPlsRecord>(id, data, chain);
    case IdProt4RevPass: return Make<TProt4RevPassRecord>(id, data, chain);
    case biff::IdUsersViewBegin: return Make<TUserSViewBeginRecord>(id, data, chain);
    case biff::IdUsersViewEnd: return Make<TUserSViewEndRecord>(id, data, chain);
    case IdSxView: return Make<TSxViewRecord>(id, data, chain);
    case IdChartFrtInfo: return Make<TFrtInfoRecord>(id, data, chain);
    case IdSxViewLink: return Make<TSxViewLinkRecord>(id, data, chain);
    case IdPivotChartBits: return Make<TPivotChartBitsRecord>(id, data, chain);
    case IdSBaseRef: return Make<TChartSBaseRefRecord>(id, data, chain);
    default: break;
    }
    if (IsPivotCacheRecordId(id))
        return Make<TPivotCacheRecord>(id, data, chain);
    if (IsPivotSheetRecordId(id))
        return Make<TPivotSheetRecord>(id, data, chain);
    if (id >= IdMdtInfo && id <= IdMdb)
        return Make<TMetaDataRecord>(id, data, chain);
    if (TRecordPtr<TxBaseRecord> protection = CreateProtectionRecord(id, data, chain))
        return protection;
    if (TRecordPtr<TxBaseRecord> chart = CreateChartKeptRecord(id, data, chain))
        return chart;
    return MakeRecord<TxBaseRecord>(id, std::move(data), chain);
}

bool IsQueryTableRecordId(int32_t id)
{
    switch (id) {
    case 0x00CD:
    case 0x00DC:
    case IdQsi:
    case 0x080A:
    case 0x0864:
    case IdSortData:
        return true;
    default:
        return id >= 0x0802 && id <= 0x0807;
    }
}

bool IsPivotCacheRecordId(int32_t id)
{
    switch (id) {
    case 0x00CD:
    case 0x00D0:
    case 0x00D1:
    case 0x00D2:
    case 0x00D5:
    case 0x00DC:
    case 0x00E3:
    case 0x0864:
    case 0x0881:
        return true;
    default:
        return false;
    }
}

bool IsPivotSheetRecordId(int32_t id)
{
    switch (id) {
    case 0x00B1:
    case 0x00B2:
    case 0x00B4:
    case 0x00B5:
    case 0x00B6:
    case 0x00C5:
    case 0x00F0:
    case 0x00F1:
    case 0x00F2:
    case 0x00F4:
    case 0x00F5:
    case 0x00F7:
    case 0x00FB:
    case 0x0100:
    case 0x080A:
        return true;
    default:
        return (id >= 0x0802 && id <= 0x0807) || (id >= 0x080C && id <= 0x0810);
    }
}

bool FollowsQueryTableChain(int32_t id)
{
    switch (id) {
    case 0x00CD:
    case 0x00DC:
    case 0x0864:
    case 0x0881:
    case 0x080A:
        return true;
    default:
        return id >= 0x0802 && id <= 0x0807;
    }
}

} // namespace zv
