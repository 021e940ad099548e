/*
 * Lets GoogleTest print a colour and answers colour queries from two arrays in memory. Palette
 * numbers start at 1 for callers and are shifted to the zero-based array, while theme indexes
 * start at 0 on both sides. The version and the search counter let a test see whether a cached
 * nearest colour is recomputed after a palette edit.
 */
#pragma once
// Helpers of the colour tests: readable failure output and a workbook as
// colour resolution sees it (the default palette, editable, and twelve theme
// colours).
#include <array>
#include <climits>
#include <cstdio>
#include <ostream>

#include "core/DefaultPalette.h"
#include "core/DrawingColor.h"
#include "core/WorkbookColors.h"
#include "core/ZuraVezException.h"

namespace zv {

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// TUIColor.
inline void PrintTo(const TUIColor& c, std::ostream* os)
{
    if (c.IsEmpty())
    {
        *os << "(empty)";
        return;
    }
    char text[16];
    std::snprintf(text, sizeof text, "#%08X", static_cast<unsigned>(c.ToArgb()));
    *os << text;
}

} // namespace zv

namespace zv::testing {

class TFakeWorkbookColors : public IWorkbookColors {
public:
    TFakeWorkbookColors()
    {
        for (int i = 0; i < PaletteColorCount; ++i)
            palette_[i] = GetDefaultPaletteColor(i);
        for (int i = 0; i < 12; ++i)
            theme_[i] = TDrawingColor::FromRgb(0x10 * i, 0x80, 0xFF - 0x10 * i);
    }

    // The index must be from 1 to PaletteColorCount, as it is not checked here. The version rises
    // even if the colour stays the same.
    void SetPaletteColor(int index, TUIColor color)
    {
        palette_[index - 1] = color;
        ++version_;
    }
    void SetThemeColor(int index, const TDrawingColor& color) { theme_[index] = color; }

    TUIColor GetPaletteColor(int32_t index) const override
    {
        if (index < 1 || index > PaletteColorCount)
            RaiseXlsAdapterError(XlsErr::PropertyIndexOutOfRange, {index, u"Palette Color Index", 0, 55});
        return palette_[index - 1];
    }
    // An unknown theme index gives the automatic colour, whereas a bad palette index raises.
    TDrawingColor ResolveThemeColor(int32_t themeIndex) const override
    {
        return themeIndex >= 0 && themeIndex < 12 ? theme_[themeIndex] : TDrawingColor::CreateAutomatic();
    }
    // Uses the squared RGB distance and ignores alpha: differences of 3, 4 and 0 give 25. The
    // strict comparison keeps the lowest index on a tie.
    int32_t FindNearestPaletteIndex(TUIColor color) const override
    {
        ++nearestSearches;
        int best = 1;
        long bestDistance = LONG_MAX;
        for (int i = 0; i < PaletteColorCount; ++i)
        {
            const long dr = palette_[i].GetR() - color.GetR(), dg = palette_[i].GetG() - color.GetG(),
                       db = palette_[i].GetB() - color.GetB();
            const long d = dr * dr + dg * dg + db * db;
            if (d < bestDistance)
            {
                bestDistance = d;
                best = i + 1;
            }
        }
        return best;
    }
    int32_t GetPaletteVersion() const override { return version_; }

    // Mutable because the const search counts its own calls.
    mutable int nearestSearches = 0;

private:
    std::array<TUIColor, PaletteColorCount> palette_;
    std::array<TDrawingColor, 12> theme_;
    int32_t version_ = 0;
};

} // namespace zv::testing
