#include "core/FontMetrics.h"

#include <cmath>
#include <string_view>

#include "core/StrUtils.h"

namespace zv {

namespace {

struct TTypeface {
    std::u16string_view Name;
    int32_t UnitsPerEm;
    int32_t DigitAdvance;
    int32_t SpaceAdvance;
    int32_t LineSpacing;
    int32_t HintedPpem;   // a size at which hinting sets the digit width, 0 for none
    int32_t HintedDigit;  // that width in pixels
};

// The first entry stands in for typefaces the table does not hold.
constexpr TTypeface kTypefaces[] = {
    {u"Arial", 2048, 1139, 569, 2355, 0, 0},
    {u"Calibri", 2048, 1038, 463, 2500, 15, 7},
    {u"Times New Roman", 2048, 1024, 512, 2355, 0, 0},
    {u"Courier New", 2048, 1229, 1229, 2320, 0, 0},
};

const TTypeface& FindTypeface(std::u16string_view name)
{
    for (const TTypeface& t : kTypefaces)
        if (StrEquals(name, t.Name, scOrdinalIgnoreCase))
            return t;
    return kTypefaces[0];
}

// Size of the font in pixels at the dpi, as the em the glyphs are scaled to.
double PixelSize(const TZvFont& font, int32_t dpi)
{
    if (font.Size <= 0 || dpi <= 0)
        return 0;
    return static_cast<double>(font.Size) * dpi / 1440.0;
}

} // namespace

double MeasureDigitWidth(const TZvFont& font, int32_t dpi)
{
    const TTypeface& face = FindTypeface(font.Name);
    const double ppem = std::floor(PixelSize(font, dpi) + 0.5);
    if (ppem <= 0)
        return 0;
    if (face.HintedPpem != 0 && ppem == face.HintedPpem)
        return face.HintedDigit;
    return std::floor(face.DigitAdvance * ppem / face.UnitsPerEm + 0.5);
}

double MeasureSpaceWidth(const TZvFont& font, int32_t dpi)
{
    const TTypeface& face = FindTypeface(font.Name);
    return face.SpaceAdvance * PixelSize(font, dpi) / face.UnitsPerEm;
}

double MeasureFontHeight(const TZvFont& font, int32_t dpi)
{
    const TTypeface& face = FindTypeface(font.Name);
    return face.LineSpacing * PixelSize(font, dpi) / face.UnitsPerEm;
}

} // namespace zv
