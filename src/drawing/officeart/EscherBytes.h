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

inline void Put16(TBytes& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

[[noreturn]] inline void RaiseEscherLoad() { RaiseXlsAdapterError(XlsErr::EscherLoadError); }

}  // namespace zv::escherbytes
