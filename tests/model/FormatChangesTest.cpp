/*
 * Checks how selected members of one cell format are copied to another through a set of change
 * flags, and how the flag records for fonts and borders compare. Apply and ApplyFill take a
 * destination and a source, copy what is flagged and return whether the destination really
 * changed, so many tests call them twice and expect false the second time. Sample, Other and All
 * supply the base format, a heavily altered one and a full set of flags. The last test covers the
 * presence mark of the flag records, which takes no part in equality or hashing.
 */
#include "model/FormatChanges.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

TZvFormat Sample()
{
    // Italic is set so that the style mask test can see a style bit that must survive a copy.
    TZvFormat f = TZvFormat::CreateStandard();
    f.Font.Style = TFontStyleSet().Include(TFontStyle::Italic);
    return f;
}

// A format that differs from Sample in every member.
TZvFormat Other()
{
    // A member changed here also needs its flag in All. Otherwise Apply leaves it behind and the
    // equality check after the full copy fails.
    TZvFormat f = Sample();
    f.Font.Name = u"Arial";
    f.Font.Size = 300;
    f.Font.Color = TExcelColor::FromIndex(10);
    f.Font.Style = TFontStyleSet().Include(TFontStyle::Bold);
    f.Font.Underline = TUnderlineKind::Double;
    f.Font.Family = 2;
    f.Font.CharSet = 1;
    f.Font.Scheme = TFontSchemeKind::Major;
    f.Borders.Left = {5, TExcelColor::FromIndex(3)};
    f.Borders.Diagonal = {1, TExcelColor::FromIndex(4)};
    f.Borders.DiagonalStyle = TDiagonalStyle::Both;
    f.Format = u"0.00";
    f.Fill.Pattern = 1;
    f.Fill.FgColor = TExcelColor::FromIndex(5);
    f.Fill.BgColor = TExcelColor::FromIndex(6);
    f.HAlignment = 2;
    f.VAlignment = 1;
    // Locked and Hidden are inverted instead of being given fixed values, so they differ from
    // Sample whatever the standard format starts with.
    f.Locked = !f.Locked;
    f.Hidden = !f.Hidden;
    f.Parent = u"Good";
    f.WrapText = true;
    f.ShrinkToFit = true;
    f.Rotation = 45;
    f.Indent = 2;
    f.ReadingOrder = 2;
    f.Lotus123Prefix = true;
    return f;
}

TZvFormatChanges All()
{
    TZvFormatChanges c;
    c.NumberFormat = c.HAlignment = c.VAlignment = c.Locked = c.Hidden = c.ParentStyle = true;
    c.WrapText = c.ShrinkToFit = c.Rotation = c.Indent = c.TextDirection = c.TextPrefix = true;
    c.Fill = {true, true, true, true};
    c.Font.Name = c.Font.Size = c.Font.Color = c.Font.Underline = c.Font.Family = c.Font.CharSet = true;
    c.Font.Scheme = true;
    // The font style is flagged by a bit mask, not a bool, so taking the whole style means setting
    // every bit.
    c.Font.StyleMask = TFontStyleSet::AllBits;
    c.Borders.Left = c.Borders.Right = c.Borders.Top = c.Borders.Bottom = c.Borders.Diagonal = true;
    c.Borders.DiagonalStyle = true;
    return c;
}

TEST(FormatChanges, EveryFlagCopiesItsMemberAndOnlyRealChangesCount)
{
    TZvFormat destination = Sample();
    const TZvFormat source = Other();
    // Without this guard, an Equal that missed the differences would let the checks after Apply
    // pass for nothing.
    ASSERT_FALSE(destination.Equal(source));
    EXPECT_TRUE(All().Apply(destination, source));
    EXPECT_TRUE(destination.Equal(source));
    EXPECT_FALSE(All().Apply(destination, source));  // nothing left to change

    // Each flag alone changes its own member and nothing else.
    TZvFormatChanges nameOnly;
    nameOnly.Font.Name = true;
    TZvFormat a = Sample(), b = Sample();
    // A flagged member with the same value in both formats is no change: the result reports real
    // differences, not which flags are set.
    EXPECT_FALSE(nameOnly.Apply(a, b));  // same name
    b.Font.Name = u"arial";
    EXPECT_TRUE(nameOnly.Apply(a, b));   // names compare case-sensitively
    EXPECT_EQ(a.Font.Name, u"arial");

    TZvFormat c = Sample();
    TZvFormatChanges none;
    // With no flag set, Apply must return false and leave the destination alone, however much the
    // source differs.
    EXPECT_FALSE(none.Apply(c, Other()));
    EXPECT_TRUE(c.Equal(Sample()));
}

TEST(FormatChanges, StyleMaskCopiesOnlyItsBits)
{
    TZvFormatChanges bold;
    // Bit 1 is bold and bit 2 is italic. The destination starts at 2 and the source at 1; copying
    // only bit 1 gives 3, so both styles are on. Copying the whole set would give 1 and lose
    // italic.
    bold.Font.StyleMask = 1;
    TZvFormat destination = Sample();  // italic
    TZvFormat source = Sample();
    source.Font.Style = TFontStyleSet().Include(TFontStyle::Bold);  // bold, not italic
    EXPECT_TRUE(bold.Apply(destination, source));
    EXPECT_EQ(destination.Font.Style, TFontStyleSet().Include(TFontStyle::Bold).Include(TFontStyle::Italic));
    // The sets still differ (italic), but not in the flagged bit: no change.
    EXPECT_FALSE(bold.Apply(destination, source));
    // The source is now 0 and the destination 3. Bit 1 is cleared and bit 2 is outside the mask,
    // which leaves 2: a cleared source bit is copied just like a set one.
    source.Font.Style = TFontStyleSet();
    EXPECT_TRUE(bold.Apply(destination, source));  // bold turned off, italic kept
    EXPECT_EQ(destination.Font.Style, TFontStyleSet().Include(TFontStyle::Italic));
}

TEST(FormatChanges, GradientsAndParentStyles)
{
    // Only the gradient flag is set, so the pattern and the two colours are not asked for.
    TFillChangeFlags gradientOnly{.Gradient = true};
    TZvFillPattern destination;
    destination.SetGradient(NewLinearGradient({}, 45).get());
    ASSERT_EQ(destination.Pattern, TZvFillPattern::PatternGradient);
    TZvFillPattern source;  // no gradient
    source.Pattern = 1;
    EXPECT_TRUE(ApplyFill(gradientOnly, destination, source));
    EXPECT_EQ(destination.GetGradient(), nullptr);
    // Removing the gradient does not touch the pattern, which has its own flag: the destination
    // keeps PatternGradient although the source has pattern 1 and no gradient is left.
    EXPECT_EQ(destination.Pattern, TZvFillPattern::PatternGradient);
    EXPECT_FALSE(ApplyFill(gradientOnly, destination, source));

    TZvFillPattern withGradient;
    // The gradient is kept in a local because it is compared again after the copy.
    const auto linear = NewLinearGradient({TGradientStop::Create(TExcelColor::FromIndex(2), 0.5)}, 30);
    withGradient.SetGradient(linear.get());
    EXPECT_TRUE(ApplyFill(gradientOnly, source, withGradient));
    ASSERT_NE(source.GetGradient(), nullptr);
    EXPECT_NE(source.GetGradient(), withGradient.GetGradient());  // a copy, not shared
    EXPECT_TRUE(GradientsEqual(source.GetGradient(), linear.get()));
    // Gaining a gradient is different from losing one: the pattern goes from 1 to PatternGradient
    // although only the gradient was flagged.
    EXPECT_EQ(source.Pattern, TZvFillPattern::PatternGradient);

    TZvFormatChanges parent;
    parent.ParentStyle = true;
    TZvFormat a = Sample(), b = Sample();
    a.Parent = u"";
    b.Parent = u"Normal";
    EXPECT_FALSE(parent.Apply(a, b));  // an empty parent is "Normal"
    // One link and the Automatic mark are both inverted, so the checks can tell which of them the
    // parent flag carries over. The changed link alone makes Apply return true, since the parent
    // names already count as equal.
    b.LinkedStyle.Font = !a.LinkedStyle.Font;
    b.LinkedStyle.Automatic = !a.LinkedStyle.Automatic;
    // The value is saved before Apply, because afterwards it could no longer be seen whether Apply
    // had changed it.
    const bool automatic = a.LinkedStyle.Automatic;
    EXPECT_TRUE(parent.Apply(a, b));
    EXPECT_EQ(a.Parent, u"Normal");
    EXPECT_TRUE(a.LinkedStyle.EqualLinks(b.LinkedStyle));
    EXPECT_EQ(a.LinkedStyle.Automatic, automatic);  // not one of the links
}

TEST(FormatChanges, EmptinessWithAndWithoutBorders)
{
    TZvFormatChanges c;
    EXPECT_TRUE(c.IsEmpty(true));
    c.Borders.Left = true;
    // The same flags are empty or not depending on the question: a left border alone counts for
    // IsEmpty(true) but not when borders are ignored.
    EXPECT_TRUE(c.IsEmptyIgnoringBorders());
    EXPECT_FALSE(c.IsEmpty(true));
    TZvFormatChanges fill;
    fill.Fill.Gradient = true;
    EXPECT_FALSE(fill.IsEmptyIgnoringBorders());
    TZvFormatChanges style;
    // 0x100 is the highest of the nine style bits, so a test of the low byte alone would take this
    // mask for empty.
    style.Font.StyleMask = 0x100;
    EXPECT_FALSE(style.IsEmptyIgnoringBorders());
}

TEST(FormatChanges, FontAndBorderFlagRecords)
{
    EXPECT_TRUE(TDxfFontOptions::Create().IsPresent());
    EXPECT_TRUE(TDxfFontOptions::CreateWhole().IsAbsent());
    // Presence and content are separate: a record from Create is present and still empty, as no
    // flag is set.
    EXPECT_TRUE(TDxfFontOptions::Create().IsEmpty());

    // Style queries of the differential writers, by mask bit.
    struct TStyleCase {
        uint16_t Mask;
        bool Strike, BoldOrItalic, Script, All;
    };
    // Strike is bit 4, bold or italic is bit 1 or 2, and script is bit 8 or 16. The last row,
    // 0x1FE, lacks only bit 1: bit 2 still answers the bold or italic query, but AllStylesSet
    // needs all nine bits and is false.
    const TStyleCase styles[] = {
        {0x000, false, false, false, false}, {0x001, false, true, false, false},
        {0x002, false, true, false, false},  {0x004, true, false, false, false},
        {0x008, false, false, true, false},  {0x010, false, false, true, false},
        {0x1FF, true, true, true, true},     {0x1FE, true, true, true, false},
    };
    for (const TStyleCase& c : styles) {
        SCOPED_TRACE(c.Mask);
        TDxfFontOptions f = TDxfFontOptions::Create();
        f.StyleMask = c.Mask;
        EXPECT_EQ(f.HasFlag4(), c.Strike);
        EXPECT_EQ(f.HasFlag1Or2(), c.BoldOrItalic);
        EXPECT_EQ(f.HasScriptFlag(), c.Script);
        EXPECT_EQ(f.AllStylesSet(), c.All);
        EXPECT_EQ(f.IsEmpty(), c.Mask == 0);
    }

    // Parts naming different single styles differ; the same mask is equal
    // and hashes alike; every member flag tells them apart; Present does not.
    TDxfFontOptions bold = TDxfFontOptions::Create(), italic = TDxfFontOptions::CreateWhole();
    // The two records come from different factories, one present and one absent. The comparison
    // with alsoBold below therefore shows that presence is left out of equality and the hash.
    bold.StyleMask = 1;
    italic.StyleMask = 2;
    EXPECT_FALSE(bold.Equal(italic));
    TDxfFontOptions alsoBold = TDxfFontOptions::CreateWhole();
    alsoBold.StyleMask = 1;
    EXPECT_TRUE(bold.Equal(alsoBold));
    EXPECT_EQ(bold.GetHashCode(), alsoBold.GetHashCode());
    TDxfFontOptions all = bold;
    all.StyleMask = TFontStyleSet::AllBits;
    EXPECT_FALSE(all.Equal(bold));
    // The loop runs through pointers to the bool members, setting one at a time on a copy of bold.
    // A new member flag has to be added to this list to be checked.
    for (bool TDxfFontOptions::*member : {&TDxfFontOptions::Name, &TDxfFontOptions::Size, &TDxfFontOptions::Color,
                                          &TDxfFontOptions::Underline, &TDxfFontOptions::Family,
                                          &TDxfFontOptions::CharSet, &TDxfFontOptions::Scheme}) {
        TDxfFontOptions other = bold;
        other.*member = true;
        EXPECT_FALSE(other.Equal(bold));
        EXPECT_FALSE(other.IsEmpty());
    }

    const TDxfBorderOptions every = TDxfBorderOptions::CreateAll(true);
    EXPECT_TRUE(every.IsPresent());
    EXPECT_TRUE(every.Left && every.Right && every.Top && every.Bottom && every.Diagonal && every.DiagonalStyle);
    EXPECT_TRUE(TDxfBorderOptions::CreateAll(false).IsEmpty());
    EXPECT_TRUE(TDxfBorderOptions::CreateWhole().IsAbsent());
    TDxfBorderOptions sides = TDxfBorderOptions::CreateWhole();
    // SetSides changes flags but not presence: the record stays absent, and it still equals the
    // present one from CreateAll(true) and hashes the same.
    sides.SetSides(true);
    EXPECT_TRUE(sides.IsAbsent());  // the sides alone change
    EXPECT_TRUE(sides.Equal(every));
    EXPECT_EQ(sides.GetHashCode(), every.GetHashCode());
    TDxfBorderOptions noLeft = every;
    // One cleared flag is enough to make the records differ, while the five that remain keep this
    // one from being empty.
    noLeft.Left = false;
    EXPECT_TRUE(noLeft.NotEqual(every));
    EXPECT_FALSE(noLeft.IsEmpty());
}

} // namespace
} // namespace zv
