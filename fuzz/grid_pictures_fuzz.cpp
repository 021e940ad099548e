// The grid's picture decoders: a selector byte (0 JPEG, 1 PNG, 2 BMP), a byte
// for the bitmap's side (0..63 pixels), then the picture file's bytes. A
// picture that does not decode raises zv::Exception, the expected answer;
// anything else escapes and is reported.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/GridAppearance.h"
#include "app/GridGraphics.h"
#include "platform/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const int32_t types[] = {vf::GraphicJpeg, vf::GraphicPng, vf::GraphicBmp};
    const int32_t type = types[data[0] % 3];
    const int32_t side = data[1] % 64;
    try {
        bool ok = false;
        auto graphic = vf::CreateGraphicForType(std::vector<uint8_t>(data + 2, data + size), type, ok);
        zv::TGridBitmap bitmap;
        vf::SetBitmapSize(bitmap, side, side / 2 + 1);
        graphic->StretchDraw(bitmap);
    } catch (const zv::Exception&) {
    }
    return 0;
}
