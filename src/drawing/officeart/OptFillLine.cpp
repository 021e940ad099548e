/*
 * Turns a shape's stored drawing properties into the fills, lines and colours of the drawing
 * model, and can copy the whole table into an option list. Colours, whether from a property or a
 * gradient stop, go through GetColorValue, which decodes the number and then adds the opacity. A
 * colour may refer to another property, so DecodeColor and SystemIndexColor call back into
 * GetColor with a depth count that ends loops. The methods are const and only read the shared
 * option table, workbook and picture store, so they can be called in any order, but those objects
 * must outlive the reader.
 */
#include "drawing/officeart/OptFillLine.h"

#include <algorithm>
#include <cmath>

#include "core/DefaultPalette.h"
#include "core/WorkbookColors.h"
#include "drawing/officeart/BlipStore.h"

namespace zv {

namespace {

using namespace fillopt;

// A fill colour that refers to the fill colour is followed at depths 0 to 20; at 21
// SystemIndexColor gives up with the automatic colour.
constexpr int32_t kMaxColorDepth = 21;

// Red sits in the lowest byte: 0x000080FF gives red 255, green 128, blue 0. The top byte is
// ignored, so a value may be passed with its flags still on.
TDrawingColor Rgb(uint32_t value) { return TDrawingColor::FromRgb(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }

// The index must be below 8, which DecodeColor checks before the call. A colour found among the
// presets is returned as that preset; a lookup result of 0 or less falls back to plain RGB.
TDrawingColor SchemePreset(uint32_t index)
{
    static constexpr uint32_t kRgb[8] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00};
    const TDrawingColor rgb = Rgb(kRgb[index]);
    const int32_t preset = TDrawingColor::FindPreset(rgb.ToColor(nullptr));
    return preset > 0 ? TDrawingColor::FromPreset(preset) : rgb;
}

// Takes 64 bits so that a sum or difference outside a byte arrives whole: 200 + 100 gives 255, not
// 44.
uint8_t Clamp255(int64_t c) { return static_cast<uint8_t>(std::clamp<int64_t>(c, 0, 255)); }

// A stored enumeration value past the known ones reads as the default.
template <typename E>
E Ordinal(uint32_t value, E last, E def)
{
    return value <= static_cast<uint32_t>(last) ? static_cast<E>(value) : def;
}

} // namespace

TDrawingColor TOptFillLine::DecodeColor(uint32_t value, int32_t depth, bool background) const
{
    // A top byte of 0xFF is not read as flags, so 0xFFFFFFFF ends as plain white. The tests below
    // run in order: 0x01 wins over 0x08, and 0x08 over 0x10, when several are set.
    const uint32_t flags = value < 0xFF000000u ? value >> 24 : 0;
    if (flags & 0x01)
        return Rgb(value);
    if (flags & 0x08) {
        const uint32_t k = value & 0xFFFF;
        if (k < 8)
            return SchemePreset(k);
        // Indexes 8 to 63 are the 56 palette entries. The two sources count differently: index 8
        // is entry 1 for the workbook but entry 0 for the default palette.
        if (k - 7 <= 56)
            return TDrawingColor::FromUIColor(workbook_ ? workbook_->GetPaletteColor(static_cast<int32_t>(k - 7))
                                                        : GetDefaultPaletteColor(static_cast<int32_t>(k - 8)));
        if (k <= 80)
            return TDrawingColor::FromSystemColorIndex(static_cast<int32_t>(k));
        return background ? TDrawingColor::FromRgb(255, 255, 255) : TDrawingColor::FromRgb(0, 0, 0);
    }
    if (flags & 0x10)
        return SystemIndexColor(value, depth);
    return Rgb(value);
}

TDrawingColor TOptFillLine::SystemIndexColor(uint32_t value, int32_t depth) const
{
    if (depth >= kMaxColorDepth)
        return TDrawingColor::CreateAutomatic();
    // The start colour survives only when the low byte matches no case below; the others replace
    // it.
    const TDrawingColor start =
        (value & 0x8000) ? TDrawingColor::FromRgb(128, 128, 128) : TDrawingColor::CreateAutomatic();
    const int32_t next = depth + 1;
    TDrawingColor base = start;
    switch (value & 0xFF) {
    // 0xF1 asks for the line colour, but a shape whose line is not both given and set uses its
    // fill colour instead.
    case 0xF1:
        if (HasLine()) {
            base = GetColor(LineColor, 0x808080, next, true, t_.GetFixed(LineOpacity, 1));
            break;
        }
        [[fallthrough]];
    case 0xF0:
    case 0xF7: base = GetColor(FillColor, 0, next, true, t_.GetFixed(FillOpacity, 1)); break;
    case 0xF2: base = GetColor(LineColor, 0, next, true, t_.GetFixed(LineOpacity, 1)); break;
    case 0xF3: base = GetColor(ShadowColor, 0, next, true, t_.GetFixed(ShadowOpacity, 1)); break;
    case 0xF5: base = GetColor(FillBackColor, 0, next, true, t_.GetFixed(FillBackOpacity, 1)); break;
    case 0xF6: base = GetColor(LineBackColor, 0, next, true, 1); break;
    case 0xFF: base = TDrawingColor::FromRgb((value >> 8) & 0xFF, (value >> 16) & 0xFF, (value >> 24) & 0xFF); break;
    default: break;
    }
    const uint32_t modifier = value & 0x0F00;
    // Without a modifier from 0x0100 to 0x0600 or one of the bits 0x2000 and 0x4000, the base goes
    // back untouched, still a system or preset colour if it was one. Past this point it is reduced
    // to RGB bytes.
    const bool changes = (modifier >= 0x0100 && modifier <= 0x0600) || (value & 0x6000);
    if (!changes)
        return base;
    uint8_t rgb[3];
    base.GetRgbBytes(workbook_, rgb[0], rgb[1], rgb[2]);
    // With p = 128, a component of 200 becomes 100 under 0x0100 (towards black), 228 under 0x0200
    // (towards white), 255 under 0x0300 and 72 under 0x0400.
    const int64_t p = (value >> 16) & 0xFF;
    for (uint8_t& c : rgb) {
        switch (modifier) {
        case 0x0100: c = Clamp255(c * p / 255); break;
        case 0x0200: c = Clamp255(255 - (255 - c) * p / 255); break;
        case 0x0300: c = Clamp255(c + p); break;
        case 0x0400: c = Clamp255(c - p); break;
        case 0x0500: c = Clamp255(p - c); break;  // the parameter minus the component
        case 0x0600: c = c >= p ? 255 : 0; break;
        default: break;
        }
        // Both flips work on the modifier's result: 100 becomes 228 by its top bit, and then 27 if
        // it is inverted as well.
        if (value & 0x4000)
            c ^= 0x80;
        if (value & 0x2000)
            c = static_cast<uint8_t>(255 - c);
    }
    return TDrawingColor::FromRgb(rgb[0], rgb[1], rgb[2]);
}

TDrawingColor TOptFillLine::GetColorValue(uint32_t value, int32_t depth, bool background, double opacity) const
{
    const TDrawingColor color = DecodeColor(value, depth, background);
    // Full opacity adds no transform, which lets GetLineWith compare a colour read at opacity 1
    // with the automatic one. Negative opacities count as 0.
    if (opacity < 1)
        return color.AddTransforms({TColorTransform::Create(TColorTransformKind::Alpha, std::max(opacity, 0.0))});
    return color;
}

TDrawingColor TOptFillLine::GetColor(uint16_t id, uint32_t def, int32_t depth, bool background, double opacity) const
{
    return GetColorValue(t_.GetUInt(id, def), depth, background, opacity);
}

IShapeFill TOptFillLine::GetFill(bool filledDefault, const TBytes& stopAlphas) const
{
    const bool filled = t_.GetFlag(FillGroup, 0x10, filledDefault);
    // An absent type reads as 0 and so takes the solid default below.
    const auto type = static_cast<int32_t>(t_.GetUInt(FillType, 0));
    const double o1 = t_.GetFixed(FillOpacity, 1), o2 = t_.GetFixed(FillBackOpacity, 1);
    switch (type) {
    case 1:
        return NewShapeFill(filled, NewPatternFill(GetColor(FillColor, 0xFFFFFF, 0, true, o1),
                                                   GetColor(FillBackColor, 0xFFFFFF, 0, true, o2), 1));
    case 2:
    case 3: return PictureFill(filled);
    case 4: case 5: case 6: case 7: case 8: return NewShapeFill(filled, GradientFill(type, stopAlphas));
    default: return NewShapeFill(filled, NewSolidFill(GetColor(FillColor, 0xFFFFFF, 0, true, o1)));
    }
}

IShapeFill TOptFillLine::PictureFill(bool filled) const
{
    // The fill's own picture, else the shape's: a shape that names two does
    // not make its fill unreadable.
    const TOptPropertyValue* v = t_.Find(FillBlip);
    // The property can be present without holding a picture reference, so its kind is tested as
    // well as its presence.
    if (!v || v->Kind != TShapeOptionKind::Blip)
        v = t_.Find(Pib);
    // The number must fit the signed index below. With no usable picture the shape comes back
    // unfilled, whatever the filled flag says.
    if (!v || v->Kind != TShapeOptionKind::Blip || v->Number > INT32_MAX)
        return NewShapeFill(false, NewNoFill());
    TBlip blip;
    blip.BlipIndex = static_cast<int32_t>(v->Number);
    static constexpr const char16_t* kContentTypes[] = {u"image/x-emf", u"image/x-wmf", u"image/jpeg", u"image/png",
                                                        u"image/bmp",   u"image/pict",  u"image/tiff", u"image/gif"};
    // An entry past the store, or of a kind of its own, has no content type.
    const TEscherBSERecord* entry = store_ ? store_->GetEntry(blip.BlipIndex) : nullptr;
    // The kind indexes kContentTypes directly, so that array must keep the order of TXlsImgType.
    // Without an entry the picture keeps its index and only lacks a content type.
    const TXlsImgType kind = entry ? entry->GetImageType() : TXlsImgType::Unknown;
    if (kind != TXlsImgType::Unknown)
        blip.ContentType = kContentTypes[static_cast<int32_t>(kind)];
    return NewShapeFill(filled, std::make_shared<TBlipFill>(0, true, std::move(blip), Nullable<TDrawingRelativeRect>(),
                                                            TBlipFillStretch{}));
}

IFillStyle TOptFillLine::GradientFill(int32_t fillType, const TBytes& stopAlphas) const
{
    double o1 = t_.GetFixed(FillOpacity, 1), o2 = t_.GetFixed(FillBackOpacity, 1);
    TDrawingColor c1 = GetColor(FillColor, 0xFFFFFF, 0, true, o1);
    TDrawingColor c2 = GetColor(FillBackColor, 0xFFFFFF, 0, true, o2);
    double angle = std::fmod(t_.GetFixed(FillAngle, 0), 360.0);
    int32_t focus = std::clamp(t_.GetInt(FillFocus, 0), -100, 100);
    bool swap = false;
    if (focus < 0) {
        focus += 100;
        swap = true;
    }
    // The point the stops are mirrored about further down: focus 0 gives 1, focus 25 gives 0.75,
    // and focus 100 gives 0, which turns mirroring off. A focus of -25 has become 75 by now, so f
    // is 0.25.
    const double f = 1 - focus / 100.0;
    if (angle < 0) {
        angle += 180;
        if (f > 0 && f < 1)
            swap = !swap;
    }
    if (swap) {
        std::swap(c1, c2);
        std::swap(o1, o2);
    }

    // The array's stops, last element first; positions past 1 clamped.
    std::vector<TDrawingGradientStop> stops;
    if (const TBytes* data = t_.GetComplex(FillShadeColors); data && data->size() >= 6) {
        // The count comes from the data's length, not from the 6-byte header, and a trailing piece
        // shorter than 8 bytes is dropped: 30 bytes give 3 stops.
        const size_t n = (data->size() - 6) / 8;
        stops.resize(n);
        const bool ownAlphas = stopAlphas.size() == n;
        for (size_t i = 0; i < n; ++i) {
            const size_t at = 6 + 8 * i;
            // Separate alphas count only when there is exactly one per element. A lone element
            // takes o1, because the blend would divide by n - 1, which is zero.
            const double opacity = ownAlphas ? stopAlphas[i] / 255.0
                                   : n == 1  ? o1
                                             : o2 + (o1 - o2) * static_cast<double>(i) / static_cast<double>(n - 1);
            const uint32_t value = (*data)[at] | ((*data)[at + 1] << 8) | ((*data)[at + 2] << 16) |
                                   (uint32_t{(*data)[at + 3]} << 24);
            // The middle two bytes of a 16.16 number, so w counts in steps of 1/256. A stored
            // 0x4000 (0.25) gives w = 64 and, turned round, position 0.75.
            const uint32_t w = (*data)[at + 5] | ((*data)[at + 6] << 8);
            const double position = std::clamp(1 - w / 256.0, 0.0, 1.0);
            stops[n - 1 - i] = TDrawingGradientStop::Create(GetColorValue(value, 0, true, opacity), position);
        }
    }
    // Afterwards there are at least two stops, running from 0 to 1, as the mirroring needs. This
    // test comes first because it also fills an empty list, which back() below could not take.
    if (stops.empty() || stops.front().Position() != 0)
        stops.insert(stops.begin(), TDrawingGradientStop::Create(c2, 0));
    if (stops.back().Position() != 1)
        stops.push_back(TDrawingGradientStop::Create(c1, 1));
    if (swap) {
        // Reversing alone would leave the positions falling, so each is turned too: 0, 0.3, 1
        // becomes 0, 0.7, 1.
        std::reverse(stops.begin(), stops.end());
        for (TDrawingGradientStop& s : stops)
            s.SetPosition(1 - s.Position());
    }
    if (f > 0) {
        // Mirrored about the focus.
        const size_t n = stops.size();
        // Both halves share the stop at f, hence 2n - 1; the last pass writes that slot twice with
        // the same values. Two stops A at 0 and B at 1 with f = 0.5 become B at 0, A at 0.5, B at
        // 1.
        std::vector<TDrawingGradientStop> mirrored(2 * n - 1);
        for (size_t i = 0; i < n; ++i) {
            const TDrawingGradientStop& s = stops[n - 1 - i];
            mirrored[i] = TDrawingGradientStop::Create(s.Color(), (1 - s.Position()) * f);
            mirrored[2 * n - 2 - i] = TDrawingGradientStop::Create(s.Color(), f + (1 - f) * s.Position());
        }
        stops = std::move(mirrored);
    }
    std::unique_ptr<TDrawingGradientDef> def;
    if (fillType == 5 || fillType == 6)
        def = std::make_unique<TDrawingPathGradient>(Nullable<TDrawingRelativeRect>(), TPathShadeType::Rect);
    else
        def = std::make_unique<TDrawingLinearGradient>(false, angle);
    return NewGradientFill({}, true, TFlipMode::XY, std::move(stops), std::move(def));
}

IShapeLine TOptFillLine::GetLineWith(bool force, int32_t shadowLevel, bool shadow, bool lineDefault) const
{
    const bool hasLine = t_.GetFlag(LineGroup, 0x08, lineDefault);
    if (!force && !hasLine)
        return nullptr;
    const TDrawingColor automatic = TDrawingColor::CreateAutomatic();
    TDrawingColor color = GetColor(LineColor, 0, 0, false, 1);
    // A forced call goes on with an automatic line colour, but an automatic shadow colour below
    // still ends in null.
    if (!force && color == automatic)
        return nullptr;
    if (shadow) {
        color = GetColor(shadowLevel > 1 ? ShadowHighlight : ShadowColor, 0x808080, 0, true,
                         t_.GetFixed(ShadowOpacity, 1));
        if (color == automatic)
            return nullptr;
    }
    const bool inset = t_.GetFlag(LineGroup, 0x40, false) && t_.GetFlag(LineGroup, 0x20, true);
    // Takes style, length, width, although the option ids number width before length; keep the
    // calls below in this order.
    const auto arrow = [this](uint16_t style, uint16_t length, uint16_t width) {
        return TLineArrow::Create(Ordinal(t_.GetUInt(style, 0), TArrowStyle::Arrow, TArrowStyle::None),
                                  Ordinal(t_.GetUInt(length, 1), TArrowLen::Large, TArrowLen::Medium),
                                  Ordinal(t_.GetUInt(width, 1), TArrowWidth::Large, TArrowWidth::Medium));
    };
    ILineStyle style = NewLineStyleFull(
        NewSolidFill(color), t_.GetInt(LineWidth, DefaultLineWidth()),
        inset ? TPenAlignment::Inset : TPenAlignment::Center,
        Ordinal(t_.GetUInt(LineEndCapStyle, 2), TLineCap::Flat, TLineCap::Flat),
        Ordinal(t_.GetUInt(LineStyle, 0), TCompoundLineType::Triple, TCompoundLineType::Single),
        Ordinal(t_.GetUInt(LineDashing, 0), TLineDashing::LongDashDotDotGEL, TLineDashing::Solid),
        Ordinal(t_.GetUInt(LineJoinStyle, 1), TLineJoin::Round, TLineJoin::Miter),
        arrow(LineStartArrowhead, LineStartArrowLength, LineStartArrowWidth),
        arrow(LineEndArrowhead, LineEndArrowLength, LineEndArrowWidth));
    // A forced call can return a line whose flag is false.
    return NewShapeLine(hasLine, std::move(style));
}

IShapeOptionList OptToShapeOptionList(const TShapeOptions& options, int64_t pictureIndex)
{
    IShapeOptionList list = NewShapeOptionList();
    for (const auto& [id, v] : options.Props()) {
        switch (v.Kind) {
        // The stored picture number is not copied; each picture reference in the table gets the
        // same given index.
        case TShapeOptionKind::Blip: list->SetValue(id, TShapeOptionValue::FromImageIndex(pictureIndex)); break;
        case TShapeOptionKind::EmptyBlip: list->SetValue(id, TShapeOptionValue::FromNumber(0)); break;
        case TShapeOptionKind::Complex: list->SetValue(id, TShapeOptionValue::FromBytes(v.Data)); break;
        case TShapeOptionKind::Number:
            // Under another id the same bits stay 4294967295.
            list->SetValue(id, TShapeOptionValue::FromNumber(id == PictureTransparent && v.Number == 0xFFFFFFFFu
                                                                 ? -1
                                                                 : static_cast<int64_t>(v.Number)));
            break;
        }
    }
    return list;
}

} // namespace zv
