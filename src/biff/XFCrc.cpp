/*
 * Runs a table-driven checksum, a byte at a time from the top bits, over a value the caller keeps
 * between calls.
 */
#include "biff/XFCrc.h"

#include <array>

namespace zv {

namespace {

std::array<uint32_t, 256> MakeTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t v = i << 24;
        for (int bit = 0; bit < 8; ++bit) {
            bool out = (v & 0x80000000u) != 0;
            v <<= 1;
            if (out)
                v ^= 0xAF;
        }
        // Entry 1 is 0xAF: its one bit leaves at the eighth shift.
        table[i] = v & 0xFFFF;
    }
    return table;
}

const std::array<uint32_t, 256> kTable = MakeTable();

} // namespace

void UpdateXFCrc(TByteSpan bytes, uint32_t& checksum)
{
    uint32_t c = checksum;
    for (uint8_t b : bytes)
        c = kTable[(c >> 24) ^ b] ^ (c << 8);
    checksum = c;
}

} // namespace zv
