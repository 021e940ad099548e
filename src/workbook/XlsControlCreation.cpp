// Form controls created in the active sheet's drawing: the shape with the
// control's property table and OBJ record, its text, and then its state and
// links set through the setters every control answers to.
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/ZuraVezException.h"
#include "drawing/officeart/BlipStore.h"
#include "drawing/officeart/OptRecord.h"
#include "drawing/officeart/OptTemplates.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/DrawingEditing.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/DrawingImages.h"
#include "drawing/sheetdrawing/DrawingObjects.h"
#include "drawing/sheetdrawing/ExtensionPlaceholders.h"
#include "drawing/sheetdrawing/FormControls.h"
#include "drawing/sheetdrawing/ObjRecord.h"
#include "drawing/sheetdrawing/ObjTemplates.h"
#include "drawing/sheetdrawing/SheetDrawingBuilder.h"
#include "drawing/sheetdrawing/SheetObjects.h"
#include "drawingmodel/shapes/Blip.h"
#include "drawingmodel/shapes/ObjectProperties.h"
#include "drawingmodel/shapes/ShapeProperties.h"
#include "drawingmodel/theme/FillStyle.h"
#include "model/RecordList.h"
#include "model/Sheet.h"
#include "openxml/XlsxControls.h"
#include "openxml/XlsxShapeFillRecord.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsFormControls.h"
#include "workbook/XlsFormulaRangeEdits.h"

namespace zv {

namespace {

constexpr uint16_t kHostControl = 201;
// TXO options: left and top, or centred both ways; text locked.
constexpr uint16_t kTextTopLeft = 0x0212;
constexpr uint16_t kTextCentred = 0x0224;
// The font the spreadsheet gives the text of check boxes, option buttons
// and group boxes: Tahoma, 8 points.
constexpr int32_t kControlFontSize = 160;

TOptTemplate TemplateOf(TFormControlKind kind)
{
    switch (kind) {
    case TFormControlKind::CheckBox:
    case TFormControlKind::OptionButton: return TOptTemplate::CheckBox;
    case TFormControlKind::Button: return TOptTemplate::Button;
    case TFormControlKind::GroupBox: return TOptTemplate::GroupBox;
    case TFormControlKind::DropDown: return TOptTemplate::ComboBox;
    case TFormControlKind::ListBox: return TOptTemplate::ListBox;
    case TFormControlKind::Label: return TOptTemplate::Label;
    default: return TOptTemplate::ScrollBar;
    }
}

bool ShowsText(TFormControlKind kind)
{
    switch (kind) {
    case TFormControlKind::CheckBox:
    case TFormControlKind::OptionButton:
    case TFormControlKind::GroupBox:
    case TFormControlKind::Label:
    case TFormControlKind::Button: return true;
    default: return false;
    }
}

void CheckAnchor(const TClientAnchor& anchor)
{
    if (!anchor.IsSet())
        RaiseZuraVezError(ZvErr::NullParameter, {std::u16string_view(u"anchor")});
}

// A new object at the front of the drawing, from the template of its kind;
// its 1-based object index.
int32_t AddObjectShape(TXlsFile& xls, const TClientAnchor& anchor, int32_t objType, TOptTemplate opt,
                       std::u16string_view text, std::u16string_view name, uint16_t textOptions, int32_t font)
{
    // What the sheet's objects name follows into the holders of references.
    const TObjectHoldersFollow holders(xls);
    TXlsDrawings& drawings = xls.Drawings();
    // The summary of object links takes the new object in, not a reading of
    // every object at the next question.
    const TXlsDrawings::TObjectLinksFollow links(drawings, xls.Workbook(), xls.ActiveSheet());
    // So do the object and picture lists, and the index by anchors.
    const TXlsDrawings::TObjectListsFollow appended(drawings, xls.Workbook(), xls.ActiveSheet());
    const TXlsDrawings::TAnchorsFollow anchors(drawings, xls.Workbook(), xls.ActiveSheet());
    TEscherDrawingTree& tree = drawings.EditTree(xls.Workbook(), xls.ActiveSheet());
    CreateSheetDrawing(tree, drawings.EditGroup(xls.Workbook()));
    TBuiltShape shape;
    shape.ObjType = static_cast<TBuiltObjType>(objType);
    shape.ShapeType = objType == TObjRecord::OtShape ? 1 : kHostControl;
    shape.Anchor = anchor.DecRowCol();
    shape.Name = std::u16string(name);
    shape.OptTemplate = opt;
    shape.ObjBody = NewObjBody(objType, 0);
    if (!text.empty()) {
        shape.HasText = true;
        shape.Text = std::u16string(text);
        shape.TxoOptions = textOptions;
        if (font >= 0)
            shape.Runs.push_back(TTxoRun{0, font});
    }
    AddShapeToDrawing(tree, shape);
    return TDrawingEditor(tree.Root()).ObjectCount();
}

int32_t AddControl(TXlsFile& xls, const TClientAnchor& anchor, TFormControlKind kind, std::u16string_view text,
                   std::u16string_view name)
{
    CheckAnchor(anchor);
    xls.CheckOpen();
    const int32_t font = ShowsText(kind) && !text.empty() ? ControlTextFont(xls, static_cast<int32_t>(kind)) : -1;
    return AddObjectShape(xls, anchor, static_cast<int32_t>(kind), TemplateOf(kind),
                          ShowsText(kind) ? text : std::u16string_view(),
                          name, kind == TFormControlKind::Button ? kTextCentred : kTextTopLeft, font);
}

// A control that joins no group added by add (its 1-based object index),
// with its state and links: the controls kept across edits follow it, so
// that adds of other kinds between option buttons do not make each button
// added read every control again.
template <class TAdd>
int32_t AddKeptPlainControl(TXlsFile& xls, const TClientAnchor& anchor, TAdd&& add)
{
    CheckAnchor(anchor);
    xls.CheckOpen();
    // The links set after the add follow with it.
    const TObjectHoldersFollow holders(xls);
    const TXlsDrawings::TAnchorsFollow anchors(xls.Drawings(), xls.Workbook(), xls.ActiveSheet());
    TKeptControlsForPlainAdd taken = TakeKeptControlsForPlainAdd(xls);
    const int32_t index = add();
    JoinKeptPlainControl(xls, std::move(taken), index);
    return index;
}

const TSheetControl* FindControl(const std::vector<TSheetControl>& controls, int32_t objId)
{
    const auto it = std::find_if(controls.begin(), controls.end(), [objId](const TSheetControl& c) { return c.ObjId == objId; });
    return it == controls.end() ? nullptr : &*it;
}

// The option buttons of each group, in group order, by the group's first.
std::map<int32_t, std::vector<const TSheetControl*>> RadioGroupsOf(const std::vector<TSheetControl>& controls)
{
    std::map<int32_t, std::vector<const TSheetControl*>> groups;
    for (const TSheetControl& c : controls)
        if (c.Data.HasRadio)
            groups[c.GroupFirst].push_back(&c);
    for (auto& [first, members] : groups)
        std::sort(members.begin(), members.end(), [](const TSheetControl* a, const TSheetControl* b) {
            return a->GroupPosition < b->GroupPosition;
        });
    return groups;
}

// The groups of the buttons as they are read now are stored in their
// records: once placed, buttons keep their group when they move.
void KeepRadioGroupsOf(TXlsFile& xls, const std::vector<int32_t>& objIds, const std::vector<TSheetControl>& controls)
{
    const std::set<int32_t> ids(objIds.begin(), objIds.end());
    std::vector<TSheetControl> kept;
    for (const auto& [first, members] : RadioGroupsOf(controls)) {
        if (std::none_of(members.begin(), members.end(), [&ids](const TSheetControl* m) { return ids.count(m->ObjId); }))
            continue;
        for (const TSheetControl* m : members)
            kept.push_back(*m);
    }
    StoreControlStates(xls, kept);
}

// An option button joins the group of the first group box that holds it,
// or the sheet's group of loose buttons: outside every ring, it is taken
// into its box's group as its last button (in drawing order among the
// buttons that join) when the groups are read, and brings its cell link to
// the group's first button.
void JoinRadioGroup(TXlsFile& xls, int32_t objectIndex)
{
    // One reading, grouped as it reads once the button is stored loose.
    int32_t objId = 0;
    std::vector<TSheetControl> controls = GetSheetControlsWithLooseButton(xls, objectIndex, objId);
    const TSheetControl* added = FindControl(controls, objId);
    if (!added)
        return;
    TSheetControl button = *added;
    const int32_t groupFirst = button.GroupFirst;
    button.Data.HasRadio = true;
    button.Data.FirstInGroup = false;
    button.Data.NextRadioId = 0;
    StoreControlState(xls, button);
    if (added->Data.HasRadio)
        HandRadioLink(xls, objId, groupFirst, controls);
    KeepRadioGroupsOf(xls, {objId}, controls);
}

} // namespace

void ReleaseRadioButtons(TXlsFile& xls, const std::vector<int32_t>& objIds)
{
    if (!objIds.empty())
        ReleaseRadioButtons(xls, objIds, GetSheetControls(xls));
}

void ReleaseRadioButtons(TXlsFile& xls, const std::vector<int32_t>& objIds, std::vector<TSheetControl> controls)
{
    if (objIds.empty())
        return;
    const std::set<int32_t> leaving(objIds.begin(), objIds.end());
    // The rings are stored in one walk of the drawing, then the links handed
    // on: a link is no part of the state stored.
    std::vector<TSheetControl> changed;
    std::vector<std::pair<int32_t, int32_t>> handed;
    // A state stored needs the id and the data alone: many buttons released
    // together copy no more of them.
    const auto ring = [&changed](const TSheetControl& c, bool first, int32_t next) {
        TSheetControl& stored = changed.emplace_back();
        stored.ObjId = c.ObjId;
        stored.Data = c.Data;
        stored.Data.FirstInGroup = first;
        stored.Data.NextRadioId = next;
    };
    for (const auto& [first, members] : RadioGroupsOf(controls)) {
        std::vector<const TSheetControl*> staying;
        for (const TSheetControl* m : members)
            if (!leaving.count(m->ObjId))
                staying.push_back(m);
        if (staying.size() == members.size())
            continue;
        for (size_t i = 0; i < staying.size(); ++i)
            ring(*staying[i], i == 0, staying[(i + 1) % staying.size()]->ObjId);
        if (!staying.empty() && leaving.count(first))
            handed.emplace_back(first, staying.front()->ObjId);
    }
    for (const TSheetControl& button : controls)
        if (button.Data.HasRadio && leaving.count(button.ObjId))
            ring(button, false, 0);
    StoreControlStates(xls, changed);
    HandRadioLinks(xls, handed, controls);
}

void JoinReleasedRadioButtons(TXlsFile& xls, const std::vector<int32_t>& objIds)
{
    if (objIds.empty())
        return;
    // Read once: a hand-over changes only links, which the list follows,
    // never the groups.
    std::vector<TSheetControl> controls = GetSheetControls(xls);
    // The buttons by id, found once: many buttons released together (a
    // range deleted) must not each walk the list.
    std::unordered_map<int32_t, std::vector<size_t>> radiosById;
    std::unordered_map<int32_t, size_t> firstOfId;
    for (size_t i = 0; i < controls.size(); ++i) {
        firstOfId.emplace(controls[i].ObjId, i);
        if (controls[i].Data.HasRadio)
            radiosById[controls[i].ObjId].push_back(i);
    }
    // Only a button with a link of its own hands it on (the first control
    // of the id, as the hand-over finds it, at its turn); the hand-overs go
    // in one pass over the sheet's records.
    std::vector<std::pair<int32_t, int32_t>> handed;
    for (const int32_t id : objIds) {
        const auto found = radiosById.find(id);
        if (found == radiosById.end() || !controls[firstOfId.at(id)].Data.HasRadio)
            continue;
        for (const size_t i : found->second)
            handed.emplace_back(id, controls[i].GroupFirst);
    }
    HandRadioLinks(xls, handed, controls);
    KeepRadioGroupsOf(xls, objIds, controls);
}

namespace {

// The option buttons of the group box's group: the group whose first button
// lies in the box (its ring may reach buttons outside).
std::vector<int32_t> ButtonsOfGroupBox(const std::vector<TSheetControl>& controls, int32_t boxId)
{
    std::vector<int32_t> buttons;
    const TGroupBoxIndex boxes(controls);
    for (const auto& [first, members] : RadioGroupsOf(controls))
        if (boxes.BoxOf(*members.front()) == boxId)
            for (const TSheetControl* m : members)
                buttons.push_back(m->ObjId);
    return buttons;
}

// The loose option buttons a new box at the anchor takes in: those in it
// that no box holds yet.
std::vector<int32_t> ButtonsTakenIn(const std::vector<TSheetControl>& controls, const TClientAnchor& anchor)
{
    TSheetControl box;
    box.ObjId = -1;
    box.ObjType = box.Data.ObjType = static_cast<int32_t>(TFormControlKind::GroupBox);
    box.Anchor = anchor;
    const std::vector<TSheetControl> boxes{box};
    const TGroupBoxIndex older(controls);
    std::vector<int32_t> buttons;
    for (const TSheetControl& c : controls)
        if (c.Data.HasRadio && GroupBoxOf(boxes, c) == box.ObjId && older.BoxOf(c) == 0)
            buttons.push_back(c.ObjId);
    return buttons;
}

TObjRecord* EditableObjOf(TEscherSpContainerRecord& shape);

// The OBJ of a control just added: the last object, one shape with its own
// OBJ and no record kept beside it; nil for any other.
TObjRecord* NewControlObj(TXlsFile& xls, int32_t objectIndex)
{
    TEscherDrawingTree& tree = xls.Drawings().EditTree(xls.Workbook(), xls.ActiveSheet());
    const auto* patriarch = tree.Root() ? tree.Root()->FindChild<TEscherSpgrContainerRecord>() : nullptr;
    if (!patriarch || objectIndex < 1 || objectIndex != patriarch->Children.Count() - 1)
        return nullptr;
    auto* shape = dynamic_cast<TEscherSpContainerRecord*>(patriarch->Children[objectIndex]);
    TObjRecord* obj = shape ? EditableObjOf(*shape) : nullptr;
    if (!obj)
        return nullptr;
    const TMiscRecordList* records = xls.ActiveSheet().OtherRecords.get();
    for (int32_t i = 0; records && i < records->Count(); ++i)
        if (const auto* kept = dynamic_cast<const TXlsxControlRecord*>((*records)[i]); kept && kept->ObjId == obj->GetObjId())
            return nullptr;
    return obj;
}

void StoreState(TXlsFile& xls, int32_t objectIndex, const std::function<void(TFormControlData&)>& change)
{
    // A control just added takes its state in its own OBJ, as read from it:
    // listing every control of the sheet would make adding many cost the
    // square of their number. Option buttons read their group from the others.
    // States name nothing the summary of object links or the lists hold.
    const TXlsDrawings::TObjectLinksFollow links(xls.Drawings(), xls.Workbook(), xls.ActiveSheet());
    const TXlsDrawings::TObjectListsFollow lists(xls.Drawings(), xls.Workbook(), xls.ActiveSheet());
    const TXlsDrawings::TAnchorsFollow anchors(xls.Drawings(), xls.Workbook(), xls.ActiveSheet());
    if (TObjRecord* obj = NewControlObj(xls, objectIndex)) {
        TFormControlData data = ReadFormControl(*obj);
        if (!data.HasRadio && (IsFormControlType(data.ObjType) || data.IsOle || data.IsActiveX)) {
            change(data);
            StoreFormControlState(*obj, data);
            return;
        }
    }
    TSheetControl c = GetSheetControl(xls, objectIndex);
    change(c.Data);
    StoreControlState(xls, c);
}

void LinkIfSet(TXlsFile& xls, int32_t index, const TCellAddress& linkedCell)
{
    if (linkedCell.HasValue())
        SetObjectLinkedCell(xls, index, linkedCell);
}

int32_t AddList(TXlsFile& xls, const TClientAnchor& anchor, TFormControlKind kind, std::u16string_view name,
                const TCellAddress& linkedCell, const TCellAddressRange& inputRange, int32_t selectionType,
                int32_t selection)
{
    return AddKeptPlainControl(xls, anchor, [&] {
        const int32_t index = AddControl(xls, anchor, kind, {}, name);
        StoreState(xls, index, [&](TFormControlData& c) {
            c.SelectionType = std::clamp(selectionType, 0, 2);
            c.Selected = std::max(selection, 0);
        });
        if (inputRange.IsSet())
            SetObjectInputRange(xls, index, inputRange);
        if (linkedCell.HasValue()) {
            SetObjectLinkedCell(xls, index, linkedCell);
            SetListSelection(xls, index, selection);
        }
        return index;
    });
}

int32_t AddSpin(TXlsFile& xls, const TClientAnchor& anchor, TFormControlKind kind, std::u16string_view name,
                const TCellAddress& linkedCell, const TSpinProperties& spin)
{
    return AddKeptPlainControl(xls, anchor, [&] {
        const int32_t index = AddControl(xls, anchor, kind, {}, name);
        if (!spin.IsEmpty())
            StoreState(xls, index, [&spin](TFormControlData& c) { c.Spin = spin; });
        LinkIfSet(xls, index, linkedCell);
        return index;
    });
}

} // namespace

int32_t ControlTextFont(TXlsFile& xls, int32_t objType)
{
    const auto kind = static_cast<TFormControlKind>(objType);
    if (kind != TFormControlKind::CheckBox && kind != TFormControlKind::OptionButton &&
        kind != TFormControlKind::GroupBox)
        return -1;
    TZvFont font = TZvFont::CreateDefault();
    font.Name = u"Tahoma";
    font.Size = kControlFontSize;
    return xls.AddFont(font);
}

int32_t AddCheckbox(TXlsFile& xls, const TClientAnchor& anchor, std::u16string_view text, int32_t state,
                    const TCellAddress& linkedCell, std::u16string_view name)
{
    return AddKeptPlainControl(xls, anchor, [&] {
        const int32_t index = AddControl(xls, anchor, TFormControlKind::CheckBox, text, name);
        StoreState(xls, index, [state](TFormControlData& c) { c.CheckState = std::clamp(state, 0, 2); });
        if (linkedCell.HasValue()) {
            SetObjectLinkedCell(xls, index, linkedCell);
            SetCheckboxState(xls, index, state);
        }
        return index;
    });
}

int32_t AddRadioButton(TXlsFile& xls, const TClientAnchor& anchor, std::u16string_view text,
                       std::u16string_view name)
{
    CheckAnchor(anchor);
    xls.CheckOpen();
    const TObjectHoldersFollow holders(xls);
    const TXlsDrawings::TAnchorsFollow anchors(xls.Drawings(), xls.Workbook(), xls.ActiveSheet());
    // The controls kept across edits follow the add: adding many buttons
    // then reads the sheet's controls once, not at each add.
    std::unique_ptr<TKeptControls> kept = TakeKeptControlsForAdd(xls);
    const int32_t index = AddControl(xls, anchor, TFormControlKind::OptionButton, text, name);
    if (!JoinKeptRadioGroup(xls, std::move(kept), index))
        JoinRadioGroup(xls, index);
    return index;
}

int32_t AddGroupBox(TXlsFile& xls, const TClientAnchor& anchor, std::u16string_view text, std::u16string_view name)
{
    // Loose buttons inside it make its group; those of an older box stay
    // there. They leave their groups before the box changes where they lie.
    CheckAnchor(anchor);
    xls.CheckOpen();
    // Buttons handing their links over stay on the sheet.
    const TObjectHoldersFollow holders(xls);
    const TXlsDrawings::TAnchorsFollow anchors(xls.Drawings(), xls.Workbook(), xls.ActiveSheet());
    const auto add = [&] { return AddControl(xls, anchor, TFormControlKind::GroupBox, text, name); };
    // The controls kept across edits follow the add: boxes added one by one
    // then read the sheet's controls once.
    if (const int32_t index = AddKeptGroupBox(xls, anchor, add); index > 0)
        return index;
    const std::vector<int32_t> takenIn = ButtonsTakenIn(GetSheetControls(xls), anchor);
    ReleaseRadioButtons(xls, takenIn);
    const int32_t index = add();
    JoinReleasedRadioButtons(xls, takenIn);
    return index;
}

namespace {

bool IsGroupBoxObject(const TXlsFile& xls, int32_t objectIndex)
{
    const TSheetObjects& objects = xls.Drawings().Objects(xls.Workbook(), xls.ActiveSheet());
    return objectIndex >= 1 && objectIndex <= objects.Count() &&
           ShapeObjType(objects.Object(objectIndex - 1)) == static_cast<int32_t>(TFormControlKind::GroupBox);
}

} // namespace

std::vector<int32_t> GroupBoxButtons(const TXlsFile& xls, int32_t objectIndex)
{
    if (!IsGroupBoxObject(xls, objectIndex))
        return {};
    return GroupBoxButtons(xls, GetSheetControls(xls), objectIndex);
}

std::vector<int32_t> GroupBoxButtons(const TXlsFile& xls, const std::vector<TSheetControl>& controls,
                                     int32_t objectIndex)
{
    if (!IsGroupBoxObject(xls, objectIndex))
        return {};
    for (const TSheetControl& c : controls)
        if (c.ObjectIndex == objectIndex && c.Data.Kind() == TFormControlKind::GroupBox)
            return ButtonsOfGroupBox(controls, c.ObjId);
    return {};
}

std::unordered_map<int32_t, std::vector<int32_t>> GroupBoxButtonsOf(const TXlsFile& xls,
                                                                    const std::vector<TSheetControl>& controls,
                                                                    const std::vector<int32_t>& objectIndexes)
{
    std::unordered_map<int32_t, std::vector<int32_t>> found;
    // The first group box of each object, as GroupBoxButtons takes it.
    std::unordered_map<int32_t, int32_t> boxAt;
    for (const TSheetControl& c : controls)
        if (c.ObjectIndex > 0 && c.Data.Kind() == TFormControlKind::GroupBox)
            boxAt.emplace(c.ObjectIndex, c.ObjId);
    std::optional<std::unordered_map<int32_t, std::vector<int32_t>>> ofBox;
    for (const int32_t objectIndex : objectIndexes) {
        const auto box = boxAt.find(objectIndex);
        if (box == boxAt.end() || found.count(objectIndex) || !IsGroupBoxObject(xls, objectIndex))
            continue;
        if (!ofBox) {
            ofBox.emplace();
            const TGroupBoxIndex holding(controls);
            for (const auto& [first, members] : RadioGroupsOf(controls)) {
                std::vector<int32_t>& buttons = (*ofBox)[holding.BoxOf(*members.front())];
                for (const TSheetControl* m : members)
                    buttons.push_back(m->ObjId);
            }
        }
        const auto buttons = ofBox->find(box->second);
        found[objectIndex] = buttons == ofBox->end() ? std::vector<int32_t>{} : buttons->second;
    }
    return found;
}

int32_t AddLabel(TXlsFile& xls, const TClientAnchor& anchor, std::u16string_view text, std::u16string_view name)
{
    return AddKeptPlainControl(xls, anchor,
                               [&] { return AddControl(xls, anchor, TFormControlKind::Label, text, name); });
}

int32_t AddComboBox(TXlsFile& xls, const TClientAnchor& anchor, std::u16string_view name,
                    const TCellAddress& linkedCell, const TCellAddressRange& inputRange, int32_t selection)
{
    return AddList(xls, anchor, TFormControlKind::DropDown, name, linkedCell, inputRange, 0, selection);
}

int32_t AddListBox(TXlsFile& xls, const TClientAnchor& anchor, std::u16string_view name,
                   const TCellAddress& linkedCell, const TCellAddressRange& inputRange, int32_t selectionType,
                   int32_t selection)
{
    return AddList(xls, anchor, TFormControlKind::ListBox, name, linkedCell, inputRange, selectionType, selection);
}

int32_t AddButton(TXlsFile& xls, const TClientAnchor& anchor, std::u16string_view text, std::u16string_view name,
                  std::u16string_view macro)
{
    CheckAnchor(anchor);
    xls.CheckOpen();
    const TObjectHoldersFollow holders(xls);
    const TXlsDrawings::TAnchorsFollow anchors(xls.Drawings(), xls.Workbook(), xls.ActiveSheet());
    TKeptControlsForPlainAdd taken = TakeKeptControlsForPlainAdd(xls);
    const int32_t index = AddControl(xls, anchor, TFormControlKind::Button, text, name);
    // The kept list knows the records kept beside the drawing: the macro
    // stored finds none to walk for.
    if (!macro.empty())
        SetAddedControlMacro(xls, index, macro, taken.Kept.get());
    JoinKeptPlainControl(xls, std::move(taken), index);
    return index;
}

int32_t AddSpinner(TXlsFile& xls, const TClientAnchor& anchor, std::u16string_view name,
                   const TCellAddress& linkedCell, const TSpinProperties& spin)
{
    return AddSpin(xls, anchor, TFormControlKind::Spinner, name, linkedCell, spin);
}

int32_t AddScrollBar(TXlsFile& xls, const TClientAnchor& anchor, std::u16string_view name,
                     const TCellAddress& linkedCell, const TSpinProperties& spin)
{
    return AddSpin(xls, anchor, TFormControlKind::ScrollBar, name, linkedCell, spin);
}

namespace {

// A picture fill given as bytes: the picture goes into the blip store and
// the fill names its entry, as the option table holds pictures.
IShapeFill StoredFill(TXlsFile& xls, const IShapeFill& fill)
{
    const auto* blip = fill && fill->Fill ? dynamic_cast<const TBlipFill*>(fill->Fill.get()) : nullptr;
    if (!blip || blip->Blip.BlipIndex >= 1 || blip->Blip.GetData().empty())
        return fill;
    TBytes bytes = blip->Blip.GetData();
    TXlsImgType kind = GetImageType(bytes);
    PreparePictureForStore(bytes, kind);
    auto stored = std::make_shared<TBlipFill>(*blip);
    stored->Blip.BlipIndex = StorePicture(xls.Drawings().EditGroup(xls.Workbook()), bytes, kind);
    IShapeFill copy = fill->Clone();
    copy->Fill = std::move(stored);
    return copy;
}

// What the properties say of the shape beyond its place and text: fill
// (already stored), line, links, title, aspect, text body and effects.
void ApplyShapeOptions(TXlsFile& xls, TEscherOPTRecord& opt, const TObjectProperties& properties,
                       const IShapeFill& storedFill)
{
    if (storedFill)
        opt.SetFill(&xls, storedFill, true);
    if (properties.Line)
        opt.SetLine(&xls, properties.Line);
    if (!properties.ClickHyperlink.IsEmpty())
        opt.SetClickHyperlink(properties.ClickHyperlink);
    if (!properties.HoverHyperlink.IsEmpty())
        opt.SetHoverHyperlink(properties.HoverHyperlink);
    if (!properties.Title.empty())
        opt.SetTitle(properties.Title);
    opt.SetLockAspectRatio(properties.LockAspectRatio);
    if (properties.BodyProperties)
        opt.SetBodyProperties(std::make_shared<TBodyPr>(*properties.BodyProperties));
    if (properties.EffectXml.HasValue())
        opt.SetEffectXml(properties.EffectXml.Text);
    if (properties.Effects)
        opt.SetEffects(properties.Effects->Clone());
}

// The fill, line and effects kept beside the drawing by object id, as an
// Open XML shape's are, so the sheet's shape fills answer them.
void KeepAddedShapeFill(TXlsFile& xls, TEscherSpContainerRecord& added, TBuiltShape& shape,
                        const TObjectProperties& properties, const IShapeFill& storedFill)
{
    const auto* data = added.FindChild<TEscherClientDataRecord>();
    const TObjRecord* obj = data ? ObjOf(*data) : nullptr;
    if (!obj)
        return;
    shape.ShapeFill = storedFill;
    shape.ShapeLine = properties.Line;
    shape.ShapeEffects = properties.Effects;
    // The object id a deleted object had may come again: its record goes.
    TSheet& sheet = xls.ActiveSheet();
    for (int32_t i = sheet.OtherRecords ? sheet.OtherRecords->Count() - 1 : -1; i >= 0; --i)
        if (const auto* old = dynamic_cast<const TXlsxShapeFillRecord*>(sheet.OtherRecords->GetItem(i));
            old && old->ObjId == obj->GetObjId())
            sheet.OtherRecords->Delete(i);
    if (!sheet.OtherRecords)
        sheet.OtherRecords = std::make_unique<TMiscRecordList>();
    KeepShapeFill(sheet, shape, obj->GetObjId());
}

// What a shape stands for that a binary drawing cannot hold: its text.
std::u16string PlaceholderText(const TObjectProperties& properties)
{
    return std::u16string(ExtensionPlaceholderText(properties.Extension ? properties.Extension->Kind : 0));
}

} // namespace

void ApplyOwnShapeOptions(TXlsFile& xls, TEscherOPTRecord& opt, const TShapeProperties& own, int32_t shapeType)
{
    constexpr TShapeOption ConnectorStyle = 0x0303;
    const TShapeOptionList& options = *own.GetShapeOptions();
    const auto picture = [&xls](int64_t index) {
        TXlsImgType type = TXlsImgType::Unknown;
        TBytes bytes;
        if (index >= 1 && index <= xls.GetImageCount())
            xls.GetImageData(static_cast<int32_t>(index), u"", type, bytes);
        return bytes;
    };
    for (const TShapeOption id : options.GetKeys()) {
        const TShapeOptionValue value = options.TryGetValue(id);
        if (id <= 0 || id > 0x3FFF)
            continue;
        const auto key = static_cast<uint16_t>(id);
        if (value.IsNumber()) {
            opt.SetNumberAlways(key, static_cast<uint32_t>(value.GetNumber()));
        } else if (value.IsImageByteArray()) {
            TBytes bytes = options.GetImageBytes(picture, id);
            TXlsImgType kind = GetImageType(bytes);
            if (bytes.empty() || kind == TXlsImgType::Unknown)
                continue;
            PreparePictureForStore(bytes, kind);
            opt.SetBlip(key, StorePicture(xls.Drawings().EditGroup(xls.Workbook()), bytes, kind));
        } else if (value.IsByteArray()) {
            opt.SetComplex(key, value.GetBytes());
        }
    }
    if (const TDrawingHyperlink link = options.GetHyperlink(898, {}); link.HasValue())
        opt.SetClickHyperlink(link);
    const int32_t style = ConnectorStyleForShapeType(shapeType);
    if (!options.TryGetValue(ConnectorStyle).HasValue() && style != 3)
        opt.SetNumberAlways(ConnectorStyle, static_cast<uint32_t>(style));
}

void ApplyAddedBoxProperties(TXlsFile& xls, TEscherSpContainerRecord& added, const TObjectProperties& properties,
                             int32_t shapeType)
{
    auto* opt = dynamic_cast<TEscherOPTRecord*>(added.Opt);
    if (!opt)
        return;
    if (const TShapeProperties* own = properties.ShapeProperties.get()) {
        ApplyOwnShapeOptions(xls, *opt, *own, shapeType);
        SetShapeFlips(added, own->GetFlipH(), own->GetFlipV());
        // The name the properties give stands over one among the options.
        if (!properties.ShapeName.empty())
            opt->SetShapeName(properties.ShapeName);
    }
    ApplyShapeOptions(xls, *opt, properties, properties.Fill ? StoredFill(xls, properties.Fill) : nullptr);
    SetObjectFlags(added, properties);
    RefreshEscherLengths(added);
}

int32_t AddAutoShape(TXlsFile& xls, const TObjectProperties& properties, int32_t shapeType)
{
    xls.CheckOpen();
    // Worksheets (dialog sheets among them) and chart sheets take shapes.
    const int32_t kind = xls.ActiveSheet().SheetKind();
    if ((kind != SheetKindWorksheet && kind != SheetKindDialog && kind != SheetKindChart) ||
        !properties.Anchor.IsSet())
        return -1;
    const TObjectHoldersFollow holders(xls);
    TXlsDrawings& drawings = xls.Drawings();
    // The summary of object links takes the new shape in, its macro with it.
    const TXlsDrawings::TObjectLinksFollow links(drawings, xls.Workbook(), xls.ActiveSheet());
    // So do the object and picture lists, until the macro is set.
    std::optional<TXlsDrawings::TObjectListsFollow> appended;
    appended.emplace(drawings, xls.Workbook(), xls.ActiveSheet());
    // The index by anchors takes the shape in.
    const TXlsDrawings::TAnchorsFollow anchors(drawings, xls.Workbook(), xls.ActiveSheet());
    TEscherDrawingTree& tree = drawings.EditTree(xls.Workbook(), xls.ActiveSheet());
    CreateSheetDrawing(tree, drawings.EditGroup(xls.Workbook()));
    TBuiltShape shape;
    shape.ObjType = TBuiltObjType::OfficeArt;
    shape.ShapeType = static_cast<uint16_t>(std::clamp(shapeType, 0, 0xFFF));
    shape.Anchor = properties.Anchor.DecRowCol();
    shape.Name = properties.ShapeName;
    shape.AltText = properties.AltText;
    shape.Hidden = properties.Hidden;
    shape.OptTemplate = TOptTemplate::Shape;
    shape.ObjBody = NewObjBody(TObjRecord::OtShape, 0);
    const std::u16string placeholder = PlaceholderText(properties);
    if (!placeholder.empty()) {
        shape.HasText = true;
        shape.Text = placeholder;
    } else if (properties.ShapeText.HasText()) {
        // The text with its fonts.
        const TRichString text = properties.ShapeText.ToRichString(xls.GetDrawingTextContext(), nullptr);
        shape.HasText = true;
        shape.Text = text.Value();
        for (const TRTFRun& run : text.Runs())
            if (run.FirstChar >= 0 && static_cast<size_t>(run.FirstChar) < shape.Text.size())
                shape.Runs.push_back(TTxoRun{run.FirstChar, xls.AddFont(run.Font)});
    }
    const int32_t rotation = properties.TextProperties.Rotation;
    shape.TextRotation = static_cast<uint16_t>(rotation >= 0 && rotation <= 3 ? rotation : 0);
    shape.FitShapeToText = properties.AutoSize;
    const TShapeProperties* own = properties.ShapeProperties.get();
    shape.IsConnector = own && own->GetIsConnector();
    shape.FlipH = own && own->GetFlipH();
    shape.FlipV = own && own->GetFlipV();
    TEscherSpContainerRecord& added = AddShapeToDrawing(tree, shape);
    // The object the shape stands for stays with its OBJ (and its copies).
    if (const auto* data = properties.Extension ? added.FindChild<TEscherClientDataRecord>() : nullptr)
        if (auto* raw = dynamic_cast<TRawClientData*>(data->ClientData.get()); raw && raw->EditObj())
            raw->EditObj()->Extension = properties.Extension->Clone();
    if (auto* opt = own ? dynamic_cast<TEscherOPTRecord*>(added.Opt) : nullptr) {
        ApplyOwnShapeOptions(xls, *opt, *own, shape.ShapeType);
        // The name the properties give stands over one among the options.
        if (!properties.ShapeName.empty())
            opt->SetShapeName(properties.ShapeName);
    }
    // A connector joins the shapes its ends name.
    if (shape.IsConnector)
        AddConnectorRule(tree, added, own->GetStartConnection().ShapeId(), own->GetStartConnection().SiteIndex(),
                         own->GetEndConnection().ShapeId(), own->GetEndConnection().SiteIndex());
    // Turned text keeps its flow for a text set later.
    if (auto* opt = dynamic_cast<TEscherOPTRecord*>(added.Opt); opt && !shape.HasText)
        if (const uint32_t flow = TextFlowOfRotation(shape.TextRotation); flow != 0)
            opt->SetNumberAlways(136, flow);
    // The text laid out as the properties say.
    if (auto* box = added.FindChild<TEscherClientTextBoxRecord>()) {
        const TObjectTextProperties& layout = properties.TextProperties;
        box->SetHAlign(layout.HAlignment);
        box->SetVAlign(layout.VAlignment);
        box->SetLockText(layout.LockText);
    }
    // A placeholder shows white.
    const IShapeFill givenFill = placeholder.empty() ? properties.Fill
                                                     : NewShapeFill(true, NewSolidFill(TDrawingColor::FromRgb(255, 255, 255)));
    const IShapeFill storedFill = givenFill ? StoredFill(xls, givenFill) : nullptr;
    if (auto* opt = dynamic_cast<TEscherOPTRecord*>(added.Opt))
        ApplyShapeOptions(xls, *opt, properties, storedFill);
    KeepAddedShapeFill(xls, added, shape, properties, storedFill);
    SetObjectFlags(added, properties);
    const int32_t index = TDrawingEditor(tree.Root()).ObjectCount();
    appended.reset();
    if (!properties.Macro.empty())
        SetObjectMacro(xls, index, properties.Macro);
    return index;
}

namespace {

// A picture shape standing for an object: the picture in the blip store,
// the property table of its kind with the picture, the OBJ built for it;
// the picture settings of the properties applied. Its object index.
int32_t AddPictureObject(TXlsFile& xls, TByteSpan picture, TXlsImgType type, const TImageProperties& properties,
                         uint16_t shapeType, TOptTemplate opt, TBytes objBody, TEscherSpContainerRecord** added)
{
    CheckAnchor(properties.Anchor);
    xls.CheckOpen();
    TBytes bytes(picture.begin(), picture.end());
    TXlsImgType kind = type;
    PreparePictureForStore(bytes, kind);
    const TObjectHoldersFollow holders(xls);
    TXlsDrawings& drawings = xls.Drawings();
    TDrawingGroup& group = drawings.EditGroup(xls.Workbook());
    // The summary of object links takes the new object in.
    const TXlsDrawings::TObjectLinksFollow links(drawings, xls.Workbook(), xls.ActiveSheet());
    // So do the object and picture lists, and the index by anchors.
    const TXlsDrawings::TObjectListsFollow appended(drawings, xls.Workbook(), xls.ActiveSheet());
    const TXlsDrawings::TAnchorsFollow anchors(drawings, xls.Workbook(), xls.ActiveSheet());
    TEscherDrawingTree& tree = drawings.EditTree(xls.Workbook(), xls.ActiveSheet());
    CreateSheetDrawing(tree, group);
    TBuiltShape shape;
    shape.ObjType = TBuiltObjType::Picture;
    shape.ShapeType = shapeType;
    shape.Anchor = properties.Anchor.DecRowCol();
    shape.OptTemplate = opt;
    shape.BlipIndex = StorePicture(group, bytes, kind);
    shape.ObjBody = std::move(objBody);
    TEscherSpContainerRecord& container = AddShapeToDrawing(tree, shape);
    SetPictureOptions(container, properties);
    if (added)
        *added = &container;
    return TDrawingEditor(tree.Root()).ObjectCount();
}

TObjRecord* EditableObjOf(TEscherSpContainerRecord& shape)
{
    auto* data = shape.FindChild<TEscherClientDataRecord>();
    auto* raw = data ? dynamic_cast<TRawClientData*>(data->ClientData.get()) : nullptr;
    return raw ? raw->EditObj() : nullptr;
}

// The parts stay with the picture formula that names the object.
void AttachParts(TEscherSpContainerRecord& shape, std::shared_ptr<const TPartsAndRelationships> parts)
{
    if (!parts)
        return;
    TObjRecord* obj = EditableObjOf(shape);
    if (TObjSubrecord* pict = obj ? obj->FindToEdit(TObjRecord::FtPictureFormula) : nullptr)
        pict->Relationships = std::move(parts);
}

} // namespace

int32_t AddEmbeddedControl(TXlsFile& xls, TByteSpan picture, TXlsImgType type, const TImageProperties& properties,
                           std::u16string_view progId, std::shared_ptr<const TPartsAndRelationships> parts,
                           std::u16string_view linkedCell, std::u16string_view listFill)
{
    CheckAnchor(properties.Anchor);
    xls.CheckOpen();
    // The links are checked before anything is added.
    const TBytes cell = ObjectLinkTokens(xls, linkedCell, false);
    const TBytes fill = ObjectLinkTokens(xls, listFill, true);
    TEscherSpContainerRecord* shape = nullptr;
    const int32_t index = AddPictureObject(xls, picture, type, properties, kHostControl, TOptTemplate::ActiveX,
                                           NewEmbeddedControlBody(progId, cell, fill), &shape);
    AttachParts(*shape, std::move(parts));
    return index;
}

int32_t AddOleObject(TXlsFile& xls, TByteSpan picture, TXlsImgType type, const TObjectProperties& properties,
                     std::shared_ptr<const TPartsAndRelationships> parts)
{
    TEscherSpContainerRecord* shape = nullptr;
    const int32_t index = AddPictureObject(
        xls, picture, type, properties, kHostControl, TOptTemplate::OleObject,
        NewOleObjectBody(properties.ProgId, properties.ShowAsIcon, properties.Dde, properties.AutoLoad), &shape);
    AttachParts(*shape, std::move(parts));
    return index;
}

int32_t AddLinkedPictureControl(TXlsFile& xls, TByteSpan picture, TXlsImgType type,
                                const TImageProperties& properties, std::u16string_view range)
{
    CheckAnchor(properties.Anchor);
    xls.CheckOpen();
    const TBytes tokens = ObjectLinkTokens(xls, range, true);
    if (tokens.empty())
        RaiseZuraVezError(ZvErr::InvalidRange, {range});
    constexpr uint16_t PictureFrame = 75;
    return AddPictureObject(xls, picture, type, properties, PictureFrame, TOptTemplate::Picture,
                            NewLinkedPictureBody(tokens), nullptr);
}

} // namespace zv
