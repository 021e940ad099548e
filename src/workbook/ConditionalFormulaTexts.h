#pragma once
// Conditional formats keep their formulas as the file shows them, as text
// written for the first cell of their ranges. To follow what their
// references reach (a renamed or copied sheet, an inserted or deleted range)
// a text is read as tokens against the sheet names alone, changed, and
// written back.
#include <cstdint>
#include <string>
#include <vector>

namespace zv {

class TConditionalFormatDXFList;
class TWorkbook;
struct TRangeEdit;

// The texts of a sheet's formats (0-based sheet of the names given) that
// named the sheet renamed (0-based, by its name in names) name it by the
// new name: a copied sheet's formats name the copy.
void RenameSheetInConditionalFormulas(TConditionalFormatDXFList& list, const std::vector<std::u16string>& names,
                                      int32_t sheet, int32_t renamed, const std::u16string& newName);
// A sheet (0-based) of the workbook that was called oldName, the sheet
// list's names stamp before the rename given: the formats of every sheet
// follow.
void ConditionalFormulasFollowRename(TWorkbook& workbook, int32_t renamed, const std::u16string& oldName,
                                     uint64_t namesStampBefore);
// The formats' texts of a sheet (0-based) follow a range edit of the edited
// sheet as a cell formula at each format's first cell would; on another
// sheet only their references to the edited one move.
void ArrangeConditionalFormulas(TConditionalFormatDXFList& list, const std::vector<std::u16string>& names,
                                int32_t sheet, int32_t edited, const TRangeEdit& edit);

} // namespace zv
