#pragma once
// What the records a binary workbook keeps of its formulas' targets must
// change when sheets of the workbook are deleted or inserted: the
// EXTERNSHEET entries on the workbook's own SUPBOOK and that SUPBOOK's sheet
// count, and the sheet of each sheet-level NAME.
#include <cstddef>
#include <cstdint>
#include <vector>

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

// The sheet-level NAME records of one list by their sheet, so that a sheet
// edit visits only the names of the sheets from the edit on: deleting the
// last of many sheets beside many names visits that sheet's own. Read again
// when the list's records change slots; records appended since are read at
// the next edit. Each call does what the function of its name does and
// answers the records it visited.
class TNameSheetIndex {
public:
    size_t DeleteSheets(TMiscRecordList& names, int32_t first, int32_t count);
    size_t InsertSheets(TMiscRecordList& names, int32_t position, int32_t count);

private:
    void CatchUp(const TMiscRecordList& names);
    const TMiscRecordList* list_ = nullptr;
    uint64_t layout_ = 0;
    size_t covered_ = 0;
    // By 1-based sheet, the slots of its names; the workbook's names never
    // move. An edit moves the lists after it as a block.
    std::vector<std::vector<size_t>> bySheet_;
};

// The EXTERNSHEET entries on this workbook's own SUPBOOKs by their last
// sheet, so that a sheet edit visits only the entries that reach the sheets
// from the edit on. Read again whenever the list changes (its records
// change slots or come or go); an EXTERNSHEET run on in CONTINUE records is
// joined into one record then. Each call does what the function of its name
// does and answers the entries it visited.
class TExternSheetIndex {
public:
    size_t DeleteSheets(TMiscRecordList& references, int32_t first, int32_t count);
    size_t InsertSheets(TMiscRecordList& references, int32_t position, int32_t count);

private:
    struct TPlace {
        size_t Slot;    // of the EXTERNSHEET
        size_t Offset;  // of the entry's first sheet
    };
    void CatchUp(TMiscRecordList& references);
    void Read(const TMiscRecordList& references);
    void File(int32_t first, int32_t last, TPlace place);
    // The own SUPBOOKs' sheet counts move by delta; the entries whose last
    // sheet is from on (and the reversed ones) go through arrange, in place.
    template <class Arrange>
    size_t Visit(TMiscRecordList& references, int32_t from, int32_t delta, Arrange arrange);
    const TMiscRecordList* list_ = nullptr;
    uint64_t layout_ = 0;
    size_t slots_ = 0, count_ = 0;
    std::vector<size_t> ownSupBooks_;
    // By last sheet; an edit moves the lists after it as a block.
    std::vector<std::vector<TPlace>> byLast_;
    // Entries whose first sheet is after their last.
    std::vector<TPlace> reversed_;
};

} // namespace zv
