/*
 * Pins the value rules of fonts: what the factory functions fill in, that the name alone makes a
 * font defined, and that equality looks at each member. Comparisons start from one base font,
 * change a copy and expect a difference, while an untouched copy must match in value and hash.
 */
#include "core/ZvFont.h"

#include <functional>

#include <gtest/gtest.h>

#include "core/ColorTestSupport.h"
#include "core/DrawingColor.h"

using namespace zv;

TEST(ZvFont, DefaultAndUndefinedFonts)
{
    const TZvFont def = TZvFont::CreateDefault();
    EXPECT_EQ(def.Name, u"Arial");
    EXPECT_EQ(def.Size, 200);
    EXPECT_EQ(def.Color.GetAutomaticKind(), TExcelColor::AutoFont);
    EXPECT_EQ(def.Color.ToColor(nullptr), TDrawingColor::SystemColor(30));  // windowText
    EXPECT_TRUE(def.Style.IsEmpty());
    EXPECT_TRUE(def.IsDefined());

    const TZvFont undefined = TZvFont::CreateUndefined();
    EXPECT_TRUE(undefined.IsUndefined());
    EXPECT_EQ(undefined.Size, -1);
    EXPECT_TRUE(undefined.Color.IsAutomatic());
    TZvFont sized = TZvFont::Create(u"", 240, TExcelColor::FromIndex(3), TFontStyleSet(), TUnderlineKind::Single, 1,
                                    2, TFontSchemeKind::Major);
    EXPECT_TRUE(sized.IsUndefined());  // only the name decides
    // Clear leaves a size of 0, where CreateUndefined gives -1, so a size cannot stand in for
    // IsUndefined.
    sized.Clear();
    EXPECT_EQ(sized.Size, 0);
    EXPECT_TRUE(TZvFont().IsUndefined());
}

TEST(ZvFont, StyleSetKeepsItsNineBits)
{
    // Sixteen bits go in and nine stay. Taking out Bold and Extend then removes the lowest and the
    // highest of them: 0x1FF without 0x101 is 0x0FE.
    TFontStyleSet s = TFontStyleSet::FromBits(0xFFFF);
    EXPECT_EQ(s.Bits(), TFontStyleSet::AllBits);
    s.Exclude(TFontStyle::Bold).Exclude(TFontStyle::Extend);
    EXPECT_FALSE(s.Has(TFontStyle::Bold));
    EXPECT_TRUE(s.Has(TFontStyle::Italic));
    EXPECT_EQ(s.Bits(), 0x0FE);
    EXPECT_EQ(TFontStyleSet().Include(TFontStyle::Subscript).Bits(), 0x10);
}

TEST(ZvFont, EqualityCoversEveryMember)
{
    const TZvFont base = TZvFont::Create(u"Calibri", 220, TExcelColor::FromTheme(1),
                                         TFontStyleSet().Include(TFontStyle::Bold), TUnderlineKind::Single, 2, 0,
                                         TFontSchemeKind::Minor);
    // Each row gives one member a value that base lacks, so a member forgotten in the comparison
    // fails under its own label. A new font member needs a row here.
    const std::pair<const char*, std::function<void(TZvFont&)>> changes[] = {
        {"name case", [](TZvFont& f) { f.Name = u"calibri"; }},
        {"size", [](TZvFont& f) { f.Size = 240; }},
        {"colour", [](TZvFont& f) { f.Color = TExcelColor::FromTheme(2); }},
        {"colour tint", [](TZvFont& f) { f.Color = TExcelColor::FromThemeTint(1, 0.1); }},
        {"style", [](TZvFont& f) { f.Style.Include(TFontStyle::Italic); }},
        {"underline", [](TZvFont& f) { f.Underline = TUnderlineKind::Double; }},
        {"family", [](TZvFont& f) { f.Family = 3; }},
        {"character set", [](TZvFont& f) { f.CharSet = 1; }},
        {"scheme", [](TZvFont& f) { f.Scheme = TFontSchemeKind::Major; }},
    };
    for (const auto& [what, change] : changes)
    {
        TZvFont other = base;
        change(other);
        EXPECT_TRUE(base.NotEqual(other)) << what;
    }
    TZvFont copy;
    // The argument of CopyTo is the destination; base is only read.
    base.CopyTo(copy);
    EXPECT_EQ(copy, base);
    EXPECT_EQ(copy.GetHashCode(), base.GetHashCode());

    // Fonts use full colour equality: automatic kinds count here.
    TZvFont a = base, b = base;
    a.Color = TExcelColor::FromAutomatic(0);
    b.Color = TExcelColor::FromAutomatic(1);
    EXPECT_NE(a, b);
}
