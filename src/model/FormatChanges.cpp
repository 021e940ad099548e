/*
 * Copies the flagged parts of one cell format into another and reports whether the destination
 * really changed. TZvFormatChanges::Apply hands font, borders and fill to ApplyFont, ApplyBorders
 * and ApplyFill and handles the simpler members itself; both levels lean on CopyIf to test the
 * flag, compare and assign. One bool collects the outcome along the way, so a later step must not
 * reset it. The flags are read but not altered, so one set of changes can be applied to many
 * formats.
 */
#include "model/FormatChanges.h"

namespace zv {

namespace {

// Copies `source` into `destination` when flagged and different.
template <typename T, typename Differs>
bool CopyIf(bool flagged, T& destination, const T& source, Differs differs, bool& changed)
{
    // The flag is tested first, so `differs` does not run for an unflagged member. On this path
    // `changed` keeps its value, which lets one variable pass through a chain of calls.
    if (!flagged || !differs(destination, source))
        return false;
    destination = source;
    changed = true;
    return true;
}

// The form for types with operator==; colors and borders pass their own NotEqual test to the form
// above.
template <typename T>
void CopyIf(bool flagged, T& destination, const T& source, bool& changed)
{
    CopyIf(flagged, destination, source, [](const T& a, const T& b) { return !(a == b); }, changed);
}

const auto ColorsDiffer = [](const TExcelColor& a, const TExcelColor& b) { return a.NotEqual(b); };
const auto BordersDiffer = [](const TZvOneBorder& a, const TZvOneBorder& b) { return a.NotEqual(b); };

} // namespace

bool ApplyFont(const TDxfFontOptions& flags, TZvFont& destination, const TZvFont& source)
{
    bool changed = false;
    CopyIf(flags.Name, destination.Name, source.Name, changed);
    CopyIf(flags.Size, destination.Size, source.Size, changed);
    CopyIf(flags.Color, destination.Color, source.Color, ColorsDiffer, changed);
    // Only the flagged style bits take the source's value.
    const uint16_t mask = flags.StyleMask & TFontStyleSet::AllBits;
    // With destination bits 0101, source bits 0010 and mask 0011 the result is 0110: the upper two
    // bits stay and the lower two come from the source.
    const uint16_t bits = static_cast<uint16_t>((destination.Style.Bits() & ~mask) | (source.Style.Bits() & mask));
    // No flag is needed here: a zero mask gives back the destination's own bits, which compare
    // equal and count as no change.
    CopyIf(true, destination.Style, TFontStyleSet::FromBits(bits), changed);
    CopyIf(flags.Underline, destination.Underline, source.Underline, changed);
    CopyIf(flags.Family, destination.Family, source.Family, changed);
    CopyIf(flags.CharSet, destination.CharSet, source.CharSet, changed);
    CopyIf(flags.Scheme, destination.Scheme, source.Scheme, changed);
    return changed;
}

bool ApplyBorders(const TDxfBorderOptions& flags, TZvBorders& destination, const TZvBorders& source)
{
    bool changed = false;
    CopyIf(flags.Left, destination.Left, source.Left, BordersDiffer, changed);
    CopyIf(flags.Right, destination.Right, source.Right, BordersDiffer, changed);
    CopyIf(flags.Top, destination.Top, source.Top, BordersDiffer, changed);
    CopyIf(flags.Bottom, destination.Bottom, source.Bottom, BordersDiffer, changed);
    CopyIf(flags.Diagonal, destination.Diagonal, source.Diagonal, BordersDiffer, changed);
    CopyIf(flags.DiagonalStyle, destination.DiagonalStyle, source.DiagonalStyle, changed);
    return changed;
}

bool ApplyFill(const TFillChangeFlags& flags, TZvFillPattern& destination, const TZvFillPattern& source)
{
    bool changed = false;
    CopyIf(flags.Pattern, destination.Pattern, source.Pattern, changed);
    CopyIf(flags.Foreground, destination.FgColor, source.FgColor, ColorsDiffer, changed);
    CopyIf(flags.Background, destination.BgColor, source.BgColor, ColorsDiffer, changed);
    // The gradient sits behind a getter and a setter, so CopyIf cannot assign it. Comparing first
    // keeps an equal gradient from counting as a change.
    if (flags.Gradient && !GradientsEqual(destination.GetGradient(), source.GetGradient())) {
        // A source without a gradient clears it and leaves the pattern number.
        destination.SetGradient(source.GetGradient());
        changed = true;
    }
    return changed;
}

bool TZvFormatChanges::IsEmpty(bool includeBorders) const
{
    // With includeBorders false the border flags are left out, so a set that flags borders alone
    // counts as empty.
    return Font.IsEmpty() && !NumberFormat && Fill.IsEmpty() && (!includeBorders || Borders.IsEmpty()) &&
           !HAlignment && !VAlignment && !Locked && !Hidden && !ParentStyle && !WrapText && !ShrinkToFit &&
           !Rotation && !Indent && !TextDirection && !TextPrefix;
}

bool TZvFormatChanges::Apply(TZvFormat& destination, const TZvFormat& source) const
{
    bool changed = ApplyFont(Font, destination.Font, source.Font);
    // The |= operator evaluates its right side even when `changed` is already true. A
    // short-circuiting || would leave the borders uncopied after a font change.
    changed |= ApplyBorders(Borders, destination.Borders, source.Borders);
    CopyIf(NumberFormat, destination.Format, source.Format, changed);
    changed |= ApplyFill(Fill, destination.Fill, source.Fill);
    CopyIf(HAlignment, destination.HAlignment, source.HAlignment, changed);
    CopyIf(VAlignment, destination.VAlignment, source.VAlignment, changed);
    CopyIf(Locked, destination.Locked, source.Locked, changed);
    CopyIf(Hidden, destination.Hidden, source.Hidden, changed);
    // Name and links travel together: a difference in either one copies both.
    if (ParentStyle && (destination.ParentStyleName() != source.ParentStyleName() ||
                        !destination.LinkedStyle.EqualLinks(source.LinkedStyle))) {
        destination.Parent = source.Parent;
        // CopyLinks is called on the source and writes into its argument, the reverse of the
        // assignments around it.
        source.LinkedStyle.CopyLinks(destination.LinkedStyle);
        changed = true;
    }
    CopyIf(WrapText, destination.WrapText, source.WrapText, changed);
    CopyIf(ShrinkToFit, destination.ShrinkToFit, source.ShrinkToFit, changed);
    CopyIf(Rotation, destination.Rotation, source.Rotation, changed);
    CopyIf(Indent, destination.Indent, source.Indent, changed);
    CopyIf(TextDirection, destination.ReadingOrder, source.ReadingOrder, changed);
    CopyIf(TextPrefix, destination.Lotus123Prefix, source.Lotus123Prefix, changed);
    return changed;
}

} // namespace zv
