#include "drawing/sheetdrawing/ImageDataRecord.h"

#include <algorithm>

#include "drawing/officeart/DibPicture.h"
#include "model/BaseRecord.h"

namespace zv {

bool TImageData::Read(const TxBaseRecord& record, TImageData& out)
{
    const TBytes& body = record.Data;
    if (body.size() < 8)
        return false;
    out.Format = static_cast<uint16_t>(body[0] | (body[1] << 8));
    out.Environment = static_cast<uint16_t>(body[2] | (body[3] << 8));
    const uint64_t count = body[4] | (body[5] << 8) | (uint32_t{body[6]} << 16) | (uint64_t{body[7]} << 24);
    // The buffer grows with the bytes read, never to the count alone.
    out.Bytes.clear();
    uint64_t left = count;
    auto take = [&](const TBytes& piece, size_t from) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, piece.size() - from));
        out.Bytes.insert(out.Bytes.end(), piece.begin() + static_cast<std::ptrdiff_t>(from),
                         piece.begin() + static_cast<std::ptrdiff_t>(from + n));
        left -= n;
    };
    take(body, 8);
    for (const TxBaseRecord* p = record.GetContinue(); p && left > 0; p = p->GetContinue())
        take(p->Data, 0);
    return true;
}

bool TImageData::ToPng(TBytes& png, int32_t& width, int32_t& height) const
{
    return Format == FormatBitmap && DibToPng(Bytes, png, width, height);
}

} // namespace zv
