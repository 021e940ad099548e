// Comments parts (authors and rich texts) and legacy VML drawings (the boxes
// of the comments, and the form controls drawn in VML).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string>

#include "core/CellAddress.h"
#include "core/QuotedText.h"
#include "drawing/officeart/ShapeOptions.h"
#include "core/RowColSize.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "model/Sheet.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxControls.h"
#include "openxml/XlsxDrawingReader.h"
#include "openxml/XlsxRichText.h"
#include "openxml/XlsxSheetObjects.h"
#include "openxml/XlsxVmlShapes.h"
#include "core/RichStringHtml.h"
#include "drawingmodel/shapes/ShapeFillLine.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "platform/Exception.h"
#include "openxml/XmlChildren.h"

namespace zv {

namespace {

} // namespace

bool ParseXlsxObjectInt(std::u16string_view text, int32_t& value)
{
    // The whole trimmed text must be one number: " 12 " gives 12 and "+5" gives 5, while "12px",
    // an empty text and a number too large for 32 bits answer false. After false the value is not
    // reliable, since "12px" has already stored 12; callers that go on with it reset it.
    text = TrimXlsxText(text);
    std::string ascii;
    for (char16_t c : text) {
        // Narrowing would turn a character such as U+0135 into 0x35, the digit 5, so anything
        // beyond ASCII is refused first.
        if (c > 0x7F)
            return false;
        ascii.push_back(static_cast<char>(c));
    }
    // from_chars accepts a minus sign but not a plus sign.
    if (!ascii.empty() && ascii[0] == '+')
        ascii.erase(0, 1);
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    return error == std::errc() && end == ascii.data() + ascii.size() && !ascii.empty();
}

namespace {

// The VML ObjectType names and the OBJ types of binary workbooks.
int32_t VmlObjectType(std::u16string_view name)
{
    struct TName {
        std::u16string_view Name;
        int32_t Type;
    };
    // ReadVmlShape casts these numbers to TBuiltObjType, so they must agree with that enum. The
    // comparison is case-sensitive.
    static constexpr TName names[] = {
        {u"Button", 7}, {u"Pict", 8},    {u"Checkbox", 11}, {u"Radio", 12}, {u"Label", 14}, {u"Spin", 16},
        {u"Scroll", 17}, {u"List", 18}, {u"GBox", 19},     {u"Drop", 20},  {u"Note", 25},
    };
    for (const TName& n : names)
        if (n.Name == name)
            return n.Type;
    return -1;
}

// Every ObjectType a VML client data may name, also those not read here.
bool IsVmlObjectTypeName(std::u16string_view name)
{
    // Asked only after VmlObjectType answered -1: "Edit" is in this list and is left out quietly,
    // while a name in neither list is reported.
    static constexpr std::u16string_view names[] = {
        u"Button", u"Checkbox", u"Dialog", u"Drop",  u"Edit",  u"GBox",  u"Label", u"LineA", u"List", u"Movie",
        u"Note",   u"Pict",     u"Radio",  u"RectA", u"Scroll", u"Spin", u"Shape", u"Group", u"Rect"};
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// The OfficeArt colour of a comment box's fill: RGB, or a system colour
// by its palette index.
uint32_t OfficeArtColor(const TDrawingColor& color, const IWorkbookColors* workbook)
{
    // A system colour with a positive palette index keeps that index under the marker 0x08 in the
    // top byte: index 64 gives 0x08000040. One without such an index is stored as its RGB value.
    if (color.GetColorType() == TDrawingColorType::System) {
        const int32_t index = TDrawingColor::SystemToLegacyIndex(color.GetSystem());
        if (index > 0)
            return 0x08000000u | static_cast<uint32_t>(index);
    }
    uint8_t r = 0, g = 0, b = 0;
    color.GetRgbBytes(workbook, r, g, b);
    // Red is the lowest byte: r 0xFF, g 0x80, b 0 gives 0x000080FF.
    return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16;
}

// The OBJ flag a client data item sets; nil for other items.
bool TBuiltShape::*ObjectFlag(std::u16string_view name)
{
    // The answer is a pointer to member, so ReadVmlShape sets whichever flag was named through a
    // single branch.
    struct TFlag {
        std::u16string_view Name;
        bool TBuiltShape::*Field;
    };
    static constexpr TFlag flags[] = {
        {u"Locked", &TBuiltShape::Locked},     {u"PrintObject", &TBuiltShape::Print},
        {u"AutoFill", &TBuiltShape::AutoFill}, {u"AutoLine", &TBuiltShape::AutoLine},
        {u"DefaultSize", &TBuiltShape::DefaultSize}, {u"Disabled", &TBuiltShape::Disabled},
    };
    for (const TFlag& f : flags)
        if (f.Name == name)
            return f.Field;
    return nullptr;
}

// The picture options a client data item sets.
uint16_t PictureOption(std::u16string_view name)
{
    // Zero means the item is no picture option, and the caller goes on to its next test.
    return name == u"AutoPict" ? 0x0001 : name == u"MapOCX" ? 0x0010 : name == u"Camera" ? 0x0080 : 0;
}

} // namespace

TDrawingColor TXlsxSheetObjectLoader::PaletteColor(int32_t biffIndex) const
{
    // The eight fixed colours, then the workbook's palette.
    static constexpr uint32_t fixed[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF};
    // A negative index reads as 0, black. From 8 on the workbook's palette is asked with 8 taken
    // off, so 10 asks for entry 2.
    const TUIColor ui = biffIndex < 8 ? TUIColor::FromArgbUnsigned(0xFF000000u | fixed[std::max(biffIndex, 0)])
                                      : workbook_.Globals->GetColorPalette(biffIndex - 8);
    return TDrawingColor::FromUIColor(ui);
}

void TXlsxSheetObjectLoader::ReadVmlPart(TSheet& sheet, std::map<std::pair<int32_t, int32_t>, TBuiltShape>& boxes,
                                         std::vector<TBuiltShape>& others)
{
    // Shape types hold for the part they are defined in.
    TVmlShapeTypes types;
    // The types fill up as the part is read, so a shape finds only the shape types that stand
    // before it. What each branch calls has to move the reader past the element.
    ForEachXlsxRoot(reader_, u"xml", [&] {
        ForEachNamedChild(reader_, [&](std::u16string_view name) {
            if (name == u"shapetype")
                ReadVmlShapeType(reader_, types);
            else if (name == u"shape")
                ReadVmlShape(sheet, types, boxes, others);
            else
                reader_.SkipElement();
        });
    });
}

namespace {

// A comment box's line as its option table keeps it, which is what the box
// answers: the colour the shape gives (lineColor), and none when it is not
// stroked (the line flags, their use bit set).
void KeepBoxLine(TBuiltShape& shape)
{
    if (!shape.ShapeLine)
        return;
    // The upper half of the value says which flags are given and the lower half holds their state,
    // so 0x00080000 gives flag 8 as off.
    if (!shape.ShapeLine->HasLine)
        shape.Options.emplace_back(511, 0x00080000);
    const ILineStyle& line = shape.ShapeLine->Line;
    // Only a solid fill has one colour to store; a line with another fill, or none, adds no colour
    // option.
    if (const auto* solid = line ? dynamic_cast<const TSolidFill*>(line->Fill.get()) : nullptr)
        shape.Options.emplace_back(448, OfficeArtColor(solid->GetColor(), nullptr));
}

} // namespace

void TXlsxSheetObjectLoader::ReadVmlShapeLook(TBuiltShape& shape, const TVmlShapeType& type)
{
    // Reads the attributes of the shape element itself, so it has to run before ReadVmlShape
    // enters the children. Where the shape is silent, the defaults of its shape type count.
    const TVmlPaletteColor palette = [this](int32_t index) { return PaletteColor(index); };
    // A colour that does not read is reported and read as absent.
    const auto readColor = [&](std::u16string_view name, TDrawingColor& color) {
        // False means absent as well as unreadable, and only text that is not blank is reported.
        // The colour is used only after true, which lets one variable serve both fill and stroke.
        const std::u16string_view text = reader_.GetAttribute(name);
        if (ParseVmlColor(text, palette, color))
            return true;
        if (!TrimXlsxText(text).empty())
            reader_.ReportInvalidAttribute(name, text, u"a colour");
        return false;
    };
    TDrawingColor color;
    IFillStyle fill;
    if (readColor(u"fillcolor", color)) {
        fill = NewSolidFill(color);
        shape.FillColor = OfficeArtColor(color, nullptr);
    }
    // The fill object is made even without a colour, because it also carries whether the shape is
    // filled at all.
    shape.ShapeFill = NewShapeFill(VmlBoolAttr(reader_.GetAttribute(u"filled"), type.Filled), fill);
    IFillStyle stroke;
    if (readColor(u"strokecolor", color))
        stroke = NewSolidFill(color);
    shape.ShapeLine = NewShapeLine(VmlBoolAttr(reader_.GetAttribute(u"stroked"), type.Stroked), NewLineStyle(stroke));
    // A lock child met later in ReadVmlShape replaces this value.
    shape.LockAspectRatio = type.LockAspectRatio;
}

void TXlsxSheetObjectLoader::ReadVmlTextbox(TBuiltShape& shape)
{
    // Vertical text turned left (bottom to top), stacked (top to bottom) or
    // turned right (no alternative given), as the TXO numbers them.
    const std::u16string_view style = reader_.GetAttribute(u"style");
    // Without a vertical layout-flow the alternative is not looked at and the rotation keeps its
    // default.
    if (VmlStyleValue(style, u"layout-flow") == u"vertical") {
        const std::u16string_view alternative = VmlStyleValue(style, u"mso-layout-flow-alt");
        shape.TextRotation = alternative == u"bottom-to-top" ? 2 : alternative == u"top-to-bottom" ? 1 : 3;
    }
    shape.FitShapeToText = VmlBoolFromText(VmlStyleValue(style, u"mso-fit-shape-to-text"));
    bool hasNext = false;
    // Reading the inner XML also moves past the textbox, so no skip follows, even on the early
    // return for blank text.
    const std::u16string html = reader_.ReadInnerXml(hasNext);
    if (TrimXlsxText(html).empty())
        return;
    // The content is treated as HTML, starting from the workbook's default font. Rotation and fit
    // were set before, so they hold for a box without text too.
    const TRichString text = RichStringFromHtml(html, workbook_.Globals->GetDefaultFont(), nullptr);
    if (!text.Value().empty())
        AddText(shape, text);
}

namespace {

// The picture settings as a binary picture's options hold them, each only
// when it differs from the default.
void SetPictureOptions(TBuiltShape& shape, const TVmlPictureSettings& look)
{
    shape.PictureName = look.Title;
    // A negative colour means that no transparent colour was given.
    if (look.TransparentColor >= 0)
        shape.Options.emplace_back(TShapeOptions::PictureTransparent, static_cast<uint32_t>(look.TransparentColor));
    if (look.Contrast != 65536)
        shape.Options.emplace_back(TShapeOptions::PictureContrast, static_cast<uint32_t>(look.Contrast));
    if (look.Brightness != 0)
        shape.Options.emplace_back(TShapeOptions::PictureBrightness, static_cast<uint32_t>(look.Brightness));
    if (look.Gamma != 0)
        shape.Options.emplace_back(TShapeOptions::PictureGamma, static_cast<uint32_t>(look.Gamma));
    // pictureGray and pictureBiLevel with their use bits.
    const uint32_t booleans = (look.Grayscale ? 0x00040004u : 0u) | (look.BiLevel ? 0x00020002u : 0u);
    // As with the line flags, the upper half marks the bits in use: grayscale and bilevel together
    // give 0x00060006. With neither set the option is left out.
    if (booleans != 0)
        shape.Options.emplace_back(TShapeOptions::BlipBooleans, booleans);
}

} // namespace

void TXlsxSheetObjectLoader::ReadVmlImageData(TBuiltShape& shape)
{
    // The id is copied, and the crop and picture settings are read, while the reader still stands
    // on the element; SkipElement below moves it on.
    const std::u16string relId(reader_.GetAttributeNS(u"relid", kVmlOfficeNs));
    // The order is top, bottom, left, right; a missing side counts as 0.
    shape.Crop = {VmlFixed(reader_.GetAttribute(u"croptop"), 0), VmlFixed(reader_.GetAttribute(u"cropbottom"), 0),
                  VmlFixed(reader_.GetAttribute(u"cropleft"), 0), VmlFixed(reader_.GetAttribute(u"cropright"), 0)};
    const TVmlPictureSettings look =
        ReadVmlPictureSettings(reader_, [this](int32_t index) { return PaletteColor(index); });
    SetPictureOptions(shape, look);
    reader_.SkipElement();
    if (relId.empty())
        return;
    TBlip blip;
    ReadXlsxBlipPicture(reader_, relId, &blipPictures_, blip);
    // Without picture data the shape keeps its crop and settings but gets no picture fill.
    if (blip.IsEmpty())
        return;
    shape.PictureFill = std::make_shared<TBlipFill>(0, true, std::move(blip), Nullable<TDrawingRelativeRect>(),
                                                    Nullable<TBlipFillStretch>(TBlipFillStretch()));
}

void TXlsxSheetObjectLoader::ReadVmlShape(TSheet& sheet, const TVmlShapeTypes& types,
                                          std::map<std::pair<int32_t, int32_t>, TBuiltShape>& boxes,
                                          std::vector<TBuiltShape>& others)
{
    // The shape is built up from the element's attributes, then from its children, and is stored
    // only at the very end. Its kind, cell and anchor come from the ClientData child, which may
    // stand after the textbox or image, so what those set is kept in the shape until the kind is
    // known. A comment box ends in boxes under its cell, other kinds in others.
    TBuiltShape shape;
    const std::u16string id(reader_.GetAttribute(u"id"));
    // Ids written _x0000_s1025 arrive with U+0000 in front: those are
    // numbers, not names.
    if (!id.empty() && id[0] != u'\0')
        shape.Name = id;
    shape.AltText = std::u16string(reader_.GetAttribute(u"alt"));
    shape.Hidden = VmlStyleValue(reader_.GetAttribute(u"style"), u"visibility") == u"hidden";
    shape.VmlShapeId = VmlShapeNumber(reader_, id);
    const TVmlShapeType type = VmlShapeTypeDefaults(types, reader_.GetAttribute(u"type"));
    ReadVmlShapeLook(shape, type);
    // Filled for any kind of shape, since the kind is not known yet, and attached only when it
    // turns out to be a form control.
    TFormControlData control = NewXlsxControlData();
    // The raw tag name recognises the end of this element; children are compared by local name,
    // whatever their prefix. A shape without children has no client data and is dropped here.
    const std::u16string raw(reader_.GetRawTagName());
    if (!EnterChildren(reader_))
        return;
    // Stays -1 until a client data names a kind that is read here.
    int32_t objectType = -1;
    int32_t row = -1, col = -1;
    std::u16string anchorText;
    bool moveWithCells = true, sizeWithCells = true;
    // These hold when the client data does not mention alignment or lock.
    uint16_t hAlign = 1, vAlign = 1;
    bool lockText = true;
    std::u16string pictureFormula;
    // The loop ends only at the shape's own end tag, so every branch must leave the reader behind
    // the child it handled.
    while (!reader_.AtEndTag(raw)) {
        const std::u16string_view child = reader_.GetLocalName();
        if (child == u"lock") {
            shape.LockAspectRatio = VmlBoolAttr(reader_.GetAttribute(u"aspectratio"), type.LockAspectRatio);
            reader_.SkipElement();
            continue;
        }
        if (child == u"imagedata") {
            ReadVmlImageData(shape);
            continue;
        }
        if (child == u"textbox") {
            ReadVmlTextbox(shape);
            continue;
        }
        if (child != u"ClientData") {
            reader_.SkipElement();
            continue;
        }
        objectType = VmlObjectType(reader_.GetAttribute(u"ObjectType"));
        const std::u16string rawData(reader_.GetRawTagName());
        if (objectType < 0) {
            // Kinds of object not read here go quietly; a kind VML does not
            // have is damage.
            if (!IsVmlObjectTypeName(reader_.GetAttribute(u"ObjectType")))
                ReportInvalidDrawing(reader_, u"The VML shape \"" + shape.Name + u"\" is of no known kind (\"" +
                                                  ClipQuotedText(reader_.GetAttribute(u"ObjectType")) +
                                                  u"\"); it is left out.");
            reader_.SkipElement();
            continue;
        }
        if (!EnterChildren(reader_))
            continue;
        while (!reader_.AtEndTag(rawData)) {
            const std::u16string name(reader_.GetLocalName());
            // Asked before the value is read, because ReadValue moves the reader on. An empty
            // element has no value to read and is stepped over with NextTag.
            const bool empty = reader_.IsEmptyElement();
            std::u16string value = empty ? std::u16string() : reader_.ReadValue();
            if (empty)
                reader_.NextTag();
            const bool flag = VmlClientDataBool(value);
            int32_t n = 0;
            // A Row or Column that is no number leaves the earlier value. MoveWithCells and
            // SizeWithCells are stored negated: a true item means the object does not follow the
            // cells. Items no branch takes are offered to the control data. FmlaLink or FmlaTxbx
            // clears a picture formula read before it, and FmlaPict sets it again, so the last of
            // the three decides.
            if (name == u"Anchor")
                anchorText = value;
            else if (name == u"Row" && ParseXlsxObjectInt(value, n))
                row = n;
            else if (name == u"Column" && ParseXlsxObjectInt(value, n))
                col = n;
            else if (name == u"MoveWithCells")
                moveWithCells = !flag;
            else if (name == u"SizeWithCells")
                sizeWithCells = !flag;
            else if (bool TBuiltShape::*field = ObjectFlag(name))
                shape.*field = flag;
            else if (const uint16_t option = PictureOption(name); option != 0)
                shape.PictureOptions = static_cast<uint16_t>(flag ? shape.PictureOptions | option
                                                                  : shape.PictureOptions & ~option);
            else if (name == u"LockText")
                lockText = flag;
            else if (name == u"TextHAlign")
                hAlign = static_cast<uint16_t>(VmlTextHAlign(value));
            else if (name == u"TextVAlign")
                vAlign = static_cast<uint16_t>(VmlTextVAlign(value));
            else
                ReadVmlControlValue(name, value, empty, control);
            // The cells a picture shows; a control keeps its own copy.
            if (name == u"FmlaPict" || name == u"FmlaLink" || name == u"FmlaTxbx")
                pictureFormula = name == u"FmlaPict" ? TrimXlsxText(value) : std::u16string_view();
        }
    }
    // Covers a shape without client data and one whose kind is not read; the latter was reported
    // above if its name was unknown.
    if (objectType < 0)
        return;
    // Horizontal alignment starts at bit 1, vertical at bit 4, and the text lock is 0x0200. The
    // defaults give 2 + 0x10 + 0x200 = 0x212.
    shape.TxoOptions = static_cast<uint16_t>(hAlign << 1 | vAlign << 4 | (lockText ? 0x0200 : 0));
    // Left column, offset, top row, offset, right column, offset, bottom
    // row, offset; offsets in pixels.
    int32_t v[8] = {};
    size_t at = 0;
    int32_t items = 0;
    bool ok = true;
    // Exactly eight items are valid. The loop counts up to a ninth without parsing it, so that a
    // longer list fails the test below. An empty item reads as 0, and because at may equal the
    // length, a comma at the end counts as one more empty item.
    while (ok && at <= anchorText.size() && items < 9) {
        size_t end = anchorText.find(u',', at);
        if (end == std::u16string::npos)
            end = anchorText.size();
        const std::u16string_view item = TrimXlsxText(std::u16string_view(anchorText).substr(at, end - at));
        if (items < 8)
            ok = item.empty() ? (v[items] = 0, true) : ParseXlsxObjectInt(item, v[items]);
        ++items;
        at = end + 1;
    }
    // A comment box with no anchor text at all goes quietly; a bad anchor, or a missing one on
    // another kind, is reported. The shape is dropped in both cases.
    if (!ok || items != 8) {
        if (!anchorText.empty() || objectType != 25)
            ReportInvalidDrawing(reader_, u"The VML shape \"" + shape.Name + u"\" has no usable anchor; it is left out.");
        return;
    }
    // The offsets of controls and pictures are screen pixels at the
    // scaling; a comment box's are not. The cells stay as written.
    if (objectType != 25 && ScreenScaling != 100)
        for (int32_t offset : {1, 3, 5, 7})
            v[offset] = static_cast<int32_t>(std::nearbyint(v[offset] / (ScreenScaling / 100.0)));
    // Not moving is tested first and wins: such a shape does not resize either, whatever
    // SizeWithCells says.
    const TZvAnchorType anchorType = !moveWithCells ? TZvAnchorType::DontMoveAndDontResize
                                     : !sizeWithCells ? TZvAnchorType::MoveDontResize
                                                      : TZvAnchorType::MoveAndResize;
    try {
        // The anchor text lists columns before rows and counts from 0, while this call takes rows
        // first and counts from 1; DecRowCol goes back to 0. "3,15,1,10,5,31,4,9" passes row 2
        // offset 10, column 4 offset 15, then row 5 offset 9, column 6 offset 31.
        shape.Anchor = TClientAnchor::CreateFromAbsolute(anchorType, v[2] + 1, v[3], v[0] + 1, v[1], v[6] + 1, v[7],
                                                         v[4] + 1, v[5], &Sizes(sheet), false)
                           .DecRowCol();
    } catch (const EZuraVezException&) {
        ReportInvalidDrawing(reader_, u"The VML shape \"" + shape.Name + u"\" lies outside the sheet; it is left out.");
        return;
    }
    if (objectType == 25) {
        shape.ObjType = TBuiltObjType::Comment;
        shape.ShapeType = 202;
        // Has to come before the shape is moved into the map. A later box for the same cell
        // replaces the earlier one.
        KeepBoxLine(shape);
        if (row >= 0 && col >= 0)
            boxes[{row, col}] = std::move(shape);
        else
            ReportInvalidDrawing(reader_, u"The comment box \"" + shape.Name +
                                              u"\" names no cell (its row or column does not read); its look is left out.");
        return;
    }
    // Works because VmlObjectType answers in the numbers of this enum.
    shape.ObjType = static_cast<TBuiltObjType>(objectType);
    shape.ShapeType = 201;
    // Only a picture uses the formula collected above; on other kinds it is dropped.
    if (shape.ObjType == TBuiltObjType::Picture) {
        shape.ShapeType = 75;
        if (!pictureFormula.empty())
            shape.PictureFormula = PictureFormulaTokens(sheet, pictureFormula, shape.Name);
    }
    // The control data is moved out here, so control must not be read after this point.
    if (IsFormControlType(objectType)) {
        control.ObjType = objectType;
        shape.Control = std::make_shared<TFormControlData>(std::move(control));
    }
    others.push_back(std::move(shape));
}

std::vector<TXlsxComment> TXlsxSheetObjectLoader::ReadCommentsPart(std::vector<std::u16string>* kept)
{
    // Comments come back in the order of the part, and two for one cell both stay. Authors are
    // looked up while a comment is read, so only the author lists that stand before it count.
    std::vector<TXlsxComment> comments;
    ForEachXlsxRoot(reader_, u"comments", [&] {
        const std::u16string raw(reader_.GetRawTagName());
        if (!EnterChildren(reader_))
            return;
        std::vector<std::u16string> authors;
        while (!reader_.AtEndTag(raw)) {
            const std::u16string_view name = reader_.GetLocalName();
            // With kept the element is stored whole as XML, in document order; without it the
            // element is skipped.
            if (name != u"authors" && name != u"commentList") {
                // An extension list (threaded comment links and the like)
                // stays with the notes.
                if (kept)
                    kept->push_back(reader_.ReadOuterXml());
                else
                    reader_.SkipElement();
                continue;
            }
            const bool isAuthors = name == u"authors";
            const std::u16string rawList(reader_.GetRawTagName());
            if (!EnterChildren(reader_))
                continue;
            // One loop serves both lists, and isAuthors decides which child name counts; other
            // children are skipped.
            while (!reader_.AtEndTag(rawList)) {
                if (isAuthors && reader_.GetLocalName() == u"author") {
                    // An empty author still takes a place, because authorId is a position:
                    // dropping it would shift the later authors by one.
                    if (reader_.IsEmptyElement()) {
                        authors.emplace_back();
                        reader_.NextTag();
                    } else {
                        authors.push_back(reader_.ReadValue());
                    }
                    continue;
                }
                if (isAuthors || reader_.GetLocalName() != u"comment") {
                    reader_.SkipElement();
                    continue;
                }
                TXlsxComment c;
                TCellAddress cell;
                // Copied because the messages below need the text after the reader has moved on to
                // the children.
                const std::u16string rawRef(reader_.GetAttribute(u"ref"));
                try {
                    cell = reader_.GetAttributeAsCellAddress(u"ref");
                } catch (const EZuraVezException&) {
                    // A bad reference is only remembered here. The comment's children must be read
                    // before the loop can go on to the next one.
                    cell = TCellAddress::CreateNull();
                }
                const std::u16string rawAuthor(reader_.GetAttribute(u"authorId"));
                int32_t authorId = -1;
                // The parser may have stored the start of a bad number, so the value is reset:
                // "1x" must not pick author 1.
                if (!ParseXlsxObjectInt(rawAuthor, authorId))
                    authorId = -1;
                // The sign is tested before the cast, which would turn -1 into a huge index.
                const bool hasAuthor = authorId >= 0 && static_cast<size_t>(authorId) < authors.size();
                if (hasAuthor)
                    c.Author = authors[static_cast<size_t>(authorId)];
                // -1 stands for no usable shape id, again set anew after a failed parse.
                if (!ParseXlsxObjectInt(reader_.GetAttribute(u"shapeId"), c.ShapeId))
                    c.ShapeId = -1;
                const std::u16string rawComment(reader_.GetRawTagName());
                if (!EnterChildren(reader_))
                    continue;  // an empty comment is dropped
                // A comment without a text child is a note with empty text.
                while (!reader_.AtEndTag(rawComment)) {
                    // With several text children the last one is kept.
                    if (reader_.GetLocalName() == u"text")
                        c.Text = ReadXlsxRichString(reader_);
                    else
                        reader_.SkipElement();
                }
                // Tested only after the end tag, so this continue leaves the reader ready for the
                // next comment.
                if (cell.IsNull() || cell.Row() < 1 || cell.Col() < 1) {
                    ReportInvalidValue(u"A comment in the part \"" + reader_.CurrentPartName() + u"\" names no cell (\"" +
                                           ClipQuotedText(rawRef) + u"\"); it is left out.",
                                       reader_.FileName());
                    continue;
                }
                // The note stays; only its author is lost.
                if (!hasAuthor)
                    ReportInvalidValue(u"The comment at " + rawRef + u" in the part \"" + reader_.CurrentPartName() +
                                           u"\" names no author of the part's list (authorId \"" +
                                           ClipQuotedText(rawAuthor) + u"\"); it is kept without one.",
                                       reader_.FileName());
                // The cell address counts from 1 and the comment from 0: B3 becomes row 2, column
                // 1.
                c.Row = cell.Row() - 1;
                c.Col = cell.Col() - 1;
                comments.push_back(std::move(c));
            }
        }
    });
    return comments;
}

} // namespace zv
