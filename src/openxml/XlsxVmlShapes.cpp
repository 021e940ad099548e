/*
 * Turns the attribute and element texts of VML drawings into booleans, numbers, colours and
 * picture settings. Most functions are plain text conversions without state; ReadVmlShapeType and
 * ReadVmlPictureSettings take their texts from the reader's current element. Shape types are
 * collected in a table owned by the caller, which VmlShapeTypeDefaults later searches by number.
 * Colours go through ParseVmlColor, which tries the HTML form directly or, when a bracketed index
 * follows, works through several fallbacks.
 */
#include "openxml/XlsxVmlShapes.h"

#include "core/HtmlText.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxSheetObjects.h"
#include "openxml/XmlChildren.h"

namespace zv {

namespace {

// Leaves the colour untouched when the text does not read, so the caller can go on to its next
// attempt.
bool HtmlColor(std::u16string_view text, TDrawingColor& color)
{
    const TUIColor parsed = ParseHtmlColor(TrimXlsxText(text));
    if (parsed.IsEmpty())
        return false;
    color = TDrawingColor::FromUIColor(parsed);
    return true;
}

// "colour [n]": the colour when it reads, else the palette or system
// colour of the index.
bool ParseVmlIndexedColor(std::u16string_view text, const TVmlPaletteColor& palette, TDrawingColor& color)
{
    // The closing bracket is sought from the opening one onwards, so a stray "]" in front of it
    // does not count.
    const size_t open = text.find(u'[');
    const size_t close = text.find(u']', open == std::u16string_view::npos ? 0 : open);
    if (open == std::u16string_view::npos || close == std::u16string_view::npos) {
        // System colour 28 is the one named "window" below. It is set even though the result is
        // false, so the colour is defined on failure too.
        color = TDrawingColor::FromSystem(28);
        return false;
    }
    const std::u16string_view before = TrimXlsxText(text.substr(0, open));
    if (HtmlColor(before, color))
        return true;
    // The name wins over the index: if "infoBackground [80]" does not read as an HTML colour, it
    // gives system colour 21 and the 80 is never looked at.
    if (const int32_t system = VmlSystemColorFromName(before); system > 0) {
        color = TDrawingColor::FromSystem(system);
        return true;
    }
    int32_t index = 0;
    if (!ParseXlsxObjectInt(text.substr(open + 1, close - open - 1), index) || index < 0) {
        color = TDrawingColor::FromSystem(28);
        return false;
    }
    // With unreadable text in front, "[12]" asks the palette for colour 12, while "[70]" is taken
    // as a system colour index. Without a palette function, an index below 64 gives system colour
    // 28.
    if (index >= 64)
        color = TDrawingColor::FromSystemColorIndex(index);
    else
        color = palette ? palette(index) : TDrawingColor::FromSystem(28);
    return true;
}

} // namespace

bool VmlBoolFromText(std::u16string_view text)
{
    return text == u"t" || text == u"T" || text == u"true" || text == u"True";
}

bool VmlBoolAttr(std::u16string_view text, bool def) { return text.empty() ? def : VmlBoolFromText(text); }

// The comparison is exact after trimming, so "FALSE" counts as true.
bool VmlClientDataBool(std::u16string_view text)
{
    text = TrimXlsxText(text);
    return !(text == u"false" || text == u"f" || text == u"False");
}

int32_t VmlShapeTypeNumber(std::u16string_view type)
{
    // The length is given because the literal contains U+0000; without it the view would end after
    // "#". The text "#", U+0000, "t202" leaves "202" and gives 202, while the prefix alone gives
    // -1.
    constexpr std::u16string_view prefix(u"#\0t", 3);
    int32_t n = -1;
    if (type.size() <= prefix.size() || type.substr(0, prefix.size()) != prefix ||
        !ParseXlsxObjectInt(type.substr(prefix.size()), n))
        return -1;
    return n;
}

TVmlShapeType VmlShapeTypeDefaults(const TVmlShapeTypes& types, std::u16string_view type)
{
    const auto found = types.find(VmlShapeTypeNumber(type));
    // An unknown number gives the defaults of the struct: filled, stroked and no locked aspect
    // ratio.
    return found != types.end() ? found->second : TVmlShapeType();
}

void ReadVmlShapeType(TOpenXmlReader& reader, TVmlShapeTypes& types)
{
    int32_t number = 0;
    if (!ParseXlsxObjectInt(reader.GetAttributeNS(u"spt", kVmlOfficeNs), number)) {
        reader.SkipElement();
        return;
    }
    TVmlShapeType type;
    // The attributes are read before the children are visited, since that moves the reader off
    // this tag.
    type.Stroked = VmlBoolAttr(reader.GetAttribute(u"stroked"), true);
    type.Filled = VmlBoolAttr(reader.GetAttribute(u"filled"), true);
    ForEachNamedChild(reader, [&](std::u16string_view name) {
        if (name == u"lock")
            type.LockAspectRatio = VmlBoolAttr(reader.GetAttribute(u"aspectratio"), false);
        reader.SkipElement();
    });
    types[number] = type;
}

// The match is case-sensitive. 0 can stand for "not found" because no entry of the table uses it.
int32_t VmlSystemColorFromName(std::u16string_view name)
{
    struct TName {
        std::u16string_view Name;
        int32_t System;
    };
    static constexpr TName names[] = {
        {u"buttonFace", 7},  {u"buttonHighlight", 8}, {u"buttonShadow", 9}, {u"buttonText", 10},
        {u"highlight", 15},  {u"infoBackground", 21}, {u"scrollbar", 27},   {u"window", 28},
        {u"windowFrame", 29}, {u"windowText", 30},
    };
    for (const TName& n : names)
        if (n.Name == name)
            return n.System;
    return 0;
}

bool ParseVmlColor(std::u16string_view text, const TVmlPaletteColor& palette, TDrawingColor& color)
{
    text = TrimXlsxText(text);
    const size_t open = text.find(u'[');
    // A bracket at the very start has no colour in front of it, so such text goes to the plain
    // HTML reading instead.
    if (open != std::u16string_view::npos && open > 0)
        return ParseVmlIndexedColor(text, palette, color);
    return HtmlColor(text, color);
}

TVmlPictureSettings ReadVmlPictureSettings(TOpenXmlReader& reader, const TVmlPaletteColor& palette)
{
    TVmlPictureSettings s;
    s.Brightness = VmlFixed(reader.GetAttribute(u"blacklevel"), 0);
    s.Contrast = VmlFixed(reader.GetAttribute(u"gain"), 65536);
    s.Gamma = VmlFixed(reader.GetAttribute(u"gamma"), 0);
    s.Grayscale = VmlBoolFromText(reader.GetAttribute(u"grayscale"));
    s.BiLevel = VmlBoolFromText(reader.GetAttribute(u"bilevel"));
    TDrawingColor key;
    if (ParseVmlColor(reader.GetAttribute(u"chromakey"), palette, key)) {
        uint8_t r = 0, g = 0, b = 0;
        key.GetRgbBytes(nullptr, r, g, b);
        // Red goes into the low byte, green into the next and blue into the third: red 255, green
        // 0 and blue 128 give 255 + 128 * 65536 = 8388863. Without a readable chromakey the value
        // stays -1, which no packed colour can equal.
        s.TransparentColor = static_cast<int64_t>(r) | static_cast<int64_t>(g) << 8 | static_cast<int64_t>(b) << 16;
    }
    s.Title = reader.GetAttributeNS(u"title", kVmlOfficeNs);
    return s;
}

// Any other text gives 1, including an empty one and names in different case.
int32_t VmlTextHAlign(std::u16string_view name)
{
    name = TrimXlsxText(name);
    return name == u"Center" ? 2 : name == u"Right" ? 3 : name == u"Justify" ? 4 : name == u"Distributed" ? 7 : 1;
}

// Works as VmlTextHAlign does, with "Bottom" in the place of "Right"; any other text gives 1.
int32_t VmlTextVAlign(std::u16string_view name)
{
    name = TrimXlsxText(name);
    return name == u"Center" ? 2 : name == u"Bottom" ? 3 : name == u"Justify" ? 4 : name == u"Distributed" ? 7 : 1;
}

} // namespace zv
