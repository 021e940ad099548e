#pragma once
// Changes to a sheet drawing held in memory: the drawing order of its
// objects, objects deleted, anchors set, and the objects that go along when
// cell ranges are inserted, deleted or moved; and an object described as a
// tree of its properties. Objects are the top-level shapes and groups of
// the drawing's patriarch, 0-based in drawing order (the first is at the
// back). Rows and columns are 0-based, as the anchors hold them.
#include <cstdint>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/ByteArray.h"
#include "core/LiveSlots.h"
#include "core/XlsCellRange.h"
#include "drawingmodel/anchors/ClientAnchor.h"

namespace zv {

class TEscherContainerRecord;
class TEscherImageAnchorRecord;
class TEscherRecord;
class TEscherSpContainerRecord;
class TEscherSpgrContainerRecord;

// The shape that carries a top-level object's anchor: its own, or its
// group's first shape; nil for neither.
const TEscherSpContainerRecord* AnchorShape(const TEscherRecord& top);

// An object's properties; a group's members as children.
struct TObjectPropertiesNode {
    std::u16string Path;  // "\1", "\1\2": positions from the patriarch down
    uint32_t ShapeId = 0;
    int32_t ShapeType = 0;
    bool FlipH = false;
    bool FlipV = false;
    std::u16string Name;
    bool Hidden = false;
    TClientAnchor Anchor = TClientAnchor::CreateUnset();  // 0-based
    int32_t ObjType = -1;
    bool Printed = true;
    bool IsComment = false;
    bool IsAutofilterArrow = false;
    std::u16string Text;
    std::vector<TObjectPropertiesNode> Children;
};

class TObjectAnchorIndex;
struct TRangeEditChanges;

class TDrawingEditor {
public:
    // The root of the drawing's tree (DgContainer); nil for a sheet without
    // a drawing: every operation then raises XlsErr 20.
    explicit TDrawingEditor(TEscherContainerRecord* root);

    int32_t ObjectCount() const;

    // Drawing order. An index outside the objects changes nothing.
    void SwapObjects(int32_t i, int32_t j);
    // The object at from takes the place to, those between moving one place
    // toward from.
    void MoveObject(int32_t from, int32_t to);
    enum class TReorder { ToBack, ToFront, Backward, Forward };
    // Where the reorder takes the object; i itself outside the objects.
    int32_t PlaceOfReorder(TReorder kind, int32_t i) const;
    void SendToBack(int32_t i);
    void BringToFront(int32_t i);
    void SendBackward(int32_t i);
    void BringForward(int32_t i);

    // Index outside the objects: ZvErr 5 naming "ObjectIndex". The removing
    // operations answer the blip store entries (1-based, one per use) the
    // removed shapes named, for the store to release.
    std::vector<int32_t> DeleteObject(int32_t i);
    // The top-level containers given leave the patriarch in one pass; the
    // others keep their order. Containers that are no objects are passed over.
    std::vector<int32_t> DeleteObjects(const std::unordered_set<const TEscherRecord*>& objects);
    void SetObjectAnchor(int32_t i, const TClientAnchor& anchor);
    TObjectPropertiesNode GetObjectProperties(int32_t i) const;
    // The same for a shape or group anywhere in the drawing, at its own path.
    TObjectPropertiesNode GetObjectProperties(const TEscherContainerRecord& container) const;
    // A backslash before each position from the patriarch down ("\\2\\1":
    // member 1 of object 2); empty for a container outside the drawing.
    std::u16string GetObjectPath(const TEscherContainerRecord& container) const;

    // Objects whose anchors lie wholly inside the range, in drawing order.
    std::vector<int32_t> FindObjectsInRange(const TXlsCellRange& range) const;
    // The objects MoveRange would delete: those lying wholly inside the
    // destination that do not move with the range (note boxes stay).
    std::vector<int32_t> FindObjectsCoveredByMove(const TXlsCellRange& range, int32_t destRow, int32_t destCol,
                                                  const TObjectAnchorIndex& index) const;

    // The range edits go through the drawing's anchor index, which follows
    // them and reads only the objects they can reach; the changes made are
    // added to the report.
    //
    // Rows inserted above the range's top row and columns left of its left
    // column (negative counts: deleted there), for the cells of the range's
    // columns (rows) onwards. Anchors below (right) move; an anchor that
    // spans the place grows or shrinks when it sizes with cells; fixed
    // anchors stay.
    void InsertRange(const TXlsCellRange& range, int32_t rowCount, int32_t colCount, TObjectAnchorIndex& index,
                     TRangeEditChanges& changes);
    // The objects wholly inside the range are removed (comment boxes and
    // fixed objects stay), then the cells after it close up by the counts.
    std::vector<int32_t> DeleteRange(const TXlsCellRange& range, int32_t rowCount, int32_t colCount,
                                     TObjectAnchorIndex& index, TRangeEditChanges& changes);
    // The objects inside the range move by the offset to the destination;
    // objects that lay in the destination and not in the range are removed.
    std::vector<int32_t> MoveRange(const TXlsCellRange& range, int32_t destRow, int32_t destCol,
                                   TObjectAnchorIndex& index, TRangeEditChanges& changes);

    // The container leaves its parent (a group's own shape: the whole
    // group), with the blips it named; XlsErr 58 naming the path when it has
    // no parent in this drawing.
    std::vector<int32_t> DeleteContainer(const TEscherContainerRecord& container, std::u16string_view path);
    // The object index of a top-level container; -1 for any other.
    int32_t ObjectIndexOf(const TEscherContainerRecord& container) const;

    // The patriarch; XlsErr 20 without one.
    TEscherSpgrContainerRecord& PatriarchOf() const { return Patriarch(); }

private:
    TEscherSpgrContainerRecord& Patriarch() const;
    // Removes the patriarch's child, adding the blips it named to the list.
    void RemoveTopLevel(int32_t child, std::vector<int32_t>& blips);
    void CheckIndex(int32_t i) const;

    TEscherContainerRecord* root_;
};

// What a range edit did to a drawing's objects: those it removed, by their
// 0-based positions before it, and those whose anchors it set, by their
// positions after it; both ascending.
struct TRangeEditChanges {
    std::vector<int32_t> Removed;
    std::vector<int32_t> Moved;
};

// The objects of a drawing by their anchors, kept through range edits: a
// question for a range costs a search and the objects whose anchors start
// in its rows, and an edit reaches only the objects it can change (those
// ending at or after the first row or column it inserts or deletes, those
// in the cells it moves or covers), where a walk reads every object. An
// edit after the last object then touches none. Any change of the drawing
// other than the range edits of TDrawingEditor made through it must drop
// it. No patriarch: XlsErr 20, as the editor.
class TObjectAnchorIndex {
public:
    explicit TObjectAnchorIndex(TEscherContainerRecord* root);

    std::vector<int32_t> FindObjectsInRange(const TXlsCellRange& range) const;
    // Some object's anchor is stored otherwise than it reads: where its
    // record says it lies, the answers above may not tell.
    bool HoldsOddAnchors() const { return !odd_.empty(); }
    // Whether it was read from this drawing and counts its objects.
    bool Stands(const TEscherContainerRecord* root) const;
    // A top-level object appended to the drawing after those the index
    // holds joins it, as a reading would take it.
    void Append(const TEscherRecord& top);
    // The object at the position from took the place to in drawing order
    // (TDrawingEditor::MoveObject), its anchor unchanged: only the objects
    // of the span between change their places in the index.
    void Moved(int32_t from, int32_t to);
    // The top-level objects are about to leave the drawing: the index
    // forgets them now, while their anchors still read. False (and nothing
    // forgotten) when one is not held as its anchor reads: read it again.
    bool Forget(const std::unordered_set<const TEscherRecord*>& tops);
    // The anchor of the top-level object (its record given) set in place,
    // its keys following (keysMoved: they changed). False when the object
    // is not held as its anchor read: the anchor is set all the same, and
    // the index is to be read again.
    bool SetAnchor(const TEscherRecord& top, TEscherImageAnchorRecord& record, const TClientAnchor& anchor,
                   bool& keysMoved);

private:
    friend class TDrawingEditor;
    struct TPlaced {
        const TEscherRecord* Top = nullptr;
        // Nil for an object without a sheet anchor (and one gone): no edit
        // reaches it.
        TEscherImageAnchorRecord* Anchor = nullptr;
        int32_t Row1 = 0, Row2 = 0, Col1 = 0, Col2 = 0;
        // Not fixed: inserted and deleted cells move it.
        bool Moves = false;
        // Stored otherwise than it reads (corners out of order or off the
        // sheet): every edit and question looks at it, as the walk does.
        bool Odd = false;
        // Read when a move first asks: -1 not yet.
        mutable int8_t NoteBox = -1;
    };
    // Keys with the numbers of their slots, ascending.
    using TKeyed = std::vector<std::pair<int32_t, size_t>>;
    // The slot's place read from its anchor, and its keys.
    void Read(size_t slot);
    void Place(size_t slot);
    void Unplace(size_t slot);
    bool IsNoteBox(size_t slot) const;
    // After a range edit of inserted or deleted cells at the row and the
    // column (negative: none) set the anchors of the changed slots: the
    // going slots leave, the changed take their places, and the keys after
    // the edited row or column are sorted again.
    void FollowShift(const std::vector<size_t>& going, const std::vector<size_t>& changed, int32_t row, int32_t col);
    void Remove(const std::vector<size_t>& going);
    // The slots of removed objects close up, the keys following: slots are
    // positions again.
    void CloseGaps();
    int32_t PositionOf(size_t slot) const { return static_cast<int32_t>(live_.Position(slot)); }
    size_t SlotOfNumber(size_t number) const { return slotOfNumber_[number]; }
    // The slots (ascending) of the objects a row edit at the row, and a
    // column edit at the column (negative: none), can change.
    std::vector<size_t> Reached(int32_t row, int32_t col) const;
    // The slots of the objects whose anchors start in the rows, and the odd.
    void StartingIn(int32_t top, int32_t bottom, std::vector<size_t>& slots) const;
    // The slot of the top-level object, found where its anchor, as it reads
    // now, starts; false when none holds it there.
    bool SlotOf(const TEscherRecord& top, size_t& slot) const;

    const TEscherContainerRecord* root_ = nullptr;
    std::vector<TPlaced> slots_;
    // The keys and the odd hold each slot's number, which a move of the
    // slot in drawing order leaves alone: an object sent to the back or the
    // front moves the slots it passes, not their keys.
    std::vector<size_t> numbers_;
    std::vector<size_t> slotOfNumber_;
    TLiveSlots live_;
    TKeyed byRow1_;
    TKeyed moversByLastRow_;
    TKeyed moversByLastCol_;
    std::set<size_t> odd_;
};

// How many objects the range edits and questions answered through anchor
// indexes have read, in this process: what an edit costs per object, for
// tests (an index read from a drawing counts none).
uint64_t AnchorIndexVisits();
// How many anchor indexes were read from their drawings, in this process.
uint64_t AnchorIndexReadings();

// --- Shape texts and copies --------------------------------------------------

struct TTxoRun;

// Stores the text in the shape's client text box: a box is added when the
// shape has none, an empty text removes it. Without runs the text keeps the
// font of the first run of the shape's current text when that run starts at
// 0; a text that still has no run at 0 gets one with controlFont (a font
// index; none when negative).
void SetShapeText(TEscherSpContainerRecord& shape, const std::u16string& text, std::vector<TTxoRun> runs,
                  int32_t controlFont, uint16_t newBoxOptions);
// The cell the shape's text shows (the BIFF8 tokens of a cell reference;
// empty: none), kept in its text, which it gets when it has none.
void SetShapeTextLink(TEscherSpContainerRecord& shape, const TBytes& formula, uint16_t newBoxOptions);
// The OBJ type of a shape's client data; -1 without one.
int32_t ShapeObjType(const TEscherSpContainerRecord& shape);

// Copies of the objects lying wholly inside the range (comment boxes and
// fixed objects excepted), moved by the offsets, added at the front of the
// same drawing with new shape and object ids. Copies whose corners would
// leave the sheet are not made. With the sheet's sizes, the copy of an
// object that moves but does not size with its cells keeps its size in
// pixels where the rows and columns it lands on measure otherwise. Answers
// each record copied with its copy, in the order they were made, so that
// what the workbook keeps beside a shape can follow it.
std::vector<std::pair<const TEscherRecord*, TEscherRecord*>>
CopyObjectsInRange(TEscherContainerRecord* root, const TXlsCellRange& range, int32_t rowOffset, int32_t colOffset,
                   IRowColSize* sizes = nullptr);
// The same by each pair of offsets (rows, columns) in turn, as one call
// after another would make them, each call's answer in its place: the
// drawing is walked and measured once for all, so one range copied many
// times costs each copy only its own objects. The copies must not lie
// inside the range.
std::vector<std::vector<std::pair<const TEscherRecord*, TEscherRecord*>>>
CopyObjectsInRangeByEach(TEscherContainerRecord* root, const TXlsCellRange& range,
                         const std::vector<std::pair<int32_t, int32_t>>& offsets, IRowColSize* sizes = nullptr);
// One copy of the objects of one of several ranges (by its index), moved
// by the offsets.
struct TRangeCopyPlace {
    size_t Range;
    int32_t RowOffset, ColOffset;
};
// The same for several ranges, each copy of the objects of its range: the
// copies must lie inside none of the ranges.
std::vector<std::vector<std::pair<const TEscherRecord*, TEscherRecord*>>>
CopyObjectsInRangesByEach(TEscherContainerRecord* root, const std::vector<TXlsCellRange>& ranges,
                          const std::vector<TRangeCopyPlace>& places, IRowColSize* sizes = nullptr);
// The objects CopyObjectsInRange would copy from each range (top-level, in
// drawing order), found through the drawing's index by anchors: a search
// and the objects starting in the range's rows, where a walk reads every
// object. False when the index cannot tell (it stands for another drawing,
// or holds anchors stored otherwise than read): walk then.
bool ObjectsToCopyInRanges(TEscherContainerRecord* root, const TObjectAnchorIndex& index,
                           const std::vector<TXlsCellRange>& ranges,
                           std::vector<std::vector<const TEscherRecord*>>& objects);
// CopyObjectsInRangesByEach of the objects found so, each copy taking those
// of its range: only they are read, and the copies are measured alone.
std::vector<std::vector<std::pair<const TEscherRecord*, TEscherRecord*>>>
CopyObjectsByEach(TEscherContainerRecord* root, const std::vector<std::vector<const TEscherRecord*>>& objects,
                  const std::vector<TRangeCopyPlace>& places, IRowColSize* sizes = nullptr);
// A copy of one top-level object moved by the offsets (fixed anchors too),
// added at the front with new shape and object ids; the copy. A caller
// copying many objects may leave the container lengths to one
// RefreshEscherLengths of the patriarch after the last: each refresh
// measures the whole drawing.
TEscherRecord& CopyObject(TEscherContainerRecord* root, const TEscherRecord& object, int32_t rowOffset,
                          int32_t colOffset, bool refreshLengths = true);

} // namespace zv
