/*
 * Holds a fixed colour table and hands it out either whole or as one bounds-checked opaque colour.
 */
#include "core/DefaultPalette.h"

#include "core/ZuraVezException.h"

namespace zv {

namespace {

// Position is the key, and colours repeat: entries 10 and 24 are both 0x000080, so a colour does
// not identify one entry.
constexpr uint32_t kDefaultPalette[PaletteColorCount] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};

} // namespace

std::span<const uint32_t, PaletteColorCount> DefaultPaletteRgb() { return kDefaultPalette; }

TUIColor GetDefaultPaletteColor(int32_t entry)
{
    if (entry < 0 || entry >= PaletteColorCount)
        RaiseXlsAdapterError(XlsErr::PropertyIndexOutOfRange, {entry, u"Palette Color Index", 0, PaletteColorCount - 1});
    // Table values carry no alpha, so it is set here: entry 2, 0xFF0000, becomes 0xFFFF0000.
    return TUIColor::FromArgbUnsigned(0xFF000000u | kDefaultPalette[entry]);
}

} // namespace zv
