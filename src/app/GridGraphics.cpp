/*
 * Decodes JPEG, PNG and BMP bytes and scales them onto a grid bitmap, handing metafiles to their
 * own maker. CreateGraphicForType picks the class; for JPEG and PNG the constructor reads just the
 * header to check and keep the size, and StretchDraw starts a new decoder over the kept bytes.
 * Decoded rows go in order through TStretchSink, which picks the nearest pixels and blends them
 * over white. SetBitmapSize has to run before StretchDraw, since the sink takes its scale from the
 * bitmap's size. Decoder errors leave the C libraries by a long jump and become exceptions only
 * after the decoder is destroyed.
 */
#include "app/GridGraphics.h"

#include <cstdio>  // before jpeglib.h, which needs FILE

#include <jpeglib.h>
// jerror.h after jpeglib.h, whose types its macros use.
#include <jerror.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <string>

#include "app/GridAppearance.h"
#include "app/GridMetafiles.h"
#include "drawing/officeart/DibPicture.h"
#include "platform/Exception.h"

namespace vf {

namespace {

// libjpeg's buffers of a progressive picture grow with its size.
constexpr long kMaxJpegMemory = 256L << 20;

// Takes the picture's rows top to bottom as 0xAARRGGBB pixels and writes
// each into the bitmap rows it covers, nearest pixel first.
class TStretchSink {
public:
    TStretchSink(zv::TGridBitmap& target, int32_t width, int32_t height)
        : target_(target), height_(height), xMap_(static_cast<size_t>(target.Width))
    {
        // Each target column takes the source column under its centre. Shrinking 4 columns to 2
        // gives (1 * 4) / 4 = 1 and (3 * 4) / 4 = 3. The result stays below width, and the 64-bit
        // products cannot overflow.
        for (int32_t x = 0; x < target.Width; ++x)
            xMap_[static_cast<size_t>(x)] =
                static_cast<int32_t>((int64_t{x} * 2 + 1) * width / (int64_t{target.Width} * 2));
    }
    // Source rows must come in ascending order with none left out. nextY_ waits for the one source
    // row it needs, so a skipped row would leave the rest of the bitmap unpainted. Stretching 2
    // rows to 4 writes row 0 to targets 0 and 1, and row 1 to targets 2 and 3; shrinking 4 to 2
    // uses rows 1 and 3 and returns at once for the others.
    void Row(int32_t sourceRow, const uint32_t* pixels)
    {
        for (; nextY_ < target_.Height; ++nextY_) {
            const auto y = static_cast<int32_t>((int64_t{nextY_} * 2 + 1) * height_ / (int64_t{target_.Height} * 2));
            if (y != sourceRow)
                return;
            uint32_t* out = target_.Pixels.data() + static_cast<size_t>(nextY_) * static_cast<size_t>(target_.Width);
            for (size_t x = 0; x < xMap_.size(); ++x)
                out[x] = OverWhite(pixels[xMap_[x]]);
        }
    }

private:
    // The colour is not premultiplied by its alpha. Adding 127 rounds to the nearest value: black
    // at alpha 128 gives (0 + 255 * 127 + 127) / 255 = 127. The result is opaque.
    static uint32_t OverWhite(uint32_t argb)
    {
        const uint32_t a = argb >> 24;
        if (a == 0xFF)
            return argb;
        uint32_t out = 0xFF000000;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t c = (argb >> shift) & 0xFF;
            out |= ((c * a + 255 * (255 - a) + 127) / 255) << shift;
        }
        return out;
    }

    // The bitmap must outlive the sink and keep its size meanwhile, because xMap_ was computed for
    // its width.
    zv::TGridBitmap& target_;
    int32_t height_;
    std::vector<int32_t> xMap_;
    // The first target row not yet written; it only grows, so one sink serves one pass over a
    // picture.
    int32_t nextY_ = 0;
};

[[noreturn]] void RaiseNotDecoded(const char* kind, const std::string& why)
{
    throw zv::Exception((std::string("The ") + kind + " picture cannot be decoded: " + why).c_str());
}

void CheckPictureSize(const char* kind, uint64_t width, uint64_t height)
{
    if (width == 0 || height == 0)
        RaiseNotDecoded(kind, "it has no pixels");
    // Width is tested alone first, so the product of two 32-bit sizes stays within 64 bits. What
    // passes also has both sides at 2^25 or less, which lets the callers narrow them to int32_t.
    if (width > static_cast<uint64_t>(kMaxGraphicPixels) || width * height > static_cast<uint64_t>(kMaxGraphicPixels))
        RaiseNotDecoded(kind, "it is too large");
}

// --- JPEG ------------------------------------------------------------------

// What the libjpeg calls share with the caller. It lives in the caller's
// frame: nothing of the frame that calls setjmp is read after the jump.
struct TJpegState {
    // Must stay the first member: JpegErrorExit gets only a pointer to this field and casts it
    // back to the whole state.
    jpeg_error_mgr Errors;
    // Filled anew by each function that calls libjpeg, as a jump into a function that has returned
    // is undefined.
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX] = {};
    jpeg_decompress_struct Info;
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t* Row = nullptr;  // of Width pixels, owned by the caller
};

// libjpeg requires that this handler does not return. The text is formatted into the state first,
// where it outlasts the decoder and can go into the exception.
void JpegErrorExit(j_common_ptr info)
{
    auto* state = reinterpret_cast<TJpegState*>(info->err);
    (*info->err->format_message)(info, state->Message);
    std::longjmp(state->Jump, 1);
}

// Damaged data gives warnings and grey rows; the picture is drawn all the same.
void JpegIgnoreMessage(j_common_ptr, int) {}

bool StartJpeg(TJpegState& s, const uint8_t* data, size_t size)
{
    // The error manager is set before the decompressor is created, since creation itself can
    // already report an error.
    s.Info.err = jpeg_std_error(&s.Errors);
    s.Errors.error_exit = JpegErrorExit;
    s.Errors.emit_message = JpegIgnoreMessage;
    if (setjmp(s.Jump) != 0)
        return false;
    jpeg_create_decompress(&s.Info);
    s.Info.mem->max_memory_to_use = kMaxJpegMemory;
    // libjpeg reads from this memory without copying it, so the bytes must stay in place until the
    // decompressor is destroyed.
    jpeg_mem_src(&s.Info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&s.Info, TRUE);
    s.Width = s.Info.image_width;
    s.Height = s.Info.image_height;
    return true;
}

// CMYK pictures (Adobe's, stored inverted) are turned into RGB here; every
// other colour space libjpeg gives as BGRA, which reads 0xAARRGGBB.
bool ReadJpegRows(TJpegState& s, TStretchSink& sink)
{
    if (setjmp(s.Jump) != 0)
        return false;
    const bool cmyk = s.Info.jpeg_color_space == JCS_CMYK || s.Info.jpeg_color_space == JCS_YCCK;
    // Output settings belong between reading the header, which sets defaults, and
    // jpeg_start_decompress, which fixes them.
    s.Info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    s.Info.dct_method = JDCT_ISLOW;
    s.Info.scale_num = 1;
    s.Info.scale_denom = 1;
    jpeg_start_decompress(&s.Info);
    // s.Row has room for Width pixels of four bytes, so any other layout is refused before a row
    // is written.
    if (s.Info.output_width != s.Width || s.Info.output_components != 4)
        ERREXIT(&s.Info, JERR_BAD_IN_COLORSPACE);
    while (s.Info.output_scanline < s.Info.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(s.Row);
        // Taken before the read, which moves output_scanline on to the next row.
        const JDIMENSION at = s.Info.output_scanline;
        if (jpeg_read_scanlines(&s.Info, &row, 1) != 1)
            ERREXIT(&s.Info, JERR_INPUT_EMPTY);
        if (cmyk) {
            auto* bytes = reinterpret_cast<const uint8_t*>(s.Row);
            for (uint32_t x = 0; x < s.Width; ++x) {
                // All four bytes are read before the pixel is written, because the result replaces
                // them in the same buffer. Stored inverted, 255 means no ink, so a channel is just
                // scaled by k: c = 200 with k = 128 gives red 200 * 128 / 255 = 100.
                const uint32_t c = bytes[4 * x], m = bytes[4 * x + 1], y = bytes[4 * x + 2], k = bytes[4 * x + 3];
                s.Row[x] = 0xFF000000 | (c * k / 255) << 16 | (m * k / 255) << 8 | (y * k / 255);
            }
        }
        sink.Row(static_cast<int32_t>(at), s.Row);
    }
    jpeg_finish_decompress(&s.Info);
    return true;
}

class TJpegGraphic final : public TGridGraphic {
public:
    explicit TJpegGraphic(std::vector<uint8_t> bytes) : bytes_(std::move(bytes))
    {
        auto state = std::make_unique<TJpegState>();
        const bool ok = StartJpeg(*state, bytes_.data(), bytes_.size());
        // Destroyed on success and failure alike, and before anything throws: TJpegState has no
        // destructor that would release libjpeg's memory.
        jpeg_destroy_decompress(&state->Info);
        if (!ok)
            RaiseNotDecoded("JPEG", state->Message);
        CheckPictureSize("JPEG", state->Width, state->Height);
        width_ = static_cast<int32_t>(state->Width);
        height_ = static_cast<int32_t>(state->Height);
    }
    // When decoding fails midway, the rows already written stay in the bitmap; ImportImages then
    // removes the picture.
    void StretchDraw(zv::TGridBitmap& target) const override
    {
        auto state = std::make_unique<TJpegState>();
        std::vector<uint32_t> row(static_cast<size_t>(width_) + 1);
        state->Row = row.data();
        TStretchSink sink(target, width_, height_);
        const bool ok = StartJpeg(*state, bytes_.data(), bytes_.size()) && ReadJpegRows(*state, sink);
        jpeg_destroy_decompress(&state->Info);
        if (!ok)
            RaiseNotDecoded("JPEG", state->Message);
    }

private:
    std::vector<uint8_t> bytes_;
};

// --- PNG -------------------------------------------------------------------

// libpng allocates rows before the size is checked: wider rows are refused.
constexpr uint32_t kMaxPngSide = 1u << 18;
// An interlaced picture is held whole while its passes come in.
constexpr uint64_t kMaxInterlacedPngPixels = uint64_t{1} << 23;

// libpng holds the address of this state for reading and for errors, so it must not move between
// StartPng and the destruction of the decoder.
struct TPngState {
    const uint8_t* Data = nullptr;
    size_t Size = 0;
    size_t Pos = 0;
    char Message[256] = {};
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    uint32_t Width = 0;
    uint32_t Height = 0;
    bool Interlaced = false;
    // Rows as the caller allocated them: one, or every row of an interlaced
    // picture.
    std::vector<png_bytep>* Rows = nullptr;
};

void PngRead(png_structp png, png_bytep out, png_size_t length)
{
    auto* s = static_cast<TPngState*>(png_get_io_ptr(png));
    // Pos never exceeds Size, so the subtraction cannot wrap, whereas adding length to Pos could.
    // png_error does not return, so the copy runs only when enough bytes remain.
    if (length > s->Size - s->Pos)
        png_error(png, "the data ends early");
    std::memcpy(out, s->Data + s->Pos, length);
    s->Pos += length;
}

void PngError(png_structp png, png_const_charp message)
{
    auto* s = static_cast<TPngState*>(png_get_error_ptr(png));
    // Cuts a long message to 255 characters and always ends it with a zero.
    std::snprintf(s->Message, sizeof s->Message, "%s", message);
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

bool StartPng(TPngState& s)
{
    s.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, PngError, PngWarning);
    if (!s.Png)
        return false;
    s.Info = png_create_info_struct(s.Png);
    if (!s.Info || setjmp(png_jmpbuf(s.Png)) != 0)
        return false;
    png_set_read_fn(s.Png, &s, PngRead);
    // Limits each side to 262144, or 1 MiB per row of four-byte pixels. Two permitted sides can
    // still make far too many pixels, which CheckPictureSize catches afterwards.
    png_set_user_limits(s.Png, kMaxPngSide, kMaxPngSide);
    png_set_chunk_malloc_max(s.Png, 8u << 20);
    // libpng reads a chunk it keeps whole, and takes a length past the limit
    // above as a mere warning: every chunk the drawing does not need (all but
    // the header, palette, transparency and pixels) is skipped unread instead.
    png_set_keep_unknown_chunks(s.Png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(s.Png, s.Info);
    s.Width = png_get_image_width(s.Png, s.Info);
    s.Height = png_get_image_height(s.Png, s.Info);
    s.Interlaced = png_get_interlace_type(s.Png, s.Info) != PNG_INTERLACE_NONE;
    // Every kind of pixel becomes 8-bit BGRA, which reads 0xAARRGGBB.
    png_set_expand(s.Png);
    png_set_strip_16(s.Png);
    png_set_gray_to_rgb(s.Png);
    // The filler goes only to pixels without alpha, so transparency from the file or its palette
    // is kept and the others become opaque.
    png_set_add_alpha(s.Png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(s.Png);
    if (s.Interlaced)
        png_set_interlace_handling(s.Png);
    png_read_update_info(s.Png, s.Info);
    // The row buffers hold Width four-byte pixels. The check follows png_read_update_info because
    // only then does the row size reflect the conversions: a grey row of 100 pixels now takes 400
    // bytes.
    if (png_get_rowbytes(s.Png, s.Info) != size_t{s.Width} * 4)
        png_error(s.Png, "unexpected row layout");
    return true;
}

// Needs a successful StartPng and buffers in s.Rows: Height of them when interlaced, otherwise one
// that is reused for each row. It sets its own jump target, since the one from StartPng ended with
// that call.
bool ReadPngRows(TPngState& s, TStretchSink& sink)
{
    if (setjmp(png_jmpbuf(s.Png)) != 0)
        return false;
    std::vector<png_bytep>& rows = *s.Rows;
    if (s.Interlaced) {
        png_read_image(s.Png, rows.data());
        for (uint32_t y = 0; y < s.Height; ++y)
            sink.Row(static_cast<int32_t>(y), reinterpret_cast<const uint32_t*>(rows[y]));
    } else {
        for (uint32_t y = 0; y < s.Height; ++y) {
            png_read_row(s.Png, rows[0], nullptr);
            sink.Row(static_cast<int32_t>(y), reinterpret_cast<const uint32_t*>(rows[0]));
        }
    }
    return true;
}

class TPngGraphic final : public TGridGraphic {
public:
    explicit TPngGraphic(std::vector<uint8_t> bytes) : bytes_(std::move(bytes))
    {
        TPngState s = State();
        const bool ok = StartPng(s);
        png_destroy_read_struct(&s.Png, s.Info ? &s.Info : nullptr, nullptr);
        if (!ok)
            RaiseNotDecoded("PNG", s.Message);
        CheckPictureSize("PNG", s.Width, s.Height);
        width_ = static_cast<int32_t>(s.Width);
        height_ = static_cast<int32_t>(s.Height);
    }
    void StretchDraw(zv::TGridBitmap& target) const override
    {
        TPngState s = State();
        // The buffers live in this frame, which does not call setjmp, so an error jumping back
        // into StartPng or ReadPngRows skips no destructor.
        std::vector<uint32_t> pixels;
        std::vector<png_bytep> rows;
        s.Rows = &rows;
        bool ok = StartPng(s);
        // The constructor accepts up to 2^25 pixels without regard to interlacing, so this lower
        // limit shows only when drawing. At four bytes a pixel it caps the buffer at 32 MiB; 4096
        // by 2048 just fits.
        if (ok && s.Interlaced && uint64_t{s.Width} * s.Height > kMaxInterlacedPngPixels) {
            std::snprintf(s.Message, sizeof s.Message, "it is interlaced and too large");
            ok = false;
        }
        if (ok) {
            // An interlaced picture comes in passes: it is held whole.
            const size_t count = s.Interlaced ? s.Height : 1;
            pixels.resize(count * s.Width);
            // The pointers lead into pixels, which must not be resized after this.
            for (size_t y = 0; y < count; ++y)
                rows.push_back(reinterpret_cast<png_bytep>(pixels.data() + y * s.Width));
            TStretchSink sink(target, width_, height_);
            ok = ReadPngRows(s, sink);
        }
        png_destroy_read_struct(&s.Png, s.Info ? &s.Info : nullptr, nullptr);
        if (!ok)
            RaiseNotDecoded("PNG", s.Message);
    }

private:
    // Each decoding starts from a new state at position 0, so a picture can be drawn repeatedly.
    // The state borrows bytes_ and must not outlive the object.
    TPngState State() const
    {
        TPngState s;
        s.Data = bytes_.data();
        s.Size = bytes_.size();
        return s;
    }
    std::vector<uint8_t> bytes_;
};

// --- BMP -------------------------------------------------------------------

// A BMP file is a 14-byte file header before the DIB.
constexpr size_t kBmpFileHeader = 14;

// Unlike the JPEG and PNG classes, this one decodes in its constructor and keeps the RGB pixels
// instead of the file, so damaged data is reported at creation and not when drawing.
class TBmpGraphic final : public TGridGraphic {
public:
    explicit TBmpGraphic(std::vector<uint8_t> bytes)
    {
        if (bytes.size() < kBmpFileHeader || bytes[0] != 'B' || bytes[1] != 'M')
            RaiseNotDecoded("BMP", "it has no file header");
        if (!zv::DibToRgb(zv::TByteSpan(bytes.data() + kBmpFileHeader, bytes.size() - kBmpFileHeader), rgb_, width_,
                          height_))
            RaiseNotDecoded("BMP", "its bitmap is damaged or of a kind not read");
        CheckPictureSize("BMP", static_cast<uint64_t>(width_), static_cast<uint64_t>(height_));
    }
    void StretchDraw(zv::TGridBitmap& target) const override
    {
        TStretchSink sink(target, width_, height_);
        std::vector<uint32_t> row(static_cast<size_t>(width_));
        for (int32_t y = 0; y < height_; ++y) {
            // Rows lie top to bottom without padding, three bytes a pixel in the order red, green,
            // blue.
            const uint8_t* p = rgb_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_) * 3;
            for (size_t x = 0; x < row.size(); ++x, p += 3)
                row[x] = 0xFF000000u | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
            sink.Row(y, row.data());
        }
    }

private:
    std::vector<uint8_t> rgb_;
};

} // namespace

// Callers must check ok before using the result, as ImportImages does. Bytes that fail to decode
// throw while ok is already true, so a false ok means only an unknown type.
std::unique_ptr<TGridGraphic> CreateGraphicForType(std::vector<uint8_t> bytes, int32_t type, bool& ok)
{
    ok = true;
    switch (type) {
    case GraphicJpeg: return std::make_unique<TJpegGraphic>(std::move(bytes));
    case GraphicPng: return std::make_unique<TPngGraphic>(std::move(bytes));
    case GraphicBmp: return std::make_unique<TBmpGraphic>(std::move(bytes));
    case GraphicEmf: return CreateMetafileGraphic(std::move(bytes), true);
    case GraphicWmf: return CreateMetafileGraphic(std::move(bytes), false);
    default:
        ok = false;
        return nullptr;
    }
}

void SetBitmapSize(zv::TGridBitmap& bitmap, int64_t width, int64_t height)
{
    // Each side is checked before the product, which therefore stays within 2^48. 4096 by 4096 is
    // just accepted, and a side of 0 gives an empty bitmap on which the sink draws nothing. A
    // refusal leaves the bitmap unchanged.
    if (width < 0 || height < 0 || width > kMaxGridBitmapPixels || height > kMaxGridBitmapPixels ||
        width * height > kMaxGridBitmapPixels)
        throw zv::Exception(u"The picture's bitmap would be too large");
    bitmap.Width = static_cast<int32_t>(width);
    bitmap.Height = static_cast<int32_t>(height);
    bitmap.Pixels.assign(static_cast<size_t>(width * height), 0xFFFFFFFFu);
}

} // namespace vf
