/*
 * Indexes the shapes and pictures of one sheet's drawing tree, so that they can be asked for by
 * position, name, shape id or path, and works out where grouped shapes lie on the sheet. An
 * object's slot is its place in the parallel vectors in drawing order; its number stays with it
 * while slots shift. The position and picture maps hold numbers, so a move rewrites the slots and
 * leaves those maps alone. The maps by shape id and by top-level shape are filled when needed,
 * guarded by positionsLock_ and positioned_. Updates that cannot be made in place answer false and
 * leave the index consistent.
 */
#include "drawing/sheetdrawing/SheetObjects.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "core/ZuraVezException.h"
#include "drawing/officeart/OptRecord.h"
#include "drawing/officeart/ShapeOptions.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/DrawingImages.h"
#include "drawing/sheetdrawing/ObjRecord.h"

namespace zv {

namespace {

[[noreturn]] void RaisePathNotFound(std::u16string_view path)
{
    RaiseXlsAdapterError(XlsErr::ObjectPathNotFound, {std::u16string(path)});
}

bool ParseNumber(std::u16string_view text, int64_t& value)
{
    std::string ascii;
    for (char16_t c : text) {
        // Tested before the cast, which would drop the high bits: U+0131 would become 0x31 and
        // pass for the digit 1.
        if (c > 0x7F)
            return false;
        ascii.push_back(static_cast<char>(c));
    }
    const char* end = ascii.data() + ascii.size();
    const auto [at, error] = std::from_chars(ascii.data(), end, value);
    // from_chars stops at the first character it cannot use without calling that an error, so the
    // end is compared too: "12a" fails here although value already holds 12. An empty text and a
    // number too large for 64 bits fail as well; a leading minus is accepted, so callers check the
    // range themselves.
    return !ascii.empty() && error == std::errc() && at == end;
}

// A group container's own shape is its first child.
const TEscherSpContainerRecord* ShapeOf(const TEscherContainerRecord& container)
{
    if (const auto* shape = dynamic_cast<const TEscherSpContainerRecord*>(&container))
        return shape;
    // Null for an empty container and for one whose first child is no shape container.
    return container.Children.Count() > 0 ? dynamic_cast<const TEscherSpContainerRecord*>(container.Children[0])
                                          : nullptr;
}

// The space a member's child anchor lies in: the rectangle of the group
// holding it (for a group's own shape, of the group around that group).
TGroupRect ChildSpaceOf(const TEscherSpContainerRecord& shape)
{
    const TEscherContainerRecord* holder = shape.Parent;
    // A group's own shape is the first child of its group, but its child anchor is measured in the
    // space around that group, so the search starts one container further out.
    if (holder && holder->Children.Count() > 0 && holder->Children[0] == &shape)
        holder = holder->Parent;
    const TEscherSpContainerRecord* own = holder ? ShapeOf(*holder) : nullptr;
    const TEscherSpgrRecord* space = own ? FindSpgrRecord(*own) : nullptr;
    return space ? TGroupRect(space->GetRect()) : std::nullopt;
}

// Nested groups measured at most this deep; a deeper shape has no place.
constexpr int32_t MaxGroupDepth = 64;

// One step of nesting on the way from a shape out to its anchored group. Both rectangles are left,
// top, right, bottom, unlike the box of Narrow, which holds a width and a height.
struct TGroupLevel {
    std::array<int64_t, 4> Child;  // the member's rectangle in the group's space
    std::array<int64_t, 4> Space;
};

// Carries a rectangle (left, top, width, height) into a member's place.
void Narrow(std::array<double, 4>& box, const TGroupLevel& level)
{
    // The member's edges become fractions of the group's space, which are then applied to the box.
    // With the box {100, 50, 200, 100}, the space {0, 0, 1000, 1000} and the child {250, 500, 750,
    // 1000}, the fractions are 0.25 to 0.75 and 0.5 to 1, and the box becomes {150, 100, 100, 50}.
    const double width = static_cast<double>(level.Space[2] - level.Space[0]);
    const double height = static_cast<double>(level.Space[3] - level.Space[1]);
    // A space without extent gives no fractions (the division would be by zero); the box stays
    // whole, so the member takes the group's full rectangle.
    if (width <= 0 || height <= 0)
        return;
    const double left = (level.Child[0] - level.Space[0]) / width, right = (level.Child[2] - level.Space[0]) / width;
    const double top = (level.Child[1] - level.Space[1]) / height, bottom = (level.Child[3] - level.Space[1]) / height;
    // The corner is moved first, while box[2] and box[3] still hold the outer size; scaling them
    // earlier would shift the corner by the wrong amount.
    box[0] += box[2] * left;
    box[1] += box[3] * top;
    box[2] *= right - left;
    box[3] *= bottom - top;
}

// Looks through a shape or, recursively, a group's members, and stops at the first match. A shape
// without an OBJ record never matches.
bool IsLegacyControlObject(const TEscherContainerRecord& object, int32_t depth)
{
    if (dynamic_cast<const TEscherSpgrContainerRecord*>(&object)) {
        if (depth > MaxGroupDepth)
            return false;
        // The first child is the group's own shape.
        for (int32_t i = 1; i < object.Children.Count(); ++i)
            if (const auto* member = dynamic_cast<const TEscherContainerRecord*>(object.Children[i]);
                member && IsLegacyControlObject(*member, depth + 1))
                return true;
        return false;
    }
    const auto* shape = dynamic_cast<const TEscherSpContainerRecord*>(&object);
    const TObjRecord* obj = shape ? ObjOfShape(*shape) : nullptr;
    if (!obj)
        return false;
    // A picture object counts by what its OBJ says it carries: an embedded control, a link or OLE
    // data. A plain picture does not count; objects of other types go by the form control test
    // below.
    if (obj->GetObjType() == TObjRecord::OtPicture)
        return obj->IsEmbeddedControl() || obj->IsLinkedPicture() || obj->IsOleObjectWithData();
    return obj->IsFormControl();
}

} // namespace

// Climbs from the shape to the nearest container with a client anchor, noting at each step the
// member's rectangle and the space it lies in, then narrows the anchored rectangle back down to
// the shape. The result is unset when a link of that chain is missing: no own shape, no child
// anchor, or no group space.
TClientAnchor AbsoluteAnchorOf(const TEscherSpContainerRecord& shape, IRowColSize& sizes)
{
    // The container that is placed: a group's own shape places its group.
    const TEscherContainerRecord* placed = &shape;
    if (const auto* group = dynamic_cast<const TEscherSpgrContainerRecord*>(shape.Parent);
        group && group->Children.Count() > 0 && group->Children[0] == &shape && FindSpgrRecord(shape))
        placed = group;
    std::vector<TGroupLevel> levels;  // innermost first
    // Levels are added on each turn but the one that finds the anchor, so a shape up to 64 groups
    // deep is still placed; the limit also ends the climb on deeper nesting.
    for (int32_t depth = 0; depth <= MaxGroupDepth; ++depth) {
        const TEscherSpContainerRecord* own = ShapeOf(*placed);
        if (!own)
            return TClientAnchor::CreateUnset();
        if (const auto* client = dynamic_cast<const TEscherImageAnchorRecord*>(own->ClientAnchor)) {
            const TClientAnchor outer = client->GetAnchor();
            // The shape is anchored itself: its anchor is returned as stored, without the trip
            // through absolute units and its rounding.
            if (levels.empty())
                return outer;
            // The outer anchor's first row and column are given to this conversion and to the one
            // back into cells below; both must use the same pair.
            const TAbsoluteAnchorRect rect = AbsoluteRectOf(outer, sizes, outer.Row1, outer.Col1);
            std::array<double, 4> box{static_cast<double>(rect.Left), static_cast<double>(rect.Top),
                                      static_cast<double>(rect.Right - rect.Left),
                                      static_cast<double>(rect.Bottom - rect.Top)};
            // Outermost level first: each member's rectangle is a fraction of the box its own
            // group has already been narrowed to.
            for (auto level = levels.rbegin(); level != levels.rend(); ++level)
                Narrow(box, *level);
            // The edges go in as left, right, top, bottom. The right and bottom edges are rounded
            // from the full sum, not from a rounded size: left 10.4 and width 5.3 give 10 and 16,
            // where rounding the parts would give 15.
            const TAbsoluteAnchorRect inner{rect.Behaviour, std::llround(box[0]), std::llround(box[0] + box[2]),
                                            std::llround(box[1]), std::llround(box[1] + box[3])};
            TClientAnchor result = outer;
            PlaceFromAbsoluteRect(result, inner, sizes, outer.Row1, outer.Col1);
            return result;
        }
        const auto* group = dynamic_cast<const TEscherSpgrContainerRecord*>(placed->Parent);
        const TEscherSpContainerRecord* groupShape = group ? ShapeOf(*group) : nullptr;
        const TEscherSpgrRecord* space = groupShape ? FindSpgrRecord(*groupShape) : nullptr;
        if (!own->ChildAnchor || !space)
            return TClientAnchor::CreateUnset();
        levels.push_back({own->ChildAnchor->GetRect(), space->GetRect()});
        placed = group;
    }
    return TClientAnchor::CreateUnset();
}

// A null root leaves the index empty. The shapes are taken first, because EnsurePositions fills
// its maps from them.
TSheetObjects::TSheetObjects(const TEscherContainerRecord* root, std::span<const TDrawingPicture> pictures)
{
    if (!root)
        return;
    hasDrawing_ = true;
    TakeShapes(*root);
    EnsurePositions();
    TakePictures(pictures);
}

// Walks the records in drawing order and appends to the parallel vectors. Shapes with a client
// anchor become objects; group members without one are still found by name and shape id, as these
// maps are filled from every shape with a property table.
void TSheetObjects::TakeShapes(const TEscherRecord& under)
{
    // The new top-level shapes have not been checked against the patriarch, so the remembered
    // answer of TopsUnder no longer holds.
    topsChecked_ = nullptr;
    ForEachEscherRecord(under, [this](const TEscherRecord& r, int) {
        const auto* shape = dynamic_cast<const TEscherSpContainerRecord*>(&r);
        if (!shape)
            return;
        if (shape->ClientAnchor) {
            // The number is the next one not yet given out, the slot the end of the list, and the
            // two part after a removal: with five objects known and the last two forgotten without
            // closing up, the next object gets slot 3 and number 5.
            numbers_.push_back(static_cast<int32_t>(slotOfNumber_.size()));
            slotOfNumber_.push_back(objects_.size());
            objects_.push_back(shape);
            tops_.push_back(shape->GetTopShape());
            live_.Append();
        }
        if (FindShapeOpt(*shape)) {
            const std::u16string name = ShapeName(*shape);
            if (!name.empty())
                byName_.emplace(name, shape);
            // The first shape keeps a repeated id. Once the flag is set, Forget, Reordered and
            // Moving answer false, since the map cannot tell which shape would be next to answer
            // for the id.
            if (shape->Shape && !byShapeId_.emplace(shape->Shape->GetShapeId(), shape).second)
                sharedShapeIds_ = true;
        }
    });
}

// A list at least as long as the known one is taken as the old list with new pictures at its end,
// and just that tail is read. A list whose earlier entries changed order must go through
// PicturesClosedUp instead.
void TSheetObjects::TakePictures(std::span<const TDrawingPicture> pictures)
{
    topsChecked_ = nullptr;
    // Pictures forgotten: the list given closed up, and every slot moved.
    if (pictureSlots_.HasMarks() || pictures.size() < pictures_.size()) {
        pictures_ = {};
        pictureSlots_.Reset();
        pictureTops_.clear();
        pictureNumbers_.clear();
        pictureSlotOfNumber_.clear();
        pictureOfTop_.clear();
        pictureOfShape_.clear();
    }
    const size_t known = pictures_.size();
    // Only a view is kept, so the caller's list has to stay where it is until another view is
    // handed over.
    pictures_ = pictures;
    pictureSlots_.Reset(pictures_.size());
    for (size_t i = known; i < pictures_.size(); ++i) {
        const auto number = static_cast<int32_t>(pictureSlotOfNumber_.size());
        const TEscherSpContainerRecord* shape = pictures_[i].Shape;
        // A picture without a shape still takes a slot and a number, which keeps the vectors
        // parallel to the list, but it enters neither map.
        pictureTops_.push_back(shape ? shape->GetTopShape() : nullptr);
        pictureNumbers_.push_back(number);
        pictureSlotOfNumber_.push_back(i);
        if (!shape)
            continue;
        pictureOfShape_.try_emplace(shape, number);
        // The first picture of a top-level shape must be the one kept here: Forget and Moving
        // start at it and walk forward over the rest.
        pictureOfTop_.try_emplace(pictureTops_.back(), number);
    }
}

// Makes each number equal to its slot again. Maps filled with the former numbers are wrong
// afterwards, so a caller must also clear positioned_.
void TSheetObjects::RenumberObjects()
{
    numbers_.resize(objects_.size());
    slotOfNumber_.resize(objects_.size());
    for (size_t i = 0; i < objects_.size(); ++i) {
        numbers_[i] = static_cast<int32_t>(i);
        slotOfNumber_[i] = i;
    }
}

// Tells whether each live object and picture hangs below a child of the patriarch. A positive
// answer is remembered by the patriarch's address until shapes or pictures are taken in; a
// negative one is worked out again each time.
bool TSheetObjects::TopsUnder(const TEscherContainerRecord& patriarch)
{
    if (topsChecked_ == &patriarch)
        return true;
    // Child 0 is the patriarch's own shape, so a top-level shape has to stand at 1 or later; a
    // shape that is no child fails as well.
    const auto under = [&patriarch](const TEscherRecord* top) { return top && patriarch.Children.IndexOf(top) >= 1; };
    for (size_t i = live_.NextLive(0); i < objects_.size(); i = live_.NextLive(i + 1))
        if (!under(tops_[i]))
            return false;
    for (size_t i = pictureSlots_.NextLive(0); i < pictures_.size(); i = pictureSlots_.NextLive(i + 1))
        if (!under(pictureTops_[i]))
            return false;
    topsChecked_ = &patriarch;
    return true;
}

// The container must come after all others in drawing order, since its objects and pictures are
// put at the end of the lists.
void TSheetObjects::Append(const TEscherRecord& top, std::span<const TDrawingPicture> pictures)
{
    const size_t known = objects_.size();
    TakeShapes(top);
    {
        // The slots read already stand; the new objects come after them.
        std::lock_guard<std::mutex> guard(positionsLock_);
        // When the maps are not filled yet nothing is added here: EnsurePositions will read all
        // slots at once. Otherwise try_emplace leaves the earlier object in charge of a shared id,
        // the same outcome as a full reading.
        for (size_t i = known; positioned_ && i < objects_.size(); ++i) {
            if (objects_[i]->Shape &&
                !objectOfShapeId_.try_emplace(objects_[i]->Shape->GetShapeId(), numbers_[i]).second)
                sharedObjectIds_ = true;
            objectOfTop_.try_emplace(tops_[i], numbers_[i]);
        }
    }
    TakePictures(pictures);
}

// Fills the two position maps at the first question after they were dropped. It takes the lock
// itself, so a method must call it before locking positionsLock_.
void TSheetObjects::EnsurePositions() const
{
    std::lock_guard<std::mutex> guard(positionsLock_);
    if (positioned_)
        return;
    objectOfShapeId_.clear();
    objectOfTop_.clear();
    sharedObjectIds_ = false;
    // Slots are read in drawing order and try_emplace keeps the first entry, so an id or a
    // top-level shape leads to its frontmost slot in the list. Forget and Moving rely on this to
    // find where a container's objects begin.
    for (size_t i = live_.NextLive(0); i < objects_.size(); i = live_.NextLive(i + 1)) {
        if (objects_[i]->Shape && !objectOfShapeId_.try_emplace(objects_[i]->Shape->GetShapeId(), numbers_[i]).second)
            sharedObjectIds_ = true;
        objectOfTop_.try_emplace(tops_[i], numbers_[i]);
    }
    positioned_ = true;
}

// The index counts live objects, not slots: with slot 1 of three marked as gone, index 1 is slot
// 2. An index out of range throws.
const TEscherSpContainerRecord& TSheetObjects::Object(int32_t index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("object index");
    return *objects_[live_.Slot(static_cast<size_t>(index))];
}

void TSheetObjects::PicturesClosedUp(std::span<const TDrawingPicture> pictures)
{
    // Everything is emptied first because TakePictures would take a list of unchanged length for
    // the one it knows and read nothing.
    pictures_ = {};
    pictureSlots_.Reset();
    pictureTops_.clear();
    pictureNumbers_.clear();
    pictureSlotOfNumber_.clear();
    pictureOfTop_.clear();
    pictureOfShape_.clear();
    TakePictures(pictures);
}

// Takes one top-level container out of the index and answers the positions of its pictures in
// picturesGone. The container's records must still exist, as they are walked and compared here.
// Each refusal comes before the first change, so false leaves the index as it was.
bool TSheetObjects::Forget(const TEscherRecord& top, std::vector<size_t>* picturesGone)
{
    if (sharedShapeIds_)
        return false;
    // The container's pictures stand together in drawing order, from the
    // first of its top-level shape; all it holds must be there.
    std::vector<size_t> pictureSlotsGoing;
    if (const auto first = pictureOfTop_.find(&top); first != pictureOfTop_.end()) {
        const auto* container = dynamic_cast<const TEscherContainerRecord*>(&top);
        // The container has pictures, and without a list to report them in the caller could not
        // take the same ones out of its own.
        if (!picturesGone || !container)
            return false;
        for (size_t i = pictureSlotOfNumber_[static_cast<size_t>(first->second)];
             i < pictures_.size() && pictureTops_[i] == &top; i = pictureSlots_.NextLive(i + 1))
            pictureSlotsGoing.push_back(i);
        // A count differing from what the container holds means its pictures do not stand together
        // in the list, and the walk above missed some.
        if (pictureSlotsGoing.size() != ListDrawingPictures(*container).size())
            return false;
    }
    if (picturesGone) {
        picturesGone->clear();
        // Positions are read before any slot is removed, since each removal shifts those after it.
        for (const size_t slot : pictureSlotsGoing)
            picturesGone->push_back(pictureSlots_.Position(slot));
    }
    for (const size_t slot : pictureSlotsGoing)
        pictureOfShape_.erase(pictures_[slot].Shape);
    pictureOfTop_.erase(&top);
    // From the last, as the caller's list takes them out: both keep the
    // same slots.
    for (auto slot = pictureSlotsGoing.rbegin(); slot != pictureSlotsGoing.rend(); ++slot)
        pictureSlots_.Remove(*slot);
    // Slots removed at the end are cut off the view and the vectors; those in the middle stay
    // behind as marked gaps until the list is given anew.
    pictures_ = pictures_.first(pictureSlots_.SlotCount());
    pictureTops_.resize(pictures_.size());
    pictureNumbers_.resize(pictures_.size());
    ForEachEscherRecord(top, [this](const TEscherRecord& r, int) {
        const auto* shape = dynamic_cast<const TEscherSpContainerRecord*>(&r);
        if (!shape || !FindShapeOpt(*shape))
            return;
        const std::u16string name = ShapeName(*shape);
        // Several shapes can share a name, so the entry is matched by its shape too. The loop ends
        // right after the erase, which makes the iterator invalid.
        for (auto [at, end] = byName_.equal_range(name); !name.empty() && at != end; ++at)
            if (at->second == shape) {
                byName_.erase(at);
                break;
            }
        if (shape->Shape)
            if (const auto at = byShapeId_.find(shape->Shape->GetShapeId());
                at != byShapeId_.end() && at->second == shape)
                byShapeId_.erase(at);
    });
    // Called before the lock is taken: it locks the same mutex, which must not be locked twice by
    // one thread.
    EnsurePositions();
    std::lock_guard<std::mutex> guard(positionsLock_);
    // Its objects stand together in drawing order, from the first slot of
    // its top-level shape.
    const auto found = objectOfTop_.find(&top);
    // The container held no anchored shape, so there are no slots to give up.
    if (found == objectOfTop_.end())
        return true;
    std::vector<size_t> going;
    for (size_t i = slotOfNumber_[static_cast<size_t>(found->second)]; i < objects_.size() && tops_[i] == &top;
         i = live_.NextLive(i + 1))
        going.push_back(i);
    // Each map loses those that named the objects gone: no other object
    // shares their top-level shape.
    for (const size_t slot : going) {
        // The entry goes only if it names this very object; with a shared id it may belong to an
        // object that stays.
        if (objects_[slot]->Shape)
            if (const auto at = objectOfShapeId_.find(objects_[slot]->Shape->GetShapeId());
                at != objectOfShapeId_.end() && at->second == numbers_[slot])
                objectOfShapeId_.erase(at);
    }
    objectOfTop_.erase(found);
    // From the last: the slots at the end go at once, the others are marked.
    for (auto slot = going.rbegin(); slot != going.rend(); ++slot)
        live_.Remove(*slot);
    objects_.resize(live_.SlotCount());
    tops_.resize(objects_.size());
    numbers_.resize(objects_.size());
    if (live_.ShouldCompact()) {
        // Live entries are copied down over the gaps first, and the size Compact answers then cuts
        // off the tail. The top-level shapes have to move in the same step to stay parallel.
        objects_.resize(live_.Compact([this](size_t from, size_t to) {
            objects_[to] = objects_[from];
            tops_[to] = tops_[from];
        }));
        tops_.resize(objects_.size());
        // The slots closed up: the maps are read again when next needed.
        RenumberObjects();
        positioned_ = false;
    }
    // Another object of a shape id gone may now be the first of it.
    if (sharedObjectIds_)
        positioned_ = false;
    return true;
}

// Brings the lists into the order the patriarch's children already have, so it is called after
// they were rearranged. With A and B swapped to stand at 2 and 1, the objects of B come before
// those of A.
bool TSheetObjects::Reordered(const TEscherContainerRecord& patriarch, std::span<const TDrawingPicture> pictures)
{
    // With shape ids shared, the first in drawing order answers for them.
    if (sharedShapeIds_)
        return false;
    std::unordered_map<const TEscherRecord*, int32_t> place;
    place.reserve(static_cast<size_t>(patriarch.Children.Count()));
    for (int32_t i = 0; i < patriarch.Children.Count(); ++i)
        place.emplace(patriarch.Children[i], i);
    // Each object's new place, found once.
    std::vector<std::pair<int32_t, const TEscherSpContainerRecord*>> placed;
    placed.reserve(live_.LiveCount());
    for (size_t i = live_.NextLive(0); i < objects_.size(); i = live_.NextLive(i + 1)) {
        const auto found = place.find(tops_[i]);
        // An object whose top-level shape is no child of the patriarch has no place in the new
        // order; nothing has been changed up to here.
        if (found == place.end())
            return false;
        placed.emplace_back(found->second, objects_[i]);
    }
    // The objects of one top-level container keep their order.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Only live objects were collected, so the gaps disappear along with the old order and the
    // slots are counted afresh.
    objects_.resize(placed.size());
    tops_.resize(placed.size());
    for (size_t i = 0; i < placed.size(); ++i) {
        objects_[i] = placed[i].second;
        tops_[i] = objects_[i]->GetTopShape();
    }
    live_.Reset(objects_.size());
    RenumberObjects();
    {
        std::lock_guard<std::mutex> guard(positionsLock_);
        positioned_ = false;
    }
    // The list has the same length but another order, which TakePictures alone would not notice.
    PicturesClosedUp(pictures);
    return true;
}

namespace {

// The entries on one side of the moved container's own [own, ownEnd) whose
// top-level shapes stand at child positions inside [low, high]: from the
// front one (toward the back) or the back one; false when an entry's shape
// is no child of the patriarch (the lists cannot tell where it goes).
template <class TTopAt>
bool ReorderedSpanEdge(const TEscherContainerRecord& patriarch, size_t own, size_t ownEnd, size_t count,
                       bool towardBack, int32_t low, int32_t high, const TTopAt& topAt, size_t& edge)
{
    // Two answers in one: the return value says whether the entry's place is known at all, inside
    // whether the moved container passes it.
    const auto inSpan = [&](size_t i, bool& inside) {
        const TEscherRecord* top = topAt(i);
        const int32_t place = top ? patriarch.Children.IndexOf(top) : -1;
        inside = place >= low && place <= high;
        return place >= 0;
    };
    bool inside = false;
    if (towardBack) {
        // Stops at the first entry outside the span, leaving edge on the last one inside: with own
        // 5 and entries 3 and 4 passed but not 2, edge is 3. Toward the front, edge ends one past
        // the last entry passed.
        for (edge = own; edge > 0; --edge) {
            if (!inSpan(edge - 1, inside))
                return false;
            if (!inside)
                break;
        }
    } else {
        for (edge = ownEnd; edge < count; ++edge) {
            if (!inSpan(edge, inside))
                return false;
            if (!inside)
                break;
        }
    }
    return true;
}

} // namespace

// Follows the move of one top-level container by rotating the affected slots. Positions from and
// to leave out the patriarch's own shape, hence the + 1 for child positions. It must run while the
// children still stand in their old order, as from and the span are looked up in them: from 3 to 1
// gives the child positions 2 to 4, with the moved container at 4.
bool TSheetObjects::Moving(const TEscherContainerRecord& patriarch, int32_t from, int32_t to,
                           const TRotatePictures& rotatePictures)
{
    // With shape ids shared, the first in drawing order answers for them;
    // picture slots holding gaps are no positions to move.
    if (sharedShapeIds_ || pictureSlots_.HasMarks() || from < 0 || to < 0 || from + 1 >= patriarch.Children.Count() ||
        to + 1 >= patriarch.Children.Count())
        return false;
    if (from == to)
        return true;
    const TEscherRecord* top = patriarch.Children[from + 1];
    const bool towardBack = to < from;
    // The moved container passes the containers at these child positions.
    const int32_t low = std::min(from, to) + 1, high = std::max(from, to) + 1;
    // Slots are positions again; the maps are read at the next question.
    if (live_.HasMarks()) {
        // The spans below are ranges of neighbouring slots, and a rotation over marked gaps would
        // carry live objects into slots marked as gone.
        objects_.resize(live_.Compact([this](size_t a, size_t b) {
            objects_[b] = objects_[a];
            tops_[b] = tops_[a];
        }));
        tops_.resize(objects_.size());
        RenumberObjects();
        std::lock_guard<std::mutex> guard(positionsLock_);
        positioned_ = false;
    }
    // The spans start from the map by top-level shape, which must be filled; this has to happen
    // before the lock is taken below.
    EnsurePositions();
    std::lock_guard<std::mutex> guard(positionsLock_);
    // To the back or the front, with every top-level shape a child of the
    // patriarch, the moved container passes all the others on its way: no
    // walk over them finds where it stops.
    const bool toEnd = (to == 0 || to + 2 == patriarch.Children.Count()) && TopsUnder(patriarch);
    // The spans are found first: nothing changes when one cannot be.
    // The span [first, own, end) of the list's slots the move rotates; all
    // zero when the list holds nothing of the container.
    const auto spanOf = [&](const auto& ofTop, const auto& slotOfNumber, const auto& tops, size_t count,
                            std::array<size_t, 3>& span) {
        const auto found = ofTop.find(top);
        // A container without entries in this list is no failure: its span stays zero and the
        // rotation does nothing.
        if (found == ofTop.end())
            return true;
        const size_t own = slotOfNumber[static_cast<size_t>(found->second)];
        size_t ownEnd = own;
        while (ownEnd < count && tops[ownEnd] == top)
            ++ownEnd;
        // The end of the list is the right edge when the container passes all the others; in other
        // cases ReorderedSpanEdge replaces it.
        size_t edge = towardBack ? 0 : count;
        if (!toEnd && !ReorderedSpanEdge(patriarch, own, ownEnd, count, towardBack, low, high,
                                         [&tops](size_t i) { return tops[i]; }, edge))
            return false;
        // The middle value becomes the new front of the span. Toward the back with {1, 3, 5}, the
        // entries a b c d e turn into a d e b c; toward the front the passed entries are drawn
        // ahead of the container's own.
        span = towardBack ? std::array<size_t, 3>{edge, own, ownEnd} : std::array<size_t, 3>{own, ownEnd, edge};
        return true;
    };
    std::array<size_t, 3> objectSpan{0, 0, 0};
    std::array<size_t, 3> pictureSpan{0, 0, 0};
    if (!spanOf(objectOfTop_, slotOfNumber_, tops_, objects_.size(), objectSpan) ||
        !spanOf(pictureOfTop_, pictureSlotOfNumber_, pictureTops_, pictures_.size(), pictureSpan))
        return false;
    // The objects of the span move with their numbers: the maps stay.
    const auto rotate = [](auto& items, const std::array<size_t, 3>& span) {
        const auto at = [&items](size_t slot) { return items.begin() + static_cast<std::ptrdiff_t>(slot); };
        std::rotate(at(span[0]), at(span[1]), at(span[2]));
    };
    rotate(objects_, objectSpan);
    rotate(tops_, objectSpan);
    rotate(numbers_, objectSpan);
    // Only numbers inside the span changed their slots, so the others need no update.
    for (size_t slot = objectSpan[0]; slot < objectSpan[2]; ++slot)
        slotOfNumber_[static_cast<size_t>(numbers_[slot])] = slot;
    // Of two objects with one shape id, the one first now answers.
    if (sharedObjectIds_)
        positioned_ = false;
    if (pictureSpan[2] > pictureSpan[0]) {
        const size_t count = pictures_.size();
        // The callback is given the same three bounds and answers the view of the caller's list,
        // whose order must then match the rotation of the vectors below.
        pictures_ = rotatePictures(pictureSpan[0], pictureSpan[1], pictureSpan[2]);
        if (pictures_.size() != count) {
            // A list of another length was not merely rotated, so it is read from the start. The
            // view is passed by value and survives the clearing of pictures_.
            PicturesClosedUp(pictures_);
            return true;
        }
        rotate(pictureTops_, pictureSpan);
        rotate(pictureNumbers_, pictureSpan);
        for (size_t slot = pictureSpan[0]; slot < pictureSpan[2]; ++slot)
            pictureSlotOfNumber_[static_cast<size_t>(pictureNumbers_[slot])] = slot;
    }
    return true;
}

// Called once the shape carries its new name, with the old one in before. Empty names have no
// entry, so naming an unnamed shape only adds one and clearing a name only removes one.
void TSheetObjects::Renamed(const TEscherSpContainerRecord& shape, std::u16string_view before)
{
    for (auto [at, end] = byName_.equal_range(before); !before.empty() && at != end; ++at)
        if (at->second == &shape) {
            byName_.erase(at);
            break;
        }
    if (const std::u16string name = ShapeName(shape); !name.empty())
        byName_.emplace(name, &shape);
}

std::u16string ShapeName(const TEscherSpContainerRecord& shape)
{
    const TEscherRecord* opt = FindShapeOpt(shape);
    if (!opt)
        return {};
    // A table decoded at loading is read in place: a copy of it for each
    // shape made reading a drawing's objects cost more than the walk.
    if (const auto* decoded = dynamic_cast<const TEscherOPTRecord*>(opt))
        return decoded->Options().GetString(TShapeOptions::WzName);
    // A table not yet decoded is decoded here for the one value; the result is not kept, so each
    // call pays for it again.
    return TShapeOptions::FromRecord(*opt).GetString(TShapeOptions::WzName);
}

std::u16string TSheetObjects::Name(int32_t index) const { return ShapeName(Object(index)); }

int64_t TSheetObjects::ShapeId(int32_t index) const
{
    const TEscherSpContainerRecord& shape = Object(index);
    // The same two conditions under which TakeShapes enters a shape by its id; -1 when either part
    // is missing.
    return FindShapeOpt(shape) && shape.Shape ? static_cast<int64_t>(shape.Shape->GetShapeId()) : -1;
}

// Finds objects only: a group member without a client anchor gives -1, though FindContainer
// reaches it with a "|id" path. Of several objects with the id, the first in drawing order
// answers.
int32_t TSheetObjects::FindByShapeId(int64_t id) const
{
    EnsurePositions();
    const auto found = objectOfShapeId_.find(id);
    return found == objectOfShapeId_.end() ? -1 : PositionOf(found->second);
}

std::u16string TSheetObjects::PathOfName(std::u16string_view name) const
{
    // A shared name gives no path, because FindContainer refuses an "@" path that fits more than
    // one shape.
    return byName_.count(name) == 1 ? u"@" + std::u16string(name) : std::u16string();
}

const TEscherContainerRecord* TSheetObjects::TopLevel(int32_t index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return dynamic_cast<const TEscherContainerRecord*>(Object(index).GetTopShape());
}

// Four forms of path: "@name" and "|id" look a shape up and ignore index; a leading backslash
// names the object itself, counted from 1; anything else starts at the object given by index. The
// remaining parts are child positions counted from 0, so "\3\1\0" is the third object's top-level
// container, its child 1 and that one's child 0. An empty path is the top-level container, and a
// path that leads nowhere raises ObjectPathNotFound.
const TEscherContainerRecord& TSheetObjects::FindContainer(int32_t index, std::u16string_view path) const
{
    if (path.starts_with(u'@')) {
        const auto [first, last] = byName_.equal_range(path.substr(1));
        if (first == last || std::next(first) != last)
            RaisePathNotFound(path);
        return *first->second;
    }
    if (path.starts_with(u'|')) {
        int64_t id = 0;
        // A text that is no number is treated like an unknown id, so both end in the same error.
        const auto it = ParseNumber(path.substr(1), id) ? byShapeId_.find(id) : byShapeId_.end();
        if (it == byShapeId_.end())
            RaisePathNotFound(path);
        return *it->second;
    }
    std::u16string_view children = path;
    if (path.starts_with(u'\\')) {
        const std::u16string_view rest = path.substr(1);
        const size_t slash = rest.find(u'\\');
        int64_t number = 0;
        // Without a further backslash slash is npos and substr takes the whole rest. The object
        // number is checked against Count before it is narrowed to 32 bits.
        if (!ParseNumber(rest.substr(0, slash), number) || number < 1 || number > Count())
            RaisePathNotFound(path);
        index = static_cast<int32_t>(number - 1);
        children = slash == std::u16string_view::npos ? std::u16string_view() : rest.substr(slash + 1);
    }
    const TEscherContainerRecord* container = TopLevel(index);
    if (!container)
        RaisePathNotFound(path);
    while (!children.empty()) {
        const size_t slash = children.find(u'\\');
        int64_t position = 0;
        // Position 0 is allowed and names a group's own shape. An empty part, as between two
        // backslashes, is no number and raises, while a single trailing backslash leaves nothing
        // to read and ends the walk.
        if (!ParseNumber(children.substr(0, slash), position) || position < 0 ||
            position >= container->Children.Count())
            RaisePathNotFound(path);
        container = dynamic_cast<const TEscherContainerRecord*>(container->Children[static_cast<int32_t>(position)]);
        if (!container)
            RaisePathNotFound(path);
        children = slash == std::u16string_view::npos ? std::u16string_view() : children.substr(slash + 1);
    }
    return *container;
}

// A path to a group answers with the anchor of the group's own shape. A shape without a client
// anchor is tried as a group member, which may still give an unset anchor.
TClientAnchor TSheetObjects::Anchor(int32_t index, std::u16string_view path) const
{
    const TEscherSpContainerRecord* shape = ShapeOf(FindContainer(index, path));
    if (const auto* anchor = shape ? dynamic_cast<const TEscherImageAnchorRecord*>(shape->ClientAnchor) : nullptr)
        return anchor->GetAnchor();
    return shape ? GroupMemberAnchor(*shape) : TClientAnchor::CreateUnset();
}

TClientAnchor GroupMemberAnchor(const TEscherSpContainerRecord& shape)
{
    // Only a shape placed by a child anchor alone, with a decoded property table, has an answer
    // here; others get an unset anchor.
    const auto* opt = !shape.ClientAnchor && shape.ChildAnchor ? dynamic_cast<const TEscherOPTRecord*>(shape.Opt)
                                                               : nullptr;
    if (!opt)
        return TClientAnchor::CreateUnset();
    TGroupRect space = ChildSpaceOf(shape);
    return opt->GetAnchor(space);
}

const TEscherSpContainerRecord* TSheetObjects::FindShape(int32_t index, std::u16string_view path) const
{
    return ShapeOf(FindContainer(index, path));
}

// Goes through the top-level shape, so a picture inside a group answers with the object of that
// group. A picture without a shape and an index out of range give -1.
int32_t TSheetObjects::ObjectIndexOfImage(int32_t pictureIndex) const
{
    if (pictureIndex < 0 || static_cast<size_t>(pictureIndex) >= pictureSlots_.LiveCount())
        return -1;
    EnsurePositions();
    const TDrawingPicture& picture = pictures_[pictureSlots_.Slot(static_cast<size_t>(pictureIndex))];
    if (!picture.Shape)
        return -1;
    const auto found = objectOfTop_.find(picture.Shape->GetTopShape());
    return found == objectOfTop_.end() ? -1 : PositionOf(found->second);
}

// Judges the whole top-level container: a group counts as soon as one of its members does. An
// index out of range gives false.
bool TSheetObjects::IsLegacyControl(int32_t index) const
{
    const TEscherContainerRecord* top = TopLevel(index);
    return top && IsLegacyControlObject(*top, 0);
}

bool TSheetObjects::HasLegacyControls() const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (IsLegacyControl(i))
            return true;
    return false;
}

int32_t TSheetObjects::ImageIndexOfObject(int32_t objectIndex) const
{
    if (objectIndex < 0 || objectIndex >= Count())
        return -1;
    // The first picture of the top-level container answers, so this does not always undo
    // ObjectIndexOfImage: for a group holding pictures 4 and 5, both lead to the group, and the
    // group leads back to 4.
    const auto found = pictureOfTop_.find(Object(objectIndex).GetTopShape());
    return found == pictureOfTop_.end() ? -1 : PicturePositionOf(found->second);
}

int32_t TSheetObjects::PictureIndexOfShape(const TEscherSpContainerRecord& shape) const
{
    // Matches the shape itself, not its top-level container, so a group member finds its own
    // picture.
    const auto found = pictureOfShape_.find(&shape);
    return found == pictureOfShape_.end() ? -1 : PicturePositionOf(found->second);
}

} // namespace zv
