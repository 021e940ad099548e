#pragma once
// The drawing objects of a sheet drawing as the workbook numbers them: every
// shape with a cell anchor of its own, in drawing order (the members of a
// group have none and are reached by object paths), with their names, shape
// ids and anchors, and the way between object and picture indexes. Indexes
// are 0-based here.
//
// An object path addresses a shape: "\N\I\J" the 1-based object N, then the
// 0-based child positions inside it (a group's first child is its own
// shape); "@NAME" the one shape of that name; "|ID" the shape of that id;
// any other text the object of the index given.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/LiveSlots.h"
#include "core/StringComparer.h"
#include "drawing/sheetdrawing/DrawingPictures.h"

namespace zv {

class IRowColSize;
class TEscherContainerRecord;
class TEscherRecord;
class TEscherSpContainerRecord;

// The wzName of a shape's property table; empty without one.
std::u16string ShapeName(const TEscherSpContainerRecord& shape);

// Where the shape lies on the sheet (0-based): its own cell anchor, or for
// a member of groups its child rectangle carried through each enclosing
// group's coordinate space into the outermost group's anchor, which gives
// the anchor type. A group's own shape answers for the group. Unset when
// a level has no anchor or space to measure it by.
TClientAnchor AbsoluteAnchorOf(const TEscherSpContainerRecord& shape, IRowColSize& sizes);
// A group member's own anchor: no cells (an initialised anchor), its child
// part its place in its group's space when that space has a size. Unset for
// a shape with a cell anchor or without child anchor or property table.
TClientAnchor GroupMemberAnchor(const TEscherSpContainerRecord& shape);

class TSheetObjects {
public:
    // The root may be nil (a sheet without drawing).
    TSheetObjects(const TEscherContainerRecord* root, std::span<const TDrawingPicture> pictures);

    int32_t Count() const { return static_cast<int32_t>(live_.LiveCount()); }
    // Whether the sheet has a drawing at all (it may hold no object).
    bool HasDrawing() const { return hasDrawing_; }
    // The shape that holds the object's anchor.
    const TEscherSpContainerRecord& Object(int32_t index) const;
    // Its wzName; empty without one.
    std::u16string Name(int32_t index) const;
    // The shape id, -1 when the shape has no property table.
    int64_t ShapeId(int32_t index) const;
    // -1 when no object has the id.
    int32_t FindByShapeId(int64_t id) const;
    // "@NAME" when exactly one shape (group members included) has the name
    // in any letter case, else empty.
    std::u16string PathOfName(std::u16string_view name) const;
    // The container a path addresses: the object's top-level container and
    // the child positions below it. Nothing there: XlsErr 58 with the path.
    const TEscherContainerRecord& FindContainer(int32_t index, std::u16string_view path) const;
    // The addressed shape: a group's own shape when the path names a group;
    // nil when the container holds no shape.
    const TEscherSpContainerRecord* FindShape(int32_t index, std::u16string_view path) const;
    // The addressed shape's cell anchor (a group's: its own shape's), unset
    // when it has none.
    TClientAnchor Anchor(int32_t index, std::u16string_view path) const;
    // -1 when the picture's or the object's top-level shape is in the other
    // list under no entry.
    int32_t ObjectIndexOfImage(int32_t pictureIndex) const;
    int32_t ImageIndexOfObject(int32_t objectIndex) const;
    // The 0-based index of the first picture drawn by that shape; -1 for none.
    int32_t PictureIndexOfShape(const TEscherSpContainerRecord& shape) const;
    // A form control (not a drop-down the spreadsheet draws itself), an
    // embedded control, a picture linked to cells or an OLE object with its
    // data; a group holding one, at any depth. False outside the objects.
    bool IsLegacyControl(int32_t index) const;
    bool HasLegacyControls() const;

    // The top-level container is about to leave the drawing: its objects
    // and shapes leave the lists, so that objects deleted one by one do not
    // read the whole drawing each. False, with nothing changed, when the
    // lists cannot follow (it holds a picture, or a shape id was shared):
    // read them again then. Its pictures leave the picture maps when
    // `picturesGone` is given: their positions among the pictures, as they
    // stood, come there in ascending order, for the caller to take out of
    // its list of pictures (PicturesClosedUp when that list closed up).
    // Without it a container holding a picture gives false.
    bool Forget(const TEscherRecord& top, std::vector<size_t>* picturesGone = nullptr);
    // The list of pictures closed up the gaps of those forgotten: the
    // picture maps are read again from it.
    void PicturesClosedUp(std::span<const TDrawingPicture> pictures);
    // A top-level container appended to the drawing: its objects and shapes
    // join the lists, with the sheet's pictures as they are now (those of
    // the list so far, then the container's), so that objects added one by
    // one do not read the whole drawing each.
    void Append(const TEscherRecord& top, std::span<const TDrawingPicture> pictures);
    // The shape's name was before: the name index follows its new name.
    void Renamed(const TEscherSpContainerRecord& shape, std::u16string_view before);
    // The top-level containers under the patriarch changed order, and the
    // pictures with them (as they are now): the objects take the new
    // order, so that reorders one by one do not read the whole drawing
    // each. False, with nothing changed, when the lists cannot follow (an
    // object outside the patriarch's children, or a shape id shared): read
    // them again then.
    bool Reordered(const TEscherContainerRecord& patriarch, std::span<const TDrawingPicture> pictures);
    // The same for one top-level container about to move from the
    // patriarch's child position from + 1 to to + 1 (TDrawingEditor::
    // MoveObject), the patriarch read as it is before: the objects and
    // pictures of the span between take their new order, found from that
    // span alone. rotatePictures turns the sheet's picture list (the one the
    // lists were read with) as TPictureList::Rotate does and answers it as it
    // now is. False, with nothing changed, when the lists cannot follow.
    using TRotatePictures = std::function<std::span<const TDrawingPicture>(size_t first, size_t middle, size_t last)>;
    bool Moving(const TEscherContainerRecord& patriarch, int32_t from, int32_t to,
                const TRotatePictures& rotatePictures);

private:
    // The shapes under the record join the lists (not the positions).
    void TakeShapes(const TEscherRecord& under);
    // The pictures after those known join the maps.
    void TakePictures(std::span<const TDrawingPicture> pictures);
    const TEscherContainerRecord* TopLevel(int32_t index) const;
    // The maps by slot, read when first needed and after the slots closed up.
    void EnsurePositions() const;
    // The position of the object of the number the maps hold.
    int32_t PositionOf(int32_t number) const
    {
        return static_cast<int32_t>(live_.Position(slotOfNumber_[static_cast<size_t>(number)]));
    }
    int32_t PicturePositionOf(int32_t number) const
    {
        return static_cast<int32_t>(pictureSlots_.Position(pictureSlotOfNumber_[static_cast<size_t>(number)]));
    }
    // The slots closed up (or were read again): each object's number is
    // its slot again, and the maps are read when next needed.
    void RenumberObjects();
    // Every object's and picture's top-level shape is a child of the
    // patriarch after its own shape; checked once for the lists as read.
    bool TopsUnder(const TEscherContainerRecord& patriarch);

    std::span<const TDrawingPicture> pictures_;
    // The objects by slot: an object removed leaves its slot marked, so
    // that removals from anywhere move none of the other slots; the live
    // slots count the positions.
    std::vector<const TEscherSpContainerRecord*> objects_;
    // Beside each slot the object's top-level shape, and its number: the
    // maps hold numbers, which a reorder leaves alone, and a number's slot
    // follows the object (a reorder passing many objects renumbers no map).
    std::vector<const TEscherRecord*> tops_;
    std::vector<int32_t> numbers_;
    std::vector<size_t> slotOfNumber_;
    // The patriarch the top-level shapes were found under; nil unchecked.
    const TEscherContainerRecord* topsChecked_ = nullptr;
    TLiveSlots live_;
    bool hasDrawing_ = false;
    // Names are one name whatever their letter case.
    std::multimap<std::u16string, const TEscherSpContainerRecord*, TIgnoreCaseLess> byName_;
    std::map<int64_t, const TEscherSpContainerRecord*> byShapeId_;
    // The number of the first object of each shape id and of each
    // top-level shape, and of the first picture of each top-level shape and
    // of each shape: a question asked for every object does not walk the
    // lists each time.
    mutable std::unordered_map<int64_t, int32_t> objectOfShapeId_;
    mutable std::unordered_map<const TEscherRecord*, int32_t> objectOfTop_;
    mutable bool positioned_ = false;
    // Some objects share a shape id.
    mutable bool sharedObjectIds_ = false;
    mutable std::mutex positionsLock_;
    bool sharedShapeIds_ = false;
    // The picture maps hold numbers of the slots of `pictures_`: pictures
    // forgotten are marked in step with the caller's list, so that the
    // others keep theirs; a reorder moves the numbers with the pictures.
    TLiveSlots pictureSlots_;
    std::vector<const TEscherRecord*> pictureTops_;
    std::vector<int32_t> pictureNumbers_;
    std::vector<size_t> pictureSlotOfNumber_;
    std::unordered_map<const TEscherRecord*, int32_t> pictureOfTop_;
    std::unordered_map<const TEscherSpContainerRecord*, int32_t> pictureOfShape_;
};

} // namespace zv
