#pragma once
// How drawing code asks a workbook for the objects and pictures of its active
// sheet without knowing the workbook object. Objects and pictures are 1-based
// in drawing order; an index outside the list raises ZvErr 5 (ZvErr 6 when
// the list is empty). The workbook object implements it by forwarding to its
// operations of the same meaning.
#include <cstdint>
#include <string>
#include <vector>

#include "drawing/officeart/BlipStore.h"
#include "drawingmodel/anchors/ClientAnchor.h"

namespace zv {

class IEmbeddedObjects {
public:
    virtual int32_t GetObjectCount() = 0;
    virtual std::u16string GetObjectName(int32_t index) = 0;
    // -1 for a shape without property table.
    virtual int64_t GetObjectShapeId(int32_t index) = 0;
    // 1-based rows and columns.
    virtual TClientAnchor GetObjectAnchor(int32_t index) = 0;
    virtual int32_t GetImageCount() = 0;
    // The picture's bytes as a file of the returned kind.
    virtual TXlsImgType GetImage(int32_t index, std::vector<uint8_t>& bytes) = 0;
    // The object index of the picture's shape; 0 when it is none.
    virtual int32_t ObjectIndexOfImage(int32_t imageIndex) = 0;

protected:
    ~IEmbeddedObjects() = default;
};

} // namespace zv
