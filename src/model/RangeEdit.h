#pragma once
// A range edit of one sheet, as what refers to its cells (formulas, control
// links) sees it.
#include <cstdint>
#include <functional>

#include "core/XlsCellRange.h"

namespace zv {

// 0-based. Insert: RowCount rows at Range.Top under the range's columns and
// ColCount columns at Range.Left beside its rows; negative counts delete
// there. Move: the range's cells go to DestRow/DestCol, overwriting what lay
// there.
struct TRangeEdit {
    enum TKind { Insert, Move } Kind = Insert;
    TXlsCellRange Range = TXlsCellRange::CreateZero();
    int32_t RowCount = 0;
    int32_t ColCount = 0;
    int32_t DestRow = 0;
    int32_t DestCol = 0;
};

// Whose references an edit reaches: plain references when the formula lies
// on the edited sheet, 3D ones when their extern sheet is the edited sheet
// (no test: 3D references stay).
// Answers for an extern-sheet index (of a 3D reference or an external name).
using TExternSheetTest = std::function<bool(int32_t)>;

struct TArrangeScope {
    bool OnEditedSheet = true;
    std::function<bool(int32_t)> IsEditedExternSheet;
};

} // namespace zv
