#include "drawing/sheetdrawing/Biff5Pictures.h"

#include "core/ByteReader.h"
#include "drawing/officeart/DibPicture.h"
#include "drawingmodel/anchors/AnchorCorners.h"
#include "model/BaseRecord.h"

namespace zv {

namespace {

constexpr uint16_t FormatMetafile = 0x0002;
constexpr uint16_t EnvironmentWindows = 0x0001;
// The Windows metafile picture header before the metafile: mode, extents
// and a handle, four words.
constexpr size_t MetafileHeaderSize = 8;

} // namespace

bool TBiff5Picture::IsListed() const
{
    return Image.Format == TImageData::FormatBitmap ||
           (Image.Format == FormatMetafile && Image.Environment == EnvironmentWindows);
}

bool TBiff5Picture::HasPicture() const
{
    // The load asks this of every picture: a bitmap is decoded to see that it
    // reads, and its PNG is made only when a query asks for its bytes.
    if (Image.Format == TImageData::FormatBitmap) {
        std::vector<uint8_t> rgb;
        int32_t width = 0, height = 0;
        return DibToRgb(Image.Bytes, rgb, width, height);
    }
    TBytes bytes;
    return GetBytes(bytes) != TXlsImgType::Unknown && !bytes.empty();
}

TXlsImgType TBiff5Picture::GetBytes(TBytes& out) const
{
    out.clear();
    if (Image.Format == TImageData::FormatBitmap) {
        int32_t width = 0, height = 0;
        if (Image.ToPng(out, width, height))
            return TXlsImgType::Png;
        out.clear();
        return TXlsImgType::Unknown;
    }
    if (Image.Format == FormatMetafile && Image.Environment == EnvironmentWindows) {
        if (Image.Bytes.size() > MetafileHeaderSize)
            out.assign(Image.Bytes.begin() + MetafileHeaderSize, Image.Bytes.end());
        return TXlsImgType::Wmf;
    }
    return TXlsImgType::Unknown;
}

bool TBiff5Picture::Read(TByteSpan obj, const TxBaseRecord& imageData, TBiff5Picture& out)
{
    if (obj.size() < ObjCommonSize || !TImageData::Read(imageData, out.Image))
        return false;
    out.Obj.assign(obj.begin(), obj.end());
    return true;
}

TClientAnchor Biff5ObjAnchor(TByteSpan obj)
{
    TByteReader r(obj);
    // Bit 2 of the options: the object moves with its cells; bit 1: it
    // also resizes with them.
    const uint8_t options = r.U8At(8);
    const TZvAnchorType type = !(options & 0x04)  ? TZvAnchorType::DontMoveAndDontResize
                               : (options & 0x02) ? TZvAnchorType::MoveAndResize
                                                  : TZvAnchorType::MoveDontResize;
    int32_t col1 = r.U16At(10), dx1 = r.U16At(12), row1 = r.U16At(14), dy1 = r.U16At(16);
    int32_t col2 = r.U16At(18), dx2 = r.U16At(20), row2 = r.U16At(22), dy2 = r.U16At(24);
    OrderAnchorCorners(row1, dy1, row2, dy2);
    OrderAnchorCorners(col1, dx1, col2, dx2);
    return TClientAnchor::Create(type, row1, dy1, col1, dx1, row2, dy2, col2, dx2);
}

TImageProperties TBiff5Picture::GetProperties() const
{
    TByteReader r(TByteSpan(Obj.data(), Obj.size()));
    TImageProperties props;
    props.ObjType = r.U16At(4);
    props.ObjId = r.U16At(6);
    props.Anchor = Biff5ObjAnchor(TByteSpan(Obj.data(), Obj.size()));
    return props;
}

} // namespace zv
