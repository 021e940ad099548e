#pragma once
// A resolved ARGB colour that can also be empty (no colour).
#include <cstddef>
#include <cstdint>

namespace zv {

struct THslColor;
struct TScRgbColor;

class TUIColor {
public:
    // A zero-filled record: transparent black. CreateEmpty gives "no colour".
    constexpr TUIColor() = default;

    static constexpr TUIColor FromArgb(int a, int r, int g, int b)
    {
        return TUIColor(static_cast<int32_t>(((static_cast<uint32_t>(a) & 0xFF) << 24) |
                                             ((static_cast<uint32_t>(r) & 0xFF) << 16) |
                                             ((static_cast<uint32_t>(g) & 0xFF) << 8) |
                                             (static_cast<uint32_t>(b) & 0xFF)),
                        0);
    }
    static constexpr TUIColor FromRgb(int r, int g, int b) { return FromArgb(255, r, g, b); }
    static constexpr TUIColor FromArgbValue(int32_t argb) { return TUIColor(argb, 0); }
    static constexpr TUIColor FromArgbUnsigned(uint32_t argb) { return TUIColor(static_cast<int32_t>(argb), 0); }
    static TUIColor WithAlpha(int alpha, TUIColor color);
    static constexpr TUIColor CreateEmpty() { return TUIColor(-1, -1); }

    // A platform colour: 0x1FFFFFFF is "none", below 0x01000000 a COLORREF,
    // anything else 0xFF000000 plus a Windows system colour number.
    static TUIColor FromColor(uint32_t platformColor);
    // The fixed system colour table; numbers it does not hold give white.
    static TUIColor FromSystemColorNumber(int32_t number);

    constexpr bool IsEmpty() const { return argb_ == -1 && empty_ == -1; }

    // An empty colour packs to 0x00FFFFFF.
    constexpr int32_t ToArgb() const { return IsEmpty() ? 0x00FFFFFF : argb_; }
    constexpr int32_t ToInteger() const { return ToArgb(); }
    constexpr int64_t ToInt64() const { return ToArgb(); }
    constexpr uint32_t ToArgbUnsigned() const { return static_cast<uint32_t>(ToArgb()); }
    // COLORREF order (red in the low byte), 0x1FFFFFFF when empty.
    uint32_t ToColor() const;

    // Hue, saturation and luminance, and linear light (HslColor.h).
    THslColor ToHsl() const;
    TScRgbColor ToScRgb() const;

    constexpr uint8_t GetA() const { return IsEmpty() ? 0 : static_cast<uint8_t>(static_cast<uint32_t>(argb_) >> 24); }
    constexpr uint8_t GetR() const { return static_cast<uint8_t>(static_cast<uint32_t>(argb_) >> 16); }
    constexpr uint8_t GetG() const { return static_cast<uint8_t>(static_cast<uint32_t>(argb_) >> 8); }
    constexpr uint8_t GetB() const { return static_cast<uint8_t>(argb_); }
    double GetRFraction() const { return GetR() / 255.0; }
    double GetGFraction() const { return GetG() / 255.0; }
    double GetBFraction() const { return GetB() / 255.0; }

    constexpr bool Equal(TUIColor other) const { return argb_ == other.argb_ && empty_ == other.empty_; }
    constexpr bool NotEqual(TUIColor other) const { return !Equal(other); }
    friend constexpr bool operator==(TUIColor a, TUIColor b) { return a.Equal(b); }
    size_t GetHashCode() const;

private:
    constexpr TUIColor(int32_t argb, int32_t empty) : argb_(argb), empty_(empty) {}

    int32_t argb_ = 0;
    int32_t empty_ = 0;
};

// Exchanges the low and the third byte and drops the high byte (COLORREF <-> RGB).
constexpr uint32_t SwapRedAndBlue(uint32_t value)
{
    return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
}

// The 16 colour names of HTML 4.01, all opaque.
namespace UIColors {
inline constexpr TUIColor Aqua = TUIColor::FromRgb(0x00, 0xFF, 0xFF);
inline constexpr TUIColor Black = TUIColor::FromRgb(0x00, 0x00, 0x00);
inline constexpr TUIColor Blue = TUIColor::FromRgb(0x00, 0x00, 0xFF);
inline constexpr TUIColor Fuchsia = TUIColor::FromRgb(0xFF, 0x00, 0xFF);
inline constexpr TUIColor Gray = TUIColor::FromRgb(0x80, 0x80, 0x80);
inline constexpr TUIColor Green = TUIColor::FromRgb(0x00, 0x80, 0x00);
inline constexpr TUIColor Lime = TUIColor::FromRgb(0x00, 0xFF, 0x00);
inline constexpr TUIColor Maroon = TUIColor::FromRgb(0x80, 0x00, 0x00);
inline constexpr TUIColor Navy = TUIColor::FromRgb(0x00, 0x00, 0x80);
inline constexpr TUIColor Olive = TUIColor::FromRgb(0x80, 0x80, 0x00);
inline constexpr TUIColor Purple = TUIColor::FromRgb(0x80, 0x00, 0x80);
inline constexpr TUIColor Red = TUIColor::FromRgb(0xFF, 0x00, 0x00);
inline constexpr TUIColor Silver = TUIColor::FromRgb(0xC0, 0xC0, 0xC0);
inline constexpr TUIColor Teal = TUIColor::FromRgb(0x00, 0x80, 0x80);
inline constexpr TUIColor White = TUIColor::FromRgb(0xFF, 0xFF, 0xFF);
inline constexpr TUIColor Yellow = TUIColor::FromRgb(0xFF, 0xFF, 0x00);
} // namespace UIColors

} // namespace zv
