#pragma once
// What formula code exchanges with the workbook object: formulas as token
// objects of their own, and the report of formulas that could not be
// evaluated.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CellAddress.h"

namespace zv {

class TFunctionCache;
class TParsedTokenList;

// Tokens that do not depend on the cell they came from: their shared
// tokens belong to Cache, which lives as long as they do.
struct TFormulaObject {
    std::shared_ptr<TFunctionCache> Cache;
    std::shared_ptr<TParsedTokenList> Tokens;  // nil: no formula
};

// The cells being evaluated, outermost first, and the file they are in.
struct TUnsupportedFormulaCells {
    std::vector<TCellAddress> Stack;
    std::u16string FileName;
    TCellAddress Current;
};

struct TUnsupportedFormula {
    int32_t Kind = 0;
    std::vector<TCellAddress> Cells;  // the stack, for kind 3 only
    std::u16string FileName;
    std::u16string Text;
    TCellAddress Cell;
};
using TUnsupportedFormulaList = std::vector<TUnsupportedFormula>;

} // namespace zv
