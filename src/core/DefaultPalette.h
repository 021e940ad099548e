#pragma once
// The 56-colour palette of a workbook that stores none of its own.
#include <cstdint>
#include <span>

#include "core/UIColor.h"

namespace zv {

constexpr int32_t PaletteColorCount = 56;

// Entries 0..55 as 0xRRGGBB (file colour indexes 8..63).
std::span<const uint32_t, PaletteColorCount> DefaultPaletteRgb();

// Opaque colour of entry 0..55; other entries raise file error 31.
TUIColor GetDefaultPaletteColor(int32_t entry);

} // namespace zv
