#pragma once
// A keyed hash for tables that hold keys read from a file (shared strings,
// zip entry names). The key is drawn at random once per process, so a file
// cannot be built to make its keys collide and turn lookups quadratic.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zv {

// SipHash-1-3 of the bytes under the process key.
uint64_t KeyedHash(const void* data, size_t size);

inline uint64_t KeyedHash(std::u16string_view text)
{
    return KeyedHash(text.data(), text.size() * sizeof(char16_t));
}

} // namespace zv
