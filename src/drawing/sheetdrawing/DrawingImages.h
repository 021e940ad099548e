#pragma once
// Pictures put into and taken out of a sheet drawing held in memory: the
// picture's blip store entry in the drawing group (an equal picture stored
// before is shared), a new picture shape with its anchor and OBJ record (a
// sheet without a drawing gets one), and the cell range that a picture
// linked to cells shows.
#include <cstdint>
#include <vector>

#include "core/ByteArray.h"
#include "core/XlsCellRange.h"
#include "drawing/officeart/BlipStore.h"
#include "drawing/sheetdrawing/ObjRecord.h"
#include "drawingmodel/anchors/ClientAnchor.h"
#include "drawingmodel/anchors/ImageProperties.h"

namespace zv {

class TDrawingGroup;
class TEscherDrawingTree;
class TEscherSpContainerRecord;

// Makes the picture one the store holds: empty bytes become a 1 x 1 white
// bitmap, GIF, TIFF and BMPs of 32 bits per pixel PNG files; an unknown
// kind is told from the bytes. A picture that is still none: ZvErr 47.
void PreparePictureForStore(TBytes& bytes, TXlsImgType& kind);

// The picture's 1-based index in the group's blip store, with one more use
// counted. Empty bytes, or a kind the store cannot hold (GIF, TIFF,
// unknown): ZvErr 0.
int32_t StorePicture(TDrawingGroup& group, TByteSpan bytes, TXlsImgType kind);

// The same for many pictures at once, in time linear in their number and
// the store's size: their store indexes, in order.
std::vector<int32_t> StorePictures(TDrawingGroup& group, const std::vector<std::pair<TBytes, TXlsImgType>>& pictures);

// The picture of a store entry as a file of its kind; unknown and no bytes
// for an index outside the store.
TXlsImgType StoredPicture(const TDrawingGroup& group, int32_t blipIndex, TBytes& bytes);

// A new picture shape showing the store entry, placed by the anchor
// (0-based corners, as they are), last in the drawing order. Its OBJ takes
// the object id given when that is above every id of the drawing, else the
// next one.
TEscherSpContainerRecord& AddPictureShape(TEscherDrawingTree& tree, TDrawingGroup& group, int32_t blipIndex,
                                          const TClientAnchor& anchor, bool inChartSheet, int32_t objId = 0);

// The rotation in degrees and the flips that show a JPEG of the EXIF
// orientation code (GetJpegExifOrientation) upright.
struct TPictureOrientation {
    int32_t Rotation = 0;
    bool FlipH = false;
    bool FlipV = false;
};
TPictureOrientation OrientationOfExif(int32_t code);
// Sets the flips on the shape atom.
void SetShapeFlips(TEscherSpContainerRecord& shape, bool flipH, bool flipV);

// The shape shows the store entry: its picture reference (its fill's, for a
// shape filled with a picture) is replaced; a shape without one gets one.
// A shape without property table: XlsErr 20.
void SetShapePicture(TEscherSpContainerRecord& shape, int32_t blipIndex);
// The shape's name, the picture's file name and alternative text, crop,
// transparent colour, contrast, brightness, gamma and colour mode, and the
// resize locks, as the properties give them; values equal to their
// defaults leave the table. Without property table: XlsErr 20.
void SetPictureOptions(TEscherSpContainerRecord& shape, const TImageProperties& properties);
// The common flags of the shape's OBJ as the properties give them: locked,
// default size, published, printed and disabled; and a picture's sizing
// by itself. Nothing for a shape without OBJ.
void SetObjectFlags(TEscherSpContainerRecord& shape, const TBaseImageProperties& properties);
// Degrees clockwise.
void SetShapeRotation(TEscherSpContainerRecord& shape, double degrees);

// Takes the shape out of its container (its group, or the drawing).
void RemoveShape(const TEscherSpContainerRecord& shape);

// The blip store entries (1-based) that the pictures and picture fills of a
// shape, or of a whole drawing tree, name: one per use.
std::vector<int32_t> BlipUses(const TEscherRecord& tree);
// One use of the entry less, never below 0; the entry stays.
void DropBlipUse(TEscherBSERecord& entry);
// After the store entry removed (1-based) went: the references to later
// entries follow them down by one.
void ShiftBlipReferences(TEscherRecord& tree, int32_t removed);
// After the store entries removed (1-based, ascending, distinct) went at
// once: each reference to a later entry follows it down by the number of
// removed entries before it.
void ShiftBlipReferences(TEscherRecord& tree, const std::vector<int32_t>& removed);
// The store entries (1-based, ascending, distinct) leave the store in one
// pass; the others keep their order and are numbered again. Numbers past
// the store are passed over.
void RemoveStoreEntries(TDrawingGroup& group, const std::vector<int32_t>& removed);

// The cells (0-based) that a picture linked to cells shows: its OBJ has
// picture options that make it neither a DDE link nor a control, and a
// picture formula whose last token is a cell or area reference, or a
// defined name that nameRange turns into its range. Unset for any other
// picture.
// The OBJ record of the shape's client data; nil without one.
const TObjRecord* ObjOfShape(const TEscherSpContainerRecord& shape);

TXlsCellRange LinkedPictureRange(const TEscherSpContainerRecord& shape, const TObjNameRange& nameRange = {});

} // namespace zv
