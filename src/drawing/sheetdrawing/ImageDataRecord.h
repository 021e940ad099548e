#pragma once
// The picture of a sheet's background (BITMAP record) or of a BIFF5
// picture object (IMDATA after its OBJ): a format word (9 a bitmap), an
// environment word and the picture bytes, which go on in CONTINUE records.
#include <cstdint>

#include "core/ByteArray.h"
#include "core/SharedBytes.h"
#include "drawing/officeart/BlipStore.h"
#include "model/BaseRecord.h"

namespace zv {

struct TImageData {
    static constexpr uint16_t FormatBitmap = 0x0009;
    uint16_t Format = 0;
    uint16_t Environment = 0;
    // No more than the record's count, and no more than the records hold.
    TBytes Bytes;

    // False for a body shorter than its 8-byte header.
    static bool Read(const TxBaseRecord& record, TImageData& out);
    // A bitmap as a PNG file; false for other formats or damaged pixels.
    bool ToPng(TBytes& png, int32_t& width, int32_t& height) const;
};

// A sheet background set from a picture file in memory: the BITMAP
// record's id, with the file as given rather than a BIFF body (the body
// stays empty). Sheets showing one picture part share its bytes, and so do
// copies of the record.
class TBackgroundPictureRecord : public TxBaseRecord {
public:
    static constexpr int32_t RecordId = 0x00E9;
    TBackgroundPictureRecord(TXlsImgType kind, TSharedBytes picture);
    TRecordPtr<TBaseRecord> Clone() const override;

    const TXlsImgType Kind;
    const TSharedBytes Picture;
};

// The picture of a sheet's BITMAP record: a bitmap (a BIFF body or a BMP
// file) as a PNG file with its size in pixels; another file as stored, with
// its size when it is a PNG (else 0 x 0). A bitmap that does not convert, or
// a damaged body: unknown and no bytes.
TXlsImgType BackgroundPicture(const TxBaseRecord& record, TBytes& bytes, int32_t& width, int32_t& height);

} // namespace zv
