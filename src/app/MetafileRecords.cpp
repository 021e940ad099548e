#include "app/MetafileRecords.h"

#include <uemf_safe.h>

#include <algorithm>
#include <cstdlib>

#include "app/GridGraphics.h"
#include "core/ZuraVezException.h"
#include "platform/Utf.h"

namespace vf {

namespace {

// --- EMF -------------------------------------------------------------------

constexpr size_t kEmfHeaderSize = 88;
constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr uint32_t kEmrHeader = 1;
constexpr uint32_t kEmrEof = 14;
constexpr uint32_t kEmrLast = 122;  // EMR_COLORMATCHTOTARGETW

// A frame of 0.01 mm, else the bounds in device pixels, as pixels at 96 dpi.
void SetEmfSize(zv::TByteSpan header, TCheckedMetafile& out)
{
    const auto side = [&](size_t at) {
        return int64_t{zv::BytesToInt32(header, at + 8)} - zv::BytesToInt32(header, at);
    };
    int64_t width = (side(24) * 96 + 1270) / 2540;
    int64_t height = (side(28) * 96 + 1270) / 2540;
    if (width <= 0 || height <= 0) {
        width = side(8) + 1;
        height = side(12) + 1;
    }
    if (width <= 0 || height <= 0)
        RaiseBadMetafile("EMF", "it has no size");
    if (width > kMaxGraphicPixels || height > kMaxGraphicPixels || width * height > kMaxGraphicPixels)
        RaiseBadMetafile("EMF", "it is too large");
    out.Width = static_cast<int32_t>(width);
    out.Height = static_cast<int32_t>(height);
}

// The header's own spans. The converter reads the description's two texts
// up to their terminators, and the pixel format as a whole descriptor,
// wherever the header says they lie.
constexpr size_t kEmfHeaderWithPixelFormat = 100;
constexpr size_t kEmfHeaderWithMicrometers = 108;
constexpr size_t kPixelFormatSize = 40;

// Whether count bytes at offset lie inside the record, after its fixed part.
bool InsideHeader(uint32_t offset, uint64_t count, uint32_t size)
{
    return offset >= kEmfHeaderSize && offset <= size && count <= size - offset;
}

void CheckEmfHeader(zv::TByteSpan header, uint32_t size)
{
    if (size < kEmfHeaderSize || (size > kEmfHeaderSize && size < kEmfHeaderWithPixelFormat))
        RaiseBadMetafile("EMF", "its header is damaged");
    if (size > kEmfHeaderWithPixelFormat && size < kEmfHeaderWithMicrometers)
        RaiseBadMetafile("EMF", "its header is damaged");
    const uint32_t chars = zv::BytesToUInt32(header, 60);
    const uint32_t descriptionAt = zv::BytesToUInt32(header, 64);
    if ((chars != 0 || descriptionAt != 0) && !InsideHeader(descriptionAt, uint64_t{chars} * 2, size))
        RaiseBadMetafile("EMF", "its description runs past its header");
    if (size < kEmfHeaderWithPixelFormat)
        return;
    const uint32_t formatSize = zv::BytesToUInt32(header, 88);
    const uint32_t formatAt = zv::BytesToUInt32(header, 92);
    if ((formatSize != 0 || formatAt != 0) &&
        (formatSize < kPixelFormatSize || !InsideHeader(formatAt, formatSize, size)))
        RaiseBadMetafile("EMF", "its pixel format runs past its header");
}

// Neither is drawn; the copy handed over goes without them, so that the
// converter never looks for a terminator the description may lack.
void DropEmfHeaderTexts(std::vector<uint8_t>& bytes, uint32_t size)
{
    zv::SetUInt32At(bytes, 60, 0);
    zv::SetUInt32At(bytes, 64, 0);
    if (size >= kEmfHeaderWithPixelFormat) {
        zv::SetUInt32At(bytes, 88, 0);
        zv::SetUInt32At(bytes, 92, 0);
    }
}

// --- WMF -------------------------------------------------------------------

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kPlaceableSize = 22;
constexpr size_t kWmfHeaderSize = 18;
constexpr size_t kWmfRecordHeader = 6;  // size in words, function
constexpr uint16_t kMetaSetWindowExt = 0x020C;

// Where the bitmap starts in the parameters of a record that carries a DIB,
// or 0 for a record that carries none.
size_t DibOffset(uint16_t function, uint32_t words)
{
    switch (function) {
    case 0x0940: return words > 12 ? 16 : 0;  // META_DIBBITBLT (12 words: no bitmap)
    case 0x0B41: return words > 14 ? 20 : 0;  // META_DIBSTRETCHBLT
    case 0x0F43: return 22;                   // META_STRETCHDIB
    case 0x0D33: return 18;                   // META_SETDIBTODEV
    case 0x0142: return 4;                    // META_DIBCREATEPATTERNBRUSH
    default: return 0;
    }
}

// The converter unpacks a bitmap whole, whatever its bits hold.
void CheckWmfBitmap(zv::TByteSpan params)
{
    if (params.size() < 12)
        RaiseBadMetafile("WMF", "a bitmap in it has no header");
    const uint32_t headerSize = zv::BytesToUInt32(params, 0);
    int64_t width = 0, height = 0;
    if (headerSize == 12) {
        width = zv::BytesToUInt16(params, 4);
        height = zv::BytesToUInt16(params, 6);
    } else if (headerSize >= 40 && headerSize <= params.size()) {
        width = std::llabs(zv::BytesToInt32(params, 4));
        height = std::llabs(zv::BytesToInt32(params, 8));
    } else {
        RaiseBadMetafile("WMF", "a bitmap in it has a damaged header");
    }
    if (width > kMaxMetafileBitmapPixels || height > kMaxMetafileBitmapPixels ||
        width * height > kMaxMetafileBitmapPixels)
        RaiseBadMetafile("WMF", "a bitmap in it is too large");
}

// The placeable header's box in its units per inch, as pixels at 96 dpi.
void SetWmfSize(zv::TByteSpan placeable, TCheckedMetafile& out)
{
    const int64_t inch = zv::BytesToUInt16(placeable, 14);
    if (inch == 0)
        RaiseBadMetafile("WMF", "its placeable header has no unit");
    const auto side = [&](size_t at) {
        return std::llabs(int64_t{zv::BytesToInt16(placeable, at + 4)} - zv::BytesToInt16(placeable, at));
    };
    const int64_t width = (side(6) * 96 + inch / 2) / inch;
    const int64_t height = (side(8) * 96 + inch / 2) / inch;
    if (width <= 0 || height <= 0)
        RaiseBadMetafile("WMF", "it has no size");
    if (width * height > kMaxGraphicPixels)
        RaiseBadMetafile("WMF", "it is too large");
    out.Width = static_cast<int32_t>(width);
    out.Height = static_cast<int32_t>(height);
}

// Without a placeable header the player takes a logical unit for a point.
// Such units have no size on paper: a window beyond the pixels drawn is only
// scaled down.
void SetWindowSize(TCheckedMetafile& out)
{
    int64_t width = 0, height = 0;
    FitGraphicSize((std::llabs(out.WindowWidth) * 96 + 36) / 72, (std::llabs(out.WindowHeight) * 96 + 36) / 72, width,
                   height);
    out.Width = static_cast<int32_t>(width);
    out.Height = static_cast<int32_t>(height);
}

} // namespace

void FitGraphicSize(int64_t width, int64_t height, int64_t& fitWidth, int64_t& fitHeight)
{
    fitWidth = std::max<int64_t>(width, 1);
    fitHeight = std::max<int64_t>(height, 1);
    while (fitWidth * fitHeight > kMaxGraphicPixels) {
        fitWidth = std::max<int64_t>(fitWidth / 2, 1);
        fitHeight = std::max<int64_t>(fitHeight / 2, 1);
    }
}

void RaiseBadMetafile(const char* kind, const std::string& why)
{
    throw zv::EZuraVezCoreException(
        zv::Utf8ToUtf16(std::string("The ") + kind + " picture cannot be decoded: " + why), zv::ZvErr::InvalidImage);
}

TCheckedMetafile CheckEmf(zv::TByteSpan bytes)
{
    if (bytes.size() < kEmfHeaderSize || zv::BytesToUInt32(bytes, 0) != kEmrHeader ||
        zv::BytesToUInt32(bytes, 40) != kEmfSignature)
        RaiseBadMetafile("EMF", "it has no header");
    TCheckedMetafile out;
    SetEmfSize(bytes, out);
    size_t at = 0;
    uint32_t records = 0;
    for (;;) {
        if (bytes.size() - at < 8)
            RaiseBadMetafile("EMF", "its records end early");
        const uint32_t type = zv::BytesToUInt32(bytes, at);
        const uint32_t size = zv::BytesToUInt32(bytes, at + 4);
        if (size < 8 || size % 4 != 0 || size > bytes.size() - at)
            RaiseBadMetafile("EMF", "a record's size is damaged");
        if (type == 0 || type > kEmrLast || (type == kEmrHeader) != (at == 0))
            RaiseBadMetafile("EMF", "a record is of no known kind");
        if (type == kEmrHeader)
            CheckEmfHeader(bytes, size);
        // The library's own check of each record's inner counts and offsets,
        // which its player does not make. It reads the record in place.
        if (!U_emf_record_safe(reinterpret_cast<const char*>(bytes.data() + at)))
            RaiseBadMetafile("EMF", "a record's contents run past its end");
        at += size;
        ++records;
        if (type == kEmrEof)
            break;
    }
    out.Bytes.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    DropEmfHeaderTexts(out.Bytes, zv::BytesToUInt32(bytes, 4));
    // The header's totals told of what was cut off after the end record.
    zv::SetUInt32At(out.Bytes, 48, static_cast<uint32_t>(at));
    zv::SetUInt32At(out.Bytes, 52, records);
    return out;
}

TCheckedMetafile CheckWmf(zv::TByteSpan bytes)
{
    TCheckedMetafile out;
    size_t start = 0;
    if (bytes.size() >= kPlaceableSize && zv::BytesToUInt32(bytes, 0) == kPlaceableKey) {
        SetWmfSize(bytes, out);
        out.Placeable = true;
        start = kPlaceableSize;
    }
    if (bytes.size() - start < kWmfHeaderSize || zv::BytesToUInt16(bytes, start + 2) != 9 ||
        (zv::BytesToUInt16(bytes, start) != 1 && zv::BytesToUInt16(bytes, start) != 2))
        RaiseBadMetafile("WMF", "it has no header");
    size_t at = start + kWmfHeaderSize;
    uint32_t largest = 0;
    for (;;) {
        if (bytes.size() - at < kWmfRecordHeader)
            RaiseBadMetafile("WMF", "its records end early");
        const uint32_t words = zv::BytesToUInt32(bytes, at);
        const uint16_t function = zv::BytesToUInt16(bytes, at + 4);
        if (words < 3 || words > (bytes.size() - at) / 2)
            RaiseBadMetafile("WMF", "a record's size is damaged");
        const zv::TByteSpan params = bytes.subspan(at + kWmfRecordHeader, size_t{words} * 2 - kWmfRecordHeader);
        if (const size_t dib = DibOffset(function, words); dib != 0)
            CheckWmfBitmap(dib <= params.size() ? params.subspan(dib) : zv::TByteSpan());
        if (function == kMetaSetWindowExt && params.size() >= 4 && out.WindowWidth == 0) {
            out.WindowHeight = zv::BytesToInt16(params, 0);
            out.WindowWidth = zv::BytesToInt16(params, 2);
        }
        largest = std::max(largest, words);
        at += size_t{words} * 2;
        if (function == 0)
            break;
    }
    if (!out.Placeable && out.WindowWidth != 0 && out.WindowHeight != 0)
        SetWindowSize(out);
    out.Bytes.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    // The player sizes its record buffer by the header's largest record.
    zv::SetUInt32At(out.Bytes, start + 6, static_cast<uint32_t>((at - start) / 2));
    zv::SetUInt32At(out.Bytes, start + 12, largest);
    return out;
}

} // namespace vf
