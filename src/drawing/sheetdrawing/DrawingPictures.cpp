/*
 * Lists the shapes of a drawing that show a blip store entry, keeps that list through edits, and
 * reads the settings of one picture. ListDrawingPictures walks the record tree and stores plain
 * pointers into it, so an entry must not outlive its shape. TPictureList keeps two things in step,
 * the entries in items_ and the live marks in slots_; a position given by a caller goes through
 * slots_ to find its entry, until Compact makes position and index the same again.
 * GetPictureProperties merges the anchor, the property table and the first OBJ record of a shape.
 */
#include "drawing/sheetdrawing/DrawingPictures.h"

#include <algorithm>

#include "drawing/officeart/EscherCaches.h"
#include "drawing/officeart/OptRecord.h"
#include "drawing/officeart/ShapeOptions.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/DrawingObjects.h"
#include "drawing/sheetdrawing/ObjRecord.h"

namespace zv {

namespace {

constexpr uint16_t kIdOpt = 0xF00B;

const TEscherImageAnchorRecord* AnchorOf(const TEscherSpContainerRecord& shape)
{
    // The shape's own anchor is tried before that of its top shape. A nil top is harmless here:
    // both casts of it give nil and the round ends without an anchor.
    const TEscherRecord* top = shape.GetTopShape();
    for (const TEscherRecord* r : {static_cast<const TEscherRecord*>(&shape), top}) {
        const auto* container = dynamic_cast<const TEscherSpContainerRecord*>(r);
        // The first shape of a group carries the group's anchor.
        if (!container)
            if (const auto* group = dynamic_cast<const TEscherContainerRecord*>(r); group && group->Children.Count() > 0)
                container = dynamic_cast<const TEscherSpContainerRecord*>(group->Children[0]);
        if (container)
            if (auto* anchor = dynamic_cast<const TEscherImageAnchorRecord*>(container->ClientAnchor))
                return anchor;
    }
    return nullptr;
}

} // namespace

const TEscherRecord* FindShapeOpt(const TEscherSpContainerRecord& shape)
{
    for (const auto& child : shape.Children)
        if (child->Id == kIdOpt)
            return child.get();
    return nullptr;
}

bool FindShapeProperty(const TEscherSpContainerRecord& shape, uint16_t property, uint32_t& value)
{
    for (const auto& child : shape.Children) {
        if (child->Id != kIdOpt)
            continue;
        const auto* opt = dynamic_cast<const TEscherDataRecord*>(child.get());
        if (!opt)
            continue;
        const size_t count = static_cast<size_t>(opt->GetInstance());
        // Each entry takes 6 bytes, a 16-bit id and a 32-bit value. The count comes from the
        // record header, so the data size bounds the loop too. The mask drops the two top bits: id
        // 0x4104 answers for property 0x0104. An entry with bit 0x8000 is passed over, because its
        // value is not a simple one.
        for (size_t i = 0; i < count && 6 * i + 6 <= opt->Data.size(); ++i) {
            const uint16_t id = opt->U16At(6 * i);
            if ((id & 0x3FFF) == property && (id & 0x8000) == 0) {
                value = opt->U32At(6 * i + 2);
                return true;
            }
        }
    }
    return false;
}

std::vector<TDrawingPicture> ListDrawingPictures(const TEscherContainerRecord& root)
{
    std::vector<TDrawingPicture> out;
    ForEachEscherRecord(root, [&](const TEscherRecord& r, int) {
        const auto* shape = dynamic_cast<const TEscherSpContainerRecord*>(&r);
        const TEscherRecord* opt = shape ? FindShapeOpt(*shape) : nullptr;
        if (!opt)
            return;
        // A picture, or a shape filled with one; a table decoded at loading
        // is not decoded again.
        const auto* decoded = dynamic_cast<const TEscherOPTRecord*>(opt);
        const int32_t blip = decoded ? decoded->Options().PictureBlipIndex()
                                     : TShapeOptions::FromRecord(*opt).PictureBlipIndex();
        // Zero or less means that the table names no store entry.
        if (blip > 0)
            out.push_back({shape, blip, AnchorOf(*shape)});
    });
    return out;
}

bool TPictureList::Erase(size_t index)
{
    slots_.Remove(slots_.Slot(index));
    // items_ must stay as long as slots_, since end() takes its place from items_ and the live
    // search runs over slots_.
    items_.resize(slots_.SlotCount());
    if (!slots_.ShouldCompact())
        return false;
    Compact();
    return true;
}

void TPictureList::Append(const std::vector<TDrawingPicture>& items)
{
    for (const TDrawingPicture& item : items) {
        // The lengths are matched before the push, so that the item lands at the index of the slot
        // added for it.
        items_.resize(slots_.SlotCount());
        items_.push_back(item);
        slots_.Append();
    }
}

void TPictureList::ShiftBlips(const std::vector<int32_t>& removed)
{
    if (removed.empty())
        return;
    // Each number falls by the count of removed entries below it. With 2 and 5 removed, 3 becomes
    // 2 and 6 becomes 4, while 1 stays. The binary search relies on removed being ascending.
    for (TDrawingPicture& item : items_)
        if (item.BlipIndex > removed.front())
            item.BlipIndex -= static_cast<int32_t>(std::lower_bound(removed.begin(), removed.end(), item.BlipIndex) -
                                                   removed.begin());
}

void TPictureList::Compact()
{
    items_.resize(slots_.Compact([this](size_t from, size_t to) { items_[to] = items_[from]; }));
}

void TPictureList::Rotate(size_t first, size_t middle, size_t last)
{
    // Positions equal indexes only once the gaps are closed, so this comes before the range check.
    // A range out of order or past the end then leaves the order as it is. For A B C D, Rotate(1,
    // 3, 4) gives A D B C.
    Compact();
    if (first > middle || middle > last || last > items_.size())
        return;
    const auto at = [this](size_t index) { return items_.begin() + static_cast<std::ptrdiff_t>(index); };
    std::rotate(at(first), at(middle), at(last));
}

std::span<const TDrawingPicture> TPictureList::Compacted()
{
    Compact();
    return items_;
}

TImageProperties GetPictureProperties(const TDrawingPicture& picture)
{
    TImageProperties p;
    if (picture.Anchor)
        p.Anchor = picture.Anchor->GetAnchor();
    if (const TEscherRecord* opt = FindShapeOpt(*picture.Shape)) {
        const TShapeOptions t = TShapeOptions::FromRecord(*opt);
        p.FileName = t.GetString(TShapeOptions::PibName);
        p.ShapeName = t.GetString(TShapeOptions::WzName);
        p.AltText = t.GetString(TShapeOptions::WzDescription);
        // A picture without a description of its own gets its file name as alternative text.
        if (p.AltText.empty())
            p.AltText = p.FileName;
        p.CropArea = {t.GetInt(256, 0), t.GetInt(257, 0), t.GetInt(258, 0), t.GetInt(259, 0)};
        const TOptPropertyValue* transparent = t.Find(TShapeOptions::PictureTransparent);
        // A value of 0xFFFFFFFF counts as no transparent colour, so the property stays unset.
        if (transparent && transparent->Kind == TShapeOptionKind::Number && transparent->Number != 0xFFFFFFFF)
            p.TransparentColor = transparent->Number;
        p.Contrast = t.GetInt(264, 65536);
        p.Brightness = t.GetInt(265, 0);
        p.Gamma = t.GetInt(266, 0);
        // When the table lacks this flag, the default depends on whether it refers to a blip; the
        // same goes for the relative resize below.
        p.LockAspectRatio = t.GetFlag(127, 0x80, t.HasBlipRef());
        p.PreferRelativeResize = t.GetFlag(831, 0x10, t.HasBlipRef());
        p.Grayscale = t.GetFlag(319, 0x04);
        p.BiLevel = t.GetFlag(319, 0x02);
        if (const auto* table = dynamic_cast<const TEscherOPTRecord*>(opt))
            p.Title = table->GetTitle();
    }
    // Without an object record the object flags are all off.
    p.Locked = p.Print = false;
    for (const auto& child : picture.Shape->Children) {
        const auto* data = dynamic_cast<const TEscherClientDataRecord*>(child.get());
        const TObjRecord* obj = data && data->ExpectedKind() == TClientType::Object ? ObjOf(*data) : nullptr;
        if (!obj)
            continue;
        const int32_t flags = obj->GetCmoFlags();
        p.ObjType = obj->GetObjType();
        p.ObjId = obj->GetObjId();
        p.Locked = flags & 0x0001;
        p.DefaultSize = flags & 0x0004;
        p.Published = flags & 0x0008;
        p.Print = obj->GetPrint();
        p.Disabled = flags & 0x0080;
        p.AutoFill = flags & 0x2000;
        p.AutoLine = flags & 0x4000;
        // Off only for a picture that has a formula and whose option bit 0x0001 is clear.
        p.AutoPict = !obj->HasPictureFormula() || obj->GetPioGrbitFlag(0x0001);
        // The first OBJ record decides; later children are not read.
        break;
    }
    return p;
}

} // namespace zv
