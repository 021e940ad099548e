// DrawingML drawing parts of a sheet (xdr:wsDr): the anchors with their
// pictures, shapes, connectors, groups and graphic frames.
#include <cmath>
#include <optional>
#include <tuple>

#include "containers/PackageReader.h"
#include "core/QuotedText.h"
#include "core/RowColSize.h"
#include "core/ZuraVezException.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/ExtensionPlaceholders.h"
#include "drawingmodel/theme/FillStyle.h"
#include "drawingmodel/geometry/PresetShapeNames.h"
#include "drawingmodel/theme/ThemeRecord.h"
#include "model/WorkbookGlobals.h"
#include "model/Workbook.h"
#include "model/Sheet.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxDrawingReader.h"
#include "openxml/XlsxShapeProperties.h"
#include "openxml/XlsxSheetObjects.h"
#include "openxml/XmlNames.h"
#include "platform/Exception.h"
#include "openxml/XmlChildren.h"

namespace zv {

namespace {

// Shape options the loader sets.
constexpr uint16_t kOptTextLeft = 129, kOptTextTop = 130, kOptTextRight = 131, kOptTextBottom = 132;
constexpr uint16_t kOptWrapText = 133, kOptAnchorText = 135;
// In the boolean options the low 16 bits hold values and the high 16 bits tell which of them are
// in use.
constexpr uint16_t kOptShadowBooleans = 575;
constexpr uint16_t kOptShapeBooleans = 831;
constexpr uint16_t kOptBlackWhiteMode = 0x304;

// EMU to whole pixels at 96 dpi.
int32_t AnchorEmuToPixels(int64_t emu)
{
    // An inch is 914400 EMU, so a pixel at 96 dpi is 9525: 19050 gives 2 and 14288 gives 2 as
    // well. The clamp comes before the cast because casting a double outside the int32 range is
    // undefined.
    const double px = std::nearbyint(static_cast<double>(emu) / 9525.0);
    return static_cast<int32_t>(std::clamp(px, -2147483647.0, 2147483647.0));
}

// Saturates at the int32 limits, so an oversized value does not wrap round to the other sign.
int32_t ClampToInt(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Empty text is 0 without a report. Text that does not parse is also 0 but is reported, so one bad
// number does not cost the object.
int64_t Coordinate(TOpenXmlReader& reader, std::u16string_view text)
{
    try {
        return text.empty() ? 0 : ParseXmlCoordinate(TrimXlsxText(text));
    } catch (const Exception&) {
        ReportInvalidDrawing(reader, u"Invalid coordinate \"" + std::u16string(text) + u"\"; 0 is used.");
        return 0;
    }
}

// The default stands in only for a missing or empty attribute. One that is present but does not
// parse gives 0 from Coordinate, not def.
int64_t CoordinateAttribute(TOpenXmlReader& reader, std::u16string_view name, int64_t def = 0)
{
    const std::u16string_view text = reader.GetAttribute(name);
    return text.empty() ? def : Coordinate(reader, text);
}

// The a:bodyPr settings a binary shape keeps as options: the text margins,
// wrapping and the text anchor; each only where it differs from the default.
void AddTextBodyOptions(TOpenXmlReader& reader, std::vector<std::pair<uint16_t, uint32_t>>& options)
{
    // The body starts with its default insets and passes them as the fallback, so a missing
    // attribute compares equal to the default below and adds no option.
    TBodyPr body;
    body.LeftInset = CoordinateAttribute(reader, u"lIns", body.LeftInset);
    body.TopInset = CoordinateAttribute(reader, u"tIns", body.TopInset);
    body.RightInset = CoordinateAttribute(reader, u"rIns", body.RightInset);
    body.BottomInset = CoordinateAttribute(reader, u"bIns", body.BottomInset);
    body.TextAnchor = TBodyPr::AnchorFromName(std::u16string(reader.GetAttribute(u"anchor")));
    body.AnchorCenter = reader.GetAttributeAsBool(u"anchorCtr", false);
    // Only "none" turns wrapping off; a missing or unknown value leaves it on.
    body.Wrap = reader.GetAttribute(u"wrap") != u"none";
    const TBodyPr defaults;
    const std::tuple<uint16_t, int64_t, int64_t> insets[] = {
        {kOptTextLeft, body.LeftInset, defaults.LeftInset},
        {kOptTextTop, body.TopInset, defaults.TopInset},
        {kOptTextRight, body.RightInset, defaults.RightInset},
        {kOptTextBottom, body.BottomInset, defaults.BottomInset}};
    // The comparison uses the value as read and the clamp follows it, so a left inset of -100
    // still adds option 129, with the value 0. The options are unsigned and have no room for
    // negative margins.
    for (const auto& [id, value, def] : insets)
        if (value != def)
            options.emplace_back(id, static_cast<uint32_t>(std::clamp<int64_t>(value, 0, INT32_MAX)));
    if (!body.Wrap)
        options.emplace_back(kOptWrapText, 2);  // none
    if (body.GetAnchorText() != 0)
        options.emplace_back(kOptAnchorText, static_cast<uint32_t>(body.GetAnchorText()));
}

// One corner of an anchor: a cell and the offsets into it in EMU. Read tells a corner that was
// given from one left out, which the zero row and column alone could not.
struct TMarker {
    bool Read = false;
    int32_t Row = 0;  // 0-based as written
    int32_t Col = 0;
    int64_t RowOff = 0;
    int64_t ColOff = 0;
};

// Fills m from a from or to element and leaves the reader behind it. Bad or missing cells are
// reported and become 0, so reading a marker does not fail on account of its cells.
void ReadMarker(TOpenXmlReader& reader, TMarker& m)
{
    m.Read = true;
    const std::u16string raw(reader.GetRawTagName());
    // These tell whether the cell was given at all, not whether it was readable; an unreadable one
    // sets them too, so it is not reported a second time as missing.
    bool hasRow = false, hasCol = false;
    // A cell missing is the first one, as one that does not read.
    const auto checkCell = [&] {
        // One report covers both cells: when row and column are both missing, it names the row.
        if (!hasRow || !hasCol)
            ReportInvalidDrawing(reader, u"The anchor of a drawing object gives no " +
                                             std::u16string(hasRow ? u"column" : u"row") + u"; 0 is used.");
    };
    if (!EnterChildren(reader)) {
        checkCell();
        return;
    }
    while (!reader.AtEndTag(raw)) {
        // Copied because ReadValue moves the reader to the next tag before the name is compared.
        const std::u16string name(reader.GetLocalName());
        // An empty col or row element does not count as given, so checkCell reports it as missing.
        if (reader.IsEmptyElement()) {
            reader.NextTag();
            continue;
        }
        const std::u16string value = reader.ReadValue();
        int32_t n = 0;
        if (name == u"col" || name == u"row") {
            // A cell that does not read is the first one; the object stays.
            if (!ParseXlsxObjectInt(value, n)) {
                ReportInvalidDrawing(reader, u"The anchor " + name + u" \"" + ClipQuotedText(value) +
                                                 u"\" of a drawing object does not read; 0 is used.");
                // Set again because a failed parse is not relied on to leave n at zero.
                n = 0;
            }
            (name == u"col" ? m.Col : m.Row) = n;
            (name == u"col" ? hasCol : hasRow) = true;
        } else if (name == u"colOff")
            m.ColOff = Coordinate(reader, value);
        else if (name == u"rowOff")
            m.RowOff = Coordinate(reader, value);
    }
    checkCell();
}

// The rectangle of an xfrm: offset and extent, and a group's child space;
// the mirroring and the rotation in degrees.
struct TTransform {
    // Stays false when the object has no xfrm; FinishObject then leaves rectangle, mirroring and
    // rotation of the shape alone.
    bool Read = false;
    bool FlipH = false;
    bool FlipV = false;
    // Keeps the sign and lies strictly between -360 and 360: a rot of 5400000 gives 90, 27000000
    // (450 degrees) gives 90 too, and -5400000 gives -90.
    double Rotation = 0;
    // Offset and extent in EMU, as are the four child values below.
    int64_t X = 0, Y = 0, Cx = 0, Cy = 0;
    // Set by either chOff or chExt; when only one is given, the values of the other stay 0.
    bool HasChild = false;
    int64_t ChX = 0, ChY = 0, ChCx = 0, ChCy = 0;
};

// Takes the attributes of the xfrm before entering its children, since moving the reader loses
// them. Serves shapes and graphic frames alike.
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
        // The branches above only read attributes and do not move the reader, so this one skip
        // advances past known and unknown children alike.
        reader.SkipElement();
    }
}

// Turns an offset and extent into left, top, right and bottom: 100, 200, 50, 60 gives 100, 200,
// 150, 260. The far edges are added in 64 bits and clamped afterwards, so a sum beyond int32
// saturates.
std::array<int32_t, 4> Rect(int64_t x, int64_t y, int64_t cx, int64_t cy)
{
    return {ClampToInt(x), ClampToInt(y), ClampToInt(x + cx), ClampToInt(y + cy)};
}

// The one bit of TxoOptions that ReadShapeText keeps when it writes the alignment bits.
constexpr uint16_t kTxoLockText = 0x0200;
// OfficeArt shape types of the objects that are not drawn shapes.
constexpr uint16_t kShapeTypePictureFrame = 75;
constexpr uint16_t kShapeTypeGroup = 0;
// The starting type of every graphic frame, also of one that turns out to hold a slicer or a
// timeline.
constexpr uint16_t kShapeTypeChartFrame = 201;
// The extension of a shape's properties that tells whether its shadow is
// hidden behind it (a14:shadowObscured).
constexpr std::u16string_view kShadowObscuredUri = u"{53640926-AAD7-44D8-BBD7-CCE9431645EC}";

// The black-and-white rendering of a:spPr bwMode; 0 for "clr" and unknown.
uint32_t BlackWhiteMode(std::u16string_view name)
{
    // The order matters, as the result is the position plus one: "auto" is 1, "gray" is 2 and
    // "hidden" is 10.
    static constexpr std::u16string_view names[] = {u"auto",     u"gray",     u"ltGray",     u"invGray", u"grayWhite",
                                                   u"blackGray", u"blackWhite", u"black", u"white",   u"hidden"};
    for (size_t i = 0; i < std::size(names); ++i)
        if (names[i] == name)
            return static_cast<uint32_t>(i + 1);
    return 0;
}
constexpr uint16_t kPictureCamera = 0x0080;
// The extension of a shape's non-visual properties that names the VML shape
// standing for it in older readers (a14:compatExt).
constexpr std::u16string_view kCompatExtUri = u"{63B3BB69-23CF-44E3-9099-C40C66FF867C}";
// The extension of a picture's non-visual properties that makes it a
// picture of cells (a14:cameraTool).
constexpr std::u16string_view kCameraToolUri = u"{84589F7E-364E-4C9E-8A38-B11213B215E9}";

// The kind of object extension a graphic frame's data holds: a slicer (a
// table slicer inside a choice that requires the 2012 slicer namespace),
// a timeline; 0 for any other graphic.
int32_t FrameExtensionKind(std::u16string_view uri, std::u16string_view choiceNamespace)
{
    // The same uri serves both slicer kinds, so only the namespace required by the enclosing
    // choice tells them apart. A slicer outside such a choice counts as a plain one.
    if (uri == u"http://schemas.microsoft.com/office/drawing/2010/slicer")
        return choiceNamespace == u"http://schemas.microsoft.com/office/drawing/2012/slicer"
                   ? TXlsxObjectExtension::TableSlicer
                   : TXlsxObjectExtension::Slicer;
    if (uri == u"http://schemas.microsoft.com/office/drawing/2012/timeslicer")
        return TXlsxObjectExtension::Timeline;
    // Zero makes ReadGraphic look for a chart or a web extension instead of keeping the XML as
    // written.
    return 0;
}

// The TXO alignment bits of a DrawingML text: horizontal from the first
// paragraph, vertical from the body's anchor.
uint16_t TxoAlignment(const TDrawingRichString& text, std::u16string_view anchor)
{
    // Left is the start value and also holds for a text without paragraphs or with an alignment
    // not listed below.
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
    // Both codes are at most 7 and take three bits, the horizontal from bit 1 and the vertical
    // from bit 4. Centred text at the bottom is 2 << 1 | 3 << 4 = 52; left text at the top is 18.
    return static_cast<uint16_t>(h << 1 | v << 4);
}

// A side of the crop in 1/65536 of the picture.
int32_t CropOf(double fraction)
{
    // A NaN passes through std::clamp unchanged and casting it is undefined, so it is caught here
    // first.
    if (!std::isfinite(fraction))
        return 0;
    // A quarter of the picture, 0.25, gives 16384. Negative fractions are kept.
    return static_cast<int32_t>(std::clamp(std::nearbyint(fraction * 65536), -2147483648.0, 2147483647.0));
}

// Condenses the parsed style into the indices and colours that the fill, line and effect functions
// take. A reference that is not present keeps the start values of refs.
TShapeStyleRefs StyleRefsOf(const TXlsxShapeStyle& style)
{
    TShapeStyleRefs refs;
    const auto take = [](const TShapeStyleReference& ref, int32_t base, int32_t& index, TDrawingColor& color) {
        if (!ref.Present)
            return;
        // A background fill is numbered in the same index as the others, shifted by the base;
        // lines and effects pass 0 because they have no such second list.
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
    // A negative index stands for no reference, so the shape gets a fill only when its own
    // properties or its style named one. The line follows the same rule.
    if (fill || refs.FillIndex >= 0)
        shape.ShapeFill = ShapeFillFromStyle(std::move(fill), refs);
    if (line || refs.LineIndex >= 0)
        shape.ShapeLine = ShapeLineFromStyle(std::move(line), refs);
    // Set without a condition and from the style alone; effects written in the shape's own
    // properties are kept as XML by ReadShapePropertiesElement.
    shape.ShapeEffects = ShapeEffectsFromStyle(refs);
}

// The object elements of an anchor or a group, as their shape starts.
bool StartObject(int32_t element, TBuiltShape& shape)
{
    // Serves both as set-up and as test: an unknown element gives false and leaves the shape
    // untouched.
    switch (element) {
    case xn::sp:
    // Shapes and connectors keep the type they start with until ReadShapeGeometry finds a preset.
    case xn::cxnSp: return true;
    case xn::pic:
        shape.ObjType = TBuiltObjType::Picture;
        shape.ShapeType = kShapeTypePictureFrame;
        return true;
    case xn::grpSp:
        shape.ObjType = TBuiltObjType::Group;
        shape.ShapeType = kShapeTypeGroup;
        return true;
    case xn::graphicFrame:
        // A frame starts as a chart; ReadGraphic changes it when the uri of its data names none.
        shape.ObjType = TBuiltObjType::Chart;
        shape.ShapeType = kShapeTypeChartFrame;
        return true;
    default: return false;
    }
}

// The level at which a drawing part takes the choices of mc:AlternateContent,
// restored when the part is read. Web extensions keep to their fallback:
// its picture is what this reader shows of an add-in.
class TDrawingPartLevel {
public:
    explicit TDrawingPartLevel(TOpenXmlReader& reader) : reader_(reader)
    {
        reader_.PushFileFormat(TExcelFileFormat::v2013);
        reader_.SetDeclinedNamespace(u"/office/webextensions/webextension/2010/11");
    }
    ~TDrawingPartLevel()
    {
        // The declined namespace is cleared, not set back to an earlier one, so only one of these
        // may be alive on a reader at a time. The file format is a stack and pops to what it was.
        reader_.SetDeclinedNamespace({});
        reader_.PopFileFormat();
    }
    // A copy would pop the file format a second time when it is destroyed.
    TDrawingPartLevel(const TDrawingPartLevel&) = delete;
    TDrawingPartLevel& operator=(const TDrawingPartLevel&) = delete;

private:
    TOpenXmlReader& reader_;
};

// The children of the element at the reader that are in the namespace
// arrive under their local names while it is read.
class TDefaultNamespace {
public:
    // The former namespace is copied before the body changes it.
    TDefaultNamespace(TOpenXmlReader& reader, TOpenXmlUri ns) : reader_(reader), saved_(reader.DefaultNamespace())
    {
        reader_.SetDefaultNamespace(std::u16string(reader_.Namespaces().Get(ns)));
    }
    // Because the namespace found is put back, these nest: the drawing's namespace holds for the
    // whole part, and DrawingML's takes over inside shape properties and connections.
    ~TDefaultNamespace() { reader_.SetDefaultNamespace(saved_); }
    TDefaultNamespace(const TDefaultNamespace&) = delete;
    TDefaultNamespace& operator=(const TDefaultNamespace&) = delete;

private:
    TOpenXmlReader& reader_;
    std::u16string saved_;
};

// Run settings a text object has no place for.
bool HoldsLinksOrHighlights(const TDrawingRichString& text)
{
    // Stops at the first run that has such a setting. ReadShapeText then keeps the DrawingML text
    // beside the plain one.
    for (int32_t i = 0; i < text.ParagraphCount(); ++i)
        for (const TDrawingTextRun& run : text.GetParagraph(i).Runs) {
            const TDrawingTextProperties& p = run.Properties;
            if (HasLinkSettings(p.HlinkClick) || HasLinkSettings(p.HlinkMouseOver) || p.Highlight.HasValue())
                return true;
        }
    return false;
}

bool IsXlsxObjectElement(int32_t token)
{
    // StartObject runs on a throwaway shape, so the elements recognised here and those it can
    // start are one list.
    TBuiltShape unused;
    return StartObject(token, unused);
}

} // namespace

// Appends the objects of the open drawing part to shapes and the records of its graphic frames to
// frames. ReadAnchor numbers frames by the size of shapes, so the caller's vector must not be
// reordered in between.
void TXlsxSheetObjectLoader::ReadDrawingPart(TSheet& sheet, std::vector<TBuiltShape>& shapes,
                                             std::vector<TRecordPtr<TXlsxGraphicFrameRecord>>& frames)
{
    // Objects are told apart by their names in the drawing's namespace.
    TDefaultNamespace drawing(reader_, TOpenXmlUri::SpreadsheetDrawing);
    TDrawingPartLevel level(reader_);
    ForEachXlsxRoot(reader_, u"wsDr", [&] {
        // The name of the root is kept to find its end tag, as the anchors in between move the
        // reader.
        const std::u16string raw(reader_.GetRawTagName());
        if (!EnterChildren(reader_))
            return;
        while (!reader_.AtEndTag(raw)) {
            const std::u16string_view name = reader_.GetLocalName();
            // The number handed on counts the cell corners an anchor has: two, one or none.
            // ReadAnchor uses it to choose the children it accepts and stores it as the anchor's
            // kind.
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

// Reads one anchor in two stages: the children are gathered in whatever order they come, then the
// anchor is built and the shape appended. An anchor without an object adds nothing, while an
// object whose anchor fails is still added.
void TXlsxSheetObjectLoader::ReadAnchor(TSheet& sheet, int32_t kind, std::vector<TBuiltShape>& shapes,
                                        std::vector<TRecordPtr<TXlsxGraphicFrameRecord>>& frames)
{
    // Taken before EnterChildren, which moves the reader off the attributes of the anchor.
    const std::u16string_view editAs = reader_.GetAttribute(u"editAs");
    TZvAnchorType type = kind == 0 ? TZvAnchorType::DontMoveAndDontResize
                         : kind == 1 ? TZvAnchorType::MoveDontResize
                                     : TZvAnchorType::MoveAndResize;
    // editAs counts for two-cell anchors only; without it, or with another value, the object moves
    // and resizes with its cells.
    if (kind == 2 && editAs == u"absolute")
        type = TZvAnchorType::DontMoveAndDontResize;
    else if (kind == 2 && editAs == u"oneCell")
        type = TZvAnchorType::MoveDontResize;
    const std::u16string raw(reader_.GetRawTagName());
    if (!EnterChildren(reader_))
        return;
    TMarker from, to;
    int64_t cx = 0, cy = 0, x = 0, y = 0;
    // Both flags are true unless clientData says otherwise, also when that element is missing.
    bool hasObject = false, locked = true, print = true;
    TBuiltShape shape;
    // Not owned: the record lives in frames, and this pointer stays null unless the anchor's own
    // object is a graphic frame.
    TXlsxGraphicFrameRecord* frame = nullptr;
    while (!reader_.AtEndTag(raw)) {
        const std::u16string_view name = reader_.GetLocalName();
        // Each kind accepts only its own children, so a stray one, such as a to in a one-cell
        // anchor, falls through to the skip.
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
        } else if (IsXlsxObjectElement(reader_.TagToken()) && !hasObject) {
            // An anchor carries one object; any further one in it is skipped.
            hasObject = true;
            shape = ReadDrawingObject(sheet, 0, frame, frames);
        } else {
            reader_.SkipElement();
        }
    }
    // A form control's VML shape stands for it, with its state.
    if (!hasObject || shape.DoublesVmlShape)
        return;
    // The client data may follow the object in the file, so its flags are applied after the loop.
    shape.Locked = locked;
    // An object that only stands for one this format cannot hold is not printed.
    shape.Print = print && !(frame && frame->Extension && frame->Extension->Kind != 0 && !frame->Extension->Xml.empty());
    IRowColSize& sizes = Sizes(sheet);
    try {
        // Starts unset so that missing corners or a missing size can be told from a built anchor
        // below.
        TClientAnchor a = TClientAnchor::CreateUnset();
        if (kind == 2 && from.Read && to.Read) {
            a = TClientAnchor::CreateFromAbsolute(type, from.Row + 1, AnchorEmuToPixels(from.RowOff), from.Col + 1,
                                                  AnchorEmuToPixels(from.ColOff), to.Row + 1, AnchorEmuToPixels(to.RowOff),
                                                  to.Col + 1, AnchorEmuToPixels(to.ColOff), &sizes, false);
        } else if (kind != 2 && cx > 0 && cy > 0) {
            // The markers count from 0 and the anchor functions take cells from 1, hence the
            // increments. A one-cell anchor without a from marker starts at the first cell.
            int32_t row = from.Row + 1, col = from.Col + 1;
            int32_t dy = AnchorEmuToPixels(from.RowOff), dx = AnchorEmuToPixels(from.ColOff);
            if (kind == 0) {
                // The cell under the top-left point.
                const TClientAnchor corner = TClientAnchor::CreateFromSize(
                    TZvAnchorType::DontMoveAndDontResize, 1, 0, 1, 0, std::max(AnchorEmuToPixels(y), 0),
                    std::max(AnchorEmuToPixels(x), 0), &sizes);
                // That anchor runs from the sheet's origin to the point, so its second corner is
                // where the object begins. An offset of 95250 by 19050 EMU makes it 10 pixels wide
                // and 2 high.
                row = corner.Row2;
                col = corner.Col2;
                dy = corner.Dy2Pixels(sizes);
                dx = corner.Dx2Pixels(sizes);
            }
            // Height goes before width. A negative cell is raised to the first one: a row written
            // as -3 becomes -2 above and 1 here.
            a = TClientAnchor::CreateFromSize(type, std::max(row, 1), dy, std::max(col, 1), dx, AnchorEmuToPixels(cy),
                                              AnchorEmuToPixels(cx), &sizes);
        }
        if (a.IsSet()) {
            // Takes back the increments made for the anchor functions: a row written as 4 was
            // passed as 5 and is stored as 4.
            a = a.DecRowCol();
            a.CellAnchorKind = static_cast<TCellAnchorType>(kind);
            shape.Anchor = a;
        } else {
            ReportInvalidDrawing(reader_, u"The anchor of the drawing object \"" + shape.Name +
                                              u"\" lacks its corners or size; the object has no anchor.");
        }
    } catch (const EZuraVezException&) {
        // The throw left shape.Anchor unassigned, and the object is still added below.
        ReportInvalidDrawing(reader_, u"The anchor of the drawing object \"" + shape.Name +
                                          u"\" lies outside the sheet; the object has no anchor.");
    }
    // Done after the anchor is settled, so the record receives the same one as the shape, or none.
    if (frame) {
        frame->Anchor = shape.Anchor;
        // The number is the place the shape is about to take, counted from 1: with three shapes
        // already there it is 4. It therefore has to come before the push_back.
        frame->ObjId = static_cast<int32_t>(shapes.size()) + 1;
    }
    // Keyed by the index of the shape not yet appended. The rectangle keeps the EMU values, which
    // the pixel anchor rounds; the offset is held at 0 or more as in the anchor.
    if (kind == 0 && cx > 0 && cy > 0)
        absoluteRects_[shapes.size()] = {std::max<int64_t>(x, 0), std::max<int64_t>(y, 0), cx, cy};
    shapes.push_back(std::move(shape));
}

// What is gathered while one object's element is read, before the shape is
// finished from it.
struct TXlsxSheetObjectLoader::TObjectRead {
    // Binds references to the caller's sheet and frame list, so the object must not outlive the
    // call of ReadDrawingObject that makes it.
    TObjectRead(TSheet& sheet, int32_t depth, std::vector<TRecordPtr<TXlsxGraphicFrameRecord>>& frames,
                int32_t element)
        : Sheet(sheet), Depth(depth), Frames(frames), Element(element)
    {
    }
    TSheet& Sheet;
    // 0 for the object of an anchor, one more for each group around it.
    int32_t Depth;
    std::vector<TRecordPtr<TXlsxGraphicFrameRecord>>& Frames;
    int32_t Element;  // xn::sp, xn::pic, ...
    TBuiltShape Shape;
    TTransform Transform;
    // Stays -1 when no cNvPr is met.
    int32_t ShapeId = -1;
    // Created by ReadGraphic only, and owned here until ReadDrawingObject moves it into Frames.
    TRecordPtr<TXlsxGraphicFrameRecord> Frame;
    // Fill, line and style wait here because they arrive in separate children and are combined
    // only in FinishObject.
    IFillStyle Fill;
    ILineStyle Line;
    TXlsxShapeStyle Style;
    bool IsCamera = false;
    std::u16string CameraRange;
    uint32_t BlackWhite = 0;
    // Optional because a stated false still writes an option, with only the use bit, while an
    // absent setting writes none.
    std::optional<uint32_t> ShadowObscured;
    bool PreferRelativeResize = true;
};

// Reads the object element at the reader, calling itself through ReadGroupMember for the members
// of a group. The caller's frame pointer is set only if this object itself holds a graphic.
TBuiltShape TXlsxSheetObjectLoader::ReadDrawingObject(TSheet& sheet, int32_t depth, TXlsxGraphicFrameRecord*& frame,
                                                      std::vector<TRecordPtr<TXlsxGraphicFrameRecord>>& frames)
{
    TObjectRead o(sheet, depth, frames, reader_.TagToken());
    StartObject(o.Element, o.Shape);
    // The attributes come first, since the loop over the children moves the reader away from them.
    ReadObjectAttributes(o);
    ForEachChild(reader_, [&] { ReadObjectChild(o); });
    FinishObject(o);
    // The record is handed over after FinishObject, which still writes the name and id into it.
    // The bare pointer is taken before the move empties o.Frame.
    if (o.Frame) {
        frame = o.Frame.get();
        frames.push_back(std::move(o.Frame));
    }
    // The shape is a member and not a local variable, so without std::move it would be copied.
    return std::move(o.Shape);
}

void TXlsxSheetObjectLoader::ReadObjectAttributes(TObjectRead& o)
{
    TBuiltShape& shape = o.Shape;
    if (o.Element == xn::sp) {
        shape.LinkText = TrimXlsxText(reader_.GetAttribute(u"textlink"));
        // The lock bit is cleared only on an explicit false; otherwise it stays as the shape
        // started.
        if (!reader_.GetAttributeAsBool(u"fLocksText", true))
            shape.TxoOptions &= static_cast<uint16_t>(~kTxoLockText);
    }
    shape.IsConnector = o.Element == xn::cxnSp;
    // A connector and a group have no macro of their own, and are published.
    shape.Published = true;
    // For these elements a missing fPublished means not published, which replaces the value set
    // above.
    if (o.Element == xn::sp || o.Element == xn::pic || o.Element == xn::graphicFrame) {
        shape.DrawingML.Macro = TrimXlsxText(reader_.GetAttribute(u"macro"));
        shape.Published = reader_.GetAttributeAsBool(u"fPublished", false);
    }
}

// Sends one child to its reader. Every path must leave the reader behind the child, as
// ForEachChild goes on from there.
void TXlsxSheetObjectLoader::ReadObjectChild(TObjectRead& o)
{
    const int32_t token = reader_.TagToken();
    // Checked before the switch, so object elements count as members only inside a group;
    // elsewhere they are skipped at the end.
    if (o.Element == xn::grpSp && IsXlsxObjectElement(token)) {
        ReadGroupMember(o);
        return;
    }
    switch (token) {
    case xn::nvSpPr:
    case xn::nvPicPr:
    case xn::nvGrpSpPr:
    case xn::nvCxnSpPr:
    case xn::nvGraphicFramePr: ForEachChild(reader_, [&] { ReadNonVisualChild(o); }); return;
    case xn::spPr:
    case xn::grpSpPr: ReadShapePropertiesElement(o); return;
    case xn::xfrm: ReadTransform(reader_, o.Transform); return;  // a graphic frame's
    case xn::style:
        // Kept as written: its font reference gives the text its theme font.
        o.Shape.DrawingML.StyleXml = reader_.ReadOuterXml();
        // ReadOuterXml has already moved past the element, so the style is parsed from the kept
        // text and not from the reader.
        o.Style = ReadStyleXml(o.Shape.DrawingML.StyleXml);
        return;
    case xn::txBody:
        // Only an xdr:sp takes text; a body in any other object is skipped.
        if (o.Element == xn::sp) {
            ReadShapeText(o.Shape);
            return;
        }
        break;
    case xn::blipFill: ReadPictureFill(o.Shape); return;
    case xn::a_graphic:
    case xn::a_s_graphic: ReadGraphic(o); return;
    default: break;
    }
    reader_.SkipElement();
}

void TXlsxSheetObjectLoader::ReadGroupMember(TObjectRead& o)
{
    // The depth limit bounds the recursion through ReadDrawingObject. A member at the limit is
    // passed over with its whole subtree and without a report.
    if (o.Depth + 1 >= TSheetDrawingBuilder::MaxGroupDepth) {
        reader_.SkipElement();
        return;
    }
    // The pointer is not used further: the nested call has already put the record into o.Frames.
    // Anchor and ObjId are filled in by ReadAnchor only, for a frame that is the anchor's own
    // object.
    TXlsxGraphicFrameRecord* inner = nullptr;
    o.Shape.Children.push_back(ReadDrawingObject(o.Sheet, o.Depth + 1, inner, o.Frames));
}

// Handles the parts of an nv... element: the common properties, and the settings specific to
// pictures, frames and connectors. Unknown ones are skipped.
void TXlsxSheetObjectLoader::ReadNonVisualChild(TObjectRead& o)
{
    switch (reader_.TagToken()) {
    case xn::cNvPr: ReadNonVisualProps(o); return;
    case xn::cNvPicPr:
        // Absent: resizing keeps to the picture's own size.
        o.PreferRelativeResize = reader_.GetAttributeAsBool(u"preferRelativeResize", true);
        ForEachChild(reader_, [&] { ReadPictureNonVisualChild(o); });
        return;
    case xn::cNvGraphicFramePr:
        ForEachChild(reader_, [&] {
            // The drawing's namespace is the default here, so the DrawingML lock element comes
            // under its prefixed tokens, of which there are two.
            const int32_t token = reader_.TagToken();
            if (token == xn::a_graphicFrameLocks || token == xn::a_s_graphicFrameLocks)
                o.Shape.LockAspectRatio = reader_.GetAttributeAsBool(u"noChangeAspect", false);
            reader_.SkipElement();
        });
        return;
    case xn::cNvCxnSpPr:
        if (o.Element == xn::cxnSp) {
            // With DrawingML as the default namespace, the connection elements arrive as plain
            // stCxn and endCxn, which ReadConnection tests for.
            TDefaultNamespace drawingML(reader_, TOpenXmlUri::DrawingMain);
            ForEachChild(reader_, [&] { ReadConnection(o.Shape); });
            return;
        }
        break;
    default: break;
    }
    reader_.SkipElement();
}

void TXlsxSheetObjectLoader::ReadNonVisualProps(TObjectRead& o)
{
    TBuiltShape& shape = o.Shape;
    shape.Name = std::u16string(reader_.GetAttribute(u"name"));
    shape.AltText = std::u16string(reader_.GetAttribute(u"descr"));
    shape.Hidden = reader_.GetAttributeAsBool(u"hidden", false);
    shape.DrawingML.Title = std::u16string(reader_.GetAttribute(u"title"));
    // Comments and connectors name their shapes by this id: a shape without
    // a usable one makes the part unreadable (reported, the sheet keeps its
    // cells).
    int32_t id = -1;
    // Zero is accepted. The exception is not caught in this loader's object functions, so it ends
    // the reading of the whole part.
    if (!ParseXlsxObjectInt(reader_.GetAttribute(u"id"), id) || id < 0)
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    o.ShapeId = id;
    // Comes last because it enters the children, after which the attributes are gone.
    ReadShapeHyperlinks(shape);
}

void TXlsxSheetObjectLoader::ReadConnection(TBuiltShape& shape)
{
    const int32_t token = reader_.TagToken();
    if (token == xn::stCxn || token == xn::endCxn) {
        int32_t id = -1, site = 0;
        // An unreadable end of a connector is not fatal, unlike a shape's own id: the shape
        // becomes -1 and the site 0.
        if (!ParseXlsxObjectInt(reader_.GetAttribute(u"id"), id))
            id = -1;
        if (!ParseXlsxObjectInt(reader_.GetAttribute(u"idx"), site))
            site = 0;
        (token == xn::stCxn ? shape.StartShape : shape.EndShape) = id;
        (token == xn::stCxn ? shape.StartSite : shape.EndSite) = site;
    }
    reader_.SkipElement();
}

// Handles the locks and the extension list of a picture; anything else is skipped. What it finds
// on a picture of cells is only gathered, and FinishObject applies it.
void TXlsxSheetObjectLoader::ReadPictureNonVisualChild(TObjectRead& o)
{
    const int32_t token = reader_.TagToken();
    if (token == xn::a_picLocks || token == xn::a_s_picLocks) {
        o.Shape.LockAspectRatio = reader_.GetAttributeAsBool(u"noChangeAspect", false);
        reader_.SkipElement();
        return;
    }
    if (reader_.GetLocalName() != u"extLst") {
        reader_.SkipElement();
        return;
    }
    // A picture of cells: the range it shows, and the VML shape older
    // readers take it from (a14:cameraTool).
    ForEachChild(reader_, [&] {
        if (reader_.GetAttribute(u"uri") != kCameraToolUri) {
            reader_.SkipElement();
            return;
        }
        ForEachNamedChild(reader_, [&](std::u16string_view name) {
            if (name == u"cameraTool") {
                o.CameraRange = TrimXlsxText(reader_.GetAttribute(u"cellRange"));
                o.IsCamera = true;
                const std::u16string_view spid = reader_.GetAttribute(u"spid");
                // The number follows the last "s" of the id: "_x0000_s1025" gives 1025. Without an
                // "s" or with an unreadable number, VmlShapeId keeps its start value.
                const size_t s = spid.rfind(u's');
                int32_t number = -1;
                if (s != std::u16string_view::npos && ParseXlsxObjectInt(spid.substr(s + 1), number) && number >= 0)
                    o.Shape.VmlShapeId = number;
            }
            reader_.SkipElement();
        });
    });
}

// Reads the properties of a shape or a group. Geometry and effects go straight to the shape, while
// fill, line and transform are gathered for FinishObject.
void TXlsxSheetObjectLoader::ReadShapePropertiesElement(TObjectRead& o)
{
    o.BlackWhite = BlackWhiteMode(reader_.GetAttribute(u"bwMode"));
    // Set after the bwMode attribute is read and in force for the children only, which are
    // DrawingML elements.
    TDefaultNamespace drawingML(reader_, TOpenXmlUri::DrawingMain);
    ForEachChild(reader_, [&] {
        const int32_t token = reader_.TagToken();
        switch (token) {
        case xn::xfrm: ReadTransform(reader_, o.Transform); return;
        case xn::prstGeom:
            // The preset is looked up as an argument, before ReadShapeGeometry consumes the
            // element that holds it.
            ReadShapeGeometry(o.Shape, FindShapeTypeOfPreset(reader_.GetAttribute(u"prst")));
            return;
        // Zero stands for no preset, so the shape type stays and only the geometry XML is kept.
        case xn::custGeom: ReadShapeGeometry(o.Shape, 0); return;
        case xn::ln: o.Line = ReadLine(reader_); return;
        case xn::extLst: ReadShapePropertiesExtensions(o); return;
        case xn::effectLst: o.Shape.DrawingML.EffectXml = reader_.ReadOuterXml(); return;
        case xn::effectDag: o.Shape.DrawingML.EffectXml = reader_.ReadOuterXml(); return;
        default: break;
        }
        // Fills are recognised by name, as there are several kinds. If more than one is given, the
        // last replaces the others.
        if (IsFillElement(reader_.GetLocalName()))
            o.Fill = ReadFill(reader_, &blipPictures_);
        else
            reader_.SkipElement();
    });
}

void TXlsxSheetObjectLoader::ReadShapePropertiesExtensions(TObjectRead& o)
{
    // a14:shadowObscured: whether the shadow hides behind the shape.
    ForEachChild(reader_, [&] {
        if (reader_.GetAttribute(u"uri") != kShadowObscuredUri) {
            reader_.SkipElement();
            return;
        }
        // Bit 16 marks the setting as used and bit 0 holds its value, so a missing val gives
        // 0x00010000, a stated false.
        ForEachNamedChild(reader_, [&](std::u16string_view name) {
            if (name == u"shadowObscured")  // fShadowObscured with its use bit
                o.ShadowObscured = reader_.GetAttributeAsBool(u"val", false) ? 0x00010001u : 0x00010000u;
            reader_.SkipElement();
        });
    });
}

// Makes the record of a graphic frame and sorts its data by uri: a slicer or timeline is kept as
// XML, a chart or web extension is read into the record, and the rest is skipped.
void TXlsxSheetObjectLoader::ReadGraphic(TObjectRead& o)
{
    if (!o.Frame) {
        o.Frame = TXlsxGraphicFrameRecord::Create();
        // The part name is stored because relationship ids have a meaning only within the part
        // that uses them.
        o.Frame->DrawingPartName = reader_.CurrentPartName();
    }
    ForEachChild(reader_, [&] {
        const int32_t token = reader_.TagToken();
        if (token != xn::a_graphicData && token != xn::a_s_graphicData) {
            reader_.SkipElement();
            return;
        }
        o.Frame->Uri = std::u16string(reader_.GetAttribute(u"uri"));
        // A uri without "/chart" makes the object an OfficeArt one, though its shape type stays
        // that of a frame.
        if (o.Frame->Uri.find(u"/chart") == std::u16string::npos)
            o.Shape.ObjType = TBuiltObjType::OfficeArt;
        const int32_t kind = FrameExtensionKind(o.Frame->Uri, reader_.CurrentChoiceNamespace());
        // Collects the XML of all children of the data, in order, for the extension made below.
        std::u16string kept;
        ForEachNamedChild(reader_, [&](std::u16string_view name) {
            if (kind != 0)
                kept += reader_.ReadOuterXml();
            else if (name == u"chart")
                ReadFrameChart(*o.Frame);
            else if (name == u"webextensionref")
                ReadFrameWebExtension(*o.Frame);
            else
                reader_.SkipElement();
        });
        if (kind != 0) {
            // A slicer or timeline is kept as read; its shape stands for
            // it with the spreadsheet's text on white.
            o.Frame->Extension = std::make_unique<TXlsxObjectExtension>(std::move(kept), kind);
            o.Shape.HasText = true;
            o.Shape.Text = std::u16string(ExtensionPlaceholderText(kind));
            // Replaces any fill read before; FinishObject then gives it to the shape like a fill
            // from the file.
            o.Fill = NewSolidFill(TDrawingColor::FromRgb(255, 255, 255));
        }
    });
}

void TXlsxSheetObjectLoader::ReadFrameChart(TXlsxGraphicFrameRecord& frame)
{
    // The id is kept even when its relationship cannot be resolved; PartName is then left as it
    // was.
    frame.RelationshipId = std::u16string(reader_.GetRelAttribute(u"id"));
    if (!frame.RelationshipId.empty()) {
        try {
            const TRelationship& rel = reader_.GetRelationship(frame.RelationshipId);
            // An external target is taken as written. An internal one is relative to the drawing
            // part: from xl/drawings, "../charts/chart1.xml" leads to chart1.xml in xl/charts.
            frame.PartName = rel.External ? rel.Target : ResolvePartTarget(reader_.CurrentPartName(), rel.Target);
        } catch (const Exception&) {
            ReportInvalidDrawing(reader_, u"The chart \"" + frame.RelationshipId + u"\" is not in the package.");
        }
    }
    reader_.SkipElement();
}

void TXlsxSheetObjectLoader::ReadFrameWebExtension(TXlsxGraphicFrameRecord& frame)
{
    // An Office add-in: its part and what hangs from it come along.
    const std::u16string id(reader_.GetRelAttribute(u"id"));
    // Stays null without an id or when the part cannot be fetched; the extension is made all the
    // same, with its XML alone.
    std::unique_ptr<TPartsAndRelationships> parts;
    if (!id.empty()) {
        try {
            parts = reader_.KeepRelatedPartById(id);
        } catch (const Exception&) {
            ReportInvalidDrawing(reader_, u"The web extension \"" + id + u"\" is not in the package.");
        }
    }
    // ReadOuterXml also moves the reader past the element, so no skip follows.
    frame.Extension = std::make_unique<TXlsxWebExtension>(reader_.ReadOuterXml(), std::move(parts));
}

// Applies what the children gave once all are read, since their settings depend on each other and
// not on their order. It must run before the frame record is handed over.
void TXlsxSheetObjectLoader::FinishObject(TObjectRead& o)
{
    TBuiltShape& shape = o.Shape;
    shape.FileShapeId = o.ShapeId;
    // The camera mark counts only on a picture. Its range becomes a formula when one was given;
    // the bit is set either way.
    if (o.IsCamera && shape.ObjType == TBuiltObjType::Picture) {
        shape.PictureOptions |= kPictureCamera;
        if (!o.CameraRange.empty())
            shape.PictureFormula = PictureFormulaTokens(o.Sheet, o.CameraRange, shape.Name);
    }
    // Tested here and not in ReadPictureFill, because a picture without a blipFill child never
    // gets there.
    if (o.Element == xn::pic && !shape.PictureFill)
        ReportInvalidDrawing(reader_, u"The picture \"" + shape.Name + u"\" has no image.");
    SetShapeFill(shape, std::move(o.Fill), std::move(o.Line), o.Style);
    // These options are appended after all children are read, as ReadShapeGeometry replaces the
    // list.
    if (o.BlackWhite != 0)
        shape.Options.emplace_back(kOptBlackWhiteMode, o.BlackWhite);
    if (o.ShadowObscured)
        shape.Options.emplace_back(kOptShadowBooleans, *o.ShadowObscured);
    // fPreferRelativeResize off, with its use bit.
    if (!o.PreferRelativeResize)
        shape.Options.emplace_back(kOptShapeBooleans, 0x00100000u);
    // For the rotation below, a shape mirrored one way with 30 degrees gets -30, while one
    // mirrored both ways keeps 30.
    const TTransform& t = o.Transform;
    if (t.Read) {
        shape.ChildRect = Rect(t.X, t.Y, t.Cx, t.Cy);
        // Only a group member is placed by its rectangle; an object at depth 0 has its anchor for
        // that.
        shape.HasChildRect = o.Depth > 0;
        shape.FlipH = t.FlipH;
        shape.FlipV = t.FlipV;
        // Mirrored once, the shape turns the other way.
        shape.Rotation = t.FlipH != t.FlipV ? -t.Rotation : t.Rotation;
    }
    if (shape.ObjType == TBuiltObjType::Group) {
        // The group's own space, where its members' rectangles lie.
        shape.GroupSpace = t.HasChild ? Rect(t.ChX, t.ChY, t.ChCx, t.ChCy) : Rect(t.X, t.Y, t.Cx, t.Cy);
    }
    if (o.Frame) {
        o.Frame->Name = shape.Name;
        o.Frame->ShapeId = o.ShapeId;
    }
}

// Reads the children of cNvPr: the two links and the extension that ties the shape to a VML one.
void TXlsxSheetObjectLoader::ReadShapeHyperlinks(TBuiltShape& shape)
{
    const std::u16string raw(reader_.GetRawTagName());
    if (!EnterChildren(reader_))
        return;
    while (!reader_.AtEndTag(raw)) {
        const std::u16string_view name = reader_.GetLocalName();
        if (name == u"hlinkClick") {
            // The click link is stored twice, as the shape's hyperlink and with its DrawingML
            // settings; the hover link goes to the latter only.
            shape.ClickHyperlink = ReadDrawingHyperlink(reader_);
            shape.DrawingML.Click = shape.ClickHyperlink;
        }
        else if (name == u"hlinkHover")
            shape.DrawingML.Hover = ReadDrawingHyperlink(reader_);
        else if (name == u"extLst")
            ReadCompatExtension(shape);
        else
            reader_.SkipElement();
    }
}

// An extension with a non-empty spid sets DoublesVmlShape, on which ReadAnchor drops the object so
// that it does not appear twice.
void TXlsxSheetObjectLoader::ReadCompatExtension(TBuiltShape& shape)
{
    ForEachChild(reader_, [&] {
        if (reader_.GetAttribute(u"uri") != kCompatExtUri) {
            reader_.SkipElement();
            return;
        }
        ForEachNamedChild(reader_, [&](std::u16string_view name) {
            if (name == u"compatExt" && !reader_.GetAttribute(u"spid").empty())
                shape.DoublesVmlShape = true;
            reader_.SkipElement();
        });
    });
}

void TXlsxSheetObjectLoader::ReadShapeGeometry(TBuiltShape& shape, int32_t presetType)
{
    // The element is consumed before it is parsed, so a geometry that fails still leaves the
    // reader on the next tag.
    const std::u16string xml = ShapeGeomXml(reader_.ReadOuterXml());
    IShapeGeom geometry;
    try {
        geometry = ReadShapeGeomXml(xml);
    } catch (const Exception&) {
        ReportInvalidDrawing(reader_, u"The geometry of the drawing object \"" + shape.Name +
                                          u"\" does not read; it is left out.");
        return;
    }
    // Stored only once it has parsed, so GeometryXml never holds text that ReadShapeGeomXml
    // refused.
    shape.DrawingML.GeometryXml = xml;
    // A type outside this range does not go into ShapeType; type and options stay as they are and
    // the kept XML alone describes the outline.
    if (presetType <= 0 || presetType >= 0x1000)
        return;
    // A picture keeps the type of a picture frame even when it is cut to a preset outline.
    if (shape.ObjType != TBuiltObjType::Picture)
        shape.ShapeType = static_cast<uint16_t>(presetType);
    // Replaces the whole list, so the geometry has to be read before the text body, whose margins
    // are appended to the same options.
    shape.Options = AdjustOptions(*geometry, shape.ShapeType);
}

// A style that does not parse gives an empty one, whose references SetShapeFill then ignores. The
// text kept in StyleXml is not touched.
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
    // For a picture no blip list is passed and the relationship id comes back in embedId, from
    // which PictureBlip finds the image. Other objects collect theirs in blipPictures_.
    TRef<TBlipFill> fill = ReadBlipFill(reader_, picture ? nullptr : &blipPictures_, &embedId);
    if (picture) {
        shape.BlipIndex = PictureBlip(embedId);
        // An index of 0 or less means that no image was found, which the fill marks as -1.
        fill->Blip.BlipIndex = shape.BlipIndex > 0 ? shape.BlipIndex : -1;
        if (fill->SourceRect.HasValue()) {
            const TDrawingRelativeRect& crop = fill->SourceRect.GetValue();
            // The sides are stored as top, bottom, left, right. A picture without a source
            // rectangle keeps its initial crop.
            shape.Crop = {CropOf(crop.Top), CropOf(crop.Bottom), CropOf(crop.Left), CropOf(crop.Right)};
        }
    }
    shape.PictureFill = std::move(fill);
}

} // namespace zv

namespace zv {

// Gathers the paragraphs and body settings first and builds the text afterwards, because the
// alignment needs both the first paragraph and the body's anchor.
void TXlsxSheetObjectLoader::ReadShapeText(TBuiltShape& shape)
{
    // A copy of its own, as it is used after the reader has left bodyPr.
    std::u16string anchor;
    std::vector<TDrawingTextParagraph> paragraphs;
    const std::u16string raw(reader_.GetRawTagName());
    if (EnterChildren(reader_))
        while (!reader_.AtEndTag(raw)) {
            const std::u16string_view name = reader_.GetLocalName();
            if (name == u"p") {
                paragraphs.push_back(ReadTextParagraph(reader_));
                // ReadTextParagraph has already moved past the paragraph; falling through to the
                // skip would lose the next one.
                continue;
            }
            if (name == u"bodyPr") {
                anchor = reader_.GetAttribute(u"anchor");
                // Body settings go straight to the shape, so they stay on it even when the text
                // turns out to be empty.
                AddTextBodyOptions(reader_, shape.Options);
                shape.DrawingML.RotateTextWithShape = !reader_.GetAttributeAsBool(u"upright", false);
                // Vertical text as the TXO turns it: right, left, stacked.
                const std::u16string_view vert = reader_.GetAttribute(u"vert");
                shape.TextRotation = vert == u"vert" || vert == u"eaVert" ? 3
                                     : vert == u"vert270"                 ? 2
                                     : vert.starts_with(u"wordArtVert")   ? 1
                                                                          : 0;
                // The inner loop needs a tag name of its own, since raw still marks the end of the
                // text body.
                const std::u16string body(reader_.GetRawTagName());
                if (EnterChildren(reader_))
                    while (!reader_.AtEndTag(body)) {
                        // Once found the flag stays set, whatever children follow.
                        shape.FitShapeToText = shape.FitShapeToText || reader_.GetLocalName() == u"spAutoFit";
                        reader_.SkipElement();
                    }
                // The body element is consumed whether or not it had children, so the skip below
                // must not run.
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
    // Runs are resolved against the workbook's default font and, when it has a theme, that theme's
    // font scheme.
    TDrawingTextContext context;
    context.DefaultFont = workbook_.Globals->GetDefaultFont();
    if (auto theme = std::dynamic_pointer_cast<TThemeRecord>(workbook_.Globals->ThemeData); theme && theme->Theme)
        context.Fonts = theme->Theme->GetElements()->GetFontScheme().get();
    AddText(shape, text.ToRichString(context, nullptr));
    // The alignment reads the text, so it comes before the text may move.
    shape.TxoOptions = static_cast<uint16_t>((shape.TxoOptions & kTxoLockText) | TxoAlignment(text, anchor));
    // The DrawingML text is kept only for settings the plain text has no place for. The move
    // empties it, so this has to stay the last use.
    if (HoldsLinksOrHighlights(text))
        shape.DrawingText = std::move(text);
}

} // namespace zv
