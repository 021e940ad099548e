/*
 * Builds, resets, compares and hashes complete cell formats, together with the flags that link
 * their groups to the parent style. CreateStandard and Reset both start from CreateBasic and then
 * change what differs. Equal and GetHashCode cover the same members, the nested records through
 * their own equality and hash, so a member added to one belongs in the other as well.
 */
#include "core/ZvFormat.h"

#include <string_view>

#include "core/ValueCompare.h"

namespace zv {

void TZvApplyFormat::SetAll()
{
    Automatic = NumberFormat = Font = Alignment = Border = Fill = Protection = true;
}

void TZvApplyFormat::CopyLinks(TZvApplyFormat& destination) const
{
    // The whole-struct assignment below also overwrites Automatic, so the destination's own value
    // is saved first and put back after it.
    const bool automatic = destination.Automatic;
    destination = *this;
    destination.Automatic = automatic;
}

bool TZvApplyFormat::EqualLinks(const TZvApplyFormat& other) const
{
    return NumberFormat == other.NumberFormat && Font == other.Font && Alignment == other.Alignment &&
           Border == other.Border && Fill == other.Fill && Protection == other.Protection;
}

size_t TZvApplyFormat::GetHashCode() const
{
    // Each flag gets its own bit, so different combinations give different numbers: NumberFormat
    // and Font alone give 2 + 4 = 6.
    const unsigned bits = Automatic | NumberFormat << 1 | Font << 2 | Alignment << 3 | Border << 4 | Fill << 5 |
                          Protection << 6;
    return valuecmp::HashOf(bits);
}

TZvFormat TZvFormat::CreateBasic()
{
    TZvFormat f;
    f.initialised_ = true;
    f.LinkedStyle.SetAll();
    return f;
}

TZvFormat TZvFormat::CreateStandard()
{
    TZvFormat f = CreateBasic();
    f.Font = TZvFont::CreateDefault();
    f.Font.Name = u"Calibri";
    // Twips, 20 to the point: 220 is 11 points, replacing the 200 set by CreateDefault.
    f.Font.Size = 220;
    f.Font.Color = TExcelColor::FromTheme(1);
    f.Font.Family = 2;
    f.Font.Scheme = TFontSchemeKind::Minor;
    f.Fill.Pattern = TZvFillPattern::PatternNone;
    f.Borders = TZvBorders::CreateDefault();
    f.VAlignment = 2;
    f.Locked = true;
    return f;
}

void TZvFormat::Reset()
{
    *this = CreateBasic();
    Font = TZvFont::CreateUndefined();
    // CreateBasic turned the flag on, so it has to be cleared after the assignment. The links stay
    // on, which keeps a reset format unequal to one emptied by Clear.
    initialised_ = false;
}

std::u16string TZvFormat::ParentStyleName() const { return Parent.empty() ? u"Normal" : Parent; }

void TZvFormat::AdaptToPalette(const IWorkbookColors* source, const IWorkbookColors* destination)
{
    // The list holds pointers so that each adapted colour is written back into this format.
    for (TExcelColor* c : {&Font.Color, &Fill.FgColor, &Fill.BgColor, &Borders.Left.Color, &Borders.Right.Color,
                           &Borders.Top.Color, &Borders.Bottom.Color, &Borders.Diagonal.Color})
        *c = c->AdaptToPalette(source, destination);
}

bool TZvFormat::Equal(const TZvFormat& other) const
{
    // Unlike in borders, whether the format was ever set counts here, so an unset format never
    // equals a set one.
    return initialised_ == other.initialised_ && Fill.Equal(other.Fill) && IsStyle == other.IsStyle &&
           Font.Equal(other.Font) && Borders.Equal(other.Borders) && Format == other.Format &&
           HAlignment == other.HAlignment && VAlignment == other.VAlignment && Locked == other.Locked &&
           Hidden == other.Hidden && WrapText == other.WrapText && ShrinkToFit == other.ShrinkToFit &&
           Rotation == other.Rotation && Indent == other.Indent && Lotus123Prefix == other.Lotus123Prefix &&
           ParentStyleName() == other.ParentStyleName() && LinkedStyle.Equal(other.LinkedStyle) &&
           ReadingOrder == other.ReadingOrder;
}

size_t TZvFormat::GetHashCode() const
{
    using valuecmp::HashCombine;
    using valuecmp::HashOf;
    const unsigned flags = initialised_ | IsStyle << 1 | Locked << 2 | Hidden << 3 | WrapText << 4 |
                           ShrinkToFit << 5 | Lotus123Prefix << 6;
    size_t h = Fill.GetHashCode();
    h = HashCombine(h, Font.GetHashCode());
    h = HashCombine(h, Borders.GetHashCode());
    h = HashCombine(h, HashOf(Format));
    h = HashCombine(h, HashOf(HAlignment));
    h = HashCombine(h, HashOf(VAlignment));
    h = HashCombine(h, HashOf(flags));
    h = HashCombine(h, HashOf(Rotation));
    h = HashCombine(h, HashOf(Indent));
    // An empty parent hashes as "Normal" because Equal treats the two as the same; the views avoid
    // building a string for it.
    h = HashCombine(h, HashOf(Parent.empty() ? std::u16string_view(u"Normal") : std::u16string_view(Parent)));
    h = HashCombine(h, LinkedStyle.GetHashCode());
    return HashCombine(h, HashOf(ReadingOrder));
}

} // namespace zv
