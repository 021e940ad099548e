#pragma once
// The theme's major and minor fonts, the built-in defaults and the
// resolution of the "+mj-" / "+mn-" font names of drawing text.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ZuraVezObject.h"
#include "drawingmodel/theme/DrawingValues.h"

namespace zv {

struct TThemeTextFont {
    std::u16string Typeface;
    std::u16string Panose;
    int32_t PitchFamily = 0;
    int32_t Charset = 0;

    static TThemeTextFont Create(std::u16string typeface, std::u16string panose, int32_t pitchFamily, int32_t charset)
    {
        return {std::move(typeface), std::move(panose), pitchFamily, charset};
    }
    void Clear() { *this = TThemeTextFont(); }
    int CompareTo(const TThemeTextFont& other) const;
    friend bool operator==(const TThemeTextFont& a, const TThemeTextFont& b) { return a.CompareTo(b) == 0; }
    friend bool operator<(const TThemeTextFont& a, const TThemeTextFont& b) { return a.CompareTo(b) < 0; }
    bool IsDefaultFor(std::u16string_view typeface) const
    {
        return Typeface == typeface && PitchFamily == 0 && Charset == 1 && Panose.empty();
    }
    size_t GetHashCode() const;
};

struct TFontScriptDef {
    std::u16string Script;
    std::u16string Typeface;
};

class TThemeFont : public TZuraVezObject {
public:
    TThemeFont() = default;
    TThemeFont(TThemeTextFont latin, TThemeTextFont eastAsian, TThemeTextFont complexScript)
        : Latin(std::move(latin)), EastAsian(std::move(eastAsian)), ComplexScript(std::move(complexScript)) {}
    std::unique_ptr<TThemeFont> Clone() const;

    // An empty typeface removes a script that is there.
    void SetScriptFont(const std::u16string& script, const std::u16string& typeface);
    std::u16string GetScriptFont(const std::u16string& script) const;
    // The scripts in the order they were first set.
    const std::vector<std::u16string>& GetScripts() const;
    bool Equals(const TZuraVezObject& other) const override;

    TThemeTextFont Latin;
    TThemeTextFont EastAsian;
    TThemeTextFont ComplexScript;

private:
    struct TScriptFont {
        std::u16string Typeface;
        mutable size_t Place = 0;  // in order_
    };
    // Drops the places of removed scripts from the order.
    void CloseOrder() const;

    std::map<std::u16string, TScriptFont> fonts_;
    // A removed script leaves its place empty until the order is next read,
    // so that removing many scripts does not shift the order each time.
    mutable std::vector<std::u16string> order_;
    mutable std::vector<bool> removed_;
    mutable size_t holes_ = 0;
};

// The 30 script fonts of the built-in theme, in their order.
const std::vector<TFontScriptDef>& DefaultMajorScriptFonts();
const std::vector<TFontScriptDef>& DefaultMinorScriptFonts();

class TThemeFontScheme;
using IThemeFontScheme = TRef<TThemeFontScheme>;

class TThemeFontScheme : public TRefCountObject {
public:
    // "Office" with the built-in fonts.
    TThemeFontScheme();
    // Clones of the fonts; nil gives the built-in one.
    static IThemeFontScheme CreateFrom(std::u16string name, const TThemeFont* major, const TThemeFont* minor);
    static std::unique_ptr<TThemeFont> CreateDefaultMajorFont();
    static std::unique_ptr<TThemeFont> CreateDefaultMinorFont();

    IThemeFontScheme Clone() const;
    const std::u16string& GetName() const { return name_; }
    void SetName(std::u16string name) { name_ = std::move(name); }
    TThemeFont& GetMajorFont() const { return *major_; }
    TThemeFont& GetMinorFont() const { return *minor_; }
    // Nil installs a new built-in font.
    void SetMajorFont(std::unique_ptr<TThemeFont> font);
    void SetMinorFont(std::unique_ptr<TThemeFont> font);
    bool IsDefault() const;

private:
    std::u16string name_ = u"Office";
    std::unique_ptr<TThemeFont> major_;
    std::unique_ptr<TThemeFont> minor_;
};

IThemeFontScheme NewThemeFontScheme();

// A shape style's a:fontRef: 0 none, 1 minor, 2 major.
class TShapeFont final : public TRefCountObject {
public:
    TShapeFont(int32_t index, const TDrawingColor& color) : FontIndex(index), Color(color) {}
    TRef<TShapeFont> Clone() const { return std::make_shared<TShapeFont>(FontIndex, Color); }
    bool Equals(const TRefCountObject& other) const override;
    size_t GetHashCode() const { return HashCombine(static_cast<size_t>(FontIndex), Color.GetHashCode()); }
    int32_t FontIndex;
    TDrawingColor Color;
};
TRef<TShapeFont> NewShapeFont(int32_t index, const TDrawingColor& color);

// 2 for "+mj-...", 1 for "+mn-...", else 0 (case-sensitive).
int32_t ThemeFontSchemeOf(std::u16string_view name);
// The latin ("lt"), east asian ("ea") or complex-script ("cs") font that a
// "+mj-"/"+mn-" name selects; null for anything else.
Nullable<TThemeTextFont> SelectThemeTextFont(std::u16string_view name, const TThemeFont* font);
// The typeface a theme font name stands for in the scheme; other names unchanged.
std::u16string ResolveThemeFontName(std::u16string_view name, const TThemeFontScheme* scheme);

} // namespace zv
