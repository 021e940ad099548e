#pragma once
// The small BIFF8 records of the workbook globals and of sheets that the
// model keeps as read, each in a class of its own so that later code finds
// them by type, and the few of them with fields to read or set: BOOKBOOL,
// MTRSETTINGS, FORCEFULLCALCULATION, COMPRESSPICTURES, COMPAT12, RECALCID,
// WRITEACCESS, SYNC, AUTOFILTER12, SORT, SORTDATA, SCENMAN and SCENARIO.
//
// Readers never read past a body: a field the body does not hold reads as 0.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/BaseRecord.h"

namespace zv {

// The pivot-table and query-table records: kept as read, each family in a
// class of its own so the lists can be told apart by type.
class TPivotTableRecord : public TxBaseRecord {
public:
    using TxBaseRecord::TxBaseRecord;

protected:
    TPivotTableRecord(const TPivotTableRecord&) = default;
    ~TPivotTableRecord() override = default;
};

// A kept record of one class: Clone gives the same class.
template <class Derived, class Base = TxBaseRecord>
class TMiscRecord : public Base {
public:
    TMiscRecord(int32_t id, std::vector<uint8_t> data, TRecordPtr<TContinueRecord>& chain)
        : Base(id, std::move(data), chain)
    {
    }
    TMiscRecord(int32_t id, std::vector<uint8_t> data) : Base(id, std::move(data)) {}
    using Base::Data;
    TRecordPtr<TBaseRecord> Clone() const override
    {
        return TRecordPtr<TBaseRecord>(new Derived(static_cast<const Derived&>(*this)));
    }

protected:
    TMiscRecord(const TMiscRecord&) = default;
    // Little-endian reads that give 0 outside the body.
    uint32_t Word(int32_t offset) const
    {
        if (offset < 0 || static_cast<size_t>(offset) + 2 > Data.size())
            return 0;
        return Data[offset] | (Data[offset + 1] << 8);
    }
    uint32_t Cardinal(int32_t offset) const
    {
        if (offset < 0 || static_cast<size_t>(offset) + 4 > Data.size())
            return 0;
        return Word(offset) | (Word(offset + 2) << 16);
    }
    // Grows a shorter body with zeros first.
    void PutCardinal(int32_t offset, uint32_t value)
    {
        if (Data.size() < static_cast<size_t>(offset) + 4)
            Data.resize(static_cast<size_t>(offset) + 4, 0);
        for (int i = 0; i < 4; ++i)
            Data[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
};

#define ZV_KEPT_RECORD(Name)                                                                                           \
    class Name final : public TMiscRecord<Name> {                                                                      \
    public:                                                                                                            \
        using TMiscRecord::TMiscRecord;                                                                                \
    };

// Data consolidation: DCON, DCONREF, DCONNAME, DCONBIN.
ZV_KEPT_RECORD(TDConRecord)
ZV_KEPT_RECORD(TDConRefRecord)
ZV_KEPT_RECORD(TDConNameRecord)
ZV_KEPT_RECORD(TDConBinRecord)
ZV_KEPT_RECORD(TLprRecord)
// FNGROUPNAME, FNGROUPCOUNT, FNGRP12.
ZV_KEPT_RECORD(TFnGroupRecord)
ZV_KEPT_RECORD(TAutoFilterRecord)
ZV_KEPT_RECORD(TDocRouteRecord)
ZV_KEPT_RECORD(TRecipNameRecord)
ZV_KEPT_RECORD(TOleObjectSizeRecord)
ZV_KEPT_RECORD(TRRSortRecord)
ZV_KEPT_RECORD(TLRngRecord)
ZV_KEPT_RECORD(TUserBViewRecord)
ZV_KEPT_RECORD(TQSIRecord)
ZV_KEPT_RECORD(TLelRecord)
ZV_KEPT_RECORD(TObNoMacrosRecord)
ZV_KEPT_RECORD(TExcel9FileRecord)
ZV_KEPT_RECORD(TBigNameRecord)
ZV_KEPT_RECORD(TWebPubRecord)
ZV_KEPT_RECORD(TWOptRecord)
ZV_KEPT_RECORD(TRTDRecord)
ZV_KEPT_RECORD(TFeatRecord)
ZV_KEPT_RECORD(TFeatHdr11Record)
// FEAT11 and FEAT12.
ZV_KEPT_RECORD(TFeat1112Record)
ZV_KEPT_RECORD(TDropDownObjIdsRecord)
ZV_KEPT_RECORD(TDConnRecord)
ZV_KEPT_RECORD(TList12Record)
// MDTINFO, MDXSTR, MDXTUPLE, MDXSET, MDXPROP, MDXKPI, MDB.
ZV_KEPT_RECORD(TMetaDataRecord)
ZV_KEPT_RECORD(TGUIDTypeLibRecord)
// PLS (0x004D): the printer driver's settings, kept unread.
ZV_KEPT_RECORD(TPlsRecord)
// PROT4REVPASS (0x01BC): the hash of the revision-log password.
ZV_KEPT_RECORD(TProt4RevPassRecord)
// USERSVIEWEND (0x01AB): closes a custom view; carries nothing.
ZV_KEPT_RECORD(TUserSViewEndRecord)

// CHARTFRTINFO (0x0850) and CLRTCLIENT (0x105C).
ZV_KEPT_RECORD(TFrtInfoRecord)
ZV_KEPT_RECORD(TClrtClientRecord)

#undef ZV_KEPT_RECORD

#define ZV_PIVOT_RECORD(Name)                                                                                          \
    class Name final : public TMiscRecord<Name, TPivotTableRecord> {                                                   \
    public:                                                                                                            \
        using TMiscRecord::TMiscRecord;                                                                                \
    };

// The records of a pivot cache or of a query table's source: SXSTRING,
// SXTBL, SXTBRGIITM, SXTBPG, SXIDSTM, PARAMQRY, SXVS, SXADDL, SXADDL12.
ZV_PIVOT_RECORD(TPivotCacheRecord)
// The records of a pivot table's view: fields, items, lines, page fields,
// data items, rules, formats, extensions; the query-table records 0x0802 to
// 0x0807 and OLEDBCONN.
ZV_PIVOT_RECORD(TPivotSheetRecord)
// SXVIEW (0x00B0): starts a pivot table of the sheet.
ZV_PIVOT_RECORD(TSxViewRecord)
// SXVIEWLINK (0x0858), PIVOTCHARTBITS (0x0859), SBASEREF (0x1048): a pivot
// chart's link to its pivot table.
ZV_PIVOT_RECORD(TSxViewLinkRecord)
ZV_PIVOT_RECORD(TPivotChartBitsRecord)
ZV_PIVOT_RECORD(TChartSBaseRefRecord)

#undef ZV_PIVOT_RECORD

// BOOKBOOL (0x00DA): workbook options in one word.
class TBookBoolRecord final : public TMiscRecord<TBookBoolRecord> {
public:
    using TMiscRecord::TMiscRecord;
    // Two zero bytes.
    static TRecordPtr<TBookBoolRecord> CreateDefault();
    // Bit 0 clear.
    bool GetSaveExternalLinkValues() const { return (Word(0) & 0x0001) == 0; }
    void SetSaveExternalLinkValues(bool value) { SetOption(0x0001, value); }
    // True clears the mask's bits, false sets them.
    void SetOption(uint16_t mask, bool value);
    // Bits 5-6.
    int32_t GetUpdateLinks() const { return (Word(0) >> 5) & 3; }
    // Only 0, 1 and 2 are stored; other values change nothing.
    void SetUpdateLinks(int32_t value);
};

// MTRSETTINGS (0x089A): multi-threaded calculation.
class TMTRSettingsRecord final : public TMiscRecord<TMTRSettingsRecord> {
public:
    // A stored thread count of 0 reads as 1.
    TMTRSettingsRecord(int32_t id, std::vector<uint8_t> data, TRecordPtr<TContinueRecord>& chain);
    // Enabled, automatic count, count 1.
    static TRecordPtr<TMTRSettingsRecord> CreateDefault();
    // 0 single-threaded, -1 automatic, else the user's count.
    int32_t GetCalcThreadCount() const;
    // 0 single-threaded, -1 automatic, else a count (at most 1024).
    void SetCalcThreadCount(int32_t count);

private:
    explicit TMTRSettingsRecord(std::vector<uint8_t> data);
};

// FORCEFULLCALCULATION (0x08A3) and COMPRESSPICTURES (0x089B): one flag
// after the frame header.
class TForceFullCalculationRecord final : public TMiscRecord<TForceFullCalculationRecord> {
public:
    using TMiscRecord::TMiscRecord;
    static TRecordPtr<TForceFullCalculationRecord> CreateDefault();
    bool GetValue() const { return Cardinal(12) == 1; }
    void SetValue(bool value) { PutCardinal(12, value ? 1 : 0); }
};

class TCompressPicturesRecord final : public TMiscRecord<TCompressPicturesRecord> {
public:
    using TMiscRecord::TMiscRecord;
    // The flag set.
    static TRecordPtr<TCompressPicturesRecord> CreateDefault();
    bool GetValue() const { return Cardinal(12) == 1; }
    void SetValue(bool value) { PutCardinal(12, value ? 1 : 0); }
};

// COMPAT12 (0x088C): 1 = do not check compatibility when saving.
class TCompat12Record final : public TMiscRecord<TCompat12Record> {
public:
    using TMiscRecord::TMiscRecord;
    static TRecordPtr<TCompat12Record> CreateDefault();
    bool GetCheckCompatibility() const { return Cardinal(12) == 0; }
    void SetCheckCompatibility(bool value) { PutCardinal(12, value ? 0 : 1); }
};

// RECALCID (0x01C1): the calculation engine that last calculated the book.
class TRecalcIdRecord final : public TMiscRecord<TRecalcIdRecord> {
public:
    using TMiscRecord::TMiscRecord;
    static TRecordPtr<TRecalcIdRecord> CreateWithId(uint32_t calcId);
    uint32_t GetCalcId() const { return Cardinal(4); }
    // A shorter body grows to 8 bytes first.
    void SetCalcId(uint32_t calcId);
};

// WRITEACCESS (0x005C): the user name, blank-padded to the body's end.
class TWriteAccessRecord final : public TMiscRecord<TWriteAccessRecord> {
public:
    using TMiscRecord::TMiscRecord;
    // A 112-byte zero body.
    static TRecordPtr<TWriteAccessRecord> CreateEmpty();
    // Empty when the body holds no whole string.
    std::u16string GetUserName() const;
    // At most 31 characters; the rest of the body becomes blanks. A body too
    // short for the name keeps what fits.
    void SetUserName(std::u16string_view name);
};

// SYNC (0x0097): the cell the synchronised windows scroll to.
class TSyncRecord final : public TMiscRecord<TSyncRecord> {
public:
    TSyncRecord(int32_t id, std::vector<uint8_t> data, TRecordPtr<TContinueRecord>& chain);
    static TRecordPtr<TSyncRecord> Create(int32_t row, int32_t col);
    int32_t SyncRow = 0;
    int32_t SyncCol = 0;
};

// AUTOFILTER12 (0x087E).
class TAutoFilter12Record final : public TMiscRecord<TAutoFilter12Record> {
public:
    using TMiscRecord::TMiscRecord;
    // The record belongs to a custom view.
    bool IsViewFilter() const { return Cardinal(40) == 0xFFFFFFFFu; }
    std::array<uint8_t, 16> GetViewId() const;
};

// SORT (0x0090): the last sort of the sheet.
class TSortRecord final : public TMiscRecord<TSortRecord> {
public:
    using TMiscRecord::TMiscRecord;
    // Bit 0 by columns, 1-3 descending keys, 4 case sensitive.
    bool GetByColumns() const { return (Word(0) & 0x0001) != 0; }
    bool GetDescending(int32_t key) const { return key >= 1 && key <= 3 && (Word(0) & (1u << key)) != 0; }
    bool GetCaseSensitive() const { return (Word(0) & 0x0010) != 0; }
    // The keys that have a text (0 to 3).
    int32_t GetKeyCount() const;
};

// SORTDATA (0x0895).
class TSortDataRecord final : public TMiscRecord<TSortDataRecord> {
public:
    using TMiscRecord::TMiscRecord;
    // (word at 12 >> 3) & 7.
    int32_t GetSortKind() const { return static_cast<int32_t>((Word(12) >> 3) & 7); }
};

// SCENMAN (0x00AE): the scenario count and the current and shown ones.
class TScenManRecord final : public TMiscRecord<TScenManRecord> {
public:
    using TMiscRecord::TMiscRecord;
    int32_t GetScenarioCount() const { return static_cast<int32_t>(Word(0)); }
    int32_t GetCurrent() const { return static_cast<int32_t>(Word(2)); }
    int32_t GetShown() const { return static_cast<int32_t>(Word(4)); }
};

// SCENARIO (0x00AF): one scenario with its changing cells.
class TScenarioRecord final : public TMiscRecord<TScenarioRecord> {
public:
    using TMiscRecord::TMiscRecord;
    int32_t GetCellCount() const { return static_cast<int32_t>(Word(0)); }
    bool GetLocked() const { return (Word(2) & 0xFF) != 0; }
    bool GetHidden() const { return (Word(2) >> 8) != 0; }
};

// USERSVIEWBEGIN (0x01AA): opens a custom view; its first 16 bytes are the
// view's GUID as stored (little-endian GUID layout).
class TUserSViewBeginRecord final : public TMiscRecord<TUserSViewBeginRecord> {
public:
    using TMiscRecord::TMiscRecord;
    // Zeros when the body is shorter than a GUID.
    std::array<uint8_t, 16> GetGuid() const;
};

// The class of a kept record by its id, or a plain kept record.
TRecordPtr<TxBaseRecord> CreateMiscRecord(int32_t id, std::vector<uint8_t> data, TRecordPtr<TContinueRecord>& chain);

// Records that follow a QSI and belong to its query table.
bool IsQueryTableRecordId(int32_t id);
// The ids of the pivot-cache and the pivot-view records (not SXVIEW).
bool IsPivotCacheRecordId(int32_t id);
bool IsPivotSheetRecordId(int32_t id);
// The ids that join a query table only while its chain goes on: SXSTRING,
// PARAMQRY, SXADDL, SXADDL12, 0x0802 to 0x0807 and OLEDBCONN.
bool FollowsQueryTableChain(int32_t id);

} // namespace zv
