// What every fuzz target shares. The engine's coded errors (EZuraVezException
// with an XlsErr or ZvErr) are the expected answer to a hostile file; any other
// exception escapes and libFuzzer reports it as a crash, as it does sanitizer
// reports, time-outs and memory beyond -rss_limit_mb.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/ZuraVezException.h"
#include "platform/Stream.h"

namespace zvfuzz {

using ECoded = zv::EZuraVezException;

// Reads a stream to its end in pieces, as a loader would; returns the bytes read.
inline int64_t Drain(zv::TStream& stream)
{
    uint8_t buffer[16384];
    int64_t total = 0;
    for (int64_t n; (n = stream.Read(buffer, sizeof buffer)) > 0;)
        total += n;
    return total;
}

inline std::vector<uint8_t> Bytes(const uint8_t* data, size_t size)
{
    return std::vector<uint8_t>(data, data + size);
}

}  // namespace zvfuzz
