/*
 * Converts between stored ARGB colours, with red in the third byte, and platform colours, with red
 * in the low byte or a system colour number. FromColor sorts its input into none, plain or system
 * colour, and ToColor goes back but writes no system numbers.
 */
#include "core/UIColor.h"

#include "core/ValueCompare.h"

namespace zv {

namespace {

struct TRgb {
    uint8_t r, g, b;
};

// Windows system colours 0..30 as a fixed table: the live colours of the
// machine are never asked, so files resolve the same everywhere.
constexpr TRgb kSystemColors[31] = {
    {200, 200, 200}, {0, 0, 0},       {153, 180, 209}, {191, 205, 219}, {240, 240, 240},
    {255, 255, 255}, {100, 100, 100}, {0, 0, 0},       {0, 0, 0},       {0, 0, 0},
    {180, 180, 180}, {244, 247, 252}, {171, 171, 171}, {51, 153, 255},  {255, 255, 255},
    {240, 240, 240}, {160, 160, 160}, {109, 109, 109}, {0, 0, 0},       {67, 78, 84},
    {255, 255, 255}, {105, 105, 105}, {227, 227, 227}, {0, 0, 0},       {255, 255, 225},
    {255, 255, 255}, {0, 102, 204},   {185, 209, 234}, {215, 228, 242}, {51, 153, 255},
    {240, 240, 240},
};

constexpr uint32_t kNoneColor = 0x1FFFFFFF;

} // namespace

TUIColor TUIColor::WithAlpha(int alpha, TUIColor color)
{
    // Alpha 128 on opaque red turns 0xFFFF0000 into 0x80FF0000. An empty colour arrives as
    // 0x00FFFFFF, so the result is white with the given alpha and no longer empty.
    const uint32_t argb = (static_cast<uint32_t>(color.ToArgb()) & 0x00FFFFFF) |
                          ((static_cast<uint32_t>(alpha) & 0xFF) << 24);
    return FromArgbUnsigned(argb);
}

TUIColor TUIColor::FromSystemColorNumber(int32_t number)
{
    if (number < 0 || number > 30)
        return FromRgb(255, 255, 255);
    const TRgb& c = kSystemColors[number];
    return FromRgb(c.r, c.g, c.b);
}

TUIColor TUIColor::FromColor(uint32_t platformColor)
{
    // Tested first, since this value also lies above the COLORREF range and would otherwise end as
    // white through the system colour branch.
    if (platformColor == kNoneColor)
        return CreateEmpty();
    if (platformColor < 0x01000000)
        return FromRgb(platformColor & 0xFF, (platformColor >> 8) & 0xFF, (platformColor >> 16) & 0xFF);
    return FromSystemColorNumber(static_cast<int32_t>(platformColor & 0x00FFFFFF));
}

uint32_t TUIColor::ToColor() const
{
    if (IsEmpty())
        return kNoneColor;
    return SwapRedAndBlue(static_cast<uint32_t>(argb_));
}

size_t TUIColor::GetHashCode() const
{
    // Hashes both fields because Equal compares both: opaque white and the empty colour share
    // argb_ -1 and differ in empty_.
    return valuecmp::HashCombine(valuecmp::HashOf(argb_), valuecmp::HashOf(empty_));
}

} // namespace zv
