#pragma once
// Placing of the settings records of a BIFF8 stream: the view records of a
// sheet, its column information and row defaults, merged ranges, the
// palette, the external references, the code page and country, and the
// calculation options.
#include <cstdint>
#include <functional>
#include <vector>

#include "core/ByteArray.h"
#include "model/BaseRecord.h"
#include "model/PaletteRecord.h"

namespace zv {

class TSheet;
class TWorkbookGlobals;

struct TSettingsRecord {
    int32_t Id = 0;
    TByteSpan Body;
    // The globals section is being read.
    bool IsGlobals = false;
    // The current sheet; nil in the globals.
    TSheet* Sheet = nullptr;
    TWorkbookGlobals* Globals = nullptr;
    bool HasGlobalsSection = true;
    // The record as read, with its CONTINUE chain.
    std::function<TRecordPtr<TxBaseRecord>()> MakeRecord;
    // CONTINUE records followed the record (a FEAT's body holds theirs).
    bool Continued = false;
    // In recovery mode the file's name, for reports; nil otherwise.
    const std::u16string* RecoveryFileName = nullptr;
};

// Places the record when it is one of the settings records and has a
// destination in the section being read; false leaves it to the caller,
// which keeps it in file order with the section's other records. A
// sheet-level record met in the globals thus stays with the globals, while
// the calculation options, whichever section holds them, set the globals'.
bool PlaceSettingsRecord(const TSettingsRecord& record);

// MERGECELLS: a count and 8-byte ranges (first row, last row, first column,
// last column). Ranges past the body: XlsErr 14.
void LoadMergedCells(TSheet& sheet, TByteSpan body);

} // namespace zv
