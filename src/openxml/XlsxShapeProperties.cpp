/*
 * Reads the DrawingML properties and style of a shape, and turns geometry to and from the forms
 * used elsewhere. ReadShapeProperties and ReadShapeStyle walk the children of the current element
 * on a caller's reader, so each branch must move past its child. The functions that take XML text
 * open a reader of their own over a UTF-8 copy and then use the same parsing code. AdjustOptions
 * works on a geometry already read and yields its adjust values as option id and value pairs.
 */
#include "openxml/XlsxShapeProperties.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/ZuraVezException.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxDrawingReader.h"
#include "openxml/XlsxShapeReader.h"
#include "platform/Exception.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "openxml/XmlChildren.h"

namespace zv {

namespace {

// A value that does not parse is reported and costs only itself, so the rest of the shape is still
// read.
int64_t AttributeCoordinate(TOpenXmlReader& reader, std::u16string_view name)
{
    try {
        return reader.GetAttributeAsCoordinate(name, 0);
    } catch (const Exception&) {
        ReportInvalidDrawing(reader, u"Invalid value \"" + std::u16string(reader.GetAttribute(name)) + u"\" for " +
                                         std::u16string(name) + u"; 0 is used.");
        return 0;
    }
}

// Only these exact spellings count as true; a missing attribute is false.
bool Flag(TOpenXmlReader& reader, std::u16string_view name)
{
    const std::u16string_view v = reader.GetAttribute(name);
    return v == u"1" || v == u"true" || v == u"on";
}

void ReadTransform(TOpenXmlReader& reader, TXlsxShapeProperties& props)
{
    props.HasTransform = true;
    // The file gives angles in 60000ths of a degree: 5400000 becomes 90.
    props.Rotation = static_cast<double>(AttributeCoordinate(reader, u"rot")) / 60000;
    props.FlipH = Flag(reader, u"flipH");
    props.FlipV = Flag(reader, u"flipV");
    const std::u16string raw(reader.GetRawTagName());
    if (!EnterChildren(reader))
        return;
    while (!reader.AtEndTag(raw)) {
        const std::u16string_view name = reader.GetLocalName();
        if (name == u"off")
            props.Offset = {TDrawingCoordinate(AttributeCoordinate(reader, u"x")), TDrawingCoordinate(AttributeCoordinate(reader, u"y"))};
        else if (name == u"ext")
            props.Extents = {TDrawingCoordinate(AttributeCoordinate(reader, u"cx")),
                             TDrawingCoordinate(AttributeCoordinate(reader, u"cy"))};
        // The coordinates are attributes of the child, so they are read before this moves the
        // reader on.
        reader.SkipElement();
    }
}

TShapeStyleReference ReadReference(TOpenXmlReader& reader, bool fill)
{
    TShapeStyleReference ref;
    ref.Present = true;
    const std::u16string_view idx = reader.GetAttribute(u"idx");
    int64_t index = 0;
    try {
        // A missing or empty idx is taken as 0 without a report; only text that does not parse is
        // reported.
        index = idx.empty() ? 0 : reader.GetAttributeAsInt64(u"idx", 0);
    } catch (const Exception&) {
        ReportInvalidDrawing(reader, u"Invalid style index \"" + std::u16string(idx) + u"\"; 0 is used.");
    }
    // Bringing such an index to 0 also keeps the later cast to 32 bits exact.
    if (index < 0 || index > INT32_MAX)
        index = 0;
    // Fill indices from 1000 up count in the theme's background fills: 1002 becomes 2 with
    // IsBackground set. Line and effect references have no such second range, so their index stays
    // as it is.
    if (fill && index >= 1000) {
        ref.IsBackground = true;
        index -= 1000;
    }
    ref.Index = static_cast<int32_t>(index);
    // Comes last because it moves the reader on, after which idx can no longer be read.
    ReadColorChild(reader, ref.Color);
    return ref;
}

} // namespace

TXlsxShapeProperties ReadShapeProperties(TOpenXmlReader& reader)
{
    TXlsxShapeProperties props;
    props.BwMode = reader.GetAttribute(u"bwMode");
    const std::u16string raw(reader.GetRawTagName());
    if (!EnterChildren(reader))
        return props;
    while (!reader.AtEndTag(raw)) {
        const std::u16string_view name = reader.GetLocalName();
        if (name == u"xfrm") {
            ReadTransform(reader, props);
        } else if (name == u"prstGeom") {
            // Copied, as ReadGeometry moves the reader while it still needs the preset's name.
            // What it reads is then expanded through TShapePresets, whereas a custGeom is stored
            // as read.
            const std::u16string preset(reader.GetAttribute(u"prst"));
            const IShapeGeom own = TXlsxShapeReader(reader).ReadGeometry(preset);
            props.Geometry = TShapePresets::Expand(*own);
        } else if (name == u"custGeom") {
            props.Geometry = TXlsxShapeReader(reader).ReadGeometry(u"");
        } else if (IsFillElement(name)) {
            props.Fill = ReadFill(reader);
        } else if (name == u"ln") {
            props.Line = ReadLine(reader);
        } else if (name == u"effectLst" || name == u"effectDag") {
            props.Effects = TEffectProperties::Create(reader.ReadOuterXml());
        } else {
            // Children with no field of their own are kept as raw XML in file order, so they are
            // not lost.
            props.Kept.push_back(reader.ReadOuterXml());
        }
    }
    return props;
}

TXlsxShapeStyle ReadShapeStyle(TOpenXmlReader& reader)
{
    TXlsxShapeStyle style;
    const std::u16string raw(reader.GetRawTagName());
    if (!EnterChildren(reader))
        return style;
    while (!reader.AtEndTag(raw)) {
        const std::u16string_view name = reader.GetLocalName();
        if (name == u"fillRef") {
            style.Fill = ReadReference(reader, true);
        } else if (name == u"lnRef") {
            style.Line = ReadReference(reader, false);
        } else if (name == u"effectRef") {
            style.Effect = ReadReference(reader, false);
        } else if (name == u"fontRef") {
            const std::u16string_view idx = reader.GetAttribute(u"idx");
            // Major is 2 and minor is 1, the same numbers as the font schemes; a missing or other
            // value is 0. It is settled before ReadColorChild moves the reader.
            const int32_t index = idx == u"major" ? 2 : idx == u"minor" ? 1 : 0;
            TDrawingColor color;
            ReadColorChild(reader, color);
            style.Font = NewShapeFont(index, color);
        } else {
            reader.SkipElement();
        }
    }
    return style;
}

namespace {

constexpr std::u16string_view DrawingMLMain = u"http://schemas.openxmlformats.org/drawingml/2006/main";

std::vector<uint8_t> Utf8Bytes(std::u16string_view xml)
{
    const std::string utf8 = Utf16ToUtf8(xml);
    return std::vector<uint8_t>(utf8.begin(), utf8.end());
}

// The adjust value's OPT id: 327 for adj and adj1, 326 + N for adjN.
uint16_t AdjustOptionId(std::u16string_view name)
{
    if (!name.starts_with(u"adj"))
        return 0;
    name.remove_prefix(3);
    if (name.empty())
        return 327;
    int32_t n = 0;
    for (char16_t c : name) {
        // The test on n stops long digit strings before they can overflow: "adj123" ends here at
        // the 3, when n is already 12. "adj11" passes the loop and is refused by the range check
        // below.
        if (c < u'0' || c > u'9' || n > 10)
            return 0;
        n = n * 10 + (c - u'0');
    }
    // A leading zero is refused, so "adj01" is not taken for adj1; "adj10" gives 336.
    return n >= 1 && n <= 10 && name[0] != u'0' ? static_cast<uint16_t>(326 + n) : 0;
}

// Shape types whose second adjust value may pass the whole.
bool UnlimitedSecondAdjust(int32_t shapeType)
{
    return shapeType == 13 || shapeType == 14 || (shapeType >= 66 && shapeType <= 70) || shapeType == 93 ||
           shapeType == 94 || shapeType == 1021;
}

} // namespace

// The wrapper declares the a prefix, so a bare geometry element can be parsed by itself.
// ReadShapeGeomXml expects this root.
std::u16string ShapeGeomXml(std::u16string_view geometryElementXml)
{
    std::u16string xml = u"<a:shapeGeom xmlns:a=\"";
    xml += DrawingMLMain;
    xml += u"\">";
    xml += geometryElementXml;
    xml += u"</a:shapeGeom>";
    return xml;
}

IShapeGeom ReadShapeGeomXml(std::u16string_view xml)
{
    // Declared before the reader that works on it, so it is destroyed after it.
    TMemoryStream stream(Utf8Bytes(xml));
    const std::unique_ptr<TOpenXmlReader> reader = TOpenXmlReader::CreateFromXmlStream(stream, false);
    if (!reader->NextTag())
        RaiseZuraVezError(ZvErr::InvalidShapeGeomRoot, {std::u16string()});
    if (reader->GetLocalName() != u"shapeGeom")
        RaiseZuraVezError(ZvErr::InvalidShapeGeomRoot, {std::u16string(reader->GetLocalName())});
    // A root with separate start and end tags but no child stops on its end tag, which counts as
    // having no geometry.
    if (!EnterChildren(*reader) || reader->IsEndTag())
        RaiseZuraVezError(ZvErr::InvalidShapeGeomElement, {std::u16string()});
    const std::u16string element(reader->GetLocalName());
    if (element == u"prstGeom") {
        const std::u16string preset(reader->GetAttribute(u"prst"));
        return TXlsxShapeReader(*reader).ReadGeometry(preset);
    }
    if (element == u"custGeom")
        return TXlsxShapeReader(*reader).ReadGeometry(u"");
    RaiseZuraVezError(ZvErr::InvalidShapeGeomElement, {element});
}

// Only guides with a recognised adj name and a finite constant formula give an option; the others
// are passed over.
std::vector<std::pair<uint16_t, uint32_t>> AdjustOptions(const TShapeGeom& geometry, int32_t shapeType)
{
    std::vector<std::pair<uint16_t, uint32_t>> options;
    const TShapeGuideList& adjusts = geometry.GetAdjustValues();
    for (int32_t i = 0; i < adjusts.Count(); ++i) {
        const IShapeGuide& guide = adjusts.Item(i);
        const uint16_t id = guide ? AdjustOptionId(guide->GetName()) : 0;
        const auto* constant = id ? dynamic_cast<const TShapeVal*>(guide->GetFormula()) : nullptr;
        if (!constant || !std::isfinite(constant->Value))
            continue;
        // Scales from 100000 for the whole to 21600: 50000 becomes 10800.
        double v = std::nearbyint(constant->Value * 0.216);
        // Id 328 is the second adjust value. Only the upper end is capped here; negative values go
        // through.
        if (!(id == 328 && UnlimitedSecondAdjust(shapeType)))
            v = std::min(v, 21600.0);
        // Added after the cap, so this shape type can reach 38115.
        if (shapeType == 96)
            v += 16515;
        // Keeps the cast to int32_t defined. A negative value is then stored as its two's
        // complement bits: -10800 becomes 4294956496.
        v = std::clamp(v, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX));
        const auto value = static_cast<uint32_t>(static_cast<int32_t>(v));
        // adj and adj1 share id 327, so the later guide replaces the earlier one and each id
        // occurs once.
        std::erase_if(options, [id](const auto& o) { return o.first == id; });
        options.emplace_back(id, value);
    }
    return options;
}

// Text without any tag gives an empty style. The root's name is not checked; only its children
// matter.
TXlsxShapeStyle ReadShapeStyleXml(std::u16string_view styleXml)
{
    TMemoryStream stream(Utf8Bytes(styleXml));
    const std::unique_ptr<TOpenXmlReader> reader = TOpenXmlReader::CreateFromXmlStream(stream, false);
    return reader->NextTag() ? ReadShapeStyle(*reader) : TXlsxShapeStyle();
}

TRef<TShapeFont> ReadShapeFontXml(std::u16string_view styleXml)
{
    return ReadShapeStyleXml(styleXml).Font;
}

} // namespace zv
