#include "app/GridMetafiles.h"

#include <cairo.h>
#include <emf2svg.h>
#include <librsvg/rsvg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "app/GridAppearance.h"
#include "app/MetafileRecords.h"
#include "containers/XmlReader.h"
#include "core/Base64.h"
#include "core/ZuraVezException.h"
#include "platform/Stream.h"

namespace vf {

namespace {

// The converters write some 30 bytes of SVG for each record's 10 to 20.
constexpr size_t kMaxSvgBytes = size_t{256} << 20;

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
            // Of what is drawn, in points taken for its units.
            unsigned int width = 0, height = 0;
            if (wmf_display_size(api_, &width, &height, 96, 96) != wmf_E_None)
                Fail("it has no size");
            int64_t fitWidth = 0, fitHeight = 0;
            FitGraphicSize(width, height, fitWidth, fitHeight);
            wmf.Width = static_cast<int32_t>(fitWidth);
            wmf.Height = static_cast<int32_t>(fitHeight);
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
        if ((wmf.WindowWidth == 0 || wmf.WindowHeight == 0) && !wmf.Placeable)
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
        CheckSvgDrawing(svg_, kind_);
        width_ = width;
        height_ = height;
    }
    void StretchDraw(zv::TGridBitmap& target) const override { DrawSvg(svg_, target, kind_); }

private:
    std::string svg_;
    const char* kind_;
};

// What the converters write: any other element came in through a text or a
// font name of the metafile, which they copy into the SVG unescaped.
bool IsDrawingElement(std::u16string_view name)
{
    static constexpr std::u16string_view kKnown[] = {u"svg",     u"g",     u"defs",     u"clipPath", u"path",
                                                     u"text",    u"rect",  u"ellipse",  u"pattern",  u"image",
                                                     u"use",     u"line",  u"polygon",  u"polyline", u"desc"};
    for (std::u16string_view known : kKnown)
        if (name == known)
            return true;
    return false;
}

// A bitmap the drawing unpacks: PNG or JPEG, in a data URI of its type, of
// at most kMaxMetafileBitmapPixels.
void CheckDataUri(std::u16string_view uri, const char* kind)
{
    const size_t comma = uri.find(u',');
    const std::u16string_view head = uri.substr(0, comma);
    const bool png = head == u"data:image/png;base64";
    if (comma == std::u16string_view::npos ||
        !(png || head == u"data:image/jpeg;base64" || head == u"data:image/jpg;base64"))
        RaiseBadMetafile(kind, "a bitmap in it is of a kind not drawn");
    zv::TBytes bytes;
    if (!zv::Base64ToBytes(uri.substr(comma + 1), bytes) || bytes.size() < 4)
        RaiseBadMetafile(kind, "a bitmap in it is damaged");
    const bool isPng = bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G';
    const bool isJpeg = bytes[0] == 0xFF && bytes[1] == 0xD8;
    if (png ? !isPng : !isJpeg)
        RaiseBadMetafile(kind, "a bitmap in it is of a kind not drawn");
    bool ok = false;
    const auto bitmap = CreateGraphicForType(std::move(bytes), png ? GraphicPng : GraphicJpeg, ok);
    if (int64_t{bitmap->Width()} * bitmap->Height() > kMaxMetafileBitmapPixels)
        RaiseBadMetafile(kind, "a bitmap in it is too large");
}

// Links inside the drawing only, but a bitmap's data.
void CheckLinks(zv::TXmlReader& reader, const char* kind)
{
    for (int i = 0; i < reader.AttributeCount(); ++i) {
        const zv::TXmlAttView att = reader.Attribute(i);
        if (att.LocalName != u"href" || att.Value.starts_with(u'#'))
            continue;
        if (reader.LocalName() != u"image")
            RaiseBadMetafile(kind, "its drawing links outside itself");
        CheckDataUri(att.Value, kind);
    }
}

// libwmf heads its SVG with a document type of a public id, which the reader
// does not take: it is blanked in the copy read. One that declares entities
// of its own is not the converter's.
std::vector<uint8_t> WithoutDocumentType(const std::string& svg, const char* kind)
{
    std::vector<uint8_t> bytes(svg.begin(), svg.end());
    const size_t start = svg.find("<!DOCTYPE");
    if (start == std::string::npos || start > svg.find("<svg"))
        return bytes;
    const size_t end = svg.find('>', start);
    if (end == std::string::npos || svg.find('[', start) < end)
        RaiseBadMetafile(kind, "its drawing declares a document type of its own");
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.begin() + static_cast<std::ptrdiff_t>(end) + 1,
              ' ');
    return bytes;
}

// Cairo steps a dashed line dash by dash, also where it is clipped: a few
// records can draw lines of 10^9 dashes. The longest line is taken as twice
// the largest coordinate, against the shortest dash.
class TDashMeasure {
public:
    void Take(zv::TXmlReader& reader)
    {
        for (int i = 0; i < reader.AttributeCount(); ++i) {
            const zv::TXmlAttView att = reader.Attribute(i);
            if (att.LocalName == u"href" || att.LocalName == u"id" || att.Prefix == u"xmlns" ||
                att.LocalName == u"xmlns")
                continue;
            const size_t dashes = att.Value.find(u"stroke-dasharray");
            if (att.LocalName == u"stroke-dasharray")
                TakeNumbers(att.Value, true);
            else if (dashes != std::u16string_view::npos)
                TakeNumbers(att.Value.substr(dashes + 16, att.Value.find(u';', dashes) - dashes - 16), true);
            TakeNumbers(att.Value, false);
        }
    }
    double DashesPerLine() const { return shortestDash_ > 0 ? 2 * largest_ / shortestDash_ : 0; }

private:
    void TakeNumbers(std::u16string_view text, bool dashes)
    {
        std::string number;
        for (size_t i = 0; i <= text.size(); ++i) {
            const char16_t c = i < text.size() ? text[i] : u' ';
            if (c == u'#') {  // a colour's hex digits
                while (i + 1 < text.size() && std::isalnum(static_cast<unsigned char>(text[i + 1] & 0x7F)))
                    ++i;
            } else if ((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E') {
                if (number.size() < 64)
                    number.push_back(static_cast<char>(c));
            } else if (!number.empty()) {
                Take(std::strtod(number.c_str(), nullptr), dashes);
                number.clear();
            }
        }
    }
    void Take(double value, bool dash)
    {
        if (!std::isfinite(value))
            value = 1e300;
        value = std::fabs(value);
        if (!dash)
            largest_ = std::max(largest_, value);
        else if (value > 0 && (shortestDash_ == 0 || value < shortestDash_))
            shortestDash_ = value;
    }
    double largest_ = 0;
    double shortestDash_ = 0;
};

// Dashes a line may have: a few thousand at most on any real drawing.
constexpr double kMaxDashesPerLine = 1e4;

void CheckSvgTags(const std::string& svg, const char* kind)
{
    zv::TMemoryStream stream(WithoutDocumentType(svg, kind));
    zv::TXmlReader reader(stream);
    TDashMeasure dashes;
    while (reader.NextTag()) {
        if (reader.IsEndTag())
            continue;
        if (!IsDrawingElement(reader.LocalName()))
            RaiseBadMetafile(kind, "its drawing holds elements its converter does not write");
        CheckLinks(reader, kind);
        dashes.Take(reader);
    }
    if (dashes.DashesPerLine() > kMaxDashesPerLine)
        RaiseBadMetafile(kind, "its dashed lines are too long for their dashes");
}

} // namespace

void CheckSvgDrawing(const std::string& svg, const char* kind)
{
    try {
        CheckSvgTags(svg, kind);
    } catch (const zv::EZuraVezCoreException&) {
        throw;
    } catch (const zv::Exception& e) {
        RaiseBadMetafile(kind, std::string("its drawing does not read: ") + e.what());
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

// Without the table of suppressed caches after every run.
extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
