// DrawingML drawing parts of a sheet (xdr:wsDr): the anchors with their
// pictures, shapes, connectors, groups and graphic frames.
#include <cmath>

#include "containers/PackageReader.h"
#include "core/RowColSize.h"
#include "core/ZuraVezException.h"
#include "drawingmodel/geometry/PresetShapeNames.h"
#include "drawingmodel/theme/ThemeRecord.h"
#include "model/WorkbookGlobals.h"
#include "model/Workbook.h"
#include "model/Sheet.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxDrawingReader.h"
#include "openxml/XlsxShapeProperties.h"
#include "openxml/XlsxSheetObjects.h"
#include "platform/Exception.h"
#include "openxml/XmlChildren.h"

namespace zv {

namespace {

// EMU to whole pixels at 96 dpi.
int32_t EmuToPixels(int64_t emu)
{
    const double px = std::nearbyint(static_cast<double>(emu) / 9525.0);
    return static_cast<int32_t>(std::clamp(px, -2147483647.0, 2147483647.0));
}

int32_t ClampToInt(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

int64_t Coordinate(TOpenXmlReader& reader, std::u16string_view text)
{
    try {
        return text.empty() ? 0 : ParseXmlCoordinate(TrimXlsxText(text));
    } catch (const Exception&) {
        ReportInvalidDrawing(reader, u"Invalid coordinate \"" + std::u16string(text) + u"\"; 0 is used.");
        return 0;
    }
}

int64_t CoordinateAttribute(TOpenXmlReader& reader, std::u16string_view name)
{
    return Coordinate(reader, reader.GetAttribute(name));
}

struct TMarker {
    bool Read = false;
    int32_t Row = 0;  // 0-based as written
    int32_t Col = 0;
    int64_t RowOff = 0;
    int64_t ColOff = 0;
};

void ReadMarker(TOpenXmlReader& reader, TMarker& m)
{
    m.Read = true;
    const std::u16string raw(reader.GetRawTagName());
    if (!EnterChildren(reader))
        return;
    while (!reader.AtEndTag(raw)) {
        const std::u16string name(reader.GetLocalName());
        if (reader.IsEmptyElement()) {
            reader.NextTag();
            continue;
        }
        const std::u16string value = reader.ReadValue();
        int32_t n = 0;
        if (name == u"col")
            m.Col = ParseXlsxObjectInt(value, n) ? n : 0;
        else if (name == u"row")
            m.Row = ParseXlsxObjectInt(value, n) ? n : 0;
        else if (name == u"colOff")
            m.ColOff = Coordinate(reader, value);
        else if (name == u"rowOff")
            m.RowOff = Coordinate(reader, value);
    }
}

// The rectangle of an xfrm: offset and extent, and a group's child space;
// the mirroring and the rotation in degrees.
struct TTransform {
    bool Read = false;
    bool FlipH = false;
    bool FlipV = false;
    double Rotation = 0;
    int64_t X = 0, Y = 0, Cx = 0, Cy = 0;
    bool HasChild = false;
    int64_t ChX = 0, ChY = 0, ChCx = 0, ChCy = 0;
};

void ReadTransform(TOpenXmlReader& reader, TTransform& t)
{
    t.Read = true;
    t.FlipH = reader.GetAttributeAsBool(u"flipH", false);
    t.FlipV = reader.GetAttributeAsBool(u"flipV", false);
    // 60000ths of a degree; whole turns dropped so a hostile angle still
    // fits the 16.16 property.
    t.Rotation = std::fmod(static_cast<double>(CoordinateAttribute(reader, u"rot")) / 60000, 360);
    const std::u16string raw(reader.GetRawTagName());
    if (!EnterChildren(reader))
        return;
    while (!reader.AtEndTag(raw)) {
        const std::u16string_view name = reader.GetLocalName();
        if (name == u"off") {
            t.X = CoordinateAttribute(reader, u"x");
            t.Y = CoordinateAttribute(reader, u"y");
        } else if (name == u"ext") {
            t.Cx = CoordinateAttribute(reader, u"cx");
            t.Cy = CoordinateAttribute(reader, u"cy");
        } else if (name == u"chOff") {
            t.HasChild = true;
            t.ChX = CoordinateAttribute(reader, u"x");
            t.ChY = CoordinateAttribute(reader, u"y");
        } else if (name == u"chExt") {
            t.HasChild = true;
            t.ChCx = CoordinateAttribute(reader, u"cx");
            t.ChCy = CoordinateAttribute(reader, u"cy");
        }
        reader.SkipElement();
    }
}

std::array<int32_t, 4> Rect(int64_t x, int64_t y, int64_t cx, int64_t cy)
{
    return {ClampToInt(x), ClampToInt(y), ClampToInt(x + cx), ClampToInt(y + cy)};
}

constexpr uint16_t kTxoLockText = 0x0200;
constexpr uint16_t kPictureCamera = 0x0080;
// The extension of a picture's non-visual properties that makes it a
// picture of cells (a14:cameraTool).
constexpr std::u16string_view kCameraToolUri = u"{84589F7E-364E-4C9E-8A38-B11213B215E9}";

// The TXO alignment bits of a DrawingML text: horizontal from the first
// paragraph, vertical from the body's anchor.
uint16_t TxoAlignment(const TDrawingRichString& text, std::u16string_view anchor)
{
    uint16_t h = 1;
    if (text.ParagraphCount() > 0) {
        switch (text.GetParagraph(0).Properties.Alignment) {
        case TDrawingAlignment::Ctr: h = 2; break;
        case TDrawingAlignment::R: h = 3; break;
        case TDrawingAlignment::Just:
        case TDrawingAlignment::JustLow: h = 4; break;
        case TDrawingAlignment::Dist:
        case TDrawingAlignment::ThaiDist: h = 7; break;
        default: break;
        }
    }
    const uint16_t v = anchor == u"ctr" ? 2 : anchor == u"b" ? 3 : anchor == u"just" ? 4 : anchor == u"dist" ? 7 : 1;
    return static_cast<uint16_t>(h << 1 | v << 4);
}

std::u16string_view LocalNameOf(std::u16string_view rawName)
{
    const size_t colon = rawName.find(u':');
    return colon == std::u16string_view::npos ? rawName : rawName.substr(colon + 1);
}

bool IsShapePropertiesElement(std::u16string_view localName)
{
    return localName == u"spPr" || localName == u"grpSpPr";
}

// A side of the crop in 1/65536 of the picture.
int32_t CropOf(double fraction)
{
    if (!std::isfinite(fraction))
        return 0;
    return static_cast<int32_t>(std::clamp(std::nearbyint(fraction * 65536), -2147483648.0, 2147483647.0));
}

TShapeStyleRefs StyleRefsOf(const TXlsxShapeStyle& style)
{
    TShapeStyleRefs refs;
    const auto take = [](const TShapeStyleReference& ref, int32_t base, int32_t& index, TDrawingColor& color) {
        if (!ref.Present)
            return;
        index = ref.Index + (ref.IsBackground ? base : 0);
        color = ref.Color;
    };
    take(style.Fill, BackgroundFillRefBase, refs.FillIndex, refs.FillColor);
    take(style.Line, 0, refs.LineIndex, refs.LineColor);
    take(style.Effect, 0, refs.EffectIndex, refs.EffectColor);
    return refs;
}

// The shape's fill, line and effects from its spPr and style; nothing when
// the file gave neither.
void SetShapeFill(TBuiltShape& shape, IFillStyle fill, ILineStyle line, const TXlsxShapeStyle& style)
{
    const TShapeStyleRefs refs = StyleRefsOf(style);
    if (fill || refs.FillIndex >= 0)
        shape.ShapeFill = ShapeFillFromStyle(std::move(fill), refs);
    if (line || refs.LineIndex >= 0)
        shape.ShapeLine = ShapeLineFromStyle(std::move(line), refs);
    shape.ShapeEffects = ShapeEffectsFromStyle(refs);
}

bool IsObjectElement(std::u16string_view name)
{
    return name == u"sp" || name == u"grpSp" || name == u"graphicFrame" || name == u"cxnSp" || name == u"pic";
}

} // namespace

void TXlsxSheetObjectLoader::ReadDrawingPart(TSheet& sheet, std::vector<TBuiltShape>& shapes,
                                             std::vector<TRecordPtr<TXlsxGraphicFrameRecord>>& frames)
{
    ForEachXlsxRoot(reader_, u"wsDr", [&] {
        const std::u16string raw(reader_.GetRawTagName());
        if (!EnterChildren(reader_))
            return;
        while (!reader_.AtEndTag(raw)) {
            const std::u16string_view name = reader_.GetLocalName();
            if (name == u"twoCellAnchor")
                ReadAnchor(sheet, 2, shapes, frames);
            else if (name == u"oneCellAnchor")
                ReadAnchor(sheet, 1, shapes, frames);
            else if (name == u"absoluteAnchor")
                ReadAnchor(sheet, 0, shapes, frames);
            else
                reader_.SkipElement();
        }
    });
}

void TXlsxSheetObjectLoader::ReadAnchor(TSheet& sheet, int32_t kind, std::vector<TBuiltShape>& shapes,
                                        std::vector<TRecordPtr<TXlsxGraphicFrameRecord>>& frames)
{
    const std::u16string_view editAs = reader_.GetAttribute(u"editAs");
    TZvAnchorType type = kind == 0 ? TZvAnchorType::DontMoveAndDontResize
                         : kind == 1 ? TZvAnchorType::MoveDontResize
                                     : TZvAnchorType::MoveAndResize;
    if (kind == 2 && editAs == u"absolute")
        type = TZvAnchorType::DontMoveAndDontResize;
    else if (kind == 2 && editAs == u"oneCell")
        type = TZvAnchorType::MoveDontResize;
    const std::u16string raw(reader_.GetRawTagName());
    if (!EnterChildren(reader_))
        return;
    TMarker from, to;
    int64_t cx = 0, cy = 0, x = 0, y = 0;
    bool hasObject = false, locked = true, print = true;
    TBuiltShape shape;
    TXlsxGraphicFrameRecord* frame = nullptr;
    while (!reader_.AtEndTag(raw)) {
        const std::u16string_view name = reader_.GetLocalName();
        if (name == u"from" && kind != 0) {
            ReadMarker(reader_, from);
        } else if (name == u"to" && kind == 2) {
            ReadMarker(reader_, to);
        } else if (name == u"ext" && kind != 2) {
            cx = CoordinateAttribute(reader_, u"cx");
            cy = CoordinateAttribute(reader_, u"cy");
            reader_.SkipElement();
        } else if (name == u"pos" && kind == 0) {
            x = CoordinateAttribute(reader_, u"x");
            y = CoordinateAttribute(reader_, u"y");
            reader_.SkipElement();
        } else if (name == u"clientData") {
            locked = reader_.GetAttributeAsBool(u"fLocksWithSheet", true);
            print = reader_.GetAttributeAsBool(u"fPrintsWithSheet", true);
            reader_.SkipElement();
        } else if (IsObjectElement(name) && !hasObject) {
            hasObject = true;
            shape = ReadDrawingObject(sheet, 0, frame, frames);
        } else {
            reader_.SkipElement();
        }
    }
    if (!hasObject)
        return;
    shape.Locked = locked;
    shape.Print = print;
    IRowColSize& sizes = Sizes(sheet);
    try {
        TClientAnchor a = TClientAnchor::CreateUnset();
        if (kind == 2 && from.Read && to.Read) {
            a = TClientAnchor::CreateFromAbsolute(type, from.Row + 1, EmuToPixels(from.RowOff), from.Col + 1,
                                                  EmuToPixels(from.ColOff), to.Row + 1, EmuToPixels(to.RowOff),
                                                  to.Col + 1, EmuToPixels(to.ColOff), &sizes, false);
        } else if (kind != 2 && cx > 0 && cy > 0) {
            int32_t row = from.Row + 1, col = from.Col + 1;
            int32_t dy = EmuToPixels(from.RowOff), dx = EmuToPixels(from.ColOff);
            if (kind == 0) {
                // The cell under the top-left point.
                const TClientAnchor corner = TClientAnchor::CreateFromSize(
                    TZvAnchorType::DontMoveAndDontResize, 1, 0, 1, 0, std::max(EmuToPixels(y), 0),
                    std::max(EmuToPixels(x), 0), &sizes);
                row = corner.Row2;
                col = corner.Col2;
                dy = corner.Dy2Pixels(sizes);
                dx = corner.Dx2Pixels(sizes);
            }
            a = TClientAnchor::CreateFromSize(type, std::max(row, 1), dy, std::max(col, 1), dx, EmuToPixels(cy),
                                              EmuToPixels(cx), &sizes);
        }
        if (a.IsSet()) {
            a = a.DecRowCol();
            a.CellAnchorKind = static_cast<TCellAnchorType>(kind);
            shape.Anchor = a;
        }
    } catch (const EZuraVezException&) {
        ReportInvalidDrawing(reader_, u"The anchor of the drawing object \"" + shape.Name +
                                          u"\" lies outside the sheet; the object has no anchor.");
    }
    if (frame) {
        frame->Anchor = shape.Anchor;
        frame->ObjId = static_cast<int32_t>(shapes.size()) + 1;
    }
    shapes.push_back(std::move(shape));
}

TBuiltShape TXlsxSheetObjectLoader::ReadDrawingObject(TSheet& sheet, int32_t depth, TXlsxGraphicFrameRecord*& frame,
                                                      std::vector<TRecordPtr<TXlsxGraphicFrameRecord>>& frames)
{
    TBuiltShape shape;
    const std::u16string element(reader_.GetLocalName());
    if (element == u"pic") {
        shape.ObjType = TBuiltObjType::Picture;
        shape.ShapeType = 75;
    } else if (element == u"grpSp") {
        shape.ObjType = TBuiltObjType::Group;
        shape.ShapeType = 0;
    } else if (element == u"graphicFrame") {
        shape.ObjType = TBuiltObjType::Chart;
        shape.ShapeType = 201;
    }
    if (element == u"sp") {
        shape.LinkText = TrimXlsxText(reader_.GetAttribute(u"textlink"));
        if (!reader_.GetAttributeAsBool(u"fLocksText", true))
            shape.TxoOptions &= static_cast<uint16_t>(~kTxoLockText);
    }
    // A connector and a group have no macro of their own.
    if (element == u"sp" || element == u"pic" || element == u"graphicFrame")
        shape.DrawingML.Macro = TrimXlsxText(reader_.GetAttribute(u"macro"));
    shape.IsConnector = element == u"cxnSp";
    TTransform transform;
    int32_t shapeId = -1;
    TRecordPtr<TXlsxGraphicFrameRecord> ownFrame;
    IFillStyle fill;
    ILineStyle line;
    TXlsxShapeStyle style;
    bool isCamera = false;
    std::u16string cameraRange;
    const std::u16string raw(reader_.GetRawTagName());
    // Walks the children down to the elements read; a member of a group
    // comes back here.
    std::vector<std::u16string> open{raw};
    if (!EnterChildren(reader_))
        return shape;
    while (!open.empty()) {
        if (reader_.AtEndTag(open.back())) {
            open.pop_back();
            continue;
        }
        const std::u16string_view name = reader_.GetLocalName();
        if (open.size() == 1 && element == u"grpSp" && IsObjectElement(name)) {
            if (depth + 1 < TSheetDrawingBuilder::MaxGroupDepth) {
                TXlsxGraphicFrameRecord* inner = nullptr;
                shape.Children.push_back(ReadDrawingObject(sheet, depth + 1, inner, frames));
            } else {
                reader_.SkipElement();
            }
        } else if (name == u"cNvPr") {
            shape.Name = std::u16string(reader_.GetAttribute(u"name"));
            shape.AltText = std::u16string(reader_.GetAttribute(u"descr"));
            shape.Hidden = reader_.GetAttributeAsBool(u"hidden", false);
            int32_t id = -1;
            shapeId = ParseXlsxObjectInt(reader_.GetAttribute(u"id"), id) ? id : -1;
            ReadShapeHyperlinks(shape);
        } else if ((name == u"stCxn" || name == u"endCxn") && shape.IsConnector) {
            int32_t id = -1, site = 0;
            if (!ParseXlsxObjectInt(reader_.GetAttribute(u"id"), id))
                id = -1;
            if (!ParseXlsxObjectInt(reader_.GetAttribute(u"idx"), site))
                site = 0;
            (name == u"stCxn" ? shape.StartShape : shape.EndShape) = id;
            (name == u"stCxn" ? shape.StartSite : shape.EndSite) = site;
            reader_.SkipElement();
        } else if (name == u"extLst" && open.size() > 1 && LocalNameOf(open.back()) == u"cNvPicPr") {
            open.emplace_back(reader_.GetRawTagName());
            if (!EnterChildren(reader_))
                open.pop_back();
        } else if (name == u"ext" && LocalNameOf(open.back()) == u"extLst" &&
                   reader_.GetAttribute(u"uri") == kCameraToolUri) {
            open.emplace_back(reader_.GetRawTagName());
            if (!EnterChildren(reader_))
                open.pop_back();
        } else if (name == u"cameraTool" && LocalNameOf(open.back()) == u"ext") {
            // A picture of cells: the range it shows, and the VML shape
            // older readers take it from.
            cameraRange = TrimXlsxText(reader_.GetAttribute(u"cellRange"));
            isCamera = true;
            const std::u16string_view spid = reader_.GetAttribute(u"spid");
            const size_t s = spid.rfind(u's');
            int32_t number = -1;
            if (s != std::u16string_view::npos && ParseXlsxObjectInt(spid.substr(s + 1), number) && number >= 0)
                shape.VmlShapeId = number;
            reader_.SkipElement();
        } else if (name == u"picLocks" || name == u"graphicFrameLocks") {
            shape.LockAspectRatio = reader_.GetAttributeAsBool(u"noChangeAspect", false);
            reader_.SkipElement();
        } else if (name == u"txBody" && open.size() == 1 && element == u"sp") {
            ReadShapeText(shape);
        } else if (name == u"xfrm") {
            ReadTransform(reader_, transform);
        } else if (name == u"prstGeom" || name == u"custGeom") {
            ReadShapeGeometry(shape, name == u"prstGeom" ? FindShapeTypeOfPreset(reader_.GetAttribute(u"prst")) : 0);
        } else if (name == u"blipFill" && open.size() == 1) {
            ReadPictureFill(shape);
        } else if (name == u"style" && open.size() == 1) {
            // Kept as written: its font reference gives the text its theme font.
            shape.DrawingML.StyleXml = reader_.ReadOuterXml();
            style = ReadStyleXml(shape.DrawingML.StyleXml);
        } else if (open.size() == 2 && IsShapePropertiesElement(LocalNameOf(open.back())) &&
                   (IsFillElement(name) || name == u"ln")) {
            if (name == u"ln")
                line = ReadLine(reader_);
            else
                fill = ReadFill(reader_, &blipPictures_);
        } else if (name == u"graphicData") {
            if (!ownFrame) {
                ownFrame = TXlsxGraphicFrameRecord::Create();
                ownFrame->DrawingPartName = reader_.CurrentPartName();
            }
            ownFrame->Uri = std::u16string(reader_.GetAttribute(u"uri"));
            if (ownFrame->Uri.find(u"/chart") == std::u16string::npos)
                shape.ObjType = TBuiltObjType::OfficeArt;
            open.emplace_back(reader_.GetRawTagName());
            if (!EnterChildren(reader_))
                open.pop_back();
        } else if (name == u"chart" && ownFrame && open.size() > 1) {
            ownFrame->RelationshipId = std::u16string(reader_.GetRelAttribute(u"id"));
            if (!ownFrame->RelationshipId.empty()) {
                try {
                    const TRelationship& rel = reader_.GetRelationship(ownFrame->RelationshipId);
                    ownFrame->PartName = rel.External ? rel.Target : ResolvePartTarget(reader_.CurrentPartName(), rel.Target);
                } catch (const Exception&) {
                    ReportInvalidDrawing(reader_, u"The chart \"" + ownFrame->RelationshipId + u"\" is not in the package.");
                }
            }
            reader_.SkipElement();
        } else if (name == u"webextensionref" && ownFrame && open.size() > 1) {
            // An Office add-in: its part and what hangs from it come along.
            const std::u16string id(reader_.GetRelAttribute(u"id"));
            std::unique_ptr<TPartsAndRelationships> parts;
            if (!id.empty()) {
                try {
                    parts = reader_.KeepRelatedPartById(id);
                } catch (const Exception&) {
                    ReportInvalidDrawing(reader_, u"The web extension \"" + id + u"\" is not in the package.");
                }
            }
            ownFrame->Extension = std::make_unique<TXlsxWebExtension>(reader_.ReadOuterXml(), std::move(parts));
        } else if (name == u"nvSpPr" || name == u"nvPicPr" || name == u"nvGrpSpPr" || name == u"nvCxnSpPr" ||
                   name == u"nvGraphicFramePr" || name == u"cNvPicPr" || name == u"cNvGraphicFramePr" ||
                   name == u"cNvCxnSpPr" ||
                   name == u"spPr" || name == u"grpSpPr" || name == u"graphic") {
            if (name == u"graphic" && !ownFrame) {
                ownFrame = TXlsxGraphicFrameRecord::Create();
                ownFrame->DrawingPartName = reader_.CurrentPartName();
            }
            open.emplace_back(reader_.GetRawTagName());
            if (!EnterChildren(reader_))
                open.pop_back();
        } else {
            reader_.SkipElement();
        }
    }
    shape.FileShapeId = shapeId;
    if (isCamera && shape.ObjType == TBuiltObjType::Picture) {
        shape.PictureOptions |= kPictureCamera;
        if (!cameraRange.empty())
            shape.PictureFormula = PictureFormulaTokens(sheet, cameraRange, shape.Name);
    }
    SetShapeFill(shape, std::move(fill), std::move(line), style);
    if (transform.Read) {
        shape.ChildRect = Rect(transform.X, transform.Y, transform.Cx, transform.Cy);
        shape.HasChildRect = depth > 0;
        shape.FlipH = transform.FlipH;
        shape.FlipV = transform.FlipV;
        shape.Rotation = transform.Rotation;
    }
    if (shape.ObjType == TBuiltObjType::Group) {
        // The group's own space, where its members' rectangles lie.
        shape.GroupSpace = transform.HasChild ? Rect(transform.ChX, transform.ChY, transform.ChCx, transform.ChCy)
                                              : Rect(transform.X, transform.Y, transform.Cx, transform.Cy);
    }
    if (ownFrame) {
        ownFrame->Name = shape.Name;
        ownFrame->ShapeId = shapeId;
        frame = ownFrame.get();
        frames.push_back(std::move(ownFrame));
    }
    return shape;
}

void TXlsxSheetObjectLoader::ReadShapeHyperlinks(TBuiltShape& shape)
{
    const std::u16string raw(reader_.GetRawTagName());
    if (!EnterChildren(reader_))
        return;
    while (!reader_.AtEndTag(raw)) {
        const std::u16string_view name = reader_.GetLocalName();
        if (name == u"hlinkClick")
            shape.ClickHyperlink = ReadDrawingHyperlink(reader_);
        else if (name == u"hlinkHover")
            shape.DrawingML.HoverTarget = ReadDrawingHyperlink(reader_).Target;
        else
            reader_.SkipElement();
    }
}

void TXlsxSheetObjectLoader::ReadShapeGeometry(TBuiltShape& shape, int32_t presetType)
{
    const std::u16string xml = ShapeGeomXml(reader_.ReadOuterXml());
    IShapeGeom geometry;
    try {
        geometry = ReadShapeGeomXml(xml);
    } catch (const Exception&) {
        ReportInvalidDrawing(reader_, u"The geometry of the drawing object \"" + shape.Name +
                                          u"\" does not read; it is left out.");
        return;
    }
    shape.DrawingML.GeometryXml = xml;
    if (presetType <= 0 || presetType >= 0x1000)
        return;
    if (shape.ObjType != TBuiltObjType::Picture)
        shape.ShapeType = static_cast<uint16_t>(presetType);
    shape.Options = AdjustOptions(*geometry, shape.ShapeType);
}

TXlsxShapeStyle TXlsxSheetObjectLoader::ReadStyleXml(const std::u16string& xml)
{
    try {
        return ReadShapeStyleXml(xml);
    } catch (const Exception&) {
        ReportInvalidDrawing(reader_, u"A shape style does not read; the shape keeps no theme style.");
    }
    return {};
}

void TXlsxSheetObjectLoader::ReadPictureFill(TBuiltShape& shape)
{
    // A picture's bytes go to the blip store, which the fill then names.
    const bool picture = shape.ObjType == TBuiltObjType::Picture;
    std::u16string embedId;
    TRef<TBlipFill> fill = ReadBlipFill(reader_, picture ? nullptr : &blipPictures_, &embedId);
    if (picture) {
        shape.BlipIndex = PictureBlip(embedId);
        fill->Blip.BlipIndex = shape.BlipIndex > 0 ? shape.BlipIndex : -1;
        if (fill->SourceRect.HasValue()) {
            const TDrawingRelativeRect& crop = fill->SourceRect.GetValue();
            shape.Crop = {CropOf(crop.Top), CropOf(crop.Bottom), CropOf(crop.Left), CropOf(crop.Right)};
        }
    }
    shape.PictureFill = std::move(fill);
}

} // namespace zv

namespace zv {

void TXlsxSheetObjectLoader::ReadShapeText(TBuiltShape& shape)
{
    std::u16string anchor;
    std::vector<TDrawingTextParagraph> paragraphs;
    const std::u16string raw(reader_.GetRawTagName());
    if (EnterChildren(reader_))
        while (!reader_.AtEndTag(raw)) {
            const std::u16string_view name = reader_.GetLocalName();
            if (name == u"p") {
                paragraphs.push_back(ReadTextParagraph(reader_));
                continue;
            }
            if (name == u"bodyPr") {
                anchor = reader_.GetAttribute(u"anchor");
                shape.DrawingML.RotateTextWithShape = !reader_.GetAttributeAsBool(u"upright", false);
                // Vertical text as the TXO turns it: right, left, stacked.
                const std::u16string_view vert = reader_.GetAttribute(u"vert");
                shape.TextRotation = vert == u"vert" || vert == u"eaVert" ? 3
                                     : vert == u"vert270"                 ? 2
                                     : vert.starts_with(u"wordArtVert")   ? 1
                                                                          : 0;
                const std::u16string body(reader_.GetRawTagName());
                if (EnterChildren(reader_))
                    while (!reader_.AtEndTag(body)) {
                        shape.FitShapeToText = shape.FitShapeToText || reader_.GetLocalName() == u"spAutoFit";
                        reader_.SkipElement();
                    }
                continue;
            }
            reader_.SkipElement();
        }
    TDrawingRichString text;
    text.SetParagraphs(std::move(paragraphs));
    // Only a body with text makes a text box: an empty txBody is what every
    // shape is written with.
    if (text.GetText().empty())
        return;
    TDrawingTextContext context;
    context.DefaultFont = workbook_.Globals->GetDefaultFont();
    if (auto theme = std::dynamic_pointer_cast<TThemeRecord>(workbook_.Globals->ThemeData); theme && theme->Theme)
        context.Fonts = theme->Theme->GetElements()->GetFontScheme().get();
    AddText(shape, text.ToRichString(context, nullptr));
    shape.TxoOptions = static_cast<uint16_t>((shape.TxoOptions & kTxoLockText) | TxoAlignment(text, anchor));
}

} // namespace zv
