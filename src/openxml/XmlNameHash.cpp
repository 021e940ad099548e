/*
 * Computes the 32-bit MurmurHash3 of a name's UTF-16 bytes with seed zero. LookupXmlName
 * binary-searches its sorted table by this value, so changing any constant or step here makes
 * stored hashes miss.
 */
#include "openxml/XmlNames.h"

namespace zv {

namespace {

constexpr uint32_t Rotl(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

constexpr uint32_t MixKey(uint32_t k)
{
    k *= 0xCC9E2D51u;
    k = Rotl(k, 15);
    return k * 0x1B873593u;
}

} // namespace

uint32_t ElementNameHash(std::u16string_view text)
{
    if (text.empty())
        return 0;
    uint32_t h = 0;
    const size_t pairs = text.size() / 2;
    // Two UTF-16 code units make one little-endian block of four bytes.
    for (size_t i = 0; i < pairs; ++i) {
        const uint32_t k = uint32_t(text[2 * i]) | (uint32_t(text[2 * i + 1]) << 16);
        h ^= MixKey(k);
        h = Rotl(h, 13);
        h = h * 5 + 0xE6546B64u;
    }
    // An odd length leaves one code unit, mixed in without the rotate-and-add round.
    if (text.size() & 1)
        h ^= MixKey(uint32_t(text.back()));
    h ^= static_cast<uint32_t>(text.size() * 2);
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

} // namespace zv
