#pragma once
// The checksum that XFCRC records keep over the bodies of a workbook's XF
// records: the XF extension records of a file count only when it still
// matches the XF records as read.
#include <cstdint>

#include "core/ByteArray.h"

namespace zv {

// Runs the checksum over the bytes, in order; a load starts from 0.
void UpdateXFCrc(TByteSpan bytes, uint32_t& checksum);

} // namespace zv
