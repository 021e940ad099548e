#include "biff/SheetDataRecords.h"

#include "biff/MiscRecords.h"
#include "model/Sheet.h"
#include "model/WorkbookGlobals.h"

namespace zv {

namespace {

enum : int32_t {
    IdDCon = 0x0050,
    IdDConRef = 0x0051,
    IdDConName = 0x0052,
    IdSort = 0x0090,
    IdFilterMode = 0x009B,
    IdScenMan = 0x00AE,
    IdScenario = 0x00AF,
    IdQsi = 0x01AD,
    IdDConBin = 0x01B5,
    IdDropDownObjIds = 0x0874,
    IdDConn = 0x0876,
    IdAutoFilter12 = 0x087E,
    IdSortData = 0x0895,
};

bool PlaceAutoFilter12(TSheet& sheet, TRecordPtr<TxBaseRecord> record)
{
    auto* filter = dynamic_cast<TAutoFilter12Record*>(record.get());
    TAutoFilter* target = sheet.AutoFilter.get();
    if (filter && filter->IsViewFilter()) {
        TCustomView* view = sheet.CustomViews ? sheet.CustomViews->FindByGuid(filter->GetViewId()) : nullptr;
        // The filter of a view the sheet does not have is dropped.
        if (!view)
            return true;
        target = &view->AutoFilter;
    }
    if (!target)
        return false;
    target->Filters.Add(std::move(record));
    return true;
}

bool PlaceSheetRecord(const TDataRecord& c, TSheet& sheet)
{
    // The records after a QSI up to the next other record belong to its
    // query table.
    if (IsQueryTableRecordId(c.Id) && sheet.QueryTables &&
        (c.Id == IdQsi || (IsQueryTableRecordId(c.PreviousId) && sheet.QueryTables->Records.Count() > 0 &&
                           !(c.Id == IdSortData && c.PreviousId == IdSort)))) {
        sheet.QueryTables->Records.Add(c.MakeRecord());
        return true;
    }
    if (sheet.SortAndFilter) {
        TSortAndFilter& sf = *sheet.SortAndFilter;
        switch (c.Id) {
        case IdSort: sf.Sort = c.MakeRecord(); return true;
        case IdSortData: sf.SortData = c.MakeRecord(); return true;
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
        return PlaceAutoFilter12(sheet, c.MakeRecord());
    return false;
}

} // namespace

bool PlaceDataRecord(const TDataRecord& c)
{
    if (c.Sheet)
        return PlaceSheetRecord(c, *c.Sheet);
    if (c.Globals && c.Id == IdDConn) {
        c.Globals->DConnRecords.Add(c.MakeRecord());
        return true;
    }
    return false;
}

} // namespace zv
