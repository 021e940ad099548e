/*
 * Keeps one process-wide atomic switch: any nonzero value makes the last zero-based row and column
 * 65535 and 255 instead of 1048575 and 16383.
 */
#include "model/SheetLimits.h"

#include <atomic>

namespace zv {

namespace {
std::atomic<int32_t> gExcel97Limits{0};
}

int32_t GetExcel97Limits() { return gExcel97Limits.load(std::memory_order_relaxed); }
void SetExcel97Limits(int32_t value) { gExcel97Limits.store(value, std::memory_order_relaxed); }

int32_t MaxRow() { return GetExcel97Limits() != 0 ? 65535 : 1048575; }
int32_t MaxColumn() { return GetExcel97Limits() != 0 ? 255 : 16383; }

} // namespace zv
