// The grid's metafile pictures: a selector byte (even EMF, odd WMF), a byte
// for the bitmap's side (0..63 pixels), then the metafile's bytes. Their
// records are checked, converted to SVG and drawn. A metafile that does not
// pass raises zv::Exception, the expected answer; anything else escapes and
// is reported.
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
    const int32_t type = data[0] % 2 == 0 ? vf::GraphicEmf : vf::GraphicWmf;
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
