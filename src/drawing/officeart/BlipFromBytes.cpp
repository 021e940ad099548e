/*
 * Builds a blip store entry in memory from a picture's bytes. NewBSEFromPicture hashes the input,
 * looks up the record numbers of its kind and writes the blip body first, because the headers in
 * front of it state its size. Bitmap kinds go in nearly as they are, while the other kinds pass
 * through WriteMetafileBlipBody.
 */
#include "drawing/officeart/BlipFromBytes.h"

#include "containers/crypto/Md5Stream.h"
#include "core/ZuraVezException.h"
#include "drawing/officeart/EscherBytes.h"

namespace zv {

namespace {

using escherbytes::Put16;

using escherbytes::Put32;

using escherbytes::Get32;
// The cast keeps the sign of a coordinate: the bytes F6 FF read as -10, not 65526.
int16_t GetS16(TByteSpan b, size_t at) { return static_cast<int16_t>(b[at] | b[at + 1] << 8); }

void Append(TBytes& b, TByteSpan bytes) { b.insert(b.end(), bytes.begin(), bytes.end()); }

// A metafile whose header fields cannot be read from it, or that has no
// header of this kind (PICT): kept as it is.
bool StoredPlainly(TByteSpan bytes, TXlsImgType kind)
{
    return kind == TXlsImgType::Pict || (kind == TXlsImgType::Wmf && bytes.size() < 14) ||
           (kind != TXlsImgType::Wmf && bytes.size() < 40);
}

// The 34-byte metafile header and the picture, deflated when it is a
// metafile whose header reads.
void WriteMetafileBlipBody(TByteSpan bytes, TXlsImgType kind, TBytes& body)
{
    Put32(body, static_cast<uint32_t>(bytes.size()));
    const bool plain = StoredPlainly(bytes, kind);
    if (plain) {
        // Zeros fill the place of the bounds and the size, 16 and 8 bytes. Each branch must write
        // these 24 bytes, or the fields after them would shift.
        body.insert(body.end(), 24, 0);
    } else if (kind == TXlsImgType::Wmf) {
        for (size_t at : {6, 8, 10, 12})
            Put32(body, static_cast<uint32_t>(static_cast<int32_t>(GetS16(bytes, at))));
        Put32(body, 0x00FFF018);
        Put32(body, 0x00FFF018);
    } else {
        Append(body, bytes.subspan(8, 16));
        // The EMF frame is in hundredths of a millimetre, each 360 EMU: a frame from 0 to 10000 is
        // 100 mm wide and gives 3600000.
        Put32(body, (Get32(bytes, 32) - Get32(bytes, 24)) * 360);
        Put32(body, (Get32(bytes, 36) - Get32(bytes, 28)) * 360);
    }
    const TBytes data = plain ? TBytes(bytes.begin(), bytes.end()) : CompressMetafile(bytes, kind == TXlsImgType::Emf);
    Put32(body, static_cast<uint32_t>(data.size()));
    // Compression: 0 deflate, 0xFE none; filter none.
    body.push_back(plain ? 0xFE : 0x00);
    body.push_back(0xFE);
    Append(body, data);
}

struct TBlipKind {
    uint8_t WinType;
    uint16_t RecordId;
    uint16_t Instance;
};

TBlipKind BlipKindOf(TXlsImgType kind)
{
    // PICT has its numbers here and does not go through the lookups below.
    if (kind == TXlsImgType::Pict)
        return {4, 0xF01C, 0x542};
    return {ImageTypeToBlipType(kind), static_cast<uint16_t>(ImageTypeToBlipRecordId(kind)),
            static_cast<uint16_t>(ImageTypeToBlipInstance(kind))};
}

} // namespace

std::array<uint8_t, 16> PictureUid(TByteSpan bytes)
{
    TMd5Stream md5;
    md5.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    return md5.Finish();
}

TBytes NewBSEFromPicture(TByteSpan bytes, TXlsImgType kind)
{
    if (bytes.empty())
        RaiseZuraVezError(ZvErr::InternalError);
    // The digest covers the bytes as given, before a BMP loses its file header or a metafile is
    // deflated.
    const std::array<uint8_t, 16> uid = PictureUid(bytes);
    const TBlipKind blip = BlipKindOf(kind);

    TBytes body(uid.begin(), uid.end());
    switch (kind) {
    case TXlsImgType::Jpeg:
    case TXlsImgType::Png:
        body.push_back(0xFF);
        Append(body, bytes);
        break;
    case TXlsImgType::Bmp:
        body.push_back(0xFF);
        // A blip holds a bitmap without its 14-byte file header. The length is tested first, so a
        // shorter input is never indexed and goes in whole.
        Append(body, bytes.size() >= 14 && bytes[0] == 'B' && bytes[1] == 'M' ? bytes.subspan(14) : bytes);
        break;
    default:
        WriteMetafileBlipBody(bytes, kind, body);
        break;
    }
    // The largest size written below is the body plus 44; the limit keeps the 32-bit size fields
    // from wrapping.
    if (body.size() > 0xFFFFFFFFull - 44 - 8)
        RaiseZuraVezError(ZvErr::InternalError);

    TBytes entry;
    entry.reserve(8 + 36 + 8 + body.size());
    // The kind sits above the 4-bit version 2: type 4 gives 0x42.
    Put16(entry, static_cast<uint32_t>(blip.WinType) << 4 | 2);
    Put16(entry, 0xF007);
    Put32(entry, static_cast<uint32_t>(36 + 8 + body.size()));
    entry.push_back(blip.WinType);
    entry.push_back(4);  // Macintosh type: PICT
    Append(entry, uid);
    Put16(entry, 0x00FF);
    // This size counts the blip record with its 8-byte header: a body of 100 bytes gives 108 here
    // and 144 in the entry's header.
    Put32(entry, static_cast<uint32_t>(body.size() + 8));
    Put32(entry, 0);  // references: the caller counts the first use
    Put32(entry, 0);  // delay-stream offset
    entry.insert(entry.end(), {0, 0, 0, 0});  // usage, name length, unused
    Put16(entry, static_cast<uint32_t>(blip.Instance) << 4);
    Put16(entry, blip.RecordId);
    Put32(entry, static_cast<uint32_t>(body.size()));
    Append(entry, body);
    return entry;
}

} // namespace zv
