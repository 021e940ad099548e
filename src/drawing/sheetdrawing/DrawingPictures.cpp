#include "drawing/sheetdrawing/DrawingPictures.h"

#include "drawing/officeart/EscherCaches.h"
#include "drawing/officeart/ShapeOptions.h"
#include "drawing/officeart/ShapeRecords.h"

namespace zv {

namespace {

constexpr uint16_t kIdOpt = 0xF00B;

const TEscherImageAnchorRecord* AnchorOf(const TEscherSpContainerRecord& shape)
{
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
        // A picture, or a shape filled with one.
        const int32_t blip = TShapeOptions::FromRecord(*opt).PictureBlipIndex();
        if (blip > 0)
            out.push_back({shape, blip, AnchorOf(*shape)});
    });
    return out;
}

} // namespace zv
