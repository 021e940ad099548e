#pragma once
// The standard preset table and pivot styles (UTF-8 XML), zlib-compressed.
#include <cstddef>

namespace zv {

extern const size_t PresetTableStylesXmlSize;
extern const size_t PresetTableStylesXmlZSize;
extern const unsigned char PresetTableStylesXmlZ[];

} // namespace zv
