/*
 * Equality and hashing of border records, kept in step so that equal records hash alike, as the
 * key comparer in the header requires. A change to what Equal compares needs the same change in
 * GetHashCode.
 */
#include "core/ZvBorders.h"

#include "core/ValueCompare.h"

namespace zv {

bool TZvOneBorder::Equal(const TZvOneBorder& other) const
{
    if (Style == 0)
        return other.Style == 0;
    return Style == other.Style && Color.SameColor(other.Color);
}

size_t TZvOneBorder::GetHashCode() const
{
    // Equal ignores the colour of a side without a line, so the hash must leave it out too.
    if (Style == 0)
        return valuecmp::HashOf(Style);
    return valuecmp::HashCombine(valuecmp::HashOf(Style), Color.SameColorHash());
}

TZvBorders TZvBorders::CreateDefault()
{
    TZvBorders b;
    b.initialised_ = true;
    // Diagonal is not touched here and keeps its member defaults, Style 0 and direction None.
    b.SetAllSides(0, TExcelColor::CreateAutomatic());
    return b;
}

void TZvBorders::SetAllSides(int32_t style, const TExcelColor& color)
{
    Left = Right = Top = Bottom = TZvOneBorder::Create(style, color);
}

bool TZvBorders::Equal(const TZvBorders& other) const
{
    return Left.Equal(other.Left) && Right.Equal(other.Right) && Top.Equal(other.Top) &&
           Bottom.Equal(other.Bottom) && Diagonal.Equal(other.Diagonal) && DiagonalStyle == other.DiagonalStyle;
}

size_t TZvBorders::GetHashCode() const
{
    using valuecmp::HashCombine;
    size_t h = Left.GetHashCode();
    h = HashCombine(h, Right.GetHashCode());
    h = HashCombine(h, Top.GetHashCode());
    h = HashCombine(h, Bottom.GetHashCode());
    h = HashCombine(h, Diagonal.GetHashCode());
    return HashCombine(h, valuecmp::HashOf(static_cast<int32_t>(DiagonalStyle)));
}

} // namespace zv
