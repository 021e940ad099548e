/*
 * Turns the OBJ record of a form control into plain data and back. ReadFormControl gathers the
 * subrecords into TFormControlData, AppendFormControlSubrecords writes new ones from it, and
 * StoreFormControlState changes the state of a record that already has them; the byte offsets of
 * all three must agree. TAnchorBoxIndex finds the first box of a list that holds an anchor, by the
 * rule of AnchorLiesInside but without trying every box. TRadioGroups follows the links between
 * option buttons to give each its group and place.
 */
#include "drawing/sheetdrawing/FormControls.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "drawing/officeart/EscherBytes.h"
#include "drawing/sheetdrawing/ObjRecord.h"

namespace zv {

namespace {

// Picture options.
constexpr uint16_t PioControl = 0x0010;
constexpr uint16_t PioCamera = 0x0100;
// List flags.
constexpr uint16_t ListFlagCombo = 0x0001;
// With this flag the item strings stand in the tail, and ReadList must step over them to reach the
// selection bytes.
constexpr uint16_t ListValidPlex = 0x0002;
// Set for a flat list, so it is the reverse of ThreeD; the scroll flag below works the same way.
constexpr uint16_t ListNo3d = 0x0008;
// Scroll flags.
constexpr uint16_t ScrollNo3d = 0x0008;

// Low byte first. A word that runs past the end reads as 0, so a short subrecord gives zeros
// instead of a failure.
uint16_t WordIn(const TBytes& b, size_t at)
{
    return at + 2 <= b.size() ? static_cast<uint16_t>(b[at] | (b[at + 1] << 8)) : 0;
}

int16_t SignedWordIn(const TBytes& b, size_t at) { return static_cast<int16_t>(WordIn(b, at)); }

using escherbytes::Put16;

// The size written counts the data alone, without the four bytes of type and size before it.
// Offsets into a whole subrecord therefore start at 4 for its first data word.
void PutSubrecord(TBytes& body, uint16_t ft, const TBytes& data)
{
    Put16(body, ft);
    Put16(body, static_cast<uint32_t>(data.size()));
    body.insert(body.end(), data.begin(), data.end());
}

// Limits before narrowing, so 40000 is stored as 32767 instead of wrapping to a negative number.
// -1 becomes 0xFFFF, which SignedWordIn reads back as -1.
uint16_t Clamp16(int32_t v) { return static_cast<uint16_t>(std::clamp(v, -32768, 32767)); }

// A BIFF8 string with a 16-bit count at at; the offset past it, or the end
// of the bytes when it runs past them.
size_t SkipUnicodeString(const TBytes& b, size_t at)
{
    // The string's head is 3 bytes: the 16-bit count and a flag byte whose lowest bit tells
    // two-byte characters. A wide string of 5 characters thus ends 13 bytes further on.
    if (at + 3 > b.size())
        return b.size();
    const size_t chars = WordIn(b, at);
    const size_t width = (b[at + 2] & 1) ? 2 : 1;
    return std::min(b.size(), at + 3 + chars * width);
}

// The class name an embedded object's formula carries after its tokens.
std::u16string OleClassOf(const TBytes& extra)
{
    if (extra.size() < 4 || extra[0] != 0x03)
        return {};
    const size_t chars = WordIn(extra, 1);
    const bool wide = extra[3] & 1;
    std::u16string text;
    // The count is not relied on alone: a name cut short by the end of the bytes gives the
    // characters that are there.
    for (size_t i = 0, at = 4; i < chars && at + (wide ? 2 : 1) <= extra.size(); ++i, at += wide ? 2 : 1)
        text.push_back(wide ? static_cast<char16_t>(WordIn(extra, at)) : static_cast<char16_t>(extra[at]));
    return text;
}

void ReadList(const TObjSubrecord& lbs, TFormControlData& c)
{
    // The tail is what follows the list's formula, so its offsets start at the item count and not
    // at the subrecord's head.
    const TBytes& tail = lbs.Tail;
    c.HasList = true;
    c.InputRange = lbs.Formula.Tokens;
    c.ItemCount = WordIn(tail, 0);
    c.Selected = WordIn(tail, 2);
    const uint16_t flags = WordIn(tail, 4);
    // Two bit fields share the word: bits 4 and 5 hold the selection type, the high byte the list
    // type. Flags of 0x0321 give selection type 2 and list type 3.
    c.SelectionType = (flags >> 4) & 3;
    c.ListType = flags >> 8;
    c.ManagedDropDown = (flags & ListFlagCombo) && c.ListType != 0;
    size_t at = 8;
    if (c.ObjType == static_cast<int32_t>(TFormControlKind::DropDown)) {
        c.DropLines = WordIn(tail, 10);
        // The edit text is padded to an even length; a tail too short for
        // it ends the list here.
        at = SkipUnicodeString(tail, 14);
        // An empty edit text runs from 14 to 17, which is 3 bytes, so the next part starts at 18.
        // Without this step the item strings and selection bytes would be read one byte off.
        if (at > 14 && ((at - 14) & 1))
            ++at;
    }
    if (flags & ListValidPlex)
        for (int32_t i = 0; i < c.ItemCount && at < tail.size(); ++i)
            at = SkipUnicodeString(tail, at);
    if (c.SelectionType != 0 && at < tail.size()) {
        // The item count is a number from the record and may exceed the bytes left, so the
        // smallest of the three limits bounds both the reservation and the reads.
        const size_t n = std::min({static_cast<size_t>(c.ItemCount), tail.size() - at, MaxMultiSelection});
        c.MultiSelection.reserve(n);
        for (size_t i = 0; i < n; ++i)
            c.MultiSelection.push_back(tail[at + i] != 0);
    }
}

void ReadSpin(const TObjSubrecord& sbs, TFormControlData& c)
{
    c.HasSpin = true;
    // Offsets count from the subrecord's head, with its type and size words included. The five
    // values are signed; the width at 20 is not.
    c.Spin.Value = SignedWordIn(sbs.Data, 8);
    c.Spin.Min = SignedWordIn(sbs.Data, 10);
    c.Spin.Max = SignedWordIn(sbs.Data, 12);
    c.Spin.Increment = SignedWordIn(sbs.Data, 14);
    c.Spin.Page = SignedWordIn(sbs.Data, 16);
    c.Spin.Horizontal = WordIn(sbs.Data, 18) != 0;
    c.Spin.Dx = WordIn(sbs.Data, 20);
}

} // namespace

bool IsFormControlType(int32_t objType)
{
    // A number outside the enumeration falls to the default. Picture has a name in
    // FormControlKindName but is no form control here.
    switch (static_cast<TFormControlKind>(objType)) {
    case TFormControlKind::Button:
    case TFormControlKind::CheckBox:
    case TFormControlKind::OptionButton:
    case TFormControlKind::Label:
    case TFormControlKind::Spinner:
    case TFormControlKind::ScrollBar:
    case TFormControlKind::ListBox:
    case TFormControlKind::GroupBox:
    case TFormControlKind::DropDown:
        return true;
    default:
        return false;
    }
}

std::u16string FormControlKindName(int32_t objType)
{
    switch (static_cast<TFormControlKind>(objType)) {
    case TFormControlKind::Button: return u"button";
    case TFormControlKind::Picture: return u"picture";
    case TFormControlKind::CheckBox: return u"checkbox";
    case TFormControlKind::OptionButton: return u"optionbutton";
    case TFormControlKind::Label: return u"label";
    case TFormControlKind::Spinner: return u"spinner";
    case TFormControlKind::ScrollBar: return u"scrollbar";
    case TFormControlKind::ListBox: return u"listbox";
    case TFormControlKind::GroupBox: return u"groupbox";
    case TFormControlKind::DropDown: return u"dropdown";
    default: return u"object";
    }
}

int32_t ToFixed16_16(double value)
{
    // NaN and the infinities have no fixed-point form and would make the casts below undefined.
    if (!std::isfinite(value))
        return 0;
    // Whole and fractional parts are both cut towards zero and carry the same sign, so they can
    // simply be added. 1.5 gives 65536 + 32768 = 98304, and -1.5 gives -65536 - 32768 = -98304. A
    // whole part of 32768 or more gives the largest int32.
    const double whole = std::trunc(value);
    if (whole >= 32768.0 || whole < -32768.0)
        return value < 0 ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
    const auto high = static_cast<int32_t>(whole);
    const auto low = static_cast<int32_t>(std::trunc((value - whole) * 65536.0));
    return static_cast<int32_t>(static_cast<uint32_t>(high) << 16) + low;
}

double FromFixed16_16(int32_t value) { return static_cast<double>(value) / 65536.0; }

TFormControlData ReadFormControl(const TObjRecord& obj)
{
    TFormControlData c;
    c.ObjType = obj.GetObjType();
    c.ObjId = obj.GetObjId();
    // The subrecords are looked up by type, so their order in the record does not matter; the Has
    // flags tell an absent part from one whose values are zero.
    if (obj.Find(TObjRecord::FtCheckBoxData)) {
        c.HasCheck = true;
        c.CheckState = obj.GetCheckState();
    }
    if (const TObjSubrecord* rbo = obj.Find(TObjRecord::FtRadioData)) {
        c.HasRadio = true;
        c.NextRadioId = rbo->WordAt(4);
        c.FirstInGroup = (rbo->WordAt(6) & 1) != 0;
    }
    c.ThreeD = obj.GetIs3D();
    if (const TObjSubrecord* sbs = obj.Find(TObjRecord::FtScrollBar))
        ReadSpin(*sbs, c);
    if (const TObjSubrecord* lbs = obj.Find(TObjRecord::FtListData))
        ReadList(*lbs, c);
    if (const TObjSubrecord* link = obj.Find(TObjRecord::FtCheckBoxFormula))
        c.LinkedCell = link->Formula.Tokens;
    // The first cell link found is kept: that of the check box formula, then of the scroll
    // formula, then the one stored with a picture formula. The input range likewise prefers the
    // list's own formula.
    if (const TObjSubrecord* link = obj.Find(TObjRecord::FtScrollFormula); link && c.LinkedCell.empty())
        c.LinkedCell = link->Formula.Tokens;
    if (const TObjSubrecord* macro = obj.Find(TObjRecord::FtMacro))
        c.Macro = macro->Formula.Tokens;
    if (const TObjSubrecord* pict = obj.Find(TObjRecord::FtPictureFormula)) {
        // The order matters: a control is never taken for an embedded object, and neither is a
        // picture of cells, an empty formula or a linked picture.
        c.IsActiveX = obj.GetPioGrbitFlag(PioControl);
        // A picture of cells is no embedded object.
        c.IsOle = !c.IsActiveX && !obj.GetPioGrbitFlag(PioCamera) && !pict->Formula.IsEmpty() &&
                  !obj.IsLinkedPicture();
        c.OleClass = OleClassOf(pict->Formula.Extra);
        if (pict->HasLinks) {
            if (c.LinkedCell.empty())
                c.LinkedCell = pict->LinkedCell.Tokens;
            if (c.InputRange.empty())
                c.InputRange = pict->FillRange.Tokens;
        }
    }
    return c;
}

// Adds to the end of body and leaves what it holds alone. No formulas are written: the cell link,
// macro and input range of c are not used here.
void AppendFormControlSubrecords(const TFormControlData& c, TBytes& body)
{
    const TFormControlKind kind = c.Kind();
    const bool check = kind == TFormControlKind::CheckBox || kind == TFormControlKind::OptionButton;
    const bool list = kind == TFormControlKind::ListBox || kind == TFormControlKind::DropDown;
    if (check)
        PutSubrecord(body, TObjRecord::FtCheckBoxLink, TBytes(12, 0));
    if (kind == TFormControlKind::OptionButton)
        PutSubrecord(body, TObjRecord::FtRadioButton, TBytes(6, 0));
    // List boxes and drop-downs get a scroll bar subrecord too, even when HasSpin is false.
    if (c.HasSpin || kind == TFormControlKind::Spinner || kind == TFormControlKind::ScrollBar || list) {
        // These four zeros and the four head bytes from PutSubrecord put the value at offset 8,
        // where ReadSpin looks for it.
        TBytes sbs(4, 0);
        for (int32_t v : {c.Spin.Value, c.Spin.Min, c.Spin.Max, c.Spin.Increment, c.Spin.Page})
            Put16(sbs, Clamp16(v));
        Put16(sbs, c.Spin.Horizontal ? 1 : 0);
        Put16(sbs, static_cast<uint32_t>(std::clamp(c.Spin.Dx, 0, 0xFFFF)));
        Put16(sbs, 0x0001 | (c.ThreeD ? 0 : ScrollNo3d));
        PutSubrecord(body, TObjRecord::FtScrollBar, sbs);
    }
    if (check) {
        TBytes data;
        // The first data word, at offset 4 of the subrecord, where StoreFormControlState sets it
        // again. States outside 0 to 2 are brought to the nearer end.
        Put16(data, static_cast<uint32_t>(std::clamp(c.CheckState, 0, 2)));
        Put16(data, 0);
        Put16(data, 0);
        Put16(data, c.ThreeD ? 0 : 1);
        PutSubrecord(body, TObjRecord::FtCheckBoxData, data);
    }
    if (kind == TFormControlKind::OptionButton) {
        TBytes data;
        Put16(data, static_cast<uint32_t>(c.NextRadioId & 0xFFFF));
        Put16(data, c.FirstInGroup ? 1 : 0);
        PutSubrecord(body, TObjRecord::FtRadioData, data);
    }
    if (list) {
        const size_t items = std::min(c.MultiSelection.size(), MaxMultiSelection);
        TBytes data;
        Put16(data, 0);  // no list formula: the caller keeps the range text
        // The count is that of the selection flags and not c.ItemCount, so a reader finds as many
        // bytes as the count promises when a selection type is set.
        Put16(data, static_cast<uint32_t>(items));
        Put16(data, static_cast<uint32_t>(std::clamp(c.Selected, 0, 0xFFFF)));
        Put16(data, (static_cast<uint32_t>(c.SelectionType & 3) << 4) | (c.ThreeD ? 0 : ListNo3d));
        Put16(data, 0);
        if (kind == TFormControlKind::DropDown) {
            // Counted from the item count, this word is at 8, the drop lines at 10 and the edit
            // text at 14, as ReadList expects. The text takes 3 bytes and the pad byte brings the
            // end to 18.
            Put16(data, 0);
            Put16(data, static_cast<uint32_t>(std::clamp(c.DropLines, 0, 0xFFFF)));
            Put16(data, 0);
            Put16(data, 0);  // empty edit text
            data.push_back(0);
            data.push_back(0);  // the string's odd length padded
        }
        if (c.SelectionType != 0)
            for (size_t i = 0; i < items; ++i)
                data.push_back(c.MultiSelection[i] ? 1 : 0);
        PutSubrecord(body, TObjRecord::FtListData, data);
    }
    if (kind == TFormControlKind::GroupBox) {
        TBytes data(4, 0);
        Put16(data, c.ThreeD ? 0 : 1);
        PutSubrecord(body, TObjRecord::FtGroupBox, data);
    }
}

// Changes only subrecords that the record has; none is added for a missing one. In a list the
// selected item and the selection type change, while the item count, item strings and selection
// bytes stay as they are.
void StoreFormControlState(TObjRecord& obj, const TFormControlData& c)
{
    if (TObjSubrecord* rbo = obj.FindToEdit(TObjRecord::FtRadioData)) {
        rbo->SetWordAt(4, static_cast<uint16_t>(c.NextRadioId & 0xFFFF));
        rbo->SetWordAt(6, c.FirstInGroup ? 1 : 0);
    }
    if (TObjSubrecord* cbls = obj.FindToEdit(TObjRecord::FtCheckBoxData))
        cbls->SetWordAt(4, static_cast<uint16_t>(std::clamp(c.CheckState, 0, 2)));
    if (TObjSubrecord* sbs = obj.FindToEdit(TObjRecord::FtScrollBar)) {
        sbs->SetWordAt(8, Clamp16(c.Spin.Value));
        sbs->SetWordAt(10, Clamp16(c.Spin.Min));
        sbs->SetWordAt(12, Clamp16(c.Spin.Max));
        sbs->SetWordAt(14, Clamp16(c.Spin.Increment));
        sbs->SetWordAt(16, Clamp16(c.Spin.Page));
        sbs->SetWordAt(18, c.Spin.Horizontal ? 1 : 0);
        sbs->SetWordAt(20, static_cast<uint16_t>(std::clamp(c.Spin.Dx, 0, 0xFFFF)));
    }
    // The size test guards the two bytes of the selected item, low byte first: item 300 is stored
    // as 0x2C, 0x01.
    if (TObjSubrecord* lbs = obj.FindToEdit(TObjRecord::FtListData); lbs && lbs->Tail.size() >= 4) {
        const auto selected = static_cast<uint16_t>(std::clamp(c.Selected, 0, 0xFFFF));
        lbs->Tail[2] = static_cast<uint8_t>(selected & 0xFF);
        lbs->Tail[3] = static_cast<uint8_t>(selected >> 8);
        // Bits 4 and 5 alone are replaced, since the other bits of this byte hold flags such as
        // ListValidPlex, on which the layout of the tail depends.
        if (lbs->Tail.size() >= 5)
            lbs->Tail[4] = static_cast<uint8_t>((lbs->Tail[4] & ~0x30) | ((c.SelectionType & 3) << 4));
    }
}

// Compares each edge by cell first and by offset only within the same cell. Edges that coincide
// count as inside, so an anchor lies inside itself.
bool AnchorLiesInside(const TClientAnchor& inner, const TClientAnchor& outer)
{
    auto before = [](int32_t a, int32_t da, int32_t b, int32_t db) { return a < b || (a == b && da <= db); };
    return before(outer.Row1, outer.GetDy1(), inner.Row1, inner.GetDy1()) &&
           before(outer.Col1, outer.GetDx1(), inner.Col1, inner.GetDx1()) &&
           before(inner.Row2, inner.GetDy2(), outer.Row2, outer.GetDy2()) &&
           before(inner.Col2, inner.GetDx2(), outer.Col2, outer.GetDx2());
}

TAnchorBoxIndex::TKeys TAnchorBoxIndex::KeysOf(const TClientAnchor& anchor)
{
    // A corner as one number ordered by cell, then offset (0..1024).
    const auto corner = [](int32_t cell, int32_t offset) { return int64_t{cell} * 2048 + offset; };
    // The far corner is negated so that one test serves all four keys: a box holds an anchor when
    // each of its keys is at most the anchor's. Row 3 with offset 100 gives 6244. The factor 2048
    // exceeds the largest offset, so row 3 at 1024 (7168) still comes before row 4 at 0 (8192).
    return {corner(anchor.Row1, anchor.GetDy1()), corner(anchor.Col1, anchor.GetDx1()),
            -corner(anchor.Row2, anchor.GetDy2()), -corner(anchor.Col2, anchor.GetDx2())};
}

TAnchorBoxIndex::TAnchorBoxIndex(const std::vector<const TClientAnchor*>& boxes)
{
    std::vector<std::pair<TKeys, int32_t>> items;
    items.reserve(boxes.size());
    // The keys are copied, so a box that changes later is not followed. No pointer in the list may
    // be nil. A box's index in the list is its position in all later calls.
    for (size_t i = 0; i < boxes.size(); ++i)
        items.emplace_back(KeysOf(*boxes[i]), static_cast<int32_t>(i));
    RemovedAt.assign(items.size(), 0);
    if (items.empty())
        return;
    TTree& tree = Trees.emplace_back();
    tree.Nodes.reserve(items.size());
    tree.Root = Build(tree.Nodes, items, 0, items.size(), 0);
}

void TAnchorBoxIndex::Append(const TClientAnchor& box)
{
    std::vector<std::pair<TKeys, int32_t>> items;
    // Positions run on from those given so far; removed boxes keep theirs, so no number is used
    // twice.
    items.emplace_back(KeysOf(box), static_cast<int32_t>(RemovedAt.size()));
    RemovedAt.push_back(0);
    // The newest trees join while the last is as large as the one before.
    while (!Trees.empty() && Trees.back().Nodes.size() <= items.size()) {
        // Starting from a tree of 3, appends give sizes 3 1, then 3 2, then 3 2 1, then a single
        // tree of 7. Only the newest trees are joined, which keeps the positions of each tree
        // below those of the next, as FirstHolding needs.
        for (const TNode& node : Trees.back().Nodes)
            items.emplace_back(node.Keys, node.Position);
        Trees.pop_back();
    }
    TTree& tree = Trees.emplace_back();
    tree.Nodes.reserve(items.size());
    tree.Root = Build(tree.Nodes, items, 0, items.size(), 0);
}

void TAnchorBoxIndex::SetRemoved(int32_t position, bool removed)
{
    if (position < 0 || static_cast<size_t>(position) >= RemovedAt.size())
        return;
    char& at = RemovedAt[static_cast<size_t>(position)];
    // The count moves only when the mark really changes, so removing a box twice counts once. The
    // node stays in its tree, and a removed box can be brought back.
    if ((at != 0) != removed)
        Removed = removed ? Removed + 1 : Removed - 1;
    at = removed ? 1 : 0;
}

// A tree split by turns on each key at the median, whose every node holds
// the first box (in list order) of its part: a search stops at the first
// holding box on each path, and skips parts that hold only later boxes or
// whose least keys already exceed the anchor's.
int32_t TAnchorBoxIndex::Build(std::vector<TNode>& nodes, std::vector<std::pair<TKeys, int32_t>>& items,
                               size_t first, size_t last, int32_t depth)
{
    if (first >= last)
        return -1;
    // The earliest box must be searched for, since the splits above and the joining in Append
    // leave the items out of list order.
    const auto earliest = std::min_element(items.begin() + static_cast<std::ptrdiff_t>(first),
                                           items.begin() + static_cast<std::ptrdiff_t>(last),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
    std::iter_swap(items.begin() + static_cast<std::ptrdiff_t>(first), earliest);
    const auto at = static_cast<int32_t>(nodes.size());
    nodes.push_back({items[first].first, items[first].first, items[first].second, {-1, -1}});
    const size_t key = static_cast<size_t>(depth) % 4;
    // The node's own box at first is left out of the split. For 5 items from 0, the middle is 3:
    // items 1 and 2 go low, 3 and 4 high. A single item leaves both parts empty, which ends the
    // recursion.
    const size_t middle = first + 1 + (last - first - 1) / 2;
    std::nth_element(items.begin() + static_cast<std::ptrdiff_t>(first + 1),
                     items.begin() + static_cast<std::ptrdiff_t>(middle),
                     items.begin() + static_cast<std::ptrdiff_t>(last),
                     [key](const auto& a, const auto& b) { return a.first[key] < b.first[key]; });
    const int32_t low = Build(nodes, items, first + 1, middle, depth + 1);
    const int32_t high = Build(nodes, items, middle, last, depth + 1);
    // The node is fetched by index after both calls, because they add to nodes and both child
    // numbers are known only now.
    TNode& node = nodes[static_cast<size_t>(at)];
    node.Below[0] = low;
    node.Below[1] = high;
    for (const int32_t below : {low, high})
        if (below >= 0)
            for (size_t k = 0; k < 4; ++k)
                node.Least[k] = std::min(node.Least[k], nodes[static_cast<size_t>(below)].Least[k]);
    return at;
}

int32_t TAnchorBoxIndex::FirstHolding(const TClientAnchor& inner) const
{
    const TKeys keys = KeysOf(inner);
    // Each tree's boxes come before the next tree's: the first that answers
    // holds the first box.
    for (const TTree& tree : Trees)
        if (const int32_t found = FirstHoldingIn(tree, keys); found >= 0)
            return found;
    return -1;
}

int32_t TAnchorBoxIndex::FirstHoldingIn(const TTree& tree, const TKeys& keys) const
{
    int32_t best = -1;
    // The tree is about log2(boxes) deep: the stack holds two nodes a level.
    std::vector<int32_t> pending;
    if (tree.Root >= 0)
        pending.push_back(tree.Root);
    while (!pending.empty()) {
        const TNode& node = tree.Nodes[static_cast<size_t>(pending.back())];
        pending.pop_back();
        // A node holds the earliest position of its part, so nothing below it can beat a box
        // already found.
        if (best >= 0 && node.Position >= best)
            continue;
        bool reachable = true, holds = true;
        for (size_t k = 0; k < 4; ++k) {
            // Least is the smallest value of each key in the whole part. If one exceeds the
            // anchor's key, no box there can hold the anchor.
            reachable = reachable && node.Least[k] <= keys[k];
            holds = holds && node.Keys[k] <= keys[k];
        }
        if (!reachable)
            continue;
        // A removed box that would hold the anchor is no answer, but the search goes on below it,
        // where a later box may still be one.
        if (holds && RemovedAt[static_cast<size_t>(node.Position)] == 0) {
            best = node.Position;  // those below come later in the list
            continue;
        }
        // The part whose first box comes earlier is searched first.
        int32_t a = node.Below[0], b = node.Below[1];
        // The stack gives back the last one pushed, so the earlier part is moved to b. A hit there
        // lets the other part be skipped more often.
        if (a >= 0 && b >= 0 &&
            tree.Nodes[static_cast<size_t>(a)].Position < tree.Nodes[static_cast<size_t>(b)].Position)
            std::swap(a, b);
        for (const int32_t below : {a, b})
            if (below >= 0)
                pending.push_back(below);
    }
    return best;
}

TRadioGroups::TRadioGroups(const std::vector<TRadioRingEntry>& buttons)
{
    std::unordered_map<int32_t, const TRadioRingEntry*> byId;
    byId.reserve(buttons.size());
    // Of two buttons with the same id, the first in the list is the one links lead to.
    for (const TRadioRingEntry& e : buttons)
        byId.emplace(e.ObjId, &e);
    Places.reserve(buttons.size());
    for (const TRadioRingEntry& e : buttons) {
        if (!e.First || Places.count(e.ObjId))
            continue;
        // Each button is visited once: a ring that closes early, points
        // nowhere or runs into another group ends the walk.
        int32_t position = 0;
        // Buttons 1 (first), 2 and 3 linked in a ring get positions 1, 2 and 3 of group 1; the
        // link back to 1 ends the walk, since it leads to a first button. The emplace fails on a
        // button already placed, which stops a ring that never returns to its start.
        for (const TRadioRingEntry* at = &e; at && Places.emplace(at->ObjId, TPlace{e.ObjId, ++position}).second;) {
            const auto next = byId.find(at->NextId);
            at = next == byId.end() || next->second->First ? nullptr : next->second;
        }
    }
    // Buttons that no walk reached become groups of their own at position 1; emplace leaves those
    // already placed untouched.
    for (const TRadioRingEntry& e : buttons)
        Places.emplace(e.ObjId, TPlace{e.ObjId, 1});
}

int32_t TRadioGroups::First(int32_t objId) const
{
    const auto at = Places.find(objId);
    // An unknown id is its own first button, while Position gives 0 for it, a value no placed
    // button has.
    return at == Places.end() ? objId : at->second.First;
}

int32_t TRadioGroups::Position(int32_t objId) const
{
    const auto at = Places.find(objId);
    return at == Places.end() ? 0 : at->second.Position;
}

int32_t RadioGroupFirst(const std::vector<TRadioRingEntry>& buttons, int32_t objId)
{
    // Builds the groups of all buttons for a single answer; for several lookups over one list,
    // keep a TRadioGroups instead.
    return TRadioGroups(buttons).First(objId);
}

int32_t RadioGroupPosition(const std::vector<TRadioRingEntry>& buttons, int32_t objId)
{
    return TRadioGroups(buttons).Position(objId);
}

std::vector<bool> ParseMultiSelection(std::u16string_view text)
{
    std::vector<int32_t> numbers;
    int32_t largest = 0;
    size_t at = 0;
    // With <= a last item after a trailing comma, or the one item of an empty text, is still
    // visited; being empty, it is dropped below.
    while (at <= text.size()) {
        size_t end = text.find(u',', at);
        if (end == std::u16string_view::npos)
            end = text.size();
        std::string item;
        // White space goes wherever it stands, so "1 2" reads as 12. A character outside ASCII
        // becomes a question mark, which makes the whole item fail as a number.
        for (char16_t ch : text.substr(at, end - at))
            if (ch != u' ' && ch != u'\t' && ch != u'\r' && ch != u'\n')
                item.push_back(ch < 0x80 ? static_cast<char>(ch) : '?');
        int32_t n = 0;
        const auto [ptr, error] = std::from_chars(item.data(), item.data() + item.size(), n);
        // The item must be a number to its last character, so "3x" is dropped whole, as are zero,
        // negative and overflowing numbers. The upper limit also bounds the size of the vector
        // made below.
        if (!item.empty() && error == std::errc() && ptr == item.data() + item.size() && n > 0 &&
            static_cast<size_t>(n) <= MaxMultiSelection) {
            numbers.push_back(n);
            largest = std::max(largest, n);
        }
        at = end + 1;
    }
    // The numbers are 1-based and the result is as long as the largest: "1,3" gives true, false,
    // true. Repeated numbers do no harm, and a text without a valid number gives an empty vector.
    std::vector<bool> selected(static_cast<size_t>(largest), false);
    for (int32_t n : numbers)
        selected[static_cast<size_t>(n - 1)] = true;
    return selected;
}

} // namespace zv
