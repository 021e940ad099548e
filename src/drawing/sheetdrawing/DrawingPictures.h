#pragma once
// The pictures of a sheet drawing's record tree: the shapes whose property
// table names a blip store entry, in drawing order, with the cell anchor
// that places them.
#include <cstdint>
#include <vector>

#include "drawingmodel/anchors/ImageProperties.h"

namespace zv {

class TEscherContainerRecord;
class TEscherRecord;
class TEscherImageAnchorRecord;
class TEscherSpContainerRecord;

struct TDrawingPicture {
    const TEscherSpContainerRecord* Shape = nullptr;
    int32_t BlipIndex = 0;  // 1-based in the drawing group's blip store
    // The shape's own cell anchor, or that of the top group it lies in; nil
    // when there is none.
    const TEscherImageAnchorRecord* Anchor = nullptr;
};

// The shape's property table record (0xF00B); nil without one.
const TEscherRecord* FindShapeOpt(const TEscherSpContainerRecord& shape);

// A simple property of the shape's property table (0xF00B): the value of
// the entry with the property number, blip flag and all; false when absent.
bool FindShapeProperty(const TEscherSpContainerRecord& shape, uint16_t property, uint32_t& value);

std::vector<TDrawingPicture> ListDrawingPictures(const TEscherContainerRecord& root);

// The picture's settings from its property table, the object flags of its
// OBJ record and its anchor (unset without one). A damaged property table:
// XlsErr 20.
TImageProperties GetPictureProperties(const TDrawingPicture& picture);

} // namespace zv
