#pragma once
// Limits of the BIFF8 format. BIFF8 addresses rows 0..65535 and columns
// 0..255; a reference that reaches the last of them means "to the end of the
// sheet", so when one is read its last row or column is widened to the
// model's.
#include <cstdint>

namespace zv {

constexpr int32_t Biff8MaxRow = 65535;
constexpr int32_t Biff8MaxColumn = 255;

// Largest record body the reader accepts. The format's own limit is 8224
// bytes; files written by some tools go slightly over it.
constexpr int32_t Biff8MaxRecordBody = 8233;

// While set, BIFF8 bounds are kept as stored instead of being widened. Off
// at start; process-wide.
bool GetKeepBiff8Bounds();
void SetKeepBiff8Bounds(bool value);

// 65535 -> MaxRow() unless the bounds are kept; any other row unchanged.
int32_t Biff8RowToInternal(int32_t row);
// 255 -> MaxColumn() unless the bounds are kept; any other column unchanged.
int32_t Biff8ColToInternal(int32_t col);

} // namespace zv
