#pragma once
// Block numbers and counters the ciphers take, least significant byte first.
#include <cstdint>

namespace zv {

inline void StoreLE32(uint8_t* at, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        at[k] = static_cast<uint8_t>(v >> (8 * k));
}

}  // namespace zv
