/*
 * Turns DrawingML markup found in a spreadsheet package into the model's colours, fills, lines,
 * pictures, hyperlinks and rich text. The functions share one forward-moving TOpenXmlReader: an
 * element reader starts on its element's start tag and leaves the reader past that element, so
 * attributes have to be taken before EnterChildren and a child nobody wants has to be skipped.
 * Text bodies are read through paragraphs to runs, whose properties lead on to fills, lines, fonts
 * and hyperlinks, and from there to colours. Unreadable values are mostly reported through
 * ReportInvalidDrawing and replaced by a default, so reading goes on.
 */
#include "openxml/XlsxDrawingReader.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "containers/PackageReader.h"
#include "core/NumberConversions.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "openxml/OpenXmlReader.h"
#include "platform/Exception.h"
#include "openxml/XmlChildren.h"

namespace zv {

namespace {

// DrawingML system colours in the order of their model numbers (1-based).
constexpr std::u16string_view kSystemNames[TDrawingColor::SystemCount] = {
    u"3dDkShadow", u"3dLight", u"activeBorder", u"activeCaption", u"appWorkspace", u"background",
    u"btnFace", u"btnHighlight", u"btnShadow", u"btnText", u"captionText", u"gradientActiveCaption",
    u"gradientInactiveCaption", u"grayText", u"highlight", u"highlightText", u"hotLight", u"inactiveBorder",
    u"inactiveCaption", u"inactiveCaptionText", u"infoBk", u"infoText", u"menu", u"menuBar",
    u"menuHighlight", u"menuText", u"scrollBar", u"window", u"windowFrame", u"windowText",
};

// Transform elements in the order of TColorTransformKind.
constexpr std::u16string_view kTransformNames[] = {
    u"tint", u"shade", u"comp", u"inv", u"gray", u"alpha", u"alphaOff", u"alphaMod", u"hue", u"hueOff",
    u"hueMod", u"sat", u"satOff", u"satMod", u"lum", u"lumOff", u"lumMod", u"red", u"redOff", u"redMod",
    u"green", u"greenOff", u"greenMod", u"blue", u"blueOff", u"blueMod", u"gamma", u"invGamma",
};

// Scheme colour names to theme indexes; phClr is the style placeholder.
struct TSchemeName {
    std::u16string_view Name;
    int32_t Index;
};
// The light colour of each pair comes before the dark one, so lt1 is 0 and dk1 is 1. The bg and tx
// names are second spellings of the same slots: bg2 and lt2 both give 2.
constexpr TSchemeName kSchemeNames[] = {
    {u"lt1", 0},     {u"dk1", 1},      {u"lt2", 2},      {u"dk2", 3},      {u"accent1", 4}, {u"accent2", 5},
    {u"accent3", 6}, {u"accent4", 7},  {u"accent5", 8},  {u"accent6", 9},  {u"hlink", 10},  {u"folHlink", 11},
    {u"bg1", 0},     {u"tx1", 1},      {u"bg2", 2},      {u"tx2", 3},      {u"phClr", -1},
};

std::u16string Quote(std::u16string_view text) { return u"\"" + std::u16string(text) + u"\""; }

// Attribute readers that report and give the default for text that does not read.
double Percent(TOpenXmlReader& reader, std::u16string_view name, double def)
{
    // The reader throws on text it cannot convert. Catching that here means one bad attribute
    // costs only its own value and the element around it is still read. The report quotes the raw
    // text, which can still be fetched because reading an attribute does not move the reader.
    try {
        return reader.GetAttributeAsPercent(name, def);
    } catch (const Exception&) {
        ReportInvalidDrawing(reader, u"Invalid value " + Quote(reader.GetAttribute(name)) + u" for " +
                                         std::u16string(name) + u"; the default is used.");
        return def;
    }
}

// The default is narrowed to 32 bits on its way to the reader, so def has to fit that range. The
// result may still be a full 64-bit number, which is why callers that store 32 bits check, clamp
// or mask it first.
int64_t Int(TOpenXmlReader& reader, std::u16string_view name, int64_t def)
{
    try {
        return reader.GetAttributeAsInt64(name, static_cast<int32_t>(def));
    } catch (const Exception&) {
        ReportInvalidDrawing(reader, u"Invalid value " + Quote(reader.GetAttribute(name)) + u" for " +
                                         std::u16string(name) + u"; the default is used.");
        return def;
    }
}

bool Bool(TOpenXmlReader& reader, std::u16string_view name, bool def)
{
    try {
        return reader.GetAttributeAsBool(name, def);
    } catch (const Exception&) {
        ReportInvalidDrawing(reader, u"Invalid value " + Quote(reader.GetAttribute(name)) + u" for " +
                                         std::u16string(name) + u"; the default is used.");
        return def;
    }
}

// Reads attributes only and leaves the reader where it is, so the caller still has to skip the
// element. A side that is not written counts as 0.
TDrawingRelativeRect ReadRelativeRect(TOpenXmlReader& reader)
{
    return TDrawingRelativeRect::Create(Percent(reader, u"l", 0), Percent(reader, u"t", 0), Percent(reader, u"r", 0),
                                        Percent(reader, u"b", 0));
}

// Takes the attribute from the current element without moving the reader. Any text other than x, y
// or xy, and also no attribute at all, means no flip, and nothing is reported.
TFlipMode ReadFlip(TOpenXmlReader& reader)
{
    const std::u16string_view v = reader.GetAttribute(u"flip");
    return v == u"x" ? TFlipMode::X : v == u"y" ? TFlipMode::Y : v == u"xy" ? TFlipMode::XY : TFlipMode::None;
}

// Expects the reader to be inside the colour element already; raw is that element's tag name and
// ends the loop. The list keeps document order, which matters because DrawingML applies transforms
// one after another. A child with an unknown name is skipped and leaves no entry.
std::vector<TColorTransform> ReadTransforms(TOpenXmlReader& reader, const std::u16string& raw)
{
    std::vector<TColorTransform> transforms;
    while (!reader.AtEndTag(raw)) {
        const std::u16string_view name = reader.GetLocalName();
        // The table size stands for "not found". A match gives the position in the table, which is
        // cast straight to the enum, so both must keep the same order: "shade" at position 1
        // becomes the kind with value 1.
        size_t kind = std::size(kTransformNames);
        for (size_t i = 0; i < std::size(kTransformNames); ++i)
            if (name == kTransformNames[i])
                kind = i;
        if (kind < std::size(kTransformNames)) {
            const auto k = static_cast<TColorTransformKind>(kind);
            double value = 0;
            // These two are angles written in 60000ths of a degree, so 5400000 becomes 90. HueMod
            // is a ratio and is read as a percentage like the remaining kinds.
            if (k == TColorTransformKind::Hue || k == TColorTransformKind::HueOff)
                value = static_cast<double>(Int(reader, u"val", 0)) / 60000;
            else
                value = Percent(reader, u"val", 0);
            transforms.push_back(TColorTransform::Create(k, value));
        }
        reader.SkipElement();
    }
    return transforms;
}

// Reads attributes only, so the reader stays on the colour element and ReadDrawingColor can still
// enter it for the transforms. The name has to be one that IsDrawingColorElement accepts, because
// a name no branch matches is read as hslClr.
TDrawingColor BaseColor(TOpenXmlReader& reader, std::u16string_view name)
{
    if (name == u"srgbClr") {
        const std::u16string_view v = reader.GetAttribute(u"val");
        uint32_t rgb = 0;
        // Each digit shifts the value by four bits: "FF8000" gives 0xFF8000, which splits into
        // 255, 128 and 0. A wrong length or a bad digit only clears ok; the loop runs on with 0
        // for that digit, and the number is thrown away afterwards. With overlong text the
        // unsigned value wraps, which does no harm for the same reason.
        bool ok = v.size() == 6;
        for (char16_t c : v) {
            int d = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10
                                                   : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
            ok = ok && d >= 0;
            rgb = rgb * 16 + static_cast<uint32_t>(d < 0 ? 0 : d);
        }
        if (!ok) {
            ReportInvalidDrawing(reader, u"Invalid colour " + Quote(v) + u"; the colour is left empty.");
            return TDrawingColor();
        }
        return TDrawingColor::FromRgb(static_cast<int>(rgb >> 16), static_cast<int>((rgb >> 8) & 0xFF),
                                      static_cast<int>(rgb & 0xFF));
    }
    if (name == u"schemeClr") {
        const std::u16string_view v = reader.GetAttribute(u"val");
        for (const TSchemeName& s : kSchemeNames)
            if (s.Name == v)
                return TDrawingColor::FromTheme(s.Index);
        // Anything else stands for the style's placeholder colour.
        return TDrawingColor::FromTheme(-1);
    }
    if (name == u"sysClr") {
        const std::u16string_view v = reader.GetAttribute(u"val");
        // The table position is 0-based and the model number 1-based, hence the added one:
        // "3dLight" at position 1 becomes system colour 2.
        for (size_t i = 0; i < std::size(kSystemNames); ++i)
            if (kSystemNames[i] == v)
                return TDrawingColor::FromSystem(static_cast<int32_t>(i) + 1);
        ReportInvalidDrawing(reader, u"Invalid system colour " + Quote(v) + u"; the colour is left empty.");
        return TDrawingColor();
    }
    if (name == u"prstClr") {
        TDrawingColor preset;
        if (TDrawingColor::TryFromPresetName(reader.GetAttribute(u"val"), preset))
            return preset;
        ReportInvalidDrawing(reader, u"Invalid preset colour " + Quote(reader.GetAttribute(u"val")) +
                                         u"; the colour is left empty.");
        return TDrawingColor();
    }
    if (name == u"scrgbClr") {
        TScRgbColor c;
        c.R = Percent(reader, u"r", 0);
        c.G = Percent(reader, u"g", 0);
        c.B = Percent(reader, u"b", 0);
        return TDrawingColor::FromScRgb(c);
    }
    // hslClr
    return TDrawingColor::FromHsl(THslColor::Create(static_cast<double>(Int(reader, u"hue", 0)) / 60000,
                                                    Percent(reader, u"sat", 0), Percent(reader, u"lum", 0)));
}

} // namespace

// Does nothing unless tracing is active, so callers must not count on it to stop the read; they
// set their fallback value themselves. The message is taken by value and moved into the error
// object, whose ownership goes to NotifyAndFree.
void ReportInvalidDrawing(const TOpenXmlReader& reader, std::u16string message)
{
    if (IsZuraVezTraceActive())
        TZuraVezErrorInfo::NotifyAndFree(std::make_unique<TRecoveryInvalidDrawing>(std::move(message), reader.FileName()));
}

// Compares local names only, without the namespace. The list has to match the branches of
// BaseColor: a name added here without a branch there would be read as an HSL colour.
bool IsDrawingColorElement(std::u16string_view n)
{
    return n == u"srgbClr" || n == u"schemeClr" || n == u"sysClr" || n == u"prstClr" || n == u"scrgbClr" ||
           n == u"hslClr";
}

// Builds the colour in two steps, the base from the element's attributes and then the transforms
// from its children. An invalid base does not stop the second step, so the reader ends past the
// element either way.
TDrawingColor ReadDrawingColor(TOpenXmlReader& reader)
{
    // Copied into a string because the name is compared with end tags after the reader has moved
    // on. The other element readers do the same.
    const std::u16string raw(reader.GetRawTagName());
    TDrawingColor color = BaseColor(reader, reader.GetLocalName());
    // A colour without children is complete here. EnterChildren has then already moved past the
    // empty element, so skipping it again would lose the next sibling.
    if (!EnterChildren(reader))
        return color;
    std::vector<TColorTransform> transforms = ReadTransforms(reader, raw);
    return transforms.empty() ? color : color.AddTransforms(transforms);
}

// Reads the colour wrapped in the current element, such as fgClr or solidFill. The colour is reset
// first, so a value the caller put there does not survive a false result. The reader is moved past
// the wrapper whether or not a colour was found.
bool ReadColorChild(TOpenXmlReader& reader, TDrawingColor& color)
{
    color = TDrawingColor();
    const std::u16string raw(reader.GetRawTagName());
    if (!EnterChildren(reader))
        return false;
    bool found = false;
    while (!reader.AtEndTag(raw)) {
        // The first colour element wins. Later ones are skipped like any other child, so they
        // cannot overwrite it.
        if (!found && IsDrawingColorElement(reader.GetLocalName())) {
            color = ReadDrawingColor(reader);
            found = true;
        } else {
            reader.SkipElement();
        }
    }
    return found;
}

// Callers use this to decide whether to hand an element to ReadFill. The two lists have to agree,
// since a name accepted here but not handled there would give a null fill.
bool IsFillElement(std::u16string_view n)
{
    return n == u"noFill" || n == u"solidFill" || n == u"gradFill" || n == u"pattFill" || n == u"grpFill" ||
           n == u"blipFill";
}

namespace {

// Gathers the stops, the shading definition and the tile rectangle from the children in whatever
// order they come, and builds the fill once at the end. The stops are passed on in document order
// and are not sorted here.
IFillStyle ReadGradientFill(TOpenXmlReader& reader)
{
    const std::u16string raw(reader.GetRawTagName());
    const bool rotWithShape = Bool(reader, u"rotWithShape", true);
    const TFlipMode flip = ReadFlip(reader);
    std::vector<TDrawingGradientStop> stops;
    // Stays null when there is neither a lin nor a path child. If several are present, the last
    // one replaces those before it.
    std::unique_ptr<TDrawingGradientDef> def;
    Nullable<TDrawingRelativeRect> tileRect;
    if (EnterChildren(reader)) {
        while (!reader.AtEndTag(raw)) {
            const std::u16string_view name = reader.GetLocalName();
            if (name == u"gsLst") {
                const std::u16string list(reader.GetRawTagName());
                // An empty gsLst has already been passed at this point, so the outer loop goes
                // straight on with the next child.
                if (!EnterChildren(reader))
                    continue;
                while (!reader.AtEndTag(list)) {
                    if (reader.GetLocalName() != u"gs") {
                        reader.SkipElement();
                        continue;
                    }
                    double pos = Percent(reader, u"pos", 0);
                    // Written as a negated range test so that NaN is caught too. 130% becomes 1,
                    // while -5% and NaN become 0.
                    if (!(pos >= 0 && pos <= 1)) {
                        ReportInvalidDrawing(reader, u"Gradient stop position " + Quote(reader.GetAttribute(u"pos")) +
                                                         u" is outside 0..100%; it is clamped.");
                        pos = pos > 1 ? 1 : 0;
                    }
                    TDrawingColor color;
                    // The result is ignored on purpose of the data kept: a stop without a colour
                    // child is still added, with an empty colour, so the number of stops matches
                    // the markup.
                    ReadColorChild(reader, color);
                    stops.push_back(TDrawingGradientStop::Create(color, pos));
                }
            } else if (name == u"lin") {
                // The angle is in 60000ths of a degree, so ang 2700000 gives 45.
                def = std::make_unique<TDrawingLinearGradient>(Bool(reader, u"scaled", false),
                                                               static_cast<double>(Int(reader, u"ang", 0)) / 60000);
                reader.SkipElement();
            } else if (name == u"path") {
                const std::u16string pathRaw(reader.GetRawTagName());
                // The attribute has to be read before the children are entered, because afterwards
                // the reader no longer stands on the path element. Any kind other than circle or
                // rect, including none, is taken as the shape's own outline.
                const std::u16string_view kind = reader.GetAttribute(u"path");
                const TPathShadeType shade = kind == u"circle" ? TPathShadeType::Circle
                                             : kind == u"rect" ? TPathShadeType::Rect
                                                               : TPathShadeType::Shape;
                Nullable<TDrawingRelativeRect> fillTo;
                if (EnterChildren(reader))
                    while (!reader.AtEndTag(pathRaw)) {
                        if (reader.GetLocalName() == u"fillToRect")
                            fillTo = ReadRelativeRect(reader);
                        reader.SkipElement();
                    }
                def = std::make_unique<TDrawingPathGradient>(fillTo, shade);
            } else if (name == u"tileRect") {
                tileRect = ReadRelativeRect(reader);
                reader.SkipElement();
            } else {
                reader.SkipElement();
            }
        }
    }
    return NewGradientFill(tileRect, rotWithShape, flip, std::move(stops), std::move(def));
}

// Reads prst first and then the two colours. An absent prst falls back silently, while a name that
// is present but unknown is also reported.
IFillStyle ReadPatternFill(TOpenXmlReader& reader)
{
    const std::u16string raw(reader.GetRawTagName());
    // Unknown or absent: the cross pattern, black on white.
    constexpr int32_t kCross = 22;
    int32_t pattern = FindDrawingPattern(reader.GetAttribute(u"prst"));
    if (pattern < 0) {
        if (reader.HasAttribute(u"prst"))
            ReportInvalidDrawing(reader, u"Invalid pattern " + Quote(reader.GetAttribute(u"prst")) +
                                             u"; the cross pattern is used.");
        pattern = kCross;
    }
    // These hold only while fgClr or bgClr is absent. If the element is there, ReadColorChild
    // resets the colour before it reads.
    TDrawingColor fore = TDrawingColor::FromPreset(TDrawingColor::FindPresetByName(u"black"));
    TDrawingColor back = TDrawingColor::FromPreset(TDrawingColor::FindPresetByName(u"white"));
    if (EnterChildren(reader))
        while (!reader.AtEndTag(raw)) {
            const std::u16string_view name = reader.GetLocalName();
            if (name == u"fgClr")
                ReadColorChild(reader, fore);
            else if (name == u"bgClr")
                ReadColorChild(reader, back);
            else
                reader.SkipElement();
        }
    return NewPatternFill(fore, back, pattern);
}

// a:clrChange: added only with both colours.
void ReadColorChange(TOpenXmlReader& reader, TBlipTransformList& transforms)
{
    const bool useAlpha = Bool(reader, u"useA", true);
    const std::u16string raw(reader.GetRawTagName());
    // The flags are needed besides the colours, because an empty colour does not tell whether the
    // child was there.
    TDrawingColor from, to;
    bool hasFrom = false, hasTo = false;
    if (EnterChildren(reader))
        while (!reader.AtEndTag(raw)) {
            const std::u16string_view name = reader.GetLocalName();
            if (name == u"clrFrom")
                hasFrom = ReadColorChild(reader, from);
            else if (name == u"clrTo")
                hasTo = ReadColorChild(reader, to);
            else
                reader.SkipElement();
        }
    if (hasFrom && hasTo)
        transforms.Add(std::make_unique<TColorChangeBlipTransform>(from, to, useAlpha));
}

// The picture's part, with its bytes when a cache is given; nothing for a
// relationship that names no part in the package (reported).
void ReadBlipPicture(TOpenXmlReader& reader, std::u16string_view relId, TBlipPictureCache* pictures, TBlip& blip)
{
    const TRelationship* rel = nullptr;
    // The lookup throws for an unknown id. The blip then keeps its empty name and data, and the
    // rest of the picture element is still read.
    try {
        rel = &reader.GetRelationship(relId);
    } catch (const Exception&) {
        ReportInvalidDrawing(reader, u"The picture " + Quote(relId) + u" names no relationship.");
        return;
    }
    // An external picture lies outside the package, so its target is kept as written and no bytes
    // are loaded.
    if (rel->External) {
        blip.Name = rel->Target;
        return;
    }
    if (rel->Target == u"NULL")
        return;
    // The target may be relative to the part being read, so it is resolved first. The full name is
    // also the cache key, so relationships in different parts that lead to one picture meet in one
    // entry.
    blip.Name = ResolvePartTarget(reader.CurrentPartName(), rel->Target);
    // Without a cache the caller gets the part name only, and the bytes are not read.
    if (!pictures)
        return;
    auto found = pictures->find(blip.Name);
    if (found == pictures->end()) {
        TBytes bytes;
        std::u16string contentType;
        reader.ReadTargetBytes(0, 0, bytes, contentType, rel->Target, reader.CurrentPartName());
        // A part that gives no bytes is cached as a null pointer, so it is not read again at the
        // next use. Otherwise the buffer is moved into shared constant storage, and all blips that
        // show this picture point to the same copy.
        TBlipBytes shared = bytes.empty() ? nullptr : std::make_shared<const TBytes>(std::move(bytes));
        // The iterator has to be replaced by the one from emplace, since the failed lookup left it
        // at the end of the map and it is dereferenced just below.
        found = pictures->emplace(blip.Name, std::pair(std::move(shared), std::move(contentType))).first;
    }
    blip.Data = found->second.first;
    blip.ContentType = found->second.second;
}

// Reads the attributes and the picture first and the effects among the children last. If embedId
// is given, it receives the relationship id that was used, which may be that of a link, or an
// empty string if there was none.
TBlip ReadBlip(TOpenXmlReader& reader, TBlipPictureCache* pictures, std::u16string* embedId)
{
    TBlip blip;
    blip.Compression = static_cast<int32_t>(BlipCompressionFromText(reader.GetAttribute(u"cstate")));
    // An embedded picture is preferred; the link is looked at only when r:embed is missing or
    // empty.
    std::u16string relId(reader.GetRelAttribute(u"embed"));
    if (relId.empty())
        relId = reader.GetRelAttribute(u"link");
    if (embedId)
        *embedId = relId;
    if (!relId.empty())
        ReadBlipPicture(reader, relId, pictures, blip);
    else
        ReportInvalidDrawing(reader,
                             u"A picture names no part (its blip has neither r:embed nor r:link); it is left out.");
    TBlipTransformList transforms;
    const std::u16string raw(reader.GetRawTagName());
    if (EnterChildren(reader))
        while (!reader.AtEndTag(raw)) {
            // Has to be a copy: ReadOuterXml moves the reader within the same call that passes the
            // name, and the order in which arguments are evaluated is not fixed.
            const std::u16string name(reader.GetLocalName());
            if (name == u"clrChange")
                ReadColorChange(reader, transforms);
            else
                transforms.Add(std::make_unique<TUnknownBlipTransform>(name, reader.ReadOuterXml()));
        }
    // Blips without effects keep a null list instead of an empty one, so code that uses Transforms
    // has to test the pointer.
    if (transforms.Count() > 0)
        blip.Transforms = std::make_shared<const TBlipTransformList>(std::move(transforms));
    return blip;
}

TBlipFillTile ReadTile(TOpenXmlReader& reader)
{
    // The position in this table is cast to TDrawingRectAlign, so the order must follow that enum:
    // "ctr" at position 4 becomes value 4. Text that matches nothing leaves the alignment a new
    // tile starts with.
    constexpr std::u16string_view kAligns[] = {u"tl", u"t", u"tr", u"l", u"ctr", u"r", u"bl", u"b", u"br"};
    TBlipFillTile tile;
    for (size_t i = 0; i < std::size(kAligns); ++i)
        if (reader.GetAttribute(u"algn") == kAligns[i])
            tile.Alignment = static_cast<TDrawingRectAlign>(i);
    tile.Flip = ReadFlip(reader);
    tile.Tx = TDrawingCoordinate(Int(reader, u"tx", 0));
    tile.Ty = TDrawingCoordinate(Int(reader, u"ty", 0));
    // The scales default to 1, that is 100%, so a tile without sx and sy keeps the picture's size.
    tile.Sx = Percent(reader, u"sx", 1);
    tile.Sy = Percent(reader, u"sy", 1);
    reader.SkipElement();
    return tile;
}

TBlipFillStretch ReadStretch(TOpenXmlReader& reader)
{
    TBlipFillStretch stretch;
    // The callback has to move past the child it is called for, which SkipElement does for
    // fillRect as well, since ReadRelativeRect only reads its attributes.
    ForEachChild(reader, [&] {
        if (reader.GetLocalName() == u"fillRect")
            stretch.FillRect = ReadRelativeRect(reader);
        reader.SkipElement();
    });
    return stretch;
}

} // namespace

// Opens the internal picture lookup to other code, with the same rules for external targets,
// missing relationships and the cache.
void ReadXlsxBlipPicture(TOpenXmlReader& reader, std::u16string_view relId, TBlipPictureCache* pictures, TBlip& blip)
{
    ReadBlipPicture(reader, relId, pictures, blip);
}

// Collects the parts of the picture fill and builds it after the last child. The embedId string is
// written only when a blip child is met, so without one the caller's value stays as it was.
TRef<TBlipFill> ReadBlipFill(TOpenXmlReader& reader, TBlipPictureCache* pictures, std::u16string* embedId)
{
    // Clamped before the cast so that large numbers cannot wrap: -5 becomes 0, and 5000000000
    // becomes INT32_MAX.
    const int32_t dpi = static_cast<int32_t>(std::clamp<int64_t>(Int(reader, u"dpi", 0), 0, INT32_MAX));
    const bool rotWithShape = Bool(reader, u"rotWithShape", true);
    TBlip blip;
    Nullable<TDrawingRelativeRect> sourceRect;
    // At most one of stretch and tile is set at the end. Each clears the other when it is read, so
    // the later one in the markup decides.
    Nullable<TBlipFillStretch> stretch;
    Nullable<TBlipFillTile> tile;
    bool hasBlip = false;
    ForEachChild(reader, [&] {
        const std::u16string_view name = reader.GetLocalName();
        if (name == u"blip") {
            blip = ReadBlip(reader, pictures, embedId);
            hasBlip = true;
        } else if (name == u"srcRect") {
            sourceRect = ReadRelativeRect(reader);
            reader.SkipElement();
        } else if (name == u"stretch") {
            stretch = ReadStretch(reader);
            tile = {};
        } else if (name == u"tile") {
            tile = ReadTile(reader);
            stretch = {};
        } else {
            reader.SkipElement();
        }
    });
    // Only reported. The fill is still returned with an empty blip, so the caller never gets null
    // from here.
    if (!hasBlip)
        ReportInvalidDrawing(reader, u"A picture fill has no blip; its picture is left out.");
    if (tile.HasValue())
        return std::make_shared<TBlipFill>(dpi, rotWithShape, std::move(blip), sourceRect, tile.GetValue());
    return std::make_shared<TBlipFill>(dpi, rotWithShape, std::move(blip), sourceRect, stretch);
}

// Picks the reader by the element's name. In every branch the reader ends past the element, also
// for an unknown one, which is skipped and gives null; callers can therefore go on with the next
// sibling whatever the result.
IFillStyle ReadFill(TOpenXmlReader& reader, TBlipPictureCache* pictures)
{
    const std::u16string_view name = reader.GetLocalName();
    if (name == u"noFill") {
        reader.SkipElement();
        return NewNoFill();
    }
    if (name == u"grpFill") {
        reader.SkipElement();
        return NewGroupFill();
    }
    if (name == u"solidFill") {
        TDrawingColor color;
        // A solidFill without a colour child still gives a solid fill, one with an empty colour.
        ReadColorChild(reader, color);
        return NewSolidFill(color);
    }
    if (name == u"gradFill")
        return ReadGradientFill(reader);
    if (name == u"pattFill")
        return ReadPatternFill(reader);
    if (name == u"blipFill")
        return ReadBlipFill(reader, pictures);
    reader.SkipElement();
    return nullptr;
}

// Values that are not written stay unset and are not filled with defaults, so the line style can
// tell "not given" from a value that happens to equal the default.
ILineStyle ReadLine(TOpenXmlReader& reader)
{
    const std::u16string raw(reader.GetRawTagName());
    Nullable<int32_t> width;
    if (reader.HasAttribute(u"w")) {
        // Text that is not a number already comes back from Int as the default. This range test
        // covers numbers that do read but do not fit, such as -1 or 3000000000, and it has to come
        // before the cast below.
        int64_t w = Int(reader, u"w", DefaultLineWidth());
        if (w < 0 || w > INT32_MAX) {
            ReportInvalidDrawing(reader, u"Invalid line width " + Quote(reader.GetAttribute(u"w")) +
                                             u"; the default is used.");
            w = DefaultLineWidth();
        }
        width = static_cast<int32_t>(w);
    }
    Nullable<TLineCap> cap;
    const std::u16string_view capText = reader.GetAttribute(u"cap");
    if (capText == u"rnd")
        cap = TLineCap::Round;
    else if (capText == u"sq")
        cap = TLineCap::Square;
    else if (capText == u"flat")
        cap = TLineCap::Flat;
    Nullable<TCompoundLineType> compound;
    // The position in the table is the enum value, so "thickThin" at position 2 becomes value 2.
    // The dash, arrow style and arrow size tables below work the same way and must keep the order
    // of their enums.
    constexpr std::u16string_view kCompounds[] = {u"sng", u"dbl", u"thickThin", u"thinThick", u"tri"};
    for (size_t i = 0; i < std::size(kCompounds); ++i)
        if (reader.GetAttribute(u"cmpd") == kCompounds[i])
            compound = static_cast<TCompoundLineType>(i);
    Nullable<TPenAlignment> alignment;
    if (reader.GetAttribute(u"algn") == u"ctr")
        alignment = TPenAlignment::Center;
    else if (reader.GetAttribute(u"algn") == u"in")
        alignment = TPenAlignment::Inset;

    IFillStyle fill;
    Nullable<TLineDashing> dashing;
    Nullable<TLineJoin> join;
    Nullable<TLineArrow> head, tail;
    std::vector<std::u16string> extensions;
    if (EnterChildren(reader)) {
        while (!reader.AtEndTag(raw)) {
            const std::u16string_view name = reader.GetLocalName();
            if (IsFillElement(name)) {
                fill = ReadFill(reader);
            } else if (name == u"prstDash") {
                constexpr std::u16string_view kDashes[] = {u"solid", u"sysDash", u"sysDot", u"sysDashDot",
                                                           u"sysDashDotDot", u"dot", u"dash", u"lgDash",
                                                           u"dashDot", u"lgDashDot", u"lgDashDotDot"};
                for (size_t i = 0; i < std::size(kDashes); ++i)
                    if (reader.GetAttribute(u"val") == kDashes[i])
                        dashing = static_cast<TLineDashing>(i);
                reader.SkipElement();
            } else if (name == u"round" || name == u"bevel" || name == u"miter") {
                join = name == u"round" ? TLineJoin::Round : name == u"bevel" ? TLineJoin::Bevel : TLineJoin::Miter;
                reader.SkipElement();
            } else if (name == u"headEnd" || name == u"tailEnd") {
                // Starts from the default arrow, and each attribute replaces its own part. An
                // arrow with only a type therefore keeps the default width and length.
                TLineArrow arrow = TLineArrow::CreateDefault();
                constexpr std::u16string_view kStyles[] = {u"none", u"triangle", u"stealth", u"diamond", u"oval",
                                                           u"arrow"};
                constexpr std::u16string_view kSizes[] = {u"sm", u"med", u"lg"};
                for (size_t i = 0; i < std::size(kStyles); ++i)
                    if (reader.GetAttribute(u"type") == kStyles[i])
                        arrow.Style = static_cast<TArrowStyle>(i);
                // One size table serves both dimensions, so TArrowWidth and TArrowLen both need
                // the order small, medium, large.
                for (size_t i = 0; i < std::size(kSizes); ++i) {
                    if (reader.GetAttribute(u"w") == kSizes[i])
                        arrow.Width = static_cast<TArrowWidth>(i);
                    if (reader.GetAttribute(u"len") == kSizes[i])
                        arrow.Len = static_cast<TArrowLen>(i);
                }
                (name == u"headEnd" ? head : tail) = arrow;
                reader.SkipElement();
            } else {
                // Children this reader does not model are kept as XML in document order and handed
                // to the line style, so they are not lost.
                extensions.push_back(reader.ReadOuterXml());
            }
        }
    }
    return NewLineStyleFull(fill, width, alignment, cap, compound, dashing, join, head, tail, std::move(extensions));
}

TThemeTextFont ReadTextFont(TOpenXmlReader& reader)
{
    TThemeTextFont font;
    font.Typeface = reader.GetAttribute(u"typeface");
    font.Panose = reader.GetAttribute(u"panose");
    // Both numbers are reduced to one byte. The markup may write a character set as a signed byte,
    // so -128 becomes 128; without the mask the negative number would be stored. An absent charset
    // counts as 1.
    font.PitchFamily = static_cast<int32_t>(Int(reader, u"pitchFamily", 0) & 0xFF);
    font.Charset = static_cast<int32_t>(Int(reader, u"charset", 1) & 0xFF);
    reader.SkipElement();
    return font;
}

namespace {

// Turns a keyword into its position in a table, for casting to the enum of the same order. No
// match, including an absent attribute, gives def without a report.
template <size_t N>
int32_t IndexOf(const std::u16string_view (&names)[N], std::u16string_view value, int32_t def)
{
    for (size_t i = 0; i < N; ++i)
        if (names[i] == value)
            return static_cast<int32_t>(i);
    return def;
}

// A number outside 32 bits gives the default instead of being cut off. Unlike text that does not
// read, this case is not reported.
int32_t Int32(TOpenXmlReader& reader, std::u16string_view name, int32_t def)
{
    const int64_t v = Int(reader, name, def);
    return v < INT32_MIN || v > INT32_MAX ? def : static_cast<int32_t>(v);
}

} // namespace

// The relationship and the attributes are handled separately, so a link whose target cannot be
// found still keeps its tooltip, action and other settings. Only the attributes are used; any
// children are skipped.
TDrawingHyperlink ReadDrawingHyperlink(TOpenXmlReader& reader)
{
    TDrawingHyperlink link;
    const std::u16string id(reader.GetRelAttribute(u"id"));
    if (id.empty()) {
        // Files write an empty r:id for a link that only runs an action.
        if (reader.Raises(ErrorActionInvalidHyperlink))
            RaiseXlsAdapterError(XlsErr::InvalidHyperlink);
        if (IsZuraVezTraceActive() && reader.GetAttribute(u"action").empty())
            TZuraVezErrorInfo::NotifyAndFree(
                std::make_unique<TRecoveryInvalidDrawing>(GetXlsMessage(XlsErr::InvalidHyperlink), reader.FileName()));
    } else {
        // GetRelationshipTarget throws when the id is unknown. Target then stays empty and the
        // paragraph around the link is still read.
        try {
            link.Target = reader.GetRelationshipTarget(id);
        } catch (const Exception&) {
            ReportInvalidDrawing(reader, u"The hyperlink relationship " + Quote(id) + u" is missing; it is dropped.");
        }
    }
    link.TargetFrame = reader.GetAttribute(u"tgtFrame");
    link.Tooltip = reader.GetAttribute(u"tooltip");
    link.Action = reader.GetAttribute(u"action");
    link.History = Bool(reader, u"history", true);
    link.HighlightClick = Bool(reader, u"highlightClick", false);
    link.EndSound = Bool(reader, u"endSnd", false);
    reader.SkipElement();
    return link;
}

// Reads all attributes while the reader is still on the start tag, then the children. An element
// without children therefore still returns its full set of attributes.
TDrawingTextProperties ReadTextRunProperties(TOpenXmlReader& reader)
{
    static constexpr std::u16string_view kUnderlines[] = {
        u"none", u"words", u"sng", u"dbl", u"heavy", u"dotted", u"dottedHeavy", u"dash", u"dashHeavy",
        u"dashLong", u"dashLongHeavy", u"dotDash", u"dotDashHeavy", u"dotDotDash", u"dotDotDashHeavy", u"wavy",
        u"wavyHeavy", u"wavyDbl"};
    static constexpr std::u16string_view kStrikes[] = {u"noStrike", u"sngStrike", u"dblStrike"};
    static constexpr std::u16string_view kCaps[] = {u"none", u"small", u"all"};
    TDrawingTextProperties p;
    // An alias into p, so whatever is set through it is part of the result, also on the early
    // return.
    TDrawingTextAttributes& a = p.Attributes;
    a.Kumimoji = Bool(reader, u"kumimoji", false);
    a.Lang = reader.GetAttribute(u"lang");
    a.AltLang = reader.GetAttribute(u"altLang");
    // Kept in the unit of the markup, hundredths of a point, so 1200 means 12 points. 0 is what an
    // absent size gives.
    a.Size = Int32(reader, u"sz", 0);
    a.Bold = Bool(reader, u"b", false);
    a.Italic = Bool(reader, u"i", false);
    // Unknown or absent text gives position 0, which is the "none" entry here and in the strike
    // and capitalization tables.
    a.Underline = static_cast<TDrawingUnderlineStyle>(IndexOf(kUnderlines, reader.GetAttribute(u"u"), 0));
    a.Strike = static_cast<TDrawingTextStrike>(IndexOf(kStrikes, reader.GetAttribute(u"strike"), 0));
    a.Kern = Int32(reader, u"kern", 0);
    a.Capitalization = static_cast<TDrawingTextCapitalization>(IndexOf(kCaps, reader.GetAttribute(u"cap"), 0));
    // This getter has no reporting wrapper like Percent or Bool, so the exception is caught here.
    // Spacing then keeps the value a new object has.
    try {
        a.Spacing = TDrawingCoordinate(reader.GetAttributeAsCoordinate(u"spc", 0));
    } catch (const Exception&) {
        ReportInvalidDrawing(reader, u"Invalid value " + Quote(reader.GetAttribute(u"spc")) + u" for spc; the default is used.");
    }
    a.NormalizeHeight = Bool(reader, u"normalizeH", false);
    a.Baseline = Percent(reader, u"baseline", 0);
    a.NoProof = Bool(reader, u"noProof", false);
    a.Dirty = Bool(reader, u"dirty", false);
    a.Err = Bool(reader, u"err", false);
    a.SmartTagClean = Bool(reader, u"smtClean", false);
    a.SmartTagId = Int32(reader, u"smtId", 0);
    a.Bmk = reader.GetAttribute(u"bmk");
    const std::u16string raw(reader.GetRawTagName());
    if (!EnterChildren(reader))
        return p;
    while (!reader.AtEndTag(raw)) {
        const std::u16string_view name = reader.GetLocalName();
        if (IsFillElement(name)) {
            p.Fill = ReadFill(reader);
        } else if (name == u"ln") {
            p.Line = ReadLine(reader);
        } else if (name == u"effectLst" || name == u"effectDag") {
            p.Effects = TEffectProperties::Create(reader.ReadOuterXml());
        } else if (name == u"highlight") {
            // Assigned only when a colour was really read, so an empty highlight element leaves
            // the property unset instead of setting an empty colour.
            TDrawingColor color;
            if (ReadColorChild(reader, color))
                p.Highlight = color;
        } else if (name == u"latin") {
            p.Latin = ReadTextFont(reader);
        } else if (name == u"ea") {
            p.EastAsian = ReadTextFont(reader);
        } else if (name == u"cs") {
            p.ComplexScript = ReadTextFont(reader);
        } else if (name == u"sym") {
            p.Symbol = ReadTextFont(reader);
        } else if (name == u"hlinkClick") {
            p.HlinkClick = ReadDrawingHyperlink(reader);
        } else if (name == u"hlinkMouseOver") {
            p.HlinkMouseOver = ReadDrawingHyperlink(reader);
        } else if (name == u"rtl") {
            p.RightToLeft = Bool(reader, u"val", false);
            reader.SkipElement();
        } else if (name == u"uLn" || name == u"uLnTx") {
            // uLn and uLnTx share one field, and so do uFill and uFillTx. The stored XML includes
            // the element itself, so its name still tells which of the two was written.
            p.Underline.LineXml = reader.ReadOuterXml();
        } else if (name == u"uFill" || name == u"uFillTx") {
            p.Underline.FillXml = reader.ReadOuterXml();
        } else {
            reader.SkipElement();
        }
    }
    return p;
}

namespace {

// Compares only the end of the namespace, because the transitional and strict forms of Office Open
// XML differ in the front part but both end in "/math" for equations. The size test has to come
// first: without it the subtraction would wrap and substr would throw.
bool InNamespace(TOpenXmlReader& reader, std::u16string_view tail)
{
    const std::u16string_view ns = reader.GetNamespaceURI();
    return ns.size() >= tail.size() && ns.substr(ns.size() - tail.size()) == tail;
}

// A math run: its text in the drawing run properties it carries.
TDrawingTextRun ReadMathRun(TOpenXmlReader& reader)
{
    TDrawingTextRun run;
    const std::u16string raw(reader.GetRawTagName());
    // A math run can hold two elements named rPr. The one in the math namespace is skipped and the
    // drawing one gives the font properties. Text is appended, so a run with several t elements
    // keeps all of them.
    if (EnterChildren(reader))
        while (!reader.AtEndTag(raw)) {
            if (reader.GetLocalName() == u"rPr" && !InNamespace(reader, u"/math"))
                run.Properties = ReadTextRunProperties(reader);
            else if (reader.GetLocalName() == u"t")
                run.Text += reader.IsEmptyElement() ? (reader.NextTag(), std::u16string()) : reader.ReadValue();
            else
                reader.SkipElement();
        }
    return run;
}

// The linear form of the parts of a structure: "a/b", "x^2", "x_i", a part
// of more than one character in parentheses, as the spreadsheet spells an
// equation out for readers without equations.
std::optional<std::u16string_view> StructurePartSign(std::u16string_view local)
{
    if (local == u"den")
        return u"/";
    if (local == u"sup")
        return u"^";
    if (local == u"sub")
        return u"_";
    // An empty sign is not the same as none: the numerator gets nothing written before it, but it
    // is still a part and may need parentheses.
    if (local == u"num")
        return u"";
    return std::nullopt;
}

void AddSign(std::vector<TDrawingTextRun>& runs, std::u16string_view sign)
{
    TDrawingTextRun run;
    // The sign takes the look of the run before it, so that a "/" or ")" has the same font and
    // size as its neighbour.
    if (!runs.empty())
        run.Properties = runs.back().Properties;
    run.Text = sign;
    runs.push_back(std::move(run));
}

// An equation (a14:m) gives the texts of its math runs in order, in its
// linear form; the walk keeps its own stack so a deep part cannot exhaust
// the call stack. A part's length comes from a running count and its "("
// waits until the end, so deep parts cost no rescans or repeated shifts.
void ReadEquationRuns(TOpenXmlReader& reader, std::vector<TDrawingTextRun>& runs)
{
    // One entered element. Part marks a numerator, denominator, superscript or subscript; FirstRun
    // and FirstChar hold the number of runs and characters at the time it was opened, so its
    // length is a subtraction.
    struct TOpen {
        std::u16string Raw;
        bool Part = false;
        size_t FirstRun = 0;
        size_t FirstChar = 0;
    };
    // Counts UTF-16 units added by this equation. Runs the paragraph already had are not included,
    // which is fine because only differences are used.
    size_t chars = 0;
    std::vector<size_t> opening;  // "(" signs to go before each run
    // The equation element itself is the bottom entry, so the stack becomes empty, and the loop
    // ends, exactly when its end tag is reached.
    std::vector<TOpen> open{{std::u16string(reader.GetRawTagName())}};
    if (!EnterChildren(reader))
        return;
    while (!open.empty()) {
        if (reader.AtEndTag(open.back().Raw)) {
            const TOpen& closed = open.back();
            // For (a+b)/2 the numerator opens at run 0 and character 0. After "a+b" the count is
            // 3, so one "(" is noted for run 0 and ")" is added. The denominator holds one
            // character and gets no parentheses.
            if (closed.Part && chars - closed.FirstChar > 1) {
                // Resized only here, so it can end up shorter than runs. FirstRun is in range
                // because a part that gained characters has added at least one run since it was
                // opened.
                opening.resize(runs.size());
                ++opening[closed.FirstRun];
                AddSign(runs, u")");
                // Counts both signs at once, although the "(" is not in the list yet, so that an
                // enclosing part sees its full length.
                chars += 2;
            }
            // The reference closed points into the stack and is not valid after this.
            open.pop_back();
            continue;
        }
        const bool math = InNamespace(reader, u"/math");
        if (math && reader.GetLocalName() == u"r") {
            runs.push_back(ReadMathRun(reader));
            chars += runs.back().Text.size();
            continue;
        }
        const std::optional<std::u16string_view> sign =
            math ? StructurePartSign(reader.GetLocalName()) : std::nullopt;
        // The sign is added before the part's start is recorded, so it stays outside the
        // parentheses: "x^(n+1)" and not "x(^n+1)". With no run before it there is nothing to
        // attach to, and it is left out.
        if (sign && !sign->empty() && !runs.empty()) {
            AddSign(runs, *sign);
            chars += sign->size();
        }
        TOpen element{std::u16string(reader.GetRawTagName()), sign.has_value(), runs.size(), chars};
        // Elements that are not parts, such as the fraction itself, are entered as well, since the
        // parts and runs lie inside them. An empty element is not pushed: the reader is already
        // past it, and its end tag would never come.
        if (EnterChildren(reader))
            open.push_back(std::move(element));
    }
    if (opening.empty())
        return;
    // Puts the waiting "(" signs in with one pass. Parts that start at the same run add up, so a
    // count of 2 writes "((" before it. The properties are copied for the signs before the run is
    // moved away.
    std::vector<TDrawingTextRun> spelled;
    spelled.reserve(runs.size() + opening.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        for (size_t k = 0; i < opening.size() && k < opening[i]; ++k) {
            TDrawingTextRun paren;
            paren.Properties = runs[i].Properties;
            paren.Text = u"(";
            spelled.push_back(std::move(paren));
        }
        spelled.push_back(std::move(runs[i]));
    }
    runs = std::move(spelled);
}

} // namespace

// Runs, line breaks, linked fields and equations all go into one list in document order, so the
// texts joined together give the paragraph's text.
TDrawingTextParagraph ReadTextParagraph(TOpenXmlReader& reader)
{
    const std::u16string raw(reader.GetRawTagName());
    if (!EnterChildren(reader))
        return TDrawingTextParagraph::CreateFromText(u"", TDrawingParagraphProperties::CreateDefault(), {});
    TDrawingTextParagraph para;
    while (!reader.AtEndTag(raw)) {
        const std::u16string_view name = reader.GetLocalName();
        if (name == u"pPr") {
            static constexpr std::u16string_view kAligns[] = {u"l", u"ctr", u"r", u"just", u"justLow", u"dist",
                                                              u"thaiDist"};
            static constexpr std::u16string_view kFontAligns[] = {u"auto", u"t", u"ctr", u"base", u"b"};
            // The current values of the new paragraph serve as defaults for most attributes, so
            // one that is missing or unreadable leaves the model's own default in place. Children
            // of pPr are skipped.
            TDrawingParagraphProperties& pp = para.Properties;
            pp.MarginLeft = Int32(reader, u"marL", pp.MarginLeft);
            pp.MarginRight = Int32(reader, u"marR", pp.MarginRight);
            pp.Level = Int32(reader, u"lvl", pp.Level);
            try {
                pp.Indent = TDrawingCoordinate(reader.GetAttributeAsCoordinate(u"indent", pp.Indent.Value()));
                pp.DefaultTabSize = TDrawingCoordinate(reader.GetAttributeAsCoordinate(u"defTabSz", 0));
            } catch (const Exception&) {
                ReportInvalidDrawing(reader, u"Invalid paragraph indent or tab size; the default is used.");
            }
            pp.Alignment = static_cast<TDrawingAlignment>(
                IndexOf(kAligns, reader.GetAttribute(u"algn"), static_cast<int32_t>(pp.Alignment)));
            pp.FontAlignment = static_cast<TDrawingFontAlign>(
                IndexOf(kFontAligns, reader.GetAttribute(u"fontAlgn"), static_cast<int32_t>(pp.FontAlignment)));
            pp.RightToLeft = Bool(reader, u"rtl", pp.RightToLeft);
            pp.EastAsianLineBreak = Bool(reader, u"eaLnBrk", pp.EastAsianLineBreak);
            pp.LatinLineBreak = Bool(reader, u"latinLnBrk", pp.LatinLineBreak);
            pp.HangingPunctuation = Bool(reader, u"hangingPunct", pp.HangingPunctuation);
            reader.SkipElement();
        } else if (name == u"r" || name == u"br" || (name == u"fld" && reader.GetAttribute(u"type") == u"TxLink")) {
            // A line break becomes a run of its own with a newline as text, and may have its own
            // run properties. Of the fields only those of type TxLink arrive here; others are
            // skipped with their text.
            TDrawingTextRun run;
            if (name == u"br")
                run.Text = u"\n";
            const std::u16string runRaw(reader.GetRawTagName());
            if (EnterChildren(reader))
                while (!reader.AtEndTag(runRaw)) {
                    if (reader.GetLocalName() == u"rPr")
                        run.Properties = ReadTextRunProperties(reader);
                    else if (reader.GetLocalName() == u"t" && name != u"br")
                        run.Text = reader.IsEmptyElement() ? (reader.NextTag(), std::u16string()) : reader.ReadValue();
                    else
                        reader.SkipElement();
                }
            para.Runs.push_back(std::move(run));
        } else if (name == u"m" && InNamespace(reader, u"/office/drawing/2010/main")) {
            // Works on the paragraph's own list, so the equation's runs follow the text before it.
            // Any rebuild for parentheses also moves those earlier runs over unchanged.
            ReadEquationRuns(reader, para.Runs);
        } else if (name == u"endParaRPr") {
            para.EndProperties = ReadTextRunProperties(reader);
        } else {
            reader.SkipElement();
        }
    }
    return para;
}

// The body properties and the list style are not interpreted but returned as XML. Each output
// string is written only when its element is present, so the caller should pass in the value it
// wants for a missing one.
TDrawingRichString ReadTextBody(TOpenXmlReader& reader, std::u16string& bodyPrXml, std::u16string& listStyleXml)
{
    TDrawingRichString text;
    std::vector<TDrawingTextParagraph> paragraphs;
    const std::u16string raw(reader.GetRawTagName());
    if (EnterChildren(reader))
        while (!reader.AtEndTag(raw)) {
            const std::u16string_view name = reader.GetLocalName();
            if (name == u"bodyPr")
                bodyPrXml = reader.ReadOuterXml();
            else if (name == u"lstStyle")
                listStyleXml = reader.ReadOuterXml();
            else if (name == u"p")
                paragraphs.push_back(ReadTextParagraph(reader));
            else
                reader.SkipElement();
        }
    // Set once after the loop, also with an empty list when the body has no paragraphs.
    text.SetParagraphs(std::move(paragraphs));
    return text;
}

} // namespace zv
