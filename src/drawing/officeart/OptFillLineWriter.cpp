// A shape's fill and line in DrawingML form, read from and written into its
// OPT properties. What is written reads back as the same fill and line:
// gradients carry their stops with a focus of 100 (no mirroring) and the
// angle as it is read; colours resolve to RGB unless they are system ones.
#include <algorithm>
#include <cmath>

#include "core/WorkbookColors.h"
#include "drawing/officeart/EscherCaches.h"
#include "drawing/officeart/OptFillLine.h"
#include "drawing/officeart/OptRecord.h"
#include "drawing/officeart/EscherBytes.h"

namespace zv {

namespace {

using namespace fillopt;

// A bit number in the low half of a flag group; SetBoolOption adds 16 to reach the matching
// "given" bit. Bit 4 is the 0x10 that TOptFillLine::GetFill tests.
constexpr int32_t FilledBit = 4;
// Lies within 64 to 80, the range DecodeColor hands to the system colour lookup.
constexpr uint32_t AutomaticIndex = 74;
// Bit 3 is the 0x08 that TOptFillLine::GetLineWith tests.
constexpr int32_t LineBit = 3;

uint32_t Fixed(double v) { return static_cast<uint32_t>(DoubleToFixed(v)); }

// The last alpha transform; 1 without.
double AlphaOf(const std::vector<TColorTransform>& transforms)
{
    // A colour without an alpha transform counts as opaque.
    double alpha = 1;
    for (const TColorTransform& t : transforms)
        if (t.Kind == TColorTransformKind::Alpha)
            alpha = std::clamp(t.Value, 0.0, 1.0);
    return alpha;
}

double AlphaOf(const TDrawingColor& color) { return AlphaOf(color.GetColorTransforms()); }

// Tells a missing alpha from a full one, since AlphaOf gives 1 for both.
bool HasAlpha(const TDrawingColor& color)
{
    const auto transforms = color.GetColorTransforms();
    return std::any_of(transforms.begin(), transforms.end(),
                       [](const TColorTransform& t) { return t.Kind == TColorTransformKind::Alpha; });
}

// A drawing-model optional, else the OfficeArt default.
template <typename T>
T Or(const Nullable<T>& value, T def)
{
    return value.HasValue() ? value.GetValue() : def;
}

using escherbytes::Put32;

} // namespace

// Gives either a scheme index under flag 0x08 or plain RGB with a zero flag byte, both of which
// TOptFillLine::DecodeColor reads. A system colour stays an index, so it is looked up again on
// reading.
uint32_t TEscherOPTRecord::ColorToColorValue(const IWorkbookColors* workbook, int32_t fallbackSystem,
                                             const TDrawingColor& color)
{
    // No colour: a scheme index that reads back as none.
    if (color == TDrawingColor::CreateAutomatic() && AlphaOf(color) == 0)
        return 0x08000000u | AutomaticIndex;
    if (color.GetColorType() == TDrawingColorType::System) {
        int32_t index = TDrawingColor::SystemToLegacyIndex(color.GetSystem());
        // The fallback is tried only when it is above 0. If no index is found, the result is
        // 0xFFFFFFFF, which DecodeColor reads as white.
        if (index < 0 && fallbackSystem > 0)
            index = TDrawingColor::SystemToLegacyIndex(fallbackSystem);
        return index < 0 ? 0xFFFFFFFFu : 0x08000000u | static_cast<uint32_t>(index);
    }
    // The colour with its transforms but its alpha, which goes to the
    // opacity property.
    std::vector<TColorTransform> transforms = color.GetColorTransforms();
    std::erase_if(transforms, [](const TColorTransform& t) { return t.Kind == TColorTransformKind::Alpha; });
    const TUIColor c = color.AddTransforms(transforms).ToColor(workbook);
    // Red goes lowest, as the reader expects: 255, 128, 0 gives 0x000080FF.
    return c.GetR() | (uint32_t{c.GetG()} << 8) | (uint32_t{c.GetB()} << 16);
}

void TEscherOPTRecord::SetBoolOption(bool value, uint16_t group, int32_t bit)
{
    const uint32_t current = GetUInt(group, 0);
    // A flag that is not given counts as true. Setting true on an absent flag therefore writes
    // nothing, while setting false writes the given bit with the value bit clear: for bit 4,
    // 0x100000.
    const bool now = (current & (0x10000u << bit)) ? (current & (1u << bit)) != 0 : true;
    if (value && !now)
        SetNumber(group, current | (0x10001u << bit));
    else if (!value && now)
        SetNumber(group, (current & ~(1u << bit)) | (0x10000u << bit));
}

void TEscherOPTRecord::SetOpacityFromTransforms(const std::vector<TColorTransform>& transforms, bool background)
{
    // The 1.0 is the same default that the reader uses for an absent opacity.
    SetFixed(background ? FillBackOpacity : FillOpacity, 1.0, AlphaOf(transforms));
}

IShapeFill TEscherOPTRecord::GetFill(const IWorkbookColors* workbook, bool filledDefault) const
{
    // A kept fill answers before the workbook or the default is looked at. The caller gets a
    // clone, so changing it leaves the kept one alone.
    if (fillCache_)
        return fillCache_->Clone();
    const TEscherBStoreRecord* store = DwgGroupCache ? DwgGroupCache->BStore : nullptr;
    // The stop alphas live in this record beside the options, so they have to be handed over
    // separately.
    return TOptFillLine(options_, workbook, store).GetFill(filledDefault, stopAlphas_);
}

IShapeLine TEscherOPTRecord::GetLineWith(const IWorkbookColors* workbook, bool force, int32_t shadowLevel,
                                         bool shadow, bool lineDefault) const
{
    if (lineCache_)
        return lineCache_->Clone();
    // No store is needed, as only picture fills look into it.
    return TOptFillLine(options_, workbook, nullptr).GetLineWith(force, shadowLevel, shadow, lineDefault);
}

void TEscherOPTRecord::SetFill(const IWorkbookColors* workbook, const IShapeFill& fill, bool filledDefault,
                               int32_t fallbackSystem)
{
    const TFillStyle* style = fill ? fill->Fill.get() : nullptr;
    // A null fill writes just this flag, from the default, and leaves the stored colours and type
    // as they were.
    SetBoolOption(fill ? fill->HasFill : filledDefault, FillGroup, FilledBit);
    if (style) {
        switch (style->GetFillType()) {
        case TFillStyleType::Solid: {
            const TDrawingColor& color = static_cast<const TSolidFill*>(style)->GetColor();
            // An absent type reads as 0, which is solid.
            Remove(FillType);
            SetColor(workbook, FillColor, color, fallbackSystem);
            SetOpacityFromTransforms(color.GetColorTransforms(), false);
            break;
        }
        case TFillStyleType::Pattern: {
            const auto* pattern = static_cast<const TPatternFill*>(style);
            SetNumber(FillType, 1);
            SetColor(workbook, FillColor, pattern->GetForeColor(), fallbackSystem);
            SetOpacityFromTransforms(pattern->GetForeColor().GetColorTransforms(), false);
            SetColor(workbook, FillBackColor, pattern->GetBackColor(), fallbackSystem);
            SetOpacityFromTransforms(pattern->GetBackColor().GetColorTransforms(), true);
            break;
        }
        case TFillStyleType::Gradient:
            SetGradient(workbook, *static_cast<const TGradientFill*>(style), fallbackSystem);
            break;
        case TFillStyleType::Blip: {
            // A picture of this drawing group's store; bytes of a picture not
            // yet stored are added by the picture code.
            const auto* blip = static_cast<const TBlipFill*>(style);
            // Without a stored picture the type and picture properties stay as they were, and only
            // the kept fill below carries the new one.
            if (blip->Blip.BlipIndex >= 1) {
                SetNumber(FillType, blip->Stretch.HasValue() ? 3 : 2);
                SetBlip(FillBlip, blip->Blip.BlipIndex);
                if (blip->Blip.Transforms)
                    SetBlipTransforms(workbook, blip->Blip.Transforms.get());
            }
            break;
        }
        default:
            break;
        }
    }
    // Setting fillColor dropped the kept fill.
    fillCache_ = fill;
}

void TEscherOPTRecord::SetGradient(const IWorkbookColors* workbook, const TGradientFill& gradient,
                                   int32_t fallbackSystem)
{
    // Must come before the early returns: old alphas whose count happened to match a later array
    // would be taken as its own by the reader.
    stopAlphas_.clear();
    const auto& stops = gradient.GetStops();
    const auto* linear = dynamic_cast<const TDrawingLinearGradient*>(gradient.GetGradientDef());
    // A gradient without a definition is written as linear, type 7, with angle 0.
    SetNumber(FillType, gradient.GetGradientDef() && !linear ? 5 : 7);
    // Focus 100: the stops as they are, not mirrored about a focus.
    SetNumber(FillFocus, 100);
    SetFixed(FillAngle, 0.0, linear ? linear->Angle : 0.0);
    if (stops.empty()) {
        Remove(FillShadeColors);
        return;
    }
    // The first stop goes to the back colour and the last to the fill colour, because the reader
    // puts them at 0 and 1 when the array does not supply those ends.
    SetColor(workbook, FillBackColor, stops.front().Color(), fallbackSystem);
    SetOpacityFromTransforms(stops.front().Color().GetColorTransforms(), true);
    SetColor(workbook, FillColor, stops.back().Color(), fallbackSystem);
    SetOpacityFromTransforms(stops.back().Color().GetColorTransforms(), false);
    // Two stops at exactly 0 and 1 need no array; the two colours and opacities above rebuild
    // them.
    const bool endsOnly = stops.size() == 2 && stops.front().Position() == 0 && stops.back().Position() == 1;
    if (endsOnly) {
        Remove(FillShadeColors);
        return;
    }
    // The elements run from the last stop to the first, positions turned
    // (as they are read back); one opacity byte each.
    const size_t n = std::min<size_t>(stops.size(), 0xFFFF);
    TBytes shades;
    // The header is three little-endian 16-bit numbers: the count twice, then the element size.
    // Three stops give 03 00 03 00 08 00 and 24 bytes of elements.
    for (uint32_t v : {uint32_t(n), uint32_t(n), 8u})
        for (int i = 0; i < 2; ++i)
            shades.push_back(static_cast<uint8_t>(v >> (8 * i)));
    for (size_t i = 0; i < n; ++i) {
        const TDrawingGradientStop& stop = stops[stops.size() - 1 - i];
        Put32(shades, ColorToColorValue(workbook, fallbackSystem, stop.Color()));
        // The reader keeps steps of 1/256, so position 0.3 is stored as 0.7 and comes back as
        // about 0.301; 0 and 1 come back exactly.
        Put32(shades, Fixed(1 - stop.Position()));
        // Pushed in element order, not stop order, because the reader pairs alpha i with element
        // i. An alpha of 0.5 becomes 128.
        stopAlphas_.push_back(HasAlpha(stop.Color()) ? static_cast<uint8_t>(std::lround(AlphaOf(stop.Color()) * 255))
                                                     : uint8_t{255});
    }
    SetComplex(FillShadeColors, std::move(shades));
}

void TEscherOPTRecord::SetLine(const IWorkbookColors* workbook, const IShapeLine& line, int32_t fallbackSystem)
{
    const TLineStyle* style = line ? line->Line.get() : nullptr;
    const TFillStyle* fill = style ? style->Fill.get() : nullptr;
    // Another kind of line fill leaves the stored line colour unchanged.
    if (fill && fill->GetFillType() == TFillStyleType::Solid)
        SetColor(workbook, LineColor, static_cast<const TSolidFill*>(fill)->GetColor(), fallbackSystem);
    // A null line or one with no fill switches the line off, even if its own flag is set.
    SetBoolOption(line && line->HasLine && !(fill && fill->GetFillType() == TFillStyleType::NoFill), LineGroup,
                  LineBit);
    if (style) {
        // An unset optional is written as its default instead of keeping the older stored value.
        // For the dash, cap, join, compound and arrow properties the last argument is what
        // GetLineWith assumes when the property is absent.
        SetNumber(LineWidth, static_cast<uint32_t>(Or(style->Width, DefaultLineWidth())), 9525u);
        SetNumber(LineDashing, static_cast<uint32_t>(Or(style->Dashing, TLineDashing::Solid)), 0u);
        SetNumber(LineEndCapStyle, static_cast<uint32_t>(Or(style->Cap, TLineCap::Flat)), 2u);
        SetNumber(LineJoinStyle, static_cast<uint32_t>(Or(style->Join, TLineJoin::Miter)), 1u);
        SetNumber(LineStyle, static_cast<uint32_t>(Or(style->Compound, TCompoundLineType::Single)), 0u);
        const TLineArrow none = TLineArrow::CreateDefault();
        // The head arrow belongs to the line's start and the tail arrow to its end.
        const TLineArrow head = Or(style->HeadArrow, none);
        const TLineArrow tail = Or(style->TailArrow, none);
        SetNumber(LineStartArrowhead, static_cast<uint32_t>(head.Style), 0u);
        SetNumber(LineStartArrowLength, static_cast<uint32_t>(head.Len), 1u);
        SetNumber(LineStartArrowWidth, static_cast<uint32_t>(head.Width), 1u);
        SetNumber(LineEndArrowhead, static_cast<uint32_t>(tail.Style), 0u);
        SetNumber(LineEndArrowLength, static_cast<uint32_t>(tail.Len), 1u);
        SetNumber(LineEndArrowWidth, static_cast<uint32_t>(tail.Width), 1u);
        // The inset pen: fInsetPen (bit 6) given with fInsetPenOK (bit 5) left as it is.
        const bool inset = Or(style->Alignment, TPenAlignment::Center) == TPenAlignment::Inset;
        // Read only now, because SetBoolOption above may have changed the same group and SetNumber
        // replaces the whole value.
        const uint32_t group = GetUInt(LineGroup, 0);
        // Writes only on a real change: a group of 0 stays untouched for a centred pen, while
        // 0x400040 becomes 0x400000, given but off.
        if (inset != ((group & 0x400040) == 0x400040) && (inset || (group & 0x400000)))
            SetNumber(LineGroup, inset ? group | 0x400040 : (group & ~0x40u) | 0x400000);
    }
    // GetLineWith answers from this line while it is kept; a null line empties it, and lines are
    // built from the options again.
    lineCache_ = line;
}

} // namespace zv
