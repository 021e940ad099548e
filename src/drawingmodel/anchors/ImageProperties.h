#pragma once
// What a picture or drawing object is besides its picture bytes: where it
// sits, its crop and colour settings, its object flags and its names.
#include <cstdint>
#include <string>

#include "drawingmodel/anchors/ClientAnchor.h"

namespace zv {

// Parts cut from each side, in 1/65536 of the picture's height or width.
struct TCropArea {
    int32_t Top = 0;
    int32_t Bottom = 0;
    int32_t Left = 0;
    int32_t Right = 0;
    bool operator==(const TCropArea&) const = default;
};

struct TImageProperties {
    TClientAnchor Anchor = TClientAnchor::CreateUnset();
    std::u16string FileName;
    std::u16string ShapeName;
    std::u16string AltText;
    TCropArea CropArea;
    int64_t TransparentColor = -1;  // -1: none
    int32_t Contrast = 65536;       // 16.16, 65536 unchanged
    int32_t Brightness = 0;
    int32_t Gamma = 0;
    bool Locked = true;
    bool Print = true;
    bool Published = false;
    bool Disabled = false;
    bool DefaultSize = false;
    bool AutoFill = false;
    bool AutoLine = false;
    bool AutoPict = true;
    bool PreferRelativeResize = true;
    bool LockAspectRatio = true;
    bool Grayscale = false;
    bool BiLevel = false;
    // The object of the shape's OBJ record: type (-1 without one) and id.
    int32_t ObjType = -1;
    int32_t ObjId = 0;
};

} // namespace zv
