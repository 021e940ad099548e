#pragma once
// A colour as DrawingML states it: a base colour and a list of transforms.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/ColorTransform.h"
#include "core/HslColor.h"
#include "core/UIColor.h"

namespace zv {

class IWorkbookColors;

enum class TDrawingColorType : int32_t { HSL, Preset, RGB, scRGB, System, Theme };

class TDrawingColor {
public:
    static constexpr int32_t PresetCount = 140;
    static constexpr int32_t SystemCount = 30;

    // A zero-filled record (kind HSL with zero fields).
    TDrawingColor() = default;

    static TDrawingColor FromHsl(const THslColor& hsl);
    static TDrawingColor FromPreset(int32_t preset);  // 1..140, else core error 164
    static TDrawingColor FromRgb(int r, int g, int b);
    static TDrawingColor FromScRgb(const TScRgbColor& linear);
    static TDrawingColor FromSystem(int32_t system);  // 1..30, else core error 164
    static TDrawingColor FromTheme(int32_t theme);    // -1 is the shape style's placeholder
    // Alpha is forced opaque: the drawing form carries no alpha of its own.
    static TDrawingColor FromUIColor(TUIColor color);
    // Fully transparent black: a legacy index with no system colour.
    static TDrawingColor CreateAutomatic();
    static TDrawingColor FromSystemColorIndex(int32_t legacyIndex);
    static int32_t SystemToLegacyIndex(int32_t system);

    TDrawingColorType GetColorType() const { return kind_; }
    const THslColor& GetHsl() const;
    int64_t GetRgb() const;
    const TScRgbColor& GetScRgb() const;
    int32_t GetPreset() const;
    int32_t GetSystem() const;
    int32_t GetTheme() const;

    // A colour of the same kind and value whose list is the given one alone.
    TDrawingColor AddTransforms(const std::vector<TColorTransform>& transforms) const;
    std::vector<TColorTransform> GetColorTransforms() const { return transforms_; }

    // Without a workbook a theme colour resolves to the empty colour.
    TUIColor ToColor(const IWorkbookColors* workbook) const;
    TDrawingColor ResolvePlaceholder(const TDrawingColor& styleColor) const;
    void GetRgbBytes(const IWorkbookColors* workbook, uint8_t& r, uint8_t& g, uint8_t& b) const;

    static TUIColor SystemColor(int32_t system);
    static TUIColor PresetColor(int32_t preset);  // 0 and unknown numbers: empty
    static std::u16string_view PresetName(int32_t preset);  // empty when unknown
    static int32_t FindPresetByName(std::u16string_view name);  // 0 when unknown
    // A preset name as files write it, long and grey spellings included;
    // false when unknown.
    static bool TryFromPresetName(std::u16string_view name, TDrawingColor& color);
    static int32_t FindPreset(TUIColor color);  // 0 when no preset has it
    static std::u16string_view SystemColorLegacyName(int32_t system);

    int CompareTo(const TDrawingColor& other) const;
    bool Equal(const TDrawingColor& other) const { return CompareTo(other) == 0; }
    bool NotEqual(const TDrawingColor& other) const { return !Equal(other); }
    friend bool operator==(const TDrawingColor& a, const TDrawingColor& b) { return a.Equal(b); }
    // Kind and value; the transforms do not take part.
    size_t GetHashCode() const;
    void Clear() { *this = TDrawingColor(); }

private:
    static TDrawingColor Create(TDrawingColorType kind);
    TUIColor BaseColor(const IWorkbookColors* workbook) const;
    void CheckKind(const char16_t* property, TDrawingColorType expected) const;

    TDrawingColorType kind_ = TDrawingColorType::HSL;
    THslColor hsl_;
    int64_t rgb_ = 0;
    TScRgbColor scRgb_;
    int32_t preset_ = 0;
    int32_t system_ = 0;
    int32_t theme_ = 0;
    std::vector<TColorTransform> transforms_;
};

} // namespace zv
