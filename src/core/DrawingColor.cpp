/*
 * Holds a colour in one of six forms and turns it into a plain UI colour on request. The factories
 * set the kind and the one field that belongs to it, and the getters refuse to read a field of
 * another kind. Resolution runs in two steps: BaseColor finds the untransformed colour, asking the
 * workbook for theme colours, and ToColor applies the transforms to it. Constant tables translate
 * between preset or system numbers, names and colours, while comparison and hashing look at the
 * active field alone.
 */
#include "core/DrawingColor.h"

#include <unordered_map>

#include "core/ValueCompare.h"
#include "core/WorkbookColors.h"
#include "core/ZuraVezException.h"

namespace zv {

namespace {

using ColorKind = TDrawingColorType;

// The number of a preset is its position plus one, so inserting or moving a row would change the
// meaning of numbers already stored.
struct TPresetEntry {
    const char16_t* Name;
    // Red is in the high byte and there is no alpha; PresetColor adds the opaque alpha.
    uint32_t Rgb;
};

// ECMA-376 preset colours, numbered 1..140 in this order.
constexpr TPresetEntry kPresets[TDrawingColor::PresetCount] = {
    {u"aliceBlue", 0xF0F8FF},
    {u"antiqueWhite", 0xFAEBD7},
    {u"aqua", 0x00FFFF},
    {u"aquamarine", 0x7FFFD4},
    {u"azure", 0xF0FFFF},
    {u"beige", 0xF5F5DC},
    {u"bisque", 0xFFE4C4},
    {u"black", 0x000000},
    {u"blanchedAlmond", 0xFFEBCD},
    {u"blue", 0x0000FF},
    {u"blueViolet", 0x8A2BE2},
    {u"brown", 0xA52A2A},
    {u"burlyWood", 0xDEB887},
    {u"cadetBlue", 0x5F9EA0},
    {u"chartreuse", 0x7FFF00},
    {u"chocolate", 0xD2691E},
    {u"coral", 0xFF7F50},
    {u"cornflowerBlue", 0x6495ED},
    {u"cornsilk", 0xFFF8DC},
    {u"crimson", 0xDC143C},
    {u"cyan", 0x00FFFF},
    {u"deepPink", 0xFF1493},
    {u"deepSkyBlue", 0x00BFFF},
    {u"dimGray", 0x696969},
    {u"dkBlue", 0x00008B},
    {u"dkCyan", 0x008B8B},
    {u"dkGoldenrod", 0xB8860B},
    {u"dkGray", 0xA9A9A9},
    {u"dkGreen", 0x006400},
    {u"dkKhaki", 0xBDB76B},
    {u"dkMagenta", 0x8B008B},
    {u"dkOliveGreen", 0x556B2F},
    {u"dkOrange", 0xFF8C00},
    {u"dkOrchid", 0x9932CC},
    {u"dkRed", 0x8B0000},
    {u"dkSalmon", 0xE9967A},
    {u"dkSeaGreen", 0x8FBC8B},
    {u"dkSlateBlue", 0x483D8B},
    {u"dkSlateGray", 0x2F4F4F},
    {u"dkTurquoise", 0x00CED1},
    {u"dkViolet", 0x9400D3},
    {u"dodgerBlue", 0x1E90FF},
    {u"firebrick", 0xB22222},
    {u"floralWhite", 0xFFFAF0},
    {u"forestGreen", 0x228B22},
    {u"fuchsia", 0xFF00FF},
    {u"gainsboro", 0xDCDCDC},
    {u"ghostWhite", 0xF8F8FF},
    {u"gold", 0xFFD700},
    {u"goldenrod", 0xDAA520},
    {u"gray", 0x808080},
    {u"green", 0x008000},
    {u"greenYellow", 0xADFF2F},
    {u"honeydew", 0xF0FFF0},
    {u"hotPink", 0xFF69B4},
    {u"indianRed", 0xCD5C5C},
    {u"indigo", 0x4B0082},
    {u"ivory", 0xFFFFF0},
    {u"khaki", 0xF0E68C},
    {u"lavender", 0xE6E6FA},
    {u"lavenderBlush", 0xFFF0F5},
    {u"lawnGreen", 0x7CFC00},
    {u"lemonChiffon", 0xFFFACD},
    {u"lime", 0x00FF00},
    {u"limeGreen", 0x32CD32},
    {u"linen", 0xFAF0E6},
    {u"ltBlue", 0xADD8E6},
    {u"ltCoral", 0xF08080},
    {u"ltCyan", 0xE0FFFF},
    {u"ltGoldenrodYellow", 0xFAFA78},
    {u"ltGray", 0xD3D3D3},
    {u"ltGreen", 0x90EE90},
    {u"ltPink", 0xFFB6C1},
    {u"ltSalmon", 0xFFA07A},
    {u"ltSeaGreen", 0x20B2AA},
    {u"ltSkyBlue", 0x87CEFA},
    {u"ltSlateGray", 0x778899},
    {u"ltSteelBlue", 0xB0C4DE},
    {u"ltYellow", 0xFFFFE0},
    {u"magenta", 0xFF00FF},
    {u"maroon", 0x800000},
    {u"medAquamarine", 0x66CDAA},
    {u"medBlue", 0x0000CD},
    {u"medOrchid", 0xBA55D3},
    {u"medPurple", 0x9370DB},
    {u"medSeaGreen", 0x3CB371},
    {u"medSlateBlue", 0x7B68EE},
    {u"medSpringGreen", 0x00FA9A},
    {u"medTurquoise", 0x48D1CC},
    {u"medVioletRed", 0xC71585},
    {u"midnightBlue", 0x191970},
    {u"mintCream", 0xF5FFFA},
    {u"mistyRose", 0xFFE4E1},
    {u"moccasin", 0xFFE4B5},
    {u"navajoWhite", 0xFFDEAD},
    {u"navy", 0x000080},
    {u"oldLace", 0xFDF5E6},
    {u"olive", 0x808000},
    {u"oliveDrab", 0x6B8E23},
    {u"orange", 0xFFA500},
    {u"orangeRed", 0xFF4500},
    {u"orchid", 0xDA70D6},
    {u"paleGoldenrod", 0xEEE8AA},
    {u"paleGreen", 0x98FB98},
    {u"paleTurquoise", 0xAFEEEE},
    {u"paleVioletRed", 0xDB7093},
    {u"papayaWhip", 0xFFEFD5},
    {u"peachPuff", 0xFFDAB9},
    {u"peru", 0xCD853F},
    {u"pink", 0xFFC0CB},
    {u"plum", 0xDDA0DD},
    {u"powderBlue", 0xB0E0E6},
    {u"purple", 0x800080},
    {u"red", 0xFF0000},
    {u"rosyBrown", 0xBC8F8F},
    {u"royalBlue", 0x4169E1},
    {u"saddleBrown", 0x8B4513},
    {u"salmon", 0xFA8072},
    {u"sandyBrown", 0xF4A460},
    {u"seaGreen", 0x2E8B57},
    {u"seaShell", 0xFFF5EE},
    {u"sienna", 0xA0522D},
    {u"silver", 0xC0C0C0},
    {u"skyBlue", 0x87CEEB},
    {u"slateBlue", 0x6A5ACD},
    {u"slateGray", 0x708090},
    {u"snow", 0xFFFAFA},
    {u"springGreen", 0x00FF7F},
    {u"steelBlue", 0x4682B4},
    {u"tan", 0xD2B48C},
    {u"teal", 0x008080},
    {u"thistle", 0xD8BFD8},
    {u"tomato", 0xFF6347},
    {u"turquoise", 0x40E0D0},
    {u"violet", 0xEE82EE},
    {u"wheat", 0xF5DEB3},
    {u"white", 0xFFFFFF},
    {u"whiteSmoke", 0xF5F5F5},
    {u"yellow", 0xFFFF00},
    {u"yellowGreen", 0x9ACD32},
};

// One accepted spelling that is not itself a preset name, tied to the preset it stands for.
struct TPresetAlias {
    const char16_t* Name;
    // Must be spelled exactly as in kPresets, since TryFromPresetName finds the preset number
    // through it.
    const char16_t* ShortName;
    // The colour of the long spelling, kept apart from the preset's own so that a difference
    // between the two can be noticed.
    uint32_t Rgb;
};

// The long and grey spellings. Two long forms carry a value of their own
// (darkSeaGreen, lightGoldenrodYellow), not their short form's.
constexpr TPresetAlias kPresetAliases[] = {
    {u"darkBlue", u"dkBlue", 0x00008B},
    {u"darkCyan", u"dkCyan", 0x008B8B},
    {u"darkGoldenrod", u"dkGoldenrod", 0xB8860B},
    {u"darkGray", u"dkGray", 0xA9A9A9},
    {u"darkGreen", u"dkGreen", 0x006400},
    {u"darkGrey", u"dkGray", 0xA9A9A9},
    {u"darkKhaki", u"dkKhaki", 0xBDB76B},
    {u"darkMagenta", u"dkMagenta", 0x8B008B},
    {u"darkOliveGreen", u"dkOliveGreen", 0x556B2F},
    {u"darkOrange", u"dkOrange", 0xFF8C00},
    {u"darkOrchid", u"dkOrchid", 0x9932CC},
    {u"darkRed", u"dkRed", 0x8B0000},
    {u"darkSalmon", u"dkSalmon", 0xE9967A},
    {u"darkSeaGreen", u"dkSeaGreen", 0x8FBC8F},
    {u"darkSlateBlue", u"dkSlateBlue", 0x483D8B},
    {u"darkSlateGray", u"dkSlateGray", 0x2F4F4F},
    {u"darkSlateGrey", u"dkSlateGray", 0x2F4F4F},
    {u"darkTurquoise", u"dkTurquoise", 0x00CED1},
    {u"darkViolet", u"dkViolet", 0x9400D3},
    {u"dimGrey", u"dimGray", 0x696969},
    {u"dkGrey", u"dkGray", 0xA9A9A9},
    {u"dkSlateGrey", u"dkSlateGray", 0x2F4F4F},
    {u"grey", u"gray", 0x808080},
    {u"lightBlue", u"ltBlue", 0xADD8E6},
    {u"lightCoral", u"ltCoral", 0xF08080},
    {u"lightCyan", u"ltCyan", 0xE0FFFF},
    {u"lightGoldenrodYellow", u"ltGoldenrodYellow", 0xFAFAD2},
    {u"lightGray", u"ltGray", 0xD3D3D3},
    {u"lightGreen", u"ltGreen", 0x90EE90},
    {u"lightGrey", u"ltGray", 0xD3D3D3},
    {u"lightPink", u"ltPink", 0xFFB6C1},
    {u"lightSalmon", u"ltSalmon", 0xFFA07A},
    {u"lightSeaGreen", u"ltSeaGreen", 0x20B2AA},
    {u"lightSkyBlue", u"ltSkyBlue", 0x87CEFA},
    {u"lightSlateGray", u"ltSlateGray", 0x778899},
    {u"lightSlateGrey", u"ltSlateGray", 0x778899},
    {u"lightSteelBlue", u"ltSteelBlue", 0xB0C4DE},
    {u"lightYellow", u"ltYellow", 0xFFFFE0},
    {u"ltGrey", u"ltGray", 0xD3D3D3},
    {u"ltSlateGrey", u"ltSlateGray", 0x778899},
    {u"mediumAquamarine", u"medAquamarine", 0x66CDAA},
    {u"mediumBlue", u"medBlue", 0x0000CD},
    {u"mediumOrchid", u"medOrchid", 0xBA55D3},
    {u"mediumPurple", u"medPurple", 0x9370DB},
    {u"mediumSeaGreen", u"medSeaGreen", 0x3CB371},
    {u"mediumSlateBlue", u"medSlateBlue", 0x7B68EE},
    {u"mediumSpringGreen", u"medSpringGreen", 0x00FA9A},
    {u"mediumTurquoise", u"medTurquoise", 0x48D1CC},
    {u"mediumVioletRed", u"medVioletRed", 0xC71585},
    {u"slateGrey", u"slateGray", 0x708090},
};

// DrawingML system colour index 1..30 -> Windows system colour number.
constexpr int32_t kSystemNumbers[TDrawingColor::SystemCount + 1] = {
    -1, 16, 22, 10, 2, 12, 15, 15, 20, 16, 18, 9, 27, 28, 17, 13,
    14, 22, 11, 3, 19, 24, 23, 4, 30, 29, 7, 0, 5, 6, 8,
};

// Names of the legacy drawing writers; the empty ones have no legacy name.
constexpr const char16_t* kLegacyNames[TDrawingColor::SystemCount + 1] = {
    u"", u"threeDDarkShadow", u"threeDFace", u"activeBorder", u"activeCaption", u"appWorkspace",
    u"background", u"buttonFace", u"buttonHighlight", u"buttonShadow", u"buttonText",
    u"captionText", u"", u"", u"grayText", u"highlight", u"highlightText", u"threeDHighlight",
    u"inactiveBorder", u"inactiveCaption", u"inactiveCaptionText", u"infoBackground",
    u"infoText", u"menu", u"", u"", u"menuText", u"scrollbar", u"window", u"windowFrame",
    u"windowText",
};

// Gives the kind names that CheckKind puts into its error message.
const char16_t* KindName(ColorKind kind)
{
    switch (kind)
    {
    case ColorKind::HSL: return u"HSL";
    case ColorKind::Preset: return u"Preset";
    case ColorKind::RGB: return u"RGB";
    case ColorKind::scRGB: return u"scRGB";
    case ColorKind::System: return u"System";
    case ColorKind::Theme: return u"Theme";
    }
    // Reached only by a value outside the enumeration, as the switch covers all six kinds.
    return u"";
}

// Colour -> preset number; a later number wins over an earlier equal colour.
const std::unordered_map<int32_t, int32_t>& PresetsByColor()
{
    // Built on the first call and kept for the rest of the run; C++ guarantees that this
    // initialisation happens once even with several threads.
    static const std::unordered_map<int32_t, int32_t> table = [] {
        std::unordered_map<int32_t, int32_t> t;
        // Number 0 enters the empty colour with the result 0, the same answer FindPreset gives for
        // a miss. Aqua is number 3 and cyan number 21 with the same value 0x00FFFF, so that colour
        // ends up as 21.
        for (int32_t n = 0; n <= TDrawingColor::PresetCount; ++n)
            t[TDrawingColor::PresetColor(n).ToArgb()] = n;
        return t;
    }();
    return table;
}

} // namespace

// Common start of the factories. The fields of the other kinds get fixed filler values, which
// differ from the zeros of the default constructor; this does no harm because comparing, hashing
// and resolving read only the field of the current kind.
TDrawingColor TDrawingColor::Create(ColorKind kind)
{
    TDrawingColor c;
    c.kind_ = kind;
    c.hsl_ = THslColor::Create(0, 0, 1);
    // Lies outside what a factory stores: the field is 64 bits wide and receives unsigned 32-bit
    // values, so opaque white is 4294967295 and not -1.
    c.rgb_ = -1;
    c.scRgb_ = TScRgbColor{1, 1, 1};
    c.preset_ = 0;
    c.system_ = 0;
    c.theme_ = -1;
    return c;
}

TDrawingColor TDrawingColor::FromHsl(const THslColor& hsl)
{
    TDrawingColor c = Create(ColorKind::HSL);
    c.hsl_ = hsl;
    return c;
}

// Number 0 is refused as well, although the lookups return it for "not found"; check their result
// before passing it on.
TDrawingColor TDrawingColor::FromPreset(int32_t preset)
{
    if (preset < 1 || preset > PresetCount)
        RaiseZuraVezError(ZvErr::InvalidColorValue, {u"Preset"});
    TDrawingColor c = Create(ColorKind::Preset);
    c.preset_ = preset;
    return c;
}

TDrawingColor TDrawingColor::FromRgb(int r, int g, int b)
{
    TDrawingColor c = Create(ColorKind::RGB);
    c.rgb_ = TUIColor::FromRgb(r, g, b).ToArgbUnsigned();
    return c;
}

// The components are kept as given; conversion to a UI colour waits until BaseColor.
TDrawingColor TDrawingColor::FromScRgb(const TScRgbColor& linear)
{
    TDrawingColor c = Create(ColorKind::scRGB);
    c.scRgb_ = linear;
    return c;
}

TDrawingColor TDrawingColor::FromSystem(int32_t system)
{
    if (system < 1 || system > SystemCount)
        RaiseZuraVezError(ZvErr::InvalidColorValue, {u"System"});
    TDrawingColor c = Create(ColorKind::System);
    c.system_ = system;
    return c;
}

// No range check here: the number goes to the workbook when the colour is resolved, and -1 must
// stay possible because ResolvePlaceholder looks for it.
TDrawingColor TDrawingColor::FromTheme(int32_t theme)
{
    TDrawingColor c = Create(ColorKind::Theme);
    c.theme_ = theme;
    return c;
}

TDrawingColor TDrawingColor::FromUIColor(TUIColor color)
{
    TDrawingColor c = Create(ColorKind::RGB);
    c.rgb_ = color.ToArgbUnsigned() | 0xFF000000u;
    return c;
}

TDrawingColor TDrawingColor::CreateAutomatic()
{
    TDrawingColor c = FromRgb(0, 0, 0);
    // The transparency has to be a transform: BaseColor forces the alpha of an RGB value to
    // opaque, so an alpha stored in rgb_ would be lost.
    c.transforms_.push_back(TColorTransform::Create(TColorTransformKind::Alpha, 0));
    return c;
}

// Several legacy indexes share one system colour, for example 64, 72 and 77 all give 30. An index
// not listed is no error and yields the automatic colour.
TDrawingColor TDrawingColor::FromSystemColorIndex(int32_t legacyIndex)
{
    switch (legacyIndex)
    {
    case 64: case 72: case 77: return FromSystem(30);
    case 65: case 75: case 78: return FromSystem(28);
    case 66: case 76: return FromSystem(29);
    case 67: return FromSystem(7);
    case 68: return FromSystem(10);
    case 69: return FromSystem(8);
    case 70: return FromSystem(9);
    case 71: return FromSystem(15);
    case 73: return FromSystem(27);
    case 80: return FromSystem(21);
    default: return CreateAutomatic();
    }
}

// Reverse of FromSystemColorIndex. Where several indexes lead to one system colour the lowest is
// returned, so 77 becomes system colour 30 and comes back as 64. The result is -1 for a system
// colour with no legacy index.
int32_t TDrawingColor::SystemToLegacyIndex(int32_t system)
{
    switch (system)
    {
    case 7: return 67;
    case 8: return 69;
    case 9: return 70;
    case 10: return 68;
    case 15: return 71;
    case 21: return 80;
    case 27: return 73;
    case 28: return 65;
    case 29: return 66;
    case 30: return 64;
    default: return -1;
    }
}

// Guards the getters. Without it, reading the preset of an RGB colour would quietly return the
// filler 0 instead of raising an error that names the property, the actual kind and the expected
// one.
void TDrawingColor::CheckKind(const char16_t* property, ColorKind expected) const
{
    if (kind_ != expected)
        RaiseZuraVezError(ZvErr::WrongColorType, {std::u16string(u"TDrawingColor.") + property, KindName(kind_), KindName(expected)});
}

const THslColor& TDrawingColor::GetHsl() const
{
    CheckKind(u"HSL", ColorKind::HSL);
    return hsl_;
}

int64_t TDrawingColor::GetRgb() const
{
    CheckKind(u"RGB", ColorKind::RGB);
    return rgb_;
}

const TScRgbColor& TDrawingColor::GetScRgb() const
{
    CheckKind(u"ScRGB", ColorKind::scRGB);
    return scRgb_;
}

int32_t TDrawingColor::GetPreset() const
{
    CheckKind(u"Preset", ColorKind::Preset);
    return preset_;
}

int32_t TDrawingColor::GetSystem() const
{
    CheckKind(u"System", ColorKind::System);
    return system_;
}

int32_t TDrawingColor::GetTheme() const
{
    CheckKind(u"Theme", ColorKind::Theme);
    return theme_;
}

TDrawingColor TDrawingColor::AddTransforms(const std::vector<TColorTransform>& transforms) const
{
    TDrawingColor c = *this;
    // Replaces the copied list, so of two chained calls only the second list remains. The object
    // called on does not change.
    c.transforms_ = transforms;
    return c;
}

// Unlike FromSystem, a number out of range gives the empty colour and no error, which also covers
// the 0 in a default record. The table has a filler at index 0, so the number is used without
// subtracting one.
TUIColor TDrawingColor::SystemColor(int32_t system)
{
    if (system < 1 || system > SystemCount)
        return TUIColor::CreateEmpty();
    return TUIColor::FromSystemColorNumber(kSystemNumbers[system]);
}

TUIColor TDrawingColor::PresetColor(int32_t preset)
{
    if (preset < 1 || preset > PresetCount)
        return TUIColor::CreateEmpty();
    // The table starts at preset 1, hence the subtraction: preset 21 reads row 20, cyan, and
    // becomes 0xFF00FFFF.
    return TUIColor::FromArgbUnsigned(0xFF000000u | kPresets[preset - 1].Rgb);
}

std::u16string_view TDrawingColor::PresetName(int32_t preset)
{
    if (preset < 1 || preset > PresetCount)
        return {};
    return kPresets[preset - 1].Name;
}

// Exact, case-sensitive search through the preset table alone: "aqua" gives 3, while "darkBlue"
// gives 0 because it is an alias.
int32_t TDrawingColor::FindPresetByName(std::u16string_view name)
{
    for (int32_t n = 1; n <= PresetCount; ++n)
        if (name == kPresets[n - 1].Name)
            return n;
    return 0;
}

// Tries the preset names first and the aliases second. When neither table has the name, the output
// colour keeps the value the caller gave it.
bool TDrawingColor::TryFromPresetName(std::u16string_view name, TDrawingColor& color)
{
    if (const int32_t n = FindPresetByName(name); n > 0) {
        color = FromPreset(n);
        return true;
    }
    for (const TPresetAlias& alias : kPresetAliases) {
        if (name != alias.Name)
            continue;
        // The short forms in the alias table are all preset names, so n is at least 1 here; a new
        // alias must keep to that, or FromPreset could be reached with 0.
        const int32_t n = FindPresetByName(alias.ShortName);
        // Only an alias with its preset's exact colour may become that preset. "darkSeaGreen" is
        // 0x8FBC8F but dkSeaGreen is 0x8FBC8B, so it becomes the RGB colour 143, 188, 143, and
        // GetPreset on the result raises an error. The mask removes the alpha that PresetColor
        // added.
        if ((PresetColor(n).ToArgbUnsigned() & 0xFFFFFFu) == alias.Rgb)
            color = FromPreset(n);
        else
            color = FromRgb(static_cast<int>(alias.Rgb >> 16), static_cast<int>((alias.Rgb >> 8) & 0xFF),
                            static_cast<int>(alias.Rgb & 0xFF));
        return true;
    }
    return false;
}

// The whole value is compared, alpha included, and the presets are stored opaque, so a
// half-transparent red is not recognised as the preset red.
int32_t TDrawingColor::FindPreset(TUIColor color)
{
    const auto& table = PresetsByColor();
    auto it = table.find(color.ToArgb());
    return it == table.end() ? 0 : it->second;
}

std::u16string_view TDrawingColor::SystemColorLegacyName(int32_t system)
{
    if (system < 1 || system > SystemCount)
        return {};
    // Numbers 12, 13, 24 and 25 have no legacy name and return an empty text, just like a number
    // out of range.
    return kLegacyNames[system];
}

// Leaves out this colour's own transforms, which ToColor adds afterwards.
TUIColor TDrawingColor::BaseColor(const IWorkbookColors* workbook) const
{
    switch (kind_)
    {
    case ColorKind::HSL: return hsl_.ToColor();
    case ColorKind::Preset: return PresetColor(preset_);
    // The stored alpha is overridden, so an RGB base is opaque; transparency can come only from
    // the transforms.
    case ColorKind::RGB: return TUIColor::FromArgbUnsigned(static_cast<uint32_t>(rgb_) | 0xFF000000u);
    case ColorKind::scRGB: return scRgb_.ToColor();
    case ColorKind::System: return SystemColor(system_);
    case ColorKind::Theme: {
        if (workbook == nullptr)
            return TUIColor::CreateEmpty();
        const TDrawingColor themeColor = workbook->ResolveThemeColor(theme_);
        // A theme colour defined by another theme colour could loop.
        if (themeColor.kind_ == ColorKind::Theme)
            RaiseZuraVezError(ZvErr::InternalError);
        // Calls ToColor and not BaseColor, so transforms in the theme's own definition are applied
        // before those of this colour. The check above limits this to one further level of calls.
        return themeColor.ToColor(workbook);
    }
    }
    // Reached only by a kind outside the enumeration.
    return TUIColor::CreateEmpty();
}

TUIColor TDrawingColor::ToColor(const IWorkbookColors* workbook) const
{
    TUIColor result = BaseColor(workbook);
    // No colour stays no colour: transforms need something to act on.
    if (result.IsEmpty())
        return result;
    // List order matters: each transform works on the result of the one before, so reordering the
    // list can change the colour.
    for (const TColorTransform& t : transforms_)
        result = t.Apply(result);
    return result;
}

// Puts the style's colour in place of the placeholder, theme number -1; any other colour is
// returned as it is.
TDrawingColor TDrawingColor::ResolvePlaceholder(const TDrawingColor& styleColor) const
{
    if (kind_ != ColorKind::Theme || theme_ != -1)
        return *this;
    TDrawingColor result = styleColor;
    // The style's transforms stay in front and this colour's follow. A style colour of theme 4
    // with list [a], used for a placeholder with list [b], gives theme 4 with [a, b].
    result.transforms_.insert(result.transforms_.end(), transforms_.begin(), transforms_.end());
    return result;
}

// Transforms are applied, but the alpha is dropped: a caller that needs transparency, or has to
// recognise the empty colour, should use ToColor.
void TDrawingColor::GetRgbBytes(const IWorkbookColors* workbook, uint8_t& r, uint8_t& g, uint8_t& b) const
{
    const TUIColor c = ToColor(workbook);
    r = c.GetR();
    g = c.GetG();
    b = c.GetB();
}

// Orders by kind, then by number of transforms, then by the transforms themselves, and by value
// last. Preset 140 without transforms therefore sorts before preset 1 with one. What is compared
// is the definition and not the visible colour: presets 3 and 21 look the same but are not equal.
int TDrawingColor::CompareTo(const TDrawingColor& other) const
{
    using valuecmp::CompareOrdinal;
    using valuecmp::CompareValues;
    if (int c = CompareOrdinal(static_cast<int32_t>(kind_), static_cast<int32_t>(other.kind_)); c != 0)
        return c;
    // Settles unequal lengths first, so the loop below can index both lists with the same counter.
    if (int c = CompareOrdinal(transforms_.size(), other.transforms_.size()); c != 0)
        return c;
    for (size_t i = 0; i < transforms_.size(); ++i)
        if (int c = transforms_[i].CompareTo(other.transforms_[i]); c != 0)
            return c;
    switch (kind_)
    {
    case ColorKind::HSL:
        if (int c = CompareValues(hsl_.Hue, other.hsl_.Hue); c != 0)
            return c;
        if (int c = CompareValues(hsl_.Saturation, other.hsl_.Saturation); c != 0)
            return c;
        return CompareValues(hsl_.Luminance, other.hsl_.Luminance);
    case ColorKind::Preset: return CompareOrdinal(preset_, other.preset_);
    case ColorKind::RGB: return CompareOrdinal(rgb_, other.rgb_);
    case ColorKind::scRGB:
        if (int c = CompareValues(scRgb_.R, other.scRgb_.R); c != 0)
            return c;
        if (int c = CompareValues(scRgb_.G, other.scRgb_.G); c != 0)
            return c;
        return CompareValues(scRgb_.B, other.scRgb_.B);
    case ColorKind::System: return CompareOrdinal(system_, other.system_);
    case ColorKind::Theme: return CompareOrdinal(theme_, other.theme_);
    }
    return 0;
}

// Colours that differ only in their transforms share a hash code; a hash table then has to tell
// them apart through equality, which does compare the transforms.
size_t TDrawingColor::GetHashCode() const
{
    size_t value = 0;
    switch (kind_)
    {
    case ColorKind::HSL: value = hsl_.GetHashCode(); break;
    case ColorKind::Preset: value = valuecmp::HashOf(preset_); break;
    case ColorKind::RGB: value = valuecmp::HashOf(rgb_); break;
    case ColorKind::scRGB: value = scRgb_.GetHashCode(); break;
    case ColorKind::System: value = valuecmp::HashOf(system_); break;
    case ColorKind::Theme: value = valuecmp::HashOf(theme_); break;
    }
    // Mixing in the kind lets equal numbers of different kinds, such as preset 5 and system colour
    // 5, contribute different input to the hash.
    return valuecmp::HashCombine(valuecmp::HashOf(static_cast<int32_t>(kind_)), value);
}

} // namespace zv
