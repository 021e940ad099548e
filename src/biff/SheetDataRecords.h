#pragma once
// Placing of the sort, filter, scenario, query-table, pivot-table,
// consolidation and connection records of a BIFF8 stream in their holders,
// and of the lists of a sheet's other kept records.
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
    // The section's query-table chain: on from a QSI while the records
    // after it belong to its query table. Nil: no chain.
    bool* QueryTableChain = nullptr;
    // The record as read, in its class.
    std::function<TRecordPtr<TxBaseRecord>()> MakeRecord;
    // The section's note that the sheet's filter holds an AUTOFILTER12 or a
    // SORTDATA. Nil: the filter's records are looked through.
    bool* FilterHasFutureRecord = nullptr;
};

// True when the record went to its holder (or, for an AUTOFILTER12 of a
// custom view the sheet does not have, was dropped); false leaves it to the
// caller, which keeps it with the section's other records.
//
// In the globals the pivot and query-table records (and DCONREF, DCONNAME,
// DCONBIN) are the pivot caches'. In a sheet SXVIEW and the view records go
// to its pivot list; QSI starts a query table, and SXSTRING, PARAMQRY,
// SXADDL, SXADDL12, 0x0802..0x0807 and OLEDBCONN join it while the chain
// holds (each right after a query-table record), else they end the chain
// and go to the pivot list. SORTDATA goes by its kind: the sort holder, the
// table features, the sheet's autofilter (dropped while a custom view is
// read or when the filter has one already), the query tables. AUTOFILTER12
// goes to the filter its view id names (zeros: the sheet's), or, naming no
// view, to the table features. A chart sheet keeps a pivot chart's CHARTFRTINFO,
// SXVIEWLINK, PIVOTCHARTBITS and SBASEREF in slots of its own.
bool PlaceDataRecord(const TDataRecord& record);

} // namespace zv
