#pragma once
// Names of the kinds of a cell colour as messages print them, and the valid
// theme colour indexes.
#include <cstdint>
#include <string>

namespace zv {

// 0 "Automatic", 1 "RGB", 2 "Theme", 3 "Indexed"; empty for any other kind.
std::u16string ColorKindName(int32_t kind);
// 0..11, or -1 for "no theme colour".
bool IsThemeColorIndexValid(int32_t index);

} // namespace zv
