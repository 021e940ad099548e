/*
 * Collects from a small Open XML package the parts of one drawing object that are to be kept.
 * LoadShapeXmlPackage opens the part by its relationship, ReadAnchors looks through the anchors
 * for the first object, and ReadObject walks that object's children and fills the TKeptDrawingML.
 * Geometry, style and effects are kept as XML text, while names, text and the hover link are read
 * into fields. The depth of the walk decides which elements count.
 */
#include "openxml/XlsxShapeXmlPackage.h"

#include <memory>
#include <string>
#include <vector>

#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxDrawingReader.h"
#include "openxml/XlsxShapeProperties.h"
#include "openxml/XlsxSheetObjects.h"
#include "openxml/XmlChildren.h"
#include "platform/Stream.h"

namespace zv {

namespace {

constexpr std::u16string_view ShapeXmlRel = u"http://schemas.microsoft.com/office/2006/relationships/shapeXml";
constexpr std::u16string_view PictureXmlRel = u"http://schemas.microsoft.com/office/2006/relationships/pictureXml";

bool IsObject(std::u16string_view name)
{
    return name == u"sp" || name == u"pic" || name == u"cxnSp" || name == u"grpSp" || name == u"graphicFrame";
}

// One object element: its children walked down to what is kept.
void ReadObject(TOpenXmlReader& reader, TKeptDrawingML& kept)
{
    const std::u16string element(reader.GetLocalName());
    if (element == u"sp" || element == u"pic" || element == u"graphicFrame")
        kept.Macro = TrimXlsxText(reader.GetAttribute(u"macro"));
    // The raw names of the elements entered and not yet closed. Its size is the depth: 1 among the
    // object's direct children, 2 inside nvSpPr, spPr or txBody. The walk ends when the object's
    // own end tag empties it.
    std::vector<std::u16string> open{std::u16string(reader.GetRawTagName())};
    if (!EnterChildren(reader))
        return;
    std::vector<TDrawingTextParagraph> paragraphs;
    while (!open.empty()) {
        if (reader.AtEndTag(open.back())) {
            open.pop_back();
            continue;
        }
        const std::u16string_view name = reader.GetLocalName();
        if (name == u"prstGeom" || name == u"custGeom") {
            kept.GeometryXml = ShapeGeomXml(reader.ReadOuterXml());
        } else if (name == u"style" && open.size() == 1) {
            kept.StyleXml = reader.ReadOuterXml();
        } else if (name == u"bodyPr") {
            // The attribute has the opposite sense: upright text does not turn with the shape, and
            // without the attribute it does.
            kept.RotateTextWithShape = !reader.GetAttributeAsBool(u"upright", false);
            reader.SkipElement();
        } else if (name == u"hlinkHover") {
            kept.Hover = ReadDrawingHyperlink(reader);
        } else if (name == u"p" && open.size() == 2 && open.back().ends_with(u"txBody")) {
            // The stack holds raw names, which may carry a prefix as in "xdr:txBody", so only the
            // ending is compared.
            paragraphs.push_back(ReadTextParagraph(reader));
        } else if (name == u"effectLst" && open.size() == 2) {
            // ReadOuterXml already moves behind the element, so no skip follows.
            kept.EffectXml = reader.ReadOuterXml();
        } else if (open.size() <= 2 && (name.starts_with(u"nv") || name == u"cNvPr" || name == u"spPr" ||
                                        name == u"txBody")) {
            if (name == u"cNvPr") {
                kept.Title = reader.GetAttribute(u"title");
                kept.Name = reader.GetAttribute(u"name");
                kept.Description = reader.GetAttribute(u"descr");
            }
            // cNvPr is entered too because the hover link is its child: sp, nvSpPr and cNvPr make
            // a depth of 3, where hlinkHover is met. Objects nested in a group match no name here
            // and are skipped whole.
            open.emplace_back(reader.GetRawTagName());
            // An empty element brings no end tag to pop it later, so it is taken off at once.
            if (!EnterChildren(reader))
                open.pop_back();
        } else {
            reader.SkipElement();
        }
    }
    kept.Text.SetParagraphs(std::move(paragraphs));
}

// The anchors of the part's root: the first object found.
bool ReadAnchors(TOpenXmlReader& reader, TKeptDrawingML& kept)
{
    // The inner loop stops at an end tag; this call steps past it, so the search goes on after an
    // anchor without an object.
    while (reader.NextTag()) {
        while (!reader.Eof() && !reader.IsEndTag()) {
            const std::u16string_view name = reader.GetLocalName();
            if (IsObject(name)) {
                ReadObject(reader, kept);
                return true;
            }
            // anchor, twoCellAnchor, oneCellAnchor, absoluteAnchor hold it.
            if (name.ends_with(u"nchor")) {
                if (!EnterChildren(reader))
                    continue;
                continue;
            }
            reader.SkipElement();
        }
        if (reader.Eof())
            break;
    }
    return false;
}

} // namespace

std::optional<TKeptDrawingML> LoadShapeXmlPackage(TByteSpan package)
{
    // The bytes are copied, so the span is needed only during this call.
    TMemoryStream stream(std::vector<uint8_t>(package.begin(), package.end()));
    bool strict = false;
    const std::unique_ptr<TOpenXmlReader> reader =
        TOpenXmlReader::CreateFromPackage(stream, true, u"", 0, 0, false, strict);
    if (reader->NotAPackage())
        return std::nullopt;
    reader->OpenPackagePart(ShapeXmlRel, u"");
    // An empty part name means the relationship was not found; only then is the picture part
    // tried.
    if (reader->CurrentPartName().empty())
        reader->OpenPackagePart(PictureXmlRel, u"");
    if (reader->CurrentPartName().empty())
        return std::nullopt;
    TKeptDrawingML kept;
    const bool found = ReadAnchors(*reader, kept);
    reader->ClosePart();
    return found ? std::optional<TKeptDrawingML>(std::move(kept)) : std::nullopt;
}

} // namespace zv
