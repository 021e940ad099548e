// The grid's picture decoders: a selector byte (0 JPEG, 1 PNG, 2 BMP), a byte
// for the bitmap's side (0..63 pixels), then the picture file's bytes.
#include "GridPictureFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const int32_t types[] = {vf::GraphicJpeg, vf::GraphicPng, vf::GraphicBmp};
    zvfuzz::DrawPicture(types[data[0] % 3], data[1] % 64, data + 2, size - 2);
    return 0;
}
