#pragma once
// Sheet limits of the model: the process-wide Excel 97 switch and the last
// row and column it selects. Read at every call, so changing the switch
// takes effect at once.
#include <cstdint>

namespace zv {

int32_t GetExcel97Limits();
void SetExcel97Limits(int32_t value);  // non-zero: the limits of the 1997 format

int32_t MaxRow();     // 1048575, or 65535 under the Excel 97 limits
int32_t MaxColumn();  // 16383, or 255 under the Excel 97 limits

} // namespace zv
