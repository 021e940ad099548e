#pragma once
// A sheet's column settings: the default column width settings and the
// flags that tell worksheets from dialog sheets. Column runs (COLINFO) are
// kept raw in file order until they are interpreted.
#include <cstdint>

#include "model/RecordList.h"

namespace zv {

class TWorkbookGlobals;

class TColInfoList {
public:
    TColInfoList(const TWorkbookGlobals* globals, bool isWorksheet) : Globals(globals), IsWorksheet(isWorksheet) {}
    TColInfoList(const TColInfoList&) = delete;
    TColInfoList& operator=(const TColInfoList&) = delete;

    // Empties the runs; both default widths become "not set" (-1).
    void Clear();
    // The widths and the runs of another list; the list itself: XlsErr 0.
    void CopyFrom(const TColInfoList& other, TSheetInfo* info);

    const TWorkbookGlobals* Globals;
    // DEFCOLWIDTH in characters: 8 when created, -1 when cleared.
    int32_t DefColChars = 8;
    // STANDARDWIDTH in 1/256 of a character; -1 when absent.
    int32_t StandardWidth = -1;
    bool IsWorksheet;
    bool IsDialog = false;
    TMiscRecordList ColInfoRecords;
};

} // namespace zv
