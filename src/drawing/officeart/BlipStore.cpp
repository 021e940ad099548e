/*
 * Turns the picture bytes inside Office drawing records into picture files and back, and keeps the
 * counts and ids that drawings share. Reading centres on SaveBlipBytes, which finds the kind,
 * skips the identifiers and sends the rest through the BMP, WMF or inflate helpers. The blip
 * store, the drawing-group header and the drawing header register themselves in a cache when
 * constructed and leave it when destroyed. Entries reach their store through that cache when their
 * count runs out, and a drawing header reaches the group header there to get shape ids, so the
 * group header must exist before a drawing asks for one.
 */
#include "drawing/officeart/BlipStore.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "core/ZuraVezException.h"
#include "drawing/officeart/EscherBytes.h"
#include "drawing/officeart/EscherCaches.h"

namespace zv {

namespace {

using escherbytes::RaiseEscherLoad;

using escherbytes::Get16;
using escherbytes::Get32;
// Subtracts only after at is known to lie inside, so a huge at or n taken from a file cannot wrap
// the sum and pass.
bool Fits(TByteSpan b, size_t at, size_t n) { return at <= b.size() && b.size() - at >= n; }

// Little-endian, low byte first; bits of v above 16 are dropped. The bounds are the caller's duty:
// at + 1 must already lie inside b.
void Put16(TBytes& b, size_t at, uint32_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(TBytes& b, size_t at, uint32_t v)
{
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

// The instance of a blip that carries two UIDs.
int32_t TwoUidInstance(TXlsImgType kind, uint16_t pre)
{
    // The two-UID instance is the one-UID instance plus one, as with PNG, 0x6E0 and 0x6E1. JPEG
    // has two such pairs, so the record's own instance decides which value to answer. The -1 for
    // other kinds can never match, because SaveBlipBytes compares it with a masked, nonnegative
    // value.
    switch (kind) {
    case TXlsImgType::Emf: return 0x3D5;
    case TXlsImgType::Wmf: return 0x217;
    case TXlsImgType::Jpeg: return (pre >> 4) == 0x6E3 ? 0x6E3 : 0x46B;
    case TXlsImgType::Png: return 0x6E1;
    case TXlsImgType::Bmp: return 0x7A9;
    case TXlsImgType::Pict: return 0x543;
    case TXlsImgType::Tiff: return 0x6E5;
    default: return -1;
    }
}

// The record id decides, and the entry's type byte is asked only when the id is not listed. PICT
// and TIFF can be found by id alone, since BlipTypeToImageType has no value for them.
TXlsImgType BlipRecordImageType(uint16_t recordId, uint8_t blipType)
{
    switch (recordId) {
    case 0xF01A: return TXlsImgType::Emf;
    case 0xF01B: return TXlsImgType::Wmf;
    case 0xF01C: return TXlsImgType::Pict;
    case 0xF01D: case 0xF02A: return TXlsImgType::Jpeg;
    case 0xF01E: return TXlsImgType::Png;
    case 0xF01F: return TXlsImgType::Bmp;
    case 0xF029: return TXlsImgType::Tiff;
    default: return BlipTypeToImageType(blipType);
    }
}

// Offset 36 + name length, where the entry's blip record starts.
size_t BlipOffsetOf(TByteSpan body) { return body.size() > 33 ? 36 + static_cast<size_t>(body[33]) : body.size() + 1; }

} // namespace

TXlsImgType BlipTypeToImageType(uint8_t blipType)
{
    switch (blipType) {
    case 2: return TXlsImgType::Emf;
    case 3: return TXlsImgType::Wmf;
    case 5: return TXlsImgType::Jpeg;
    case 6: return TXlsImgType::Png;
    case 7: return TXlsImgType::Bmp;
    default: return TXlsImgType::Unknown;
    }
}

// Inverse of BlipTypeToImageType for the five kinds that have a type byte; the rest share 1, which
// reads back as Unknown.
uint8_t ImageTypeToBlipType(TXlsImgType kind)
{
    switch (kind) {
    case TXlsImgType::Emf: return 2;
    case TXlsImgType::Wmf: return 3;
    case TXlsImgType::Jpeg: return 5;
    case TXlsImgType::Png: return 6;
    case TXlsImgType::Bmp: return 7;
    default: return 1;
    }
}

// The record ids run in step with the type bytes: PNG is 6, giving 0xF01E, the id
// BlipRecordImageType reads back as PNG. Kinds without a type byte give 0xF019, which that
// function does not list.
int32_t ImageTypeToBlipRecordId(TXlsImgType kind) { return 0xF018 + ImageTypeToBlipType(kind); }

int32_t ImageTypeToBlipInstance(TXlsImgType kind)
{
    switch (kind) {
    case TXlsImgType::Emf: return 0x3D4;
    case TXlsImgType::Wmf: return 0x216;
    case TXlsImgType::Jpeg: return 0x46A;
    case TXlsImgType::Png: return 0x6E0;
    case TXlsImgType::Bmp: return 0x7A8;
    default: return 0;
    }
}

TXlsImgType GetImageTypeAt(TByteSpan b, size_t offset)
{
    // A signature counts only when more bytes than itself follow it.
    auto at = [&](size_t pos, std::initializer_list<uint8_t> sig) {
        // The first test keeps the subtraction from wrapping when pos is past the end.
        if (pos > b.size() || b.size() - pos <= sig.size())
            return false;
        return std::equal(sig.begin(), sig.end(), b.begin() + static_cast<std::ptrdiff_t>(pos));
    };
    // An EMF is known by " EMF" 40 bytes into its header, not by its first bytes. The SIZE_MAX
    // test keeps offset + 40 from wrapping round to a small position.
    if (offset <= SIZE_MAX - 40 && at(offset + 40, {0x20, 0x45, 0x4D, 0x46}))
        return TXlsImgType::Emf;
    if (at(offset, {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}))
        return TXlsImgType::Png;
    if (at(offset, {0xFF, 0xD8, 0xFF}))
        return TXlsImgType::Jpeg;
    // This is the placeable key 0x9AC6CDD7 in file order, so a WMF without a placeable header is
    // not recognised here.
    if (at(offset, {0xD7, 0xCD, 0xC6, 0x9A}))
        return TXlsImgType::Wmf;
    if (at(offset, {0x42, 0x4D}))
        return TXlsImgType::Bmp;
    if (at(offset, {0x4D, 0x4D, 0x00, 0x2A}) || at(offset, {0x49, 0x49, 0x2A, 0x00}))
        return TXlsImgType::Tiff;
    if (at(offset, {0x47, 0x49, 0x46}))
        return TXlsImgType::Gif;
    return TXlsImgType::Unknown;
}

namespace {

// Reads the TIFF structure inside an Exif segment. The start argument is its byte-order mark, and
// the directory offset counts from there, not from the start of the JPEG. Anything malformed
// answers 0, the same as a picture shown as stored.
int32_t ReadExifOrientation(TByteSpan b, size_t start)
{
    if (!Fits(b, start, 9))
        return 0;
    bool big;
    if (b[start] == 0x4D && b[start + 1] == 0x4D)
        big = true;
    else if (b[start] == 0x49 && b[start + 1] == 0x49)
        big = false;
    else
        return 0;
    auto u16 = [&](size_t p) -> uint32_t { return big ? (b[p] << 8) | b[p + 1] : b[p] | (b[p + 1] << 8); };
    auto u32 = [&](size_t p) -> uint64_t {
        return big ? (uint64_t{u16(p)} << 16) | u16(p + 2) : u16(p) | (uint64_t{u16(p + 2)} << 16);
    };
    if (u16(start + 2) != 42)
        return 0;
    // Added in 64 bits, so a large stored offset cannot wrap back into the buffer and pass the
    // range test below.
    const uint64_t dir = start + u32(start + 4);
    if (dir >= b.size() || b.size() - dir <= 4)
        return 0;
    const uint32_t count = u16(static_cast<size_t>(dir));
    size_t p = static_cast<size_t>(dir) + 2;
    // Directory entries are 12 bytes each: tag, type, count and value. The bounds test is repeated
    // per entry because count comes from the file and may promise more than there is.
    for (uint32_t i = 0; i < count; ++i, p += 12) {
        if (p > b.size() || b.size() - p <= 12)
            return 0;
        if (u16(p) != 274)
            continue;
        // Tag 274 is the orientation and must be a single SHORT (type 3). Such a value sits in the
        // first two bytes of the value field, at p + 8.
        if (u16(p + 2) != 3 || u32(p + 4) != 1)
            return 0;
        const uint32_t v = u16(p + 8);
        // Orientation 6 is answered as 5 and 8 as 7; 1 and values out of range become 0.
        return v >= 2 && v <= 8 ? static_cast<int32_t>(v - 1) : 0;
    }
    return 0;
}

} // namespace

int32_t GetJpegExifOrientation(TByteSpan b)
{
    if (b.size() < 3 || b[0] != 0xFF || b[1] != 0xD8 || b[2] != 0xFF)
        return 0;
    // Starts on the second marker, just after the two-byte start-of-image marker.
    size_t pos = 2;
    while (Fits(b, pos, 4)) {
        if (b[pos] != 0xFF)
            return 0;
        const uint8_t type = b[pos + 1];
        // Only markers from 0xE0 up are walked. A quantisation table (0xDB) or frame header (0xC0)
        // therefore ends the search, and an Exif segment behind one is not looked for.
        if (type < 0xE0)
            return 0;
        const size_t len = (static_cast<size_t>(b[pos + 2]) << 8) | b[pos + 3];
        // The six identifier bytes follow the marker and length, so the TIFF structure begins at
        // pos + 4 + 6. Only the first segment so marked is read.
        if (type == 0xE1 && Fits(b, pos + 4, 6) && std::memcmp(b.data() + pos + 4, "Exif\0\0", 6) == 0)
            return ReadExifOrientation(b, pos + 10);
        // The stored length counts its own two bytes but not the marker's two. With a length of 16
        // at pos 2, the next marker is at 20. Even a length of 0 moves on by 2, so the loop ends.
        pos += 2 + len;
    }
    return 0;
}

TBytes MakeWmfPlaceableHeader(int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    // The fields not written below, at 4 and from 16 to 19, stay zero.
    TBytes h(22, 0);
    Put32(h, 0, 0x9AC6CDD7);
    Put16(h, 6, static_cast<uint16_t>(left));
    Put16(h, 8, static_cast<uint16_t>(top));
    Put16(h, 10, static_cast<uint16_t>(right));
    Put16(h, 12, static_cast<uint16_t>(bottom));
    Put16(h, 14, 96);
    // The checksum is the XOR of the ten 16-bit words before it, so it has to come after the other
    // fields are written. With all bounds 0 it is 0xCDD7 ^ 0x9AC6 ^ 0x0060 = 0x5771.
    uint16_t sum = 0;
    for (size_t i = 0; i < 20; i += 2)
        sum ^= Get16(h, i);
    Put16(h, 20, sum);
    return h;
}

// Appends to out, and limit counts only the bytes added here, not what out already held. Reaching
// the limit ends normally; a damaged stream raises, and bytes appended before that stay in out.
void InflateZlib(TByteSpan data, TBytes& out, size_t limit)
{
    if (data.size() < 6)
        RaiseEscherLoad();
    z_stream z{};
    // Negative window bits ask zlib for raw deflate. The two header bytes are skipped and the four
    // trailer bytes held back by hand, so the Adler-32 is not checked.
    if (inflateInit2(&z, -15) != Z_OK)
        RaiseEscherLoad();
    const size_t start = out.size();
    z.next_in = const_cast<Bytef*>(data.data() + 2);
    z.avail_in = static_cast<uInt>(std::min<size_t>(data.size() - 6, UINT32_MAX));
    uint8_t buffer[4192];
    int rc = Z_OK;
    while (rc != Z_STREAM_END && out.size() - start < limit) {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        // Input used up with nothing produced and no end of stream means the data was cut short;
        // without that test the loop could not finish. The zlib state is freed first because
        // raising leaves the function.
        if (rc < 0 || (rc == Z_OK && z.avail_out == sizeof buffer && z.avail_in == 0) || rc == Z_NEED_DICT) {
            inflateEnd(&z);
            RaiseEscherLoad();
        }
        const size_t produced = sizeof buffer - z.avail_out;
        // The last buffer may hold more than is still allowed, so only the part up to limit is
        // taken.
        const size_t room = limit - (out.size() - start);
        out.insert(out.end(), buffer, buffer + std::min(produced, room));
    }
    inflateEnd(&z);
}

TBytes DeflateZlib(TByteSpan bytes)
{
    // The header and trailer are written by hand around a raw deflate stream, the layout
    // InflateZlib takes apart.
    TBytes out{0x78, 0x9C};
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        RaiseEscherLoad();
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = static_cast<uInt>(bytes.size());
    uint8_t buffer[4192];
    int rc;
    // With Z_FINISH, deflate answers Z_OK as long as it needs more output room, and Z_STREAM_END
    // once all is written.
    do {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        rc = deflate(&z, Z_FINISH);
        out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
    } while (rc == Z_OK);
    deflateEnd(&z);
    const uLong sum = adler32(adler32(0, nullptr, 0), bytes.data(), static_cast<uInt>(bytes.size()));
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(sum >> (8 * i)));
    return out;
}

namespace {

// The header size is passed in because the callers read it differently, as 16 bits in
// MakeBmpFileHeader and as 32 in DibToBmp. When the DIB is too short, header is left as it was;
// otherwise its old contents are replaced.
bool BmpFileHeader(TByteSpan dib, uint32_t headerSize, TBytes& header)
{
    if (dib.size() < 12)
        return false;
    uint64_t colours = 0;
    if (headerSize > 12) {
        if (dib.size() < 36)
            return false;
        const uint32_t bits = Get16(dib, 14);
        const uint32_t compression = Get32(dib, 16);
        const uint32_t used = Get32(dib, 32);
        // The colour table in bytes: the stated number of 4-byte entries, or the full table for
        // the bit count when 0 is stated. An 8-bit DIB with a 40-byte header and 0 stated has 1024
        // bytes of colours, so its pixels start at 14 + 40 + 1024 = 1078.
        colours = used != 0 ? uint64_t{used} * 4 : bits <= 8 ? (uint64_t{1} << bits) * 4 : 0;
        // Compression 3 puts three 4-byte colour masks between a 40-byte header and the pixels.
        if (headerSize == 40 && compression == 3)
            colours += 12;
    } else {
        const uint32_t bits = Get16(dib, 10);
        // Core headers state no colour count, and their entries are 3 bytes: 8 bits give 768, so
        // the pixels start at 14 + 12 + 768 = 794.
        colours = bits <= 8 ? (uint64_t{1} << bits) * 3 : 0;
    }
    header.assign(14, 0);
    header[0] = 0x42;
    header[1] = 0x4D;
    // Held at the largest 32-bit value rather than wrapping to a small size.
    Put32(header, 2, static_cast<uint32_t>(std::min<uint64_t>(14 + uint64_t{dib.size()}, UINT32_MAX)));
    Put32(header, 10, static_cast<uint32_t>(std::min<uint64_t>(14 + uint64_t{headerSize} + colours, UINT32_MAX)));
    return true;
}

} // namespace

bool MakeBmpFileHeader(TByteSpan dib, TBytes& header)
{
    return dib.size() >= 2 && BmpFileHeader(dib, Get16(dib, 0), header);
}

bool DibToBmp(TByteSpan bytes, size_t offset, TBytes& bmp)
{
    if (!Fits(bytes, offset, 4))
        return false;
    TByteSpan dib = bytes.subspan(offset);
    if (!BmpFileHeader(dib, Get32(dib, 0), bmp))
        return false;
    // BmpFileHeader has already replaced whatever bmp held, so the result is one complete file,
    // not an addition to earlier bytes.
    bmp.insert(bmp.end(), dib.begin(), dib.end());
    return true;
}

bool BmpToCoreDib(TByteSpan bmp, TBytes& dib)
{
    if (!Fits(bmp, 14, 4))
        return false;
    const uint32_t size = Get32(bmp, 14);
    // Offset 14 is where the DIB header follows the file header; the size it states must fit in
    // the bytes that are there.
    if (size < 12 || !Fits(bmp, 14, size))
        return false;
    // Already a core header: the DIB is taken over unchanged.
    if (size == 12) {
        dib.assign(bmp.begin() + 14, bmp.end());
        return true;
    }
    // The fields read below reach up to byte 50, the colour count being at 46, so 36 header bytes
    // must be present.
    if (size < 16 + 4 || !Fits(bmp, 14, 36))
        return false;
    const auto width = static_cast<int32_t>(Get32(bmp, 18));
    const auto height = static_cast<int32_t>(Get32(bmp, 22));
    // A core header has 16-bit dimensions. A negative height, which marks a top-down bitmap,
    // cannot be expressed in it and is refused too.
    if (width < 0 || width >= 32767 || height < 0 || height >= 32767)
        return false;
    const uint16_t bits = Get16(bmp, 28);
    dib.assign(12, 0);
    Put32(dib, 0, 12);
    Put16(dib, 4, static_cast<uint32_t>(width));
    Put16(dib, 6, static_cast<uint32_t>(height));
    Put16(dib, 8, Get16(bmp, 26));
    Put16(dib, 10, bits);
    // A core header's colour table has 3-byte entries, an info header's 4.
    size_t pos = 14 + size;
    if (bits <= 8) {
        const uint64_t used = Get32(bmp, 46);
        // A stated count of 0, or one not below the full table, means the full table. With 4 bits
        // and 10 colours stated, 10 entries are copied and 6 black ones follow, because a core
        // header has no field to say the table is short.
        const uint64_t count = used != 0 && used < (uint64_t{1} << bits) ? used : uint64_t{1} << bits;
        for (uint64_t i = 0; i < count && Fits(bmp, pos, 4); ++i, pos += 4)
            dib.insert(dib.end(), bmp.begin() + static_cast<std::ptrdiff_t>(pos),
                       bmp.begin() + static_cast<std::ptrdiff_t>(pos + 3));
        // Entries a shorter table leaves out are black.
        for (uint64_t i = used != 0 && used < (uint64_t{1} << bits) ? used : uint64_t{1} << bits;
             i < (uint64_t{1} << bits); ++i)
            dib.insert(dib.end(), 3, 0);
    }
    if (pos < bmp.size())
        dib.insert(dib.end(), bmp.begin() + static_cast<std::ptrdiff_t>(pos), bmp.end());
    return true;
}

bool BmpHasMoreThan24Bits(TByteSpan bytes)
{
    // Skips the 14-byte file header if "BM" leads; a file shorter than that leaves an empty DIB,
    // which answers false.
    TByteSpan dib = bytes.size() >= 2 && bytes[0] == 0x42 && bytes[1] == 0x4D ? bytes.subspan(std::min<size_t>(14, bytes.size())) : bytes;
    if (dib.size() < 4)
        return false;
    // The bit count lies at 14 in an info header and at 10 in a core header, whose width and
    // height are 16-bit.
    const size_t at = Get32(dib, 0) > 12 ? 14 : 10;
    return Fits(dib, at, 2) && Get16(dib, at) > 24;
}

TBytes CompressMetafile(TByteSpan bytes, bool isEmf)
{
    // The 22 bytes dropped here need not be stored: SaveBlipBytes builds a new placeable header
    // from the bounds in the blip's metafile header.
    const bool placeable = !isEmf && bytes.size() >= 22 && Get32(bytes, 0) == 0x9AC6CDD7;
    return DeflateZlib(placeable ? bytes.subspan(22) : bytes);
}

// --- Property values ------------------------------------------------------------------

TEscherSubRecordValue TEscherSubRecordValue::CreateEmpty(bool emptyBlip)
{
    TEscherSubRecordValue v;
    v.kind_ = emptyBlip ? TKind::EmptyBlip : TKind::Empty;
    return v;
}

TEscherSubRecordValue TEscherSubRecordValue::CreateNumber(uint32_t number)
{
    TEscherSubRecordValue v;
    v.kind_ = TKind::Number;
    v.number_ = number;
    return v;
}

TEscherSubRecordValue TEscherSubRecordValue::CreateBSE(TEscherBSERecord* bse)
{
    TEscherSubRecordValue v;
    v.kind_ = TKind::BSE;
    // Keeps the bare pointer without counting a reference, so the value neither owns the entry nor
    // keeps it alive.
    v.bse_ = bse;
    return v;
}

TEscherSubRecordValue TEscherSubRecordValue::CreateComplex(bool isBlip, TBytes bytes)
{
    TEscherSubRecordValue v;
    v.kind_ = TKind::ComplexData;
    // For complex data number_ serves as the blip flag. GetNumber checks the kind first, so the
    // flag is not taken for a property number.
    v.number_ = isBlip ? 1 : 0;
    v.bytes_ = std::move(bytes);
    return v;
}

const char16_t* TEscherSubRecordValue::KindName(TKind kind)
{
    switch (kind) {
    case TKind::Empty: return u"Empty";
    case TKind::Number: return u"Number";
    case TKind::BSE: return u"BSE";
    case TKind::ComplexData: return u"ComplexData";
    default: return u"EmptyBlip";
    }
}

// Each getter calls this first, because the fields carry meaning only for the kind that set them.
void TEscherSubRecordValue::CheckKind(TKind wanted) const
{
    if (kind_ != wanted)
        RaiseZuraVezError(ZvErr::IncompatibleTypes, {KindName(kind_), KindName(wanted)});
}

uint32_t TEscherSubRecordValue::GetNumber() const
{
    CheckKind(TKind::Number);
    return number_;
}

TEscherBSERecord* TEscherSubRecordValue::GetBSE() const
{
    CheckKind(TKind::BSE);
    return bse_;
}

const TBytes& TEscherSubRecordValue::GetBytes() const
{
    CheckKind(TKind::ComplexData);
    return bytes_;
}

bool TEscherSubRecordValue::GetIsBlip() const
{
    CheckKind(TKind::ComplexData);
    return number_ != 0;
}

namespace {
// 64 MiB, the inflated size allowed for a metafile whose header states less.
constexpr uint64_t kLargestUnstatedMetafile = uint64_t{64} << 20;
} // namespace

// Works in body offsets throughout. The layout after the 8-byte record header is one or two
// 16-byte UIDs, a tag byte for bitmaps, then the picture, which for metafiles begins with a
// 34-byte header of its own.
TXlsImgType SaveBlipBytes(TByteSpan body, size_t blipOffset, TBytes* out)
{
    if (body.empty())
        return TXlsImgType::Unknown;
    if (!Fits(body, blipOffset, 8))
        return TXlsImgType::Unknown;
    const uint16_t pre = Get16(body, blipOffset);
    // The blip record says what it holds; the entry's Windows type may name
    // what a Macintosh picture was meant to become instead.
    const TXlsImgType kind = BlipRecordImageType(Get16(body, blipOffset + 2), body[0]);
    const uint32_t blipLength = Get32(body, blipOffset + 4);
    // The blip ends with its record, or with the entry when it claims more.
    const size_t end = blipLength <= body.size() - blipOffset - 8 ? blipOffset + 8 + blipLength : body.size();
    TByteSpan blip = body.first(end);
    const bool tagged = kind == TXlsImgType::Jpeg || kind == TXlsImgType::Png || kind == TXlsImgType::Bmp ||
                        kind == TXlsImgType::Tiff;
    // A PNG record at offset 36 has its picture at 36 + 8 + 16 + 1 = 61, or at 77 when the
    // instance announces a second UID.
    size_t start = blipOffset + 8 + 16 + (tagged ? 1 : 0);
    if ((pre & 0xFFF0) == (TwoUidInstance(kind, pre) << 4))
        start += 16;
    if (start > blip.size())
        return TXlsImgType::Unknown;
    // Asking for the kind alone stops here, before the metafile header is looked at, so it does
    // not raise for a short one.
    if (!out)
        return kind;
    TByteSpan picture = blip.subspan(start);
    switch (kind) {
    case TXlsImgType::Bmp: {
        TBytes header;
        // Without a usable DIB header the raw bytes are still handed over, but the answer is
        // Unknown, so the caller does not take them for a BMP file.
        if (!MakeBmpFileHeader(picture, header)) {
            out->insert(out->end(), picture.begin(), picture.end());
            return TXlsImgType::Unknown;
        }
        out->insert(out->end(), header.begin(), header.end());
        out->insert(out->end(), picture.begin(), picture.end());
        return kind;
    }
    case TXlsImgType::Wmf:
    case TXlsImgType::Emf:
    case TXlsImgType::Pict: {
        if (picture.size() < 34)
            RaiseEscherLoad();
        if (kind == TXlsImgType::Wmf) {
            // The bounds are stored as 32-bit values, while a placeable header has 16-bit ones;
            // the low half is kept.
            auto bound = [&](size_t at) { return static_cast<int16_t>(Get32(picture, at) & 0xFFFF); };
            TBytes h = MakeWmfPlaceableHeader(bound(4), bound(8), bound(12), bound(16));
            out->insert(out->end(), h.begin(), h.end());
        }
        TByteSpan data = picture.subspan(34);
        // Byte 32 tells how the data is stored: 0 is deflated, and other values are copied as they
        // stand.
        if (picture[32] == 0) {
            // To the end of the stream, whatever size the header states (writers
            // leave it 0); never more than deflate can give for the bytes
            // stored, nor more than a picture holds unless the header says so.
            const uint64_t stated = Get32(picture, 0);
            // Deflate expands at most about 1032 times. For 1000 stored bytes and no stated size
            // the limit is 1,033,024; for 100,000 bytes the ceiling is 103,201,024, so the 64 MiB
            // bound applies unless the header states more.
            const uint64_t ceiling = uint64_t{data.size()} * 1032 + 1024;
            const uint64_t limit = std::min(ceiling, std::max(stated, kLargestUnstatedMetafile));
            InflateZlib(data, *out, static_cast<size_t>(limit));
        } else {
            out->insert(out->end(), data.begin(), data.end());
        }
        return kind;
    }
    default:
        out->insert(out->end(), picture.begin(), picture.end());
        return kind;
    }
}

// --- Blip store entry ------------------------------------------------------------

TXlsImgType TEscherBSERecord::SaveBlip(TBytes* out) const { return SaveBlipBytes(Data, BlipOffsetOf(Data), out); }

void TEscherBSERecord::AddRef()
{
    // The count occupies bytes 24 to 27; a shorter body has no count and is left alone.
    if (Data.size() >= 28)
        Put32(Data, 24, GetRefCount() + 1);
}

void TEscherBSERecord::Release()
{
    if (Data.size() < 28)
        return;
    const uint32_t count = GetRefCount();
    // Held at 0, so one release too many does not wrap to a huge count.
    Put32(Data, 24, count > 0 ? count - 1 : 0);
    // A count already at 0 also leads to removal. The Delete must stay the last step, since this
    // object may not be touched afterwards.
    if (count <= 1 && DwgGroupCache && DwgGroupCache->BStore) {
        TEscherRecordList& entries = DwgGroupCache->BStore->Children;
        const int32_t i = entries.IndexOf(this);
        if (i >= 0)
            entries.Delete(i);
    }
}

void TEscherBSERecord::AfterCopy(const TEscherRecord& source, TEscherCopyContext&)
{
    BlipIndex = static_cast<const TEscherBSERecord&>(source).BlipIndex;
    // The copy starts uncounted; keeping the source's count would add the copy's users on top of
    // the source's.
    if (Data.size() >= 28)
        Put32(Data, 24, 0);
}

int32_t TEscherBSERecord::CompareRec(const TEscherRecord& other) const
{
    auto cmp = [](int64_t a, int64_t b) { return a < b ? -1 : a > b ? 1 : 0; };
    if (int32_t c = cmp(Length, other.Length))
        return c;
    TByteSpan a = Data, b = other.GetData();
    // Bytes 2 to 17 are the identifier. The two type bytes before it are not compared.
    for (size_t i = 2; i < 18 && i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    if (a.size() <= 36 || b.size() <= 36)
        return 0;
    // Shortcut for bodies that are the same from byte 36 on, name included; otherwise the blips
    // are lined up below.
    if (a.size() == b.size() && std::equal(a.begin() + 36, a.end(), b.begin() + 36))
        return 0;
    // Each side starts at its own blip, past its own name: a name length of 0 starts at 36, one of
    // 8 at 44.
    const size_t ia = BlipOffsetOf(a), ib = BlipOffsetOf(b);
    for (size_t i = ia, j = ib; i < a.size() && j < b.size(); ++i, ++j)
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
    // One blip is a prefix of the other, so the shorter sorts first. The min guards against a blip
    // offset past the end of the body, which counts as nothing left.
    return cmp(static_cast<int64_t>(a.size() - std::min(ia, a.size())), static_cast<int64_t>(b.size() - std::min(ib, b.size())));
}

// --- Blip store ------------------------------------------------------------------

namespace {

// What CompareRec compares first: entries that differ here differ.
uint64_t EntryKey(const TEscherRecord& entry)
{
    const TByteSpan data = entry.GetData();
    // The key may take in only what CompareRec compares. A further field here would give equal
    // entries different keys, and FindEqual would miss them. Different entries sharing a key do no
    // harm, as FindEqual compares in full.
    uint64_t key = 1469598103934665603ull ^ static_cast<uint64_t>(entry.Length);
    for (size_t i = 2; i < 18 && i < data.size(); ++i)
        key = (key ^ data[i]) * 1099511628211ull;
    return key;
}

} // namespace

int32_t TEscherBStoreRecord::FindEqual(const TEscherBSERecord& entry)
{
    // A different version means the list changed without the index being told, so its pointers may
    // be stale; it is rebuilt before being used.
    if (indexedVersion_ != Children.Version()) {
        byKey_.clear();
        for (int32_t i = 0; i < Children.Count(); ++i)
            if (const auto* e = dynamic_cast<const TEscherBSERecord*>(Children[i]))
                byKey_.emplace(EntryKey(*e), e);
        indexedVersion_ = Children.Version();
    }
    int32_t found = -1;
    for (auto [at, end] = byKey_.equal_range(EntryKey(entry)); at != end; ++at) {
        const TEscherBSERecord& held = *at->second;
        if (held.Leaving)
            continue;
        const int32_t place = Children.IndexOf(&held);
        // Entries with one key come in no useful order, so the lowest place is kept. The byte
        // comparison stands last because it costs the most.
        if (place >= 0 && (found < 0 || place < found) && held.CompareRec(entry) == 0)
            found = place;
    }
    return found;
}

TEscherBSERecord& TEscherBStoreRecord::AddEntry(std::unique_ptr<TEscherBSERecord> entry)
{
    // Must be read before Add, which changes the version. If the index was already behind, it is
    // left so and FindEqual rebuilds it.
    const bool indexed = indexedVersion_ == Children.Version();
    TEscherBSERecord& added = *entry;
    Children.Add(std::move(entry));
    // The count after adding is the new entry's 1-based position.
    added.BlipIndex = Children.Count();
    if (indexed) {
        byKey_.emplace(EntryKey(added), &added);
        indexedVersion_ = Children.Version();
    }
    return added;
}

bool TEscherBStoreRecord::RemoveEntries(const std::vector<int32_t>& removed)
{
    const bool indexed = indexedVersion_ == Children.Version();
    bool any = false;
    // From the last: each deletion leaves the numbers below it as they are,
    // and the list marks the room it leaves instead of moving the rest.
    for (auto at = removed.rbegin(); at != removed.rend(); ++at) {
        const TEscherBSERecord* gone = GetEntry(*at);
        if (!gone)
            continue;
        // Done before Delete, because both the key and the comparison need the entry. The loop
        // leaves at once after erasing, as the iterator is no longer valid.
        if (indexed)
            for (auto [i, end] = byKey_.equal_range(EntryKey(*gone)); i != end; ++i)
                if (i->second == gone) {
                    byKey_.erase(i);
                    break;
                }
        Children.Delete(*at - 1);
        any = true;
    }
    if (!any)
        return false;
    // The index was corrected entry by entry, so it is marked current and need not be rebuilt.
    if (indexed)
        indexedVersion_ = Children.Version();
    Renumber();
    return true;
}

TEscherBStoreRecord::TEscherBStoreRecord(const TEscherRecordHeader& header, TEscherContainerRecord* parent,
                                         TEscherDwgCache* dwgCache, TEscherDwgGroupCache* groupCache)
    : TEscherContainerRecord(header, parent, dwgCache, groupCache)
{
    if (groupCache) {
        // Raised from the constructor, so this destructor does not run and the first store keeps
        // its place in the cache.
        if (groupCache->BStore)
            RaiseXlsAdapterError(XlsErr::DuplicatedBStore);
        groupCache->BStore = this;
    }
}

TEscherBStoreRecord::~TEscherBStoreRecord()
{
    // The entries go first, while the store is still whole and still in the cache.
    Children.Clear();
    if (DwgGroupCache && DwgGroupCache->BStore == this)
        DwgGroupCache->BStore = nullptr;
}

TEscherBSERecord* TEscherBStoreRecord::GetEntry(int32_t blipIndex) const
{
    // Index 0 answers nil like any other number out of range; so does a child that is not an
    // entry.
    if (blipIndex < 1 || blipIndex > Children.Count())
        return nullptr;
    return dynamic_cast<TEscherBSERecord*>(Children[blipIndex - 1]);
}

void TEscherBStoreRecord::Renumber()
{
    // Children that are not entries use up a number too, which keeps BlipIndex in step with
    // GetEntry.
    for (int32_t i = 0; i < Children.Count(); ++i)
        if (auto* e = dynamic_cast<TEscherBSERecord*>(Children[i]))
            e->BlipIndex = i + 1;
}

// --- Drawing-group header ----------------------------------------------------------

TEscherDggRecord::TEscherDggRecord(const TEscherRecordHeader& header, TEscherContainerRecord* parent,
                                   TEscherDwgCache* dwgCache, TEscherDwgGroupCache* groupCache)
    : TEscherDataRecord(header, parent, dwgCache, groupCache)
{
    if (groupCache) {
        if (groupCache->Dgg)
            RaiseXlsAdapterError(XlsErr::DuplicatedDgg);
        groupCache->Dgg = this;
    }
}

TEscherDggRecord::TEscherDggRecord(TBytes body, TEscherDwgGroupCache* groupCache)
    : TEscherDataRecord({0, 0xF006, 0}, std::move(body), nullptr, nullptr, groupCache)
{
    if (groupCache) {
        if (groupCache->Dgg)
            RaiseXlsAdapterError(XlsErr::DuplicatedDgg);
        groupCache->Dgg = this;
    }
}

TEscherDggRecord::~TEscherDggRecord()
{
    if (DwgGroupCache && DwgGroupCache->Dgg == this)
        DwgGroupCache->Dgg = nullptr;
}

std::unique_ptr<TEscherDggRecord> TEscherDggRecord::CreateDefault(TEscherDwgGroupCache* groupCache)
{
    // Sixteen bytes hold the fixed fields and no cluster slots. The stored cluster count begins at
    // 1 and AddCluster raises it with each slot, so it stays one above ClusterCount. The first
    // NewDrawing on this body gets drawing 1, slot 0 and first shape id 1024.
    TBytes body(16, 0);
    Put32(body, 0, 2);
    Put32(body, 4, 1);
    return std::make_unique<TEscherDggRecord>(std::move(body), groupCache);
}

int32_t TEscherDggRecord::ClusterCount() const
{
    // Clusters are 8 bytes each after 16 fixed ones: 40 bytes hold 3. A trailing part of a cluster
    // is not counted.
    return Data.size() < 16 ? 0 : static_cast<int32_t>((Data.size() - 16) / 8);
}

void TEscherDggRecord::Set32(size_t offset, uint32_t value)
{
    // Raises instead of growing the body; AddCluster is the place that makes room.
    if (offset + 4 > Data.size())
        RaiseEscherLoad();
    Put32(Data, offset, value);
}

int32_t TEscherDggRecord::AddCluster(uint32_t drawingId, uint32_t used)
{
    // The free slot nearest the end after the drawing's last cluster.
    int32_t last = -1;
    for (int32_t i = 0; i < ClusterCount(); ++i)
        if (ClusterDrawing(i) == drawingId)
            last = i;
    int32_t slot = -1;
    // Taking slots only behind the drawing's last one makes its later shape ids higher than its
    // earlier ones, since a slot's ids start at (slot + 1) * 1024.
    for (int32_t i = ClusterCount() - 1; i > last; --i)
        if (ClusterDrawing(i) == 0) {
            slot = i;
            break;
        }
    if (slot < 0) {
        if (Data.size() < 16)
            Data.resize(16, 0);
        // Measured before the resize, so the difference gives what the containers above must add.
        const int64_t before = TotalSizeNoSplit();
        Data.resize(Data.size() + 8, 0);
        Length = Loaded = static_cast<int32_t>(Data.size());
        // The containers above count the record's new bytes too.
        const int64_t grown = TotalSizeNoSplit() - before;
        for (TEscherContainerRecord* c = Parent; c; c = c->Parent)
            c->Length = c->Loaded = static_cast<int32_t>(std::clamp<int64_t>(c->Length + grown, 0, INT32_MAX));
        slot = ClusterCount() - 1;
        Set32(4, U32At(4) + 1);
    }
    Set32(16 + 8 * static_cast<size_t>(slot), drawingId);
    Set32(20 + 8 * static_cast<size_t>(slot), used);
    return slot;
}

void TEscherDggRecord::NewDrawing(uint32_t& drawingId, uint32_t& firstShapeId)
{
    uint32_t highest = 0;
    int32_t free = -1;
    for (int32_t i = 0; i < ClusterCount(); ++i) {
        highest = std::max(highest, ClusterDrawing(i));
        // Unlike AddCluster this takes the lowest free slot, as a new drawing has no earlier ids
        // to stay above.
        if (free < 0 && ClusterDrawing(i) == 0)
            free = i;
    }
    drawingId = highest + 1;
    if (free >= 0) {
        Set32(16 + 8 * static_cast<size_t>(free), drawingId);
        // RemoveDrawing leaves the old used count in a freed slot, so it is cleared here.
        Set32(20 + 8 * static_cast<size_t>(free), 0);
    } else {
        free = AddCluster(drawingId, 0);
    }
    Set32(12, SavedDrawings() + 1);
    // Slot 0 gives 1024, slot 2 gives 3072. The id is not marked as used; the first NewShapeId in
    // this cluster hands it out.
    firstShapeId = static_cast<uint32_t>(free + 1) * 1024;
}

uint32_t TEscherDggRecord::NewShapeId(uint32_t drawingId, uint32_t lastShapeId)
{
    uint32_t id;
    // Inverse of the slot-to-id rule. Signed, because a last id below 1024 belongs to no slot and
    // gives -1.
    const int64_t slot = static_cast<int64_t>(lastShapeId / 1024) - 1;
    // The last id's cluster is used on only if it exists, belongs to this drawing and has room.
    // With last id 1025 and 2 used, the new id is 1024 + 2 = 1026 and the used count becomes 3.
    if (slot >= 0 && slot < ClusterCount() && ClusterDrawing(static_cast<int32_t>(slot)) == drawingId &&
        ClusterUsed(static_cast<int32_t>(slot)) < 1024) {
        const uint32_t used = ClusterUsed(static_cast<int32_t>(slot));
        id = (lastShapeId / 1024) * 1024 + used;
        Set32(20 + 8 * static_cast<size_t>(slot), used + 1);
    } else {
        // The new cluster starts with 1 used, because its first id is handed out here.
        id = static_cast<uint32_t>(AddCluster(drawingId, 1) + 1) * 1024;
    }
    Set32(8, SavedShapes() + 1);
    // The stored maximum is one above the highest id given: after 1026 it is 1027.
    if (MaxShapeId() < id + 1)
        Set32(0, id + 1);
    return id;
}

void TEscherDggRecord::RemoveDrawing(uint32_t drawingId)
{
    for (int32_t i = 0; i < ClusterCount(); ++i)
        if (ClusterDrawing(i) == drawingId)
            Set32(16 + 8 * static_cast<size_t>(i), 0);
    if (SavedDrawings() > 0)
        Set32(12, SavedDrawings() - 1);
}

void TEscherDggRecord::ShapeRemoved()
{
    if (SavedShapes() > 0)
        Set32(8, SavedShapes() - 1);
}

// --- Drawing header ----------------------------------------------------------------

TEscherDgRecord::TEscherDgRecord(const TEscherRecordHeader& header, TEscherContainerRecord* parent,
                                 TEscherDwgCache* dwgCache, TEscherDwgGroupCache* groupCache)
    : TEscherDataRecord(header, parent, dwgCache, groupCache)
{
    if (dwgCache) {
        if (dwgCache->Dg)
            RaiseXlsAdapterError(XlsErr::DuplicatedDg);
        dwgCache->Dg = this;
    }
}

std::unique_ptr<TEscherDgRecord> TEscherDgRecord::CreateNew(uint32_t drawingId, uint32_t shapeCount,
                                                            uint32_t lastShapeId, TEscherContainerRecord* parent,
                                                            TEscherDwgCache* dwgCache, TEscherDwgGroupCache* groupCache)
{
    // The instance sits above the four version bits, so drawing 5 is passed as 0x50.
    auto dg = std::make_unique<TEscherDgRecord>(
        MakeEscherHeader(static_cast<int64_t>(drawingId & 0xFFF) << 4, 0xF008, 8), parent, dwgCache, groupCache);
    TBytes body(8, 0);
    Put32(body, 0, shapeCount);
    Put32(body, 4, lastShapeId);
    dg->SetBody(std::move(body));
    return dg;
}

uint32_t TEscherDgRecord::NewShapeId()
{
    if (!DwgGroupCache || !DwgGroupCache->Dgg || Data.size() < 8)
        RaiseEscherLoad();
    // The group is asked first because it reads the present LastShapeId. If it raises, this
    // drawing's count and last id are still unchanged.
    const uint32_t id = DwgGroupCache->Dgg->NewShapeId(DrawingId(), LastShapeId());
    Put32(Data, 0, ShapeCount() + 1);
    Put32(Data, 4, id);
    return id;
}

void TEscherDgRecord::AfterCopy(const TEscherRecord&, TEscherCopyContext&)
{
    // Without a group header there is nothing to take a new id from, and the copy keeps the
    // source's id and counts.
    if (!DwgGroupCache || !DwgGroupCache->Dgg)
        return;
    uint32_t drawingId, firstShapeId;
    DwgGroupCache->Dgg->NewDrawing(drawingId, firstShapeId);
    // Puts the new drawing id in the instance and keeps the low four version bits.
    Pre = static_cast<uint16_t>((Pre & 0xF) | ((drawingId & 0xFFF) << 4));
    TBytes body(8, 0);
    // A last id inside the new cluster leads the next NewShapeId to that cluster: with first id
    // 1024 this is 1025, slot 0, and the id handed out is 1024.
    Put32(body, 4, firstShapeId + 1);
    SetBody(std::move(body));
}

void TEscherDgRecord::ShapeRemoved()
{
    // Lowers the totals of the drawing and the group but not the cluster's used count, so the
    // removed shape's id is not handed out again.
    if (Data.size() >= 8 && ShapeCount() > 0)
        Put32(Data, 0, ShapeCount() - 1);
    if (DwgGroupCache && DwgGroupCache->Dgg)
        DwgGroupCache->Dgg->ShapeRemoved();
}

TEscherDgRecord::~TEscherDgRecord()
{
    // Clears the cache only when it names this record, so a header that is not the registered one
    // leaves the other in place.
    if (DwgCache && DwgCache->Dg == this)
        DwgCache->Dg = nullptr;
}

} // namespace zv
