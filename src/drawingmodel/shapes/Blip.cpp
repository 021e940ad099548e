/*
 * Orders, hashes, copies and builds pictures, their transforms and the fills that paint with them.
 * For transforms, lists and blips, equality is a comparison that gives 0, so a field added to a
 * comparison also decides equality. A fill compares its blip, the blip its transform list and the
 * list its entries, and the first difference decides. Blips hold their bytes and transform list
 * through shared pointers to const data, so copying a blip shares them.
 */
#include "drawingmodel/shapes/Blip.h"

#include <typeinfo>

#include "core/NumberConversions.h"
#include "platform/Exception.h"
#include "core/ValueCompare.h"

namespace zv {

namespace {

// Orders by UTF-16 code unit, so case counts: "a" (0x61) sorts after "B" (0x42). The result is cut
// down to -1, 0 or 1.
int CompareText(const std::u16string& a, const std::u16string& b)
{
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int CompareBytes(const TBytes& a, const TBytes& b)
{
    // Size decides before content, so {9} sorts before {1, 2}. The loop below relies on this,
    // since it indexes both arrays with one bound.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

int CompareTiles(const TBlipFillTile& a, const TBlipFillTile& b)
{
    if (int c = valuecmp::CompareOrdinal<int64_t>(static_cast<int32_t>(a.Alignment), static_cast<int32_t>(b.Alignment)))
        return c;
    if (int c = valuecmp::CompareOrdinal<int64_t>(static_cast<int32_t>(a.Flip), static_cast<int32_t>(b.Flip)))
        return c;
    if (int c = a.Tx.CompareTo(b.Tx))
        return c;
    if (int c = a.Ty.CompareTo(b.Ty))
        return c;
    // The scales are compared exactly, without a tolerance, and Sy matters only when Sx ties.
    if (a.Sx != b.Sx)
        return a.Sx < b.Sx ? -1 : 1;
    return a.Sy < b.Sy ? -1 : a.Sy > b.Sy ? 1 : 0;
}

size_t HashText(const std::u16string& text) { return text.empty() ? 0 : std::hash<std::u16string>{}(text); }

} // namespace

TBlipCompression BlipCompressionFromText(std::u16string_view cstate)
{
    // Each position must match the value of its enumerator: "print" is at index 3, which is
    // TBlipCompression::Print. The match is case-sensitive, so "Print" gives None.
    constexpr std::u16string_view kNames[] = {u"none", u"email", u"screen", u"print", u"hqprint"};
    for (size_t i = 0; i < std::size(kNames); ++i)
        if (cstate == kNames[i])
            return static_cast<TBlipCompression>(i);
    return TBlipCompression::None;
}

// --- Transforms -----------------------------------------------------------------

int TBlipTransform::CompareTo(const TBlipTransform* other) const
{
    // The overrides call this first and rely on a null ending here; past that call their argument
    // is not null.
    if (!other)
        return 1;
    return valuecmp::CompareOrdinal<int64_t>(static_cast<int32_t>(kind_), static_cast<int32_t>(other->kind_));
}

bool TBlipTransform::Equals(const TZuraVezObject& other) const
{
    const auto* transform = dynamic_cast<const TBlipTransform*>(&other);
    // The exact class must match as well as the order. An object that is no transform fails the
    // cast and is unequal.
    return transform && typeid(*this) == typeid(*transform) && CompareTo(transform) == 0;
}

std::unique_ptr<TBlipTransform> TColorChangeBlipTransform::CloneObject() const
{
    return std::make_unique<TColorChangeBlipTransform>(*this);
}

int TColorChangeBlipTransform::CompareTo(const TBlipTransform* other) const
{
    // Settles null and a differing kind before the cast; the colours are compared only between two
    // colour changes.
    if (int c = TBlipTransform::CompareTo(other))
        return c;
    const auto* change = dynamic_cast<const TColorChangeBlipTransform*>(other);
    if (!change)
        return 1;
    if (int c = ColorFrom.CompareTo(change->ColorFrom))
        return c;
    if (int c = ColorTo.CompareTo(change->ColorTo))
        return c;
    return valuecmp::CompareOrdinal<int64_t>(UseAlpha, change->UseAlpha);
}

size_t TColorChangeBlipTransform::GetHashCode() const
{
    size_t h = HashCombine(TBlipTransform::GetHashCode(), ColorFrom.GetHashCode());
    return HashCombine(HashCombine(h, ColorTo.GetHashCode()), UseAlpha);
}

std::unique_ptr<TBlipTransform> NewTransparentColorTransform(const TDrawingColor& color)
{
    // The colour passed in stays the one to look for; only the replacement carries the added alpha
    // of 0.
    const TDrawingColor clear = color.AddTransforms({TColorTransform::Create(TColorTransformKind::Alpha, 0)});
    return std::make_unique<TColorChangeBlipTransform>(color, clear, true);
}

std::unique_ptr<TBlipTransform> TUnknownBlipTransform::CloneObject() const
{
    return std::make_unique<TUnknownBlipTransform>(*this);
}

int TUnknownBlipTransform::CompareTo(const TBlipTransform* other) const
{
    if (int c = TBlipTransform::CompareTo(other))
        return c;
    const auto* unknown = dynamic_cast<const TUnknownBlipTransform*>(other);
    if (!unknown)
        return 1;
    if (int c = CompareText(Name, unknown->Name))
        return c;
    // The markup is compared as plain text, so a difference in spacing alone makes two transforms
    // unequal.
    return CompareText(Xml, unknown->Xml);
}

size_t TUnknownBlipTransform::GetHashCode() const
{
    return HashCombine(HashCombine(TBlipTransform::GetHashCode(), HashText(Name)), HashText(Xml));
}

TBlipTransformList::TBlipTransformList(const TBlipTransformList& other)
{
    items_.reserve(other.items_.size());
    // Nil entries are copied as nil, so every transform keeps its index in the copy.
    for (const auto& item : other.items_)
        items_.push_back(item ? item->Clone() : nullptr);
}

TBlipTransformList& TBlipTransformList::operator=(const TBlipTransformList& other)
{
    // The copy is built first and then moved in, so a clone that throws leaves this list as it
    // was. The temporary selects the move assignment; without that overload this line would call
    // itself.
    if (this != &other)
        *this = TBlipTransformList(other);
    return *this;
}

const TBlipTransform* TBlipTransformList::Items(int32_t index) const
{
    // Negative values are refused before the cast, which would turn -1 into a huge index. The
    // pointer returned may be null for a nil entry, and the list keeps ownership.
    if (index < 0 || index >= Count())
        throw ERangeError(u"Range check error");
    return items_[static_cast<size_t>(index)].get();
}

int TBlipTransformList::CompareTo(const TBlipTransformList& other) const
{
    // Equal counts are required before the loop, which reads both lists at the same index.
    if (int c = valuecmp::CompareOrdinal<int64_t>(Count(), other.Count()))
        return c;
    for (size_t i = 0; i < items_.size(); ++i) {
        const TBlipTransform* a = items_[i].get();
        const TBlipTransform* b = other.items_[i].get();
        // Two nil entries tie and the loop moves on; with one nil, the list holding it sorts
        // first.
        if (!a || !b) {
            if (a != b)
                return a ? 1 : -1;
            continue;
        }
        if (int c = a->CompareTo(b))
            return c;
    }
    return 0;
}

size_t TBlipTransformList::GetHashCode() const
{
    size_t h = items_.size();
    for (const auto& item : items_)
        h = HashCombine(h, item ? item->GetHashCode() : 0);
    return h;
}

// --- Blips ----------------------------------------------------------------------

const TBytes& TBlip::GetData() const
{
    // One static empty array gives the reference something to point to when there are no bytes.
    // Otherwise the reference lasts only as long as the shared bytes do.
    static const TBytes none;
    return Data ? *Data : none;
}

int TBlip::CompareTo(const TBlip& other) const
{
    if (int c = valuecmp::CompareOrdinal<int64_t>(Compression, other.Compression))
        return c;
    // Going through GetData makes a null pointer and an empty array compare as equal.
    if (int c = CompareBytes(GetData(), other.GetData()))
        return c;
    if (int c = CompareText(Name, other.Name))
        return c;
    if (int c = CompareText(ContentType, other.ContentType))
        return c;
    // A missing list differs from an empty one and sorts first. When both are missing, the store
    // index below decides.
    if (!Transforms || !other.Transforms) {
        if (Transforms || other.Transforms)
            return Transforms ? 1 : -1;
    } else if (int c = Transforms->CompareTo(*other.Transforms)) {
        return c;
    }
    // Two references to different store entries are different pictures.
    return valuecmp::CompareOrdinal<int64_t>(BlipIndex, other.BlipIndex);
}

size_t TBlip::GetHashCode() const
{
    const TBytes& data = GetData();
    // Hashes the content and not the pointer, so equal pictures in separate buffers hash alike.
    // The cost grows with the picture's size, since all bytes are read.
    size_t h = HashCombine(static_cast<size_t>(Compression),
                           std::hash<std::string_view>{}(
                               std::string_view(reinterpret_cast<const char*>(data.data()), data.size())));
    h = HashCombine(HashCombine(h, HashText(Name)), HashText(ContentType));
    // A missing list and an empty one both contribute 0 here although they compare as different;
    // such a collision is allowed.
    h = HashCombine(h, Transforms ? Transforms->GetHashCode() : 0);
    return HashCombine(h, static_cast<size_t>(BlipIndex));
}

TBlip NewBlip(TBlipCompression compression, TBytes data, std::u16string name, std::u16string contentType,
              const TBlipTransformList* transforms, int32_t blipIndex)
{
    TBlip blip;
    blip.Compression = static_cast<int32_t>(compression);
    // Empty data leaves the pointer null, which GetData turns back into an empty array.
    if (!data.empty())
        blip.Data = std::make_shared<const TBytes>(std::move(data));
    blip.Name = std::move(name);
    blip.ContentType = std::move(contentType);
    // The list is copied deeply, so later changes to the caller's list do not reach the blip.
    if (transforms)
        blip.Transforms = std::make_shared<const TBlipTransformList>(*transforms);
    blip.BlipIndex = blipIndex;
    return blip;
}

// --- Blip fill ------------------------------------------------------------------

TBlipFillModeKind TBlipFill::GetFillModeKind() const
{
    // Stretch is tested first and would win if both values were set.
    return Stretch.HasValue() ? TBlipFillModeKind::Stretch
           : Tile.HasValue()  ? TBlipFillModeKind::Tile
                              : TBlipFillModeKind::None;
}

int TBlipFill::CompareTo(const TFillStyle* other) const
{
    const auto* fill = dynamic_cast<const TBlipFill*>(other);
    if (!fill)
        return -1;
    if (int c = valuecmp::CompareOrdinal<int64_t>(Dpi, fill->Dpi))
        return c;
    if (int c = valuecmp::CompareOrdinal<int64_t>(RotWithShape, fill->RotWithShape))
        return c;
    // A fill without a picture after one with a picture.
    if (Blip.IsEmpty() != fill->Blip.IsEmpty())
        return Blip.IsEmpty() ? 1 : -1;
    if (int c = Blip.CompareTo(fill->Blip))
        return c;
    if (int c = SourceRect.CompareTo(fill->SourceRect))
        return c;
    // Fill modes: none, stretch, tile; then their own values.
    if (int c = valuecmp::CompareOrdinal<int64_t>(static_cast<int32_t>(GetFillModeKind()), static_cast<int32_t>(fill->GetFillModeKind())))
        return c;
    // The modes are equal by now, so a stretch here means the other fill has one too, and its
    // value can be read. The tile below depends on the same check.
    if (Stretch.HasValue())
        if (int c = Stretch.GetValue().FillRect.CompareTo(fill->Stretch.GetValue().FillRect))
            return c;
    if (Tile.HasValue())
        if (int c = CompareTiles(Tile.GetValue(), fill->Tile.GetValue()))
            return c;
    return TFillStyle::CompareTo(other);
}

size_t TBlipFill::GetHashCode() const
{
    size_t h = HashCombine(TFillStyle::GetHashCode(), static_cast<size_t>(Dpi));
    h = HashCombine(HashCombine(h, RotWithShape), Blip.GetHashCode());
    // The default value takes the place of a missing rectangle, so no separate test is needed.
    h = HashCombine(h, SourceRect.GetValueOrDefault().GetHashCode());
    h = HashCombine(h, static_cast<size_t>(GetFillModeKind()));
    return HashCombine(h, Stretch.GetValueOrDefault().GetHashCode());
}

} // namespace zv
