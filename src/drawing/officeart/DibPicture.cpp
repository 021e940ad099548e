/*
 * Turns an uncompressed device-independent bitmap held in memory into tightly packed RGB rows, and
 * those into a PNG through libpng. ReadLayout checks the header first and works out where palette
 * and pixels lie; the pixel loop then reads without further bounds checks, relying on that result.
 * DibToPng builds on DibToRgb and hands libpng pointers into the RGB buffer. Results collect in
 * locals and reach the caller's arguments only on success.
 */
#include "drawing/officeart/DibPicture.h"

#include "drawing/officeart/EscherBytes.h"

#include <png.h>

#include <cstdlib>
#include <vector>

namespace zv {

namespace {

using escherbytes::Get16;
using escherbytes::Get32;

struct TDibLayout {
    uint64_t Width = 0;
    uint64_t Height = 0;
    bool TopDown = false;
    uint32_t Bits = 0;
    size_t PaletteAt = 0;
    size_t PaletteEntry = 0;  // 3 (core) or 4 bytes
    uint64_t Colors = 0;
    size_t PixelsAt = 0;
};

// Accepts a 12-byte header or one of at least 40 bytes. The short form leaves Colors at 0, which
// later becomes a full palette, and its rows are always bottom-up.
bool ReadLayout(TByteSpan dib, TDibLayout& d)
{
    if (dib.size() < 12)
        return false;
    const uint32_t headerSize = Get32(dib, 0);
    if (headerSize == 12) {
        d.Width = Get16(dib, 4);
        d.Height = Get16(dib, 6);
        d.Bits = Get16(dib, 10);
        d.PaletteEntry = 3;
    } else if (headerSize >= 40 && headerSize <= dib.size()) {
        const auto width = static_cast<int32_t>(Get32(dib, 4));
        const auto height = static_cast<int32_t>(Get32(dib, 8));
        // INT32_MIN is refused because its absolute value does not fit an int32_t.
        if (width <= 0 || height == 0 || height == INT32_MIN || Get32(dib, 16) != 0)  // only uncompressed
            return false;
        d.Width = static_cast<uint64_t>(width);
        d.TopDown = height < 0;
        d.Height = static_cast<uint64_t>(std::abs(height));
        d.Bits = Get16(dib, 14);
        d.Colors = Get32(dib, 32);
        d.PaletteEntry = 4;
    } else {
        return false;
    }
    if (d.Width == 0 || d.Height == 0)
        return false;
    if (d.Bits <= 8) {
        if (d.Bits != 1 && d.Bits != 4 && d.Bits != 8)
            return false;
        // Zero means a full palette, and a larger count is cut to what the index can reach: 8 bits
        // with 0 colours gives 256.
        if (d.Colors == 0 || d.Colors > (1u << d.Bits))
            d.Colors = 1u << d.Bits;
    } else if (d.Bits != 24 && d.Bits != 32) {
        return false;
    } else {
        d.Colors = 0;
    }
    d.PaletteAt = headerSize;
    // With a 40-byte header and 256 four-byte entries, pixels start at 40 + 1024 = 1064.
    d.PixelsAt = headerSize + d.Colors * d.PaletteEntry;
    if (d.PixelsAt > dib.size())
        return false;
    // The rows must all be there: no allocation beyond what the bytes hold.
    const uint64_t stride = (d.Width * d.Bits + 31) / 32 * 4;
    // Dividing avoids overflow in height times stride. The stride is at least 4 here, as width and
    // depth are both nonzero.
    return d.Height <= (dib.size() - d.PixelsAt) / stride;
}

void WriteToVector(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<TBytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// libpng reports errors by longjmp: nothing here outlives the jump but the
// result.
bool WritePng(std::vector<png_bytep>& rows, uint32_t width, uint32_t height, TBytes& out)
{
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!writer)
        return false;
    png_infop info = png_create_info_struct(writer);
    // The jump target must be set before the calls below, since a libpng error in them returns
    // here to free both structs.
    if (!info || setjmp(png_jmpbuf(writer)) != 0) {
        png_destroy_write_struct(&writer, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(writer, &out, WriteToVector, nullptr);
    png_set_IHDR(writer, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(writer, info, rows.data());
    png_write_png(writer, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&writer, &info);
    return true;
}

} // namespace

bool DibToRgb(TByteSpan dib, std::vector<uint8_t>& rgbOut, int32_t& width, int32_t& height)
{
    TDibLayout d;
    if (!ReadLayout(dib, d))
        return false;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits take 120 bits, so 16 bytes.
    const uint64_t stride = (d.Width * d.Bits + 31) / 32 * 4;
    std::vector<uint8_t> rgb(d.Width * d.Height * 3);
    for (uint64_t y = 0; y < d.Height; ++y) {
        // Bottom-up bitmaps store the last row first, so output row 0 comes from stored row Height
        // - 1.
        const uint64_t from = d.TopDown ? y : d.Height - 1 - y;
        const uint8_t* row = dib.data() + d.PixelsAt + from * stride;
        uint8_t* out = rgb.data() + y * d.Width * 3;
        for (uint64_t x = 0; x < d.Width; ++x, out += 3) {
            const uint8_t* bgr;
            if (d.Bits >= 24) {
                bgr = row + x * (d.Bits / 8);
            } else {
                const uint64_t bit = x * d.Bits;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 1 gives bit 4 and
                // shift 0, the low half of byte 0.
                const uint32_t index = (row[bit / 8] >> (8 - d.Bits - bit % 8)) & ((1u << d.Bits) - 1);
                // An index past a short palette reads black.
                static const uint8_t black[3] = {0, 0, 0};
                bgr = index < d.Colors ? dib.data() + d.PaletteAt + index * d.PaletteEntry : black;
            }
            // Stored blue, green, red becomes red, green, blue; a fourth byte is ignored.
            out[0] = bgr[2];
            out[1] = bgr[1];
            out[2] = bgr[0];
        }
    }
    rgbOut = std::move(rgb);
    width = static_cast<int32_t>(d.Width);
    height = static_cast<int32_t>(d.Height);
    return true;
}

bool DibToPng(TByteSpan dib, TBytes& png, int32_t& width, int32_t& height)
{
    std::vector<uint8_t> rgb;
    int32_t w = 0, h = 0;
    if (!DibToRgb(dib, rgb, w, h))
        return false;
    const auto rowBytes = static_cast<size_t>(w) * 3;
    TBytes out;
    std::vector<png_bytep> rows(static_cast<size_t>(h));
    // The pointers refer into rgb, which must stay unresized until WritePng returns.
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = rgb.data() + y * rowBytes;
    const bool ok = WritePng(rows, static_cast<uint32_t>(w), static_cast<uint32_t>(h), out);
    if (!ok)
        return false;
    png = std::move(out);
    width = w;
    height = h;
    return true;
}

} // namespace zv
