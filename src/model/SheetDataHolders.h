#pragma once
// Records of a sheet that the engine keeps without interpreting them, in
// holders by what they are: the last sort and the filter state, the
// scenarios, the query tables, the data consolidation, and the timelines of
// an Open XML sheet. The loaders fill them; a sheet copy gets its own.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ZuraVezObject.h"
#include "model/BaseRecord.h"
#include "model/RecordList.h"

namespace zv {

// SORT, SORTDATA, FILTERMODE and DROPDOWNOBJIDS (the AUTOFILTER records are
// the sheet's autofilter).
class TSortAndFilter final : public TZuraVezObject {
public:
    std::unique_ptr<TSortAndFilter> CopyTo(TSheetInfo* info) const;
    bool IsEmpty() const { return !Sort && !SortData && !FilterMode && !DropDownObjIds; }

    TRecordPtr<TxBaseRecord> Sort;
    TRecordPtr<TxBaseRecord> SortData;
    // A filter is applied to the sheet.
    bool FilterMode = false;
    TRecordPtr<TxBaseRecord> DropDownObjIds;
};

// SCENMAN and the SCENARIO records.
class TScenarios final : public TZuraVezObject {
public:
    std::unique_ptr<TScenarios> CopyTo(TSheetInfo* info) const;

    TRecordPtr<TxBaseRecord> ScenMan;
    TMiscRecordList Records;
};

// The query tables of a sheet: each QSI with the records that follow it.
class TQueryTableList final : public TZuraVezObject {
public:
    static constexpr int32_t QsiId = 0x01AD;
    std::unique_ptr<TQueryTableList> CopyTo(TSheetInfo* info) const;
    // The QSI records kept.
    int32_t CountQueryTables() const;

    TMiscRecordList Records;
};

// DCON and the DCONREF, DCONNAME and DCONBIN records that follow it.
class TDConn final : public TZuraVezObject {
public:
    std::unique_ptr<TDConn> CopyTo(TSheetInfo* info) const;

    TRecordPtr<TxBaseRecord> DCon;
    TMiscRecordList Records;
};

// A pivot chart's records on a chart sheet, the last of each read:
// CHARTFRTINFO, SXVIEWLINK, PIVOTCHARTBITS, SBASEREF.
struct TPivotChartRecords {
    void CopyFrom(const TPivotChartRecords& other, TSheetInfo* info);

    TRecordPtr<TxBaseRecord> FrtInfo;
    TRecordPtr<TxBaseRecord> SxViewLink;
    TRecordPtr<TxBaseRecord> PivotChartBits;
    TRecordPtr<TxBaseRecord> SBaseRef;
};

// One timeline part of an Open XML sheet, its root element as XML text.
class TTimeline final : public TZuraVezObject {
public:
    explicit TTimeline(std::u16string xml) : Xml(std::move(xml)) {}
    std::u16string Xml;
};

// The sheet's timelines, owned.
class TTimelineList final : public TZuraVezObject {
public:
    TTimelineList() { items_.reserve(4); }
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    void Add(std::unique_ptr<TTimeline> timeline) { items_.push_back(std::move(timeline)); }
    // Outside 0..Count-1: "Index out of bounds".
    TTimeline& GetItem(int32_t index) const;

private:
    std::vector<std::unique_ptr<TTimeline>> items_;
};

} // namespace zv
