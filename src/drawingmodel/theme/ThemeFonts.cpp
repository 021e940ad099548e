/*
 * Keeps the major and minor fonts of a theme and turns names such as "+mn-lt" into typefaces. A
 * scheme owns two fonts; a font has a latin, an east asian and a complex-script face plus
 * typefaces by script, held in a map for lookup and in a vector for their order. Removing a script
 * leaves a gap in that vector, which a later read of the order closes even through a const font,
 * so threads sharing a font need a lock of their own. The built-in fonts and the test for an
 * unchanged scheme draw on the same static table, so an edited row alters both.
 */
#include "drawingmodel/theme/ThemeFonts.h"

#include <algorithm>
#include <functional>

namespace zv {

namespace {

struct TScriptRow {
    const char16_t* Script;
    const char16_t* Major;
    const char16_t* Minor;
};

// The row order becomes the script order of the built-in fonts. Major and minor typefaces differ
// for Arab, Hebr, Khmr and Viet; the other rows repeat one typeface.
constexpr TScriptRow kScripts[] = {
    {u"Jpan", u"ＭＳ Ｐゴシック", u"ＭＳ Ｐゴシック"},
    {u"Hang", u"맑은 고딕", u"맑은 고딕"},
    {u"Hans", u"宋体", u"宋体"},
    {u"Hant", u"新細明體", u"新細明體"},
    {u"Arab", u"Times New Roman", u"Arial"},
    {u"Hebr", u"Times New Roman", u"Arial"},
    {u"Thai", u"Tahoma", u"Tahoma"},
    {u"Ethi", u"Nyala", u"Nyala"},
    {u"Beng", u"Vrinda", u"Vrinda"},
    {u"Gujr", u"Shruti", u"Shruti"},
    {u"Khmr", u"MoolBoran", u"DaunPenh"},
    {u"Knda", u"Tunga", u"Tunga"},
    {u"Guru", u"Raavi", u"Raavi"},
    {u"Cans", u"Euphemia", u"Euphemia"},
    {u"Cher", u"Plantagenet Cherokee", u"Plantagenet Cherokee"},
    {u"Yiii", u"Microsoft Yi Baiti", u"Microsoft Yi Baiti"},
    {u"Tibt", u"Microsoft Himalaya", u"Microsoft Himalaya"},
    {u"Thaa", u"MV Boli", u"MV Boli"},
    {u"Deva", u"Mangal", u"Mangal"},
    {u"Telu", u"Gautami", u"Gautami"},
    {u"Taml", u"Latha", u"Latha"},
    {u"Syrc", u"Estrangelo Edessa", u"Estrangelo Edessa"},
    {u"Orya", u"Kalinga", u"Kalinga"},
    {u"Mlym", u"Kartika", u"Kartika"},
    {u"Laoo", u"DokChampa", u"DokChampa"},
    {u"Sinh", u"Iskoola Pota", u"Iskoola Pota"},
    {u"Mong", u"Mongolian Baiti", u"Mongolian Baiti"},
    {u"Viet", u"Times New Roman", u"Arial"},
    {u"Uigh", u"Microsoft Uighur", u"Microsoft Uighur"},
    {u"Geor", u"Sylfaen", u"Sylfaen"},
};

std::vector<TFontScriptDef> BuildTable(bool major)
{
    std::vector<TFontScriptDef> table;
    for (const TScriptRow& row : kScripts)
        table.push_back({row.Script, major ? row.Major : row.Minor});
    return table;
}

// Pitch family 0, charset 1 and an empty panose are the values that IsDefaultFor expects; with
// others here a fresh scheme would not count as default.
std::unique_ptr<TThemeFont> DefaultFont(const char16_t* latin, const std::vector<TFontScriptDef>& scripts)
{
    auto font = std::make_unique<TThemeFont>(TThemeTextFont::Create(latin, u"", 0, 1),
                                             TThemeTextFont::Create(u"", u"", 0, 1),
                                             TThemeTextFont::Create(u"", u"", 0, 1));
    for (const TFontScriptDef& d : scripts)
        font->SetScriptFont(d.Script, d.Typeface);
    return font;
}

// The check runs one way: each script the font has must be in the table with the same typeface,
// but a table script that the font lacks does not matter. A built-in font with "Thai" removed
// still passes; one with an added script or another typeface for "Thai" fails.
bool ScriptsInTable(const TThemeFont& font, const std::vector<TFontScriptDef>& table)
{
    for (const std::u16string& script : font.GetScripts()) {
        auto it = std::find_if(table.begin(), table.end(), [&](const TFontScriptDef& d) { return d.Script == script; });
        if (it == table.end() || it->Typeface != font.GetScriptFont(script))
            return false;
    }
    return true;
}

bool FontIsDefault(const TThemeFont& font, std::u16string_view latin, const std::vector<TFontScriptDef>& table)
{
    return font.Latin.IsDefaultFor(latin) && font.EastAsian.IsDefaultFor(u"") &&
           font.ComplexScript.IsDefaultFor(u"") && ScriptsInTable(font, table);
}

} // namespace

int TThemeTextFont::CompareTo(const TThemeTextFont& other) const
{
    if (int c = Typeface.compare(other.Typeface))
        return c < 0 ? -1 : 1;
    if (int c = Panose.compare(other.Panose))
        return c < 0 ? -1 : 1;
    if (PitchFamily != other.PitchFamily)
        return PitchFamily < other.PitchFamily ? -1 : 1;
    if (Charset != other.Charset)
        return Charset < other.Charset ? -1 : 1;
    return 0;
}

// Hashes the same four fields that CompareTo looks at, so fonts that compare equal also hash
// equal. A field added to one must be added to the other.
size_t TThemeTextFont::GetHashCode() const
{
    std::hash<std::u16string> h;
    return HashCombine(HashCombine(HashCombine(h(Typeface), h(Panose)), static_cast<size_t>(PitchFamily)),
                       static_cast<size_t>(Charset));
}

std::unique_ptr<TThemeFont> TThemeFont::Clone() const
{
    auto copy = std::make_unique<TThemeFont>(Latin, EastAsian, ComplexScript);
    // GetScripts closes the gaps of this font first, so the copy gets the same order with places
    // counted from 0 and no gaps.
    for (const std::u16string& s : GetScripts())
        copy->SetScriptFont(s, fonts_.at(s).Typeface);
    return copy;
}

void TThemeFont::SetScriptFont(const std::u16string& script, const std::u16string& typeface)
{
    auto it = fonts_.find(script);
    if (typeface.empty() && it != fonts_.end()) {
        // The place is only marked here. Erasing it from order_ would shift the later scripts and
        // make their stored Place values wrong.
        removed_[it->second.Place] = true;
        ++holes_;
        fonts_.erase(it);
        // Kept to at most as many holes as scripts.
        if (holes_ > fonts_.size())
            CloseOrder();
        return;
    }
    if (it == fonts_.end()) {
        // Place is the size of order_ before the push, so the map entry has to be written first.
        // order_ and removed_ grow together to stay parallel. A script removed and set again lands
        // at the end, not at its former place.
        fonts_.emplace(script, TScriptFont{typeface, order_.size()});
        order_.push_back(script);
        removed_.push_back(false);
        return;
    }
    // A new typeface for a known script keeps the script's place in the order.
    it->second.Typeface = typeface;
}

// Moves the kept scripts forward over the gaps and renumbers them. With A, B, C and B removed, C
// moves from place 2 to 1, its Place becomes 1 and the vectors shrink to two.
void TThemeFont::CloseOrder() const
{
    if (holes_ == 0)
        return;
    size_t kept = 0;
    for (size_t i = 0; i < order_.size(); ++i) {
        if (removed_[i])
            continue;
        // With no gap so far the source and target are the same string, which must not be moved
        // onto itself.
        if (kept != i)
            order_[kept] = std::move(order_[i]);
        // A place not marked as removed has its entry in fonts_, so the find succeeds. It must use
        // order_[kept], since order_[i] may just have been moved from.
        fonts_.find(order_[kept])->second.Place = kept;
        ++kept;
    }
    order_.resize(kept);
    removed_.assign(kept, false);
    holes_ = 0;
}

// The reference is to the live vector: setting or removing scripts on the same font while walking
// it can invalidate the walk.
const std::vector<std::u16string>& TThemeFont::GetScripts() const
{
    CloseOrder();
    return order_;
}

std::u16string TThemeFont::GetScriptFont(const std::u16string& script) const
{
    auto it = fonts_.find(script);
    return it == fonts_.end() ? std::u16string() : it->second.Typeface;
}

// The maps are sorted by script, so two fonts with the same scripts set in a different order are
// equal. Place is left out of the comparison for that reason.
bool TThemeFont::Equals(const TZuraVezObject& other) const
{
    const auto* o = dynamic_cast<const TThemeFont*>(&other);
    return o && Latin == o->Latin && EastAsian == o->EastAsian && ComplexScript == o->ComplexScript &&
           std::equal(fonts_.begin(), fonts_.end(), o->fonts_.begin(), o->fonts_.end(),
                      [](const auto& a, const auto& b) { return a.first == b.first && a.second.Typeface == b.second.Typeface; });
}

const std::vector<TFontScriptDef>& DefaultMajorScriptFonts()
{
    static const std::vector<TFontScriptDef> table = BuildTable(true);
    return table;
}

const std::vector<TFontScriptDef>& DefaultMinorScriptFonts()
{
    static const std::vector<TFontScriptDef> table = BuildTable(false);
    return table;
}

TThemeFontScheme::TThemeFontScheme() : major_(CreateDefaultMajorFont()), minor_(CreateDefaultMinorFont()) {}

std::unique_ptr<TThemeFont> TThemeFontScheme::CreateDefaultMajorFont()
{
    return DefaultFont(u"Cambria", DefaultMajorScriptFonts());
}

std::unique_ptr<TThemeFont> TThemeFontScheme::CreateDefaultMinorFont()
{
    return DefaultFont(u"Calibri", DefaultMinorScriptFonts());
}

IThemeFontScheme TThemeFontScheme::CreateFrom(std::u16string name, const TThemeFont* major, const TThemeFont* minor)
{
    auto scheme = std::make_shared<TThemeFontScheme>();
    scheme->name_ = std::move(name);
    // A null pointer passed on to the setters installs the built-in font, so a scheme is not left
    // without one and the getters can dereference freely.
    scheme->SetMajorFont(major ? major->Clone() : nullptr);
    scheme->SetMinorFont(minor ? minor->Clone() : nullptr);
    return scheme;
}

IThemeFontScheme TThemeFontScheme::Clone() const { return CreateFrom(name_, major_.get(), minor_.get()); }

void TThemeFontScheme::SetMajorFont(std::unique_ptr<TThemeFont> font)
{
    major_ = font ? std::move(font) : CreateDefaultMajorFont();
}

void TThemeFontScheme::SetMinorFont(std::unique_ptr<TThemeFont> font)
{
    minor_ = font ? std::move(font) : CreateDefaultMinorFont();
}

bool TThemeFontScheme::IsDefault() const
{
    return name_ == u"Office" && FontIsDefault(*major_, u"Cambria", DefaultMajorScriptFonts()) &&
           FontIsDefault(*minor_, u"Calibri", DefaultMinorScriptFonts());
}

IThemeFontScheme NewThemeFontScheme() { return std::make_shared<TThemeFontScheme>(); }

bool TShapeFont::Equals(const TRefCountObject& other) const
{
    const auto* o = dynamic_cast<const TShapeFont*>(&other);
    return o && FontIndex == o->FontIndex && Color == o->Color;
}

TRef<TShapeFont> NewShapeFont(int32_t index, const TDrawingColor& color)
{
    return std::make_shared<TShapeFont>(index, color);
}

int32_t ThemeFontSchemeOf(std::u16string_view name)
{
    if (name.starts_with(u"+mj-"))
        return 2;
    if (name.starts_with(u"+mn-"))
        return 1;
    return 0;
}

Nullable<TThemeTextFont> SelectThemeTextFont(std::u16string_view name, const TThemeFont* font)
{
    if (name.size() <= 3 || !font)
        return {};
    // The prefix is not checked here but by the caller. A name of four characters such as "+mj-"
    // gives an empty suffix, which matches none of the three faces.
    const std::u16string_view suffix = name.substr(4 <= name.size() ? 4 : name.size());
    if (suffix == u"lt")
        return font->Latin;
    if (suffix == u"ea")
        return font->EastAsian;
    if (suffix == u"cs")
        return font->ComplexScript;
    return {};
}

// In a built-in scheme "+mn-lt" gives "Calibri", while "+mj-ea" gives an empty string because that
// face exists with an empty typeface. An unknown suffix as in "+mj-xx" comes back unchanged.
std::u16string ResolveThemeFontName(std::u16string_view name, const TThemeFontScheme* scheme)
{
    if (name.empty() || !scheme)
        return std::u16string(name);
    const int32_t kind = ThemeFontSchemeOf(name);
    if (kind == 0)
        return std::u16string(name);
    const TThemeFont& font = kind == 2 ? scheme->GetMajorFont() : scheme->GetMinorFont();
    const Nullable<TThemeTextFont> selected = SelectThemeTextFont(name, &font);
    return selected.HasValue() ? selected.GetValue().Typeface : std::u16string(name);
}

} // namespace zv
