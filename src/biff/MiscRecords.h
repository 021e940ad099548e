#pragma once
// The small BIFF8 records of the workbook globals and of sheets that the
// model keeps as read, each in a class of its own so that later code finds
// them by type, and the few of them with fields to read or set: WRITEACCESS,
// AUTOFILTER12, SORT, SORTDATA, SCENMAN and SCENARIO. The classes of the
// records the globals and sheet settings hold as members live with the model
// (model/WorkbookOptionRecords.h); CreateMiscRecord makes them all by id.
//
// Readers never read past a body: a field the body does not hold reads as 0.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/BaseRecord.h"
#include "model/ChartKeptRecords.h"
#include "model/SheetRecords.h"
#include "model/WorkbookOptionRecords.h"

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

// Data consolidation: DCON, DCONREF, DCONNAME, DCONBIN.
ZV_KEPT_RECORD(TDConRecord)
ZV_KEPT_RECORD(TDConRefRecord)
ZV_KEPT_RECORD(TDConNameRecord)
ZV_KEPT_RECORD(TDConBinRecord)
// FNGROUPNAME, FNGROUPCOUNT, FNGRP12.
ZV_KEPT_RECORD(TFnGroupRecord)
ZV_KEPT_RECORD(TAutoFilterRecord)
ZV_KEPT_RECORD(TDocRouteRecord)
ZV_KEPT_RECORD(TRecipNameRecord)
ZV_KEPT_RECORD(TRRSortRecord)
ZV_KEPT_RECORD(TUserBViewRecord)
ZV_KEPT_RECORD(TQSIRecord)
ZV_KEPT_RECORD(TLelRecord)
ZV_KEPT_RECORD(TBigNameRecord)
ZV_KEPT_RECORD(TWebPubRecord)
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
// PLS (0x004D): the printer driver's settings, kept unread.
ZV_KEPT_RECORD(TPlsRecord)
// PROT4REVPASS (0x01BC): the hash of the revision-log password.
ZV_KEPT_RECORD(TProt4RevPassRecord)
// USERSVIEWEND (0x01AB): closes a custom view; carries nothing.
ZV_KEPT_RECORD(TUserSViewEndRecord)

// CHARTFRTINFO (0x0850).
ZV_KEPT_RECORD(TFrtInfoRecord)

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

// The class of a record of a chart substream: CHART, CRTLAYOUT12, CRTMLFRT,
// CRTLAYOUT12A, and TxChartBaseRecord for the other ids from 0x1001 on; nil
// for any other id. Takes over the body and the chain when it makes one.
TRecordPtr<TxBaseRecord> CreateChartKeptRecord(int32_t id, std::vector<uint8_t>& data,
                                               TRecordPtr<TContinueRecord>& chain);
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
