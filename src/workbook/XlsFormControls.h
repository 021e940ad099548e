#pragma once
// The form controls, ActiveX controls and embedded OLE objects of the
// active sheet as the workbook interface gives them: kind, name, anchor,
// links and state. A control with a linked cell reports the state the
// cell holds, as the spreadsheet shows it; without one, the state stored
// in the control.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/CellAddress.h"
#include "core/ByteArray.h"
#include "core/CellAddressRange.h"
#include "core/LiveSlots.h"
#include "drawing/sheetdrawing/ControlLinks.h"
#include "drawing/sheetdrawing/DrawingEditing.h"
#include "drawing/sheetdrawing/FormControls.h"
#include "drawing/officeart/BlipStore.h"
#include "drawingmodel/anchors/ClientAnchor.h"
#include "drawingmodel/anchors/ImageProperties.h"
#include "openxml/XlsxControls.h"

namespace zv {

class TWorkbook;
class TXlsFile;
class TObjectProperties;
class TObjRecord;
class TSheetObjects;
class TPartsAndRelationships;
struct TObjectLinkSummary;

struct TSheetControl {
    // 1-based position of the object (its top-level shape) in the sheet
    // drawing's order; 0 for an object with no shape in the drawing.
    int32_t ObjectIndex = 0;
    int32_t ObjId = 0;
    int32_t ObjType = -1;
    std::u16string Name;
    // 1-based rows and columns; unset without one.
    TClientAnchor Anchor = TClientAnchor::CreateUnset();
    TFormControlData Data;
    // The common flags of its OBJ record: locked 0x0001, default size
    // 0x0004, printed 0x0010, disabled 0x0080, auto fill 0x2000, auto line
    // 0x4000; 0 for an object with no shape in the drawing.
    int32_t ObjectFlags = 0;
    // Links as formula texts (without "="); empty when none.
    std::u16string LinkedCell;
    std::u16string InputRange;
    std::u16string Macro;
    // An Open XML link that did not parse, kept as written.
    bool LinkUnreadable = false;
    // Option buttons: the 1-based place in their group, 0 without a group,
    // and the object id of the group's first button.
    int32_t GroupPosition = 0;
    int32_t GroupFirst = 0;
    bool IsOle = false;
    bool IsActiveX = false;
    std::u16string ProgId;
    std::u16string PartName;
    // An OLE object's link and update mode as written (Open XML), and
    // whether it loads by itself and shows as an icon.
    std::u16string OleLink;
    std::u16string OleUpdate;
    bool AutoLoad = false;
    bool ShowAsIcon = false;
    // An Open XML object's controlPr / objectPr as read; none otherwise.
    // Rarely set and large: held apart, so that a sheet of many controls
    // does not carry room for them in each.
    std::shared_ptr<const TXlsxControlProperties> Properties;

    // "checkbox", ..., "ole", "activex", "autofilter".
    std::u16string KindName() const;
};

// The active sheet's controls as GetSheetControls lists them, kept by the
// drawings across deletions, option buttons added and their states set, so
// that edits one after another do not read every control each time; with
// the OBJ record of each drawn control and the option-button groups.
// Deletions mark places instead of closing the gaps (TLiveSlots): deleting
// many objects or buttons one by one costs no walk of those after them.
struct TKeptControls {
    struct TGroup;
    struct TItem {
        explicit TItem(TSheetControl& control) : Control(control) {}
        // ObjectIndex, GroupPosition and GroupFirst as read: the places now
        // come from the slots below (RefreshKeptPlace). Held in Read or
        // Added below.
        TSheetControl& Control;
        TObjRecord* Obj = nullptr;
        // The slot of its object, and of an option button in its group.
        size_t ObjectSlot = 0;
        TGroup* Group = nullptr;
        size_t GroupSlot = 0;
        // A group box's place among Boxes; -1 for none.
        int32_t BoxPlace = -1;
    };
    // The controls as read, and those of the objects added since: the items
    // name them where they lie, so that reading a list holds each control
    // once, not in the reading and again in its item.
    std::vector<TSheetControl> Read;
    std::deque<TSheetControl> Added;
    // The sheet's objects in drawing order, each with its control (nil for
    // an object that holds none; an object holds at most one).
    std::vector<std::unique_ptr<TItem>> Objects;
    TLiveSlots ObjectSlots;
    std::unordered_map<int32_t, TItem*> ById;
    struct TGroup {
        // The buttons in group order.
        std::vector<TItem*> Members;
        TLiveSlots MemberSlots;
        // Those stored checked (or mixed), and those carrying a cell link:
        // a state set touches only them, not the whole group.
        std::unordered_set<TItem*> Checked;
        std::unordered_set<TItem*> Linked;
    };
    // Each group by the object id of its first button.
    std::unordered_map<int32_t, std::unique_ptr<TGroup>> Groups;
    // The group boxes with an anchor in drawing order, and the group each
    // holds (the one whose first button lies in it) by the box's object id,
    // 0 for the sheet's loose buttons: a button added finds its group here.
    std::vector<TItem*> Boxes;
    // The boxes' anchors, asked for the first box that holds a button; a
    // box deleted is taken out of the answers, its place left nil.
    TAnchorBoxIndex BoxIndex = TAnchorBoxIndex({});
    std::unordered_map<int32_t, TGroup*> GroupOfBox;
    // The records the sheet keeps beside the drawing, the first of each
    // object id (the list stands for them as they are).
    std::unordered_map<int32_t, TXlsxControlRecord*> Records;
    // The option buttons' object ids by the top row of their anchors, read
    // at the first group box added since the list was read or last moved,
    // and followed by the buttons added after: a box finds the loose
    // buttons it takes in among those of its rows, not by a walk of every
    // object. A range edit, which moves anchors, drops it.
    std::optional<std::multimap<int32_t, int32_t>> ButtonRows;
    // The buttons a group box added looked at to find those it takes in.
    uint64_t ButtonsLookedAt = 0;

    int32_t ObjectCount() const { return static_cast<int32_t>(ObjectSlots.LiveCount()); }
};

// Before the object (1-based index) leaves the active sheet's drawing: the
// kept controls let go of its controls, its option buttons leaving their
// groups as DeleteObject wants (the rings of the buttons left closed, a
// group's cell link handed to its next first button), and true. When the
// object holds option buttons and no list is kept, one is read first.
// False, with nothing changed, when the kept list cannot do it: none can be
// kept (rings stored otherwise than read, controls inside shape groups, ids
// shared), a box a group box's buttons would join holds an empty group,
// or the index is out of range. The
// caller stamps the list (TXlsDrawings::StampKeptControls) once the object
// is gone.
bool ReleaseKeptObjectControls(TXlsFile& xls, int32_t objectIndex, bool holdsButtons, bool holdsGroupBox);
// Before the objects (1-based indexes, those a range deletion takes) leave
// the active sheet's drawing: their option buttons leave their groups
// through the kept controls (read first when none are kept) as
// ReleaseRadioButtons would have them leave, and true; the list, stamped,
// then follows the deletion (FollowKeptRangeEdit). Group boxes among them go with their groups
// when every button of the group goes too. A group that keeps a button
// ends, with rejoining: its buttons leave every ring, and rejoining gets
// the ids of the buttons released, in the order JoinReleasedRadioButtons
// takes them, for FollowKeptRangeEdit to have them join their new groups
// after the edit. False, with nothing changed, when the kept list cannot do
// it: none can be kept, a group box's group keeps a button (without
// rejoining), or an index is out of range.
bool ReleaseKeptRangeControls(TXlsFile& xls, const std::vector<int32_t>& objectIndexes,
                              std::vector<int32_t>* rejoining = nullptr);

// The controls and embedded objects of the active sheet in drawing order,
// then those an Open XML sheet lists without a shape. A damaged drawing:
// its coded error.
std::vector<TSheetControl> GetSheetControls(const TXlsFile& xls);

// Whether the object (1-based index, in range) of the active sheet holds an
// embedded object or ActiveX control whose part an Open XML sheet keeps
// beside the drawing; read from the object alone.
bool HoldsEmbeddedPart(const TXlsFile& xls, const TSheetObjects& objects, int32_t objectIndex);

// The control with the object index; XlsErr 58-free: ZvErr 5 when no
// control of the active sheet has it.
TSheetControl GetSheetControl(const TXlsFile& xls, int32_t objectIndex);

// Before an option button is added to the active sheet: the kept controls
// taken from the drawings (read first when none are kept), for the button
// to join its group through them; nil when none can be kept.
std::unique_ptr<TKeptControls> TakeKeptControlsForAdd(TXlsFile& xls);
// The option button just added (1-based object index, the last object)
// joins its group as AddRadioButton wants, through the kept controls taken
// before the add: only its ring and its predecessor's change, and the list,
// following the add, is handed back to the drawings. False, with nothing
// changed and the list dropped, when the list cannot follow it.
bool JoinKeptRadioGroup(TXlsFile& xls, std::unique_ptr<TKeptControls> kept, int32_t objectIndex);

// A group box at the anchor added by add (which returns its 1-based object
// index, the last object) through the kept controls (read first when none
// are kept): the loose option buttons it takes in leave their groups as
// ReleaseRadioButtons has them leave, and once it is added make its group
// as a reading groups them, their links handed to its first button; the
// list follows, a box added costing no reading of the controls. -1, with
// nothing done, when no list can be kept or the buttons cannot leave
// through it.
int32_t AddKeptGroupBox(TXlsFile& xls, const TClientAnchor& anchor, const std::function<int32_t()>& add);

// The kept controls taken before a control that joins no group (neither an
// option button nor a group box) is added, with the sheet's kept records as
// they were: records the add writes besides its own drop the list.
struct TKeptControlsForPlainAdd {
    std::unique_ptr<TKeptControls> Kept;
    const void* RecordsList = nullptr;
    int32_t RecordsCount = 0;
    const void* RecordsLast = nullptr;
    uint64_t RecordsLayout = 0;
};
// Taken only when kept: an add alone reads no list.
TKeptControlsForPlainAdd TakeKeptControlsForPlainAdd(TXlsFile& xls);
// The control just added (1-based object index, the last object), with its
// state and links set, joins the kept controls taken before the add, which
// are handed back to the drawings; adds of other kinds between option
// buttons then keep the list. False, with the list dropped, when it cannot
// follow the add.
bool JoinKeptPlainControl(TXlsFile& xls, TKeptControlsForPlainAdd taken, int32_t objectIndex);

// The kept controls taken before a range edit of the active sheet's drawing
// (rows or columns inserted or deleted, the objects inside a deleted range
// gone), with the count of the sheet's top-level objects as it was: the
// list follows the edit instead of being read again at the next control
// edit. Taken only when kept.
struct TKeptControlsForRangeEdit {
    TKeptControlsForPlainAdd Taken;
    size_t TopCount = 0;
};
TKeptControlsForRangeEdit TakeKeptControlsForRangeEdit(TXlsFile& xls);
// After the edit, by what it changed (the editor's report): the objects
// gone leave the list, those it moved take their anchors as they are now,
// and each group its box when any control moved; the list goes back to the
// drawings, to last the range edit
// (TXlsDrawings::KeptControlsOutlastRangeEdit). False, with the list
// dropped, when it cannot follow: an object gone still held a group or a
// group box's group, the objects are not those before less the ones gone,
// the sheet's kept records changed, or two groups now start in one box (a
// reading would join them). The option buttons released before the edit
// (rejoining, as ReleaseKeptRangeControls gives them) then join the groups
// they lie in as JoinReleasedRadioButtons has them join: through the list
// when it follows, else from a reading.
bool FollowKeptRangeEdit(TXlsFile& xls, TKeptControlsForRangeEdit taken, const TRangeEditChanges& changes,
                         const std::vector<int32_t>& rejoining = {});

// The controls as GetSheetControls would list them once the first control
// of the object (1-based index) were stored outside every ring (an option
// button just added, before it joins a group); objId is that control's id,
// 0 when the object holds none.
std::vector<TSheetControl> GetSheetControlsWithLooseButton(const TXlsFile& xls, int32_t objectIndex, int32_t& objId);

// The linked cell of a control, with its sheet name when it names one;
// for an option button the link of its group's first button. Null when
// the control has none or it is no single cell.
TCellAddress GetControlLinkedCell(const TXlsFile& xls, int32_t objectIndex);

// Check box: 0 unchecked, 1 checked, 2 mixed. Linked cell empty 0, #N/A 2,
// a value that reads as a boolean 1 or 0; otherwise the stored state. The
// first check box of the object (or of the shape the path addresses, see
// below) answers; 2 when it holds none. Option buttons likewise.
int32_t GetCheckboxState(const TXlsFile& xls, int32_t objectIndex, std::u16string_view path = {});
// Option button: selected when its linked cell holds its place in the group;
// an empty cell, #N/A or a number outside 1..2147483646 none.
bool GetRadioButtonState(const TXlsFile& xls, int32_t objectIndex, std::u16string_view path = {});
// List box or drop-down: the 1-based selected item, 0 none.
int32_t GetListSelection(const TXlsFile& xls, int32_t objectIndex, std::u16string_view path = {});
// Spinner or scroll bar; the value from the linked cell when it holds a
// number.
TSpinProperties GetControlSpinProperties(const TXlsFile& xls, int32_t objectIndex, std::u16string_view path = {});
// What the spreadsheet shows for each control of the list (as
// GetSheetControls gives it), read the same way as the calls above but for
// the control itself and without reading the sheet's controls again: a
// check box's state, an option button's 1 on or 0 off, a list's selection,
// a spinner's or scroll bar's value; 0 for other kinds.
std::vector<int32_t> GetControlStates(const TXlsFile& xls, const std::vector<TSheetControl>& controls);

// The link texts Open XML sheets keep for their controls and shape texts
// name sheets by their names: after a rename they name the sheet's new
// name, and a link to a deleted sheet reads #REF!, as a cell formula's
// reference does. holdersBefore: the formula holder changes (model/
// FormulaHolderChanges.h) as they stood before the rename began, which
// changed no kept text: the places read for the last rename then stand.
void KeptLinksFollowSheetRename(TWorkbook& workbook, std::u16string_view oldName, std::u16string_view newName,
                                uint64_t holdersBefore);
// The sheets gone (freed: only compared) with the deleted names; with
// holdersBefore (0 for none) the changes as they stood before the deletion,
// which changed no kept text: the places read before then stand but for
// the gone sheets' own.
void KeptLinksLoseSheets(TWorkbook& workbook, const std::vector<std::u16string>& deleted,
                         const std::vector<const TSheet*>& gone, uint64_t holdersBefore);
// Empty sheets went in since holdersBefore: they hold no link texts and the
// texts name sheets by name, so the places read before stand.
void KeptLinksFollowEmptyInsert(TWorkbook& workbook, uint64_t holdersBefore);
// Copies of sheets (count, at a 0-based position) went in since
// holdersBefore, changing no text but their own: their link texts join the
// places read before.
void KeptLinksFollowCopies(TWorkbook& workbook, uint64_t holdersBefore, int32_t at, int32_t count);

// The formulas of the active sheet's objects (control links, macros, the
// cells a picture shows) moved with a range edit of that sheet; references
// to other sheets stay. before: the sheet's summary of object links as it
// stood before the edit's drawing step (which only moves or removes
// objects): an edit wholly past every row and column it names walks none.
void ArrangeControlLinks(TXlsFile& xls, const TLinkEdit& edit, const TObjectLinkSummary& before);
// OBJ formulas range edits of the active sheet have looked at in this
// process: what those edits cost, whatever the clock says.
int64_t ControlLinkFormulaVisits();
// The same for the kept records holding link texts (Open XML controls and
// shape texts) that range edits have looked at.
int64_t KeptLinkHolderVisits();
// The same edit for the objects of the other sheets: their references to
// the active sheet follow it. sheets: those (0-based, ascending) that may
// hold objects or kept link texts; nil for every sheet.
void ArrangeOtherSheetsObjectLinks(TXlsFile& xls, const TLinkEdit& edit, const std::vector<int32_t>* sheets = nullptr);

// Setters: the state is stored in the control (in memory) and, when the
// control has a linked cell, written there as the spreadsheet would: FALSE,
// TRUE or #N/A for a check box, the button's place in its group, the
// selected item, the value. Object index tests as above; an object that is
// no control of the kind changes nothing.
void SetCheckboxState(TXlsFile& xls, int32_t objectIndex, int32_t state);
void SetCheckboxState(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, int32_t state);
// Checking a button unchecks the others of its group.
void SetRadioButtonState(TXlsFile& xls, int32_t objectIndex, bool selected);
void SetRadioButtonState(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, bool selected);
void SetListSelection(TXlsFile& xls, int32_t objectIndex, int32_t selection);
void SetListSelection(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, int32_t selection);
// Spinners, scroll bars, lists and drop-downs.
void SetControlSpinProperties(TXlsFile& xls, int32_t objectIndex, const TSpinProperties& spin);
void SetControlSpinProperties(TXlsFile& xls, int32_t objectIndex, std::u16string_view path,
                              const TSpinProperties& spin);

// A control's links set from reference text without "=" ("$A$1",
// "Sheet2!B3", "$C$1:$C$5"); an empty text removes the link. A linked cell
// that is no single cell: ZvErr 26; an input range that is no cell or
// area: ZvErr 28; a sheet the workbook lacks: ZvErr 9. The control is
// left unchanged then. A binary link to a sheet the workbook's formulas
// name nowhere yet adds its extern-sheet entry. Linked cells belong to
// check boxes, option buttons, spinners, scroll bars, lists and drop-downs;
// input ranges to lists and drop-downs; both to embedded (ActiveX) controls
// whose picture formula holds links; other objects change nothing.
void SetControlLinkedCell(TXlsFile& xls, int32_t objectIndex, std::u16string_view text);
void SetControlInputRange(TXlsFile& xls, int32_t objectIndex, std::u16string_view text);

// The control's state (check state, group ring, spin settings, selection)
// stored in its OBJ record, the linked cell left alone.
void StoreControlState(TXlsFile& xls, const TSheetControl& control);
// The same for several controls in one walk of the drawing; of two with one
// object id the later is stored.
void StoreControlStates(TXlsFile& xls, const std::vector<TSheetControl>& controls);

// --- The same operations under the names of the workbook interface --------
// With a path they act on a shape inside the object (see TSheetObjects:
// "\\2\\1", "@name", "|shape id"; empty: the object itself): on the first
// control, in the order of its records, of the shape or group it names. A
// path that addresses nothing: XlsErr 58; a path starting with "\\", "@"
// or "|" names its object itself, and the object index is not tested.

// The linked cell (GetControlLinkedCell).
TCellAddress GetObjectLinkedCell(const TXlsFile& xls, int32_t objectIndex, std::u16string_view path = {});
// A null address removes the link; a sheet name in the address links to
// that sheet.
void SetObjectLinkedCell(TXlsFile& xls, int32_t objectIndex, const TCellAddress& cell);
void SetObjectLinkedCell(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, const TCellAddress& cell);
// An empty range removes it.
void SetObjectInputRange(TXlsFile& xls, int32_t objectIndex, const TCellAddressRange& range);
void SetObjectInputRange(TXlsFile& xls, int32_t objectIndex, std::u16string_view path,
                         const TCellAddressRange& range);
int32_t GetComboBoxSelection(const TXlsFile& xls, int32_t objectIndex, std::u16string_view path = {});
void SetComboBoxSelection(TXlsFile& xls, int32_t objectIndex, int32_t selection);
void SetComboBoxSelection(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, int32_t selection);
int32_t GetListBoxSelection(const TXlsFile& xls, int32_t objectIndex, std::u16string_view path = {});
void SetListBoxSelection(TXlsFile& xls, int32_t objectIndex, int32_t selection);
void SetListBoxSelection(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, int32_t selection);
TSpinProperties GetObjectSpinProperties(const TXlsFile& xls, int32_t objectIndex, std::u16string_view path = {});
void SetObjectSpinProperties(TXlsFile& xls, int32_t objectIndex, const TSpinProperties& spin);
void SetObjectSpinProperties(TXlsFile& xls, int32_t objectIndex, std::u16string_view path,
                             const TSpinProperties& spin);

// --- Controls created in the active sheet's drawing (XlsControlCreation.cpp)
// Each adds a new object at the front of the drawing (a drawing is made for
// a sheet that has none, its shape ids from the drawing group's clusters)
// and returns its 1-based object index. Anchors have 1-based rows and
// columns; an unset anchor is no anchor: ZvErr 168 naming "anchor", tested
// before the open file (ZvErr 2). A null linked cell or empty input range
// leaves the control without one.

// The state is stored; with a linked cell it is written there too.
int32_t AddCheckbox(TXlsFile& xls, const TClientAnchor& anchor, std::u16string_view text, int32_t state,
                    const TCellAddress& linkedCell, std::u16string_view name);
// Joins the group of the first group box that holds it, else the sheet's
// group of loose buttons, as its last button.
int32_t AddRadioButton(TXlsFile& xls, const TClientAnchor& anchor, std::u16string_view text,
                       std::u16string_view name);
// Loose option buttons inside the new box join its group.
int32_t AddGroupBox(TXlsFile& xls, const TClientAnchor& anchor, std::u16string_view text, std::u16string_view name);
// The object ids of the option buttons in the group of the group box at the
// object index (1-based); none for another object.
std::vector<int32_t> GroupBoxButtons(const TXlsFile& xls, int32_t objectIndex);
// The same with the sheet's controls already read.
std::vector<int32_t> GroupBoxButtons(const TXlsFile& xls, const std::vector<TSheetControl>& controls,
                                     int32_t objectIndex);
// GroupBoxButtons of several objects with the controls read once: the
// buttons of each group box among them, by its object index; the groups are
// found once for all the boxes.
std::unordered_map<int32_t, std::vector<int32_t>> GroupBoxButtonsOf(const TXlsFile& xls,
                                                                    const std::vector<TSheetControl>& controls,
                                                                    const std::vector<int32_t>& objectIndexes);
// An option button that joined a group with buttons before it hands its
// cell link, when it has one, to the group's first button: a group keeps
// its one link there.
void MoveRadioLinkToGroupFirst(TXlsFile& xls, int32_t objId);
// The object id of the first group box (in drawing order) whose rectangle
// holds the control's; 0 for none.
int32_t GroupBoxOf(const std::vector<TSheetControl>& controls, const TSheetControl& button);
// GroupBoxOf for many controls of one list: the boxes are indexed once, so
// that a sheet of many boxes and buttons does not walk every box for each
// button. The list's boxes must not change while the index is asked.
class TGroupBoxIndex {
public:
    explicit TGroupBoxIndex(const std::vector<TSheetControl>& controls);
    int32_t BoxOf(const TSheetControl& control) const;

private:
    std::vector<int32_t> BoxIds;
    TAnchorBoxIndex Index;
};
// The option button's linked cell moves to another button (of its group).
void HandRadioLink(TXlsFile& xls, int32_t fromId, int32_t toId);
// The same with the sheet's controls already read (their links as now);
// their links follow the hand-over.
void HandRadioLink(TXlsFile& xls, int32_t fromId, int32_t toId, std::vector<TSheetControl>& controls);
// Several hand-overs (from, to) one after another, as many HandRadioLink
// calls would make them, with the sheet's records found once for all.
void HandRadioLinks(TXlsFile& xls, const std::vector<std::pair<int32_t, int32_t>>& handed,
                    std::vector<TSheetControl>& controls);
// Before a change of where option buttons lie (a group box added or
// deleted), the buttons (object ids) leave their groups: the rest of each
// group closes its ring, and keeps the group's cell link when its first
// button leaves. After the change the released buttons join, in drawing
// order, the group of the box they lie in (or the loose one), bringing a
// cell link of their own to its first button.
void ReleaseRadioButtons(TXlsFile& xls, const std::vector<int32_t>& objIds);
// The same with the sheet's controls already read, as they are now.
void ReleaseRadioButtons(TXlsFile& xls, const std::vector<int32_t>& objIds, std::vector<TSheetControl> controls);
void JoinReleasedRadioButtons(TXlsFile& xls, const std::vector<int32_t>& objIds);
int32_t AddLabel(TXlsFile& xls, const TClientAnchor& anchor, std::u16string_view text, std::u16string_view name);
// The selection (1-based, 0 none) is stored, and written to the linked cell
// when there is one.
int32_t AddComboBox(TXlsFile& xls, const TClientAnchor& anchor, std::u16string_view name,
                    const TCellAddress& linkedCell, const TCellAddressRange& inputRange, int32_t selection);
// Selection type 0 single, 1 multiple, 2 extended.
int32_t AddListBox(TXlsFile& xls, const TClientAnchor& anchor, std::u16string_view name,
                   const TCellAddress& linkedCell, const TCellAddressRange& inputRange, int32_t selectionType,
                   int32_t selection);
// Filled with the button face colour, outlined, its text centred; an empty
// macro text gives none.
int32_t AddButton(TXlsFile& xls, const TClientAnchor& anchor, std::u16string_view text, std::u16string_view name,
                  std::u16string_view macro);
// Spin settings other than the defaults are stored.
int32_t AddSpinner(TXlsFile& xls, const TClientAnchor& anchor, std::u16string_view name,
                   const TCellAddress& linkedCell, const TSpinProperties& spin);
int32_t AddScrollBar(TXlsFile& xls, const TClientAnchor& anchor, std::u16string_view name,
                     const TCellAddress& linkedCell, const TSpinProperties& spin);

// The cells a picture shows (a picture linked to a cell range), as
// reference text without "="; empty for an object that shows none. Set
// from a cell or area text (ZvErr 28 for another text, ZvErr 9 for a
// sheet the workbook lacks); objects that show no cells are left as they
// are. Object index outside 1..count: ZvErr 5.
std::u16string GetObjectFormulaText(const TXlsFile& xls, int32_t objectIndex, std::u16string_view path = {});
void SetObjectFormulaText(TXlsFile& xls, int32_t objectIndex, std::u16string_view text);
void SetObjectFormulaText(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, std::u16string_view text);

// The BIFF8 tokens of a link text as the setters above check it (a cell,
// or with area a cell or area; "=" in front allowed); empty for an empty
// text.
TBytes ObjectLinkTokens(TXlsFile& xls, std::u16string_view text, bool area);

// --- Pictures that stand for objects (XlsControlCreation.cpp): each shows
// the picture given (empty bytes: a 1 x 1 white bitmap) at the properties'
// anchor with their names and picture settings, added at the front of the
// drawing; the object index. An unset anchor: ZvErr 168. ---------------------

// An ActiveX control of the class (progId) with the parts it brings (its
// control part and what hangs from it); the linked cell and list fill as
// link texts, empty for none.
int32_t AddEmbeddedControl(TXlsFile& xls, TByteSpan picture, TXlsImgType type, const TImageProperties& properties,
                           std::u16string_view progId, std::shared_ptr<const TPartsAndRelationships> parts,
                           std::u16string_view linkedCell = {}, std::u16string_view listFill = {});
// An OLE object: class name, icon, DDE link and automatic load from the
// properties (ProgId, ShowAsIcon, Dde, AutoLoad), its link and update mode
// kept with it; parts: the object's part (nil for a link).
int32_t AddOleObject(TXlsFile& xls, TByteSpan picture, TXlsImgType type, const TObjectProperties& properties,
                     std::shared_ptr<const TPartsAndRelationships> parts);
// A picture of the cells the reference text names ("A1:C4",
// "Sheet2!$B$2:$D$8"; ZvErr 28 for another text, ZvErr 9 for a missing
// sheet), shown by the picture given until it is drawn again.
int32_t AddLinkedPictureControl(TXlsFile& xls, TByteSpan picture, TXlsImgType type,
                                const TImageProperties& properties, std::u16string_view range);

// The workbook font index a text of a check box, option button or group
// box takes when it brings no font of its own (Tahoma, 8 points); -1 for
// other object types.
int32_t ControlTextFont(TXlsFile& xls, int32_t objType);

// The macro of an object, from its name or formula text without "=" (parsed
// for the active sheet; its errors pass through); an empty text removes it.
void SetObjectMacro(TXlsFile& xls, int32_t objectIndex, std::u16string_view macro);
void SetObjectMacro(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, std::u16string_view macro);
// SetObjectMacro for the control just added at the object index (1-based),
// with the kept controls taken before the add (nil for none): their records
// say that none is kept for it, and the control is read alone.
void SetAddedControlMacro(TXlsFile& xls, int32_t objectIndex, std::u16string_view macro, const TKeptControls* kept);
// The macro the object (with a path: the shape addressed) runs, as text
// without "=": a control's, or one given with SetObjectMacro, else the macro
// of an Open XML shape; empty for none.
std::u16string GetObjectMacro(const TXlsFile& xls, int32_t objectIndex, std::u16string_view path = {});

} // namespace zv
