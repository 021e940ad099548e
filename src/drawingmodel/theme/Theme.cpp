/*
 * Builds the default theme, copies themes and tells whether one is still the default. A theme
 * refers to its elements, which refer to a colour, a font and a format scheme; Clone and IsDefault
 * pass down this tree level by level. The default constructors supply the built-in name, version
 * and colours, while a new format scheme starts with empty lists. CreateFrom and
 * CreateWithElements take finished parts without copying them, so owners that share a part see
 * each other's changes until one of them clones it.
 */
#include "drawingmodel/theme/Theme.h"

#include "core/ColorKindNames.h"
#include "core/ZuraVezException.h"

namespace zv {

TDrawingColor DefaultThemeColor(int32_t index)
{
    // The zeros at 0 and 1 just keep the table in line with the index; the switch returns system
    // colours for those two without reading it.
    static constexpr uint32_t kRgb[ThemeColorCount] = {0,        0,        0xEEECE1, 0x1F497D, 0x4F81BD, 0xC0504D,
                                                       0x9BBB59, 0x8064A2, 0x4BACC6, 0xF79646, 0x0000FF, 0x800080};
    switch (index) {
    case 0: return TDrawingColor::FromSystem(28);
    case 1: return TDrawingColor::FromSystem(30);
    default:
        if (index < 0 || index >= ThemeColorCount)
            return TDrawingColor::CreateAutomatic();
        // The table holds RGB without alpha, so the top byte is set to FF for an opaque colour:
        // index 4 turns 0x4F81BD into 0xFF4F81BD.
        return TDrawingColor::FromUIColor(TUIColor::FromArgbUnsigned(0xFF000000u | kRgb[index]));
    }
}

// --- Colour scheme --------------------------------------------------------------

void TThemeColorScheme::Reset()
{
    name_ = u"Office";
    // Emptied first because the loop appends; without this a second Reset would leave 24 colours.
    colors_.clear();
    for (int32_t i = 0; i < ThemeColorCount; ++i)
        colors_.push_back(DefaultThemeColor(i));
}

IThemeColorScheme TThemeColorScheme::Clone() const
{
    auto copy = std::make_shared<TThemeColorScheme>();
    copy->name_ = name_;
    copy->colors_ = colors_;
    return copy;
}

bool TThemeColorScheme::IsDefault() const
{
    // SetColors takes a vector of any length, so the size is tested before the loop indexes twelve
    // entries.
    if (name_ != u"Office" || colors_.size() != ThemeColorCount)
        return false;
    for (int32_t i = 0; i < ThemeColorCount; ++i)
        if (!colors_[static_cast<size_t>(i)].Equal(DefaultThemeColor(i)))
            return false;
    return true;
}

void TThemeColorScheme::CheckIndex(int32_t index) const
{
    // The vector's own size counts too: after SetColors with five colours, index 7 raises the
    // error although the theme has twelve slots.
    if (!IsThemeColorIndexValid(index) || index < 0 || index >= static_cast<int32_t>(colors_.size()))
        RaiseZuraVezError(ZvErr::InvalidColorValue, {u"Theme"});
}

TDrawingColor TThemeColorScheme::GetColor(int32_t index) const
{
    CheckIndex(index);
    return colors_[static_cast<size_t>(index)];
}

void TThemeColorScheme::SetColor(int32_t index, const TDrawingColor& color)
{
    CheckIndex(index);
    // A theme colour is looked up in a scheme, so an entry that is itself one would point back
    // into the scheme instead of giving a colour. The index is tested first, so a bad index is the
    // error reported when both are wrong.
    if (color.GetColorType() == TDrawingColorType::Theme)
        RaiseZuraVezError(ZvErr::ThemedColorInTheme);
    colors_[static_cast<size_t>(index)] = color;
}

// --- Format scheme ----------------------------------------------------------------

TThemeFormatScheme::TThemeFormatScheme()
    : fills_(std::make_unique<TFillStyleList>()), lines_(std::make_unique<TLineStyleList>()),
      effects_(std::make_unique<TEffectStyleList>()), backgroundFills_(std::make_unique<TFillStyleList>())
{
}

IThemeFormatScheme TThemeFormatScheme::CreateFrom(std::u16string name, std::unique_ptr<TFillStyleList> fills,
                                                  std::unique_ptr<TLineStyleList> lines,
                                                  std::unique_ptr<TEffectStyleList> effects,
                                                  std::unique_ptr<TFillStyleList> backgroundFills)
{
    auto scheme = std::make_shared<TThemeFormatScheme>();
    scheme->name_ = std::move(name);
    // A null list leaves the empty one from the constructor in place. The getters and Clone
    // dereference the four pointers without a test, so none may become null.
    if (fills)
        scheme->fills_ = std::move(fills);
    if (lines)
        scheme->lines_ = std::move(lines);
    if (effects)
        scheme->effects_ = std::move(effects);
    if (backgroundFills)
        scheme->backgroundFills_ = std::move(backgroundFills);
    return scheme;
}

IThemeFormatScheme TThemeFormatScheme::Clone() const
{
    // The lists are cloned because each has a single owner; the temporaries move straight into the
    // new scheme.
    return CreateFrom(name_, fills_->Clone(), lines_->Clone(), effects_->Clone(), backgroundFills_->Clone());
}

bool TThemeFormatScheme::IsDefault() const
{
    // A renamed scheme is not the default even if its fills are the built-in ones.
    return name_ == u"Office" && fills_->IsDefault(false) && backgroundFills_->IsDefault(true);
}

// --- Elements and theme ---------------------------------------------------------------

TThemeElements::TThemeElements()
    : colors_(NewThemeColorScheme()), fonts_(NewThemeFontScheme()), formats_(NewThemeFormatScheme())
{
}

IThemeElements TThemeElements::CreateFrom(IThemeColorScheme colors, IThemeFontScheme fonts,
                                          IThemeFormatScheme formats)
{
    auto elements = std::make_shared<TThemeElements>();
    // Replaces the built-in schemes made by the constructor. Unlike the format scheme's lists, a
    // null is stored as it is, and Clone and IsDefault dereference all three, so callers must pass
    // real schemes.
    elements->colors_ = std::move(colors);
    elements->fonts_ = std::move(fonts);
    elements->formats_ = std::move(formats);
    return elements;
}

IThemeElements TThemeElements::Clone() const
{
    return CreateFrom(colors_->Clone(), fonts_->Clone(), formats_->Clone());
}

bool TThemeElements::IsDefault() const
{
    return colors_->IsDefault() && fonts_->IsDefault() && formats_->IsDefault();
}

TTheme::TTheme() : name_(u"Office Theme"), version_(DefaultThemeVersion), elements_(NewThemeElements()) {}

ITheme TTheme::CreateWithElements(IThemeElements elements)
{
    auto theme = std::make_shared<TTheme>();
    // Drops the built-in name and version set by the constructor. With an empty name and version
    // 0, IsDefault is false even over built-in elements, until a caller sets one of the two.
    theme->name_.clear();
    theme->version_ = 0;
    theme->elements_ = std::move(elements);
    return theme;
}

ITheme TTheme::Clone() const
{
    // Name and version go with the copy: a clone of a file's theme must not
    // turn into an unnamed, non-default one.
    ITheme copy = CreateWithElements(elements_->Clone());
    copy->name_ = name_;
    copy->version_ = version_;
    return copy;
}

bool TTheme::IsDefault() const
{
    // The built-in version marks the default theme only while its elements are
    // the built-in ones: an Open XML workbook states that version over any theme.
    return (version_ == DefaultThemeVersion || name_ == u"Office Theme") && elements_->IsDefault();
}

// This and the functions below make a new object on each call, not a shared instance, so a caller
// may change its theme without touching another's.
ITheme NewTheme() { return std::make_shared<TTheme>(); }
IThemeElements NewThemeElements() { return std::make_shared<TThemeElements>(); }
IThemeColorScheme NewThemeColorScheme() { return std::make_shared<TThemeColorScheme>(); }
IThemeFormatScheme NewThemeFormatScheme() { return std::make_shared<TThemeFormatScheme>(); }

} // namespace zv
