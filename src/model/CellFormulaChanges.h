#pragma once
// A count of the changes of formulas that cells hold, over every workbook
// of the process: a formula record made, changed or freed, one entering or
// leaving a row of cells, and every walk over the formulas of a sheet whose
// visitor may change them. What is read from the formulas of cells may be
// kept while the count stands still; a change anywhere only costs a new
// reading.
#include <atomic>
#include <cstdint>

namespace zv {

inline std::atomic<uint64_t> cellFormulaChangeCount{0};

inline void NoteCellFormulaChange() { cellFormulaChangeCount.fetch_add(1, std::memory_order_relaxed); }
inline uint64_t CellFormulaChanges() { return cellFormulaChangeCount.load(std::memory_order_relaxed); }

} // namespace zv
