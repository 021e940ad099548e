#pragma once
// Little-endian fields of drawing records and pictures, and the error of a
// drawing that does not read.
#include <cstddef>
#include <cstdint>

#include "core/ByteArray.h"
#include "core/ErrorCodes.h"
#include "core/ZuraVezException.h"

namespace zv::escherbytes {

inline uint32_t Get16(TByteSpan b, size_t at) { return b[at] | (b[at + 1] << 8); }
inline uint32_t Get32(TByteSpan b, size_t at) { return Get16(b, at) | (Get16(b, at + 2) << 16); }

inline void Put16(TBytes& b, uint32_t v) { AppendUInt16(b, v); }
inline void Put32(TBytes& b, uint32_t v) { AppendUInt32(b, v); }

[[noreturn]] inline void RaiseEscherLoad() { RaiseXlsAdapterError(XlsErr::EscherLoadError); }

}  // namespace zv::escherbytes
