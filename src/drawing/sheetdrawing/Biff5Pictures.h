#pragma once
// The pictures of a BIFF5/7 or BIFF2-4 sheet: each an OBJ record of picture
// type (its anchor) kept right before the IMDATA record with its bytes,
// among the sheet's other records.
#include <cstdint>

#include "core/ByteArray.h"
#include "drawing/officeart/BlipStore.h"
#include "drawing/sheetdrawing/ImageDataRecord.h"
#include "drawingmodel/anchors/ImageProperties.h"

namespace zv {

class TxBaseRecord;

struct TBiff5Picture {
    TBytes Obj;  // the OBJ body, at least its common fields
    TImageData Image;

    // Bytes of the OBJ common fields, anchor included.
    static constexpr size_t ObjCommonSize = 26;

    // False for an OBJ body shorter than its common fields or an IMDATA
    // body shorter than its header.
    static bool Read(TByteSpan obj, const TxBaseRecord& imageData, TBiff5Picture& out);

    // Kinds a user gets: bitmaps (as PNG) and Windows metafiles; Mac
    // pictures and other clipboard formats are not listed.
    bool IsListed() const;
    // What a load places in the sheet: a listed kind whose bytes are not
    // empty (a bitmap must decode).
    bool HasPicture() const;
    // A bitmap as PNG (empty bytes and unknown when it does not decode), a
    // Windows metafile without its 8-byte picture header; any other kind
    // unknown with no bytes.
    TXlsImgType GetBytes(TBytes& out) const;
    // The anchor of the OBJ record (ZvErr 3 or 4 for cells outside the
    // sheet), its type and id.
    TImageProperties GetProperties() const;
};

// The anchor of a BIFF3-5 OBJ record's common fields (at least
// ObjCommonSize bytes): ZvErr 3 or 4 for cells outside the sheet.
TClientAnchor Biff5ObjAnchor(TByteSpan obj);

} // namespace zv
