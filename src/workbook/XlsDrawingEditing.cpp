#include "workbook/XlsDrawingEditing.h"

#include <atomic>
#include <unordered_map>
#include <unordered_set>

#include "core/ParameterNames.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/DrawingObjects.h"
#include "drawing/sheetdrawing/FormControls.h"
#include "drawing/sheetdrawing/ObjRecord.h"
#include "drawing/sheetdrawing/SheetObjects.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsFormControls.h"
#include "workbook/XlsFormulaRangeEdits.h"

namespace zv {

namespace {

TDrawingEditor Editor(const TXlsFile& xls)
{
    return TDrawingEditor(xls.Drawings().EditTree(xls.Workbook(), xls.ActiveSheet()).Root());
}

// The editor for questions: the tree as read, without the edit access that
// drops the object list, which a caller asking of each object would make
// read again for each. A drawing that did not read raises as for an edit.
TDrawingEditor QueryEditor(const TXlsFile& xls)
{
    xls.Drawings().CheckReadable(xls.Workbook(), xls.ActiveSheet());
    return TDrawingEditor(xls.Drawings().Tree(xls.Workbook(), xls.ActiveSheet()).Root());
}

// The editor with the 1-based index checked, and the index 0-based.
TDrawingEditor Checked(const TXlsFile& xls, int32_t objectIndex)
{
    TDrawingEditor editor = Editor(xls);
    TExcelFile::CheckRange(objectIndex, 1, editor.ObjectCount(), TParameterKind::ObjectIndex);
    return editor;
}

// The editor for a range edit, with the anchor index it follows the edit
// through; no drawing: XlsErr 20, as any edit.
TDrawingEditor RangeEditor(const TXlsFile& xls, TObjectAnchorIndex*& index)
{
    index = nullptr;
    TDrawingEditor editor(xls.Drawings().EditForRangeEdit(xls.Workbook(), xls.ActiveSheet(), &index).Root());
    if (!index)
        editor.PatriarchOf();
    return editor;
}

// A range edit of the drawing that may remove objects: the index of the
// objects by id, kept through the edit, forgets them when any went (or the
// edit failed half way). Answers the edit's blips.
template <class Edit>
std::vector<int32_t> RemovingInRangeEdit(const TXlsFile& xls, const TRangeEditChanges& changes, const Edit& edit)
{
    std::vector<int32_t> blips;
    try {
        blips = edit();
    } catch (...) {
        xls.Drawings().RangeEditRemovedObjects(xls.Workbook(), xls.ActiveSheet());
        throw;
    }
    if (!changes.Removed.empty())
        xls.Drawings().RangeEditRemovedObjects(xls.Workbook(), xls.ActiveSheet());
    return blips;
}

TXlsCellRange ZeroBased(const TXlsCellRange& r)
{
    return TXlsCellRange::Create(r.Top - 1, r.Left - 1, r.Bottom - 1, r.Right - 1);
}

void OneBased(TObjectPropertiesNode& node)
{
    if (node.Anchor.IsSet())
        node.Anchor = node.Anchor.IncRowCol();
    for (TObjectPropertiesNode& child : node.Children)
        OneBased(child);
}

// Fixed as the drawing's range edits read an anchor: both behaviour bits
// set, whatever other bits the file stored beside them.
bool StaysFixed(TZvAnchorType type) { return (static_cast<int32_t>(type) & 3) == 3; }

// Whether the object is or holds option buttons, and group boxes: only
// those change radio groups when they go. The object alone is read, where
// the controls would be read for the whole drawing at each deletion.
struct TRadioRoles {
    bool Buttons = false;
    bool GroupBox = false;
};

TRadioRoles RadioRolesInTree(const TDrawingEditor& editor, int32_t objectIndex)
{
    TRadioRoles roles;
    if (objectIndex < 1 || objectIndex > editor.ObjectCount())
        return roles;
    ForEachClientRecord(*editor.PatriarchOf().Children[objectIndex], [&roles](const TEscherClientDataRecord& data) {
        const TObjRecord* obj = data.ExpectedKind() == TClientType::Object ? ObjOf(data) : nullptr;
        if (!obj)
            return;
        roles.Buttons = roles.Buttons || obj->Find(TObjRecord::FtRadioData);
        roles.GroupBox = roles.GroupBox || obj->GetObjType() == static_cast<int32_t>(TFormControlKind::GroupBox);
    });
    return roles;
}

TRadioRoles RadioRolesOf(const TXlsFile& xls, int32_t objectIndex)
{
    // Roles show no store numbers: released entries may wait.
    TEscherContainerRecord* root = xls.Drawings().TreeAsStored(xls.Workbook(), xls.ActiveSheet()).Root();
    return root ? RadioRolesInTree(TDrawingEditor(root), objectIndex) : TRadioRoles{};
}

// Whether any of the objects is or holds an option button or a group box:
// a range of plain shapes leaves every group as it is, with no reading of
// the sheet's controls.
bool AnyChangesRadioGroups(const TXlsFile& xls, const std::vector<int32_t>& objectIndexes)
{
    TEscherContainerRecord* root = xls.Drawings().Tree(xls.Workbook(), xls.ActiveSheet()).Root();
    if (!root)
        return false;
    const TDrawingEditor editor(root);
    for (const int32_t objectIndex : objectIndexes) {
        const TRadioRoles roles = RadioRolesInTree(editor, objectIndex);
        if (roles.Buttons || roles.GroupBox)
            return true;
    }
    return false;
}

// The option buttons whose groups change when the object goes: a group
// box's buttons, or the buttons it is or holds (their group's cell link
// stays with the buttons left). A deleted range leaves fixed objects.
// For several objects the controls are read once, and each object finds
// its own through an index; the controls read are handed back, for the
// release that follows.
std::vector<int32_t> ButtonsLeavingWith(const TXlsFile& xls, const std::vector<int32_t>& objectIndexes,
                                        bool fixedStay, std::vector<TSheetControl>& controls)
{
    std::vector<int32_t> buttons;
    if (objectIndexes.empty())
        return buttons;
    controls = GetSheetControls(xls);
    std::unordered_map<int32_t, std::vector<int32_t>> radiosOf;
    for (const TSheetControl& c : controls)
        if (c.Data.HasRadio && !(fixedStay && StaysFixed(c.Anchor.AnchorType)))
            radiosOf[c.ObjectIndex].push_back(c.ObjId);
    const std::unordered_map<int32_t, std::vector<int32_t>> boxes = GroupBoxButtonsOf(xls, controls, objectIndexes);
    for (const int32_t objectIndex : objectIndexes) {
        if (const auto inBox = boxes.find(objectIndex); inBox != boxes.end())
            buttons.insert(buttons.end(), inBox->second.begin(), inBox->second.end());
        if (const auto own = radiosOf.find(objectIndex); own != radiosOf.end())
            buttons.insert(buttons.end(), own->second.begin(), own->second.end());
    }
    return buttons;
}

} // namespace

int32_t GetObjectCount(const TXlsFile& xls)
{
    const TEscherDrawingTree& tree = xls.Drawings().TreeAsStored(xls.Workbook(), xls.ActiveSheet());
    return tree.Root() ? TDrawingEditor(tree.Root()).ObjectCount() : 0;
}

namespace {

// A change of drawing order: what the objects name stays, and with it the
// summary of object links and the holders of references.
void Reorder(TXlsFile& xls, int32_t objectIndex, TDrawingEditor::TReorder kind)
{
    const TObjectHoldersFollow holders(xls);
    const TXlsDrawings::TObjectLinksFollow links(xls.Drawings(), xls.Workbook(), xls.ActiveSheet());
    // The lists and indexes read of the drawing follow the one object moved.
    xls.Drawings().ChangeOrder(xls.Workbook(), xls.ActiveSheet(), [&](TEscherContainerRecord* root) {
        const TDrawingEditor editor(root);
        TExcelFile::CheckRange(objectIndex, 1, editor.ObjectCount(), TParameterKind::ObjectIndex);
        return std::pair<int32_t, int32_t>{objectIndex - 1, editor.PlaceOfReorder(kind, objectIndex - 1)};
    });
}

} // namespace

void SendObjectToBack(TXlsFile& xls, int32_t objectIndex)
{
    Reorder(xls, objectIndex, TDrawingEditor::TReorder::ToBack);
}

void BringObjectToFront(TXlsFile& xls, int32_t objectIndex)
{
    Reorder(xls, objectIndex, TDrawingEditor::TReorder::ToFront);
}

void BringObjectForward(TXlsFile& xls, int32_t objectIndex)
{
    Reorder(xls, objectIndex, TDrawingEditor::TReorder::Forward);
}

void SendObjectBackward(TXlsFile& xls, int32_t objectIndex)
{
    Reorder(xls, objectIndex, TDrawingEditor::TReorder::Backward);
}

void DeleteObject(TXlsFile& xls, int32_t objectIndex)
{
    // What the sheet's objects name follows into the holders of references.
    const TObjectHoldersFollow holders(xls);
    // A group box's buttons go to the groups they lie in without it. Asked
    // first: taking the tree to change drops the object list read for it.
    const TRadioRoles roles = RadioRolesOf(xls, objectIndex);
    // The controls kept from the deletion before follow this one: its own
    // buttons leave their groups without a reading of every control.
    const bool kept = ReleaseKeptObjectControls(xls, objectIndex, roles.Buttons, roles.GroupBox);
    std::vector<int32_t> joining;
    if (!kept) {
        std::vector<TSheetControl> controls;
        const std::vector<int32_t> buttons =
            roles.Buttons || roles.GroupBox
                ? ButtonsLeavingWith(xls, std::vector<int32_t>{objectIndex}, false, controls)
                : std::vector<int32_t>{};
        // The object's own buttons go with it: only the others join a group
        // again, and a button alone needs no second read of the controls.
        std::unordered_set<int32_t> outside;
        for (const TSheetControl& c : controls)
            if (c.ObjectIndex != objectIndex)
                outside.insert(c.ObjId);
        for (const int32_t id : buttons)
            if (outside.count(id))
                joining.push_back(id);
        ReleaseRadioButtons(xls, buttons, std::move(controls));
    }
    TXlsDrawings& drawings = xls.Drawings();
    // Released store entries may wait through the deletion.
    TEscherContainerRecord* root = drawings.TreeAsStored(xls.Workbook(), xls.ActiveSheet()).Root();
    if (!root || objectIndex < 1 || objectIndex > TDrawingEditor(root).ObjectCount()) {
        TDrawingEditor editor = Checked(xls, objectIndex);
        ReleaseBlips(xls, editor.DeleteObject(objectIndex - 1));
        return;
    }
    // Only this object goes: the lists read of the drawing follow it.
    const TEscherRecord& top = *TDrawingEditor(root).PatriarchOf().Children[objectIndex];
    TDrawingEditor editor(drawings.EditRemoval(xls.Workbook(), xls.ActiveSheet(), top).Root());
    drawings.ReleaseRemovedBlips(xls.Workbook(), editor.DeleteObject(objectIndex - 1));
    if (kept)
        drawings.StampKeptControls(xls.Workbook(), xls.ActiveSheet());
    JoinReleasedRadioButtons(xls, joining);
}

void DeleteObjectByPath(TXlsFile& xls, int32_t objectIndex, std::u16string_view path)
{
    if (path.empty()) {
        DeleteObject(xls, objectIndex);
        return;
    }
    const TSheetObjects& objects = xls.Drawings().Objects(xls.Workbook(), xls.ActiveSheet());
    TExcelFile::CheckRangeUnlessReference(path, objectIndex, 1, objects.Count(), TParameterKind::ObjectIndex);
    const TEscherContainerRecord& found = objects.FindContainer(objectIndex - 1, path);
    // A whole object goes as DeleteObject takes it, with the lists kept.
    const TDrawingEditor reader(xls.Drawings().Tree(xls.Workbook(), xls.ActiveSheet()).Root());
    if (const int32_t top = reader.ObjectIndexOf(found); top >= 0) {
        DeleteObject(xls, top + 1);
        return;
    }
    // Taking the tree to change drops the object list, not the records.
    const TObjectHoldersFollow holders(xls);
    ReleaseBlips(xls, Editor(xls).DeleteContainer(found, path));
}

void SetObjectAnchor(TXlsFile& xls, int32_t objectIndex, const TClientAnchor& anchor)
{
    // A place, set in the anchor record, names nothing the summary of
    // object links or the object and picture lists hold.
    const TObjectHoldersFollow holders(xls);
    const TXlsDrawings::TObjectLinksFollow links(xls.Drawings(), xls.Workbook(), xls.ActiveSheet());
    const TXlsDrawings::TObjectListsFollow lists(xls.Drawings(), xls.Workbook(), xls.ActiveSheet());
    Checked(xls, objectIndex).SetObjectAnchor(objectIndex - 1, anchor.DecRowCol());
}

TObjectPropertiesNode GetObjectProperties(const TXlsFile& xls, int32_t objectIndex, std::u16string_view path)
{
    const TDrawingEditor editor = QueryEditor(xls);
    TExcelFile::CheckRangeUnlessReference(path, objectIndex, 1, editor.ObjectCount(), TParameterKind::ObjectIndex);
    const TEscherContainerRecord& container =
        xls.Drawings().Objects(xls.Workbook(), xls.ActiveSheet()).FindContainer(objectIndex - 1, path);
    ShowLinkedTexts(xls, container);
    TObjectPropertiesNode node =
        path.empty() ? editor.GetObjectProperties(objectIndex - 1) : editor.GetObjectProperties(container);
    OneBased(node);
    return node;
}

std::vector<int32_t> GetObjectsInRange(const TXlsFile& xls, const TXlsCellRange& range)
{
    // Asked of each row in turn: the drawing's anchor index answers.
    std::vector<int32_t> found = xls.Drawings().ObjectsInRange(xls.Workbook(), xls.ActiveSheet(), ZeroBased(range));
    for (int32_t& i : found)
        ++i;
    return found;
}

void InsertRangeInDrawing(TXlsFile& xls, const TXlsCellRange& range, int32_t rowCount, int32_t colCount)
{
    // The controls kept for the edits that follow move with their objects.
    TKeptControlsForRangeEdit kept = TakeKeptControlsForRangeEdit(xls);
    const TObjectLinkSummary links = xls.Drawings().ObjectLinks(xls.Workbook(), xls.ActiveSheet());
    TObjectAnchorIndex* index = nullptr;
    TRangeEditChanges changes;
    RangeEditor(xls, index).InsertRange(ZeroBased(range), rowCount, colCount, *index, changes);
    ArrangeControlLinks(xls, TLinkEdit{TLinkEdit::Insert, ZeroBased(range), rowCount, colCount, 0, 0}, links);
    FollowKeptRangeEdit(xls, std::move(kept), changes);
}

namespace {

// The objects of the range whose option buttons and group boxes leave
// through the kept controls: those the deletion takes, when every object
// holding buttons or a box either goes or is fixed and stays (as the full
// way finds them); with them the fixed boxes that stay, whose groups the
// full way lets go to join again: the kept way takes them only when every
// button of the group goes. False when the full way must read them.
std::atomic<int64_t> rangeDeletionControlReadings{0};

bool KeptRangeObjects(const TXlsFile& xls, const std::vector<int32_t>& inRange, const TXlsCellRange& range,
                      std::vector<int32_t>& going)
{
    TEscherContainerRecord* root = xls.Drawings().Tree(xls.Workbook(), xls.ActiveSheet()).Root();
    if (!root)
        return false;
    const TDrawingEditor editor(root);
    for (const int32_t objectIndex : inRange) {
        const TRadioRoles roles = RadioRolesInTree(editor, objectIndex);
        if (!roles.Buttons && !roles.GroupBox)
            continue;
        const auto* shape = dynamic_cast<const TEscherSpContainerRecord*>(editor.PatriarchOf().Children[objectIndex]);
        const auto* anchor = shape ? dynamic_cast<const TEscherImageAnchorRecord*>(shape->ClientAnchor) : nullptr;
        if (!anchor)
            return false;
        const bool stays = StaysFixed(anchor->GetAnchor().AnchorType);
        const bool goes = anchor->IsInsideRange(ZeroBased(range));
        if (stays == goes)
            return false;
        if (goes || (stays && roles.GroupBox))
            going.push_back(objectIndex);
    }
    return true;
}

} // namespace

int64_t RangeDeletionControlReadings() { return rangeDeletionControlReadings.load(std::memory_order_relaxed); }

void DeleteRangeInDrawing(TXlsFile& xls, const TXlsCellRange& range, int32_t rowCount, int32_t colCount)
{
    // The group boxes and option buttons that go release their buttons, as
    // DeleteObject does: through the kept controls where they can follow,
    // else from one reading of the sheet's controls.
    std::vector<int32_t> buttons, rejoining;
    std::vector<TSheetControl> controls;
    if (GetObjectCount(xls) > 0) {
        const std::vector<int32_t> inRange = GetObjectsInRange(xls, range);
        std::vector<int32_t> going;
        if (AnyChangesRadioGroups(xls, inRange)) {
            if (!(KeptRangeObjects(xls, inRange, range, going) && ReleaseKeptRangeControls(xls, going, &rejoining))) {
                rangeDeletionControlReadings.fetch_add(1, std::memory_order_relaxed);
                buttons = ButtonsLeavingWith(xls, inRange, true, controls);
            }
        }
    }
    ReleaseRadioButtons(xls, buttons, std::move(controls));
    // The controls kept, their buttons released, follow the deletion: the
    // next control edit reads them not again, nor do the buttons released
    // through them to join their new groups.
    TKeptControlsForRangeEdit kept = TakeKeptControlsForRangeEdit(xls);
    const TObjectLinkSummary links = xls.Drawings().ObjectLinks(xls.Workbook(), xls.ActiveSheet());
    TObjectAnchorIndex* index = nullptr;
    TRangeEditChanges changes;
    ReleaseBlips(xls, RemovingInRangeEdit(xls, changes, [&] {
                     return RangeEditor(xls, index).DeleteRange(ZeroBased(range), rowCount, colCount, *index, changes);
                 }));
    ArrangeControlLinks(xls, TLinkEdit{TLinkEdit::Insert, ZeroBased(range), -rowCount, -colCount, 0, 0}, links);
    FollowKeptRangeEdit(xls, std::move(kept), changes, rejoining);
    JoinReleasedRadioButtons(xls, buttons);
}

void MoveRangeInDrawing(TXlsFile& xls, const TXlsCellRange& range, int32_t destRow, int32_t destCol)
{
    // The objects the moved cells cover go: their option buttons leave
    // their groups as a deletion's do.
    std::vector<int32_t> buttons, rejoining;
    std::vector<TSheetControl> controls;
    if (TEscherContainerRecord* root = xls.Drawings().Tree(xls.Workbook(), xls.ActiveSheet()).Root()) {
        // A question: the drawing stays as it is until the buttons leave.
        const TObjectAnchorIndex* index = xls.Drawings().AnchorIndex(xls.Workbook(), xls.ActiveSheet());
        std::vector<int32_t> covered =
            TDrawingEditor(root).FindObjectsCoveredByMove(ZeroBased(range), destRow - 1, destCol - 1, *index);
        for (int32_t& i : covered)
            ++i;
        if (AnyChangesRadioGroups(xls, covered) && !ReleaseKeptRangeControls(xls, covered, &rejoining))
            buttons = ButtonsLeavingWith(xls, covered, false, controls);
    }
    ReleaseRadioButtons(xls, buttons, std::move(controls));
    // The controls kept follow the move, as they follow inserts and deletions.
    TKeptControlsForRangeEdit kept = TakeKeptControlsForRangeEdit(xls);
    const TObjectLinkSummary links = xls.Drawings().ObjectLinks(xls.Workbook(), xls.ActiveSheet());
    TObjectAnchorIndex* index = nullptr;
    TRangeEditChanges changes;
    ReleaseBlips(xls, RemovingInRangeEdit(xls, changes, [&] {
                     return RangeEditor(xls, index).MoveRange(ZeroBased(range), destRow - 1, destCol - 1, *index, changes);
                 }));
    ArrangeControlLinks(xls, TLinkEdit{TLinkEdit::Move, ZeroBased(range), 0, 0, destRow - 1, destCol - 1}, links);
    FollowKeptRangeEdit(xls, std::move(kept), changes, rejoining);
    JoinReleasedRadioButtons(xls, buttons);
}

} // namespace zv
