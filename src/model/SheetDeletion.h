#pragma once
// What the records a binary workbook keeps of its formulas' targets must
// change when sheets of the workbook are deleted or inserted: the
// EXTERNSHEET entries on the workbook's own SUPBOOK and that SUPBOOK's sheet
// count, and the sheet of each sheet-level NAME.
#include <cstdint>

#include "model/RecordList.h"

namespace zv {

// A sheet index (0-based) after sheets [first, first + count) went: -1 for
// one of them, one count lower after them.
int32_t SheetAfterDeletion(int32_t sheet, int32_t first, int32_t count);
// The first and last sheet of a reference after the deletion: a 3-D range
// losing one end keeps the sheets left between its ends; false when none is
// left.
bool SheetSpanAfterDeletion(int32_t& firstSheet, int32_t& lastSheet, int32_t first, int32_t count);

// EXTERNSHEET entries on this workbook's SUPBOOK: sheets deleted read as
// deleted (0xFFFF), later sheets move down; the SUPBOOK counts fewer sheets.
// A record too short for what it counts is left as it is.
void DeleteSheetsInReferences(TMiscRecordList& references, int32_t first, int32_t count);
// NAME records local to a later sheet move down; those local to a deleted
// sheet become workbook names.
void DeleteSheetsInNames(TMiscRecordList& names, int32_t first, int32_t count);
// Sheets inserted at position (0-based): the entries' sheets and the NAME
// records' sheets from there on move up by count, the SUPBOOK counts more.
// An entry pushed past sheet 65530 reads as deleted.
void InsertSheetsInReferences(TMiscRecordList& references, int32_t position, int32_t count);
void InsertSheetsInNames(TMiscRecordList& names, int32_t position, int32_t count);

} // namespace zv
