/*
 * Mixes the input into four 64-bit words, one round per eight-byte block, then a last block with
 * the tail and the length, then three closing rounds. The key is drawn on the first call and kept
 * until the process ends. Hashes agree within a run but can differ between runs, so they must not
 * be stored.
 */
#include "core/KeyedHash.h"

#include <chrono>
#include <cstring>
#include <random>

namespace zv {

namespace {

struct TKey {
    uint64_t K0, K1;
};

TKey DrawKey()
{
    TKey key{0x736f6d6570736575ull, 0x646f72616e646f6dull};
    // A throw after K0 is mixed loses nothing, as the handler XORs on top of it.
    try {
        std::random_device device;
        key.K0 ^= (uint64_t{device()} << 32) | device();
        key.K1 ^= (uint64_t{device()} << 32) | device();
    } catch (...) {
        // No entropy source: the clock and an address still vary per run.
        key.K0 ^= static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        key.K1 ^= reinterpret_cast<uintptr_t>(&key);
    }
    return key;
}

const TKey& ProcessKey()
{
    static const TKey key = DrawKey();
    return key;
}

inline uint64_t Rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct TSipState {
    uint64_t V0, V1, V2, V3;
    void Round()
    {
        V0 += V1; V1 = Rotl(V1, 13); V1 ^= V0; V0 = Rotl(V0, 32);
        V2 += V3; V3 = Rotl(V3, 16); V3 ^= V2;
        V0 += V3; V3 = Rotl(V3, 21); V3 ^= V0;
        V2 += V1; V1 = Rotl(V1, 17); V1 ^= V2; V2 = Rotl(V2, 32);
    }
};

} // namespace

uint64_t KeyedHash(const void* data, size_t size)
{
    const TKey& key = ProcessKey();
    TSipState s{key.K0 ^ 0x736f6d6570736575ull, key.K1 ^ 0x646f72616e646f6dull, key.K0 ^ 0x6c7967656e657261ull,
                key.K1 ^ 0x7465646279746573ull};
    const auto* p = static_cast<const uint8_t*>(data);
    const size_t whole = size & ~size_t{7};
    for (size_t i = 0; i < whole; i += 8) {
        uint64_t m;
        std::memcpy(&m, p + i, 8);  // little-endian hosts only, as the rest of the engine
        s.V3 ^= m;
        s.Round();
        s.V0 ^= m;
    }
    // The size's low byte goes on top and the tail, at most 7 bytes, below it: size 11 gives whole
    // = 8, three bytes in bits 0 to 23 and 11 in bits 56 to 63.
    uint64_t last = static_cast<uint64_t>(size) << 56;
    for (size_t i = whole; i < size; ++i)
        last |= static_cast<uint64_t>(p[i]) << (8 * (i - whole));
    s.V3 ^= last;
    s.Round();
    s.V0 ^= last;
    s.V2 ^= 0xFF;
    s.Round();
    s.Round();
    s.Round();
    return s.V0 ^ s.V1 ^ s.V2 ^ s.V3;
}

} // namespace zv
