#pragma once
// Range edits of one sheet as the formulas of the whole workbook see them:
// the edited sheet's cell list moves its own formulas; the 3D references
// of every sheet that name the edited sheet follow too.
#include <cstdint>
#include <functional>

#include "model/RangeEdit.h"

namespace zv {

class TXlsFile;

// True for the extern sheets whose prefix is the sheet's (1-based): the
// 3D references that name it, for the book's extern sheets as they are
// when the test is made.
std::function<bool(int32_t)> ExternSheetTest(const TXlsFile& xls, int32_t sheet);

// After a range edit of one sheet (1-based) whose cell list has moved its
// own formulas: the formulas of the other sheets follow the edit through
// their 3D references to it.
void ArrangeOtherSheetsFormulas(TXlsFile& xls, int32_t sheet, const TRangeEdit& edit);

} // namespace zv
