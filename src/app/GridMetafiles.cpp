#include "app/GridMetafiles.h"

#include <cairo.h>
#include <emf2svg.h>
#include <librsvg/rsvg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>

#include <cstdlib>
#include <string_view>

#include "app/GridAppearance.h"
#include "app/MetafileRecords.h"
#include "core/Base64.h"

namespace vf {

namespace {

// The converters write some 30 bytes of SVG for each record's 10 to 20.
constexpr size_t kMaxSvgBytes = size_t{256} << 20;

void CheckPlayedSize(const char* kind, int64_t width, int64_t height)
{
    if (width <= 0 || height <= 0)
        RaiseBadMetafile(kind, "it has no size");
    if (width * height > kMaxGraphicPixels)
        RaiseBadMetafile(kind, "it is too large");
}

std::string TakeSvg(const char* kind, const char* text, size_t length)
{
    if (!text || length == 0)
        RaiseBadMetafile(kind, "its converter gave no drawing");
    if (length > kMaxSvgBytes)
        RaiseBadMetafile(kind, "its drawing is too large");
    return std::string(text, length);
}

// --- EMF through libemf2svg ------------------------------------------------------

std::string EmfToSvg(TCheckedMetafile& emf)
{
    char noNamespace[] = "";
    generatorOptions options{};
    options.nameSpace = noNamespace;
    options.svgDelimiter = true;
    // EMF+ records are drawn again by the plain records beside them, which
    // the converter plays more fully.
    options.emfplus = false;
    options.imgWidth = emf.Width;
    options.imgHeight = emf.Height;
    char* out = nullptr;
    size_t length = 0;
    const int converted =
        emf2svg(reinterpret_cast<char*>(emf.Bytes.data()), emf.Bytes.size(), &out, &length, &options);
    const std::unique_ptr<char, decltype(&std::free)> owned(out, &std::free);
    if (!converted)
        RaiseBadMetafile("EMF", "its converter refused it");
    return TakeSvg("EMF", out, length);
}

// --- WMF through libwmf --------------------------------------------------------------

class TWmfPlayer {
public:
    TWmfPlayer()
    {
        wmfAPI_Options options{};
        options.function = wmf_svg_function;
        // Not a word on the console; problems come back as error codes.
        const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
        if (wmf_api_create(&api_, flags, &options) != wmf_E_None)
            Fail("its converter did not start");
    }
    ~TWmfPlayer()
    {
        if (api_)
            wmf_api_destroy(api_);
    }
    TWmfPlayer(const TWmfPlayer&) = delete;
    TWmfPlayer& operator=(const TWmfPlayer&) = delete;

    // The size is the placeable header's, else what the records set.
    std::string Play(TCheckedMetafile& wmf)
    {
        if (wmf_mem_open(api_, wmf.Bytes.data(), static_cast<long>(wmf.Bytes.size())) != wmf_E_None)
            Fail("its converter refused it");
        wmfD_Rect box{};
        if (wmf_scan(api_, 0, &box) != wmf_E_None)
            Fail("its records do not play");
        if (wmf.Width == 0) {
            unsigned int width = 0, height = 0;
            if (wmf_display_size(api_, &width, &height, 96, 96) != wmf_E_None)
                Fail("it has no size");
            CheckPlayedSize("WMF", width, height);
            wmf.Width = static_cast<int32_t>(width);
            wmf.Height = static_cast<int32_t>(height);
        }
        wmf_svg_t* device = WMF_SVG_GetData(api_);
        device->bbox = Frame(wmf, box);
        device->width = static_cast<unsigned int>(wmf.Width);
        device->height = static_cast<unsigned int>(wmf.Height);
        // Bitmaps go into the SVG itself, never into files beside it.
        device->flags |= WMF_SVG_INLINE_IMAGES;
        device->out = wmf_stream_create(api_, nullptr);
        if (!device->out)
            Fail("its converter did not start");
        const wmf_error_t played = wmf_play(api_, 0, &box);
        char* text = nullptr;
        unsigned long length = 0;
        wmf_stream_destroy(api_, device->out, &text, &length);
        device->out = nullptr;
        if (played != wmf_E_None)
            Fail("its records do not play");
        // The text belongs to the player, which frees it with the rest.
        return TakeSvg("WMF", text, length);
    }

private:
    // The player's own box is that of what is drawn; the picture is the
    // window (the placeable header's box), in the player's points counted
    // from the window's origin.
    static wmfD_Rect Frame(const TCheckedMetafile& wmf, const wmfD_Rect& drawn)
    {
        if (wmf.WindowWidth == 0 && !wmf.Placeable)
            return drawn;
        const double width = wmf.Placeable ? wmf.Width * 0.75 : std::abs(wmf.WindowWidth);
        const double height = wmf.Placeable ? wmf.Height * 0.75 : std::abs(wmf.WindowHeight);
        wmfD_Rect frame{};
        frame.TL.x = wmf.WindowWidth < 0 ? -width : 0;
        frame.TL.y = wmf.WindowHeight < 0 ? -height : 0;
        frame.BR.x = frame.TL.x + width;
        frame.BR.y = frame.TL.y + height;
        return frame;
    }
    [[noreturn]] void Fail(const char* why) { RaiseBadMetafile("WMF", why); }
    wmfAPI* api_ = nullptr;
};

// --- Drawing ---------------------------------------------------------------------------

template <class T>
struct TGUnref {
    void operator()(T* object) const { g_object_unref(object); }
};

// Cairo draws straight into the bitmap: its ARGB32 pixels read 0xAARRGGBB.
class TCairoTarget {
public:
    explicit TCairoTarget(zv::TGridBitmap& bitmap)
        : surface_(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(bitmap.Pixels.data()),
                                                       CAIRO_FORMAT_ARGB32, bitmap.Width, bitmap.Height,
                                                       bitmap.Width * 4)),
          context_(cairo_create(surface_))
    {
    }
    ~TCairoTarget()
    {
        cairo_destroy(context_);
        cairo_surface_destroy(surface_);
    }
    TCairoTarget(const TCairoTarget&) = delete;
    TCairoTarget& operator=(const TCairoTarget&) = delete;
    cairo_t* Context() const { return context_; }
    void Flush() const { cairo_surface_flush(surface_); }

private:
    cairo_surface_t* surface_;
    cairo_t* context_;
};

class TMetafileGraphic final : public TGridGraphic {
public:
    TMetafileGraphic(std::string svg, int32_t width, int32_t height, const char* kind)
        : svg_(std::move(svg)), kind_(kind)
    {
        CheckSvgBitmaps(svg_, kind_);
        width_ = width;
        height_ = height;
    }
    void StretchDraw(zv::TGridBitmap& target) const override { DrawSvg(svg_, target, kind_); }

private:
    std::string svg_;
    const char* kind_;
};

// The bitmap of a data URI at text[at], where "data:" starts.
std::u16string DataUriBase64(std::string_view text, size_t at)
{
    const size_t end = text.find_first_of("\"')", at);
    const size_t comma = text.find(',', at);
    if (end == std::string_view::npos || comma == std::string_view::npos || comma > end ||
        text.substr(at, comma - at).find(";base64") == std::string_view::npos)
        return {};
    std::u16string out;
    out.reserve(end - comma - 1);
    for (size_t i = comma + 1; i < end; ++i)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
    return out;
}

} // namespace

void CheckSvgBitmaps(const std::string& svg, const char* kind)
{
    for (size_t at = svg.find("data:"); at != std::string::npos; at = svg.find("data:", at + 5)) {
        zv::TBytes bytes;
        if (!zv::Base64ToBytes(DataUriBase64(svg, at), bytes) || bytes.size() < 4)
            RaiseBadMetafile(kind, "a bitmap in it is damaged");
        const bool png = bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G';
        const bool jpeg = bytes[0] == 0xFF && bytes[1] == 0xD8;
        if (!png && !jpeg)
            RaiseBadMetafile(kind, "a bitmap in it is of a kind not drawn");
        bool ok = false;
        const auto bitmap = CreateGraphicForType(std::move(bytes), png ? GraphicPng : GraphicJpeg, ok);
        if (int64_t{bitmap->Width()} * bitmap->Height() > kMaxMetafileBitmapPixels)
            RaiseBadMetafile(kind, "a bitmap in it is too large");
    }
}

void DrawSvg(const std::string& svg, zv::TGridBitmap& target, const char* kind)
{
    if (target.Width <= 0 || target.Height <= 0)
        return;
    if (target.Pixels.size() != static_cast<size_t>(target.Width) * static_cast<size_t>(target.Height))
        RaiseBadMetafile(kind, "its bitmap has no room for it");
    GError* error = nullptr;
    const std::unique_ptr<RsvgHandle, TGUnref<RsvgHandle>> handle(
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error));
    if (!handle) {
        const std::string why = error ? error->message : "its drawing does not read";
        g_clear_error(&error);
        RaiseBadMetafile(kind, why);
    }
    double width = 0, height = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &width, &height) || !(width > 0) || !(height > 0))
        RaiseBadMetafile(kind, "its drawing has no size");
    const TCairoTarget surface(target);
    cairo_t* context = surface.Context();
    if (cairo_status(context) != CAIRO_STATUS_SUCCESS)
        RaiseBadMetafile(kind, "no bitmap could be made for it");
    cairo_set_source_rgb(context, 1, 1, 1);
    cairo_paint(context);
    cairo_scale(context, target.Width / width, target.Height / height);
    const RsvgRectangle viewport{0, 0, width, height};
    const bool drawn = rsvg_handle_render_document(handle.get(), context, &viewport, &error);
    surface.Flush();
    if (!drawn) {
        const std::string why = error ? error->message : "its drawing failed";
        g_clear_error(&error);
        RaiseBadMetafile(kind, why);
    }
}

std::unique_ptr<TGridGraphic> CreateMetafileGraphic(std::vector<uint8_t> bytes, bool enhanced)
{
    if (enhanced) {
        TCheckedMetafile emf = CheckEmf(bytes);
        std::string svg = EmfToSvg(emf);
        return std::make_unique<TMetafileGraphic>(std::move(svg), emf.Width, emf.Height, "EMF");
    }
    TCheckedMetafile wmf = CheckWmf(bytes);
    std::string svg = TWmfPlayer().Play(wmf);
    return std::make_unique<TMetafileGraphic>(std::move(svg), wmf.Width, wmf.Height, "WMF");
}

} // namespace vf

// Fontconfig and pango, which draw the texts of a drawing, keep what they
// load for the life of the process in caches the leak checker of the
// sanitizer builds cannot follow; it is told so here, where the drawing that
// uses them is linked.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libpango-1.0.so\nleak:libpangoft2-1.0.so\n";
}
