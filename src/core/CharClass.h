#pragma once
// Character classes the parsers of references, names, dates and numbers share.

namespace zv {

constexpr bool IsDigit(char16_t c) noexcept { return c >= u'0' && c <= u'9'; }

}  // namespace zv
