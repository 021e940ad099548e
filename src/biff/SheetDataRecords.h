#pragma once
// Placing of the sort, filter, scenario, query-table, consolidation and
// connection records of a BIFF8 stream in their holders.
#include <cstdint>
#include <functional>

#include "model/BaseRecord.h"

namespace zv {

class TSheet;
class TWorkbookGlobals;

struct TDataRecord {
    int32_t Id = 0;
    // The id of the record before it in the stream.
    int32_t PreviousId = 0;
    // The current sheet; nil in the globals.
    TSheet* Sheet = nullptr;
    TWorkbookGlobals* Globals = nullptr;
    // The record as read, in its class.
    std::function<TRecordPtr<TxBaseRecord>()> MakeRecord;
};

// True when the record went to its holder (or, for an AUTOFILTER12 of a
// custom view the sheet does not have, was dropped); false leaves it to the
// caller.
bool PlaceDataRecord(const TDataRecord& record);

} // namespace zv
