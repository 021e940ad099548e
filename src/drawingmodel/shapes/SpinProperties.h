#pragma once

#include <cstdint>

namespace zv {

// The settings of a spinner or scroll bar, as its object stores them. The
// member defaults are those of a control whose file leaves them out.
struct TSpinProperties {
    int32_t Value = 0;
    int32_t Min = 0;
    int32_t Max = 100;
    int32_t Increment = 1;
    int32_t Page = 10;
    int32_t Dx = 16;  // width of the arrows, in pixels
    bool Horizontal = false;

    // Every field 0 but the arrow width, 16.
    static TSpinProperties CreateDefault() { return CreateFull(0, 0, 0, 0, 16, false); }
    // Every field 0: an object without scroll-bar settings.
    static TSpinProperties Empty() { return CreateFull(0, 0, 0, 0, 0, false); }
    static TSpinProperties Create(int32_t min, int32_t max, int32_t increment, int32_t page, int32_t dx)
    {
        return CreateFull(min, max, increment, page, dx, false);
    }
    static TSpinProperties CreateFull(int32_t min, int32_t max, int32_t increment, int32_t page, int32_t dx,
                                      bool horizontal)
    {
        return {0, min, max, increment, page, dx, horizontal};
    }
    // The settings without the current value.
    TSpinProperties Copy() const { return CreateFull(Min, Max, Increment, Page, Dx, Horizontal); }
    // The value and the direction do not count.
    bool IsEmpty() const { return Min == 0 && Max == 0 && Increment == 0 && Page == 0 && Dx == 0; }
    bool IsNotEmpty() const { return !IsEmpty(); }
    bool operator==(const TSpinProperties&) const = default;
};

} // namespace zv
