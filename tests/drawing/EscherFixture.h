#pragma once
// OfficeArt records built in the tests: an 8-byte header (version and
// instance, id, length) before the body, containers around their children,
// and the 14 bytes that start each HFPicture record.
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace zv::test {

using EscherBytes = std::vector<uint8_t>;

inline EscherBytes EscherRecord(uint16_t pre, uint16_t id, const EscherBytes& body)
{
    const auto size = static_cast<uint32_t>(body.size());
    EscherBytes v{static_cast<uint8_t>(pre),         static_cast<uint8_t>(pre >> 8),
                  static_cast<uint8_t>(id),          static_cast<uint8_t>(id >> 8),
                  static_cast<uint8_t>(size),        static_cast<uint8_t>(size >> 8),
                  static_cast<uint8_t>(size >> 16),  static_cast<uint8_t>(size >> 24)};
    v.insert(v.end(), body.begin(), body.end());
    return v;
}
inline EscherBytes JoinBytes(std::initializer_list<EscherBytes> parts)
{
    EscherBytes v;
    for (const EscherBytes& p : parts)
        v.insert(v.end(), p.begin(), p.end());
    return v;
}
inline EscherBytes EscherBox(uint16_t id, std::initializer_list<EscherBytes> children)
{
    return EscherRecord(0xF, id, JoinBytes(children));
}
// Flags 1 a sheet's drawing, 2 the drawing group; 4 added for a record that
// continues the one before.
inline EscherBytes HeaderFooterPrefix(uint8_t flags) { return {0x66, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, flags, 0}; }

} // namespace zv::test
