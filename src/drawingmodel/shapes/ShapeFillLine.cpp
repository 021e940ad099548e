/*
 * Works out what a shape's fill, line and effects come to once its own settings and the theme are
 * combined. The FromStyle functions at the end turn 1-based style references into objects holding
 * a 0-based StyleIndex and a style colour. When such an object is asked for its look, an explicit
 * setting wins, then the theme's style list at that index, then a built-in default. The theme is
 * passed in on each call and not stored, so one object can be resolved against different themes.
 */
#include "drawingmodel/shapes/ShapeFillLine.h"

#include <algorithm>

#include "drawingmodel/theme/Theme.h"

namespace zv {

namespace {

// With a null on either side the pointers themselves are compared, which is true only when both
// are null.
bool SameLines(const TLineStyle* a, const TLineStyle* b) { return !a || !b ? a == b : a->Equals(*b); }

// The format scheme whose lists a style reference indexes: the theme's, or
// the built-in one (empty lists: every index takes the built-in style).
const TThemeFormatScheme& FormatSchemeOf(const TTheme* theme)
{
    if (theme && theme->GetElements() && theme->GetElements()->GetFormatScheme())
        return *theme->GetElements()->GetFormatScheme();
    // Created on first use and kept for the life of the program, so the returned reference stays
    // valid; a reference into a theme lives only as long as the theme's scheme.
    static const IThemeFormatScheme builtIn = NewThemeFormatScheme();
    return *builtIn;
}

// A null fill is not a no-fill: null means nothing was stated and a style may step in, while a
// no-fill rules the style out.
bool IsNoFill(const TFillStyle* fill) { return fill && fill->GetFillType() == TFillStyleType::NoFill; }

size_t HashColor(const Nullable<TDrawingColor>& color) { return color.HasValue() ? color.GetValue().GetHashCode() : 0; }

// The children of the root element of an XML text, each as written.
std::vector<std::u16string_view> ChildElements(std::u16string_view xml)
{
    // The results are views into xml and hold only while its text does. Take a root with a
    // self-closing child a and a child b that contains c: the root raises depth to 1, a is taken
    // whole at depth 1, b raises depth to 2 and marks childStart, c is passed over, and the
    // closing tag of b brings depth back to 1 and adds b with c inside.
    std::vector<std::u16string_view> children;
    int32_t depth = 0;
    size_t childStart = 0;
    for (size_t i = xml.find(u'<'); i != std::u16string_view::npos; i = xml.find(u'<', i)) {
        const size_t tagStart = i;
        // Comments are skipped as a whole because they may hold quotes and '>' that would mislead
        // the tag scan. An unclosed one moves i to the end, and the next find stops the loop.
        if (xml.substr(i, 4) == u"<!--") {
            const size_t end = xml.find(u"-->", i);
            i = end == std::u16string_view::npos ? xml.size() : end + 3;
            continue;
        }
        // The end of the tag, skipping '>' inside quoted attribute values.
        char16_t quote = 0;
        // A quote character opens a quoted value, and only the same character closes it, so an
        // apostrophe inside double quotes changes nothing.
        for (++i; i < xml.size() && (quote || xml[i] != u'>'); ++i)
            if (xml[i] == u'"' || xml[i] == u'\'')
                quote = quote == xml[i] ? 0 : quote ? quote : xml[i];
        // A tag cut off by the end of the text ends the scan; the children found so far are still
        // returned.
        if (i >= xml.size())
            break;
        const bool closing = xml[tagStart + 1] == u'/';
        const bool special = xml[tagStart + 1] == u'?' || xml[tagStart + 1] == u'!';
        const bool selfClosing = xml[i - 1] == u'/';
        ++i;
        // Declarations and processing instructions have no closing tag, so they must not touch
        // depth.
        if (special)
            continue;
        if (closing) {
            if (--depth == 1)
                children.push_back(xml.substr(childStart, i - childStart));
        } else if (selfClosing) {
            if (depth == 1)
                children.push_back(xml.substr(tagStart, i - tagStart));
        } else {
            if (++depth == 2)
                childStart = tagStart;
        }
    }
    return children;
}

} // namespace

IFillStyle TShapeFill::ResolveStyleFill(const TFillStyleList& list) const
{
    // Without a style colour there is nothing to put in the placeholder, so the style is not
    // looked up at all.
    if (StyleColor.IsNull())
        return NewNoFill();
    if (StyleIndex >= 0 && StyleIndex < list.Count())
        return list.GetStyledFill(StyleIndex, StyleColor.GetValue());
    // An index outside the list is not an error: the built-in style for it is used, with its
    // placeholder colour replaced.
    return DefaultFillStyle(StyleIndex)->WithPlaceholderColor(StyleColor.GetValue());
}

IFillStyle TShapeFill::GetFillFor(const TTheme* theme) const
{
    // Checked before HasFill, so an explicit fill is returned even when the flag is false;
    // ShapeFillFromStyle sets the flag to false only with a no-fill or with no fill at all.
    if (Fill)
        return Fill;
    // Without a fill (a reference of index 0) the style colour paints nothing.
    if (!HasFill)
        return NewNoFill();
    const TThemeFormatScheme& scheme = FormatSchemeOf(theme);
    return ResolveStyleFill(IsBackgroundStyle ? scheme.GetBackgroundFillStyles() : scheme.GetFillStyles());
}

size_t TShapeFill::GetHashCode() const
{
    // Mixes in the same five fields that Equals compares. A field added to one has to be added to
    // the other to keep equal fills on equal hashes.
    size_t h = HashCombine(HasFill, Fill ? Fill->GetHashCode() : 0);
    h = HashCombine(HashCombine(h, HashColor(StyleColor)), static_cast<size_t>(StyleIndex));
    return HashCombine(h, IsBackgroundStyle);
}

bool TShapeFill::Equals(const TRefCountObject& other) const
{
    const auto* fill = dynamic_cast<const TShapeFill*>(&other);
    return fill && HasFill == fill->HasFill && FillsEqual(Fill.get(), fill->Fill.get()) &&
           StyleColor == fill->StyleColor && StyleIndex == fill->StyleIndex &&
           IsBackgroundStyle == fill->IsBackgroundStyle;
}

// Leaves the style colour unset, so a null fill given with hasFill true still resolves to a
// no-fill.
IShapeFill NewShapeFill(bool hasFill, IFillStyle fill) { return NewShapeFillFull(std::move(fill), hasFill, 0, {}, false); }

IShapeFill NewShapeFillFull(IFillStyle fill, bool hasFill, int32_t styleIndex, Nullable<TDrawingColor> styleColor,
                            bool isBackground)
{
    auto shapeFill = std::make_shared<TShapeFill>();
    shapeFill->HasFill = hasFill;
    shapeFill->Fill = std::move(fill);
    shapeFill->StyleIndex = styleIndex;
    shapeFill->StyleColor = styleColor;
    shapeFill->IsBackgroundStyle = isBackground;
    return shapeFill;
}

IFillStyle TShapeLine::ResolveStyleLineFill(const TLineStyleList& list) const
{
    // Gives null here, where the fill counterpart gives a no-fill object, so callers have to
    // handle null.
    if (StyleColor.IsNull())
        return nullptr;
    if (StyleIndex >= 0 && StyleIndex < list.Count())
        return list.GetStyledFill(StyleIndex, StyleColor.GetValue());
    return DefaultLineStyle(StyleIndex)->GetStyledFill(StyleColor.GetValue());
}

IFillStyle TShapeLine::GetLineFillFor(const TTheme* theme) const
{
    // Unlike the fill, the flag comes first and hides even an explicit line fill. Null can also
    // mean a line that names no colour, so the result alone does not tell whether there is a line.
    if (!HasLine)
        return nullptr;
    if (Line && Line->Fill)
        return Line->Fill;
    return ResolveStyleLineFill(FormatSchemeOf(theme).GetLineStyles());
}

// Looks up one line property, chosen by member pointer, on its own. A line that sets only its
// width keeps that width and still takes dashing, join and arrows from the style. The result is
// empty when neither source applies, and each getter then supplies its own fallback.
template <typename T>
Nullable<T> TShapeLine::EffectiveProperty(const TTheme* theme, Nullable<T> TLineStyle::*property) const
{
    if (Line && ((*Line).*property).HasValue())
        return (*Line).*property;
    if (StyleColor.IsNull() || !HasLine)
        return {};
    const TLineStyleList& list = FormatSchemeOf(theme).GetLineStyles();
    // A null entry in the theme's list is treated like an index outside it and falls to the
    // built-in style.
    if (StyleIndex >= 0 && StyleIndex < list.Count() && list.GetItem(StyleIndex))
        return (*list.GetItem(StyleIndex)).*property;
    return (*DefaultLineStyle(StyleIndex)).*property;
}

int32_t TShapeLine::GetWidth(const TTheme* theme, int32_t defaultWidth) const
{
    const Nullable<int32_t> width = EffectiveProperty(theme, &TLineStyle::Width);
    return width.HasValue() ? width.GetValue() : defaultWidth;
}

TLineDashing TShapeLine::GetDashing(const TTheme* theme) const
{
    return EffectiveProperty(theme, &TLineStyle::Dashing).GetValueOrDefault();
}

TLineJoin TShapeLine::GetJoin(const TTheme* theme) const
{
    return EffectiveProperty(theme, &TLineStyle::Join).GetValueOrDefault();
}

TLineArrow TShapeLine::GetHeadArrow(const TTheme* theme) const
{
    const Nullable<TLineArrow> arrow = EffectiveProperty(theme, &TLineStyle::HeadArrow);
    return arrow.HasValue() ? arrow.GetValue() : TLineArrow::CreateDefault();
}

TLineArrow TShapeLine::GetTailArrow(const TTheme* theme) const
{
    const Nullable<TLineArrow> arrow = EffectiveProperty(theme, &TLineStyle::TailArrow);
    return arrow.HasValue() ? arrow.GetValue() : TLineArrow::CreateDefault();
}

size_t TShapeLine::GetHashCode() const
{
    size_t h = HashCombine(HasLine, Line ? Line->GetHashCode() : 0);
    return HashCombine(HashCombine(h, HashColor(StyleColor)), static_cast<size_t>(StyleIndex));
}

IShapeLine TShapeLine::Clone() const
{
    // The copy constructor shares the line style, so it is cloned afterwards; otherwise a change
    // made through the copy would show in the original.
    auto copy = std::make_shared<TShapeLine>(*this);
    if (Line)
        copy->Line = Line->Clone();
    return copy;
}

bool TShapeLine::Equals(const TRefCountObject& other) const
{
    const auto* line = dynamic_cast<const TShapeLine*>(&other);
    return line && HasLine == line->HasLine && SameLines(Line.get(), line->Line.get()) &&
           StyleColor == line->StyleColor && StyleIndex == line->StyleIndex;
}

IShapeLine NewDefaultShapeLine()
{
    // The black fill is explicit, so this line looks the same under every theme.
    return NewShapeLine(true, NewLineStyle(NewSolidFill(TDrawingColor::FromRgb(0, 0, 0))));
}

IShapeLine NewShapeLine(bool hasLine, ILineStyle line) { return NewShapeLineFull(hasLine, std::move(line), {}, 0); }

IShapeLine NewShapeLineFull(bool hasLine, ILineStyle line, Nullable<TDrawingColor> styleColor, int32_t styleIndex)
{
    auto shapeLine = std::make_shared<TShapeLine>();
    shapeLine->HasLine = hasLine;
    shapeLine->Line = std::move(line);
    shapeLine->StyleColor = styleColor;
    shapeLine->StyleIndex = styleIndex;
    return shapeLine;
}

std::u16string TShapeEffects::GetEffectStyleXml(const TTheme* theme) const
{
    const std::vector<std::u16string_view> styles = ChildElements(FormatSchemeOf(theme).GetEffectStyles().Text);
    // A StyleIndex of -1, which ShapeEffectsFromStyle stores for reference 0, ends here as an
    // empty string, as does an index past the last style.
    if (StyleIndex < 0 || static_cast<size_t>(StyleIndex) >= styles.size())
        return {};
    return std::u16string(styles[static_cast<size_t>(StyleIndex)]);
}

bool TShapeEffects::Equals(const TRefCountObject& other) const
{
    const auto* effects = dynamic_cast<const TShapeEffects*>(&other);
    return effects && StyleIndex == effects->StyleIndex && StyleColor == effects->StyleColor;
}

size_t TShapeEffects::GetHashCode() const
{
    return HashCombine(static_cast<size_t>(StyleIndex), StyleColor.GetHashCode());
}

IShapeEffects NewShapeEffects(int32_t styleIndex, const TDrawingColor& color)
{
    auto effects = std::make_shared<TShapeEffects>();
    effects->StyleIndex = styleIndex;
    effects->StyleColor = color;
    return effects;
}

IShapeFill ShapeFillFromStyle(IFillStyle explicitFill, const TShapeStyleRefs& refs)
{
    const bool explicitNoFill = IsNoFill(explicitFill.get());
    // A negative index means there is no style reference, so only the explicit fill counts and no
    // style colour is stored.
    if (refs.FillIndex < 0) {
        // Decided before the fill is handed on: the order in which a call's
        // arguments are evaluated is unspecified.
        const bool hasFill = explicitFill && !explicitNoFill;
        return NewShapeFill(hasFill, std::move(explicitFill));
    }
    // References from BackgroundFillRefBase up point into the background list. A FillIndex of 3
    // becomes style index 2 in the normal list, and BackgroundFillRefBase + 2 becomes style index
    // 1 in the background list.
    const bool background = refs.FillIndex >= BackgroundFillRefBase;
    const int32_t index = refs.FillIndex - (background ? BackgroundFillRefBase : 0);
    // Reference 0 in either list names no style, so it gives a fill only when an explicit one is
    // present.
    const bool hasFill = !explicitNoFill && (index > 0 || explicitFill);
    return NewShapeFillFull(std::move(explicitFill), hasFill, index > 0 ? index - 1 : 0, refs.FillColor, background);
}

IShapeLine ShapeLineFromStyle(ILineStyle explicitLine, const TShapeStyleRefs& refs)
{
    const bool explicitNoLine = explicitLine && IsNoFill(explicitLine->Fill.get());
    if (refs.LineIndex < 0) {
        const bool hasLine = explicitLine && !explicitNoLine;
        return NewShapeLine(hasLine, std::move(explicitLine));
    }
    // An explicit line decides alone, and one without a fill of its own still counts as a line
    // whose colour comes from the style. Otherwise the reference decides, and 0 and
    // BackgroundFillRefBase both mean no line.
    const bool hasLine = explicitLine ? !explicitNoLine
                                      : refs.LineIndex != 0 && refs.LineIndex != BackgroundFillRefBase;
    // Taking at least 1 before subtracting keeps the stored index from going below 0: references 0
    // and 1 both give 0, and 3 gives 2.
    return NewShapeLineFull(hasLine, std::move(explicitLine), refs.LineColor, std::max(refs.LineIndex, 1) - 1);
}

IShapeEffects ShapeEffectsFromStyle(const TShapeStyleRefs& refs)
{
    // A negative index gives null, meaning no effect reference, while 0 gives an object that
    // resolves to no effect.
    return refs.EffectIndex < 0 ? nullptr : NewShapeEffects(refs.EffectIndex - 1, refs.EffectColor);
}

} // namespace zv
