/*
 * Decodes GIF, TIFF and 32-bit BMP pictures from memory into RGBA rows and encodes those as PNG.
 * The three decoders share one path: clear the output, check the claimed size before allocating
 * pixels, fill an RGBA buffer from the top row down, and hand it to RgbaToPng. giflib and libtiff
 * read through callbacks that move a position over the caller's bytes, and libpng writes through
 * one that appends to a vector. The output receives data only once the whole PNG has been written.
 */
#include "drawing/officeart/PictureToPng.h"

#include "drawing/officeart/EscherBytes.h"

#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace zv {

namespace {

// Decoded images larger than this are refused: a small file cannot claim a
// huge canvas and have it allocated.
constexpr uint64_t kMaxPixels = 16ull * 1024 * 1024;

// Both sides are bounded before they are multiplied. An input of 100 bytes may claim at most 100 *
// 4096 + 65536 = 475136 pixels; the constant part lets tiny files hold a modest picture, and
// kMaxPixels caps large ones.
bool SizeAcceptable(uint64_t width, uint64_t height, size_t inputSize)
{
    if (width == 0 || height == 0 || width > 65535 || height > 65535)
        return false;
    const uint64_t pixels = width * height;
    // Compressed formats: allow a generous ratio to the input size.
    return pixels <= kMaxPixels && pixels <= uint64_t{inputSize} * 4096 + 65536;
}

// libpng calls this repeatedly with pieces of the file, so it must append; the target is the
// vector given to png_set_write_fn.
void WritePngToVector(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<TBytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

using escherbytes::Get16;
using escherbytes::Get32;

// --- GIF ---------------------------------------------------------------------------

struct TGifInput {
    TByteSpan Bytes;
    size_t Pos = 0;
};

// Returns fewer bytes than asked for at the end of the input, which giflib takes as a read error.
// Pos never passes the size, so the subtraction cannot wrap.
int ReadGif(GifFileType* gif, GifByteType* buffer, int count)
{
    auto* in = static_cast<TGifInput*>(gif->UserData);
    const size_t n = std::min<size_t>(static_cast<size_t>(std::max(count, 0)), in->Bytes.size() - in->Pos);
    std::memcpy(buffer, in->Bytes.data() + in->Pos, n);
    in->Pos += n;
    return static_cast<int>(n);
}

// Lets unique_ptr close the decoder on every return path of GifToPng; the error code is needed for
// the call but not used.
struct TGifCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// --- TIFF --------------------------------------------------------------------------

struct TTiffInput {
    TByteSpan Bytes;
    toff_t Pos = 0;
};

// TiffSeek may leave Pos beyond the end, so that is tested before the subtraction, which would
// otherwise wrap to a huge count.
tsize_t TiffRead(thandle_t h, tdata_t buffer, tsize_t size)
{
    auto* in = static_cast<TTiffInput*>(h);
    if (size <= 0 || in->Pos >= in->Bytes.size())
        return 0;
    const size_t n = std::min<size_t>(static_cast<size_t>(size), in->Bytes.size() - in->Pos);
    std::memcpy(buffer, in->Bytes.data() + in->Pos, n);
    in->Pos += n;
    return static_cast<tsize_t>(n);
}

tsize_t TiffWrite(thandle_t, tdata_t, tsize_t) { return 0; }

// Offsets are unsigned, so a step back works by wraparound: from 10, an offset of -4 arrives as a
// huge number and the sum is 6. The result is not clamped; TiffRead answers a position past the
// end with 0 bytes.
toff_t TiffSeek(thandle_t h, toff_t offset, int whence)
{
    auto* in = static_cast<TTiffInput*>(h);
    const uint64_t base = whence == SEEK_CUR ? in->Pos : whence == SEEK_END ? in->Bytes.size() : 0;
    in->Pos = base + offset;
    return in->Pos;
}

// Nothing to release: the bytes belong to the caller of TiffToPng.
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return static_cast<TTiffInput*>(h)->Bytes.size(); }
// Zero tells libtiff that the input cannot be mapped, so it goes through TiffRead.
int TiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void TiffUnmap(thandle_t, tdata_t, toff_t) {}

// Drops libtiff's messages, which would otherwise go to stderr; failures are seen through return
// values instead.
void TiffQuiet(const char*, const char*, va_list) {}

} // namespace

// The buffer must hold exactly four bytes a pixel, so a 2 by 3 image needs 24. On failure png
// keeps what it held, since it is assigned only at the end.
bool RgbaToPng(const TBytes& rgba, uint32_t width, uint32_t height, TBytes& png)
{
    if (rgba.size() != uint64_t{width} * height * 4)
        return false;
    // libpng takes an array of row pointers. They point into rgba without copying, so rgba must
    // stay unchanged until the write is done.
    std::vector<png_bytep> rows(height);
    for (uint32_t y = 0; y < height; ++y)
        rows[y] = const_cast<png_bytep>(rgba.data() + uint64_t{y} * width * 4);
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!writer)
        return false;
    png_infop info = png_create_info_struct(writer);
    TBytes out;
    // A libpng error in the calls below jumps back here with a non-zero value, and the writer is
    // freed in one place. rows and out are built before this point, so the jump does not skip
    // their construction or destruction.
    if (!info || setjmp(png_jmpbuf(writer)) != 0) {
        png_destroy_write_struct(&writer, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(writer, &out, WritePngToVector, nullptr);
    png_set_IHDR(writer, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(writer, info, rows.data());
    // Writes the header, the rows and the end chunk in one call, using the rows set just before.
    png_write_png(writer, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&writer, &info);
    png = std::move(out);
    return true;
}

bool GifToPng(TByteSpan bytes, TBytes& png)
{
    png.clear();
    TGifInput input{bytes};
    int error = 0;
    std::unique_ptr<GifFileType, TGifCloser> gif(DGifOpen(&input, ReadGif, &error));
    if (!gif)
        return false;
    const uint64_t width = static_cast<uint64_t>(std::max(gif->SWidth, 0));
    const uint64_t height = static_cast<uint64_t>(std::max(gif->SHeight, 0));
    // This checks the canvas; each frame has a size of its own, checked further down.
    if (!SizeAcceptable(width, height, bytes.size()))
        return false;
    // Record by record, so that a frame's size is checked before its pixels
    // are allocated.
    int transparent = -1;
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    do {
        if (DGifGetRecordType(gif.get(), &type) != GIF_OK)
            return false;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif.get(), &code, &ext) != GIF_OK)
                return false;
            // The block precedes the image it applies to, so its index is remembered for the image
            // record. A block without transparency gives -1, the same as the starting value, which
            // no pixel index can equal.
            GraphicsControlBlock gcb;
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK)
                transparent = gcb.TransparentColor;
            // The remaining sub-blocks must be read until ext is null, or the next record type
            // would be read from the middle of the extension.
            while (ext)
                if (DGifGetExtensionNext(gif.get(), &ext) != GIF_OK)
                    return false;
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif.get()) != GIF_OK)
                return false;
            const GifImageDesc& d = gif->Image;
            // A frame's own colour table takes precedence over the global one; with neither, the
            // indices have no colours and decoding fails.
            const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
            if (!map || d.Width <= 0 || d.Height <= 0 || !SizeAcceptable(d.Width, d.Height, bytes.size()))
                return false;
            const auto w = static_cast<size_t>(d.Width);
            const auto h = static_cast<size_t>(d.Height);
            std::vector<GifPixelType> pixels(w * h);
            std::vector<size_t> order;
            if (d.Interlace) {
                // Interlaced rows are stored in four passes. For a height of 10 the order is 0, 8,
                // then 4, then 2, 6, then 1, 3, 5, 7, 9.
                for (auto [start, step] : {std::pair<size_t, size_t>{0, 8}, {4, 8}, {2, 4}, {1, 2}})
                    for (size_t y = start; y < h; y += step)
                        order.push_back(y);
            } else {
                for (size_t y = 0; y < h; ++y)
                    order.push_back(y);
            }
            // Rows are read in file order but stored at their place on screen, so the drawing
            // below needs no knowledge of interlacing. One unreadable row fails the whole picture.
            for (size_t y : order)
                if (DGifGetLine(gif.get(), &pixels[y * w], d.Width) != GIF_OK)
                    return false;
            // The canvas starts transparent; the first frame is drawn where it lies.
            TBytes rgba(width * height * 4, 0);
            for (size_t y = 0; y < h; ++y)
                for (size_t x = 0; x < w; ++x) {
                    const uint64_t cx = static_cast<uint64_t>(std::max(d.Left, 0)) + x;
                    const uint64_t cy = static_cast<uint64_t>(std::max(d.Top, 0)) + y;
                    const int index = pixels[y * w + x];
                    // Skipped pixels stay transparent: those outside the canvas, those of the
                    // transparent index, and those whose index lies beyond the colour table.
                    if (cx >= width || cy >= height || index == transparent || index >= map->ColorCount)
                        continue;
                    uint8_t* p = &rgba[(cy * width + cx) * 4];
                    p[0] = map->Colors[index].Red;
                    p[1] = map->Colors[index].Green;
                    p[2] = map->Colors[index].Blue;
                    p[3] = 0xFF;
                }
            return RgbaToPng(rgba, static_cast<uint32_t>(width), static_cast<uint32_t>(height), png);
        }
    } while (type != TERMINATE_RECORD_TYPE);
    // The trailer was reached without any image record.
    return false;
}

bool TiffToPng(TByteSpan bytes, TBytes& png)
{
    png.clear();
    // These handlers are global to libtiff, not tied to this file, and stay set after the function
    // returns.
    TIFFSetErrorHandler(TiffQuiet);
    TIFFSetWarningHandler(TiffQuiet);
    TTiffInput input{bytes};
    // Mode "r" reads and "m" turns memory mapping off. libtiff keeps the address of input, which
    // must therefore outlive the handle.
    TIFF* tiff = TIFFClientOpen("picture", "rm", &input, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize,
                                TiffMap, TiffUnmap);
    if (!tiff)
        return false;
    // A missing tag leaves its zero, which SizeAcceptable refuses.
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    bool ok = SizeAcceptable(width, height, bytes.size());
    std::vector<uint32_t> raster;
    if (ok) {
        raster.resize(uint64_t{width} * height);
        // The top-left orientation gives the row order RgbaToPng expects. The final 0 asks libtiff
        // to carry on past decoding errors where it can.
        ok = TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 0) == 1;
    }
    // Closed before the result is tested, so that both outcomes release the handle.
    TIFFClose(tiff);
    if (!ok)
        return false;
    TBytes rgba(raster.size() * 4);
    for (size_t i = 0; i < raster.size(); ++i) {
        // The raster packs a pixel into one 32-bit number; the macros pick channels by shifting,
        // so the byte order of the host does not matter.
        rgba[4 * i] = static_cast<uint8_t>(TIFFGetR(raster[i]));
        rgba[4 * i + 1] = static_cast<uint8_t>(TIFFGetG(raster[i]));
        rgba[4 * i + 2] = static_cast<uint8_t>(TIFFGetB(raster[i]));
        rgba[4 * i + 3] = static_cast<uint8_t>(TIFFGetA(raster[i]));
    }
    return RgbaToPng(rgba, width, height, png);
}

// The file header, when present, moves the DIB by 14 bytes. The bit count is at offset 14 of the
// DIB, so 16 bytes of it must exist; headers shorter than 40 bytes are refused because their
// fields lie elsewhere.
bool IsBmp32(TByteSpan bmp)
{
    const size_t at = bmp.size() >= 2 && bmp[0] == 'B' && bmp[1] == 'M' ? 14 : 0;
    return bmp.size() >= at + 16 && Get32(bmp, at) >= 40 && Get16(bmp, at + 14) == 32;
}

bool Bmp32ToPng(TByteSpan bmp, TBytes& png)
{
    png.clear();
    if (!IsBmp32(bmp))
        return false;
    const bool fileHeader = bmp[0] == 'B' && bmp[1] == 'M';
    const TByteSpan dib = fileHeader ? bmp.subspan(14) : bmp;
    // IsBmp32 vouches for only 16 bytes of the DIB, while the fields below reach further.
    if (dib.size() < 40)
        return false;
    const uint32_t headerSize = Get32(dib, 0);
    const auto width = static_cast<int32_t>(Get32(dib, 4));
    const auto rawHeight = static_cast<int32_t>(Get32(dib, 8));
    const uint32_t compression = Get32(dib, 16);
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN || (compression != 0 && compression != 3))
        return false;
    // A positive height means that the bottom row is stored first; a height of -100 means 100 rows
    // from the top down.
    const bool bottomUp = rawHeight > 0;
    const uint64_t height = static_cast<uint64_t>(bottomUp ? rawHeight : -static_cast<int64_t>(rawHeight));
    // Bit fields: the masks follow a 40-byte header, or lie inside a longer one.
    uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    size_t pixelsAt = headerSize;
    if (compression == 3) {
        if (dib.size() < 40 + 12)
            return false;
        for (int i = 0; i < 3; ++i)
            masks[i] = Get32(dib, 40 + 4 * static_cast<size_t>(i));
        // An alpha mask exists only in headers of 56 bytes or more; without one the mask is 0 and
        // channel returns 0 for alpha.
        masks[3] = headerSize >= 56 && dib.size() >= 56 ? Get32(dib, 52) : 0;
        if (headerSize == 40)
            pixelsAt += 12;
    }
    // The file header counts the offset from the start of the file, so an offset of 54 becomes 40
    // in the DIB. One that points inside the headers is ignored, and the computed position stands.
    if (fileHeader && Get32(bmp, 10) >= 14 + headerSize)
        pixelsAt = Get32(bmp, 10) - 14;
    const uint64_t stride = uint64_t{static_cast<uint32_t>(width)} * 4;
    // The order matters: the first test keeps the subtraction from wrapping, and dividing by the
    // stride avoids a product of height and stride that could overflow.
    if (pixelsAt > dib.size() || height > (dib.size() - pixelsAt) / stride || !SizeAcceptable(width, height, dib.size()))
        return false;
    // Moves the masked bits down and scales them to 0..255: under the mask 0x1F a value of 31
    // gives 255 and 16 gives 131. A zero mask returns early because the search for its lowest bit
    // would find none.
    auto channel = [](uint32_t pixel, uint32_t mask) -> uint8_t {
        if (mask == 0)
            return 0;
        int shift = 0;
        while (!((mask >> shift) & 1))
            ++shift;
        const uint32_t max = mask >> shift;
        return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / max);
    };
    TBytes rgba(stride * height);
    bool anyAlpha = false;
    for (uint64_t y = 0; y < height; ++y) {
        // For a bottom-up image of three rows, output row 0 reads stored row 2.
        const uint64_t srcRow = bottomUp ? height - 1 - y : y;
        for (uint64_t x = 0; x < static_cast<uint64_t>(width); ++x) {
            const uint32_t pixel = Get32(dib, pixelsAt + srcRow * stride + x * 4);
            uint8_t* p = &rgba[(y * static_cast<uint64_t>(width) + x) * 4];
            p[0] = channel(pixel, masks[0]);
            p[1] = channel(pixel, masks[1]);
            p[2] = channel(pixel, masks[2]);
            p[3] = channel(pixel, masks[3]);
            // A single non-zero alpha is enough to keep all alpha values as read, including the
            // zeros of other pixels.
            anyAlpha = anyAlpha || p[3] != 0;
        }
    }
    // A BMP whose alpha bytes are all zero means them unused: opaque.
    if (!anyAlpha)
        for (size_t i = 3; i < rgba.size(); i += 4)
            rgba[i] = 0xFF;
    return RgbaToPng(rgba, static_cast<uint32_t>(width), static_cast<uint32_t>(height), png);
}

} // namespace zv
