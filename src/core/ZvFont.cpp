/*
 * Builds font records and compares and hashes them over the same eight fields, so that equal fonts
 * hash alike. Colours go through their full equality and its matching hash, not the looser
 * SameColor pair that borders use.
 */
#include "core/ZvFont.h"

#include "core/ValueCompare.h"

namespace zv {

TZvFont TZvFont::CreateDefault()
{
    return Create(u"Arial", 200, TExcelColor::FromAutomatic(TExcelColor::AutoFont), TFontStyleSet(),
                  TUnderlineKind::None, 0, 0, TFontSchemeKind::None);
}

TZvFont TZvFont::Create(std::u16string name, int32_t size, const TExcelColor& color, TFontStyleSet style,
                        TUnderlineKind underline, uint8_t family, uint8_t charSet, TFontSchemeKind scheme)
{
    TZvFont f;
    f.Name = std::move(name);
    f.Size = size;
    f.Color = color;
    f.Style = style;
    f.Underline = underline;
    f.Family = family;
    f.CharSet = charSet;
    f.Scheme = scheme;
    return f;
}

TZvFont TZvFont::CreateUndefined()
{
    TZvFont f;
    // IsUndefined looks only at the empty name. The size of -1 still matters to Equal: a cleared
    // font has size 0, so the two are both undefined yet not equal.
    f.Size = -1;
    f.Color = TExcelColor::CreateAutomatic();
    return f;
}

bool TZvFont::Equal(const TZvFont& other) const
{
    return Name == other.Name && Size == other.Size && Color.Equal(other.Color) && Style == other.Style &&
           Underline == other.Underline && Family == other.Family && CharSet == other.CharSet &&
           Scheme == other.Scheme;
}

size_t TZvFont::GetHashCode() const
{
    using valuecmp::HashCombine;
    using valuecmp::HashOf;
    size_t h = HashOf(Name);
    h = HashCombine(h, HashOf(Size));
    h = HashCombine(h, Color.GetHashCode());
    // The style set enters as its raw bits, so Bold with Italic hashes as 1 + 2 = 3.
    h = HashCombine(h, HashOf(Style.Bits()));
    h = HashCombine(h, HashOf(static_cast<int32_t>(Underline)));
    h = HashCombine(h, HashOf(Family));
    h = HashCombine(h, HashOf(CharSet));
    return HashCombine(h, HashOf(static_cast<int32_t>(Scheme)));
}

} // namespace zv
