#include "openxml/XlsxShapeProperties.h"

#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxDrawingReader.h"
#include "openxml/XlsxShapeReader.h"
#include "platform/Exception.h"
#include "openxml/XmlChildren.h"

namespace zv {

namespace {

int64_t Coordinate(TOpenXmlReader& reader, std::u16string_view name)
{
    try {
        return reader.GetAttributeAsCoordinate(name, 0);
    } catch (const Exception&) {
        ReportInvalidDrawing(reader, u"Invalid value \"" + std::u16string(reader.GetAttribute(name)) + u"\" for " +
                                         std::u16string(name) + u"; 0 is used.");
        return 0;
    }
}

bool Flag(TOpenXmlReader& reader, std::u16string_view name)
{
    const std::u16string_view v = reader.GetAttribute(name);
    return v == u"1" || v == u"true" || v == u"on";
}

void ReadTransform(TOpenXmlReader& reader, TXlsxShapeProperties& props)
{
    props.HasTransform = true;
    props.Rotation = static_cast<double>(Coordinate(reader, u"rot")) / 60000;
    props.FlipH = Flag(reader, u"flipH");
    props.FlipV = Flag(reader, u"flipV");
    const std::u16string raw(reader.GetRawTagName());
    if (!EnterChildren(reader))
        return;
    while (!reader.AtEndTag(raw)) {
        const std::u16string_view name = reader.GetLocalName();
        if (name == u"off")
            props.Offset = {TDrawingCoordinate(Coordinate(reader, u"x")), TDrawingCoordinate(Coordinate(reader, u"y"))};
        else if (name == u"ext")
            props.Extents = {TDrawingCoordinate(Coordinate(reader, u"cx")),
                             TDrawingCoordinate(Coordinate(reader, u"cy"))};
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
        index = idx.empty() ? 0 : reader.GetAttributeAsInt64(u"idx", 0);
    } catch (const Exception&) {
        ReportInvalidDrawing(reader, u"Invalid style index \"" + std::u16string(idx) + u"\"; 0 is used.");
    }
    if (index < 0 || index > INT32_MAX)
        index = 0;
    if (fill && index >= 1000) {
        ref.IsBackground = true;
        index -= 1000;
    }
    ref.Index = static_cast<int32_t>(index);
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

} // namespace zv
