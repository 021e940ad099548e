#pragma once
// A blip store entry (0xF007, header included) made from the bytes of a
// picture file: the picture's MD5 as its UID, the blip record of its kind,
// metafiles deflated behind their 34-byte metafile header. What the store
// reads back (TEscherBSERecord::SaveBlip) is the picture given.
#include <array>
#include <cstdint>

#include "core/ByteArray.h"
#include "drawing/officeart/BlipStore.h"

namespace zv {

// The MD5 digest of the bytes.
std::array<uint8_t, 16> PictureUid(TByteSpan bytes);

// The whole entry record: 8-byte header, 36-byte entry body, blip record.
// Empty bytes: ZvErr 0 (nothing is made). A picture too short for the
// header fields its kind reads (BMP 2, WMF 14, EMF 40 bytes) and a PICT are
// kept as stored bytes behind an empty metafile header (no deflate), so they
// read back unchanged; GIF, TIFF and unknown kinds must be converted first.
TBytes NewBSEFromPicture(TByteSpan bytes, TXlsImgType kind);

} // namespace zv
