#pragma once
// The value a stored cell entry holds, as the workbook interface hands it out.
#include "core/CellValue.h"

namespace zv {

struct TCell;
class TWorkbookGlobals;

// Numbers (inline or in a record), shared and cell-owned strings with their
// font runs, booleans, errors, blanks (empty) and formulas (their stored
// result). The globals give the fonts of rich-text runs.
TCellValue CellEntryValue(const TCell& entry, const TWorkbookGlobals& globals);

} // namespace zv
