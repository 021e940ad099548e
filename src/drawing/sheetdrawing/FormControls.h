#pragma once
// The form controls of a sheet drawing (check boxes, option buttons, group
// boxes, lists, drop-downs, spinners, scroll bars, buttons, labels) and its
// embedded OLE and ActiveX objects, as their OBJ record describes them: the
// control's state and the formulas that link it to cells. The same record
// is built from the settings of an Open XML control, so both formats answer
// through one reader.
#include "drawingmodel/shapes/SpinProperties.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ByteArray.h"
#include "drawingmodel/anchors/ClientAnchor.h"

namespace zv {

class TObjRecord;

// The object types of controls, as the OBJ record numbers them.
enum class TFormControlKind : int32_t {
    None = -1,
    Button = 7,
    Picture = 8,
    CheckBox = 11,
    OptionButton = 12,
    Label = 14,
    Spinner = 16,
    ScrollBar = 17,
    ListBox = 18,
    GroupBox = 19,
    DropDown = 20,
};

// The word the dumps and tests use for an object type ("checkbox",
// "dropdown", ...); "object" for a type that is no control.
std::u16string FormControlKindName(int32_t objType);
bool IsFormControlType(int32_t objType);

// The longest list of selected items kept: a list may claim far more items
// than it holds.
constexpr size_t MaxMultiSelection = 65536;

// 16.16 fixed point: the integer part in the high 16 bits, the fraction
// times 65536 (truncated) in the low ones. 1.5 is 98304.
int32_t ToFixed16_16(double value);
double FromFixed16_16(int32_t value);

// What an OBJ record holds of a control.
struct TFormControlData {
    int32_t ObjType = -1;
    int32_t ObjId = 0;
    bool ThreeD = true;
    // Check box and option button: 0 unchecked, 1 checked, 2 mixed.
    bool HasCheck = false;
    int32_t CheckState = 0;
    // Option button: the object id of the next button of its group (the
    // group closes into a ring) and whether it opens the group.
    bool HasRadio = false;
    int32_t NextRadioId = 0;
    bool FirstInGroup = false;
    // Spinner, scroll bar, and the scroll part of lists.
    bool HasSpin = false;
    TSpinProperties Spin;
    // List box and drop-down: 1-based selected item, 0 none.
    bool HasList = false;
    int32_t Selected = 0;
    int32_t SelectionType = 0;  // 0 single, 1 multi, 2 extend
    int32_t ListType = 0;       // high byte of the list flags
    // A drop-down the spreadsheet draws itself: autofilter arrows (list
    // type 3), validation lists and pivot fields.
    bool ManagedDropDown = false;
    int32_t DropLines = 0;
    int32_t ItemCount = 0;
    std::vector<bool> MultiSelection;
    // BIFF8 tokens of the links; empty when the record has none.
    TBytes LinkedCell;
    TBytes InputRange;
    TBytes Macro;
    // Picture objects: an embedded OLE object or an ActiveX control and
    // the class of the object as stored.
    bool IsOle = false;
    bool IsActiveX = false;
    std::u16string OleClass;
    // Links as text (Open XML controls), kept as written.
    std::u16string LinkedCellText;
    std::u16string InputRangeText;
    std::u16string MacroText;

    TFormControlKind Kind() const { return static_cast<TFormControlKind>(ObjType); }
    bool IsAutoFilterArrow() const { return ManagedDropDown && ListType == 3; }
};

// Never fails: a subrecord cut short gives what it holds, counts are
// clamped to the bytes there are.
TFormControlData ReadFormControl(const TObjRecord& obj);

// The control subrecords of the data (without the common object data and
// the end), in the order they take in a record, for an OBJ record being
// built. Links are not written: the caller keeps their texts.
void AppendFormControlSubrecords(const TFormControlData& control, TBytes& body);

// Stores the state of the data (check state, next button, spin values,
// selected item) into the record's subrecords that hold them; a record
// without such a subrecord is left as it is.
void StoreFormControlState(TObjRecord& obj, const TFormControlData& control);

// Option-button groups of a drawing: the buttons (object ids in drawing
// order) ringed by their next-button ids. The 1-based position of the
// button in its group, 0 when it belongs to none.
struct TRadioRingEntry {
    int32_t ObjId = 0;
    int32_t NextId = 0;
    bool First = false;
};
int32_t RadioGroupPosition(const std::vector<TRadioRingEntry>& buttons, int32_t objId);
// The object id of the first button of the group of objId (itself when it
// has no group).
int32_t RadioGroupFirst(const std::vector<TRadioRingEntry>& buttons, int32_t objId);

// Every button's group, walked once round each ring: for the queries of a
// whole sheet. A button no first button's ring reaches opens a group of
// its own.
class TRadioGroups {
public:
    explicit TRadioGroups(const std::vector<TRadioRingEntry>& buttons);
    int32_t First(int32_t objId) const;
    // 0 for an id that is no button's.
    int32_t Position(int32_t objId) const;

private:
    struct TPlace {
        int32_t First = 0;
        int32_t Position = 0;
    };
    std::unordered_map<int32_t, TPlace> Places;
};

// The inner anchor lies within the outer one (corners compared by cell,
// then offset): an option button inside a group box belongs to its group.
bool AnchorLiesInside(const TClientAnchor& inner, const TClientAnchor& outer);

// Answers "the first box of the list, in list order, that holds this
// anchor" as a walk of the list with AnchorLiesInside would, without the
// walk: a sheet of many option buttons and many group boxes would cost
// buttons x boxes. The boxes are copied in; the list may change after.
class TAnchorBoxIndex {
public:
    explicit TAnchorBoxIndex(const std::vector<const TClientAnchor*>& boxes);
    // The holding box's position in the list, or -1 for none.
    int32_t FirstHolding(const TClientAnchor& inner) const;
    // A box added at the end of the list (its position the count before):
    // boxes added one by one cost no rebuild of the whole index each.
    void Append(const TClientAnchor& box);
    // A box taken out of the answers (a box deleted), or put back; the
    // positions of the others stay.
    void SetRemoved(int32_t position, bool removed);
    size_t RemovedCount() const { return Removed; }
    size_t Count() const { return RemovedAt.size(); }

private:
    // A box as four keys that a holding box has each at most the inner
    // anchor's: top, left, minus bottom, minus right.
    using TKeys = std::array<int64_t, 4>;
    struct TNode {
        TKeys Keys{};
        TKeys Least{};  // each key's least over the node and those below
        int32_t Position = 0;  // the node's box, the least of those below
        int32_t Below[2] = {-1, -1};
    };
    // A tree of the boxes of consecutive positions; the trees follow one
    // another in position order, and those of the boxes appended join as
    // a binary counter's digits do, so that each box is built in again
    // about log2(boxes) times.
    struct TTree {
        std::vector<TNode> Nodes;
        int32_t Root = -1;
    };
    static TKeys KeysOf(const TClientAnchor& anchor);
    static int32_t Build(std::vector<TNode>& nodes, std::vector<std::pair<TKeys, int32_t>>& items, size_t first,
                         size_t last, int32_t depth);
    int32_t FirstHoldingIn(const TTree& tree, const TKeys& keys) const;
    std::vector<TTree> Trees;
    // Whether each box (by position) is taken out.
    std::vector<char> RemovedAt;
    size_t Removed = 0;
};

// "1,3" of a list's selection: item n - 1 selected for each n >= 1; the list
// as long as the largest number (capped at MaxMultiSelection).
std::vector<bool> ParseMultiSelection(std::u16string_view text);

} // namespace zv
