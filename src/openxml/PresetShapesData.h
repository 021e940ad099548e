#pragma once
// The standard preset shape definitions (UTF-8 XML), zlib-compressed.
#include <cstddef>

namespace zv {

extern const size_t PresetShapesXmlSize;
extern const size_t PresetShapesXmlZSize;
extern const unsigned char PresetShapesXmlZ[];

} // namespace zv
