#pragma once
// A count of the changes of the formulas held outside cells and defined
// names (data validations, conditional formats, tables, objects, chart
// links, Open XML controls, pivot sources) and of the sheet list they are
// read against, over every workbook of the process. What is read from them
// may be kept while the count stands still; a change anywhere only costs
// a new reading.
#include <atomic>
#include <cstdint>

#include "model/ChangeMark.h"

namespace zv {

inline std::atomic<uint64_t> formulaHolderChangeCount{0};

inline void NoteFormulaHolderChange() { formulaHolderChangeCount.fetch_add(1, std::memory_order_relaxed); }
inline uint64_t FormulaHolderChanges() { return formulaHolderChangeCount.load(std::memory_order_relaxed); }

// A member that moves the count whenever its owner is made, copied, moved,
// assigned or freed.
using TFormulaHolderMark = TChangeMark<NoteFormulaHolderChange>;

} // namespace zv
