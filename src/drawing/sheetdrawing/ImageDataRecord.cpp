/*
 * Gathers picture bytes from a record and its chained CONTINUE records, and turns bitmaps into
 * PNG. BackgroundPicture chooses its path by the record's dynamic type: a record with a picture
 * file in memory gives that file, any other is read as a BIFF body. Both bitmap paths meet in
 * BitmapAsPng, which reports failure as Unknown with no bytes and a size of 0 x 0.
 */
#include "drawing/sheetdrawing/ImageDataRecord.h"

#include <algorithm>
#include <cstdint>
#include <utility>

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
    // The top byte is widened before its shift: as an int, 0x80 << 24 would turn negative and
    // sign-extend into a huge count.
    const uint64_t count = body[4] | (body[5] << 8) | (uint32_t{body[6]} << 16) | (uint64_t{body[7]} << 24);
    // The buffer grows with the bytes read, never to the count alone.
    out.Bytes.clear();
    uint64_t left = count;
    // The start must not exceed the piece's size, or the unsigned subtraction wraps. With a count
    // of 10000 and a body of 8228 bytes, the first piece gives 8220 and the next at most 1780.
    auto take = [&](const TBytes& piece, size_t from) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, piece.size() - from));
        out.Bytes.insert(out.Bytes.end(), piece.begin() + static_cast<std::ptrdiff_t>(from),
                         piece.begin() + static_cast<std::ptrdiff_t>(from + n));
        left -= n;
    };
    take(body, 8);
    for (const TxBaseRecord* p = record.GetContinue(); p && left > 0; p = p->GetContinue())
        take(p->Data, 0);
    // A chain that ends before the count is reached still succeeds, with fewer bytes than
    // declared.
    return true;
}

bool TImageData::ToPng(TBytes& png, int32_t& width, int32_t& height) const
{
    return Format == FormatBitmap && DibToPng(Bytes, png, width, height);
}

TBackgroundPictureRecord::TBackgroundPictureRecord(TXlsImgType kind, TSharedBytes picture)
    : TxBaseRecord(RecordId, TBytes()), Kind(kind), Picture(std::move(picture))
{
}

TRecordPtr<TBaseRecord> TBackgroundPictureRecord::Clone() const
{
    return MakeRecord<TBackgroundPictureRecord>(Kind, Picture);
}

namespace {

constexpr size_t kBmpFileHeaderSize = 14;
// The 8-byte signature and the first chunk's length and type take 16 bytes; width and height
// follow, 4 bytes each.
constexpr size_t kPngSizeEnd = 24;

uint32_t BigEndian32(TByteSpan b, size_t at)
{
    return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
           static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

TXlsImgType BitmapAsPng(TImageData image, TBytes& bytes, int32_t& width, int32_t& height)
{
    if (image.ToPng(bytes, width, height))
        return TXlsImgType::Png;
    bytes.clear();
    width = height = 0;
    return TXlsImgType::Unknown;
}

} // namespace

TXlsImgType BackgroundPicture(const TxBaseRecord& record, TBytes& bytes, int32_t& width, int32_t& height)
{
    bytes.clear();
    width = height = 0;
    const auto* file = dynamic_cast<const TBackgroundPictureRecord*>(&record);
    if (!file) {
        TImageData image;
        if (!TImageData::Read(record, image))
            return TXlsImgType::Unknown;
        return BitmapAsPng(std::move(image), bytes, width, height);
    }
    const TBytes& data = file->Picture.Get();
    if (file->Kind == TXlsImgType::Bmp) {
        TImageData image;
        image.Format = TImageData::FormatBitmap;
        // The converter wants the bitmap without its file header, so 14 bytes are skipped when the
        // BM mark is there; otherwise the data goes in whole.
        const bool hasFileHeader = data.size() >= kBmpFileHeaderSize && data[0] == 'B' && data[1] == 'M';
        image.Bytes.assign(data.begin() + (hasFileHeader ? kBmpFileHeaderSize : 0), data.end());
        return BitmapAsPng(std::move(image), bytes, width, height);
    }
    bytes = data;
    if (file->Kind == TXlsImgType::Png && data.size() >= kPngSizeEnd) {
        // Capped so that a width such as 0xFFFFFFFF becomes 2147483647 rather than a negative
        // number.
        width = static_cast<int32_t>(std::min<uint32_t>(BigEndian32(data, 16), INT32_MAX));
        height = static_cast<int32_t>(std::min<uint32_t>(BigEndian32(data, 20), INT32_MAX));
    }
    return file->Kind;
}

} // namespace zv
