#pragma once
// Range edits of one sheet as the formulas of the whole workbook see them:
// the edited sheet's cell list moves its own formulas; the 3D references
// of every sheet that name the edited sheet follow too.
#include <cstdint>
#include <functional>

#include "model/RangeEdit.h"

namespace zv {

class TXlsFile;

// True for the extern sheets that name the sheet (1-based) alone: the 3D
// references that name it. Each entry is read once, when first asked
// about; the test must not outlive the workbook object.
std::function<bool(int32_t)> ExternSheetTest(const TXlsFile& xls, int32_t sheet);

// Whether any extern sheet names the sheet (1-based) alone: without one no
// formula of another sheet reaches it, and a range edit of it need not walk
// them.
bool ExternSheetNamesSheet(const TXlsFile& xls, int32_t sheet);

// After a range edit of one sheet (1-based) whose cell list has moved its
// own formulas: the formulas of the other sheets follow the edit through
// their 3D references to it.
void ArrangeOtherSheetsFormulas(TXlsFile& xls, int32_t sheet, const TRangeEdit& edit);

} // namespace zv
