// The grid's metafile pictures: a selector byte (even EMF, odd WMF), a byte
// for the bitmap's side (0..63 pixels), then the metafile's bytes, whose
// records are checked, converted to SVG and drawn.
#include "GridPictureFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    zvfuzz::DrawPicture(data[0] % 2 == 0 ? vf::GraphicEmf : vf::GraphicWmf, data[1] % 64, data + 2, size - 2);
    return 0;
}
