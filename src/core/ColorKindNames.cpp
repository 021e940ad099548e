/*
 * Turns colour kind numbers into the names shown in messages and range-checks theme colour
 * indexes.
 */
#include "core/ColorKindNames.h"

namespace zv {

std::u16string ColorKindName(int32_t kind)
{
    switch (kind) {
    case 0: return u"Automatic";
    case 1: return u"RGB";
    case 2: return u"Theme";
    case 3: return u"Indexed";
    default: return {};
    }
}

bool IsThemeColorIndexValid(int32_t index) { return index >= -1 && index <= 11; }

} // namespace zv
