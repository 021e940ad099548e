/*
 * Turns BIFF8's last row or column into the model's, subject to one shared atomic flag.
 */
#include "biff/BiffLimits.h"

#include <atomic>

#include "core/SheetLimits.h"

namespace zv {

namespace {
// Accessed with relaxed order, so setting it publishes no other data between threads.
std::atomic<bool> gKeepBiff8Bounds{false};
}

bool GetKeepBiff8Bounds() { return gKeepBiff8Bounds.load(std::memory_order_relaxed); }
void SetKeepBiff8Bounds(bool value) { gKeepBiff8Bounds.store(value, std::memory_order_relaxed); }

int32_t Biff8RowToInternal(int32_t row)
{
    return row == Biff8MaxRow && !GetKeepBiff8Bounds() ? MaxRow() : row;
}

int32_t Biff8ColToInternal(int32_t col)
{
    // Column 254 returns unchanged without reading the flag.
    return col == Biff8MaxColumn && !GetKeepBiff8Bounds() ? MaxColumn() : col;
}

} // namespace zv
