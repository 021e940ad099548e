#pragma once
// Ids of the BIFF8 records, their names and their classes, all taken from
// the one table in biff/RecordTable.h.
#include <cstdint>
#include <string_view>

#include "biff/RecordTable.h"

namespace zv::biff {

#define ZV_BIFF_ID(id, name, docName, kind) Id##name = id,
#define ZV_BIFF_NONE(id, docName, kind)
enum : int32_t { ZV_BIFF_RECORDS(ZV_BIFF_ID, ZV_BIFF_NONE) };
#undef ZV_BIFF_ID
#undef ZV_BIFF_NONE

enum class TRecordClass : uint8_t { Other, Cell, Continue, Dropped };

// The class the table gives the id; Other for an id it does not list.
constexpr TRecordClass RecordClassOf(int32_t id)
{
#define ZV_BIFF_CASE(id, name, docName, kind) case id: return TRecordClass::kind;
#define ZV_BIFF_CASE_N(id, docName, kind) case id: return TRecordClass::kind;
    switch (id) {
        ZV_BIFF_RECORDS(ZV_BIFF_CASE, ZV_BIFF_CASE_N)
    default:
        return TRecordClass::Other;
    }
#undef ZV_BIFF_CASE
#undef ZV_BIFF_CASE_N
}

// The ids whose record carries on the record before it.
constexpr bool IsContinueId(int32_t id) { return RecordClassOf(id) == TRecordClass::Continue; }
// Cells, formulas and rows: they belong to a sheet's cells.
constexpr bool IsCellLevelId(int32_t id) { return RecordClassOf(id) == TRecordClass::Cell; }
// Read and dropped: indexes and caches the model rebuilds, and records of
// external caches it does not keep.
constexpr bool IsDroppedId(int32_t id) { return RecordClassOf(id) == TRecordClass::Dropped; }

// Cell records that may follow a chart's SIINDEX record.
constexpr bool IsSeriesCellId(int32_t id)
{
    return id == IdBlank || id == IdNumber || id == IdLabel || id == IdBoolErr;
}

// The record's name as the format documents it; empty for an unknown id.
std::u16string_view RecordName(int32_t id);

} // namespace zv::biff
