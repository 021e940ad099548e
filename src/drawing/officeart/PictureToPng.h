#pragma once
// Pictures the blip store cannot hold as they are (GIF, TIFF, and BMPs of 32
// bits per pixel, whose alpha the store's DIB would lose) made into PNG files.
#include <cstdint>

#include "core/ByteArray.h"

namespace zv {

// False, and png left empty, when the bytes do not decode. The first frame
// of a GIF, the first directory of a TIFF; transparency kept.
bool GifToPng(TByteSpan gif, TBytes& png);
bool TiffToPng(TByteSpan tiff, TBytes& png);
// A BMP file (or bare DIB) of 32 bits per pixel, uncompressed or with bit
// fields; alpha kept when some pixel has any.
bool Bmp32ToPng(TByteSpan bmp, TBytes& png);
// True for a BMP file or DIB with 32 bits per pixel.
bool IsBmp32(TByteSpan bmp);

// An RGBA image (4 bytes a pixel, rows top to bottom) as a PNG file.
bool RgbaToPng(const TBytes& rgba, uint32_t width, uint32_t height, TBytes& png);

} // namespace zv
