#pragma once
// The grid's picture targets: the picture of the type for the bytes drawn
// into a bitmap of side x (side / 2 + 1) pixels. A picture that does not
// decode raises zv::Exception, the expected answer; anything else escapes and
// is reported.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/GridAppearance.h"
#include "app/GridGraphics.h"
#include "platform/Exception.h"

namespace zvfuzz {

inline void DrawPicture(int32_t type, int32_t side, const uint8_t* data, size_t size)
{
    try {
        bool ok = false;
        auto graphic = vf::CreateGraphicForType(std::vector<uint8_t>(data, data + size), type, ok);
        zv::TGridBitmap bitmap;
        vf::SetBitmapSize(bitmap, side, side / 2 + 1);
        graphic->StretchDraw(bitmap);
    } catch (const zv::Exception&) {
    }
}

} // namespace zvfuzz
