// What a shape's OPT record answers about the shape: names and flags,
// picture settings, what its container holds (shape record, anchors, client
// data), its DrawingML members, and its geometry with the adjust values
// turned into DrawingML's.
#include <algorithm>
#include <cmath>

#include "core/RowColSize.h"
#include "core/WorkbookColors.h"
#include "drawing/officeart/EscherCaches.h"
#include "drawing/officeart/OptRecord.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/officeart/SolverRecords.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/DrawingObjects.h"
#include "drawing/sheetdrawing/ObjRecord.h"
#include "drawingmodel/geometry/PresetShapeNames.h"
#include "platform/Exception.h"

namespace zv {

namespace {

constexpr int32_t NoShapeType = 4095;
// OfficeArt adjust values take 21600 per extent, DrawingML's 100000.
constexpr double AdjustScale = 0.216;

// Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

const TEscherSpContainerRecord* ContainerOf(const TEscherRecord& r)
{
    // Looks at the direct parent alone; the result is null when that is not a shape container, so
    // callers test it before use.
    return dynamic_cast<const TEscherSpContainerRecord*>(r.Parent);
}

// The client anchor of a top shape: its own, or for a group the one of the
// group's own shape (its first child).
TEscherBaseClientAnchorRecord* TopClientAnchor(const TEscherRecord* top)
{
    // The result may be null. Callers pass it through dynamic_cast, which turns null, or an anchor
    // of another kind, into null again.
    if (const auto* shape = dynamic_cast<const TEscherSpContainerRecord*>(top))
        return shape->ClientAnchor;
    const auto* group = dynamic_cast<const TEscherContainerRecord*>(top);
    if (group && group->Children.Count() > 0)
        if (const auto* first = dynamic_cast<const TEscherSpContainerRecord*>(group->Children[0]))
            return first->ClientAnchor;
    return nullptr;
}

bool HasPatriarch(const TEscherRecord& r) { return r.DwgCache && r.DwgCache->GetPatriarch(); }

// The child anchor in the group's rectangle: initialised, with a child part
// only for a rectangle of positive width and height.
TClientAnchor ChildAnchorIn(const TGroupRect& rect, const TEscherChildAnchorRecord& child)
{
    TClientAnchor anchor;
    TClientAnchor::Initialize(anchor);
    if (!rect)
        return anchor;
    const auto& [x1, y1, x2, y2] = *rect;
    const double w = static_cast<double>(x2 - x1);
    const double h = static_cast<double>(y2 - y1);
    if (w <= 0 || h <= 0)
        return anchor;
    // Edges become fractions of the group's extent. In a group reaching from x 100 to 300, a child
    // from 150 to 250 gets 0.25 and 0.75. The size test above also keeps these divisions away from
    // zero.
    anchor.ChildAnchor = TChildAnchor::Create((child.Left - x1) / w, (child.Top - y1) / h, (child.Right - x1) / w,
                                              (child.Bottom - y1) / h);
    return anchor;
}

// "adj" is the first adjust id, "adj1".."adj10" the ten; 0 for other names.
uint16_t AdjustIdOfGuide(std::u16string_view name)
{
    if (name == u"adj")
        return 327;
    // The length limit admits one or two digits, so n cannot overflow. "adj1" gives 327, the same
    // id as plain "adj", and "adj10" gives 336; "adj0" and "adj11" fail the range test at the end.
    if (!name.starts_with(u"adj") || name.size() < 4 || name.size() > 5)
        return 0;
    int32_t n = 0;
    for (char16_t c : name.substr(3)) {
        if (c < u'0' || c > u'9')
            return 0;
        n = n * 10 + (c - u'0');
    }
    return n >= 1 && n <= 10 ? static_cast<uint16_t>(326 + n) : 0;
}

} // namespace

// --- Names, texts and flags -------------------------------------------------------------

void TEscherOPTRecord::SetShapeName(std::u16string_view name)
{
    // Writes on a change alone, so setting the current name again leaves the options untouched.
    if (GetShapeName() != name)
        SetString(896, name);
}

std::u16string TEscherOPTRecord::GetDescription() const
{
    std::u16string text = GetString(897);
    // An empty description counts as missing, and the picture name stands in for it.
    return text.empty() ? GetPictureName() : text;
}

void TEscherOPTRecord::SetVisible(bool visible)
{
    // Hiding stores the flag together with its use bit, 16 places higher. Showing touches group
    // 959 only if it is already there, so a shape without the group does not gain one just to say
    // that it is visible.
    if (!visible)
        SetBits(959, 0x20002, true, false);
    else if (Has(959))
        SetBits(959, ~uint32_t{0x2}, false, true);
}

void TEscherOPTRecord::SetGivenBit(uint16_t group, uint32_t bit, bool value)
{
    const uint32_t current = GetUInt(group, 0);
    // The use bit sits 16 places above its flag, so bit must lie in the low half of the group.
    // Starting from 0, bit 0x2 gives 0x20002 for true and 0x20000 for false: an explicit false
    // stays distinct from a flag that was not given.
    const uint32_t use = bit << 16;
    SetNumber(group, value ? current | use | bit : (current & ~(use | bit)) | use);
}

void TEscherOPTRecord::SetBothBits(uint16_t group, uint32_t bits, bool value)
{
    // Unlike SetGivenBit, switching off does not create a missing group.
    if (value)
        SetBits(group, bits, true, false);
    else if (Has(group))
        SetBits(group, ~bits, false, true);
}

// --- Picture settings --------------------------------------------------------------------

TCropArea TEscherOPTRecord::GetCrop() const
{
    return {GetInt(256, 0), GetInt(257, 0), GetInt(258, 0), GetInt(259, 0)};
}

void TEscherOPTRecord::SetCrop(const TCropArea& crop)
{
    // Four negative edges together mean that there is no crop, and the properties are removed. If
    // at least one edge is zero or more, all four are passed on, a negative one as its unsigned
    // bit pattern, which GetCrop's signed read is there to restore.
    if (crop.Top < 0 && crop.Bottom < 0 && crop.Left < 0 && crop.Right < 0) {
        RemoveRange(256, 259);
        return;
    }
    SetNumber(256, static_cast<uint32_t>(crop.Top), 0u);
    SetNumber(257, static_cast<uint32_t>(crop.Bottom), 0u);
    SetNumber(258, static_cast<uint32_t>(crop.Left), 0u);
    SetNumber(259, static_cast<uint32_t>(crop.Right), 0u);
}

int64_t TEscherOPTRecord::GetTransparentColor() const
{
    // All bits set doubles as the mark for a missing property. The 64-bit result keeps -1 apart
    // from the other 32-bit values, which come back as non-negative numbers.
    const uint32_t v = GetUInt(263, 0xFFFFFFFF);
    return v == 0xFFFFFFFF ? -1 : int64_t{v};
}

// --- The shape container ---------------------------------------------------------------

int32_t TEscherOPTRecord::GetShapeType() const
{
    const TEscherSpContainerRecord* c = ContainerOf(*this);
    // Without a container or shape record the answer is NoShapeType, so callers can compare types
    // without a null test.
    return c && c->Shape ? c->Shape->GetShapeType() : NoShapeType;
}

int64_t TEscherOPTRecord::GetShapeId() const
{
    const TEscherSpContainerRecord* c = ContainerOf(*this);
    // Here -1 means that there is no shape record; GetConnectorRule tests for it before searching
    // the solver.
    return c && c->Shape ? int64_t{c->Shape->GetShapeId()} : -1;
}

bool TEscherOPTRecord::IsConnector() const
{
    const TEscherSpContainerRecord* c = ContainerOf(*this);
    return c && c->Shape && (c->Shape->GetFlags() & ShapeConnector);
}

const TObjRecord* TEscherOPTRecord::GetClientData() const
{
    const TEscherSpContainerRecord* c = ContainerOf(*this);
    if (!c)
        return nullptr;
    // The first client data child of the Object kind decides, and later ones are not looked at.
    // ExpectedKind is tested before ObjOf, so client data of another kind is passed over.
    for (const auto& child : c->Children)
        if (const auto* data = dynamic_cast<const TEscherClientDataRecord*>(child.get());
            data && data->ExpectedKind() == TClientType::Object)
            return ObjOf(*data);
    return nullptr;
}

bool TEscherOPTRecord::ObjSays(bool (TObjRecord::*query)() const) const
{
    const TObjRecord* obj = GetClientData();
    // A shape without an object record answers false, so callers cannot tell "no" from "no
    // object".
    return obj && (obj->*query)();
}

bool TEscherOPTRecord::GetShowAsIcon() const { return ObjSays(&TObjRecord::GetShowAsIcon); }
bool TEscherOPTRecord::GetDde() const { return ObjSays(&TObjRecord::GetDde); }
bool TEscherOPTRecord::GetAutoLoad() const { return ObjSays(&TObjRecord::GetAutoLoad); }
bool TEscherOPTRecord::IsEmbeddedControl() const { return ObjSays(&TObjRecord::IsEmbeddedControl); }
bool TEscherOPTRecord::IsFormControl() const { return ObjSays(&TObjRecord::IsFormControl); }
bool TEscherOPTRecord::IsOleObjectWithData() const { return ObjSays(&TObjRecord::IsOleObjectWithData); }
bool TEscherOPTRecord::IsControlOrFormControl() const { return ObjSays(&TObjRecord::IsControlOrFormControl); }

const TPartsAndRelationships* TEscherOPTRecord::GetRelationships() const
{
    const TObjRecord* obj = GetClientData();
    return obj ? obj->GetRelationships() : nullptr;
}

TCellAddressRange TEscherOPTRecord::GetLinkedRange(const std::function<std::u16string(int32_t)>& externSheet) const
{
    const TObjRecord* obj = GetClientData();
    // The test for a linked picture comes first because the formula entry looked up below is
    // dereferenced directly.
    if (!obj || !obj->IsLinkedPicture())
        return TCellAddressRange::Empty();
    return ObjFormulaRange(obj->Find(TObjRecord::FtPictureFormula)->Formula.Tokens, externSheet);
}

const TTxo* TEscherOPTRecord::GetTextObject() const
{
    const TEscherSpContainerRecord* c = ContainerOf(*this);
    const auto* box = c ? c->FindChild<TEscherClientTextBoxRecord>() : nullptr;
    return box ? TextOf(*box) : nullptr;
}

const TEscherConnectorRuleRecord* TEscherOPTRecord::GetConnectorRule() const
{
    if (!DwgCache || !DwgCache->Solver || GetShapeId() < 0)
        return nullptr;
    return DwgCache->Solver->FindConnectorRule(GetShapeId());
}

// groupRect is both input and output. On entry it is the rectangle in which this shape's child
// anchor is measured; for a group's own shape it leaves as that group's child space. A caller
// walking a tree must therefore ask the group's first shape before its other children, and keep
// the outer rectangle if it needs it afterwards.
TClientAnchor TEscherOPTRecord::GetAnchor(TGroupRect& groupRect) const
{
    TClientAnchor anchor;
    TClientAnchor::Initialize(anchor);
    const TEscherSpContainerRecord* c = ContainerOf(*this);
    if (!HasPatriarch(*this) || !c)
        return anchor;
    // The shape's own client anchor is the starting value; a child anchor found further down
    // replaces it entirely.
    if (const auto* client = dynamic_cast<const TEscherImageAnchorRecord*>(c->ClientAnchor))
        anchor = client->GetAnchor();
    const auto* group = dynamic_cast<const TEscherSpgrContainerRecord*>(c->Parent);
    if (!group || group->Children.Count() == 0)
        return anchor;
    if (group->Children[0] == c) {
        // The group's own shape: its rectangle is its children's space.
        if (const TEscherSpgrRecord* space = FindSpgrRecord(*c)) {
            // The group's own position is measured in the outer rectangle, so this must happen
            // before groupRect is overwritten with the inner one.
            if (c->ChildAnchor)
                anchor = ChildAnchorIn(groupRect, *c->ChildAnchor);
            groupRect = space->GetRect();
            return anchor;
        }
    }
    if (c->ChildAnchor)
        anchor = ChildAnchorIn(groupRect, *c->ChildAnchor);
    return anchor;
}

void TEscherOPTRecord::SetAnchor(const TClientAnchor& anchor)
{
    if (!HasPatriarch(*this))
        return;
    // The change goes to the anchor of the top shape, whereas GetAnchor reads this record's own
    // container. For a shape inside a group this is the group's anchor. An anchor that is not an
    // image anchor is left as it is.
    if (auto* client = dynamic_cast<TEscherImageAnchorRecord*>(TopClientAnchor(GetTopShape())))
        client->SetAnchor(anchor);
}

THeaderOrFooterAnchor TEscherOPTRecord::GetHeaderAnchor() const
{
    if (!HasPatriarch(*this))
        return {};
    const auto* size = dynamic_cast<const TEscherHeaderAnchorRecord*>(TopClientAnchor(GetTopShape()));
    // An anchor of another kind, or none, gives a default-constructed size.
    return size ? THeaderOrFooterAnchor{size->Width, size->Height} : THeaderOrFooterAnchor{};
}

void TEscherOPTRecord::SetHeaderAnchor(const THeaderOrFooterAnchor& size)
{
    if (!HasPatriarch(*this))
        return;
    auto* record = dynamic_cast<TEscherHeaderAnchorRecord*>(TopClientAnchor(GetTopShape()));
    if (!record)
        return;
    // The body is two little-endian 32-bit numbers, width in bytes 0 to 3 and height in bytes 4 to
    // 7. A width of 0x0102 is stored as 02 01 00 00.
    TBytes body(8);
    for (int i = 0; i < 4; ++i) {
        body[static_cast<size_t>(i)] = static_cast<uint8_t>(size.Width >> (8 * i));
        body[static_cast<size_t>(4 + i)] = static_cast<uint8_t>(size.Height >> (8 * i));
    }
    record->SetBody(std::move(body));
    // Has to follow SetBody, so that it works on the new bytes. GetHeaderAnchor reads the record's
    // Width and Height members, not the body.
    record->AfterLoad();
}

// --- DrawingML members -------------------------------------------------------------------

void TEscherOPTRecord::SetBodyProperties(std::shared_ptr<TBodyPr> body)
{
    bodyProperties_ = std::move(body);
    // Null drops the member but leaves the text options already stored as they are.
    if (!bodyProperties_)
        return;
    const TBodyPr& b = *bodyProperties_;
    // The insets are in EMU, 914400 to the inch: 91440 is 0.1 inch at the sides, and 45720 is 0.05
    // inch at top and bottom.
    SetNumber(129, static_cast<uint32_t>(b.LeftInset), 91440u);
    SetNumber(130, static_cast<uint32_t>(b.TopInset), 45720u);
    SetNumber(131, static_cast<uint32_t>(b.RightInset), 91440u);
    SetNumber(132, static_cast<uint32_t>(b.BottomInset), 45720u);
    SetNumber(135, static_cast<uint32_t>(b.GetAnchorText()), 0u);
    // fAutoTextMargin off, fFitShapeToText as the body says, use bits with them.
    uint32_t fit = GetUInt(191, 0) & ~uint32_t{0x80008};
    fit = b.AutoFit ? fit | 0x20002 : fit & ~uint32_t{0x20002};
    // An existing group is rewritten even when the result is 0, because otherwise its old bits
    // would survive. A missing group is not created just to hold 0.
    if (Has(191) || fit != 0)
        SetNumber(191, fit);
    if (!b.Wrap)
        SetNumber(133, 2, 0u);
}

// Three sources are asked in order: the link held in this object, the link kept in the xlsx shape
// record, and last the binary property 898. The first two are returned whole; the last takes its
// tooltip from the xlsx record's hint when there is one.
TDrawingHyperlink TEscherOPTRecord::GetClickHyperlink() const
{
    if (!clickHyperlink_.IsEmpty())
        return clickHyperlink_;
    if (const TDrawingHyperlink kept = KeptClickHyperlink(); HasLinkSettings(kept))
        return kept;
    const TBytes* data = GetComplex(898);
    if (!data)
        return {};
    TDrawingHyperlink link = TShapeOptionValue::FromBytes(*data).GetHyperlink();
    if (const TEscherSpContainerRecord* c = ContainerOf(*this))
        if (auto* xlsx = c->FindChild<TEscherXlsxShapeRecord>())
            link.Tooltip = xlsx->GetHint();
    return link;
}

TDrawingHyperlink TEscherOPTRecord::KeptClickHyperlink() const
{
    const TEscherSpContainerRecord* c = ContainerOf(*this);
    const auto* xlsx = c ? c->FindChild<TEscherXlsxShapeRecord>() : nullptr;
    try {
        // The call that can throw is inside the try block, so a failure reads as an empty link and
        // GetClickHyperlink moves on to property 898.
        return xlsx ? xlsx->GetKeptDrawingML().Click : TDrawingHyperlink();
    } catch (const Exception&) {
        // A damaged record keeps nothing.
        return {};
    }
}

std::u16string TEscherOPTRecord::GetTitle() const
{
    // An empty title_ counts as not set, and the title kept in the xlsx record is used instead.
    if (!title_.empty())
        return title_;
    const TEscherSpContainerRecord* c = ContainerOf(*this);
    const auto* xlsx = c ? c->FindChild<TEscherXlsxShapeRecord>() : nullptr;
    try {
        return xlsx ? xlsx->GetKeptDrawingML().Title : std::u16string();
    } catch (const Exception&) {
        // A damaged record keeps nothing.
        return {};
    }
}

void TEscherOPTRecord::SetXlsxHyperlinkText(std::u16string_view text)
{
    auto* c = dynamic_cast<TEscherSpContainerRecord*>(Parent);
    if (!c)
        return;
    // An existing record takes any text, including an empty one that clears the hint. A new record
    // is made further down for non-empty text alone.
    if (auto* xlsx = c->FindChild<TEscherXlsxShapeRecord>()) {
        xlsx->SetHint(text);
        RefreshEscherLengths(*c);
        return;
    }
    if (text.empty())
        return;
    const int32_t at = c->Children.IndexOf(this);
    auto record = TEscherXlsxShapeRecord::CreateWithHint(std::u16string(text));
    // The parent and cache pointers are set before the insertion, since the move gives the record
    // to the container and leaves the local pointer null.
    record->Parent = c;
    record->DwgCache = DwgCache;
    record->DwgGroupCache = DwgGroupCache;
    // The new record goes directly behind this one, or to the end if this record is not found
    // among the children.
    c->Children.Insert(at < 0 ? c->Children.Count() : at + 1, std::move(record));
    // The container has grown by a record, so its stored lengths must be brought up to date after
    // the insertion.
    RefreshEscherLengths(*c);
}

// --- Picture colour transforms -----------------------------------------------------------

std::unique_ptr<TBlipTransformList> TEscherOPTRecord::GetBlipTransforms() const
{
    if (blipTransforms_)
        return std::make_unique<TBlipTransformList>(*blipTransforms_);
    const int64_t transparent = GetTransparentColor();
    if (transparent < 0)
        return nullptr;
    const auto v = static_cast<uint32_t>(transparent);
    auto list = std::make_unique<TBlipTransformList>();
    list->Add(NewTransparentColorTransform(
        TDrawingColor::FromRgb(static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16))));
    return list;
}

void TEscherOPTRecord::SetBlipTransforms(const IWorkbookColors* workbook, const TBlipTransformList* transforms)
{
    // The list is copied, so the caller keeps its own. Null discards the stored copy, after which
    // GetBlipTransforms answers from the transparent colour property again.
    blipTransforms_ = transforms ? std::make_unique<TBlipTransformList>(*transforms) : nullptr;
    if (!transforms)
        return;
    for (int32_t i = 0; i < transforms->Count(); ++i) {
        const auto* change = dynamic_cast<const TColorChangeBlipTransform*>(transforms->Items(i));
        if (!change)
            continue;
        const TUIColor from = change->ColorFrom.ToColor(workbook);
        const TUIColor to = change->ColorTo.ToColor(workbook);
        // The property can express one kind of change: an opaque colour turned into the same
        // colour fully transparent. Other changes stay in the list alone. If several entries
        // match, the last one sets the property.
        if (from.GetA() == 255 && to.GetA() == 0 && from.GetR() == to.GetR() && from.GetG() == to.GetG() &&
            from.GetB() == to.GetB())
            SetNumber(TShapeOptions::PictureTransparent,
                      from.GetR() | (uint32_t{from.GetG()} << 8) | (uint32_t{from.GetB()} << 16));
    }
}

// --- Colours of another workbook ----------------------------------------------------------

uint32_t TEscherOPTRecord::RebaseColor(uint16_t id, uint32_t value, const IWorkbookColors& from,
                                       const IWorkbookColors& to)
{
    // fillColor, fillBackColor, lineColor, lineBackColor, shadowColor, c3DExtrusionColor.
    static constexpr uint16_t ColorIds[] = {385, 387, 448, 450, 513, 647};
    constexpr uint32_t SchemeFlag = 0x08000000;
    constexpr int32_t PaletteFirst = 8;
    constexpr int32_t PaletteSize = 56;
    // Properties that are not in the colour list, and values without the scheme flag, pass through
    // unchanged. The caller can thus offer any numeric property and compare the result with the
    // original.
    if (std::find(std::begin(ColorIds), std::end(ColorIds), id) == std::end(ColorIds) || (value >> 24) >= 0xF0 ||
        (value & SchemeFlag) == 0)
        return value;
    // The low 16 bits count from 8, while GetPaletteColor is asked from 1. For example 0x0800000A
    // holds 10, which is index 2 and palette colour 3. Indexes outside the 56 entries are left
    // alone.
    const int32_t index = static_cast<int32_t>(value & 0xFFFF) - PaletteFirst;
    if (index < 0 || index >= PaletteSize)
        return value;
    const TUIColor source = from.GetPaletteColor(index + 1);
    // When both palettes show the same colour at this place, the reference is kept, so the shape
    // goes on following the palette.
    if (source.ToArgb() == to.GetPaletteColor(index + 1).ToArgb())
        return value;
    // Red 255, green 128 and blue 0 become 0x010080FF. The scheme flag is gone, so rebasing the
    // result again changes nothing.
    return 0x01000000u | source.GetR() | (uint32_t{source.GetG()} << 8) | (uint32_t{source.GetB()} << 16);
}

void TEscherOPTRecord::RebaseColors(const IWorkbookColors& from, const IWorkbookColors& to)
{
    // Changes are collected first and applied after the loop, because SetNumber modifies the
    // options that the loop is walking through.
    std::vector<std::pair<uint16_t, uint32_t>> changes;
    for (const auto& [id, v] : options_.Props())
        if (v.Kind == TShapeOptionKind::Number)
            if (const uint32_t rebased = RebaseColor(id, v.Number, from, to); rebased != v.Number)
                changes.emplace_back(id, rebased);
    for (const auto& [id, value] : changes)
        SetNumber(id, value);
}

// --- Geometry and arrows -------------------------------------------------------------------

bool TEscherOPTRecord::IsArrowShape(int32_t t)
{
    // These types get the special conversion in ToDrawingMLAdjust; the others are merely rescaled.
    return t == 13 || t == 14 || (t >= 66 && t <= 70) || t == 93 || t == 94 || t == 1021;
}

bool TEscherOPTRecord::IsVerticalArrow(int32_t t)
{
    // Also lists 79, 80 and 82, which IsArrowShape does not. GetArrowMetrics asks this without
    // checking IsArrowShape first, so the answer matters for them too.
    return t == 67 || t == 68 || t == 70 || t == 79 || t == 80 || t == 82;
}

bool TEscherOPTRecord::IsArrowHeadAtStart(int32_t t)
{
    // For these types the head adjust is used as stored; for the others it is counted back from
    // 21600.
    return t == 66 || t == 68 || t == 69 || t == 70 || t == 77 || t == 79;
}

void TEscherOPTRecord::GetArrowMetrics(IRowColSize* sizes, double& length, double& shortSide) const
{
    // Both stay 0 when there is no size source, no container or no image anchor. Callers must
    // expect that and test before dividing.
    double height = 0, width = 0;
    const TEscherSpContainerRecord* c = ContainerOf(*this);
    if (sizes && c)
        if (const auto* client = dynamic_cast<const TEscherImageAnchorRecord*>(c->ClientAnchor))
            client->GetAnchor().IncRowCol().CalcSize(*sizes, height, width);  // sizes count from 1
    // The length runs along the arrow, so it is the height for vertical types, while the short
    // side is the smaller extent whatever the direction.
    length = IsVerticalArrow(GetShapeType()) ? height : width;
    shortSide = std::min(height, width);
}

int32_t TEscherOPTRecord::ArrowHeadAdjust(IRowColSize* sizes, int32_t value) const
{
    double length = 0, shortSide = 0;
    GetArrowMetrics(sizes, length, shortSide);
    if (length == 0 || shortSide == 0)
        return 0;
    const double v = IsArrowHeadAtStart(GetShapeType()) ? value : 21600 - value;
    // The stored value is a share of the length, but DrawingML measures the head against the short
    // side. For type 13, 200 wide and 100 high, 16200 leaves 5400, a quarter of the length, which
    // gives 50000.
    return RoundEven(v / 21600 * 100000 * length / shortSide);
}

int32_t TEscherOPTRecord::ToDrawingMLAdjust(IRowColSize* sizes, uint16_t id, int32_t value) const
{
    const int32_t type = GetShapeType();
    if (IsArrowShape(type)) {
        // Arrows swap their two adjusts: the second DrawingML one comes from property 327 and the
        // first from 328. Both are read from the options here, so the value argument has no effect
        // in these two cases.
        if (id == GetArrowSecondAdjustId(type))
            return ArrowHeadAdjust(sizes, GetInt(327, 0));
        // Turns the distance from the edge into the share taken by the shaft: the default 5400
        // gives 50000, and 0 gives 100000.
        if (id == GetArrowFirstAdjustId(type))
            return RoundEven((10800.0 - GetInt(328, 5400)) / 10800 * 100000);
    }
    // Plain rescaling: 5400 becomes 25000 and 21600 becomes 100000.
    return RoundEven(value / AdjustScale);
}

// Runs the arrow conversions backwards, taking 327 and 328 as DrawingML adjusts scaled to 21600
// and returning them swapped. The first result has the form ArrowHeadAdjust reads from 327, the
// second the form ToDrawingMLAdjust reads from 328.
std::pair<uint32_t, uint32_t> TEscherOPTRecord::ArrowAdjustOverrides(IRowColSize* sizes) const
{
    double length = 0, shortSide = 0;
    GetArrowMetrics(sizes, length, shortSide);
    int32_t first = 0;
    if (length != 0) {
        // With 328 at 10800, a length of 200 and a short side of 100, c is 5400 and first is 16200
        // for an arrow whose head is at the end. The clamp keeps the head within the shape. With a
        // length of 0 this is skipped and first stays 0.
        const double c = std::clamp(GetInt(328, 10800) / length * shortSide, 0.0, 21600.0);
        first = IsArrowHeadAtStart(GetShapeType()) ? RoundEven(c) : 21600 - RoundEven(c);
    }
    const int32_t second = 10800 - GetInt(327, 0) / 2;
    return {static_cast<uint32_t>(first), static_cast<uint32_t>(second)};
}

IShapeGeom TEscherOPTRecord::GetGeometry(const TPresetLookup& presets, IRowColSize* sizes) const
{
    // A cached geometry wins and is handed out itself, not as a copy, so changes made through it
    // would reach this record.
    if (geomCache_)
        return geomCache_;
    const auto& names = ShapeTypeToPresetName();
    const auto name = names.find(GetShapeType());
    if (name == names.end())
        return nullptr;
    auto result = std::make_shared<TShapeGeom>(name->second);
    IShapeGeom preset = presets ? presets(name->second) : nullptr;
    // Without a preset definition the result still carries the shape's name, but no adjust values.
    if (!preset)
        return result;
    // A copy: the preset table is shared and guides cache their values.
    const IShapeGeom own = preset->Clone();
    const TShapeGuideList& guides = own->GetAdjustValues();
    for (int32_t i = 0; i < guides.Count(); ++i) {
        const IShapeGuide& guide = guides.Item(i);
        const uint16_t id = AdjustIdOfGuide(guide->GetName());
        if (id == 0)
            continue;
        // Both branches give 21600-based units, which ToDrawingMLAdjust expects. A preset default
        // of 50000 becomes 10800 here and, for a shape that is not an arrow, 50000 again
        // afterwards.
        const int32_t a = Has(id) ? GetInt(id, 0) : RoundEven(guide->Evaluate(TDrawingRelativeRect{}, 0) * AdjustScale);
        result->GetAdjustValues().Add(
            std::make_shared<TShapeGuide>(guide->GetName(), std::make_unique<TShapeVal>(ToDrawingMLAdjust(sizes, id, a))));
    }
    return result;
}

IShapeGeom TEscherOPTRecord::GetGeometryForProperties(const TPresetLookup& presets) const
{
    // Unlike GetGeometry, this does not build a geometry from the options: without a cached one
    // the answer is null.
    if (!geomCache_)
        return nullptr;
    const auto& names = ShapeTypeToPresetName();
    const auto name = names.find(GetShapeType());
    // The cached adjust values are resolved against the preset of the shape's type. If the type
    // has no name or the lookup finds no preset, a copy of the cached geometry is returned.
    if (name != names.end() && presets)
        if (const IShapeGeom preset = presets(name->second))
            return preset->ResolveWith(&geomCache_->GetAdjustValues());
    return geomCache_->Clone();
}

} // namespace zv
