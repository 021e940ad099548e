/*
 * Implements outline properties as a value: copying, ordering, equality, hash and the built-in
 * theme lines. The New functions pass down to NewLineStyleFull, which fills one object and returns
 * it as a reference to const. CompareTo, Equals and GetHashCode go through the same properties, so
 * a new one must be added to the first two and may be added to the hash. The list type forwards to
 * its entries and copes with null ones.
 */
#include "drawingmodel/theme/LineStyle.h"

#include "platform/Exception.h"

namespace zv {

namespace {

// An unset property hashes like the value 0, so an unset Alignment and Center collide. That is
// harmless, as equality has the final say.
template <typename T>
size_t HashOf(const Nullable<T>& n)
{
    return n.HasValue() ? static_cast<size_t>(n.GetValue()) : 0;
}

size_t HashArrow(const Nullable<TLineArrow>& n)
{
    if (n.IsNull())
        return 0;
    const TLineArrow& a = n.GetValue();
    // Len and Width run from 0 to 2, so the weights 9, 3 and 1 give each arrow its own number.
    // Triangle, Medium, Medium gives 9 + 3 + 1 + 1 = 14. The final 1 keeps the all-zero arrow
    // apart from an unset one, which gives 0.
    return static_cast<size_t>(a.Style) * 9 + static_cast<size_t>(a.Len) * 3 + static_cast<size_t>(a.Width) + 1;
}

} // namespace

ILineStyle TLineStyle::Clone() const
{
    // The copy constructor takes over all properties but only shares the fill, so the fill is
    // replaced by its own clone next.
    auto copy = std::make_shared<TLineStyle>(*this);
    if (Fill)
        copy->Fill = Fill->Clone();
    return copy;
}

IFillStyle TLineStyle::GetStyledFill(const TDrawingColor& styleColor) const
{
    // A line without a fill gives null, not a no-fill object, so the caller can still fall back.
    return Fill ? Fill->WithPlaceholderColor(styleColor) : nullptr;
}

// The first property that differs decides, so the order of these tests is the sort order: width
// first, extensions last.
int TLineStyle::CompareTo(const TLineStyle* other) const
{
    if (!other)
        return -1;
    const TLineStyle& o = *other;
    if (int c = Width.CompareTo(o.Width))
        return c;
    if (int c = Alignment.CompareTo(o.Alignment))
        return c;
    if (int c = Cap.CompareTo(o.Cap))
        return c;
    if (int c = Compound.CompareTo(o.Compound))
        return c;
    if (int c = Dashing.CompareTo(o.Dashing))
        return c;
    if (int c = Join.CompareTo(o.Join))
        return c;
    if (int c = HeadArrow.CompareTo(o.HeadArrow))
        return c;
    if (int c = TailArrow.CompareTo(o.TailArrow))
        return c;
    // Two missing fills count as equal and go on to the extensions. If just one is missing, the
    // line that has a fill sorts first.
    if (!Fill || !o.Fill) {
        if (Fill || o.Fill)
            return Fill ? -1 : 1;
    } else if (int c = Fill->CompareTo(o.Fill.get())) {
        return c;
    }
    // A shorter list sorts first whatever its text; the loop below relies on the sizes being
    // equal.
    if (Extensions.size() != o.Extensions.size())
        return Extensions.size() < o.Extensions.size() ? -1 : 1;
    for (size_t i = 0; i < Extensions.size(); ++i)
        if (int c = Extensions[i].compare(o.Extensions[i]))
            return c < 0 ? -1 : 1;
    return 0;
}

bool TLineStyle::Equals(const TRefCountObject& other) const
{
    // An object of another class gives null here and so compares unequal.
    const auto* o = dynamic_cast<const TLineStyle*>(&other);
    return o && Width == o->Width && Alignment == o->Alignment && Cap == o->Cap && Compound == o->Compound &&
           Dashing == o->Dashing && Join == o->Join && HeadArrow == o->HeadArrow && TailArrow == o->TailArrow &&
           FillsEqual(Fill.get(), o->Fill.get()) && Extensions == o->Extensions;
}

size_t TLineStyle::GetHashCode() const
{
    size_t h = HashOf(Width);
    h = HashCombine(h, HashOf(Alignment));
    h = HashCombine(h, HashOf(Cap));
    h = HashCombine(h, HashOf(Compound));
    h = HashCombine(h, HashOf(Dashing));
    h = HashCombine(h, HashOf(Join));
    h = HashCombine(h, HashArrow(HeadArrow));
    h = HashCombine(h, HashArrow(TailArrow));
    // Extensions stay out of the hash: lines that differ only there collide but are still told
    // apart by Equals. A missing fill adds 0, as TNoFill does.
    return HashCombine(h, Fill ? Fill->GetHashCode() : 0);
}

ILineStyle NewLineStyle(IFillStyle fill) { return NewLineStyleWithWidth(std::move(fill), {}); }

ILineStyle NewLineStyleWithWidth(IFillStyle fill, Nullable<int32_t> width)
{
    return NewLineStyleFull(std::move(fill), width, {}, {}, {}, {}, {}, {}, {});
}

ILineStyle NewLineStyleFull(IFillStyle fill, Nullable<int32_t> width, Nullable<TPenAlignment> alignment,
                            Nullable<TLineCap> cap, Nullable<TCompoundLineType> compound,
                            Nullable<TLineDashing> dashing, Nullable<TLineJoin> join, Nullable<TLineArrow> head,
                            Nullable<TLineArrow> tail, std::vector<std::u16string> extensions)
{
    auto line = std::make_shared<TLineStyle>();
    line->Fill = std::move(fill);
    line->Width = width;
    line->Alignment = alignment;
    line->Cap = cap;
    line->Compound = compound;
    line->Dashing = dashing;
    line->Join = join;
    line->HeadArrow = head;
    line->TailArrow = tail;
    line->Extensions = std::move(extensions);
    return line;
}

ILineStyle DefaultLineStyle(int32_t index)
{
    // Theme -1 is the placeholder, so the line takes its colour from the style that uses it,
    // through GetStyledFill.
    TDrawingColor color = TDrawingColor::FromTheme(-1);
    int32_t width = 0;
    switch (index) {
    case 0:
        color = color.AddTransforms({TColorTransform::Create(TColorTransformKind::Shade, 0.95),
                                     TColorTransform::Create(TColorTransformKind::SatMod, 1.05)});
        // Widths are in EMU, 12700 to the point: 9525 is 0.75 pt, 25400 is 2 pt and 38100 is 3 pt.
        width = 9525;
        break;
    case 1: width = 25400; break;
    case 2: width = 38100; break;
    default: return NewLineStyleWithWidth(NewNoFill(), 0);
    }
    return NewLineStyleFull(NewSolidFill(color), width, TPenAlignment::Center, TLineCap::Flat,
                            TCompoundLineType::Single, TLineDashing::Solid, {}, {}, {});
}

const ILineStyle& TLineStyleList::GetItem(int32_t index) const
{
    // Checked while the index is still signed; a negative one would turn into a huge size_t in the
    // cast.
    if (index < 0 || index >= Count())
        RaiseIndexOutOfBounds();
    return items_[static_cast<size_t>(index)];
}

std::unique_ptr<TLineStyleList> TLineStyleList::Clone() const
{
    auto copy = std::make_unique<TLineStyleList>();
    // Null entries are kept as null, so the indexes of the copy match those of the original.
    for (const ILineStyle& l : items_)
        copy->Add(l ? l->Clone() : nullptr);
    return copy;
}

IFillStyle TLineStyleList::GetStyledFill(int32_t index, const TDrawingColor& styleColor) const
{
    // A bad index raises an error, whereas a null entry at a good index gives a null fill.
    const ILineStyle& l = GetItem(index);
    return l ? l->GetStyledFill(styleColor) : nullptr;
}

} // namespace zv
