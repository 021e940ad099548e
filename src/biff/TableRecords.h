#pragma once
// Tables and custom table styles of BIFF8 workbooks, read into the same
// models as those of Open XML files:
// - TABLESTYLES, TABLESTYLE and TABLESTYLEELEMENT records of the globals
//   give the workbook's own table styles, whose elements point into the DXF
//   records of the globals;
// - a FEAT11 or FEAT12 record of a sheet holds one table (range, id, name,
//   header and totals rows, columns with their totals functions); LIST12
//   records add its style, display name and comment.
// A body too short for what it announces: XlsErr 14.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "core/ByteArray.h"
#include "core/Guid.h"

namespace zv {

class TXlsxTable;
class TXlsxTableList;
class TXlsxTableStyleRecordList;

// One TABLESTYLES, TABLESTYLE or TABLESTYLEELEMENT body: the defaults, a
// new style, or an element of the style read last (dropped before any).
void ReadTableStyleRecord(int32_t id, TByteSpan body, TXlsxTableStyleRecordList& styles);

// The table of a FEAT11 or FEAT12 body (CONTINUEFRT11/12 pieces joined,
// their headers removed); the sheet's identifier goes with it. A feature
// that is no table gives nil. The columns of a list linked to an XML map or
// a server end at the first one that carries such a link.
std::unique_ptr<TXlsxTable> ReadTableFeature(TByteSpan body, const TGuid& sheetGuid);

// The tables of the sheet being read by their id, for its LIST12 records.
// Tables only join a sheet while it loads: the index takes in those added
// since it was last asked, rather than each record walking every table.
class TTableIdIndex {
public:
    // The first table of the list with the id; nil when none has it.
    TXlsxTable* Find(TXlsxTableList& tables, int32_t id);

private:
    const TXlsxTableList* list_ = nullptr;
    int32_t taken_ = 0;
    std::unordered_map<int32_t, int32_t> byId_;
};

// A LIST12 body: style information, or display name and comment, of the
// table of the sheet with its id; a LIST12 of no table of the list is
// ignored. The index, when given, finds the table.
void ApplyList12(TByteSpan body, TXlsxTableList& tables, TTableIdIndex* index = nullptr);

} // namespace zv
