#pragma once
// The sheet-stream records that carry a sheet's drawing, its objects and their texts.
#include <cstdint>

namespace zv::drawingrecords {

constexpr int32_t kIdEof = 0x000A;
constexpr int32_t kIdContinue = 0x003C;
constexpr int32_t kIdObj = 0x005D;
constexpr int32_t kIdDrawingGroup = 0x00EB;
constexpr int32_t kIdDrawing = 0x00EC;
constexpr int32_t kIdTxo = 0x01B6;
constexpr int32_t kIdBof = 0x0809;
constexpr int32_t kIdHeaderFooterImage = 0x0866;

}  // namespace zv::drawingrecords
