#include "model/FormulaHolderChanges.h"
#include "workbook/XlsFormControls.h"
#include "workbook/XlsFormulaRangeEdits.h"
#include "workbook/SheetKeyedPlaces.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "core/DateSerial.h"
#include "core/ParameterNames.h"
#include "core/StringComparer.h"
#include "workbook/ExcelFile.h"
#include "core/ZuraVezException.h"
#include "drawing/officeart/ShapeOptions.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/ControlLinks.h"
#include "drawing/sheetdrawing/DrawingEditing.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/DrawingImages.h"
#include "drawing/sheetdrawing/DrawingObjects.h"
#include "drawing/sheetdrawing/DrawingPictures.h"
#include "drawing/sheetdrawing/ObjRecord.h"
#include "drawing/sheetdrawing/SheetObjects.h"
#include "formulas/Biff8FormulaReader.h"
#include "formulas/FormulaEditBounds.h"
#include "formulas/FormulaSideRecords.h"
#include "formulas/FoldedTextIndex.h"
#include "formulas/FormulaToText.h"
#include "formulas/FormulaWorkbookReferences.h"
#include "formulas/FunctionCache.h"
#include "model/RecordList.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "openxml/XlsxControls.h"
#include "openxml/XlsxSheetObjects.h"
#include "platform/Exception.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/LazyWorkbookReferences.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsShapeFills.h"

namespace zv {

namespace {

constexpr double MaxSelection = 2147483647.0;

// The workbook's reference table as its cell formulas read it (the sheets
// as they are now, the entries added since the load), asked for at the
// first formula that names a sheet or a name: most controls link a cell of
// their own sheet. The workbook object keeps one table per state of its
// sheets, names and reference records, so listing the objects of every
// sheet reads it once.
class TObjectFormulaTexts final : public TFormulaGlobalsOnDemand<TObjectFormulaTexts> {
public:
    explicit TObjectFormulaTexts(const TXlsFile& xls) : xls_(xls) {}
    const TCustomFormulaList* UserFunctions() const override { return Read().UserFunctions(); }

private:
    friend class TFormulaGlobalsOnDemand<TObjectFormulaTexts>;
    const IFormulaGlobals& Read() const
    {
        if (!references_)
            references_ = &xls_.FormulaReferences();
        return *references_;
    }
    const TXlsFile& xls_;
    mutable const IFormulaGlobals* references_ = nullptr;
};

// The text of object formula tokens, without "="; empty when they do not
// read. names: the workbook's names for a future function called through
// its "_xlfn." name.
std::u16string TokensText(const TBytes& tokens, const TLazyWorkbookReferences& names, const IFormulaGlobals& texts,
                          TFunctionCache& cache)
{
    if (tokens.empty())
        return {};
    try {
        TFormulaConvertBiff8ToInternal settings;
        settings.TableAsObject = true;
        settings.FunctionCache = &cache;
        std::unique_ptr<TParsedTokenList> list =
            ConvertBiff8ToTokens(settings, &names, -1, -1, TByteSpan(tokens.data(), tokens.size()), 0, tokens.size());
        TFormulaTextOptions options;
        options.NoSign = true;
        return TFormulaConvertInternalToText::AsStringEx(*list, 0, 0, nullptr, &texts, options,
                                                         DefaultFormulaDisplaySettings());
    } catch (const Exception&) {
        return {};
    }
}

// One object formula's text, the tables read for it alone.
std::u16string ObjectFormulaText(const TXlsFile& xls, const TBytes& tokens)
{
    const TLazyWorkbookReferences names(*xls.Workbook().Globals);
    const TObjectFormulaTexts texts(xls);
    TFunctionCache cache;
    return TokensText(tokens, names, texts, cache);
}

// The anchor of a top-level object: its own, or its group's first shape's.
TClientAnchor TopAnchor(const TEscherRecord& top)
{
    const TEscherSpContainerRecord* shape = AnchorShape(top);
    const auto* anchor = shape ? dynamic_cast<const TEscherImageAnchorRecord*>(shape->ClientAnchor) : nullptr;
    return anchor ? anchor->GetAnchor().IncRowCol() : TClientAnchor::CreateUnset();
}

// A control's own place on the sheet; inside a group, its rectangle carried
// through the group's space.
TClientAnchor ControlAnchor(const TXlsFile& xls, const TEscherRecord* parent, const TEscherRecord& top)
{
    const auto* shape = dynamic_cast<const TEscherSpContainerRecord*>(parent);
    if (!shape || shape->ClientAnchor)
        return TopAnchor(top);
    // The sizes are a cache of the sheet's; measuring changes nothing.
    const TClientAnchor own = AbsoluteAnchorOf(*shape, const_cast<TXlsFile&>(xls).RowColSize());
    return own.IsSet() ? own.IncRowCol() : TopAnchor(top);
}

bool IsListed(const TFormControlData& c)
{
    return IsFormControlType(c.ObjType) || c.IsOle || c.IsActiveX;
}

void TakeKept(TSheetControl& c, const TXlsxControlRecord& r)
{
    if (c.LinkedCell.empty())
        c.LinkedCell = r.LinkedCell;
    if (c.InputRange.empty())
        c.InputRange = r.InputRange;
    if (c.Macro.empty())
        c.Macro = r.Macro;
    if (c.Name.empty())
        c.Name = r.Name;
    c.LinkUnreadable = r.LinkUnreadable;
    c.IsOle = c.IsOle || r.IsOle;
    c.IsActiveX = c.IsActiveX || r.IsActiveX;
    c.ProgId = r.ProgId.empty() ? c.Data.OleClass : r.ProgId;
    c.PartName = r.PartName;
    c.OleLink = r.OleLink;
    c.OleUpdate = r.OleUpdate;
    c.AutoLoad = c.AutoLoad || r.AutoLoad;
    c.ShowAsIcon = c.ShowAsIcon || r.ShowAsIcon;
    c.Properties = r.Properties ? std::make_shared<const TXlsxControlProperties>(*r.Properties) : nullptr;
}

// The kept control records by object id, the first of each: the drawings
// keep the map while the sheet's kept records stand, so a control read
// alone does not walk them all.
const std::unordered_map<int32_t, const TXlsxControlRecord*>& KeptRecordsById(const TXlsFile& xls,
                                                                              const TSheet& sheet)
{
    return xls.Drawings().KeptShapeRecords(xls.Workbook(), sheet).Controls;
}

// What reading the controls of a drawing takes along from one object to the
// next.
struct TDrawnReading {
    explicit TDrawnReading(const TXlsFile& xls) : Xls(xls), Names(*xls.Workbook().Globals), Texts(xls) {}
    const TXlsFile& Xls;
    // Read at the first formula that names a sheet or a name: most controls
    // hold none (filter arrows) or link a cell of their own sheet.
    const TLazyWorkbookReferences Names;
    const TObjectFormulaTexts Texts;
    TFunctionCache Cache;
    // Nil when the sheet keeps none to read.
    const std::unordered_map<int32_t, const TXlsxControlRecord*>* KeptRecords = nullptr;
};

// The controls of one top-level object (1-based index) appended to out; with
// sources, the client data of each; nested is set when a control lies inside
// a shape group (its place then depends on the sizes of the rows and
// columns).
void ListDrawnObject(TDrawnReading& reading, const TEscherRecord& top, int32_t index, std::vector<TSheetControl>& out,
                     std::vector<const TEscherClientDataRecord*>* sources, bool* nested)
{
    ForEachEscherRecord(top, [&](const TEscherRecord& r, int) {
        const auto* data = dynamic_cast<const TEscherClientDataRecord*>(&r);
        const TObjRecord* obj = data && data->ExpectedKind() == TClientType::Object ? ObjOf(*data) : nullptr;
        if (!obj)
            return;
        TSheetControl c;
        c.Data = ReadFormControl(*obj);
        const TXlsxControlRecord* kept = nullptr;
        if (reading.KeptRecords)
            if (const auto found = reading.KeptRecords->find(c.Data.ObjId); found != reading.KeptRecords->end())
                kept = found->second;
        if (!IsListed(c.Data) && !kept)
            return;
        c.ObjectIndex = index;
        c.ObjId = c.Data.ObjId;
        c.ObjType = c.Data.ObjType;
        c.IsOle = c.Data.IsOle;
        c.IsActiveX = c.Data.IsActiveX;
        c.ProgId = c.Data.OleClass;
        c.ObjectFlags = obj->GetCmoFlags();
        c.AutoLoad = obj->GetAutoLoad();
        c.ShowAsIcon = obj->GetShowAsIcon();
        if (const auto* shape = dynamic_cast<const TEscherSpContainerRecord*>(r.Parent))
            c.Name = ShapeName(*shape);
        c.Anchor = ControlAnchor(reading.Xls, r.Parent, top);
        const auto text = [&](const TBytes& tokens) {
            return tokens.empty() ? std::u16string() : TokensText(tokens, reading.Names, reading.Texts, reading.Cache);
        };
        c.LinkedCell = text(c.Data.LinkedCell);
        c.InputRange = text(c.Data.InputRange);
        c.Macro = text(c.Data.Macro);
        if (kept)
            TakeKept(c, *kept);
        out.push_back(std::move(c));
        if (sources)
            sources->push_back(data);
        if (const auto* shape = dynamic_cast<const TEscherSpContainerRecord*>(r.Parent);
            nested && shape && !shape->ClientAnchor)
            *nested = true;
    });
}

// The controls of the sheet's drawing in drawing order; sources and nested
// as above.
void ListDrawn(const TXlsFile& xls, const TSheet& sheet, std::vector<TSheetControl>& out, int32_t& objectCount,
               std::vector<const TEscherClientDataRecord*>* sources = nullptr, bool* nested = nullptr)
{
    const TEscherDrawingTree& tree = xls.Drawings().Tree(xls.Workbook(), sheet);
    const TEscherContainerRecord* root = tree.Root();
    const auto* patriarch = root ? root->FindChild<TEscherSpgrContainerRecord>() : nullptr;
    if (!patriarch)
        return;
    TDrawnReading reading(xls);
    reading.KeptRecords = &KeptRecordsById(xls, sheet);
    int32_t index = 0;
    for (int32_t i = 1; i < patriarch->Children.Count(); ++i)
        ListDrawnObject(reading, *patriarch->Children[i], ++index, out, sources, nested);
    objectCount = index;
}

void ListUndrawn(const TSheet& sheet, std::vector<TSheetControl>& out)
{
    const TMiscRecordList* records = sheet.OtherRecords.get();
    for (int32_t i = 0; records && i < records->Count(); ++i) {
        const auto* r = dynamic_cast<const TXlsxControlRecord*>((*records)[i]);
        if (!r || r->ObjId != 0)
            continue;
        TSheetControl c;
        c.ObjType = r->ObjType;
        c.Data.ObjType = r->ObjType;
        TakeKept(c, *r);
        out.push_back(std::move(c));
    }
}

bool HoldsControl(const TSheetControl& box, const TSheetControl& control)
{
    return box.Data.Kind() == TFormControlKind::GroupBox && box.Anchor.IsSet() && control.Anchor.IsSet() &&
           AnchorLiesInside(control.Anchor, box.Anchor);
}

} // namespace

int32_t GroupBoxOf(const std::vector<TSheetControl>& controls, const TSheetControl& button)
{
    for (const TSheetControl& c : controls)
        if (HoldsControl(c, button))
            return c.ObjId;
    return 0;
}

namespace {

bool IsPlacedGroupBox(const TSheetControl& c)
{
    return c.Data.Kind() == TFormControlKind::GroupBox && c.Anchor.IsSet();
}

// The anchors of the placed group boxes in list order.
std::vector<const TClientAnchor*> PlacedBoxAnchors(const std::vector<TSheetControl>& controls)
{
    std::vector<const TClientAnchor*> anchors;
    for (const TSheetControl& c : controls)
        if (IsPlacedGroupBox(c))
            anchors.push_back(&c.Anchor);
    return anchors;
}

} // namespace

TGroupBoxIndex::TGroupBoxIndex(const std::vector<TSheetControl>& controls) : Index(PlacedBoxAnchors(controls))
{
    for (const TSheetControl& c : controls)
        if (IsPlacedGroupBox(c))
            BoxIds.push_back(c.ObjId);
}

int32_t TGroupBoxIndex::BoxOf(const TSheetControl& control) const
{
    if (!control.Anchor.IsSet())
        return 0;
    const int32_t at = Index.FirstHolding(control.Anchor);
    return at < 0 ? 0 : BoxIds[static_cast<size_t>(at)];
}

namespace {

// The option-button groups of a sheet: the loose buttons' group (entry 0)
// and one per group box, in drawing order.
class TRadioGrouping {
public:
    explicit TRadioGrouping(std::vector<TSheetControl>& controls) : Holding(PlacedBoxAnchors(controls))
    {
        size_t boxes = 0;
        for (const TSheetControl& c : controls)
            boxes += IsPlacedGroupBox(c) ? 1 : 0;
        Groups.resize(boxes + 1);
        for (TSheetControl& c : controls)
            if (c.Data.HasRadio) {
                Buttons.push_back(&c);
                BoxOf.push_back(FirstBoxHolding(c));
            }
    }

    // A first button of a ring opens the group of the box it lies in, and
    // the ring's buttons follow it; a group takes one ring. Buttons left
    // over (a second ring in a box, links that reach no first button) are
    // appended to the group of their box.
    void Resolve()
    {
        std::unordered_map<int32_t, size_t> chained;
        std::vector<bool> placed(Buttons.size(), false);
        for (size_t i = Buttons.size(); i-- > 0;) {
            if (!Buttons[i]->Data.FirstInGroup)
                chained[Buttons[i]->ObjId] = i;  // of equal ids, the first drawn
            else if (Groups[BoxOf[i]].empty()) {
                Groups[BoxOf[i]].push_back(Buttons[i]);
                placed[i] = true;
            }
        }
        for (std::vector<TSheetControl*>& group : Groups) {
            if (group.size() != 1)
                continue;
            for (auto next = chained.find(group.back()->Data.NextRadioId); next != chained.end();
                 next = chained.find(group.back()->Data.NextRadioId)) {
                group.push_back(Buttons[next->second]);
                placed[next->second] = true;
                chained.erase(next);
            }
        }
        for (size_t i = 0; i < Buttons.size(); ++i)
            if (!placed[i])
                Groups[BoxOf[i]].push_back(Buttons[i]);
    }

    // Each group closes into a ring on its first button.
    void Number() const
    {
        for (const std::vector<TSheetControl*>& group : Groups)
            for (size_t i = 0; i < group.size(); ++i) {
                TSheetControl& c = *group[i];
                c.Data.FirstInGroup = i == 0;
                c.Data.NextRadioId = group[(i + 1) % group.size()]->ObjId;
                c.GroupPosition = static_cast<int32_t>(i + 1);
                c.GroupFirst = group.front()->ObjId;
            }
    }

private:
    // The group's entry: 1 + the box's place among the boxes, 0 for none.
    size_t FirstBoxHolding(const TSheetControl& button) const
    {
        if (!button.Anchor.IsSet())
            return 0;
        return static_cast<size_t>(Holding.FirstHolding(button.Anchor) + 1);
    }

    // The boxes asked by anchor: many boxes and buttons must not cost their
    // product.
    TAnchorBoxIndex Holding;
    std::vector<TSheetControl*> Buttons;
    std::vector<size_t> BoxOf;
    std::vector<std::vector<TSheetControl*>> Groups;
};

void GroupRadioButtons(std::vector<TSheetControl>& controls)
{
    TRadioGrouping grouping(controls);
    grouping.Resolve();
    grouping.Number();
}

// The value of a linked cell; false when there is no cell to read.
bool LinkedValue(const TXlsFile& xls, const TCellAddress& cell, TCellValue& value)
{
    if (cell.IsNull())
        return false;
    const int32_t sheet = cell.Sheet().empty() ? xls.GetActiveSheetIndex() : xls.FindSheetIndex(cell.Sheet(), false);
    if (sheet <= 0) {
        value = TCellValue();
        return true;
    }
    int32_t xf = 0;
    value = xls.GetSheetCellValueWithXF(sheet, cell.Row(), cell.Col(), xf);
    if (value.IsFormula())
        value = TCellValue::FromSingleFormulaValue(value.AsFormula().Result());
    return true;
}

bool IsNA(const TCellValue& v) { return v.IsError() && v.AsError() == TZvFormulaErrorValue::ErrNA; }

// A linked cell's value as a number: dates as serials of the workbook's date
// system; a text as the number or date it spells ("2", "1,000", "50%",
// "1/2/1900"). False for what does not convert.
bool AsNumber(const TXlsFile& xls, const TCellValue& v, double& n)
{
    n = 0;
    if (v.IsNumber()) {
        n = v.AsNumber();
        return true;
    }
    if (v.IsBoolean()) {
        n = v.AsBoolean() ? 1 : 0;
        return true;
    }
    double date = 0;
    if (v.IsDateTime())
        date = v.AsDateTimeValue();
    else if (!v.IsString())
        return false;
    else if (TTypedNumber typed; TryStrToNumber(v.ToPlainString(), true, typed)) {
        n = typed.Value;
        return true;
    } else if (!TryStrToDateTime(v.ToPlainString(), date))
        return false;
    return TryDateTimeToExcelSerial(xls.GetDates1904(), date, n);
}

// The selection a number in a linked cell stands for: its whole part
// within 1..2147483646, else none.
int32_t Selection(double n)
{
    if (!(n > 0) || n >= MaxSelection)
        return 0;
    return static_cast<int32_t>(std::trunc(n));
}

std::vector<TSheetControl> SheetControls(const TXlsFile& xls, int32_t& objectCount)
{
    const TSheet& sheet = xls.ActiveSheet();
    std::vector<TSheetControl> controls;
    ListDrawn(xls, sheet, controls, objectCount);
    ListUndrawn(sheet, controls);
    GroupRadioButtons(controls);
    return controls;
}

// Every OBJ record of the sheet's drawing, to change in memory; with
// statesOnly, for states stored (the lists read of the drawing stay).
// Every OBJ record under the container, to change in memory.
void ForEachEditableObjIn(TEscherContainerRecord& container, const std::function<void(TObjRecord&)>& visit)
{
    std::function<void(TEscherContainerRecord&, int32_t)> walk = [&](TEscherContainerRecord& c, int32_t depth) {
        for (const auto& child : c.Children) {
            if (depth > 64)
                return;
            // Only containers and client data are cast: the other atoms of
            // every shape pass at the cost of a comparison.
            if (child->IsContainer())
                walk(static_cast<TEscherContainerRecord&>(*child), depth + 1);
            else if (child->Id != 0xF011)
                continue;
            else if (auto* data = dynamic_cast<TEscherClientDataRecord*>(child.get());
                     data && data->ExpectedKind() == TClientType::Object)
                if (auto* raw = dynamic_cast<TRawClientData*>(data->ClientData.get()); raw && raw->EditObj())
                    visit(*raw->EditObj());
        }
    };
    walk(container, 0);
}

TEscherDrawingTree& EditableTree(TXlsFile& xls, const TSheet& sheet, bool statesOnly)
{
    return statesOnly ? xls.Drawings().EditControlStates(xls.Workbook(), sheet)
                      : xls.Drawings().EditTree(xls.Workbook(), sheet);
}

void ForEachEditableObj(TXlsFile& xls, const TSheet& sheet, const std::function<void(TObjRecord&)>& visit,
                        bool statesOnly = false)
{
    TEscherDrawingTree& tree = EditableTree(xls, sheet, statesOnly);
    if (tree.Root())
        ForEachEditableObjIn(*tree.Root(), visit);
}

void ForEachEditableObj(TXlsFile& xls, const std::function<void(TObjRecord&)>& visit, bool statesOnly = false)
{
    ForEachEditableObj(xls, xls.ActiveSheet(), visit, statesOnly);
}

// The OBJ of the control with the object id, to change in memory. With the
// top-level object (1-based) the control was read from, that object's
// records are looked at first: a control set by its index then costs no
// walk over every object of the sheet.
TObjRecord* EditableObj(TXlsFile& xls, int32_t objId, bool statesOnly = false, int32_t objectIndex = 0)
{
    TObjRecord* found = nullptr;
    const auto take = [&](TObjRecord& obj) {
        if (!found && obj.GetObjId() == objId)
            found = &obj;
    };
    if (objectIndex > 0) {
        TEscherDrawingTree& tree = EditableTree(xls, xls.ActiveSheet(), statesOnly);
        auto* patriarch = tree.Root() ? tree.Root()->FindChild<TEscherSpgrContainerRecord>() : nullptr;
        if (patriarch && objectIndex < patriarch->Children.Count())
            if (auto* top = dynamic_cast<TEscherContainerRecord*>(patriarch->Children[objectIndex]))
                ForEachEditableObjIn(*top, take);
        if (found)
            return found;
    }
    ForEachEditableObj(xls, take, statesOnly);
    return found;
}

// Every formula an OBJ record holds: links, list ranges, macros and the
// cells a linked picture shows.
void ArrangeObjLinks(TObjRecord& obj, const TLinkEdit& edit, const std::function<bool(int32_t)>& isEditedSheet,
                     bool onEditedSheet)
{
    obj.ForEachFormula([&](TObjFormula& f) { ArrangeLinkTokens(f.Tokens, edit, isEditedSheet, onEditedSheet); });
}

void Store(TXlsFile& xls, const TSheetControl& c)
{
    // A state names nothing the holders of references follow.
    const TObjectHoldersFollow holders(xls);
    if (TObjRecord* obj = EditableObj(xls, c.ObjId, true, c.ObjectIndex))
        StoreFormControlState(*obj, c.Data);
}

} // namespace

namespace {

// The largest row and column (0-based) a link text names, for a text spelled
// as a link is written (a cell or an area after any sheet prefix, columns in
// capitals, rows without leading zeros); false for any other text.
bool PlainLinkExtent(std::u16string_view text, int32_t& lastRow, int32_t& lastCol)
{
    const size_t bang = text.rfind(u'!');
    const std::u16string_view ref = bang == std::u16string_view::npos ? text : text.substr(bang + 1);
    const size_t colon = ref.find(u':');
    lastRow = lastCol = -1;
    const bool area = colon != std::u16string_view::npos;
    const std::u16string_view parts[] = {area ? ref.substr(0, colon) : ref, area ? ref.substr(colon + 1) : ref};
    for (const std::u16string_view part : parts) {
        size_t i = 0;
        if (i < part.size() && part[i] == u'$')
            ++i;
        int64_t col = 0;
        size_t letters = 0;
        for (; i < part.size() && part[i] >= u'A' && part[i] <= u'Z' && letters < 3; ++i, ++letters)
            col = col * 26 + (part[i] - u'A' + 1);
        if (letters == 0)
            return false;
        if (i < part.size() && part[i] == u'$')
            ++i;
        if (i >= part.size() || part[i] < u'1' || part[i] > u'9')
            return false;
        int64_t row = 0;
        for (size_t digits = 0; i < part.size() && part[i] >= u'0' && part[i] <= u'9' && digits < 8; ++i, ++digits)
            row = row * 10 + (part[i] - u'0');
        if (i != part.size())
            return false;
        lastRow = std::max(lastRow, static_cast<int32_t>(row - 1));
        lastCol = std::max(lastCol, static_cast<int32_t>(col - 1));
    }
    return true;
}

// The edit leaves the link text as it is: a text spelled as a link is
// written whose cells the edit cannot reach, by the rules cell formulas
// pass edits by.
bool LinkExtentPassed(int32_t lastRow, int32_t lastCol, const TLinkEdit& edit)
{
    TFormulaBounds bounds;
    bounds.AddSheet(0);
    bounds.AddRow(0);
    bounds.AddRow(lastRow);
    bounds.AddColumn(0);
    bounds.AddColumn(lastCol);
    return !RangeEditMayReach(bounds, edit, true);
}

bool EditPassesLinkText(std::u16string_view text, const TLinkEdit& edit)
{
    int32_t lastRow = -1, lastCol = -1;
    return PlainLinkExtent(text, lastRow, lastCol) && LinkExtentPassed(lastRow, lastCol, edit);
}

// How far a kept record's link texts reach, as ArrangeKeptLinkRecord looks
// at them: texts spelled as links are written (bounded, with the furthest
// row and column), a text that may name anything, or none it arranges.
enum class TKeptLinkReach { None, Bounded, Unbounded };

TKeptLinkReach KeptLinkReachOf(const TBaseRecord* record, int32_t& lastRow, int32_t& lastCol)
{
    lastRow = lastCol = -1;
    const auto take = [&](std::u16string_view text) {
        int32_t row = -1, col = -1;
        if (!PlainLinkExtent(text, row, col))
            return false;
        lastRow = std::max(lastRow, row);
        lastCol = std::max(lastCol, col);
        return true;
    };
    if (const auto* link = dynamic_cast<const TXlsxTextLinkRecord*>(record)) {
        if (!link->Error.empty())
            return TKeptLinkReach::None;
        return take(link->Formula) ? TKeptLinkReach::Bounded : TKeptLinkReach::Unbounded;
    }
    const auto* control = dynamic_cast<const TXlsxControlRecord*>(record);
    if (!control || control->LinkUnreadable)
        return TKeptLinkReach::None;
    bool any = false;
    for (const std::u16string* text : {&control->LinkedCell, &control->InputRange}) {
        if (text->empty())
            continue;
        if (!take(*text))
            return TKeptLinkReach::Unbounded;
        any = true;
    }
    return any ? TKeptLinkReach::Bounded : TKeptLinkReach::None;
}

bool ByLastRowDown(const TXlsDrawings::TKeptLinkHolders::TReach& a, const TXlsDrawings::TKeptLinkHolders::TReach& b)
{
    return a.LastRow > b.LastRow;
}

// The holders' reach read from their records.
void ReadKeptLinkReach(const TMiscRecordList& records, TXlsDrawings::TKeptLinkHolders& holders)
{
    holders.ByLastRow.clear();
    holders.Unbounded.clear();
    holders.LastCol = -1;
    for (const size_t slot : holders.Slots) {
        TXlsDrawings::TKeptLinkHolders::TReach reach;
        reach.Slot = slot;
        switch (KeptLinkReachOf(records.AtSlot(slot), reach.LastRow, reach.LastCol)) {
        case TKeptLinkReach::None: break;
        case TKeptLinkReach::Unbounded: holders.Unbounded.push_back(slot); break;
        case TKeptLinkReach::Bounded:
            holders.LastCol = std::max(holders.LastCol, reach.LastCol);
            holders.ByLastRow.push_back(reach);
            break;
        }
    }
    std::stable_sort(holders.ByLastRow.begin(), holders.ByLastRow.end(), ByLastRowDown);
    holders.Reached = true;
}

std::atomic<int64_t> keptLinkHolderVisits{0};

// The kept links of an Open XML sheet's controls and shape texts; those of
// other sheets follow only where they name the edited sheet.
void ArrangeKeptLinkRecord(TBaseRecord* record, const TLinkEdit& edit, std::u16string_view editedSheet, bool own)
{
    keptLinkHolderVisits.fetch_add(1);
    if (auto* link = dynamic_cast<TXlsxTextLinkRecord*>(record); link && link->Error.empty()) {
        TLinkTarget target;
        if (!EditPassesLinkText(link->Formula, edit) &&
            (own || (ReadLinkTarget(link->Formula, target) && !target.Sheet.empty())))
            link->Formula = ArrangeLinkText(link->Formula, edit, editedSheet);
        return;
    }
    auto* control = dynamic_cast<TXlsxControlRecord*>(record);
    if (!control || control->LinkUnreadable)
        return;
    // Most controls of a sheet have no link of their own: an empty text
    // names nothing to follow.
    for (std::u16string* text : {&control->LinkedCell, &control->InputRange}) {
        TLinkTarget target;
        if (!text->empty() && !EditPassesLinkText(*text, edit) &&
            (own || (ReadLinkTarget(*text, target) && !target.Sheet.empty())))
            if (std::u16string arranged = ArrangeLinkText(*text, edit, editedSheet); arranged != *text)
                *text = std::move(arranged);
    }
}

// Only the records that hold link texts are visited: the drawings keep
// their slots while the sheet's kept records stand.
void ArrangeKeptLinks(TXlsFile& xls, TSheet& sheet, const TLinkEdit& edit, std::u16string_view editedSheet, bool own)
{
    NoteFormulaHolderChange();
    TMiscRecordList* records = sheet.OtherRecords.get();
    if (!records || records->Count() == 0)
        return;
    TXlsDrawings::TKeptLinkHolders* holders = nullptr;
    try {
        holders = &xls.Drawings().KeptLinkHolders(xls.Workbook(), sheet);
    } catch (const EZuraVezException&) {
        holders = nullptr;
    }
    if (holders) {
        TXlsDrawings::TKeptLinkHolders& h = *holders;
        if (!h.Reached)
            ReadKeptLinkReach(*records, h);
        for (const size_t slot : h.Unbounded)
            ArrangeKeptLinkRecord(records->AtSlot(slot), edit, editedSheet, own);
        // Bounds shrink down the list: what the edit reaches is a first part
        // of it, and every other holder's texts it passes.
        const int32_t lastCol = h.LastCol;
        const size_t reached = static_cast<size_t>(
            std::partition_point(h.ByLastRow.begin(), h.ByLastRow.end(),
                                 [&](const auto& r) { return !LinkExtentPassed(r.LastRow, lastCol, edit); }) -
            h.ByLastRow.begin());
        bool moved = false;
        for (size_t i = 0; i < reached; ++i) {
            TXlsDrawings::TKeptLinkHolders::TReach& r = h.ByLastRow[i];
            TBaseRecord* record = records->AtSlot(r.Slot);
            ArrangeKeptLinkRecord(record, edit, editedSheet, own);
            int32_t row = -1, col = -1;
            if (KeptLinkReachOf(record, row, col) != TKeptLinkReach::Bounded) {
                // Read again at the next edit.
                h.Reached = false;
            } else if (row != r.LastRow || col != r.LastCol) {
                moved = moved || row != r.LastRow;
                r.LastRow = row;
                r.LastCol = col;
                h.LastCol = std::max(h.LastCol, col);
            }
        }
        if (moved && h.Reached) {
            const auto middle = h.ByLastRow.begin() + static_cast<std::ptrdiff_t>(reached);
            std::stable_sort(h.ByLastRow.begin(), middle, ByLastRowDown);
            std::inplace_merge(h.ByLastRow.begin(), middle, h.ByLastRow.end(), ByLastRowDown);
        }
        return;
    }
    for (int32_t i = 0; i < records->Count(); ++i)
        ArrangeKeptLinkRecord((*records)[i], edit, editedSheet, own);
}

} // namespace

// Where the kept link texts of the workbook's Open XML sheets (controls and
// shape texts) name a sheet, by the folded sheet name each spells. The
// records hold a formula holder mark, so the change count moves when one is
// made, copied or freed, and every edit of their texts notes a change: the
// places stand while the count does.
struct TKeptLinkPlace {
    const TSheet* Sheet;
    std::u16string* Text;
};

struct TKeptLinkPlaces : TSheetKeyedPlaces<TKeptLinkPlace> {
    using TPlace = TKeptLinkPlace;
    const TSheetList* Sheets = nullptr;
    uint64_t HoldersAt = 0;
};

namespace {

// The folded name of the sheet a link text names; empty for a text that
// names none (its own sheet, or no reference).
std::u16string KeptLinkSheetKey(std::u16string_view text)
{
    TLinkTarget target;
    if (text.find(u'!') == std::u16string_view::npos || !ReadLinkTarget(text, target))
        return {};
    return FoldText(target.Sheet);
}

// The link texts of one sheet join the places.
void ListKeptLinkPlaces(TKeptLinkPlaces& kept, TSheet& sheet)
{
    const auto place = [&](std::u16string& text) {
        if (std::u16string key = KeptLinkSheetKey(text); !key.empty())
            kept.List(std::move(key), {&sheet, &text});
    };
    TMiscRecordList* records = sheet.OtherRecords.get();
    for (int32_t i = 0; records && i < records->Count(); ++i) {
        if (auto* link = dynamic_cast<TXlsxTextLinkRecord*>((*records)[i]); link && link->Error.empty())
            place(link->Formula);
        else if (auto* control = dynamic_cast<TXlsxControlRecord*>((*records)[i]); control && !control->LinkUnreadable)
            for (std::u16string* text : {&control->LinkedCell, &control->InputRange})
                place(*text);
    }
}

// The places, kept when the holders stood still since they were read (at
// holdersAt); else read again.
TKeptLinkPlaces& ReadKeptLinkPlaces(TWorkbook& workbook, uint64_t holdersAt)
{
    std::shared_ptr<TKeptLinkPlaces>& kept = workbook.Globals->KeptLinkPlaces;
    const TSheetList& sheets = *workbook.Sheets;
    if (kept && kept->Sheets == &sheets && kept->HoldersAt == holdersAt)
        return *kept;
    kept = std::make_shared<TKeptLinkPlaces>();
    kept->Sheets = &sheets;
    kept->HoldersAt = FormulaHolderChanges();
    for (int32_t s = 0; s < sheets.Count(); ++s)
        ListKeptLinkPlaces(*kept, *sheets.GetSheet(s));
    return *kept;
}

// The kept link texts that name a sheet of one of the old names (folded)
// name the sheet's new text instead: its quoted name, or "#REF" for a sheet
// gone. The places follow, so that a run of renames reads each text once.
void RenameKeptLinkSheets(TWorkbook& workbook, const std::vector<std::u16string>& oldKeys, const std::u16string& sheet,
                          uint64_t holdersAt)
{
    TKeptLinkPlaces& places = ReadKeptLinkPlaces(workbook, holdersAt);
    std::vector<TKeptLinkPlaces::TPlace> renamed;
    for (const std::u16string& key : oldKeys)
        if (const auto found = places.ByName.find(key); found != places.ByName.end()) {
            renamed.insert(renamed.end(), found->second.begin(), found->second.end());
            places.ByName.erase(found);
        }
    for (const TKeptLinkPlaces::TPlace& place : renamed) {
        std::u16string* text = place.Text;
        const size_t bang = text->rfind(u'!');
        *text = (text->starts_with(u'=') ? u"=" : u"") + sheet + text->substr(bang);
        if (std::u16string key = KeptLinkSheetKey(*text); !key.empty())
            places.List(std::move(key), place);
    }
    if (!renamed.empty())
        NoteFormulaHolderChange();
    places.HoldersAt = FormulaHolderChanges();
}

} // namespace

void KeptLinksFollowSheetRename(TWorkbook& workbook, std::u16string_view oldName, std::u16string_view newName,
                                uint64_t holdersBefore)
{
    std::vector<std::u16string> keys;
    if (oldName != newName)
        keys.push_back(FoldText(oldName));
    RenameKeptLinkSheets(workbook, keys, TCellAddress::QuoteSheetName(newName), holdersBefore);
}

void KeptLinksFollowEmptyInsert(TWorkbook& workbook, uint64_t holdersBefore)
{
    const std::shared_ptr<TKeptLinkPlaces>& kept = workbook.Globals->KeptLinkPlaces;
    if (kept && kept->Sheets == workbook.Sheets.get() && kept->HoldersAt == holdersBefore)
        kept->HoldersAt = FormulaHolderChanges();
}

void KeptLinksFollowCopies(TWorkbook& workbook, uint64_t holdersBefore, int32_t at, int32_t count)
{
    const std::shared_ptr<TKeptLinkPlaces>& kept = workbook.Globals->KeptLinkPlaces;
    const TSheetList& sheets = *workbook.Sheets;
    if (!kept || kept->Sheets != &sheets || kept->HoldersAt != holdersBefore || at < 0 || count <= 0 ||
        at + count > sheets.Count())
        return;
    for (int32_t s = at; s < at + count; ++s)
        ListKeptLinkPlaces(*kept, *sheets.GetSheet(s));
    kept->HoldersAt = FormulaHolderChanges();
}

void KeptLinksLoseSheets(TWorkbook& workbook, const std::vector<std::u16string>& deleted,
                         const std::vector<const TSheet*>& gone, uint64_t holdersBefore)
{
    // Places that stood before the deletion stand without the deleted
    // sheets' own (freed: only compared).
    if (const std::shared_ptr<TKeptLinkPlaces>& kept = workbook.Globals->KeptLinkPlaces;
        holdersBefore != 0 && kept && kept->Sheets == workbook.Sheets.get() && kept->HoldersAt == holdersBefore) {
        kept->Drop(gone);
        kept->HoldersAt = FormulaHolderChanges();
    }
    std::vector<std::u16string> keys;
    for (const std::u16string& name : deleted)
        keys.push_back(FoldText(name));
    if (!keys.empty())
        RenameKeptLinkSheets(workbook, keys, u"#REF", FormulaHolderChanges());
}

namespace {

std::atomic<int64_t> controlLinkFormulaVisits{0};

// Whether the edit may move a reference within the rows and columns the
// summary bounds, by the rules cell formulas pass edits by.
bool ControlLinkEditMayReach(const TObjectLinkSummary& links, const TLinkEdit& edit)
{
    if (!links.Bounded)
        return true;
    if (links.LastRow < 0)
        return false;
    TFormulaBounds bounds;
    bounds.AddSheet(0);
    bounds.AddRow(0);
    bounds.AddRow(links.LastRow);
    bounds.AddColumn(0);
    bounds.AddColumn(links.LastCol);
    return RangeEditMayReach(bounds, edit, true);
}

} // namespace

int64_t ControlLinkFormulaVisits() { return controlLinkFormulaVisits.load(); }

int64_t KeptLinkHolderVisits() { return keptLinkHolderVisits.load(); }

void ArrangeControlLinks(TXlsFile& xls, const TLinkEdit& edit, const TObjectLinkSummary& before)
{
    TXlsDrawings& drawings = xls.Drawings();
    const TSheet& sheet = xls.ActiveSheet();
    // Objects none of whose OBJ records holds a formula are not walked, nor
    // are they when the edit passes every cell the formulas name. The
    // formulas follow the cells, the places stay: the anchor index the
    // range edit keeps lasts. Each OBJ record's part of the summary follows
    // its formulas, so that the summary's bounds stand after the walk.
    if (before.AnyFormula && ControlLinkEditMayReach(before, edit)) {
        const std::function<bool(int32_t)> isEditedSheet = ExternSheetTest(xls, xls.GetActiveSheetIndex());
        // Within the walk, only the formulas whose own references the edit
        // may reach are arranged.
        const auto reaches = [&edit](const TObjFormula& f) {
            TObjectLinkSummary own;
            own.Bounded = true;
            LinkReferenceExtent(f.Tokens, own.LastRow, own.LastCol);
            return ControlLinkEditMayReach(own, edit);
        };
        if (TEscherDrawingTree& tree = drawings.EditForRangeEdit(xls.Workbook(), sheet); tree.Root())
            ForEachEditableObjIn(*tree.Root(), [&](TObjRecord& obj) {
                int32_t reached = 0;
                obj.ForEachFormula([&](TObjFormula& f) { reached += reaches(f) ? 1 : 0; });
                if (reached == 0)
                    return;
                controlLinkFormulaVisits.fetch_add(reached);
                drawings.ObjFormulasChanging(sheet, obj);
                obj.ForEachFormula([&](TObjFormula& f) {
                    if (reaches(f))
                        ArrangeLinkTokens(f.Tokens, edit, isEditedSheet, true);
                });
                drawings.ObjFormulasChanged(sheet, obj);
            });
    }
    // The drawing step before only moved or removed objects: the bounds
    // stand as they stood before it.
    drawings.ObjectLinkBoundsFollowed(xls.Workbook(), sheet, before.Bounded);
    ArrangeKeptLinks(xls, xls.ActiveSheet(), edit, xls.GetActiveSheetName(), true);
}

void ArrangeOtherSheetsObjectLinks(TXlsFile& xls, const TLinkEdit& edit, const std::vector<int32_t>* only)
{
    const int32_t active = xls.GetActiveSheetIndex();
    const std::u16string editedSheet = xls.GetActiveSheetName();
    const std::function<bool(int32_t)> isEditedSheet = ExternSheetTest(xls, active);
    const TSheetList& sheets = *xls.Workbook().Sheets;
    const int32_t count = only ? static_cast<int32_t>(only->size()) : sheets.Count();
    for (int32_t k = 0; k < count; ++k) {
        const int32_t i = only ? (*only)[static_cast<size_t>(k)] : k;
        if (i == active - 1 || i < 0 || i >= sheets.Count())
            continue;
        TSheet& sheet = *sheets.GetSheet(i);
        // A drawing made since the load lives in its tree alone, its
        // records still empty.
        if ((sheet.Drawing && sheet.Drawing->Count() > 0) || xls.Drawings().Tree(xls.Workbook(), sheet).Root()) {
            try {
                ForEachEditableObj(xls, sheet,
                                   [&](TObjRecord& obj) { ArrangeObjLinks(obj, edit, isEditedSheet, false); });
            } catch (const Exception&) {
                // A damaged drawing holds no formulas to follow.
            }
        }
        ArrangeKeptLinks(xls, sheet, edit, editedSheet, false);
    }
}

std::u16string TSheetControl::KindName() const
{
    if (IsActiveX)
        return u"activex";
    if (IsOle)
        return u"ole";
    // Drop-downs the spreadsheet draws itself: autofilter arrows (list type
    // 3); others (validation lists, pivot fields) stay drop-downs.
    if (Data.IsAutoFilterArrow())
        return u"autofilter";
    return FormControlKindName(ObjType);
}

std::vector<TSheetControl> GetSheetControls(const TXlsFile& xls)
{
    int32_t objectCount = 0;
    return SheetControls(xls, objectCount);
}

std::vector<TSheetControl> GetSheetControlsWithLooseButton(const TXlsFile& xls, int32_t objectIndex, int32_t& objId)
{
    const TSheet& sheet = xls.ActiveSheet();
    std::vector<TSheetControl> controls;
    int32_t objectCount = 0;
    ListDrawn(xls, sheet, controls, objectCount);
    ListUndrawn(sheet, controls);
    objId = 0;
    // Grouped after the change: the rings of the others as stored decide.
    for (TSheetControl& c : controls)
        if (c.ObjectIndex == objectIndex) {
            objId = c.ObjId;
            if (c.Data.HasRadio) {
                c.Data.FirstInGroup = false;
                c.Data.NextRadioId = 0;
            }
            break;
        }
    GroupRadioButtons(controls);
    return controls;
}

bool HoldsEmbeddedPart(const TXlsFile& xls, const TSheetObjects& objects, int32_t objectIndex)
{
    // The object's own OBJ records, then the sheet's kept records of those
    // ids (the first of each, as the control list takes them), found in the
    // index the drawings keep of them: asking of each object does not walk
    // the sheet's records each time.
    std::unordered_map<int32_t, bool> embedded;
    ForEachEscherRecord(objects.FindContainer(objectIndex - 1, u""), [&](const TEscherRecord& r, int) {
        const auto* data = dynamic_cast<const TEscherClientDataRecord*>(&r);
        const TObjRecord* obj = data && data->ExpectedKind() == TClientType::Object ? ObjOf(*data) : nullptr;
        if (!obj)
            return;
        const TFormControlData read = ReadFormControl(*obj);
        // Records sharing an id: any of them embedded counts.
        bool& any = embedded[read.ObjId];
        any = any || read.IsOle || read.IsActiveX;
    });
    if (embedded.empty())
        return false;
    const TKeptShapeRecords& kept = xls.Drawings().KeptShapeRecords(xls.Workbook(), xls.ActiveSheet());
    for (const auto& [objId, any] : embedded) {
        const auto found = kept.Controls.find(objId);
        if (found == kept.Controls.end())
            continue;
        const TXlsxControlRecord& r = *found->second;
        if ((any || r.IsOle || r.IsActiveX) && !r.PartName.empty())
            return true;
    }
    return false;
}

namespace {

// The control of one top-level object (1-based) of the active sheet read
// alone, as the whole list reads it: the first of the kind asked, or the
// neutral state when the object holds none. False, for the whole list to
// answer, when the object holds an option button (its group and place come
// from the other controls) or the index is outside the drawing. A caller
// that asks or sets the controls one by one then does not read every
// control of the sheet at each call.
bool ReadObjectControl(const TXlsFile& xls, int32_t objectIndex, std::optional<TFormControlKind> kind,
                       TSheetControl& out)
{
    const TSheet& sheet = xls.ActiveSheet();
    const TEscherContainerRecord* root = xls.Drawings().Tree(xls.Workbook(), sheet).Root();
    const auto* patriarch = root ? root->FindChild<TEscherSpgrContainerRecord>() : nullptr;
    if (!patriarch || objectIndex < 1 || objectIndex >= patriarch->Children.Count())
        return false;
    TDrawnReading reading(xls);
    reading.KeptRecords = &KeptRecordsById(xls, sheet);
    std::vector<TSheetControl> read;
    ListDrawnObject(reading, *patriarch->Children[objectIndex], objectIndex, read, nullptr, nullptr);
    if (std::any_of(read.begin(), read.end(), [](const TSheetControl& c) { return c.Data.HasRadio; }))
        return false;
    for (TSheetControl& c : read)
        if (!kind || c.Data.Kind() == *kind) {
            out = std::move(c);
            return true;
        }
    out = TSheetControl();
    out.ObjectIndex = objectIndex;
    out.Data.CheckState = 2;
    return true;
}

} // namespace

TSheetControl GetSheetControl(const TXlsFile& xls, int32_t objectIndex)
{
    if (TSheetControl alone; ReadObjectControl(xls, objectIndex, std::nullopt, alone))
        return alone;
    int32_t objectCount = 0;
    const std::vector<TSheetControl> controls = SheetControls(xls, objectCount);
    TExcelFile::CheckRange(objectIndex, 1, objectCount, TParameterKind::ObjectIndex);
    for (const TSheetControl& c : controls)
        if (c.ObjectIndex == objectIndex)
            return c;
    // An object that is no control: the neutral state.
    TSheetControl none;
    none.ObjectIndex = objectIndex;
    none.Data.CheckState = 2;
    return none;
}

namespace {

// The control a path addresses inside the object: the first control, in
// the order of its records, of the shape or group the path names (an empty
// path: the object itself), of the kind asked when one is.
TSheetControl Addressed(const TXlsFile& xls, const std::vector<TSheetControl>& controls, int32_t objectCount,
                        int32_t objectIndex, std::u16string_view path, std::optional<TFormControlKind> kind)
{
    TExcelFile::CheckRangeUnlessReference(path, objectIndex, 1, objectCount, TParameterKind::ObjectIndex);
    const auto wanted = [&](const TSheetControl& c) { return c.ObjectIndex > 0 && (!kind || c.Data.Kind() == *kind); };
    const TSheetControl* found = nullptr;
    if (path.empty()) {
        for (size_t i = 0; !found && i < controls.size(); ++i)
            if (controls[i].ObjectIndex == objectIndex && wanted(controls[i]))
                found = &controls[i];
    } else {
        const TSheetObjects& objects = xls.Drawings().Objects(xls.Workbook(), xls.ActiveSheet());
        ForEachEscherRecord(objects.FindContainer(objectIndex - 1, path), [&](const TEscherRecord& r, int) {
            const auto* data = dynamic_cast<const TEscherClientDataRecord*>(&r);
            const TObjRecord* obj = data && data->ExpectedKind() == TClientType::Object ? ObjOf(*data) : nullptr;
            for (size_t i = 0; obj && !found && i < controls.size(); ++i)
                if (controls[i].ObjId == obj->GetObjId() && wanted(controls[i]))
                    found = &controls[i];
        });
    }
    if (found)
        return *found;
    TSheetControl none;
    none.ObjectIndex = objectIndex;
    none.Data.CheckState = 2;
    return none;
}

TSheetControl Addressed(const TXlsFile& xls, int32_t objectIndex, std::u16string_view path,
                        std::optional<TFormControlKind> kind = std::nullopt)
{
    if (path.empty() && !kind)
        return GetSheetControl(xls, objectIndex);
    if (TSheetControl alone; path.empty() && ReadObjectControl(xls, objectIndex, kind, alone))
        return alone;
    int32_t objectCount = 0;
    const std::vector<TSheetControl> controls = SheetControls(xls, objectCount);
    return Addressed(xls, controls, objectCount, objectIndex, path, kind);
}

// Whether c takes over from owner as the link of the radio group whose
// first button is groupFirst: a group keeps one linked cell, on its first
// button; a link another button of the group carries (one that joined it
// without being chained to it) is the group's when the first has none, the
// earliest in the group winning.
bool TakesGroupLink(const TSheetControl* owner, const TSheetControl& c, int32_t groupFirst)
{
    return c.Data.HasRadio && c.GroupFirst == groupFirst && !c.LinkedCell.empty() &&
           (!owner || c.ObjId == groupFirst ||
            (owner->ObjId != groupFirst && c.GroupPosition < owner->GroupPosition));
}

// The control's linked cell; an option button's is its group's (owner, the
// button that holds it, when the group has one).
TCellAddress LinkedCellFrom(const TSheetControl& at, const TSheetControl* owner)
{
    if (at.ObjId == 0)
        return TCellAddress::CreateNull();
    std::u16string text = at.LinkedCell;
    bool unreadable = at.LinkUnreadable;
    if (at.Data.HasRadio && owner) {
        text = owner->LinkedCell;
        unreadable = owner->LinkUnreadable;
    }
    TCellAddress cell;
    if (text.empty() || unreadable || !TCellAddress::TryParse(text, cell))
        return TCellAddress::CreateNull();
    return cell;
}

// The control's linked cell; an option button's is its group's first
// button's. With read, the sheet's controls as read; read here when null.
TCellAddress LinkedCellOf(const TXlsFile& xls, const TSheetControl& at,
                          const std::vector<TSheetControl>* read = nullptr)
{
    const TSheetControl* owner = nullptr;
    std::vector<TSheetControl> readHere;
    if (at.ObjId != 0 && at.Data.HasRadio) {
        if (!read)
            readHere = GetSheetControls(xls);
        for (const TSheetControl& c : read ? *read : readHere)
            if (TakesGroupLink(owner, c, at.GroupFirst))
                owner = &c;
    }
    return LinkedCellFrom(at, owner);
}

void WriteCellOfLink(TXlsFile& xls, const TCellAddress& cell, const TCellValue& value)
{
    if (cell.IsNull())
        return;
    const int32_t sheet = cell.Sheet().empty() ? xls.GetActiveSheetIndex() : xls.FindSheetIndex(cell.Sheet(), false);
    if (sheet <= 0)
        return;
    const int32_t active = xls.GetActiveSheetIndex();
    xls.SetActiveSheetIndex(sheet);
    xls.SetCellValue(cell.Row(), cell.Col(), value, -1);
    xls.SetActiveSheetIndex(active);
}

void WriteLinkedCell(TXlsFile& xls, const TSheetControl& c, const TCellValue& value)
{
    WriteCellOfLink(xls, LinkedCellOf(xls, c), value);
}

// An option button's state set through the kept controls, read first when
// none are kept: the group's records that change and its linked cell,
// without reading every control. False, with nothing changed, when no list
// can be kept.
bool SetKeptRadioButtonState(TXlsFile& xls, int32_t objectIndex, bool selected);

// An option button's state answered from the kept controls, read first
// when none are kept, without reading every control at each question:
// false when no list can be kept.
bool KeptRadioButtonState(const TXlsFile& xls, int32_t objectIndex, bool& selected);
// The same for the linked cell of an option button: false also when the
// object holds none.
bool KeptButtonLinkedCell(const TXlsFile& xls, int32_t objectIndex, TCellAddress& cell);

} // namespace

TCellAddress GetControlLinkedCell(const TXlsFile& xls, int32_t objectIndex)
{
    // An option button's link is its group's: found through the kept list.
    if (TSheetControl alone; ReadObjectControl(xls, objectIndex, std::nullopt, alone))
        return LinkedCellOf(xls, alone);
    if (TCellAddress cell; KeptButtonLinkedCell(xls, objectIndex, cell))
        return cell;
    return LinkedCellOf(xls, GetSheetControl(xls, objectIndex));
}

namespace {

int32_t CheckboxStateFrom(const TXlsFile& xls, const TSheetControl& c, const TCellAddress& linked)
{
    TCellValue v;
    if (LinkedValue(xls, linked, v)) {
        if (v.IsEmpty())
            return 0;
        if (IsNA(v))
            return 2;
        if (v.IsBoolean())
            return v.AsBoolean() ? 1 : 0;
        if (v.IsNumber())
            return v.AsNumber() != 0 ? 1 : 0;
        if (v.IsString()) {
            std::u16string s = v.ToStringValue();
            for (char16_t& ch : s)
                ch = ch >= u'a' && ch <= u'z' ? static_cast<char16_t>(ch - 32) : ch;
            if (s == u"TRUE" || s == u"FALSE")
                return s == u"TRUE" ? 1 : 0;
        }
    }
    return c.Data.HasCheck ? c.Data.CheckState : 2;
}

bool RadioButtonStateFrom(const TXlsFile& xls, const TSheetControl& c, const TCellAddress& linked)
{
    TCellValue v;
    double n = 0;
    if (LinkedValue(xls, linked, v)) {
        if (v.IsEmpty() || IsNA(v))
            return false;
        if (AsNumber(xls, v, n))
            return Selection(n) != 0 && Selection(n) == c.GroupPosition;
    }
    return c.Data.HasCheck && c.Data.CheckState == 1;
}

int32_t ListSelectionFrom(const TXlsFile& xls, const TSheetControl& c, const TCellAddress& linked)
{
    TCellValue v;
    double n = 0;
    if (LinkedValue(xls, linked, v)) {
        if (v.IsEmpty() || IsNA(v))
            return 0;
        if (AsNumber(xls, v, n))
            return Selection(n);
    }
    return c.Data.Selected;
}

bool HasSpinSettings(const TSheetControl& c)
{
    const TFormControlKind kind = c.Data.Kind();
    return c.Data.HasSpin || kind == TFormControlKind::Spinner || kind == TFormControlKind::ScrollBar;
}

TSpinProperties SpinPropertiesFrom(const TXlsFile& xls, const TSheetControl& c, const TCellAddress& linked)
{
    // An object without scroll settings has none to give, nor a value.
    if (!HasSpinSettings(c))
        return TSpinProperties::Empty();
    TSpinProperties spin = c.Data.Spin;
    TCellValue v;
    double n = 0;
    if (LinkedValue(xls, linked, v) && AsNumber(xls, v, n) && std::isfinite(n))
        spin.Value = static_cast<int32_t>(std::clamp(std::trunc(n), -2147483648.0, 2147483647.0));
    return spin;
}

} // namespace

int32_t GetCheckboxState(const TXlsFile& xls, int32_t objectIndex, std::u16string_view path)
{
    const TSheetControl c = Addressed(xls, objectIndex, path, TFormControlKind::CheckBox);
    return CheckboxStateFrom(xls, c, LinkedCellOf(xls, c));
}

bool GetRadioButtonState(const TXlsFile& xls, int32_t objectIndex, std::u16string_view path)
{
    if (bool selected = false; path.empty() && KeptRadioButtonState(xls, objectIndex, selected))
        return selected;
    const TSheetControl c = Addressed(xls, objectIndex, path, TFormControlKind::OptionButton);
    return RadioButtonStateFrom(xls, c, LinkedCellOf(xls, c));
}

int32_t GetListSelection(const TXlsFile& xls, int32_t objectIndex, std::u16string_view path)
{
    const TSheetControl c = Addressed(xls, objectIndex, path);
    return ListSelectionFrom(xls, c, LinkedCellOf(xls, c));
}

TSpinProperties GetControlSpinProperties(const TXlsFile& xls, int32_t objectIndex, std::u16string_view path)
{
    const TSheetControl c = Addressed(xls, objectIndex, path);
    return SpinPropertiesFrom(xls, c, LinkedCellOf(xls, c));
}

std::vector<int32_t> GetControlStates(const TXlsFile& xls, const std::vector<TSheetControl>& controls)
{
    // Each radio group's link, found in one pass over the list.
    std::unordered_map<int32_t, const TSheetControl*> groupLinks;
    for (const TSheetControl& c : controls)
        if (c.Data.HasRadio) {
            const TSheetControl*& owner = groupLinks[c.GroupFirst];
            if (TakesGroupLink(owner, c, c.GroupFirst))
                owner = &c;
        }
    std::vector<int32_t> states(controls.size(), 0);
    for (size_t i = 0; i < controls.size(); ++i) {
        const TSheetControl& c = controls[i];
        const auto link = c.Data.HasRadio ? groupLinks.find(c.GroupFirst) : groupLinks.end();
        const TCellAddress linked = LinkedCellFrom(c, link != groupLinks.end() ? link->second : nullptr);
        switch (c.Data.Kind()) {
        case TFormControlKind::CheckBox: states[i] = CheckboxStateFrom(xls, c, linked); break;
        case TFormControlKind::OptionButton: states[i] = RadioButtonStateFrom(xls, c, linked) ? 1 : 0; break;
        case TFormControlKind::ListBox:
        case TFormControlKind::DropDown: states[i] = ListSelectionFrom(xls, c, linked); break;
        case TFormControlKind::Spinner:
        case TFormControlKind::ScrollBar: states[i] = SpinPropertiesFrom(xls, c, linked).Value; break;
        default: break;
        }
    }
    return states;
}

} // namespace zv

namespace zv {

void SetCheckboxState(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, int32_t state)
{
    TSheetControl c = Addressed(xls, objectIndex, path, TFormControlKind::CheckBox);
    if (c.Data.Kind() != TFormControlKind::CheckBox)
        return;
    c.Data.CheckState = std::clamp(state, 0, 2);
    Store(xls, c);
    WriteLinkedCell(xls, c,
                    c.Data.CheckState == 2 ? TCellValue::FromError(TZvFormulaErrorValue::ErrNA)
                                           : TCellValue::FromBoolean(c.Data.CheckState == 1));
}

void SetRadioButtonState(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, bool selected)
{
    if (path.empty() && SetKeptRadioButtonState(xls, objectIndex, selected))
        return;
    // One reading finds the button, its group and the group's link.
    int32_t objectCount = 0;
    const std::vector<TSheetControl> controls = SheetControls(xls, objectCount);
    TSheetControl c = Addressed(xls, controls, objectCount, objectIndex, path, TFormControlKind::OptionButton);
    if (c.Data.Kind() != TFormControlKind::OptionButton)
        return;
    std::vector<TSheetControl> changed;
    if (selected && c.Data.HasRadio) {
        for (TSheetControl other : controls)
            if (other.Data.HasRadio && other.ObjId != c.ObjId && other.GroupFirst == c.GroupFirst) {
                other.Data.CheckState = 0;
                changed.push_back(std::move(other));
            }
    }
    c.Data.CheckState = selected ? 1 : 0;
    changed.push_back(c);
    // States stored change no link: the group's cell is found in the same reading.
    const TCellAddress cell =
        selected && c.GroupPosition > 0 ? LinkedCellOf(xls, c, &controls) : TCellAddress::CreateNull();
    StoreControlStates(xls, changed);
    WriteCellOfLink(xls, cell, TCellValue::FromNumber(c.GroupPosition));
}

void SetListSelection(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, int32_t selection)
{
    TSheetControl c = Addressed(xls, objectIndex, path);
    if (!c.Data.HasList)
        return;
    c.Data.Selected = std::max(selection, 0);
    Store(xls, c);
    WriteLinkedCell(xls, c, TCellValue::FromNumber(c.Data.Selected));
}

void SetControlSpinProperties(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, const TSpinProperties& spin)
{
    TSheetControl c = Addressed(xls, objectIndex, path);
    if (!c.Data.HasSpin || spin.IsEmpty())
        return;
    const TSpinProperties own = c.Data.Spin;
    c.Data.Spin = spin;
    // Lists and drop-downs scroll over their items: the range stays theirs.
    if (c.Data.Kind() != TFormControlKind::Spinner && c.Data.Kind() != TFormControlKind::ScrollBar) {
        c.Data.Spin.Min = own.Min;
        c.Data.Spin.Max = own.Max;
    }
    Store(xls, c);
    WriteLinkedCell(xls, c, TCellValue::FromNumber(spin.Value));
}

namespace {

enum class TLinkKind { LinkedCell, InputRange };

bool HasLink(TFormControlKind kind, TLinkKind link)
{
    switch (kind) {
    case TFormControlKind::CheckBox:
    case TFormControlKind::OptionButton:
    case TFormControlKind::Spinner:
    case TFormControlKind::ScrollBar: return link == TLinkKind::LinkedCell;
    case TFormControlKind::ListBox:
    case TFormControlKind::DropDown: return true;
    default: return false;
    }
}

// The text checked against the workbook; raises before anything changes.
std::u16string CheckedLinkText(const TXlsFile& xls, std::u16string_view text, TLinkKind link, TLinkTarget& target)
{
    std::u16string checked(text.starts_with(u'=') ? text.substr(1) : text);
    if (checked.empty())
        return checked;
    const ZvErr invalid = link == TLinkKind::LinkedCell ? ZvErr::InvalidCell : ZvErr::InvalidRange;
    if (!ReadLinkTarget(checked, target) || (link == TLinkKind::LinkedCell && target.IsArea))
        RaiseZuraVezError(invalid, {text});
    if (!target.Sheet.empty() && xls.FindSheetIndex(target.Sheet, false) <= 0)
        RaiseZuraVezError(ZvErr::SheetDoesNotExist, {target.Sheet});
    return checked;
}

// The extern sheet a binary link to another sheet is written with: the
// workbook's entry of that sheet, added when its formulas name it nowhere
// yet, as a cell formula naming it adds one; -1 for the active sheet.
int32_t ExternSheetForLink(TXlsFile& xls, const TLinkTarget& target)
{
    const int32_t sheet = target.Sheet.empty() ? xls.GetActiveSheetIndex() : xls.FindSheetIndex(target.Sheet, false);
    if (sheet == xls.GetActiveSheetIndex())
        return -1;
    return xls.GetLocalExternSheetIndex(sheet);
}

// The first record the active sheet keeps beside the drawing for the object
// id, found through the drawings' index of them: a walk of the records for
// each control edited costs their number each time.
TXlsxControlRecord* EditableKept(TXlsFile& xls, int32_t objId)
{
    NoteFormulaHolderChange();
    const auto& records = KeptRecordsById(xls, xls.ActiveSheet());
    const auto found = records.find(objId);
    return found == records.end() ? nullptr : const_cast<TXlsxControlRecord*>(found->second);
}

void SetKeptLink(TXlsFile& xls, TXlsxControlRecord& r, const std::u16string& text, TLinkKind link)
{
    // The range edits read the reach of the active sheet's links again.
    xls.Drawings().KeptLinkTextsChanged(xls.Workbook(), xls.ActiveSheet());
    std::u16string& target = link == TLinkKind::LinkedCell ? r.LinkedCell : r.InputRange;
    const std::u16string& other = link == TLinkKind::LinkedCell ? r.InputRange : r.LinkedCell;
    target = text;
    // Only the other link can still be the one that did not read.
    r.LinkUnreadable = r.LinkUnreadable && !other.empty() && !IsLinkReferenceText(other);
}

// The formula of an OBJ record that holds the link; the linked cell's
// subrecord is added when the record lacks it. Nil: no place for it.
TObjFormula* LinkFormula(TObjRecord& obj, TFormControlKind kind, TLinkKind link)
{
    // An embedded control keeps its links in its picture formula, when that
    // has room for them.
    if (obj.IsControl()) {
        TObjSubrecord* pict = obj.FindToEdit(TObjRecord::FtPictureFormula);
        if (!pict || pict->Kind != TObjSubrecordKind::PictureFormula || !pict->HasLinks)
            return nullptr;
        return link == TLinkKind::LinkedCell ? &pict->LinkedCell : &pict->FillRange;
    }
    if (link == TLinkKind::InputRange) {
        TObjSubrecord* lbs = obj.FindToEdit(TObjRecord::FtListData);
        return lbs && lbs->Kind == TObjSubrecordKind::ListData ? &lbs->Formula : nullptr;
    }
    const uint16_t ft = kind == TFormControlKind::CheckBox || kind == TFormControlKind::OptionButton
                            ? TObjRecord::FtCheckBoxFormula
                            : TObjRecord::FtScrollFormula;
    if (!obj.Find(ft)) {
        TObjSubrecord sub;
        sub.Ft = ft;
        sub.Kind = TObjSubrecordKind::Formula;
        obj.Add(std::move(sub));
    }
    TObjSubrecord* sub = obj.FindToEdit(ft);
    return sub && sub->Kind == TObjSubrecordKind::Formula ? &sub->Formula : nullptr;
}

// The link stored on the control whose object id is owner (the control
// itself, or the first button of an option button's group). With records
// (the sheet's kept records by object id, the first of each) the owner's
// is found there, not by a walk of the sheet's records.
void StoreControlLink(TXlsFile& xls, const TSheetControl& c, int32_t owner, std::u16string_view text,
                      TLinkKind link, TObjRecord* ownerObj = nullptr,
                      const std::unordered_map<int32_t, TXlsxControlRecord*>* records = nullptr)
{
    TLinkTarget target;
    const std::u16string checked = CheckedLinkText(xls, text, link, target);
    const auto keptOf = [&xls, records, owner]() -> TXlsxControlRecord* {
        if (!records)
            return EditableKept(xls, owner);
        NoteFormulaHolderChange();
        const auto found = records->find(owner);
        return found == records->end() ? nullptr : found->second;
    };
    if (TXlsxControlRecord* kept = keptOf()) {
        SetKeptLink(xls, *kept, checked, link);
        return;
    }
    const TBytes tokens = checked.empty() ? TBytes() : LinkTokens(checked, ExternSheetForLink(xls, target));
    // The summary of object links follows the one record: controls linked
    // one by one do not have every object read at the next question.
    TXlsDrawings& drawings = xls.Drawings();
    const TXlsDrawings::TObjectLinksFollow links(drawings, xls.Workbook(), xls.ActiveSheet());
    const TXlsDrawings::TObjectListsFollow lists(drawings, xls.Workbook(), xls.ActiveSheet());
    const TXlsDrawings::TAnchorsFollow anchors(drawings, xls.Workbook(), xls.ActiveSheet());
    TObjRecord* obj = ownerObj ? ownerObj : EditableObj(xls, owner, false, owner == c.ObjId ? c.ObjectIndex : 0);
    if (!obj)
        return;
    // The OBJ may have been taken for states only.
    drawings.ObjFormulasChanging(xls.ActiveSheet(), *obj);
    if (TObjFormula* formula = LinkFormula(*obj, c.Data.Kind(), link)) {
        formula->Tokens = tokens;
        formula->Extra.clear();
    }
    drawings.ObjFormulasChanged(xls.ActiveSheet(), *obj);
}

bool SetKeptRadioLink(TXlsFile& xls, int32_t objectIndex, std::u16string_view text);

void SetControlLink(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, std::u16string_view text,
                    TLinkKind link)
{
    // What the sheet's objects name follows into the holders of references.
    const TObjectHoldersFollow holders(xls);
    // An option button's group comes from the kept list: linking the
    // buttons one by one then reads every control once, not at each.
    if (path.empty() && link == TLinkKind::LinkedCell && SetKeptRadioLink(xls, objectIndex, text))
        return;
    const TSheetControl c = Addressed(xls, objectIndex, path);
    // Checked first: a text that is no link fails whatever the control.
    TLinkTarget target;
    CheckedLinkText(xls, text, link, target);
    // Drop-downs the spreadsheet draws itself (filter arrows, validation
    // lists) take no links.
    if (c.ObjId == 0 || c.Data.ManagedDropDown || !(HasLink(c.Data.Kind(), link) || c.IsActiveX))
        return;
    // An option button's group keeps its link on its first button.
    const int32_t owner = c.Data.HasRadio ? c.GroupFirst : c.ObjId;
    // The owner's kept record (the first of its id) from the index the
    // drawings keep of them: controls linked one by one walk not the
    // sheet's records each.
    std::unordered_map<int32_t, TXlsxControlRecord*> records;
    const std::unordered_map<int32_t, const TXlsxControlRecord*>& byId = KeptRecordsById(xls, xls.ActiveSheet());
    if (const auto found = byId.find(owner); found != byId.end())
        records.emplace(owner, const_cast<TXlsxControlRecord*>(found->second));
    StoreControlLink(xls, c, owner, text, link, nullptr, &records);
}

} // namespace

void HandRadioLink(TXlsFile& xls, int32_t fromId, int32_t toId)
{
    if (fromId == toId)
        return;
    std::vector<TSheetControl> controls = GetSheetControls(xls);
    HandRadioLink(xls, fromId, toId, controls);
}

namespace {

// An option button's linked cell handed to another button as stored: the
// tokens move between OBJ records, the text between kept records, so that
// a link that names no cell any more (#REF!) goes along as it is. False,
// with nothing changed, when one button keeps its links in a record of
// the other kind (the link then goes as text). With records (the sheet's
// kept records by object id, the first of each) the OBJ records given are
// the buttons' own, nil for none: nothing is looked for in the sheet.
bool HandStoredRadioLink(TXlsFile& xls, int32_t fromId, int32_t toId, TObjRecord* fromObj = nullptr,
                         TObjRecord* toObj = nullptr,
                         const std::unordered_map<int32_t, TXlsxControlRecord*>* records = nullptr)
{
    // Walking the sheet's records for each hand-over costs their number
    // each time.
    const auto record = [&xls, records](int32_t objId) {
        if (!records)
            return EditableKept(xls, objId);
        NoteFormulaHolderChange();
        const auto found = records->find(objId);
        return found == records->end() ? nullptr : found->second;
    };
    TXlsxControlRecord* fromKept = record(fromId);
    TXlsxControlRecord* toKept = record(toId);
    if (fromKept && toKept) {
        const std::u16string text = fromKept->LinkedCell;
        SetKeptLink(xls, *toKept, text, TLinkKind::LinkedCell);
        SetKeptLink(xls, *fromKept, std::u16string(), TLinkKind::LinkedCell);
        return true;
    }
    if (fromKept || toKept)
        return false;
    if (!records) {
        fromObj = fromObj ? fromObj : EditableObj(xls, fromId);
        toObj = toObj ? toObj : EditableObj(xls, toId);
    }
    if (!fromObj || !toObj)
        return false;
    // The summary of object links follows the two records.
    TXlsDrawings& drawings = xls.Drawings();
    drawings.ObjFormulasChanging(xls.ActiveSheet(), *fromObj);
    if (toObj != fromObj)
        drawings.ObjFormulasChanging(xls.ActiveSheet(), *toObj);
    TObjFormula* from = LinkFormula(*fromObj, TFormControlKind::OptionButton, TLinkKind::LinkedCell);
    TObjFormula* to = from ? LinkFormula(*toObj, TFormControlKind::OptionButton, TLinkKind::LinkedCell) : nullptr;
    if (from && to) {
        to->Tokens = std::move(from->Tokens);
        to->Extra.clear();
        from->Tokens.clear();
        from->Extra.clear();
    }
    drawings.ObjFormulasChanged(xls.ActiveSheet(), *fromObj);
    if (toObj != fromObj)
        drawings.ObjFormulasChanged(xls.ActiveSheet(), *toObj);
    return from && to;
}

} // namespace

void HandRadioLink(TXlsFile& xls, int32_t fromId, int32_t toId, std::vector<TSheetControl>& controls)
{
    HandRadioLinks(xls, {{fromId, toId}}, controls);
}

void HandRadioLinks(TXlsFile& xls, const std::vector<std::pair<int32_t, int32_t>>& handed,
                    std::vector<TSheetControl>& controls)
{
    // The controls of each id, and the first, found once for all.
    std::unordered_map<int32_t, std::vector<size_t>> ofId;
    for (size_t i = 0; i < controls.size(); ++i)
        ofId[controls[i].ObjId].push_back(i);
    const auto hands = [&controls, &ofId](int32_t fromId, int32_t toId) -> TSheetControl* {
        const auto found = ofId.find(fromId);
        TSheetControl* from = found == ofId.end() ? nullptr : &controls[found->second.front()];
        return fromId != toId && from && from->Data.HasRadio && !from->LinkedCell.empty() && !from->LinkUnreadable
                   ? from
                   : nullptr;
    };
    if (std::none_of(handed.begin(), handed.end(), [&hands](const auto& h) { return hands(h.first, h.second); }))
        return;
    // The records the links move between, each found in one walk: a walk
    // per group handed on costs the square of their number.
    std::unordered_map<int32_t, TXlsxControlRecord*> records;
    for (const auto& [objId, record] : KeptRecordsById(xls, xls.ActiveSheet()))
        records.emplace(objId, const_cast<TXlsxControlRecord*>(record));
    // The OBJ records (the first of each id) are walked for only when a
    // link moves between them: a text moving between kept records leaves
    // the drawing as it is.
    std::optional<std::unordered_map<int32_t, TObjRecord*>> objs;
    const auto objOf = [&xls, &objs](int32_t objId) -> TObjRecord* {
        if (!objs) {
            objs.emplace();
            ForEachEditableObj(xls, [&objs](TObjRecord& obj) { objs->emplace(obj.GetObjId(), &obj); });
        }
        const auto found = objs->find(objId);
        return found == objs->end() ? nullptr : found->second;
    };
    for (const auto& [fromId, toId] : handed) {
        TSheetControl* from = hands(fromId, toId);
        if (!from)
            continue;
        const std::u16string text = from->LinkedCell;
        const bool asText = records.count(fromId) && records.count(toId);
        if (!HandStoredRadioLink(xls, fromId, toId, asText ? nullptr : objOf(fromId), asText ? nullptr : objOf(toId),
                                 &records)) {
            StoreControlLink(xls, *from, fromId, {}, TLinkKind::LinkedCell, objOf(fromId), &records);
            StoreControlLink(xls, *from, toId, text, TLinkKind::LinkedCell, objOf(toId), &records);
        }
        for (const int32_t id : {fromId, toId})
            if (const auto found = ofId.find(id); found != ofId.end())
                for (const size_t i : found->second) {
                    controls[i].LinkedCell = id == toId ? text : std::u16string();
                    controls[i].LinkUnreadable = false;
                }
    }
}

namespace {

using TKeptItem = TKeptControls::TItem;
using TKeptGroup = TKeptControls::TGroup;

// The object id of the first group box (in drawing order) that holds the
// control; 0 for none.
int32_t KeptBoxOf(const TKeptControls& kept, const TKeptItem& control)
{
    if (!control.Control.Anchor.IsSet())
        return 0;
    const int32_t at = kept.BoxIndex.FirstHolding(control.Control.Anchor);
    return at < 0 ? 0 : kept.Boxes[static_cast<size_t>(at)]->Control.ObjId;
}

// The button at the 0-based place of its group.
TKeptItem& KeptMemberAt(const TKeptGroup& group, size_t place)
{
    return *group.Members[group.MemberSlots.Slot(place)];
}

size_t KeptGroupSize(const TKeptGroup& group) { return group.MemberSlots.LiveCount(); }

// The control's object index and place in its group as they are now,
// written into its fields for what reads them there.
void RefreshKeptPlace(const TKeptControls& kept, TKeptItem& item)
{
    item.Control.ObjectIndex = static_cast<int32_t>(kept.ObjectSlots.Position(item.ObjectSlot)) + 1;
    if (item.Group) {
        item.Control.GroupPosition = static_cast<int32_t>(item.Group->MemberSlots.Position(item.GroupSlot)) + 1;
        item.Control.GroupFirst = KeptMemberAt(*item.Group, 0).Control.ObjId;
    }
}

// The button leaves the slots of its group; the ring is the caller's.
void DropKeptMember(TKeptGroup& group, TKeptItem& button)
{
    group.Members[button.GroupSlot] = nullptr;
    group.MemberSlots.Remove(button.GroupSlot);
    group.Members.resize(group.MemberSlots.SlotCount());
    if (group.MemberSlots.ShouldCompact())
        group.Members.resize(group.MemberSlots.Compact([&group](size_t from, size_t to) {
            group.Members[to] = group.Members[from];
            group.Members[to]->GroupSlot = to;
        }));
    group.Checked.erase(&button);
    group.Linked.erase(&button);
    button.Group = nullptr;
    button.GroupSlot = 0;
    button.Control.GroupPosition = 0;
}

// The object (0-based slot) leaves the list with its control.
void DropKeptObject(TKeptControls& kept, size_t slot)
{
    if (const TKeptItem* item = kept.Objects[slot].get())
        kept.ById.erase(item->Control.ObjId);
    kept.Objects[slot].reset();
    kept.ObjectSlots.Remove(slot);
    kept.Objects.resize(kept.ObjectSlots.SlotCount());
    if (kept.ObjectSlots.ShouldCompact())
        kept.Objects.resize(kept.ObjectSlots.Compact([&kept](size_t from, size_t to) {
            kept.Objects[to] = std::move(kept.Objects[from]);
            if (kept.Objects[to])
                kept.Objects[to]->ObjectSlot = to;
        }));
}

// The kept controls of the active sheet read anew; nil when they cannot be
// followed through deletions: a control inside a shape group, an id two
// controls share, two controls in one object, an OBJ record of its own
// kind, or an option button whose stored ring differs from the group it is
// read in (a deletion then stores the whole group, as the full way does).
std::unique_ptr<TKeptControls> ReadKeptControls(TXlsFile& xls)
{
    const TSheet& sheet = xls.ActiveSheet();
    auto kept = std::make_unique<TKeptControls>();
    std::vector<TSheetControl> controls;
    std::vector<const TEscherClientDataRecord*> sources;
    bool nested = false;
    int32_t objectCount = 0;
    ListDrawn(xls, sheet, controls, objectCount, &sources, &nested);
    if (nested)
        return nullptr;
    // The controls an Open XML sheet lists without a shape take no part in
    // what the list follows.
    GroupRadioButtons(controls);
    // The records are changed through the kept list from now on.
    xls.Drawings().EditControlStates(xls.Workbook(), sheet);
    kept->Objects.resize(static_cast<size_t>(objectCount));
    kept->ObjectSlots.Reset(static_cast<size_t>(objectCount));
    // Each group's buttons with their places as read.
    std::unordered_map<int32_t, std::vector<std::pair<int32_t, TKeptItem*>>> groups;
    kept->Read = std::move(controls);
    for (size_t i = 0; i < kept->Read.size(); ++i) {
        auto item = std::make_unique<TKeptItem>(kept->Read[i]);
        const TSheetControl& c = item->Control;
        auto* raw = dynamic_cast<TRawClientData*>(sources[i]->ClientData.get());
        item->Obj = raw ? raw->EditObj() : nullptr;
        const auto slot = static_cast<size_t>(c.ObjectIndex - 1);
        if (!item->Obj || c.ObjId <= 0 || c.ObjectIndex < 1 || c.ObjectIndex > objectCount || kept->Objects[slot] ||
            !kept->ById.emplace(c.ObjId, item.get()).second)
            return nullptr;
        item->ObjectSlot = slot;
        if (c.Data.HasRadio) {
            const TObjSubrecord* rbo = item->Obj->Find(TObjRecord::FtRadioData);
            if (!rbo || rbo->WordAt(4) != (c.Data.NextRadioId & 0xFFFF) || rbo->WordAt(6) != (c.Data.FirstInGroup ? 1 : 0))
                return nullptr;
            groups[c.GroupFirst].emplace_back(c.GroupPosition, item.get());
        }
        if (c.Data.Kind() == TFormControlKind::GroupBox && c.Anchor.IsSet()) {
            item->BoxPlace = static_cast<int32_t>(kept->Boxes.size());
            kept->Boxes.push_back(item.get());
        }
        kept->Objects[slot] = std::move(item);
    }
    std::vector<const TClientAnchor*> boxAnchors;
    for (const TKeptItem* box : kept->Boxes)
        boxAnchors.push_back(&box->Control.Anchor);
    kept->BoxIndex = TAnchorBoxIndex(boxAnchors);
    for (auto& [first, members] : groups) {
        std::sort(members.begin(), members.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        auto group = std::make_unique<TKeptGroup>();
        for (const auto& [position, item] : members) {
            item->Group = group.get();
            item->GroupSlot = group->Members.size();
            group->Members.push_back(item);
            if (item->Control.Data.CheckState != 0)
                group->Checked.insert(item);
            if (!item->Control.LinkedCell.empty())
                group->Linked.insert(item);
        }
        group->MemberSlots.Reset(group->Members.size());
        // A box holds one group: the rings were found stored as read.
        if (!kept->GroupOfBox.emplace(KeptBoxOf(*kept, *members.front().second), group.get()).second)
            return nullptr;
        kept->Groups.emplace(first, std::move(group));
    }
    for (const auto& [objId, record] : KeptRecordsById(xls, sheet))
        kept->Records.emplace(objId, const_cast<TXlsxControlRecord*>(record));
    return kept;
}

// The button's ring fields, stored only where the record holds others.
void SetKeptRing(TKeptItem& button, int32_t next, bool first)
{
    button.Control.Data.NextRadioId = next;
    button.Control.Data.FirstInGroup = first;
    const auto nextWord = static_cast<uint16_t>(next & 0xFFFF);
    const uint16_t firstWord = first ? 1 : 0;
    const TObjSubrecord* rbo = button.Obj ? button.Obj->Find(TObjRecord::FtRadioData) : nullptr;
    if (!rbo || (rbo->WordAt(4) == nextWord && rbo->WordAt(6) == firstWord))
        return;
    TObjSubrecord* edited = button.Obj->FindToEdit(TObjRecord::FtRadioData);
    edited->SetWordAt(4, nextWord);
    edited->SetWordAt(6, firstWord);
}

// The button's linked cell as its records hold it now: the text kept in the
// list may name a defined name since renamed.
void ReadKeptLink(const TXlsFile& xls, const TKeptControls& kept, const TKeptItem& button, std::u16string& text,
                  bool& unreadable)
{
    text.clear();
    unreadable = false;
    if (button.Obj) {
        const TFormControlData data = ReadFormControl(*button.Obj);
        if (!data.LinkedCell.empty())
            text = ObjectFormulaText(xls, data.LinkedCell);
    }
    if (const auto found = kept.Records.find(button.Control.ObjId); found != kept.Records.end()) {
        const TXlsxControlRecord* r = found->second;
        if (text.empty())
            text = r->LinkedCell;
        unreadable = r->LinkUnreadable;
    }
}

void ReadKeptLinkAgain(const TXlsFile& xls, const TKeptControls& kept, TKeptItem& button)
{
    ReadKeptLink(xls, kept, button, button.Control.LinkedCell, button.Control.LinkUnreadable);
}

// The group's cell link goes from its first button, leaving, to the next.
void HandKeptRadioLink(TXlsFile& xls, const TKeptControls& kept, TKeptItem& from, TKeptItem& to, TKeptGroup& group)
{
    ReadKeptLinkAgain(xls, kept, from);
    if (from.Control.LinkedCell.empty() || from.Control.LinkUnreadable)
        return;
    const std::u16string text = from.Control.LinkedCell;
    if (!HandStoredRadioLink(xls, from.Control.ObjId, to.Control.ObjId, from.Obj, to.Obj, &kept.Records)) {
        StoreControlLink(xls, from.Control, from.Control.ObjId, {}, TLinkKind::LinkedCell, from.Obj, &kept.Records);
        StoreControlLink(xls, from.Control, to.Control.ObjId, text, TLinkKind::LinkedCell, to.Obj, &kept.Records);
    }
    from.Control.LinkedCell.clear();
    to.Control.LinkedCell = text;
    to.Control.LinkUnreadable = false;
    group.Linked.insert(&to);
}

// The rings of a group the last buttons of which just joined it, as the
// reading numbers them: each joined button, and the last of those before it.
void RingJoinedButtons(TKeptGroup& group, size_t joined)
{
    const size_t size = KeptGroupSize(group);
    const size_t from = size - joined;
    for (size_t place = from == 0 ? 0 : from - 1; place < size; ++place)
        SetKeptRing(KeptMemberAt(group, place), KeptMemberAt(group, (place + 1) % size).Control.ObjId, place == 0);
}

// Each joined button's link goes to its group's first button.
void HandJoinedLinksToFirst(TXlsFile& xls, const TKeptControls& kept, const std::vector<TKeptItem*>& buttons)
{
    for (TKeptItem* button : buttons) {
        TKeptItem& first = KeptMemberAt(*button->Group, 0);
        if (&first == button)
            continue;
        ReadKeptLinkAgain(xls, kept, *button);
        if (button->Control.LinkedCell.empty() || button->Control.LinkUnreadable)
            continue;
        HandKeptRadioLink(xls, kept, *button, first, *button->Group);
        button->Group->Linked.erase(button);
    }
}

// The buttons leaving one group, with what the group becomes.
struct TKeptLeaving {
    TKeptGroup* Group = nullptr;
    std::vector<TKeptItem*> Buttons;
    // The first button that stays when the first leaves; nil otherwise.
    TKeptItem* NextFirst = nullptr;
};

// The buttons leave their groups as DeleteObject wants: the button before
// each gap points past it, and when a group's first leaves the first that
// stays opens the group and takes its link; only those records change (the
// rings were stored as read). False, with nothing changed, when a group so
// handed on would reach a box that holds another group (a reading would
// join the two): the full way reads them.
bool ReleaseKeptButtons(TXlsFile& xls, TKeptControls& kept, const std::vector<TKeptItem*>& buttons)
{
    std::vector<TKeptLeaving> leaving;
    std::unordered_map<const TKeptGroup*, size_t> entryOf;
    std::unordered_set<const TKeptItem*> going;
    for (TKeptItem* button : buttons)
        if (button->Group && going.insert(button).second) {
            const auto [at, added] = entryOf.emplace(button->Group, leaving.size());
            if (added)
                leaving.push_back({button->Group, {}, nullptr});
            leaving[at->second].Buttons.push_back(button);
        }
    std::unordered_set<int32_t> claimed;
    for (TKeptLeaving& entry : leaving) {
        const TKeptGroup& group = *entry.Group;
        const size_t size = KeptGroupSize(group);
        if (!going.count(&KeptMemberAt(group, 0)))
            continue;
        size_t place = 1;
        while (place < size && going.count(&KeptMemberAt(group, place)))
            ++place;
        if (place == size)
            continue;
        entry.NextFirst = &KeptMemberAt(group, place);
        const int32_t box = KeptBoxOf(kept, *entry.NextFirst);
        const auto holder = kept.GroupOfBox.find(box);
        if ((holder != kept.GroupOfBox.end() && holder->second != entry.Group) || !claimed.insert(box).second)
            return false;
    }
    for (TKeptLeaving& entry : leaving) {
        TKeptGroup& group = *entry.Group;
        TKeptItem& oldFirst = KeptMemberAt(group, 0);
        const int32_t oldFirstId = oldFirst.Control.ObjId;
        const int32_t oldBox = KeptBoxOf(kept, oldFirst);
        // The places of the gaps among the buttons that stay.
        std::vector<size_t> before;
        for (TKeptItem* button : entry.Buttons)
            before.push_back(group.MemberSlots.Position(button->GroupSlot));
        std::sort(before.begin(), before.end());
        for (size_t k = 0; k < before.size(); ++k)
            before[k] -= k;
        for (TKeptItem* button : entry.Buttons) {
            DropKeptMember(group, *button);
            SetKeptRing(*button, 0, false);
        }
        const size_t size = KeptGroupSize(group);
        if (size == 0) {
            if (const auto box = kept.GroupOfBox.find(oldBox); box != kept.GroupOfBox.end() && box->second == &group)
                kept.GroupOfBox.erase(box);
            kept.Groups.erase(oldFirstId);
            continue;
        }
        for (const size_t gap : before) {
            const size_t prior = (gap + size - 1) % size;
            SetKeptRing(KeptMemberAt(group, prior), KeptMemberAt(group, gap % size).Control.ObjId, prior == 0);
        }
        if (!entry.NextFirst)
            continue;
        TKeptItem& first = KeptMemberAt(group, 0);
        SetKeptRing(first, KeptMemberAt(group, 1 % size).Control.ObjId, true);
        auto node = kept.Groups.extract(oldFirstId);
        node.key() = first.Control.ObjId;
        kept.Groups.insert(std::move(node));
        // The group is the box's its new first lies in (no other group is,
        // as checked above).
        if (const auto box = kept.GroupOfBox.find(oldBox); box != kept.GroupOfBox.end() && box->second == &group)
            kept.GroupOfBox.erase(box);
        kept.GroupOfBox[KeptBoxOf(kept, first)] = &group;
        HandKeptRadioLink(xls, kept, oldFirst, first, group);
    }
    return true;
}

// The boxes' index built again without the boxes deleted, once they are
// as many as those left: the answers stay, and the search skips no more
// than it finds.
void CompactKeptBoxes(TKeptControls& kept)
{
    if (kept.BoxIndex.RemovedCount() * 2 <= kept.Boxes.size())
        return;
    std::erase(kept.Boxes, nullptr);
    std::vector<const TClientAnchor*> anchors;
    for (TKeptItem* box : kept.Boxes) {
        box->BoxPlace = static_cast<int32_t>(anchors.size());
        anchors.push_back(&box->Control.Anchor);
    }
    kept.BoxIndex = TAnchorBoxIndex(anchors);
}

// Before the group box leaves: its group's buttons join the groups a
// reading without the box gives them, as DeleteObject wants (stored outside
// every ring, each is read into the group of the next box holding it, or
// the loose buttons', after that group's buttons in drawing order; and in
// group order each link of theirs goes to the first button of the group it
// joined, the last handed on staying). False, with nothing changed, when a
// box they would join holds a group the list cannot follow: the full way
// reads them.
bool ReleaseKeptGroupBox(TXlsFile& xls, TKeptControls& kept, TKeptItem& box)
{
    if (box.BoxPlace < 0)
        return true;  // no box of any button
    const auto ofBox = kept.GroupOfBox.find(box.Control.ObjId);
    TKeptGroup* const group = ofBox == kept.GroupOfBox.end() ? nullptr : ofBox->second;
    kept.BoxIndex.SetRemoved(box.BoxPlace, true);
    const auto keep = [&kept, &box] {
        kept.BoxIndex.SetRemoved(box.BoxPlace, false);
        return false;
    };
    if (group && KeptGroupSize(*group) == 0)
        return keep();
    if (group) {
        // The buttons in group order, and those going to each box.
        std::vector<TKeptItem*> buttons;
        for (size_t place = 0; place < KeptGroupSize(*group); ++place)
            buttons.push_back(&KeptMemberAt(*group, place));
        struct TJoining {
            int32_t Box = 0;
            TKeptGroup* Into = nullptr;
            std::vector<TKeptItem*> Buttons;
        };
        std::vector<TJoining> joinings;
        std::unordered_map<int32_t, size_t> joiningOf;
        for (TKeptItem* button : buttons) {
            const int32_t target = KeptBoxOf(kept, *button);
            const auto [at, added] = joiningOf.emplace(target, joinings.size());
            if (added) {
                const auto into = kept.GroupOfBox.find(target);
                TKeptGroup* const other = into == kept.GroupOfBox.end() ? nullptr : into->second;
                if (other && (other == group || KeptGroupSize(*other) == 0))
                    return keep();
                joinings.push_back({target, other, {}});
            }
            joinings[at->second].Buttons.push_back(button);
        }
        // The group ends: its buttons go, with their states, after the
        // buttons of the group of the box each lies in, or make that box's
        // group, in drawing order as read loose.
        const std::unordered_set<TKeptItem*> checked = group->Checked, linked = group->Linked;
        const int32_t oldFirstId = buttons.front()->Control.ObjId;
        for (TKeptItem* button : buttons)
            DropKeptMember(*group, *button);
        kept.GroupOfBox.erase(ofBox);
        kept.Groups.erase(oldFirstId);
        for (TJoining& joining : joinings) {
            std::sort(joining.Buttons.begin(), joining.Buttons.end(), [&kept](const TKeptItem* a, const TKeptItem* b) {
                return kept.ObjectSlots.Position(a->ObjectSlot) < kept.ObjectSlots.Position(b->ObjectSlot);
            });
            TKeptGroup* joined = joining.Into;
            if (!joined) {
                joined = kept.Groups.emplace(joining.Buttons.front()->Control.ObjId, std::make_unique<TKeptGroup>())
                             .first->second.get();
                kept.GroupOfBox[joining.Box] = joined;
            }
            for (TKeptItem* button : joining.Buttons) {
                button->Group = joined;
                button->GroupSlot = joined->Members.size();
                joined->Members.push_back(button);
                joined->MemberSlots.Append();
                if (checked.count(button))
                    joined->Checked.insert(button);
                if (linked.count(button))
                    joined->Linked.insert(button);
            }
            RingJoinedButtons(*joined, joining.Buttons.size());
        }
        HandJoinedLinksToFirst(xls, kept, buttons);
    }
    kept.Boxes[static_cast<size_t>(box.BoxPlace)] = nullptr;
    box.BoxPlace = -1;
    CompactKeptBoxes(kept);
    return true;
}

// The kept list of the active sheet, read when none is kept; nil when none
// can be kept.
TKeptControls* KeptOrReadControls(TXlsFile& xls)
{
    TXlsDrawings& drawings = xls.Drawings();
    if (TKeptControls* kept = drawings.KeptControls(xls.Workbook(), xls.ActiveSheet()))
        return kept;
    std::unique_ptr<TKeptControls> read = ReadKeptControls(xls);
    return read ? &drawings.KeepControls(xls.Workbook(), xls.ActiveSheet(), std::move(read)) : nullptr;
}

} // namespace

bool ReleaseKeptObjectControls(TXlsFile& xls, int32_t objectIndex, bool holdsButtons, bool holdsGroupBox)
{
    TKeptControls* kept = xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet());
    if (!kept && !holdsButtons && !holdsGroupBox)
        return true;
    kept = kept ? kept : KeptOrReadControls(xls);
    if (!kept || objectIndex < 1 || objectIndex > kept->ObjectCount())
        return false;
    const size_t slot = kept->ObjectSlots.Slot(static_cast<size_t>(objectIndex - 1));
    if (TKeptItem* item = kept->Objects[slot].get()) {
        if (item->Control.Data.Kind() == TFormControlKind::GroupBox && !ReleaseKeptGroupBox(xls, *kept, *item))
            return false;
        if (item->Group && !ReleaseKeptButtons(xls, *kept, {item}))
            return false;
    } else if (holdsGroupBox) {
        return false;
    }
    DropKeptObject(*kept, slot);
    return true;
}

bool ReleaseKeptRangeControls(TXlsFile& xls, const std::vector<int32_t>& objectIndexes,
                              std::vector<int32_t>* rejoining)
{
    TKeptControls* kept = KeptOrReadControls(xls);
    if (!kept)
        return false;
    std::vector<TKeptItem*> buttons;
    std::vector<const TKeptItem*> boxes;
    // The buttons released, in the order a reading of the controls finds
    // them for the objects: a box's group in group order, an object's own.
    std::vector<TKeptItem*> order;
    for (const int32_t objectIndex : objectIndexes) {
        if (objectIndex < 1 || objectIndex > kept->ObjectCount())
            return false;
        TKeptItem* item = kept->Objects[kept->ObjectSlots.Slot(static_cast<size_t>(objectIndex - 1))].get();
        if (item && item->Control.Data.Kind() == TFormControlKind::GroupBox) {
            boxes.push_back(item);
            if (const auto ofBox = item->BoxPlace < 0 ? kept->GroupOfBox.end()
                                                      : kept->GroupOfBox.find(item->Control.ObjId);
                ofBox != kept->GroupOfBox.end())
                for (size_t place = 0; place < KeptGroupSize(*ofBox->second); ++place)
                    order.push_back(&KeptMemberAt(*ofBox->second, place));
        }
        if (item && item->Group) {
            buttons.push_back(item);
            order.push_back(item);
        }
    }
    // A box going takes its group's buttons out as well: when all of them go
    // with it, they leave as the others do. A group that keeps a button ends:
    // its buttons join, after the edit, the groups of the boxes they then lie
    // in (only with rejoining; otherwise the full way reads them).
    std::vector<std::pair<int32_t, TKeptGroup*>> ending;
    if (!boxes.empty()) {
        const std::unordered_set<const TKeptItem*> goingButtons(buttons.begin(), buttons.end());
        for (const TKeptItem* box : boxes) {
            const auto ofBox = box->BoxPlace < 0 ? kept->GroupOfBox.end() : kept->GroupOfBox.find(box->Control.ObjId);
            if (ofBox == kept->GroupOfBox.end())
                continue;
            TKeptGroup& group = *ofBox->second;
            const size_t size = KeptGroupSize(group);
            if (size == 0)
                return false;
            for (size_t place = 0; place < size; ++place)
                if (!goingButtons.count(&KeptMemberAt(group, place))) {
                    if (!rejoining)
                        return false;
                    if (std::none_of(ending.begin(), ending.end(), [&group](const auto& e) { return e.second == &group; }))
                        ending.emplace_back(box->Control.ObjId, &group);
                    break;
                }
        }
    }
    // The buttons of groups that end leave with them, not one by one.
    std::unordered_set<const TKeptGroup*> ended;
    for (const auto& [box, group] : ending)
        ended.insert(group);
    std::erase_if(buttons, [&ended](const TKeptItem* b) { return ended.count(b->Group) > 0; });
    // Notes the change for the drawing's other readers; the list, stamped,
    // follows the range deletion after it.
    xls.Drawings().EditControlStates(xls.Workbook(), xls.ActiveSheet());
    const bool released = ReleaseKeptButtons(xls, *kept, buttons);
    if (released) {
        for (const auto& [box, group] : ending) {
            std::vector<TKeptItem*> members;
            for (size_t place = 0; place < KeptGroupSize(*group); ++place)
                members.push_back(&KeptMemberAt(*group, place));
            const int32_t firstId = members.front()->Control.ObjId;
            for (TKeptItem* member : members) {
                DropKeptMember(*group, *member);
                SetKeptRing(*member, 0, false);
            }
            kept->GroupOfBox.erase(box);
            kept->Groups.erase(firstId);
        }
        if (rejoining) {
            std::unordered_set<int32_t> listed;
            for (const TKeptItem* button : order)
                if (listed.insert(button->Control.ObjId).second)
                    rejoining->push_back(button->Control.ObjId);
        }
    }
    xls.Drawings().StampKeptControls(xls.Workbook(), xls.ActiveSheet());
    return released;
}

namespace {

// Whether the sheet's kept records are those the list was taken with.
bool SameKeptRecords(const TXlsFile& xls, const TKeptControlsForPlainAdd& taken)
{
    const TMiscRecordList* list = xls.ActiveSheet().OtherRecords.get();
    const int32_t count = list ? list->Count() : 0;
    return taken.RecordsList == list && taken.RecordsCount == count &&
           taken.RecordsLast == (count > 0 ? list->GetItem(count - 1) : nullptr) &&
           taken.RecordsLayout == (list ? list->SlotLayout() : 0);
}

} // namespace

TKeptControlsForRangeEdit TakeKeptControlsForRangeEdit(TXlsFile& xls)
{
    TKeptControlsForRangeEdit taken;
    taken.Taken = TakeKeptControlsForPlainAdd(xls);
    if (!taken.Taken.Kept)
        return taken;
    // The edit moves anchors: the index by rows is read again when asked.
    taken.Taken.Kept->ButtonRows.reset();
    const TEscherContainerRecord* root = xls.Drawings().Tree(xls.Workbook(), xls.ActiveSheet()).Root();
    const auto* patriarch = root ? root->FindChild<TEscherSpgrContainerRecord>() : nullptr;
    taken.TopCount = patriarch ? static_cast<size_t>(std::max(patriarch->Children.Count() - 1, 0)) : 0;
    if (!patriarch || taken.TopCount != static_cast<size_t>(taken.Taken.Kept->ObjectCount()))
        taken.Taken.Kept.reset();
    return taken;
}

namespace {

// Whether a kept anchor reads as the object's anchor now: a box whose place
// did not change holds the buttons it held.
bool SameKeptAnchor(const TClientAnchor& a, const TClientAnchor& b)
{
    if (a.IsSet() != b.IsSet())
        return false;
    return !a.IsSet() || (a.AnchorType == b.AnchorType && a.Row1 == b.Row1 && a.Dy1 == b.Dy1 && a.Col1 == b.Col1 &&
                          a.Dx1 == b.Dx1 && a.Row2 == b.Row2 && a.Dy2 == b.Dy2 && a.Col2 == b.Col2 && a.Dx2 == b.Dx2);
}

// The list taken before the edit made to follow it, by what the edit
// changed: only the objects gone and moved are read; false when it cannot.
bool FollowKeptList(TXlsFile& xls, TKeptControls* kept, const TKeptControlsForRangeEdit& taken,
                    const TRangeEditChanges& changes)
{
    if (!kept || !SameKeptRecords(xls, taken.Taken))
        return false;
    const TEscherContainerRecord* root = xls.Drawings().Tree(xls.Workbook(), xls.ActiveSheet()).Root();
    const auto* patriarch = root ? root->FindChild<TEscherSpgrContainerRecord>() : nullptr;
    if (!patriarch || taken.TopCount != static_cast<size_t>(kept->ObjectCount()) ||
        changes.Removed.size() > taken.TopCount ||
        static_cast<size_t>(std::max(patriarch->Children.Count() - 1, 0)) != taken.TopCount - changes.Removed.size())
        return false;
    // The objects gone leave the list; their slots are found before any
    // goes, the positions being those before the edit.
    std::vector<size_t> goneSlots;
    goneSlots.reserve(changes.Removed.size());
    for (const int32_t position : changes.Removed) {
        if (position < 0 || static_cast<size_t>(position) >= taken.TopCount)
            return false;
        const size_t slot = kept->ObjectSlots.Slot(static_cast<size_t>(position));
        // What the release left in a group must not go unnoticed.
        if (const TKeptItem* item = kept->Objects[slot].get())
            if (item->Group || (item->BoxPlace >= 0 && kept->GroupOfBox.count(item->Control.ObjId)))
                return false;
        goneSlots.push_back(slot);
    }
    for (const size_t slot : goneSlots)
        if (TKeptItem* item = kept->Objects[slot].get(); item && item->BoxPlace >= 0) {
            // A box gone holds no group: the others keep theirs.
            kept->BoxIndex.SetRemoved(item->BoxPlace, true);
            kept->Boxes[static_cast<size_t>(item->BoxPlace)] = nullptr;
            item->BoxPlace = -1;
        }
    // From the last: a removal leaves the positions before it, whatever
    // slots a compaction moves.
    for (auto position = changes.Removed.rbegin(); position != changes.Removed.rend(); ++position)
        DropKeptObject(*kept, kept->ObjectSlots.Slot(static_cast<size_t>(*position)));
    CompactKeptBoxes(*kept);
    // Each control moved takes its object's anchor as it is now (a kept
    // control lies in no shape group); the boxes are placed again only when
    // one of them moved, the groups when any control moved.
    bool boxesMoved = false;
    bool anyMoved = false;
    for (const int32_t position : changes.Moved) {
        if (position < 0 || position >= kept->ObjectCount())
            return false;
        TKeptItem* item = kept->Objects[kept->ObjectSlots.Slot(static_cast<size_t>(position))].get();
        if (!item)
            continue;
        TClientAnchor anchor = TopAnchor(*patriarch->Children[position + 1]);
        if (SameKeptAnchor(anchor, item->Control.Anchor))
            continue;
        anyMoved = true;
        boxesMoved = boxesMoved || item->Control.Data.Kind() == TFormControlKind::GroupBox;
        item->Control.Anchor = std::move(anchor);
    }
    if (boxesMoved) {
        kept->Boxes.clear();
        for (size_t slot = 0; slot < kept->Objects.size(); ++slot) {
            TKeptItem* item = kept->Objects[slot].get();
            if (!item)
                continue;
            item->BoxPlace = -1;
            if (item->Control.Data.Kind() == TFormControlKind::GroupBox && item->Control.Anchor.IsSet()) {
                item->BoxPlace = static_cast<int32_t>(kept->Boxes.size());
                kept->Boxes.push_back(item);
            }
        }
        std::vector<const TClientAnchor*> boxAnchors;
        for (const TKeptItem* box : kept->Boxes)
            boxAnchors.push_back(&box->Control.Anchor);
        kept->BoxIndex = TAnchorBoxIndex(boxAnchors);
    }
    // Each group is the one of the box its first button lies in now; two in
    // one box would be read as one.
    if (anyMoved) {
        kept->GroupOfBox.clear();
        for (const auto& [first, group] : kept->Groups)
            if (KeptGroupSize(*group) == 0 ||
                !kept->GroupOfBox.emplace(KeptBoxOf(*kept, KeptMemberAt(*group, 0)), group.get()).second)
                return false;
    }
    return true;
}

// The option buttons released before the edit (object ids, in the order
// JoinReleasedRadioButtons takes them) that are still on the sheet join, as
// that call has them join, through the list that followed the edit: stored
// outside every ring, each is read into the group of the box it lies in now
// (or the loose buttons'), after that group's buttons in drawing order, and
// in the order given each link of theirs goes to its group's first button.
// False, with nothing changed, when the list cannot do it.
bool JoinKeptReleasedButtons(TXlsFile& xls, TKeptControls& kept, const std::vector<int32_t>& ids)
{
    std::vector<TKeptItem*> joining;
    std::unordered_set<const TKeptItem*> listed;
    for (const int32_t id : ids) {
        const auto found = kept.ById.find(id);
        if (found == kept.ById.end() || !found->second->Control.Data.HasRadio)
            continue;
        TKeptItem* button = found->second;
        if (button->Group)
            return false;
        if (listed.insert(button).second)
            joining.push_back(button);
    }
    if (joining.empty())
        return true;
    std::vector<TKeptItem*> drawn = joining;
    std::sort(drawn.begin(), drawn.end(), [&kept](const TKeptItem* a, const TKeptItem* b) {
        return kept.ObjectSlots.Position(a->ObjectSlot) < kept.ObjectSlots.Position(b->ObjectSlot);
    });
    std::unordered_map<int32_t, std::vector<TKeptItem*>> ofBox;
    std::vector<int32_t> boxOrder;
    for (TKeptItem* button : drawn) {
        const int32_t box = KeptBoxOf(kept, *button);
        if (const auto into = kept.GroupOfBox.find(box); into != kept.GroupOfBox.end() && KeptGroupSize(*into->second) == 0)
            return false;
        auto& members = ofBox[box];
        if (members.empty())
            boxOrder.push_back(box);
        members.push_back(button);
    }
    for (const int32_t box : boxOrder) {
        std::vector<TKeptItem*>& buttons = ofBox[box];
        TKeptGroup* group = nullptr;
        if (const auto into = kept.GroupOfBox.find(box); into != kept.GroupOfBox.end()) {
            group = into->second;
        } else {
            group = kept.Groups.emplace(buttons.front()->Control.ObjId, std::make_unique<TKeptGroup>())
                        .first->second.get();
            kept.GroupOfBox.emplace(box, group);
        }
        for (TKeptItem* button : buttons) {
            button->Group = group;
            button->GroupSlot = group->Members.size();
            group->Members.push_back(button);
            group->MemberSlots.Append();
            if (button->Control.Data.CheckState != 0)
                group->Checked.insert(button);
            ReadKeptLinkAgain(xls, kept, *button);
            if (!button->Control.LinkedCell.empty())
                group->Linked.insert(button);
        }
        RingJoinedButtons(*group, buttons.size());
    }
    HandJoinedLinksToFirst(xls, kept, joining);
    return true;
}

} // namespace

bool FollowKeptRangeEdit(TXlsFile& xls, TKeptControlsForRangeEdit taken, const TRangeEditChanges& changes,
                         const std::vector<int32_t>& rejoining)
{
    std::unique_ptr<TKeptControls> kept = std::move(taken.Taken.Kept);
    if (!FollowKeptList(xls, kept.get(), taken, changes) || !JoinKeptReleasedButtons(xls, *kept, rejoining)) {
        // The buttons released join from a reading of the controls.
        kept.reset();
        JoinReleasedRadioButtons(xls, rejoining);
        return false;
    }
    xls.Drawings().KeepControls(xls.Workbook(), xls.ActiveSheet(), std::move(kept));
    xls.Drawings().StampKeptControlsForRangeEdit(xls.Workbook(), xls.ActiveSheet());
    return true;
}

std::unique_ptr<TKeptControls> TakeKeptControlsForAdd(TXlsFile& xls)
{
    TXlsDrawings& drawings = xls.Drawings();
    std::unique_ptr<TKeptControls> kept = drawings.TakeKeptControls(xls.Workbook(), xls.ActiveSheet());
    return kept ? std::move(kept) : ReadKeptControls(xls);
}

namespace {

// The object just added (1-based index, the last object) read as the whole
// drawing would read it: one control of an id of its own with its OBJ
// record; nil otherwise.
std::unique_ptr<TKeptItem> ReadAddedKeptItem(TXlsFile& xls, TKeptControls& kept, int32_t objectIndex)
{
    if (objectIndex != kept.ObjectCount() + 1)
        return nullptr;
    const TEscherContainerRecord* root = xls.Drawings().Tree(xls.Workbook(), xls.ActiveSheet()).Root();
    const auto* patriarch = root ? root->FindChild<TEscherSpgrContainerRecord>() : nullptr;
    if (!patriarch || patriarch->Children.Count() != objectIndex + 1)
        return nullptr;
    std::vector<TSheetControl> read;
    std::vector<const TEscherClientDataRecord*> sources;
    bool nested = false;
    TDrawnReading reading(xls);
    ListDrawnObject(reading, *patriarch->Children[objectIndex], objectIndex, read, &sources, &nested);
    if (read.size() != 1 || nested)
        return nullptr;
    // A list that cannot take it is dropped by the caller, with the control.
    auto item = std::make_unique<TKeptItem>(kept.Added.emplace_back(std::move(read.front())));
    auto* raw = dynamic_cast<TRawClientData*>(sources.front()->ClientData.get());
    item->Obj = raw ? raw->EditObj() : nullptr;
    const int32_t id = item->Control.ObjId;
    if (!item->Obj || id <= 0 || kept.ById.count(id) || kept.Records.count(id))
        return nullptr;
    item->ObjectSlot = kept.Objects.size();
    return item;
}

// The new object appended to the list, which goes back to the drawings.
void KeepAddedKeptItem(TXlsFile& xls, std::unique_ptr<TKeptControls> kept, std::unique_ptr<TKeptItem> item)
{
    // An option button joins the index by rows, when it is read.
    if (kept->ButtonRows && item->Control.Data.HasRadio && item->Control.Anchor.IsSet())
        kept->ButtonRows->emplace(item->Control.Anchor.Row1, item->Control.ObjId);
    kept->ById.emplace(item->Control.ObjId, item.get());
    kept->Objects.push_back(std::move(item));
    kept->ObjectSlots.Append();
    xls.Drawings().KeepControls(xls.Workbook(), xls.ActiveSheet(), std::move(kept));
}

// The sheet's kept records as they are, for the list taken.
void NoteKeptRecordsNow(const TXlsFile& xls, TKeptControlsForPlainAdd& taken)
{
    if (const TMiscRecordList* list = xls.ActiveSheet().OtherRecords.get()) {
        taken.RecordsList = list;
        taken.RecordsCount = list->Count();
        taken.RecordsLast = taken.RecordsCount > 0 ? list->GetItem(taken.RecordsCount - 1) : nullptr;
        taken.RecordsLayout = list->SlotLayout();
    }
}

} // namespace

TKeptControlsForPlainAdd TakeKeptControlsForPlainAdd(TXlsFile& xls)
{
    TKeptControlsForPlainAdd taken;
    taken.Kept = xls.Drawings().TakeKeptControls(xls.Workbook(), xls.ActiveSheet());
    NoteKeptRecordsNow(xls, taken);
    return taken;
}

namespace {

// The records of the new control (object id objId) the sheet keeps beside
// the drawing since the list was taken (a macro kept as text makes one),
// in appended; false when the records changed otherwise.
bool KeptRecordsAppendedFor(const TXlsFile& xls, const TKeptControlsForPlainAdd& taken, int32_t objId,
                            std::vector<TXlsxControlRecord*>& appended)
{
    const TMiscRecordList* list = xls.ActiveSheet().OtherRecords.get();
    const int32_t count = list ? list->Count() : 0;
    // A list made for the new records holds only them.
    if ((taken.RecordsList && taken.RecordsList != list) || count < taken.RecordsCount ||
        (taken.RecordsList && taken.RecordsLayout != list->SlotLayout()) ||
        (taken.RecordsCount > 0 && taken.RecordsLast != list->GetItem(taken.RecordsCount - 1)))
        return false;
    for (int32_t i = taken.RecordsCount; i < count; ++i) {
        auto* record = dynamic_cast<TXlsxControlRecord*>(list->GetItem(i));
        if (!record || record->ObjId != objId)
            return false;
        appended.push_back(record);
    }
    return true;
}

} // namespace

bool JoinKeptPlainControl(TXlsFile& xls, TKeptControlsForPlainAdd taken, int32_t objectIndex)
{
    if (!taken.Kept)
        return false;
    std::unique_ptr<TKeptItem> item = ReadAddedKeptItem(xls, *taken.Kept, objectIndex);
    if (!item || item->Control.Data.HasRadio || item->Control.Data.Kind() == TFormControlKind::GroupBox)
        return false;
    // The list holds the first record of each object id.
    std::vector<TXlsxControlRecord*> appended;
    if (!KeptRecordsAppendedFor(xls, taken, item->Control.ObjId, appended))
        return false;
    if (!appended.empty())
        taken.Kept->Records.emplace(item->Control.ObjId, appended.front());
    KeepAddedKeptItem(xls, std::move(taken.Kept), std::move(item));
    return true;
}

bool JoinKeptRadioGroup(TXlsFile& xls, std::unique_ptr<TKeptControls> kept, int32_t objectIndex)
{
    if (!kept)
        return false;
    TXlsDrawings& drawings = xls.Drawings();
    const TSheet& sheet = xls.ActiveSheet();
    // The new object: one option button outside every ring, with no links.
    std::unique_ptr<TKeptItem> item = ReadAddedKeptItem(xls, *kept, objectIndex);
    if (!item)
        return false;
    TSheetControl& c = item->Control;
    const TObjSubrecord* rbo = item->Obj->Find(TObjRecord::FtRadioData);
    if (!rbo || !c.Data.HasRadio || !c.LinkedCell.empty() || c.Data.Kind() == TFormControlKind::GroupBox)
        return false;
    TKeptItem& button = *item;
    const int32_t box = KeptBoxOf(*kept, button);
    const auto ofBox = kept->GroupOfBox.find(box);
    TKeptGroup* group = ofBox == kept->GroupOfBox.end() ? nullptr : ofBox->second;
    if (group && KeptGroupSize(*group) == 0)
        return false;
    // Notes the change for the drawing's other readers; the list is
    // stamped when handed back.
    drawings.EditControlStates(xls.Workbook(), sheet);
    if (!group) {
        // The first button of the box's group: a ring of one.
        SetKeptRing(button, c.ObjId, true);
        c.GroupPosition = 1;
        c.GroupFirst = c.ObjId;
        group = kept->Groups.emplace(c.ObjId, std::make_unique<TKeptGroup>()).first->second.get();
        kept->GroupOfBox.emplace(box, group);
    } else {
        // The last of its group: the ring's last button points to it, and it
        // to the first.
        TKeptItem& first = KeptMemberAt(*group, 0);
        TKeptItem& last = KeptMemberAt(*group, KeptGroupSize(*group) - 1);
        SetKeptRing(button, first.Control.ObjId, false);
        SetKeptRing(last, c.ObjId, last.Control.Data.FirstInGroup);
        c.GroupPosition = static_cast<int32_t>(KeptGroupSize(*group)) + 1;
        c.GroupFirst = first.Control.ObjId;
    }
    button.Group = group;
    button.GroupSlot = group->Members.size();
    group->Members.push_back(&button);
    group->MemberSlots.Append();
    if (c.Data.CheckState != 0)
        group->Checked.insert(&button);
    KeepAddedKeptItem(xls, std::move(kept), std::move(item));
    return true;
}

namespace {

// The option buttons of the list whose anchors start in the rows, once
// each, in drawing order; the index by rows is read at the first question.
std::vector<TKeptItem*> KeptButtonsInRows(TKeptControls& kept, int32_t first, int32_t last)
{
    if (!kept.ButtonRows) {
        kept.ButtonRows.emplace();
        for (const std::unique_ptr<TKeptItem>& object : kept.Objects)
            if (object && object->Control.Data.HasRadio && object->Control.Anchor.IsSet())
                kept.ButtonRows->emplace(object->Control.Anchor.Row1, object->Control.ObjId);
    }
    std::vector<TKeptItem*> found;
    if (first > last)
        return found;
    // An id taken again by a later object may stand twice, or for another
    // kind of control: the item now holding it answers, once.
    std::unordered_set<const TKeptItem*> seen;
    for (auto it = kept.ButtonRows->lower_bound(first); it != kept.ButtonRows->end() && it->first <= last; ++it) {
        const auto item = kept.ById.find(it->second);
        if (item == kept.ById.end() || !item->second->Control.Data.HasRadio || !seen.insert(item->second).second)
            continue;
        found.push_back(item->second);
    }
    // Slots keep the drawing order.
    std::sort(found.begin(), found.end(),
              [](const TKeptItem* a, const TKeptItem* b) { return a->ObjectSlot < b->ObjectSlot; });
    return found;
}

} // namespace

int32_t AddKeptGroupBox(TXlsFile& xls, const TClientAnchor& anchor, const std::function<int32_t()>& add)
{
    TXlsDrawings& drawings = xls.Drawings();
    std::unique_ptr<TKeptControls> kept = TakeKeptControlsForAdd(xls);
    if (!kept)
        return -1;
    // The loose buttons it takes in: those lying in it that no box holds
    // yet, in drawing order; with whether each is stored checked and
    // carries a link, which their groups note.
    struct TTakenIn {
        TKeptItem* Button;
        bool Checked, Linked;
    };
    std::vector<TTakenIn> takenIn;
    std::vector<TKeptItem*> buttons;
    for (TKeptItem* item : KeptButtonsInRows(*kept, anchor.Row1, anchor.Row2)) {
        ++kept->ButtonsLookedAt;
        if (!item->Control.Anchor.IsSet() || !AnchorLiesInside(item->Control.Anchor, anchor) ||
            KeptBoxOf(*kept, *item) != 0)
            continue;
        if (!item->Group) {
            drawings.KeepControls(xls.Workbook(), xls.ActiveSheet(), std::move(kept));
            return -1;
        }
        takenIn.push_back({item, item->Group->Checked.count(item) > 0, item->Group->Linked.count(item) > 0});
        buttons.push_back(item);
    }
    // Notes the change for the drawing's other readers; the list is
    // stamped when handed back.
    drawings.EditControlStates(xls.Workbook(), xls.ActiveSheet());
    if (!ReleaseKeptButtons(xls, *kept, buttons)) {
        drawings.KeepControls(xls.Workbook(), xls.ActiveSheet(), std::move(kept));
        return -1;
    }
    TKeptControlsForPlainAdd records;
    NoteKeptRecordsNow(xls, records);
    const int32_t index = add();
    std::unique_ptr<TKeptItem> item = ReadAddedKeptItem(xls, *kept, index);
    std::vector<TXlsxControlRecord*> appended;
    // The box read as it was given: the buttons taken in are those a
    // reading finds in it.
    if (!item || item->Control.Data.Kind() != TFormControlKind::GroupBox || !item->Control.Anchor.IsSet() ||
        !AnchorLiesInside(item->Control.Anchor, anchor) || !AnchorLiesInside(anchor, item->Control.Anchor) ||
        !KeptRecordsAppendedFor(xls, records, item->Control.ObjId, appended) || !appended.empty() ||
        kept->GroupOfBox.count(item->Control.ObjId)) {
        // The list cannot follow: the buttons released join their groups
        // from a reading.
        std::vector<int32_t> ids;
        for (const TTakenIn& taken : takenIn)
            ids.push_back(taken.Button->Control.ObjId);
        kept.reset();
        JoinReleasedRadioButtons(xls, ids);
        return index;
    }
    TKeptItem& box = *item;
    box.BoxPlace = static_cast<int32_t>(kept->Boxes.size());
    kept->Boxes.push_back(&box);
    kept->BoxIndex.Append(box.Control.Anchor);
    if (!takenIn.empty()) {
        // The box's group: its buttons in drawing order, a ring as read.
        auto made = std::make_unique<TKeptGroup>();
        TKeptGroup& group = *made;
        for (const TTakenIn& taken : takenIn) {
            TKeptItem& button = *taken.Button;
            button.Group = &group;
            button.GroupSlot = group.Members.size();
            group.Members.push_back(&button);
            if (taken.Checked)
                group.Checked.insert(&button);
            if (taken.Linked)
                group.Linked.insert(&button);
        }
        group.MemberSlots.Reset(group.Members.size());
        const size_t size = group.Members.size();
        for (size_t place = 0; place < size; ++place)
            SetKeptRing(*group.Members[place], group.Members[(place + 1) % size]->Control.ObjId, place == 0);
        TKeptItem& first = *group.Members.front();
        kept->GroupOfBox[box.Control.ObjId] = &group;
        kept->Groups.emplace(first.Control.ObjId, std::move(made));
        // Each link of theirs goes to the first button, in drawing order:
        // the last handed on stays.
        for (size_t place = 1; place < size; ++place) {
            TKeptItem& button = *group.Members[place];
            ReadKeptLinkAgain(xls, *kept, button);
            if (button.Control.LinkedCell.empty() || button.Control.LinkUnreadable)
                continue;
            HandKeptRadioLink(xls, *kept, button, first, group);
            group.Linked.erase(&button);
        }
    }
    KeepAddedKeptItem(xls, std::move(kept), std::move(item));
    return index;
}

namespace {

// The option button the kept list holds at a (checked) object index; null
// when that object holds none.
TKeptItem* KeptOptionButtonAt(const TKeptControls& kept, int32_t objectIndex)
{
    TExcelFile::CheckRange(objectIndex, 1, kept.ObjectCount(), TParameterKind::ObjectIndex);
    TKeptItem* item = kept.Objects[kept.ObjectSlots.Slot(static_cast<size_t>(objectIndex - 1))].get();
    return item && item->Control.Data.Kind() == TFormControlKind::OptionButton ? item : nullptr;
}

// The button that holds the group's link as LinkedCellOf chooses it: the
// first button's link, else the first one in group order; nil for none.
TKeptItem* KeptGroupLinkOwner(const TKeptControls& kept, const TKeptGroup& group)
{
    const int32_t first = KeptMemberAt(group, 0).Control.ObjId;
    TKeptItem* owner = nullptr;
    for (TKeptItem* m : group.Linked) {
        RefreshKeptPlace(kept, *m);
        if (TakesGroupLink(owner ? &owner->Control : nullptr, m->Control, first))
            owner = m;
    }
    return owner;
}

bool SetKeptRadioButtonState(TXlsFile& xls, int32_t objectIndex, bool selected)
{
    TXlsDrawings& drawings = xls.Drawings();
    TKeptControls* kept = KeptOrReadControls(xls);
    if (!kept)
        return false;
    TKeptItem* const found = KeptOptionButtonAt(*kept, objectIndex);
    if (!found)
        return true;
    TKeptItem& button = *found;
    TSheetControl& c = button.Control;
    RefreshKeptPlace(*kept, button);
    // Notes the change for the drawing's other readers; the list is
    // stamped again below.
    drawings.EditControlStates(xls.Workbook(), xls.ActiveSheet());
    TKeptItem* owner = nullptr;
    if (TKeptGroup* group = button.Group) {
        // Only the buttons stored checked change.
        if (selected) {
            for (TKeptItem* m : group->Checked)
                if (m != &button) {
                    m->Control.Data.CheckState = 0;
                    if (m->Obj)
                        StoreFormControlState(*m->Obj, m->Control.Data);
                }
            group->Checked.clear();
            group->Checked.insert(&button);
        } else {
            group->Checked.erase(&button);
        }
        owner = KeptGroupLinkOwner(*kept, *group);
    }
    c.Data.CheckState = selected ? 1 : 0;
    if (button.Obj)
        StoreFormControlState(*button.Obj, c.Data);
    if (selected && c.GroupPosition > 0) {
        TKeptItem* holder = owner ? owner : &button;
        // The text kept may name a defined name since renamed.
        ReadKeptLinkAgain(xls, *kept, *holder);
        TCellAddress cell;
        if (!holder->Control.LinkedCell.empty() && !holder->Control.LinkUnreadable &&
            TCellAddress::TryParse(holder->Control.LinkedCell, cell))
            WriteCellOfLink(xls, cell, TCellValue::FromNumber(c.GroupPosition));
    }
    drawings.StampKeptControls(xls.Workbook(), xls.ActiveSheet());
    return true;
}

// Whether the top-level object (1-based index) holds an option button, read
// from the object alone.
bool ObjectHoldsOptionButton(const TXlsFile& xls, int32_t objectIndex)
{
    const TEscherContainerRecord* root = xls.Drawings().Tree(xls.Workbook(), xls.ActiveSheet()).Root();
    const auto* patriarch = root ? root->FindChild<TEscherSpgrContainerRecord>() : nullptr;
    if (!patriarch || objectIndex < 1 || objectIndex >= patriarch->Children.Count())
        return false;
    bool holds = false;
    ForEachEscherRecord(*patriarch->Children[objectIndex], [&holds](const TEscherRecord& r, int) {
        const auto* data = dynamic_cast<const TEscherClientDataRecord*>(&r);
        const TObjRecord* obj = data && data->ExpectedKind() == TClientType::Object ? ObjOf(*data) : nullptr;
        holds = holds || (obj && obj->Find(TObjRecord::FtRadioData));
    });
    return holds;
}

// The linked cell of the option button at the object index (1-based) set
// through the kept list as SetControlLink sets it: stored on its group's
// first button, the list changed along. False, with nothing changed, when
// no list can be kept or the object holds no grouped option button.
bool SetKeptRadioLink(TXlsFile& xls, int32_t objectIndex, std::u16string_view text)
{
    TXlsDrawings& drawings = xls.Drawings();
    if (!drawings.LoadError(xls.Workbook(), xls.ActiveSheet()).empty() ||
        drawings.ControlsCannotBeKept(xls.Workbook(), xls.ActiveSheet()))
        return false;
    // Other controls take their links alone: a list read for them would
    // make each control linked as it is added read every control.
    if (!ObjectHoldsOptionButton(xls, objectIndex))
        return false;
    TKeptControls* kept = KeptOrReadControls(xls);
    if (!kept) {
        drawings.NoteControlsCannotBeKept(xls.Workbook(), xls.ActiveSheet());
        return false;
    }
    if (objectIndex < 1 || objectIndex > kept->ObjectCount())
        return false;
    TKeptItem* item = kept->Objects[kept->ObjectSlots.Slot(static_cast<size_t>(objectIndex - 1))].get();
    if (!item || !item->Control.Data.HasRadio || !item->Group || KeptGroupSize(*item->Group) == 0)
        return false;
    // Checked first: a text that is no link fails whatever the control.
    TLinkTarget target;
    CheckedLinkText(xls, text, TLinkKind::LinkedCell, target);
    RefreshKeptPlace(*kept, *item);
    TKeptGroup& group = *item->Group;
    TKeptItem& owner = KeptMemberAt(group, 0);
    // Notes the change for the drawing's other readers; the list is
    // stamped again below.
    drawings.EditControlStates(xls.Workbook(), xls.ActiveSheet());
    StoreControlLink(xls, item->Control, owner.Control.ObjId, text, TLinkKind::LinkedCell, owner.Obj, &kept->Records);
    ReadKeptLinkAgain(xls, *kept, owner);
    if (owner.Control.LinkedCell.empty())
        group.Linked.erase(&owner);
    else
        group.Linked.insert(&owner);
    drawings.StampKeptControls(xls.Workbook(), xls.ActiveSheet());
    return true;
}

// The kept list for a question about option buttons, read when none is
// kept (the records are then changed through it, as after an edit): buttons
// asked one by one read the controls once. Nil when none can be kept, or
// the drawing does not read.
const TKeptControls* KeptControlsToAsk(const TXlsFile& xls)
{
    TXlsDrawings& drawings = xls.Drawings();
    if (const TKeptControls* kept = drawings.KeptControls(xls.Workbook(), xls.ActiveSheet()))
        return kept;
    if (!drawings.LoadError(xls.Workbook(), xls.ActiveSheet()).empty() ||
        drawings.ControlsCannotBeKept(xls.Workbook(), xls.ActiveSheet()))
        return nullptr;
    const TKeptControls* read = KeptOrReadControls(const_cast<TXlsFile&>(xls));
    if (!read)
        drawings.NoteControlsCannotBeKept(xls.Workbook(), xls.ActiveSheet());
    return read;
}

// The button that holds the group's link, else the button itself.
const TKeptItem& KeptLinkHolder(const TKeptControls& kept, TKeptItem& button)
{
    RefreshKeptPlace(kept, button);
    if (button.Group)
        if (const TKeptItem* owner = KeptGroupLinkOwner(kept, *button.Group))
            return *owner;
    return button;
}

// The cell of the holder's link as its records hold it now (the text kept
// may name a defined name since renamed); null for none.
TCellAddress KeptLinkCell(const TXlsFile& xls, const TKeptControls& kept, const TKeptItem& holder)
{
    std::u16string text;
    bool unreadable = false;
    ReadKeptLink(xls, kept, holder, text, unreadable);
    TCellAddress cell;
    if (text.empty() || unreadable || !TCellAddress::TryParse(text, cell))
        return TCellAddress::CreateNull();
    return cell;
}

bool KeptButtonLinkedCell(const TXlsFile& xls, int32_t objectIndex, TCellAddress& cell)
{
    const TKeptControls* kept = KeptControlsToAsk(xls);
    if (!kept || objectIndex < 1 || objectIndex > kept->ObjectCount())
        return false;
    TKeptItem* item = kept->Objects[kept->ObjectSlots.Slot(static_cast<size_t>(objectIndex - 1))].get();
    if (!item || !item->Control.Data.HasRadio)
        return false;
    cell = KeptLinkCell(xls, *kept, KeptLinkHolder(*kept, *item));
    return true;
}

bool KeptRadioButtonState(const TXlsFile& xls, int32_t objectIndex, bool& selected)
{
    const TKeptControls* kept = KeptControlsToAsk(xls);
    if (!kept)
        return false;
    TKeptItem* const found = KeptOptionButtonAt(*kept, objectIndex);
    if (!found) {
        // No option button there: the neutral state, as the full reading.
        selected = false;
        return true;
    }
    TKeptItem& button = *found;
    // The group's link as LinkedCellOf chooses it, else the button's own.
    const TCellAddress cell = KeptLinkCell(xls, *kept, KeptLinkHolder(*kept, button));
    selected = RadioButtonStateFrom(xls, button.Control, cell);
    return true;
}

} // namespace

void MoveRadioLinkToGroupFirst(TXlsFile& xls, int32_t objId)
{
    for (const TSheetControl& c : GetSheetControls(xls))
        if (c.ObjId == objId && c.Data.HasRadio)
            HandRadioLink(xls, objId, c.GroupFirst);
}

void SetControlLinkedCell(TXlsFile& xls, int32_t objectIndex, std::u16string_view text)
{
    SetControlLink(xls, objectIndex, {}, text, TLinkKind::LinkedCell);
}

void SetControlInputRange(TXlsFile& xls, int32_t objectIndex, std::u16string_view text)
{
    SetControlLink(xls, objectIndex, {}, text, TLinkKind::InputRange);
}

void StoreControlState(TXlsFile& xls, const TSheetControl& control) { Store(xls, control); }

void StoreControlStates(TXlsFile& xls, const std::vector<TSheetControl>& controls)
{
    if (controls.empty())
        return;
    const TObjectHoldersFollow holders(xls);
    // One store after another would walk the drawing for each control.
    std::unordered_map<int32_t, const TSheetControl*> byId;
    for (const TSheetControl& c : controls)
        byId[c.ObjId] = &c;
    ForEachEditableObj(
        xls,
        [&byId](TObjRecord& obj) {
            // As one store does: the first OBJ of the id takes it.
            if (const auto it = byId.find(obj.GetObjId()); it != byId.end()) {
                StoreFormControlState(obj, it->second->Data);
                byId.erase(it);
            }
        },
        true);
}

namespace {

// The record that keeps a control's links and macro as text beside the
// drawing, made for a binary control on its first macro: its link formulas
// move into it, so that one place holds them.
// A record of the control kept beside the drawing, made for it: its links
// go there as text.
TXlsxControlRecord& NewKeptControlRecord(TXlsFile& xls, const TSheetControl& c)
{
    TSheet& sheet = xls.ActiveSheet();
    if (!sheet.OtherRecords)
        sheet.OtherRecords = std::make_unique<TMiscRecordList>();
    TRecordPtr<TXlsxControlRecord> record = TXlsxControlRecord::Create();
    record->ObjId = c.ObjId;
    record->ObjType = c.ObjType;
    record->Name = c.Name;
    record->LinkedCell = c.LinkedCell;
    record->InputRange = c.InputRange;
    // Only the OBJ's formulas change: the lists read of the drawing stay,
    // and the summary of object links follows the one record.
    if (TObjRecord* obj = EditableObj(xls, c.ObjId, true, c.ObjectIndex)) {
        xls.Drawings().ObjFormulasChanging(sheet, *obj);
        for (uint16_t ft : {TObjRecord::FtCheckBoxFormula, TObjRecord::FtScrollFormula, TObjRecord::FtListData})
            if (TObjSubrecord* sub = obj->FindToEdit(ft); sub && sub->Kind != TObjSubrecordKind::Raw)
                sub->Formula = TObjFormula();
        xls.Drawings().ObjFormulasChanged(sheet, *obj);
    }
    TXlsxControlRecord& kept = *record;
    sheet.OtherRecords->Add(std::move(record));
    return kept;
}

TXlsxControlRecord& KeptControlRecord(TXlsFile& xls, const TSheetControl& c)
{
    if (TXlsxControlRecord* kept = EditableKept(xls, c.ObjId))
        return *kept;
    return NewKeptControlRecord(xls, c);
}

// The macro text stored for the control c, its OBJ's own macro formula
// giving way.
void StoreMacroText(TXlsFile& xls, const TSheetControl& c, TXlsxControlRecord* kept, std::u16string text)
{
    // The macro is kept as its text, as an Open XML control keeps it; the
    // OBJ's own macro formula gives way. Only that formula changes: the
    // lists read of the drawing stay, and the summary of object links
    // follows the one record.
    if (TObjRecord* obj = EditableObj(xls, c.ObjId, true, c.ObjectIndex))
        if (TObjSubrecord* sub = obj->FindToEdit(TObjRecord::FtMacro); sub && sub->Kind != TObjSubrecordKind::Raw) {
            xls.Drawings().ObjFormulasChanging(xls.ActiveSheet(), *obj);
            sub->Formula = TObjFormula();
            xls.Drawings().ObjFormulasChanged(xls.ActiveSheet(), *obj);
        }
    (kept ? *kept : KeptControlRecord(xls, c)).Macro = std::move(text);
}

} // namespace

void SetObjectMacro(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, std::u16string_view macro)
{
    // What the sheet's objects name follows into the holders of references.
    const TObjectHoldersFollow holders(xls);
    TSheetControl c = Addressed(xls, objectIndex, path);
    std::u16string text(macro.starts_with(u'=') ? macro.substr(1) : macro);
    if (!text.empty())
        xls.ParseObjectFormula(text);
    // A drawn shape is no control, but runs a macro as one does.
    if (c.ObjId == 0 && c.ObjectIndex > 0) {
        const TSheetObjects& objects = xls.Drawings().Objects(xls.Workbook(), xls.ActiveSheet());
        const TEscherSpContainerRecord* shape = objects.FindShape(objectIndex - 1, path);
        if (const TObjRecord* obj = shape ? ObjOfShape(*shape) : nullptr) {
            c.ObjId = obj->GetObjId();
            c.ObjType = obj->GetObjType();
        }
    }
    if (c.ObjId == 0)
        return;
    StoreMacroText(xls, c, nullptr, std::move(text));
}

void SetAddedControlMacro(TXlsFile& xls, int32_t objectIndex, std::u16string_view macro, const TKeptControls* kept)
{
    // The object read alone: with no record of its id kept, its control is
    // the one a reading with the records gives.
    const TEscherContainerRecord* root = xls.Drawings().Tree(xls.Workbook(), xls.ActiveSheet()).Root();
    const auto* patriarch = root ? root->FindChild<TEscherSpgrContainerRecord>() : nullptr;
    std::vector<TSheetControl> read;
    if (kept && patriarch && objectIndex >= 1 && objectIndex < patriarch->Children.Count()) {
        TDrawnReading reading(xls);
        ListDrawnObject(reading, *patriarch->Children[objectIndex], objectIndex, read, nullptr, nullptr);
    }
    if (read.empty() || read.front().ObjId <= 0 || read.front().Data.HasRadio || kept->Records.count(read.front().ObjId)) {
        SetObjectMacro(xls, objectIndex, macro);
        return;
    }
    std::u16string text(macro.starts_with(u'=') ? macro.substr(1) : macro);
    if (!text.empty())
        xls.ParseObjectFormula(text);
    // The record made is noted as a change, as one found would be.
    NoteFormulaHolderChange();
    StoreMacroText(xls, read.front(), &NewKeptControlRecord(xls, read.front()), std::move(text));
}

void SetObjectMacro(TXlsFile& xls, int32_t objectIndex, std::u16string_view macro)
{
    SetObjectMacro(xls, objectIndex, {}, macro);
}

std::u16string GetObjectMacro(const TXlsFile& xls, int32_t objectIndex, std::u16string_view path)
{
    const TSheetControl c = Addressed(xls, objectIndex, path);
    if (!c.Macro.empty())
        return c.Macro;
    const IShapeProperties shape = GetObjectShapePropertiesAt(xls, objectIndex, path);
    return shape ? shape->GetMacro() : std::u16string();
}

TBytes ObjectLinkTokens(TXlsFile& xls, std::u16string_view text, bool area)
{
    TLinkTarget target;
    const TLinkKind link = area ? TLinkKind::InputRange : TLinkKind::LinkedCell;
    const std::u16string checked = CheckedLinkText(xls, text, link, target);
    if (checked.empty())
        return {};
    return LinkTokens(checked, ExternSheetForLink(xls, target));
}

TCellAddress GetObjectLinkedCell(const TXlsFile& xls, int32_t objectIndex, std::u16string_view path)
{
    if (path.empty())
        return GetControlLinkedCell(xls, objectIndex);
    return LinkedCellOf(xls, Addressed(xls, objectIndex, path));
}

void SetObjectLinkedCell(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, const TCellAddress& cell)
{
    SetControlLink(xls, objectIndex, path, cell.IsNull() ? std::u16string() : cell.GetCellRef(),
                   TLinkKind::LinkedCell);
}

void SetObjectLinkedCell(TXlsFile& xls, int32_t objectIndex, const TCellAddress& cell)
{
    SetObjectLinkedCell(xls, objectIndex, {}, cell);
}

void SetObjectInputRange(TXlsFile& xls, int32_t objectIndex, std::u16string_view path,
                         const TCellAddressRange& range)
{
    if (range.IsEmpty()) {
        SetControlLink(xls, objectIndex, path, {}, TLinkKind::InputRange);
        return;
    }
    const TCellAddress& last = range.BottomRight.IsNull() ? range.TopLeft : range.BottomRight;
    const TCellAddress& first = range.TopLeft.IsNull() ? last : range.TopLeft;
    // A list reads one sheet: two corners on two sheets are no range of it.
    if (!first.Sheet().empty() && !last.Sheet().empty() &&
        !GetOrdinalIgnoreCaseComparer().Equals(first.Sheet(), last.Sheet()))
        RaiseXlsAdapterError(XlsErr::RangeSpansSheets, {first.Sheet(), last.Sheet()});
    SetControlLink(xls, objectIndex, path,
                   first.GetCellRef() + u":" +
                       TCellAddress::EncodeA1(last.Row(), last.Col(), last.RowAbsolute(), last.ColAbsolute()),
                   TLinkKind::InputRange);
}

void SetObjectInputRange(TXlsFile& xls, int32_t objectIndex, const TCellAddressRange& range)
{
    SetObjectInputRange(xls, objectIndex, {}, range);
}

void SetCheckboxState(TXlsFile& xls, int32_t objectIndex, int32_t state)
{
    SetCheckboxState(xls, objectIndex, {}, state);
}

void SetRadioButtonState(TXlsFile& xls, int32_t objectIndex, bool selected)
{
    SetRadioButtonState(xls, objectIndex, {}, selected);
}

void SetListSelection(TXlsFile& xls, int32_t objectIndex, int32_t selection)
{
    SetListSelection(xls, objectIndex, {}, selection);
}

void SetControlSpinProperties(TXlsFile& xls, int32_t objectIndex, const TSpinProperties& spin)
{
    SetControlSpinProperties(xls, objectIndex, {}, spin);
}

int32_t GetComboBoxSelection(const TXlsFile& xls, int32_t objectIndex, std::u16string_view path)
{
    return GetListSelection(xls, objectIndex, path);
}

void SetComboBoxSelection(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, int32_t selection)
{
    SetListSelection(xls, objectIndex, path, selection);
}

void SetComboBoxSelection(TXlsFile& xls, int32_t objectIndex, int32_t selection)
{
    SetListSelection(xls, objectIndex, {}, selection);
}

int32_t GetListBoxSelection(const TXlsFile& xls, int32_t objectIndex, std::u16string_view path)
{
    return GetListSelection(xls, objectIndex, path);
}

void SetListBoxSelection(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, int32_t selection)
{
    SetListSelection(xls, objectIndex, path, selection);
}

void SetListBoxSelection(TXlsFile& xls, int32_t objectIndex, int32_t selection)
{
    SetListSelection(xls, objectIndex, {}, selection);
}

TSpinProperties GetObjectSpinProperties(const TXlsFile& xls, int32_t objectIndex, std::u16string_view path)
{
    return GetControlSpinProperties(xls, objectIndex, path);
}

void SetObjectSpinProperties(TXlsFile& xls, int32_t objectIndex, std::u16string_view path,
                             const TSpinProperties& spin)
{
    SetControlSpinProperties(xls, objectIndex, path, spin);
}

void SetObjectSpinProperties(TXlsFile& xls, int32_t objectIndex, const TSpinProperties& spin)
{
    SetControlSpinProperties(xls, objectIndex, {}, spin);
}

namespace {

// The OBJ of the shape the path addresses in the object at the 1-based
// index (its top-level shape's for an empty path); nil without one.
TObjRecord* ObjAt(const TXlsFile& xls, int32_t objectIndex, std::u16string_view path)
{
    const TSheetObjects& objects = xls.Drawings().Objects(xls.Workbook(), xls.ActiveSheet());
    TExcelFile::CheckRangeUnlessReference(path, objectIndex, 1, objects.Count(), TParameterKind::ObjectIndex);
    const TEscherSpContainerRecord* shape = objects.FindShape(objectIndex - 1, path);
    if (!shape)
        return nullptr;
    for (const auto& child : shape->Children)
        if (auto* data = dynamic_cast<TEscherClientDataRecord*>(child.get());
            data && data->ExpectedKind() == TClientType::Object)
            if (auto* raw = dynamic_cast<TRawClientData*>(data->ClientData.get()))
                return raw->EditObj();
    return nullptr;
}

// The picture formula of a picture shown from cells (a linked picture):
// one reference, no embedded object behind it (at most the pad byte of an
// odd formula length after its tokens).
TObjSubrecord* CellPictureFormula(TObjRecord* obj)
{
    TObjSubrecord* pict = obj ? obj->FindToEdit(TObjRecord::FtPictureFormula) : nullptr;
    return pict && pict->Kind == TObjSubrecordKind::PictureFormula && pict->Formula.Extra.size() <= 1 &&
                   !pict->HasLinks
               ? pict
               : nullptr;
}

} // namespace

std::u16string GetObjectFormulaText(const TXlsFile& xls, int32_t objectIndex, std::u16string_view path)
{
    const TObjSubrecord* pict = CellPictureFormula(ObjAt(xls, objectIndex, path));
    if (!pict)
        return {};
    return ObjectFormulaText(xls, pict->Formula.Tokens);
}

void SetObjectFormulaText(TXlsFile& xls, int32_t objectIndex, std::u16string_view text)
{
    SetObjectFormulaText(xls, objectIndex, {}, text);
}

void SetObjectFormulaText(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, std::u16string_view text)
{
    TLinkTarget target;
    const std::u16string checked = CheckedLinkText(xls, text, TLinkKind::InputRange, target);
    const TObjectHoldersFollow holders(xls);
    // The cells a picture shows are nothing the lists read of the drawing,
    // the index by anchors or the comments hold; the summary of object
    // links follows the one record.
    TXlsDrawings& drawings = xls.Drawings();
    drawings.EditControlStates(xls.Workbook(), xls.ActiveSheet());
    TObjRecord* obj = ObjAt(xls, objectIndex, path);
    TObjSubrecord* pict = CellPictureFormula(obj);
    if (!pict)
        return;
    TBytes tokens = checked.empty() ? TBytes() : LinkTokens(checked, ExternSheetForLink(xls, target));
    drawings.ObjFormulasChanging(xls.ActiveSheet(), *obj);
    pict->Formula.Tokens = std::move(tokens);
    drawings.ObjFormulasChanged(xls.ActiveSheet(), *obj);
}

} // namespace zv
