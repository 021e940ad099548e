#pragma once
// The workbook's theme as the loaders hand it over: the theme and the XML
// elements of the theme part that the model does not hold, kept per level
// for writing back.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "drawingmodel/theme/Theme.h"

namespace zv {

enum class TThemeKeptLevel : int32_t { Theme, Elements, ColorScheme, FontScheme, MajorFont, MinorFont };

class TThemeRecord final : public TRefCountObject {
public:
    ITheme Theme = NewTheme();
    // A theme part was read into Theme.
    bool FromFile = false;
    // A binary workbook's THEME data joined with its continuations (header,
    // version, zipped package); empty for a theme from elsewhere.
    std::vector<uint8_t> Data;
    // Outer XML of the kept elements, in document order, per level.
    std::array<std::vector<std::u16string>, 6> Kept;

    std::vector<std::u16string>& KeptAt(TThemeKeptLevel level) { return Kept[static_cast<size_t>(level)]; }
    // Theme was changed after loading: the file's THEME bytes no longer
    // describe it and must not be written back in its place.
    void Changed() { Data.clear(); }
};

// Reads a zipped theme package into the record; the binary loaders get it
// from the layer that reads Open XML.
using TThemePackageReader = std::function<void(std::span<const uint8_t> package, TThemeRecord& record)>;

} // namespace zv
