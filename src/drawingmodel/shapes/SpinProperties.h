#pragma once

#include <cstdint>

namespace zv {

// The settings of a spinner or scroll bar, as its object stores them.
struct TSpinProperties {
    int32_t Value = 0;
    int32_t Min = 0;
    int32_t Max = 100;
    int32_t Incr = 1;
    int32_t Page = 10;
    bool Horizontal = false;
    int32_t ArrowWidth = 0;  // dx, in pixels; 0 the default
    bool IsEmpty() const { return *this == TSpinProperties(); }
    bool operator==(const TSpinProperties&) const = default;
};

} // namespace zv
