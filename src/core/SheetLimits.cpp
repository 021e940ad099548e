/*
 * Keeps one atomic switch and works out the limits from it at each call, so limits saved by a
 * caller do not follow a later change.
 */
#include "core/SheetLimits.h"

#include <atomic>

namespace zv {

namespace {

// Relaxed access is enough, as no other data is published through this flag.
std::atomic<int32_t> gExcel97Limits{0};

bool Limits97() { return gExcel97Limits.load(std::memory_order_relaxed) != 0; }

} // namespace

int32_t GetExcel97Limits() { return gExcel97Limits.load(std::memory_order_relaxed); }
void SetExcel97Limits(int32_t value) { gExcel97Limits.store(value, std::memory_order_relaxed); }

int32_t MaxRow() { return Limits97() ? 65535 : 1048575; }
int32_t MaxRowCount() { return MaxRow() + 1; }
int32_t MaxColumn() { return Limits97() ? 255 : 16383; }
int32_t MaxColumnCount() { return MaxColumn() + 1; }
int32_t MaxColumnLetters() { return Limits97() ? 2 : 3; }
int32_t MaxFormulaLength() { return Limits97() ? 1024 : 8192; }

} // namespace zv
