/*
 * Implements how theme fills are compared, hashed, copied and recoloured, and builds the default
 * fills. A fill can hold a placeholder colour, theme index -1; WithPlaceholderColor builds a new
 * fill with the caller's colour put in, and GetStyledFill does this for one list entry. Equality
 * runs from FillsEqual through Equals to CompareTo, which first requires the same dynamic class
 * and may then downcast. Fills are shared pointers made by the New functions, but a gradient fill
 * is the sole owner of its definition and has to clone it for a copy.
 */
#include "drawingmodel/theme/FillStyle.h"

#include <algorithm>
#include <typeinfo>

#include "core/NumberConversions.h"
#include "platform/Exception.h"
#include "core/ValueCompare.h"

namespace zv {

namespace {

// FindDrawingPattern returns a name's position in this table, so the order must stay as it is:
// pct5 is 0 and horz, after twelve pct entries, is 12.
constexpr std::u16string_view kPatternNames[DrawingPatternCount] = {
    u"pct5",       u"pct10",      u"pct20",     u"pct25",      u"pct30",     u"pct40",     u"pct50",
    u"pct60",      u"pct70",      u"pct75",     u"pct80",      u"pct90",     u"horz",      u"vert",
    u"ltHorz",     u"ltVert",     u"dkHorz",    u"dkVert",     u"narHorz",   u"narVert",   u"dashHorz",
    u"dashVert",   u"cross",      u"dnDiag",    u"upDiag",     u"ltDnDiag",  u"ltUpDiag",  u"dkDnDiag",
    u"dkUpDiag",   u"wdDnDiag",   u"wdUpDiag",  u"dashDnDiag", u"dashUpDiag", u"diagCross", u"smCheck",
    u"lgCheck",    u"smGrid",     u"lgGrid",    u"dotGrid",    u"smConfetti", u"lgConfetti", u"horzBrick",
    u"diagBrick",  u"solidDmnd",  u"openDmnd",  u"dotDmnd",    u"plaid",     u"sphere",    u"weave",
    u"divot",      u"shingle",    u"wave",      u"trellis",    u"zigZag",
};

// Theme index -1 stands for the colour supplied later; the transforms are added to it in the order
// listed.
TDrawingColor Placeholder(std::initializer_list<TColorTransform> transforms)
{
    return TDrawingColor::FromTheme(-1).AddTransforms(std::vector<TColorTransform>(transforms));
}

TColorTransform MakeTransform(TColorTransformKind kind, double v) { return TColorTransform::Create(kind, v); }

constexpr auto Tint = TColorTransformKind::Tint;
constexpr auto Shade = TColorTransformKind::Shade;
constexpr auto SatMod = TColorTransformKind::SatMod;

// The empty braces give a null tile rectangle, not a rectangle of zeros; TGradientFill::CompareTo
// tells the two apart.
IFillStyle Gradient(std::vector<TDrawingGradientStop> stops, std::unique_ptr<TDrawingGradientDef> def)
{
    return NewGradientFill({}, true, TFlipMode::None, std::move(stops), std::move(def));
}

TDrawingGradientStop Stop(double pos, std::initializer_list<TColorTransform> transforms)
{
    return TDrawingGradientStop::Create(Placeholder(transforms), pos);
}

} // namespace

// The match is exact and case-sensitive. An unknown name gives -1, so check the result before
// using it as an index.
int32_t FindDrawingPattern(std::u16string_view name)
{
    for (int32_t i = 0; i < DrawingPatternCount; ++i)
        if (kPatternNames[i] == name)
            return i;
    return -1;
}

// Compares the dynamic types exactly, so a subclass does not match its base, and null gives false.
// The static_casts in the CompareTo methods rely on this test.
bool TFillStyle::SameClass(const TFillStyle* other) const { return other && typeid(*this) == typeid(*other); }

// The subclasses call this last, once their own fields tie. Null or a fill of another class gives
// -1.
int TFillStyle::CompareTo(const TFillStyle* other) const
{
    if (!SameClass(other))
        return -1;
    return valuecmp::CompareOrdinal<int64_t>(static_cast<int>(type_), static_cast<int>(other->type_));
}

bool TFillStyle::Equals(const TRefCountObject& other) const
{
    // The cast gives null for an object that is not a fill, which then counts as unequal.
    const auto* fill = dynamic_cast<const TFillStyle*>(&other);
    return fill && SameClass(fill) && CompareTo(fill) == 0;
}

bool FillsEqual(const TFillStyle* a, const TFillStyle* b)
{
    // With at least one null, the pointers are equal only when both are null.
    if (!a || !b)
        return a == b;
    return a->Equals(*b);
}

// --- Solid and pattern ----------------------------------------------------------

int TSolidFill::CompareTo(const TFillStyle* other) const
{
    if (!SameClass(other))
        return -1;
    if (int c = color_.CompareTo(static_cast<const TSolidFill*>(other)->color_))
        return c;
    return TFillStyle::CompareTo(other);
}

// Leaves this fill untouched, so one theme fill can serve several style colours.
IFillStyle TSolidFill::WithPlaceholderColor(const TDrawingColor& styleColor) const
{
    return NewSolidFill(color_.ResolvePlaceholder(styleColor));
}

size_t TSolidFill::GetHashCode() const { return HashCombine(TFillStyle::GetHashCode(), color_.GetHashCode()); }

int TPatternFill::CompareTo(const TFillStyle* other) const
{
    if (!SameClass(other))
        return -1;
    const auto* o = static_cast<const TPatternFill*>(other);
    if (int c = fore_.CompareTo(o->fore_))
        return c;
    if (int c = back_.CompareTo(o->back_))
        return c;
    if (int c = valuecmp::CompareOrdinal<int64_t>(pattern_, o->pattern_))
        return c;
    return TFillStyle::CompareTo(other);
}

IFillStyle TPatternFill::WithPlaceholderColor(const TDrawingColor& styleColor) const
{
    return NewPatternFill(fore_.ResolvePlaceholder(styleColor), back_.ResolvePlaceholder(styleColor), pattern_);
}

// Mixes in the same fields that CompareTo reads, so that equal fills hash alike; a field added to
// one belongs in the other.
size_t TPatternFill::GetHashCode() const
{
    size_t h = HashCombine(TFillStyle::GetHashCode(), fore_.GetHashCode());
    h = HashCombine(h, back_.GetHashCode());
    return HashCombine(h, static_cast<size_t>(pattern_));
}

// --- Gradient definitions -----------------------------------------------------------

std::unique_ptr<TDrawingGradientDef> TDrawingLinearGradient::Clone() const
{
    return std::make_unique<TDrawingLinearGradient>(Scaled, Angle);
}

int TDrawingLinearGradient::CompareTo(const TDrawingGradientDef& other) const
{
    // A linear definition sorts before one of another class, which matches the 1 that
    // TDrawingPathGradient returns from its side.
    const auto* o = dynamic_cast<const TDrawingLinearGradient*>(&other);
    if (!o)
        return -1;
    if (int c = CompareDouble(Angle, o->Angle))
        return c;
    return valuecmp::CompareOrdinal<int64_t>(Scaled, o->Scaled);
}

size_t TDrawingLinearGradient::GetHashCode() const { return HashCombine(HashDouble(Angle), Scaled); }

std::unique_ptr<TDrawingGradientDef> TDrawingPathGradient::Clone() const
{
    return std::make_unique<TDrawingPathGradient>(FillToRect, Path);
}

int TDrawingPathGradient::CompareTo(const TDrawingGradientDef& other) const
{
    const auto* o = dynamic_cast<const TDrawingPathGradient*>(&other);
    if (!o)
        return 1;
    if (int c = FillToRect.CompareTo(o->FillToRect))
        return c;
    return valuecmp::CompareOrdinal<int64_t>(static_cast<int>(Path), static_cast<int>(o->Path));
}

size_t TDrawingPathGradient::GetHashCode() const
{
    // A null rectangle hashes like one of zeros, although CompareTo tells them apart. Such a
    // collision is permitted, as equal definitions still share a hash.
    return HashCombine(FillToRect.GetValueOrDefault().GetHashCode(), static_cast<size_t>(Path));
}

// --- Gradient fill ------------------------------------------------------------------------

TGradientFill::TGradientFill(Nullable<TDrawingRelativeRect> tileRect, bool rotWithShape, TFlipMode flip,
                             std::vector<TDrawingGradientStop> stops, std::unique_ptr<TDrawingGradientDef> def)
    : TFillStyle(TFillStyleType::Gradient), tileRect_(tileRect), rotWithShape_(rotWithShape), flip_(flip),
      stops_(std::move(stops)), def_(std::move(def))
{
    // Sorted by position, then colour, so the caller's order does not matter: stops at 1, 0 and
    // 0.35 are kept as 0, 0.35, 1. CompareTo and GetHashCode walk the stops in sequence and depend
    // on this.
    std::sort(stops_.begin(), stops_.end(),
              [](const TDrawingGradientStop& a, const TDrawingGradientStop& b) { return a.CompareTo(b) < 0; });
}

IFillStyle TGradientFill::Clone() const
{
    // def_ has a single owner, so the copy needs its own; the stops are copied by value.
    return NewGradientFill(tileRect_, rotWithShape_, flip_, stops_, def_ ? def_->Clone() : nullptr);
}

int TGradientFill::CompareTo(const TFillStyle* other) const
{
    if (!SameClass(other))
        return -1;
    const auto* o = static_cast<const TGradientFill*>(other);
    if (int c = tileRect_.CompareTo(o->tileRect_))
        return c;
    if (int c = valuecmp::CompareOrdinal<int64_t>(rotWithShape_, o->rotWithShape_))
        return c;
    if (int c = valuecmp::CompareOrdinal<int64_t>(static_cast<int>(flip_), static_cast<int>(o->flip_)))
        return c;
    // The sizes must match before the loop, which indexes both lists with the same i.
    if (int c = valuecmp::CompareOrdinal<int64_t>(static_cast<int64_t>(stops_.size()), static_cast<int64_t>(o->stops_.size())))
        return c;
    for (size_t i = 0; i < stops_.size(); ++i)
        if (int c = stops_[i].CompareTo(o->stops_[i]))
            return c;
    // A missing definition sorts before a present one, and two missing ones tie.
    if (!def_ || !o->def_) {
        if (def_ || o->def_)
            return def_ ? 1 : -1;
    } else if (int c = def_->CompareTo(*o->def_)) {
        return c;
    }
    return TFillStyle::CompareTo(other);
}

IFillStyle TGradientFill::WithPlaceholderColor(const TDrawingColor& styleColor) const
{
    std::vector<TDrawingGradientStop> stops;
    stops.reserve(stops_.size());
    // A stop has no colour setter, so it is rebuilt at its old position. The constructor then
    // sorts again, since new colours can change the order of stops that share a position.
    for (const TDrawingGradientStop& s : stops_)
        stops.push_back(TDrawingGradientStop::Create(s.Color().ResolvePlaceholder(styleColor), s.Position()));
    return NewGradientFill(tileRect_, rotWithShape_, flip_, std::move(stops), def_ ? def_->Clone() : nullptr);
}

size_t TGradientFill::GetHashCode() const
{
    size_t h = HashCombine(TFillStyle::GetHashCode(), tileRect_.GetValueOrDefault().GetHashCode());
    h = HashCombine(h, rotWithShape_);
    h = HashCombine(h, static_cast<size_t>(flip_));
    for (const TDrawingGradientStop& s : stops_)
        h = HashCombine(HashCombine(h, HashDouble(s.Position())), s.Color().GetHashCode());
    return HashCombine(h, def_ ? def_->GetHashCode() : 0);
}

// --- Factories ---------------------------------------------------------------------------

IFillStyle NewNoFill() { return std::make_shared<TNoFill>(); }
IFillStyle NewGroupFill() { return std::make_shared<TGroupFill>(); }
IFillStyle NewSolidFill(const TDrawingColor& color) { return std::make_shared<TSolidFill>(color); }
IFillStyle NewPatternFill(const TDrawingColor& fore, const TDrawingColor& back, TDrawingPattern pattern)
{
    return std::make_shared<TPatternFill>(fore, back, pattern);
}
// Takes ownership of def, which may be null.
IFillStyle NewGradientFill(Nullable<TDrawingRelativeRect> tileRect, bool rotWithShape, TFlipMode flip,
                           std::vector<TDrawingGradientStop> stops, std::unique_ptr<TDrawingGradientDef> def)
{
    return std::make_shared<TGradientFill>(tileRect, rotWithShape, flip, std::move(stops), std::move(def));
}

// --- Lists and defaults --------------------------------------------------------------------

const IFillStyle& TFillStyleList::GetItem(int32_t index) const
{
    // Negative indexes are rejected before the cast to size_t. The entry returned may itself be
    // null.
    if (index < 0 || index >= Count())
        RaiseIndexOutOfBounds();
    return items_[static_cast<size_t>(index)];
}

std::unique_ptr<TFillStyleList> TFillStyleList::Clone() const
{
    auto copy = std::make_unique<TFillStyleList>();
    // Null entries are copied as null so that later entries keep their indexes.
    for (const IFillStyle& f : items_)
        copy->Add(f ? f->Clone() : nullptr);
    return copy;
}

// A null entry gives null; a bad index raises the error from GetItem.
IFillStyle TFillStyleList::GetStyledFill(int32_t index, const TDrawingColor& styleColor) const
{
    const IFillStyle& f = GetItem(index);
    return f ? f->WithPlaceholderColor(styleColor) : nullptr;
}

// An empty list passes, and so do null entries, since only fills that are present are compared. A
// fourth entry fails the list even if the first three match.
bool TFillStyleList::IsDefault(bool isBackground) const
{
    if (Count() >= 4)
        return false;
    for (int32_t i = 0; i < 3 && i < Count(); ++i) {
        const IFillStyle& f = items_[static_cast<size_t>(i)];
        if (!f)
            continue;
        // Built anew on each pass and non-null for every index, so it can be dereferenced.
        const IFillStyle def = isBackground ? DefaultBackgroundFillStyle(i) : DefaultFillStyle(i);
        if (!f->Equals(*def))
            return false;
    }
    return true;
}

// Index 0 gives a solid fill, 1 and 2 linear gradients at angle 270, and any other index no fill.
// The colours are placeholders and still need WithPlaceholderColor to take on a style's colour.
IFillStyle DefaultFillStyle(int32_t index)
{
    switch (index) {
    case 0: return NewSolidFill(TDrawingColor::FromTheme(-1));
    case 1:
        return Gradient({Stop(0, {MakeTransform(Tint, 0.5), MakeTransform(SatMod, 3)}), Stop(0.35, {MakeTransform(Tint, 0.37), MakeTransform(SatMod, 3)}),
                         Stop(1, {MakeTransform(Tint, 0.15), MakeTransform(SatMod, 3.5)})},
                        std::make_unique<TDrawingLinearGradient>(true, 270));
    case 2:
        return Gradient({Stop(0, {MakeTransform(Shade, 0.51), MakeTransform(SatMod, 1.3)}), Stop(0.8, {MakeTransform(Shade, 0.93), MakeTransform(SatMod, 1.3)}),
                         Stop(1, {MakeTransform(Shade, 0.94), MakeTransform(SatMod, 1.35)})},
                        std::make_unique<TDrawingLinearGradient>(false, 270));
    default: return NewNoFill();
    }
}

// Works like DefaultFillStyle, but indexes 1 and 2 give circular path gradients. IsDefault depends
// on these exact numbers, so changing one changes which lists count as default.
IFillStyle DefaultBackgroundFillStyle(int32_t index)
{
    switch (index) {
    case 0: return NewSolidFill(TDrawingColor::FromTheme(-1));
    case 1:
        // The rectangle has Width 0.5 - 0.5 = 0 and Height 1.8 + 0.8 = 2.6; its edges may lie
        // outside 0..1, unlike stop positions.
        return Gradient({Stop(0, {MakeTransform(Tint, 0.4), MakeTransform(SatMod, 3.5)}),
                         Stop(0.4, {MakeTransform(Tint, 0.45), MakeTransform(Shade, 0.99), MakeTransform(SatMod, 3.5)}),
                         Stop(1, {MakeTransform(Shade, 0.2), MakeTransform(SatMod, 2.55)})},
                        std::make_unique<TDrawingPathGradient>(TDrawingRelativeRect::Create(0.5, -0.8, 0.5, 1.8),
                                                               TPathShadeType::Circle));
    case 2:
        return Gradient({Stop(0, {MakeTransform(Tint, 0.8), MakeTransform(SatMod, 3)}), Stop(1, {MakeTransform(Shade, 0.3), MakeTransform(SatMod, 2)})},
                        std::make_unique<TDrawingPathGradient>(TDrawingRelativeRect::Create(0.5, 0.5, 0.5, 0.5),
                                                               TPathShadeType::Circle));
    default: return NewNoFill();
    }
}

} // namespace zv
