// Comments parts (authors and rich texts) and legacy VML drawings (the boxes
// of the comments, and the form controls drawn in VML).
#include <charconv>
#include <string>

#include "core/CellAddress.h"
#include "core/RowColSize.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "model/Sheet.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxControls.h"
#include "openxml/XlsxDrawingReader.h"
#include "openxml/XlsxRichText.h"
#include "openxml/XlsxSheetObjects.h"
#include "platform/Exception.h"
#include "openxml/XmlChildren.h"

namespace zv {

namespace {

} // namespace

bool ParseXlsxObjectInt(std::u16string_view text, int32_t& value)
{
    text = TrimXlsxText(text);
    std::string ascii;
    for (char16_t c : text) {
        if (c > 0x7F)
            return false;
        ascii.push_back(static_cast<char>(c));
    }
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
    static constexpr TName names[] = {
        {u"Button", 7}, {u"Pict", 8},    {u"Checkbox", 11}, {u"Radio", 12}, {u"Label", 14}, {u"Spin", 16},
        {u"Scroll", 17}, {u"List", 18}, {u"GBox", 19},     {u"Drop", 20},  {u"Note", 25},
    };
    for (const TName& n : names)
        if (n.Name == name)
            return n.Type;
    return -1;
}

// "#rrggbb" or "#rgb" as an OfficeArt colour (0x00BBGGRR); other colours
// (names, "infoBackground [80]") keep the default.
bool VmlRgb(std::u16string_view text, uint32_t& color)
{
    text = TrimXlsxText(text);
    const size_t blank = text.find(u' ');
    if (blank != std::u16string_view::npos)
        text = text.substr(0, blank);
    if (text.size() != 7 && text.size() != 4)
        return false;
    if (text[0] != u'#')
        return false;
    uint32_t rgb = 0;
    for (size_t i = 1; i < text.size(); ++i) {
        const char16_t c = text[i];
        const int d = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10
                                             : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
        if (d < 0)
            return false;
        rgb = rgb * 16 + static_cast<uint32_t>(d);
        if (text.size() == 4)
            rgb = rgb * 16 + static_cast<uint32_t>(d);
    }
    color = (rgb >> 16) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
    return true;
}

} // namespace

void TXlsxSheetObjectLoader::ReadVmlPart(TSheet& sheet, std::map<std::pair<int32_t, int32_t>, TBuiltShape>& boxes,
                                         std::vector<TBuiltShape>& others)
{
    ForEachXlsxRoot(reader_, u"xml", [&] {
        const std::u16string raw(reader_.GetRawTagName());
        if (!EnterChildren(reader_))
            return;
        while (!reader_.AtEndTag(raw)) {
            if (reader_.GetLocalName() == u"shape")
                ReadVmlShape(sheet, boxes, others);
            else
                reader_.SkipElement();
        }
    });
}

void TXlsxSheetObjectLoader::ReadVmlShape(TSheet& sheet, std::map<std::pair<int32_t, int32_t>, TBuiltShape>& boxes,
                                          std::vector<TBuiltShape>& others)
{
    TBuiltShape shape;
    const std::u16string id(reader_.GetAttribute(u"id"));
    // Ids written _x0000_s1025 arrive with U+0000 in front: those are
    // numbers, not names.
    if (!id.empty() && id[0] != u'\0')
        shape.Name = id;
    shape.AltText = std::u16string(reader_.GetAttribute(u"alt"));
    shape.Hidden = VmlStyleValue(reader_.GetAttribute(u"style"), u"visibility") == u"hidden";
    shape.VmlShapeId = VmlShapeNumber(reader_, id);
    TFormControlData control;
    uint32_t fill = 0;
    if (VmlRgb(reader_.GetAttribute(u"fillcolor"), fill))
        shape.FillColor = fill;
    const std::u16string raw(reader_.GetRawTagName());
    if (!EnterChildren(reader_))
        return;
    int32_t objectType = -1;
    int32_t row = -1, col = -1;
    std::u16string anchorText;
    bool moveWithCells = true, sizeWithCells = true;
    while (!reader_.AtEndTag(raw)) {
        if (reader_.GetLocalName() != u"ClientData") {
            reader_.SkipElement();
            continue;
        }
        objectType = VmlObjectType(reader_.GetAttribute(u"ObjectType"));
        const std::u16string rawData(reader_.GetRawTagName());
        if (objectType < 0) {
            reader_.SkipElement();
            continue;
        }
        if (!EnterChildren(reader_))
            continue;
        while (!reader_.AtEndTag(rawData)) {
            const std::u16string name(reader_.GetLocalName());
            const bool empty = reader_.IsEmptyElement();
            std::u16string value = empty ? std::u16string() : reader_.ReadValue();
            if (empty)
                reader_.NextTag();
            // An empty element, or any text but "false", counts as true.
            const bool flag = !(value == u"false" || value == u"f" || value == u"False");
            int32_t n = 0;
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
            else if (name == u"Locked")
                shape.Locked = flag;
            else if (name == u"PrintObject")
                shape.Print = flag;
            else
                ReadVmlControlValue(name, value, empty, control);
        }
    }
    if (objectType < 0)
        return;
    // Left column, offset, top row, offset, right column, offset, bottom
    // row, offset; offsets in pixels.
    int32_t v[8] = {};
    size_t at = 0;
    int32_t items = 0;
    bool ok = true;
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
    if (!ok || items != 8) {
        if (!anchorText.empty() || objectType != 25)
            ReportInvalidDrawing(reader_, u"The VML shape \"" + shape.Name + u"\" has no usable anchor; it is left out.");
        return;
    }
    const TZvAnchorType type = !moveWithCells ? TZvAnchorType::DontMoveAndDontResize
                               : !sizeWithCells ? TZvAnchorType::MoveDontResize
                                                : TZvAnchorType::MoveAndResize;
    try {
        shape.Anchor = TClientAnchor::CreateFromAbsolute(type, v[2] + 1, v[3], v[0] + 1, v[1], v[6] + 1, v[7],
                                                         v[4] + 1, v[5], &Sizes(sheet), false)
                           .DecRowCol();
    } catch (const EZuraVezException&) {
        ReportInvalidDrawing(reader_, u"The VML shape \"" + shape.Name + u"\" lies outside the sheet; it is left out.");
        return;
    }
    if (objectType == 25) {
        shape.ObjType = TBuiltObjType::Comment;
        shape.ShapeType = 202;
        if (row >= 0 && col >= 0)
            boxes[{row, col}] = std::move(shape);
        return;
    }
    shape.ObjType = static_cast<TBuiltObjType>(objectType);
    shape.ShapeType = 201;
    if (IsFormControlType(objectType)) {
        control.ObjType = objectType;
        shape.Control = std::make_shared<TFormControlData>(std::move(control));
    }
    others.push_back(std::move(shape));
}

std::vector<TXlsxComment> TXlsxSheetObjectLoader::ReadCommentsPart()
{
    std::vector<TXlsxComment> comments;
    ForEachXlsxRoot(reader_, u"comments", [&] {
        const std::u16string raw(reader_.GetRawTagName());
        if (!EnterChildren(reader_))
            return;
        std::vector<std::u16string> authors;
        while (!reader_.AtEndTag(raw)) {
            const std::u16string_view name = reader_.GetLocalName();
            if (name != u"authors" && name != u"commentList") {
                reader_.SkipElement();
                continue;
            }
            const bool isAuthors = name == u"authors";
            const std::u16string rawList(reader_.GetRawTagName());
            if (!EnterChildren(reader_))
                continue;
            while (!reader_.AtEndTag(rawList)) {
                if (isAuthors && reader_.GetLocalName() == u"author") {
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
                try {
                    cell = reader_.GetAttributeAsCellAddress(u"ref");
                } catch (const EZuraVezException&) {
                    cell = TCellAddress::CreateNull();
                }
                int32_t authorId = -1;
                if (!ParseXlsxObjectInt(reader_.GetAttribute(u"authorId"), authorId))
                    authorId = -1;
                if (authorId >= 0 && static_cast<size_t>(authorId) < authors.size())
                    c.Author = authors[static_cast<size_t>(authorId)];
                if (!ParseXlsxObjectInt(reader_.GetAttribute(u"shapeId"), c.ShapeId))
                    c.ShapeId = -1;
                const std::u16string rawComment(reader_.GetRawTagName());
                if (!EnterChildren(reader_))
                    continue;  // an empty comment is dropped
                bool hasText = false;
                while (!reader_.AtEndTag(rawComment)) {
                    if (reader_.GetLocalName() == u"text") {
                        c.Text = ReadXlsxRichString(reader_);
                        hasText = true;
                    } else {
                        reader_.SkipElement();
                    }
                }
                if (cell.IsNull() || cell.Row() < 1 || cell.Col() < 1 || !hasText)
                    continue;
                c.Row = cell.Row() - 1;
                c.Col = cell.Col() - 1;
                comments.push_back(std::move(c));
            }
        }
    });
    return comments;
}

} // namespace zv
