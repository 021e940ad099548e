/*
 * Checks how cell formats and their borders, fills and style links compare, hash, copy and reset.
 * The common rule is that equality follows what can be seen: a colour that the line style or fill
 * pattern hides does not count, and equal values must hash alike. Most tests copy a base value,
 * apply one change from a table and compare the result with the base. Fills own their gradients,
 * so copies are also checked for sharing no gradient with their source.
 */
#include "core/ZvFormat.h"

#include <functional>
#include <unordered_set>

#include <gtest/gtest.h>

#include "core/ColorTestSupport.h"

using namespace zv;
using zv::testing::TFakeWorkbookColors;

TEST(ZvBorders, SidesWithoutLinesAndAutomaticColours)
{
    const TExcelColor red = TExcelColor::FromIndex(3);
    struct Case {
        TZvOneBorder a, b;
        bool equal;
    };
    // Style 0 draws no line, so its colour is ignored: rows 0 and 1 are equal despite different
    // colours. Once there is a line the colour counts, as row 5 shows, except that automatic
    // colours of different kinds are the same for a border (row 2). Fonts do tell those kinds
    // apart.
    const Case cases[] = {
        {TZvOneBorder::Create(0, red), TZvOneBorder::Create(0, TExcelColor::FromTheme(2)), true},
        {TZvOneBorder(), TZvOneBorder::Create(0, red), true},
        {TZvOneBorder::Create(1, TExcelColor::FromAutomatic(0)), TZvOneBorder::Create(1, TExcelColor::FromAutomatic(2)), true},
        {TZvOneBorder::Create(1, red), TZvOneBorder::Create(1, red), true},
        {TZvOneBorder::Create(1, red), TZvOneBorder::Create(2, red), false},
        {TZvOneBorder::Create(1, red), TZvOneBorder::Create(1, TExcelColor::FromIndex(4)), false},
        {TZvOneBorder::Create(1, red), TZvOneBorder::Create(0, red), false},
        {TZvOneBorder::Create(0, red), TZvOneBorder::Create(5, red), false},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        EXPECT_EQ(c.a.Equal(c.b), c.equal) << "case " << i;
        // Only equal pairs must share a hash. Unequal ones may collide, so nothing is asked of
        // them.
        if (c.equal)
        {
            EXPECT_EQ(c.a.GetHashCode(), c.b.GetHashCode()) << "case " << i;
        }
    }
}

TEST(ZvBorders, DefaultSetAndEquality)
{
    // A default-constructed set is unset and CreateDefault gives a set one, yet the two compare
    // equal. Code that must know whether borders were given has to call IsSet, not compare.
    const TZvBorders zero;
    const TZvBorders def = TZvBorders::CreateDefault();
    EXPECT_TRUE(zero.IsUnset());
    EXPECT_TRUE(def.IsSet());
    EXPECT_TRUE(def.Left.Color.IsAutomatic());
    EXPECT_EQ(def, zero);  // whether a record was set takes no part

    TZvBorders b = def;
    // SetAllSides does not reach the diagonal, which keeps style 0 here.
    b.SetAllSides(2, TExcelColor::FromIndex(5));
    EXPECT_EQ(b.Bottom.Style, 2);
    EXPECT_EQ(b.Diagonal.Style, 0);
    // The rows rely on b having lines. The right side changes only its colour, which would go
    // unnoticed on a side with style 0. For the same reason the diagonal row sets a style along
    // with its colour.
    const std::pair<const char*, std::function<void(TZvBorders&)>> changes[] = {
        {"left", [](TZvBorders& x) { x.Left.Style = 1; }},
        {"right", [](TZvBorders& x) { x.Right.Color = TExcelColor::FromIndex(6); }},
        {"top", [](TZvBorders& x) { x.Top.Style = 7; }},
        {"bottom", [](TZvBorders& x) { x.Bottom.Style = 0; }},
        {"diagonal", [](TZvBorders& x) { x.Diagonal = TZvOneBorder::Create(1, TExcelColor::FromIndex(1)); }},
        {"diagonal style", [](TZvBorders& x) { x.DiagonalStyle = TDiagonalStyle::Both; }},
    };
    for (const auto& [what, change] : changes)
    {
        TZvBorders other = b;
        change(other);
        EXPECT_NE(b, other) << what;
    }
    TZvBorders copy;
    // Assign writes b into its argument, not the other way round.
    b.Assign(copy);
    // One functor serves as both halves of a hash container's key policy: two arguments compare,
    // one argument hashes. The halves must agree, or equal borders would be stored twice.
    EXPECT_TRUE(TBorderEqualityComparer{}(copy, b));
    EXPECT_EQ(TBorderEqualityComparer{}(copy), TBorderEqualityComparer{}(b));
}

TEST(ZvFillPattern, EqualityFollowsWhatThePatternShows)
{
    const TExcelColor c1 = TExcelColor::FromIndex(3), c2 = TExcelColor::FromIndex(4), c3 = TExcelColor::FromTheme(1);
    // Sets the fields directly instead of calling SetGradient, so even a fill with pattern 40 made
    // here holds no gradient.
    auto fill = [](int32_t pattern, const TExcelColor& fg, const TExcelColor& bg) {
        TZvFillPattern f;
        f.Pattern = pattern;
        f.FgColor = fg;
        f.BgColor = bg;
        return f;
    };
    struct Case {
        TZvFillPattern a, b;
        bool equal;
    };
    const Case cases[] = {
        {fill(1, c1, c2), fill(1, c3, c3), true},    // no fill: colours unseen
        {fill(2, c1, c2), fill(2, c1, c3), true},    // solid: background unseen
        {fill(2, c1, c2), fill(2, c2, c2), false},
        {fill(3, c1, c2), fill(3, c1, c3), false},   // hatch: both colours count
        {fill(3, c1, c2), fill(3, c1, c2), true},
        {fill(3, c1, c2), fill(4, c1, c2), false},
        {fill(1, c1, c2), fill(2, c1, c2), false},
        {fill(40, c1, c2), fill(40, c3, c3), true},  // gradient fills without gradients
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        EXPECT_EQ(c.a.Equal(c.b), c.equal) << "case " << i;
        // Equal decides by pattern which colours to look at, so it is asked from both sides.
        // Patterns 1 and 2, for instance, must differ whichever fill does the comparing.
        EXPECT_EQ(c.b.Equal(c.a), c.equal) << "case " << i;
        if (c.equal)
        {
            EXPECT_EQ(c.a.GetHashCode(), c.b.GetHashCode()) << "case " << i;
        }
    }
    const TZvFillPattern def = TZvFillPattern::CreateDefault();
    EXPECT_EQ(def.Pattern, 1);
    EXPECT_TRUE(def.FgColor.IsAutomatic());
    EXPECT_EQ(def.GetGradient(), nullptr);
}

TEST(ZvFillPattern, GradientsAreOwnedByEachFill)
{
    TGradientStops stops = {TGradientStop::Create(TExcelColor::FromIndex(2), 0),
                            TGradientStop::Create(TExcelColor::FromIndex(3), 1)};
    const auto gradient = NewLinearGradient(stops, 90);

    TZvFillPattern a = TZvFillPattern::CreateDefault();
    // SetGradient also moves the pattern from 1 to 40, so callers need not set it. The fill keeps
    // a clone, and the caller still owns the gradient passed in.
    a.SetGradient(gradient.get());
    EXPECT_EQ(a.Pattern, 40);
    ASSERT_NE(a.GetGradient(), nullptr);
    EXPECT_NE(a.GetGradient(), gradient.get());  // stored as a clone
    // Turning the source to 10 after the call must leave the stored angle at 90.
    gradient->SetRotationAngle(10);
    EXPECT_EQ(dynamic_cast<const TExcelLinearGradient*>(a.GetGradient())->GetRotationAngle(), 90);

    // Copying a fill clones its gradient as well: the values and hashes match while the pointers
    // differ.
    TZvFillPattern b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
    EXPECT_NE(b.GetGradient(), a.GetGradient());
    // GetGradient returns a pointer to const, so the cast is needed to edit in place. Moving the
    // first stop of b to 0.5 must leave that of a at 0, which would fail if the two shared one
    // gradient.
    const_cast<IExcelGradient*>(b.GetGradient())->SetStop(0, TGradientStop::Create(TExcelColor::FromIndex(9), 0.5));
    EXPECT_NE(a, b);
    EXPECT_EQ(a.GetGradient()->GetStops()[0].GetPosition(), 0);

    // Clearing keeps pattern 40 without a gradient, equal to any such fill.
    b.SetGradient(nullptr);
    EXPECT_EQ(b.Pattern, 40);
    EXPECT_EQ(b.GetGradient(), nullptr);
    TZvFillPattern bare;
    bare.Pattern = 40;
    EXPECT_EQ(b, bare);
    EXPECT_NE(a, b);
    EXPECT_EQ(b.GetHashCode(), bare.GetHashCode());

    // Another pattern hides a gradient still held.
    TZvFillPattern solid = a;
    // Writing Pattern directly does not go through SetGradient. A null from GetGradient therefore
    // means that no gradient is shown, not that none is held.
    solid.Pattern = 2;
    EXPECT_EQ(solid.GetGradient(), nullptr);
}

TEST(ZvApplyFormat, LinksAndTheAutomaticFlag)
{
    TZvApplyFormat all;
    // SetAll turns on Automatic along with the links, but CopyLinks carries only the links over.
    // That is why dest matches under EqualLinks and differs under Equal, which counts Automatic
    // too, as does the hash.
    all.SetAll();
    TZvApplyFormat dest;
    all.CopyLinks(dest);
    EXPECT_FALSE(dest.Automatic);
    EXPECT_TRUE(dest.Font && dest.Protection && dest.NumberFormat);
    EXPECT_TRUE(dest.EqualLinks(all));
    EXPECT_FALSE(dest.Equal(all));
    EXPECT_NE(dest.GetHashCode(), all.GetHashCode());
    dest.Fill = false;
    EXPECT_FALSE(dest.EqualLinks(all));
    dest.Clear();
    EXPECT_EQ(dest, TZvApplyFormat());
}

TEST(ZvFormat, NoneBasicStandardAndReset)
{
    EXPECT_TRUE(TZvFormat().IsNone());
    // Starts from a filled format so that Reset has something to undo. Afterwards the font is
    // undefined with size -1, but the automatic link flag is on.
    TZvFormat reset = TZvFormat::CreateStandard();
    reset.Reset();
    EXPECT_TRUE(reset.IsNone());
    EXPECT_TRUE(reset.Font.IsUndefined());
    EXPECT_EQ(reset.Font.Size, -1);
    EXPECT_TRUE(reset.LinkedStyle.Automatic);

    const TZvFormat basic = TZvFormat::CreateBasic();
    EXPECT_TRUE(basic.IsSet());
    EXPECT_TRUE(basic.LinkedStyle.Automatic && basic.LinkedStyle.Fill);

    const TZvFormat standard = TZvFormat::CreateStandard();
    EXPECT_TRUE(standard.IsSet());
    EXPECT_EQ(standard.Font.Name, u"Calibri");
    EXPECT_EQ(standard.Font.Size, 220);
    EXPECT_EQ(standard.Font.Color, TExcelColor::FromTheme(1));
    EXPECT_EQ(standard.Font.Family, 2);
    EXPECT_EQ(standard.Font.Scheme, TFontSchemeKind::Minor);
    EXPECT_EQ(standard.Fill.Pattern, 1);
    EXPECT_TRUE(standard.Borders.IsSet());
    EXPECT_EQ(standard.VAlignment, 2);
    EXPECT_TRUE(standard.Locked);
    EXPECT_FALSE(standard.IsStyle);
    // A format straight from CreateStandard reports Normal as its parent style; a name stored in
    // Parent takes over, as child shows.
    EXPECT_EQ(standard.ParentStyleName(), u"Normal");
    TZvFormat child = standard;
    child.Parent = u"Heading 1";
    EXPECT_EQ(child.ParentStyleName(), u"Heading 1");
    // Clear drops the parent name too, so a cleared format keeps no tie to Heading 1.
    child.Clear();
    EXPECT_TRUE(child.IsNone());
    EXPECT_TRUE(child.Parent.empty());
}

TEST(ZvFormat, EqualityAndHashCoverEveryMember)
{
    // The base is chosen so that each change below can be seen. Hatch pattern 3 makes both fill
    // colours count, and lines on the sides make a border colour count. With pattern 1 or style 0
    // some rows would compare equal and fail.
    TZvFormat base = TZvFormat::CreateStandard();
    base.Fill.Pattern = 3;
    base.Fill.FgColor = TExcelColor::FromIndex(3);
    base.Fill.BgColor = TExcelColor::FromIndex(4);
    base.Borders.SetAllSides(1, TExcelColor::FromIndex(8));
    base.Format = u"0.00";
    // Apart from the reset and the gradient, which also moves the pattern to 40, each row alters
    // one member to a value the base does not have, such as font size 220 to 200. A new format
    // member that takes part in equality needs a row here.
    const std::pair<const char*, std::function<void(TZvFormat&)>> changes[] = {
        {"set state", [](TZvFormat& f) { f.Reset(); }},
        {"fill pattern", [](TZvFormat& f) { f.Fill.Pattern = 4; }},
        {"fill foreground", [](TZvFormat& f) { f.Fill.FgColor = TExcelColor::FromIndex(5); }},
        {"fill background", [](TZvFormat& f) { f.Fill.BgColor = TExcelColor::FromIndex(5); }},
        {"fill gradient", [](TZvFormat& f) { f.Fill.SetGradient(NewLinearGradient().get()); }},
        {"is style", [](TZvFormat& f) { f.IsStyle = true; }},
        {"font name", [](TZvFormat& f) { f.Font.Name = u"Arial"; }},
        {"font size", [](TZvFormat& f) { f.Font.Size = 200; }},
        {"font colour", [](TZvFormat& f) { f.Font.Color = TExcelColor::FromThemeTint(1, -0.5); }},
        {"font style", [](TZvFormat& f) { f.Font.Style.Include(TFontStyle::StrikeOut); }},
        {"font underline", [](TZvFormat& f) { f.Font.Underline = TUnderlineKind::SingleAccounting; }},
        {"font family", [](TZvFormat& f) { f.Font.Family = 1; }},
        {"font character set", [](TZvFormat& f) { f.Font.CharSet = 238; }},
        {"font scheme", [](TZvFormat& f) { f.Font.Scheme = TFontSchemeKind::None; }},
        {"left border", [](TZvFormat& f) { f.Borders.Left.Style = 2; }},
        {"right border", [](TZvFormat& f) { f.Borders.Right.Color = TExcelColor::FromIndex(9); }},
        {"top border", [](TZvFormat& f) { f.Borders.Top.Style = 0; }},
        {"bottom border", [](TZvFormat& f) { f.Borders.Bottom.Style = 6; }},
        {"diagonal", [](TZvFormat& f) { f.Borders.Diagonal.Style = 1; }},
        {"diagonal style", [](TZvFormat& f) { f.Borders.DiagonalStyle = TDiagonalStyle::Up; }},
        {"number format", [](TZvFormat& f) { f.Format = u"0.0"; }},
        {"horizontal", [](TZvFormat& f) { f.HAlignment = 3; }},
        {"vertical", [](TZvFormat& f) { f.VAlignment = 0; }},
        {"locked", [](TZvFormat& f) { f.Locked = false; }},
        {"hidden", [](TZvFormat& f) { f.Hidden = true; }},
        {"wrap", [](TZvFormat& f) { f.WrapText = true; }},
        {"shrink", [](TZvFormat& f) { f.ShrinkToFit = true; }},
        {"rotation", [](TZvFormat& f) { f.Rotation = 255; }},
        {"indent", [](TZvFormat& f) { f.Indent = 2; }},
        {"text prefix", [](TZvFormat& f) { f.Lotus123Prefix = true; }},
        {"parent", [](TZvFormat& f) { f.Parent = u"Good"; }},
        {"automatic link", [](TZvFormat& f) { f.LinkedStyle.Automatic = false; }},
        {"number format link", [](TZvFormat& f) { f.LinkedStyle.NumberFormat = false; }},
        {"font link", [](TZvFormat& f) { f.LinkedStyle.Font = false; }},
        {"alignment link", [](TZvFormat& f) { f.LinkedStyle.Alignment = false; }},
        {"border link", [](TZvFormat& f) { f.LinkedStyle.Border = false; }},
        {"fill link", [](TZvFormat& f) { f.LinkedStyle.Fill = false; }},
        {"protection link", [](TZvFormat& f) { f.LinkedStyle.Protection = false; }},
        {"reading order", [](TZvFormat& f) { f.ReadingOrder = 2; }},
    };
    // Seeded with the hash of the base, which accounts for the one added to the number of changes
    // in the final count: 39 changes must give 40 distinct hashes. This asks more than hashing
    // requires, since unequal formats may legally collide, so a failure can also come from weak
    // mixing of the members.
    std::unordered_set<size_t> hashes{base.GetHashCode()};
    for (const auto& [what, change] : changes)
    {
        TZvFormat other = base;
        change(other);
        EXPECT_FALSE(base.Equal(other)) << what;
        EXPECT_FALSE(other.Equal(base)) << what;
        hashes.insert(other.GetHashCode());
    }
    // Every member reaches the hash: no change collides with the base or another.
    EXPECT_EQ(hashes.size(), std::size(changes) + 1);

    // Changes that show nothing keep formats equal, and their hashes with them.
    const std::pair<const char*, std::function<void(TZvFormat&)>> invisible[] = {
        {"parent named Normal", [](TZvFormat& f) { f.Parent = u"Normal"; }},
        {"colour of a side without line", [](TZvFormat& f) { f.Borders.Diagonal.Color = TExcelColor::FromIndex(2); }},
        {"automatic kind of a side", [](TZvFormat& f) { f.Borders.Left.Color = TExcelColor::FromAutomatic(2); }},
    };
    // The automatic-kind row needs sides that are automatic already. From the base, whose sides
    // use palette index 8, the same change would replace a real colour and be visible.
    TZvFormat autoSides = base;
    autoSides.Borders.SetAllSides(1, TExcelColor::FromAutomatic(0));
    for (const auto& [what, change] : invisible)
    {
        // The starting format is picked by the row's label, so renaming that row means changing
        // the text here as well.
        TZvFormat start = std::string_view(what) == "automatic kind of a side" ? autoSides : base;
        TZvFormat other = start;
        change(other);
        EXPECT_TRUE(start.Equal(other)) << what;
        EXPECT_EQ(start.GetHashCode(), other.GetHashCode()) << what;
    }
}

TEST(ZvFormat, CopiesOwnTheirGradients)
{
    TZvFormat original = TZvFormat::CreateStandard();
    // The temporary gradient is destroyed at the end of this statement. That works only because
    // SetGradient clones it.
    original.Fill.SetGradient(NewLinearGradient({TGradientStop::Create(TExcelColor::FromIndex(2), 0.25)}, 0).get());
    TZvFormat copy = original.Clone();
    EXPECT_EQ(copy, original);
    // Moves the stop of the copy from 0.25 to 0.75; the original must stay at 0.25.
    const_cast<IExcelGradient*>(copy.Fill.GetGradient())->SetStop(0, TGradientStop::Create(TExcelColor::FromIndex(2), 0.75));
    EXPECT_EQ(original.Fill.GetGradient()->GetStops()[0].GetPosition(), 0.25);
    EXPECT_NE(copy, original);
    TZvFormat target;
    // CopyTo has to clone just as Clone does, or original and target would both own the same
    // gradient.
    original.CopyTo(target);
    EXPECT_EQ(target, original);
    EXPECT_NE(target.Fill.GetGradient(), original.Fill.GetGradient());
}

TEST(ZvFormat, AdaptsItsEightColoursToAnotherPalette)
{
    // Only the destination palette is altered. Its entries 1 to 8 become (1, 2, entry), so the
    // same index stands for different colours in the two workbooks.
    TFakeWorkbookColors source, destination;
    for (int entry = 1; entry <= 8; ++entry)
        destination.SetPaletteColor(entry, TUIColor::FromRgb(1, 2, entry));
    TZvFormat f = TZvFormat::CreateStandard();
    // The eight members take indexes 1 to 8 in the order of the pointer array below, so colours[i]
    // belongs to palette entry i + 1.
    f.Font.Color = TExcelColor::FromIndex(1);
    f.Fill.FgColor = TExcelColor::FromIndex(2);
    f.Fill.BgColor = TExcelColor::FromIndex(3);
    f.Borders.Left.Color = TExcelColor::FromIndex(4);
    f.Borders.Right.Color = TExcelColor::FromIndex(5);
    f.Borders.Top.Color = TExcelColor::FromIndex(6);
    f.Borders.Bottom.Color = TExcelColor::FromIndex(7);
    f.Borders.Diagonal.Color = TExcelColor::FromIndex(8);
    const TZvFormat before = f;
    // An index whose colour differs in the destination is replaced by the RGB value it had in the
    // source, so the format looks the same after the move. The diagonal is converted too, although
    // it draws no line.
    f.AdaptToPalette(&source, &destination);
    const TExcelColor* colours[] = {&f.Font.Color,         &f.Fill.FgColor,       &f.Fill.BgColor,
                                    &f.Borders.Left.Color, &f.Borders.Right.Color, &f.Borders.Top.Color,
                                    &f.Borders.Bottom.Color, &f.Borders.Diagonal.Color};
    for (int i = 0; i < 8; ++i)
    {
        ASSERT_EQ(colours[i]->GetColorType(), TColorType::RGB) << i;
        EXPECT_EQ(colours[i]->ToColor(&destination), source.GetPaletteColor(i + 1)) << i;
    }
    // Unchanged palettes leave the format alone.
    TZvFormat same = before;
    // With the same palette on both sides each index already means the right colour, so it stays
    // an index and is not frozen to RGB.
    same.AdaptToPalette(&source, &source);
    EXPECT_EQ(same.Fill.FgColor.GetColorType(), TColorType::Indexed);
}
