#include "drawingmodel/shapes/ShapeFillLine.h"

namespace zv {

namespace {

int CompareBlips(const TBlip& a, const TBlip& b)
{
    if (a.Compression != b.Compression)
        return a.Compression < b.Compression ? -1 : 1;
    if (a.Data != b.Data)
        return a.Data.size() != b.Data.size() ? (a.Data.size() < b.Data.size() ? -1 : 1) : (a.Data < b.Data ? -1 : 1);
    if (int c = a.Name.compare(b.Name))
        return c < 0 ? -1 : 1;
    if (int c = a.ContentType.compare(b.ContentType))
        return c < 0 ? -1 : 1;
    return a.BlipIndex < b.BlipIndex ? -1 : a.BlipIndex > b.BlipIndex ? 1 : 0;
}

bool SameLines(const TLineStyle* a, const TLineStyle* b) { return !a || !b ? a == b : a->Equals(*b); }

} // namespace

int TBlipFill::CompareTo(const TFillStyle* other) const
{
    const auto* fill = dynamic_cast<const TBlipFill*>(other);
    if (!fill)
        return -1;
    if (Dpi != fill->Dpi)
        return Dpi < fill->Dpi ? -1 : 1;
    if (RotWithShape != fill->RotWithShape)
        return RotWithShape ? 1 : -1;
    if (int c = CompareBlips(Blip, fill->Blip))
        return c;
    if (int c = SourceRect.CompareTo(fill->SourceRect))
        return c;
    if (Stretch.HasValue() != fill->Stretch.HasValue())
        return Stretch.HasValue() ? 1 : -1;
    if (Stretch.HasValue())
        return Stretch.GetValue().FillRect.CompareTo(fill->Stretch.GetValue().FillRect);
    return 0;
}

IFillStyle TShapeFill::ResolveStyleFill(const TFillStyleList& list) const
{
    if (StyleColor.IsNull())
        return NewNoFill();
    if (StyleIndex >= 0 && StyleIndex < list.Count())
        return list.GetStyledFill(StyleIndex, StyleColor.GetValue());
    return DefaultFillStyle(StyleIndex)->WithPlaceholderColor(StyleColor.GetValue());
}

bool TShapeFill::Equals(const TRefCountObject& other) const
{
    const auto* fill = dynamic_cast<const TShapeFill*>(&other);
    return fill && HasFill == fill->HasFill && FillsEqual(Fill.get(), fill->Fill.get()) &&
           StyleColor == fill->StyleColor && StyleIndex == fill->StyleIndex &&
           IsBackgroundStyle == fill->IsBackgroundStyle;
}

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
    if (StyleColor.IsNull())
        return nullptr;
    if (StyleIndex >= 0 && StyleIndex < list.Count())
        return list.GetStyledFill(StyleIndex, StyleColor.GetValue());
    return DefaultLineStyle(StyleIndex)->GetStyledFill(StyleColor.GetValue());
}

IShapeLine TShapeLine::Clone() const
{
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
    return NewShapeLine(true, NewLineStyle(NewSolidFill(TDrawingColor::FromRgb(0, 0, 0))));
}

IShapeLine NewShapeLine(bool hasLine, ILineStyle line)
{
    auto shapeLine = std::make_shared<TShapeLine>();
    shapeLine->HasLine = hasLine;
    shapeLine->Line = std::move(line);
    return shapeLine;
}

} // namespace zv
