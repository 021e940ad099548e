#pragma once
// The picture of a sheet's background (BITMAP record) or of a BIFF5
// picture object (IMDATA after its OBJ): a format word (9 a bitmap), an
// environment word and the picture bytes, which go on in CONTINUE records.
#include <cstdint>

#include "core/ByteArray.h"

namespace zv {

class TxBaseRecord;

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

} // namespace zv
