#pragma once
// The workbook's theme: twelve theme colours, the major and minor fonts and
// the style matrix that shapes refer to by index; and the built-in theme a
// workbook has when its file carries none.
#include <memory>
#include <string>
#include <vector>

#include "drawingmodel/theme/FillStyle.h"
#include "drawingmodel/theme/LineStyle.h"
#include "drawingmodel/theme/ThemeFonts.h"

namespace zv {

// The version of the built-in theme (also that of a BIFF8 THEME record
// holding it).
constexpr int32_t DefaultThemeVersion = 124226;
constexpr int32_t ThemeColorCount = 12;

// The built-in colour of a theme index, in cell order (light 1 before dark
// 1); the automatic colour outside 0..11.
TDrawingColor DefaultThemeColor(int32_t index);

class TThemeColorScheme;
class TThemeFormatScheme;
class TThemeElements;
class TTheme;
using IThemeColorScheme = TRef<TThemeColorScheme>;
using IThemeFormatScheme = TRef<TThemeFormatScheme>;
using IThemeElements = TRef<TThemeElements>;
using ITheme = TRef<TTheme>;

class TThemeColorScheme : public TRefCountObject {
public:
    TThemeColorScheme() { Reset(); }
    void Reset();
    IThemeColorScheme Clone() const;
    const std::u16string& GetName() const { return name_; }
    void SetName(std::u16string name) { name_ = std::move(name); }
    bool IsDefault() const;
    const std::vector<TDrawingColor>& GetColors() const { return colors_; }
    void SetColors(std::vector<TDrawingColor> colors) { colors_ = std::move(colors); }
    // Outside the scheme: core error 164 naming "Theme".
    TDrawingColor GetColor(int32_t index) const;
    // As GetColor; a theme colour: core error 167.
    void SetColor(int32_t index, const TDrawingColor& color);

private:
    void CheckIndex(int32_t index) const;
    std::u16string name_;
    std::vector<TDrawingColor> colors_;
};

class TThemeFormatScheme : public TRefCountObject {
public:
    TThemeFormatScheme();
    // Takes the four lists.
    static IThemeFormatScheme CreateFrom(std::u16string name, std::unique_ptr<TFillStyleList> fills,
                                         std::unique_ptr<TLineStyleList> lines,
                                         std::unique_ptr<TEffectStyleList> effects,
                                         std::unique_ptr<TFillStyleList> backgroundFills);
    IThemeFormatScheme Clone() const;
    const std::u16string& GetName() const { return name_; }
    void SetName(std::u16string name) { name_ = std::move(name); }
    TFillStyleList& GetFillStyles() const { return *fills_; }
    TLineStyleList& GetLineStyles() const { return *lines_; }
    TEffectStyleList& GetEffectStyles() const { return *effects_; }
    TFillStyleList& GetBackgroundFillStyles() const { return *backgroundFills_; }
    // The line and effect lists do not take part.
    bool IsDefault() const;

private:
    std::u16string name_ = u"Office";
    std::unique_ptr<TFillStyleList> fills_;
    std::unique_ptr<TLineStyleList> lines_;
    std::unique_ptr<TEffectStyleList> effects_;
    std::unique_ptr<TFillStyleList> backgroundFills_;
};

class TThemeElements : public TRefCountObject {
public:
    TThemeElements();
    // Holds the three schemes without copying them.
    static IThemeElements CreateFrom(IThemeColorScheme colors, IThemeFontScheme fonts, IThemeFormatScheme formats);
    IThemeElements Clone() const;
    bool IsDefault() const;
    const IThemeColorScheme& GetColorScheme() const { return colors_; }
    const IThemeFontScheme& GetFontScheme() const { return fonts_; }
    const IThemeFormatScheme& GetFormatScheme() const { return formats_; }

private:
    IThemeColorScheme colors_;
    IThemeFontScheme fonts_;
    IThemeFormatScheme formats_;
};

class TTheme : public TRefCountObject {
public:
    // The built-in theme: "Office Theme", version 124226.
    TTheme();
    static ITheme CreateWithElements(IThemeElements elements);
    // A deep copy, name and version included.
    ITheme Clone() const;
    const std::u16string& GetName() const { return name_; }
    void SetName(std::u16string name) { name_ = std::move(name); }
    int32_t GetThemeVersion() const { return version_; }
    void SetThemeVersion(int32_t version) { version_ = version; }
    const IThemeElements& GetElements() const { return elements_; }
    bool IsDefault() const;

private:
    std::u16string name_;
    int32_t version_ = 0;
    IThemeElements elements_;
};

ITheme NewTheme();
IThemeElements NewThemeElements();
IThemeColorScheme NewThemeColorScheme();
IThemeFormatScheme NewThemeFormatScheme();

} // namespace zv
