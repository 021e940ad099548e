#pragma once
// Range references as text: "Sheet1!A1:B2", "'[Book.xlsx]My Sheet'!$A:$C", "3:1",
// and their R1C1 forms, resolved against a workbook's sheets.
#include "core/CellAddress.h"

#include <string>
#include <string_view>
#include <utility>

namespace zv {

class IReferenceWorkbook;

struct TRangeReference {
    int32_t FirstRow = 0;  // 1-based
    int32_t FirstCol = 0;
    int32_t LastRow = 0;
    int32_t LastCol = 0;
    int32_t FirstSheet = -1;
    int32_t LastSheet = -1;
    // The workbook the reference resolves to: a linked one for an external reference.
    const IReferenceWorkbook* Workbook = nullptr;
};

// A1 notation. Without a sheet both sheets are defaultSheet; a sheet name needs a
// workbook to resolve it.
bool TryParseRangeRef(const IReferenceWorkbook* workbook, std::u16string_view text, int32_t defaultSheet,
                      TRangeReference& result);
// ZvErr 26 with the text on failure.
TRangeReference ParseRangeRefOrRaise(const IReferenceWorkbook* workbook, std::u16string_view text,
                                     int32_t defaultSheet);
// Bases are 1-based and serve R1C1 only.
bool TryParseRangeRefEx(const IReferenceWorkbook* workbook, std::u16string_view text, int32_t defaultSheet,
                        TReferenceNotation notation, int32_t baseRow, int32_t baseCol,
                        TRangeReference& result);

// (book name, sheet part) of a sheet part such as "'[Book 1.xlsx]Sheet1'"; no book: ("", name).
std::pair<std::u16string, std::u16string> SplitExternalReference(std::u16string_view text);
// Surrounding quotes removed, doubled quotes made single, text after the closing quote kept.
std::u16string UnquoteSheetName(std::u16string_view text);

} // namespace zv
