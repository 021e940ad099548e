/*
 * Edits the objects drawn on a sheet: reorders, deletes, re-anchors, describes and copies them,
 * and carries them along when cells are inserted, deleted or moved. The objects are the
 * patriarch's children after the first, so object index i sits at child i + 1 throughout.
 * TObjectAnchorIndex keeps sorted keys of the anchors, so that a range edit visits the objects it
 * can reach instead of the whole drawing. The range edits take that index and update records, tree
 * and index together; after other edits the index has to be told through its own methods.
 * Deletions return the blips the removed objects used.
 */
#include "drawing/sheetdrawing/DrawingEditing.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <unordered_set>

#include "core/ParameterNames.h"
#include "core/SheetLimits.h"
#include "core/ZuraVezException.h"
#include "drawing/officeart/OptRecord.h"
#include "drawing/officeart/ShapeOptions.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/DrawingImages.h"
#include "drawing/sheetdrawing/DrawingObjects.h"
#include "drawing/sheetdrawing/DrawingPictures.h"
#include "drawing/sheetdrawing/FormControls.h"
#include "drawing/officeart/SolverRecords.h"
#include "drawing/sheetdrawing/ObjRecord.h"
#include "drawing/sheetdrawing/ShapePropertiesBuilder.h"
#include "drawing/sheetdrawing/SheetDrawingBuilder.h"
#include "drawing/sheetdrawing/TxoRecord.h"
#include "platform/Exception.h"
#include "platform/Utf.h"

namespace zv {

// An object is either a shape container or a group whose first child is the group's own shape; the
// anchor is looked up on that shape. Null comes back for a record that is no container, for an
// empty group, and for a group whose first child is not a shape container.
const TEscherSpContainerRecord* AnchorShape(const TEscherRecord& top)
{
    if (const TEscherSpContainerRecord* shape = AsShapeContainer(top))
        return shape;
    if (!top.IsContainer())
        return nullptr;
    const auto& group = static_cast<const TEscherContainerRecord&>(top);
    return group.Children.Count() > 0 ? AsShapeContainer(*group.Children[0]) : nullptr;
}

namespace {

// With this behaviour an anchor stays where it is when rows or columns are inserted or deleted,
// and a range move does not take it along.
constexpr int32_t BehaviourFixed = 3;
// With this behaviour the first corner follows the cells and the object keeps its span;
// ShiftAnchorForRange treats the remaining non-fixed behaviours as sizing with the cells.
constexpr int32_t BehaviourMoveOnly = 2;
// Groups nested deeper are not described.
constexpr int32_t MaxEditedGroupDepth = 16;

// Null stands for "has no cell position": no shape, no image anchor, or an anchor in a chart
// sheet, which is not placed by cells. Callers test for null before reading rows and columns.
TEscherImageAnchorRecord* AnchorOf(const TEscherRecord& top)
{
    const TEscherSpContainerRecord* shape = AnchorShape(top);
    auto* anchor = shape ? dynamic_cast<TEscherImageAnchorRecord*>(shape->ClientAnchor) : nullptr;
    return anchor && !anchor->InChartSheet ? anchor : nullptr;
}

// Both corners have to lie within the range, borders included; an object that merely overlaps it
// does not count. Offsets inside the cells play no part.
bool Inside(const TClientAnchor& a, const TXlsCellRange& r)
{
    return a.Row1 >= r.Top && a.Row2 <= r.Bottom && a.Col1 >= r.Left && a.Col2 <= r.Right;
}

// The cells a range moved to (destRow, destCol) covers.
TXlsCellRange MoveDestination(const TXlsCellRange& range, int32_t destRow, int32_t destCol)
{
    // The size is kept: rows 2 to 4 moved to row 10 give a bottom of 4 + 10 - 2 = 12, so rows 10
    // to 12.
    return TXlsCellRange::Create(destRow, destCol, range.Bottom + destRow - range.Top,
                                 range.Right + destCol - range.Left);
}

// What a range move does with an object: it moves along when it lies in the
// range and is not fixed; it goes when the moved cells cover it; note boxes
// stay with their notes.
enum class TMoveFate { Stays, Moves, Covered };

// The order of the tests decides overlaps. When range and destination share cells, a movable
// object lying in both moves and is not counted as covered. A fixed object inside the destination
// is covered, even if it also lies in the source range.
TMoveFate MoveFateOf(const TEscherImageAnchorRecord& record, bool noteBox, const TXlsCellRange& range,
                     const TXlsCellRange& dest)
{
    if (noteBox)
        return TMoveFate::Stays;
    const TClientAnchor a = record.GetAnchor();
    if (record.GetBehaviour() != BehaviourFixed && Inside(a, range))
        return TMoveFate::Moves;
    return Inside(a, dest) ? TMoveFate::Covered : TMoveFate::Stays;
}

// One corner coordinate after cells [at, at + |count|) were inserted
// (count > 0) or deleted (count < 0): cells after them move; a corner in a
// deleted band goes to its start with no offset.
void ShiftCorner(int32_t& cell, int32_t& offset, int32_t at, int32_t count, int32_t last)
{
    if (count > 0) {
        // Inserting 2 rows at 5 takes a corner in row 5 to row 7 and leaves one in row 4. The
        // result stops at the sheet's last row or column, and the offset inside the cell is kept.
        if (cell >= at)
            cell = std::min(cell + count, last);
        return;
    }
    const int32_t gone = -count;
    // Deleting 3 rows at 5 removes rows 5, 6 and 7: a corner in row 9 goes to row 6 with its
    // offset, one in row 6 goes to row 5 with offset 0, and one in row 4 stays.
    if (cell >= at + gone) {
        cell -= gone;
    } else if (cell >= at) {
        cell = at;
        offset = 0;
    }
}

// Rows or columns of an anchor; sizing: the far corner follows the cells,
// else it keeps the object's size.
void ShiftSpan(int32_t& first, int32_t& firstOffset, int32_t& second, int32_t& secondOffset, int32_t at,
               int32_t count, int32_t last, bool sizing)
{
    // The first corner's old cell is needed later: an object that does not size moves its second
    // corner by just the distance the first one travelled.
    const int32_t before = first;
    ShiftCorner(first, firstOffset, at, count, last);
    if (sizing) {
        ShiftCorner(second, secondOffset, at, count, last);
    } else {
        // With 2 rows inserted at 5, an object over rows 3 to 8 keeps both corners here, as its
        // first corner did not move, while a sizing one would stretch to row 10. One over rows 6
        // to 8 becomes 8 to 10 either way. The clamp keeps the second corner on the sheet.
        second = std::clamp(second + (first - before), 0, last);
    }
    // The second corner may not come before the first. When both are put in the same cell, the
    // larger offset is taken so that the order also holds inside the cell.
    if (second < first) {
        second = first;
        secondOffset = std::max(secondOffset, firstOffset);
    }
}

std::u16string PathOf(const std::u16string& parent, int32_t position)
{
    // A path is a chain of child positions, each led by a backslash: position 3 below "\1" gives
    // "\1\3". An empty parent starts a path at the patriarch.
    return parent + u"\\" + Utf8ToUtf16(std::to_string(position));
}

// Fills everything but the path and the children, which NodeOf sets.
void ReadShape(const TShapeProperties& shape, TObjectPropertiesNode& node)
{
    node.ShapeId = static_cast<uint32_t>(shape.GetShapeId());
    node.ShapeType = shape.GetShapeType();
    node.FlipH = shape.GetFlipH();
    node.FlipV = shape.GetFlipV();
    node.Name = shape.GetShapeName();
    node.Hidden = !shape.GetVisible();
    node.Anchor = shape.GetAnchor();
    node.ObjType = shape.GetObjectType();
    node.Printed = shape.GetPrint();
    node.IsComment = node.ObjType == TObjRecord::OtComment;
    // System objects include comment boxes here, so IsComment has to be set before this line, and
    // comments are taken out of the answer.
    node.IsAutofilterArrow = shape.GetIsSystemObject() && !node.IsComment;
    node.Text = shape.GetText().GetText();
}

// A group's node is its own shape (the tree's first child) with the
// members below it.
TObjectPropertiesNode NodeOf(const TShapeProperties& shape, int32_t depth)
{
    TObjectPropertiesNode node;
    node.Path = shape.GetObjectPath();
    // A shape without children describes itself; for a group the first child supplies the node's
    // properties.
    if (shape.GetChildCount() == 0) {
        ReadShape(shape, node);
        return node;
    }
    // GetChild counts from 1. Child 1 is the group's own shape and is read into this node rather
    // than added below it; if it has children itself, the node keeps its default properties and
    // just its path is set.
    for (int32_t i = 1; i <= shape.GetChildCount(); ++i) {
        const TShapeProperties& child = *shape.GetChild(i);
        if (i == 1) {
            if (child.GetChildCount() == 0)
                ReadShape(child, node);
        } else if (depth < MaxEditedGroupDepth) {
            // Members are added while depth is below the limit, so recursion ends on very deep
            // nesting: a group at depth 16 still gets its own properties but no child nodes.
            node.Children.push_back(NodeOf(child, depth + 1));
        }
    }
    return node;
}

} // namespace

TDrawingEditor::TDrawingEditor(TEscherContainerRecord* root) : root_(root) {}

// Raises when there is no root or the root holds no patriarch, so callers can use the reference
// without a check. The child is looked up afresh on each call and nothing is cached.
TEscherSpgrContainerRecord& TDrawingEditor::Patriarch() const
{
    auto* patriarch = root_ ? root_->FindChild<TEscherSpgrContainerRecord>() : nullptr;
    if (!patriarch)
        RaiseXlsAdapterError(XlsErr::EscherLoadError);
    return *patriarch;
}

// The patriarch's own shape is not an object and is subtracted; a patriarch with no children gives
// 0, not -1.
int32_t TDrawingEditor::ObjectCount() const { return std::max(Patriarch().Children.Count() - 1, 0); }

// Guards the methods that must not ignore a bad index. The errors show the index counted from 1:
// index 5 among 3 objects is reported as 6, outside 1 to 3. An empty drawing has its own error, as
// no valid span could be named.
void TDrawingEditor::CheckIndex(int32_t i) const
{
    const int32_t count = ObjectCount();
    const std::u16string_view name = GetParameterName(TParameterKind::ObjectIndex);
    if (count == 0)
        RaiseZuraVezError(ZvErr::ParameterEmptyList, {name, int64_t{i} + 1});
    if (i < 0 || i >= count)
        RaiseZuraVezError(ZvErr::ParameterOutOfRange, {name, int64_t{i} + 1, int64_t{1}, int64_t{count}});
}

// Bad or equal indexes are ignored without an error, unlike in the methods that call CheckIndex.
// An anchor index built earlier is not told of the exchange.
void TDrawingEditor::SwapObjects(int32_t i, int32_t j)
{
    const int32_t count = ObjectCount();
    if (i < 0 || j < 0 || i >= count || j >= count || i == j)
        return;
    // The patriarch's own shape stands first.
    Patriarch().Children.Exchange(i + 1, j + 1);
}

// The objects between the two places shift by one to close the gap. An anchor index kept alongside
// needs the same from and to through TObjectAnchorIndex::Moved.
void TDrawingEditor::MoveObject(int32_t from, int32_t to)
{
    const int32_t count = ObjectCount();
    if (from < 0 || to < 0 || from >= count || to >= count || from == to)
        return;
    // The patriarch's own shape stands first.
    Patriarch().Children.Move(from + 1, to + 1);
}

// Gives the index the object would have after the reorder without moving it. Child order runs from
// back to front, so index 0 is the back and count - 1 the front.
int32_t TDrawingEditor::PlaceOfReorder(TReorder kind, int32_t i) const
{
    const int32_t count = ObjectCount();
    // A bad index comes back unchanged; MoveObject then sees from equal to to and does nothing.
    // The same happens to an object already at the end it is sent to.
    if (i < 0 || i >= count)
        return i;
    switch (kind) {
    case TReorder::ToBack:
        return 0;
    case TReorder::ToFront:
        return count - 1;
    case TReorder::Backward:
        return std::max(i - 1, 0);
    case TReorder::Forward:
        return std::min(i + 1, count - 1);
    }
    return i;
}

void TDrawingEditor::SendToBack(int32_t i) { MoveObject(i, PlaceOfReorder(TReorder::ToBack, i)); }

void TDrawingEditor::BringToFront(int32_t i) { MoveObject(i, PlaceOfReorder(TReorder::ToFront, i)); }

void TDrawingEditor::SendBackward(int32_t i) { MoveObject(i, PlaceOfReorder(TReorder::Backward, i)); }

void TDrawingEditor::BringForward(int32_t i) { MoveObject(i, PlaceOfReorder(TReorder::Forward, i)); }

// The child number counts the patriarch's own shape, so it is the object index plus 1 and must be
// at least 1. Blips are appended, which lets a caller gather several removals in one list.
void TDrawingEditor::RemoveTopLevel(int32_t child, std::vector<int32_t>& blips)
{
    TEscherSpgrContainerRecord& patriarch = Patriarch();
    // Uses and size both have to be read while the record exists, since Delete ends its life.
    const std::vector<int32_t> uses = BlipUses(*patriarch.Children[child]);
    blips.insert(blips.end(), uses.begin(), uses.end());
    // Only the object is measured: summing the patriarch again would make
    // deleting objects one by one cost the square of their count.
    const int64_t size = patriarch.Children[child]->TotalSizeNoSplit();
    patriarch.Children.Delete(child);
    ChangeEscherLengths(patriarch, -size);
}

std::vector<int32_t> TDrawingEditor::DeleteObject(int32_t i)
{
    CheckIndex(i);
    std::vector<int32_t> blips;
    RemoveTopLevel(i + 1, blips);
    return blips;
}

// Removes the top-level objects named by address; addresses that are not children of the patriarch
// are passed over. An empty set removes nothing. The blips come back in drawing order, with
// repeats kept.
std::vector<int32_t> TDrawingEditor::DeleteObjects(const std::unordered_set<const TEscherRecord*>& objects)
{
    TEscherSpgrContainerRecord& patriarch = Patriarch();
    TEscherRecordList& children = patriarch.Children;
    std::vector<int32_t> blips;
    if (objects.size() == 1) {
        // One object, as a comment deleted: found by its address.
        if (const int32_t at = children.IndexOf(*objects.begin()); at >= 1)
            RemoveTopLevel(at, blips);
        return blips;
    }
    // The kept move up in order, the removed gather at the end and are freed
    // from the last, so that no removal shifts the rest.
    int32_t kept = 1;
    // With children P A B C D and A and C to go, B changes places with A, then D with A's
    // neighbour C's place before it: the kept ones end as P B D, and the rest are deleted from the
    // end. Each child is tested before an exchange touches its place, so none is skipped or seen
    // twice.
    for (int32_t i = 1; i < children.Count(); ++i) {
        if (objects.contains(children[i])) {
            const std::vector<int32_t> uses = BlipUses(*children[i]);
            blips.insert(blips.end(), uses.begin(), uses.end());
            continue;
        }
        if (i != kept)
            children.Exchange(kept, i);
        ++kept;
    }
    for (int32_t i = children.Count() - 1; i >= kept; --i)
        children.Delete(i);
    // Here the whole patriarch is measured once for the batch, instead of once for each object
    // removed.
    RefreshEscherLengths(patriarch);
    return blips;
}

// Answers for direct children of the patriarch. A shape inside a group, the patriarch's own shape
// at position 0, and a container elsewhere all give -1.
int32_t TDrawingEditor::ObjectIndexOf(const TEscherContainerRecord& container) const
{
    const int32_t at = Patriarch().Children.IndexOf(&container);
    return at >= 1 ? at - 1 : -1;
}

// Deletes a container at any depth, where DeleteObject takes top-level objects. The path serves
// just for the error text. After the call the container reference is dead, and so is its group
// when the group had to go.
std::vector<int32_t> TDrawingEditor::DeleteContainer(const TEscherContainerRecord& container, std::u16string_view path)
{
    const TEscherContainerRecord* target = &container;
    TEscherContainerRecord* parent = container.Parent;
    // A group without its own shape is no group: the group goes.
    if (parent && parent != &Patriarch() && dynamic_cast<TEscherSpgrContainerRecord*>(parent) &&
        parent->Children.IndexOf(&container) == 0) {
        // The switch goes up one level: the group becomes what is deleted and its own parent the
        // list it is deleted from. The patriarch is excluded above, so its first shape cannot take
        // the whole drawing with it.
        target = parent;
        parent = parent->Parent;
    }
    const int32_t at = parent ? parent->Children.IndexOf(target) : -1;
    // Refuses a container that has no parent, one that its parent does not list, and the
    // patriarch's own shape.
    if (at < 0 || (parent == &Patriarch() && at == 0))
        RaiseXlsAdapterError(XlsErr::ObjectPathNotFound, {std::u16string(path)});
    std::vector<int32_t> blips = BlipUses(*target);
    const int64_t size = target->TotalSizeNoSplit();
    parent->Children.Delete(at);
    ChangeEscherLengths(*parent, -size);
    return blips;
}

// Raises for an object with no cell anchor, including one in a chart sheet. The record is written
// directly; where an anchor index is in use, TObjectAnchorIndex::SetAnchor changes record and keys
// together.
void TDrawingEditor::SetObjectAnchor(int32_t i, const TClientAnchor& anchor)
{
    CheckIndex(i);
    TEscherImageAnchorRecord* record = AnchorOf(*Patriarch().Children[i + 1]);
    if (!record)
        RaiseXlsAdapterError(XlsErr::EscherLoadError);
    record->SetAnchor(anchor);
}

TObjectPropertiesNode TDrawingEditor::GetObjectProperties(int32_t i) const
{
    CheckIndex(i);
    const auto* object = dynamic_cast<const TEscherContainerRecord*>(Patriarch().Children[i + 1]);
    // A child that is no container has no shape properties to build; its node carries the path and
    // defaults.
    if (!object) {
        TObjectPropertiesNode node;
        node.Path = PathOf(u"", i + 1);
        return node;
    }
    return NodeOf(*BuildShapeProperties(*object, PathOf(u"", i + 1)), 0);
}

TObjectPropertiesNode TDrawingEditor::GetObjectProperties(const TEscherContainerRecord& container) const
{
    return NodeOf(*BuildShapeProperties(container, GetObjectPath(container)), 0);
}

// Walks from the container up to the patriarch, putting each position in front of the path so far.
// The second object's path is "\2", as the patriarch's own shape holds position 0. The result is
// empty for the patriarch itself, for a container not below it, and for nesting past the depth
// limit.
std::u16string TDrawingEditor::GetObjectPath(const TEscherContainerRecord& container) const
{
    const TEscherSpgrContainerRecord& patriarch = Patriarch();
    std::u16string path;
    const TEscherRecord* at = &container;
    for (int32_t depth = 0; at != &patriarch; ++depth) {
        const TEscherContainerRecord* parent = at->Parent;
        const int32_t position = parent ? parent->Children.IndexOf(at) : -1;
        if (position < 0 || depth > MaxEditedGroupDepth)
            return {};
        path = PathOf({}, position) + path;
        at = parent;
    }
    return path;
}

// Goes through every object and needs no index; the method of the same name in TObjectAnchorIndex
// gives its answer from sorted keys. Fixed objects are reported too.
std::vector<int32_t> TDrawingEditor::FindObjectsInRange(const TXlsCellRange& range) const
{
    std::vector<int32_t> found;
    const TEscherSpgrContainerRecord& patriarch = Patriarch();
    for (int32_t i = 1; i < patriarch.Children.Count(); ++i)
        if (const TEscherImageAnchorRecord* anchor = AnchorOf(*patriarch.Children[i]);
            anchor && Inside(anchor->GetAnchor(), range))
            found.push_back(i - 1);
    return found;
}

namespace {

// One anchor after rows inserted above the range's top row and columns left
// of its left column (negative counts: deleted), as InsertRange moves it.
void ShiftAnchorForRange(TEscherImageAnchorRecord& record, const TXlsCellRange& range, int32_t rowCount,
                         int32_t colCount)
{
    // A fixed object is left before its anchor is written, so its stored fields stay exactly as
    // they are.
    if (record.GetBehaviour() == BehaviourFixed)
        return;
    const bool sizing = record.GetBehaviour() != BehaviourMoveOnly;
    TClientAnchor a = record.GetAnchor();
    // The offsets are read into locals because ShiftCorner changes them by reference while the
    // anchor offers them through getters and setters; they are put back before the anchor is
    // written.
    int32_t dx1 = a.GetDx1(), dy1 = a.GetDy1(), dx2 = a.GetDx2(), dy2 = a.GetDy2();
    // Rows move only under the range's columns, columns beside its rows.
    if (rowCount != 0 && a.Col1 >= range.Left && a.Col2 <= range.Right)
        ShiftSpan(a.Row1, dy1, a.Row2, dy2, range.Top, rowCount, MaxRow(), sizing);
    if (colCount != 0 && a.Row1 >= range.Top && a.Row2 <= range.Bottom)
        ShiftSpan(a.Col1, dx1, a.Col2, dx2, range.Left, colCount, MaxColumn(), sizing);
    a.SetDx1(dx1);
    a.SetDy1(dy1);
    a.SetDx2(dx2);
    a.SetDy2(dy2);
    record.SetAnchor(a);
}

} // namespace

namespace {

// Counters shared by all indexes of the process. They merely add up and order no other memory, so
// relaxed access is enough.
std::atomic<uint64_t> anchorIndexVisits{0};
std::atomic<uint64_t> anchorIndexReadings{0};

void CountAnchorIndexVisit() { anchorIndexVisits.fetch_add(1, std::memory_order_relaxed); }

// The record's stored place, to see whether an edit changed it.
std::array<int32_t, 9> StoredPlace(const TEscherImageAnchorRecord& r)
{
    // These are the raw fields, not the anchor GetAnchor returns, so a change in how the record is
    // stored shows even when both read the same.
    return {r.Flags, r.Row1, r.Dy1, r.Col1, r.Dx1, r.Row2, r.Dy2, r.Col2, r.Dx2};
}

} // namespace

uint64_t AnchorIndexVisits() { return anchorIndexVisits.load(std::memory_order_relaxed); }
uint64_t AnchorIndexReadings() { return anchorIndexReadings.load(std::memory_order_relaxed); }

namespace {

using TAnchorKeys = std::vector<std::pair<int32_t, size_t>>;

// Keys are pairs of row or column and object number, sorted by both, so objects sharing a row have
// distinct entries. The binary search relies on the list being sorted on entry and leaves it so.
void InsertAnchorKey(TAnchorKeys& keys, int32_t key, size_t slot)
{
    const std::pair<int32_t, size_t> item{key, slot};
    keys.insert(std::lower_bound(keys.begin(), keys.end(), item), item);
}

// Needs the very key the entry was stored with; with another value the entry is not found and
// stays. That is why keys are taken out before the cached place is changed.
void EraseAnchorKey(TAnchorKeys& keys, int32_t key, size_t slot)
{
    const std::pair<int32_t, size_t> item{key, slot};
    if (const auto at = std::lower_bound(keys.begin(), keys.end(), item); at != keys.end() && *at == item)
        keys.erase(at);
}

// The keys from the first at or after the place take their new values and
// are sorted again: an edit at the place changes no key before it.
template <class TKeyOf>
void RekeyAnchorsFrom(TAnchorKeys& keys, int32_t place, TKeyOf keyOf)
{
    // Number 0 is the smallest, so the search lands on the first entry of that row or column. Keys
    // from there on stay at or after the place when cells shift, so sorting this tail is enough.
    const auto first = std::lower_bound(keys.begin(), keys.end(), std::pair<int32_t, size_t>{place, 0});
    bool sorted = true;
    for (auto at = first; at != keys.end(); ++at) {
        at->first = keyOf(at->second);
        // A uniform shift mostly keeps the order, so the sort is run just when a neighbouring pair
        // is found out of order.
        sorted = sorted && (at == first || *(at - 1) <= *at);
    }
    if (!sorted)
        std::sort(first, keys.end());
}

} // namespace

// Reads every anchor once. A slot is an object's place in drawing order, while a number is its
// lasting name in the key lists; keeping them apart lets objects change slots without touching
// keys. Objects without a cell anchor get a slot too, to keep slots in step with the children, but
// no key.
TObjectAnchorIndex::TObjectAnchorIndex(TEscherContainerRecord* root) : root_(root)
{
    anchorIndexReadings.fetch_add(1, std::memory_order_relaxed);
    const TEscherSpgrContainerRecord& patriarch = TDrawingEditor(root).PatriarchOf();
    const int32_t count = patriarch.Children.Count();
    slots_.resize(static_cast<size_t>(std::max(count - 1, 0)));
    // Each slot's number is the slot itself until objects move.
    numbers_.resize(slots_.size());
    slotOfNumber_.resize(slots_.size());
    for (size_t slot = 0; slot < slots_.size(); ++slot) {
        numbers_[slot] = slotOfNumber_[slot] = slot;
        TPlaced& placed = slots_[slot];
        placed.Top = patriarch.Children[static_cast<int32_t>(slot) + 1];
        placed.Anchor = AnchorOf(*placed.Top);
        Read(slot);
        if (!placed.Anchor)
            continue;
        // An odd record reads differently from how it is stored, so writing it back could change
        // it even where the edit leaves its cells alone. Such records stay out of the sorted lists
        // and are looked at on each edit.
        if (placed.Odd) {
            odd_.insert(slot);
            continue;
        }
        byRow1_.emplace_back(placed.Row1, slot);
        // Fixed objects are keyed by first row, for searches, but not among the movers.
        if (placed.Moves) {
            moversByLastRow_.emplace_back(placed.Row2, slot);
            moversByLastCol_.emplace_back(placed.Col2, slot);
        }
    }
    // Objects added row by row come in order: a look costs less than a sort.
    for (TKeyed* keys : {&byRow1_, &moversByLastRow_, &moversByLastCol_})
        if (!std::is_sorted(keys->begin(), keys->end()))
            std::sort(keys->begin(), keys->end());
    // Marks begin empty: each slot is live until Remove marks it.
    live_.Reset(slots_.size());
}

// A cheap test of whether the index can still belong to this drawing: same root and same number of
// objects. Order and anchors are not compared, so reorders and anchor changes have to be reported
// through Moved and SetAnchor.
bool TObjectAnchorIndex::Stands(const TEscherContainerRecord* root) const
{
    if (!root || root != root_)
        return false;
    const auto* patriarch = root->FindChild<TEscherSpgrContainerRecord>();
    return patriarch && static_cast<size_t>(std::max(patriarch->Children.Count() - 1, 0)) == live_.LiveCount();
}

// For an object just added as the patriarch's last child, since the new slot is the last one.
void TObjectAnchorIndex::Append(const TEscherRecord& top)
{
    TPlaced placed;
    placed.Top = &top;
    placed.Anchor = AnchorOf(top);
    // The new number is the next unused one and may be larger than the slot, because numbers of
    // removed objects remain until CloseGaps renumbers. Each push takes its size before the other
    // list grows.
    numbers_.push_back(slotOfNumber_.size());
    slotOfNumber_.push_back(slots_.size());
    slots_.push_back(placed);
    live_.Append();
    Read(slots_.size() - 1);
    // Place takes the keys from the cached values, so Read has to come first.
    Place(slots_.size() - 1);
}

void TObjectAnchorIndex::CloseGaps()
{
    if (!live_.HasMarks())
        return;
    // Removed slots hold no keys: the live slots close up, each number
    // following its slot, and the keys stay as they are.
    size_t to = 0;
    // Closing up runs in place, as to is never ahead of from. With slot 1 of four removed, slots 2
    // and 3 become 1 and 2 but keep numbers 2 and 3, and slotOfNumber_ now leads from those to the
    // new slots.
    for (size_t from = 0; from < slots_.size(); ++from) {
        if (live_.IsMarked(from))
            continue;
        if (to != from) {
            slots_[to] = slots_[from];
            numbers_[to] = numbers_[from];
        }
        slotOfNumber_[numbers_[to]] = to;
        ++to;
    }
    slots_.resize(to);
    numbers_.resize(to);
    live_.Reset(to);
    // Numbers of objects gone are many: each live slot takes its slot's
    // number again, and the keys, renumbered, are sorted again.
    if (slotOfNumber_.size() <= 2 * to + 16)
        return;
    std::vector<size_t> renumbered(slotOfNumber_.size(), 0);
    for (size_t slot = 0; slot < to; ++slot) {
        renumbered[numbers_[slot]] = slot;
        numbers_[slot] = slot;
    }
    slotOfNumber_.resize(to);
    for (size_t slot = 0; slot < to; ++slot)
        slotOfNumber_[slot] = slot;
    for (TKeyed* keys : {&byRow1_, &moversByLastRow_, &moversByLastCol_}) {
        for (auto& key : *keys)
            key.second = renumbered[key.second];
        std::sort(keys->begin(), keys->end());
    }
    std::set<size_t> odd;
    for (const size_t number : odd_)
        odd.insert(renumbered[number]);
    odd_ = std::move(odd);
}

// Mirrors MoveObject and takes the same positions, counted among live objects. Positions that
// MoveObject would ignore are ignored here as well.
void TObjectAnchorIndex::Moved(int32_t from, int32_t to)
{
    if (from == to || from < 0 || to < 0 || static_cast<size_t>(std::max(from, to)) >= live_.LiveCount())
        return;
    // Positions equal slots only when no removed slots lie between, so the gaps are closed first.
    CloseGaps();
    const auto a = static_cast<size_t>(from), b = static_cast<size_t>(to);
    // The slots of the span turn with their numbers; the keys, which hold
    // the numbers, stay as they are.
    const size_t first = std::min(a, b), last = std::max(a, b) + 1;
    // Moving 1 to 3 turns A B C D into A C D B by rotating slots 1 to 3 about 2; moving 3 to 1
    // gives A D B C by rotating them about 3.
    const size_t middle = a < b ? a + 1 : a;
    std::rotate(slots_.begin() + static_cast<std::ptrdiff_t>(first), slots_.begin() + static_cast<std::ptrdiff_t>(middle),
                slots_.begin() + static_cast<std::ptrdiff_t>(last));
    std::rotate(numbers_.begin() + static_cast<std::ptrdiff_t>(first),
                numbers_.begin() + static_cast<std::ptrdiff_t>(middle),
                numbers_.begin() + static_cast<std::ptrdiff_t>(last));
    for (size_t slot = first; slot < last; ++slot)
        slotOfNumber_[numbers_[slot]] = slot;
}

// Finds the slot through the row the record has now. A record whose row was changed without
// telling the index is therefore looked for under the wrong key, and the answer is false. The slot
// is set just on success.
bool TObjectAnchorIndex::SlotOf(const TEscherRecord& top, size_t& slot) const
{
    const TEscherImageAnchorRecord* anchor = AnchorOf(top);
    if (!anchor)
        return false;
    const int32_t row1 = anchor->GetAnchor().Row1;
    // Several objects may start in one row, so all entries of that row are compared, by object and
    // by anchor address.
    for (auto at = std::lower_bound(byRow1_.begin(), byRow1_.end(), std::pair<int32_t, size_t>{row1, 0});
         at != byRow1_.end() && at->first == row1; ++at)
        if (const size_t held = SlotOfNumber(at->second); slots_[held].Top == &top && slots_[held].Anchor == anchor) {
            slot = held;
            return true;
        }
    for (const size_t odd : odd_)
        if (const size_t held = SlotOfNumber(odd); slots_[held].Top == &top && slots_[held].Anchor == anchor) {
            slot = held;
            return true;
        }
    return false;
}

// All or nothing: slots are gathered first, and one null, unknown or anchorless object gives false
// with the index unchanged. Call it while the objects still exist, as their anchors are read to
// find them.
bool TObjectAnchorIndex::Forget(const std::unordered_set<const TEscherRecord*>& tops)
{
    std::vector<size_t> going;
    going.reserve(tops.size());
    for (const TEscherRecord* top : tops) {
        size_t slot = 0;
        if (!top || !SlotOf(*top, slot))
            return false;
        going.push_back(slot);
    }
    std::sort(going.begin(), going.end());
    if (std::adjacent_find(going.begin(), going.end()) != going.end())
        return false;
    Remove(going);
    return true;
}

// Writes the anchor in every case; false tells that the index does not hold the object and so has
// not followed. keysMoved reports whether key lists had to change.
bool TObjectAnchorIndex::SetAnchor(const TEscherRecord& top, TEscherImageAnchorRecord& record,
                                   const TClientAnchor& anchor, bool& keysMoved)
{
    keysMoved = false;
    size_t slot = 0;
    // The slot is looked up before the write, because the search uses the row the record still
    // has.
    const bool held = AnchorOf(top) == &record && SlotOf(top, slot);
    const TPlaced before = held ? slots_[slot] : TPlaced();
    record.SetAnchor(anchor);
    if (!held)
        return false;
    Read(slot);
    const TPlaced now = slots_[slot];
    // The first column is in no key list; a change to it alone is already taken in by Read. The
    // other values decide where, or whether, the object is keyed.
    keysMoved = now.Row1 != before.Row1 || now.Row2 != before.Row2 || now.Col2 != before.Col2 ||
                now.Moves != before.Moves || now.Odd != before.Odd;
    if (keysMoved) {
        // Out by the keys it had, in by those it has.
        slots_[slot] = before;
        Unplace(slot);
        slots_[slot] = now;
        Place(slot);
    }
    return true;
}

// Refreshes the cached place from the record and leaves the key lists alone. A caller with keys in
// place has to take them out before, or bring them up to date after.
void TObjectAnchorIndex::Read(size_t slot)
{
    TPlaced& p = slots_[slot];
    if (!p.Anchor)
        return;
    const TEscherImageAnchorRecord& r = *p.Anchor;
    const TClientAnchor a = r.GetAnchor();
    // Read anchors run downwards and rightwards: the last row and column
    // are the second corner's.
    p.Row1 = a.Row1;
    p.Row2 = a.Row2;
    p.Col1 = a.Col1;
    p.Col2 = a.Col2;
    p.Moves = r.GetBehaviour() != BehaviourFixed;
    // Setting the anchor it reads writes a record stored as read back
    // unchanged, so an edit that leaves its place alone may pass it by.
    p.Odd = !(a.Row1 == r.Row1 && a.Row2 == r.Row2 && a.Col1 == r.Col1 && a.Col2 == r.Col2 && a.GetDx1() == r.Dx1 &&
              a.GetDy1() == r.Dy1 && a.GetDx2() == r.Dx2 && a.GetDy2() == r.Dy2 &&
              (static_cast<int32_t>(a.AnchorType) & 0xFFFF) == r.Flags);
}

// Enters a slot under its number according to the cached values: odd ones in their set alone, the
// others by first row, and movers by last row and column as well.
void TObjectAnchorIndex::Place(size_t slot)
{
    const TPlaced& p = slots_[slot];
    if (!p.Anchor)
        return;
    const size_t number = numbers_[slot];
    if (p.Odd) {
        odd_.insert(number);
        return;
    }
    InsertAnchorKey(byRow1_, p.Row1, number);
    if (p.Moves) {
        InsertAnchorKey(moversByLastRow_, p.Row2, number);
        InsertAnchorKey(moversByLastCol_, p.Col2, number);
    }
}

// The reverse of Place, working from the cached values, which must still be those it was placed
// with. The record itself is not read, so it may already be gone.
void TObjectAnchorIndex::Unplace(size_t slot)
{
    const TPlaced& p = slots_[slot];
    if (!p.Anchor)
        return;
    const size_t number = numbers_[slot];
    if (p.Odd) {
        odd_.erase(number);
        return;
    }
    EraseAnchorKey(byRow1_, p.Row1, number);
    if (p.Moves) {
        EraseAnchorKey(moversByLastRow_, p.Row2, number);
        EraseAnchorKey(moversByLastCol_, p.Col2, number);
    }
}

bool TObjectAnchorIndex::IsNoteBox(size_t slot) const
{
    const TPlaced& p = slots_[slot];
    // A negative value means not asked yet. The answer is kept in the slot, so the record is asked
    // once at most.
    if (p.NoteBox < 0)
        p.NoteBox = p.Anchor && p.Anchor->IsNoteBox() ? 1 : 0;
    return p.NoteBox > 0;
}

// Takes slots out without closing them up, so the slot numbers a caller holds stay valid until
// CloseGaps. It does not read the records, which lets the range edits call it after the objects
// were deleted.
void TObjectAnchorIndex::Remove(const std::vector<size_t>& going)
{
    // A few keys are erased one by one. For more than eight, each erase shifting the rest of its
    // list would cost more than one pass that filters each list.
    if (going.size() <= 8) {
        for (const size_t slot : going)
            Unplace(slot);
    } else {
        std::unordered_set<size_t> gone;
        for (const size_t slot : going)
            gone.insert(numbers_[slot]);
        const auto isGone = [&gone](const std::pair<int32_t, size_t>& k) { return gone.count(k.second) > 0; };
        std::erase_if(byRow1_, isGone);
        std::erase_if(moversByLastRow_, isGone);
        std::erase_if(moversByLastCol_, isGone);
        for (const size_t slot : going)
            odd_.erase(numbers_[slot]);
    }
    for (const size_t slot : going) {
        slots_[slot].Anchor = nullptr;
        live_.Mark(slot);
    }
}

// Brings the index in line after cells were shifted at row and column; -1 means that direction did
// not change. The changed slots must include all whose record was altered, since the new keys come
// from what is read again here.
void TObjectAnchorIndex::FollowShift(const std::vector<size_t>& going, const std::vector<size_t>& changed,
                                     int32_t row, int32_t col)
{
    Remove(going);
    std::vector<size_t> wereOdd;
    for (const size_t slot : changed) {
        if (slots_[slot].Odd) {
            // The number leaves the odd set before Read, which may find the record no longer odd
            // once it has been rewritten.
            odd_.erase(numbers_[slot]);
            wereOdd.push_back(slot);
        }
        // A record stored as read stays so: only the keys change.
        Read(slot);
    }
    if (row >= 0) {
        RekeyAnchorsFrom(byRow1_, row, [this](size_t number) { return slots_[SlotOfNumber(number)].Row1; });
        RekeyAnchorsFrom(moversByLastRow_, row, [this](size_t number) { return slots_[SlotOfNumber(number)].Row2; });
    }
    if (col >= 0)
        RekeyAnchorsFrom(moversByLastCol_, col, [this](size_t number) { return slots_[SlotOfNumber(number)].Col2; });
    // These go in last, one by one: they had no entries for the rekeying to update, and insertion
    // needs sorted lists. Place puts them back in the odd set if they are still odd.
    for (const size_t slot : wereOdd)
        Place(slot);
}

// Gives the slots an insertion or deletion at the row or column may shift; -1 leaves a direction
// out. An object ending before the place has both corners before it and cannot change. The result
// is in drawing order, without repeats where both directions found the same object.
std::vector<size_t> TObjectAnchorIndex::Reached(int32_t row, int32_t col) const
{
    std::vector<size_t> slots;
    // A corner at or after the place moves: the last row (column) is there.
    const auto from = [](const TKeyed& keys, int32_t place) {
        return std::lower_bound(keys.begin(), keys.end(), std::pair<int32_t, size_t>{place, 0});
    };
    if (row >= 0)
        for (auto at = from(moversByLastRow_, row); at != moversByLastRow_.end(); ++at)
            slots.push_back(SlotOfNumber(at->second));
    if (col >= 0)
        for (auto at = from(moversByLastCol_, col); at != moversByLastCol_.end(); ++at)
            slots.push_back(SlotOfNumber(at->second));
    // Odd records are added whatever their cells, as writing them may change how they are stored.
    // Fixed ones are left out, since a shift does not write them.
    for (const size_t odd : odd_)
        if (const size_t slot = SlotOfNumber(odd); slots_[slot].Moves)
            slots.push_back(slot);
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    return slots;
}

// Appends to what the list holds, so answers can be gathered. Odd objects come along regardless of
// their row, and repeats are possible: callers test the anchor themselves and sort out doubles.
void TObjectAnchorIndex::StartingIn(int32_t top, int32_t bottom, std::vector<size_t>& slots) const
{
    if (top <= bottom)
        for (auto at = std::lower_bound(byRow1_.begin(), byRow1_.end(), std::pair<int32_t, size_t>{top, 0});
             at != byRow1_.end() && at->first <= bottom; ++at)
            slots.push_back(SlotOfNumber(at->second));
    for (const size_t odd : odd_)
        slots.push_back(SlotOfNumber(odd));
}

std::vector<int32_t> TObjectAnchorIndex::FindObjectsInRange(const TXlsCellRange& range) const
{
    std::vector<size_t> slots;
    // An object inside the range has to start in its rows, so the first-row keys give every
    // candidate; last row and columns are then tested from the cached values.
    StartingIn(range.Top, range.Bottom, slots);
    std::vector<int32_t> found;
    for (const size_t slot : slots) {
        CountAnchorIndexVisit();
        const TPlaced& p = slots_[slot];
        if (p.Row1 >= range.Top && p.Row2 <= range.Bottom && p.Col1 >= range.Left && p.Col2 <= range.Right)
            found.push_back(PositionOf(slot));
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

namespace {

// The objects at the positions (0-based, ascending) leave the patriarch,
// the blips they named gathered in drawing order.
void RemoveObjectsAtPositions(TEscherSpgrContainerRecord& patriarch, const std::vector<int32_t>& positions,
                              std::vector<int32_t>& blips)
{
    // The first pass runs forwards while all objects are in place, so the positions hold and the
    // blips keep drawing order.
    for (const int32_t at : positions) {
        const std::vector<int32_t> uses = BlipUses(*patriarch.Children[at + 1]);
        blips.insert(blips.end(), uses.begin(), uses.end());
    }
    // From the last: no removal shifts the ones still to go. Each object
    // alone is measured.
    for (auto at = positions.rbegin(); at != positions.rend(); ++at) {
        const int64_t size = patriarch.Children[*at + 1]->TotalSizeNoSplit();
        patriarch.Children.Delete(*at + 1);
        ChangeEscherLengths(patriarch, -size);
    }
}

} // namespace

void TDrawingEditor::InsertRange(const TXlsCellRange& range, int32_t rowCount, int32_t colCount,
                                 TObjectAnchorIndex& index, TRangeEditChanges& changes)
{
    // Called for its check: without a patriarch it raises before a record is changed.
    Patriarch();
    // No row or column is numbered -1, so it can tell the index that this direction is untouched.
    const int32_t row = rowCount != 0 ? range.Top : -1, col = colCount != 0 ? range.Left : -1;
    std::vector<size_t> changed;
    for (const size_t slot : index.Reached(row, col)) {
        CountAnchorIndexVisit();
        TEscherImageAnchorRecord& record = *index.slots_[slot].Anchor;
        const auto before = StoredPlace(record);
        ShiftAnchorForRange(record, range, rowCount, colCount);
        // Just records whose stored fields differ are reported as moved; being reached is not
        // enough, as an object may lie beside the range's columns or rows.
        if (StoredPlace(record) != before)
            changed.push_back(slot);
    }
    index.FollowShift({}, changed, row, col);
    for (const size_t slot : changed)
        changes.Moved.push_back(index.PositionOf(slot));
}

// Objects the range takes with it are deleted and the others shifted. Removed lists positions as
// they were before the deletion, Moved those after it, and the blips of the deleted objects are
// returned.
std::vector<int32_t> TDrawingEditor::DeleteRange(const TXlsCellRange& range, int32_t rowCount, int32_t colCount,
                                                 TObjectAnchorIndex& index, TRangeEditChanges& changes)
{
    TEscherSpgrContainerRecord& patriarch = Patriarch();
    // The objects inside go together, and those after the range close up:
    // the others keep their places.
    const int32_t row = rowCount != 0 ? range.Top : -1, col = colCount != 0 ? range.Left : -1;
    // Two searches are needed: an object inside the range may fail to be among those shifted, and
    // one to be shifted may start outside the range. Sorting and dropping repeats ensures that
    // none is shifted twice.
    std::vector<size_t> slots = index.Reached(row, col);
    index.StartingIn(range.Top, range.Bottom, slots);
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    std::vector<size_t> going, changed;
    for (const size_t slot : slots) {
        CountAnchorIndexVisit();
        TEscherImageAnchorRecord* anchor = index.slots_[slot].Anchor;
        if (!anchor)
            continue;
        if (anchor->IsInsideRange(range)) {
            going.push_back(slot);
            continue;
        }
        const auto before = StoredPlace(*anchor);
        // The counts are given as positive numbers and negated, as ShiftAnchorForRange takes
        // deletions as negative.
        ShiftAnchorForRange(*anchor, range, -rowCount, -colCount);
        if (StoredPlace(*anchor) != before)
            changed.push_back(slot);
    }
    std::vector<int32_t> positions;
    // Positions have to be taken before FollowShift marks the slots as removed, since they must
    // match the children still in the patriarch.
    for (const size_t slot : going)
        positions.push_back(index.PositionOf(slot));
    std::vector<int32_t> blips;
    RemoveObjectsAtPositions(patriarch, positions, blips);
    index.FollowShift(going, changed, row, col);
    for (const size_t slot : changed)
        changes.Moved.push_back(index.PositionOf(slot));
    changes.Removed.insert(changes.Removed.end(), positions.begin(), positions.end());
    return blips;
}

// Tells beforehand which objects MoveRange would remove, and changes nothing. Both decide through
// MoveFateOf, so a change to the rules there keeps the two in agreement.
std::vector<int32_t> TDrawingEditor::FindObjectsCoveredByMove(const TXlsCellRange& range, int32_t destRow,
                                                              int32_t destCol, const TObjectAnchorIndex& index) const
{
    Patriarch();
    const TXlsCellRange dest = MoveDestination(range, destRow, destCol);
    std::vector<size_t> slots;
    // A covered object lies wholly in the destination and so starts in its rows; the source range
    // need not be searched.
    index.StartingIn(dest.Top, dest.Bottom, slots);
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    std::vector<int32_t> covered;
    for (const size_t slot : slots) {
        CountAnchorIndexVisit();
        const TEscherImageAnchorRecord* record = index.slots_[slot].Anchor;
        if (record && MoveFateOf(*record, index.IsNoteBox(slot), range, dest) == TMoveFate::Covered)
            covered.push_back(index.PositionOf(slot));
    }
    return covered;
}

std::vector<int32_t> TDrawingEditor::MoveRange(const TXlsCellRange& range, int32_t destRow, int32_t destCol,
                                               TObjectAnchorIndex& index, TRangeEditChanges& changes)
{
    TEscherSpgrContainerRecord& patriarch = Patriarch();
    // Rows 2 to 4 moved to row 10 give a distance of 8, so an object over rows 3 to 4 lands on
    // rows 11 to 12. Either distance may be negative.
    const int32_t rows = destRow - range.Top, cols = destCol - range.Left;
    const TXlsCellRange dest = MoveDestination(range, destRow, destCol);
    // Only objects inside the range move, only those inside the
    // destination are covered.
    std::vector<size_t> slots;
    index.StartingIn(range.Top, range.Bottom, slots);
    index.StartingIn(dest.Top, dest.Bottom, slots);
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    std::vector<size_t> going, moved;
    // The slots were gathered before anything moved, so an object that lands in the destination is
    // not met again and taken for covered.
    for (const size_t slot : slots) {
        CountAnchorIndexVisit();
        TEscherImageAnchorRecord* record = index.slots_[slot].Anchor;
        if (!record)
            continue;
        const TMoveFate fate = MoveFateOf(*record, index.IsNoteBox(slot), range, dest);
        if (fate == TMoveFate::Moves) {
            TClientAnchor a = record->GetAnchor();
            // Each corner is held to the sheet on its own.
            a.Row1 = std::clamp(a.Row1 + rows, 0, MaxRow());
            a.Row2 = std::clamp(a.Row2 + rows, 0, MaxRow());
            a.Col1 = std::clamp(a.Col1 + cols, 0, MaxColumn());
            a.Col2 = std::clamp(a.Col2 + cols, 0, MaxColumn());
            const auto before = StoredPlace(*record);
            // Its keys go before the anchor changes, and come back after.
            index.Unplace(slot);
            record->SetAnchor(a);
            index.Read(slot);
            index.Place(slot);
            if (StoredPlace(*record) != before)
                moved.push_back(slot);
        } else if (fate == TMoveFate::Covered) {
            going.push_back(slot);
        }
    }
    std::vector<int32_t> positions;
    for (const size_t slot : going)
        positions.push_back(index.PositionOf(slot));
    std::vector<int32_t> blips;
    // The positions name children in the old order, so the objects are deleted first and the slots
    // marked after. Moved is then filled with positions that no longer count the deleted objects.
    RemoveObjectsAtPositions(patriarch, positions, blips);
    index.Remove(going);
    for (const size_t slot : moved)
        changes.Moved.push_back(index.PositionOf(slot));
    changes.Removed.insert(changes.Removed.end(), positions.begin(), positions.end());
    return blips;
}

} // namespace zv

// --- Shape texts and copies --------------------------------------------------

namespace zv {

namespace {

// The first text box among the children, or null; the shape keeps ownership.
TEscherClientTextBoxRecord* TextBoxOf(const TEscherSpContainerRecord& shape)
{
    for (const auto& child : shape.Children)
        if (auto* box = dynamic_cast<TEscherClientTextBoxRecord*>(child.get()))
            return box;
    return nullptr;
}

// Null when any link is absent: no box, client data of another kind, or no text record in it. The
// result points into the box's data and ends when that data is replaced.
const TTxo* TxoOf(const TEscherClientTextBoxRecord* box)
{
    const auto* data = box ? dynamic_cast<const TRawClientData*>(box->ClientData.get()) : nullptr;
    return data ? data->Txo() : nullptr;
}

} // namespace

// -1 stands for a shape without an object record.
int32_t ShapeObjType(const TEscherSpContainerRecord& shape)
{
    const TObjRecord* obj = ObjOfShape(shape);
    return obj ? obj->GetObjType() : -1;
}

namespace {

// The text becomes the shape's, in the client text box it has or a new one.
void AttachText(TEscherSpContainerRecord& shape, TEscherClientTextBoxRecord* box, std::unique_ptr<TRawClientData> data)
{
    if (!box) {
        const TEscherLoadContext ctx{shape.DwgCache, shape.DwgGroupCache, false, false};
        // A new box is appended with empty content, the lengths are brought up to date, and the
        // box is then found through TextBoxOf, which also proves that the record made is of the
        // expected type.
        shape.Children.Add(CreateEscherRecord(MakeEscherHeader(0, 0xF00D, 0), &shape, ctx));
        RefreshEscherLengths(shape);
        box = TextBoxOf(shape);
        if (!box)
            RaiseXlsAdapterError(XlsErr::EscherLoadError);
    }
    // Replaces the client data the box held, so a pointer from TxoOf taken earlier must not be
    // used after this.
    box->AssignClientData(std::move(data));
}

} // namespace

// Sets or removes the shape's text. Options, rotation and cell link of an existing text are
// carried over; newBoxOptions applies when there is none. An empty text removes the whole box, its
// link included.
void SetShapeText(TEscherSpContainerRecord& shape, const std::u16string& text, std::vector<TTxoRun> runs,
                  int32_t controlFont, uint16_t newBoxOptions)
{
    TEscherClientTextBoxRecord* box = TextBoxOf(shape);
    const TTxo* old = TxoOf(box);
    if (text.empty()) {
        if (!box)
            return;
        shape.Children.Delete(shape.Children.IndexOf(box));
        // The text's properties go with it.
        if (auto* opt = dynamic_cast<TEscherOPTRecord*>(shape.Opt))
            opt->RemoveRange(0x0080, 0x00FF);
        RefreshEscherLengths(shape);
        return;
    }
    // Without runs from the caller, the new text takes the font run the old one began with, so it
    // keeps its look. Later old runs are dropped, as their positions belong to the old text.
    if (runs.empty() && old && !old->Runs.empty() && old->Runs.front().First == 0)
        runs.push_back(old->Runs.front());
    // The control's font fills in when no run covers the first character, also in front of runs
    // that start later. A negative font means none is given.
    if ((runs.empty() || runs.front().First != 0) && controlFont >= 0)
        runs.insert(runs.begin(), TTxoRun{0, controlFont});
    TRecordPtr<TxBaseRecord> record = NewTxoRecord(text, runs, old ? old->Options : newBoxOptions);
    // The rotation is written into bytes 2 and 3 of the record, low byte first, before the client
    // data is built from it. The size test keeps the write inside the data.
    if (old && old->Rotation != 0 && record->Data.size() >= 4) {
        record->Data[2] = static_cast<uint8_t>(old->Rotation);
        record->Data[3] = static_cast<uint8_t>(old->Rotation >> 8);
    }
    auto data = std::make_unique<TRawClientData>(*record, SIZE_MAX);
    // A text linked to a cell stays linked.
    if (old && !old->Formula.IsEmpty())
        if (TTxo* txo = data->EditTxo())
            txo->Formula = old->Formula;
    AttachText(shape, box, std::move(data));
}

// The counterpart of SetShapeText: the formula is replaced while text, runs, options and rotation
// stay. A shape without text gets an empty one to carry the link.
void SetShapeTextLink(TEscherSpContainerRecord& shape, const TBytes& formula, uint16_t newBoxOptions)
{
    TEscherClientTextBoxRecord* box = TextBoxOf(shape);
    const TTxo* old = TxoOf(box);
    TRecordPtr<TxBaseRecord> record =
        NewTxoRecord(old ? old->Text : std::u16string(), old ? old->Runs : std::vector<TTxoRun>(),
                     old ? old->Options : newBoxOptions, old ? static_cast<uint16_t>(old->Rotation) : 0);
    auto data = std::make_unique<TRawClientData>(*record, SIZE_MAX);
    TTxo* txo = data->EditTxo();
    // Raised before AttachText, so on failure the shape is still as it was.
    if (!txo)
        RaiseXlsAdapterError(XlsErr::EscherLoadError);
    txo->Formula = TObjFormula{formula, {}};
    AttachText(shape, box, std::move(data));
}

namespace {

// The copy of an object that moves but does not size with its cells keeps
// the source's size in pixels and its place inside its first cell, however
// the rows and columns it lands on measure.
void KeepCopiedSize(const TEscherImageAnchorRecord& source, TEscherImageAnchorRecord& copy, IRowColSize& sizes)
{
    if (source.InChartSheet || copy.InChartSheet)
        return;
    const TClientAnchor from = source.GetAnchor();
    // The source is measured from its own first cell, and the rectangle is then laid out from the
    // copy's first cell. If the rows there are half as high, the copy spans about twice as many.
    const TAbsoluteAnchorRect rect = AbsoluteRectOf(from, sizes, from.Row1, from.Col1);
    TClientAnchor to = copy.GetAnchor();
    PlaceFromAbsoluteRect(to, rect, sizes, to.Row1, to.Col1);
    copy.SetAnchor(to);
}

} // namespace

// Copies every object that goes with the range, by one offset, and returns source and copy in
// pairs. With sizes given, copies of move-only objects keep their measured size.
std::vector<std::pair<const TEscherRecord*, TEscherRecord*>>
CopyObjectsInRange(TEscherContainerRecord* root, const TXlsCellRange& range, int32_t rowOffset, int32_t colOffset,
                   IRowColSize* sizes)
{
    TEscherSpgrContainerRecord& patriarch = TDrawingEditor(root).PatriarchOf();
    TEscherCopyContext context;
    context.RowOffset = rowOffset;
    context.ColOffset = colOffset;
    // The count is fixed before the loop because copies are appended to the same list; otherwise a
    // copy landing in the range would be copied again.
    const int32_t count = patriarch.Children.Count();
    for (int32_t i = 1; i < count; ++i) {
        const TEscherRecord& top = *patriarch.Children[i];
        const TEscherImageAnchorRecord* anchor = AnchorOf(top);
        if (!anchor || !anchor->IsInsideRange(range))
            continue;
        const TClientAnchor a = anchor->GetAnchor();
        // A copy that would leave the sheet at any side is left out, not pushed back to the edge.
        if (a.Row1 + rowOffset < 0 || a.Row2 + rowOffset > MaxRow() ||
            a.Col1 + colOffset < 0 || a.Col2 + colOffset > MaxColumn())
            continue;
        patriarch.Children.Add(top.CopyTo(context, &patriarch, patriarch.DwgCache, patriarch.DwgGroupCache));
        if (TEscherImageAnchorRecord* copied = AnchorOf(*patriarch.Children[patriarch.Children.Count() - 1]);
            copied && sizes && anchor->GetBehaviour() == 2)
            KeepCopiedSize(*anchor, *copied, *sizes);
    }
    RefreshEscherLengths(patriarch);
    // The solver's rules are copied from the same context, after all objects are in it, so that a
    // rule can find the copies of the shapes it joins. FinishEscherCopy comes after, and the pairs
    // are handed over last.
    if (TEscherSolverContainerRecord* solver = patriarch.DwgCache ? patriarch.DwgCache->Solver : nullptr)
        solver->CopyRules(context);
    FinishEscherCopy(context);
    return std::move(context.Copies);
}

// One range and many offsets: each offset becomes a place for range 0, and the answers follow the
// order of the offsets.
std::vector<std::vector<std::pair<const TEscherRecord*, TEscherRecord*>>>
CopyObjectsInRangeByEach(TEscherContainerRecord* root, const TXlsCellRange& range,
                         const std::vector<std::pair<int32_t, int32_t>>& offsets, IRowColSize* sizes)
{
    std::vector<TRangeCopyPlace> places;
    places.reserve(offsets.size());
    for (const auto& [rowOffset, colOffset] : offsets)
        places.push_back({0, rowOffset, colOffset});
    return CopyObjectsInRangesByEach(root, {range}, places, sizes);
}

std::vector<std::vector<std::pair<const TEscherRecord*, TEscherRecord*>>>
CopyObjectsInRangesByEach(TEscherContainerRecord* root, const std::vector<TXlsCellRange>& ranges,
                          const std::vector<TRangeCopyPlace>& places, IRowColSize* sizes)
{
    TEscherSpgrContainerRecord& patriarch = TDrawingEditor(root).PatriarchOf();
    // The objects inside each range, found once: the copies land outside
    // the ranges.
    std::vector<std::vector<const TEscherRecord*>> inside(ranges.size());
    for (int32_t i = 1; i < patriarch.Children.Count(); ++i) {
        const TEscherRecord& top = *patriarch.Children[i];
        if (const TEscherImageAnchorRecord* anchor = AnchorOf(top))
            for (size_t r = 0; r < ranges.size(); ++r)
                if (anchor->IsInsideRange(ranges[r]))
                    inside[r].push_back(&top);
    }
    return CopyObjectsByEach(root, inside, places, sizes);
}

// Finds the same objects as the scan in CopyObjectsInRangesByEach, but through the index. False
// means the index cannot answer, and objects may then be partly filled and must not be used.
bool ObjectsToCopyInRanges(TEscherContainerRecord* root, const TObjectAnchorIndex& index,
                           const std::vector<TXlsCellRange>& ranges,
                           std::vector<std::vector<const TEscherRecord*>>& objects)
{
    // Odd anchors or an index that no longer fits the drawing rule out the short way before the
    // list is touched.
    if (index.HoldsOddAnchors() || !index.Stands(root))
        return false;
    const TEscherSpgrContainerRecord& patriarch = TDrawingEditor(root).PatriarchOf();
    objects.assign(ranges.size(), {});
    for (size_t r = 0; r < ranges.size(); ++r)
        for (const int32_t at : index.FindObjectsInRange(ranges[r])) {
            // The positions come from the index, so they are checked against the children before
            // one is used.
            if (at < 0 || at + 1 >= patriarch.Children.Count())
                return false;
            // Fixed objects and comment boxes lie there too, and stay.
            const TEscherRecord& top = *patriarch.Children[at + 1];
            if (const TEscherImageAnchorRecord* anchor = AnchorOf(top); anchor && anchor->IsInsideRange(ranges[r]))
                objects[r].push_back(&top);
        }
    return true;
}

// Makes one set of copies for each place and gives one answer for each, in order; a place naming a
// range beyond the list gets an empty one. The objects are taken as given, without testing that
// they lie in a range, and their pointers must not be null.
std::vector<std::vector<std::pair<const TEscherRecord*, TEscherRecord*>>>
CopyObjectsByEach(TEscherContainerRecord* root, const std::vector<std::vector<const TEscherRecord*>>& objects,
                  const std::vector<TRangeCopyPlace>& places, IRowColSize* sizes)
{
    TEscherSpgrContainerRecord& patriarch = TDrawingEditor(root).PatriarchOf();
    const std::vector<const TEscherRecord*> none;
    std::vector<std::vector<std::pair<const TEscherRecord*, TEscherRecord*>>> answers;
    // Copies are appended, so all children from here on are new; the measuring at the end relies
    // on it.
    const int32_t first = patriarch.Children.Count();
    for (const TRangeCopyPlace& place : places) {
        const std::vector<const TEscherRecord*>& tops = place.Range < objects.size() ? objects[place.Range] : none;
        // Each place has its own context, as a source copied several times needs its rules joined
        // to the copies of the same set.
        TEscherCopyContext context;
        context.RowOffset = place.RowOffset;
        context.ColOffset = place.ColOffset;
        const int32_t rowOffset = place.RowOffset, colOffset = place.ColOffset;
        for (const TEscherRecord* top : tops) {
            const TEscherImageAnchorRecord* anchor = AnchorOf(*top);
            if (!anchor)
                continue;
            const TClientAnchor a = anchor->GetAnchor();
            if (a.Row1 + rowOffset < 0 || a.Row2 + rowOffset > MaxRow() || a.Col1 + colOffset < 0 ||
                a.Col2 + colOffset > MaxColumn())
                continue;
            patriarch.Children.Add(top->CopyTo(context, &patriarch, patriarch.DwgCache, patriarch.DwgGroupCache));
            TEscherRecord& copy = *patriarch.Children[patriarch.Children.Count() - 1];
            if (TEscherImageAnchorRecord* copied = AnchorOf(copy); copied && sizes && anchor->GetBehaviour() == 2)
                KeepCopiedSize(*anchor, *copied, *sizes);
        }
        // Each copy's rules and links are settled before the next copy
        // takes the sources again.
        if (TEscherSolverContainerRecord* solver = patriarch.DwgCache ? patriarch.DwgCache->Solver : nullptr)
            solver->CopyRules(context);
        FinishEscherCopy(context);
        answers.push_back(std::move(context.Copies));
    }
    // Only the copies are measured, once settled: the patriarch grows by
    // their sizes.
    int64_t added = 0;
    for (int32_t i = first; i < patriarch.Children.Count(); ++i)
        added += patriarch.Children[i]->TotalSizeNoSplit();
    if (added != 0)
        ChangeEscherLengths(patriarch, added);
    return answers;
}

// Copies a single object without testing that it has an anchor or stays on the sheet; those checks
// are the caller's, and solver rules are not copied. The returned record belongs to the patriarch.
TEscherRecord& CopyObject(TEscherContainerRecord* root, const TEscherRecord& object, int32_t rowOffset,
                          int32_t colOffset, bool refreshLengths)
{
    TEscherSpgrContainerRecord& patriarch = TDrawingEditor(root).PatriarchOf();
    TEscherCopyContext context;
    context.RowOffset = rowOffset;
    context.ColOffset = colOffset;
    patriarch.Children.Add(object.CopyTo(context, &patriarch, patriarch.DwgCache, patriarch.DwgGroupCache));
    // A caller that copies many objects can pass false and bring the lengths up to date once at
    // the end; until then the patriarch's lengths do not count the copy.
    if (refreshLengths)
        RefreshEscherLengths(patriarch);
    FinishEscherCopy(context);
    return *patriarch.Children[patriarch.Children.Count() - 1];
}

} // namespace zv
