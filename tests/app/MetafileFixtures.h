#pragma once
// Small metafiles built record by record: a 40 x 20 pixel picture whose left
// half is a filled square without an outline, an EMF in red and a WMF in blue.
#include <cstdint>
#include <string>
#include <vector>

#include "workbook/WorkbookFixtures.h"

namespace zv::test {

// One EMF record: type, size, parameters.
inline std::vector<uint8_t> EmfRecord(uint32_t type, const std::vector<uint32_t>& params)
{
    Bytes b;
    b.u32(type).u32(static_cast<uint32_t>(8 + 4 * params.size()));
    for (uint32_t p : params)
        b.u32(p);
    return b.v;
}

// An EMF of a frame in 0.01 mm and bounds in pixels, with the records given;
// the end record follows them.
inline std::vector<uint8_t> Emf(uint32_t frameWidth, uint32_t frameHeight, uint32_t right, uint32_t bottom,
                                const std::vector<std::vector<uint8_t>>& records)
{
    Bytes body;
    for (const auto& r : records)
        body.append(r);
    body.append(EmfRecord(14, {0, 16, 16}));
    Bytes h;
    h.u32(1).u32(88).u32(0).u32(0).u32(right).u32(bottom).u32(0).u32(0).u32(frameWidth).u32(frameHeight);
    h.u32(0x464D4520).u32(0x10000).u32(static_cast<uint32_t>(88 + body.v.size()));
    h.u32(static_cast<uint32_t>(records.size() + 2)).u16(2).u16(0).u32(0).u32(0).u32(0);
    h.u32(1920).u32(1080).u32(508).u32(286);
    return h.append(body.v).v;
}

// 40 x 20 pixels at 96 dpi; a red brush, no pen, the square 0,0 - 20,20.
inline std::vector<uint8_t> RedSquareEmf()
{
    return Emf(1058, 529, 39, 19,
               {EmfRecord(39, {1, 0, 0x0000FF, 0}),  // CREATEBRUSHINDIRECT: solid red
                EmfRecord(37, {1}),                   // SELECTOBJECT the brush
                EmfRecord(37, {0x80000008}),          // SELECTOBJECT NULL_PEN
                EmfRecord(43, {0, 0, 20, 20})});      // RECTANGLE
}

// EXTTEXTOUTW of the text at 0, 10 (UTF-16 code units, each 5 wide).
inline std::vector<uint8_t> EmfText(const std::u16string& text)
{
    const auto count = static_cast<uint32_t>(text.size());
    const uint32_t offString = 76, offDx = offString + (2 * count + 3) / 4 * 4;
    Bytes b;
    b.u32(0).u32(0).u32(40).u32(20).u32(1).u32(0x3F800000).u32(0x3F800000);  // bounds, mode, scales 1.0
    b.u32(0).u32(10).u32(count).u32(offString).u32(0).u32(0).u32(0).u32(0).u32(0).u32(offDx);
    for (char16_t c : text)
        b.u16(c);
    b.zeros(offDx - offString - 2 * count);
    for (uint32_t i = 0; i < count; ++i)
        b.u32(5);
    Bytes r;
    r.u32(84).u32(static_cast<uint32_t>(8 + b.v.size()));
    return r.append(b.v).v;
}

// One WMF record: size in words, function, parameter words.
inline std::vector<uint8_t> WmfRecord(uint16_t function, const std::vector<uint16_t>& params)
{
    Bytes b;
    b.u32(static_cast<uint32_t>(3 + params.size())).u16(function);
    for (uint16_t p : params)
        b.u16(p);
    return b.v;
}

// A WMF of the records given and the end record, after a placeable header of
// a box in 96 units per inch when placeable is set.
inline std::vector<uint8_t> Wmf(const std::vector<std::vector<uint8_t>>& records, bool placeable, uint16_t right = 40,
                                uint16_t bottom = 20)
{
    Bytes body;
    for (const auto& r : records)
        body.append(r);
    body.append(WmfRecord(0, {}));
    Bytes out;
    if (placeable) {
        out.u32(0x9AC6CDD7).u16(0).u16(0).u16(0).u16(right).u16(bottom).u16(96).u32(0);
        uint16_t sum = 0;
        for (size_t i = 0; i < 20; i += 2)
            sum ^= static_cast<uint16_t>(out.v[i] | out.v[i + 1] << 8);
        out.u16(sum);
    }
    out.u16(1).u16(9).u16(0x300).u32(static_cast<uint32_t>((18 + body.v.size()) / 2)).u16(2).u32(8).u16(0);
    return out.append(body.v).v;
}

// A window of width x height logical units; a blue brush, a null pen, the
// square over its left half.
inline std::vector<uint8_t> BlueSquareWmf(bool placeable, uint16_t width = 40, uint16_t height = 20)
{
    return Wmf({WmfRecord(0x020B, {0, 0}),                        // SETWINDOWORG y, x
                WmfRecord(0x020C, {height, width}),               // SETWINDOWEXT y, x
                WmfRecord(0x02FC, {0, 0, 0x00FF, 0}),             // CREATEBRUSHINDIRECT: solid blue
                WmfRecord(0x012D, {0}),                           // SELECTOBJECT
                WmfRecord(0x02FA, {5, 0, 0, 0, 0}),               // CREATEPENINDIRECT: PS_NULL
                WmfRecord(0x012D, {1}),                           // SELECTOBJECT
                WmfRecord(0x041B, {height, height, 0, 0})},       // RECTANGLE bottom, right, top, left
               placeable);
}

} // namespace zv::test
