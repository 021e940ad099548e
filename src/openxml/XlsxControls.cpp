/*
 * Turns the controls and OLE objects a worksheet lists into definitions keyed by shape id, and
 * reads the same kind of settings from VML shapes so that the two can be joined.
 * ReadXlsxControlList must run first, as it fills the map and notes relationship ids;
 * ReadXlsxControlParts then follows those ids with the sheet part open, loading pictures and
 * control properties. VmlShapeNumber gives the number that matches a VML shape to a map key, and
 * ApplyTo writes the given properties over the shape's own. A relationship or part that cannot be
 * used is reported and costs its definition only that part.
 */
#include "openxml/XlsxControls.h"

#include <algorithm>

#include "containers/PackageReader.h"
#include "core/QuotedText.h"
#include "core/ZuraVezErrorInfo.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxDrawingReader.h"
#include "openxml/XlsxSheetObjects.h"
#include "openxml/XmlChildren.h"
#include "platform/Exception.h"
#include "platform/Utf.h"
#include "core/StrUtils.h"

namespace zv {

namespace {

// Passed to PushRelatedPart when a control properties part is opened: formControlPr belongs to
// this extension namespace, not to the worksheet's main one.
constexpr std::u16string_view ExtensionMainNs = u"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";

// Folds only A to Z and leaves other characters as they are, which is enough for the ASCII
// keywords it is compared with and does not depend on a locale.
std::u16string Lower(std::u16string_view text)
{
    std::u16string s(text);
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return s;
}

// An integer; the default when absent or no number.
int32_t IntText(std::u16string_view text, int32_t def)
{
    int32_t v = 0;
    return ParseXlsxObjectInt(text, v) ? v : def;
}

int32_t IntAttr(TOpenXmlReader& reader, std::u16string_view name, int32_t def)
{
    return IntText(reader.GetAttribute(name), def);
}

// Blanks around the text and the case of its letters do not matter, so " True " is true. Empty or
// unknown text gives def, so the caller decides what an absent or odd value means.
bool BoolText(std::u16string_view text, bool def)
{
    const std::u16string t = Lower(TrimXlsxText(text));
    // XML booleans, with the t and f of VML.
    if (t == u"1" || t == u"true" || t == u"on" || t == u"t")
        return true;
    if (t == u"0" || t == u"false" || t == u"off" || t == u"f")
        return false;
    return def;
}

bool BoolAttr(TOpenXmlReader& reader, std::u16string_view name, bool def)
{
    return BoolText(reader.GetAttribute(name), def);
}

std::u16string TextAttr(TOpenXmlReader& reader, std::u16string_view name)
{
    return std::u16string(reader.GetAttribute(name));
}

// An offset in EMU; 0 when it is no number.
int64_t EmuText(std::u16string_view text)
{
    // The parser's error is caught here so that one bad offset costs only itself: the marker keeps
    // its cell and the object its anchor.
    try {
        return text.empty() ? 0 : ParseXmlCoordinate(TrimXlsxText(text));
    } catch (const Exception&) {
        return 0;
    }
}

// xdr:from or xdr:to: col, colOff, row, rowOff.
void ReadObjectMarker(TOpenXmlReader& reader, int32_t& row, int32_t& col, int64_t& rowOff, int64_t& colOff)
{
    // Fields whose child is missing keep the value the caller put in, 0 for a new anchor. Each
    // branch has to move the reader past the child: NextTag for an empty element, ReadValue for
    // the others, including names not used here.
    ForEachNamedChild(reader, [&](std::u16string_view name) {
        if (reader.IsEmptyElement()) {
            reader.NextTag();
            return;
        }
        const std::u16string value = reader.ReadValue();
        if (name == u"col" || name == u"row") {
            // A cell that does not read is the first one; the object stays.
            int32_t n = 0;
            if (!ParseXlsxObjectInt(value, n)) {
                ReportInvalidDrawing(reader, u"The anchor " + std::u16string(name) + u" \"" + ClipQuotedText(value) +
                                                 u"\" of an embedded object or control does not read; 0 is used.");
                // Set back to 0 so that the cell matches the report whatever the failed parse left
                // in n.
                n = 0;
            }
            (name == u"col" ? col : row) = n;
        } else if (name == u"colOff")
            colOff = EmuText(value);
        else if (name == u"rowOff")
            rowOff = EmuText(value);
    });
}

TXlsxObjectAnchor ReadObjectAnchor(TOpenXmlReader& reader)
{
    // HasFrom and HasTo are noted apart from the numbers because an all-zero marker is a valid
    // one, the top left cell. Without them IsComplete could not tell it from a marker that was
    // left out.
    TXlsxObjectAnchor a;
    a.MoveWithCells = BoolAttr(reader, u"moveWithCells", false);
    a.SizeWithCells = BoolAttr(reader, u"sizeWithCells", false);
    // The anchor's own attributes are read above because this loop moves the reader on to the
    // children.
    ForEachNamedChild(reader, [&](std::u16string_view name) {
        if (name == u"from") {
            a.HasFrom = true;
            ReadObjectMarker(reader, a.FromRow, a.FromCol, a.FromRowOff, a.FromColOff);
        } else if (name == u"to") {
            a.HasTo = true;
            ReadObjectMarker(reader, a.ToRow, a.ToCol, a.ToRowOff, a.ToColOff);
        } else {
            reader.SkipElement();
        }
    });
    return a;
}

void ReadControlPr(TOpenXmlReader& reader, TXlsxControlDefinition& d)
{
    // Starts a fresh set of properties, so a second controlPr or objectPr in one element replaces
    // the first entirely. The defaults passed below repeat those of the struct, since each absent
    // attribute is assigned its default too.
    TXlsxControlProperties& p = d.Properties.emplace();
    p.Locked = BoolAttr(reader, u"locked", true);
    p.DefaultSize = BoolAttr(reader, u"defaultSize", true);
    p.Print = BoolAttr(reader, u"print", true);
    p.Disabled = BoolAttr(reader, u"disabled", false);
    p.RecalcAlways = BoolAttr(reader, u"recalcAlways", false);
    p.UiObject = BoolAttr(reader, u"uiObject", false);
    p.AutoFill = BoolAttr(reader, u"autoFill", true);
    p.AutoLine = BoolAttr(reader, u"autoLine", true);
    p.AutoPict = BoolAttr(reader, u"autoPict", true);
    // Relies on IsControl being set before the element is read; for a control, Dde keeps its
    // false.
    if (!d.IsControl)
        p.Dde = BoolAttr(reader, u"dde", false);
    p.Macro = TextAttr(reader, u"macro");
    p.AltText = TextAttr(reader, u"altText");
    p.LinkedCell = TextAttr(reader, u"linkedCell");
    p.ListFillRange = TextAttr(reader, u"listFillRange");
    // Assigned only when given, so that an absent cf leaves the default "pict" in place.
    if (const std::u16string_view cf = reader.GetAttribute(u"cf"); !cf.empty())
        p.ClipboardFormat = std::u16string(cf);
    // Only the id is kept here. ReadPropertiesPicture resolves it later, against the relationships
    // of the sheet part.
    p.PictureId = std::u16string(reader.GetRelAttribute(u"id"));
    ForEachNamedChild(reader, [&](std::u16string_view name) {
        if (name == u"anchor")
            p.Anchor = ReadObjectAnchor(reader);
        else
            reader.SkipElement();
    });
}

void ReadControlOrObject(TOpenXmlReader& reader, TXlsxControlDefinition& d)
{
    // A missing or unreadable number becomes -1, which ReadXlsxControlList takes as the sign to
    // drop the definition.
    d.ShapeId = IntAttr(reader, u"shapeId", -1);
    if (!d.IsControl) {
        d.ProgId = std::u16string(reader.GetAttribute(u"progId"));
        d.OleLink = std::u16string(reader.GetAttribute(u"link"));
        d.OleUpdate = std::u16string(reader.GetAttribute(u"oleUpdate"));
        // Compared exactly, case included; an absent dvAspect or another value means the object is
        // not shown as an icon.
        d.ShowAsIcon = reader.GetAttribute(u"dvAspect") == u"DVASPECT_ICON";
        d.AutoLoad = BoolAttr(reader, u"autoLoad", false);
    }
    d.RelationshipId = std::u16string(reader.GetRelAttribute(u"id"));
    d.Name = std::u16string(reader.GetAttribute(u"name"));
    // The shape id joins the definition to its drawn shape: one without it
    // is left out, and the shape stays a control of its own.
    if (d.ShapeId < 0)
        ReportInvalidDrawing(reader, u"The object \"" + d.Name + u"\" gives no shape id (\"" +
                                         ClipQuotedText(reader.GetAttribute(u"shapeId")) +
                                         u"\"); its definition is left out.");
    // Runs even for a definition without a shape id, so that the reader still ends up past the
    // whole element and the list goes on with the next one.
    ForEachNamedChild(reader, [&](std::u16string_view name) {
        if (name == u"controlPr" || name == u"objectPr")
            ReadControlPr(reader, d);
        else
            reader.SkipElement();
    });
}

// The drawing item of a link: an OLE object's or ActiveX control's part.
void NoteKeptPart(TOpenXmlReader& reader, TXlsxControlDefinition& d, const TRelationship& rel)
{
    // Reached only for relationships that are not control properties, so a control here has to be
    // an ActiveX one, while an oleObject gets false. It is set before the checks below and
    // therefore holds even when the part is not found.
    d.IsActiveX = d.IsControl;
    // An external target lies outside the package: it is kept as written, neither resolved against
    // the sheet nor looked up.
    if (rel.External) {
        d.PartName = rel.Target;
        return;
    }
    const std::u16string name = ResolvePartTarget(reader.CurrentPartName(), rel.Target);
    if (!reader.Package() || !reader.Package()->PartExists(name)) {
        ReportInvalidDrawing(reader, u"The part \"" + rel.Target + u"\" of the object \"" + d.Name +
                                         u"\" is not in the package; the object is kept without it.");
        return;
    }
    d.PartName = name;
}

// The picture of controlPr / objectPr, from the sheet's relationships.
void ReadPropertiesPicture(TOpenXmlReader& reader, TXlsxControlDefinition& d, TBlipPictureCache& pictures)
{
    if (!d.Properties || d.Properties->PictureId.empty())
        return;
    TBlip& picture = d.Properties->Picture;
    // The cache is shared by the definitions of one ReadXlsxControlParts call, so controls that
    // show the same image can share its data.
    ReadXlsxBlipPicture(reader, d.Properties->PictureId, &pictures, picture);
    // An external picture is only named: the object shows none.
    if (picture.GetData().empty())
        picture = TBlip();
}

} // namespace

TZvAnchorType TXlsxObjectAnchor::AnchorType() const
{
    // Sizing with the cells counts only together with moving: sizeWithCells alone gives
    // DontMoveAndDontResize, the same as neither flag, and moveWithCells alone gives
    // MoveDontResize.
    if (MoveWithCells && SizeWithCells)
        return TZvAnchorType::MoveAndResize;
    return MoveWithCells ? TZvAnchorType::MoveDontResize : TZvAnchorType::DontMoveAndDontResize;
}

int32_t FormControlTypeFromName(std::u16string_view name)
{
    struct TName {
        std::u16string_view Name;
        int32_t Type;
    };
    static constexpr TName names[] = {
        {u"Button", 7}, {u"CheckBox", 11}, {u"Radio", 12}, {u"Label", 14}, {u"Spin", 16},
        {u"Scroll", 17}, {u"List", 18},    {u"GBox", 19},  {u"Drop", 20},
    };
    // The match is exact, case included: "CheckBox" gives 11, "checkbox" gives -1. The numbers
    // must agree with TBuiltObjType, because the joining code casts the type to it.
    for (const TName& n : names)
        if (n.Name == name)
            return n.Type;
    return -1;
}

int32_t CheckStateFromName(std::u16string_view name)
{
    if (name == u"Unchecked")
        return 0;
    if (name == u"Checked")
        return 1;
    if (name == u"Mixed")
        return 2;
    // Kept apart from 0, which is a real state: the caller stores a state only when it is 0 or
    // more, so an unknown name does not uncheck a control the VML has checked.
    return -1;
}

int32_t SelTypeFromName(std::u16string_view name)
{
    // Case is ignored because the control properties part and the VML settings both come through
    // here and may write the name differently. Any other name, an empty one too, is selection type
    // 0.
    const std::u16string lower = Lower(name);
    if (lower == u"multi")
        return 1;
    if (lower == u"extend")
        return 2;
    return 0;
}

void ReadXlsxControlList(TOpenXmlReader& reader, TXlsxControlDefinitions& definitions)
{
    ForEachNamedChild(reader, [&](std::u16string_view name) {
        if (name != u"control" && name != u"oleObject") {
            reader.SkipElement();
            return;
        }
        TXlsxControlDefinition d;
        // Has to be set before ReadControlOrObject, which reads the OLE attributes and dde only
        // when it is false.
        d.IsControl = name == u"control";
        ReadControlOrObject(reader, d);
        if (d.ShapeId >= 0)
            definitions[d.ShapeId] = std::move(d);
    });
}

namespace {

// A number the attribute gives; none when absent or no number.
// A value that is no number (or none a 32-bit number holds) is left out
// with a report.
std::optional<int32_t> GivenInt(TOpenXmlReader& reader, std::u16string_view name)
{
    int32_t v = 0;
    const std::u16string_view text = reader.GetAttribute(name);
    if (!ParseXlsxObjectInt(text, v)) {
        // An absent or empty attribute is the usual case and passes without a report; only text
        // that is there and does not parse is reported.
        if (!text.empty())
            ReportInvalidValue(u"The control property \"" + std::u16string(name) + u"\" of value \"" +
                                   std::u16string(text) + u"\" is no number and was left out.",
                               reader.FileName());
        return std::nullopt;
    }
    return v;
}

std::optional<int32_t> GivenAtLeastZero(TOpenXmlReader& reader, std::u16string_view name)
{
    // A negative number counts as not given, without a report: val="-3" leaves the value of the
    // VML shape. Attributes that may be negative, such as min, max and inc, go through GivenInt
    // instead.
    const std::optional<int32_t> v = GivenInt(reader, name);
    return v && *v >= 0 ? v : std::nullopt;
}

std::optional<bool> GivenBool(TOpenXmlReader& reader, std::u16string_view name)
{
    // Tells an absent attribute, which must not touch the VML setting, from one that says false.
    // One that is present but unreadable counts as false.
    if (!reader.HasAttribute(name))
        return std::nullopt;
    return BoolAttr(reader, name, false);
}

template <class T>
void Keep(const std::optional<T>& given, T& field)
{
    // The one rule behind ApplyTo: a value that was not given leaves the field as it is.
    if (given)
        field = *given;
}

} // namespace

TFormControlData NewXlsxControlData()
{
    TFormControlData c;
    c.DropLines = 8;
    return c;
}

void TXlsxFormControlPr::ApplyTo(TFormControlData& c) const
{
    Keep(CheckState, c.CheckState);
    Keep(DropLines, c.DropLines);
    Keep(Selected, c.Selected);
    Keep(SelectionType, c.SelectionType);
    Keep(MultiSelection, c.MultiSelection);
    Keep(ThreeD, c.ThreeD);
    Keep(FirstInGroup, c.FirstInGroup);
    // Notes whether the part gives any scroll setting at all. With only val="5", Spin.Value
    // becomes 5 and HasSpin true, while Min, Max and the others stay as they were in c.
    bool spin = Horizontal;
    for (auto [given, field] : {std::pair{&Dx, &c.Spin.Dx}, std::pair{&Incr, &c.Spin.Increment},
                                std::pair{&Max, &c.Spin.Max}, std::pair{&Min, &c.Spin.Min},
                                std::pair{&Page, &c.Spin.Page}, std::pair{&Value, &c.Spin.Value}}) {
        Keep(*given, *field);
        spin = spin || given->has_value();
    }
    if (Horizontal)
        c.Spin.Horizontal = true;
    // HasSpin is only ever switched on here, so a part without scroll settings does not take away
    // those read from the VML.
    c.HasSpin = c.HasSpin || spin;
    // Empty text stands for a link that was not given, so a part cannot clear a link the VML sets.
    for (auto [given, field] : {std::pair{&LinkedCellText, &c.LinkedCellText},
                                std::pair{&InputRangeText, &c.InputRangeText}, std::pair{&MacroText, &c.MacroText}})
        if (!given->empty())
            *field = *given;
}

TFormControlData TXlsxFormControlPr::ToControlData() const
{
    TFormControlData c = NewXlsxControlData();
    // Set here because ApplyTo leaves the type alone; TakeDefinition chooses it separately when
    // there is a VML shape.
    c.ObjType = ObjType;
    ApplyTo(c);
    return c;
}

void ReadXlsxFormControlPr(TOpenXmlReader& reader, TXlsxControlDefinition& d)
{
    ForEachXlsxRoot(reader, u"formControlPr", [&] {
        TXlsxFormControlPr& c = d.FormControl;
        // Reset first so that nothing of an earlier read survives among the optional values, where
        // it would pass as given by this part.
        c = TXlsxFormControlPr();
        d.HasFormControl = true;
        c.ObjType = FormControlTypeFromName(reader.GetAttribute(u"objectType"));
        // An unknown check state is as good as none.
        if (const int32_t checked = CheckStateFromName(reader.GetAttribute(u"checked")); checked >= 0)
            c.CheckState = checked;
        c.DropLines = GivenAtLeastZero(reader, u"dropLines");
        c.Dx = GivenAtLeastZero(reader, u"dx");
        c.LinkedCellText = std::u16string(reader.GetAttribute(u"fmlaLink"));
        // fmlaTxbx shares the field with fmlaLink and is used only when that is absent or empty.
        if (c.LinkedCellText.empty())
            c.LinkedCellText = std::u16string(reader.GetAttribute(u"fmlaTxbx"));
        c.InputRangeText = std::u16string(reader.GetAttribute(u"fmlaRange"));
        c.Horizontal = BoolAttr(reader, u"horiz", false);
        c.Incr = GivenInt(reader, u"inc");
        c.Max = GivenInt(reader, u"max");
        c.Min = GivenInt(reader, u"min");
        c.Page = GivenAtLeastZero(reader, u"page");
        c.Value = GivenAtLeastZero(reader, u"val");
        if (reader.HasAttribute(u"multiSel"))
            c.MultiSelection = ParseMultiSelection(reader.GetAttribute(u"multiSel"));
        // The attribute is the negative of the field: noThreeD="1" stores ThreeD false, and an
        // absent one stores nothing, so the VML shape's look stays.
        if (const std::optional<bool> noThreeD = GivenBool(reader, u"noThreeD"))
            c.ThreeD = !*noThreeD;
        c.Selected = GivenAtLeastZero(reader, u"sel");
        if (reader.HasAttribute(u"seltype"))
            c.SelectionType = SelTypeFromName(reader.GetAttribute(u"seltype"));
        c.FirstInGroup = GivenBool(reader, u"firstButton");
        c.LockText = GivenBool(reader, u"lockText");
        c.MacroText = std::u16string(reader.GetAttribute(u"macro"));
        // Has to follow the attribute reads, since it moves the reader past the element.
        reader.SkipElement();  // item lists and extensions
    });
}

void ReadXlsxControlParts(TOpenXmlReader& reader, TXlsxControlDefinitions& definitions)
{
    TBlipPictureCache pictures;
    for (auto& [shapeId, d] : definitions) {
        // Done before the relationship check so that a definition without a related part still
        // gets its picture.
        ReadPropertiesPicture(reader, d, pictures);
        if (d.RelationshipId.empty())
            continue;
        TRelationship rel;
        try {
            rel = reader.GetRelationship(d.RelationshipId);
        } catch (const Exception&) {
            ReportInvalidDrawing(reader, u"The control \"" + d.Name + u"\" names the relationship \"" +
                                             d.RelationshipId + u"\", which the sheet lacks; it is kept without it.");
            continue;
        }
        // Only the end of the type is compared, because the transitional and strict forms of Open
        // XML differ in the part before it. Whatever is not a control properties part is noted by
        // name and not read here.
        if (!StrEndsWith(rel.Type, u"/ctrlProp")) {
            NoteKeptPart(reader, d, rel);
            continue;
        }
        // An external target gets an empty name, so the test below reports it like a part that is
        // absent from the package.
        const std::u16string name = rel.External ? std::u16string() : ResolvePartTarget(reader.CurrentPartName(), rel.Target);
        if (name.empty() || !reader.Package() || !reader.Package()->PartExists(name)) {
            ReportInvalidDrawing(reader, u"The control properties \"" + rel.Target +
                                             u"\" are not in the package; the control keeps its drawing's settings.");
            continue;
        }
        d.PartName = name;
        // Pushed outside the try, so that PopPart below answers a push that succeeded, whether or
        // not the reading then failed. Without the pop, the next definition's relationship would
        // be looked up in this part instead of the sheet.
        reader.PushRelatedPart(d.RelationshipId, ExtensionMainNs);
        try {
            ReadXlsxFormControlPr(reader, d);
        } catch (const Exception& e) {
            ReportInvalidDrawing(reader, u"The control properties \"" + name + u"\" could not be read (" +
                                             Utf8ToUtf16(e.what()) + u"); the control keeps its drawing's settings.");
            // The read may have stopped after filling some fields. Clearing the flag makes
            // TakeDefinition ignore them all, so no half-read state reaches the shape; PartName
            // stays.
            d.HasFormControl = false;
        }
        reader.PopPart();
    }
}

// The text is parsed as a number once, and the numeric settings ignore text that is none. Here a
// negative Sel or DropLines becomes 0, unlike in the properties part, where it counts as not
// given. For NoThreeD, empty serves as the default: an element without content turns the 3-D look
// off, and one holding "False" turns it on.
void ReadVmlControlValue(std::u16string_view name, const std::u16string& value, bool empty, TFormControlData& c)
{
    int32_t n = 0;
    const bool number = ParseXlsxObjectInt(value, n);
    // Marks the control as having scroll settings only when a number was really stored, so an
    // unreadable Min or Max leaves HasSpin as it was.
    auto spin = [&](int32_t& field) {
        if (number) {
            field = n;
            c.HasSpin = true;
        }
    };
    if (name == u"Checked") {
        // Only checked and mixed are states; anything else leaves the one set.
        if (number && (n == 1 || n == 2))
            c.CheckState = n;
    } else if (name == u"FmlaLink" || name == u"FmlaTxbx" || name == u"FmlaPict")
        c.LinkedCellText = TrimXlsxText(value);
    else if (name == u"FmlaRange")
        c.InputRangeText = TrimXlsxText(value);
    else if (name == u"FmlaMacro")
        c.MacroText = TrimXlsxText(value);
    else if (name == u"Val")
        spin(c.Spin.Value);
    else if (name == u"Min")
        spin(c.Spin.Min);
    else if (name == u"Max")
        spin(c.Spin.Max);
    else if (name == u"Inc")
        spin(c.Spin.Increment);
    else if (name == u"Page")
        spin(c.Spin.Page);
    else if (name == u"Dx")
        spin(c.Spin.Dx);
    else if (name == u"Horiz")
        c.Spin.Horizontal = c.HasSpin = true;
    else if (name == u"Sel" && number)
        c.Selected = std::max(n, 0);
    else if (name == u"SelType")
        c.SelectionType = SelTypeFromName(TrimXlsxText(value));
    else if (name == u"DropLines" && number)
        c.DropLines = std::max(n, 0);
    else if (name == u"MultiSel")
        c.MultiSelection = ParseMultiSelection(value);
    else if (name == u"NoThreeD" || name == u"NoThreeD2")
        c.ThreeD = !BoolText(value, empty);
    else if (name == u"FirstButton")
        c.FirstInGroup = BoolText(value, true);
}

int32_t VmlShapeNumber(TOpenXmlReader& reader, std::u16string_view id)
{
    std::u16string_view text = reader.GetAttributeNS(u"spid", u"urn:schemas-microsoft-com:office:office");
    if (text.empty())
        text = id;
    // "_x0000_s1025" arrives as U+0000 and "s1025"; an id of another form is
    // a name and numbers nothing.
    if (text.size() < 3 || text[0] != u'\0' || text[1] != u's')
        return -1;
    // For U+0000 followed by "s1025" the text from index 2 is "1025", which gives 1025 and so
    // meets the definition with shapeId="1025". The length check above ensures there is something
    // after the "s", and a negative number gives -1, as no number does.
    int32_t n = -1;
    return ParseXlsxObjectInt(text.substr(2), n) && n >= 0 ? n : -1;
}

} // namespace zv
