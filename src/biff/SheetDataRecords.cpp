#include "biff/SheetDataRecords.h"

#include <algorithm>

#include "biff/MiscRecords.h"
#include "biff/RecordIds.h"
#include "model/Sheet.h"
#include "model/WorkbookGlobals.h"

namespace zv {

namespace {

using namespace biff;

// Records the shared table gives no name.
enum : int32_t {
    IdFilterMode = 0x009B,
};

void AddTo(std::unique_ptr<TMiscRecordList>& list, TRecordPtr<TxBaseRecord> record)
{
    if (!list)
        list = std::make_unique<TMiscRecordList>();
    list->Add(std::move(record));
}

// The sheet's own filter (a view id of zeros) or a custom view's; a record
// that names no view belongs to a table, beside its FEAT11 and LIST12.
bool PlaceAutoFilter12(TSheet& sheet, TRecordPtr<TxBaseRecord> record, bool* filterHasFutureRecord)
{
    const auto* filter = dynamic_cast<const TAutoFilter12Record*>(record.get());
    if (!filter || !filter->IsViewFilter()) {
        AddTo(sheet.TableFeatureRecords, std::move(record));
        return true;
    }
    const std::array<uint8_t, 16> id = filter->GetViewId();
    TAutoFilter* target = sheet.AutoFilter.get();
    if (std::any_of(id.begin(), id.end(), [](uint8_t b) { return b != 0; })) {
        TCustomView* view = sheet.CustomViews ? sheet.CustomViews->FindByGuid(id) : nullptr;
        // The filter of a view the sheet does not have is dropped.
        if (!view)
            return true;
        target = &view->AutoFilter;
    }
    if (!target)
        return false;
    target->Filters.Add(std::move(record));
    if (filterHasFutureRecord && target == sheet.AutoFilter.get())
        *filterHasFutureRecord = true;
    return true;
}

bool PlacePivotView(const TDataRecord& c, TSheet& sheet)
{
    AddTo(sheet.PivotViews, c.MakeRecord());
    return true;
}

// QSI and the records that may carry on its query table.
bool PlaceQueryTableRecord(const TDataRecord& c, TSheet& sheet)
{
    bool none = false;
    bool& chain = c.QueryTableChain ? *c.QueryTableChain : none;
    if (c.Id == IdQsi) {
        if (!sheet.QueryTables)
            return false;
        sheet.QueryTables->Records.Add(c.MakeRecord());
        chain = true;
        return true;
    }
    if (chain && sheet.QueryTables && IsQueryTableRecordId(c.Id) && IsQueryTableRecordId(c.PreviousId)) {
        sheet.QueryTables->Records.Add(c.MakeRecord());
        return true;
    }
    chain = false;
    return PlacePivotView(c, sheet);
}

// An AUTOFILTER12 or SORTDATA among the filter's records.
bool HasFutureFilterRecord(const TMiscRecordList& filters)
{
    for (int32_t i = 0; i < filters.Count(); ++i)
        if (filters[i]->GetId() == IdAutoFilter12 || filters[i]->GetId() == IdSortData)
            return true;
    return false;
}

// SORTDATA by the kind of sort state it holds; another kind is kept.
bool PlaceSortData(const TDataRecord& c, TSheet& sheet)
{
    TRecordPtr<TxBaseRecord> record = c.MakeRecord();
    const auto* sortData = dynamic_cast<const TSortDataRecord*>(record.get());
    switch (sortData ? sortData->GetSortKind() : -1) {
    case 0:
        if (!sheet.SortAndFilter)
            return false;
        sheet.SortAndFilter->SortData = std::move(record);
        return true;
    case 1:
        AddTo(sheet.TableFeatureRecords, std::move(record));
        return true;
    case 2: {
        // Beside its AUTOFILTER records the sheet's filter keeps one sort
        // state; a custom view's filter keeps none.
        const bool inView = sheet.CustomViews && sheet.CustomViews->Current();
        if (!sheet.AutoFilter)
            return false;
        // The section notes the answer, which only turns on as records
        // join: each SORTDATA does not look through the filter again.
        const bool hasOne = c.FilterHasFutureRecord ? *c.FilterHasFutureRecord
                                                    : HasFutureFilterRecord(sheet.AutoFilter->Filters);
        if (!inView && !hasOne) {
            sheet.AutoFilter->Filters.Add(std::move(record));
            if (c.FilterHasFutureRecord)
                *c.FilterHasFutureRecord = true;
        }
        return true;
    }
    case 3:
        if (!sheet.QueryTables)
            return false;
        sheet.QueryTables->Records.Add(std::move(record));
        return true;
    default:
        return false;
    }
}

// A pivot chart's records: a chart sheet's slots; elsewhere CHARTFRTINFO
// is kept and the others join the pivot list.
bool PlacePivotChartRecord(const TDataRecord& c, TSheet& sheet)
{
    auto* chart = dynamic_cast<TZvChart*>(&sheet);
    if (!chart)
        return c.Id != IdChartFrtInfo && PlacePivotView(c, sheet);
    TRecordPtr<TxBaseRecord>* slot = c.Id == IdChartFrtInfo ? &chart->PivotChart.FrtInfo
                                     : c.Id == IdSxViewLink  ? &chart->PivotChart.SxViewLink
                                     : c.Id == IdPivotChartBits ? &chart->PivotChart.PivotChartBits
                                                                : &chart->PivotChart.SBaseRef;
    *slot = c.MakeRecord();
    return true;
}

bool PlaceKeptList(const TDataRecord& c, TSheet& sheet)
{
    switch (c.Id) {
    case IdRRSort: AddTo(sheet.RRSortRecords, c.MakeRecord()); return true;
    case IdBigName: AddTo(sheet.BigNameRecords, c.MakeRecord()); return true;
    case IdWebPub: AddTo(sheet.WebPubRecords, c.MakeRecord()); return true;
    case IdLabelRanges: sheet.LRng = KeptRecordAs<TLRngRecord>(c.MakeRecord()); return true;
    case IdFeatHdr11: AddTo(sheet.TableFeatureRecords, c.MakeRecord()); return true;
    default: return false;
    }
}

bool PlaceSheetRecord(const TDataRecord& c, TSheet& sheet)
{
    if (c.Id == IdQsi || FollowsQueryTableChain(c.Id))
        return PlaceQueryTableRecord(c, sheet);
    if (c.Id == IdSortData)
        return PlaceSortData(c, sheet);
    if (c.Id == IdChartFrtInfo || c.Id == IdSxViewLink || c.Id == IdPivotChartBits || c.Id == IdSBaseRef)
        return PlacePivotChartRecord(c, sheet);
    if (c.Id == IdSxView || IsPivotSheetRecordId(c.Id) || IsPivotCacheRecordId(c.Id))
        return PlacePivotView(c, sheet);
    if (PlaceKeptList(c, sheet))
        return true;
    if (sheet.SortAndFilter) {
        TSortAndFilter& sf = *sheet.SortAndFilter;
        switch (c.Id) {
        case IdSort: sf.Sort = c.MakeRecord(); return true;
        case IdFilterMode: sf.FilterMode = true; return true;
        case IdDropDownObjIds: sf.DropDownObjIds = c.MakeRecord(); return true;
        default: break;
        }
    }
    if (sheet.Scenarios && c.Id == IdScenMan) {
        sheet.Scenarios->ScenMan = c.MakeRecord();
        return true;
    }
    if (sheet.Scenarios && c.Id == IdScenario) {
        sheet.Scenarios->Records.Add(c.MakeRecord());
        return true;
    }
    if (sheet.DConn && c.Id == IdDCon) {
        sheet.DConn->DCon = c.MakeRecord();
        return true;
    }
    if (sheet.DConn && (c.Id == IdDConRef || c.Id == IdDConName || c.Id == IdDConBin)) {
        sheet.DConn->Records.Add(c.MakeRecord());
        return true;
    }
    if (c.Id == IdAutoFilter12)
        return PlaceAutoFilter12(sheet, c.MakeRecord(), c.FilterHasFutureRecord);
    return false;
}

bool PlaceGlobalsRecord(const TDataRecord& c, TWorkbookGlobals& globals)
{
    if (IsPivotCacheRecordId(c.Id) || IsPivotSheetRecordId(c.Id) || c.Id == IdDConRef || c.Id == IdDConName ||
        c.Id == IdDConBin) {
        globals.PivotCacheRecords.Add(c.MakeRecord());
        return true;
    }
    switch (c.Id) {
    case IdDConn: globals.DConnRecords.Add(c.MakeRecord()); return true;
    case IdWebPub: globals.WebPubRecords.Add(c.MakeRecord()); return true;
    default: return false;
    }
}

} // namespace

bool PlaceDataRecord(const TDataRecord& c)
{
    if (c.Sheet)
        return PlaceSheetRecord(c, *c.Sheet);
    return c.Globals && PlaceGlobalsRecord(c, *c.Globals);
}

} // namespace zv
