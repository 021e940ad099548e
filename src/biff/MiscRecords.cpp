/*
 * Turns a record's id and body into an object of the class meant for that id, and reads or sets
 * the fields of a few of these classes. CreateMiscRecord asks its own switch first, then the
 * pivot, metadata, protection and chart families, and ends with a plain TxBaseRecord, so an id
 * that nothing claims is still kept. The body and its CONTINUE chain go down by reference, and a
 * helper that makes no record has to leave both as they were for the next one. The id tests at the
 * end sort pivot and query-table records; their sets overlap, so an id alone does not tell the
 * owner.
 */
#include "biff/MiscRecords.h"

#include <algorithm>

#include "biff/KeptRecords.h"
#include "model/ExternalLinkRecords.h"
#include "biff/RecordIds.h"
#include "model/BiffStrings.h"
#include "model/ProtectionRecords.h"

namespace zv {

namespace {

using namespace biff;

// Two bytes of length, one of flags, then 109 for text. The longest name, 31 two-byte characters,
// takes 3 + 62 = 65 bytes and so fits.
constexpr size_t WriteAccessBodySize = 112;
constexpr size_t MaxUserNameLength = 31;

// Moves the body into the new record, so data must not be used after a call. It takes a reference
// so that the vector is emptied only once a class has been chosen.
template <class T>
TRecordPtr<TxBaseRecord> Make(int32_t id, std::vector<uint8_t>& data, TRecordPtr<TContinueRecord>& chain)
{
    return MakeRecord<T>(id, std::move(data), chain);
}

} // namespace

// --- WRITEACCESS ---------------------------------------------------------------------------

TRecordPtr<TWriteAccessRecord> TWriteAccessRecord::CreateEmpty()
{
    // A zero body has length 0, so GetUserName gives an empty name until SetUserName is called.
    return MakeRecord<TWriteAccessRecord>(biff::IdWriteAccess, std::vector<uint8_t>(WriteAccessBodySize, 0));
}

// Layout: a character count at 0, a flag byte at 2 whose bit 0 means two bytes per character, and
// the text from 3.
std::u16string TWriteAccessRecord::GetUserName() const
{
    if (Data.size() < 3)
        return {};
    const size_t count = Word(0);
    const size_t charSize = (Data[2] & 1) ? 2 : 1;
    // The text is read whole or not at all. A body of blanks alone has the count 0x2020 = 8224,
    // far more than the 109 text bytes of a 112-byte body, and so gives an empty name.
    if (count * charSize > Data.size() - 3)
        return {};
    std::u16string text;
    // Two-byte characters are stored low byte first.
    for (size_t i = 0, at = 3; i < count; ++i, at += charSize)
        text += static_cast<char16_t>(charSize == 2 ? Data[at] | (Data[at + 1] << 8) : Data[at]);
    return text;
}

// Cuts the name twice, to 31 characters and then to the body, before a byte is written; the body's
// size does not change. The character width is chosen between the cuts because the room depends on
// it: a 10-byte body has 7 bytes for text, which is 7 narrow characters or 3 wide ones.
void TWriteAccessRecord::SetUserName(std::u16string_view name)
{
    name = name.substr(0, std::min(name.size(), MaxUserNameLength));
    const bool wide = IsWideString(name);
    const size_t charSize = wide ? 2 : 1;
    // Keep to the body: a short body holds what fits.
    const size_t room = Data.size() >= 3 ? (Data.size() - 3) / charSize : 0;
    name = name.substr(0, std::min(name.size(), room));
    // Blanks the whole body first, so nothing of a longer earlier name stays behind the new one.
    // The header bytes are blanked too and written again below; a body under 3 bytes has no room
    // for them and stays blank.
    std::fill(Data.begin(), Data.end(), static_cast<uint8_t>(0x20));
    if (Data.size() < 3)
        return;
    // The count is in characters, not bytes, and is taken after both cuts, so it matches what the
    // loop writes.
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
    // The id takes bytes 44 to 59, hence the 60; a shorter body gives sixteen zeros.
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

// Bytes 2, 3 and 4 hold the text lengths of the three keys, and a nonzero one counts as a key.
// Lengths 4, 0, 3 give 2, so the result is not the number of the last key in use. The loop also
// stops at the end of a short body.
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
    // The ids with a class of their own come before the range test below, which would otherwise
    // give them the general chart class.
    switch (id) {
    case chartrecord::IdChart: return Make<TChartChartRecord>(id, data, chain);
    case chartrecord::IdCrtLayout12: return Make<TCrtLayout12Record>(id, data, chain);
    case chartrecord::IdCrtMlFrt: return Make<TCrtMlFrtRecord>(id, data, chain);
    case TCrtLayout12ARecord::RecordId: return MakeRecord<TCrtLayout12ARecord>(std::move(data), chain);
    default: break;
    }
    // The range has no upper end: any id from the first chart id on is taken as a chart record.
    if (id >= chartrecord::FirstChartId)
        return Make<TxChartBaseRecord>(id, data, chain);
    // Nothing has been moved yet, so the caller can still use the body and the chain.
    return nullptr;
}

// --- By id -----------------------------------------------------------------------------------

TRecordPtr<TxBaseRecord> CreateMiscRecord(int32_t id, std::vector<uint8_t> data, TRecordPtr<TContinueRecord>& chain)
{
    // Exact ids go before the families below, because the first match wins and some of these ids
    // also lie in a family's range.
    switch (id) {
    case IdDCon: return Make<TDConRecord>(id, data, chain);
    case IdDConRef: return Make<TDConRefRecord>(id, data, chain);
    case IdDConName: return Make<TDConNameRecord>(id, data, chain);
    case IdDConBin: return Make<TDConBinRecord>(id, data, chain);
    case IdSort: return Make<TSortRecord>(id, data, chain);
    case IdSortData: return Make<TSortDataRecord>(id, data, chain);
    case biff::IdLpr: return Make<TLprRecord>(id, data, chain);
    // Three ids share one class; the id passed on to the record still tells them apart.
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
    case IdLabelRanges: return Make<TLRngRecord>(id, data, chain);
    case IdUserBView: return Make<TUserBViewRecord>(id, data, chain);
    case IdQsi: return Make<TQSIRecord>(id, data, chain);
    case IdLel: return Make<TLelRecord>(id, data, chain);
    case IdObNoMacros: return Make<TObNoMacrosRecord>(id, data, chain);
    case IdExcel9File: return Make<TExcel9FileRecord>(id, data, chain);
    case IdBigName: return Make<TBigNameRecord>(id, data, chain);
    case IdWebPub: return Make<TWebPubRecord>(id, data, chain);
    case IdWOpt: return Make<TWOptRecord>(id, data, chain);
    case IdRealTimeData: return Make<TRTDRecord>(id, data, chain);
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
    // 0x1048 lies above the first chart id, 0x1001. Without this case the chart step below would
    // make a TxChartBaseRecord, and code looking for the pivot link by type would miss it.
    case IdSBaseRef: return Make<TChartSBaseRefRecord>(id, data, chain);
    default: break;
    }
    // These ids also occur in query tables, so a query table's SXSTRING or PARAMQRY gets the
    // pivot-cache class as well.
    if (IsPivotCacheRecordId(id))
        return Make<TPivotCacheRecord>(id, data, chain);
    if (IsPivotSheetRecordId(id))
        return Make<TPivotSheetRecord>(id, data, chain);
    if (id >= IdMdtInfo && id <= IdMdb)
        return Make<TMetaDataRecord>(id, data, chain);
    // A nil result means the id is not a protection record; data must then be untouched, as the
    // steps below move it.
    if (TRecordPtr<TxBaseRecord> protection = CreateProtectionRecord(id, data, chain))
        return protection;
    if (TRecordPtr<TxBaseRecord> chart = CreateChartKeptRecord(id, data, chain))
        return chart;
    return MakeRecord<TxBaseRecord>(id, std::move(data), chain);
}

// Includes QSI itself and SORTDATA, which FollowsQueryTableChain leaves out, but not SXADDL12,
// which that one takes.
bool IsQueryTableRecordId(int32_t id)
{
    switch (id) {
    case IdSxString:
    case IdParamQry:
    case IdQsi:
    case IdOleDbConn:
    case IdSxAddl:
    case IdSortData:
        return true;
    default:
        return id >= IdQsiSxTag && id <= IdQsif;
    }
}

// CreateMiscRecord picks TPivotCacheRecord by this list, so a new id here also changes the class
// its records get.
bool IsPivotCacheRecordId(int32_t id)
{
    switch (id) {
    case IdSxString:
    case IdSxTbl:
    case IdSxTbRgiItm:
    case IdSxTbPg:
    case IdSxIdStm:
    case IdParamQry:
    case IdSxVs:
    case IdSxAddl:
    case IdSxAddl12:
        return true;
    default:
        return false;
    }
}

// SXVIEW is absent because it starts a pivot table and has its own class, TSxViewRecord.
bool IsPivotSheetRecordId(int32_t id)
{
    switch (id) {
    case IdSxVd:
    case IdSxVi:
    case IdSxIvd:
    case IdSxLi:
    case IdSxPi:
    case IdSxDi:
    case IdSxRule:
    case IdSxEx:
    case IdSxFilt:
    case IdSxDxf:
    case IdSxItm:
    case IdSxSelect:
    case IdSxFormat:
    case IdSxVdEx:
    case IdOleDbConn:
        return true;
    default:
        // Both ranges include their ends; the first one is shared with the query-table tests.
        return (id >= IdQsiSxTag && id <= IdQsif) || (id >= IdSxViewEx && id <= IdSxViewEx9);
    }
}

// Differs from IsQueryTableRecordId in that QSI and SORTDATA do not continue a chain, while
// SXADDL12 does.
bool FollowsQueryTableChain(int32_t id)
{
    switch (id) {
    case IdSxString:
    case IdParamQry:
    case IdSxAddl:
    case IdSxAddl12:
    case IdOleDbConn:
        return true;
    default:
        return id >= IdQsiSxTag && id <= IdQsif;
    }
}

} // namespace zv
