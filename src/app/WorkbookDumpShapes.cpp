/*
 * Turns the drawing objects of a sheet into tab-separated dump lines, in separate passes for shape
 * texts, the shape tree, pictures of cells, and header and footer pictures. Each pass first casts
 * the workbook to TXlsFile and writes nothing for another kind. The text and picture-cell passes
 * walk the drawing's record tree of the sheet given by number, while the other two ask the
 * workbook object, without a sheet number. The sheet name on the lines is the active sheet's, so
 * the caller has to make the dumped sheet active first.
 */
#include "app/WorkbookDumpShapes.h"

#include <charconv>
#include <cmath>
#include <map>
#include <vector>

#include "app/WorkbookDump.h"
#include "drawing/officeart/EscherRecord.h"
#include "drawing/officeart/ShapeOptions.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/DrawingObjects.h"
#include "drawing/sheetdrawing/DrawingPictures.h"
#include "drawing/sheetdrawing/ObjRecord.h"
#include "drawing/sheetdrawing/TxoRecord.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "openxml/XlsxShapeProperties.h"
#include "openxml/XlsxSheetObjects.h"
#include "platform/Exception.h"
#include "platform/Utf.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsFile.h"

namespace vf {

namespace {

// The text of the shape's own text box; nil without one (a group member
// without text does not take its group's).
const zv::TTxo* OwnText(const zv::TEscherClientDataRecord& shape)
{
    if (!shape.Parent)
        return nullptr;
    // The text box is a sibling of the client data record, so the parent's children are searched,
    // and TextOf is asked only once a box of the shape's own is found.
    for (const auto& child : shape.Parent->Children)
        if (dynamic_cast<const zv::TEscherClientTextBoxRecord*>(child.get()))
            return zv::TextOf(shape);
    return nullptr;
}

// The name is stored as an option in the shape's container, next to the client data record. A
// parent that is not a shape container, or a container without an option record, gives an empty
// name.
std::u16string ShapeName(const zv::TEscherClientDataRecord& shape)
{
    const auto* container = dynamic_cast<const zv::TEscherSpContainerRecord*>(shape.Parent);
    const zv::TEscherRecord* opt = container ? zv::FindShapeOpt(*container) : nullptr;
    return opt ? zv::TShapeOptions::FromRecord(*opt).GetString(zv::TShapeOptions::WzName) : std::u16string();
}

} // namespace

void DumpShapeTexts(zv::TExcelFile& wb, int32_t sheet, std::string& out)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&wb);
    if (!xls)
        return;
    const zv::TWorkbook& book = xls->Workbook();
    // Sheet numbers are 1-based here and the list is 0-based: sheet 1 is item 0.
    const zv::TSheet* model = book.Sheets->GetSheet(sheet - 1);
    if (!model)
        return;
    // Text links are kept among the sheet's other records, not in the drawing, so they are indexed
    // by object id before the walk. For a repeated id emplace keeps the first link.
    std::map<int32_t, const zv::TXlsxTextLinkRecord*> links;
    for (int32_t i = 0; model->OtherRecords && i < model->OtherRecords->Count(); ++i)
        if (const auto* link = dynamic_cast<const zv::TXlsxTextLinkRecord*>(model->OtherRecords->GetItem(i)))
            links.emplace(link->ObjId, link);
    const zv::TEscherContainerRecord* root = xls->Drawings().Tree(book, *model).Root();
    if (!root)
        return;
    const std::u16string name = wb.GetActiveSheetName();
    zv::ForEachEscherRecord(*root, [&](const zv::TEscherRecord& r, int) {
        // A text box record also passes the cast to client data, so it is ruled out explicitly;
        // the shape is reached through its own client data record instead.
        const auto* data = dynamic_cast<const zv::TEscherClientDataRecord*>(&r);
        const zv::TObjRecord* obj = data && !dynamic_cast<const zv::TEscherClientTextBoxRecord*>(data)
                                        ? zv::ObjOf(*data)
                                        : nullptr;
        if (!obj || obj->GetObjType() == zv::TObjRecord::OtComment)
            return;
        const zv::TTxo* txo = OwnText(*data);
        if (!txo)
            return;
        const auto link = links.find(obj->GetObjId());
        TDumpLine(out, "shapetext", name) << obj->GetObjId() << ShapeName(*data) << txo->Text
                                          << (link != links.end() ? link->second->Formula : u"")
                                          << (link != links.end() ? link->second->Error : u"");
    });
}

namespace {

// Joins the flags that are on with commas in a fixed order, so a shape flipped horizontally and
// not visible gives "fliph,hidden". The last flag is the inverse of the visible property.
std::string ShapeFlags(const zv::TShapeProperties& shape)
{
    std::string flags;
    const auto add = [&flags](bool on, const char* name) {
        if (on)
            flags += (flags.empty() ? "" : ",") + std::string(name);
    };
    add(shape.GetFlipH(), "fliph");
    add(shape.GetFlipV(), "flipv");
    add(shape.GetIsConnector(), "connector");
    add(!shape.GetVisible(), "hidden");
    return flags;
}

using TShapeNames = std::map<int64_t, std::u16string>;

// Fills the id-to-name map depth first for a shape and its descendants. Children are numbered from
// 1, and a repeated id keeps the name met first.
void CollectNames(const zv::TShapeProperties& shape, TShapeNames& names)
{
    names.emplace(shape.GetShapeId(), shape.GetShapeName());
    for (int32_t i = 1; i <= shape.GetChildCount(); ++i)
        if (const zv::IShapeProperties child = shape.GetChild(i))
            CollectNames(*child, names);
}

// "custom", or the preset's name with the adjust values the shape gives
// ("wedgeRectCallout adj1=-20000 adj2=60000"); empty without geometry.
std::u16string GeometryText(const zv::TShapeProperties& shape)
{
    zv::IShapeGeom geometry = shape.GetShapeGeom();
    if (!geometry)
        return {};
    // A preset answers its whole geometry; the adjust values shown are the
    // ones the file wrote.
    if (!shape.GetGeometryXml().empty()) {
        // Geometry XML that cannot be read leaves this one field empty instead of ending the dump;
        // exceptions of other types still pass through.
        try {
            geometry = zv::ReadShapeGeomXml(shape.GetGeometryXml());
        } catch (const zv::Exception&) {
            return {};
        }
    }
    std::u16string text = geometry->GetName().empty() ? u"custom" : geometry->GetName();
    const zv::TShapeGuideList& adjusts = geometry->GetAdjustValues();
    // A guide without a formula is left out, because there is no value to print after its name.
    for (int32_t i = 0; i < adjusts.Count(); ++i)
        if (const zv::IShapeGuide& guide = adjusts.Item(i); guide && guide->GetFormula())
            text += u" " + guide->GetName() + u"=" + guide->GetFormula()->ToText();
    return text;
}

// A connector's ends by the names of the shapes they join, with the sites.
std::u16string ConnectionText(const zv::TShapeProperties& shape, const TShapeNames& names)
{
    if (!shape.GetIsConnector())
        return {};
    // Writes one end as label=name:site, for example "start=Box:2" for site 2 of a shape named
    // Box. An id of 0 or less, or one that no collected shape has, gives an empty text.
    const auto end = [&names](const char16_t* label, zv::TShapeConnector c) -> std::u16string {
        const auto it = names.find(c.ShapeId());
        if (c.ShapeId() <= 0 || it == names.end())
            return {};
        return std::u16string(label) + u"=" + it->second + u":" + zv::Utf8ToUtf16(std::to_string(c.SiteIndex()));
    };
    std::u16string start = end(u"start", shape.GetStartConnection());
    const std::u16string finish = end(u"end", shape.GetEndConnection());
    // With one end missing, the plain concatenation yields the other end alone, without a stray
    // space.
    return start.empty() || finish.empty() ? start + finish : start + u" " + finish;
}

// A turn in degrees as the dump writes it: two decimals at most.
std::string DegreesText(double degrees)
{
    // Scaling by 100 before rounding keeps two decimals: 33.333 becomes 3333.3, then 3333, then
    // 33.33. to_chars writes the shortest form regardless of locale, so 45.0 prints as "45". It
    // adds no terminating null, hence the string is built from the two pointers.
    const double rounded = std::round(degrees * 100) / 100;
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, rounded).ptr;
    return std::string(text, end);
}

// What the shape's options keep of its DrawingML beyond text and geometry:
// the turn, the black-and-white mode, the obscured shadow, the text margins,
// no wrapping and the text anchor; then an effect list of its own, the
// effect reference of its style and its title.
std::u16string SettingsText(const zv::TShapeProperties& shape)
{
    const zv::IShapeOptionList& options = shape.GetShapeOptions();
    if (!options)
        return {};
    std::string text;
    const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : " ") + part; };
    // Each setting is written only when it differs from the default passed to the getter, so a
    // shape without special settings gives an empty field.
    if (const double turn = options->GetFixed(4, 0); turn != 0)
        add("rot=" + DegreesText(turn));
    if (const int64_t mode = options->GetInt64(0x304, 0); mode != 0)
        add("bw=" + std::to_string(mode));
    // Bit 0x00010000 tells whether the setting is given at all, and bit 0 holds its value. So
    // 0x00010001 writes "shadowobscured=1", 0x00010000 writes "shadowobscured=0", and 0x00000001
    // writes nothing.
    if (const uint32_t shadow = options->GetUInt(575, 0); shadow & 0x00010000)
        add(std::string("shadowobscured=") + (shadow & 1 ? "1" : "0"));
    constexpr int64_t insetDefaults[] = {91440, 45720, 91440, 45720};
    std::string insets;
    bool anyInset = false;
    // The margins are options 129 to 132, each with its own default. One that differs is enough to
    // write all four, so that the positions stay readable: a second margin of 0 alone gives
    // "inset=91440,0,91440,45720".
    for (uint16_t i = 0; i < 4; ++i) {
        const int64_t inset = options->GetInt64(static_cast<zv::TShapeOption>(129 + i), insetDefaults[i]);
        anyInset = anyInset || inset != insetDefaults[i];
        insets += (i ? "," : "") + std::to_string(inset);
    }
    if (anyInset)
        add("inset=" + insets);
    if (options->GetInt64(133, 0) == 2)
        add("wrap=none");
    if (const int64_t anchor = options->GetInt64(135, 0); anchor != 0)
        add("anchor=" + std::to_string(anchor));
    if (!shape.GetEffectXml().empty())
        add("effectlst");
    if (shape.GetEffects())
        add("effectref=" + std::to_string(shape.GetEffects()->GetEffectRefIndex()));
    // The parts so far are narrow strings, while the title is UTF-16, so the text is converted
    // before the title is appended. The title comes last, and its own spaces therefore cannot be
    // mistaken for the start of another setting.
    std::u16string result = zv::Utf8ToUtf16(text);
    if (!shape.GetTitle().empty())
        result += (result.empty() ? u"" : u" ") + std::u16string(u"title=") + shape.GetTitle();
    return result;
}

// The click hyperlink's target, and the hover one's after "hover=".
std::u16string HyperlinkText(const zv::TShapeProperties& shape)
{
    std::u16string text;
    // The empty default passed for option 898 gives an empty target when the shape has no click
    // hyperlink.
    if (const zv::IShapeOptionList& options = shape.GetShapeOptions())
        text = options->GetHyperlink(898, {}).Target;
    if (shape.GetHoverHyperlink().HasValue())
        text += (text.empty() ? u"" : u" ") + std::u16string(u"hover=") + shape.GetHoverHyperlink().Target;
    return text;
}

// Writes the shape's own line before those of its children, so a group always precedes its
// members. The names map has to cover the whole sheet already, because a connector can join shapes
// outside its own branch.
void DumpShapeNode(const zv::TShapeProperties& shape, const TShapeNames& names, const std::u16string& sheet,
                   std::string& out)
{
    const zv::TClientAnchor& a = shape.GetAnchor();
    TDumpLine(out, "shapetree", sheet) << shape.GetObjectPath() << shape.GetShapeId() << shape.GetShapeType()
                                       << shape.GetShapeName()
                                       << (a.IsSet() ? RangeText(a.Row1, a.Col1, a.Row2, a.Col2) : u"")
                                       << ShapeFlags(shape) << shape.GetChildCount() << GeometryText(shape)
                                       << ConnectionText(shape, names) << HyperlinkText(shape)
                                       << SettingsText(shape);
    for (int32_t i = 1; i <= shape.GetChildCount(); ++i)
        if (const zv::IShapeProperties child = shape.GetChild(i))
            DumpShapeNode(*child, names, sheet, out);
}

} // namespace

// Works in two passes over the objects, numbered from 1. All names are collected before the first
// line is written, since a connector may refer to a shape that comes later in the drawing. The
// trees are kept in a vector between the passes, so the properties are fetched once per object.
void DumpShapeTree(zv::TExcelFile& wb, int32_t, std::string& out)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&wb);
    if (!xls)
        return;
    const std::u16string name = wb.GetActiveSheetName();
    const int32_t count = xls->GetObjectCount();
    std::vector<zv::IShapeProperties> trees;
    TShapeNames names;
    for (int32_t index = 1; index <= count; ++index) {
        trees.push_back(xls->GetObjectShapeProperties(index, true));
        CollectNames(*trees.back(), names);
    }
    for (const zv::IShapeProperties& tree : trees)
        DumpShapeNode(*tree, names, name, out);
}

void DumpPictureCells(zv::TExcelFile& wb, int32_t sheet, std::string& out)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&wb);
    if (!xls)
        return;
    const zv::TWorkbook& book = xls->Workbook();
    const zv::TSheet* model = book.Sheets->GetSheet(sheet - 1);
    // A sheet number without a model and a sheet without a drawing both end up as a null root, and
    // nothing is written.
    const zv::TEscherContainerRecord* root = model ? xls->Drawings().Tree(book, *model).Root() : nullptr;
    if (!root)
        return;
    // The table of external sheets serves every picture, so it is built once, ahead of the walk.
    const auto sheetOf = zv::ObjExternSheets(*xls);
    const std::u16string name = wb.GetActiveSheetName();
    zv::ForEachEscherRecord(*root, [&](const zv::TEscherRecord& r, int) {
        const auto* data = dynamic_cast<const zv::TEscherClientDataRecord*>(&r);
        const zv::TObjRecord* obj = data && !dynamic_cast<const zv::TEscherClientTextBoxRecord*>(data)
                                        ? zv::ObjOf(*data)
                                        : nullptr;
        if (!obj || !obj->IsLinkedPicture())
            return;
        // The result of Find is dereferenced directly, which relies on the IsLinkedPicture test
        // above having passed. The range is then worked out from the tokens of the picture's
        // formula.
        const zv::TCellAddressRange cells =
            zv::ObjFormulaRange(obj->Find(zv::TObjRecord::FtPictureFormula)->Formula.Tokens, sheetOf,
                                zv::ObjNameRanges(*xls));
        std::u16string text;
        // An unset range still gets its line, with the cells field empty.
        if (cells.IsSet()) {
            const zv::TCellAddress& a = cells.TopLeft;
            const zv::TCellAddress& b = cells.BottomRight;
            // The sheet name is quoted where needed and written once, before the top left cell
            // only; a reference without a sheet gets no "!" either. The absolute marks are kept
            // for each row and column, so a fully absolute D5 reads "$D$5".
            text = (a.Sheet().empty() ? u"" : zv::TCellAddress::QuoteSheetName(a.Sheet()) + u"!") +
                   zv::TCellAddress::EncodeA1(a.Row(), a.Col(), a.RowAbsolute(), a.ColAbsolute());
            // A single cell is written without a colon, as both corners are equal.
            if (!(a == b))
                text += u":" + zv::TCellAddress::EncodeA1(b.Row(), b.Col(), b.RowAbsolute(), b.ColAbsolute());
        }
        TDumpLine(out, "picturecells", name) << obj->GetObjId() << ShapeName(*data) << text;
    });
}

// Tries the 18 combinations of 6 sections and 3 page kinds, and writes a line only for those that
// have image properties.
void DumpHeaderFooterPictures(zv::TExcelFile& wb, int32_t, std::string& out)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&wb);
    if (!xls)
        return;
    static const char* const sections[] = {"headerleft", "headercenter", "headerright",
                                           "footerleft", "footercenter", "footerright"};
    static const char* const pages[] = {"all", "first", "even"};
    const std::u16string name = wb.GetActiveSheetName();
    for (int32_t s = 0; s < 6; ++s)
        for (int32_t p = 0; p < 3; ++p) {
            // The loop counters are cast straight to the enums, so the order of the two name
            // arrays has to match the order of the enum values; otherwise pictures would be listed
            // under the wrong section or page.
            const auto section = static_cast<zv::THeaderAndFooterPos>(s);
            const auto page = static_cast<zv::THeaderAndFooterKind>(p);
            const zv::IHeaderOrFooterImageProperties properties = xls->GetHeaderFooterImageProperties(section, page);
            if (!properties)
                continue;
            std::vector<uint8_t> bytes;
            zv::TXlsImgType kind = zv::TXlsImgType::Unknown;
            xls->GetHeaderFooterImage(section, page, kind, bytes);
            const zv::THeaderOrFooterAnchor size = properties->Anchor;
            TDumpLine line(out, "hfpicture", name);
            line << sections[s] << pages[p] << PictureKindName(kind);
            // The size counts as given only when both sides are positive: 120 by 40 prints "120 x
            // 40 px", while 120 by 0 leaves the field empty.
            line << (size.Width > 0 && size.Height > 0
                         ? std::to_string(size.Width) + " x " + std::to_string(size.Height) + " px"
                         : std::string());
            line << static_cast<int64_t>(bytes.size());
        }
}

} // namespace vf
