#pragma once
// The workbook's theme as the loaders hand it over: the theme and the XML
// elements of the theme part that the model does not hold, kept per level
// for writing back.
#include <array>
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
    // Outer XML of the kept elements, in document order, per level.
    std::array<std::vector<std::u16string>, 6> Kept;

    std::vector<std::u16string>& KeptAt(TThemeKeptLevel level) { return Kept[static_cast<size_t>(level)]; }
};

} // namespace zv
