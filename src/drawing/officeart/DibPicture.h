#pragma once
// Device-independent bitmaps (the pictures of BGPIC and IMDATA records) to
// PNG files.
#include <cstdint>

#include "core/ByteArray.h"

namespace zv {

// A DIB (BITMAPCOREHEADER or BITMAPINFOHEADER, uncompressed 1, 4, 8, 24 or
// 32 bits per pixel) as a PNG file. False, and nothing written, for other
// kinds and for pixel data shorter than its header says.
bool DibToPng(TByteSpan dib, TBytes& png, int32_t& width, int32_t& height);
// The same DIB's pixels as RGB bytes, top row first.
bool DibToRgb(TByteSpan dib, std::vector<uint8_t>& rgb, int32_t& width, int32_t& height);

} // namespace zv
