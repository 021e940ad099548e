#pragma once
// The body of a kept record with the CONTINUE bodies after it, as one.
#include <cstdint>
#include <vector>

#include "model/BaseRecord.h"

namespace zv {

std::vector<uint8_t> JoinedRecordBody(const TxBaseRecord& record);

} // namespace zv
